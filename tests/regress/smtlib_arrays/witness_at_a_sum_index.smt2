; a differs from a write into itself only at the written index j - i:
; the witness of the disequality meets that sum, and by lemmas on demand
; its value is the sum's (it once stood for the sum term itself, and the
; same lemma came back at every check without end).
(set-logic QF_AUFLIA)
(set-info :status sat)
(declare-fun a () (Array Int Int))
(declare-fun i () Int)
(declare-fun j () Int)
(assert (not (= a (store a (- j i) (select a i)))))
(check-sat)
(exit)
