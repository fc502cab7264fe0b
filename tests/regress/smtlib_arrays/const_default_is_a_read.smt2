; The extensionality witness's read of const(a2[x0]) folds to a2[x0], a
; read of the formula; lemmas on demand took it for a witness read and
; skipped it when the two arrays were equal, so a2's model lost its entry
; at x0 and was refused.
(set-logic ALL)
(set-info :status sat)
(declare-fun x0 () (_ BitVec 6))
(declare-fun x2 () (_ BitVec 6))
(declare-fun a0 () (Array (_ BitVec 6) (_ BitVec 6)))
(declare-fun a2 () (Array (_ BitVec 6) (_ BitVec 6)))
(assert (= (store a0 (select a2 x2) (_ bv44 6)) ((as const (Array (_ BitVec 6) (_ BitVec 6))) x2)))
(assert (= x2 (select a2 x0)))
(check-sat)
(exit)
