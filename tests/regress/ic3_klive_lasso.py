#!/usr/bin/env python3
"""Counterexamples of check_ltlspec_klive (the AIGER route) are lassos that
violate their property.

On random Boolean models with an input, each LTLSPEC's verdict equals BDD
check_ltlspec's; every false one comes with a trace that has a loopback,
this script's own LTL evaluator finds the property false on that lasso, and
execute_partial_traces replays it on the model.

  ic3_klive_lasso.py --qorvy PATH [--models N] [--seed S]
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
import kesto_verdicts as kv  # noqa: E402

VARS = ["a", "b", "c"]
VERD = re.compile(r"-- (?:LTL )?specification (.*) is (true|false)$", re.M)


def bexpr(rng, names, depth):
    if depth == 0 or rng.random() < 0.3:
        return rng.choice(names + ["TRUE", "FALSE"]) if rng.random() < 0.9 else "!" + rng.choice(names)
    op = rng.choice(["&", "|", "->", "<->"])
    return "(%s %s %s)" % (bexpr(rng, names, depth - 1), op, bexpr(rng, names, depth - 1))


def ltl(rng, depth):
    if depth == 0 or rng.random() < 0.25:
        return rng.choice(VARS) if rng.random() < 0.8 else "!" + rng.choice(VARS)
    k = rng.random()
    if k < 0.45:
        return "%s (%s)" % (rng.choice(["G", "F", "X", "G F", "F G"]), ltl(rng, depth - 1))
    if k < 0.6:
        return "!(%s)" % ltl(rng, depth - 1)
    op = rng.choice(["&", "|", "->", "U", "V"])
    return "(%s %s %s)" % (ltl(rng, depth - 1), op, ltl(rng, depth - 1))


def model(rng):
    lines = ["MODULE main", "VAR " + " ".join("%s : boolean;" % v for v in VARS), "IVAR i : boolean;", "ASSIGN"]
    for v in VARS:
        if rng.random() < 0.3:
            continue  # a free variable
        if rng.random() < 0.7:
            lines.append("  init(%s) := %s;" % (v, rng.choice(["TRUE", "FALSE"])))
        lines.append("  next(%s) := %s;" % (v, bexpr(rng, VARS + ["i"], 2)))
    props = []
    while len(props) < 4:
        f = ltl(rng, 3)
        if f not in props:
            props.append(f)
    lines += ["LTLSPEC " + p for p in props]
    return "\n".join(lines) + "\n", props


def run(qorvy, path, cmds, work):
    p = subprocess.run([qorvy, "-int", "-quiet", path], input="\n".join(cmds + ["quit"]) + "\n",
                       capture_output=True, text=True, cwd=work, timeout=300)
    return p.stdout, p.stderr


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--models", type=int, default=int(os.environ.get("QORVY_KLIVE_MODELS", "12")))
    ap.add_argument("--seed", type=int, default=7)
    a = ap.parse_args()
    if os.environ.get("QORVY_SWEEPS"):
        a.models *= 10
    rng = random.Random(a.seed)
    work = tempfile.mkdtemp(prefix="klive_lasso_")
    failures, lassos = [], 0
    try:
        for n in range(a.models):
            src, props = model(rng)
            path = os.path.join(work, "m%d.smv" % n)
            with open(path, "w") as f:
                f.write(src)
            # One property per command, so both engines answer in the file's order.
            bdd_out, _ = run(a.qorvy, path, ["go"] + ["check_ltlspec -n %d" % k for k in range(len(props))], work)
            want = [m.group(2) for m in VERD.finditer(bdd_out)]
            klive = ["go", "build_boolean_model"] + ["check_ltlspec_klive -k 30 -n %d" % k for k in range(len(props))]
            out, err = run(a.qorvy, path, klive, work)
            chunks = re.split(r"(?=-- (?:LTL )?specification )", out, flags=re.M)[1:]
            got = [VERD.search(c).group(2) if VERD.search(c) else None for c in chunks]
            if len(want) != len(props) or got != want:
                failures.append("m%d: klive %r, BDD %r\n%s%s%s" % (n, got, want, src, out[-2000:], err[-1000:]))
                continue
            traces = 0
            for prop, chunk in zip(props, chunks):
                if not chunk.rstrip().endswith("is false") and "is false\n" not in chunk:
                    continue
                traces += 1
                lasso = kv.read_trace(chunk)
                if lasso is None:
                    failures.append("m%d: %s: counterexample without a loop\n%s%s" % (n, prop, src, chunk))
                    continue
                states, loop = lasso
                full = [dict({v: False for v in VARS}, **s) for s in states]
                if kv.holds(kv.parse(prop), full, loop):
                    failures.append("m%d: %s holds on its counterexample\n%s%s" % (n, prop, src, chunk))
                lassos += 1
            if traces:
                r_out, r_err = run(a.qorvy, path, klive + ["execute_partial_traces -a"], work)
                ok = len(re.findall(r"execution completed successfully|Trace was successfully completed", r_out))
                if ok < traces:
                    failures.append("m%d: %d of %d traces replayed\n%s%s%s" % (n, ok, traces, src, r_out[-3000:],
                                                                           r_err[-1000:]))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print("FAIL:", f)
    print("%d lassos checked, %d failures" % (lassos, len(failures)))
    return 1 if failures or lassos == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
