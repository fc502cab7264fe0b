#!/usr/bin/env python3
"""check_pslspec_ba as a user meets it: usage and set-up errors, the
abstraction's atoms, the refusals, the fault cases (a CPU limit ends the
check and not the shell, a redefined tableau module name, the temporary
file removed, counterexample traces neither built nor lost), each case a row
of (model, commands, whether the last command succeeds, texts expected on
standard output and error, texts that must not appear). Verdicts here are
fixed by hand on tiny models; psl_ba_random.py checks them at large.

  psl_ba_cmds.py --qorvy PATH
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

import qorvy_session as S
from psl_lasso import searched_bound

COUNTER = """MODULE main
VAR x : 0..3; b : boolean;
ASSIGN init(x) := 0; next(x) := case x < 3 : x + 1; TRUE : 0; esac;
PSLSPEC always (x < 4);
PSLSPEC always (x = 2);
PSLSPEC always ({x = 1; x = 2} |-> {x = 3});
LTLSPEC G x < 4
"""

REQ = """MODULE main
VAR req : boolean; ack : boolean; grant : boolean;
PSLSPEC always ({req; !ack[*]; ack} |-> {grant});
"""

# A module named as the SAT method's first tableau module.
CLASH = """MODULE ltl_spec_1
VAR z : boolean;
MODULE main
VAR x : 0..3;
ASSIGN init(x) := 0; next(x) := case x < 3 : x + 1; TRUE : 0; esac;
PSLSPEC always (x < 3);
"""


# A premise that never matches: the property holds. Each state of the
# check's atom doubled the simple paths of the SAT method's completeness
# check, which then ran for ever.
VACUOUS = """MODULE main
VAR v0 : boolean;
PSLSPEC always ({FALSE} |=> {(v0 -> v0)[*]; v0});
"""

# A true property whose product has simple paths past the SAT method's stop
# (the second scheme decides it, and so do BDDs).
LONG_PATHS = """MODULE main
FROZENVAR v2 : boolean;
VAR v0 : -2..2; v1 : {idle, busy, done};
DEFINE d0 := 2;
ASSIGN
  init(v1) := idle; init(v2) := FALSE;
  next(v0) := {d0, v0}; next(v1) := v1;
JUSTICE (v1 in {idle, done})
PSLSPEC always ({!(v2); (d0 > 2)} |-> {TRUE; v2});
"""

# No fair path at all: every property holds. The product's free tableau
# variables made the SAT method's simple paths as long as its stop, and the
# completeness check near there did not end.
NO_FAIR = """MODULE main
VAR v1 : boolean;
ASSIGN init(v1) := TRUE; next(v1) := v1;
JUSTICE FALSE
PSLSPEC always ({!v1; v1} |-> {!v1});
"""

# A premise that never matches: the property holds. The first scheme's
# automaton for it left its variables free, and the completeness check of
# the product near its longest simple path (bound 22 or so) did not end, so
# the SAT method never reached its stop; the obligation now folds before any
# automaton is built, and every route proves the property.
NEVER_MATCHES = """MODULE main
VAR v0 : boolean;
PSLSPEC always ({TRUE; FALSE} |=> {v0});
"""

# A premise that never matches, but only through DEFINEs and word
# arithmetic (toint(d1) is 2), so no fold sees it: the property holds. Over
# the automata add-on's product the completeness check near the stop ran
# for minutes (bound 29 took 8 s, bound 30 did not end); it now has a
# budget, and the method stops with its answer after every bound up to it.
FALSE_BY_DEFINES = """MODULE main
VAR v0 : boolean;
DEFINE
  d1 := (swconst(1, 2) :: 0ub1_0);
  d2 := 0ub3_100;
