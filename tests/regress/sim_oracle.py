#!/usr/bin/env python3
"""Simulation, trace and reachable-formula cross-check on small random models.

For each random Boolean model (the generator and the explicit state graph of
fsm_enum.py) one qorvy session:
- prints the reachable states as a formula (print_reachable_states -f); the
  formula, with the DEFINEs printed after it, is evaluated here on every
  assignment and must hold exactly on the reachable states;
- picks a state at random and simulates at random, goes to a state of that
  trace and simulates under a state constraint, picks an initial state
  under a constraint and simulates deterministically; every trace is
  dumped as XML and checked here: the first state initial, every step a
  transition of the model with the input shown, the constrained states
  satisfying the constraint, the copied prefix equal to the source, and a
  simulation that stops early stopping where no constrained successor
  exists;
- re-executes every trace with the BDD executor (execute_traces -a);
- reads the first dump back (read_trace) and prints both traces with all
  variables: they must read the same apart from the trace number.

  sim_oracle.py --qorvy PATH [--models N] [--seed S] [--keep DIR]
"""

import os
import random
import re
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fsm_enum import Model, Oracle, rand_expr, text, value  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
from sweep import Scratch, model_args  # noqa: E402
import qorvy_session  # noqa: E402

MARK = "==sim_oracle=="


# ---- Formulas printed by qorvy ------------------------------------------------

TOKEN = re.compile(r"\s*(<->|->|!=|:=|[()!&|=:;]|[A-Za-z_][A-Za-z0-9_.$#\[\]]*|\d+)")


def tokens(s):
    out, pos = [], 0
    s = s.strip()
    while pos < len(s):
        m = TOKEN.match(s, pos)
        if not m:
            raise ValueError("cannot read formula at: %r" % s[pos:pos + 30])
        out.append(m.group(1))
        pos = m.end()
    return out


class Parser:
    """Boolean formulas: case/esac, ->, <->, |, xor, &, !, =, !=."""

    def __init__(self, toks):
        self.t, self.k = toks, 0

    def peek(self):
        return self.t[self.k] if self.k < len(self.t) else None

    def take(self, want=None):
        tok = self.peek()
        if want is not None and tok != want:
            raise ValueError("expected %s, got %s" % (want, tok))
        self.k += 1
        return tok

    def expr(self):
        a = self.disj()
        while self.peek() in ("->", "<->"):
            op = self.take()
            b = self.disj()
            a = ("imp" if op == "->" else "iff", a, b)
        return a

    def disj(self):
        a = self.conj()
        while self.peek() in ("|", "xor", "xnor"):
            op = self.take()
            b = self.conj()
            a = ({"|": "or", "xor": "xor", "xnor": "iff"}[op], a, b)
        return a

    def conj(self):
        a = self.eq()
        while self.peek() == "&":
            self.take()
            a = ("and", a, self.eq())
        return a

    def eq(self):
        a = self.unary()
        while self.peek() in ("=", "!="):
            op = self.take()
            b = self.unary()
            a = ("iff", a, b) if op == "=" else ("xor", a, b)
        return a

    def unary(self):
        tok = self.take()
        if tok == "!":
            return ("not", self.unary())
        if tok == "(":
            e = self.expr()
            self.take(")")
            return e
        if tok == "case":
            arms = []
            while self.peek() != "esac":
                c = self.expr()
                self.take(":")
                arms.append((c, self.expr()))
                self.take(";")
            self.take("esac")
            return ("case", arms)
        if tok == "TRUE":
            return ("const", True)
        if tok == "FALSE":
            return ("const", False)
        return ("var", tok)


def evaluate(e, env, defines):
    kind = e[0]
    if kind == "var":
        if e[1] in defines:
            return evaluate(defines[e[1]], env, defines)
        return env[e[1]]
    if kind == "case":
        for c, v in e[1]:
            if evaluate(c, env, defines):
                return evaluate(v, env, defines)
        raise ValueError("case without a true condition")
    if kind in ("const", "not") or kind in ("and", "or", "xor", "iff", "imp"):
        if kind == "const":
            return e[1]
        if kind == "not":
            return not evaluate(e[1], env, defines)
        a, b = evaluate(e[1], env, defines), evaluate(e[2], env, defines)
        return {"and": a and b, "or": a or b, "xor": a != b, "iff": a == b, "imp": (not a) or b}[kind]
    raise ValueError(kind)


