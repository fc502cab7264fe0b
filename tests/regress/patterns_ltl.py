#!/usr/bin/env python3
"""Property patterns against their meaning: every pattern kind over a table
of bounds, delays and events is compiled by compile_patterns, and

  - the compiled formula is proved equivalent, by BDD check_ltlspec of
    "compiled <-> meaning" on a model of free inputs, to a formula written
    from the pattern's name alone (explicit conjunctions and disjunctions of
    X^k steps for the bounded forms, the violations of the window for the
    event forms), not from the compilation's recipe;
  - on small lasso traces (each a deterministic model) the verdict of the
    compiled pattern is the one of a direct evaluator that walks the trace's
    positions and windows (no LTL); the meaning formulas are checked against
    the same evaluator on many more traces in this process;

and the command's texts: " IN " for a pattern in a module instance, the type
error of an integer argument, the flattening hint, the usage, and the
refusals (an empty bounded window, one delayed event beside a plain one, the
ALWAYS_OCCURS_AFTER with two delay events) leaving the database as it was.

Meanings. lo..hi is the closed window of steps lo to hi. An event window
starts at the first E1 from a Q step; HOLDS asks P from there up to the first
E2 (that step excluded, the start included), OCCURS asks P at some step from
there up to and including the first E2, or no E2 at all. DELAY_EVENT(E1, t1)
and DELAY_EVENT(E2, t2) move the start t1 steps past E1 and the end t2 steps
past the first E2 from the start; both delays 0 give the plain events.

  patterns_ltl.py --qorvy PATH [--traces N]
"""
import argparse
import atexit
import os
import random
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qorvy_session  # noqa: E402

# Formulas as tuples: ("v", name), ("!", a), ("&", a, b), ("|", a, b),
# ("->", a, b), ("X", a), ("G", a), ("U", a, b).
def V(n): return ("v", n)
def N(a): return ("!", a)
def A(a, b): return ("&", a, b)
def O(a, b): return ("|", a, b)
def I(a, b): return ("->", a, b)
def X(a, k=1):
    for _ in range(k):
        a = ("X", a)
    return a
def G(a): return ("G", a)
def U(a, b): return ("U", a, b)
def AND(fs):
    r = fs[0]
    for f in fs[1:]:
        r = A(r, f)
    return r
def OR(fs):
    r = fs[0]
    for f in fs[1:]:
        r = O(r, f)
    return r

p, q, e1, e2 = V("p"), V("q"), V("e1"), V("e2")


def holds_in(lo, hi):
    return AND([X(p, k) for k in range(lo, hi + 1)])


def occurs_in(lo, hi):
    return OR([X(p, k) for k in range(lo, hi + 1)])


def after_first_e1(bad):
    """After every q, the first e1 does not start a violation `bad`."""
    return G(I(q, N(U(N(e1), A(e1, bad)))))


def hold_violation(t2):
    """From the window's start: P fails at a step of the window."""
    early = [N(X(p, d)) for d in range(0, max(t2, 1))]
    return OR(early + [U(N(e2), A(N(e2), X(N(p), t2)))])


# (pattern text, meaning, direct evaluator description)
CASES = [
    ("INITIALLY_HOLDS(p, 0, 0)", holds_in(0, 0), ("init", True, None, 0, 0)),
    ("INITIALLY_HOLDS(p, 1, 3)", holds_in(1, 3), ("init", True, None, 1, 3)),
    ("INITIALLY_HOLDS(p, 0, 2)", holds_in(0, 2), ("init", True, None, 0, 2)),
    ("INITIALLY_OCCURS(p, 2, 2)", occurs_in(2, 2), ("init", False, None, 2, 2)),
    ("INITIALLY_OCCURS(p, 0, 2)", occurs_in(0, 2), ("init", False, None, 0, 2)),
    ("INITIALLY_HOLDS_AFTER(p, q, 0, 1)", I(q, holds_in(0, 1)), ("init", True, "q", 0, 1)),
    ("INITIALLY_HOLDS_AFTER(p, q, 2, 3)", I(q, holds_in(2, 3)), ("init", True, "q", 2, 3)),
    ("INITIALLY_OCCURS_AFTER(p, q, 1, 2)", I(q, occurs_in(1, 2)), ("init", False, "q", 1, 2)),
    ("ALWAYS_HOLDS_AFTER(p, q, 1, 2)", G(I(q, holds_in(1, 2))), ("always", True, 1, 2)),
    ("ALWAYS_HOLDS_AFTER(p, q, 0, 0)", G(I(q, holds_in(0, 0))), ("always", True, 0, 0)),
    ("ALWAYS_OCCURS_AFTER(p, q, 0, 2)", G(I(q, occurs_in(0, 2))), ("always", False, 0, 2)),
    ("ALWAYS_OCCURS_AFTER(p, q, 2, 3)", G(I(q, occurs_in(2, 3))), ("always", False, 2, 3)),
    ("ALWAYS_HOLDS_AFTER(p, q, e1, e2)", after_first_e1(hold_violation(0)), ("events", True, 0, 0)),
    ("ALWAYS_OCCURS_AFTER(p, q, e1, e2)", after_first_e1(U(N(p), A(N(p), e2))), ("events", False, 0, 0)),
    ("ALWAYS_HOLDS_AFTER(p, q, DELAY_EVENT(e1, 0), DELAY_EVENT(e2, 0))", after_first_e1(hold_violation(0)),
     ("events", True, 0, 0)),
    ("ALWAYS_HOLDS_AFTER(p, q, DELAY_EVENT(e1, 0), DELAY_EVENT(e2, 1))", after_first_e1(hold_violation(1)),
     ("events", True, 0, 1)),
    ("ALWAYS_HOLDS_AFTER(p, q, DELAY_EVENT(e1, 1), DELAY_EVENT(e2, 2))", after_first_e1(X(hold_violation(2))),
     ("events", True, 1, 2)),
    ("ALWAYS_HOLDS_AFTER(p, q, DELAY_EVENT(e1, 3), DELAY_EVENT(e2, 1))", after_first_e1(X(hold_violation(1), 3)),
     ("events", True, 3, 1)),
]


