#!/usr/bin/env python3
"""Pennox checks end to end.

1. A new user's path: a Door class, two doors, constraints 1-4; the verdicts
   of consistency (all, -r 1,3), possibility and assertion are the ones
   worked out by hand; bmc_length is the bound afterwards.
2. Six fixtures (0, 1 and 2 extra objects, an object array, a class-typed
   attribute, quantifiers over a range and a class): the instantiation the
   verbose log shows equals, after normalisation, the HRELTL file held in
   tests/regress/pennox, and check_hreltlspec on that file (bdd and bmc)
   agrees with the Pennox verdict.
3. Random specifications (Boolean attributes, declared objects, class and
   scenario constraints, quantifiers over the class) against the framework:
   consistent exactly when check_ltlspec of the negated conjunction, over a
   model this script writes itself with hybrid steps (X needs a discrete
   step, time elapse keeps the values, time elapses infinitely often), is
   false.
4. The error messages, each with result 1 and the next command working.

  pennox_check.py --qorvy PATH [--specs N] [--seed S]
"""

import argparse
import os
import random
import re
import shutil
import tempfile

import qorvy_session

FAIL = qorvy_session.Failures()
check = FAIL.check
HERE = os.path.dirname(os.path.abspath(__file__))
FIX = os.path.join(HERE, "pennox")


def run(qorvy, cmds, cwd):
    return FAIL.session(qorvy, cmds, cwd)


VERDICT = re.compile(r"^The Pennox specification (.*)$", re.M)


def verdicts(out):
    return VERDICT.findall(out)


DOOR = """CLASS Door
ATTRIBUTE
  open : boolean;
CONSTRAINT [1]
  G F open
CONSTRAINT [2]
  F G !open
SCENARIO
OBJECT
  d1 : Door;
  d2 : Door;
CONSTRAINT [3]
  d1.open
CONSTRAINT [4]
  G (d1.open -> X !d1.open)
"""


def user_path(q, d):
    with open(os.path.join(d, "f.pnx"), "w") as f:
        f.write(DOOR)
    out, err = run(q, ["pennox_check_consistency -i f.pnx -k 5 -b 2 -r 1,3",
                       "echo ==all", "pennox_check_consistency -i f.pnx -k 5 -b 2",
                       "echo ==poss", "pennox_check_possibility -i f.pnx -k 5 -b 0 -r 1,3 -p 4",
                       "echo ==poss2", "pennox_check_possibility -i f.pnx -k 5 -b 0 -r 1-2 -p 3",
                       "echo ==asrt", "pennox_check_assertion -i f.pnx -k 5 -b 0 -r 1,2 -a 4",
                       "echo ==asrt2", "pennox_check_assertion -i f.pnx -k 5 -b 0 -r 3 -a 4",
                       "echo ==syntax", "pennox_check_syntax -c -p \"G (a -> X b)\"",
                       "set"], d)
    first = out.split("==all")[0]
    check("Considering number of extra objects = 0\nConsidering bound for paths length = 5" in first and
          verdicts(first) == ["is consistent"], "-r 1,3 consistent\n" + out + err)
    allc = out.split("==all")[1].split("==poss")[0]
    # 1 and 2 contradict each other on every door, in every world.
    check(verdicts(allc) == ["is not consistent within given bounds"] and
          allc.count("Considering number of extra objects") == 3, "all constraints\n" + allc)
    sec = lambda a, b: out.split("==" + a)[1].split("==" + b)[0]
    # G F open with d1.open and d1 never open twice in a row: possible.
    check(verdicts(sec("poss", "poss2")) == ["allows the possibility"], "possibility\n" + out)
    check(verdicts(sec("poss2", "asrt")) == ["does not allow the possibility within given bounds"],
          "impossible\n" + out)
    check(verdicts(sec("asrt", "asrt2")) == ["satisfies the assertion within given bounds"], "assertion\n" + out)
    check(verdicts(sec("asrt2", "syntax")) == ["does not satisfy the assertion"], "assertion fails\n" + out)
    check("Syntax OK" in out.split("==syntax")[1], "syntax\n" + out)
    check(re.search(r'^bmc_length\s+"5"', out, re.M) is not None, "bmc_length is the bound\n" + out[-2000:])


