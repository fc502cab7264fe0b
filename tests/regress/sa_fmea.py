#!/usr/bin/env python3
"""compute_fmea_table and compute_fault_isolation end to end, against
answers computed here by other means.

- FMEA rows: on the pump model and on random models (the generator and the
  breadth-first search over (state, history vector) of sa_fault_tree.py),
  the rows are exactly the pairs (configuration of exactly k active
  failures, effect reachable under it), numbered across orders in the
  order {a, b}, {a, c}, {b, c}; unreachable configurations keep their
  number. The table file is read back. "-c" is checked against the
  compact rule recomputed from the explicit rows; "-n" effects (one index
  or an index list) are the negated INVAR properties.
- "-e": every row's trace file is read back and executed by execute_traces
  in a fresh shell and ends where the row's effect holds with exactly the
  row's failures (pump and three random models); dynamic rows' traces
  also meet the failures in the row's order.
- Dynamic and static tables with effects over inputs or next, against the
  explicit steps of the (state, history) graph; the static rows' -e traces,
  built on the machine of the effect's monitors, replayed.
- The switch table and the frame's messages.
- Fault isolation: one tree per observable, each equal to the tree that
  compute_fault_tree -t -p writes for that observable; a bad observable is
  reported and the rest still computed, with result 1.

  sa_fmea.py --qorvy PATH [--models N] [--seed S]
"""

import fractions
import itertools
import os
import random
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sa_fault_tree as ft  # noqa: E402

check = ft.check


def run(lines, args=()):
    return ft.run(lines, args)


def write(name, text):
    return ft.write(name, text)


def read(name):
    with open(os.path.join(ft.WORK, name)) as f:
        return f.read()


HEADER = "Ident. number\tEntry ID\tFailure Mode\tFailure effects\n"
ROW = re.compile(r"^(\d+)\t(\d+)-(\d+)\t(.*)\t(.*)$")


def rows_of(text):
    """(row, configuration, effect, failure set) of each table row; failure
    names are the task-file names (file form) or monitor names mapped back."""
    got = []
    for line in text.splitlines():
        m = ROW.match(line)
        if not m:
            continue
        names = frozenset(re.sub(r"^_hist_var_\d+_(.*)_TRUE$", r"\1", t.split(" = ")[0])
                          for t in m.group(4).split(" & "))
        got.append((int(m.group(1)), int(m.group(2)), int(m.group(3)), names))
    return got


def expected_rows(names, n_max, effect_sets, reach, compact=False):
    """The table as defined, from explicit sets: effect_sets[j] holds
    the history vectors of reachable states of effect j, reach those of all
    reachable states."""
    rows, unreachable, row, cfg = [], 0, 0, 0
    listed = [[] for _ in effect_sets]  # (order, set) per effect
    for k in range(1, n_max + 1):
        for combo in itertools.combinations(names, k):
            cfg += 1
            c = frozenset(combo)
            if c not in reach:
                unreachable += 1
                continue
            for j, es in enumerate(effect_sets):
                if compact and k > 1:
                    subs = [s for (o, s) in listed[j] if o < k and s <= c]
                    if subs and frozenset().union(*subs) != c:
                        continue
                if c in es:
                    row += 1
                    rows.append((row, cfg, j + 1, c))
                    listed[j].append((k, c))
    return rows, unreachable


def banner_ok(out, n):
    want = ("\n-- fmea table for fault configurations with order %d\n" % n +
            "*********************************   FMEA TABLE  *********************************\n" + HEADER)
    orders = all("\nComputing FMEA table, fault configurations with order %d ...\n\n" % k in out for k in range(1, n + 1))
    return want in out and orders and out.rstrip().endswith(
        "*******************************  END FMEA TABLE  *******************************")


def explicit(m, bad):
    keep = m.bad
    m.bad = bad
    try:
        return m.cut_sets()
    finally:
        m.bad = keep


# ---- The pump ---------------------------------------------------------------------

PUMP_XML_OBS = '  <obslist>\n    <obs name="flow"/>\n    <obs name="!flow"/>\n  </obslist>\n'
PUMP_FMS = [("p1_stuck", "0.001"), ("p2_stuck", "0.002"), ("v_open", "0.0001")]


