#!/usr/bin/env python3
"""Driver of bench/ic3-smt.sh: the models of tests/regress/ic3_smt.py (seed
115, one run each with a time limit), qorvy check_invar_ic3 against z3's
Horn engine; z3's version is printed. Each model gets the same budget on
both sides: qorvy checks all its invariants in one run, z3 its CHC files in
turn within what is left of the limit. Exit status 1 on a disagreement or
a qorvy failure (crash, error message)."""
import argparse
import os
import random
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "regress"))
import ic3_smt  # noqa: E402


def timed(cmd, limit, **kw):
    t0 = time.monotonic()
    try:
        p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=limit, **kw)
        return p, time.monotonic() - t0
    except subprocess.TimeoutExpired:
        return None, limit


def put(path, text):
    # Written once; rewritten only when the generator has changed.
    if not os.path.exists(path) or open(path).read() != text:
        with open(path, "w") as f:
            f.write(text)


def qorvy_run(qorvy, smv, cmds, limit):
    return timed([qorvy, "-int", "-quiet"], limit, input="read_model -i %s\ngo_zolv\n%squit\n" % (smv, cmds))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--dir", required=True)
    ap.add_argument("--limit", type=float, default=60)
    ap.add_argument("--count", type=int, default=100)
    a = ap.parse_args()
    os.makedirs(a.dir, exist_ok=True)
    print(subprocess.run(["z3", "--version"], stdout=subprocess.PIPE, text=True).stdout.strip())
    print("limit %g s per model, %d models" % (a.limit, a.count))
    rng = random.Random(115)
    solved = {"qorvy": 0, "z3": 0}
    par2 = {"qorvy": 0.0, "z3": 0.0}
    setup = 0.0
    fallback = 0
    bad = 0
    rows = []
    for i in range(a.count):
        m = ic3_smt.random_model(rng)
        smv = os.path.join(a.dir, "m%03d.smv" % i)
        put(smv, ic3_smt.model_smv(m))
        # Start-up, parsing and encoding alone, to split qorvy's time.
        _, ts = qorvy_run(a.qorvy, smv, "", a.limit)
        setup += ts
        p, t = qorvy_run(a.qorvy, smv, "check_invar_ic3\n", a.limit)
        # The prompts share a line with the first verdict.
        got = [b for _, b in ic3_smt.verdicts(p.stdout.replace("qorvy > ", ""))] if p else []
        if p is not None and (p.returncode != 0 or "rror" in p.stderr or len(got) != len(m[5])):
            print("QORVY FAILURE on %s (status %d):\n%s" % (smv, p.returncode, (p.stdout + p.stderr)[-2000:]))
            bad += 1
        if p is not None and "refused" in p.stderr:
            fallback += 1
        ok_q = p is not None and len(got) == len(m[5]) and None not in got
        solved["qorvy"] += ok_q
        par2["qorvy"] += t if ok_q else 2 * a.limit
        want = []
        tz = 0.0
        for j in range(len(m[5])):
            chc = os.path.join(a.dir, "m%03d_%d.smt2" % (i, j))
            put(chc, ic3_smt.model_chc(m, j))
            left = a.limit - tz
            pz, t1 = timed(["z3", chc], left) if left > 0 else (None, 0.0)
            tz += t1
            out = pz.stdout.strip().splitlines()[0] if pz and pz.stdout.strip() else ""
            # Horn queries: sat means an invariant exists (safe).
            want.append({"sat": True, "unsat": False}.get(out))
        ok_z = None not in want
        solved["z3"] += ok_z
        par2["z3"] += tz if ok_z else 2 * a.limit
        for j, w in enumerate(want):
            g = got[j] if j < len(got) else None
            if g is not None and w is not None and g != w:
                print("DISAGREEMENT on %s property %d: qorvy %s, z3 %s" % (smv, j, g, w))
                bad += 1
        rows.append((i, t if ok_q else None, tz if ok_z else None, got, want))
    with open(os.path.join(a.dir, "times.tsv"), "w") as f:
        f.write("model\tqorvy_s\tz3_s\tqorvy\tz3\n")
        for i, tq, tz, got, want in rows:
            f.write("m%03d\t%s\t%s\t%s\t%s\n" % (i, "-" if tq is None else "%.3f" % tq,
                                                  "-" if tz is None else "%.3f" % tz, got, want))
    print("solved: qorvy %d, z3 %d of %d" % (solved["qorvy"], solved["z3"], a.count))
    ratio = par2["qorvy"] / max(par2["z3"], 1e-9)
    print("PAR-2: qorvy %.1f s, z3 %.1f s, ratio %.2f" % (par2["qorvy"], par2["z3"], ratio))
    nt = sum(1 for r in rows for b in r[3] if b is True)
    nf = sum(1 for r in rows for b in r[3] if b is False)
    tq_true = sum(r[1] for r in rows if r[1] is not None and False not in r[3])
    tq_false = sum(r[1] for r in rows if r[1] is not None and False in r[3])
    print("qorvy: %d true, %d false verdicts; %.1f s on models all true, %.1f s on models with a false one;"
          " start-up, parsing and encoding %.1f s in all; %d fell back to concrete IC3"
          % (nt, nf, tq_true, tq_false, setup, fallback))
    slow = sorted((r for r in rows if r[1] is not None), key=lambda r: -r[1])[:5]
    print("slowest for qorvy: " + ", ".join("m%03d %.2f s (z3 %s)" % (r[0], r[1], "-" if r[2] is None else
                                                                        "%.2f s" % r[2]) for r in slow))
    met = solved["qorvy"] >= 0.9 * solved["z3"] and ratio <= 3
    print("target (solved >= 90%% of z3's, PAR-2 within 3x): %s" % ("met" if met else "missed"))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
