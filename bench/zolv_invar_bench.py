#!/usr/bin/env python3
"""SMT invariant algorithms on the translated HWMCC models, beside the SAT
engine of the same algorithm and ABC's pdr; and the SMT falsification on
generated integer and real models beside z3 on the dumped problems.

Translated models: for each <name>.smv of the data directory with a safety
verdict in abc.txt (its property "SPEC AG p" checked as the invariant p)
this runs, each in its own qorvy process with the time limit:
zolv_check_invar_bmc -a dual, -a zigzag, -a falsification -i and -a
interpolants (bound -k), -a een-sorensson (--ke) and -a falsification
(--kf), each with zolv_native_word_support set to every value of --words;
the framework's check_invar_bmc_inc -a dual, -a zigzag and -a
falsification (--kf) and check_invar_bmc -a een-sorensson (--ke); and
ABC's pdr on the <name>.aig twin (skipped when absent). A verdict that
contradicts abc.txt, shortest counterexamples (een-sorensson,
falsification) of different depths, or one deeper than abc's frame fail
the run (exit status 1). It prints per model verdict@depth and CPU seconds to two decimals (t, f, o for
finished without a verdict, - for the time limit),
the decided count and PAR-2 per row, and per SMT/SAT pair the time ratio
over the models both finish (total and worst model).

Generated models (--generated N, seed --seed): odometer chains of integer
counters with integer or real accumulators and an integer fed by an
input; the invariant is first
violated at a depth between 10 and 80, known from an exact simulation.
Each is checked by zolv_check_invar_bmc -a falsification, dumped with -f
smtlib -o, converted by tests/support/smtlib1_to_2.py and solved by z3
(-T), one process per problem and all in one process with push/pop. The
verdict, our depth, the simulation's and the bound where z3 first says sat
must agree. Per model: our time, z3's total, the ratio, and the share of
our CPU time in go_zolv, in unrolling (the same check with -u) and in the
rest (solving), from the shell's time command; then the totals.

Usage: zolv_invar_bench.py --qorvy BINARY [--data DIR] [--abc berkeley-abc]
         [--timeout 60] [--k 30] [--ke 20] [--kf 40] [--models N]
         [--algs "zolv een,sat een"] [--words 0,1] [--generated 20] [--seed 95] [--part I/N]
         [--sums 30,45,60,90,120] [--incr-bounds 20,30,40] [--incr-generated 20]
         [--toint 8,16,24,31,32,64]
Sums (--sums T,...): b adds 1-3 inputs per step, each counted when in
1..3, and b = T is the violation (first at depth ceil(T / 3n)); ours with
falsification -k 90 beside z3 on the dumped problems of bounds 0..depth
(one time limit for z3's whole row).
Incremental depths (--incr-bounds K,...): -a falsification -i beside -a
falsification with -k K, on the translated models without a counterexample
up to the largest K and on the generated models violated deeper (drawn
from --incr-generated, seed --seed); CPU seconds per bound and the ratio.
Casts (--toint W,...): words of width W read as integers through toint,
an unsigned counter (toint(u) >= 0, toint(u) <= 2^W - 1), a signed one
climbing from 0 (toint(w) + 1 > 0) and an integer taking the cast of a
wrapping counter (two bounds proved, a sum refuted at depth 2), an integer
counting along with the word and wrapping by itself (i = toint(u) proved), through
een-sorensson, dual, zigzag and IC3 after go_zolv: CPU seconds per row and
width; a wrong verdict counts as a disagreement. The cast takes at most 31
unsigned and 32 signed bits, an integer literal 31 bits: a wider row is
reported refused.
--algs keeps the rows named (a zolv row by its name with or without the
" w0"/" w1" suffix); a name matching no row runs only the generated part.
"""

import argparse
import math
import os
import random
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
from fractions import Fraction

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
import smtlib1_to_2  # noqa: E402

