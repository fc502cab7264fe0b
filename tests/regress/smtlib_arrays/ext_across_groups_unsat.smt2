; a differs from ite(c, store(b, x, 5), b) though a and b agree at all 16
; indices and b holds 5 at x: unsatisfiable. The only disequality between
; arrays of one write group (store(b, x, 5) against the if-then-else) occurs
; positively, so its extensionality lemma is not made; counting it as made
; kept the pair of a and b (in other groups) from ever getting one, and the
; search answered sat.
(set-logic QF_ABV)
(set-info :status unsat)
(declare-fun x () (_ BitVec 4))
(declare-fun c () Bool)
(declare-fun a () (Array (_ BitVec 4) (_ BitVec 4)))
(declare-fun b () (Array (_ BitVec 4) (_ BitVec 4)))
(assert (not (= (ite c (store b x (_ bv5 4)) b) a)))
(assert (= (select b x) (_ bv5 4)))
(assert (= (select a (_ bv0 4)) (select b (_ bv0 4))))
(assert (= (select a (_ bv1 4)) (select b (_ bv1 4))))
(assert (= (select a (_ bv2 4)) (select b (_ bv2 4))))
(assert (= (select a (_ bv3 4)) (select b (_ bv3 4))))
(assert (= (select a (_ bv4 4)) (select b (_ bv4 4))))
(assert (= (select a (_ bv5 4)) (select b (_ bv5 4))))
(assert (= (select a (_ bv6 4)) (select b (_ bv6 4))))
(assert (= (select a (_ bv7 4)) (select b (_ bv7 4))))
(assert (= (select a (_ bv8 4)) (select b (_ bv8 4))))
(assert (= (select a (_ bv9 4)) (select b (_ bv9 4))))
(assert (= (select a (_ bv10 4)) (select b (_ bv10 4))))
(assert (= (select a (_ bv11 4)) (select b (_ bv11 4))))
(assert (= (select a (_ bv12 4)) (select b (_ bv12 4))))
(assert (= (select a (_ bv13 4)) (select b (_ bv13 4))))
(assert (= (select a (_ bv14 4)) (select b (_ bv14 4))))
(assert (= (select a (_ bv15 4)) (select b (_ bv15 4))))
(check-sat)
(exit)
