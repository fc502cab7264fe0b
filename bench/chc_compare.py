"""Runner of bench/chc-compare.sh: our engines, our portfolio program and z3
on every chc-comp19 file. Per folder: solved count and PAR-2 of each mode,
of the portfolio and of z3, with the ratio to z3; any wrong answer or
unchecked witness fails the run."""
import concurrent.futures
import csv
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time

LIMIT = int(os.environ.get("CHC_BENCH_LIMIT", "60"))
DATA = os.path.join(os.environ.get("QORVY_SHARED_DATA", "/work/shared/data"), "chc-comp19")
NAMES = {0: "sat", 1: "unsat"}  # our result codes as Horn answers
# The modes run one by one on every file (a mode that does not take a file,
# mode 0 on arrays, counts as unsolved there); the portfolio's engines are
# modes 0, 1 and 5, whose names it prints.
MODES = [int(m) for m in os.environ.get("CHC_BENCH_MODES", "0 1 5").split()]
ENGINE_MODE = {"ic3": 0, "ic3-abs": 1, "ctigar": 5}
# CHC_BENCH_FOLDERS limits the run to some folders (say "lra-ts lia-lin").
FOLDERS = os.environ.get("CHC_BENCH_FOLDERS", "").split()


def run(cmd, limit, stdin=None):
    """Runs cmd under a CPU-time limit of each process; (stdout, stderr,
    CPU seconds of the children, wall seconds). CPU time is what the modes
    and z3 are compared by (the machine is shared, and a loaded one
    stretches wall times); the portfolio's children share the wall clock,
    so it is bounded by `limit` wall seconds too (its process group is
    stopped then)."""
    def cap():
        resource.setrlimit(resource.RLIMIT_CPU, (limit, limit + 1))
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        start = time.monotonic()
        p = subprocess.Popen(cmd, stdin=stdin if stdin is not None else subprocess.DEVNULL, stdout=out,
                             stderr=err, preexec_fn=cap, start_new_session=True)
        deadline = start + (limit + 1 if stdin is not None else 4 * limit + 5)
        while True:
            pid, status, usage = os.wait4(p.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() > deadline:
                os.killpg(p.pid, signal.SIGKILL)
                pid, status, usage = os.wait4(p.pid, 0)
                break
            time.sleep(0.02)
        wall = time.monotonic() - start
        try:
            os.killpg(p.pid, signal.SIGKILL)  # engines left behind
        except ProcessLookupError:
            pass
        p.returncode = status
        out.seek(0)
        err.seek(0)
        return (out.read().decode(errors="replace"), err.read().decode(errors="replace"),
                usage.ru_utime + usage.ru_stime, wall)


def mode_run(driver, path, mode):
    """One mode on one file: (answer, CPU seconds, witness failure or None)."""
    out, _, secs, _ = run([driver, path, str(mode)], LIMIT)
    lines = dict(l.split(" ", 1) for l in out.splitlines() if " " in l)
    result = int(lines.get("result", "2"))
    if secs > LIMIT:
        result = 2
    # The engine's own time: the driver's z3 check of the witness runs as
    # its child, and the wait adds that child's time to the driver's.
    if "cpu" in lines:
        secs = min(secs, float(lines["cpu"]))
    failure = None
    if result in (0, 1) and not lines.get("check", "").startswith("ok"):
        failure = "mode %d witness check %s" % (mode, lines.get("check", "missing"))
    if result == -1:
        answer = "error: " + lines.get("error", "")
    else:
        answer = NAMES.get(result, "unknown")
    return answer, secs, failure


def portfolio_run(program, path):
    """The portfolio program on the file (on its standard input): (answer,
    winning engine, wall seconds)."""
    with open(path, "rb") as f:
        out, err, _, wall = run([program, "-c", "single"], LIMIT, stdin=f)
    code = out.splitlines()[0].strip() if out else ""
    engine = ""
    for l in err.splitlines():
        if l.startswith(". "):
            engine = l[2:].strip()
    if wall > LIMIT:
        return "unknown", engine, wall
    return {"0": "sat", "1": "unsat"}.get(code, "unknown"), engine, wall


def main():
    driver, program = sys.argv[1], sys.argv[2]
    z3 = shutil.which("z3")
    expected = {}
    with open(os.path.join(DATA, "expected.csv")) as f:
        for row in csv.DictReader(f):
            expected[row["file"]] = row["z3_4.8.12_spacer_result(-T:60)"]
    print("z3:", subprocess.run([z3, "--version"], capture_output=True, text=True).stdout.strip() if z3 else "absent")
    print("limit %d s per file and tool (CPU seconds; the portfolio: wall seconds)" % LIMIT)

    def one_file(rel):
        path = os.path.join(DATA, rel)
        modes = {m: mode_run(driver, path, m) for m in MODES}
        pf = portfolio_run(program, path)
        if z3:
            out, _, zsecs, _ = run([z3, "-T:%d" % LIMIT, path], LIMIT)
            zans = out.splitlines()[0] if out else "timeout"
        else:
            zans, zsecs = "absent", float(LIMIT)
        return modes, pf, zans, zsecs

    rels = [r for r in sorted(expected) if not FOLDERS or r.split("/")[0] in FOLDERS]
    # CHC_BENCH_JOBS files at a time (default 1); the report keeps file order.
    with concurrent.futures.ThreadPoolExecutor(max_workers=int(os.environ.get("CHC_BENCH_JOBS", "1"))) as pool:
        results = list(pool.map(one_file, rels))
    folders = {}
    failures = []
    solved = ("sat", "unsat")
    for rel, (modes, (pans, peng, psecs), zans, zsecs) in zip(rels, results):
        exp = expected[rel]
        for who, ans in [("mode %d" % m, a) for m, (a, _, _) in modes.items()] + [("portfolio", pans)]:
            for other, a in (("expected", exp), ("z3", zans)):
                if ans in solved and a in solved and ans != a:
                    failures.append("%s: %s says %s, %s %s" % (rel, who, ans, other, a))
        for m, (_, _, fail) in modes.items():
            if fail:
                failures.append("%s: %s" % (rel, fail))
        # The portfolio prints no invariant: its answer stands on the
        # checked witness of the same engine's own run.
        if pans in solved:
            m = ENGINE_MODE.get(peng)
            if m not in modes or modes[m][0] != pans or modes[m][2]:
                failures.append("%s: portfolio's %s answer (engine %s) has no checked witness of that mode"
                                % (rel, pans, peng or "?"))
        cols = "".join(" | m%d %-8s %6.2f" % (m, a[:8], s) for m, (a, s, _) in sorted(modes.items()))
        print("%-42s%s | portfolio %-7s %-7s %6.2f | z3 %-7s %6.2f | expected %s"
              % (rel, cols, pans[:7], peng[:7], psecs, zans[:7], zsecs, exp))
        d = folders.setdefault(rel.split("/")[0], {})
        rows = [("mode %d" % m, a, s) for m, (a, s, _) in sorted(modes.items())]
        rows += [("portfolio", pans, psecs), ("z3", zans, zsecs)]
        # Non-linear clauses are refused by the reader, as the Horn front
        # end specifies; the rows are also given without those files.
        refused = all("non-unary clause" in a or "non-linear" in a for a, _, _ in modes.values())
        for who, a, s in rows:
            for key in [who] + ([] if refused else [who + " linear"]):
                e = d.setdefault(key, [0, 0.0])
                e[0] += a in solved
                e[1] += min(s, LIMIT) if a in solved else 2 * LIMIT
        if refused:
            n = d.setdefault("refused", [0, 0])
            n[0] += 1
            n[1] += zans in solved
    print()
    for name, d in sorted(folders.items()):
        for suffix in ["", " linear"] if "refused" in d else [""]:
            if suffix:
                print("%-12s %d file(s) refused as non-linear (z3 solves %d); on the others:"
                      % (name, d["refused"][0], d["refused"][1]))
            z = d.get("z3" + suffix, [0, 0.0])
            for who in ["mode %d" % m for m in MODES] + ["portfolio", "z3"]:
                s, par2 = d.get(who + suffix, [0, 0.0])
                print("%-12s %-10s solved %3d (z3 %3d)   PAR-2 %8.1f   ratio to z3 %.2f"
                      % (name, who, s, z[0], par2, par2 / z[1] if z[1] else float("inf")))
    if failures:
        print("\nFAILED:")
        for f in failures:
            print("  " + f)
        sys.exit(1)


if __name__ == "__main__":
    main()
