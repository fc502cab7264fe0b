; A floating-point square root: refused.
(set-logic QF_FP)
(declare-fun x () (_ FloatingPoint 8 24))
(assert (fp.eq (fp.sqrt RNE x) x))
(check-sat)
