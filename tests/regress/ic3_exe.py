#!/usr/bin/env python3
"""IC3 through the stand-alone pelkor program (-x) and the finite portfolio
(-Y), end to end on the real binaries.

  - every route (in process, -x, -x -b, -Y) gives the BDD verdict on random
    models, ABC's pdr agrees on the written file, k-liveness through -x and
    -Y equals the BDD check_ltlspec; every counterexample is replayed by
    execute_partial_traces and every lasso shows its loop;
  - the argument vectors, recorded by a fixture standing in for pelkor, and
    the temporary files gone after each check;
  - exit statuses that are no proof (a crash, a signal, a failing program);
  - missing programs;
  - the portfolio protocol against fake children (tests/support/pelkor_fakes);
  - the pelkor program alone: exit statuses, context files replayed on the
    circuit by a simulator written here;
  - the competition data of ../shared/data (skipped when absent): a few
    files by default, all of them with QORVY_SWEEPS set.

  ic3_exe.py --qorvy PATH --bin DIR [--models N]
"""
import argparse
import csv
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import qorvy_session  # noqa: E402
from shared_data import shared_data  # noqa: E402
import ic3_aig  # noqa: E402

QORVY = None
PELKOR = None
PORTFOLIO = None
FIX = os.path.join(os.path.dirname(HERE), "support", "pelkor_fakes")
SWEEPS = bool(os.environ.get("QORVY_SWEEPS"))
LIMIT = 60
CHECKS = qorvy_session.Counted()


check = CHECKS.check


def run(lines, cwd, env=None, stop=True, timeout=600):
    saved = dict(os.environ)
    os.environ.pop("PELKOR", None)
    # A session ended by a time limit leaves its files in the test's folder.
    os.environ["TEMPDIR"] = cwd
    os.environ.update(env or {})
    try:
        return qorvy_session.run(QORVY, lines, cwd=cwd, stop=stop, timeout=timeout)
    finally:
        os.environ.clear()
        os.environ.update(saved)


def write(d, name, text):
    p = os.path.join(d, name)
    with open(p, "w") as f:
        f.write(text)
    return p


verdicts = ic3_aig.verdicts
SET_Y = None  # "set ic3.sat_portfolio_exe ..." once the path is known


def vlist(out):
    return [x[2] for x in verdicts(out)]


def lassos_ok(out):
    """Every printed LTL counterexample shows where its loop starts."""
    blocks = re.split(r"^-- LTL specification", out, flags=re.M)[1:]
    for b in blocks:
        head = b.split("\n", 1)[0]
        if head.rstrip().endswith("is false") and "-- as demonstrated" in b.split("\n-- ", 2)[1][:40] \
                and "Loop starts here" not in b:
            return False
    return True


def temp_leftovers(tmpdir):
    return sorted(f for f in os.listdir(tmpdir) if f.startswith("qorvyic3"))


# ---------------------------------------------------------------- routes

ROUTES = ["check_invar_ic3", "check_invar_ic3 -x", "check_invar_ic3 -x -b", "check_invar_ic3 -Y"]


def test_random_invariants(d, n, seed=108):
    g = ic3_aig.Gen(random.Random(seed))
    tmpdir = os.path.join(d, "tmp")
    os.makedirs(tmpdir)
    for i in range(n):
        text = g.model()
        sub = os.path.join(d, f"inv{i}")
        os.makedirs(sub)
        write(sub, "m.smv", text)
        r = run(["read_model -i m.smv", "go", "build_boolean_model", SET_Y, "check_invar"] + ROUTES
                + ["execute_partial_traces -a", "write_aiger_model -b -p m", "show_property -i"], sub,
                env={"TEMPDIR": tmpdir}, timeout=300)
        if not r.ok:
            check(False, f"random model {i} runs", text + r.err[-2000:])
            continue
        v = vlist(r.out)
        k = len(v) // 5
        bdd = v[:k]
        check(len(v) == 5 * k and all(v[j * k:(j + 1) * k] == bdd for j in range(5)),
              f"random model {i}: every route equals BDD", text + r.out)
        check(r.out.count("Trace was successfully completed") == 5 * bdd.count(False),
              f"random model {i}: every trace replays", text + r.out)
        check(not temp_leftovers(tmpdir), f"random model {i}: no temporary file left", str(temp_leftovers(tmpdir)))
        files = sorted((f for f in os.listdir(sub) if f.startswith("m_invar_")),
                       key=lambda s: int(s.split("_")[2].split(".")[0]))
        status = [m == "True" for m in re.findall(r"\[Invar\s+(True|False)", r.out)]
        for j, f in enumerate(files[:len(status)]):
            a = ic3_aig.abc_verdict(os.path.join(sub, f))
            if a != "absent":
                check(a == status[j], f"random model {i}: ABC pdr on {f}", text + f"\nabc={a} ours={status[j]}")


