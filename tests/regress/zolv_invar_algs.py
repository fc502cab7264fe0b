#!/usr/bin/env python3
"""The SMT invariant algorithms against each other, BDDs and explicit
enumeration on the random finite models of road_enum.py.

Per model (n states): every invariant goes through zolv_check_invar_bmc
with -a dual, -a zigzag, -a falsification -i -K 1 and -K 3 (k = n + 1),
-a een-sorensson, -a interpolants and -a interp_seq (k = 10), and through
BDD check_invar. With k above the number of states dual proves exactly
the invariants that hold on the explicit graph (zigzag keeps only the new
frame distinct from the earlier ones, which the bad frame already is, so
it is plain k-induction: it may stay open on a loop of good unreachable
states, but never disagrees); every algorithm
refutes exactly the false ones; dual, zigzag and -K 1 report the
breadth-first distance as the size, -K 3 the last frame of the window that
holds it; every counterexample is accepted by execute_traces -e bdd and
-e smt and by the explicit graph (each state reachable in one step from the
previous). The interpolation algorithms may leave a property open (their
"no counterexample or proof found ... up to" lines) but never disagree.

Integer models besides: integer variables confined by INVAR to a small
range (next values guarded to stay in it), INIT with disequalities, a
Boolean input; each is written a second time with the ranges as enumerated
types. Every algorithm runs on the integer model, BDD check_invar on the
twin, and all agree with the test's own enumeration; every counterexample
replays with execute_traces -e smt and, read back from show_traces -v,
starts in an initial state, takes a step of the model at each state and
reaches a violation of the property.

  zolv_invar_algs.py --qorvy PATH [--models N] [--seed S]
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import road_enum as R  # noqa: E402
import zolv_enum as Z  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
from sweep import sweep  # noqa: E402

TALLY = {}
ALGS = [("dual", "-a dual"), ("zigzag", "-a zigzag"), ("inc1", "-a falsification -i -K 1"),
        ("inc3", "-a falsification -i -K 3"), ("es", "-a een-sorensson"),
        ("itp", "-a interpolants"), ("seq", "-a interp_seq")]
COMPLETE = {"dual", "es"}
SIZE = re.compile(r"^-- invariant .*? is false, a counter-example of size (\d+) exists", re.M | re.S)
TRUE = re.compile(r"^-- invariant .*? is true\.?[ \t]*$", re.M | re.S)
FALSE = re.compile(r"^-- invariant .*? is false", re.M | re.S)
STATE = re.compile(r"^  -> State: (\d+)\.(\d+) <-$", re.M)
DONE = re.compile(r"Trace execution completed succesfully\((\d+) steps performed\)|"
                  r"Trace \d+ execution completed successfully\.\n(\d+) steps performed")


def tally(key):
    TALLY[key] = TALLY.get(key, 0) + 1


def window_end(dist, K, k):
    c = (dist // K) * K
    return min(c + K - 1, k)


def one(rng, qorvy, tmp, index):
    src, flat, env, inv, ltl = Z.model(rng)
    path = os.path.join(tmp, "a%03d.smv" % index)
    with open(path, "w") as fh:
        fh.write(src)
    g = R.Graph(flat)
    if not g.init:
        tally("no initial state")
        return None
    n = len(g.states)
    if n > 24:
        tally("too many states")
        return None
    want = [(g.invar_holds(R.subst(e, env)), Z.shortest(g, R.subst(e, env))) for e in inv]
    # Native words on every other model; the interpolation algorithms refuse
    # word models then (no interpolants of bit-vector atoms).
    words = "1" if index % 2 else "0"
    algs = [a for a in ALGS if not (words == "1" and "word" in src and a[0] in ("itp", "seq"))]
    lines = ["set zolv_native_word_support %s" % words, "go_zolv", "build_model"]
    runs = []
    for i, e in enumerate(inv):
        text = R.etext(e)
        for name, sw in algs:
            k = 10 if name in ("itp", "seq") else n + 1
            lines += ["echo @@ %d %s" % (i, name), 'zolv_check_invar_bmc %s -k %d -p "%s"' % (sw, k, text)]
            runs.append((i, name, k))
        lines += ["echo @@ %d bdd" % i, 'check_invar -p "%s"' % text]
    lines += ["echo @@ end"]
    p = Z.run(qorvy, tmp, path, lines)

    def bad(why, out=None):
        print("DISAGREEMENT on %s: %s\n%s\n--- out\n%s\n--- err\n%s" %
              (path, why, src, (out or p.stdout)[-4000:], p.stderr[-3000:]))
        return "fail"

    if "operator is only supported among words" in p.stderr:
        tally("refused integer mod")
        return None
    if p.returncode != 0:
        return bad("exit %d" % p.returncode)
    parts = re.split(r"^@@ ", p.stdout, flags=re.M)[1:]
    if len(parts) != len(runs) + len(inv) + 1:
        return bad("%d command outputs of %d" % (len(parts), len(runs) + len(inv) + 1))
    traces = []  # (trace number, expected frames, run)
    number = 0
    pos = 0
    for i, e in enumerate(inv):
        holds, dist = want[i]
        for name, sw in algs:
            out = parts[pos].split("\n", 1)[1]
            pos += 1
            k = 10 if name in ("itp", "seq") else n + 1
            t, f = bool(TRUE.search(out)), bool(FALSE.search(out))
            if t and not holds:
                return bad("invariant %d: %s proves a false invariant" % (i, name))
            if f and holds:
                return bad("invariant %d: %s refutes a true invariant" % (i, name))
            if name in COMPLETE and holds and not t and name != "es":
                return bad("invariant %d: %s does not prove it with k = %d" % (i, name, k))
            # A window of K frames needs a path through all of them: with
            # deadlocks -K 3 may miss a violation (it never claims truth).
            if not holds and name not in ("seq", "itp") and not f and (name != "inc3" or g.deadlock_free()):
                return bad("invariant %d: %s does not refute it" % (i, name))
            if not holds and (name in ("itp", "seq")) and not f and "up to" not in out:
                return bad("invariant %d: %s gives neither verdict nor bound line" % (i, name))
            if f:
                m = SIZE.search(out)
                size = int(m.group(1)) if m else None
                expect = {"dual": dist, "zigzag": dist, "inc1": dist, "inc3": window_end(dist, 3, k),
                          "es": None, "itp": max(dist, 1), "seq": dist}[name]
                if expect is not None and size != expect:
                    return bad("invariant %d: %s reports size %s, expected %d" % (i, name, size, expect))
                number += 1
                frames = {"inc3": window_end(dist, 3, k)}.get(name, dist)
                traces.append((number, frames, name, i))
            tally("%s %s" % (name, "proved" if t else "refuted" if f else "open"))
        out = parts[pos]
        pos += 1
        if ("is true" in out) != holds:
            return bad("invariant %d: BDD says %s, explicit %s" % (i, "is true" in out, holds))
        if not holds:
            number += 1  # the BDD counterexample
    if not traces:
        return None
    def replay(engines):
        lines2 = lines[:-1]
        for number, _, _, _ in traces:
            lines2 += ["echo @@ trace %d" % number] + ["execute_traces -e %s %d" % (e, number) for e in engines] + \
                ["show_traces -v %d" % number]
        return Z.run(qorvy, tmp, path, lines2)

    engines = ("bdd", "smt")
    p2 = replay(engines)
    # The SMT executor evaluates every define of the trace: an integer mod
    # among them, outside the checked cone, is refused there (as by the
    # checks). The BDD executor and the walk still judge every trace.
    if "operator is only supported among words" in p2.stderr:
        tally("SMT replay refused integer mod")
        engines = ("bdd",)
        p2 = replay(engines)
    tparts = re.split(r"^@@ trace ", p2.stdout, flags=re.M)[1:]
    if len(tparts) != len(traces):
        return bad("%d trace outputs of %d" % (len(tparts), len(traces)), p2.stdout)
    for (number, frames, name, i), out in zip(traces, tparts):
        done = ["".join(m) for m in DONE.findall(out)]
        if done != [str(frames)] * len(engines):
            return bad("trace %d of %s (invariant %d): executors %s say %s, expected %d steps each" %
                       (number, name, i, "/".join(engines), done, frames), p2.stdout)
        tally("traces replayed")
        why = walk_graph(g, flat, out, R.subst(inv[i], env), frames)
        if why is not None:
            return bad("trace %d of %s (invariant %d): %s" % (number, name, i, why), p2.stdout)
        tally("traces walked on the explicit graph")
    return None


def trace_value(t, text):
    k = t[0]
    if k == "bool":
        return {"TRUE": True, "FALSE": False}.get(text)
    if k == "range":
        return int(text) if re.match(r"^-?\d+$", text) else None
    if k == "enum":
        return text
    m = re.match(r"^(-?)0[us]d\d+_(\d+)$", text)
    return (-1 if m.group(1) else 1) * int(m.group(2)) if m else None


def walk_graph(g, flat, out, e, frames):
    """None when the trace of show_traces -v in out is a path of the explicit
    graph from an initial state, of frames + 1 states, that reaches a state
    violating e; else why not."""
    shown = out.split("Trace Type:", 1)[-1]
    chunks = re.split(r"^  -> (?:State|Input): \d+\.\d+ <-$", shown, flags=re.M)[1:]
    path = []
    for chunk in chunks:
        vals = dict(re.findall(r"^    (\S+) = (\S+)$", chunk, re.M))
        if not any(n in vals for n in g.names):
            continue  # an input block
        st = {}
        for n in g.names:
            v = trace_value(flat.state[n], vals.get(n, ""))
            if v is None:
                return "no readable value of %s" % n
            st[n] = v
        try:
            path.append(g.states.index(st))
        except ValueError:
            return "state %s is not a state of the model" % st
    if len(path) != frames + 1:
        return "%d states, expected %d" % (len(path), frames + 1)
    if path[0] not in g.init:
        return "the first state is not initial"
    for a, b in zip(path, path[1:]):
        if b not in g.succ[a]:
            return "no step from state %d to state %d" % (a, b)
    if all(g.holds_at(e, a) for a in path):
        return "no state violates the invariant"
    return None


# ---- Integer models and their enumerated twins -------------------------------------------------

LO, HI = -2, 2
TRACE_VAL = re.compile(r"^    (\w+) = (-?\d+)$", re.M)


def int_model(rng):
    """(integer text, twin text, init predicate, step function, properties
    as (text, predicate)) over x and y in LO..HI and the input c."""
    upd = {
        "x": [("x + 1", lambda x, y, c: x + 1), ("x - y", lambda x, y, c: x - y),
              ("x + (c ? 1 : -1)", lambda x, y, c: x + (1 if c else -1)), ("y - x", lambda x, y, c: y - x),
              ("-x", lambda x, y, c: -x)],
        "y": [("y + x", lambda x, y, c: y + x), ("(c ? y : y - 1)", lambda x, y, c: y if c else y - 1),
              ("x", lambda x, y, c: x), ("2 * y", lambda x, y, c: 2 * y)],
    }
    chosen = {v: rng.choice(upd[v]) for v in ("x", "y")}
    back = {v: rng.choice([str(rng.randint(LO, HI)), v]) for v in ("x", "y")}
    a, b = rng.randint(LO, 0), rng.randint(0, HI)
    excl = rng.randint(a, b)
    init_txt = "x >= %d & x <= %d & x != %d & y != x" % (a, b, excl)

    def init(x, y):
        return a <= x <= b and x != excl and y != x

    def step(x, y, c):
        out = []
        for v in ("x", "y"):
            e = chosen[v][1](x, y, c)
            if LO <= e <= HI:
                out.append(e)
            else:
                out.append(x if back[v] == "x" else y if back[v] == "y" else int(back[v]))
        return tuple(out)

    body = "IVAR c : boolean;\nINIT %s\nINVAR x >= %d & x <= %d & y >= %d & y <= %d\nASSIGN\n" % (
        init_txt, LO, HI, LO, HI)
    for v in ("x", "y"):
        e = chosen[v][0]
        body += "  next(%s) := case (%s) >= %d & (%s) <= %d : %s; TRUE : %s; esac;\n" % (v, e, LO, e, HI, e, back[v])
    atoms = [("x <= %d" % (k := rng.randint(LO, HI)), lambda x, y, k=k: x <= k),
             ("x != y", lambda x, y: x != y),
             ("x + y != %d" % (m := rng.randint(LO, HI)), lambda x, y, m=m: x + y != m),
             ("x - y <= %d" % (d := rng.randint(0, 3)), lambda x, y, d=d: x - y <= d),
             ("y != %d" % (w := rng.randint(LO, HI)), lambda x, y, w=w: y != w)]
    props = []
    for _ in range(3):
        (t1, f1), (t2, f2) = rng.sample(atoms, 2)
        if rng.random() < 0.5:
            props.append(("%s | %s" % (t1, t2), lambda x, y, f1=f1, f2=f2: f1(x, y) or f2(x, y)))
        else:
            props.append(("%s" % t1, f1))
    # The integer model's properties (not the twin's, whose ranged integers
    # are 32-bit) now and then shift both sides of an atom by a constant
    # past 2^31 or 2^63: exact arithmetic keeps the verdict.
    ints_props = [shifted(rng, t) if rng.random() < 0.4 else t for t, _ in props]
    ints = "MODULE main\nVAR x : integer; y : integer;\n" + body
    twin = "MODULE main\nVAR x : %d..%d; y : %d..%d;\n" % (LO, HI, LO, HI) + body
    return ints, twin, init, step, props, ints_props


# Constant expressions past 2^31, 2^63 and 2^64 (a literal cannot pass 2^31).
SHIFTS = ["(2000000000 + 2000000000)", "(-(2000000000 * 2000000000) * 3)", "(2000000000 * 2000000000 * 5)",
          "((-2147483647 - 1) * 2)"]
ATOM = re.compile(r"(x - y|x \+ y|x|y) (<=|!=) (-?\d+)")


def shifted(rng, text):
    s = rng.choice(SHIFTS)
    return ATOM.sub(lambda m: "%s + %s %s %s + %s" % (m.group(1), s, m.group(2), m.group(3), s), text)


def int_one(rng, qorvy, tmp, index):
    ints, twin, init, step, props, ints_props = int_model(rng)
    box = [(x, y) for x in range(LO, HI + 1) for y in range(LO, HI + 1)]
    inits = [s for s in box if init(*s)]
    if not inits:
        tally("integer model without initial state")
        return None
    dist = {s: 0 for s in inits}
    todo = list(inits)
    while todo:
        nxt = []
        for s in todo:
            for c in (False, True):
                t = step(s[0], s[1], c)
                if t not in dist:
                    dist[t] = dist[s] + 1
                    nxt.append(t)
        todo = nxt
    n = len(box)
    ip, tp = os.path.join(tmp, "i%03d.smv" % index), os.path.join(tmp, "t%03d.smv" % index)
    with open(ip, "w") as fh:
        fh.write(ints)
    with open(tp, "w") as fh:
        fh.write(twin)
    want = []
    for _, f in props:
        bad_d = [d for s, d in dist.items() if not f(*s)]
        want.append((not bad_d, min(bad_d) if bad_d else None))
    lines, runs = ["go_zolv"], []
    for i, text in enumerate(ints_props):
        for name, sw in ALGS:
            k = 10 if name in ("itp", "seq") else n + 1
            lines += ["echo @@ %d %s" % (i, name), 'zolv_check_invar_bmc %s -k %d -p "%s"' % (sw, k, text)]
            runs.append((i, name, k))
    lines += ["echo @@ end"]
    p = Z.run(qorvy, tmp, ip, lines)
    pb = Z.run(qorvy, tmp, tp, ["go"] + ['echo @@ %d\ncheck_invar -p "%s"' % (i, t) for i, (t, _) in enumerate(props)] +
               ["echo @@ end"])

    def bad(why, out=None):
        print("DISAGREEMENT on %s: %s\n%s\n--- out\n%s\n--- err\n%s" %
              (ip, why, ints, (out or p.stdout)[-4000:], p.stderr[-3000:] + pb.stderr[-1000:]))
        return "fail"

    if p.returncode != 0 or pb.returncode != 0:
        return bad("exit %d (BDD twin %d)" % (p.returncode, pb.returncode))
    parts = re.split(r"^@@ ", p.stdout, flags=re.M)[1:]
    bparts = re.split(r"^@@ ", pb.stdout, flags=re.M)[1:]
    if len(parts) != len(runs) + 1 or len(bparts) != len(props) + 1:
        return bad("%d and %d command outputs" % (len(parts), len(bparts)))
    traces, number = [], 0
    for (i, name, k), part in zip(runs, parts):
        out = part.split("\n", 1)[1]
        holds, d = want[i]
        t, f = bool(TRUE.search(out)), bool(FALSE.search(out))
        if t and not holds or f and holds:
            return bad("invariant %d: %s says %s, enumeration %s" % (i, name, t, holds))
        if name in COMPLETE and holds and not t and name != "es":
            return bad("invariant %d: %s does not prove it with k = %d" % (i, name, k))
        if not holds and name not in ("seq", "itp") and not f:
            return bad("invariant %d: %s does not refute it" % (i, name))
        if not holds and name in ("itp", "seq") and not f and "up to" not in out:
            return bad("invariant %d: %s gives neither verdict nor bound line" % (i, name))
        if f:
            m = SIZE.search(out)
            size = int(m.group(1)) if m else None
            expect = {"dual": d, "zigzag": d, "inc1": d, "inc3": window_end(d, 3, k), "es": None,
                      "itp": max(d, 1), "seq": d}[name]
            if expect is not None and size != expect:
                return bad("invariant %d: %s reports size %s, expected %d" % (i, name, size, expect))
            number += 1
            traces.append((number, {"inc3": window_end(d, 3, k)}.get(name, d), name, i))
        tally("integer %s %s" % (name, "proved" if t else "refuted" if f else "open"))
    for i, part in enumerate(bparts[:-1]):
        if ("is true" in part) != want[i][0]:
            return bad("invariant %d: BDD on the twin says %s, enumeration %s" % (i, "is true" in part, want[i][0]),
                       pb.stdout)
    if not traces:
        return None
    lines2 = lines[:-1]
    for number, _, _, _ in traces:
        lines2 += ["echo @@ trace %d" % number, "execute_traces -e smt %d" % number, "show_traces -v %d" % number]
    p2 = Z.run(qorvy, tmp, ip, lines2)
    tparts = re.split(r"^@@ trace ", p2.stdout, flags=re.M)[1:]
    if len(tparts) != len(traces):
        return bad("%d trace outputs of %d" % (len(tparts), len(traces)), p2.stdout)
    for (number, frames, name, i), out in zip(traces, tparts):
        done = ["".join(m) for m in DONE.findall(out)]
        if done != [str(frames)]:
            return bad("trace %d of %s: the executor says %s, expected %d steps" % (number, name, done, frames),
                       p2.stdout)
        shown = out.split("Trace Type:", 1)[-1]
        states = []
        for chunk in re.split(r"^  -> State: \d+\.\d+ <-$", shown, flags=re.M)[1:]:
            vals = dict((v, int(x)) for v, x in TRACE_VAL.findall(chunk))
            if "x" not in vals or "y" not in vals:
                return bad("trace %d: a state without x and y" % number, p2.stdout)
            states.append((vals["x"], vals["y"]))
        if len(states) != frames + 1 or not init(*states[0]):
            return bad("trace %d of %s: %d states, first %s" % (number, name, len(states), states[:1]), p2.stdout)
        for a, b in zip(states, states[1:]):
            if b not in (step(a[0], a[1], False), step(a[0], a[1], True)):
                return bad("trace %d of %s: no step from %s to %s" % (number, name, a, b), p2.stdout)
        if all(props[i][1](*st) for st in states):
            return bad("trace %d of %s: no state violates the property" % (number, name), p2.stdout)
        tally("integer traces checked")
    return None


def main():
    return sweep("zolv_invar_algs", TALLY, 97, [("--models", 6, lambda rng, q, tmp, i, a: one(rng, q, tmp, i)),
                                                ("--int-models", 4, lambda rng, q, tmp, i, a: int_one(rng, q, tmp, i))])


if __name__ == "__main__":
    sys.exit(main())
