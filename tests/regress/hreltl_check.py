#!/usr/bin/env python3
"""check_hreltlspec end to end.

Time is hybrid: a step is discrete (X and next speak of the state after
one) or lets time elapse (discrete variables keep their values), and time
must elapse infinitely often. So G (next(x) = x + 1) cannot be met.

1. The new user's path: verdicts (an integer witness lasso checked here),
   the algorithm names, the bound message, -o, bmc_length afterwards.
2. Random Boolean, enumeration and bounded-integer specifications (1-4
   constraints over G, F, X, U, next): bdd, fair_bdd, fair_bmc and ic3 agree,
   bmc never contradicts them; every lasso shown is checked by this script's
   own evaluator of the constraints on hybrid runs (X and next need a
   discrete step, time elapse keeps the variables, time elapses in the
   loop); the -o file (the discretised form) read by read_model, its
   delta_time made a 0..1 range, has check_ltlspec of the negated
   conjunction of its LTLSPECs false exactly when satisfiable; the Boolean
   ones without X/next are also decided by spin when installed.
3. Continuous time: the discretised SMV text of der(c) <= 2 & c < 5, the
   time_until lemmas, the progress constraint, the predicate abstraction
   of G (i > 0 & i < 0), verdicts on continuous specifications.
4. The language: a table of accepted and refused inputs with their
   messages, type errors, redeclarations, circular defines, out-of-range
   integers, and every fixture cut at each byte (never a crash).
5. State handling: a model read before the check is gone after it, a check
   after go decides as in a fresh process, a type error then a good file.

  hreltl_check.py --qorvy PATH [--specs N] [--seed S]   (QORVY_SWEEPS: 20 times N)
"""

import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

import qorvy_session

FAIL = qorvy_session.Failures()
check = FAIL.check


def session(qorvy, cmds, cwd, timeout=600):
    p = qorvy_session.typed(qorvy, cmds, ("-int",), cwd=cwd, timeout=timeout)
    check(p.returncode == 0 and "Sanitizer" not in p.stderr and "internal error" not in p.stderr.lower(),
          "session ended badly: rc=%d\n%s" % (p.returncode, p.stderr[-2000:]))
    return p.stdout, p.stderr


def one(qorvy, cmd, cwd, timeout=600):
    """Runs one command in batch mode; (rc, out, err)."""
    p = qorvy_session.one_command(qorvy, cmd, cwd, timeout)
    check("Sanitizer" not in p.stderr, "sanitizer report for %s:\n%s" % (cmd, p.stderr[-3000:]))
    return p.stdout + ("\nRC=0" if p.returncode == 0 else "\nRC=1"), p.stderr


def verdict(out):
    m = re.findall(r"The hreltl problem is (.*)$", out, re.M)
    return m


def write(d, name, text):
    with open(os.path.join(d, name), "w") as f:
        f.write(text)
    return name


# ---- traces of hybrid runs ----------------------------------------------------

def parse_trace(out):
    """The first trace shown: its states and the inputs of the step into
    each (values carry over), and the states a loop starts at."""
    if "-- as demonstrated" not in out:
        return None
    body = out.split("-- as demonstrated", 1)[1]
    states, into, loops = [], [], []
    cur_s, cur_i, block, mark = {}, {}, None, False
    for line in body.splitlines():
        line = line.strip()
        if line.startswith("The hreltl problem"):
            break
        if line.startswith("-- Loop starts here"):
            mark = True
        elif line.startswith("-> State:"):
            block = "s"
            states.append(dict(cur_s))
            into.append(dict(cur_i))
            if mark:
                loops.append(len(states) - 1)
                mark = False
        elif line.startswith("-> Input:"):
            block = "i"
        elif " = " in line and block is not None:
            k, v = line.split(" = ", 1)
            if block == "s":
                cur_s[k] = v
                states[-1][k] = v
            else:
                cur_i[k] = v
    return states, into[1:], loops


def lassos(trace):
    """Candidate lassos (path, steps, loop): the last state shown repeats
    the loop's first; steps[i] are the inputs of the step out of path[i]."""
    if trace is None:
        return []
    states, steps, loops = trace
    out = []
    for loop in loops or [len(states) - 1]:
        if len(states) > 1 and loop < len(states) - 1 and states[-1] == states[loop]:
            out.append((states[:-1], steps, loop))
        else:
            # A run that stays in its last state: the loop is that state,
            # its step the last one shown (or none).
            out.append((states, steps + [steps[-1] if steps else {}], len(states) - 1))
    return out


def discrete_step(path, steps, i):
    """Whether the step out of state i is discrete: the step encoding shows
    it as step, the discretised form as delta_time = 0."""
    if "step" in path[i]:
        return path[i]["step"] == "TRUE"
    return steps[i].get("delta_time") == "0"


def hybrid_run(path, steps, loop, names):
    """Time elapse keeps the variables, and time elapses in the loop."""
    n = len(path)
    for i in range(n):
        j = i + 1 if i + 1 < n else loop
        if not discrete_step(path, steps, i) and any(path[j].get(v) != path[i].get(v) for v in names):
            return False
    return any(not discrete_step(path, steps, i) for i in range(loop, n))


# ---- 1. the user's path -------------------------------------------------------

# The first file: next(x) = x + 1 at every step asks for discrete
# steps only, but time must elapse: it cannot be met.
SPEC_INT = """VAR
req : boolean;
ack : boolean;
x : integer;
CONSTRAINT G (req -> F ack)
CONSTRAINT G (x >= 0 & next(x) = x + 1)
"""

# An integer counter stepped by each acknowledgement, back to 0 after 2.
SPEC_INT_SAT = """VAR
req : boolean;
ack : boolean;
x : integer;
CONSTRAINT G (req -> F ack)
CONSTRAINT G F req
CONSTRAINT G (x >= 0)
CONSTRAINT G ((ack & x < 2) -> next(x) = x + 1)
CONSTRAINT G ((ack & x >= 2) -> next(x) = 0)
"""

SPEC_BOOL_SAT = """VAR
req : boolean;
ack : boolean;
CONSTRAINT G (req -> F ack)
CONSTRAINT G F req
"""

SPEC_BOOL_UNSAT = SPEC_BOOL_SAT + "CONSTRAINT F G !ack\n"


def int_lasso_ok(out):
    """SPEC_INT_SAT evaluated on the shown lasso."""
    for path, steps, loop in lassos(parse_trace(out)):
        n = len(path)
        idx = list(range(n))
        nxt = lambda i: i + 1 if i + 1 < n else loop
        future = lambda i: list(range(i, n)) if i < loop else list(range(loop, n))
        try:
            b = lambda i, v: path[i][v] == "TRUE"
            x = lambda i: int(path[i]["x"])
            disc = lambda i: discrete_step(path, steps, i)
            ok = (all(not b(i, "req") or any(b(j, "ack") for j in future(i)) for i in idx)
                  and any(b(j, "req") for j in range(loop, n))
                  and all(x(i) >= 0 for i in idx)
                  and all(not (b(i, "ack") and x(i) < 2) or (disc(i) and x(nxt(i)) == x(i) + 1) for i in idx)
                  and all(not (b(i, "ack") and x(i) >= 2) or (disc(i) and x(nxt(i)) == 0) for i in idx)
                  and hybrid_run(path, steps, loop, ["req", "ack", "x"]))
        except (KeyError, ValueError):
            ok = False
        if ok:
            return True
    return False


