#!/usr/bin/env python3
"""The model, checking and property commands end to end on the real binary.

Each case runs a command script with -source: the set-up lines, the command
under test, then "echo __OK__". A command that fails aborts the script, so
the marker tells the command's result. A case gives the texts expected on
the error (or output) stream, in order, and the result; texts expected
absent are given with "!" first.

Usage: cmds_check.py --qorvy BINARY
"""

import argparse
import concurrent.futures
import os
import subprocess
import sys
import tempfile

COUNTER = """MODULE main
VAR
  c : 0..7;
ASSIGN
  init(c) := 0;
  next(c) := (c + 1) mod 8;
INVARSPEC c <= 7
SPEC AG c != 7
"""

# One property of each kind: 0 CTL, 1 LTL, 2 invariant.
KINDS = """MODULE main
VAR
  c : 0..7;
ASSIGN
  init(c) := 0;
  next(c) := (c + 1) mod 8;
SPEC AG c != 7
LTLSPEC G c < 8
INVARSPEC c <= 7
"""

SECOND = """MODULE main
VAR
  b : boolean;
INVARSPEC b | !b
"""

READ = ["read_model -i t.smv"]
FLAT = READ + ["flatten_hierarchy"]
ENC = FLAT + ["encode_variables"]
BUILT = ENC + ["build_model"]
KREAD = ["read_model -i k.smv", "flatten_hierarchy"]
KBUILT = KREAD + ["encode_variables", "build_model"]

RM_USAGE = ("usage: read_model [-h] [-i <file>]\n   -h \t\tPrints the command usage.\n"
            "   -i <file> \tReads the model from the specified <file>.\n")
CTL_USAGE = "usage: check_ctlspec [-h] [-m | -o file] [-n number | -p \"ctl-expr\" | -P \"name\"]\n"
SHOW_USAGE = "usage: show_property [-h] [ [[-c | -l | -i | -q] [-u | -t | -f]] | [-n index] | [-P name] ] \n"
CHECK_USAGE = "usage: check_property [-h]\n"
RESET_USAGE = "usage: reset [-h]\n   -h \t\tPrints the command usage.\n"

