#!/usr/bin/env python3
"""Runs every example of the user's guide and compares what it prints.

An example is a fenced block whose info string is "console" in README.md or
a chapter under docs/. In it a line beginning with "$ " is a command, as a
user types it at the project's top directory; the lines after it, up to the
next command or the end of the block, are what it prints:

    ```console
    $ qorvy examples/counter.smv
    -- specification AG c != 7  is false
    ...
    ```

Each block runs in a scratch directory holding a copy of examples/, with
the installed programs (bin/ of --prefix) first on PATH and $PREFIX set to
that prefix, in the C locale. A command runs through "sh -c" on a
pseudo-terminal, so that its output and error streams interleave as on a
user's screen; standard input is empty. The comparison ignores blanks at line ends. A line that is
exactly "..." stands for any number of lines, none included: that is how
an example leaves out what varies (times, paths, banners, long traces).
A command must end with status 0; an example that shows a refusal says so
in the command (`qorvy bad.smv; echo "exit status $?"`).

The compiler a command names as "cc" is run with --cc-flags added (the
flags the installed library was built with, such as the sanitizers).
Prints one line per example and ends with "N passed, N failed".
"""

import argparse
import concurrent.futures
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

FENCE = re.compile(r"^(\s*)(```+|~~~+)\s*(\S*)\s*$")


class Example:
    def __init__(self, path, line):
        self.path = path
        self.line = line
        self.steps = []  # (command, expected lines)

    @property
    def name(self):
        return "%s:%d" % (os.path.relpath(self.path), self.line)


def parse(path):
    examples = []
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    i = 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m:
            i += 1
            continue
        indent, fence, info = m.group(1), m.group(2), m.group(3)
        body = []
        start = i + 1
        i += 1
        while i < len(lines):
            close = FENCE.match(lines[i])
            if close and close.group(2).startswith(fence[0] * len(fence)) and not close.group(3):
                break
            body.append(lines[i][len(indent):] if lines[i].startswith(indent) else lines[i].lstrip())
            i += 1
        i += 1
        if info != "console":
            continue
        ex = Example(path, start)
        for text in body:
            if text.startswith("$ "):
                ex.steps.append((text[2:], []))
            elif ex.steps:
                ex.steps[-1][1].append(text)
            elif text.strip():
                raise SystemExit("%s:%d: console block does not begin with a command" % (path, start))
        if not ex.steps:
            raise SystemExit("%s:%d: console block without a command" % (path, start))
        examples.append(ex)
    return examples


def matches(expected, actual):
    """Whole-text match with "..." lines standing for any run of lines."""
    pattern = ""
    for line in expected:
        if line.strip() == "...":
            pattern += r"(?:[^\n]*\n)*?"
        else:
            pattern += re.escape(line.rstrip()) + r"\n"
    text = "".join(line.rstrip() + "\n" for line in actual)
    return re.fullmatch(pattern, text) is not None


def run_on_pty(command, cwd, env, timeout):
    """Runs sh -c command with output and error on one pseudo-terminal."""
    master, slave = pty.openpty()
    proc = subprocess.Popen(["sh", "-c", command], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                            stdout=slave, stderr=slave, start_new_session=True)
    os.close(slave)
    chunks = []
    deadline = time.monotonic() + timeout
    hung = False
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            hung = True
            os.killpg(proc.pid, 9)
            break
        ready, _, _ = select.select([master], [], [], min(left, 1.0))
        if ready:
            try:
                data = os.read(master, 65536)
            except OSError:  # the terminal closes once every writer has ended
                data = b""
            if not data:
                break
            chunks.append(data)
        elif proc.poll() is not None:
            # The writers may have ended while the last bytes wait to be read.
            ready, _, _ = select.select([master], [], [], 0.2)
            if not ready:
                break
    os.close(master)
    status = proc.wait()
    text = b"".join(chunks).decode("utf-8", "replace").replace("\r", "")
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return status, lines, hung


def run_example(ex, args, examples_dir):
    scratch = tempfile.mkdtemp(prefix="qorvy-doc-")
    try:
        shutil.copytree(examples_dir, os.path.join(scratch, "examples"), symlinks=True)
        tools = os.path.join(scratch, ".tools")
        os.mkdir(tools)
        cc = shutil.which("cc") or "/usr/bin/cc"
        with open(os.path.join(tools, "cc"), "w") as f:
            f.write('#!/bin/sh\nexec %s %s "$@"\n' % (cc, args.cc_flags))
        os.chmod(os.path.join(tools, "cc"), 0o755)
        env = dict(os.environ)
        env["PATH"] = os.pathsep.join([os.path.join(args.prefix, "bin"), tools, env.get("PATH", "")])
        env["PREFIX"] = args.prefix
        env["PAGER"] = "cat"
        env["TERM"] = "dumb"
        # File listings and globs sort alike everywhere.
        env["LC_ALL"] = "C"
        env.pop("PELKOR", None)
        for command, expected in ex.steps:
            status, actual, hung = run_on_pty(command, scratch, env, args.timeout)
            if hung:
                return False, "$ %s\nhung (more than %d s)" % (command, args.timeout)
            if status != 0 or not matches(expected, actual):
                report = ["$ " + command, "exit status %d" % status, "--- expected"] + expected
                report += ["--- got"] + actual
                return False, "\n".join(report)
        return True, ""
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--prefix", required=True, help="installed qorvy (bin/, include/, lib/)")
    ap.add_argument("--top", required=True, help="the project's top directory")
    ap.add_argument("--cc-flags", default="")
    ap.add_argument("--timeout", type=int, default=120)
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("files", nargs="*", help="Markdown files (default README.md and docs/*.md)")
    args = ap.parse_args()
    args.prefix = os.path.abspath(args.prefix)
    files = args.files
    if not files:
        docs = os.path.join(args.top, "docs")
        files = [os.path.join(args.top, "README.md")]
        files += sorted(os.path.join(docs, f) for f in os.listdir(docs) if f.endswith(".md"))
    examples = []
    for f in files:
        examples += parse(f)
    if not examples:
        print("no examples found")
        return 1
    examples_dir = os.path.join(args.top, "examples")
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        results = list(pool.map(lambda ex: run_example(ex, args, examples_dir), examples))
    for ex, (ok, report) in zip(examples, results):
        print("%s %s" % ("ok  " if ok else "FAIL", ex.name))
        if not ok:
            failed += 1
            print("    " + report.replace("\n", "\n    "))
    print("%d passed, %d failed" % (len(examples) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
