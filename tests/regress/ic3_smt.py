#!/usr/bin/env python3
"""IC3 on infinite-state models end to end on the real binary.

  - the shell texts of check_invar_ic3, check_ltlspec_klive and
    check_property_as_invar_ic3 on an integer/real model: engine choice
    without -i, the warnings, -v, -k, the "IC3 smt counterexample" trace
    (replayed by execute_traces -e smt), the theory check;
  - counterexamples over inputs that nothing reads, at the initial state,
    later and as lassos, replayed (the AIGER route's too);
  - write_vmt_model: its switches and failures, every file read by z3;
  - verdicts of check_invar_ic3 on random integer/real models against z3's Horn
    engine on a CHC encoding this script writes from its own model (skipped
    without z3); the model's write_vmt_model file stating the same init,
    trans and property (quantifier-free z3 calls), and z3's Horn engine on a
    CHC encoding written from it never contradicting the model's answer
    (it may give up on a file, not on most); every counterexample replayed
    by the SMT trace executor;
  - on random finite models check_invar_ic3 -i against the AIGER route and
    the BDD check_invar;
  - on the random array models of zolv_arrays.py (integer- and
    word-indexed arrays), which the IC3 commands refuse, the
    write_vmt_model files through the engine driver and the portfolio
    child against the explicit search;
  - the SMT portfolio (-Y) with the shipped zolv-ic3-portfolio against the
    in-process verdicts and z3, and with fake children the protocol's
    failures;
  - with the engine driver, each invariant found re-checked by three z3
    calls (Init -> Inv, Inv & T -> Inv', Inv -> P), on the encoded system
    when the invariant names a variable the engine's encoding added.

  ic3_smt.py --qorvy PATH [--models N] [--portfolio PATH] [--driver PATH] [--seed S]
"""
import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qorvy_session  # noqa: E402

QORVY = None
PORTFOLIO = None
DRIVER = None
CHECKS = qorvy_session.Counted(cut=3000, shown=None)
Z3 = shutil.which("z3")
DONE = re.compile(r"Trace execution completed succesfully\((\d+) steps performed\)|"
                  r"Trace \d+ execution completed successfully\.\n(\d+) steps performed")


check = CHECKS.check


def run(lines, cwd, stop=False):
    return qorvy_session.run(QORVY, lines, cwd=cwd, stop=stop, timeout=600)


def write(d, name, text):
    p = os.path.join(d, name)
    with open(p, "w") as f:
        f.write(text)
    return p


def verdicts(out):
    res = []
    for m in re.finditer(r"^-- (invariant|LTL specification) (.*?)\s+is (true|false|unknown)$", out, re.M):
        res.append((m.group(2).strip(), {"true": True, "false": False, "unknown": None}[m.group(3)]))
    return res


FIRST = """MODULE main
VAR x : integer; y : real;
INIT x = 0
TRANS next(x) = x + 1 | next(x) = x
INVARSPEC x >= 0
INVARSPEC x < 5
"""

DEEP = """MODULE main
VAR x : integer;
INIT x = 0
TRANS next(x) = x + 1
INVARSPEC x < 40
"""

# G F x = 0 fails on a fair lasso (x stays at 1 with b and c true); G F b
# holds only under the justice constraints.
JUSTICE = """MODULE main
VAR x : integer; b : boolean; c : boolean;
INIT x = 0
TRANS next(x) = x + 1 | next(x) = 0 | next(x) = x
JUSTICE b
JUSTICE c
LTLSPEC G F x = 0
LTLSPEC G F b
LTLSPEC G F (b & c)
"""

# m copies whether a free real (state or input) was positive: a lasso keeps
# it positive, so F G !m fails, and so does the implication from a
# fairness over the input. K-liveness under implicit abstraction claimed
# both true; these real models are proved concretely.
FREE_REAL = """MODULE main
VAR x : real; m : boolean; b : boolean;
IVAR i : real;
TRANS next(m) <-> x > 0
LTLSPEC F G !m
LTLSPEC (G F (i > 0)) -> G !b
"""

WORDS = """MODULE main
VAR w : unsigned word[4];
INIT w = 0ud4_0
TRANS next(w) = w + 0ud4_1
INVARSPEC w != 0ud4_9
"""


def last_state_value(out, var):
    val = None
    for m in re.finditer(r"^\s+%s = (\S+)$" % re.escape(var), out, re.M):
        val = m.group(1)
    return val


