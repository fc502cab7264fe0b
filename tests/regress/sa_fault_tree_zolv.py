#!/usr/bin/env python3
"""The safety commands on the SMT encoding (compute_fault_tree_zolv_bmc,
compute_fault_isolation_zolv_bmc, compute_fmea_table_zolv_bmc,
compute_fault_detection_zolv_bmc) end to end.

- Random finite rows of the BDD test's family, loaded with go and go_zolv:
  the minimal cut sets and the probability of -k D (D the breadth-first
  depth computed here) equal the BDD route's and the explicit search's.
- Integer rows (an unbounded counter moved by failures and an input) and
  the integer pump: the cut sets equal those of an explicit search over the
  values reachable within -k steps; -M gives every configuration reached.
- Messages and edges in one table: the go_zolv hint, OCAS refusal, -T 2, no
  failure modes, counter_examples off, a negative bound, -N, an LTLSPEC
  given with -n, a single loopback not below the bound, preferred variables.
- -e: each trace file is read back and executed by the SMT trace executor;
  it ends in the event with exactly its cut set's failures; the reused
  traces add no property.
- Isolation, FMEA and detection on a finite fixture against the BDD
  commands and check_ltlspec; the switch tables.

  sa_fault_tree_zolv.py --qorvy PATH [--models N] [--seed S]   (QORVY_SWEEPS: 40 rows of each kind)
"""

import fractions
import itertools
import os
import random
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sa_fault_tree as base  # noqa: E402
import sa_fault_tree_bmc as bmc  # noqa: E402
from sa_fault_tree import blocks, check, minimal, task_xml, write  # noqa: E402
from sa_fault_tree_bmc import run, segments  # noqa: E402


def obs_xml(names):
    return "  <obslist>\n%s  </obslist>\n" % "".join('    <obs name="%s"/>\n' % n.replace("<", "&lt;").replace(">", "&gt;")
                                                    for n in names)


def union_probability(names, probs, mcs):
    """P(some minimal cut set fails entirely), failures independent: exact."""
    total = fractions.Fraction(0)
    for bits in itertools.product([False, True], repeat=len(names)):
        on = {n for n, b in zip(names, bits) if b}
        if any(s <= on for s in mcs):
            p = fractions.Fraction(1)
            for n, b in zip(names, bits):
                p *= probs[n] if b else 1 - probs[n]
            total += p
    return total


# ---- Finite rows: BDD route, SMT route, explicit search ------------------------------

def test_random(models, seed):
    rng = random.Random(seed)
    for idx in range(models):
        m = base.Model(rng, idx)
        tag = "row %d" % idx
        write("r%d.smv" % idx, m.smv())
        write("r%d.xml" % idx, task_xml([(m.names[i], str(float(m.probs[i]))) for i in range(m.n)]))
        cuts = m.cut_sets()
        mcs = minimal(cuts)
        k = bmc.depth(m)
        probs = {"_PROB_" + m.names[i]: float(m.probs[i]) for i in range(m.n)}
        exact = float(base.exact_probability(m, mcs))
        print("%s: %d failure modes, depth %d, %d minimal cut sets" % (tag, m.n, k, len(mcs)))
        results = {}
        cmds = []
        # Under cone_of_influence the search still reads the failures'
        # monitors, which lie outside the event's cone.
        for name, tmpl in (("bdd", 'compute_fault_tree -t -p -S -x {d}/p_ "{tle}"'),
                           ("zolv", 'compute_fault_tree_zolv_bmc -k {k} -t -p -S -x {d}/p_ "{tle}"'),
                           ("zolv_coi", 'compute_fault_tree_zolv_bmc -k {k} -t -p -S -x {d}/p_ "{tle}"')):
            d = os.path.join("out", "r%d" % idx, name)
            os.makedirs(os.path.join(base.WORK, d), exist_ok=True)
            cmds.append((name, d, tmpl.format(d=d, k=k, tle=m.bad_text())))
        pre = ["read_model -i r%d.smv" % idx, "go", "go_zolv"]
        segs, err, _ = segments(pre + [c for _, _, c in cmds[:2]], ["-sa_tridex_task", "r%d.xml" % idx])
        outs = segs[len(pre):len(pre) + 2]
        pre_coi = ["set cone_of_influence 1"] + pre
        segs, err_coi, _ = segments(pre_coi + [cmds[2][2]], ["-sa_tridex_task", "r%d.xml" % idx])
        outs += segs[len(pre_coi):]
        err += err_coi
        check("Internal error" not in err, "%s: no internal error" % tag, err[-3000:])
        for (name, d, cmd), out in zip(cmds, outs):
            detail = cmd + "\n" + out[-3000:] + err[-2000:]
            b = blocks(out)
            check(len(b) == 2, "%s %s: both blocks" % (tag, name), detail)
            if len(b) != 2:
                continue
            check(b[1][1] == mcs, "%s %s: minimal cut sets = explicit" % (tag, name),
                  detail + "\nwant %s" % sorted(map(sorted, mcs)))
            check(b[0][1] <= cuts, "%s %s: cut sets reachable" % (tag, name), detail)
            p = None
            if mcs and frozenset() not in mcs:
                p = bmc.py_probability(os.path.join(base.WORK, d, "fault_probability.py"), probs)
                check(bmc.close(p, exact), "%s %s: probability = exact" % (tag, name), "%r vs %r" % (p, exact))
            results[name] = (b[1][1], p)
        for smt in ("zolv", "zolv_coi"):
            if "bdd" in results and smt in results:
                check(results[smt][0] == results["bdd"][0], "%s: %s minimal cut sets = BDD route" % (tag, smt))
                if results["bdd"][1] is not None:
                    check(bmc.close(results[smt][1], results["bdd"][1]), "%s: %s probability = BDD route" % (tag, smt))


