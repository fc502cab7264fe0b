#!/bin/sh
# check_pslspec_ba (SAT implicants and -b) against check_ltlspec on the
# second scheme's SONF text of the negation and sugar_check_pslspec_bmc
# -k 30, on generated (model, property) pairs with theory atoms over small
# integer ranges, each route in its own process with a time limit (a route
# past it is undecided on that pair). Every verdict is checked against the
# others (a disagreement fails the run); times, the routes past the limit
# and the ratios to the SONF+BDD route on the pairs both decide are printed.
#   bench/psl-ba.sh [QORVY] [PAIRS] [SECONDS PER ROUTE]
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
qorvy=${1:-$root/build/release/src/qorvy}
[ -x "$qorvy" ] || qorvy=$root/build/sanitize/src/qorvy
exec python3 - "$qorvy" "${2:-100}" "${3:-60}" <<'PY'
import os, random, re, subprocess, sys, tempfile, time
qorvy, pairs, limit = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
rng = random.Random(113)
tmp = tempfile.mkdtemp(prefix="psl-ba.")
start = time.time()

def atom():
    v = rng.choice(["x", "y"])
    return "(%s %s %d)" % (v, rng.choice(["=", "<", ">="]), rng.randint(0, 3))

def psl(d):
    if d == 0 or rng.random() < 0.25:
        return atom()
    k = rng.random()
    if k < 0.2:
        return "(%s & %s)" % (psl(d - 1), psl(d - 1))
    if k < 0.35:
        return "(%s | %s)" % (psl(d - 1), psl(d - 1))
    if k < 0.5:
        return "!%s" % psl(d - 1)
    if k < 0.65:
        return "(always %s)" % psl(d - 1)
    if k < 0.8:
        return "(eventually! %s)" % psl(d - 1)
    if k < 0.9:
        return "(next %s)" % psl(d - 1)
    return "always ({%s; %s} |-> {%s})" % (atom(), atom(), atom())

class Timeout:
    stdout = stderr = ""

def run(path, cmds):
    """One route in its own process, limited to the limit; a route that
    runs out is undecided on this pair (its time counts as the limit)."""
    t = time.time()
    try:
        p = subprocess.run([qorvy, "-int", "-quiet", path], input="\n".join(cmds + ["quit"]) + "\n",
                           capture_output=True, text=True, timeout=limit)
    except subprocess.TimeoutExpired:
        timeouts[cmds[-1].split()[0]] = timeouts.get(cmds[-1].split()[0], 0) + 1
        return Timeout(), limit
    return p, time.time() - t

timeouts = {}

times = {"ba sat": 0.0, "ba bdd": 0.0, "sonf bdd": 0.0, "sugar bmc": 0.0}
both = [0.0, 0.0]
both_b = [0.0, 0.0]
done = 0
for n in range(pairs):
    f = psl(3)
    model = ("MODULE main\nVAR x : 0..3; y : 0..3; b : boolean;\nASSIGN init(x) := 0;\n"
             "next(x) := case b : (x + 1) mod 4; TRUE : x; esac;\nnext(y) := case x = 3 : (y + 1) mod 4; TRUE : y; esac;\n"
             "PSLSPEC %s;\n" % f)
    path = os.path.join(tmp, "p%03d.smv" % n)
    open(path, "w").write(model)
    setup = ["go", "build_boolean_model", "bmc_setup"]
    sat, ts = run(path, setup + ["check_pslspec_ba -n 0"])
    bdd, tb = run(path, ["go", "check_pslspec_ba -b -n 0"])
    sonf = os.path.join(tmp, "p%03d.sonf" % n)
    run(path, ["go", "psl_printSONFSMV_date07 -x -n 0 -o %s" % sonf])
    open(path + ".all", "w").write(model.replace("PSLSPEC", "-- ") + (open(sonf).read() if os.path.exists(sonf) else ""))
    ltl, tl = run(path + ".all", ["go", "check_ltlspec"])
    bmc, tk = run(path, ["go_bmc", "sugar_check_pslspec_bmc -k 30 -n 0"])
    v = lambda p: re.findall(r"The formula is (satisfiable|unsatisfiable)", p.stderr)
    hs, hb = v(sat), v(bdd)
    holds = [x == "unsatisfiable" for x in hs + hb]
    l = re.findall(r"-- specification .* is (true|false)", ltl.stdout)
    b = re.findall(r"-- specification .* is (true|false)", bmc.stdout)
    verdicts = holds + [x == "true" for x in l]
    if len(set(verdicts)) > 1 or (b and b[-1] == "false" and verdicts and verdicts[0]):
        print("DISAGREEMENT on %s: ba %s, sonf %s, bmc %s" % (path, holds, l, b))
        sys.exit(1)
    times["ba sat"] += ts; times["ba bdd"] += tb; times["sonf bdd"] += tl; times["sugar bmc"] += tk
    if hs and l:
        both[0] += ts; both[1] += tl
    if hb and l:
        both_b[0] += tb; both_b[1] += tl
    done += 1
print("qorvy %s, %d pairs in %.1f s" % (qorvy, done, time.time() - start))
for k, t in times.items():
    print("  %-10s %8.2f s" % (k, t))
if both[1] > 0:
    print("  check_pslspec_ba (SAT) / SONF+BDD on pairs both decide: %.2f" % (both[0] / both[1]))
if both_b[1] > 0:
    print("  check_pslspec_ba -b / SONF+BDD on pairs both decide: %.2f" % (both_b[0] / both_b[1]))
print("  runs past the limit: %s" % (", ".join("%s %d" % kv for kv in sorted(timeouts.items())) or "none"))
PY
