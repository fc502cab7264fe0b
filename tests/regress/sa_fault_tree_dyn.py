#!/usr/bin/env python3
"""Dynamic fault trees (compute_fault_tree -t -d and the BMC routes' -d)
against orders computed here.

A breadth-first search over the explicit system, with the order in which
the failure modes first become true kept as an ordered partition, gives
for every minimal cut set C the orders of C's failures that reach the bad
state. The dynamic tree read back from ft.xml is turned into a set of
orders (PAND(x, y) alone: x strictly first; PAND(x, y) with PAND(y, x):
together; OR over alternatives) and must give exactly those orders. Fixed
fixtures check the gate shapes, names and counters; random models and the
pump model check the orders, the cut sets and the probability (exact
rationals against the -S python function); wide random models have cut
sets of four to six failures.

  sa_fault_tree_dyn.py --qorvy PATH [--models N] [--wide N] [--seed S]   (QORVY_SWEEPS: 40 wide rows, up to 6 modes)
"""

import fractions
import importlib.util
import itertools
import os
import random
import re
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sa_fault_tree as base  # noqa: E402
from sa_fault_tree import PUMP  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
import explicit  # noqa: E402

check = base.check
run = base.run
write = base.write
task_xml = base.task_xml
exact_probability = explicit.exact_probability


# ---- Explicit orders -------------------------------------------------------------------

def explicit_orders(init, succ, failed, bad):
    """init: states; succ(s): successors; failed(s): set of failure modes true
    in s; bad(s). Returns {minimal cut set: set of orders}, an order being a
    tuple of frozensets (blocks first-occurring together, in time order)."""
    seen = set()
    todo = []
    for s in init:
        f = frozenset(failed(s))
        node = (s, (f,) if f else ())
        if node not in seen:
            seen.add(node)
            todo.append(node)
    while todo:
        s, blocks = todo.pop()
        occurred = frozenset().union(*blocks) if blocks else frozenset()
        for t in succ(s):
            new = frozenset(failed(t)) - occurred
            node = (t, blocks + (new,) if new else blocks)
            if node not in seen:
                seen.add(node)
                todo.append(node)
    at_bad = [(blocks, frozenset().union(*blocks) if blocks else frozenset()) for s, blocks in seen if bad(s)]
    cuts = {o for _, o in at_bad}
    mcs = {c for c in cuts if not any(d < c for d in cuts)}
    res = {}
    for c in mcs:
        orders = set()
        for blocks, o in at_bad:
            if c <= o:
                orders.add(tuple(b & c for b in blocks if b & c))
        res[c] = orders
    return res


def all_orders(elems):
    """Every ordered partition of elems."""
    elems = sorted(elems)
    out = set()
    for ranks in itertools.product(range(len(elems)), repeat=len(elems)):
        used = sorted(set(ranks))
        if used != list(range(len(used))):
            continue
        out.add(tuple(frozenset(e for e, r in zip(elems, ranks) if r == k) for k in used))
    return out


def rank_of(order):
    return {e: i for i, b in enumerate(order) for e in b}


# ---- The tree read back ------------------------------------------------------------

def read_tree(el):
    if el.tag == "event":
        return ("EV", el.get("description"))
    return (el.get("type"), el.get("name"), [read_tree(c) for c in el])


def leaves(t):
    if t[0] == "EV":
        return {t[1]}
    return set().union(*[leaves(c) for c in t[2]]) if t[2] else set()


def alternative_orders(t, cut):
    """The orders of the cut set that one alternative allows."""
    pands = []
    kids = [t] if t[0] == "PAND" else (t[2] if t[0] in ("AND", "NULL") else None)
    if kids is None:
        return None
    for k in kids:
        if k[0] == "PAND":
            if len(k[2]) != 2 or k[2][0][0] != "EV" or k[2][1][0] != "EV":
                return None
            pands.append((k[2][0][1], k[2][1][1]))
        elif k[0] != "EV":
            return None
    cons = []
    for x, y in pands:
        cons.append((x, y, "simult" if (y, x) in pands else "before"))
    out = set()
    for o in all_orders(cut):
        r = rank_of(o)
        if all((r[x] == r[y]) if rel == "simult" else (r[x] < r[y]) for x, y, rel in cons):
            out.add(o)
    return out


