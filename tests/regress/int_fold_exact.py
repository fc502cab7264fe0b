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
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
