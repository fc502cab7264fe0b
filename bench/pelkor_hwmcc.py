"""Driver of bench/pelkor-hwmcc.sh: runs our "ic3" and "bmc" through the
library driver and ABC's pdr and bmc3 (a peer, run as a black box, reading
our binary rewrite of each file) on every competition file, in one run
with the same limit and parallelism, and checks every answer (see the
shell script for the settings)."""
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
TOOLS = ["ic3", "bmc", "abc-pdr", "abc-bmc3"]
# A subset for a shorter run, e.g. "ic3 abc-pdr".
if os.environ.get("PELKOR_BENCH_TOOLS"):
    TOOLS = [t for t in TOOLS if t in os.environ["PELKOR_BENCH_TOOLS"].split()]


def timed(cmd):
    """Runs cmd under /usr/bin/time: (stdout, CPU s, peak MB)."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as tf:
        full = ["/usr/bin/time", "-o", tf.name, "-f", "%U %S %M"] + cmd
        try:
            p = subprocess.run(full, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                               timeout=limit + 15)
            out = p.stdout
        except subprocess.TimeoutExpired as e:
            out = e.stdout.decode() if isinstance(e.stdout, bytes) else (e.stdout or "")
        fields = tf.read().split()
        try:
            cpu = float(fields[-3]) + float(fields[-2])
            mem = int(fields[-1]) / 1024.0
        except (IndexError, ValueError):
            cpu, mem = float("nan"), float("nan")
        return out, cpu, mem


def run_ours(algo, path):
    out, cpu, mem = timed(["timeout", str(limit), driver, "-a", algo] + extra + [path])
    verdict, depth, check = "timeout", "-", ""
    m = re.search(r"^result (-?\d+)$", out, re.M)
    if m:
        res = int(m.group(1))
        verdict = {0: "safe", 1: "unsafe", 2: "undecided"}.get(res, "error")
        if res == 1:
            w = re.search(r"^witness (.*)$", out, re.M)
            if w:
                depth = str(w.group(1).split().count("0") - 2)
            check = "ok" if re.search(r"^replay ok$", out, re.M) else "FAILED"
        if res == 0:
            check = "ok" if re.search(r"^invariant ok$", out, re.M) else (
                "FAILED" if re.search(r"^invariant failed", out, re.M) else "")
    return verdict, depth, cpu, mem, check


def run_abc(cmd_tmpl, rewritten):
    if abc is None:
        return "MISSING", "-", float("nan"), float("nan"), ""
    if rewritten is None:
        return "NOFILE", "-", float("nan"), float("nan"), ""
    cmd = ["timeout", str(limit + 5), abc, "-c", cmd_tmpl % (rewritten, limit)]
    out, cpu, mem = timed(cmd)
    m = re.search(r"was asserted in frame (-?\d+)", out)
    if m:
        return "unsafe", m.group(1), cpu, mem, ""
    if "Property proved" in out:
        return "safe", "-", cpu, mem, ""
    return ("undecided" if re.search(r"No output asserted|Reached|timeout|Timeout", out) else "timeout"), "-", cpu, mem, ""


def expected_of(set_name):
    exp = {}
    try:
        with open(os.path.join(data, set_name, "expected.csv")) as f:
            for row in csv.DictReader(f):
                v = row.get("hwmcc20_official") or row["abc_pdr"]
                exp[row["file"]] = "unsafe" if v.startswith("unsafe") else v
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

tmp = tempfile.mkdtemp(prefix="pelkor-bench-")
failures = []
# Our writer on every file: ABC reads the rewrite.
rewrites = {}
for s, n, path, exp in files:
    out_path = os.path.join(tmp, s + "-" + n)
    p = subprocess.run([driver, "-write-aig", out_path, path], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       text=True)
    if p.returncode != 0:
        failures.append("%s: our writer failed: %s" % (n, p.stderr.strip()))
        rewrites[n] = None
    else:
        rewrites[n] = out_path


def task(entry):
    (s, n, path, exp), tool = entry
    if tool == "ic3":
        return entry, run_ours("ic3", path)
    if tool == "bmc":
        return entry, run_ours("bmc", path)
    if tool == "abc-pdr":
        return entry, run_abc("&r %s; &put; fold; pdr -T %d", rewrites[n])
    return entry, run_abc("&r %s; &put; fold; bmc3 -T %d", rewrites[n])


tasks = [(f, t) for f in files for t in TOOLS]
results = {}
with ThreadPoolExecutor(max_workers=jobs) as pool:
    for ((s, n, path, exp), tool), r in pool.map(task, tasks):
        results[(n, tool)] = r
shutil.rmtree(tmp, ignore_errors=True)

print("limit %d s, %d jobs; ABC: %s" % (limit, jobs, abc or "absent"))
hdr = "%-8s %-34s %-9s" % ("set", "file", "expected")
for t in TOOLS:
    hdr += " | %-9s %5s %7s %7s" % (t, "depth", "cpu_s", "mb")
print(hdr)
solved = {t: 0 for t in TOOLS}
par2 = {t: 0.0 for t in TOOLS}
for s, n, path, exp in files:
    line = "%-8s %-34s %-9s" % (s, n[:34], exp)
    notes = []
    for t in TOOLS:
        v, depth, cpu, mem, check = results[(n, t)]
        decided = v in ("safe", "unsafe") and cpu == cpu and cpu <= limit
        if decided:
            solved[t] += 1
            par2[t] += cpu
        else:
            par2[t] += 2 * limit
        if check == "FAILED":
            notes.append("%s: witness check failed" % t)
        if v in ("safe", "unsafe") and exp in ("safe", "unsafe") and v != exp:
            notes.append("%s: %s against expected %s" % (t, v, exp))
        if t in ("ic3", "bmc") and v == "error":
            notes.append("%s: error" % t)
        line += " | %-9s %5s %7.2f %7.1f" % (v, depth, cpu, mem)
    if notes:
        failures.extend("%s: %s" % (n, x) for x in notes)
        line += "  <-- " + "; ".join(notes)
    print(line, flush=True)
print()
for t in TOOLS:
    ratio = ""
    if abc is not None and par2["abc-pdr"] > 0:
        ratio = "  PAR-2 ratio to abc-pdr %.2f, solved %+d" % (par2[t] / par2["abc-pdr"], solved[t] - solved["abc-pdr"])
    print("%-9s solved %2d/%d  PAR-2 %9.1f%s" % (t, solved[t], len(files), par2[t], ratio))
if failures:
    print("FAILED:")
    for f in failures:
        print("  " + f)
    sys.exit(1)
