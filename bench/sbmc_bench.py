#!/usr/bin/env python3
"""Incremental SBMC against classic incremental BMC and ABC's bmc3.

For each circuit of ../shared/data/hwmcc-smv-translated (skipped when
absent) that abc.txt lists as falsified in frames 0..59, and for each one
it lists as proved, in one run:
  - qorvy -int: check_ltlspec_sbmc_inc -k K -p "G p" on a copy without its
    properties (p is the operand of its "SPEC AG p");
  - the same with check_ltlspec_bmc_inc -k K -p "G p";
  - berkeley-abc "&r F; &put; fold; bmc3 -F K+1 -T T" on the .aig twin;
  - on every circuit, check_ltlspec_sbmc_inc -c -k K -p "G p";
  - zolv_check_ltlspec_sbmc_inc -k K -p "G p" after go_zolv, words through
    bits (zolv_native_word_support 0) and natively (1), on the falsified
    ones: its verdict and counterexample bound must equal the SAT check's.
Then, for --int-models generated integer models with past properties (the
generator of tests/regress/zolv_sbmc_enum.py with counters up to 0..40),
zolv_check_ltlspec_sbmc_inc on the integer model beside
check_ltlspec_sbmc_inc on its enumerated twin (the same model over ranges);
verdicts and bounds must agree.
The first counterexample's bound of both qorvy checks must equal bmc3's
frame (abc.txt's frame, found by pdr on the unfolded circuit, is shown in
the abc column and may differ), and
the completeness check may say true only where abc.txt says proved (and
false only where it says falsified); otherwise the run fails. It prints
CPU seconds (model reading and building included, the same for both qorvy
columns) and the ratios.

  sbmc_bench.py --qorvy PATH [--data DIR] [--k 64] [--limit SECONDS]
               [--int-models N] [--int-k K] [--before OLD_QORVY]

With --before, the SAT SBMC check of each falsified circuit also runs on
the older binary (before a mend): its seconds close the row as
"before X.XXs", and its bound must equal the newer one's.
"""
import argparse
import os
import re
import resource
import shutil
import subprocess
import sys
import tempfile
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "regress"))
from shared_data import shared_data  # noqa: E402


def timed(cmd, limit, stdin=None):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    try:
        p = subprocess.run(cmd, input=stdin, capture_output=True, text=True, timeout=limit)
        out, over = p.stdout, False
    except subprocess.TimeoutExpired as e:
        out = e.stdout.decode() if isinstance(e.stdout, bytes) else (e.stdout or "")
        over = True
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return out, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime), over


def qorvy_run(qorvy, model, command, limit, zolv=None):
    setup = ["read_model -i %s" % model, "go", "build_boolean_model", "bmc_setup"]
    if zolv is not None:
        setup = ["read_model -i %s" % model, "set zolv_native_word_support %d" % zolv, "go", "go_zolv"]
    script = "\n".join(setup + [command, "quit"]) + "\n"
    out, cpu, over = timed([qorvy, "-int", "-quiet"], limit, script)
    if re.search(r"is false", out):
        m = re.search(r"-- terminating with bound (\d+)\.\n-- .*is false", out)
        bounds = re.findall(r"no counterexample found with bound (\d+)", out)
        v = int(m.group(1)) if m else (int(bounds[-1]) + 1 if bounds else 0)
    elif re.search(r"is true", out):
        v = "true"
    elif re.search(r"with bound \d+", out):
        v = None
    else:
        v = "ERR"  # no bound was examined: the model was not read or built
    return v, cpu, over


