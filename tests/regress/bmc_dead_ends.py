#!/usr/bin/env python3
"""The bounded routes on models whose INVAR and TRANS leave dead ends.

The models are those of engines_agree_random.py with one or two more TRANS
conjuncts (no escape disjunct) and maybe one more INVAR, kept only when a
reachable state has no successor; some also keep an infinite path. Every
bounded route runs in its own process: check_invar_bmc (een-sorensson,
classic), check_invar_bmc_inc (dual, zigzag, falsification),
zolv_check_invar_bmc (every algorithm, interpolation over bit-blasted
words), check_ltlspec_bmc, _bmc_inc, _sbmc, _sbmc_inc (also -N and -c),
zolv_check_ltlspec_bmc and zolv_check_ltlspec_sbmc_inc (also -c). Against
the explicit graph:
- an invariant verdict, when one is given, is the oracle's (dead-end states
  are reachable states like any other);
- no route proves an LTL property the oracle refutes;
- a counterexample is read back onto the explicit states: it starts in an
  initial state and each step is a transition of the model; a lasso (to
  any state marked as a loop start) is fair and violates the formula; a
  loop-free one violates the formula on every fair continuation of it in
  the model, so it is evidence, or it has none (a finite path into a dead
  end, the only counterexample a property the oracle proves may get).
A table of hand-decided traces over a four-state model runs first: the
trace checks accept the right ones and refuse the wrong ones.

  bmc_dead_ends.py --qorvy PATH [--models N] [--seed S] [--keep DIR]

QORVY_SWEEPS set: ten times as many models.
"""

import os
import re
import sys

import engines_agree_random as E  # noqa: E402  its generator, oracle and sessions
import road_enum as R  # noqa: E402  its tableau product

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
import explicit  # noqa: E402

TALLY = {}
# The interpolation routes end their verdicts with a full stop.
VERD = re.compile(r"^-- (?:specification|invariant|LTL specification)\s+(.*?)\s+is (true|false|unknown)\.?"
                  r"(?:,[^\n]*)?$", re.M | re.S)
STEP = re.compile(r"^\s*-> (State|Input): \d+\.\d+ <-\s*$")
ASSIGN = re.compile(r"^\s*(\S+) = (.*?)\s*$")
WORD = re.compile(r"^(-)?0([us])([bdoh])(\d+)_([0-9a-fA-F_]+)$", re.I)

INV_ROUTES = [
    ("go_bmc", "check_invar_bmc -a een-sorensson -k %(K)d"),
    ("go_bmc", "check_invar_bmc -a classic"),
    ("go_bmc", "check_invar_bmc_inc -a dual -s forward -k %(K)d"),
    ("go_bmc", "check_invar_bmc_inc -a zigzag -k %(K)d"),
    ("go_bmc", "check_invar_bmc_inc -a falsification -k %(K)d"),
    ("go_zolv", "zolv_check_invar_bmc -a een-sorensson -k %(K)d"),
    ("go_zolv", "zolv_check_invar_bmc -a dual -k %(K)d"),
    ("go_zolv", "zolv_check_invar_bmc -a zigzag -k %(K)d"),
    ("go_zolv", "zolv_check_invar_bmc -a falsification -k %(K)d"),
    ("go_zolv", "zolv_check_invar_bmc -a falsification -i -k %(K)d"),
    ("go_zolv", "zolv_check_invar_bmc -a classic"),
    ("set zolv_native_word_support 0\ngo_zolv", "zolv_check_invar_bmc -a interp_seq -k %(K)d"),
    ("set zolv_native_word_support 0\ngo_zolv", "zolv_check_invar_bmc -a interpolants -k %(K)d"),
]
LTL_ROUTES = [
    ("go_bmc", "check_ltlspec_bmc -k %(k)d"),
    ("go_bmc", "check_ltlspec_bmc_inc -k %(k)d"),
    ("go_bmc", "check_ltlspec_sbmc -k %(k)d"),
    ("go_bmc", "check_ltlspec_sbmc_inc -k %(k)d"),
    ("go_bmc", "check_ltlspec_sbmc_inc -N -k %(k)d"),
    ("go_bmc", "check_ltlspec_sbmc_inc -c -k %(k)d"),
    ("go_zolv", "zolv_check_ltlspec_bmc -k %(k)d"),
    ("go_zolv", "zolv_check_ltlspec_sbmc_inc -k %(k)d"),
    ("go_zolv", "zolv_check_ltlspec_sbmc_inc -c -k %(k)d"),
]
# Clear refusals: E's, and the dual backward closure on a model with inputs.
REFUSED = E.REFUSED + "|contains input variables"


