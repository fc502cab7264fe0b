; Rounding to integral: refused.
(set-logic QF_FP)
(declare-fun x () (_ FloatingPoint 8 24))
(declare-fun r () Real)
(assert (fp.eq (fp.roundToIntegral RNE x) x))
(check-sat)
