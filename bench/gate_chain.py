#!/usr/bin/env python3
"""Memory of the AIG library's engines on one long gate chain.

Writes a one-latch chain of N AND gates (an ASCII AIGER file): inputs
x1..x3, latch l from 0 whose next state is the top gate g_N, with g_0 = l
and g_k = g_(k-1) & x_(k mod 3); the bad state is g_N. The latch never
leaves 0, so the property holds, but every engine meets the whole chain in
the latch's next-state function and in the property. Each engine runs
through the library's driver under /usr/bin/time -v; the peak resident set
and the time are printed, together with the result (which must be 0,
"holds", or 2 for an engine stopped by its bound or the time limit).

  bench/gate_chain.py [--gates N] [--timeout S] [--driver PATH] [ENGINE...]

ENGINE is a quoted option list, for instance "-a ic3 -p 1" (the default
list: ic3 with simplification, ic3, aic3, ind with -k 3). Build the driver
in a Release tree: cmake -B build/release -DCMAKE_BUILD_TYPE=Release
-DQORVY_TESTS=ON && ninja -C build/release pelkor_driver.
"""
import argparse
import os
import re
import signal
import subprocess
import sys
import tempfile
import time


def write_chain(path, n):
    # Variables: inputs 1..3, latch 4, gates 5..4+n; top gate first, so the
    # first gate a loader meets needs the whole chain below it.
    first, top = 5, 4 + n
    with open(path, "w") as f:
        f.write("aag %d 3 1 0 %d 1\n" % (top, n))
        for i in (1, 2, 3):
            f.write("%d\n" % (2 * i))
        f.write("8 %d\n" % (2 * top))
        f.write("%d\n" % (2 * top))
        for k in range(n - 1, -1, -1):
            lit = 2 * (first + k)
            below = 8 if k == 0 else lit - 2
            f.write("%d %d %d\n" % (lit, below, 2 * (1 + k % 3)))


def peak_kib(pid):
    # The kernel's high-water mark of the resident set.
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def run(driver, opts, path, timeout):
    # /usr/bin/time -v gives the peak of a run that ends; a run stopped at
    # the time limit is measured from /proc just before it is killed.
    cmd = ["/usr/bin/time", "-v", driver] + opts + [path]
    p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    start = time.time()
    peak = 0
    child = None
    while p.poll() is None:
        if child is None:
            try:
                with open("/proc/%d/task/%d/children" % (p.pid, p.pid)) as f:
                    ids = f.read().split()
                    child = int(ids[0]) if ids else None
            except OSError:
                child = None
        if child is not None:
            peak = max(peak, peak_kib(child))
        if time.time() - start > timeout:
            if child is not None:
                peak = max(peak, peak_kib(child))
                os.kill(child, signal.SIGKILL)
            p.wait()
            return peak // 1024, "%ds" % timeout, "killed after %ds" % timeout
        time.sleep(0.05)
    out, err = p.communicate()
    rss = re.search(r"Maximum resident set size \(kbytes\): (\d+)", err)
    wall = re.search(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): (\S+)", err)
    res = re.search(r"^result (-?\d+)", out, re.M)
    return (int(rss.group(1)) // 1024 if rss else peak // 1024, wall.group(1) if wall else "?",
            res.group(1) if res else "no result")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--gates", type=int, default=1000000)
    ap.add_argument("--timeout", type=int, default=120)
    ap.add_argument("--driver", default=os.path.join("build", "release", "tests", "unit", "pelkor", "pelkor_driver"))
    ap.add_argument("engines", nargs="*")
    a = ap.parse_args()
    engines = a.engines or ["-a ic3 -p 1", "-a ic3", "-a aic3", "-a ind -k 3"]
    if not os.access(a.driver, os.X_OK):
        sys.exit("no driver at %s" % a.driver)
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "chain.aag")
        write_chain(path, a.gates)
        print("chain of %d gates, driver %s" % (a.gates, a.driver))
        bad = False
        for e in engines:
            rss, wall, res = run(a.driver, e.split(), path, a.timeout)
            print("%-16s result %-18s peak %6d MiB  %s" % (e, res, rss, wall))
            # A wrong answer fails the run: the property holds.
            if res in ("1", "-1"):
                bad = True
        sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