def hreltl_block(err):
    """The last instantiation the log shows, as HRELTL input text."""
    blocks = err.split("Hreltl instantiation of the pennox spec:\n")[1:]
    if not blocks:
        return ""
    lines = []
    for line in blocks[-1].splitlines():
        if line.startswith(("Considering", "Quitting the BMC", "Resetting the Consistency", "Pennox spec to be", "qorvy >")):
            break
        lines.append(line)
    text = "\n".join(l for l in lines if l != "MODULE main")
    return re.sub(r"^LTLSPEC$", "CONSTRAINT", text, flags=re.M)


def normalise(text):
    """Sections as sorted sets of entries, blanks and comments dropped."""
    out = {}
    section = None
    entry = ""
    for line in text.splitlines():
        line = re.sub(r"--.*", "", line).strip()
        if not line:
            continue
        if line in ("VAR", "FROZENVAR", "IVAR", "DEFINE", "CONSTRAINT"):
            if entry:
                out.setdefault(section, []).append(entry)
                entry = ""
            section = line
            continue
        entry += re.sub(r"\s+", "", line)
        if section == "CONSTRAINT" or entry.endswith(";"):
            out.setdefault(section, []).append(entry)
            entry = ""
    if entry:
        out.setdefault(section, []).append(entry)
    return {k: sorted(v) for k, v in out.items()}


FIXTURES = [  # name, Pennox verdict, number of the last world tried
    ("f0", "is consistent", 0),
    ("f1", "is consistent", 1),
    ("f2", "is consistent", 2),
    ("f3", "is not consistent within given bounds", 2),
    ("f4", "is consistent", 0),
    ("f5", "is consistent", 0),
]


def fixtures(q, d):
    for name, want, last in FIXTURES:
        src = os.path.join(FIX, name + ".pnx")
        exp = os.path.join(FIX, name + ".expect.hreltl")
        out, err = run(q, ["set verbose_level 2", "pennox_check_consistency -i %s -k 6 -b 2" % src], d)
        check(verdicts(out) == [want], "%s verdict\n%s" % (name, out))
        tried = re.findall(r"Considering number of extra objects = (\d+)", out)
        check(tried and int(tried[-1]) == last, "%s last world %s" % (name, tried))
        got = hreltl_block(err)
        expected = open(exp).read()
        check(normalise(got) == normalise(expected), "%s instantiation\n--- got\n%s\n--- expected\n%s" %
              (name, got, expected))
        # The held file decided by the HRELTL check with both engines.
        o2, e2 = run(q, ["check_hreltlspec -i %s -k 6" % exp, "check_hreltlspec -i %s -k 6 -a bdd" % exp], d)
        res = re.findall(r"The hreltl problem is (\w+(?: \w+)?)", o2)
        sat = want == "is consistent"
        check(len(res) == 2 and res[1] == ("satisfiable" if sat else "unsatisfiable") and
              (res[0] == "satisfiable") == sat, "%s held file verdicts %s\n%s" % (name, res, e2[-1500:]))


def formula(rng, atoms, depth, quant_ok=True):
    if depth == 0 or rng.random() < 0.3:
        a = rng.choice(atoms)
        return a if rng.random() < 0.6 else "!%s" % a
    op = rng.choice(["G", "F", "X", "&", "|", "->"])
    if op in ("G", "F", "X"):
        return "%s (%s)" % (op, formula(rng, atoms, depth - 1, quant_ok))
    return "(%s) %s (%s)" % (formula(rng, atoms, depth - 1, quant_ok), op, formula(rng, atoms, depth - 1, quant_ok))