def read_formula(out):
    m = re.search(r"FORMULA = \n(.*?)\n#{70}", out, re.S)
    if not m:
        raise ValueError("no formula in the report")
    body = m.group(1)
    parts = body.split("-- Symbols introduced by the dumper:")
    formula = Parser(tokens(parts[0])).expr()
    defines = {}
    if len(parts) > 1:
        # A body may be a case over several lines, each arm ending in ";".
        p = Parser(tokens(parts[1]))
        while p.peek() is not None:
            p.take("DEFINE")
            name = p.take()
            p.take(":=")
            defines[name] = p.expr()
            p.take(";")
    return formula, defines


# ---- Traces ----------------------------------------------------------------

def read_xml_trace(path):
    """[(state dict, input dict of the step into it)], the first input empty."""
    root = ET.parse(path).getroot()
    steps, pending = [], {}
    for node in root.findall("node"):
        st = node.find("state")
        vals = {v.get("variable"): v.text.strip() == "TRUE" for v in st.findall("value")} if st is not None else {}
        steps.append((vals, pending))
        inp = node.find("input")
        pending = {v.get("variable"): v.text.strip() == "TRUE" for v in inp.findall("value")} if inp is not None else {}
    return steps


def state_index(oracle, s):
    key = tuple(s.get(v) for v in oracle.model.latches)
    return oracle.keys.index(key) if key in oracle.keys else None


def input_index(oracle, i):
    for b, d in enumerate(oracle.inputs):
        if all(d[v] == i.get(v, d[v]) for v in d):
            return b
    return None


def check_trace(oracle, steps, label, first_initial=True):
    problems = []
    idx = [state_index(oracle, s) for s, _ in steps]
    if None in idx:
        return ["%s: a state outside the model's states: %s" % (label, steps[idx.index(None)][0])]
    if first_initial and idx[0] not in oracle.init:
        problems.append("%s: the first state is not initial" % label)
    for k in range(1, len(steps)):
        b = input_index(oracle, steps[k][1])
        if b is None or idx[k] not in oracle.succ[(idx[k - 1], b)]:
            problems.append("%s: step %d is no transition of the model" % (label, k))
    return problems


def has_constrained_successor(oracle, a, constraint):
    return any(constraint is None or value(constraint, oracle.states[c], {})
               for b in range(len(oracle.inputs)) for c in oracle.succ[(a, b)])


def session(qorvy, workdir, model_path, commands):
    p = qorvy_session.typed(qorvy, ["read_model -i %s" % model_path, "flatten_hierarchy", "encode_variables",
                                    "build_model"] + commands, cwd=workdir, timeout=120)
    return p.stdout, p.stderr


