; An input may clear b at every step: eventually always b fails on a lasso.
; EXPECT 0 violated
(declare-fun b () Bool)
(declare-fun b.next () Bool)
(declare-fun i () Bool)
(define-fun sb () Bool (! b :next b.next))
(assert (! b :init true))
(assert (! (= b.next i) :trans true))
(assert (! b :live-property 0))
