(benchmark b :logic QF_BV :extrafuns ((v BitVec[8]))
:formula (bvult (bvadd v bv1[8]) (extract[7:0] (concat bvbin0 v)))
:assumption (= (zero_extend[2] v) bvhex3FF))
