#!/usr/bin/env python3
"""_kesto_print_component_implementations, end to end (an existing file is
never overwritten).

For every leaf component of a table (Boolean, range, event and parameter
ports; contracts with G, F, X, U and past operators) whose contracts can
hold together, the command writes "<component>.smv". Each file is read by
qorvy and built, and the framework's BDD LTL check, on that model, finds:
- the conjunction of the component's assumptions and guarantees, written
  here by hand in SMV syntax, true, and its negation false (so the model is
  not empty and its path is a witness of the contracts);
- the "_state" counter reaching _LAST_STATE infinitely often (the loop
  repeats) and exactly _LAST_STATE reachable states (one path).
A component whose contracts cannot hold gets no file and a warning; a
system component (refined) gets none. Both time interpretations; bad
switches give the usage and 1; a model read before stays.
"""

import argparse
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
from kesto_fixture import session as run  # noqa: E402

SPEC = """COMPONENT system
INTERFACE
  INPUT PORT i: boolean;
  CONTRACT c
    assume: TRUE;
    guarantee: TRUE;
REFINEMENT
  SUB sa: A;
  SUB sb: B;
  SUB sp: P;
  SUB sx: Q;
  SUB su: Never;
  CONTRACT c REFINEDBY sa.d;

COMPONENT A
INTERFACE
  INPUT PORT x: boolean;
  OUTPUT PORT z: boolean;
  CONTRACT d
    assume: always in the future x;
    guarantee: always (z -> O x) and always in the future z and in the future (not z);

COMPONENT B
INTERFACE
  INPUT PORT y: boolean;
  OUTPUT PORT w: 0..3;
  CONTRACT d2
    assume: TRUE;
    guarantee: always (w = 2 -> y) and always in the future (w = 2) and w = 1;
  CONTRACT d3
    assume: always (y -> X (not y));
    guarantee: in the future always (w != 3);

COMPONENT P
INTERFACE
  PARAMETER p: boolean;
  OUTPUT PORT z: boolean;
  CONTRACT d
    assume: TRUE;
    guarantee: always (z iff p) and in the future z;

COMPONENT Q
INTERFACE
  INPUT PORT x: boolean;
  OUTPUT PORT z: boolean;
  CONTRACT d
    assume: TRUE;
    guarantee: (x U z) and always (z -> X (not z)) and always in the future z and always (x -> Y (not x));

COMPONENT Never
INTERFACE
  OUTPUT PORT z: boolean;
  CONTRACT d
    assume: TRUE;
    guarantee: always z and in the future (not z);
"""

EVENTS = """COMPONENT E system
INTERFACE
  INPUT PORT e: event;
  OUTPUT PORT z: boolean;
  CONTRACT d
    assume: always in the future e and in the future (not e);
    guarantee: always (e -> z) and always in the future (not z);
"""

# Component -> the conjunction of its assumptions and guarantees in SMV.
FORMULAS = {
    "A": "(G F x) & (G (z -> O x) & G F z & F !z)",
    "B": "(G (w = 2 -> y) & G F w = 2 & w = 1) & (G (y -> X !y)) & (F G w != 3)",
    "P": "G (z <-> p) & F z",
    "Q": "(x U z) & G (z -> X !z) & G F z & G (x -> Y !x)",
    "E": "(G F e & F !e) & (G (e -> z) & G F !z)",
}


def check_model(qorvy, cwd, comp, failures):
    smv = comp + ".smv"
    f = FORMULAS[comp]
    cmds = ["read_model -i " + smv, "go",
            'check_ltlspec -p "%s"' % f,
            'check_ltlspec -p "!(%s)"' % f,
            'check_ltlspec -p "G F _state = _LAST_STATE"',
            "print_reachable_states"]
    out, err = run(qorvy, cmds, cwd, ())
    verdicts = re.findall(r"-- specification .* is (true|false)", out)
    if verdicts != ["true", "false", "true"]:
        failures.append("%s: verdicts %r\n%s%s" % (comp, verdicts, out, err))
        return
    last = re.search(r"_LAST_STATE := (\d+);", open(os.path.join(cwd, smv)).read())
    reach = re.search(r"reachable states: (\d+) ", out)
    if last is None or reach is None or last.group(1) != reach.group(1):
        failures.append("%s: %s reachable states for %s counter values\n%s" %
                        (comp, reach and reach.group(1), last and last.group(1), out))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    args = ap.parse_args()
    failures = []
    for flags in (("-kesto-discrete-time",), ()):
        with tempfile.TemporaryDirectory() as d:
            with open(os.path.join(d, "spec.kzs"), "w") as fh:
                fh.write(SPEC)
            with open(os.path.join(d, "events.kzs"), "w") as fh:
                fh.write(EVENTS)
            out, err = run(args.qorvy, ["_kesto_print_component_implementations -i spec.kzs", "echo rc=$?"], d, flags)
            written = sorted(f[:-4] for f in os.listdir(d) if f.endswith(".smv"))
            if written != ["A", "B", "P", "Q"]:
                failures.append("%r: files %r\n%s%s" % (flags, written, out, err))
            if "Warning: no implementation of component Never is written: its contracts cannot all hold" not in err:
                failures.append("%r: no warning for Never\n%s" % (flags, err))
            for comp in written:
                if comp in FORMULAS:
                    check_model(args.qorvy, d, comp, failures)
            # An existing file (a user's implementation of A) is kept.
            with open(os.path.join(d, "A.smv"), "w") as fh:
                fh.write("-- mine\n")
            out, err = run(args.qorvy, ["_kesto_print_component_implementations -i spec.kzs"], d, flags)
            if open(os.path.join(d, "A.smv")).read() != "-- mine\n" or \
                    "Error: will not overwrite file 'A.smv'." not in err:
                failures.append("%r: an existing A.smv was not kept\n%s%s" % (flags, out, err))
            if flags:
                out, err = run(args.qorvy, ["_kesto_print_component_implementations -i events.kzs"], d, flags)
                if not os.path.exists(os.path.join(d, "E.smv")):
                    failures.append("events: no file\n%s%s" % (out, err))
                else:
                    check_model(args.qorvy, d, "E", failures)
    # Switches, and the user's model kept.
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, "spec.kzs"), "w") as fh:
            fh.write(SPEC)
        with open(os.path.join(d, "m.smv"), "w") as fh:
            fh.write("MODULE main\nVAR x : 0..3;\nASSIGN init(x) := 0; next(x) := (x + 1) mod 3;\n")
        out, err = run(args.qorvy, ["_kesto_print_component_implementations -h",
                                    "_kesto_print_component_implementations -z",
                                    "read_model -i m.smv", "go",
                                    "_kesto_print_component_implementations -i spec.kzs",
                                    'check_ltlspec -p "G x < 3"'], d, ("-kesto-discrete-time",))
        usage = ("usage: kesto_print_component_implementations -i <file>\n   -h\t\tPrint the command usage\n"
                 "   -i <file>\tSet the kzs input file\n")
        if err.count(usage) != 2:
            failures.append("usage:\n%s" % err)
        if "-- specification  G x < 3  is true" not in out:
            failures.append("model not kept:\n%s%s" % (out, err))
    for f in failures:
        print("FAIL", f)
    print("%d failed" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
