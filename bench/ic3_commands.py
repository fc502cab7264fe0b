#!/usr/bin/env python3
"""IC3 from the shell against the BDD check and ABC's pdr, in one run.

For the safety models of hwmcc-smv-translated (their SPEC AG !aN turned into
invariants by convert_property_to_invar) and the hwmcc-aiger files:
  - qorvy: read_model; go_bmc; convert_property_to_invar; check_invar_ic3
    on the .smv, and read_aiger_model; ...; check_invar_ic3 on the .aig;
  - qorvy's BDD check_invar on the .smv;
  - berkeley-abc "&r F; &put; fold; pdr -T 60" on the file write_aiger_model -b
    wrote (where ABC is installed).
Every verdict is compared with abc.txt / expected.csv: a mismatch fails the
run. Prints per file the verdicts and times, then solved counts and PAR-2
per tool. Also times read, conversion and check of generated AND chains of
10^4..10^6 gates.

  ic3_commands.py --qorvy PATH [--limit 60] [--jobs 1]
"""
import argparse
import csv
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "regress"))
from shared_data import shared_data  # noqa: E402


def session(qorvy, lines, cwd, limit):
    script = os.path.join(cwd, "bench.cmd")
    with open(script, "w") as f:
        f.write("set on_failure_script_quits 1\n" + "\n".join(lines) + "\nquit\n")
    t = time.time()
    try:
        p = subprocess.run([qorvy, "-source", script], cwd=cwd, capture_output=True, text=True, timeout=limit)
        out = p.stdout
    except subprocess.TimeoutExpired:
        return None, limit
    return out, time.time() - t


def verdict(out):
    if out is None:
        return None
    m = re.findall(r"^-- invariant .*?\s+is (true|false)$", out, re.M)
    return None if not m else (m[-1] == "true")


def elapsed(out):
    return [float(x) for x in re.findall(r"elapse: ([0-9.]+) seconds", out or "")]


def abc(path, limit):
    exe = shutil.which("berkeley-abc")
    if exe is None:
        return "absent", 0.0
    t = time.time()
    try:
        p = subprocess.run([exe, "-c", f"&r {path}; &put; fold; pdr -T {limit}"], capture_output=True, text=True,
                           timeout=limit + 10)
    except subprocess.TimeoutExpired:
        return None, limit
    d = time.time() - t
    if "Property proved" in p.stdout:
        return True, d
    if "was asserted" in p.stdout:
        return False, d
    return None, limit


