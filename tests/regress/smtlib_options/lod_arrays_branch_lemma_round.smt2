; The lazy array solver builds the theories' model at every complete check;
; without the internal branch and bound the integer layer may end that
; check with a branch lemma and no model of its own, and the build was
; refused ("unexpected call to laz::Solver::build_model()"). No arrays are
; needed.
(set-info :status sat)
(set-logic QF_UFLIRA)
(declare-fun i0 () Int)
(declare-fun r0 () Real)
(declare-fun r1 () Real)
(declare-fun h (Real) Real)
(declare-fun q (Int) Real)
(assert (is_int r1))
(assert (xor (=> (>= (- 4.0) (+ (q i0) r0)) false) (or (>= (h (q i0)) r1) (< (h 0.0) i0))))
(check-sat)
(exit)
