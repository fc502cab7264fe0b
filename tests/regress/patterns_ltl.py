#!/usr/bin/env python3
"""Property patterns against hand-written LTL: every pattern kind over a
table of bounds, delays and events is compiled by compile_patterns, and

  - the compiled formula is proved equivalent to the table's own LTL text by
    BDD check_ltlspec of "compiled <-> expected" on a model of free inputs;
  - on small lasso traces (each a deterministic model) the verdict of the
    compiled pattern is that of a direct evaluation of the expected formula;

and the command's texts: " IN " for a pattern in a module instance, the type
error of an integer argument, the flattening hint, the usage, and the
refused ALWAYS_OCCURS_AFTER with two delay events leaving the database as it
was.

  patterns_ltl.py --qorvy PATH
"""
import argparse
import os
import random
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

p, q, e1, e2 = V("p"), V("q"), V("e1"), V("e2")


def window(e, g):
    return G(I(q, O(U(N(e), A(e, g)), G(N(e)))))


# (pattern text, expected formula written out from the definitions)
CASES = [
    ("INITIALLY_HOLDS(p, 0, 0)", p),
    ("INITIALLY_HOLDS(p, 1, 3)", X(A(p, X(A(p, X(p)))))),
    ("INITIALLY_HOLDS(p, 3, 1)", X(p, 3)),
    ("INITIALLY_HOLDS(p, 0, 2)", A(p, X(A(p, X(p))))),
    ("INITIALLY_OCCURS(p, 2, 2)", X(p, 2)),
    ("INITIALLY_OCCURS(p, 0, 2)", O(p, X(O(p, X(p))))),
    ("INITIALLY_OCCURS(p, 2, 0)", X(p, 2)),
    ("INITIALLY_HOLDS_AFTER(p, q, 0, 1)", I(q, A(p, X(p)))),
    ("INITIALLY_HOLDS_AFTER(p, q, 2, 3)", I(q, X(A(p, X(p)), 2))),
    ("INITIALLY_OCCURS_AFTER(p, q, 1, 2)", I(q, X(O(p, X(p))))),
    ("ALWAYS_HOLDS_AFTER(p, q, 1, 2)", G(I(q, X(A(p, X(p)))))),
    ("ALWAYS_HOLDS_AFTER(p, q, 0, 0)", G(I(q, p))),
    ("ALWAYS_OCCURS_AFTER(p, q, 0, 2)", G(I(q, O(p, X(O(p, X(p))))))),
    ("ALWAYS_OCCURS_AFTER(p, q, 2, 3)", G(I(q, X(O(p, X(p)), 2)))),
    ("ALWAYS_HOLDS_AFTER(p, q, e1, e2)",
     window(e1, A(p, O(U(A(p, N(e2)), e2), G(A(p, N(e2))))))),
    ("ALWAYS_OCCURS_AFTER(p, q, e1, e2)",
     window(e1, O(p, O(U(A(N(p), N(e2)), e2), G(A(N(p), N(e2))))))),
    ("ALWAYS_HOLDS_AFTER(p, q, DELAY_EVENT(e1, 0), DELAY_EVENT(e2, 0))",
     window(e1, A(p, O(U(p, A(e2, A(p, X(p)))), G(p))))),
    ("ALWAYS_HOLDS_AFTER(p, q, DELAY_EVENT(e1, 1), DELAY_EVENT(e2, 2))",
     window(e1, X(A(p, O(U(p, A(e2, A(p, X(A(p, X(p)))))), G(p)))))),
    ("ALWAYS_HOLDS_AFTER(p, q, DELAY_EVENT(e1, 3), DELAY_EVENT(e2, 1))",
     window(e1, X(A(p, O(U(p, A(e2, p)), G(p))), 3))),
]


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


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--traces", type=int, default=12)
    a = ap.parse_args()
    failures = []
    tmp = tempfile.mkdtemp()

    def write(name, text):
        path = os.path.join(tmp, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    # 1. Equivalence on a model of free inputs.
    free = ["MODULE main", "VAR p : boolean; q : boolean; e1 : boolean; e2 : boolean;"]
    free += [f"DEFINE_PROPERTY pat{i} := {t}" for i, (t, _) in enumerate(CASES)]
    model = write("free.smv", "\n".join(free) + "\n")
    r = qorvy_session.run(a.qorvy, [f"read_model -i {model}", "go", "compile_patterns", "show_property"])
    if not r.ok:
        sys.exit(f"compile_patterns failed:\n{r.err}")
    forms = compiled_forms(r.out)
    if len(forms) != len(CASES):
        sys.exit(f"expected {len(CASES)} compiled patterns, got {len(forms)}:\n{r.out}")
    for (text, _), form in zip(CASES, forms):
        if text not in r.out:
            failures.append(f"show_property does not print the pattern {text!r}")
    cmds = [f"read_model -i {model}", "go"]
    cmds += [f'check_ltlspec -p "({form}) <-> ({smv(exp)})"' for form, (_, exp) in zip(forms, CASES)]
    r = qorvy_session.run(a.qorvy, cmds)
    got = qorvy_session.verdicts(r.out)
    if not r.ok or len(got) != len(CASES):
        sys.exit(f"equivalence checks did not run:\n{r.out}\n{r.err}")
    for (text, exp), form, v in zip(CASES, forms, got):
        if not v:
            failures.append(f"{text}: compiled {form!r} is not equivalent to {smv(exp)!r}")

    # 2. Verdicts on lasso traces against direct evaluation.
    rng = random.Random(109)
    for k in range(a.traces):
        n = rng.randint(1, 6)
        loop = rng.randrange(n)
        trace = [{v: rng.random() < 0.5 for v in ("p", "q", "e1", "e2")} for _ in range(n)]
        path = write(f"lasso{k}.smv", lasso_model(trace, loop, [t for t, _ in CASES]))
        r = qorvy_session.run(a.qorvy, [f"read_model -i {path}", "go", "compile_patterns", "check_ltlspec"])
        got = qorvy_session.verdicts(r.out)
        if not r.ok or len(got) != len(CASES):
            failures.append(f"lasso {k}: check_ltlspec gave {len(got)} verdicts\n{r.err[-2000:]}")
            continue
        for (text, exp), v in zip(CASES, got):
            want = holds(exp, trace, loop)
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
    delayed = write("delayed.smv", "MODULE main\nVAR p : boolean; q : boolean; e : boolean; f : boolean;\nLTLSPEC G p\n"
                                   "DEFINE_PROPERTY d := ALWAYS_OCCURS_AFTER(p, q, DELAY_EVENT(e, 1), DELAY_EVENT(f, 2))\n")
    r = qorvy_session.run(a.qorvy, [f"read_model -i {delayed}", "go", "compile_patterns"])
    if r.ok or "ALWAYS_OCCURS_AFTER pattern with delayed events DC(E,t) are not yet supported" not in r.err:
        failures.append(f"two delay events in ALWAYS_OCCURS_AFTER: {r.err}")
    before = qorvy_session.run(a.qorvy, [f"read_model -i {delayed}", "go", "show_property"]).out
    after = qorvy_session.run(a.qorvy, [f"read_model -i {delayed}", "go", "compile_patterns", "show_property"],
                              stop=False).out
    if before.strip() != after.strip():
        failures.append(f"a failed compilation changed the database:\n{before}\n{after}")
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
