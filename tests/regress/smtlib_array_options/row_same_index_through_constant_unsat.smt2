; y reads a at the index a's write stores x at, so y = x: unsatisfiable.
; Without top-level propagation the array equality stays an atom at level 0;
; the write lemma's read joins y's class when it is told, and that equality
; was dropped by a cancel to the same level before the arithmetic saw it.
(set-logic QF_AUFLIA)
(set-info :status unsat)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun i () Int)
(declare-fun j () Int)
(declare-fun k () Int)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (= a (store b i x)))
(assert (= y (select a i)))
(assert (< y x))
(check-sat)
