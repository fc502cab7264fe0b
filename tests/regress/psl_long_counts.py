#!/usr/bin/env python3
"""Counted runs of one Boolean, nested, on models where a holds for exactly
K steps out of every K + 3: never {S} fails exactly when S matches a run of
at most K letters, and never {R ; {!a}} exactly when R matches one of
at most K letters, the empty one included.
The lengths of S come from this script's own set arithmetic. The long runs
go to the BDD method of the automata route; short ones, generated with
concatenations, fusions and length-matching conjunctions of counted blocks
(whose copies are shared nodes), go to the framework's BDD and bounded
routes. SEREs that match no word (read off their letters and counts) hold
on every model, their near misses as their runs say. Each property runs in
a process of its own, and a wrong answer, or none within its time, fails
the test.

  psl_long_counts.py --qorvy PATH
"""

import argparse
import random
import re
import subprocess
import sys
import tempfile
import os

LIMIT = 400  # lengths are enumerated up to here; the models stay below


# SEREs as trees: ("b", name), ("seq", x, y), ("fuse", x, y), ("or", x, y),
# ("and", x, y) for &&, ("rep", x, lo, hi) with hi None for no upper end
# (written [*] or [+]).
def text(s):
    k = s[0]
    if k == "b":
        return "{%s}" % s[1]
    if k in ("seq", "fuse", "or", "and"):
        op = {"seq": ";", "fuse": ":", "or": "|", "and": "&&"}[k]
        return "{%s %s %s}" % (text(s[1]), op, text(s[2]))
    lo, hi = s[2], s[3]
    if hi is None and lo <= 1:
        return "{%s[%s]}" % (text(s[1]), "*" if lo == 0 else "+")
    return "{%s[*%d%s]}" % (text(s[1]), lo, "" if hi == lo else ":inf" if hi is None else ":%d" % hi)


def lengths(s):
    """Lengths up to LIMIT of the words of a SERE of runs of one Boolean."""
    k = s[0]
    if k == "b":
        return {1}
    if k in ("seq", "fuse", "or", "and"):
        x, y = lengths(s[1]), lengths(s[2])
        if k == "seq":
            return {i + j for i in x for j in y if i + j <= LIMIT}
        if k == "fuse":
            return {i + j - 1 for i in x for j in y if i > 0 and j > 0 and i + j - 1 <= LIMIT}
        return x | y if k == "or" else x & y
    x, lo, hi = lengths(s[1]), s[2], s[3]
    out, power, n = set(), {0}, 0
    while n <= (LIMIT if hi is None else hi):
        if n >= lo:
            new = power - out
            out |= power
            if hi is None and not new and n > lo:
                break
        power = {i + j for i in power for j in x if i + j <= LIMIT}
        n += 1
    return out


A = ("b", "a")
RUNS = [
    ("rep", ("rep", A, 3, 4), 20, 25),
    ("rep", ("rep", ("rep", A, 5, 5), 2, 3), 7, 7),
    ("seq", ("rep", A, 66, 66), ("rep", ("rep", A, 2, 3), 0, None)),
    ("fuse", ("rep", A, 30, 30), ("rep", ("rep", A, 2, 2), 20, 40)),
    ("and", ("rep", ("rep", A, 7, 7), 9, 12), ("rep", ("rep", A, 3, 4), 1, None)),
    ("or", ("rep", ("rep", A, 2, 3), 30, 31), ("rep", A, 70, 90)),
]
# never {R ; {!a}} on that model fails exactly when R matches a run of at
# most K letters (the K letters of a end on one of !a), at once when R
# matches the empty word. Only the least length of R counts then: the
# translation of never shrinks R to it, for the automata translator's
# bounded route (its negation is the tableau) and for the SONF text's BDD
# method. A nullable R of 750000 unrolled letters took minutes on the first
# before, {a[*2:50]}[*40:50] more than five on the second.
LEFT = [
    ("rep", ("rep", ("rep", ("rep", A, 0, 50), 50, 50), 50, 50), 6, 6),
    ("rep", ("rep", ("rep", A, 1, 50), 4, 50), 3, 3),
    ("seq", ("rep", A, 0, None), ("rep", A, 3, 9)),
]
# Only for the SONF route (the bounded one searches 160 steps deep on it).
LEFT_SONF = [("rep", ("rep", A, 2, 50), 40, 50)]
NOT_A = ("b", "!a")
# SEREs that match no word, so never of them holds on every model: a left
# part that ends on a fused with !a, a conjunction whose operands have no
# count of a in common (multiples of 6 against 13). The translator reads
# that off the SEREs where it built a chain of 37553 a's, or a product of a
# thousand states; each with a near miss (counts of 6 meet) that fails
# exactly once a holds 6 times in a row.
NOTHING = [
    "{{{{a[->47]}[*17:44]}[*47]} : {!a}}",
    "{{{{{a}[*6]} | {{!a}[*2:4]}}[*1:3]} && {a[=13]}}",
]
NEAR = [("{{{{{a}[*6]} | {{!a}[*2:4]}}[*1:3]} && {a[=6]}}", 6)]


