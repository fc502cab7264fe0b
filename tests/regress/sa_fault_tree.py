#!/usr/bin/env python3
"""compute_fault_tree and show_fault_variables end to end, against answers
computed here by other means.

- The pump road: three failure modes, the printed blocks, the files.
- Random small models with latched failure modes (state variables, DEFINEs
  over state variables, and DEFINEs over inputs): a breadth-first search
  over (state, history vector), with the monitors' semantics (a state
  failure mode latches in the same step, an input one a step later), gives
  the cut sets and, minimised under inclusion, the minimal cut sets; the
  framework's check_invar on the model with only a subset S of the failures
  allowed gives the minimal S that reach the event. -N, layering and the
  probabilities (exact rationals over all 2^n failure assignments; the
  python function written with -S) are checked on the same rows.
- ft.xml read back (and xmllint when present), the FaultTree+ tables,
  switches and the command frame, task files, monitor semantics by the LTL
  checker, edge results and example traces replayed by execute_traces.

  sa_fault_tree.py --qorvy PATH [--models N] [--seed S]
"""

import argparse
import fractions
import importlib.util
import itertools
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qorvy_session  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
import explicit  # noqa: E402

QORVY = None
FAILS = []
WORK = None


def check(cond, what, detail=""):
    if not cond:
        FAILS.append(what)
        print("FAIL:", what)
        if detail:
            print(detail[-4000:])


def run(lines, args=(), cwd=None):
    p = qorvy_session.typed(QORVY, lines, ("-int", "-quiet", *args), cwd=cwd or WORK, timeout=600)
    return p.stdout.replace("qorvy > ", ""), p.stderr, p.returncode


