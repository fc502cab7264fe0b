; x grows by 2 while y grows by 1: only x = 2y keeps x off 2y + 1; the
; second property fails once y reaches 3.
; EXPECT 0 holds
; EXPECT 1 violated
(declare-fun x () Int)
(declare-fun x.next () Int)
(declare-fun y () Int)
(declare-fun y.next () Int)
(define-fun sx () Int (! x :next x.next))
(define-fun sy () Int (! y :next y.next))
(assert (! (and (= x 0) (= y 0)) :init true))
(assert (! (and (= x.next (+ x 2)) (= y.next (+ y 1))) :trans true))
(assert (! (not (= x (+ (* 2 y) 1))) :invar-property 0))
(assert (! (< x 6) :invar-property 1))