def shell_texts(d):
    write(d, "first.smv", FIRST)
    go = ["read_model -i first.smv", "go_zolv"]
    r = run(go + ["check_invar_ic3"], d)
    v = verdicts(r.out)
    check(v == [("x >= 0", True), ("x < 5", False)], "first model verdicts", r.out + r.err)
    check("IC3 smt counterexample" in r.out, "trace description", r.out)
    check(last_state_value(r.out, "x") == "5", "last state has x = 5", r.out)

    r = run(go + ["check_invar_ic3 -g"], d)
    check("Warning: ignoring any option in {-O,-a,-g} which work only with finite domains" in r.err,
          "-g warning", r.err)
    check(verdicts(r.out) == [("x >= 0", True), ("x < 5", False)], "-g verdicts", r.out)
    r = run(go + ["check_invar_ic3 -x -n 0"], d)
    check("Warning: ignoring option -x works only with finite domains" in r.err, "-x warning", r.err)
    r = run(go + ["check_property_as_invar_ic3 -O 1 -n 0"], d)
    check("Warning: ignoring any option in {-O,-g} which work only with finite domains" in r.err,
          "as-invar warning", r.err)
    check(verdicts(r.out) == [("x >= 0", True)], "as-invar verdict", r.out)

    r = run(go + ["check_invar_ic3 -Y"], d)
    check("zolv_ic3 portfolio executable '' not found" in r.err and verdicts(r.out) == [], "-Y without executable",
          r.out + r.err)

    # LTL properties shaped like invariants are rewritten; the others skipped.
    r = run(go + ['check_property_as_invar_ic3 -L "G x >= 0"', 'check_property_as_invar_ic3 -L "F x > 2"',
                  'check_property_as_invar_ic3 -L "G x < 3"'], d)
    check([b for _, b in verdicts(r.out)] == [True, None, False], "as-invar LTL verdicts", r.out + r.err)
    check("cannot be converted into INVARSPEC. Skipping it." in r.err, "as-invar skip message", r.err)
    check(last_state_value(r.out, "x") == "3", "G x < 3 trace ends at x = 3", r.out)

    # The trace replays on the SMT executor.
    r = run(go + ["check_invar_ic3 -n 1", "execute_traces -e smt 1"], d)
    done = [a or b for a, b in DONE.findall(r.out)]
    check(len(done) == 1, "trace replayed by the SMT executor", r.out + r.err)
    # The bounds searched are progress, printed with -v only (below).
    check("no proof or counterexample found" not in r.out, "no bound lines at verbosity 0", r.out)

    r = run(go + ["check_invar_ic3 -v 1 -n 1"], d)
    check("Checking invariant properties via internal zolvic3 library" in r.out + r.err, "-v 1 log", r.out + r.err)
    check(re.search(r"-- no proof or counterexample found with bound \d+", r.out) is not None, "bound lines", r.out)

    write(d, "deep.smv", DEEP)
    r = run(["read_model -i deep.smv", "go_zolv", "check_invar_ic3 -k 2"], d)
    check("Maximum bound reached" in r.out and "  is unknown" in r.out, "-k 2 bound reached", r.out + r.err)

    # Without go_zolv.
    r = run(["read_model -i first.smv", "go", "check_invar_ic3"], d)
    check("SMT model not built. Use the 'go_zolv' command." in r.err, "SMT model required", r.out + r.err)

    # LTL: with -i the SMT engine decides; without it the Boolean model check stops it.
    r = run(go + ['check_ltlspec_klive -i -p "G F x > 3"'], d)
    check(len(verdicts(r.out)) == 1 and verdicts(r.out)[0][1] is not None, "klive -i decides", r.out + r.err)
    check(verdicts(r.out)[0][1] is False if verdicts(r.out) else False, "G F x > 3 is false (x may stay)", r.out)
    r = run(go + ['check_ltlspec_klive -p "G F x > 3"'], d)
    check(verdicts(r.out) == [], "klive without -i stops", r.out + r.err)
    r = run(go + ['check_ltlspec_klive -i -p "G (x >= 0)"', "show_vars"], d)
    check(verdicts(r.out) == [("G x >= 0", True)] or [b for _, b in verdicts(r.out)] == [True],
          "klive G x >= 0 true", r.out + r.err)

    # Justice constraints become assumptions; no tableau layer is left.
    write(d, "just.smv", JUSTICE)
    r = run(["read_model -i just.smv", "go_zolv", "check_ltlspec_klive -i", "check_ltlspec_klive -i",
             "show_vars"], d)
    vs = [b for _, b in verdicts(r.out)]
    check(vs == [False, True, False] * 2, "justice model verdicts", r.out + r.err)
    check("SPECF" not in r.out and "b : boolean" in r.out, "no tableau variable left", r.out)

    write(d, "free.smv", FREE_REAL)
    r = run(["read_model -i free.smv", "go_zolv", "check_ltlspec_klive -i"], d)
    check([b for _, b in verdicts(r.out)] == [False, False], "free real lassos found", r.out + r.err)

    # Theory check: words need abstraction.
    write(d, "words.smv", WORDS)
    r = run(["read_model -i words.smv", "go_zolv", "check_invar_ic3 -i -a 0"], d)
    check("found unexpected" in r.err and verdicts(r.out) == [], "words refused without abstraction", r.out + r.err)
    r = run(["read_model -i words.smv", "go_zolv", "check_invar_ic3 -i -a 1"], d)
    check("found unexpected" not in r.err, "words accepted with abstraction", r.out + r.err)


# Inputs that the system reads (c) and that nothing reads (the others, one
# of each kind of value): counterexamples at the initial state, after two
# steps and a lasso, through the SMT route on an infinite and a finite
# model and through the AIGER route on the finite one. Every trace names
# every variable and replays.
FREE_INPUTS = """MODULE main
VAR x : integer; e : {red, green};
IVAR c : boolean; u : boolean; n : integer; r : real; w : unsigned word[3]; s : {a, b, d}; k : 0..4;
INIT x = 0 & e = red
TRANS next(x) = (c ? x + 1 : x)
TRANS next(e) = (c ? green : e)
INVARSPEC x != 0
INVARSPEC x < 2
LTLSPEC G F (x = 3)
"""
FREE_INPUTS_FINITE = """MODULE main
VAR x : 0..3; e : {red, green};
IVAR c : boolean; u : boolean; w : unsigned word[3]; s : {a, b, d}; k : 0..4;
ASSIGN init(x) := 0; next(x) := c ? (x + 1) mod 4 : x; init(e) := red; next(e) := c ? green : e;
INVARSPEC x != 0
INVARSPEC x < 2
LTLSPEC G F (x = 3)
"""


def free_inputs(d):
    write(d, "free.smv", FREE_INPUTS)
    write(d, "free_finite.smv", FREE_INPUTS_FINITE)
    smt = ["go_zolv", "check_invar_ic3 -i", "check_ltlspec_klive -i"]
    aig = ["go", "build_boolean_model", "check_invar_ic3", "check_ltlspec_klive"]
    for model, route, engine, executor in (("free.smv", "smt", smt, "smt"), ("free_finite.smv", "smt", smt, "smt"),
                                           ("free_finite.smv", "aiger", aig, "bdd")):
        what = "inputs nothing reads, %s route on %s" % (route, model)
        r = run(["read_model -i " + model] + engine + ["execute_traces -e %s %d" % (executor, t) for t in (1, 2, 3)], d)
        check([b for _, b in verdicts(r.out)] == [False, False, False], what + ": three violations", r.out + r.err)
        steps = [int(a or b) for a, b in DONE.findall(r.out)]
        check(len(steps) == 3 and steps[0] == 0 and steps[1] == 2, what + ": every trace replays (steps %s)" % steps,
              r.out + r.err)


