#!/usr/bin/env python3
"""Consistency models against the direct LTL check, on the same generated
property sets in one run: per set, one session builds the consistency
model of the LTL/invariant properties and checks AF FALSE, another checks
the negated conjunction with check_ltlspec. A verdict that differs fails the
run; the summed times and their ratio are printed (target: within 1.5x).
With --psl the properties are PSL (compiled in suffix-operator normal form
into the product) and the direct check is check_pslspec.

  consistency.py --qorvy PATH [--sets 30] [--vars 6] [--props 4] [--seed S] [--psl]
"""
import argparse
import os
import random
import re
import subprocess
import sys
import tempfile
import time


sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
from explicit import ltl_formula_text as formula  # noqa: E402


PSL_OPS = {"G": "always", "F": "eventually!", "X": "next", "U": "until!"}


def as_psl(f):
    # The generator's LTL text with PSL operator names.
    return re.sub(r"\b([GFXU])\b", lambda m: PSL_OPS[m.group(1)], f)


def session(qorvy, cmds, cwd):
    t = time.monotonic()
    p = subprocess.run([qorvy, "-int"], input="\n".join(cmds) + "\nquit\n", capture_output=True, text=True,
                       cwd=cwd, timeout=3600)
    return p.stdout, time.monotonic() - t


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--sets", type=int, default=30)
    ap.add_argument("--vars", type=int, default=6)
    ap.add_argument("--props", type=int, default=4)
    ap.add_argument("--seed", type=int, default=30)
    ap.add_argument("--psl", action="store_true")
    a = ap.parse_args()
    rng = random.Random(a.seed)
    names = ["v%d" % i for i in range(a.vars)]
    d = tempfile.mkdtemp(prefix="consistency_bench_")
    t_cons = t_ltl = 0.0
    bad = 0
    for s in range(a.sets):
        text = "MODULE main\nVAR\n" + "".join("  %s : boolean;\n" % n for n in names) + "ASSIGN\n"
        for n in names:
            if rng.random() < 0.5:
                text += "  next(%s) := %s;\n" % (n, rng.choice(["!%s" % rng.choice(names),
                                                                 "%s | %s" % (rng.choice(names), rng.choice(names))]))
        props = [formula(rng, names, 3) for _ in range(a.props)]
        if a.psl:
            props = [as_psl(p) for p in props]
            text += "".join("PSLSPEC %s;\n" % p for p in props)
        else:
            text += "".join("LTLSPEC %s\n" % p for p in props)
        with open(os.path.join(d, "m.smv"), "w") as f:
            f.write(text)
        idx = "0-%d" % (a.props - 1)
        out1, dt1 = session(a.qorvy, ["read_model -i m.smv", "go_consistency", "build_model",
                                      "build_consistency_model -p %s" % idx, "check_ctlspec -n %d" % a.props], d)
        own = "!(%s)" % " & ".join("(%s)" % p for p in props)
        direct = "check_pslspec" if a.psl else "check_ltlspec"
        out2, dt2 = session(a.qorvy, ["read_model -i m.smv", "go", "%s -p \"%s\"" % (direct, own)], d)
        v1 = re.findall(r"specification AF FALSE\s+is (true|false)", out1)
        v2 = re.findall(r"is (true|false)\s*$", out2, re.M)
        if len(v1) != 1 or len(v2) != 1 or v1[0] != v2[-1]:
            print("set %d: verdicts differ: consistency %s, LTL %s" % (s, v1, v2))
            bad += 1
        t_cons += dt1
        t_ltl += dt2
    kind = "PSL" if a.psl else "LTL"
    print("qorvy %s, %d sets of %d %s properties over %d variables" % (a.qorvy, a.sets, a.props, kind, a.vars))
    print("consistency model: %.2f s, direct %s check: %.2f s, ratio %.2f" % (t_cons, kind, t_ltl, t_cons / t_ltl))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
