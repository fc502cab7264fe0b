#!/bin/sh
# check_ercspec against z3's string theory (-T:60) on 60 generated ERC
# formulas (the generator and the SMT-LIB restatement of
# tests/regress/erc_check.py), in one run. A disagreement fails the run; a z3
# "unknown" is skipped and counted. Prints each formula's times, the largest
# check_ercspec time and the total ratio.
#   bench/erc.sh [QORVY] [FORMULAS] [SEED]
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
qorvy=${1:-$root/build/release/src/qorvy}
[ -x "$qorvy" ] || qorvy=$root/build/sanitize/src/qorvy
exec python3 - "$root" "$qorvy" "${2:-60}" "${3:-7}" <<'PY'
import os, random, resource, subprocess, sys, tempfile, time
root, qorvy, n, seed = sys.argv[1], os.path.abspath(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
sys.path.insert(0, os.path.join(root, "tests", "regress"))
import erc_check as E

def cpu_of(cmd, **kw):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    p = subprocess.run(cmd, capture_output=True, text=True, **kw)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return p, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)

rng = random.Random(seed)
d = tempfile.mkdtemp(prefix="erc-bench.")
ours = theirs = worst = 0.0
bad = unknown = 0
for i in range(n):
    text, f = E.rand_formula(rng, 2)
    E.ercfile(d, text)
    with open(os.path.join(d, "one.cmd"), "w") as c:
        c.write("set on_failure_script_quits 1\ncheck_ercspec -i f.erc\nquit\n")
    p, t = cpu_of([qorvy, "-source", "one.cmd"], cwd=d, stdin=subprocess.DEVNULL,
                  env=dict(os.environ, TEMPDIR=d, TMPDIR=d))
    got = "sat" if "The formula is satisfiable!!" in p.stdout else "unsat" if "The formula is unsatisfiable!!" in p.stdout else "none"
    smt = "(declare-const x String)\n(declare-const y String)\n(assert %s)\n(check-sat)\n" % E.smt(f)
    q, tz = cpu_of(["z3", "-T:60", "-in"], input=smt)
    peer = (q.stdout.strip().splitlines() or ["?"])[-1]
    note = ""
    if got == "none":
        bad += 1
        note = "UNDECIDED"
    elif peer not in ("sat", "unsat"):
        unknown += 1
        note = "z3 " + peer
    elif peer != got:
        bad += 1
        note = "DISAGREE"
    ours += t
    theirs += tz
    worst = max(worst, t)
    print("%3d %-60.60s qorvy %-5s %6.2f s  z3 %-5s %6.2f s %s" % (i, text, got, t, peer, tz, note))
print("formulas %d, disagreements or undecided %d, z3 unknown %d" % (n, bad, unknown))
print("check_ercspec total %.2f s (largest %.2f s), z3 total %.2f s, ratio %.1f" % (ours, worst, theirs, ours / max(theirs, 1e-3)))
sys.exit(1 if bad else 0)
PY
