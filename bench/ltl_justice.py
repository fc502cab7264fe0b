#!/usr/bin/env python3
"""LTL checking by tableau on the HWMCC'17 justice twins (cu*ro).

Checks the "LTLSPEC !( G F .. & G F ..)" property of each model with the
backward (EL_bwd) and the forward (EL_fwd) Emerson-Lei algorithms through
the LTL test driver and prints the time of each run. Both algorithms must
agree; the run fails otherwise. Models are read from the shared data
directory and skipped when it is absent.

  ltl_justice.py --driver build/rel/tests/unit/core/ltl/ltl_driver [--timeout S]
"""

import argparse
import os
import subprocess
import sys
import time

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "shared", "data",
                    "hwmcc-smv-translated")
MODELS = ("hwmcc17__culockro.smv", "hwmcc17__cuhanoi4ro.smv", "hwmcc17__cutf1ro.smv")


def run(driver, path, algorithm, timeout):
    start = time.monotonic()
    try:
        res = subprocess.run([driver, "-o", "oreg_justice_emptiness_bdd_algorithm=" + algorithm, path],
                             capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, time.monotonic() - start
    verdicts = [line.split()[2] for line in res.stdout.splitlines() if line.startswith("@@ verdict")]
    return verdicts, time.monotonic() - start


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--driver", required=True)
    ap.add_argument("--data", default=DATA)
    ap.add_argument("--timeout", type=float, default=120)
    args = ap.parse_args()
    if not os.path.isdir(args.data):
        print("skipped: %s is absent" % args.data)
        return 0
    failed = False
    for name in MODELS:
        path = os.path.join(args.data, name)
        if not os.path.exists(path):
            print("%-28s absent" % name)
            continue
        answers = {}
        for algorithm in ("EL_bwd", "EL_fwd"):
            verdicts, seconds = run(args.driver, path, algorithm, args.timeout)
            answers[algorithm] = verdicts
            print("%-28s %-7s %8.2f s  %s" % (name, algorithm, seconds,
                                              "timeout" if verdicts is None else " ".join(verdicts)))
        if None not in answers.values() and answers["EL_bwd"] != answers["EL_fwd"]:
            print("%s: the algorithms disagree" % name)
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
