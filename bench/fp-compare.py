#!/usr/bin/env python3
"""Floating-point seed files through smt2_driver (Release) and z3 in one run.

Usage: fp-compare.py [--driver PATH] [--limit SECONDS] [--modes 1,2] [-o NAME=VALUE]... [DATA_DIR]

Every readable QF_FP file (those using fp.sqrt, fp.fma, fp.rem or
fp.roundToIntegral are refused by the reader and listed) is run by our
solver in each "theory.fp.mode" of --modes and by z3 under one time limit; verdicts are compared with each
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
    ap.add_argument('--modes', default='1,2')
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
    modes = [m for m in a.modes.split(',') if m]
    files = sorted(os.path.join(d, f) for d, _, fs in os.walk(data) for f in fs if f.endswith('.smt2'))
    failures = []
    who_all = ['mode' + m for m in modes] + ['z3']
    times = {w: [] for w in who_all}
    solved = {w: 0 for w in who_all}
    print('%-45s ' % 'file' + ' '.join('%-8s %8s' % (w, 's') for w in who_all))
    for f in files:
        text = open(f).read()
        folder = os.path.basename(os.path.dirname(f))
        name = os.path.join(folder, os.path.basename(f))
        results = {}
        for m in modes:
            results['mode' + m] = run([driver, '-m', '-t', str(int(a.limit)), '-o', 'theory.fp.mode=' + m] + opts + [f],
                                      a.limit + 5)
        zv, _, zt = run(['z3', '-T:%d' % int(a.limit), f], a.limit + 5)
        if all(r[0].startswith('error') for r in results.values()):
            print('%-45s refused: %s' % (name, results['mode' + modes[0]][0][:60]))
            continue
        results['z3'] = (zv, '', zt)
        for w in who_all:
            v, out, t = results[w]
            ok = v in ('sat', 'unsat')
            solved[w] += ok
            times[w].append(t if ok else 2 * a.limit)
            if w == 'z3' or not ok:
                continue
            if folder in ('sat', 'unsat') and v != folder:
                failures.append('%s: %s %s against folder %s' % (name, w, v, folder))
            for o in who_all:
                ov = results[o][0]
                if o != w and ov in ('sat', 'unsat') and ov != v:
                    failures.append('%s: %s %s against %s %s' % (name, w, v, o, ov))
            if v == 'sat':
                pairs = out.splitlines()[1:]
                body = '\n'.join(l for l in text.splitlines() if not l.startswith(('(check-sat', '(exit', '(get-')))
                check = body + '\n' + '\n'.join('(assert %s)' % p for p in pairs) + '\n(check-sat)\n'
                mv, _, _ = run(['z3', '-in', '-T:%d' % int(a.limit)], a.limit + 5, check)
                if mv == 'unsat':
                    failures.append('%s: z3 refutes the model of %s' % (name, w))
        print('%-45s ' % name + ' '.join('%-8s %8.2f' % (results[w][0][:8], results[w][2]) for w in who_all))
    par = {w: sum(times[w]) for w in who_all}
    for w in who_all:
        line = 'solved: %s %d of %d, PAR-2 %.1f s' % (w, solved[w], len(times[w]), par[w])
        if w != 'z3' and par['z3']:
            line += ', ratio to z3 %.2f' % (par[w] / par['z3'])
        if w != 'mode1' and 'mode1' in par and par['mode1'] and w != 'z3':
            line += ', ratio to mode 1 %.2f' % (par[w] / par['mode1'])
        print(line)
    for x in failures:
        print('FAIL', x)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
