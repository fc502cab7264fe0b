#!/usr/bin/env python3
"""Receptiveness of leaf implementations with integer and real variables.

Such models have only their SMT encoding: the states where the model cannot
follow an input are found by quantifier elimination, and the receptiveness
property goes to the SMT engines (auto resolves to IC3 by k-liveness or to
SMT bounded model checking; ic3 and bmc through kesto_check_composite_impl
-S receptiveness). Every verdict is compared with the BDD verdict of the
same contract on a ranged twin (x : -3..3, y : -4..3, where every value the
contracts and the implementations speak of lies) and with the verdicts
worked out by hand; bmc may say BOUND OK where the twin says OK. Random
leaves (fixed seed) are compared with their twins the same way, UNKNOWN
allowed, never a contradiction.

  kesto_recept_smt.py --qorvy PATH
"""

import argparse
import os
import random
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


SPEC = leaf_system()

MAIN = LEAF_MAIN

# name -> extra constraint of L, with the verdicts of d, e and f by hand:
# an input the model refuses initially (invar), or after some inputs
# (trans: x may not drop by more than one below the input before last).
IMPLS = {
    "free": ("", {"d": "OK", "e": "OK", "f": "OK"}),
    "invar": ("INVAR x >= 0;\n", {"d": "OK", "e": "NOT OK", "f": "NOT OK"}),
    "trans": ("TRANS next(x) >= y - 1;\n", {"d": "NOT OK", "e": "NOT OK", "f": "NOT OK"}),
}

# An integer model whose dead states need integer reasoning (an odd x has no
# successor): over the rationals every x has one, so the check must not say
# OK; over the reals it is receptive.
HALVE = ("MODULE L(x)\nVAR y : {Y};\nINIT y = 0\nTRANS 2 * next(y) = x\n" + MAIN)

RESULT = re.compile(r"Checking receptiveness wrt to contract (\w+) \.\.\. \[(OK|NOT OK|BOUND OK|UNKNOWN)\]")


def run(qorvy, cmds, cwd):
    return guarded_session(qorvy, cmds, cwd, check)


def impl(name, types):
    return ("MODULE L(x)\nVAR y : %s;\nASSIGN init(y) := 0; next(y) := x;\n%s" % (types[1], IMPLS[name][0])
            + MAIN.replace("{X}", types[0]))