def user_path(qorvy, d):
    write(d, "int.hreltl", SPEC_INT)
    write(d, "isat.hreltl", SPEC_INT_SAT)
    write(d, "ineg.hreltl", SPEC_INT_SAT + "CONSTRAINT F (x < 0)\n")
    write(d, "bsat.hreltl", SPEC_BOOL_SAT)
    write(d, "bunsat.hreltl", SPEC_BOOL_UNSAT)
    out, err = one(qorvy, "check_hreltlspec -i isat.hreltl", d)
    check(verdict(out) == ["satisfiable"] and int_lasso_ok(out), "integer witness\n" + out[-3000:] + err)
    out, err = session(qorvy, [
        "check_hreltlspec -i ineg.hreltl", "echo RC=$?", "check_hreltlspec -a fair_bmc -i ineg.hreltl",
        "check_hreltlspec -i int.hreltl", "check_hreltlspec -a fair_bmc -i int.hreltl",
        "check_hreltlspec -a bdd -i int.hreltl",
        "check_hreltlspec -a bdd -i bsat.hreltl", "check_hreltlspec -a bdd -i bunsat.hreltl",
        "check_hreltlspec -a BDD -i bsat.hreltl", "check_hreltlspec -i bunsat.hreltl",
        "check_hreltlspec -k 3 -i bsat.hreltl", "set", ], d)
    v = verdict(out)
    check(v == ["bounded unsatisfiable", "unsatisfiable", "bounded unsatisfiable", "unsatisfiable",
                "unsatisfiable", "satisfiable", "unsatisfiable", "satisfiable", "unsatisfiable",
                "satisfiable"], "user path verdicts %s" % v)
    check(re.search(r"bmc_length\s*=?\s*\"?3", out) is not None, "bmc_length is the bound")
    out, err = one(qorvy, "check_hreltlspec -a sat -i bsat.hreltl", d)
    check("'sat' is an invalid algorithm name.\nValid names are 'bdd' , 'bmc', 'fair_bmc', "
          "'fair_bdd', 'ic3'.\n" in err and "RC=1" in out, "invalid algorithm\n" + err)
    out, err = one(qorvy, "check_hreltlspec -k 0 -i bsat.hreltl", d)
    check("The <int> in -k <int>  should be greater than 0: 0\n" in err and "RC=1" in out and
          not verdict(out), "bound message\n" + err)
    out, err = one(qorvy, "check_hreltlspec -k 0 -i missing.hreltl", d)
    check("The <int> in -k <int>  should be greater than 0: 0\n" not in err, "-i is opened first")
    out, err = one(qorvy, "check_hreltlspec -i bsat.hreltl -o g.smv", d)
    check(not verdict(out) and "RC=0" in out and os.path.exists(os.path.join(d, "g.smv")),
          "-o prints no verdict")
    text = open(os.path.join(d, "g.smv")).read()
    check("delta_time : real;" in text and "FAIRNESS\n\"delta_time>0\"" in text and
          "INIT\ntime_point" in text, "-o writes the discretised form\n" + text)
    out, err = one(qorvy, "check_hreltlspec -o h.smv -k 0 -i bsat.hreltl", d)
    check("RC=1" in out, "-o then -k 0 fails")
    out, err = one(qorvy, "check_hreltlspec -v 2 -i bsat.hreltl", d)
    check("usage: check_hreltlspec" in err and "RC=1" in out, "-v prints the usage")


# ---- 2. random specifications ------------------------------------------------------

class Gen:
    def __init__(self, rng, boolean_only, with_next, wide=0):
        self.rng = rng
        self.bools = ["p", "q", "r"][: rng.randint(1, 3)]
        # Wide specifications: up to 64 variables, where the BDD routes
        # once ran out of memory or time.
        self.bools += ["w%d" % k for k in range(max(0, wide - len(self.bools)))]
        self.enum = not boolean_only and rng.random() < 0.6
        self.rangev = not boolean_only and rng.random() < 0.6
        self.with_next = with_next

    def decls(self):
        s = "VAR\n" + "".join("%s : boolean;\n" % b for b in self.bools)
        if self.enum:
            s += "e : {a, b, c};\n"
        if self.rangev:
            s += "i : 0..3;\n"
        return s

    def atom(self):
        c = [("var", b) for b in self.bools]
        if self.enum:
            c.append(("eq", "e", self.rng.choice("abc")))
        if self.rangev:
            c.append(("lt", "i", self.rng.randint(1, 3)))
        if self.with_next:
            b = self.rng.choice(self.bools)
            c.append(("nexteq", b, self.rng.choice(self.bools)))
        return self.rng.choice(c)

    def wide_formula(self):
        """A flat list over every variable, under G or F."""
        lits = [("var", b) if self.rng.random() < 0.7 else ("not", ("var", b)) for b in self.bools]
        f = lits[0]
        for x in lits[1:]:
            f = (self.rng.choice(["and", "or"]) if self.rng.random() < 0.2 else "and", f, x)
        return (self.rng.choice(["G", "F"]), f)

    def formula(self, depth):
        if depth == 0 or self.rng.random() < 0.25:
            return self.atom()
        ops = ["not", "and", "or", "imp", "G", "F", "U"] + (["X"] if self.with_next else [])
        op = self.rng.choice(ops)
        if op in ("not", "G", "F", "X"):
            return (op, self.formula(depth - 1))
        return (op, self.formula(depth - 1), self.formula(depth - 1))


def text(f):
    k = f[0]
    if k == "var":
        return f[1]
    if k == "eq":
        return "(%s = %s)" % (f[1], f[2])
    if k == "lt":
        return "(%s < %d)" % (f[1], f[2])
    if k == "nexteq":
        return "(next(%s) = %s)" % (f[1], f[2])
    if k == "not":
        return "!(%s)" % text(f[1])
    if k in ("G", "F", "X"):
        return "%s (%s)" % (k, text(f[1]))
    sym = {"and": "&", "or": "|", "imp": "->", "U": "U"}[k]
    return "((%s) %s (%s))" % (text(f[1]), sym, text(f[2]))


def holds(f, run, i, memo):
    """LTL on the hybrid lasso run = (path, steps, loop): X and next(b) = c
    hold only over a discrete step."""
    path, steps, loop = run
    key = (id(f), i)
    if key in memo:
        return memo[key]
    n = len(path)
    succ = lambda j: j + 1 if j + 1 < n else loop
    future = list(range(i, n)) if i < loop else list(range(min(i, loop), n))
    k = f[0]
    s = path[i]
    if k == "var":
        r = s[f[1]] == "TRUE"
    elif k == "eq":
        r = s[f[1]] == f[2]
    elif k == "lt":
        r = int(s[f[1]]) < f[2]
    elif k == "nexteq":
        r = discrete_step(path, steps, i) and path[succ(i)][f[1]] == s[f[2]]
    elif k == "not":
        r = not holds(f[1], run, i, memo)
    elif k == "and":
        r = holds(f[1], run, i, memo) and holds(f[2], run, i, memo)
    elif k == "or":
        r = holds(f[1], run, i, memo) or holds(f[2], run, i, memo)
    elif k == "imp":
        r = (not holds(f[1], run, i, memo)) or holds(f[2], run, i, memo)
    elif k == "X":
        r = discrete_step(path, steps, i) and holds(f[1], run, succ(i), memo)
    elif k == "G":
        r = all(holds(f[1], run, j, memo) for j in future)
    elif k == "F":
        r = any(holds(f[1], run, j, memo) for j in future)
    else:  # U: walk the path from i until every position has been seen
        r, j, seen = False, i, set()
        while j not in seen:
            seen.add(j)
            if holds(f[2], run, j, memo):
                r = True
                break
            if not holds(f[1], run, j, memo):
                break
            j = succ(j)
    memo[key] = r
    return r


