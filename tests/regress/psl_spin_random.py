#!/usr/bin/env python3
"""PSL verdicts of the automata against spin as a peer.

Random small models with one initial state and random PSL properties
without next operators that translate to LTL. Each model is enumerated by
the test itself and written in Promela with the state packed into one
integer and each step one assignment (the guard's stutter is invisible to
next-free properties); spin -f writes the never claim of the negated LTL
form, and pan's acceptance-cycle search gives the verdict. It must equal
the BDD check_pslspec, the BDD check_ltlspec of the Buchi automaton that
abw_psl_to_smv -b writes for the negation beside the model, and the
automaton BMC sugar_check_pslspec_bmc (a counterexample exactly when spin
finds one). Skipped when spin or a C compiler is missing. Ends with
"N passed, N failed".

Usage: psl_spin_random.py --qorvy PATH [--models N] [--props N] [--seed S]
"""

import argparse
import itertools
import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import psl_bmc_random as prb  # noqa: E402
import psl_buchi_random as pbr  # noqa: E402

K = 14


class Model:
    """Booleans a, b (and c) and x in 0..2; expressions are tuples."""

    def __init__(self, rng):
        self.rng = rng
        self.bools = ["a", "b", "c"][:rng.randint(1, 3)]
        self.has_x = rng.random() < 0.6
        self.init = {v: rng.random() < 0.5 for v in self.bools}
        self.next = {}
        for v in self.bools:
            self.next[v] = None if rng.random() < 0.3 else self.expr(2)
        self.x_cond = self.expr(1)

    def atoms(self):
        out = [("var", v) for v in self.bools]
        if self.has_x:
            out += [("xeq", k) for k in range(3)]
        return out

    def expr(self, depth):
        r = self.rng
        if depth == 0 or r.random() < 0.4:
            e = r.choice(self.atoms())
            return ("not", e) if r.random() < 0.3 else e
        return (r.choice(["and", "or"]), self.expr(depth - 1), self.expr(depth - 1))

    def smv_expr(self, e):
        if e[0] == "var":
            return e[1]
        if e[0] == "xeq":
            return "x = %d" % e[1]
        if e[0] == "not":
            return "!(%s)" % self.smv_expr(e[1])
        return "(%s %s %s)" % (self.smv_expr(e[1]), "&" if e[0] == "and" else "|", self.smv_expr(e[2]))

    def value(self, e, s):
        if e[0] == "var":
            return s[e[1]]
        if e[0] == "xeq":
            return s["x"] == e[1]
        if e[0] == "not":
            return not self.value(e[1], s)
        a, b = self.value(e[1], s), self.value(e[2], s)
        return (a and b) if e[0] == "and" else (a or b)

    def smv(self):
        lines = ["MODULE main", "VAR"] + ["  %s : boolean;" % v for v in self.bools]
        if self.has_x:
            lines.append("  x : 0..2;")
        lines.append("ASSIGN")
        for v in self.bools:
            lines.append("  init(%s) := %s;" % (v, "TRUE" if self.init[v] else "FALSE"))
            if self.next[v] is not None:
                lines.append("  next(%s) := %s;" % (v, self.smv_expr(self.next[v])))
        if self.has_x:
            lines.append("  init(x) := 0;")
            lines.append("  next(x) := case %s : (x + 1) mod 3; TRUE : {x, 0}; esac;" % self.smv_expr(self.x_cond))
        return "\n".join(lines) + "\n"

    def names(self):
        return self.bools + (["x"] if self.has_x else [])

    def initial(self):
        s = dict(self.init)
        if self.has_x:
            s["x"] = 0
        return s

    def successors(self, s):
        choices = []
        for v in self.bools:
            choices.append([self.value(self.next[v], s)] if self.next[v] is not None else [False, True])
        if self.has_x:
            choices.append([(s["x"] + 1) % 3] if self.value(self.x_cond, s) else sorted({s["x"], 0}))
        for combo in itertools.product(*choices):
            yield dict(zip(self.names(), combo))


