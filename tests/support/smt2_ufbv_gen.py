#!/usr/bin/env python3
"""Writes random SMT-LIB scripts over uninterpreted functions on small
bit-vector sorts (a function between widths, one into the integers) with
integer atoms beside them, for smt2_check.py, which checks each verdict with
z3 and each model with z3 and our own evaluator.

  smt2_ufbv_gen.py DIR COUNT [SEED]
"""
import os
import random
import sys


def script(seed):
    r = random.Random(seed)
    widths = [2, 4, 8]
    consts = {w: ['x%d_%d' % (w, i) for i in range(3)] for w in widths}
    decl = []
    for w in widths:
        decl += ['(declare-fun %s () (_ BitVec %d))' % (v, w) for v in consts[w]]
        decl.append('(declare-fun f%d ((_ BitVec %d)) (_ BitVec %d))' % (w, w, w))
        decl.append('(declare-fun g%d ((_ BitVec %d) (_ BitVec %d)) (_ BitVec %d))' % (w, w, w, w))
    decl += ['(declare-fun n ((_ BitVec 8)) (_ BitVec 2))', '(declare-fun m ((_ BitVec 2)) Int)',
             '(declare-fun i0 () Int)', '(declare-fun i1 () Int)']

    def bv(w, d):
        if d <= 0 or r.random() < 0.25:
            return r.choice(consts[w]) if r.random() < 0.75 else '(_ bv%d %d)' % (r.randrange(1 << w), w)
        k = r.randrange(8)
        if k < 2:
            return '(f%d %s)' % (w, bv(w, d - 1))
        if k == 2:
            return '(g%d %s %s)' % (w, bv(w, d - 1), bv(w, d - 1))
        if k == 3:
            return '(bvadd %s %s)' % (bv(w, d - 1), bv(w, d - 1))
        if k == 4:
            return '(bvmul %s %s)' % (bv(w, d - 1), bv(w, d - 1))
        if k == 5:
            return '(n %s)' % bv(8, d - 1) if w == 2 else '(bvnot %s)' % bv(w, d - 1)
        if k == 6:
            if w < 8:
                return '((_ extract %d 0) %s)' % (w - 1, bv(8, d - 1))
            return '(concat %s %s)' % (bv(4, d - 1), bv(4, d - 1))
        return '(ite %s %s %s)' % (atom(d - 1), bv(w, d - 1), bv(w, d - 1))

    def integer(d):
        if d <= 0 or r.random() < 0.3:
            return r.choice(['i0', 'i1', str(r.randrange(3))])
        if r.random() < 0.5:
            return '(+ %s %s)' % (integer(d - 1), integer(d - 1))
        return '(m %s)' % bv(2, d - 1)

    def atom(d):
        w = r.choice(widths)
        k = r.randrange(7)
        if k < 3:
            return '(= %s %s)' % (bv(w, d), bv(w, d))
        if k == 3:
            return '(bvult %s %s)' % (bv(w, d), bv(w, d))
        if k == 4:
            return '(bvsle %s %s)' % (bv(w, d), bv(w, d))
        if k == 5:
            return '(<= %s %s)' % (integer(d), integer(d))
        # Up to five distinct values of a function into a sort of four.
        return '(distinct %s)' % ' '.join('(f2 %s)' % bv(2, d) for _ in range(r.randrange(2, 6)))

    def formula(d):
        if d <= 0 or r.random() < 0.3:
            return atom(2)
        k = r.randrange(4)
        if k == 0:
            return '(or %s %s)' % (formula(d - 1), formula(d - 1))
        if k == 1:
            return '(not %s)' % formula(d - 1)
        return '(and %s %s)' % (formula(d - 1), formula(d - 1))

    body = ['(assert %s)' % formula(3) for _ in range(3)]
    return '\n'.join(['(set-logic QF_UFBVLIA)'] + decl + body + ['(check-sat)', '(exit)']) + '\n'


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    out, count = sys.argv[1], int(sys.argv[2])
    seed = int(sys.argv[3]) if len(sys.argv) == 4 else 82
    os.makedirs(out, exist_ok=True)
    for k in range(count):
        with open(os.path.join(out, 'ufbv_%03d.smt2' % k), 'w') as f:
            f.write(script(seed * 1000 + k))


if __name__ == '__main__':
    main()
