; Bit-vector indices that occur only under reads and a store: the model
; values them in the bit-vector theory, apart where the reads are apart
; (the indices are shared with that theory only once an assignment is
; complete).
(set-logic QF_ABV)
(set-info :status sat)
(declare-fun a () (Array (_ BitVec 8) (_ BitVec 8)))
(declare-fun b () (Array (_ BitVec 8) (_ BitVec 8)))
(declare-fun i () (_ BitVec 8))
(declare-fun j () (_ BitVec 8))
(declare-fun k () (_ BitVec 8))
(assert (distinct (select a i) (select a j) (select a k)))
(assert (= b (store a (bvadd i #x01) #x07)))
(assert (= (select b j) (select a j)))
(assert (bvult (select a k) #x03))
(check-sat)
(exit)
