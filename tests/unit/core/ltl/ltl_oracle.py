#!/usr/bin/env python3
"""The BDD LTL checker against an explicit-state oracle.

Writes small random models (Boolean and range variables, an optional
input, INIT/INVAR/TRANS, a DEFINE, JUSTICE and COMPASSION) with random LTL
formulas over future and past operators, runs the checker's driver on them
and compares every verdict with an explicit product of the model and a
formula tableau whose emptiness under justice and compassion is decided by
strongly connected components. Every counterexample is replayed: it must be
a path of the model, from an initial state, closing a loop that meets the
fairness constraints, on which the formula is false.

  ltl_oracle.py --driver PATH [--models N] [--seed S] [--keep DIR]

Exits 1 on the first disagreement, printing the model and both answers.
"""

import argparse
import itertools
import os
import random
import re
import subprocess
import sys
import tempfile

VARS = {"b0": (False, True), "b1": (False, True), "x": (0, 1, 2)}
STATE_NAMES = ("b0", "b1", "x")


# ---- State expressions --------------------------------------------------------

def rand_atom(rng, nxt=False, inp=False):
    choices = ["b0", "b1", "x"] + (["i"] if inp else [])
    v = rng.choice(choices)
    if v == "x":
        e = (rng.choice(("eq", "lt")), "x", rng.randrange(3))
    else:
        e = ("var", v)
    if nxt and v != "i" and rng.random() < 0.5:
        return ("next", e)
    return e


def rand_expr(rng, depth, nxt=False, inp=False):
    if depth <= 0 or rng.random() < 0.3:
        a = rand_atom(rng, nxt, inp)
        return ("not", a) if rng.random() < 0.3 else a
    op = rng.choice(("and", "or", "imp", "iff", "not"))
    if op == "not":
        return ("not", rand_expr(rng, depth - 1, nxt, inp))
    return (op, rand_expr(rng, depth - 1, nxt, inp), rand_expr(rng, depth - 1, nxt, inp))


def smv(e):
    t = e[0]
    if t == "var":
        return e[1]
    if t == "eq":
        return "(%s = %d)" % (e[1], e[2])
    if t == "lt":
        return "(%s < %d)" % (e[1], e[2])
    if t == "next":
        inner = e[1]
        if inner[0] == "var":
            return "next(%s)" % inner[1]
        return "(next(%s) %s %d)" % (inner[1], "=" if inner[0] == "eq" else "<", inner[2])
    if t == "not":
        return "(!%s)" % smv(e[1])
    if t == "true":
        return "TRUE"
    sym = {"and": "&", "or": "|", "imp": "->", "iff": "<->"}[t]
    return "(%s %s %s)" % (smv(e[1]), sym, smv(e[2]))


def ev(e, cur, nxt=None, inp=None):
    t = e[0]
    if t == "var":
        if e[1] == "i":
            return inp["i"]
        return cur[e[1]]
    if t == "eq":
        return cur[e[1]] == e[2]
    if t == "lt":
        return cur[e[1]] < e[2]
    if t == "next":
        return ev(e[1], nxt, None, inp)
    if t == "not":
        return not ev(e[1], cur, nxt, inp)
    if t == "true":
        return True
    a = ev(e[1], cur, nxt, inp)
    b = ev(e[2], cur, nxt, inp)
    return {"and": a and b, "or": a or b, "imp": (not a) or b, "iff": a == b}[t]


# ---- LTL formulas -------------------------------------------------------------

UNARY = ("X", "G", "F", "Y", "Z", "H", "O")
BINARY = ("U", "V", "S", "T")


def rand_ltl(rng, depth):
    if depth <= 0 or rng.random() < 0.25:
        if rng.random() < 0.2:
            return ("prop", ("var", "d"))
        return ("prop", rand_atom(rng))
    r = rng.random()
    if r < 0.2:
        return ("not", rand_ltl(rng, depth - 1))
    if r < 0.4:
        return (rng.choice(("and", "or", "imp", "iff")), rand_ltl(rng, depth - 1), rand_ltl(rng, depth - 1))
    if r < 0.75:
        return (rng.choice(UNARY), rand_ltl(rng, depth - 1))
    return (rng.choice(BINARY), rand_ltl(rng, depth - 1), rand_ltl(rng, depth - 1))