# (name, set-up lines, command, expected texts, result)
CASES = [
    # The stage chain.
    ("flatten first", [], "flatten_hierarchy",
     ["A model must be read before. Use the \"read_model\" command.\n"], 1),
    ("read without file", [], "read_model", ["Input file is (null). You must set the input file before.\n"], 1),
    ("read twice -i", [], "read_model -i t.smv -i t.smv", [RM_USAGE], 1),
    ("read trailing word", [], "read_model -i t.smv extra", [RM_USAGE], 1),
    ("second read", READ, "read_model -i t.smv", ["A model appears to be already read from file: t.smv.\n"], 1),
    ("flatten twice", FLAT, "flatten_hierarchy", ["The hierarchy has already been flattened.\n"], 1),
    ("encode -n -n", FLAT, "encode_variables -n -n", ["usage: encode_variables [-h] [-i <file>]\n"], 1),
    ("encode before flatten", READ, "encode_variables",
     ["The hierarchy must be flattened before. Use the \"flatten_hierarchy\" command.\n"], 1),
    ("encode twice", ENC, "encode_variables", ["The variables appear to be already built.\n"], 1),
    ("build before encode", FLAT, "build_model",
     ["The variables must be built before. Use the \"encode_variables\" command.\n"], 1),
    ("method in lower case", ENC, "build_model -m monolithic",
     ["The only possible values for \"-m\" option are:\n\tMonolithic, Threshold, Iwls95CP\n"], 1),
    ("build twice", BUILT, "build_model", ["A model appears to be already built from file: t.smv.\n"], 1),
    ("same method forced", ENC + ["build_model -m Monolithic"], "build_model -f -m Monolithic",
     ["A model for the chosen method has already been constructed.\n"], 1),
    ("other method forced", ENC + ["build_model -m Monolithic"], "build_model -f -m Threshold", [], 0),
    ("flat model twice", ENC + ["build_flat_model"], "build_flat_model",
     ["A model appears to be already built from file: t.smv.\n"], 1),
    ("boolean model", ENC, "build_boolean_model", [], 0),
    ("boolean model twice", ENC + ["build_boolean_model"], "build_boolean_model",
     ["A model appears to be already built from file: t.smv.\n"], 1),
    ("boolean -x", ENC, "build_boolean_model -x", ["usage: build_boolean_model [-h][-f]\n"], 1),
    ("reset then a second model", BUILT + ["reset"], "read_model -i s.smv", ["!A model appears"], 0),
    ("reset with a word", READ, "reset now", [RESET_USAGE], 1),
    ("reset -h", READ, "reset -h", [RESET_USAGE], 1),
    ("print_usage -x", [], "print_usage -x", ["unknown option", "usage: print_usage [-h]\n"], 1),
    ("go builds every stage", ["read_model -i t.smv"], "go", [], 0),
    ("go twice", ["read_model -i t.smv", "go"], "go -f", [], 0),
    ("go -h", [], "go -h", ["usage: go [-h] | [-f]\n"], 1),
    ("go after go", ["read_model -i t.smv", "go"], "get_internal_status", ["!The internal status"], 0),
    # Cone of influence.
    ("coi delays build_model", ["set cone_of_influence"] + ENC, "build_model", [], 0),
    ("coi leaves the flag clear", ["set cone_of_influence"] + ENC + ["build_model"], "get_internal_status",
     ["The internal status is: 2\n"], 0),
    ("coi build -f", ["set cone_of_influence"] + ENC + ["build_model -f"], "build_model",
     ["A model appears to be already built"], 1),
    ("ltl before build", ENC, "check_ltlspec",
     ["The current partition method Threshold has not yet be computed.\n",
      "Use \t \"build_model -f -m Threshold\"\nto build the transition relation.\n"], 1),
    ("ltl before encode", FLAT, "check_ltlspec",
     ["The variables must be built before. Use the \"encode_variables\" command.\n"], 1),
    ("ctl under coi needs the encoding", ["set cone_of_influence"] + FLAT, "check_ctlspec",
     ["The variables must be built before. Use the \"encode_variables\" command.\n"], 1),
    ("ctl before build", ENC, "check_ctlspec", ["A model must be built before. Use the \"build_model\" command.\n"], 1),
    # Selection of the checking commands.
    ("-n and -P", KBUILT, "check_ctlspec -n 0 -P p", [CTL_USAGE], 1),
    ("-p twice", KBUILT, "check_ctlspec -p \"AG c < 8\" -p \"AG c < 9\"", [CTL_USAGE], 1),
    ("-m then -o", KBUILT, "check_ctlspec -m -o x.txt", [CTL_USAGE], 1),
    ("no such name", KBUILT, "check_ctlspec -P nosuch", ["No property named \"nosuch\"\n"], 1),
    ("index past the end", KBUILT, "check_ctlspec -n 7",
     ["Error: property index \"7\" is not valid (must be in the range [0,2]).\n"], 1),
    ("wrong kind", KBUILT, "check_ctlspec -n 1",
     ["Error: specified property type is LTL, but type CTL was expected.\n"], 1),
    ("invar on an ltl property", KBUILT, "check_invar -n 1",
     ["Error: specified property type is LTL, but type Invar was expected.\n"], 1),
    ("ltl on a ctl property", KBUILT, "check_ltlspec -n 0",
     ["Error: specified property type is CTL, but type LTL was expected.\n"], 1),
    ("ltl -h", KBUILT, "check_ltlspec -h",
     ["usage: check_ltlspec [-h] [-m | -o file] [-n number | -p \"ltl_expr\" | -P \"name\"]\n"], 1),
    ("psl before encode", KREAD[:1], "check_pslspec", ["The hierarchy must be flattened before"], 1),
    ("bad formula", KBUILT, "check_ctlspec -p \"AG (\"", ["Parsing error: expected an \"CTL\" expression.\n"], 1),
    ("compute -h", KBUILT, "compute -h",
     ["usage: compute [-h]", "\nWarning: command 'compute' is deprecated, use 'check_compute' instead.\n"], 1),
    ("check_compute -h", KBUILT, "check_compute -h", ["usage: check_compute [-h]", "!deprecated"], 1),
    # check_invar switches.
    ("strategy name", KBUILT, "check_invar -s sideways",
     ["Wrong strategy specified; you must choose between {'forward', 'backward', 'forward-backward', "
      "'bdd-bmc'}.\n"], 1),
    ("heuristic name", KBUILT, "check_invar -e zig",
     ["Wrong heuristic specified; you must choose between {'zigzag', 'smallest'}.\n"], 1),
    ("bmc heuristic name", KBUILT, "check_invar -j many",
     ["Wrong heuristic specified; you must choose between {'steps', 'size'}.\n"], 1),
    ("-e under forward", KBUILT, "check_invar -e zigzag",
     ["Unable to use an heuristic without forward-backward or bdd-bmc strategy.\n"], 1),
    ("-e with forward-backward", KBUILT, "check_invar -s forward-backward -e zigzag -n 5",
     ["!Unable to use", "Error: property index \"5\""], 1),
    ("-s forward -k 5", KBUILT, "check_invar -s forward -k 5", ["Unable to set BMC k while not in bdd-bmc strategy!\n"], 1),
    ("-s forward -j size", KBUILT, "check_invar -s forward -j size",
     ["Unable to use an heuristic for bdd-bmc while not in bdd-bmc strategy!\n"], 1),
    ("-s forward -t 3", KBUILT, "check_invar -s forward -t 3",
     ["Unable to use an heuristic threshold for bdd-bmc while not in bdd-bmc strategy!\n"], 1),
    ("-k abc", KBUILT, "check_invar -k abc", ["You must specify a valid integer number as BMC k\n"], 1),
    ("-k past the int range", KBUILT, "check_invar -k 99999999999",
     ["You must specify a valid integer number as BMC k\n"], 1),
    ("-t past the int range", KBUILT, "check_invar -t -99999999999", ["You must specify a valid number as threshold\n"], 1),
    ("-k 12abc is 12", KBUILT, "check_invar -k 12abc -n 9", ["!valid integer", "Error: property index \"9\""], 1),
    ("-s twice warns", KBUILT, "check_invar -s forward -s backward -n 9",
     ["You cannot specify -s more than once!\n", "Error: property index \"9\""], 1),
    ("-b", KBUILT, "check_invar -b", ["usage: check_invar [-h]"], 1),
    ("emptiness -a under EL_fwd", ["set oreg_justice_emptiness_bdd_algorithm EL_fwd"] + KBUILT, "_language_emptyness -a",
     ["Forward Emerson-Lei cannot be used to check whether all initial states are fair.\n"], 1),
    ("emptiness needs the built model", ["set cone_of_influence"] + KREAD + ["encode_variables"],
     "_language_emptyness", ["Model construction was delayed due to the use of Cone Of Influence.\n"], 1),
    ("emptiness -x", KBUILT, "_language_emptyness -x", ["usage: language_emptyness [-h] [-v] [-a]\n"], 1),
    # The property database commands.
    ("show before flattening", ["read_model -i k.smv"], "show_property",
     ["The hierarchy must be flattened before. Use the \"flatten_hierarchy\" command.\n"], 1),
    ("show -F help", KREAD, "show_property -F help -x", ["Available formats are: xml, tabular\n"], 0),
    ("show -F XML", KREAD, "show_property -F XML",
     ["Format 'XML' is not valid, use '-F help'to see the valid formats.\n"], 1),
    ("show -F xml", KREAD, "show_property -F xml", ["!Format"], 0),
    ("show -s", KREAD, "show_property -s", ["Current number of stored properties: 3\n"], 0),
    ("show -c -l", KREAD, "show_property -c -l", [SHOW_USAGE], 1),
    ("show -u -t", KREAD, "show_property -u -t", [SHOW_USAGE], 1),
    ("show -n 0 -c", KREAD, "show_property -n 0 -c", [SHOW_USAGE], 1),
    ("show -v", KREAD, "show_property -v", [SHOW_USAGE], 1),
    ("show no such name", KREAD, "show_property -P nosuch", ["No property named 'nosuch'\n"], 1),
    ("add twice", KREAD + ["add_property -c -p \"AG c < 8\" -n p1"], "add_property -c -p \"AG c < 8\" -n p1",
     ["The property database already contains a property named \"p1\"\n"], 1),
    ("add -p without a kind", KREAD, "add_property -p \"AG c < 8\"", ["usage: add_property [-h]"], 1),
    ("add bad name", KREAD, "add_property -c -p \"AG c < 8\" -n \"1+\"",
     ["Parsing error: expected a property name.\n", "usage: add_property [-h]"], 1),
    ("add plain argument", KREAD, "add_property -l \"G c < 8\"", [], 0),
    ("add bad formula", KREAD, "add_property -c -p \"AG (\"", ["Parsing error"], 1),
    ("check -c -n 2", KBUILT, "check_property -c -n 2", [CHECK_USAGE], 1),
    ("check -p alone", KBUILT, "check_property -p \"AG c < 8\"", [CHECK_USAGE], 1),
    ("check before build", KREAD, "check_property", ["The variables must be built before"], 1),
    ("convert before reading", [], "convert_property_to_invar", ["A model must be read before. Use command read_model\n"], 1),
    ("convert -n and -p", KREAD, "convert_property_to_invar -n 0 -p \"AG c < 3\"", ["usage: convert_property_to_invar"], 1),
    ("convert -p not AG or G", KREAD, "convert_property_to_invar -p \"EF c = 3\"", ["Parsing error"], 1),
]

