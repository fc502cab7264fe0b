#!/usr/bin/env python3
"""Integer constant expressions past the 32-bit range on every route.

Each row is a constant expression (sums, differences, products, unary
minus, quotients and remainders whose exact value, or an intermediate one,
lies beyond 2^31) with its exact value worked out here in Python.

- SMT routes (integer and real variables, unbounded; an integer remainder
  left unfolded is refused, the encoder taking mod on words only): the invariants
  "E > 2147483647" (or "E < -2147483647 - 1") and "E = A + B", with A + B a
  second spelling of the exact value, must be proved; a constant folded in
  32 bits wraps around and refutes the first.  Each model runs een-sorensson,
  falsification and the two interpolation algorithms, each in its own
  process with a time limit.
- BDD and SAT routes (the ranged twin: the variable over 0..1): 32-bit
  integers cannot hold the value, so the command must stop with
  "integer constant out of range" naming the operation, and give no verdict.
- Values that stay in range fold as before on every route (the control
  rows), so a refusal of everything would fail too.
- Words of 31 and 32 bits cast to integers (toint) on the SMT routes: the
  cast is a sum of one split per bit, which must reach the solver as a sum
  (split up over every value it is 2^32 branches, a run without end). A
  climbing model's verdicts and the length of each shortest counterexample
  are worked out here by walking its one path; falsification, LTL BMC and
  SBMC with completeness, and een-sorensson on a cast that keeps its value,
  each in its own process under the time limit.
- An integer that wraps along with a word, unsigned or signed (i =
  toint(u), proved by een-sorensson, dual, zigzag and IC3 at 8 and 31
  bits, 9 and 32 for the signed word (24 and 25 too under QORVY_SWEEPS),
  under the limit; a violation past the signed word's wrap refuted at its
  depth).
- DEFINEs over constants and a counter past 2^31, divided by constants
  (truncating, as in the model), and over a real variable's integral
  values (a fraction): a counterexample's trace shows the defines' exact
  values at every step and replays, also read back from its XML text (a
  value past 2^31 read as a real made the division a real one, an integral
  real value read as an integer a real division an integer one, and the
  trace did not replay).
- Casts of 24- to 32-bit words proved and refuted on every SMT invariant
  route (een-sorensson, dual, zigzag, IC3) and refuted by LTL BMC, under a
  limit: bounds such as toint(u) >= 0 follow from each bit's term lying
  between 0 and its power of two, and a solver that learns them only from
  the bits' values branches over all 2^n of them. The verdicts and the
  depth of the one counterexample are worked out here; every trace is
  replayed; the 8-bit twins (the integer ranged) go through the BDD and SAT
  engines too, which must agree.

  int_fold_exact.py --qorvy PATH
"""

import argparse
import atexit
import os
import re
import shutil
import sys
import tempfile

import qorvy_session

MAXI = 2**31 - 1

# (expression, exact value, a second spelling of the value as a sum or
# None, whether a 32-bit integer cannot hold the value or a part of it)
ROWS = [
    ("2000000000 + 2000000000", 4000000000, "1999999999 + 2000000001", True),
    ("-2000000000 - 2000000000", -4000000000, "-1999999999 - 2000000001", True),
    ("2147483647 + 1", 2**31, "2000000000 + 147483648", True),
    ("50000 * 50000", 2500000000, "1250000000 + 1250000000", True),
    ("-(-2147483647 - 1)", 2**31, "2147483000 + 648", True),
    ("(-2147483647 - 1) / -1", 2**31, "1073741824 + 1073741824", True),
    ("(2000000000 + 2000000000) mod 3", 1, None, True),
    ("(2000000000 + 2000000000) / 2", 2000000000, None, True),
    ("(50000 * 50000 - 2147483647) * 1", 2500000000 - MAXI, None, True),
    # Controls: in range throughout, folded as ever on every route.
    ("2000000000 + 147483647", MAXI, None, False),
    ("-2147483647 - 1", -2**31, None, False),
    ("46340 * 46340", 2147395600, None, False),
    ("(-2147483647 - 1) mod -1", 0, None, False),
    # The least signed word: its value is summed without passing 2^31.
    ("toint(-0sd32_2147483648)", -2**31, None, False),
    ("toint(0sd32_2147483647) - toint(-0sd32_2147483647)", 2 * MAXI, "2147483647 + 2147483647", True),
]