def random_spec(rng):
    attrs = ["p", "r"][:rng.randint(1, 2)]
    objs = ["o%d" % i for i in range(rng.randint(1, 3))]
    pnx = "CLASS K\nATTRIBUTE\n" + "".join("  %s : boolean;\n" % a for a in attrs)
    ltl = []  # the script's own instantiation, one formula per constraint
    ids = []
    cid = 1
    for _ in range(rng.randint(0, 2)):
        f = formula(rng, attrs, 2)
        pnx += "CONSTRAINT [%d]\n  %s\n" % (cid, f)
        ltl.append(" & ".join("(%s)" % re.sub(r"\b(%s)\b" % "|".join(attrs), lambda m: "%s_%s" % (o, m.group(1)), f)
                              for o in objs))
        ids.append(cid)
        cid += 1
    pnx += "SCENARIO\nOBJECT\n" + "".join("  %s : K;\n" % o for o in objs)
    for _ in range(rng.randint(1, 3)):
        kind = rng.random()
        if kind < 0.3:
            a = rng.choice(attrs)
            body = formula(rng, ["x.%s" % a, "x.%s" % attrs[0]], 1)
            if rng.random() < 0.5:
                pnx += "CONSTRAINT [%d]\n  forall x of type K (%s)\n" % (cid, body)
                ltl.append(" & ".join("(%s)" % body.replace("x.", o + "_") for o in objs))
            else:
                pnx += "CONSTRAINT [%d]\n  exists x of type K such that %s\n" % (cid, body)
                ltl.append(" | ".join("(%s)" % body.replace("x.", o + "_") for o in objs))
        else:
            atoms = ["%s.%s" % (o, a) for o in objs for a in attrs]
            f = formula(rng, atoms, 2)
            pnx += "CONSTRAINT [%d]\n  %s\n" % (cid, f)
            ltl.append(f.replace(".", "_"))
        ids.append(cid)
        cid += 1
    # The checks decide HRELTL, whose time is hybrid: a step is discrete or
    # lets time elapse (the attributes keep their values), time elapses
    # infinitely often, and X speaks of the state after a discrete step (so
    # G (X (p)) cannot be met). The script's model has a step-kind variable.
    names = ["%s_%s" % (o, a) for o in objs for a in attrs]
    smv = "MODULE main\nVAR\n" + "".join("  %s : boolean;\n" % n for n in names) + "  discrete_step : boolean;\n"
    smv += "TRANS !discrete_step -> (%s)\nFAIRNESS !discrete_step\n" % " & ".join("next(%s) = %s" % (n, n) for n in names)
    return pnx, smv, [discrete_next(f) for f in ltl], ids


def discrete_next(f):
    """f with every X (g) read as (discrete_step & X (g))."""
    out, i = [], 0
    while i < len(f):
        if f.startswith("X (", i) and (i == 0 or not (f[i - 1].isalnum() or f[i - 1] == "_")):
            depth, j = 0, i + 2
            while True:
                depth += {"(": 1, ")": -1}.get(f[j], 0)
                if depth == 0:
                    break
                j += 1
            out.append("(discrete_step & X (%s))" % discrete_next(f[i + 3:j]))
            i = j + 1
        else:
            out.append(f[i])
            i += 1
    return "".join(out)


def random_specs(q, d, count, rng):
    tally = {"is consistent": 0, "is not consistent within given bounds": 0}
    # Past the count until both verdicts are seen (on some seeds the first
    # specs are all consistent), ten times the count at most.
    drawn = 0
    while drawn < count or (min(tally.values()) == 0 and drawn < 10 * count):
        drawn += 1
        pnx, smv, ltl, ids = random_spec(rng)
        with open(os.path.join(d, "r.pnx"), "w") as f:
            f.write(pnx)
        with open(os.path.join(d, "r.smv"), "w") as f:
            f.write(smv)
        sel = rng.sample(ids, rng.randint(1, len(ids)))
        own = "!(%s)" % " & ".join("(%s)" % ltl[i - 1] for i in sel)
        out, err = run(q, ["pennox_check_consistency -i r.pnx -k 10 -b 0 -r %s" % ",".join(map(str, sel)),
                           "echo ==own", "read_model -i r.smv", "go", "check_ltlspec -p \"%s\"" % own], d)
        got = verdicts(out.split("==own")[0])
        own_out = out.split("==own")[1]
        consistent = "is false" in own_out
        check(("is true" in own_out) != consistent, "own check ran\n" + own_out + err[-1000:])
        want = "is consistent" if consistent else "is not consistent within given bounds"
        tally[want] = tally.get(want, 0) + 1
        check(got == [want], "random spec %s, -r %s: %s\n%s\n%s" % (want, sel, got, pnx, own))
    print("random verdicts:", tally)
    check(all(v > 0 for v in tally.values()), "both verdicts seen %s" % tally)


EXPANSION_TOO_LARGE = "Pennox quantifier expansion too large: more than 1000000 instances"


