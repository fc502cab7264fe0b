#!/usr/bin/env python3
"""SMT engines against an explicit oracle on random integer and real models.

Variables are unbounded `integer` and `real` (and booleans), kept in a small
window by clamping their next values with case, so the reachable set is
finite and the explicit state graph is the oracle.  Integers are set by
ASSIGN or by TRANS choosing between two expressions; reals step by sums of
halves and integer multiples; FROZENVAR integer parameters and integer IVARs
(bounded by TRANS) feed the updates.  Linear arithmetic: +, -, * by
constants, comparisons, case and ?:; some constants and coefficients lie
past 2^31, 2^63 and 2^64 (written as constant sums and products).
Properties: INVARSPEC (also over inputs) and LTLSPEC of the forms G a, F a,
G F a, F G a, X a and G (a -> X b) over states.

Engines: zolv_check_invar_bmc -a een-sorensson (also -e), falsification
(also -i and -K 2), dual, zigzag, interpolants, interp_seq (each run with
a time limit; no answer at all is a failure); check_invar_ic3
-i and check_ltlspec_klive -i, each also with abstraction (-a 1);
zolv_check_ltlspec_bmc and zolv_check_ltlspec_sbmc_inc.  A proof must
match a true oracle, a counterexample a false one; bounded refuters must find
every counterexample within the bound; every trace is replayed. Some models
are checked inside an instance of a module of their own. Then a sample of
the engines runs in a row in one session: each gives what it gave in its
own process (or nothing new for a property decided before it), and no
property gets two verdicts.

  smt_arith_agree_random.py --qorvy PATH [--models N] [--seed S] [--keep DIR]

QORVY_SWEEPS set: ten times as many models.
"""

import itertools
import os
import re
import sys
from fractions import Fraction as F

import engines_agree_random as A
import engines_wide_random as W

INPUT_W = 2
# Constants and coefficients past 2^31, 2^63 and 2^64 with their exact values.
BIG = [("(2000000000 + 2000000000)", 4000000000), ("(-2000000000 - 2000000000)", -4000000000),
       ("(50000 * 50000)", 2500000000), ("(-(-2147483647 - 1))", 2**31),
       ("((2000000000 + 2000000001) - 2000000000 - 2000000000)", 1),
       ("(2000000000 * 2000000000 * 3)", 12 * 10**18), ("(-(2000000000 * 2000000000) * 5)", -2 * 10**19),
       ("((2000000000 * 2000000000 * 3) - (2000000000 * 2000000000 * 3) + 1)", 1)]


def fr(v):
    if isinstance(v, F) and v.denominator != 1:
        return "f'%d/%d" % (v.numerator, v.denominator)
    v = int(v)
    return str(v)


