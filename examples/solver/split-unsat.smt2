; The same shares, with the larger one asked to stay below 7: no answer.
(set-logic QF_LIA)
(declare-fun big () Int)
(declare-fun small () Int)
(assert (= (+ big small) 10))
(assert (= (- big small) 4))
(assert (< big 7))
(check-sat)
