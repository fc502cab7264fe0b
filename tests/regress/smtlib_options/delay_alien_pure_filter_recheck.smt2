; With theory.la.delay_alien and theory.pure_literal_filtering: the complete
; check pushes the delayed equalities for the check only, the integer
; layer's private branch and bound finds a model over them, theory
; combination compares that model with the equality solver's, and the
; search checks once more before the answer. Popping and pushing the
; delayed equalities again made the integer layer search anew: the model
; reported was another one, with i2 = -4 and (f i2) /= (f -4) ("Invalid
; model" before).
(set-info :status sat)
(set-logic ALL)
(declare-fun i0 () Int)
(declare-fun i1 () Int)
(declare-fun i2 () Int)
(declare-fun r0 () Real)
(declare-fun r1 () Real)
(declare-fun r2 () Real)
(declare-fun f (Int) Int)
(declare-fun h (Real) Real)
(declare-fun q (Int) Real)
(declare-fun p0 () Bool)
(assert (and (< (+ (- 2.5) (+ r2 0.5)) (to_real (- (ite (< i0 0) (- i0) i0)))) (not (or (is_int (ite (is_int (q i0)) (h r0) (h r2))) (< (+ (+ r1 (q i0)) (- 2.5)) (to_real i2)) (= i0 (ite (< (ite (is_int r1) i1 2) 0) (- (ite (is_int r1) i1 2)) (ite (is_int r1) i1 2)))))))
(assert (! (let ((l1 (= (- (- 10 i1) (f (- 4))) i0))) (xor (is_int (- (+ 0.0 (q i0)) (- r2 0.5))) l1)) :named n2))
(assert (=> (=> (or (<= (+ (+ i2 i2) (ite (< (q i0) (to_real (- 4))) i0 i2)) (to_int (/ (to_real i2) 3.0))) (distinct (to_int (/ (to_real i2) 2.0)) (- (to_int (/ (to_real i1) 2.0))) (ite (< (+ 0.0 r2) (to_real i2)) (to_int r0) (f i0))) (< i1 (to_int (+ (q i0) r2)))) (or (distinct i0 i1 (ite (< (+ 3 i1) 0) (- (+ 3 i1)) (+ 3 i1)) i2 i1) (= i0 (+ i1 (* (- 1) i0))) (= (+ (ite (< i1 0) (- i1) i1) i0) (ite (distinct (* (- 2) i1) i1 i0) (+ i2 i2) (+ i2 i0))))) (or (let ((l3 p0)) (and (< (/ r0 2.0) (q i0)) l3)) (xor (< (- 2.5) (to_real (f i1))) (> i0 (- i2)) (< (+ (h (q i0)) r0) (to_real i0)))) (or (=> (< (h (ite (<= i2 10) (/ 1 3) r0)) (to_real (ite (<= (ite (> i1 (- 1)) r0 r0) (/ (- 2.5) 3.0)) i0 i2))) (distinct (+ (to_int r2) (+ i2 i2)) (to_int (/ (to_real i1) 3.0)) (+ (- i2) (to_int r0))) (distinct 3 (ite (< i1 0) (- i1) i1) i1 (f i2))) (and (is_int (+ (/ 0.0 (- 4.0)) (/ r2 3.0))) (= i2 (- (to_int (q i0)) (ite (< i2 0) (- i2) i2))) (is_int (to_real (ite (= i0 i0) 2 i0)))) (xor (distinct (ite p0 i1 (ite (< 1.5 (to_real i0)) i2 i2)) (ite (distinct i0 (to_int (/ (to_real i2) (- 2.0)))) (* (- 2) i1) i1) (ite (< (+ i1 10) 0) (- (+ i1 10)) (+ i1 10)) (f i1) (to_int (+ r2 0.0))) (= (- (ite (< i0 0) (- i0) i0) (- 4)) (* 3 i0)) p0))))
(check-sat)
(exit)
