; A rounding-mode variable seen only in the definition of an eliminated
; variable: the model gave it an abstract value, so the sum had none and x0
; took the default 0 (z3 rejected the model); NaN minus anything is NaN.
(set-info :status sat)
(set-logic QF_FP)
(declare-fun x0 () (_ FloatingPoint 2 4))
(declare-fun x1 () (_ FloatingPoint 2 4))
(declare-fun x2 () (_ FloatingPoint 2 4))
(declare-fun m0 () RoundingMode)
(declare-fun m1 () RoundingMode)
(assert (= x0 (fp.add m0 (fp #b0 #b01 #b000) (fp #b0 #b01 #b000))))
(assert (= x1 (fp.sub m1 (_ NaN 2 4) x2)))
(check-sat)
