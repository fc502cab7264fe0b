#!/usr/bin/env python3
"""Every engine of the shell against an explicit oracle, on random flat models.

The models mix what the other random tests leave out together: signed and
unsigned words of 3 and 4 bits with arithmetic, shifts by constants and by
variables (up to the width), concatenation, bit selection, extend, resize
(shrinking signed words keep their sign bit), casts, uwconst, swconst,
word1, sizeof, toint and count; wide words (31, 32, 33, 40, 63 and 64
bits: narrow words extended, constants past 2^31 in binary, decimal and
hexadecimal, their
arithmetic, shifts, division, resizes and casts) compared and bit-selected
from around bit 31 into narrow words;
an array variable (array 0..3 of boolean or of unsigned word[1]) read at
indices given by variables, inputs, defines and constants;
bounded integer ranges with integer arithmetic (division and mod by
negative constants), enumerations and enumerations mixing numbers and
symbols; one or two inputs; one or two FROZENVARs; DEFINEs (chains of
them, also over next and inputs), INIT, INVAR,
TRANS, ASSIGN with case and nondeterministic sets, IVARs read by the
properties, JUSTICE (also over inputs).
Properties: INVARSPEC (also over inputs and next), LTLSPEC with past
operators (also over inputs) and CTLSPEC.

Oracle: the explicit state graph; an invariant over states holds on every
reachable state, one over inputs or next on every reachable transition (next
of a frozen variable is the variable, so it alone keeps an invariant over
states); LTL on the transition graph (an atom reads the state, the input and
the next state of a step) by the fair product with a tableau; fair CTL by
fixpoints.

Engines per model, each in its own session: BDD check_invar, check_ltlspec,
check_ctlspec; SAT check_invar_bmc -a een-sorensson and
check_ltlspec_sbmc_inc -c at a bound past the state count; IC3
check_invar_ic3, check_ltlspec_klive and check_property_as_invar_ic3
(AIGER route), check_invar_ic3 -i and check_ltlspec_klive -i (SMT);
zolv_check_invar_bmc -a een-sorensson, -a dual over bit-blasted words
(zolv_native_word_support 0), zolv_check_ltlspec_bmc on future formulas
and zolv_check_ltlspec_sbmc_inc -c. Every verdict given must equal the
oracle's, except that on models with deadlocks bounded LTL and G p checked
as the invariant p may refute by a finite path (they must not prove a false
property); every counterexample trace is replayed with execute_traces (IC3
ones with execute_partial_traces). Then one session runs a sample of the
routes in a row, in random order, each property chosen by index or given
again as text: a route gives what it gave in its own process, or nothing
(or the same verdict) for a property decided earlier in the session; no
property gets two verdicts, and the session's traces replay. Between two
routes such a session may change settings that must not change answers, and
it may end with one of its routes again on formulas given as text. No route may
report an error located in the model, which reads.

  engines_agree_random.py --qorvy PATH [--models N] [--seed S] [--keep DIR]

QORVY_SWEEPS set: ten times as many models.
"""

import itertools
import os
import random
import re
import sys

import road_enum as R  # noqa: E402  its tableau product and fair-cycle search

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
import explicit  # noqa: E402
from sweep import Scratch, model_args  # noqa: E402
import qorvy_session  # noqa: E402

B = ("b",)
ENUM = ("idle", "busy", "done")
MIXED = (0, 2, "lo", "hi")


# The type tags of this generator, as the road generator spells them.
ROAD_TAG = {"b": "bool", "r": "range", "e": "enum", "u": "uword", "s": "sword"}


def road_type(t):
    return (ROAD_TAG.get(t[0], t[0]),) + tuple(t[1:])


def dom(t):
    return R.domain(road_type(t))


def ttext(t):
    return R.type_text(road_type(t))


def wrap(t, v):
    return R.wrap(road_type(t), v)


def resized(t, sg, n, m, v):
    """resize of an m-bit word value v to n bits: a signed word keeps its sign
    bit when it narrows."""
    if sg == "u" or n >= m:
        return wrap(t, v)
    low = bits(n - 1, v)
    return low - (1 << (n - 1)) if v < 0 else low


def bits(n, v):
    return v & ((1 << n) - 1)


def ctext(t, v):
    k = t[0]
    if k == "b":
        return "TRUE" if v else "FALSE"
    if k in ("r", "e", "i"):
        return str(v)
    return "0%sb%d_%s" % ("u" if k == "u" else "s", t[1], format(bits(t[1], v), "0%db" % t[1]))


def tdiv(a, b):
    q = abs(a) // abs(b) * (1 if (a >= 0) == (b >= 0) else -1)
    return q, a - q * b


# An expression is (text, fn, uses) with fn(cur, nxt) its value and uses a
# set among "in" (reads an input), "next" and "next:NAME" (reads NAME's next).
def E(text, fn, *subs, uses=()):
    u = set(uses)
    for s in subs:
        u |= s[2]
    return (text, fn, frozenset(u))


class Ctx:
    def __init__(self, names, inputs=False, nxt=False):
        self.names = names  # [(name, type, kind)] kind var/input/define
        self.inputs = inputs
        self.nxt = nxt

    def of(self, t):
        return [(n, k) for n, tt, k in self.names if tt == t and (self.inputs or k != "input")]


# Widths of the wide words: at and past the 32 bits of the framework's
# integers, where constants and folded values past 2^31 must keep every bit.
WIDE = (31, 32, 33, 40, 63, 64)


