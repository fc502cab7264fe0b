#!/usr/bin/env python3
"""Names given twice in an SMV model.

Each refused row is a small model that declares one name twice (modules,
variables of every kind, defines, parameters, property names, enumeration
constants, assignments); reading it must stop with status 1 and the
reader's message naming the name, with the file and the line of the
offending declaration, and print no verdict.

The accepted rows use one name in places the language keeps apart (the same
variable and define names in two modules instanced together, a named
property in a module instanced twice); their verdicts, worked out here by
following each deterministic model's single path, must come out of the BDD
route and of bounded model checking alike, each in its own process.

  smv_names_twice.py --qorvy PATH
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

import qorvy_session

LIMIT = 60

# (name, model, expected message, expected line)
REFUSED = [
    ("module twice",
     "MODULE m\nVAR a : boolean;\n\nMODULE m\nVAR b : boolean;\n\n"
     "MODULE main\nVAR x : m;\nINVARSPEC TRUE;\n",
     "multiple declaration of identifier: m", 4),
    ("module twice, main last",
     "MODULE main\nVAR x : m;\nINVARSPEC TRUE;\nMODULE m\nVAR a : boolean;\n"
     "MODULE m\nVAR b : boolean;\n",
     "multiple declaration of identifier: m", 6),
    ("main twice",
     "MODULE main\nVAR a : boolean;\nMODULE main\nVAR b : boolean;\n",
     "multiple declaration of identifier: main", 3),
    ("var twice", "MODULE main\nVAR x : boolean;\n x : 0..3;\nINVARSPEC x = 0;\n",
     "multiple declaration of identifier: x", 3),
    ("var then ivar", "MODULE main\nVAR x : boolean;\nIVAR\n x : boolean;\nINVARSPEC TRUE;\n",
     "multiple declaration of identifier: x", 4),
    ("var then frozenvar", "MODULE main\nVAR x : boolean;\nFROZENVAR\n x : boolean;\nINVARSPEC TRUE;\n",
     "multiple declaration of identifier: x", 4),
    ("ivar twice", "MODULE main\nIVAR i : boolean;\n i : boolean;\nINVARSPEC TRUE;\n",
     "multiple declaration of identifier: i", 3),
    ("define twice", "MODULE main\nVAR y : boolean;\nDEFINE d := TRUE;\n d := FALSE;\nINVARSPEC d;\n",
     "multiple declaration of identifier: d", 4),
    ("instance twice", "MODULE m\nVAR x : boolean;\nMODULE main\nVAR a : m;\n a : m;\nINVARSPEC TRUE;\n",
     "multiple declaration of identifier: a", 5),
    ("instance and define", "MODULE m\nVAR x : boolean;\nMODULE main\nVAR a : m;\nDEFINE a := TRUE;\nINVARSPEC TRUE;\n",
     "multiple declaration of identifier: a", 4),
    ("parameter twice", "MODULE m(p, p)\nVAR y : boolean;\nMODULE main\nVAR a : m(TRUE, FALSE);\nINVARSPEC TRUE;\n",
     "multiple declaration of identifier: a.p", 1),
    ("parameter and var", "MODULE m(p)\nVAR p : boolean;\nMODULE main\nVAR a : m(TRUE);\nINVARSPEC TRUE;\n",
     "multiple declaration of identifier (previously declared as parameter): a.p", 2),
    ("constant and var", "MODULE main\nVAR x : {a, b};\n a : boolean;\nINVARSPEC TRUE;\n",
     "multiple declaration of identifier: a", 3),
    ("property name twice",
     "MODULE main\nVAR x : boolean;\nASSIGN init(x) := FALSE; next(x) := x;\n"
     "INVARSPEC NAME p := !x;\nINVARSPEC NAME p := x;\n",
     "multiple declaration of identifier: p", 5),
    ("property name twice across kinds",
     "MODULE main\nVAR x : boolean;\nASSIGN init(x) := FALSE; next(x) := x;\n"
     "INVARSPEC NAME p := !x;\nCTLSPEC NAME q := AG !x;\nLTLSPEC NAME p := G x;\n",
     "multiple declaration of identifier: p", 6),
    ("property name twice, PSL",
     "MODULE main\nVAR x : boolean;\nASSIGN init(x) := FALSE; next(x) := x;\n"
     "LTLSPEC NAME p := G !x;\nPSLSPEC NAME p := always x;\n",
     "multiple declaration of identifier: p", 5),
    ("function twice", "MODULE main\nFUN f : integer -> integer;\n f : integer -> integer;\nVAR x : 0..3;\nINVARSPEC TRUE;\n",
     "multiple declaration of identifier: f", 3),
    ("var and function", "MODULE main\nVAR f : boolean;\nFUN f : integer -> integer;\nINVARSPEC TRUE;\n",
     "multiple declaration of identifier: f", 3),
    ("array define twice", "MODULE main\nVAR x : boolean;\nDEFINE d := [TRUE, FALSE];\n d := [FALSE, TRUE];\nINVARSPEC d[0];\n",
     "multiple declaration of identifier: d", 4),
    ("array element declared again", "MODULE main\nVAR a : array 0..1 of boolean;\n a[0] : boolean;\nINVARSPEC TRUE;\n",
     "multiple declaration of identifier: a[0]", 3),
    ("define over an instance's variable",
     "MODULE m\nVAR x : boolean;\nMODULE main\nVAR a : m;\nDEFINE a.x := TRUE;\nINVARSPEC a.x;\n",
     "multiple declaration of identifier: a.x", 2),
    ("compute and invariant named alike",
     "MODULE main\nVAR x : boolean;\nASSIGN init(x) := FALSE; next(x) := !x;\n"
     "COMPUTE NAME c := MIN [x, !x];\nINVARSPEC NAME c := TRUE;\n",
     "multiple declaration of identifier: c", 5),
    ("init twice", "MODULE main\nVAR x : boolean;\nASSIGN init(x) := FALSE;\n init(x) := TRUE;\nINVARSPEC !x;\n",
     "variable is assigned more than once: x", 4),
    ("next twice",
     "MODULE main\nVAR x : boolean;\nASSIGN init(x) := FALSE;\n next(x) := FALSE;\n next(x) := TRUE;\nINVARSPEC !x;\n",
     "variable is assigned more than once: x", 5),
    ("assign twice", "MODULE main\nVAR x : boolean;\nASSIGN x := FALSE;\n x := TRUE;\nINVARSPEC !x;\n",
     "variable is assigned more than once: x", 4),
    ("enum constant twice", "MODULE main\nVAR x : {a, b, a};\nINVARSPEC x = a | x = b;\n",
     "duplicate constants in the enum type of variable 'x'", 2),
    ("enum number twice", "MODULE main\nVAR x : {1, 2, 1};\nINVARSPEC x = 1 | x = 2;\n",
     "duplicate constants in the enum type of variable 'x'", 2),
]

TWO_MODULES = """MODULE m
VAR x : boolean;
ASSIGN init(x) := FALSE; next(x) := x;
DEFINE d := x;
MODULE n
VAR x : boolean;
ASSIGN init(x) := TRUE; next(x) := !x;
DEFINE d := x;
MODULE main
VAR a : m; b : n;
"""

TWICE_INSTANCED = """MODULE c(start)
VAR x : boolean;
ASSIGN init(x) := start; next(x) := x;
INVARSPEC NAME p := x = start;
MODULE main
VAR a : c(FALSE); b : c(TRUE);
INVARSPEC NAME p := a.x != b.x;
"""


def two_modules_path(steps):
    # a.x stays FALSE; b.x starts TRUE and toggles.
    return [{"a.x": False, "a.d": False, "b.x": s % 2 == 0, "b.d": s % 2 == 0} for s in range(steps)]


def first_false(pred, steps=6):
    # The index of the first state on the single path that breaks pred.
    for i, st in enumerate(two_modules_path(steps)):
        if not pred(st):
            return i
    return None


# (name, model, invariants: (text, predicate on a state or None for a
# property of the model itself, expected first violation))
ACCEPTED = [
    ("same names in two modules", TWO_MODULES, [
        ("!a.x & !a.d", lambda s: not s["a.x"] and not s["a.d"]),
        ("a.d != b.d", lambda s: s["a.d"] != s["b.d"]),
        ("a.x = a.d & b.x = b.d", lambda s: s["a.x"] == s["a.d"] and s["b.x"] == s["b.d"]),
        ("!b.d", lambda s: not s["b.d"]),
    ]),
]


def run(qorvy, model_text, commands, tmp):
    """(status, out, err) of the model read in batch mode (no commands: the
    reader's refusal shows in the status) or with the commands sourced;
    subprocess.TimeoutExpired past the limit."""
    path = os.path.join(tmp, "model.smv")
    with open(path, "w") as f:
        f.write(model_text)
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
    if not commands:
        r = qorvy_session.batch(qorvy, path, timeout=LIMIT, env=env)
    else:
        r = qorvy_session.sourced(qorvy, path, commands, timeout=LIMIT, env=env)
        if r is None:
            raise subprocess.TimeoutExpired(qorvy, LIMIT)
    return r.returncode, r.stdout, r.stderr


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    args = ap.parse_args()
    failures = []
    checks = 0
    with tempfile.TemporaryDirectory() as tmp:
        for name, text, message, line in REFUSED:
            checks += 1
            try:
                rc, out, err = run(args.qorvy, text, [], tmp)
            except subprocess.TimeoutExpired:
                failures.append(f"{name}: no answer in {LIMIT} s")
                continue
            want = re.compile(r"file \S*model\.smv: line %d ?: .*%s" % (line, re.escape(message)))
            if rc != 1:
                failures.append(f"{name}: status {rc}, expected 1")
            if not want.search(err):
                failures.append(f"{name}: expected '{message}' at line {line}, stderr:\n{err.strip()[-600:]}")
            if re.search(r"^-- ", out, re.M):
                failures.append(f"{name}: a verdict was printed:\n{out.strip()[-300:]}")

        verdict = re.compile(r"^-- invariant (.*?)\s+(?:IN \S+ )?is (true|false)", re.M)
        for name, text, props in ACCEPTED:
            model = text + "".join(f"INVARSPEC {p};\n" for p, _ in props)
            for i, (p, pred) in enumerate(props):
                k = first_false(pred)
                routes = {
                    "bdd": ["go", f"check_invar -n {i}"],
                    "bmc": ["go_bmc", f"check_invar_bmc -k 6 -a een-sorensson -n {i}"],
                }
                for route, cmds in routes.items():
                    checks += 1
                    try:
                        rc, out, err = run(args.qorvy, model, cmds, tmp)
                    except subprocess.TimeoutExpired:
                        failures.append(f"{name}, {p} ({route}): no answer in {LIMIT} s")
                        continue
                    got = [v for _, v in verdict.findall(out)]
                    want = "true" if k is None else "false"
                    if rc != 0 or got != [want]:
                        failures.append(f"{name}, {p} ({route}): verdicts {got}, expected {want}, status {rc}\n"
                                        f"{out.strip()[-400:]}\n{err.strip()[-400:]}")
                        continue
                    if k is not None:
                        # Both routes give the shortest counterexample: k + 1 states.
                        states = len(re.findall(r"-> State: ", out))
                        if states != k + 1:
                            failures.append(f"{name}, {p} ({route}): counterexample of {states} states, "
                                            f"expected {k + 1}")

        # A property name inside a module instanced twice names two
        # properties, a.p and b.p; main's own p is a third.
        checks += 1
        try:
            rc, out, err = run(args.qorvy, TWICE_INSTANCED, ["go", "check_invar -P a.p", "check_invar -P b.p",
                                                              "check_invar -P p"], tmp)
        except subprocess.TimeoutExpired:
            rc, out, err = None, "", f"no answer in {LIMIT} s"
        got = verdict.findall(out)
        if rc != 0 or [v for _, v in got] != ["true", "true", "true"] or len(got) != 3:
            failures.append(f"named property in a module instanced twice: {got}, status {rc}\n{err.strip()[-400:]}")

    for f in failures:
        print("FAIL", f)
    print(f"{checks} checks, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