# Set-up, commands run after it and the texts they show (to check what a
# command left behind).
AFTER = [
    ("second model after reset", BUILT + ["reset", "read_model -i s.smv", "flatten_hierarchy"], "show_property",
     ["000 :(b | !b)", "!c != 7"]),
    ("added property listed", KREAD + ["add_property -c -p \"AG c < 8\" -n p1", "add_property -l \"G c < 6\""],
     "show_property", ["003 :AG c < 8", "[CTL", "p1]", "004 : G c < 6", "[LTL"]),
    ("convert appends one invariant per AG p and G p", KREAD + ["convert_property_to_invar"], "show_property -i",
     ["002 :c <= 7", "003 :c != 7", "004 :c < 8", "!005"]),
    ("convert -p adds only the invariant", KREAD + ["convert_property_to_invar -p \"AG c != 5\""], "show_property",
     ["003 :c != 5", "[Invar", "!004"]),
    ("convert -n", KREAD + ["convert_property_to_invar -n 1"], "show_property -i", ["003 :c < 8", "!004"]),
    ("show -c -u", KREAD, "show_property -c -u", ["000 :AG c != 7", "!LTL"]),
    ("show xml", KREAD, "show_property -F xml", ["<?xml", "</properties>"]),
]


# Commands whose help page must hold every line of their usage (the help
# name where it differs from the command's).
HELP = ["read_model", "reset", "print_usage", "flatten_hierarchy", "encode_variables", "build_flat_model",
        "build_boolean_model", "build_model", "go", "check_ctlspec", "check_ltlspec", "check_pslspec", "check_invar",
        "check_compute", "compute", ("_language_emptyness", "language_emptiness"), "show_property", "add_property",
        "check_property", "convert_property_to_invar"]


