(benchmark b :extrafuns ((x Int) (y Real)) :formula (let (?z (+ x 1)) (flet ($f (< ?z 3)) (if_then_else $f (= y 1.5) (implies $f (iff $f $f))))))