def wide_values(d):
    """A counterexample whose integers pass 32 bits: refused with the
    message naming the value, the property without a trace, the session
    ending cleanly (nothing of the half-built trace left behind)."""
    write(d, "wide.smv", "MODULE main\nVAR x : integer;\nINIT x = 2000000000 * 2\nTRANS next(x) = x + 1\n"
          "INVARSPEC x < 5\n")
    r = run(["read_model -i wide.smv", "go_zolv", "check_invar_ic3", "show_property"], d)
    check("The value 4000000000 of the integer variable x cannot be shown: it is outside the 32-bit range" in r.err,
          "a value past 32 bits refused", r.out + r.err)
    check(r.ok and "LeakSanitizer" not in r.err, "the refused trace is released", r.err[-3000:])
    check(verdicts(r.out) == [], "no verdict without its trace", r.out)


def vmt_cases(d):
    write(d, "first.smv", FIRST)
    go = ["read_model -i first.smv", "go_zolv"]
    r = run(go + ["write_vmt_model -n 0"], d)
    for a in (":init", ":trans", ":next", ":invar-property"):
        check(a in r.out, "vmt annotation " + a, r.out + r.err)
    r = run(go + ["write_vmt_model -o out.vmt -l \"G F x > 2\""], d)
    text = open(os.path.join(d, "out.vmt")).read() if os.path.exists(os.path.join(d, "out.vmt")) else ""
    check(":live-property" in text, "vmt live property", text + r.err)
    r = run(go + ["write_vmt_model -o inv.vmt -i \"x >= 0\""], d)
    check(os.path.exists(os.path.join(d, "inv.vmt")), "vmt -i file", r.err)
    r = run(go + ["write_vmt_model"], d)
    check("Property not specified!" in r.err and "usage: write_vmt_model" in r.err, "no property", r.err)
    r = run(go + ["write_vmt_model -n 0 -n 1"], d)
    check("usage: write_vmt_model" in r.err and "Property not specified" not in r.err, "two selections", r.err)
    r = run(go + ["write_vmt_model -n 0 -o /nonexistent-dir/f.vmt"], d)
    check("Cannot open file /nonexistent-dir/f.vmt!" in r.err, "unwritable -o", r.err)
    r = run(["read_model -i first.smv", "go", "write_vmt_model -n 0"], d)
    check("SMT model not built. Use the 'go_zolv' command." in r.err, "vmt before go_zolv", r.err)
    if Z3:
        for f in ("out.vmt", "inv.vmt"):
            p = subprocess.run([Z3, os.path.join(d, f)], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                               timeout=60)
            errors = [l for l in p.stdout.splitlines() if l.startswith("(error") and "annotation" not in l]
            check(errors == [], "z3 reads " + f, p.stdout + p.stderr)


# An array read at a range variable: the vmt file reads the array at an
# integer if-then-else of the range's bit, which the engine's encoding
# names by a new state variable; the invariant the engine finds speaks of
# it.
ENCODED_INDEX = """MODULE main
VAR y : 0..1; m : array integer of integer;
INIT READ(m, 0) = 2 & y = 0
TRANS next(y) = 0 & next(m) = m
INVARSPEC 1 < READ(m, y)
INVARSPEC 2 < READ(m, y)
"""


def driver_cases(d):
    """The engine driver's own check of an invariant over a variable the
    encoding added: confirmed on the encoded system, not failed for a name
    the file does not declare; the false twin refuted with its trace."""
    if not DRIVER:
        print("no engine driver given: its checks are not run")
        return
    write(d, "enc.smv", ENCODED_INDEX)
    for j, want in ((0, "holds"), (1, "violated")):
        f = vmt_of(d, ["read_model -i enc.smv", "go_zolv", "write_vmt_model -n %d" % j])
        for mode in ("1", "5"):
            p = subprocess.run([DRIVER, "-m", mode, f], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                               timeout=600)
            mm = re.search(r"result (\w+) .* check (\w+)", p.stdout)
            got = (mm.group(1), mm.group(2)) if mm else None
            check(got == (want, "ok" if Z3 else "none"), "array read at a range variable, property %d, -m %s: %s"
                  % (j, mode, got), p.stdout + p.stderr + open(f).read())


# Random integer/real models: a small AST rendered both as SMV and as SMT-LIB.
def lin(rng, vs):
    terms = [(rng.randint(-2, 2), v) for v in rng.sample(vs, rng.randint(1, len(vs)))]
    terms = [(c, v) for c, v in terms if c != 0] or [(1, vs[0])]
    return terms, rng.randint(-3, 3)


def smv_num(n):
    """n in the model language, whose literals stop at 2^31 - 1: past it, a
    sum and product of literals the reader must fold exactly."""
    if abs(n) <= 2147483647:
        return str(n)
    q, r = divmod(abs(n), 2000000000)
    return "%s(2000000000 * %d + %d)" % ("-" if n < 0 else "", q, r)


def smv_lin(t, nxt=False):
    terms, k = t
    s = " + ".join("%d * %s" % (c, v) if c != 1 else v for c, v in terms)
    return "(%s + %s)" % (s, smv_num(k)) if k >= 0 else "(%s - %s)" % (s, smv_num(-k))