def test_pump():
    write("pump.smv", ft.PUMP + "CTLSPEC AG flow\n")
    write("pump.xml", ft.task_xml(PUMP_FMS, PUMP_XML_OBS))
    args = ["-sa_tridex_task", "pump.xml"]
    out, err, rc = run(["set on_failure_script_quits 1", "read_model -i pump.smv", "go",
                        'compute_fmea_table -N 2 -t -x out/ "!flow" "p1_stuck & v_open"', "echo REACHED"], args)
    check("REACHED" in out, "pump fmea: status 0", out + err)
    check(banner_ok(out.split("REACHED")[0], 2), "pump fmea: banners", out)
    names = ["p1_stuck", "p2_stuck", "v_open"]
    # !flow needs v_open or both pumps; the second effect exactly its two failures.
    subsets = [frozenset(c) for k in range(4) for c in itertools.combinations(names, k)]
    eff1 = {s for s in subsets if "v_open" in s or {"p1_stuck", "p2_stuck"} <= s}
    eff2 = {s for s in subsets if {"p1_stuck", "v_open"} <= s}
    want, _ = expected_rows(names, 2, [eff1, eff2], set(subsets))
    check(rows_of(out) == want, "pump fmea: printed rows", out + "\nwant %s" % want)
    text = read("out/fmea_table.txt")
    check(text.startswith(HEADER) and rows_of(text) == want, "pump fmea: table file rows", text)
    check(all("_hist_var" not in l for l in text.splitlines()), "pump fmea: file form names", text)
    pos = [out.find('Evaluating fault configuration "%s"' % s) for s in (
        "_hist_var_3_v_open_TRUE = FALSE & _hist_var_2_p2_stuck_TRUE = TRUE & _hist_var_1_p1_stuck_TRUE = TRUE",
        "_hist_var_3_v_open_TRUE = TRUE & _hist_var_2_p2_stuck_TRUE = FALSE & _hist_var_1_p1_stuck_TRUE = TRUE",
        "_hist_var_3_v_open_TRUE = TRUE & _hist_var_2_p2_stuck_TRUE = TRUE & _hist_var_1_p1_stuck_TRUE = FALSE")]
    check(all(p >= 0 for p in pos) and pos == sorted(pos), "pump fmea: order {a,b}, {a,c}, {b,c}", out)

    # -n: the negation of the INVAR property is the effect; a CTL index fails.
    out2, err2, _ = run(["read_model -i pump.smv", "go", "compute_fmea_table -N 2 -n 1"], args)
    check(rows_of(out2) == expected_rows(names, 2, [eff1], set(subsets))[0], "pump fmea: -n 1 rows = !flow rows", out2 + err2)
    # An index list: the effects are the negations of INVARSPECs 1, 3 and 4, in that order.
    write("pump_n.smv", ft.PUMP + "INVARSPEC !v_open\nINVARSPEC !p1_stuck\nINVARSPEC !(p1_stuck & p2_stuck)\n"
          "INVARSPEC !p2_stuck\n")
    outn, errn, _ = run(["read_model -i pump_n.smv", "go", "compute_fmea_table -N 2 -n 1:3-4"], args)
    eff_v = {s for s in subsets if "v_open" in s}
    eff_12 = {s for s in subsets if {"p1_stuck", "p2_stuck"} <= s}
    eff_2 = {s for s in subsets if "p2_stuck" in s}
    wantn, _ = expected_rows(names, 2, [eff_v, eff_12, eff_2], set(subsets))
    check(rows_of(outn) == wantn and banner_ok(outn, 2), "pump fmea: -n 1:3-4 rows = the three negated INVARSPECs",
          outn + errn + "\nwant %s" % wantn)
    out3, err3, _ = run(["set on_failure_script_quits 1", "read_model -i pump.smv", "go",
                         "compute_fmea_table -n 0", "echo REACHED"], args)
    check("REACHED" not in out3 and "but type" in err3 and "FMEA TABLE" not in out3, "pump fmea: CTL index refused",
          out3 + err3)

    # An unreachable configuration keeps its number: the two pumps never fail together.
    write("pump_x.smv", ft.PUMP + "INVAR !(p1_stuck & p2)\n")
    out7, err7, _ = run(["read_model -i pump_x.smv", "go", 'compute_fmea_table -N 3 "!flow"'], args)
    reach_x = {s for s in subsets if not {"p1_stuck", "p2_stuck"} <= s}
    want7, unr7 = expected_rows(names, 3, [eff1 & reach_x], reach_x)
    check(rows_of(out7) == want7 and unr7 == 2 and out7.count("is unreachable, skipped!\n") == 2 and
          'Warning: fault configuration "_hist_var_3_v_open_TRUE = FALSE & _hist_var_2_p2_stuck_TRUE = TRUE & '
          '_hist_var_1_p1_stuck_TRUE = TRUE" is unreachable, skipped!\n' in out7,
          "pump fmea: unreachable configuration keeps its number", out7 + err7 + "\nwant %s" % want7)

    # Compact: {p1} and {p2} have no row for !flow, so {p1, p2} is still evaluated;
    # "p1_stuck": {p1} has a row, {p2} none, so {p1, p2} is skipped.
    out4, err4, _ = run(["read_model -i pump.smv", "go", 'compute_fmea_table -c -N 3 "!flow" "p1_stuck"'], args)
    eff_p1 = {s for s in subsets if "p1_stuck" in s}
    wantc, _ = expected_rows(names, 3, [eff1, eff_p1], set(subsets), compact=True)
    check(rows_of(out4) == wantc, "pump fmea: compact rows", out4 + err4 + "\nwant %s" % wantc)
    check(not any(r[3] == frozenset(["p1_stuck", "p2_stuck"]) and r[2] == 2 for r in rows_of(out4)),
          "pump fmea: compact skips {p1, p2} for p1_stuck", out4)
    out5, err5, _ = run(["read_model -i pump.smv", "go", "set sa_fmea_compact 1", 'compute_fmea_table -N 3 "!flow" "p1_stuck"'],
                        args)
    check(rows_of(out5) == wantc, "pump fmea: sa_fmea_compact", out5 + err5)

    # Traces: each row's trace file is replayed by the trace executor and
    # ends where the row's effect holds with exactly the row's failures.
    effects = ["!flow", "p1_stuck & v_open"]
    holds = [lambda v: v.get("flow") == "FALSE",
             lambda v: v.get("p1_stuck") == "TRUE" and v.get("v_open") == "TRUE"]
    out6, err6, _ = run(["set sa_tridex 1", "read_model -i pump.smv", "go",
                         'compute_fmea_table -N 2 -e -x out/pe_ "%s" "%s"' % tuple(effects)], args)
    rows6 = rows_of(out6)
    check(rows6 == expected_rows(names, 2, [eff1, eff2], set(subsets))[0], "pump fmea -e: rows", out6 + err6)
    replay_fmea_traces("pump fmea -e", "pump.smv", args, "out/pe_", rows6, holds)


def trace_states(text):
    """The states of the trace printed last, each with every value so far."""
    states, cur = [], {}
    for part in text.split("-> State:")[1:]:
        cur = dict(cur)
        for name, val in re.findall(r"\n\s+(\S+) = (\S+)", part):
            cur[name] = val
        states.append(cur)
    return states


def replay_fmea_traces(tag, smv, args, prefix, rows, holds):
    """Each row's trace file, read back and executed in a fresh shell, must
    end in a state where the row's effect holds (holds[effect - 1] of the
    last state's values) and exactly the row's failures have occurred."""
    for row, _, effect, failures in rows:
        order = None
        if isinstance(failures, tuple):
            # A dynamic row: the failures must first occur in this order.
            order, failures = failures, frozenset(failures)
        f = os.path.join(ft.WORK, "%sfmea_trace_%d.trc" % (prefix, row))
        if not os.path.exists(f):
            check(False, "%s: trace file of row %d" % (tag, row))
            continue
        o2, e2, _ = run(["read_model -i " + smv, "go", 'compute_fault_tree "FALSE"', "read_trace " + f,
                         "execute_traces -v", "show_traces -v"], args)
        states = trace_states(o2.split("execution completed successfully")[-1])
        last = states[-1] if states else {}
        got = frozenset(re.sub(r"^_hist_var_\d+_(.*)_TRUE$", r"\1", n) for n, v in last.items()
                        if n.startswith("_hist_var_") and v == "TRUE")
        check("execution completed successfully" in o2 and bool(states) and holds[effect - 1](last) and
              got == failures, "%s: row %d trace replays to its effect with its failures" % (tag, row),
              o2[-3000:] + e2 + "\nwant %s" % sorted(failures))
        if order is not None:
            first = {}
            for i, st in enumerate(states):
                for n, v in st.items():
                    mm = re.match(r"^_hist_var_\d+_(.*)_TRUE$", n)
                    if mm and v == "TRUE" and mm.group(1) not in first:
                        first[mm.group(1)] = i
            steps = [first.get(f, -1) for f in order]
            check(all(a < b for a, b in zip(steps, steps[1:])) and min(steps) >= 0,
                  "%s: row %d trace meets the failures in the row's order" % (tag, row),
                  o2[-3000:] + "\norder %s, first steps %s" % (order, steps))
    extra = os.path.join(ft.WORK, "%sfmea_trace_%d.trc" % (prefix, len(rows) + 1))
    check(not os.path.exists(extra), "%s: one trace file per row" % tag)


