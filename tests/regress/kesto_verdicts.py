#!/usr/bin/env python3
"""Refinement verdicts of small two-level contract specifications, checked
by other means than the check that gave them.

For each row of the table (hand-checked verdicts of the implementation and
the two environment obligations; the last rows refine asynchronously):
- kesto_check_refinement answers the expected labels in discrete time with
  bdd, auto and ic3, with bmc (BOUND OK where the others
  say OK) and, for the synchronous rows, in hybrid time;
- every obligation file written by kesto_print_proof_obligations is read
  back by qorvy and its satisfiability decided by SAT-based BMC on the
  written model: a witness exactly for the NOT OK obligations (constant
  obligations write no file);
- the same obligations written in hybrid time as HRELTL files are read back
  by the HRELTL reader and decided by its own check: satisfiable exactly
  for the NOT OK ones;
- spin (when installed, X-free rows) finds an acceptance cycle exactly for
  the NOT OK obligations, on a Promela model choosing every port freely;
- every witness printed by the check is replayed on its lasso by this
  script's own LTL evaluator: it satisfies the obligation.
"""

import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
from kesto_fixture import SCHEMA  # noqa: E402


SPEC = """COMPONENT system
INTERFACE
  INPUT PORT i: boolean;
  OUTPUT PORT o: boolean;
  CONTRACT c
    assume: {ca};
    guarantee: {cg};
REFINEMENT
  SUB s1: A;
  SUB s2: B;
  DEFINE s1.x := i;
  DEFINE s2.y := s1.z;
  DEFINE o := s2.w;
  CONTRACT c REFINEDBY s1.d1, s2.d2;

COMPONENT A
INTERFACE
  INPUT PORT x: boolean;
  OUTPUT PORT z: boolean;
  CONTRACT d1
    assume: {a1};
    guarantee: {g1};

COMPONENT B
INTERFACE
  INPUT PORT y: boolean;
  OUTPUT PORT w: boolean;
  CONTRACT d2
    assume: {a2};
    guarantee: {g2};
"""

OK, NOT = "OK", "NOT OK"
# ca, cg, a1, g1, a2, g2, expected (implementation, env s1.d1, env s2.d2)
ROWS = [
    ("G i", "G o", "G x", "G z", "G y", "G w", (OK, OK, OK)),
    ("G i", "G o", "G x", "G z", "G y", "F w", (NOT, OK, OK)),
    ("TRUE", "G o", "G x", "G z", "G y", "G w", (NOT, NOT, NOT)),
    ("G i", "G F o", "G x", "G F z", "TRUE", "G (y -> w)", (OK, OK, OK)),
    ("G i", "G F o", "G x", "F z", "TRUE", "G (y -> w)", (NOT, OK, OK)),
    ("TRUE", "G (i -> X o)", "TRUE", "G (x -> X z)", "TRUE", "G (y -> w)", (OK, OK, OK)),
    ("TRUE", "G (i -> X o)", "TRUE", "G (x -> X z)", "TRUE", "G (y -> X w)", (NOT, OK, OK)),
    ("i", "(i U o)", "x", "(x U z)", "TRUE", "G (y -> w)", (OK, OK, OK)),
    ("i", "(i U o)", "x", "F z", "TRUE", "G (y -> w)", (NOT, OK, OK)),
    ("F i", "F o", "F x", "F z", "F y", "F w", (OK, OK, OK)),
    ("F i", "F o", "G x", "F z", "F y", "F w", (NOT, NOT, NOT)),
    ("TRUE", "G (o -> O i)", "TRUE", "G (z -> O x)", "TRUE", "G (w -> y)", (OK, OK, OK)),
    ("TRUE", "G (o -> O i)", "TRUE", "G (z -> O x)", "TRUE", "TRUE", (NOT, OK, OK)),
]
# The same shape with an asynchronous refinement (ca, cg, ..., expected):
# guarantees over data ports alone keep their verdicts; with X the
# stuttering sub-component may delay z past the next instant (s1 stutters
# at 0, so z(1) = z(0) = FALSE, and z comes at 2), so i -> X o fails.
ASYNC_ROWS = [
    ("G i", "G o", "G x", "G z", "G y", "G w", (OK, OK, OK)),
    ("G i", "G o", "G x", "G z", "G y", "F w", (NOT, OK, OK)),
    ("TRUE", "G o", "G x", "G z", "G y", "G w", (NOT, NOT, NOT)),
    ("TRUE", "G (i -> X o)", "TRUE", "G (x -> X z)", "TRUE", "G (y -> w)", (NOT, OK, OK)),
]

