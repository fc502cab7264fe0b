; With theory.la.delay_alien the equality (f i2) = ite is delayed: pushed
; for the full check only. The integer layer's private branch and bound
; finds a model over a substitution from that equality; the model must be
; built from the substitutions of that check, not from the system left after
; the delayed equality is popped ("Invalid model" before).
(set-info :status sat)
(set-logic QF_UFLIRA)
(declare-fun i0 () Int)
(declare-fun i1 () Int)
(declare-fun i2 () Int)
(declare-fun r2 () Real)
(declare-fun f (Int) Int)
(declare-fun p0 () Bool)
(assert (or (is_int r2) (< 0 (* (- 3.0) r2))))
(assert (=> p0 (xor (= i0 (+ i0 i2)) p0)))
(assert (distinct (ite (< i1 i2) i2 (f i2)) i1))
(check-sat)
(exit)