# ---- Random models ----------------------------------------------------------------

def test_random(models, seed):
    rng = random.Random(seed)
    for idx in range(models):
        m = ft.Model(rng, idx)
        tag = "fmea row %d" % idx
        write("f%d.smv" % idx, m.smv())
        write("f%d.xml" % idx, ft.task_xml([(m.names[i], "0.01") for i in range(m.n)]))
        reach = explicit(m, [[]])
        second = [[m.rand_atom(rng, False, 0.0)]]
        effects = [m.bad_text(), " | ".join("(" + " & ".join(m.atom_text(a) for a in c) + ")" for c in second)]
        sets = [m.cut_sets(), explicit(m, second)]
        n_max = min(m.n, 3)
        compact = idx % 3 == 2
        cmd = 'compute_fmea_table %s-N %d -t -x out/f%d_ "%s" "%s"' % ("-c " if compact else "", n_max, idx,
                                                                        effects[0], effects[1])
        out, err, rc = run(["read_model -i f%d.smv" % idx, "go", cmd], ["-sa_tridex_task", "f%d.xml" % idx])
        want, unreachable = expected_rows(m.names, n_max, sets, reach, compact)
        detail = m.smv() + "\n" + cmd + "\n" + out + err + "\nwant %s" % want
        print("%s: %d failure modes, %d rows, %d unreachable%s" % (tag, m.n, len(want), unreachable,
                                                                 ", compact" if compact else ""))
        check(banner_ok(out, n_max), tag + ": banners", detail)
        check(rows_of(out) == want, tag + ": printed rows = explicit pairs", detail)
        check(out.count("is unreachable, skipped!") == unreachable, tag + ": unreachable configurations", detail)
        text = read("out/f%d_fmea_table.txt" % idx)
        check(text.startswith(HEADER) and rows_of(text) == want, tag + ": table file", detail + text)
        if idx < 3:
            # -e on a few models: every row's trace replays to its effect.
            n_e = min(m.n, 2)
            cmd_e = 'compute_fmea_table -N %d -e -x out/fe%d_ "%s" "%s"' % (n_e, idx, effects[0], effects[1])
            out_e, err_e, _ = run(["set sa_tridex 1", "read_model -i f%d.smv" % idx, "go", cmd_e],
                                  ["-sa_tridex_task", "f%d.xml" % idx])
            rows_e = rows_of(out_e)
            check(rows_e == expected_rows(m.names, n_e, sets, reach)[0], tag + " -e: rows", out_e + err_e)

            def holds_in(dnf):
                def f(v):
                    fm = [v.get(nm) == "TRUE" for nm in m.names]
                    xs = [int(v.get("x%d" % j, "-1")) for j in range(m.nx)]
                    return any(all(m.holds(a, fm, xs) for a in c) for c in dnf)
                return f
            replay_fmea_traces(tag + " -e", "f%d.smv" % idx, ["-sa_tridex_task", "f%d.xml" % idx], "out/fe%d_" % idx,
                               rows_e, [holds_in(m.bad), holds_in(second)])


# ---- Switches and frame -----------------------------------------------------------

def test_switches():
    args = ["-sa_tridex_task", "pump.xml"]
    usage = "usage: compute_fmea_table"
    cases = [
        # (command, error text expected, usage expected)
        ('compute_fmea_table -N x "!flow"', "Option -N: invalid number error\n", True),
        ('compute_fmea_table -N 0 "!flow"', "Option -N: number must be positive\n", True),
        ("compute_fmea_table -n 0 -n 0", None, True),
        ('compute_fmea_table -n 0 "!flow"', "Option -n cannot be used with properties list\n", False),
        ("compute_fmea_table", "List of properties is missing\n", True),
        ('compute_fmea_table -m -o x.txt "!flow"', None, True),
        ('compute_fmea_table -o x.txt -m "!flow"', None, True),
        ('compute_fmea_table -h', None, True),
        ('compute_fmea_table -c -d "!flow"', "Error: options -d and -c are mutually incompatible\n", False),
    ]
    for cmd, msg, want_usage in cases:
        out, err, rc = run(["set on_failure_script_quits 1", "read_model -i pump.smv", "go", cmd, "echo REACHED"], args)
        check("REACHED" not in out, cmd + ": returns 1", out + err)
        if msg is not None:
            check(msg in out + err, cmd + ": message", out + err)
        check((usage in err) == want_usage, cmd + ": usage %s" % want_usage, err)
        check("FMEA TABLE" not in out, cmd + ": no table", out)
    for name, extra in (("compute_fmea_table", ' "!flow"'), ("compute_fault_isolation", "")):
        out, err, rc = run(["set on_failure_script_quits 1", "read_model -i pump.smv", "go", "set sa_ocas 1",
                            name + extra, "echo REACHED"], args)
        check("Command %s not enabled in OCAS mode\n" % name in err and "REACHED" not in out, name + ": OCAS refusal",
              out + err)
    for cmd, msg, want_usage in (("compute_fault_isolation -S", "Option -S requires -p\n", False),
                                 ("compute_fault_isolation -t flow", None, True),
                                 ("compute_fault_isolation -m -o x.txt", None, True)):
        out, err, rc = run(["set on_failure_script_quits 1", "read_model -i pump.smv", "go", cmd, "echo REACHED"], args)
        check("REACHED" not in out, cmd + ": returns 1", out + err)
        if msg is not None:
            check(msg in err, cmd + ": message", err)
        check(("usage: compute_fault_isolation" in err) == want_usage, cmd + ": usage", err)
    # A long prefix is a file name like any other: the open error, no exit.
    long_prefix = "out/" + "p" * 3000
    out, err, rc = run(["read_model -i pump.smv", "go", 'compute_fmea_table -t -x %s "!flow"' % long_prefix,
                        "echo AFTER"], args)
    check("Error opening file" in err and "AFTER" in out and rc == 0, "long prefix: open error, shell goes on",
          out[-500:] + err[-500:])


# ---- Fault isolation --------------------------------------------------------------

def tree_files(prefix):
    got = {}
    for suffix in ("ft.xml", "gates.txt", "events.txt"):
        path = os.path.join(ft.WORK, prefix + suffix)
        got[suffix] = open(path).read() if os.path.exists(path) else None
    return got


