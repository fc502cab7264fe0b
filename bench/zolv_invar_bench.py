#!/usr/bin/env python3
"""SMT invariant algorithms on the translated HWMCC models, beside the SAT
engine of the same algorithm and ABC's pdr.

For each <name>.smv of the data directory with a safety verdict in abc.txt
(its property "SPEC AG p" checked as the invariant p) this runs, each in its
own qorvy process with the time limit: zolv_check_invar_bmc -a dual, -a
zigzag, -a falsification -i, -a interpolants and -a een-sorensson (bound
-k), the framework's check_invar_bmc_inc -a dual and -a zigzag and
check_invar_bmc -a een-sorensson, and ABC's pdr on the <name>.aig
twin (skipped when absent). A decided verdict that contradicts abc.txt or
another algorithm fails the run (exit status 1). It prints the solved count
and PAR-2 per algorithm and, for the SMT dual and zigzag, the ratio of
their time to the SAT engine's over the models both decide.

Usage: zolv_invar_bench.py --qorvy BINARY [--data DIR] [--abc berkeley-abc]
                           [--timeout 60] [--k 30] [--models N] [--algs "zolv een,sat een"]
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

VERDICT = re.compile(r"^-- invariant .*? is (true|false)", re.M | re.S)
ALGS = [
    ("zolv dual", ["go_zolv", "zolv_check_invar_bmc -a dual -k {k} -p \"{p}\""]),
    ("zolv zigzag", ["go_zolv", "zolv_check_invar_bmc -a zigzag -k {k} -p \"{p}\""]),
    ("zolv fals -i", ["go_zolv", "zolv_check_invar_bmc -a falsification -i -k {k} -p \"{p}\""]),
    ("zolv fals", ["go_zolv", "zolv_check_invar_bmc -a falsification -k {k} -p \"{p}\""]),
    ("zolv itp", ["go_zolv", "zolv_check_invar_bmc -a interpolants -k {k} -p \"{p}\""]),
    ("sat dual", ["go_bmc", "check_invar_bmc_inc -a dual -k {k} -p \"{p}\""]),
    ("sat zigzag", ["go_bmc", "check_invar_bmc_inc -a zigzag -k {k} -p \"{p}\""]),
    # Like for like: one fresh problem per bound on both sides.
    ("zolv een", ["go_zolv", "zolv_check_invar_bmc -a een-sorensson -k {k} -p \"{p}\""]),
    ("sat een", ["go_bmc", "check_invar_bmc -a een-sorensson -k {k} -p \"{p}\""]),
]
RATIO = [("zolv dual", "sat dual"), ("zolv zigzag", "sat zigzag"), ("zolv een", "sat een")]
TARGET = {"zolv een": 3}


def abc_verdicts(path):
    verdicts = {}
    with open(path) as f:
        for line in f:
            parts = line.rstrip("\n").split("|")
            if len(parts) < 3:
                continue
            if "Property proved" in parts[2]:
                verdicts[parts[0]] = "true"
            elif "was asserted" in parts[2]:
                verdicts[parts[0]] = "false"
    return verdicts


def timed(cmd, timeout):
    start = time.monotonic()
    try:
        p = subprocess.run(cmd, capture_output=True, text=True, timeout=timeout, stdin=subprocess.DEVNULL)
        return p.stdout + p.stderr, time.monotonic() - start, False
    except subprocess.TimeoutExpired:
        return "", timeout, True


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--data", default=os.path.join(os.path.dirname(__file__), "..", "..", "shared", "data",
                                                   "hwmcc-smv-translated"))
    ap.add_argument("--abc", default="berkeley-abc")
    ap.add_argument("--timeout", type=float, default=60)
    ap.add_argument("--k", type=int, default=30)
    ap.add_argument("--models", type=int, default=0)
    ap.add_argument("--algs", default="", help="comma-separated names of the rows to run (default all)")
    a = ap.parse_args()
    if a.algs:
        keep = set(x.strip() for x in a.algs.split(","))
        ALGS[:] = [x for x in ALGS if x[0] in keep]
        RATIO[:] = [r for r in RATIO if r[0] in keep and r[1] in keep]
    table = os.path.join(a.data, "abc.txt")
    if not os.path.exists(table):
        print("skipped: %s is absent" % table)
        return 0
    have_abc = shutil.which(a.abc) is not None
    expected = abc_verdicts(table)
    names = [n for n, _ in ALGS] + (["abc pdr"] if have_abc else [])
    solved = {n: 0 for n in names}
    par2 = {n: 0.0 for n in names}
    both = {r: [0.0, 0.0] for r in RATIO}
    wrong = 0
    tmp = tempfile.mkdtemp(prefix="zolv_invar_bench")
    print("%-40s %-6s " % ("model", "want") + " ".join("%12s" % n for n in names))
    count = 0
    try:
        for aig in sorted(expected):
            smv = os.path.join(a.data, aig[:-4] + ".smv")
            if not os.path.exists(smv):
                continue
            with open(smv) as f:
                m = re.search(r"^SPEC AG (\S+)", f.read(), re.M)
            if not m:
                continue
            count += 1
            if a.models and count > a.models:
                break
            want = expected[aig]
            row, got = [], {}
            for name, lines in ALGS:
                cmd = os.path.join(tmp, "c.cmd")
                with open(cmd, "w") as f:
                    f.write("\n".join(l.format(k=a.k, p=m.group(1)) for l in lines + ["quit"]) + "\n")
                out, t, to = timed([a.qorvy, "-quiet", "-source", cmd, smv], a.timeout)
                v = VERDICT.findall(out)
                verdict = "timeout" if to else (v[0] if v else "open")
                got[name] = (verdict, t)
                row.append("%s %.1f" % (verdict[0], t))
            if have_abc:
                out, t, to = timed([a.abc, "-c", "&r %s; &put; fold; pdr -T %d" % (os.path.join(a.data, aig),
                                                                                   int(a.timeout))], a.timeout + 10)
                verdict = "timeout" if to else ("true" if "Property proved" in out else
                                                "false" if "was asserted" in out else "open")
                got["abc pdr"] = (verdict, t)
                row.append("%s %.1f" % (verdict[0], t))
            bad = [n for n, (v, _) in got.items() if v in ("true", "false") and v != want]
            wrong += len(bad)
            for n, (v, t) in got.items():
                if v in ("true", "false"):
                    solved[n] += 1
                    par2[n] += t
                else:
                    par2[n] += 2 * a.timeout
            for r in RATIO:
                if all(got[x][0] in ("true", "false") for x in r):
                    both[r][0] += got[r[0]][1]
                    both[r][1] += got[r[1]][1]
            print("%-40s %-6s " % (aig[:-4][:40], want) + " ".join("%12s" % c for c in row) +
                  ("  WRONG: " + ", ".join(bad) if bad else ""))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    for n in names:
        print("%-14s solved %3d  PAR-2 %9.1f s" % (n, solved[n], par2[n]))
    for (x, y), (tx, ty) in both.items():
        if ty > 0:
            print("%s / %s over models both decide: %.2f (target %d)" % (x, y, tx / ty, TARGET.get(x, 2)))
    print("%d contradicting verdicts" % wrong)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
