#!/usr/bin/env python3
"""PSL over SEREs on small random models, every route in its own process,
against this file's own evaluator: the SERE is built here into an automaton
whose letters are the model's reachable states, and the property is decided
by a search on the product of that automaton with the state graph (a fair
lasso for the properties that fail on an infinite run).

SEREs: Booleans, ; : | && &, [*], [*n], [*0], [*n:m] (low 0 too), [+],
b[=n] (n = 0 too), b[->n], and the empty SERE [*0]. Properties: never {r},
eventually! {r}, {r} |-> {s}! and {r} |=> {s}! under always and at the
first cycle only. An empty match holds a SERE formula or consequence at
once and puts no obligation on a premise. Weak consequences are written too;
every route here reads a SERE consequence in its strong form, so the strong
verdict is the one expected.

Routes: check_pslspec_ba -b (with -m, -t, -r, -l, -a, -f), the SAT method
(default, -t, -r, -l, -a) under a search limit, within which it must refute
a failing property (on a true one it may fail to prove the search complete:
then its bound lines must say it found no counterexample at every bound up to
one past the model's simple paths),
the SONF texts of psl_printSONFSMV_date07 -x (with -l) and psl_printSONFSMV
-x checked by check_ltlspec beside the model, and sugar_check_pslspec_bmc:
it must refute a failing property whenever the evaluator has a failing fair
lasso within its bound, and its counterexample must be a fair run of the
model (its states read back and stepped through the explicit graph) on which
the evaluator finds the property failing, no shorter than the evaluator's
shortest failing prefix. Models without a fair run are checked too: there
every property holds.

  psl_sere_random.py --qorvy PATH [--models N] [--seed S] [--keep DIR]

QORVY_SWEEPS set: ten times as many models.
"""

import os
import re
import subprocess
import sys

import engines_agree_random as A
import psl_ba_random as BA
import qorvy_session

from psl_lasso import Graph, lasso_length, read_trace, replay, searched_bound


# ---- SEREs: syntax trees, texts and automata over the model's states ---------------

def rand_sere(rng, atom, d):
    """A SERE tree: ("b", a) | ("empty",) | (op, r, s) for cat, fuse, or,
    and2 (&&), and1 (&) | ("rep", r, lo, hi) (hi None: unbounded; the text
    is [*], [*n], [*n:m] or [+]) | ("goto", a, n) | ("eq", a, n)."""
    if d <= 0 or rng.random() < 0.25:
        x = rng.random()
        if x < 0.08:
            return ("empty",)
        if x < 0.2:
            return ("goto", atom(), rng.randint(1, 2))
        if x < 0.3:
            return ("eq", atom(), rng.randint(0, 2))
        return ("b", atom())
    x = rng.random()
    if x < 0.3:
        return ("cat", rand_sere(rng, atom, d - 1), rand_sere(rng, atom, d - 1))
    if x < 0.4:
        return ("fuse", rand_sere(rng, atom, d - 1), rand_sere(rng, atom, d - 1))
    if x < 0.5:
        return ("or", rand_sere(rng, atom, d - 1), rand_sere(rng, atom, d - 1))
    if x < 0.6:
        return ("and2", rand_sere(rng, atom, d - 1), rand_sere(rng, atom, d - 1))
    if x < 0.7:
        return ("and1", rand_sere(rng, atom, d - 1), rand_sere(rng, atom, d - 1))
    lo = rng.choice((0, 0, 1, 1, 2))
    hi = rng.choice((None, lo, lo + 1, lo + 2))
    if lo == 0 and hi == 0 and rng.random() < 0.5:
        hi = 1
    return ("rep", rand_sere(rng, atom, d - 1), lo, hi)


