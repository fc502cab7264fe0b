#!/usr/bin/env python3
"""Checks the regression runner against a fake program with known behaviour."""

import os
import stat
import subprocess
import sys
import tempfile
import textwrap

RUNNER = sys.argv[1]

FAKE = textwrap.dedent("""\
    #!/usr/bin/env python3
    import os, sys
    args = sys.argv[1:]
    data = sys.stdin.read() if not sys.stdin.isatty() else ""
    if sys.stdin.isatty():
        if os.environ.get("FAKE_PAUSE"):
            # a pause inside the output, as on a loaded machine
            sys.stdout.write("part one, ")
            sys.stdout.flush()
            import time
            time.sleep(float(os.environ["FAKE_PAUSE"]))
        sys.stdout.write("tty> ")
        sys.stdout.flush()
        data = sys.stdin.readline()
    sys.stdout.write("args:" + " ".join(args) + "\\n")
    sys.stdout.write("in:" + data)
    sys.stdout.write("env:" + os.environ.get("FAKE_VAR", "-") + "\\n")
    sys.stderr.write("err line\\n")
    sys.exit(int(os.environ.get("FAKE_EXIT", "0")))
    """)

CASES = {
    # name: (text, sidecar or None, should pass)
    "ok.smv": ("-- COMMAND: -x %f\n-- EXPECT: args:-x ok.smv\n-- EXIT: 0\n", None, True),
    "order.smv": ("-- EXPECT: env:-\n-- EXPECT: args:\n", None, False),
    "stdin.scr": ("# STDIN: hello\n# STDIN: world\n# EXPECT: in:hello\\nworld\n", None, True),
    "env.scr": ("# ENV: FAKE_VAR=v1\n# ENV: FAKE_EXIT=3\n# EXPECT: env:v1\n# EXIT: 3\n",
                None, True),
    "badexit.scr": ("# ENV: FAKE_EXIT=1\n# EXIT: 0\n", None, False),
    "err.scr": ("# EXPECT-ERR: err line\n# EXPECT-NOT: err line\n", None, True),
    "errnot.scr": ("# EXPECT-ERR-NOT: err\n", None, False),
    "side.smv": ("-- COMMAND: a\n", "args:a\nin:env:-\n", True),
    "sidebad.smv": ("-- COMMAND: b\n", "args:a\nin:env:-\n", False),
    "skip.smv": ("-- SKIP-UNLESS: no/such/file\n-- EXPECT: nothing\n", None, None),
    "pty.scr": ("# PTY: yes\n# STDIN: typed\n# EXPECT: tty> \n# EXPECT: in:typed\n", None, True),
    "ptypause.scr": ("# PTY: yes\n# ENV: FAKE_PAUSE=1.5\n# STDIN: typed\n"
                     "# EXPECT: part one, tty> typed\n# EXPECT: in:typed\n", None, True),
    "fixture.smv": ("MODULE main\n", None, None),
}


def main():
    with tempfile.TemporaryDirectory() as d:
        fake = os.path.join(d, "fake")
        with open(fake, "w") as f:
            f.write(FAKE)
        os.chmod(fake, os.stat(fake).st_mode | stat.S_IEXEC)
        area = os.path.join(d, "area")
        os.mkdir(area)
        for name, (text, side, _) in CASES.items():
            with open(os.path.join(area, name), "w") as f:
                f.write(text)
            if side is not None:
                with open(os.path.join(area, name + ".expect"), "w") as f:
                    f.write(side)
        out = os.path.join(d, "out")
        p = subprocess.run([sys.executable, RUNNER, "--qorvy", fake, "--out", out, area],
                           capture_output=True, text=True, timeout=120)
        lines = p.stdout.splitlines()
        problems = []
        want_pass = sum(1 for c in CASES.values() if c[2] is True)
        want_fail = sum(1 for c in CASES.values() if c[2] is False)
        want_last = f"{want_pass} passed, {want_fail} failed, 1 skipped"
        if not lines or lines[-1] != want_last:
            problems.append(f"last line {lines[-1:]!r}, expected {want_last!r}")
        for name, (_, _, ok) in CASES.items():
            failed = any(l.startswith("FAIL ") and l.split(":")[0].endswith("/" + name)
                         for l in lines)
            if ok is True and failed:
                problems.append(f"{name} failed but should pass")
            if ok is False and not failed:
                problems.append(f"{name} passed but should fail")
        if p.returncode != 1:
            problems.append(f"runner exit {p.returncode} with failures, expected 1")
        if not os.path.exists(os.path.join(out, "sidebad.smv.expect.got")):
            problems.append("no got file written for a sidecar mismatch")
        # An all-passing run exits 0.
        only = os.path.join(d, "only")
        os.mkdir(only)
        with open(os.path.join(only, "ok.smv"), "w") as f:
            f.write(CASES["ok.smv"][0])
        q = subprocess.run([sys.executable, RUNNER, "--qorvy", fake, "--out", out, only],
                           capture_output=True, text=True, timeout=60)
        if q.returncode != 0 or q.stdout.splitlines()[-1] != "1 passed, 0 failed":
            problems.append(f"clean run: exit {q.returncode}, output {q.stdout!r}")
        if problems:
            print(p.stdout)
            for pr in problems:
                print("selftest:", pr)
            print("0 passed, 1 failed")
            return 1
        print("1 passed, 0 failed")
        return 0


if __name__ == "__main__":
    sys.exit(main())
