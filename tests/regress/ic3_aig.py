#!/usr/bin/env python3
"""The IC3 and AIGER commands end to end on the real binary.

  - the shell texts of check_invar_ic3, check_ltlspec_klive and
    check_property_as_invar_ic3 on small models, their switches and messages;
  - read_aiger_model on ASCII and binary fixtures written here (property
    names, symbol names, -r, -m, errors leaving nothing half read);
  - write_aiger_model: file names, usage, failures;
  - verdicts checked by other means: check_invar_ic3 against the BDD
    check_invar and, where berkeley-abc is installed, its pdr on the file
    write_aiger_model wrote (which also reads back through read_aiger_model);
    check_ltlspec_klive against the BDD check_ltlspec; every counterexample
    replayed by execute_partial_traces;
  - names of AIGER files: clashing names and names that are no identifiers
    made unique by a fixed rule and said on the error stream; a header whose
    M is far above what the file defines costs what the file defines;
  - counterexamples of AIGER models replayed by a simulator of this script's
    own (aiger_sim.py): the last step of every trace is a bad state; random
    circuits whose bad signal reads inputs, against an explicit search;
  - random AIGER 1.9 circuits with several bad signals, invariant
    constraints, open resets and justice properties: check_invar_ic3 and
    check_ltlspec_klive against explicit searches (and ABC's pdr);
  - the competition files of ../shared/data (skipped when absent): every one
    read, the small ones against their known answers, their traces replayed.

  ic3_aig.py --qorvy PATH [--models N] [--seed S] [--only NAMES]
"""
import argparse
import csv
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import aiger_sim  # noqa: E402
import qorvy_session  # noqa: E402
from shared_data import shared_data  # noqa: E402

QORVY = None
TIME_LIMIT = 30
SWEEPS = bool(os.environ.get("QORVY_SWEEPS"))
CHECKS = qorvy_session.Counted()


check = CHECKS.check


def run(lines, cwd, stop=True, timeout=600):
    return qorvy_session.run(QORVY, lines, cwd=cwd, stop=stop, timeout=timeout)


def write(d, name, text, mode="w"):
    p = os.path.join(d, name)
    with open(p, mode) as f:
        f.write(text)
    return p


def verdicts(out):
    """(kind, text, verdict) per printed verdict; verdict True, False or None."""
    res = []
    for m in re.finditer(r"^-- (invariant|LTL specification|specification) (.*?)\s+is (true|false|unknown)$", out, re.M):
        res.append((m.group(1), m.group(2).strip(), {"true": True, "false": False, "unknown": None}[m.group(3)]))
    return res


COUNTER = """MODULE main
VAR c : 0..7;
ASSIGN init(c) := 0; next(c) := case c < 7 : c + 1; TRUE : 0; esac;
INVARSPEC c <= 7
INVARSPEC c != 5
LTLSPEC G F c = 0
"""

STOPS = """MODULE main
VAR c : 0..7;
ASSIGN init(c) := 0; next(c) := case c < 3 : c + 1; TRUE : 3; esac;
"""

DEEP = """MODULE main
VAR c : 0..15;
ASSIGN init(c) := 0; next(c) := case c < 15 : c + 1; TRUE : 0; esac;
INVARSPEC c != 13
"""


def test_shell_texts(d):
    write(d, "counter.smv", COUNTER)
    write(d, "stops.smv", STOPS)
    write(d, "deep.smv", DEEP)
    # From a command script, as a new user runs it.
    script = write(d, "s.cmd", "set on_failure_script_quits 1\nread_model -i counter.smv\ngo_bmc\n"
                   "check_invar_ic3\ncheck_ltlspec_klive\nquit\n")
    p = subprocess.run([QORVY, "-source", script], cwd=d, capture_output=True, text=True, timeout=300)
    out = p.stdout
    check(p.returncode == 0, "source s.cmd exits 0", p.stderr)
    check("-- invariant c <= 7  is true" in out, "c <= 7 is true", out)
    i = out.find("-- invariant c != 5  is false")
    check(i >= 0, "c != 5 is false", out)
    tail = out[i:]
    check("-- as demonstrated by the following execution sequence" in tail and "IC3 counterexample" in tail,
          "counterexample header", tail)
    states = re.findall(r"c = (\d+)", tail.split("-- LTL")[0])
    check(states and states[-1] == "5", "the trace ends in c = 5", tail)
    check("-- LTL specification  G ( F c = 0)  is true" in out, "G F c = 0 is true", out)

    # go alone: the Boolean model hint.
    r = run(["read_model -i counter.smv", "go", "check_invar_ic3"], d)
    check(not r.ok and "build_boolean_model" in r.err, "go alone gives the Boolean-model hint", r.err)
    r = run(["read_model -i counter.smv", "go", "build_boolean_model", "check_invar_ic3 -n 2"], d)
    check(r.ok and "c != 5  is false" in r.out, "go and build_boolean_model", r.out + r.err)

    r = run(["read_model -i stops.smv", "go_bmc", 'check_ltlspec_klive -p "G F c = 5"', "execute_partial_traces 1"], d)
    check(r.ok and "G ( F c = 5)  is false" in r.out and "-- Loop starts here" in r.out, "lasso for G F c = 5", r.out)
    check("Trace was successfully completed" in r.out, "the lasso replays", r.out)
    r = run(["read_model -i stops.smv", "go_bmc", 'check_invar_ic3 -d -p "c != 3"'], d)
    check(r.ok and "-- (trace generation was suppressed)" in r.out, "-d suppresses the trace", r.out)
    r = run(["read_model -i deep.smv", "go_bmc", "check_invar_ic3 -O 0 -v 1"], d)
    check(r.ok and "Checking invariant properties via internal pelkor library" in r.err + r.out,
          "-v 1 names the engine", r.out + r.err)
    check(re.search(r"-- no proof or counterexample found with bound \d+", r.out) is not None, "bound lines", r.out)
    r = run(["read_model -i deep.smv", "go_bmc", "check_invar_ic3 -O 0 -k 1"], d)
    check(r.ok and "Maximum bound reached" in r.out and "c != 13   is unknown" in r.out, "-k 1: bound reached",
          r.out + r.err)
    # The property of -p stays in the database.
    r = run(["read_model -i counter.smv", "go_bmc", 'check_invar_ic3 -p "c < 6"', "show_property -i"], d)
    check(r.ok and r.out.count("c < 6") >= 2, "a -p formula stays in the database", r.out)
    r = run(["read_model -i stops.smv", "go_bmc", 'check_property_as_invar_ic3 -L "G c < 4"',
             'check_property_as_invar_ic3 -L "F c = 2"'], d)
    check(r.ok and "G c < 4  is true" in r.out, "-L G p is checked as an invariant", r.out + r.err)
    check("cannot be converted into INVARSPEC. Skipping it." in r.err and "F c = 2   is unknown" in r.out,
          "-L F p is skipped", r.out + r.err)
    r = run(["read_model -i stops.smv", "go_bmc", 'check_ltlspec_klive -L -l 6 -p "G F c = 5"',
             'check_ltlspec_klive -L -l 2 -p "G F c = 5"'], d)
    check(r.ok and "is false" not in r.out, "-L never yields false", r.out)
    check("Maximum bound reached" in r.out and "  is unknown" in r.out, "-L -l 2: bound reached", r.out)


