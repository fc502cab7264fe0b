; A word shared with the floating-point solver (a conversion inside a
; floating-point atom) and no bit-vector atom left after top-level
; propagation: the lazy bit-vector solver skipped its check for want of
; atoms, so the conversion's bits were free and this was answered sat.
(set-info :status unsat)
(set-logic QF_BVFP)
(declare-fun x () (_ FloatingPoint 2 4))
(declare-fun y () (_ FloatingPoint 2 4))
(declare-fun b () (_ BitVec 6))
(assert (fp.isZero x))
(assert (= b ((_ fp.to_sbv 6) RTZ x)))
(assert (= ((_ to_fp 2 4) b) (fp #b0 #b00 #b001)))
(assert (fp.lt x y))
(check-sat)
