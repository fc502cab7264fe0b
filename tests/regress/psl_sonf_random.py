#!/usr/bin/env python3
"""SONF compilations checked against independent verdicts.

Random small models and random PSL properties (the generators of
psl_bmc_random.py, plus suffix implications over SEREs with stars,
disjunctions, fusions, counts [*n], ranges, [=n] and [->n], strong and weak
consequences). Each property is compiled with its negation (-x)
by psl_printSONFSMV and psl_printSONFSMV_date07, with this add-on's SERE
automata and with the automata add-on's (-l), with observers and without
(-a). Each text is appended to the model and the printed LTLSPEC is checked
by the BDD check_ltlspec in a fresh process: it must be true exactly when
the property holds. The reference verdict is the framework's BDD
check_pslspec where it accepts the property, else the LTL twin of a
fixed-length suffix implication by check_ltlspec, else
sugar_check_pslspec_bmc -k K (no counterexample counts as true: K is above
the number of reachable states of the product of these models with the
automata).

Usage: psl_sonf_random.py --qorvy PATH [--models N] [--props N] [--seed S]
"""

import argparse
import os
import random
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from psl_bmc_random import Gen  # noqa: E402

K = 16
# Lines may follow the shell's prompts.
VERDICT = re.compile(r"^(?:qorvy > )*-- specification .* is (true|false)\s*$", re.M)
NOCEX = re.compile(r"^(?:qorvy > )*-- no counterexample found with bound (\d+)", re.M)
FALSE_BMC = re.compile(r"^(?:qorvy > )*-- specification .* is false", re.M)


def qorvy_run(qorvy, workdir, name, model, commands):
    path = os.path.join(workdir, name)
    with open(path, "w") as f:
        f.write(model)
    p = subprocess.run([qorvy, "-int", path], input="\n".join(commands + ["quit"]) + "\n",
                       capture_output=True, text=True, timeout=300)
    return p.stdout, p.stderr


def sere_suffix(gen, rng):
    """A PSL property over SEREs the framework's LTL route mostly refuses."""
    def sere(d):
        if d <= 0 or rng.random() < 0.3:
            return gen.bexpr(1)
        k = rng.randint(0, 6)
        if k == 6:
            # Counted repetitions: [*n] (n may be 0: a nullable item), ranges,
            # [=n] and [->n].
            b = gen.bexpr(0)
            lo = rng.randint(0, 2)
            return rng.choice(["%s[*%d]" % (b, lo), "%s[*%d:%d]" % (b, lo, lo + rng.randint(0, 2)),
                               "%s[=%d]" % (b, lo + 1), "%s[->%d]" % (b, lo + 1)])
        if k <= 1:
            return "%s ; %s" % (sere(d - 1), sere(d - 1))
        if k == 2:
            return "{%s} | {%s}" % (sere(d - 1), sere(d - 1))
        if k == 3:
            return "{%s} : {%s}" % (sere(d - 1), sere(d - 1))
        if k == 4:
            return "%s[*]" % gen.bexpr(0)
        if rng.random() < 0.5:
            return "%s[+]" % gen.bexpr(0)
        return "{%s ; %s}[%s]" % (gen.bexpr(0), sere(d - 1), rng.choice(["+", "*"]))
    # Half of them with a Boolean in front, so that most can not match the
    # empty word (an empty match holds a SERE formula or consequence at
    # once and puts no obligation on a premise).
    def nonempty(d):
        if rng.random() < 0.5:
            return sere(d)
        return "%s ; %s" % (gen.bexpr(1), sere(d))
    k = rng.randint(0, 5)
    # Strong and weak consequences alike.
    strong = rng.choice(["", "!"])
    if k == 0:
        return "always ({%s} |-> {%s}%s)" % (nonempty(2), nonempty(1), strong)
    if k == 1:
        # (An empty premise under |=> obliges the next cycle here, as
        # {r ; TRUE} |-> c says; the automaton BMC drops it.)
        return "always ({%s ; %s} |=> {%s})" % (gen.bexpr(1), sere(2), gen.bexpr(1))
    if k == 2:
        return "never {%s}" % nonempty(2)
    if k == 3:
        return "always (%s -> ({%s} |-> {%s}%s))" % (gen.bexpr(1), nonempty(2), nonempty(1), strong)
    if k == 4:
        return "eventually! {%s}" % nonempty(2)
    return "always {%s}" % nonempty(1)


def reference(qorvy, workdir, model, prop, twin):
    base = model + "PSLSPEC %s;\n" % prop
    out, _ = qorvy_run(qorvy, workdir, "ref.smv", base, ["go", "check_pslspec"])
    m = VERDICT.findall(out)
    if len(m) == 1:
        return m[0] == "true", "check_pslspec"
    if twin is not None:
        out, _ = qorvy_run(qorvy, workdir, "twin.smv", model + "LTLSPEC %s;\n" % twin, ["go", "check_ltlspec"])
        m = VERDICT.findall(out)
        if len(m) == 1:
            return m[0] == "true", "ltl twin"
    out, _ = qorvy_run(qorvy, workdir, "ref.smv", base, ["go_bmc", "sugar_check_pslspec_bmc -k %d" % K])
    if FALSE_BMC.search(out):
        return False, "bmc"
    if len(NOCEX.findall(out)) == K + 1:
        return True, "bmc"
    return None, "bmc"


