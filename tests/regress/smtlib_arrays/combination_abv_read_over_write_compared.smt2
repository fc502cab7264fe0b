; The write makes a2[0] equal to a0[1] when a0[1] < a0[0]: the comparison
; of the two reads must hear of it (one step of a sort).
(set-info :status unsat)
(set-logic QF_ABV)
(declare-fun a0 () (Array (_ BitVec 2) (_ BitVec 2)))
(declare-fun a2 () (Array (_ BitVec 2) (_ BitVec 2)))
(declare-fun c () Bool)
(assert (= c (bvult (select a0 #b01) (select a0 #b00))))
(assert (=> c (= a2 (store a0 #b00 (select a0 #b01)))))
(assert (=> (not c) (= a2 a0)))
(assert (not (bvule (select a2 #b00) (select a0 #b01))))
(check-sat)