def formula(rng, m, depth):
    """(PSL text, LTL text for spin over p<i>) without next operators."""
    def atom():
        e = m.expr(1)
        return m.smv_expr(e), e

    if depth == 0 or rng.random() < 0.25:
        text, e = atom()
        return text, ("B", e)
    kind = rng.randint(0, 9)
    f = lambda: formula(rng, m, depth - 1)
    if kind == 0:
        t, l = f()
        return "!(%s)" % t, ("not", l)
    if kind in (1, 2):
        (t1, l1), (t2, l2) = f(), f()
        op = rng.choice(["&", "|", "->"])
        return "(%s %s %s)" % (t1, op, t2), (op, l1, l2)
    if kind in (3, 4):
        t, l = f()
        # Parenthesised whole: a unary temporal operator takes all that follows.
        return ("(always (%s))" % t, ("G", l)) if kind == 3 else ("(eventually! (%s))" % t, ("F", l))
    if kind == 5:
        (t1, l1), (t2, l2) = f(), f()
        return "(%s until! %s)" % (t1, t2), ("U", l1, l2)
    if kind == 6:
        (t1, l1), (t2, l2) = f(), f()
        return "(%s until %s)" % (t1, t2), ("W", l1, l2)
    if kind == 7:
        t, l = f()
        return "(G (F (%s)))" % t, ("G", ("F", l))
    if kind == 8:
        (t1, l1), (t2, l2) = f(), f()
        return "(%s <-> %s)" % (t1, t2), ("<->", l1, l2)
    t, l = f()
    at, ae = atom()
    return "(always (%s -> eventually! (%s)))" % (at, t), ("G", ("->", ("B", ae), ("F", l)))


def spin_text(l, props):
    """The LTL of spin over propositions p<i>, one per Boolean subformula."""
    if l[0] == "B":
        key = repr(l[1])
        if key not in props:
            props[key] = (len(props), l[1])
        return "p%d" % props[key][0]
    if l[0] == "not":
        return "!(%s)" % spin_text(l[1], props)
    if l[0] in ("G", "F"):
        return "%s(%s)" % ("[]" if l[0] == "G" else "<>", spin_text(l[1], props))
    a, b = spin_text(l[1], props), spin_text(l[2], props)
    if l[0] == "&":
        return "(%s && %s)" % (a, b)
    if l[0] == "|":
        return "(%s || %s)" % (a, b)
    if l[0] in ("->", "<->"):
        return "(%s %s %s)" % (a, l[0], b)
    if l[0] == "U":
        return "(%s U %s)" % (a, b)
    return "((%s U %s) || [](%s))" % (a, b, a)