def subtree_orders(t, cut):
    if t[0] == "OR":
        acc = set()
        for k in t[2]:
            a = alternative_orders(k, cut)
            if a is None:
                return None
            acc |= a
        return acc
    return alternative_orders(t, cut)


def tree_of(prefix):
    root = ET.parse(os.path.join(base.WORK, prefix + "ft.xml")).getroot()
    return read_tree(root[0])


def check_dynamic(tag, tree, want, detail):
    """Every cut set's subtree gives exactly the explicit orders."""
    if tree[0] != "OR":
        check(False, tag + ": top is an OR", detail + repr(tree))
        return
    got = {}
    for k in tree[2]:
        got[frozenset(leaves(k))] = k
    check(set(got) == set(want), tag + ": the subtrees are the minimal cut sets", detail + "\nwant %r\ngot %r" %
          (sorted(map(sorted, want)), sorted(map(sorted, got))))
    for c, orders in want.items():
        if c not in got:
            continue
        k = got[c]
        if len(c) < 2:
            check(k[0] in ("NULL", "AND") and k[1].startswith("fault_cfg_"), tag + ": order-1 gate", repr(k))
            continue
        o = subtree_orders(k, c)
        check(o == orders, tag + ": orders of %s" % sorted(c), detail + "\nwant %r\ngot %r\ntree %r" %
              (sorted(orders, key=repr), sorted(o or [], key=repr), k))


# ---- Fixed fixtures ------------------------------------------------------------------

def two_model(next_a, next_b):
    return ("MODULE main\nVAR\n  a : boolean;\n  b : boolean;\nASSIGN\n  init(a) := FALSE;\n"
            "  next(a) := %s;\n  init(b) := FALSE;\n  next(b) := %s;\n"
            "DEFINE\n  bad := a & b;\nINVARSPEC !bad\n" % (next_a, next_b))


FREE_A = "a ? TRUE : {FALSE, TRUE}"
FIXTURES = [
    # b only once a has failed
    ("before", FREE_A, "b ? TRUE : (a ? {FALSE, TRUE} : FALSE)", ("PAND", [("a", "b")])),
    # a and b fail at the same step only
    ("together", FREE_A, "next(a)", ("AND", [("a", "b"), ("b", "a")])),
    # a only once b has failed
    ("after", "a ? TRUE : (b ? {FALSE, TRUE} : FALSE)", "b ? TRUE : {FALSE, TRUE}", ("PAND", [("b", "a")])),
    # either order, never together
    ("either", FREE_A, "b ? TRUE : (next(a) & !a ? FALSE : {FALSE, TRUE})", ("OR", None)),
    # any order
    ("free", FREE_A, "b ? TRUE : {FALSE, TRUE}", ("AND", [])),
]

# The same systems: the values of a' from (a, b), then of b' from (a, b, a').
NEXT_A = {
    "after": lambda a, b: (True,) if a else ((False, True) if b else (False,)),
}
NEXT_B = {
    "before": lambda a, b, na: (True,) if b else ((False, True) if a else (False,)),
    "together": lambda a, b, na: (na,),
    "after": lambda a, b, na: (True,) if b else (False, True),
    "either": lambda a, b, na: (True,) if b else ((False,) if (na and not a) else (False, True)),
    "free": lambda a, b, na: (True,) if b else (False, True),
}


def explicit_two(name):
    next_a = NEXT_A.get(name, lambda a, b: (True,) if a else (False, True))

    def succ(s):
        a, b = s
        return [(na, nb) for na in next_a(a, b) for nb in NEXT_B[name](a, b, na)]
    return explicit_orders([(False, False)], succ, lambda s: {n for n, v in zip("ab", s) if v}, lambda s: s[0] and s[1])


