#!/usr/bin/env python3
"""The SMT add-on's file writers leave a whole file or none.

- _write_zolvane_model -o FILE on a model the format cannot express (an
  integer quotient) stops: an existing FILE keeps its text, a missing one is
  not created, and no temporary file is left beside it.
- _write_zolvane_model -o FILE on a model it can write: the file holds what
  the command prints without -o, and nothing else is left in the directory.
- zolv_check_invar_bmc -f smtlib -o FILE -u: one complete problem per bound
  (each ends its benchmark), nothing else left; into a directory that does
  not exist, the command warns and writes nothing.

  zolv_writers_atomic.py --qorvy PATH
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

BAD = """MODULE main
VAR x : integer;
ASSIGN
  init(x) := 8;
  next(x) := x / 2;
INVARSPEC x >= 0
"""

# Both conditional forms: ?: was refused as an unknown expression.
GOOD = """MODULE main
VAR x : integer; b : boolean; y : integer;
ASSIGN
  init(x) := 0;
  next(x) := case b : x + 1; TRUE : x - 2; esac;
  init(y) := 0;
  next(y) := b ? y + 2 : y;
INVARSPEC x < 5
"""

BEGIN, END = "__BEGIN__", "__OK__"


def run(qorvy, work, model, lines):
    with open(os.path.join(work, "m.smv"), "w") as f:
        f.write(model)
    script = os.path.join(work, "s.cmd")
    with open(script, "w") as f:
        f.write("\n".join(["set on_failure_script_quits 1", "go_zolv", "echo " + BEGIN] + lines +
                          ["echo " + END, "quit"]) + "\n")
    try:
        p = subprocess.run([qorvy, "-quiet", "-source", script, "m.smv"], cwd=work, input="",
                           capture_output=True, text=True, timeout=120)
    except subprocess.TimeoutExpired:
        return None, "", "timeout"
    out = p.stdout
    start = out.find(BEGIN + " \n")
    end = out.find(END + " \n")
    body = out[start + len(BEGIN) + 2:end] if start >= 0 and end >= 0 else None
    return body, out, p.stderr


def others(work, keep):
    return sorted(set(os.listdir(work)) - set(keep) - {"m.smv", "s.cmd"})


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    qorvy = os.path.abspath(ap.parse_args().qorvy)
    problems = []
    checks = 0
    with tempfile.TemporaryDirectory() as root:
        # The refused model: an existing file kept, a missing one not made.
        for case, existing in (("kept", "precious\n"), ("absent", None)):
            work = os.path.join(root, "bad_" + case)
            os.mkdir(work)
            target = os.path.join(work, "w.zolv")
            if existing is not None:
                with open(target, "w") as f:
                    f.write(existing)
            body, out, err = run(qorvy, work, BAD, ["_write_zolvane_model -o w.zolv"])
            checks += 1
            if body is not None:
                problems.append("the integer quotient was written (%s)\n%s" % (case, out))
            if existing is not None:
                got = open(target).read() if os.path.exists(target) else None
                if got != existing:
                    problems.append("the existing file became %r" % got)
            elif os.path.exists(target):
                problems.append("a refused model left %r" % open(target).read()[:300])
            left = others(work, ["w.zolv"])
            if left:
                problems.append("left behind after a refusal: %s" % left)

        # A model the format holds: the file is the printed text.
        work = os.path.join(root, "good")
        os.mkdir(work)
        plain, out, err = run(qorvy, work, GOOD, ["_write_zolvane_model"])
        body, out2, err2 = run(qorvy, work, GOOD, ["_write_zolvane_model -o w.zolv"])
        checks += 1
        if plain is None or body is None:
            problems.append("the writable model failed\n%s%s%s" % (out, err, err2))
        else:
            written = open(os.path.join(work, "w.zolv")).read()
            if written != plain or not written.strip():
                problems.append("the file differs from the printed model\n--- file:\n%s--- printed:\n%s" %
                                (written, plain))
            left = others(work, ["w.zolv"])
            if left:
                problems.append("left behind after writing: %s" % left)

        # SMT-LIB problem dumps.
        work = os.path.join(root, "dump")
        os.mkdir(work)
        body, out, err = run(qorvy, work, GOOD,
                             ["zolv_check_invar_bmc -a een-sorensson -k 2 -u -f smtlib -o p"])
        checks += 1
        files = others(work, [])
        if body is None or not files:
            problems.append("no dump written\n%s%s" % (out, err))
        for name in files:
            text = open(os.path.join(work, name)).read()
            if not re.fullmatch(r"p_bmc_(base|step)_\d+\.smtlib", name):
                problems.append("unexpected file %s" % name)
            elif not text.rstrip().endswith(")"):
                problems.append("%s is not a whole problem: %r" % (name, text[-200:]))
        body, out, err = run(qorvy, work, GOOD,
                             ["zolv_check_invar_bmc -a een-sorensson -k 1 -u -f smtlib -o no/such/p"])
        checks += 1
        if "An error has occurred when writing the file" not in out + err:
            problems.append("a dump into a missing directory was not reported\n%s%s" % (out, err))
        if os.path.exists(os.path.join(work, "no")):
            problems.append("a directory was created")
        if others(work, []) != files:
            problems.append("the failed dump left %s" % (set(others(work, [])) - set(files)))

    for p in problems:
        print("FAIL:", p)
    print("%d passed, %d failed" % (checks - min(checks, len(problems)), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