LABEL = re.compile(r'Checking the correct (implementation|environment) of "([^"]*)"\.\.\. (.*?)'
                   r'\[(OK|NOT OK|BOUND OK|UNKNOWN|INCONSISTENT|POSTPONED)\]', re.S)


def run(qorvy, args, lines, cwd):
    p = subprocess.run([qorvy, "-int", "-quiet"] + args, input="\n".join(lines + ["quit"]) + "\n",
                       capture_output=True, text=True, cwd=cwd, timeout=300)
    return p.stdout, p.stderr


# ---- LTL over the printed formulas --------------------------------------

TOKEN = re.compile(r"\s*(->|<->|[()!&|=]|[A-Za-z_][A-Za-z0-9_.]*)")
UNARY = {"G", "F", "X", "O", "H", "Y"}
BINARY = {"U", "S", "V"}


def parse(text):
    toks = TOKEN.findall(text)
    if "".join(toks) != re.sub(r"\s+", "", text):
        raise ValueError("unexpected text in " + text)
    pos = [0]

    def peek():
        return toks[pos[0]] if pos[0] < len(toks) else None

    def take():
        pos[0] += 1
        return toks[pos[0] - 1]

    # Precedence, loosest first: <->, ->, |, &, U/S/V, =, unary.
    def imp():
        left = orr()
        if peek() == "->":
            take()
            return ("->", left, imp())
        if peek() == "<->":
            take()
            return ("<->", left, imp())
        return left

    def orr():
        left = andd()
        while peek() == "|":
            take()
            left = ("|", left, andd())
        return left

    def andd():
        left = until()
        while peek() == "&":
            take()
            left = ("&", left, until())
        return left

    def until():
        left = eq()
        while peek() in BINARY:
            op = take()
            left = (op, left, eq())
        return left

    def eq():
        left = unary()
        if peek() == "=":
            take()
            return ("=", left, unary())
        return left

    def unary():
        t = take()
        if t == "!":
            return ("!", unary())
        if t in UNARY:
            return (t, unary())
        if t == "(":
            e = imp()
            assert take() == ")"
            return e
        if t == "TRUE":
            return ("const", True)
        if t == "FALSE":
            return ("const", False)
        return ("var", t)

    e = imp()
    assert pos[0] == len(toks), text
    return e


def has_op(e, ops):
    if e[0] in ops:
        return True
    return any(isinstance(x, tuple) and has_op(x, ops) for x in e[1:])


