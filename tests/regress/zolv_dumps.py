#!/usr/bin/env python3
"""SMT-LIB dumps of the SMT bounded model checker, solved by peers.

On the counters and the array model of tests/regress/zolv, the een-sorensson, falsification,
classic and LTL checks dump every problem with -f smtlib -o TEMPLATE; each
file must exist under the name the template gives, and z3 (after the
syntax-only conversion of tests/support/smtlib1_to_2.py) and, for problems
without reals, boolector --smt1 (unconverted) must answer for each problem
what our run answered at that bound. Also: the escaped template prop@@@n,
a dump into an unwritable directory (the warning, and the verdict all the
same), and the "zolvane" format (no file, one warning).

  zolv_dumps.py --qorvy PATH

Skips (77) when z3 is absent.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "support"))
import smtlib1_to_2  # noqa: E402

FAILS = []
BOOLECTOR = []


def check(cond, what):
    if not cond:
        FAILS.append(what)
        print("FAIL: " + what)


def run(qorvy, tmp, model, lines):
    cmd = os.path.join(tmp, "dump.cmd")
    with open(cmd, "w") as fh:
        fh.write("\n".join(lines + ["quit"]) + "\n")
    return subprocess.run([qorvy, "-quiet", "-source", cmd, model], capture_output=True, text=True, cwd=tmp,
                          stdin=subprocess.DEVNULL, timeout=300)


def z3(path):
    smt2 = path + ".smt2"
    with open(path) as fh, open(smt2, "w") as out:
        out.write(smtlib1_to_2.convert(fh.read()))
    p = subprocess.run(["z3", smt2], capture_output=True, text=True, timeout=120)
    return p.stdout.strip().splitlines()[-1] if p.stdout.strip() else "error: " + p.stderr


def boolector(path):
    p = subprocess.run(["boolector", "--smt1", path], capture_output=True, text=True, timeout=120)
    return p.stdout.strip().splitlines()[-1] if p.stdout.strip() else "error"


def peers_agree(tmp, name, want, words_only):
    path = os.path.join(tmp, name)
    if not os.path.exists(path):
        check(False, "%s was not written" % name)
        return
    got = z3(path)
    check(got == want, "%s: our run %s, z3 %s" % (name, want, got))
    with open(path) as fh:
        logic = re.search(r"^:logic (\S+)", fh.read(), re.M)
    # boolector reads bit-vector logics only (a problem of bits alone is QF_UF).
    if words_only and shutil.which("boolector") and logic and logic.group(1).startswith("QF_BV"):
        BOOLECTOR.append(name)
        got = boolector(path)
        check(got == want, "%s: our run %s, boolector %s" % (name, want, got))


def een_sorensson(tmp, out, base, prop, k, words_only):
    """Answers per bound from the verdict lines, then the peers per file."""
    stop = None
    verdict = None
    for n in range(k + 1):
        if "-- no proof or counterexample found with bound %d\n" % n not in out:
            stop = n
            break
    m = re.search(r"^-- invariant .* is (true|false)$", out, re.M)
    verdict = m.group(1) if m else None
    if stop is None:
        stop = k + 1
    for n in range(min(stop + 1, k + 1)):
        b = "%s_bmc_base_%d.smtlib" % (base, n)
        s = "%s_bmc_step_%d.smtlib" % (base, n)
        if n < stop:
            peers_agree(tmp, b, "unsat", words_only)
            peers_agree(tmp, s, "sat", words_only)
        elif verdict == "false":
            peers_agree(tmp, b, "sat", words_only)
        elif verdict == "true":
            peers_agree(tmp, b, "unsat", words_only)
            peers_agree(tmp, s, "unsat", words_only)


def bounds(tmp, out, name_of, k, words_only):
    """LTL and falsification: unsat per 'no counterexample' bound, sat at the refuting one."""
    last = -1
    for n in range(k + 1):
        if re.search(r"^-- no counterexample found with bound %d\b" % n, out, re.M):
            peers_agree(tmp, name_of(n), "unsat", words_only)
            last = n
    if re.search(r" is false", out):
        peers_agree(tmp, name_of(last + 1), "sat", words_only)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    a = ap.parse_args()
    a.qorvy = os.path.abspath(a.qorvy)
    if not shutil.which("z3"):
        print("z3 is absent: skipped")
        return 77
    fixtures = os.path.join(HERE, "zolv")
    tmp = tempfile.mkdtemp(prefix="zolv_dumps")
    try:
        for model, words_only in (("counter_real.smv", False), ("counter_bool.smv", True)):
            shutil.copy(os.path.join(fixtures, model), tmp)
            stem = model[:-4]
            # Property indices: LTL first in the database of both fixtures.
            invs = (2, 3) if model == "counter_real.smv" else (2, 3)
            for prop, k in ((invs[0], 3), (invs[1], 6)):
                p = run(a.qorvy, tmp, model, ["go_zolv", "zolv_check_invar_bmc -a een-sorensson -k %d -f smtlib -o "
                                              "@f_n@n -n %d" % (k, prop)])
                check(p.returncode == 0, "%s een-sorensson exit %d: %s" % (model, p.returncode, p.stderr))
                een_sorensson(tmp, p.stdout, "%s_n%d" % (stem, prop), prop, k, words_only)
            p = run(a.qorvy, tmp, model, ["go_zolv", "zolv_check_invar_bmc -a falsification -k 7 -f smtlib -o "
                                          "fals_@f_@k -n %d" % invs[1]])
            bounds(tmp, p.stdout, lambda d: "fals_%s_%d_bmc_falsification.smtlib" % (stem, d), 7, words_only)
            for loop, tag in (("X", "X"), ("*", "*"), ("0", "0")):
                p = run(a.qorvy, tmp, model, ["go_zolv", "zolv_check_ltlspec_bmc -k 4 -l %s -f smtlib -o ltl_@k -n 0"
                                              % loop])
                check(p.returncode == 0, "%s ltl exit %d: %s" % (model, p.returncode, p.stderr))
                bounds(tmp, p.stdout, lambda n, tag=tag: "ltl_%d%s.smtlib" % (n, tag), 4, words_only)
            p = run(a.qorvy, tmp, model, ["go_zolv", "zolv_check_invar_bmc -a classic -f smtlib -d -u -n %d"
                                          % invs[0]])
            check(not re.search(r"^--", p.stdout, re.M), "classic -u printed a verdict: %s" % p.stdout)
            name = "%s_invar_n%d_bmc_classic.smtlib" % (stem, invs[0])
            peers_agree(tmp, name, "unsat" if model == "counter_real.smv" else "unsat", words_only)
        # Array models: every een-sorensson problem of both invariants.
        shutil.copy(os.path.join(fixtures, "arrays.smv"), tmp)
        for prop, k in ((0, 3), (1, 3)):
            p = run(a.qorvy, tmp, "arrays.smv", ["go_zolv", "zolv_check_invar_bmc -a een-sorensson -k %d -f smtlib "
                                                 "-o @f_n@n -n %d" % (k, prop)])
            check(p.returncode == 0 and " is " in p.stdout, "arrays een-sorensson exit %d: %s %s"
                  % (p.returncode, p.stdout, p.stderr))
            een_sorensson(tmp, p.stdout, "arrays_n%d" % prop, prop, k, False)
        # Escaped template; unwritable directory; the "zolvane" format.
        p = run(a.qorvy, tmp, "counter_real.smv", ["go_zolv", "zolv_check_invar_bmc -a classic -f smtlib -o prop@@@n "
                                                   "-n 3"])
        check(os.path.exists(os.path.join(tmp, "prop@3_bmc_classic.smtlib")), "prop@@@n did not give prop@3")
        p = run(a.qorvy, tmp, "counter_real.smv", ["go_zolv", "zolv_check_invar_bmc -a een-sorensson -k 1 -f smtlib "
                                                   "-o /nonexistent-dir/x -n 2"])
        check("*************    WARNING    *************\nAn error has occurred when writing the file "
              "\"/nonexistent-dir/x_bmc_base_0.smtlib\"." in p.stdout, "no write warning: %s" % p.stdout)
        check("-- invariant i <= 10   is true" in p.stdout, "no verdict after a failed dump: %s" % p.stdout)
        before = set(os.listdir(tmp))
        p = run(a.qorvy, tmp, "counter_real.smv", ["go_zolv", "zolv_check_invar_bmc -a een-sorensson -k 2 -o zz -n 3"])
        check(p.stderr.count("Warning: the \"zolvane\" dump format writes no file; \"zz_bmc_base_0.zolvane\" was not "
                             "written (use -f smtlib).\n") == 1, "zolvane warning: %s" % p.stderr)
        check(set(os.listdir(tmp)) == before, "the zolvane format wrote a file")
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    check(not shutil.which("boolector") or BOOLECTOR, "no problem went to boolector")
    print("z3 and boolector on %d word problems" % len(BOOLECTOR))
    print("%d passed, %d failed" % (0 if FAILS else 1, 1 if FAILS else 0))
    return 1 if FAILS else 0


if __name__ == "__main__":
    sys.exit(main())
