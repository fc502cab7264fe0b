#!/usr/bin/env python3
"""Reading, printing and executing long traces with the real binary.

A small model (a 4-bit counter stepped by an input, a three-valued phase, an
8-bit word and a define) gets generated XML traces of growing length, written
exactly as the XML plugin writes them. For each length the binary is run once
per phase (model build alone; reading the trace; printing it with plugins 0, 2
and 4; executing it with the BDD complete executor; completing a partial
copy, the counter left out at every other step, with the BDD partial
executor); a phase's time is the processor time of its run minus that of
the build-only run. The cost per
step must stay flat as the length grows.

Answers checked on every length: the trace written back by plugin 4 is the
generated file byte for byte, the trace executes ("N steps performed"), the
partial copy is completed, and a copy with one wrong step is refused.

  trace_bench.py --qorvy build/rel/src/qorvy [--sizes 1000,10000,100000]
"""
import argparse
import os
import random
import resource
import subprocess
import sys
import tempfile

MODEL = """MODULE main
VAR x : 0..15; m : {a, b, c}; w : unsigned word[8];
IVAR i : boolean;
DEFINE d := x + 1;
ASSIGN init(x) := 0; next(x) := i ? (x + 1) mod 16 : x;
init(m) := a; next(m) := case m = a : b; m = b : c; TRUE : a; esac;
init(w) := 0ud8_0; next(w) := w + 0ud8_1;
"""

BUILD = ["read_model -i {model}", "flatten_hierarchy", "encode_variables", "build_model"]


def run_of(steps, seed=1):
    rng = random.Random(seed)
    x, m, w = 0, "a", 0
    states, inputs = [(x, m, w)], [None]
    for _ in range(steps - 1):
        i = rng.random() < 0.5
        x = (x + 1) % 16 if i else x
        m = {"a": "b", "b": "c", "c": "a"}[m]
        w = (w + 1) % 256
        states.append((x, m, w))
        inputs.append(i)
    return states, inputs


def xml(states, inputs, partial=False, wrong_at=None):
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<counter-example type="0" desc="bench" >']
    n = len(states)
    for k, (x, m, w) in enumerate(states):
        if wrong_at == k:
            x = (x + 3) % 16
        out.append("\t<node>")
        out.append('\t\t<state id="%d">' % (k + 1))
        if not (partial and k % 2 == 1):
            out.append('\t\t\t<value variable="x">%d</value>' % x)
        out.append('\t\t\t<value variable="m">%s</value>' % m)
        out.append('\t\t\t<value variable="w">0ud8_%d</value>' % w)
        if not partial:
            out.append('\t\t\t<value variable="d">%d</value>' % (x + 1))
        out.append("\t\t</state>")
        if k + 1 < n:
            out.append('\t\t<input id="%d">' % (k + 2))
            out.append('\t\t\t<value variable="i">%s</value>' % ("TRUE" if inputs[k + 1] else "FALSE"))
            out.append("\t\t</input>")
        out.append("\t</node>")
    out.append("\t<loops> </loops>")
    out.append("</counter-example>")
    return "\n".join(out) + "\n"


def qorvy(binary, commands):
    """The run's processor time (user + system, so that a loaded machine
    does not count), its output and its error stream."""
    script = "\n".join(commands + ["quit"]) + "\n"
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    p = subprocess.run([binary, "-int", "-quiet"], input=script, capture_output=True, text=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return cpu, p.stdout, p.stderr


def best(binary, commands, repeat):
    times, last = [], None
    for _ in range(repeat):
        t, out, err = qorvy(binary, commands)
        times.append(t)
        last = (out, err)
    return min(times), last[0], last[1]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--sizes", default="1000,10000,100000")
    ap.add_argument("--repeat", type=int, default=2)
    args = ap.parse_args()
    work = tempfile.mkdtemp(prefix="qorvy_trace_bench_")
    model = os.path.join(work, "m.smv")
    with open(model, "w") as f:
        f.write(MODEL)
    build = [c.format(model=model) for c in BUILD]
    base, _, _ = best(args.qorvy, build, args.repeat)
    print("model build alone: %.3f s" % base)
    print("%9s %10s %10s %10s %10s %10s %10s   (microseconds per step)" %
          ("steps", "read", "plugin 0", "plugin 2", "plugin 4", "exec bdd", "partial"))
    failed = False
    for n in [int(s) for s in args.sizes.split(",")]:
        states, inputs = run_of(n)
        full = os.path.join(work, "t%d.xml" % n)
        part = os.path.join(work, "p%d.xml" % n)
        wrong = os.path.join(work, "w%d.xml" % n)
        back = os.path.join(work, "b%d.xml" % n)
        with open(full, "w") as f:
            f.write(xml(states, inputs))
        with open(part, "w") as f:
            f.write(xml(states, inputs, partial=True))
        with open(wrong, "w") as f:
            f.write(xml(states, inputs, wrong_at=n // 2))
        read = build + ["read_trace " + full]
        row = []
        t, _, err = best(args.qorvy, read, args.repeat)
        if "Trace is stored at 1 index" not in err:
            print("read failed at %d steps: %s" % (n, err[-300:]))
            failed = True
        row.append(t - base)
        for plugin in (0, 2, 4):
            target = back if plugin == 4 else os.devnull
            t, _, _ = best(args.qorvy, read + ["show_traces -p %d -o %s 1" % (plugin, target)], args.repeat)
            row.append(t - base)
        with open(full) as a, open(back) as b:
            if a.read() != b.read():
                print("the written trace differs from the read one at %d steps" % n)
                failed = True
        t, out, _ = best(args.qorvy, read + ["execute_traces -e bdd 1"], args.repeat)
        if "%d steps performed." % (n - 1) not in out:
            print("execution failed at %d steps: %s" % (n, out[-300:]))
            failed = True
        row.append(t - base)
        t, out, _ = best(args.qorvy, build + ["read_trace " + part, "execute_partial_traces -e bdd 1"], 1)
        if "-- Trace was successfully completed." not in out:
            print("partial execution failed at %d steps: %s" % (n, out[-300:]))
            failed = True
        row.append(t - base)
        _, out, _ = qorvy(args.qorvy, build + ["read_trace " + wrong, "execute_traces -e bdd 1"])
        if "Trace execution failed!" not in out:
            print("a wrong step was accepted at %d steps" % n)
            failed = True
        # The read time is inside every later phase: shown apart.
        per = [row[0]] + [r - row[0] for r in row[1:]]
        print("%9d %s" % (n, " ".join("%10.2f" % (1e6 * max(r, 0.0) / n) for r in per)))
        sys.stdout.flush()
        for p in (full, part, wrong, back):
            if os.path.exists(p):
                os.remove(p)
    os.remove(model)
    os.rmdir(work)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
