; a = b on either branch makes f(a) and f(b) equal: the bit-vector
; comparison must hear of it.
(set-info :status unsat)
(set-logic QF_UFBV)
(declare-fun f ((_ BitVec 2)) (_ BitVec 2))
(declare-fun a () (_ BitVec 2))
(declare-fun b () (_ BitVec 2))
(declare-fun c () Bool)
(assert (=> c (= a b)))
(assert (=> (not c) (= a b)))
(assert (bvult (f a) (f b)))
(check-sat)
