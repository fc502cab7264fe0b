#!/usr/bin/env python3
"""Incremental SBMC against nested past operators.

On the four-state counter, check_ltlspec_sbmc_inc with n nested Y (the
virtual unrolling gets one copy of the state vector per level) with and
without -N (no virtual unrolling), at bound 0, and G (Y^40 x = 0 -> x = 0)
at bound 10. Prints n, the processor seconds and the peak memory of each run (the
children's maximum resident set) and checks every verdict line against
the one of -N: a different answer fails the run (exit 1). The peak memory
is ru_maxrss of each child, reaped by wait4.

The encoding's size is what the virtual unrolling specifies: a past
operator nested d deep gets d + 1 translation variables per state vector,
so Y^n has about n^2/2 of them (n + 1 with -N), in each of the k + 4 state
vectors (the loop and extra states and times 0 .. k + 1). The columns
"inc us/var" and "-N us/var" divide each run's time, less that of a run
with a one-level formula, by that count: equal figures mean the check
costs the same per element of its encoding in both modes.

  sbmc_past.py --qorvy PATH [--before PATH] [--sizes 30,90,120,200,1000,3000] [--timeout 300]
"""

import argparse
import os
import re
import threading
import subprocess
import sys
import tempfile
import time

MODEL = """MODULE main
VAR
  x : 0..7;
ASSIGN
  init(x) := 0;
  next(x) := (x + 1) mod 4;
"""


def run(qorvy, model, k, prop, no_unroll, timeout):
    """(seconds, peak KiB, verdict lines) of one check in a fresh process;
    seconds is None past the timeout."""
    with tempfile.NamedTemporaryFile("w", suffix=".cmd", delete=False) as f:
        f.write("go_bmc\ncheck_ltlspec_sbmc_inc %s-k %d -p \"%s\"\nquit\n" % ("-N " if no_unroll else "", k, prop))
        script = f.name
    # Peak memory of this child alone: reaped by wait4 for its own rusage.
    t0 = time.monotonic()
    with tempfile.TemporaryFile("w+") as out_f:
        p = subprocess.Popen([qorvy, "-source", script, model], stdout=out_f, stderr=subprocess.DEVNULL)
        timer = threading.Timer(timeout, p.kill)
        timer.start()
        _, status, usage = os.wait4(p.pid, 0)
        timer.cancel()
        p.returncode = status
        secs = time.monotonic() - t0
        os.unlink(script)
        if secs >= timeout:
            return None, usage.ru_maxrss, []
        # Processor time of the child: the machine may be shared.
        secs = usage.ru_utime + usage.ru_stime
        out_f.seek(0)
        out = out_f.read()
    peak = usage.ru_maxrss
    verdicts = []
    for ln in out.splitlines():
        if re.match(r"^-- specification .* is (true|false)", ln):
            verdicts.append(ln.split()[-1])
        elif re.match(r"^-- no counterexample found with bound (\d+)", ln):
            verdicts.append("none@" + ln.split()[-1])
    return secs, peak, verdicts


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--sizes", default="30,90,120,200,1000,3000")
    ap.add_argument("--timeout", type=float, default=300)
    ap.add_argument("--before", help="an earlier qorvy: its times too, and its verdicts checked")
    args = ap.parse_args()
    tmp = tempfile.mkdtemp(prefix="sbmc_past_")
    model = os.path.join(tmp, "counter.smv")
    with open(model, "w") as f:
        f.write(MODEL)
    cases = [(n, 0, "Y " * n + "x = 0") for n in map(int, args.sizes.split(","))]
    cases.append((40, 10, "G (" + "Y " * 40 + "x = 0 -> x = 0)"))
    bad = 0
    print("%-6s %-3s %12s %10s %12s %10s %12s %10s %10s %10s %10s  verdict" % (
        "n", "k", "before s", "before MiB", "inc s", "inc MiB", "-N s", "-N MiB", "vars", "inc us/var",
        "-N us/var"))
    # The fixed cost of a check: the same command on Y x = 0.
    base_n, _, _ = run(args.qorvy, model, 0, "Y x = 0", True, args.timeout)
    base_i, _, _ = run(args.qorvy, model, 0, "Y x = 0", False, args.timeout)
    for n, k, prop in cases:
        ns, nm, nv = run(args.qorvy, model, k, prop, True, args.timeout)
        s, m, v = run(args.qorvy, model, k, prop, False, args.timeout)
        bs, bm, bv = None, None, None
        if args.before:
            bs, bm, bv = run(args.before, model, k, prop, False, args.timeout)
        fmt = lambda x: "timeout" if x is None else "%.2f" % x
        mib = lambda x: "-" if x is None else "%.0f" % (x / 1024.0)
        verdict = "; ".join(v) if v else "(none)"
        if s is not None and ns is not None and v != nv:
            verdict = "DIFFERS from -N: %s vs %s" % (v, nv)
            bad = 1
        elif bs is not None and ns is not None and bv != nv:
            verdict = "earlier binary DIFFERS from -N: %s vs %s" % (bv, nv)
            bad = 1
        elif s is not None and not v:
            verdict = "NO VERDICT"
            bad = 1
        # Translation variables of all state vectors: depth d gets d + 1
        # (the atom under the innermost operator one), -N one per level.
        depth = n
        vectors = k + 4
        inc_vars = vectors * (1 + sum(d + 1 for d in range(1, depth + 1)))
        n_vars = vectors * (depth + 1)
        per = lambda t, b, v: "-" if t is None or b is None else "%.2f" % (1e6 * max(t - b, 0.0) / v)
        print("%-6d %-3d %12s %10s %12s %10s %12s %10s %10d %10s %10s  %s" % (
            n, k, fmt(bs) if args.before else "-", mib(bm), fmt(s), mib(m), fmt(ns), mib(nm), inc_vars,
            per(s, base_i, inc_vars), per(ns, base_n, n_vars), verdict[:60]))
        sys.stdout.flush()
    return bad


if __name__ == "__main__":
    sys.exit(main())