def ltl_smv(f):
    t = f[0]
    if t == "prop":
        return smv(f[1])
    if t == "not":
        return "(!%s)" % ltl_smv(f[1])
    if t in UNARY:
        return "(%s %s)" % (t, ltl_smv(f[1]))
    sym = {"and": "&", "or": "|", "imp": "->", "iff": "<->"}.get(t, t)
    return "(%s %s %s)" % (ltl_smv(f[1]), sym, ltl_smv(f[2]))


class Model:
    def __init__(self, rng):
        self.has_input = rng.random() < 0.5
        self.init = rand_expr(rng, 1) if rng.random() < 0.8 else ("true",)
        self.invar = rand_expr(rng, 1) if rng.random() < 0.2 else ("true",)
        self.trans = [rand_expr(rng, 2, nxt=True, inp=self.has_input) for _ in range(rng.randrange(1, 3))]
        self.define = rand_expr(rng, 1)
        self.justice = [rand_expr(rng, 1) for _ in range(rng.choice((0, 0, 1, 2)))]
        self.compassion = [(rand_expr(rng, 1), rand_expr(rng, 1)) for _ in range(rng.choice((0, 0, 0, 1)))]
        self.formulas = [rand_ltl(rng, rng.randrange(1, 4)) for _ in range(5)]

    def text(self):
        out = ["MODULE main", "VAR b0 : boolean; b1 : boolean; x : 0..2;"]
        if self.has_input:
            out.append("IVAR i : boolean;")
        out.append("DEFINE d := %s;" % smv(self.define))
        out.append("INIT %s" % smv(self.init))
        out.append("INVAR %s" % smv(self.invar))
        for t in self.trans:
            out.append("TRANS %s" % smv(t))
        for j in self.justice:
            out.append("JUSTICE %s" % smv(j))
        for p, q in self.compassion:
            out.append("COMPASSION (%s, %s)" % (smv(p), smv(q)))
        for f in self.formulas:
            out.append("LTLSPEC %s" % ltl_smv(f))
        return "\n".join(out) + "\n"

    def states(self):
        for vals in itertools.product(*(VARS[n] for n in STATE_NAMES)):
            s = dict(zip(STATE_NAMES, vals))
            s["d"] = ev(self.define, s)
            if ev(self.invar, s):
                yield s

    def inputs(self):
        return [{"i": False}, {"i": True}] if self.has_input else [{}]

    def step_ok(self, s, i, t):
        return ev(self.invar, t) and all(ev(c, s, t, i) for c in self.trans)


def key(s):
    return tuple(s[n] for n in STATE_NAMES)


# ---- The explicit oracle ------------------------------------------------------

def normalise(f):
    """Into prop, not, or, X, U, Y, S."""
    t = f[0]
    n = normalise
    if t == "prop":
        return f
    if t == "not":
        return ("not", n(f[1]))
    if t == "and":
        return ("not", ("or", ("not", n(f[1])), ("not", n(f[2]))))
    if t == "or":
        return ("or", n(f[1]), n(f[2]))
    if t == "imp":
        return ("or", ("not", n(f[1])), n(f[2]))
    if t == "iff":
        a, b = n(f[1]), n(f[2])
        return ("or", ("not", ("or", ("not", a), ("not", b))), ("not", ("or", a, b)))
    tt = ("prop", ("true",))
    if t == "X":
        return ("X", n(f[1]))
    if t == "Y":
        return ("Y", n(f[1]))
    if t == "Z":
        return ("not", ("Y", ("not", n(f[1]))))
    if t == "G":
        return ("not", ("U", tt, ("not", n(f[1]))))
    if t == "F":
        return ("U", tt, n(f[1]))
    if t == "H":
        return ("not", ("S", tt, ("not", n(f[1]))))
    if t == "O":
        return ("S", tt, n(f[1]))
    if t == "U":
        return ("U", n(f[1]), n(f[2]))
    if t == "S":
        return ("S", n(f[1]), n(f[2]))
    if t == "V":
        return ("not", ("U", ("not", n(f[1])), ("not", n(f[2]))))
    if t == "T":
        return ("not", ("S", ("not", n(f[1])), ("not", n(f[2]))))
    raise ValueError(t)


