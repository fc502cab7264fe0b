#!/usr/bin/env python3
"""SMT simple bounded model checking (zolv_check_ltlspec_sbmc_inc) of LTL
with past operators against independent answers.

1. Small random Boolean models (those of check_enum.py) with random future
   and past formulas, one session per model:
   - zolv_check_ltlspec_sbmc_inc -k K refutes exactly when a search of all
     paths finds a witness of the negation up to K, at the same bound as the
     framework's SAT check_ltlspec_sbmc_inc -k K; with -N it gives the SAT
     check's -N verdict and bound;
   - with -c it proves only what BDD check_ltlspec proves, refutes nothing
     it proves on deadlock-free models, and gives the verdict and bound of
     the SAT check -c (on which the simple paths end at the same bound);
   - on pure-future formulas its counterexample bound is that of
     zolv_check_ltlspec_bmc;
   - every counterexample is accepted by execute_traces -e smt and -e bdd,
     and violates the formula under the search's lasso semantics (for a
     loop-free trace, on the finite prefix).
2. Random finite models of road_enum.py (ranges, enumerations, words,
   inputs, defines, justice) with past formulas: zolv -k K never refutes
   what the explicit product proves, refutes what it refutes on small
   deadlock-free models without justice,
   and each counterexample replays with -e smt and -e bdd.
3. Integer models whose variables stay in small ranges and their
   enumerated twins (the same model over ranges): zolv on the integer model
   has the verdict and counterexample bound of the SAT check on the twin,
   -c proves what BDD proves on the twin, and its traces replay with -e smt.

  zolv_sbmc_enum.py --qorvy PATH [--models N] [--seed S]

With QORVY_SWEEPS set, ten times as many models.

Exits 1 on the first disagreement, after printing the model.
"""

import argparse
import os
import random
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_enum import Paths, eval_lasso, eval_no_loop, ltl_text, nnf, rand_ltl, small_model  # noqa: E402
from fsm_enum import Oracle  # noqa: E402
import road_enum as R  # noqa: E402
import qorvy_session  # noqa: E402

TALLY = {}
FALSE_AT = re.compile(r"-- terminating with bound (\d+)\.\n-- specification .*?is false", re.S)
TRUE_AT = re.compile(r"-- terminating with bound (\d+)\.\n-- specification .*?is true", re.S)
VERDICT = re.compile(r"^-- specification .*?is (true|false)[ \t]*$", re.M | re.S)
PROMPT = "qorvy > "


def tally(key):
    TALLY[key] = TALLY.get(key, 0) + 1


def fail(model_text, what, detail):
    print("DISAGREEMENT: %s\n%s\nmodel:\n%s" % (what, detail, model_text))
    print("0 passed, 1 failed")
    sys.exit(1)


def session(qorvy, path, commands, boolean=True):
    setup = ["read_model -i %s" % path, "go"]
    if boolean:
        setup += ["build_boolean_model", "bmc_setup"]
    setup += ["go_zolv"]
    p = qorvy_session.typed(qorvy, setup + commands, timeout=600)
    # One segment per command, after its prompt.
    segs = p.stdout.split(PROMPT)[1:]
    return segs[len(setup):len(setup) + len(commands)], p


def outcome(seg):
    """('false', bound), ('true', bound), ('none', last bound) or None."""
    m = FALSE_AT.search(seg)
    if m:
        return ("false", int(m.group(1)))
    m = TRUE_AT.search(seg)
    if m:
        return ("true", int(m.group(1)))
    m = re.search(r"-- terminating with bound (-?\d+)\.", seg)
    if m:
        return ("none", int(m.group(1)))
    return None


def bmc_bound(seg):
    """The bound of zolv_check_ltlspec_bmc's counterexample, or None."""
    if not VERDICT.search(seg):
        return None
    return len(re.findall(r"-- no counterexample found with bound \d+", seg.split("is false")[0]))