JUSTICE v0
PSLSPEC always ({d1 != d2; 4 < toint(d1)} |=> {v0});
"""

STOP_BOUND = 30
STOP = "check_pslspec_ba: no answer up to bound %d" % STOP_BOUND

# The BDD method's result line: properties of COUNTER's machine as the
# printer writes them, and LTL equivalents that check_ltlspec decides.
LINE_ROWS = [
    ("always (x < 4)", "always (x < 4)", "G x < 4"),
    ("always (x = 2)", "always (x = 2)", "G x = 2"),
    ("eventually! (x = 3)", "eventually! (x = 3)", "F x = 3"),
    ("never {x = 1; x = 2}", "never {x = 1; x = 2}", "G !(x = 1 & X x = 2)"),
    ("never {x = 1; x = 3}", "never {x = 1; x = 3}", "G !(x = 1 & X x = 3)"),
    ("never {x = 0; b; b}", "never {x = 0; b; b}", "G !(x = 0 & X (b & X b))"),
    ("always ({x = 1} |=> {x = 2})", "always (({x = 1} |=> {x = 2}))", "G (x = 1 -> X x = 2)"),
    ("always ({x = 1} |=> {x = 3})", "always (({x = 1} |=> {x = 3}))", "G (x = 1 -> X x = 3)"),
    ("always (b -> next (x > 0))", "always ((b -> (next (x > 0))))", "G (b -> X x > 0)"),
]
LINE_VARIANTS = ["-b", "-b -a", "-b -f", "-b -m", "-b -l", "-b -t", "-b -r", "-b -r -t"]


def hard_model(n=16):
    """A binary counter whose all-ones state comes after 2^n - 1 steps."""
    lines = ["MODULE main", "VAR"] + ["  b%d : boolean;" % i for i in range(n)] + ["ASSIGN"]
    for i in range(n):
        carry = " & ".join("b%d" % j for j in range(i)) or "TRUE"
        lines += ["  init(b%d) := FALSE;" % i, "  next(b%d) := b%d xor (%s);" % (i, i, carry)]
    lines.append("PSLSPEC always !(%s);" % " & ".join("b%d" % i for i in range(n)))
    return "\n".join(lines) + "\n"


SETUP = ["go", "build_boolean_model", "bmc_setup"]
USAGE = "usage: check_pslspec_ba [-h]"

# (name, model, commands, last command succeeds, out texts, err texts, absent texts)
CASES = [
    ("no switch", COUNTER, SETUP + ["check_pslspec_ba"], False, [], [USAGE], []),
    # The SAT method turns reordering off while it builds its machine, and on again.
    ("reordering restored", COUNTER, SETUP + ["dynamic_var_ordering -e sift", "check_pslspec_ba -n 1",
                                              "print_bdd_stats"], True,
     ["Dynamic reordering of BDDs enabled: yes"], [], ["Dynamic reordering of BDDs enabled: no"]),
    ("before encoding", COUNTER, ["read_model", "flatten_hierarchy", "check_pslspec_ba -n 1"], False, [],
     ["encode_variables"], [USAGE]),
    ("-n with -p", COUNTER, SETUP + ["check_pslspec_ba -n 0 -p \"always b\""], False, [], [USAGE], []),
    ("-n twice", COUNTER, SETUP + ["check_pslspec_ba -n 0 -n 1"], False, [], [USAGE], []),
    ("-a -f", COUNTER, SETUP + ["check_pslspec_ba -a -f -n 1"], False, [], [USAGE], []),
    ("-f -a", COUNTER, SETUP + ["check_pslspec_ba -f -a -n 1"], False, [], [USAGE], []),
    ("-t -l", COUNTER, SETUP + ["check_pslspec_ba -t -l -n 1"], False, [], [USAGE], []),
    ("-t -m", COUNTER, SETUP + ["check_pslspec_ba -t -m -n 1"], False, [], [USAGE], []),
    ("-c not a number", COUNTER, SETUP + ["check_pslspec_ba -c x -n 1"], False, [], [USAGE], []),
    ("negative limit", COUNTER, SETUP + ["check_pslspec_ba -e -3 -n 1"], False, [], [USAGE], []),
    ("extra argument", COUNTER, SETUP + ["check_pslspec_ba -n 1 junk"], False, [], [USAGE], []),
    ("-h", COUNTER, SETUP + ["check_pslspec_ba -h"], False, [], [USAGE, "   -r \t\t\tUse automata library"], []),
    ("LTL index", COUNTER, SETUP + ["check_pslspec_ba -n 0"], False, [],
     ["specified property type is LTL, but type PSL was expected"], []),
    ("index out of range", COUNTER, SETUP + ["check_pslspec_ba -n 9"], False, [], [], ["The formula is"]),
    # Verdicts: the negation is checked, so "satisfiable" is a failing property.
    ("true by SAT", COUNTER, SETUP + ["check_pslspec_ba -n 1"], True, ["The formula is unsatisfiable."], [], []),
    ("false by SAT", COUNTER, SETUP + ["check_pslspec_ba -n 2"], True, ["The formula is satisfiable."], [], []),
    ("suffix false by BDD", COUNTER, SETUP + ["check_pslspec_ba -b -n 3"], True,
     ["-- specification", "The formula is satisfiable."], [], []),
    ("suffix false by SAT", COUNTER, SETUP + ["check_pslspec_ba -n 3"], True, ["The formula is satisfiable."], [], []),
    ("-p added and kept", COUNTER, SETUP + ["check_pslspec_ba -b -p \"eventually! (x = 3)\"", "show_property -n 4"],
     True, ["eventually! (x = 3)", "The formula is unsatisfiable."], [], []),
    ("request grant", REQ, SETUP + ["check_pslspec_ba -n 0"], True, ["The formula is satisfiable."], [], []),
    ("request grant BDD", REQ, SETUP + ["check_pslspec_ba -b -n 0"], True,
     ["-- specification always (({req; !ack[*]; ack} |-> {grant}))  is false", "The formula is satisfiable."], [], []),
    # p & !p: the checked negation abstracts to TRUE, no fair-state run.
    ("equivalent to TRUE", COUNTER, SETUP + ["set verbose_level 1", "check_pslspec_ba -b -p \"(x = 1) & !(x = 1)\""],
     True, [], ["The formula is equivalent to TRUE.", "The formula is satisfiable after looking at 0 prime implicants."],
     ["-- specification", "Automaton construction completed"]),
    ("equivalent to FALSE", COUNTER, SETUP + ["set verbose_level 1", "check_pslspec_ba -b -p \"(x = 1) | !(x = 1)\""],
     True, [], ["The formula is equivalent to FALSE.", "The formula is unsatisfiable"], ["Automaton construction"]),
    ("one theory atom", COUNTER, SETUP + ["set verbose_level 1", "check_pslspec_ba -b -p \"always b\""], True, [],
     ["has been abstracted to:\n\n!__BAPSL_BA__THEORY00000", "__BAPSL_BA__THEORY00000 := always (b)",
      "There are 0 ba SAT variables.", "There are 1 ba theory variables."], ["THEORY00001"]),
    ("shared atom", COUNTER, SETUP + ["set verbose_level 1", "check_pslspec_ba -b -p \"(always b) | ((x = 1) & always b)\""],
     True, [], ["There are 1 ba SAT variables.", "There are 1 ba theory variables."], []),
    # A formula that is one theory atom is its own essentials: decided by
    # one search, not again as the implicant TRUE.
    ("one atom, one search", COUNTER, SETUP + ["set verbose_level 1", "check_pslspec_ba -b -n 2"], True,
     ["-- specification always (x = 2)  is false"],
     ["Automaton construction completed", "The formula is satisfiable after looking at 1 prime implicants."],
     ["& TRUE)"]),
    ("one atom, one search (SAT)", COUNTER, SETUP + ["check_pslspec_ba -n 2"], True,
     ["-- terminating with bound 4.\n-- specification ((TRUE & !(!( G x = 2))) |  F FALSE)    is false"],
     ["The formula is satisfiable."], ["is false\n-- could not terminate"]),
    ("-s witness", COUNTER, SETUP + ["check_pslspec_ba -s -b -p \"eventually! (x = 3)\""], True,
     ["The formula is satisfiable."], [], []),
    ("branching refused", COUNTER, SETUP + ["check_pslspec_ba -p \"AG (x < 4)\""], False, [],
     ["formula cannot be OBE"], ["internal error", "The formula is"]),
    ("branching refused -a", COUNTER, SETUP + ["check_pslspec_ba -a -b -p \"AG (x < 4)\""], False, [],
     ["formula cannot be OBE"], ["The formula is"]),
    ("forward Emerson-Lei with feedback", COUNTER,
     SETUP + ["set oreg_justice_emptiness_bdd_algorithm EL_fwd", "check_pslspec_ba -b -f -n 1"], False, [],
     ["Forward Emereson-Lei cannot be used with Boolean abstraction with feedback."], []),
    ("forward Emerson-Lei without feedback", COUNTER,
     SETUP + ["set oreg_justice_emptiness_bdd_algorithm EL_fwd", "check_pslspec_ba -b -n 2"], True,
     ["The formula is satisfiable."], [], []),
    ("module name taken", CLASH, SETUP + ["check_pslspec_ba -n 0"], False, [], ["ltl_spec_1"], ["The formula is"]),
    # Fair states present with counter_examples set: no trace of the
    # check's own, and the option is back afterwards.
    ("no trace, option kept", COUNTER,
     SETUP + ["check_pslspec_ba -b -n 2", "check_pslspec_ba -n 2", "check_ltlspec -p \"G x = 2\""], True,
     ["-- specification always (x = 2)  is false\n-- could not terminate",
      "-- specification  G x = 2  is false\n-- as demonstrated by the following execution sequence",
      "The formula is satisfiable.", "The formula is satisfiable."], [], ["BMC Counterexample", "Trace Description: PSL"]),
]


def check(qorvy, tmp, name, model, cmds, ok, outs, errs, absent):
    path = os.path.join(tmp, re.sub(r"\W+", "_", name) + ".smv")
    with open(path, "w") as fh:
        fh.write(model)
    lines = ["read_model -i %s" % path] + [c for c in cmds if c != "read_model"]
    r = S.run(qorvy, lines, cwd=tmp, timeout=300)
    problems = []
    if r.ok != ok:
        problems.append("the last command %s" % ("failed" if ok else "succeeded"))
    # Verdicts are logged on standard error, framework lines on standard
    # output: each stream is searched in order.
    both = r.out + "\n" + r.err
    pos = 0
    for t in outs:
        i = both.find(t, pos)
        if i < 0:
            problems.append("output lacks %r" % t)
        else:
            pos = i + len(t)
    for t in errs:
        if t not in r.err:
            problems.append("error stream lacks %r" % t)
    for t in absent:
        if t in r.out or t in r.err:
            problems.append("%r present" % t)
    return problems, r


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    a = ap.parse_args()
    tmp = tempfile.mkdtemp(prefix="psl_ba_cmds.")
    failed = 0
    passed = 0
    for case in CASES:
        problems, r = check(a.qorvy, tmp, *case)
        if problems:
            failed += 1
            print("FAIL %s: %s\n--- out\n%s\n--- err\n%s" % (case[0], "; ".join(problems), r.out[-2500:], r.err[-2500:]))
        else:
            passed += 1

    # Routes that must end without a time limit: with a verdict (the same as
    # the BDD method's, which ends on its own), or with the SAT method's stop.
    for name, model, variant, want in (
            ("vacuous", VACUOUS, "", "unsatisfiable"), ("vacuous", VACUOUS, "-f", "unsatisfiable"),
            ("vacuous", VACUOUS, "-l", "unsatisfiable"), ("vacuous", VACUOUS, "-r", "unsatisfiable"),
            ("vacuous", VACUOUS, "-a", "unsatisfiable"), ("vacuous", VACUOUS, "-b", "unsatisfiable"),
            ("long paths", LONG_PATHS, "-b", "unsatisfiable"), ("long paths", LONG_PATHS, "-t", "unsatisfiable"),
            ("long paths", LONG_PATHS, "", None), ("long paths", LONG_PATHS, "-a", None),
            ("long paths", LONG_PATHS, "-f", None), ("deep counterexample", hard_model(), "", None),
            ("no fair path", NO_FAIR, "", "unsatisfiable"), ("no fair path", NO_FAIR, "-f", "unsatisfiable"),
            ("no fair path", NO_FAIR, "-a", "unsatisfiable"), ("no fair path", NO_FAIR, "-l", "unsatisfiable"),
            ("no fair path", NO_FAIR, "-r", "unsatisfiable"), ("no fair path", NO_FAIR, "-m", "unsatisfiable"),
            ("no fair path", NO_FAIR, "-t", "unsatisfiable"), ("no fair path", NO_FAIR, "-b", "unsatisfiable"),
            ("never matches", NEVER_MATCHES, "-t", "unsatisfiable"), ("never matches", NEVER_MATCHES, "", "unsatisfiable"),
            ("never matches", NEVER_MATCHES, "-r", "unsatisfiable"), ("never matches", NEVER_MATCHES, "-a", "unsatisfiable"),
            ("never matches", NEVER_MATCHES, "-f", "unsatisfiable"), ("never matches", NEVER_MATCHES, "-l", "unsatisfiable"),
            ("false by defines", FALSE_BY_DEFINES, "-r", None), ("false by defines", FALSE_BY_DEFINES, "", None),
            ("false by defines", FALSE_BY_DEFINES, "-t", "unsatisfiable"),
            ("false by defines", FALSE_BY_DEFINES, "-r -t", "unsatisfiable"),
            ("false by defines", FALSE_BY_DEFINES, "-b", "unsatisfiable")):
        path = os.path.join(tmp, "ends_%s.smv" % re.sub(r"\W+", "_", name))
        with open(path, "w") as fh:
            fh.write(model)
        label = "ends %s check_pslspec_ba %s" % (name, variant)
        try:
            r = S.run(a.qorvy, ["read_model -i %s" % path] + SETUP + ["check_pslspec_ba %s -n 0" % variant],
                      cwd=tmp, timeout=120)
        except subprocess.TimeoutExpired:
            failed += 1
            print("FAIL %s: no end within 120 s" % label)
            continue
        got = re.findall(r"The formula is (satisfiable|unsatisfiable)", r.err)
        if want is not None:
            bad = got != [want] or STOP in r.err
        else:
            bad = got != [] or STOP not in r.err or "could not be decided" in r.err
            # The stop's answer: no counterexample at any bound up to it.
            if searched_bound(r.out) != (STOP_BOUND, None):
                bad = True
                got = [searched_bound(r.out)]
        # A check without an answer fails the command.
        if bad or r.ok != (want is not None):
            failed += 1
            print("FAIL %s: verdicts %s, expected %s\n%s" % (label, got, want or "the stop", r.err[-1500:]))
        else:
            passed += 1

    # The BDD method's first result line names what its fair-state search
    # decided, with the truth check_ltlspec gives it in a process of its own:
    # the property itself (no fair path of its negation), under -s its
    # negation (no fair path of the property). The verdict line agrees.
    path = os.path.join(tmp, "line.smv")
    with open(path, "w") as fh:
        fh.write("".join(l for l in COUNTER.splitlines(True) if not l.startswith(("PSLSPEC", "LTLSPEC"))))
    seen = set()
    for prop, name, ltl in LINE_ROWS:
        truth = {}
        for key, f in ((False, ltl), (True, "!(%s)" % ltl)):
            r = S.run(a.qorvy, ["read_model -i %s" % path, "go", "check_ltlspec -p \"%s\"" % f], cwd=tmp, timeout=120)
            v = S.verdicts(r.out)
            truth[key] = v[0] if len(v) == 1 else None
        if None in truth.values() or truth[False] == truth[True] and truth[False]:
            failed += 1
            print("FAIL result line oracle on %s: %s" % (ltl, truth))
            continue
        seen.add(truth[False])
        for variant in LINE_VARIANTS + ["-b -s"]:
            negated = variant.endswith("-s")
            want = "-- specification %s  is %s" % ("!(%s)" % name if negated else name,
                                                   "true" if truth[negated] else "false")
            r = S.run(a.qorvy, ["read_model -i %s" % path] + SETUP +
                      ["check_pslspec_ba %s -p \"%s\"" % (variant, prop)], cwd=tmp, timeout=120)
            lines = [l for l in r.out.splitlines() if l.startswith("-- specification")]
            ba = re.findall(r"The formula is (satisfiable|unsatisfiable)", r.err)
            if not r.ok or not lines or lines[0] != want or ba != ["unsatisfiable" if truth[negated] else "satisfiable"]:
                failed += 1
                print("FAIL result line of check_pslspec_ba %s on %s: want %r and %s\n%s\n%s"
                      % (variant, prop, want, "unsatisfiable" if truth[negated] else "satisfiable", r.out[-1500:],
                         r.err[-1500:]))
            else:
                passed += 1
    if seen != {True, False}:
        failed += 1
        print("FAIL result line table: holding and failing rows wanted, got %s" % seen)

    # The SONF text of the negation appended to the model: its LTLSPEC holds
    # exactly when check_pslspec_ba finds the negation unsatisfiable.
    for mname, model, idx in (("req", REQ, 0), ("counter", COUNTER, 1), ("counter", COUNTER, 2), ("counter", COUNTER, 3)):
        path = os.path.join(tmp, "sonf_%s_%d.smv" % (mname, idx))
        text = os.path.join(tmp, "sonf_%s_%d.txt" % (mname, idx))
        with open(path, "w") as fh:
            fh.write(model)
        r1 = S.run(a.qorvy, ["read_model -i %s" % path] + SETUP +
                   ["psl_printSONFSMV_date07 -x -n %d -o %s" % (idx, text), "check_pslspec_ba -n %d" % idx,
                    "check_pslspec_ba -b -n %d" % idx], cwd=tmp, timeout=300)
        base = "".join(l for l in model.splitlines(True) if not l.startswith(("PSLSPEC", "LTLSPEC")))
        combined = os.path.join(tmp, "sonf_%s_%d_all.smv" % (mname, idx))
        sonf = open(text).read() if os.path.exists(text) else ""
        with open(combined, "w") as fh:
            fh.write(base + sonf)
        r2 = S.run(a.qorvy, ["read_model -i %s" % combined, "go", "check_ltlspec"], cwd=tmp, timeout=300)
        ltl = S.verdicts(r2.out)
        ba = re.findall(r"The formula is (satisfiable|unsatisfiable)", r1.err)
        if not r1.ok or not r2.ok or len(ltl) != 1 or len(ba) != 2 or \
                any((b == "unsatisfiable") != ltl[0] for b in ba):
            failed += 1
            print("FAIL SONF route %s %d: ltl %s, ba %s\n%s\n%s\n%s" % (mname, idx, ltl, ba, sonf, r1.err[-1500:], r2.err[-1500:]))
        else:
            passed += 1

    # The temporary SMV text of the SAT method is gone after parsing.
    td = os.path.join(tmp, "tempdir")
    os.makedirs(td)
    os.environ["TEMPDIR"] = td
    problems, r = check(a.qorvy, tmp, "temporary file", COUNTER, SETUP + ["check_pslspec_ba -n 1", "check_pslspec_ba -b -n 2"],
                        True, ["The formula is unsatisfiable.", "The formula is satisfiable."], [], [])
    left = os.listdir(td)
    del os.environ["TEMPDIR"]
    if left:
        problems.append("left in TEMPDIR: %s" % left)
    if problems:
        failed += 1
        print("FAIL temporary file: %s\n%s\n%s" % ("; ".join(problems), r.out[-1500:], r.err[-1500:]))
    else:
        passed += 1

    # A CPU limit ends the check with "-- time-out" and the shell answers
    # afterwards, several times in one session, by SAT and by BDDs.
    path = os.path.join(tmp, "hard.smv")
    with open(path, "w") as fh:
        fh.write(hard_model())
    lines = ["read_model -i %s" % path] + SETUP[1:] + [
        "check_pslspec_ba -e 1 -n 0", "echo alive-1",
        "check_pslspec_ba -b -c 1 -n 0", "echo alive-2",
        "check_pslspec_ba -a -b -e 1 -n 0", "echo alive-3",
        "check_pslspec_ba -b -p \"always TRUE\"", "echo alive-4"]
    lines.insert(1, "go")
    lines = [lines[0], "go", "build_boolean_model", "bmc_setup"] + lines[4:]
    r = S.run(a.qorvy, lines, cwd=tmp, timeout=300, stop=False)
    want = ["-- time-out", "alive-1", "-- time-out", "alive-2", "-- time-out", "alive-3", "alive-4",
            "The formula is unsatisfiable."]
    pos = 0
    problems = []
    for t in want:
        i = (r.out + r.err).find(t, pos)
        if i < 0:
            problems.append("output lacks %r after position %d" % (t, pos))
            break
        pos = i + len(t)
    if r.out.count("-- time-out") != 3 or not r.ok:
        problems.append("%d time-outs, exit ok %s" % (r.out.count("-- time-out"), r.ok))
    if problems:
        failed += 1
        print("FAIL time-out: %s\n%s\n%s" % ("; ".join(problems), r.out[-2500:], r.err[-2500:]))
    else:
        passed += 1
    shutil.rmtree(tmp, ignore_errors=True)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
