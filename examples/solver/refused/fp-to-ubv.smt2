; Floating point to an unsigned bit-vector: refused.
(set-logic QF_FP)
(declare-fun x () (_ FloatingPoint 8 24))
(declare-fun r () Real)
(assert (= ((_ fp.to_ubv 8) RTZ x) #x01))
(check-sat)
