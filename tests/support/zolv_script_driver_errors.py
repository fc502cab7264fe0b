#!/usr/bin/env python3
"""zolv_script_driver's exits on bad scripts: each case must end with exit
status 1 and its "error: " line, the environment released on the way out
(under the sanitizers a leak report on stderr fails the case).

  zolv_script_driver_errors.py --driver D

Ends with "N passed, N failed" and exit status 1 when anything failed.
"""
import argparse
import os
import subprocess
import sys
import tempfile

DECL = 'D (declare-fun p0 () Bool)(declare-fun p1 () Bool)\n'

# (name, script, start of the error line)
CASES = [
    ('query past the last one', DECL + 'A p0\nC 3\n', 'error: no query 3'),
    ('query past the last one under assumptions', DECL + 'A p0\nS p1 | 0\n', 'error: no query 0'),
    ('second query missing', DECL + 'Q p0\nA p1\nC 0 1\n', 'error: no query 1'),
    ('assumption of an undeclared constant', DECL + 'A p0\nS q |\n', 'error: '),
    ('second assumption undeclared', DECL + 'A p0\nS p1 q |\n', 'error: '),
    ('assertion that does not read', DECL + 'A (and p0\n', 'error: '),
    ('pop without a point', DECL + 'A p0\nO\n', 'error: '),
    ('unknown command', DECL + 'A p0\nX\n', 'error: unknown command: X'),
]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--driver', required=True)
    a = ap.parse_args()
    passed = failed = 0
    with tempfile.TemporaryDirectory() as d:
        # Each case alone and with the second environment over the same
        # term manager (-s): both are released.
        for (name, script, want), flags in [(c, f) for c in CASES for f in ([], ['-s'])]:
            name = ' '.join([name] + flags)
            path = os.path.join(d, 'case.txt')
            with open(path, 'w') as f:
                f.write(script)
            try:
                p = subprocess.run([a.driver] + flags + [path], capture_output=True, text=True, timeout=60)
                rc, out, err = p.returncode, p.stdout, p.stderr
            except subprocess.TimeoutExpired:
                rc, out, err = None, '', 'timeout'
            lines = out.splitlines()
            errors = [l for l in lines if l.startswith('error: ')]
            why = None
            if rc != 1:
                why = 'exit %s' % rc
            elif len(errors) != 1 or lines[-1] != errors[0] or not errors[0].startswith(want):
                why = 'output %r' % lines[-3:]
            elif 'Sanitizer' in err:
                why = 'sanitizer report: ' + err.strip().splitlines()[0]
            if why:
                failed += 1
                print('FAIL %s: %s' % (name, why))
            else:
                passed += 1
    print('%d passed, %d failed' % (passed, failed))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
