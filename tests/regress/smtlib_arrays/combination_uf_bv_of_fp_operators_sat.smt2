; As combination_uf_bv_of_fp_operators, with the operator terms free to
; differ from x: a model z3 confirms.
(set-info :status sat)
(set-logic QF_UFBVFP)
(declare-fun x () (_ FloatingPoint 3 4))
(declare-fun y () (_ FloatingPoint 3 4))
(declare-fun z () (_ FloatingPoint 3 4))
(declare-fun v ((_ FloatingPoint 3 4)) (_ BitVec 3))
(assert (fp.isNormal y))
(assert (bvult (v (fp.add RNE y z)) (v x)))
(assert (bvult (v x) (v (fp.neg y))))
(assert (bvult (v (fp.div RTZ x y)) (v (fp.add RNE y z))))
(check-sat)
