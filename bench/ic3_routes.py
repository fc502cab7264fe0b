#!/usr/bin/env python3
"""Per-file times, solved counts, PAR-2 and ratios of the IC3 routes (see
ic3-routes.sh). A verdict against expected.csv fails the run."""
import argparse
import csv
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "regress"))
from shared_data import shared_data  # noqa: E402


def qorvy_route(qorvy, path, switch, portfolio, limit, cwd):
    script = "\n".join([f"read_aiger_model -i {path}", "encode_variables", "build_boolean_model",
                        f"set ic3.sat_portfolio_exe {portfolio}", f"check_invar_ic3 -d {switch}".rstrip(), "quit"])
    t = time.time()
    try:
        p = subprocess.run([os.path.abspath(qorvy), "-int", "-quiet"], input=script + "\n", capture_output=True, text=True,
                           timeout=limit, cwd=cwd)
    except subprocess.TimeoutExpired:
        return None, limit
    dt = time.time() - t
    if " is true" in p.stdout:
        return True, dt
    if " is false" in p.stdout:
        return False, dt
    return None, limit


def abc_route(abc, path, limit):
    t = time.time()
    try:
        p = subprocess.run([abc, "-c", f"&r {path}; &put; fold; pdr -T {limit}"], capture_output=True, text=True,
                           timeout=limit + 10)
    except subprocess.TimeoutExpired:
        return None, limit
    dt = time.time() - t
    if "Property proved" in p.stdout:
        return True, dt
    if "was asserted in frame" in p.stdout:
        return False, dt
    return None, limit


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--bin", required=True)
    ap.add_argument("--limit", type=int, default=60)
    ap.add_argument("--abc-wall", type=float, default=None,
                    help="only the files ABC's pdr decided within this many seconds (a quick run)")
    args = ap.parse_args()
    root = shared_data("hwmcc-aiger")
    if not os.path.isdir(root):
        print("skipped: no shared data for hwmcc-aiger")
        return 0
    portfolio = os.path.abspath(os.path.join(args.bin, "pelkor-portfolio"))
    os.environ["PELKOR"] = os.path.abspath(os.path.join(args.bin, "pelkor"))
    abc = shutil.which("berkeley-abc")
    routes = ["in process", "-x", "-Y"] + (["abc pdr"] if abc else [])
    files = []
    for year in sorted(os.listdir(root)):
        exp = os.path.join(root, year, "expected.csv")
        if os.path.exists(exp):
            with open(exp) as f:
                for row in csv.DictReader(f):
                    v = row.get("hwmcc20_official") or row["abc_pdr"]
                    try:
                        wall = float(row["abc_pdr_wall_s"])
                    except (KeyError, ValueError):
                        wall = None
                    if args.abc_wall is not None and (wall is None or wall > args.abc_wall):
                        continue
                    if v.startswith("safe") or v.startswith("unsafe"):
                        files.append((os.path.join(root, year, row["file"]), v.startswith("safe")))
    times = {r: [] for r in routes}
    wrong = []
    print("file " + " ".join(f"{r:>11}" for r in routes))
    with tempfile.TemporaryDirectory() as tmp:
        for path, want in files:
            row = []
            for r in routes:
                if r == "abc pdr":
                    v, dt = abc_route(abc, path, args.limit)
                else:
                    sw = {"in process": "", "-x": "-x", "-Y": "-Y"}[r]
                    v, dt = qorvy_route(args.qorvy, path, sw, portfolio, args.limit, tmp)
                if v is not None and v != want:
                    wrong.append(f"{os.path.basename(path)} {r}: {v}, expected {want}")
                times[r].append(dt if v is not None else None)
                row.append(f"{dt:11.2f}" if v is not None else f"{'-':>11}")
            print(os.path.basename(path) + " " + " ".join(row), flush=True)
    par2 = {}
    for r in routes:
        solved = [t for t in times[r] if t is not None]
        par2[r] = (sum(solved) + 2 * args.limit * (len(times[r]) - len(solved))) / max(1, len(times[r]))
        print(f"{r:>11}: solved {len(solved)}/{len(times[r])}, PAR-2 {par2[r]:.1f}")
    both = [(a, b) for a, b in zip(times["in process"], times["-x"]) if a is not None and b is not None]
    if both:
        print(f"-x / in process on files both solve: {sum(b for _, b in both) / max(1e-9, sum(a for a, _ in both)):.2f}")
    print(f"-Y PAR-2 / in process PAR-2: {par2['-Y'] / max(1e-9, par2['in process']):.2f}")
    for w in wrong:
        print("WRONG:", w)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
