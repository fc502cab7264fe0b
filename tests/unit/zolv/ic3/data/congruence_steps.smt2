; i falls by 3 from 0, j rises by 0 or 3 from a value of 0 to 3: i + 3j
; stays a multiple of 3 and never meets -2. The convex hull of the
; reachable states holds i = -2, j = 0, so no linear invariant proves it:
; the invariant needs the congruence of i (in floor form,
; i = 3 * floor(i / 3)).
; EXPECT 0 holds
(declare-fun i () Int)
(declare-fun i.next () Int)
(declare-fun j () Int)
(declare-fun j.next () Int)
(declare-fun d () Int)
(define-fun si () Int (! i :next i.next))
(define-fun sj () Int (! j :next j.next))
(assert (! (and (= i 0) (<= 0 j) (<= j 3)) :init true))
(assert (! (and (<= 0 d) (<= d 1) (= i.next (- i 3)) (= j.next (+ j (* 3 d)))) :trans true))
(assert (! (not (= (+ i (* 3 j)) (- 2))) :invar-property 0))