class Gen:
    def __init__(self, rng, defs, wide=False):
        self.r = rng
        self.defs = defs  # name -> expression, for evaluation
        self.wide = wide  # comparisons and bit selections of wide words

    def leaf(self, ctx, t):
        r = self.r
        arrays = [(n, tt[2]) for n, tt, k in ctx.names if k == "array" and tt[1] == t]
        if arrays and r.random() < 0.35:
            # An element at an index known only at run time (or a constant one).
            a, size = r.choice(arrays)
            ix = self.leaf(ctx, ("r", 0, size - 1)) if ctx.of(("r", 0, size - 1)) and r.random() < 0.8 else \
                E(str(r.randrange(size)), lambda c, x, v=r.randrange(size): v)
            if ix[0].isdigit():
                v = int(ix[0])
                return E("%s[%d]" % (a, v), lambda c, x, n="%s[%d]" % (a, v): c[n])
            return E("%s[%s]" % (a, ix[0]), lambda c, x, a=a, ix=ix: c["%s[%d]" % (a, ix[1](c, x))], ix)
        names = ctx.of(t)
        if names and r.random() < 0.8:
            n, k = r.choice(names)
            if k.startswith("define"):
                d = self.defs[n]
                return E(n, lambda c, x, d=d: d[1](c, x), d)
            if k == "var" and ctx.nxt and r.random() < 0.3:
                return E("next(%s)" % n, lambda c, x, n=n: x[n], uses=("next", "next:" + n))
            return E(n, lambda c, x, n=n: c[n], uses=("in",) if k == "input" else ())
        v = r.choice(dom(t))
        if t[0] in ("u", "s") and r.random() < 0.25:
            # The same constant through the conversion functions.
            return E("%swconst(%d, %d)" % (t[0], v, t[1]), lambda c, x, v=v: v)
        return E(ctext(t, v), lambda c, x, v=v: v)

    def choice(self, ctx, t, d):
        r = self.r
        cnd = self.boolean(ctx, d - 1)
        a, b = self.expr(ctx, t, d - 1), self.expr(ctx, t, d - 1)
        if r.random() < 0.5:
            return E("(%s ? %s : %s)" % (cnd[0], a[0], b[0]),
                     lambda c, x: a[1](c, x) if cnd[1](c, x) else b[1](c, x), cnd, a, b)
        return E("case %s : %s; TRUE : %s; esac" % (cnd[0], a[0], b[0]),
                 lambda c, x: a[1](c, x) if cnd[1](c, x) else b[1](c, x), cnd, a, b)

    def expr(self, ctx, t, d):
        if d <= 0 or self.r.random() < 0.25:
            return self.leaf(ctx, t)
        if self.r.random() < 0.12:
            return self.choice(ctx, t, d)
        k = t[0]
        if k == "b":
            return self.boolean(ctx, d)
        if k in ("u", "s"):
            return self.word(ctx, t, d)
        if k == "r" and self.r.random() < 0.6:
            # An integer expression brought back into the range.
            e = self.integer(ctx, d - 1)
            lo, hi = t[1], t[2]
            dflt = self.leaf(ctx, t)
            return E("((%s >= %d & %s <= %d) ? %s : %s)" % (e[0], lo, e[0], hi, e[0], dflt[0]),
                     lambda c, x: (lambda v: v if lo <= v <= hi else dflt[1](c, x))(e[1](c, x)), e, dflt)
        return self.leaf(ctx, t)

    def wtypes(self, ctx):
        return sorted({tt for n, tt, k in ctx.names if tt[0] in ("u", "s") and (ctx.inputs or k != "input")}, key=str)

    def word(self, ctx, t, d):
        r = self.r
        n, sg = t[1], t[0]
        x = r.random()
        sub = lambda tt=t: self.expr(ctx, tt, d - 1)  # noqa: E731
        if x < 0.3:
            op = r.choice(("+", "-", "*", "&", "|", "xor", "xnor", "+", "-"))
            a, b = sub(), sub()
            f = {"+": lambda p, q: p + q, "-": lambda p, q: p - q, "*": lambda p, q: p * q,
                 "&": lambda p, q: bits(n, p) & bits(n, q), "|": lambda p, q: bits(n, p) | bits(n, q),
                 "xor": lambda p, q: bits(n, p) ^ bits(n, q),
                 "xnor": lambda p, q: ~(bits(n, p) ^ bits(n, q))}[op]
            return E("(%s %s %s)" % (a[0], op, b[0]), lambda c, xx: wrap(t, f(a[1](c, xx), b[1](c, xx))), a, b)
        if x < 0.4:
            a = sub()
            cv = r.choice([v for v in dom(t) if v != 0])
            op = r.choice(("/", "mod"))
            i = 0 if op == "/" else 1
            return E("(%s %s %s)" % (a[0], op, ctext(t, cv)),
                     lambda c, xx: wrap(t, tdiv(a[1](c, xx), cv)[i]), a)
        if x < 0.47:
            a = sub()
            if r.random() < 0.5:
                return E("(- %s)" % a[0], lambda c, xx: wrap(t, -a[1](c, xx)), a)
            return E("(!%s)" % a[0], lambda c, xx: wrap(t, ~a[1](c, xx)), a)
        if x < 0.62:
            a = sub()
            op = r.choice(("<<", ">>"))
            amts = [nm for nm, k in ctx.of(("r", 0, 3)) if n >= 3] + [nm for nm, k in ctx.of(("u", 2)) if n >= 3]
            if amts and r.random() < 0.6:
                am = self.leaf(ctx, r.choice([tt for tt in (("r", 0, 3), ("u", 2)) if ctx.of(tt)]))
                atext, af = am[0], am[1]
                extra = (am,)
            else:
                s = r.randint(0, n)
                atext, af, extra = str(s), (lambda c, xx, s=s: s), ()

            def sh(c, xx):
                v, s = a[1](c, xx), af(c, xx)
                if op == "<<":
                    return wrap(t, v << s)
                if sg == "u":
                    return bits(n, v) >> s
                return v >> s
            return E("(%s %s %s)" % (a[0], op, atext), sh, a, *extra)
        if x < 0.7 and sg == "u" and n >= 2:
            wa = r.randint(1, n - 1)
            ta = (r.choice(("u", "s")) if wa >= 2 else "u", wa)
            a, b = self.expr(ctx, ta, d - 1), self.expr(ctx, ("u", n - wa), d - 1)
            return E("(%s :: %s)" % (a[0], b[0]),
                     lambda c, xx: (bits(wa, a[1](c, xx)) << (n - wa)) | bits(n - wa, b[1](c, xx)), a, b)
        if x < 0.78 and sg == "u":
            wide = [tt for tt in self.wtypes(ctx) if tt[1] >= n and tt != t]
            if wide:
                wt = r.choice(wide)
                a = self.expr(ctx, wt, d - 1)
                lo = r.randint(0, wt[1] - n)
                return E("%s[%d:%d]" % (a[0], lo + n - 1, lo),
                         lambda c, xx: (bits(wt[1], a[1](c, xx)) >> lo) & ((1 << n) - 1), a)
        if x < 0.86:
            m = r.choice([mm for mm in (2, 3, 4) if mm != n])
            a = self.expr(ctx, (sg, m), d - 1)
            if m < n and r.random() < 0.5:
                return E("extend(%s, %d)" % (a[0], n - m), lambda c, xx: a[1](c, xx), a)

            return E("resize(%s, %d)" % (a[0], n), lambda c, xx, a=a, m=m: resized(t, sg, n, m, a[1](c, xx)), a)
        if x < 0.93:
            other = ("s" if sg == "u" else "u", n)
            a = self.expr(ctx, other, d - 1)
            return E("%s(%s)" % ("unsigned" if sg == "u" else "signed", a[0]), lambda c, xx: wrap(t, a[1](c, xx)), a)
        if t == ("u", 1) and r.random() < 0.5:
            a = self.boolean(ctx, d - 1)
            return E("word1(%s)" % a[0], lambda c, xx: 1 if a[1](c, xx) else 0, a)
        if self.wide and sg == "u" and r.random() < 0.4:
            # Bits of a wide word from around bit 31 up.
            wt = (r.choice(("u", "s")), r.choice(WIDE))
            a = self.wide_word(ctx, wt, d - 1)
            lo = r.randint(min(28, wt[1] - n), wt[1] - n)
            return E("%s[%d:%d]" % (a[0], lo + n - 1, lo),
                     lambda c, xx: (bits(wt[1], a[1](c, xx)) >> lo) & ((1 << n) - 1), a)
        return self.leaf(ctx, t)

    def wide_const(self, t):
        """A constant of the wide word type t, most past 2^31, in one of the
        notations (binary, decimal, hexadecimal; negated decimal when signed)."""
        r = self.r
        n, sg = t[1], t[0]
        v = r.choice((1 << 31, (1 << 31) - 1, (1 << 31) + 1, (1 << 32) - 1, 1 << 32, (1 << (n - 1)) - 1,
                      1 << (n - 1), (1 << n) - 1, r.randrange(1 << min(31, n - 1), 1 << n), r.randrange(1 << n), 3))
        v = wrap(t, v)
        b = bits(n, v)
        style = r.random()
        if style < 0.3:
            text = "0%sb%d_%s" % (sg, n, format(b, "b"))
        elif style < 0.55:
            text = "0%sh%d_%x" % (sg, n, b)
        elif v >= 0 and (sg == "u" or v < 1 << (n - 1)):
            text = "0%sd%d_%d" % (sg, n, v)
        elif sg == "s" and -v < 1 << (n - 1):
            text = "(-0sd%d_%d)" % (n, -v)
        else:
            text = "0%sh%d_%x" % (sg, n, b)
        return E(text, lambda c, xx, v=v: v)

    def wide_word(self, ctx, t, d):
        """An expression of the wide word type t: narrow words extended,
        constants past 2^31, and arithmetic, shifts, division, resizes and
        casts over them."""
        r = self.r
        n, sg = t[1], t[0]
        x = r.random()
        if d <= 0 or x < 0.3:
            narrow = [tt for tt in self.wtypes(ctx) if tt[0] == sg]
            if narrow and r.random() < 0.6:
                nt = r.choice(narrow)
                # At depth 0 a leaf: PSL takes only a word class (no "!",
                # "&" of words) under extend.
                a = self.expr(ctx, nt, min(d, 1))
                return E("extend(%s, %d)" % (a[0], n - nt[1]), lambda c, xx: a[1](c, xx), a)
            return self.wide_const(t)
        sub = lambda: self.wide_word(ctx, t, d - 1)  # noqa: E731
        if x < 0.6:
            op = r.choice(("+", "-", "*", "&", "|", "xor", "+", "*"))
            a, b = sub(), sub()
            f = {"+": lambda p, q: p + q, "-": lambda p, q: p - q, "*": lambda p, q: p * q,
                 "&": lambda p, q: bits(n, p) & bits(n, q), "|": lambda p, q: bits(n, p) | bits(n, q),
                 "xor": lambda p, q: bits(n, p) ^ bits(n, q)}[op]
            return E("(%s %s %s)" % (a[0], op, b[0]), lambda c, xx: wrap(t, f(a[1](c, xx), b[1](c, xx))), a, b)
        if x < 0.7:
            a = sub()
            s = r.choice([v for v in (1, 31, 32, n - 1, r.randint(0, n)) if v <= n])
            if r.random() < 0.5:
                return E("(%s << %d)" % (a[0], s), lambda c, xx: wrap(t, a[1](c, xx) << s), a)
            return E("(%s >> %d)" % (a[0], s),
                     lambda c, xx: (bits(n, a[1](c, xx)) if sg == "u" else a[1](c, xx)) >> s, a)
        if x < 0.8:
            a = sub()
            cv = self.wide_const(t)
            if cv[1](None, None) == 0:
                return a
            op = r.choice(("/", "mod"))
            i = 0 if op == "/" else 1
            return E("(%s %s %s)" % (a[0], op, cv[0]),
                     lambda c, xx: wrap(t, tdiv(a[1](c, xx), cv[1](c, xx))[i]), a, cv)
        if x < 0.9:
            m = r.choice([w for w in WIDE if w != n])
            a = self.wide_word(ctx, (sg, m), d - 1)

            return E("resize(%s, %d)" % (a[0], n), lambda c, xx, a=a, m=m: resized(t, sg, n, m, a[1](c, xx)), a)
        a = self.wide_word(ctx, ("s" if sg == "u" else "u", n), d - 1)
        return E("%s(%s)" % ("unsigned" if sg == "u" else "signed", a[0]), lambda c, xx: wrap(t, a[1](c, xx)), a)

    def integer(self, ctx, d):
        """An integer expression (integer ranges, toint of words, count)."""
        r = self.r
        ranges = sorted({tt for n, tt, k in ctx.names if tt[0] == "r" and (ctx.inputs or k != "input")}, key=str)
        x = r.random()
        if d <= 0 or x < 0.3:
            if ranges and r.random() < 0.7:
                return self.leaf(ctx, r.choice(ranges))
            ws = self.wtypes(ctx)
            if ws and r.random() < 0.6:
                a = self.leaf(ctx, r.choice(ws))
                return E("toint(%s)" % a[0], a[1], a)
            v = r.randint(-3, 5)
            return E(str(v) if v >= 0 else "(%d)" % v, lambda c, xx, v=v: v)
        if x < 0.6:
            op = r.choice(("+", "-", "*"))
            a, b = self.integer(ctx, d - 1), self.integer(ctx, d - 1)
            if op == "*":
                v = r.choice((-2, 2, 3))
                b = E("(%d)" % v, lambda c, xx, v=v: v)
            f = {"+": lambda p, q: p + q, "-": lambda p, q: p - q, "*": lambda p, q: p * q}[op]
            return E("(%s %s %s)" % (a[0], op, b[0]), lambda c, xx: f(a[1](c, xx), b[1](c, xx)), a, b)
        if x < 0.8:
            a = self.integer(ctx, d - 1)
            v = r.choice((2, 3, -2, -3))
            op = r.choice(("/", "mod"))
            i = 0 if op == "/" else 1
            return E("(%s %s (%d))" % (a[0], op, v), lambda c, xx: tdiv(a[1](c, xx), v)[i], a)
        if x < 0.9:
            bs = [self.boolean(ctx, d - 1) for _ in range(r.randint(1, 3))]
            return E("count(%s)" % ", ".join(b[0] for b in bs),
                     lambda c, xx: sum(1 for b in bs if b[1](c, xx)), *bs)
        ws = self.wtypes(ctx)
        if ws and r.random() < 0.5:
            t = r.choice(ws)
            a = self.leaf(ctx, t)
            # The width of the type, a constant: it reads neither the input
            # nor a next value, so an invariant over it is over states.
            return E("sizeof(%s)" % a[0], lambda c, xx, n=t[1]: n)
        return self.integer(ctx, 0)

    def boolean(self, ctx, d):
        r = self.r
        if d <= 0 or r.random() < 0.2:
            return self.leaf(ctx, B)
        x = r.random()
        if x < 0.1:
            a = self.boolean(ctx, d - 1)
            return E("!(%s)" % a[0], lambda c, xx: not a[1](c, xx), a)
        if x < 0.35:
            op = r.choice(("&", "|", "xor", "xnor", "->", "<->", "&", "|"))
            a, b = self.boolean(ctx, d - 1), self.boolean(ctx, d - 1)
            f = {"&": lambda p, q: p and q, "|": lambda p, q: p or q, "xor": lambda p, q: p != q,
                 "xnor": lambda p, q: p == q, "->": lambda p, q: (not p) or q, "<->": lambda p, q: p == q}[op]
            return E("(%s %s %s)" % (a[0], op, b[0]), lambda c, xx: f(a[1](c, xx), b[1](c, xx)), a, b)
        cmp = {"=": lambda p, q: p == q, "!=": lambda p, q: p != q, "<": lambda p, q: p < q,
               "<=": lambda p, q: p <= q, ">": lambda p, q: p > q, ">=": lambda p, q: p >= q}
        if x < 0.5:
            a, b = self.integer(ctx, d - 1), self.integer(ctx, d - 1)
            op = r.choice(tuple(cmp))
            return E("(%s %s %s)" % (a[0], op, b[0]), lambda c, xx: cmp[op](a[1](c, xx), b[1](c, xx)), a, b)
        if x < 0.75:
            ws = self.wtypes(ctx)
            if ws:
                t = r.choice(ws)
                a, b = self.expr(ctx, t, d - 1), self.expr(ctx, t, d - 1)
                op = r.choice(tuple(cmp))
                return E("(%s %s %s)" % (a[0], op, b[0]), lambda c, xx: cmp[op](a[1](c, xx), b[1](c, xx)), a, b)
        if x < 0.85:
            es = sorted({tt for n, tt, k in ctx.names if tt[0] == "e" and (ctx.inputs or k != "input")}, key=str)
            if es:
                t = r.choice(es)
                # A variable: a lone symbol has no numbers in its type.
                n, k = r.choice(ctx.of(t))
                a = E(n, lambda c, xx, n=n: c[n], uses=("in",) if k == "input" else ())
                if r.random() < 0.5:
                    vs = r.sample(dom(t), 2)
                    return E("(%s in {%s})" % (a[0], ", ".join(str(v) for v in vs)),
                             lambda c, xx: a[1](c, xx) in vs, a)
                b = self.leaf(ctx, t)
                op = r.choice(("=", "!="))
                return E("(%s %s %s)" % (a[0], op, b[0]), lambda c, xx: cmp[op](a[1](c, xx), b[1](c, xx)), a, b)
        if x < 0.9 and ctx.of(("u", 1)):
            a = self.leaf(ctx, ("u", 1))
            return E("bool(%s)" % a[0], lambda c, xx: a[1](c, xx) == 1, a)
        if self.wide and r.random() < 0.5:
            t = (r.choice(("u", "s")), r.choice(WIDE))
            a, b = self.wide_word(ctx, t, d - 1), self.wide_word(ctx, t, d - 1)
            op = r.choice(tuple(cmp))
            return E("(%s %s %s)" % (a[0], op, b[0]), lambda c, xx: cmp[op](a[1](c, xx), b[1](c, xx)), a, b)
        return self.leaf(ctx, B)


