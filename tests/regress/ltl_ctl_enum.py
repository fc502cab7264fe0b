#!/usr/bin/env python3
"""LTL against CTL, and COMPUTE against breadth-first distances, on the small
random Boolean models of fsm_enum.py.

For each model, a table of LTL formulas that have a CTL equivalent
(G p and AG p, X p and AX p, G (p -> X q) and AG (p -> AX q), F p and AF p,
p U q and A [p U q], G F p and AG AF p, X X p and AX AX p) is checked with
check_ltlspec and the CTL twin with check_ctlspec (some models carry the
vacuous COMPASSION (TRUE, TRUE), which sends LTL through the feasibility
algorithm); both verdicts must equal
the explicit fair-CTL evaluation of ctl_enum.py. A false LTL verdict must
come with a lasso that ctl_enum.py's replay accepts as a counterexample of
the CTL twin (from a fair initial state, transitions of the model, a state
or a fair loop that refutes the operator). MIN [p, q] and MAX [p, q] (check_compute) are compared with
distances computed here on the explicit graph: MIN the length of a shortest
path through fair states from a fair start state to a fair final state, MAX
the most states a path from a start state can visit outside the final set
(infinity when it can stay outside for ever), undefined for empty start or
final sets.

  ltl_ctl_enum.py --qorvy PATH [--models N] [--seed S] [--keep DIR]

Exits 1 on the first disagreement, after printing the model and both
answers; 77 (skipped) when the binary has no check_ltlspec.
"""

import os
import random
import re
import sys
from collections import Counter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ctl_enum  # noqa: E402
import fsm_enum  # noqa: E402
import qorvy_session  # noqa: E402
from sweep import Scratch, model_args  # noqa: E402

# (LTL text, CTL text, CTL formula for the evaluator) from two atoms.
def pairs(p, q):
    P, Q = "(%s)" % fsm_enum.text(p), "(%s)" % fsm_enum.text(q)
    a, b = ("atom", p), ("atom", q)
    return [
        ("G %s" % P, "AG %s" % P, ("AG", a)),
        ("X %s" % P, "AX %s" % P, ("AX", a)),
        ("G (%s -> X %s)" % (P, Q), "AG (%s -> AX %s)" % (P, Q), ("AG", ("imp", a, ("AX", b)))),
        ("F %s" % P, "AF %s" % P, ("AF", a)),
        ("(%s U %s)" % (P, Q), "A [ %s U %s ]" % (P, Q), ("AU", a, b)),
        ("G F %s" % P, "AG AF %s" % P, ("AG", ("AF", a))),
        ("X X %s" % P, "AX AX %s" % P, ("AX", ("AX", a))),
    ]


MARK = "==ltl_ctl_enum %s=="
SEEN = Counter()
VERDICT = re.compile(r"^-- specification .* is (true|false)$")
RESULT = re.compile(r"^-- the result of .* is (\d+|infinity|undefined)$")


def sections(out):
    parts = {}
    cur = None
    for line in out.splitlines():
        while line.startswith("qorvy > "):
            line = line[len("qorvy > "):]
        m = re.match(r"^==ltl_ctl_enum (\w+)== ?$", line)
        if m:
            cur = m.group(1)
            parts[cur] = []
            continue
        if cur is not None:
            parts[cur].append(line)
    return parts


# ---- Running ----------------------------------------------------------------

def session(qorvy, path):
    p = qorvy_session.typed(qorvy, [
        # Answers in the order of the file, not by cone size.
        "read_model -i %s" % path, "set use_coi_size_sorting 0", "go",
        "echo \"%s\"" % (MARK % "ctl"), "check_ctlspec",
        "echo \"%s\"" % (MARK % "ltl"), "check_ltlspec",
        "echo \"%s\"" % (MARK % "compute"), "check_compute",
        "echo \"%s\"" % (MARK % "end")])
    return p.returncode, p.stdout, p.stderr


def available(qorvy):
    with qorvy_session.model_file("MODULE main\nVAR b : boolean;\nLTLSPEC G (b | !b)\n") as path:
        return "is true" in qorvy_session.batch(qorvy, path, timeout=60).stdout


def state_expr(latches, bits):
    e = None
    for v, b in zip(latches, bits):
        lit = ("var", v) if b else ("not", ("var", v))
        e = lit if e is None else ("and", e, lit)
    return e


def minterm(rng, latches):
    return state_expr(latches, [rng.random() < 0.5 for _ in latches])


def function_model(rng):
    """Three latches whose next state is one of two random functions of the
    state, chosen by an input (or one function): long chains and loops, so distances vary."""
    m = fsm_enum.Model.__new__(fsm_enum.Model)
    m.latches = ["b0", "b1", "b2"]
    m.inputs = ["i0"]
    states = [tuple(bool(n >> k & 1) for k in range(3)) for n in range(8)]
    f = {s: rng.choice(states) for s in states}
    g = {s: rng.choice(states) for s in states} if rng.random() < 0.5 else f
    m.assign = {}
    for k, v in enumerate(m.latches):
        def sop(fun):
            terms = [state_expr(m.latches, s) for s in states if fun[s][k]]
            e = ("const", False)
            for t in terms:
                e = t if e == ("const", False) else ("or", e, t)
            return e
        m.assign[v] = ("or", ("and", ("var", "i0"), sop(f)), ("and", ("not", ("var", "i0")), sop(g)))
    m.init = state_expr(m.latches, rng.choice(states)) if rng.random() < 0.7 else None
    m.invar = None
    m.trans = None
    m.justice = [state_expr(m.latches, rng.choice(states))] if rng.random() < 0.3 else []
    return m


