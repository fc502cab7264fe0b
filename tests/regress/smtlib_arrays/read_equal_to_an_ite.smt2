; a2[i1] equals the if-then-else ite(i0 = 0, a2[i1], 0), which the
; arithmetic values; neither was shared, so the arithmetic's value of the
; if-then-else never met the equality solver's class: f(a2[i1]) and f(1)
; got two values with a2[i1] = 1 and the model was refused.
(set-logic QF_AUFLIA)
(set-info :status sat)
(declare-fun i0 () Int)
(declare-fun i1 () Int)
(declare-fun i2 () Int)
(declare-fun a2 () (Array Int Int))
(declare-fun f (Int) Int)
(assert (ite (not (= 0 (f 1))) (distinct (f (select a2 i1)) i2 i0)
             (= (ite (= (ite (= i0 0) (select a2 i1) 0) 0) 0 i1) 0)))
(check-sat)
(exit)
