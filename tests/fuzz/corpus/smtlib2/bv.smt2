(declare-fun v () (_ BitVec 8))
(assert (bvult (bvadd v #x01) ((_ extract 7 0) (concat #b0 v))))
(assert (= ((_ zero_extend 2) v) (_ bv5 10)))