def test_isolation():
    obs = ["flow", "!flow", "v_open | p2_stuck"]
    write("iso.xml", ft.task_xml(PUMP_FMS, "  <obslist>\n%s  </obslist>\n" %
                                 "".join('    <obs name="%s"/>\n' % o for o in obs)))
    args = ["-sa_tridex_task", "iso.xml"]
    out, err, rc = run(["set on_failure_script_quits 1", "read_model -i pump.smv", "go",
                        "compute_fault_isolation -t -p -x out/iso", "echo REACHED"], args)
    check("REACHED" in out, "isolation: status 0", out + err)
    # Exact probabilities of the three trees, from their minimal cut sets.
    from fractions import Fraction as F
    p1, p2, pv = F(1, 1000), F(2, 1000), F(1, 10000)
    exact = [F(1), pv + p1 * p2 - pv * p1 * p2, pv + p2 - pv * p2]
    got_p = re.findall(r"\nProbability = (\S+)\n", out)
    check(got_p == ["%.2e" % float(x) for x in exact], "isolation: probabilities %s" % got_p, out[-3000:])
    for n, o in enumerate(obs, 1):
        ref = "out/ref%d_" % n
        rout, rerr, _ = run(["read_model -i pump.smv", "go", 'compute_fault_tree -t -p -x %s "%s"' % (ref, o)], args)
        got, want = tree_files("out/iso_%d_" % n), tree_files(ref)
        check(want["ft.xml"] is not None and got == want, "isolation: tree %d equals compute_fault_tree's" % n,
              str(got)[:1500] + "\n" + str(want)[:1500] + rout + rerr)
    # A bad observable: reported, the next one still computed, result 1.
    write("iso_bad.xml", ft.task_xml(PUMP_FMS, '  <obslist>\n    <obs name="((("/>\n    <obs name="!flow"/>\n'
                                     '  </obslist>\n'))
    out, err, rc = run(["set on_failure_script_quits 1", "read_model -i pump.smv", "go",
                        "compute_fault_isolation -t -x out/bad", "echo REACHED"], ["-sa_tridex_task", "iso_bad.xml"])
    check("Parsing error in compute_fault_isolation function\n" in err, "isolation: parse message", err)
    check(os.path.exists(os.path.join(ft.WORK, "out", "bad_2_gates.txt")), "isolation: next observable computed", out + err)
    check("REACHED" not in out, "isolation: a failed observable fails the command", out + err)
    # No observable: nothing printed, result 0.
    write("iso_none.xml", ft.task_xml(PUMP_FMS))
    out, err, rc = run(["set on_failure_script_quits 1", "read_model -i pump.smv", "go",
                        "echo BEFORE", "compute_fault_isolation -t", "echo REACHED"], ["-sa_tridex_task", "iso_none.xml"])
    check("REACHED" in out and out.split("BEFORE")[1].strip() == "REACHED" and err == "", "isolation: empty list",
          out + err)


# ---- Fault detection --------------------------------------------------------------

def successors(m, fst, xs):
    """Successor states (failure values, counters) of the model, without inputs."""
    out = set()
    nxs = []
    for j in range(m.nx):
        val = xs[j]
        for atoms, v in m.rules[j]:
            if all(m.holds(a, fst, xs) for a in atoms):
                val = v
                break
        nxs.append(val)
    for nvals in itertools.product(*[[True] if f else [False, True] for f in fst]):
        out.add((tuple(nvals), tuple(nxs)))
    return out


def detection_expected(m, config, observables):
    """Observables o with: every reachable state of the configuration
    satisfies AF o (least fixpoint over the explicit graph)."""
    init = (tuple([False] * m.n), tuple(m.xinit))
    seen, todo = {init}, [init]
    while todo:
        s = todo.pop()
        for t in successors(m, *s):
            if t not in seen:
                seen.add(t)
                todo.append(t)
    R = [s for s in seen if config(s)]
    if not R:
        return None
    got = []
    for name, pred in observables:
        af = {s for s in seen if pred(s)}
        changed = True
        while changed:
            changed = False
            for s in seen:
                if s not in af and all(t in af for t in successors(m, *s)):
                    af.add(s)
                    changed = True
        if all(s in af for s in R):
            got.append(name)
    return got


def detection_block(out):
    m = re.search(r"\*+  FAULT DETECTION MEANS  \*+\nEvaluating fault configuration \"[^\n]*\"\.\n\n(.*?)\*+  END FAULT "
                  r"DETECTION MEANS", out, re.S)
    return None if m is None else [l for l in m.group(1).splitlines() if l]


def test_detection(models, seed):
    rng = random.Random(seed)
    done = 0
    while done < models:
        m = ft.Model(rng, done)
        m.kinds = ["var" if k == "input" else k for k in m.kinds]
        tag = "detection %d" % done
        done += 1
        cfg_on = [rng.random() < 0.4 for _ in range(m.n)]
        # A failure of the configuration (latched, so detected), a counter
        # value and a random atom.
        atoms = [("f", rng.choice([i for i in range(m.n) if cfg_on[i]] or [0]), True),
                 m.rand_atom(rng, False, 0.0), m.rand_atom(rng, False, 0.5)]
        obs = [(m.atom_text(a), (lambda a: lambda s: m.holds(a, s[0], s[1]))(a)) for a in atoms]
        cfg_text = " & ".join(("" if on else "!") + m.names[i] for i, on in enumerate(cfg_on))
        write("d%d.smv" % done, m.smv())
        write("d%d.xml" % done, ft.task_xml([(nm, "0.01") for nm in m.names], "  <obslist>\n%s  </obslist>\n" %
                                            "".join('    <obs name="%s"/>\n' % o for o, _ in obs)))
        cmd = 'compute_fault_detection -t -x out/d%d_ "%s"' % (done, cfg_text)
        out, err, rc = run(["read_model -i d%d.smv" % done, "go", cmd], ["-sa_tridex_task", "d%d.xml" % done])
        want = detection_expected(m, lambda s: list(s[0]) == cfg_on, obs)
        detail = m.smv() + cmd + "\n" + out + err + "\nwant %s" % want
        print("%s: %d failure modes, %s" % (tag, m.n, "unreachable" if want is None else "%d detected" % len(want)))
        if want is None:
            check('Warning: fault configuration "' in out and "is unreachable, skipped!\n" in out and
                  "END FAULT DETECTION MEANS" in out, tag + ": unreachable", detail)
            continue
        check(detection_block(out) == want, tag + ": detection means = explicit AF", detail)
        text = read("out/d%d_detection_means.txt" % done)
        check(text == "*********************************  FAULT DETECTION MEANS  *********************************\n" +
              "".join(w + "\n" for w in want), tag + ": detection file", detail + text)


