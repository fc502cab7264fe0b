#!/usr/bin/env python3
"""Leaf implementations against their contracts, end to end.

- kesto_check_implementation answers, per contract and for every engine
  (bdd, ic3, auto; bmc may say BOUNDED OK where the others say OK), the
  verdict that the framework's own BDD LTL checker gives for the property
  "assumption -> guarantee" written by hand in SMV syntax and checked on
  the same SMV file;
- every NOT OK trace shows a state where the violated guarantee fails; it
  is replayed on the implementation by the framework's execute_traces (BDD
  and SAT executors), and this script's LTL evaluator finds the contract's
  property false on its lasso (a finite trace must be a bad prefix of a
  safety contract);
- the XML report validates against the shipped schema (_kesto_validate_xml
  and, when installed, xmllint --schema) and reads back as the text report,
  its Trace elements state by state as the printed traces;
- after the command, failing or not, read_model/go of another model works;
  a model read before refuses the command;
- compatibility errors list every problem of both passes.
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
import kesto_verdicts as kv  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
from kesto_fixture import SCHEMA, session as run  # noqa: E402


SPEC = """COMPONENT system
INTERFACE
  INPUT PORT i: boolean;
  OUTPUT PORT o: boolean;
  CONTRACT c
    assume: always i;
    guarantee: always o;
REFINEMENT
  SUB s1: L;
  SUB s2: N;
  DEFINE s1.x := i;
  DEFINE o := s1.y;
  CONTRACT c REFINEDBY s1.d1;

COMPONENT L
INTERFACE
  INPUT PORT x: boolean;
  OUTPUT PORT y: boolean;
  CONTRACT d1
    assume: always x;
    guarantee: always y;
  CONTRACT d2
    assume: true;
    guarantee: always (next(y) iff x);
  CONTRACT d3
    assume: always (x -> next(x));
    guarantee: always (y -> next(y));

COMPONENT N
INTERFACE
  OUTPUT PORT z: boolean;
  CONTRACT e
    assume: true;
    guarantee: always z;
