#!/usr/bin/env python3
"""Every SMT route gives "is false" (a fair path, a witness) only with
evidence it can show.

On a counter that grows past the 32-bit range of the model's integers
(i: 0, 70000, 4900070000, ...) each route finds the violation at step 2,
whose value no trace can hold: it prints why (the value, the variable, the
step), its own no-verdict line and no verdict, the property stays
unchecked and the next command of the same script still runs; the same
without counterexamples printed (set counter_examples 0). On the twin
whose values fit (i: 0, 70, 4970, 347970, 24357970) every route refutes
the property at step 4 with a trace that is the model's own run (the test
computes it), first violated there, and replays with execute_traces -e smt.

An array of arrays, whose values no trace can show, gets no verdict either;
nor does a fair search whose interpolants the model's expressions cannot
say (a congruence modulo a number past 32 bits): undecided, with why.
The IC3 engine fails its command instead (no witness, no verdict), leaving
the invariant unchecked.

The other commands that rest on a solver model: zolv_check_fp_bmc gives its
undecided line instead of "has a fair path"; zolv_simulate (step by step,
beside a formula's tableau, looking ahead) keeps the steps it can show and
says the rest is unknown; check_hreltlspec answers unknown and
check_omwtcspec undecided. Each says why and the script goes on; on the
twin whose values fit each gives its answer with the model's own run.
The parametric fault tree, whose region rests on its counterexamples,
gives none (its command fails), also without traces to print; on the
twin it gives the one cut set.

  zolv_evidence.py --qorvy PATH
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

from qorvy_session import bad_end

MODEL = """MODULE main
VAR i : integer;
ASSIGN init(i) := 0; next(i) := i * {mul} + {mul};
INVARSPEC i < {limit}
LTLSPEC G i < {limit}
"""
# A fair path exists: the counter passes the limit and starts again.
FAIR = """MODULE main
VAR i : integer;
ASSIGN init(i) := 0;
  next(i) := case i < {limit} : i + {inc}; TRUE : 0; esac;
JUSTICE i >= {limit}
"""
NESTED = """MODULE main
VAR a : array integer of array integer of integer;
    i : integer;
ASSIGN init(i) := 0; next(i) := i + 1;
INVARSPEC i < 2
"""
# The fair search's reachability interpolants hold i = 0 modulo 4900000000,
# which the model's 32-bit expressions cannot say.
FAIR_MUL = """MODULE main
VAR i : integer;
ASSIGN init(i) := 0;
  next(i) := case i < 2000000000 : i * 70000 + 70000; TRUE : 0; esac;