def trace_of(seg, latches):
    """The states (value dicts of the latches) and loop start of the trace
    the default plugin printed (it shows values that changed)."""
    states, loop, cur, pending = [], None, {}, False
    for line in seg.splitlines():
        line = line.strip()
        if line == "-- Loop starts here":
            pending = True
        elif line.startswith("-> State:"):
            if pending:
                loop, pending = sum(1 for x in states if x is not None), False
            states.append(dict(cur))
        elif line.startswith("-> Input:"):
            states.append(None)
        elif " = " in line and states:
            name, value = line.split(" = ", 1)
            if name in latches:
                cur[name] = value == "TRUE"
                if states[-1] is not None:
                    states[-1][name] = cur[name]
    return [s for s in states if s is not None], loop


def future_only(f):
    if f[0] in ("var", "const"):
        return True
    if f[0] in ("Y", "Z", "H", "O", "S", "T"):
        return False
    return all(future_only(a) for a in f[1:])


def first_witness(paths, f, k):
    neg = nnf(f, True)
    for b in range(k + 1):
        loops = [None] + list(range(b))
        if any(paths.witness_on(q, neg, loops) for q in paths.paths(b)):
            return b
    return None


# ---- 1. Boolean models against the search, SAT SBMC, BDD and SMT BMC ----------------------