def shifted(m, rng):
    """The model m over v = u + B_v for state variables u, B_v up to 2^31
    in size: the same verdicts, with constants past 2^31 in the updates,
    guards, invariant and properties (values of traces stay within the 32
    bits the framework's integers show)."""
    vs, params, init, guards, invar, props, reals = m
    off = {v: rng.choice((0, 1500000000, -1500000000, 2000000000, -2000000000)) for v in vs}

    def lin_(t, extra=0):
        terms, k = t
        return terms, k - sum(c * off.get(v, 0) for c, v in terms) + extra

    def cmp_(c):
        t, op, k = c
        return lin_(t), op, k
    init = [(v, k + off[v]) for v, k in init]
    guards = [(cmp_(g), {v: lin_(t, off[v]) for v, t in upd.items()}) for g, upd in guards]
    return vs, params, init, guards, cmp_(invar), [cmp_(c) for c in props], reals


def smt_lin(t, suffix=""):
    terms, k = t

    def num(n):
        return str(n) if n >= 0 else "(- %d)" % -n
    return "(+ %s %s)" % (" ".join("(* %s %s%s)" % (num(c), v, suffix) for c, v in terms), num(k))


def random_model(rng):
    n = rng.randint(2, 4)
    vs = ["x%d" % i for i in range(n)]
    # Some variables real; an integer one is updated from integers only.
    reals = {v for v in vs[1:] if rng.random() < 0.4}
    params = ["p"]
    allv = vs + params
    ints = [v for v in allv if v not in reals]
    init = [(v, rng.randint(0, 2)) for v in vs]
    cmpops = [("<=", "<="), (">=", ">="), ("<", "<"), (">", ">")]
    guards = []
    for _ in range(rng.randint(1, 3)):
        g = (lin(rng, allv), rng.choice(cmpops), rng.randint(-5, 8))
        upd = {v: lin(rng, allv if v in reals else ints) if rng.random() < 0.5 else ([(1, v)], rng.randint(-1, 1))
               for v in vs}
        guards.append((g, upd))
    invar = (lin(rng, vs), rng.choice(cmpops), rng.randint(6, 15))
    props = [(lin(rng, allv), rng.choice(cmpops), rng.randint(-6, 10)) for _ in range(rng.randint(1, 2))]
    return vs, params, init, guards, invar, props, reals


def smv_cmp(c):
    t, op, k = c
    return "%s %s %s" % (smv_lin(t), op[0], smv_num(k))


def smt_cmp(c, suffix=""):
    t, op, k = c
    num = str(k) if k >= 0 else "(- %d)" % -k
    return "(%s %s %s)" % (op[1], smt_lin(t, suffix), num)


def model_smv(m):
    vs, params, init, guards, invar, props, reals = m
    out = ["MODULE main", "VAR " + " ".join("%s : %s;" % (v, "real" if v in reals else "integer") for v in vs),
           "FROZENVAR p : integer;"]
    out.append("INIT " + " & ".join("%s = %s" % (v, smv_num(k)) for v, k in init) + " & p >= 0 & p <= 3")
    out.append("INVAR " + smv_cmp(invar))
    alts = []
    for g, upd in guards:
        alts.append("(" + smv_cmp(g) + " & " + " & ".join("next(%s) = %s" % (v, smv_lin(upd[v])) for v in vs) + ")")
    alts.append("(" + " & ".join("next(%s) = %s" % (v, v) for v in vs) + ")")
    out.append("TRANS " + " | ".join(alts))
    for p in props:
        out.append("INVARSPEC " + smv_cmp(p))
    return "\n".join(out) + "\n"


def model_chc(m, which):
    vs, params, init, guards, invar, props, reals = m
    allv = vs + params
    sort = {v: "Real" if v in reals else "Int" for v in allv}
    sig = " ".join(sort[v] for v in allv)
    cur = " ".join(allv)
    nxt = " ".join(v + "_n" for v in allv)
    decl = " ".join("(%s %s)" % (v, sort[v]) for v in allv) + " " + " ".join("(%s_n %s)" % (v, sort[v]) for v in allv)
    lines = ["(set-logic HORN)", "(declare-fun Inv (%s) Bool)" % sig]
    init_f = "(and %s (>= p 0) (<= p 3) %s)" % (" ".join("(= %s %s)" % (v, k if k >= 0 else "(- %d)" % -k) for v, k in init), smt_cmp(invar))
    lines.append("(assert (forall (%s) (=> %s (Inv %s))))" % (decl, init_f, cur))
    alts = []
    for g, upd in guards:
        alts.append("(and %s %s)" % (smt_cmp(g), " ".join("(= %s_n %s)" % (v, smt_lin(upd[v])) for v in vs)))
    alts.append("(and %s)" % " ".join("(= %s_n %s)" % (v, v) for v in vs))
    tr = "(and (Inv %s) (or %s) (= p_n p) %s)" % (cur, " ".join(alts), smt_cmp(invar, "_n"))
    lines.append("(assert (forall (%s) (=> %s (Inv %s))))" % (decl, tr, nxt))
    lines.append("(assert (forall (%s) (=> (and (Inv %s) (not %s)) false)))" % (decl, cur, smt_cmp(props[which])))
    lines.append("(check-sat)")
    return "\n".join(lines) + "\n"


# The same question written from the file of write_vmt_model: its state
# variables (":next"), ":init", ":trans" and ":invar-property" become Horn
# clauses, so z3 judges the transition system qorvy hands its engine.
SEXP_TOKEN = re.compile(r'\s+|;[^\n]*|\|[^|]*\||"(?:[^"]|"")*"|[()]|[^\s()|";]+')


def parse_sexps(text):
    stack = [[]]
    for m in SEXP_TOKEN.finditer(text):
        t = m.group(0)
        if t.isspace() or t.startswith(";"):
            continue
        if t == "(":
            stack.append([])
        elif t == ")":
            if len(stack) < 2:
                raise ValueError("unbalanced ')'")
            e = stack.pop()
            stack[-1].append(e)
        else:
            stack[-1].append(t)
    if len(stack) != 1:
        raise ValueError("unbalanced '('")
    return stack[0]