STATE_TYPES = [B, B, ("r", 0, 3), ("r", -2, 2), ("r", 0, 7), ("e", ENUM), ("e", MIXED), ("u", 3), ("s", 3),
               ("u", 4), ("s", 4), ("u", 2), ("u", 1), ("s", 2)]


class Model:
    pass


def rand_model(rng, arrays=False):
    """arrays: maybe an array variable (array 0..3 of boolean or of
    unsigned word[1]), read at indices given by 0..3 variables, inputs,
    defines and constants; its elements are state variables a[0]..a[3]."""
    m = Model()
    m.arrays = []
    if arrays and rng.random() < 0.4:
        m.arrays.append(("a", rng.choice((B, ("u", 1))), 4))
    while True:
        ts = [rng.choice(STATE_TYPES) for _ in range(rng.randint(2, 4))]
        if m.arrays and ("r", 0, 3) not in ts:
            ts[0] = ("r", 0, 3)
        size = 1
        for t in ts:
            size *= len(dom(t))
        for _, t, k in m.arrays:
            size *= len(dom(t)) ** k
        if size <= 256 if m.arrays else size <= 160:
            break
    m.vars = [("%s[%d]" % (a, j), t) for a, t, k in m.arrays for j in range(k)]
    m.vars += [("v%d" % i, t) for i, t in enumerate(ts)]
    m.inputs = []
    if rng.random() < 0.7:
        m.inputs.append(("i0", rng.choice((B, ("u", 2), ("r", 0, 3), B))))
        if rng.random() < 0.3:
            # A second input, of a type of its own or of the first's.
            m.inputs.append(("i1", rng.choice((B, ("s", 2), ("e", ENUM), m.inputs[0][1]))))
    names = [(n, t, "var") for n, t in m.vars] + [(n, t, "input") for n, t in m.inputs]
    names += [(a, ("arr", t, k), "array") for a, t, k in m.arrays]
    defs = {}
    g = Gen(rng, defs, wide=True)
    m.defines = []
    for i in range(rng.randint(0, 3)):
        t = rng.choice((B, B, ("u", 3), ("s", 3), ("r", 0, 3)))
        ctx = Ctx(names)
        if m.defines and rng.random() < 0.5:
            # A chain: of the type of the define before, over it and the variables.
            t = next(tt for nn, tt, _ in reversed(names) if nn == m.defines[-1][0])
            ctx = Ctx([x for x in names if x[2] != "define"] + [x for x in names if x[0] == m.defines[-1][0]] * 3)
        e = g.expr(ctx, t, 2)
        nm = "d%d" % i
        defs[nm] = e
        m.defines.append((nm, e))
        names.append((nm, t, "define"))
    if m.inputs and rng.random() < 0.5:
        # A define over the next state and the input: read by TRANS and properties.
        e = g.boolean(Ctx(names, inputs=True, nxt=True), 2)
        defs["dn"] = e
        m.defines.append(("dn", e))
        names.append(("dn", B, "define-next"))
    state = [x for x in names if x[2] in ("var", "define", "array")]
    m.names = names
    m.assign_init, m.assign_next = {}, {}
    # A frozen variable keeps its initial value: only init() may assign it.
    x = rng.random()
    m.frozen = {m.vars[-1][0]} if x < 0.25 else {m.vars[-1][0], m.vars[-2][0]} if x < 0.35 else set()
    for n, t in m.vars:
        x = rng.random()
        if n in m.frozen:
            if x < 0.4:
                m.assign_init[n] = rhs(rng, g, Ctx([y for y in state if y[2] == "var" and y[0] < n]), t)
        elif x < 0.65:
            before = Ctx([y for y in state if y[2] == "var" and y[0] < n])
            if rng.random() < 0.6:
                m.assign_init[n] = rhs(rng, g, before, t)
            m.assign_next[n] = rhs(rng, g, Ctx(state + [y for y in names if y[2] == "input"], inputs=True), t,
                                   case=True)
    m.init, m.invar, m.trans, m.justice = [], [], [], []
    if rng.random() < 0.4:
        m.init.append(g.boolean(Ctx(state), 2))
    if rng.random() < 0.25:
        m.invar.append(g.boolean(Ctx(state), 1))
    if rng.random() < 0.45:
        full = Ctx(state + [y for y in names if y[2] == "input"], inputs=True, nxt=True)
        a = g.boolean(full, 2)
        if "dn" in defs and rng.random() < 0.5:
            a = E("dn", defs["dn"][1], defs["dn"])
        b = g.boolean(full, 1)
        m.trans.append(E("(%s | %s)" % (a[0], b[0]), lambda c, x: a[1](c, x) or b[1](c, x), a, b))
    if rng.random() < 0.3:
        m.justice.append(g.boolean(Ctx(state), 1))
    m.input_justice = bool(m.inputs) and rng.random() < 0.15
    if m.input_justice:
        # Read on the step: no CTL then (its fair states are over states).
        m.justice.append(g.boolean(Ctx(state + [y for y in names if y[2] == "input"], inputs=True), 1))
    m.g = g
    return m


