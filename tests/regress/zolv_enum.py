#!/usr/bin/env python3
"""SMT bounded model checking against explicit enumeration on the random
finite models of road_enum.py (Boolean, ranges, enumerations, words,
arrays, IVAR, FROZENVAR, DEFINE, JUSTICE).

For each model, zolv_check_invar_bmc -a een-sorensson with a bound above
the number of states must prove exactly the invariants that hold on the
explicit reachable graph and refute the others with a counterexample of the
shortest length (breadth-first distance); every counterexample is replayed
by the BDD trace executor; zolv_check_fp_bmc with a bound above the number
of states times one more than the number of justice constraints says "the
model has a fair path" exactly when an initial state is fair. Both with
zolv_native_word_support 0 and 1.

  zolv_enum.py --qorvy PATH [--models N] [--seed S] [--keep DIR] [--int-casts]

Exits 1 on the first disagreement, after printing the model.
"""

import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import road_enum as R  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
from sweep import sweep  # noqa: E402

TALLY = {}
VERDICT = re.compile(r"^-- invariant (.*?)\s+is (true|false)[ \t]*$", re.M | re.S)
STATE = re.compile(r"^  -> State: (\d+)\.(\d+) <-$", re.M)


def model(rng):
    main, flat, env = R.small_model(rng, compassion=False)
    text = []
    R.module_text(main, text, set())
    inv = [R.gen(rng, main.scope, R.BOOL, 2, ("var", "define")) for _ in range(rng.randint(1, 3))]
    ltl = R.small_ltl(rng, main.scope, env, lambda: rng.randint(1, 2), lambda: False)
    # Named: the database orders properties by kind.
    text += ["INVARSPEC NAME q%d := %s" % (i, R.etext(e)) for i, e in enumerate(inv)]
    text += ["LTLSPEC NAME l%d := %s" % (i, R.ftext(f)) for i, f in enumerate(ltl)]
    return "\n".join(text) + "\n", flat, env, inv, ltl


def shortest(g, e):
    """Breadth-first distance from an initial state to a state violating e."""
    dist = {a: 0 for a in g.init}
    frontier = sorted(g.init)
    while frontier:
        nxt = []
        for a in frontier:
            if not g.holds_at(e, a):
                return dist[a]
        for a in frontier:
            for b in sorted(g.succ[a]):
                if b not in dist:
                    dist[b] = dist[a] + 1
                    nxt.append(b)
        frontier = nxt
    return None


def run(qorvy, tmp, path, lines):
    cmd = os.path.join(tmp, "check.cmd")
    with open(cmd, "w") as fh:
        fh.write("\n".join(lines + ["quit"]) + "\n")
    p = subprocess.run([qorvy, "-quiet", "-source", cmd, path], capture_output=True, text=True, timeout=120,
                       stdin=subprocess.DEVNULL)
    return p


LTL_VERDICT = re.compile(r"^-- specification (.*?)\s+is false[ \t]*$", re.M | re.S)


def ltl_check(qorvy, tmp, path, src, g, flat, env, inv, ltl, words):
    """LTL BMC over all loops is sound on deadlock-free models (a finite
    path refutes nothing otherwise) and, without justice, complete on small
    graphs; each lasso it prints is replayed by the BDD executor, which
    checks the marked loop."""
    if not g.deadlock_free():
        return None
    k = min(2 * len(g.reach) + 2, 12)
    lines = ["set zolv_native_word_support %s" % words, "go_zolv", "build_model"]
    for i in range(len(ltl)):
        lines += ["zolv_check_ltlspec_bmc -k %d -P l%d" % (k, i)]
    p = run(qorvy, tmp, path, lines)
    if "operator is only supported among words" in p.stderr:
        return None
    # One segment of bound lines per property: refuted when a verdict ends it.
    segs = R.bmc_segments(p.stdout, k)
    traces = len(LTL_VERDICT.findall(p.stdout))
    lines2 = lines + ["execute_traces -e bdd %d" % (t + 1) for t in range(traces)]
    p2 = run(qorvy, tmp, path, lines2) if traces else p

    def bad(why):
        print("DISAGREEMENT (LTL, words %s) on %s: %s\n%s\n--- out\n%s\n--- err\n%s" %
              (words, path, why, src, p2.stdout[-3000:], p2.stderr[-3000:]))
        return "fail"

    if p.returncode != 0 or len(segs) != len(ltl):
        return bad("exit %d, %d LTL results of %d" % (p.returncode, len(segs), len(ltl)))
    for i, (f, no_cex) in enumerate(zip(ltl, segs)):
        holds = g.ltl_holds(R.ltl_core(R.fsubst(f, env)))
        if holds and not no_cex:
            return bad("LTL %d holds, SMT BMC found a counterexample" % i)
        if not holds and no_cex and not flat.justice and len(g.reach) <= 4:
            return bad("LTL %d is false, SMT BMC found none up to %d" % (i, k))
        TALLY["ltl refuted" if not no_cex else "ltl no counterexample"] = TALLY.get(
            "ltl refuted" if not no_cex else "ltl no counterexample", 0) + 1
    if p2.stdout.count("execution completed successfully") != traces:
        return bad("an LTL counterexample was not accepted by the BDD executor")
    return None