"""

N_SMV = "MODULE N\nVAR z : boolean;\nASSIGN init(z) := TRUE; next(z) := TRUE;\nMODULE main\nVAR n : N;\nDEFINE z := n.z;\n"

# Receptiveness, worked out by hand over the two Boolean variables: with
# the INVAR the model refuses x = FALSE in every state, which d1's
# assumption never offers and d2's and d3's do (at the first state).
RECEPT = [
    ("free input", "", {"d1": "OK", "d2": "OK", "d3": "OK"}),
    ("input held by INVAR", "INVAR x\n", {"d1": "OK", "d2": "NOT OK", "d3": "NOT OK"}),
]
RECEPT_RE = re.compile(r"Checking receptiveness wrt to contract (\S+) \.\.\. \[(OK|NOT OK|BOUND OK)\]\n")

# The contracts in SMV syntax, for the framework's own check.
PROPS = [("d1", "(G x) -> (G y)"), ("d2", "TRUE -> G (X y <-> x)"), ("d3", "(G (x -> X x)) -> G (y -> X y)")]

MAIN = "MODULE main\nVAR x : boolean;\nVAR a : L(x);\nDEFINE y := a.y;\n"

# Implementations: name -> module L body ("A" is a keyword of SMV).
IMPLS = {
    "follow": "MODULE L(x)\nVAR y : boolean;\nASSIGN init(y) := TRUE; next(y) := x;\n",
    "late_start": "MODULE L(x)\nVAR y : boolean;\nASSIGN init(y) := FALSE; next(y) := x;\n",
    "negate": "MODULE L(x)\nVAR y : boolean;\nASSIGN init(y) := TRUE; next(y) := !x;\n",
    "free": "MODULE L(x)\nVAR y : boolean;\n",
}

OTHER = "MODULE main\nVAR b : boolean;\nASSIGN init(b) := FALSE; next(b) := !b;\nLTLSPEC G F b\n"

# Compatibility: implementation text, expected error fragments (with
# their counts) and fragments that must not appear.
COMPAT = [
    ("missing output",
     "MODULE L(x)\nVAR z : boolean;\nMODULE main\nVAR x : boolean;\nVAR a : L(x);\n",
     [("Error: the port y of component L is not declared in the\nimplementation in file", 2)], []),
    ("type mismatch",
     "MODULE L(x)\nVAR y : 0..3;\nMODULE main\nVAR x : boolean;\nVAR a : L(x);\nDEFINE y := a.y;\n",
     [("Error: the output port y of component L has type boolean while the\nimplementation has a", 2)], []),
    ("output by an input",
     "MODULE L(x, y)\nMODULE main\nVAR x : boolean;\nVAR y : boolean;\nVAR a : L(x, y);\n",
     [("Error: the output port y of component L has type boolean while the\nimplementation has a state variable", 1),
      ("Error: the output port y of component L has type boolean while the\nimplementation has a", 2)], []),
    ("no instance",
     "MODULE main\nVAR x : boolean;\nVAR y : boolean;\n",
     [("Error: main module must have exactly one module instance.\nIf the model in file", 1)],
     ["not declared in the\nimplementation"]),
    ("wrong module name",
     "MODULE B(x)\nVAR y : boolean;\nMODULE main\nVAR x : boolean;\nVAR a : B(x);\nDEFINE y := a.y;\n",
     [("Error: there is no module named as the component.", 1)], []),
    ("extra symbol",
     "MODULE L(x)\nVAR y : boolean;\nMODULE main\nVAR x : boolean;\nVAR w : boolean;\nVAR a : L(x);\n"
     "DEFINE y := a.y;\n",
     [("are not declared in\ncomponent L:\nw\n", 1)], []),
    ("extra formal parameter",
     "MODULE L(x, x2)\nVAR y : boolean;\nMODULE main\nVAR x : boolean;\nVAR a : L(x, x);\nDEFINE y := a.y;\n",
     [("Error: the following formal parameters of the L module of the implementation in file L.smv are not "
       "declared in\ncomponent L:\nx2\n", 1)], ["\nx\n", "of the main module"]),
    ("missing formal parameter",
     "MODULE L\nVAR y : boolean;\nMODULE main\nVAR x : boolean;\nVAR a : L;\nDEFINE y := a.y;\n",
     [("Error: the following formal parameters of the L module of the implementation in file L.smv are not "
       "declared in\ncomponent L:\n", 1)], ["of the main module"]),
]

AFTER_RE = re.compile(r"-- specification +G \( ?F b ?\) +is true")
CHECK_RE = re.compile(r"Checking implementation of contract (\S+) \.\.\. (?:.*?)\[(OK|NOT OK|BOUNDED OK)\]\n", re.S)


def framework_verdicts(qorvy, cwd, smv):
    cmds = ["read_model -i " + smv, "go"] + ['check_ltlspec -p "%s"' % f for _, f in PROPS]
    out, err = run(qorvy, cmds, cwd, flags=())
    vs = re.findall(r"-- specification .* is (true|false)", out)
    if len(vs) != len(PROPS):
        raise RuntimeError("framework check gave %r\n%s%s" % (vs, out, err))
    return {name: ("OK" if v == "true" else "NOT OK") for (name, _), v in zip(PROPS, vs)}


# The implementation's variables (y is a define of main).
IMPL_VARS = ("x", "a.y")


def trace_xml(states, loop):
    """The framework's XML trace of the lasso states[0..] -> states[loop]."""
    rows = list(states) + ([states[loop]] if loop is not None else [])
    out = ['<?xml version="1.0" encoding="UTF-8"?>', '<counter-example type="0" desc="kesto replay" >']
    for k, st in enumerate(rows, 1):
        out.append("<node><state id=\"%d\">" % k)
        out += ['<value variable="%s">%s</value>' % (v, "TRUE" if st[v] else "FALSE") for v in IMPL_VARS]
        out.append("</state></node>")
    if loop is not None:
        out.append("<loops> %d </loops>" % (loop + 1))
    out.append("</counter-example>")
    return "\n".join(out) + "\n"


def prefix_states(body):
    """The states of a trace without a loop, values carried over."""
    states, cur = [], {}
    for line in body.splitlines():
        line = line.strip()
        if line.startswith("-> State:"):
            states.append(dict(cur))
        m = re.match(r"^([A-Za-z_][\w.]*) = (TRUE|FALSE)$", line)
        if m and states:
            cur[m.group(1)] = m.group(2) == "TRUE"
            states[-1][m.group(1)] = cur[m.group(1)]
    return states