def help_problem(qorvy, work, entry, tag):
    command, page = entry if isinstance(entry, tuple) else (entry, entry)
    _, usage = run(qorvy, work, ["%s -h" % command], tag)
    env = dict(os.environ, PAGER="cat")
    script = os.path.join(work, "h%d.cmd" % tag)
    with open(script, "w") as f:
        f.write("help %s\nquit\n" % page)
    text = subprocess.run([qorvy, "-quiet", "-source", script], cwd=work, input="", capture_output=True, text=True,
                          env=env, timeout=60).stdout
    if not text.startswith("COMMAND= %s   " % page):
        return "help %s: page starts %r" % (page, text[:60])
    lines = [l for l in usage.split("\n") if l.startswith("usage:") or l.lstrip().startswith("-")]
    if not lines:
        return "%s -h: no usage lines" % command
    missing = [l for l in lines if l not in text]
    return "help %s lacks %r" % (page, missing) if missing else None


def run(qorvy, work, lines, tag):
    script = os.path.join(work, "s%d.cmd" % tag)
    with open(script, "w") as f:
        f.write("\n".join(lines + ["echo __OK__", "quit"]) + "\n")
    p = subprocess.run([qorvy, "-quiet", "-source", script], cwd=work, input="", capture_output=True,
                       text=True, timeout=60)
    return p.stdout, p.stderr


def expect_in_order(texts, stream):
    pos = 0
    for t in texts:
        if t.startswith("!"):
            if t[1:] in stream:
                return "unexpected %r" % t[1:]
            continue
        i = stream.find(t, pos)
        if i < 0:
            return "missing %r" % t
        pos = i + len(t)
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    args = ap.parse_args()
    qorvy = os.path.abspath(args.qorvy)
    failed = 0
    with tempfile.TemporaryDirectory() as work:
        for name, text in (("t.smv", COUNTER), ("k.smv", KINDS), ("s.smv", SECOND)):
            with open(os.path.join(work, name), "w") as f:
                f.write(text)
        def one(tag, case):
            if len(case) == 5:
                name, setup, command, texts, result = case
            else:
                (name, setup, command, texts), result = case, None
            out, err = run(qorvy, work, setup + [command], tag)
            problems = []
            # Set-up lines must all succeed: the marker comes only after them.
            ok = "__OK__" in out
            if result is None:
                msg = expect_in_order(texts, out)
                if not ok:
                    problems.append("command failed")
            else:
                if ok != (result == 0):
                    problems.append("result %d, expected %d" % (0 if ok else 1, result))
                msg = expect_in_order(texts, err + out)
            if msg:
                problems.append(msg)
            if problems:
                return "FAIL %s: %s\n--- stderr:\n%s--- stdout:\n%s" % (name, "; ".join(problems), err, out)
            return None
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            reports = list(pool.map(lambda tc: one(*tc), enumerate(CASES + AFTER)))
            reports += list(pool.map(lambda tc: help_problem(qorvy, work, tc[1], 1000 + tc[0]), enumerate(HELP)))
        for r in reports:
            if r:
                failed += 1
                print(r)
    total = len(CASES) + len(AFTER) + len(HELP)
    print("%d passed, %d failed" % (total - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