def sexp_text(e, atom=None):
    """The text of an S-expression, each atom written as atom(a) gives it.
    Iterative, so deep terms of the writer do not hit Python's recursion."""
    parts, todo = [], [e]
    while todo:
        x = todo.pop()
        if isinstance(x, str):
            parts.append(atom(x) if atom else x)
        elif isinstance(x, tuple):
            parts.append(x[0])
        else:
            todo.append((")",))
            for y in reversed(x):
                todo.append(y)
                todo.append((" ",))
            if x:
                todo.pop()
            todo.append(("(",))
    return "".join(parts)


def vmt_system(text):
    """The transition system of a write_vmt_model file: the sorts of its
    declared constants in order, its (current, next) pairs and its init,
    trans and property with every defined name inlined."""
    sorts, defs, order = {}, {}, []
    init = trans = prop = None
    nexts = []
    for e in parse_sexps(text):
        if not isinstance(e, list) or not e:
            continue
        if e[0] == "declare-fun" and e[2] == []:
            sorts[e[1]] = sexp_text(e[3])
            order.append(e[1])
        elif e[0] == "define-fun" and e[2] == []:
            body = e[4]
            if isinstance(body, list) and body and body[0] == "!":
                ann = body[2:]
                body = body[1]
                for k in range(0, len(ann) - 1, 2):
                    key, val = ann[k], ann[k + 1]
                    if key == ":init":
                        init = e[1]
                    elif key == ":trans":
                        trans = e[1]
                    elif key == ":invar-property":
                        prop = e[1]
                    elif key == ":next":
                        nexts.append((sexp_text(body), val))
            defs[e[1]] = body
    if init is None or trans is None or prop is None or not nexts:
        raise ValueError("missing :init, :trans, :invar-property or :next")
    # Defined names are inlined: the clauses bind the declared constants.
    memo = {}

    def inline(name):
        if name in memo:
            return memo[name]
        memo[name] = None

        def atom(x):
            if x not in defs:
                return x
            if memo.get(x, 0) is None:
                raise ValueError("cyclic definition " + x)
            return inline(x)
        memo[name] = sexp_text(defs[name], atom)
        return memo[name]

    return sorts, order, nexts, inline(init), inline(trans), inline(prop)


def chc_from_vmt(text):
    sorts, order, nexts, init, trans, prop = vmt_system(text)
    cur = [c for c, _ in nexts]
    nxt = [n for _, n in nexts]
    allv = " ".join("(%s %s)" % (v, sorts[v]) for v in order)
    curv = " ".join("(%s %s)" % (v, sorts[v]) for v in cur)
    lines = ["(set-logic HORN)", "(declare-fun Inv (%s) Bool)" % " ".join(sorts[v] for v in cur)]
    inv_cur = "(Inv %s)" % " ".join(cur)
    inv_nxt = "(Inv %s)" % " ".join(nxt)
    lines.append("(assert (forall (%s) (=> %s %s)))" % (allv, init, inv_cur))
    lines.append("(assert (forall (%s) (=> (and %s %s) %s)))" % (allv, inv_cur, trans, inv_nxt))
    lines.append("(assert (forall (%s) (=> (and %s (not %s)) false)))" % (curv, inv_cur, prop))
    lines.append("(check-sat)")
    return "\n".join(lines) + "\n"


def same_system(d, m, which, text):
    """Whether the write_vmt_model file states the model's own system: the
    same state variables, and init, trans (where the invariant holds now)
    and property each equivalent to the model's, by quantifier-free z3
    calls. None when z3 gives no answer."""
    vs, params, init, guards, invar, props, reals = m
    allv = vs + params
    sorts, order, nexts, v_init, v_trans, v_prop = vmt_system(text)
    if sorted(nexts) != sorted((v + "__AT0", v + "__AT1") for v in allv):
        return False
    now, nxt = "__AT0", "__AT1"

    def num(k):
        return str(k) if k >= 0 else "(- %d)" % -k
    o_init = "(and %s (>= p%s 0) (<= p%s 3) %s)" % (
        " ".join("(= %s%s %s)" % (v, now, num(k)) for v, k in init), now, now, smt_cmp(invar, now))
    alts = ["(and %s %s)" % (smt_cmp(g, now), " ".join("(= %s%s %s)" % (v, nxt, smt_lin(upd[v], now)) for v in vs))
            for g, upd in guards]
    alts.append("(and %s)" % " ".join("(= %s%s %s%s)" % (v, nxt, v, now) for v in vs))
    o_trans = "(and (or %s) (= p%s p%s) %s)" % (" ".join(alts), nxt, now, smt_cmp(invar, nxt))
    decl = "".join("(declare-const %s %s)\n" % (v, sorts[v]) for v in order)
    for mine, theirs, where in ((o_init, v_init, "true"), (o_trans, v_trans, smt_cmp(invar, now)),
                                (smt_cmp(props[which], now), v_prop, "true")):
        p = write(d, "same.smt2", decl + "(assert (and %s (not (= %s %s))))\n(check-sat)\n" % (where, mine, theirs))
        r = subprocess.run([Z3, "-T:60", p], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=120)
        first = r.stdout.strip().splitlines()[0] if r.stdout.strip() else ""
        if first != "unsat":
            return {"sat": False}.get(first)
    return True


def z3_answer(d, text):
    p = write(d, "q.smt2", text)
    r = subprocess.run([Z3, "-T:60", p], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=120)
    first = r.stdout.strip().splitlines()[0] if r.stdout.strip() else ""
    # Horn queries: sat means an invariant exists (safe), unsat a counterexample.
    return {"sat": True, "unsat": False}.get(first)


