; The same shape over integers, satisfiable: the model must tell a from the
; if-then-else by a read, which needs the extensionality lemma of that pair
; (the model was refused while the positive-only pair stood in its way).
(set-logic QF_AUFLIA)
(set-info :status sat)
(declare-fun x () Int)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun d () (Array Int Int))
(declare-fun e () (Array Int Int))
(assert (not (= (ite (= d e) (store b x 5) b) a)))
(check-sat)
(exit)
