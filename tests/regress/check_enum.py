#!/usr/bin/env python3
"""Invariant and bounded LTL verdicts against explicit enumeration.

Random small Boolean models (those of fsm_enum.py) are checked through the
check driver:
- invariants with every BDD strategy (forward, backward, forward-backward,
  bdd-bmc) and with temporal induction at a complete bound, against the
  reachable states; the classic induction only where it may answer;
- every counterexample is replayed in Python: it starts in an initial
  state, each step is a transition of the model, the last state violates
  the invariant, and it is as short as the shortest violation;
- bounded LTL (future and past operators, loopbacks "*", "X", absolute and
  relative) against a search of all paths of each bound: the first bound
  with a witness of the negated formula, and the trace itself checked to
  be such a witness.

  check_enum.py --driver PATH [--models N] [--seed S] [--keep DIR]

Exits 1 on the first disagreement, after printing the model and both
answers.
"""

import argparse
import itertools
import os
import random
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fsm_enum import Model, Oracle, rand_expr, text, value  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
import explicit  # noqa: E402
from sweep import Scratch  # noqa: E402

TALLY = {}
SOLVER = None
STRATEGIES = ("forward", "backward", "forward-backward", "bdd-bmc")


# ---- LTL formulas -------------------------------------------------------------
# ("var", v), ("const", b), ("not", f), ("and"|"or", a, b), (op, f) for the
# unary operators X F G Y Z H O, (op, a, b) for U V S T.

UNARY = ("X", "F", "G", "Y", "Z", "H", "O")
BINARY = ("U", "V", "S", "T")


def rand_ltl(rng, atoms, depth, past):
    if depth == 0 or rng.random() < 0.25:
        return rng.choice(atoms)
    r = rng.random()
    if r < 0.15:
        return ("not", rand_ltl(rng, atoms, depth - 1, past))
    if r < 0.35:
        return (rng.choice(("and", "or")), rand_ltl(rng, atoms, depth - 1, past),
                rand_ltl(rng, atoms, depth - 1, past))
    ops_u = UNARY if past else UNARY[:3]
    ops_b = BINARY if past else BINARY[:2]
    if r < 0.75:
        return (rng.choice(ops_u), rand_ltl(rng, atoms, depth - 1, past))
    return (rng.choice(ops_b), rand_ltl(rng, atoms, depth - 1, past), rand_ltl(rng, atoms, depth - 1, past))


# The temporal operators in the PSL syntax of the LTL subset (future only).
PSL = {"X": "(next! %s)", "G": "(always %s)", "F": "(eventually! %s)", "U": "(%s until! %s)"}


def ltl_text(f, ops=None):
    """The formula as text, its temporal operators written as ops gives them
    (None for one it lacks) or else in LTL."""
    k = f[0]
    if k == "var":
        return f[1]
    if k == "const":
        return "TRUE" if f[1] else "FALSE"
    if k == "not":
        return "!(%s)" % ltl_text(f[1], ops)
    if k in ("and", "or"):
        return "(%s %s %s)" % (ltl_text(f[1], ops), "&" if k == "and" else "|", ltl_text(f[2], ops))
    if ops is not None:
        return ops[k] % tuple(ltl_text(a, ops) for a in f[1:]) if k in ops else None
    if k in UNARY:
        return "(%s %s)" % (k, ltl_text(f[1]))
    return "(%s %s %s)" % (ltl_text(f[1]), k, ltl_text(f[2]))


DUAL = {"and": "or", "or": "and", "X": "X", "F": "G", "G": "F", "U": "V", "V": "U",
        "Y": "Z", "Z": "Y", "H": "O", "O": "H", "S": "T", "T": "S"}


def nnf(f, neg=False):
    k = f[0]
    if k == "var":
        return ("nvar", f[1]) if neg else f
    if k == "const":
        return ("const", f[1] != neg)
    if k == "not":
        return nnf(f[1], not neg)
    op = DUAL[k] if neg else k
    return (op,) + tuple(nnf(a, neg) for a in f[1:])


def tau(f):
    k = f[0]
    if k in ("var", "nvar", "const"):
        return 0
    t = max(tau(a) for a in f[1:])
    return t + 1 if k in ("Y", "Z", "H", "O", "S", "T") else t


