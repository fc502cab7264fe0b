#!/usr/bin/env python3
"""Batch BDD checks of the translated HWMCC models against ABC's pdr.

For each <name>.smv of the data directory with a safety verdict in abc.txt
(UNDECIDED and liveness entries are skipped) this runs the batch BDD check
of qorvy and ABC's "&r F; &put; fold; pdr -T 60" on the <name>.aig twin, side
by side, and prints both verdicts, both times and their ratio. A decided
qorvy verdict that contradicts abc.txt fails the run (exit status 1). The
total ratio is taken over the models both decide within the time limit.

Usage: bdd_vs_abc.py --qorvy BINARY [--data DIR] [--abc berkeley-abc] [--timeout 60]
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import time

SPEC = re.compile(r"^-- specification .* is (true|false)\s*$", re.M)


def abc_verdicts(path):
    verdicts = {}
    with open(path) as f:
        for line in f:
            parts = line.rstrip("\n").split("|")
            if len(parts) < 3:
                continue
            text = parts[2]
            if "Property proved" in text:
                verdicts[parts[0]] = True
            elif "was asserted" in text:
                verdicts[parts[0]] = False
    return verdicts


def timed(cmd, timeout):
    start = time.monotonic()
    try:
        p = subprocess.run(cmd, capture_output=True, text=True, timeout=timeout)
        return p.stdout + p.stderr, time.monotonic() - start, False
    except subprocess.TimeoutExpired:
        return "", time.monotonic() - start, True


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--data", default=os.path.join(os.path.dirname(__file__), "..", "..", "shared", "data",
                                                   "hwmcc-smv-translated"))
    ap.add_argument("--abc", default="berkeley-abc")
    ap.add_argument("--timeout", type=float, default=60)
    args = ap.parse_args()
    table = os.path.join(args.data, "abc.txt")
    if not os.path.exists(table):
        print("skipped: %s is absent" % table)
        return 0
    have_abc = shutil.which(args.abc) is not None
    if not have_abc:
        print("note: %s is absent; only qorvy runs" % args.abc)
    expected = abc_verdicts(table)
    wrong = 0
    both_q = both_a = 0.0
    print("%-45s %-8s %-8s %9s %9s %7s" % ("model", "qorvy", "abc.txt", "qorvy s", "abc s", "ratio"))
    for aig in sorted(expected):
        smv = os.path.join(args.data, aig[:-4] + ".smv")
        if not os.path.exists(smv):
            continue
        out, tq, q_timeout = timed([args.qorvy, "-quiet", smv], args.timeout)
        verdicts = SPEC.findall(out)
        q = "timeout" if q_timeout else (verdicts[0] if verdicts else "none")
        want = "true" if expected[aig] else "false"
        if q in ("true", "false") and q != want:
            wrong += 1
        ta, a_timeout = None, True
        if have_abc:
            _, ta, a_timeout = timed([args.abc, "-c", "&r %s; &put; fold; pdr -T %d" %
                                      (os.path.join(args.data, aig), int(args.timeout))], args.timeout + 10)
        ratio = ""
        if q in ("true", "false") and ta is not None and not a_timeout:
            both_q += tq
            both_a += ta
            ratio = "%.2f" % (tq / ta if ta > 0 else float("inf"))
        print("%-45s %-8s %-8s %9.2f %9s %7s%s" % (aig[:-4], q, want, tq, "%.2f" % ta if ta is not None else "-",
                                                 ratio, "  WRONG" if q in ("true", "false") and q != want else ""))
    if both_a > 0:
        print("total over models both decide: qorvy %.2f s, abc %.2f s, ratio %.2f (target 3)" %
              (both_q, both_a, both_q / both_a))
    print("%d contradicting verdicts" % wrong)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
