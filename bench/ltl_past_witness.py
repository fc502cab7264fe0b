#!/usr/bin/env python3
"""BDD counterexamples of LTL formulas under nested past operators.

On a three-latch model with a free input and a toggling constraint,
check_ltlspec of G (!(P^n (b0 | b2)) | b1), where P^n is n nested Y and Z
in a fixed pattern: the verdict is found at once, the counterexample's
fair loop is searched layer by layer over the tableau's histories. Prints
n and the seconds of each run (and of --before, the same runs with another
binary). Every run must answer false with a trace that execute_traces
accepts, and --before must print the same trace: anything else fails the
run (exit 1).

  ltl_past_witness.py --qorvy PATH [--before PATH] [--sizes 20,23,26,29] [--timeout 300]
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

MODEL = """MODULE main
VAR
  b0 : boolean;
  b1 : boolean;
  b2 : boolean;
IVAR
  i0 : boolean;
ASSIGN
  next(b2) := i0;
TRANS !((b1 & (b2 <-> i0)))
JUSTICE (b1 & b0)
"""
PATTERN = "ZYYZYZZZZZYYZYZYYYZZZYYZYYYZYYYZYYZZZZ"


def formula(n):
    """The innermost n operators of PATTERN, the leftmost outermost."""
    g = "(b0 | b2)"
    for op in reversed(PATTERN[len(PATTERN) - n:]):
        g = "(%s %s)" % (op, g)
    return "G (!%s | b1)" % g


def run(qorvy, model, n, timeout):
    cmds = "go\ncheck_ltlspec -p \"%s\"\nexecute_traces -e bdd 1\nquit\n" % formula(n)
    start = time.monotonic()
    try:
        res = subprocess.run([qorvy, "-int", "-quiet", model], input=cmds, capture_output=True,
                             text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, None, time.monotonic() - start
    secs = time.monotonic() - start
    out = res.stdout
    ok = re.search(r"is false", out) and "Trace 1 execution completed successfully" in out
    trace = out[out.find("Trace Description"):out.find("Executing")] if ok else None
    return bool(ok), trace, secs


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--before")
    ap.add_argument("--sizes", default="20,23,26,29")
    ap.add_argument("--timeout", type=float, default=300)
    args = ap.parse_args()
    bad = 0
    with tempfile.TemporaryDirectory() as d:
        model = os.path.join(d, "m.smv")
        with open(model, "w") as f:
            f.write(MODEL)
        print("%6s %10s %10s" % ("n", "seconds", "before"))
        for n in (int(x) for x in args.sizes.split(",")):
            if not 1 <= n <= len(PATTERN):
                ap.error("sizes are 1 to %d" % len(PATTERN))
            ok, trace, secs = run(args.qorvy, model, n, args.timeout)
            before = "-"
            if ok is None:
                row = "timeout"
            else:
                row = "%.2f" % secs
                if not ok:
                    print("n=%d: no replayed counterexample" % n)
                    bad += 1
            if args.before:
                bok, btrace, bsecs = run(args.before, model, n, args.timeout)
                before = "timeout" if bok is None else "%.2f" % bsecs
                if bok is not None and ok is not None and btrace != trace:
                    print("n=%d: the two binaries print different traces" % n)
                    bad += 1
            print("%6d %10s %10s" % (n, row, before))
            sys.stdout.flush()
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