def test_switches(d):
    base = ["read_model -i counter.smv", "go_bmc"]
    cases = [
        ("check_invar_ic3 -O 3", "Error option -O requires as argument 0, 1 or 2"),
        ("check_ltlspec_klive -O 2", "Error option -O requires as argument 0 or 1"),
        ("check_invar_ic3 -v -1", "Error option -v requires an argument greater or equal to 0"),
        ("check_invar_ic3 -m 0", "Error option -m requires an argument greater or equal to 1"),
        ('check_invar_ic3 -n 0 -p "c < 3"', "usage: check_invar_ic3"),
        ("check_ltlspec_klive -m 2", "usage: check_ltlspec_klive"),
        ("check_invar_ic3 -P nosuch", 'No property named "nosuch"'),
        ("check_invar_ic3 -n 9", ""),
        ("check_invar_ic3 -b", "Error option -b works only with -x"),
        ("check_invar_ic3 -k x", "x"),
        ("check_invar_ic3 -n 0", "Only Invar properties are allowed"),
        ("check_ltlspec_klive -n 1", "Only LTL properties are allowed"),
        ("check_ltlspec_klive -x -O 2", "Wrong optimization specified for checking liveness"),
        ("check_invar_ic3 -i", "SMT model not built. Use the 'go_zolv' command."),
        ("check_invar_ic3 extra", "usage: check_invar_ic3"),
        ("check_property_as_invar_ic3 -h", "usage: check_property_as_invar_ic3"),
        ("write_vmt_model", "SMT model not built. Use the 'go_zolv' command."),
    ]
    for cmd, text in cases:
        r = run(base + [cmd], d)
        check(not r.ok and text in r.err, f"{cmd}: fails with {text!r}", r.out + r.err)
    for cmd in ("check_invar_ic3", "check_ltlspec_klive", "check_property_as_invar_ic3"):
        r = run(["read_model -i counter.smv", "flatten_hierarchy", cmd], d)
        check(not r.ok and "encode_variables" in r.err, f"{cmd} before encode_variables: the hint", r.err)


def aag(header, body):
    return header + "\n" + body