def text(r):
    k = r[0]
    if k == "b":
        return "{%s}" % r[1][0]
    if k == "empty":
        return "{[*0]}"
    if k == "goto":
        return "{(%s)[->%d]}" % (r[1][0], r[2])
    if k == "eq":
        return "{(%s)[=%d]}" % (r[1][0], r[2])
    if k == "cat":
        return "{%s ; %s}" % (text(r[1]), text(r[2]))
    if k in ("fuse", "or", "and2", "and1"):
        op = {"fuse": ":", "or": "|", "and2": "&&", "and1": "&"}[k]
        return "{%s %s %s}" % (text(r[1]), op, text(r[2]))
    _, s, lo, hi = r
    if hi is None:
        if lo >= 2:
            # The reader has no unbounded upper limit: inf is a name.
            return "{%s[*%d] ; %s[*]}" % (text(s), lo, text(s))
        rep = "[*]" if lo == 0 else "[+]"
    elif lo == hi:
        rep = "[*%d]" % lo
    else:
        rep = "[*%d:%d]" % (lo, hi)
    return "{%s%s}" % (text(s), rep)


class Nfa:
    """Without empty moves: start states, final states, edges (p, letters,
    q) with letters a frozenset of model states. `nullable`: the empty word
    is accepted."""

    def __init__(self, n, start, final, edges, nullable):
        self.n, self.start, self.final, self.edges, self.nullable = n, set(start), set(final), edges, nullable
        self.out = {p: [] for p in range(n)}
        for p, a, q in edges:
            if a:
                self.out[p].append((a, q))

    def step(self, qs, letter):
        return frozenset(q for p in qs for a, q in self.out[p] if letter in a)


def single(letters):
    return Nfa(2, [0], [1], [(0, frozenset(letters), 1)], False)


def empty_word():
    return Nfa(1, [0], [], [], True)


def shifted(m, k):
    return [(p + k, a, q + k) for p, a, q in m.edges]


def cat(x, y):
    k = x.n
    edges = shifted(x, 0) + shifted(y, k)
    # After a word of x, a final state of x goes on as y's start states.
    ystart = {q + k for q in y.start}
    for f in x.final:
        for yp, ya, yq in y.edges:
            if yp + k in ystart:
                edges.append((f, ya, yq + k))
    final = {q + k for q in y.final}
    if y.nullable:
        final |= x.final
    start = set(x.start)
    if x.nullable:
        start |= ystart
    return Nfa(x.n + y.n, start, final, edges, x.nullable and y.nullable)


def union(x, y):
    k = x.n
    return Nfa(x.n + y.n, x.start | {q + k for q in y.start}, x.final | {q + k for q in y.final},
               shifted(x, 0) + shifted(y, k), x.nullable or y.nullable)


def fuse(x, y):
    """u a v with u a in x and a v in y (both non-empty)."""
    k = x.n
    edges = shifted(x, 0) + shifted(y, k)
    for p, a, q in x.edges:
        if q in x.final:
            for yp, ya, yq in y.edges:
                if yp in y.start:
                    edges.append((p, a & ya, yq + k))
    return Nfa(x.n + y.n, x.start, {q + k for q in y.final}, edges, False)


def meet(x, y):
    """Words of the same length in both."""
    idx = {}
    for p in range(x.n):
        for q in range(y.n):
            idx[(p, q)] = len(idx)
    edges = [(idx[(p, q)], a & b, idx[(p2, q2)]) for p, a, p2 in x.edges for q, b, q2 in y.edges]
    return Nfa(len(idx), {idx[(p, q)] for p in x.start for q in y.start},
               {idx[(p, q)] for p in x.final for q in y.final}, edges, x.nullable and y.nullable)


def star(x):
    """x[*]: the empty word and any concatenation of words of x."""
    edges = list(x.edges)
    for f in x.final:
        for sp, sa, sq in x.edges:
            if sp in x.start:
                edges.append((f, sa, sq))
    return Nfa(x.n, x.start, x.final, edges, True)


def power(x, n):
    out = empty_word()
    for _ in range(n):
        out = cat(out, x)
    return out


def build(r, sigma, holds):
    """The automaton of SERE r over the letters sigma (model states);
    holds(atom, s) reads a Boolean at a state."""
    k = r[0]
    if k == "b":
        return single(s for s in sigma if holds(r[1], s))
    if k == "empty":
        return empty_word()
    if k in ("goto", "eq"):
        yes = single(s for s in sigma if holds(r[1], s))
        no = star(single(s for s in sigma if not holds(r[1], s)))
        one = cat(no, yes)
        out = power(one, r[2])
        return cat(out, no) if k == "eq" else out
    if k == "rep":
        x = build(r[1], sigma, holds)
        out = power(x, r[2])
        if r[3] is None:
            return cat(out, star(x))
        opt = union(empty_word(), x)
        return cat(out, power(opt, r[3] - r[2]))
    x, y = build(r[1], sigma, holds), build(r[2], sigma, holds)
    if k == "cat":
        return cat(x, y)
    if k == "or":
        return union(x, y)
    if k == "fuse":
        return fuse(x, y)
    if k == "and2":
        return meet(x, y)
    anything = star(single(sigma))
    return union(meet(cat(x, anything), y), meet(x, cat(y, anything)))


