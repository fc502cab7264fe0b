"""Runner of bench/chc-compare.sh: our driver and z3 on every chc-comp19 file."""
import csv
import os
import shutil
import subprocess
import sys
import time

LIMIT = int(os.environ.get("CHC_BENCH_LIMIT", "60"))
DATA = os.path.join(os.environ.get("QORVY_SHARED_DATA", "/work/shared/data"), "chc-comp19")
NAMES = {0: "sat", 1: "unsat"}  # our result codes as Horn answers
# CHC_BENCH_CTIGAR=0 leaves out the mode-5 (CTIGAR) row.
WITH_CTIGAR = os.environ.get("CHC_BENCH_CTIGAR", "1") != "0"


def run(cmd, limit):
    start = time.monotonic()
    try:
        p = subprocess.run(cmd, capture_output=True, text=True, timeout=limit + 5)
        out = p.stdout
    except subprocess.TimeoutExpired as e:
        # Keep what was printed (the clause count) before the limit.
        out = e.stdout or ""
        if isinstance(out, bytes):
            out = out.decode(errors="replace")
    return out, time.monotonic() - start


def ours(driver, path, has_arrays):
    """One engine per file, so both tools get the same limit: mode 0 where
    the file has no arrays, else mode 1, or BMC (mode 4, bound 30) while
    mode 1 is not available. (answer, mode, seconds, clauses, failure)."""
    modes = [(0, [])] if not has_arrays else [(1, []), (4, ["bmc.max_k=30"])]
    best = ("unknown", "-", float(LIMIT), "?", None)
    for mode, opts in modes:
        out, secs = run([driver, path, str(mode)] + opts, LIMIT)
        lines = dict(l.split(" ", 1) for l in out.splitlines() if " " in l)
        clauses = lines.get("clauses", "?")
        result = int(lines.get("result", "2"))
        if result == -1 and "not available" in lines.get("error", ""):
            continue
        if secs > LIMIT:
            result = 2
        failure = None
        if result in (0, 1) and not lines.get("check", "").startswith("ok"):
            failure = "witness check " + lines.get("check", "missing")
        answer = NAMES.get(result, "error: " + lines.get("error", "") if result == -1 else "unknown")
        best = (answer, mode, secs, clauses, failure)
        break
    return best


def ctigar(driver, path):
    """Mode 5 (CTIGAR) on a file without arrays: (answer, seconds, failure)."""
    out, secs = run([driver, path, "5"], LIMIT)
    lines = dict(l.split(" ", 1) for l in out.splitlines() if " " in l)
    result = int(lines.get("result", "2"))
    if secs > LIMIT:
        result = 2
    failure = None
    if result in (0, 1) and not lines.get("check", "").startswith("ok"):
        failure = "mode 5 witness check " + lines.get("check", "missing")
    answer = NAMES.get(result, "error: " + lines.get("error", "") if result == -1 else "unknown")
    return answer, secs, failure


def main():
    driver = sys.argv[1]
    z3 = shutil.which("z3")
    expected = {}
    with open(os.path.join(DATA, "expected.csv")) as f:
        for row in csv.DictReader(f):
            expected[row["file"]] = row["z3_4.8.12_spacer_result(-T:60)"]
    folders = {}
    failures = []
    print("z3:", subprocess.run([z3, "--version"], capture_output=True, text=True).stdout.strip() if z3 else "absent")
    for rel in sorted(expected):
        path = os.path.join(DATA, rel)
        text = open(path, errors="replace").read()
        ans, mode, secs, clauses, failure = ours(driver, path, "Array" in text)
        if z3:
            out, zsecs = run([z3, "-T:%d" % LIMIT, path], LIMIT)
            zans = out.splitlines()[0] if out else "timeout"
        else:
            zans, zsecs = "absent", float(LIMIT)
        exp = expected[rel]
        c_ans, c_secs = None, None
        if WITH_CTIGAR and "Array" not in text:
            c_ans, c_secs, c_fail = ctigar(driver, path)
            if c_fail:
                failures.append("%s: %s" % (rel, c_fail))
            for who, a in (("expected", exp), ("z3", zans)):
                if c_ans in ("sat", "unsat") and a in ("sat", "unsat") and c_ans != a:
                    failures.append("%s: mode 5 says %s, %s %s" % (rel, c_ans, who, a))
        if ans in ("sat", "unsat") and exp in ("sat", "unsat") and ans != exp:
            failures.append("%s: we say %s, expected %s" % (rel, ans, exp))
        if ans in ("sat", "unsat") and zans in ("sat", "unsat") and ans != zans:
            failures.append("%s: we say %s, z3 %s" % (rel, ans, zans))
        if failure:
            failures.append("%s: %s" % (rel, failure))
        ctig = " | mode 5 %-8s %6.2fs" % (c_ans[:8], c_secs) if c_ans is not None else ""
        print("%-45s ours %-8s mode %s %6.2fs clauses %-5s | z3 %-8s %6.2fs | expected %s%s"
              % (rel, ans[:8], mode, secs, clauses, zans[:8], zsecs, exp, ctig))
        d = folders.setdefault(rel.split("/")[0], {"ours": [0, 0.0], "z3": [0, 0.0]})
        rows = [("ours", ans, secs), ("z3", zans, zsecs)]
        if c_ans is not None:
            # The mode-5 row compares on the same files: mode 0's and z3's
            # answers there.
            rows += [("m5", c_ans, c_secs), ("m5_m0", ans, secs), ("m5_z3", zans, zsecs)]
        for who, a, s in rows:
            solved = a in ("sat", "unsat")
            d.setdefault(who, [0, 0.0])
            d[who][0] += solved
            d[who][1] += s if solved else 2 * LIMIT
    print()
    for name, d in sorted(folders.items()):
        ratio = d["ours"][1] / d["z3"][1] if d["z3"][1] else float("inf")
        print("%-12s solved ours %3d z3 %3d   PAR-2 ours %9.1f z3 %9.1f   ratio %.2f"
              % (name, d["ours"][0], d["z3"][0], d["ours"][1], d["z3"][1], ratio))
        if "m5" in d:
            m5, m0, z = d["m5"], d["m5_m0"], d["m5_z3"]
            print("%-12s mode 5 on the files without arrays: solved %3d (mode 0 %3d, z3 %3d)   PAR-2 %9.1f"
                  "   ratio to z3 %.2f, to mode 0 %.2f"
                  % (name, m5[0], m0[0], z[0], m5[1], m5[1] / z[1] if z[1] else float("inf"),
                     m5[1] / m0[1] if m0[1] else float("inf")))
    if failures:
        print("\nFAILED:")
        for f in failures:
            print("  " + f)
        sys.exit(1)


if __name__ == "__main__":
    main()