def spin_says_sat(d, gen, formulas):
    """spin's answer, or None when it gives none (its translation of some
    formulas grows for many minutes: every step is time-limited)."""
    try:
        return spin_answer(d, gen, formulas)
    except subprocess.TimeoutExpired:
        return None


def spin_answer(d, gen, formulas):
    names = gen.bools
    defs = "".join("#define %s ((v & %d) != 0)\n" % (b, 1 << k) for k, b in enumerate(names))
    ready = 1 << len(names)
    defs += "#define ready ((v & %d) != 0)\n" % ready
    vals = "".join("  :: v = %d\n" % (ready | x) for x in range(1 << len(names)))
    phi = " && ".join("(%s)" % spin_text(f) for f in formulas)
    p = subprocess.run(["spin", "-f", "!ready U (ready && (%s))" % phi], capture_output=True,
                       text=True, cwd=d, timeout=60)
    if p.returncode != 0 or "never" not in p.stdout:
        return None
    with open(os.path.join(d, "m.pml"), "w") as f:
        f.write(defs + "byte v = 0;\nactive proctype m() {\n  do\n" + vals + "  od\n}\n" + p.stdout)
    for cmd in (["spin", "-a", "m.pml"], ["cc", "-DNOREDUCE", "-o", "pan", "pan.c"]):
        if subprocess.run(cmd, capture_output=True, cwd=d, timeout=120).returncode != 0:
            return None
    p = subprocess.run(["./pan", "-a"], capture_output=True, text=True, cwd=d, timeout=120)
    m = re.search(r"errors: (\d+)", p.stdout)
    return None if m is None else int(m.group(1)) > 0


def spin_text(f):
    k = f[0]
    if k == "var":
        return f[1]
    if k == "not":
        return "!(%s)" % spin_text(f[1])
    if k in ("G", "F"):
        return "%s (%s)" % ({"G": "[]", "F": "<>"}[k], spin_text(f[1]))
    sym = {"and": "&&", "or": "||", "imp": "->", "U": "U"}[k]
    return "((%s) %s (%s))" % (spin_text(f[1]), sym, spin_text(f[2]))


# The fair BDD search on a wide random specification (seconds): a hang is a
# failure.
WIDE_LIMIT = 120


def random_specs(qorvy, d, count, seed, until_both=False):
    """until_both: past count while one verdict is still missing (a seed's
    draw), up to four times as many."""
    rng = random.Random(seed)
    have_spin = shutil.which("spin") is not None and shutil.which("cc") is not None
    tally = {"sat": 0, "unsat": 0, "lassos": 0, "spin": 0, "undecided": 0}
    n = -1
    while True:
        n += 1
        if n >= count and (not until_both or min(tally["sat"], tally["unsat"]) > 0 or n >= 4 * count):
            break
        boolean_only = n % 3 == 0
        with_next = n % 3 != 0 and rng.random() < 0.5
        wide = rng.randint(33, 64) if n % 4 == 3 else 0
        gen = Gen(rng, boolean_only, with_next, wide)
        formulas = [gen.formula(3) for _ in range(rng.randint(1, 4))]
        if wide:
            formulas.append(gen.wide_formula())
        # Some specifications are contradictory by construction, in a
        # temporal disguise the engines must see through.
        if len(formulas) < 4 and rng.random() < 0.35:
            later = ("X", ("G", gen.atom())) if gen.with_next else ("F", ("G", gen.atom()))
            formulas.append(("F", ("not", ("or", ("not", formulas[0]), later))))
            formulas.append(("G", ("not", formulas[0])) if rng.random() < 0.5 else ("not", formulas[0]))
        name = "r%d.hreltl" % n
        write(d, name, gen.decls() + "".join("CONSTRAINT %s\n" % text(f) for f in formulas))
        # Over many free variables the fair BDD search once refined its
        # skeletons one pair of states at a time and ran for minutes: on
        # wide specifications it runs apart, under a limit.
        engines = ["bdd", "ic3", "bmc", "fair_bmc"] + ([] if wide else ["fair_bdd"])
        # Each engine in its own session: none answers from what another
        # left behind.
        parts = {e: session(qorvy, ["check_hreltlspec -k 12 -a %s -i %s" % (e, name)], d)[0] for e in engines}
        session(qorvy, ["check_hreltlspec -i %s -o r%d.smv" % (name, n)], d)
        got = {e: (verdict(parts.get(e, "")) or ["none"])[0] for e in engines}
        if wide:
            try:
                o, _ = one(qorvy, "check_hreltlspec -k 12 -a fair_bdd -i %s" % name, d, timeout=WIDE_LIMIT)
                got["fair_bdd"] = (verdict(o) or ["none"])[0]
            except subprocess.TimeoutExpired:
                got["fair_bdd"] = "no answer within %d s" % WIDE_LIMIT
            check(got["fair_bdd"] == got["bdd"], "fair_bdd answers on a wide specification: %s, bdd %s\n%s"
                  % (got["fair_bdd"], got["bdd"], open(os.path.join(d, name)).read()))
        where = "%s: %s\n%s" % (name, got, open(os.path.join(d, name)).read())
        # bdd decides; the fair-path searches and IC3 may stop undecided
        # (a bound or a skeleton limit) but never contradict it.
        check(got["bdd"] in ("satisfiable", "unsatisfiable"), "bdd undecided " + where)
        for e in ("fair_bdd", "fair_bmc", "ic3"):
            if e not in got:
                continue
            check(got[e] in (got["bdd"], "unknown"), "complete engines disagree " + where)
            tally["undecided"] += got[e] == "unknown"
        sat = got["bdd"] == "satisfiable"
        tally["sat" if sat else "unsat"] += 1
        # A contradiction simplifies to FALSE before any engine runs.
        check(got["bmc"] in ("satisfiable", "bounded unsatisfiable", "unsatisfiable"), "bmc verdict %s" % where)
        check(got["bmc"] != "unsatisfiable" or not sat, "bmc contradicts bdd %s" % where)
        check(not (got["bmc"] == "satisfiable" and not sat), "bmc finds a witness of an "
              "unsatisfiable specification %s" % where)
        names = gen.bools + (["e"] if gen.enum else []) + (["i"] if gen.rangev else [])
        for e in ("bdd", "ic3", "bmc"):
            if got[e] != "satisfiable":
                continue
            runs = lassos(parse_trace(parts[e]))
            check(runs != [], "%s shows no lasso %s" % (e, where))
            ok = False
            for run in runs:
                try:
                    ok = ok or (hybrid_run(*run, names) and all(holds(f, run, 0, {}) for f in formulas))
                except (KeyError, ValueError):
                    pass
            check(ok or not runs, "%s lasso violates a constraint %s\n%s" % (e, where, parts[e]))
            tally["lassos"] += 1 if ok else 0
        # The written model, read back: the negated conjunction of its
        # constraints fails exactly when they can be met. Only the sign of
        # delta_time matters here.
        written = open(os.path.join(d, "r%d.smv" % n)).read()
        body, _, specs = written.partition("LTLSPEC\n")
        specs = [x.strip() for x in ("LTLSPEC\n" + specs).split("LTLSPEC\n") if x.strip()]
        body = body.replace("delta_time : real;", "delta_time : 0..1;")
        write(d, "r%d_b.smv" % n, body + "LTLSPEC !(%s)\n" % " & ".join("(%s)" % x for x in specs))
        out2, err2 = session(qorvy, ["read_model -i r%d_b.smv" % n, "go", "check_ltlspec"], d)
        m = re.search(r"-- specification .* is (true|false)", out2)
        check(m is not None and (m.group(1) == "false") == sat,
              "-o file read back %s\n%s%s" % (where, out2[-500:], err2[-500:]))
        if have_spin and boolean_only and not wide:
            s = spin_says_sat(d, gen, formulas)
            if s is not None:
                tally["spin"] += 1
                check(s == sat, "spin disagrees (%s) %s" % (s, where))
    print("random specifications:", tally)
    return tally