def rhs(rng, g, ctx, t, case=False):
    """(text, values(cur, nxt) -> set) of an init or next assignment."""
    def one():
        if t[0] not in ("u", "s") and rng.random() < 0.25:
            es = [g.expr(ctx, t, 1) for _ in range(2)]
            return (("{%s, %s}" % (es[0][0], es[1][0]), lambda c, x: {es[0][1](c, x), es[1][1](c, x)}))
        e = g.expr(ctx, t, 2)
        return (e[0], lambda c, x: {e[1](c, x)})
    if case and rng.random() < 0.5:
        cnd = g.boolean(ctx, 2)
        a, b = one(), one()
        return ("case %s : %s; TRUE : %s; esac" % (cnd[0], a[0], b[0]),
                lambda c, x: a[1](c, x) if cnd[1](c, x) else b[1](c, x))
    return one()


def model_text(m, props):
    out = ["MODULE main"]
    if m.inputs:
        out.append("IVAR")
        out += ["  %s : %s;" % (n, ttext(t)) for n, t in m.inputs]
    if m.frozen:
        out.append("FROZENVAR")
        out += ["  %s : %s;" % (n, ttext(t)) for n, t in m.vars if n in m.frozen]
    out.append("VAR")
    out += ["  %s : array 0..%d of %s;" % (a, k - 1, ttext(t)) for a, t, k in m.arrays]
    out += ["  %s : %s;" % (n, ttext(t)) for n, t in m.vars if n not in m.frozen and "[" not in n]
    if m.defines:
        out.append("DEFINE")
        out += ["  %s := %s;" % (n, e[0]) for n, e in m.defines]
    if m.assign_init or m.assign_next:
        out.append("ASSIGN")
        out += ["  init(%s) := %s;" % (n, e[0]) for n, e in m.assign_init.items()]
        out += ["  next(%s) := %s;" % (n, e[0]) for n, e in m.assign_next.items()]
    out += ["INIT %s" % e[0] for e in m.init]
    out += ["INVAR %s" % e[0] for e in m.invar]
    out += ["TRANS %s" % e[0] for e in m.trans]
    out += ["JUSTICE %s" % e[0] for e in m.justice]
    for kind, text, _ in props:
        out.append("%s %s" % (kind, text))
    return "\n".join(out) + "\n"