def boolean_model(qorvy, rng, tmp, n):
    m = small_model(rng)
    o = Oracle(m)
    paths = Paths(o)
    path = os.path.join(tmp, "b%d.smv" % n)
    with open(path, "w") as fh:
        fh.write(m.smv())
    text = m.smv()
    latches = set(m.latches)
    atoms = [("var", v) for v in m.latches]
    reach, _ = o.reachable()
    total = not (o.without_successors() & reach)
    complete = 2 * len(o.states) + 6
    cmds, rows = [], []
    for _ in range(3):
        f = rand_ltl(rng, atoms, 3, rng.random() < 0.8)
        ft = ltl_text(f)
        k = rng.randint(1, 4)
        row = {"f": f, "k": k, "at": len(cmds)}
        cmds += ['check_ltlspec -p "%s"' % ft,
                 'check_ltlspec_sbmc_inc -k %d -p "%s"' % (k, ft),
                 'zolv_check_ltlspec_sbmc_inc -k %d -p "%s"' % (k, ft),
                 'check_ltlspec_sbmc_inc -N -k %d -p "%s"' % (k, ft),
                 'zolv_check_ltlspec_sbmc_inc -N -k %d -p "%s"' % (k, ft),
                 'check_ltlspec_sbmc_inc -c -k %d -p "%s"' % (complete, ft),
                 'zolv_check_ltlspec_sbmc_inc -c -k %d -p "%s"' % (complete, ft),
                 'zolv_check_ltlspec_bmc -k %d -p "%s"' % (k, ft) if future_only(f) else "echo"]
        rows.append(row)
    # Every trace of the session replayed at its end, in both executors.
    segs, p = session(qorvy, path, cmds + ["execute_traces -e smt -a", "execute_traces -e bdd -a"])
    if p.returncode != 0 or len(segs) != len(cmds) + 2:
        fail(text, "session ended early (exit %d)" % p.returncode, p.stdout[-3000:] + p.stderr[-3000:])
    replays = segs[len(cmds):]
    zolv_traces = []
    trace_no = 0
    for row in rows:
        f, k, a = row["f"], row["k"], row["at"]
        label = "%s (k %d)" % (ltl_text(f), k)
        bdd = "True" if re.search(r"is true", segs[a]) else "False"
        got = [outcome(segs[a + i]) for i in range(1, 7)]
        sat, zolv, satN, zolvN, satC, zolvC = got
        if None in got:
            fail(text, label, "a check printed no terminating line\n" + "\n---\n".join(segs[a:a + 8]))
        first = first_witness(paths, f, k)
        want = ("false", first) if first is not None else ("none", k)
        if zolv != want:
            fail(text, label, "zolv %s, search of all paths %s" % (zolv, want))
        if zolv != sat:
            fail(text, label, "zolv %s, SAT SBMC %s" % (zolv, sat))
        if zolvN != satN:
            fail(text, label, "with -N: zolv %s, SAT SBMC %s" % (zolvN, satN))
        if zolvN[0] == "false" and first is None:
            fail(text, label, "with -N a counterexample the search does not find")
        if zolvC != satC:
            fail(text, label, "with -c: zolv %s, SAT SBMC %s" % (zolvC, satC))
        if zolvC[0] == "true" and bdd != "True":
            fail(text, label, "-c proved what check_ltlspec refutes")
        # Proved, or no end of the simple paths by the bound (the translation
        # variables lengthen them; the SAT check then ends no earlier).
        if bdd == "True" and total and zolvC[0] == "false":
            fail(text, label, "-c refuted what check_ltlspec proves: %s" % (zolvC,))
        if zolvC[0] == "false" and total and bdd != "False":
            fail(text, label, "-c refuted what check_ltlspec proves")
        if future_only(f):
            b = bmc_bound(segs[a + 7])
            if (b is None) != (zolv[0] != "false") or (b is not None and b != zolv[1]):
                fail(text, label, "zolv_check_ltlspec_bmc bound %s, SBMC %s" % (b, zolv))
        tally("boolean %s" % zolv[0])
        tally("boolean -c %s" % zolvC[0])
        # Trace numbers in order of the counterexamples printed.
        for i in range(0, 8):
            s = segs[a + i]
            if "-- as demonstrated by" not in s:
                continue
            trace_no += 1
            if cmds[a + i].startswith("zolv_check_ltlspec_sbmc_inc"):
                zolv_traces.append((trace_no, f, s))
    if replays[0].count("completed succesfully") != trace_no or replays[1].count("completed successfully") != trace_no:
        fail(text, "replaying %d traces" % trace_no, "\n---\n".join(replays))
    for t, f, s in zolv_traces:
        states, loop = trace_of(s, latches)
        neg = nnf(f, True)
        if loop is not None and not 0 <= loop < len(states) - 1:
            fail(text, "trace %d of %s" % (t, ltl_text(f)), "loop-back state %d of %d\n%s" % (loop, len(states), s))
        if loop is None:
            ok = not o.justice and eval_no_loop(neg, states) or bool(o.justice)
        else:
            ok = states[-1] == states[loop] and eval_lasso(neg, states, loop)
        if not ok:
            fail(text, "trace %d of %s" % (t, ltl_text(f)), "does not violate the property (loop %s)\n%s" % (loop, s))
        tally("boolean traces replayed")
    if "LTL translation vars" in p.stderr or "Sanitizer" in p.stderr or "runtime error" in p.stderr:
        fail(text, "stderr", p.stderr[-3000:])


# ---- 2. road_enum models against the explicit product ----------------------------------------

