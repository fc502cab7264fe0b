#!/usr/bin/env python3
"""SAT simulation and the tableau self-test against the explicit state graph.

For each small random Boolean model (the generator and the explicit state
graph of fsm_enum.py, the trace checks of sim_oracle.py) one session:
- bmc_pick_state under a random constraint (or refused exactly when no
  initial state satisfies it), else a random pick;
- bmc_simulate -k under a state constraint: the new states satisfy it, or
  the deadlock message comes exactly when no constrained path of that
  length exists; bmc_inc_simulate -k step by step: every step a transition
  into a constrained state, and a stop only where the last state has no
  constrained successor, with the iteration reported;
- the trace, dumped as XML, is checked step by step here and replayed by
  the SAT and the BDD executors;
- bmc_simulate_check_feasible_constraints -q on random next expressions
  answers, digit by digit, whether a successor of the last state satisfies
  each.
Then, in a scratch directory, _bmc_test_tableau writes random formulas at
random bounds and loopbacks (past operators and top operators included);
the file, read after reset, has every property true by check_ltlspec. With
-x, check_ltlspec_bmc_onepb at the test's bound and loop finds a
counterexample of the BMC file's formula exactly when check_ltlspec finds
the BDD file's lasso formula false (without a loop: only if the formula is
false).

  bmc_sim.py --qorvy PATH [--models N] [--seed S] [--keep DIR]
"""

import os
import random
import re
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fsm_enum import Model, Oracle, rand_expr, text, value  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
from sweep import Scratch, model_args  # noqa: E402
from sim_oracle import check_trace, read_xml_trace, state_index  # noqa: E402
import qorvy_session  # noqa: E402

MARK = "==bmc_sim=="


def run(qorvy, workdir, commands):
    p = qorvy_session.typed(qorvy, commands, cwd=workdir)
    return p.stdout.replace("qorvy > ", ""), p.stderr


def successors(oracle, a, constraint):
    """States reachable in one step from a whose values satisfy the state
    constraint (None: any)."""
    return {c for b in range(len(oracle.inputs)) for c in oracle.succ[(a, b)]
            if constraint is None or value(constraint, oracle.states[c], {})}


def constrained_path_exists(oracle, a, k, constraint):
    frontier = {a}
    for _ in range(k):
        frontier = {c for x in frontier for c in successors(oracle, x, constraint)}
        if not frontier:
            return False
    return True


def satisfiable_anywhere(m, constraint):
    """Some assignment of the latches (invariant or not) satisfies it."""
    n = len(m.latches)
    for bits in range(2 ** n):
        s = {v: bool(bits >> i & 1) for i, v in enumerate(m.latches)}
        if value(constraint, s, {}):
            return True
    return False