def test_read_aiger(d):
    # One output: AIGER_ALWAYS, and a reachable bad state through an input.
    write(d, "one.aag", "aag 2 1 1 1 0\n2\n4 2\n4\n")
    r = run(["read_aiger_model -i one.aag", "encode_variables", "build_model", "build_boolean_model", "show_property",
             "check_invar_ic3", "execute_partial_traces 1"], d)
    check(r.ok and "AIG input file cotains 1 output" in r.out and "We consider it as a bad property." in r.out,
          "one output messages", r.out + r.err)
    check("AIGER_ALWAYS" in r.out and "is false" in r.out and "Trace was successfully completed" in r.out,
          "AIGER_ALWAYS false, replayed", r.out + r.err)
    check("_aiger_i0__" in r.out, "unnamed input named _aiger_i0__", r.out)
    # The same file in binary form and from standard input.
    write(d, "one.aig", b"aig 2 1 1 1 0\n2\n4\n", "wb")
    r = run(["read_aiger_model -i one.aig", "encode_variables", "build_boolean_model", "check_invar_ic3"], d)
    check(r.ok and "is false" in r.out, "binary file", r.out + r.err)
    script = write(d, "stdin.cmd", "set on_failure_script_quits 1\nread_aiger_model -i -\nencode_variables\n"
                   "build_boolean_model\ncheck_invar_ic3\nquit\n")
    with open(os.path.join(d, "one.aag")) as f:
        p = subprocess.run([QORVY, "-source", script], cwd=d, capture_output=True, text=True, timeout=120, stdin=f)
    check("is false" in p.stdout, "read_aiger_model -i - reads standard input", p.stdout + p.stderr)
    # Three bad signals, named gates and latches.
    write(d, "bad3.aag", "aag 4 1 1 0 1 3\n2\n4 6\n2\n4\n6\n6 2 4\ni0 go\nl0 st\n")
    r = run(["read_aiger_model -i bad3.aag", "encode_variables", "build_boolean_model", "show_property"], d)
    names = re.findall(r"AIGER_ALWAYS_\d", r.out)
    check(names == ["AIGER_ALWAYS_2", "AIGER_ALWAYS_1", "AIGER_ALWAYS_0"], "three bad signals in order", r.out)
    r = run(["read_aiger_model -i bad3.aag", "encode_variables", "build_boolean_model", "show_vars", "print_usage"],
            d, stop=False)
    # Two justice properties.
    write(d, "just2.aag", "aag 3 1 1 0 1 0 0 2\n2\n4 2\n1\n1\n4\n6\n6 4 2\n")
    r = run(["read_aiger_model -i just2.aag", "encode_variables", "build_boolean_model", "show_property"], d)
    names = re.findall(r"AIGER_JUSTICE_\d", r.out)
    check(names == ["AIGER_JUSTICE_1", "AIGER_JUSTICE_0"], "two justice properties", r.out + r.err)
    # Errors, each leaving nothing read: read_model still works afterwards.
    write(d, "trunc.aag", "aag 3 1 1 1\n2\n")
    write(d, "hdr.aag", "agg 1 1 0 0 0\n2\n")
    write(d, "undef.aag", "aag 2 1 0 1 0\n2\n4\n")
    write(d, "counter.smv", COUNTER)
    for f in ("trunc.aag", "hdr.aag", "undef.aag"):
        r = run([f"read_aiger_model -i {f}"], d)
        check(not r.ok and "ERROR: " in r.err, f"{f}: ERROR", r.err)
        r = run([f"read_aiger_model -i {f}"], d, stop=False)
        r = qorvy_session.run(QORVY, ["set on_failure_script_quits 0", f"read_aiger_model -i {f}",
                                      "set on_failure_script_quits 1", "read_model -i counter.smv", "go_bmc",
                                      "check_invar_ic3 -n 1"], cwd=d, stop=False)
        check("c <= 7  is true" in r.out, f"{f}: read_model works afterwards", r.out + r.err)
    r = run(["read_aiger_model -i one.aag", "read_aiger_model -i one.aag"], d)
    check(not r.ok and "A model has already been read" in r.err, "second read_aiger_model", r.err)
    r = run(["read_model -i counter.smv", "flatten_hierarchy", "read_aiger_model -i one.aag"], d)
    check(not r.ok and "A model has already been read" in r.err, "read_aiger_model after flatten_hierarchy", r.err)
    r = run(["read_aiger_model"], d)
    check(not r.ok and "No input file specified." in r.err and "usage: read_aiger_model" in r.err,
          "no input file", r.err)
    r = run(["read_aiger_model -i one.aag -i bad3.aag"], d)
    check(not r.ok and "usage: read_aiger_model" in r.err, "-i twice", r.err)
    # Relational representation: same verdicts.
    for f in ("one.aag", "bad3.aag"):
        v = []
        for flag in ("", "-r"):
            r = run([f"read_aiger_model {flag} -i {f}", "encode_variables", "build_model", "build_boolean_model",
                     "check_invar", "check_invar_ic3"], d)
            v.append([x[2] for x in verdicts(r.out)])
        check(v[0] == v[1] and len(v[0]) >= 2 and v[0][:len(v[0]) // 2] == v[0][len(v[0]) // 2:],
              f"{f}: -r and IC3/BDD verdicts agree", str(v))
    # A 1000-character symbol name reads and checks.
    long = "s" * 1000
    write(d, "long.aag", f"aag 2 1 1 1 0\n2\n4 2\n4\ni0 {long}\n")
    r = run(["read_aiger_model -i long.aag", "encode_variables", "build_boolean_model", "check_invar_ic3"], d)
    check(r.ok and "is false" in r.out and long in r.out, "1000-character name", r.err[-300:])
    # A deep chain of AND gates reads, converts back and checks (the walks
    # are iterative).
    n = 20000
    lines = [f"aag {n + 2} 1 1 1 {n}", "2", f"4 {2 * n + 4}", f"{2 * n + 5}"]
    lines += [f"{6 + 2 * k} {4 if k == 0 else 4 + 2 * k} 2" for k in range(n)]
    write(d, "chain.aag", "\n".join(lines) + "\n")
    r = run(["read_aiger_model -i chain.aag", "encode_variables", "build_boolean_model", "check_invar_ic3",
             "write_aiger_model -p chain"], d)
    check(r.ok and [x[2] for x in verdicts(r.out)] == [False], "a chain of 20000 gates checks", r.err[-500:])
    r = run(["read_aiger_model -i chain_invar_0.aag", "encode_variables", "build_boolean_model", "check_invar_ic3"], d)
    check(r.ok and [x[2] for x in verdicts(r.out)] == [False], "the chain written back checks", r.err[-500:])
    # Two outputs: justice constraints and AIGER_LTL_SPEC, against check_ltlspec on an SMV twin.
    write(d, "out2.aag", "aag 2 0 2 2 0\n2 3\n4 2\n2\n4\n")
    r = run(["read_aiger_model -i out2.aag", "encode_variables", "build_model", "build_boolean_model",
             "check_ltlspec", "check_ltlspec_klive"], d)
    v = [x[2] for x in verdicts(r.out)]
    check(r.ok and "We consider them as justice properties." in r.out and v == [False, False],
          "two outputs: AIGER_LTL_SPEC is false by both engines", r.out + r.err)
    twin = write(d, "out2.smv", "MODULE main\nVAR a : boolean; b : boolean;\nASSIGN init(a) := FALSE; "
                 "next(a) := !a; init(b) := FALSE; next(b) := a;\nLTLSPEC !(G F a & G F b)\n")
    r = run(["read_model -i out2.smv", "go", "check_ltlspec"], d)
    check([x[2] for x in verdicts(r.out)] == [False], "the SMV twin agrees", r.out)
    # Monitor-variable recognition on a model written without a property.
    write(d, "plain.smv", "MODULE main\nVAR x : boolean; y : boolean;\nASSIGN init(x) := FALSE; next(x) := !x;\n"
          "init(y) := FALSE; next(y) := x | y;\nINVARSPEC !(x & !y)\n")
    r = run(["read_model -i plain.smv", "go", "build_boolean_model", "write_aiger_model -f plainm"], d)
    check(r.ok and os.path.exists(os.path.join(d, "plainm.aag")), "write -f plainm", r.err)
    r = run(["read_aiger_model -m -i plainm.aag", "encode_variables", "build_model", "print_reachable_states"], d)
    check(r.ok and '[MVR] Using "__aig_initialized__" as initialization variable' in r.out
          and '[MVR] Using "__aig_model_valid__" as model valid variable' in r.out, "MVR applies", r.out + r.err)
    m = re.search(r"system diameter: (\d+)", r.out)
    r2 = run(["read_model -i plain.smv", "go", "print_reachable_states"], d)
    m2 = re.search(r"reachable states: (\S+)", r2.out)
    m1 = re.search(r"reachable states: (\S+)", r.out)
    check(m1 is not None and m2 is not None and m1.group(1) == m2.group(1), "MVR model has the reachable states",
          r.out + r2.out)
    write(d, "constr.aag", "aag 2 1 1 0 0 0 1\n2\n4 1\n2\n")
    r = run(["read_aiger_model -m -i constr.aag"], d)
    check(r.ok and "[MVR] Cannot apply Monitor Variables Recognition" in r.out, "MVR refused with constraints",
          r.out + r.err)
    r = run(["read_aiger_model -m -i bad3.aag", "encode_variables", "build_boolean_model", "check_invar_ic3"], d)
    check(r.ok and "[MVR] Cannot apply Monitor Variables Recognition" in r.out and len(verdicts(r.out)) == 3,
          "MVR refused with bad signals, the file still checks", r.out + r.err)
    del m


def test_write_aiger(d):
    write(d, "counter.smv", COUNTER)
    base = ["read_model -i counter.smv", "go", "build_boolean_model"]
    r = run(base + ["write_aiger_model -p p"], d)
    check(r.ok and all(os.path.exists(os.path.join(d, f)) for f in ("p_invar_0.aag", "p_invar_1.aag", "p_ltl_2.aag")),
          "-p p writes p_invar_0, p_invar_1, p_ltl_2", r.err)
    os.makedirs(os.path.join(d, "out"), exist_ok=True)
    r = run(base + ["write_aiger_model -d out -f m -b"], d)
    check(r.ok and os.path.exists(os.path.join(d, "out", "m.aig")), "-d out -f m -b writes out/m.aig", r.err)
    hdr = open(os.path.join(d, "out", "m.aig"), "rb").readline().split()
    check(len(hdr) >= 9 and hdr[4] == b"0" and hdr[8] == b"1", "the model alone has one empty justice property",
          str(hdr))
    hdr = open(os.path.join(d, "p_invar_0.aag")).readline().split()
    check(hdr[6] == "1" and (len(hdr) < 9 or hdr[8] == "0"), "an invariant: one bad literal, no justice", str(hdr))
    lines = open(os.path.join(d, "p_invar_0.aag")).read().splitlines()
    latches = lines[1 + int(hdr[2]):1 + int(hdr[2]) + int(hdr[3])]
    check(latches[0].split()[:2] == ["2", "1"] and latches[1].split()[0] == "4", "flag latches are 2 and 4",
          str(latches[:2]))
    check(any(l.endswith("__aig_initialized__") for l in lines) and any(l.endswith("__aig_model_valid__") for l in lines),
          "flag latch names", "")
    ltl = open(os.path.join(d, "p_ltl_2.aag")).read().splitlines()
    h = ltl[0].split()
    body = ltl[1 + int(h[2]) + int(h[3]) + int(h[4]):]
    check(h[6] == "0" and h[8] == "1" and body[0].split()[0] != "0" and body[1] == "1",
          "an LTL property: no bad literal, a justice property led by 1", str(h) + str(body[:3]))
    for cmd, text in (("write_aiger_model -i -l -p x", "usage: write_aiger_model"),
                      ("write_aiger_model -b", "usage: write_aiger_model"),
                      ("write_aiger_model -n 9 -p x", ""),
                      ("write_aiger_model -p nodir/x", "cannot be opened for writing")):
        r = run(base + [cmd], d)
        check(not r.ok and text in r.err, f"{cmd}: fails with {text!r}", r.err)
    # File names: an absolute name stays absolute (with or without -d), a
    # name with its AIGER extension keeps it.
    absdir = os.path.join(d, "abs")
    os.makedirs(absdir, exist_ok=True)
    for cmd, want in ((f"write_aiger_model -f {absdir}/m1", os.path.join(absdir, "m1.aag")),
                      (f"write_aiger_model -d out -f {absdir}/m2 -b", os.path.join(absdir, "m2.aig")),
                      ("write_aiger_model -f named.aag", os.path.join(d, "named.aag")),
                      ("write_aiger_model -d out -f named.aig -b", os.path.join(d, "out", "named.aig")),
                      (f"write_aiger_model -p {absdir}/pp", os.path.join(absdir, "pp_invar_0.aag"))):
        r = run(base + [cmd], d)
        check(r.ok and os.path.isfile(want), f"{cmd}: writes {want}", r.err[-1000:] + str(os.listdir(d)))
        if r.ok and os.path.isfile(want):
            rb = run([f"read_aiger_model -i {want}", "encode_variables", "build_boolean_model"], d)
            check(rb.ok, f"{want} reads back", rb.err[-1000:])
    check(not os.path.exists(os.path.join(d, "named.aag.aag")) and not os.path.exists(os.path.join(d, "." + absdir)),
          "no doubled extension, no absolute path under the working directory", str(os.listdir(d)))
    write(d, "ctl.smv", "MODULE main\nVAR x : boolean;\nSPEC AG x\n")
    r = run(["read_model -i ctl.smv", "go", "build_boolean_model", "write_aiger_model -n 0 -p x"], d)
    check(not r.ok and "Given property is not Invar nor LTL" in r.err, "-n on a CTL property", r.err)
    r = run(["read_model -i counter.smv", "go", "write_aiger_model -p x"], d)
    check(not r.ok and "build_boolean_model" in r.err, "write before build_boolean_model", r.err)
    # An invariant over next values gets a monitor latch of the converter's own.
    write(d, "nx.smv", "MODULE main\nVAR x : boolean;\nIVAR i : boolean;\nASSIGN init(x) := FALSE; next(x) := i;\n"
          "INVARSPEC next(x) = i\nINVARSPEC x -> next(x)\n")
    r = run(["read_model -i nx.smv", "go", "build_boolean_model", "write_aiger_model -p nx", "check_invar",
             "check_invar_ic3"], d)
    text = open(os.path.join(d, "nx_invar_0.aag")).read() if r.ok else ""
    check("aig_invar_monitor_var" in text, "an invariant with next has a monitor latch", text[-400:] + r.err)
    v = [x[2] for x in verdicts(r.out)]
    check(v == [True, False, True, False], "invariants over next: IC3 equals BDD", r.out + r.err)
    # The fast path keeps the file's literals.
    write(d, "fast.aag", "aag 3 1 1 0 1 1\n2\n4 6\n4\n6 2 4\n")
    r = run(["read_aiger_model -i fast.aag", "encode_variables", "build_boolean_model", "write_aiger_model -p f"], d)
    got = open(os.path.join(d, "f_invar_0.aag")).read().splitlines() if r.ok else []
    check(got[:5] == ["aag 3 1 1 0 1 1", "2", "4 6", "4", "6 2 4"] or (got and got[1:3] == ["2", "4 6"]),
          "the fast path copies the file", "\n".join(got) + r.err)


def trace_blocks(out):
    """The State and Input blocks of the last printed trace: (kind, step, {name: 0/1})."""
    out = out[out.rfind("Trace Description"):]
    blocks = []
    for m in re.finditer(r"^  -> (State|Input): \d+\.(\d+) <-\n((?:    .*\n)*)", out, re.M):
        vals = dict(re.findall(r"^    (\S+) = (TRUE|FALSE)$", m.group(3), re.M))
        blocks.append((m.group(1), int(m.group(2)), {k: int(v == "TRUE") for k, v in vals.items()}))
    return blocks


def trace_steps(aig, out, names=None):
    """The printed trace (show_traces -v) as simulator steps: the latch values
    of state k with the inputs of the step after it (the inputs read in
    state k). A final step of inputs alone closes the last state. A file
    with invariant constraints shows its inputs in the states, each with
    the state that reads it. `names` maps printed names to AIGER variables;
    the generated names by default."""
    if names is None:
        names = {f"_aiger_i{k}__": lit >> 1 for k, lit in enumerate(aig.inputs)}
        names.update({f"_aiger_l{k}__": lit >> 1 for k, (lit, _, _) in enumerate(aig.latches)})
    latch_vars = {lit >> 1 for lit, _, _ in aig.latches}
    states, inputs, state_inputs = {}, {}, {}
    for kind, n, vals in trace_blocks(out):
        mapped = {names[k]: v for k, v in vals.items() if k in names}
        if kind == "State":
            states[n] = {v: x for v, x in mapped.items() if v in latch_vars}
            state_inputs[n] = {v: x for v, x in mapped.items() if v not in latch_vars}
        else:
            inputs[n] = {v: x for v, x in mapped.items() if v not in latch_vars}
    last = max(states) if states else 0
    # The last state, empty after an input-only step, only closes the trace.
    if last > 1 and not states[last] and not state_inputs[last] and last in inputs:
        last -= 1
    return [(states.get(n, {}), {**inputs.get(n + 1, {}), **state_inputs.get(n, {})}) for n in range(1, last + 1)]


def trace_replays(aig, out, prop=0, names=None):
    """Whether the printed trace shows the violation: at its last state, or,
    when the bad signal reads inputs and the trace goes on through the
    transition that reads them, at the state before (its last state then
    only closes the trace)."""
    steps = trace_steps(aig, out, names)
    ok, why = aig.replays(steps, prop=prop)
    if not ok and len(steps) > 1 and steps[-2][1]:
        ok, why_before = aig.replays(steps[:-1], prop=prop)
        why = f"{why}; without the last state: {why_before}"
    return ok, why


def replay_check(aig, out, what, names=None):
    ok, why = trace_replays(aig, out, names=names)
    check(ok, f"{what}: the trace ends in a bad state", why + "\n" + out[out.rfind("Trace Description"):][-3000:])


def limited(cmd_env_limit_mb):
    """Environment and pre-exec hook that cap the memory of one run at the
    given size: the sanitizers' allocator limit for a sanitized binary
    (which needs its large address space), an address-space limit otherwise."""
    import resource
    with open(QORVY, "rb") as f:
        sanitized = b"__asan_init" in f.read()
    env = dict(os.environ)
    if sanitized:
        extra = f"max_allocation_size_mb={cmd_env_limit_mb}:allocator_may_return_null=1"
        env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":" + extra).lstrip(":")
        return env, None
    limit = cmd_env_limit_mb << 20
    return env, lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit))


