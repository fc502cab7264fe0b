; Five rounds add one half each to a real accumulator.
; Blocking one real point at a time never ends here, so the rows whose
; preimages are the predecessors' values are left out.
; SKIP-ROW no qelim
; EXPECT 0 holds
; EXPECT 1 violated
(declare-fun s () Real)
(declare-fun s.next () Real)
(declare-fun i () Int)
(declare-fun i.next () Int)
(define-fun ss () Real (! s :next s.next))
(define-fun si () Int (! i :next i.next))
(assert (! (and (= s 0.0) (= i 0)) :init true))
(assert (! (or (and (< i 5) (= s.next (+ s 0.5)) (= i.next (+ i 1)))
               (and (>= i 5) (= s.next s) (= i.next i))) :trans true))
(assert (! (<= s 2.5) :invar-property 0))
(assert (! (< s 2.0) :invar-property 1))