def judge(desc, trace, loop):
    """The pattern's meaning at position 0 of the lasso, walked directly."""
    n = len(trace)

    def at(k):
        return trace[k] if k < n else trace[loop + (k - loop) % (n - loop)]

    horizon = 2 * n + 8

    def first(var, start):
        for k in range(start, start + horizon):
            if at(k)[var]:
                return k
        return None

    def chain(i, hold, lo, hi):
        vals = [at(i + k)["p"] for k in range(lo, hi + 1)]
        return all(vals) if hold else any(vals)

    kind = desc[0]
    if kind == "init":
        _, hold, guard, lo, hi = desc
        return (guard is not None and not at(0)[guard]) or chain(0, hold, lo, hi)
    # Positions past the lasso repeat those of its loop: n of them decide G.
    for i in range(n):
        if not at(i)["q"]:
            continue
        if kind == "always":
            _, hold, lo, hi = desc
            ok = chain(i, hold, lo, hi)
        else:
            _, hold, t1, t2 = desc
            j1 = first("e1", i)
            if j1 is None:
                continue
            s = j1 + t1
            j2 = first("e2", s)
            if hold:
                end = s + horizon if j2 is None else max(j2 + t2, s + 1)
                ok = all(at(k)["p"] for k in range(s, end))
            else:
                ok = j2 is None or any(at(k)["p"] for k in range(s, j2 + 1))
        if not ok:
            return False
    return True


def smv(f):
    op = f[0]
    if op == "v":
        return f[1]
    if op == "!":
        return f"!({smv(f[1])})"
    if op in ("X", "G"):
        return f"{op} ({smv(f[1])})"
    sym = {"&": "&", "|": "|", "->": "->", "U": "U"}[op]
    return f"(({smv(f[1])}) {sym} ({smv(f[2])}))"


def holds(f, trace, loop):
    """f at position 0 of the lasso trace (a list of dicts) looping to loop."""
    n = len(trace)
    succ = [i + 1 if i + 1 < n else loop for i in range(n)]
    memo = {}

    def ev(g):
        key = id(g)
        if key in memo:
            return memo[key]
        op = g[0]
        if op == "v":
            r = [trace[i][g[1]] for i in range(n)]
        elif op == "!":
            a = ev(g[1]); r = [not x for x in a]
        elif op in ("&", "|", "->"):
            a, b = ev(g[1]), ev(g[2])
            r = [(x and y) if op == "&" else (x or y) if op == "|" else ((not x) or y) for x, y in zip(a, b)]
        elif op == "X":
            a = ev(g[1]); r = [a[succ[i]] for i in range(n)]
        elif op == "G":
            a = ev(g[1])
            # Greatest fixpoint: a at i and G a at succ(i).
            r = list(a)
            changed = True
            while changed:
                changed = False
                for i in range(n):
                    v = a[i] and r[succ[i]]
                    if v != r[i]:
                        r[i] = v; changed = True
        elif op == "U":
            a, b = ev(g[1]), ev(g[2])
            # Least fixpoint: b, or a and U at succ(i).
            r = list(b)
            changed = True
            while changed:
                changed = False
                for i in range(n):
                    v = b[i] or (a[i] and r[succ[i]])
                    if v != r[i]:
                        r[i] = v; changed = True
        memo[key] = r
        return r

    return ev(f)[0]


