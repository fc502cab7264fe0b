#!/usr/bin/env python3
"""PSL verdicts by automata and BMC against the framework's other engines.

Random small models (Boolean and small-range variables, random transitions)
and random PSL properties. For each property:
  - the BDD check_pslspec, where it accepts the property, gives the verdict;
    sugar_check_pslspec_bmc -k K must find a counterexample exactly when it
    says false (K covers every counterexample of these small models), and
    sugar_pslspec_zigzag_inc_bmc must agree;
  - suffix implications of fixed-length SEREs are checked against the LTL
    rewriting G(a & X b -> X(c & X d)) by the BDD check_ltlspec;
  - every counterexample trace is replayed by execute_partial_traces;
  - the DIMACS dump of each bound (-o) is satisfiable for a peer solver
    exactly when that bound reported a counterexample;
  - ltlspec_zigzag_inc_bmc agrees with check_ltlspec on the LTL twins;
  - the incremental search finds its counterexample at the same depth. The
    framework's check_pslspec_bmc is run too and its depths are counted, not
    compared: a lasso of the product must also close the automaton's state,
    so its first counterexample comes later (a propositional property
    fails at bound 0 there, at bound 2 here).

Usage: psl_bmc_random.py --qorvy PATH [--models N] [--seed S]
"""

import argparse
import glob
import os
import random
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
import explicit  # noqa: E402

K = 14


def run(qorvy, model, commands, workdir):
    return run_with_timeout(qorvy, model, commands, workdir, 600)


def run_with_timeout(qorvy, model, commands, workdir, seconds):
    path = os.path.join(workdir, "m.smv")
    with open(path, "w") as f:
        f.write(model)
    try:
        p = subprocess.run([qorvy, "-int", path], input="\n".join(commands + ["quit"]) + "\n",
                           capture_output=True, text=True, timeout=seconds)
    except subprocess.TimeoutExpired:
        return ""
    # Messages of the error stream stay out of the MARK sections.
    return p.stdout


class Gen:
    def __init__(self, rng):
        self.rng = rng
        self.bools = []
        self.ints = []

    def model(self):
        r = self.rng
        nb = r.randint(1, 3)
        self.bools = ["a", "b", "c"][:nb]
        self.ints = ["x"] if r.random() < 0.7 else []
        lines = ["MODULE main", "VAR"]
        for v in self.bools:
            lines.append("  %s : boolean;" % v)
        for v in self.ints:
            lines.append("  %s : 0..2;" % v)
        lines.append("ASSIGN")
        for v in self.bools:
            if r.random() < 0.5:
                lines.append("  init(%s) := %s;" % (v, r.choice(["TRUE", "FALSE"])))
            choice = r.random()
            # Nondeterminism by leaving next free: go_bmc refuses Boolean
            # variables assigned a set.
            if choice < 0.3:
                pass
            elif choice < 0.6:
                lines.append("  next(%s) := case %s : !%s; TRUE : %s; esac;" %
                             (v, self.bexpr(1), v, self.bexpr(1)))
            else:
                lines.append("  next(%s) := %s;" % (v, self.bexpr(2)))
        for v in self.ints:
            lines.append("  init(%s) := 0;" % v)
            lines.append("  next(%s) := case %s = 2 : {0, 2}; %s : %s + 1; TRUE : {%s, 0}; esac;" %
                         (v, v, self.bexpr(1), v, v))
        if r.random() < 0.25:
            lines.append("FAIRNESS %s;" % self.bexpr(1))
        return "\n".join(lines) + "\n"

    def atom(self):
        r = self.rng
        if self.ints and r.random() < 0.3:
            return "%s = %d" % (self.ints[0], r.randint(0, 2))
        return r.choice(self.bools)

    def bexpr(self, depth):
        r = self.rng
        if depth <= 0 or r.random() < 0.4:
            a = self.atom()
            return ("!(%s)" % a) if r.random() < 0.3 else a
        op = r.choice(["&", "|"])
        return "(%s %s %s)" % (self.bexpr(depth - 1), op, self.bexpr(depth - 1))

    def formula(self, depth):
        r = self.rng
        if depth <= 0 or r.random() < 0.25:
            return self.bexpr(1)
        kind = r.randint(0, 15)
        f = lambda: self.formula(depth - 1)
        if kind == 0:
            return "!(%s)" % f()
        if kind in (1, 2):
            return "(%s %s %s)" % (f(), r.choice(["&", "|", "->"]), f())
        if kind == 3:
            return "always (%s)" % f()
        if kind == 4:
            return "eventually! (%s)" % f()
        if kind == 5:
            return "%s (%s)" % (r.choice(["next", "next!", "X", "X!"]), f())
        if kind == 6:
            return "next[%d] (%s)" % (r.randint(0, 2), f())
        if kind == 7:
            return "(%s %s %s)" % (f(), r.choice(["until", "until!", "until_", "until!_"]), f())
        if kind == 8:
            return "(%s %s %s)" % (self.bexpr(1), r.choice(["before", "before!", "before_", "before!_"]),
                                   self.bexpr(1))
        if kind == 9:
            return "G (%s)" % f()
        if kind == 10:
            return "F (%s)" % f()
        if kind == 11:
            return "(%s until! %s)" % (f(), f())
        if kind == 12:
            return "(%s until %s)" % (f(), f())
        if kind == 13:
            return "never {%s}" % self.sere(2)
        if kind == 14:
            return "always (%s -> next! (%s))" % (self.bexpr(1), f())
        return "(%s <-> %s)" % (f(), f())

    def sere(self, depth):
        r = self.rng
        if depth <= 0 or r.random() < 0.3:
            return self.bexpr(1)
        kind = r.randint(0, 6)
        s = lambda: self.sere(depth - 1)
        if kind in (0, 1):
            return "%s ; %s" % (s(), s())
        if kind == 2:
            return "{%s} | {%s}" % (s(), s())
        if kind == 3:
            return "{%s} && {%s}" % (s(), s())
        if kind == 4:
            return "{%s}[*%d]" % (self.bexpr(1), r.randint(1, 3))
        if kind == 5:
            return "{%s} && {%s}" % (s(), s())
        return "%s[*]" % self.bexpr(0)

    def suffix(self):
        """A suffix implication of fixed-length SEREs and its LTL twin."""
        r = self.rng
        pre = [self.bexpr(1) for _ in range(r.randint(1, 3))]
        con = [self.bexpr(1) for _ in range(r.randint(1, 3))]
        op = r.choice(["|->", "|=>"])

        def chain(items):
            out = items[-1]
            for it in reversed(items[:-1]):
                out = "(%s) & X (%s)" % (it, out)
            return out

        def shift(n, f):
            for _ in range(n):
                f = "X (%s)" % f
            return f
        shift_by = len(pre) - 1 + (1 if op == "|=>" else 0)
        # (The PSL grammar takes only SEREs as consequences.)
        kind = r.randint(1, 5)
        if kind == 1:
            # A SERE under always and eventually!.
            if r.random() < 0.5:
                return "always {%s}" % "; ".join(pre), "G (%s)" % chain(pre)
            return "eventually! {%s}" % "; ".join(pre), "F (%s)" % chain(pre)
        psl = "always ({%s} %s {%s})" % ("; ".join(pre), op, "; ".join(con))
        ltl = "G ((%s) -> %s)" % (chain(pre), shift(shift_by, "(%s)" % chain(con)))
        return psl, ltl