JUSTICE i >= 2000000000
"""
BIG = {"mul": 70000, "limit": 2000000000, "inc": 1500000000}
SMALL = {"mul": 70, "limit": 2000000, "inc": 1500000}

INVAR_FALSE = r"^-- invariant i < %d\s+is false"
LTL_FALSE = r"^-- specification\s+G i < %d\s+is false"
# name, property kind, command, the route's no-verdict line at the bound
ROUTES = [
    ("een-sorensson", "invar", "zolv_check_invar_bmc -a een-sorensson -k 5",
     r"^-- no proof or counterexample found with bound 2$"),
    ("een-sorensson -e", "invar", "zolv_check_invar_bmc -a een-sorensson -e -k 5",
     r"^-- no proof or counterexample found with bound 2$"),
    ("falsification", "invar", "zolv_check_invar_bmc -a falsification -k 5",
     r"^-- no counterexample found with bound 2$"),
    ("falsification -K 2", "invar", "zolv_check_invar_bmc -a falsification -K 2 -k 5",
     r"^-- no counterexample found with bound between 2 and 3$"),
    ("falsification -i", "invar", "zolv_check_invar_bmc -a falsification -i -k 5",
     r"^-- no counterexample found for invariant i < \d+\s*up to 2$"),
    ("dual", "invar", "zolv_check_invar_bmc -a dual -k 5",
     r"^-- no proof or counter-example found with bound 2$"),
    ("zigzag", "invar", "zolv_check_invar_bmc -a zigzag -k 5",
     r"^-- no proof or counter-example found with bound 2$"),
    ("interpolants", "invar", "zolv_check_invar_bmc -a interpolants -k 5",
     r"^-- no counterexample or proof found for invariant i < \d+\s*up to 1$"),
    ("interp_seq", "invar", "zolv_check_invar_bmc -a interp_seq -k 5",
     r"^-- no counterexample or proof found for invariant i < \d+\s*up to 2$"),
    ("ltl bmc", "ltl", "zolv_check_ltlspec_bmc -k 5", r"^-- no counterexample found with bound 2$"),
    ("ltl bmc -l X", "ltl", "zolv_check_ltlspec_bmc -k 5 -l X",
     r"^-- no counterexample found with bound 2 and no loop$"),
    ("sbmc inc", "ltl", "zolv_check_ltlspec_sbmc_inc -k 5", r"^-- no counterexample found with bound 2$"),
    ("sbmc inc -c", "ltl", "zolv_check_ltlspec_sbmc_inc -c -k 5", r"^-- no counterexample found with bound 2$"),
    ("fair", "fair", "zolv_check_fair -k 5", r"^FAIR: existence of fair path is undecided\.$"),
    ("sere witness", "sere", 'zolv_check_sere_bmc -k 6 -p "sequence {{TRUE[*]; i >= {limit}}}"',
     r"^-- no witness found with bound 3$"),
]
SERE_TRUE = r"^-- specification \{TRUE\[\*\]; i >= %d\}\s+is true"
VALUE = re.compile(r"^\s+i = (-?\d+)$", re.M)
FAILURES = []


def fail(route, what, p):
    FAILURES.append(route)
    print("FAIL %s: %s\n--- stdout\n%s\n--- stderr\n%s" % (route, what, p.stdout, p.stderr))


def run(qorvy, tmp, text, lines, interactive=False):
    model = os.path.join(tmp, "m.smv")
    with open(model, "w") as fh:
        fh.write(text)
    if interactive:
        # A failing command does not stop an interactive session.
        return ended(subprocess.run([qorvy, "-quiet", "-int", model], input="\n".join(lines + ["quit"]) + "\n",
                                    capture_output=True, text=True, timeout=120))
    cmd = os.path.join(tmp, "check.cmd")
    with open(cmd, "w") as fh:
        fh.write("\n".join(lines + ["quit"]) + "\n")
    return ended(subprocess.run([qorvy, "-quiet", "-source", cmd, model], capture_output=True, text=True,
                                timeout=120, stdin=subprocess.DEVNULL))


def ended(p):
    """The session p, failed when it shows a sanitizer report or an
    internal error, whatever its route checks next."""
    if bad_end(p.stderr + p.stdout):
        fail("session", "a sanitizer report or an internal error", p)
    return p


def run_files(qorvy, tmp, files, lines, model=None, flags=()):
    """A script in the directory tmp with the given files (some commands
    write there), the model file when given."""
    for name, text in files.items():
        with open(os.path.join(tmp, name), "w") as fh:
            fh.write(text)
    cmd = os.path.join(tmp, "check.cmd")
    with open(cmd, "w") as fh:
        fh.write("\n".join(lines + ["quit"]) + "\n")
    return ended(subprocess.run([qorvy, "-quiet"] + list(flags) + ["-source", cmd] + ([model] if model else []),
                                capture_output=True, text=True, timeout=120, stdin=subprocess.DEVNULL, cwd=tmp))


def status(out, kind):
    tag = "Invar" if kind == "invar" else "LTL"
    m = re.search(r"^\s+\[%s\s+(\w+)" % tag, out, re.M)
    return m.group(1) if m else None


def run_of(values, mul=SMALL["mul"]):
    """The model's own run of that length, from the test's arithmetic."""
    run, i = [], 0
    for _ in range(len(values)):
        run.append(i)
        i = i * mul + mul
    return run


def check_trace(route, out, p):
    """The first printed trace: the model's run, first violated at step 4."""
    values = [int(v) for v in VALUE.findall(out.split("-- as demonstrated by the following execution sequence")[1]
                                            .split("Trace execution")[0].split("<!--")[0])]
    if values != run_of(values):
        return fail(route, "the trace %s is not the model's run" % values, p)
    # A window of falsification may run past the first violation, at step 4.
    if len(values) < 5 or values[4] < SMALL["limit"] or any(v >= SMALL["limit"] for v in values[:4]):
        return fail(route, "the trace %s does not reach the shortest violation" % values, p)
    if "-- Trace execution completed succesfully(%d steps performed)." % (len(values) - 1) not in out:
        return fail(route, "the trace does not replay", p)


