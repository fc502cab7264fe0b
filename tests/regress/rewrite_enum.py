#!/usr/bin/env python3
"""Invariants and LTL properties over inputs and next(), against explicit
enumeration.

Writes the small random models of fsm_enum.py (latches, inputs,
INIT/INVAR/TRANS, next assignments, JUSTICE) with INVARSPEC formulas over
latches, inputs and next(latches) and LTL formulas of a table of shapes
(G p, F p, G F p, F G p, X p, p U q, G (p -> X q), G (p -> F q)) whose
atoms p, q are such propositions. The explicit semantics: a path is a
sequence of transitions (s, i, s'), a proposition is read on one
transition, fair paths visit every justice set (read on the state and
input of a transition) infinitely often, an invariant must hold on every
reachable transition (on every reachable state when it mentions neither
inputs nor next values). Each verdict is decided by graph search on the
transition graph, strongly connected components for fairness.

qorvy checks every property with BDDs (batch run, and check_invar /
check_ltlspec in a session with every counterexample replayed by
execute_traces -e bdd) and with BMC (check_invar_bmc -a een-sorensson and
check_ltlspec_bmc, bound past the number of product states, replayed the
same way; the LTL properties also with check_ltlspec_sbmc and
check_ltlspec_sbmc_inc, with and without -c, which must agree with classic
BMC wherever both decide, and gen_ltlspec_sbmc dumps, solved by CaDiCaL or
picosat when installed); a BDD verdict must equal the explicit one, and so must a BMC
verdict on total machines without fairness (there every finite prefix
extends to a fair path): BMC false always, BMC "no counterexample" for the
safety shapes. Every counterexample must violate its property on the
explicit graph: a lasso through the trace's loop, or, for the safety
shapes, a bad finite prefix. Some models run under -coi (total models
only), comparing verdicts without replay.

  rewrite_enum.py --qorvy PATH [--models N] [--seed S] [--keep DIR]

Exits 1 on the first disagreement, after printing the model and the
answers.
"""

import os
import random
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fsm_enum  # noqa: E402
import qorvy_session  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
import explicit  # noqa: E402
from explicit import tarjan  # noqa: E402
from sweep import Scratch, model_args  # noqa: E402

# ---- Formulas -----------------------------------------------------------------
# Atoms are fsm_enum expressions over ("var", latch), ("var", input) and
# ("next", latch). An LTL formula is ("atom", e), ("not", f), ("and"/"or", f, g),
# ("X"/"G"/"F", f) or ("U", f, g).

SHAPES = ("G", "F", "GF", "FG", "X", "U", "GX", "GF_resp")
SAFETY = ("G", "X", "GX")


def shape_formula(shape, p, q):
    a = ("atom", p)
    b = ("atom", q)
    if shape == "G":
        return ("G", a)
    if shape == "F":
        return ("F", a)
    if shape == "GF":
        return ("G", ("F", a))
    if shape == "FG":
        return ("F", ("G", a))
    if shape == "X":
        return ("X", a)
    if shape == "U":
        return ("U", a, b)
    if shape == "GX":
        return ("G", ("or", ("not", a), ("X", b)))
    return ("G", ("or", ("not", a), ("F", b)))


def ftext(f):
    return explicit.ftext(f, fsm_enum.text, "%s (%s)")


def mentions_moves(e):
    """Whether the expression reads an input or a next value."""
    k = e[0]
    if k == "next":
        return True
    if k == "var":
        return e[1].startswith("i")
    if k == "const":
        return False
    return any(mentions_moves(x) for x in e[1:])


# ---- The explicit transition graph ---------------------------------------------

