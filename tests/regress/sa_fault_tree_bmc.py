#!/usr/bin/env python3
"""The SAT routes to minimal cut sets (compute_fault_tree_bmc, _bmc_inc,
_bmc_bdd, _bmc_inc_bdd) end to end, against the BDD route and against
answers computed here.

- Random rows of the BDD test's model family and the pump: the minimal cut
  sets of every route equal the minimised history vectors of a breadth-first
  search over (state, history); -k is the largest breadth-first distance
  from the initial state, computed here. The probability written as a python
  function by -S equals the exact sum over all failure assignments and the
  BDD route's within 1e-12. Each cut set is found once over all bounds: one
  counterexample per CUT SETS entry, all distinct, all reachable. Every
  other row and the pump run every route with -N (the cut sets of more
  failures drop out); the SAT routes also run on the model loaded by
  go_bmc alone, and a Boolean-only model whose failure modes read inputs
  runs them all; random Boolean-only models: the SAT routes after go_bmc
  alone against the BDD route after go.
- Task files listing a failure mode twice or giving one a text that is no
  probability, per random row: every route refuses them.
- The "_bdd" routes with a short -k: the layered completion finds the rest.
- -e: every trace file is read back and executed by execute_traces; it
  reaches the event with exactly its cut set's failures; reused traces add
  no property. Also for an event over an input failure and next (the BDD,
  BMC, SBMC, BDD-completed and SMT routes and the prime implicants).
- Messages and edge results, one table; counter_examples off; a cut set of
  300 failure modes; SBMC's completeness check.
- compute_prime_implicants against the prime implicants, computed here by
  enumeration, of "a reachable event state has this configuration"; on the
  monotone rows they are the minimal cut sets; every prime, consensus
  terms included; NOT events, -e, prefixes.
- OCAS mode: task-file messages, the sa_ft_dcoi refusal, the OCAS XML
  against ft.xml, random rows by BDD and BMC against explicit search.

  sa_fault_tree_bmc.py --qorvy PATH [--models N] [--seed S]
"""

import importlib.util
import os
import random
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sa_fault_tree as base  # noqa: E402
from sa_fault_tree import blocks, check, minimal, task_xml, write  # noqa: E402

MARK = "==NEXT-COMMAND=="


def run(lines, args=()):
    return base.run(lines, args)


def segments(lines, args=()):
    """Runs the commands in one session; the output of each command."""
    script = []
    for l in lines:
        script += [l, "echo " + MARK]
    out, err, rc = run(script, args)
    return re.split(MARK + " ?\n", out), err, rc


def successors(m, s):
    """The successors of a (failure-mode values, x values, history) state,
    as in the BDD test's search."""
    return [t for _, t in m.steps(s)]


def depth(m):
    """The largest breadth-first distance from the initial state: every
    reachable state lies on a path of at most that many steps."""
    init = (tuple([False] * m.n), tuple(m.xinit), tuple([False] * m.n))
    dist = {init: 0}
    frontier = [init]
    d = 0
    while frontier:
        nxt = []
        for s in frontier:
            for t in successors(m, s):
                if t not in dist:
                    dist[t] = dist[s] + 1
                    nxt.append(t)
        if nxt:
            d += 1
        frontier = nxt
    return d


def entries(out, title):
    """The number of "<i>) ---" entries of a block."""
    part = out.split("***************  %s  *************" % title)
    if len(part) < 2:
        return -1
    body = part[1].split("***************")[0]
    return len(re.findall(r"\n\d+\) -+\n", body))


def py_probability(path, probs):
    if not os.path.exists(path):
        return None
    spec = importlib.util.spec_from_file_location("fp_" + str(abs(hash(path))), path)
    mod = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(mod)
    head = open(path).readline()
    params = re.match(r"def fault_probability\((.*)\):", head).group(1).split(", ")
    return mod.fault_probability(*[probs["_PROB_" + p[len("_PROB_"):]] for p in params])


def close(a, b):
    return a is not None and b is not None and abs(a - b) <= 1e-12 * max(abs(a), abs(b), 1e-300)


# Session options of a route and the models it builds: the SAT routes
# also on the model loaded by go_bmc alone.
SESSIONS = {
    "plain": ([], ["go", "go_bmc"]),
    "layered": (["set sa_ft_layering 1"], ["go", "go_bmc"]),
    "dcoi": (["set sa_ft_dcoi 1"], ["go", "go_bmc"]),
    "dcoi_layered": (["set sa_ft_dcoi 1", "set sa_ft_layering 1"], ["go", "go_bmc"]),
    "bmc_alone": ([], ["go_bmc"]),
}

ROUTES = [
    # (name, session, command template)
    ("bdd", "plain", "compute_fault_tree {N} -t -p -S -x {dir}/p_ \"{tle}\""),
    ("bmc", "plain", "compute_fault_tree_bmc {N} -k {k} -t -p -S -x {dir}/p_ \"{tle}\""),
    ("bmc_inc", "plain", "compute_fault_tree_bmc_inc {N} -k {k} -t -p -S -x {dir}/p_ \"{tle}\""),
    ("sbmc_inc", "plain", "compute_fault_tree_sbmc_inc {N} -k {k} -c -t -p -S -x {dir}/p_ \"{tle}\""),
    ("sbmc_inc_B", "plain", "compute_fault_tree_sbmc_inc {N} -k {k} -B -t -p -S -x {dir}/p_ \"{tle}\""),
    ("layered", "layered", "compute_fault_tree {N} -t -p -S -x {dir}/p_ \"{tle}\""),
    ("bmc_bdd", "layered", "compute_fault_tree_bmc_bdd {N} -k {short} -t -p -S -x {dir}/p_ \"{tle}\""),
    ("bmc_inc_bdd", "layered", "compute_fault_tree_bmc_inc_bdd {N} -k {short} -t -p -S -x {dir}/p_ \"{tle}\""),
    ("sbmc_inc_bdd", "layered", "compute_fault_tree_sbmc_inc_bdd {N} -k {short} -t -p -S -x {dir}/p_ \"{tle}\""),
    ("dcoi", "dcoi", "compute_fault_tree {N} -t -p -S -x {dir}/p_ \"{tle}\""),
    ("dcoi_layered", "dcoi_layered", "compute_fault_tree {N} -t -p -S -x {dir}/p_ \"{tle}\""),
    ("dcoi_bmc_bdd", "dcoi_layered", "compute_fault_tree_bmc_bdd {N} -k {short} -t -p -S -x {dir}/p_ \"{tle}\""),
    ("dcoi_sbmc_inc_bdd", "dcoi_layered",
     "compute_fault_tree_sbmc_inc_bdd {N} -k {short} -t -p -S -x {dir}/p_ \"{tle}\""),
    ("bmc_alone", "bmc_alone", "compute_fault_tree_bmc {N} -k {k} -t -p -S -x {dir}/p_ \"{tle}\""),
    ("bmc_inc_alone", "bmc_alone", "compute_fault_tree_bmc_inc {N} -k {k} -t -p -S -x {dir}/p_ \"{tle}\""),
    ("sbmc_inc_alone", "bmc_alone", "compute_fault_tree_sbmc_inc {N} -k {k} -c -t -p -S -x {dir}/p_ \"{tle}\""),
]


