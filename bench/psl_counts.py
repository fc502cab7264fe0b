#!/usr/bin/env python3
"""Cost of counted repetitions in the PSL automata routes, one run.

For N = 10^3 up to --max (doubling), times one process per route on a model
of two Booleans: the SONF text of the second scheme with this add-on's
automata and with the automata add-on's (-l), and sugar_check_pslspec_bmc at
bound 3, on always ({b ; a[*N]} |-> {b}!) and never {a[*N]}. Prints seconds,
peak memory and the ratio to the run at N/2 (2 for linear cost, 4 for
quadratic). A route that fails or reports an error fails the run.

Usage: psl_counts.py QORVY [--max 16000] [--limit 120]
"""

import argparse
import os
import resource
import subprocess
import sys
import tempfile
import time

MODEL = "MODULE main\nVAR a : boolean; b : boolean;\n"
ROUTES = [
    ("SONF date07", "go", 'psl_printSONFSMV_date07 -x -o /dev/null -p "%s"'),
    ("SONF date07 -l", "go", 'psl_printSONFSMV_date07 -l -x -o /dev/null -p "%s"'),
    ("sugar bmc -k 3", "go_bmc", 'sugar_check_pslspec_bmc -k 3 -p "%s"'),
]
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


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("qorvy")
    ap.add_argument("--max", type=int, default=16000)
    ap.add_argument("--limit", type=float, default=120.0)
    args = ap.parse_args()
    failed = False
    with tempfile.TemporaryDirectory() as work:
        for prop in PROPS:
            for name, setup, cmd in ROUTES:
                last = None
                n = 1000
                while n <= args.max:
                    dt, mb, err = run(args.qorvy, work, setup, cmd % (prop % n), args.limit)
                    if err is not None:
                        print("%-16s %-36s N=%-6d %s" % (name, prop.replace("%d", "N"), n, err))
                        failed = failed or err != "time-out"
                        break
                    ratio = "" if last is None or last == 0 else "x%.1f" % (dt / last)
                    print("%-16s %-36s N=%-6d %7.2f s  (peak of the run so far %d MB) %s" %
                          (name, prop.replace("%d", "N"), n, dt, mb, ratio))
                    sys.stdout.flush()
                    last = dt
                    n *= 2
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
