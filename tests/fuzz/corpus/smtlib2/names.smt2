(declare-fun |a b| () Bool)
(assert (! |a b| :named n :pattern ((f x))))
(assert n)
; trailing comment