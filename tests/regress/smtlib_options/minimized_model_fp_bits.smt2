; With dpll.minimize_model the engine's model leaves don't-cares, among them
; bits of the floating-point terms; the theories' values must come from the
; full assignment ("Invalid model" before, with random_seed 3, 16, 17, 23).
(set-info :status sat)
(set-logic QF_UFFP)
(declare-fun x0 () (_ FloatingPoint 3 5))
(declare-fun x2 () (_ FloatingPoint 3 5))
(declare-fun u0 ((_ FloatingPoint 3 5)) (_ FloatingPoint 3 5))
(assert (fp.eq ((_ to_fp 3 5) RNE 1.0) (u0 x0)))
(assert (fp.isPositive (u0 x2)))
(check-sat)
(exit)
