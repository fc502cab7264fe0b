#!/usr/bin/env python3
"""Writes random SMT-LIB scripts that mix theories and hit operator corner
cases, for smt2_check.py (every verdict against z3, every model asserted
back into the script for z3). Each script is one of these families, in
turn:

  uflira  uninterpreted functions over Int and Real with linear arithmetic,
          to_real, to_int, is_int, quotients by constants through to_int;
  alia    arrays of Int to Int with arithmetic indices and values, stores
          in chains, functions over arrays;
  abv     arrays of bit-vectors to bit-vectors;
  bv      division by zero, signed division and remainders of every sign,
          shifts by at least the width, extract, concat, repeat, rotate,
          extension, bvcomp;
  bool    ite-heavy terms, let, :named terms, define-fun, distinct over many
          terms, xor and => chains over mixed atoms.

  smt2_mix_gen.py DIR COUNT [SEED]
"""
import os
import random
import sys

FAMILIES = ['uflira', 'alia', 'abv', 'bv', 'bool']


class Gen:
    def __init__(self, r):
        self.r = r

    def pick(self, xs):
        return self.r.choice(xs)

    # -- integers and reals -------------------------------------------------
    # Past 2^31 and 2^63 now and then: the solver's numbers are exact, a
    # fold or a coefficient in machine words is not.
    BIG = ['2147483648', '(- 2147483649)', '4294967297', '9223372036854775808',
           '(- 9223372036854775809)', '100000000000000000000']

    def int_const(self):
        if self.r.random() < 0.08:
            return self.pick(self.BIG)
        return self.pick(['0', '1', '2', '3', '7', '(- 1)', '(- 4)', '10'])

    def integer(self, d):
        r = self.r
        if d <= 0 or r.random() < 0.25:
            return self.pick(self.ints) if r.random() < 0.75 else self.int_const()
        k = r.randrange(13)
        if k < 2:
            return '(+ %s %s)' % (self.integer(d - 1), self.integer(d - 1))
        if k == 2:
            return '(- %s %s)' % (self.integer(d - 1), self.integer(d - 1))
        if k == 3:
            coef = self.pick(['2', '3', '(- 1)', '(- 2)'] if r.random() < 0.9 else ['4294967296', '(- 3037000500)'])
            return '(* %s %s)' % (coef, self.integer(d - 1))
        if k == 4 and self.reals:
            # The reader has no mod, div or abs: their values by constants
            # through to_int over reals.
            return '(to_int (/ (to_real %s) %s))' % (self.integer(d - 1), self.pick(['2.0', '3.0', '(- 2.0)']))
        if k == 5:
            return '(ite (< %s 0) (- %s) %s)' % ((self.integer(d - 1),) * 3)
        if k == 6 and self.reals:
            return '(to_int %s)' % self.real(d - 1)
        if k == 7:
            return '(ite %s %s %s)' % (self.atom(d - 1), self.integer(d - 1), self.integer(d - 1))
        if k == 9 and self.ifuns:
            return '(%s %s)' % (self.pick(self.ifuns), self.integer(d - 1))
        if k == 11:
            return '(- %s)' % self.integer(d - 1)
        return self.pick(self.ints)

    def real(self, d):
        r = self.r
        if d <= 0 or r.random() < 0.25:
            if r.random() < 0.7:
                return self.pick(self.reals)
            if r.random() < 0.08:
                return self.pick(['4294967296.5', '(- 9223372036854775808.0)', '(/ 1 4294967296)',
                                  '(/ 18446744073709551617 3)'])
            return self.pick(['0.0', '0.5', '1.5', '(- 2.5)', '(/ 1 3)', '(/ (- 7) 2)'])
        k = r.randrange(9)
        if k < 2:
            return '(+ %s %s)' % (self.real(d - 1), self.real(d - 1))
        if k == 2:
            return '(- %s %s)' % (self.real(d - 1), self.real(d - 1))
        if k == 3:
            return '(* %s %s)' % (self.pick(['2.0', '0.5', '(- 3.0)', '(/ 2 3)']), self.real(d - 1))
        if k == 4:
            return '(to_real %s)' % self.integer(d - 1)
        if k == 5:
            return '(/ %s %s)' % (self.real(d - 1), self.pick(['2.0', '3.0', '(- 4.0)']))
        if k == 6 and self.rfuns:
            return '(%s %s)' % (self.pick(self.rfuns), self.real(d - 1))
        if k == 7:
            return '(ite %s %s %s)' % (self.atom(d - 1), self.real(d - 1), self.real(d - 1))
        return self.pick(self.reals)

    def array(self, d):
        r = self.r
        if d <= 0 or r.random() < 0.35:
            return self.pick(self.arrays)
        k = r.randrange(4)
        if k < 2:
            return '(store %s %s %s)' % (self.array(d - 1), self.integer(d - 1), self.element(d - 1))
        if k == 2:
            return '(ite %s %s %s)' % (self.atom(d - 1), self.array(d - 1), self.array(d - 1))
        return '((as const (Array Int Int)) %s)' % self.int_const() if r.random() < 0.3 else self.pick(self.arrays)

    def element(self, d):
        # Array reads stay out of arithmetic atoms: arithmetic over reads has
        # no solver yet (a refusal), so they meet arithmetic in equalities.
        r = self.r
        if d <= 0 or r.random() < 0.4:
            return self.integer(d) if r.random() < 0.5 else '(select %s %s)' % (self.pick(self.arrays), self.integer(0))
        k = r.randrange(3)
        if k == 0:
            return '(select %s %s)' % (self.array(d - 1), self.integer(d - 1))
        if k == 1:
            return '(ite %s %s %s)' % (self.atom(d - 1), self.element(d - 1), self.element(d - 1))
        return '(%s %s)' % (self.pick(self.ifuns), self.element(d - 1))

    # -- bit-vectors --------------------------------------------------------
    def bv_const(self, w):
        special = [0, 1, (1 << w) - 1, 1 << (w - 1), (1 << (w - 1)) - 1, w, w + 1]
        v = self.pick(special) if self.r.random() < 0.7 else self.r.randrange(1 << w)
        return '(_ bv%d %d)' % (v % (1 << w), w)

    def bv(self, w, d):
        r = self.r
        if d <= 0 or r.random() < 0.2:
            names = self.bvs.get(w)
            if names and r.random() < 0.75:
                return self.pick(names)
            return self.bv_const(w)
        k = r.randrange(16)
        if k == 0:
            return '(%s %s %s)' % (self.pick(['bvudiv', 'bvurem']), self.bv(w, d - 1),
                                   self.pick([self.bv_const(w), '(_ bv0 %d)' % w, self.bv(w, d - 1)]))
        if k == 1:
            return '(%s %s %s)' % (self.pick(['bvsdiv', 'bvsrem', 'bvsmod']), self.bv(w, d - 1),
                                   self.pick([self.bv_const(w), '(_ bv0 %d)' % w, self.bv(w, d - 1)]))
        if k == 2:
            return '(%s %s %s)' % (self.pick(['bvshl', 'bvlshr', 'bvashr']), self.bv(w, d - 1),
                                   self.pick([self.bv_const(w), self.bv(w, d - 1)]))
        if k == 3:
            return '(%s %s %s)' % (self.pick(['bvadd', 'bvsub', 'bvmul']), self.bv(w, d - 1), self.bv(w, d - 1))
        if k == 4:
            return '(%s %s %s)' % (self.pick(['bvand', 'bvor', 'bvxor', 'bvnand', 'bvnor', 'bvxnor']),
                                   self.bv(w, d - 1), self.bv(w, d - 1))
        if k == 5:
            return '(%s %s)' % (self.pick(['bvnot', 'bvneg']), self.bv(w, d - 1))
        if k == 6:
            # Extract from a wider vector.
            src = self.pick([v for v in self.widths if v >= w])
            lo = r.randrange(src - w + 1)
            return '((_ extract %d %d) %s)' % (lo + w - 1, lo, self.bv(src, d - 1))
        if k == 7 and w >= 2:
            a = r.randrange(1, w)
            return '(concat %s %s)' % (self.bv_any(a, d - 1), self.bv_any(w - a, d - 1))
        if k == 8:
            divs = [n for n in range(1, w + 1) if w % n == 0 and n < w]
            if divs:
                n = self.pick(divs)
                return '((_ repeat %d) %s)' % (w // n, self.bv_any(n, d - 1))
        if k == 9:
            return '((_ %s %d) %s)' % (self.pick(['rotate_left', 'rotate_right']), r.randrange(2 * w + 1),
                                       self.bv(w, d - 1))
        if k == 10:
            smaller = [v for v in self.widths if v < w]
            if smaller:
                s = self.pick(smaller)
                return '((_ %s %d) %s)' % (self.pick(['zero_extend', 'sign_extend']), w - s, self.bv(s, d - 1))
            return '((_ zero_extend 0) %s)' % self.bv(w, d - 1)
        if k == 11 and w == 1:
            v = self.pick(self.widths)
            return '(bvcomp %s %s)' % (self.bv(v, d - 1), self.bv(v, d - 1))
        if k == 12:
            return '(ite %s %s %s)' % (self.atom(d - 1), self.bv(w, d - 1), self.bv(w, d - 1))
        if k == 13 and self.bvarrays.get(w):
            return '(select %s %s)' % (self.bvarray(w, d - 1), self.index(w, d - 1))
        if k == 14 and w in self.bvfuns:
            return '(%s %s)' % (self.bvfuns[w], self.bv(w, d - 1))
        return self.bv(w, 0)

    def bv_any(self, w, d):
        if w in self.widths:
            return self.bv(w, d)
        # A width no name has: cut from the widest.
        top = max(self.widths)
        return '((_ extract %d 0) %s)' % (w - 1, self.bv(top, d))

    def index(self, w, d):
        # An index of the memories of w-bit words.
        return self.bv(self.idxw, d)

    def bvarray(self, w, d):
        r = self.r
        if d <= 0 or r.random() < 0.35:
            return self.pick(self.bvarrays[w])
        if r.random() < 0.7:
            return '(store %s %s %s)' % (self.bvarray(w, d - 1), self.index(w, d - 1), self.bv(w, d - 1))
        return '(ite %s %s %s)' % (self.atom(d - 1), self.bvarray(w, d - 1), self.bvarray(w, d - 1))

    # -- atoms and formulas -------------------------------------------------
    def atom(self, d):
        r = self.r
        kinds = []
        if self.ints:
            kinds += ['ile', 'ieq', 'idist']
        if self.reals:
            kinds += ['rle', 'rlt', 'isint']
        if self.arrays:
            kinds += ['aeq', 'eeq', 'eeq', 'edist']
        if self.widths:
            kinds += ['bveq', 'bvcmp', 'bvcmp', 'bvdist']
        if self.bvarrays:
            kinds += ['baeq']
        if self.bools:
            kinds += ['bool']
        k = self.pick(kinds)
        if k == 'ile':
            return '(%s %s %s)' % (self.pick(['<=', '<', '>=', '>']), self.integer(d), self.integer(d))
        if k == 'ieq':
            return '(= %s %s)' % (self.integer(d), self.integer(d))
        if k == 'idist':
            return '(distinct %s)' % ' '.join(self.integer(d) for _ in range(r.randrange(2, 6)))
        if k == 'rle':
            return '(%s %s %s)' % (self.pick(['<=', '<', '>=', '=']), self.real(d), self.real(d))
        if k == 'rlt':
            return '(< %s (to_real %s))' % (self.real(d), self.integer(d))
        if k == 'isint':
            return '(is_int %s)' % self.real(d)
        if k == 'aeq':
            return '(= %s %s)' % (self.array(d), self.array(d))
        if k == 'eeq':
            return '(= %s %s)' % (self.element(d), self.element(d))
        if k == 'edist':
            return '(distinct %s)' % ' '.join(self.element(d) for _ in range(r.randrange(2, 5)))
        if k in ('bveq', 'bvcmp', 'bvdist'):
            w = self.pick(self.widths)
            if k == 'bveq':
                return '(= %s %s)' % (self.bv(w, d), self.bv(w, d))
            if k == 'bvdist':
                return '(distinct %s)' % ' '.join(self.bv(w, d) for _ in range(r.randrange(2, 7)))
            op = self.pick(['bvult', 'bvule', 'bvugt', 'bvuge', 'bvslt', 'bvsle', 'bvsgt', 'bvsge'])
            return '(%s %s %s)' % (op, self.bv(w, d), self.bv(w, d))
        if k == 'baeq':
            w = self.pick(list(self.bvarrays))
            return '(= %s %s)' % (self.bvarray(w, d), self.bvarray(w, d))
        return self.pick(self.bools)

    def formula(self, d):
        r = self.r
        if d <= 0 or r.random() < 0.2:
            return self.atom(2)
        k = r.randrange(9)
        if k == 0:
            return '(or %s)' % ' '.join(self.formula(d - 1) for _ in range(r.randrange(2, 4)))
        if k == 1:
            return '(and %s)' % ' '.join(self.formula(d - 1) for _ in range(r.randrange(2, 4)))
        if k == 2:
            return '(not %s)' % self.formula(d - 1)
        if k == 3:
            return '(xor %s)' % ' '.join(self.formula(d - 1) for _ in range(r.randrange(2, 4)))
        if k == 4:
            # Right-associative chain.
            return '(=> %s)' % ' '.join(self.formula(d - 1) for _ in range(r.randrange(2, 4)))
        if k == 5:
            return '(= %s %s)' % (self.formula(d - 1), self.formula(d - 1))
        if k == 6:
            return '(ite %s %s %s)' % (self.formula(d - 1), self.formula(d - 1), self.formula(d - 1))
        if k == 7:
            return self.let_formula(d)
        return '(! %s :named %s)' % (self.formula(d - 1), self.fresh('n'))

    def let_formula(self, d):
        # let-bound names shadow nothing declared; the body uses them.
        choices = []
        if self.ints:
            choices.append(('Int', self.integer(d - 1)))
        if self.widths:
            w = self.pick(self.widths)
            choices.append(('bv%d' % w, self.bv(w, d - 1)))
        choices.append(('Bool', self.formula(d - 1)))
        sort, val = self.pick(choices)
        name = self.fresh('l')
        if sort == 'Int':
            self.ints.append(name)
            body = self.formula(d - 1)
            self.ints.remove(name)
        elif sort == 'Bool':
            self.bools.append(name)
            body = self.formula(d - 1)
            self.bools.remove(name)
        else:
            w = int(sort[2:])
            self.bvs.setdefault(w, []).append(name)
            body = self.formula(d - 1)
            self.bvs[w].remove(name)
        if name not in body.replace('(', ' ').replace(')', ' ').split():
            # Every declared name keeps a place in the formula (models name it).
            if sort == 'Int':
                use = '(<= %s %s)' % (name, self.int_const())
            elif sort == 'Bool':
                use = name
            else:
                use = '(bvule %s %s)' % (name, self.bv_const(int(sort[2:])))
            body = '(%s %s %s)' % (self.pick(['and', 'or', 'xor']), body, use)
        return '(let ((%s %s)) %s)' % (name, val, body)

    def fresh(self, prefix):
        self.counter += 1
        return '%s%d' % (prefix, self.counter)


def script(seed, family):
    r = random.Random(seed)
    g = Gen(r)
    g.counter = 0
    g.ints, g.reals, g.arrays, g.ifuns, g.rfuns = [], [], [], [], []
    g.widths, g.bvs, g.bvarrays, g.bvfuns, g.bools = [], {}, {}, {}, []
    g.idxw = 4
    decl = []
    logic = 'ALL'

    def declare(name, sort):
        decl.append('(declare-fun %s () %s)' % (name, sort))
        return name

    if family == 'uflira':
        logic = 'ALL'
        g.ints = [declare('i%d' % k, 'Int') for k in range(3)]
        g.reals = [declare('r%d' % k, 'Real') for k in range(3)]
        decl.append('(declare-fun f (Int) Int)')
        decl.append('(declare-fun h (Real) Real)')
        decl.append('(declare-fun q (Int) Real)')
        g.ifuns, g.rfuns = ['f'], ['h']
        g.reals.append('(q %s)' % g.pick(g.ints))
        g.bools = [declare('p0', 'Bool')]
    elif family == 'alia':
        logic = 'ALL'
        g.ints = [declare('i%d' % k, 'Int') for k in range(3)]
        g.arrays = [declare('a%d' % k, '(Array Int Int)') for k in range(3)]
        decl.append('(declare-fun f (Int) Int)')
        decl.append('(declare-fun s ((Array Int Int)) Int)')
        g.ifuns = ['f']
        g.ints.append('(s %s)' % g.pick(g.arrays))
    elif family == 'abv':
        logic = 'QF_AUFBV'
        g.widths = [1, 4, 8]
        for w in g.widths:
            g.bvs[w] = [declare('x%d_%d' % (w, k), '(_ BitVec %d)' % w) for k in range(2)]
        g.bvarrays[4] = [declare('b4_%d' % k, '(Array (_ BitVec 4) (_ BitVec 4))') for k in range(2)]
        g.bvarrays[8] = [declare('b8_%d' % k, '(Array (_ BitVec 4) (_ BitVec 8))') for k in range(2)]
        decl.append('(declare-fun g ((_ BitVec 8)) (_ BitVec 8))')
        g.bvfuns = {8: 'g'}
    elif family == 'bv':
        # Not QF_BV: the reader drops names of terms it simplifies away, so
        # models need not name every declared one (z3 checks them whole).
        logic = 'ALL'
        g.widths = r.choice([[1, 3, 4, 8], [1, 2, 5, 7], [1, 4, 6, 12], [1, 8, 16]])
        for w in g.widths:
            g.bvs[w] = [declare('x%d_%d' % (w, k), '(_ BitVec %d)' % w) for k in range(3)]
    else:
        logic = 'QF_UFLIA'
        g.bools = [declare('p%d' % k, 'Bool') for k in range(4)]
        g.ints = [declare('i%d' % k, 'Int') for k in range(3)]
        g.widths = [4]
        g.bvs[4] = [declare('x4_%d' % k, '(_ BitVec 4)') for k in range(2)]
        logic = 'ALL'
        decl.append('(define-fun dbl ((y Int)) Int (+ y y))')
        decl.append('(define-fun sel ((c Bool) (y Int) (z Int)) Int (ite c z y))')
        g.ints.append('(dbl %s)' % g.pick(['i0', 'i1']))
        g.ints.append('(sel %s %s %s)' % (g.pick(g.bools), g.pick(['i0', 'i1', 'i2']), g.pick(['i0', 'i2', '3'])))
    body = ['(assert %s)' % g.formula(3) for _ in range(r.randrange(2, 5))]
    return '\n'.join(['(set-logic %s)' % logic] + decl + body + ['(check-sat)', '(exit)']) + '\n'


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    out, count = sys.argv[1], int(sys.argv[2])
    seed = int(sys.argv[3]) if len(sys.argv) == 4 else 1
    os.makedirs(out, exist_ok=True)
    for k in range(count):
        fam = FAMILIES[k % len(FAMILIES)]
        with open(os.path.join(out, 'mix%04d_%s.smt2' % (k, fam)), 'w') as f:
            f.write(script(seed * 100003 + k, fam))
    return 0


if __name__ == '__main__':
    sys.exit(main())
