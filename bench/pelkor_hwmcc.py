"""Driver of bench/pelkor-hwmcc.sh: runs our "ic3", "aic3", "ind" and "bmc" through the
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
import time
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "regress"))
from shared_data import shared_data  # noqa: E402
import aiger_sim  # noqa: E402

driver = sys.argv[1]
# The transition-system drivers follow as "--zolv-bmc PATH" and "--zolv-ic3 PATH".
zolv_driver = None
zolv_ic3_driver = None
rest = sys.argv[2:]
portfolio = None
while len(rest) > 1 and rest[0] in ("--zolv-bmc", "--zolv-ic3", "--portfolio"):
    if rest[0] == "--zolv-bmc":
        zolv_driver = rest[1]
    elif rest[0] == "--portfolio":
        portfolio = rest[1]
    else:
        zolv_ic3_driver = rest[1]
    rest = rest[2:]
extra = rest  # more options for our driver, e.g. -p 1
limit = int(os.environ.get("PELKOR_BENCH_LIMIT", "60"))
jobs = int(os.environ.get("PELKOR_BENCH_JOBS", "2"))
data = shared_data("hwmcc-aiger")
abc = shutil.which("berkeley-abc")
if abc is None:
    print("berkeley-abc not installed: its columns read MISSING", file=sys.stderr)
TOOLS = ["ic3", "aic3", "ind", "bmc", "zolv-bmc", "zolv-ic3", "portfolio", "abc-pdr", "abc-bmc3"]
if portfolio is None:
    TOOLS.remove("portfolio")
if zolv_driver is None:
    TOOLS.remove("zolv-bmc")
if zolv_ic3_driver is None:
    TOOLS.remove("zolv-ic3")
# A subset of the columns, e.g. PELKOR_BENCH_TOOLS="ic3 aic3 abc-pdr".
if os.environ.get("PELKOR_BENCH_TOOLS"):
    TOOLS = [t for t in TOOLS if t in os.environ["PELKOR_BENCH_TOOLS"].split()]
OURS = ("ic3", "aic3", "ind", "bmc", "zolv-bmc", "zolv-ic3", "portfolio")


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


def read_cone(path):
    """Latch count and the latches in the cone of influence of property 0
    (the first bad literal, else the first justice property with the
    fairness constraints, else the single output) and of the invariant
    constraints, read from a binary AIGER file: (inputs, latches, cone)."""
    with open(path, "rb") as f:
        data = f.read()
    pos = 0

    def line():
        nonlocal pos
        end = data.index(b"\n", pos)
        text = data[pos:end].decode()
        pos = end + 1
        return text

    head = line().split()
    if head[0] != "aig":
        return None
    m, i, l, o, a = (int(x) for x in head[1:6])
    b, c, j, fn = ([int(x) for x in head[6:10]] + [0, 0, 0, 0])[:4]
    nexts = [int(line().split()[0]) for _ in range(l)]
    outs = [int(line()) for _ in range(o)]
    bads = [int(line()) for _ in range(b)]
    cons = [int(line()) for _ in range(c)]
    jsizes = [int(line()) for _ in range(j)]
    just = [[int(line()) for _ in range(n)] for n in jsizes]
    fair = [int(line()) for _ in range(fn)]

    def delta():
        nonlocal pos
        x, shift = 0, 0
        while True:
            byte = data[pos]
            pos += 1
            x |= (byte & 0x7F) << shift
            shift += 7
            if not byte & 0x80:
                return x

    ands = []
    for k in range(a):
        lhs = 2 * (i + l + 1 + k)
        r0 = lhs - delta()
        r1 = r0 - delta()
        ands.append((r0 >> 1, r1 >> 1))
    roots = bads[:1] if bads else (just[0] + fair if j else outs[:1])
    seen = bytearray(m + 1)
    stack = [r >> 1 for r in roots + cons]
    cone = 0
    while stack:  # iterative: the graphs are deep
        v = stack.pop()
        if v == 0 or seen[v]:
            continue
        seen[v] = 1
        if v <= i:
            continue
        if v <= i + l:
            cone += 1
            stack.append(nexts[v - i - 1] >> 1)
        else:
            stack.extend(ands[v - i - l - 1])
    return i, l, cone


def invariant_latches(words, num_inputs, num_latches):
    """The latches that the clauses of an invariant witness mention."""
    return len({abs(w) >> 1 for w in words if w not in (0, 1) and num_inputs < abs(w) >> 1 <= num_inputs + num_latches})


def run_ours(algo, path):
    out, cpu, mem = timed(["timeout", str(limit), driver, "-a", algo] + extra + [path])
    info = {k: v for k, v in re.findall(r"^stat (\S+) (\S+)$", out, re.M)}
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
            # k-induction proves without an invariant.
            if algo == "ind" and re.search(r"^invariant failed: no invariant$", out, re.M):
                check = ""
            w = re.search(r"^witness (.*)$", out, re.M)
            if w and check == "ok":
                info["invariant"] = [int(x) for x in w.group(1).split()]
    return verdict, depth, cpu, mem, check, info


def run_zolv_bmc(path):
    """Mode 4 of the transition-system interface on the translated file:
    the verdict, the depth of the counterexample (else the last refuted
    depth, as "<N"), and the engine's time split in info."""
    out, cpu, mem = timed(["timeout", str(limit), zolv_driver, path, "0"])
    info = {k: v for k, v in re.findall(r"^stat (\S+) (\S+)$", out, re.M)}
    bounds = re.findall(r"^bound (\d+)$", out, re.M)
    verdict, depth, check = "timeout", ("<%s" % bounds[-1]) if bounds else "-", ""
    m = re.search(r"^result (\d+)$", out, re.M)
    if m:
        verdict = {1: "unsafe", 2: "undecided"}.get(int(m.group(1)), "error")
        d = re.search(r"^depth (\d+)$", out, re.M)
        if d:
            depth = d.group(1)
            check = "ok" if re.search(r"^replay ok$", out, re.M) else "FAILED"
    return verdict, depth, cpu, mem, check, info


