#!/usr/bin/env python3
"""Every counterexample of the BDD checkers is replayed by the trace executor.

Runs check_ctlspec, check_ltlspec and check_invar on the regression
fixtures that carry properties and on the falsified circuits of
the shared data's hwmcc-smv-translated (QORVY_SHARED_DATA, else
shared/data beside the project, else /work/shared/data; their "AG !a" property also checked as
LTL "G !a" and as the invariant "!a"; skipped with a message when the
directory is absent), then execute_traces -a. Each false verdict must have
left a trace and every trace must execute completely on the model.

  trace_replay.py --qorvy PATH [--data DIR] [--timeout S] [--all-circuits]

By default only the first circuit runs (sanitizer runs are slow); all four
with --all-circuits.
"""

import argparse
import glob
import os
import re
import sys
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from shared_data import shared_data  # noqa: E402
import qorvy_session  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
# Falsified circuits that the BDD checkers decide in a few seconds, and
# whether the LTL check of the property is that quick too.
CIRCUITS = (("hwmcc08__bj08autg3f3", True), ("hwmcc08__viseisenberg", False), ("hwmcc08__pdtvishuffman0", False),
            ("hwmcc08__visbakery", False))


def session(qorvy, model, extra, timeout):
    p = qorvy_session.typed(qorvy, ["read_model -i %s" % model, "go", "check_ctlspec", "check_ltlspec",
                                    "unset use_coi_size_sorting", "check_invar"] + extra
                            + ["execute_traces -a", "show_traces -t"], cwd=os.path.dirname(model), timeout=timeout)
    return p.stdout, p.stderr


def check(qorvy, model, extra, timeout):
    out, err = session(qorvy, model, extra, timeout)
    false = len(re.findall(r"-- (?:specification|invariant) .* is false$", out, re.M))
    m = re.search(r"There (?:is|are) (\d+) traces? currently available", err)
    traces = int(m.group(1)) if m else 0
    done = set(int(n) for n in re.findall(r"Trace (\d+) execution completed successfully", out))
    problems = []
    if traces < false:
        problems.append("%d false verdicts but %d traces" % (false, traces))
    missing = [n for n in range(1, traces + 1) if n not in done]
    if missing:
        problems.append("traces %s did not execute" % missing)
    return problems, false, out + err


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--data", default=shared_data("hwmcc-smv-translated"))
    ap.add_argument("--timeout", type=int, default=300)
    ap.add_argument("--all-circuits", action="store_true", help="all listed circuits, not only the first")
    args = ap.parse_args()
    qorvy = os.path.abspath(args.qorvy)
    jobs = []
    for model in sorted(glob.glob(os.path.join(HERE, "**", "*.smv"), recursive=True)):
        text = open(model).read()
        if re.search(r"^\s*(SPEC|CTLSPEC|LTLSPEC|INVARSPEC)\b", text, re.M):
            jobs.append((model, []))
    data = os.path.abspath(args.data)
    if os.path.isdir(data):
        for name, ltl in (CIRCUITS if args.all_circuits else CIRCUITS[:1]):
            model = os.path.join(data, name + ".smv")
            if not os.path.exists(model):
                continue
            bad = re.search(r"^SPEC AG !(\w+)", open(model).read(), re.M)
            extra = []
            if bad:
                extra = (["check_ltlspec -p \"G !%s\"" % bad.group(1)] if ltl else []) + [
                    "check_invar -p \"!%s\"" % bad.group(1)]
            jobs.append((model, extra))
    else:
        print("circuits skipped: %s is absent" % data)
    failures, verdicts = 0, 0
    for model, extra in jobs:
        problems, false, log = check(qorvy, model, extra, args.timeout)
        verdicts += false
        if problems:
            failures += 1
            print("FAIL %s: %s" % (os.path.relpath(model), "; ".join(problems)))
            print(log[-2000:])
    print("%d models, %d counterexamples, %d failed" % (len(jobs), verdicts, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
