#!/usr/bin/env python3
"""Batch verdicts on random small models against an explicit evaluator.

Writes small random models with the features models are written with:
Boolean, range, enumerated and word (unsigned and signed, with arithmetic,
bitwise operators and shifts) variables, arrays (declared as arrays, and
element by element), IVAR, FROZENVAR, DEFINE, case and if-then-else,
nondeterministic sets, INIT/INVAR/TRANS, init/next/invariant assignments,
JUSTICE and COMPASSION, and instances of parameterised modules. Each model
carries CTL, LTL (future and past) and INVARSPEC properties. qorvy runs it
in batch mode (BDD, with -coi, -dynamic and -df, and bounded model checking
where the bound is complete), and every verdict is compared with an
explicit evaluation in Python: fair CTL by fixpoints and strongly connected
components, LTL by the product of the state graph with a tableau of the
formula (justice and compassion), invariants by reachability.

  road_enum.py --qorvy PATH [--models N] [--seed S] [--keep DIR]

CI runs a few models; QORVY_SWEEP=N (N models, 300 when N is 1) runs the
sweep. -coi runs on every model, constraints included, and some models
get a variable outside every cone with blocking constraints of its own.

Exits 1 on the first disagreement, after printing the model and both
answers.
"""

import argparse
import itertools
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
import explicit  # noqa: E402
from explicit import FairCtl, fair_cycle, fair_states  # noqa: E402

TALLY = {}
ENUMS = (("red", "green", "blue"), ("idle", "busy"), ("s0", "s1", "s2", "s3", "s4"))


# ---- Types and values -------------------------------------------------------
# ("bool",), ("range", lo, hi), ("enum", values), ("uword", n), ("sword", n)

def domain(t):
    k = t[0]
    if k == "bool":
        return [False, True]
    if k == "range":
        return list(range(t[1], t[2] + 1))
    if k == "enum":
        return list(t[1])
    if k == "uword":
        return list(range(1 << t[1]))
    if k == "sword":
        return list(range(-(1 << (t[1] - 1)), 1 << (t[1] - 1)))
    raise ValueError(t)


def type_text(t):
    k = t[0]
    if k == "bool":
        return "boolean"
    if k == "range":
        return "%d..%d" % (t[1], t[2])
    if k == "enum":
        return "{%s}" % ", ".join(str(v) for v in t[1])
    return "%s word[%d]" % ("unsigned" if k == "uword" else "signed", t[1])


def wrap(t, v):
    n = t[1]
    v &= (1 << n) - 1
    if t[0] == "sword" and v >= 1 << (n - 1):
        v -= 1 << n
    return v


def const_text(t, v):
    k = t[0]
    if k == "bool":
        return "TRUE" if v else "FALSE"
    if k in ("range",):
        return str(v)
    if k == "enum":
        return v
    bits = format(v & ((1 << t[1]) - 1), "0%db" % t[1])
    return "0%sb%d_%s" % ("u" if k == "uword" else "s", t[1], bits)


# ---- Expressions --------------------------------------------------------------
# ("const", t, v), ("id", name) a name of the scope (variable, define,
# parameter, array), ("elem", name, index-expr), ("next", e), ("not", e),
# (op, a, b) for the Boolean connectives, ("cmp", op, a, b),
# ("arith", op, t, a, b) on words, ("neg", t, e), ("bnot", t, e),
# ("shift", op, t, e, k), ("imod", a, m) integer mod, ("iadd", a, b),
# ("case", [(c, v)...]) with a TRUE last condition, ("ite", c, a, b),
# ("set", [e...]) (next/init right-hand sides only).

BOOL = ("bool",)
# Integers cast to words (unsigned word[N](e)) in generated models; off by
# default, so the other users of the generator draw the models they did.
INT_CASTS = False
SYM = {"and": "&", "or": "|", "xor": "xor", "iff": "<->", "imp": "->"}


def etext(e):
    k = e[0]
    if k == "const":
        return const_text(e[1], e[2])
    if k == "id":
        return e[1]
    if k == "elem":
        return "%s[%s]" % (e[1], etext(e[2]))
    if k == "next":
        return "next(%s)" % etext(e[1])
    if k == "not":
        return "!(%s)" % etext(e[1])
    if k in SYM:
        return "(%s %s %s)" % (etext(e[1]), SYM[k], etext(e[2]))
    if k == "cmp":
        return "(%s %s %s)" % (etext(e[2]), e[1], etext(e[3]))
    if k == "arith":
        return "(%s %s %s)" % (etext(e[3]), e[1], etext(e[4]))
    if k == "neg":
        return "(- %s)" % etext(e[2])
    if k == "bnot":
        return "(!%s)" % etext(e[2])
    if k == "shift":
        return "(%s %s %d)" % (etext(e[3]), e[1], e[4])
    if k == "imod":
        return "(%s mod %d)" % (etext(e[1]), e[2])
    if k == "idiv":
        return "(%s %s %d)" % (etext(e[2]), e[1], e[3])
    if k == "sel":
        return "%s[%d:%d]" % (etext(e[2]), e[3], e[4])
    if k == "concat":
        return "(%s :: %s)" % (etext(e[2]), etext(e[3]))
    if k == "extend":
        return "extend(%s, %d)" % (etext(e[2]), e[3])
    if k == "cast":
        return "%s(%s)" % (e[2], etext(e[3]))
    if k == "in":
        return "(%s in {%s})" % (etext(e[1]), ", ".join(etext(x) for x in e[2]))
    if k == "iadd":
        return "(%s + %s)" % (etext(e[1]), etext(e[2]))
    if k == "case":
        return "case %s esac" % " ".join("%s : %s;" % (etext(c), etext(v)) for c, v in e[1])
    if k == "ite":
        return "(%s ? %s : %s)" % (etext(e[1]), etext(e[2]), etext(e[3]))
    if k == "set":
        return "{%s}" % ", ".join(etext(x) for x in e[1])
    raise ValueError(k)


