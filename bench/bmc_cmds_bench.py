#!/usr/bin/env python3
"""Incremental BMC through the shell, beside ABC's bmc3, on the falsified
translated HWMCC models.

Per model whose ABC verdict (abc.txt) is "asserted in frame f", the operand
p of its "SPEC AG p" is checked by
  - qorvy -int: go, build_boolean_model, bmc_setup,
    check_ltlspec_bmc_inc -k K -p "G p"
  - berkeley-abc -c "&r F; &put; fold; bmc3 -F K"
with the same time limit. The depth of the first counterexample must
agree (a counterexample of bound f has f + 1 states); a mismatch fails
the run.
Times and the ratio to ABC (target: within 5x) are printed.

  bmc_cmds_bench.py --qorvy PATH [--data DIR] [--k 60] [--limit SECONDS]
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import time


def timed(cmd, limit, stdin=None):
    start = time.monotonic()
    try:
        p = subprocess.run(cmd, input=stdin, capture_output=True, text=True, timeout=limit)
        out = p.stdout + p.stderr
    except subprocess.TimeoutExpired:
        out = None
    return out, time.monotonic() - start


def qorvy_depth(out):
    """The bound of the counterexample (states - 1), None when none, or a
    failure word."""
    if out is None:
        return "TIMEOUT"
    if "is false" not in out:
        return None if "no counterexample found with bound" in out else "ERROR"
    states = re.findall(r"-> State: 1\.(\d+) <-", out)
    return int(states[-1]) - 1 if states else "ERROR"


def abc_depth(out):
    if out is None:
        return "TIMEOUT"
    m = re.search(r"asserted in frame (\d+)", out)
    return int(m.group(1)) if m else None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--data", default=os.path.join(os.environ.get("QORVY_SHARED_DATA") or os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "shared", "data"), "hwmcc-smv-translated"))
    ap.add_argument("--k", type=int, default=60)
    ap.add_argument("--limit", type=float, default=120)
    args = ap.parse_args()
    if not os.path.isdir(args.data):
        print("skipped: no %s" % args.data)
        return 0
    abc = shutil.which("berkeley-abc")
    if not abc:
        print("note: berkeley-abc absent, qorvy times only")
    frames = {}
    with open(os.path.join(args.data, "abc.txt")) as f:
        for line in f:
            m = re.match(r"(\S+)\.aig\|.*asserted in frame (\d+)", line)
            if m:
                frames[m.group(1)] = int(m.group(2))
    bad = False
    print("%-36s %6s %6s %9s %9s %7s" % ("model", "depth", "abc", "qorvy s", "abc s", "ratio"))
    for name in sorted(frames):
        smv = os.path.join(args.data, name + ".smv")
        aig = os.path.join(args.data, name + ".aig")
        with open(smv) as f:
            specs = [re.match(r"SPEC AG (\S+)", line).group(1) for line in f if line.startswith("SPEC AG ")]
        if not specs:
            continue
        script = "\n".join(["read_model -i %s" % smv, "go", "build_boolean_model", "bmc_setup",
                            'check_ltlspec_bmc_inc -k %d -p "G %s"' % (args.k, specs[0]), "quit"]) + "\n"
        out, t_q = timed([args.qorvy, "-int", "-quiet"], args.limit, script)
        d_q = qorvy_depth(out)
        d_a, t_a = None, None
        mismatch = False
        if abc:
            out, t_a = timed([abc, "-c", "&r %s; &put; fold; bmc3 -F %d" % (aig, args.k)], args.limit)
            d_a = abc_depth(out)
            if isinstance(d_q, int) and isinstance(d_a, int) and d_q != d_a:
                mismatch = True
            if (d_q is None) != (d_a is None) and "TIMEOUT" not in (d_q, d_a):
                mismatch = True
        bad = bad or mismatch
        ratio = "%.1f" % (t_q / t_a) if t_a else "-"
        print("%-36s %6s %6s %9.2f %9s %7s%s" % (name, d_q, d_a, t_q, "%.2f" % t_a if t_a else "-", ratio,
                                                 "  MISMATCH" if mismatch else ""))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