WIDE = re.compile(r"^The value (-?\d+) of the integer variable (\S+) (?:at step \d+ )?cannot be shown: "
                  r"it is outside the 32-bit range of the model's integers\.$", re.M)


def refused_vs_z3(d, m, tag):
    """A model whose counterexample was refused, one property at a time:
    a refusal is the documented message, for a value past 32 bits, with no
    verdict, and only where z3's Horn engine finds a counterexample; every
    verdict given is z3's."""
    for j in range(len(m[5])):
        r = run(["read_model -i r.smv", "go_zolv", "check_invar_ic3 -n %d" % j], d)
        vs = [b for _, b in verdicts(r.out)]
        want = z3_answer(d, model_chc(m, j))
        what = "%s property %d" % (tag, j)
        if "cannot be shown" in r.err:
            values = [int(v) for v, _ in WIDE.findall(r.err)]
            check(values != [] and r.err.count("cannot be shown") == len(values),
                  what + ": the refusal is the documented message", r.err[-3000:])
            check(all(v < -2 ** 31 or v >= 2 ** 31 for v in values), what + ": the refused value is past 32 bits",
                  r.err[-3000:])
            check(vs == [], what + ": no verdict without its trace", r.out)
            if want is None:
                print("%s: z3 gave no answer to compare the refusal with" % what)
            else:
                check(want is False, what + ": refused where z3 finds a counterexample (z3 %s)" % want, model_smv(m))
        else:
            check(len(vs) == 1, what + ": one verdict", r.out + r.err)
            if want is not None and len(vs) == 1:
                check(vs[0] == want, what + ": ic3 %s, z3 %s" % (vs[0], want), model_smv(m) + r.out + r.err)


VMT_HORN = {True: 0, False: 0}


def random_vs_z3(d, count, seed=115):
    if not Z3:
        print("z3 not installed: the comparison with its Horn engine is skipped")
        return
    # One property refused (x0 reaches 3000000000), one proved.
    m = (["x0", "x1"], ["p"], [("x0", 0), ("x1", 0)],
         [((([(1, "x1")], 0), ("<=", "<="), 5), {"x0": ([(1, "x0")], 1500000000), "x1": ([(1, "x1")], 0)})],
         (([(1, "x1")], 0), ("<=", "<="), 10), [(([(1, "x0")], 0), ("<=", "<="), 2000000000),
                                                 (([(1, "x1")], 0), ("<=", "<="), 10)], set())
    write(d, "r.smv", model_smv(m))
    r = run(["read_model -i r.smv", "go_zolv", "check_invar_ic3"], d)
    check("outside the 32-bit range of the model's integers" in r.err, "fixed wide model refused", r.out + r.err)
    refused_vs_z3(d, m, "fixed wide model")
    rng = random.Random(seed)
    for i in range(count):
        m = random_model(rng)
        if i % 2:
            m = shifted(m, rng)
        write(d, "r.smv", model_smv(m))
        lines = ["read_model -i r.smv", "go_zolv", "check_invar_ic3"]
        r = run(lines, d)
        vs = [b for _, b in verdicts(r.out)]
        if "outside the 32-bit range of the model's integers" in r.err:
            # A counterexample's value past 32 bits: refused, cleanly.
            check(r.ok and "LeakSanitizer" not in r.err, "random model %d: the refused trace is released" % i,
                  r.err[-3000:])
            refused_vs_z3(d, m, "random model %d" % i)
            continue
        if len(vs) != len(m[5]):
            check(False, "random model %d: %d verdicts" % (i, len(vs)), model_smv(m) + r.out + r.err)
            continue
        # Implicit abstraction decides integer models itself.
        check("refused" not in r.err, "random model %d: abstraction used" % i, r.err)
        vy = None
        if PORTFOLIO:
            ry = run(["read_model -i r.smv", "go_zolv", "set ic3.smt_portfolio_exe " + PORTFOLIO,
                      "check_invar_ic3 -Y"], d)
            vy = [b for _, b in verdicts(ry.out)]
        for j, got in enumerate(vs):
            want = z3_answer(d, model_chc(m, j))
            if want is None:
                continue
            check(got == want, "random model %d property %d: ic3 %s, z3 %s" % (i, j, got, want),
                  model_smv(m) + r.out + r.err)
            f = vmt_of(d, ["read_model -i r.smv", "go_zolv", "write_vmt_model -n %d" % j])
            try:
                from_vmt = z3_answer(d, chc_from_vmt(open(f).read()))
            except ValueError as ex:
                from_vmt = "unreadable: %s" % ex
            # The file states the model's own system; z3 answered on the
            # test's own encoding, and its Horn engine, which may give up on
            # the file's argument order and casts, must not contradict it.
            text = open(f).read()
            try:
                same = same_system(d, m, j, text)
            except ValueError as ex:
                same = "unreadable: %s" % ex
            check(same is True, "random model %d property %d: the vmt file states the model's system (%s)"
                  % (i, j, same), model_smv(m) + text)
            check(from_vmt == want or from_vmt is None, "random model %d property %d: z3 on the vmt file %s, "
                  "on the model %s" % (i, j, from_vmt, want), model_smv(m) + text)
            VMT_HORN[from_vmt == want] += 1
            if vy is not None:
                check(j < len(vy) and vy[j] == want, "random model %d property %d: portfolio %s, z3 %s"
                      % (i, j, vy[j] if j < len(vy) else None, want), model_smv(m) + ry.out + ry.err)
            if DRIVER:
                # The engine's own invariant or trace, checked by z3 calls.
                f = vmt_of(d, ["read_model -i r.smv", "go_zolv", "write_vmt_model -n %d" % j])
                p = subprocess.run([DRIVER, "-m", "1", f], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   text=True, timeout=600)
                mm = re.search(r"result (\w+) .* check (\w+)", p.stdout)
                check(mm is not None and mm.group(1) == ("holds" if want else "violated") and mm.group(2) == "ok",
                      "random model %d property %d: engine answer re-checked by z3" % (i, j),
                      p.stdout + p.stderr + open(f).read())
        # Every counterexample replays.
        nfalse = vs.count(False)
        if nfalse:
            r2 = run(lines + ["execute_traces -e smt %d" % (k + 1) for k in range(nfalse)], d)
            done = [a or b for a, b in DONE.findall(r2.out)]
            check(len(done) == nfalse, "random model %d: %d of %d traces replay" % (i, len(done), nfalse),
                  model_smv(m) + r2.out + r2.err)
    print("z3's Horn engine on the vmt files: %d agree, %d gave up" % (VMT_HORN[True], VMT_HORN[False]))
    if VMT_HORN[True] + VMT_HORN[False]:
        check(VMT_HORN[True] > VMT_HORN[False], "z3's Horn engine answers on most vmt files",
              "%d agree, %d gave up" % (VMT_HORN[True], VMT_HORN[False]))