def lasso_model(trace, loop, patterns):
    n = len(trace)
    lines = ["MODULE main", f"VAR t : 0..{max(n - 1, 1)};", "ASSIGN init(t) := 0;",
             "  next(t) := case " + " ".join(f"t = {i} : {i + 1 if i + 1 < n else loop};" for i in range(n)) + f" TRUE : {loop}; esac;",
             "DEFINE"]
    for v in ("p", "q", "e1", "e2"):
        ones = [str(i) for i in range(n) if trace[i][v]]
        lines.append(f"  {v} := {'t in {' + ', '.join(ones) + '}' if ones else 'FALSE'};")
    for i, text in enumerate(patterns):
        lines.append(f"DEFINE_PROPERTY pat{i} := {text}")
    return "\n".join(lines) + "\n"


def compiled_forms(out):
    """The compiled LTL text of each pattern property, from show_property."""
    forms = []
    for line in out.splitlines():
        if line.startswith("    :"):
            forms.append(line[len("    :"):].strip())
    return forms


def refused(qorvy, tmp, name, pattern, message):
    """compile_patterns refuses the pattern with the message and leaves the
    database as it was; problems as texts."""
    path = os.path.join(tmp, name + ".smv")
    with open(path, "w") as f:
        f.write("MODULE main\nVAR p : boolean; q : boolean; e1 : boolean; e2 : boolean;\nLTLSPEC G p\n"
                f"DEFINE_PROPERTY d := {pattern}\n")
    out = []
    r = qorvy_session.run(qorvy, [f"read_model -i {path}", "go", "compile_patterns"])
    if r.ok or message not in r.err:
        out.append(f"{pattern}: not refused with {message!r}: {r.err[-1000:]}")
    before = qorvy_session.run(qorvy, [f"read_model -i {path}", "go", "show_property"]).out
    after = qorvy_session.run(qorvy, [f"read_model -i {path}", "go", "compile_patterns", "show_property"],
                              stop=False).out
    if before.strip() == "" or before.strip() != after.strip():
        out.append(f"{pattern}: the refusal changed the database:\n{before}\n{after}")
    return out


