; Two-bit indices under reads only: four distinct reads fit the four
; index values, and the store keeps the read at j.
(set-logic QF_ABV)
(set-info :status sat)
(declare-fun a () (Array (_ BitVec 2) (_ BitVec 4)))
(declare-fun i () (_ BitVec 2))
(declare-fun j () (_ BitVec 2))
(declare-fun k () (_ BitVec 2))
(declare-fun l () (_ BitVec 2))
(assert (distinct (select a i) (select a j) (select a k) (select a l)))
(assert (= (select (store a i #x5) j) (select a j)))
(check-sat)
(exit)
