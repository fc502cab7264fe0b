#!/usr/bin/env python3
"""Building the BDD machine and its reachable states on the translated HWMCC
models, under each partition method, beside ABC's BDD reachability.

Each (model, method) runs in its own qorvy process with a wall-clock limit
(the process group is killed when it is reached), so one slow build or
image step cannot stall the run. The shell's "time" command gives the CPU
seconds of the build and of the reachability; the number of reachable states
and the diameter come from print_reachable_states. ABC runs
"&r F; &put; reach -T <limit>" on the .aig twin under the same limit (its
column says how it ended: only "full" is a complete reachability; on
falsified models it stops at the first bad state). The
methods must agree on the count and the diameter wherever they finish
(exit status 1 otherwise).

Usage: fsm_reach.py --qorvy BINARY [--data DIR] [--limit 60] [--methods M,...]
                    [--models SUBSTRING,...]
"""

import argparse
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import time
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "regress"))
from shared_data import shared_data  # noqa: E402

ELAPSE = re.compile(r"elapse: ([0-9.]+) seconds")


def run_limited(cmd, stdin_text, limit):
    """(output, wall seconds, timed out) of cmd, its group killed at the limit."""
    start = time.monotonic()
    p = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                         start_new_session=True)
    try:
        out, _ = p.communicate(stdin_text, timeout=limit)
        return out, time.monotonic() - start, False
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        p.communicate()
        return "", time.monotonic() - start, True


def qorvy_run(qorvy, smv, method, limit):
    script = "\n".join(["time", "read_model -i %s" % smv, "flatten_hierarchy", "encode_variables",
                        "build_model -m %s" % method, "time", "compute_reachable", "print_reachable_states", "time",
                        "quit"]) + "\n"
    out, wall, late = run_limited([qorvy, "-int", "-quiet"], script, limit)
    if late:
        return {"late": True, "wall": wall}
    t = [float(x) for x in ELAPSE.findall(out)]
    states = re.findall(r"reachable states: (\S+) \(", out)
    diam = re.findall(r"system diameter: (\d+)", out)
    if len(t) < 3 or not states:
        lines = [l.replace("qorvy > ", "").strip() for l in out.splitlines()]
        lines = [l for l in lines if l and not l.startswith("elapse")]
        return {"late": False, "wall": wall, "error": (lines or ["no output"])[-1:]}
    return {"late": False, "wall": wall, "build": t[1], "reach": t[2], "states": float(states[-1]),
            "diam": int(diam[-1]) if diam else None}


def abc_run(abc, aig, limit):
    """ABC's wall seconds and how its reachability ended: "full" (the bad
    states proved unreachable), "cex" (it stops at the first bad state),
    "blowup", "bounded" or "-"."""
    out, wall, late = run_limited([abc, "-c", "&r %s; &put; reach -T %d" % (aig, limit)], "", limit + 5)
    if late:
        return None, "late"
    tag = "-"
    if "proved unreachable" in out:
        tag = "full"
    elif "was asserted" in out:
        tag = "cex"
    elif "blew up" in out:
        tag = "blowup"
    elif "Verified only" in out:
        tag = "bounded"
    return wall, tag


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--data", default=shared_data("hwmcc-smv-translated"))
    ap.add_argument("--abc", default="berkeley-abc")
    ap.add_argument("--limit", type=int, default=60)
    ap.add_argument("--methods", default="Monolithic,Threshold,Iwls95CP")
    ap.add_argument("--models", default="")
    args = ap.parse_args()
    qorvy = os.path.abspath(args.qorvy)
    models = sorted(glob.glob(os.path.join(args.data, "*.smv")))
    if args.models:
        models = [m for m in models if any(s in m for s in args.models.split(","))]
    if not models:
        print("skipped: no models in %s" % args.data)
        return 0
    have_abc = shutil.which(args.abc) is not None
    if not have_abc:
        print("note: %s is absent; ABC columns skipped" % args.abc)
    print("%-36s %-10s %8s %8s %12s %6s %13s %7s" % ("model", "method", "build s", "reach s", "states", "diam",
                                                  "abc s", "ratio"))
    disagreements = 0
    for smv in models:
        name = os.path.basename(smv)[:-4]
        aig = smv[:-4] + ".aig"
        abc_s, abc_tag = abc_run(args.abc, aig, args.limit) if have_abc and os.path.exists(aig) else (None, "")
        seen = set()
        for method in args.methods.split(","):
            r = qorvy_run(qorvy, smv, method, args.limit)
            abc_text = "-" if abc_s is None else "%.2f %s" % (abc_s, abc_tag)
            if r["late"]:
                print("%-36s %-10s %8s %8s %12s %6s %13s %7s" % (name, method, ">limit", "", "", "", abc_text, ""))
                continue
            if "error" in r:
                print("%-36s %-10s error: %s" % (name, method, r["error"][0][:60]))
                continue
            seen.add((r["states"], r["diam"]))
            ratio = "-" if abc_s is None or abc_s <= 0 else "%.2f" % (r["reach"] / abc_s)
            print("%-36s %-10s %8.2f %8.2f %12.4g %6s %13s %7s" % (name, method, r["build"], r["reach"], r["states"],
                                                              r["diam"], abc_text, ratio))
            sys.stdout.flush()
        if len(seen) > 1:
            disagreements += 1
            print("DISAGREEMENT on %s: %s" % (name, sorted(seen)))
    return 1 if disagreements else 0


if __name__ == "__main__":
    sys.exit(main())
