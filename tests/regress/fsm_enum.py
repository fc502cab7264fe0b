#!/usr/bin/env python3
"""Cross-check of the BDD machine against explicit enumeration.

Writes small random Boolean models (latches, inputs, INIT/INVAR/TRANS,
next assignments, JUSTICE), enumerates their state graphs in Python and
compares with qorvy's reports: the number of reachable states and the
diameter (print_reachable_states, also after compute_reachable -k in steps),
totality and deadlock-freedom (check_fsm) and the number of fair states
(print_fair_states, explicit strongly connected components), under each
partition method.

  fsm_enum.py --qorvy PATH [--models N] [--seed S] [--keep DIR]

Exits 1 on the first disagreement, after printing the model and both
answers; 77 (skipped) when the binary has no build_model command.
"""

import itertools
import os
import random
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
from explicit import fair_states  # noqa: E402
from sweep import Scratch, model_args  # noqa: E402
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qorvy_session  # noqa: E402

METHODS = ("Monolithic", "Threshold", "Iwls95CP")


# ---- Expressions ------------------------------------------------------------
# An expression is a tuple: ("var", name), ("next", name), ("const", bool),
# ("not", e), (op, a, b) for op in and/or/xor/iff/imp.

def rand_expr(rng, atoms, depth):
    if depth == 0 or rng.random() < 0.3:
        if rng.random() < 0.08:
            return ("const", rng.random() < 0.5)
        return rng.choice(atoms)
    if rng.random() < 0.2:
        return ("not", rand_expr(rng, atoms, depth - 1))
    op = rng.choice(("and", "or", "xor", "iff", "imp", "and"))
    return (op, rand_expr(rng, atoms, depth - 1), rand_expr(rng, atoms, depth - 1))


def text(e):
    kind = e[0]
    if kind == "var":
        return e[1]
    if kind == "next":
        return "next(%s)" % e[1]
    if kind == "const":
        return "TRUE" if e[1] else "FALSE"
    if kind == "not":
        return "!(%s)" % text(e[1])
    sym = {"and": "&", "or": "|", "xor": "xor", "iff": "<->", "imp": "->"}[kind]
    return "(%s %s %s)" % (text(e[1]), sym, text(e[2]))


def value(e, cur, nxt):
    kind = e[0]
    if kind == "var":
        return cur[e[1]]
    if kind == "next":
        return nxt[e[1]]
    if kind == "const":
        return e[1]
    if kind == "not":
        return not value(e[1], cur, nxt)
    a, b = value(e[1], cur, nxt), value(e[2], cur, nxt)
    return {"and": a and b, "or": a or b, "xor": a != b, "iff": a == b, "imp": (not a) or b}[kind]


# ---- Models -----------------------------------------------------------------

class Model:
    def __init__(self, rng):
        self.latches = ["b%d" % k for k in range(rng.randint(1, 4))]
        self.inputs = ["i%d" % k for k in range(rng.randint(0, 2))]
        cur = [("var", v) for v in self.latches]
        ins = [("var", v) for v in self.inputs]
        nxt = [("next", v) for v in self.latches]
        self.init = rand_expr(rng, cur, 2) if rng.random() < 0.8 else None
        self.invar = rand_expr(rng, cur, 2) if rng.random() < 0.25 else None
        self.trans = rand_expr(rng, cur + ins + nxt + nxt, 3) if rng.random() < 0.8 else None
        # Some latches get a next assignment instead.
        self.assign = {}
        for v in self.latches:
            if rng.random() < 0.4:
                self.assign[v] = rand_expr(rng, cur + ins, 2)
        self.justice = [rand_expr(rng, cur + (ins if rng.random() < 0.3 else []), 1)
                        for _ in range(rng.randint(0, 2))]

    def smv(self):
        lines = ["MODULE main"]
        lines.append("VAR")
        for v in self.latches:
            lines.append("  %s : boolean;" % v)
        if self.inputs:
            lines.append("IVAR")
            for v in self.inputs:
                lines.append("  %s : boolean;" % v)
        if self.assign:
            lines.append("ASSIGN")
            for v, e in self.assign.items():
                lines.append("  next(%s) := %s;" % (v, text(e)))
        if self.init is not None:
            lines.append("INIT %s" % text(self.init))
        if self.invar is not None:
            lines.append("INVAR %s" % text(self.invar))
        if self.trans is not None:
            lines.append("TRANS %s" % text(self.trans))
        for j in self.justice:
            lines.append("JUSTICE %s" % text(j))
        return "\n".join(lines) + "\n"


def assignments(names):
    for bits in itertools.product((False, True), repeat=len(names)):
        yield dict(zip(names, bits))


