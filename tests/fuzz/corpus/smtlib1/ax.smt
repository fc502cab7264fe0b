(benchmark b :logic QF_AX :extrafuns ((a Array) (i Index) (e Element))
:formula (= (select (store a i e) i) e))
