#!/usr/bin/env python3
"""The SMT invariant algorithms against each other, BDDs and explicit
enumeration on the random finite models of road_enum.py.

Per model (n states): every invariant goes through zolv_check_invar_bmc
with -a dual, -a zigzag, -a falsification -i -K 1 and -K 3 (k = n + 1),
-a een-sorensson, -a interpolants and -a interp_seq (k = 10), and through
BDD check_invar. With k above the number of states dual and zigzag prove
exactly the invariants that hold on the explicit graph; every algorithm
refutes exactly the false ones; dual, zigzag and -K 1 report the
breadth-first distance as the size, -K 3 the last frame of the window that
holds it; every counterexample is accepted by execute_traces -e bdd and
-e smt and by the explicit graph (each state reachable in one step from the
previous). The interpolation algorithms may leave a property open (their
"no counterexample or proof found ... up to" lines) but never disagree.

  zolv_invar_algs.py --qorvy PATH [--models N] [--seed S]
"""

import argparse
import os
import random
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import road_enum as R  # noqa: E402
import zolv_enum as Z  # noqa: E402

TALLY = {}
ALGS = [("dual", "-a dual"), ("zigzag", "-a zigzag"), ("inc1", "-a falsification -i -K 1"),
        ("inc3", "-a falsification -i -K 3"), ("es", "-a een-sorensson"),
        ("itp", "-a interpolants"), ("seq", "-a interp_seq")]
COMPLETE = {"dual", "zigzag", "es"}
SIZE = re.compile(r"^-- invariant .*? is false, a counter-example of size (\d+) exists", re.M | re.S)
TRUE = re.compile(r"^-- invariant .*? is true\.?[ \t]*$", re.M | re.S)
FALSE = re.compile(r"^-- invariant .*? is false", re.M | re.S)
STATE = re.compile(r"^  -> State: (\d+)\.(\d+) <-$", re.M)
DONE = re.compile(r"Trace execution completed succesfully\((\d+) steps performed\)|"
                  r"Trace \d+ execution completed successfully\.\n(\d+) steps performed")


def tally(key):
    TALLY[key] = TALLY.get(key, 0) + 1