def test_fixtures():
    write("ab.xml", task_xml([("a", "0.5"), ("b", "0.25")]))
    for name, na, nb, (kind, pands) in FIXTURES:
        write(name + ".smv", two_model(na, nb))
        out, err, rc = run(["set on_failure_script_quits 1", "read_model -i %s.smv" % name, "go",
                            'compute_fault_tree -t -d -x %s_ "bad"' % name], ["-sa_tridex_task", "ab.xml"])
        detail = name + "\n" + out + err
        check(rc == 0, name + ": exit 0", detail)
        if rc != 0:
            continue
        tree = tree_of(name + "_")
        check_dynamic(name, tree, explicit_two(name), detail)
        sub = tree[2][0] if tree[0] == "OR" and len(tree[2]) == 1 else None
        check(sub is not None, name + ": one cut set", repr(tree))
        if sub is None:
            continue
        check(sub[0] == kind, name + ": gate kind " + kind, repr(sub))
        if pands is not None:
            kids = [sub] if sub[0] == "PAND" else sub[2]
            got = [(k[2][0][1], k[2][1][1]) for k in kids if k[0] == "PAND"]
            check(got == pands, name + ": PAND children in order", repr(sub))
            check(sub[1] == "fault_cfg_1", name + ": named fault_cfg_1", repr(sub))
        # The order variable of the first analysis of the process.
        if name == "before":
            m = re.search(r"    (\S+_order) = (\w+)\n", out)
            check(m is not None and m.group(1) == "_hist_var_2_b_TRUE_#_TRUE_#__hist_var_1_a_TRUE_#_TRUE_#_1_order"
                  and m.group(2) == "after", name + ": order variable name", out)
            check("_hist_var_1_a_TRUE = TRUE  **before**  _hist_var_2_b_TRUE = TRUE\n" in out,
                  name + ": ordering line", out)
        if name == "free":
            check("\n    [No constraint on possible orderings]\n" in out, name + ": no constraint", out)
        if name == "either":
            check(sorted(k[1] for k in sub[2]) == ["fault_cfg_1", "fault_cfg_2"] and sub[1].startswith("gate_"),
                  name + ": alternatives numbered", repr(sub))
        # BMC route with -d gives the same tree.
        out2, err2, rc2 = run(["set on_failure_script_quits 1", "read_model -i %s.smv" % name, "go",
                               "build_boolean_model", "bmc_setup", 'compute_fault_tree_bmc_inc -k 4 -t -d -x %sb_ "bad"' % name],
                              ["-sa_tridex_task", "ab.xml"])
        check(rc2 == 0 and tree_of(name + "b_") == tree, name + ": BMC -d gives the same tree", out2 + err2)


def test_bmc_needs_bdd():
    out, err, rc = run(["read_model -i before.smv", "flatten_hierarchy", "encode_variables", "build_boolean_model",
                        "bmc_setup", 'compute_fault_tree_bmc_inc -k 3 -t -d -x nb_ "bad"', "echo still-here"],
                       ["-sa_tridex_task", "ab.xml"])
    check('A model must be built before. Use the "build_model" command.' in out + err and "still-here" in out
          and not os.path.exists(os.path.join(base.WORK, "nb_ft.xml")), "BMC -d without the BDD model", out + err)


THREE = """MODULE main
VAR
  a : boolean;
  b : boolean;
  c : boolean;
  m : sub;
ASSIGN
  init(a) := FALSE;
  next(a) := a ? TRUE : {FALSE, TRUE};
  init(b) := FALSE;
  next(b) := b ? TRUE : (a ? {FALSE, TRUE} : FALSE);
  init(c) := FALSE;
  next(c) := c ? TRUE : (b ? {FALSE, TRUE} : FALSE);
DEFINE
  bad := (a & b & c) | m.f1;
INVARSPEC !bad
MODULE sub
VAR
  f1 : boolean;
ASSIGN
  init(f1) := FALSE;
  next(f1) := f1 ? TRUE : {FALSE, TRUE};
"""


