#!/usr/bin/env python3
"""compute_fault_tree -t -d on one cut set of n latched failures: "free"
(any failure at any step: one implicant without constraint) and "chain"
(failure i can happen only once failure i-1 has: one strict order). The
time is that of the ordering analysis: CPU seconds of the run with -d less
the run without it, the best of --repeat runs. A wrong answer fails the run
(exit status 1).

  bench_sa_dyn.py --qorvy BINARY [--sizes 3,4,5,6,7] [--repeat 3]

Figures (sanitizer build, loaded machine, one run; before, cut sets of
more than 4 failures were refused; "ranks" is the consistency set built
over rank variables, "triples" from the order variables alone):

  n                 3      4      5      6      7
  free, ranks     0.00   0.03   0.13   3.2    ~100
  chain, ranks    0.01   0.03   0.25   5.6    > 150
  free, triples   0.01   0.00   0.04   0.58   7.7
  chain, triples  0.00   0.00   0.08   2.4    77
"""

import argparse
import os
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench_sa_ft as ft  # noqa: E402


def model(n, chain):
    names = ["g%d" % i for i in range(n)]
    vs = "".join("  %s : boolean;\n" % x for x in names)
    asg = ""
    for i, x in enumerate(names):
        step = "(%s ? {FALSE, TRUE} : FALSE)" % names[i - 1] if chain and i > 0 else "{FALSE, TRUE}"
        asg += "  init(%s) := FALSE;\n  next(%s) := %s ? TRUE : %s;\n" % (x, x, x, step)
    return "MODULE main\nVAR\n%sASSIGN\n%sDEFINE\n  bad := %s;\n" % (vs, asg, " & ".join(names))


def task(n):
    rows = "".join('    <fm name="g%d" nominal_value="FALSE" probability="0.5"/>\n' % i for i in range(n))
    return "<?xml version=\"1.0\"?>\n<tridex>\n  <fmlist>\n%s  </fmlist>\n</tridex>\n" % rows


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--sizes", default="3,4,5,6,7")
    ap.add_argument("--repeat", type=int, default=3)
    a = ap.parse_args()
    q = os.path.abspath(a.qorvy)
    work = tempfile.mkdtemp(prefix="bench_sa_dyn_")
    bad = 0
    print("%4s %10s %10s" % ("n", "free s", "chain s"))
    try:
        for n in [int(x) for x in a.sizes.split(",")]:
            row = []
            for chain in (False, True):
                with open(os.path.join(work, "m.smv"), "w") as f:
                    f.write(model(n, chain))
                with open(os.path.join(work, "m.xml"), "w") as f:
                    f.write(task(n))
                cmd = [q, "-int", "-quiet", "-sa_tridex_task", "m.xml"]
                base = "read_model -i m.smv\ngo\n"
                t0, _ = ft.timed(cmd, base + 'compute_fault_tree -t "bad"\nquit\n', work, a.repeat)
                t1, r = ft.timed(cmd, base + 'compute_fault_tree -t -d "bad"\nquit\n', work, a.repeat)
                out = r.stdout.split("ORDERING ANALYSIS OUTPUT")[-1]
                free = "[No constraint on possible orderings]" in out
                pands = len(re.findall(r"\*\*before\*\*", out))
                if r.returncode != 0 or free != (not chain) or (chain and (pands < n - 1 or "2) ---" in out)):
                    print("WRONG (n=%d, %s)" % (n, "chain" if chain else "free"))
                    bad = 1
                row.append(max(t1 - t0, 1e-3))
            print("%4d %10.3f %10.3f" % (n, row[0], row[1]))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return bad


if __name__ == "__main__":
    sys.exit(main())