# ---- 3. the language -----------------------------------------------------------------

LANG = [
    # (text, accepted, expected error text)
    ("", True, None),
    ("VAR", True, None),
    ("IVAR", True, None),
    ("FROZENVAR", False, 'at token "": syntax error'),
    ("VAR Fa : boolean; CONSTRAINT Fa", True, None),
    ("VAR a : boolean; CONSTRAINT F a", True, None),
    ("VAR x-1 : boolean; CONSTRAINT x-1", True, None),
    ("VAR a : boolean; b : boolean; c : boolean;\nCONSTRAINT a -> b -> c", True, None),
    ("VAR a : boolean; b : boolean; c : boolean;\nCONSTRAINT a U b U c", True, None),
    ("# 12\nVAR a : boolean; CONSTRAINT a xor a", False, 'line 12: at token "xor": syntax error'),
    ("#12\nVAR a : boolean;", False, "Unexpected preprocessor directive"),
    ("VAR w : word[8]; CONSTRAINT w = 0ub8_11", True, None),
    ("VAR w : word[8]; CONSTRAINT w = 0Ub8_11", False, "syntax error"),
    ("VAR a : boolean; b : boolean;\nCONSTRAINT case a & b : 1; esac = 1", False,
     'line 2: at token "&": syntax error'),
    ("VAR c : boolean; a : 0..3; b : 0..3;\nCONSTRAINT case c : a + b; esac = 1", False,
     'at token "+": syntax error'),
    ("VAR a : 0..3;\nCONSTRAINT case a = 1 : 2; TRUE : 0; esac = 2", True, None),
    ("VAR a : boolean; DEFINE d := (a);", False, 'at token "(": syntax error'),
    ("VAR a : 0..3; b : 0..3; c : 0..3; DEFINE d := a + b;", False, 'at token "+": syntax error'),
    ("VAR a : 0..3; b : 0..3; c : 0..6; DEFINE d := c = a + b; CONSTRAINT d", True, None),
    ("VAR x : boolean;\nCONSTRAINT x = 1", False,
     "Type Checking Error at line 2.\nOffending expression is:\nx = 1\nLeft type is boolean and right type is integer"),
    ("VAR x : boolean; x : boolean;", False, "redefining variable: x"),
    ("VAR a : boolean;\nDEFINE d := e;\ne := d;\nCONSTRAINT d", False, "line 2: circular definition of d\n"),
    ("VAR a : boolean; DEFINE d := a; e := f; f := g; g := e; CONSTRAINT d", False, "circular definition of e\n"),
    ("VAR i : 0..3;\nCONSTRAINT i < 4294967296", False, "line 2: integer constant out of range: 4294967296"),
    ("VAR i : integer;\n\nCONSTRAINT i < 2147483648", False, "line 3: integer constant out of range: 2147483648"),
    ("VAR i : integer; CONSTRAINT i < 2147483647", True, None),
    ("VAR e : {s, t}; CONSTRAINT e = 1", False, "Type Checking Error"),
    ("VAR e : {0, s}; CONSTRAINT e = 1", True, None),
    ("VAR e : {0, s}; CONSTRAINT e < 1", False, "Type Checking Error"),
    ("VAR a : boolean; CONSTRAINT a @ a", False, 'illegal character : "@"'),
    ("VAR a : boolean; CONSTRAINT a & ", False, "syntax error"),
    # The HRELTL printer in a type error: der(c) ends with a blank.
    ("VAR c : continuous; b : boolean;\nCONSTRAINT der(c) = b", False,
     "Offending expression is:\nder(c)  = b\nLeft type is continuous and right type is boolean"),
    ("VAR c : continuous; p : boolean;\nCONSTRAINT time_until(p) > c", True, None),
    ("VAR c : continuous;\nCONSTRAINT G (der(c) <= 2 & c < 5)", True, None),
    ("VAR p : boolean;\nCONSTRAINT time_until(p) > 1.5 & STEP", True, None),
    ("VAR c : continuous; b : boolean;\nCONSTRAINT G (der(c) <= b)", False, "Type Checking Error"),
    ("VAR c : continuous;\nCONSTRAINT G (der(c) = TRUE)", False, "Type Checking Error"),
    ("VAR p : boolean; q : boolean;\nCONSTRAINT p W q | (p V q) | (p T q) | (O p) | (H p) | (Y p) | p S q", True, None),
]


# Declarations too large to encode: refused with a message before anything
# is made for them (a range of 2*10^9 values used to run the process out of
# memory), with every algorithm.
SIZES = [
    ("VAR x : 0..2000000000;\nCONSTRAINT x > 5", "line 1: Range 0..2000000000 of x is too large (at most 1048576 values)"),
    ("VAR b : boolean;\n  a : array 0..100000000 of boolean;\nCONSTRAINT a[0]",
     "line 2: Array size 100000001 of a is too large (at most 100000 elements)"),
    ("VAR a : array 0..1000 of array -5..995 of boolean;\nCONSTRAINT a[0][0]",
     "line 1: Array size 1002001 of a is too large (at most 100000 elements)"),
    ("VAR a : array 0..3 of -2147483647..2147483647;\nCONSTRAINT a[0] = 1",
     "line 1: Range -2147483647..2147483647 of a is too large (at most 1048576 values)"),
    ("VAR x : 0..1048575; a : array 1..100 of array 1..1000 of boolean;\nCONSTRAINT x > 5 & a[1][1]", None),
]


def sizes(qorvy, d):
    for k, (src, msg) in enumerate(SIZES):
        write(d, "s%d.hreltl" % k, src)
        algs = ["-o s.smv"] + (["", "-a bmc", "-a fair_bdd", "-a ic3"] if msg is not None else [])
        for a in algs:
            o, e = one(qorvy, "check_hreltlspec %s -i s%d.hreltl" % (a, k), d)
            if msg is None:
                check("RC=0" in o, "accepted expected for %r\n%s" % (src, e[-2000:]))
                continue
            check("RC=1" in o and msg in e and "internal error" not in e.lower(),
                  "%s: message %r for %r, got\n%s" % (a, msg, src, e[-2000:]))


