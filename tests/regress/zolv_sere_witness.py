#!/usr/bin/env python3
"""SERE witnesses on a model over integer, word and Boolean variables,
checked by the test's own evaluators.

The model: i counts 0, 1, 2, ...; w steps by 2 modulo 8; b is free and x
free within 0..5. For each sequence (elements over i, w and b,
concatenation, fusion, [*], [*n], their unions for n..m and the range [*n:m], |, &&), zolv_check_sere_bmc -k 8 must
print "-- no witness found with bound m" for every m below the length of
the shortest matching path of the model (an enumeration of the paths over
b), then the witness; the witness, read back with show_traces -v, is an
execution by the test's model evaluator (i, w and x at their initial values
first, each step i + 1 and w + 2 mod 8, x within 0..5) and matches the
sequence from its first state to its last by the test's SERE evaluator (a
direct reading of the bounded semantics); the SMT trace executor accepts it.
A sequence with no matching path within the bound gets no witness. The
repetitions the encoding does not say ([=n], [->n], [+]) are refused with
one refusal and no other line about them.

  zolv_sere_witness.py --qorvy PATH
"""

import argparse
import itertools
import os
import re
import shutil
import subprocess
import sys
import tempfile

K = 8
MODEL = """MODULE main
VAR i : integer; x : 0..5; b : boolean; w : unsigned word[3];
ASSIGN init(i) := 0; next(i) := i + 1; init(x) := 0;
  init(w) := 0ud3_0; next(w) := w + 0ud3_2;
"""


def el(text, f):
    return ("el", text, f)


def i_is(n):
    return el("i = %d" % n, lambda s: s["i"] == n)


B = el("b", lambda s: s["b"])
NB = el("!b", lambda s: not s["b"])
ANY = el("TRUE", lambda s: True)


def w_is(n):
    return el("w = 0ud3_%d" % n, lambda s: s["w"] == n)


def text(x):
    op = x[0]
    if op == "el":
        return x[1]
    if op == "star":
        return "{%s}[*]" % text(x[1])
    if op == "rep":
        # The front end takes fixed counts only: a range is their union.
        return " | ".join("{{%s}[*%d]}" % (text(x[1]), n) for n in range(x[2], x[3] + 1))
    if op == "range":
        return "{%s}[*%d:%d]" % (text(x[1]), x[2], x[3])
    if op == "cat":
        return "{%s} ; {%s}" % (text(x[1]), text(x[2]))
    sym = {"fuse": ":", "or": "|", "and2": "&&"}[op]
    return "{%s} %s {%s}" % (text(x[1]), sym, text(x[2]))


def matches(x, path, i, j, memo):
    """Whether the states path[i:j] match x."""
    key = (id(x), i, j)
    if key in memo:
        return memo[key]
    op = x[0]
    if op == "el":
        r = j == i + 1 and x[2](path[i])
    elif op == "cat":
        r = any(matches(x[1], path, i, m, memo) and matches(x[2], path, m, j, memo) for m in range(i, j + 1))
    elif op == "fuse":
        r = any(matches(x[1], path, i, m, memo) and matches(x[2], path, m - 1, j, memo) for m in range(i + 1, j + 1))
    elif op == "star":
        r = i == j or any(matches(x[1], path, i, m, memo) and matches(x, path, m, j, memo)
                          for m in range(i + 1, j + 1))
    elif op in ("rep", "range"):
        r = reps(x[1], path, i, j, x[2], x[3], memo)
    elif op == "or":
        r = matches(x[1], path, i, j, memo) or matches(x[2], path, i, j, memo)
    else:
        r = matches(x[1], path, i, j, memo) and matches(x[2], path, i, j, memo)
    memo[key] = r
    return r


def reps(x, path, i, j, lo, hi, memo):
    if hi == 0:
        return i == j
    if lo == 0 and i == j:
        return True
    return any(matches(x, path, i, m, memo) and reps(x, path, m, j, max(lo - 1, 0), hi - 1, memo)
               for m in range(i, j + 1) if not (m == i and lo == 0))


def state(t, b):
    return {"i": t, "w": (2 * t) % 8, "b": b, "x": 0}


def shortest(x):
    for n in range(1, K + 1):
        for bs in itertools.product([False, True], repeat=n):
            if matches(x, [state(t, bs[t]) for t in range(n)], 0, n, {}):
                return n
    return None


SEQS = [
    ("cat", i_is(0), ("cat", i_is(1), ("cat", ("star", ANY), i_is(5)))),
    ("cat", ("rep", B, 2, 3), i_is(3)),
    ("cat", ("rep", B, 2, 3), i_is(2)),
    ("fuse", ("cat", i_is(0), i_is(1)), ("cat", i_is(1), w_is(4))),
    ("and2", ("cat", ("star", ANY), i_is(2)), ("cat", B, ("star", ANY))),
    ("cat", B, ("cat", NB, ("cat", B, w_is(6)))),
    ("or", ("cat", w_is(0), ("cat", ANY, w_is(6))), ("cat", ("rep", NB, 3, 3), i_is(3))),
    ("and2", ("cat", ("star", B), w_is(0)), ("cat", i_is(0), ("star", ANY))),
    ("fuse", ("star", NB), ("cat", i_is(6), B)),
    ("cat", i_is(0), i_is(2)),
    ("and2", ("cat", i_is(0), ANY), ("cat", ANY, ("cat", ANY, ANY))),
    ("cat", ("range", B, 2, 3), i_is(3)),
    ("cat", ("range", B, 2, 3), i_is(2)),
    ("cat", i_is(0), ("cat", ("range", ANY, 2, 4), w_is(6))),
    ("fuse", ("range", ("cat", NB, B), 1, 2), ("cat", B, i_is(4))),
]

