#!/usr/bin/env python3
"""Cross-check of the BDD CTL checker against an explicit fair-CTL evaluator.

Writes the small random Boolean models of fsm_enum.py (latches, inputs,
INIT/INVAR/TRANS, next assignments, JUSTICE) with a table of random CTL
formulas (EX, AX, EU, AU, EF, AF, EG, AG, the bounded forms, Boolean
connectives), runs qorvy in batch mode and compares each verdict with an
explicit evaluation: fair states and EG by strongly connected components of
the state-input graph, the other operators by explicit fixpoints. Every
counterexample printed for a false verdict is replayed on the explicit
graph: it must start in a fair initial state where the formula fails, each
step must be a transition under the inputs shown, and for the shapes AG p,
AX p, AF p and A[p U q] the trace must witness the failure (a state
violating p, a lasso avoiding p that visits every justice set, ...).

  ctl_enum.py --qorvy PATH [--models N] [--seed S] [--keep DIR]

Exits 1 on the first disagreement, after printing the model and both
answers; 77 (skipped) when the binary cannot check CTL properties.
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fsm_enum  # noqa: E402
import qorvy_session  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
import explicit  # noqa: E402
from explicit import FairCtl, fair_states  # noqa: E402
from sweep import Scratch, model_args  # noqa: E402

# ---- Formulas ---------------------------------------------------------------
# ("atom", expr) a propositional fsm_enum expression over the latches,
# ("not", f), (op, f, g) for and/or/imp, (U, f) for the unary CTL operators,
# ("EU"/"AU", f, g), ("EBF"/"ABF"/"EBG"/"ABG", m, n, f), ("EBU"/"ABU", m, n, f, g).

VARIANTS = ((), ("-coi",), ("-df",), ("-mono",), ("-iwls95", "100"))

UNARY = ("EX", "AX", "EF", "AF", "EG", "AG")


def rand_formula(rng, atoms, depth):
    if depth == 0 or rng.random() < 0.25:
        return ("atom", fsm_enum.rand_expr(rng, atoms, 1))
    r = rng.random()
    if r < 0.1:
        return ("not", rand_formula(rng, atoms, depth - 1))
    if r < 0.25:
        return (rng.choice(("and", "or", "imp")), rand_formula(rng, atoms, depth - 1),
                rand_formula(rng, atoms, depth - 1))
    if r < 0.65:
        return (rng.choice(UNARY), rand_formula(rng, atoms, depth - 1))
    if r < 0.8:
        return (rng.choice(("EU", "AU")), rand_formula(rng, atoms, depth - 1), rand_formula(rng, atoms, depth - 1))
    m = rng.randint(0, 2)
    n = m + rng.randint(0, 2)
    if r < 0.92:
        return (rng.choice(("EBF", "ABF", "EBG", "ABG")), m, n, rand_formula(rng, atoms, depth - 1))
    return (rng.choice(("EBU", "ABU")), m, n, rand_formula(rng, atoms, depth - 1), rand_formula(rng, atoms, depth - 1))


def ftext(f):
    return explicit.ftext(f, fsm_enum.text, "%s %s")


# ---- Explicit fair CTL ------------------------------------------------------

class Graph(FairCtl):
    """The reachable part of an fsm_enum.Oracle as a state-input graph."""

    def __init__(self, oracle):
        self.o = oracle
        self.reach, _ = oracle.reachable()
        self.initial = oracle.init
        self.n_in = len(oracle.inputs)
        self.succ = oracle.succ

    def pair_holds(self, j, a, b):
        cur = dict(self.o.states[a])
        cur.update(self.o.inputs[b])
        return fsm_enum.value(j, cur, {})

    def atom(self, e, a):
        return fsm_enum.value(e, self.o.states[a], {})

    def post(self, a):
        return set().union(*(self.succ[(a, b)] for b in range(self.n_in)))

    def eg(self, f):
        """States of the reachable part with a fair path inside f: the
        pairs of f-states that reach a fair strongly connected component of
        the graph restricted to f."""
        nodes = [(a, b) for a in sorted(self.reach & f) for b in range(self.n_in)
                 if any(c in f for c in self.succ[(a, b)])]
        node_set = set(nodes)
        edges = {n: [(c, d) for c in sorted(self.succ[n]) for d in range(self.n_in) if (c, d) in node_set]
                 for n in nodes}
        just = [lambda n, j=j: self.pair_holds(j, *n) for j in self.o.justice]
        return {n[0] for n in fair_states(nodes, edges, just)}


# ---- Running qorvy and reading its answers ----------------------------------

def parse(out):
    """The verdicts in order, each with its trace: None or (inputs, state)
    per step, the input None at the first step and every value filled in."""
    results = explicit.read_traces(out)
    for r in results:
        if r["trace"] is not None:
            states, inputs, _ = r["trace"]
            r["trace"] = list(zip(inputs, states))
    return results


def replay(graph, model, f, steps):
    """Problems of a counterexample for f (empty when it is sound)."""
    o = graph.o
    index = {k: n for n, k in enumerate(o.keys)}
    problems = []
    states = []
    for inputs, st in steps:
        if set(st) != set(model.latches):
            return ["a trace state does not assign every latch: %s" % st]
        states.append(index.get(tuple(st[v] for v in model.latches)))
    if any(a is None for a in states):
        return ["a trace state violates the invariant"]
    if states[0] not in o.init:
        problems.append("the trace does not start in an initial state")
    if states[0] not in graph.fair():
        problems.append("the trace starts in a state without a fair path")
    if states[0] in graph.sat(f):
        problems.append("the formula holds in the first state of the trace")
    in_idx = []
    for k in range(1, len(states)):
        inputs = steps[k][0] or {}
        cands = [b for b, i in enumerate(o.inputs) if all(i[v] == inputs[v] for v in inputs)]
        ok = [b for b in cands if states[k] in o.succ[(states[k - 1], b)]]
        if set(inputs) != set(model.inputs):
            problems.append("step %d does not give every input" % (k + 1))
        if not ok:
            problems.append("step %d is not a transition" % (k + 1))
            return problems
        in_idx.append(ok[0])
    # A nested explanation may go on after the witness of the top operator,
    # so the witness is a prefix of the trace (a lasso is the whole trace:
    # EG is explained without recursion).
    R = graph.reach
    fair = graph.fair()
    k = f[0]
    if k == "AG":
        bad = R - graph.sat(f[1])
        if not any(a in bad and a in fair for a in states):
            problems.append("AG: no fair state of the trace violates the operand")
    elif k == "AX":
        if len(states) < 2 or states[1] in graph.sat(f[1]) or states[1] not in fair:
            problems.append("AX: the second state is not a fair state violating the operand")
    elif k in ("AF", "AU"):
        q = graph.sat(f[1] if k == "AF" else f[2])
        ended = False
        if k == "AU":
            not_p = R - graph.sat(f[1])
            for j, a in enumerate(states):
                if a in q:
                    break
                if a in not_p and a in fair:
                    ended = True
                    break
        if not ended:
            if any(a in q for a in states):
                problems.append("%s: a state of the lasso satisfies the awaited operand" % k)
            loops = [j for j in range(len(states) - 1) if states[j] == states[-1]]
            if not loops:
                problems.append("%s: the trace neither closes a loop nor reaches a violation" % k)
            elif not any(all(any(graph.pair_holds(jc, states[t], in_idx[t]) for t in range(j, len(states) - 1))
                             for jc in o.justice) for j in loops):
                problems.append("%s: the loop of the trace misses a justice set" % k)
    return problems


def run_batch(qorvy, path, flags=()):
    p = qorvy_session.batch(qorvy, path, flags)
    return p.returncode, p.stdout, p.stderr


def available(qorvy):
    with qorvy_session.model_file("MODULE main\nVAR b : boolean;\nSPEC AG (b | !b)\n") as path:
        return "is true" in run_batch(qorvy, path)[1]


def main():
    args = model_args(30, 20261215, [(("--formulas",), dict(type=int, default=12))])
    if not available(args.qorvy):
        print("skipped: this qorvy does not check CTL properties")
        return 77
    rng = random.Random(args.seed)
    with Scratch(args.keep, "ctl_enum_") as work:
        return check_models(args, rng, work.path)


def check_models(args, rng, tmp):
    checked = false_seen = traces = 0
    for n in range(args.models):
        m = fsm_enum.Model(rng)
        atoms = [("var", v) for v in m.latches]
        formulas = [rand_formula(rng, atoms, rng.randint(1, 3)) for _ in range(args.formulas)]
        text = m.smv() + "".join("SPEC %s\n" % ftext(f) for f in formulas)
        path = os.path.join(tmp, "m%03d.smv" % n)
        with open(path, "w") as fh:
            fh.write(text)
        graph = Graph(fsm_enum.Oracle(m))
        # Options that change how the answer is computed, not the answer:
        # machines of the cone, fixpoints over all states, one cluster.
        flags = VARIANTS[n % len(VARIANTS)]
        oracle = graph.o
        if "-coi" in flags and (oracle.without_successors() or not oracle.init):
            # Dropping the constraints outside the cone keeps the answers
            # only on total machines: a deadlock elsewhere empties the
            # fair states of the whole model, not those of the cone.
            flags = ()
        rc, out, err = run_batch(args.qorvy, path, flags)
        results = parse(out)
        problems = []
        if rc != 0 or len(results) != len(formulas):
            problems.append("expected %d verdicts (exit 0), got %d (exit %d)" % (len(formulas), len(results), rc))
        for k, (f, r) in enumerate(zip(formulas, results)):
            want = graph.holds(f)
            checked += 1
            if r["verdict"] != want:
                problems.append("SPEC %d %s: expected %s, got %s" % (k, ftext(f), want, r["verdict"]))
                continue
            if want:
                if r["trace"] is not None:
                    problems.append("SPEC %d: a true property printed a trace" % k)
                continue
            false_seen += 1
            if not r["trace"]:
                problems.append("SPEC %d: no counterexample" % k)
                continue
            traces += 1
            if "-coi" in flags:
                # The trace shows the cone's variables only.
                continue
            for p in replay(graph, m, f, r["trace"]):
                problems.append("SPEC %d %s: %s" % (k, ftext(f), p))
        if problems:
            print("MODEL %s (options %s):\n%s" % (path, " ".join(flags), text))
            for p in problems:
                print("  " + p)
            print(out[-4000:])
            print(err[-2000:])
            return 1
    print("%d models, %d formulas, %d false, %d traces; all agree" % (args.models, checked, false_seen, traces))
    return 0


if __name__ == "__main__":
    sys.exit(main())