def least_length(s):
    """The least length of a SERE of runs built of concatenations, unions and
    repetitions (cheap where lengths enumerates every length)."""
    k = s[0]
    if k == "b":
        return 1
    if k == "seq":
        return least_length(s[1]) + least_length(s[2])
    if k == "or":
        return min(least_length(s[1]), least_length(s[2]))
    assert k == "rep"
    return least_length(s[1]) * s[2]


MODEL = """MODULE main
VAR k : 0..%d;
ASSIGN init(k) := 0; next(k) := (k + 1) mod %d;
DEFINE a := k < %d;
"""
# One transition relation: the route's encoding has a variable per
# automaton node, which the default threshold partition splits into some
# three hundred clusters, four times slower here (the partition does not
# change an answer).
ROUTES = [
    ("check_pslspec_ba -b", ["set partition_method Monolithic", "go", "build_boolean_model", "bmc_setup",
                             "check_pslspec_ba -b -n 0"]),
]
LEFT_ROUTES = [
    ("sugar_check_pslspec_bmc", ["go_bmc", "sugar_check_pslspec_bmc -k %(depth)d"]),
] + ROUTES
# Short runs: the rewriting of SEREs into formulas, by BDDs and by BMC
# (deep enough for a match of K letters and its way there).
SHORT = [
    ("fuse", ("rep", A, 2, 2), ("rep", ("rep", A, 2, 2), 5, 5)),
    ("fuse", ("rep", A, 8, 8), ("rep", ("rep", A, 2, 2), 2, 2)),
    ("fuse", A, ("rep", ("rep", A, 2, 2), 6, 6)),
    ("fuse", ("seq", A, A), ("rep", ("seq", A, A), 5, 5)),
    ("and", ("seq", ("seq", A, A), ("seq", ("seq", A, A), ("seq", A, A))),
     ("seq", ("seq", ("seq", A, A), ("seq", A, A)), ("seq", A, A))),
    ("fuse", ("rep", ("rep", A, 2, 2), 3, 3), ("rep", ("rep", A, 3, 3), 2, 2)),
]
SHORT_ROUTES = [
    ("check_pslspec", ["go", "check_pslspec"]),
    ("check_pslspec_bmc", ["go_bmc", "check_pslspec_bmc -k %(depth)d"]),
]


def short_sere(rng, depth, kinds=("seq", "fuse", "and", "rep", "rep")):
    """The framework's rewriting takes a length-matching conjunction only
    outermost, over concatenations without counts."""
    if depth == 0 or rng.random() < 0.25:
        return A if rng.random() < 0.5 or kinds == ("seq",) else ("rep", A, *[rng.randint(1, 3)] * 2)
    k = rng.choice(kinds)
    kinds = ("seq",) if k == "and" else tuple(x for x in kinds if x != "and")
    if k == "rep":
        n = rng.randint(1, 3)
        return ("rep", short_sere(rng, depth - 1, kinds), n, n)
    return (k, short_sere(rng, depth - 1, kinds), short_sere(rng, depth - 1, kinds))


