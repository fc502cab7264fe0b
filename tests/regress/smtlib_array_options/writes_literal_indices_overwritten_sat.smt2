; A chain that writes 1 twice (as 1 and as (/ 2 2)) against one write of
; the last value: the same array, although the first write's value differs.
(set-logic QF_AUFLIRA)
(set-info :status sat)
(declare-fun A () (Array Real Real))
(declare-fun x () Real)
(declare-fun y () Real)
(assert (distinct x y))
(assert (= (store A 1 x) (store (store A (/ 2 2) y) 1.0 x)))
(check-sat)
(exit)
