; h(3/2 - r1) and h(q(i1)) take arguments the arithmetic keeps apart only by
; an infinitesimal; the combination recorded that they must stay apart, but
; the array solver's model computer built a model first and used the record
; up, so the final model gave both arguments one value ("Invalid model").
(set-logic ALL)
(set-info :status sat)
(declare-fun i1 () Int)
(declare-fun r1 () Real)
(declare-fun h (Real) Real)
(declare-fun q (Int) Real)
(assert (ite (< (h (- 1.5 r1)) 0) (= (q i1) 0) (= (h (q i1)) (- 1 r1))))
(check-sat)
(exit)