# ---- Integer rows ---------------------------------------------------------------------

class IntModel:
    """Latched failure modes f<i>; x : integer, moved each step by a nominal
    drift, by each active failure and by an input; the event is x past a
    threshold."""

    def __init__(self, rng):
        self.n = rng.randint(2, 4)
        self.names = ["f%d" % i for i in range(self.n)]
        self.x0 = rng.randint(0, 2)
        self.drift = rng.randint(-1, 1)
        self.delta = [rng.choice([-3, -2, -1, 1, 2, 3]) for _ in range(self.n)]
        self.u = rng.choice([0, 1, -1])
        self.up = rng.random() < 0.5
        self.limit = self.x0 + rng.randint(3, 6) if self.up else self.x0 - rng.randint(3, 6)
        self.probs = {n: fractions.Fraction(rng.randint(1, 999), 1000) for n in self.names}

    def tle(self):
        return "x >= %d" % self.limit if self.up else "x <= %d" % self.limit

    def bad(self, x):
        return x >= self.limit if self.up else x <= self.limit

    def smv(self):
        v = ["  %s : boolean;" % n for n in self.names] + ["  x : integer;"]
        a = []
        for n in self.names:
            a += ["  init(%s) := FALSE;" % n, "  next(%s) := %s ? TRUE : {FALSE, TRUE};" % (n, n)]
        step = " + ".join(["%d" % self.drift] + ["(%s ? %d : 0)" % (n, d) for n, d in zip(self.names, self.delta)] +
                          ["(u ? %d : 0)" % self.u])
        a += ["  init(x) := %d;" % self.x0, "  next(x) := x + %s;" % step]
        return "MODULE main\nVAR\n%s\nIVAR\n  u : boolean;\nASSIGN\n%s\n" % ("\n".join(v), "\n".join(a))

    def cut_sets(self, k):
        """The configurations of event states within k steps."""
        layer = {(tuple([False] * self.n), self.x0)}
        cuts = set()
        for t in range(k + 1):
            nxt = set()
            for f, x in layer:
                if self.bad(x):
                    cuts.add(frozenset(n for n, b in zip(self.names, f) if b))
                if t == k:
                    continue
                d = self.drift + sum(dl for dl, b in zip(self.delta, f) if b)
                for u in (0, 1):
                    nx = x + d + (self.u if u else 0)
                    for nf in itertools.product(*[[True] if b else [False, True] for b in f]):
                        nxt.add((tuple(nf), nx))
            layer = nxt
        return cuts


def test_integer(models, seed):
    rng = random.Random(seed + 7)
    for idx in range(models):
        m = IntModel(rng)
        k = rng.randint(3, 6)
        tag = "int row %d" % idx
        write("i%d.smv" % idx, m.smv())
        write("i%d.xml" % idx, task_xml([(n, str(float(p))) for n, p in sorted(m.probs.items())]))
        cuts = m.cut_sets(k)
        mcs = minimal(cuts)
        d = os.path.join("out", "i%d" % idx)
        os.makedirs(os.path.join(base.WORK, d), exist_ok=True)
        cmds = ['compute_fault_tree_zolv_bmc -k %d -t -p -S -x %s/p_ "%s"' % (k, d, m.tle()),
                'compute_fault_tree_zolv_bmc -k %d -M "%s"' % (k, m.tle())]
        pre = ["read_model -i i%d.smv" % idx, "go_zolv"]
        segs, err, _ = segments(pre + cmds, ["-sa_tridex_task", "i%d.xml" % idx])
        out, outm = segs[len(pre)], segs[len(pre) + 1]
        print("%s: %s, -k %d, %d minimal cut sets" % (tag, m.tle(), k, len(mcs)))
        b = blocks(out)
        ok = len(b) == 2
        check(ok, tag + ": both blocks", cmds[0] + "\n" + out[-3000:] + err[-2000:])
        if ok:
            check(b[1][1] == mcs, tag + ": minimal cut sets = explicit search",
                  out[-3000:] + "\nwant %s" % sorted(map(sorted, mcs)))
            check(b[0][1] <= cuts, tag + ": cut sets reachable", out[-3000:])
            if mcs and frozenset() not in mcs:
                p = bmc.py_probability(os.path.join(base.WORK, d, "fault_probability.py"),
                                       {"_PROB_" + n: float(q) for n, q in m.probs.items()})
                exact = float(union_probability(m.names, m.probs, mcs))
                check(bmc.close(p, exact), tag + ": probability = exact", "%r vs %r" % (p, exact))
                got = re.search(r"\nProbability = ([0-9.e+-]+)\n", out)
                # Either rounding at a tie of the third digit (as the BDD oracle).
                check(got is not None and base.printed_as(got.group(1), exact), tag + ": printed probability",
                      out[-1500:])
        bm = blocks(outm)
        # -M: configurations are blocked one by one, so every configuration
        # reached is one entry; no minimisation.
        check(len(bm) == 2 and bm[1][1] == cuts, tag + ": -M lists every configuration reached",
              outm[-3000:] + "\nwant %s" % sorted(map(sorted, cuts)))