def spans(r, word, holds):
    """The pairs (i, j) with word[i:j] a match of r, by the definitions
    directly (a second reading of the SERE, for the automata above)."""
    n = len(word)
    every = {(i, i) for i in range(n + 1)}

    def seq(x, y):
        return {(i, k) for i, j in x for j2, k in y if j == j2}

    def closure(x):
        out, new = set(every), set(every)
        while new:
            new = seq(new, x) - out
            out |= new
        return out

    def letters(f):
        return {(i, i + 1) for i in range(n) if f(word[i])}
    k = r[0]
    if k == "b":
        return letters(lambda s: holds(r[1], s))
    if k == "empty":
        return every
    if k in ("goto", "eq"):
        no = closure(letters(lambda s: not holds(r[1], s)))
        one = seq(no, letters(lambda s: holds(r[1], s)))
        out = every
        for _ in range(r[2]):
            out = seq(out, one)
        return seq(out, no) if k == "eq" else out
    if k == "rep":
        x = spans(r[1], word, holds)
        out = every
        for _ in range(r[2]):
            out = seq(out, x)
        if r[3] is None:
            return seq(out, closure(x))
        acc, cur = set(out), out
        for _ in range(r[3] - r[2]):
            cur = seq(cur, x)
            acc |= cur
        return acc
    x, y = spans(r[1], word, holds), spans(r[2], word, holds)
    if k == "cat":
        return seq(x, y)
    if k == "or":
        return x | y
    if k == "and2":
        return x & y
    if k == "fuse":
        return {(i, k2) for i, j in x if j > i for j2, k2 in y if j2 == j - 1 and k2 > j2}
    return ({(i, j) for i, j in x if any(i2 == i and j2 <= j for i2, j2 in y)} |
            {(i, j) for i, j in y if any(i2 == i and j2 <= j for i2, j2 in x)})


def self_check(rng, count):
    """The automata against the definitions on random words over three
    letters, two Booleans."""
    atoms = [("p", lambda s: s in (0, 1)), ("q", lambda s: s in (1, 2)), ("r", lambda s: s == 2)]
    holds = lambda a, s: a[1](s)  # noqa: E731
    for _ in range(count):
        r = rand_sere(rng, lambda: rng.choice(atoms), 3)
        nfa = build(r, [0, 1, 2], holds)
        word = [rng.randint(0, 2) for _ in range(rng.randint(0, 6))]
        want = spans(r, word, holds)
        if nfa.nullable != ((0, 0) in spans(r, [], holds)):
            return "%s: nullable %s" % (text(r), nfa.nullable)
        for i in range(len(word)):
            qs = frozenset(nfa.start)
            for j in range(i, len(word)):
                qs = nfa.step(qs, word[j])
                if bool(qs & nfa.final) != ((i, j + 1) in want):
                    return "%s on %s[%d:%d]: automaton %s" % (text(r), word, i, j + 1, bool(qs & nfa.final))
    return None


# ---- The evaluator: product searches on the state graph -------------------------------

def premise_ends(g, r, anywhere):
    """{state: depth} for the states where a non-empty match of r ends, on
    some path from an initial state; with anywhere the match may start at
    any reachable state, else only at the first cycle. Depth: the length of
    the shortest such prefix, less one."""
    depth = {s: 0 for s in g.init}
    frontier = sorted(g.init)
    while frontier:
        nxt = []
        for s in frontier:
            for t in sorted(g.succ[s]):
                if t not in depth:
                    depth[t] = depth[s] + 1
                    nxt.append(t)
        frontier = nxt
    starts = g.reach if anywhere else g.init
    # (state, automaton state before the state's letter is read) -> depth
    best = {(s, q): depth[s] for s in starts for q in r.start}
    queue = sorted(best)
    ends = {}
    qi = 0
    while qi < len(queue):
        s, q = queue[qi]
        qi += 1
        d = best[(s, q)]
        for a, q2 in r.out[q]:
            if s not in a:
                continue
            if q2 in r.final and ends.get(s, d + 1) > d:
                ends[s] = d
            for t in g.succ[s]:
                if best.get((t, q2), d + 2) > d + 1:
                    best[(t, q2)] = d + 1
                    queue.append((t, q2))
    return ends


