; p1 is defined away by the preprocessing as i0 + ite(p2, 3, i0) = 0; the
; model store rebuilt it after joining the if-then-else to the sum (i0 = 0)
; and, walking the sum, met the if-then-else's class again and gave the
; class a free value, while p2 took false only later: p1 came out false
; with i0 = 0 and p2 false, which breaks the first assertion (a wrong model
; of a satisfiable problem, not refused).
(set-logic ALL)
(set-info :status sat)
(declare-fun p1 () Bool)
(declare-fun p2 () Bool)
(declare-fun i0 () Int)
(assert (xor p1 (distinct 0 (+ i0 (ite p2 3 i0)))))
(assert (> i0 (- 8)))
(check-sat)
(exit)
