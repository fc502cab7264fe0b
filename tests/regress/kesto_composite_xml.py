#!/usr/bin/env python3
"""The XML report of kesto_check_composite_impl, end to end.

For a table of specifications and leaf implementations, leaf by leaf and
with -M, with and without -R, in "xml" and "xml_no_text":
- the document validates against the shipped schema (_kesto_validate_xml
  and, when installed, xmllint --schema);
- read back with the script's own XML parser it says what the text report
  of the same command with -f text says: the refinement obligations
  (component, contract, proof type, contract name, value) and, per leaf in
  mapping order, each contract's value;
- the values are right by other means: leaf verdicts are the framework's
  BDD LTL verdicts of "assumption -> guarantee" on the leaf file (with -M,
  on the script's own composition of the system), refinement verdicts are
  the ones the specification gives by construction;
- a NOT_OK carries a Trace with states, an OK none;
- "xml" also prints the text report, "xml_no_text" prints none;
- a second run prints the stored refinement into its report again; -R
  leaves the refinement out, -S none the leaves; a reversed mapping only
  reorders the leaf results; "xml" without -o is refused.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kesto_system as ks  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
from kesto_fixture import SCHEMA  # noqa: E402


# (name, specification, expected refinement values per (contract, proof type, contract name)).
ALL_OK = {("c", "implementation", "c"): "OK", ("c", "environment", "s1.d1"): "OK",
          ("c2", "implementation", "c2"): "OK", ("c2", "environment", "s3.e"): "OK"}
SPECS = [
    ("refines", ks.SPEC, ALL_OK),
    # p needs s2.y, which nothing constrains.
    ("c2 not refined", ks.SPEC.replace("DEFINE p := s2.y or s3.z;", "DEFINE p := s2.y and s3.z;"),
     {**ALL_OK, ("c2", "implementation", "c2"): "NOT_OK"}),
]
LEAVES = [("follow", "high"), ("negate", "toggle")]

LABEL = re.compile(r"\[(OK|NOT OK|BOUNDED OK|BOUND OK|UNKNOWN|INCONSISTENT|POSTPONED)\]")


def text_report(out):
    """(refinement [(component, contract, proof, name, value)], leaves [(contract, value)]) of a text report."""
    refinement, leaves = [], []
    comp = contract = None
    pos = 0
    pat = re.compile(r'Checking refinement of component: (\S+)\n|Checking "CONTRACT (\S+) REFINEDBY|'
                     r'Checking the correct (implementation|environment) of "([^"]+)"\.\.\. |'
                     r'Checking implementation of contract (\S+) \.\.\. ')
    while True:
        m = pat.search(out, pos)
        if m is None:
            break
        pos = m.end()
        if m.group(1):
            comp = m.group(1)
        elif m.group(2):
            contract = m.group(2)
        else:
            lab = LABEL.search(out, pos)
            value = lab.group(1).replace(" ", "_").replace("BOUNDED_OK", "BOUNDED OK") if lab else None
            if m.group(3):
                refinement.append((comp, contract, m.group(3), m.group(4), value))
            else:
                leaves.append((m.group(5), value))
            if lab:
                pos = lab.end()
    return refinement, leaves


def xml_report(path):
    """The same from the XML document, plus the leaves' components and
    whether each NOT_OK (and no OK) carries a trace with states."""
    root = ET.parse(path).getroot()
    refinement, leaves, comps, bad_traces = [], [], [], []
    results = root.findall("KestoResult")
    for r in results:
        for comp in r.findall("Component"):
            if r.get("checkType") == "kesto_check_implementation":
                comps.append(comp.get("type"))
            for contract in comp.findall("Contract"):
                for cr in contract.findall("CheckResult"):
                    value = cr.find("Value").get("value")
                    trace = cr.find("Trace")
                    if (value == "NOT_OK") != (trace is not None and trace.find("State") is not None):
                        bad_traces.append((comp.get("type"), contract.get("name"), value))
                    if r.get("checkType") == "kesto_check_refinement":
                        refinement.append((comp.get("type"), contract.get("name"), cr.get("proofType"),
                                           cr.get("contractName"), value))
                    else:
                        leaves.append((contract.get("name"), value))
    return [r.get("checkType") for r in results], refinement, leaves, comps, bad_traces


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    q = ap.parse_args().qorvy
    failures = []

    def fail(msg):
        failures.append(msg)
        print("FAIL: " + msg)

    with tempfile.TemporaryDirectory() as work:
        def write(name, text):
            with open(os.path.join(work, name), "w") as f:
                f.write(text)

        write("map.txt", "L L.smv\nN N.smv\n")
        for sname, spec, want_ref in SPECS:
            write("sys.kzs", spec)
            for lname, nname in LEAVES:
                write("L.smv", ks.L_IMPLS[lname] + ks.L_MAIN)
                write("N.smv", ks.N_IMPLS[nname] + ks.N_MAIN)
                # The independent verdicts: the framework on the leaf files
                # and on the script's composition of the system.
                want_leaf = []
                for t, f in (("L", "L.smv"), ("N", "N.smv")):
                    props = ks.LEAF_PROPS[t]
                    want_leaf += [(n, v.replace(" ", "_")) for n, v in
                                  zip(props, ks.ltl_verdicts(q, work, f, list(props.values())))]
                hand = ks.hand_model(ks.L_IMPLS[lname], ks.N_IMPLS[nname])
                if "s2.y and s3.z" in spec:
                    hand = hand.replace("s2.y | s3.z", "s2.y & s3.z")
                write("hand.smv", hand)
                want_mono = [(n, v.replace(" ", "_")) for n, v in
                             zip(ks.SYS_PROPS, ks.ltl_verdicts(q, work, "hand.smv", list(ks.SYS_PROPS.values())))]
                for mode, extra, want_comps, want_leaves in (
                        ("leaf by leaf", "", ["L", "N"], want_leaf),
                        ("-M", " -M -s mono.smv", ["system"], want_mono)):
                    for skip in ("", " -R") if (lname, nname) == LEAVES[0] else ("",):
                        base = "kesto_check_composite_impl -i sys.kzs -m map.txt -a bdd" + extra + skip
                        text_out, _ = ks.run(q, [base], work)
                        t_ref, t_leaves = text_report(text_out)
                        for fmt in ("xml", "xml_no_text"):
                            tag = "%s %s/%s %s%s %s" % (sname, lname, nname, mode, skip, fmt)
                            doc = os.path.join(work, "r.xml")
                            if os.path.exists(doc):
                                os.remove(doc)
                            out, err = ks.run(q, [base + " -f %s -o r.xml" % fmt,
                                                  "_kesto_validate_xml -x r.xml -s " + SCHEMA], work)
                            if not os.path.exists(doc) or "not valid" in err or "rror" in err:
                                fail("%s: no valid document:\n%s" % (tag, err))
                                continue
                            if shutil.which("xmllint"):
                                p = subprocess.run(["xmllint", "--noout", "--schema", SCHEMA, doc],
                                                   capture_output=True, text=True)
                                if p.returncode != 0:
                                    fail("%s: xmllint: %s" % (tag, p.stderr))
                            kinds, x_ref, x_leaves, comps, bad = xml_report(doc)
                            want_kinds = ([] if skip else ["kesto_check_refinement"]) + \
                                ["kesto_check_implementation"] * len(want_comps)
                            if kinds != want_kinds:
                                fail("%s: results %r, expected %r" % (tag, kinds, want_kinds))
                            if x_ref != t_ref or x_leaves != t_leaves:
                                fail("%s: XML %r %r, text %r %r" % (tag, x_ref, x_leaves, t_ref, t_leaves))
                            if comps != want_comps:
                                fail("%s: components %r, expected %r" % (tag, comps, want_comps))
                            if x_leaves != want_leaves:
                                fail("%s: leaf values %r, the framework %r" % (tag, x_leaves, want_leaves))
                            got_ref = {(c, p, n): v for _, c, p, n, v in x_ref}
                            if got_ref != ({} if skip else want_ref):
                                fail("%s: refinement %r, expected %r" % (tag, got_ref, want_ref))
                            if bad:
                                fail("%s: traces do not go with the values: %r" % (tag, bad))
                            printed = text_report(out)
                            if fmt == "xml" and printed != (t_ref, t_leaves):
                                fail("%s: the text beside the XML differs: %r" % (tag, printed))
                            if fmt == "xml_no_text" and ("Checking" in out or "-> State" in out):
                                fail("%s: text printed:\n%s" % (tag, out))
            # The stored refinement goes into the second run's report; -S
            # none checks no leaf.
            write("L.smv", ks.L_IMPLS["negate"] + ks.L_MAIN)
            write("N.smv", ks.N_IMPLS["toggle"] + ks.N_MAIN)
            for f in ("r1.xml", "r2.xml", "r3.xml"):
                if os.path.exists(os.path.join(work, f)):
                    os.remove(os.path.join(work, f))
            out, err = ks.run(q, ["kesto_check_composite_impl -i sys.kzs -m map.txt -a bdd -f xml -o r1.xml",
                                  "kesto_check_composite_impl -m map.txt -a bdd -f xml_no_text -o r2.xml",
                                  "kesto_check_composite_impl -m map.txt -S none -f xml -o r3.xml"], work)
            try:
                r1, r2, r3 = (xml_report(os.path.join(work, f)) for f in ("r1.xml", "r2.xml", "r3.xml"))
            except (OSError, ET.ParseError) as e:
                fail("%s stored: %s\n%s" % (sname, e, err))
                continue
            if r1[:3] != r2[:3]:
                fail("%s: the second run's report %r differs from the first's %r" % (sname, r2[:3], r1[:3]))
            if r3[0] != ["kesto_check_refinement"] or r3[1] != r1[1]:
                fail("%s: -S none report %r" % (sname, r3[:2]))
            # Each leaf is checked from an empty model: the order of the
            # mapping changes only the order of the results.
            write("rmap.txt", "N N.smv\nL L.smv\n")
            out, err = ks.run(q, ["kesto_check_composite_impl -i sys.kzs -m rmap.txt -a bdd -R -f xml_no_text -o r4.xml"],
                              work)
            try:
                r4 = xml_report(os.path.join(work, "r4.xml"))
            except (OSError, ET.ParseError) as e:
                fail("%s reversed: %s\n%s" % (sname, e, err))
                continue
            n_len = len(ks.LEAF_PROPS["N"])
            if r4[3] != ["N", "L"] or r4[2] != r1[2][-n_len:] + r1[2][:-n_len]:
                fail("%s: reversed mapping %r, forward %r" % (sname, r4[2:4], r1[2:4]))
        # -f xml writes text to the output stream, so the document needs -o.
        out, err = ks.run(q, ["kesto_check_composite_impl -i sys.kzs -m map.txt -f xml"], work)
        if "Error: option -o is mandatory with -f xml" not in err or "Checking" in out:
            fail("-f xml without -o not refused:\n" + err)

    if failures:
        print("%d failure(s)" % len(failures))
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
