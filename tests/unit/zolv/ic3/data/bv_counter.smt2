; A 4-bit counter x wraps; y steps by 2 and so stays even; x reaches 15.
; EXPECT 0 holds
; EXPECT 1 violated
(declare-fun x () (_ BitVec 4))
(declare-fun x.next () (_ BitVec 4))
(declare-fun y () (_ BitVec 4))
(declare-fun y.next () (_ BitVec 4))
(define-fun sx () (_ BitVec 4) (! x :next x.next))
(define-fun sy () (_ BitVec 4) (! y :next y.next))
(assert (! (and (= x #b0000) (= y #b0000)) :init true))
(assert (! (and (= x.next (bvadd x #b0001)) (= y.next (bvadd y #b0010))) :trans true))
(assert (! (= ((_ extract 0 0) y) #b0) :invar-property 0))
(assert (! (not (= x #b1111)) :invar-property 1))