def int_models(args):
    """Integer models with past properties: zolv SBMC on the integers, SAT
    SBMC on the enumerated twins; the number of disagreements."""
    from zolv_sbmc_enum import int_model  # noqa: E402
    import random
    rng = random.Random(98)
    tmp = tempfile.mkdtemp(prefix="sbmc_bench_int")
    bad = 0
    tz = ts = 0.0
    print("%-6s %-44s %8s %8s %8s  cex (zolv sat)" % ("model", "property", "zolv s", "sat s", "zolv/sat"))
    try:
        for n in range(args.int_models):
            ints, twin, props, _ = int_model(rng, top=40)
            ip, tp = os.path.join(tmp, "i%d.smv" % n), os.path.join(tmp, "t%d.smv" % n)
            for path, text in ((ip, ints), (tp, twin)):
                with open(path, "w") as f:
                    f.write(text)
            for prop in props:
                z = qorvy_run(args.qorvy, ip, 'zolv_check_ltlspec_sbmc_inc -k %d -p "%s"' % (args.int_k, prop),
                              args.limit, zolv=1)
                s = qorvy_run(args.qorvy, tp, 'check_ltlspec_sbmc_inc -k %d -p "%s"' % (args.int_k, prop), args.limit)
                note = ""
                if not z[2] and not s[2] and z[0] != s[0]:
                    note = "WRONG"
                    bad += 1
                tz += z[1]
                ts += s[1]
                show = lambda r: "T/O" if r[2] else ("-" if r[0] is None else str(r[0]))
                print("i%-5d %-44s %8.2f %8.2f %8.2f  %s %s %s" % (n, prop[:44], z[1], s[1],
                                                                  z[1] / s[1] if s[1] > 0 else float("nan"),
                                                                  show(z), show(s), note))
                sys.stdout.flush()
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print("integer total: zolv %.2fs, SAT SBMC on the twins %.2fs" % (tz, ts))
    return bad


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--data", default=shared_data("hwmcc-smv-translated"))
    ap.add_argument("--k", type=int, default=64)
    ap.add_argument("--limit", type=float, default=120)
    ap.add_argument("--int-models", type=int, default=8)
    ap.add_argument("--int-k", type=int, default=40)
    ap.add_argument("--before", help="an older qorvy, timed on the same SBMC checks")
    args = ap.parse_args()
    bad = int_models(args)
    abc_txt = os.path.join(args.data, "abc.txt")
    if not os.path.exists(abc_txt):
        print("skipped: no %s" % abc_txt)
        return 1 if bad else 0
    abc = shutil.which("berkeley-abc")
    cases = []
    for line in open(abc_txt):
        parts = line.strip().split("|")
        if len(parts) < 3:
            continue
        name = parts[0][:-4]
        m = re.search(r"asserted in frame (\d+)", parts[2])
        if m and int(m.group(1)) <= 59:
            cases.append((name, int(m.group(1))))
        elif "Property proved" in parts[2]:
            cases.append((name, "proved"))
    tmp = tempfile.mkdtemp(prefix="sbmc_bench")
    total = {"sbmc": 0.0, "bmc": 0.0, "bmc3": 0.0, "zolv0": 0.0, "zolv1": 0.0}
    print("%-36s %6s %8s %8s %8s %8s %8s  cex (sbmc bmc bmc3)  -c  %8s %8s %7s %7s" % (
        "model", "abc", "sbmc s", "bmc s", "bmc3 s", "sbmc/bmc", "sbmc/b3", "zolvb s", "zolvw s", "zb/sbmc",
        "zw/sbmc"))
    try:
        for name, verdict in cases:
            smv = os.path.join(args.data, name + ".smv")
            if not os.path.exists(smv):
                continue
            text = open(smv).read()
            m = re.search(r"^\s*SPEC\s+AG\s+(.*?)\s*(--.*)?$", text, re.M)
            if not m:
                continue
            prop = m.group(1)
            model = os.path.join(tmp, name + ".smv")
            with open(model, "w") as f:
                f.write("\n".join(l for l in text.splitlines()
                                  if not re.match(r"\s*(SPEC|LTLSPEC|INVARSPEC|PSLSPEC)\b", l)) + "\n")
            notes = []
            before_note = ""
            row = {"sbmc": (None, float("nan"), False), "bmc": (None, float("nan"), False),
                   "bmc3": (None, float("nan"), False), "zolv0": (None, float("nan"), False),
                   "zolv1": (None, float("nan"), False)}
            if verdict != "proved":
                row["sbmc"] = qorvy_run(args.qorvy, model, 'check_ltlspec_sbmc_inc -k %d -p "G %s"' % (args.k, prop),
                                        args.limit)
                row["bmc"] = qorvy_run(args.qorvy, model, 'check_ltlspec_bmc_inc -k %d -p "G %s"' % (args.k, prop),
                                       args.limit)
                if args.before:
                    b = qorvy_run(args.before, model, 'check_ltlspec_sbmc_inc -k %d -p "G %s"' % (args.k, prop),
                                  args.limit)
                    if not b[2] and not row["sbmc"][2] and b[0] != row["sbmc"][0]:
                        notes.append("WRONG before")
                        bad += 1
                    before_note = "before %s" % ("T/O" if b[2] else "%.2fs" % b[1])
                    total["before"] = total.get("before", 0.0) + b[1]
                aig = os.path.join(args.data, name + ".aig")
                if abc and os.path.exists(aig):
                    out, cpu, over = timed([abc, "-c", "&r %s; &put; fold; bmc3 -F %d -T %d" %
                                            (aig, args.k + 1, int(args.limit))], args.limit + 10)
                    fm = re.search(r"asserted in frame (\d+)", out)
                    row["bmc3"] = (int(fm.group(1)) if fm else None, cpu, over)
                # bmc3 on the folded circuit is the reference; abc.txt's
                # frame (from pdr) is shown beside it.
                ref, _, ref_over = row["bmc3"]
                for label in ("sbmc", "bmc"):
                    v, _, over = row[label]
                    if over:
                        notes.append("%s timed out" % label)
                    elif v == "ERR":
                        notes.append("%s: model not read" % label)
                    elif not ref_over and abc and v != ref:
                        notes.append("WRONG %s" % label)
                        bad += 1
                for words in (0, 1):
                    label = "zolv%d" % words
                    row[label] = qorvy_run(args.qorvy, model, 'zolv_check_ltlspec_sbmc_inc -k %d -p "G %s"' % (
                        args.k, prop), args.limit, zolv=words)
                    v, _, over = row[label]
                    if over:
                        notes.append("%s timed out" % label)
                    elif not row["sbmc"][2] and v != row["sbmc"][0]:
                        notes.append("WRONG %s" % label)
                        bad += 1
                for label in ("sbmc", "bmc", "bmc3", "zolv0", "zolv1"):
                    total[label] += row[label][1]
            c_v, c_cpu, c_over = qorvy_run(args.qorvy, model, 'check_ltlspec_sbmc_inc -c -k %d -p "G %s"' % (
                args.k, prop), args.limit)
            if not c_over and ((c_v == "true" and verdict != "proved") or
                               (isinstance(c_v, int) and verdict == "proved")):
                notes.append("WRONG -c")
                bad += 1
            if before_note:
                notes.insert(0, before_note)
            ratio = lambda a, b: "%8.2f" % (a / b) if a == a and b == b and b > 0 else "%8s" % "n/a"
            show = lambda r: "T/O" if r[2] else ("-" if r[0] is None else str(r[0]))
            print("%-36s %6s %8.2f %8.2f %8.2f %s %s  %s %s %s  %s %.2fs %8.2f %8.2f %s %s %s" % (
                name, verdict, row["sbmc"][1], row["bmc"][1], row["bmc3"][1],
                ratio(row["sbmc"][1], row["bmc"][1]), ratio(row["sbmc"][1], row["bmc3"][1]),
                show(row["sbmc"]), show(row["bmc"]), show(row["bmc3"]),
                "T/O" if c_over else ("-" if c_v is None else c_v), c_cpu, row["zolv0"][1], row["zolv1"][1],
                ratio(row["zolv0"][1], row["sbmc"][1]), ratio(row["zolv1"][1], row["sbmc"][1]), " ".join(notes)))
            sys.stdout.flush()
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print("falsified total: sbmc %.2fs, bmc %.2fs, bmc3 %.2fs, zolv bits %.2fs, zolv words %.2fs%s" % (
        total["sbmc"], total["bmc"], total["bmc3"], total["zolv0"], total["zolv1"],
        ", sbmc before %.2fs" % total["before"] if "before" in total else ""))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
