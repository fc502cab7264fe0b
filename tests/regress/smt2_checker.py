#!/usr/bin/env python3
"""Checks the SMT-LIB file checker itself (tests/support/smt2_check.py and
its evaluator smt2_eval.py) with a stand-in driver whose answer each file
names in a comment "; answer: LINE|LINE...". Each case says whether the
checker must fail the file; z3 and boolector are left out so that only the
checker's own rules decide.

  smt2_checker.py

Ends with "N passed, N failed".
"""
import atexit
import os
import shutil
import stat
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SUPPORT = os.path.join(os.path.dirname(HERE), 'support')
sys.path.insert(0, SUPPORT)
import batch_driver  # noqa: E402
import smt2_eval  # noqa: E402

FAKE_DRIVER = r'''#!/usr/bin/env python3
import re, sys, time


def answer(path):
    text = open(path).read()
    m = re.search(r'; answer: (.*)', text)
    if '; slow' in text:
        # Answers as a driver does past its time limit.
        time.sleep(4)
    print('\n'.join(m.group(1).split('|')))

''' + batch_driver.STAND_IN_MAIN

LRA = '(set-logic QF_LRA)\n(declare-fun x () Real)\n(declare-fun y () Real)\n'
BV = '(set-logic QF_BV)\n(declare-fun a () (_ BitVec 4))\n'

# (folder, file text, must fail, what the case shows)
CASES = [
    ('sat', LRA + '(set-info :status sat)\n(assert (< x 1))\n; answer: unknown\n', True,
     'unknown on a file of status sat'),
    (None, LRA + '(set-info :status unsat)\n(assert (< x x))\n; answer: unknown\n', True,
     'unknown on a file of status unsat, outside a status folder'),
    ('unsat', LRA + '(assert (< x x))\n; answer: unknown\n', True,
     'unknown in the unsat folder, no status in the file'),
    (None, LRA + '(assert (< x 1))\n; answer: unknown\n', False,
     'unknown where nothing is known'),
    ('unsat', LRA + '(assert (< x 1))\n; answer: sat|(= x 0)|(= y 0)\n', True,
     'sat in the unsat folder'),
    (None, LRA + '(set-info :status unsat)\n(assert (< x 1))\n; answer: sat|(= x 0)|(= y 0)\n', True,
     'sat against status unsat'),
    ('sat', LRA + '(assert (and (< x 1) (> x (/ 1 3))))\n; answer: sat|(= x (/ 1 2))|(= y 0)\n', False,
     'a right model'),
    ('sat', LRA + '(assert (and (< x 1) (> x (/ 1 3))))\n; answer: sat|(= x (/ 1 3))|(= y 0)\n', True,
     'a model on the strict bound'),
    ('sat', LRA + '(assert (let ((z (+ x y))) (= (* 2 z) 3.5)))\n; answer: sat|(= x 1)|(= y (/ 3 4))\n', False,
     'let and a decimal'),
    ('sat', LRA + '(assert (< x y))\n; answer: sat|(= x 0)\n', True,
     'a constant missing from the model'),
    ('sat', BV + '(assert (= (bvudiv a #x0) #xF))\n(assert (= (bvsdiv #x9 #x2) #xD))\n'
     '(assert (= (bvsrem #x9 #x2) #xF))\n(assert (= (bvsmod #x9 #x2) #x1))\n'
     '(assert (= ((_ extract 2 1) a) #b11))\n; answer: sat|(= a (_ bv6 4))\n', False,
     'bit-vector division and extract at their edges'),
    ('sat', BV + '(assert (bvslt a #x0))\n; answer: sat|(= a #x7)\n', True,
     'a signed comparison the model breaks'),
    ('sat', LRA + '(assert (< x 1))\n; slow\n; answer: unknown\n', True,
     'unknown at the time limit on a known file'),
    ('sat', LRA + '(assert (< x 1))\n; slow\n; answer: unknown\n', False,
     'unknown at the time limit with time-outs allowed', '--allow-timeouts'),
    ('sat', LRA + '(assert (< x 1))\n; answer: unknown\n', True,
     'unknown before the time limit, time-outs allowed', '--allow-timeouts'),
]


