#!/usr/bin/env python3
"""The BMC shell commands of the real binary against other answers.

Random small Boolean models (those of fsm_enum.py) go through one
interactive session each:
- LTL formulas with check_ltlspec_bmc, check_ltlspec_bmc_inc and
  check_ltlspec_bmc_onepb (bounds 0..3, loopbacks "*", "X", absolute and
  relative) against a search of all paths (check_enum.py); a BMC
  counterexample on a model without deadlocks agrees with check_ltlspec;
  gen_ltlspec_bmc and gen_ltlspec_bmc_onepb dumps solved by CaDiCaL (or
  picosat) are satisfiable exactly when a witness exists at that bound;
- invariants with check_invar_bmc (een-sorensson at a complete bound) and
  check_invar_bmc_inc (dual forward, zigzag, falsification) against
  check_invar and the reachable states; classic induction never proves a
  false invariant, and its gen_invar_bmc dump is unsatisfiable exactly
  when it proved the invariant;
- every counterexample is replayed with execute_traces (BDD and SAT
  executors).
The dumps of the counter of bmc/counter.smv are named from their templates.
Then, when the shared hwmcc-smv-translated data is present, a few of its
falsified models: check_ltlspec_bmc_inc -p "G !a" at the known depth finds
the counterexample the BDD check (check_ctlspec) reports, and the trace
replays; on a proved one temporal induction (check_invar_bmc -a
een-sorensson) proves what check_invar proves.

  bmc_cmds.py --qorvy PATH [--models N] [--seed S] [--keep DIR]

Exits 1 on the first disagreement, after printing the model and both
answers.
"""

import argparse
import os
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_enum import dimacs_solver, first_witness, loops_for, ltl_text, model_files, nnf, rand_ltl, small_models  # noqa: E402
from fsm_enum import rand_expr, text, value  # noqa: E402
from shared_data import shared_data  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
import explicit  # noqa: E402
import qorvy_session  # noqa: E402

SOLVER = None
TALLY = {}
DATA = shared_data("hwmcc-smv-translated")
# Falsified models with a shallow counterexample: (name, depth in steps).
HWMCC = (("hwmcc08__bj08autg3f3", 2), ("hwmcc08__pdtvishuffman0", 0))
# Proved models whose invariant temporal induction proves within the bound.
HWMCC_PROVED = (("hwmcc08__visemodel", 12),)

PROP_LINE = re.compile(r"^(\d{3}) :")
STATUS_LINE = re.compile(r"^\s*\[(\w+)\s+(\w+)\s+(\S+)\s+(\S+)\]")


def session(qorvy, model_path, commands):
    p = qorvy_session.typed(qorvy, ["read_model -i %s" % model_path, "go", "build_boolean_model", "bmc_setup"]
                            + commands + ["show_property"])
    return p.stdout, p.stderr


def properties(out):
    """index -> (type, status, trace number or None), from show_property."""
    props = {}
    cur = None
    for line in out.splitlines():
        line = line.replace("qorvy > ", "")
        m = PROP_LINE.match(line)
        if m:
            cur = int(m.group(1))
            continue
        m = STATUS_LINE.match(line)
        if m and cur is not None:
            trace = int(m.group(3)) if m.group(3).isdigit() else None
            props[cur] = (m.group(1), m.group(2), trace)
            cur = None
    return props


def fail(model, what, detail):
    print("DISAGREEMENT: %s\n%s\nmodel:\n%s" % (what, detail, model.smv() if model else ""))
    sys.exit(1)


def tally(kind, status):
    TALLY[(kind, status)] = TALLY.get((kind, status), 0) + 1


def solve_dump(path):
    return explicit.solve_dimacs(SOLVER, path)


