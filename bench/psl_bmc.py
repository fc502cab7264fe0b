#!/usr/bin/env python3
"""PSL BMC over automata against the framework's PSL BMC, one run.

200 generated (model, PSL property) pairs inside the framework's PSL subset:
sugar_check_pslspec_bmc and check_pslspec_bmc on the same pairs; 200 pairs
with suffix implications of fixed-length SEREs: sugar_check_pslspec_bmc
alone, its verdicts checked against check_ltlspec_bmc on the LTL rewriting.
Verdicts must agree (a mismatch fails the run); depths differ by design (a
lasso of the product closes the automaton's state too) and are reported.
Prints the time per bound of each side and the ratio.

Usage: psl_bmc.py QORVY [--bound 30] [--limit 60]
"""

import argparse
import os
import random
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "regress"))
import psl_bmc_random as gen  # noqa: E402


def timed(qorvy, text, cmds, work, deadline):
    left = max(1.0, deadline - time.time())
    t0 = time.time()
    out = gen.run_with_timeout(qorvy, text, cmds, work, left)
    return out, time.time() - t0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("qorvy")
    ap.add_argument("--bound", type=int, default=30)
    ap.add_argument("--limit", type=float, default=60.0)
    ap.add_argument("--pairs", type=int, default=200)
    args = ap.parse_args()
    rng = random.Random(2026)
    start = time.time()
    mism = []
    t_sugar = t_frame = t_suffix = t_ltl = 0.0
    bounds_sugar = bounds_frame = bounds_suffix = 0
    done = [0, 0]
    with tempfile.TemporaryDirectory() as work:
        for part in (0, 1):
            # Each half of the run gets half of the time.
            deadline = start + args.limit * (part + 1) / 2.0
            for _ in range(args.pairs):
                if time.time() > deadline:
                    break
                g = gen.Gen(rng)
                model = g.model()
                if part == 0:
                    psl, ltl = g.formula(3), None
                else:
                    psl, ltl = g.suffix()
                text = model + "PSLSPEC %s;\n" % psl
                out, dt = timed(args.qorvy, text, ["go_bmc", "echo MARK0",
                                                   "sugar_check_pslspec_bmc -k %d" % args.bound], work, deadline)
                if out == "":
                    break  # the time limit
                v, b = gen.verdict(gen.sections(out, 1)[0])
                n_bounds = b + 1
                if part == 0:
                    fout, fdt = timed(args.qorvy, text, ["go_bmc", "echo MARK0",
                                                         "check_pslspec_bmc -k %d" % args.bound], work, deadline)
                    if fout == "":
                        break
                    fv, fb = gen.verdict(gen.sections(fout, 1)[0])
                    if fv == "none" and fb < 0:
                        continue  # outside the framework's subset
                    t_sugar += dt
                    t_frame += fdt
                    bounds_sugar += n_bounds
                    bounds_frame += fb + 1
                    if (v == "false") != (fv == "false"):
                        mism.append("%s: sugar %s, check_pslspec_bmc %s" % (psl, v, fv))
                else:
                    lout, ldt = timed(args.qorvy, model + "LTLSPEC %s;\n" % ltl,
                                      ["go_bmc", "echo MARK0", "check_ltlspec_bmc -k %d" % args.bound], work,
                                      deadline)
                    if lout == "":
                        break
                    lv, _ = gen.verdict(gen.sections(lout, 1)[0])
                    t_suffix += dt
                    t_ltl += ldt
                    bounds_suffix += n_bounds
                    if (v == "false") != (lv == "false"):
                        mism.append("%s: sugar %s, LTL rewriting %s" % (psl, v, lv))
                done[part] += 1
    print("qorvy: %s" % args.qorvy)
    print("framework subset: %d pairs, sugar %.3fs (%.4fs per bound), check_pslspec_bmc %.3fs (%.4fs per bound), "
          "ratio %.2f" % (done[0], t_sugar, t_sugar / max(1, bounds_sugar), t_frame, t_frame / max(1, bounds_frame),
                          t_sugar / max(1e-9, t_frame)))
    print("suffix implications: %d pairs, sugar %.3fs (%.4fs per bound), check_ltlspec_bmc on the rewriting %.3fs" %
          (done[1], t_suffix, t_suffix / max(1, bounds_suffix), t_ltl))
    for m in mism:
        print("MISMATCH", m)
    return 1 if mism else 0


if __name__ == "__main__":
    sys.exit(main())
