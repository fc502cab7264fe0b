; Without a[0] = 3 the same problem is satisfiable with a[0] = x > 10; the
; model gave the read its own free bits (0) and was refused.
(set-logic QF_ABV)
(set-info :status sat)
(declare-fun x () (_ BitVec 4))
(declare-fun a () (Array (_ BitVec 4) (_ BitVec 4)))
(declare-fun b () (Array (_ BitVec 4) (_ BitVec 4)))
(assert (bvult (_ bv10 4) x))
(assert (= (store b x (select a (_ bv0 4))) (store b x x)))
(check-sat)
(exit)
