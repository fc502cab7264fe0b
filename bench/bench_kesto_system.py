#!/usr/bin/env python3
"""kesto_print_system_implementation and kesto_check_composite_impl -a bdd
(leaf by leaf) on generated hierarchies of about 10^2 and 10^3 component
instances: levels of composite types (Top, Mid), each instance holding ten
sub-components of the level below, chained by their Boolean ports; two
leaf types (L, N), one SMV implementation each. Beside them the framework's
check_ltlspec of the same leaf properties on the same leaf files, whose
verdicts must equal the composite check's (a difference fails the run,
exit status 1), giving the time ratio composite / direct.

  bench_kesto_system.py --qorvy BINARY [--sizes 2,3]

Times are wall seconds of the whole qorvy process, best of three; the
ratio is taken less the start-up time of qorvy alone. Targets:
writing the system model grows at most 12x for 10x instances; the
composite check spends at most 1.5x the time of the direct checks.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

LEAVES = """COMPONENT L
INTERFACE
  INPUT PORT x: boolean;
  OUTPUT PORT y: boolean;
  CONTRACT d1
    assume: always x;
    guarantee: always y;
  CONTRACT d2
    assume: true;
    guarantee: always (next(y) iff x);

COMPONENT N
INTERFACE
  INPUT PORT x: boolean;
  OUTPUT PORT y: boolean;
  CONTRACT e
    assume: true;
    guarantee: always (y -> next(y));
"""
L_SMV = ("MODULE L(x)\nVAR y : boolean;\nASSIGN init(y) := TRUE; next(y) := x;\n"
         "MODULE main\nVAR x : boolean;\nVAR a : L(x);\nDEFINE y := a.y;\n")
N_SMV = ("MODULE N(x)\nVAR y : boolean;\nASSIGN init(y) := FALSE; next(y) := y | x;\n"
         "MODULE main\nVAR x : boolean;\nVAR a : N(x);\nDEFINE y := a.y;\n")
PROPS = {"L.smv": ["(G x) -> (G y)", "TRUE -> G (X y <-> x)"], "N.smv": ["TRUE -> G (y -> X y)"]}


def composite(name, sub_types, contract=True):
    lines = ["COMPONENT %s" % name, "INTERFACE", "  INPUT PORT x: boolean;", "  OUTPUT PORT y: boolean;"]
    if contract:
        lines += ["  CONTRACT k", "    assume: always x;", "    guarantee: always y;"]
    lines += ["REFINEMENT"]
    for i, t in enumerate(sub_types):
        lines.append("  SUB s%d: %s;" % (i, t))
    for i in range(len(sub_types)):
        lines.append("  DEFINE s%d.x := %s;" % (i, "x" if i == 0 else "s%d.y" % (i - 1)))
    lines.append("  DEFINE y := s%d.y;" % (len(sub_types) - 1))
    return "\n".join(lines) + "\n"


def spec(levels):
    """levels 2: system -> 10 Mid -> 10 leaves (~10^2); 3: one more level."""
    leaves = ["L" if i % 2 == 0 else "N" for i in range(10)]
    text = composite("Mid", leaves, contract=False)
    below = "Mid"
    if levels == 3:
        text += "\n" + composite("Top", [below] * 10, contract=False)
        below = "Top"
    return composite("system", [below] * 10, contract=False).replace("COMPONENT system", "COMPONENT system") + \
        "\n" + text + "\n" + LEAVES, 10 ** levels + sum(10 ** k for k in range(levels))


def timed(qorvy, cmds, cwd, flags=("-kesto-discrete-time",)):
    best, out = None, ""
    for _ in range(3):
        t0 = time.perf_counter()
        p = subprocess.run([qorvy, "-int", "-quiet", *flags], input="\n".join(cmds + ["quit"]) + "\n", cwd=cwd,
                           capture_output=True, text=True, timeout=3600)
        dt = time.perf_counter() - t0
        if best is None or dt < best:
            best, out = dt, p.stdout + p.stderr
    return best, out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--sizes", default="2,3")
    args = ap.parse_args()
    bad = 0
    rows = []
    with tempfile.TemporaryDirectory() as work:
        for name, text in (("L.smv", L_SMV), ("N.smv", N_SMV)):
            with open(os.path.join(work, name), "w") as f:
                f.write(text)
        with open(os.path.join(work, "map.txt"), "w") as f:
            f.write("L L.smv\nN N.smv\n")
        base, _ = timed(args.qorvy, [], work)
        for levels in [int(s) for s in args.sizes.split(",")]:
            text, instances = spec(levels)
            with open(os.path.join(work, "sys.kzs"), "w") as f:
                f.write(text)
            t_print, out = timed(args.qorvy, ["kesto_print_system_implementation -i sys.kzs -m map.txt -o sys.smv"],
                                 work)
            if not os.path.exists(os.path.join(work, "sys.smv")) or "rror" in out:
                print("the system model was not written:\n" + out[-2000:])
                return 1
            t_comp, out = timed(args.qorvy, ["kesto_check_composite_impl -i sys.kzs -m map.txt -a bdd -R"], work)
            got = re.findall(r"Checking implementation of contract (\S+) \.\.\. (\[OK\]|\nThe implementation)", out)
            got = ["OK" if v == "[OK]" else "NOT OK" for _, v in got]
            direct_cmds = []
            for smv, props in PROPS.items():
                direct_cmds += ["read_model -i " + smv, "go"] + ['check_ltlspec -p "%s"' % p for p in props] + ["reset"]
            t_direct, dout = timed(args.qorvy, direct_cmds, work, ())
            want = ["OK" if v == "true" else "NOT OK" for v in re.findall(r"-- specification .* is (true|false)", dout)]
            if got != want:
                print("verdicts differ at %d instances: composite %r, direct %r" % (instances, got, want))
                bad = 1
            rows.append((instances, t_print, t_comp, t_direct))
    print("start-up alone: %.3f s" % base)
    print("%10s %12s %12s %12s %8s" % ("instances", "print s", "composite s", "direct s", "ratio"))
    for n, tp, tc, td in rows:
        print("%10d %12.3f %12.3f %12.3f %8.2f" % (n, tp, tc, td, (tc - base) / max(td - base, 1e-9)))
    if len(rows) >= 2:
        print("print growth for %dx instances: %.2fx (whole process; the model has one module per type, so it grows"
              " with the types and sub-component lists, not with the instances)" % (rows[1][0] // rows[0][0],
                                                                                   rows[1][1] / rows[0][1]))
    return bad


if __name__ == "__main__":
    sys.exit(main())
