#!/usr/bin/env python3
"""Texts of the SONF compilers (psl_printSONFSMV, psl_printSONFSMV_date07).

Each case runs one compilation in a fresh process (fresh-name counters start
at 0) and compares the text written with -o to psl_sonf_texts/NAME.expect; every
text is then appended to the model and must read, flatten and encode
(read_model, go) without error, and its LTLSPEC must get a verdict. The
refusals and option errors are checked by their messages and by the command
result: a command that fails stops the sourced script before its "echo".
With --update the expected texts are rewritten (review them by hand).

Usage: psl_sonf_texts.py --qorvy PATH [--update]
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
EXPECT = os.path.join(HERE, "psl_sonf_texts")

MODEL = """MODULE main
VAR a : boolean; b : boolean; c : boolean; d : boolean; e : boolean; p : boolean;
VAR x : 0..3;
PSLSPEC always ({a; !b[*]; b} |-> {c});
LTLSPEC G a;
"""

# name, command (without -o), what the text must contain besides the golden text
TEXTS = [
    # Nothing left for an automaton: a -> X!(b -> c) goes to TRANS.
    ("no_sonf_left", 'psl_printSONFSMV_date07 -p "always ({{a} ; {b}} |-> {c})"',
     ["-- transition relation component\nTRANS\n\t", "LTLSPEC \n\tF FALSE;\n"]),
    # With nothing in the LTL part the formula is TRUE: an INIT component.
    ("true_is_init", 'psl_printSONFSMV_date07 -p "always ({a} |-> {TRUE})"',
     ["-- Init component\nINIT\n\tTRUE\n\n", "LTLSPEC \n\tF FALSE;\n"]),
    # Observers 0: each conjunction block has its JUSTICE, no observer text.
    ("observers_0", 'psl_printSONFSMV_date07 -a -x -p "always ({{a;b}[*] ; c} |-> {d})"',
     ["\n-- MODULE for SOS property\n", "JUSTICE\n   __Rempty__1\n"]),
    ("observers_1", 'psl_printSONFSMV_date07 -x -p "always ({{a;b}[*] ; c} |-> {d})"',
     ["\n\n-- OBSERVERS FOR SOS FAIRNESSES\n", "VAR MR__Rempty__1 : MR__Rempty__(__Rempty__1, RFAll);",
      "\nJUSTICE RFAll\n", "\nMODULE MR__Rempty__(__Rempty__i, RFAll)\n"]),
    # Two implication blocks: the second uses 2 in every name; observers on
    # but no empty-acceptance name: only the RFAll definition.
    ("second_encoding", 'psl_printSONFSMV_date07 -p "always ({{a;b}[*] ; c} |-> {d}) & always ({{b;a}[*] ; c} |-> {e})"',
     ["q_SI_2_", "\nDEFINE RFAll := TRUE ;\n"]),
    # [+] under |-> split with fresh variables; compiled twice in one run the
    # second text declares the same variables again (see TWICE below).
    ("date07_vars", 'psl_printSONFSMV_date07 -p "always (p -> ({{a ; b}[+]} |-> {e}))"',
     ["VAR __date07_P1: boolean;\n", "-- Invariant component\nINVAR\n\t"]),
    # A premise with no accepting run under |->: TRANS TRUE and INIT TRUE.
    ("no_accepting_node", 'psl_printSONFSMV -p "always (p -> ({a ; {{b} && {c ; d}}} |-> {e}))"',
     ["\n-- MODULE for PSL property\nTRANS\n   TRUE\nINIT\n   TRUE\n", "\nLTLSPEC \n\t!("]),
    # The conjunction encoding of an automaton without accepting node warns.
    ("no_accepting_warning", 'psl_printSONFSMV -x -p "always ({a ; {{b} && {c ; d}}} |-> {e})"',
     ["--The set of accepting states is empty!!!!!\n"]),
    # Monolithic: no LTL specification.
    ("monolithic", 'psl_printSONFSMV -s -x -p "always ({a ; b} |-> {c})"', ["LTLSPEC \n\tF FALSE;\n"]),
    ("complete", 'psl_printSONFSMV_date07 -c -p "always ({a ; b[*] ; c} |-> {d})"',
     ["\nMODULE main\n\n--variables for model symbols: \nVAR a : boolean;\n"]),
    ("first_scheme", 'psl_printSONFSMV -x -n 1', ["\n-- MODULE for PSL property\n", "q_SI_1_", "q_SC_L_2_"]),
    ("automata_addon", 'psl_printSONFSMV_date07 -l -x -p "always ({{a;b}[*] ; c} |-> {d})"', ["q_SC_L_1_"]),
]

# command, result (0 or 1), error-stream text (or None), whether the output stays empty
REFUSALS = [
    ('psl_printSONFSMV_date07 -p "AG a"', 1, "psl_print_SONF_DATE_internal: formula cannot be OBE", True),
    ('psl_printSONFSMV -p "AG a"', 1, "PSL_CommandPrintSONFSMV_fmcad: formula cannot be OBE", True),
    ('psl_printSONFSMV_date07 -z', 0, None, True),
    ('psl_printSONFSMV_date07 -p "a" extra', 0, "You specified one or more invalid options.", True),
    ('psl_printSONFSMV_date07', 1, "PSL_CommandPrintSONFSMV_date07: no formula specified", True),
    ('psl_printSONFSMV', 1, "PSL_CommandPrintSONFSMV_fmcad: no formula specified", True),
    ('psl_printSONFSMV_date07 -p "always ({a ;"', 1, "PSL_CommandPrintSONFSMV_date07: error in parsing formula:", True),
    ('psl_printSONFSMV_date07 -h', 1, "Usage: psl_printSONFSMV_date07 [-h | -p \"formula\"]", True),
    ('psl_printSONFSMV -h', 1, "-s \t\tDisable SONF (monolithic approach).", True),
    ('psl_printSONFSMV_date07 -p "a" -p "b"', 1, "Usage: psl_printSONFSMV_date07", True),
    ('psl_printSONFSMV_date07 -n 1 -n 1', 1, "Usage: psl_printSONFSMV_date07", True),
    ('psl_printSONFSMV_date07 -m -o f.txt -p "a"', 1, "Usage: psl_printSONFSMV_date07", True),
    ('psl_printSONFSMV_date07 -n 0', 1, "is not a PSL property", True),
    ('psl_printSONFSMV_date07 -n 7', 1, None, True),
    ('psl_printSONFSMV_date07 -o /nonexistent/dir/x.smv -p "always ({a} |-> {b})"', 1,
     'Unable to open file "/nonexistent/dir/x.smv".', True),
    # Nesting past the walks' bound: a clear error, no crash, the shell goes on.
    ('psl_printSONFSMV_date07 -x -p "always (a -> %s({a ; b} |-> {c}))"' % ("next " * 3000), 1,
     "nested more than 2000 levels deep", True),
    ('psl_printSONFSMV -p "%sa%s & always ({a ; b[*]} |-> {c})"' % ("(" * 3000, " & b)" * 3000), 1,
     "nested more than 2000 levels deep", True),
    # -s and -x together: the formula is compiled without negation.
    ('psl_printSONFSMV -s -x -p "always ({a ; b} |-> {c})"', 0, None, False),
]

VERDICT = re.compile(r"-- specification .* is (true|false)")


def run(qorvy, workdir, script, model=MODEL, env=None):
    mpath = os.path.join(workdir, "model.smv")
    with open(mpath, "w") as f:
        f.write(model)
    spath = os.path.join(workdir, "script.cmd")
    with open(spath, "w") as f:
        f.write(script)
    p = subprocess.run([qorvy, "-source", spath, mpath], capture_output=True, text=True, timeout=120,
                       input="quit\n", cwd=workdir, env=env)
    return p.stdout, p.stderr


def body(stdout):
    """What the commands printed after the banner, up to the first prompt."""
    m = re.search(r"=BEGIN=\s*\n(.*?)(=END=|qorvy >|$)", stdout, re.S)
    return m.group(1) if m else ""


def check_reads(qorvy, workdir, text):
    model = "\n".join(l for l in MODEL.splitlines() if not l.startswith(("PSLSPEC", "LTLSPEC"))) + "\n"
    if text.startswith("\nMODULE main"):
        model = ""  # a complete module declares the atoms itself
    out, err = run(qorvy, workdir, "go\ncheck_ltlspec\nquit\n", model + text)
    if "rror" in out + err:
        return "does not read: " + (out + err)[-800:]
    if not VERDICT.search(out):
        return "no verdict: " + out[-800:]
    return None


FRESH = re.compile(r"(_PN_|__date07_P|q_SI_|q_SC_L_|q_SC_R_|__Rempty__)(\d+)")


def canon(text):
    """Fresh names numbered by first appearance, per kind (counters never
    restart in a run)."""
    seen = {}

    def sub(m):
        key = (m.group(1) if not m.group(1).startswith(("q_", "__Rempty")) else "enc", m.group(2))
        if key not in seen:
            seen[key] = len([k for k in seen if k[0] == key[0]]) + 1
        return "%s%d" % (m.group(1), seen[key])
    return FRESH.sub(sub, text)


# The user's road: the text of the negation appended to the model, its
# LTLSPEC checked by BDDs, against sugar_check_pslspec_bmc on the property.
USER_MODELS = [
    ("holds", "VAR grant : boolean;\nASSIGN next(grant) := ack;\n", "always ({req; !ack[*]; ack} |=> {grant})"),
    ("fails", "VAR grant : boolean;\n", "always ({req; !ack[*]; ack} |-> {grant})"),
    ("holds_now", "DEFINE grant := ack;\n", "always ({req; !ack[*]; ack} |-> {grant})"),
]
USER_BASE = "MODULE main\nVAR req : boolean; ack : boolean;\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--update", action="store_true")
    args = ap.parse_args()
    args.qorvy = os.path.abspath(args.qorvy)
    passed = failed = 0

    def fail(msg):
        nonlocal failed
        failed += 1
        print("FAIL " + msg)

    with tempfile.TemporaryDirectory() as workdir:
        for name, cmd, parts in TEXTS:
            out_path = os.path.join(workdir, "out.txt")
            if os.path.exists(out_path):
                os.remove(out_path)
            out, err = run(args.qorvy, workdir, "go\n%s -o out.txt\necho =DONE=\nquit\n" % cmd)
            if "=DONE=" not in out or not os.path.exists(out_path):
                fail("%s: command failed\n%s" % (name, (out + err)[-1500:]))
                continue
            with open(out_path) as f:
                text = f.read()
            exp_path = os.path.join(EXPECT, name + ".expect")
            if args.update:
                with open(exp_path, "w") as f:
                    f.write(text)
            with open(exp_path) as f:
                expected = f.read()
            ok = True
            if text != expected:
                ok = False
                with open(os.path.join(workdir, name + ".got"), "w") as f:
                    f.write(text)
                fail("%s: text differs from %s\n--- got\n%s" % (name, exp_path, text))
            for part in parts:
                if part not in text:
                    ok = False
                    fail("%s: missing %r" % (name, part))
            why = check_reads(args.qorvy, workdir, text)
            if why:
                ok = False
                fail("%s: %s" % (name, why))
            passed += ok

        # The same formula twice in one run: same __date07 variables, declared again.
        out_path = os.path.join(workdir, "twice.txt")
        cmd = 'psl_printSONFSMV_date07 -p "always (p -> ({{a ; b}[+]} |-> {e}))" -o twice.txt'
        run(args.qorvy, workdir, "go\n%s\n%s\nquit\n" % (cmd, cmd))
        with open(out_path) as f:
            both = f.read()
        decl = "VAR __date07_P1: boolean;\n"
        if both.count(decl) != 2 or "__date07_P8" in both:
            fail("twice: the second compilation must declare the same variables again\n" + both)
        else:
            passed += 1

        for name, extra, prop in USER_MODELS:
            model = USER_BASE + extra
            out, err = run(args.qorvy, workdir, "go_bmc\nsugar_check_pslspec_bmc -k 8\nquit\n",
                           model + "PSLSPEC %s;\n" % prop)
            bmc_false = re.search(r"-- specification .* is false", out) is not None
            for cmd in ("psl_printSONFSMV_date07", "psl_printSONFSMV", "psl_printSONFSMV_date07 -l -a"):
                out_path = os.path.join(workdir, "user.txt")
                if os.path.exists(out_path):
                    os.remove(out_path)
                run(args.qorvy, workdir, "go\n%s -x -n 0 -o user.txt\nquit\n" % cmd, model + "PSLSPEC %s;\n" % prop)
                with open(out_path) as f:
                    text = f.read()
                out2, _ = run(args.qorvy, workdir, "go\ncheck_ltlspec\nquit\n", model + text)
                m = VERDICT.search(out2)
                if m is None or (m.group(1) == "false") != bmc_false:
                    fail("user road %s with %s: check_ltlspec says %s, sugar_check_pslspec_bmc %s\n%s" %
                         (name, cmd, m.group(1) if m else "nothing", "false" if bmc_false else "true", text))
                else:
                    passed += 1

        # After reset and another model, a compilation reads as in a fresh
        # process: nothing cached for the first model's nodes answers for the
        # second's (names renumbered: the counters go on across reset).
        first = USER_BASE + "VAR grant : boolean;\nPSLSPEC always ({req; ack[*]; grant} |-> {ack});\n"
        with open(os.path.join(workdir, "first.smv"), "w") as f:
            f.write(first)
        second_cmd = 'psl_printSONFSMV_date07 -x -p "always ((a -> X b) & G (a | !b) & ({{a;b}[*] ; c} |-> {d}))"'
        for lib in ("", " -l"):
            for fn in ("after_reset.txt", "fresh.txt"):
                if os.path.exists(os.path.join(workdir, fn)):
                    os.remove(os.path.join(workdir, fn))
            run(args.qorvy, workdir,
                "read_model -i first.smv\ngo\npsl_printSONFSMV_date07%s -x -n 0\npsl_printSONFSMV%s -n 0\nreset\n"
                "read_model -i model.smv\ngo\n%s%s -o after_reset.txt\nquit\n" % (lib, lib, second_cmd, lib))
            run(args.qorvy, workdir, "go\n%s%s -o fresh.txt\nquit\n" % (second_cmd, lib))
            with open(os.path.join(workdir, "after_reset.txt")) as f:
                after = f.read()
            with open(os.path.join(workdir, "fresh.txt")) as f:
                fresh = f.read()
            if canon(after) != canon(fresh) or not fresh:
                fail("reset%s: the compilation after reset differs from a fresh process's\n%s\n---\n%s" %
                     (lib, after, fresh))
            else:
                passed += 1

        # An encoding is kept per formula and automata library: compiled with
        # the automata add-on and then with this add-on's automata, the
        # second text has an encoding of its own (the one a fresh process
        # gives); the same library twice reuses the first block and its names.
        cmd = 'psl_printSONFSMV_date07 -x -p "always ({{a;b}[*] ; c} |-> {d})"'
        for fn in ("lib1.txt", "lib2.txt", "lib3.txt", "fresh2.txt"):
            if os.path.exists(os.path.join(workdir, fn)):
                os.remove(os.path.join(workdir, fn))
        run(args.qorvy, workdir, "go\n%s -l -o lib1.txt\n%s -o lib2.txt\n%s -l -o lib3.txt\nquit\n" % (cmd, cmd, cmd))
        run(args.qorvy, workdir, "go\n%s -o fresh2.txt\nquit\n" % cmd)
        texts = {}
        for fn in ("lib1.txt", "lib2.txt", "lib3.txt", "fresh2.txt"):
            with open(os.path.join(workdir, fn)) as f:
                texts[fn] = f.read()
        block = lambda t: t[t.find("-- MODULE for SOS property"):t.find("-- OBSERVERS")]
        if "q_SC_L_2_" not in texts["lib2.txt"] or canon(block(texts["lib2.txt"])) != canon(block(texts["fresh2.txt"])) \
                or block(texts["lib1.txt"]) != block(texts["lib3.txt"]):
            fail("library memo: the encodings of the two libraries are mixed up\n%s" %
                 "\n---\n".join(texts[k] for k in sorted(texts)))
        else:
            passed += 1

        # -m: the text goes through the pager, a script that marks its lines.
        pager = os.path.join(workdir, "pager.sh")
        with open(pager, "w") as f:
            f.write("#!/bin/sh\nsed 's/^/PAGED:/'\n")
        os.chmod(pager, 0o755)
        penv = dict(os.environ, PAGER=pager)
        out, err = run(args.qorvy, workdir, "go\n%s -m\necho =AFTER=\nquit\n" % cmd, env=penv)
        if "PAGED:-- MODULE for SOS property" not in out or "=AFTER=" not in out:
            fail("pager: the text did not go through PAGER\n%s" % (out + err)[-800:])
        else:
            passed += 1

        for cmd, result, message, quiet in REFUSALS:
            out, err = run(args.qorvy, workdir, "go\necho =BEGIN=\n%s\necho =END=\nquit\n" % cmd)
            got_result = 0 if "=END=" in out else 1
            ok = True
            if got_result != result:
                ok = False
                fail("%r: result %d, expected %d\n%s" % (cmd, got_result, result, (out + err)[-800:]))
            if message is not None and message not in err:
                ok = False
                fail("%r: expected %r on the error stream, got\n%s" % (cmd, message, err[-800:]))
            printed = body(out).strip()
            if quiet and printed:
                ok = False
                fail("%r: printed %r" % (cmd, printed))
            if not quiet and "LTLSPEC" not in printed:
                ok = False
                fail("%r: no text" % cmd)
            if cmd.startswith('psl_printSONFSMV -s -x') and ("!(" in printed.split("MODULE")[0] and "F FALSE" not in printed):
                ok = False
                fail("-s -x negated the formula")
            passed += ok
        # A refused compilation writes no file: none is created, an existing
        # one keeps its text.
        for cmd in ('psl_printSONFSMV_date07 -x -p "always (({a} |-> {b}) abort c)"',
                    'psl_printSONFSMV -x -p "always (({a} |-> {b}) abort c)"',
                    'psl_printSONFSMV_date07 -l -x -p "always (({a} |-> {b}) abort c)"',
                    'psl_printSONFSMV_date07 -p "AG a"', 'psl_printSONFSMV -p "AG a"',
                    'psl_printSONFSMV_date07 -n 0', 'psl_printSONFSMV_date07 -p "always ({a ;"'):
            new_path, old_path = os.path.join(workdir, "refused.txt"), os.path.join(workdir, "kept.txt")
            if os.path.exists(new_path):
                os.remove(new_path)
            with open(old_path, "w") as f:
                f.write("-- kept\n")
            out, err = run(args.qorvy, workdir, "go\n%s -o refused.txt\necho =END=\nquit\n" % cmd)
            out2, err2 = run(args.qorvy, workdir, "go\n%s -o kept.txt\necho =END=\nquit\n" % cmd)
            out, err = out + out2, err + err2
            with open(old_path) as f:
                kept = f.read()
            if os.path.exists(new_path) or kept != "-- kept\n" or "=END=" in out:
                fail("%r -o: a refusal must fail and leave the files as they were (created: %s, kept: %r)\n%s"
                     % (cmd, os.path.exists(new_path), kept, (out + err)[-800:]))
            else:
                passed += 1
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