def check_model(args, rng, tmp, n):
    m = fsm_enum.Model(rng) if n % 2 == 0 else function_model(rng)
    atoms = [("var", v) for v in m.latches]
    table = []
    for _ in range(2):
        p = fsm_enum.rand_expr(rng, atoms, rng.randint(0, 2))
        q = fsm_enum.rand_expr(rng, atoms, rng.randint(0, 2))
        table.extend(pairs(p, q))
    computes = []
    # Random sets, and single states (whose distances are seldom 0).
    for k in range(3):
        p = minterm(rng, m.latches) if k > 0 else fsm_enum.rand_expr(rng, atoms, rng.randint(0, 1))
        q = minterm(rng, m.latches) if k == 1 else fsm_enum.rand_expr(rng, atoms, rng.randint(0, 1))
        computes.append(("MIN", p, q))
        computes.append(("MAX", p, q))
    text = m.smv()
    if n % 4 == 2:
        # A compassion pair that always holds: LTL then goes through the
        # feasibility algorithm and its witness, with the same answers.
        text += "COMPASSION (TRUE, TRUE)\n"
    text += "".join("SPEC %s\n" % c for _, c, _ in table)
    text += "".join("LTLSPEC %s\n" % l for l, _, _ in table)
    text += "".join("COMPUTE %s [ %s , %s ]\n" % (k, fsm_enum.text(p), fsm_enum.text(q)) for k, p, q in computes)
    path = os.path.join(tmp, "m%03d.smv" % n)
    with open(path, "w") as fh:
        fh.write(text)
    graph = ctl_enum.Graph(fsm_enum.Oracle(m))
    rc, out, err = session(args.qorvy, path)
    parts = sections(out)
    problems = []
    ctl = [VERDICT.match(l).group(1) == "true" for l in parts.get("ctl", []) if VERDICT.match(l)]
    ltl = ctl_enum.parse("\n".join(parts.get("ltl", [])))
    got = [RESULT.match(l).group(1) for l in parts.get("compute", []) if RESULT.match(l)]
    if rc != 0 or len(ctl) != len(table) or len(ltl) != len(table) or len(got) != len(computes):
        problems.append("expected %d CTL, %d LTL and %d COMPUTE answers (exit 0), got %d, %d, %d (exit %d)"
                        % (len(table), len(table), len(computes), len(ctl), len(ltl), len(got), rc))
    for k, ((l, c, f), cv, r) in enumerate(zip(table, ctl, ltl)):
        lv = r["verdict"]
        want = graph.holds(f)
        SEEN["false" if not want else "true"] += 1
        if cv != want:
            problems.append("SPEC %s: expected %s, got %s" % (c, want, cv))
        if lv != want:
            problems.append("LTLSPEC %s: expected %s (as %s), got %s" % (l, want, c, lv))
        elif not lv:
            # The lasso refutes the CTL twin too: a path from a fair
            # initial state with the shape that the twin's operator asks.
            if not r["trace"]:
                problems.append("LTLSPEC %s: no counterexample" % l)
                continue
            problems.extend("LTLSPEC %s: %s" % (l, p)
                            for p in ctl_enum.replay(graph, m, f, r["trace"]))
    for (kind, p, q), g in zip(computes, got):
        start = {a for a in graph.reach if fsm_enum.value(p, graph.o.states[a], {})}
        final = {a for a in graph.reach if fsm_enum.value(q, graph.o.states[a], {})}
        want = graph.min_distance(start, final) if kind == "MIN" else graph.max_distance(start, final)
        SEEN["%s %s" % (kind, want if want in ("0", "infinity", "undefined") else "> 0")] += 1
        if g != want:
            problems.append("COMPUTE %s [ %s , %s ]: expected %s, got %s"
                            % (kind, fsm_enum.text(p), fsm_enum.text(q), want, g))
    if problems:
        print("MODEL %s:\n%s" % (path, text))
        for p in problems:
            print("  " + p)
        print(out[-4000:])
        print(err[-2000:])
        return False
    return True


def main():
    args = model_args(20, 20261216)
    if not available(args.qorvy):
        print("skipped: this qorvy does not check LTL properties")
        return 77
    rng = random.Random(args.seed)
    with Scratch(args.keep, "ltl_ctl_enum_") as work:
        for n in range(args.models):
            if not check_model(args, rng, work.path, n):
                return 1
    print("%d models: LTL, CTL and COMPUTE agree with the explicit graph (%s)"
          % (args.models, ", ".join("%s: %d" % kv for kv in sorted(SEEN.items()))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