# Arithmetic over the variable is exact on the SMT routes: v reaches 3 * 10^9
# by sums of variables, and the constants it is compared with must be exact
# too (folded in 32 bits, 900000000 * 10 and 1000000000 * 3 are below it).
MIXED = [
    "v < 900000000 * 10",
    "v <= 1000000000 * 3",
    "v >= 0 - 2000000000 - 2000000000",
    "v != 1000000000 * 3 + 1",
]

# Two words climbing from near their ends to a fixpoint: w over the signed
# 32-bit range from -3 to 4, u over the unsigned 31-bit range to 2^31 - 3.
WORDS_MODEL = """MODULE main
VAR
  w : signed word[32];
  u : unsigned word[31];
ASSIGN
  init(w) := -0sd32_3;
  next(w) := (w < 0sd32_4) ? w + 0sd32_1 : w;
  init(u) := 0ud31_2147483640;
  next(u) := (u < 0ud31_2147483645) ? u + 0ud31_1 : u;
"""
# (property over toint, its value at (w, u))
WORDS_PROPS = [
    ("toint(w) + 4 > 0", lambda w, u: w + 4 > 0),
    ("toint(w) < 4", lambda w, u: w < 4),
    ("toint(u) - toint(w) > 2147483600", lambda w, u: u - w > 2147483600),
    ("toint(u) + toint(w) != 2147483645", lambda w, u: u + w != 2147483645),
    ("toint(u) < 2147483645", lambda w, u: u < 2147483645),
]


def words_path():
    w, u = -3, 2147483640
    path = [(w, u)]
    while True:
        n = (w + 1 if w < 4 else w, u + 1 if u < 2147483645 else u)
        if n == path[-1]:
            return path
        path.append(n)
        w, u = n


def first_violation(f):
    return next((i for i, (w, u) in enumerate(words_path()) if not f(w, u)), None)


SIZE = re.compile(r"^-- invariant (.*?) is false, a counter-example of size (\d+) exists", re.M)
VERDICT = re.compile(r"^-- invariant (.*?) is (true|false)", re.M | re.S)
RANGE = "integer constant out of range: "
MOD_REFUSED = 'The "mod" operator is only supported among words within the SMT engine'


def in_range(v):
    return -MAXI - 1 <= v <= MAXI


def run(qorvy, path, cmds, timeout=60):
    return qorvy_session.sourced(qorvy, path, cmds, timeout)


def props(expr, value, other):
    big = "(%s) > 2147483647" % expr if value > 0 else "(%s) < -2147483647 - 1" % expr
    out = []
    if not in_range(value):
        out.append(big)
    if other is not None:
        out.append("(%s) = (%s)" % (expr, other))
    if in_range(value):
        # The exact value itself, written as a literal.
        lit = "%d" % value if value > -MAXI - 1 else "-2147483647 - 1"
        out.append("(%s) = %s" % (expr, lit))
    return out