def random_lasso(rng):
    n = rng.randint(1, 6)
    loop = rng.randrange(n)
    return [{v: rng.random() < 0.5 for v in ("p", "q", "e1", "e2")} for _ in range(n)], loop


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--traces", type=int, default=12)
    a = ap.parse_args()
    failures = []
    tmp = tempfile.mkdtemp()
    atexit.register(shutil.rmtree, tmp, True)

    def write(name, text):
        path = os.path.join(tmp, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    # 0. The meanings against the direct evaluator, in this process.
    rng = random.Random(113)
    for k in range(3000):
        trace, loop = random_lasso(rng)
        for text, meaning, desc in CASES:
            if holds(meaning, trace, loop) != judge(desc, trace, loop):
                failures.append(f"meaning of {text} disagrees with the evaluator on {trace} loop {loop}")
                break

    # 1. Equivalence with the meaning on a model of free inputs.
    free = ["MODULE main", "VAR p : boolean; q : boolean; e1 : boolean; e2 : boolean;"]
    free += [f"DEFINE_PROPERTY pat{i} := {t}" for i, (t, _, _) in enumerate(CASES)]
    model = write("free.smv", "\n".join(free) + "\n")
    r = qorvy_session.run(a.qorvy, [f"read_model -i {model}", "go", "compile_patterns", "show_property"])
    if not r.ok:
        sys.exit(f"compile_patterns failed:\n{r.err}")
    forms = compiled_forms(r.out)
    if len(forms) != len(CASES):
        sys.exit(f"expected {len(CASES)} compiled patterns, got {len(forms)}:\n{r.out}")
    for text, _, _ in CASES:
        if text not in r.out:
            failures.append(f"show_property does not print the pattern {text!r}")
    cmds = [f"read_model -i {model}", "go"]
    cmds += [f'check_ltlspec -p "({form}) <-> ({smv(meaning)})"' for form, (_, meaning, _) in zip(forms, CASES)]
    r = qorvy_session.run(a.qorvy, cmds)
    got = qorvy_session.verdicts(r.out)
    if not r.ok or len(got) != len(CASES):
        sys.exit(f"equivalence checks did not run:\n{r.out}\n{r.err}")
    for (text, meaning, _), form, v in zip(CASES, forms, got):
        if not v:
            failures.append(f"{text}: compiled {form!r} does not mean {smv(meaning)!r}")

    # 2. Verdicts on lasso traces against the direct evaluator.
    rng = random.Random(109)
    for k in range(a.traces):
        trace, loop = random_lasso(rng)
        path = write(f"lasso{k}.smv", lasso_model(trace, loop, [t for t, _, _ in CASES]))
        r = qorvy_session.run(a.qorvy, [f"read_model -i {path}", "go", "compile_patterns", "check_ltlspec"])
        got = qorvy_session.verdicts(r.out)
        if not r.ok or len(got) != len(CASES):
            failures.append(f"lasso {k}: check_ltlspec gave {len(got)} verdicts\n{r.err[-2000:]}")
            continue
        for (text, _, desc), v in zip(CASES, got):
            want = judge(desc, trace, loop)
            if v != want:
                failures.append(f"lasso {k} {trace} loop {loop}: {text} checked {v}, evaluates {want}")

    # 3. Texts of the command.
    inst = write("inst.smv", "MODULE m(a)\nVAR b : boolean;\nDEFINE_PROPERTY pm := INITIALLY_HOLDS(b, 0, 1)\n"
                             "MODULE main\nVAR x : 0..3; r : boolean; s : m(r);\nLTLSPEC G r\n")
    r = qorvy_session.run(a.qorvy, [f"read_model -i {inst}", "go", "compile_patterns", "show_property"])
    if not r.ok or "INITIALLY_HOLDS(b, 0, 1) IN s" not in r.out or "000 : G r" not in r.out.replace(":G", ": G"):
        failures.append(f"pattern of an instance: {r.out}")
    bad = write("bad.smv", "MODULE main\nVAR x : 0..3; r : boolean;\nLTLSPEC G r\n"
                           "DEFINE_PROPERTY ok := INITIALLY_HOLDS(r, 0, 1)\n"
                           "DEFINE_PROPERTY ko := INITIALLY_HOLDS(x, 0, 3)\n")
    r = qorvy_session.run(a.qorvy, [f"read_model -i {bad}", "go", "compile_patterns"])
    for want in ("illegal operand types of: INITIALLY_HOLDS\" : ", 'Pattern "INITIALLY_HOLDS(x, 0, 3)" is not well typed.\n',
                 "Failing to compile the property patterns.\n"):
        if want not in r.err:
            failures.append(f"type error: missing {want!r} in {r.err!r}")
    if r.ok:
        failures.append("compile_patterns with an ill-typed pattern succeeded")
    # The database after a failed compile_patterns is the one before.
    before = qorvy_session.run(a.qorvy, [f"read_model -i {bad}", "go", "show_property"]).out
    after = qorvy_session.run(a.qorvy, [f"read_model -i {bad}", "go", "compile_patterns", "show_property"], stop=False).out
    if before.strip() == "" or before.strip() != after.strip():
        failures.append(f"a failed compile_patterns changed the database:\n{before}\n{after}")
    empty = "is empty: its upper bound is below its lower bound"
    for k, (pattern, message) in enumerate((
            ("ALWAYS_OCCURS_AFTER(p, q, DELAY_EVENT(e1, 1), DELAY_EVENT(e2, 2))",
             "ALWAYS_OCCURS_AFTER pattern with delayed events DC(E,t) are not yet supported"),
            ("INITIALLY_HOLDS(p, 3, 1)", "window 3..1 " + empty),
            ("INITIALLY_OCCURS(p, 2, 0)", "window 2..0 " + empty),
            ("INITIALLY_OCCURS_AFTER(p, q, 1, 0)", "window 1..0 " + empty),
            ("ALWAYS_HOLDS_AFTER(p, q, 4, 2)", "window 4..2 " + empty),
            ("ALWAYS_HOLDS_AFTER(p, q, DELAY_EVENT(e1, 1), e2)", "both events or neither must be DELAY_EVENT"),
            ("ALWAYS_OCCURS_AFTER(p, q, e1, DELAY_EVENT(e2, 0))", "both events or neither must be DELAY_EVENT"))):
        failures += refused(a.qorvy, tmp, f"refused{k}", pattern, message)
    for cmds, want in (([f"read_model -i {bad}", "compile_patterns"],
                        'The hierarchy must be flattened before. Use the "flatten_hierarchy" command.\n'),
                       (["compile_patterns -h"], "usage: compile_patterns [-h]\n"),
                       ([f"read_model -i {bad}", "flatten_hierarchy", "compile_patterns extra"],
                        "usage: compile_patterns [-h]\n")):
        r = qorvy_session.run(a.qorvy, cmds)
        if r.ok or want not in r.err:
            failures.append(f"{cmds[-1]}: ok={r.ok} {r.err!r}")
    for f in failures:
        print(f)
    print(f"{len(CASES)} patterns, {a.traces} traces: {len(failures)} failures")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