def test_three():
    write("three.smv", THREE)
    write("three.xml", task_xml([("a", "0.5"), ("b", "0.3"), ("c", "0.2"), ("m.f1", "0.1")]))
    out, err, rc = run(["set on_failure_script_quits 1", "read_model -i three.smv", "go",
                        'compute_fault_tree -t -d -x three_ "bad"', "show_vars"], ["-sa_tridex_task", "three.xml"])
    detail = out + err
    # The order variables' names: <x>_#_TRUE_#_<y>_#_TRUE_#_<entry>_order over
    # two failure variables; their layer (with the _order_aux
    # variables) is gone after the command.
    hist = set(re.findall(r"\n    (_hist_var_\d+_\w+?_TRUE) = TRUE", out))
    full = re.findall(r"\n    (\S+?)_#_TRUE_#_(\S+?)_#_TRUE_#_(\d+)_order = ", out)
    check(full and all(x in hist and y in hist and x != y for x, y, _ in full), "three: order variable names",
          detail)
    shown = out.split("Number of Input Variables")[-1]
    check("Number of State Variables: 8\n" in shown and not re.search(r"_order|_aux|_comparison|#", shown),
          "three: no order or comparison variable left", shown)
    check(rc == 0, "three: exit 0", detail)
    if rc != 0:
        return
    tree = tree_of("three_")
    names = {"a", "b", "c", "m.f1"}

    def succ(s):
        return [t for t in itertools.product((False, True), repeat=4)
                if all(t[i] or not s[i] for i in range(4)) and (not t[1] or s[1] or s[0])
                and (not t[2] or s[2] or s[1])]
    want = explicit_orders([(False,) * 4], succ, lambda s: {n for n, v in zip(("a", "b", "c", "m.f1"), s) if v},
                           lambda s: (s[0] and s[1] and s[2]) or s[3])
    check_dynamic("three", tree, want, detail)
    # One analysis (the order-1 set has none), three order entries.
    check(out.count("\nComputing failure orderings ... done!\n") == 1, "three: one analysis", out)
    ids = sorted(int(x) for x in re.findall(r"_#_(\d+)_order = ", out))
    check(ids and max(ids) == 3 and min(ids) >= 1, "three: entries (a,b), (a,c), (b,c)", out)
    m1 = [k for k in tree[2] if leaves(k) == {"m.f1"}]
    check(len(m1) == 1 and m1[0][1].startswith("fault_cfg_") and m1[0][0] == "NULL", "three: order-1 set",
          repr(tree))


DOTS = """MODULE main
VAR
  m : sub;
  b : boolean;
ASSIGN
  init(b) := FALSE;
  next(b) := b ? TRUE : (m.f1 ? {FALSE, TRUE} : FALSE);
DEFINE
  bad := m.f1 & b;
INVARSPEC !bad
MODULE sub
VAR
  f1 : boolean;
ASSIGN
  init(f1) := FALSE;
  next(f1) := f1 ? TRUE : {FALSE, TRUE};
"""


def test_dots():
    write("dots.smv", DOTS)
    write("dots.xml", task_xml([("m.f1", "0.5"), ("b", "0.25")]))
    out, err, rc = run(["set on_failure_script_quits 1", "read_model -i dots.smv", "go",
                        'compute_fault_tree -t -d -x dots_ "bad"'], ["-sa_tridex_task", "dots.xml"])
    names = re.findall(r"    (\S+_order) = ", out)
    check(rc == 0 and names and all("." not in n and "m_f1" in n for n in names), "dots: underscores in names",
          out + err)