def subst(e, env):
    """e with the names of its scope replaced through env (name -> expr)."""
    return freeze(subst_(e, env))


def freeze(x):
    if isinstance(x, (list, tuple)):
        return tuple(freeze(y) for y in x)
    return x


def subst_(e, env):
    k = e[0]
    if k == "const":
        return e
    if k == "id":
        return env[e[1]]
    if k == "elem":
        return ("elem", env[e[1]][1], subst_(e[2], env))
    out = [k]
    for x in e[1:]:
        if isinstance(x, tuple) and x and isinstance(x[0], str) and len(x) > 0 and x[0] in KINDS:
            out.append(subst_(x, env))
        elif isinstance(x, list):
            out.append([subst_(y, env) if isinstance(y[0], str) and y[0] in KINDS else
                        tuple(subst_(z, env) for z in y) for y in x])
        else:
            out.append(x)
    return tuple(out)


KINDS = {"const", "id", "elem", "next", "not", "and", "or", "xor", "iff", "imp", "cmp", "arith", "neg",
         "bnot", "shift", "imod", "iadd", "case", "ite", "set", "fvar", "fdef",
         "idiv", "sel", "concat", "extend", "cast", "in"}


class Eval:
    """Values of flat expressions: ("fvar", flat name) and ("fdef", name)
    stand for variables and defines after instantiation."""

    def __init__(self, model):
        self.m = model

    def val(self, e, cur, nxt):
        k = e[0]
        if k == "const":
            return e[2]
        if k == "fvar":
            return cur[e[1]]
        if k == "fdef":
            return self.val(self.m.defines[e[1]], cur, nxt)
        if k == "elem":
            i = self.val(e[2], cur, nxt)
            return cur["%s[%d]" % (e[1], i)]
        if k == "next":
            return self.val(e[1], nxt, None)
        if k == "not":
            return not self.val(e[1], cur, nxt)
        if k == "and":
            return self.val(e[1], cur, nxt) and self.val(e[2], cur, nxt)
        if k == "or":
            return self.val(e[1], cur, nxt) or self.val(e[2], cur, nxt)
        if k == "xor":
            return self.val(e[1], cur, nxt) != self.val(e[2], cur, nxt)
        if k == "iff":
            return self.val(e[1], cur, nxt) == self.val(e[2], cur, nxt)
        if k == "imp":
            return (not self.val(e[1], cur, nxt)) or self.val(e[2], cur, nxt)
        if k == "cmp":
            a, b = self.val(e[2], cur, nxt), self.val(e[3], cur, nxt)
            return {"=": a == b, "!=": a != b, "<": a < b, "<=": a <= b, ">": a > b, ">=": a >= b}[e[1]]
        if k == "arith":
            t = e[2]
            a, b = self.val(e[3], cur, nxt), self.val(e[4], cur, nxt)
            if e[1] in ("/", "mod"):
                if t[0] == "uword":
                    return a // b if e[1] == "/" else a % b
                q = abs(a) // abs(b) * (1 if (a >= 0) == (b >= 0) else -1)
                return wrap(t, q if e[1] == "/" else a - q * b)
            if e[1] in ("&", "|", "xor"):
                m = (1 << t[1]) - 1
                a, b = a & m, b & m
                r = {"&": a & b, "|": a | b, "xor": a ^ b}[e[1]]
            else:
                r = {"+": a + b, "-": a - b, "*": a * b}[e[1]]
            return wrap(t, r)
        if k == "neg":
            return wrap(e[1], -self.val(e[2], cur, nxt))
        if k == "bnot":
            return wrap(e[1], ~self.val(e[2], cur, nxt))
        if k == "shift":
            t, v, s = e[2], self.val(e[3], cur, nxt), e[4]
            if e[1] == "<<":
                return wrap(t, v << s)
            return wrap(t, v >> s) if t[0] == "sword" else wrap(t, (v & ((1 << t[1]) - 1)) >> s)
        if k == "imod":
            return self.val(e[1], cur, nxt) % e[2]
        if k == "idiv":
            # Integer division truncates towards zero; mod takes the sign
            # of the dividend.
            a, b = self.val(e[2], cur, nxt), e[3]
            q = abs(a) // abs(b) * (1 if (a >= 0) == (b >= 0) else -1)
            return q if e[1] == "/" else a - q * b
        if k == "sel":
            v = self.val(e[2], cur, nxt) & 0xFFFF  # the bits, also of a signed word
            return (v >> e[4]) & ((1 << (e[3] - e[4] + 1)) - 1)
        if k == "concat":
            a, b = self.val(e[2], cur, nxt), self.val(e[3], cur, nxt)
            wb = e[4]
            return ((a & 0xFFFF) << wb | (b & ((1 << wb) - 1))) & ((1 << e[1][1]) - 1)
        if k == "extend":
            return self.val(e[2], cur, nxt)
        if k == "cast":
            if e[2] == "bool":
                return self.val(e[3], cur, nxt) == 1
            if e[2] == "word1":
                return 1 if self.val(e[3], cur, nxt) else 0
            return wrap(e[1], self.val(e[3], cur, nxt))
        if k == "in":
            return self.val(e[1], cur, nxt) in {self.val(x, cur, nxt) for x in e[2]}
        if k == "iadd":
            return self.val(e[1], cur, nxt) + self.val(e[2], cur, nxt)
        if k == "case":
            for c, v in e[1]:
                if self.val(c, cur, nxt):
                    return self.val(v, cur, nxt)
            raise ValueError("case")
        if k == "ite":
            return self.val(e[2], cur, nxt) if self.val(e[1], cur, nxt) else self.val(e[3], cur, nxt)
        raise ValueError(k)

    def vals(self, e, cur, nxt):
        if e[0] == "set":
            return {self.val(x, cur, nxt) for x in e[1]}
        return {self.val(e, cur, nxt)}


# ---- Random expressions -------------------------------------------------------

class Scope:
    """Names usable in one module body: name -> (kind, type), kind one of
    var (state/frozen), input, define, param, array (element type, size)."""

    def __init__(self):
        self.names = {}

    def of(self, t, kinds):
        return [n for n, (k, tt) in self.names.items() if tt == t and k in kinds]