VERDICT = re.compile(r"^-- invariant .*? is (true|false)", re.M | re.S)
STATE = re.compile(r"^  -> State: \d+\.(\d+) <-$", re.M)
TIME = re.compile(r"^elapse: ([0-9.]+) seconds", re.M)
# Rows: (name, lines, words). Rows with words set run once per setting of
# zolv_native_word_support (--words), named "<name> w0" / "<name> w1".
BASE = [
    ("zolv dual", ["go_zolv", "zolv_check_invar_bmc -a dual -k {k} -p \"{p}\""], True),
    ("zolv zigzag", ["go_zolv", "zolv_check_invar_bmc -a zigzag -k {k} -p \"{p}\""], True),
    ("zolv fals -i", ["go_zolv", "zolv_check_invar_bmc -a falsification -i -k {k} -p \"{p}\""], True),
    ("zolv itp", ["go_zolv", "zolv_check_invar_bmc -a interpolants -k {k} -p \"{p}\""], True),
    ("sat dual", ["go_bmc", "check_invar_bmc_inc -a dual -k {k} -p \"{p}\""], False),
    ("sat zigzag", ["go_bmc", "check_invar_bmc_inc -a zigzag -k {k} -p \"{p}\""], False),
    # Like for like: one fresh problem per bound on both sides.
    ("zolv een", ["go_zolv", "zolv_check_invar_bmc -a een-sorensson -k {ke} -p \"{p}\""], True),
    ("sat een", ["go_bmc", "check_invar_bmc -a een-sorensson -k {ke} -p \"{p}\""], False),
    # Ours is not incremental yet, the framework's is: the ratio is that cost.
    ("zolv fals", ["go_zolv", "zolv_check_invar_bmc -a falsification -k {kf} -p \"{p}\""], True),
    ("sat fals", ["go_bmc", "check_invar_bmc_inc -a falsification -k {kf} -p \"{p}\""], False),
]
BASE_RATIO = [("zolv dual", "sat dual"), ("zolv zigzag", "sat zigzag"), ("zolv een", "sat een"),
              ("zolv fals", "sat fals")]
TARGET = {"zolv een": "3", "zolv fals": "none, not incremental"}
# Rows whose counterexamples are shortest by construction: their depths must agree.
SHORTEST = ("zolv een", "sat een", "zolv fals", "sat fals")


def rows(words):
    algs, ratio = [], []
    for name, lines, w in BASE:
        if not w:
            algs.append((name, name, lines))
            continue
        for b in words:
            algs.append(("%s w%d" % (name, b), name, ["set zolv_native_word_support %d" % b] + lines))
    for x, y in BASE_RATIO:
        for b in words:
            ratio.append(("%s w%d" % (x, b), y, x))
    return algs, ratio


def depth_of(out):
    """Counterexample depth: states of the first trace less one."""
    states = [int(n) for n in STATE.findall(out)]
    return max(states) - 1 if states else None


def abc_verdicts(path):
    """name -> (verdict, frame of the counterexample or None)."""
    verdicts = {}
    with open(path) as f:
        for line in f:
            parts = line.rstrip("\n").split("|")
            if len(parts) < 3:
                continue
            if "Property proved" in parts[2]:
                verdicts[parts[0]] = ("true", None)
            elif "was asserted" in parts[2]:
                m = re.search(r"in frame (\d+)", parts[2])
                verdicts[parts[0]] = ("false", int(m.group(1)) if m else None)
    return verdicts


