#!/usr/bin/env python3
"""The PSL add-on's LTL simplification proved sound by the model checker.

Every formula of the literature lists (and its negation), the rewriting
examples below and seeded random formulas are simplified by the rewriter
(through ltl_rewrite_driver), and `f <-> rewrite(f)` is checked by the BDD
LTL checker on a model whose atoms are free Boolean variables (so every
infinite word is a path): each must be true. Simplifications that are no
longer equivalent fail the run; so does a rewriter that does nothing to the
examples (each must come out changed, with and without V nodes).

  ltl_rewrite_equiv.py --qorvy PATH --driver PATH [--random N] [--seed S]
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
import ltl_literature as L  # noqa: E402

# Rule examples and the shapes each rule family reads.
EXAMPLES = [
    "TRUE U a", "F F a", "G G a", "X TRUE", "a U FALSE", "a V TRUE",
    "(X a) U (X b)", "F (X a)", "G (X a)", "F (a & G F b)", "F (G F b & a)",
    "G (a | F G b)", "X (a & G F b)", "F (a U b)", "G (a V b)", "a U (F b)",
    "a V (G b)", "G a & G b", "a & !a", "a | !a", "a -> a", "a <-> !a",
    "a -> FALSE", "G a & G (a | b)", "FALSE V b", "X (F G a)", "G (F G a)",
    "(!b) V b", "F (G F a & b)", "G (X a | F G b)", "a U (a U b)",
]
# Near misses: shapes close to a rule where the rule must not fire.
NEAR = [
    "(!b | c) V b", "b V (b | c)", "(a | c) U b", "G (a & F b)", "F (a | G b)",
    "X (a U b)", "(X a) U b", "a U (b U c)", "!(a U b) & (a V b)", "G (a -> X b) & F a",
    "(a <-> X b) U (c V !a)", "F (a & X G b) | G (!a | F b)",
    # Operators outside the rules' tables are kept and still traversed.
    "F (n < 3) & G (n + 1 = 2 | a)", "G ((n >= 2) | X (n + 1 = 2))", "(n >= 2) U (a & !a)",
    "X (n = 1 & (n = 2 -> a)) & F (col != red & col = green)",
]


# Enumerative variables for the equality folding (declared to the driver and
# in the model alike), and leaves over them.
ENUMS = {"n": ["1", "2", "3"], "col": ["red", "green"]}
EQUALITIES = ["n = 1", "n = 2", "n = 3", "col = red", "col = green", "red = col", "2 = n", "n != 2",
              "col = col", "n = 1 & n = 2", "col = red & n = 3"]


def random_formula(rng, depth):
    atoms = ["a", "b", "c"]
    if depth == 0 or rng.random() < 0.2:
        r = rng.random()
        if r < 0.08:
            return rng.choice(["TRUE", "FALSE"])
        if r < 0.35:
            return "(%s)" % rng.choice(EQUALITIES)
        x = rng.choice(atoms)
        return "!" + x if rng.random() < 0.3 else x
    op = rng.choice(["X", "F", "G", "!", "&", "|", "->", "<->", "U", "V", "&", "|", "U", "V"])
    if op in ("X", "F", "G", "!"):
        return "%s (%s)" % (op, random_formula(rng, depth - 1))
    return "(%s) %s (%s)" % (random_formula(rng, depth - 1), op, random_formula(rng, depth - 1))


def tree(text):
    """The formula as a tree, so that printing alone makes no difference
    (equalities are kept as their text)."""
    if "=" not in text:
        try:
            return L.Parser(text.replace("TRUE", "true").replace("FALSE", "false").replace(" V ", " R ")).parse()
        except ValueError:
            pass
    return ("text", re.sub(r"[\s()]", "", text))


def size(t):
    return 1 if t[0] == "atom" else 1 + sum(size(x) for x in t[1:])


def has_x(t):
    return t[0] == "X" or any(has_x(x) for x in t[1:] if isinstance(x, tuple) and x and x[0] != "const")


def spin_text(t, names):
    k = t[0]
    if k == "atom":
        if t[1][0] == "name":
            return names[t[1][1]]
        return "true" if t[1][2] else "false"
    if k == "not":
        return "!(%s)" % spin_text(t[1], names)
    if k in ("and", "or", "imp", "U", "V"):
        op = {"and": "&&", "or": "||", "imp": "->", "U": "U", "V": "V"}[k]
        return "((%s) %s (%s))" % (spin_text(t[1], names), op, spin_text(t[2], names))
    return "(%s (%s))" % ({"F": "<>", "G": "[]"}[k], spin_text(t[1], names))


def spin_equivalent(d, f, g, atoms):
    """True when spin finds no acceptance cycle for the claim of !(f <-> g)
    (None when spin cannot translate the claim in time),
    the atoms packed into one variable that takes every value each step and
    the first letter chosen like the others (the claim starts a step late)."""
    names = {x: "p%d" % i for i, x in enumerate(atoms)}
    lines = ["int v;", "bool started;"]
    lines += ["#define %s ((v & %d) != 0)" % (names[x], 1 << i) for i, x in enumerate(atoms)]
    lines.append("active proctype m() { do :: atomic { select(v : 0 .. %d); started = true } od }"
                 % ((1 << len(atoms)) - 1))
    claim = "(!started) U (started && !((%s) <-> (%s)))" % (spin_text(tree(f), names), spin_text(tree(g), names))
    # spin's own translation of a claim with <-> can take minutes on a loaded
    # machine: the peer undecided, not an answer (None).
    try:
        c = subprocess.run(["spin", "-f", claim], capture_output=True, text=True, timeout=60)
    except subprocess.TimeoutExpired:
        return None
    if c.returncode != 0 or "never" not in c.stdout:
        raise RuntimeError("spin -f failed: %s" % (c.stdout + c.stderr)[-500:])
    path = os.path.join(d, "m.pml")
    with open(path, "w") as fh:
        fh.write("\n".join(lines) + "\n" + c.stdout)
    subprocess.run(["spin", "-a", "m.pml"], cwd=d, capture_output=True, check=True, timeout=120)
    subprocess.run(["gcc", "-O0", "-DNOREDUCE", "-o", "pan", "pan.c"], cwd=d, capture_output=True, check=True,
                   timeout=300)
    r = subprocess.run(["./pan", "-a"], cwd=d, capture_output=True, text=True, timeout=300)
    m = re.search(r"errors: (\d+)", r.stdout)
    if not m:
        raise RuntimeError("pan gave no answer: %s" % r.stdout[-500:])
    return m.group(1) == "0"


def literature():
    data = L.DEFAULT_DATA
    out = []
    if not os.path.isdir(data):
        return out
    for name in sorted(os.listdir(data)):
        if not name.endswith(".ltl"):
            continue
        with open(os.path.join(data, name)) as f:
            for line in f:
                line = line.strip()
                if line and not line.startswith("#"):
                    out.append(L.text_of(L.Parser(line).parse()))
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--driver", required=True)
    ap.add_argument("--random", type=int, default=150)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--spin", type=int, default=3,
                    help="X-free pairs also checked by spin (all of them with QORVY_SWEEPS set)")
    a = ap.parse_args()

    lit = literature()
    if not lit:
        print("ltl-formulas absent: literature formulas skipped")
    rng = random.Random(a.seed)
    formulas = EXAMPLES + NEAR + lit + ["!(%s)" % f for f in lit]
    formulas += [random_formula(rng, rng.randint(2, 5)) for _ in range(a.random)]

    # Once as the reader builds them (V as !(!a U !b)), once with V nodes.
    outs = []
    for mode in ([], ["-v"]):
        header = "#enum " + " ".join("%s=%s" % (k, ",".join(v)) for k, v in sorted(ENUMS.items()))
        p = subprocess.run([a.driver] + mode, input=header + "\n" + "\n".join(formulas) + "\n", capture_output=True,
                           text=True,
                           timeout=300)
        got = p.stdout.splitlines()
        if p.returncode != 0 or len(got) != len(formulas):
            print("driver failed (%d, %d lines for %d):\n%s" % (p.returncode, len(got), len(formulas), p.stderr))
            return 1
        outs += got
    formulas = formulas + formulas
    failures = 0
    for f, g in zip(formulas, outs):
        if g == "ERROR":
            print("not rewritten: %s" % f)
            failures += 1
    half = len(formulas) // 2
    for f, g, gv in zip(EXAMPLES, outs, outs[half:]):
        if tree(g) == tree(f) or tree(gv) == tree(f):
            print("example not simplified: %s -> %s / %s" % (f, g, gv))
            failures += 1

    enum_words = set(ENUMS) | {v for vs in ENUMS.values() for v in vs}
    atoms = sorted(set(re.findall(r"\b[a-z][a-z0-9_]*\b", " ".join(formulas))) - enum_words)
    lines = ["MODULE main", "VAR"] + ["  %s : boolean;" % x for x in atoms]
    lines += ["  %s : {%s};" % (k, ", ".join(v)) for k, v in sorted(ENUMS.items())]
    for f, g in zip(formulas, outs):
        lines.append("LTLSPEC NAME eq%d := (%s) <-> (%s);" % (len(lines), f, g))
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "equiv.smv")
        with open(path, "w") as fh:
            fh.write("\n".join(lines) + "\n")
        q = subprocess.run([a.qorvy, "-quiet", "-dcx", path], capture_output=True, text=True, timeout=900)
    verdicts = re.findall(r"^-- specification (.*) is (true|false)$", q.stdout, re.M)
    if q.returncode != 0 or len(verdicts) != len(formulas):
        print("qorvy failed (%d, %d verdicts for %d):\n%s" % (q.returncode, len(verdicts), len(formulas),
                                                               q.stderr[-2000:]))
        return 1
    changed = 0
    for (text, v), f, g in zip(verdicts, formulas, outs):
        if tree(f) != tree(g):
            changed += 1
        if v != "true":
            print("NOT EQUIVALENT: %s  ~>  %s" % (f, g))
            failures += 1
    # Spin on the X-free pairs that the rewriter changed, in list order.
    spun = 0
    if shutil.which("spin") and shutil.which("gcc"):
        limit = None if os.environ.get("QORVY_SWEEPS") else a.spin
        order = range(len(formulas))
        with tempfile.TemporaryDirectory() as d:
            for i in order:
                if limit is not None and spun >= limit:
                    break
                f, g = formulas[i], outs[i]
                tf, tg = tree(f), tree(g)
                # spin's translation grows fast with <->: small pairs only.
                if tf == tg or has_x(tf) or has_x(tg) or size(tf) + size(tg) > 12 or "=" in f + g:
                    continue
                fatoms = sorted(set(re.findall(r"\b[a-z][a-z0-9_]*\b", f + " " + g)) - {"true", "false"})
                same = spin_equivalent(d, f, g, fatoms)
                if same is None:
                    print("spin did not translate the claim within its limit: %s  ~>  %s left to the first check"
                          % (f, g))
                    continue
                spun += 1
                if not same:
                    print("NOT EQUIVALENT (spin): %s  ~>  %s" % (f, g))
                    failures += 1
    else:
        print("spin or gcc absent: the spin cross-check is skipped")
    print("%d formulas, %d rewritten, %d also by spin, %d failures" % (len(formulas), changed, spun, failures))
    print("%d passed, %d failed" % (len(formulas) - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
