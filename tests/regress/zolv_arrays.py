#!/usr/bin/env python3
"""SMT bounded model checking of array models against their enumerated
twins and the test's own explicit search.

Each random model holds an integer-indexed memory m (array integer of
integer, read at indices 0 and 1 only, elements kept in 0..2) and a
word-indexed array wm (array word[1] of unsigned word[2]) beside small
state variables and an input, updated by guarded writes (single and
nested, at indices that may fall outside the read ones). The same model is
written a second time with every array replaced by one variable per read
index, reads by case splits over the index and writes by guarded updates.

For every invariant: the explicit search over the twin's semantics (done
here, in Python) gives the verdict and the shortest counterexample;
BDD check_invar on the twin must agree, and zolv_check_invar_bmc
-a een-sorensson on the array model must prove the true ones (or leave them
open below the bound) and refute the false ones with a counterexample of
the shortest length. Every array counterexample is read back from its XML
(show_traces -p 4), evaluated here (the first state initial, each step a
transition of the model with its input, the property false at the last
state, a define over reads valued as the reads' sum), replayed by execute_traces -e smt, and, after read_trace of the
XML, executed again and completed by execute_partial_traces -e smt and
-e smt_r from its state variables alone. LTL G properties go through
zolv_check_ltlspec_bmc and BDD check_ltlspec on the twin: a counterexample
within the bound exactly when the twin's verdict is false.

  zolv_arrays.py --qorvy PATH [--models N] [--seed S] [--keep DIR]
"""

import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

K = 8          # een-sorensson bound
IDX = (0, 1)   # read indices of m
VALS = (0, 1, 2)
WIDX = (0, 1)  # word[1] indices of wm
WVALS = (0, 1, 2, 3)

# ---- Expressions --------------------------------------------------------------
# ('c', v) integer constant; ('v', name); ('rd', e) READ(m, e) with e in IDX;
# ('wc', v) word[2] constant; ('wrd', e) READ(wm, e) with e a word[1] index
# expression; ('winc', e) e + 0ud2_1; ('w1', v) word[1] constant;
# ('wsel', cond) cond ? 0ud1_1 : 0ud1_0; ('ite', c, a, b); ('eq', a, b);
# ('lt', a, b); ('and', a, b); ('not', a).


def rint(rng, depth, inp):
    leaves = [('c', rng.choice(VALS)), ('v', 'x'), ('rd', ridx(rng)), ('cnt',)]
    if inp:
        leaves.append(('v', 'i'))
    if depth <= 0 or rng.random() < 0.5:
        return rng.choice(leaves)
    return ('ite', rcond(rng, depth - 1, inp), rint(rng, depth - 1, inp), rint(rng, depth - 1, inp))


def ridx(rng):
    return rng.choice([('c', 0), ('c', 1), ('v', 'y')])


def rwidx(rng):
    return rng.choice([('w1', 0), ('w1', 1), ('wsel', ('eq', ('v', 'y'), ('c', 1)))])


def rword(rng, depth):
    leaves = [('wc', rng.choice(WVALS)), ('wrd', rwidx(rng))]
    if depth <= 0 or rng.random() < 0.5:
        return rng.choice(leaves)
    return ('winc', rword(rng, depth - 1))


def rcond(rng, depth, inp):
    r = rng.random()
    if r < 0.35:
        return ('eq', rint(rng, depth, inp), rint(rng, depth, inp))
    if r < 0.6:
        return ('lt', rint(rng, depth, inp), rint(rng, depth, inp))
    if r < 0.8:
        return ('eq', rword(rng, depth), rword(rng, depth))
    if r < 0.9 and depth > 0:
        return ('and', rcond(rng, depth - 1, inp), rcond(rng, depth - 1, inp))
    return ('not', rcond(rng, max(depth - 1, 0), inp))


def target(rng):
    """!(a & b): a state the model may reach only late, or never."""
    atoms = [('eq', ('v', 'x'), ('c', rng.choice(VALS))), ('eq', ('rd', ridx(rng)), ('c', rng.choice(VALS))),
             ('eq', ('wrd', rwidx(rng)), ('wc', rng.choice(WVALS))), ('eq', ('v', 'y'), ('c', 1))]
    a, b = rng.sample(atoms, 2)
    return ('not', ('and', a, b))