def write(name, text):
    path = os.path.join(WORK, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    return path


def task_xml(fms, extra=""):
    rows = "".join('    <fm name="%s" nominal_value="FALSE" probability="%s"/>\n' % (n, p) for n, p in fms)
    return "<?xml version=\"1.0\"?>\n<tridex>\n  <fmlist>\n%s  </fmlist>\n%s</tridex>\n" % (rows, extra)


def blocks(out):
    """The CUT SETS and MINIMAL CUT SETS blocks of each run, as sets of
    frozensets of failure-mode names."""
    res = []
    for part in re.split(r"\n\*+  (MINIMAL CUT SETS|CUT SETS)  \*+\n", out)[1:]:
        res.append(part)
    pairs = []
    for i in range(0, len(res), 2):
        title, body = res[i], res[i + 1]
        body = body.split("\n\n\n")[0].split("***************  STATISTICS")[0]
        sets = set()
        if "[no cut set found]" not in body:
            for entry in re.split(r"\n\d+\) -+\n", "\n" + body)[1:]:
                names = re.findall(r"_hist_var_\d+_(\w+?)_TRUE = TRUE", entry)
                sets.add(frozenset(names))
        pairs.append((title, sets))
    return pairs


def minimal(sets):
    return {s for s in sets if not any(t < s for t in sets)}


# ---- The pump road ------------------------------------------------------------------

PUMP = """MODULE main
VAR
  p1_stuck : boolean;
  p2 : boolean;
  v_open : boolean;
ASSIGN
  init(p1_stuck) := FALSE;
  next(p1_stuck) := p1_stuck ? TRUE : {FALSE, TRUE};
  init(p2) := FALSE;
  next(p2) := p2 ? TRUE : {FALSE, TRUE};
  init(v_open) := FALSE;
  next(v_open) := v_open ? TRUE : {FALSE, TRUE};
DEFINE
  p2_stuck := p2;
  flow := (!p1_stuck | !p2_stuck) & !v_open;
INVARSPEC flow
"""


def test_pump():
    write("pump.smv", PUMP)
    write("pump.xml", task_xml([("p1_stuck", "0.001"), ("p2_stuck", "0.002"), ("v_open", "0.0001")],
                               '  <obslist>\n    <obs name="flow"/>\n  </obslist>\n'))
    os.makedirs(os.path.join(WORK, "out"), exist_ok=True)
    out, err, rc = run(["set on_failure_script_quits 1", "read_model -i pump.smv", "go", "show_fault_variables -v",
                        'compute_fault_tree -t -p -S -x out/pump_ "!flow"'], ["-sa_tridex_task", "pump.xml"])
    check(rc == 0, "pump: exit 0", out + err)
    check("Number of Fault Variables: 3\n  p1_stuck\n\n  p2_stuck\n\n  v_open\n\n" in out, "pump: show_fault_variables -v", out)
    m = re.search(r"calculated failure variables: (.*)\n", out)
    check(m is not None and set(m.group(1).split(", ")) ==
          {"_hist_var_1_p1_stuck_TRUE", "_hist_var_2_p2_stuck_TRUE", "_hist_var_3_v_open_TRUE"},
          "pump: failure variables", out)
    order = ["\nEvaluating specification ... done!\n", "\nAbstracting non-failure variables ... done!\n",
             "***************  CUT SETS  *************", "\nRunning minimization algorithm ... done!\n",
             "\n-- minimal cut sets for specification !flow\n", "***************  MINIMAL CUT SETS  *************",
             "***************  STATISTICS  *************", "\nComputing probability ... done!\n",
             "\nProbability = 1.02e-04\n"]
    pos = [out.find(t) for t in order]
    check(all(p >= 0 for p in pos) and pos == sorted(pos), "pump: printed steps in order", out)
    b = blocks(out)
    check(len(b) == 2 and b[1][1] == {frozenset(["v_open"]), frozenset(["p1_stuck", "p2_stuck"])},
          "pump: minimal cut sets", out)
    check(re.search(r"Order\s+Number\s+Cumul\n\s+0\s+0\s+0\n\s+1\s+1\s+1\n\s+2\s+1\s+2\n", out) is not None,
          "pump: statistics", out)
    for f in ["pump_ft.xml", "pump_gates.txt", "pump_events.txt", "fault_probability.m", "fault_probability.py"]:
        check(os.path.exists(os.path.join(WORK, "out", f)), "pump: file " + f)
    out, err, rc = run(["read_model -i pump.smv", "go", 'compute_fault_tree "!flow"', "echo rc=$?"])
    check("Warning: TRIDEX task file not set\n" in err and "Error: the TRIDEX task file could not be read\n" in err,
          "pump: no task file", err)
    out, err, rc = run(["read_model -i pump.smv", 'compute_fault_tree "!flow"'], ["-sa_tridex_task", "pump.xml"])
    check("must be" in err and "before" in err and "calculated failure variables" not in out,
          "pump: build hint before go", out + err)
    # The command's own exit codes, through a script that stops at failures.
    for lines, want in ((["read_model -i pump.smv", 'compute_fault_tree "!flow"'], False),
                        (["read_model -i pump.smv", "go", 'compute_fault_tree "!flow"'], True)):
        out, err, rc = run(["set on_failure_script_quits 1"] + lines + ["echo REACHED"], ["-sa_tridex_task", "pump.xml"])
        check(("REACHED" in out) == want, "pump: command status %s" % want, out + err)


# ---- Random models against breadth-first search -------------------------------------

class Model:
    def __init__(self, rng, idx):
        self.n = rng.randint(2, 6)
        self.kinds = [rng.choice(["var", "def", "input"]) for _ in range(self.n)]
        self.names = ["fm%d" % i for i in range(self.n)]
        self.nx = rng.randint(1, 3)
        self.xmax = [rng.randint(1, 3) for _ in range(self.nx)]
        self.xinit = [rng.randint(0, m) for m in self.xmax]
        self.probs = [fractions.Fraction(rng.randint(1, 999), 1000) for _ in range(self.n)]
        # Guarded updates: (guard atoms, target x index, value)
        self.rules = []
        for j in range(self.nx):
            rules = []
            for _ in range(rng.randint(1, 3)):
                atoms = [("f", i, rng.random() < 0.9) for i in rng.sample(range(self.n), min(self.n, rng.randint(1, 2)))]
                if rng.random() < 0.3:
                    atoms.append(self.rand_atom(rng, True, 0.0))
                rules.append((atoms, rng.randint(0, self.xmax[j])))
            self.rules.append(rules)
        state = [i for i in range(self.n) if self.kinds[i] != "input"]
        self.bad = []
        pool = state[:]
        rng.shuffle(pool)
        for _ in range(rng.randint(2, 3)):
            # Mostly different failure modes per disjunct: several minimal cut sets.
            take = rng.randint(1, 2)
            c = [("f", i, True) for i in (pool[:take] if len(pool) >= take else rng.sample(state, min(len(state), take)))]
            pool = pool[take:]
            if not c or rng.random() < 0.4:
                c.append(self.rand_atom(rng, False, 0.0))
            self.bad.append(c)

    def rand_atom(self, rng, allow_input, pf=0.5):
        if rng.random() < pf:
            cand = [i for i in range(self.n) if allow_input or self.kinds[i] != "input"]
            if cand:
                i = rng.choice(cand)
                return ("f", i, rng.random() < 0.85)
        j = rng.randrange(self.nx)
        # Away from the initial value, so that reaching it takes a step.
        vals = [v for v in range(self.xmax[j] + 1) if v != self.xinit[j]] or [self.xinit[j]]
        return ("x", j, rng.choice(vals))

    def atom_text(self, a):
        if a[0] == "f":
            return self.names[a[1]] if a[2] else "!" + self.names[a[1]]
        return "x%d = %d" % (a[1], a[2])

    def bad_text(self):
        return " | ".join("(" + " & ".join(self.atom_text(a) for a in c) + ")" for c in self.bad)

    def smv(self, allow=False):
        v, iv, d, a = [], [], [], []
        for i, k in enumerate(self.kinds):
            if k == "var":
                v.append("  fm%d : boolean;" % i)
                a.append("  init(fm%d) := FALSE;" % i)
                a.append("  next(fm%d) := fm%d ? TRUE : %s;" % (i, i, "(allow%d ? {FALSE, TRUE} : FALSE)" % i if allow else "{FALSE, TRUE}"))
            elif k == "def":
                v.append("  s%d : boolean;" % i)
                a.append("  init(s%d) := FALSE;" % i)
                a.append("  next(s%d) := s%d ? TRUE : %s;" % (i, i, "(allow%d ? {FALSE, TRUE} : FALSE)" % i if allow else "{FALSE, TRUE}"))
                d.append("  fm%d := s%d;" % (i, i))
            else:
                iv.append("  i%d : boolean;" % i)
                d.append("  fm%d := i%d%s;" % (i, i, " & allow%d" % i if allow else ""))
            if allow:
                v.append("  allow%d : boolean;" % i)
                a.append("  next(allow%d) := allow%d;" % (i, i))
        for j in range(self.nx):
            v.append("  x%d : 0..%d;" % (j, self.xmax[j]))
            a.append("  init(x%d) := %d;" % (j, self.xinit[j]))
            cases = "".join("    %s : %d;\n" % (" & ".join(self.atom_text(t) for t in atoms), val)
                            for atoms, val in self.rules[j])
            a.append("  next(x%d) := case\n%s    TRUE : x%d;\n  esac;" % (j, cases, j))
        text = "MODULE main\nVAR\n" + "\n".join(v) + "\n"
        if iv:
            text += "IVAR\n" + "\n".join(iv) + "\n"
        if d:
            text += "DEFINE\n" + "\n".join(d) + "\n"
        text += "ASSIGN\n" + "\n".join(a) + "\n"
        return text

    # explicit semantics
    def holds(self, a, fm, xs):
        if a[0] == "f":
            return fm[a[1]] == a[2]
        return xs[a[1]] == a[2]

    def initial(self):
        return (tuple([False] * self.n), tuple(self.xinit), tuple([False] * self.n))

    def steps(self, s):
        """The steps from a (failure-mode values, x values, history) state:
        (the failure-mode values of the step, the successor), in a fixed
        order. State failure modes are stored, input ones chosen per step."""
        fst, xs, h = s
        state_fm = [i for i in range(self.n) if self.kinds[i] != "input"]
        inp = [i for i in range(self.n) if self.kinds[i] == "input"]
        for ivals in itertools.product([False, True], repeat=len(inp)):
            cur = list(fst)
            for k, i in enumerate(inp):
                cur[i] = ivals[k]
            nxs = []
            for j in range(self.nx):
                val = xs[j]
                for atoms, v in self.rules[j]:
                    if all(self.holds(a, cur, xs) for a in atoms):
                        val = v
                        break
                nxs.append(val)
            choices = [[True] if fst[i] else [False, True] for i in state_fm]
            for nvals in itertools.product(*choices):
                nf = [False] * self.n
                for k, i in enumerate(state_fm):
                    nf[i] = nvals[k]
                nh = tuple(h[i] or (nf[i] if self.kinds[i] != "input" else cur[i]) for i in range(self.n))
                yield tuple(cur), (tuple(nf), tuple(nxs), nh)

    def cut_sets(self):
        """The history vectors of reachable bad states."""
        init = self.initial()
        seen = {init}
        todo = [init]
        cuts = set()
        while todo:
            st = todo.pop()
            fst, xs, h = st
            if any(all(self.holds(a, fst, xs) for a in c) for c in self.bad):
                cuts.add(frozenset(self.names[i] for i in range(self.n) if h[i]))
            for _, s in self.steps(st):
                if s not in seen:
                    seen.add(s)
                    todo.append(s)
        return cuts


def exact_probability(model, mcs):
    return explicit.exact_probability(model.names, model.probs, mcs)


def printed_as(text, exact):
    """text is exact printed "%.2e" by a double within 1e-12 relative of it:
    at a tie of the third digit (1491/20000) either rounding is right."""
    x = float(exact)
    return text in {"%.2e" % x, "%.2e" % (x * (1 - 1e-12)), "%.2e" % (x * (1 + 1e-12))}


def subtree_probability(model, el):
    """Exact probability of an ft.xml element: the set of events below it."""
    p = {model.names[i]: model.probs[i] for i in range(model.n)}
    def sets(e):
        if e.tag == "event":
            if e.get("name") == "true":
                return [frozenset()]
            if e.get("name") == "false":
                return []
            return [frozenset([e.get("description")])]
        kids = [sets(c) for c in e]
        if e.get("type") == "OR":
            return [s for k in kids for s in k]
        res = [frozenset()]
        for k in kids:
            res = [a | b for a in res for b in k]
        return res
    cuts = sets(el)
    total = fractions.Fraction(0)
    for bits in itertools.product([False, True], repeat=model.n):
        active = {model.names[i] for i in range(model.n) if bits[i]}
        if any(s <= active for s in cuts):
            w = fractions.Fraction(1)
            for i in range(model.n):
                w *= p[model.names[i]] if bits[i] else 1 - p[model.names[i]]
            total += w
    return total


def expected_tree(model, mcs, tle):
    """The tree compute_fault_tree must build, in canonical order."""
    number = {model.names[i]: i + 1 for i in range(model.n)}
    def leaf(n):
        return ("BASIC", "E%d" % number[n], n, [])
    gates = []
    for s in mcs:
        evs = sorted(s, key=lambda n: number[n])
        gates.append(("AND" if len(evs) > 1 else "NULL", None, "", [leaf(n) for n in evs]))
    if not mcs:
        return ("NULL", "Top_Level_Event", tle, [("BASIC", "false", "false", [])])
    if frozenset() in mcs:
        return ("NULL", "Top_Level_Event", tle, [("BASIC", "true", "true", [])])
    return ("OR", "Top_Level_Event", tle, gates)


TYPES = {"BASIC": 1, "AND": 2, "PAND": 3, "OR": 4, "NULL": 5}


def ft_cmp(a, b):
    if a[0] != b[0]:
        return -1 if TYPES[a[0]] < TYPES[b[0]] else 1
    if a[0] == "BASIC":
        return (a[2] > b[2]) - (a[2] < b[2])
    if len(a[3]) != len(b[3]):
        return -1 if len(a[3]) < len(b[3]) else 1
    for x, y in zip(a[3], b[3]):
        c = ft_cmp(x, y)
        if c:
            return c
    return 0


def ft_order(t):
    kids = [ft_order(k) for k in t[3]]
    # selection sort, earliest wins among equals
    for i in range(len(kids) - 1):
        best = i
        for j in range(i + 1, len(kids)):
            if ft_cmp(kids[j], kids[best]) < 0:
                best = j
        kids[i], kids[best] = kids[best], kids[i]
    return (t[0], t[1], t[2], kids)


def read_tree(el):
    if el.tag == "event":
        return ("BASIC", el.get("name"), el.get("description"), [])
    return (el.get("type"), el.get("name"), el.get("description"), [read_tree(c) for c in el])


def shape(t):
    """Names of gates other than the top are numbered by the builder; compare without them."""
    return (t[0], t[1] if t[0] == "BASIC" or t[1] == "Top_Level_Event" else None, t[2], [shape(k) for k in t[3]])


def test_random(models, seed):
    rng = random.Random(seed)
    xmllint = shutil.which("xmllint")
    for idx in range(models):
        m = Model(rng, idx)
        tag = "row %d" % idx
        write("r%d.smv" % idx, m.smv())
        write("r%d.xml" % idx, task_xml([(m.names[i], str(float(m.probs[i]))) for i in range(m.n)]))
        cuts = m.cut_sets()
        mcs = minimal(cuts)
        bound = rng.choice([-1, -1, 0, 1, 2, 3])
        prefix = "out/r%d_" % idx
        nsw = [] if bound < 0 else ["-N", str(bound)]
        # "-N2" written as one word on odd rows: the expression is still found.
        if bound >= 0 and idx % 2 == 1:
            nsw = ["-N%d" % bound]
        cmd = "compute_fault_tree %s -t -p -S -x %s \"%s\"" % (" ".join(nsw), prefix, m.bad_text())
        out, err, rc = run(["read_model -i r%d.smv" % idx, "go", cmd], ["-sa_tridex_task", "r%d.xml" % idx])
        want_cuts = {s for s in cuts if bound < 0 or len(s) <= bound}
        want_mcs = minimal(want_cuts)
        print("%s: %d failure modes %s, %d cut sets, %d minimal, -N %s" % (tag, m.n, "".join(k[0] for k in m.kinds),
                                                                       len(want_cuts), len(want_mcs), bound), sorted(map(sorted, want_mcs)), m.bad_text())
        b = blocks(out)
        detail = m.smv() + "\n" + cmd + "\n" + out + err
        check(len(b) == 2, tag + ": both blocks printed", detail)
        if len(b) != 2:
            continue
        check(b[0][1] == want_cuts, tag + ": CUT SETS = reachable history vectors", detail +
              "\nwant %s" % sorted(map(sorted, want_cuts)))
        check(b[1][1] == want_mcs, tag + ": MINIMAL CUT SETS = minimised", detail +
              "\nwant %s" % sorted(map(sorted, want_mcs)))
        # probability
        exact = exact_probability(m, want_mcs)
        pm = re.search(r"\nProbability = (\S+)\n", out)
        check(pm is not None and printed_as(pm.group(1), exact), tag + ": printed probability", detail +
              "\nexact %.6e" % float(exact))
        pyfile = os.path.join(WORK, "out", "fault_probability.py")
        if os.path.exists(pyfile) and want_mcs and frozenset() not in want_mcs:
            spec = importlib.util.spec_from_file_location("fp%d" % idx, pyfile)
            mod = importlib.util.module_from_spec(spec)
            spec.loader.exec_module(mod)
            head = open(pyfile).readline()
            params = re.match(r"def fault_probability\((.*)\):", head).group(1).split(", ")
            values = {"_PROB_" + m.names[i]: float(m.probs[i]) for i in range(m.n)}
            got = mod.fault_probability(*[values[p] for p in params])
            check(abs(got - float(exact)) <= 1e-12 * max(1e-300, float(exact)), tag + ": python function value",
                  "%r vs %r" % (got, float(exact)))
            octave = open(os.path.join(WORK, "out", "fault_probability.m")).readline()
            check(octave == "function prob = fault_probability(%s)\n" % ", ".join(params), tag + ": octave header", octave)
        # ft.xml read back
        xml = os.path.join(WORK, prefix + "ft.xml")
        text = open(xml).read()
        check(text.startswith("<fault-tree>\n    <"), tag + ": ft.xml root without declaration", text)
        root = ET.parse(xml).getroot()
        check(root.tag == "fault-tree" and len(root) == 1, tag + ": ft.xml root", text)
        exp = ft_order(expected_tree(m, want_mcs, root[0].get("description") if len(root) else ""))
        got_tree = read_tree(root[0])
        check(shape(got_tree) == shape(exp), tag + ": ft.xml is the expected tree", text + "\n" + repr(exp))
        for line in text.splitlines()[1:-1]:
            depth = (len(line) - len(line.lstrip(" "))) // 2
            check(depth >= 2, tag + ": indentation", line)
        if xmllint:
            r = subprocess.run([xmllint, "--noout", xml], capture_output=True, text=True)
            check(r.returncode == 0, tag + ": xmllint", r.stderr)
        # gates.txt probabilities
        gates = open(os.path.join(WORK, prefix + "gates.txt"), newline="").read()
        check(gates.endswith("\r\n"), tag + ": gates.txt CRLF")
        byname = {}
        def walk(e):
            if e.tag == "gate":
                byname[e.get("name")] = e
                for c in e:
                    walk(c)
        walk(root[0])
        for row in gates.split("\r\n")[1:-1]:
            cols = row.split("\t")
            g = byname.get(cols[0])
            if g is None or not cols[-1].startswith("Tamrix-SA probability: "):
                continue
            check(cols[-1].startswith("Tamrix-SA probability: ") and
                  printed_as(cols[-1][len("Tamrix-SA probability: "):], subtree_probability(m, g)),
                  tag + ": gate probability " + cols[0], row)
        # Layering gives the same minimal cut sets and says so.
        out2, err2, _ = run(["set sa_ft_layering 1", "read_model -i r%d.smv" % idx, "go", cmd],
                            ["-sa_tridex_task", "r%d.xml" % idx])
        b2 = blocks(out2)
        check("\nEvaluating specification using layering ... " in out2, tag + ": layering message", out2)
        check(len(b2) == 2 and b2[1][1] == want_mcs, tag + ": layering minimal cut sets", out2 + err2)
        # The minimal sets S of allowed failures that reach the event, by check_invar.
        if idx < 4:
            invs = "".join("INVARSPEC !((%s) & %s)\n" % (m.bad_text(), " & ".join(
                ("allow%d" % i) if bits[i] else ("!allow%d" % i) for i in range(m.n)))
                for bits in itertools.product([False, True], repeat=m.n))
            write("a%d.smv" % idx, m.smv(allow=True) + invs)
            out3, err3, _ = run(["read_model -i a%d.smv" % idx, "go", "check_invar"])
            verdicts = re.findall(r"-- invariant .*? is (true|false)", out3, re.S)
            reach = set()
            for bits, v in zip(itertools.product([False, True], repeat=m.n), verdicts):
                if v == "false":
                    reach.add(frozenset(m.names[i] for i in range(m.n) if bits[i]))
            check(len(verdicts) == 2 ** m.n and minimal(reach) == mcs, tag + ": check_invar with only S allowed",
                  out3[-2000:] + err3 + "\nmcs %s" % sorted(map(sorted, mcs)))


# ---- Switches, frame, task files, edges -----------------------------------------------

MULTI = """MODULE main
VAR
  a : boolean;
  b : boolean;
  x : 0..2;
ASSIGN
  init(a) := FALSE;
  next(a) := a ? TRUE : {FALSE, TRUE};
  init(b) := FALSE;
  next(b) := b ? TRUE : {FALSE, TRUE};
  init(x) := 0;
  next(x) := case a & x < 2 : x + 1; TRUE : x; esac;
DEFINE
  _hist_var_2_b_TRUE_TRUE_PROBABILITY := 0.25;
INVARSPEC x < 1
INVARSPEC !b
INVARSPEC !(a & b)
LTLSPEC G F a
CTLSPEC AG x < 3
"""


def test_frame():
    write("multi.smv", MULTI)
    write("multi.xml", task_xml([("a", "0.5"), ("b", "0.125")]))
    t = ["-sa_tridex_task", "multi.xml"]
    base = ["read_model -i multi.smv", "go"]
    out, err, _ = run(base + ["compute_fault_tree -t -h"], t)
    usage = err.split("usage: compute_fault_tree")
    check(len(usage) == 2 and err.rstrip("\n").endswith('represents a bad state, a failure TLE.') and
          "\n   -h \t\tPrints the command usage\n" in err and "calculated failure variables" not in out,
          "frame: -h prints the usage", err)
    for sw, msg in (("-S", "Option -S requires option -p\n"), ("-Q", "Option -Q requires option -t\n"),
                    ('-n 0 "x = 1"', 'Options -n, -P and "next-expr" are mutually exclusive\n'),
                    ("-P nope", 'No property named "nope"\n'), ("-f", "not handled\n")):
        out, err, _ = run(["set on_failure_script_quits 1"] + base + ["compute_fault_tree " + sw, "echo REACHED"], t)
        check(msg in err and "REACHED" not in out and "calculated failure variables" not in out,
              "frame: " + sw + " stops the command", out + err)
    # -t -Q and -tQ give the same result.
    out1, _, _ = run(base + ['compute_fault_tree -t -Q -p -x out/q1_ "x = 2"'], t)
    out2, _, _ = run(base + ['compute_fault_tree -tQ -p -x out/q2_ "x = 2"'], t)
    g1 = open(os.path.join(WORK, "out/q1_gates.txt")).read()
    g2 = open(os.path.join(WORK, "out/q2_gates.txt")).read()
    check(g1 == g2 and blocks(out1) == blocks(out2), "frame: -t -Q equals -tQ", out1 + out2)
    rows = g1.splitlines()[1:]
    check(rows[0].endswith("Tamrix-SA probability: 5.00e-01") and all(r.endswith("NA") for r in rows[1:]),
          "frame: -Q sets only the top probability", g1)
    # Three INVARSPECs: one prefix each; the LTL one is skipped, the CTL one ignored.
    out, err, _ = run(base + ["compute_fault_tree -t -x out/m"], t)
    for k in range(3):
        check(os.path.exists(os.path.join(WORK, "out/m_%03dft.xml" % k)), "frame: prefix _%03d" % k)
    check(not os.path.exists(os.path.join(WORK, "out/m_003ft.xml")), "frame: no fourth prefix")
    check('The property " G ( F a) " cannot be converted into INVARSPEC. Skipping it.\n' in err or
          "cannot be converted into INVARSPEC. Skipping it.\n" in err, "frame: LTL skipped", err)
    out, err, _ = run(base + ["show_property"], t)
    idx = {m.group(2).strip(): int(m.group(1)) for m in re.finditer(r"(\d+) :(.*)\n", out)}
    ctl = [i for k, i in idx.items() if k.startswith("AG")][0]
    inv = [i for k, i in idx.items() if k == "!b"][0]
    out, err, _ = run(base + ["compute_fault_tree -t -x out/one -n %d" % inv], t)
    check(os.path.exists(os.path.join(WORK, "out/oneft.xml")), "frame: -n writes the plain prefix")
    check(blocks(out)[1][1] == {frozenset(["b"])}, "frame: -n negates the property", out)
    out, err, _ = run(base + ["compute_fault_tree -n %d" % ctl], t)
    check("Error: only INVARSPEC or LTLSPEC are handled\n" in err, "frame: CTL by -n refused", err)
    # Modes
    out, err, _ = run(["set sa_tridex 1", "set sa_ocas 1"] + base + ["compute_fault_tree", "show_fault_variables"], t)
    check(err.count("Error: TRIDEX and OCAS modes are mutually incompatible\n") == 2, "frame: modes incompatible", err)
    out, err, _ = run(["set sa_tridex 1", "show_plugins"])
    check(re.search(r"\[D\]\s+\d+\s+TRACE XML DUMP PLUGIN", out) is not None, "frame: sa_tridex selects XML dumper", out)
    # The DEFINE overrides the task file for its event; 0.5 is written with a comma.
    out, err, _ = run(base + ['compute_fault_tree -t -p -x out/ev_ "a | b"'], t)
    ev = open(os.path.join(WORK, "out/ev_events.txt"), newline="").read()
    check("E1\tBasic\ta\tFixed\t5,00e-01\r\n" in ev and "E2\tBasic\tb\tFixed\t2,50e-01\r\n" in ev,
          "frame: events.txt probabilities", ev)
    # A prefix of 2000 characters: no file can be written, the command fails, the shell goes on.
    out, err, rc = run(["set on_failure_script_quits 1"] + base +
                       ['compute_fault_tree -t -x %s "x = 2"' % ("p" * 2000), "echo REACHED"], t)
    check("Unable to open file" in out and "REACHED" not in out and "Sanitizer" not in err and "exit(" not in err,
          "frame: long prefix fails cleanly", out[-500:] + err)
    out, err, rc = run(["set on_failure_script_quits 1"] + base +
                       ['compute_fault_tree -t -x nodir/sub/ "x = 2"', "echo REACHED"], t)
    check('Unable to open file "nodir/sub/gates.txt".\n' in out and "REACHED" not in out, "frame: missing directory fails", out)


def test_task_files():
    write("tf.smv", MULTI)
    cases = [
        ('<tridex><fmlist><fm name="a" probability="0.1"/></fmlist></tridex>', "Missing attribute: nominal_value\n", False),
        ('<tridex><fmlist><fm name="a" nominal_value="FALSE" colour="red"/></fmlist></tridex>', "Invalid attribute: colour\n", False),
        ('<tridex><desc/><fmlist><fm name="a" nominal_value="FALSE"/></fmlist></tridex>',
         "Warning: The tag desc is not valid and will be ignored.\nWarning: The tag desc is not valid and will be ignored.\n", True),
        ('<tridex><fmlist><fm name="a"', "Error: ", False),
    ]
    # A failure mode listed twice, probabilities that are no number from 0
    # to 1 (named with the file, the mode and the text), and ones that are.
    dup = '<fm name="a" nominal_value="FALSE" probability="0.1"/>'
    cases.append(('<tridex><fmlist>%s%s</fmlist></tridex>' % (dup, dup.replace("0.1", "0.2")),
                  'Error: task file "tf4.xml": failure mode "a" is listed twice\n', False))
    for value, ok in (("1.5", False), ("-0.3", False), ("abc", False), ("", False), ("0.5x", False), ("nan", False),
                      ("inf", False), ("1e400", False), ("0", True), ("1", True), ("1e-3", True), (" 0.25 ", True)):
        i = len(cases)
        msg = ("" if ok else 'Error: task file "tf%d.xml": failure mode "a" has probability "%s", not a number from 0 to 1\n'
               % (i, value))
        # The probability first: the mode's name is known only after it.
        cases.append(('<tridex><fmlist><fm probability="%s" name="a" nominal_value="FALSE"/></fmlist></tridex>' % value,
                      msg, ok))
    for i, (text, msg, ok) in enumerate(cases):
        write("tf%d.xml" % i, text)
        out, err, _ = run(["read_model -i tf.smv", "go", "show_fault_variables"], ["-sa_tridex_task", "tf%d.xml" % i])
        check(msg in err and (("Number of Fault Variables: 1" in out) == ok), "task file %d" % i, out + err)
        if i == 3:
            check(re.search(r"Error: .* at line \d+\n", err) is not None, "task file: parse error with line", err)
    out, err, _ = run(["read_model -i tf.smv", "go", "show_fault_variables"], ["-sa_tridex_task", "absent.xml"])
    check('Error: XML File "absent.xml" does not exist\n' in err, "task file: missing file", err)
    # A task file named after the monitors were built is refused; named before, it is used.
    write("two.xml", task_xml([("a", "0.5"), ("b", "0.5")]))
    write("one.xml", task_xml([("a", "0.5")]))
    out, err, _ = run(["set sa_tridex_task_file one.xml", "read_model -i tf.smv", "go", 'compute_fault_tree "x = 2"',
                       "set sa_tridex_task_file two.xml", 'compute_fault_tree "x = 2"',
                       "reset", "set sa_tridex_task_file two.xml", "read_model -i tf.smv", "go", 'compute_fault_tree "x = 2"'])
    fv = re.findall(r"calculated failure variables: (.*)\n", out)
    check("run \"reset\"" in err and len(fv) == 2 and len(fv[1].split(", ")) == 2,
          "task file: change refused, taken after reset", out + err)
    out, err, _ = run(["set sa_tridex_task_file one.xml", "set sa_tridex_task_file two.xml", "read_model -i tf.smv", "go",
                       "show_fault_variables"])
    check("Number of Fault Variables: 2" in out, "task file: last name before the build", out + err)
    # Monitor semantics by the LTL checker on the loaded model.
    write("mon.smv", """MODULE main
VAR s : boolean;
IVAR i : boolean;
DEFINE f := s; g := i;
ASSIGN init(s) := FALSE; next(s) := {FALSE, TRUE};
""")
    write("mon.xml", task_xml([("f", "0.1"), ("g", "0.1")]))
    out, err, _ = run(["read_model -i mon.smv", "go", 'compute_fault_tree "s"',
                       "check_ltlspec -p \"G (f -> _hist_var_1_f_TRUE)\"",
                       "check_ltlspec -p \"G (_hist_var_1_f_TRUE -> O f)\"",
                       "check_ltlspec -p \"G (g -> X _hist_var_2_g_TRUE)\"",
                       "check_ltlspec -p \"!_hist_var_2_g_TRUE\"",
                       "check_ltlspec -p \"G (_hist_var_2_g_TRUE -> X _hist_var_2_g_TRUE)\""], ["-sa_tridex_task", "mon.xml"])
    verdicts = re.findall(r"-- specification .*? is (true|false)", out, re.S)
    check(verdicts == ["true"] * 5, "monitor semantics", out + err)


def test_edges():
    write("edge.smv", MULTI)
    t = ["-sa_tridex_task", "multi.xml"]
    base = ["read_model -i edge.smv", "go"]
    out, err, _ = run(base + ['compute_fault_tree -t -p -x out/e0_ "x = 2 & !a"'], t)
    check("\n    [no cut set found]\n" in out and "Probability = 0.00e+00" in out, "edge: unreachable event", out)
    xml = open(os.path.join(WORK, "out/e0_ft.xml")).read()
    check('<gate type="NULL" name="Top_Level_Event"' in xml and 'name="false"' in xml, "edge: false tree", xml)
    out, err, _ = run(base + ['compute_fault_tree -t -p -x out/e1_ "x = 0"'], t)
    check("[cut set with no variables]" in out and "Probability = 1.00e+00" in out, "edge: event without failure", out)
    xml = open(os.path.join(WORK, "out/e1_ft.xml")).read()
    tree = ET.fromstring(xml)[0]
    check(tree.get("type") == "NULL" and len(tree) == 1 and tree[0].get("name") == "true", "edge: true tree", xml)
    # Reachable without failures and also with some: still the true tree, probability 1.
    out, err, _ = run(base + ['compute_fault_tree -t -p -x out/e2_ "x = 0 | b"'], t)
    check("Probability = 1.00e+00" in out, "edge: true tree over other cut sets", out)
    write("none.xml", "<tridex><fmlist/></tridex>")
    out, err, _ = run(base + ['compute_fault_tree -t "x = 2"'], ["-sa_tridex_task", "none.xml"])
    check("\nWarning: no failure variables in current model\n" in err and "[cut set with no variables]" in out,
          "edge: no failure variables", out + err)
    # {a}, {a, b}, {c} as the configurations: minimal {a} and {c}.
    write("abc.smv", """MODULE main
VAR a : boolean; b : boolean; c : boolean;
ASSIGN init(a) := FALSE; next(a) := a ? TRUE : {FALSE, TRUE};
  init(b) := FALSE; next(b) := b ? TRUE : {FALSE, TRUE};
  init(c) := FALSE; next(c) := c ? TRUE : {FALSE, TRUE};
""")
    write("abc.xml", task_xml([("a", "0.1"), ("b", "0.1"), ("c", "0.1")]))
    out, err, _ = run(["read_model -i abc.smv", "go", 'compute_fault_tree "(a & !c) | (!a & !b & c)"'],
                      ["-sa_tridex_task", "abc.xml"])
    b = blocks(out)
    check(b[0][1] == {frozenset("a"), frozenset("ab"), frozenset("c")} and b[1][1] == {frozenset("a"), frozenset("c")},
          "edge: cut-set algebra {a},{a,b},{c}", out)
    out, err, _ = run(["read_model -i abc.smv", "go", 'compute_fault_tree "FALSE"', 'compute_fault_tree "TRUE"'],
                      ["-sa_tridex_task", "abc.xml"])
    b = blocks(out)
    check(b[1][1] == set() and b[3][1] == {frozenset()}, "edge: FALSE and TRUE", out)
    # Above 1000 configurations the listing is skipped, the minimal ones are listed.
    names = ["f%d" % i for i in range(11)]
    write("big.smv", "MODULE main\nVAR\n" + "".join("  %s : boolean;\n" % n for n in names) + "ASSIGN\n" +
          "".join("  init(%s) := FALSE;\n  next(%s) := %s ? TRUE : {FALSE, TRUE};\n" % (n, n, n) for n in names))
    write("big.xml", task_xml([(n, "0.01") for n in names]))
    out, err, _ = run(["read_model -i big.smv", "go", 'compute_fault_tree "f0 | f1"'], ["-sa_tridex_task", "big.xml"])
    b = blocks(out)
    check("\nSkipping intermediate print of minterms\n\n" in out and b[0][1] == {frozenset(["f0"]), frozenset(["f1"])},
          "edge: skipping above 1000", out[-3000:])
    # Layering after the reachable states exist: the plain evaluation runs.
    out, err, _ = run(base + ['compute_fault_tree "x = 2"', "check_invar", "set sa_ft_layering 1",
                              'compute_fault_tree "x = 2"'], t)
    check("using layering" not in out and out.count("\nEvaluating specification ... done!\n") == 2,
          "edge: layering after reachability uses the plain evaluation", out)


def test_selected_ltl():
    """The properties selected (no event given) with an LTLSPEC among them,
    after go, go_bmc, or both in either order: each run exits clean under
    the leak checker and finds the pump's minimal cut sets (and primes) for
    both the INVARSPEC and the LTLSPEC."""
    write("pump_ltl.smv", PUMP + "LTLSPEC G flow\n")
    write("pump_ltl.xml", task_xml([("p1_stuck", "0.001"), ("p2_stuck", "0.002"), ("v_open", "0.0001")]))
    want = {frozenset(["v_open"]), frozenset(["p1_stuck", "p2_stuck"])}
    for build in (["go"], ["go", "go_bmc"], ["go_bmc", "go"]):
        for cmd, title in (("compute_fault_tree -x out/sel_", "MINIMAL CUT SETS"),
                           ("compute_prime_implicants -x out/selp_", "PRIME IMPLICANTS")):
            what = "selected LTLSPEC after %s: %s" % (" ".join(build), cmd.split()[0])
            out, err, rc = run(["set on_failure_script_quits 1", "read_model -i pump_ltl.smv"] + build +
                               [cmd, "echo REACHED"], ["-sa_tridex_task", "pump_ltl.xml"])
            check(rc == 0 and "REACHED" in out and "LeakSanitizer" not in err and "internal error" not in err,
                  what + ": clean exit", out + err)
            got = []
            for body in re.split(r"\n\*+  %s  \*+\n" % title, out)[1:]:
                body = body.split("***************  STATISTICS")[0]
                got.append({frozenset(re.findall(r"_hist_var_\d+_(\w+?)_TRUE = TRUE", e))
                            for e in re.split(r"\n\d+\) -+\n", "\n" + body)[1:]})
            check(got == [want, want], what + ": both events' sets", out)


def test_traces():
    write("tr.smv", MULTI)
    out, err, _ = run(["set sa_tridex 1", "read_model -i tr.smv", "go", 'compute_fault_tree -e -x out/tr_ "x = 2 | b"'],
                      ["-sa_tridex_task", "multi.xml"])
    b = blocks(out)
    n = len(b[1][1]) if len(b) == 2 else 0
    check(n == 2, "traces: two minimal cut sets", out)
    mcs_entries = re.split(r"\n(\d+)\) -+\n", out.split("MINIMAL CUT SETS")[1].split("STATISTICS")[0])
    for i in range(1, n + 1):
        check("\nPrinting example trace for minimal cut set %d:\n\n" % i in out, "traces: header %d" % i, out)
        f = os.path.join(WORK, "out/tr_fault_cfg_%d.trc" % i)
        check(os.path.exists(f), "traces: file %d" % i)
        if not os.path.exists(f):
            continue
        want = set(re.findall(r"(_hist_var_\d+_\w+?_TRUE) = TRUE", mcs_entries[2 * i]))
        o2, e2, _ = run(["read_model -i tr.smv", "go", 'compute_fault_tree "FALSE"', "read_trace " + f,
                         "execute_traces -v", "show_traces -v"], ["-sa_tridex_task", "multi.xml"])
        check("execution completed successfully" in o2, "traces: trace %d executes" % i, o2 + e2)
        # The last state: the event holds and the true monitors are the cut set's.
        states = o2.split("-> State:")
        last = {}
        for st in states[1:]:
            for name, val in re.findall(r"\n\s+(\S+) = (\S+)", st):
                last[name] = val
        true_mon = {k for k, v in last.items() if k.startswith("_hist_var_") and v == "TRUE"}
        check(true_mon == want and (last.get("x") == "2" or last.get("b") == "TRUE"), "traces: trace %d ends in its cut set" % i,
              o2[-3000:] + "\nwant %s" % want)


def suite(prefix, models, seed, tests, options=(), out=True):
    """The command line of the fault-tree scripts (--qorvy, --models, --seed
    and options, (flags, keywords) each) and their run: tests(arguments) on a
    fresh WORK folder (with its out/ folder), removed at the end. Prints the
    failures' count; the exit status."""
    global QORVY, WORK
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--models", type=int, default=models)
    ap.add_argument("--seed", type=int, default=seed)
    for flags, kw in options:
        ap.add_argument(*flags, **kw)
    a = ap.parse_args()
    QORVY = os.path.abspath(a.qorvy)
    WORK = tempfile.mkdtemp(prefix=prefix)
    if out:
        os.makedirs(os.path.join(WORK, "out"), exist_ok=True)
    try:
        tests(a)
    finally:
        shutil.rmtree(WORK, ignore_errors=True)
    print("%d failed" % len(FAILS))
    return 1 if FAILS else 0


def main():
    def tests(a):
        test_pump()
        test_frame()
        test_task_files()
        test_edges()
        test_selected_ltl()
        test_traces()
        test_random(a.models, a.seed)
    return suite("sa_ft_", 10, 119, tests)


if __name__ == "__main__":
    sys.exit(main())
