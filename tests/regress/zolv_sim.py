#!/usr/bin/env python3
"""SMT simulation checked by means of its own: every simulated trace of the
integer and real fixtures of zolv_sim/ is read back from show_traces and
checked by this script's evaluator (INIT at the first state, INVAR and
TRANS at every step, the -c/-t constraint at every step, and a -p formula
on the new states), and the answers
of zolv_simulate_check_feasible_constraints from random picked states are
compared with z3 given the state and the transition relation as SMT-LIB 2
(skipped when z3 is absent). Then _test_sexp_inliner on the Boolean
fixtures of the framework's regression areas (through SAT) and on the
integer and real fixtures (through SMT) must log four passing self-checks.

  zolv_sim.py --qorvy PATH
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
from fractions import Fraction

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "zolv_sim")
STATE = re.compile(r"^  -> (State|Input): \d+\.(\d+) <-$")
ASSIGN = re.compile(r"^    (\w+) = (.*)$")


def value(text):
    text = text.strip()
    if text in ("TRUE", "FALSE"):
        return text == "TRUE"
    if text.startswith("f'"):
        return Fraction(text[2:])
    return Fraction(text)


def traces(out):
    """Every printed trace as a list of (state, inputs leading to it), the
    state with unchanged values carried (traces print only changes)."""
    result, cur, target, prev, pending = [], None, None, {}, {}
    for line in out.splitlines():
        line = line.replace("qorvy > ", "")
        if line.startswith("Trace Description:"):
            cur, prev, pending, target = [], {}, {}, None
            result.append(cur)
            continue
        m = STATE.match(line)
        if m and cur is not None:
            if m.group(1) == "Input":
                pending = {}
                target = pending
            else:
                prev = dict(prev)
                cur.append((prev, pending))
                pending = {}
                target = prev
            continue
        m = ASSIGN.match(line)
        if m and target is not None:
            target[m.group(1)] = value(m.group(2))
    return result


# Each fixture: init(s), invar(s), trans(s, inputs, next), and the simulations
# with a constraint c(s, inputs, next) each step must meet.
def counter_init(s):
    return 0 <= s["i"] <= 5 and not s["b"]


def counter_trans(s, u, n):
    return n["i"] in (s["i"] + 1, s["i"] + 3) and n["b"] == (not s["b"])


def accum_trans(s, u, n):
    return n["r"] == s["r"] + u["d"] and 0 <= u["d"] <= 1 and n["n"] == s["n"] + 1


FIXTURES = [
    ("counter.smv", counter_init, lambda s: True, counter_trans, [
        ("-k 5", lambda s, u, n: True),
        ('-k 3 -c "i > 2"', lambda s, u, n: n["i"] > 2),
        ('-k 3 -t "next(i) = i + 1"', lambda s, u, n: n["i"] == s["i"] + 1),
        ('-l -k 4 -c "i > 6"', lambda s, u, n: n["i"] > 6),
        ('-l -k 3 -t "next(i) = i + 3"', lambda s, u, n: n["i"] == s["i"] + 3),
        ("-e -k 2", lambda s, u, n: True),
    ]),
    ("accum.smv", lambda s: s["r"] == 0 and s["n"] == 0, lambda s: s["r"] >= 0, accum_trans, [
        ("-k 4", lambda s, u, n: True),
        ("-k 3 -c \"d > f'1/2 & n < 10\"", lambda s, u, n: u["d"] > Fraction(1, 2)),
        ("-k 2 -t \"next(r) = r + f'1/4\"", lambda s, u, n: n["r"] == s["r"] + Fraction(1, 4)),
        ("-l -k 3 -c \"d >= f'1/4 & r < 100\"", lambda s, u, n: u["d"] >= Fraction(1, 4)),
    ]),
]


def run(qorvy, model, lines):
    p = subprocess.run([qorvy, "-int", "-quiet", model], input="\n".join(lines + ["quit"]) + "\n",
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=300, cwd=HERE)
    return p.stdout, p.stderr


def check_trace(name, what, steps, init, invar, trans, constraint, first):
    problems = []
    if not init(steps[0][0]):
        problems.append("INIT fails at the first state")
    for k, (s, _) in enumerate(steps):
        if not invar(s):
            problems.append("INVAR fails at state %d" % (k + 1))
    for k in range(len(steps) - 1):
        s, (n, u) = steps[k][0], steps[k + 1]
        if not trans(s, u, n):
            problems.append("TRANS fails at step %d" % (k + 1))
        if k >= first and not constraint(s, u, n):
            problems.append("the constraint fails at step %d" % (k + 1))
    for p in problems:
        print("FAIL %s %s: %s" % (name, what, p))
    return not problems


def simulations(qorvy):
    failures = 0
    for name, init, invar, trans, sims in FIXTURES:
        lines = ["go_zolv", "zolv_pick_state"]
        marks = []
        for opts, c in sims:
            lines += ["zolv_simulate " + opts, "show_traces -v 1"]
            marks.append((opts, c))
        lines.append("execute_traces -e smt 1")
        out, err = run(qorvy, name, lines)
        ts = traces(out)
        if len(ts) != len(sims) or err.count("Simulation is SAT (can be extended)") != len(sims):
            print("FAIL %s: %d traces, stderr:\n%s" % (name, len(ts), err))
            failures += 1
            continue
        if "-- Trace execution completed succesfully" not in out:
            print("FAIL %s: the SMT executor refused the trace" % name)
            failures += 1
        before = 0
        for (opts, c), steps in zip(marks, ts):
            k = int(re.search(r"-k (\d+)", opts).group(1))
            if len(steps) != before + (k if before else k + 1):
                print("FAIL %s %s: %d states after %d" % (name, opts, len(steps), before))
                failures += 1
            failures += not check_trace(name, opts, steps, init, invar, trans, c, max(before - 1, 0))
            before = len(steps)
    return failures


# Simulations with a formula from i = 0 on the counter: the formula holds from
# the first new state on; each is checked on the new states it made. The
# unconstrained first models step by 3 (0, 3, 6, 9), which breaks each one.
FORMULAS = [
    ('-k 3 -p "G (i < 8)"', lambda ss: all(s["i"] < 8 for s in ss)),
    ('-k 3 -p "X X (i = 7)"', lambda ss: ss[2]["i"] == 7),
    ('-k 3 -p "always (i != 3 & i != 6)"', lambda ss: all(s["i"] not in (3, 6) for s in ss)),
    ('-k 4 -c "i < 10" -p "G !(i = 3)"', lambda ss: all(s["i"] != 3 and s["i"] < 10 for s in ss)),
    ('-k 3 -t "next(i) > i" -p "X (i = 4) & G (i < 6)"', lambda ss: ss[1]["i"] == 4 and
     all(s["i"] < 6 for s in ss)),
    ('-l -k 3 -p "next (i = 4) & G (i <= 8)"', lambda ss: ss[1]["i"] == 4 and all(s["i"] <= 8 for s in ss)),
    ('-l -k 4 -p "G (b -> i != 3) & F (i = 2)"', lambda ss: all(not s["b"] or s["i"] != 3 for s in ss)),
    ('-l -k 2 -c "i < 5" -p "X (i = 4 | i = 2)"', lambda ss: ss[1]["i"] in (4, 2) and ss[0]["i"] < 5),
]


def formulas(qorvy):
    failures = 0
    lines = ["go_zolv"]
    for opts, _ in FORMULAS:
        lines += ['zolv_pick_state -c "i = 0"', "zolv_simulate " + opts, "show_traces -v", "execute_traces -e smt"]
    out, err = run(qorvy, "counter.smv", lines)
    ts = traces(out)
    if (len(ts) != len(FORMULAS) or err.count("Simulation is SAT (can be extended)") != len(FORMULAS) or
            out.count("-- Trace execution completed succesfully") != len(FORMULAS)):
        print("FAIL formulas: %d traces, stdout:\n%s\nstderr:\n%s" % (len(ts), out, err))
        return 1
    for (opts, holds), steps in zip(FORMULAS, ts):
        k = int(re.search(r"-k (\d+)", opts).group(1))
        ss = [s for s, _ in steps[1:]]
        if len(steps) != k + 1 or steps[0][0]["i"] != 0:
            print("FAIL formula %s: %d states" % (opts, len(steps)))
            failures += 1
            continue
        failures += not check_trace("counter.smv", opts, steps, counter_init, lambda s: True, counter_trans,
                                    lambda s, u, n: True, 0)
        if not holds(ss):
            print("FAIL formula %s: the trace %s breaks it" % (opts, [s["i"] for s in ss]))
            failures += 1
    return failures


def smt_state(s):
    out = []
    for k, v in s.items():
        if isinstance(v, bool):
            out.append("(= %s0 %s)" % (k, "true" if v else "false"))
        else:
            out.append("(= %s0 %d)" % (k, v) if v.denominator == 1 and v >= 0 else
                       "(= %s0 (/ %d %d))" % (k, v.numerator, v.denominator))
    return "(and %s)" % " ".join(out)


def feasibility(qorvy):
    if shutil.which("z3") is None:
        print("z3 absent: feasibility not compared")
        return 0
    failures = 0
    decl = "(declare-fun i0 () Int)(declare-fun i1 () Int)(declare-fun b0 () Bool)(declare-fun b1 () Bool)"
    trans = "(and (or (= i1 (+ i0 1)) (= i1 (+ i0 3))) (= b1 (not b0)))"
    constraints = [("next(i) = 1", "(= i1 1)"), ("next(i) = 5", "(= i1 5)"), ("next(i) = i + 3", "(= i1 (+ i0 3))"),
                   ("next(i) > 7", "(> i1 7)"), ("next(b) & next(i) = 4", "(and b1 (= i1 4))"),
                   ("next(i) - i = 2", "(= (- i1 i0) 2)")]
    for start in range(6):
        lines = ["go_zolv", 'zolv_pick_state -c "i = %d"' % start, "zolv_simulate -k %d" % (start % 3),
                 "show_traces -v", "zolv_simulate_check_feasible_constraints -q " +
                 " ".join('-c "%s"' % c for c, _ in constraints)]
        out, err = run(qorvy, "counter.smv", lines)
        ts = traces(out)
        digits = re.findall(r"^(?:qorvy > )?([01]{%d})$" % len(constraints), out, re.M)
        if not ts or not digits:
            print("FAIL feasibility from %d:\n%s\n%s" % (start, out, err))
            failures += 1
            continue
        last = ts[-1][-1][0]
        want = ""
        for _, smt in constraints:
            script = "%s(assert %s)(assert %s)(assert %s)(check-sat)\n" % (decl, smt_state(last), trans, smt)
            z = subprocess.run(["z3", "-in"], input=script, stdout=subprocess.PIPE, text=True, timeout=60)
            want += "1" if z.stdout.strip() == "sat" else "0"
        if digits[-1] != want:
            print("FAIL feasibility from %s: qorvy %s, z3 %s" % (last, digits[-1], want))
            failures += 1
    return failures


CANDIDATE = re.compile(r"^(\d+)\) -+$")


def candidates(out):
    """The offered states of the first listing in out, unchanged values
    carried (later candidates show only their differences)."""
    inputs = False
    text = out.split("AVAILABLE STATES", 1)[1].split("Choose a state", 1)[0]
    # Fill each candidate from the shared table of last printed values.
    result, table = [], {}
    cur = None
    for line in text.splitlines():
        m = CANDIDATE.match(line)
        if m:
            cur = {}
            result.append(cur)
            inputs = False
            continue
        if line.startswith("This state is reachable through:"):
            inputs = True
            continue
        m = re.match(r"^   (\w+) = (.*)$", line)
        if m and cur is not None:
            table[("in", m.group(1)) if inputs else m.group(1)] = value(m.group(2))
        if cur is not None:
            cur.update(table)
    return result


def interactive(qorvy):
    failures = 0
    # Initial candidates: distinct states of INIT.
    out, err = run(qorvy, "counter.smv", ["set shown_states 5", "go_zolv", "zolv_pick_state -i", "3",
                                          "show_traces -v 1"])
    offered = candidates(out)
    states = [tuple(sorted(c.items())) for c in offered]
    if len(offered) != 5 or len(set(states)) != 5 or not all(counter_init(c) for c in offered):
        print("FAIL initial candidates: %s" % offered)
        failures += 1
    picked = traces(out)
    if not picked or picked[-1][0][0] != offered[3]:
        print("FAIL chosen state: %s against %s" % (picked[-1][0][0] if picked else None, offered[3]))
        failures += 1
    # Later candidates show only what differs from the ones before (b is
    # FALSE in every initial state); with -a every candidate shows all.
    for flags, want_all in (("-i", False), ("-i -a", True)):
        out, err = run(qorvy, "counter.smv", ["set shown_states 3", "go_zolv", "zolv_pick_state " + flags, "0"])
        text = out.split("AVAILABLE STATES", 1)[1].split("Choose a state", 1)[0]
        blocks = re.split(r"^\d+\) -+$", text, flags=re.M)[1:]
        shown = [re.findall(r"^   (\w+) = ", blk, re.M) for blk in blocks]
        full = [sorted(names) == ["b", "i"] for names in shown]
        if len(blocks) != 3 or not full[0] or (all(full) if not want_all else not all(full)):
            print("FAIL candidates with %s show %s" % (flags, shown))
            failures += 1
    # Successors with their inputs: distinct, each a transition of the state.
    out, err = run(qorvy, "accum_counter.smv", ["set shown_states 4", "go_zolv", 'zolv_pick_state -c "i = 2"',
                                                "zolv_simulate -i -a -k 1", "1"])
    offered = candidates(out)
    keys = [tuple(sorted((str(k), v) for k, v in c.items())) for c in offered]
    ok = len(offered) == 2 and len(set(keys)) == 2
    for c in offered:
        u = c.get(("in", "u"))
        ok = ok and c["i"] == (5 if u else 3) and c["b"] is True
    if not ok:
        print("FAIL step candidates: %s" % offered)
        failures += 1
    # With a formula: the successors offered meet it, and the state chosen
    # (the second offered) decides what the formula asks of the next one.
    out, err = run(qorvy, "counter.smv", ["set shown_states 4", "go_zolv", 'zolv_pick_state -c "i = 0"',
                                          'zolv_simulate -i -k 2 -p "(i = 1 & X (i = 2)) | (i = 3 & X (i = 4))"',
                                          "1", "", "show_traces -v"])
    offered = candidates(out)
    picked = traces(out)
    path = [s["i"] for s, _ in picked[-1]] if picked else []
    if (sorted(c["i"] for c in offered) != [1, 3] or path not in ([0, 1, 2], [0, 3, 4]) or
            path[1] != offered[1]["i"] or "Simulation is SAT (can be extended)" not in err):
        print("FAIL interactive formula: offered %s, path %s\n%s" % (offered, path, err))
        failures += 1
    return failures


INLINER_AREAS = ("bmc", "ctl", "ltl", "simulate", "zolv", "zolv_sim")


def inliner(qorvy):
    failures, checked = 0, 0
    root = os.path.dirname(HERE)
    for area in INLINER_AREAS:
        d = os.path.join(root, area)
        if not os.path.isdir(d):
            continue
        for name in sorted(os.listdir(d)):
            if not name.endswith(".smv"):
                continue
            path = os.path.join(d, name)
            text = open(path).read()
            infinite = re.search(r"\b(integer|real)\b", text) is not None
            build = ["go_zolv"] if infinite else ["go"]
            # A fixture that does not build is an error test of its area; a
            # marker after the build tells its errors from the self-check's,
            # so that a failing self-check cannot pass for one.
            p = subprocess.run([qorvy, "-int", "-quiet", path],
                               input="\n".join(build + ["echo -2 @@built@@", "set verbose_level 1",
                                                         "_test_sexp_inliner", "quit"]) + "\n",
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=300, cwd=d)
            before = p.stderr.split("@@built@@", 1)[0]
            if "error" in before.lower():
                continue
            checked += 1
            if p.stderr.count("SexpInliner: self-checking [PASS]") != 4 or "FAILED" in p.stderr:
                print("FAIL _test_sexp_inliner on %s/%s:\n%s" % (area, name, p.stderr[-2000:]))
                failures += 1
    print("_test_sexp_inliner checked on %d fixtures" % checked)
    if checked < 10:
        print("FAIL _test_sexp_inliner checked only %d fixtures" % checked)
        failures += 1
    return failures


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--qorvy", required=True)
    a = ap.parse_args()
    a.qorvy = os.path.abspath(a.qorvy)
    failures = simulations(a.qorvy) + formulas(a.qorvy) + feasibility(a.qorvy) + interactive(a.qorvy) + inliner(a.qorvy)
    print("%s" % ("FAILED" if failures else "all simulations and feasibility answers agree"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