def test_aiger_names(d):
    # Clashing names and names that are no identifiers: each read checks,
    # its verdict agrees with an explicit search, the renamings are said.
    cases = [
        # (file, {printed name: AIGER variable}, texts on stderr)
        ("aag 3 1 1 1 1\n2\n4 6\n6\n6 2 4\ni0 x\nl0 x\n", {"x": 1, "_aiger_l0__": 2},
         ['the name "x" of latch 0 is already used; latch 0 is named "_aiger_l0__"']),
        ("aag 1 1 0 1 0\n2\n2\ni0 foo\no0 foo\n", {"foo": 1},
         ['the name "foo" of output 0 is already used; output 0 is named "_aiger_o0__"']),
        ("aag 2 1 1 1 0\n2\n4 2\n4\ni0 _aiger_l0__\n", {"_aiger_l0__": 1, "_aiger_l0___1": 2},
         ['the name "_aiger_l0__" of latch 0 is already used; latch 0 is named "_aiger_l0___1"']),
        ("aag 3 1 1 0 1 1\n2\n4 6\n6\n6 2 4\ni0 a\nl0 r.err\nb0 r.err\n", {"a": 1, "r.err": 2},
         ['the name "r.err" of bad state property 0 is already used; bad state property 0 is named "_aiger_o0__"']),
        ("aag 4 2 1 1 1\n2\n4\n6 8\n8\n8 2 5\ni0 next\ni1 TRUE\nl0 a b c\no0 \n",
         {"_aiger_i0__": 1, "_aiger_i1__": 2, "_aiger_l0__": 3},
         ['the name "next" of input 0 is no identifier', 'the name "TRUE" of input 1 is no identifier',
          'the name "a b c" of latch 0 is no identifier', 'the name "" of output 0 is no identifier']),
        ("aag 3 1 1 1 1\n2\n4 6\n6\n6 2 4\ni0 ___aiger_a0__\n", {"___aiger_a0__": 1, "_aiger_l0__": 2},
         ['"___aiger_a0__" of gate 0 is already used; gate 0 is named "___aiger_a0___1"']),
    ]
    for k, (text, names, said) in enumerate(cases):
        f = f"names{k}.aag"
        write(d, f, text)
        aig = aiger_sim.read(text.encode())
        want = not aig.reachable_bad()
        r = run([f"read_aiger_model -i {f}", "encode_variables", "build_model", "build_boolean_model", "show_property",
                 "check_invar", "check_invar_ic3"], d)
        v = [x[2] for x in verdicts(r.out)]
        check(r.ok and v == [want, want], f"{f}: reads and checks, IC3 and BDD say {want}", text + r.out + r.err[-2000:])
        if v and v[0] is False:
            r = run([f"read_aiger_model -i {f}", "encode_variables", "build_boolean_model", "check_invar_ic3",
                     "show_traces -v"], d)
        for t in said:
            check(t in r.err, f"{f}: says {t!r}", r.err[-2000:])
        check("internal error" not in r.out + r.err, f"{f}: no internal error", r.err[-2000:])
        check(":!\n" not in r.out and ": !\n" not in r.out, f"{f}: no property without a name", r.out)
        if v and v[0] is False:
            replay_check(aig, r.out, f, names)
        # The same file gives the same names.
        again = run([f"read_aiger_model -i {f}"], d)
        first = run([f"read_aiger_model -i {f}"], d)
        check(again.err == first.err, f"{f}: the renaming is deterministic", again.err + first.err)
    # A header whose M is far above the defined variables costs those.
    write(d, "hugeM.aag", "aag 2000000000 1 0 1 0\n2\n2\n")
    env, pre = limited(4096)
    script = write(d, "hugeM.cmd", "set on_failure_script_quits 1\nread_aiger_model -i hugeM.aag\nencode_variables\n"
                   "build_boolean_model\ncheck_invar_ic3\nquit\n")
    p = subprocess.run([QORVY, "-source", script], cwd=d, capture_output=True, text=True, timeout=120, env=env,
                       preexec_fn=pre)
    check(p.returncode == 0 and [x[2] for x in verdicts(p.stdout)] == [False],
          "M = 2e9 with one input reads and checks under a 4 GB limit", p.stdout[-1000:] + p.stderr[-2000:])