# ---- The integer pump: the user's road and the edges ------------------------------------

PUMP_INT = """MODULE main
VAR
  p1_stuck : boolean;
  p2_stuck : boolean;
  v_open : boolean;
  level : integer;
DEFINE
  inflow := (p1_stuck ? 0 : 2) + (p2_stuck ? 0 : 1);
  outflow := v_open ? 4 : 2;
ASSIGN
  init(p1_stuck) := FALSE;
  next(p1_stuck) := p1_stuck ? TRUE : {FALSE, TRUE};
  init(p2_stuck) := FALSE;
  next(p2_stuck) := p2_stuck ? TRUE : {FALSE, TRUE};
  init(v_open) := FALSE;
  next(v_open) := v_open ? TRUE : {FALSE, TRUE};
  init(level) := 3;
  next(level) := level + inflow - outflow;
INVARSPEC level >= 0
LTLSPEC G (level >= 0)
"""

PUMP_PROBS = {"p1_stuck": fractions.Fraction(1, 1000), "p2_stuck": fractions.Fraction(2, 1000),
              "v_open": fractions.Fraction(1, 10000)}


def pump_cut_sets(k):
    """Configurations of the states with level < 0 within k steps."""
    names = ["p1_stuck", "p2_stuck", "v_open"]
    layer = {((False, False, False), 3)}
    cuts = set()
    for t in range(k + 1):
        nxt = set()
        for f, lv in layer:
            if lv < 0:
                cuts.add(frozenset(n for n, b in zip(names, f) if b))
            inflow = (0 if f[0] else 2) + (0 if f[1] else 1)
            outflow = 4 if f[2] else 2
            for nf in itertools.product(*[[True] if b else [False, True] for b in f]):
                nxt.add((nf, lv + inflow - outflow))
        layer = nxt
    return cuts


def pump_files():
    write("pump_int.smv", PUMP_INT)
    write("pump_int.xml", task_xml([(n, str(float(p))) for n, p in sorted(PUMP_PROBS.items())],
                                   obs_xml(["level < 2", "v_open", "p1_stuck | p2_stuck"])))


def test_pump_road():
    pump_files()
    t = ["-sa_tridex_task", "pump_int.xml"]
    os.makedirs(os.path.join(base.WORK, "out"), exist_ok=True)
    # The SAT route's command before the model is flattened refuses its
    # event and leaves the model read (reading the event then replaced it).
    segs, err, _ = segments(["read_model -i pump_int.smv", 'compute_fault_tree_zolv_bmc -k 10 "level < 0"',
                             'compute_fault_tree_bmc -k 3 "level < 0"', "go_zolv",
                             'compute_fault_tree_zolv_bmc -k 10 -t -p -x out/z_ "level < 0"'], t)
    check("SMT model not built. Use the 'go_zolv' command.\n" in err, "pump: the go_zolv hint before go_zolv", err)
    check('"main" undefined' not in err and "flatten" in err, "pump: an event before flattening keeps the model",
          err[-1500:])
    out = segs[4]
    cuts = pump_cut_sets(10)
    mcs = minimal(cuts)
    b = blocks(out)
    check(len(b) == 2 and b[1][1] == mcs and b[0][1] <= cuts, "pump: cut sets = explicit search",
          out[-3000:] + "\nwant %s" % sorted(map(sorted, mcs)))
    exact = float(union_probability(sorted(PUMP_PROBS), PUMP_PROBS, mcs))
    check("\nProbability = %.2e\n" % exact in out, "pump: probability", out[-1500:])
    check("***************  STATISTICS  *************" in out, "pump: statistics", out[-1500:])
    for f in ("z_ft.xml", "z_gates.txt", "z_events.txt"):
        check(os.path.exists(os.path.join(base.WORK, "out", f)), "pump: writes out/" + f)
    # The first command failed: the hint, then no search at all, result 1.
    check(segs[1].count("is false") == 0, "pump: nothing searched before go_zolv", segs[1])
    out, err, _ = run(["set on_failure_script_quits 1", "read_model -i pump_int.smv",
                       'compute_fault_tree_zolv_bmc -k 3 "level < 0"', "echo REACHED"], t)
    check("REACHED" not in out, "pump: before go_zolv the result is 1", out[-500:])
    ocas = ['compute_fault_tree_zolv_bmc -k 3 "level < 0"', "compute_fault_isolation_zolv_bmc -k 3",
            'compute_fmea_table_zolv_bmc -k 3 "level < 0"', "compute_fault_detection_zolv_bmc -k 3 v_open"]
    segs, err, _ = segments(["read_model -i pump_int.smv", "go_zolv"] + ocas, ["-sa_ocas", "-sa_ocas_task", "pump_int.xml"])
    for cmd, out in zip(ocas, segs[2:]):
        check("Command %s not enabled in OCAS mode\n" % cmd.split()[0] in err and "is false" not in out,
              "OCAS mode: %s refused" % cmd.split()[0], out[-500:] + err[-1000:])
    out, err, _ = run(["set on_failure_script_quits 1", "read_model -i pump_int.smv", "go_zolv", ocas[0], "echo REACHED"],
                      ["-sa_ocas", "-sa_ocas_task", "pump_int.xml"])
    check("REACHED" not in out, "OCAS mode: the result is 1", out[-500:] + err[-1000:])


