; Floating point to a real: refused.
(set-logic QF_FP)
(declare-fun x () (_ FloatingPoint 8 24))
(declare-fun r () Real)
(assert (= (fp.to_real x) 1.0))
(check-sat)