def nested_ranges(n, names="ijk"):
    # Every copy but the one with all three bounds at n simplifies to TRUE,
    # so the verdict depends on the last copy being made.
    i, j, k = names
    return ("forall %s in 1..%d (forall %s in 1..%d (forall %s in 1..%d ((%s + (%s + %s) < %d) | o.x)))"
            % (i, n, j, n, k, n, i, j, k, 3 * n))


# Copies made: c + b(1 + c) + a(1 + b(1 + c)) for sizes a, b, c; 990198 for
# three ranges of 99, 1010100... for 100, 525040 for 80 (twice: 1050080).
NEST = ("CLASS A\nATTRIBUTE x : boolean;\nCLASS C\nATTRIBUTE v : boolean;\nSCENARIO\nOBJECT\n o : A;\n"
        " c : array 10..10 of C;\n"
        "CONSTRAINT [1] %s\n" % nested_ranges(100) +
        "CONSTRAINT [2] forall a of type C (forall b of type C (forall d of type C (forall e of type C ("
        "forall f of type C (forall g of type C (a.v | b.v | d.v | e.v | f.v | g.v))))))\n"
        "CONSTRAINT [3] %s\n" % nested_ranges(80) +
        "CONSTRAINT [4] %s\n" % nested_ranges(80, "pqr") +
        "CONSTRAINT [5] G !o.x\n"
        "CONSTRAINT [6] %s\n" % nested_ranges(99))

ERRORS = [  # command, message on the error stream
    ("pennox_check_consistency -i f.pnx -k x", "Error: string \"x\" is not valid. An integer was expected."),
    ("pennox_check_consistency -i f.pnx -b y", "Error: string \"y\" is not valid. An integer was expected."),
    ("pennox_check_assertion -i f.pnx -a z", "Error: string \"z\" is not valid. An integer was expected."),
    ("pennox_check_consistency -i f.pnx -k 0", "The bound specified with <int>-k<int> should be greater than 0"),
    ("pennox_check_consistency -i f.pnx -b -1", "The bound specified with <int>-b<int> must not be negative"),
    ("pennox_check_possibility -i f.pnx -r 1", "Some scenario constraints must be specified"),
    ("pennox_check_assertion -i f.pnx -r 1", "Some assertion constraint must be specified"),
    ("pennox_check_consistency -i missing.pnx", "opening missing.pnx\nopen input failed: No such file"),
    ("pennox_check_consistency -i dup.pnx", "Two constraints are associated with the same id 1"),
    ("pennox_check_consistency -i zero.pnx", "Identifiers must be positive: 0"),
    ("pennox_check_consistency -i f.pnx -b 0 -r 2-1", "Range error: 2-1"),
    ("pennox_check_consistency -i f.pnx -b 0 -r 1,1", "Two constraints are associated with the same id 1"),
    ("pennox_check_consistency -i f.pnx -b 0 -r 9", "Constraint id 9 is not valid"),
    ("pennox_check_possibility -i f.pnx -b 0 -p 9", "Constraint id not valid: 9"),
    ("pennox_check_assertion -i f.pnx -b 0 -a 7", "Constraint id not valid: 7"),
    ("pennox_check_consistency -i syn.pnx", "line 4: at token \"\": syntax error"),
    ("pennox_check_consistency -i syn.pnx", "Error in parsing"),
    ("pennox_check_consistency -i objs.pnx", "Object defined twice: o"),
    # A class given twice is refused, not merged into one.
    ("pennox_check_consistency -i classes.pnx -b 0", "Class defined twice: A"),
    ("pennox_check_consistency -i dyn.pnx", "Size of object arrays cannot be dynamic: o"),
    ("pennox_check_consistency -i attr.pnx -b 0", "The following expression is not correct: o.z\n"
                                                  "The class \"A\" has no attribute \"z\""),
    ("pennox_check_syntax -c -p \"next(next(x)) = 1\"", "unexpected 'next' operator"),
    ("pennox_check_syntax -c -p \"(a = b) = c\"", "unexpected predicate operator"),
    ("pennox_check_syntax -c -p \"(a & b) = c\"", "unexpected token"),
    ("pennox_check_syntax -p \"CLASS A CONSTRAINT 1.5\"", "real constants are not supported."),
    ("pennox_check_syntax -p \"CLASS A CONSTRAINT f'1/2\"", "fractional constants are not supported."),
    ("pennox_check_syntax -p \"CLASS A CONSTRAINT 1e3\"", "exponential constants are not supported."),
    # Two blanks make two identifiers (a file: the shell joins words).
    ("pennox_check_syntax -i blanks.pnx", "line 2: at token \"all\": syntax error"),
    # The continuous-time part of HRELTL is not decided: refused, no verdict.
    ("pennox_check_consistency -h", "usage: pennox_check_consistency [-h] [-i <file>]"),
    ("pennox_check_consistency -i f.pnx -i f.pnx", "usage: pennox_check_consistency"),
    # A huge object array is refused at once, in the domain and in a
    # quantifier over it, rather than expanded.
    ("pennox_check_consistency -i huge.pnx -k 1 -b 0", "Object array size 2000000000 is too large: c"),
    # Nested quantifiers past a million body copies are refused before the
    # outer expansion is made: ranges, classes, and two constraints whose
    # copies only together pass the bound.
    ("pennox_check_consistency -i nest.pnx -k 1 -b 0 -r 1", EXPANSION_TOO_LARGE),
    ("pennox_check_consistency -i nest.pnx -k 1 -b 0 -r 2", EXPANSION_TOO_LARGE),
    ("pennox_check_consistency -i nest.pnx -k 1 -b 0 -r 3,4", EXPANSION_TOO_LARGE),
]

