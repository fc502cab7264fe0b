#!/usr/bin/env python3
"""The flat writer read back: a written model, read and flattened by a fresh
process and written again, gives the same text after the header."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
MODELS = [os.path.join(HERE, "build", "models", m) for m in ("hier.smv", "order.smv", "anon.smv", "enum.smv")]
MODELS.append(os.path.join(HERE, "..", "..", "examples", "counter.smv"))


def write(qorvy, model, out):
    script = "read_model -i %s\nflatten_hierarchy\nwrite_flat_model -o %s\nquit\n" % (model, out)
    proc = subprocess.run([qorvy, "-int", "-quiet"], input=script, capture_output=True, text=True, timeout=60)
    if proc.returncode != 0 or not os.path.exists(out):
        sys.exit("FAIL %s: status %d\n%s" % (model, proc.returncode, proc.stderr))
    with open(out) as f:
        return f.read().split("\n", 2)[2]


def main():
    qorvy = sys.argv[1]
    failed = 0
    with tempfile.TemporaryDirectory() as tmp:
        for i, model in enumerate(MODELS):
            first = write(qorvy, model, os.path.join(tmp, "a%d.smv" % i))
            second = write(qorvy, os.path.join(tmp, "a%d.smv" % i), os.path.join(tmp, "b%d.smv" % i))
            if first != second:
                failed += 1
                print("FAIL %s: the model written again differs" % model)
            else:
                print("ok %s" % os.path.basename(model))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
