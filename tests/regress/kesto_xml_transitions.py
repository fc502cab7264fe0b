#!/usr/bin/env python3
"""The Trace elements of refinement reports, in discrete and in hybrid time,
read with python's XML parser:
- every State after the first opens with a "Transition Events" section
  (also when the model has no input: the state variables are looked at
  too), the first has none; every State has one "State Ports" section;
- event ports are written under "Transition Events" and never under
  "State Ports"; every State holds every state port;
- the witness replayed from the XML values does what the check said: it
  violates the contract's guarantee at a state whose event is read from the
  transition leaving it, and its lasso satisfies the subcontract's
  "always in the future";
- the printed witness (the contract explainer, changes only) read back
  state by state, unchanged values carried over, equals the XML one;
- the reports validate against the report schema (_kesto_validate_xml, and
  xmllint when installed).
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
from kesto_fixture import EVENT_SPEC, SCHEMA  # noqa: E402


# No input port at all: NOT OK, s.d lets o fall.
NO_INPUT_SPEC = """COMPONENT system
INTERFACE
  OUTPUT PORT o: boolean;
  CONTRACT c
    assume: TRUE;
    guarantee: always o;
REFINEMENT
  SUB s: L;
  DEFINE o := s.y;
  CONTRACT c REFINEDBY s.d;

COMPONENT L
INTERFACE
  OUTPUT PORT y: boolean;
  CONTRACT d
    assume: TRUE;
    guarantee: always in the future y;