def test_detection_pump():
    obs = ["flow", "!flow", "p1_stuck"]
    write("det.xml", ft.task_xml(PUMP_FMS, "  <obslist>\n%s  </obslist>\n" % "".join('    <obs name="%s"/>\n' % o
                                                                                     for o in obs)))
    args = ["-sa_tridex_task", "det.xml"]
    for cfg in ("p1_stuck & !p2_stuck & !v_open", "p1_stuck & p2_stuck & !v_open", "!p1_stuck & v_open"):
        out, err, rc = run(["read_model -i pump.smv", "go", 'compute_fault_detection "%s"' % cfg] +
                           ["check_ctlspec -p \"AG ((%s) -> AF (%s))\"" % (cfg, o) for o in obs], args)
        got = detection_block(out)
        verdicts = re.findall(r"-- specification .* is (true|false)", out)
        check(got is not None and len(verdicts) == 3 and
              [o for o, v in zip(obs, verdicts) if v == "true"] == got, "detection pump %s: = check_ctlspec" % cfg,
              out + err)
    # A configuration no reachable state has: the warning and the end banner.
    write("pump_x.smv", ft.PUMP + "INVAR !(p1_stuck & p2)\n")
    out, err, rc = run(["read_model -i pump_x.smv", "go", 'compute_fault_detection -t -x out/dx_ "p1_stuck & p2_stuck"'],
                       args)
    check('Warning: fault configuration "(p1_stuck & p2_stuck)" is unreachable, skipped!\n' in out and
          "END FAULT DETECTION MEANS" in out, "detection: unreachable", out + err)
    check(read("out/dx_detection_means.txt") ==
          "*********************************  FAULT DETECTION MEANS  *********************************\n",
          "detection: unreachable file holds the banner only")
    # One observable: the guess text has no "!" (the listing works with it).
    write("det1.xml", ft.task_xml(PUMP_FMS, '  <obslist>\n    <obs name="flow"/>\n  </obslist>\n'))
    out, err, rc = run(["read_model -i pump.smv", "go", 'compute_fault_detection "!p1_stuck & !p2_stuck & !v_open"'],
                       ["-sa_tridex_task", "det1.xml"])
    check(detection_block(out) == ["flow"], "detection: one observable", out + err)
    # 40 observables with long names: no text limit.
    long_obs = ["(flow | p1_stuck_%s)" % ("x" * 700 + str(i)) for i in range(40)]
    smv = ft.PUMP.replace("DEFINE\n", "DEFINE\n" + "".join("  p1_stuck_%s := p1_stuck;\n" % ("x" * 700 + str(i))
                                                           for i in range(40)))
    write("pump_long.smv", smv)
    write("det40.xml", ft.task_xml(PUMP_FMS, "  <obslist>\n%s  </obslist>\n" % "".join('    <obs name="%s"/>\n' % o
                                                                                       for o in long_obs)))
    out, err, rc = run(["read_model -i pump_long.smv", "go", 'compute_fault_detection "p1_stuck & !v_open"'],
                       ["-sa_tridex_task", "det40.xml"])
    check(detection_block(out) == long_obs, "detection: 40 long observables", out[-3000:] + err[-2000:])
    # Switches.
    for cmd in ("compute_fault_detection -t", "compute_fault_detection -Q flow", "compute_fault_detection -m -o x flow"):
        out, err, rc = run(["set on_failure_script_quits 1", "read_model -i pump.smv", "go", cmd, "echo REACHED"], args)
        check("usage: compute_fault_detection" in err and "REACHED" not in out, cmd + ": usage, 1", out + err)
    out, err, rc = run(["set on_failure_script_quits 1", "read_model -i pump.smv", "go", "set sa_ocas 1",
                        "compute_fault_detection flow", "echo REACHED"], args)
    check("Command compute_fault_detection not enabled in OCAS mode\n" in err and "REACHED" not in out,
          "detection: OCAS refusal", out + err)


def test_detection_keeps_order():
    """Fault detection leaves the variable order as the fault tree placed
    it (the guess variables' commit once put every history monitor at the
    bottom, which made detection exponential in the failure modes), and
    puts each guess variable after the variables its observable reads."""
    n = 6
    v = "".join("  f%d : boolean;\n  c%d : 0..3;\n" % (i, i) for i in range(n))
    a = "".join("  init(f%d) := FALSE;\n  next(f%d) := f%d ? TRUE : {FALSE, TRUE};\n"
                "  init(c%d) := 0;\n  next(c%d) := f%d ? c%d : (c%d + 1) mod 4;\n" % ((i,) * 8) for i in range(n))
    write("chan.smv", "MODULE main\nVAR\n%sASSIGN\n%sDEFINE\n  working := count(%s);\n" %
          (v, a, ", ".join("!f%d" % i for i in range(n))))
    obs = ["f%d" % i for i in range(n)]
    write("chan.xml", ft.task_xml([(o, "0.01") for o in obs], "  <obslist>\n%s  </obslist>\n" %
                                  "".join('    <obs name="%s"/>\n' % o for o in obs)))
    cfg = " & ".join(("" if i in (0, 2) else "!") + "f%d" % i for i in range(n))
    out, err, _ = run(["read_model -i chan.smv", "go", 'compute_fault_tree "working < 4"', "write_order -o out/ord1.txt",
                       'compute_fault_detection "%s"' % cfg, "write_order -o out/ord2.txt"] +
                      ['check_ctlspec -p "AG ((%s) -> AF %s)"' % (cfg, o) for o in obs], ["-sa_tridex_task", "chan.xml"])
    verdicts = re.findall(r"-- specification .* is (true|false)", out)
    check(len(verdicts) == n and detection_block(out) == [o for o, t in zip(obs, verdicts) if t == "true"] == ["f0", "f2"],
          "detection order: means = check_ctlspec", out[-2000:] + err[-1000:])
    first, second = read("out/ord1.txt").split(), read("out/ord2.txt").split()
    guesses = [x for x in second if x.startswith("_guess_var_")]
    check([x for x in second if not x.startswith("_guess_var_")] == first and len(guesses) == n and
          all(second[second.index(g) - 1] == "f%d" % i for i, g in enumerate(guesses)),
          "detection order: kept, each guess after its observable", "%s\n%s" % (first, second))


# ---- Dynamic tables ---------------------------------------------------------------

def history_graph(m, edges=None):
    """Reachable (failure values, counters, history) states and their
    successors, with the monitors' semantics of sa_fault_tree.py; edges, when
    given, gets every step (state, failure values of the step, successor)."""
    init = m.initial()
    succ, todo = {init: set()}, [init]
    while todo:
        st = todo.pop()
        for cur, t in m.steps(st):
            succ[st].add(t)
            if edges is not None:
                edges.append((st, cur, t))
            if t not in succ:
                succ[t] = set()
                todo.append(t)
    return succ


def ef(succ, pred_map, target):
    got = set(target)
    todo = list(got)
    while todo:
        t = todo.pop()
        for p in pred_map.get(t, ()):
            if p not in got:
                got.add(p)
                todo.append(p)
    return got


def rotations(lst):
    if not lst:
        yield []
        return
    lst = list(lst)
    for _ in range(len(lst)):
        first = lst.pop(0)
        for rest in rotations(lst):
            yield [first] + rest
        lst.append(first)