def text(e, twin):
    k = e[0]
    if k == 'c':
        return str(e[1])
    if k == 'cnt':
        return "(x < 2 ? x + 1 : 0)"
    if k == 'v':
        return e[1]
    if k == 'wc':
        return "0ud2_%d" % e[1]
    if k == 'w1':
        return "0ud1_%d" % e[1]
    if k == 'wsel':
        return "(%s ? 0ud1_1 : 0ud1_0)" % text(e[1], twin)
    if k == 'rd':
        if not twin:
            return "READ(m, %s)" % text(e[1], twin)
        i = text(e[1], twin)
        return "(%s = 0 ? m0 : m1)" % i
    if k == 'wrd':
        if not twin:
            return "READ(wm, %s)" % text(e[1], twin)
        return "(%s = 0ud1_0 ? wm0 : wm1)" % text(e[1], twin)
    if k == 'winc':
        return "(%s + 0ud2_1)" % text(e[1], twin)
    if k == 'ite':
        return "(%s ? %s : %s)" % (text(e[1], twin), text(e[2], twin), text(e[3], twin))
    if k == 'eq':
        return "(%s = %s)" % (text(e[1], twin), text(e[2], twin))
    if k == 'lt':
        return "(%s < %s)" % (text(e[1], twin), text(e[2], twin))
    if k == 'and':
        return "(%s & %s)" % (text(e[1], twin), text(e[2], twin))
    if k == 'not':
        return "!%s" % text(e[1], twin)
    raise ValueError(e)


def ev(e, s):
    """Value of e in s: x, y, i, m (dict), wm (dict)."""
    k = e[0]
    if k in ('c', 'wc', 'w1'):
        return e[1]
    if k == 'cnt':
        return s['x'] + 1 if s['x'] < 2 else 0
    if k == 'v':
        return s[e[1]]
    if k == 'wsel':
        return 1 if ev(e[1], s) else 0
    if k == 'rd':
        return s['m'][ev(e[1], s)]
    if k == 'wrd':
        return s['wm'][ev(e[1], s)]
    if k == 'winc':
        return (ev(e[1], s) + 1) % 4
    if k == 'ite':
        return ev(e[2], s) if ev(e[1], s) else ev(e[3], s)
    if k == 'eq':
        return ev(e[1], s) == ev(e[2], s)
    if k == 'lt':
        return ev(e[1], s) < ev(e[2], s)
    if k == 'and':
        return ev(e[1], s) and ev(e[2], s)
    if k == 'not':
        return not ev(e[1], s)
    raise ValueError(e)


# ---- Models ---------------------------------------------------------------------