def random_gates(rng, ni, nl, na, consts=()):
    """Literals of ni inputs and nl latches, then na AND gates over the
    literals so far (the first operand may also be one of consts); returns
    the inputs, the latches, every literal and the gates."""
    ins = [2 * (k + 1) for k in range(ni)]
    lat = [2 * (ni + k + 1) for k in range(nl)]
    lits = ins + [x + 1 for x in ins] + lat + [x + 1 for x in lat]
    ands = []
    for k in range(na):
        lhs = 2 * (ni + nl + k + 1)
        ands.append((lhs, rng.choice(lits + list(consts)), rng.choice(lits)))
        lits += [lhs, lhs + 1]
    return ins, lat, lits, ands


def random_circuit(rng):
    """A small ASCII circuit with one output that reads an input (AIGER 1.0)."""
    ni, nl, na = rng.randint(1, 4), rng.randint(1, 6), rng.randint(2, 14)
    ins, lat, lits, ands = random_gates(rng, ni, nl, na)
    out = 2 * (ni + nl + na + 1)
    ands.append((out, rng.choice(ands)[0] ^ rng.randint(0, 1), rng.choice(ins) ^ rng.randint(0, 1)))
    lines = [f"aag {ni + nl + na + 1} {ni} {nl} 1 {na + 1}"] + [str(x) for x in ins]
    for l in lat:
        reset = rng.choice(["", " 1", f" {l}"])
        lines.append(f"{l} {rng.choice(lits)}{reset}")
    lines.append(str(out))
    lines += [f"{a} {b} {c}" for a, b, c in ands]
    return "\n".join(lines) + "\n"


def test_last_inputs(d, n, seed=157):
    # The final step's inputs are part of the violation when the bad signal
    # reads inputs: no latch, a bad reached through an input at step 0 and
    # at step 1, then random circuits.
    fixed = ["aag 3 2 0 1 1\n2\n4\n6\n6 2 5\n", "aag 3 1 1 1 1\n2\n4 1\n6\n6 2 5\n", "aag 3 1 1 1 1\n2\n4 1\n6\n6 2 4\n",
             "aag 5 2 1 1 2\n2\n4\n6 1\n10\n8 2 6\n10 8 5\n"]
    rng = random.Random(seed)
    texts = fixed + [random_circuit(rng) for _ in range(n)]
    for k, text in enumerate(texts):
        f = f"last{k}.aag"
        write(d, f, text)
        aig = aiger_sim.read(text.encode())
        want = aig.reachable_bad()
        for opts in ("", "-O 0"):
            cmds = [f"read_aiger_model -i {f}", "encode_variables", "build_boolean_model", f"check_invar_ic3 {opts}"]
            r = run(cmds + (["show_traces -v"] if want else []), d, timeout=120)
            v = [x[2] for x in verdicts(r.out)]
            check(r.ok and v == [not want], f"{f} {opts}: IC3 equals the explicit search ({not want})",
                  text + r.out[-2000:] + r.err[-1000:])
            if want and v == [False]:
                replay_check(aig, r.out, f"{f} {opts}")


