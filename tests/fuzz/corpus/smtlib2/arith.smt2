(declare-fun x () Real)(declare-fun y () Int)
(define-fun f ((z Int)) Int (+ z 1))
(assert (let ((u (f y)) (w (* 2 x))) (and (< w (/ 1 3)) (>= u (- 5)) (distinct y 3 4))))