def main():
    tmp = tempfile.mkdtemp()
    atexit.register(shutil.rmtree, tmp, True)
    driver = os.path.join(tmp, 'driver')
    with open(driver, 'w') as f:
        f.write(FAKE_DRIVER)
    os.chmod(driver, os.stat(driver).st_mode | stat.S_IXUSR)
    passed = failed = 0
    for i, case in enumerate(CASES):
        folder, text, must_fail, what = case[:4]
        d = os.path.join(tmp, str(i), folder) if folder else os.path.join(tmp, str(i))
        os.makedirs(d)
        path = os.path.join(d, 'case.smt2')
        with open(path, 'w') as f:
            f.write(text)
        p = subprocess.run([sys.executable, os.path.join(SUPPORT, 'smt2_check.py'), '--driver', driver,
                            '--z3', '', '--boolector', '', '-t', '3'] + list(case[4:]) + [path], capture_output=True, text=True)
        failed_file = p.returncode == 1 and ' 0 failed' not in p.stdout
        if 'time-outs allowed' in what and not must_fail and 'timed out: case.smt2' not in p.stdout:
            failed_file = True  # a time-out allowed is still listed
        ok = failed_file == must_fail and p.returncode in (0, 1)
        if ok:
            passed += 1
        else:
            failed += 1
            print('FAIL %s: checker %s\n%s%s' % (what, 'passed it' if must_fail else 'failed it', p.stdout, p.stderr))
    # The evaluator's word on terms it has no meaning for is Unsupported,
    # never a verdict.
    for text in ['(declare-fun f (Real) Real)\n(assert (= (f 1) 2))\n', '(assert (forall ((x Real)) (< x 1)))\n']:
        try:
            smt2_eval.evaluate_script(text, [])
            failed += 1
            print('FAIL evaluator gave a verdict on %r' % text)
        except smt2_eval.Unsupported:
            passed += 1
    # Array values: read over write, equality by extension (a finite index
    # sort covered by entries makes the defaults irrelevant).
    arrays = [
        ("(declare-fun a () (Array Int Int))(declare-fun i () Int)(assert (= (select (store a i 5) i) 5))",
         ["(= a ((as const (Array Int Int)) 0))", "(= i 3)"], True),
        ("(declare-fun a () (Array Int Int))(declare-fun b () (Array Int Int))(assert (= a b))",
         ["(= a ((as const (Array Int Int)) 0))", "(= b (store ((as const (Array Int Int)) 0) 1 0))"], True),
        ("(declare-fun a () (Array Int Int))(declare-fun b () (Array Int Int))(assert (= a b))",
         ["(= a ((as const (Array Int Int)) 0))", "(= b (store ((as const (Array Int Int)) 0) 1 2))"], False),
        ("(declare-fun a () (Array (_ BitVec 1) Int))(declare-fun b () (Array (_ BitVec 1) Int))(assert (= a b))",
         ["(= a (store (store ((as const (Array (_ BitVec 1) Int)) 0) #b0 1) #b1 1))",
          "(= b ((as const (Array (_ BitVec 1) Int)) 1))"], True),
        ("(declare-fun a () (Array Int Int))(assert (= (select a 7) 1))",
         ["(= a (store ((as const (Array Int Int)) 0) 7 2))"], False),
    ]
    for text, pairs, want in arrays:
        ok, why = smt2_eval.evaluate_script(text, pairs)
        if ok == want:
            passed += 1
        else:
            failed += 1
            print('FAIL evaluator on %r under %r: %s %s' % (text, pairs, ok, why))
    print('%d passed, %d failed' % (passed, failed))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