def wide_conjunctions(qorvy, d):
    """v0 & ... & vN-1 over N free Booleans: the BDD routes answer past 32
    variables (the fair search's machine ran out of memory at 33)."""
    for n in (33, 64):
        names = ["v%d" % i for i in range(n)]
        decls = "VAR\n" + "".join("%s : boolean;\n" % v for v in names)
        for extra, want in (("", "satisfiable"), (" & F G !v%d" % (n - 1), "satisfiable"),
                            (" & G !v0", "unsatisfiable")):
            write(d, "wide.hreltl", decls + "CONSTRAINT " + " & ".join(names) + extra + "\n")
            for a in ("fair_bdd", "bdd"):
                o, e = one(qorvy, "check_hreltlspec -a %s -i wide.hreltl" % a, d)
                check(verdict(o) == [want], "%s on %d variables%s: %s expected, got %s\n%s"
                      % (a, n, extra, want, verdict(o), e[-1500:]))


def flat_lists(qorvy, d):
    """Long operand lists of one associative operator are no deep nesting;
    real nesting beyond the bound is still refused."""
    names = ["v%d" % i for i in range(64)]
    decls = "VAR\n" + "".join("%s : boolean;\n" % v for v in names)
    ops = [names[k % 64] for k in range(2500)]
    cases = [
        (decls + "CONSTRAINT " + " & ".join(ops), "", "satisfiable"),
        (decls + "CONSTRAINT " + " | ".join(ops) + " & !v0", "", "satisfiable"),
        (decls + "CONSTRAINT (" + " & ".join(ops) + ") & !v63", "", "unsatisfiable"),
        ("VAR c : continuous;\n" + decls[4:] + "CONSTRAINT G (der(c) <= 1) & " + " & ".join(ops), "", "satisfiable"),
        ("VAR i : 0..3;\nCONSTRAINT " + " + ".join("i" for _ in range(2500)) + " = 0", "-o f.smv", None),
        ("VAR r : real;\nCONSTRAINT " + " * ".join("r" for _ in range(2500)) + " = 1", "-o f.smv", None),
    ]
    for k, (src, opt, want) in enumerate(cases):
        write(d, "flat%d.hreltl" % k, src + "\n")
        o, e = one(qorvy, "check_hreltlspec %s -i flat%d.hreltl" % (opt, k), d)
        check("RC=0" in o and "nested deeper" not in e, "flat list %d refused:\n%s" % (k, e[-1500:]))
        if want is not None:
            check(verdict(o) == [want], "flat list %d: %s expected, got %s" % (k, want, verdict(o)))
    # 2100 levels of negation are nesting.
    write(d, "deep.hreltl", "VAR v : boolean;\nCONSTRAINT " + "!(" * 2100 + "v" + ")" * 2100 + "\n")
    o, e = one(qorvy, "check_hreltlspec -o f.smv -i deep.hreltl", d)
    check("RC=1" in o and "expression nested deeper than 2000" in e, "deep nesting accepted:\n%s" % e[-1500:])
    # A flat list whose operand is ill-typed names that operand's node.
    write(d, "flatbad.hreltl", decls + "CONSTRAINT " + " & ".join(ops[:2100]) + " & (v1 = 1) & v2\n")
    o, e = one(qorvy, "check_hreltlspec -o f.smv -i flatbad.hreltl", d)
    check("RC=1" in o and "Left type is boolean and right type is integer" in e, "ill-typed operand:\n%s" % e[-1500:])


def language(qorvy, d):
    cmds = []
    for k, (src, _, _) in enumerate(LANG):
        write(d, "l%d.hreltl" % k, src)
        cmds += ["echo ==%d" % k, "check_hreltlspec -i l%d.hreltl -o l%d.smv" % (k, k), "echo RC=$?"]
    out, err = session(qorvy, cmds, d)
    # Errors go to the error stream, results to the output stream: run each
    # refused case alone to see its message.
    for k, (src, ok, msg) in enumerate(LANG):
        o, e = one(qorvy, "check_hreltlspec -i l%d.hreltl -o l%d.smv" % (k, k), d)
        check(("RC=0" in o) == ok, "accepted=%s expected for %r\n%s" % ("RC=0" in o, src, e))
        if msg is not None:
            check(msg in e, "message %r for %r, got\n%s" % (msg, src, e))
    # Every fixture cut at each byte: an answer, never a crash.
    cmds = []
    n = 0
    for k, (src, _, _) in enumerate(LANG + [(SPEC_INT, True, None), (SPEC_BOOL_UNSAT, True, None)]):
        for cut in range(len(src)):
            write(d, "c%d.hreltl" % n, src[:cut])
            cmds.append("check_hreltlspec -i c%d.hreltl -o c.smv" % n)
            n += 1
    session(qorvy, cmds, d)
    # The same file twice: the same line numbers.
    write(d, "twice.hreltl", "VAR a : boolean;\n\nCONSTRAINT a &\n")
    o, e = session(qorvy, ["check_hreltlspec -i twice.hreltl", "check_hreltlspec -i twice.hreltl"], d)
    check(e.count("line 4: at token") == 2 or e.count("line 3: at token") == 2,
          "same line both times\n" + e)


# ---- 3. continuous time ------------------------------------------------------------

SPEC_CONT = """VAR
c : continuous;
b : boolean;
CONSTRAINT G (der(c) <= 2 & c < 5)
"""


def cont_lasso_ok(out):
    """SPEC_CONT on the shown lasso of the discretised run: c below 5, its
    change over a time elapse at most twice the time, b and c kept over...
    b only (c evolves)."""
    for path, steps, loop in lassos(parse_trace(out)):
        n = len(path)
        try:
            val = lambda t: float(eval(t.replace("f'", "").replace("/", "/")))
            ok = all(val(path[i]["c"]) < 5 for i in range(n))
            for i in range(n):
                j = i + 1 if i + 1 < n else loop
                dt = val(steps[i].get("delta_time", "0"))
                if dt > 0:
                    ok = ok and val(path[j]["c"]) - val(path[i]["c"]) <= 2 * dt
            ok = ok and hybrid_run(path, steps, loop, ["b"])
        except (KeyError, ValueError, SyntaxError, ZeroDivisionError):
            ok = False
        if ok:
            return True
    return False


def squash(t):
    return re.sub(r"\s+", " ", t)