def dynamic_expected(m, n_max, effects, step_effects=()):
    """Rows of the dynamic table: an order a1..ak of a configuration has a
    row for effect P when a path from the initial state sees a1 first, then
    a1 a2, ..., then all k (strictly in that first-occurrence order) and
    ends where no other failure occurred and P holds. A step effect
    (over inputs or next) holds in the state a step satisfying it led to:
    the state carries a flag per step effect, set by the step into it (two
    steps into one state need not both satisfy it)."""
    edges = []
    plain = history_graph(m, edges)
    init = (tuple([False] * m.n), tuple(m.xinit), tuple([False] * m.n))
    out = {}
    for (s_, cur, t) in edges:
        out.setdefault(s_, []).append((cur, t))
    # A state here is (fm, xs, history, flags): the first three index as before.
    start_node = init + (tuple(False for _ in step_effects),)
    succ, todo = {start_node: set()}, [start_node]
    while todo:
        node = todo.pop()
        s_ = node[:3]
        for cur, t in out.get(s_, ()):
            nt = t + (tuple(bool(sp(s_, cur, t)) for sp in step_effects),)
            succ[node].add(nt)
            if nt not in succ:
                succ[nt] = set()
                todo.append(nt)
    assert {n[:3] for n in succ} == set(plain)
    nstate = len(effects)
    effects = [(lambda st, f=f: f(st[:3])) for f in effects] + \
        [(lambda st, k=k: st[3][k]) for k in range(len(step_effects))]
    assert len(effects) == nstate + len(step_effects)
    pred_map = {}
    for s_, ts in succ.items():
        for t in ts:
            pred_map.setdefault(t, set()).add(s_)
    rows = []
    for k in range(1, n_max + 1):
        for combo in itertools.combinations(range(m.n), k):
            for order in rotations(list(combo)):
                for j, pred in enumerate(effects):
                    target = {st for st in succ if pred(st) and
                              all(st[2][i] == (i in combo) for i in range(m.n))}
                    for step in range(k, 0, -1):
                        reach_t = ef(succ, pred_map, target)
                        target = {st for st in reach_t if all(st[2][order[q]] == (q < step) for q in range(k))}
                    start = ef(succ, pred_map, target)
                    if start_node in start:
                        rows.append((tuple(m.names[i] for i in order), j + 1))
    return rows


DYN_ROW = re.compile(r"^(\d+)\t\t(.*)\t(.*)$")


def dynamic_rows(text, effect_texts):
    got = []
    for line in text.splitlines():
        mm = DYN_ROW.match(line)
        if mm:
            names = tuple(re.sub(r"^_hist_var_\d+_(.*)_TRUE$", r"\1", t.split(" = ")[0]) for t in mm.group(2).split(" & "))
            got.append((int(mm.group(1)), names, 1 if effect_texts is None else effect_texts.index(mm.group(3)) + 1))
    return got