def check_simulation(qorvy, m, rng, work):
    oracle = Oracle(m)
    cur = [("var", v) for v in m.latches]
    nxt = [("next", v) for v in m.latches]
    pc = rand_expr(rng, cur, 1)
    sc = rand_expr(rng, cur, 1)
    sc2 = rand_expr(rng, cur, 1)
    k1, k2 = rng.randint(0, 3), rng.randint(1, 4)
    feas = [rand_expr(rng, cur + nxt + nxt, 2) for _ in range(4)]
    picked = [a for a in oracle.init if value(pc, oracle.states[a], {})]
    cmds = ["read_model -i m.smv", "go", "build_boolean_model", "bmc_setup",
            'bmc_pick_state -c "%s"' % text(pc)]
    if not picked:
        cmds.append("bmc_pick_state -r")
    cmds += ["show_traces -p 4 -o t0.xml", "echo " + MARK, "echo -o /dev/stderr " + MARK,
             'bmc_simulate -r -k %d -c "%s"' % (k1, text(sc)), "show_traces -p 4 -o t1.xml",
             "echo " + MARK, "echo -o /dev/stderr " + MARK,
             'bmc_inc_simulate %s-k %d -c "%s"' % (rng.choice(("", "-r ")), k2, text(sc2)),
             "show_traces -p 4 -o t2.xml", "echo " + MARK, "echo -o /dev/stderr " + MARK,
             "bmc_simulate_check_feasible_constraints -q " + " ".join('-c "%s"' % text(c) for c in feas),
             "echo " + MARK, "execute_traces -e sat", "execute_traces -e bdd", "echo " + MARK]
    out, err = run(qorvy, work, cmds)
    log = out[-3000:] + err[-2000:]
    outs, errs = out.split(MARK), err.split(MARK)
    if len(outs) < 5 or len(errs) < 3:
        return ["session ended early"], log
    problems = []
    if not oracle.init:
        if "No trace: initial state is inconsistent" not in errs[0]:
            problems.append("no initial state, but bmc_pick_state -r did not say so")
        return problems, log
    if not picked and "No trace: constraint and initial state are inconsistent" not in errs[0]:
        problems.append("bmc_pick_state -c on no initial state did not refuse")
    if picked and "No trace" in errs[0]:
        problems.append("bmc_pick_state -c refused a satisfiable constraint")
    t0 = read_xml_trace(os.path.join(work, "t0.xml"))
    problems += check_trace(oracle, t0, "picked state")
    if len(t0) != 1:
        problems.append("the picked trace has %d states" % len(t0))
    elif picked and state_index(oracle, t0[0][0]) not in picked:
        problems.append("the picked state breaks the constraint")
    start = state_index(oracle, t0[-1][0])

    t1 = read_xml_trace(os.path.join(work, "t1.xml"))
    problems += check_trace(oracle, t1, "bmc_simulate")
    want = constrained_path_exists(oracle, start, k1, sc) and satisfiable_anywhere(m, sc)
    deadlock = "The model deadlocks before requested length %d!" % k1 in outs[1]
    if want == deadlock:
        problems.append("bmc_simulate -k %d: %s" % (k1, "deadlock reported though a path exists" if deadlock
                                                     else "no deadlock reported though no path exists"))
    if len(t1) != (1 if deadlock else 1 + k1):
        problems.append("bmc_simulate left %d states" % len(t1))
    for n, (s, _) in enumerate(t1[1:], start=2):
        if not value(sc, s, {}):
            problems.append("bmc_simulate state %d breaks %s" % (n, text(sc)))

    t2 = read_xml_trace(os.path.join(work, "t2.xml"))
    problems += check_trace(oracle, t2, "bmc_inc_simulate")
    if [s for s, _ in t2[:len(t1)]] != [s for s, _ in t1]:
        problems.append("bmc_inc_simulate changed the earlier states")
    made = len(t2) - len(t1)
    for n, (s, _) in enumerate(t2[len(t1):], start=len(t1) + 1):
        if not value(sc2, s, {}):
            problems.append("bmc_inc_simulate state %d breaks %s" % (n, text(sc2)))
    if made < k2:
        last = state_index(oracle, t2[-1][0])
        if successors(oracle, last, sc2):
            problems.append("bmc_inc_simulate stopped after %d of %d steps with a successor left" % (made, k2))
        if "The model reached a deadlock state: iteration %d." % made not in errs[2]:
            problems.append("bmc_inc_simulate stopped without reporting iteration %d" % made)
    elif made != k2:
        problems.append("bmc_inc_simulate made %d steps of %d" % (made, k2))

    last = state_index(oracle, t2[-1][0])
    s = oracle.states[last]
    digits = "".join("1" if any(value(c, s, oracle.states[t]) for b in range(len(oracle.inputs))
                                for t in oracle.succ[(last, b)]) else "0" for c in feas)
    got = outs[3].strip()
    if got != digits:
        problems.append("feasibility %s, enumeration %s for %s" % (got, digits, [text(c) for c in feas]))
    if outs[4].count("Trace 1 execution completed successfully.") != 2:
        problems.append("the trace does not replay with both executors")
    return problems, log


def check_tableau(qorvy, m, rng, work):
    """Random self-tests on the model, then every written property true."""
    cmds = ["read_model -i m.smv", "go", "build_boolean_model", "bmc_setup"]
    written = 0
    for _ in range(6):
        k = rng.randint(0, 4)
        loop = rng.choice(["X"] + [str(i) for i in range(k)])
        past = rng.random() < 0.5
        op = rng.choice(["", "G", "F", "U", "R"] + (["H", "O", "S", "T"] if past else []))
        cmds += ["set bmc_loopback X", "set bmc_length %d" % k, "set bmc_loopback %s" % loop,
                 "_bmc_test_tableau -d %d -c %d%s%s" % (rng.randint(0, 2), rng.randint(0, 2),
                                                        " -p" if past else "", " -o " + op if op else "")]
        written += 1
    cmds += ["reset", "read_model -i Bmc_TestTableau.smv", "go", "check_ltlspec"]
    out, err = run(qorvy, work, cmds)
    true = len(re.findall(r"^-- specification .* is true$", out, re.M))
    false = len(re.findall(r"^-- specification .* is false$", out, re.M))
    problems = []
    with open(os.path.join(work, "Bmc_TestTableau.smv")) as f:
        body = f.read()
    if not body.startswith("MODULE main\nVAR\n") or body.count("LTLSPEC ") != written:
        problems.append("the test file holds %d properties of %d" % (body.count("LTLSPEC "), written))
    if true != written or false:
        problems.append("check_ltlspec: %d true, %d false of %d" % (true, false, written))
    if problems:
        return problems, out[-2000:] + err[-2000:]
    return check_cross(qorvy, rng, work)


def verdicts(out):
    return re.findall(r"^-- specification .* is (true|false)$", out, re.M)


