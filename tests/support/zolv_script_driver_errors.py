#!/usr/bin/env python3
"""zolv_script_driver's exits on bad scripts: each case must end with exit
status 1 and its "error: " line, the environment released on the way out
(under the sanitizers a leak report on stderr fails the case). Then its time
limit: each script of tests/regress/zolv_limit_scripts, whose check runs far
past the limit, must end soon after it with "unknown user-requested
termination" and exit status 0.

  zolv_script_driver_errors.py --driver D

Ends with "N passed, N failed" and exit status 1 when anything failed.
"""
import argparse
import os
import re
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

LIMIT_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'regress', 'zolv_limit_scripts')

# (script, options, the driver's limit in seconds)
LIMIT_CASES = [
    ('lia_distinct_pigeons.txt', [], 2),
]

# How long past its limit the driver may take to stop (the sanitizers and a
# loaded machine slow every step between two polls).
LIMIT_SLACK = 40


def limit_case(driver, script, options, seconds):
    cmd = [driver, '-t', str(seconds)]
    for o in options:
        cmd += ['-o', o]
    cmd.append(os.path.join(LIMIT_DIR, script))
    try:
        p = subprocess.run(cmd, capture_output=True, text=True, timeout=seconds + LIMIT_SLACK)
    except subprocess.TimeoutExpired:
        return 'still running %d s past a limit of %d s' % (LIMIT_SLACK, seconds)
    lines = p.stdout.splitlines()
    if p.returncode != 0:
        return 'exit %s' % p.returncode
    if 'unknown user-requested termination' not in lines:
        return 'no stop by the limit: %r' % lines[-3:]
    if 'Sanitizer' in p.stderr:
        return 'sanitizer report: ' + p.stderr.strip().splitlines()[0]
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--driver', required=True)
    a = ap.parse_args()
    passed = failed = 0
    # The runs, their output and status, for the -b process below.
    runs = []
    with tempfile.TemporaryDirectory() as d:
        # Each case alone and with the second environment over the same
        # term manager (-s): both are released.
        for k, ((name, script, want), flags) in enumerate([(c, f) for c in CASES for f in ([], ['-s'])]):
            name = ' '.join([name] + flags)
            path = os.path.join(d, 'case%d.txt' % k)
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
            runs.append((name, flags + [path], rc, out))
        # The same runs one after another in one process (-b), a good
        # script and a check stopped by its limit among them: the same
        # output and status each, and an end without a report (every
        # environment released).
        good = os.path.join(d, 'good.txt')
        with open(good, 'w') as f:
            f.write(DECL + 'A p0\nC\n')
        runs.insert(1, ('a good script', [good], 0, 'sat\nmodel\n(= p0 true)\nend\n'))
        runs.insert(3, ('a check past its limit', ['-t', '1', os.path.join(LIMIT_DIR, LIMIT_CASES[0][0])], 0,
                        'unknown user-requested termination\nend\n'))
        text = ''.join('\t'.join(args) + '\n' for _, args, _, _ in runs)
        try:
            p = subprocess.run([a.driver, '-b'], input=text, capture_output=True, text=True,
                               timeout=60 + LIMIT_SLACK)
            rc, out, err = p.returncode, p.stdout, p.stderr
        except subprocess.TimeoutExpired:
            rc, out, err = None, '', 'timeout'
        got = re.findall(r'(.*?)\ndone (-?\d+)\n', out, re.S)
        for k, (name, _, want_rc, want_out) in enumerate(runs):
            if k >= len(got) or (int(got[k][1]), got[k][0]) != (want_rc, want_out):
                failed += 1
                print('FAIL -b %s: %r' % (name, got[k] if k < len(got) else 'no answer'))
            else:
                passed += 1
        if rc != 0 or 'Sanitizer' in err or len(got) != len(runs):
            failed += 1
            print('FAIL -b: exit %s after %d of %d runs: %s' % (rc, len(got), len(runs), err[-2000:]))
        else:
            passed += 1
    for script, options, seconds in LIMIT_CASES:
        why = limit_case(a.driver, script, options, seconds)
        if why:
            failed += 1
            print('FAIL %s: %s' % (script, why))
        else:
            passed += 1
    print('%d passed, %d failed' % (passed, failed))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