def test_dynamic(models, seed):
    rng = random.Random(seed)
    for idx in range(models):
        m = ft.Model(rng, idx)
        tag = "dynamic %d" % idx
        write("y%d.smv" % idx, m.smv())
        write("y%d.xml" % idx, ft.task_xml([(nm, "0.01") for nm in m.names]))
        n_max = min(m.n, 3 if m.n <= 4 else 2)
        bad = m.bad
        pred = lambda st, bad=bad: any(all(m.holds(a, st[0], st[1]) for a in c) for c in bad)
        want = dynamic_expected(m, n_max, [pred])
        cmd = 'compute_fmea_table -d -t -N %d -x out/y%d_ "%s"' % (n_max, idx, m.bad_text())
        out, err, rc = run(["read_model -i y%d.smv" % idx, "go", cmd], ["-sa_tridex_task", "y%d.xml" % idx])
        got = dynamic_rows(out, None)
        print("%s: %d failure modes, %d dynamic rows" % (tag, m.n, len(want)))
        detail = m.smv() + cmd + "\n" + out[-5000:] + err + "\nwant %s" % want
        check([g[0] for g in got] == list(range(1, len(got) + 1)) and [(g[1], g[2]) for g in got] == want,
              tag + ": rows = explicit first-occurrence orders", detail)
        text = read("out/y%d_fmea_table.txt" % idx)
        check(text.startswith(HEADER) and [(g[1], g[2]) for g in dynamic_rows(text, None)]
              == want, tag + ": table file", detail + text)
        if idx < 2:
            # -e: every row's trace replays through the failures in its order.
            n_e = min(m.n, 2)
            want_e = dynamic_expected(m, n_e, [pred])
            cmd_e = 'compute_fmea_table -d -e -N %d -x out/ye%d_ "%s"' % (n_e, idx, m.bad_text())
            out_e, err_e, _ = run(["set sa_tridex 1", "read_model -i y%d.smv" % idx, "go", cmd_e],
                                  ["-sa_tridex_task", "y%d.xml" % idx])
            got_e = dynamic_rows(out_e, None)
            check([(g[1], g[2]) for g in got_e] == want_e, tag + " -e: rows", out_e[-3000:] + err_e)

            def holds_bad(v):
                fm = [v.get(nm) == "TRUE" for nm in m.names]
                xs = [int(v.get("x%d" % j, "-1")) for j in range(m.nx)]
                return any(all(m.holds(a, fm, xs) for a in c) for c in m.bad)
            replay_fmea_traces(tag + " -e", "y%d.smv" % idx, ["-sa_tridex_task", "y%d.xml" % idx], "out/ye%d_" % idx,
                               [(g[0], None, g[2], g[1]) for g in got_e], [holds_bad])
    # Effects over inputs and next, against the explicit steps: a next()
    # effect needs a step into it, an input effect is the step's input.
    # Last, a fixed model where x0 leaves 1 only by the input failure fm3:
    # the step into a state where fm1 and fm3 have occurred changes x0 only
    # if fm3 is that step's, so fm1 then fm3 (or both at once) reaches the
    # effect over next, and fm3 strictly first does not, although it
    # reaches the same state (x0 = 0, both histories set).
    fixed = ft.Model.__new__(ft.Model)
    fixed.n, fixed.kinds, fixed.names = 4, ["var", "input", "def", "input"], ["fm%d" % i for i in range(4)]
    fixed.nx, fixed.xmax, fixed.xinit = 1, [2], [1]
    fixed.probs = [fractions.Fraction(1, 100)] * 4
    fixed.rules, fixed.bad = [[([("f", 3, True)], 0)]], []
    cases = [(idx, ft.Model(rng, 100 + idx)) for idx in range(min(models, 3))] + [(9, fixed)]
    for idx, m in cases:
        tag = "dynamic step effects %d" % idx
        write("z%d.smv" % idx, m.smv())
        write("z%d.xml" % idx, ft.task_xml([(nm, "0.01") for nm in m.names]))
        n_max = min(m.n, 2)
        texts, preds = ["next(x0) = %d" % m.xinit[0]], [lambda s_, cur, t: t[1][0] == m.xinit[0]]
        inputs = [i for i in range(m.n) if m.kinds[i] == "input"]
        if inputs:
            i = inputs[0]
            texts.append("(fm%d & next(x0) != x0)" % i)
            preds.append(lambda s_, cur, t, i=i: cur[i] and t[1][0] != s_[1][0])
        want = dynamic_expected(m, n_max, [], preds)
        cmd = "compute_fmea_table -d -N %d %s" % (n_max, " ".join('"%s"' % t for t in texts))
        out, err, rc = run(["read_model -i z%d.smv" % idx, "go", cmd], ["-sa_tridex_task", "z%d.xml" % idx])
        got = dynamic_rows(out, texts)
        print("%s: %d failure modes, %d effects, %d dynamic rows" % (tag, m.n, len(texts), len(want)))
        check(sorted((g[1], g[2]) for g in got) == sorted(want) and "END FMEA TABLE" in out,
              tag + ": rows = explicit steps", m.smv() + cmd + "\n" + out[-4000:] + err + "\nwant %s" % want)
        if m is fixed:
            pairs = {(g[1], g[2]) for g in got}
            check((("fm1", "fm3"), 2) in pairs and (("fm3", "fm1"), 2) not in pairs and
                  (("fm3", "fm1"), 1) not in pairs, tag + ": the effect over next follows the step", out[-4000:])
        if idx == 0:
            # A static table of the same effects, with -e: its rows are the
            # configurations (exact history) of the states a step satisfying
            # the effect leads to, and each row's trace, built on the
            # monitors' machine, replays to such a state.
            edges = []
            history_graph(m, edges)
            hit = [{t for (s_, cur, t) in edges if sp(s_, cur, t)} for sp in preds]
            reach_h = {frozenset(m.names[i] for i in range(m.n) if t[2][i]) for (_, _, t) in edges}
            reach_h.add(frozenset())
            sets_s = [{frozenset(m.names[i] for i in range(m.n) if t[2][i]) for t in h} for h in hit]
            want_s, _ = expected_rows(m.names, n_max, sets_s, reach_h)
            out_s, err_s, _ = run(["set sa_tridex 1", "set on_failure_script_quits 1", "read_model -i z0.smv", "go",
                                   "compute_fmea_table -e -N %d -x out/zs_ %s" % (n_max, " ".join('"%s"' % t for t in texts)),
                                   "echo REACHED"], ["-sa_tridex_task", "z0.xml"])
            rows_s = rows_of(out_s)
            check("REACHED" in out_s and rows_s == want_s and "END FMEA TABLE" in out_s and
                  "bdd_pick_one_minterm" not in out_s + err_s,
                  tag + " static -e: rows = explicit steps", m.smv() + out_s[-4000:] + err_s + "\nwant %s" % want_s)
            replay_fmea_traces(tag + " static -e", "z0.smv", ["-sa_tridex_task", "z0.xml"], "out/zs_", rows_s,
                               [lambda v: v.get("x0") == str(m.xinit[0]), lambda v: True])
            # -e with both effects: the next() rows' traces replay into x0's value.
            out_e, err_e, _ = run(["set sa_tridex 1", "read_model -i z0.smv", "go",
                                   "compute_fmea_table -d -e -N %d -x out/ze_ %s" % (n_max, " ".join('"%s"' % t for t in texts))],
                                  ["-sa_tridex_task", "z0.xml"])
            got_e = dynamic_rows(out_e, texts)
            check([(g[1], g[2]) for g in got_e] == [(g[1], g[2]) for g in got] and "END FMEA TABLE" in out_e,
                  tag + " -e: rows", out_e[-3000:] + err_e)
            replay_fmea_traces(tag + " -e", "z0.smv", ["-sa_tridex_task", "z0.xml"], "out/ze_",
                               [(g[0], None, g[2], g[1]) for g in got_e],
                               [lambda v: v.get("x0") == str(m.xinit[0]), lambda v: True])
    # Pump: both orders of each pair, replayed.
    out, err, rc = run(["set sa_tridex 1", "read_model -i pump.smv", "go", 'compute_fmea_table -d -e -N 2 -x out/pd_ "!flow"'],
                       ["-sa_tridex_task", "pump.xml"])
    got = dynamic_rows(out, ["!flow"])
    a, b, c = "p1_stuck", "p2_stuck", "v_open"
    check([g[1] for g in got] == [(c,), (a, b), (b, a), (a, c), (c, a), (b, c), (c, b)], "dynamic -e: pump rows",
          out + err)
    replay_fmea_traces("dynamic -e pump", "pump.smv", ["-sa_tridex_task", "pump.xml"], "out/pd_",
                       [(g[0], None, g[2], g[1]) for g in got], [lambda v: v.get("flow") == "FALSE"])
    # The rotation order on three active failures, and sa_fmea_compact with -d.
    out, err, rc = run(["read_model -i pump.smv", "go", "set sa_fmea_compact 1", 'compute_fmea_table -d -N 3 "!flow"'],
                       ["-sa_tridex_task", "pump.xml"])
    three = [g[1] for g in dynamic_rows(out, ["!flow"]) if len(g[1]) == 3]
    a, b, c = "p1_stuck", "p2_stuck", "v_open"
    check(three == [(a, b, c), (a, c, b), (b, c, a), (b, a, c), (c, a, b), (c, b, a)] and
          "DYNAMIC FMEA TABLE" in out, "dynamic: rotation order abc acb bca bac cab cba, compact option ignored", out + err)


# ---- Allocation reports -----------------------------------------------------------

def arch_model(name, sols, mult=6):
    """An architecture file: sols is a list of (fr exponent, comp cost, sr, br, cost_a) per solution."""
    k = len(sols)
    lines = ["MODULE main", "FROZENVAR", "  sol : 1..%d;" % k, "  tag : {%s};" % name, "DEFINE",
             "  MULT_FACTOR := %d;" % mult, "  arch_name := %s;" % name]

    def case(vals, fmt):
        return "case " + " ".join("sol = %d : %s;" % (i + 1, fmt % v) for i, v in enumerate(vals[:-1])) + \
            " TRUE : %s; esac" % (fmt % vals[-1])
    lines.append("  comp1_fr := %s;" % case([x[0] for x in sols], "%d"))
    lines.append("  comp1_cost := %s;" % case([x[1] for x in sols], "0ud16_%d"))
    lines.append("  prob_sr_word := %s;" % case([x[2] for x in sols], "0ud16_%d"))
    lines.append("  prob_br_word := %s;" % case([x[3] for x in sols], "0ud16_%d"))
    lines.append("  cost_a := %s;" % case([x[4] for x in sols], "0ud16_%d"))
    lines.append("  cutset_1 := 3;")
    lines.append("INIT tag = %s" % name)
    return "\n".join(lines) + "\n"


