#!/usr/bin/env python3
"""The flat writer read back: a written model, read and flattened by a fresh
process and written again, reaches a fixpoint (the same text after the
header) within five writes. Where the daggifier names subexpressions, its
defines are model defines once read back and no body is named twice. A
write may still name what the one before printed whole: a define of a
define is printed with the body at the chain's end, and a negative signed
word constant reads back as a unary minus over its magnitude.

  flat_roundtrip.py QORVY [--models N] [--seed S]

Random models of the road cross-check run too: a few in CI, QORVY_SWEEP=N
(N models, 300 when N is 1) for the sweep."""
import argparse
import os
import random
import re
import subprocess
import sys
import tempfile

import road_enum

HERE = os.path.dirname(os.path.abspath(__file__))
MODELS = [os.path.join(HERE, "build", "models", m)
          for m in ("hier.smv", "order.smv", "anon.smv", "enum.smv", "dag.smv", "anon_dag.smv", "dag_named.smv",
                     "frozen_first.smv", "named_body_fair.smv", "true_sections.smv",
                     "negative_words.smv")]
MODELS.append(os.path.join(HERE, "..", "..", "examples", "counter.smv"))
INTRODUCED = "-- Symbols introduced by the dumper:"


def write(qorvy, model, out):
    script = "read_model -i %s\nflatten_hierarchy\nwrite_flat_model -o %s\nquit\n" % (model, out)
    proc = subprocess.run([qorvy, "-int", "-quiet"], input=script, capture_output=True, text=True, timeout=60)
    if proc.returncode != 0 or not os.path.exists(out):
        raise RuntimeError("%s: status %d\n%s" % (model, proc.returncode, proc.stderr))
    with open(out) as f:
        return f.read().split("\n", 2)[2]


# A negative signed word constant is printed with a minus in front of its
# magnitude, which reads back as a unary minus over the literal; the
# printer brackets that node as an operand, not the leaf: the texts are
# compared with such brackets dropped.
BRACKETED_NEGATIVE_WORD = re.compile(r"\((-0s[bBoOdDhH]\d*_[0-9a-fA-F_]+)\)")


def same(a, b):
    return BRACKETED_NEGATIVE_WORD.sub(r"\1", a) == BRACKETED_NEGATIVE_WORD.sub(r"\1", b)


def introduced(text):
    """The bodies of the defines the dumper introduced in a written model."""
    if INTRODUCED not in text:
        return set()
    return set(b.strip() for b in re.findall(r"^DEFINE __expr\d+ := (.*?) ;$", text.split(INTRODUCED, 1)[1], re.M))


def roundtrip(qorvy, model, tmp, tag):
    """None when the writes reach a fixpoint, else why not."""
    paths = [os.path.join(tmp, "%s_%d.smv" % (tag, i)) for i in range(5)]
    texts = [write(qorvy, model, paths[0])]
    for i in range(1, len(paths)):
        texts.append(write(qorvy, paths[i - 1], paths[i]))
        prev, last = texts[-2], texts[-1]
        if INTRODUCED not in prev and same(prev, last):
            return None
        # Read back, the introduced defines are the model's: none is named twice.
        again = introduced(prev) & introduced(last)
        if again:
            return "the model written again introduces names for bodies it defines (%s):\n%s" \
                % (", ".join(sorted(again)), last)
    return "the model written %d times is no fixpoint:\n%s" % (len(paths), texts[-1])


def random_model(rng, path):
    main, _, _ = road_enum.small_model(rng)
    text = []
    road_enum.module_text(main, text, set())
    kinds = ("var", "define")
    text += ["INVARSPEC %s" % road_enum.etext(road_enum.gen(rng, main.scope, road_enum.BOOL, 2, kinds))
             for _ in range(2)]
    text.append("CTLSPEC %s" % road_enum.ftext(road_enum.rand_ctl(rng, main.scope, 2)))
    src = "\n".join(text) + "\n"
    with open(path, "w") as f:
        f.write(src)
    return src


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("qorvy")
    ap.add_argument("--models", type=int, default=8)
    ap.add_argument("--seed", type=int, default=1)
    a = ap.parse_args()
    sweep = os.environ.get("QORVY_SWEEP")
    if sweep:
        a.models = max(a.models, int(sweep) if sweep.isdigit() and int(sweep) > 1 else 300)
    failed = 0
    rng = random.Random(a.seed)
    with tempfile.TemporaryDirectory() as tmp:
        jobs = [(m, None) for m in MODELS]
        for i in range(a.models):
            path = os.path.join(tmp, "r%03d.smv" % i)
            jobs.append((path, random_model(rng, path)))
        for i, (model, src) in enumerate(jobs):
            try:
                why = roundtrip(a.qorvy, model, tmp, "w%d" % i)
            except RuntimeError as e:
                why = str(e)
            if why is not None:
                failed += 1
                print("FAIL %s: %s%s" % (os.path.basename(model), why, "\n" + src if src else ""))
            else:
                print("ok %s" % os.path.basename(model))
        print("%d models, %d failed" % (len(jobs), failed))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
