; Under the eager pairs the arithmetic waited for the atom of an equality
; the equality solver derived, which no decision assigns: the models
; disagreed and the arrays' model was refused (no model could be built).
(set-info :status sat)
(set-logic ALL)
(declare-fun i0 () Int)
(declare-fun i1 () Int)
(declare-fun i2 () Int)
(declare-fun a0 () (Array Int Int))
(declare-fun a1 () (Array Int Int))
(declare-fun a2 () (Array Int Int))
(declare-fun f (Int) Int)
(declare-fun s ((Array Int Int)) Int)
(assert (distinct i2 1 0 (- 1) i0))
(assert (= 0 (ite (distinct i0 i2 1 0 (+ i0 i0)) (f 0) 0)))
(assert (ite (or (xor true false (= (store a0 0 i1) ((as const (Array Int Int)) 1))) (distinct i1 3 i2 0 i0)) (and (= (f (select a2 i0)) (- i1)) (= a0 a2) true) (and true (= a0 (store a0 i0 (s a0))) (<= i0 i1))))
(check-sat)
(exit)
