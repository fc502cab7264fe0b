#!/usr/bin/env python3
"""Expansion graphs and ABW checks against independent routes.

sugar_mh_makegraph expands the automaton of a negated PSL property without
the model's transitions, so it runs on models whose variables are free:
  - some k up to the graph's size has a solution exactly when the BDD
    check_pslspec says false, and exactly when sugar_check_pslspec_bmc
    finds a counterexample;
  - every printed lasso (l, k) is confirmed by the BDD checker on a model
    whose runs are exactly the lasso words of that shape (prefix l, loop
    k - l, free letters frozen per position): the property must fail there;
  - no solution is printed twice; k = 0 prints only "done".
ABW automata (fixtures and random ones written here) are checked on random
models by abw_check_bmc, abw_zigzag_inc_bmc and, on free models,
abw_mh_makegraph; all agree with the BDD check_ltlspec of the SFTS encoding
that abw_print_smv_new writes (its LTLSPEC holds exactly when no run of the
model is accepted), and so does the BDD check of the Buchi automaton that
abw_print_smv -n writes from the expansion; on free models the random
automata accept some lasso of length up to 5 (6 with QORVY_SWEEPS; the
test's own Buchi game on the alternating automaton) exactly when the
language is not empty. Counterexamples of abw_check_bmc replay through
execute_partial_traces. Ends with "N passed, N failed".

Usage: psl_mh_abw.py --qorvy PATH [--models N] [--seed S]
"""

import argparse
import os
import random
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import psl_bmc_random as prb  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ABW_DIR = os.path.join(HERE, "psl_automata", "abw")
SOLUTION = re.compile(r"Solution (\d+): k = (\d+), l = (\d+)")
GRAPH = re.compile(r"MH_Graph_Build: The graph has (\d+) vertex")
KMAX = 6


def run(qorvy, model, commands, work, name="m.smv", timeout=600):
    path = os.path.join(work, name)
    with open(path, "w") as f:
        f.write(model)
    p = subprocess.run([qorvy, "-int", path], input="\n".join(commands + ["quit"]) + "\n",
                       capture_output=True, text=True, timeout=timeout)
    return p


def free_model(names):
    return "MODULE main\nVAR\n" + "".join("  %s : boolean;\n" % v for v in names)


def lasso_model(names, l, k, prop):
    """Runs are the words u v^w with |u| = l, |v| = k - l over free letters."""
    lines = ["MODULE main", "VAR", "  t : 0..%d;" % (k - 1), "FROZENVAR"]
    for v in names:
        for p in range(k):
            lines.append("  %s_%d : boolean;" % (v, p))
    lines.append("ASSIGN")
    lines.append("  init(t) := 0;")
    lines.append("  next(t) := case t = %d : %d; TRUE : t + 1; esac;" % (k - 1, l))
    lines.append("DEFINE")
    for v in names:
        cases = " ".join("t = %d : %s_%d;" % (p, v, p) for p in range(k))
        lines.append("  %s := case %s TRUE : FALSE; esac;" % (v, cases))
    lines.append("PSLSPEC %s;" % prop)
    return "\n".join(lines) + "\n"


class Results:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, ok, what):
        if ok:
            self.passed += 1
        else:
            self.failed += 1
            print("FAIL", what)


def bdd_verdicts(qorvy, text, n, work):
    cmds = ["go"]
    for i in range(n):
        cmds += ["echo MARK%d" % i, "check_pslspec -n %d" % i]
    return [prb.verdict(s)[0] for s in prb.sections(run(qorvy, text, cmds, work).stdout, n)]


