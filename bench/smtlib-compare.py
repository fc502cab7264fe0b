#!/usr/bin/env python3
"""Ours (smt2_driver) against z3 on the same SMT-LIB 2 files in one run.

Each tool runs in a child process with one time limit; every answer is
checked as tests/support/smt2_check.py checks it (a wrong verdict, or a sat
model z3 rejects, fails the run). Prints per file the verdicts and times,
per tool the solved count and PAR-2, and the ratios. Then reading alone:
generated scripts of 10^5 and 10^6 assertions, our read (the driver with
"debug.solver_enabled" false) against z3 reading the same script without
check-sat.

  smtlib-compare.py --driver build/release/tests/unit/zolv/api/smt2_driver
                    [--z3 z3] [-t SECONDS] [--cnf-dir DIR] [--read-sizes N,N]

The set is the generated propositional scripts of the checker (CNF rewrites,
random 3-SAT, pigeonhole, Boolean scripts); theory issues add their seed
files with --files.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'support'))
import smt2_check  # noqa: E402


def timed(argv, limit, stdin=None):
    t0 = time.monotonic()
    try:
        p = subprocess.run(argv, input=stdin, capture_output=True, text=True, timeout=limit + 5)
        return time.monotonic() - t0, p.returncode, p.stdout, p.stderr
    except subprocess.TimeoutExpired:
        return time.monotonic() - t0, None, '', 'timeout'


def first_verdict(out):
    for l in out.splitlines():
        l = l.strip()
        if l in ('sat', 'unsat', 'unknown'):
            return l
    return 'unknown'


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--driver', required=True)
    ap.add_argument('--z3', default='z3')
    ap.add_argument('-t', type=int, default=20)
    ap.add_argument('--cnf-dir', default='@data/sat-competition-cnf')
    ap.add_argument('--files', nargs='*', default=[])
    ap.add_argument('--read-sizes', default='100000,1000000')
    a = ap.parse_args()
    if not shutil.which(a.z3):
        print('z3 not installed: nothing to compare')
        return 77
    z3v = subprocess.run([a.z3, '--version'], capture_output=True, text=True).stdout.strip()
    print('peer:', z3v)
    tmp = tempfile.mkdtemp()
    try:
        files = smt2_check.generate(os.path.join(tmp, 'gen'), smt2_check.resolve(a.cnf_dir), 2000000)
        files += [(f, None) for f in a.files]
        checker = smt2_check.Checker(argparse.Namespace(driver=a.driver, z3=a.z3, t=a.t, refusals=None))
        wrong = 0
        stats = {'ours': [0, 0.0], 'z3': [0, 0.0]}
        print('%-40s %8s %8s %8s %8s' % ('file', 'ours', 'time', 'z3', 'time'))
        for path, expected in sorted(files):
            text = open(path).read()
            status = expected or smt2_check.status_of(text)
            ot, orc, oout, oerr = timed([a.driver, '-m', '-t', str(a.t), path], a.t)
            ov = first_verdict(oout) if orc == 0 else 'error'
            zt, zrc, zout, _ = timed([a.z3, '-T:%d' % a.t, path], a.t)
            zv = first_verdict(zout)
            for tool, v, t in (('ours', ov, ot), ('z3', zv, zt)):
                if v in ('sat', 'unsat') and t <= a.t:
                    stats[tool][0] += 1
                    stats[tool][1] += t
                else:
                    stats[tool][1] += 2 * a.t
            bad = []
            if ov in ('sat', 'unsat'):
                if status in ('sat', 'unsat') and ov != status:
                    bad.append('status %s' % status)
                if zv in ('sat', 'unsat') and ov != zv:
                    bad.append('z3 %s' % zv)
                if ov == 'sat' and not checker.model_ok(text, oout.splitlines()[1:]):
                    bad.append('model rejected')
            if bad:
                wrong += 1
            print('%-40s %8s %8.2f %8s %8.2f %s' % (os.path.basename(path)[:40], ov, ot, zv, zt,
                                                   'WRONG: ' + ', '.join(bad) if bad else ''))
        n = len(files)
        for tool in ('ours', 'z3'):
            print('%-5s solved %d/%d  PAR-2 %.2f' % (tool, stats[tool][0], n, stats[tool][1]))
        if stats['z3'][1] > 0:
            print('PAR-2 ratio ours/z3: %.2f' % (stats['ours'][1] / stats['z3'][1]))

        print('\nreading alone')
        for size in [int(s) for s in a.read_sizes.split(',') if s]:
            script = os.path.join(tmp, 'read-%d.smt2' % size)
            with open(script, 'w') as f:
                f.write('(set-logic QF_UF)\n')
                for i in range(1000):
                    f.write('(declare-fun p%d () Bool)\n' % i)
                for i in range(size):
                    f.write('(assert (or p%d (not p%d) p%d))\n' % (i % 1000, (7 * i + 3) % 1000, (13 * i + 5) % 1000))
            ot, orc, _, oerr = timed([a.driver, '-o', 'debug.solver_enabled=false', script], 600)
            zt, zrc, zout, _ = timed([a.z3, script], 600)
            zerr = '(error' in zout
            if orc is None or zerr:
                wrong += 1
            print('%8d assertions: ours %.2f s (exit %s)  z3 %.2f s  ratio %.2f' %
                  (size, ot, orc, zt, ot / zt if zt > 0 else 0.0))
        if wrong:
            print('%d wrong answers' % wrong)
            return 1
        return 0
    finally:
        shutil.rmtree(tmp)


if __name__ == '__main__':
    sys.exit(main())
