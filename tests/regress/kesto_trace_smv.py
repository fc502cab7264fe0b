#!/usr/bin/env python3
"""The contract add-on's SMV trace plugin, on counterexamples of the
framework's LTL checker (no component is checked: files "trace_<n>.smv").
For each row, the model written for the counterexample is read and built by
qorvy, and the framework's BDD LTL checker finds on it:
- the row's property false and its negation true (the only path is the
  counterexample);
- the original model's initial condition and transition relation, written
  as LTL, true (the path is a path of the original model, inputs included);
- "G _state = 1" false (the model has a path beyond its first state);
- at every step k, the values the all-values contract explainer printed for
  that step: G (_state = k -> values).
The empty plugin prints no assignment of the same trace. A second print of
the trace refuses to overwrite the written file; a one-state trace stays in
its state; a trace with a symbol of the
counter's names gets no file.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

MODEL = """MODULE main
VAR x : 0..3; b : boolean; c : {red, green, blue};
IVAR i : boolean; j : 0..2;
FROZENVAR f : {lo, hi};
ASSIGN
  init(x) := 0;
  init(b) := FALSE;
  next(x) := case i : (x + 1) mod 4; TRUE : x; esac;
  next(b) := j = 2 ? !b : b;
  next(c) := case c = red & i : green; c = green & j = 1 : blue; c = blue : red; TRUE : c; esac;