VERDICT = re.compile(r"-- specification .*? is (true|false)", re.S)
BA = re.compile(r"The formula is (satisfiable|unsatisfiable)")
# A bounded search deep enough for every match says so instead of "true".
BOUNDED = re.compile(r"-- no counterexample found with bound (\d+)")


def verdict(out, prop, route):
    if route.startswith("check_pslspec_ba"):
        # Its first result line names the property itself (as the printer
        # spaces it), with the truth the verdict line gives (an
        # unsatisfiable negation: true).
        first = out[out.find("-- specification "):]
        m = re.match(r"-- specification (.*?)  is (true|false)\n", first, re.S)
        b = BA.findall(out)
        if m is None or re.sub(r"\s", "", m.group(1)) != re.sub(r"\s", "", prop) or len(b) != 1 or \
                (m.group(2) == "true") != (b[0] == "unsatisfiable"):
            return None
        return m.group(2) == "true"
    v = VERDICT.findall(out)
    if len(v) == 1:
        return v[0] == "true"
    b = BA.findall(out)
    if len(b) == 1:
        return b[0] == "unsatisfiable"
    return True if BOUNDED.search(out) else None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    args = ap.parse_args()
    # The oracle on a small case first: a fault of this script is no finding.
    assert lengths(("rep", ("rep", A, 2, 3), 2, 2)) == {4, 5, 6}
    assert min(lengths(RUNS[4])) == 63
    assert lengths(("fuse", ("rep", A, 2, 2), ("rep", ("rep", A, 2, 2), 5, 5))) == {11}
    for s in LEFT[1:] + LEFT_SONF:
        assert least_length(s) == min(lengths(s))
    cases = []
    for s, routes in [(s, LEFT_ROUTES) for s in LEFT] + [(s, ROUTES) for s in LEFT_SONF]:
        n = least_length(s)
        for k in ((0, 5) if n == 0 else (n - 1, n)):
            cases.append(("never %s" % text(("seq", s, NOT_A)), k, k + 3, n <= k, routes))
    for s in NOTHING:
        for k in (3, 6):
            cases.append(("never %s" % s, k, k + 3, False, LEFT_ROUTES))
    for s, least in NEAR:
        for k in (least - 1, least):
            cases.append(("never %s" % s, k, k + 3, k >= least, LEFT_ROUTES))
    for s in RUNS:
        least = min(lengths(s) - {0})
        for k in (least - 1, least):
            cases.append(("never %s" % text(s), k, k + 3, k >= least, ROUTES))
    rng = random.Random(1729)
    short = list(SHORT)
    while len(short) < 30:
        s = short_sere(rng, 3)
        ls = lengths(s) - {0}
        if ls and 3 <= min(ls) <= 14 and text(s) not in map(text, short):
            short.append(s)
    for s in short:
        least = min(lengths(s) - {0})
        for k in (least - 1, least):
            cases.append(("never %s" % text(s), k, k + 3, k >= least, SHORT_ROUTES))
    failed = runs = 0
    with tempfile.TemporaryDirectory() as tmp:
        for prop, k, limit, fails, routes in cases:
            model = MODEL % (limit - 1, limit, k)
            path = os.path.join(tmp, "m.smv")
            with open(path, "w") as fh:
                fh.write(model + "PSLSPEC %s;\n" % prop)
            for name, cmds in routes:
                cmds = [c % {"depth": 2 * limit} for c in cmds]
                runs += 1
                try:
                    p = subprocess.run([args.qorvy, "-int", "-quiet", path], input="\n".join(cmds + ["quit"]) + "\n",
                                       capture_output=True, text=True, timeout=120, cwd=tmp)
                    got = verdict(p.stdout + p.stderr, prop, name)
                    err = p.stderr[-300:]
                except subprocess.TimeoutExpired:
                    got, err = None, "time-out"
                if got is None or got == fails:
                    failed += 1
                    print("%s on %s (%s): %s, the property %s\n%s" %
                          (name, prop, "K=%d" % k,
                           "no verdict" if got is None else "holds" if got else "fails",
                           "fails" if fails else "holds", err))
    print("%d passed, %d failed" % (runs - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