VARIANTS = [
    ("psl_printSONFSMV_date07", ""),
    ("psl_printSONFSMV_date07", "-a"),
    ("psl_printSONFSMV_date07", "-l"),
    ("psl_printSONFSMV", ""),
    ("psl_printSONFSMV", "-a -l"),
    ("psl_printSONFSMV_date07", "-g -a"),
    ("psl_printSONFSMV", "-g"),
]


# Fixed cases before the random ones, each with its LTL twin: a counted
# star of a Boolean inside a concatenation ({p ; a[*0] ; q} is {p ; q}, not
# p followed by a run of a), and a[*0] under && and & (the empty word only:
# {a[*0]} && {p ; q} matches nothing, {a[*0]} & {p} is {p}).
FIXED_MODEL = """MODULE main
VAR
  a : boolean;
  b : boolean;
  x : 0..2;
ASSIGN
  init(a) := TRUE;
  next(a) := case (!(a) & !(x = 1)) : !a; TRUE : (b | !(a)); esac;
  init(b) := FALSE;
  next(b) := case a : !b; TRUE : b; esac;
  init(x) := 0;
  next(x) := case x = 2 : {0, 2}; (x = 0 & b) : x + 1; TRUE : {x, 0}; esac;
"""
FIXED = [
    ("always ((!(a) | !(b)) -> ({x = 0 ; a[*0] ; (!(b) & a)} |-> {x = 1}!))",
     "G (((!a | !b) & x = 0) -> X ((!b & a) -> x = 1))"),
    ("always ({x = 0 ; a[*2] ; b} |-> {x = 1}!)",
     "G ((x = 0 & X (a & X (a & X b))) -> X X X x = 1)"),
    ("always ({x = 0 ; b[*1] ; a} |-> {x != 2}!)",
     "G ((x = 0 & X (b & X a)) -> X X x != 2)"),
    ("never {{a[*0]} && {x = 0 ; TRUE}}", "TRUE"),
    ("never {x = 1 ; {{a[*0]} && {b ; TRUE}}}", "TRUE"),
    ("always ({{a[*0]} && {b ; TRUE}} |-> {x = 2}!)", "TRUE"),
    ("never {{{a[*0]} & {b}} ; !a}", "G !(b & X !a)"),
]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--models", type=int, default=5)
    ap.add_argument("--props", type=int, default=4)
    ap.add_argument("--seed", type=int, default=113)
    args = ap.parse_args()
    sweeps = bool(os.environ.get("QORVY_SWEEPS"))
    if sweeps:
        args.models *= 8
    rng = random.Random(args.seed)
    passed = failed = 0
    with tempfile.TemporaryDirectory() as workdir:
        for mi in range(-1, args.models):
            if mi < 0:
                model, props = FIXED_MODEL, list(FIXED)
            else:
                gen = Gen(rng)
                model = gen.model()
                props = []
            for pi in range(args.props if mi >= 0 else 0):
                k = pi % 3
                if k == 0:
                    props.append((sere_suffix(gen, rng), None))
                elif k == 1:
                    props.append(gen.suffix())
                else:
                    props.append((gen.formula(2), None))
            for pj, (prop, twin) in enumerate(props):
                # Without sweeps each property takes every other variant.
                variants = VARIANTS if sweeps or mi < 0 else [v for vi, v in enumerate(VARIANTS) if (vi + pj + mi) % 2 == 0]
                expected, how = reference(args.qorvy, workdir, model, prop, twin)
                if expected is None:
                    continue
                base = model + "PSLSPEC %s;\n" % prop
                for vi, (cmd, opts) in enumerate(variants):
                    # Each route in a process of its own: the encoding memo
                    # of one would otherwise serve the next.
                    fn = os.path.join(workdir, "sonf%d.txt" % vi)
                    if os.path.exists(fn):
                        os.remove(fn)
                    out, err = qorvy_run(args.qorvy, workdir, "m.smv", base,
                                         ["go", "%s -x %s -n 0 -o %s" % (cmd, opts, fn)])
                    label = "%s %s on %r (model %d)" % (cmd, opts, prop, mi)
                    if not os.path.exists(fn):
                        failed += 1
                        print("FAIL no text: %s\n%s" % (label, err[-2000:]))
                        continue
                    with open(fn) as f:
                        text = f.read()
                    out2, err2 = qorvy_run(args.qorvy, workdir, "t.smv", model + text, ["go", "check_ltlspec"])
                    got = VERDICT.findall(out2)
                    if len(got) != 1:
                        failed += 1
                        print("FAIL no verdict: %s\n%s\n%s" % (label, text, err2[-2000:]))
                        continue
                    if (got[0] == "true") != expected:
                        failed += 1
                        print("FAIL %s: SONF says %s, %s says %s\n%s" % (label, got[0], how, expected, model + text))
                    else:
                        passed += 1
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed or passed == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