def eval_no_loop(f, states):
    """Bounded semantics of an NNF formula on the finite path (no loop): the
    path may go on past its end, so only what the prefix shows counts."""
    k = len(states) - 1
    memo = {}

    def ev(g, i):
        key = (id(g), i)
        if key in memo:
            return memo[key]
        op = g[0]
        if op == "var":
            r = states[i][g[1]]
        elif op == "nvar":
            r = not states[i][g[1]]
        elif op == "const":
            r = g[1]
        elif op == "and":
            r = ev(g[1], i) and ev(g[2], i)
        elif op == "or":
            r = ev(g[1], i) or ev(g[2], i)
        elif op == "X":
            r = i < k and ev(g[1], i + 1)
        elif op == "G":
            r = False
        elif op == "F":
            r = any(ev(g[1], j) for j in range(i, k + 1))
        elif op == "U":
            r = any(ev(g[2], j) and all(ev(g[1], m) for m in range(i, j)) for j in range(i, k + 1))
        elif op == "V":
            r = any(ev(g[1], j) and all(ev(g[2], m) for m in range(i, j + 1)) for j in range(i, k + 1))
        else:
            r = past(g, i, ev)
        memo[key] = r
        return r

    return ev(f, 0)


def past(g, i, ev):
    op = g[0]
    if op == "Y":
        return i > 0 and ev(g[1], i - 1)
    if op == "Z":
        return i == 0 or ev(g[1], i - 1)
    if op == "H":
        return all(ev(g[1], j) for j in range(0, i + 1))
    if op == "O":
        return any(ev(g[1], j) for j in range(0, i + 1))
    if op == "S":
        return any(ev(g[2], j) and all(ev(g[1], m) for m in range(j + 1, i + 1)) for j in range(0, i + 1))
    if op == "T":
        return all(ev(g[2], j) or any(ev(g[1], m) for m in range(j + 1, i + 1)) for j in range(0, i + 1))
    raise ValueError(op)


def eval_lasso(f, states, l):
    """Exact semantics at 0 on the infinite path states[0..l-1](states[l..k-1])^w,
    where states has k + 1 entries and states[k] == states[l]."""
    k = len(states) - 1
    h = k - l
    m = k + h * (tau(f) + 2)

    def pos(t):
        return t if t < k else l + (t - l) % h

    def fold(t):
        # Truth values of every subformula repeat with period h from m - h on.
        return t if t < m else m - h + (t - (m - h)) % h

    memo = {}

    def ev(g, t):
        t = fold(t)
        key = (id(g), t)
        if key in memo:
            return memo[key]
        op = g[0]
        s = states[pos(t)]
        horizon = range(t, max(t, m - h) + h + 1)
        if op == "var":
            r = s[g[1]]
        elif op == "nvar":
            r = not s[g[1]]
        elif op == "const":
            r = g[1]
        elif op == "and":
            r = ev(g[1], t) and ev(g[2], t)
        elif op == "or":
            r = ev(g[1], t) or ev(g[2], t)
        elif op == "X":
            r = ev(g[1], t + 1)
        elif op == "G":
            r = all(ev(g[1], j) for j in horizon)
        elif op == "F":
            r = any(ev(g[1], j) for j in horizon)
        elif op == "U":
            r = False
            for j in horizon:
                if ev(g[2], j):
                    r = True
                    break
                if not ev(g[1], j):
                    break
        elif op == "V":
            r = True
            for j in horizon:
                if not ev(g[2], j):
                    r = False
                    break
                if ev(g[1], j):
                    break
        else:
            r = past(g, t, ev)
        memo[key] = r
        return r

    return ev(f, 0)


# ---- The model's paths ------------------------------------------------------------