def random_finite(d, count, seed=7):
    rng = random.Random(seed)
    for i in range(count):
        n = rng.randint(2, 3)
        vs = ["c%d" % k for k in range(n)]
        body = ["MODULE main", "VAR " + " ".join("%s : 0..5;" % v for v in vs) + " b : boolean;", "ASSIGN"]
        for v in vs:
            body.append("init(%s) := %d;" % (v, rng.randint(0, 2)))
            o = rng.choice(vs)
            body.append("next(%s) := case b & %s < 5 : %s + 1; %s > 0 : %s - 1; TRUE : %s; esac;" % (v, o, o, v, v, v))
        for _ in range(2):
            a, b2 = rng.choice(vs), rng.choice(vs)
            body.append("INVARSPEC %s + %s != %d" % (a, b2, rng.randint(3, 10)))
        write(d, "f.smv", "\n".join(body) + "\n")
        r1 = run(["read_model -i f.smv", "go", "go_zolv", "check_invar_ic3 -i"], d)
        r2 = run(["read_model -i f.smv", "go", "build_boolean_model", "check_invar_ic3"], d)
        r3 = run(["read_model -i f.smv", "go", "check_invar"], d)
        v1 = [b for _, b in verdicts(r1.out)]
        v2 = [b for _, b in verdicts(r2.out)]
        v3 = [b for _, b in verdicts(r3.out)]
        check(len(v3) == 2 and v1 == v3 and v2 == v3, "finite model %d: smt %s aig %s bdd %s" % (i, v1, v2, v3),
              "\n".join(body) + r1.out + r1.err)


def random_arrays(d, count, seed):
    """IC3 over the array models of zolv_arrays.py (an integer-indexed and
    a word-indexed array) through their write_vmt_model files: the engine
    driver (implicit abstraction, its invariant or trace checked by z3) and
    the portfolio child answer as the explicit search does."""
    if not DRIVER and not PORTFOLIO:
        print("no engine driver or portfolio given: IC3 on array models is not run")
        return
    import zolv_arrays
    rng = random.Random(seed)
    answered = 0
    for i in range(count):
        m = zolv_arrays.Model(rng)
        src = m.source(False)
        write(d, "arr.smv", src)
        go = ["read_model -i arr.smv", "go_zolv"]
        r = run(go + ["show_property"], d)
        index = dict((name, int(n)) for n, name in
                     re.findall(r"^(\d+) :.*\n\s*\[\w+\s+\w+\s+\S+\s+(\w+)\]", r.out, re.M))
        for j, p in enumerate(m.inv):
            want = "holds" if zolv_arrays.shortest(m, p) is None else "violated"
            what = "array model %d invariant %d" % (i, j)
            check("q%d" % j in index, what + ": listed", r.out + r.err)
            if "q%d" % j not in index:
                continue
            f = vmt_of(d, go + ["write_vmt_model -n %d" % index["q%d" % j]])
            text = open(f).read()
            if DRIVER:
                p = subprocess.run([DRIVER, "-m", "1", f], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                   timeout=600)
                mm = re.search(r"result (\w+) .* check (\w+)", p.stdout)
                got = (mm.group(1), mm.group(2)) if mm else None
                if got is not None and got[0] != "unknown":
                    answered += 1
                    check(got == (want, "ok" if Z3 else "none"), "%s: driver %s, explicit search %s"
                          % (what, got, want), src + p.stdout + p.stderr + text)
                else:
                    check(got is not None, what + ": a driver result", src + p.stdout + p.stderr)
            if PORTFOLIO:
                p = subprocess.run([PORTFOLIO, "-c", "single"], input=text, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True, timeout=600)
                first = p.stdout.split("\n", 1)[0]
                check({"0": "holds", "1": "violated"}.get(first) == want, "%s: portfolio %r, explicit search %s"
                      % (what, first, want), src + p.stdout[:2000] + p.stderr + text)
    if DRIVER:
        check(answered > 0, "the driver answers on some array model", "%d answers" % answered)


# Fake portfolio children: each reads its input to the end first, as the
# protocol asks, then answers as its name says.
FAKES = {
    "badterm": 'sys.stderr.write(". fake\\n"); sys.stdout.write("1\\n(((nonsense\\n;\\n;\\n")',
    "nowitness": 'sys.stderr.write(". fake\\n"); sys.stdout.write("1\\n")',
    "cutshort": 'sys.stderr.write(". fake\\n"); sys.stdout.write("1\\n(= x 0)\\n")',
    "holds": 'sys.stderr.write("u3 fake\\nu2 fake\\n. fake\\n"); sys.stdout.write("0\\n")',
    "silent": 'sys.exit(3)',
    "badline": 'sys.stderr.write("what?\\n"); sys.stdout.write("0\\n")',
}


def fake_child(d, name):
    p = write(d, "fake_" + name, "#!%s\nimport sys\nsys.stdin.read()\n%s\n" % (sys.executable, FAKES[name]))
    os.chmod(p, 0o755)
    return p


