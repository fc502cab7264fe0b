; x climbs to 3 and stays: eventually always x = 3.
; EXPECT 0 holds
(declare-fun x () Int)
(declare-fun x.next () Int)
(define-fun sx () Int (! x :next x.next))
(assert (! (= x 0) :init true))
(assert (! (and (=> (< x 3) (= x.next (+ x 1))) (=> (>= x 3) (= x.next x))) :trans true))
(assert (! (= x 3) :live-property 0))