def hybrid(qorvy, d):
    write(d, "cont.hreltl", SPEC_CONT)
    write(d, "contu.hreltl", SPEC_CONT + "CONSTRAINT F (c > 7)\n")
    out, err = one(qorvy, "check_hreltlspec -i cont.hreltl -o cont.smv", d)
    t = open(os.path.join(d, "cont.smv")).read()
    n = '"next(c) - c <= 2 * delta_time"'
    for want in ["VAR\n", "%s : boolean;" % n, "time_point : boolean;", "c : real;", "b : boolean;",
                 "IVAR\ndelta_time : real;", '"delta_time>0":=delta_time > 0;', '"delta_time=0":=delta_time = 0;',
                 '"c = 5":=c = 5;', '"c < 5":=c < 5;', '"c != 5":=c != 5;', '"c >= 5":=c >= 5;',
                 '"c <= 5":=c <= 5;', '"c > 5":=c > 5;', "INIT\ntime_point\n",
                 'TRANS\n("delta_time>0" -> (%s <-> next(c) - c <= 2 * delta_time))' % n,
                 'TRANS\n((!time_point & "delta_time>0") -> ("c = 5" -> next("c = 5")))',
                 'TRANS\n((time_point & "delta_time>0") -> (next("c = 5") -> "c = 5"))',
                 'TRANS\n("delta_time>0" -> (("c < 5" -> next("c <= 5")) & ("c > 5" -> next("c >= 5"))))',
                 'TRANS\n((time_point & ("delta_time=0" & next(time_point))) | ((time_point & ("delta_time>0" & '
                 'next((!time_point)))) | (!time_point & ("delta_time>0" & next(time_point)))))',
                 'TRANS\n("delta_time>0" -> next(b) = b)', 'FAIRNESS\n"delta_time>0"\n',
                 'LTLSPEC\n G (%s & "c < 5")' % n]:
        check(want in t, "discretised text lacks %r\n%s" % (want, t))
    check("next(c) = c" not in t, "no frame condition for the continuous variable\n" + t)
    # The same model read back decides as the check.
    out, err = session(qorvy, ["read_model -i cont.smv", "go_zolv", "zolv_check_ltlspec_bmc -k 4"], d)
    check(re.search(r"specification .* is false", out) is not None, "cont.smv read back has runs\n" + out[-800:])
    out, err = session(qorvy, ["check_hreltlspec -i cont.hreltl", "check_hreltlspec -a bdd -i cont.hreltl",
                               "check_hreltlspec -a bdd -i contu.hreltl", "check_hreltlspec -i contu.hreltl",
                               "check_hreltlspec -a fair_bmc -i contu.hreltl",
                               "check_hreltlspec -a ic3 -i contu.hreltl"], d)
    v = verdict(out)
    check(v == ["satisfiable", "unknown", "unsatisfiable", "bounded unsatisfiable", "unsatisfiable",
                "unsatisfiable"], "continuous verdicts %s" % v)
    o1, _ = one(qorvy, "check_hreltlspec -i cont.hreltl", d)
    check(cont_lasso_ok(o1), "continuous lasso\n" + o1[-3000:])

    # time_until: a lemma per event, one per pair of relations (LE, EQUAL).
    write(d, "tu.hreltl", "VAR\na : boolean;\nb : boolean;\nCONSTRAINT G (time_until(a) <= 5)\n"
                          "CONSTRAINT G (time_until(b) = 2)\nCONSTRAINT F (!(time_until(a) < 3))\n")
    out, err = session(qorvy, ["set verbose_level 4", "check_hreltlspec -a bdd -i tu.hreltl"], d)
    dump = squash(err.split("Added the time_until lemmas in the hreltl specification:", 1)[-1].split(
        "Rewritten the time_until operator", 1)[0])
    dump = dump.split("hreltl_rewrite_event_clock_operators:", 1)[0]
    lemmas = re.findall(r"LTLSPEC (.*?)(?= LTLSPEC|$)", dump)
    per_event = [l for l in lemmas if re.match(r"G \(time_until\((a|b)\) >= 0 <-> F \1\)", l.strip())]
    check(len(per_event) == 2, "one lemma per event %s" % lemmas)
    pair = [l for l in lemmas if " U " in l]
    # Collected as b = 2, a <= 5, a >= 3 (the negated a < 3). (EQUAL, LE)
    # gives r = time_until(a) <= 5, s = time_until(a) <= 5 - 2; (GE, EQUAL)
    # r = time_until(a) >= 3 - 2, s = time_until(b) <= 2 - 3; the two
    # relations over a give none.
    check(len(pair) == 2 and
          any("(b & !(time_until(a) <= 3)) | (a & !(time_until(a) <= 5))" in l for l in pair) and
          any("(a & !(time_until(b) <= -1)) | (b & !(time_until(a) >= 1))" in l for l in pair),
          "pair lemmas %s" % pair)
    check(verdict(out) in (["unknown"], ["unsatisfiable"]), "time_until verdict %s" % verdict(out))

    # The bounded search's lines: every length up to the bound, or only the
    # bound with -1; quiet checks (gencon) show witnesses without the
    # header and the found line.
    out, err = session(qorvy, ["set verbose_level 1", "check_hreltlspec -a bmc -k 3 -i bunsat.hreltl",
                               "echo ==exact", "check_hreltlspec -a bmc -k 3 -1 -i bunsat.hreltl"], d)
    first, _, second = out.partition("==exact")
    check(re.findall(r"Considering path of length = (\d) \(over 3\)", first) == ["1", "2", "3"] and
          re.findall(r"Considering path of length = (\d) \(over 3\)", second) == ["3"], "search lines\n" + out)
    write(d, "gq.hreltl", "VAR\na : boolean;\nb : boolean;\nCONSTRAINT G (a -> b)\n")
    out, err = session(qorvy, ["gencon_hreltlspec -i gq.hreltl"], d)
    check(out.count("Trace Description: ZOLV BMC Counterexample") == 5 and "as demonstrated" not in out and
          "fair path" not in out, "quiet witnesses\n" + out[-2000:])

    # A state variable of array type has no step encoding: the check says
    # so, fails, and leaves the state as any failed check.
    write(d, "arr.hreltl", "VAR\nv : array 0..1 of boolean;\nCONSTRAINT G v[0]\n")
    out, err = one(qorvy, "check_hreltlspec -a bdd -i arr.hreltl", d)
    check("not yet implemented" in err and "RC=1" in out, "array state variable\n" + out[-1500:] + err[-1500:])
    out, err = session(qorvy, ["check_hreltlspec -a bdd -i arr.hreltl", "check_hreltlspec -a bdd -i bsat.hreltl"], d)
    check(verdict(out) == ["satisfiable"], "a check after the array refusal\n" + out[-1500:])

    # The progress constraint of the step encoding.
    write(d, "pr.hreltl", "VAR\ne : {u, w};\np : boolean;\nCONSTRAINT G (p -> X (e = u))\n")
    out, err = session(qorvy, ["set verbose_level 4", "check_hreltlspec -a bdd -i pr.hreltl"], d)
    dump = err.split("Added the progress constraint:", 1)[-1].split("Rewritten the defines", 1)[0]
    for want in ['"e = next(e)" : boolean;', 'TRANS\n("e = next(e)" <-> e = next(e))', "step : boolean;",
                 "LTLSPEC\n G ( F !step)", 'LTLSPEC\n G (!step -> "e = next(e)")',
                 "LTLSPEC\n G (!step -> p = next(p))", "LTLSPEC\n G (p -> ( X e = u & step))"]:
        check(want in dump, "progress constraint lacks %r\n%s" % (want, dump))
    check(verdict(out) == ["satisfiable"], "progress constraint verdict %s" % verdict(out))

    # The SMT-LTL translation: two abstraction variables and an all-SAT
    # constraint that admits no state with both.
    write(d, "ab.hreltl", "VAR\ni : integer;\nCONSTRAINT G (i > 0 & i < 0)\n")
    out, err = session(qorvy, ["set verbose_level 4", "check_hreltlspec -a bdd -i ab.hreltl"], d)
    dump = err.split("Translated SMT-LTL predicates:", 1)[-1].split("Parsing file", 1)[0]
    check('"__i > 0__" : boolean;' in dump and '"__i < 0__" : boolean;' in dump and dump.count(": boolean;") == 2,
          "two abstraction variables\n" + dump)
    allsat = [l for l in dump.splitlines() if l.strip().startswith("G") and "|" in l]
    check(len(allsat) == 1, "one all-SAT constraint\n" + dump)
    if allsat:
        # Every disjunct of the all-SAT constraint negates one of the two.
        disj = allsat[0].split("|")
        check(all("!\"__i > 0__\"" in x or "!\"__i < 0__\"" in x for x in disj), "all-SAT forbids both\n" + dump)
    check(verdict(out) == ["unsatisfiable"], "abstraction inconsistent %s" % verdict(out))
    # The exact abstraction of a consistent one is a witness.
    write(d, "ab2.hreltl", "VAR\ni : integer;\nCONSTRAINT G (i > 0) & F (i > 3) & F (i < 2)\n")
    out, err = one(qorvy, "check_hreltlspec -a bdd -i ab2.hreltl", d)
    check(verdict(out) == ["satisfiable"], "exact abstraction %s" % verdict(out))
    # Through time and next it is an abstraction only.
    write(d, "ab3.hreltl", "VAR\ni : integer;\nCONSTRAINT G (i > 0 & X (i < 0))\n")
    out, err = one(qorvy, "check_hreltlspec -a bdd -i ab3.hreltl", d)
    check(verdict(out) in (["unknown"], ["unsatisfiable"]), "abstraction with X %s" % verdict(out))


