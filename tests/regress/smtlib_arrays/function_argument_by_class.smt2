; A function argument the equality solver joins to a term the arithmetic
; values: s(b) is an argument of g and equal to f(x), which the arithmetic
; makes equal to y, another argument of g.
(set-logic QF_AUFLIA)
(set-info :status unsat)
(declare-fun b () (Array Int Int))
(declare-fun s ((Array Int Int)) Int)
(declare-fun f (Int) Int)
(declare-fun g (Int) Int)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (= (g (s b)) 3))
(assert (= (g y) 4))
(assert (= (s (store b x 1)) (f x)))
(assert (= (store b x 1) b))
(assert (<= (f x) y))
(assert (>= (f x) y))
(check-sat)
(exit)
