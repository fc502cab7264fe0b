; store(b, x, a[0]) = store(b, x, x) makes the reads at x of both writes
; congruent, so a[0] = x; with x > 10 and a[0] = 3 this is unsatisfiable.
; The equality solver merged the reads and sent the equality to the
; bit-vector solver, which dropped it on backtracking to the level the
; merge stays at: by lemmas on demand the search answered sat.
(set-logic QF_ABV)
(set-info :status unsat)
(declare-fun x () (_ BitVec 4))
(declare-fun a () (Array (_ BitVec 4) (_ BitVec 4)))
(declare-fun b () (Array (_ BitVec 4) (_ BitVec 4)))
(assert (bvult (_ bv10 4) x))
(assert (= (store b x (select a (_ bv0 4))) (store b x x)))
(assert (= (select a (_ bv0 4)) (_ bv3 4)))
(check-sat)
(exit)