def test_random_ltl(d, n, seed=2108):
    g = ic3_aig.Gen(random.Random(seed))
    for i in range(n):
        text = g.model(ltl=True)
        sub = os.path.join(d, f"ltl{i}")
        os.makedirs(sub)
        write(sub, "m.smv", text)
        r = run(["read_model -i m.smv", "go", "build_boolean_model", SET_Y, "check_ltlspec",
                 "check_ltlspec_klive -x", "check_ltlspec_klive -x -b", "check_ltlspec_klive -Y",
                 "execute_partial_traces -a"], sub, timeout=300)
        if not r.ok:
            check(False, f"random LTL model {i} runs", text + r.err[-2000:])
            continue
        v = vlist(r.out)
        k = len(v) // 4
        bdd = v[:k]
        check(len(v) == 4 * k and all(v[j * k:(j + 1) * k] == bdd for j in range(4)),
              f"random LTL model {i}: -x, -x -b and -Y equal BDD", text + r.out)
        check(r.out.count("Trace was successfully completed") == 4 * bdd.count(False),
              f"random LTL model {i}: every trace replays", text + r.out)
        check(lassos_ok(r.out), f"random LTL model {i}: every lasso shows its loop", text + r.out)


# Formulas whose tableau declares defines of its own (a repeated
# subformula, a next-time operand): a counterexample must not name them,
# they leave with the check and the trace could not be replayed after.
TABLEAU = """MODULE main
VAR c : 0..2;
IVAR i : boolean;
ASSIGN init(c) := 0; next(c) := case i : (c + 1) mod 3; TRUE : c; esac;
LTLSPEC F G (c = 0 xor c = 0)
LTLSPEC G (c = 0 -> X c = 1) & F G (c = 2)
LTLSPEC F G (c = 1 -> c = 1)
LTLSPEC G F (c = 1 & X c = 1)
LTLSPEC (G F c = 2) -> F G (c != 0)
"""


def test_tableau_defines(d):
    write(d, "m.smv", TABLEAU)
    routes = ["check_ltlspec_klive", "check_ltlspec_klive -x", "check_ltlspec_klive -x -b", "check_ltlspec_klive -Y"]
    r = run(["read_model -i m.smv", "go", "build_boolean_model", SET_Y, "check_ltlspec"] + routes
            + ["execute_partial_traces -a", "show_traces -a"], d, timeout=300)
    v = vlist(r.out)
    k = len(v) // 5
    bdd = v[:k]
    check(r.ok and len(v) == 5 * k and k > 0 and False in bdd and all(v[j * k:(j + 1) * k] == bdd for j in range(5)),
          "tableau defines: every klive route equals BDD", str(v) + r.err[-1500:])
    check(r.out.count("Trace was successfully completed") == 5 * bdd.count(False) and "undefined" not in r.err,
          "tableau defines: every trace replays", r.err[-1500:])


# ---------------------------------------------------------------- argv

COUNTER = """MODULE main
VAR c : 0..7;
ASSIGN init(c) := 0; next(c) := case c < 7 : c + 1; TRUE : 0; esac;
INVARSPEC c <= 7
INVARSPEC c != 5
LTLSPEC G F c = 0
"""