def check_cross(qorvy, rng, work):
    """-x tests: the formula f alone for BMC, lasso -> f for BDDs. On the
    free model a lasso counterexample of f at (k, l) exists exactly when
    lasso -> f is false; without a loop a bounded counterexample implies
    that f is false."""
    cmds = ["read_model -i m.smv", "go", "build_boolean_model", "bmc_setup"]
    tests = []
    for _ in range(4):
        k = rng.randint(1, 3)
        loop = rng.choice(["X", str(rng.randint(0, k - 1))])
        past = rng.random() < 0.5
        cmds += ["set bmc_loopback X", "set bmc_length %d" % k, "set bmc_loopback %s" % loop,
                 "_bmc_test_tableau -x -d %d -c %d%s" % (rng.randint(0, 2), rng.randint(0, 2), " -p" if past else "")]
        tests.append((k, loop))
    # In file order: by default the checks go by the size of the cones, and
    # a formula over fewer variables would come first.
    cmds += ["reset", "set use_coi_size_sorting 0", "read_model -i Bmc_TestTableau_BDD.smv", "go", "check_ltlspec",
             "echo " + MARK,
             "reset", "read_model -i Bmc_TestTableau_BMC.smv", "go", "build_boolean_model", "bmc_setup"]
    cmds += ["check_ltlspec_bmc_onepb -k %d -l %s -n %d" % (k, loop, n) for n, (k, loop) in enumerate(tests)]
    out, err = run(qorvy, work, cmds)
    parts = out.split(MARK)
    log = out[-2000:] + err[-2000:]
    if len(parts) < 2:
        return ["session ended early"], log
    bdd = verdicts(parts[0])
    bmc_false = [re.search(r"-- specification .* is false", chunk) is not None
                 for chunk in re.split(r"(?=-- (?:no counterexample|specification))", parts[1]) if chunk.startswith("--")]
    if len(bdd) != len(tests) or len(bmc_false) != len(tests):
        return ["%d BDD and %d BMC verdicts of %d cross tests" % (len(bdd), len(bmc_false), len(tests))], log
    problems = []
    for n, ((k, loop), b, m) in enumerate(zip(tests, bdd, bmc_false)):
        if loop != "X" and m != (b == "false"):
            problems.append("cross test %d (k=%d, l=%s): BMC %s, BDD %s" % (n, k, loop, m, b))
        if loop == "X" and m and b != "false":
            problems.append("cross test %d (k=%d, no loop): a BMC counterexample, BDD true" % (n, k))
    return problems, log


def check_counter(qorvy, tmp):
    """The self-test on the counter of the FSM fixtures: the file's start,
    the property headers, appending, and every property true."""
    work = os.path.join(tmp, "counter")
    os.makedirs(work, exist_ok=True)
    shutil.copy(os.path.join(os.path.dirname(os.path.abspath(__file__)), "fsm", "counter.smv"),
                os.path.join(work, "m.smv"))
    cmds = ["read_model -i m.smv", "go", "build_boolean_model", "bmc_setup", "set bmc_loopback 0",
            "_bmc_test_tableau -d 1 -c 1", "_bmc_test_tableau -d 1 -c 1 -p",
            "reset", "read_model -i Bmc_TestTableau.smv", "go", "check_ltlspec"]
    out, err = run(qorvy, work, cmds)
    with open(os.path.join(work, "Bmc_TestTableau.smv")) as f:
        body = f.read()
    problems = []
    if not body.startswith("MODULE main\nVAR\np0: boolean;\n"):
        problems.append("the file starts %r" % body[:40])
    heads = re.findall(r"-- Property (\d+) \(k=10, l=0, max_depth=1, max_conns=1\): \nLTLSPEC \n", body)
    if heads != ["0", "1"]:
        problems.append("property headers %s" % heads)
    if verdicts(out) != ["true", "true"]:
        problems.append("check_ltlspec: %s" % verdicts(out))
    return problems, out[-2000:] + err[-2000:]


def main():
    args = model_args(10, 32)
    args.qorvy = os.path.abspath(args.qorvy)
    rng = random.Random(args.seed)
    failures = 0
    with Scratch(args.keep, "bmc_sim_", keep_failed=True) as scratch:
        tmp = scratch.path
        for n in range(args.models):
            m = Model(rng)
            for what, check in (("simulation", check_simulation), ("tableau", check_tableau)):
                work = os.path.join(tmp, "m%03d_%s" % (n, what))
                os.makedirs(work, exist_ok=True)
                with open(os.path.join(work, "m.smv"), "w") as f:
                    f.write(m.smv())
                problems, log = check(args.qorvy, m, rng, work)
                if problems:
                    failures += 1
                    print("model %d, %s (%s):" % (n, what, work))
                    print(m.smv())
                    for p in problems:
                        print("  " + p)
                    print(log)
                    break
            if failures:
                break
        if not failures:
            problems, log = check_counter(args.qorvy, tmp)
            if problems:
                failures += 1
                print("counter self-test:\n  " + "\n  ".join(problems) + "\n" + log)
        scratch.failed = bool(failures)
        print("%d models, %d failed" % (args.models, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