def test_edges():
    pump_files()
    write("none.xml", task_xml([("nosuch", "0.5")]))
    t = ["-sa_tridex_task", "pump_int.xml"]
    pre = ["read_model -i pump_int.smv", "go_zolv"]
    one = {frozenset(["p1_stuck"]), frozenset(["v_open"])}
    cases = [
        # (name, extra before, command, task, (stream, text), minimal cut sets wanted or None)
        ("-T 2", [], 'compute_fault_tree_zolv_bmc -k 10 -T 2 "level < 0"', t,
         ("err", "\nComputed 2 cut sets: exiting\n"), None),
        ("no failure modes", [], 'compute_fault_tree_zolv_bmc -k 3 "level >= 0"', ["-sa_tridex_task", "none.xml"],
         ("err", "\nImplicant with no variables found: exiting\n"), {frozenset()}),
        ("no failure modes warning", [], 'compute_fault_tree_zolv_bmc -k 3 "level >= 0"',
         ["-sa_tridex_task", "none.xml"], ("err", "\nWarning: no failure variables in current model\n"), None),
        ("counter_examples off", ["set counter_examples 0"], 'compute_fault_tree_zolv_bmc -k 7 "level < 0"', t,
         ("out", "-- no further mcs found\n"), one),
        ("negative bound", ["set on_failure_script_quits 1"], 'compute_fault_tree_zolv_bmc -k -1 "level < 0"', t,
         ("err", "Invalid value \"-1\" for option -k\n"), None),
        ("-k 2 no mcs", [], 'compute_fault_tree_zolv_bmc -k 2 "level < 0"', t, ("out", "-- no mcs found\n"),
         minimal(pump_cut_sets(2))),
        ("-N 1", [], 'compute_fault_tree_zolv_bmc -k 4 -N 1 "level < 0"', t, ("out", "-- no mcs found\n"), set()),
        ("-N 2", [], 'compute_fault_tree_zolv_bmc -k 4 -N 2 "level < 0"', t, ("out", "-- no further mcs found\n"),
         minimal(pump_cut_sets(4))),
        ("LTL -n", [], "compute_fault_tree_zolv_bmc -k 7 -n 0", t, ("out", "-- no further mcs found\n"),
         minimal(pump_cut_sets(7))),
        ("LTL -l 3", [], "compute_fault_tree_zolv_bmc -k 5 -l 3 -n 0", t,
         ("err", "\nWarning: problem with bound 3 and loopback 3 is not allowed: skipped\n"), set()),
        ("preferred", ["set verbose_level 2"], 'compute_fault_tree_zolv_bmc -k 1 "level < 0"', t,
         ("err", "Adding preferred variable _hist_var_1_p1_stuck_TRUE at k=1\n"), set()),
        ("usage", [], "compute_fault_tree_zolv_bmc -h", t,
         ("err", "usage: compute_fault_tree_zolv_bmc [-h] [-m| -o file] [-k length] [-l loopback] [-T mcs] [-N NR_FAIL]"),
         None),
    ]
    # The cases without settings of their own share one session (the output
    # of each command apart; the error stream is the session's).
    shared = [c for c in cases if not c[1] and c[3] is t]
    segs, shared_err, _ = segments(pre + [c[2] for c in shared], t)
    shared_out = dict(zip([c[0] for c in shared], segs[len(pre):]))
    for name, extra, cmd, task, (stream, text), sets in cases:
        if name in shared_out:
            out, err = shared_out[name], shared_err
        else:
            out, err, _ = run(extra + pre + [cmd, "echo REACHED"], task)
        where = out if stream == "out" else err
        check(text in where, "edge %s: message" % name, cmd + "\n" + out[-2000:] + err[-1500:])
        if sets is not None:
            b = blocks(out)
            check(len(b) == 2 and b[1][1] == sets, "edge %s: minimal cut sets" % name,
                  cmd + "\n" + out[-2500:] + err[-1000:] + "\nwant %s" % sorted(map(sorted, sets)))
        if name == "negative bound":
            check("REACHED" not in out and "is false" not in out, "edge -k -1: refused with 1, nothing checked", out)
        if name == "-T 2":
            check(out.count("is false\n") == 2, "edge -T 2: two counterexamples", out[-2000:])
        if name == "preferred":
            for i in (1, 2, 3):
                check(re.search(r"Adding preferred variable _hist_var_\d+_%s_TRUE at k=0\n" %
                                ["p1_stuck", "p2_stuck", "v_open"][i - 1], err) is not None,
                      "edge preferred: each monitor at k=0", err[-2000:])
        if name == "LTL -n":
            # The LTL form: the event is the negated LTLSPEC, checked as LTL.
            check("-- specification" in out and "is false\n" in out, "edge LTL -n: LTL checks", out[-2000:])
        if name == "LTL -l 3":
            check("bound 4 and loopback 3" not in err and "bound 2 and loopback 3" in err,
                  "edge -l 3: every bound up to 3 skipped", err[-2000:])