def check_routes(tag, smv, xml, tle, cuts, k, short, probs, exact, bound=-1):
    """Every route on one model; with bound >= 0 each runs with -N bound and
    the cut sets of more failures drop out."""
    if bound >= 0:
        cuts = {c for c in cuts if len(c) <= bound}
    mcs = minimal(cuts)
    results = {}
    full = {}
    for session, (opts, build) in SESSIONS.items():
        routes = [r for r in ROUTES if r[1] == session]
        cmds = []
        for name, _, tmpl in routes:
            d = os.path.join("out", tag.replace(" ", "_"), name)
            os.makedirs(os.path.join(base.WORK, d), exist_ok=True)
            cmds.append(tmpl.format(dir=d, tle=tle, k=k, short=short, N="" if bound < 0 else "-N %d" % bound))
        pre = opts + ["read_model -i " + smv] + build
        segs, err, _ = segments(pre + cmds, ["-sa_tridex_task", xml])
        segs = segs[len(pre):]
        for (name, _, _), cmd, out in zip(routes, cmds, segs):
            detail = cmd + "\n" + out[-3000:] + err[-2000:]
            b = blocks(out)
            ok = len(b) == 2
            check(ok, "%s %s: both blocks" % (tag, name), detail)
            if not ok:
                continue
            check(b[1][1] == mcs, "%s %s: minimal cut sets = explicit" % (tag, name),
                  detail + "\nwant %s" % sorted(map(sorted, mcs)))
            check(entries(out, "MINIMAL CUT SETS") == len(b[1][1]), "%s %s: each minimal cut set once" % (tag, name),
                  detail)
            check(b[0][1] <= cuts, "%s %s: cut sets reachable" % (tag, name), detail)
            if "bmc" in name and not name.endswith("bdd"):
                found = out.count("  is false\n")
                check(found == entries(out, "CUT SETS") == len(b[0][1]),
                      "%s %s: one counterexample per distinct cut set" % (tag, name), detail)
            if name in ("sbmc_inc", "sbmc_inc_alone"):
                # -c: either the completeness check ends the search or it runs to -k;
                # an empty cut set ends it at once (no other set can be minimal).
                ended = ("-- induction complete\n" in err and re.search(
                    r"-- terminating with bound \d+\.\n-- specification .*  is true\n", out) is not None and
                    ("-- no further mcs exist\n" in out or "-- no mcs exist\n" in out))
                empty = mcs == {frozenset()} and "\nImplicant with no variables found: exiting\n" in err
                check(ended or empty or "-- no further mcs found\n" in out or "-- no mcs found\n" in out,
                      "%s %s: the search ends" % (tag, name), detail)
            p = None
            if mcs and frozenset() not in mcs:
                p = py_probability(os.path.join(base.WORK, "out", tag.replace(" ", "_"), name,
                                                "fault_probability.py"), probs)
                check(close(p, exact), "%s %s: probability = exact within 1e-12" % (tag, name),
                      "%r vs %r" % (p, exact))
            results[name] = (b[1][1], p)
            if name in ("bdd", "dcoi"):
                full[name] = b[0][1]
    if "bdd" in full and "dcoi" in full:
        # The backward search reads off every configuration, not only the minimal ones.
        check(full["dcoi"] == full["bdd"], "%s dcoi: cut sets = BDD route's" % tag,
              "%s\n%s" % (sorted(map(sorted, full["dcoi"])), sorted(map(sorted, full["bdd"]))))
    if "bdd" in results:
        for name, (sets, p) in results.items():
            check(sets == results["bdd"][0], "%s %s: minimal cut sets = BDD route" % (tag, name))
            if p is not None or results["bdd"][1] is not None:
                check(close(p, results["bdd"][1]), "%s %s: probability = BDD route" % (tag, name))


def test_random(models, seed):
    rng = random.Random(seed)
    for idx in range(models):
        m = base.Model(rng, idx)
        tag = "row %d" % idx
        write("b%d.smv" % idx, m.smv())
        write("b%d.xml" % idx, task_xml([(m.names[i], str(float(m.probs[i]))) for i in range(m.n)]))
        cuts = m.cut_sets()
        k = depth(m)
        short = rng.randint(0, max(0, k - 1))
        probs = {"_PROB_" + m.names[i]: float(m.probs[i]) for i in range(m.n)}
        # -N on every other row, drawn apart so that the rows stay as they were.
        bound = random.Random(seed * 1009 + idx).choice([0, 1, 1, 2]) if idx % 2 == 1 else -1
        bounded = {c for c in cuts if bound < 0 or len(c) <= bound}
        exact = float(base.exact_probability(m, minimal(bounded)))
        print("%s: %d failure modes, depth %d, -k %d for the _bdd routes, -N %d, %d minimal cut sets" %
              (tag, m.n, k, short, bound, len(minimal(bounded))))
        check_routes(tag, "b%d.smv" % idx, "b%d.xml" % idx, m.bad_text(), cuts, k, short, probs, exact, bound)
        check_task_refusals(tag, random.Random(seed * 7919 + idx), m, "b%d.smv" % idx, k)


# Texts that are no probability, each refused with the file, the mode and the text.
BAD_PROBABILITIES = ["1.5", "-0.3", "abc", "", "0.1.2", "nan", "2e0"]


def check_task_refusals(tag, rng, m, smv, k):
    """A task file listing one failure mode twice, or giving one a text
    that is no probability, is refused by the BDD and the SAT routes alike,
    with the file and the mode named, and nothing is computed."""
    dup = rng.randrange(m.n)
    fms = [(m.names[i], str(float(m.probs[i]))) for i in range(m.n)]
    bad = rng.randrange(m.n)
    value = rng.choice(BAD_PROBABILITIES)
    files = {
        "dup": (fms[:dup + 1] + [(m.names[dup], "0.25")] + fms[dup + 1:],
                'Error: task file "%s_dup.xml": failure mode "%s" is listed twice\n' % (smv, m.names[dup])),
        "prob": ([(n, value if i == bad else p) for i, (n, p) in enumerate(fms)],
                 'Error: task file "%s_prob.xml": failure mode "%s" has probability "%s", not a number from 0 to 1\n'
                 % (smv, m.names[bad], value)),
    }
    for kind, (rows, msg) in files.items():
        xml = "%s_%s.xml" % (smv, kind)
        write(xml, task_xml(rows))
        cmds = ['compute_fault_tree -p "%s"' % m.bad_text(), 'compute_fault_tree_bmc_inc -k %d "%s"' % (k, m.bad_text()),
                'compute_fault_tree_sbmc_inc -N 1 -k %d "%s"' % (k, m.bad_text())]
        out, err, _ = run(["read_model -i " + smv, "go", "go_bmc"] + cmds + ["echo REACHED"], ["-sa_tridex_task", xml])
        check(err.count(msg) == len(cmds) and "CUT SETS" not in out and "Probability" not in out and "REACHED" in out,
              "%s: a task file with %s refused by each route" % (tag, "a duplicate" if kind == "dup" else "probability " + value),
              out[-1500:] + err[-1500:] + "\nwant " + msg)


PUMP_PROBS = {"p1_stuck": 0.001, "p2_stuck": 0.002, "v_open": 0.0001}


def pump_files():
    write("pump.smv", base.PUMP)
    write("pump.xml", task_xml(sorted(PUMP_PROBS.items())))


def test_pump():
    pump_files()
    cuts = {frozenset(["v_open"]), frozenset(["p1_stuck", "p2_stuck"]), frozenset(["v_open", "p1_stuck"]),
            frozenset(["v_open", "p2_stuck"]), frozenset(["v_open", "p1_stuck", "p2_stuck"])}
    a, b, c = PUMP_PROBS["p1_stuck"], PUMP_PROBS["p2_stuck"], PUMP_PROBS["v_open"]
    exact = c + a * b - a * b * c
    probs = {"_PROB_" + n: p for n, p in PUMP_PROBS.items()}
    # Every state is one step from the initial one.
    check_routes("pump", "pump.smv", "pump.xml", "!flow", cuts, 1, 0, probs, exact)
    # -N 1 keeps v_open alone on every route (the SAT routes once gave p1 and p2 too).
    check_routes("pump -N 1", "pump.smv", "pump.xml", "!flow", cuts, 1, 0, probs, c, 1)
    # -N 0: only the empty configuration would do, and it does not reach the event.
    check_routes("pump -N 0", "pump.smv", "pump.xml", "!flow", cuts, 1, 0, probs, 0.0, 0)