# ---- The explicit oracle -------------------------------------------------------

class Explicit:
    def __init__(self, m):
        names = [n for n, _ in m.vars]
        self.states = []
        for vals in itertools.product(*[dom(t) for _, t in m.vars]):
            s = dict(zip(names, vals))
            if all(e[1](s, None) for e in m.invar):
                self.states.append(s)
        index = {tuple(s[n] for n in names): i for i, s in enumerate(self.states)}
        ins = [dict(zip([n for n, _ in m.inputs], vals)) for vals in itertools.product(*[dom(t) for _, t in m.inputs])]
        self.ins = ins
        self.init = {i for i, s in enumerate(self.states)
                     if all(e[1](s, None) for e in m.init) and
                     all(s[n] in f[1](s, None) for n, f in m.assign_init.items())}
        self.tsucc = {}  # state -> [(input index, next state)]
        for a, s in enumerate(self.states):
            out = []
            for ii, inp in enumerate(ins):
                cur = dict(s)
                cur.update(inp)
                choices = []
                for n, t in m.vars:
                    if n in m.frozen:
                        choices.append([s[n]])
                    else:
                        choices.append(sorted(m.assign_next[n][1](cur, None), key=str) if n in m.assign_next else dom(t))
                for vals in itertools.product(*choices):
                    b = index.get(vals)
                    if b is None:
                        continue
                    if all(e[1](cur, self.states[b]) for e in m.trans):
                        out.append((ii, b))
            self.tsucc[a] = out
        self.succ = {a: {b for _, b in o} for a, o in self.tsucc.items()}
        self.reach = explicit.forward(self.init, self.succ.__getitem__)
        self.m = m

    def cur(self, a, ii):
        c = dict(self.states[a])
        c.update(self.ins[ii])
        return c

    def deadlock_free(self):
        return all(self.succ[a] for a in self.reach)

    def invar(self, e):
        # next of a frozen variable is the variable itself: an invariant reading
        # no input and no other next is over states, deadlock states included.
        if not any(u == "in" or (u.startswith("next:") and u[5:] not in self.m.frozen) for u in e[2]):
            return all(e[1](self.states[a], self.states[a]) for a in self.reach)
        return all(e[1](self.cur(a, ii), self.states[b]) for a in self.reach for ii, b in self.tsucc[a])

    def state_view(self):
        """Duck-typed for road_enum.Graph's CTL methods: atoms are expressions."""
        v = R.Graph.__new__(R.Graph)
        v.reach, v.succ, v.init = self.reach, self.succ, self.init
        v.f = Model()
        v.f.justice = self.m.justice
        v.holds_at = lambda e, a: e == R.TRUE_ATOM[1] or bool(e[1](self.states[a], None))
        return v

    def step_view(self):
        """Nodes are steps (state, input, next state): LTL over inputs and next."""
        v = R.Graph.__new__(R.Graph)
        nodes = [(a, ii, b) for a in self.reach for ii, b in self.tsucc[a]]
        v.succ = {n: {(n[2], ii, b) for ii, b in self.tsucc[n[2]]} for n in nodes}
        v.init = {n for n in nodes if n[0] in self.init}
        v.f = Model()
        v.f.justice = self.m.justice
        v.f.compassion = []
        v.holds_at = lambda e, n: e == R.TRUE_ATOM[1] or bool(e[1](self.cur(n[0], n[1]), self.states[n[2]]))
        return v


