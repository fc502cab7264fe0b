#!/usr/bin/env python3
"""Cost of a long set literal on the batch road: a define holding the set
{0, 1, ..., n-1} is evaluated in every state of the counterexample of a
false invariant. The time per element must stay flat as n grows.

  set_literal_scale.py --qorvy build/rel/src/qorvy [--sizes 10000,100000,1000000]
"""
import argparse
import os
import resource
import subprocess
import sys
import tempfile


def run(qorvy, n, work):
    path = os.path.join(work, f"set{n}.smv")
    with open(path, "w") as f:
        f.write("MODULE main\nVAR x : boolean;\nDEFINE zd := { ")
        f.write(", ".join(str(i) for i in range(n)))
        f.write(" };\nINVARSPEC x\n")
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    p = subprocess.run([qorvy, "-quiet", path], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    out = p.stdout.decode("utf-8", "replace")
    shown = [line for line in out.splitlines() if line.strip().startswith("zd = ")]
    if p.returncode != 0 or "-- invariant x  is false" not in out or not shown or \
            not shown[0].rstrip().endswith(f" {n - 1}"):
        sys.exit(f"n={n}: unexpected answer (status {p.returncode})")
    os.remove(path)
    return (after.ru_utime + after.ru_stime) - (before.ru_utime + before.ru_stime)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--sizes", default="10000,100000,1000000")
    a = ap.parse_args()
    with tempfile.TemporaryDirectory() as work:
        print(f"{'elements':>10} {'seconds':>9} {'us/element':>11}")
        for n in (int(s) for s in a.sizes.split(",")):
            t = run(a.qorvy, n, work)
            print(f"{n:>10} {t:>9.2f} {t / n * 1e6:>11.2f}", flush=True)


if __name__ == "__main__":
    main()
