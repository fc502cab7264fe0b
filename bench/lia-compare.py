#!/usr/bin/env python3
"""Linear integer arithmetic: ours (smt2_driver) against z3 in one run.

The QF_LIA seed files of the shared data and generated families (bounded
knapsack-style systems, equality systems with non-unit gcds), each decided
by our defaults, by ours with "theory.la.laz_equality_elimination" off
(branch and bound alone), with the internal branch and bound off, with
cuts from proofs off and with them in mode 2, and by z3, with one time
limit. Every answer is checked: a verdict against the file's status and z3's, a sat model
re-checked by z3 (as tests/support/smt2_check.py does); a wrong answer
fails the run. Prints per file verdicts and times, per configuration the
solved count and PAR-2, and the ratios to z3; under each file the
internal branch and bound calls, branches and timeouts and the lemma
counts of every configuration of ours.

  lia-compare.py --driver build/release/tests/unit/zolv/api/smt2_driver
                 [--z3 z3] [-t SECONDS] [--seed N] [--files F...]
"""
import argparse
import glob
import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'support'))
import smt2_check  # noqa: E402


def timed(argv, limit, err=None):
    """CPU time of the child (user + system), its return code (None past the
    limit) and its output."""
    t, rc, out, stderr = smt2_check.cpu_timed(argv, limit)
    if err is not None and rc is not None:
        err.append(stderr)
    return t, rc, out


# The integer layer's statistics of one run (printed by -s on stderr).
STATS = [('calls', 'num internal branch and bound calls'), ('branches', 'num internal branch and bound branches'),
         ('timeouts', 'num internal branch and bound timeouts'), ('normal', 'num normal branch and bound lemmas'),
         ('extended', 'num extended branch and bound lemmas')]


def stats_of(err):
    got = {}
    for l in err.splitlines():
        name, _, value = l.partition(':')
        for short, full in STATS:
            if name.strip() == full:
                got[short] = value.strip()
    return ' '.join('%s %s' % (short, got.get(short, '-')) for short, _ in STATS)


def first_verdict(out):
    for l in out.splitlines():
        if l.strip() in ('sat', 'unsat', 'unknown'):
            return l.strip()
    return 'unknown'


def term(coeffs, names):
    parts = ['(* %d %s)' % (c, n) if c >= 0 else '(* (- %d) %s)' % (-c, n) for c, n in zip(coeffs, names) if c]
    return '(+ %s)' % ' '.join(parts) if len(parts) > 1 else (parts[0] if parts else '0')


def num(k):
    return str(k) if k >= 0 else '(- %d)' % -k


def write(path, names, asserts):
    with open(path, 'w') as f:
        f.write('(set-logic QF_LIA)\n')
        for n in names:
            f.write('(declare-fun %s () Int)\n' % n)
        for a in asserts:
            f.write('(assert %s)\n' % a)
        f.write('(check-sat)\n')


def knapsack(rng, path, n):
    names = ['x%d' % i for i in range(n)]
    asserts = ['(<= 0 %s)' % x for x in names] + ['(<= %s %d)' % (x, rng.randint(3, 20)) for x in names]
    for _ in range(rng.randint(1, 3)):
        a = [rng.randint(1, 100) for _ in names]
        asserts.append('(= %s %d)' % (term(a, names), rng.randint(100, 40 * n)))
    c = [rng.randint(-50, 50) for _ in names]
    asserts.append('(<= %s %s)' % (term(c, names), num(rng.randint(-100, 100))))
    write(path, names, asserts)


