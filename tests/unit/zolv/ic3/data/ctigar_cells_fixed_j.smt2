; Every cell starts at 3 and is written 1 or its own value, so every read
; stays at least 1; the invariant needs a quantifier over the cells. i
; moves by 0 or 1, j stays at 0.
; EXPECT 0 holds
(set-logic HORN)
(define-fun Init ((i Int)(j Int)(a (Array Int Int))) Bool (and (and (and (<= 0 j) (= i 0)) (<= j 0)) (= a ((as const (Array Int Int)) 3))))
(define-fun Trans ((i Int)(j Int)(a (Array Int Int))(d Int)(i.next Int)(j.next Int)(a.next (Array Int Int))) Bool (and (and (and (and (<= d 1) (<= 0 d)) (= (+ i (+ d (* (- 1) i.next))) 0)) (= j j.next)) (= (store (store a j 1) i (select a i)) a.next)))
(define-fun P0 ((i Int)(j Int)(a (Array Int Int))(d Int)) Bool (<= 1 (select a i)))
(declare-fun Inv ( Int Int (Array Int Int)) Bool)
(assert (forall ((i Int)(j Int)(a (Array Int Int))) (=> (Init i j a) (Inv i j a))))
(assert (forall ((i Int)(j Int)(a (Array Int Int))(d Int)(i.next Int)(j.next Int)(a.next (Array Int Int))) (=> (and (Inv i j a) (Trans i j a d i.next j.next a.next)) (Inv i.next j.next a.next))))
(assert (forall ((i Int)(j Int)(a (Array Int Int))(d Int)) (=> (and (Inv i j a) (not (P0 i j a d))) false)))
(check-sat)