class Gen:
    def __init__(self, rng, ints, reals, frozen, bools, inputs):
        self.rng = rng
        self.ints = ints
        self.reals = reals
        self.frozen = frozen
        self.bools = bools
        self.inputs = inputs

    def ileaf(self, inp):
        r = self.rng
        opts = self.ints + self.frozen + (self.inputs if inp else [])
        if r.random() < 0.3 or not opts:
            if r.random() < 0.15:
                # Constants past the 32-bit range, spelled as constant
                # expressions (a literal cannot exceed it): exact on the SMT
                # routes, never wrapped.
                t, c = r.choice(BIG)
                return (t, lambda s, i, c=c: c)
            c = r.randint(-3, 3)
            return (str(c) if c >= 0 else "(%d)" % c, lambda s, i, c=c: c)
        n = r.choice(opts)
        return (n, lambda s, i, n=n: s[n] if n in s else i[n])

    def iexpr(self, d, inp):
        r = self.rng
        if d == 0 or r.random() < 0.3:
            return self.ileaf(inp)
        k = r.randrange(5)
        a = self.iexpr(d - 1, inp)
        if k == 0:
            b = self.iexpr(d - 1, inp)
            return ("(%s + %s)" % (a[0], b[0]), lambda s, i: a[1](s, i) + b[1](s, i))
        if k == 1:
            b = self.iexpr(d - 1, inp)
            return ("(%s - %s)" % (a[0], b[0]), lambda s, i: a[1](s, i) - b[1](s, i))
        if k == 2:
            if r.random() < 0.15:
                t, c = r.choice(BIG)
                return ("(%s * %s)" % (t, a[0]), lambda s, i: c * a[1](s, i))
            c = r.choice([-2, -1, 2, 3])
            return ("(%d * %s)" % (c, a[0]), lambda s, i: c * a[1](s, i))
        if k == 3:
            return ("(- %s)" % a[0], lambda s, i: -a[1](s, i))
        c = self.bexpr(d - 1, inp)
        b = self.iexpr(d - 1, inp)
        if r.random() < 0.5:
            return ("(%s ? %s : %s)" % (c[0], a[0], b[0]), lambda s, i: a[1](s, i) if c[1](s, i) else b[1](s, i))
        return ("case %s : %s; TRUE : %s; esac" % (c[0], a[0], b[0]),
                lambda s, i: a[1](s, i) if c[1](s, i) else b[1](s, i))

    def rexpr(self, d, inp):
        r = self.rng
        if d == 0 or r.random() < 0.3:
            if self.reals and r.random() < 0.6:
                n = r.choice(self.reals)
                return (n, lambda s, i, n=n: s[n])
            c = F(r.randint(-4, 4), 2)
            return (fr(c) if c >= 0 else "(%s)" % ("-" + fr(-c)), lambda s, i, c=c: c)
        k = r.randrange(4)
        a = self.rexpr(d - 1, inp)
        if k == 0:
            b = self.rexpr(d - 1, inp)
            return ("(%s + %s)" % (a[0], b[0]), lambda s, i: a[1](s, i) + b[1](s, i))
        if k == 1:
            b = self.rexpr(d - 1, inp)
            return ("(%s - %s)" % (a[0], b[0]), lambda s, i: a[1](s, i) - b[1](s, i))
        if k == 2:
            c = r.choice([-1, 2])
            return ("(%d * %s)" % (c, a[0]), lambda s, i: c * a[1](s, i))
        c = self.bexpr(d - 1, inp)
        b = self.rexpr(d - 1, inp)
        return ("(%s ? %s : %s)" % (c[0], a[0], b[0]), lambda s, i: a[1](s, i) if c[1](s, i) else b[1](s, i))

    def bexpr(self, d, inp):
        r = self.rng
        k = r.randrange(6 if d > 0 else 3)
        if k == 0 and self.bools:
            n = r.choice(self.bools)
            return (n, lambda s, i: s[n])
        if k in (0, 1, 2):
            if self.reals and r.random() < 0.3:
                a, b = self.rexpr(min(d, 1), inp), self.rexpr(min(d, 1), inp)
            else:
                a, b = self.iexpr(min(d, 1), inp), self.iexpr(min(d, 1), inp)
            op = r.choice(["<", "<=", "=", "!=", ">", ">="])
            fn = {"<": lambda x, y: x < y, "<=": lambda x, y: x <= y, "=": lambda x, y: x == y,
                  "!=": lambda x, y: x != y, ">": lambda x, y: x > y, ">=": lambda x, y: x >= y}[op]
            return ("(%s %s %s)" % (a[0], op, b[0]), lambda s, i: fn(a[1](s, i), b[1](s, i)))
        a = self.bexpr(d - 1, inp)
        if k == 3:
            return ("(!%s)" % a[0], lambda s, i: not a[1](s, i))
        b = self.bexpr(d - 1, inp)
        if k == 4:
            return ("(%s & %s)" % (a[0], b[0]), lambda s, i: a[1](s, i) and b[1](s, i))
        return ("(%s | %s)" % (a[0], b[0]), lambda s, i: a[1](s, i) or b[1](s, i))


def clamp_text(e, lo, hi, real):
    lt = fr(lo) if lo >= 0 else "(-%s)" % fr(-lo)
    ht = fr(hi)
    return "case %s > %s : %s; %s < %s : %s; TRUE : %s; esac" % (e, ht, ht, e, lt, lt, e)


def clamp(v, lo, hi):
    return max(lo, min(hi, v))


class Model:
    pass