def test_long_names():
    """Failure modes whose names pass 1023 characters are failure variables
    like any other (they were dropped, the event then needing no failure):
    b can fail only after a, so the tree is PAND(a, b)."""
    a, b = "fa" + "x" * 1100, "fb" + "y" * 1100
    write("long.smv", "MODULE main\nVAR\n  %s : boolean;\n  %s : boolean;\nASSIGN\n"
          "  init(%s) := FALSE;\n  next(%s) := %s ? TRUE : {FALSE, TRUE};\n"
          "  init(%s) := FALSE;\n  next(%s) := %s ? TRUE : (%s ? {FALSE, TRUE} : FALSE);\n"
          "DEFINE\n  bad := %s & %s;\n" % (a, b, a, a, a, b, b, b, a, a, b))
    write("long.xml", task_xml([(a, "0.5"), (b, "0.25")]))
    out, err, rc = run(["set on_failure_script_quits 1", "read_model -i long.smv", "go",
                        'compute_fault_tree -t -d -x long_ "bad"'], ["-sa_tridex_task", "long.xml"])
    mcs = out.split("MINIMAL CUT SETS")[-1].split("STATISTICS")[0]
    check(rc == 0 and "Warning: no failure variables" not in err and
          mcs.count("_TRUE = TRUE") == 2 and "_hist_var_1_%s_TRUE = TRUE" % a in mcs and
          "_hist_var_2_%s_TRUE = TRUE" % b in mcs, "long names: one cut set of both failures", out[-3000:] + err)
    path = os.path.join(base.WORK, "long_ft.xml")
    xml = open(path).read() if os.path.exists(path) else ""
    check(re.search(r'<gate type="PAND" name="fault_cfg_1"[^>]*>\s*<event name="E1"[^>]*/>\s*<event name="E2"', xml)
          is not None, "long names: PAND(a, b)", xml[:3000])


def test_five():
    """Cut sets past four failures get their orders like any other (they were
    refused): five free failures, and five that fail one after the other."""
    names = ["g%d" % i for i in range(5)]
    vs = "".join("  %s : boolean;\n" % n for n in names)
    asg = "".join("  init(%s) := FALSE;\n  next(%s) := %s ? TRUE : {FALSE, TRUE};\n" % (n, n, n) for n in names)
    chain = "".join("  init(%s) := FALSE;\n  next(%s) := %s ? TRUE : %s;\n" %
                    (n, n, n, "{FALSE, TRUE}" if i == 0 else "(%s ? {FALSE, TRUE} : FALSE)" % names[i - 1])
                    for i, n in enumerate(names))
    write("five.xml", task_xml([(n, "0.5") for n in names]))
    for tag, body, free in (("five", asg, True), ("chain", chain, False)):
        write(tag + ".smv", "MODULE main\nVAR\n%sASSIGN\n%sDEFINE\n  bad := %s;\n" % (vs, body, " & ".join(names)))
        out, err, rc = run(["set on_failure_script_quits 1", "read_model -i %s.smv" % tag, "go",
                            'compute_fault_tree -t -d -x %s_ "bad"' % tag], ["-sa_tridex_task", "five.xml"])
        detail = out + err
        check(rc == 0 and "at most" not in err, tag + ": exit 0", detail)
        if rc != 0:
            continue

        def succ(s, chained=not free):
            return [t for t in itertools.product((False, True), repeat=5)
                    if all(t[i] or not s[i] for i in range(5))
                    and (not chained or all(not t[i] or s[i] or s[i - 1] for i in range(1, 5)))]
        want = explicit_orders([(False,) * 5], succ, lambda s: {n for n, v in zip(names, s) if v}, all)
        check_dynamic(tag, tree_of(tag + "_"), want, detail)
        check(("\n    [No constraint on possible orderings]\n" in out) == free, tag + ": constraints shown", out)
        # Ten order entries: every pair of the five.
        ids = {int(x) for x in re.findall(r"_#_(\d+)_order = ", out)}
        check(free or len(ids) >= 4, tag + ": order entries", out)
    # An event over an input goes through the rewriter as well.
    write("fivei.smv", "MODULE main\nIVAR\n  go_on : boolean;\nVAR\n%sASSIGN\n%sDEFINE\n  bad := %s;\n" %
          (vs, chain, " & ".join(names)))
    out, err, rc = run(["read_model -i fivei.smv", "go", 'compute_fault_tree -t -d -x fivei_ "bad & go_on"',
                        "echo still-here"], ["-sa_tridex_task", "five.xml"])
    check("reached invalid code" not in out + err and "still-here" in out and "rror" not in err,
          "five: input event", out + err)
    if os.path.exists(os.path.join(base.WORK, "fivei_ft.xml")) and os.path.exists(os.path.join(base.WORK, "chain_ft.xml")):
        check(tree_of("fivei_") == tree_of("chain_"), "five: input event gives the chain's tree", out)
    else:
        check(False, "five: both trees written", out + err)