BOOLEAN_ONLY = """MODULE main
IVAR
  i0 : boolean;
  i1 : boolean;
  i2 : boolean;
VAR
  y : boolean;
ASSIGN
  init(y) := FALSE;
  next(y) := case fm0 & fm1 : TRUE; TRUE : y; esac;
DEFINE
  fm0 := i0;
  fm1 := i1;
  fm2 := i2;
"""


def test_boolean_only():
    """Only Boolean variables and failure modes over inputs: go_bmc alone
    leaves the model out of the BDD encoding, which the SAT routes need for
    their cut sets (they stopped with "y" undefined)."""
    write("bool.smv", BOOLEAN_ONLY)
    probs = {"fm0": 0.1, "fm1": 0.2, "fm2": 0.3}
    write("bool.xml", task_xml(sorted((n, str(p)) for n, p in probs.items())))
    # One step sets any histories; y needs fm0 and fm1 together, fm2 is free.
    cuts = {frozenset(["fm0", "fm1"]), frozenset(["fm0", "fm1", "fm2"])}
    check_routes("boolean only", "bool.smv", "bool.xml", "y", cuts, 1, 0, {"_PROB_" + n: p for n, p in probs.items()},
                 probs["fm0"] * probs["fm1"])


def boolean_model(rng):
    """A random model of Boolean variables only: latched failure modes
    (state variables, DEFINEs over state variables or over inputs) and a few
    flags switched by them; the event is over the flags."""
    n, ny = rng.randint(1, 4), rng.randint(1, 3)
    v, iv, d, a = [], [], [], []
    for i in range(n):
        kind = rng.choice(["var", "def", "input"])
        if kind == "var":
            v.append("  fm%d : boolean;" % i)
            a.append("  init(fm%d) := FALSE;\n  next(fm%d) := fm%d ? TRUE : {FALSE, TRUE};" % (i, i, i))
        elif kind == "def":
            v.append("  s%d : boolean;" % i)
            a.append("  init(s%d) := FALSE;\n  next(s%d) := s%d ? TRUE : {FALSE, TRUE};" % (i, i, i))
            d.append("  fm%d := s%d;" % (i, i))
        else:
            iv.append("  i%d : boolean;" % i)
            d.append("  fm%d := i%d;" % (i, i))
    for j in range(ny):
        v.append("  y%d : boolean;" % j)
        guard = " & ".join(("" if rng.random() < 0.8 else "!") + "fm%d" % i
                           for i in rng.sample(range(n), rng.randint(1, min(2, n))))
        a.append("  init(y%d) := %s;\n  next(y%d) := case %s : %s; TRUE : y%d; esac;" %
                 (j, rng.choice(["FALSE", "TRUE"]), j, guard, rng.choice(["TRUE", "FALSE", "!y%d" % j]), j))
    tle = " | ".join(("" if rng.random() < 0.5 else "!") + "y%d" % j for j in range(ny))
    smv = ("MODULE main\n" + ("IVAR\n" + "\n".join(iv) + "\n" if iv else "") + "VAR\n" + "\n".join(v) +
           "\nASSIGN\n" + "\n".join(a) + "\n" + ("DEFINE\n" + "\n".join(d) + "\n" if d else ""))
    return smv, ["fm%d" % i for i in range(n)], tle


def test_boolean_rows(models, seed):
    """Random Boolean-only models: the SAT routes on the model loaded by
    go_bmc alone against the BDD route after go, each in its own process."""
    rng = random.Random(seed)
    for idx in range(models):
        smv, names, tle = boolean_model(rng)
        write("bo%d.smv" % idx, smv)
        write("bo%d.xml" % idx, task_xml([(nm, "0.1") for nm in names]))
        t = ["-sa_tridex_task", "bo%d.xml" % idx]
        out, err, _ = run(["read_model -i bo%d.smv" % idx, "go", 'compute_fault_tree "%s"' % tle], t)
        want = blocks(out)
        for cmd in ("compute_fault_tree_bmc", "compute_fault_tree_bmc_inc", "compute_fault_tree_sbmc_inc -c"):
            o2, e2, _ = run(["read_model -i bo%d.smv" % idx, "go_bmc", '%s -k 6 "%s"' % (cmd, tle)], t)
            b = blocks(o2)
            check(len(want) == 2 and len(b) == 2 and b[1][1] == want[1][1],
                  "boolean row %d %s after go_bmc alone: minimal cut sets = BDD route" % (idx, cmd.split()[0]),
                  smv + tle + "\n" + o2[-1500:] + e2[-800:] + "\nwant %s" % (want[1][1] if len(want) == 2 else None))


def trace_states(text):
    """The states of the XML trace printed by show_traces in Tridex mode."""
    states = []
    for part in text.split("<state id=")[1:]:
        part = part.split("</state>")[0]
        states.append(dict(re.findall(r'<value variable="([^"]+)">([^<]*)</value>', part)))
    return states


def test_traces():
    pump_files()
    # Tridex mode: the traces are written as XML, which read_trace reads.
    pre = ["set sa_tridex 1", "read_model -i pump.smv", "go", "go_bmc"]
    t = ["-sa_tridex_task", "pump.xml"]
    # (command, extra lines, -k, properties added): the search's own traces
    # add only NOT F TLE; with -k 0 the BDD completion finds both cut sets
    # and their traces come from new BDD checks (kind 4).
    for route, extra, k, added in (("compute_fault_tree_bmc", [], 1, 1), ("compute_fault_tree_bmc_inc", [], 1, 1),
                                   ("compute_fault_tree_sbmc_inc", [], 1, 1),
                                   ("compute_fault_tree_bmc_inc_bdd", ["set sa_ft_layering 1"], 1, 1),
                                   ("compute_fault_tree_bmc_bdd", ["set sa_ft_layering 1"], 0, 3)):
        os.makedirs(os.path.join(base.WORK, "out", route), exist_ok=True)
        segs, err, _ = segments(extra + pre + ["show_property", '%s -k %s -e -x out/%s/ "!flow"' % (route, k, route),
                                               "show_property"], t)
        before, out, after = segs[len(extra) + 4], segs[len(extra) + 5], segs[len(extra) + 6]
        nb = len(re.findall(r"\n\d+ :", before))
        na = len(re.findall(r"\n\d+ :", after))
        # Only NOT F TLE is added: every trace is one of the search's.
        check(na == nb + added and "!( F !flow)" in after, route + ": -e adds the expected properties",
              before + after + out[-2000:])
        b = blocks(out)
        if len(b) != 2:
            check(False, route + ": blocks", out + err)
            continue
        body = out.split("MINIMAL CUT SETS")[1].split("STATISTICS")[0]
        parts = re.split(r"\n(\d+)\) -+\n", body)
        for i in range(1, len(b[1][1]) + 1):
            want = set(re.findall(r"(_hist_var_\d+_\w+?_TRUE) = TRUE", parts[2 * i]))
            f = os.path.join(base.WORK, "out", route, "fault_cfg_%d.trc" % i)
            check(os.path.exists(f), "%s: trace file %d" % (route, i), out)
            if not os.path.exists(f):
                continue
            o2, e2, _ = run(["set sa_tridex 1", "read_model -i pump.smv", "go", 'compute_fault_tree "FALSE"', "read_trace " + f,
                             "execute_traces -v", "show_traces -v"], t)
            check("execution completed successfully" in o2, "%s: trace %d executes" % (route, i), o2[-2000:] + e2)
            states = trace_states(o2)
            hit = [s for s in states if s.get("flow") == "FALSE" and
                   {n for n, v in s.items() if n.startswith("_hist_var_") and v == "TRUE"} == want]
            check(bool(hit), "%s: trace %d reaches the event with exactly its cut set" % (route, i),
                  o2[-3000:] + "\nwant %s" % want)