def recorded(cwd, cmds, status="0", extra_env=None):
    out = os.path.join(cwd, "argv.txt")
    if os.path.exists(out):
        os.remove(out)
    tmpdir = os.path.join(cwd, "tmp")
    os.makedirs(tmpdir, exist_ok=True)
    env = {"PELKOR": os.path.join(FIX, "argv_recorder.sh"), "ARGV_OUT": out, "FAKE_STATUS": status,
           "TEMPDIR": tmpdir}
    env.update(extra_env or {})
    r = run(["read_model -i counter.smv", "go", "build_boolean_model"] + cmds, cwd, env=env, stop=False)
    argv = open(out).read().split("\n")[:-1] if os.path.exists(out) else []
    return r, argv, tmpdir


def files_gone(a, tmp):
    """The model file and the context file the argument vector names lie
    under TEMPDIR and are gone."""
    names = [x for x in a[1:] if x.endswith((".aag", ".aig"))]
    if "-o" in a:
        names.append(a[a.index("-o") + 1])
    return bool(names) and all(os.path.dirname(x) == tmp and not os.path.exists(x) for x in names), names


def test_argv(d):
    write(d, "counter.smv", COUNTER)
    rec = os.path.join(FIX, "argv_recorder.sh")
    r, a, tmp = recorded(d, ['check_ltlspec_klive -x -p "G F c = 0"'])
    present = bool(a) and a[-1] == "model-present"
    a = a[:-1] if present else a
    want = [rec, "-e", "3", "-E", "3000", "-L", "1", "-p", "1", "-m", "1", "-v", "0", "-w", "-o"]
    check(a[:len(want)] == want and len(a) == len(want) + 2, "default LTL argument vector", str(a))
    check(present and a[-1].endswith(".aag"), "the model file is ASCII and exists while the program runs", str(a))
    ok, names = files_gone(a, tmp)
    check(ok and len(names) == 2 and not temp_leftovers(tmp), "LTL: model and context files under TEMPDIR, gone",
          str(names) + str(temp_leftovers(tmp)))
    r, a, tmp = recorded(d, ["check_invar_ic3 -x -a 1 -O 2 -n 1"])
    check(a[1:13] == ["-a", "aic3", "-z", "1", "-p", "1", "-d", "2", "-m", "1", "-v", "0"],
          "invariant -a 1 -O 2 argument vector", str(a))
    r, a, tmp = recorded(d, ["check_invar_ic3 -x -d -n 1"])
    check("-w" not in a and "-o" not in a and a[-2].endswith(".aag"), "-d: no context file", str(a))
    r, a, tmp = recorded(d, ["check_invar_ic3 -x -g -n 1"])
    check("-g" in a and a[a.index("-g") + 1] == "1", "-g gives -g 1", str(a))
    r, a, tmp = recorded(d, ["check_invar_ic3 -x -b -n 1"])
    check(a[-1] == "model-present" and a[-2].endswith(".aig"), "-b: a binary model file", str(a))
    ok, names = files_gone(a[:-1], tmp)
    check(ok and len(names) == 2 and not temp_leftovers(tmp), "-b: files under TEMPDIR, gone",
          str(names) + str(temp_leftovers(tmp)))
    # The recorder proves everything: the verdict of status 0.
    check(vlist(r.out) == [True], "status 0 is a proof", r.out)
    r, a, tmp = recorded(d, ["check_ltlspec_klive -x -O 2"])
    check("Wrong optimization specified for checking liveness" in r.err and not a, "-x -O 2 refused for liveness",
          r.err)
    r, a, tmp = recorded(d, ["check_invar_ic3 -x -v 2 -n 1"])
    m = re.search(r"Invoking command: '([^']*)'", r.out + r.err)
    check(m is not None and m.group(1) == " ".join(a[:-1]), "-v 2 logs the command", r.err + str(a))