def rand_const(rng, t):
    return ("const", t, rng.choice(domain(t)))


def gen(rng, scope, t, depth, kinds, nxt=False):
    """A random expression of type t over names of the given kinds; nxt
    allows next() of state variables."""
    names = scope.of(t, kinds)
    arrays = [n for n, (k, tt) in scope.names.items() if k == "array" and tt[0] == t and "var" in kinds]
    if depth <= 0 or rng.random() < 0.3:
        r = rng.random()
        if arrays and r < 0.15:
            a = rng.choice(arrays)
            size = scope.names[a][1][1]
            idx_vars = scope.of(("range", 0, size - 1), kinds)
            # Elements declared one by one are names, not an array.
            if idx_vars and not scope.names[a][1][2] and rng.random() < 0.5:
                return ("elem", a, ("id", rng.choice(idx_vars)))
            return ("elem", a, ("const", ("range", 0, size - 1), rng.randrange(size)))
        if names and r < 0.85:
            n = rng.choice(names)
            if nxt and scope.names[n][0] == "var" and rng.random() < 0.4:
                return ("next", ("id", n))
            return ("id", n)
        return rand_const(rng, t)
    d = depth - 1
    r = rng.random()
    if r < 0.12:
        c = gen(rng, scope, BOOL, d, kinds, nxt)
        return ("ite", c, gen(rng, scope, t, d, kinds, nxt), gen(rng, scope, t, d, kinds, nxt))
    if r < 0.2:
        arms = [(gen(rng, scope, BOOL, d, kinds, nxt), gen(rng, scope, t, d, kinds, nxt))
                for _ in range(rng.randint(1, 2))]
        arms.append((("const", BOOL, True), gen(rng, scope, t, d, kinds, nxt)))
        return ("case", arms)
    k = t[0]
    if k == "bool":
        if r < 0.35:
            return ("not", gen(rng, scope, BOOL, d, kinds, nxt))
        if r < 0.65:
            op = rng.choice(("and", "or", "xor", "iff", "imp", "and", "or"))
            return (op, gen(rng, scope, BOOL, d, kinds, nxt), gen(rng, scope, BOOL, d, kinds, nxt))
        if r < 0.72:
            if rng.random() < 0.3:
                return ("cast", BOOL, "bool", gen(rng, scope, ("uword", 1), d, kinds, nxt))
            ot = rng.choice((("range", 0, 2), ("range", -2, 1), ("enum", ENUMS[0]), BOOL))
            if scope.of(ot, kinds):
                return ("in", gen(rng, scope, ot, d, kinds, nxt),
                        [rand_const(rng, ot) for _ in range(rng.randint(1, 2))])
        # A comparison over some other type in scope.
        others = sorted({tt for n, (kk, tt) in scope.names.items() if kk in kinds and tt != BOOL and
                         kk != "array"})
        if not others:
            return gen(rng, scope, BOOL, d, kinds, nxt)
        ot = rng.choice(others)
        ops = ("=", "!=") if ot[0] == "enum" else ("=", "!=", "<", "<=", ">", ">=")
        a, b = gen(rng, scope, ot, d, kinds, nxt), gen(rng, scope, ot, d, kinds, nxt)
        if ot[0] == "range" and rng.random() < 0.3:
            a = ("idiv", rng.choice(("/", "mod")), a, rng.choice((2, 3, -2)))
        return ("cmp", rng.choice(ops), a, b)
    if k == "range":
        # (a + b) mod size + lo stays in range: written for lo = 0 only.
        if t[1] == 0 and r < 0.6:
            return ("imod", ("iadd", gen(rng, scope, t, d, kinds, nxt), gen(rng, scope, t, d, kinds, nxt)),
                    t[2] + 1)
        return gen(rng, scope, t, 0, kinds, nxt)
    if k == "enum":
        return gen(rng, scope, t, 0, kinds, nxt)
    # Words.
    n = t[1]
    if INT_CASTS and r < 0.27:
        # An integer expression cast to the word: its value modulo 2^n.
        ints = sorted({tt for nm, (kk, tt) in scope.names.items() if kk in kinds and tt[0] == "range"})
        if ints:
            a = gen(rng, scope, rng.choice(ints), d, kinds, nxt)
            if rng.random() < 0.5:
                c = rng.randint(-40, 40)
                a = ("iadd", a, ("const", ("range", c, c), c))
            return ("cast", t, "%s word[%d]" % ("unsigned" if k == "uword" else "signed", n), a)
    if r < 0.3:
        wide = [nm for nm, (kk, tt) in scope.names.items() if kk in kinds and tt[0] in ("uword", "sword") and
                tt[1] >= n]
        rr = rng.random()
        if k == "uword" and wide and rr < 0.3:
            w = rng.choice(wide)
            l = rng.randint(0, scope.names[w][1][1] - n)
            return ("sel", t, ("id", w), l + n - 1, l)
        if k == "uword" and n >= 2 and rr < 0.5:
            a = rng.randint(1, n - 1)
            return ("concat", t, gen(rng, scope, ("uword", a), d, kinds, nxt),
                    gen(rng, scope, ("uword", n - a), d, kinds, nxt), n - a)
        if n >= 2 and rr < 0.7:
            return ("extend", t, gen(rng, scope, (k, n - 1), d, kinds, nxt), 1)
        if k == "uword" and n == 1 and rr < 0.8:
            return ("cast", t, "word1", gen(rng, scope, BOOL, d, kinds, nxt))
        if rr < 0.9:
            return ("cast", t, "unsigned" if k == "uword" else "signed",
                    gen(rng, scope, ("sword" if k == "uword" else "uword", n), d, kinds, nxt))
        c = rng.choice([v for v in domain(t) if v != 0])
        return ("arith", rng.choice(("/", "mod")), t, gen(rng, scope, t, d, kinds, nxt), ("const", t, c))
    if r < 0.55:
        op = rng.choice(("+", "-", "*", "&", "|", "xor", "+"))
        return ("arith", op, t, gen(rng, scope, t, d, kinds, nxt), gen(rng, scope, t, d, kinds, nxt))
    if r < 0.65:
        return ("neg", t, gen(rng, scope, t, d, kinds, nxt))
    if r < 0.75:
        return ("bnot", t, gen(rng, scope, t, d, kinds, nxt))
    if r < 0.85:
        return ("shift", rng.choice(("<<", ">>")), t, gen(rng, scope, t, d, kinds, nxt), rng.randrange(t[1]))
    return gen(rng, scope, t, 0, kinds, nxt)