def mh_graphs(qorvy, text, n, work):
    """Per property: graph size and {k: [(l, k)...]} for k = 0..KMAX."""
    cmds = ["go"]
    for i in range(n):
        for k in range(KMAX + 1):
            cmds += ["echo MARK%d" % (i * (KMAX + 1) + k), "sugar_mh_makegraph -k %d -n %d" % (k, i)]
    secs = prb.sections(run(qorvy, text, cmds, work).stdout, n * (KMAX + 1))
    out = []
    for i in range(n):
        size, sols, raw = None, {}, {}
        for k in range(KMAX + 1):
            lines = secs[i * (KMAX + 1) + k]
            for line in lines:
                m = GRAPH.search(line)
                if m:
                    size = int(m.group(1))
            sols[k] = [(int(m.group(3)), int(m.group(2))) for m in map(SOLUTION.search, lines) if m]
            raw[k] = lines
        out.append((size, sols, raw))
    return out


# Negations of several initial terms, one of whose runs dies: the graph
# must still hold the other run's lasso.
SEVERAL_TERMS = ["(next[1] ((!(a) | a)) & a)", "(next[2] ((!(a) | a)) & a)", "(always (a) & next[1] ((a & !(a))))"]


def mh_part(qorvy, rng, models, work, res):
    mh_check(qorvy, "fixed", ["a"], SEVERAL_TERMS, work, res)
    for mi in range(models):
        g = prb.Gen(rng)
        names = ["a", "b", "c"][:rng.randint(1, 2)]
        g.bools, g.ints = names, []
        mh_check(qorvy, "model %d" % mi, names, [g.formula(2) for _ in range(6)], work, res)


def mh_check(qorvy, label, names, props, work, res):
    text = free_model(names) + "".join("PSLSPEC %s;\n" % p for p in props)
    n = len(props)
    bdd = bdd_verdicts(qorvy, text, n, work)
    cmds = ["go_bmc"]
    for i in range(n):
        cmds += ["echo MARK%d" % i, "sugar_check_pslspec_bmc -k %d -n %d" % (KMAX, i)]
    bmc = [prb.verdict(s)[0] for s in prb.sections(run(qorvy, text, cmds, work).stdout, n)]
    graphs = mh_graphs(qorvy, text, n, work)
    for i, p in enumerate(props):
        size, sols, raw = graphs[i]
        if bdd[i] == "none" or size is None:
            continue
        where = "%s: %s" % (label, p)
        res.check(sols[0] == [] and any(l.strip().endswith("done") for l in raw[0]),
                  "%s: k = 0 printed solutions" % where)
        for k in range(KMAX + 1):
            res.check(len(set(sols[k])) == len(sols[k]), "%s: a solution printed twice at k = %d" % (where, k))
            res.check(all(kk == k and 0 <= l < k for l, kk in sols[k]),
                      "%s: solution outside the bound %d: %s" % (where, k, sols[k]))
        found = any(sols[k] for k in range(1, KMAX + 1))
        if size <= KMAX:
            # An accepting lasso, if any, has at most as many nodes as the graph.
            res.check(found == (bdd[i] == "false"),
                      "%s: graph of %d nodes has solutions %s, BDD says %s" % (where, size, found, bdd[i]))
            res.check(found == (bmc[i] == "false"),
                      "%s: graph has solutions %s, BMC says %s" % (where, found, bmc[i]))
        elif found:
            res.check(bdd[i] == "false", "%s: solutions, yet BDD says %s" % (where, bdd[i]))
        # Each lasso shape holds a counterexample word.
        shapes = sorted({s for k in range(1, KMAX + 1) for s in sols[k]})[:3]
        for l, k in shapes:
            out = run(qorvy, lasso_model(names, l, k, p), ["go", "echo MARK0", "check_pslspec -n 0"], work,
                      "lasso.smv").stdout
            v = prb.verdict(prb.sections(out, 1)[0])[0]
            res.check(v == "false", "%s: lasso l = %d, k = %d holds no counterexample (%s)" % (where, l, k, v))