"""

# (name, kzs text, ports, events, the state condition the witness breaks
# (state values, values of the transition leaving it))
CASES = [
    ("event", EVENT_SPEC, {"s.y"}, {"e"}, lambda st, ev: ev.get("e") == "TRUE" and st.get("s.y") == "FALSE"),
    ("no input", NO_INPUT_SPEC, {"s.y"}, set(), lambda st, ev: st.get("s.y") == "FALSE"),
]

# The symbols the HRELTL check adds to its problem; in discrete time its
# step marker is a model symbol too.
INTERNAL = {"time_point", "delta_time"}


def sections(state):
    return [(s.get("name"), {a.get("variable"): a.get("value") for a in s.iter("Assignment")})
            for s in state.findall("Section")]


def check_trace(where, trace, ports, events, violated, failures):
    states = trace.findall("State")
    if not states:
        failures.append("%s: no State" % where)
        return
    if [s.get("id") for s in states] != [str(i + 1) for i in range(len(states))]:
        failures.append("%s: state ids %r" % (where, [s.get("id") for s in states]))
    secs = []
    for k, st in enumerate(states):
        names = [n for n, _ in sections(st)]
        expect = ["State Ports"] if k == 0 else ["Transition Events", "State Ports"]
        if names != expect:
            failures.append("%s: state %d sections %r" % (where, k + 1, names))
        d = dict(sections(st))
        secs.append((d.get("State Ports", {}), d.get("Transition Events", {})))
    for k, (sp, te) in enumerate(secs):
        shown = set(sp) - {"step"}
        if shown != ports:
            failures.append("%s: state %d ports %r" % (where, k + 1, sp))
        if set(sp) & events:
            failures.append("%s: event among the state ports of state %d: %r" % (where, k + 1, sp))
        if (set(sp) | set(te)) & INTERNAL:
            failures.append("%s: state %d shows the check's own symbols: %r %r" % (where, k + 1, sp, te))
        if k > 0 and set(te) != events:
            failures.append("%s: state %d transition events %r" % (where, k + 1, te))
    # The event of state k is read from the transition leaving it, listed
    # with state k + 1.
    if not any(violated(secs[k][0], secs[k + 1][1]) for k in range(len(secs) - 1)):
        failures.append("%s: the witness does not violate the guarantee: %r" % (where, secs))
    # The last state equals the loop's start l; the lasso repeats the states
    # after l, among which y holds for "always in the future y".
    loops = [k for k, st in enumerate(states) if st.get("startLoop") == "true"]
    if not loops:
        failures.append("%s: no loop start" % where)
    for l in loops:
        if secs[l][0] != secs[-1][0]:
            failures.append("%s: loop start %d differs from the last state" % (where, l + 1))
        body = [secs[k][0] for k in range(l + 1, len(secs))] or [secs[l][0]]
        if not any(sp.get("s.y") == "TRUE" for sp in body):
            failures.append("%s: the loop from %d never has s.y: %r" % (where, l + 1, body))


def read_text(text):
    """The states of the first printed witness as (loop, events, ports)."""
    states, events, ports = [], {}, {}
    section, loop, started = None, False, False
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("Trace Description:"):
            if started:
                break
            started = True
        elif not started:
            continue
        elif line.startswith("-> Transition Events:"):
            section = events
        elif line == "-- Loop starts here":
            loop = True
        elif line.startswith("-> State Ports:"):
            section = ports
            states.append([loop, None, None])
            loop = False
        elif line.startswith("[") or line.startswith("Checking"):
            break
        elif " = " in line and section is not None:
            name, value = line.split(" = ", 1)
            section[name] = value
            if section is ports and states:
                states[-1][2] = dict(ports)
        if states and section is ports:
            states[-1][1] = dict(events) if len(states) > 1 else {}
            states[-1][2] = dict(ports)
    return [tuple(s) for s in states]


def run(qorvy, d, name, spec, discrete, ports, events, violated, failures):
    where = "%s (%s time)" % (name, "discrete" if discrete else "hybrid")
    kzs = os.path.join(d, "m.kzs")
    with open(kzs, "w") as fh:
        fh.write(spec)
    report = os.path.join(d, "r.xml")
    if os.path.exists(report):
        os.remove(report)
    cmds = ["kesto_check_refinement -i m.kzs -f xml -o r.xml", "_kesto_validate_xml -x r.xml -s " + SCHEMA, "quit"]
    argv = [qorvy, "-int", "-quiet"] + (["-kesto-discrete-time"] if discrete else [])
    try:
        p = subprocess.run(argv, input="\n".join(cmds) + "\n", cwd=d, capture_output=True, text=True, timeout=300)
    except subprocess.TimeoutExpired:
        failures.append("%s: timed out" % where)
        return
    if p.returncode != 0 or "not valid" in p.stderr or "cannot" in p.stderr:
        failures.append("%s: status %d\n%s%s" % (where, p.returncode, p.stdout, p.stderr))
    try:
        root = ET.parse(report).getroot()
    except (OSError, ET.ParseError) as e:
        failures.append("%s: report %s\n%s%s" % (where, e, p.stdout, p.stderr))
        return
    results = list(root.iter("CheckResult"))
    if not results or results[0].get("proofType") != "implementation":
        failures.append("%s: results %r" % (where, [r.attrib for r in results]))
        return
    if results[0].find("Value").get("value") != "NOT_OK":
        failures.append("%s: implementation %s" % (where, results[0].find("Value").get("value")))
        return
    trace = results[0].find("Trace")
    if trace is None:
        failures.append("%s: no Trace for the NOT_OK obligation" % where)
        return
    check_trace(where, trace, ports, events, violated, failures)
    printed = read_text(p.stdout)
    written = [(st.get("startLoop") == "true", dict(sections(st)).get("Transition Events", {}),
                dict(sections(st)).get("State Ports", {})) for st in trace.findall("State")]
    if printed != written:
        failures.append("%s: the printed witness %r differs from the XML %r\n%s" % (where, printed, written, p.stdout))
    if shutil.which("xmllint"):
        x = subprocess.run(["xmllint", "--noout", "--nonet", "--schema", SCHEMA, report], capture_output=True,
                           text=True, timeout=60)
        if x.returncode != 0:
            failures.append("%s: xmllint refuses the report: %s" % (where, x.stderr))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    args = ap.parse_args()
    qorvy = os.path.abspath(args.qorvy)
    failures = []
    with tempfile.TemporaryDirectory() as d:
        for name, spec, ports, events, violated in CASES:
            for discrete in (True, False):
                run(qorvy, d, name, spec, discrete, ports, events, violated, failures)
    for f in failures:
        print("FAIL", f)
    print("%d failed" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
