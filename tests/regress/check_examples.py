#!/usr/bin/env python3
"""The invariant and bounded model checkers on small fixed models, through
the check driver: verdict lines, traces, layer reuse, the BDD-BMC
hand-over, failed inductions and DIMACS dumps (solved by cadical or
picosat when one is installed).

  check_examples.py --driver PATH
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
import explicit  # noqa: E402

COUNTER = """MODULE main
VAR x : 0..7;
ASSIGN init(x) := 0; next(x) := case x < 3 : x + 1; TRUE : 0; esac;
"""
INPUT = """MODULE main
IVAR i : boolean;
VAR s : boolean;
ASSIGN init(s) := FALSE; next(s) := i;
"""
DEADLOCK = """MODULE main
VAR b : boolean;
ASSIGN init(b) := FALSE;
TRANS !b & next(b)
"""

FAILURES = []


class Run:
    def __init__(self, driver, tmp, model_name, model, lines):
        path = os.path.join(tmp, model_name)
        with open(path, "w") as f:
            f.write(model)
        script = os.path.join(tmp, "script")
        with open(script, "w") as f:
            f.write("\n".join(lines) + "\n")
        p = subprocess.run([driver, model_name, script], cwd=tmp, capture_output=True, text=True, timeout=60)
        self.out, self.err = p.stdout, p.stderr
        # One block of output per check, ended by its result lines.
        self.blocks = re.split(r"(?m)^@@ (?:RC -?\d+\n@@ RESULT .*|ERROR)\n", self.out)
        self.results = re.findall(r"(?m)^@@ (?:RESULT (\S+) (\d+)|(ERROR))$", self.out)
        self.states = []
        for block in re.split(r"(?m)^@@ RESULT .*\n", self.out)[1:] + [""]:
            self.states.append(re.findall(r"(?m)^@@ S \d+ (.*)$", block))


def expect(cond, what, run):
    if not cond:
        FAILURES.append("%s\n--- out:\n%s\n--- err:\n%s" % (what, run.out[-2500:], run.err[-1500:]))


def has(run, i, text):
    return text in run.blocks[i]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--driver", required=True)
    args = ap.parse_args()
    # A build of the program alone has no driver: say so and skip.
    if not os.access(args.driver, os.X_OK):
        print("SKIP: no check driver at %s (build the target check_driver)" % args.driver)
        return 77
    tmp = tempfile.mkdtemp(prefix="check_examples_")
    d = os.path.abspath(args.driver)

    # Bounded LTL on the counter.
    r = Run(d, tmp, "counter.smv", COUNTER, [
        "ltl_bmc 5 * G x < 3",
        "ltl_bmc 3 -1 G F x = 0",
        "ltl_bmc 3 X F x = 5",
    ])
    expect(has(r, 0, "-- no counterexample found with bound 0\n-- no counterexample found with bound 1\n"
               "-- no counterexample found with bound 2\n"), "G x < 3 lines", r)
    expect(re.search(r"-- specification +G x < 3 +is false\n-- as demonstrated by the following execution "
                     r"sequence\n", r.blocks[0]) is not None, "G x < 3 verdict", r)
    expect("Trace Description: BMC Counterexample" in r.blocks[0] and "bound 3" not in r.blocks[0]
           and "bound 4" not in r.blocks[0], "G x < 3 stops at bound 3", r)
    expect(r.results[0][:2] == ("False", "4"), "G x < 3 has four states", r)
    expect("\nWarning: problem with bound 0 and loopback -1 is not allowed: skipped\n" in r.err,
           "loopback -1 at bound 0 skipped", r)
    expect(has(r, 1, "-- no counterexample found with bound 1 and loop at -1\n"
               "-- no counterexample found with bound 2 and loop at -1\n"
               "-- no counterexample found with bound 3 and loop at -1\n"), "G F x = 0 lines", r)
    expect(r.results[1][0] == "Unchecked", "G F x = 0 undecided", r)
    expect(has(r, 2, "-- no counterexample found with bound 3 and no loop\n"), "no-loop suffix", r)

    # Before bmc_setup.
    r = Run(d, tmp, "counter.smv", COUNTER, ["#nosetup", "ltl_bmc 2 * G x < 3"])
    expect("Bmc must be setup before. Use the command \"bmc_setup\".\n" in r.err and r.results[0][2] == "ERROR",
           "BMC refused before bmc_setup", r)

    # Invariants by induction.
    r = Run(d, tmp, "counter.smv", COUNTER, ["invar_bmc classic x < 3", "invar_bmc een 5 x < 3",
                                             "invar_bmc een 5 x < 4", "invar_bmc een 0 x < 8"])
    expect(has(r, 0, "-- cannot prove the invariant x < 3  is true or false : the induction fails\n"
               "-- as demonstrated by the following execution sequence\n")
           and "BMC Failed Induction" in r.blocks[0], "classic induction fails", r)
    expect(r.states[0] == ["x=2", "x=3"], "failed induction from 2 to 3: %s" % r.states[0], r)
    expect(has(r, 1, "-- no proof or counterexample found with bound 0\n"
               "-- no proof or counterexample found with bound 1\n"
               "-- no proof or counterexample found with bound 2\n-- invariant x < 3   is false\n"),
           "temporal induction lines", r)
    expect(r.states[1] == ["x=0", "x=1", "x=2", "x=3"], "temporal induction trace", r)
    expect(has(r, 2, "-- invariant x < 4   is true\n"), "x < 4 proved by temporal induction", r)
    expect(has(r, 3, "-- invariant x < 8   is true\n"), "a tautology proved at bound 0", r)

    # Incremental invariant algorithms.
    r = Run(d, tmp, "counter.smv", COUNTER, ["invar_inc zigzag 5 x < 4", "invar_inc falsification 10 4 x < 4",
                                             "invar_inc falsification 10 4 x < 3", "invar_inc dual 5 forward x < 4",
                                             "invar_inc dual 5 backward x < 4", "invar_inc zigzag 5 x < 8",
                                             "ltl_inc 5 * G x < 3"])
    expect(has(r, 0, "-- no proof or counterexample found with bound 0\n-- invariant x < 4   is true\n"),
           "zigzag proves x < 4 at bound 1", r)
    expect(has(r, 1, "-- no proof or counterexample found with bound between 0 and 3\n"
               "-- no proof or counterexample found with bound between 4 and 7\n"
               "-- no proof or counterexample found with bound between 8 and 10\n")
           and r.results[1][0] == "Unchecked", "falsification windows", r)
    expect(has(r, 2, "-- invariant x < 3   is false\n") and r.results[2][:2] == ("False", "4"),
           "falsification finds the violation at time 3", r)
    expect(has(r, 3, "-- invariant x < 4   is true\n") and has(r, 4, "-- invariant x < 4   is true\n"),
           "dual proves x < 4", r)
    expect(has(r, 5, "-- invariant x < 8   is true\n") and "bound" not in r.blocks[5], "a tautology at once", r)
    expect(has(r, 6, "-- no counterexample found with bound 2\n") and r.results[6][:2] == ("False", "4"),
           "incremental LTL", r)
    # Falsification one bound at a time, constant invariants included: each
    # bound forces the property's literal false in its own group.
    cases = [("x < 3", ("False", "4")), ("x < 8", ("Unchecked", "0")), ("TRUE", ("Unchecked", "0")),
             ("FALSE", ("False", "1")), ("x != 1", ("False", "2"))]
    r = Run(d, tmp, "counter.smv", COUNTER, ["invar_inc falsification 5 1 %s" % f for f, _ in cases])
    for i, (f, want) in enumerate(cases):
        expect(r.results[i][:2] == want, "falsification step 1 on %s gives %s" % (f, want), r)
    expect(has(r, 1, "-- no proof or counterexample found with bound 5\n") and "bound 6" not in r.blocks[1],
           "falsification step 1 stops at its bound", r)
    expect(r.states[0] == ["x=0", "x=1", "x=2", "x=3"], "falsification step 1 trace: %s" % r.states[0], r)
    r = Run(d, tmp, "input.smv", INPUT, ["invar_inc dual 5 backward !s", "invar_inc dual 5 forward !s"])
    expect("Dual algorithm with backward closure strategy\ncan not be used when the model being checked\n"
           "contains input variables. Use forward strategy\ninstead.\n" in r.err and "@@ RC 1" in r.out,
           "backward dual refuses inputs", r)
    expect(r.results[1][:2] == ("False", "2"), "forward dual finds !s false", r)

    # BDD strategies, layer reuse and the hand-over.
    r = Run(d, tmp, "counter.smv", COUNTER, [
        "invar backward x < 3",
        "!set verbose_level 2",
        "invar forward x < 4",
        "invar forward x < 3",
        "!set verbose_level 0",
        "!print_reachable_states",
    ])
    four = ["x=0", "x=1", "x=2", "x=3"]
    expect(has(r, 0, "-- invariant x < 3  is false\n") and "AG alpha Counterexample" in r.blocks[0]
           and r.states[0] == four, "backward counterexample", r)
    expect(has(r, 1, "-- invariant x < 4  is true\n"), "x < 4 true forward", r)
    expect("Found that state 2 is safe and state 3 is buggy.\n" in r.err + r.out, "answered from the layers", r)
    expect(r.states[2] == four, "cached counterexample", r)
    expect("system diameter: 4\n" in r.out, "the stored layers keep the diameter", r)

    # The hand-over, on fresh machines (no cached layers).
    handover = ["!set bmc_invar_alg een-sorensson", "!set check_invar_bddbmc_heuristic steps",
                "!set check_invar_bddbmc_threshold 0", "!set bmc_length 10"]
    r = Run(d, tmp, "counter.smv", COUNTER, handover + ["invar bdd-bmc x < 3"])
    expect(r.results[0][:2] == ("False", "4") and r.states[0] == four, "bdd-bmc hands over at once", r)
    r = Run(d, tmp, "counter.smv", COUNTER, handover + ["!set bmc_invar_alg classic", "invar bdd-bmc x < 3"])
    expect(has(r, 0, "-- cannot prove the invariant x < 3  is true or false : the induction fails\n")
           and r.results[0][0] == "Unchecked", "bdd-bmc classic undecided", r)
    r = Run(d, tmp, "counter.smv", COUNTER, handover + ["!set bmc_invar_alg classic", "!unset counter_examples",
                                                       "invar bdd-bmc x < 3", "!set counter_examples",
                                                       "!set bmc_invar_alg een-sorensson", "invar bdd-bmc x < 4"])
    expect(has(r, 0, "-- cannot prove the invariant x < 3  is true or false : the induction fails\n")
           and "Unknown property state!" not in r.out + r.err, "undecided without counterexamples", r)
    expect(has(r, 1, "-- invariant x < 4  is true\n"), "bdd-bmc proves x < 4", r)

    # A silent check over inputs and next values is decided (through the
    # rewriter); a failing one gives counter_examples back (the bdd-bmc
    # strategy without the BMC set-up is an error).
    r = Run(d, tmp, "input.smv", INPUT, ["#nosetup", "invar_silent next(s) = i", "!set check_invar_strategy bdd-bmc",
                                         "invar_silent next(s) = i", "counter_examples",
                                         "!set check_invar_strategy forward", "invar forward !s",
                                         "invar backward !s"])
    expect(r.results[0][0] == "True", "next(s) = i holds", r)
    expect(r.results[1][2] == "ERROR" and "@@ OPT 1" in r.out, "counter_examples restored", r)
    expect(r.results[2][:2] == ("False", "2") and r.results[3][:2] == ("False", "2"), "!s false in two states", r)

    # Dumps.
    r = Run(d, tmp, "deadlock.smv", DEADLOCK, [
        "gen_invar @f_invar_n@n !b",
        "gen_ltl 5 X @@k@k G !b",
        "gen_ltl 0 X const G TRUE",
        "gen_invar %s/missing/dir/x !b" % tmp,
        "gen_een 2 een !b",
    ])
    path = os.path.join(tmp, "deadlock_invar_n0.dimacs")
    dump = open(path).read() if os.path.exists(path) else ""
    expect(dump.startswith("c BMC problem generated by qorvy\n"
                           "c Time steps from 0 to 1, 1 State Variables, 0 Frozen Variables and 0 Input Variables\n"
                           "c Model to Dimacs Conversion Table\nc \nc @@@@@ Time 0\nc CNF variable ")
           and "=> Time 0, Model Variable b\n" in dump and dump.endswith("c End of dimacs dumping\n"),
           "invariant dump:\n" + dump[:400], r)
    expect(os.path.exists(os.path.join(tmp, "@k5.dimacs")), "@@k@k at bound 5", r)
    const = open(os.path.join(tmp, "const.dimacs")).read() if os.path.exists(os.path.join(tmp, "const.dimacs")) else ""
    expect("c Warning: the false constant is printed out\n1 0\n-1 0\n" in const and "p cnf 0 2" not in const,
           "constant false dump:\n" + const[-300:], r)
    expect(r.results[3][2] == "ERROR" and "DIMACS dumping aborted." in r.err, "unwritable dump is an error", r)
    base = os.path.join(tmp, "een_base.dimacs")
    expect(os.path.exists(base) and "c @@@@@ Time 1\n" in open(base).read(), "temporal induction dumps every k", r)
    solver = explicit.dimacs_solver()
    if solver is None:
        print("no cadical or picosat: dumps not solved")
    else:
        for name, want in (("deadlock_invar_n0.dimacs", True), ("const.dimacs", False), ("@k5.dimacs", False)):
            sat = explicit.solve_dimacs(solver, os.path.join(tmp, name))
            expect(sat == want, "%s on %s answered %s" % (solver[0], name, sat), r)

    if FAILURES:
        print("\n\n".join(FAILURES))
        print("files in " + tmp)
        return 1
    shutil.rmtree(tmp, ignore_errors=True)
    print("all examples agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