def tally(k, n=1):
    TALLY[k] = TALLY.get(k, 0) + n


def dead_model(rng):
    """A model of E's family with a reachable dead end; with probability 0.6
    also an infinite path."""
    want_cycle = rng.random() < 0.6
    while True:
        m = E.rand_model(rng, arrays=True)
        g = m.g
        state = [x for x in m.names if x[2] in ("var", "define", "array")]
        full = E.Ctx(state + [y for y in m.names if y[2] == "input"], inputs=True, nxt=True)
        for _ in range(rng.randint(1, 2)):
            m.trans.append(g.boolean(full, rng.randint(1, 2)))
        if rng.random() < 0.4:
            m.invar.append(g.boolean(E.Ctx(state), 1))
        x = E.Explicit(m)
        if not E.small(x) or x.deadlock_free():
            continue
        sv = x.step_view()
        if not want_cycle or explicit.fair_nodes(list(sv.succ), sv.succ, []):
            return m, x


def value(text):
    """A printed value: Boolean, integer, word (its integer) or symbol."""
    if text in ("TRUE", "FALSE"):
        return text == "TRUE"
    w = WORD.match(text)
    if w:
        base = {"b": 2, "d": 10, "o": 8, "h": 16}[w.group(3).lower()]
        v = int(w.group(5).replace("_", ""), base)
        n = int(w.group(4))
        if w.group(1):
            v = -v
        if w.group(2).lower() == "s" and base != 10 and v >= 1 << (n - 1):
            v -= 1 << n
        return v
    try:
        return int(text)
    except ValueError:
        return text


def traces(out):
    """Per verdict line: (verdict, None or (states, inputs, loops)); states[k]
    and inputs[k] (the input into state k, None for k = 0) complete, loops
    the indices of the states marked as loop starts."""
    res = []
    cur = None
    lines = out.splitlines()
    head = re.compile(r"^-- (?:specification|invariant|LTL specification)\s")
    i = 0
    while i < len(lines):
        line = lines[i]
        i += 1
        # A property printed over several lines (a count becomes a case).
        while head.match(line) and not VERD.match(line) and i < len(lines) and not lines[i].startswith("--"):
            line += "\n" + lines[i]
            i += 1
        m = VERD.match(line)
        if m:
            cur = {"v": {"true": True, "false": False, "unknown": None}[m.group(2)], "raw": []}
            res.append(cur)
            continue
        if cur is None:
            continue
        if "Loop starts here" in line:
            cur["raw"].append(("loop", None))
            continue
        m = STEP.match(line)
        if m:
            cur["raw"].append(("state" if m.group(1) == "State" else "input", {}))
            continue
        m = ASSIGN.match(line)
        if m and cur["raw"] and cur["raw"][-1][0] != "loop":
            cur["raw"][-1][1][m.group(1)] = value(m.group(2))
    out_ = []
    for r in res:
        out_.append((r["v"], explicit.assemble_trace(r["raw"]) if r["raw"] else None))
    return out_