def model(var_decl, ps, climb=False):
    step = "  next(v) := v;"
    if climb:
        step = "  next(v) := case v = 0 : v + 1000000000 + 1000000000 + 1000000000; TRUE : v; esac;"
    lines = ["MODULE main", "VAR", "  v : %s;" % var_decl, "ASSIGN", "  init(v) := 0;", step]
    lines += ["INVARSPEC %s" % p for p in ps]
    return "\n".join(lines) + "\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    args = ap.parse_args()
    failed = passed = 0
    tmp = tempfile.mkdtemp(prefix="int_fold_")
    atexit.register(shutil.rmtree, tmp, True)

    def fail(what, detail):
        nonlocal failed
        failed += 1
        print("FAIL %s\n%s" % (what, detail[-2000:]))

    smt_cases = [(expr, props(expr, value, other), False, wide and "mod" in expr)
                 for expr, value, other, wide in ROWS]
    smt_cases.append(("the climbing variable", MIXED, True, False))
    for n, (expr, ps, climb, refused) in enumerate(smt_cases):
        # SMT routes: every invariant true.
        for kind in ("integer", "real"):
            src = model(kind, ps, climb)
            path = os.path.join(tmp, "smt%d_%s.smv" % (n, kind))
            with open(path, "w") as fh:
                fh.write(src)
            for alg in ("een-sorensson", "falsification", "interpolants", "interp_seq"):
                p = run(args.qorvy, path, ["go_zolv", "zolv_check_invar_bmc -a %s -k 3" % alg])
                what = "%s on %s (%s)" % (alg, expr, kind)
                if p is None:
                    fail(what, "no answer within the time limit")
                    continue
                got = VERDICT.findall(p.stdout)
                if refused:
                    # The SMT encoder takes mod on words only; an integer
                    # remainder left unfolded is refused, never wrapped.
                    if got or MOD_REFUSED not in p.stderr:
                        fail(what, "expected the refusal of mod\n%s%s" % (p.stdout, p.stderr))
                        continue
                    passed += 1
                    continue
                if p.returncode != 0:
                    fail(what, p.stdout + p.stderr)
                    continue
                if any(v == "false" for _, v in got):
                    fail(what, "refuted a true invariant:\n" + src + p.stdout)
                    continue
                # The bounded algorithms prove nothing; the others must.
                proving = alg in ("een-sorensson", "interpolants", "interp_seq")
                if proving and len(got) != len(ps):
                    fail(what, "%d of %d proved\n%s" % (len(got), len(ps), p.stdout))
                    continue
                passed += 1
    for n, (expr, value, other, wide) in enumerate(ROWS):
        ps = props(expr, value, other)
        # BDD and SAT routes on the ranged twin.
        src = model("0..1", ps)
        path = os.path.join(tmp, "fin%d.smv" % n)
        with open(path, "w") as fh:
            fh.write(src)
        for route, cmds in (("bdd", ["go", "check_invar"]),
                            ("sat", ["go_bmc", "check_invar_bmc -a een-sorensson -k 2"])):
            p = run(args.qorvy, path, cmds)
            what = "%s on %s" % (route, expr)
            if p is None:
                fail(what, "no answer within the time limit")
                continue
            got = VERDICT.findall(p.stdout)
            if not wide:
                if p.returncode != 0 or len(got) != len(ps) or any(v != "true" for _, v in got):
                    fail(what, "the in-range control row: %s\n%s" % (p.stdout, p.stderr))
                    continue
            else:
                if any(v == "false" for _, v in got) or RANGE not in p.stderr or p.returncode == 0:
                    fail(what, "expected the out-of-range refusal:\n%s\n%s" % (p.stdout, p.stderr))
                    continue
            passed += 1
    passed += check_words(args.qorvy, tmp, fail)
    passed += check_casts(args.qorvy, tmp, fail)
    passed += check_defines(args.qorvy, tmp, fail)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


def check_words(qorvy, tmp, fail):
    """The climbing words' model on the SMT routes; the count of checks passed."""
    passed = 0
    want = [first_violation(f) for _, f in WORDS_PROPS]
    assert None in want and any(w is not None for w in want)
    path = os.path.join(tmp, "words.smv")
    with open(path, "w") as fh:
        fh.write(WORDS_MODEL + "".join("INVARSPEC %s\n" % t for t, _ in WORDS_PROPS))
    k = len(words_path()) + 1
    p = run(qorvy, path, ["go_zolv", "zolv_check_invar_bmc -a falsification -k %d" % k, "execute_traces -a -e smt"])
    if p is None or p.returncode != 0:
        fail("falsification on the words", "no answer within the time limit" if p is None else p.stdout + p.stderr)
    else:
        sizes = {t.strip(): int(n) for t, n in SIZE.findall(p.stdout)}
        got = [sizes.get(t) for t, _ in WORDS_PROPS]
        replayed = len(re.findall(r"Trace execution completed succesfully", p.stdout))
        if got != want or replayed != sum(w is not None for w in want):
            fail("falsification on the words", "sizes %s, expected %s, %d traces replayed\n%s" % (
                got, want, replayed, p.stdout))
        else:
            passed += 1
    # G p over the path: refuted exactly where the invariant is; with the
    # completeness check a true one is proved.
    for (text, _), w in zip(WORDS_PROPS, want):
        cmds = ["zolv_check_ltlspec_bmc -k %d" % k]
        if not ("toint(u)" in text and "toint(w)" in text):
            # (The solver is slow on the completeness check of a sum of both casts.)
            cmds.append("zolv_check_ltlspec_sbmc_inc -c -k %d" % k)
        for cmd in cmds:
            p = run(qorvy, path, ["go_zolv", '%s -p "G (%s)"' % (cmd, text)])
            what = "%s on G (%s)" % (cmd.split()[0], text)
            if p is None or p.returncode != 0:
                fail(what, "no answer within the time limit" if p is None else p.stdout + p.stderr)
                continue
            got = re.findall(r"^-- specification .*? is (true|false)", p.stdout, re.M | re.S)
            expected = ["false"] if w is not None else (["true"] if "-c" in cmd else [])
            if got != expected:
                fail(what, "expected %s\n%s" % (expected, p.stdout))
                continue
            passed += 1
    # A cast of a word that keeps its value, proved by induction.
    path = os.path.join(tmp, "words_kept.smv")
    with open(path, "w") as fh:
        fh.write("MODULE main\nVAR\n  w : signed word[32];\nASSIGN\n  init(w) := 0sd32_2147483646;\n"
                 "  next(w) := w;\nINVARSPEC toint(w) + 1 > 0\nINVARSPEC toint(w) < 2147483646\n")
    p = run(qorvy, path, ["go_zolv", "zolv_check_invar_bmc -a een-sorensson -k 2"])
    if p is None or p.returncode != 0:
        fail("een-sorensson on the kept word", "no answer within the time limit" if p is None else p.stdout + p.stderr)
    elif [v for _, v in VERDICT.findall(p.stdout)] != ["true", "false"]:
        fail("een-sorensson on the kept word", p.stdout)
    else:
        passed += 1
    return passed