def road_model(qorvy, rng, tmp, n):
    for _ in range(40):
        main = R.rand_module(rng, "main", [], 0, 96)
        flat = R.Flat()
        env = R.flatten(main, "", [], flat)
        if R.space(flat) > 128 or flat.compassion:
            continue
        g = R.Graph(flat)
        if g.init and len(g.states) <= 32:
            break
    else:
        tally("road skipped")
        return
    lines = []
    R.module_text(main, lines, set())
    ltl = R.small_ltl(rng, main.scope, env, lambda: 2, lambda: True)
    lines += ["LTLSPEC NAME l%d := %s" % (i, R.ftext(f)) for i, f in enumerate(ltl)]
    text = "\n".join(lines) + "\n"
    path = os.path.join(tmp, "r%d.smv" % n)
    with open(path, "w") as fh:
        fh.write(text)
    k = min(2 * len(g.reach) + 2, 10)
    cmds = ["build_model"]
    for i in range(len(ltl)):
        cmds += ["zolv_check_ltlspec_sbmc_inc -k %d -P l%d" % (k, i)]
    segs, p = session(qorvy, path, cmds + ["execute_traces -e smt -a", "execute_traces -e bdd -a"], boolean=False)
    if "operator is only supported among words" in p.stderr or "not decided" in p.stderr:
        tally("road refused")
        return
    if p.returncode != 0 or len(segs) != len(cmds) + 2:
        fail(text, "session ended early", p.stdout[-3000:] + p.stderr[-3000:])
    traces = []
    for i, f in enumerate(ltl):
        holds = g.ltl_holds(R.ltl_core(R.fsubst(f, env)))
        o = outcome(segs[1 + i])
        if o is None:
            fail(text, "l%d" % i, segs[1 + i])
        # A finite path refutes nothing on a model with deadlocks.
        if holds and o[0] == "false" and g.deadlock_free():
            fail(text, "l%d" % i, "holds on the explicit product, zolv SBMC refutes it")
        if not holds and o[0] != "false" and g.deadlock_free() and not flat.justice and len(g.reach) <= 4:
            fail(text, "l%d" % i, "false on the explicit product, zolv SBMC finds nothing up to %d" % k)
        if "-- as demonstrated by" in segs[1 + i]:
            traces.append(len(traces) + 1)
        tally("road %s" % o[0])
    smt, bdd = segs[len(cmds):]
    if smt.count("completed succesfully") != len(traces) or bdd.count("completed successfully") != len(traces):
        fail(text, "replaying %d traces" % len(traces), smt + "\n---\n" + bdd + p.stderr[-2000:])
    TALLY["road traces replayed"] = TALLY.get("road traces replayed", 0) + len(traces)


# ---- 3. Integer models and their enumerated twins -----------------------------------------------

def int_model(rng, top=3):
    """Two integer counters kept in 0..n by their updates, a Boolean input,
    and past properties over them; (integer text, twin text, properties,
    number of reachable states)."""
    n = rng.randint(2, top)
    steps_a = [("a + 1", lambda a, b, c: a + 1), ("a + (c ? 1 : 0)", lambda a, b, c: a + (1 if c else 0)),
               ("a + (c ? 2 : 1)", lambda a, b, c: a + (2 if c else 1))]
    w = rng.randint(0, n)
    steps_b = [("b + (a = %d ? 1 : 0)" % w, lambda a, b, c: b + (1 if a == w else 0)), ("b + 1", lambda a, b, c: b + 1),
               ("(c ? b : b + 1)", lambda a, b, c: b if c else b + 1)]
    ta, fa = rng.choice(steps_a)
    tb, fb = rng.choice(steps_b)
    b0, reset = rng.randint(0, n), rng.randint(0, 1)
    body = """ASSIGN
  init(a) := 0; init(b) := %d;
  next(a) := case a + 2 > %d : 0; TRUE : %s; esac;
  next(b) := case b + 1 > %d : %d; TRUE : %s; esac;
""" % (b0, n, ta, n, reset, tb)
    seen, todo = {(0, b0)}, [(0, b0)]
    while todo:
        a, b = todo.pop()
        for c in (False, True):
            s = (0 if a + 2 > n else fa(a, b, c), reset if b + 1 > n else fb(a, b, c))
            if s not in seen:
                seen.add(s)
                todo.append(s)
    props = []
    atoms = ["a = %d" % rng.randint(0, n), "b > %d" % rng.randint(0, n - 1), "a < b", "a + b = %d" % rng.randint(0, n)]
    for _ in range(3):
        p, q = rng.sample(atoms, 2)
        shape = rng.choice(["G ((%s) -> O (%s))", "G ((%s) -> Y (%s))", "G (H (%s) | F (%s))",
                            "F ((%s) S (%s))", "G F ((%s) | Y (%s))", "G ((%s) T (%s))", "G (Z (%s) -> X (%s))"])
        props.append(shape % (p, q))
    spec = "".join("LTLSPEC %s\n" % s for s in props)
    head = "MODULE main\nIVAR c : boolean;\nVAR "
    ints = head + "a : integer; b : integer;\n" + body + spec
    twin = head + "a : 0..%d; b : 0..%d;\n" % (n, n) + body + spec
    return ints, twin, props, len(seen)