def replayed(qorvy, m, path, cmds, count):
    """The commands in one session, each of the count traces then executed
    by the BDD and the SAT executor: (out, err, properties), count of them."""
    replay = []
    for t in range(1, count + 1):
        replay += ["execute_traces -e bdd %d" % t, "execute_traces -e sat %d" % t]
    out, err = session(qorvy, path, cmds + replay)
    props = properties(out)
    if len(props) != count:
        fail(m, "%d properties after %d commands" % (len(props), count), out[-3000:] + err[-2000:])
    return out, err, props


def check_model(qorvy, m, rng, tmp, n):
    o, paths, path, reach, cur = model_files(m, tmp, n)
    total = not (o.without_successors() & reach)
    cmds, expect = [], []  # expect[i]: what property i (database order) is
    complete = len(o.states) + 1

    def add(cmd, what):
        cmds.append(cmd)
        expect.append(what)

    for _ in range(3):
        f = rand_ltl(rng, cur, 3, rng.random() < 0.5)
        k = rng.randint(0, 3)
        loop = rng.choice(("*", "X", "*", str(rng.randint(0, 2)), "-1"))
        # -l is tested against -k: a single loopback outside the bound is
        # refused (switches.scr), and adds no property.
        if loop not in ("*", "X") and not 0 <= loops_for(loop, k)[0] < k:
            k = 3
            loop = rng.choice(("0", "2", "-1", "-3"))
        ft = ltl_text(f)
        add('check_ltlspec -p "%s"' % ft, ("ltl_bdd", f, None))
        verb = rng.choice(("check_ltlspec_bmc", "check_ltlspec_bmc_inc"))
        add('%s -k %d -l %s -p "%s"' % (verb, k, loop, ft), ("ltl", f, (k, loop, verb)))
        add('check_ltlspec_bmc_onepb -k %d -l %s -p "%s"' % (k, loop, ft), ("onepb", f, (k, loop)))
        if SOLVER:
            dump = os.path.join(tmp, "d%d_%d" % (n, len(cmds)))
            verb = rng.choice(("gen_ltlspec_bmc_onepb", "gen_ltlspec_bmc"))
            add('%s -k %d -l %s -o %s_@k -p "%s"' % (verb, k, loop, dump, ft),
                ("dump", f, (k, loop, "%s_%d.dimacs" % (dump, k))))
    for _ in range(2):
        p = rand_expr(rng, cur, 2)
        pt = text(p)
        holds = not [a for a in reach if not value(p, o.states[a], {})]
        add('check_invar -p "%s"' % pt, ("invar_bdd", p, holds))
        add('check_invar_bmc -a een-sorensson -k %d -p "%s"' % (complete, pt), ("exact", p, holds))
        add('check_invar_bmc_inc -a dual -s forward -k %d -p "%s"' % (complete, pt), ("exact", p, holds))
        add('check_invar_bmc_inc -a zigzag -k %d -p "%s"' % (complete, pt), ("exact", p, holds))
        add('check_invar_bmc_inc -a falsification -K %d -k %d -p "%s"' % (rng.randint(1, 3), complete, pt),
            ("falsification", p, holds))
        add('check_invar_bmc -p "%s"' % pt, ("classic", p, holds))
        if SOLVER:
            dump = os.path.join(tmp, "i%d_%d" % (n, len(cmds)))
            add('gen_invar_bmc -o %s -p "%s"' % (dump, pt), ("invar_dump", p, dump + ".dimacs"))

    # One property adds at most one trace; failed inductions keep theirs,
    # which start anywhere, so each trace is executed by itself.
    out, err, props = replayed(qorvy, m, path, cmds, len(expect))
    classic = {}
    falses = []
    bdd_ltl = None
    for i, (kind, f, arg) in enumerate(expect):
        _, got, trace = props[i]
        tally(kind, got)
        label = "%s: %s" % (cmds[i], got)
        if got == "False" and kind not in ("ltl_bdd", "invar_bdd"):
            if trace is None:
                fail(m, label, "a false property without its trace")
            falses.append(trace)
        if kind == "ltl_bdd":
            bdd_ltl = got
        elif kind == "ltl":
            k, loop, _ = arg
            first = first_witness(paths, f, loop, k)
            if (got == "False") != (first is not None):
                fail(m, label, "a search of all paths finds %s" % (
                    "no witness up to %d" % k if first is None else "a witness at bound %d" % first))
            if got == "False" and total and bdd_ltl != "False":
                fail(m, label, "check_ltlspec answered %s on a model without deadlocks" % bdd_ltl)
        elif kind == "onepb":
            k, loop = arg
            want = any(paths.witness_on(q, nnf(f, True), loops_for(loop, k)) for q in paths.paths(k))
            if (got == "False") != want:
                fail(m, label, "a search of the paths of bound %d finds %s" % (k, "one" if want else "none"))
        elif kind == "dump":
            k, loop, dump = arg
            want = any(paths.witness_on(q, nnf(f, True), loops_for(loop, k)) for q in paths.paths(k))
            sat = solve_dump(dump)
            if sat is None:
                fail(m, label, "%s could not solve %s" % (SOLVER[0], dump))
            if sat != want or got != "Unchecked":
                fail(m, label, "dump of bound %d is %s" % (k, "satisfiable" if sat else "unsatisfiable"))
        elif kind in ("invar_bdd", "exact"):
            if got != ("True" if arg else "False"):
                fail(m, label, "the reachable states say %s" % arg)
        elif kind == "falsification":
            if got != ("Unchecked" if arg else "False"):
                fail(m, label, "the reachable states say %s" % arg)
        elif kind == "classic":
            if got == "True" and not arg:
                fail(m, label, "classic induction proved a false invariant")
            if got == "False":
                fail(m, label, "classic induction gave a counterexample")
            classic[text(f)] = got
        elif kind == "invar_dump":
            sat = solve_dump(arg)
            if sat is None or sat != (classic[text(f)] != "True"):
                fail(m, label, "classic induction %s, the dump is %s" % (
                    classic[text(f)], "satisfiable" if sat else "unsatisfiable"))
    done = re.findall(r"Trace (\d+) execution completed successfully", out)
    for t in falses:
        if done.count(str(t)) != 2:
            fail(m, "replaying trace %d" % t, "the BDD and SAT executors do not both accept it\n%s\n%s" % (
                "\n".join(cmds), out[-3000:]))