# ---- the engines on the other kinds of variables -----------------------------------

# (name, text, the verdict where decided): conclusive answers of all five
# engines must be this one (bmc's bounded one counts for unsatisfiable).
KINDS = [
    ("word", "VAR w : word[4];\nCONSTRAINT G (w = 0ub4_1)\n", "satisfiable"),
    ("real", "VAR r : real;\nCONSTRAINT G (r > 0.5) & F (r < 0.7)\n", "satisfiable"),
    ("realneg", "VAR r : real;\nCONSTRAINT G (r > 0.5) & F (r < 0.2)\n", "unsatisfiable"),
    ("frozen", "FROZENVAR f : integer;\nVAR i : integer;\nCONSTRAINT G (i > f) & F (i < 0)\n", "satisfiable"),
    ("event", "VAR e : event; c : continuous;\nCONSTRAINT G (e -> c = 0) & G F e\n", "satisfiable"),
    ("nextbool", "VAR p : boolean; q : boolean;\nCONSTRAINT G (next(p) = q) & G F p\n", "unsatisfiable"),
    ("defder", "VAR c : continuous;\nDEFINE d := der(c) <= 1;\nCONSTRAINT G (d & c < 3)\n", "satisfiable"),
    ("tu", "VAR a : boolean; b : boolean;\nCONSTRAINT G (time_until(a & b) < 2)\nCONSTRAINT G F a\n",
     "satisfiable"),
]


def kinds(qorvy, d):
    engines = ["bdd", "fair_bdd", "bmc", "fair_bmc", "ic3"]
    for name, src, want in KINDS:
        write(d, "k_%s.hreltl" % name, src)
        cmds = []
        for e in engines:
            cmds += ["echo ==%s" % e, "check_hreltlspec -k 8 -a %s -i k_%s.hreltl" % (e, name)]
        out, err = session(qorvy, cmds, d)
        parts = dict(re.findall(r"==(\w+)\s*\n(.*?)(?=qorvy > ==|\Z)", out, re.S))
        got = {e: (verdict(parts.get(e, "")) or ["none"])[0] for e in engines}
        for e, v in got.items():
            ok = v in (want, "unknown", "none") or (v == "bounded unsatisfiable" and want == "unsatisfiable")
            check(ok, "%s on %s: %s (expected %s)\n%s" % (e, name, v, want, src))
        check(got["bmc"] != "none", "bmc answers on %s" % name)


def hybrid_random(qorvy, d, count, seed):
    """Random continuous specifications (derivatives, time_until, next of a
    continuous variable): the engines' conclusive answers never contradict
    each other. A search that runs past its time counts as undecided (the
    proofs over real time need not end)."""
    rng = random.Random(seed)

    def atom():
        r = rng.random()
        if r < 0.3:
            return rng.choice(["p", "q"])
        if r < 0.55:
            return "c %s %d" % (rng.choice(["<", ">", "<=", ">="]), rng.randint(-2, 5))
        if r < 0.75:
            return "der(c) %s %d" % (rng.choice(["<=", ">=", "="]), rng.randint(-2, 2))
        if r < 0.9:
            return "time_until(p) %s %d" % (rng.choice(["<", ">", "<=", ">="]), rng.randint(0, 4))
        return "c = next(c)"

    def form(depth):
        if depth == 0 or rng.random() < 0.3:
            return "(%s)" % atom()
        op = rng.choice(["!", "&", "|", "->", "G", "F", "U", "X"])
        if op in ("!", "G", "F", "X"):
            return "%s (%s)" % (op, form(depth - 1))
        return "((%s) %s (%s))" % (form(depth - 1), op, form(depth - 1))

    for n in range(count):
        src = "VAR\nc : continuous;\np : boolean;\nq : boolean;\n" + "".join(
            "CONSTRAINT %s\n" % form(2) for _ in range(rng.randint(1, 3)))
        write(d, "hr%d.hreltl" % n, src)
        got = {}
        for e in ("bdd", "fair_bdd", "bmc", "fair_bmc", "ic3"):
            try:
                p = subprocess.run([qorvy, "-int"], input="check_hreltlspec -k 8 -a %s -i hr%d.hreltl\nquit\n" % (e, n),
                                   capture_output=True, text=True, cwd=d, timeout=60)
            except subprocess.TimeoutExpired:
                got[e] = "timeout"
                continue
            check("Sanitizer" not in p.stderr and "internal error" not in p.stderr.lower(),
                  "%s on hr%d crashed\n%s" % (e, n, p.stderr[-1500:]))
            got[e] = (verdict(p.stdout) or ["none"])[0]
        sat = [e for e, v in got.items() if v == "satisfiable"]
        unsat = [e for e, v in got.items() if v in ("unsatisfiable", "valid")]
        check(not (sat and unsat), "hybrid engines contradict each other %s\n%s" % (got, src))
        check(got["bmc"] in ("satisfiable", "bounded unsatisfiable", "unsatisfiable", "unknown", "valid"),
              "bmc on hr%d: %s" % (n, got["bmc"]))


# ---- 4. state ----------------------------------------------------------------------

