; Arrays written into a class that holds a constant array take that
; constant's default away from the written indices, though no write of
; theirs stands on a constant array.
(set-logic QF_ALIA)
(set-info :status sat)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun i () Int)
(declare-fun j () Int)
(assert (= (store a i 7) ((as const (Array Int Int)) 7)))
(assert (= (store b j 7) a))
(assert (not (= i j)))
(assert (= (select b j) 5))
(assert (= (select a i) 2))
(check-sat)
(exit)
