#!/usr/bin/env python3
"""check_pslspec_ba on the random (model, PSL property) pairs of
psl_fair_agree_random.py (without COMPASSION, which the SAT route does not
take), against that file's explicit oracle, against check_pslspec where the
BDD route takes the property and against sugar_check_pslspec_bmc (which may
only refute). Variants: the default SAT implicants, -b (BDD), -a (no
abstraction), -f and -b -f (feedback), -t (second compilation scheme), -l
(LTL part as automata), -m (monolithic), -r (automata add-on), -s (the
formula itself: satisfiable exactly when some path satisfies it, which the
oracle decides as the property's negation failing).

"The formula is satisfiable" for the default negated check means the
property is false. The oracle also bounds the length of a failing fair
lasso: sugar_check_pslspec_bmc must refute whenever one fits its bound, and
every counterexample printed (by check_pslspec and sugar_check_pslspec_bmc)
is read back, stepped through the explicit graph as a fair lasso of the
model, and must fail the property by the oracle on that lasso. A SAT route
without a verdict must have searched every bound up to one past the model's
simple paths without a counterexample.

  psl_ba_random.py --qorvy PATH [--models N] [--seed S] [--keep DIR]

QORVY_SWEEPS set: ten times as many models.
"""

import os
import re
import subprocess
import sys

import engines_agree_random as A
import psl_fair_agree_random as P
import qorvy_session
import road_enum as R
from psl_lasso import Graph, lasso_length, read_trace, replay, searched_bound
from psl_lasso import self_check as lasso_self_check

# The SAT routes run under a search limit: their completeness check may need
# long bounds on true properties, and a time-out there must come after the
# search passed the model's simple paths; on a false property it is a
# failure. Under QORVY_SWEEPS they run without, and then may stop at the SAT
# method's bound (after every bound up to it).
BDD_VARIANTS = ["-b", "-a -b", "-b -f", "-b -t", "-b -l", "-b -m", "-b -r", "-b -r -t", "-b -s"]
SAT_VARIANTS = ["", "-a", "-f", "-t", "-s", "-r"] + (["-l", "-m", "-r -t"] if os.environ.get("QORVY_SWEEPS") else [])
LIMIT = "" if os.environ.get("QORVY_SWEEPS") else " -e 10"
STOP_BOUND = 30
SAT = re.compile(r"The formula is (satisfiable|unsatisfiable)")
LINE = re.compile(r"-- specification (.*?)  is (true|false)", re.S)


def session(qorvy, path, cmds, timeout):
    """A session that goes on after a failing command (the lines are typed
    in): a time-out makes check_pslspec_ba fail, and the runs after it still
    count."""
    try:
        return qorvy_session.typed(qorvy, cmds, ("-int", "-quiet", path), timeout=timeout), None
    except subprocess.TimeoutExpired:
        return None, "timeout"


def failing_lasso(x, f):
    """The positions of a fair lasso on which f fails (a bound on the
    shortest one), None when f holds."""
    v = x.step_view()
    start, edges, just, _ = R.Graph.ltl_product(v, R.ltl_core(f))
    got = [n for n in (lasso_length(s, edges, just) for s in start) if n is not None]
    return min(got) if got else None


def run_view(t, x, m):
    """The run of a replayed trace (its TraceGraph t) as a graph the oracle
    decides LTL on."""
    v = R.Graph.__new__(R.Graph)
    v.reach, v.succ, v.init = t.reach, t.succ, t.init
    v.f = A.Model()
    v.f.justice = m.justice
    v.f.compassion = []
    view = x.state_view()
    v.holds_at = lambda e, n: view.holds_at(e, t.letter(n))
    return v


def trace_fault(seg, x, m, f):
    """Why the first counterexample in seg is not a fair lasso of the model
    on which f fails; None when it is one, or when seg has no trace."""
    trace = read_trace(seg, set(n for n, _ in m.vars))
    if trace is None:
        return None
    return replay(Graph(x, m), x, m, trace, lambda t: not R.Graph.ltl_holds(run_view(t, x, m), R.ltl_core(f)))[0]


def rand_model(rng):
    while True:
        m, x = P.rand_model(rng)
        m.compassion = []
        # Bounded search takes a path prefix for a path: only models
        # without deadlocks, on which prefixes extend.
        if len(x.reach) <= 12 and x.deadlock_free():
            return m, x