def test_large_and_several():
    # One cut set of 300 failure modes with long names: far past any fixed
    # text buffer (the conjunction is some 25 KB).
    names = ["failure_mode_with_a_rather_long_name_%03d" % i for i in range(300)]
    v = "".join("  %s : boolean;\n" % x for x in names)
    a = "".join("  init(%s) := FALSE;\n  next(%s) := %s ? TRUE : {FALSE, TRUE};\n" % (x, x, x) for x in names)
    write("big.smv", "MODULE main\nVAR\n%s  y : integer;\nASSIGN\n%s  init(y) := 0;\n  next(y) := y + 1;\n" % (v, a))
    write("big.xml", task_xml([(x, "0.5") for x in names]))
    out, err, _ = run(["read_model -i big.smv", "go_zolv",
                       'compute_fault_tree_zolv_bmc -k 2 -t "%s & y >= 1"' % " & ".join(names)],
                      ["-sa_tridex_task", "big.xml"])
    b = blocks(out)
    check(len(b) == 2 and b[1][1] == {frozenset(names)} and "-- no further mcs found\n" in out,
          "large: one cut set of 300 failure modes", out[-1500:] + err[-1000:])
    # Every property of the database (the LTLSPEC in its invariant form):
    # numbered prefixes _000 and _001.
    pump_files()
    cwd = os.path.join(base.WORK, "two")
    os.makedirs(cwd, exist_ok=True)
    out, err, _ = base.run(["read_model -i ../pump_int.smv", "go_zolv", "compute_fault_tree_zolv_bmc -k 7 -t -x p"],
                      ["-sa_tridex_task", "../pump_int.xml"], cwd=cwd)
    check(os.path.exists(os.path.join(cwd, "p_000ft.xml")) and os.path.exists(os.path.join(cwd, "p_001ft.xml")),
          "several: two properties write p_000 and p_001", out[-1500:] + err[-1000:])
    bl = blocks(out)
    want = minimal(pump_cut_sets(7))
    check(len(bl) == 4 and bl[1][1] == want and bl[3][1] == want, "several: both properties analysed", out[-3000:])


def pump_two_step(k):
    """Configurations at t of level < 0 at t and t + 1, t + 1 <= k."""
    names = ["p1_stuck", "p2_stuck", "v_open"]
    layer = {((False, False, False), 3)}
    cuts = set()
    for t in range(k):
        nxt = set()
        for f, lv in layer:
            step = (0 if f[0] else 2) + (0 if f[1] else 1) - (4 if f[2] else 2)
            if lv < 0 and lv + step < 0:
                cuts.add(frozenset(n for n, b in zip(names, f) if b))
            for nf in itertools.product(*[[True] if b else [False, True] for b in f]):
                nxt.add((nf, lv + step))
        layer = nxt
    return cuts


def test_ltl_monitor():
    # An LTLSPEC whose invariant form needs a monitor of next: the search
    # takes the monitor's constraints from the rewritten property's machine.
    write("pump_mon.smv", PUMP_INT.replace("LTLSPEC G (level >= 0)", "LTLSPEC G (level >= 0 | next(level) >= 0)")
          .replace("INVARSPEC level >= 0\n", ""))
    pump_files()
    segs, err, _ = segments(["read_model -i pump_mon.smv", "go_zolv", "compute_fault_tree_zolv_bmc -k 8",
                             "compute_fault_tree_zolv_bmc -k 8 -n 0"], ["-sa_tridex_task", "pump_int.xml"])
    want = minimal(pump_two_step(8))
    for name, out in (("invariant form", segs[2]), ("LTL form", segs[3])):
        b = blocks(out)
        check(len(b) == 2 and b[1][1] == want, "LTL monitor %s: minimal cut sets = explicit" % name,
              out[-3000:] + err[-1000:] + "\nwant %s" % sorted(map(sorted, want)))


# ---- Traces -------------------------------------------------------------------------