# ---- Models -----------------------------------------------------------------

SMALL_TYPES = [BOOL, BOOL, BOOL, ("range", 0, 2), ("range", 0, 1), ("range", -2, 1), ("uword", 1), ("enum", ENUMS[0]), ("uword", 2), ("sword", 2),
               ("range", 1, 3), ("enum", ENUMS[1]), ("uword", 3), ("range", 0, 4), ("range", -1, 3),
               ("enum", ENUMS[2]), ("sword", 3)]


class Module:
    """One module: parameters with types, body text and the parts needed to
    instantiate it (expressions over the names of its scope)."""

    def __init__(self, name, params):
        self.name = name
        self.params = params  # [(name, type)]
        self.scope = Scope()
        for p, t in params:
            self.scope.names[p] = ("param", t)
        self.vars = []  # (name, kind "var"/"input"/"frozen", type)
        self.arrays = []  # (name, element type, size, elementwise)
        self.defines = []  # (name, expr)
        self.assigns = []  # ("init"/"next"/"inv", target name, expr)
        self.init = []
        self.invar = []
        self.trans = []
        self.justice = []
        self.compassion = []
        self.instances = []  # (name, module, [actual exprs])


def rand_module(rng, name, params, depth, budget):
    m = Module(name, params)
    size = 1
    nvars = rng.randint(1, 3)
    for i in range(nvars):
        t = rng.choice(SMALL_TYPES)
        if size * len(domain(t)) > budget:
            t = BOOL
        size *= len(domain(t))
        kind = "frozen" if rng.random() < 0.1 else "var"
        v = "v%d" % i
        m.vars.append((v, kind, t))
        m.scope.names[v] = ("var", t)
    if depth == 0 and rng.random() < 0.5 and size * 4 <= budget:
        et = rng.choice((BOOL, BOOL, ("range", 0, 1)))
        elementwise = rng.random() < 0.4
        m.arrays.append(("a", et, 2, elementwise))
        size *= len(domain(et)) ** 2
        m.scope.names["a"] = ("array", (et, 2, elementwise))
    if depth == 0 and rng.random() < 0.6:
        t = rng.choice((BOOL, BOOL, ("range", 0, 1), ("uword", 1)))
        m.vars.append(("i0", "input", t))
        m.scope.names["i0"] = ("input", t)
    # Submodule instances, two levels deep; actual parameters may be the
    # parent's own parameters (chains of parameters).
    if depth < 2 and rng.random() < (0.7 if depth == 0 else 0.3):
        sub = None
        for j in range(rng.randint(1, 2 - depth)):
            if sub is None or rng.random() < 0.3:
                ptypes = [rng.choice((BOOL, BOOL, ("range", 0, 2), ("uword", 2))) for _ in range(rng.randint(1, 2))]
                sub = rand_module(rng, "%s_c%d" % (name, j), [("p%d" % k, pt) for k, pt in enumerate(ptypes)],
                                  depth + 1, max(2, budget // (size * 4)))
            actuals = [gen(rng, m.scope, pt, 1, ("var", "define", "param")) for _, pt in sub.params]
            inst = "m%d" % j
            m.instances.append((inst, sub, actuals))
            for n2, (k2, t2) in list(sub.scope.names.items()):
                if k2 in ("var", "define"):
                    m.scope.names["%s.%s" % (inst, n2)] = (k2, t2)
    state_kinds = ("var", "param", "define")
    # Defines over state names.
    for i in range(rng.randint(0, 2)):
        t = rng.choice((BOOL, BOOL, ("uword", 2), ("range", 0, 2)))
        e = gen(rng, m.scope, t, 2, state_kinds)
        dn = "d%d" % i
        m.defines.append((dn, e))
        m.scope.names[dn] = ("define", t)
    # Assignments.
    elems = [(v, t) for v, k, t in m.vars if k != "input"]
    for a, et, n, _ in m.arrays:
        elems += [("%s[%d]" % (a, i), et) for i in range(n)]
    inv_assigned = set()
    for pos, (v, t) in enumerate(elems):
        kind = next(k for vv, k, tt in m.vars if vv == v) if "[" not in v else "var"
        # Initial and invariant values over the elements before this one:
        # no assignment cycles.
        before = Scope()
        for v2, t2 in elems[:pos]:
            before.names[v2 if "[" not in v2 else "_"] = ("var", t2)
        before.names.pop("_", None)
        r = rng.random()
        if kind == "frozen":
            if r < 0.5:
                m.assigns.append(("init", v, rand_rhs(rng, before, t, ("var",), inv_assigned)))
            continue
        if r < 0.55:
            if rng.random() < 0.7:
                m.assigns.append(("init", v, rand_rhs(rng, before, t, ("var",), inv_assigned)))
            m.assigns.append(("next", v, rand_rhs(rng, m.scope, t, state_kinds + ("input",), inv_assigned)))
        elif r < 0.62 and "[" not in v and depth == 0 and not m.instances:
            m.assigns.append(("inv", v, gen(rng, before, t, 2, ("var",))))
            inv_assigned.add(v)
    if rng.random() < 0.4:
        m.init.append(gen(rng, m.scope, BOOL, 2, state_kinds))
    if rng.random() < 0.25:
        m.invar.append(gen(rng, m.scope, BOOL, 1, state_kinds))
    if rng.random() < 0.4:
        m.trans.append(("or", gen(rng, m.scope, BOOL, 2, state_kinds + ("input",), nxt=True),
                        gen(rng, m.scope, BOOL, 1, state_kinds + ("input",), nxt=True)))
    if rng.random() < 0.3:
        m.justice.append(gen(rng, m.scope, BOOL, 1, state_kinds))
    if depth == 0 and rng.random() < 0.15:
        m.compassion.append((gen(rng, m.scope, BOOL, 1, state_kinds), gen(rng, m.scope, BOOL, 1, state_kinds)))
    if depth == 0 and rng.random() < 0.35:
        isolated(rng, m)
    return m


def isolated(rng, m):
    """A variable nothing else reads, with INIT, INVAR or TRANS constraints
    of its own only: outside the cone of every property. They may leave no
    initial state or deadlock, and then the cone must keep them."""
    t = rng.choice((BOOL, ("range", 0, 2)))
    m.vars.append(("w0", "var", t))
    own = Scope()
    own.names["w0"] = ("var", t)
    for _ in range(rng.randint(1, 2)):
        r = rng.random()
        if r < 0.35:
            m.init.append(gen(rng, own, BOOL, 2, ("var",)))
        elif r < 0.6:
            m.invar.append(gen(rng, own, BOOL, 1, ("var",)))
        else:
            m.trans.append(gen(rng, own, BOOL, 2, ("var",), nxt=True))


def rand_rhs(rng, scope, t, kinds, avoid):
    # Sets of words are no type of the language.
    if t[0] not in ("uword", "sword") and rng.random() < 0.2:
        return ("set", [gen(rng, scope, t, 1, kinds) for _ in range(2)])
    return gen(rng, scope, t, 2, kinds)


def module_text(m, out, done):
    for _, sub, _ in m.instances:
        if sub.name not in done:
            done.add(sub.name)
            module_text(sub, out, done)
    head = "MODULE %s" % m.name
    if m.params:
        head += "(%s)" % ", ".join(p for p, _ in m.params)
    out.append(head)
    states = [(v, t) for v, k, t in m.vars if k == "var"]
    frozen = [(v, t) for v, k, t in m.vars if k == "frozen"]
    inputs = [(v, t) for v, k, t in m.vars if k == "input"]
    if inputs:
        out.append("IVAR")
        out += ["  %s : %s;" % (v, type_text(t)) for v, t in inputs]
    if frozen:
        out.append("FROZENVAR")
        out += ["  %s : %s;" % (v, type_text(t)) for v, t in frozen]
    if states or m.arrays or m.instances:
        out.append("VAR")
        out += ["  %s : %s;" % (v, type_text(t)) for v, t in states]
        for a, et, n, elementwise in m.arrays:
            if elementwise:
                out += ["  %s[%d] : %s;" % (a, i, type_text(et)) for i in range(n)]
            else:
                out.append("  %s : array 0..%d of %s;" % (a, n - 1, type_text(et)))
        for inst, sub, actuals in m.instances:
            out.append("  %s : %s(%s);" % (inst, sub.name, ", ".join(etext(a) for a in actuals)))
    if m.defines:
        out.append("DEFINE")
        out += ["  %s := %s;" % (d, etext(e)) for d, e in m.defines]
    if m.assigns:
        out.append("ASSIGN")
        for kind, v, e in m.assigns:
            if kind == "inv":
                out.append("  %s := %s;" % (v, etext(e)))
            else:
                out.append("  %s(%s) := %s;" % (kind, v, etext(e)))
    fairness = "FAIRNESS" if len(m.name) % 2 else "JUSTICE"
    for sec, items in (("INIT", m.init), ("INVAR", m.invar), ("TRANS", m.trans), (fairness, m.justice)):
        out += ["%s %s" % (sec, etext(e)) for e in items]
    out += ["COMPASSION (%s, %s)" % (etext(p), etext(q)) for p, q in m.compassion]


class Flat:
    """The instantiated model: flat state variables with domains, inputs,
    defines, constraints (flat expressions)."""

    def __init__(self):
        self.state = {}  # flat name -> type
        self.inputs = {}
        self.frozen = set()
        self.defines = {}
        self.init, self.invar, self.trans = [], [], []
        self.assigns = []  # (kind, flat name, expr)
        self.justice, self.compassion = [], []


def flatten(m, prefix, actuals, flat):
    env = {}
    for (p, _), a in zip(m.params, actuals):
        env[p] = a
    for v, k, t in m.vars:
        fn = prefix + v
        env[v] = ("fvar", fn)
        (flat.inputs if k == "input" else flat.state)[fn] = t
        if k == "frozen":
            flat.frozen.add(fn)
    for a, et, n, _ in m.arrays:
        env[a] = ("arr", prefix + a)
        for i in range(n):
            flat.state["%s%s[%d]" % (prefix, a, i)] = et
            env["%s[%d]" % (a, i)] = ("fvar", "%s%s[%d]" % (prefix, a, i))
    for inst, sub, acts in m.instances:
        sub_env = flatten(sub, prefix + inst + ".", [subst(x, env) for x in acts], flat)
        for n2, (k2, _) in sub.scope.names.items():
            if k2 in ("var", "define"):
                env["%s.%s" % (inst, n2)] = sub_env[n2]
    for d, e in m.defines:
        env[d] = ("fdef", prefix + d)
    for d, e in m.defines:
        flat.defines[prefix + d] = subst(e, env)
    for kind, v, e in m.assigns:
        flat.assigns.append((kind, env[v][1], subst(e, env)))
    flat.init += [subst(e, env) for e in m.init]
    flat.invar += [subst(e, env) for e in m.invar]
    flat.trans += [subst(e, env) for e in m.trans]
    flat.justice += [subst(e, env) for e in m.justice]
    flat.compassion += [(subst(p, env), subst(q, env)) for p, q in m.compassion]
    return env


# ---- Explicit state graph ---------------------------------------------------

class Graph(FairCtl):
    def __init__(self, flat):
        self.f = flat
        ev = Eval(flat)
        self.ev = ev
        names = sorted(flat.state)
        inputs = sorted(flat.inputs)
        self.names = names
        states = []
        for vals in itertools.product(*[domain(flat.state[n]) for n in names]):
            s = dict(zip(names, vals))
            if all(ev.val(e, s, None) for e in flat.invar) and \
                    all(s[v] in ev.vals(e, s, None) for k, v, e in flat.assigns if k == "inv"):
                states.append(s)
        self.states = states
        ins = [dict(zip(inputs, vals)) for vals in itertools.product(*[domain(flat.inputs[n]) for n in inputs])]
        self.init = {i for i, s in enumerate(states)
                     if all(ev.val(e, s, None) for e in flat.init) and
                     all(s[v] in ev.vals(e, s, None) for k, v, e in flat.assigns if k == "init")}
        nexts = [(v, e) for k, v, e in flat.assigns if k == "next"]
        self.succ = {}
        for a, s in enumerate(states):
            out = set()
            for inp in ins:
                cur = dict(s)
                cur.update(inp)
                allowed = {v: ev.vals(e, cur, None) for v, e in nexts}
                for b, t in enumerate(states):
                    if any(t[v] not in allowed[v] for v in allowed):
                        continue
                    if any(t[v] != s[v] for v in flat.frozen):
                        continue
                    if all(ev.val(e, cur, t) for e in flat.trans):
                        out.add(b)
            self.succ[a] = out
        # Reachable part.
        self.reach = explicit.forward(self.init, self.succ.__getitem__)

    def holds_at(self, e, a):
        return bool(self.ev.val(e, self.states[a], None))

    def deadlock_free(self):
        return all(self.succ[a] for a in self.reach)

    # Fair CTL (justice only: compassion does not enter CTL), over the
    # attributes the duck-typed views of other scripts set as well.
    @property
    def initial(self):
        return self.init

    def atom(self, e, a):
        return self.holds_at(e, a)

    def post(self, a):
        return self.succ[a]

    def eg(self, f):
        nodes = sorted(self.reach & f)
        edges = {a: sorted(b for b in self.succ[a] if b in f) for a in nodes}
        return fair_states(nodes, edges, [lambda a, j=j: self.holds_at(j, a) for j in self.f.justice])

    def ctl_holds(self, f):
        return self.holds(f)

    def invar_holds(self, e):
        return all(self.holds_at(e, a) for a in self.reach)

    # LTL: a fair path of the product with the tableau of the negation.
    def ltl_holds(self, phi):
        start, edges, just, comp = self.ltl_product(phi)
        return not fair_cycle(list(edges), edges, just, comp)

    def ltl_product(self, phi):
        """The product with the tableau of not phi: its initial nodes, its
        edges (node -> successors, every node reached), its justice and
        compassion sets. Nodes: (model node, tableau key)."""
        neg = ("not", phi)
        el = []
        elementary(neg, el)
        xs = [x for x in el if x[0] in ("X", "XU")]
        ys = [x for x in el if x[0] in ("Y", "Z", "YS")]

        def sat(f, a, V):
            k = f[0]
            if k == "atom":
                return self.holds_at(f[1], a)
            if k == "not":
                return not sat(f[1], a, V)
            if k == "and":
                return sat(f[1], a, V) and sat(f[2], a, V)
            if k == "or":
                return sat(f[1], a, V) or sat(f[2], a, V)
            if k == "imp":
                return (not sat(f[1], a, V)) or sat(f[2], a, V)
            if k == "X":
                return V[("X", f[1])]
            if k in ("Y", "Z"):
                return V[(k, f[1])]
            if k == "U":
                return sat(f[2], a, V) or (sat(f[1], a, V) and V[("XU", f)])
            if k == "S":
                return sat(f[2], a, V) or (sat(f[1], a, V) and V[("YS", f)])
            raise ValueError(k)

        def key(V):
            return tuple(V[x] for x in xs + ys)

        def fut(f, a, V):
            if f[0] == "X":
                return sat(f[1], a, V)
            return sat(f[1], a, V)  # XU: the until itself

        def past_next(a, V):
            # The Y part of the successor, from the current node.
            return {y: sat(y[1], a, V) for y in ys}

        def nodes_of(a, ypart):
            for bits in itertools.product((False, True), repeat=len(xs)):
                V = dict(ypart)
                V.update(zip(xs, bits))
                yield V

        init_y = {y: (y[0] == "Z") for y in ys}
        start = []
        for a in sorted(self.init):
            for V in nodes_of(a, init_y):
                if sat(neg, a, V):
                    start.append((a, key(V), V))
        seen = {}
        todo = list(start)
        for a, k, V in start:
            seen[(a, k)] = V
        edges = {}
        while todo:
            a, k, V = todo.pop()
            out = []
            yp = past_next(a, V)
            for b in self.succ[a]:
                for W in nodes_of(b, yp):
                    if all(V[x] == fut(x, b, W) for x in xs):
                        n = (b, key(W))
                        out.append(n)
                        if n not in seen:
                            seen[n] = W
                            todo.append((b, key(W), W))
            edges[(a, k)] = out
        just = [lambda n, j=j: self.holds_at(j, n[0]) for j in self.f.justice]
        for x in xs:
            if x[0] == "XU":
                u = x[1]
                just.append(lambda n, u=u: (not sat(u, n[0], seen[n])) or sat(u[2], n[0], seen[n]))
        comp = [(lambda n, p=p: self.holds_at(p, n[0]), lambda n, q=q: self.holds_at(q, n[0]))
                for p, q in self.f.compassion]
        return [(a, k) for a, k, _ in start], edges, just, comp


def elementary(f, out):
    k = f[0]
    if k == "atom":
        return
    if k == "not":
        elementary(f[1], out)
        return
    if k in ("and", "or", "imp"):
        elementary(f[1], out)
        elementary(f[2], out)
        return
    if k in ("X", "Y", "Z"):
        if (k, f[1]) not in out:
            out.append((k, f[1]))
        elementary(f[1], out)
        return
    if k in ("U", "S"):
        tag = ("XU" if k == "U" else "YS", f)
        if tag not in out:
            out.append(tag)
        elementary(f[1], out)
        elementary(f[2], out)
        return
    raise ValueError(k)


# ---- Properties -------------------------------------------------------------

def rand_bool(rng, scope):
    return gen(rng, scope, BOOL, 2, ("var", "define"))


def rand_atom(rng, scope):
    return ("atom", rand_bool(rng, scope))


def rand_ctl(rng, scope, depth):
    if depth == 0 or rng.random() < 0.2:
        return rand_atom(rng, scope)
    r = rng.random()
    if r < 0.1:
        return ("not", rand_ctl(rng, scope, depth - 1))
    if r < 0.25:
        return (rng.choice(("and", "or", "imp")), rand_ctl(rng, scope, depth - 1), rand_ctl(rng, scope, depth - 1))
    if r < 0.8:
        return (rng.choice(("EX", "AX", "EF", "AF", "EG", "AG")), rand_ctl(rng, scope, depth - 1))
    return (rng.choice(("EU", "AU")), rand_ctl(rng, scope, depth - 1), rand_ctl(rng, scope, depth - 1))


def rand_ltl(rng, scope, depth, past):
    return explicit.rand_temporal(rng, lambda: rand_bool(rng, scope), depth,
                                  ("X", "F", "G", "U", "V") + (("Y", "Z", "H", "O", "S", "T") if past else ()), 0.2)


TRUE_ATOM = ("atom", ("const", BOOL, True))


def ltl_core(f):
    """The formula over X U Y Z S and the connectives."""
    k = f[0]
    if k == "atom":
        return f
    if k == "not":
        return ("not", ltl_core(f[1]))
    if k in ("and", "or", "imp"):
        return (k, ltl_core(f[1]), ltl_core(f[2]))
    if k in ("X", "Y", "Z"):
        return (k, ltl_core(f[1]))
    if k == "F":
        return ("U", TRUE_ATOM, ltl_core(f[1]))
    if k == "G":
        return ("not", ("U", TRUE_ATOM, ("not", ltl_core(f[1]))))
    if k == "O":
        return ("S", TRUE_ATOM, ltl_core(f[1]))
    if k == "H":
        return ("not", ("S", TRUE_ATOM, ("not", ltl_core(f[1]))))
    if k in ("U", "S"):
        return (k, ltl_core(f[1]), ltl_core(f[2]))
    if k == "V":
        return ("not", ("U", ("not", ltl_core(f[1])), ("not", ltl_core(f[2]))))
    if k == "T":
        return ("not", ("S", ("not", ltl_core(f[1])), ("not", ltl_core(f[2]))))
    raise ValueError(k)


def ftext(f):
    return explicit.ftext(f, etext)


def fsubst(f, env):
    if f[0] == "atom":
        return ("atom", subst(f[1], env))
    return (f[0],) + tuple(fsubst(x, env) if isinstance(x, tuple) else x for x in f[1:])


# ---- Running qorvy ------------------------------------------------------------

LINE = re.compile(r"^-- (specification|invariant) (.*?)\s+is (true|false)\s*$")
# Verdict lines, also those whose property is printed over several lines.
VERDICTS = re.compile(r"^-- (specification|invariant) (.*?)\s+is (true|false)[ \t]*$", re.M | re.S)
BOUND0 = "-- no counterexample found with bound 0"


def run(qorvy, path, args, timeout=60):
    try:
        p = subprocess.run([qorvy, "-quiet", "-dcx"] + args + [path], capture_output=True, text=True,
                           timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, "timeout"
    return p, None


def verdicts(out):
    return [(m.group(1), m.group(2), m.group(3) == "true", m.group(0)) for m in VERDICTS.finditer(out)]


def bmc_segments(out, k):
    """Per LTL property, in order: True (no counterexample up to bound k)
    or False (a counterexample)."""
    segs = []
    open_seg = False
    marks = [(m.start(), "v") for m in VERDICTS.finditer(out) if m.group(1) == "specification"]
    marks += [(m.start(), m.group(1)) for m in re.finditer(r"^-- no counterexample found with bound (\d+)", out, re.M)]
    for _, what in sorted(marks):
        if what != "v":
            if what == "0":
                segs.append(True)
                open_seg = True
            if what == str(k):
                open_seg = False
            continue
        if open_seg:
            segs[-1] = False
            open_seg = False
        else:
            segs.append(False)
    return segs


def space(flat):
    """The number of assignments to the state and input variables."""
    size = 1
    for t in list(flat.state.values()) + list(flat.inputs.values()):
        size *= len(domain(t))
    return size


def small_model(rng, most=256, compassion=True):
    """A random main module whose flattened model has at most `most`
    assignments (and no compassion unless allowed): (main, flat, env)."""
    while True:
        main = rand_module(rng, "main", [], 0, 96)
        flat = Flat()
        env = flatten(main, "", [], flat)
        if space(flat) <= most and (compassion or not flat.compassion):
            return main, flat, env


def small_ltl(rng, scope, env, count, past):
    """Random LTL formulas over the scope whose tableau keeps to four
    elementary formulas (the explicit product stays small), drawn while
    there are fewer than count() (asked again before each draw), each with
    past operators when past() says so."""
    ltl = []
    while len(ltl) < count():
        f = rand_ltl(rng, scope, 3, past())
        el = []
        elementary(ltl_core(fsubst(f, env)), el)
        if len(el) <= 4:
            ltl.append(f)
    return ltl


def one_model(rng, qorvy, tmp, index, keep):
    main, flat, env = small_model(rng)
    text = []
    module_text(main, text, set())
    ctl = [rand_ctl(rng, main.scope, 2) for _ in range(rng.randint(1, 3))]
    ltl = small_ltl(rng, main.scope, env, lambda: rng.randint(1, 3), lambda: rng.random() < 0.5)
    inv = [gen(rng, main.scope, BOOL, 2, ("var", "define")) for _ in range(rng.randint(1, 2))]
    text += ["CTLSPEC %s" % ftext(f) for f in ctl]
    text += ["LTLSPEC %s" % ftext(f) for f in ltl]
    text += ["INVARSPEC %s" % etext(e) for e in inv]
    src = "\n".join(text) + "\n"
    path = os.path.join(tmp, "m%03d.smv" % index)
    with open(path, "w") as fh:
        fh.write(src)
    g = Graph(flat)
    if not g.states:
        return "empty"
    want_ctl = [g.ctl_holds(fsubst(f, env)) for f in ctl]
    want_ltl = [g.ltl_holds(ltl_core(fsubst(f, env))) for f in ltl]
    want_inv = [g.invar_holds(subst(e, env)) for e in inv]
    want = [("specification", w) for w in want_ctl + want_ltl] + [("invariant", w) for w in want_inv]
    texts = {}
    # The cone of influence may drop the constraints over variables outside
    # it only when they cannot block the model: the verdicts are the same.
    modes = [[], ["-dynamic"], ["-df"], ["-coi"]]
    TALLY["coi with constraints"] = TALLY.get("coi with constraints", 0) + (
        1 if flat.init or flat.invar or flat.trans else 0)
    for args in modes:
        p, err = run(qorvy, path, args)
        if err:
            return fail(path, src, args, "timeout", keep)
        got = verdicts(p.stdout)
        if p.returncode != 0 or len(got) != len(want):
            return fail(path, src, args, "exit %d, %d verdicts of %d\n%s\n%s" %
                        (p.returncode, len(got), len(want), p.stdout[-2000:], p.stderr[-2000:]), keep)
        for i, ((kind, w), (gk, gtext, gv, line)) in enumerate(zip(want, got)):
            if kind != gk or w != gv:
                return fail(path, src, args, "property %d (%s): expected %s, got %s" %
                            (i, gtext, w, gv), keep)
            texts.setdefault(i, set()).add(line)
            if len(texts[i]) != 1:
                return fail(path, src, args, "verdict lines differ: %s" % sorted(texts[i]), keep)
    # Bounded model checking of the LTL properties: sound always, complete
    # past the recurrence diameter bound on small graphs without deadlocks
    # and fairness (no-loop counterexamples ignore both).
    # Invariants: the induction of the batch run answers or says it cannot.
    ltl_ok = ltl and not flat.justice and not flat.compassion and g.deadlock_free()
    k = min(2 * len(g.reach) + 2, 14)
    for coi in ([], ["-coi"]):
        r = bmc_check(qorvy, path, src, k, coi, inv, want_inv, want_ltl, ltl, ltl_ok, g, keep)
        if r is not None:
            return r
    return None


def bmc_check(qorvy, path, src, k, coi, inv, want_inv, want_ltl, ltl, ltl_ok, g, keep):
    p, err = run(qorvy, path, ["-bmc", "-bmc_length", str(k)] + coi)
    if err:
        return fail(path, src, ["-bmc"] + coi, "timeout", keep)
    if p.returncode != 0:
        return fail(path, src, ["-bmc"] + coi, "exit %d\n%s\n%s" % (p.returncode, p.stdout[-2000:], p.stderr[-2000:]),
                    keep)
    inv_lines = [m for m in re.finditer(r"^-- (?:invariant (.*?)\s+is (true|false)|cannot prove the invariant)",
                                        p.stdout, re.M | re.S)]
    if len(inv_lines) != len(inv):
        return fail(path, src, ["-bmc"] + coi, "%d invariant answers of %d\n%s" % (len(inv_lines), len(inv), p.stdout),
                    keep)
    for i, (w, m) in enumerate(zip(want_inv, inv_lines)):
        if m.group(2) is not None and (m.group(2) == "true") != w:
            return fail(path, src, ["-bmc"] + coi, "invariant %d: expected %s, got %s" % (i, w, m.group(2)), keep)
    TALLY["bmc invariant answers"] = TALLY.get("bmc invariant answers", 0) + sum(
        1 for m in inv_lines if m.group(2) is not None)
    if ltl_ok:
        segs = bmc_segments(p.stdout, k)
        if len(segs) != len(ltl):
            return fail(path, src, ["-bmc"] + coi, "%d LTL results of %d\n%s\n%s" %
                        (len(segs), len(ltl), p.stdout[-2000:], p.stderr[-2000:]), keep)
        TALLY["bmc ltl"] = TALLY.get("bmc ltl", 0) + len(ltl)
        for i, (w, s) in enumerate(zip(want_ltl, segs)):
            if w and not s:
                return fail(path, src, ["-bmc"] + coi, "LTL property %d: true, BMC found a counterexample" % i, keep)
            if not w and s and len(g.reach) <= 4:
                return fail(path, src, ["-bmc"] + coi, "LTL property %d: false, BMC found none up to %d" % (i, k),
                            keep)
    return None


def fail(path, src, args, why, keep):
    print("DISAGREEMENT with %s on %s: %s" % (" ".join(args) or "(defaults)", path, why))
    print(src)
    return "fail"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--models", type=int, default=20)
    ap.add_argument("--seed", type=int, default=2)
    ap.add_argument("--keep")
    a = ap.parse_args()
    # The sweep (not run by CI) takes many models: QORVY_SWEEP=N.
    sweep = os.environ.get("QORVY_SWEEP")
    if sweep:
        a.models = max(a.models, int(sweep) if sweep.isdigit() and int(sweep) > 1 else 300)
    rng = random.Random(a.seed)
    tmp = a.keep or tempfile.mkdtemp(prefix="road_enum.")
    os.makedirs(tmp, exist_ok=True)
    for i in range(a.models):
        r = one_model(rng, a.qorvy, tmp, i, a.keep)
        if r == "fail":
            print("models kept in %s" % tmp)
            return 1
    if not a.keep:
        shutil.rmtree(tmp, ignore_errors=True)
    print("%d models agree (%s)" % (a.models, ", ".join("%s %d" % kv for kv in sorted(TALLY.items()))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
