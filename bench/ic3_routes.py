#!/usr/bin/env python3
"""Per-file times, solved counts, PAR-2 and ratios of the IC3 routes (see
ic3-routes.sh). A verdict against expected.csv fails the run.

  ic3_routes.py --qorvy Q --bin DIR [--limit S] [--jobs N] [--results FILE]
                [--abc-wall S] [--only REGEX]

--jobs runs that many files at once (each file's routes one after another);
--results keeps one JSON line per file and route, so a run stopped half way
goes on where it stopped and the summary covers every file done so far.
Wall times make PAR-2 (the -Y route's point is wall time on several cores);
user CPU times, children included, are printed beside them for the noise."""
import argparse
import concurrent.futures
import csv
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "regress"))
from shared_data import shared_data  # noqa: E402

ROUTES_QORVY = {"in process": "", "-x": "-x", "-Y": "-Y"}


def timed(argv, limit, cwd, stdin_text=None):
    """(stdout, stderr, status, wall, user CPU) of argv, or status None past
    the limit; the whole process group goes on a time-out, the programs the
    route started included."""
    with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err, \
            tempfile.TemporaryFile("w+") as inp:
        if stdin_text is not None:
            inp.write(stdin_text)
            inp.seek(0)
        t = time.time()
        # Reaped here by wait4 for the CPU times (Popen copes with that).
        proc = subprocess.Popen(argv, stdin=inp, stdout=out, stderr=err, cwd=cwd, start_new_session=True)
        pid = proc.pid
        status, ru = None, None
        while True:
            done, st, ru = os.wait4(pid, os.WNOHANG)
            if done:
                status = proc.returncode = os.waitstatus_to_exitcode(st)
                break
            if time.time() - t > limit:
                try:
                    os.killpg(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                _, _, ru = os.wait4(pid, 0)
                proc.returncode = -9
                break
            time.sleep(0.02)
        wall = time.time() - t
        out.seek(0)
        err.seek(0)
        return out.read(), err.read(), status, wall, (ru.ru_utime if ru else None)


def qorvy_route(qorvy, path, switch, portfolio, limit, cwd):
    script = "\n".join([f"read_aiger_model -i {path}", "encode_variables", "build_boolean_model",
                        f"set ic3.sat_portfolio_exe {portfolio}", f"check_invar_ic3 -d {switch}".rstrip(), "quit"])
    out, err, status, wall, user = timed([os.path.abspath(qorvy), "-int", "-quiet"], limit, cwd, script + "\n")
    if status is None:
        return "timeout", wall, user, ""
    if " is true" in out:
        return True, wall, user, ""
    if " is false" in out:
        return False, wall, user, ""
    return "error", wall, user, (err.strip().splitlines() or [f"status {status}"])[-1][:200]


def abc_route(abc, path, limit, cwd):
    out, err, status, wall, user = timed([abc, "-c", f"&r {path}; &put; fold; pdr -T {limit}"], limit + 10, cwd)
    if status is None:
        return "timeout", wall, user, ""
    if "Property proved" in out:
        return True, wall, user, ""
    if "was asserted in frame" in out:
        return False, wall, user, ""
    return ("timeout" if "UNDECIDED" in out or "Reached timeout" in out else "error"), wall, user, \
        (out.strip().splitlines() or [""])[-1][:200]


def engine_route(pelkor, path, engine, limit, cwd):
    out, err, status, wall, user = timed([pelkor, "-a", engine, path], limit, cwd)
    if status is None:
        return "timeout", wall, user, ""
    if status in (0, 1):
        return status == 0, wall, user, ""
    return ("timeout" if status == 2 else "error"), wall, user, (err.strip().splitlines() or [f"status {status}"])[-1][:200]


def known_files(root, abc_wall, only):
    files = []
    for year in sorted(os.listdir(root)):
        exp = os.path.join(root, year, "expected.csv")
        if not os.path.exists(exp):
            continue
        with open(exp) as f:
            for row in csv.DictReader(f):
                v = row.get("hwmcc20_official") or row["abc_pdr"]
                try:
                    wall = float(row["abc_pdr_wall_s"])
                except (KeyError, ValueError):
                    wall = None
                if abc_wall is not None and (wall is None or wall > abc_wall):
                    continue
                if only and not re.search(only, row["file"]):
                    continue
                if v.startswith("safe") or v.startswith("unsafe"):
                    files.append((os.path.join(year, row["file"]), os.path.join(root, year, row["file"]),
                                  v.startswith("safe")))
    return files


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--bin", required=True)
    ap.add_argument("--limit", type=int, default=60)
    ap.add_argument("--jobs", type=int, default=1)
    ap.add_argument("--results", default=None, help="JSON lines kept between runs (resumable)")
    ap.add_argument("--abc-wall", type=float, default=None,
                    help="only the files ABC's pdr decided within this many seconds (a quick run)")
    ap.add_argument("--engines", default="",
                    help="comma-separated engines of the pelkor program run alone too (ic3,bmc,ind,aic3: the "
                         "portfolio's single engines)")
    ap.add_argument("--only", default=None, help="only the files whose name matches this regular expression")
    args = ap.parse_args()
    if not 1 <= args.jobs <= 4:
        print("--jobs takes 1 to 4 (the machine is shared)", file=sys.stderr)
        return 2
    root = shared_data("hwmcc-aiger")
    if not os.path.isdir(root):
        print("skipped: no shared data for hwmcc-aiger")
        return 0
    portfolio = os.path.abspath(os.path.join(args.bin, "pelkor-portfolio"))
    os.environ["PELKOR"] = os.path.abspath(os.path.join(args.bin, "pelkor"))
    abc = shutil.which("berkeley-abc")
    pelkor = os.environ["PELKOR"]
    engines = [e for e in args.engines.split(",") if e]
    routes = list(ROUTES_QORVY) + [f"pelkor {e}" for e in engines] + (["abc pdr"] if abc else [])
    files = known_files(root, args.abc_wall, args.only)

    done = {}
    if args.results and os.path.exists(args.results):
        with open(args.results) as f:
            for line in f:
                try:
                    e = json.loads(line)
                except ValueError:
                    continue  # a line cut by a stopped run
                if e.get("limit") == args.limit:
                    done[(e["file"], e["route"])] = e
    lock = threading.Lock()
    sink = open(args.results, "a") if args.results else None

    def one(item, tmp):
        name, path, want = item
        row = []
        for r in routes:
            e = done.get((name, r))
            if e is None:
                if r == "abc pdr":
                    v, wall, user, why = abc_route(abc, path, args.limit, tmp)
                elif r.startswith("pelkor "):
                    v, wall, user, why = engine_route(pelkor, path, r.split()[1], args.limit, tmp)
                else:
                    v, wall, user, why = qorvy_route(args.qorvy, path, ROUTES_QORVY[r], portfolio, args.limit, tmp)
                e = {"file": name, "route": r, "limit": args.limit, "verdict": v, "wall": wall, "user": user,
                     "why": why}
                with lock:
                    done[(name, r)] = e
                    if sink:
                        sink.write(json.dumps(e) + "\n")
                        sink.flush()
            row.append(e)
        return name, want, row

    def cell(e):
        return f"{e['wall']:7.2f}/{e['user']:7.2f}" if isinstance(e["verdict"], bool) else f"{e['verdict']:>15}"

    print("file: wall/user seconds per route: " + " | ".join(routes), flush=True)
    results = []
    with tempfile.TemporaryDirectory() as tmp:
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            for name, want, row in pool.map(lambda it: one(it, tmp), files):
                print(f"{name:55} " + " ".join(cell(e) for e in row), flush=True)
                results.append((name, want, row))
    if sink:
        sink.close()

    wrong, errors = [], []
    par2, solved = {}, {}
    for k, r in enumerate(routes):
        n, total = 0, 0.0
        for name, want, row in results:
            e = row[k]
            # ABC's own limit ends a little past ours: a late answer is no solve.
            if isinstance(e["verdict"], bool) and e["wall"] <= args.limit:
                if e["verdict"] != want:
                    wrong.append(f"{name} {r}: {e['verdict']}, expected {want}")
                    total += 2 * args.limit
                else:
                    n += 1
                    total += min(e["wall"], args.limit)
            else:
                if e["verdict"] is not want and isinstance(e["verdict"], bool):
                    wrong.append(f"{name} {r}: {e['verdict']}, expected {want}")
                if e["verdict"] == "error":
                    errors.append(f"{name} {r}: {e['why']}")
                total += 2 * args.limit
        solved[r] = n
        par2[r] = total / max(1, len(results))
        print(f"{r:>11}: solved {n}/{len(results)}, PAR-2 {par2[r]:.1f} s")

    def ratio(a, b, key):
        both = [(x[a][key], x[b][key]) for x in (dict(zip(routes, row)) for _, _, row in results)
                if isinstance(x[a]["verdict"], bool) and isinstance(x[b]["verdict"], bool)]
        return sum(q for _, q in both) / max(1e-9, sum(p for p, _ in both)), len(both)

    for key in ("wall", "user"):
        q, n = ratio("in process", "-x", key)
        print(f"-x / in process, {key} time on the {n} files both solve: {q:.2f}")
    print(f"-Y PAR-2 / in process PAR-2: {par2['-Y'] / max(1e-9, par2['in process']):.2f}")
    single = [r for r in routes if r != "-Y"]
    best = max(single, key=lambda r: (solved[r], -par2[r]))
    print(f"-Y solved {solved['-Y']}, best other route {best} {solved[best]}")
    if abc:
        print(f"-Y PAR-2 / abc pdr PAR-2: {par2['-Y'] / max(1e-9, par2['abc pdr']):.2f}")
    for e in errors:
        print("ERROR:", e)
    for w in wrong:
        print("WRONG:", w)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