def test_traces():
    pump_files()
    t = ["-sa_tridex_task", "pump_int.xml"]
    d = os.path.join("out", "tr")
    os.makedirs(os.path.join(base.WORK, d), exist_ok=True)
    pre = ["set sa_tridex 1", "read_model -i pump_int.smv", "go_zolv"]
    segs, err, _ = segments(pre + ["show_property", 'compute_fault_tree_zolv_bmc -k 8 -e -x %s/ "level < 0"' % d,
                                   "show_property"], t)
    before, out, after = segs[3], segs[4], segs[5]
    nb = len(re.findall(r"\n\d+ :", "\n" + before))
    na = len(re.findall(r"\n\d+ :", "\n" + after))
    check(na == nb + 1 and "!(level < 0)" in after, "traces: only the negated event is added", before + after)
    b = blocks(out)
    if len(b) != 2:
        check(False, "traces: blocks", out[-3000:] + err)
        return
    body = out.split("MINIMAL CUT SETS")[1].split("STATISTICS")[0]
    parts = re.split(r"\n(\d+)\) -+\n", body)
    lengths = []
    for i in range(1, len(b[1][1]) + 1):
        want = set(re.findall(r"(_hist_var_\d+_\w+?_TRUE) = TRUE", parts[2 * i]))
        f = os.path.join(base.WORK, d, "fault_cfg_%d.trc" % i)
        check(os.path.exists(f), "traces: file %d" % i, out[-2000:])
        if not os.path.exists(f):
            continue
        o2, e2, _ = run(pre + ['compute_fault_tree_zolv_bmc -k 0 "FALSE"', "read_trace " + f,
                               "execute_traces -v -e smt 1", "show_traces -v 1"], t)
        check("Trace execution completed succesfully" in o2, "traces: trace %d executes by SMT" % i,
              o2[-2000:] + e2[-1000:])
        states = bmc.trace_states(o2)
        lengths.append(len(states))
        last = states[-1] if states else {}
        got = {n for n, v in last.items() if n.startswith("_hist_var_") and v == "TRUE"}
        check(bool(states) and int(last.get("level", "0")) < 0 and got == want,
              "traces: trace %d ends in the event with exactly its cut set" % i,
              o2[-3000:] + "\nwant %s" % want)
    # FMEA rows with -e: each row's trace replays by SMT and reaches the
    # effect in a state with exactly the row's failures.
    segs, err, _ = segments(pre + ['compute_fmea_table_zolv_bmc -k 8 -N 2 -e -x %s/f_ "level < 0"' % d], t)
    rows = fmea_rows(segs[3])
    check(len(rows) >= 3, "fmea -e: rows", segs[3][-2000:])
    # Orders 1 and 2 both replayed: the first and the last rows.
    for row, _, mode, _ in sorted(rows, key=lambda r: int(r[0]))[:2] + sorted(rows, key=lambda r: int(r[0]))[-1:]:
        want = set(re.findall(r"(_hist_var_\d+_\w+?_TRUE) = TRUE", mode))
        f = os.path.join(base.WORK, d, "f_fmea_trace_%s.trc" % row)
        check(os.path.exists(f), "fmea -e: trace file of row %s" % row)
        if not os.path.exists(f):
            continue
        o2, e2, _ = run(pre + ['compute_fault_tree_zolv_bmc -k 0 "FALSE"', "read_trace " + f,
                               "execute_traces -v -e smt 1", "show_traces -v 1"], t)
        states = bmc.trace_states(o2)
        hit = [s for s in states if int(s.get("level", "0")) < 0 and
               {n for n, v in s.items() if n.startswith("_hist_var_") and v == "TRUE"} == want]
        check("Trace execution completed succesfully" in o2 and bool(hit),
              "fmea -e: row %s trace replays and reaches the effect with its failures" % row, o2[-2500:])
    # Both single failures drain the tank at the same bound: found together.
    check(len(lengths) == 2 and lengths[0] == lengths[1] == 7, "traces: two cut sets of one size at one bound",
          repr(lengths))


# ---- Isolation, FMEA, detection on a finite fixture -----------------------------------

FIX = """MODULE main
VAR
  a : boolean;
  b : boolean;
  c : boolean;
  x : 0..3;
ASSIGN
  init(a) := FALSE;
  next(a) := a ? TRUE : {FALSE, TRUE};
  init(b) := FALSE;
  next(b) := b ? TRUE : {FALSE, TRUE};
  init(c) := FALSE;
  next(c) := c ? TRUE : {FALSE, TRUE};
  init(x) := 0;
  next(x) := case a & b : 3; c : 2; a : 1; TRUE : x; esac;
DEFINE
  alarm := x >= 2;
INVARSPEC x < 3
INVARSPEC x < 2
"""

FIX_OBS = ["alarm", "x = 1", "x >= 1"]


def detection_list(out, names):
    """The observables listed between the two banners."""
    m = re.search(r"FAULT DETECTION MEANS  \*+\n(.*?)\*+  END FAULT DETECTION MEANS", out, re.S)
    return [line for line in m.group(1).split("\n") if line in names] if m else None


def mcs_blocks(out):
    return [s for title, s in blocks(out) if title == "MINIMAL CUT SETS"]


def fmea_rows(out):
    return sorted(re.findall(r"(?m)^(\d+)\t(\d+-\d+)\t([^\t\n]*)\t([^\n]*)$", out))