def unmatched_fair(g, roots, advance, final):
    """The nodes (model state, automaton states) of the product from roots
    with a fair run on which the automaton states, advance(states, model
    state) at each step, never hold a final state."""
    nodes, edges = unmatched_graph(g, roots, advance, final)
    return g.fair_in(nodes, edges)


def unmatched_graph(g, roots, advance, final):
    nodes, edges = set(), {}
    todo = list(roots)
    seen = set(todo)
    while todo:
        n = todo.pop()
        st, qs = n
        nxt = advance(qs, st)
        if nxt & final:
            continue
        nodes.add(n)
        edges[n] = []
        for t in g.succ[st]:
            m = (t, nxt)
            edges[n].append(m)
            if m not in seen:
                seen.add(m)
                todo.append(m)
    return nodes, {n: [m for m in edges[n] if m in nodes] for n in nodes}


def holds_never(g, r):
    """never {r}: no match of r starts anywhere on a fair path (an empty
    match holds a SERE at once)."""
    model = {a: sorted(g.succ[a]) for a in g.reach}
    if r.nullable:
        starts = g.init & g.fair
        if not starts:
            return True, None, None
        return False, 0, min(lasso_length(s, model, g.justice) for s in starts)
    ends = premise_ends(g, r, True)
    bad = [(d, s) for s, d in ends.items() if s in g.fair]
    if not bad:
        return True, None, None
    return False, min(d for d, _ in bad), min(d + lasso_length(s, model, g.justice) for d, s in bad)


def holds_eventually(g, r):
    """eventually! {r}: on every fair path some non-empty match of r starts.
    Fails on a fair run along which the subsets of r's states that follow
    every start so far never hold a final state."""
    if r.nullable:
        return True, None, None
    roots = [(s, frozenset()) for s in g.init]
    nodes, edges = unmatched_graph(g, roots, lambda qs, s: r.step(qs | r.start, s), r.final)
    good = g.fair_in(nodes, edges)
    bad = [n for n in roots if n in good]
    if not bad:
        return True, None, None
    return False, None, min(lasso_length(n, edges, [lambda n, j=j: j(n[0]) for j in g.justice]) for n in bad)


def consequence_fails(g, s_nfa, starts):
    """{state: lasso length} for the states of starts from which some fair
    run has no prefix matching s (strong reading; the empty match holds it at
    once); the length bounds the positions of such a run's lasso."""
    if s_nfa.nullable:
        return {}
    roots = [(s, frozenset(s_nfa.start)) for s in starts]
    nodes, edges = unmatched_graph(g, roots, s_nfa.step, s_nfa.final)
    good = g.fair_in(nodes, edges)
    just = [lambda n, j=j: j(n[0]) for j in g.justice]
    return {n[0]: lasso_length(n, edges, just) for n in roots if n in good}


def holds_suffix(g, r_nfa, s_nfa, next_cycle, anywhere):
    """{r} |-> {s}! (|=> with next_cycle), under always when anywhere: after
    every non-empty match of r (of r ; TRUE for |=>), a match of s starts at
    its last cycle. (r |=> s is {r ; TRUE} |-> s: an empty match of r puts
    the obligation on its first cycle.)"""
    if next_cycle:
        r_nfa = cat(r_nfa, single(g.reach))
    ends = premise_ends(g, r_nfa, anywhere)
    bad = consequence_fails(g, s_nfa, set(ends))
    if not bad:
        return True, None, None
    return False, min(ends[s] for s in bad), min(ends[s] + n for s, n in bad.items())


