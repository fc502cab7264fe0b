; An uninterpreted predicate applied to arithmetic atoms: refused.
(set-logic QF_UFLIA)
(declare-fun p (Bool) Bool)
(declare-fun x () Int)
(assert (p (> x 2)))
(assert (not (p (> x 3))))
(check-sat)
