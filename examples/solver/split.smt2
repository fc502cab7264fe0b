; Two shares of 10 that differ by 4, the larger one at least the smaller
; one's double minus one: the only answer is 7 and 3.
(set-logic QF_LIA)
(declare-fun big () Int)
(declare-fun small () Int)
(assert (= (+ big small) 10))
(assert (= (- big small) 4))
(assert (>= big (- (* 2 small) 1)))
(check-sat)
