; The bits the floating-point and bit-vector solvers share live in the main
; engine; with its preprocessor eliminating variables (mode 2) and a lazy
; solver that reads them after the search, they were eliminated and this
; was answered sat (lazy floating-point solver).
(set-info :status unsat)
(set-logic QF_BVFP)
(declare-fun x () (_ FloatingPoint 3 4))
(assert (fp.isZero x))
(assert (bvult ((_ fp.to_sbv 4) RTP x) ((_ fp.to_sbv 4) RTN x)))
(check-sat)
