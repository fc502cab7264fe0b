#!/usr/bin/env python3
"""SERE witnesses of zolv_check_sere_bmc against an explicit search on the
random finite models of road_enum.py.

Per model, random sequences over the model's Boolean expressions (elements,
concatenation, fusion, [*], |, &&) are checked with -k 4; a witness within
the bound exists exactly when some initial path of 1 .. 4 states of the
explicit graph matches the sequence from its first state to its last (the
test's own SERE evaluator, a direct reading of the bounded semantics); the
first bound reported is the shortest such path; every witness trace is an
execution for the SMT trace executor and has that many states.

  zolv_sere_enum.py --qorvy PATH [--models N] [--seed S]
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
K = 4


def tally(key):
    TALLY[key] = TALLY.get(key, 0) + 1


def rand_seq(rng, scope, depth):
    if depth <= 0 or rng.random() < 0.3:
        return ("el", R.gen(rng, scope, R.BOOL, 1, ("var", "define")))
    op = rng.choice(["cat", "cat", "fuse", "star", "or", "and2"])
    if op == "star":
        return ("star", ("el", R.gen(rng, scope, R.BOOL, 1, ("var", "define"))))
    return (op, rand_seq(rng, scope, depth - 1), rand_seq(rng, scope, depth - 1))


def text(x):
    op = x[0]
    if op == "el":
        return "(%s)" % R.etext(x[1])
    if op == "star":
        return "%s[*]" % text(x[1])
    if op == "cat":
        return "{%s} ; {%s}" % (text(x[1]), text(x[2]))
    sym = {"fuse": ":", "or": "|", "and2": "&&"}[op]
    return "{%s} %s {%s}" % (text(x[1]), sym, text(x[2]))


def matches(x, holds, path, i, j, memo):
    key = (id(x), i, j)
    if key in memo:
        return memo[key]
    op = x[0]
    if op == "el":
        r = j == i + 1 and holds(x[1], path[i])
    elif op == "cat":
        r = any(matches(x[1], holds, path, i, m, memo) and matches(x[2], holds, path, m, j, memo)
                for m in range(i, j + 1))
    elif op == "fuse":
        r = any(matches(x[1], holds, path, i, m, memo) and matches(x[2], holds, path, m - 1, j, memo)
                for m in range(i + 1, j + 1))
    elif op == "star":
        r = i == j or any(matches(x[1], holds, path, i, m, memo) and matches(x, holds, path, m, j, memo)
                          for m in range(i + 1, j + 1))
    elif op == "or":
        r = matches(x[1], holds, path, i, j, memo) or matches(x[2], holds, path, i, j, memo)
    else:
        r = matches(x[1], holds, path, i, j, memo) and matches(x[2], holds, path, i, j, memo)
    memo[key] = r
    return r


def paths_up_to_k(g):
    """The number of initial paths of 1 .. K states (the explicit search
    enumerates them all)."""
    count = {a: 1 for a in g.init}
    total = len(count)
    for _ in range(K - 1):
        nxt = {}
        for a, c in count.items():
            for b in g.succ[a]:
                nxt[b] = nxt.get(b, 0) + c
        count = nxt
        total += sum(count.values())
    return total


def shortest_witness(g, env, x):
    holds = lambda e, a: g.holds_at(R.subst(e, env), a)  # noqa: E731
    best = None
    stack = [[a] for a in sorted(g.init)]
    while stack:
        path = stack.pop()
        if matches(x, holds, path, 0, len(path), {}):
            best = len(path) if best is None else min(best, len(path))
        if len(path) < K:
            stack += [path + [b] for b in sorted(g.succ[path[-1]])]
    return best


def main():
    return sweep("zolv_sere_enum", TALLY, 125,
                 [("--models", 12, lambda rng, q, tmp, i, a: run_model(rng, q, tmp, i))])


STATES = re.compile(r"^  -> State: (\d+)\.(\d+) <-$", re.M)
DONE = re.compile(r"Trace execution completed succesfully\((\d+) steps performed\)")


def run_model(rng, qorvy, tmp, index):
    # The model, with its scope for the random elements.
    mod, flat, env = R.small_model(rng, compassion=False)
    lines = []
    R.module_text(mod, lines, set())
    src = "\n".join(lines) + "\n"
    g = R.Graph(flat)
    if not g.init or len(g.states) > 64 or paths_up_to_k(g) > 20000:
        tally("skipped model")
        return None
    seqs = [rand_seq(rng, mod.scope, 2) for _ in range(3)]
    path = os.path.join(tmp, "s%03d.smv" % index)
    with open(path, "w") as fh:
        fh.write(src)
    cmds = ["go_zolv"]
    for i, x in enumerate(seqs):
        cmds += ["echo @@ %d" % i, 'zolv_check_sere_bmc -k %d -p "sequence {%s}"' % (K, text(x))]
    p = Z.run(qorvy, tmp, path, cmds + ["echo @@ end"])

    def bad(why, out=None):
        print("DISAGREEMENT on %s: %s\n%s\n--- out\n%s\n--- err\n%s" %
              (path, why, src, (out or p.stdout)[-4000:], p.stderr[-3000:]))
        return "fail"

    # Texts the PSL front end does not take (the generator writes SMV).
    if "operator is only supported among words" in p.stderr or "parse error" in p.stderr or \
            "Type error" in p.stderr or "TYPE ERROR" in p.stderr:
        tally("refused by the front end")
        if os.environ.get("SERE_DEBUG"):
            print(p.stderr[-600:])
        return None
    parts = re.split(r"^@@ ", p.stdout, flags=re.M)[1:]
    if p.returncode != 0 or len(parts) != len(seqs) + 1:
        return bad("exit %d, %d outputs" % (p.returncode, len(parts)))
    witnesses = []
    for i, (x, out) in enumerate(zip(seqs, parts)):
        want = shortest_witness(g, env, x)
        found = "is true" in out
        if found != (want is not None):
            return bad("sequence %d %s: explicit witness %s, SMT %s" % (i, text(x), want, found))
        if found:
            bounds = [int(b) for b in re.findall(r"no witness found with bound (\d+)", out)]
            if bounds != list(range(want)):
                return bad("sequence %d: bounds without witness %s, shortest witness %d" % (i, bounds, want))
            witnesses.append(want)
            tally("witness")
        else:
            tally("no witness")
    if witnesses:
        cmds2 = cmds + ["echo @@ traces"]
        for t, n in enumerate(witnesses):
            cmds2 += ["echo @@ %d" % t, "execute_traces -e smt %d" % (t + 1), "show_traces -v %d" % (t + 1)]
        p2 = Z.run(qorvy, tmp, path, cmds2)
        tp = re.split(r"^@@ traces", p2.stdout, flags=re.M)[-1]
        tparts = re.split(r"^@@ \d+", tp, flags=re.M)[1:]
        # The SMT executor does not evaluate some array reads of these
        # models (noticed, not ours), and it encodes every define, so an
        # integer "mod" the check never met is refused there: their
        # witnesses go unchecked.
        if "Unexpected symbol in Compile_is_expr_booleanizable" in p2.stderr or \
                "operator is only supported among words" in p2.stderr:
            tally("executor refused the model")
            return None
        if len(tparts) != len(witnesses):
            return bad("%d trace outputs of %d" % (len(tparts), len(witnesses)), p2.stdout + p2.stderr)
        for n, out in zip(witnesses, tparts):
            if DONE.findall(out) != [str(n - 1)]:
                return bad("a witness of %d states is not an execution of that length" % n, p2.stdout)
            states = max(int(s) for _, s in STATES.findall(out))
            if states != n:
                return bad("a witness of %d states shows %d" % (n, states), p2.stdout)
    return None


if __name__ == "__main__":
    sys.exit(main())