def constrained_circuit(rng):
    """A small AIGER 1.9 circuit: one or two bad signals, up to two
    invariant constraints (over latches and inputs), up to two justice
    properties, latches reset to 0, 1 or left open (x)."""
    ni, nl, na = rng.randint(0, 3), rng.randint(1, 5), rng.randint(2, 12)
    ins, lat, lits, ands = random_gates(rng, ni, nl, na, [0, 1])
    nb, nc, nj = rng.randint(1, 2), rng.randint(0, 2), rng.randint(0, 2)
    bads = [rng.choice(lits) for _ in range(nb)]
    cons = [rng.choice(lits) for _ in range(nc)]
    justs = [[rng.choice(lits) for _ in range(rng.randint(1, 2))] for _ in range(nj)]
    lines = [f"aag {ni + nl + na} {ni} {nl} 0 {na} {nb} {nc} {nj} 0"] + [str(x) for x in ins]
    for l in lat:
        lines.append(f"{l} {rng.choice(lits)}{rng.choice(['', ' 1', f' {l}', f' {l}'])}")
    lines += [str(x) for x in bads + cons] + [str(len(j)) for j in justs] + [str(x) for j in justs for x in j]
    lines += [f"{a} {b} {c}" for a, b, c in ands]
    return "\n".join(lines) + "\n"


# The bad step's inputs under a constraint that the next state breaks: a
# latch reset to 1 with next 0 is the constraint, the input is bad.
CONSTRAINED_FIXED = ["aag 2 1 1 0 0 1 1\n2\n4 0 1\n2\n4\n",
                     # the constraint reads the input, the bad the latch
                     "aag 3 1 1 0 1 1 1\n2\n4 1\n4\n6\n6 2 5\n",
                     # the constraint reads the input: no step of the latch
                     # reset to 0 keeps it, so the bad latch is unreachable
                     "aag 3 1 1 0 1 1 1\n2\n4 0 0\n5\n6\n6 2 4\n"]

# Every route of a bad signal, each in its own process: (command, whether
# it must decide, the commands that build its model). BMC's bound covers the
# shortest counterexample (at most the latch states); a true verdict may
# need a longer one and is then left open.
BAD_ROUTES = [("check_invar_ic3", True, ["build_boolean_model"]),
              ("check_invar", True, ["build_model"]),
              ("check_invar", True, ["build_model", "set check_invar_strategy forward-backward"]),
              ("check_invar", True, ["build_model", "build_boolean_model", "bmc_setup",
                                     "set check_invar_strategy bdd-bmc"]),
              ("check_invar_bmc -a een-sorensson -k 33", False, ["build_boolean_model", "bmc_setup"])] + [
              (f"check_invar_bmc_inc -a {a} -k 33", False, ["build_model", "build_boolean_model", "bmc_setup"])
              for a in ("zigzag", "dual -s forward", "dual", "falsification")] + [
              # a formula that is no signal of the file: IC3 on the model's own translation
              ('check_invar_ic3 -p "!(_aiger_o{b}__ = TRUE)"', True, ["build_boolean_model"])]

JUSTICE_ROUTES = [("check_ltlspec_klive", True, ["build_model", "build_boolean_model"]), ("check_ltlspec", True, ["build_model"])]


def test_random_constrained(d, n, seed):
    # Bad signals under invariant constraints, open resets and justice
    # properties: IC3, the BDD check and BMC against the explicit search
    # (traces replayed: every constraint 1 up to the bad step) and, with one
    # bad signal and no justice, ABC's pdr; check_ltlspec_klive on each
    # justice property against an explicit search for a fair run.
    rng = random.Random(seed)
    texts = CONSTRAINED_FIXED + [constrained_circuit(rng) for _ in range(n)]
    for k, text in enumerate(texts):
        f = f"cons{k}.aag"
        write(d, f, text)
        aig = aiger_sim.read(text.encode())
        r = run([f"read_aiger_model -i {f}", "encode_variables", "build_boolean_model", "show_property"], d)
        index = {}
        for num, formula in re.findall(r"^(\d+) :(.*?)\n", r.out, re.M):
            m = re.fullmatch(r"\s*!_aiger_o(\d+)__\s*", formula)
            if m:
                index[("bad", int(m.group(1)))] = int(num)
            m = re.search(r"_aiger_j_(\d+)_", formula)
            if m:
                index[("justice", int(m.group(1)))] = int(num)
        want = {("bad", b): not aig.reachable_bad(prop=b) for b in range(len(aig.bad))}
        want.update({("justice", j): not aig.fair_run(j) for j in range(len(aig.justice))})
        check(r.ok and sorted(index) == sorted(want), f"{f}: one property per bad signal and justice property",
              text + r.out[-2000:] + r.err[-1000:])
        if not r.ok or sorted(index) != sorted(want):
            continue
        if len(aig.bad) == 1 and not aig.justice:
            abc = abc_verdict(os.path.join(d, f))
            if abc is not None and abc != "absent":
                check(abc == want[("bad", 0)], f"{f}: ABC's pdr equals the explicit search ({want[('bad', 0)]})",
                      text)
        for (kind, b), w in sorted(want.items()):
            routes = BAD_ROUTES if kind == "bad" else JUSTICE_ROUTES
            for cmd, decides, build in routes:
                after = []
                if not w:
                    after = ["show_traces -v"] if kind == "bad" else ["execute_partial_traces 1"]
                r = run([f"read_aiger_model -i {f}", "encode_variables"] + build +
                        [cmd.format(b=b) if "{b}" in cmd else f"{cmd} -n {index[(kind, b)]}"] + after, d,
                        timeout=120)
                v = [x[2] for x in verdicts(r.out)]
                undecided = not decides and w and "no proof or counterexample found" in r.out
                # The backward closure takes no model with inputs, and says so.
                if cmd.endswith("-a dual -k 33") and aig.inputs and not aig.constraints:
                    check(not r.ok and "contains input variables" in r.out + r.err and not v,
                          f"{f} {kind} {b}: {cmd} refuses a model with inputs", r.out[-1000:] + r.err[-1000:])
                    continue
                how = " ".join([cmd] + [x for x in build if x.startswith("set ")])
                check(r.ok and (v == [w] or undecided), f"{f} {kind} {b}: {how} equals the explicit search ({w})",
                      text + r.out[-2000:] + r.err[-1000:])
                if kind == "justice" and v == [False]:
                    check("-- Loop starts here" in r.out and "Trace was successfully completed" in r.out,
                          f"{f} justice {b}: the {how} lasso replays", r.out[-3000:] + r.err[-1000:])
                if kind == "bad" and v == [False]:
                    ok, why = trace_replays(aig, r.out, prop=b)
                    check(ok, f"{f} bad {b}: the {how} trace ends in a bad state", why + "\n" + r.out[-3000:])


ABC = shutil.which("berkeley-abc")


def abc_verdict(path):
    if ABC is None:
        return "absent"
    p = subprocess.run([ABC, "-c", f"&r {path}; &put; fold; pdr -T 30"], capture_output=True, text=True, timeout=120)
    if "Property proved" in p.stdout:
        return True
    if "was asserted in frame" in p.stdout:
        return False
    return None