STEP = """MODULE main
IVAR
  glitch : boolean;
VAR
  stuck : boolean;
  x : 0..3;
ASSIGN
  init(stuck) := FALSE;
  next(stuck) := stuck ? TRUE : {FALSE, TRUE};
  init(x) := 0;
  next(x) := glitch ? 3 : (stuck & x < 2 ? x + 1 : x);
"""


def test_step_event_traces():
    """An event over an input failure and next: each route's -e traces are
    built on the machine of the event's monitors; read back and executed on
    the model, each reaches x >= 2 with its cut set's (or implicant's)
    failures. A glitch sets x to 3 in one step, a stuck channel takes two:
    the minimal cut sets are {glitch} and {stuck}."""
    write("step.smv", STEP)
    write("step.xml", task_xml([("glitch", "0.1"), ("stuck", "0.2")]))
    t = ["-sa_tridex_task", "step.xml"]
    want = {frozenset(["glitch"]), frozenset(["stuck"])}
    for route, extra in (("compute_fault_tree", []), ("compute_fault_tree_bmc_inc -k 3", ["go_bmc"]),
                         ("compute_fault_tree_sbmc_inc -k 3", ["go_bmc"]),
                         ("compute_fault_tree_bmc_bdd -k 0", ["go_bmc", "set sa_ft_layering 1"]),
                         ("compute_fault_tree_zolv_bmc -k 4", ["go_zolv"]),
                         ("compute_prime_implicants", [])):
        name = route.split()[0] + "_step"
        os.makedirs(os.path.join(base.WORK, "out", name), exist_ok=True)
        out, err, _ = run(["set sa_tridex 1", "set on_failure_script_quits 1", "read_model -i step.smv", "go"] + extra +
                          ['%s -e -x out/%s/ "next(x) >= 2"' % (route, name), "echo REACHED"], t)
        primes = route == "compute_prime_implicants"
        if primes:
            got = printed_primes(out)
            entries = sorted(got or [], key=sorted)
            ok = got == {frozenset([("glitch", True)]), frozenset([("stuck", True)])}
        else:
            # The trace lines of -e end the blocks' parse early: the entries here.
            body = out.split("MINIMAL CUT SETS")[-1].split("STATISTICS")[0]
            parts = re.split(r"\n(\d+)\) -+\n", body)
            entries = [frozenset((n, True) for n in re.findall(r"_hist_var_\d+_(\w+?)_TRUE = TRUE", parts[2 * i]))
                       for i in range(1, len(parts) // 2 + 1)]
            ok = len(entries) == len(want) and {frozenset(n for n, _ in e) for e in entries} == want
        check("REACHED" in out and ok and "bdd_pick_one_minterm" not in out + err, route + " -e, step event: cut sets",
              out[-3000:] + err)
        for i, lits in enumerate(entries, 1):
            f = os.path.join(base.WORK, "out", name, "fault_cfg_%d.trc" % i)
            check(os.path.exists(f), "%s -e, step event: trace file %d" % (route, i), out[-2000:])
            if not os.path.exists(f):
                continue
            o2, e2, _ = run(["set sa_tridex 1", "read_model -i step.smv", "go", 'compute_fault_tree "FALSE"',
                             "read_trace " + f, "execute_traces -v", "show_traces -v"], t)
            states = trace_states(o2)

            def fits(st):
                hist = {re.sub(r"^_hist_var_\d+_(.*)_TRUE$", r"\1", n): v == "TRUE" for n, v in st.items()
                        if n.startswith("_hist_var_")}
                if primes:
                    return all(hist.get(n) == v for n, v in lits)
                return {n for n, v in hist.items() if v} == {n for n, _ in lits}
            hit = [st for st in states if st.get("x") in ("2", "3") and fits(st)]
            check("execution completed successfully" in o2 and bool(hit),
                  "%s -e, step event: trace %d replays to x >= 2 with its failures" % (route, i),
                  o2[-3000:] + e2 + "\nwant %s" % sorted(lits))


EDGE = """MODULE main
VAR
  a : boolean;
  b : boolean;
  x : 0..5;
ASSIGN
  init(a) := FALSE;
  next(a) := a ? TRUE : {FALSE, TRUE};
  init(b) := FALSE;
  next(b) := b ? TRUE : {FALSE, TRUE};
  init(x) := 0;
  next(x) := x < 5 ? x + 1 : x;
INVARSPEC !(a & x >= 4)
INVARSPEC !(b & x >= 2)
"""


def test_edges():
    write("edge.smv", EDGE)
    write("edge.xml", task_xml([("a", "0.5"), ("b", "0.25")]))
    write("none.xml", task_xml([("nosuch", "0.5")]))
    t = ["-sa_tridex_task", "edge.xml"]
    pre = ["read_model -i edge.smv", "go", "go_bmc"]
    cases = [
        # (name, extra before, command, task, (stream, text) that must appear, sets wanted or None)
        ("-T 1", [], 'compute_fault_tree_bmc -T 1 "a | b"', t, ("err", "\nComputed 1 cut sets: exiting\n"), None),
        ("-k 0", [], 'compute_fault_tree_bmc -k 0 "a | b | x = 0"', t,
         ("err", "\nImplicant with no variables found: exiting\n"), {frozenset()}),
        ("-k 0 only", [], 'compute_fault_tree_bmc_inc -k 0 "b & x >= 2"', t, ("out", "-- no mcs found\n"), set()),
        ("sbmc -c empty set", [], 'compute_fault_tree_sbmc_inc -k 3 -c "a | b | x = 1"', t,
         ("err", "\nImplicant with no variables found: exiting\n"), {frozenset()}),
        ("no failure variables", [], 'compute_fault_tree_bmc "x = 3"', ["-sa_tridex_task", "none.xml"],
         ("err", "\nImplicant with no variables found: exiting\n"), {frozenset()}),
        ("-l 3", [], 'compute_fault_tree_bmc -k 5 -l 3 "b & x >= 4"', t,
         ("err", "\nWarning: problem with bound 3 and loopback 3 is not allowed: skipped\n"), set()),
        ("_bdd needs layering", [], 'compute_fault_tree_bmc_bdd "a"', t,
         ("out", 'Error: command requires option "sa_ft_layering"\n'), None),
        ("_inc_bdd needs layering", [], 'compute_fault_tree_bmc_inc_bdd "a"', t,
         ("out", 'Error: command requires option "sa_ft_layering"\n'), None),
        ("counter_examples off", ["set counter_examples 0"], 'compute_fault_tree_bmc -k 4 "a & x >= 4 | b & x >= 2"', t,
         ("out", "-- no further mcs found\n"), {frozenset(["a"]), frozenset(["b"])}),
        ("usage", [], "compute_fault_tree_bmc_inc -h", t,
         ("err", "usage: compute_fault_tree_bmc_inc [-h] [-m| -o file] [-k length] [-l loopback]"), None),
    ]
    for name, extra, cmd, task, (stream, text), sets in cases:
        out, err, _ = run(extra + pre + [cmd], task)
        where = out if stream == "out" else err
        check(text in where, "edge %s: message" % name, cmd + "\n" + out[-2000:] + err[-1000:])
        if name == "-l 3":
            check("-- no mcs found with bound 3" not in out and "bound 2 and loopback" in err,
                  "edge -l 3: bounds up to 3 skipped silently", out[-2000:] + err)
        if sets is not None:
            b = blocks(out)
            check(len(b) == 2 and b[1][1] == sets, "edge %s: minimal cut sets" % name,
                  cmd + "\n" + out[-2000:] + err[-1000:])
        if name == "-k 0":
            check("-- no mcs found with bound 1" not in out, "edge -k 0: bound 0 only", out)
    # Two properties, empty prefix: _000 and _001 files; the check properties stay in the database.
    cwd = os.path.join(base.WORK, "two")
    os.makedirs(cwd, exist_ok=True)
    p = base.subprocess.run([base.QORVY, "-int", "-quiet", "-sa_tridex_task", "../edge.xml"],
                            input="\n".join(["read_model -i ../edge.smv", "go", "go_bmc", "compute_fault_tree_bmc -k 5 -t",
                                             "show_property", "quit"]) + "\n",
                            stdout=base.subprocess.PIPE, stderr=base.subprocess.PIPE, text=True, timeout=600, cwd=cwd)
    check(os.path.exists(os.path.join(cwd, "_000ft.xml")) and os.path.exists(os.path.join(cwd, "_001ft.xml")),
          "edge: two properties write _000 and _001", p.stdout[-2000:] + p.stderr)
    check("002 :!( F !(!(a & x >= 4))) \n  [LTL            False" in p.stdout and
          "003 :!( F !(!(b & x >= 2))) \n  [LTL            False" in p.stdout,
          "edge: NOT F TLE in the property database", p.stdout[-2000:])
    bl = blocks(p.stdout)
    check(len(bl) == 4 and bl[1][1] == {frozenset(["a"])} and bl[3][1] == {frozenset(["b"])},
          "edge: two properties analysed", p.stdout[-3000:])


def test_sbmc_completeness():
    pump_files()
    pre = ["read_model -i pump.smv", "go", "go_bmc"]
    t = ["-sa_tridex_task", "pump.xml"]
    for tle, last in (("!flow", "-- no further mcs exist\n"), ("FALSE", "-- no mcs exist\n")):
        out, err, _ = run(pre + ['compute_fault_tree_sbmc_inc -k 10 -c "%s"' % tle], t)
        m = re.search(r"-- terminating with bound (\d+)\.\n-- specification !\( F [^\n]*  is true\n", out)
        check(m is not None and int(m.group(1)) < 10 and "-- induction complete\n" in err and last in out and
              "-- no mcs found with bound 10" not in out,
              "sbmc -c: ends at the bound of the completeness check (%s)" % tle, out[-2500:] + err[-500:])
        if m:
            # Nothing is searched after the proof.
            check("with bound %d" % (int(m.group(1)) + 1) not in out, "sbmc -c: no bound after the proof", out)
    out, err, _ = run(pre + ['compute_fault_tree_sbmc_inc -k 6 "!flow"'], t)
    check("-- no further mcs found\n" in out and "-- no mcs found with bound 6\n" in out and
          "induction complete" not in err, "sbmc without -c: runs to -k", out[-2000:])
    out, err, _ = run(pre + ["compute_fault_tree_sbmc_inc -h"], t)
    check("usage: compute_fault_tree_sbmc_inc [-h] [-m| -o file] [-k length] [-T mcs] [-d]" in err and
          "   -c \t\tPerforms completeness check\n" in err and "   -l loop" not in err, "sbmc usage", err)
    out, err, _ = run(["set on_failure_script_quits 1"] + pre + ['compute_fault_tree_sbmc_inc -l 2 "!flow"',
                                                                "echo REACHED"], t)
    check("REACHED" not in out, "sbmc: -l is not a switch of the SBMC commands", out + err)


CHANNELS = """MODULE main
VAR
  f0 : boolean;
  c0 : 0..3;
  f1 : boolean;
  c1 : 0..3;
ASSIGN
  init(f0) := FALSE;
  next(f0) := f0 ? TRUE : {FALSE, TRUE};
  init(c0) := 0;
  next(c0) := f0 ? c0 : (c0 + 1) mod 4;
  init(f1) := FALSE;
  next(f1) := f1 ? TRUE : {FALSE, TRUE};
  init(c1) := 0;
  next(c1) := f1 ? c1 : (c1 + 1) mod 4;
DEFINE
  working := count(!f0, !f1);
"""


def test_sbmc_keeps_order():
    """An SBMC route leaves the BDD variable order as it found it: each
    monitor stays next to its failure mode (the translation variables once
    went through the BDD encoding, whose commit put the order back to the
    layers' order, the monitors last)."""
    write("channels.smv", CHANNELS)
    write("channels.xml", task_xml([("f0", "0.01"), ("f1", "0.02")]))
    tle = '"working < 1"'
    out, err, _ = run(["read_model -i channels.smv", "go", "go_bmc", "compute_fault_tree " + tle,
                       "write_order -o out/order1.txt", "compute_fault_tree_sbmc_inc -k 3 -c " + tle,
                       "write_order -o out/order2.txt", "set sa_ft_layering 1",
                       "compute_fault_tree_sbmc_inc_bdd -k 3 " + tle,
                       "write_order -o out/order3.txt"], ["-sa_tridex_task", "channels.xml"])
    orders = []
    for i in (1, 2, 3):
        path = os.path.join(base.WORK, "out", "order%d.txt" % i)
        orders.append(open(path).read().split() if os.path.exists(path) else [])
    first = orders[0]
    monitors = [("f0", "_hist_var_1_f0_TRUE"), ("f1", "_hist_var_2_f1_TRUE")]
    placed = all(f in first and m in first and first.index(m) == first.index(f) + 1 for f, m in monitors)
    check(placed and orders[1] == first and orders[2] == first, "sbmc keeps the order",
          "%s\n%s" % (orders, out[-1500:] + err[-500:]))


def brute_primes(names, onset):
    """The prime implicants of the function whose true points are the sets
    in onset, by enumeration: terms are dicts name -> value."""
    import itertools
    n = len(names)
    points = [frozenset(names[i] for i in range(n) if bits[i]) for bits in itertools.product([False, True], repeat=n)]

    def implies(term):
        return all(p in onset for p in points if all((nm in p) == v for nm, v in term.items()))

    imps = []
    for vals in itertools.product([None, False, True], repeat=n):
        term = {names[i]: vals[i] for i in range(n) if vals[i] is not None}
        if implies(term):
            imps.append(term)
    primes = set()
    for t in imps:
        if all(not implies({k: v for k, v in t.items() if k != drop}) for drop in t):
            primes.add(frozenset(t.items()))
    return primes


def printed_primes(out):
    body = out.split("***************  PRIME IMPLICANTS  *************")
    if len(body) < 2:
        return None
    body = body[1].split("***************  STATISTICS")[0]
    res = set()
    for entry in re.split(r"\n\d+\) -+\n", "\n" + body)[1:]:
        res.add(frozenset((n, v == "TRUE") for n, v in re.findall(r"_hist_var_\d+_(\w+?)_TRUE = (TRUE|FALSE)", entry)))
    return res


def test_primes(models, seed):
    rng = random.Random(seed)
    monotone_rows = 0
    for idx in range(models):
        m = base.Model(rng, idx)
        tag = "primes row %d" % idx
        write("pr%d.smv" % idx, m.smv())
        write("pr%d.xml" % idx, task_xml([(m.names[i], str(float(m.probs[i]))) for i in range(m.n)]))
        cuts = m.cut_sets()
        want = brute_primes(m.names, cuts)
        monotone = all(frozenset(c | {x}) in cuts for c in cuts for x in m.names)
        out, err, _ = run(["read_model -i pr%d.smv" % idx, "go", 'compute_prime_implicants "%s"' % m.bad_text()],
                          ["-sa_tridex_task", "pr%d.xml" % idx])
        got = printed_primes(out)
        check(got == want, tag + ": prime implicants = enumeration", m.smv() + out[-2500:] + err[-500:] +
              "\nwant %s" % sorted(map(sorted, want)))
        # The other evaluations read off the same configuration set.
        sessions = (["set sa_ft_layering 1"], ["set sa_ft_dcoi 1"], ["set sa_ft_dcoi 1", "set sa_ft_layering 1"])
        # One of them per row keeps the run short; over the rows each is met.
        for session in (sessions[idx % 3],):
            dout, derr, _ = run(session + ["read_model -i pr%d.smv" % idx, "go",
                                           'compute_prime_implicants "%s"' % m.bad_text()],
                                ["-sa_tridex_task", "pr%d.xml" % idx])
            check(printed_primes(dout) == want, "%s: %s prime implicants = enumeration" % (tag, " ".join(session)),
                  dout[-2500:] + derr[-500:] + "\nwant %s" % sorted(map(sorted, want)))
        check(len(re.findall(r"\n\d+\) -+\n", out.split("PRIME IMPLICANTS")[-1])) == len(want),
              tag + ": each implicant once", out[-2000:])
        if monotone:
            monotone_rows += 1
            check(got is not None and {frozenset(n for n, _ in t) for t in got} == minimal(cuts) and
                  all(v for t in got for _, v in t), tag + ": monotone: implicants = minimal cut sets", out[-2000:])
    check(monotone_rows > 0, "primes: some row is monotone")
    # Every prime, not only a cover: (a & !b) | (b & c) has the consensus
    # a & c as a third prime, which no cover needs.
    write("prc.smv", "MODULE main\nVAR\n" + "".join("  %s : boolean;\n" % v for v in "abc") + "ASSIGN\n" +
          "".join("  init(%s) := FALSE;\n  next(%s) := %s ? TRUE : {FALSE, TRUE};\n" % (v, v, v) for v in "abc"))
    write("prc.xml", task_xml([(v, "0.1") for v in "abc"]))
    onset = {frozenset(c) for c in ("a", "ac", "bc", "abc")}
    want = brute_primes(["a", "b", "c"], onset)
    check(frozenset({("a", True), ("c", True)}) in want, "primes: the consensus is a prime")
    for session in ([], ["set sa_ft_layering 1"], ["set sa_ft_dcoi 1"]):
        out, err, _ = run(session + ["read_model -i prc.smv", "go", 'compute_prime_implicants "(a & !b) | (b & c)"'],
                          ["-sa_tridex_task", "prc.xml"])
        check(printed_primes(out) == want, "primes %s: every prime of (a & !b) | (b & c)" % " ".join(session),
              out[-2000:] + err[-500:] + "\nwant %s" % sorted(map(sorted, want)))
    # Layered evaluations prune states above a known cut set, which holds for
    # minimal cut sets only: here {fm0, fm1} is reached only after one of
    # them alone (input failure modes), and the implicants are {fm0}, {fm1}.
    write("prl.smv", "MODULE main\nVAR\n  x1 : 0..1;\n  x2 : 0..1;\nIVAR\n  i0 : boolean;\n  i1 : boolean;\n"
          "DEFINE\n  fm0 := i0;\n  fm1 := i1;\nASSIGN\n  init(x1) := 1;\n"
          "  next(x1) := case fm1 & !fm0 : 0; fm0 : 1; TRUE : x1; esac;\n"
          "  init(x2) := 0;\n  next(x2) := case !fm0 : 0; fm1 : 0; fm0 : 1; TRUE : x2; esac;\n")
    write("prl.xml", task_xml([("fm0", "0.1"), ("fm1", "0.2")]))
    want = {frozenset({("fm0", True)}), frozenset({("fm1", True)})}
    for session in ([], ["set sa_ft_layering 1"], ["set sa_ft_dcoi 1", "set sa_ft_layering 1"]):
        out, err, _ = run(session + ["read_model -i prl.smv", "go", 'compute_prime_implicants "x1 = 0 | x2 = 1"'],
                          ["-sa_tridex_task", "prl.xml"])
        check(printed_primes(out) == want, "primes: %s every configuration above a cut set" % " ".join(session),
              out[-2000:] + err[-500:])
    # Negated failures become "NOT " events; an unreachable event; two properties; -e.
    pump_files()
    t = ["-sa_tridex_task", "pump.xml"]
    out, err, _ = run(["read_model -i pump.smv", "go", 'compute_prime_implicants -t -x out/np_ "!flow & !p1_stuck"'], t)
    xml = open(os.path.join(base.WORK, "out/np_ft.xml")).read()
    check('<event name="NOT E1" description="NOT p1_stuck"/>' in xml and
          '<event name="E3" description="v_open"/>' in xml, "primes: NOT events in the tree", xml + out[-1500:])
    out, err, _ = run(["read_model -i pump.smv", "go", 'compute_prime_implicants "FALSE"'], t)
    stats = out.split("STATISTICS  *************")[-1]
    check("\n    [no implicant found]\n" in out and
          re.findall(r"\n\s+\d+\s+\d+\s+\d+", stats) == ["\n        0               0               0"],
          "primes: no implicant, one statistics row", out[-1500:])
    write("two.smv", base.PUMP + "INVARSPEC !v_open\n")
    out, err, _ = run(["read_model -i two.smv", "go", "compute_prime_implicants -t -x out/p"], t)
    check(os.path.exists(os.path.join(base.WORK, "out/p_000ft.xml")) and
          os.path.exists(os.path.join(base.WORK, "out/p_001ft.xml")), "primes: p_000 and p_001", out[-1500:])
    out, err, _ = run(["set sa_tridex 1", "read_model -i pump.smv", "go", 'compute_prime_implicants -e -x out/p_ "!flow"'], t)
    f = os.path.join(base.WORK, "out/p_fault_cfg_1.trc")
    check("\nPrinting example trace for prime implicant 1:\n\n" in out and os.path.exists(f), "primes: -e file", out)
    if os.path.exists(f):
        first = re.split(r"\n\d+\) -+\n", out.split("PRIME IMPLICANTS")[1])[1]
        want = set(re.findall(r"(_hist_var_\d+_\w+?_TRUE) = TRUE", first.split("Printing")[0]))
        o2, e2, _ = run(["set sa_tridex 1", "read_model -i pump.smv", "go", 'compute_fault_tree "FALSE"', "read_trace " + f,
                         "execute_traces -v", "show_traces -v"], t)
        states = trace_states(o2)
        check("execution completed successfully" in o2 and any(
            s.get("flow") == "FALSE" and want <= {n for n, v in s.items() if n.startswith("_hist_var_") and v == "TRUE"}
            for s in states), "primes: -e trace replays into its implicant", o2[-2000:] + "\nwant %s" % want)
        check(bool(want), "primes: the first implicant has failures", out)


def ocas_xml(names, extra="", attrs=""):
    rows = "".join('    <fm name="%s" nominal_value="FALSE"%s/>\n' % (n, attrs) for n in names)
    return '<?xml version="1.0"?>\n<ocas>\n  <fmlist>\n%s  </fmlist>\n%s</ocas>\n' % (rows, extra)


def test_ocas(models, seed):
    pump_files()
    names = sorted(PUMP_PROBS)
    write("pump_ocas.xml", ocas_xml(names, '  <obslist>\n    <obs name="flow"/>\n    <obs name="v_open"/>\n  </obslist>\n'))
    o = ["-sa_ocas", "-sa_ocas_task", "pump_ocas.xml"]
    out, err, _ = run(["read_model -i pump.smv", "go", "show_fault_variables -v"], o)
    check("Number of Fault Variables: 3\n" in out and
          err.count("Warning: The tag obslist is not valid and will be ignored.\n") == 2 and
          err.count("Warning: The tag obs is not valid and will be ignored.\n") == 4, "ocas: obslist warned twice per element",
          out + err)
    write("bad_ocas.xml", ocas_xml(names, attrs=' probability="0.1"'))
    out, err, _ = run(["read_model -i pump.smv", "go", "show_fault_variables"], ["-sa_ocas", "-sa_ocas_task", "bad_ocas.xml"])
    check("Invalid attribute: probability\n" in err and "Error: the OCAS task file could not be read\n" in err,
          "ocas: probability attribute refused", err)
    out, err, _ = run(["set sa_ft_dcoi 1", "read_model -i pump.smv", "go", 'compute_fault_tree "!flow"'], o)
    check('Error: option "sa_ft_dcoi" not allowed in OCAS mode\n' in err, "ocas: sa_ft_dcoi refused", err)
    # The same tree (-Q: unordered in both modes) gives the same bytes.
    for d in ("oc", "tr"):
        os.makedirs(os.path.join(base.WORK, "out", d), exist_ok=True)
    run(["read_model -i pump.smv", "go", 'compute_fault_tree -t -Q -p -x out/oc/ "!flow"'], o)
    run(["read_model -i pump.smv", "go", 'compute_fault_tree -t -Q -p -x out/tr/ "!flow"'], ["-sa_tridex_task", "pump.xml"])
    a = open(os.path.join(base.WORK, "out/oc/ft.xml"), "rb").read() if os.path.exists(os.path.join(base.WORK, "out/oc/ft.xml")) else None
    b = open(os.path.join(base.WORK, "out/tr/ft.xml"), "rb").read()
    check(a == b, "ocas: OCAS XML is byte for byte the ft.xml of the same tree", repr(a) + "\n" + repr(b))
    # Random rows (state, DEFINE and input failure modes) in OCAS mode, by BDD and by BMC.
    rng = random.Random(seed)
    for idx in range(models):
        m = base.Model(rng, idx)
        tag = "ocas row %d" % idx
        write("oc%d.smv" % idx, m.smv())
        write("oc%d.xml" % idx, ocas_xml(m.names))
        mcs = minimal(m.cut_sets())
        k = depth(m)
        segs, err, _ = segments(["read_model -i oc%d.smv" % idx, "go", "go_bmc",
                                 'compute_fault_tree "%s"' % m.bad_text(),
                                 'compute_fault_tree_bmc_inc -k %d "%s"' % (k, m.bad_text())],
                                ["-sa_ocas", "-sa_ocas_task", "oc%d.xml" % idx])
        for name, out in (("bdd", segs[3]), ("bmc_inc", segs[4])):
            b = blocks(out)
            check(len(b) == 2 and b[1][1] == mcs, "%s %s: minimal cut sets = explicit" % (tag, name),
                  m.smv() + out[-2000:] + err[-500:] + "\nwant %s" % sorted(map(sorted, mcs)))


def test_large_cut_set():
    # 300 failure modes with long names that must all fail: the cut set's
    # text is far beyond 25 KB.
    n = 300
    names = ["component_%03d_with_a_rather_long_descriptive_failure_mode_name_stuck_at_zero" % i for i in range(n)]
    v = "".join("  %s : boolean;\n" % s for s in names)
    a = "".join("  init(%s) := FALSE;\n  next(%s) := %s ? TRUE : {FALSE, TRUE};\n" % (s, s, s) for s in names)
    write("big.smv", "MODULE main\nVAR\n" + v + "ASSIGN\n" + a)
    write("big.xml", task_xml([(s, "0.5") for s in names]))
    tle = " & ".join(names)
    out, err, rc = run(["read_model -i big.smv", "go", "go_bmc", 'compute_fault_tree_bmc_inc -k 1 "%s"' % tle],
                       ["-sa_tridex_task", "big.xml"])
    b = blocks(out)
    body = out.split("MINIMAL CUT SETS")[-1]
    check(len(b) == 2 and b[1][1] == {frozenset(names)} and len(body) > 25000 and rc == 0,
          "large cut set: 300 failure modes", out[-1500:] + err[-1500:])


DCOI_MODEL = """MODULE main
VAR
  a : boolean;
  b : boolean;
  x : boolean;
  w : boolean;
  u : boolean;
  y : 0..3;
  z : 0..3;
  j : boolean;
  k : boolean;
ASSIGN
  init(a) := FALSE;
  next(a) := a ? TRUE : {FALSE, TRUE};
  init(b) := FALSE;
  next(b) := b ? TRUE : {FALSE, TRUE};
  init(x) := FALSE;
  next(x) := TRUE;
  init(w) := FALSE;
  next(w) := FALSE;
  init(u) := FALSE;
  init(y) := 0;
  next(y) := z;
  init(z) := 0;
  next(z) := b ? (z + 1) mod 4 : z;
  init(j) := FALSE;
  next(j) := k;
  init(k) := FALSE;
  next(k) := !k;
TRANS next(u) = next(w)
JUSTICE j
"""


def test_dcoi():
    """The dynamic cone's own cases: a cone that never grows, a next-state
    reference that must be taken in, an unreachable event, fairness in the
    first cone, forward_search, a model whose BDD machine the cone of
    influence delayed, events over inputs and next (through the same monitors as the plain route), isolation and traces."""
    write("dcoi.smv", DCOI_MODEL)
    write("dcoi.xml", task_xml([("a", "0.5"), ("b", "0.25")]))
    t = ["-sa_tridex_task", "dcoi.xml"]
    pre = ["read_model -i dcoi.smv", "go"]

    def sets(cmd, extra=(), verbose=None):
        lines = list(extra) + pre + ([] if verbose is None else ["set verbose_level %d" % verbose]) + [cmd]
        out, err, rc = run(lines, t)
        b = blocks(out)
        return (b[1][1] if len(b) == 2 else None), (b[0][1] if len(b) == 2 else None), out, err

    # (name, event, minimal cut sets wanted); each against the plain BDD route too.
    cases = [
        ("x's next value reads nothing", "x & a", {frozenset(["a"])}),
        ("next(u) = next(w) with w always FALSE", "u & a", set()),
        ("y follows z, which counts on b", "y = 2", {frozenset(["b"])}),
        ("unreachable", "y = 2 & !b", set()),
        ("no failure needed", "x", {frozenset()}),
    ]
    for name, tle, want in cases:
        for session in (["set sa_ft_dcoi 1"], ["set sa_ft_dcoi 1", "set sa_ft_layering 1"]):
            got, full, out, err = sets('compute_fault_tree "%s"' % tle, session)
            check(got == want, "dcoi %s %s: minimal cut sets" % (name, session[-1]), out[-2000:] + err[-1000:])
            bgot, bfull, _, _ = sets('compute_fault_tree "%s"' % tle)
            check(got == bgot and full == bfull, "dcoi %s %s: = BDD route" % (name, session[-1]),
                  "%s %s / %s %s" % (got, full, bgot, bfull))
            if not want:
                check("\n    [no cut set found]\n" in out, "dcoi %s: the false set" % name, out[-1500:])
    # x's next value reads nothing: the cone stays {x, a}, with the failure
    # mode b the monitors read and the justice constraint's {j, k}.
    _, _, out, err = sets('compute_fault_tree "x & a"', ["set sa_ft_dcoi 1"], 4)
    log = out + err
    init = re.search(r"initial dependencies for dcoi \((\d+) elements\): ([^\n]*)", log)
    check(init is not None and set(init.group(2).split(", ")) == {"x", "a", "b", "j", "k"} and
          "set of new dependencies for dcoi" not in log, "dcoi: the cone of x & a never grows", log[-2500:])
    # next(u) = next(w): w is taken in with u at once.
    _, _, out, err = sets('compute_fault_tree "u & a"', ["set sa_ft_dcoi 1"], 4)
    init = re.search(r"initial dependencies for dcoi \((\d+) elements\): ([^\n]*)", out + err)
    check(init is not None and "w" in init.group(2).split(", ") and "u" in init.group(2).split(", "),
          "dcoi: next(w) read by u's transition joins the first cone", (out + err)[-2500:])
    # The justice constraint's cone (j and k) is in the first cone; y and z are not.
    first = init.group(2).split(", ") if init else []
    check({"j", "k"} <= set(first) and "y" not in first and "z" not in first,
          "dcoi: justice dependencies with their cone in the first cone", str(first))
    # y = 2 grows the cone by z, then b.
    _, _, out, err = sets('compute_fault_tree "y = 2"', ["set sa_ft_dcoi 1"], 3)
    check(re.search(r"set of new dependencies for dcoi \(1 elements\): z\n", out + err) is not None,
          "dcoi: the cone grows by z", (out + err)[-2500:])

    # forward_search is off during the run and given back after it.
    for value in ("1", "0"):
        out, err, _ = run(["set sa_ft_dcoi 1", "set forward_search " + value] + pre +
                          ['compute_fault_tree "x & a"', "set"], t)
        m = re.search(r"\nforward_search\s+\"?([^\"\s]+)", out.split("MINIMAL CUT SETS")[-1])
        check(m is not None and m.group(1) == value,
              "dcoi: forward_search %s restored" % value, out[-3000:])

    # The cone of influence delays the BDD machine: the search needs none, traces do.
    got, full, out, err = sets('compute_fault_tree "y = 2"', ["set cone_of_influence 1", "set sa_ft_dcoi 1"])
    check(got == {frozenset(["b"])}, "dcoi: delayed BDD model", out[-1500:] + err[-1500:])
    _, _, out, err = sets('compute_fault_tree -e "y = 2"', ["set cone_of_influence 1", "set sa_ft_dcoi 1"])
    check('Error: traces and failure orders need the BDD model: run "build_model -f"\n' in err,
          "dcoi: -e without the BDD model is refused", err[-1500:])

    # Events over inputs or next, and LTL properties with next, go through
    # the same monitors as on the plain route (they were refused): the
    # answers are the plain route's, also with the BDD model delayed.
    write("dcoi_in.smv", DCOI_MODEL.replace("  k : boolean;\n", "  k : boolean;\nIVAR\n  i : boolean;\n") +
          "LTLSPEC G !(x & a)\nLTLSPEC G !(x & next(a))\n")
    events = ['"x & i"', '"next(y) = 2"', '"i & next(z) = 1"', '"y = 1 & next(y) = 2 & !i"', "-n 0", "-n 1"]
    for ev in events:
        runs = {}
        for tag, session in (("plain", []), ("dcoi", ["set sa_ft_dcoi 1"]),
                             ("dcoi_layered", ["set sa_ft_dcoi 1", "set sa_ft_layering 1"]),
                             ("dcoi_coi", ["set cone_of_influence 1", "set sa_ft_dcoi 1"])):
            out, err, rc = run(session + ["read_model -i dcoi_in.smv", "go", "compute_fault_tree " + ev], t)
            b = blocks(out)
            runs[tag] = (b[0][1], b[1][1]) if len(b) == 2 else None
            check(runs[tag] is not None and "Error" not in err, "dcoi %s %s: answered" % (ev, tag), out[-1500:] + err[-800:])
        check(runs["plain"] is not None and all(r == runs["plain"] for r in runs.values()),
              "dcoi %s: = plain route" % ev, str(runs))
        if ev.startswith("-n"):
            continue
        # The SAT routes completed under DCOI take the same monitors.
        for cmd in ("compute_fault_tree_bmc_bdd -k 1", "compute_fault_tree_sbmc_inc_bdd -k 0"):
            out, err, rc = run(["set sa_ft_dcoi 1", "set sa_ft_layering 1", "read_model -i dcoi_in.smv", "go", "go_bmc",
                                "%s %s" % (cmd, ev)], t)
            b = blocks(out)
            check(runs["plain"] is not None and len(b) == 2 and b[1][1] == runs["plain"][1],
                  "dcoi %s %s: minimal cut sets = plain route" % (ev, cmd.split()[0]), out[-1500:] + err[-800:])
    b = runs["plain"]
    check(b is not None and b[1] == {frozenset(["a"])}, "dcoi: the LTL event with next", str(b))

    # Twice in one session: the monitors are declared once, the answers stay.
    out, err, _ = run(["set sa_ft_dcoi 1"] + pre + ['compute_fault_tree "y = 2"', 'compute_fault_tree "y = 2"'], t)
    b = blocks(out)
    check(len(b) == 4 and b[1][1] == b[3][1] == {frozenset(["b"])}, "dcoi: a second run", out[-2000:] + err[-800:])

    # -e under DCOI: the traces come from the model's BDD machine and replay.
    os.makedirs(os.path.join(base.WORK, "out", "dcoi_e"), exist_ok=True)
    out, err, _ = run(["set sa_tridex 1", "set sa_ft_dcoi 1"] + pre + ['compute_fault_tree -e -x out/dcoi_e/ "y = 2"'], t)
    f = os.path.join(base.WORK, "out", "dcoi_e", "fault_cfg_1.trc")
    check(os.path.exists(f), "dcoi -e: trace file", out[-1500:] + err[-800:])
    if os.path.exists(f):
        o2, e2, _ = run(["set sa_tridex 1"] + pre + ['compute_fault_tree "FALSE"', "read_trace " + f,
                                                     "execute_traces -v", "show_traces -v"], t)
        states = trace_states(o2)
        check("execution completed successfully" in o2 and any(
            s.get("y") == "2" and {n for n, v in s.items() if n.startswith("_hist_var_") and v == "TRUE"} ==
            {n for n in s if re.match(r"_hist_var_\d+_b_TRUE$", n)} for s in states),
            "dcoi -e: the trace reaches the event with b only", o2[-2500:])

    # Fault isolation: one tree per observable, the files equal to the plain route's.
    obs = '  <obslist>\n    <obs name="y = 2"/>\n    <obs name="z = 3"/>\n    <obs name="x &amp; a"/>\n  </obslist>\n'
    write("dcoi_obs.xml", task_xml([("a", "0.5"), ("b", "0.25")], obs))
    to = ["-sa_tridex_task", "dcoi_obs.xml"]
    for tag, extra in (("plain", []), ("dcoi", ["set sa_ft_dcoi 1"]), ("dcoi_layered", ["set sa_ft_dcoi 1", "set sa_ft_layering 1"])):
        os.makedirs(os.path.join(base.WORK, "out", "iso_" + tag), exist_ok=True)
        out, err, _ = run(extra + pre + ["compute_fault_isolation -t -p -x out/iso_%s/o" % tag], to)
        check(("DCOI" in out) == (tag != "plain"), "dcoi isolation %s: the evaluation used" % tag, out[-1500:])
    # An observable written with an entity ("&amp;") reaches the parser as "&".
    # forward_search comes back after a DCOI isolation run too.
    out, err, _ = run(["set sa_ft_dcoi 1", "set forward_search 1"] + pre + ["compute_fault_isolation -x out/iso_fs", "set"], to)
    m = re.search(r"\nforward_search\s+\"?([^\"\s]+)", out.split("MINIMAL CUT SETS")[-1])
    check(m is not None and m.group(1) == "1", "dcoi isolation: forward_search restored", out[-2000:])
    for n in (1, 2, 3):
        for suffix in ("ft.xml", "gates.txt", "events.txt"):
            files = [os.path.join(base.WORK, "out", "iso_" + tag, "o_%d_%s" % (n, suffix))
                     for tag in ("plain", "dcoi", "dcoi_layered")]
            texts = [open(f).read() if os.path.exists(f) else None for f in files]
            check(texts[0] is not None and texts[0] == texts[1] == texts[2],
                  "dcoi isolation: o_%d_%s equal to the plain route's" % (n, suffix), str(texts))


def main():
    def tests(a):
        test_pump()
        test_boolean_only()
        test_boolean_rows(a.models, a.seed + 3)
        test_edges()
        test_traces()
        test_step_event_traces()
        test_sbmc_completeness()
        test_sbmc_keeps_order()
        test_large_cut_set()
        test_random(a.models, a.seed)
        test_primes(2 * a.models, a.seed + 1)
        test_ocas(a.models, a.seed + 2)
        test_dcoi()
    return base.suite("sa_bmc_", 8, 120, tests)


if __name__ == "__main__":
    sys.exit(main())