FILES = {
    "dup.pnx": "CLASS A\nATTRIBUTE x : boolean;\nCONSTRAINT [1] x\nSCENARIO\nCONSTRAINT [1] TRUE\n",
    "zero.pnx": "CLASS A\nATTRIBUTE x : boolean;\nCONSTRAINT [0] x\n",
    "syn.pnx": "CLASS A\nATTRIBUTE x : boolean;\nCONSTRAINT [1] x &\n",
    "objs.pnx": "CLASS A\nSCENARIO\nOBJECT\n o : A;\n o : A;\n",
    "classes.pnx": "CLASS A\nATTRIBUTE x : boolean;\nCLASS A\nATTRIBUTE y : boolean;\nSCENARIO\nOBJECT\n o : A;\n"
                   "CONSTRAINT [1] G (o.x & o.y)\n",
    "dyn.pnx": "CLASS A\nSCENARIO\nOBJECT\n o : array 1..3 of A;\n",
    "blanks.pnx": "CLASS A\nCONSTRAINT for  all x of type A (x)\n",
    "cont.pnx": "CLASS A\nATTRIBUTE x : continuous;\nSCENARIO\nOBJECT a : A;\nCONSTRAINT [1] G (a.x >= 0)\n",
    "attr.pnx": "CLASS A\nATTRIBUTE x : boolean;\nSCENARIO\nOBJECT\n o : A;\nCONSTRAINT [1] o.z\n",
    "nest.pnx": NEST,
    "huge.pnx": "CLASS Cell\nATTRIBUTE v : boolean;\nSCENARIO\nOBJECT\n c : array 2000000000..2000000000 of Cell;\n"
                "CONSTRAINT [1] forall x in c (F x.v)\n",
}


