#!/usr/bin/env python3
"""BDD check_invar on the full and on the localised models of generated
hierarchies, in one run.

Each hierarchy is a chain of module instances (each passing its state to
the next through a parameter) growing from a few dozen to a few hundred
state bits; the invariants are written inside the first instances. Per
file the script times
  - the full check:       read_model, go, check_invar
  - the localisation:     write_hier_coi_model of the checked instance,
                          minus read_model and flatten_hierarchy alone
  - the localised check:  read_model, go, check_invar on the written model
and checks that every invariant true on the localised model is true on the
full one (a contradiction fails the run). It prints the times, the ratio of
the localisation to the full check (target: under 10% on every file) and
of the localised check to the full one.

  localisation.py --qorvy PATH [--files N]
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import time


def model(instances, width):
    lines = ["MODULE Stage(inp)",
             f"VAR a : boolean; b : boolean; c : 0..{2 ** width - 1};",
             "ASSIGN init(a) := FALSE; init(b) := FALSE; init(c) := 0;",
             "  next(a) := !a;",
             "  next(b) := inp;",
             f"  next(c) := case a & b : (c + 1) mod {2 ** width}; !b : 0; TRUE : c; esac;",
             f"INVARSPEC NAME bound := c <= {2 ** width - 1}",
             "INVARSPEC NAME pair := b | c = 0",
             "MODULE main", "VAR go : boolean;"]
    prev = "go"
    for i in range(instances):
        lines.append(f"  s{i} : Stage({prev});")
        prev = f"s{i}.a"
    return "\n".join(lines) + "\n"


def run(qorvy, cmds, cwd, repeat=3):
    """The output and the shortest wall time of repeated runs (start-up
    noise is of the order of the shorter steps)."""
    best = None
    for _ in range(repeat):
        start = time.monotonic()
        p = subprocess.run([qorvy, "-int", "-quiet"], input="\n".join(cmds + ["quit"]) + "\n", capture_output=True,
                           text=True, cwd=cwd)
        elapsed = time.monotonic() - start
        best = elapsed if best is None else min(best, elapsed)
    return (p.stdout + p.stderr).replace("qorvy > ", ""), best


def verdicts(text):
    out = {}
    for m in re.finditer(r"^-- invariant (.*) IN (\S+) is (true|false)$", text, re.M):
        out[(m.group(1), m.group(2))] = m.group(3) == "true"
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--files", type=int, default=20)
    a = ap.parse_args()
    tmp = tempfile.mkdtemp()
    bad = 0
    worst = 0.0
    print(f"localised to s0 (the checked instance); qorvy {a.qorvy}")
    print(f"{'file':>8} {'bits':>5} {'full s':>8} {'local s':>8} {'locz s':>8} {'locz/full':>9} {'local/full':>10}")
    for k in range(a.files):
        instances = 5 + k * 5
        width = 3
        path = os.path.join(tmp, f"h{k}.smv")
        with open(path, "w") as f:
            f.write(model(instances, width))
        vars_file = os.path.join(tmp, f"v{k}.txt")
        with open(vars_file, "w") as f:
            f.write("s0\n")
        loc = os.path.join(tmp, f"l{k}.smv")
        checks = ["check_invar -P s0.bound", "check_invar -P s0.pair"]
        full_out, t_full = run(a.qorvy, [f"read_model -i {path}", "go"] + checks, tmp)
        _, t_flat = run(a.qorvy, [f"read_model -i {path}", "flatten_hierarchy"], tmp)
        _, t_loc_write = run(a.qorvy, [f"read_model -i {path}", "flatten_hierarchy", f"write_hier_coi_model -i {vars_file} -o {loc}"], tmp)
        loc_out, t_loc = run(a.qorvy, [f"read_model -i {loc}", "go"] + checks, tmp)
        vf, vl = verdicts(full_out), verdicts(loc_out)
        if not vl:
            print(f"h{k}: no verdict on the localised model\n{loc_out[-1000:]}")
            bad += 1
        for key, v in vl.items():
            if v and not vf.get(key, False):
                print(f"h{k}: {key} true on the localised model, not on the full one")
                bad += 1
        t_localise = max(t_loc_write - t_flat, 0.0)
        ratio = t_localise / t_full if t_full > 0 else 0.0
        worst = max(worst, ratio)
        print(f"{'h' + str(k):>8} {instances * (2 + width):>5} {t_full:8.3f} {t_loc:8.3f} {t_localise:8.3f} "
              f"{ratio:9.3f} {t_loc / t_full if t_full > 0 else 0:10.3f}", flush=True)
    print(f"largest localisation / full check: {worst:.3f} (target under 0.10)")
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
