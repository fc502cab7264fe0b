; As uf_floor_argument with x free in 1..3: the floor is 0 or 1, and a
; model must give it 1.
(set-logic ALL)
(set-info :status sat)
(declare-fun f (Int) Int)
(declare-fun x () Int)
(assert (= (f 0) 0))
(assert (= (f (to_int (/ (to_real x) 3.0))) 2))
(assert (<= x 3))
(assert (>= x 1))
(check-sat)
(exit)
