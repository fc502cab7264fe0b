"""Runs qorvy command scripts for the regression scripts of the hierarchy
and pattern add-ons: each script is sourced with on_failure_script_quits
set, so a failing command ends the run and is seen as a failure."""
import os
import subprocess
import tempfile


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