class Moves:
    """Nodes are the transitions (a, b, c): state a, input b, successor c."""

    def __init__(self, oracle):
        o = self.o = oracle
        self.n_in = len(o.inputs)
        self.nodes = [(a, b, c) for a in range(len(o.states)) for b in range(self.n_in) for c in sorted(o.succ[(a, b)])]
        self.out = {}
        for n in self.nodes:
            c = n[2]
            self.out[n] = [(c, b, d) for b in range(self.n_in) for d in sorted(o.succ[(c, b)])]
        self.init = [n for n in self.nodes if n[0] in o.init]
        self.reach = self._closure(self.init, lambda n: self.out[n])

    def _closure(self, start, step):
        return explicit.forward(start, step)

    def value(self, e, n):
        a, b, c = n
        cur = dict(self.o.states[a])
        cur.update(self.o.inputs[b])
        return fsm_enum.value(e, cur, self.o.states[c])

    def justice_holds(self, j, n):
        cur = dict(self.o.states[n[0]])
        cur.update(self.o.inputs[n[1]])
        return fsm_enum.value(j, cur, {})

    def fair_within(self, allowed, extra=()):
        """Nodes of allowed with a fair infinite path inside allowed; extra
        sets (of nodes) must be visited infinitely often too."""
        nodes = [n for n in self.nodes if n in allowed]
        edges = {n: [w for w in self.out[n] if w in allowed] for n in nodes}
        good = set()
        for comp in tarjan(nodes, edges):
            members = set(comp)
            nontrivial = len(comp) > 1 or any(w in members for w in edges[comp[0]])
            if not nontrivial:
                continue
            if all(any(self.justice_holds(j, n) for n in comp) for j in self.o.justice) and \
                    all(members & x for x in extra):
                good |= members
        preds = {n: [] for n in nodes}
        for n in nodes:
            for w in edges[n]:
                preds[w].append(n)
        return self._closure(good, lambda w: [p for p in preds[w] if p not in good])

    def depth(self):
        """Breadth-first distance of each reachable node from the initial ones."""
        if not hasattr(self, "_depth"):
            d = {n: 0 for n in self.init}
            frontier = list(self.init)
            while frontier:
                nxt = []
                for n in frontier:
                    for w in self.out[n]:
                        if w not in d:
                            d[w] = d[n] + 1
                            nxt.append(w)
                frontier = nxt
            self._depth = d
        return self._depth

    def shortest_violation(self, kind, f):
        """The length (in transitions) of a shortest bad prefix of an
        invariant or safety shape, None when there is none."""
        d = self.depth()
        if kind == "invar":
            if not mentions_moves(f):
                bad = [d[n] for n in d if not fsm_enum.value(f, self.o.states[n[0]], {})]
                bad += [d[n] + 1 for n in d if not fsm_enum.value(f, self.o.states[n[2]], {})]
            else:
                bad = [d[n] + 1 for n in d if not self.value(f, n)]
            return min(bad) if bad else None
        shape, p, q = f
        if shape == "G":
            bad = [d[n] + 1 for n in d if not self.value(p, n)]
        elif shape == "X":
            bad = [2 for n in self.init for w in self.out[n] if not self.value(p, w)]
        elif shape == "GX":
            bad = [d[n] + 2 for n in d if self.value(p, n) for w in self.out[n] if not self.value(q, w)]
        else:
            return None
        return min(bad) if bad else None

    # -- Verdicts -----------------------------------------------------------------

    def invariant_holds(self, p):
        if not mentions_moves(p):
            states, _ = self.o.reachable()
            return all(fsm_enum.value(p, self.o.states[a], {}) for a in states)
        return all(self.value(p, n) for n in self.reach)

    def ltl_holds(self, shape, p, q):
        all_nodes = set(self.nodes)
        fair = self.fair_within(all_nodes)
        P = {n for n in self.nodes if self.value(p, n)}
        Q = {n for n in self.nodes if self.value(q, n)}
        reach = self.reach
        if shape == "G":
            return not any(n not in P and n in fair for n in reach)
        if shape == "F":
            return not any(n in self.fair_within(all_nodes - P) for n in self.init)
        if shape == "GF":
            return not any(n in self.fair_within(all_nodes - P) for n in reach)
        if shape == "FG":
            return not any(n in self.fair_within(all_nodes, [all_nodes - P]) for n in reach)
        if shape == "X":
            return not any(w not in P and w in fair for n in self.init for w in self.out[n])
        if shape == "U":
            if any(n in self.fair_within(all_nodes - Q) for n in self.init):
                return False
            # A not-q path to a node with neither p nor q.
            start = [n for n in self.init if n not in Q]
            inside = self._closure(start, lambda n: [w for w in self.out[n] if w not in Q])
            return not any(n not in P and n in fair for n in inside)
        if shape == "GX":
            return not any(n in P and w not in Q and w in fair for n in reach for w in self.out[n])
        # G (p -> F q)
        stay = self.fair_within(all_nodes - Q)
        return not any(n in P and n in stay for n in reach)

