; Under false-first phases for every equality, the search settled on a
; branch whose arithmetic has a real solution open along r0 but no
; mixed-integer one: through the integers the is_int terms stand for, one
; even, two sums of them are held to [-3, -1] and [-13, -11], where only
; one value each is left and the two contradict; splits on single
; integers walked down the open direction one value a check.
(set-info :status sat)
(set-logic QF_LIRA)
(declare-fun p2 () Bool)
(declare-fun r0 () Real)
(declare-fun r1 () Real)
(declare-fun r2 () Real)
(assert (=> (xor (< r2 0.0) (is_int r1)) (= (< r0 (/ (- 4.0) 3.0)) (is_int (* (/ 2 3) (- r0 r1))))))
(assert (xor (= r2 (+ (+ (- 2.5) r1) (ite (is_int r2) (/ 1 3) r1))) (and p2 (is_int (/ r1 2.0)))))
(assert (is_int (ite (< (- (/ (- 7) 2) r0) 0.0) (+ r0 r0) (+ r0 r1))))
(assert (not (is_int (+ r2 r0))))
(assert (not p2))
(check-sat)
(exit)
