#!/usr/bin/env python3
"""The reachable states printed as a formula denote the reachable states.

Small random models over an enumeration, a range, an unsigned word, a
frozen variable and Booleans (next values chosen by cases, some of them
nondeterministic) go through print_reachable_states -f. The formula, with
the DEFINEs printed after it substituted back, is given to a fresh run of
the same model: check_invar -p must find it true (every reachable state
satisfies it), and print_formula must give it as many models as the
disjunction of the reachable states listed by print_reachable_states -v
(so it admits no other state; print_formula counts encodings, so both
counts are taken the same way).

  formula_readback.py --qorvy PATH [--models N] [--seed S]
"""

import argparse
import os
import random
import re
import subprocess
import sys
import tempfile

ENUM = ["idle", "run", "stop"]


def rand_cond(rng):
    atoms = ["e = %s" % rng.choice(ENUM), "n = %d" % rng.randint(0, 3), "n < %d" % rng.randint(1, 3),
             "w = 0ud2_%d" % rng.randint(0, 3), "b", "!b", "c", "k = %d" % rng.randint(0, 1)]
    c = rng.choice(atoms)
    if rng.random() < 0.5:
        c = "(%s %s %s)" % (c, rng.choice(["&", "|"]), rng.choice(atoms))
    return c


def rand_value(rng, var):
    if var == "e":
        vals = rng.sample(ENUM, rng.randint(1, 2))
        return vals[0] if len(vals) == 1 else "{%s}" % ", ".join(vals)
    if var == "n":
        return rng.choice(["(n + 1) mod 4", "0", "n", "{1, 2}", "3"])
    if var == "w":
        return rng.choice(["w + 0ud2_1", "0ud2_0", "w", "!w", "w - 0ud2_1"])
    return rng.choice(["TRUE", "FALSE", "!%s" % var, "{TRUE, FALSE}", "b & c", "e = run"])


def rand_model(rng):
    lines = ["MODULE main", "VAR", "  e : {%s};" % ", ".join(ENUM), "  n : 0..3;",
             "  w : unsigned word[2];", "  b : boolean;", "  c : boolean;", "FROZENVAR", "  k : 0..1;",
             "ASSIGN", "  init(e) := idle;", "  init(n) := %s;" % rng.choice(["0", "{0, 1}"]),
             "  init(w) := 0ud2_0;", "  init(b) := FALSE;"]
    for v in ("e", "n", "w", "b", "c"):
        cases = ["    %s : %s;" % (rand_cond(rng), rand_value(rng, v)) for _ in range(rng.randint(1, 3))]
        lines.append("  next(%s) := case\n%s\n    TRUE : %s;\n  esac;" % (v, "\n".join(cases), v))
    if rng.random() < 0.4:
        lines.append("INVAR !(e = stop & n = 0)")
    return "\n".join(lines) + "\n"


def run(qorvy, path, commands):
    script = "\n".join(["read_model -i %s" % path, "go"] + commands + ["quit"]) + "\n"
    p = subprocess.run([qorvy, "-int", "-quiet"], input=script, capture_output=True, text=True, timeout=120)
    return p.stdout.replace("qorvy > ", ""), p.stderr


def formula_of(out):
    m = re.search(r"reachable states: (\S+) .*?\nFORMULA = \n(.*?)\n#{70}", out, re.S)
    if not m:
        raise ValueError("no formula in the report")
    count, body = m.group(1), m.group(2)
    parts = body.split("-- Symbols introduced by the dumper:")
    formula = " ".join(parts[0].split())
    defines = {}
    if len(parts) > 1:
        for name, rhs in re.findall(r"DEFINE\s+(\S+)\s*:=\s*(.*?)\s*;\s*\n\n", parts[1] + "\n\n", re.S):
            defines[name] = " ".join(rhs.split())
    # Introduced names may use each other: substitute until none is left.
    for _ in range(len(defines) + 1):
        for name, rhs in defines.items():
            formula = re.sub(r"(?<![\w.$#])%s(?![\w$#])" % re.escape(name), "(%s)" % rhs, formula)
    return count, formula, len(defines)


def listed_states(out):
    """The states of print_reachable_states -v as one disjunction."""
    states = re.split(r"------- State +\d+ ------\n", out.split("FORMULA = ")[-1])[1:]
    terms = []
    for st in states:
        vals = re.findall(r"^\s*(\w+) = (\S+)$", st, re.M)
        terms.append("(%s)" % " & ".join("%s = %s" % kv for kv in vals))
    return (" | ".join(terms) if terms else "FALSE"), len(terms)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--models", type=int, default=12)
    ap.add_argument("--seed", type=int, default=20261215)
    args = ap.parse_args()
    rng = random.Random(args.seed)
    with_defines = 0
    with tempfile.TemporaryDirectory(prefix="formula_readback_") as tmp:
        for n in range(args.models):
            text = rand_model(rng)
            path = os.path.join(tmp, "m%02d.smv" % n)
            with open(path, "w") as f:
                f.write(text)
            out, err = run(args.qorvy, path, ["print_reachable_states -f", "print_reachable_states -v"])
            try:
                count, formula, ndefs = formula_of(out)
            except ValueError as e:
                print("MODEL:\n%s\n%s\n%s%s" % (text, e, out, err))
                return 1
            with_defines += ndefs > 0
            if "__expr" in formula:
                print("MODEL:\n%s\nan introduced name is left: %s" % (text, formula))
                return 1
            listed, nlisted = listed_states(out)
            if str(nlisted) != count:
                print("MODEL:\n%s\n%d states listed, %s reachable\n%s" % (text, nlisted, count, out))
                return 1
            out2, err2 = run(args.qorvy, path, ["check_invar -p \"%s\"" % formula, "print_formula \"%s\"" % formula,
                                                "print_formula \"%s\"" % listed])
            holds = re.search(r"-- invariant .* is (true|false)", out2, re.S)
            models = re.findall(r"formula models: (\S+) ", out2)
            if not holds or holds.group(1) != "true" or len(models) != 2 or models[0] != models[1]:
                print("MODEL:\n%s\nreachable %s, formula %s\n%s%s%s" % (text, count, formula, out, out2, err2))
                return 1
    print("%d models: every printed formula denotes the reachable states (%d with DEFINEs)"
          % (args.models, with_defines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
