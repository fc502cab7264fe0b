#!/usr/bin/env python3
"""Time of the model writers and reports as the model grows.

Usage: writers_scale.py QORVY [N ...]   (default sizes 1000 10000 100000)

For each N a flat model of N instances of a small module (two variables, a
define, three assignments) is read and flattened (not timed), then each
command runs once with its output to /dev/null and the shell's own "time"
command reports its elapsed time. The ratio column is the time divided by
the time at the previous size, divided by the size ratio: 1.0 is linear.
"""
import os
import re
import subprocess
import sys
import tempfile

COMMANDS = [
    "write_flat_model -o /dev/null",
    "write_flat_model -A -m -o /dev/null",
    "write_flat_model_udg -o /dev/null",
    "show_vars -o /dev/null",
    "write_coi_model -C -o /dev/null",
]
ELAPSE = re.compile(r"elapse: ([0-9.]+) seconds")


def model(n):
    text = ["MODULE cell(left)\nVAR x : boolean; s : {idle, busy, done};\nDEFINE d := x & left;\n"
            "ASSIGN\n  init(x) := FALSE;\n  next(x) := !left | d;\n"
            "  next(s) := case d : busy; x : done; TRUE : idle; esac;\n",
            "MODULE main\nVAR\n  c0 : cell(TRUE);\n"]
    text += ["  c%d : cell(c%d.x);\n" % (i, i - 1) for i in range(1, n)]
    text.append("INVARSPEC c0.x | !c0.x\n")
    return "".join(text)


def measure(qorvy, n, tmp):
    path = os.path.join(tmp, "chain%d.smv" % n)
    with open(path, "w") as f:
        f.write(model(n))
    lines = ["read_model -i %s" % path, "flatten_hierarchy", "time"]
    for c in COMMANDS:
        lines += [c, "time"]
    lines.append("quit")
    out = subprocess.run([qorvy, "-int", "-quiet"], input="\n".join(lines) + "\n", capture_output=True,
                         text=True).stdout
    times = [float(t) for t in ELAPSE.findall(out)]
    if len(times) != len(COMMANDS) + 1:
        raise RuntimeError("size %d: %d timings in\n%s" % (n, len(times), out[-2000:]))
    return times[1:]


def main():
    qorvy = sys.argv[1]
    sizes = [int(a) for a in sys.argv[2:]] or [1000, 10000, 100000]
    prev = None
    with tempfile.TemporaryDirectory() as tmp:
        for n in sizes:
            times = measure(qorvy, n, tmp)
            for c, t, k in zip(COMMANDS, times, range(len(COMMANDS))):
                ratio = ""
                if prev is not None and prev[1][k] > 0:
                    ratio = "%.2f" % (t / prev[1][k] / (n / prev[0]))
                print("%-36s N=%-7d %8.2f s  %s" % (c, n, t, ratio))
            prev = (n, times)
            sys.stdout.flush()


if __name__ == "__main__":
    main()
