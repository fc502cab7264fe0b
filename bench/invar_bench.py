#!/usr/bin/env python3
"""Invariant checking on the safety twins of the translated HWMCC models,
beside ABC on the matching AIGER files, with equal time limits.

Per model (the liveness files hwmcc17__cu*ro stay out), on a copy without
its properties, the operand p of its "SPEC AG p" is checked by
  - the BDD forward strategy        (check driver: invar forward p)
  - BMC falsification up to 64      (check driver: invar_inc falsification 64 1 p)
  - berkeley-abc "&r F; &put; fold; pdr -T T" and "... fold; bmc3 -F 64 -T T".
A true verdict must match "Property proved." (and BMC must find nothing
within 64); a false one "asserted in frame f", with f + 1 states in the
BDD trace and in the BMC trace. UNDECIDED rows are reported, not scored. A
contradiction fails the run. Times and ratios are printed.

  invar_bench.py --driver PATH [--data DIR] [--limit SECONDS]
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time


def timed(cmd, limit, cwd=None):
    start = time.monotonic()
    try:
        p = subprocess.run(cmd, capture_output=True, text=True, timeout=limit, cwd=cwd)
        out = p.stdout + p.stderr
    except subprocess.TimeoutExpired:
        out = None
    return out, time.monotonic() - start


def driver_verdict(out):
    if out is None:
        return "TIMEOUT", 0
    m = re.search(r"(?m)^@@ RESULT (\S+) (\d+)$", out)
    if not m:
        return "ERROR", 0
    return {"True": "true", "False": "false"}.get(m.group(1), "undecided"), int(m.group(2))


def abc_verdict(out):
    if out is None:
        return "TIMEOUT", None
    m = re.search(r"asserted in frame (\d+)", out)
    if m:
        return "false", int(m.group(1))
    if "Property proved." in out:
        return "true", None
    return "undecided", None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--driver", required=True)
    ap.add_argument("--data", default=os.path.join(os.path.dirname(__file__), "..", "..", "shared", "data",
                                                   "hwmcc-smv-translated"))
    ap.add_argument("--limit", type=float, default=60)
    args = ap.parse_args()
    if not os.path.isdir(args.data):
        print("skipped: no %s" % args.data)
        return 0
    abc = shutil.which("berkeley-abc")
    tmp = tempfile.mkdtemp(prefix="invar_bench_")
    bad = False
    print("%-40s %8s %8s %8s %8s %7s %7s  verdicts (bdd bmc pdr bmc3)" % (
        "model", "bdd s", "pdr s", "bmc s", "bmc3 s", "bdd/pdr", "bmc/bmc3"))
    for name in sorted(os.listdir(args.data)):
        if not name.endswith(".smv") or re.match(r"hwmcc17__cu.*ro", name):
            continue
        text = open(os.path.join(args.data, name)).read()
        spec = re.search(r"(?m)^SPEC AG (.*?)\s*(--.*)?$", text)
        if not spec:
            continue
        prop = spec.group(1)
        model = os.path.join(tmp, name)
        with open(model, "w") as f:
            f.write(re.sub(r"(?m)^(SPEC|LTLSPEC|INVARSPEC).*$", "", text))
        script = os.path.join(tmp, "script")
        with open(script, "w") as f:
            f.write("invar forward %s\n" % prop)
        out, t_bdd = timed([args.driver, model, script], args.limit)
        v_bdd, n_bdd = driver_verdict(out)
        with open(script, "w") as f:
            f.write("invar_inc falsification 64 1 %s\n" % prop)
        out, t_bmc = timed([args.driver, model, script], args.limit)
        v_bmc, n_bmc = driver_verdict(out)
        aig = os.path.join(args.data, name[:-4] + ".aig")
        v_pdr = v_bmc3 = "-"
        f_pdr = f_bmc3 = None
        t_pdr = t_bmc3 = float("nan")
        if abc and os.path.exists(aig):
            out, t_pdr = timed([abc, "-c", "&r %s; &put; fold; pdr -T %d" % (aig, args.limit)],
                               args.limit + 10)
            v_pdr, f_pdr = abc_verdict(out)
            out, t_bmc3 = timed([abc, "-c", "&r %s; &put; fold; bmc3 -F 64 -T %d" % (aig, args.limit)],
                                args.limit + 10)
            v_bmc3, f_bmc3 = abc_verdict(out)
        notes = []
        # Contradictions between decided answers.
        decided = [v for v in (v_bdd, v_pdr) if v in ("true", "false")]
        if len(set(decided)) > 1:
            notes.append("CONTRADICTION bdd/pdr")
        if v_bmc == "false" and v_pdr == "true" or v_bmc == "false" and v_bdd == "true":
            notes.append("CONTRADICTION bmc")
        frame = f_pdr if f_pdr is not None else f_bmc3
        if frame is not None:
            if v_bdd == "false" and n_bdd != frame + 1:
                notes.append("bdd trace %d states, frame %d" % (n_bdd, frame))
            if v_bmc == "false" and n_bmc != frame + 1:
                notes.append("bmc trace %d states, frame %d" % (n_bmc, frame))
        if any("CONTRADICTION" in n or "trace" in n for n in notes):
            bad = True
        ratio = lambda a, b: "%7.2f" % (a / b) if b == b and b > 0 else "      -"
        print("%-40s %8.2f %8.2f %8.2f %8.2f %s %s  %s %s %s %s %s" % (
            name[:-4], t_bdd, t_pdr, t_bmc, t_bmc3, ratio(t_bdd, t_pdr), ratio(t_bmc, t_bmc3),
            v_bdd, v_bmc, v_pdr, v_bmc3, " ".join(notes)))
        sys.stdout.flush()
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