"""

# The original model as LTL: its initial condition and every transition
# (an input at a step is that of the transition leaving it).
RELATION = ["x = 0 & !b", "G (c = blue -> X c = red)",
            "G ((c = red & i) -> X c = green)", "G ((c = red & !i) -> X c = red)",
            "G ((c = green & j = 1) -> X c = blue)", "G ((c = green & j != 1) -> X c = green)",
            "G (b & j = 2 -> X !b)", "G (!b & j = 2 -> X b)",
            "G (b & j != 2 -> X b)", "G (!b & j != 2 -> X !b)",
            "G (f = lo -> G f = lo)", "G (f = hi -> G f = hi)"]
RELATION += ["G ((x = %d & i) -> X x = %d)" % (v, (v + 1) % 4) for v in range(4)]
RELATION += ["G ((x = %d & !i) -> X x = %d)" % (v, v) for v in range(4)]

ROWS = [
    "G F x = 3",
    "F G !b",
    "G (c = green -> F c = blue)",
    "G !(x = 2 & b)",
    "F f = hi | G F (x = 1 & c = red)",
]


def run(qorvy, lines, cwd):
    p = subprocess.run([qorvy, "-int"], input="\n".join(lines + ["quit"]) + "\n", capture_output=True,
                       text=True, cwd=cwd, timeout=300)
    return p.stdout, p.stderr


def verdicts(out):
    return re.findall(r"^(?:qorvy > )*-- specification .* is (true|false)$", out, re.M)


def plugin_index(out, desc):
    m = re.search(r"^\s*(?:\[D\])?\s*(\d+)\s+" + re.escape(desc), out, re.M)
    return m.group(1) if m else None


def steps_of(text):
    """Values per step number of the all-values explainer's text."""
    steps, params, cur = {}, {}, None
    for line in text.splitlines():
        line = line.strip()
        m = re.match(r"-> State Ports: \d+\.(\d+) <-", line)
        if m:
            cur = steps.setdefault(int(m.group(1)), {})
            continue
        if line.startswith("-> Parameters"):
            cur = params
            continue
        if line.startswith("-> Transition Events"):
            cur = None
            continue
        m = re.match(r"(\w+) = (\S+)$", line)
        if m and cur is not None:
            cur[m.group(1)] = m.group(2)
    return steps, params


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    args = ap.parse_args()
    qorvy = os.path.abspath(args.qorvy)
    failures = []
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, "m.smv"), "w") as f:
            f.write(MODEL)
        out, err = run(qorvy, ["read_model -i m.smv", "go"] + ['check_ltlspec -p "%s"' % r for r in RELATION], d)
        if verdicts(out) != ["true"] * len(RELATION):
            failures.append("the relation does not hold on the model itself: %s %s" % (verdicts(out), err[-300:]))
        # A model that uses the counter's name gets no file, and says why.
        with open(os.path.join(d, "c.smv"), "w") as f:
            f.write("MODULE main\nVAR _state : boolean;\nASSIGN next(_state) := !_state;\n")
        out, err = run(qorvy, ["read_model -i c.smv", "go", 'check_ltlspec -p "G _state"', "show_plugins"], d)
        smv = plugin_index(out, "Prints a smv file on which the trace is executable")
        out, err = run(qorvy, ["read_model -i c.smv", "go", 'check_ltlspec -p "G _state"', "show_traces -p %s 1" % smv],
                       d)
        if "Error: the trace has a symbol named _state: no SMV model of it is written" not in err or \
                os.path.exists(os.path.join(d, "trace_1.smv")):
            failures.append("a model with _state: %s" % err[-300:])
        # A trace of one state (an invariant false at the start) without a
        # loop: the model stays in that state.
        out, err = run(qorvy, ["read_model -i m.smv", "go", 'check_invar -p "x != 0"', "show_plugins"], d)
        smv = plugin_index(out, "Prints a smv file on which the trace is executable")
        out, err = run(qorvy, ["read_model -i m.smv", "go", 'check_invar -p "x != 0"', "show_traces -p %s 1" % smv],
                       d)
        out, err = run(qorvy, ["read_model -i trace_1.smv", "go", 'check_ltlspec -p "G (x = 0 & !b)"',
                               'check_ltlspec -p "G !(x = 0)"'], d)
        if verdicts(out) != ["true", "false"]:
            failures.append("one-state trace: %s %s" % (verdicts(out), err[-300:]))
        if os.path.exists(os.path.join(d, "trace_1.smv")):
            os.remove(os.path.join(d, "trace_1.smv"))
        # A finite trace of several states ends in its last state.
        out, err = run(qorvy, ["read_model -i m.smv", "go", 'check_invar -p "x != 2"', "show_traces -p %s 1" % smv],
                       d)
        out, err = run(qorvy, ["read_model -i trace_1.smv", "go", 'check_ltlspec -p "x = 0 & F G x = 2"',
                               'check_ltlspec -p "G x != 2"'] + ['check_ltlspec -p "%s"' % r for r in RELATION[:1]],
                       d)
        if verdicts(out) != ["true", "false", "true"]:
            failures.append("finite trace: %s %s" % (verdicts(out), err[-300:]))
        if os.path.exists(os.path.join(d, "trace_1.smv")):
            os.remove(os.path.join(d, "trace_1.smv"))
    for n, prop in enumerate(ROWS):
        with tempfile.TemporaryDirectory() as d:
            with open(os.path.join(d, "m.smv"), "w") as f:
                f.write(MODEL)
            out, err = run(qorvy, ["read_model -i m.smv", "go", 'check_ltlspec -p "%s"' % prop, "show_plugins"], d)
            smv = plugin_index(out, "Prints a smv file on which the trace is executable")
            allv = plugin_index(out, "KESTO TRACE EXPLAINER - shows all variables")
            empty = plugin_index(out, "Empty Trace Plugin")
            if None in (smv, allv, empty) or verdicts(out) != ["false"]:
                failures.append("row %d: no counterexample or plugins: %s %s" % (n, out[-600:], err[-300:]))
                continue
            out, err = run(qorvy, ["read_model -i m.smv", "go", 'check_ltlspec -p "%s"' % prop,
                                   "echo @@text", "show_traces -p %s 1" % allv,
                                   "echo @@empty", "show_traces -p %s 1" % empty,
                                   "echo @@end", "show_traces -p %s 1" % smv], d)
            text = out.split("@@text", 1)[1].split("@@empty", 1)[0]
            quiet = out.split("@@empty", 1)[1].split("@@end", 1)[0]
            if re.search(r"\w+ = ", quiet):
                failures.append("row %d: the empty plugin printed %r" % (n, quiet))
            path = os.path.join(d, "trace_1.smv")
            if not os.path.exists(path):
                failures.append("row %d: no trace_1.smv: %s" % (n, err[-400:]))
                continue
            # A second print of the trace leaves the written file as it is.
            before = open(path).read()
            out3, err3 = run(qorvy, ["read_model -i m.smv", "go", 'check_ltlspec -p "%s"' % prop,
                                     "show_traces -p %s 1" % smv], d)
            if "Error: will not overwrite file 'trace_1.smv'." not in err3 or open(path).read() != before:
                failures.append("row %d: an existing trace_1.smv was not kept: %s" % (n, err3[-300:]))
            steps, params = steps_of(text)
            if len(steps) < 2:
                failures.append("row %d: trace text not read: %s" % (n, text))
                continue
            checks = [("!(%s)" % prop, "true"), (prop, "false"), ("G _state = 1", "false")]
            checks += [(r, "true") for r in RELATION]
            for k, values in sorted(steps.items()):
                vals = dict(params)
                vals.update(values)
                conj = " & ".join("%s = %s" % kv for kv in sorted(vals.items()))
                checks.append(("G (_state = %d -> (%s))" % (k, conj), "true"))
            lines = ["read_model -i trace_1.smv", "go"] + ['check_ltlspec -p "%s"' % c for c, _ in checks]
            out2, err2 = run(qorvy, lines, d)
            got = verdicts(out2)
            if len(got) != len(checks):
                failures.append("row %d: %d answers for %d checks: %s" % (n, len(got), len(checks), err2[-600:]))
                continue
            for (c, want), have in zip(checks, got):
                if want != have:
                    failures.append("row %d: %s is %s on the written model, expected %s" % (n, c, have, want))
    for f in failures:
        print("FAIL " + f)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