def ltl_holds(x, f):
    return R.Graph.ltl_holds(x.step_view(), R.ltl_core(f))


def ctl_holds(x, f):
    return R.Graph.ctl_holds(x.state_view(), f)


def fatoms(f, out):
    if f[0] == "atom":
        out.append(f[1])
    else:
        for y in f[1:]:
            if isinstance(y, tuple):
                fatoms(y, out)


rand_temporal = explicit.rand_temporal


def ftext(f):
    return explicit.ftext(f, lambda e: e[0])


def rand_props(rng, m):
    g = m.g
    state = Ctx([x for x in m.names if x[2] in ("var", "define", "array")])
    full = Ctx([x for x in m.names if x[2] != "define-next"], inputs=True)
    props = []
    for _ in range(rng.randint(1, 3)):
        if m.inputs and rng.random() < 0.4:
            e = g.boolean(Ctx([x for x in m.names], inputs=True, nxt=True), 2)
            if "dn" in g.defs and rng.random() < 0.4:
                e = E("(dn | %s)" % e[0], lambda c, x, e=e: g.defs["dn"][1](c, x) or e[1](c, x), e, g.defs["dn"])
        else:
            e = g.boolean(state, 2)
        props.append(("INVARSPEC", e[0], ("inv", e)))
    for _ in range(rng.randint(1, 3)):
        past = rng.random() < 0.6
        ctx = full if m.inputs and rng.random() < 0.4 else state
        for _ in range(20):
            f = rand_temporal(rng, lambda: g.boolean(ctx, 1), 3,
                              ("X", "F", "G", "U", "V") + (("Y", "Z", "H", "O", "S", "T") if past else ()))
            el = []
            R.elementary(R.ltl_core(f), el)
            if len(el) <= 4:
                break
        if rng.random() < 0.3:
            # Safety over the past: the shape the invariant route takes.
            f = ("G", rand_temporal(rng, lambda: g.boolean(ctx, 1), 2, ("Y", "Z", "H", "O", "S")))
        props.append(("LTLSPEC", ftext(f), ("ltl", f)))
    for _ in range(0 if m.input_justice else rng.randint(0, 2)):
        f = rand_temporal(rng, lambda: g.boolean(state, 1), 2, ("EX", "AX", "EF", "AF", "EG", "AG", "EU", "AU"))
        props.append(("CTLSPEC", ftext(f), ("ctl", f)))
    return props


def has_past(f):
    return f[0] in ("Y", "Z", "H", "O", "S", "T") or any(has_past(y) for y in f[1:] if isinstance(y, tuple)
                                                          and y and isinstance(y[0], str) and f[0] != "atom")


def uses_input_or_next(p):
    kind, x = p[2]
    if kind == "inv":
        return bool(x[2])
    at = []
    fatoms(x, at)
    return any(a[2] for a in at)


# ---- Running the engines ---------------------------------------------------------

# The induction algorithms add ", a counter-example of size N exists" and the like.
VERD = re.compile(r"^-- (?:specification|invariant|LTL specification)\s+(.*?)\s+is (true|false|unknown)(?:,[^\n]*)?$",
                  re.M | re.S)


def session(qorvy, path, cmds, timeout=120):
    p = qorvy_session.sourced(qorvy, path, cmds, timeout)
    return (p, None) if p is not None else (None, "timeout")


def answers(out):
    """Verdicts in order: True, False or None (unknown)."""
    return [{"true": True, "false": False, "unknown": None}[m.group(2)] for m in VERD.finditer(out)]


def replayed(qorvy, path, cmds, count):
    """The counterexamples left by cmds all replay."""
    if count == 0:
        return None
    # IC3 traces are over the property's cone: completed by the partial executor.
    ex = "execute_partial_traces -a" if any("ic3" in c or "klive" in c for c in cmds) else "execute_traces -a"
    p, err = session(qorvy, path, cmds + [ex])
    if err:
        return err
    if p.returncode != 0 and re.search(REFUSED, p.stderr):
        tally("replays refused")
        return None
    if p.returncode != 0:
        return "replay exit %d: %s" % (p.returncode, p.stderr[-1500:])
    ok = len(re.findall(r"execution completed successfully|execution completed succesfully|Trace was successfully completed", p.stdout))
    bad = re.findall(r"^.*(?:execution failed|could not be completed).*$", p.stdout, re.M)
    if bad or ok < count:
        return "replay: %d of %d traces executed\n%s" % (ok, count, p.stdout[-3000:])
    return None


TALLY = {}
# Clear refusals of the SMT routes (integer-to-word casts, integer mod, next
# of a frozen variable, words mixed with integers in concrete IC3): counted,
# not failed.
REFUSED = (r"ic3_smt: not supported!|is only supported among words|init and properties can't contain nexts|"
           r"model features incompatible with concrete ic3")


def tally(k, n=1):
    TALLY[k] = TALLY.get(k, 0) + n


def small(x):
    """Few enough states, and steps for the LTL oracle's tableau (two wide
    inputs over free variables give thousands)."""
    return x.reach and len(x.reach) <= 40 and sum(len(x.tsucc[a]) for a in x.reach) <= 3000


