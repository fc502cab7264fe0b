; A chain of writes over a1 equal to a constant array: the constant forces
; i1 = 20 and i2 = 63, and a1 holds 63 away from 20 and 29, so the read at
; i2 is 63 = i2. Reads of a1 must be lifted up the chain to the constant
; array's class for this; without that (the array solver did so only for
; classes with two writes) the search answered sat.
(set-logic QF_ABV)
(set-info :status unsat)
(declare-fun a1 () (Array (_ BitVec 6) (_ BitVec 6)))
(declare-fun i1 () (_ BitVec 6))
(declare-fun i2 () (_ BitVec 6))
(declare-fun i3 () (_ BitVec 6))
(assert (not (= i2 (select (store a1 (_ bv0 6) i3) i2))))
(assert (= ((as const (Array (_ BitVec 6) (_ BitVec 6))) (_ bv63 6))
           (store (store (store a1 (bvadd i1 (_ bv9 6)) i2) (_ bv20 6) (_ bv51 6)) i1 i2)))
(check-sat)
(exit)