def check(qorvy, m, oracle, workdir, path, rng):
    problems = []
    cur = [("var", v) for v in m.latches]
    reach, _ = oracle.reachable()
    k1, k2 = rng.randint(1, 6), rng.randint(1, 5)
    sc = rand_expr(rng, cur, 1)
    pc = rand_expr(rng, cur, 1)
    init_ok = bool(oracle.init)
    cmds = ["print_reachable_states -f", "echo " + MARK]
    cmds += ["pick_state -r", "simulate -r -k %d" % k1, "show_traces -p 4 -o t1.xml", "echo " + MARK]
    j = None
    if init_ok:
        # The first state or the last (counted from the end).
        j = rng.choice((1, -1))
        cmds += ["goto_state 1.%d" % j, "simulate -r -k %d -c \"%s\"" % (k2, text(sc)),
                 "show_traces -p 4 -o t2.xml", "echo " + MARK]
    cmds += ["pick_state -c \"%s\"" % text(pc), "simulate -k 2", "show_traces -t", "echo " + MARK,
             "execute_traces -a -e bdd", "echo " + MARK, "read_trace t1.xml", "show_traces -v 1", "echo " + MARK,
             "show_traces -v", "echo " + MARK]
    out, err = session(qorvy, workdir, path, cmds)
    parts = out.split(MARK)
    log = out + err
    if len(parts) < 6:
        return ["session ended early"], log

    # The formula of the reachable states.
    try:
        formula, defines = read_formula(parts[0])
        holds = set()
        for a, s in enumerate(oracle.states):
            if evaluate(formula, s, defines):
                holds.add(a)
        if holds != reach:
            problems.append("formula holds on %s, reachable are %s" % (sorted(holds), sorted(reach)))
    except (ValueError, KeyError, IndexError) as e:
        problems.append("formula: %s" % e)

    if not init_ok:
        if "No trace: initial state is inconsistent" not in err:
            problems.append("no initial state, but pick_state did not say so")
        return problems, log

    t1 = read_xml_trace(os.path.join(workdir, "t1.xml"))
    problems += check_trace(oracle, t1, "random simulation")
    if len(t1) != k1 + 1:
        last = state_index(oracle, t1[-1][0])
        if last is not None and has_constrained_successor(oracle, last, None):
            problems.append("random simulation stopped after %d steps of %d" % (len(t1) - 1, k1))

    if j == -1:
        j = len(t1)
    t2 = read_xml_trace(os.path.join(workdir, "t2.xml"))
    problems += check_trace(oracle, t2, "constrained simulation")
    if [s for s, _ in t2[:j]] != [s for s, _ in t1[:j]]:
        problems.append("goto_state 1.%d did not copy the prefix" % j)
    for n, (s, _) in enumerate(t2[j:], start=j + 1):
        if not value(sc, s, {}):
            problems.append("state %d breaks the constraint %s" % (n, text(sc)))
    if len(t2) - j < k2:
        last = state_index(oracle, t2[-1][0])
        if last is not None and has_constrained_successor(oracle, last, sc):
            problems.append("constrained simulation stopped although a successor exists")
        if "No future state exists" not in err:
            problems.append("constrained simulation stopped without saying so")

    picked = [a for a in oracle.init if value(pc, oracle.states[a], {})]
    traces = 3 if picked else 2
    if not picked and "No trace: constraint and initial state are inconsistent" not in err:
        problems.append("pick_state -c on no initial state did not refuse")
    if ("There are %d traces currently available." % traces) not in err:
        problems.append("expected %d traces" % traces)
    for n in range(1, traces + 1):
        if "Trace %d execution completed successfully." % n not in parts[4]:
            problems.append("trace %d did not re-execute" % n)

    # The trace read back prints as the one dumped.
    def norm(s):
        s = s[s.find("Trace Description"):].replace("qorvy > ", "")
        return re.sub(r"(State|Input): \d+\.", r"\1: ", s).strip()
    if norm(parts[5]) != norm(parts[6]) or "State: 1.1" not in parts[5]:
        problems.append("the trace read back differs from the original")
    return problems, log


def main():
    args = model_args(25, 34)
    args.qorvy = os.path.abspath(args.qorvy)
    rng = random.Random(args.seed)
    failures = 0
    with Scratch(args.keep, "sim_oracle_", keep_failed=True) as scratch:
        tmp = scratch.path
        for n in range(args.models):
            m = Model(rng)
            work = os.path.join(tmp, "m%03d" % n)
            os.makedirs(work, exist_ok=True)
            path = os.path.join(work, "m.smv")
            with open(path, "w") as f:
                f.write(m.smv())
            problems, log = check(args.qorvy, m, Oracle(m), work, path, rng)
            if problems:
                failures += 1
                print("model %d (%s):" % (n, path))
                print(m.smv())
                for p in problems:
                    print("  " + p)
                print(log[-3000:])
                break
        scratch.failed = bool(failures)
        print("%d models, %d failed" % (args.models, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
