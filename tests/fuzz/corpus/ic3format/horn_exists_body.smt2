(set-logic HORN)
(declare-fun Inv (Int) Bool)
(assert (forall ((x Int)) (=> (exists ((y Int)) (and (Inv y) (= x (+ y 1)))) (Inv x))))