class Paths:
    def __init__(self, oracle):
        self.o = oracle
        n = len(oracle.states)
        self.enabling = {}  # (a, c) -> inputs b with c in succ[(a, b)]
        for a in range(n):
            for b in range(len(oracle.inputs)):
                for c in oracle.succ[(a, b)]:
                    self.enabling.setdefault((a, c), []).append(b)

    def paths(self, k):
        stack = [[a] for a in self.o.init]
        while stack:
            p = stack.pop()
            if len(p) == k + 1:
                yield p
                continue
            for c in range(len(self.o.states)):
                if (p[-1], c) in self.enabling:
                    stack.append(p + [c])

    def fair_loop(self, p, l):
        """Inputs along the loop meet every justice constraint somewhere."""
        js = self.o.justice
        if not js:
            return True
        choices = [self.enabling[(p[t], p[t + 1])] for t in range(l, len(p) - 1)]
        for pick in itertools.product(*choices):
            ok = True
            for j in js:
                hit = False
                for t, b in zip(range(l, len(p) - 1), pick):
                    cur = dict(self.o.states[p[t]])
                    cur.update(self.o.inputs[b])
                    if value(j, cur, {}):
                        hit = True
                        break
                if not hit:
                    ok = False
                    break
            if ok:
                return True
        return False

    def witness_on(self, p, f, loops):
        """Whether the state path witnesses f for one of the loops (None: no loop)."""
        states = [self.o.states[a] for a in p]
        k = len(p) - 1
        for l in loops:
            if l is None:
                if not self.o.justice and eval_no_loop(f, states):
                    return True
            elif 0 <= l < k and p[k] == p[l] and self.fair_loop(p, l) and eval_lasso(f, states, l):
                return True
        return False


def loops_for(loop, k):
    if loop == "X":
        return [None]
    if loop == "*":
        return [None] + list(range(k))
    n = int(loop)
    return [n + k if n < 0 else n]


def first_witness(paths, f, loop, k):
    """The first bound up to k at which some path of the model (with the
    loops the loopback allows) witnesses the negation of f; None if none."""
    neg = nnf(f, True)
    for b in range(k + 1):
        loops = loops_for(loop, b)
        if loop not in ("*", "X") and not (0 <= loops[0] < b):
            continue
        if any(paths.witness_on(q, neg, loops) for q in paths.paths(b)):
            return b
    return None


# ---- Running the driver ---------------------------------------------------------------

def run_driver(driver, model_path, lines, tmp):
    script = os.path.join(tmp, "script")
    with open(script, "w") as f:
        f.write("\n".join(lines) + "\n")
    p = subprocess.run([driver, model_path, script], capture_output=True, text=True, timeout=120)
    results = []
    cur = None
    for line in p.stdout.splitlines():
        if not line.startswith("@@ "):
            continue
        w = line[3:].split()
        if w[0] == "RESULT":
            cur = {"status": w[1], "len": int(w[2]), "S": [], "I": []}
            results.append(cur)
        elif w[0] == "ERROR":
            results.append({"status": "ERROR", "len": 0, "S": [], "I": []})
        elif w[0] in ("S", "I") and cur is not None:
            cur[w[0]].append(dict(kv.split("=", 1) for kv in w[2:]))
    return results, p


def trace_states(o, r):
    """Indices of the states of a trace (values missing from a step may take
    any value: all matching states)."""
    m = o.model
    out = []
    for step in r["S"]:
        cands = [a for a, s in enumerate(o.states)
                 if all(step.get(v) in (None, "TRUE" if s[v] else "FALSE") for v in m.latches)]
        out.append(cands)
    return out


def replay(o, r):
    """A path of states through the trace, or None."""
    cands = trace_states(o, r)
    if not cands:
        return None
    paths = [[a] for a in cands[0] if a in o.init]
    for c in cands[1:]:
        paths = [p + [b] for p in paths for b in c
                 if any(b in o.succ[(p[-1], i)] for i in range(len(o.inputs)))]
    return paths[0] if paths else None


def fail(model, what, detail):
    print("DISAGREEMENT: %s\n%s\nmodel:\n%s" % (what, detail, model.smv()))
    sys.exit(1)


def model_files(m, tmp, n):
    """The oracle of m, its paths, m written to tmp/m<n>.smv, its reachable
    states and its latches as atoms: (oracle, paths, path, reach, atoms)."""
    o = Oracle(m)
    paths = Paths(o)
    path = os.path.join(tmp, "m%d.smv" % n)
    with open(path, "w") as f:
        f.write(m.smv())
    reach, _ = o.reachable()
    return o, paths, path, reach, [("var", v) for v in m.latches]


