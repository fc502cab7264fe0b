; Writes at 1 and 1.0 (one index, two spellings) in both orders: the outer
; write wins, so the two chains differ at 1 whenever x and y differ.
(set-logic QF_AUFLIRA)
(set-info :status unsat)
(declare-fun A () (Array Real Real))
(declare-fun x () Real)
(declare-fun y () Real)
(assert (distinct x y))
(assert (= (store (store A 1 x) 1.0 y) (store (store A 1.0 y) 1 x)))
(check-sat)
(exit)
