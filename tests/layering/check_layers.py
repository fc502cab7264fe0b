#!/usr/bin/env python3
"""The package layering check run by ctest: runs the include-graph tool
(layers.py) on the source tree and fails when a cycle appears that is not
one of the cycles still listed in known_cycles.txt, or when a listed cycle
takes in a package it did not have. A cycle that shrank or went away passes
with a note to shorten the list, so the list only ever gets shorter.

check_layers.py LAYERS_PY SRC_DIR KNOWN_CYCLES   (exit 77: tool absent)
check_layers.py --selftest LAYERS_PY             (a made-up cycle must fail)
"""
import os
import subprocess
import sys
import tempfile

SKIP = 77


def cycles_of(layers_py, src):
    """The cycles layers.py prints, each as (set of packages, edge lines)."""
    run = subprocess.run([sys.executable, layers_py, src], capture_output=True, text=True)
    if run.returncode not in (0, 1):
        sys.exit(f"layers.py failed ({run.returncode}):\n{run.stderr}")
    found = []
    for line in run.stdout.splitlines():
        if line.startswith("cycle of "):
            found.append((set(line.split(":", 1)[1].split()), []))
        elif line.startswith("  ") and found and "->" in line and not line.startswith("  ["):
            found[-1][1].append(line.strip())
    if run.returncode == 1 and not found:
        sys.exit("layers.py reported a cycle this check cannot read:\n" + run.stdout)
    return found


def known_of(path):
    known = []
    with open(path) as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                known.append(set(line.split()))
    return known


def check(layers_py, src, known):
    failed = False
    seen = [set() for _ in known]
    for pkgs, edges in cycles_of(layers_py, src):
        home = next((i for i, k in enumerate(known) if pkgs <= k), None)
        if home is None:
            failed = True
            print(f"new cycle of {len(pkgs)} packages: {' '.join(sorted(pkgs))}")
            for e in edges:
                print("  " + e)
        else:
            seen[home] |= pkgs
    for k, s in zip(known, seen):
        if s != k:
            gone = " ".join(sorted(k - s))
            print(f"note: no longer in a cycle: {gone}; shorten known_cycles.txt")
    return not failed


def selftest(layers_py):
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "src")
        for pkg, other in (("low", "high"), ("high", "low")):
            os.makedirs(os.path.join(src, "core", pkg))
            with open(os.path.join(src, "core", pkg, pkg + ".h"), "w") as f:
                f.write(f'#include "core/{other}/{other}.h"\n')
        known = os.path.join(tmp, "known")
        open(known, "w").close()
        if check(layers_py, src, known_of(known)):
            print("selftest: a cycle of core/low and core/high passed the check")
            return 1
        # The same cycle, once listed, passes.
        with open(known, "w") as f:
            f.write("core/high core/low\n")
        if not check(layers_py, src, known_of(known)):
            print("selftest: a listed cycle failed the check")
            return 1
    return 0


def main():
    args = sys.argv[1:]
    if args and args[0] == "--selftest":
        if not os.path.isfile(args[1]):
            print(f"skipped: {args[1]} not found")
            return SKIP
        return selftest(args[1])
    layers_py, src, known = args
    if not os.path.isfile(layers_py):
        print(f"skipped: {layers_py} not found")
        return SKIP
    return 0 if check(layers_py, src, known_of(known)) else 1


if __name__ == "__main__":
    sys.exit(main())
