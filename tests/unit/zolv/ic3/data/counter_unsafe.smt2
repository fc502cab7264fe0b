; The same counter passes 7 after eight steps.
; EXPECT 0 violated
(declare-fun x () Int)
(declare-fun x.next () Int)
(define-fun sx () Int (! x :next x.next))
(assert (! (= x 0) :init true))
(assert (! (or (and (< x 10) (= x.next (+ x 1))) (and (>= x 10) (= x.next 0))) :trans true))
(assert (! (<= x 7) :invar-property 0))
