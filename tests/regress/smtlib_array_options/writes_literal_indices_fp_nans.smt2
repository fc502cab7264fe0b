; NaNs of different bits written in either order are one array.
(set-logic ALL)
(set-info :status unsat)
(declare-fun A () (Array (_ BitVec 3) (_ FloatingPoint 5 11)))
(assert (not (= (store (store A #b001 (_ NaN 5 11)) #b000 (fp #b1 #b11111 #b0000000011)) (store (store A #b000 (_ NaN 5 11)) #b001 (fp #b0 #b11111 #b1000000000)))))
(check-sat)
(exit)
