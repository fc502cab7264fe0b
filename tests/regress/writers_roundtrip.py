#!/usr/bin/env python3
"""The written models read back: the flat model (daggified and not) and the
Boolean model of each fixture, read by a fresh process, have the same
reachable states and diameter as the original under the BDD machine; the
flat, Boolean and cone models of the fixtures and of random models (with
conjunctive justice, fairness over words and compassion) give the
original's verdicts; the Boolean model defines each scalar by its bits;
report files hold the whole report.

  writers_roundtrip.py QORVY [--models N] [--seed S]

CI runs a few random models; QORVY_SWEEP=N (N models, 300 when N is 1)
runs the sweep."""
import argparse
import os
import random
import re
import subprocess
import sys
import tempfile

import road_enum

HERE = os.path.dirname(os.path.abspath(__file__))
MODELS_DIR = os.path.join(HERE, "build", "models")
MODELS = [os.path.join(MODELS_DIR, m) for m in ("hier.smv", "enum.smv", "dag.smv", "determ.smv", "bool.smv")]
MODELS.append(os.path.join(HERE, "..", "..", "examples", "counter.smv"))
# Fixtures whose verdicts the written models must keep.
VERDICT_MODELS = [os.path.join(MODELS_DIR, m) for m in ("fair_mix.smv", "hier.smv", "enum.smv", "dag.smv")]
VERDICT_MODELS += [os.path.join(HERE, "compile", m) for m in ("fair_conj.smv", "fair_word.smv", "compassion.smv")]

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


def verdicts(qorvy, model):
    proc = subprocess.run([qorvy, "-quiet", model], capture_output=True, text=True, timeout=300)
    if proc.returncode != 0:
        raise RuntimeError("%s: status %d\n%s" % (model, proc.returncode, proc.stderr[-2000:]))
    # One answer per line; the texts differ between the writers.
    return [(kind, value) for kind, _, value, _ in road_enum.verdicts(proc.stdout)]


def written_verdicts(qorvy, model, tmp, tag):
    """The verdicts of the flat, Boolean and cone (-g) models written from
    the model, each read back by a fresh process."""
    outs = {k: os.path.join(tmp, "%s_%s.smv" % (tag, k)) for k in ("flat", "bool", "coi")}
    script = ("read_model -i %s\ngo\nwrite_flat_model -o %s\nwrite_coi_model -g -o %s\nbuild_boolean_model\n"
              "write_boolean_model -o %s\nquit\n" % (model, outs["flat"], outs["coi"], outs["bool"]))
    code, _, err = run(qorvy, script)
    got = {}
    for k, out in outs.items():
        if code != 0 or not os.path.exists(out):
            raise RuntimeError("%s: the %s model was not written (status %d)\n%s" % (model, k, code, err[-2000:]))
        got[k] = verdicts(qorvy, out)
    return got


def compare_verdicts(qorvy, model, tmp, tag, failures, src=None):
    want = verdicts(qorvy, model)
    for kind, got in written_verdicts(qorvy, model, tmp, tag).items():
        # The cone writer lists the properties of each kind in its own
        # order: its answers are compared as a multiset.
        same = sorted(got) == sorted(want) if kind == "coi" else got == want
        if not same:
            failures.append("%s: the written %s model answers %s, the model %s%s" % (
                os.path.basename(model), kind, got, want, "\n" + src if src else ""))
    return len(want)


def random_model(rng, path):
    """A random model of the road cross-check, with a conjunctive justice
    (and often fairness over its words and compassion) and properties of
    every kind."""
    main, _, _ = road_enum.small_model(rng)
    kinds = ("var", "define")
    main.justice.append(("and", road_enum.gen(rng, main.scope, road_enum.BOOL, 1, kinds),
                         road_enum.gen(rng, main.scope, road_enum.BOOL, 1, kinds)))
    if rng.random() < 0.4:
        main.compassion.append((road_enum.gen(rng, main.scope, road_enum.BOOL, 1, kinds),
                                road_enum.gen(rng, main.scope, road_enum.BOOL, 1, kinds)))
    text = []
    road_enum.module_text(main, text, set())
    text += ["CTLSPEC %s" % road_enum.ftext(road_enum.rand_ctl(rng, main.scope, 2)) for _ in range(2)]
    text += ["LTLSPEC %s" % road_enum.ftext(road_enum.rand_ltl(rng, main.scope, 3, False)) for _ in range(2)]
    text.append("INVARSPEC %s" % road_enum.etext(road_enum.gen(rng, main.scope, road_enum.BOOL, 2, kinds)))
    src = "\n".join(text) + "\n"
    with open(path, "w") as f:
        f.write(src)
    return src


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("qorvy")
    ap.add_argument("--models", type=int, default=4)
    ap.add_argument("--seed", type=int, default=1)
    a = ap.parse_args()
    sweep = os.environ.get("QORVY_SWEEP")
    if sweep:
        a.models = max(a.models, int(sweep) if sweep.isdigit() and int(sweep) > 1 else 300)
    qorvy = a.qorvy
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        answers = 0
        for i, model in enumerate(VERDICT_MODELS):
            try:
                answers += compare_verdicts(qorvy, model, tmp, "v%d" % i, failures)
            except RuntimeError as e:
                failures.append(str(e))
        rng = random.Random(a.seed)
        for i in range(a.models):
            path = os.path.join(tmp, "r%03d.smv" % i)
            src = random_model(rng, path)
            try:
                answers += compare_verdicts(qorvy, path, tmp, "r%d" % i, failures, src)
            except RuntimeError as e:
                failures.append("%s\n%s" % (e, src))
        print("%d answers of %d fixtures and %d random models compared" % (answers, len(VERDICT_MODELS), a.models))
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
