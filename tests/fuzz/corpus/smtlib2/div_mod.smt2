(set-logic QF_LIA)(declare-fun x () Int)(declare-fun y () Int)
(assert (and (= (div x 3 (- 2)) (mod y 7)) (< (div (- 7) 2) (mod x (- 4))) (distinct (div 9 x) y)))
(check-sat)