def errors(q, d):
    for name, text in FILES.items():
        with open(os.path.join(d, name), "w") as f:
            f.write(text)
    # One session for the table: each command's messages are cut out by the
    # markers the session echoes on both streams.
    cmds = []
    for i, (cmd, _) in enumerate(ERRORS):
        cmds += ["echo -2 ==err%d" % i, "echo ==out%d" % i, cmd, "echo ==next%d" % i,
                 "pennox_check_syntax -c -p \"G a\""]
    out, err = run(q, cmds + ["echo -2 ==err%d" % len(ERRORS), "echo ==out%d" % len(ERRORS)], d)
    for i, (cmd, msg) in enumerate(ERRORS):
        e = err.split("==err%d" % i)[1].split("==err%d" % (i + 1))[0] if "==err%d" % (i + 1) in err else ""
        o = out.split("==out%d" % i)[1].split("==out%d" % (i + 1))[0] if "==out%d" % (i + 1) in out else ""
        check(msg in e, "%s: message %r\n%s" % (cmd, msg, e[-1500:]))
        check(not verdicts(o.split("==next")[0]), "%s gives no verdict\n%s" % (cmd, o))
        check("Syntax OK" in o.split("==next%d" % i)[-1], "%s: the next command works\n%s" % (cmd, o))
    # Syntax check edge cases that are accepted.
    good = ["G (a -> X b)", "next(x) = x + 1", "a V b", "STEP", "x-y & a#1", "true", "0ub8_11 = x", "in the futurex"]
    out, err = run(q, ["pennox_check_syntax -c -p \"%s\"" % g for g in good] +
                   ["pennox_check_syntax -p \"CLASS A SCENARIO CONSTRAINT TRUE\"",
                    "pennox_check_syntax -p \"CLASS A\"", "pennox_check_syntax -i f.pnx"], d)
    check(out.count("Syntax OK") == len(good) + 3, "accepted texts\n" + out + err)
    # With a model read first, a located error names the Pennox file, not
    # the model and one of its lines; the model's name is back afterwards.
    with open(os.path.join(d, "m.smv"), "w") as f:
        f.write("MODULE main\nVAR x : boolean;\n\n\n\n")
    out, err = run(q, ["read_model -i m.smv", "go", "pennox_check_consistency -i objs.pnx -b 0",
                       "pennox_check_consistency -i dup.pnx -b 0", "set"], d)
    check("file objs.pnx: Object defined twice: o" in err and
          "file dup.pnx: Two constraints are associated with the same id 1" in err and "m.smv: line" not in err,
          "errors name the Pennox file\n" + err[-1500:])
    check(re.search(r'^input_file\s+"m\.smv"', out, re.M) is not None, "the model's name is back\n" + out[-2000:])


def continuous(q, d):
    """Continuous attributes are decided by the HRELTL check in hybrid
    time: a value kept non-negative is consistent; one that must also turn
    negative is not, within the bound."""
    with open(os.path.join(d, "cont.pnx"), "w") as f:
        f.write(FILES["cont.pnx"])
    with open(os.path.join(d, "cont2.pnx"), "w") as f:
        f.write(FILES["cont.pnx"] + "CONSTRAINT [2] F (a.x < 0)\n")
    out, err = run(q, ["pennox_check_consistency -i cont.pnx -k 3 -b 0",
                       "pennox_check_consistency -i cont2.pnx -k 3 -b 0"], d)
    check(verdicts(out) == ["is consistent", "is not consistent within given bounds"],
          "continuous attributes\n" + out[-2000:] + err[-1500:])


def expansion_bound(q, d):
    # Just under the bound the expansion is made in full: the one copy that
    # does not simplify away decides the verdict.
    with open(os.path.join(d, "nest.pnx"), "w") as f:
        f.write(NEST)
    cases = [("6,5", "is not consistent within given bounds"), ("6", "is consistent"),
             ("3,5", "is not consistent within given bounds"), ("4", "is consistent")]
    cmds = []
    for sel, _ in cases:
        cmds += ["echo ==case", "pennox_check_consistency -i nest.pnx -k 2 -b 0 -r %s" % sel]
    out, err = run(q, cmds, d)
    check(EXPANSION_TOO_LARGE not in err, "under the bound nothing is refused\n" + err[-1500:])
    got = [verdicts(o) for o in out.split("==case")[1:]]
    check(got == [[want] for _, want in cases], "verdicts under the bound %s\n%s" % (got, err[-1500:]))


MINIMA = [  # text, -b, first world tried (None: nothing tried)
    ("CLASS A\nATTRIBUTE x : boolean;\nSCENARIO\nCONSTRAINT [1] TRUE\n", 2, 0),
    ("CLASS A\nATTRIBUTE d : D;\nCLASS D\nSCENARIO\nOBJECT a : A;\nCONSTRAINT [1] TRUE\n", 2, 1),
    ("CLASS A\nATTRIBUTE d : D;\nCLASS D\nSCENARIO\nOBJECT a : A;\nCONSTRAINT [1] TRUE\n", 0, None),
    ("CLASS A\nATTRIBUTE ds : array 2..5 of D;\nCLASS D\nSCENARIO\nOBJECT a : A; e : D;\nCONSTRAINT [1] TRUE\n",
     3, 2),
    ("CLASS A\nATTRIBUTE ds : array 2..5 of D;\nCLASS D\nSCENARIO\nOBJECT a : A; e : array 2..2 of D;\n"
     "CONSTRAINT [1] TRUE\n", 3, 0),
]