# ---- Traces -------------------------------------------------------------------------

parse = explicit.read_traces


def lasso_eval(f, word, loop):
    """Truth of f at position 0 of the word w0 .. w(m-1) (w(m-1) -> w(loop)):
    each position holds the set-of-truths function of an atom."""
    m = len(word)
    succ = [j + 1 for j in range(m - 1)] + [loop]

    def ev(g):
        k = g[0]
        if k == "atom":
            return [word[j](g[1]) for j in range(m)]
        if k == "not":
            return [not v for v in ev(g[1])]
        if k in ("and", "or"):
            a, b = ev(g[1]), ev(g[2])
            return [(x and y) if k == "and" else (x or y) for x, y in zip(a, b)]
        if k == "X":
            a = ev(g[1])
            return [a[succ[j]] for j in range(m)]
        if k in ("G", "F", "U"):
            if k == "U":
                a, b = ev(g[1]), ev(g[2])
            elif k == "F":
                a, b = [True] * m, ev(g[1])
            else:
                a, b = ev(g[1]), None
            # Fixpoints over the lasso: G greatest, F and U least.
            val = [True] * m if k == "G" else [False] * m
            while True:
                if k == "G":
                    new = [a[j] and val[succ[j]] for j in range(m)]
                else:
                    new = [b[j] or (a[j] and val[succ[j]]) for j in range(m)]
                if new == val:
                    return val
                val = new
        raise ValueError(k)

    return ev(f)[0]


def check_trace(moves, model, prop, trace):
    """Problems of a counterexample (empty when it shows the violation)."""
    o = moves.o
    states, inputs, loops = trace
    index = {k: n for n, k in enumerate(o.keys)}
    ids = []
    for st in states:
        if set(st) != set(model.latches):
            return ["a state of the trace does not assign every latch"]
        ids.append(index.get(tuple(st[v] for v in model.latches)))
    if any(a is None for a in ids):
        return ["a state of the trace violates the invariant"]
    if ids[0] not in o.init:
        return ["the trace does not start in an initial state"]
    nodes = []
    for k in range(len(ids) - 1):
        ins = inputs[k + 1] or {}
        cands = [b for b, i in enumerate(o.inputs) if all(i[v] == ins.get(v) for v in model.inputs)]
        ok = [b for b in cands if ids[k + 1] in o.succ[(ids[k], b)]]
        if not ok:
            return ["step %d of the trace is not a transition" % (k + 2)]
        nodes.append((ids[k], ok[0], ids[k + 1]))
    kind, f = prop[0], prop[1]
    if kind == "invar":
        if not mentions_moves(f):
            bad = any(not fsm_enum.value(f, o.states[a], {}) for a in ids)
        else:
            bad = any(not moves.value(f, n) for n in nodes)
        return [] if bad else ["no state or transition of the trace violates the invariant"]
    shape, p, q = f
    formula = shape_formula(shape, p, q)
    if loops:
        # The last state repeats the loop state: the word is the transitions
        # of the trace, the last one followed by the one leaving the loop.
        # The shown variables may repeat at several marked states (hidden
        # ones tell them apart): one of the marked loops must be a fair lasso
        # that violates the formula.
        word = [(lambda e, n=n: moves.value(e, n)) for n in nodes]
        found = []
        for loop in loops:
            if ids[-1] != ids[loop] or loop >= len(nodes):
                found.append("the loop at %d does not close" % (loop + 1))
            elif lasso_eval(formula, word, loop):
                found.append("the lasso at %d satisfies the formula" % (loop + 1))
            elif not all(any(moves.justice_holds(j, n) for n in nodes[loop:]) for j in o.justice):
                found.append("the loop at %d misses a justice set" % (loop + 1))
            else:
                return []
        return found
    if shape not in SAFETY + ("U",):
        return ["a trace without a loop for a liveness shape"]
    # A bad prefix: every extension violates the formula. An atom over
    # states only is read on the trace's states, one over moves on its
    # transitions (None past the last).
    def val(e, j):
        if not mentions_moves(e):
            return fsm_enum.value(e, o.states[ids[j]], {}) if j < len(ids) else None
        return moves.value(e, nodes[j]) if j < len(nodes) else None

    span = range(len(ids))
    if shape == "G":
        bad = any(val(p, j) is False for j in span)
    elif shape == "X":
        bad = val(p, 1) is False
    elif shape == "U":
        bad = False
        for j in span:
            vq, vp = val(q, j), val(p, j)
            if vq is None or vq:
                break
            if vp is None:
                break
            if not vp:
                bad = True
                break
    else:
        bad = any(val(p, j) is True and val(q, j + 1) is False for j in span)
    return [] if bad else ["the finite trace is no bad prefix"]


