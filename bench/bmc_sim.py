#!/usr/bin/env python3
"""Cost of SAT simulation against the simulated length.

A 16-bit counter with a free input bit is simulated by bmc_simulate (one
problem of k steps) and bmc_inc_simulate (k incremental steps) for growing
k. Each run prints its time and the time per step, which stays flat when
the cost is linear in k. The trace must replay with the SAT executor for
exactly k steps, else the run fails (exit status 1).

Usage: bmc_sim.py --qorvy BINARY [--sizes 1000,4000,16000]
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

MODEL = """MODULE main
VAR c : unsigned word[16]; b : boolean;
IVAR i : boolean;
ASSIGN
  init(c) := 0ud16_0;
  next(c) := c + 0ud16_1;
  next(b) := i;
"""


def run(qorvy, workdir, simulate):
    script = "\n".join(["read_model -i m.smv", "go", "build_boolean_model", "bmc_setup", "bmc_pick_state",
                        simulate, "execute_traces -e sat", "quit"]) + "\n"
    start = time.time()
    p = subprocess.run([qorvy, "-int", "-quiet"], input=script, capture_output=True, text=True, cwd=workdir)
    return time.time() - start, p.stdout


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--sizes", default="1000,4000,16000")
    args = ap.parse_args()
    args.qorvy = os.path.abspath(args.qorvy)
    work = tempfile.mkdtemp(prefix="bench_bmc_sim_")
    with open(os.path.join(work, "m.smv"), "w") as f:
        f.write(MODEL)
    status = 0
    for k in [int(s) for s in args.sizes.split(",")]:
        for cmd in ("bmc_simulate", "bmc_inc_simulate"):
            secs, out = run(args.qorvy, work, "%s -k %d" % (cmd, k))
            ok = re.search(r"Trace 1 execution completed successfully.\n%d steps performed." % k, out)
            print("%-17s k=%-7d %8.2f s  %8.1f us/step  %s" % (cmd, k, secs, 1e6 * secs / k,
                                                             "ok" if ok else "WRONG"))
            if not ok:
                status = 1
    os.remove(os.path.join(work, "m.smv"))
    os.rmdir(work)
    return status


if __name__ == "__main__":
    sys.exit(main())