def state(qorvy, d):
    write(d, "m.smv", "MODULE main\nVAR v : boolean;\nLTLSPEC G v\n")
    write(d, "bad.hreltl", "VAR x : boolean;\nCONSTRAINT x = 1\n")
    out, err = session(qorvy, ["read_model -i m.smv", "check_hreltlspec -i bunsat.hreltl",
                               "check_ltlspec"], d)
    check(verdict(out) == ["unsatisfiable"], "check after read_model %s" % verdict(out))
    check("must be read" in err or "read_model" in err, "model gone after the check\n" + err)
    out, err = session(qorvy, ["read_model -i m.smv", "go", "check_hreltlspec -i bsat.hreltl",
                               "check_hreltlspec -i bsat.hreltl", "check_hreltlspec -i bad.hreltl",
                               "check_hreltlspec -i bunsat.hreltl", "echo ==after", "check_ltlspec"], d)
    check(verdict(out) == ["satisfiable", "satisfiable", "unsatisfiable"],
          "checks in a row %s" % verdict(out))
    check("The hierarchy has already been flattened.\nThe variables appear to be already built." in err,
          "built-state messages\n" + err)
    tail = err.split("Type Checking Error")[-1]
    check("must be read" in tail or "read_model" in tail, "model gone after the checks that followed go\n" + err[-1500:])


# ---- 5. generated constraints and functional dependency -------------------------

def gencon_fundep(qorvy, d):
    write(d, "gc.hreltl", "VAR\na : boolean;\nb : boolean;\nCONSTRAINT G (a -> b)\n")
    write(d, "gc2.hreltl", "VAR\na : boolean;\nb : boolean;\nCONSTRAINT G (a -> b)\nCONSTRAINT G !a\n")
    write(d, "fd.hreltl", "VAR\no : boolean;\nu : boolean;\nIVAR\ni : boolean;\n"
                          "CONSTRAINT G (next(o) <-> i)\n")
    # The verdicts go to the logger (the error stream).
    out, first = session(qorvy, ["gencon_hreltlspec -i gc.hreltl"], d)
    session(qorvy, ["gencon_hreltlspec -i gc2.hreltl -o t.txt"], d)
    checked = re.findall(r"Checking: (.*?) \nGenerated from: (.*) (\d)\n", first)
    got = sorted((f.strip(), o.strip(), r) for f, o, r in checked)
    want = sorted([("F a", "G (a -> b)", "2"), ("F a = TRUE", "a", "1"), ("F a = FALSE", "a", "1"),
                   ("F b = TRUE", "b", "1"), ("F b = FALSE", "b", "1")])
    norm = lambda rows: [(re.sub(r"\s+", " ", f), re.sub(r"\s+", " ", o), r) for f, o, r in rows]
    check(norm(got) == norm(want), "gencon conditions %s" % got)
    check(first.count("is consistent with the specification") == 5, "all consistent\n" + first)
    table = open(os.path.join(d, "t.txt")).read()
    check(table.startswith("CONSTRAINT ; GENERATED FROM ; RULE ; CONSISTENT\n"), "table header")
    row = [l for l in table.splitlines() if re.match(r"^\s*F a ;", l)]
    check(len(row) == 1 and row[0].endswith("NO "), "F a is NO in the table\n" + table)
    row = [l for l in table.splitlines() if "F b = FALSE" in l]
    check(len(row) == 1 and row[0].endswith("yes"), "F b = FALSE is yes\n" + table)
    # A continuous state variable gives G (c > 0): here c must stay below 1.
    write(d, "gcc.hreltl", "VAR\nc : continuous;\nCONSTRAINT G (c < 1)\n")
    out, log = session(qorvy, ["gencon_hreltlspec -i gcc.hreltl"], d)
    check(re.search(r"Checking:\s+G c > 0 \nGenerated from: c 1\n", log) is not None and
          re.search(r"Result:\s*G c > 0 is consistent with the specification", log) is not None,
          "continuous rule 1\n" + log[-1500:])
    o, out = session(qorvy, ["fundep_hreltlspec -e i -c o -i fd.hreltl",
                             "fundep_hreltlspec -e i -c u -i fd.hreltl"], d)
    check("\no is deterministically determined with i\n" in out, "o determined by i\n" + out)
    check("\nu is NOT deterministically determined with i\n" in out, "u not determined\n" + out)
    o, e = one(qorvy, "fundep_hreltlspec -e i -c a -c b -i fd.hreltl", d)
    check("usage: fundep_hreltlspec" in e and "RC=1" in o, "-c twice is usage")
    for bad, msg in (("-e zz -c o", "Wrong input: event variable zz does not exist."),
                     ("-e i -c zz", "Wrong input: control variable zz does not exist.")):
        o, e = one(qorvy, "fundep_hreltlspec %s -i fd.hreltl" % bad, d)
        check(msg in e and "RC=1" in o, "fundep message %s\n%s" % (msg, e))


# fair_bmc at -k 12 under a limit, against bdd. On the contradiction the
# skeleton search excluded one pair of states at a time and its interpolation
# queries, repeated at every bound, ran for more than ten minutes.
FAIR_BMC_CASES = [
    ("((X ((next(p) = p))) U ((((((i < 3)) U (p))) U (G ((next(p) = p))))))",
     "F (!(((!(((X ((next(p) = p))) U ((((((i < 3)) U (p))) U (G ((next(p) = p)))))))) | "
     "(X (G ((next(p) = p)))))))",
     "!(((X ((next(p) = p))) U ((((((i < 3)) U (p))) U (G ((next(p) = p)))))))"),
    ("((X ((next(p) = p))) U ((((((i < 3)) U (p))) U (G ((next(p) = p))))))",
     "F (p & i = 2) & G F !p"),
]


def fair_bmc_limits(qorvy, d):
    for n, constraints in enumerate(FAIR_BMC_CASES):
        name = write(d, "fb%d.hreltl" % n, "VAR\np : boolean;\ni : 0..3;\n" +
                     "".join("CONSTRAINT %s\n" % c for c in constraints))
        want = (verdict(one(qorvy, "check_hreltlspec -a bdd -i %s" % name, d)[0]) or ["none"])[0]
        check(want in ("satisfiable", "unsatisfiable"), "bdd undecided on %s" % name)
        try:
            got = (verdict(one(qorvy, "check_hreltlspec -k 12 -a fair_bmc -i %s" % name, d, timeout=120)[0])
                   or ["none"])[0]
        except subprocess.TimeoutExpired:
            got = "no answer within 120 s"
        check(got == want, "fair_bmc -k 12 on %s: %s, bdd %s" % (constraints, got, want))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--specs", type=int, default=12)
    ap.add_argument("--seed", type=int, default=116)
    a = ap.parse_args()
    if os.environ.get("QORVY_SWEEPS"):
        a.specs *= 20
    d = tempfile.mkdtemp(prefix="hreltl_")
    try:
        user_path(a.qorvy, d)
        hybrid(a.qorvy, d)
        kinds(a.qorvy, d)
        language(a.qorvy, d)
        sizes(a.qorvy, d)
        flat_lists(a.qorvy, d)
        wide_conjunctions(a.qorvy, d)
        state(a.qorvy, d)
        gencon_fundep(a.qorvy, d)
        fair_bmc_limits(a.qorvy, d)
        tally = random_specs(a.qorvy, d, a.specs, a.seed, until_both=True)
        check(tally["sat"] > 0 and tally["unsat"] > 0, "both verdicts met")
        # This seed's fourth specification (49 Booleans, a flat list under F)
        # took the fair BDD search minutes.
        random_specs(a.qorvy, d, 4, 124)
        hybrid_random(a.qorvy, d, max(2, a.specs // 3), 4)
    finally:
        shutil.rmtree(d, ignore_errors=True)
    return FAIL.result(passed=False)


if __name__ == "__main__":
    sys.exit(main())
