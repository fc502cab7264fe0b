#!/usr/bin/env python3
"""The parametric routes (compute_fault_tree_param, compute_prime_implicants_param)
end to end, against the BDD route and against answers computed here.

- The pump and random rows of the BDD test's model family: the minimal
  cut sets equal the minimised reachable history vectors of a breadth-first
  search (with -N n: those of at most n failures), and the printed
  probability, gates.txt and events.txt equal compute_fault_tree -t -p's.
- compute_prime_implicants_param prints the implicants of
  compute_prime_implicants.
- -e (BDD and -i, cut sets and prime implicants): each trace is executed
  by execute_traces and ends in its cut set; simulate and BDD counterexamples work after a parametric run.
- compute_fault_tree_param_klive on F-events: the same cut sets; its -e
  lassos executed, reaching the event and ending in their cut sets.
- k-out-of-n redundancy rows (channels failing after different delays,
  with and without -N): every set of n - k + 1 failures, as the BDD route.
- Two INVARSPECs give the prefixes p_000 and p_001; a region above 1000
  minterms skips the CUT SETS listing; a second run in the same shell
  answers the same; events over inputs are refused with a message.

  sa_fault_tree_param.py --qorvy PATH [--models N] [--seed S]
"""

import itertools
import os
import random
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sa_fault_tree as base  # noqa: E402
from sa_fault_tree import blocks, check, minimal, task_xml, write  # noqa: E402



def run(lines, args=()):
    return base.run(lines, args)


def implicants(out):
    """The PRIME IMPLICANTS block as a set of frozensets of (name, value)."""
    if "PRIME IMPLICANTS" not in out:
        return None
    body = out.split("***************  PRIME IMPLICANTS  *************")[1].split("STATISTICS")[0]
    res = set()
    for entry in re.split(r"\n\d+\) -+\n", "\n" + body)[1:]:
        res.add(frozenset(re.findall(r"_hist_var_\d+_(\w+?)_TRUE = (TRUE|FALSE)", entry)))
    return res


def files(prefix):
    got = {}
    for f in ("gates.txt", "events.txt"):
        p = os.path.join(base.WORK, prefix + f)
        got[f] = open(p).read() if os.path.exists(p) else None
    return got


def prob(out):
    m = re.search(r"\nProbability = (\S+)\n", out)
    return m.group(1) if m else None


def klive_route(tag, smv, xml, event, want_mcs, nsw="", bdd_out=None):
    """compute_fault_tree_param_klive on "F event": the same minimal cut sets
    (and, given the BDD route's output, the same probability)."""
    op, ep, rc = run(["set on_failure_script_quits 1", "read_model -i " + smv, "go", "go_zolv",
                      'compute_fault_tree_param_klive %s -t -p -x out/k_ "F (%s)"' % (nsw, event), "echo REACHED"],
                     ["-sa_tridex_task", xml])
    bp = blocks(op)
    check("REACHED" in op and len(bp) == 2 and bp[1][1] == want_mcs, tag + ": klive minimal cut sets = explicit",
          op + ep + "\nwant %s" % sorted(map(sorted, want_mcs)))
    if bdd_out is not None:
        check(prob(op) is not None and prob(op) == prob(bdd_out), tag + ": klive probability = BDD", op + ep)
    return op


