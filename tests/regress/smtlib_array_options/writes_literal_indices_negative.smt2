; Writes at -1 and 1 in both orders are one array.
(set-logic QF_AUFLIA)
(set-info :status unsat)
(declare-fun A () (Array Int Int))
(declare-fun x () Int)
(declare-fun y () Int)
(assert (not (= (store (store A (- 1) x) 1 y) (store (store A 1 y) (- 1) x))))
(check-sat)
(exit)