def verdicts(qorvy, d, cmd):
    out, err = run(qorvy, [cmd], d)
    return {m.group(1): m.group(2) for m in RESULT.finditer(out)}, out, err


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    a = ap.parse_args()
    d = tempfile.mkdtemp(prefix="kesto_recept_smt_")
    twin = TWIN
    try:
        with open(os.path.join(d, "twin.kzs"), "w") as f:
            f.write(typed(SPEC, twin))
        refs = {}
        for name, (_, want) in IMPLS.items():
            with open(os.path.join(d, "twin_%s.smv" % name), "w") as f:
                f.write(impl(name, twin))
            ref, out, err = verdicts(a.qorvy, d, "kesto_check_receptiveness -i twin.kzs -I twin_%s.smv -c L" % name)
            check(ref == want, "twin %s: bdd says %s, by hand %s\n%s%s" % (name, ref, want, out, err[-1000:]))
            refs[name] = ref
        for kind in ("integer", "real"):
            types = (kind, kind)
            kzs = "%s.kzs" % kind
            with open(os.path.join(d, kzs), "w") as f:
                f.write(typed(SPEC, (kind, kind)))
            for name, (_, want) in IMPLS.items():
                smv = "%s_%s.smv" % (kind, name)
                with open(os.path.join(d, smv), "w") as f:
                    f.write(impl(name, types))
                with open(os.path.join(d, "map_%s.txt" % smv), "w") as f:
                    f.write("L %s\n" % smv)
                runs = [("kesto_check_receptiveness", "auto",
                         "kesto_check_receptiveness -i %s -I %s -c L" % (kzs, smv))]
                for alg in ("auto", "ic3", "bmc"):
                    runs.append(("composite", alg, "kesto_check_composite_impl -i %s -m map_%s.txt -R -S receptiveness "
                                 "-a %s" % (kzs, smv, alg)))
                for how, alg, cmd in runs:
                    got, out, err = verdicts(a.qorvy, d, cmd)
                    where = "%s %s %s -a %s" % (kind, name, how, alg)
                    check(set(got) == set(want), "%s: contracts %s\n%s%s" % (where, sorted(got), out, err[-1500:]))
                    for c, v in got.items():
                        r = refs[name].get(c)
                        ok = v == r or (alg == "bmc" and v == "BOUND OK" and r == "OK")
                        check(ok, "%s: contract %s %s, the twin %s\n%s%s" % (where, c, v, r, out, err[-1500:]))
        for kind, allowed in (("integer", ("UNKNOWN", "NOT OK")), ("real", ("OK", "BOUND OK"))):
            with open(os.path.join(d, "halve_%s.smv" % kind), "w") as f:
                f.write(typed(HALVE, (kind, kind)))
            with open(os.path.join(d, "map_halve_%s.txt" % kind), "w") as f:
                f.write("L halve_%s.smv\n" % kind)
            for alg in ("auto", "ic3", "bmc"):
                got, out, err = verdicts(a.qorvy, d, "kesto_check_composite_impl -i %s.kzs -m map_halve_%s.txt -R -S "
                                         "receptiveness -a %s" % (kind, kind, alg))
                check(set(got) == {"d", "e", "f"} and all(v in allowed for v in got.values()),
                      "halve %s -a %s: %s, allowed %s\n%s%s" % (kind, alg, got, allowed, out, err[-1500:]))
                if kind == "integer":
                    check("eliminated over the rationals" in err, "halve integer -a %s: no reason given" % alg)
        # Random leaves (fixed seed): assignments of y and constraints on
        # the input near 0, where the twin's ranges change nothing.
        rng = random.Random(1)
        pool = ["INVAR x >= %d;", "INVAR x != %d;", "TRANS next(x) >= y + %d;", "TRANS next(x) != y + %d;",
                "INVAR y <= x + %d;", "TRANS next(x) <= x + %d | next(x) = 0;"]
        for n in range(8):
            cons = "".join(rng.choice(pool) % rng.randint(-1, 1) + "\n" for _ in range(rng.randint(0, 2)))
            nexty = rng.choice(["x", "x - 1", "case x >= 0 : x; TRUE : 0; esac", "y"])

            def leaf(types):
                return ("MODULE L(x)\nVAR y : %s;\nASSIGN init(y) := 0; next(y) := %s;\n%s" % (types[1], nexty, cons)
                        + MAIN.replace("{X}", types[0]))
            with open(os.path.join(d, "rt.smv"), "w") as f:
                f.write(leaf(twin))
            ref, out, err = verdicts(a.qorvy, d, "kesto_check_receptiveness -i twin.kzs -I rt.smv -c L")
            check(set(ref) == {"d", "e", "f"}, "random %d twin: %s\n%s%s" % (n, ref, out, err[-1000:]))
            for kind in ("integer", "real"):
                with open(os.path.join(d, "rm.smv"), "w") as f:
                    f.write(leaf((kind, kind)))
                with open(os.path.join(d, "map_rm.txt"), "w") as f:
                    f.write("L rm.smv\n")
                for alg in ("auto", "bmc"):
                    got, out, err = verdicts(a.qorvy, d, "kesto_check_composite_impl -i %s.kzs -m map_rm.txt -R -S "
                                             "receptiveness -a %s" % (kind, alg))
                    for c, r in ref.items():
                        v = got.get(c)
                        ok = v == r or (v == "BOUND OK" and r == "OK") or v == "UNKNOWN"
                        check(ok, "random %d %s -a %s: contract %s %s, the twin %s\n%s%snext(y) := %s\n%s"
                              % (n, kind, alg, c, v, r, out, err[-1000:], nexty, cons))
        with open(os.path.join(d, "twin_halve.smv"), "w") as f:
            f.write(typed(HALVE, twin))
        ref, out, err = verdicts(a.qorvy, d, "kesto_check_receptiveness -i twin.kzs -I twin_halve.smv -c L")
        check(ref == {"d": "NOT OK", "e": "NOT OK", "f": "NOT OK"}, "twin halve: %s\n%s%s" % (ref, out, err))
    finally:
        shutil.rmtree(d, ignore_errors=True)
    print("%d failed" % len(FAIL))
    return 1 if FAIL else 0


if __name__ == "__main__":
    sys.exit(main())
