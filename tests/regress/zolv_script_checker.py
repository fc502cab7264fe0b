#!/usr/bin/env python3
"""Checks the incremental script checker's interpolant rules
(tests/support/zolv_script_check.py) with a stand-in driver that prints,
for every check of a script, the lines its comment "# answer: LINE|LINE..."
names. Each case says whether the checker must fail the script. The rules
ask z3: without it the cases are skipped (exit status 77).

  zolv_script_checker.py

Ends with "N passed, N failed".
"""
import atexit
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SUPPORT = os.path.join(os.path.dirname(HERE), 'support')
sys.path.insert(0, SUPPORT)
import batch_driver  # noqa: E402

FAKE_DRIVER = r'''#!/usr/bin/env python3
import sys


def answer(path):
    for line in open(path):
        if line.startswith('# answer: '):
            print('\n'.join(line[len('# answer: '):].rstrip('\n').split('|')))

''' + batch_driver.STAND_IN_MAIN

XYZ = 'D (declare-fun x () Int)(declare-fun y () Int)(declare-fun z () Int)\n'
# x < y < z in group 0 against z < x.
CHAIN = XYZ + 'G 0\nA (< x y)\nA (< y z)\nG 1\nA (< z x)\nC\n'

# (script, must fail, what the case shows)
CASES = [
    (CHAIN + '# answer: unsat|interpolant (<= (+ x 1) z)|end\n', False, 'a right interpolant'),
    (CHAIN + '# answer: unsat|interpolant (< x (- z 5))|end\n', True, 'an interpolant group 0 does not imply'),
    (CHAIN + '# answer: unsat|interpolant true|end\n', True, 'an interpolant the other group meets'),
    (CHAIN + '# answer: unsat|interpolant (and (< x z) (< y (+ y 1)))|end\n', True,
     'an interpolant naming a constant of group 0 alone'),
    # The group chosen last holds past a pop: (<= y x) is asserted into
    # group 1, so (< x y) separates the two.
    (XYZ + 'G 0\nA (< x y)\nP\nG 1\nA (= x 0)\nO\nA (<= y x)\nC\n# answer: unsat|interpolant (< x y)|end\n', False,
     'the group after a pop'),
    (CHAIN + '# answer: unsat|refused interpolant: arr: no interpolant for an array lemma with an AB-mixed atom|end\n',
     False, 'a documented refusal'),
    (CHAIN + '# answer: unsat|refused interpolant: arr: no interpolant of a part over array lemmas (AB-mixed or '
     'UNKNOWN basic edge)|end\n', False, 'the documented refusal of an ie-local part over array lemmas'),
    (CHAIN + '# answer: unsat|refused interpolant: arr: no interpolant of a part|end\n', True,
     'a refusal cut short of the documented one'),
    (CHAIN + '# answer: unsat|refused interpolant: Impossible to get an unsat proof|end\n', True,
     'a refusal not documented'),
]

# x a multiple of 3 in group 0 against x one past one: the interpolant is
# a divisibility, which z3 4.8 does not read as it is printed.
TRIPLE = XYZ + 'G 0\nA (= x (* 3 y))\nG 1\nA (= x (+ (* 3 z) 1))\nC\n'
CASES += [
    (TRIPLE + '# answer: unsat|interpolant ((_ divisible 3) (- x 0))|end\n', False, 'a right divisibility'),
    (TRIPLE + '# answer: unsat|interpolant (let ((.d (- x 1))) (not ((_ divisible 3) .d)))|end\n', False,
     'a right divisibility under a let'),
    (TRIPLE + '# answer: unsat|interpolant ((_ divisible 6) x)|end\n', True,
     'a divisibility group 0 does not imply'),
    (TRIPLE + '# answer: unsat|interpolant (or (< x 0) ((_ divisible 3) (- x 0)) ((_ divisible 3) (- x 1)))|end\n',
     True, 'a divisibility the other group meets'),
]

# max(x, y) < z in group 0 against z <= y, with an interpolant nested
# deeper than Python's recursion limit (as long interpolants print).
FXYZ = ''.join('(declare-fun %s () (_ FloatingPoint 3 5))' % v for v in 'xyz')
MAX_CHAIN = 'D %s\nG 0\nA (fp.lt (fp.max x y) z)\nG 1\nA (fp.leq z y)\nC\n' % FXYZ


def deep(formula, n=3000):
    return '(let ((.d0 %s)) %s.d%d%s' % (formula, ''.join('(let ((.d%d .d%d)) ' % (k + 1, k) for k in range(n)), n,
                                        ')' * (n + 1))


# Several checks of a script asked of one z3 in turn: each answer is read
# as its own question's (sat and unsat interleaved, a wrong one in the
# middle), the declarations asked again after each question, and z3's
# errors on what the driver printed fail.
TURNS = XYZ + 'A (< x y)\nC\nP\nA (< y x)\nC\nO\nA (< y z)\nC\nP\nA (< z x)\nC\n'
CASES += [
    (TURNS + '# answer: sat|end|unsat|end|sat|end|unsat|end\n', False, 'answers of four checks in turn'),
    (TURNS + '# answer: sat|end|unsat|end|unsat|end|unsat|end\n', True, 'a wrong unsat among right answers'),
    (TURNS + '# answer: sat|(= x 1)|(= y 2)|end|unsat|end|sat|(= x 1)|(= y 2)|(= z 0)|end|unsat|end\n', True,
     'a wrong value among right answers'),
    (TURNS + '# answer: sat|(= x true)|end|unsat|end|sat|end|unsat|end\n', True, 'a value z3 refuses to read'),
    (CHAIN + '# answer: unsat|interpolant (<= (+ x 1) z|end\n', True, 'an interpolant with a bracket open'),
    (CHAIN + '# answer: unsat|interpolant (<= (+ x 1) z)) (assert (< x z)|end\n', True,
     'an interpolant with a bracket too many'),
]

