#!/usr/bin/env python3
"""Bounded model checking speed on the translated HWMCC circuits.

For each chosen model of ../shared/data/hwmcc-smv-translated (skipped when
absent) and each bound k this runs, with one time limit:
  - `qorvy -bmc -bmc_length k` on a copy whose "SPEC AG p" is "LTLSPEC G p"
    (batch BMC checks LTL, not CTL): one fresh problem per bound 0..k;
  - with --driver, the incremental falsification of the invariant p up to k
    (check driver: "invar_inc falsification k 1 p");
  - berkeley-abc "&r F; &put; fold; bmc3 -F k+1 -T T" on the .aig twin when
    installed (k + 1 frames are the states 0..k that a bound k covers).
It prints user CPU seconds, the first bound with a counterexample ("-" for
none within k) and the ratios to bmc3. A counterexample found at a bound
other than bmc3's first failing frame is a contradiction and fails the run.

  bmc_bench.py --qorvy PATH [--driver PATH] [--data DIR] [--bounds 16,32,64]
               [--limit SECONDS] [--models NAME,...]
"""
import argparse
import os
import re
import resource
import shutil
import subprocess
import sys
import tempfile
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "regress"))
from shared_data import shared_data  # noqa: E402

DEFAULT_MODELS = ("hwmcc08__eijkS208,hwmcc08__visemodel,hwmcc08__texastwoprocp1,"
                  "hwmcc08__viseisenberg,hwmcc19__vis_arrays_buf_bug")


def timed(cmd, limit):
    """Runs cmd; (stdout, user+sys CPU seconds of the child, timed out)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    try:
        p = subprocess.run(cmd, capture_output=True, text=True, timeout=limit)
        out, over = p.stdout, False
    except subprocess.TimeoutExpired as e:
        out = e.stdout.decode() if isinstance(e.stdout, bytes) else (e.stdout or "")
        over = True
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return out, cpu, over


def property_of(text):
    """The operand p of the first "SPEC AG p" or "LTLSPEC G p", or None."""
    for line in text.splitlines():
        m = re.match(r"\s*(SPEC\s+AG|LTLSPEC\s+G)\s+(.*?)\s*(--.*)?$", line)
        if m:
            return m.group(2)
    return None


def ltl_copy(text, prop, path):
    lines = [l for l in text.splitlines() if not re.match(r"\s*(SPEC|LTLSPEC|INVARSPEC)\b", l)]
    lines.append("LTLSPEC G %s" % prop)
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def qorvy_verdict(out):
    """First bound with a counterexample, None for none, "ERR" when the run
    answered neither way (an error)."""
    bounds = re.findall(r"no (?:counterexample|proof or counterexample) found with bound (\d+)", out)
    if re.search(r"is false", out):
        return int(bounds[-1]) + 1 if bounds else 0
    return None if bounds else "ERR"


def abc_verdict(out):
    m = re.search(r"asserted in frame (\d+)", out)
    if m:
        return int(m.group(1))
    if "No output asserted" in out:
        return None
    return "?"


def show(v, over):
    if over:
        return "T/O"
    return "-" if v is None else str(v)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--driver")
    ap.add_argument("--data", default=shared_data("hwmcc-smv-translated"))
    ap.add_argument("--bounds", default="16,32,64")
    ap.add_argument("--limit", type=float, default=120)
    ap.add_argument("--models", default=DEFAULT_MODELS)
    args = ap.parse_args()
    if not os.path.isdir(args.data):
        print("skipped: no %s" % args.data)
        return 0
    abc = shutil.which("berkeley-abc")
    if abc is None:
        print("berkeley-abc not installed: its column reads n/a")
    bounds = [int(b) for b in args.bounds.split(",")]
    tmp = tempfile.mkdtemp(prefix="bmc_bench")
    contradictions = 0
    print("%-32s %4s %9s %9s %9s %8s %8s  first cex (bmc inc bmc3)" % (
        "model", "k", "bmc s", "inc s", "bmc3 s", "bmc/b3", "inc/b3"))
    try:
        for name in args.models.split(","):
            smv = os.path.join(args.data, name + ".smv")
            if not os.path.exists(smv):
                print("%-32s missing" % name)
                continue
            text = open(smv).read()
            prop = property_of(text)
            if prop is None:
                print("%-32s no safety property" % name)
                continue
            model = os.path.join(tmp, name + ".smv")
            ltl_copy(text, prop, model)
            script = os.path.join(tmp, name + ".scr")
            for k in bounds:
                out, t_bmc, o_bmc = timed([args.qorvy, "-bmc", "-bmc_length", str(k), model], args.limit)
                v_bmc = qorvy_verdict(out)
                t_inc, v_inc, o_inc = float("nan"), None, False
                if args.driver:
                    with open(script, "w") as f:
                        f.write("invar_inc falsification %d 1 %s\n" % (k, prop))
                    out, t_inc, o_inc = timed([args.driver, model, script], args.limit)
                    v_inc = qorvy_verdict(out)
                t_b3, v_b3, o_b3 = float("nan"), None, False
                aig = os.path.join(args.data, name + ".aig")
                if abc and os.path.exists(aig):
                    out, t_b3, o_b3 = timed([abc, "-c", "&r %s; &put; fold; bmc3 -F %d -T %d" %
                                             (aig, k + 1, int(args.limit))], args.limit + 10)
                    v_b3 = abc_verdict(out)
                notes = []
                if not o_b3 and v_b3 != "?":
                    for label, v, over in (("bmc", v_bmc, o_bmc), ("inc", v_inc if args.driver else v_b3, o_inc)):
                        if v == "ERR":
                            notes.append("ERROR %s" % label)
                        elif not over and v != v_b3:
                            notes.append("CONTRADICTION %s" % label)
                            contradictions += 1
                ratio = lambda a, b: "%8.2f" % (a / b) if b == b and a == a and b > 0 else "%8s" % "n/a"
                print("%-32s %4d %9.2f %9.2f %9.2f %s %s  %s %s %s %s" % (
                    name, k, t_bmc, t_inc, t_b3, ratio(t_bmc, t_b3), ratio(t_inc, t_b3),
                    show(v_bmc, o_bmc), show(v_inc, o_inc) if args.driver else "n/a", show(v_b3, o_b3),
                    " ".join(notes)))
                sys.stdout.flush()
                if o_bmc and (not args.driver or o_inc):
                    break
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    return 1 if contradictions else 0


if __name__ == "__main__":
    sys.exit(main())
