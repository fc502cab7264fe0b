#!/usr/bin/env python3
"""LTL formulas from the literature checked on small models.

Each formula of the data set's lists (Spot syntax: G F X U R W M, ! & | ->
<->, juxtaposed operators such as XFg) is read, its atoms are made DEFINEs
over three state bits of a random small model (with an input and, at times,
a justice constraint), and the batch verdicts of qorvy (BDD, and bounded
model checking where it is complete and sound) are compared with the
tableau evaluation of road_enum.py.

  ltl_literature.py --qorvy PATH [--data DIR] [--seed S] [--models-per-formula N] [--stride N]

Skipped (77) when the formula lists are absent.
"""

import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import road_enum as R  # noqa: E402
from shared_data import shared_data  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_DATA = shared_data("ltl-formulas")

TOKEN = re.compile(r"\s*(<->|->|&&|\|\||[!~&|()]|[XFGURWM](?![a-z0-9_])|[XFG](?=[a-zA-Z(!~])|true|false|[a-z][a-z0-9_]*|[01])")


def tokens(text):
    out, pos = [], 0
    text = text.strip()
    while pos < len(text):
        m = TOKEN.match(text, pos)
        if not m:
            raise ValueError("cannot read %r at %d" % (text, pos))
        out.append(m.group(1))
        pos = m.end()
    return out


class Parser:
    """Precedence, loosest first: <->, ->, |, &, binary temporal, unary."""

    def __init__(self, text):
        self.t = tokens(text)
        self.i = 0

    def peek(self):
        return self.t[self.i] if self.i < len(self.t) else None

    def take(self):
        self.i += 1
        return self.t[self.i - 1]

    def parse(self):
        f = self.iff()
        if self.peek() is not None:
            raise ValueError("trailing %r" % self.peek())
        return f

    def iff(self):
        f = self.imp()
        while self.peek() == "<->":
            self.take()
            g = self.imp()
            f = ("and", ("imp", f, g), ("imp", g, f))
        return f

    def imp(self):
        f = self.disj()
        if self.peek() == "->":
            self.take()
            return ("imp", f, self.imp())
        return f

    def disj(self):
        f = self.conj()
        while self.peek() in ("|", "||"):
            self.take()
            f = ("or", f, self.conj())
        return f

    def conj(self):
        f = self.temporal()
        while self.peek() in ("&", "&&"):
            self.take()
            f = ("and", f, self.temporal())
        return f

    def temporal(self):
        f = self.unary()
        while self.peek() in ("U", "R", "W", "M"):
            op = self.take()
            g = self.unary()
            if op == "U":
                f = ("U", f, g)
            elif op == "R":
                f = ("V", f, g)
            elif op == "W":
                f = ("or", ("U", f, g), ("G", f))
            else:
                f = ("U", g, ("and", f, g))
        return f

    def unary(self):
        t = self.take()
        if t in ("!", "~"):
            return ("not", self.unary())
        if t in ("X", "F", "G"):
            return (t, self.unary())
        if t == "(":
            f = self.iff()
            if self.take() != ")":
                raise ValueError("missing )")
            return f
        if t in ("true", "1"):
            return ("atom", ("const", R.BOOL, True))
        if t in ("false", "0"):
            return ("atom", ("const", R.BOOL, False))
        return ("atom", ("name", t))


def atoms_of(f, out):
    if f[0] == "atom":
        if f[1][0] == "name" and f[1][1] not in out:
            out.append(f[1][1])
        return
    for x in f[1:]:
        atoms_of(x, out)


def text_of(f):
    k = f[0]
    if k == "atom":
        return f[1][1] if f[1][0] == "name" else ("TRUE" if f[1][2] else "FALSE")
    if k == "not":
        return "!(%s)" % text_of(f[1])
    if k in ("and", "or", "imp"):
        return "(%s %s %s)" % (text_of(f[1]), R.SYM[k], text_of(f[2]))
    if k in ("U", "V"):
        return "(%s %s %s)" % (text_of(f[1]), k, text_of(f[2]))
    return "(%s %s)" % (k, text_of(f[1]))


def to_flat(f):
    if f[0] == "atom":
        return ("atom", ("fdef", f[1][1])) if f[1][0] == "name" else f
    return (f[0],) + tuple(to_flat(x) for x in f[1:])


