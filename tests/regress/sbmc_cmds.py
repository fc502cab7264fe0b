#!/usr/bin/env python3
"""Simple bounded model checking of the real binary against other answers.

Random small Boolean models (those of fsm_enum.py) and random LTL formulas with future and past operators, in one
interactive session per model:
- check_ltlspec_sbmc (all loops, no loop, single loopbacks) and
  check_ltlspec_sbmc_inc (with and without -N) against a search of all
  paths of each bound (check_enum.py) and against classic
  check_ltlspec_bmc on the same bound and loopback; without -N the
  incremental check finds exactly the bounds the search finds, with -N only
  real counterexamples;
- check_ltlspec_sbmc_inc -c (with and without -N) against check_ltlspec:
  a property it proves is true, and on models without deadlocks a property
  it refutes is false;
- PSL properties of the LTL subset with check_pslspec_sbmc and
  check_pslspec_sbmc_inc -c agree with the same LTL formula;
- gen_ltlspec_sbmc -1 dumps, solved by CaDiCaL (or picosat) when
  installed, are satisfiable exactly when the search finds a witness at
  that bound and loopback;
- one formula per model under 20 to 40 nested Y and Z (the virtual
  unrolling is as deep as the nesting), with and without -N, against the
  same search and classic BMC;
- every counterexample is replayed with execute_traces -e bdd and -e sat.

  sbmc_cmds.py --qorvy PATH [--models N] [--seed S]

Exits 1 on the first disagreement, after printing the model and both
answers.
"""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bmc_cmds  # noqa: E402
from bmc_cmds import TALLY, fail, replayed, solve_dump, tally  # noqa: E402
from check_enum import PSL, dimacs_solver, first_witness, loops_for, ltl_text, model_files, nnf, rand_ltl, small_models  # noqa: E402

def psl_text(f):
    """The formula in the PSL syntax of the LTL subset (future only)."""
    return ltl_text(f, PSL)


def future_only(f):
    if f[0] in ("var", "const"):
        return True
    if f[0] in ("Y", "Z", "H", "O", "S", "T", "V"):
        return False
    return all(future_only(a) for a in f[1:])


def deep_past(rng, atoms):
    """A formula under 20 to 40 nested Y and Z, plain, under F, or as the
    guard of an invariant G (deep -> a)."""
    g = rand_ltl(rng, atoms, 2, True)
    for _ in range(rng.randint(20, 40)):
        g = (rng.choice(("Y", "Z")), g)
    shape = rng.choice(("plain", "F", "G"))
    if shape == "F":
        return ("F", g)
    if shape == "G":
        return ("G", ("or", ("not", g), rng.choice(atoms)))
    return g