def small_models(args, program, prefix, check_model):
    """check_model(program, m, rng, tmp, n) on args.models small models
    drawn from args.seed, written to the --keep folder (if any) or a
    temporary one, which is left after a failure."""
    rng = random.Random(args.seed)
    with Scratch(getattr(args, "keep", None), prefix, keep_failed=True) as work:
        for n in range(args.models):
            check_model(program, small_model(rng), rng, work.path, n)


def check_model(driver, m, rng, tmp, n):
    o, paths, path, reach, cur = model_files(m, tmp, n)

    # Shortest distance from the initial states to every state.
    dist = {a: 0 for a in o.init}
    frontier = list(o.init)
    while frontier:
        nxt = []
        for a in frontier:
            for b in range(len(o.inputs)):
                for c in o.succ[(a, b)]:
                    if c not in dist:
                        dist[c] = dist[a] + 1
                        nxt.append(c)
        frontier = nxt

    lines, expect = [], []
    complete = len(o.states) + 1
    for _ in range(3):
        p = rand_expr(rng, cur, 2)
        bad = [a for a in reach if not value(p, o.states[a], {})]
        holds = not bad
        shortest = None if holds else min(dist[a] for a in bad) + 1
        for s in STRATEGIES:
            if s == "bdd-bmc":
                lines.append("!set check_invar_bddbmc_threshold %d" % rng.randint(0, 3))
                lines.append("!set bmc_invar_alg een-sorensson")
                lines.append("!set bmc_length %d" % complete)
            lines.append("invar %s %s" % (s, text(p)))
            expect.append(("invar", s, p, holds, shortest))
        lines.append("invar_bmc een %d %s" % (complete, text(p)))
        expect.append(("een", None, p, holds, shortest))
        lines.append("invar_bmc classic %s" % text(p))
        expect.append(("classic", None, p, holds, shortest))
        lines.append("invar_inc zigzag %d %s" % (complete, text(p)))
        expect.append(("een", "zigzag", p, holds, shortest))
        step = rng.randint(1, 3)
        lines.append("invar_inc falsification %d %d %s" % (complete, step, text(p)))
        expect.append(("falsification", step, p, holds, shortest))
        closure = rng.choice(("forward", "backward"))
        lines.append("invar_inc dual %d %s %s" % (complete, closure, text(p)))
        expect.append(("dual", closure, p, holds, shortest))
    for _ in range(4):
        f = rand_ltl(rng, cur, 3, rng.random() < 0.5)
        k = rng.randint(0, 3)
        loop = rng.choice(("*", "X", "*", str(rng.randint(0, 2)), "-1"))
        verb = rng.choice(("ltl_bmc", "ltl_inc"))
        lines.append("%s %d %s %s" % (verb, k, loop, ltl_text(f)))
        expect.append(("ltl", (k, loop), f, None, None))
        if SOLVER:
            dump = os.path.join(tmp, "d%d_%d" % (n, len(lines)))
            lines.append("gen_ltl %d %s %s %s" % (k, loop, dump, ltl_text(f)))
            expect.append(("dump", (k, loop, dump + ".dimacs"), f, None, None))

    results, proc = run_driver(driver, path, lines, tmp)
    if len(results) != len(expect):
        fail(m, "driver answered %d of %d checks" % (len(results), len(expect)),
             proc.stdout[-3000:] + proc.stderr[-2000:])
    for (kind, arg, f, holds, shortest), r in zip(expect, results):
        TALLY[(kind, r["status"])] = TALLY.get((kind, r["status"]), 0) + 1
        label = "%s %s %s" % (kind, arg, text(f) if kind not in ("ltl", "dump") else ltl_text(f))
        if kind == "ltl":
            k, loop = arg
            neg = nnf(f, True)
            first = first_witness(paths, f, loop, k)
            got = r["status"]
            if first is None:
                if got != "Unchecked":
                    fail(m, label, "expected no counterexample up to %d, got %s" % (k, got))
                continue
            if got != "False" or r["len"] != first + 1:
                fail(m, label, "expected a counterexample at bound %d, got %s of %d states" % (first, got, r["len"]))
            p = replay(o, r)
            if p is None:
                fail(m, label, "the BMC trace is not a path of the model: %s" % r["S"])
            if not paths.witness_on(p, neg, loops_for(loop, first)):
                fail(m, label, "the BMC trace does not violate the formula: %s" % r["S"])
            continue
        if kind == "dump":
            k, loop, dump = arg
            loops = loops_for(loop, k)
            if loop not in ("*", "X") and not (0 <= loops[0] < k):
                continue
            want = any(paths.witness_on(p, nnf(f, True), loops) for p in paths.paths(k))
            sat = explicit.solve_dimacs(SOLVER, dump)
            if sat is None:
                fail(m, label, "%s gave no answer on the dump %s" % (SOLVER[0], dump))
            if sat != want:
                fail(m, label, "%s finds the dump of bound %d %s" % (
                    SOLVER[0], k, "satisfiable" if sat else "unsatisfiable"))
            continue
        got = r["status"]
        if kind == "dual" and arg == "backward" and m.inputs:
            if got != "Unchecked":
                fail(m, label, "backward dual on a model with inputs answered %s" % got)
            continue
        if kind == "falsification":
            if holds:
                if got != "Unchecked":
                    fail(m, label, "falsification answered %s on a true invariant" % got)
                continue
            if got != "False" or r["len"] != shortest:
                fail(m, label, "expected a counterexample of %d states, got %s of %d" % (shortest, got, r["len"]))
            p = replay(o, r)
            if p is None or value(f, o.states[p[-1]], {}):
                fail(m, label, "the falsification trace is no path to a bad state: %s" % r["S"])
            continue
        if kind == "classic":
            if got == "True" and not holds:
                fail(m, label, "classic induction proved a false invariant")
            if got == "Unchecked" and r["len"] != 2:
                fail(m, label, "failed induction without its two-state trace")
            if got not in ("True", "Unchecked"):
                fail(m, label, "classic induction answered %s" % got)
            continue
        want = "True" if holds else "False"
        if got != want:
            fail(m, label, "expected %s, got %s" % (want, got))
        if holds:
            continue
        p = replay(o, r)
        if p is None:
            fail(m, label, "the counterexample is not a path from an initial state: %s" % r["S"])
        if value(f, o.states[p[-1]], {}):
            fail(m, label, "the counterexample ends in a good state: %s" % r["S"])
        if r["len"] != shortest:
            fail(m, label, "counterexample of %d states, the shortest has %d" % (r["len"], shortest))