def minima(q, d):
    for text, b, first in MINIMA:
        with open(os.path.join(d, "m.pnx"), "w") as f:
            f.write(text)
        out, err = run(q, ["pennox_check_consistency -i m.pnx -k 2 -b %d" % b], d)
        tried = re.findall(r"Considering number of extra objects = (\d+)", out)
        if first is None:
            check(not tried and verdicts(out) == ["is not consistent within given bounds"],
                  "nothing tried\n%s\n%s" % (text, out))
        else:
            check(tried and int(tried[0]) == first and verdicts(out) == ["is consistent"],
                  "first world %s\n%s\n%s" % (first, text, out))
    # The diagnostic print: numbered and unnumbered constraints in order.
    with open(os.path.join(d, "p.pnx"), "w") as f:
        f.write("CLASS A\nATTRIBUTE x : boolean;\nSCENARIO\nOBJECT a : A;\nCONSTRAINT [4] a.x\nCONSTRAINT F a.x\n")
    out, err = run(q, ["set verbose_level 1", "pennox_check_consistency -i p.pnx -k 2 -b 0"], d)
    check(re.search(r"CLASS A\nATTRIBUTE\nx : boolean;\nCONSTRAINT\[4\]\na\.x\nCONSTRAINT\n F a\.x", err) is not None,
          "printed specification\n" + err[:1500])
    # An unbounded array attribute gets index and size ranges 1..10.
    with open(os.path.join(d, "u.pnx"), "w") as f:
        f.write("CLASS A\nATTRIBUTE xs : array 1..* of boolean;\nSCENARIO\nOBJECT a : A;\n"
                "CONSTRAINT [1] forall i in a.xs (i)\n")
    out, err = run(q, ["set verbose_level 2", "pennox_check_consistency -i u.pnx -k 2 -b 0"], d)
    block = hreltl_block(err)
    check('"A.xs(a)" : array 1 .. 10 of boolean;' in block and '"A.xs.size(a)" : 1 .. 10;' in block and
          '(!(10 <= "A.xs.size(a)") | "A.xs(a)"[10])' in block and verdicts(out) == ["is consistent"],
          "unbounded array attribute\n" + block)
    # The assertion among the requirements: the constraints contradict
    # each other in every world. A witness of the scenario takes a discrete
    # step, two time elapses (into an open interval and out) and the loop.
    out, err = run(q, ["pennox_check_assertion -i f.pnx -k 3 -b 1 -r 3 -a 3",
                       "pennox_check_possibility -i f.pnx -k 6 -b 0 -p 3,4"], d)
    check(verdicts(out) == ["satisfies the assertion within given bounds", "allows the possibility"],
          "assertion among the requirements, scenario alone\n" + out)


def cuts(q, d):
    """Every prefix of the fixtures is read without a crash: accepted, or
    refused with a message, and the session goes on."""
    texts = [DOOR] + [open(os.path.join(FIX, "f%d.pnx" % i)).read() for i in (2, 4, 5)]
    cmds = []
    n = 0
    for t in texts:
        data = t.encode()
        for k in range(0, len(data) + 1, 3):
            with open(os.path.join(d, "cut%d.pnx" % n), "wb") as f:
                f.write(data[:k])
            cmds += ["pennox_check_syntax -i cut%d.pnx" % n]
            n += 1
    out, err = run(q, cmds + ["echo ==end"], d)
    check("==end" in out, "the session went through every prefix\n" + err[-2000:])
    refused = err.count("syntax error") + err.count("illegal character")
    check(out.count("Syntax OK") + refused >= n and out.count("Syntax OK") > 0 and refused > 0,
          "each prefix accepted or refused (%d prefixes)\n%s" % (n, err[-1000:]))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--specs", type=int, default=12)
    ap.add_argument("--seed", type=int, default=124)
    a = ap.parse_args()
    d = tempfile.mkdtemp(prefix="pennox_")
    try:
        user_path(a.qorvy, d)
        fixtures(a.qorvy, d)
        errors(a.qorvy, d)
        continuous(a.qorvy, d)
        expansion_bound(a.qorvy, d)
        minima(a.qorvy, d)
        cuts(a.qorvy, d)
        random_specs(a.qorvy, d, a.specs, random.Random(a.seed))
    finally:
        shutil.rmtree(d, ignore_errors=True)
    return FAIL.result()


if __name__ == "__main__":
    raise SystemExit(main())
