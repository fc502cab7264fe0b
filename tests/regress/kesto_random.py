#!/usr/bin/env python3
"""Random LTL contracts over discrete time, in the two-level shape of
kesto_verdicts.py: the labels of kesto_check_refinement (bdd, auto, ic3 and
bmc) against its three proof obligations, each checked for validity as a
plain LTLSPEC by the BDD checker on a model whose ports are free and whose
connections are invariants. bmc may answer BOUND OK where the obligation
holds or its refutation needs a longer lasso. The hand-checked rows of
kesto_verdicts.py are run through the same obligations first.

  kesto_random.py --qorvy PATH [--specs N] [--seed S]
"""

import argparse
import os
import random
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kesto_verdicts as K  # noqa: E402


def formula(rng, ports, depth, past):
    if depth == 0 or rng.random() < 0.25:
        a = rng.choice(ports)
        return a if rng.random() < 0.7 else "!" + a
    x = rng.random()
    if x < 0.45:
        ops = ["G", "F", "X"] + (["O", "H", "Y"] if past else [])
        return "%s (%s)" % (rng.choice(ops), formula(rng, ports, depth - 1, past))
    if x < 0.6:
        return "(%s U %s)" % (formula(rng, ports, depth - 1, past), formula(rng, ports, depth - 1, past))
    return "(%s %s %s)" % (formula(rng, ports, depth - 1, past), rng.choice(["&", "|", "->"]),
                           formula(rng, ports, depth - 1, past))


def obligations_hold(qorvy, f, work):
    """OK or NOT OK for the implementation and the two environments."""
    ca, cg, a1, g1, a2, g2 = f
    # s1 has ports x (in) and z (out), s2 y and w; connections x = i, y = z, o = w.
    obligations = [
        "(((%s) -> (%s)) & ((%s) -> (%s))) -> ((%s) -> (%s))" % (a1, g1, a2, g2, ca, cg),
        "((%s) & ((%s) -> (%s))) -> (%s)" % (ca, a2, g2, a1),
        "((%s) & ((%s) -> (%s))) -> (%s)" % (ca, a1, g1, a2),
    ]
    text = ["MODULE main", "VAR i : boolean; o : boolean; x : boolean; z : boolean; y : boolean; w : boolean;",
            "INVAR (x <-> i) & (y <-> z) & (o <-> w)"] + ["LTLSPEC %s" % o for o in obligations]
    path = os.path.join(work, "obligations.smv")
    with open(path, "w") as fh:
        fh.write("\n".join(text) + "\n")
    p = subprocess.run([qorvy, "-dcx", path], capture_output=True, text=True, timeout=120)
    v = re.findall(r"^-- specification .* is (true|false)", p.stdout, re.M)
    if len(v) != 3:
        raise RuntimeError("obligations not decided:\n" + p.stdout[-800:] + p.stderr[-800:])
    return tuple("OK" if x == "true" else "NOT OK" for x in v)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--specs", type=int, default=40)
    ap.add_argument("--seed", type=int, default=171)
    args = ap.parse_args()
    rng = random.Random(args.seed)
    failures = 0
    tally = {}
    with tempfile.TemporaryDirectory() as work:
        for row in K.ROWS:
            if obligations_hold(args.qorvy, row[:6], work) != row[6]:
                failures += 1
                print("FAIL the obligations disagree with the table on %s" % (row,))
        for _ in range(args.specs):
            past = rng.random() < 0.25
            f = (formula(rng, ["i"], 2, past), formula(rng, ["i", "o"], 2, past), formula(rng, ["x"], 2, past),
                 formula(rng, ["x", "z"], 2, past), formula(rng, ["y"], 2, past),
                 formula(rng, ["y", "w"], 2, past))
            if rng.random() < 0.3:
                f = ("TRUE",) + f[1:]
            want = obligations_hold(args.qorvy, f, work)
            with open(os.path.join(work, "s.kzs"), "w") as fh:
                fh.write(K.SPEC.format(ca=f[0], cg=f[1], a1=f[2], g1=f[3], a2=f[4], g2=f[5]))
            # bmc refuses past operators over discrete time.
            runs = [("bdd", "-a bdd"), ("auto", ""), ("ic3", "-a ic3")] + ([] if past else [("bmc", "-a bmc -k 10")])
            lines = []
            for name, sw in runs:
                lines += ["echo @@" + name, "kesto_check_refinement -i s.kzs " + sw, "reset"]
            out, err = K.run(args.qorvy, ["-kesto-discrete-time"], lines, work)
            parts = dict(re.findall(r"@@([a-z0-9_]+) ?\n(.*?)(?=@@|\Z)", out, re.S))
            for name, _ in runs:
                got = tuple(label[2] for label in K.labels(parts.get(name, "")))
                bounded = name == "bmc"
                ok = len(got) == 3 and all(g == w or (bounded and g == "BOUND OK") for g, w in zip(got, want))
                if not ok:
                    failures += 1
                    print("FAIL %s on %s: %s, the obligations say %s\n%s" % (name, f, got, want, err[-500:]))
                for g in got:
                    tally["%s %s" % (name, g)] = tally.get("%s %s" % (name, g), 0) + 1
    print("%d random specifications: %s" % (args.specs, ", ".join("%s %d" % kv for kv in sorted(tally.items()))))
    print("%d failed" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