def cast_models(n, ranged=False):
    """Models over n-bit words read through toint: (name, text, [(property,
    depth of its first violation or None)])."""
    top = 2**n - 1
    half = 2**(n - 1) - 1
    unsigned = ("MODULE main\nVAR\n  u : unsigned word[%d];\nASSIGN\n  init(u) := 0ud%d_0;\n"
                "  next(u) := u + 0ud%d_1;\n" % (n, n, n))
    # w climbs from 0 to the greatest signed value and stays there.
    signed = ("MODULE main\nVAR\n  w : signed word[%d];\nASSIGN\n  init(w) := 0sd%d_0;\n"
              "  next(w) := (w < 0sd%d_%d) ? w + 0sd%d_1 : w;\n" % (n + 1, n + 1, n + 1, half, n + 1))
    # i holds the previous value of u, which wraps after its greatest value.
    mixed = ("MODULE main\nVAR\n  u : unsigned word[%d];\n  i : %s;\nASSIGN\n  init(u) := 0ud%d_%d;\n"
             "  next(u) := u + 0ud%d_1;\n  init(i) := 0;\n  next(i) := toint(u);\n"
             % (n, "0..%d" % top if ranged else "integer", n, top - 2, n))
    # i counts along with u and wraps by itself: i = toint(u) holds, and the
    # induction step must carry it across u + 1 by the word's carry (as
    # splits of the bits that is one case per carry pattern, 2^n of them).
    wrap = ("MODULE main\nVAR\n  u : unsigned word[%d];\n  i : %s;\nASSIGN\n  init(u) := 0ud%d_%d;\n"
            "  next(u) := u + 0ud%d_1;\n  init(i) := %d;\n  next(i) := (i = %d) ? 0 : i + 1;\n"
            % (n, "0..%d" % top if ranged else "integer", n, top - 2, n, top - 2, top))
    # The same with a signed word, which wraps from its greatest value to
    # its least (each cast is a choice on the sign bit between two sums).
    swrap = ("MODULE main\nVAR\n  w : signed word[%d];\n  i : %s;\nASSIGN\n  init(w) := 0sd%d_%d;\n"
             "  next(w) := w + 0sd%d_1;\n  init(i) := %d;\n  next(i) := (i = %d) ? -%d - 1 : i + 1;\n"
             % (n + 1, "-%d..%d" % (top + 1, top) if ranged else "integer",
                n + 1, top - 2, n + 1, top - 2, top, top))
    us = [top - 2, top - 1, top, 0]
    sums = [a + b for a, b in zip(us, [0] + us)]
    over = next(d for d, v in enumerate(sums) if not v < 2 * top - 1)
    return [
        ("unsigned", unsigned, [("toint(u) >= 0", None), ("toint(u) <= %d" % top, None)]),
        ("signed", signed, [("toint(w) + 1 > 0", None), ("toint(w) <= %d" % half, None)]),
        ("mixed", mixed, [("i >= 0", None), ("i <= %d" % top, None),
                          ("toint(u) + i < %d + %d - 1" % (top, top), over)]),
        ("wrap", wrap, [("i = toint(u)", None), ("toint(u) - i = 0 & i < %d" % top, 2)]),
        ("swrap", swrap, [("i = toint(w)", None), ("toint(w) - i = 0 & i < %d" % top, 2),
                          ("i != -%d" % top, 4)]),
    ]