# ---- Random models and the pump ------------------------------------------------------

class Model:
    def __init__(self, rng, sizes=(2, 3), xs=3, wide=False):
        self.n = rng.choice(sizes)
        self.names = ["f%d" % i for i in range(self.n)]
        self.xs = xs
        self.states = [(fs, x) for fs in itertools.product((False, True), repeat=self.n) for x in range(self.xs)]
        zero = [s for s in self.states if not any(s[0])]
        self.init = rng.sample(zero, rng.randint(1, 2))
        self.succ = {}
        for s in self.states:
            self.succ[s] = rng.sample(self.states, rng.randint(1, 4))
        # Wide rows: bad states need all failures but one, so the cut sets are large.
        many = [s for s in self.states if sum(s[0]) >= (self.n - 1 if wide else 1)]
        self.bad = set(rng.sample(many, rng.randint(1, 4)))
        self.probs = [fractions.Fraction(rng.randint(1, 99), 100) for _ in range(self.n)]

    def lit(self, s, nxt=False):
        w = (lambda v: "next(%s)" % v) if nxt else (lambda v: v)
        parts = ["%s = %s" % (w(n), "TRUE" if v else "FALSE") for n, v in zip(self.names, s[0])]
        parts.append("%s = %d" % (w("x"), s[1]))
        return "(" + " & ".join(parts) + ")"

    def smv(self):
        vs = "".join("  %s : boolean;\n" % n for n in self.names) + "  x : 0..%d;\n" % (self.xs - 1)
        init = " | ".join(self.lit(s) for s in self.init)
        trans = " |\n  ".join("(%s & %s)" % (self.lit(s), self.lit(t, True)) for s in self.states for t in self.succ[s])
        bad = " | ".join(self.lit(s) for s in sorted(self.bad))
        return "MODULE main\nVAR\n%sINIT %s\nTRANS\n  %s\nDEFINE\n  bad := %s;\nINVARSPEC !bad\n" % (vs, init, trans, bad)

    def diameter(self):
        """Breadth-first depth over (state, failures occurred so far)."""
        fail = lambda s: frozenset(n for n, v in zip(self.names, s[0]) if v)
        frontier = {(s, fail(s)) for s in self.init}
        seen = set(frontier)
        depth = 0
        while True:
            nxt = {(t, o | fail(t)) for s, o in frontier for t in self.succ[s]} - seen
            if not nxt:
                return depth
            seen |= nxt
            frontier = nxt
            depth += 1

    def explicit(self):
        return explicit_orders(self.init, lambda s: self.succ[s],
                               lambda s: {n for n, v in zip(self.names, s[0]) if v}, lambda s: s in self.bad)


def check_probability(tag, names, probs, want, detail, idx):
    pyfile = os.path.join(base.WORK, "fault_probability.py")
    if not os.path.exists(pyfile):
        check(False, tag + ": -S wrote the python function", detail)
        return
    exact = exact_probability(names, probs, set(want))
    spec = importlib.util.spec_from_file_location("fp%d" % idx, pyfile)
    mod = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(mod)
    params = re.match(r"def fault_probability\((.*)\):", open(pyfile).readline()).group(1).split(", ")
    values = {"_PROB_" + n: float(p) for n, p in zip(names, probs)}
    got = mod.fault_probability(*[values[p] for p in params])
    check(abs(got - float(exact)) <= 1e-12 * max(1e-300, float(exact)), tag + ": probability",
          "%r vs %r" % (got, float(exact)))
    os.remove(pyfile)


