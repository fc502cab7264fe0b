#!/usr/bin/env python3
"""PSL, fair CTL with COMPASSION, COMPUTE and LTL under COMPASSION on the
random models of engines_agree_random.py, against its explicit oracle.

The models gain COMPASSION pairs over states. Properties:
PSLSPEC in the forms always, never, eventually!, next!, next_e[i:j], until,
until!, before, before! and suffix implications {r} |-> {s} / |=> under
always with SEREs of atoms, a[*] and ranges a[*lo:hi]; each is translated here into LTL and
decided on the fair tableau product. Routes: check_pslspec (BDD; it refuses
suffix implications), check_pslspec_bmc, check_pslspec_bmc_inc,
check_pslspec_sbmc_inc -c and sugar_check_pslspec_bmc (they may only refute
below the bound, never prove a false property), all counterexamples but the
automaton route's replayed by execute_traces; then routes in a row in one
session (engines_agree_random's chain). CTLSPEC is decided by fair
fixpoints (state_view can also take compassion pairs: p infinitely often
asks q infinitely often); COMPUTE MIN/MAX against breadth-first distances
over the fair states; LTLSPEC by check_ltlspec, check_ltlspec_bmc and
check_ltlspec_sbmc_inc -c. BDD LTL and PSL read COMPASSION; the bounded
routes, CTL and COMPUTE ignore it (the shell warns so) and are judged
against the oracle without it.

  psl_fair_agree_random.py --qorvy PATH [--models N] [--seed S] [--keep DIR]

QORVY_SWEEPS set: ten times as many models.
"""

import os
import re
import sys

import engines_agree_random as A
import road_enum as R

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
from explicit import fair_states  # noqa: E402

TRUE = R.TRUE_ATOM


def state_view(x, m, comp=False):
    v = x.state_view()
    hold = v.holds_at

    def eg(f):
        nodes = sorted(v.reach & f)
        edges = {a: sorted(b for b in v.succ[a] if b in f) for a in nodes}
        return fair_states(nodes, edges, [lambda a, j=j: hold(j, a) for j in m.justice],
                           [(lambda a, p=p: hold(p, a), lambda a, q=q: hold(q, a))
                            for p, q in (m.compassion if comp else [])])
    v.eg = eg
    return v


def ltl_holds(x, m, f, comp=True):
    v = x.step_view()
    v.f.compassion = m.compassion if comp else []
    return R.Graph.ltl_holds(v, R.ltl_core(f))


# ---- PSL: text and its LTL meaning ------------------------------------------------

def X(f, n=1):
    for _ in range(n):
        f = ("X", f)
    return f


def expand(items):
    """The SERE as a union of item lists without ranges: a[*lo:hi] is
    a[*lo] | ... | a[*hi]."""
    out = [[]]
    for a, kind in items:
        if isinstance(kind, tuple):
            out = [o + [(a, False)] * n for o in out for n in range(kind[0], kind[1] + 1)]
        else:
            out = [o + [(a, kind)] for o in out]
    return out


def plain_match(items):
    (a, star), rest = items[0], items[1:]
    if star:
        # A trailing a[*] matches the empty word.
        return ("U", ("atom", a), plain_match(rest)) if rest else TRUE
    return ("atom", a) if not rest else ("and", ("atom", a), X(plain_match(rest)))


def sere_match(items):
    """LTL: some match of the SERE starts here."""
    alts = [plain_match(x) for x in expand(items)]
    f = alts[0]
    for g in alts[1:]:
        f = ("or", f, g)
    return f


def plain_suffix(items, then):
    (a, star), rest = items[0], items[1:]
    if star:
        return ("V", ("not", ("atom", a)), plain_suffix(rest, then))
    return ("imp", ("atom", a), then if not rest else X(plain_suffix(rest, then)))


def suffix(items, then):
    """LTL: at the end of every match of the SERE starting here, `then`."""
    alts = [plain_suffix(x, then) for x in expand(items)]
    f = alts[0]
    for g in alts[1:]:
        f = ("and", f, g)
    return f