def run_zolv_ic3(path):
    """Mode 0 of the transition-system interface on the translated file: the
    verdict, the frames closed (the depth of a counterexample), the check of
    the invariant or trace, and the engine's time split in info."""
    out, cpu, mem = timed(["timeout", str(limit), zolv_ic3_driver, path])
    info = {k: v for k, v in re.findall(r"^stat (\S+) (\S+)$", out, re.M)}
    frames = re.findall(r"^frame (\d+)$", out, re.M)
    verdict, depth, check = "timeout", ("<%s" % frames[-1]) if frames else "-", ""
    m = re.search(r"^result (\d+)$", out, re.M)
    if m:
        verdict = {0: "safe", 1: "unsafe", 2: "undecided"}.get(int(m.group(1)), "error")
        d = re.search(r"^depth (\d+)$", out, re.M)
        if d:
            depth = d.group(1)
            check = "ok" if re.search(r"^replay ok$", out, re.M) else "FAILED"
        if verdict == "safe":
            depth = "f%d" % (len(frames) + 1)
            check = "ok" if re.search(r"^invariant ok$", out, re.M) else "FAILED"
    return verdict, depth, cpu, mem, check, info


def expected_depths(set_name):
    """Counterexample depths: the official column for hwmcc20, ABC's bmc3
    frame for hwmcc08."""
    out = {}
    try:
        with open(os.path.join(data, set_name, "expected.csv")) as f:
            for row in csv.DictReader(f):
                d = row.get("official_cex_depth") or ""
                if not d.isdigit():
                    m = re.match(r"unsafe\(frame (\d+)\)", row.get("abc_bmc3", "")) if set_name == "hwmcc08" else None
                    d = m.group(1) if m else ""
                if d.isdigit():
                    out[row["file"]] = int(d)
    except OSError:
        pass
    return out