class Oracle:
    """The explicit state graph of a model."""

    def __init__(self, m):
        self.states = [s for s in assignments(m.latches)
                       if m.invar is None or value(m.invar, s, {})]
        self.inputs = list(assignments(m.inputs))
        key = lambda s: tuple(s[v] for v in m.latches)
        self.keys = [key(s) for s in self.states]
        index = {k: n for n, k in enumerate(self.keys)}
        self.succ = {}  # (state, input) -> set of states
        for a, s in enumerate(self.states):
            for b, i in enumerate(self.inputs):
                cur = dict(s)
                cur.update(i)
                out = set()
                for c, t in enumerate(self.states):
                    if m.trans is not None and not value(m.trans, cur, t):
                        continue
                    if any(value(e, cur, {}) != t[v] for v, e in m.assign.items()):
                        continue
                    out.add(c)
                self.succ[(a, b)] = out
        self.init = [a for a, s in enumerate(self.states) if m.init is None or value(m.init, s, {})]
        self.justice = m.justice
        self.model = m
        self.total_states = 2 ** len(m.latches)

    def reachable(self):
        """The reachable states and the number of BFS layers."""
        seen = set(self.init)
        frontier = set(self.init)
        layers = 1 if seen else 0
        while frontier:
            new = set()
            for a in frontier:
                for b in range(len(self.inputs)):
                    new |= self.succ[(a, b)]
            new -= seen
            if not new:
                break
            seen |= new
            frontier = new
            layers += 1
        return seen, layers

    def without_successors(self):
        return {a for a in range(len(self.states))
                if all(not self.succ[(a, b)] for b in range(len(self.inputs)))}

    def fair_states(self):
        reach, _ = self.reachable()
        nodes = [(a, b) for a in sorted(reach) for b in range(len(self.inputs)) if self.succ[(a, b)]]
        node_set = set(nodes)
        edges = {n: [(c, d) for c in self.succ[n] for d in range(len(self.inputs)) if (c, d) in node_set]
                 for n in nodes}
        m = self.model

        def holds(j, n):
            cur = dict(self.states[n[0]])
            cur.update(self.inputs[n[1]])
            return value(j, cur, {})

        return {n[0] for n in fair_states(nodes, edges, [lambda n, j=j: holds(j, n) for j in m.justice])}


# ---- Running qorvy ------------------------------------------------------------

def run(qorvy, model_path, commands):
    p = qorvy_session.typed(qorvy, ["read_model -i %s" % model_path, "flatten_hierarchy", "encode_variables"]
                            + commands, timeout=120)
    return p.stdout, p.stderr


def reachable_report(out):
    d = re.findall(r"system diameter: (\d+)", out)
    r = re.findall(r"reachable states: (\S+) \(", out)
    return (int(d[-1]) if d else None), (float(r[-1]) if r else None)


def expected(oracle):
    reach, layers = oracle.reachable()
    no_succ = oracle.without_successors()
    return {"reach": (layers, float(len(reach))), "total": not no_succ,
            "deadlock_free": not (no_succ & reach), "fair": float(len(oracle.fair_states()))}


def compare(want, out, label):
    problems = []
    got = reachable_report(out)
    if got != want["reach"]:
        problems.append("%s: reachable (diameter, count) expected %s, got %s" % (label, want["reach"], got))
    total = "The transition relation is total" in out
    if total != want["total"]:
        problems.append("%s: totality expected %s" % (label, want["total"]))
    if not want["total"]:
        free = "so the machine is deadlock-free" in out
        if free != want["deadlock_free"]:
            problems.append("%s: deadlock-freedom expected %s" % (label, want["deadlock_free"]))
    f = re.findall(r"fair states: (\S+) \(", out)
    if not f or float(f[-1]) != want["fair"]:
        problems.append("%s: fair states expected %d, got %s" % (label, want["fair"], f[-1] if f else None))
    return problems


MARK = "==fsm_enum=="


def check(qorvy, oracle, path, n, rng):
    """One run per model: the first method builds the machine and computes
    the reachable states in steps of k, then the machine is rebuilt under
    each other method and asked directly; every part is compared."""
    want = expected(oracle)
    order = METHODS[n % 3:] + METHODS[:n % 3]
    k = rng.randint(1, 2)
    commands = ["build_model -m %s" % order[0]] + ["compute_reachable -k %d" % k] * 3 + [
        "compute_reachable", "print_reachable_states", "check_fsm", "print_fair_states"]
    for method in order[1:]:
        commands += ["echo %s" % MARK, "build_model -f -m %s" % method, "print_reachable_states", "check_fsm",
                     "print_fair_states"]
    out, err = run(qorvy, path, commands)
    parts = out.split(MARK)
    problems = []
    if len(parts) != len(order):
        problems.append("expected %d reports, got %d" % (len(order), len(parts)))
    for method, part in zip(order, parts):
        label = method + (" (in steps of %d)" % k if method == order[0] else "")
        problems += compare(want, part, label)
    return problems, out + err


def available(qorvy):
    """Whether the binary has the commands that build the BDD machine."""
    with qorvy_session.model_file("MODULE main\nVAR b : boolean;\n") as path:
        out, err = run(qorvy, path, ["build_model"])
    return "unknown command" not in err


def main():
    args = model_args(40, 20240611)
    if not available(args.qorvy):
        print("skipped: this qorvy has no build_model command")
        return 77
    rng = random.Random(args.seed)
    failures = 0
    with Scratch(args.keep, "fsm_enum_", keep_failed=True) as work:
        for n in range(args.models):
            m = Model(rng)
            path = os.path.join(work.path, "m%03d.smv" % n)
            with open(path, "w") as f:
                f.write(m.smv())
            problems, log = check(args.qorvy, Oracle(m), path, n, rng)
            if problems:
                failures += 1
                work.failed = True
                print("MODEL %s:\n%s" % (path, m.smv()))
                for p in problems:
                    print("  " + p)
                print(log)
                break
        print("%d models, %d failed" % (args.models, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