def sere_text(items):
    def one(a, kind):
        if isinstance(kind, tuple):
            return "%s[*%d:%d]" % (a[0], kind[0], kind[1])
        return "%s[*]" % a[0] if kind else a[0]
    return "{%s}" % "; ".join(one(a, kind) for a, kind in items)


def rand_sere(rng, atom, last_plain=True):
    items = [(atom(), rng.random() < 0.35) for _ in range(rng.randint(1, 3))]
    if last_plain:
        items[-1] = (items[-1][0], False)
    # Some plain elements become count ranges a[*lo:hi] (lo >= 1).
    for n, (a, star) in enumerate(items):
        if not star and rng.random() < 0.25:
            lo = rng.randint(1, 2)
            items[n] = (a, (lo, lo + rng.randint(0, 2)))
    return items


def rand_fl(rng, atom, depth):
    """(text, ltl, sere): a PSL formula of the forms the BDD route rewrites."""
    if depth == 0 or rng.random() < 0.2:
        a = atom()
        return "(%s)" % a[0], ("atom", a), False
    x = rng.random()
    sub = lambda: rand_fl(rng, atom, depth - 1)  # noqa: E731
    if x < 0.1:
        t, f, s = sub()
        return "!%s" % t, ("not", f), s
    if x < 0.2:
        (t1, f1, s1), (t2, f2, s2) = sub(), sub()
        op = rng.choice(("&", "|", "->"))
        return "(%s %s %s)" % (t1, op, t2), ({"&": "and", "|": "or", "->": "imp"}[op], f1, f2), s1 or s2
    op = rng.choice(("always", "never", "eventually!", "next!", "next", "next_e", "until", "until!",
                     "before", "before!", "always"))
    if op in ("until", "until!", "before", "before!"):
        (t1, f1, s1), (t2, f2, s2) = sub(), sub()
        if op == "until":
            f = ("or", ("U", f1, f2), ("G", f1))
        elif op == "until!":
            f = ("U", f1, f2)
        else:
            nq = ("not", f2)
            f = ("U", nq, ("and", f1, nq))
            if op == "before":
                f = ("or", f, ("G", nq))
        return "(%s %s %s)" % (t1, op, t2), f, s1 or s2
    t, f, s = sub()
    if op == "always":
        return "(always %s)" % t, ("G", f), s
    if op == "never":
        return "(never %s)" % t, ("G", ("not", f)), s
    if op == "eventually!":
        return "(eventually! %s)" % t, ("F", f), s
    if op in ("next!", "next"):
        return "(%s %s)" % (op, t), X(f), s
    # Its operand is a Boolean.
    a = atom()
    t, f = "(%s)" % a[0], ("atom", a)
    i = rng.randint(0, 1)
    j = rng.randint(i, 2)
    g = X(f, i)
    for k in range(i + 1, j + 1):
        g = ("or", g, X(f, k))
    return "(next_e[%d:%d] %s)" % (i, j, t), g, True


def rand_psl(rng, atom):
    """(text, ltl, bdd_ok, sugar_ok)."""
    x = rng.random()
    if x < 0.35:
        r = rand_sere(rng, atom)
        s = rand_sere(rng, atom)
        imp = rng.choice(("|->", "|=>"))
        then = sere_match(s)
        f = ("G", suffix(r, X(then) if imp == "|=>" else then))
        return "always (%s %s %s)" % (sere_text(r), imp, sere_text(s)), f, False, True
    if x < 0.45:
        r = rand_sere(rng, atom, last_plain=False)
        if all(star is True for _, star in r):
            r[-1] = (r[-1][0], False)
        return "never %s" % sere_text(r), ("G", ("not", sere_match(r))), True, True
    t, f, nexte = rand_fl(rng, atom, 3)
    return t, f, True, not nexte


# ---- Models ---------------------------------------------------------------------

