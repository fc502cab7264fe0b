#!/usr/bin/env python3
"""Cost of counted repetitions in the PSL automata routes, one run.

For N = 10^3 up to --max (10^3, 2.10^3, 4.10^3, 10^4, ... 10^5), times one
process per route on a model of two Booleans: the SONF text of the second
scheme with this add-on's automata and with the automata add-on's (-l),
abw_psl_to_aut, and sugar_check_pslspec_bmc at bound 3, on
always ({b ; a[*N]} |-> {b}!) and never {a[*N]}; and abw_check_bmc at bound 3
on a chain of N ABW nodes. Prints seconds, peak memory and the growth of the
time over the growth of N since the previous row (about 1 for linear cost,
about the growth of N for quadratic). A route that fails or reports an error
fails the run; one past --limit ends its rows.

Then nested counts: for each seed of --seeds, 60 random SEREs of depth 4
with counts, ranges, [=n] and [->n] up to 50, each through abw_psl_to_aut
in a process of its own, timed by the shell's time command (0.01 s steps);
prints those over 50 ms with the edges of the printed automaton (a run whose
automaton is that large is bound by its size, one with few edges by its
construction), how many, how many of them with under 20000 edges, and the
slowest, per seed and over all seeds.

Then the automata route's BDD method (check_pslspec_ba -b) on nested counts
never {{{a}[*N]} : {{{a}[*2]}[*2N/3:4N/3]}} for N = 10, 20, 30, 40 (up to
--ba-max) over a counter whose a holds for the shortest match's length L
(a match: satisfiable) and for L-1 steps (none: unsatisfiable), the
verdicts known from that arithmetic; prints seconds per run.

Usage: psl_counts.py QORVY [--max 100000] [--limit 120] [--seeds 1,2] [--ba-max 40]
"""

import argparse
import os
import random
import re
import resource
import subprocess
import sys
import tempfile
import time

MODEL = "MODULE main\nVAR a : boolean; b : boolean;\n"
ROUTES = [
    ("SONF date07", "go", 'psl_printSONFSMV_date07 -x -o /dev/null -p "%s"'),
    ("SONF date07 -l", "go", 'psl_printSONFSMV_date07 -l -x -o /dev/null -p "%s"'),
    ("abw_psl_to_aut", "go", 'abw_psl_to_aut -p "%s"'),
    ("sugar bmc -k 3", "go_bmc", 'sugar_check_pslspec_bmc -k 3 -p "%s"'),
]
SIZES = [1000, 2000, 4000, 10000, 20000, 40000, 100000]


def chain_abw(path, n):
    with open(path, "w") as fh:
        fh.write("-> s0\n")
        for i in range(n - 1):
            fh.write('s%d -> s%d Label "a"\n' % (i, i + 1))
        fh.write('s%d -> s%d Label "b"\nAcceptStates s%d\n' % (n - 1, n - 1, n - 1))
PROPS = ["always ({b ; a[*%d]} |-> {b}!)", "never {a[*%d]}"]


def run(qorvy, work, setup, cmd, limit):
    path = os.path.join(work, "m.smv")
    with open(path, "w") as fh:
        fh.write(MODEL)
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    t0 = time.time()
    try:
        p = subprocess.run([qorvy, "-int", "-quiet", path], input="%s\n%s\nquit\n" % (setup, cmd),
                           capture_output=True, text=True, timeout=limit)
    except subprocess.TimeoutExpired:
        return None, None, "time-out"
    dt = time.time() - t0
    peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    bad = "rror" in p.stdout + p.stderr or p.returncode != 0
    return dt, max(peak, before) // 1024, ("failed: " + (p.stderr or p.stdout)[-300:]) if bad else None


def nested_sere(rng, depth):
    if depth == 0 or rng.random() < 0.2:
        return "{%s}" % rng.choice(["a", "b", "!a", "a & b", "a | b"])
    k = rng.choice(["seq", "fuse", "or", "and", "count", "count", "range", "eq", "goto", "star"])
    x = nested_sere(rng, depth - 1)
    if k in ("seq", "fuse", "or", "and"):
        op = {"seq": ";", "fuse": ":", "or": "|", "and": "&&"}[k]
        return "{%s %s %s}" % (x, op, nested_sere(rng, depth - 1))
    n = rng.randint(0, 50)
    if k == "count":
        return "{%s[*%d]}" % (x, n)
    if k == "range":
        return "{%s[*%d:%d]}" % (x, n, rng.randint(n, 50))
    if k == "star":
        return "{%s[*]}" % x
    return "{%s[%s%d]}" % (rng.choice(["a", "b"]), "=" if k == "eq" else "->", max(1, n))


# Printing 20000 edges takes about 10 ms: a slow run with fewer is bound by
# its construction, not by the size of its automaton.
FEW_EDGES = 20000