def gcd_system(rng, path, n, m):
    names = ['y%d' % i for i in range(n)]
    asserts = []
    for _ in range(m):
        g = rng.randint(2, 9)
        a = [g * rng.randint(-30, 30) for _ in names]
        asserts.append('(= %s %s)' % (term(a, names), num(g * rng.randint(-50, 50) + rng.choice([0, 0, 0, 1]))))
    for x in names[: n // 2]:
        asserts.append('(<= %s %s)' % (num(-1000), x))
    c = [rng.randint(-20, 20) for _ in names]
    asserts.append('(< %s %s)' % (term(c, names), num(rng.randint(-500, 500))))
    write(path, names, asserts)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--driver', required=True)
    ap.add_argument('--z3', default='z3')
    ap.add_argument('-t', type=int, default=60)
    ap.add_argument('--seed', type=int, default=79)
    ap.add_argument('--files', nargs='*', default=None)
    a = ap.parse_args()
    if not shutil.which(a.z3):
        print('z3 not installed: nothing to compare')
        return 77
    print('peer:', subprocess.run([a.z3, '--version'], capture_output=True, text=True).stdout.strip())
    tmp = tempfile.mkdtemp()
    try:
        files = a.files
        if files is None:
            files = sorted(glob.glob(os.path.join(smt2_check.resolve('@data/smtlib-seeds'), 'QF_LIA', '*', '*.smt2')))
            rng = random.Random(a.seed)
            for i, n in enumerate([8, 12, 16, 20, 25, 30, 35]):
                p = os.path.join(tmp, 'knapsack-%02d.smt2' % i)
                knapsack(rng, p, n)
                files.append(p)
            for i, (n, m) in enumerate([(6, 2), (8, 3), (10, 3), (12, 4), (15, 5), (20, 6)]):
                p = os.path.join(tmp, 'gcd-%02d.smt2' % i)
                gcd_system(rng, p, n, m)
                files.append(p)
        checker = smt2_check.Checker(argparse.Namespace(driver=a.driver, z3=a.z3, t=a.t, refusals=None))
        configs = [('ours', []), ('ours-noelim', ['-o', 'theory.la.laz_equality_elimination=false']),
                   ('ours-noibb', ['-o', 'theory.la.laz_internal_branch_and_bound=false']),
                   ('ours-nocuts', ['-o', 'theory.la.laz_cuts_from_proofs_mode=0']),
                   # The default, named: a build whose default differs
                   # still shows the mode.
                   ('ours-cuts2', ['-o', 'theory.la.laz_cuts_from_proofs_mode=2'])]
        tools = [c[0] for c in configs] + ['z3']
        stats = {t: [0, 0.0] for t in tools}
        wrong = 0
        print('%-44s' % 'file' + ''.join('%14s %7s' % (t, 'time') for t in tools))
        for path in files:
            text = open(path).read()
            status = smt2_check.status_of(text)
            zt, _, zout = timed([a.z3, '-T:%d' % (smt2_check.WALL_FACTOR * a.t), path], a.t)
            zv = first_verdict(zout)
            row = {'z3': (zv, zt)}
            bad = []
            file_stats = {}
            for name, opts in configs:
                err = []
                t, rc, out = timed([a.driver, '-m', '-s', '-t', str(a.t)] + opts + [path], a.t, err)
                file_stats[name] = stats_of(err[0]) if err else 'stopped'
                v = first_verdict(out) if rc == 0 else ('timeout' if rc is None else 'error')
                row[name] = (v, t)
                if v in ('sat', 'unsat'):
                    if status in ('sat', 'unsat') and v != status:
                        bad.append('%s: status %s' % (name, status))
                    if zv in ('sat', 'unsat') and v != zv:
                        bad.append('%s: z3 %s' % (name, zv))
                    if v == 'sat' and not checker.model_ok(text, out.splitlines()[1:]):
                        bad.append('%s: model rejected' % name)
            for tool in tools:
                v, t = row[tool]
                if v in ('sat', 'unsat') and t <= a.t:
                    stats[tool][0] += 1
                    stats[tool][1] += t
                else:
                    stats[tool][1] += 2 * a.t
            if bad:
                wrong += 1
            print('%-44s' % os.path.basename(path)[:44] + ''.join('%14s %7.2f' % row[t] for t in tools) +
                  ('  WRONG: ' + ', '.join(bad) if bad else ''))
            for name, _ in configs:
                print('    %-12s %s' % (name, file_stats[name]))
        for tool in tools:
            print('%-12s solved %d/%d  PAR-2 %.2f' % (tool, stats[tool][0], len(files), stats[tool][1]))
        for name, _ in configs:
            if stats['z3'][1] > 0:
                print('PAR-2 ratio %s/z3: %.2f' % (name, stats[name][1] / stats['z3'][1]))
        if wrong:
            print('%d wrong answers' % wrong)
            return 1
        return 0
    finally:
        shutil.rmtree(tmp)


if __name__ == '__main__':
    sys.exit(main())
