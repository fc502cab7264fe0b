; y holds f of the unchanging x; a counter c counts the steps. y = f(x) is
; kept; y = f(0) fails at once for another x; c < 3 fails after 3 steps.
; EXPECT 0 holds
; EXPECT 1 violated
; EXPECT 2 violated
(declare-fun f (Int) Int)
(declare-fun x () Int)
(declare-fun x.next () Int)
(declare-fun y () Int)
(declare-fun y.next () Int)
(declare-fun c () Int)
(declare-fun c.next () Int)
(define-fun sx () Int (! x :next x.next))
(define-fun sy () Int (! y :next y.next))
(define-fun sc () Int (! c :next c.next))
(assert (! (and (= y (f x)) (= c 0)) :init true))
(assert (! (and (= x.next x) (= y.next (f x)) (= c.next (+ c 1))) :trans true))
(assert (! (= y (f x)) :invar-property 0))
(assert (! (= y (f 0)) :invar-property 1))
(assert (! (< c 3) :invar-property 2))