dimacs_solver = explicit.dimacs_solver


def small_model(rng):
    """A random model cut to three latches and one input; what referred to
    the latches and inputs cut away is dropped."""
    m = Model(rng)
    m.latches = m.latches[:3]
    m.inputs = m.inputs[:1]
    names = set(m.latches) | set(m.inputs)

    def ok(e):
        if e is None:
            return True
        if e[0] in ("var", "next"):
            return e[1] in names
        if e[0] == "const":
            return True
        return all(ok(a) for a in e[1:])

    m.init = m.init if ok(m.init) else None
    m.invar = m.invar if ok(m.invar) else None
    m.trans = m.trans if ok(m.trans) else None
    m.assign = {v: e for v, e in m.assign.items() if v in names and ok(e)}
    m.justice = [j for j in m.justice if ok(j)]
    return m


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--driver", required=True)
    ap.add_argument("--models", type=int, default=30)
    ap.add_argument("--seed", type=int, default=20261215)
    ap.add_argument("--keep")
    args = ap.parse_args()
    # A build of the program alone has no driver: say so and skip.
    if not os.access(args.driver, os.X_OK):
        print("SKIP: no check driver at %s (build the target check_driver)" % args.driver)
        return 77
    global SOLVER
    SOLVER = dimacs_solver()
    if SOLVER is None:
        print("no cadical or picosat: DIMACS dumps are not cross-checked")
    small_models(args, args.driver, "check_enum_", check_model)
    print("%d models agree: %s" % (args.models, ", ".join(
        "%s %s %d" % (k[0], k[1], v) for k, v in sorted(TALLY.items()))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