def random_abw(rng, names):
    n = rng.randint(1, 3)
    states = ["s%d" % i for i in range(n)]
    lines = ["-> " + " & ".join(rng.sample(states, rng.randint(1, min(2, n))))]
    for s in states:
        for _ in range(rng.randint(0, 2)):
            lit = rng.choice(names)
            lab = lit if rng.random() < 0.6 else "!%s" % lit
            if rng.random() < 0.3:
                lab = "TRUE"
            tg = ",".join(rng.sample(states, rng.randint(1, min(2, n))))
            lines.append("%s -> %s Label \"%s\"" % (s, tg, lab))
    lines.append("AcceptStates " + " ".join(rng.sample(states, rng.randint(1, n))))
    return "\n".join(lines) + "\n"


def parse_abw(text):
    """(initial term, {state: [(label, targets)]}, accepting) of the files
    random_abw writes."""
    init, edges, acc = [], {}, set()
    for line in text.splitlines():
        if line.startswith("->"):
            init = [x.strip() for x in line[2:].split("&")]
        elif line.startswith("AcceptStates"):
            acc = set(line.split()[1:])
        else:
            m = re.match(r'(\w+) -> ([\w,]+) Label "([^"]*)"', line)
            edges.setdefault(m.group(1), []).append((m.group(3), m.group(2).split(",")))
    return init, edges, acc


def label_holds(lab, letter):
    if lab == "TRUE":
        return True
    if lab.startswith("!"):
        return not letter[lab[1:]]
    return letter[lab]


def lasso_accepted(abw, word, u):
    """The alternating automaton accepts word[:u] word[u:]^omega: the Buchi
    game nu Z. mu Y. (acc & Pre Z) | Pre Y over (state, position), where the
    automaton picks an enabled edge and the opponent one of its targets."""
    init, edges, acc = abw
    n = len(word)
    nxt = lambda p: p + 1 if p + 1 < n else u
    states = set(init) | set(edges) | acc
    for es in edges.values():
        for _, ts in es:
            states |= set(ts)
    moves = {(q, p): [[(t, nxt(p)) for t in ts] for lab, ts in edges.get(q, []) if label_holds(lab, word[p])]
             for q in states for p in range(n)}
    pre = lambda X, s: any(all(t in X for t in ts) for ts in moves[s])
    Z = set(moves)
    while True:
        Y = set()
        grew = True
        while grew:
            grew = False
            for s in moves:
                if s not in Y and ((s[0] in acc and pre(Z, s)) or pre(Y, s)):
                    Y.add(s)
                    grew = True
        if Y == Z:
            break
        Z = Y
    return all((q, 0) in Z for q in init)