VERDICT = re.compile(r"^-- specification .* is (true|false)\s*$")
NOCEX = re.compile(r"^-- no counterexample found with bound (\d+)")


def sections(text, count):
    """The output between MARK i lines, for i in 0 .. count-1."""
    parts = {}
    cur = None
    buf = []
    for line in text.splitlines():
        m = re.search(r"MARK(\d+)", line)
        if m:
            if cur is not None:
                parts[cur] = buf
            cur = int(m.group(1))
            buf = []
            continue
        if cur is not None:
            buf.append(line)
    if cur is not None:
        parts[cur] = buf
    return [parts.get(i, []) for i in range(count)]


def verdict(lines):
    """('false', first bound) / ('true', None) / ('none', last bound)."""
    last = -1
    for line in lines:
        while line.startswith("qorvy > "):
            line = line[len("qorvy > "):]
        m = NOCEX.match(line)
        if m:
            last = int(m.group(1))
        m = VERDICT.match(line.strip())
        if m:
            return m.group(1), last + 1
    return "none", last


def dimacs_check(qorvy, text, n, work, failures):
    """Each DIMACS dump of a bound is satisfiable exactly when that bound
    reported a counterexample (a peer solver decides)."""
    solver = explicit.dimacs_solver()
    if solver is None:
        return 0
    checked = 0
    for i in range(n):
        for old in glob.glob(os.path.join(work, "dump_*")):
            os.remove(old)
        out = run(qorvy, text, ["go_bmc", "echo MARK0",
                                "sugar_check_pslspec_bmc -k 6 -n %d -o %s/dump_@k" % (i, work)], work)
        v, bound = verdict(sections(out, 1)[0])
        last = bound if v == "false" else bound
        for k in range(0, last + 1):
            path = os.path.join(work, "dump_%d.dimacs" % k)
            if not os.path.exists(path):
                failures.append("no DIMACS file for bound %d" % k)
                continue
            sat = explicit.solve_dimacs(solver, path)
            want = v == "false" and k == bound
            if sat != want:
                failures.append("DIMACS of bound %d: %s says %s, the check said %s" %
                                (k, solver[0], {True: "sat", False: "unsat", None: "nothing"}[sat],
                                 "counterexample" if want else "none"))
            checked += 1
    return checked


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--models", type=int, default=10)
    ap.add_argument("--props", type=int, default=8)
    ap.add_argument("--seed", type=int, default=111)
    args = ap.parse_args()
    rng = random.Random(args.seed)
    failures = []
    stats = {"checked": 0, "false": 0, "suffix": 0, "refused": 0, "framework": 0, "depth_differs": 0,
             "dimacs": 0}
    with tempfile.TemporaryDirectory() as work:
        for mi in range(args.models):
            g = Gen(rng)
            model = g.model()
            props = []  # (psl, ltl twin or None)
            for _ in range(args.props):
                if rng.random() < 0.3:
                    props.append(g.suffix())
                else:
                    props.append((g.formula(3), None))
            text = model
            for psl, _ in props:
                text += "PSLSPEC %s;\n" % psl
            # The LTL twins in a model of their own: property indices are
            # then those of the PSL list.
            twins = [ltl for _, ltl in props if ltl is not None]
            ltl_text = model + "".join("LTLSPEC %s;\n" % ltl for ltl in twins)
            n = len(props)
            bdd_cmds = ["go"]
            for i in range(n):
                bdd_cmds += ["echo MARK%d" % i, "check_pslspec -n %d" % i]
            bdd = sections(run(args.qorvy, text, bdd_cmds, work), n)
            ltl_cmds = ["go"]
            for j in range(len(twins)):
                ltl_cmds += ["echo MARK%d" % j, "check_ltlspec -n %d" % j]
            ltl_bdd = sections(run(args.qorvy, ltl_text, ltl_cmds, work), len(twins))
            ltl_cmds = ["go_bmc"]
            for j in range(len(twins)):
                ltl_cmds += ["echo MARK%d" % j, "ltlspec_zigzag_inc_bmc -k %d -n %d" % (K, j)]
            ltl_zig = sections(run(args.qorvy, ltl_text, ltl_cmds, work), len(twins))
            sug_cmds = ["go_bmc"]
            for i in range(n):
                sug_cmds += ["echo MARK%d" % i, "sugar_check_pslspec_bmc -k %d -n %d" % (K, i),
                             "execute_partial_traces"]
            sug_out = run(args.qorvy, text, sug_cmds, work)
            sug = sections(sug_out, n)
            zig_cmds = ["go_bmc"]
            for i in range(n):
                zig_cmds += ["echo MARK%d" % i, "sugar_pslspec_zigzag_inc_bmc -k %d -n %d" % (K, i)]
            # The zigzag search leaves the status alone: the framework's PSL
            # BMC runs on the same properties afterwards.
            for i in range(n):
                zig_cmds += ["echo MARK%d" % (n + i), "check_pslspec_bmc -k %d -n %d" % (K, i)]
            zig = sections(run(args.qorvy, text, zig_cmds, work), 2 * n)
            if mi < 2:
                stats["dimacs"] += dimacs_check(args.qorvy, text, min(n, 4), work, failures)
            ti = 0
            for i, (psl, ltl) in enumerate(props):
                b = verdict(bdd[i])[0]
                if ltl is not None:
                    b = verdict(ltl_bdd[ti])[0]
                    zl = verdict(ltl_zig[ti])[0]
                    if zl == "false" and b != "false" or b == "false" and zl != "false":
                        failures.append("model %d: ltlspec_zigzag_inc_bmc on %s: %s, BDD %s" % (mi, ltl, zl, b))
                    ti += 1
                    stats["suffix"] += 1
                if b == "none":
                    stats["refused"] += 1
                    continue
                s, bound = verdict(sug[i])
                z, zbound = verdict(zig[i])
                stats["checked"] += 1
                if b == "false":
                    stats["false"] += 1
                got = "false" if s == "false" else "no-cex"
                want = "false" if b == "false" else "no-cex"
                if got != want:
                    failures.append("model %d: %s: sugar %s, reference %s\n%s" % (mi, psl, got, want, text))
                zgot = "false" if z == "false" else "no-cex"
                if zgot != want:
                    failures.append("model %d: %s: zigzag %s, reference %s" % (mi, psl, zgot, want))
                if s == "false" and z == "false" and bound != zbound:
                    failures.append("model %d: %s: first counterexample at %d, zigzag at %d" %
                                    (mi, psl, bound, zbound))
                f, fbound = verdict(zig[n + i])
                if f == "false":
                    stats["framework"] += 1
                    if s == "false" and bound != fbound:
                        stats["depth_differs"] += 1
                if s == "false" and not any("Trace was successfully completed" in l for l in sug[i]):
                    failures.append("model %d: %s: the counterexample does not replay\n%s" %
                                    (mi, psl, "\n".join(sug[i])))
    for f in failures:
        print("FAIL", f)
    print("%d checked (%d false, %d suffix implications via LTL), %d refused by the reference, "
          "%d also by check_pslspec_bmc (%d at another depth), %d DIMACS dumps by a peer, %d failures" %
          (stats["checked"], stats["false"], stats["suffix"], stats["refused"], stats["framework"],
           stats["depth_differs"], stats["dimacs"], len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
