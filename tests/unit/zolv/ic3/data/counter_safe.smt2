; A counter that wraps at 10 stays within [0, 10].
; EXPECT 0 holds
(declare-fun x () Int)
(declare-fun x.next () Int)
(define-fun sx () Int (! x :next x.next))
(assert (! (= x 0) :init true))
(assert (! (or (and (< x 10) (= x.next (+ x 1))) (and (>= x 10) (= x.next 0))) :trans true))
(assert (! (and (<= 0 x) (<= x 10)) :invar-property 0))
