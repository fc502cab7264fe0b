"""Runner of bench/chc-compare.sh: our driver and z3 on every chc-comp19 file.
Per folder: solved counts and PAR-2 of the engine a file gets, of each mode
run beside it, of their portfolio (the fastest answer) and of z3; any wrong
answer or unchecked witness fails the run."""
import concurrent.futures
import csv
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

LIMIT = int(os.environ.get("CHC_BENCH_LIMIT", "60"))
DATA = os.path.join(os.environ.get("QORVY_SHARED_DATA", "/work/shared/data"), "chc-comp19")
NAMES = {0: "sat", 1: "unsat"}  # our result codes as Horn answers
# CHC_BENCH_CTIGAR=0 leaves out the mode-5 (CTIGAR) row; CHC_BENCH_MODES
# names the modes run beside mode 0 on the files without arrays (default
# "1 5": implicit abstraction and CTIGAR).
EXTRA = [int(m) for m in os.environ.get("CHC_BENCH_MODES", "1 5").split()]
if os.environ.get("CHC_BENCH_CTIGAR", "1") == "0":
    EXTRA = [m for m in EXTRA if m != 5]
# CHC_BENCH_FOLDERS limits the run to some folders (say "lra-ts lia-lin").
FOLDERS = os.environ.get("CHC_BENCH_FOLDERS", "").split()


