#!/usr/bin/env python3
"""The Trace element of the refinement report, on a refinement with an event
port whose implementation obligation is NOT OK (discrete time):
- event ports appear under "Transition Events" only, never under "State
  Ports"; the first state has no transition events; every state holds every
  state port; the states are numbered from 1 and some state starts the loop;
- the witness read from the XML satisfies the obligation's violation: some
  state has the event and not the output (G (e -> o) fails on it);
- the report validates (_kesto_validate_xml, and xmllint when installed);
- a second kesto_check_refinement writes the stored report into its own -o
  file, Trace included, the same as the first.
In hybrid time the same refinement: the printed witness and its Trace element
show the ports and the event, and none of the symbols the check adds (its
time_point, delta_time and step).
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


def sections(state):
    return {s.get("name"): {a.get("variable"): a.get("value") for a in s.iter("Assignment")}
            for s in state.iter("Section")}


INTERNAL = ("time_point", "delta_time", "step")


def hybrid(qorvy, d, failures):
    p = subprocess.run([qorvy, "-int", "-quiet"], input="kesto_check_refinement -i ev.kzs -f xml -o h.xml\nquit\n",
                       cwd=d, capture_output=True, text=True, timeout=300)
    shown = [ln.split("=")[0].strip() for ln in p.stdout.splitlines() if " = " in ln]
    if "s.y" not in shown or "e" not in shown:
        failures.append("hybrid: the printed witness lacks a port:\n" + p.stdout + p.stderr)
    if set(shown) & set(INTERNAL):
        failures.append("hybrid: the printed witness shows %r:\n%s" % (set(shown) & set(INTERNAL), p.stdout))
    try:
        root = ET.parse(os.path.join(d, "h.xml")).getroot()
    except (OSError, ET.ParseError) as e:
        failures.append("hybrid report: %s\n%s%s" % (e, p.stdout, p.stderr))
        return
    trace = next(root.iter("Trace"), None)
    if trace is None:
        failures.append("hybrid: no Trace\n" + p.stdout)
        return
    secs = [sections(s) for s in trace.iter("State")]
    for k, sec in enumerate(secs):
        if set(sec.get("State Ports", {})) != {"s.y"}:
            failures.append("hybrid: state %d ports %r" % (k + 1, sec.get("State Ports")))
        if set(sec.get("Transition Events", {})) - {"e"}:
            failures.append("hybrid: state %d events %r" % (k + 1, sec.get("Transition Events")))
    bad = [k for k in range(len(secs) - 1)
           if secs[k + 1].get("Transition Events", {}).get("e") == "TRUE"
           and secs[k]["State Ports"].get("s.y") == "FALSE"]
    if not bad:
        failures.append("hybrid: the witness does not violate G (e -> o): %r" % secs)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    args = ap.parse_args()
    qorvy = os.path.abspath(args.qorvy)
    failures = []
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, "ev.kzs"), "w") as fh:
            fh.write(EVENT_SPEC)
        cmds = ["kesto_check_refinement -i ev.kzs -a bdd -f xml -o r.xml",
                "_kesto_validate_xml -x r.xml -s " + SCHEMA,
                "kesto_check_refinement -f xml -o r2.xml", "quit"]
        p = subprocess.run([qorvy, "-int", "-quiet", "-kesto-discrete-time"], input="\n".join(cmds) + "\n", cwd=d,
                           capture_output=True, text=True, timeout=300)
        if "not valid" in p.stderr or "cannot" in p.stderr:
            failures.append("validation or writing:\n" + p.stderr)
        try:
            root = ET.parse(os.path.join(d, "r.xml")).getroot()
            again = ET.parse(os.path.join(d, "r2.xml")).getroot()
        except (OSError, ET.ParseError) as e:
            print("FAIL reports: %s\n%s%s" % (e, p.stdout, p.stderr))
            return 1
        results = list(root.iter("CheckResult"))
        values = [r.find("Value").get("value") for r in results]
        if values[:1] != ["NOT_OK"]:
            failures.append("values %r" % values)
        trace = results[0].find("Trace")
        if trace is None:
            failures.append("no Trace for the NOT_OK obligation")
        else:
            states = list(trace.iter("State"))
            secs = [sections(s) for s in states]
            if [s.get("id") for s in states] != [str(i + 1) for i in range(len(states))]:
                failures.append("state ids %r" % [s.get("id") for s in states])
            if not any(s.get("startLoop") == "true" for s in states):
                failures.append("no loop start")
            if "Transition Events" in secs[0]:
                failures.append("transition events into the first state")
            for k, sec in enumerate(secs):
                if "e" in sec.get("State Ports", {}):
                    failures.append("event e among the state ports of state %d" % (k + 1))
                # The HRELTL check's own step marker of discrete steps
                # is a model symbol too.
                if set(sec.get("State Ports", {})) - {"step"} != {"s.y"}:
                    failures.append("state %d ports %r" % (k + 1, sec.get("State Ports")))
                if k > 0 and "e" not in sec.get("Transition Events", {}):
                    failures.append("state %d without the event" % (k + 1))
            # An input is read in the state it leaves: the events listed with
            # state k+1 belong to state k.
            bad = [k for k in range(len(secs) - 1)
                   if secs[k + 1].get("Transition Events", {}).get("e") == "TRUE"
                   and secs[k]["State Ports"].get("s.y") == "FALSE"]
            if not bad:
                failures.append("the witness does not violate G (e -> o): %r" % secs)
        if ET.tostring(root) != ET.tostring(again):
            failures.append("the stored report written again differs")
        if shutil.which("xmllint"):
            for f in ("r.xml", "r2.xml"):
                x = subprocess.run(["xmllint", "--noout", "--nonet", "--schema", SCHEMA, os.path.join(d, f)],
                                   capture_output=True, text=True)
                if x.returncode != 0:
                    failures.append("xmllint refuses %s: %s" % (f, x.stderr))
        hybrid(qorvy, d, failures)
    for f in failures:
        print("FAIL", f)
    print("%d failed" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
