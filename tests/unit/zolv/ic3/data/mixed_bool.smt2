; A Boolean flag lets x count while it is set; the flag drops once x
; reaches 3, after which x keeps its value.
; EXPECT 0 holds
; EXPECT 1 violated
(declare-fun b () Bool)
(declare-fun b.next () Bool)
(declare-fun x () Int)
(declare-fun x.next () Int)
(define-fun sb () Bool (! b :next b.next))
(define-fun sx () Int (! x :next x.next))
(assert (! (and b (= x 0)) :init true))
(assert (! (and (=> b (and (= x.next (+ x 1)) (= b.next (< x 3))))
                (=> (not b) (and (= x.next x) (not b.next)))) :trans true))
(assert (! (<= x 4) :invar-property 0))
(assert (! (or b (<= x 3)) :invar-property 1))