# Bad prefixes of the safety contracts: a step where the guarantee fails.
BAD_PREFIX = {"d2": lambda st: any(st[k + 1]["y"] != st[k]["x"] for k in range(len(st) - 1))}

def replay(q, work, smv, out, tag, failures):
    """Every NOT OK trace of out: executable on smv, and violating its
    contract's property."""
    props = dict(PROPS)
    for chunk in out.split("Checking implementation of contract ")[1:]:
        contract, _, body = chunk.partition(" ... ")
        if "[NOT OK]" not in body:
            continue
        body = body.split("[NOT OK]", 1)[0]
        lasso = kv.read_trace(body)
        if lasso is not None:
            states, loop = lasso
            if kv.holds(kv.parse(props[contract]), states, loop):
                failures.append("%s %s: the trace satisfies the contract's property\n%s" % (tag, contract, body))
            text = trace_xml(states, loop)
        else:
            # A finite trace is a witness only as a bad prefix of a safety
            # property.
            states = prefix_states(body)
            if contract in BAD_PREFIX:
                if not BAD_PREFIX[contract](states):
                    failures.append("%s %s: the finite trace is no bad prefix\n%s" % (tag, contract, body))
            else:
                failures.append("%s %s: a finite trace of a liveness property\n%s" % (tag, contract, body))
            text = trace_xml(states, None)
        path = os.path.join(work, "replay.xml")
        with open(path, "w") as f:
            f.write(text)
        r_out, r_err = run(q, ["read_model -i " + smv, "go", "build_boolean_model", "bmc_setup", "read_trace replay.xml",
                               "execute_traces -e bdd 1", "execute_traces -e sat 1"], work, flags=())
        if len(re.findall(r"Trace 1 execution completed successfully", r_out)) != 2:
            failures.append("%s %s: trace not executable on %s\n%s%s" % (tag, contract, smv, r_out, r_err))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    args = ap.parse_args()
    q = os.path.abspath(args.qorvy)
    failures = []
    work = tempfile.mkdtemp(prefix="kesto_impl")
    try:
        with open(os.path.join(work, "sys.kzs"), "w") as f:
            f.write(SPEC)
        with open(os.path.join(work, "other.smv"), "w") as f:
            f.write(OTHER)
        for name, body in IMPLS.items():
            smv = name + ".smv"
            with open(os.path.join(work, smv), "w") as f:
                f.write(body + MAIN)
            expected = framework_verdicts(q, work, smv)
            for alg in ("bdd", "ic3", "auto", "bmc"):
                out, err = run(q, ["kesto_check_implementation -i sys.kzs -I %s -c L -a %s" % (smv, alg),
                                   "read_model -i other.smv", "go", "check_ltlspec"], work)
                got = dict(CHECK_RE.findall(out))
                for c, v in expected.items():
                    g = got.get(c)
                    ok = g == v or (alg == "bmc" and v == "OK" and g == "BOUNDED OK")
                    if not ok:
                        failures.append("%s -a %s contract %s: got %s, framework says %s\n%s%s" %
                                        (name, alg, c, g, v, out, err))
                if alg == "bmc" and "[BOUNDED OK]" not in out and "OK" in expected.values():
                    failures.append("%s -a bmc: no BOUNDED OK\n%s" % (name, out))
                if not AFTER_RE.search(out):
                    failures.append("%s -a %s: read_model/go afterwards failed\n%s%s" % (name, alg, out, err))
                replay(q, work, smv, out, "%s -a %s" % (name, alg), failures)
                # A violated always-guarantee shows a state where it fails.
                if got.get("d1") == "NOT OK":
                    m = re.search(r"contract d1 \.\.\. (.*?)\[NOT OK\]", out, re.S)
                    if m is None or "as demonstrated by the following execution sequence:" not in m.group(1) \
                            or "y = FALSE" not in m.group(1):
                        failures.append("%s -a %s: d1 trace without a state where y fails\n%s" % (name, alg, out))
            # XML report against the text report.
            xml = os.path.join(work, name + ".xml")
            if os.path.exists(xml):
                os.remove(xml)
            out, err = run(q, ["kesto_check_implementation -i sys.kzs -I %s -c L -f xml -o %s" % (smv, xml),
                               "_kesto_validate_xml -x %s -s %s" % (xml, SCHEMA)], work)
            text = dict(CHECK_RE.findall(out))
            if "The document is not valid" in err or not os.path.exists(xml):
                failures.append("%s: XML report not valid\n%s" % (name, err))
                continue
            if shutil.which("xmllint"):
                p = subprocess.run(["xmllint", "--noout", "--schema", SCHEMA, xml], capture_output=True, text=True)
                if p.returncode != 0:
                    failures.append("%s: xmllint: %s" % (name, p.stderr))
            root = ET.parse(xml).getroot()
            res = root.find("KestoResult")
            if res is None or res.get("checkType") != "kesto_check_implementation":
                failures.append("%s: wrong KestoResult" % name)
                continue
            comp = res.find("Component")
            read = {}
            for c in comp.findall("Contract"):
                v = c.find("CheckResult/Value").get("value")
                read[c.get("name")] = {"OK": "OK", "NOT_OK": "NOT OK", "BOUNDED OK": "BOUNDED OK"}[v]
                if v == "NOT_OK" and c.find("CheckResult/Trace") is None:
                    failures.append("%s: NOT_OK contract %s without Trace" % (name, c.get("name")))
                elif v == "NOT_OK":
                    # The Trace element holds the printed trace's values, state by state.
                    xml_states = [{a.get("variable"): a.get("value") == "TRUE"
                                   for sec in st.iter("Section") if sec.get("name") == "State Ports"
                                   for a in sec.iter("Assignment")} for st in c.find("CheckResult/Trace").iter("State")]
                    chunk = out.split("Checking implementation of contract %s ... " % c.get("name"), 1)[-1]
                    printed = prefix_states(chunk.split("[NOT OK]", 1)[0])
                    if xml_states != printed:
                        failures.append("%s %s: XML trace %r, printed %r" % (name, c.get("name"), xml_states, printed))
            if comp.get("type") != "L" or read != text or read != expected:
                failures.append("%s: XML %r, text %r, framework %r" % (name, read, text, expected))

        # The component defaults to the base name of the -I file.
        shutil.copy(os.path.join(work, "follow.smv"), os.path.join(work, "L.smv"))
        out, err = run(q, ["kesto_check_implementation -i sys.kzs -I ./L.smv"], work)
        if len(CHECK_RE.findall(out)) != 3:
            failures.append("default component: %s%s" % (out, err))
        out, err = run(q, ["kesto_check_implementation -i sys.kzs -I follow.smv"], work)
        if "Error: The specified component follow does not belong to the kesto specification\n" not in err:
            failures.append("unknown default component: %s" % err)
        # A missing implementation file is refused before any work.
        for cmd in ("kesto_check_implementation", "kesto_check_receptiveness"):
            out, err = run(q, ["%s -i sys.kzs -I nosuch.smv -c L" % cmd, "read_model -i other.smv", "go",
                               "check_ltlspec"], work)
            if "Error: file nosuch.smv does not exist\n" not in err or "Checking" in out or not AFTER_RE.search(out):
                failures.append("%s with a missing -I file: %s%s" % (cmd, out, err))
        # A model read by the framework's own commands refuses the command.
        out, err = run(q, ["read_model -i other.smv", "kesto_check_implementation -i sys.kzs -I L.smv"], work)
        if "Error: an SMV model has been read.\nIssue reset in order to use the kesto features\n" not in err \
                or "Checking implementation" in out:
            failures.append("read model not refused: %s%s" % (out, err))

        for title, body, wanted, unwanted in COMPAT:
            with open(os.path.join(work, "L.smv"), "w") as f:
                f.write(body)
            out, err = run(q, ["kesto_check_implementation -i sys.kzs -I L.smv", "read_model -i other.smv", "go",
                               "check_ltlspec"], work)
            for frag, count in wanted:
                if err.count(frag) != count:
                    failures.append("%s: %r appears %d times, expected %d\n%s" % (title, frag, err.count(frag),
                                                                                   count, err))
            for frag in unwanted:
                if frag in err:
                    failures.append("%s: unexpected %r\n%s" % (title, frag, err))
            if "Checking implementation" in out:
                failures.append("%s: a contract was checked\n%s" % (title, out))
            if not AFTER_RE.search(out):
                failures.append("%s: read_model/go after the failure failed\n%s%s" % (title, out, err))
        # Receptiveness.
        for title, invar, expected in RECEPT:
            with open(os.path.join(work, "L.smv"), "w") as f:
                f.write(IMPLS["follow"] + MAIN + invar)
            out, err = run(q, ["kesto_check_receptiveness -i sys.kzs -I L.smv", "read_model -i other.smv", "go",
                               "check_ltlspec"], work)
            got = RECEPT_RE.findall(out)
            if got != list(expected.items()):
                failures.append("receptiveness %s: got %r, expected %r\n%s%s" % (title, got, expected, out, err))
            if not AFTER_RE.search(out):
                failures.append("receptiveness %s: read_model/go afterwards failed\n%s%s" % (title, out, err))
        with open(os.path.join(work, "N.smv"), "w") as f:
            f.write(N_SMV)
        out, err = run(q, ["kesto_check_receptiveness -i sys.kzs -I N.smv", "kesto_check_implementation -I N.smv"],
                       work)
        if "Error: there are no input symbols\n" not in err or RECEPT_RE.search(out):
            failures.append("no inputs: %s%s" % (out, err))
        if CHECK_RE.findall(out) != [("e", "OK")]:
            failures.append("N implementation: %s%s" % (out, err))
        # Templates: one file per leaf; each reads and builds, passes the
        # compatibility check and carries the contracts unless -L.
        tdir = os.path.join(work, "templates")
        os.mkdir(tdir)
        shutil.copy(os.path.join(work, "sys.kzs"), tdir)
        out, err = run(q, ["kesto_print_implementation_template -i sys.kzs"], tdir)
        if sorted(os.listdir(tdir)) != ["L.smv", "N.smv", "sys.kzs"]:
            failures.append("templates: %r\n%s" % (sorted(os.listdir(tdir)), err))
        else:
            for leaf, contracts in (("L", ["d1", "d2", "d3"]), ("N", ["e"])):
                text = open(os.path.join(tdir, leaf + ".smv")).read()
                names = re.findall(r"LTLSPEC NAME (\S+)_norm_guarantee", text)
                if names != contracts:
                    failures.append("template %s: properties %r\n%s" % (leaf, names, text))
                out, err = run(q, ["read_model -i %s.smv" % leaf, "go", "check_ltlspec"], tdir, flags=())
                if len(re.findall(r"-- specification .* is (?:true|false)", out)) != len(contracts):
                    failures.append("template %s does not build\n%s%s%s" % (leaf, text, out, err))
                out, err = run(q, ["kesto_check_implementation -i sys.kzs -I %s.smv" % leaf], tdir)
                if "Error" in err or len(CHECK_RE.findall(out)) != len(contracts):
                    failures.append("template %s fails the check\n%s%s%s" % (leaf, text, out, err))
        with open(os.path.join(tdir, "map.txt"), "w") as f:
            f.write("L out_a.smv\n\n")
        out, err = run(q, ["kesto_print_implementation_template -i sys.kzs -L -m map.txt"], tdir)
        path = os.path.join(tdir, "out_a.smv")
        if not os.path.exists(path) or "LTLSPEC" in open(path).read():
            failures.append("template with -m -L: %s" % err)
        out, err = run(q, ["kesto_print_implementation_template -i sys.kzs"], tdir, flags=())
        if "Error: Command kesto_print_implementation_template is available only when time is interpreted " \
                "discretely\n" not in err:
            failures.append("template in hybrid time: %s" % err)
        # The deprecated layout on a current-layout file.
        with open(os.path.join(work, "L.smv"), "w") as f:
            f.write(IMPLS["follow"] + MAIN)
        out, err = run(q, ["set kesto_old_smv_format", "kesto_check_implementation -i sys.kzs -I L.smv"], work)
        if "is written according to format of kesto version > 1.2.0,\nbut kesto_old_smv_format has been set.\n" \
                not in err:
            failures.append("old format: %s" % err)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print("FAIL:", f)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