def rand_model(rng):
    while True:
        m = A.rand_model(rng)
        if m.input_justice:
            continue
        x = A.Explicit(m)
        if x.reach and len(x.reach) <= 24 and sum(len(x.tsucc[a]) for a in x.reach) <= 150:
            break
    state = A.Ctx([y for y in m.names if y[2] in ("var", "define")])
    m.compassion = [(m.g.boolean(state, 1), m.g.boolean(state, 1)) for _ in range(rng.randint(0, 2))]
    if not m.compassion and rng.random() < 0.6:
        m.compassion = [(m.g.boolean(state, 1), m.g.boolean(state, 1))]
    return m, x


def model_text(m, props):
    base = A.model_text(m, [])
    base += "".join("COMPASSION (%s, %s)\n" % (p[0], q[0]) for p, q in m.compassion)
    return base + "".join("%s %s\n" % (k, t) for k, t, _ in props)


def rand_props(rng, m):
    g = m.g
    state = A.Ctx([y for y in m.names if y[2] in ("var", "define")])
    def atom():
        # PSL reads braces as SEREs: no set constants in its atoms.
        while True:
            a = g.boolean(state, 1)
            if "{" not in a[0]:
                return a
    props = []
    for _ in range(rng.randint(2, 4)):
        for _ in range(20):
            t, f, bdd_ok, sugar_ok = rand_psl(rng, atom)
            el = []
            R.elementary(R.ltl_core(f), el)
            if len(el) <= 4:
                break
        props.append(("PSLSPEC", t + ";", ("ltl", f, bdd_ok, sugar_ok)))
    for _ in range(rng.randint(1, 2)):
        f = A.rand_temporal(rng, atom, 3, ("X", "F", "G", "U", "V"))
        props.append(("LTLSPEC", A.ftext(f), ("ltl", f, True, True)))
    for _ in range(rng.randint(1, 3)):
        f = A.rand_temporal(rng, atom, 2, ("EX", "AX", "EF", "AF", "EG", "AG", "EU", "AU"))
        props.append(("CTLSPEC", A.ftext(f), ("ctl", f)))
    for _ in range(rng.randint(0, 2)):
        p, q = atom(), atom()
        kind = rng.choice(("MIN", "MAX"))
        props.append(("COMPUTE", "%s [ %s , %s ]" % (kind, p[0], q[0]), ("compute", kind, p, q)))
    return props


REFUSED = r"Compassion not handled by simple bounded model checking"
RESULT = re.compile(r"^-- the result of .* is (\S+)$", re.M)