def test_fixture():
    write("fix.smv", FIX)
    write("fix.xml", task_xml([("a", "0.1"), ("b", "0.2"), ("c", "0.3")], obs_xml(FIX_OBS)))
    t = ["-sa_tridex_task", "fix.xml"]
    os.makedirs(os.path.join(base.WORK, "iso"), exist_ok=True)
    pre = ["read_model -i fix.smv", "go", "go_zolv"]
    cmds = ["compute_fault_isolation -t -p -x iso/b", "compute_fault_isolation_zolv_bmc -k 4 -t -p -x iso/z",
            "compute_fmea_table -N 2 -n 0:1", "compute_fmea_table_zolv_bmc -k 4 -N 2 -n 0:1",
            'compute_fmea_table_zolv_bmc -k 4 -N 2 "x = 3" "alarm" "x >= 0"',
            'compute_fmea_table -N 2 "x = 3" "alarm" "x >= 0"',
            # An effect over next: rewritten over a monitor on both routes.
            'compute_fmea_table_zolv_bmc -k 4 -N 2 "x = 1 & next(x) = 3"', 'compute_fmea_table -N 2 "x = 1 & next(x) = 3"',
            'compute_fmea_table_zolv_bmc -k 4 -N 3 -c "x >= 1" "x = 3"', 'compute_fmea_table -N 3 -c "x >= 1" "x = 3"']
    segs, err, _ = segments(pre + cmds, t)
    iso_b, iso_z, fm_b, fm_z, fm_zw, fm_bw, fm_zn, fm_bn, fm_zc, fm_bc = segs[3:13]
    bb, bz = mcs_blocks(iso_b), mcs_blocks(iso_z)
    check(len(bb) == 3 and bz == bb, "isolation: every tree = compute_fault_isolation's", iso_z[-3000:] + "\n" + repr(bb))
    for n in (1, 2, 3):
        for f in ("ft.xml", "gates.txt", "events.txt"):
            check(os.path.exists(os.path.join(base.WORK, "iso", "z_%d_%s" % (n, f))), "isolation: iso/z_%d_%s" % (n, f))
        zb = os.path.join(base.WORK, "iso", "z_%d_ft.xml" % n)
        bbf = os.path.join(base.WORK, "iso", "b_%d_ft.xml" % n)
        if os.path.exists(zb) and os.path.exists(bbf):
            check(open(zb).read() == open(bbf).read(), "isolation: tree %d file = compute_fault_isolation's" % n)
    for name, got, want in (("-n", fm_z, fm_b), ("next-expr", fm_zw, fm_bw), ("next", fm_zn, fm_bn),
                            ("compact", fm_zc, fm_bc)):
        rz, rb = fmea_rows(got), fmea_rows(want)
        check(rz == rb and rz, "fmea %s: rows = compute_fmea_table's" % name, got[-2500:] + "\n" + want[-2500:])
    # Without the compact rule 8 configurations reach an effect ({a}, {c} and
    # the four sets over them for "x >= 1", {a, b} and {a, b, c} for "x = 3").
    check(0 < len(fmea_rows(fm_zc)) < 8, "fmea -c: redundant rows skipped", fm_zc[-2500:])
    # -N 2 over a, b, c: configurations 1..6 in the recursion's order.
    ids = {(r[1].split("-")[0], r[2]) for r in fmea_rows(fm_zw)}
    want = {"1": "_hist_var_1_a_TRUE = TRUE", "2": "_hist_var_2_b_TRUE = TRUE", "3": "_hist_var_3_c_TRUE = TRUE",
            "4": "_hist_var_2_b_TRUE = TRUE & _hist_var_1_a_TRUE = TRUE",
            "5": "_hist_var_3_c_TRUE = TRUE & _hist_var_1_a_TRUE = TRUE",
            "6": "_hist_var_3_c_TRUE = TRUE & _hist_var_2_b_TRUE = TRUE"}
    check(all(want.get(c) == mode for c, mode in ids) and {c for c, _ in ids} == set(want),
          "fmea: configurations numbered 1..6 in order", repr(sorted(ids)))

    # -L: the observables as LTL events ("F obs") give the trees of the
    # propositional observables.
    write("fixl.xml", task_xml([("a", "0.1"), ("b", "0.2"), ("c", "0.3")], obs_xml(["F (%s)" % o for o in FIX_OBS])))
    segs, err, _ = segments(pre + ["compute_fault_isolation_zolv_bmc -k 4 -L -x iso/l"], ["-sa_tridex_task", "fixl.xml"])
    check(mcs_blocks(segs[3]) == bb and len(bb) == 3, "isolation -L: LTL events give the same trees",
          segs[3][-3000:] + err[-1000:])

    # Detection: each observable against check_ltlspec of the logged formula.
    segs, err, _ = segments(pre + ["set verbose_level 1", "compute_fault_detection_zolv_bmc -k 8 a"], t)
    out = segs[4]
    listed = detection_list(out, FIX_OBS)
    formulas = re.findall(r"\nFormula for fault-detection analysis: '([^']*)'\n", err)
    check(len(formulas) == 3, "detection: one logged formula per observable", err[-2000:])
    verdicts = []
    if formulas:
        vs, e3, _ = segments(pre + ['check_ltlspec -p "%s"' % f for f in formulas], t)
        for f, o in zip(formulas, vs[3:]):
            verdicts.append("is true" in o)
    want = [obs for obs, v in zip(FIX_OBS, verdicts) if v]
    check(listed == want and 0 < len(want) < 3, "detection: list = check_ltlspec verdicts", repr((listed, want)))