CASES += [
    (MAX_CHAIN + '# answer: unsat|interpolant %s|end\n' % deep('(or (fp.lt y z) (fp.isNaN y))'), False,
     'a deep interpolant'),
    (MAX_CHAIN + '# answer: unsat|interpolant %s|end\n' % deep('(fp.lt y z)'), True,
     'a deep interpolant group 0 does not imply'),
]


# A z3 that hangs on any question asserting "stuck" and is z3 itself on the
# others: the hang costs that question its answer only, the next one is
# answered (and its wrong verdict found).
FAKE_Z3 = r'''#!/usr/bin/env python3
import os, shutil, subprocess, sys, time
here = os.path.dirname(os.path.abspath(__file__))
path = os.pathsep.join(d for d in os.environ['PATH'].split(os.pathsep) if os.path.abspath(d or '.') != here)
z3 = subprocess.Popen([shutil.which('z3', path=path)] + sys.argv[1:], stdin=subprocess.PIPE)
while True:
    chunk = os.read(0, 65536)
    if not chunk or b'(assert stuck)' in chunk:
        break
    z3.stdin.write(chunk)
    z3.stdin.flush()
if chunk:
    time.sleep(3600)
z3.stdin.close()
sys.exit(z3.wait())
'''

STUCK = 'D (declare-fun stuck () Bool)(declare-fun x () Int)\nP\nA stuck\nC\nO\nA (> x 0)\nC\n'
HANGS = [
    (STUCK + '# answer: sat|end|sat|(= x 1)|end\n', False, 'a question z3 hangs on, then a right answer'),
    (STUCK + '# answer: sat|end|unsat|end\n', True, 'a question z3 hangs on, then a wrong unsat'),
]


def finish(p):
    """The output and exit status of a case's checker, killed past two minutes."""
    try:
        return p.communicate(timeout=120), p.returncode
    except subprocess.TimeoutExpired:
        p.kill()
        return p.communicate(), 'hung'


def main():
    if not shutil.which('z3'):
        print('z3 not found')
        return 77
    tmp = tempfile.mkdtemp()
    atexit.register(shutil.rmtree, tmp, True)
    driver = os.path.join(tmp, 'driver')
    with open(driver, 'w') as f:
        f.write(FAKE_DRIVER)
    os.chmod(driver, os.stat(driver).st_mode | stat.S_IXUSR)
    fake_z3 = os.path.join(tmp, 'z3')
    with open(fake_z3, 'w') as f:
        f.write(FAKE_Z3)
    os.chmod(fake_z3, os.stat(fake_z3).st_mode | stat.S_IXUSR)
    passed = failed = 0
    # The hangs under z3's least limit (1 s, and 10 s to answer), started
    # first and waited for last: they sleep beside the other cases.
    runs = [(c, ['--z3', fake_z3, '--z3-t', '1']) for c in HANGS] + [(c, ['--z3-t', '20']) for c in CASES]
    started = []
    for i, ((text, must_fail, what), args) in enumerate(runs):
        path = os.path.join(tmp, 'case%d.txt' % i)
        with open(path, 'w') as f:
            f.write(text)
        p = subprocess.Popen([sys.executable, os.path.join(SUPPORT, 'zolv_script_check.py'), '--driver', driver,
                              '-t', '10'] + args + [path], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        started.append((p, must_fail, what))
        if i >= len(HANGS):
            started[-1] = finish(p) + started[-1][1:]
    for k in range(len(HANGS)):
        started[k] = finish(started[k][0]) + started[k][1:]
    for (out, err), rc, must_fail, what in started:
        # A script the checker failed shows its own count of failed checks;
        # a crash of the checker (a traceback) is no verdict on the script.
        failed_script = rc == 1 and re.search(r'\b[1-9][0-9]* failed', out) is not None
        crashed = 'Traceback' in err
        ok = failed_script == must_fail and rc in (0, 1) and not crashed
        if ok:
            passed += 1
        else:
            failed += 1
            print('FAIL %s: checker %s\n%s%s' % (what, 'passed it' if must_fail else 'failed it', out, err))
    # A logic the random scripts have no generator for is an error of the
    # command line, not a traceback half way through the run.
    p = subprocess.run([sys.executable, os.path.join(SUPPORT, 'zolv_script_check.py'), '--driver', driver,
                        '--random', '1', '--logics', 'QF_LIA,QF_NOPE'], capture_output=True, text=True, timeout=120)
    if p.returncode == 2 and 'unknown logic QF_NOPE' in p.stderr and 'Traceback' not in p.stderr:
        passed += 1
    else:
        failed += 1
        print('FAIL an unknown logic: exit %d\n%s%s' % (p.returncode, p.stdout, p.stderr))
    print('%d passed, %d failed' % (passed, failed))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