# ---- Running qorvy --------------------------------------------------------------------

def session(qorvy, path, cmds, flags=()):
    p = qorvy_session.typed(qorvy, cmds, ("-int", "-quiet", *flags), cwd=os.path.dirname(path))
    # The prompt precedes the first line each command prints. A session that
    # does not end normally (a crash, a sanitizer report) fails the model.
    err = p.stderr if p.returncode == 0 else "EXIT %d\n%s" % (p.returncode, p.stderr)
    return p.stdout.replace("qorvy > ", ""), err


def executed(out):
    return set(int(n) for n in re.findall(r"Trace (\d+) execution completed successfully", out))


def rand_props(rng, m):
    cur = [("var", v) for v in m.latches]
    moves = [("var", v) for v in m.inputs] + [("next", v) for v in m.latches]
    atoms = cur + moves

    def prop(force):
        e = fsm_enum.rand_expr(rng, atoms, rng.randint(1, 2))
        if force and not mentions_moves(e):
            e = (rng.choice(("and", "or", "xor", "imp")), e, rng.choice(moves))
        return e

    invars = [prop(rng.random() < 0.85) for _ in range(3)]
    ltls = [(rng.choice(SHAPES), prop(rng.random() < 0.7), prop(False)) for _ in range(4)]
    return invars, ltls


