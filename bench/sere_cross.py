#!/usr/bin/env python3
"""The SERE cross-run at size: automata_generate_test on N random SEREs (the
pattern ~x~, so one test per SERE) and automata_performs_test -e CROSS_TEST
over all of them in one qorvy run. Sums the construction times of the two
libraries from the result columns (t1: the automata library's compositional
construction, t3: the PSL library's), reports the whole run's wall time, and
checks the result columns of a sample against the exact languages of
tests/regress/sere_lang.py (both inclusions hold for negation-free SEREs).

usage: sere_cross.py QORVY [--seres 2000] [--sample 200] [--seed 5]
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, '..', 'tests', 'regress'))
import sere_cross as C  # noqa: E402
import sere_lang as L  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('qorvy')
    ap.add_argument('--seres', type=int, default=2000)
    ap.add_argument('--sample', type=int, default=200)
    ap.add_argument('--seed', type=int, default=5)
    ap.add_argument('--depth', type=int, default=2)
    a = ap.parse_args()
    rng = random.Random(a.seed)
    seres = []
    while len(seres) < a.seres:
        seres.append(C.random_sere(rng, a.depth))
    with tempfile.TemporaryDirectory(prefix='sere_bench_') as tmp:
        with open(os.path.join(tmp, 'm.smv'), 'w') as f:
            f.write('MODULE main\nVAR a : boolean; b : boolean; c : boolean;\n')
        with open(os.path.join(tmp, 'seres'), 'w') as f:
            f.write(''.join(L.psl_text(r) + '\n' for r in seres))
        with open(os.path.join(tmp, 'pat'), 'w') as f:
            f.write('~x~\n')
        os.mkdir(os.path.join(tmp, 'out'))
        lines = ['read_model -i m.smv', 'flatten_hierarchy', 'encode_variables',
                 'automata_generate_test -i pat -p seres -d out']
        lines += ['automata_performs_test -i out/%04d -p out/formula_%04d -e CROSS_TEST -o res' % (i, i)
                  for i in range(len(seres))]
        start = time.time()
        p = subprocess.run([os.path.abspath(a.qorvy), '-int', '-quiet'], cwd=tmp,
                           input=('\n'.join(lines + ['quit']) + '\n').encode(), stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE)
        wall = time.time() - start
        rows = [ln.split('\t') for ln in open(os.path.join(tmp, 'res')).read().splitlines()]
    if len(rows) != len(seres):
        print('%d result lines for %d SEREs' % (len(rows), len(seres)))
        print(p.stderr.decode()[-500:])
        return 1
    aut = sum(float(r[0]) for r in rows)
    sug = sum(float(r[3]) for r in rows)
    aut_c = sum(float(r[1]) for r in rows)
    sug_c = sum(float(r[4]) for r in rows)
    bad = 0
    for i in random.Random(a.seed + 1).sample(range(len(seres)), min(a.sample, len(seres))):
        if rows[i][2] != '1' or rows[i][5] != '1' or rows[i][6] != '1':
            bad += 1
            print('sample %04d %s: %s' % (i, L.psl_text(seres[i]), rows[i]))
    slow = max(aut, sug) / max(min(aut, sug), 1e-9)
    print('SEREs %d, whole run %.1f s wall' % (len(seres), wall))
    print('constructions: automata library %.3f s, PSL library %.3f s (ratio %.2f)' % (aut, sug, slow))
    print('complements of the converted automata: %.3f s (PSL side), %.3f s (automata side)' % (sug_c, aut_c))
    print('sample of %d checked: %d wrong' % (min(a.sample, len(seres)), bad))
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