def holds(e, states, loop):
    """Value at position 0 on the lasso states[0..n-1] -> states[loop]."""
    n = len(states)
    succ = [k + 1 if k + 1 < n else loop for k in range(n)]
    memo = {}

    def ev(f):
        key = id(f)
        if key in memo:
            return memo[key]
        op = f[0]
        if op == "const":
            v = [f[1]] * n
        elif op == "var":
            v = [bool(s[f[1]]) for s in states]
        elif op == "!":
            v = [not x for x in ev(f[1])]
        elif op in ("&", "|", "->", "<->", "="):
            a, b = ev(f[1]), ev(f[2])
            fn = {"&": lambda x, y: x and y, "|": lambda x, y: x or y, "->": lambda x, y: (not x) or y,
                  "<->": lambda x, y: x == y, "=": lambda x, y: x == y}[op]
            v = [fn(x, y) for x, y in zip(a, b)]
        elif op == "X":
            a = ev(f[1])
            v = [a[succ[k]] for k in range(n)]
        elif op in ("U", "F", "G", "V"):
            if op == "F":
                a, b = [True] * n, ev(f[1])
            elif op == "U":
                a, b = ev(f[1]), ev(f[2])
            if op in ("U", "F"):
                # Least fixpoint over the lasso.
                v = list(b)
                for _ in range(n + 1):
                    v = [b[k] or (a[k] and v[succ[k]]) for k in range(n)]
            else:
                a = ev(f[1]) if op == "G" else ev(f[2])
                c = [False] * n if op == "G" else ev(f[1])
                v = [True] * n
                for _ in range(n + 1):
                    v = [a[k] and (c[k] or v[succ[k]]) for k in range(n)]
        else:
            raise ValueError("past operators are not replayed: " + op)
        memo[key] = v
        return v

    return ev(e)[0]


def read_trace(text):
    """The last trace of text as (states, loop index) of full valuations."""
    states, loop, cur, inputs, in_input = [], None, {}, set(), False
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("-> State:") or line.startswith("-> State Ports:"):
            states.append(dict(cur))
            in_input = False
        elif line.startswith("-> Input:"):
            in_input = True
        elif line.startswith("-- Loop starts here"):
            loop = len(states)
        else:
            m = re.match(r"^([A-Za-z_][\w.]*) = (TRUE|FALSE)$", line)
            if m and states:
                cur[m.group(1)] = m.group(2) == "TRUE"
                states[-1][m.group(1)] = cur[m.group(1)]
                if in_input:
                    inputs.add(m.group(1))
    if not states or loop is None:
        return None

    def state_part(s):
        return {k: v for k, v in s.items() if k not in inputs}

    # The last state repeats the loop's first; the inputs that led into
    # them may differ and are no part of the state.
    if loop < len(states) - 1 and state_part(states[-1]) == state_part(states[loop]):
        states = states[:-1]
    return states, loop


# ---- spin ----------------------------------------------------------------

def to_promela(e):
    op = e[0]
    if op == "const":
        return "true" if e[1] else "false"
    if op == "var":
        return e[1].replace(".", "_")
    if op == "!":
        return "!(" + to_promela(e[1]) + ")"
    if op in ("G", "F"):
        return ("[]" if op == "G" else "<>") + "(" + to_promela(e[1]) + ")"
    sym = {"&": "&&", "|": "||", "->": "->", "<->": "<->", "U": "U", "V": "V", "=": "=="}[op]
    return "(" + to_promela(e[1]) + " " + sym + " " + to_promela(e[2]) + ")"


def names(e, out):
    if e[0] == "var":
        out.add(e[1])
    for x in e[1:]:
        if isinstance(x, tuple):
            names(x, out)
    return out


def spin_sat(po, work, timeout=None):
    vs = sorted(names(po, set()))
    picks = " ".join("if :: %s = 0 :: %s = 1 fi;" % (v.replace(".", "_"), v.replace(".", "_")) for v in vs)
    body = "bool started;\n" + "".join("bool %s;\n" % v.replace(".", "_") for v in vs)
    body += "active proctype m() { do :: atomic { %s started = 1 } od }\n" % picks
    # The first state is the declaration's; the obligation starts at the first choice.
    body += "ltl p { !((!started) U (started && %s)) }\n" % to_promela(po)
    with open(os.path.join(work, "m.pml"), "w") as f:
        f.write(body)
    subprocess.run(["spin", "-a", "m.pml"], cwd=work, check=True, capture_output=True, timeout=timeout)
    subprocess.run(["cc", "-O0", "-w", "-o", "pan", "pan.c"], cwd=work, check=True, capture_output=True,
                   timeout=timeout)
    out = subprocess.run(["./pan", "-a"], cwd=work, capture_output=True, text=True, timeout=timeout).stdout
    m = re.search(r"errors: (\d+)", out)
    assert m, out
    return int(m.group(1)) > 0


