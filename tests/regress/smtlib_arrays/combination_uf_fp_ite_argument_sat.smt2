; Floating-point applications on both sides of an equality: the
; floating-point solver gives them bits of its own, so they are shared with
; it. With the equality propagator off it never heard that (uf x) and
; (uf (ite c y x)) are one class when c is false, and the model was
; refused ("Invalid model").
(set-info :status sat)
(set-logic QF_UFFP)
(declare-fun uf ((_ FloatingPoint 2 4)) (_ FloatingPoint 2 4))
(declare-fun x () (_ FloatingPoint 2 4))
(declare-fun y () (_ FloatingPoint 2 4))
(declare-fun z () (_ FloatingPoint 2 4))
(declare-fun c () Bool)
(assert (not (= (uf x) (uf z))))
(assert (= (uf (ite c y x)) (uf y)))
(check-sat)
