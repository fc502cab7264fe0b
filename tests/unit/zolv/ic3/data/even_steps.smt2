; x moves by 0 or 2 each step, so it never meets 5; projecting the input
; over the rationals would take the reachable x = 4 into the preimage of
; x = 5 (with i = 1/2), and a trace through it is no run.
; EXPECT 0 holds
(declare-fun x () Int)
(declare-fun x.next () Int)
(declare-fun i () Int)
(define-fun sx () Int (! x :next x.next))
(assert (! (= x 0) :init true))
(assert (! (and (<= 0 i) (<= i 1) (= x.next (+ x (* 2 i)))) :trans true))
(assert (! (not (= x 5)) :invar-property 0))