def test_random(count, seed, sizes=(2, 3), xs=3, name="random"):
    rng = random.Random(seed)
    for idx in range(count):
        m = Model(rng, sizes, xs, name == "wide")
        tag = "%s %d" % (name, idx)
        want = m.explicit()
        if not want or frozenset() in want:
            continue
        write("r.smv", m.smv())
        write("r.xml", task_xml([(n, "%.2f" % p) for n, p in zip(m.names, m.probs)]))
        # Odd rows: layered reachability; every row: the incremental BMC route with -d
        # at the diameter.
        layer = ["set sa_ft_layering 1"] if idx % 2 else []
        out, err, rc = run(["set on_failure_script_quits 1", "read_model -i r.smv"] + layer +
                           ["go", 'compute_fault_tree -t -d -p -S -x r_ "bad"', "build_boolean_model", "bmc_setup",
                            'compute_fault_tree_bmc_inc -k %d -t -d -x rs_ "bad"' % m.diameter()],
                           ["-sa_tridex_task", "r.xml"])
        detail = m.smv() + "\n" + out + err
        check(rc == 0, tag + ": exit 0", detail)
        if rc != 0:
            continue
        print(tag, {tuple(sorted(c)): len(o) for c, o in want.items()})
        check_dynamic(tag, tree_of("r_"), want, detail)
        check(tree_of("rs_") == tree_of("r_"), tag + ": BMC -d gives the same tree", detail)
        check_probability(tag, m.names, m.probs, want, detail, idx)


def test_pump():
    write("pump.smv", PUMP)
    names = ["p1_stuck", "p2_stuck", "v_open"]
    probs = [fractions.Fraction(1, 1000), fractions.Fraction(2, 1000), fractions.Fraction(1, 10000)]
    write("pump.xml", task_xml([(n, str(float(p))) for n, p in zip(names, probs)]))
    out, err, rc = run(["set on_failure_script_quits 1", "read_model -i pump.smv", "go",
                        'compute_fault_tree -t -d -p -S -x pump_ "!flow"'], ["-sa_tridex_task", "pump.xml"])
    detail = out + err
    check(rc == 0, "pump: exit 0", detail)
    if rc != 0:
        return

    def succ(s):
        return [t for t in itertools.product((False, True), repeat=3) if all(t[i] or not s[i] for i in range(3))]
    want = explicit_orders([(False,) * 3], succ, lambda s: {n for n, v in zip(names, s) if v},
                           lambda s: not ((not s[0] or not s[1]) and not s[2]))
    check_dynamic("pump", tree_of("pump_"), want, detail)
    check_probability("pump", names, probs, want, detail, 1000)
    # The SBMC route with BDD completion under layering gives the same tree.
    out, err, rc = run(["set on_failure_script_quits 1", "read_model -i pump.smv", "set sa_ft_layering 1", "go",
                        "build_boolean_model", "bmc_setup", 'compute_fault_tree_sbmc_inc_bdd -k 3 -t -d -x pumpb_ "!flow"'],
                       ["-sa_tridex_task", "pump.xml"])
    check(rc == 0 and tree_of("pumpb_") == tree_of("pump_"), "pump: SBMC+BDD -d gives the same tree", out + err)


def main():
    def tests(a):
        test_fixtures()
        test_bmc_needs_bdd()
        test_three()
        test_dots()
        test_long_names()
        test_five()
        test_pump()
        test_random(a.models, a.seed)
        # Cut sets of four to six failures (the bound was four).
        test_random(a.wide, a.seed + 1, (4, 5, 6) if os.environ.get("QORVY_SWEEPS") else (4, 5), 2, "wide")
    wide = int(os.environ.get("QORVY_SWEEPS") and 40 or 8)
    return base.suite("sa_dyn_", 16, 120, tests, options=[(("--wide",), dict(type=int, default=wide))], out=False)


if __name__ == "__main__":
    sys.exit(main())