def labels(out):
    return [(m.group(1), m.group(2), m.group(4), m.group(3)) for m in LABEL.finditer(out)]


# ---- random contracts against refinement conditions built here -----------

def random_formula(rng, ports, depth):
    if depth == 0 or rng.random() < 0.3:
        p = rng.choice(ports)
        return p if rng.random() < 0.75 else "!%s" % p
    op = rng.choice(["G", "F", "X", "!", "&", "|", "->", "U"])
    if op in ("G", "F", "X", "!"):
        return "%s (%s)" % (op, random_formula(rng, ports, depth - 1))
    return "(%s %s %s)" % (random_formula(rng, ports, depth - 1), op, random_formula(rng, ports, depth - 1))


def own_conditions(ca, cg, subs, connect):
    """The refinement conditions of c by s1.d1 and s2.d2, written here from
    their definition over the system's ports (a sub-contract holds as its
    assumption implying its guarantee): the implementation fails when the
    sub-contracts hold, c's assumption holds and its guarantee does not; the
    environment of dj fails when c's assumption and the other sub-contract
    hold and dj's assumption does not. Each is a satisfiability question."""
    def sub(f):
        for a, b in connect:
            f = re.sub(r"\b%s\b" % a, b, f)
        return f
    n = ["((%s) -> (%s))" % (sub(a), sub(g)) for a, g in subs]
    impl = "%s & %s & (%s) & !(%s)" % (n[0], n[1], ca, cg)
    env1 = "%s & (%s) & !(%s)" % (n[1], ca, sub(subs[0][0]))
    env2 = "%s & (%s) & !(%s)" % (n[0], ca, sub(subs[1][0]))
    return [impl, env1, env2]


