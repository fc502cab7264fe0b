#!/usr/bin/env python3
"""Floating-point seed files through smt2_driver (Release) and z3 in one run.

Usage: fp-compare.py [--driver PATH] [--generator PATH] [--generated N] [--limit SECONDS]
                     [--modes 0,1,2] [-o NAME=VALUE]... [DATA_DIR]

Every readable QF_FP file (those using fp.sqrt, fp.fma, fp.rem or
fp.roundToIntegral are refused by the reader and listed) is run by our
solver and by z3 under one time limit; verdicts are compared with each
other and with the file's folder, every sat model is asserted back into z3
with the file. A disagreement or a refuted model fails the run. Per file:
verdict and time of each, and the clauses and variables the eager
encoding gave the engine (mode 1); per solver: solved count and PAR-2, and
the ratio. With --generator (bench_fp_encoding), N random formulas of the
unit tests' generator (default 200) run beside the seed files.
--modes runs our solver once per "theory.fp.mode" given (default 1) and
prints the ratio of each mode's PAR-2 to mode 1's.
Without --driver, a Release build is made under build/fp-bench (with the
generator).
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time


def run(cmd, limit, stdin=None):
    start = time.monotonic()
    try:
        p = subprocess.run(cmd, input=stdin, capture_output=True, text=True, timeout=limit)
        out = p.stdout
    except subprocess.TimeoutExpired:
        return 'timeout', '', limit, ''
    lines = [l for l in out.splitlines() if l.strip()]
    err = p.stderr.strip()
    # The driver's messages start with "error:" already.
    verdict = lines[0] if lines and lines[0] in ('sat', 'unsat', 'unknown') else (
        err if err.startswith('error') else 'error: ' + err if err else 'error')
    return verdict, out, time.monotonic() - start, p.stderr


def stat(text, key):
    for l in text.splitlines():
        if l.startswith(key + ': '):
            return l[len(key) + 2:].strip()
    return '-'


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--driver')
    ap.add_argument('--limit', type=float, default=60)
    ap.add_argument('-o', '--option', action='append', default=[])
    ap.add_argument('--modes', default='1')
    ap.add_argument('--generator')
    ap.add_argument('--generated', type=int, default=200)
    ap.add_argument('data', nargs='?')
    a = ap.parse_args()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    data = a.data
    if not data:
        # $QORVY_SHARED_DATA, else shared/data beside the project (or beside
        # the worktrees' folder), else /work/shared/data.
        for c in (os.environ.get('QORVY_SHARED_DATA'), os.path.join(root, '..', 'shared', 'data'),
                  os.path.join(root, '..', '..', 'shared', 'data'), '/work/shared/data'):
            if c and os.path.isdir(c):
                data = os.path.join(c, 'smtlib-seeds', 'QF_FP')
                break
        data = data or 'shared/data/smtlib-seeds/QF_FP'
    if not os.path.isdir(data):
        print('no data at', data)
        return 0
    driver = a.driver
    generator = a.generator
    if not driver:
        build = os.path.join(root, 'build', 'fp-bench')
        subprocess.run(['cmake', '-S', root, '-B', build, '-G', 'Ninja', '-DCMAKE_BUILD_TYPE=Release',
                        '-DQORVY_TESTS=ON', '-DQORVY_BENCH=ON'], check=True, capture_output=True)
        subprocess.run(['cmake', '--build', build, '--target', 'smt2_driver', 'bench_fp_encoding', '-j4'], check=True,
                       capture_output=True)
        driver = os.path.join(build, 'tests', 'unit', 'zolv', 'api', 'smt2_driver')
        generator = generator or os.path.join(build, 'bench', 'bench_fp_encoding')
    opts = []
    for o in a.option:
        opts += ['-o', o]
    files = sorted(os.path.join(d, f) for d, _, fs in os.walk(data) for f in fs if f.endswith('.smt2'))
    if generator and a.generated > 0:
        gen_dir = os.path.join(tempfile.mkdtemp(prefix='fp-compare-'), 'gen')
        os.makedirs(gen_dir)
        subprocess.run([generator, 'formulas', gen_dir, str(a.generated)], check=True)
        files += [os.path.join(gen_dir, 'gen-%d.smt2' % k) for k in range(a.generated)]
    modes = [m.strip() for m in a.modes.split(',') if m.strip()]
    who_all = ['mode %s' % m for m in modes] + ['z3']
    failures = []
    times = {w: [] for w in who_all}
    solved = {w: 0 for w in who_all}
    print('%-45s ' % 'file' + ' '.join('%-8s %8s' % (w, 's') for w in who_all) +
          (' %10s %10s' % ('clauses', 'variables') if 'mode 1' in who_all else ''))
    for f in files:
        text = open(f).read()
        folder = os.path.basename(os.path.dirname(f))
        name = os.path.join(folder, os.path.basename(f))
        runs = {}
        for m in modes:
            runs['mode %s' % m] = run([driver, '-m', '-s', '-t', str(int(a.limit))] + opts +
                                      ['-o', 'theory.fp.mode=%s' % m, f], a.limit + 5)
        zv, _, zt, _ = run(['z3', '-T:%d' % int(a.limit), f], a.limit + 5)
        runs['z3'] = (zv, '', zt, '')
        refused = [w for w in runs if w != 'z3' and runs[w][0].startswith('error')]
        if refused:
            print('%-45s refused by %s: %s' % (name, ', '.join(refused), runs[refused[0]][0][:60]))
            continue
        for w in who_all:
            v, _, t, _ = runs[w]
            ok = v in ('sat', 'unsat')
            solved[w] += ok
            times[w].append(t if ok else 2 * a.limit)
        for w in who_all[:-1]:
            ov, out, _, _ = runs[w]
            if ov in ('sat', 'unsat') and folder in ('sat', 'unsat') and ov != folder:
                failures.append('%s: %s %s against folder %s' % (name, w, ov, folder))
            if ov in ('sat', 'unsat') and zv in ('sat', 'unsat') and ov != zv:
                failures.append('%s: %s %s against z3 %s' % (name, w, ov, zv))
            if ov == 'sat':
                pairs = out.splitlines()[1:]
                body = '\n'.join(l for l in text.splitlines() if not l.startswith(('(check-sat', '(exit', '(get-')))
                check = body + '\n' + '\n'.join('(assert %s)' % p for p in pairs) + '\n(check-sat)\n'
                mv, _, _, _ = run(['z3', '-in', '-T:%d' % int(a.limit)], a.limit + 5, check)
                if mv == 'unsat':
                    failures.append('%s: z3 refutes the model of %s' % (name, w))
        size = ''
        if 'mode 1' in runs:
            err = runs['mode 1'][3]
            size = ' %10s %10s' % (stat(err, 'encoding clauses'), stat(err, 'encoding variables'))
        print('%-45s ' % name + ' '.join('%-8s %8.2f' % (runs[w][0][:8], runs[w][2]) for w in who_all) + size)
    par = {w: sum(times[w]) for w in who_all}
    n = len(times['z3'])
    print('solved: ' + ', '.join('%s %d' % (w, solved[w]) for w in who_all) + ' of %d' % n)
    print('PAR-2: ' + ', '.join('%s %.1f s' % (w, par[w]) for w in who_all))
    for w in who_all[:-1]:
        print('ratio %s / z3: %.2f' % (w, par[w] / par['z3'] if par['z3'] else 0))
    if 'mode 1' in par and par['mode 1']:
        for w in who_all[:-1]:
            if w != 'mode 1':
                print('ratio %s / mode 1: %.2f' % (w, par[w] / par['mode 1']))
    for x in failures:
        print('FAIL', x)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
