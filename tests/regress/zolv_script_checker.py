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

FAKE_DRIVER = r'''#!/usr/bin/env python3
import sys
for line in open(sys.argv[-1]):
    if line.startswith('# answer: '):
        print('\n'.join(line[len('# answer: '):].rstrip('\n').split('|')))
'''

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


CASES += [
    (MAX_CHAIN + '# answer: unsat|interpolant %s|end\n' % deep('(or (fp.lt y z) (fp.isNaN y))'), False,
     'a deep interpolant'),
    (MAX_CHAIN + '# answer: unsat|interpolant %s|end\n' % deep('(fp.lt y z)'), True,
     'a deep interpolant group 0 does not imply'),
]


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
    passed = failed = 0
    for i, (text, must_fail, what) in enumerate(CASES):
        path = os.path.join(tmp, 'case%d.txt' % i)
        with open(path, 'w') as f:
            f.write(text)
        p = subprocess.run([sys.executable, os.path.join(SUPPORT, 'zolv_script_check.py'), '--driver', driver,
                            '-t', '10', '--z3-t', '20', path], capture_output=True, text=True, timeout=120)
        # A script the checker failed shows its own count of failed checks;
        # a crash of the checker (a traceback) is no verdict on the script.
        failed_script = p.returncode == 1 and re.search(r'\b[1-9][0-9]* failed', p.stdout) is not None
        crashed = 'Traceback' in p.stderr
        ok = failed_script == must_fail and p.returncode in (0, 1) and not crashed
        if ok:
            passed += 1
        else:
            failed += 1
            print('FAIL %s: checker %s\n%s%s' % (what, 'passed it' if must_fail else 'failed it', p.stdout, p.stderr))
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
