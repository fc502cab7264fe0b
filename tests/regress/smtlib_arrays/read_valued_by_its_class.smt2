; The reads at a0[x0] and at the witness of store(a2, a0[x0], x2) = a2
; stand in one class with the witness, which the bit-vector solver values;
; lemmas on demand valued the class by the read itself, so the reads looked
; apart though a0[x0] = witness held, and the same lemma came back at every
; complete check (no answer).
(set-logic QF_ABV)
(set-info :status sat)
(declare-fun x0 () (_ BitVec 6))
(declare-fun x1 () (_ BitVec 6))
(declare-fun x2 () (_ BitVec 6))
(declare-fun a0 () (Array (_ BitVec 6) (_ BitVec 6)))
(declare-fun a2 () (Array (_ BitVec 6) (_ BitVec 6)))
(assert (or (= (store a2 (select a0 x0) x2) a2) (= x1 x0)))
(assert (bvule (select (store a2 (_ bv26 6) x2) x1) (select a2 (bvxor x0 x1))))
(check-sat)
(exit)