def rand_model(rng):
    m = Model()
    ni = rng.randint(1, 2)
    m.ints = ["x%d" % k for k in range(ni)]
    m.reals = ["r0"] if rng.random() < 0.5 else []
    m.frozen = ["p0"] if rng.random() < 0.5 else []
    m.bools = ["b0"] if rng.random() < 0.5 else []
    m.inputs = ["i0"] if rng.random() < 0.6 else []
    m.W = rng.randint(1, 2)
    g = Gen(rng, m.ints, m.reals, m.frozen, m.bools, m.inputs)
    m.g = g
    lines = ["MODULE main", "VAR"]
    lines += ["  %s : integer;" % n for n in m.ints]
    lines += ["  %s : real;" % n for n in m.reals]
    lines += ["  %s : boolean;" % n for n in m.bools]
    if m.frozen:
        lines += ["FROZENVAR"] + ["  %s : integer;" % n for n in m.frozen]
    if m.inputs:
        lines += ["IVAR"] + ["  %s : integer;" % n for n in m.inputs]
        lines.append("TRANS %s" % " & ".join("%s >= -%d & %s <= %d" % (n, INPUT_W, n, INPUT_W) for n in m.inputs))
    W = m.W
    # Initial values: ints and parameters in the window, maybe one relation.
    inits = ["%s >= -%d & %s <= %d" % (n, W, n, W) for n in m.ints + m.frozen]
    m.r0 = {n: F(rng.randint(-2, 2), 2) for n in m.reals}
    inits += ["%s = %s" % (n, fr(v) if v >= 0 else "-" + fr(-v)) for n, v in m.r0.items()]
    m.init_rel = None
    if rng.random() < 0.5:
        m.init_rel = g.bexpr(1, False)
        inits.append(m.init_rel[0])
    lines.append("INIT " + " & ".join(inits))
    m.steps = {}  # name -> (candidate fns, is real)
    assigns = []
    for n in m.ints:
        cands = [g.iexpr(2, True) for _ in range(rng.randint(1, 2))]
        texts = [clamp_text(c[0], -W, W, False) for c in cands]
        fns = [lambda s, i, c=c: clamp(c[1](s, i), -W, W) for c in cands]
        if len(cands) == 1:
            assigns.append("  next(%s) := %s;" % (n, texts[0]))
        elif rng.random() < 0.5:
            assigns.append("  next(%s) := {%s, %s};" % (n, texts[0], texts[1]))
        else:
            lines.append("TRANS next(%s) = (%s) | next(%s) = (%s)" % (n, texts[0], n, texts[1]))
        m.steps[n] = fns
    for n in m.reals:
        c = g.rexpr(2, False)
        assigns.append("  next(%s) := %s;" % (n, clamp_text(c[0], F(-2), F(2), True)))
        m.steps[n] = [lambda s, i, c=c: clamp(c[1](s, i), F(-2), F(2))]
    for n in m.bools:
        c = g.bexpr(2, True)
        assigns.append("  next(%s) := %s;" % (n, c[0]))
        m.steps[n] = [c[1]]
    for n in m.frozen:
        m.steps[n] = [lambda s, i, n=n: s[n]]
    if m.bools:
        assigns.insert(0, "  init(%s) := %s;" % (m.bools[0], "TRUE" if rng.random() < 0.5 else "FALSE"))
    m.binit = {n: "init(%s) := TRUE" % n in "\n".join(assigns) for n in m.bools}
    lines.append("ASSIGN")
    lines += assigns
    m.lines = lines
    return m


class Explicit:
    def __init__(self, m):
        self.m = m
        names = m.ints + m.reals + m.bools + m.frozen
        self.names = names
        W = m.W
        inits = []
        for vals in itertools.product(range(-W, W + 1), repeat=len(m.ints) + len(m.frozen)):
            s = dict(zip(m.ints + m.frozen, vals))
            s.update(m.r0)
            s.update(m.binit)
            if m.init_rel and not m.init_rel[1](s, {}):
                continue
            inits.append(self.key(s))
        self.inits = inits
        ins = [dict(zip(m.inputs, v)) for v in itertools.product(range(-INPUT_W, INPUT_W + 1), repeat=len(m.inputs))]
        self.ins = ins
        self.succ = {}
        self.depth = {}
        todo = list(inits)
        for s in inits:
            self.depth[s] = 0
        while todo and len(self.depth) <= 400:
            k = todo.pop(0)
            s = dict(zip(names, k))
            out = set()
            for i in ins:
                for pick in itertools.product(*[m.steps[n] for n in names]):
                    t = {n: f(s, i) for n, f in zip(names, pick)}
                    out.add((self.key(t), tuple(sorted(i.items()))))
            self.succ[k] = out
            for t, _ in out:
                if t not in self.depth:
                    self.depth[t] = self.depth[k] + 1
                    todo.append(t)
        self.ok = not todo

    def key(self, s):
        return tuple(s[n] for n in self.names)

    def st(self, k):
        return dict(zip(self.names, k))

    def invar(self, fn, inp):
        """(holds, depth of the shallowest violation)."""
        best = None
        for k, d in self.depth.items():
            s = self.st(k)
            bad = any(not fn(s, i) for i in self.ins) if inp else not fn(s, {})
            if bad and (best is None or d < best):
                best = d
        return best is None, best

    def reach_from(self, starts, allowed):
        seen = set(s for s in starts if s in allowed)
        todo = list(seen)
        while todo:
            k = todo.pop()
            for t, _ in self.succ[k]:
                if t in allowed and t not in seen:
                    seen.add(t)
                    todo.append(t)
        return seen

    def ltl(self, kind, fn, fn2=None):
        allk = set(self.depth)
        sat = {k for k in allk if fn(self.st(k), {})}
        if kind == "X":
            return all(fn(self.st(t), {}) for k in self.inits for t, _ in self.succ[k])
        if kind == "GX":
            # G (a -> X b), b read on the successor
            return all(fn2(self.st(t), {}) for k in sat for t, _ in self.succ[k])
        if kind == "G":
            return not (allk - sat)
        if kind == "F":
            # A path avoiding a forever: a cycle among !a states reachable through !a.
            reach = self.reach_from(self.inits, allk - sat)
            return not self.cycle_in(reach)
        if kind == "GF":
            return not any(self.cycle_in(self.reach_from([k], allk - sat)) for k in allk - sat)
        # FG: no reachable !a state on a cycle
        return not any(k in self.reach_from([t for t, _ in self.succ[k]], allk) for k in allk - sat)

    def cycle_in(self, nodes):
        # Some node of the set reaches itself inside the set.
        return any(k in self.reach_from([t for t, _ in self.succ[k]], nodes) for k in nodes)