CAST_ROUTES = [
    ("een-sorensson", "zolv_check_invar_bmc -a een-sorensson -k 4"),
    ("dual", "zolv_check_invar_bmc -a dual -k 4"),
    ("zigzag", "zolv_check_invar_bmc -a zigzag -k 4"),
    ("ic3", "check_invar_ic3 -i"),
]
NO_WORD_ROUTES = [("dual", "zolv_check_invar_bmc -a dual -k 4"),
                  ("interpolants", "zolv_check_invar_bmc -a interpolants -k 4")]
REPLAYED = re.compile(r"Trace execution completed succesfully\((\d+) steps performed\)")


def verdicts_of(out, ps):
    """The verdicts printed in out, in the order of the properties ps (the
    command may check them in another order)."""
    norm = lambda t: re.sub(r"[\s()]", "", t)
    got = dict((norm(t), v) for t, v in VERDICT.findall(out))
    return [got.get(norm(t)) for t, _ in ps]


def check_casts(qorvy, tmp, fail, limit=40):
    """Casts of wide words on the SMT routes; the count of checks passed."""
    passed = 0
    # 31 bits is the widest cast the framework takes, 8 the narrow case;
    # the sweeps add 24, past the 16 bits from which a cast split into its
    # values never ends.
    for n in (8, 24, 31) if os.environ.get("QORVY_SWEEPS") else (8, 31):
        for name, text, ps in cast_models(n):
            path = os.path.join(tmp, "cast_%s_%d.smv" % (name, n))
            with open(path, "w") as fh:
                fh.write(text + "".join("INVARSPEC %s\n" % t for t, _ in ps))
            # The invariant routes: a proof or a refutation of each, its
            # trace replayed.
            want = ["true" if d is None else "false" for _, d in ps]
            steps = sorted(d for _, d in ps if d is not None)
            for route, cmd in CAST_ROUTES:
                p = run(qorvy, path, ["go_zolv", cmd, "execute_traces -a -e smt"], limit)
                what = "%s on %d-bit %s casts" % (route, n, name)
                if p is None or p.returncode != 0:
                    fail(what, "no answer within the time limit" if p is None else p.stdout + p.stderr)
                    continue
                verdicts = verdicts_of(p.stdout, ps)
                replayed = sorted(int(x) for x in REPLAYED.findall(p.stdout))
                if verdicts != want or replayed != steps:
                    fail(what, "verdicts %s, expected %s; traces of %s steps replayed, expected %s\n%s"
                         % (verdicts, want, replayed, steps, p.stdout))
                    continue
                passed += 1
            # Without native words the bits are Boolean variables: the
            # cast stays a sum of them on every route, interpolation too.
            for route, cmd in NO_WORD_ROUTES if n == 8 else ():
                p = run(qorvy, path, ["set zolv_native_word_support 0", "go_zolv", cmd], limit)
                what = "%s without native words on %d-bit %s casts" % (route, n, name)
                if p is None or p.returncode != 0 or "internal error" in p.stdout + p.stderr:
                    fail(what, "no answer within the time limit" if p is None else p.stdout + p.stderr)
                    continue
                got = dict((t.strip(), v) for t, v in VERDICT.findall(p.stdout))
                bad = [t for t, d in ps if t in got and got[t] != ("true" if d is None else "false")]
                if bad or (route == "dual" and len(got) != len(ps)):
                    fail(what, "verdicts %s, expected %s\n%s" % (got, want, p.stdout))
                    continue
                passed += 1
            # LTL BMC refutes G p at the same depth.
            for t, d in ps:
                if d is None:
                    continue
                p = run(qorvy, path, ["go_zolv", 'zolv_check_ltlspec_bmc -k 4 -p "G (%s)"' % t,
                                      "execute_traces -a -e smt"], limit)
                what = "zolv_check_ltlspec_bmc on %d-bit G (%s)" % (n, t)
                if p is None or p.returncode != 0:
                    fail(what, "no answer within the time limit" if p is None else p.stdout + p.stderr)
                    continue
                got = re.findall(r"^-- specification .*? is (true|false)", p.stdout, re.M | re.S)
                if got != ["false"] or [int(x) for x in REPLAYED.findall(p.stdout)] != [d]:
                    fail(what, "expected false at depth %d\n%s" % (d, p.stdout))
                    continue
                passed += 1
    # The 8-bit twins through the BDD and SAT engines: the same verdicts.
    for name, text, ps in cast_models(8, ranged=True):
        path = os.path.join(tmp, "cast_%s_twin.smv" % name)
        with open(path, "w") as fh:
            fh.write(text + "".join("INVARSPEC %s\n" % t for t, _ in ps))
        want = ["true" if d is None else "false" for _, d in ps]
        for route, cmds in (("bdd", ["go", "check_invar"]),
                            ("sat", ["go_bmc", "check_invar_bmc -a een-sorensson -k 10"])):
            p = run(qorvy, path, cmds, limit)
            what = "%s on the 8-bit %s twin" % (route, name)
            if p is None or p.returncode != 0:
                fail(what, "no answer within the time limit" if p is None else p.stdout + p.stderr)
                continue
            if verdicts_of(p.stdout, ps) != want:
                fail(what, "expected %s\n%s" % (want, p.stdout))
                continue
            passed += 1
    return passed