def check_trace(m, x, f, holds, tr):
    """None when the trace is a right counterexample of the LTL formula f
    (holds: the oracle's verdict), else why not."""
    states, inputs, loops = tr
    names = [n for n, _ in m.vars]
    inames = [n for n, _ in m.inputs]
    index = {tuple(s[n] for n in names): i for i, s in enumerate(x.states)}
    iindex = {tuple(d[n] for n in inames): i for i, d in enumerate(x.ins)}
    try:
        ss = [index[tuple(s[n] for n in names)] for s in states]
    except KeyError as e:
        return "a trace state is no state of the model: %s" % e
    if ss[0] not in x.init:
        return "the trace starts in a state that is not initial"
    ii = [None]
    for k in range(1, len(ss)):
        d = inputs[k] or {}
        try:
            ii.append(iindex[tuple(d[n] for n in inames)])
        except KeyError:
            return "the input of step %d is incomplete: %s" % (k, d)
        if (ii[k], ss[k]) not in x.tsucc[ss[k - 1]]:
            return "step %d is no transition" % k
    n = len(ss) - 1
    if loops and n >= 1:
        starts = [j for j in loops if j < n and ss[j] == ss[n]]
        if not starts:
            return "no loop start equals the last state"
        for start in starts:
            # The lasso's steps as a graph: step j reads state j, the input
            # into state j + 1 and state j + 1.
            v = R.Graph.__new__(R.Graph)
            v.succ = {j: {j + 1} for j in range(n - 1)}
            v.succ[n - 1] = {start}
            v.init = {0}
            v.reach = set(range(n))
            v.f = E.Model()
            v.f.justice = m.justice
            v.f.compassion = []
            v.holds_at = lambda e, j: e == R.TRUE_ATOM[1] or bool(e[1](x.cur(ss[j], ii[j + 1]),
                                                                        x.states[ss[j + 1]]))
            if not R.Graph.ltl_holds(v, R.ltl_core(f)):
                return None
        return "no marked loop makes a fair lasso violating the formula"
    # Loop-free: the path and every fair continuation of it in the model
    # violate f, so the trace is evidence unless no such continuation
    # exists (a finite path into a dead end, which only a property the
    # oracle proves may have as its counterexample).
    sv = x.step_view()
    first = [nd for nd in sv.succ if nd[0] == ss[n]]
    v = R.Graph.__new__(R.Graph)
    # Step j of the trace is the node (-1, j, -1), beside the model's steps.
    v.succ = {(-1, j, -1): {(-1, j + 1, -1)} for j in range(n - 1)}
    if n >= 1:
        v.succ[(-1, n - 1, -1)] = set(first)
    for nd in explicit.forward(first, lambda nd: sv.succ[nd]):
        v.succ[nd] = set(sv.succ[nd])
    v.init = {(-1, 0, -1)} if n >= 1 else set(first)
    v.reach = set(v.succ)
    v.f = E.Model()
    v.f.justice = m.justice
    v.f.compassion = []

    def at(e, nd):
        if e == R.TRUE_ATOM[1]:
            return True
        if nd[0] == -1:
            return bool(e[1](x.cur(ss[nd[1]], ii[nd[1] + 1]), x.states[ss[nd[1] + 1]]))
        return sv.holds_at(e, nd)
    v.holds_at = at
    if not R.Graph.ltl_holds(v, R.ltl_core(("not", f))):
        return "a loop-free counterexample with a fair continuation in the model that satisfies the formula"
    if holds:
        tally("loop-free refutations into dead ends")
    return None


def self_check():
    """The trace checks on a hand-decided model: v : 0..4 from 0, steps
    0 -> 1, 1 -> 2, 1 -> 3, 1 -> 4, 2 -> 2, 3 -> 3; 4 is a dead end. F (v = 2
    | v = 3) holds; F v = 2 and G !(v = 2) do not."""
    m = E.Model()
    m.vars = [("v", ("r", 0, 4))]
    m.inputs, m.invar, m.init, m.trans, m.justice, m.frozen = [], [], [], [], [], set()
    m.assign_init = {"v": ("0", lambda c, x: {0})}
    succ = {0: {1}, 1: {2, 3, 4}, 2: {2}, 3: {3}, 4: set()}
    m.assign_next = {"v": ("", lambda c, x: succ[c["v"]])}
    x = E.Explicit(m)
    at2 = ("atom", E.E("(v = 2)", lambda c, x: c["v"] == 2))
    at23 = ("atom", E.E("(v = 2 | v = 3)", lambda c, x: c["v"] in (2, 3)))
    f23, f2, g2 = ("F", at23), ("F", at2), ("G", ("not", at2))
    assert E.ltl_holds(x, f23) and not E.ltl_holds(x, f2) and not E.ltl_holds(x, g2)

    def tr(vs, loops=()):
        return ([{"v": v} for v in vs], [None] + [{}] * (len(vs) - 1), list(loops))
    cases = [
        ("finite into the dead end", f23, True, tr([0, 1, 4]), True),
        ("finite, the true property holds on after", f23, True, tr([0, 1]), False),
        ("finite, every continuation violates", f2, False, tr([0, 1, 3]), True),
        ("finite, a continuation satisfies", f2, False, tr([0, 1]), False),
        ("lasso violating", g2, False, tr([0, 1, 2, 2], [2]), True),
        ("lasso satisfying", ("not", g2), True, tr([0, 1, 2, 2], [2]), False),
        ("loop start unequal to the last", g2, False, tr([0, 1, 2], [1]), False),
        ("no transition", g2, False, tr([0, 2, 2], [1]), False),
        ("not initial", g2, False, tr([1, 2, 2], [1]), False),
        ("no state of the model", g2, False, ([{"v": 7}], [None], []), False),
    ]
    bad = []
    for name, f, holds, t, right in cases:
        why = check_trace(m, x, f, holds, t)
        if (why is None) != right:
            bad.append("%s: %s" % (name, why or "accepted"))
    TALLY.pop("loop-free refutations into dead ends", None)
    if bad:
        print("trace checks wrong on hand-decided cases:\n  " + "\n  ".join(bad))
        return False
    return True


