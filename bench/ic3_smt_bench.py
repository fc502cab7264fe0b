#!/usr/bin/env python3
"""Driver of bench/ic3-smt.sh: the models of tests/regress/ic3_smt.py (seed
115, one run each with a time limit), qorvy check_invar_ic3 against z3's
Horn engine; z3's version is printed. Exit status 1 on a disagreement."""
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


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--dir", required=True)
    ap.add_argument("--limit", type=float, default=60)
    ap.add_argument("--count", type=int, default=100)
    a = ap.parse_args()
    os.makedirs(a.dir, exist_ok=True)
    print(subprocess.run(["z3", "--version"], stdout=subprocess.PIPE, text=True).stdout.strip())
    rng = random.Random(115)
    solved = {"qorvy": 0, "z3": 0}
    par2 = {"qorvy": 0.0, "z3": 0.0}
    bad = 0
    for i in range(a.count):
        m = ic3_smt.random_model(rng)
        smv = os.path.join(a.dir, "m%03d.smv" % i)
        if not os.path.exists(smv):
            with open(smv, "w") as f:
                f.write(ic3_smt.model_smv(m))
        p, t = timed([a.qorvy, "-int", "-quiet"], a.limit,
                     input="read_model -i %s\ngo_zolv\ncheck_invar_ic3\nquit\n" % smv)
        got = [b for _, b in ic3_smt.verdicts(p.stdout)] if p else []
        ok_q = p is not None and len(got) == len(m[5]) and None not in got
        solved["qorvy"] += ok_q
        par2["qorvy"] += t if ok_q else 2 * a.limit
        want = []
        tz = 0.0
        for j in range(len(m[5])):
            chc = os.path.join(a.dir, "m%03d_%d.smt2" % (i, j))
            if not os.path.exists(chc):
                with open(chc, "w") as f:
                    f.write(ic3_smt.model_chc(m, j))
            pz, t1 = timed(["z3", chc], a.limit)
            tz += t1
            out = pz.stdout.strip().splitlines()[0] if pz and pz.stdout.strip() else ""
            want.append({"sat": True, "unsat": False}.get(out))
        ok_z = None not in want
        solved["z3"] += ok_z
        par2["z3"] += tz if ok_z else 2 * a.limit
        if ok_q and ok_z and got != want:
            print("DISAGREEMENT on %s: qorvy %s, z3 %s" % (smv, got, want))
            bad += 1
    print("solved: qorvy %d, z3 %d of %d" % (solved["qorvy"], solved["z3"], a.count))
    print("PAR-2: qorvy %.1f s, z3 %.1f s, ratio %.2f" % (par2["qorvy"], par2["z3"],
                                                        par2["qorvy"] / max(par2["z3"], 1e-9)))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
