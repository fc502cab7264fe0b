; Fused multiply-add: refused.
(set-logic QF_FP)
(declare-fun x () (_ FloatingPoint 8 24))
(declare-fun r () Real)
(assert (fp.eq (fp.fma RNE x x x) x))
(check-sat)