def portfolio_cases(d):
    write(d, "first.smv", FIRST)
    go = ["read_model -i first.smv", "go_zolv"]
    for name, want_err, want_v in [
            ("badterm", "error -1 while executing zolv_ic3", []),
            ("cutshort", "error -1 while executing zolv_ic3", []),
            ("nowitness", "ic3_smt: Property is unsafe.", []),
            ("silent", "error 3 while executing zolv_ic3", []),
            ("badline", "error -1 while executing zolv_ic3", [])]:
        r = run(go + ["set ic3.smt_portfolio_exe " + fake_child(d, name), "check_invar_ic3 -Y -n 1"], d)
        check(want_err in r.err and [b for _, b in verdicts(r.out)] == want_v,
              "fake child %s: %r, verdicts %s" % (name, want_err, want_v), r.out + r.err)
    # A verdict of the child reaches the original invariant (not its
    # rewritten copy), and a later in-process check starts clean.
    r = run(go + ["set ic3.smt_portfolio_exe " + fake_child(d, "holds"), "check_invar_ic3 -Y -n 1",
                  "check_invar_ic3 -n 1"], d)
    check(verdicts(r.out) == [("x < 5", True), ("x < 5", False)], "fake verdict on the original property",
          r.out + r.err)
    check(r.out.count("-- engine fake reached bound") == 1, "only growing bounds are printed", r.out)
    r = run(go + ["set ic3.smt_portfolio_exe " + os.path.join(d, "first.smv"), "check_invar_ic3 -Y"], d)
    check("zolv_ic3 portfolio executable '%s' not found" % os.path.join(d, "first.smv") in r.err,
          "-Y with a file that is no program", r.err)
    if not PORTFOLIO:
        print("no zolv-ic3-portfolio given: the shipped portfolio is not run")
        return
    setp = "set ic3.smt_portfolio_exe " + PORTFOLIO
    r = run(go + [setp, "check_invar_ic3 -Y"], d)
    check(verdicts(r.out) == [("x >= 0", True), ("x < 5", False)], "portfolio verdicts", r.out + r.err)
    check(re.search(r"-- solution found by engine (ic3|ic3-abs|ctigar)\n", r.out), "portfolio names its engine", r.out)
    check(last_state_value(r.out, "x") == "5", "portfolio trace ends at x = 5", r.out + r.err)
    r = run(go + [setp, "check_invar_ic3 -Y -n 1", "execute_traces -e smt 1"], d)
    check(len(DONE.findall(r.out)) == 1, "portfolio trace replayed", r.out + r.err)
    write(d, "just.smv", JUSTICE)
    r = run(["read_model -i just.smv", "go_zolv", setp, "check_ltlspec_klive -i -Y", "show_vars"], d)
    check([b for _, b in verdicts(r.out)] == [False, True, False], "portfolio LTL verdicts", r.out + r.err)
    check("SPECF" not in r.out, "no tableau variable left after the portfolio", r.out)
    # Its engines, by the reasons each gives on a system none takes (a
    # product of state variables): CTIGAR beside the two IC3 engines for an
    # invariant, not for a liveness property, which it has no reduction for.
    nonlinear = ("(declare-fun x () Int)(declare-fun x.next () Int)(define-fun sx () Int (! x :next x.next))"
                 "(declare-fun y () Int)(declare-fun y.next () Int)(define-fun sy () Int (! y :next y.next))"
                 "(define-fun I () Bool (! (and (= x 2) (= y 3)) :init true))"
                 "(define-fun T () Bool (! (and (= x.next (* x y)) (= y.next y)) :trans true))"
                 "(define-fun P () Bool (! (>= x 0) :%s-property 0))")
    for mode, kind, want in [("single", "invar", ["ctigar", "ic3", "ic3-abs"]), ("live", "live", ["ic3", "ic3-abs"])]:
        p = subprocess.run([PORTFOLIO, "-c", mode], input=nonlinear % kind, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, text=True, timeout=60)
        got = sorted(re.findall(r"^zolv-ic3-portfolio: ([a-z0-9-]+): ", p.stderr, re.M))
        check(p.returncode == 3 and got == want, "portfolio engines for %s: %s" % (mode, want), p.stderr)
    # The child itself refuses a property of the other kind.
    p = subprocess.run([PORTFOLIO, "-c", "live"], input=open(vmt_of(d, go + ["write_vmt_model -n 0"])).read(),
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=60)
    check(p.returncode == 3 and "does not fit" in p.stderr, "portfolio mode mismatch", p.stderr)


def vmt_of(d, lines):
    r = run(lines, d)
    return write(d, "sys.vmt", r.out[r.out.find("("):] if "(" in r.out else "")


def main():
    global QORVY
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--models", type=int, default=10)
    ap.add_argument("--portfolio")
    ap.add_argument("--driver")
    ap.add_argument("--seed", type=int, help="a fresh seed for the random models (each generator its own offset)")
    a = ap.parse_args()
    seeds = (115, 7, 95) if a.seed is None else (a.seed, a.seed + 1, a.seed + 2)
    global PORTFOLIO, DRIVER
    QORVY = a.qorvy
    PORTFOLIO = a.portfolio if a.portfolio and os.access(a.portfolio, os.X_OK) else None
    DRIVER = a.driver if a.driver and os.access(a.driver, os.X_OK) else None
    with tempfile.TemporaryDirectory() as d:
        shell_texts(d)
        free_inputs(d)
        wide_values(d)
        vmt_cases(d)
        portfolio_cases(d)
        driver_cases(d)
        random_vs_z3(d, a.models, seeds[0])
        random_finite(d, max(2, a.models // 2), seeds[1])
        random_arrays(d, max(2, a.models // 3), seeds[2])
    return CHECKS.result()


if __name__ == "__main__":
    sys.exit(main())