class Model:
    def __init__(self, rng):
        self.nx = rint(rng, 2, True)
        self.ny = rcond(rng, 1, True)
        # m: a write guarded by a condition, sometimes a second one over it.
        self.mw = [(rng.choice([('c', 0), ('c', 1), ('c', 2), ('v', 'x'), ('v', 'i'), ('v', 'y')]),
                    rint(rng, 1, True)) for _ in range(rng.randint(1, 2))]
        self.mg = rcond(rng, 1, True)
        self.ww = (rwidx(rng), rword(rng, 1))
        self.wg = rcond(rng, 1, True)
        self.m0 = rng.choice([None, 0, 1, 2])  # fixed initial m[0], or free in 0..2
        self.w0 = rng.choice([None, 0, 3])  # fixed initial wm[0], or free
        self.inv = [rcond(rng, 2, False) if rng.random() < 0.4 else target(rng) for _ in range(rng.randint(2, 3))]

    def next_state(self, s, i):
        si = dict(s, i=i)
        m = dict(s['m'])
        if ev(self.mg, si):
            for idx, val in self.mw:
                j = ev(idx, si)
                if j in m:
                    m[j] = ev(val, si)
        wm = dict(s['wm'])
        if ev(self.wg, si):
            wm[ev(self.ww[0], si)] = ev(self.ww[1], si)
        return {'x': ev(self.nx, si), 'y': 1 if ev(self.ny, si) else 0, 'm': m, 'wm': wm}

    def inits(self):
        for m0 in VALS if self.m0 is None else (self.m0,):
            for m1 in VALS:
                for w0 in WVALS if self.w0 is None else (self.w0,):
                    for w1 in WVALS:
                        yield {'x': 0, 'y': 0, 'm': {0: m0, 1: m1}, 'wm': {0: w0, 1: w1}}

    def source(self, twin):
        out = ["MODULE main", "VAR", "  x : 0..2;", "  y : 0..1;"]
        if twin:
            out += ["  m0 : 0..2;", "  m1 : 0..2;", "  wm0 : unsigned word[2];", "  wm1 : unsigned word[2];"]
        else:
            out += ["  m : array integer of integer;", "  wm : array word[1] of unsigned word[2];"]
        out += ["IVAR", "  i : 0..2;"]
        # A define over reads: its value in a trace comes from the SMT
        # evaluator over the array values.
        out += ["DEFINE", "  dsum := %s + %s;" % (text(('rd', ('c', 0)), twin), text(('rd', ('c', 1)), twin))]
        out += ["ASSIGN", "  init(x) := 0;", "  init(y) := 0;",
                "  next(x) := %s;" % text(self.nx, twin),
                "  next(y) := %s ? 1 : 0;" % text(self.ny, twin)]
        g = text(self.mg, twin)
        wg = text(self.wg, twin)
        if twin:
            for j in IDX:
                v = "m%d" % j
                for idx, val in self.mw:
                    v = "(%s = %d ? %s : %s)" % (text(idx, twin), j, text(val, twin), v)
                out.append("  next(m%d) := %s ? %s : m%d;" % (j, g, v, j))
            for j in WIDX:
                out.append("  next(wm%d) := %s & %s = 0ud1_%d ? %s : wm%d;"
                           % (j, wg, text(self.ww[0], twin), j, text(self.ww[1], twin), j))
            if self.m0 is not None:
                out.append("  init(m0) := %d;" % self.m0)
            if self.w0 is not None:
                out.append("  init(wm0) := 0ud2_%d;" % self.w0)
        else:
            w = "m"
            for idx, val in self.mw:
                w = "WRITE(%s, %s, %s)" % (w, text(idx, twin), text(val, twin))
            out.append("  next(m) := %s ? %s : m;" % (g, w))
            out.append("  next(wm) := %s ? WRITE(wm, %s, %s) : wm;"
                       % (wg, text(self.ww[0], twin), text(self.ww[1], twin)))
            first = "READ(m, 0) = %d" % self.m0 if self.m0 is not None else "READ(m, 0) >= 0 & READ(m, 0) <= 2"
            if self.w0 is not None:
                first += " & READ(wm, 0ud1_0) = 0ud2_%d" % self.w0
            out.append("INIT %s & READ(m, 1) >= 0 & READ(m, 1) <= 2" % first)
        for n, p in enumerate(self.inv):
            out.append("INVARSPEC NAME q%d := %s" % (n, text(p, twin)))
        for n, p in enumerate(self.inv):
            out.append("LTLSPEC NAME l%d := G %s" % (n, text(p, twin)))
        return "\n".join(out) + "\n"


def key(s):
    return (s['x'], s['y'], s['m'][0], s['m'][1], s['wm'][0], s['wm'][1])


def shortest(model, p):
    """None when p holds on every reachable state, else the distance of the
    nearest violation."""
    seen = set()
    frontier = []
    for s in model.inits():
        if key(s) not in seen:
            seen.add(key(s))
            frontier.append(s)
    d = 0
    while frontier:
        if any(not ev(p, s) for s in frontier):
            return d
        nxt = []
        for s in frontier:
            for i in VALS:
                t = model.next_state(s, i)
                if key(t) not in seen:
                    seen.add(key(t))
                    nxt.append(t)
        frontier = nxt
        d += 1
    return None


# ---- Traces -----------------------------------------------------------------------

TOKEN = re.compile(r"\s*(WRITE|CONSTARRAY|typeof|0ud\d+_\d+|-?\d+|[A-Za-z_][A-Za-z_0-9]*|[(),])")


def parse_value(txt):
    """An array value of the trace as (default, {index: value}); scalars
    as ints."""
    toks = []
    pos = 0
    while pos < len(txt):
        mt = TOKEN.match(txt, pos)
        if not mt:
            raise ValueError("cannot read value %r" % txt)
        toks.append(mt.group(1))
        pos = mt.end()
        while pos < len(txt) and txt[pos].isspace():
            pos += 1
    it = iter(toks)

    def expect(t):
        got = next(it)
        if got != t:
            raise ValueError("value %r: %r where %r" % (txt, got, t))

    def num(t):
        return int(t.split("_")[1]) if t.startswith("0ud") else int(t)

    def val():
        t = next(it)
        if t == "WRITE":
            expect("(")
            base = val()
            i = val()
            v = val()
            expect(")")
            d, entries = base
            e = dict(entries)
            e[i] = v
            return (d, e)
        if t == "CONSTARRAY":
            expect("(")
            expect("typeof")
            expect("(")
            next(it)
            expect(")")
            expect(",")
            v = val()
            expect(")")
            return (v, {})
        if t == ",":
            return val()
        return num(t)
    r = val()
    return r


