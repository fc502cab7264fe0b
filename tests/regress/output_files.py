#!/usr/bin/env python3
"""The -o FILE switch of every command that writes, on the real binary.

For each writing command, three runs of the same set-up:
  - without -o: what the command prints on the output stream;
  - with -o FILE: the file must hold exactly that text, and the output
    stream only what the command says about the file;
  - with -o in a directory that does not exist: the command's own message on
    the error stream, and a failed result (a failing command aborts the
    sourced script, so a marker echoed after it tells the result).
Then commands that refuse their arguments or the model's stage with -o FILE:
an existing file keeps its text and a missing one is not created.

Usage: output_files.py --qorvy BINARY
"""

import argparse
import concurrent.futures
import os
import subprocess
import sys
import tempfile

MODEL = """MODULE main
VAR
  c : 0..7;
  b : boolean;
ASSIGN
  init(c) := 0;
  next(c) := (c + 1) mod 8;
  init(b) := FALSE;
  next(b) := !b;
SPEC AG c != 7
LTLSPEC G (c = 7 -> X c = 0)
INVARSPEC c <= 7
PSLSPEC always (c = 7 -> next (c = 0));
COMPUTE MIN[c = 0, c = 7]
"""

READ = ["read_model -i m.smv"]
FLAT = READ + ["flatten_hierarchy"]
ENC = FLAT + ["encode_variables"]
BUILT = ENC + ["build_model"]
BOOL = ENC + ["build_boolean_model"]
# A false CTL property leaves trace 1.
TRACED = BUILT + ["check_ctlspec -n 0"]
BMC = FLAT + ["encode_variables", "build_boolean_model", "bmc_setup"]

UNABLE = 'Unable to open file "%s".\n'
PROBLEMS = "Problems opening output file '%s'.\n"
CANNOT = "Cannot open file '%s' for writing\n"

ANNOUNCE = "Output to file: {o}\n"

# (set-up, command ({o} is the file's place), failure message (%s is the
# name), what stays on the output stream with -o ({o} is the file's name):
# the file holds the rest of what is printed without -o).
WRITERS = [
    (FLAT, "write_flat_model {o}", UNABLE, ""),
    (FLAT, "write_flat_model -A -m {o}", UNABLE, ""),
    (FLAT, "write_flat_model_udg {o}", UNABLE, ""),
    (BOOL, "write_boolean_model {o}", UNABLE, ""),
    (FLAT, "write_coi_model -n 0 {o}", CANNOT, ""),
    (FLAT, "write_coi_model -g -c {o}", CANNOT, ""),
    (FLAT, "hrc_write_model {o}", UNABLE, ""),
    (FLAT, "hrc_dump_model -f debug {o}", UNABLE, ""),
    (ENC, "dump_expr -e c<3 -f dot {o}", PROBLEMS, ""),
    (FLAT, "show_property {o}", UNABLE, ""),
    (FLAT, "show_vars {o}", UNABLE, ANNOUNCE),
    (BUILT, "print_reachable_states -v {o}", "Unable to open specified file.\n", ""),
    (BUILT, "print_fsm_stats {o}", UNABLE, ""),
    (BUILT, "check_fsm {o}", UNABLE, ANNOUNCE),
    (BUILT, "check_ctlspec {o}", UNABLE, ANNOUNCE),
    (BUILT, "check_invar {o}", UNABLE, ANNOUNCE),
    (BUILT, "check_ltlspec {o}", UNABLE, ANNOUNCE),
    (BUILT, "check_compute {o}", UNABLE, ANNOUNCE),
    (BUILT, "check_pslspec {o}", UNABLE, ANNOUNCE),
    (BMC, "check_pslspec_bmc -k 3 {o}", UNABLE, ANNOUNCE),
    (TRACED, "show_traces {o}", UNABLE, ""),
    (TRACED, "execute_traces {o}", UNABLE, ""),
    # The new trace is announced on the output stream.
    (TRACED, "execute_partial_traces {o}", UNABLE, "-- New complete trace is stored at 2 index.\n"),
    ([], "echo {o} some words", "echo: unable to open file %s for writing.\n", ""),
]

# dump_fsm takes no output stream: -o is its only destination.
FILE_ONLY = [(BUILT, "dump_fsm -i -r {o}", PROBLEMS)]

# (set-up, command with -o {o}, a text of the refusal, the result). The
# refusal comes before the file is opened.
REFUSALS = [
    (READ, "write_flat_model -o {o}", "The hierarchy must be flattened before", 1),
    (ENC, "write_boolean_model -o {o}", "build_boolean_model", 1),
    (READ, "write_coi_model -n 0 -o {o}", "The hierarchy must be flattened before", 1),
    (FLAT, "hrc_dump_model -f svg -o {o}", "Invalid format 'svg'", 1),
    (ENC, "dump_expr -e c -f svg -o {o}", "Invalid format.", 1),
    (BUILT, 'dump_fsm -e "c = " -o {o}', "syntax error", 1),
    (BUILT, "dump_fsm -o {o}", "At least one option in 'eiItFr' must be specified.", 1),
    (ENC, "print_reachable_states -o {o}", "A model must be built before", 1),
    (ENC, "check_ctlspec -o {o}", "A model must be built before", 1),
    (FLAT, "show_property -n 9 -o {o}", "is not valid", 1),
    (BUILT, "show_traces -o {o}", "There are no traces currently available.", 0),
    (ENC, "print_fsm_stats -o {o}", "A model must be built before", 1),
]