def integer_model(qorvy, rng, tmp, n):
    ints, twin, props, reach = int_model(rng)
    ip, tp = os.path.join(tmp, "i%d.smv" % n), os.path.join(tmp, "t%d.smv" % n)
    with open(ip, "w") as fh:
        fh.write(ints)
    with open(tp, "w") as fh:
        fh.write(twin)
    k = rng.randint(3, 7)
    # Long enough for most proofs; integer simple-path constraints grow with
    # the square of the bound, so it stays small.
    complete = min(2 * reach + 4, 16)
    twin_cmds, int_cmds = [], []
    for i in range(len(props)):
        twin_cmds += ["check_ltlspec -n %d" % i]
    for i in range(len(props)):
        twin_cmds += ["check_ltlspec_sbmc_inc -k %d -p \"%s\"" % (k, props[i])]
        int_cmds += ["zolv_check_ltlspec_sbmc_inc -k %d -p \"%s\"" % (k, props[i])]
    for i in range(len(props)):
        int_cmds += ["zolv_check_ltlspec_sbmc_inc -c -k %d -p \"%s\"" % (complete, props[i])]
    tsegs, tp_ = session(qorvy, tp, twin_cmds)
    isegs, ip_ = session(qorvy, ip, int_cmds + ["execute_traces -e smt -a"], boolean=False)
    if len(tsegs) != len(twin_cmds) or len(isegs) != len(int_cmds) + 1:
        fail(ints, "session ended early", ip_.stdout[-3000:] + ip_.stderr[-3000:] + tp_.stderr[-2000:])
    traces = 0
    for i, prop in enumerate(props):
        bdd = "true" if "is true" in tsegs[i] else "false"
        sat = outcome(tsegs[len(props) + i])
        zolv = outcome(isegs[i])
        zolvC = outcome(isegs[len(props) + i])
        if zolv != sat:
            fail(ints, prop, "zolv on the integers %s, SAT SBMC on the twin %s" % (zolv, sat))
        if zolvC is None or (zolvC[0] == "true" and bdd != "true") or (bdd == "true" and zolvC[0] == "false"):
            fail(ints, prop, "-c on the integers %s, BDD on the twin %s" % (zolvC, bdd))
        traces += sum(1 for s in (isegs[i], isegs[len(props) + i]) if "-- as demonstrated by" in s)
        tally("integer %s" % zolv[0])
        tally("integer -c %s" % zolvC[0])
    if ip_.stderr.count("*** Warning: Performing completeness check with models that contain ***") != len(props):
        fail(ints, "warning", "the infinite-precision warning is not printed once per -c check\n" + ip_.stderr)
    if isegs[-1].count("completed succesfully") != traces:
        fail(ints, "replaying %d traces" % traces, isegs[-1])
    TALLY["integer traces replayed"] = TALLY.get("integer traces replayed", 0) + traces


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--models", type=int, default=6)
    ap.add_argument("--seed", type=int, default=98)
    a = ap.parse_args()
    if os.environ.get("QORVY_SWEEPS"):
        a.models *= 10
    rng = random.Random(a.seed)
    tmp = tempfile.mkdtemp(prefix="zolv_sbmc_")
    try:
        for i in range(a.models):
            boolean_model(a.qorvy, rng, tmp, i)
            road_model(a.qorvy, rng, tmp, i)
            integer_model(a.qorvy, rng, tmp, i)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print(", ".join("%s %d" % kv for kv in sorted(TALLY.items())))
    print("%d passed, 0 failed" % (3 * a.models))
    return 0


if __name__ == "__main__":
    sys.exit(main())