def subformulas(f, acc):
    if f in acc:
        return
    for c in f[1:]:
        if isinstance(c, tuple) and f[0] != "prop":
            subformulas(c, acc)
    acc[f] = len(acc)


class Tableau:
    """Atoms: the values of the X and Y formulas (and X(a U b), Y(a S b))."""

    def __init__(self, f):
        subs = {}
        subformulas(f, subs)
        self.subs = list(subs)  # children before parents
        elems = []
        for g in self.subs:
            if g[0] in ("X", "Y"):
                elems.append(g)
            elif g[0] == "U":
                elems.append(("X", g))
            elif g[0] == "S":
                elems.append(("Y", g))
        self.elems = list(dict.fromkeys(elems))
        self.formula = f
        self.untils = [g for g in self.subs if g[0] == "U"]

    def values(self, s, atom):
        e = dict(zip(self.elems, atom))
        v = {}
        for g in self.subs:
            t = g[0]
            if t == "prop":
                v[g] = ev(g[1], s)
            elif t == "not":
                v[g] = not v[g[1]]
            elif t == "or":
                v[g] = v[g[1]] or v[g[2]]
            elif t in ("X", "Y"):
                v[g] = e[g]
            elif t == "U":
                v[g] = v[g[2]] or (v[g[1]] and e[("X", g)])
            elif t == "S":
                v[g] = v[g[2]] or (v[g[1]] and e[("Y", g)])
        return v


def streett_nonempty(nodes, succ, justice, compassion):
    """Whether the subgraph on nodes has a cycle meeting every justice set and
    every compassion pair (sets of nodes)."""
    work = [set(nodes)]
    while work:
        part = work.pop()
        for scc in sccs(part, succ):
            if len(scc) == 1:
                (u,) = scc
                if u not in succ[u]:
                    continue
            if not all(scc & j for j in justice):
                continue
            bad = [p for p, q in compassion if scc & p and not scc & q]
            if not bad:
                return True
            rest = set(scc)
            for p in bad:
                rest -= p
            if rest:
                work.append(rest)
    return False


def sccs(nodes, succ):
    index, low, on, stack, out = {}, {}, set(), [], []
    counter = [0]
    for root in nodes:
        if root in index:
            continue
        work = [(root, iter(succ[root]))]
        index[root] = low[root] = counter[0]
        counter[0] += 1
        stack.append(root)
        on.add(root)
        while work:
            u, it = work[-1]
            pushed = False
            for w in it:
                if w not in nodes:
                    continue
                if w not in index:
                    index[w] = low[w] = counter[0]
                    counter[0] += 1
                    stack.append(w)
                    on.add(w)
                    work.append((w, iter(succ[w])))
                    pushed = True
                    break
                if w in on:
                    low[u] = min(low[u], index[w])
            if pushed:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[u])
            if low[u] == index[u]:
                comp = set()
                while True:
                    w = stack.pop()
                    on.discard(w)
                    comp.add(w)
                    if w == u:
                        break
                out.append(comp)
    return out


def oracle_holds(model, formula):
    """Whether every fair path from an initial state satisfies the formula."""
    neg = normalise(("not", formula))
    tab = Tableau(neg)
    states = list(model.states())
    atoms = list(itertools.product((False, True), repeat=len(tab.elems)))
    vals = {}
    for s in states:
        for a in atoms:
            vals[(key(s), a)] = tab.values(s, a)
    by_key = {key(s): s for s in states}
    model_succ = {}
    for s in states:
        model_succ[key(s)] = [key(t) for t in states if any(model.step_ok(s, i, t) for i in model.inputs())]
    init = []
    for s in states:
        if not ev(model.init, s):
            continue
        for a in atoms:
            v = vals[(key(s), a)]
            if v[neg] and all(not x for e, x in zip(tab.elems, a) if e[0] == "Y"):
                init.append((key(s), a))
    succ = {}
    seen = set(init)
    todo = list(init)
    while todo:
        node = todo.pop()
        sk, a = node
        v = vals[node]
        e = dict(zip(tab.elems, a))
        out = []
        for tk in model_succ[sk]:
            for b in atoms:
                w = vals[(tk, b)]
                eb = dict(zip(tab.elems, b))
                ok = all((e[g] == w[g[1]]) if g[0] == "X" else (eb[g] == v[g[1]]) for g in tab.elems)
                if ok:
                    out.append((tk, b))
        succ[node] = out
        for m in out:
            if m not in seen:
                seen.add(m)
                todo.append(m)
    justice = [{n for n in seen if ev(j, by_key[n[0]])} for j in model.justice]
    justice += [{n for n in seen if not vals[n][u] or vals[n][u[2]]} for u in tab.untils]
    compassion = [({n for n in seen if ev(p, by_key[n[0]])}, {n for n in seen if ev(q, by_key[n[0]])})
                  for p, q in model.compassion]
    return not streett_nonempty(seen, succ, justice, compassion)


