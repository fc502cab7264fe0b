"""Driver of bench/pelkor-hwmcc.sh: runs both tools on every file and
checks our answers (see the shell script for the settings)."""
import csv
import os
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

driver = sys.argv[1]
extra = sys.argv[2:]  # more options for our driver, e.g. -p 1
limit = int(os.environ.get("PELKOR_BENCH_LIMIT", "60"))
jobs = int(os.environ.get("PELKOR_BENCH_JOBS", "2"))
data = os.path.join(os.environ.get("QORVY_SHARED_DATA", "/work/shared/data"), "hwmcc-aiger")
abc = shutil.which("berkeley-abc")
if abc is None:
    print("berkeley-abc not installed: its columns read MISSING", file=sys.stderr)


def timed(cmd):
    """Runs cmd under /usr/bin/time: (stdout, exit status, CPU s, peak MB, timed out)."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as tf:
        full = ["/usr/bin/time", "-o", tf.name, "-f", "%U %S %M"] + cmd
        try:
            p = subprocess.run(full, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                               timeout=limit + 10)
            out, rc, late = p.stdout, p.returncode, False
        except subprocess.TimeoutExpired as e:
            out, rc, late = (e.stdout or b"").decode() if isinstance(e.stdout, bytes) else (e.stdout or ""), -1, True
        fields = tf.read().split()
        try:
            cpu = float(fields[-3]) + float(fields[-2])
            mem = int(fields[-1]) / 1024.0
        except (IndexError, ValueError):
            cpu, mem = float("nan"), float("nan")
        return out, rc, cpu, mem, late


def run_ours(path):
    out, rc, cpu, mem, late = timed(["timeout", str(limit), driver, "-a", "bmc"] + extra + [path])
    verdict, depth, replay = "timeout", "-", ""
    m = re.search(r"^result (-?\d+)$", out, re.M)
    if m:
        res = int(m.group(1))
        verdict = {0: "safe", 1: "unsafe", 2: "undecided"}.get(res, "error")
        if res == 1:
            w = re.search(r"^witness (.*)$", out, re.M)
            if w:
                depth = str(w.group(1).split().count("0") - 2)
            replay = "ok" if re.search(r"^replay ok$", out, re.M) else "FAILED"
    return verdict, depth, cpu, mem, replay


def run_abc(path):
    if abc is None:
        return "MISSING", "-", float("nan"), float("nan")
    cmd = ["timeout", str(limit + 5), abc, "-c", "&r %s; &put; fold; bmc3 -T %d" % (path, limit)]
    out, rc, cpu, mem, late = timed(cmd)
    m = re.search(r"was asserted in frame (\d+)", out)
    if m:
        return "unsafe", m.group(1), cpu, mem
    return ("undecided" if "No output asserted" in out else "timeout"), "-", cpu, mem


def expected_of(set_name):
    exp = {}
    try:
        with open(os.path.join(data, set_name, "expected.csv")) as f:
            for row in csv.DictReader(f):
                exp[row["file"]] = row["abc_pdr"]
    except OSError:
        pass
    return exp


files = []
for s in ("hwmcc08", "hwmcc20"):
    d = os.path.join(data, s)
    if not os.path.isdir(d):
        continue
    exp = expected_of(s)
    for n in sorted(os.listdir(d)):
        if n.endswith(".aig"):
            files.append((s, n, os.path.join(d, n), exp.get(n, "")))
if not files:
    print("no competition files under", data)
    sys.exit(0)


def one(entry):
    s, n, path, exp = entry
    return entry, run_ours(path), run_abc(path)


failures = 0
ours_found = abc_found = abc_missed_by_us = deeper = 0
print("%-8s %-32s %-12s | %-9s %5s %8s %8s %-6s | %-9s %5s %8s %8s" %
      ("set", "file", "expected", "ours", "depth", "cpu_s", "peak_mb", "replay", "abc", "depth", "cpu_s", "peak_mb"))
with ThreadPoolExecutor(max_workers=jobs) as pool:
    for (s, n, path, exp), o, a in pool.map(one, files):
        problems = []
        if o[4] == "FAILED":
            problems.append("trace does not replay")
        if o[0] == "unsafe" and exp == "safe":
            problems.append("unsafe against expected safe")
        if o[0] == "safe" and exp.startswith("unsafe"):
            problems.append("safe against expected unsafe")
        if o[0] == "unsafe":
            ours_found += 1
        if a[0] == "unsafe":
            abc_found += 1
            if o[0] != "unsafe":
                abc_missed_by_us += 1
            elif int(o[1]) > int(a[1]):
                deeper += 1
        failures += len(problems)
        print("%-8s %-32s %-12s | %-9s %5s %8.2f %8.1f %-6s | %-9s %5s %8.2f %8.1f %s" %
              (s, n[:32], exp, o[0], o[1], o[2], o[3], o[4], a[0], a[1], a[2], a[3],
               ("  <-- " + "; ".join(problems)) if problems else ""), flush=True)
print("counterexamples: ours %d, abc bmc3 %d; found by abc only %d; ours deeper %d" %
      (ours_found, abc_found, abc_missed_by_us, deeper))
if failures:
    print("FAILED: %d problems" % failures)
    sys.exit(1)