# A fair path whose values pass 32 bits at once: y = x + x = 4000000000.
HRELTL = """VAR
x : integer;
y : integer;
CONSTRAINT G F (x = {half} & y = x + x)
"""
OMWTC = """CLASS C
ATTRIBUTE
  x : integer;
  y : integer;
OBJECT
  a : C;
CONSTRAINT G F (a.x = {half} & a.y = a.x + a.x)
"""
# Simulation: the command, the last step the run is known to reach with
# values past 32 bits, the unknown line's step.
SIMULATIONS = [
    ("zolv_simulate -k 4", 1, 2),
    ('zolv_simulate -k 4 -p "F i > 5"', 1, 2),
    ("zolv_simulate -l -k 4", 0, 4),
    ('zolv_simulate -l -k 4 -p "G TRUE"', 0, 4),
]


# A failure that drives the level past the event's limit and back to 0.
PUMP = """MODULE main
VAR
  p1_stuck : boolean;
  level : integer;
ASSIGN
  init(p1_stuck) := FALSE;
  next(p1_stuck) := p1_stuck ? TRUE : {{FALSE, TRUE}};
  init(level) := 0;
  next(level) := p1_stuck ? (level > {limit} ? 0 : level * {mul} + {mul}) : 0;
"""
TASK = """<?xml version="1.0"?>
<tridex>
  <fmlist>
    <fm name="p1_stuck" nominal_value="FALSE" probability="0.001"/>
  </fmlist>
</tridex>
"""


def fair_run(n):
    """The fair model's own run of n + 1 states, from the test's arithmetic."""
    run, i = [], 0
    for _ in range(n + 1):
        run.append(i)
        i = i + SMALL["inc"] if i < SMALL["limit"] else 0
    return run


