; -0 and +0 are two values of an array's cell (fp.eq would take them for
; one); NaN is one value whatever its bits.
(set-logic ALL)
(set-info :status unsat)
(declare-fun A () (Array (_ BitVec 3) (_ FloatingPoint 5 11)))
(assert (= (store (store A #b001 (_ +zero 5 11)) #b010 (fp #b0 #b11111 #b0000000001)) (store (store A #b010 (_ NaN 5 11)) #b001 (_ -zero 5 11))))
(check-sat)
(exit)