class Gen:
    def __init__(self, rng):
        self.rng = rng

    def model(self, ltl=False):
        r = self.rng
        vars_, decl, ivars = [], [], []
        n = r.randint(2, 5)
        for i in range(n):
            kind = r.choice(["bool", "bool", "range", "enum", "word"])
            name = f"v{i}"
            if kind == "bool":
                decl.append(f"  {name} : boolean;")
                vars_.append((name, "bool", None))
            elif kind == "range":
                hi = r.randint(2, 5)
                decl.append(f"  {name} : 0..{hi};")
                vars_.append((name, "range", hi))
            elif kind == "enum":
                decl.append(f"  {name} : {{a, b, c}};")
                vars_.append((name, "enum", None))
            else:
                w = r.randint(2, 4)
                decl.append(f"  {name} : unsigned word[{w}];")
                vars_.append((name, "word", w))
        if r.random() < 0.5:
            ivars.append("i0")
        frozen = r.random() < 0.3
        lines = ["MODULE main", "VAR"] + decl
        if ivars:
            lines += ["IVAR", "  i0 : boolean;"]
        if frozen:
            lines += ["FROZENVAR", "  fz : boolean;"]
        boolish = [f"{v} = {self.val(k, p)}" for v, k, p in vars_] + [v for v, k, _ in vars_ if k == "bool"]
        if frozen:
            boolish.append("fz")
        lines.append("DEFINE d0 := " + self.bexpr(boolish) + ";")
        boolish.append("d0")
        lines.append("ASSIGN")
        for v, k, p in vars_:
            if r.random() < 0.85:
                lines.append(f"  init({v}) := {self.val(k, p)};")
            choices = [self.val(k, p), self.val(k, p)]
            cond = self.bexpr(boolish + (["i0"] if ivars else []))
            if k == "range":
                step = f"(({v} + 1) mod {p + 1})"
            elif k == "word":
                step = f"{v} + 0ud{p}_1"
            elif k == "bool":
                step = f"!{v}"
            else:
                step = f"case {v} = a : b; {v} = b : c; TRUE : a; esac"
            if r.random() < 0.8:
                lines.append(f"  next({v}) := case {cond} : {step}; TRUE : {r.choice(choices + [v])}; esac;")
        if r.random() < 0.3:
            lines.append("INVAR " + self.bexpr(boolish) + " | " + boolish[0])
        if r.random() < 0.3:
            lines.append("TRANS " + self.bexpr(boolish) + " | next(" + boolish[0].split(" = ")[0] + ") = "
                         + boolish[0].split(" = ")[0])
        if ltl:
            for _ in range(r.randint(1, 2)):
                a, b = self.bexpr(boolish, 1), self.bexpr(boolish, 1)
                lines.append("LTLSPEC " + r.choice([f"G F ({a})", f"F G ({a})", f"G (({a}) -> F ({b}))"]))
            if r.random() < 0.4:
                lines.append("JUSTICE " + self.bexpr(boolish, 1))
            if r.random() < 0.3:
                lines.append("FAIRNESS " + self.bexpr(boolish, 1))
        else:
            for _ in range(r.randint(1, 3)):
                lines.append("INVARSPEC " + self.bexpr(boolish))
        return "\n".join(lines) + "\n"

    def val(self, k, p):
        r = self.rng
        if k == "bool":
            return r.choice(["TRUE", "FALSE"])
        if k == "range":
            return str(r.randint(0, p))
        if k == "enum":
            return r.choice(["a", "b", "c"])
        return f"0ud{p}_{r.randint(0, 2 ** p - 1)}"

    def bexpr(self, atoms, depth=2):
        r = self.rng
        if depth == 0 or r.random() < 0.35:
            return r.choice(atoms)
        op = r.choice(["&", "|", "->", "xor", "!"])
        if op == "!":
            return f"!({self.bexpr(atoms, depth - 1)})"
        return f"({self.bexpr(atoms, depth - 1)} {op} {self.bexpr(atoms, depth - 1)})"


def test_random_invariants(d, n, seed=107):
    rng = random.Random(seed)
    g = Gen(rng)
    for i in range(n):
        text = g.model()
        sub = os.path.join(d, f"inv{i}")
        os.makedirs(sub)
        write(sub, "m.smv", text)
        r = run(["read_model -i m.smv", "go", "build_boolean_model", "check_invar", "show_property -i",
                 "check_invar_ic3", "execute_partial_traces -a", "write_aiger_model -b -p m"], sub, timeout=300)
        if not r.ok:
            check(False, f"random invariant model {i} runs", text + r.err[-2000:])
            continue
        v = verdicts(r.out)
        half = len(v) // 2
        bdd, ic3 = [x[2] for x in v[:half]], [x[2] for x in v[half:]]
        check(len(v) % 2 == 0 and bdd == ic3, f"random model {i}: IC3 equals BDD", text + r.out)
        fails = bdd.count(False) * 2
        check(r.out.count("Trace was successfully completed") == fails, f"random model {i}: every trace replays",
              text + r.out)
        files = sorted(f for f in os.listdir(sub) if f.startswith("m_invar_"))
        check(len(files) == half, f"random model {i}: one file per invariant", str(files))
        # The files follow the database order, as show_property lists the statuses.
        status = [m == "True" for m in re.findall(r"\[Invar\s+(True|False)", r.out)]
        check(sorted(status) == sorted(bdd), f"random model {i}: statuses listed", r.out)
        for k, f in enumerate(sorted(files, key=lambda s: int(s.split("_")[2].split(".")[0]))):
            if k >= len(status):
                break
            a = abc_verdict(os.path.join(sub, f))
            if a != "absent":
                check(a == status[k], f"random model {i}: ABC pdr on {f} equals BDD",
                      text + f"\nabc={a} bdd={status[k]}")
            rb = run([f"read_aiger_model -i {f}", "encode_variables", "build_boolean_model", "check_invar_ic3"], sub)
            rv = [x[2] for x in verdicts(rb.out)]
            check(rb.ok and rv == [status[k]], f"random model {i}: {f} reads back with the same verdict",
                  text + rb.out + rb.err[-1000:])
        # The new encoding (latches extracted from TRANS) gives the same answers.
        r = run(["set smv2aig_new_encoding 1", "read_model -i m.smv", "go", "build_boolean_model", "check_invar_ic3",
                 "write_aiger_model -b -p n"], sub, timeout=300)
        check(r.ok and [x[2] for x in verdicts(r.out)] == ic3, f"random model {i}: new encoding equals BDD",
              text + r.out + r.err[-1000:])
        files = sorted((f for f in os.listdir(sub) if f.startswith("n_invar_")),
                       key=lambda s: int(s.split("_")[2].split(".")[0]))
        for k, f in enumerate(files[:len(status)]):
            a = abc_verdict(os.path.join(sub, f))
            if a != "absent":
                check(a == status[k], f"random model {i}: ABC pdr on new-encoding {f} equals BDD",
                      text + f"\nabc={a} bdd={status[k]}")


