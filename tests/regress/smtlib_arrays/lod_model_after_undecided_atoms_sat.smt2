; Lemmas on demand, models: the same undecided lemma atoms let the search
; end with a lemma it had not satisfied, and the model was refused (no
; model of the arrays could be built). A generated script.
(set-logic QF_AUFLIA)
(set-info :status sat)
(declare-fun i0 () Int)
(declare-fun i1 () Int)
(declare-fun i2 () Int)
(declare-fun a0 () (Array Int Int))
(declare-fun a1 () (Array Int Int))
(declare-fun a2 () (Array Int Int))
(declare-fun f (Int) Int)
(declare-fun s ((Array Int Int)) Int)
(assert (not (xor (=> (= (ite (= (store a0 i2 (select a2 i0)) (store a1 i0 2)) (ite (= (select a1 i2) i2) a2 a1) (store a2 i1 (select a1 (s a2)))) (store ((as const (Array Int Int)) 3) (ite (< i2 0) (- i2) i2) (select a1 1))) (= (f (f (select a0 i0))) (select (store a1 (s a2) i1) (+ (s a2) i1))) (= i0 (+ i2 (* (- 1) 3)))) (=> (distinct i1 i1) (= (f 2) (+ (s a2) (s a2))) (distinct (f (select a1 i0)) (f (f 7)) (select a0 i2))) (not (= (s a2) (* (- 1) (+ (- 4) i2)))))))
(assert (and (! (or (= (- 4) (select a2 (+ i1 (s a2)))) (= (select a2 i2) i1) (= (store a2 (+ (s a2) (s a2)) i2) (store (store a0 i0 (select a1 (s a2))) (* (- 2) i0) (f (s a2))))) :named n1) (let ((l2 i1)) (xor (<= i1 i2) (<= l2 2))) (= (= i2 (select (store a2 10 (select a1 (s a2))) i0)) (not (= (ite (= (store a1 7 (select a0 3)) a1) (ite (<= 2 10) a0 a1) a2) a2)))))
(assert (=> (or (=> (distinct (+ (s a2) (s a2)) i0) (distinct (select ((as const (Array Int Int)) 10) (s a2)) (select (store a2 (- 4) (select a1 i0)) (ite (= (select a0 (- 1)) (select a2 i2)) i0 i2)))) (! (distinct (s a2) (* (- 2) i2) (- i1 (f i0)) i0) :named n3)) (let ((l4 (+ i0 (- 4)))) (ite (= (ite (< (+ i2 i2) 0) (- (+ i2 i2)) (+ i2 i2)) (s a2)) (= (f i0) l4) (distinct (+ 10 i2) (select a1 (s a2)) (ite (distinct (f l4) (ite (= l4 i1) (select a1 l4) (select a2 i1)) (f 0) (select a0 i2)) (f i0) (f i0)))))))
(check-sat)
(exit)