def spin_verdict(m, ltl, work):
    """'true' when pan finds no acceptance cycle of the never claim of !ltl."""
    props = {}
    text = spin_text(ltl, props)
    states, index = [], {}

    def key(s):
        return tuple(s[v] for v in m.names())
    s0 = m.initial()
    index[key(s0)] = 0
    states.append(s0)
    edges = []
    i = 0
    while i < len(states):
        succ = []
        for t in m.successors(states[i]):
            if key(t) not in index:
                index[key(t)] = len(states)
                states.append(t)
            succ.append(index[key(t)])
        edges.append(sorted(set(succ)))
        i += 1
    lines = ["int s = 0;"]
    for _, (n, e) in sorted(props.items(), key=lambda kv: kv[1][0]):
        holds = [str(j) for j, st in enumerate(states) if m.value(e, st)]
        lines.append("#define p%d (%s)" % (n, " || ".join("s == %s" % j for j in holds) if holds else "false"))
    lines.append("active proctype model() {")
    lines.append("  do")
    for j, succ in enumerate(edges):
        lines.append("  :: s == %d -> if %s fi" % (j, " ".join(":: s = %d" % t for t in succ)))
    lines.append("  od")
    lines.append("}")
    never = subprocess.run(["spin", "-f", "!(%s)" % text], capture_output=True, text=True, timeout=60).stdout
    with open(os.path.join(work, "m.pml"), "w") as f:
        f.write("\n".join(lines) + "\n" + never)
    subprocess.run(["spin", "-a", "m.pml"], cwd=work, capture_output=True, timeout=60, check=True)
    subprocess.run(["cc", "-w", "-O0", "-DNOREDUCE", "-o", "pan", "pan.c"], cwd=work, capture_output=True,
                   timeout=120, check=True)
    out = subprocess.run(["./pan", "-a"], cwd=work, capture_output=True, text=True, timeout=120).stdout
    if "errors: 0" in out:
        return "true"
    if "errors:" in out:
        return "false"
    return "none"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--models", type=int, default=4)
    ap.add_argument("--props", type=int, default=4)
    ap.add_argument("--seed", type=int, default=111)
    args = ap.parse_args()
    if shutil.which("spin") is None or shutil.which("cc") is None:
        print("spin or cc missing: skipped")
        print("0 passed, 0 failed")
        return 0
    if os.environ.get("QORVY_SWEEPS"):
        args.models *= 5
    rng = random.Random(args.seed)
    passed = failed = 0

    def check(ok, what):
        nonlocal passed, failed
        if ok:
            passed += 1
        else:
            failed += 1
            print("FAIL " + what)

    with tempfile.TemporaryDirectory() as work:
        for mi in range(args.models):
            m = Model(rng)
            smv = m.smv()
            props = [formula(rng, m, 2) for _ in range(args.props)]
            bdd_cmds, bmc_cmds = ["go"], ["go_bmc"]
            for j, (psl, _) in enumerate(props):
                nbw = os.path.join(work, "b%d_%d.smv" % (mi, j))
                bdd_cmds += ["echo MARK%d" % (2 * j), 'check_pslspec -p "%s"' % psl,
                             'abw_psl_to_smv -b -l -p "!(%s)" -o %s' % (psl, nbw)]
                bmc_cmds += ["echo MARK%d" % (2 * j + 1), 'sugar_check_pslspec_bmc -k %d -p "%s"' % (K, psl)]
            bdd_secs = prb.sections(prb.run(args.qorvy, smv, bdd_cmds, work), 2 * len(props))
            bmc_secs = prb.sections(prb.run(args.qorvy, smv, bmc_cmds, work), 2 * len(props))
            secs = [bdd_secs[i] if i % 2 == 0 else bmc_secs[i] for i in range(2 * len(props))]
            for j, (psl, ltl) in enumerate(props):
                where = "model %d, %s" % (mi, psl)
                peer = spin_verdict(m, ltl, work)
                if peer == "none":
                    check(False, "%s: pan gave no verdict" % where)
                    continue
                bdd = prb.verdict(secs[2 * j])[0]
                check(bdd == peer, "%s: check_pslspec %s, spin %s\n%s" % (where, bdd, peer, smv))
                bmc_false = any(l.strip().endswith("is false") for l in secs[2 * j + 1])
                check(bmc_false == (peer == "false"),
                      "%s: sugar_check_pslspec_bmc found a counterexample: %s, spin %s" % (where, bmc_false, peer))
                nbw = os.path.join(work, "b%d_%d.smv" % (mi, j))
                if not os.path.exists(nbw):
                    check(False, "%s: abw_psl_to_smv -b wrote nothing" % where)
                    continue
                out = prb.run(args.qorvy, pbr.beside(smv, open(nbw).read()), ["go", "echo MARK0", "check_ltlspec"],
                              work)
                got = prb.verdict(prb.sections(out, 1)[0])[0]
                check(got == peer, "%s: Buchi automaton of the negation %s, spin %s" % (where, got, peer))
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