# ---- Lasso evaluation ---------------------------------------------------------

def past_count(f):
    n = 1 if f[0] in ("Y", "Z", "H", "O", "S", "T") else 0
    if f[0] == "prop":
        return 0
    return n + sum(past_count(c) for c in f[1:])


def eval_on_lasso(f, states, k):
    """The formula at position 0 of the infinite path states[0..k-1]
    (states[k:] repeated)."""
    prefix, loop = states[:k], states[k:]
    reps = past_count(f) + 2
    while True:
        seq = prefix + loop * reps
        n = len(seq)
        start = len(prefix) + len(loop) * (reps - 1)
        succ = list(range(1, n)) + [start]
        memo = {}

        def val(g):
            if g in memo:
                return memo[g]
            t = g[0]
            if t == "prop":
                r = [ev(g[1], s) for s in seq]
            elif t == "not":
                r = [not x for x in val(g[1])]
            elif t in ("and", "or", "imp", "iff"):
                a, b = val(g[1]), val(g[2])
                op = {"and": lambda x, y: x and y, "or": lambda x, y: x or y,
                      "imp": lambda x, y: (not x) or y, "iff": lambda x, y: x == y}[t]
                r = [op(x, y) for x, y in zip(a, b)]
            elif t == "X":
                a = val(g[1])
                r = [a[succ[i]] for i in range(n)]
            elif t in ("F", "G", "U", "V"):
                if t in ("F", "G"):
                    a, b = [True] * n, val(g[1])
                else:
                    a, b = val(g[1]), val(g[2])
                least = t in ("F", "U")
                r = [not least] * n
                for _ in range(2 * n + 2):
                    for i in reversed(range(n)):
                        nx = r[succ[i]]
                        if t == "F":
                            r[i] = b[i] or nx
                        elif t == "G":
                            r[i] = b[i] and nx
                        elif t == "U":
                            r[i] = b[i] or (a[i] and nx)
                        else:
                            r[i] = b[i] and (a[i] or nx)
            else:
                if t in ("Y", "Z", "H", "O"):
                    a, b = None, val(g[1])
                else:
                    a, b = val(g[1]), val(g[2])
                r = [False] * n
                for i in range(n):
                    pv = r[i - 1] if i > 0 else None
                    if t == "Y":
                        r[i] = i > 0 and b[i - 1]
                    elif t == "Z":
                        r[i] = i == 0 or b[i - 1]
                    elif t == "H":
                        r[i] = b[i] and (i == 0 or pv)
                    elif t == "O":
                        r[i] = b[i] or (i > 0 and pv)
                    elif t == "S":
                        r[i] = b[i] or (a[i] and i > 0 and pv)
                    else:
                        r[i] = b[i] and (a[i] or i == 0 or pv)
            memo[g] = r
            return r

        top = val(f)
        # The past must be periodic over the last two copies of the loop.
        periodic = all(r[start - len(loop):start] == r[start:] for r in memo.values())
        if periodic:
            return top[0]
        reps += 1


# ---- Running the driver ---------------------------------------------------------

def parse_value(text):
    if text == "TRUE":
        return True
    if text == "FALSE":
        return False
    if text == "?":
        return None
    return int(text)


