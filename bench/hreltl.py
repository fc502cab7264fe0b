#!/usr/bin/env python3
"""check_hreltlspec with bdd, bmc and ic3 on 50 generated specifications
(25 Boolean, 25 with bounded integers, growing in variables and
constraints), and spin's acceptance-cycle search (pan -a) on the Boolean
ones, in one run. Times are the child's CPU time (user + sys; best of
--reps for bdd and spin); pan is compiled once per file and its compile time
reported apart. Every verdict is checked against the others: bdd and spin
must agree, bmc may find a witness only where bdd does, ic3 may stop
undecided but never contradict bdd; a disagreement fails the run.

  hreltl.py --qorvy PATH [--reps 3] [--limit 60] [--seed 116]

Targets: qorvy's bdd within 3x of spin's search time on the Boolean set
(the total, and the total less qorvy's start-up, measured the same way);
ic3 decides every bounded-integer file bmc decides; on a conjunction of N
free Booleans, bdd within 2x of the framework's check of its -o file at
N = 200, fair_bdd answering at every N; on random specifications over
33 to 64 Booleans fair_bdd agreeing with bdd (times shown).
"""

import argparse
import os
import random
import resource
import re
import shutil
import subprocess
import sys
import tempfile
import time

spin_version = "none"


def timed(cmd, cwd, limit, stdin=None):
    """(exit status or None after the time limit, output, the child's CPU
    seconds, user + sys)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    p = subprocess.Popen(cmd, cwd=cwd, stdin=subprocess.PIPE if stdin is not None else subprocess.DEVNULL,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    try:
        out, _ = p.communicate(stdin, timeout=limit)
        rc = p.returncode
    except subprocess.TimeoutExpired:
        p.kill()
        out, _ = p.communicate()
        rc = None
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return rc, out, cpu


class Gen:
    def __init__(self, rng, nbool, nint, with_next):
        self.rng = rng
        self.bools = ["p%d" % i for i in range(nbool)]
        self.ints = ["i%d" % i for i in range(nint)]
        self.with_next = with_next

    def decls(self):
        s = "VAR\n" + "".join("%s : boolean;\n" % b for b in self.bools)
        s += "".join("%s : 0..7;\n" % i for i in self.ints)
        return s

    def atom(self):
        r = self.rng
        if self.ints and r.random() < 0.4:
            v = r.choice(self.ints)
            return ("%s %s %d" % (v, r.choice(["<", ">", "=", "<="]), r.randint(0, 7)), "int")
        if self.with_next and r.random() < 0.15:
            return ("next(%s) = %s" % (r.choice(self.bools), r.choice(self.bools)), "next")
        return (r.choice(self.bools), "bool")

    def formula(self, depth):
        r = self.rng
        if depth == 0 or r.random() < 0.2:
            a, _ = self.atom()
            return ("(%s)" % a, a if a in self.bools else None)
        op = r.choice(["!", "&", "|", "->", "G", "F", "U", "GF", "FG"] + (["X"] if self.with_next else []))
        x, xs = self.formula(depth - 1)
        if op in ("!", "G", "F", "X"):
            return ("%s %s" % (op, x), (op, xs))
        if op in ("GF", "FG"):
            return ("%s %s (%s)" % (op[0], op[1], x), (op[0], (op[1], xs)))
        y, ys = self.formula(depth - 1)
        return ("(%s %s %s)" % (x, op, y), (op, xs, ys))


def spin_text(t):
    """The spin form of an X-free Boolean formula tree."""
    if isinstance(t, str):
        return t
    op = t[0]
    if op == "!":
        return "!(%s)" % spin_text(t[1])
    if op in ("G", "F"):
        return "%s (%s)" % ({"G": "[]", "F": "<>"}[op], spin_text(t[1]))
    sym = {"&": "&&", "|": "||", "->": "->", "U": "U"}[op]
    return "((%s) %s (%s))" % (spin_text(t[1]), sym, spin_text(t[2]))


def spin_case(d, names, trees, reps, limit):
    """(sat, compile CPU, best search CPU) or None when spin gives none."""
    defs = "".join("#define %s ((v & %d) != 0)\n" % (b, 1 << k) for k, b in enumerate(names))
    ready = 1 << len(names)
    defs += "#define ready ((v & %d) != 0)\n" % ready
    vals = "".join("  :: v = %d\n" % (ready | x) for x in range(1 << len(names)))
    phi = " && ".join("(%s)" % spin_text(t) for t in trees)
    rc, never, _ = timed(["spin", "-f", "!ready U (ready && (%s))" % phi], d, limit)
    if rc != 0 or "never" not in never:
        return None
    with open(os.path.join(d, "m.pml"), "w") as f:
        f.write(defs + "short v = 0;\nactive proctype m() {\n  do\n" + vals + "  od\n}\n" + never)
    compile_cpu = 0.0
    for cmd in (["spin", "-a", "m.pml"], ["cc", "-O2", "-DNOREDUCE", "-o", "pan", "pan.c"]):
        rc, _, c = timed(cmd, d, limit)
        compile_cpu += c
        if rc != 0:
            return None
    best, sat = None, None
    for _ in range(reps):
        rc, out, c = timed(["./pan", "-a", "-m100000"], d, limit)
        m = re.search(r"errors: (\d+)", out)
        if rc is None or m is None:
            return None
        sat = int(m.group(1)) > 0
        best = c if best is None else min(best, c)
    return sat, compile_cpu, best


def qorvy_case(qorvy, d, name, alg, k, reps, limit):
    """(verdict or 'timeout', best CPU)."""
    best, verdict = None, None
    for _ in range(reps):
        rc, out, c = timed([qorvy, "-int", "-quiet"], d, limit,
                           stdin="check_hreltlspec -a %s -k %d -i %s\nquit\n" % (alg, k, name))
        if rc is None:
            return "timeout", limit
        m = re.findall(r"The hreltl problem is (.*)$", out, re.M)
        verdict = m[-1] if m else "error"
        best = c if best is None else min(best, c)
    return verdict, best


def wide_conjunctions(a, d, failures):
    """CONSTRAINT v0 & ... & vN-1 over N free Booleans: the bdd and fair_bdd
    routes against the framework's BDD check of the route's own -o file (its
    delta_time made a 0..1 range, the negated conjunction of its LTLSPECs
    checked), best of --reps. Target: bdd within 2x of the framework at
    N = 200."""
    print()
    print("wide conjunctions (CPU s): N, bdd, fair_bdd, framework on the -o file, bdd / framework")
    for n in (50, 100, 200, 400):
        name = "wide%d.hreltl" % n
        names = ["v%d" % i for i in range(n)]
        with open(os.path.join(d, name), "w") as f:
            f.write("VAR\n" + "".join("%s : boolean;\n" % v for v in names))
            f.write("CONSTRAINT " + " & ".join(names) + "\n")
        got = {}
        for alg in ("bdd", "fair_bdd"):
            got[alg] = qorvy_case(a.qorvy, d, name, alg, a.k, a.reps, a.limit)
            if got[alg][0] not in ("satisfiable", "timeout"):
                failures.append("%s on %s: %s" % (alg, name, got[alg][0]))
        timed([a.qorvy, "-int", "-quiet"], d, a.limit, stdin="check_hreltlspec -i %s -o wide.smv\nquit\n" % name)
        with open(os.path.join(d, "wide.smv")) as f:
            written = f.read()
        body, _, specs = written.partition("LTLSPEC\n")
        specs = [x.strip() for x in ("LTLSPEC\n" + specs).split("LTLSPEC\n") if x.strip()]
        body = body.replace("delta_time : real;", "delta_time : 0..1;")
        with open(os.path.join(d, "wide_b.smv"), "w") as f:
            f.write(body + "LTLSPEC !(%s)\n" % " & ".join("(%s)" % x for x in specs))
        best, answer = None, None
        for _ in range(a.reps):
            rc, out, c = timed([a.qorvy, "-int", "-quiet"], d, a.limit,
                               stdin="read_model -i wide_b.smv\ngo\ncheck_ltlspec\nquit\n")
            m = re.search(r"-- specification .* is (true|false)", out)
            answer = m.group(1) if rc is not None and m else "timeout"
            best = c if best is None else min(best, c)
        if answer != "false":
            failures.append("framework on the -o file of %s: %s" % (name, answer))
        print("%4d  %-7.3f %-7.3f %-7.3f %.2f" % (n, got["bdd"][1], got["fair_bdd"][1], best,
                                                   got["bdd"][1] / best if best else float("inf")), flush=True)


def wide_random(a, d, failures):
    """Random specifications over 33 to 64 Booleans, with a flat list over
    every variable under G or F (fixed seed): fair_bdd against bdd. The fair
    search refines skeletons of full states; a refuted pair once excluded
    one pair of states, so over many free variables it ran for minutes.
    fair_bdd must agree with bdd or stop undecided; a timeout is shown."""
    print()
    print("wide random specifications (CPU s): vars, bdd, fair_bdd, verdict")
    rng = random.Random(8)
    for n in range(8):
        g = Gen(rng, rng.randint(33, 64), 0, n % 2 == 1)
        forms = [g.formula(3)[0] for _ in range(rng.randint(1, 4))]
        lits = [b if rng.random() < 0.7 else "!" + b for b in g.bools]
        forms.append("%s (%s)" % (rng.choice(["G", "F"]), " & ".join(lits)))
        name = "wr%d.hreltl" % n
        with open(os.path.join(d, name), "w") as f:
            f.write(g.decls() + "".join("CONSTRAINT %s\n" % x for x in forms))
        bdd = qorvy_case(a.qorvy, d, name, "bdd", a.k, 1, a.limit)
        fair = qorvy_case(a.qorvy, d, name, "fair_bdd", a.k, 1, a.limit)
        if fair[0] not in (bdd[0], "unknown", "timeout"):
            failures.append("fair_bdd on %s: %s, bdd %s" % (name, fair[0], bdd[0]))
        print("%4d  %-7.3f %-7s %s" % (len(g.bools), bdd[1], "%.3f" % fair[1] if fair[0] != "timeout" else "timeout",
                                       bdd[0]), flush=True)


def main():
    global spin_version
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--reps", type=int, default=3)
    ap.add_argument("--limit", type=float, default=60)
    ap.add_argument("--seed", type=int, default=116)
    ap.add_argument("--k", type=int, default=12)
    a = ap.parse_args()
    have_spin = shutil.which("spin") is not None and shutil.which("cc") is not None
    if have_spin:
        spin_version = subprocess.run(["spin", "-V"], capture_output=True, text=True).stdout.strip()
    print("qorvy: %s\nspin: %s\nlimit %g s, best of %d for bdd and spin, bound %d\n" %
          (a.qorvy, spin_version, a.limit, a.reps, a.k))
    rng = random.Random(a.seed)
    d = tempfile.mkdtemp(prefix="hreltl_bench_")
    failures = []
    rows = []
    try:
        # Start-up of qorvy alone, measured like the checks.
        base = min(timed([a.qorvy, "-int", "-quiet"], d, a.limit, stdin="quit\n")[2] for _ in range(a.reps))
        for n in range(50):
            boolean = n < 25
            j = n % 25
            nbool = 2 + j // 4
            nint = 0 if boolean else 1 + j // 8
            gen = Gen(rng, nbool, nint, with_next=not boolean)
            forms = [gen.formula(3) for _ in range(1 + j % 6)]
            name = "s%02d.hreltl" % n
            with open(os.path.join(d, name), "w") as f:
                f.write(gen.decls() + "".join("CONSTRAINT %s\n" % t for t, _ in forms))
            row = {"name": name, "set": "bool" if boolean else "int", "vars": nbool + nint, "cons": len(forms)}
            for alg in ("bdd", "bmc", "ic3"):
                row[alg] = qorvy_case(a.qorvy, d, name, alg, a.k, a.reps if alg == "bdd" else 1, a.limit)
            if boolean and have_spin:
                row["spin"] = spin_case(d, gen.bools, [tr for _, tr in forms], a.reps, a.limit)
            rows.append(row)
            bdd = row["bdd"][0]
            where = "%s (%s)" % (name, {k: v for k, v in row.items() if k in ("bdd", "bmc", "ic3", "spin")})
            if bdd not in ("satisfiable", "unsatisfiable"):
                failures.append("bdd undecided " + where)
            if row["bmc"][0] == "satisfiable" and bdd != "satisfiable":
                failures.append("bmc witness without bdd " + where)
            if row["bmc"][0] == "unsatisfiable" and bdd == "satisfiable":
                failures.append("bmc contradicts bdd " + where)
            if row["ic3"][0] in ("satisfiable", "unsatisfiable") and row["ic3"][0] != bdd:
                failures.append("ic3 contradicts bdd " + where)
            if row.get("spin") is not None and (row["spin"][0] != (bdd == "satisfiable")):
                failures.append("spin contradicts bdd " + where)
            print("%-12s %-4s vars %2d cons %d  bdd %-22s %7.3f  bmc %-22s %7.3f  ic3 %-22s %7.3f%s" %
                  (name, row["set"], row["vars"], row["cons"], row["bdd"][0], row["bdd"][1], row["bmc"][0],
                   row["bmc"][1], row["ic3"][0], row["ic3"][1],
                   "" if row.get("spin") is None else "  spin %s search %.3f compile %.3f" %
                   ("sat" if row["spin"][0] else "unsat", row["spin"][2], row["spin"][1])), flush=True)
        bools = [r for r in rows if r["set"] == "bool" and r.get("spin") is not None]
        print()
        print("qorvy start-up (no check): %.3f s" % base)
        if bools:
            q = sum(r["bdd"][1] for r in bools)
            s = sum(r["spin"][2] for r in bools)
            c = sum(r["spin"][1] for r in bools)
            net = sum(max(r["bdd"][1] - base, 0.0) for r in bools)
            print("Boolean set (%d files with a spin answer): bdd %.3f s, spin search %.3f s (compile %.3f s)" %
                  (len(bools), q, s, c))
            print("  ratio bdd / spin search: %.2f (less qorvy's start-up: %.2f); target 3" %
                  (q / s if s > 0 else float("inf"), net / s if s > 0 else float("inf")))
        ints = [r for r in rows if r["set"] == "int"]
        decided = [r for r in ints if r["bmc"][0] == "satisfiable"]
        ic3_ok = [r for r in decided if r["ic3"][0] in ("satisfiable", "unsatisfiable")]
        print("Bounded-integer set: bmc decides %d of %d, ic3 decides %d of those (target: all); "
              "ic3 decides %d of %d in all" %
              (len(decided), len(ints), len(ic3_ok), sum(r["ic3"][0] in ("satisfiable", "unsatisfiable")
                                                           for r in ints), len(ints)))
        for alg in ("bdd", "bmc", "ic3"):
            print("  %s total %.3f s" % (alg, sum(r[alg][1] for r in rows)))
        # Scale of the rewritings: the discretised form (-o) of n constraints.
        print()
        for n in (1000, 10000, 100000):
            name = "big%d.hreltl" % n
            with open(os.path.join(d, name), "w") as f:
                f.write("VAR\n" + "".join("p%d : boolean;\n" % i for i in range(n)) + "x : integer;\n")
                f.write("".join("CONSTRAINT G (p%d -> X (x > %d))\n" % (i, i) for i in range(n)))
            rc, out, c = timed([a.qorvy, "-int", "-quiet"], d, 10 * a.limit,
                               stdin="check_hreltlspec -i %s -o big.smv\nquit\n" % name)
            print("discretised form of %6d constraints: %.2f s, %.1f us per constraint" % (n, c, 1e6 * c / n))
        wide_conjunctions(a, d, failures)
        wide_random(a, d, failures)
    finally:
        shutil.rmtree(d, ignore_errors=True)
    for f in failures:
        print("DISAGREEMENT:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
