; An input chooses each step how far x moves (0 to 2); the property reads
; the input through the state variable d that records it.
; EXPECT 0 holds
; EXPECT 1 violated
(declare-fun x () Int)
(declare-fun x.next () Int)
(declare-fun d () Int)
(declare-fun d.next () Int)
(declare-fun i () Int)
(define-fun sx () Int (! x :next x.next))
(define-fun sd () Int (! d :next d.next))
(assert (! (and (= x 0) (= d 0)) :init true))
(assert (! (and (<= 0 i) (<= i 2) (= d.next i) (= x.next (+ x i))) :trans true))
(assert (! (and (<= 0 d) (<= d 2) (>= x d)) :invar-property 0))
(assert (! (< x 5) :invar-property 1))