def rand_model(rng, atoms):
    """Three state bits and an input; the atoms are DEFINEs over the bits."""
    scope = R.Scope()
    for v in ("x0", "x1", "x2"):
        scope.names[v] = ("var", R.BOOL)
    in_scope = R.Scope()
    in_scope.names.update(scope.names)
    in_scope.names["i"] = ("input", R.BOOL)
    flat = R.Flat()
    for v in ("x0", "x1", "x2"):
        flat.state[v] = R.BOOL
    flat.inputs["i"] = R.BOOL
    env = {v: ("fvar", v) for v in ("x0", "x1", "x2", "i")}
    lines = ["MODULE main", "IVAR", "  i : boolean;", "VAR"] + ["  %s : boolean;" % v for v in ("x0", "x1", "x2")]
    lines.append("ASSIGN")
    for v in ("x0", "x1", "x2"):
        if rng.random() < 0.6:
            # Initial values over constants only: no assignment cycles.
            e = R.gen(rng, R.Scope(), R.BOOL, 1, ("var",))
            lines.append("  init(%s) := %s;" % (v, R.etext(e)))
            flat.assigns.append(("init", v, R.subst(e, env)))
        e = R.gen(rng, in_scope, R.BOOL, 2, ("var", "input"))
        lines.append("  next(%s) := %s;" % (v, R.etext(e)))
        flat.assigns.append(("next", v, R.subst(e, env)))
    if atoms:
        lines.append("DEFINE")
    for a in atoms:
        e = R.gen(rng, scope, R.BOOL, 2, ("var",))
        lines.append("  %s := %s;" % (a, R.etext(e)))
        flat.defines[a] = R.subst(e, env)
    if rng.random() < 0.3:
        e = R.gen(rng, scope, R.BOOL, 1, ("var",))
        lines.append("JUSTICE %s" % R.etext(e))
        flat.justice.append(R.subst(e, env))
    return lines, flat


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--data", default=DEFAULT_DATA)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--models-per-formula", type=int, default=1)
    ap.add_argument("--stride", type=int, default=1, help="check every n-th formula only")
    a = ap.parse_args()
    if not os.path.isdir(a.data):
        print("skipped: no formula lists at %s" % a.data)
        return 77
    formulas = []
    for name in sorted(os.listdir(a.data)):
        if name.endswith(".ltl"):
            with open(os.path.join(a.data, name)) as fh:
                formulas += [(name, line.strip()) for line in fh if line.strip()]
    rng = random.Random(a.seed)
    tmp = tempfile.mkdtemp(prefix="ltl_literature.")
    checked = 0
    for n, (src_name, text) in enumerate(formulas):
        f = Parser(text).parse()
        if n % a.stride:
            continue
        atoms = []
        atoms_of(f, atoms)
        el = []
        R.elementary(R.ltl_core(to_flat(f)), el)
        for j in range(a.models_per_formula):
            lines, flat = rand_model(rng, atoms)
            lines.append("LTLSPEC %s" % text_of(f))
            path = os.path.join(tmp, "f%03d_%d.smv" % (n, j))
            with open(path, "w") as fh:
                fh.write("\n".join(lines) + "\n")
            g = R.Graph(flat)
            want = g.ltl_holds(R.ltl_core(to_flat(f)))
            p, err = R.run(a.qorvy, path, [])
            got = R.verdicts(p.stdout) if p else []
            if err or p.returncode != 0 or len(got) != 1 or got[0][2] != want:
                print("DISAGREEMENT on %s (%s: %s): expected %s, got %s\n%s\n%s" %
                      (path, src_name, text, want, err or got, "\n".join(lines), p.stderr[-1500:] if p else ""))
                return 1
            if not flat.justice and g.deadlock_free():
                k = min(2 * len(g.reach) * 2 ** len(el) + 2, 20)
                p, err = R.run(a.qorvy, path, ["-bmc", "-bmc_length", str(k)])
                segs = R.bmc_segments(p.stdout, k) if p else []
                if err or p.returncode != 0 or len(segs) != 1 or (want and not segs[0]):
                    print("DISAGREEMENT with -bmc on %s (%s): expected %s, got %s\n%s" %
                          (path, text, want, err or segs, "\n".join(lines)))
                    return 1
            checked += 1
    shutil.rmtree(tmp, ignore_errors=True)
    print("%d formulas read, %d models agree" % (len(formulas), checked))
    return 0


if __name__ == "__main__":
    sys.exit(main())
