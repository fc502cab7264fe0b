#!/usr/bin/env python3
"""The guide's example runner on made-up guides: a matching example passes,
"..." elides any run of lines (none included) and nothing else, a changed
line, a missing or an extra line, a nonzero status and a hang fail, and
blocks that are not "console" are not run. The coverage check on a made-up
shell: a command (and so a group) no chapter names fails, a name that is
only a word of the text does not count, a chapter missing from the
README's table fails.

  doc_examples_selftest.py doc_examples.py coverage_check.py
"""

import os
import subprocess
import sys
import tempfile

FAKE_QORVY = """#!/bin/sh
# Prints its arguments, one per line, then the lines of a fixed trace.
for a in "$@"; do echo "arg $a"; done
echo "-- invariant x  is true"
echo "time 0.$$ s" >&2
echo "  -> State: 1.1 <-"
"""

CASES = [
    # (name, guide text, should pass)
    ("exact", "```console\n$ qorvy m.smv\narg m.smv\n-- invariant x  is true\n...\n  -> State: 1.1 <-\n```\n", True),
    ("elide-none", "```console\n$ qorvy\n...\n-- invariant x  is true\n...\n...\n  -> State: 1.1 <-\n...\n```\n", True),
    ("elide-all", "```console\n$ qorvy a b\n...\n```\n", True),
    ("two-commands", "```console\n$ echo one\none\n$ echo two\ntwo\n```\n", True),
    ("trailing-blanks", "```console\n$ printf 'a  \\n'\na\n```\n", True),
    ("status-shown", "```console\n$ false; echo \"exit status $?\"\nexit status 1\n```\n", True),
    ("other-blocks", "```sh\n$ false\n```\n```\n$ false\n```\n```console\n$ true\n```\n", True),
    ("changed-line", "```console\n$ qorvy\n-- invariant x  is false\n...\n```\n", False),
    ("missing-line", "```console\n$ qorvy\n-- invariant x  is true\n```\n", False),
    ("extra-line", "```console\n$ echo one\none\ntwo\n```\n", False),
    ("no-inline-elision", "```console\n$ qorvy\n-- invariant ...\n...\n```\n", False),
    ("status", "```console\n$ false\n```\n", False),
    ("hang", "```console\n$ sleep 30\n```\n", False),
    ("second-fails", "```console\n$ echo one\none\n$ echo two\nthree\n```\n", False),
]


FAKE_HELP = """#!/bin/sh
# The shell's help listing of a made-up tool.
printf '%-35s%-35s\\n' go check_invar
printf '%-35s%-35s\\n' zolv_check quit
printf '%s\\n' "$EXTRA"
"""

COVERAGE = [
    # (extra command, chapter text, README table, should pass)
    ("", "Run `go`, then `check_invar -n 0`.\n\n```\nzolv_check -k 2\nquit\n```\n", "[A](docs/a.md)\n", True),
    ("new_cmd", "Run `go`, then `check_invar -n 0`.\n\n```\nzolv_check\nquit\n```\n", "[A](docs/a.md)\n", False),
    ("", "Run `go`, then `check_invar`.\n\nzolv_check in prose\n```\nquit\n```\n", "[A](docs/a.md)\n", False),
    ("", "Run `go`, `check_invar`, `zolv_check` and `quit`.\n", "no table\n", False),
]


def coverage_cases(checker, work):
    failures = 0
    qorvy = os.path.join(work, "help-qorvy")
    with open(qorvy, "w") as f:
        f.write(FAKE_HELP)
    os.chmod(qorvy, 0o755)
    for i, (extra, chapter, readme, ok) in enumerate(COVERAGE):
        top = os.path.join(work, "cov%d" % i)
        os.makedirs(os.path.join(top, "docs"))
        with open(os.path.join(top, "docs", "a.md"), "w") as f:
            f.write("# A\n\n" + chapter)
        with open(os.path.join(top, "README.md"), "w") as f:
            f.write("# R\n\n" + readme)
        p = subprocess.run([sys.executable, checker, "--qorvy", qorvy, "--top", top, "--min-commands", "4"], env=dict(os.environ, EXTRA=extra),
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=60)
        if (p.returncode == 0) != ok:
            failures += 1
            print("FAIL: coverage case %d: status %d, expected %s\n%s" % (i, p.returncode, "pass" if ok else "fail", p.stdout))
    return failures


def main():
    runner = sys.argv[1]
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        prefix = os.path.join(work, "prefix")
        os.makedirs(os.path.join(prefix, "bin"))
        qorvy = os.path.join(prefix, "bin", "qorvy")
        with open(qorvy, "w") as f:
            f.write(FAKE_QORVY)
        os.chmod(qorvy, 0o755)
        top = os.path.join(work, "top")
        os.makedirs(os.path.join(top, "examples"))
        for name, text, ok in CASES:
            guide = os.path.join(top, name + ".md")
            with open(guide, "w") as f:
                f.write("# %s\n\nSome text.\n\n%s" % (name, text))
            p = subprocess.run([sys.executable, runner, "--prefix", prefix, "--top", top, "--timeout", "3", guide],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=60)
            if (p.returncode == 0) != ok:
                failures += 1
                print("FAIL: %s: status %d, expected %s\n%s" % (name, p.returncode, "pass" if ok else "fail", p.stdout))
        # A guide without examples is an error, not a silent pass.
        empty = os.path.join(top, "empty.md")
        with open(empty, "w") as f:
            f.write("# nothing\n")
        p = subprocess.run([sys.executable, runner, "--prefix", prefix, "--top", top, empty],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=60)
        if p.returncode == 0:
            failures += 1
            print("FAIL: a guide without examples passes")
        failures += coverage_cases(sys.argv[2], work)
    print("%d passed, %d failed" % (len(CASES) + 1 + len(COVERAGE) - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
