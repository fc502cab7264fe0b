"""The command line and loop the random-model scripts share: a fixed seed,
models checked one after the other until the first disagreement, the tally
and the runner's closing line `N passed, N failed`; and, for the scripts
that print their own closing line, their command line and scratch folder."""

import argparse
import os
import random
import shutil
import tempfile


def sweep(prefix, tally, seed, routes, factor=8, options=(), configure=None):
    """Runs `one(rng, qorvy, tmp, index, args)` for each index of each route
    (rows (count option, default count, one), in order, on one generator);
    a result other than None is a failure and ends the run. QORVY_SWEEPS set
    multiplies the counts by factor (0: leaves them). options are extra
    (flags, keywords) of the command line; configure(args) runs before the
    first model. Returns the exit status."""
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--seed", type=int, default=seed)
    for opt, default, _ in routes:
        ap.add_argument(opt, type=int, default=default)
    for flags, kw in options:
        ap.add_argument(*flags, **kw)
    a = ap.parse_args()
    counts = [getattr(a, opt.lstrip("-").replace("-", "_")) for opt, _, _ in routes]
    if factor and os.environ.get("QORVY_SWEEPS"):
        counts = [n * factor for n in counts]
    if configure is not None:
        configure(a)
    rng = random.Random(a.seed)
    tmp = tempfile.mkdtemp(prefix=prefix)
    try:
        for (_, _, one), n in zip(routes, counts):
            for i in range(n):
                if one(rng, a.qorvy, tmp, i, a) is not None:
                    print("0 passed, 1 failed")
                    return 1
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print(", ".join("%s %d" % kv for kv in sorted(tally.items())))
    print("%d passed, 0 failed" % sum(counts))
    return 0


def model_args(models, seed, options=()):
    """The command line of a script over random models: --qorvy, --models
    (default models), --seed (default seed), --keep (a folder the models are
    written to and left in) and options, (flags, keywords) each."""
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--models", type=int, default=models)
    for flags, kw in options:
        ap.add_argument(*flags, **kw)
    ap.add_argument("--seed", type=int, default=seed)
    ap.add_argument("--keep")
    return ap.parse_args()


class Scratch:
    """The folder of a run's models: the --keep folder (made if missing) or
    a fresh temporary one, removed at the end unless it was asked for or,
    with keep_failed, the run failed (failed was set, or an exception or
    exit left the block)."""

    def __init__(self, keep, prefix, keep_failed=False):
        self.keep = keep
        self.keep_failed = keep_failed
        self.failed = False
        self.path = keep or tempfile.mkdtemp(prefix=prefix)
        os.makedirs(self.path, exist_ok=True)

    def __enter__(self):
        return self

    def __exit__(self, kind, value, trace):
        if not self.keep and not (self.keep_failed and (self.failed or kind is not None)):
            shutil.rmtree(self.path, ignore_errors=True)
        return False
