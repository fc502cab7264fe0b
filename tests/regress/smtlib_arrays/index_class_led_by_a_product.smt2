; The read indices i1 and 3 * i1 meet in one class (i1 = 0) whose
; representative, the product, is no variable of the arithmetic: i1 was
; valued by the product and the product by i1, so the array value kept the
; index 3 * i1 and the model was refused by lemmas on demand.
(set-logic QF_AUFLIA)
(set-info :status sat)
(declare-fun i0 () Int)
(declare-fun i1 () Int)
(declare-fun a1 () (Array Int Int))
(assert (distinct 1 (select a1 i1)))
(assert (= (select (store a1 1 i0) (* 3 i1)) i0))
(check-sat)
(exit)