def xml_states(xml):
    """The values of a written trace per step; an input carries the id of
    the step it leads into."""
    steps = {}
    for sec in ("state", "input"):
        for sid, blk in re.findall(r"<%s id=\"(\d+)\">(.*?)</%s>" % (sec, sec), xml, re.S):
            vals = steps.setdefault(int(sid) - 1, {})
            for name, v in re.findall(r'<value variable="([^"]+)">(.*?)</value>', blk, re.S):
                vals[name] = v.replace("&#032;", " ")
    loops = re.search(r"<loops>(.*?)</loops>", xml, re.S)
    return [steps[n] for n in sorted(steps)], (loops.group(1).strip() if loops else "")


def as_state(vals):
    def arr(name, keys):
        d, e = parse_value(vals[name])
        return {j: e.get(j, d) for j in keys}
    s = {'x': int(vals['x']), 'y': int(vals['y']), 'm': arr('m', IDX), 'wm': arr('wm', WIDX)}
    # The array value must hold whole: an index beyond the read ones keeps
    # its written value too, which the twin does not see.
    return s


def check_trace(model, p, xml, length):
    """Invariant traces (length given) violate p first at the last state;
    LTL ones (length None) somewhere."""
    steps, _ = xml_states(xml)
    if length is not None and len(steps) != length + 1:
        return "trace of %d states, size %d expected" % (len(steps), length + 1)
    states = [as_state(v) for v in steps]
    if not any(key(states[0]) == key(s) for s in model.inits()):
        return "first state not initial"
    for n, (v, s) in enumerate(zip(steps, states)):
        if length is not None and int(v.get('dsum', -1)) != s['m'][0] + s['m'][1]:
            return "define dsum at state %d is %s, not %d" % (n, v.get('dsum'), s['m'][0] + s['m'][1])
    for n in range(1, len(states)):
        if 'i' not in steps[n]:
            return "no input at step %d" % n
        t = model.next_state(states[n - 1], int(steps[n]['i']))
        if key(t) != key(states[n]):
            return "step %d is not a transition" % n
    if length is None:
        return None if any(not ev(p, s) for s in states) else "no state violates the property"
    for n, s in enumerate(states[:-1]):
        if not ev(p, s):
            return "property false before the last state (state %d)" % n
    if ev(p, states[-1]):
        return "property holds at the last state"
    return None


# ---- Runs -------------------------------------------------------------------------

VERDICT = re.compile(r"^-- invariant .*?\s+is (true|false)[ \t]*$", re.M | re.S)


def run(qorvy, path, cmds, tmp):
    cmd = os.path.join(tmp, "c.cmd")
    with open(cmd, "w") as fh:
        fh.write("\n".join(cmds + ["quit"]) + "\n")
    r = subprocess.run([qorvy, "-quiet", "-source", cmd, path], capture_output=True, text=True, timeout=300)
    return r.returncode, r.stdout, r.stderr


def fail(why, model, keep, *blobs):
    print("FAIL:", why)
    print(model.source(False))
    for b in blobs:
        print(b[-6000:])
    if keep:
        os.makedirs(keep, exist_ok=True)
        with open(os.path.join(keep, "failed.smv"), "w") as fh:
            fh.write(model.source(False))
        with open(os.path.join(keep, "failed_twin.smv"), "w") as fh:
            fh.write(model.source(True))
    sys.exit(1)


