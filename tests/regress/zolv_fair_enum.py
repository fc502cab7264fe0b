#!/usr/bin/env python3
"""The SMT fair-path search against BDDs and explicit enumeration on the
random finite models of road_enum.py that carry JUSTICE constraints.

Per model: zolv_check_fair -a forward and -a interpolants with K = 0, 1 and
2 say "fair path exists" exactly when BDD check_ctlspec -p "!(EG TRUE)" is
false and exactly when the generator's explicit fair-cycle search (strongly
connected components of the reachable graph) finds a fair initial state,
and "does not exists" otherwise (the search may also say "undecided", never
here: every query of a finite model is decided).

  zolv_fair_enum.py --qorvy PATH [--models N] [--seed S]
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import road_enum as R  # noqa: E402
import zolv_enum as Z  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
from sweep import sweep  # noqa: E402

TALLY = {}
RUNS = ["forward -K 0", "forward", "forward -K 2", "interpolants -K 0", "interpolants", "interpolants -K 2"]


def tally(key):
    TALLY[key] = TALLY.get(key, 0) + 1


def one(rng, qorvy, tmp, index):
    src, flat, env, inv, ltl = Z.model(rng)
    if not flat.justice:
        tally("no justice")
        return None
    path = os.path.join(tmp, "f%03d.smv" % index)
    with open(path, "w") as fh:
        fh.write(src)
    g = R.Graph(flat)
    if len(g.states) > 24:
        tally("too many states")
        return None
    fair = bool(g.init & g.fair())
    lines = ["set zolv_native_word_support 0", "go_zolv", "build_model", "echo @@ bdd",
             'check_ctlspec -p "!(EG TRUE)"']
    for r in RUNS:
        lines += ["echo @@ %s" % r, "zolv_check_fair -k 12 -a %s" % r]
    p = Z.run(qorvy, tmp, path, lines + ["echo @@ end"])

    def bad(why):
        print("DISAGREEMENT on %s: %s\n%s\n--- out\n%s\n--- err\n%s" % (path, why, src, p.stdout[-4000:],
                                                                       p.stderr[-3000:]))
        return "fail"

    if "justice constraints over input variables are not supported" in p.stderr:
        tally("justice over inputs")
        return None
    if "operator is only supported among words" in p.stderr:
        tally("refused integer mod")
        return None
    parts = re.split(r"^@@ ", p.stdout, flags=re.M)[1:]
    if p.returncode != 0 or len(parts) != len(RUNS) + 2:
        return bad("exit %d, %d outputs" % (p.returncode, len(parts)))
    bdd = "is false" in parts[0]
    if bdd != fair:
        return bad("BDD says fair %s, explicit %s" % (bdd, fair))
    for r, out in zip(RUNS, parts[1:]):
        says = "FAIR: fair path exists." in out
        says_not = "FAIR: fair path does not exists." in out
        # An empty initial set ends the search at once, in silence.
        if not g.init and not says:
            continue
        if says == says_not or says != fair:
            return bad("%s: exists %s, does not %s, explicit %s" % (r, says, says_not, fair))
    tally("fair" if fair else "unfair")
    return None


def main():
    return sweep("zolv_fair_enum", TALLY, 140, [("--models", 10, lambda rng, q, tmp, i, a: one(rng, q, tmp, i))])


if __name__ == "__main__":
    sys.exit(main())