def one(rng, qorvy, tmp, index, keep):
    src, flat, env, inv, ltl = model(rng)
    path = os.path.join(tmp, "z%03d.smv" % index)
    with open(path, "w") as fh:
        fh.write(src)
    g = R.Graph(flat)
    if not g.init:
        TALLY["no initial state"] = TALLY.get("no initial state", 0) + 1
        return None
    n = len(g.states)
    if n > 24:
        # The uniqueness constraints grow with the square of the bound.
        TALLY["too many states"] = TALLY.get("too many states", 0) + 1
        return None
    want = [(g.invar_holds(R.subst(e, env)), shortest(g, R.subst(e, env))) for e in inv]
    fair = bool(g.init & g.fair())
    kf = n * (len(flat.justice) + 1) + 1
    for words in ("0", "1"):
        lines = ["set zolv_native_word_support %s" % words, "go_zolv"]
        lines += ["zolv_check_invar_bmc -a een-sorensson -k %d -P q%d" % (n + 1, i) for i in range(len(inv))]
        lines += ["build_model"]
        lines += ["execute_traces -e bdd %d" % (i + 1) for i in range(sum(1 for w, _ in want if not w))]
        lines += ["zolv_check_fp_bmc -k %d" % kf]
        p = run(qorvy, tmp, path, lines)

        def bad(why):
            print("DISAGREEMENT (words %s) on %s: %s\n%s\n--- out\n%s\n--- err\n%s" %
                  (words, path, why, src, p.stdout[-3000:], p.stderr[-3000:]))
            if keep:
                shutil.copy(path, keep)
            return "fail"

        got = VERDICT.findall(p.stdout)
        # Integer mod is refused by the encoder: a clear error that ends the
        # command file; the verdicts given before it must still be right.
        if "operator is only supported among words" in p.stderr:
            TALLY["refused integer mod"] = TALLY.get("refused integer mod", 0) + 1
            for i, ((holds, _), (_, verdict)) in enumerate(zip(want, got)):
                if (verdict == "true") != holds:
                    return bad("invariant %d: explicit %s, SMT %s" % (i, holds, verdict))
            continue
        if p.returncode != 0:
            return bad("exit %d" % p.returncode)
        if len(got) != len(want):
            return bad("%d verdicts of %d" % (len(got), len(want)))
        # Trace lengths in order of the false verdicts.
        lengths = {}
        for m in STATE.finditer(p.stdout):
            t = int(m.group(1))
            lengths[t] = max(lengths.get(t, 0), int(m.group(2)))
        trace = 0
        for i, ((holds, dist), (_, verdict)) in enumerate(zip(want, got)):
            if (verdict == "true") != holds:
                return bad("invariant %d: explicit %s, SMT %s" % (i, holds, verdict))
            if not holds:
                trace += 1
                if lengths.get(trace) != dist + 1:
                    return bad("invariant %d: shortest counterexample has %d states, trace %d has %s" %
                               (i, dist + 1, trace, lengths.get(trace)))
        if p.stdout.count("execution completed successfully") != trace:
            return bad("a counterexample was not accepted by the BDD executor")
        says = "-- the model has a fair path" in p.stdout or "-- the model has a trivial fair path" in p.stdout
        if says != fair:
            return bad("fair path: explicit %s, SMT %s" % (fair, says))
        r = ltl_check(qorvy, tmp, path, src, g, flat, env, inv, ltl, words)
        if r is not None:
            return r
        for holds, _ in want:
            k = "proved" if holds else "refuted"
            TALLY[k] = TALLY.get(k, 0) + 1
        TALLY["fair" if fair else "unfair"] = TALLY.get("fair" if fair else "unfair", 0) + 1
    return None


def main():
    return sweep("zolv_enum", TALLY, 95, [("--models", 6, lambda rng, q, tmp, i, a: one(rng, q, tmp, i, a.keep))],
                 factor=0, options=[(("--keep",), {}),
                                    (("--int-casts",), {"action": "store_true", "help": "also cast ranges to words"})],
                 configure=lambda a: setattr(R, "INT_CASTS", a.int_casts))


if __name__ == "__main__":
    sys.exit(main())
