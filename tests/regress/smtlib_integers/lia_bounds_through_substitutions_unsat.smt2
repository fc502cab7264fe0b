; 2 a + 3 y - 2 z = -6 makes y even, so 4 b + 3 y - 2 z in [-3, -1] is -2
; and 3 y - 6 z + 4 w in [-13, -11] is -12, which leave 4 (b - w + z) = 10.
; Neither pair of bounds meets by itself, and the relaxation is open along
; z, where splits on single variables walk for ever.
(set-info :status unsat)
(set-logic QF_LIA)
(declare-fun a () Int)
(declare-fun b () Int)
(declare-fun z () Int)
(declare-fun w () Int)
(declare-fun y () Int)
(assert (= (+ (* 2 a) (* 3 y) (* (- 2) z)) (- 6)))
(assert (<= (- 3) (+ (* 4 b) (* 3 y) (* (- 2) z))))
(assert (<= (+ (* 4 b) (* 3 y) (* (- 2) z)) (- 1)))
(assert (<= (- 13) (+ (* 3 y) (* (- 6) z) (* 4 w))))
(assert (<= (+ (* 3 y) (* (- 6) z) (* 4 w)) (- 11)))
(assert (>= (* 3 y) 1))
(assert (>= (- (* 3 y) (* 2 z)) (- 1)))
(assert (<= (+ (* 3 y) (* 2 z)) (- 14)))
(check-sat)
(exit)