def rand_property(rng, atom):
    """(text, decide(graph) -> (holds, shortest failing depth or None, for a
    failing property the positions of a failing fair lasso))."""
    def sere(d, nonempty=False):
        while True:
            r = rand_sere(rng, atom, d)
            if not nonempty or not probe_nullable(r):
                return r
    x = rng.random()
    if x < 0.15:
        r = sere(2)
        return "never %s" % text(r), lambda g, sig, h: holds_never(g, build(r, sig, h))
    if x < 0.25:
        r = sere(2)
        return "eventually! %s" % text(r), lambda g, sig, h: holds_eventually(g, build(r, sig, h))
    r, s = sere(2), sere(1, nonempty=rng.random() < 0.8)
    op = rng.choice(("|->", "|=>"))
    strong = "!" if rng.random() < 0.75 else ""
    core = "%s %s %s%s" % (text(r), op, text(s), strong)
    anywhere = rng.random() < 0.8
    t = "always (%s)" % core if anywhere else core

    def decide(g, sig, h):
        return holds_suffix(g, build(r, sig, h), build(s, sig, h), op == "|=>", anywhere)
    return t, decide


def probe_nullable(r):
    return build(r, [0], lambda a, s: True).nullable


# ---- Routes ---------------------------------------------------------------------------

BA_BDD = ["-b", "-b -m", "-b -t", "-b -r", "-b -l", "-a -b", "-b -f", "-b -r -t"]
BA_SAT = ["", "-t", "-r", "-a", "-l"]
# On a true property the SAT method runs to its limit (its completeness
# check proves it only past the product's longest simple path); by 5 s the
# search is past bound 40, about where it stands at 10 s.
SAT_LIMIT = 5
SAT = re.compile(r"The formula is (satisfiable|unsatisfiable)")
# Lines may follow the shell's prompts.
LTL = re.compile(r"^(?:qorvy > )*-- specification .* is (true|false)\s*$", re.M)
CEX_LEN = re.compile(r"^(?:qorvy > )*-- specification .* is false", re.M)


def run(qorvy, path, cmds, timeout):
    try:
        return qorvy_session.typed(qorvy, cmds, ("-int", "-quiet", path), timeout=timeout), None
    except subprocess.TimeoutExpired:
        return None, "timeout"


