; Two free values at one written index are neither equal nor apart: the
; chains are equal exactly when x = y.
(set-logic QF_AUFLIA)
(set-info :status sat)
(declare-fun A () (Array Int Int))
(declare-fun x () Int)
(declare-fun y () Int)
(assert (= (store (store A 0 x) 1 2) (store (store A 1 2) 0 y)))
(check-sat)
(exit)
