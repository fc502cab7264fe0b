; No initial state: every property holds, and the invariant is false.
; EXPECT 0 holds
(declare-fun x () Int)
(declare-fun x.next () Int)
(define-fun sx () Int (! x :next x.next))
(assert (! (and (= x 0) (= x 1)) :init true))
(assert (! (= x.next (+ x 1)) :trans true))
(assert (! (< x 5) :invar-property 0))
