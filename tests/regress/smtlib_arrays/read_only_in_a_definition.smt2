; x names a read of a store chain and is substituted away: the read
; reaches no solver, and its value must be what the array holds there.
(set-logic QF_ALIA)
(set-info :status sat)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun x () Int)
(assert (= b (store (store (store (store (store (store (store (store (store (store (store (store a 0 1) 1 2) 2 3) 3 4) 4 5) 5 6) 6 7) 7 8) 8 9) 9 10) 10 11) 11 12)))
(assert (= (select b 5) x))
(assert (not (= a b)))
(check-sat)
(exit)