def timed(cmd, timeout, cwd=None):
    """Output, the child's CPU seconds (user + sys: the machine is shared, wall
    time is noise) and whether the limit ended it. The limit is on CPU time,
    so that a loaded machine does not turn a run into a time-out; the wall
    clock stops a child that waits at three times the limit."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = lambda: (lambda r: r.ru_utime + r.ru_stime - before.ru_utime - before.ru_stime)(
        resource.getrusage(resource.RUSAGE_CHILDREN))
    limit = max(1, int(math.ceil(timeout)))
    cap = lambda: resource.setrlimit(resource.RLIMIT_CPU, (limit, limit + 1))
    try:
        p = subprocess.run(cmd, capture_output=True, text=True, timeout=3 * timeout, stdin=subprocess.DEVNULL,
                           cwd=cwd, preexec_fn=cap)
        if p.returncode in (-signal.SIGXCPU, -signal.SIGKILL):
            return p.stdout + p.stderr, timeout, True
        return p.stdout + p.stderr, cpu(), False
    except subprocess.TimeoutExpired as e:
        # What was printed before the limit (line-buffered through stdbuf when present).
        part = e.stdout or ""
        return (part.decode(errors="replace") if isinstance(part, bytes) else part), timeout, True


def source(qorvy, tmp, lines, model, timeout):
    cmd = os.path.join(tmp, "c.cmd")
    with open(cmd, "w") as f:
        f.write("\n".join(lines + ["quit"]) + "\n")
    line = ["stdbuf", "-oL"] if shutil.which("stdbuf") else []
    return timed(line + [qorvy, "-quiet", "-source", cmd, model], timeout, cwd=tmp)


def translated(a, tmp, algs, ratio):
    """The HWMCC rows; returns the number of disagreements (-1 when skipped)."""
    table = os.path.join(a.data, "abc.txt")
    if not os.path.exists(table):
        print("translated models skipped: %s is absent" % table)
        return -1
    have_abc = shutil.which(a.abc) is not None
    expected = abc_verdicts(table)
    names = [n for n, _, _ in algs] + (["abc pdr"] if have_abc else [])
    solved = {n: 0 for n in names}
    par2 = {n: 0.0 for n in names}
    both = {r: [0.0, 0.0] for r in ratio}
    per_model = {r: [] for r in ratio}
    wrong = 0
    print("%-40s %-8s " % ("model", "want") + " ".join("%14s" % n for n in names))
    count = 0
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
        want, frame = expected[aig]
        row, got = [], {}
        for name, base, lines in algs:
            out, t, to = source(a.qorvy, tmp, [l.format(k=a.k, ke=a.ke, kf=a.kf, p=m.group(1)) for l in lines],
                                smv, a.timeout)
            v = VERDICT.findall(out)
            verdict = "timeout" if to else (v[0] if v else "open")
            d = depth_of(out) if verdict == "false" else None
            got[name] = (verdict, t, d, base)
            row.append("%s%s %.2f" % ("-" if to else verdict[0], "" if d is None else "@%d" % d, t))
        if have_abc:
            out, t, to = timed([a.abc, "-c", "&r %s; &put; fold; pdr -T %d" % (os.path.join(a.data, aig),
                                                                               int(a.timeout))], a.timeout + 10)
            verdict = "timeout" if to else ("true" if "Property proved" in out else
                                            "false" if "was asserted" in out else "open")
            got["abc pdr"] = (verdict, t, None, "abc pdr")
            row.append("%s %.2f" % ("-" if to else verdict[0], t))
        bad = [n for n, (v, _, _, _) in got.items() if v in ("true", "false") and v != want]
        # Shortest counterexamples agree among themselves and are no longer than abc's.
        depths = {n: d for n, (v, _, d, b) in got.items() if b in SHORTEST and d is not None}
        if len(set(depths.values())) > 1:
            bad += ["depths " + ",".join("%s=%d" % x for x in depths.items())]
        if frame is not None:
            bad += ["%s deeper than abc's frame %d" % (n, frame) for n, d in depths.items() if d > frame]
        wrong += len(bad)
        # "open": finished without a verdict within the bound (falsification of a true invariant).
        for n, (v, t, _, _) in got.items():
            solved[n] += v in ("true", "false")
            par2[n] += 2 * a.timeout if v == "timeout" else t
        for r in ratio:
            x, y, _ = r
            if all(got[z][0] != "timeout" for z in (x, y)):
                both[r][0] += got[x][1]
                both[r][1] += got[y][1]
                per_model[r].append(got[x][1] / max(got[y][1], 1e-3))
        print("%-40s %-8s " % (aig[:-4][:40], want + ("" if frame is None else "@%d" % frame)) +
              " ".join("%14s" % c for c in row) + ("  WRONG: " + "; ".join(bad) if bad else ""))
    for n in names:
        print("%-16s decided %3d  PAR-2 %9.1f s (finished without a verdict: its time)" % (n, solved[n], par2[n]))
    for r, (tx, ty) in both.items():
        x, y, base = r
        if ty > 0:
            print("%s / %s over the %d models both finish: total %.2f, worst model %.2f (target %s)"
                  % (x, y, len(per_model[r]), tx / ty, max(per_model[r]), TARGET.get(base, "2")))
    return wrong


# Generated integer and real models: odometer chains of counters with
# accumulators stepping by case; the invariant is violated first at a depth
# between 10 and 80, known from an exact simulation here.
def gen_model(rng, real):
    while True:
        n = rng.randint(3, 6)
        periods = [rng.randint(2, 5) for _ in range(n)]
        lines = ["MODULE main", "VAR"]
        lines += ["  c%d : integer;" % i for i in range(n)]
        accs = []
        for j in range(rng.randint(2, 5)):
            i = rng.randrange(n)
            v = rng.randrange(periods[i])
            if real:
                up = Fraction(rng.randint(1, 7), rng.randint(1, 5))
                other = Fraction(rng.randint(-3, 3), rng.randint(1, 4))
            else:
                up = Fraction(rng.randint(1, 4))
                other = Fraction(rng.randint(-1, 2))
            accs.append((i, v, up, other))
            lines.append("  a%d : %s;" % (j, "real" if real else "integer"))
        # b: the input's share; any value 0..3t is reachable at step t.
        lines += ["  b : integer;", "IVAR", "  inp : integer;", "ASSIGN",
                  "  init(b) := 0;", "  next(b) := case inp >= 1 & inp <= 3 : b + inp; TRUE : b; esac;"]
        for i in range(n):
            carry = " & ".join("c%d = %d" % (j, periods[j] - 1) for j in range(i))
            wrap = "c%d = %d" % (i, periods[i] - 1)
            lines.append("  init(c%d) := 0;" % i)
            lines.append("  next(c%d) := case %s%s : 0; %sTRUE : c%d; esac;"
                         % (i, carry + " & " if carry else "", wrap,
                            (carry + " : c%d + 1; " % i) if carry else "TRUE : c%d + 1; " % i, i)
                         if i else "  next(c0) := case c0 = %d : 0; TRUE : c0 + 1; esac;" % (periods[0] - 1))
        for j, (i, v, up, other) in enumerate(accs):
            lines.append("  init(a%d) := 0;" % j)
            lines.append("  next(a%d) := case c%d = %d : a%d + %s; TRUE : a%d + %s; esac;"
                         % (j, i, v, j, lit(up, real), j, lit(other, real)))
        # Simulate 200 steps exactly.
        c, acc, trace = [0] * n, [Fraction(0)] * len(accs), []
        for _ in range(200):
            trace.append((list(c), list(acc)))
            nacc = [acc[j] + (up if c[i] == v else other) for j, (i, v, up, other) in enumerate(accs)]
            nc = list(c)
            for i in range(n):
                if all(c[j] == periods[j] - 1 for j in range(i)):
                    nc[i] = 0 if c[i] == periods[i] - 1 else c[i] + 1
            c, acc = nc, nacc
        target = rng.randint(10, 80)
        x = rng.randrange(n)
        terms = rng.sample(range(len(accs)), rng.randint(1, len(accs)))
        def value(t):
            return sum(trace[t][1][j] for j in terms)
        thr = value(target)
        vx = trace[target][0][x]
        vb = rng.randint(0, 3 * target)
        bad = [t for t in range(200) if trace[t][0][x] == vx and value(t) >= thr and 3 * t >= vb]
        depth = bad[0]
        if not 10 <= depth <= 80:
            continue
        lines.append("INVARSPEC !(c%d = %d & %s >= %s & b = %d)" % (x, vx, " + ".join("a%d" % j for j in terms),
                                                                    lit(thr, real), vb))
        return "\n".join(lines) + "\n", depth


def lit(q, real):
    if not real:
        return str(q.numerator)
    sign = "-" if q < 0 else ""
    return "%sf'%d/%d" % (sign, abs(q.numerator), q.denominator)


def z3_solve(path, limit):
    smt2 = path + ".smt2"
    try:
        with open(path) as fh:
            text = smtlib1_to_2.convert(fh.read())
    except ValueError as e:
        return "unknown (%s)" % e, 0.0
    with open(smt2, "w") as out:
        out.write(text)
    out, t, to = timed(["z3", "-T:%d" % int(limit), smt2], limit + 5)
    lines = out.strip().splitlines()
    answer = "timeout" if to or not lines else lines[-1]
    return (answer if answer in ("sat", "unsat") else "unknown"), t


def z3_one_process(tmp, n, limit):
    logic, body = None, []
    for d in range(n):
        with open(os.path.join(tmp, "d_%d_bmc_falsification.smtlib.smt2" % d)) as f:
            text = f.read()
        m = re.match(r"\(set-logic (\S+)\)\n", text)
        if m:
            logic = logic or m.group(1)
            text = text[m.end():]
        body += ["(push 1)", text, "(pop 1)"]
    path = os.path.join(tmp, "all.smt2")
    with open(path, "w") as f:
        f.write(("(set-logic %s)\n" % logic if logic else "") + "\n".join(body) + "\n")
    out, t, to = timed(["z3", "-T:%d" % int(limit), path], limit + 5)
    return t, [l for l in out.split() if l in ("sat", "unsat", "unknown")]


def generated(a, tmp):
    """Our falsification beside z3 on the dumped problems; returns disagreements."""
    if not shutil.which("z3"):
        print("generated models skipped: z3 is absent")
        return -1
    rng = random.Random(a.seed)
    kmax = 90
    wrong = 0
    tot = {"ours": 0.0, "z3": 0.0, "ours_solved": 0, "z3_solved": 0, "problems": 0}
    share = [0.0, 0.0, 0.0]
    print("%-8s %-5s %5s %5s %9s %9s %7s %10s %9s  %s" % ("model", "kind", "depth", "ours", "ours s", "z3 s", "ratio",
                                                        "ours/z3 ok", "z3 1p s", "translate/unroll/solve (cpu)"))
    for idx in range(a.generated):
        real = idx % 2 == 1
        text, depth = gen_model(rng, real)
        if idx % a.parts[1] != a.parts[0]:
            continue
        model = os.path.join(tmp, "g%d.smv" % idx)
        with open(model, "w") as f:
            f.write(text)
        check = "zolv_check_invar_bmc -a falsification -k %d -n 0" % kmax
        out, t, to = source(a.qorvy, tmp, ["go_zolv", "time", check, "time"], model, a.timeout)
        v = VERDICT.findall(out)
        verdict = "timeout" if to else (v[0] if v else "open")
        ours = depth_of(out) if verdict == "false" else None
        cpu = [float(x) for x in TIME.findall(out)]
        bad = []
        if verdict in ("true", "false") and (verdict != "false" or ours != depth):
            bad.append("ours %s at %s, the simulation false at %d" % (verdict, ours, depth))
        answered = len(re.findall(r"^-- no counterexample found with bound \d+$", out, re.M))
        # Unrolling alone (-u: generated, not solved) up to the same depth.
        unroll = None
        if ours is not None:
            uout, _, uto = source(a.qorvy, tmp, ["go_zolv", "time", "zolv_check_invar_bmc -a falsification -u -k %d -n 0"
                                                 % ours, "time"], model, a.timeout)
            ut = [float(x) for x in TIME.findall(uout)]
            if not uto and len(ut) == 2:
                unroll = ut[1]
        # The problems of bounds 0 .. depth, dumped without solving, then solved by z3.
        for old in os.listdir(tmp):
            if old.endswith(".smtlib") or old.endswith(".smt2"):
                os.remove(os.path.join(tmp, old))
        source(a.qorvy, tmp, ["go_zolv", "zolv_check_invar_bmc -a falsification -u -k %d -n 0 -f smtlib -o d_@k"
                              % depth], model, a.timeout)
        zt, zsolved, zdepth, zn = 0.0, 0, None, 0
        for d in range(depth + 1):
            path = os.path.join(tmp, "d_%d_bmc_falsification.smtlib" % d)
            if not os.path.exists(path):
                bad.append("%s was not dumped" % os.path.basename(path))
                break
            zn += 1
            ans, t1 = z3_solve(path, a.timeout)
            zt += t1
            if ans in ("sat", "unsat"):
                zsolved += 1
            if ans == "sat":
                zdepth = d
                break
        if zdepth is not None and zdepth != depth:
            bad.append("z3 sat at %d, the simulation at %d" % (zdepth, depth))
        if zdepth is None and zsolved == depth + 1:
            bad.append("z3 unsat at the simulation's depth %d" % depth)
        # All of them again in one z3 process, each problem between push and pop.
        z1t, z1answers = None, []
        if zn and all(os.path.exists(os.path.join(tmp, "d_%d_bmc_falsification.smtlib.smt2" % d)) for d in range(zn)):
            z1t, z1answers = z3_one_process(tmp, zn, a.timeout)
            if z1answers != (["unsat"] * (zn - 1) + ["sat"])[:len(z1answers)] and zdepth is not None:
                bad.append("z3 in one process: %s" % " ".join(z1answers))
        ours_solved = answered + (verdict == "false")
        tot["problems"] += zn
        tot["ours_solved"] += ours_solved
        tot["z3_solved"] += zsolved
        tot["ours"] += t
        tot["z3"] += zt
        tot["z3 1p"] = tot.get("z3 1p", 0.0) + (z1t or 0.0)
        parts = "-"
        if len(cpu) == 2 and unroll is not None:
            tr, un, so = cpu[0], min(unroll, cpu[1]), max(cpu[1] - unroll, 0.0)
            whole = max(tr + cpu[1], 1e-9)
            share = [share[0] + tr, share[1] + un, share[2] + so]
            parts = "%3.0f%% / %3.0f%% / %3.0f%%" % (100 * tr / whole, 100 * un / whole, 100 * so / whole)
        wrong += len(bad)
        print("%-8s %-5s %5d %5s %9.2f %9.2f %7.2f %3d/%-3d %9s  %s%s" % (
            "g%d" % idx, "real" if real else "int", depth, "-" if ours is None else ours, t, zt,
            t / max(zt, 1e-3), ours_solved, zsolved, "-" if z1t is None else "%.2f" % z1t, parts, ("  WRONG: " + "; ".join(bad)) if bad else ""))
    whole = max(sum(share), 1e-9)
    print("generated: %d problems; solved ours %d, z3 %d%s" % (
        tot["problems"], tot["ours_solved"], tot["z3_solved"],
        " (as many)" if tot["ours_solved"] == tot["z3_solved"] else ""))
    print("generated: ours %.2f s, z3 %.2f s (one process per problem), ratio %.2f (target 2)"
          % (tot["ours"], tot["z3"], tot["ours"] / max(tot["z3"], 1e-3)))
    print("generated: z3 %.2f s in one process per model (push/pop), ratio %.2f"
          % (tot.get("z3 1p", 0.0), tot["ours"] / max(tot.get("z3 1p", 0.0), 1e-3)))
    print("generated: our cpu in translation (go_zolv) %.0f%%, unrolling %.0f%%, solving %.0f%%"
          % (100 * share[0] / whole, 100 * share[1] / whole, 100 * share[2] / whole))
    return wrong


def sums_model(target, n):
    """b sums n inputs per step, each counted when in 1..3; b = target is first
    reachable at depth ceil(target / 3n)."""
    lines = ["MODULE main", "VAR", "  b : integer;", "IVAR"] + ["  i%d : integer;" % j for j in range(n)]
    step = " + ".join("(case i%d >= 1 & i%d <= 3 : i%d; TRUE : 0; esac)" % (j, j, j) for j in range(n))
    if n == 1:
        step = None
    lines += ["ASSIGN", "  init(b) := 0;",
              "  next(b) := case i0 >= 1 & i0 <= 3 : b + i0; TRUE : b; esac;" if step is None
              else "  next(b) := b + %s;" % step, "INVARSPEC !(b = %d)" % target]
    return "\n".join(lines) + "\n", -(-target // (3 * n))


def sums(a, tmp):
    """Sums of bounded inputs: ours (falsification) beside z3 on the dumped problems."""
    if not shutil.which("z3"):
        print("sums skipped: z3 is absent")
        return -1
    wrong = 0
    print("%-10s %5s %5s %9s %9s  %s" % ("sum", "depth", "ours", "ours s", "z3 s", "z3 bounds solved"))
    for target in a.sum_targets:
        for n in (1, 2, 3):
            text, depth = sums_model(target, n)
            model = os.path.join(tmp, "s.smv")
            with open(model, "w") as f:
                f.write(text)
            out, t, to = source(a.qorvy, tmp, ["go_zolv", "zolv_check_invar_bmc -a falsification -k 90 -n 0"],
                                model, a.timeout)
            ours = depth_of(out) if "is false" in out else None
            bad = []
            if not to and ours != depth:
                bad.append("ours %s, expected depth %d" % (ours, depth))
            for old in os.listdir(tmp):
                if old.endswith(".smtlib") or old.endswith(".smt2"):
                    os.remove(os.path.join(tmp, old))
            source(a.qorvy, tmp, ["go_zolv", "zolv_check_invar_bmc -a falsification -u -k %d -n 0 -f smtlib -o d_@k"
                                  % depth], model, a.timeout)
            zt, solved, left = 0.0, 0, a.timeout
            for d in range(depth + 1):
                if left <= 0:
                    break
                ans, t1 = z3_solve(os.path.join(tmp, "d_%d_bmc_falsification.smtlib" % d), left)
                zt += t1
                left -= t1
                if ans in ("sat", "unsat"):
                    solved += 1
                if ans != ("sat" if d == depth else "unsat") and ans in ("sat", "unsat"):
                    bad.append("z3 %s at %d" % (ans, d))
            wrong += len(bad)
            print("%-10s %5d %5s %9s %9.2f  %d/%d%s" % ("%d/%d" % (target, n), depth, "-" if ours is None else ours,
                                                      "timeout" if to else "%.2f" % t, zt, solved, depth + 1,
                                                      ("  WRONG: " + "; ".join(bad)) if bad else ""))
    return wrong


def toint_models(n):
    """(name, model, expected verdicts) over n-bit words read through toint."""
    top = 2**n - 1
    half = 2**(n - 1) - 1
    return [
        ("unsigned", "MODULE main\nVAR u : unsigned word[%d];\nASSIGN init(u) := 0ud%d_0; next(u) := u + 0ud%d_1;\n"
         "INVARSPEC toint(u) >= 0\nINVARSPEC toint(u) <= %d\n" % (n, n, n, top), ["true", "true"]),
        ("signed", "MODULE main\nVAR w : signed word[%d];\nASSIGN init(w) := 0sd%d_0;\n"
         "  next(w) := (w < 0sd%d_%d) ? w + 0sd%d_1 : w;\nINVARSPEC toint(w) + 1 > 0\n"
         % (n, n, n, half, n), ["true"]),
        ("mixed", "MODULE main\nVAR u : unsigned word[%d]; i : integer;\n"
         "ASSIGN init(u) := 0ud%d_%d; next(u) := u + 0ud%d_1; init(i) := 0; next(i) := toint(u);\n"
         "INVARSPEC i >= 0\nINVARSPEC i <= %d\nINVARSPEC toint(u) + i < %d + %d - 1\n"
         % (n, n, top - 2, n, top, top, top), ["true", "true", "false"]),
        ("wrap", "MODULE main\nVAR u : unsigned word[%d]; i : integer;\n"
         "ASSIGN init(u) := 0ud%d_0; next(u) := u + 0ud%d_1; init(i) := 0; next(i) := (i = %d) ? 0 : i + 1;\n"
         "INVARSPEC i = toint(u)\n" % (n, n, n, top), ["true"]),
    ]


TOINT_ROUTES = [("een", "zolv_check_invar_bmc -a een-sorensson -k 4"), ("dual", "zolv_check_invar_bmc -a dual -k 4"),
                ("zigzag", "zolv_check_invar_bmc -a zigzag -k 4"), ("ic3", "check_invar_ic3 -i")]


def toint_rows(a, tmp):
    """Casts of words to integers at growing widths; the number of wrong verdicts."""
    wrong = 0
    print("%-9s %5s" % ("toint", "width") + "".join(" %9s" % r for r, _ in TOINT_ROUTES))
    for name in ("unsigned", "signed", "mixed", "wrap"):
        for n in a.toint_widths:
            _, text, want = next(m for m in toint_models(n) if m[0] == name)
            model = os.path.join(tmp, "t.smv")
            with open(model, "w") as f:
                f.write(text)
            cells = []
            for _, cmd in TOINT_ROUTES:
                out, t, to = source(a.qorvy, tmp, ["go_zolv", cmd], model, a.timeout)
                got = VERDICT.findall(out)
                if to:
                    cells.append("timeout")
                elif not got and any(x in out for x in ("Invalid word to int cast", "illegal integer", "out of range")):
                    cells.append("refused")
                elif got != want:
                    wrong += 1
                    cells.append("WRONG")
                else:
                    cells.append("%.2f" % t)
            print("%-9s %5d" % (name, n) + "".join(" %9s" % c for c in cells), flush=True)
    return wrong


def incremental_depths(a, tmp):
    """Incremental falsification (-i) against the non-incremental one at
    growing bounds, on the models where neither stops early: the translated
    ones without a counterexample up to the largest bound and the generated
    ones violated deeper. The verdict lines must agree."""
    bounds = a.incr_bounds
    models = []
    table = os.path.join(a.data, "abc.txt")
    if os.path.exists(table):
        for aig, (want, frame) in sorted(abc_verdicts(table).items()):
            smv = os.path.join(a.data, aig[:-4] + ".smv")
            if not os.path.exists(smv) or (want == "false" and (frame is None or frame <= max(bounds))):
                continue
            with open(smv) as f:
                m = re.search(r"^SPEC AG (\S+)", f.read(), re.M)
            if m:
                models.append((aig[:-4], smv, m.group(1)))
    rng = random.Random(a.seed)
    for idx in range(a.incr_generated):
        text, depth = gen_model(rng, idx % 2 == 1)
        if depth > max(bounds):
            path = os.path.join(tmp, "i%d.smv" % idx)
            with open(path, "w") as f:
                f.write(text)
            models.append(("g%d" % idx, path, None))
    wrong = 0
    tot = {k: [0.0, 0.0] for k in bounds}
    print("%-40s " % "model" + " ".join("%8s %8s %6s" % ("k=%d" % k, "-i", "ratio") for k in bounds))
    for name, path, p in models:
        cells = []
        for k in bounds:
            prop = " -p \"%s\"" % p if p else " -n 0"
            t = []
            lines = []
            for alg in ("-a falsification", "-a falsification -i"):
                out, sec, to = source(a.qorvy, tmp, ["go_zolv", "zolv_check_invar_bmc %s -k %d%s" % (alg, k, prop)],
                                      path, a.timeout)
                t.append(a.timeout if to else sec)
                lines.append("timeout" if to else ("false" if VERDICT.findall(out) else "open"))
            if "timeout" not in lines and lines[0] != lines[1]:
                wrong += 1
            tot[k][0] += t[0]
            tot[k][1] += t[1]
            cells.append("%8.2f %8.2f %6.2f" % (t[0], t[1], t[1] / max(t[0], 1e-3)))
        print("%-40s " % name[:40] + " ".join(cells), flush=True)
    print("total " + "; ".join("k=%d: falsification %.2f s, -i %.2f s, ratio %.2f" %
                               (k, tot[k][0], tot[k][1], tot[k][1] / max(tot[k][0], 1e-3)) for k in bounds))
    return wrong


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--data", default=os.path.join(os.path.dirname(__file__), "..", "..", "shared", "data",
                                                   "hwmcc-smv-translated"))
    ap.add_argument("--abc", default="berkeley-abc")
    ap.add_argument("--timeout", type=float, default=60)
    ap.add_argument("--k", type=int, default=30)
    ap.add_argument("--ke", type=int, default=20, help="bound of the een-sorensson rows")
    ap.add_argument("--kf", type=int, default=40, help="bound of the falsification rows")
    ap.add_argument("--models", type=int, default=0)
    ap.add_argument("--algs", default="", help="comma-separated names of the rows to run (default all)")
    ap.add_argument("--words", default="0,1", help="settings of zolv_native_word_support for the zolv rows")
    ap.add_argument("--generated", type=int, default=20, help="number of generated models (0: none)")
    ap.add_argument("--seed", type=int, default=95)
    ap.add_argument("--sums", default="", help="comma-separated target sums of the bounded-input rows "
                    "(1-3 inputs per step), e.g. 30,45,60,90,120; none by default")
    ap.add_argument("--part", default="0/1", help="I/N: only the generated models whose index is I modulo N")
    ap.add_argument("--incr-bounds", default="", help="comma-separated bounds, e.g. 20,30,40: falsification -i "
                    "against falsification on the models deeper than the largest (none by default)")
    ap.add_argument("--incr-generated", type=int, default=20, help="generated models drawn for --incr-bounds")
    ap.add_argument("--toint", default="", help="comma-separated word widths of the cast rows, e.g. 8,16,24,31,32,64 "
                    "(none by default)")
    a = ap.parse_args()
    a.toint_widths = [int(x) for x in a.toint.split(",") if x.strip()]
    a.sum_targets = [int(x) for x in a.sums.split(",") if x.strip()]
    a.incr_bounds = [int(x) for x in a.incr_bounds.split(",") if x.strip()]
    a.parts = tuple(int(x) for x in a.part.split("/"))
    a.qorvy = os.path.abspath(a.qorvy)
    algs, ratio = rows([int(w) for w in a.words.split(",") if w.strip()])
    if a.algs:
        keep = set(x.strip() for x in a.algs.split(","))
        algs = [x for x in algs if x[0] in keep or x[1] in keep]
        kept = set(x[0] for x in algs)
        ratio = [r for r in ratio if r[0] in kept and r[1] in kept]
    tmp = tempfile.mkdtemp(prefix="zolv_invar_bench")
    try:
        wrong = 0
        if algs:
            wrong += max(translated(a, tmp, algs, ratio), 0)
        if a.generated > 0:
            wrong += max(generated(a, tmp), 0)
        if a.sum_targets:
            wrong += max(sums(a, tmp), 0)
        if a.incr_bounds:
            wrong += max(incremental_depths(a, tmp), 0)
        if a.toint_widths:
            wrong += toint_rows(a, tmp)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print("%d disagreements" % wrong)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
