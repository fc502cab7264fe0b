(declare-fun f () Float32)
(assert (fp.lt f ((_ to_fp 8 24) RNE 1.5)))
(assert (not (fp.isNaN (fp.add RNE f (fp #b0 #x7f #b00000000000000000000000)))))