def check_model(qorvy, rng, tmp, index):
    m, x = dead_model(rng)
    props = [p for p in E.rand_props(rng, m) if p[0] != "CTLSPEC"]
    src = E.model_text(m, props)
    path = os.path.join(tmp, "d%03d.smv" % index)
    with open(path, "w") as fh:
        fh.write(src)
    want = [x.invar(o) if k == "inv" else E.ltl_holds(x, o) for _, _, (k, o) in props]
    p, err = E.session(qorvy, path, ["go", "show_property"])
    if err or p.returncode != 0:
        return E.fail(path, src, "show_property", err or p.stderr[-2000:])
    # The database numbers the properties by kind; in file order within one.
    number = {}
    for nn, kind in re.findall(r"^(\d+) :.*?\n\s+\[(\w+)", p.stdout, re.M | re.S):
        number.setdefault({"Invar": "INVARSPEC", "LTL": "LTLSPEC"}[kind], []).append(int(nn))
    by_kind = {}
    for prop, w in zip(props, want):
        by_kind.setdefault(prop[0], []).append((prop, w))
    # Past the longest loop-free path of the reachable part (the induction
    # routes may still need more: the unreachable part counts too).
    K = 2 * len(x.reach) + 3
    k = min(K, 25)
    runs = [(s, c % {"K": K}, "INVARSPEC") for s, c in INV_ROUTES]
    runs += [(s, c % {"k": k}, "LTLSPEC") for s, c in LTL_ROUTES]
    for setup, cmd, kind in runs:
        if kind not in by_kind:
            continue
        picked = list(zip(number[kind], by_kind[kind]))
        if cmd.startswith("zolv_check_ltlspec_bmc"):
            # It refuses past operators.
            picked = [(j, pw) for j, pw in picked if not E.has_past(pw[0][2][1])]
        if not picked:
            continue
        cmds = setup.split("\n")
        for j, _ in picked:
            cmds += ["%s -n %d" % (cmd, j), "echo ==END=="]
        # Completeness checks and interpolation may run out of time (simple
        # paths are pigeonhole problems): no answer, not a wrong one.
        p, segs = E.route_session(qorvy, path, src, cmd, cmds, len(picked), " -c " in cmd or "interp" in cmd,
                                  REFUSED)
        if segs is None:
            continue
        if segs == "fail":
            return "fail"
        for (_, (prop, w)), seg in zip(picked, segs):
            got = traces(seg)
            if len(got) > 1:
                return E.fail(path, src, cmd, "%s: %d answers\n%s" % (prop[1], len(got), seg))
            if not got or got[0][0] is None:
                tally("undecided")
                continue
            gv, tr = got[0]
            if kind == "INVARSPEC":
                if gv != w:
                    return E.fail(path, src, cmd, "%s: expected %s, got %s\n%s" % (prop[1], w, gv, seg))
                tally("invariant verdicts")
                continue
            if gv is True:
                if not w:
                    return E.fail(path, src, cmd, "%s: a false property proved\n%s" % (prop[1], seg))
                tally("LTL proofs")
                continue
            if tr is None:
                return E.fail(path, src, cmd, "%s: false without a trace\n%s" % (prop[1], seg))
            why = check_trace(m, x, prop[2][1], w, tr)
            if why:
                return E.fail(path, src, cmd, "%s (oracle: %s): %s\n%s" % (prop[1], w, why, seg))
            tally("lassos checked" if tr[2] else "loop-free counterexamples checked")
    return None


def main():
    if not self_check():
        return 1
    return E.run_models(check_model, 3, 11, "bmc_dead_ends.", TALLY)


if __name__ == "__main__":
    sys.exit(main())