def run_portfolio(path):
    """pelkor-portfolio on the file: its engines run at once, so its column
    holds wall seconds, not CPU seconds; a counterexample is replayed by the
    tests' AIGER simulator (the last step must be a bad state)."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as tf, open(path, "rb") as fin:
        start = time.monotonic()
        try:
            p = subprocess.run(["/usr/bin/time", "-o", tf.name, "-f", "%M", "timeout", str(limit), portfolio,
                                "--belvane", "-c", "single"], stdin=fin, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True, timeout=limit + 15)
            out, err = p.stdout, p.stderr
        except subprocess.TimeoutExpired:
            out, err = "", ""
        wall = time.monotonic() - start
        try:
            mem = int(tf.read().split()[-1]) / 1024.0
        except (IndexError, ValueError):
            mem = float("nan")
    m = re.search(r"^\. (\S+)$", err, re.M)
    info = {"engine": m.group(1)} if m else {}
    words = out.split()
    if not words or words[0] not in ("0", "1", "2"):
        return "timeout", "-", wall, mem, "", info
    verdict = {"0": "safe", "1": "unsafe", "2": "undecided"}[words[0]]
    depth, check = "-", ""
    if verdict == "unsafe":
        lits = [int(x) for x in words[1:]]
        steps, cur = [], []
        for x in lits:
            if x == 0:
                if not cur:
                    break
                steps.append(cur)
                cur = []
            else:
                cur.append(x)
        with open(path, "rb") as f:
            aig = aiger_sim.read(f.read())
        latch_vars = {lit >> 1 for lit, _, _ in aig.latches}
        trace = []
        for st in steps:
            vals = {x >> 1: 0 if x & 1 else 1 for x in st if x > 1}
            trace.append(({v: b for v, b in vals.items() if v in latch_vars},
                          {v: b for v, b in vals.items() if v not in latch_vars}))
        # The library may close a witness with a step past the bad one.
        ok = aig.replays(trace)[0] is True or (len(trace) > 1 and aig.replays(trace[:-1])[0] is True)
        check = "ok" if ok else "FAILED"
        depth = str(len(steps) - 1)
    return verdict, depth, wall, mem, check, info


def run_abc(cmd_tmpl, rewritten):
    if abc is None:
        return "MISSING", "-", float("nan"), float("nan"), "", {}
    if rewritten is None:
        return "NOFILE", "-", float("nan"), float("nan"), "", {}
    cmd = ["timeout", str(limit + 5), abc, "-c", cmd_tmpl % (rewritten, limit)]
    out, cpu, mem = timed(cmd)
    m = re.search(r"was asserted in frame (-?\d+)", out)
    if m:
        return "unsafe", m.group(1), cpu, mem, "", {}
    if "Property proved" in out:
        return "safe", "-", cpu, mem, "", {}
    return ("undecided" if re.search(r"No output asserted|Reached|timeout|Timeout", out) else "timeout"), "-", cpu, mem, "", {}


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
only = set(os.environ.get("PELKOR_BENCH_FILES", "").split())
for s in ("hwmcc08", "hwmcc20"):
    d = os.path.join(data, s)
    if not os.path.isdir(d):
        continue
    exp = expected_of(s)
    for n in sorted(os.listdir(d)):
        if n.endswith(".aig") and (not only or n in only or n[:-4] in only):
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
    if tool == "zolv-bmc":
        return entry, run_zolv_bmc(path)
    if tool == "zolv-ic3":
        return entry, run_zolv_ic3(path)
    if tool == "portfolio":
        return entry, run_portfolio(path)
    if tool in OURS:
        return entry, run_ours(tool, path)
    if tool == "abc-pdr":
        return entry, run_abc("&r %s; &put; fold; pdr -T %d", rewrites[n])
    return entry, run_abc("&r %s; &put; fold; bmc3 -T %d", rewrites[n])


tasks = [(f, t) for f in files for t in TOOLS]
results = {}
with ThreadPoolExecutor(max_workers=jobs) as pool:
    for ((s, n, path, exp), tool), r in pool.map(task, tasks):
        results[(n, tool)] = r
shutil.rmtree(tmp, ignore_errors=True)

cones = {}
for s, n, path, exp in files:
    try:
        cones[n] = read_cone(path)
    except (OSError, ValueError, IndexError):
        cones[n] = None


def needed_latches(n):
    """Latches in the smallest checked invariant of our proofs of n, or None."""
    c = cones[n]
    if c is None:
        return None
    sizes = [invariant_latches(results[(n, t)][5]["invariant"], c[0], c[1])
             for t in TOOLS if t in OURS and "invariant" in results[(n, t)][5]]
    return min(sizes) if sizes else None


print("limit %d s, %d jobs; ABC: %s" % (limit, jobs, abc or "absent"))
print("latch: latches; cone: latches in the cone of influence of the property and the constraints;"
      " need: latches in the smallest invariant of our proofs")
if "aic3" in TOOLS:
    print("aic3 refs, ref_s, vis: its counterexample checks, their CPU seconds, latches visible in the top frame")
hdr = "%-8s %-34s %-9s %5s %5s %4s" % ("set", "file", "expected", "latch", "cone", "need")
for t in TOOLS:
    hdr += " | %-9s %5s %7s %7s" % (t, "depth", "cpu_s", "mb")
if "aic3" in TOOLS:
    hdr += " | %5s %7s %5s" % ("refs", "ref_s", "vis")
print(hdr)
solved = {t: 0 for t in TOOLS}
par2 = {t: 0.0 for t in TOOLS}


def is_decided(n, t):
    v, _, cpu = results[(n, t)][:3]
    return v in ("safe", "unsafe") and cpu == cpu and cpu <= limit


depths = {}
for s in ("hwmcc08", "hwmcc20"):
    depths.update(expected_depths(s))
zolv_first = []  # (file, our CPU s to the counterexample, the AIG library's bmc CPU s)
for s, n, path, exp in files:
    c = cones[n]
    need = needed_latches(n)
    line = "%-8s %-34s %-9s %5s %5s %4s" % (s, n[:34], exp, c[1] if c else "?", c[2] if c else "?",
                                             "-" if need is None else need)
    notes = []
    for t in TOOLS:
        v, depth, cpu, mem, check, info = results[(n, t)]
        if is_decided(n, t):
            solved[t] += 1
            par2[t] += cpu
        else:
            par2[t] += 2 * limit
        if check == "FAILED":
            notes.append("%s: witness check failed" % t)
        if v in ("safe", "unsafe") and exp in ("safe", "unsafe") and v != exp:
            notes.append("%s: %s against expected %s" % (t, v, exp))
        if t in OURS and v == "error":
            notes.append("%s: error" % t)
        if t == "zolv-bmc" and v == "unsafe":
            # The official depth of a hwmcc20 file is that of the competition's
            # witness, which need not be the shortest: a shallower replayed
            # counterexample stands when the AIG library's bmc or bmc3 found
            # the same depth.
            confirmed = any(x in TOOLS and results[(n, x)][0] == "unsafe" and results[(n, x)][1] == depth
                            for x in ("bmc", "abc-bmc3"))
            if n in depths and int(depth) != depths[n] and not (
                    s == "hwmcc20" and int(depth) < depths[n] and confirmed):
                notes.append("zolv-bmc: depth %s against expected %d" % (depth, depths[n]))
            if "abc-bmc3" in TOOLS and results[(n, "abc-bmc3")][0] == "unsafe" and results[(n, "abc-bmc3")][1] != depth:
                notes.append("zolv-bmc: depth %s against bmc3 frame %s" % (depth, results[(n, "abc-bmc3")][1]))
            if "bmc" in TOOLS and results[(n, "bmc")][0] == "unsafe":
                zolv_first.append((n, cpu, results[(n, "bmc")][2], info))
        line += " | %-9s %5s %7.2f %7.1f" % (v, depth, cpu, mem)
    if "aic3" in TOOLS:
        info = results[(n, "aic3")][5]
        line += " | %5s %7s %5s" % (info.get("num_refinements", "-"), info.get("refinement_time", "-"),
                                    info.get("max_refinement_vars", "-"))
    if notes:
        failures.extend("%s: %s" % (n, x) for x in notes)
        line += "  <-- " + "; ".join(notes)
    print(line, flush=True)
print()
# Where abstraction should pay: most latches outside the property's cone,
# or a big cone of which a proof needs few latches.
OUTSIDE = 0.5
groups = [("at least %d%% of the latches outside the cone" % (100 * OUTSIDE),
           [n for _, n, _, _ in files if cones[n] and cones[n][1] > 0 and cones[n][1] - cones[n][2] >= OUTSIDE * cones[n][1]]),
          ("a cone of at least 20 latches, a proof with at most a quarter of them",
           [n for _, n, _, _ in files if cones[n] and cones[n][2] >= 20 and needed_latches(n) is not None
            and 4 * needed_latches(n) <= cones[n][2]])]
for title, names in groups:
    print("%d files with %s:" % (len(names), title))
    for t in TOOLS:
        print("  %-9s solved %2d/%d" % (t, sum(is_decided(n, t) for n in names), len(names)))
    if "ic3" in TOOLS and "aic3" in TOOLS:
        only_a = [n for n in names if is_decided(n, "aic3") and not is_decided(n, "ic3")]
        only_i = [n for n in names if is_decided(n, "ic3") and not is_decided(n, "aic3")]
        print("  aic3 only: %s" % (" ".join(only_a) or "none"))
        print("  ic3 only:  %s" % (" ".join(only_i) or "none"))
print()
if zolv_first:
    print("zolv-bmc against the AIG library's bmc on the files both find unsafe (CPU s to the counterexample):")
    for n, ours, theirs, info in zolv_first:
        print("  %-34s %8.2f %8.2f  ratio %6.2f  cnf %s solve %s prove %s" % (
            n[:34], ours, theirs, ours / theirs if theirs > 0 else float("nan"), info.get("cnf_time", "?"),
            info.get("solve_time", "?"), info.get("prove_time", "?")))
print()
if "zolv-ic3" in TOOLS:
    print("zolv-ic3 time split on the files it decides (CPU s): try_blocking, generalize_model (lifting),"
          " generalize_and_push, propagate_forward, solve")
    keys = ("try_blocking_time", "generalize_model_time", "generalize_and_push_time", "propagate_forward_time",
            "solve_time", "prove_time")
    tot = {k: 0.0 for k in keys}
    for _, n, _, _ in files:
        if is_decided(n, "zolv-ic3"):
            info = results[(n, "zolv-ic3")][5]
            for k in keys:
                try:
                    tot[k] += float(info.get(k, "0"))
                except ValueError:
                    pass
    print("  " + "  ".join("%s %.2f" % (k, tot[k]) for k in keys))
    print()
for t in TOOLS:
    ratio = ""
    if abc is not None and par2.get("abc-pdr", 0) > 0:
        ratio = "  PAR-2 ratio to abc-pdr %.2f, solved %+d" % (par2[t] / par2["abc-pdr"], solved[t] - solved["abc-pdr"])
    if t == "zolv-ic3" and "ic3" in TOOLS and par2["ic3"] > 0:
        ratio += "; to ic3: PAR-2 %.2f, solved %d/%d" % (par2[t] / par2["ic3"], solved[t], solved["ic3"])
    print("%-9s solved %2d/%d  PAR-2 %9.1f%s" % (t, solved[t], len(files), par2[t], ratio))
if failures:
    print("FAILED:")
    for f in failures:
        print("  " + f)
    sys.exit(1)
