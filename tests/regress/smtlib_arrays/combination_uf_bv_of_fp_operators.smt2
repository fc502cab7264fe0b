; Word-valued applications over floating-point operator terms: the word
; solver takes them as leaves shared with the equality solver (they were
; refused, "no theory solver for atom"); congruence needs the sum and the
; negation found equal to x by the floating-point solver.
(set-info :status unsat)
(set-logic QF_UFBVFP)
(declare-fun x () (_ FloatingPoint 3 4))
(declare-fun y () (_ FloatingPoint 3 4))
(declare-fun z () (_ FloatingPoint 3 4))
(declare-fun v ((_ FloatingPoint 3 4)) (_ BitVec 3))
(assert (= x (fp.add RNE y z)))
(assert (= (fp.neg y) x))
(assert (or (bvult (v (fp.add RNE y z)) (v x)) (bvult (v x) (v (fp.neg y)))))
(check-sat)
