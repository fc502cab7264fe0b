; As congruence_steps, with j from any value and steps of 3d for any
; integer d: only the congruence of i keeps i + 3j from -2.
; EXPECT 0 holds
(declare-fun i () Int)
(declare-fun i.next () Int)
(declare-fun j () Int)
(declare-fun j.next () Int)
(declare-fun d () Int)
(define-fun si () Int (! i :next i.next))
(define-fun sj () Int (! j :next j.next))
(assert (! (= i 0) :init true))
(assert (! (and (= i.next (- i 3)) (= j.next (+ j (* 3 d)))) :trans true))
(assert (! (not (= (+ i (* 3 j)) (- 2))) :invar-property 0))