def run_driver(driver, path, options=()):
    args = [driver]
    for o in options:
        args += ["-o", o]
    args.append(path)
    res = subprocess.run(args, capture_output=True, text=True, timeout=120)
    results = []
    cur = None
    for line in res.stdout.splitlines():
        if not line.startswith("@@ "):
            continue
        words = line[3:].split()
        if words[0] == "verdict":
            cur = {"verdict": words[1] == "true", "states": [], "inputs": [], "loops": [], "trace": None}
            results.append(cur)
        elif words[0] == "error":
            results.append({"verdict": None, "stderr": res.stderr})
        elif words[0] == "trace":
            cur["trace"] = " ".join(words[1:])
        elif words[0] in ("state", "input"):
            d = {}
            for w in words[1:]:
                n, v = w.split("=", 1)
                d[n] = parse_value(v)
            cur["states" if words[0] == "state" else "inputs"].append(d)
        elif words[0] == "loop":
            cur["loops"].append(int(words[1]))
    return res, results


def check_lasso(model, formula, r):
    """An error text, or None when the trace is a fair violating lasso."""
    states = r["states"]
    if not states:
        return "empty trace"
    for s in states:
        if any(s.get(n) is None for n in STATE_NAMES):
            return "a state without all values: %s" % s
        s["d"] = ev(model.define, s)
    if not ev(model.init, states[0]) or not ev(model.invar, states[0]):
        return "the first state is not initial"
    for j in range(1, len(states)):
        inp = r["inputs"][j - 1]
        options = model.inputs() if any(v is None for v in inp.values()) or (model.has_input and "i" not in inp) else [inp]
        if not any(model.step_ok(states[j - 1], i, states[j]) for i in options):
            return "step %d -> %d is not a transition" % (j, j + 1)
    if not r["loops"]:
        return "no loop"
    last = key(states[-1])
    for k in r["loops"]:
        if key(states[k]) != last:
            return "loop %d does not match the last state" % k
        loop = states[k:-1]
        if not loop:
            continue
        if not all(any(ev(j, s) for s in loop) for j in model.justice):
            continue
        if not all(any(ev(q, s) for s in loop) or not any(ev(p, s) for s in loop) for p, q in model.compassion):
            continue
        if not eval_on_lasso(formula, states[:-1], k):
            return None
    return "no loop of the trace is a fair path violating the formula"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--driver", required=True)
    ap.add_argument("--models", type=int, default=3)
    ap.add_argument("--seed", type=int, default=20261215)
    ap.add_argument("--keep")
    args = ap.parse_args()
    rng = random.Random(args.seed)
    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
        return run_all(args, rng, args.keep)
    with tempfile.TemporaryDirectory(prefix="qorvy-ltl-") as tmp:
        return run_all(args, rng, tmp)


def run_all(args, rng, tmp):
    checked = traces = 0
    for m in range(args.models):
        model = Model(rng)
        path = os.path.join(tmp, "m%d.smv" % m)
        with open(path, "w") as f:
            f.write(model.text())
        expected = [oracle_holds(model, f) for f in model.formulas]
        variants = [()]
        if m % 3 == 1:
            variants.append(("ltl2smv_single_justice=1",))
        if m % 3 == 2:
            variants.append(("oreg_justice_emptiness_bdd_algorithm=EL_fwd",))
        for opts in variants:
            res, results = run_driver(args.driver, path, opts)
            if len(results) != len(model.formulas):
                print("model %s, options %s: %d results for %d formulas\n%s\n%s" %
                      (path, opts, len(results), len(model.formulas), res.stdout[-3000:], res.stderr[-3000:]))
                print(model.text())
                return 1
            for f, want, r in zip(model.formulas, expected, results):
                checked += 1
                if r["verdict"] != want:
                    print("model %s, options %s: %s: checker says %s, oracle %s\n%s" %
                          (path, opts, ltl_smv(f), r["verdict"], want, r.get("stderr", "")))
                    print(model.text())
                    return 1
                if not want and "EL_fwd" not in " ".join(opts):
                    if r["trace"] is None:
                        print("model %s: %s: false without a trace" % (path, ltl_smv(f)))
                        return 1
                    why = check_lasso(model, f, r)
                    traces += 1
                    if why is not None:
                        print("model %s, options %s: %s: bad counterexample: %s\n%s" %
                              (path, opts, ltl_smv(f), why, r))
                        print(model.text())
                        return 1
    print("%d verdicts and %d counterexamples agree with the oracle" % (checked, traces))
    return 0


if __name__ == "__main__":
    sys.exit(main())