def random_hierarchies(qorvy, count, seed, fail):
    """Random contracts on the two-level shape (s2 fed by s1 or by the
    system's input): kesto_check_refinement with bdd and auto in discrete
    time answers NOT OK exactly where the framework's BDD check, on a model
    of the free ports with the connections as defines, finds the
    condition satisfiable."""
    rng = random.Random(seed)
    decided = 0
    for n in range(count):
        feed = rng.choice(["s1.z", "i"])
        ca = random_formula(rng, ["i"], 2)
        cg = random_formula(rng, ["i", "o"], 2)
        subs = [(random_formula(rng, ["x"], 2), random_formula(rng, ["x", "z"], 2)),
                (random_formula(rng, ["y"], 2), random_formula(rng, ["y", "w"], 2))]
        text = SPEC.format(ca=ca, cg=cg, a1=subs[0][0], g1=subs[0][1], a2=subs[1][0], g2=subs[1][1])
        text = text.replace("DEFINE s2.y := s1.z;", "DEFINE s2.y := %s;" % feed)
        # Over the system's ports: x is i, y is what feeds s2, o is w.
        connect = [("x", "i"), ("y", "z" if feed == "s1.z" else "i")]
        conds = own_conditions(ca, cg, subs, connect)
        with tempfile.TemporaryDirectory() as work:
            with open(os.path.join(work, "s.kzs"), "w") as f:
                f.write(text)
            model = "MODULE main\nVAR i : boolean; z : boolean; w : boolean;\nDEFINE o := w;\n"
            with open(os.path.join(work, "m.smv"), "w") as f:
                f.write(model)
            o, e = run(qorvy, [], ["read_model -i m.smv", "go"] + ['check_ltlspec -p "!(%s)"' % c for c in conds],
                       work)
            truth = re.findall(r"-- specification .* is (true|false)", o)
            if len(truth) != 3:
                fail("random %d: the framework's check of the conditions %s gave %s\n%s%s" % (n, conds, truth, o, e))
                continue
            want = [NOT if t == "false" else OK for t in truth]
            lines = []
            for alg in ("bdd", "auto"):
                lines += ["echo @@" + alg, "kesto_check_refinement -i s.kzs" + (" -a bdd" if alg == "bdd" else ""),
                          "reset"]
            out, err = run(qorvy, ["-kesto-discrete-time"], lines, work)
            parts = dict(re.findall(r"@@(\w+) ?\n(.*?)(?=@@|\Z)", out, re.S))
            for alg in ("bdd", "auto"):
                got = [v for _, _, v, _ in labels(parts.get(alg, ""))]
                if got != want:
                    fail("random %d %s: verdicts %s, the conditions say %s\n%s" % (n, alg, got, want, text))
                else:
                    decided += 1
    return decided


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--part", default="0/1", help="K/N: the rows whose index is K modulo N")
    ap.add_argument("--random", type=int, default=8, help="random specifications (part 0 only)")
    ap.add_argument("--seed", type=int, default=151)
    args = ap.parse_args()
    sweeps = bool(os.environ.get("QORVY_SWEEPS"))
    have_spin = shutil.which("spin") is not None and shutil.which("cc") is not None
    failures = 0
    spin_runs = 0
    replays = 0
    hreltl_files = 0

    def fail(msg):
        nonlocal failures
        failures += 1
        print("FAIL " + msg)

    part_k, part_n = (int(x) for x in args.part.split("/"))
    table = [r + (False,) for r in ROWS] + [r + (True,) for r in ASYNC_ROWS]
    for n, (ca, cg, a1, g1, a2, g2, expected, asynchronous) in enumerate(table):
        if n % part_n != part_k:
            continue
        with tempfile.TemporaryDirectory() as work:
            with open(os.path.join(work, "s.kzs"), "w") as f:
                text = SPEC.format(ca=ca, cg=cg, a1=a1, g1=g1, a2=a2, g2=g2)
                f.write(text.replace("REFINEMENT", "ASYNC REFINEMENT") if asynchronous else text)
            past = any(re.search(r"\b[OHYST]\b", x) for x in (ca, cg, a1, g1, a2, g2))
            tag = ("async row %d" if asynchronous else "row %d") % n
            # The discrete runs share one process: reset between them.
            runs = [("discrete bdd", "-a bdd -f xml -o r.xml"), ("discrete auto", "")]
            if not past:
                runs.append(("discrete bmc", "-a bmc -k 12"))
            runs.append(("discrete ic3", "-a ic3"))
            lines = []
            for name, sw in runs:
                lines += ["echo @@" + name.replace(" ", "_"), "kesto_check_refinement -i s.kzs " + sw, "reset"]
            out, err = run(args.qorvy, ["-kesto-discrete-time"], lines, work)
            parts = {k.replace("_", " "): v for k, v in re.findall(r"@@([a-z0-9_]+) ?\n(.*?)(?=@@|\Z)", out, re.S)}
            # The hybrid-time check does not decide the stutter events of
            # asynchronous refinements: those rows run in discrete time only.
            hybrid = [] if asynchronous else ["hybrid"]
            if hybrid:
                h_out, h_err = run(args.qorvy, [], ["kesto_check_refinement -i s.kzs"], work)
                parts["hybrid"] = h_out
            else:
                h_err = ""
            outs = {}
            for name in [r[0] for r in runs] + hybrid:
                got = labels(parts.get(name, ""))
                outs[name] = got
                want = [(k, c) for k, c in zip(("implementation", "environment", "environment"),
                                               ("c", "s1.d1", "s2.d2"))]
                if [(k, c) for k, c, _, _ in got] != want:
                    fail("%s %s: obligations %s\n%s%s%s" % (tag, name, got, out, err, h_err))
                    continue
                for (k, c, v, _), e in zip(got, expected):
                    ok = v == e or (name == "discrete bmc" and e == OK and v == "BOUND OK")
                    if not ok:
                        fail("%s %s: %s of %s is %s, expected %s" % (tag, name, k, c, v, e))
            # The XML report of the bdd run: the same values in the same order,
            # accepted by xmllint against the shipped schema.
            xml_path = os.path.join(work, "r.xml")
            xml_traces = []
            if not os.path.exists(xml_path):
                fail("%s: no XML report" % tag)
            else:
                root = ET.parse(xml_path).getroot()
                vals = [(r.get("proofType"), r.get("contractName"), r.find("Value").get("value").replace("_", " "))
                        for r in root.iter("CheckResult")]
                text = [(k, c, v) for k, c, v, _ in outs.get("discrete bdd", [])]
                if vals != text:
                    fail("%s: XML values %s, text %s" % (tag, vals, text))
                for r in root.iter("CheckResult"):
                    t = r.find("Trace")
                    if t is None:
                        xml_traces.append(None)
                        continue
                    st = [{a.get("variable"): a.get("value") == "TRUE"
                           for sec in x.iter("Section") if sec.get("name") == "State Ports"
                           for a in sec.iter("Assignment")} for x in t.iter("State")]
                    lp = [k for k, x in enumerate(t.iter("State")) if x.get("startLoop") == "true"]
                    if lp and lp[0] < len(st) - 1 and st[-1] == st[lp[0]]:
                        st = st[:-1]
                    xml_traces.append((st, lp[0]) if lp else None)
                    if (t is not None) != (r.find("Value").get("value") == "NOT_OK"):
                        fail("%s: a Trace element without NOT_OK or the reverse" % tag)
                if shutil.which("xmllint"):
                    x = subprocess.run(["xmllint", "--noout", "--nonet", "--schema", SCHEMA, xml_path],
                                       capture_output=True, text=True)
                    if x.returncode != 0:
                        fail("%s: xmllint refuses the report: %s" % (tag, x.stderr))
            if n == 0:
                # The splitter's file reads and compiles again.
                out, err = run(args.qorvy, [], ["_kesto_split_contracts -i s.kzs", "reset",
                                                "_kesto_print_info -i tmp.kzs"], work)
                if "Number of components: 3" not in out:
                    fail("%s: the split specification does not compile\n%s%s" % (tag, out, err))
            if past:
                out, err = run(args.qorvy, ["-kesto-discrete-time"],
                               ["kesto_check_refinement -i s.kzs -a bmc -k 5"], work)
                if "past operators are currently unsupported by bmc algorithm" not in err:
                    fail("%s: bmc accepted past operators\n%s" % (tag, err))

            # The obligation files, in writing order; constant ones have none.
            out, err = run(args.qorvy, ["-kesto-discrete-time"], ["kesto_print_proof_obligations -i s.kzs -o po"], work)
            written = re.findall(r"Written file (\S+)", err)
            pos = []
            for w in written:
                text = open(os.path.join(work, w)).read()
                m = re.search(r"LTLSPEC\s*(.*?);\s*$", text, re.S)
                pos.append(m.group(1).strip())
            # Which obligations are constant: the ones the hybrid engine
            # answered without a file must be OK (environment of TRUE).
            if len(pos) > 3 or len(pos) == 0:
                fail("%s: %d obligation files" % (tag, len(pos)))
                continue
            nonconst = [i for i in range(3)
                        if not (i > 0 and [a1, a2][i - 1] == "TRUE")]
            if len(nonconst) != len(pos):
                fail("%s: files %s for obligations %s" % (tag, written, nonconst))
                continue
            lines = []
            for i, text in zip(nonconst, pos):
                lines += ["echo @@%d" % i, "read_model -i " + written[nonconst.index(i)], "go_bmc",
                          'check_ltlspec_bmc -k 12 -p "!(%s)"' % text, "reset"]
            o2, e2 = run(args.qorvy, [], lines, work)
            bmc = dict(re.findall(r"@@(\d+) ?\n(.*?)(?=@@|\Z)", o2, re.S))
            for i, text in zip(nonconst, pos):
                sat = "is false" in bmc.get(str(i), "")
                if not sat and "no counterexample found with bound 12" not in bmc.get(str(i), ""):
                    fail("%s: no bmc verdict for %s\n%s%s" % (tag, text, o2, e2))
                if sat != (expected[i] == NOT):
                    fail("%s: bmc on %s says %s, expected %s" % (tag, written[nonconst.index(i)],
                                                               "sat" if sat else "unsat", expected[i]))
                if asynchronous:
                    # The stuttering obligations hold next(): the script's
                    # evaluator and the Promela translation take neither.
                    continue
                po = parse(text)
                if have_spin and (n < 5 or sweeps) and not has_op(po, {"X", "O", "H", "Y", "S", "T"}):
                    spin_runs += 1
                    if spin_sat(po, work) != (expected[i] == NOT):
                        fail("%s: spin disagrees on %s" % (tag, text))
                # Replay the witness of this obligation from the bdd run.
                got = outs.get("discrete bdd", [])
                if i < len(got) and got[i][2] == NOT and not has_op(po, {"O", "H", "Y", "S", "T"}):
                    for origin, tr in (("text", read_trace(got[i][3])),
                                       ("XML", xml_traces[i] if i < len(xml_traces) else None)):
                        if tr is None:
                            fail("%s: no %s witness for obligation %d" % (tag, origin, i))
                        elif not holds(po, tr[0], tr[1]):
                            fail("%s: %s witness of obligation %d does not satisfy %s: %s" % (tag, origin, i, text, tr))
                        else:
                            replays += 1
            # Hybrid time: the same obligations as HRELTL files, read back
            # by the HRELTL reader and decided by its own check.
            if asynchronous:
                continue
            out, err = run(args.qorvy, [], ["kesto_print_proof_obligations -i s.kzs -o hpo"], work)
            hwritten = re.findall(r"Written file (\S+)", err)
            if hwritten != ["hpo_%d.hreltl" % (k + 1) for k in range(len(nonconst))]:
                fail("%s: HRELTL files %s for obligations %s\n%s" % (tag, hwritten, nonconst, err))
                continue
            lines = []
            for i, w in zip(nonconst, hwritten):
                lines += ["echo @@%d" % i, "check_hreltlspec -a bdd -i " + w, "reset"]
            o3, e3 = run(args.qorvy, [], lines, work)
            hre = dict(re.findall(r"@@(\d+) ?\n(.*?)(?=@@|\Z)", o3, re.S))
            for i, w in zip(nonconst, hwritten):
                m = re.search(r"The hreltl problem is (\w+)", hre.get(str(i), ""))
                if m is None or m.group(1) not in ("satisfiable", "unsatisfiable"):
                    fail("%s: no HRELTL verdict for %s\n%s%s" % (tag, w, o3, e3))
                elif (m.group(1) == "satisfiable") != (expected[i] == NOT):
                    fail("%s: the HRELTL check of %s says %s, expected %s" % (tag, w, m.group(1), expected[i]))
                else:
                    hreltl_files += 1
    if part_k == 0:
        random_count = args.random * (10 if sweeps else 1)
        decided = random_hierarchies(args.qorvy, random_count, args.seed + part_n, fail)
        print("%d random specifications decided as their conditions say" % decided)
        if random_count > 0 and decided == 0:
            fail("no random specification decided")
    print("%d rows, %d spin runs, %d witnesses replayed, %d HRELTL files decided, %d failures"
          % (len([r for r in range(len(table)) if r % part_n == part_k]), spin_runs, replays, hreltl_files, failures))
    if replays == 0:
        fail("no witness replayed")
    if hreltl_files == 0:
        fail("no HRELTL file decided")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
