#!/usr/bin/env python3
"""PSL BMC over automata against the framework's PSL BMC, one run.

200 generated (model, PSL property) pairs inside the framework's PSL subset:
sugar_check_pslspec_bmc and check_pslspec_bmc on the same pairs; 200 pairs
with suffix implications of fixed-length SEREs: sugar_check_pslspec_bmc
alone, its verdicts checked against check_ltlspec_bmc on the LTL rewriting.
Verdicts must agree (a mismatch fails the run). The first counterexample
depths are compared too: the automaton route's may be deeper by design (a
lasso of the product closes the automaton's state too), never shallower (a
lasso of the product is one of the model); a shallower one fails the run.
Prints the time per bound of each side and the ratio, and where the time
goes: process start, model set-up (go_bmc), the translation with bound 0
(a second run of each check at -k 0) and the bounds after it.

Usage: psl_bmc.py QORVY [--bound 30] [--limit 60] [--pairs 200]
"""

import argparse
import os
import random
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "regress"))
import psl_bmc_random as gen  # noqa: E402


ELAPSE = re.compile(r"elapse: ([0-9.]+) seconds")


def timed(qorvy, text, cmds, work, deadline):
    left = max(1.0, deadline - time.time())
    t0 = time.time()
    out = gen.run_with_timeout(qorvy, text, cmds, work, left)
    return out, time.time() - t0


class Phases:
    """Seconds of one check summed over the pairs: process start, set-up,
    translation with bound 0, the bounds after it (from the shell's time
    command, which counts since its previous call)."""

    def __init__(self):
        self.start = self.setup = self.build = self.bounds = 0.0

    def add(self, qorvy, text, check, k, work, deadline, full_out, full_dt):
        out, dt = timed(qorvy, text, ["time", "go_bmc", "time", check + " -k 0", "time"], work, deadline)
        got = [float(x) for x in ELAPSE.findall(out)]
        full = [float(x) for x in ELAPSE.findall(full_out)]
        if len(got) != 3 or len(full) != 3:
            return False
        self.start += max(0.0, dt - got[1] - got[2])
        self.setup += got[1]
        self.build += got[2]
        self.bounds += max(0.0, full[2] - got[2]) if k > 0 else 0.0
        return True

    def line(self, name):
        return "%-24s start %.3fs, go_bmc %.3fs, translation and bound 0 %.3fs, bounds 1.. %.3fs" % (
            name, self.start, self.setup, self.build, self.bounds)


class Depths:
    def __init__(self):
        self.same = self.deeper = self.most = 0
        self.shallower = []

    def add(self, psl, d, other, other_name):
        if d == other:
            self.same += 1
        elif d > other:
            self.deeper += 1
            self.most = max(self.most, d - other)
        else:
            self.shallower.append("%s: sugar at bound %d, %s at %d" % (psl, d, other_name, other))

    def line(self, name):
        return "%-24s first counterexamples at the same bound %d, deeper %d (at most by %d), shallower %d" % (
            name, self.same, self.deeper, self.most, len(self.shallower))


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
    phases = [Phases(), Phases()]
    depths = [Depths(), Depths()]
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
                sugar_cmd = "sugar_check_pslspec_bmc"
                out, dt = timed(args.qorvy, text, ["time", "go_bmc", "time", "echo MARK0",
                                                   "%s -k %d" % (sugar_cmd, args.bound), "time"], work, deadline)
                if out == "":
                    break  # the time limit
                v, b = gen.verdict(gen.sections(out, 1)[0])
                n_bounds = b + 1
                if part == 0:
                    fout, fdt = timed(args.qorvy, text, ["time", "go_bmc", "time", "echo MARK0",
                                                         "check_pslspec_bmc -k %d" % args.bound, "time"], work,
                                      deadline)
                    if fout == "":
                        break
                    fv, fb = gen.verdict(gen.sections(fout, 1)[0])
                    if fv == "none" and fb < 0:
                        continue  # outside the framework's subset
                    if not (phases[0].add(args.qorvy, text, sugar_cmd, args.bound, work, deadline, out, dt) and
                            phases[1].add(args.qorvy, text, "check_pslspec_bmc", args.bound, work, deadline, fout,
                                          fdt)):
                        break  # the time limit
                    if v == "false" and fv == "false":
                        depths[0].add(psl, b, fb, "check_pslspec_bmc")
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
                    lv, lb = gen.verdict(gen.sections(lout, 1)[0])
                    if v == "false" and lv == "false":
                        depths[1].add(psl, b, lb, "check_ltlspec_bmc")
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
    print(depths[0].line("vs check_pslspec_bmc:"))
    print(depths[1].line("vs the LTL rewriting:"))
    print("where the time goes (framework subset):")
    print(phases[0].line("  sugar_check_pslspec_bmc"))
    print(phases[1].line("  check_pslspec_bmc"))
    for d in depths:
        mism += ["shallower counterexample, " + x for x in d.shallower]
    for m in mism:
        print("MISMATCH", m)
    return 1 if mism else 0


if __name__ == "__main__":
    sys.exit(main())
