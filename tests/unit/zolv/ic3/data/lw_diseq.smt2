; The target is a disequality over the next state, which virtual term
; substitution keeps as it is: its results need not be conjunctions.
; EXPECT 0 violated
(declare-fun x () Real)
(declare-fun x.next () Real)
(declare-fun u () Real)
(define-fun sx () Real (! x :next x.next))
(assert (! (= x 0.0) :init true))
(assert (! (and (<= 0.0 u) (<= u 1.0) (= x.next (+ x u))) :trans true))
(assert (! (or (<= x 1.5) (= x 2.0)) :invar-property 0))