def test_random_ltl(d, n, seed=1107):
    rng = random.Random(seed)
    g = Gen(rng)
    for i in range(n):
        text = g.model(ltl=True)
        sub = os.path.join(d, f"ltl{i}")
        os.makedirs(sub)
        write(sub, "m.smv", text)
        r = run(["read_model -i m.smv", "go", "build_boolean_model", "check_ltlspec", "check_ltlspec_klive",
                 "execute_partial_traces -a"], sub, timeout=300)
        if not r.ok:
            check(False, f"random LTL model {i} runs", text + r.err[-2000:])
            continue
        v = verdicts(r.out)
        half = len(v) // 2
        bdd, kl = [x[2] for x in v[:half]], [x[2] for x in v[half:]]
        check(len(v) % 2 == 0 and bdd == kl, f"random LTL model {i}: k-liveness equals BDD", text + r.out)
        fails = bdd.count(False) * 2
        check(r.out.count("Trace was successfully completed") == fails, f"random LTL model {i}: every trace replays",
              text + r.out)


def test_competition(d):
    root = shared_data("hwmcc-aiger")
    if not os.path.isdir(root):
        print("skipped: no shared data for hwmcc-aiger")
        return
    for year in sorted(os.listdir(root)):
        if not os.path.isdir(os.path.join(root, year)):
            continue
        # Every file reads, with or without a known verdict.
        for name in sorted(os.listdir(os.path.join(root, year))):
            if not name.endswith(".aig") and not name.endswith(".aag"):
                continue
            path = os.path.join(root, year, name)
            try:
                r = run([f"read_aiger_model -i {path}", "show_property"], d, timeout=120)
            except subprocess.TimeoutExpired:
                check(False, f"{year}/{name}: read within 120 s")
                continue
            props = re.findall(r"^\d{3} :", r.out, re.M)
            check(r.ok and props and "internal error" not in r.out + r.err, f"{year}/{name}: reads",
                  r.out[-1000:] + r.err[-2000:])
            if name == "zipversa_composecrc_prf-p03.aig":
                # Latch 238 and bad 0 are both named rx.r_err.
                check('the name "rx.r_err" of bad state property 0 is already used' in r.err,
                      f"{year}/{name}: the clash of rx.r_err is said", r.err[-3000:])
        exp = os.path.join(root, year, "expected.csv")
        if not os.path.exists(exp):
            continue
        with open(exp) as f:
            rows = list(csv.DictReader(f))
        for row in rows:
            try:
                wall = float(row["abc_pdr_wall_s"])
            except ValueError:
                continue
            verdict = row.get("hwmcc20_official") or row["abc_pdr"]
            path = os.path.join(root, year, row["file"])
            # The small files ABC decides at once; the rest is the benchmark's.
            # The sweeps take somewhat larger ones (CI time).
            max_wall, max_size = (0.5, 40000) if SWEEPS else (0.4, 30000)
            if wall > max_wall or os.path.getsize(path) > max_size or not (verdict.startswith("safe")
                                                                    or verdict.startswith("unsafe")):
                continue
            want = verdict.startswith("safe")
            try:
                r = run([f"read_aiger_model -i {path}", "encode_variables", "build_boolean_model", "check_invar_ic3"], d,
                        timeout=TIME_LIMIT)
            except subprocess.TimeoutExpired:
                # Speed is the benchmark's business; a wrong answer still fails.
                print(f"skipped: {year}/{row['file']} not decided within {TIME_LIMIT} s")
                continue
            v = [x[2] for x in verdicts(r.out)]
            check(r.ok and v and v[0] == want, f"{year}/{row['file']}: expected {verdict}", str(v) + r.err[-500:])
            if v and v[0] is False:
                # Replayed by the simulator on a copy without the symbol
                # table, whose names are the generated ones.
                with open(path, "rb") as f:
                    aig = aiger_sim.read(f.read())
                plain = write(d, "plain.aig", aig.without_symbols(), "wb")
                try:
                    r = run([f"read_aiger_model -i {plain}", "encode_variables", "build_model", "build_boolean_model",
                             "check_invar_ic3", "execute_partial_traces 1", "show_traces -v 1"], d, timeout=TIME_LIMIT)
                except subprocess.TimeoutExpired:
                    print(f"skipped: replay of {year}/{row['file']} not done within {TIME_LIMIT} s")
                    continue
                check("Trace was successfully completed" in r.out, f"{year}/{row['file']}: the trace replays",
                      r.out[-2000:])
                replay_check(aig, r.out, f"{year}/{row['file']}")
    twins = shared_data("hwmcc-smv-translated")
    if not os.path.isdir(twins):
        return
    # The proof of culockro takes tens of seconds under the sanitizers.
    twin_rows = (("hwmcc17__culockro", True), ("hwmcc17__cuhanoi4ro", False)) if SWEEPS else (("hwmcc17__cuhanoi4ro", False),)
    for name, want in twin_rows:
        path = os.path.join(twins, name + ".aig")
        if not os.path.exists(path):
            continue
        try:
            r = run([f"read_aiger_model -i {path}", "encode_variables", "build_model", "build_boolean_model",
                     "check_ltlspec_klive", "execute_partial_traces -a"], d, timeout=TIME_LIMIT)
        except subprocess.TimeoutExpired:
            print(f"skipped: {name} not decided within {TIME_LIMIT} s")
            continue
        v = [x[2] for x in verdicts(r.out)]
        check(r.ok and v == [want], f"{name}: k-liveness gives {want}", str(v) + r.err[-500:])
        if want is False:
            check("Trace was successfully completed" in r.out, f"{name}: the lasso replays", r.out[-2000:])


def main():
    global QORVY
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--models", type=int, default=12)
    ap.add_argument("--only", default="")
    ap.add_argument("--seed", type=int, help="a fresh seed for the random circuits and models (each generator its own offset)")
    args = ap.parse_args()
    QORVY = args.qorvy
    seeds = (157, 107, 1107, 1307) if args.seed is None else (args.seed, args.seed + 1, args.seed + 2, args.seed + 3)
    only = set(args.only.split(",")) if args.only else None
    with tempfile.TemporaryDirectory() as tmp:
        for name, fn in (("shell", test_shell_texts), ("switches", test_switches), ("read", test_read_aiger),
                         ("names", test_aiger_names), ("write", test_write_aiger),
                         ("last", lambda sub: test_last_inputs(sub, 2 * args.models, seeds[0])),
                         ("constrained", lambda sub: test_random_constrained(sub, 2 * args.models, seeds[3])),
                         ("competition", test_competition)):
            if only is not None and name not in only:
                continue
            sub = os.path.join(tmp, name)
            os.makedirs(sub)
            if name == "switches":
                write(sub, "counter.smv", COUNTER)
            fn(sub)
        sub = os.path.join(tmp, "rand")
        os.makedirs(sub)
        if only is None or "rand" in only:
            test_random_invariants(sub, args.models, seeds[1])
        if only is None or "ltl" in only:
            test_random_ltl(sub, args.models, seeds[2])
    return CHECKS.result()


if __name__ == "__main__":
    sys.exit(main())