def problems():
    out = []
    twins = shared_data("hwmcc-smv-translated")
    if os.path.isdir(twins):
        for line in open(os.path.join(twins, "abc.txt")):
            name, _, res = line.strip().split("|")
            if "proved" in res:
                want = True
            elif "asserted" in res:
                want = False
            else:
                continue  # undecided or liveness
            base = os.path.join(twins, name[:-4])
            out.append((name[:-4], base + ".smv", base + ".aig", want))
    root = shared_data("hwmcc-aiger")
    if os.path.isdir(root):
        for year in sorted(os.listdir(root)):
            exp = os.path.join(root, year, "expected.csv")
            if not os.path.exists(exp):
                continue
            for row in csv.DictReader(open(exp)):
                v = row.get("hwmcc20_official") or row["abc_pdr"]
                if v.startswith("safe") or v.startswith("unsafe"):
                    out.append((f"{year}/{row['file']}", None, os.path.join(root, year, row["file"]),
                                v.startswith("safe")))
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--limit", type=int, default=60)
    args = ap.parse_args()
    # Sessions run in temporary directories: a relative path would not resolve there.
    args.qorvy = os.path.abspath(args.qorvy)
    limit = args.limit
    tools = {"ic3-smv": [], "ic3-aig": [], "bdd": [], "abc": []}
    wrong = []
    with tempfile.TemporaryDirectory() as tmp:
        print(f"{'file':48} {'want':5} {'ic3-smv':>9} {'ic3-aig':>9} {'conv':>6} {'bdd':>9} {'abc':>9}")
        for name, smv, aig, want in problems():
            row = {}
            if smv is not None:
                out, t = session(args.qorvy, [f"read_model -i {smv}", "go_bmc", "convert_property_to_invar",
                                              "time", "check_invar_ic3 -n 1", "time"], tmp, limit)
                row["ic3-smv"] = (verdict(out), t)
                out, t = session(args.qorvy, [f"read_model -i {smv}", "go", "convert_property_to_invar",
                                              "check_invar -n 1"], tmp, limit)
                row["bdd"] = (verdict(out), t)
            out, t = session(args.qorvy, [f"read_aiger_model -i {aig}", "encode_variables", "build_boolean_model",
                                          "time", "check_invar_ic3", "time"], tmp, limit)
            e = elapsed(out)
            conv = e[0] if e else float("nan")
            row["ic3-aig"] = (verdict(out), t)
            src = smv if smv is not None else aig
            reader = f"read_model -i {src}" if smv is not None else f"read_aiger_model -i {src}"
            prep = ["go", "build_boolean_model", "convert_property_to_invar"] if smv else \
                ["encode_variables", "build_boolean_model"]
            out, _ = session(args.qorvy, [reader] + prep + ["write_aiger_model -b -n 1 -p w" if smv else
                                                            "write_aiger_model -b -p w"], tmp, limit)
            written = [f for f in os.listdir(tmp) if f.startswith("w_invar_")]
            if written:
                row["abc"] = abc(os.path.join(tmp, written[0]), limit)
                for f in written:
                    os.unlink(os.path.join(tmp, f))
            cells = []
            for tool in ("ic3-smv", "ic3-aig", "bdd", "abc"):
                v, t = row.get(tool, ("-", 0.0))
                if tool in row and v != "absent":
                    tools[tool].append((v, t))
                    if v is not None and v != want:
                        wrong.append(f"{name}: {tool} says {v}, expected {want}")
                cells.append("-" if tool not in row else f"{'T' if v is True else 'F' if v is False else '?'}"
                             f"{t:7.2f}")
            print(f"{name:48} {str(want):5} {cells[0]:>9} {cells[1]:>9} {conv:6.2f} {cells[2]:>9} {cells[3]:>9}",
                  flush=True)
        print()
        for tool, res in tools.items():
            solved = sum(1 for v, _ in res if v is not None)
            par2 = sum(t if v is not None else 2 * limit for v, t in res)
            print(f"{tool:8} solved {solved}/{len(res)}  PAR-2 {par2:9.1f}")
        if tools["abc"] and tools["ic3-aig"]:
            pa = sum(t if v is not None else 2 * limit for v, t in tools["abc"])
            pi = sum(t if v is not None else 2 * limit for v, t in tools["ic3-aig"])
            print(f"PAR-2 ratio ic3-aig / abc: {pi / pa:.2f}")
        # Linear cost of the reader and the converters on deep gate chains.
        for n in (10 ** 4, 10 ** 5, 10 ** 6):
            path = os.path.join(tmp, f"chain{n}.aag")
            with open(path, "w") as f:
                m = n + 2
                f.write(f"aag {m} 1 1 1 {n}\n2\n4 {2 * m}\n{2 * m + 1}\n")
                prev = 4
                for k in range(n):
                    f.write(f"{6 + 2 * k} {prev} 2\n")
                    prev = 6 + 2 * k
            out, t = session(args.qorvy, [f"read_aiger_model -i {path}", "time", "encode_variables",
                                          "build_boolean_model", "time", "write_aiger_model -p cw", "time"],
                             tmp, 600)
            e = elapsed(out)
            print(f"chain of {n:8} gates: read {e[0] if e else float('nan'):7.2f} s, build "
                  f"{e[1] if len(e) > 1 else float('nan'):7.2f} s, write {e[2] if len(e) > 2 else float('nan'):7.2f} s")
    for w in wrong:
        print("WRONG:", w)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