def check_model(qorvy, rng, tmp, index):
    m, x = BA.rand_model(rng)
    atom = BA.plain_atoms(m)
    g = Graph(x, m)
    if not g.init & g.fair:
        # No fair run: every property holds, and every route must say so.
        A.tally("models without a fair run")
    sigma = sorted(g.reach)
    view = x.state_view()
    holds = lambda a, s: view.holds_at(a, s)  # noqa: E731
    props = [rand_property(rng, atom) for _ in range(rng.randint(2, 3))]
    want = [d(g, sigma, holds) for _, d in props]
    src = A.model_text(m, []) + "".join("PSLSPEC %s;\n" % t for t, _ in props)
    path = os.path.join(tmp, "s%03d.smv" % index)
    with open(path, "w") as fh:
        fh.write(src)

    def bad(route, i, why):
        return A.fail(path, src, route, "%s (holds: %s): %s" % (props[i][0], want[i][0], why))

    for i in range(len(props)):
        w = want[i][0]
        for v in BA_BDD + ["%s -e %d" % (v, SAT_LIMIT) for v in BA_SAT]:
            route = "check_pslspec_ba %s" % v
            p, err = run(qorvy, path, ["go", "build_boolean_model", "bmc_setup", "%s -n %d" % (route, i)],
                         4 * SAT_LIMIT + 60)
            if err or p.returncode != 0:
                return bad(route, i, err or "exit %d\n%s" % (p.returncode, p.stderr[-2000:]))
            got = SAT.findall(p.stderr)
            if not got and "-e " in v and "-- time-out" in p.stdout:
                if not w:
                    # A failing property has a fair lasso of a few positions
                    # here, which the bounded search meets at that bound.
                    return bad(route, i, "no counterexample within %d s\n%s" % (SAT_LIMIT, (p.stdout + p.stderr)[-2000:]))
                # Its completeness check proves a true property only past the
                # product's longest simple path, which the tableau's free
                # variables make long. The answer is then no counterexample up
                # to the bound searched, which must pass the model's simple
                # paths (no proof of a true property in its first steps).
                n, why = searched_bound(p.stdout)
                if why is None and n < len(g.reach) + 1:
                    why = "the search stopped at bound %d, below the model's %d states" % (n, len(g.reach))
                if why:
                    return bad(route, i, "no verdict within %d s, and %s\n%s" % (SAT_LIMIT, why, p.stdout[-2000:]))
                A.tally("ba sat no counterexample up to the bound")
                continue
            if len(got) != 1:
                return bad(route, i, "%s\n%s" % (got, (p.stdout + p.stderr)[-2000:]))
            if (got[0] == "unsatisfiable") != w:
                return bad(route, i, "the negation is %s\n%s" % (got[0], (p.stdout + p.stderr)[-3000:]))
            A.tally("ba %s" % ("-b" if "-b" in v.split() else "sat"))
        for cmd, opts in (("psl_printSONFSMV_date07", ""), ("psl_printSONFSMV_date07", "-l"),
                          ("psl_printSONFSMV", "")):
            route = "%s -x %s" % (cmd, opts)
            fn = os.path.join(tmp, "s%03d.%d.txt" % (index, i))
            if os.path.exists(fn):
                os.remove(fn)
            p, err = run(qorvy, path, ["go", "%s -n %d -o %s" % (route, i, fn)], 120)
            if err or p.returncode != 0 or not os.path.exists(fn):
                return bad(route, i, err or "no text\n%s" % p.stderr[-2000:])
            with open(fn) as fh:
                sonf = fh.read()
            tpath = path + ".sonf.smv"
            with open(tpath, "w") as fh:
                fh.write(A.model_text(m, []) + sonf)
            p, err = run(qorvy, tpath, ["go", "check_ltlspec"], 120)
            if err or p.returncode != 0:
                return bad(route, i, err or p.stderr[-2000:])
            got = LTL.findall(p.stdout)
            if got != ["true" if w else "false"]:
                return bad(route + " + check_ltlspec", i, "%s\n%s" % (got, sonf[-3000:]))
            A.tally("sonf + check_ltlspec")
        k = min(2 * len(g.reach) + 4, 24)
        p, err = run(qorvy, path, ["go_bmc", "sugar_check_pslspec_bmc -k %d -n %d" % (k, i)], 300)
        if err or p.returncode != 0:
            return bad("sugar_check_pslspec_bmc", i, err or p.stderr[-2000:])
        falses = CEX_LEN.findall(p.stdout)
        if falses and w:
            return bad("sugar_check_pslspec_bmc", i, "a counterexample to a true property\n%s" % p.stdout[-3000:])
        if not w and want[i][2] + 1 <= k and not falses:
            # A fair lasso of that many positions fails the property: the
            # search up to k must meet it or a shorter one (a lasso of n
            # positions by bound n + 1: a loop at the first state takes two).
            return bad("sugar_check_pslspec_bmc", i, "no counterexample up to bound %d, but a lasso of %d positions "
                       "fails the property\n%s" % (k, want[i][2], p.stdout[-2000:]))
        if falses:
            trace = read_trace(p.stdout, set(n for n, _ in m.vars))
            if trace is None:
                return bad("sugar_check_pslspec_bmc", i, "no trace\n%s" % p.stdout[-2000:])
            n = len(trace[0])
            if want[i][1] is not None and n < want[i][1] + 1:
                return bad("sugar_check_pslspec_bmc", i,
                           "a counterexample of %d states, shorter than the shortest failing prefix (%d)"
                           % (n, want[i][1] + 1))
            why, t = replay(g, x, m, trace,
                            lambda t: not props[i][1](t, sorted(t.reach), lambda a, n: view.holds_at(a, t.letter(n)))[0])
            if why:
                return bad("sugar_check_pslspec_bmc", i, "the counterexample does not replay: %s\n%s"
                           % (why, p.stdout[-3000:]))
            A.tally("sugar bmc false, replayed")
        elif w:
            A.tally("sugar bmc no cex")
        else:
            A.tally("sugar bmc false past the bound")
    return None


def main():
    import random
    err = self_check(random.Random(5), 3000)
    if err:
        print("the evaluator's automata disagree with the definitions: %s" % err)
        return 1
    return A.run_models(check_model, 3, 17, "psl_sere.", A.TALLY)


if __name__ == "__main__":
    sys.exit(main())