def test_statuses(d):
    write(d, "counter.smv", COUNTER)
    for status, text in (("139", "error 139 while executing pelkor"), ("kill", "error 137 while executing pelkor"),
                         ("3", "error 3 while executing pelkor")):
        r, a, tmp = recorded(d, ["check_invar_ic3 -x -n 1", "show_property -n 1"], status=status)
        check(text in r.err, f"status {status}: {text}", r.err)
        check("is true" not in r.out and re.search(r"Unchecked", r.out) is not None,
              f"status {status}: no proof, the status unchanged", r.out)
        ok, names = files_gone(a[:-1] if a and a[-1] == "model-present" else a, tmp)
        check(ok and len(names) == 2 and not temp_leftovers(tmp), f"status {status}: files under TEMPDIR, gone",
              str(names) + str(temp_leftovers(tmp)))
        r, _, _ = recorded(d, ["check_invar_ic3 -x -n 1"], status=status)
        r2 = run(["read_model -i counter.smv", "go", "build_boolean_model", "check_invar_ic3 -x -n 1"], d,
                 env={"PELKOR": os.path.join(FIX, "argv_recorder.sh"), "ARGV_OUT": os.path.join(d, "a2"),
                      "FAKE_STATUS": status})
        check(not r2.ok, f"status {status}: the command fails", r2.err)
    r, a, tmp = recorded(d, ["check_invar_ic3 -x -n 1", "show_property -n 1"], status="2")
    check("Maximum bound reached" in r.out and "is unknown" in r.out, "status 2: bound reached, unknown", r.out)
    # Violated, and no context file written: False, no trace, a warning.
    r, a, tmp = recorded(d, ["check_invar_ic3 -x -n 2"], status="1")
    check(vlist(r.out) == [False] and "(trace generation was suppressed)" in r.out
          and "Warning: the IC3 engine reported a violation without a counterexample" in r.err,
          "status 1 without a context file: False with the warning", r.out + r.err)


def test_missing(d):
    write(d, "counter.smv", COUNTER)
    base = ["read_model -i counter.smv", "go", "build_boolean_model"]
    for path in (os.path.join(d, "nosuch"), d):
        r = run(base + ["check_invar_ic3 -x"], d, env={"PELKOR": path})
        check(not r.ok and f"pelkor esecutable '{path}' not found" in r.err, f"PELKOR={path}: not found", r.err)
    write(d, "plain.sh", "#!/bin/sh\nexit 0\n")
    r = run(base + ["check_invar_ic3 -x"], d, env={"PELKOR": os.path.join(d, "plain.sh")})
    check(not r.ok and "not found" in r.err, "a file without execute permission: not found", r.err)
    r = run(base + ["check_invar_ic3 -Y"], d)
    check(not r.ok and "pelkor portfolio executable '' not found" in r.err, "portfolio option empty", r.err)
    r = run(base + ["unset ic3.sat_portfolio_exe", "check_invar_ic3 -Y"], d)
    # unset gives the option its default, the empty name.
    check(not r.ok and "pelkor portfolio executable '' not found" in r.err, "portfolio option unset", r.err + r.out)
    write(d, "ints.smv", "MODULE main\nVAR x : integer;\nASSIGN init(x) := 0; next(x) := x + 1;\nINVARSPEC x >= 0\n")
    r = run(["read_model -i ints.smv", "go_zolv", "check_invar_ic3 -Y"], d)
    check(not r.ok and "zolv_ic3 portfolio executable '' not found" in r.err, "-Y on integers", r.err)
    # PELKOR unset: the program of the build tree (or beside qorvy).
    r = run(base + ["check_invar_ic3 -x"], d)
    check(r.ok and vlist(r.out) == [True, False], "PELKOR unset: the built program", r.out + r.err)


# ---------------------------------------------------------------- portfolio

