; Reads of a write chain say what the array written into holds away from
; the written indices.
(set-logic QF_ALIA)
(set-info :status sat)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun i () Int)
(assert (= b (store (store a 1 5) 2 6)))
(assert (= (select b 3) 8))
(assert (= (select b i) 7))
(assert (> i 3))
(assert (= (select a 0) 4))
(check-sat)
(exit)
