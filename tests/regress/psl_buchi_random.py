#!/usr/bin/env python3
"""The SMV texts of abw_psl_to_smv against the framework's verdicts.

Random small models and random PSL properties (the generator of the PSL BMC
test). For each property P, abw_psl_to_smv -l writes the automaton of !P in
the breakpoint form and, with -b, as the Buchi automaton of its expansion
(one enumerated state variable). Each text is put beside the model and
checked with the BDD check_ltlspec: its LTLSPEC "! G F accepting" holds
exactly when no run of the model is accepted by the automaton of !P, that
is exactly when P holds. The reference is the BDD check_pslspec where the
framework accepts P, else the LTL rewriting of the suffix implication
checked by check_ltlspec. Ends with "N passed, N failed".

Usage: psl_buchi_random.py --qorvy PATH [--models N] [--props N] [--seed S]
"""

import argparse
import os
import random
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import psl_bmc_random as prb  # noqa: E402


def beside(model, text):
    """The model with a module text of abw_psl_to_smv beside it; a MODULE
    line and the symbol declarations of the text are dropped (the model
    declares its variables)."""
    keep = []
    skipping = False
    for line in text.splitlines():
        if line.startswith("Output to file"):
            continue
        if line.startswith("MODULE main"):
            continue
        if line.startswith("--variables for symbols"):
            skipping = True
            continue
        if line.startswith("--variable for states") or line.startswith("--variables for L and R"):
            skipping = False
        if skipping and line.startswith("VAR "):
            continue
        keep.append(line)
    return model + "\n".join(keep) + "\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--models", type=int, default=6)
    ap.add_argument("--props", type=int, default=6)
    ap.add_argument("--seed", type=int, default=114)
    args = ap.parse_args()
    if os.environ.get("QORVY_SWEEPS"):
        args.models *= 5
    rng = random.Random(args.seed)
    passed = failed = 0
    with tempfile.TemporaryDirectory() as work:
        for mi in range(args.models):
            g = prb.Gen(rng)
            model = g.model()
            props = []
            for _ in range(args.props):
                if rng.random() < 0.6:
                    props.append((g.formula(2), None))
                else:
                    props.append(g.suffix())
            cmds = ["go"]
            files = []
            for j, (psl, ltl) in enumerate(props):
                fb = os.path.join(work, "b%d_%d.smv" % (mi, j))
                fm = os.path.join(work, "m%d_%d.smv" % (mi, j))
                files.append((fb, fm))
                cmds += ["echo MARK%d" % (2 * j), 'check_pslspec -p "%s"' % psl]
                cmds += ["echo MARK%d" % (2 * j + 1)]
                if ltl is not None:
                    cmds += ['check_ltlspec -p "%s"' % ltl]
                cmds += ['abw_psl_to_smv -b -l -p "!(%s)" -o %s' % (psl, fb),
                         'abw_psl_to_smv -l -p "!(%s)" -o %s' % (psl, fm)]
            out = prb.run(args.qorvy, model, cmds, work)
            secs = prb.sections(out, 2 * len(props))
            for j, (psl, ltl) in enumerate(props):
                ref = prb.verdict(secs[2 * j])[0]
                if ref == "none" and ltl is not None:
                    ref = prb.verdict(secs[2 * j + 1])[0]
                if ref == "none":
                    continue
                for form, path in (("Buchi (-b)", files[j][0]), ("breakpoint", files[j][1])):
                    where = "model %d, %s, %s form" % (mi, psl, form)
                    if not os.path.exists(path):
                        failed += 1
                        print("FAIL %s: nothing written" % where)
                        continue
                    text = beside(model, open(path).read())
                    res = prb.run(args.qorvy, text, ["go", "echo MARK0", "check_ltlspec"], work)
                    got = prb.verdict(prb.sections(res, 1)[0])[0]
                    if got == ref:
                        passed += 1
                    else:
                        failed += 1
                        print("FAIL %s: automaton says %s, reference %s\n%s" % (where, got, ref, text))
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