def check_model(qorvy, rng, tmp, index):
    while True:
        m = rand_model(rng, arrays=True)
        x = Explicit(m)
        if small(x):
            break
    props = rand_props(rng, m)
    tally("properties over inputs or next", sum(1 for p in props if uses_input_or_next(p)))
    src = model_text(m, props)
    path = os.path.join(tmp, "m%03d.smv" % index)
    with open(path, "w") as fh:
        fh.write(src)
    want = []
    for kind, _, (k, obj) in props:
        if k == "inv":
            want.append(x.invar(obj))
        elif k == "ltl":
            want.append(ltl_holds(x, obj))
        else:
            want.append(ctl_holds(x, obj))
    p, err = session(qorvy, path, ["go", "show_property"])
    if err or p.returncode != 0:
        return fail(path, src, "show_property", err or p.stderr[-2000:])
    # The database numbers the properties by kind; in file order within one.
    index = {}
    for n, kind in re.findall(r"^(\d+) :.*?\n\s+\[(\w+)", p.stdout, re.M | re.S):
        index.setdefault({"Invar": "INVARSPEC", "LTL": "LTLSPEC", "CTL": "CTLSPEC"}[kind], []).append(int(n))
    by_kind = {}
    for prop, w in zip(props, want):
        by_kind.setdefault(prop[0], []).append((prop, w))
    for kind in by_kind:
        if len(index.get(kind, [])) != len(by_kind[kind]):
            return fail(path, src, "show_property", "%s: %s" % (kind, p.stdout[-2000:]))
    complete = x.deadlock_free()
    fresh = []
    k = 2 * len(x.reach) + 3
    kl = min(k, 30)
    runs = [
        ("bdd invar", "go", "check_invar", "INVARSPEC", True),
        ("bdd ltl", "go", "check_ltlspec", "LTLSPEC", True),
        ("bdd ctl", "go", "check_ctlspec", "CTLSPEC", True),
        ("sat invar", "go_bmc", "check_invar_bmc -a een-sorensson -k %d" % k, "INVARSPEC", True),
        ("sat ltl sbmc -c", "go_bmc", "check_ltlspec_sbmc_inc -c -k %d" % kl, "LTLSPEC", complete),
        ("ic3 invar", "go_bmc", "check_invar_ic3", "INVARSPEC", True),
        ("klive ltl", "go_bmc", "check_ltlspec_klive", "LTLSPEC", True),
        # G p as the invariant p: skipped under fairness (p may fail off every fair path);
        # as an invariant it also holds of deadlock states, which no infinite path visits.
        ("ic3 ltl as invar", "go_bmc", "check_property_as_invar_ic3", "LTLSPEC", complete),
        ("smt ic3 invar", "go_zolv", "check_invar_ic3 -i", "INVARSPEC", True),
        ("smt klive ltl", "go_zolv", "check_ltlspec_klive -i", "LTLSPEC", True),
        ("smt invar", "go_zolv", "zolv_check_invar_bmc -a een-sorensson -k %d" % k, "INVARSPEC", True),
        ("smt invar bits", "set zolv_native_word_support 0\ngo_zolv",
         "zolv_check_invar_bmc -a dual -k %d" % k, "INVARSPEC", True),
        ("smt ltl bmc", "go_zolv", "zolv_check_ltlspec_bmc -k %d" % kl, "LTLSPEC", complete and not m.justice),
        ("smt ltl sbmc -c", "go_zolv", "zolv_check_ltlspec_sbmc_inc -c -k %d" % kl, "LTLSPEC", complete),
    ]
    for name, setup, cmd, kind, exact in runs:
        if kind not in by_kind:
            continue
        picked = list(zip(index[kind], by_kind[kind]))
        if name == "smt ltl bmc":
            # It refuses past operators.
            picked = [(i, pw) for i, pw in picked if not has_past(pw[0][2][1])]
        if not picked:
            continue
        cmds = setup.split("\n")
        for i, _ in picked:
            cmds += ["%s -n %d" % (cmd, i), "echo ==END=="]
        # Termination needs a bound past the longest loop-free path, and
        # ruling out one of n + 1 distinct states over n is a pigeonhole
        # problem: out of time is no answer here, not a wrong one.
        p, segs = route_session(qorvy, path, src, name, cmds, len(picked), "sbmc -c" in name, REFUSED)
        if segs is None:
            continue
        if segs == "fail":
            return "fail"
        falses = 0
        verdicts = []
        for (_, (prop, w)), seg in zip(picked, segs):
            got = answers(seg)
            verdicts.append(got[0] if got else None)
            # Bounded engines may stop at the bound without an answer.
            # and LTL that is no invariant is skipped by the invariant route.
            if len(got) > 1 or (not got and name.split()[0] in ("bdd", "ic3", "klive") and "as invar" not in name):
                return fail(path, src, name, "%s: %d answers\n%s\n%s" % (prop[1], len(got), seg, p.stderr[-1500:]))
            gv = got[0] if got else None
            if gv is None:
                tally("%s unknown" % name)
                continue
            # Off the exact cases, bounded LTL may refute by a finite path
            # into a deadlock, but never proves what is false.
            if gv != w and (exact or gv is True):
                return fail(path, src, name, "%s %s: expected %s, got %s\n%s" % (kind, prop[1], w, gv, seg))
            falses += gv is False
            tally(name)
        err = replayed(qorvy, path, cmds, falses)
        if err:
            return fail(path, src, name, err)
        tally("traces replayed", falses)
        fresh.append((name, setup, cmd, picked, verdicts, exact))
    return chain(qorvy, rng, path, src, fresh)


# The switch that names a formula given as text, where it is not -p.
TEXT_SWITCH = {"check_property_as_invar_ic3": "-L"}

# Settings a session may change between two checks of a built model; each
# changes how later checks work, never their answers. (Not
# bmc_force_pltl_tableau: the SMT LTL route refuses every formula under it;
# not cone_of_influence: the IC3 routes then want the model built again;
# not ag_only_search: it skips CTL formulas that are not AG-only.)
MIDWAY = ["set ltl_tableau_forward_search 1", "set ltl_tableau_forward_search 0",
          "set oreg_justice_emptiness_bdd_algorithm EL_fwd", "set oreg_justice_emptiness_bdd_algorithm EL_bwd",
          "set check_invar_strategy backward", "set check_invar_strategy forward-backward",
          "set check_invar_forward_backward_heuristic smallest", "set check_invar_strategy forward",
          "set bmc_optimized_tableau 0", "set bmc_sbmc_gf_fg_opt 0",
          "set rbc_rbc2cnf_algorithm tseitin", "set rbc_inlining 0", "set use_coi_size_sorting 0",
          "set enable_sexp2bdd_caching 0", "set daggifier_enabled 0", "set dynamic_reorder 1"]


