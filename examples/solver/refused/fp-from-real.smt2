; A floating-point value of a real that is not a literal: refused.
(set-logic QF_FP)
(declare-fun x () (_ FloatingPoint 8 24))
(declare-fun r () Real)
(assert (fp.eq ((_ to_fp 8 24) RNE r) x))
(check-sat)
