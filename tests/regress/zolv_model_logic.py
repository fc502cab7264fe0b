#!/usr/bin/env python3
"""Models printed by the solver read back in the problem's own logic.

Problems mixing integer and real terms, whose real values include integral
ones (2, -3, 0) beside fractions: the model of smt2_driver -m and the query
values and model of zolv_script_driver are read back by z3 in strict
SMT-LIB 2 mode under the problem's logic, with the problem's assertions;
z3 must accept every line and find them satisfiable together. An integral
real value written as an integer numeral is an error there.

  zolv_model_logic.py --smt2-driver PATH --script-driver PATH [--z3 PATH]
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

# logic, declarations, assertions, real-valued subterms queried by the
# script driver
CASES = [
    ("QF_LIRA", "(declare-fun r1 () Real) (declare-fun r2 () Real) (declare-fun r3 () Real) (declare-fun i () Int)",
     ["(= r1 (+ 1.0 1.0))", "(= r2 (- 3.0))", "(= i 3)", "(= r3 (* 2.0 (to_real i)))"],
     ["(+ r1 r2)", "(+ r3 1.0)"]),
    ("QF_LIRA", "(declare-fun r () Real) (declare-fun s () Real) (declare-fun j () Int)",
     ["(= r 0.0)", "(<= 1.5 s)", "(<= s 1.5)", "(= (to_real j) (+ r 4.0))"],
     ["(+ s r)", "(+ r 7.0)"]),
    ("QF_UFLIRA", "(declare-fun f (Real) Real) (declare-fun g (Int) Real) (declare-fun r () Real) "
     "(declare-fun k () Int)",
     ["(= r 2.0)", "(= (f r) (/ 7.0 2.0))", "(= k 5)", "(= (g k) (* r 3.0))", "(= (f 0.0) (- 4.0))"],
     ["(f r)", "(g k)", "(f 0.0)"]),
]
FAILURES = []


def fail(what, detail):
    FAILURES.append(what)
    print("FAIL %s\n%s" % (what, detail))


def z3_reads(z3, logic, decls, asserts, pairs, what):
    """z3, strict, in the logic: every line accepted, all together sat."""
    script = "\n".join(["(set-option :smtlib2_compliant true)", "(set-logic %s)" % logic, decls]
                       + ["(assert %s)" % p for p in pairs] + ["(assert %s)" % a for a in asserts]
                       + ["(check-sat)"])
    p = subprocess.run([z3, "-in", "-T:20"], input=script + "\n", capture_output=True, text=True, timeout=60)
    lines = p.stdout.split()
    if "(error" in p.stdout or not lines or lines[-1] != "sat":
        fail(what, "z3 on the printed model:\n%s\n--- z3\n%s%s" % (script, p.stdout, p.stderr))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--smt2-driver", required=True)
    ap.add_argument("--script-driver", required=True)
    ap.add_argument("--z3", default=shutil.which("z3"))
    a = ap.parse_args()
    if not a.z3:
        print("z3 not found: skipped")
        return 77
    tmp = tempfile.mkdtemp(prefix="zolv_model_logic")
    checked = 0
    try:
        for n, (logic, decls, asserts, queries) in enumerate(CASES):
            path = os.path.join(tmp, "p%d.smt2" % n)
            with open(path, "w") as fh:
                fh.write("(set-logic %s)\n%s\n%s\n(check-sat)\n" % (logic, decls,
                                                                   "\n".join("(assert %s)" % x for x in asserts)))
            p = subprocess.run([a.smt2_driver, "-m", path], capture_output=True, text=True, timeout=60)
            out = p.stdout.splitlines()
            checked += 1
            if p.returncode != 0 or not out or out[0] != "sat" or len(out) < 2:
                fail("case %d smt2_driver" % n, p.stdout + p.stderr)
            else:
                z3_reads(a.z3, logic, decls, asserts, out[1:], "case %d smt2_driver" % n)
            script = os.path.join(tmp, "s%d.txt" % n)
            lines = ["D " + decls] + ["A " + x for x in asserts] + ["Q " + q for q in queries]
            lines.append("C " + " ".join(str(i) for i in range(len(queries))))
            with open(script, "w") as fh:
                fh.write("\n".join(lines) + "\n")
            p = subprocess.run([a.script_driver, "-t", "30", script], capture_output=True, text=True, timeout=60)
            out = p.stdout.splitlines()
            checked += 1
            pairs = [x for x in out if x.startswith("(= ")]
            if p.returncode != 0 or not out or out[0] != "sat" or "model" not in out \
                    or len([x for x in out[:out.index("model")] if x.startswith("(= ")]) != len(queries):
                fail("case %d zolv_script_driver" % n, p.stdout + p.stderr)
            else:
                z3_reads(a.z3, logic, decls, asserts, pairs, "case %d zolv_script_driver" % n)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print("%d passed, %d failed" % (checked - len(FAILURES), len(FAILURES)))
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