DEFINES_MODEL = """MODULE main
VAR x : integer; r : real;
DEFINE K := 2000000000 * 3; KQ := K / 7; KN := (0 - K) / 7; KR := K / 4; KB := K > 2147483647;
  D := x * K; DQ := D / 7; DN := (0 - D - 1) / 4; RQ := r * 3000000 / 7;
ASSIGN init(x) := 0; next(x) := x + 1; init(r) := 1; next(r) := r + 1;
INVARSPEC x < 2
"""


def tdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q


def check_defines(qorvy, tmp, fail):
    """Defines over constants past 2^31 in SMT counterexamples; the count of
    checks passed."""
    passed = 0
    path = os.path.join(tmp, "defines.smv")
    with open(path, "w") as fh:
        fh.write(DEFINES_MODEL)
    k = 6 * 10**9
    want = []
    for x in range(3):
        d = x * k
        want.append({"KQ": str(tdiv(k, 7)), "KN": str(tdiv(-k, 7)), "KR": str(tdiv(k, 4)), "KB": "TRUE",
                     "DQ": str(tdiv(d, 7)), "DN": str(tdiv(-d - 1, 4))})
    # Values that fit 32 bits are shown as numbers; the rest are left out.
    want = [{n: v for n, v in s.items() if v in ("TRUE", "FALSE") or in_range(int(v))} for s in want]
    # The real variable's values are integral, its quotient a fraction.
    for x, s in enumerate(want):
        s["RQ"] = "f'%d/7" % ((x + 1) * 3000000)
    for route, cmd in (("een-sorensson", "zolv_check_invar_bmc -a een-sorensson -k 3"),
                       ("falsification", "zolv_check_invar_bmc -a falsification -k 3"),
                       ("ltl bmc", 'zolv_check_ltlspec_bmc -k 3 -p "G x < 2"')):
        # The trace replays, and again read back from its XML text.
        xml = os.path.join(tmp, "defines.xml")
        p = run(qorvy, path, ["go_zolv", cmd, "execute_traces -e smt", "show_traces -p 4 -o %s" % xml,
                              "read_trace %s" % xml, "execute_traces -e smt 2"])
        what = "%s on defines past 2^31" % route
        if p is None or p.returncode != 0:
            fail(what, "no answer within the time limit" if p is None else p.stdout + p.stderr)
            continue
        states = re.split(r"^  -> State: \d+\.\d+ <-$", p.stdout, flags=re.M)[1:]
        got = [dict(re.findall(r"^    (\w+) = (\S+)$", s, re.M)) for s in states]
        # A define appears where its value changes; carry the last one.
        shown = []
        for s in got:
            last = dict(shown[-1]) if shown else {}
            last.update(s)
            shown.append(last)
        shown = [{n: s.get(n) for n in w} for s, w in zip(shown, want)]
        if len(states) != 3 or shown != want or REPLAYED.findall(p.stdout) != ["2", "2"]:
            fail(what, "values %s, expected %s\n%s" % (shown, want, p.stdout))
            continue
        passed += 1
    return passed


if __name__ == "__main__":
    sys.exit(main())
