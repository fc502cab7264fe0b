; Time t advances by a non-negative delay d; b is set once t reaches 10.
; Only runs whose time stays below 10 forever (zeno runs) miss b.
; EXPECT 0 holds
(declare-fun t () Real)
(declare-fun t.next () Real)
(declare-fun b () Bool)
(declare-fun b.next () Bool)
(declare-fun d () Real)
(define-fun st () Real (! t :next t.next))
(define-fun sb () Bool (! b :next b.next))
(define-fun time () Real (! t :kzeno-time-var true))
(define-fun bound () Real (! 2.0 :kzeno-bound 0))
(assert (! (and (= t 0.0) (not b)) :init true))
(assert (! (and (<= 0.0 d) (= t.next (+ t d)) (= b.next (or b (>= t 10.0)))) :trans true))
(assert (! b :live-property 0))