def chain(qorvy, rng, path, src, fresh, as_text=True, read=None):
    """Several routes in a row in one session, in random order, each property
    chosen by its index or given again as text (a new property of the
    database each time). A route gives what it gave in its own process, or
    nothing for a property the session has already decided; a property
    never gets two different verdicts from routes exact on the model (a
    sixth field of a fresh entry, true when absent: a bounded route may
    refute by a finite path into a deadlock what the others prove); every
    trace of the session replays. Between two routes the session may change
    a setting of MIDWAY, and it may end with a route run again on its
    formulas given as text (new properties: what the route gave alone).
    The bit-blasting route is left out: its setting must precede go_zolv.
    as_text false: the properties only by index (their texts name the flat
    model's variables). read: the caller's reader of verdicts (answers by
    default)."""
    read = read or answers
    pool = [f for f in fresh if "native_word_support" not in f[1]]
    if len(pool) < 2:
        return None
    routes = rng.sample(pool, rng.randint(2, min(len(pool), 6)))
    again = as_text and rng.random() < 0.4
    if again:
        routes.append(rng.choice(routes))
    cmds, plan = [], []
    setups = [r[1] for r in routes]
    # The SAT stages encode without BDD variables, which go then refuses
    # on word models: the BDD stages come first where a BDD route follows.
    if "go" in setups and "go_bmc" in setups[:setups.index("go")]:
        cmds.append("go")
    # The forward emptiness check of BDD LTL builds no counterexample (it
    # switches counter_examples off for the check).
    elfwd = False
    for r, (name, setup, cmd, picked, verdicts, *rest) in enumerate(routes):
        exact = rest[0] if rest else True
        if r > 0 and rng.random() < 0.5:
            midway = rng.sample(MIDWAY, rng.randint(1, 2))
            cmds += midway
            tally("settings changed midway", len(midway))
            for c in midway:
                elfwd = c.endswith("EL_fwd") or (elfwd and not c.endswith("EL_bwd"))
        traceless = elfwd and cmd.split()[0] in ("check_ltlspec", "check_pslspec")
        cmds += setup.split("\n")
        for (i, (prop, _)), v in zip(picked, verdicts):
            if as_text and (rng.random() < 0.3 or (again and r == len(routes) - 1)):
                head = cmd.split()[0]
                cmds.append('%s %s "%s"' % (cmd, TEXT_SWITCH.get(head, "-p"), prop[1]))
                plan.append((name, None, prop, v, exact, traceless))
            else:
                cmds.append("%s -n %d" % (cmd, i))
                plan.append((name, i, prop, v, exact, traceless))
            cmds.append("echo ==END==")
    label = "chain " + " > ".join(r[0] for r in routes)
    p, segs = route_session(qorvy, path, src, label, cmds, len(plan), False, REFUSED)
    if segs is None:
        return None
    if segs == "fail":
        return "fail"
    decided, falses = {}, 0
    for (name, i, prop, v, exact, traceless), seg in zip(plan, segs):
        got = read(seg)
        if len(got) > 1:
            return fail(path, src, label, "%s %s: %d answers\n%s" % (name, prop[1], len(got), seg))
        gv = got[0] if got else None
        # A formula given as text is a new property each time.
        key = i if i is not None else object()
        if key in decided:
            # Decided earlier in the session: nothing new, or the same verdict
            # again (routes that report the status they find); where one of
            # the two routes is not exact on the model, what the route gave
            # in its own process.
            dv, dexact = decided[key]
            if gv is not None and gv != dv and ((exact and dexact) or gv != v):
                return fail(path, src, label, "%s %s: two verdicts in one session\n%s"
                            % (name, prop[1], p.stdout[-3000:]))
        elif gv != v:
            return fail(path, src, label, "%s %s: %s after the routes before it, %s in its own process\n%s"
                        % (name, prop[1], gv, v, p.stdout[-3000:]))
        elif gv is not None:
            decided[key] = (gv, exact)
            falses += gv is False and (not traceless or "as demonstrated" in seg)
    err = replayed(qorvy, path, cmds, falses)
    if err:
        return fail(path, src, label, err)
    tally("chained sessions")
    tally("chained answers", len(plan))
    return None


def route_session(qorvy, path, src, name, cmds, answers_wanted, may_time_out, refused):
    """One route's session, each answer closed by an echo of ==END==: (p,
    the answers' segments); (None, None) when the route runs out of time
    (where it may) or refuses the model, tallied; (None, "fail") after the
    disagreement is printed."""
    p, err = session(qorvy, path, cmds)
    if err == "timeout" and may_time_out:
        tally("%s out of time" % name)
        return None, None
    if err:
        return None, fail(path, src, name, err)
    if p.returncode != 0 and re.search(refused, p.stderr):
        tally("%s refused" % name)
        return None, None
    if p.returncode != 0:
        return None, fail(path, src, name, "exit %d\n%s\n%s" % (p.returncode, p.stdout[-1500:], p.stderr[-2500:]))
    located = re.search(r"^file .*: line \d+: .*$", p.stderr, re.M)
    if located:
        # The model reads: an error located in it is a fault of the route.
        return None, fail(path, src, name, "error on a model that reads: %s\n%s" % (located.group(0), p.stderr[-2500:]))
    segs = p.stdout.split("==END==")[:-1]
    if len(segs) != answers_wanted:
        return None, fail(path, src, name, "%d segments\n%s" % (len(segs), p.stdout[-3000:]))
    return p, segs


def fail(path, src, engine, why):
    print("DISAGREEMENT (%s) on %s: %s" % (engine, path, why))
    print(src)
    return "fail"


def run_models(check, models, seed, prefix, tally):
    """The command line shared by the random cross-checks: `check(qorvy, rng,
    tmp, index)` per model, ten times as many under QORVY_SWEEPS."""
    a = model_args(models, seed)
    if os.environ.get("QORVY_SWEEPS"):
        a.models *= 10
    rng = random.Random(a.seed)
    with Scratch(a.keep, prefix, keep_failed=True) as work:
        for i in range(a.models):
            if check(a.qorvy, rng, work.path, i) == "fail":
                work.failed = True
                print("models kept in %s" % work.path)
                return 1
    print("%d models agree (%s)" % (a.models, ", ".join("%s %d" % kv for kv in sorted(tally.items()))))
    return 0


def main():
    return run_models(check_model, 3, 7, "engines_agree.", TALLY)


if __name__ == "__main__":
    sys.exit(main())
