#!/usr/bin/env python3
"""Regression runner: runs the real qorvy binary on test files and compares.

A test is any file of the given directories (other than the *.expect sidecars)
that carries at least one directive in a comment ("--" or "#" first):

  -- COMMAND: -int -quiet %f     arguments (shell words); default "%f"
  -- STDIN: read_model           a line given on standard input (repeatable)
  -- STDIN-FILE: cmds.txt        standard input from a file of the test's dir
  -- ENV: NAME=value             environment for the run (repeatable)
  -- UNSET-ENV: NAME             removed from the environment
  -- EXPECT: text                standard output contains text (in order)
  -- EXPECT-NOT: text            standard output does not contain text
  -- EXPECT-ERR: text            standard error contains text (in order)
  -- EXPECT-ERR-NOT: text        standard error does not contain text
  -- EXIT: 0                     exit status (default: not checked)
  -- PTY: yes                    run on a pseudo-terminal; STDIN lines are
                                 typed one by one, output and error are one
                                 stream matched by EXPECT
  -- TIMEOUT: 60                 seconds before the run counts as hung
  -- SKIP-UNLESS: path           skip when path (relative to the test) is absent

Texts take the escapes \\n \\t \\" \\\\ and placeholders %f (the test file name,
the run's working directory being the test's directory), %d (that directory)
and %t (a fresh scratch directory). Sidecars NAME.expect and NAME.expect-err
hold the exact standard output and error. On a mismatch the expected and the
actual texts are written under --out. The last line is "N passed, N failed".
"""

import argparse
import concurrent.futures
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

DIRECTIVE = re.compile(
    r"^\s*(?:--|#|//)\s*(COMMAND|STDIN|STDIN-FILE|ENV|UNSET-ENV|EXPECT|EXPECT-NOT|"
    r"EXPECT-ERR|EXPECT-ERR-NOT|EXIT|PTY|TIMEOUT|SKIP-UNLESS):(?: ?)(.*?)\s*$")
ANSI = re.compile(r"\x1b\[[0-9;?]*[A-Za-z]|\x1b[()][AB012]|\x1b[=>]|\r")
SIDECARS = (".expect", ".expect-err")


class Test:
    def __init__(self, path):
        self.path = path
        self.name = os.path.basename(path)
        self.dir = os.path.dirname(os.path.abspath(path))
        self.command = None
        self.stdin = []
        self.stdin_file = None
        self.env = {}
        self.unset_env = []
        self.expect = []
        self.expect_not = []
        self.expect_err = []
        self.expect_err_not = []
        self.exit = None
        self.pty = False
        self.timeout = 60.0
        self.skip_unless = []


def unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            n = text[i + 1]
            out.append({"n": "\n", "t": "\t", '"': '"', "\\": "\\"}.get(n, "\\" + n))
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def parse_test(path):
    """Returns a Test, or None when the file holds no directive."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
    except OSError:
        return None
    t = Test(path)
    found = False
    for line in lines:
        m = DIRECTIVE.match(line)
        if not m:
            continue
        found = True
        key, val = m.group(1), m.group(2)
        if key == "COMMAND":
            t.command = val
        elif key == "STDIN":
            t.stdin.append(unescape(val))
        elif key == "STDIN-FILE":
            t.stdin_file = val
        elif key == "ENV":
            name, _, value = val.partition("=")
            t.env[name.strip()] = value
        elif key == "UNSET-ENV":
            t.unset_env.append(val.strip())
        elif key == "EXPECT":
            t.expect.append(unescape(val))
        elif key == "EXPECT-NOT":
            t.expect_not.append(unescape(val))
        elif key == "EXPECT-ERR":
            t.expect_err.append(unescape(val))
        elif key == "EXPECT-ERR-NOT":
            t.expect_err_not.append(unescape(val))
        elif key == "EXIT":
            t.exit = int(val)
        elif key == "PTY":
            t.pty = val.strip().lower() in ("yes", "1", "true")
        elif key == "TIMEOUT":
            t.timeout = float(val)
        elif key == "SKIP-UNLESS":
            t.skip_unless.append(val)
    return t if found else None


def substitute(text, t, scratch):
    return text.replace("%f", t.name).replace("%d", t.dir).replace("%t", scratch)


def run_pipe(argv, t, env, stdin_bytes):
    p = subprocess.run(argv, cwd=t.dir, env=env, input=stdin_bytes,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       timeout=t.timeout)
    return (p.returncode, p.stdout.decode("utf-8", "replace"),
            p.stderr.decode("utf-8", "replace"))


# System calls in which a program waits for its input: read on descriptor
# 0, or select/poll before it (the line editor).
WAIT_CALLS = {"x86_64": ({0}, {7, 23, 270, 271}), "aarch64": ({63}, {72, 73})}


def waiting_for_input(pid):
    """True when a thread of pid waits for terminal input, None when unknown."""
    import platform
    calls = WAIT_CALLS.get(platform.machine())
    if calls is None:
        return None
    reads, selects = calls
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return None
    known = False
    for task in tasks:
        try:
            with open(f"/proc/{pid}/task/{task}/syscall") as f:
                fields = f.read().split()
        except OSError:
            continue
        known = True
        if len(fields) < 2 or not fields[0].isdigit():
            continue
        nr = int(fields[0])
        if (nr in reads and int(fields[1], 16) == 0) or nr in selects:
            return True
    return False if known else None


def run_pty(argv, t, env, lines):
    """Runs on a pseudo-terminal, typing each line after output settles."""
    import pty
    import select
    master, slave = pty.openpty()
    p = subprocess.Popen(argv, cwd=t.dir, env=env, stdin=slave, stdout=slave,
                         stderr=slave, close_fds=True, start_new_session=True)
    os.close(slave)
    chunks = []
    deadline = time.monotonic() + t.timeout

    def drain(quiet):
        # Reads until the program has been silent for `quiet` seconds.
        while time.monotonic() < deadline:
            r, _, _ = select.select([master], [], [], quiet)
            if not r:
                return True
            try:
                data = os.read(master, 65536)
            except OSError:
                return False
            if not data:
                return False
            chunks.append(data)
        return False

    def settle():
        # Types only once the program waits on its terminal: silence alone
        # is not enough on a loaded machine, where a pause in the middle of
        # the output lets the echo of the next line land inside it.
        while True:
            alive = drain(0.1)
            if not alive or p.poll() is not None:
                return alive
            waiting = waiting_for_input(p.pid)
            if waiting is None:
                return drain(0.3)
            if waiting:
                return True

    alive = settle()
    for line in lines:
        if not alive:
            break
        os.write(master, line.encode())
        alive = settle()
    while alive and p.poll() is None and time.monotonic() < deadline:
        alive = drain(0.2)
    try:
        p.wait(timeout=max(0.1, deadline - time.monotonic()))
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
        raise
    finally:
        os.close(master)
    out = ANSI.sub("", b"".join(chunks).decode("utf-8", "replace"))
    return p.returncode, out, ""


def check_in_order(stream_name, text, wanted, problems):
    pos = 0
    for w in wanted:
        i = text.find(w, pos)
        if i < 0:
            where = "after earlier expectations" if text.find(w) >= 0 else "anywhere"
            problems.append(f"{stream_name} lacks {w!r} ({where})")
        else:
            pos = i + len(w)


def run_test(t, qorvy, out_dir):
    """Returns (status, message) with status 'pass', 'fail' or 'skip'."""
    for need in t.skip_unless:
        if not os.path.exists(os.path.join(t.dir, need)):
            return "skip", f"{need} absent"
    scratch = tempfile.mkdtemp(prefix="qorvy-regress-")
    status, message = run_in(t, qorvy, out_dir, scratch)
    # One directory per test run would pile up in the temporary directory;
    # a failing test keeps its files for a look.
    if status == "fail":
        message += f" (files in {scratch})"
    else:
        shutil.rmtree(scratch, ignore_errors=True)
    return status, message


def run_in(t, qorvy, out_dir, scratch):
    argv = [qorvy] + [substitute(w, t, scratch)
                      for w in shlex.split(t.command if t.command is not None else "%f")]
    env = dict(os.environ)
    for k, v in t.env.items():
        env[k] = substitute(v, t, scratch)
    for k in t.unset_env:
        env.pop(k, None)
    lines = [substitute(s, t, scratch) + "\n" for s in t.stdin]
    stdin_bytes = "".join(lines).encode()
    if t.stdin_file:
        with open(os.path.join(t.dir, t.stdin_file), "rb") as f:
            stdin_bytes = f.read()
    try:
        if t.pty:
            code, out, err = run_pty(argv, t, env, lines)
        else:
            code, out, err = run_pipe(argv, t, env, stdin_bytes)
    except subprocess.TimeoutExpired:
        return "fail", f"no answer within {t.timeout:g} s"
    except OSError as e:
        return "fail", f"cannot run {qorvy}: {e}"

    problems = []
    if t.exit is not None and code != t.exit:
        problems.append(f"exit status {code}, expected {t.exit}")
    check_in_order("output", out, [substitute(w, t, scratch) for w in t.expect], problems)
    check_in_order("error stream", err, [substitute(w, t, scratch) for w in t.expect_err], problems)
    for w in t.expect_not:
        if substitute(w, t, scratch) in out:
            problems.append(f"output contains {w!r}")
    for w in t.expect_err_not:
        if substitute(w, t, scratch) in err:
            problems.append(f"error stream contains {w!r}")
    base = os.path.splitext(t.path)[0]
    for suffix, got in zip(SIDECARS, (out, err)):
        for side in (t.path + suffix, base + suffix):
            if os.path.exists(side):
                with open(side, encoding="utf-8", errors="replace") as f:
                    want = substitute(f.read(), t, scratch)
                if want != got:
                    problems.append(f"{'output' if suffix == '.expect' else 'error stream'}"
                                    f" differs from {os.path.basename(side)}")
                    os.makedirs(out_dir, exist_ok=True)
                    stem = os.path.join(out_dir, t.name + suffix)
                    with open(stem + ".expected", "w") as f:
                        f.write(want)
                    with open(stem + ".got", "w") as f:
                        f.write(got)
                break
    if problems:
        os.makedirs(out_dir, exist_ok=True)
        with open(os.path.join(out_dir, t.name + ".got"), "w") as f:
            f.write(f"$ {shlex.join(argv)}\n# exit {code}\n# stdout\n{out}\n# stderr\n{err}")
        return "fail", "; ".join(problems)
    return "pass", ""


def collect(paths):
    tests = []
    for p in paths:
        if os.path.isdir(p):
            for root, dirs, files in os.walk(p):
                dirs.sort()
                for name in sorted(files):
                    if name.endswith(SIDECARS):
                        continue
                    t = parse_test(os.path.join(root, name))
                    if t:
                        tests.append(t)
        else:
            t = parse_test(p)
            if t:
                tests.append(t)
    return tests


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--qorvy", required=True, help="the binary under test")
    ap.add_argument("--out", default=os.path.join(tempfile.gettempdir(), "qorvy-regress"),
                    help="where expected/got texts of failures go")
    ap.add_argument("-j", "--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("paths", nargs="+")
    args = ap.parse_args(argv)
    qorvy = os.path.abspath(args.qorvy)
    tests = collect(args.paths)
    passed = failed = skipped = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        results = list(pool.map(lambda t: run_test(t, qorvy, args.out), tests))
    for t, (status, msg) in zip(tests, results):
        if status == "pass":
            passed += 1
        elif status == "skip":
            skipped += 1
            print(f"SKIP {t.path}: {msg}")
        else:
            failed += 1
            print(f"FAIL {t.path}: {msg}")
    tail = f", {skipped} skipped" if skipped else ""
    print(f"{passed} passed, {failed} failed{tail}")
    return 1 if failed or not tests else 0


if __name__ == "__main__":
    sys.exit(main())