def check_hwmcc(qorvy):
    for name, depth in HWMCC:
        path = os.path.join(DATA, name + ".smv")
        if not os.path.exists(path):
            print("skipping %s: not present" % name)
            continue
        with open(path) as f:
            spec = [re.match(r"SPEC AG (\S+)", line).group(1) for line in f if line.startswith("SPEC AG ")][0]
        cmds = ['check_ltlspec_bmc_inc -k %d -p "G %s"' % (depth, spec), "check_ctlspec -n 0",
                'check_invar_bmc_inc -a falsification -k %d -p "%s"' % (depth, spec)]
        out, err = session(qorvy, path, cmds + ["execute_traces -a"])
        props = properties(out)
        statuses = [s for _, s, _ in props.values()]
        if statuses.count("False") != 3:
            fail(None, name, "expected three false properties, got %s\n%s" % (props, out[-2000:] + err[-2000:]))
        if "specification  G %s    is false" % spec not in out:
            fail(None, name, "no BMC counterexample at depth %d" % depth)
        if len(re.findall(r"Trace \d+ execution completed successfully", out)) != 3:
            fail(None, name, "a trace does not replay:\n%s" % out[-2000:])
        tally("hwmcc", "False")
    for name, bound in HWMCC_PROVED:
        path = os.path.join(DATA, name + ".smv")
        if not os.path.exists(path):
            print("skipping %s: not present" % name)
            continue
        with open(path) as f:
            spec = [re.match(r"SPEC AG (\S+)", line).group(1) for line in f if line.startswith("SPEC AG ")][0]
        out, err = session(qorvy, path, ['check_invar -p "%s"' % spec,
                                         'check_invar_bmc -a een-sorensson -k %d -p "%s"' % (bound, spec)])
        statuses = [s for _, s, _ in properties(out).values()][-2:]
        if statuses != ["True", "True"]:
            fail(None, name, "check_invar and een-sorensson answered %s\n%s" % (statuses, out[-2000:] + err[-1000:]))
        tally("hwmcc", "True")