def plain_atoms(m):
    """A source of random Boolean atoms over m's variables and defines,
    none of them a braced SERE."""
    atoms = A.Ctx([y for y in m.names if y[2] in ("var", "define")])

    def atom():
        while True:
            a = m.g.boolean(atoms, 1)
            if "{" not in a[0]:
                return a
    return atom


def check_model(qorvy, rng, tmp, index):
    m, x = rand_model(rng)
    atom = plain_atoms(m)
    props = []
    for _ in range(rng.randint(2, 3)):
        for _ in range(20):
            t, f, bdd_ok, sugar_ok = P.rand_psl(rng, atom)
            el = []
            R.elementary(R.ltl_core(f), el)
            if len(el) <= 3:
                break
        props.append(("PSLSPEC", t + ";", (f, bdd_ok, sugar_ok)))
    src = P.model_text(m, [(k, t, None) for k, t, _ in props])
    path = os.path.join(tmp, "b%03d.smv" % index)
    with open(path, "w") as fh:
        fh.write(src)
    want = [P.ltl_holds(x, m, f, False) for _, _, (f, _, _) in props]
    # -s: some path satisfies f exactly when !f does not hold.
    want_s = [not P.ltl_holds(x, m, ("not", f), False) for _, _, (f, _, _) in props]
    lasso = [failing_lasso(x, f) for _, _, (f, _, _) in props]
    for i, w in enumerate(want):
        if (lasso[i] is None) != w:
            return A.fail(path, src, "the oracle", "%s holds: %s, but its failing lasso is %s" % (props[i][1], w, lasso[i]))
    # Each variant in a process of its own: the SONF encodings are memoised
    # for the run, and a variant after another would reuse its encodings.
    results = []
    named = {}
    for v in BDD_VARIANTS + [v + LIMIT for v in SAT_VARIANTS]:
        cmds = ["go", "build_boolean_model", "bmc_setup"]
        for i in range(len(props)):
            # The verdict goes to the log (standard error), the time-out
            # line to standard output: both streams are cut.
            cmds += ["check_pslspec_ba %s -n %d" % (v, i), "echo ==END==", "echo -2 ==END=="]
        p, err = session(qorvy, path, cmds, timeout=600)
        if err or p.returncode != 0:
            return A.fail(path, src, "check_pslspec_ba %s" % v, err or "exit %d\n%s" % (p.returncode, p.stderr[-2500:]))
        segs = p.stdout.split("==END==")[:-1]
        errsegs = p.stderr.split("==END==")[:-1]
        if len(segs) != len(props) or len(errsegs) != len(props):
            return A.fail(path, src, "check_pslspec_ba %s" % v, "%d segments\n%s" % (len(segs), p.stdout[-3000:]))
        results += [((i, v), segs[i], errsegs[i]) for i in range(len(props))]
    for (i, v), seg, eseg in results:
        if "-m" in v.split() and not props[i][2][2]:
            # The monolithic encoding translates the whole formula, which
            # refuses next_e (as sugar_check_pslspec_bmc does).
            continue
        got = SAT.findall(eseg)
        if not got and "-- time-out" in seg and "-e " in v:
            # A failing property has a short fair lasso here, which the
            # bounded search meets at once; so has a satisfiable one under -s.
            if (want_s[i] if "-s" in v.split() else not want[i]):
                return A.fail(path, src, "check_pslspec_ba %s" % v,
                              "%s: no counterexample within the limit\n%s" % (props[i][1], seg[-2000:]))
            n, why = searched_bound(seg)
            if why is None and n < len(x.reach) + 1:
                why = "the search stopped at bound %d, below the model's %d states" % (n, len(x.reach))
            if why:
                return A.fail(path, src, "check_pslspec_ba %s" % v, "%s: no verdict, and %s\n%s" % (props[i][1], why, seg[-2000:]))
            A.tally("ba no counterexample up to the bound")
            continue
        if not got and "-e " not in v and "check_pslspec_ba: no answer up to bound %d" % STOP_BOUND in eseg:
            # Without a limit the SAT method stops at its bound, never silently,
            # and only past the lassos of these models.
            if (want_s[i] if "-s" in v.split() else not want[i]):
                return A.fail(path, src, "check_pslspec_ba %s" % v,
                              "%s: no counterexample up to the stop\n%s" % (props[i][1], eseg[-2000:]))
            n, why = searched_bound(seg)
            if why is None and n != STOP_BOUND:
                why = "the last search ended at bound %d" % n
            if why:
                return A.fail(path, src, "check_pslspec_ba %s" % v, "%s: stopped, but %s\n%s" % (props[i][1], why, seg[-2000:]))
            A.tally("ba stops")
            continue
        if len(got) != 1:
            return A.fail(path, src, "check_pslspec_ba %s" % v, "%s: %s\n%s" % (props[i][1], got, seg[-2000:]))
        if "-s" not in v.split():
            why = trace_fault(seg, x, m, props[i][2][0])
            if why:
                return A.fail(path, src, "check_pslspec_ba %s" % v, "%s: the counterexample does not replay: %s\n%s"
                              % (props[i][1], why, seg[-3000:]))
        sat = got[0] == "satisfiable"
        if v == "-a -b":
            # Unabstracted, one fair-state search decides the whole property,
            # and its result line gives the property's own truth.
            lines = LINE.findall(seg)
            if [t for _, t in lines] != [("true" if want[i] else "false")]:
                return A.fail(path, src, "check_pslspec_ba -a -b",
                              "%s holds: %s, but the result lines say %s\n%s" % (props[i][1], want[i], lines, seg[-2000:]))
            # check_pslspec names the property as it is printed.
            named[i] = lines[0][0]
        if "-s" in v.split():
            if sat != want_s[i]:
                return A.fail(path, src, "check_pslspec_ba -s", "%s: witness %s, expected %s" % (props[i][1], sat, want_s[i]))
        elif sat == want[i]:
            return A.fail(path, src, "check_pslspec_ba %s" % v,
                          "%s holds: %s, but the formula is %s\n%s" % (props[i][1], want[i], got[0], seg[-2000:]))
        A.tally("ba %s" % (v or "sat"))
    # The other engines on the same pairs.
    cmds = ["go"]
    picked = [i for i in range(len(props)) if props[i][2][1]]
    for i in picked:
        cmds += ["check_pslspec -n %d" % i, "echo ==END=="]
    k = min(2 * len(x.reach) + 3, 25)
    cmds2 = ["go_bmc"]
    picked2 = [i for i in range(len(props)) if props[i][2][2]]
    for i in picked2:
        cmds2 += ["sugar_check_pslspec_bmc -k %d -n %d" % (k, i), "echo ==END=="]
    for name, c, pk, exact in (("check_pslspec", cmds, picked, True), ("sugar bmc", cmds2, picked2, False)):
        if not pk:
            continue
        p, err = A.session(qorvy, path, c)
        if err or p.returncode != 0:
            return A.fail(path, src, name, err or p.stderr[-2000:])
        for i, seg in zip(pk, p.stdout.split("==END==")[:-1]):
            got = A.answers(seg)
            g = got[0] if got else None
            if g is None and not exact:
                if not want[i] and lasso[i] + 1 <= k:
                    # A lasso of n positions is met by bound n + 1 (a loop at
                    # the first state takes two).
                    return A.fail(path, src, name, "%s: no counterexample up to bound %d, but a fair lasso of %d "
                                  "positions fails it\n%s" % (props[i][1], k, lasso[i], seg[-2000:]))
                A.tally(name + " no cex")
                continue
            if g != want[i]:
                return A.fail(path, src, name, "%s: expected %s, got %s" % (props[i][1], want[i], g))
            if not g:
                why = trace_fault(seg, x, m, props[i][2][0])
                if why is None and read_trace(seg, set(n for n, _ in m.vars)) is None:
                    why = "no trace"
                if why:
                    return A.fail(path, src, name, "%s: the counterexample does not replay: %s\n%s"
                                  % (props[i][1], why, seg[-3000:]))
                A.tally(name + " false, replayed")
            line = LINE.findall(seg)
            if exact and i in named and (not line or line[0][0] != named[i]):
                return A.fail(path, src, "check_pslspec_ba -a -b",
                              "its line names %r, check_pslspec's %s" % (named[i], line))
            A.tally(name)
    return None


def main():
    err = lasso_self_check()
    if err:
        print("the trace replay is wrong: %s" % err)
        return 1
    return A.run_models(check_model, 3, 5, "psl_ba.", A.TALLY)


if __name__ == "__main__":
    sys.exit(main())
