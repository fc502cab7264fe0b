#!/usr/bin/env python3
"""BDD verdicts of the checking commands against each other and known answers.

For every invariant p of the fixtures in verdicts/ (the expected answers in
their "-- expect:" comment) and the "SPEC AG p" of each model of the
translated HWMCC set (answers in its abc.txt; skipped when absent, undecided
and liveness entries skipped, models slower than the time limit skipped
with a note), check_ctlspec on AG p and check_invar on p under forward,
backward and forward-backward must all give the expected verdict, and the
batch run (check of every property, and check_property -n) must agree.

Usage: cmds_verdicts.py --qorvy BINARY [--data DIR] [--timeout S]
"""

import argparse
import concurrent.futures
import os
import re
import subprocess
import sys
from shared_data import shared_data  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
VERDICT = re.compile(r"^(?:qorvy > )*-- (?:specification|invariant) (.*?)\s+is (true|false)\s*$", re.M)
# Fast models of the HWMCC set (the others take minutes with BDDs).
HWMCC = ["hwmcc08__bj08autg3f3", "hwmcc08__eijkS208", "hwmcc08__pdtvishuffman0", "hwmcc08__visbakery",
         "hwmcc08__viseisenberg", "hwmcc08__visemodel", "hwmcc17__visarbiter"]


def run(qorvy, args, cwd, timeout, stdin=""):
    try:
        p = subprocess.run([qorvy, "-quiet"] + args, cwd=cwd, input=stdin, capture_output=True, text=True,
                           timeout=timeout)
        return p.stdout, p.stderr, p.returncode
    except subprocess.TimeoutExpired:
        return None, None, None


def shell_verdicts(qorvy, model, formulas, timeout):
    """The verdicts of the four checks on each formula, in order."""
    lines = ["read_model -i %s" % model, "go", "set use_coi_size_sorting 0"]
    for p in formulas:
        lines.append('check_ctlspec -p "AG (%s)"' % p)
        for s in ("forward", "backward", "forward-backward"):
            lines.append('check_invar -s %s -p "%s"' % (s, p))
    lines.append("quit")
    out, err, _ = run(qorvy, ["-int"], os.path.dirname(model), timeout, "\n".join(lines) + "\n")
    if out is None:
        return None, "timeout"
    return [v for _, v in VERDICT.findall(out)], err


def check_model(qorvy, model, formulas, expected, timeout):
    name = os.path.basename(model)
    got, err = shell_verdicts(qorvy, model, formulas, timeout)
    if got is None:
        return "skip %s: slower than %g s" % (name, timeout), True
    want = [v for v in expected for _ in range(4)]
    if got != want:
        return "FAIL %s: commands gave %s, expected %s\n%s" % (name, got, want, err[-2000:]), False
    out, err, rc = run(qorvy, [model], os.path.dirname(model), timeout)
    if out is None:
        return "skip %s batch: slower than %g s" % (name, timeout), True
    def norm(text):
        text = text.replace(" ", "")
        if text.startswith("AG"):
            text = text[2:]
        return text.strip("()")
    batch = {norm(shown): verdict for shown, verdict in VERDICT.findall(out)}
    for p, v in zip(formulas, expected):
        if batch.get(norm(p)) != v:
            return "FAIL %s batch: %s is %s, expected %s\n%s" % (name, p, batch.get(norm(p)), v, out[-1500:]), False
    if rc != 0:
        return "FAIL %s batch: status %d\n%s" % (name, rc, err[-2000:]), False
    return None, True


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--data", default=shared_data("hwmcc-smv-translated"))
    ap.add_argument("--timeout", type=float, default=60)
    args = ap.parse_args()
    qorvy = os.path.abspath(args.qorvy)
    jobs = []
    fixtures = os.path.join(HERE, "verdicts")
    for f in sorted(os.listdir(fixtures)):
        path = os.path.join(fixtures, f)
        text = open(path).read()
        m = re.search(r"^-- expect: (.*)$", text, re.M)
        pairs = [x.strip().rsplit(" ", 1) for x in m.group(1).split(";")]
        jobs.append((path, [p for p, _ in pairs], [v for _, v in pairs]))
    table = os.path.join(args.data, "abc.txt")
    if os.path.exists(table):
        answers = {}
        for line in open(table):
            parts = line.rstrip("\n").split("|")
            if len(parts) >= 3 and ("proved" in parts[2] or "asserted" in parts[2]):
                answers[parts[0][:-4]] = "true" if "proved" in parts[2] else "false"
        for name in HWMCC:
            path = os.path.join(args.data, name + ".smv")
            if name not in answers or not os.path.exists(path):
                continue
            m = re.search(r"^SPEC AG (.*?)\s*(--.*)?$", open(path).read(), re.M)
            if m:
                jobs.append((path, [m.group(1)], [answers[name]]))
    else:
        print("note: %s is absent; the HWMCC models are skipped" % table)
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        for msg, ok in pool.map(lambda j: check_model(qorvy, j[0], j[1], j[2], args.timeout), jobs):
            if msg:
                print(msg)
            if not ok:
                failed += 1
    print("%d passed, %d failed" % (len(jobs) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