STATE = re.compile(r"^  -> State: \d+\.\d+ <-$", re.M)
VAL = re.compile(r"^    (\w+) = (\S+)$", re.M)
DONE = re.compile(r"Trace execution completed succesfully\((\d+) steps performed\)")


REFUSED = ["b[=2]", "b[->2]", "b[+]", "b[->]", "i = 1; b[=1]", "{b[->2]} | {i = 0}"]


def value(v):
    if v in ("TRUE", "FALSE"):
        return v == "TRUE"
    m = re.match(r"^0ud3_(\d+)$", v)
    return int(m.group(1)) if m else int(v)


def run(qorvy, tmp, lines):
    path = os.path.join(tmp, "m.smv")
    with open(path, "w") as fh:
        fh.write(MODEL)
    cmd = os.path.join(tmp, "c.cmd")
    with open(cmd, "w") as fh:
        fh.write("\n".join(lines + ["quit"]) + "\n")
    return subprocess.run([qorvy, "-quiet", "-source", cmd, path], capture_output=True, text=True, timeout=300,
                          stdin=subprocess.DEVNULL)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    a = ap.parse_args()
    tmp = tempfile.mkdtemp(prefix="zolv_sere_witness")
    try:
        lines = ["go_zolv"]
        for n, x in enumerate(SEQS):
            lines += ["echo @@ %d" % n, 'zolv_check_sere_bmc -k %d -p "sequence {%s}"' % (K, text(x))]
        lines += ["echo @@ end"]
        p = run(a.qorvy, tmp, lines)
        parts = re.split(r"^@@ ", p.stdout, flags=re.M)[1:]
        if p.returncode != 0 or len(parts) != len(SEQS) + 1:
            print("exit %d, %d outputs\n%s\n%s" % (p.returncode, len(parts), p.stdout[-3000:], p.stderr[-2000:]))
            print("0 passed, 1 failed")
            return 1
        failures, witnesses = [], []
        for n, (x, out) in enumerate(zip(SEQS, parts)):
            want = shortest(x)
            bounds = [int(b) for b in re.findall(r"no witness found with bound (\d+)", out)]
            found = "is true" in out
            if found != (want is not None):
                failures.append("%s: witness %s, the enumeration's shortest %s" % (text(x), found, want))
            elif found and bounds != list(range(want)):
                failures.append("%s: bounds without witness %s, shortest witness %d" % (text(x), bounds, want))
            elif not found and bounds != list(range(K + 1)):
                failures.append("%s: no witness, bounds %s" % (text(x), bounds))
            if found:
                witnesses.append((n, want))
        lines2 = lines[:-1]
        for t, (n, _) in enumerate(witnesses):
            lines2 += ["echo @@ trace %d" % t, "execute_traces -e smt %d" % (t + 1), "show_traces -v %d" % (t + 1)]
        p2 = run(a.qorvy, tmp, lines2)
        tparts = re.split(r"^@@ trace \d+", p2.stdout, flags=re.M)[1:]
        if len(tparts) != len(witnesses):
            failures.append("%d trace outputs of %d\n%s" % (len(tparts), len(witnesses), p2.stderr[-2000:]))
        for (n, want), out in zip(witnesses, tparts):
            x = SEQS[n]
            if DONE.findall(out) != [str(want - 1)]:
                failures.append("%s: the SMT executor says %s" % (text(x), DONE.findall(out)))
            shown = out.split("Trace Type:", 1)[-1]
            path = []
            for chunk in STATE.split(shown)[1:]:
                path.append(dict((k, value(v)) for k, v in VAL.findall(chunk)))
            if len(path) != want or any(set(s) != {"i", "x", "b", "w"} for s in path):
                failures.append("%s: %d states of %d, or a state without every variable" % (text(x), len(path), want))
                continue
            first = path[0]
            ok = first["i"] == 0 and first["x"] == 0 and first["w"] == 0
            for s, t in zip(path, path[1:]):
                ok = ok and t["i"] == s["i"] + 1 and t["w"] == (s["w"] + 2) % 8 and 0 <= t["x"] <= 5
            if not ok:
                failures.append("%s: the witness is not an execution: %s" % (text(x), path))
            elif not matches(x, path, 0, len(path), {}):
                failures.append("%s: the witness does not match: %s" % (text(x), path))
        # Repetitions the encoding cannot say: the refusal alone, once, and
        # no witness.
        refusal = "\nThe encoding of the sere failed,\nthe sere contains some not expected operators\n"
        for x in REFUSED:
            p = run(a.qorvy, tmp, ["go_zolv", 'zolv_check_sere_bmc -k 3 -p "sequence {%s}"' % x])
            if "is true" in p.stdout or p.stderr.count(refusal) != 1 or "not handled expression" in p.stderr:
                failures.append("%s: not one refusal line\n%s" % (x, p.stderr[-1500:]))
        for f in failures:
            print("FAIL " + f)
        print("%d sequences, %d witnesses checked" % (len(SEQS), len(witnesses)))
        checked = len(SEQS) + len(REFUSED)
        print("%d passed, %d failed" % (checked - len(failures), len(failures)))
        return 1 if failures else 0
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
