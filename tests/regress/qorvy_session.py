"""Runs qorvy for the regression scripts, each run with a time limit: a
session with its commands typed in, a model with a sourced command file, a
batch run, and command scripts of the hierarchy and pattern add-ons (sourced
with on_failure_script_quits set, so a failing command ends the run and is
seen as a failure)."""
import contextlib
import os
import subprocess
import tempfile


def typed(qorvy, lines, args=("-int", "-quiet"), cwd=None, timeout=300, env=None):
    """qorvy with args (an interactive session by default) and the lines
    typed in, quit after them: the finished process. A session past the
    limit raises subprocess.TimeoutExpired."""
    return subprocess.run([qorvy, *args], input="\n".join(list(lines) + ["quit"]) + "\n",
                          capture_output=True, text=True, cwd=cwd, timeout=timeout, env=env)


def sourced(qorvy, path, cmds, timeout=120, env=None):
    """The model at path with the commands sourced from path.cmd (a failing
    command ends the session): the finished process, None past the limit."""
    script = path + ".cmd"
    with open(script, "w") as fh:
        fh.write("set on_failure_script_quits 1\n" + "\n".join(cmds) + "\nquit\n")
    try:
        return subprocess.run([qorvy, "-int", "-quiet", "-source", script, path], capture_output=True,
                              input="", text=True, timeout=timeout, env=env)
    except subprocess.TimeoutExpired:
        return None


def one_command(qorvy, cmd, cwd, timeout=600, env=None):
    """One command in a fresh process, sourced from cwd/one.cmd (its failure
    ends the run with a nonzero status): the finished process."""
    with open(os.path.join(cwd, "one.cmd"), "w") as f:
        f.write("set on_failure_script_quits 1\n%s\nquit\n" % cmd)
    return subprocess.run([qorvy, "-source", "one.cmd"], stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          cwd=cwd, timeout=timeout, env=env)


def batch(qorvy, path, flags=(), timeout=120, env=None):
    """qorvy in batch mode on the model at path: the finished process."""
    return subprocess.run([qorvy, "-quiet", *flags, path], capture_output=True, text=True, timeout=timeout,
                          env=env)


@contextlib.contextmanager
def model_file(text):
    """A temporary .smv file holding text, removed afterwards."""
    with tempfile.NamedTemporaryFile("w", suffix=".smv", delete=False) as f:
        f.write(text)
    try:
        yield f.name
    finally:
        os.unlink(f.name)


def bad_end(err, internal=True):
    """Whether a session's error output shows a sanitizer report (or, with
    internal, an internal error)."""
    return "Sanitizer" in err or (internal and "internal error" in err)


class Failures(list):
    """The failed checks of a script, each printed as it is found."""

    def check(self, cond, what):
        if not cond:
            self.append(what)
            print("FAIL:", what)
        return cond

    def session(self, qorvy, cmds, cwd, args=("-int",), internal=True, timeout=600, env=None):
        """The commands typed into qorvy (with args); a sanitizer report or,
        with internal, an internal error fails. (out, err)."""
        p = typed(qorvy, cmds, args, cwd=cwd, timeout=timeout, env=env)
        self.check(not bad_end(p.stderr, internal),
                   ("sanitizer or internal error\n" if internal else "sanitizer report\n") + p.stderr[-3000:])
        return p.stdout, p.stderr

    def result(self, passed=True):
        """The closing line (with the passed count, or the failed count only)
        and the exit status."""
        if passed:
            print("%d passed, %d failed" % (0 if self else 1, len(self)))
        else:
            print("%d failed" % len(self))
        return 1 if self else 0


class Result:
    def __init__(self, ok, out, err):
        self.ok = ok
        self.out = out
        self.err = err


def run(qorvy, lines, cwd=None, timeout=600, stop=True):
    """The script's lines in one session. ok is False when a command
    failed (the session stops at it, unless stop is False)."""
    if not stop:
        # Typed one by one: the session goes on after a failing command.
        p = subprocess.run([qorvy, "-int", "-quiet"], input="\n".join(lines + ["quit"]) + "\n",
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=timeout, cwd=cwd)
        return Result(p.returncode == 0, p.stdout.replace("qorvy > ", ""), p.stderr)
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False, dir=cwd) as f:
        f.write("\n".join(lines) + "\n")
        script = f.name
    try:
        p = subprocess.run([qorvy, "-int", "-quiet"], input=(f"set on_failure_script_quits {1 if stop else 0}\nsource {script}\nquit\n"),
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=timeout, cwd=cwd)
    finally:
        os.unlink(script)
    out = p.stdout.replace("qorvy > ", "")
    ok = "aborting 'source" not in p.stderr and p.returncode == 0
    return Result(ok, out, p.stderr)


def verdicts(text):
    """The verdicts of "-- specification ..." and "-- invariant ..." lines in
    order (a printed formula may span lines), as booleans."""
    out = []
    open_ = False
    for line in text.splitlines():
        if line.startswith("-- specification") or line.startswith("-- invariant"):
            open_ = True
        if open_ and (line.endswith(" is true") or line.endswith(" is false")):
            out.append(line.endswith(" is true"))
            open_ = False
    return out


class Counted:
    """Checks counted as they pass; the failed ones, with their detail (its
    last cut characters), listed at the end (each up to shown characters)."""

    def __init__(self, cut=None, shown=3000):
        self.passed = 0
        self.failed = []
        self.cut = cut
        self.shown = shown

    def check(self, cond, what, detail=""):
        if cond:
            self.passed += 1
        else:
            self.failed.append(what + ("\n" + (detail[-self.cut:] if self.cut else detail) if detail else ""))

    def result(self):
        """Lists the failures, prints the closing line; the exit status."""
        for f in self.failed:
            print("FAIL:", f[:self.shown] if self.shown else f)
        print("%d passed, %d failed" % (self.passed, len(self.failed)))
        return 1 if self.failed else 0