def compare_routes(tag, smv, xml, event, want_mcs, nsw=""):
    """The BDD and parametric routes on one event; returns the param output."""
    args = ["-sa_tridex_task", xml]
    ob, eb, _ = run(["read_model -i " + smv, "go", 'compute_fault_tree %s -t -p -x out/b_ "%s"' % (nsw, event)], args)
    op, ep, rc = run(["set on_failure_script_quits 1", "read_model -i " + smv, "go", "go_bmc",
                      'compute_fault_tree_param %s -t -p -x out/q_ "%s"' % (nsw, event)], args)
    detail = op + ep + "\n--- bdd ---\n" + ob + eb
    check(rc == 0, tag + ": param exits 0", detail)
    bb, bp = blocks(ob), blocks(op)
    check(len(bp) == 2 and bp[1][1] == want_mcs, tag + ": param minimal cut sets = explicit",
          detail + "\nwant %s" % sorted(map(sorted, want_mcs)))
    check(len(bb) == 2 and len(bp) == 2 and bb[1][1] == bp[1][1], tag + ": param = BDD minimal cut sets", detail)
    check(prob(op) is not None and prob(op) == prob(ob), tag + ": same probability", detail)
    check(files("out/b_") == files("out/q_") and files("out/q_")["gates.txt"] is not None, tag + ": same tree files",
          detail)
    if KLIVE_ROWS[0] > 0:
        KLIVE_ROWS[0] -= 1
        klive_route(tag, smv, xml, event, want_mcs, nsw, ob)
    return op


# The rows that also run the k-liveness route (it costs a BMC run per cut set).
KLIVE_ROWS = [4]


