; A counter stepping by p until it passes 4, bounded by 7: the last value
; is the first multiple of p from 5 on, so p = 4 and p >= 8 overshoot and
; the good region is not convex.
; REGION (or (<= p 3) (and (<= 5 p) (<= p 7)))
(declare-fun x () Int)
(declare-fun x.next () Int)
(declare-fun p () Int)
(declare-fun p.next () Int)
(define-fun sx () Int (! x :next x.next))
(define-fun sp () Int (! p :next p.next))
(define-fun pp () Int (! p :param true))
(assert (! (= x 0) :init true))
(assert (! (and (or (and (< x 5) (= x.next (+ x p))) (and (<= 5 x) (= x.next x))) (= p.next p)) :trans true))
(assert (! (<= x 7) :invar-property 0))