# Printed properties may span lines; the interpolation algorithms end a
# proof with a full stop.
VERD = re.compile(r"^-- (invariant|LTL specification|specification) .*? is (true|false)\.?(?:\s*$|, a counter-example)",
                  re.M | re.S)


TALLY = {}
# Clear refusals: interpolation over integers mixed with reals.
REFUSED = r"unexpected mixed Linear Integer Arithmetic"


def tally(k, n=1):
    TALLY[k] = TALLY.get(k, 0) + n


def fail(path, src, engine, why):
    print("DISAGREEMENT (%s) on %s: %s" % (engine, path, why))
    print(src)
    return "fail"


def check_model(qorvy, rng, tmp, index):
    while True:
        m = rand_model(rng)
        x = Explicit(m)
        if x.ok and x.inits and len(x.depth) <= 120:
            break
    g = m.g
    invs, ltls = [], []
    for _ in range(rng.randint(1, 3)):
        inp = bool(m.inputs) and rng.random() < 0.3
        e = g.bexpr(2, inp)
        invs.append((e, inp) + x.invar(e[1], inp))
    for _ in range(rng.randint(0, 2)):
        e = g.bexpr(2, False)
        kind = rng.choice(["G", "F", "GF", "FG", "X", "GX"])
        if kind == "GX":
            e2 = g.bexpr(2, False)
            ltls.append(("G (%s -> X %s)" % (e[0], e2[0]), x.ltl(kind, e[1], e2[1])))
            continue
        txt = {"G": "G %s", "F": "F %s", "GF": "G F %s", "FG": "F G %s", "X": "X %s"}[kind] % e[0]
        ltls.append((txt, x.ltl(kind, e[1])))
    src = "\n".join(m.lines + ["INVARSPEC %s" % e[0] for e, _, _, _ in invs] +
                    ["LTLSPEC %s" % t for t, _ in ltls]) + "\n"
    if rng.random() < 0.3:
        # The same model inside an instance of a module of its own.
        src = W.shape_sub(src, rng)
        tally("inside an instance")
    path = os.path.join(tmp, "m%03d.smv" % index)
    with open(path, "w") as fh:
        fh.write(src)
    p, err = A.session(qorvy, path, ["go_zolv", "show_property"])
    if err or p.returncode != 0:
        return fail(path, src, "show_property", err or p.stderr[-2000:])
    listed = re.findall(r"^(\d+) :", p.stdout, re.M)
    # LTL properties listed before invariants.
    lt_idx = list(range(len(ltls)))
    in_idx = list(range(len(ltls), len(ltls) + len(invs)))
    if len(listed) != len(ltls) + len(invs):
        return fail(path, src, "show_property", p.stdout)
    k = max(x.depth.values()) + 2
    runs = [
        ("es", "zolv_check_invar_bmc -a een-sorensson -k %d" % k, "inv", True),
        ("fals", "zolv_check_invar_bmc -a falsification -k %d" % k, "inv", True),
        ("dual", "zolv_check_invar_bmc -a dual -k %d" % k, "inv", True),
        ("zigzag", "zolv_check_invar_bmc -a zigzag -k %d" % k, "inv", True),
        # Both interpolation algorithms begin each bound with a plain bounded
        # check from the initial states: they too find every violation
        # within k.
        ("interp", "zolv_check_invar_bmc -a interpolants -k %d" % k, "inv", True),
        ("interp_seq", "zolv_check_invar_bmc -a interp_seq -k %d" % k, "inv", True),
        ("fals -i", "zolv_check_invar_bmc -a falsification -i -k %d" % k, "inv", True),
        ("fals -K 2", "zolv_check_invar_bmc -a falsification -K 2 -k %d" % k, "inv", True),
        ("es -e", "zolv_check_invar_bmc -a een-sorensson -e -k %d" % k, "inv", True),
        ("ic3 -i", "check_invar_ic3 -i", "inv", False),
        ("ic3 -i -a 1", "check_invar_ic3 -i -a 1", "inv", False),
        ("klive -i", "check_ltlspec_klive -i", "ltl", False),
        ("klive -i -a 1", "check_ltlspec_klive -i -a 1", "ltl", False),
        ("ltl bmc", "zolv_check_ltlspec_bmc -k %d" % min(k, 12), "ltl", False),
        ("ltl sbmc", "zolv_check_ltlspec_sbmc_inc -k %d" % min(k, 12), "ltl", False),
    ]
    fresh = []
    for name, cmd, kind, must_find in runs:
        picked = [(i, w) for i, w in zip(in_idx, [(h, d) for _, _, h, d in invs])] if kind == "inv" \
            else [(i, (h, None)) for i, (_, h) in zip(lt_idx, ltls)]
        if not picked:
            continue
        cmds = ["go_zolv"]
        for i, _ in picked:
            cmds += ["%s -n %d" % (cmd, i), "echo ==END=="]
        # A hang is a failure: the interpolation runs get a limit of their
        # own, well above what these small models take.
        p, err = A.session(qorvy, path, cmds, timeout=60 if name.startswith("interp") else 120)
        if err:
            return fail(path, src, name, err)
        if p.returncode != 0 and re.search(REFUSED, p.stderr):
            tally(name + " refused")
            continue
        if p.returncode != 0:
            return fail(path, src, name, "exit %d\n%s\n%s" % (p.returncode, p.stdout[-1500:], p.stderr[-2500:]))
        segs = p.stdout.split("==END==")[:-1]
        falses = 0
        verdicts = []
        for (i, (w, d)), seg in zip(picked, segs):
            got = [v == "true" for _, v in VERD.findall(seg)]
            if len(got) > 1:
                return fail(path, src, name, "%d answers\n%s" % (len(got), seg))
            gv = got[0] if got else None
            verdicts.append(gv)
            if gv is None:
                if must_find and w is False and d is not None and d <= k:
                    return fail(path, src, name, "property %d: violation at depth %d missed\n%s" % (i, d, seg))
                if name.startswith("interp") and not re.search(r"no counterexample or proof found", seg):
                    # Neither a verdict nor the algorithm's own open answer.
                    return fail(path, src, name, "property %d: no answer\n%s" % (i, seg))
                tally(name + " unknown")
                continue
            if gv != w:
                return fail(path, src, name, "property %d: expected %s, got %s\n%s" % (i, w, gv, seg))
            falses += gv is False
            tally(name)
        if falses:
            ex = "execute_partial_traces -a" if "ic3" in cmd or "klive" in cmd else "execute_traces -a"
            p, err = A.session(qorvy, path, cmds + [ex])
            if err or p.returncode != 0:
                return fail(path, src, name + " replay", err or p.stderr[-2000:])
            ok = len(re.findall(r"execution completed successfully|execution completed succesfully|Trace was successfully completed", p.stdout))
            if ok < falses or re.search(r"execution failed|could not be completed", p.stdout):
                return fail(path, src, name + " replay", "%d of %d\n%s" % (ok, falses, p.stdout[-3000:]))
            tally("traces replayed", falses)
        fresh.append((name, "go_zolv", cmd, [(i, (("", "property %d" % i), w)) for i, (w, _) in picked], verdicts))
    # The routes in a row in one session, as in the engines' cross-check.
    res = A.chain(qorvy, rng, path, src, fresh, as_text=False,
                  read=lambda seg: [v == "true" for _, v in VERD.findall(seg)])
    for k in [k for k in A.TALLY if k.startswith("chain")]:
        tally(k, A.TALLY.pop(k))
    return res


def main():
    return A.run_models(check_model, 6, 11, "smt_arith.", TALLY)


if __name__ == "__main__":
    sys.exit(main())