def check_model(qorvy, m, rng, tmp, n):
    o, paths, path, reach, cur = model_files(m, tmp, n)
    total = not (o.without_successors() & reach)
    cmds, expect, labels = [], [], []  # labels[i]: the command of property i
    complete = 2 * len(o.states) + 6

    def add(cmd, what):
        cmds.append(cmd)
        expect.append(what)
        labels.append(cmd)

    for _ in range(3):
        f = rand_ltl(rng, cur, 3, rng.random() < 0.7)
        ft = ltl_text(f)
        k = rng.randint(1, 4)
        loop = rng.choice(("*", "*", "X", "0", "-1"))
        if loop not in ("*", "X") and not 0 <= loops_for(loop, k)[0] < k:
            loop = "*"
        add('check_ltlspec -p "%s"' % ft, ("bdd", f, None))
        add('check_ltlspec_bmc -k %d -l %s -p "%s"' % (k, loop, ft), ("exact", f, (k, loop)))
        add('check_ltlspec_sbmc -k %d -l %s -p "%s"' % (k, loop, ft), ("exact", f, (k, loop)))
        add('check_ltlspec_sbmc -1 -k %d -l %s -p "%s"' % (k, loop, ft), ("onepb", f, (k, loop)))
        if bmc_cmds.SOLVER:
            dump = os.path.join(tmp, "d%d_%d" % (n, len(cmds)))
            add('gen_ltlspec_sbmc -1 -k %d -l %s -o %s -p "%s"' % (k, loop, dump, ft),
                ("dump", f, (k, loop, dump + ".dimacs")))
        add('check_ltlspec_sbmc_inc -k %d -p "%s"' % (k, ft), ("exact", f, (k, "*")))
        add('check_ltlspec_sbmc_inc -N -k %d -p "%s"' % (k, ft), ("sound", f, (k, "*")))
        add('check_ltlspec_sbmc_inc -c -k %d -p "%s"' % (complete, ft), ("complete", f, None))
        add('check_ltlspec_sbmc_inc -c -N -k %d -p "%s"' % (complete, ft), ("complete", f, None))
        pt = psl_text(f) if future_only(f) else None
        if pt is not None:
            add('check_pslspec_sbmc -k %d -p "%s"' % (k, pt), ("exact", f, (k, "*")))
            add('check_pslspec_sbmc_inc -c -k %d -p "%s"' % (complete, pt), ("complete", f, None))

    # Deep past nesting: one unrolling copy per level of Y and Z.
    f = deep_past(rng, cur)
    ft = ltl_text(f)
    k = rng.randint(1, 3)
    # Only the BDD verdict is compared here: its witness search walks the
    # tableau's 2^depth histories layer by layer (minutes at depth 35), so
    # the trace is not built.
    cmds.append("set counter_examples 0")
    add('check_ltlspec -p "%s"' % ft, ("bdd", f, None))
    cmds.append("set counter_examples 1")
    add('check_ltlspec_bmc -k %d -l * -p "%s"' % (k, ft), ("exact", f, (k, "*")))
    add('check_ltlspec_sbmc_inc -k %d -p "%s"' % (k, ft), ("exact", f, (k, "*")))
    add('check_ltlspec_sbmc_inc -N -k %d -p "%s"' % (k, ft), ("sound", f, (k, "*")))

    out, err, props = replayed(qorvy, m, path, cmds, len(expect))
    falses = []
    bdd = None
    for i, (kind, f, arg) in enumerate(expect):
        _, got, trace = props[i]
        tally(kind, got)
        label = "%s: %s" % (labels[i], got)
        if got == "False" and kind != "bdd":
            if trace is None:
                fail(m, label, "a false property without its trace")
            falses.append(trace)
        if kind == "bdd":
            bdd = got
            continue
        if kind == "complete":
            if got == "True" and bdd != "True":
                fail(m, label, "the completeness check proved what check_ltlspec finds %s" % bdd)
            if got == "False" and total and bdd != "False":
                fail(m, label, "check_ltlspec answered %s on a model without deadlocks" % bdd)
            continue
        if got == "True":
            fail(m, label, "a bounded check without the completeness check proved a property")
        if kind == "dump":
            k, loop, dump = arg
            want = any(paths.witness_on(q, nnf(f, True), loops_for(loop, k)) for q in paths.paths(k))
            sat = solve_dump(dump)
            if sat is None or sat != want or got != "Unchecked":
                fail(m, label, "dump of bound %d is %s, a witness %s" % (
                    k, {None: "unsolved", True: "satisfiable", False: "unsatisfiable"}[sat],
                    "exists" if want else "does not exist"))
            continue
        k, loop = arg
        if kind == "onepb":
            want = any(paths.witness_on(q, nnf(f, True), loops_for(loop, k)) for q in paths.paths(k))
            if (got == "False") != want:
                fail(m, label, "a search of the paths of bound %d finds %s" % (k, "one" if want else "none"))
            continue
        first = first_witness(paths, f, loop, k)
        if kind == "exact" and (got == "False") != (first is not None):
            fail(m, label, "a search of all paths finds %s" % (
                "no witness up to %d" % k if first is None else "a witness at bound %d" % first))
        if kind == "sound" and got == "False" and first is None:
            fail(m, label, "a search of all paths finds no witness up to %d" % k)
        if got == "False" and total and bdd != "False":
            fail(m, label, "check_ltlspec answered %s on a model without deadlocks" % bdd)
    done = re.findall(r"Trace (\d+) execution completed successfully", out)
    for t in falses:
        if done.count(str(t)) != 2:
            fail(m, "replaying trace %d" % t, "the BDD and SAT executors do not both accept it\n%s\n%s" % (
                "\n".join(cmds), out[-3000:]))
    if "SBMC LOOP var" in err or "LTL translation vars" in err:
        fail(m, "layers", err[-2000:])
    if "Sanitizer" in err or "runtime error" in err:
        fail(m, "sanitizer report", err[-4000:])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--models", type=int, default=10)
    ap.add_argument("--seed", type=int, default=20261215)
    args = ap.parse_args()
    bmc_cmds.SOLVER = dimacs_solver()
    if bmc_cmds.SOLVER is None:
        print("no cadical or picosat: the dumps are not cross-checked")
    small_models(args, args.qorvy, "sbmc_cmds_", check_model)
    print("%d models agree: %s" % (args.models, ", ".join(
        "%s %s %d" % (k[0], k[1], v) for k, v in sorted(TALLY.items()))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
