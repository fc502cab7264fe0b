#!/usr/bin/env python3
"""compute_fault_detection on the channels of bench_sa_ft.py (n latched
failure modes, each with a 2-bit counter that runs while its channel
works), one observable per channel: its failure flag f<i>. The fault
configuration has the even channels failed and the odd ones working, so
the detection means are the even flags (a wrong list fails the run, exit
status 1). Beside it, the fault tree of "working < n - 1" and check_ctlspec
of the question for one observable, AG (cfg -> AF f0), on the same model.

  bench_sa_detection.py --qorvy BINARY [--sizes 10,20,40,80] [--repeat 3]

Times are CPU seconds of the qorvy process less read_model and go alone,
the best of --repeat runs. Figures (sanitizer build, loaded machine; the
time before was spent reshuffling every BDD when the guess variables were
committed, the history monitors moved to the bottom of the order, after
which the detection condition and the reachable states grew exponentially):

  n                   10      12      14      20      40      80
  detection before    1.05   18.8   > 60    > 60    > 60    > 60
  detection after     0.02    0.02    0.03    0.02    0.08    0.22
  fault tree          0.02    0.00    0.00    0.00    0.03    0.10
"""

import argparse
import os
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench_sa_ft as ft  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--sizes", default="10,20,40,80")
    ap.add_argument("--repeat", type=int, default=3)
    a = ap.parse_args()
    ft.REPEAT = a.repeat
    q = os.path.abspath(a.qorvy)
    work = tempfile.mkdtemp(prefix="bench_sa_det_")
    bad = 0
    print("%4s %12s %12s %12s" % ("n", "detection s", "tree s", "ctlspec s"))
    try:
        for n in [int(x) for x in a.sizes.split(",")]:
            with open(os.path.join(work, "m.smv"), "w") as f:
                f.write(ft.model(n, n - 1))
            obs = "".join('<obs name="f%d"/>\n' % i for i in range(n))
            with open(os.path.join(work, "m.xml"), "w") as f:
                f.write(ft.task(n, "0.01").replace("</tridex>", "<obslist>\n%s</obslist></tridex>" % obs))
            cfg = " & ".join(("" if i % 2 == 0 else "!") + "f%d" % i for i in range(n))
            cmd = [q, "-int", "-quiet", "-sa_tridex_task", "m.xml"]
            base = "read_model -i m.smv\ngo\n"
            t0, _ = ft.timed(cmd, base + "quit\n", work)
            td, r = ft.timed(cmd, base + 'compute_fault_detection "%s"\nquit\n' % cfg, work)
            m = re.search(r"Evaluating fault configuration \"[^\n]*\"\.\n\n(.*?)\*+  END", r.stdout, re.S)
            got = [l.replace("qorvy > ", "") for l in m.group(1).splitlines() if l] if m else None
            if got != ["f%d" % i for i in range(0, n, 2)]:
                print("WRONG (n=%d): detection means %s" % (n, got))
                bad = 1
            tt, _ = ft.timed(cmd, base + 'compute_fault_tree "working < %d"\nquit\n' % (n - 1), work)
            tc, r = ft.timed(cmd, base + 'check_ctlspec -p "AG ((%s) -> AF f0)"\nquit\n' % cfg, work)
            if "is true" not in r.stdout:
                print("WRONG (n=%d): check_ctlspec" % n)
                bad = 1
            print("%4d %12.3f %12.3f %12.3f" % (n, max(td - t0, 1e-3), max(tt - t0, 1e-3), max(tc - t0, 1e-3)))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return bad


if __name__ == "__main__":
    sys.exit(main())