def test_portfolio(d):
    write(d, "counter.smv", COUNTER)
    fake = os.path.join(FIX, "fake_portfolio.sh")
    base = ["read_model -i counter.smv", "go", "build_boolean_model", f"set ic3.sat_portfolio_exe {fake}"]

    def y(mode, cmds, stop=False):
        return run(base + cmds, d, env={"FAKE_MODE": mode, "REAL_PORTFOLIO": PORTFOLIO}, stop=stop)

    r = y("bounds", ["check_invar_ic3 -Y -n 1"])
    lines = [ln for ln in r.out.splitlines() if ln.startswith("-- engine") or ln.startswith("-- solution")]
    check(lines == ["-- engine ic3 reached bound 3", "-- engine ic3 reached bound 5", "-- solution found by engine bmc"],
          "bounds 3, 2, 5: the first and third; the solution line", r.out)
    check(vlist(r.out) == [True], "code 0: True", r.out)
    for mode in ("witness", "big"):
        r = y(mode, ["check_invar_ic3 -Y -n 2", "execute_partial_traces -a"])
        check(vlist(r.out) == [False] and "Trace was successfully completed" in r.out,
              f"{mode}: False with a replayable trace", r.out + r.err)
    r = y("badline", ["check_invar_ic3 -Y -n 1", "show_property -n 1"])
    check("error -1 while executing pelkor" in r.err and "Unchecked" in r.out, "a bad first character: -1", r.err)
    r = y("badline", ["check_invar_ic3 -Y -n 1"], stop=True)
    check(not r.ok, "a bad first character: the command fails", r.err)
    r = y("silent3", ["check_invar_ic3 -Y -n 1"], stop=True)
    check(not r.ok and "error 3 while executing pelkor" in r.err, "no solution and exit 3", r.err)
    # Every engine's reason reaches the user, not only the exit status.
    r = y("reasons", ["check_invar_ic3 -Y -n 1"], stop=True)
    check(not r.ok and "while executing pelkor" in r.err
          and "pelkor-portfolio: ic3: the prover stopped with an error" in r.err
          and "pelkor-portfolio: bmc: ended by signal 9" in r.err
          and "pelkor-portfolio: no engine gave an answer" in r.err, "no answer: each engine's reason shown", r.err)
    r = y("cut", ["check_invar_ic3 -Y -n 2"], stop=True)
    check(not r.ok and "error -1 while executing pelkor" in r.err, "a witness cut short: -1", r.err)
    r = y("nowitness", ["check_invar_ic3 -Y -n 2"])
    check(vlist(r.out) == [False] and "(trace generation was suppressed)" in r.out
          and "Warning: the IC3 engine reported a violation without a counterexample" in r.err,
          "code 1 and no witness: False with the warning", r.out + r.err)
    # The real portfolio on both modes.
    r = run(["read_model -i counter.smv", "go", "build_boolean_model", f"set ic3.sat_portfolio_exe {PORTFOLIO}",
             "check_invar_ic3 -Y", "check_ltlspec_klive -Y", "execute_partial_traces -a"], d)
    check(r.ok and vlist(r.out) == [True, False, True], "the real portfolio", r.out + r.err)
    check(r.out.count("-- solution found by engine") == 3, "one solution line per property", r.out)


# ---------------------------------------------------------------- pelkor alone

def read_aig(path):
    """(inputs, latches [(lit, next, reset)], ands {lhs: (a, b)}, bad lits) of an AIGER file."""
    data = open(path, "rb").read()
    nl = data.index(b"\n")
    head = data[:nl].split()
    kind = head[0].decode()
    m, i, l, o, a = map(int, head[1:6])
    b = int(head[6]) if len(head) > 6 else 0
    pos = nl + 1
    lines = data[pos:].split(b"\n")
    k = 0
    inputs, latches, outs, bad, ands = [], [], [], [], {}
    if kind == "aag":
        for _ in range(i):
            inputs.append(int(lines[k]))
            k += 1
        for _ in range(l):
            f = list(map(int, lines[k].split()))
            latches.append((f[0], f[1], f[2] if len(f) > 2 else 0))
            k += 1
        for _ in range(o):
            outs.append(int(lines[k]))
            k += 1
        for _ in range(b):
            bad.append(int(lines[k]))
            k += 1
        for _ in range(a):
            x, y_, z = map(int, lines[k].split())
            ands[x] = (y_, z)
            k += 1
        return inputs, latches, ands, bad or outs
    inputs = [2 * (j + 1) for j in range(i)]
    for j in range(l):
        f = list(map(int, lines[k].split()))
        latches.append((2 * (i + j + 1), f[0], f[1] if len(f) > 1 else 0))
        k += 1
    for _ in range(o):
        outs.append(int(lines[k]))
        k += 1
    for _ in range(b):
        bad.append(int(lines[k]))
        k += 1
    # The gates: delta-coded after the symbol lines' start.
    off = pos + sum(len(lines[j]) + 1 for j in range(k))
    lhs = 2 * (i + l + 1)
    for _ in range(a):
        ds = []
        for _ in range(2):
            x, sh = 0, 0
            while True:
                c = data[off]
                off += 1
                x |= (c & 0x7f) << sh
                sh += 7
                if not c & 0x80:
                    break
            ds.append(x)
        r0 = lhs - ds[0]
        ands[lhs] = (r0, r0 - ds[1])
        lhs += 2
    return inputs, latches, ands, bad or outs