def alloc_sections(text):
    archs = re.split(r"==================================================\n              ARCHITECTURE ", text)[1:]
    got = []
    for a in archs:
        name = a.split("\n", 1)[0]
        listing = a.split("OPTIMAL SOLUTIONS")[0]
        sols = []
        for block in re.findall(r"------- Solution (\d+) ------\n(.*?)-------------------------\n", listing, re.S):
            vals = dict(re.findall(r"    (\w+) = (\S+)\n", block[1]))
            sols.append(vals)
        opt = None
        if "OPTIMAL SOLUTIONS" in a:
            part = a.split("OPTIMAL SOLUTIONS")[1].split("OPTIMAL ARCHITECTURE(S)")[0]
            nr = re.search(r"NR SOLUTIONS = (\d+) \(opt_type = ([^,)]*)(?:, opt_expr = ([^)]*))?\)", part)
            opt = (int(nr.group(1)), nr.group(2), nr.group(3),
                   [(int(n), float(v)) for n, v in re.findall(r"------- Solution (\d+) ------.*?opt_fun = (\S+)\n",
                                                              part, re.S)])
        got.append((name, sols, opt))
    best = None
    if "OPTIMAL ARCHITECTURE(S)" in text:
        best = [l for l in text.split("OPTIMAL ARCHITECTURE(S)\n")[1].splitlines() if l and not l.startswith("=")]
    return got, best


def test_allocations():
    from fractions import Fraction as F
    archs = [("arch_a", [(1, 10, 25, 3, 7), (2, 20, 30, 4, 5), (3, 5, 40, 5, 9)]),
             ("arch_b", [(2, 7, 25, 1, 5), (1, 3, 10, 2, 6)]),
             ("arch_c", [(1, 1, 50, 1, 3)])]
    for name, sols in archs:
        write("%s.smv" % name, arch_model(name, sols))

    def fig(sol):
        fr, cc, sr, br, ca = sol
        return {"comp1_fr": F(1, 10 ** fr), "comp1_cost": F(cc), "prob_sr_word": F(sr, 10 ** 6),
                "prob_br_word": F(br, 10 ** 6), "cost_a": F(ca), "cutset_1": F(1, 1000)}

    def run_alloc(files, p, expr):
        args = ["read_model -i arch_a.smv", "go", "generate_allocations %s-x out/al_ %s" % (
            '-p "%s" ' % p if p else "", " ".join(f + ".smv" for f in files)), "echo AFTER", "show_vars",
                "read_model -i arch_b.smv", "go", "show_vars"]
        out, err, rc = run(args)
        return out, err, read("out/al_allocations.txt")

    cases = [
        # files, objective text, objective over the figures
        (["arch_a", "arch_b"], "unrel_sr + cost", lambda f: f["prob_sr_word"] + f["cost_a"]),
        (["arch_a", "arch_b"], "cost", lambda f: f["cost_a"]),            # tie: a2 and b1 both 5
        (["arch_a", "arch_b", "arch_c"], "cost", lambda f: f["cost_a"]),  # c strictly better replaces them
        (["arch_a", "arch_b"], "unrel_br", lambda f: f["prob_br_word"]),
        (["arch_a", "arch_b"], None, None),
    ]
    for files, p, obj in cases:
        tag = "allocations %s %s" % ("+".join(files), p)
        out, err, text = run_alloc(files, p, obj)
        got, best = alloc_sections(text)
        sols_all = {n: s for n, s in archs}
        check([g[0] for g in got] == files, tag + ": architectures", text)
        ok_list = True
        for (name, sols, opt) in got:
            want = [fig(x) for x in sols_all[name]]
            if len(sols) != len(want):
                ok_list = False
                continue
            # The solutions come in the BDD's enumeration order: compare as multisets.
            for s in sols:
                sr = F(float(s["prob_sr_word"])).limit_denominator(10 ** 9)
                ca = F(s["cost_a"])
                if not any(w["prob_sr_word"] == sr and w["cost_a"] == ca and
                           s["comp1_fr"] == "1e-%d" % {F(1, 10 ** e): e for e in range(10)}[w["comp1_fr"]] for w in want):
                    ok_list = False
            if obj is None:
                ok_list = ok_list and opt is None
                continue
            vals = [obj(w) for w in want]
            lo = min(vals)
            ok_list = ok_list and opt is not None and opt[0] == vals.count(lo)
            ok_list = ok_list and all(abs(v - float(lo)) <= 1e-9 * max(1.0, float(lo)) for _, v in opt[3])
            ok_list = ok_list and opt[1] == (p if p in ("unrel_sr", "unrel_br", "cost") else "user_defined")
            ok_list = ok_list and (p in ("unrel_sr", "unrel_br", "cost") or opt[2] == p)
        check(ok_list, tag + ": solutions, sums and optimal solutions", text)
        if obj is None:
            check(best is None, tag + ": no optimal sections without -p", text)
        else:
            mins = {n: min(obj(fig(x)) for x in sols_all[n]) for n in files}
            lo = min(mins.values())
            check(best == [n for n in files if mins[n] == lo], tag + ": optimal architectures %s" % best, text)
        check("AFTER" in out and "A model must be read before" in out + err and "sol : {1, 2}" in out, tag + ": earlier model discarded, read_model works after",
              out[-1500:] + err[-1500:])
    check("2.500000e-05" in run_alloc(["arch_a"], None, None)[2], "allocations: MULT_FACTOR 6, text 25: 2.500000e-05")
    out, err, rc = run(["set on_failure_script_quits 1", "generate_allocations -x out/m_ arch_a.smv missing.smv",
                        "echo REACHED"])
    check("\nFile missing.smv: model compilation error\n" in err and "REACHED" not in out, "allocations: missing file",
          out + err)
    write("arch_bad.smv", arch_model("arch_bad", [(1, 1, 1, 1, 1)]).replace("DEFINE\n", "DEFINE\n  weird := 4;\n"))
    out, err, rc = run(["set on_failure_script_quits 1", 'generate_allocations -p "weird + cost" -x out/w_ arch_bad.smv',
                        "echo REACHED"])
    check("Error: no figure for symbol weird" in err and "REACHED" not in out, "allocations: symbol of no class", out + err)


def main():
    def tests(a):
        test_pump()
        test_switches()
        test_isolation()
        test_detection_pump()
        test_detection_keeps_order()
        test_detection(a.models // 2, a.seed + 1)
        test_dynamic(a.models // 2, a.seed + 2)
        test_allocations()
        test_random(a.models, a.seed)
    return ft.suite("sa_fmea_", 10, 121, tests)


if __name__ == "__main__":
    sys.exit(main())