def one(rng, qorvy, tmp, index, keep, tally):
    model = Model(rng)
    arr = os.path.join(tmp, "arr%03d.smv" % index)
    twin = os.path.join(tmp, "twin%03d.smv" % index)
    with open(arr, "w") as fh:
        fh.write(model.source(False))
    with open(twin, "w") as fh:
        fh.write(model.source(True))
    want = [shortest(model, p) for p in model.inv]

    # BDD on the twin.
    cmds = ["go"] + ["check_invar -P q%d" % n for n in range(len(model.inv))]
    cmds += ["check_ltlspec -P l%d" % n for n in range(len(model.inv))]
    rc, out, err = run(qorvy, twin, cmds, tmp)
    bdd = VERDICT.findall(out)
    ltl_bdd = re.findall(r"^-- specification .*? is (true|false)[ \t]*$", out, re.M | re.S)
    if rc != 0 or len(bdd) != len(model.inv) or len(ltl_bdd) != len(model.inv):
        fail("BDD run on the twin", model, keep, out, err)
    for n, (w, b) in enumerate(zip(want, bdd)):
        if (w is None) != (b == "true"):
            fail("q%d: BDD on the twin says %s, the search %s" % (n, b, w), model, keep, out)
        if (w is None) != (ltl_bdd[n] == "true"):
            fail("l%d: BDD LTL on the twin says %s, the search %s" % (n, ltl_bdd[n], w), model, keep, out)

    for n, p in enumerate(model.inv):
        xml = os.path.join(tmp, "t%d.xml" % n)
        cmds = ["go_zolv", "zolv_check_invar_bmc -a een-sorensson -k %d -P q%d" % (K, n)]
        w = want[n]
        if w is not None and w <= K:
            cmds += ["show_traces -v -p 4 -o %s 1" % xml, "execute_traces -e smt 1", "read_trace %s" % xml,
                     "execute_traces -e smt 2", "execute_partial_traces -e smt 2",
                     "execute_partial_traces -e smt_r 2"]
        rc, out, err = run(qorvy, arr, cmds, tmp)
        if rc != 0:
            fail("q%d: zolv run failed (%d)" % (n, rc), model, keep, out, err)
        v = VERDICT.findall(out)
        if w is None:
            if v == ["false"]:
                fail("q%d: refuted, but it holds" % n, model, keep, out)
            tally["proved" if v == ["true"] else "open below the bound"] += 1
            continue
        if w > K:
            if v:
                if v != ["false"]:
                    fail("q%d: proved, but false at depth %d" % (n, w), model, keep, out)
            tally["deeper than the bound"] += 1
            continue
        if v != ["false"]:
            fail("q%d: not refuted within %d (shortest %d)" % (n, K, w), model, keep, out)
        with open(xml) as fh:
            written = fh.read()
        why = check_trace(model, p, written, w)
        if why:
            fail("q%d: counterexample: %s" % (n, why), model, keep, out, written)
        done = re.findall(r"-- Trace execution completed succesfully\((\d+) steps performed\)\.", out)
        if done != [str(w), str(w)]:
            fail("q%d: execute_traces -e smt on the trace and its XML: %s" % (n, done), model, keep, out, err)
        if "-- Trace was successfully completed." not in out or "-- Trace was succesfully completed." not in out:
            fail("q%d: partial execution of the read trace" % n, model, keep, out, err)
        tally["refuted"] += 1

    # LTL: G p is refuted within the bound exactly when a violation is at
    # most K deep (a finite prefix witnesses F !p); each trace is a path of
    # the model reaching a violation.
    cmds = ["go_zolv"]
    for n in range(len(model.inv)):
        cmds += ["zolv_check_ltlspec_bmc -k %d -P l%d" % (K, n),
                 "show_traces -p 4 -o %s" % os.path.join(tmp, "l%d.xml" % n)]
    cmds.append("show_property")
    for n in range(len(model.inv)):
        x = os.path.join(tmp, "l%d.xml" % n)
        if os.path.exists(x):
            os.unlink(x)
    rc, out, err = run(qorvy, arr, cmds, tmp)
    status = dict((name, st) for st, name in re.findall(r"^\s*\[LTL\s+(\w+)\s+\S+\s+(l\d+)\]", out, re.M))
    if rc != 0 or len(status) != len(model.inv):
        fail("zolv LTL run failed", model, keep, out, err)
    for n, p in enumerate(model.inv):
        w = want[n]
        refuted = status["l%d" % n] == "False"
        if refuted != (w is not None and w <= K):
            fail("l%d: LTL status %s, shortest violation %s" % (n, status["l%d" % n], w), model, keep, out)
        if refuted:
            with open(os.path.join(tmp, "l%d.xml" % n)) as fh:
                written = fh.read()
            why = check_trace(model, p, written, None)
            if why:
                fail("l%d: counterexample: %s" % (n, why), model, keep, out, written)
            tally["LTL refuted"] += 1
    tally["models"] += 1


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--models", type=int, default=6)
    ap.add_argument("--seed", type=int, default=95)
    ap.add_argument("--keep")
    a = ap.parse_args()
    n = a.models * (8 if os.environ.get("QORVY_SWEEPS") == "1" else 1)
    rng = random.Random(a.seed)
    tally = {k: 0 for k in ("models", "proved", "open below the bound", "refuted", "deeper than the bound",
                                       "LTL refuted")}
    tmp = tempfile.mkdtemp(prefix="zolv_arrays_")
    try:
        for index in range(n):
            one(rng, a.qorvy, tmp, index, a.keep, tally)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print(", ".join("%s %d" % kv for kv in tally.items()))
    if tally["refuted"] == 0 or tally["proved"] == 0:
        print("FAIL: the models exercised no proof or no refutation")
        sys.exit(1)
    print("%d passed, 0 failed" % tally["models"])


if __name__ == "__main__":
    main()