def check_dump_names(qorvy):
    """The file names of the dumps of the counter example, and their
    satisfiability against check_ltlspec_bmc_onepb at the same bound and
    loopback."""
    if not SOLVER:
        return
    tmp = tempfile.mkdtemp(prefix="bmc_dumps_")
    model = os.path.join(tmp, "m.smv")
    shutil.copy(os.path.join(os.path.dirname(os.path.abspath(__file__)), "bmc", "counter.smv"), model)
    cases = [("gen_ltlspec_bmc -n 0 -k 2 -o out_@k", ["out_0.dimacs", "out_1.dimacs", "out_2.dimacs"]),
             ("gen_ltlspec_bmc_onepb -n 0 -k 7 -l X", ["m_k7_lX_n0.dimacs"]),
             ("gen_ltlspec_bmc_onepb -n 0 -k 8 -l 7", ["m_k8_l7_n0.dimacs"]),
             ("gen_ltlspec_bmc_onepb -n 0 -k 6 -l *", ["m_k6_l*_n0.dimacs"]),
             ("gen_invar_bmc -n 3", ["m_invar_n3.dimacs"])]
    # The same bounds checked: each on a fresh copy of property 0.
    checks = [(2, "X"), (7, "X"), (8, "7"), (6, "*")]
    cmds = [c for c, _ in cases] + ['check_ltlspec_bmc_onepb -k %d -l %s -p "G c != 7"' % kl for kl in checks]
    p = qorvy_session.typed(qorvy, ["read_model -i m.smv", "go", "build_boolean_model", "bmc_setup"] + cmds
                            + ["show_property"], cwd=tmp, timeout=120)
    props = properties(p.stdout)
    for _, names in cases:
        for name in names:
            if not os.path.exists(os.path.join(tmp, name)):
                fail(None, "dump %s" % name, "not written; files: %s" % sorted(os.listdir(tmp)))
    sat = {name: solve_dump(os.path.join(tmp, name)) for _, names in cases for name in names}
    for (k, loop), index in zip(checks, range(4, 8)):
        name = "out_2.dimacs" if k == 2 else "m_k%d_l%s_n0.dimacs" % (k, loop)
        want = props[index][1] == "False"
        if sat[name] != want:
            fail(None, name, "the dump is %s, check_ltlspec_bmc_onepb -k %d -l %s answers %s" % (
                "satisfiable" if sat[name] else "unsatisfiable", k, loop, props[index][1]))
        tally("dump_name", props[index][1])
    # Bound 7 without a loop and bound 8 looping at 7 reach c = 7.
    if [props[i][1] for i in range(4, 8)] != ["Unchecked", "False", "False", "Unchecked"]:
        fail(None, "counter verdicts", str(props))
    if sat["m_invar_n3.dimacs"] is not False:
        fail(None, "m_invar_n3.dimacs", "the classic problem of an inductive invariant is satisfiable")
    shutil.rmtree(tmp, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--models", type=int, default=12)
    ap.add_argument("--seed", type=int, default=20261216)
    ap.add_argument("--keep")
    args = ap.parse_args()
    global SOLVER
    SOLVER = dimacs_solver()
    if SOLVER is None:
        print("no cadical or picosat: DIMACS dumps are not cross-checked")
    small_models(args, args.qorvy, "bmc_cmds_", check_model)
    check_dump_names(args.qorvy)
    check_hwmcc(args.qorvy)
    print("%d models agree: %s" % (args.models, ", ".join(
        "%s %s %d" % (k[0], k[1], v) for k, v in sorted(TALLY.items()))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
