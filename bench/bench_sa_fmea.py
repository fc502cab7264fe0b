#!/usr/bin/env python3
"""compute_fmea_table -N 3 on the k-out-of-n models of bench_sa_ft.py (one
effect: fewer than k channels work) against the brute force the table
stands for: for every configuration of up to 3 failures, check_invar on
the model with every other failure held off, all in one qorvy run. The
rows must equal the brute force's reachable pairs (a mismatch fails the
run, exit status 1); the time ratio is printed.

  bench_sa_fmea.py --qorvy RELEASE_BINARY [--sizes 8,10,12] [--gap 2]
"""

import argparse
import itertools
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_sa_ft import model, task  # noqa: E402


def forced(n, k, active):
    text = model(n, k)
    for i in range(n):
        if i not in active:
            text = text.replace("  next(f%d) := f%d ? TRUE : {FALSE, TRUE};\n" % (i, i), "  next(f%d) := FALSE;\n" % i)
    return text


def run(qorvy, script, cwd, args=()):
    t0 = time.perf_counter()
    p = subprocess.run([qorvy, "-int", "-quiet"] + list(args), input=script, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, text=True, cwd=cwd)
    return p.stdout, time.perf_counter() - t0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--sizes", default="8,10,12")
    ap.add_argument("--gap", type=int, default=2)
    a = ap.parse_args()
    a.qorvy = os.path.abspath(a.qorvy)
    work = tempfile.mkdtemp(prefix="bench_fmea_")
    bad = 0
    try:
        for n in [int(x) for x in a.sizes.split(",")]:
            k = n - a.gap
            effect = "working < %d" % k
            with open(os.path.join(work, "m.smv"), "w") as f:
                f.write(model(n, k))
            with open(os.path.join(work, "t.xml"), "w") as f:
                f.write(task(n, "0.01"))
            out, t_fmea = run(a.qorvy, 'read_model -i m.smv\ngo\ncompute_fmea_table -N 3 "%s"\nquit\n' % effect, work,
                              ["-sa_tridex_task", "t.xml"])
            rows = set()
            for line in out.splitlines():
                m = re.match(r"^\d+\t\d+-1\t(.*)\t", line)
                if m:
                    rows.add(frozenset(int(x) for x in re.findall(r"_hist_var_\d+_f(\d+)_TRUE = TRUE", m.group(1))))
            configs = [c for j in range(1, 4) for c in itertools.combinations(range(n), j)]
            lines = []
            for idx, c in enumerate(configs):
                name = "b%d.smv" % idx
                with open(os.path.join(work, name), "w") as f:
                    f.write(forced(n, k, set(c)))
                conj = " & ".join("f%d" % i for i in c)
                lines += ["read_model -i %s" % name, "go", 'check_invar -p "!((%s) & %s)"' % (effect, conj), "reset"]
            out_b, t_brute = run(a.qorvy, "\n".join(lines + ["quit"]) + "\n", work)
            verdicts = re.findall(r"-- invariant .* is (true|false)", out_b)
            if len(verdicts) != len(configs):
                print("n=%d: %d verdicts for %d configurations" % (n, len(verdicts), len(configs)))
                bad += 1
                continue
            brute = {frozenset(c) for c, v in zip(configs, verdicts) if v == "false"}
            ok = brute == rows
            bad += 0 if ok else 1
            print("n=%2d k=%2d: %4d configurations, %4d rows, fmea %.2f s, brute force %.2f s, ratio %.1fx%s" %
                  (n, k, len(configs), len(rows), t_fmea, t_brute, t_brute / max(t_fmea, 1e-9),
                   "" if ok else "  MISMATCH"))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