def other_commands(qorvy, tmp):
    checked = 0
    reason = "The value %s cannot be shown: it is outside the 32-bit range of the model's integers."
    # The bounded fair path: undecided where the path cannot be shown, with
    # or without a trace to print.
    for prefix in ([], ["set counter_examples 0"]):
        name = " ".join(["fp bmc"] + prefix)
        p = run(qorvy, tmp, FAIR.format(**BIG), prefix + ["go_zolv", "zolv_check_fp_bmc -k 4", "echo AFTER"])
        checked += 1
        if re.search(r"^-- the model has a fair path$", p.stdout, re.M):
            fail(name, "a verdict on values that cannot be shown", p)
        elif reason % "3000000000 of the integer variable i at step 2" not in p.stderr:
            fail(name, "the reason is not given", p)
        elif not re.search(r"^-- the existence of a fair path of length 3 is undecided$", p.stdout, re.M) \
                or "AFTER" not in p.stdout or "length = 4" in p.stdout:
            fail(name, "no undecided line, the search went on or the script stopped", p)
    p = run(qorvy, tmp, FAIR.format(**SMALL), ["go_zolv", "zolv_check_fp_bmc -k 4"])
    checked += 1
    values = [int(v) for v in VALUE.findall(p.stdout)]
    if not re.search(r"^-- the model has a fair path$", p.stdout, re.M) or "length = 4" in p.stdout:
        fail("fp bmc", "no verdict at length 3 on values that fit", p)
    elif values != fair_run(3) or "-- Loop starts here" not in p.stdout:
        fail("fp bmc", "the fair path %s is not the model's lasso %s" % (values, fair_run(3)), p)

    # Simulation keeps what it can show.
    for command, known, step in SIMULATIONS:
        lines = ["go_zolv", "zolv_pick_state", command, "echo AFTER", "show_traces -v"]
        p = run(qorvy, tmp, MODEL.format(**BIG), lines)
        checked += 1
        values = [int(v) for v in VALUE.findall(p.stdout.split("AFTER", 1)[-1])]
        if reason % "4900070000 of the integer variable i at step 2" not in p.stderr:
            fail(command, "the reason is not given", p)
        elif "Simulation is unknown: the path to step %d cannot be shown" % step not in p.stderr \
                or "Simulation is SAT" in p.stderr:
            fail(command, "no unknown line", p)
        elif "AFTER" not in p.stdout:
            fail(command, "the script stopped", p)
        elif values != run_of([0] * (known + 1), BIG["mul"]):
            fail(command, "the kept steps %s are not the model's run" % values, p)
        p = run(qorvy, tmp, MODEL.format(**SMALL), lines)
        checked += 1
        values = [int(v) for v in VALUE.findall(p.stdout.split("AFTER", 1)[-1])]
        if "Simulation is SAT" not in p.stderr or values != run_of([0] * 5):
            fail(command, "the run %s on values that fit is not the model's" % values, p)

    # Interactively: the state that cannot be shown is not offered.
    p = run(qorvy, tmp, MODEL.format(**BIG), ["go_zolv", "zolv_pick_state", "zolv_simulate -i -k 3", "",
                                              "echo AFTER", "show_traces -v"], True)
    checked += 1
    values = [int(v) for v in VALUE.findall(p.stdout.split("AFTER", 1)[-1])]
    if reason % "4900070000 of the integer variable i at step 2" not in p.stderr \
            or "Simulation is unknown: the path to step 2 cannot be shown" not in p.stderr:
        fail("zolv_simulate -i", "the reason or the unknown line is missing", p)
    elif "4900070000" in p.stdout or values != run_of([0] * 2, BIG["mul"]):
        fail("zolv_simulate -i", "the kept steps %s are not the model's run" % values, p)

    # The parametric fault tree: no region without its counterexamples.
    for values, prefix in ((BIG, []), (BIG, ["set counter_examples 0"]), (SMALL, [])):
        name = " ".join(["param ft"] + prefix)
        lines = prefix + ["read_model -i pump.smv", "go_zolv",
                          'compute_fault_tree_param_klive -t -p "F (level > %d)"' % values["limit"]]
        p = run_files(qorvy, tmp, {"pump.smv": PUMP.format(**values), "task.xml": TASK}, lines,
                      flags=["-sa_tridex_task", "task.xml"])
        checked += 1
        cut = "MINIMAL CUT SETS" in p.stdout and "_hist_var_1_p1_stuck_TRUE = TRUE" in p.stdout
        if values is SMALL:
            if not cut:
                fail(name, "no cut set on values that fit", p)
        elif cut:
            fail(name, "a region on values that cannot be shown", p)
        elif reason % "4900070000 of the integer variable level at step 3" not in p.stderr \
                or "Parameter synthesis: the counterexample of bound 4 cannot be shown" not in p.stderr:
            fail(name, "the reason is not given", p)

    # Satisfiability of temporal specifications: no answer without a witness.
    for what, files, line, unknown, known in [
            ("hreltl", {"h.hreltl": HRELTL}, "check_hreltlspec -i h.hreltl",
             r"^The hreltl problem is unknown$", r"^The hreltl problem is satisfiable$"),
            ("omwtc", {"o.om": OMWTC}, "check_omwtcspec -i o.om -k 3",
             r"^-- no path of length 1 \(over 3\) can be shown: undecided$",
             r"^-- the model has a fair path of length 1 \(over 3\)$")]:
        for half, variable in ((2000000000, "y"), (2000000, None)):
            texts = dict((f, t.format(half=half)) for f, t in files.items())
            p = run_files(qorvy, tmp, texts, [line, "echo AFTER"])
            checked += 1
            ys = re.findall(r"^\s+(?:y|fun_C\.y\[1\]) = (-?\d+)$", p.stdout, re.M)
            if variable is not None:
                if re.search(known, p.stdout, re.M):
                    fail(what, "an answer on values that cannot be shown", p)
                elif not re.search(r"The value 4000000000 of the integer variable (y|fun_C\.y\[1\]) at step 0 "
                                   r"cannot be shown", p.stderr):
                    fail(what, "the reason is not given", p)
                elif not re.search(unknown, p.stdout, re.M) or "AFTER" not in p.stdout:
                    fail(what, "no unknown line or the script stopped", p)
            elif not re.search(known, p.stdout, re.M) or ys[:1] != [str(2 * half)]:
                fail(what, "no witness on values that fit (y = %s)" % ys, p)
    return checked


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    args = ap.parse_args()
    args.qorvy = os.path.abspath(args.qorvy)
    checked = 0
    with tempfile.TemporaryDirectory() as tmp:
        for route, kind, command, open_line in ROUTES:
            source = FAIR if kind == "fair" else MODEL
            # Values past 32 bits: no verdict, the reason, the script goes on;
            # also when no trace is to be printed.
            for prefix in ([], ["set counter_examples 0"]):
                lines = prefix + ["go_zolv", command.format(**BIG), "echo AFTER", "show_property"]
                p = run(args.qorvy, tmp, source.format(**BIG), lines)
                name = " ".join([route] + prefix)
                checked += 1
                limit = BIG["limit"]
                verdict = {"invar": INVAR_FALSE % limit, "ltl": LTL_FALSE % limit,
                           "fair": r"^FAIR: fair path exists", "sere": SERE_TRUE % limit}
                value = "3000000000 of the integer variable i at step 1" if kind == "fair" else \
                    "4900070000 of the integer variable i at step 2"
                if re.search(verdict[kind], p.stdout, re.M):
                    fail(name, "a verdict on values that cannot be shown", p)
                elif ("The value %s cannot be shown: it is outside the 32-bit range of the model's integers."
                      % value) not in p.stderr:
                    fail(name, "the reason is not given", p)
                elif not re.search(open_line, p.stdout, re.M):
                    fail(name, "the route's no-verdict line is missing", p)
                elif "AFTER" not in p.stdout:
                    fail(name, "the script stopped", p)
                elif kind in ("invar", "ltl") and status(p.stdout, kind) != "Unchecked":
                    fail(name, "the property is %s" % status(p.stdout, kind), p)
            # Values that fit: the verdict with a trace that replays.
            name = route
            lines = ["go_zolv", command.format(**SMALL)]
            if kind != "fair":
                lines += ["execute_traces -e smt 1"]
            lines += ["show_property"]
            p = run(args.qorvy, tmp, source.format(**SMALL), lines)
            checked += 1
            limit = SMALL["limit"]
            verdict = {"invar": INVAR_FALSE % limit, "ltl": LTL_FALSE % limit, "fair": r"^FAIR: fair path exists\.$",
                       "sere": SERE_TRUE % limit}
            if not re.search(verdict[kind], p.stdout, re.M):
                fail(name, "no verdict on values that fit", p)
            elif kind != "fair":
                if kind != "sere" and status(p.stdout, kind) != "False":
                    fail(name, "the property is %s" % status(p.stdout, kind), p)
                else:
                    check_trace(name, p.stdout, p)

        # An array of arrays has no value a trace can show, whatever it holds.
        for command in ("zolv_check_invar_bmc -a een-sorensson -k 4", "zolv_check_invar_bmc -a dual -k 4"):
            p = run(args.qorvy, tmp, NESTED, ["go_zolv", command, "echo AFTER", "show_property"])
            checked += 1
            if re.search(r"^-- invariant i < 2\s+is false", p.stdout, re.M):
                fail(command, "a verdict on an array that cannot be shown", p)
            elif "The value of the array variable a at step 0 cannot be shown: its elements are arrays." \
                    not in p.stderr:
                fail(command, "the reason is not given", p)
            elif "AFTER" not in p.stdout or status(p.stdout, "invar") != "Unchecked":
                fail(command, "the script stopped or the property has a status", p)

        # An interpolant the model cannot say gives its bound no conclusion,
        # never an internal error that ends the script.
        p = run(args.qorvy, tmp, FAIR_MUL, ["go_zolv", "zolv_check_fair -k 5", "echo AFTER"])
        checked += 1
        if "internal error" in p.stdout + p.stderr or "AFTER" not in p.stdout:
            fail("fair, congruence", "the command ended in an internal error", p)
        elif "has a modulus past the model's 32-bit integers" not in p.stderr:
            fail("fair, congruence", "the reason is not given", p)
        elif not re.search(r"^FAIR: existence of fair path is undecided\.$", p.stdout, re.M):
            fail("fair, congruence", "no undecided line", p)

        # IC3 fails its command without a witness: no verdict, unchecked.
        for prefix in ([], ["set counter_examples 0"]):
            p = run(args.qorvy, tmp, MODEL.format(**BIG), prefix + ["go_zolv", "check_invar_ic3", "show_property"],
                    True)
            name = " ".join(["ic3"] + prefix)
            checked += 1
            if re.search(INVAR_FALSE % BIG["limit"], p.stdout, re.M):
                fail(name, "a verdict on values that cannot be shown", p)
            elif "4900070000 of the integer variable i" not in p.stderr:
                fail(name, "the reason is not given", p)
            elif status(p.stdout, "invar") != "Unchecked":
                fail(name, "the property is %s" % status(p.stdout, "invar"), p)
        p = run(args.qorvy, tmp, MODEL.format(**SMALL), ["go_zolv", "check_invar_ic3", "execute_traces -e smt 1",
                                                         "show_property"])
        checked += 1
        if not re.search(INVAR_FALSE % SMALL["limit"], p.stdout, re.M):
            fail("ic3", "no verdict on values that fit", p)
        elif status(p.stdout, "invar") != "False":
            fail("ic3", "the property is %s" % status(p.stdout, "invar"), p)
        else:
            check_trace("ic3", p.stdout, p)
        checked += other_commands(args.qorvy, tmp)
    print("%d passed, %d failed" % (checked - len(FAILURES), len(FAILURES)))
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
