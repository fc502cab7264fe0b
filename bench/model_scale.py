#!/usr/bin/env python3
"""Cost of the model stages as the model grows: n Boolean toggles
(init(vi) := FALSE; next(vi) := !vi), run through read_model,
flatten_hierarchy and encode_variables, then through build_model too.
Each stage's time per variable must stay flat as n grows. One invariant
that holds is checked at the end, so a wrong machine fails the run.

  model_scale.py --qorvy build/release/qorvy [--before OLD_QORVY] [--encode 1000,10000,100000] [--build 1000,2000,5000,10000] [--repeat N]

With --before, each row also runs the older binary (before a mend) on the
same model, so the two figures come from one run. With --repeat N every
stage's time is the best of N runs, the binaries alternating.
"""
import argparse
import os
import resource
import subprocess
import sys
import tempfile


def write_model(path, n):
    with open(path, "w") as f:
        f.write("MODULE main\nVAR\n")
        for i in range(n):
            f.write(f"  v{i} : boolean;\n")
        f.write("ASSIGN\n")
        for i in range(n):
            f.write(f"  init(v{i}) := FALSE; next(v{i}) := !v{i};\n")
        # v0 and v1 toggle together: they are always equal.
        f.write("INVARSPEC v0 = v1\n")


def cpu_of(qorvy, path, commands, expect=None):
    script = path + ".cmd"
    with open(script, "w") as f:
        f.write("\n".join(commands + ["quit"]) + "\n")
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    p = subprocess.run([qorvy, "-quiet", "-source", script, path], stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    out = p.stdout.decode("utf-8", "replace")
    if p.returncode != 0 or (expect is not None and expect not in out):
        sys.exit(f"{path}: unexpected answer (status {p.returncode})\n{out[-2000:]}"
                 f"{p.stderr.decode('utf-8', 'replace')[-2000:]}")
    return (after.ru_utime + after.ru_stime) - (before.ru_utime + before.ru_stime)


def best_of(repeat, binaries, path, base_commands, commands):
    """Best CPU time of each binary on both command lists, runs alternating."""
    base = {tag: float("inf") for tag, _ in binaries}
    full = dict(base)
    for _ in range(max(1, repeat)):
        for tag, qorvy in binaries:
            base[tag] = min(base[tag], cpu_of(qorvy, path, base_commands))
            full[tag] = min(full[tag], cpu_of(qorvy, path, commands))
    return base, full


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--encode", default="1000,10000,100000")
    ap.add_argument("--build", default="1000,2000,5000,10000")
    ap.add_argument("--before", help="an older qorvy, timed on the same models")
    ap.add_argument("--repeat", type=int, default=1, help="best of this many runs per stage")
    a = ap.parse_args()
    front = ["read_model", "flatten_hierarchy", "encode_variables"]
    binaries = [("", a.qorvy)] + ([("before ", a.before)] if a.before else [])
    with tempfile.TemporaryDirectory() as work:
        print(f"{'stage':<25} {'variables':>10} {'seconds':>9} {'us/variable':>12}")
        for n in [int(x) for x in a.encode.split(",") if x]:
            path = os.path.join(work, f"toggle{n}.smv")
            write_model(path, n)
            base, full = best_of(a.repeat, binaries, path, ["read_model", "flatten_hierarchy"], front)
            for tag, _ in binaries:
                enc = full[tag] - base[tag]
                print(f"{tag + 'encode_variables':<25} {n:>10} {enc:>9.2f} {1e6 * enc / n:>12.1f}", flush=True)
        for n in [int(x) for x in a.build.split(",") if x]:
            path = os.path.join(work, f"toggle{n}.smv")
            write_model(path, n)
            base, full = best_of(a.repeat, binaries, path, front, front + ["build_model"])
            for tag, qorvy in binaries:
                build = full[tag] - base[tag]
                cpu_of(qorvy, path, front + ["build_model", "check_invar"],
                       expect="-- invariant v0 = v1  is true")
                print(f"{tag + 'build_model':<25} {n:>10} {build:>9.2f} {1e6 * build / n:>12.1f}", flush=True)


if __name__ == "__main__":
    main()
