; Array-valued cells: at 0 the written arrays differ at 3 (0 against 1).
(set-logic ALL)
(set-info :status unsat)
(declare-fun B () (Array Int (Array Int Int)))
(declare-fun C () (Array Int Int))
(assert (= (store (store B 0 ((as const (Array Int Int)) 0)) 2 C) (store (store B 2 C) 0 (store ((as const (Array Int Int)) 0) 3 1))))
(check-sat)
(exit)
