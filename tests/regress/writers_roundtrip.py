#!/usr/bin/env python3
"""The written models read back: the flat model (daggified and not) and the
Boolean model of each fixture, read by a fresh process, have the same
reachable states and diameter as the original under the BDD machine; the
Boolean model defines each scalar by its bits; report files hold the whole
report."""
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
MODELS_DIR = os.path.join(HERE, "build", "models")
MODELS = [os.path.join(MODELS_DIR, m) for m in ("hier.smv", "enum.smv", "dag.smv", "determ.smv", "bool.smv")]
MODELS.append(os.path.join(HERE, "..", "..", "examples", "counter.smv"))

REACH = re.compile(r"system diameter: (\d+)\nreachable states: (\S+) \(2\^\S+\) out of (\S+)")


def run(qorvy, script, args=()):
    proc = subprocess.run([qorvy, "-int", "-quiet", *args], input=script, capture_output=True, text=True,
                          timeout=120)
    return proc.returncode, proc.stdout, proc.stderr


def reachable(qorvy, model):
    script = "read_model -i %s\nflatten_hierarchy\nencode_variables\nbuild_model\nprint_reachable_states\nquit\n" % model
    code, out, err = run(qorvy, script)
    m = REACH.search(out)
    if code != 0 or m is None:
        raise RuntimeError("%s: no reachable states (status %d)\n%s" % (model, code, err[-2000:]))
    # The total differs when bits are counted for defines of the Boolean
    # model; the reachable part and the diameter must agree.
    return m.group(1), m.group(2)


def write(qorvy, model, command, out, args=()):
    steps = "read_model -i %s\nflatten_hierarchy\n" % model
    if command.startswith("write_boolean_model"):
        steps += "encode_variables\nbuild_boolean_model\n"
    code, _, err = run(qorvy, steps + "%s -o %s\nquit\n" % (command, out), args)
    if code != 0 or not os.path.exists(out):
        raise RuntimeError("%s: %s failed (status %d)\n%s" % (model, command, code, err[-2000:]))
    with open(out) as f:
        return f.read()


def main():
    qorvy = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        for i, model in enumerate(MODELS):
            name = os.path.basename(model)
            try:
                want = reachable(qorvy, model)
                variants = [("write_flat_model", ()), ("write_boolean_model", ())]
                if name == "dag.smv":
                    variants.append(("write_flat_model", ("-disable_daggifier",)))
                for j, (command, args) in enumerate(variants):
                    out = os.path.join(tmp, "m%d_%d.smv" % (i, j))
                    text = write(qorvy, model, command, out, args)
                    if args and "__expr" in text:
                        failures.append("%s: %s %s left __expr names" % (name, command, " ".join(args)))
                    got = reachable(qorvy, out)
                    if got != want:
                        failures.append("%s: %s %s reads back as diameter %s, %s states; the model has %s, %s"
                                        % ((name, command, " ".join(args)) + got + want))
                    if command == "write_boolean_model" and "enum" in name and "s := " not in text:
                        failures.append("%s: the Boolean model does not define the scalar s" % name)
            except RuntimeError as e:
                failures.append(str(e))
        # The dag fixture repeats one subexpression four times: it is named.
        text = write(qorvy, os.path.join(MODELS_DIR, "dag.smv"), "write_flat_model", os.path.join(tmp, "dag.smv"))
        if "-- Symbols introduced by the dumper:\nDEFINE __expr0 := (y & z < 2) ;\n" not in text:
            failures.append("dag.smv: the repeated subexpression is not named")
        # show_vars -o: the whole listing in the file, nothing on the output.
        vars_model = os.path.join(HERE, "reports", "models", "vars.smv")
        out = os.path.join(tmp, "defs.txt")
        code, stdout, _ = run(qorvy, "read_model -i %s\nflatten_hierarchy\nshow_vars -D -o %s\nquit\n" % (vars_model, out))
        with open(out) as f:
            listing = f.read()
        if listing != "  both : boolean\n  nx : unsigned word[4]\n  one : symbolic-enum\n" or "both" in stdout:
            failures.append("show_vars -D -o: the file holds %r" % listing)
    for f in failures:
        print("FAIL " + f)
    print("%d failures" % len(failures))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