BEGIN, END = "__BEGIN__", "__OK__"


def run(qorvy, work, lines, tag):
    """The output between the markers (None when the command failed), the
    whole output and the error stream."""
    script = os.path.join(work, "s%s.cmd" % tag)
    with open(script, "w") as f:
        f.write("\n".join(lines[:-1] + ["echo " + BEGIN, lines[-1], "echo " + END, "quit"]) + "\n")
    p = subprocess.run([qorvy, "-quiet", "-source", script], cwd=work, input="", capture_output=True,
                       text=True, timeout=120)
    out = p.stdout
    start = out.find(BEGIN + " \n")
    end = out.find(END + " \n")
    if start < 0:
        return None, out, p.stderr
    body = out[start + len(BEGIN) + 2:] if end < 0 else out[start + len(BEGIN) + 2:end]
    return (body if end >= 0 else None), out, p.stderr


def read(path):
    with open(path) as f:
        return f.read()


def workdir(root, name):
    """A fresh directory of one case, holding the model."""
    work = os.path.join(root, name)
    os.mkdir(work)
    with open(os.path.join(work, "m.smv"), "w") as f:
        f.write(MODEL)
    return work


def writer_problems(qorvy, root, tag, setup, command, failure, stays, file_only=False):
    work = workdir(root, "w%d" % tag)
    problems = []
    name = command.format(o="-o FILE")

    if not file_only:
        plain, out, err = run(qorvy, work, setup + [command.format(o="")], "plain")
        if plain is None:
            return ["%s: the run without -o failed\n--- stderr:\n%s--- stdout:\n%s" % (name, err, out)]
        if plain == "" and not name.startswith("echo"):
            problems.append("%s: nothing printed without -o" % name)
    else:
        plain = None

    target = os.path.join(work, "out.txt")
    # An existing file is replaced, not appended to.
    with open(target, "w") as f:
        f.write("old text that must go\n")
    body, out, err = run(qorvy, work, setup + [command.format(o="-o " + target)], "file")
    if body is None:
        problems.append("%s: failed\n--- stderr:\n%s--- stdout:\n%s" % (name, err, out))
    else:
        written = read(target)
        said = stays.format(o=target)
        if body != said:
            problems.append("%s: the output stream got %r besides the file" % (name, body))
        if plain is not None and written != plain.replace(said, "", 1):
            problems.append("%s: the file differs from the output without -o\n--- file:\n%s--- output:\n%s" %
                            (name, written, plain))
        if plain is None and (written == "" or "old text" in written):
            problems.append("%s: the file holds %r" % (name, written))

    missing = os.path.join(work, "no", "such", "dir", "x.txt")
    body, out, err = run(qorvy, work, setup + [command.format(o="-o " + missing)], "missing")
    if body is not None:
        problems.append("%s into a missing directory succeeded" % name)
    named = "%s" in failure
    message = failure % missing if named else failure
    if message not in err:
        problems.append("%s: the error stream lacks %r\n--- stderr:\n%s" % (name, message, err))
    # The message comes once, from the command itself.
    if err.count(missing) != (1 if named else 0):
        problems.append("%s: the name shows %d times on the error stream\n--- stderr:\n%s" %
                        (name, err.count(missing), err))
    if os.path.exists(os.path.join(work, "no")):
        problems.append("%s created a directory" % name)
    return problems


def refusal_problems(qorvy, root, tag, setup, command, text, result):
    work = workdir(root, "r%d" % tag)
    problems = []
    kept = os.path.join(work, "kept.txt")
    with open(kept, "w") as f:
        f.write("precious\n")
    absent = os.path.join(work, "absent.txt")
    for target in (kept, absent):
        body, out, err = run(qorvy, work, setup + [command.format(o=target)], os.path.basename(target))
        if (body is not None) != (result == 0):
            problems.append("%s: result %s, expected %d" % (command, "0" if body is not None else "1", result))
        if text not in out + err:
            problems.append("%s: %r not said\n--- stderr:\n%s--- stdout:\n%s" % (command, text, err, out))
    if read(kept) != "precious\n":
        problems.append("%s: the existing file was changed to %r" % (command, read(kept)))
    if os.path.exists(absent):
        problems.append("%s: created %s" % (command, absent))
    return problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    args = ap.parse_args()
    qorvy = os.path.abspath(args.qorvy)
    jobs = [("writer", i, w[0], w[1], w[2], w[3]) for i, w in enumerate(WRITERS)]
    jobs += [("file_only", 100 + i, w[0], w[1], w[2]) for i, w in enumerate(FILE_ONLY)]
    jobs += [("refusal", 200 + i) + r for i, r in enumerate(REFUSALS)]
    with tempfile.TemporaryDirectory() as root:
        def one(job):
            kind, tag = job[0], job[1]
            if kind == "writer":
                return writer_problems(qorvy, root, tag, *job[2:])
            if kind == "file_only":
                return writer_problems(qorvy, root, tag, job[2], job[3], job[4], "", file_only=True)
            return refusal_problems(qorvy, root, tag, *job[2:])
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            reports = list(pool.map(one, jobs))
    failed = 0
    for problems in reports:
        if problems:
            failed += 1
            for p in problems:
                print("FAIL " + p)
    print("%d passed, %d failed" % (len(jobs) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