def nested(qorvy, work, seeds, limit):
    path = os.path.join(work, "m.smv")
    with open(path, "w") as fh:
        fh.write(MODEL)
    failed = False
    total_slow, total, total_few, worst = 0, 0, 0, (0.0, "")
    for seed in seeds:
        rng = random.Random(seed)
        slow = []
        most = (0.0, "")
        for _ in range(60):
            sere = nested_sere(rng, 4)
            cmds = 'go\ntime\nabw_psl_to_aut -p "never %s"\ntime\nquit\n' % sere
            try:
                p = subprocess.run([qorvy, "-int", "-quiet", path], input=cmds, capture_output=True, text=True,
                                   timeout=limit)
            except subprocess.TimeoutExpired:
                slow.append((limit, sere + "  (time-out)", FEW_EDGES))
                most = max(most, (limit, sere + "  (time-out)"))
                continue
            spent = [float(x) for x in re.findall(r"elapse: ([0-9.]+) seconds", p.stdout)]
            if p.returncode != 0 or "rror" in p.stdout + p.stderr or len(spent) != 2:
                print("nested counts, seed %d: %s failed: %s" % (seed, sere, (p.stderr or p.stdout)[-300:]))
                failed = True
            else:
                most = max(most, (spent[1], sere))
                if spent[1] > 0.05:
                    edges = len(re.findall(r"^q[0-9]+ -> ", p.stdout, re.M))
                    slow.append((spent[1], "%8d edges  %s" % (edges, sere), edges))
        for t, sere, _ in slow:
            print("nested counts, seed %d: %7.2f s %s" % (seed, t, sere))
        few = sum(1 for _, _, edges in slow if edges < FEW_EDGES)
        print("nested counts, seed %d: %d of 60 over 50 ms (%d with under %d edges), the slowest %.2f s  %s"
              % (seed, len(slow), few, FEW_EDGES, most[0], most[1]))
        sys.stdout.flush()
        total_slow, total, worst = total_slow + len(slow), total + 60, max(worst, most)
        total_few += few
    if seeds:
        print("nested counts, seeds %s: %d of %d over 50 ms (%d with under %d edges), the slowest %.2f s  %s"
              % (",".join(str(x) for x in seeds), total_slow, total, total_few, FEW_EDGES, worst[0], worst[1]))
    return failed


def ba_nested(qorvy, work, most, limit):
    path = os.path.join(work, "ba.smv")
    failed = False
    for n in [m for m in (10, 20, 30, 40) if m <= most]:
        lo, hi = 2 * n // 3, 4 * n // 3
        shortest = n + 2 * lo - 1
        for steps, want in ((shortest, "satisfiable"), (shortest - 1, "unsatisfiable")):
            with open(path, "w") as fh:
                fh.write("MODULE main\nVAR k : 0..%d;\nASSIGN init(k) := 0; next(k) := (k + 1) mod %d;\n"
                         "DEFINE a := k < %d;\nPSLSPEC never {{{a}[*%d]} : {{{a}[*2]}[*%d:%d]}};\n"
                         % (shortest + 2, shortest + 3, steps, n, lo, hi))
            cmds = ("set partition_method Monolithic\ngo\nbuild_boolean_model\ntime\n"
                    "check_pslspec_ba -b -n 0\ntime\nquit\n")
            label = "ba -b  never {{{a}[*%d]} : {{{a}[*2]}[*%d:%d]}}, a for %d steps" % (n, lo, hi, steps)
            try:
                p = subprocess.run([qorvy, "-int", "-quiet", path], input=cmds, capture_output=True, text=True,
                                   timeout=limit)
            except subprocess.TimeoutExpired:
                print("%-72s time-out" % label)
                sys.stdout.flush()
                continue
            spent = [float(x) for x in re.findall(r"elapse: ([0-9.]+) seconds", p.stdout)]
            got = re.search(r"The formula is (\w+)", p.stderr + p.stdout)
            if p.returncode != 0 or len(spent) != 2 or got is None or got.group(1) != want:
                print("%-72s wrong or failed (wanted %s): %s" % (label, want, (p.stderr or p.stdout)[-300:]))
                failed = True
                continue
            print("%-72s %7.2f s  %s" % (label, spent[1], want))
            sys.stdout.flush()
    return failed


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("qorvy")
    ap.add_argument("--max", type=int, default=100000)
    ap.add_argument("--limit", type=float, default=120.0)
    ap.add_argument("--seeds", default="1,2")
    ap.add_argument("--ba-max", type=int, default=40)
    args = ap.parse_args()
    failed = False
    with tempfile.TemporaryDirectory() as work:
        abw = os.path.join(work, "chain.abw")
        rows = [(name, prop, setup, lambda n, c=cmd, p=prop: c % (p % n)) for prop in PROPS
                for name, setup, cmd in ROUTES]
        rows.append(("abw_check_bmc -k 3", "chain of N nodes", "go_bmc", lambda n: "abw_check_bmc -k 3 -o " + abw))
        for name, prop, setup, make in rows:
            last = None
            for n in [m for m in SIZES if m <= args.max]:
                chain_abw(abw, n)
                dt, mb, err = run(args.qorvy, work, setup, make(n), args.limit)
                label = prop.replace("%d", "N")
                if err is not None:
                    print("%-18s %-36s N=%-6d %s" % (name, label, n, err))
                    failed = failed or err != "time-out"
                    break
                growth = "" if last is None or last[1] <= 0 else "x%.1f for x%.1f" % (dt / last[1], n / last[0])
                print("%-18s %-36s N=%-6d %7.2f s  (peak of the run so far %d MB) %s" % (name, label, n, dt, mb, growth))
                sys.stdout.flush()
                last = (n, dt)
        failed = nested(args.qorvy, work, [int(x) for x in args.seeds.split(",") if x], args.limit) or failed
        failed = ba_nested(args.qorvy, work, args.ba_max, args.limit) or failed
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
