(define-sort P (X) (Array X X))
(declare-fun a () (P Int))
(assert (= (select (store a 1 2) 1) 2))
