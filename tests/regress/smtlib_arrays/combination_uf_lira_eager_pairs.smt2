; Under the eager pairs every pair of interface terms has an atom that only
; propagation assigns: the arithmetic drops f(i0) = f(to_int r2), which the
; equality solver derives from i0 = to_int r2, and waits for that atom. A
; model with h(r2) < f(to_int r2) but f(i0) = 0 > h(r2) came out.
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
(assert (let ((l2 (ite (! (is_int (- r0 (- r2 (/ 1 3)))) :named n1) (< r2 (to_real i0)) (distinct i1 i1 (f (to_int (q i2))))))) (xor (< r1 (f i0)) l2)))
(assert (<= 2.5 (q i2)))
(assert (not (= (< r2 i0) (< (h r2) (f (to_int r2))))))
(check-sat)
(exit)
