#!/usr/bin/env python3
"""Leaf implementations with integer and real variables, end to end.

The BDD and SAT machines take no infinite-precision variables, so
kesto_check_implementation checks such models on the SMT model: auto and ic3
by k-liveness, bmc by SMT bounded model checking. Every verdict is compared
with the bdd verdict of the same contract on a ranged twin (the same
component and implementation over x : -3..3, y : -4..3, where every value
the contracts speak of lies); bmc may say BOUNDED OK where the twin says
OK. Each NOT OK shows a trace; -a bdd on the unranged model is refused with
the framework's message, not a crash.

  kesto_impl_smt.py --qorvy PATH
"""

import argparse
import os
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
from kesto_fixture import LEAF_MAIN, TWIN, guarded_session, leaf_system, typed  # noqa: E402

FAIL = []


def check(cond, what):
    if not cond:
        FAIL.append(what)
        print("FAIL:", what)


SPEC = leaf_system("always (o >= 0)", "always (y >= 0)", "always (next(y) = x)",
                    "always (in the future (y > 0))")

MAIN = LEAF_MAIN

# name -> next(y) in terms of x, with the verdicts of d, e and f worked out
# by hand (the twin's bdd verdicts are compared as well).
IMPLS = {
    "follow": ("x", {"d": "OK", "e": "OK", "f": "OK"}),
    "lag": ("x - 1", {"d": "NOT OK", "e": "NOT OK", "f": "NOT OK"}),
    "clamp": ("case x >= 0 : x; TRUE : 0; esac", {"d": "OK", "e": "NOT OK", "f": "OK"}),
}

RESULT = re.compile(r"Checking implementation of contract (\w+) \.\.\. (.*?)\[(OK|NOT OK|BOUNDED OK)\]\n", re.S)


def run(qorvy, cmds, cwd):
    return guarded_session(qorvy, cmds, cwd, check)


def impl(name, types):
    body = IMPLS[name][0]
    y = types[1]
    return ("MODULE L(x)\nVAR y : %s;\nASSIGN init(y) := 0; next(y) := %s;\n" % (y, body)
            + MAIN.replace("{X}", types[0]))


def verdicts(qorvy, d, kzs, smv, alg):
    out, err = run(qorvy, ["kesto_check_implementation -i %s -I %s -c L -a %s" % (kzs, smv, alg)], d)
    return {m.group(1): (m.group(3), m.group(2)) for m in RESULT.finditer(out)}, out, err


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    a = ap.parse_args()
    d = tempfile.mkdtemp(prefix="kesto_smt_")
    twin = TWIN
    try:
        with open(os.path.join(d, "twin.kzs"), "w") as f:
            f.write(typed(SPEC, twin))
        for kind in ("integer", "real"):
            types = (kind, kind)
            with open(os.path.join(d, "%s.kzs" % kind), "w") as f:
                f.write(typed(SPEC, (kind, kind)))
            for name, (_, want) in IMPLS.items():
                with open(os.path.join(d, "%s_%s.smv" % (kind, name)), "w") as f:
                    f.write(impl(name, types))
                with open(os.path.join(d, "twin_%s.smv" % name), "w") as f:
                    f.write(impl(name, twin))
                ref, out, err = verdicts(a.qorvy, d, "twin.kzs", "twin_%s.smv" % name, "bdd")
                ref = {c: v for c, (v, _) in ref.items()}
                check(ref == want, "twin %s: bdd says %s, by hand %s\n%s%s" % (name, ref, want, out, err[-1000:]))
                for alg in ("auto", "ic3", "bmc"):
                    got, out, err = verdicts(a.qorvy, d, "%s.kzs" % kind, "%s_%s.smv" % (kind, name), alg)
                    where = "%s %s -a %s" % (kind, name, alg)
                    check(set(got) == set(want), "%s: contracts %s\n%s%s" % (where, sorted(got), out, err[-1500:]))
                    for c, (v, shown) in got.items():
                        r = ref.get(c)
                        ok = v == r or (alg == "bmc" and v == "BOUNDED OK" and r == "OK")
                        check(ok, "%s: contract %s %s, the twin %s" % (where, c, v, r))
                        if v == "NOT OK":
                            check("y = " in shown, "%s: contract %s NOT OK without a trace:\n%s" % (where, c, shown))
            # bdd cannot take the unranged model: refused, never a crash.
            out, err = run(a.qorvy, ["kesto_check_implementation -i %s.kzs -I %s_follow.smv -c L -a bdd" % (kind, kind)],
                           d)
            check("Impossible to build a BDD FSM with infinite precision variables" in err,
                  "%s -a bdd not refused:\n%s" % (kind, err[-1000:]))
    finally:
        shutil.rmtree(d, ignore_errors=True)
    print("%d failed" % len(FAIL))
    return 1 if FAIL else 0


if __name__ == "__main__":
    sys.exit(main())
