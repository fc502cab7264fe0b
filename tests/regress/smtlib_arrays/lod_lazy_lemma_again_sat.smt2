; Lemmas on demand, lazy: each complete check stopped at the same first lemma,
; which brought the search no further, and never went on to the other reads:
; the search never ended. A generated script.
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
(assert (not (= (! (= (ite (distinct (select a0 7) (ite (<= (s a0) (s a0)) 7 (select a2 10)) (ite (= a1 a1) i1 (select a2 i1))) i2 (s a0)) (- (- 7))) :named n1) (let ((l2 (= (ite (distinct i2 i0 i2 i1 (+ i1 1)) (select a1 i0) (f (select a1 i1))) (select a0 2)))) (and (distinct (select a0 (s a0)) (select a0 i2) (select a1 i1) (f (select a2 i1))) l2)))))
(assert (let ((l3 (= (select (store a2 (s a0) i0) (* (- 1) i1)) (f (- i0))))) (and (let ((l4 (or (= (ite (< i0 0) (- i0) i0) i1) (distinct i2 (f i0) i1) (= (ite (= (select a2 10) (select a2 i2)) (select a1 i1) (select a2 7)) (select (ite (= i1 (- 1)) a0 a2) (ite (> i1 2) 1 i1)))))) (xor (= (= (select a0 i2) i0) (= (store a1 i0 (ite (= a0 a1) i2 i2)) (store a1 (+ (s a0) 3) (select a2 0)))) l4)) l3)))
(assert (ite (xor (= (store a0 (f (s a0)) (f (select a0 i1))) a2) (= (distinct (- (- 1) (ite (< 10 0) (- 10) 10)) (f (ite (> i2 (s a0)) (select a0 i2) (select a0 i0)))) (>= (f (+ i1 i1)) 1))) (= (select (ite (= (- 1) i0) a2 a0) (ite (= i1 0) (- 4) i0)) (select a1 i0)) (let ((l5 (+ i1 (s a0)))) (or (! (= 3 i2) :named n6) (<= l5 2)))))
(check-sat)