def test_detection_delay():
    write("cnt.smv", """MODULE main
VAR
  a : boolean;
  cnt : integer;
ASSIGN
  init(a) := FALSE;
  next(a) := a ? TRUE : {FALSE, TRUE};
  init(cnt) := 0;
  next(cnt) := cnt < 10 ? cnt + 1 : cnt;
""")
    write("cnt.xml", task_xml([("a", "0.1")], obs_xml(["cnt >= 0", "a"])))
    out, err, _ = run(["read_model -i cnt.smv", "go_zolv", "set verbose_level 2",
                       "compute_fault_detection_zolv_bmc -k 12 -d 5 -c cnt"], ["-sa_tridex_task", "cnt.xml"])
    check("Formula for fault-detection analysis: 'G (cnt = 0 -> F ((a) & cnt <= 5.000000))'" in err,
          "detection -d 5 -c cnt: the delay formula", err[-2000:])
    # "cnt >= 0" holds at once; a may never fail (a lasso once cnt stops at 10).
    check(detection_list(out, ("cnt >= 0", "a")) == ["cnt >= 0"], "detection -d: the list", out[-2000:])


def test_switches():
    pump_files()
    t = ["-sa_tridex_task", "pump_int.xml"]
    pre = ["read_model -i pump_int.smv", "go_zolv"]
    cases = [
        ("compute_fault_isolation_zolv_bmc -k x", "err", "Option -k: invalid number error\n"),
        ("compute_fault_isolation_zolv_bmc -k x", "err", "usage: compute_fault_isolation_zolv_bmc [-h]"),
        ("compute_fault_isolation_zolv_bmc -l x", "err", "Option -l: invalid number error\n"),
        ("compute_fault_isolation_zolv_bmc -l 3 -k 2", "err", "Options -k -l: invalid numbers error\n"),
        ("compute_fault_isolation_zolv_bmc -o o1.txt -m", "err", "usage: compute_fault_isolation_zolv_bmc"),
        ("compute_fault_isolation_zolv_bmc -m -o o1.txt", "err", "usage: compute_fault_isolation_zolv_bmc"),
        ("compute_fault_isolation_zolv_bmc -T -1", "err", "Option -T: number must be positive\n"),
        ("compute_fault_isolation_zolv_bmc -S", "err", "Option -S requires -p\n"),
        ("compute_fault_isolation_zolv_bmc -k -1", "err", "Error: the bound must be at least 0\n"),
        ("compute_fmea_table_zolv_bmc -N 0 \"v_open\"", "err", "Option -N: number must be positive\n"),
        ("compute_fmea_table_zolv_bmc", "err", "List of properties is missing\n"),
        ("compute_fmea_table_zolv_bmc -n 0 \"v_open\"", "err", "Option -n cannot be used with properties list\n"),
        ("compute_fmea_table_zolv_bmc -k -1 \"v_open\"", "err", "Error: the bound must be at least 0\n"),
        ("compute_fault_detection_zolv_bmc -d 5 \"v_open\"", "err",
         "Error: A detection delay was specified but no delay counter variable.\n"),
        ("compute_fault_detection_zolv_bmc -c level", "err",
         "Error: A delay counter variable was specified but no bound for the detection delay.\n"),
        ("compute_fault_detection_zolv_bmc -d 5 -c level v_open", "err",
         "Error: Either a delay counter or a \"next-expr\" have to be specified, but not both.\n"),
        ("compute_fault_detection_zolv_bmc -d -2 -c level", "err",
         "Error: detection delay bound must be non-negative.\n"),
        ("compute_fault_detection_zolv_bmc -d 1 -d 2 -c level", "err",
         "Error: parameter '-d' defined more than once.\n"),
        ("compute_fault_detection_zolv_bmc -k -1 v_open", "err", "Error: the bound must be at least 0\n"),
    ]
    script = []
    for c, _, _ in cases:
        script += [c, "echo " + bmc.MARK]
    out, err, _ = run(pre + script, t)
    for c, stream, text in cases:
        check(text in (out if stream == "out" else err), "switch: %s" % c, err[-1500:])
    out, err, _ = run(pre + ["compute_fault_isolation_zolv_bmc -k 7 -o iso_out.txt"], t)
    check("Output to file: iso_out.txt\n" in out and os.path.exists(os.path.join(base.WORK, "iso_out.txt")) and
          "MINIMAL CUT SETS" in open(os.path.join(base.WORK, "iso_out.txt")).read(),
          "switch: -o writes the output to the file", out[-1000:])
    # A huge bound of the detection delay: the formula text grows.
    out, err, _ = run(pre + ["set verbose_level 1", "compute_fault_detection_zolv_bmc -k 1 -d 1e30 -c level"], t)
    check(re.search(r"F \(\(level < 2\) & level <= 1000000000000000019884624838656\.000000\)\)'", err) is not None,
          "detection: a delay bound of 1e30 is formatted whole", err[-1500:])


def main():
    def tests(a):
        if os.environ.get("QORVY_SWEEPS"):
            a.models = max(a.models, 40)
        test_pump_road()
        test_edges()
        test_large_and_several()
        test_ltl_monitor()
        test_traces()
        test_fixture()
        test_detection_delay()
        test_switches()
        test_random(a.models, a.seed)
        test_integer(a.models, a.seed)
    return base.suite("sa_zolv_", 4, 122, tests, out=False)


if __name__ == "__main__":
    sys.exit(main())
