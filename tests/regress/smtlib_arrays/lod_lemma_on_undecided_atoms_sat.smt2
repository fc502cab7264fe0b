; Lemmas on demand: a lemma with two atoms that were extra interface
; equalities, made with no decision, left both unset at the end of the
; search: the lemma neither held nor gave a conflict and came back at every
; complete check (unknown at the time limit). A generated script.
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
(assert (let ((l1 i2)) (let ((l2 0)) (distinct (select (store a1 (- 1) i2) l2) (select a2 i1) (ite (= (+ i1 l2) (select a2 i0)) (select a2 l1) (select a1 i1))))))
(assert (or (! (xor (distinct (* 3 i0) (select a0 i0) (ite (= (s a1) (f i1)) (+ (- 4) i2) (ite (distinct (select a1 (s a1)) i1) (- 4) i2)) (select a2 i0)) (= (store a1 (ite (< (- 4) 0) (- (- 4)) (- 4)) (select a1 2)) (store a0 (* 3 10) (- i0 i2)))) :named n3) (xor (let ((l4 (= (select a1 i0) (f (f i1))))) (and (>= (s a1) i2) l4)) (= (= a2 (store (store a2 i1 i1) i0 (f i1))) (= (- (s a1)) i0))) (= (let ((l5 (distinct (ite (distinct (select a2 i1) (select a2 (s a1)) (select a2 i0) (f (select a1 i2))) (ite (distinct (s a1) (s a1)) i2 (select a1 10)) (select a0 10)) (select (store a0 (s a1) (select a1 i2)) i2) (select a0 (s a1)) (select (ite (distinct (select a0 i0) (select a1 (s a1))) a0 a2) (+ i0 (- 1)))))) (xor (= (f (select a1 (- 1))) (ite (= (select a2 (s a1)) (select a2 (s a1))) (select a2 2) (select a1 (s a1)))) l5)) (ite (= (s a1) (f (ite (= a1 a2) (select a0 i1) i0))) (distinct (select (store a0 i2 10) (s a1)) (select a2 (ite (< 1 0) (- 1) 1))) (distinct (ite (= (- i1) 10) (- 4) i2) 2 i0)))))
(check-sat)
(exit)