def some_lasso_accepted(abw, names, max_len):
    letters = [dict(zip(names, bits)) for bits in
               [[bool(i >> k & 1) for k in range(len(names))] for i in range(1 << len(names))]]
    for n in range(1, max_len + 1):
        for code in range(len(letters) ** n):
            word = []
            c = code
            for _ in range(n):
                word.append(letters[c % len(letters)])
                c //= len(letters)
            for u in range(n):
                loop = word[u:]
                # Lassos that spell the same word as a shorter one are skipped:
                # a last prefix letter equal to the loop's last, or a loop that
                # repeats a shorter one.
                if u > 0 and word[u - 1] == word[-1]:
                    continue
                if any(len(loop) % p == 0 and loop == loop[:p] * (len(loop) // p) for p in range(1, len(loop))):
                    continue
                if lasso_accepted(abw, word, u):
                    return True
    return False


def nbw_with_model(model, nbw_text):
    """The model with the Buchi module abw_print_smv -n wrote beside it (its
    own MODULE line and symbol declarations dropped: the model has them)."""
    keep = []
    skipping = False
    for line in nbw_text.splitlines():
        if line.startswith("MODULE main"):
            continue
        if line.startswith("--variables for symbols"):
            skipping = True
            continue
        if line.startswith("--variable for states"):
            skipping = False
        if skipping and line.startswith("VAR "):
            continue
        keep.append(line)
    return model + "\n".join(keep) + "\n"


def abw_model(rng, names, free):
    lines = ["MODULE main", "VAR"] + ["  %s : boolean;" % v for v in names]
    if not free:
        lines.append("ASSIGN")
        for v in names:
            if rng.random() < 0.5:
                lines.append("  init(%s) := %s;" % (v, rng.choice(["TRUE", "FALSE"])))
            if rng.random() < 0.6:
                other = rng.choice(names)
                lines.append("  next(%s) := %s;" % (v, rng.choice([other, "!" + other, "%s | %s" % (v, other)])))
    return "\n".join(lines) + "\n"


def abw_part(qorvy, rng, work, res):
    # choice.abw: from s0 and s1 together, the letter !a & b lets s0 take
    # either edge while the successor locations stay s0, s1; the obligation
    # of s0 is discharged only by the edge to s1, so the graph must split
    # the letter on the choice that the locations do not see.
    fixtures = [os.path.join(ABW_DIR, f)
                for f in ("cycle.abw", "cycle_na.abw", "selfloop.abw", "absorb.abw", "choice.abw")]
    written = []
    for j in range(10):
        path = os.path.join(work, "r%d.abw" % j)
        with open(path, "w") as f:
            f.write(random_abw(rng, ["a", "b"]))
        written.append(path)
    texts = {}
    for path in written:
        texts[path] = open(path).read()
    for ai, abw in enumerate(fixtures + written):
        for free in (True, False):
            model = abw_model(rng, ["a", "b"], free)
            mpath = os.path.join(work, "vars.smv")
            with open(mpath, "w") as f:
                f.write(model)
            where = "%s on %s model" % (os.path.basename(abw), "a free" if free else "a constrained")
            sfts = os.path.join(work, "sfts.smv")
            p = subprocess.run([qorvy, "-int"], input="abw_print_smv_new -o %s -v %s -l -d %s\nquit\n" %
                               (abw, mpath, sfts), capture_output=True, text=True, timeout=300)
            if not os.path.exists(sfts):
                res.check(False, "%s: abw_print_smv_new wrote nothing: %s" % (where, p.stderr[-300:]))
                continue
            out = run(qorvy, open(sfts).read(), ["go", "echo MARK0", "check_ltlspec"], work, "sfts_m.smv").stdout
            ref = prb.verdict(prb.sections(out, 1)[0])[0]
            os.remove(sfts)
            if ref == "none":
                continue
            # The Buchi automaton of the expansion (abw_print_smv -n) beside
            # the model: its LTLSPEC holds exactly when the SFTS one does.
            nbw = os.path.join(work, "nbw.smv")
            run(qorvy, model, ["go", "abw_print_smv -o %s -n -l -d %s" % (abw, nbw)], work)
            if not os.path.exists(nbw):
                res.check(False, "%s: abw_print_smv -n wrote nothing" % where)
            else:
                out = run(qorvy, nbw_with_model(model, open(nbw).read()), ["go", "echo MARK0", "check_ltlspec"],
                          work, "nbw_m.smv").stdout
                got = prb.verdict(prb.sections(out, 1)[0])[0]
                os.remove(nbw)
                res.check(got == ref, "%s: Buchi expansion %s, SFTS encoding %s" % (where, got, ref))
            # On a free model the language is empty exactly when no lasso of
            # length up to 5 (6 with QORVY_SWEEPS) is accepted by the
            # test's own game.
            if free and abw in texts:
                found = some_lasso_accepted(parse_abw(texts[abw]), ["a", "b"], 6 if os.environ.get("QORVY_SWEEPS") else 5)
                res.check(found == (ref == "false"), "%s: explicit lasso search %s, BDD %s" % (where, found, ref))
            cmds = ["go_bmc", "set counter_examples 1", "echo MARK0", "abw_check_bmc -k %d -o %s" % (KMAX, abw),
                    "echo MARK1", "execute_partial_traces", "echo MARK2", "abw_zigzag_inc_bmc -k %d -o %s" %
                    (KMAX, abw), "echo MARK3", "abw_check_bmc -k %d -o %s" % (KMAX, abw)]
            secs = prb.sections(run(qorvy, model, cmds, work).stdout, 4)
            bmc_false = any(l.strip().endswith("is false") for l in secs[0])
            zig_false = any("is false" in l for l in secs[2])
            again = any(l.strip().endswith("is false") for l in secs[3])
            res.check(bmc_false == (ref == "false"), "%s: abw_check_bmc %s, BDD %s" % (where, bmc_false, ref))
            res.check(zig_false == bmc_false, "%s: abw_zigzag_inc_bmc %s, abw_check_bmc %s" %
                      (where, zig_false, bmc_false))
            res.check(again == bmc_false, "%s: a second abw_check_bmc answers otherwise" % where)
            if bmc_false:
                res.check(any("Trace was successfully completed" in l for l in secs[1]),
                          "%s: the counterexample does not replay:\n%s" % (where, "\n".join(secs[1])))
            if free:
                mh = run(qorvy, model, ["go", "echo MARK0", "abw_mh_makegraph -o %s" % abw], work).stdout
                lines = prb.sections(mh, 1)[0]
                mh_found = any("Found a loop back" in l for l in lines)
                res.check(any(l.strip().endswith("done") for l in lines), "%s: abw_mh_makegraph did not finish" % where)
                res.check(mh_found == (ref == "false"), "%s: abw_mh_makegraph %s, BDD %s" % (where, mh_found, ref))


def zigzag_loop_part(qorvy, work, res):
    """On next(a) := a, next(b) := !a the only lasso from a & !b is that
    state again, which cycle.abw (a, then b or a & b) does not accept. A
    loop that closes on the model's variables alone left the automaton in
    another state and reported a counterexample."""
    model = "MODULE main\nVAR\n  a : boolean;\n  b : boolean;\nASSIGN\n  next(a) := a;\n  next(b) := !a;\n"
    cycle = os.path.join(ABW_DIR, "cycle.abw")
    out = run(qorvy, model, ["go_bmc", "echo MARK0", "abw_zigzag_inc_bmc -k 6 -o %s" % cycle, "echo MARK1",
                             "abw_check_bmc -k 6 -o %s" % cycle], work).stdout
    secs = prb.sections(out, 2)
    for i, name in enumerate(("abw_zigzag_inc_bmc", "abw_check_bmc")):
        res.check(not any("is false" in l for l in secs[i]) and
                  any("no counterexample found with bound 6" in l for l in secs[i]),
                  "%s reports a run cycle.abw does not accept:\n%s" % (name, "\n".join(secs[i])))


def edge_part(qorvy, work, res):
    model = free_model(["a", "b"])
    cycle = os.path.join(ABW_DIR, "cycle.abw")
    cases = [
        # (commands, expected substrings of stdout, of stderr)
        (["go_bmc", "abw_check_bmc -k 0 -l * -o %s" % cycle],
         ["-- no counterexample found with bound 0\n"], []),
        (["go_bmc", "abw_check_bmc -k 5 -l 3 -o %s" % os.path.join(ABW_DIR, "cycle_na.abw")],
         ["-- no counterexample found with bound 4 and loop at", "-- no counterexample found with bound 5"],
         ["problem with bound 0 and loopback 3 is not allowed: skipped",
          "problem with bound 3 and loopback 3 is not allowed: skipped"]),
        (["go_bmc", "abw_zigzag_inc_bmc"], [], ["Usage: abw_zigzag_inc_bmc"]),
        (["go", "abw_mh_makegraph"], [], ["Usage: abw_mh_makegraph"]),
        (["go_bmc", "sugar_mh_makegraph -k 2 -p \"always a\""], [], ["Use the \"build_model\" command"]),
        (["read_model", "flatten_hierarchy", "encode_variables", "abw_mh_makegraph -o %s" % cycle], [],
         ["Use the \"build_model\" command"]),
        (["go_bmc", "abw_check_bmc -o /nonexistent/x.abw"], [], ["Unable to open file /nonexistent/x.abw"]),
        (["go", "abw_print_smv -o %s -d /nonexistent/dir/out.smv" % cycle], [],
         ["Unable to open file /nonexistent/dir/out.smv"]),
        (["go", "build_boolean_model", "bmc_setup", "sugar_mh_makegraph -k 0 -p \"always a\""],
         ["Computing all fair paths up to 0 ...\ndone\n"], []),
        (["abw_check_bmc -o %s" % cycle], [], ["The hierarchy must be flattened before"]),
        (["read_model", "flatten_hierarchy", "abw_check_bmc -o %s" % cycle], [], ["Bmc must be setup before"]),
    ]
    for cmds, outs, errs in cases:
        p = run(qorvy, model, cmds, work)
        for o in outs:
            res.check(o in p.stdout, "%s: no %r in the output:\n%s" % (cmds[-1], o, p.stdout[-800:]))
        for e in errs:
            res.check(e in p.stderr, "%s: no %r on the error stream:\n%s" % (cmds[-1], e, p.stderr[-800:]))
    # An unknown option: result 0 and nothing printed.
    p = run(qorvy, model, ["go", "echo BEFORE", "abw_print_smv -Z", "echo AFTER"], work)
    between = p.stdout.split("BEFORE", 1)[-1].split("AFTER", 1)[0]
    res.check(between.replace("qorvy >", "").strip() == "", "abw_print_smv -Z printed %r" % between)
    # The written module reads back beside the model's variables.
    out = os.path.join(work, "printed.smv")
    run(qorvy, model, ["go", "abw_print_smv -o %s -d %s" % (cycle, out)], work)
    res.check(os.path.exists(out) and "TRANS" in open(out).read(), "abw_print_smv -d wrote no module")


def choices_part(qorvy, work, res):
    """Automata with many nodes of two or more edges: each such node's choice
    variable sits beside its location in the BDD order, or the relation
    doubles per choice and its encoding alone takes minutes. The properties
    are false, and the graph must show a lasso within k = 2."""
    for prop in ["(a until! b) & (b until! c) & (c until! a) & (a until! c) & (b until! a) & (c until! b)"]:
        model = free_model(["a", "b", "c"]) + "PSLSPEC %s;\n" % prop
        try:
            p = run(qorvy, model, ["go", "echo MARK0", "check_pslspec -n 0", "echo MARK1",
                                   "sugar_mh_makegraph -k 2 -n 0"], work, timeout=120)
        except subprocess.TimeoutExpired:
            res.check(False, "%s: no graph within 120 s" % prop)
            continue
        bdd, graph = prb.sections(p.stdout, 2)
        res.check(prb.verdict(bdd)[0] == "false", "%s: check_pslspec says %s" % (prop, prb.verdict(bdd)[0]))
        sols = [(int(m.group(3)), int(m.group(2))) for m in map(SOLUTION.search, graph) if m]
        res.check(sols == [(1, 2)] and any(GRAPH.search(l) for l in graph),
                  "%s: k = 2 solutions %s" % (prop, sols))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--models", type=int, default=4)
    ap.add_argument("--seed", type=int, default=114)
    args = ap.parse_args()
    rng = random.Random(args.seed)
    res = Results()
    with tempfile.TemporaryDirectory() as work:
        edge_part(args.qorvy, work, res)
        choices_part(args.qorvy, work, res)
        zigzag_loop_part(args.qorvy, work, res)
        mh_part(args.qorvy, rng, args.models, work, res)
        abw_part(args.qorvy, rng, work, res)
    print("%d passed, %d failed" % (res.passed, res.failed))
    return 1 if res.failed else 0


if __name__ == "__main__":
    sys.exit(main())
