#!/usr/bin/env python3
"""End-to-end cases of the BDD machine commands on small models: reports of
reachable and fair states, reachability in steps, the totality check,
statistics of each partition method, empty initial states, a missing trans
ordering file, dumps and the refusals of the commands.

  fsm_demo.py --qorvy PATH

Each case runs one interactive session and looks for texts, in order, on
the output and on the error stream. Exits 77 (skipped) when the binary has
no build_model command, 1 on the first failing case.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

COUNTER = "MODULE main\nVAR x : 0..7;\nASSIGN init(x) := 0; next(x) := (x + 1) mod 4;\n"
DEADLOCK = "MODULE main\nVAR b : boolean;\nINIT !b\nTRANS !b & next(b)\n"
LATCHES = ("MODULE main\nVAR a : boolean; b : boolean; c : boolean;\n"
           "ASSIGN next(a) := !a; next(b) := a xor b; next(c) := b & c | a;\n")
EMPTY = "MODULE main\nVAR b : boolean;\nINIT FALSE\nJUSTICE FALSE\n"
UNFAIR = "MODULE main\nVAR b : boolean;\nASSIGN init(b) := FALSE; next(b) := b;\nJUSTICE b\n"

ROW70 = "#" * 70 + "\n"
ROW58 = "#" * 58 + "\n"
BUILD = ["read_model -i %m", "flatten_hierarchy", "encode_variables", "build_model"]

# (name, model, commands, texts expected on stdout in order, on stderr in order,
#  texts that must not be on stdout)
CASES = [
    ("reachable states of the counter", COUNTER, BUILD + ["print_reachable_states"],
     [ROW70 + "system diameter: 4\nreachable states: 4 (2^2) out of 8 (2^3)\n" + ROW70], [], []),
    ("reachability in steps", COUNTER, BUILD + ["compute_reachable -k 1", "compute_reachable -k 1",
                                                "compute_reachable"],
     [], ["The computation of reachable states has not been completed yet.\nThe number of performed steps is 2.\n",
          "The computation of reachable states has not been completed yet.\nThe number of performed steps is 3.\n",
          "The computation of reachable states has been completed.\nThe diameter of the FSM is 4.\n"], []),
    ("a deadlock", DEADLOCK, BUILD + ["check_fsm"],
     ["\n" + ROW58 + "The transition relation is not total. A state without\nsuccessors is:\nb = TRUE\n"
      "The transition relation is not deadlock-free.\nA deadlock state is:\nb = TRUE\n" + ROW58],
     ["Fair states set of the finite state machine is empty.\n"
      "This might make results of model checking not trustable.\n"], []),
    ("a total relation", COUNTER, BUILD + ["check_fsm"],
     ["\n" + ROW58 + "The transition relation is total: No deadlock state exists\n" + ROW58], [],
     ["A state without", "NOTE"]),
    ("one cluster under Monolithic", LATCHES, BUILD[:3] + ["build_model -m Monolithic", "print_fsm_stats"],
     ["Statistics on BDD FSM machine.\n", "Forward Partitioning Schedule BDD cluster size (#nodes):\n"
      "cluster 1\t:\tsize ", "Backward Partitioning Schedule BDD cluster size (#nodes):\ncluster 1\t:\tsize "],
     [], ["cluster 2"]),
    ("one cluster per conjunct under Threshold 0", LATCHES,
     BUILD[:3] + ["set conj_part_threshold 0", "build_model -m Threshold", "print_fsm_stats"],
     ["Forward Partitioning Schedule", "cluster 1\t:\tsize ", "cluster 2\t:\tsize ", "cluster 3\t:\tsize ",
      "Backward Partitioning Schedule", "cluster 1\t:\tsize ", "cluster 2\t:\tsize ", "cluster 3\t:\tsize "],
     [], ["cluster 4"]),
    ("the same reachable states under every method", LATCHES,
     BUILD[:3] + ["build_model -m Monolithic", "print_reachable_states", "build_model -f -m Threshold",
                  "print_reachable_states", "build_model -f -m Iwls95CP", "print_reachable_states"],
     ["reachable states: 8 (2^3) out of 8 (2^3)\n"] * 3, [], []),
    ("empty initial states and fairness", EMPTY, BUILD + ["print_reachable_states", "print_fair_states"],
     ["system diameter: 0\nreachable states: 0 (2^-inf) out of 2 (2^1)\n",
      "fair states: 0 (2^-inf) out of 2 (2^1)\n"],
     ["The initial states set of the finite state machine is empty.\n"], []),
    ("fair states of one justice constraint", UNFAIR, BUILD + ["print_fair_states", "print_fair_transitions"],
     ["fair states: 0 (2^-inf) out of 2 (2^1)\n", "Fair state-input pairs: 0 (2^-inf) out of 2 (2^1)\n"],
     [], []),
    ("a missing trans ordering file builds nothing", COUNTER,
     BUILD[:3] + ["set trans_order_file missing.ord", "build_model", "print_reachable_states"],
     [], ["While opening the specified trans ordering file:\nError: file 'missing.ord' not found.\n",
          "A model must be built before. Use the \"build_model\" command.\n"], ["reachable states:"]),
    ("commands before the model is built", COUNTER,
     ["check_fsm", "read_model -i %m", "print_reachable_states", "flatten_hierarchy", "print_fair_states",
      "encode_variables", "dump_fsm -o %t/g.dot -i"],
     [], ["A model must be read before. Use the \"read_model\" command.\n",
          "The hierarchy must be flattened before. Use the \"flatten_hierarchy\" command.\n",
          "The variables must be built before. Use the \"encode_variables\" command.\n",
          "A model must be built before. Use the \"build_model\" command.\n"], []),
    ("refused switches", COUNTER,
     BUILD + ["compute_reachable -k 0", "compute_reachable -t -3", "compute_reachable -k x",
              "print_reachable_states -d", "print_reachable_states -f -d", "dump_fsm -i", "dump_fsm -o %t/g.dot"],
     [], ["You must specify a positive number as k!\n", "You must specify a positive number as time!\n",
          "You must specify a valid integer number as k!\n", "-d requires -v option!\n",
          "usage: print_reachable_states", "-f and -d are non combinable!\n", "Output file must be specified\n",
          "At least one option in 'eiItFr' must be specified.\n"], ["reachable states:"]),
    ("reports into files", COUNTER,
     BUILD + ["print_reachable_states -o %t/r.txt", "check_fsm -o %t/c.txt", "echo done"],
     ["Output to file: %t/c.txt\n", "done"], [], ["reachable states:", "The transition relation"]),
    ("listed states", COUNTER, BUILD + ["print_reachable_states -v"],
     ["reachable states: 4 (2^2)", "x = 3", "x = 2", "x = 1", "x = 0"], [], ["x = 4"]),
    # The old dump survives expressions refused before the file is opened.
    ("a bad expression keeps the dump file", COUNTER,
     BUILD + ["dump_fsm -o %t/g.dot -i", "dump_fsm -o %t/g.dot -e \"x +\"", "dump_fsm -o %t/g.dot -e \"zz = 1\"",
              "dump_fsm -o %t/g.dot -e \"x = TRUE\"", "dump_fsm -o %t/g.dot -e \"1.5\"",
              "dump_fsm -o %t/e.dot -e \"x < 2\" -r"],
     [], ["syntax error", "\"zz\" undefined", "Type of expression is not correct.\n",
          "Type of expression is not supported.\n"], []),
    # Switch numbers as "%d" reads them: digits first, the rest ignored.
    ("numbers of compute_reachable", COUNTER,
     BUILD + ["compute_reachable -k 1abc", "compute_reachable -k 99999999999", "compute_reachable -t 2 -t x",
              "compute_reachable -k 9 -k 1", "compute_reachable -t 1000"],
     [], ["The computation of reachable states has not been completed yet.\nThe number of performed steps is 2.\n",
          "You must specify a valid integer number as k!\n",
          "You cannot specify -t more than once!\nYou must specify a valid integer number as time!\n",
          "You cannot specify -k more than once!\n"
          "The computation of reachable states has not been completed yet.\nThe number of performed steps is 3.\n",
          "The computation of reachable states has been completed.\nThe diameter of the FSM is 4.\n"], []),
]

# Files a case must leave, with texts they hold.
FILES = {
    "reports into files": {"r.txt": "reachable states: 4 (2^2) out of 8 (2^3)",
                           "c.txt": "The transition relation is total"},
    "a bad expression keeps the dump file": {"g.dot": "Init", "e.dot": "x < 2"},
}


def run(qorvy, model_path, scratch, commands):
    script = "\n".join(c.replace("%m", model_path).replace("%t", scratch) for c in commands) + "\nquit\n"
    p = subprocess.run([qorvy, "-int", "-quiet"], input=script, capture_output=True, text=True, timeout=120,
                       cwd=scratch)
    # The prompts interleave with the reports on the output stream.
    return p.stdout.replace("qorvy > ", ""), p.stderr


def in_order(text, pieces):
    at = 0
    for piece in pieces:
        found = text.find(piece, at)
        if found < 0:
            return piece
        at = found + len(piece)
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    args = ap.parse_args()
    args.qorvy = os.path.abspath(args.qorvy)
    failed = 0
    with tempfile.TemporaryDirectory(prefix="fsm_demo_") as tmp:
        model = os.path.join(tmp, "m.smv")
        with open(model, "w") as f:
            f.write("MODULE main\nVAR b : boolean;\n")
        _, err = run(args.qorvy, model, tmp, ["read_model -i %m", "flatten_hierarchy", "build_model"])
        if "unknown command 'build_model'" in err:
            print("skipped: this qorvy has no build_model command")
            return 77
        for name, text, commands, out_texts, err_texts, absent in CASES:
            scratch = tempfile.mkdtemp(dir=tmp)
            with open(model, "w") as f:
                f.write(text)
            out, err = run(args.qorvy, model, scratch, commands)
            subst = lambda s: s.replace("%t", scratch)
            problems = []
            missing = in_order(out, [subst(t) for t in out_texts])
            if missing is not None:
                problems.append("stdout lacks %r" % missing)
            missing = in_order(err, [subst(t) for t in err_texts])
            if missing is not None:
                problems.append("stderr lacks %r" % missing)
            for t in absent:
                if t in out:
                    problems.append("stdout holds %r" % t)
            for fname, want in FILES.get(name, {}).items():
                path = os.path.join(scratch, fname)
                got = open(path).read() if os.path.exists(path) else ""
                if want not in got:
                    problems.append("%s lacks %r" % (fname, want))
            if problems:
                failed += 1
                print("FAIL %s\n  %s\n--- stdout\n%s--- stderr\n%s" % (name, "\n  ".join(problems), out, err))
    print("%d cases, %d failed" % (len(CASES), failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
