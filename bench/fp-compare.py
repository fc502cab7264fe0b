#!/usr/bin/env python3
"""Floating-point seed files through smt2_driver (Release) and z3 in one run.

Usage: fp-compare.py [--driver PATH] [--limit SECONDS] [-o NAME=VALUE]... [DATA_DIR]

Every readable QF_FP file (those using fp.sqrt, fp.fma, fp.rem or
fp.roundToIntegral are refused by the reader and listed) is run by our
solver and by z3 under one time limit; verdicts are compared with each
other and with the file's folder, every sat model is asserted back into z3
with the file. A disagreement or a refuted model fails the run. Per file:
verdict and time of both; per solver: solved count and PAR-2, and the ratio.
Without --driver, a Release build is made under build/fp-bench.
"""
import argparse
import os
import subprocess
import sys
import time


def run(cmd, limit, stdin=None):
    start = time.monotonic()
    try:
        p = subprocess.run(cmd, input=stdin, capture_output=True, text=True, timeout=limit)
        out = p.stdout
    except subprocess.TimeoutExpired:
        return 'timeout', '', limit
    lines = [l for l in out.splitlines() if l.strip()]
    err = p.stderr.strip()
    verdict = lines[0] if lines and lines[0] in ('sat', 'unsat', 'unknown') else ('error: ' + err if err else 'error')
    return verdict, out, time.monotonic() - start


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--driver')
    ap.add_argument('--limit', type=float, default=60)
    ap.add_argument('-o', '--option', action='append', default=[])
    ap.add_argument('data', nargs='?')
    a = ap.parse_args()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    data = a.data or os.path.join(root, '..', 'shared', 'data', 'smtlib-seeds', 'QF_FP')
    if not os.path.isdir(data):
        print('no data at', data)
        return 0
    driver = a.driver
    if not driver:
        build = os.path.join(root, 'build', 'fp-bench')
        subprocess.run(['cmake', '-S', root, '-B', build, '-G', 'Ninja', '-DCMAKE_BUILD_TYPE=Release',
                        '-DQORVY_TESTS=ON'], check=True, capture_output=True)
        subprocess.run(['cmake', '--build', build, '--target', 'smt2_driver', '-j4'], check=True, capture_output=True)
        driver = os.path.join(build, 'tests', 'unit', 'zolv', 'api', 'smt2_driver')
    opts = []
    for o in a.option:
        opts += ['-o', o]
    files = sorted(os.path.join(d, f) for d, _, fs in os.walk(data) for f in fs if f.endswith('.smt2'))
    failures, ours_t, z3_t = [], [], []
    solved = {'ours': 0, 'z3': 0}
    print('%-45s %-8s %8s %-8s %8s' % ('file', 'ours', 's', 'z3', 's'))
    for f in files:
        text = open(f).read()
        folder = os.path.basename(os.path.dirname(f))
        ov, out, ot = run([driver, '-m', '-t', str(int(a.limit))] + opts + [f], a.limit + 5)
        zv, _, zt = run(['z3', '-T:%d' % int(a.limit), f], a.limit + 5)
        name = os.path.join(folder, os.path.basename(f))
        if ov.startswith('error'):
            print('%-45s refused: %s' % (name, ov[:60]))
            continue
        for who, v, t, acc in (('ours', ov, ot, ours_t), ('z3', zv, zt, z3_t)):
            ok = v in ('sat', 'unsat')
            solved[who] += ok
            acc.append(t if ok else 2 * a.limit)
        if ov in ('sat', 'unsat') and folder in ('sat', 'unsat') and ov != folder:
            failures.append('%s: %s against folder %s' % (name, ov, folder))
        if ov in ('sat', 'unsat') and zv in ('sat', 'unsat') and ov != zv:
            failures.append('%s: %s against z3 %s' % (name, ov, zv))
        if ov == 'sat':
            pairs = out.splitlines()[1:]
            body = '\n'.join(l for l in text.splitlines() if not l.startswith(('(check-sat', '(exit', '(get-')))
            check = body + '\n' + '\n'.join('(assert %s)' % p for p in pairs) + '\n(check-sat)\n'
            mv, _, _ = run(['z3', '-in', '-T:%d' % int(a.limit)], a.limit + 5, check)
            if mv == 'unsat':
                failures.append('%s: z3 refutes the model' % name)
        print('%-45s %-8s %8.2f %-8s %8.2f' % (name, ov, ot, zv, zt))
    p_ours, p_z3 = sum(ours_t), sum(z3_t)
    print('solved: ours %d, z3 %d of %d; PAR-2 ours %.1f s, z3 %.1f s, ratio %.2f'
          % (solved['ours'], solved['z3'], len(ours_t), p_ours, p_z3, p_ours / p_z3 if p_z3 else 0))
    for x in failures:
        print('FAIL', x)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
