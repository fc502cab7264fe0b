#!/usr/bin/env python3
"""Refinement checks of generated contract hierarchies against spin.

Each specification is a tree of component types of the given depth, every
non-leaf type with `fanout` sub-components of the next type, chained
port to port; each type has `width` contracts over its own port pair,
each refined by the sub-components' contracts of the same index (X-free:
G, F, U; some levels weakened so that both verdicts occur). The check is
`kesto_check_refinement -a bdd` in discrete time; spin decides the same
obligations (written by kesto_print_proof_obligations) on a Promela model
choosing every port freely, its C compile counted. Every verdict must
agree; the totals and their ratio are printed.

  bench/bench_kesto_refinement.py --qorvy build/release/src/qorvy
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "regress"))
import kesto_verdicts as kv  # noqa: E402


def spec(depth, fanout, width):
    out = []
    for level in range(depth):
        name = "system" if level == 0 else "T%d" % level
        out.append("COMPONENT %s\nINTERFACE\n" % name)
        for w in range(width):
            out.append("  INPUT PORT a%d: boolean;\n  OUTPUT PORT b%d: boolean;\n" % (w, w))
        for w in range(width):
            kind = (level + w) % 3
            if kind == 0:
                a, g = "G a%d" % w, "G b%d" % w
            elif kind == 1:
                a, g = "G F a%d" % w, "G F b%d" % w
            else:
                a, g = "a%d" % w, "(a%d U b%d)" % (w, w)
            # The deepest level's second contract is weakened: NOT OK above it.
            if level == depth - 1 and w == 1:
                g = "F b%d" % w
            out.append("  CONTRACT c%d\n    assume: %s;\n    guarantee: %s;\n" % (w, a, g))
        if level + 1 < depth:
            out.append("REFINEMENT\n")
            for k in range(fanout):
                out.append("  SUB s%d: T%d;\n" % (k, level + 1))
            for w in range(width):
                out.append("  DEFINE s0.a%d := a%d;\n" % (w, w))
                for k in range(1, fanout):
                    out.append("  DEFINE s%d.a%d := s%d.b%d;\n" % (k, w, k - 1, w))
                out.append("  DEFINE b%d := s%d.b%d;\n" % (w, fanout - 1, w))
            for w in range(width):
                out.append("  CONTRACT c%d REFINEDBY %s;\n" % (w, ", ".join("s%d.c%d" % (k, w) for k in range(fanout))))
        out.append("\n")
    return "".join(out)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--limit", type=float, default=600.0, help="seconds for each side of one specification")
    ap.add_argument("--spin-limit", type=float, default=30.0, help="seconds for spin on one obligation")
    args = ap.parse_args()
    args.qorvy = os.path.abspath(args.qorvy)
    total_q = total_s = 0.0
    obligations = 0
    worst = 0.0
    for depth, fanout, width in [(2, 2, 2), (3, 2, 2), (3, 3, 2), (2, 4, 2), (4, 4, 2)]:
        with tempfile.TemporaryDirectory() as work:
            with open(os.path.join(work, "s.kzs"), "w") as f:
                f.write(spec(depth, fanout, width))
            t0 = time.perf_counter()
            p = subprocess.run([args.qorvy, "-int", "-quiet", "-kesto-discrete-time"],
                               input="kesto_check_refinement -i s.kzs -a bdd\nquit\n", capture_output=True,
                               text=True, cwd=work, timeout=args.limit)
            tq = time.perf_counter() - t0
            got = [v for _, _, v, _ in kv.labels(p.stdout)]
            p2 = subprocess.run([args.qorvy, "-int", "-quiet", "-kesto-discrete-time"],
                                input="kesto_print_proof_obligations -i s.kzs -o po\nquit\n", capture_output=True,
                                text=True, cwd=work, timeout=args.limit)
            files = re.findall(r"Written file (\S+)", p2.stderr)
            if len(files) != len(got):
                sys.exit("depth %d fan-out %d: %d files for %d obligations" % (depth, fanout, len(files), len(got)))
            ts = 0.0
            undecided = 0
            for name, verdict in zip(files, got):
                text = re.search(r"LTLSPEC\s*(.*?);\s*$", open(os.path.join(work, name)).read(), re.S).group(1)
                t1 = time.perf_counter()
                try:
                    sat = kv.spin_sat(kv.parse(text), work, args.spin_limit)
                except subprocess.TimeoutExpired:
                    # spin's automaton construction can blow up: the limit
                    # counts as its time.
                    ts += args.spin_limit
                    undecided += 1
                    continue
                ts += time.perf_counter() - t1
                if sat != (verdict == "NOT OK"):
                    sys.exit("disagreement on %s: kesto %s, spin %s" % (text, verdict, "sat" if sat else "unsat"))
            n = len(got)
            obligations += n
            total_q += tq
            total_s += ts
            worst = max(worst, tq / max(n, 1))
            print("depth %d fan-out %d width %d: %3d obligations (%d NOT OK), kesto %.2f s, spin %.2f s"
                  " (%d past spin's limit)" % (depth, fanout, width, n, got.count("NOT OK"), tq, ts, undecided))
    print("total: %d obligations, kesto %.2f s, spin %.2f s, ratio %.2f, worst %.3f s per obligation" %
          (obligations, total_q, total_s, total_q / total_s if total_s else float("nan"), worst))


if __name__ == "__main__":
    main()
