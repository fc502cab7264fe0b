; A buffer written with 1 at a moving index i from 0 on: once i has moved,
; cell 0 holds 1 for ever; i < 3 fails after 3 writes.
; EXPECT 0 holds
; EXPECT 1 violated
(declare-fun a () (Array Int Int))
(declare-fun a.next () (Array Int Int))
(declare-fun i () Int)
(declare-fun i.next () Int)
(define-fun sa () (Array Int Int) (! a :next a.next))
(define-fun si () Int (! i :next i.next))
(assert (! (= i 0) :init true))
(assert (! (and (= a.next (store a i 1)) (= i.next (+ i 1))) :trans true))
(assert (! (or (<= i 0) (= (select a 0) 1)) :invar-property 0))
(assert (! (< i 3) :invar-property 1))
