; A real threshold p: x counts to 3 and stays; x + p <= 10 holds exactly
; for p <= 7.
; REGION (<= p 7)
(declare-fun x () Real)
(declare-fun x.next () Real)
(declare-fun p () Real)
(declare-fun p.next () Real)
(define-fun sx () Real (! x :next x.next))
(define-fun sp () Real (! p :next p.next))
(define-fun pp () Real (! p :param true))
(assert (! (= x 0) :init true))
(assert (! (and (or (and (< x 3) (= x.next (+ x 1))) (and (<= 3 x) (= x.next x))) (= p.next p)) :trans true))
(assert (! (<= (+ x p) 10) :invar-property 0))