def run(cmd, limit):
    """Runs cmd under a CPU-time limit; (stdout, CPU seconds of the child).
    CPU time, not wall time: the machine is shared, and a loaded one
    stretches wall times. A wall-clock bound of four times the limit only
    catches a child that sleeps."""
    def cap():
        resource.setrlimit(resource.RLIMIT_CPU, (limit, limit + 1))
    with tempfile.TemporaryFile() as buf:
        p = subprocess.Popen(cmd, stdout=buf, stderr=subprocess.DEVNULL, preexec_fn=cap)
        deadline = time.monotonic() + 4 * limit + 5
        while True:
            pid, status, usage = os.wait4(p.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() > deadline:
                p.kill()
                pid, status, usage = os.wait4(p.pid, 0)
                break
            time.sleep(0.02)
        p.returncode = status
        buf.seek(0)
        # Keep what was printed (the clause count) before the limit.
        out = buf.read().decode(errors="replace")
    return out, usage.ru_utime + usage.ru_stime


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


def extra(driver, path, mode):
    """Another mode on a file without arrays: (answer, seconds, failure,
    refinement seconds, proof seconds)."""
    out, secs = run([driver, path, str(mode)], LIMIT)
    lines = dict(l.split(" ", 1) for l in out.splitlines() if " " in l)
    result = int(lines.get("result", "2"))
    if secs > LIMIT:
        result = 2
    failure = None
    if result in (0, 1) and not lines.get("check", "").startswith("ok"):
        failure = "mode %d witness check %s" % (mode, lines.get("check", "missing"))
    answer = NAMES.get(result, "error: " + lines.get("error", "") if result == -1 else "unknown")
    return answer, secs, failure, float(lines.get("refinement_time", "0")), float(lines.get("prove_time", "0"))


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
    def one_file(rel):
        path = os.path.join(DATA, rel)
        text = open(path, errors="replace").read()
        mine = ours(driver, path, "Array" in text)
        if z3:
            out, zsecs = run([z3, "-T:%d" % LIMIT, path], LIMIT)
            zans = out.splitlines()[0] if out else "timeout"
        else:
            zans, zsecs = "absent", float(LIMIT)
        others = {m: extra(driver, path, m) for m in EXTRA} if "Array" not in text else {}
        return mine, zans, zsecs, others

    rels = [r for r in sorted(expected) if not FOLDERS or r.split("/")[0] in FOLDERS]
    # CHC_BENCH_JOBS files at a time (default 1); the report keeps file order.
    with concurrent.futures.ThreadPoolExecutor(max_workers=int(os.environ.get("CHC_BENCH_JOBS", "1"))) as pool:
        results = list(pool.map(one_file, rels))
    for rel, ((ans, mode, secs, clauses, failure), zans, zsecs, others) in zip(rels, results):
        exp = expected[rel]
        if others:
            for m in EXTRA:
                m_ans, _, m_fail, _, _ = others[m]
                if m_fail:
                    failures.append("%s: %s" % (rel, m_fail))
                for who, a in (("expected", exp), ("z3", zans)):
                    if m_ans in ("sat", "unsat") and a in ("sat", "unsat") and m_ans != a:
                        failures.append("%s: mode %d says %s, %s %s" % (rel, m, m_ans, who, a))
        if ans in ("sat", "unsat") and exp in ("sat", "unsat") and ans != exp:
            failures.append("%s: we say %s, expected %s" % (rel, ans, exp))
        if ans in ("sat", "unsat") and zans in ("sat", "unsat") and ans != zans:
            failures.append("%s: we say %s, z3 %s" % (rel, ans, zans))
        if failure:
            failures.append("%s: %s" % (rel, failure))
        cols = "".join(" | mode %d %-8s %6.2fs" % (m, o[0][:8], o[1]) for m, o in sorted(others.items()))
        print("%-45s ours %-8s mode %s %6.2fs clauses %-5s | z3 %-8s %6.2fs | expected %s%s"
              % (rel, ans[:8], mode, secs, clauses, zans[:8], zsecs, exp, cols))
        d = folders.setdefault(rel.split("/")[0], {"ours": [0, 0.0], "z3": [0, 0.0]})
        rows = [("ours", ans, secs), ("z3", zans, zsecs)]
        for m, (m_ans, m_secs, _, m_ref, m_prove) in others.items():
            # Each extra mode compares on the same files: mode 0's and z3's
            # answers there.
            rows += [("m%d" % m, m_ans, m_secs), ("m%d_m0" % m, ans, secs), ("m%d_z3" % m, zans, zsecs)]
            split = d.setdefault("split%d" % m, [0.0, 0.0])
            if m_ans in ("sat", "unsat"):
                split[0] += m_ref
                split[1] += m_prove
        if others:
            # The portfolio over mode 0 and the modes beside it: the fastest
            # answer, as a parallel portfolio's wall time.
            runs = [(secs, ans)] + [(o[1], o[0]) for o in others.values()]
            won = [(t, a) for t, a in runs if a in ("sat", "unsat")]
            best = min(won) if won else (float(LIMIT), "unknown")
            rows += [("portfolio", best[1], best[0]), ("portfolio_z3", zans, zsecs)]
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
        for m in EXTRA:
            if "m%d" % m not in d:
                continue
            mm, m0, z = d["m%d" % m], d["m%d_m0" % m], d["m%d_z3" % m]
            print("%-12s mode %d on the files without arrays: solved %3d (mode 0 %3d, z3 %3d)   PAR-2 %9.1f"
                  "   ratio to z3 %.2f, to mode 0 %.2f"
                  % (name, m, mm[0], m0[0], z[0], mm[1], mm[1] / z[1] if z[1] else float("inf"),
                     mm[1] / m0[1] if m0[1] else float("inf")))
            ref, prove = d["split%d" % m]
            if prove > 0:
                print("%-12s mode %d on its solved files: refinement %.1fs of %.1fs proving (%.0f%%)"
                      % (name, m, ref, prove, 100.0 * ref / prove))
        if "portfolio" in d:
            pf, z = d["portfolio"], d["portfolio_z3"]
            print("%-12s portfolio of modes %s on the files without arrays: solved %3d (z3 %3d)   PAR-2 %9.1f"
                  "   ratio to z3 %.2f"
                  % (name, " ".join(str(m) for m in [0] + EXTRA), pf[0], z[0], pf[1],
                     pf[1] / z[1] if z[1] else float("inf")))
    if failures:
        print("\nFAILED:")
        for f in failures:
            print("  " + f)
        sys.exit(1)


if __name__ == "__main__":
    main()