def check_model(qorvy, rng, tmp, index):
    m, x = rand_model(rng)
    props = rand_props(rng, m)
    src = model_text(m, props)
    path = os.path.join(tmp, "p%03d.smv" % index)
    with open(path, "w") as fh:
        fh.write(src)
    sv = state_view(x, m)
    want = []
    for kind, _, obj in props:
        if obj[0] == "ltl":
            w = ltl_holds(x, m, obj[1])
            want.append((w, ltl_holds(x, m, obj[1], False) if m.compassion else w))
        elif obj[0] == "ctl":
            want.append(R.Graph.ctl_holds(sv, obj[1]))
        else:
            start = {a for a in x.reach if obj[2][1](x.states[a], None)}
            final = {a for a in x.reach if obj[3][1](x.states[a], None)}
            want.append((sv.min_distance if obj[1] == "MIN" else sv.max_distance)(start, final))
    p, err = A.session(qorvy, path, ["go", "show_property"])
    if err or p.returncode != 0:
        return A.fail(path, src, "show_property", err or p.stderr[-2000:])
    index = {}
    for n, kind in re.findall(r"^(\d+) :.*?\n\s+\[(\w+)", p.stdout, re.M | re.S):
        index.setdefault(kind, []).append(int(n))
    by_kind = {}
    for prop, w in zip(props, want):
        by_kind.setdefault({"PSLSPEC": "PSL", "LTLSPEC": "LTL", "CTLSPEC": "CTL",
                            "COMPUTE": "Quantitative"}[prop[0]], []).append((prop, w))
    for kind in by_kind:
        if len(index.get(kind, [])) != len(by_kind[kind]):
            return A.fail(path, src, "show_property", "%s: %s" % (kind, p.stdout[-2000:]))
    complete = x.deadlock_free()
    fresh = []
    k = min(2 * len(x.reach) + 3, 25)
    runs = [
        ("bdd psl", "go", "check_pslspec", "PSL", True, lambda o: o[2]),
        ("bmc psl", "go_bmc", "check_pslspec_bmc -k %d" % k, "PSL", False, lambda o: o[2]),
        ("sbmc psl -c", "go_bmc", "check_pslspec_sbmc_inc -c -k %d" % k, "PSL", complete, lambda o: o[2]),
        ("sugar psl", "go_bmc", "sugar_check_pslspec_bmc -k %d" % k, "PSL", False, lambda o: o[3]),
        ("bmc psl inc", "go_bmc", "check_pslspec_bmc_inc -k %d" % k, "PSL", False, lambda o: o[2]),
        ("bdd ltl", "go", "check_ltlspec", "LTL", True, None),
        ("bmc ltl", "go_bmc", "check_ltlspec_bmc -k %d" % k, "LTL", False, None),
        ("sbmc ltl -c", "go_bmc", "check_ltlspec_sbmc_inc -c -k %d" % k, "LTL", complete, None),
        ("bdd ctl", "go", "check_ctlspec", "CTL", True, None),
        ("bdd compute", "go", "check_compute", "Quantitative", True, None),
    ]
    for name, setup, cmd, kind, exact, ok in runs:
        if kind not in by_kind:
            continue
        picked = [(i, pw) for i, pw in zip(index[kind], by_kind[kind]) if ok is None or ok(pw[0][2])]
        if not picked:
            continue
        cmds = [setup]
        for i, _ in picked:
            cmds += ["%s -n %d" % (cmd, i), "echo ==END=="]
        # The completeness bound is a pigeonhole problem over the
        # tableau's product (see engines_agree_random): no answer.
        p, segs = A.route_session(qorvy, path, src, name, cmds, len(picked), "-c" in name.split(), REFUSED)
        if segs is None:
            continue
        if segs == "fail":
            return "fail"
        falses = 0
        verdicts = []
        for (_, (prop, w)), seg in zip(picked, segs):
            if isinstance(w, tuple):
                # Bounded model checking ignores COMPASSION (it warns so).
                w = w[0] if name.startswith("bdd") else w[1]
            if kind == "Quantitative":
                got = RESULT.findall(seg)
                if got != [w]:
                    return A.fail(path, src, name, "%s: expected %s, got %s\n%s" % (prop[1], w, got, seg))
                A.tally(name)
                continue
            got = A.answers(seg)
            if len(got) > 1 or (not got and name.startswith("bdd")):
                return A.fail(path, src, name, "%s: %d answers\n%s\n%s" % (prop[1], len(got), seg, p.stderr[-1500:]))
            gv = got[0] if got else None
            verdicts.append(gv)
            if gv is None:
                A.tally("%s unknown" % name)
                continue
            if gv != w and (exact or gv is True):
                return A.fail(path, src, name, "%s %s: expected %s, got %s\n%s" % (kind, prop[1], w, gv, seg))
            falses += gv is False
            A.tally(name)
        if "sugar" not in name:
            err = A.replayed(qorvy, path, cmds, falses)
            if err:
                return A.fail(path, src, name, err)
            A.tally("traces replayed", falses)
            if kind != "Quantitative":
                fresh.append((name, setup, cmd, picked, verdicts, exact))
    return A.chain(qorvy, rng, path, src, fresh)


def main():
    return A.run_models(check_model, 4, 11, "psl_fair_agree.", A.TALLY)


if __name__ == "__main__":
    sys.exit(main())