def check_model(args, rng, tmp, n):
    m = fsm_enum.Model(rng)
    invars, ltls = rand_props(rng, m)
    props = [("invar", p) for p in invars] + [("ltl", s) for s in ltls]
    text = m.smv() + "".join("INVARSPEC %s\n" % fsm_enum.text(p) for p in invars) + \
        "".join("LTLSPEC %s\n" % ftext(shape_formula(*s)) for s in ltls)
    path = os.path.join(tmp, "m%03d.smv" % n)
    with open(path, "w") as fh:
        fh.write(text)
    oracle = fsm_enum.Oracle(m)
    moves = Moves(oracle)
    want = [moves.invariant_holds(p) if k == "invar" else moves.ltl_holds(*p) for k, p in props]
    total = not oracle.without_successors() and bool(oracle.init)
    simple = total and not m.justice
    # The database lists the LTL properties first, then the invariants.
    order = list(range(len(invars), len(props))) + list(range(len(invars)))
    problems = []

    # BDD: the checks in a session, every trace replayed.
    # Checking all properties of a kind follows the database order only
    # without the ordering by cone size.
    base = ["read_model -i %s" % os.path.basename(path), "go"]
    out, err = session(args.qorvy, path, base + ["unset use_coi_size_sorting", "check_ltlspec", "check_invar",
                                                    "execute_traces -a -e bdd"])
    got = parse(out)
    if err.startswith("EXIT"):
        problems.append("BDD: the session ended with %s" % err.splitlines()[0])
    if len(got) != len(props):
        problems.append("BDD: expected %d verdicts, got %d" % (len(props), len(got)))
    else:
        problems += compare("BDD", props, list(zip(order, got)), want, moves, m, executed(out), True)

    # BMC: the monitors follow the path (each holds its atom's value on the
    # transition before), so a shortest violation of a safety shape is at
    # most one step longer than a shortest path of the model to the
    # violating transitions: the number of states and a few steps bound it.
    # One check per marked segment (an undecided LTL property prints no
    # verdict); traces replayed with the BDD executor.
    # Temporal induction gets a smaller bound: its uniqueness constraints
    # make long unrollings hard for the solver.
    bound = 2 ** len(m.latches) + 4
    ibound = min(bound, 10)
    bounds = {k: bound for k in range(len(invars), len(props))}
    bounds.update({k: ibound for k in range(len(invars))})
    checks = ["check_ltlspec_bmc -k %d -n %d" % (bound, k) for k in range(len(ltls))]
    checks += ["check_invar_bmc -a een-sorensson -k %d -n %d" % (ibound, len(ltls) + k)
               for k in range(len(invars))]
    marked = []
    for c in checks:
        marked += ["echo %s" % MARK, c]
    out_b, err_b = session(args.qorvy, path, base + ["build_boolean_model", "bmc_setup"] + marked + ["echo %s" % MARK,
                                                                            "execute_traces -a -e bdd"])
    got_b = segments(out_b, len(checks))
    if err_b.startswith("EXIT"):
        problems.append("BMC: the session ended with %s" % err_b.splitlines()[0])
    if got_b is None:
        problems.append("BMC: the session did not run every check")
    elif simple:
        problems += compare("BMC", props, list(zip(order, got_b)), want, moves, m, executed(out_b), False,
                            bounds=bounds)
    else:
        # Without totality or with fairness only the invariants are compared
        # (a finite prefix need not extend to a fair path).
        pairs = [(k, r) for k, r in zip(order, got_b) if props[k][0] == "invar"]
        problems += compare("BMC", props, pairs, want, moves, m, executed(out_b), False, numbered=got_b,
                            bounds=bounds)

    # The incremental BMC algorithms and the BDD-BMC invariant strategy on
    # fresh copies of the properties (-p), the same way.
    if simple:
        texts = ["LTLSPEC %s" % ftext(shape_formula(*x)) for x in ltls] + \
            ["INVARSPEC %s" % fsm_enum.text(x) for x in invars]
        inc = []
        for k, t in zip(order, texts):
            body = t.split(" ", 1)[1]
            if props[k][0] == "ltl":
                inc += ["echo %s" % MARK, 'check_ltlspec_bmc_inc -k %d -p "%s"' % (bound, body)]
            else:
                algo = ("-a zigzag", "-a dual -s forward", "-a falsification")[n % 3]
                inc += ["echo %s" % MARK, 'check_invar_bmc_inc %s -k %d -p "%s"' % (algo, ibound, body)]
        inc += ["set check_invar_bddbmc_threshold %d" % (n % 3), "set bmc_invar_alg een-sorensson",
                "set bmc_length %d" % ibound]
        for k in range(len(invars)):
            inc += ["echo %s" % MARK, 'check_invar -s bdd-bmc -p "%s"' % fsm_enum.text(invars[k])]
        out_i, err_i = session(args.qorvy, path, base + ["build_boolean_model", "bmc_setup"] + inc +
                               ["echo %s" % MARK, "execute_traces -a -e bdd"])
        got_i = segments(out_i, len(props) + len(invars))
        if got_i is None or err_i.startswith("EXIT"):
            problems.append("BMC inc: the session did not run every check %s" % err_i.splitlines()[:1])
        else:
            pairs = list(zip(order + list(range(len(invars))), got_i))
            problems += compare("BMC inc", props, pairs, want, moves, m, executed(out_i), False, bounds=bounds)

    # Simple bounded model checking of the LTL properties on fresh copies:
    # non-incremental, incremental, and incremental with the completeness
    # check (which may prove a property true). Each must agree with the
    # graph and, where both decide, with classic BMC on the same bound;
    # traces replayed the same way.
    out_s = ""
    if simple:
        sbmc, dumps = [], []
        for k, x in enumerate(ltls):
            body = ftext(shape_formula(*x))
            dumps.append(os.path.join(tmp, "s%03d_%d" % (n, k)))
            sbmc.insert(0, 'gen_ltlspec_sbmc -1 -k %d -o %s -p "%s"' % (bound, os.path.basename(dumps[-1]), body))
            for c in ("check_ltlspec_sbmc", "check_ltlspec_sbmc_inc", "check_ltlspec_sbmc_inc -c"):
                sbmc += ["echo %s" % MARK, '%s -k %d -p "%s"' % (c, bound, body)]
        out_s, err_s = session(args.qorvy, path, base + ["build_boolean_model", "bmc_setup"] + sbmc +
                               ["echo %s" % MARK, "execute_traces -a -e bdd"])
        got_s = segments(out_s, 3 * len(ltls))
        if got_s is None or err_s.startswith("EXIT"):
            problems.append("SBMC: the session did not run every check %s" % err_s.splitlines()[:1])
        else:
            pairs = [(len(invars) + k // 3, r) for k, r in enumerate(got_s)]
            problems += compare("SBMC", props, pairs, want, moves, m, executed(out_s), False, bounds=bounds)
            # The dump of the bound alone (all loopbacks) is satisfiable
            # exactly when the non-incremental check found a counterexample:
            # on total models a shorter one extends to the bound.
            for k, d in enumerate(dumps):
                sat = solve_dimacs(d + ".dimacs")
                if sat is not None and sat != (got_s[3 * k] is not None and not got_s[3 * k]["verdict"]):
                    problems.append("SBMC ltl %d: the dump is %s, the check %s" % (
                        len(invars) + k, "satisfiable" if sat else "unsatisfiable", got_s[3 * k]))
            if got_b is not None:
                for k, r in enumerate(got_s):
                    classic = got_b[k // 3]
                    if k % 3 < 2 and (r is None) != (classic is None) or \
                            r is not None and classic is not None and r["verdict"] != classic["verdict"]:
                        problems.append("SBMC ltl %d (check %d): %s, classic BMC %s" % (
                            len(invars) + k // 3, k % 3, None if r is None else r["verdict"],
                            None if classic is None else classic["verdict"]))

    # Cone of influence, BDD and BMC, verdicts only (the traces show the
    # cone's variables).
    out_c = out_cb = ""
    if n % 3 == 0 and total:
        out_c, err_c = session(args.qorvy, path, base + ["unset use_coi_size_sorting", "check_ltlspec",
                                                           "check_invar"], ["-coi"])
        got_c = parse(out_c)
        if err_c.startswith("EXIT"):
            problems.append("BDD -coi: the session ended with %s" % err_c.splitlines()[0])
        if len(got_c) != len(props):
            problems.append("BDD -coi: expected %d verdicts, got %d" % (len(props), len(got_c)))
        else:
            problems += compare("BDD -coi", props, list(zip(order, got_c)), want, moves, m, None, True)
    if simple:
        out_cb, err_cb = session(args.qorvy, path, base + ["build_boolean_model", "bmc_setup"] + marked +
                                 ["echo %s" % MARK], ["-coi"])
        got_cb = segments(out_cb, len(checks))
        if err_cb.startswith("EXIT"):
            problems.append("BMC -coi: the session ended with %s" % err_cb.splitlines()[0])
        if got_cb is None:
            problems.append("BMC -coi: the session did not run every check")
        else:
            problems += compare("BMC -coi", props, list(zip(order, got_cb)), want, moves, m, None, False,
                                bounds=bounds)
    if problems:
        print("MODEL %s:\n%s" % (path, text))
        for p in problems:
            print("  " + p)
        print(out[-3000:])
        print(err[-1500:])
        print(out_b[-3000:])
        print(err_b[-1500:])
        print(out_c[-2000:])
        print(out_cb[-2000:])
        print(out_s[-3000:])
        return False, 0
    return True, sum(1 for w in want if not w)


def solve_dimacs(path):
    """Satisfiability of a DIMACS file by CaDiCaL or picosat (None when
    neither is installed or the file is missing)."""
    solver = explicit.dimacs_solver()
    return explicit.solve_dimacs(solver, path) if solver and os.path.exists(path) else None


MARK = "==rewrite_enum=="
COMPARED = {}  # decided verdicts compared, by run


def segments(out, count):
    """The verdict (or None) of each marked check."""
    parts = out.split(MARK)
    if len(parts) < count + 2:
        return None
    res = []
    for part in parts[1:count + 1]:
        r = parse(part)
        res.append(r[0] if r else None)
    return res


def compare(label, props, pairs, want, moves, m, done, complete, numbered=None, bounds=None):
    """Problems of one run's verdicts: pairs of (property, result or None).
    BDD runs decide everything (complete); BMC may leave a liveness
    property undecided. With done (the traces that executed) each
    counterexample is checked on the graph and must have executed; traces
    are numbered in the order of the false verdicts of numbered (else of
    pairs)."""
    problems = []
    numbers = {}
    count = 0
    COMPARED[label] = COMPARED.get(label, 0) + sum(1 for _, r in pairs if r is not None)
    for r in (numbered if numbered is not None else [r for _, r in pairs]):
        if r is not None and not r["verdict"]:
            count += 1
            numbers[id(r)] = count
    for k, r in pairs:
        kind, p = props[k]
        safety = kind == "invar" or p[0] in SAFETY
        if r is None or r["verdict"] and not want[k]:
            # BMC proves no LTL property, may miss a long lasso and sees only
            # violations within its bound.
            if r is None and not complete:
                if want[k] or not safety:
                    continue
                first = moves.shortest_violation(kind, p)
                if first is None or bounds is None or first + 1 > bounds[k]:
                    continue
            problems.append("%s %s %d: %s, expected %s" % (label, kind, k, "undecided" if r is None else "true",
                                                           want[k]))
            continue
        if r["verdict"]:
            continue
        if want[k]:
            problems.append("%s %s %d: false, expected true" % (label, kind, k))
            continue
        if r["trace"] is None:
            problems.append("%s %s %d: false without a trace" % (label, kind, k))
            continue
        if done is None:
            continue
        if numbers[id(r)] not in done:
            problems.append("%s %s %d: trace %d did not execute" % (label, kind, k, numbers[id(r)]))
        problems += ["%s %s %d: %s" % (label, kind, k, x) for x in check_trace(moves, m, props[k], r["trace"])]
    return problems


def main():
    args = model_args(20, 20261216)
    rng = random.Random(args.seed)
    false_seen = 0
    with Scratch(args.keep, "rewrite_enum_") as work:
        for n in range(args.models):
            ok, f = check_model(args, rng, work.path, n)
            if not ok:
                return 1
            false_seen += f
    print("%d models, %d false properties; all agree (verdicts compared: %s)" %
          (args.models, false_seen, ", ".join("%s %d" % kv for kv in sorted(COMPARED.items()))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