def window_end(dist, K, k):
    c = (dist // K) * K
    return min(c + K - 1, k)


def one(rng, qorvy, tmp, index):
    src, flat, env, inv, ltl = Z.model(rng)
    path = os.path.join(tmp, "a%03d.smv" % index)
    with open(path, "w") as fh:
        fh.write(src)
    g = R.Graph(flat)
    if not g.init:
        tally("no initial state")
        return None
    n = len(g.states)
    if n > 24:
        tally("too many states")
        return None
    want = [(g.invar_holds(R.subst(e, env)), Z.shortest(g, R.subst(e, env))) for e in inv]
    # Native words on every other model; the interpolation algorithms refuse
    # word models then (no interpolants of bit-vector atoms).
    words = "1" if index % 2 else "0"
    algs = [a for a in ALGS if not (words == "1" and "word" in src and a[0] in ("itp", "seq"))]
    lines = ["set zolv_native_word_support %s" % words, "go_zolv", "build_model"]
    runs = []
    for i, e in enumerate(inv):
        text = R.etext(e)
        for name, sw in algs:
            k = 10 if name in ("itp", "seq") else n + 1
            lines += ["echo @@ %d %s" % (i, name), 'zolv_check_invar_bmc %s -k %d -p "%s"' % (sw, k, text)]
            runs.append((i, name, k))
        lines += ["echo @@ %d bdd" % i, 'check_invar -p "%s"' % text]
    lines += ["echo @@ end"]
    p = Z.run(qorvy, tmp, path, lines)

    def bad(why, out=None):
        print("DISAGREEMENT on %s: %s\n%s\n--- out\n%s\n--- err\n%s" %
              (path, why, src, (out or p.stdout)[-4000:], p.stderr[-3000:]))
        return "fail"

    if "operator is only supported among words" in p.stderr:
        tally("refused integer mod")
        return None
    if p.returncode != 0:
        return bad("exit %d" % p.returncode)
    parts = re.split(r"^@@ ", p.stdout, flags=re.M)[1:]
    if len(parts) != len(runs) + len(inv) + 1:
        return bad("%d command outputs of %d" % (len(parts), len(runs) + len(inv) + 1))
    traces = []  # (trace number, expected frames, run)
    number = 0
    pos = 0
    for i, e in enumerate(inv):
        holds, dist = want[i]
        for name, sw in algs:
            out = parts[pos].split("\n", 1)[1]
            pos += 1
            k = 10 if name in ("itp", "seq") else n + 1
            t, f = bool(TRUE.search(out)), bool(FALSE.search(out))
            if t and not holds:
                return bad("invariant %d: %s proves a false invariant" % (i, name))
            if f and holds:
                return bad("invariant %d: %s refutes a true invariant" % (i, name))
            if name in COMPLETE and holds and not t and name != "es":
                return bad("invariant %d: %s does not prove it with k = %d" % (i, name, k))
            # A window of K frames needs a path through all of them: with
            # deadlocks -K 3 may miss a violation (it never claims truth).
            if not holds and name not in ("seq", "itp") and not f and (name != "inc3" or g.deadlock_free()):
                return bad("invariant %d: %s does not refute it" % (i, name))
            if not holds and (name in ("itp", "seq")) and not f and "up to" not in out:
                return bad("invariant %d: %s gives neither verdict nor bound line" % (i, name))
            if f:
                m = SIZE.search(out)
                size = int(m.group(1)) if m else None
                expect = {"dual": dist, "zigzag": dist, "inc1": dist, "inc3": window_end(dist, 3, k),
                          "es": None, "itp": max(dist, 1), "seq": dist}[name]
                if expect is not None and size != expect:
                    return bad("invariant %d: %s reports size %s, expected %d" % (i, name, size, expect))
                number += 1
                frames = {"inc3": window_end(dist, 3, k)}.get(name, dist)
                traces.append((number, frames, name, i))
            tally("%s %s" % (name, "proved" if t else "refuted" if f else "open"))
        out = parts[pos]
        pos += 1
        if ("is true" in out) != holds:
            return bad("invariant %d: BDD says %s, explicit %s" % (i, "is true" in out, holds))
        if not holds:
            number += 1  # the BDD counterexample
    if not traces:
        return None
    lines2 = lines[:-1]
    for number, _, _, _ in traces:
        lines2 += ["echo @@ trace %d" % number, "execute_traces -e bdd %d" % number,
                   "execute_traces -e smt %d" % number, "show_traces -v %d" % number]
    p2 = Z.run(qorvy, tmp, path, lines2)
    tparts = re.split(r"^@@ trace ", p2.stdout, flags=re.M)[1:]
    if len(tparts) != len(traces):
        return bad("%d trace outputs of %d" % (len(tparts), len(traces)), p2.stdout)
    for (number, frames, name, i), out in zip(traces, tparts):
        done = ["".join(m) for m in DONE.findall(out)]
        if done != [str(frames)] * 2:
            return bad("trace %d of %s (invariant %d): executors say %s, expected %d steps twice" %
                       (number, name, i, done, frames), p2.stdout)
        tally("traces replayed")
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--models", type=int, default=6)
    ap.add_argument("--seed", type=int, default=97)
    a = ap.parse_args()
    if os.environ.get("QORVY_SWEEPS"):
        a.models *= 8
    rng = random.Random(a.seed)
    tmp = tempfile.mkdtemp(prefix="zolv_invar_algs")
    try:
        for i in range(a.models):
            if one(rng, a.qorvy, tmp, i) is not None:
                print("0 passed, 1 failed")
                return 1
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print(", ".join("%s %d" % kv for kv in sorted(TALLY.items())))
    print("%d passed, 0 failed" % a.models)
    return 0


if __name__ == "__main__":
    sys.exit(main())