def test_pump():
    write("pump.smv", base.PUMP)
    write("pump.xml", task_xml([("p1_stuck", "0.001"), ("p2_stuck", "0.002"), ("v_open", "0.0001")]))
    want = {frozenset(["v_open"]), frozenset(["p1_stuck", "p2_stuck"])}
    out = compare_routes("pump", "pump.smv", "pump.xml", "!flow", want)
    check("\nRunning minimization algorithm ... done!\n" in out and "\nProbability = 1.02e-04\n" in out,
          "pump: printed steps", out)
    # -N 1 keeps the single failures only.
    out = compare_routes("pump -N 1", "pump.smv", "pump.xml", "!flow", {frozenset(["v_open"])}, "-N 1")
    # The INVARSPEC by index: its negation is the event.
    o, e, rc = run(["read_model -i pump.smv", "go", "go_bmc", "compute_fault_tree_param -n 0"], ["-sa_tridex_task", "pump.xml"])
    b = blocks(o)
    check(len(b) == 2 and b[1][1] == want, "pump: -n 0", o + e)
    # Twice in one shell: the parameter layer is gone after the first run.
    o, e, rc = run(["set on_failure_script_quits 1", "read_model -i pump.smv", "go", "go_bmc", 'compute_fault_tree_param "!flow"',
                    'compute_fault_tree_param "!flow"', "compute_prime_implicants_param \"!flow\"",
                    'compute_fault_tree_param "!flow"', "echo REACHED"], ["-sa_tridex_task", "pump.xml"])
    b = blocks(o)
    check("REACHED" in o and len(b) == 6 and all(x[1] == want for x in b[1::2]) and "declared" not in e,
          "pump: repeated runs agree", o + e)
    # The LTL property by index stays LTL for klive: its event is F !flow;
    # compute_fault_tree_param turns it into an invariant.
    write("pump_ltl.smv", base.PUMP.replace("INVARSPEC flow", "LTLSPEC G flow"))
    o, e, rc = run(["read_model -i pump_ltl.smv", "go", "go_bmc", "go_zolv", "compute_fault_tree_param_klive -n 0",
                    "compute_fault_tree_param -n 0"], ["-sa_tridex_task", "pump.xml"])
    b = blocks(o)
    specs = re.findall(r"-- minimal cut sets for specification (.*)\n", o)
    check(len(b) == 4 and b[1][1] == want and b[3][1] == want and len(specs) == 2 and specs[0] == "!( G flow)"
          and " G " not in specs[1], "pump: LTL -n 0 by klive (kept LTL) and by IC3 (an invariant)", o + e)
    # An INVARSPEC by index for klive: its event is F of the negation.
    o, e, rc = run(["read_model -i pump.smv", "go", "go_zolv", "compute_fault_tree_param_klive -n 0"],
                   ["-sa_tridex_task", "pump.xml"])
    b = blocks(o)
    check(len(b) == 2 and b[1][1] == want and "specification  F !flow\n" in o, "pump: klive INVARSPEC -n 0", o + e)
    o, e, rc = run(["compute_fault_tree_param_klive -h"])
    check(e.startswith("usage: compute_fault_tree_param_klive [-h]") and "ltl-expr \tUse given expression as TLE" in e,
          "pump: klive usage", e)
    # klive -e: one lasso per minimal cut set, each executed in a fresh
    # shell; it reaches !flow, loops, and its last state holds exactly the
    # cut set's monitors.
    o, e, rc = run(["set on_failure_script_quits 1", "set sa_tridex 1", "read_model -i pump.smv", "go", "go_zolv",
                    'compute_fault_tree_param_klive -e -x out/ke_ "F !flow"', "echo REACHED"],
                   ["-sa_tridex_task", "pump.xml"])
    b = blocks(o)
    check("REACHED" in o and len(b) == 2 and b[1][1] == want, "pump: klive -e cut sets", o + e)
    entries = re.split(r"\n(\d+)\) -+\n", o.split("MINIMAL CUT SETS")[1].split("STATISTICS")[0]) \
        if "MINIMAL CUT SETS" in o else []
    check(len(entries) // 2 == 2, "pump: klive -e two entries", o)
    for i in range(1, len(entries) // 2 + 1):
        f = os.path.join(base.WORK, "out/ke_fault_cfg_%d.trc" % i)
        check(("\nPrinting example trace for minimal cut set %d:\n\n" % i) in o and os.path.exists(f),
              "pump: klive -e trace %d written" % i, o + e)
        if not os.path.exists(f):
            continue
        cut = set(re.findall(r"_hist_var_\d+_(\w+?)_TRUE = TRUE", entries[2 * i]))
        o2, e2, _ = run(["read_model -i pump.smv", "go", 'compute_fault_tree "FALSE"', "read_trace " + f,
                         "execute_traces -v", "show_traces -v"], ["-sa_tridex_task", "pump.xml"])
        shown = o2.split("show_traces")[-1] if "show_traces" in o2 else o2
        states, last = [], {}
        for state in o2.split("-> State:")[1:]:
            for name, val in re.findall(r"\n\s+(\S+) = (\S+)", state):
                last[name] = val
            states.append(dict(last))
        mon = {re.sub(r"^_hist_var_\d+_(\w+?)_TRUE$", r"\1", k) for k, v in last.items()
               if k.startswith("_hist_var_") and v == "TRUE"}
        check(re.search(r"[Ee]xecution completed succ?ess?fully", o2) is not None and "Loop starts here" in shown
              and any(st.get("flow") == "FALSE" for st in states) and mon == cut,
              "pump: klive -e trace %d replays into its cut set" % i, o2[-3000:] + "\nwant %s" % cut)
    # A lasso longer than bmc_length is not searched for: the command says
    # so and fails, the shell goes on.
    o, e, rc = run(["read_model -i pump.smv", "go", "go_zolv", "set bmc_length 1",
                    'compute_fault_tree_param_klive -e -x out/kf_ "F !flow"', "echo REACHED"],
                   ["-sa_tridex_task", "pump.xml"])
    check("REACHED" in o and "up to bound 1 (bmc_length)" in e, "pump: klive -e beyond bmc_length refused", o + e)
    # Prime implicants against the BDD command.
    ob, eb, _ = run(["read_model -i pump.smv", "go", 'compute_prime_implicants "!flow"'], ["-sa_tridex_task", "pump.xml"])
    op, ep, _ = run(["read_model -i pump.smv", "go", "go_bmc", 'compute_prime_implicants_param -t "!flow"'],
                    ["-sa_tridex_task", "pump.xml"])
    check(implicants(op) is not None and implicants(op) == implicants(ob) and len(implicants(op)) == 2,
          "pump: prime implicants = BDD", op + ep + ob + eb)


def test_random(models, seed):
    rng = random.Random(seed)
    for idx in range(models):
        m = base.Model(rng, idx)
        tag = "row %d" % idx
        write("r%d.smv" % idx, m.smv())
        write("r%d.xml" % idx, task_xml([(m.names[i], str(float(m.probs[i]))) for i in range(m.n)]))
        cuts = m.cut_sets()
        bound = rng.choice([-1, -1, 1, 2])
        want = minimal({s for s in cuts if bound < 0 or len(s) <= bound})
        nsw = "" if bound < 0 else "-N %d" % bound
        print("%s: %d failure modes, -N %s" % (tag, m.n, bound), sorted(map(sorted, want)), m.bad_text())
        compare_routes(tag, "r%d.smv" % idx, "r%d.xml" % idx, m.bad_text(), want, nsw)
        args = ["-sa_tridex_task", "r%d.xml" % idx]
        ob, eb, _ = run(["read_model -i r%d.smv" % idx, "go", 'compute_prime_implicants "%s"' % m.bad_text()], args)
        op, ep, _ = run(["read_model -i r%d.smv" % idx, "go", "go_bmc", 'compute_prime_implicants_param "%s"' % m.bad_text()],
                        args)
        check(implicants(op) is not None and implicants(op) == implicants(ob), tag + ": prime implicants = BDD",
              op + ep + "\n--- bdd ---\n" + ob + eb)


def redundant(n, delays, invar=None):
    """n channels, channel i failing only once its counter has run delays[i]
    steps: the cut sets of one size appear at different depths. With invar,
    an INVAR the states keep."""
    v = "".join("  f%d : boolean;\n  c%d : 0..3;\n" % (i, i) for i in range(n))
    a = "".join("  init(f%d) := FALSE;\n  next(f%d) := f%d ? TRUE : (c%d >= %d ? {FALSE, TRUE} : FALSE);\n"
                "  init(c%d) := 0;\n  next(c%d) := c%d < 3 ? c%d + 1 : 3;\n" % ((i,) * 4 + (delays[i],) + (i,) * 4)
                for i in range(n))
    works = ", ".join("!f%d" % i for i in range(n))
    inv = "INVAR %s\n" % invar if invar else ""
    return "MODULE main\nVAR\n%sASSIGN\n%sDEFINE\n  working := count(%s);\n%s" % (v, a, works, inv)


def test_redundancy():
    """k-out-of-n redundancy: the minimal cut sets are all sets of n - k + 1
    failures (with -N b none when b is smaller), many regions of one size,
    found by IC3 and the bounded search after it."""
    rows = [(5, 3, [0, 0, 0, 0, 0], -1), (6, 3, [0, 1, 2, 0, 1, 2], -1), (6, 4, [2, 0, 1, 1, 0, 2], -1),
            (7, 5, [1, 2, 0, 2, 1, 0, 1], -1), (6, 3, [0, 1, 2, 0, 1, 2], 4), (6, 3, [0, 1, 2, 0, 1, 2], 3),
            (10, 8, [0, 1, 2, 0, 1, 2, 0, 1, 2, 0], -1), (10, 7, [2, 1, 0] * 3 + [1], -1), (10, 8, [0] * 10, 2)]
    # Two channels that never fail together (an INVAR, which the model's
    # constraint carries beside the regions): every set of n - k + 1
    # failures without both.
    apart = [(6, 3, [0, 1, 2, 0, 1, 2], -1, (0, 1)), (7, 4, [0, 0, 1, 1, 2, 2, 0], -1, (2, 5))]
    for n, k, delays, bound, pair in [r + (None,) for r in rows] + apart:
        tag = "redundancy n=%d k=%d delays %s -N %d%s" % (n, k, delays, bound, " apart %s" % (pair,) if pair else "")
        name = "red%d_%d_%s%s" % (n, k, "".join(map(str, delays)), "_apart" if pair else "")
        write(name + ".smv", redundant(n, delays, "!(f%d & f%d)" % pair if pair else None))
        write(name + ".xml", task_xml([("f%d" % i, "0.0%d" % (i + 1)) for i in range(n)]))
        size = n - k + 1
        want = {frozenset("f%d" % i for i in c) for c in itertools.combinations(range(n), size)
                if not pair or not set(pair) <= set(c)}
        if 0 <= bound < size:
            want = set()
        compare_routes(tag, name + ".smv", name + ".xml", "working < %d" % k, want,
                       "" if bound < 0 else "-N %d" % bound)


MULTI = """MODULE main
VAR
  f1 : boolean; f2 : boolean; f3 : boolean;
  x : 0..2;
ASSIGN
  init(f1) := FALSE; next(f1) := f1 ? TRUE : {FALSE, TRUE};
  init(f2) := FALSE; next(f2) := f2 ? TRUE : {FALSE, TRUE};
  init(f3) := FALSE; next(f3) := f3 ? TRUE : {FALSE, TRUE};
  init(x) := 0;
  next(x) := case f1 & x < 2 : x + 1; TRUE : x; esac;
INVARSPEC x < 2
INVARSPEC !(f2 & f3)
"""


def test_traces_and_prefixes():
    write("m.smv", MULTI)
    write("m.xml", task_xml([("f1", "0.1"), ("f2", "0.2"), ("f3", "0.3")]))
    args = ["-sa_tridex_task", "m.xml"]
    # -e: one trace per minimal cut set, each executed by execute_traces in a
    # fresh shell; its last state holds the event and exactly the cut set's
    # monitors. The event "x = 2 | (f2 & f3)" has the cut sets {f1}, {f2, f3}.
    for sw in ("", "-i"):
        tag = "traces%s" % (" " + sw if sw else "")
        out, err, rc = run(["set on_failure_script_quits 1", "set sa_tridex 1", "read_model -i m.smv", "go", "go_bmc",
                            "go_zolv",
                            'compute_fault_tree_param %s -e -x out/tr_ "x = 2 | (f2 & f3)"' % sw, "echo REACHED"],
                           args)
        b = blocks(out)
        check("REACHED" in out and len(b) == 2 and b[1][1] == {frozenset(["f1"]), frozenset(["f2", "f3"])},
              tag + ": cut sets", out + err)
        entries = re.split(r"\n(\d+)\) -+\n", out.split("MINIMAL CUT SETS")[1].split("STATISTICS")[0]) \
            if "MINIMAL CUT SETS" in out else []
        for i in range(1, len(entries) // 2 + 1):
            f = os.path.join(base.WORK, "out/tr_fault_cfg_%d.trc" % i)
            check(("\nPrinting example trace for minimal cut set %d:\n\n" % i) in out and os.path.exists(f),
                  tag + ": trace %d written" % i, out + err)
            if not os.path.exists(f):
                continue
            want = set(re.findall(r"_hist_var_\d+_(\w+?)_TRUE = TRUE", entries[2 * i]))
            replay = ["read_model -i m.smv", "go", 'compute_fault_tree "FALSE"', "read_trace " + f,
                      "execute_traces -v", "show_traces -v"]
            if sw:
                replay = ["read_model -i m.smv", "go_zolv", 'compute_fault_tree_zolv_bmc -k 1 "FALSE"',
                          "read_trace " + f, "execute_traces -v -e smt 1", "show_traces -v 1"]
            o2, e2, _ = run(replay, args)
            check(re.search(r"[Ee]xecution completed succ?ess?fully", o2) is not None,
                  tag + ": trace %d executes" % i, o2 + e2)
            last = {}
            for state in o2.split("-> State:")[1:]:
                for name, val in re.findall(r"\n\s+(\S+) = (\S+)", state):
                    last[name] = val
            mon = {re.sub(r"^_hist_var_\d+_(\w+?)_TRUE$", r"\1", k) for k, v in last.items()
                   if k.startswith("_hist_var_") and v == "TRUE"}
            ev = last.get("x") == "2" or (last.get("f2") == "TRUE" and last.get("f3") == "TRUE")
            check(mon == want and ev, tag + ": trace %d ends in its cut set" % i, o2[-3000:] + "\nwant %s" % want)
    # After a parametric run the BDD machine still gives traces: a simulation
    # and an invariant counterexample, both executed.
    # Prime implicants with -e: each trace executes and its last state holds
    # the event and the implicant's literals.
    out, err, rc = run(["set on_failure_script_quits 1", "set sa_tridex 1", "read_model -i m.smv", "go", "go_bmc",
                        'compute_prime_implicants_param -e -x out/pp_ "x = 2 | (f2 & f3)"', "echo REACHED"], args)
    pis = implicants(out) or set()
    check("REACHED" in out and len(pis) == 2, "primes -e: two implicants", out + err)
    body = out.split("PRIME IMPLICANTS")[1].split("STATISTICS")[0] if "PRIME IMPLICANTS" in out else ""
    for i, entry in enumerate(re.split(r"\n\d+\) -+\n", "\n" + body)[1:], 1):
        lits = dict(re.findall(r"(_hist_var_\d+_\w+?_TRUE) = (TRUE|FALSE)", entry))
        f = os.path.join(base.WORK, "out/pp_fault_cfg_%d.trc" % i)
        check(("\nPrinting example trace for prime implicant %d:\n" % i) in out and os.path.exists(f),
              "primes -e: trace %d written" % i, out)
        if not os.path.exists(f):
            continue
        o2, e2, _ = run(["read_model -i m.smv", "go", 'compute_fault_tree "FALSE"', "read_trace " + f,
                         "execute_traces -v", "show_traces -v"], args)
        last = {}
        for state in o2.split("-> State:")[1:]:
            for name, val in re.findall(r"\n\s+(\S+) = (\S+)", state):
                last[name] = val
        ev = last.get("x") == "2" or (last.get("f2") == "TRUE" and last.get("f3") == "TRUE")
        check("execution completed successfully" in o2 and ev and all(last.get(k) == v for k, v in lits.items()),
              "primes -e: trace %d replays into its implicant" % i, o2[-2500:] + "\nwant %s" % lits)
    # The history monitors the BMC-kind commands add must reach the BDD
    # machine too.
    for cmd in ('compute_fault_tree_param "x = 2"', 'compute_fault_tree_bmc -k 3 "x = 2"'):
        out, err, rc = run(["set on_failure_script_quits 1", "read_model -i m.smv", "go", "go_bmc", cmd,
                            "pick_state", "simulate -k 4", "execute_traces -v", "check_invar -n 0",
                            "execute_traces -v", "echo REACHED"], args)
        check("REACHED" in out and "bdd_pick_one_minterm" not in err and "invariant x < 2  is false" in out
              and out.count("execution completed successfully") == 2, "traces: BDD traces after " + cmd, out + err)
    # Two properties: numbered prefixes, one tree each.
    out, err, rc = run(["read_model -i m.smv", "go", "go_bmc", "compute_fault_tree_param -t -x out/p"], args)
    for p in ("p_000", "p_001"):
        check(os.path.exists(os.path.join(base.WORK, "out", p + "gates.txt")), "prefixes: " + p, out + err)
    b = blocks(out)
    check(len(b) == 4 and b[1][1] == {frozenset(["f1"])} and b[3][1] == {frozenset(["f2", "f3"])},
          "prefixes: one tree per property", out + err)


def test_pump_int():
    """Integer variables: -i against
    compute_fault_tree_zolv_bmc at bound 10, past which the breadth-first
    cut sets no longer change; -e traces replayed by the SMT executor end
    below zero with exactly their cut set."""
    import sa_fault_tree_zolv as zolv
    write("pump_int.smv", zolv.PUMP_INT)
    write("pump_int.xml", task_xml([(n, str(float(p))) for n, p in sorted(zolv.PUMP_PROBS.items())]))
    want = minimal(zolv.pump_cut_sets(10))
    check(want == minimal(zolv.pump_cut_sets(14)), "pump_int: the explicit cut sets are complete at 10")
    t = ["-sa_tridex_task", "pump_int.xml"]
    oz, ez, _ = run(["read_model -i pump_int.smv", "go_zolv", 'compute_fault_tree_zolv_bmc -k 10 -t -p -x out/iz_ "level < 0"'], t)
    for sw in ("-i",):
        op, ep, rc = run(["set on_failure_script_quits 1", "set sa_tridex 1", "read_model -i pump_int.smv", "go_zolv",
                          'compute_fault_tree_param %s -t -p -e -x out/ip_ "level < 0"' % sw, "echo REACHED"], t)
        tag = "pump_int %s" % (sw or "(no -i)")
        bp, bz = blocks(op), blocks(oz)
        check("REACHED" in op and len(bp) == 2 and bp[1][1] == want, tag + ": minimal cut sets = explicit",
              op + ep + "\nwant %s" % sorted(map(sorted, want)))
        check(len(bz) >= 1 and bz[-1][1] == want, tag + ": zolv_bmc minimal cut sets = explicit", oz + ez)
        check(prob(op) is not None and prob(op) == prob(oz), tag + ": probability = zolv_bmc", op + oz)
        check(files("out/ip_") == files("out/iz_"), tag + ": tree files = zolv_bmc", op + oz)
        entries = re.split(r"\n(\d+)\) -+\n", op.split("MINIMAL CUT SETS")[1].split("STATISTICS")[0]) \
            if "MINIMAL CUT SETS" in op else []
        for i in range(1, len(entries) // 2 + 1):
            f = os.path.join(base.WORK, "out/ip_fault_cfg_%d.trc" % i)
            check(os.path.exists(f), tag + ": trace %d written" % i, op[-2000:])
            if not os.path.exists(f):
                continue
            cut = set(re.findall(r"(_hist_var_\d+_\w+?_TRUE) = TRUE", entries[2 * i]))
            o2, e2, _ = run(["read_model -i pump_int.smv", "go_zolv", 'compute_fault_tree_zolv_bmc -k 0 "FALSE"',
                             "read_trace " + f, "execute_traces -v -e smt 1", "show_traces -v 1"], t)
            last = {}
            for state in o2.split("-> State:")[1:]:
                for name, val in re.findall(r"\n\s+(\S+) = (\S+)", state):
                    last[name] = val
            got = {k for k, v in last.items() if k.startswith("_hist_var_") and v == "TRUE"}
            check(re.search(r"[Ee]xecution completed succ?ess?fully", o2) is not None and got == cut
                  and int(last.get("level", "0")) < 0, tag + ": trace %d replays into its cut set" % i,
                  o2[-2500:] + e2[-500:] + "\nwant %s" % cut)


def test_edges():
    n = 11
    smv = "MODULE main\nVAR\n" + "".join("  g%d : boolean;\n" % i for i in range(n)) + "ASSIGN\n" + "".join(
        "  init(g%d) := FALSE; next(g%d) := g%d ? TRUE : {FALSE, TRUE};\n" % (i, i, i) for i in range(n))
    write("big.smv", smv)
    write("big.xml", task_xml([("g%d" % i, "0.01") for i in range(n)]))
    out, err, rc = run(["read_model -i big.smv", "go", "go_bmc", 'compute_fault_tree_param "g0"'], ["-sa_tridex_task", "big.xml"])
    b = blocks(out)
    check("\nSkipping intermediate print of minterms\n\n" in out and len(b) == 1 and b[0][1] == {frozenset(["g0"])},
          "edges: large region skips the listing", out + err)
    out, err, rc = run(["read_model -i big.smv", "go", "go_bmc", 'compute_fault_tree_param "g0 & g1"'], ["-sa_tridex_task", "big.xml"])
    b = blocks(out)
    check("Skipping" not in out and len(b) == 2 and b[1][1] == {frozenset(["g0", "g1"])},
          "edges: small region listed", out + err)
    # -N 2 drops the cut set of order 3; without it all three stay (IC3 and
    # SMT IC3). SMT IC3 takes no failure limit: -i -N 2 is refused with a
    # message and the shell goes on.
    ev = "(g0 & g1 & g2) | (g3 & g4) | g5"
    runs = (("", "-N 2", {frozenset(["g3", "g4"]), frozenset(["g5"])}),
            ("", "", {frozenset(["g0", "g1", "g2"]), frozenset(["g3", "g4"]), frozenset(["g5"])}),
            ("-i", "", {frozenset(["g0", "g1", "g2"]), frozenset(["g3", "g4"]), frozenset(["g5"])}))
    for sw, nsw, want in runs:
        out, err, rc = run(["read_model -i big.smv", "go", "go_bmc", "go_zolv",
                            'compute_fault_tree_param %s %s "%s"' % (sw, nsw, ev)], ["-sa_tridex_task", "big.xml"])
        b = blocks(out)
        check(len(b) >= 1 and b[-1][1] == want, "edges: %s %s keeps the cut sets of its order" % (sw, nsw or "no -N"),
              out + err)
    out, err, rc = run(["read_model -i big.smv", "go", "go_bmc", "go_zolv",
                        'compute_fault_tree_param -i -N 2 "%s"' % ev, 'compute_fault_tree_param -N 2 "%s"' % ev,
                        "echo REACHED"], ["-sa_tridex_task", "big.xml"])
    b = blocks(out)
    check("Cardinality bound not yet supported" in err and "REACHED" in out and len(b) >= 1 and "declared" not in err
          and b[-1][1] == runs[0][2], "edges: -i -N 2 refused, the next run answers", out + err)
    # An event no configuration reaches, and one with no failure at all.
    for ev, want in (("FALSE", set()), ("TRUE", {frozenset()})):
        out, err, rc = run(["read_model -i big.smv", "go", "go_bmc", 'compute_fault_tree_param -t "%s"' % ev],
                           ["-sa_tridex_task", "big.xml"])
        b = blocks(out)
        check(len(b) >= 1 and b[-1][1] == want, "edges: event " + ev, out + err)
    write("in.smv", "MODULE main\nIVAR i : boolean;\nVAR f : boolean;\nASSIGN init(f) := FALSE;\n"
          "next(f) := f ? TRUE : {FALSE, TRUE};\n")
    write("in.xml", task_xml([("f", "0.5")]))
    out, err, rc = run(["set on_failure_script_quits 1", "read_model -i in.smv", "go", "go_bmc", 'compute_fault_tree_param "f & i"',
                        "echo REACHED"], ["-sa_tridex_task", "in.xml"])
    check("REACHED" not in out and "state variables only" in err, "edges: event over an input refused", out + err)
    out, err, rc = run(["compute_fault_tree_param -h"])
    check(err.startswith("usage: compute_fault_tree_param [-h]") and "-N NR_FAIL \tlimit" in err, "edges: usage", err)
    out, err, rc = run(["compute_prime_implicants_param -N 2 \"x\""])
    check("Option -N: not handled" in err or "invalid option" in err.lower() or "illegal option" in err.lower()
          or "unknown option" in err.lower(), "edges: prime implicants take no -N", err)


def main():
    def tests(a):
        test_pump()
        test_traces_and_prefixes()
        test_pump_int()
        test_edges()
        test_random(a.models, a.seed)
        test_redundancy()
    return base.suite("sa_ftp_", 8, 127, tests)


if __name__ == "__main__":
    sys.exit(main())