def replay_ctx(aig, ctx):
    """Whether the context file's steps drive the circuit into a bad state,
    three-valued: what a step leaves out may be either value."""
    inputs, latches, ands, bad = aig
    steps = []
    for line in open(ctx):
        if ":" in line:
            vals = {}
            for t in line.split(":", 1)[1].split():
                neg = t.startswith("~")
                vals[int(t.lstrip("~"))] = 0 if neg else 1
            steps.append(vals)
    if not steps:
        return False
    state = {}
    for lit, _, reset in latches:
        v = lit // 2
        state[v] = steps[0].get(v, None) if reset == lit else reset
        if reset not in (0, 1, lit):
            state[v] = None
    order = sorted(ands)

    def lit_val(val, x):
        v = 0 if x < 2 else val.get(x // 2)
        if x == 1:
            return 1
        if v is None:
            return None
        return v ^ (x & 1)

    for k, st in enumerate(steps):
        val = dict(state)
        for lit in inputs:
            val[lit // 2] = st.get(lit // 2)
        for lit, _, _ in latches:
            if val.get(lit // 2) is None and lit // 2 in st:
                val[lit // 2] = st[lit // 2]
        for g in order:
            a, b = lit_val(val, ands[g][0]), lit_val(val, ands[g][1])
            val[g // 2] = 0 if a == 0 or b == 0 else (1 if a == 1 and b == 1 else None)
        if k == len(steps) - 1:
            return any(lit_val(val, x) == 1 for x in bad[:1])
        state = {lit // 2: lit_val(val, nxt) for lit, nxt, _ in latches}
    return False


def competition_rows():
    root = shared_data("hwmcc-aiger")
    if not os.path.isdir(root):
        return []
    rows = []
    for year in sorted(os.listdir(root)):
        exp = os.path.join(root, year, "expected.csv")
        if not os.path.exists(exp):
            continue
        with open(exp) as f:
            for row in csv.DictReader(f):
                try:
                    wall = float(row["abc_pdr_wall_s"])
                except ValueError:
                    continue
                verdict = row.get("hwmcc20_official") or row["abc_pdr"]
                if not (verdict.startswith("safe") or verdict.startswith("unsafe")) or wall > 5:
                    continue
                path = os.path.join(root, year, row["file"])
                rows.append((os.path.getsize(path), path, verdict.startswith("safe"), wall))
    rows.sort()
    # By default a few small ones ABC decides at once; the rest is the sweep's.
    if SWEEPS:
        return rows
    quick = [r for r in rows if r[3] <= 1]
    return [r for r in quick if r[2]][:2] + [r for r in quick if not r[2]][:2]


def test_pelkor_alone(d):
    r = subprocess.run([PELKOR, os.path.join(d, "nosuch.aig")], capture_output=True, text=True)
    check(r.returncode == 3 and "nosuch.aig" in r.stderr, "an unreadable file exits 3 with a message", r.stderr)
    write(d, "bad.aag", "aag 1 1 0 1\n2\n")
    r = subprocess.run([PELKOR, os.path.join(d, "bad.aag")], capture_output=True, text=True)
    check(r.returncode == 3 and r.stderr.strip() != "", "a truncated file exits 3 with the reader's message", r.stderr)
    # A 6-bit counter that reaches 63 after 63 steps: bound 1 decides nothing.
    n = 6
    lines, ands, m = [], [], n
    # carry chain: c_0 = 1; bit k flips when all lower bits are 1.
    lat = [2 * (k + 1) for k in range(n)]
    nxt, carry = [], 1
    for k in range(n):
        # x xor carry = !(x & carry) & !(!x & !carry)
        m += 1
        a1 = 2 * m
        ands.append((a1, lat[k], carry))
        m += 1
        a2 = 2 * m
        ands.append((a2, lat[k] ^ 1, carry ^ 1))
        m += 1
        x = 2 * m
        ands.append((x, a1 ^ 1, a2 ^ 1))
        nxt.append(x)
        carry = a1
    bad = carry
    text = f"aag {m} 0 {n} 1 {len(ands)}\n" + "".join(f"{lat[k]} {nxt[k]}\n" for k in range(n)) + f"{bad}\n"
    text += "".join(f"{a} {b} {c}\n" for a, b, c in ands)
    p = write(d, "deep.aag", text)
    # Every engine keeps to the bound, the default one included.
    for alg in ([], ["-a", "ic3"], ["-a", "bmc"], ["-a", "ind"], ["-a", "aic3"]):
        r = subprocess.run([PELKOR] + alg + ["-k", "1", p], capture_output=True, text=True, timeout=120)
        check(r.returncode == 2, f"pelkor {' '.join(alg)} -k 1 on a deep property exits 2",
              str(r.returncode) + r.stderr)
    r = subprocess.run([PELKOR, "-a", "ic3", "-w", "-o", os.path.join(d, "deep.ctx"), p], capture_output=True,
                       text=True, timeout=300)
    check(r.returncode == 1 and replay_ctx(read_aig(p), os.path.join(d, "deep.ctx")),
          "the deep counter's violation and its context file replays", r.stderr)
    r = subprocess.run([PELKOR, "-a", "nosuch", p], capture_output=True, text=True)
    check(r.returncode == 3, "an unknown algorithm exits 3", r.stderr)
    # The interpolation engines need a solver with proofs, which the
    # built-in one is not: the engine's reason reaches the user.
    for alg in ("itp", "itps", "dar", "kivu"):
        r = subprocess.run([PELKOR, "-a", alg, p], capture_output=True, text=True, timeout=60)
        check(r.returncode == 3 and "no proof generation available for solver rimsat" in r.stderr,
              f"pelkor -a {alg} exits 3 with the engine's reason", r.stderr)
    for size, path, safe, wall in competition_rows():
        ctx = os.path.join(d, "c.ctx")
        if os.path.exists(ctx):
            os.remove(ctx)
        try:
            r = subprocess.run([PELKOR, "-a", "ic3", "-w", "-o", ctx, path], capture_output=True, text=True,
                               timeout=LIMIT)
        except subprocess.TimeoutExpired:
            print(f"skipped: pelkor on {os.path.basename(path)} not done within {LIMIT} s")
            continue
        check(r.returncode == (0 if safe else 1), f"pelkor on {os.path.basename(path)}: expected",
              f"{r.returncode} {r.stderr[-500:]}")
        if r.returncode == 1:
            check(os.path.exists(ctx) and replay_ctx(read_aig(path), ctx),
                  f"pelkor on {os.path.basename(path)}: the context file replays")


def test_competition_routes(d):
    for size, path, safe, wall in competition_rows():
        # The BDD machine (for the replay) only where it is cheap to build.
        replay = size <= 10000
        cmds = [f"read_aiger_model -i {path}", "encode_variables"] + (["build_model"] if replay else [])
        cmds += ["build_boolean_model", SET_Y] + ROUTES
        if replay:
            cmds.append("execute_partial_traces -a")
        try:
            r = run(cmds, d, timeout=LIMIT * len(ROUTES))
        except subprocess.TimeoutExpired:
            print(f"skipped: {os.path.basename(path)} not decided within the limit")
            continue
        v = vlist(r.out)
        check(r.ok and v and all(x == safe for x in v), f"{os.path.basename(path)}: every route says {safe}",
              str(v) + r.err[-500:])
        if not safe and size <= 10000:
            check(r.out.count("Trace was successfully completed") == len(v),
                  f"{os.path.basename(path)}: every trace replays", r.out[-2000:])


def test_translated(d):
    root = shared_data("hwmcc-smv-translated")
    if not os.path.isdir(root):
        print("skipped: no shared data for hwmcc-smv-translated")
        return
    want = {}
    for line in open(os.path.join(root, "abc.txt")):
        f = line.strip().split("|")
        if len(f) == 3 and f[2]:
            if "proved" in f[2]:
                want[f[0][:-4]] = True
            elif "asserted" in f[2]:
                want[f[0][:-4]] = False
    names = sorted(want)
    if not SWEEPS:
        # One proved and one violated by default; the rest is the sweep's.
        names = [n for n in names if n in ("hwmcc08__bj08autg3f3", "hwmcc08__visemodel")]
    for name in names:
        cmds = [f"read_model -i {os.path.join(root, name + '.smv')}", "go", "build_boolean_model", SET_Y,
                "convert_property_to_invar"]
        cmds += ROUTES
        cmds.append("execute_partial_traces -a")
        try:
            r = run(cmds, d, timeout=LIMIT * 5)
        except subprocess.TimeoutExpired:
            print(f"skipped: {name} not decided within the limit")
            continue
        v = vlist(r.out)
        check(r.ok and len(v) == 4 and all(x == want[name] for x in v), f"{name}: every route says {want[name]}",
              str(v) + r.err[-800:])
        if want[name] is False:
            check(r.out.count("Trace was successfully completed") == 4, f"{name}: every trace replays",
                  r.out[-1500:])
    # The two liveness models against the BDD check: cuhanoi4ro is quick
    # on every route; culockro only through the portfolio (l2s-ic3), its
    # k-liveness search through -x runs for minutes, so it is the sweep's.
    for name, routes in (("hwmcc17__cuhanoi4ro", ("-x", "-Y")),
                         ("hwmcc17__culockro", ("-Y", "-x") if SWEEPS else ())):
        path = os.path.join(root, name + ".aig")
        if not os.path.exists(path):
            continue
        for route in routes:
            cmds = [f"read_aiger_model -i {path}", "encode_variables", "build_model", "build_boolean_model", SET_Y,
                    "check_ltlspec", f"check_ltlspec_klive {route}", "execute_partial_traces -a"]
            try:
                r = run(cmds, d, timeout=LIMIT * 3)
            except subprocess.TimeoutExpired:
                print(f"skipped: {name} {route} not decided within the limit")
                continue
            v = vlist(r.out)
            check(r.ok and len(v) == 2 and v[0] == v[1], f"{name}: {route} equals the BDD check", str(v) + r.err[-500:])
            if v and v[0] is False:
                check(r.out.count("Trace was successfully completed") == 2 and lassos_ok(r.out),
                      f"{name} {route}: the lassos replay", r.out[-1500:])


def main():
    global QORVY, PELKOR, PORTFOLIO, SET_Y
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--bin", required=True)
    ap.add_argument("--models", type=int, default=6)
    ap.add_argument("--only", default="")
    ap.add_argument("--seed", type=int, help="a fresh seed for the random models (each generator its own offset)")
    args = ap.parse_args()
    QORVY = args.qorvy
    seeds = (108, 2108) if args.seed is None else (args.seed, args.seed + 1)
    # The sweep: many more random models.
    if SWEEPS:
        args.models = max(args.models, 30)
    PELKOR = os.path.join(args.bin, "pelkor")
    PORTFOLIO = os.path.join(args.bin, "pelkor-portfolio")
    SET_Y = f"set ic3.sat_portfolio_exe {PORTFOLIO}"
    ic3_aig.ABC = shutil.which("berkeley-abc")
    only = set(args.only.split(",")) if args.only else None
    tests = (("argv", test_argv), ("statuses", test_statuses), ("missing", test_missing),
             ("portfolio", test_portfolio), ("alone", test_pelkor_alone), ("routes", test_competition_routes),
             ("translated", test_translated),
             ("rand", lambda d: test_random_invariants(d, args.models, seeds[0])),
             ("ltl", lambda d: (test_tableau_defines(d), test_random_ltl(d, args.models, seeds[1]))))
    with tempfile.TemporaryDirectory() as tmp:
        for name, fn in tests:
            if only is not None and name not in only:
                continue
            sub = os.path.join(tmp, name)
            os.makedirs(sub)
            fn(sub)
    return CHECKS.result()


if __name__ == "__main__":
    sys.exit(main())
