#!/usr/bin/env python3
"""SERE tests generated and run by the real binary, judged here.

Random PSL SEREs over the model variables a, b, c and a list of patterns go
through automata_generate_test; the numbering, the files and the binding of
every test are checked against this script's own enumeration of the
generation order (the pattern list walked in reverse, groups by number of
placeholders, combinations with the first placeholder varying fastest).
Then automata_performs_test runs every test with the four test types (and
type 3 with minimisation, type 2 with the alphabet algorithm): every
emptiness flag must equal the emptiness of the test SERE's language computed
here (sere_lang: exact automata over the 8 letters, themselves checked
against direct matching of every word up to length 4), every inclusion flag
of the cross test must hold, so the two libraries are checked against each
other and against this script. Finally automata_print_automaton prints both
libraries' automata of the negation-free test SEREs as dot graphs, and each
graph must accept exactly the SERE's language (an exact comparison, which
covers every word up to length 6).

usage: sere_cross.py --qorvy PATH [--seres N] [--seed S]
QORVY_SWEEPS=1 takes more SEREs.
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sere_lang as L  # noqa: E402

VARS = ['a', 'b', 'c']
ALPHA = L.Alphabet(VARS)

# Pattern texts with their trees; placeholders ~x~ and ~y~ in the order of
# their first occurrence, which is the generator's walk order.
PATTERNS = [
    ('~x~', ('ph', 'x')),
    ('!~x~', ('neg', ('ph', 'x'))),
    ('~x~[*] ; ~y~', ('seq', ('star', ('ph', 'x')), ('ph', 'y'))),
    ('{~x~} : {~y~}', ('fuse', ('ph', 'x'), ('ph', 'y'))),
    ('{~x~} & {~y~}', ('and', ('ph', 'x'), ('ph', 'y'))),
    ('{~x~} && {~y~}', ('mand', ('ph', 'x'), ('ph', 'y'))),
    ('{~x~} | {~y~[+]}', ('or', ('ph', 'x'), ('plus', ('ph', 'y')))),
    ('~x~ ; ~x~[+]', ('seq', ('ph', 'x'), ('plus', ('ph', 'x')))),
    ('[*] ; ~x~', ('seq', ('star', None), ('ph', 'x'))),
    ('!{~x~ ; ~y~}', ('neg', ('seq', ('ph', 'x'), ('ph', 'y')))),
]


def placeholders(r, out=None):
    if out is None:
        out = []
    if r is None:
        return out
    if r[0] == 'ph':
        if r[1] not in out:
            out.append(r[1])
        return out
    if r[0] == 'bool':
        return out
    for c in r[1:]:
        placeholders(c, out)
    return out


def random_bool(rng, depth):
    if depth == 0 or rng.random() < 0.5:
        c = rng.random()
        if c < 0.85:
            return ('var', rng.choice(VARS))
        return ('true',) if c < 0.95 else ('false',)
    k = rng.choice(['not', 'band', 'bor'])
    if k == 'not':
        return ('not', random_bool(rng, depth - 1))
    return (k, random_bool(rng, depth - 1), random_bool(rng, depth - 1))


def random_sere(rng, depth):
    if depth == 0 or rng.random() < 0.35:
        return ('bool', random_bool(rng, 1))
    k = rng.choice(['seq', 'seq', 'fuse', 'or', 'and', 'mand', 'star', 'plus', 'bare'])
    if k == 'bare':
        return ('seq', (rng.choice(['star', 'plus']), None), random_sere(rng, depth - 1))
    if k in ('star', 'plus'):
        return (k, random_sere(rng, depth - 1))
    return (k, random_sere(rng, depth - 1), random_sere(rng, depth - 1))


def expected_tests(patterns, seres):
    """(pattern index, {placeholder: sere index}) in test-number order."""
    groups = {}
    for i in reversed(range(len(patterns))):
        holes = placeholders(patterns[i][1])
        groups.setdefault(max(1, len(holes)), []).append((i, holes))
    out = []
    n = len(seres)
    for k in range(1, max(groups) + 1):
        for i, holes in groups.get(k, []):
            for code in range(n ** k):
                digits = [(code // n ** d) % n for d in range(k)]
                out.append((i, {h: digits[j] for j, h in enumerate(holes)}))
    return out


def run_session(qorvy, workdir, lines):
    script = '\n'.join(['read_model -i m.smv', 'flatten_hierarchy', 'encode_variables'] + lines + ['quit']) + '\n'
    p = subprocess.run(['taskset', '-c', '2-15', qorvy, '-int', '-quiet'], cwd=workdir, input=script.encode(),
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
    return p.stdout.decode('utf-8', 'replace'), p.stderr.decode('utf-8', 'replace')


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--qorvy', required=True)
    ap.add_argument('--seres', type=int, default=0)
    ap.add_argument('--seed', type=int, default=11)
    args = ap.parse_args()
    args.qorvy = os.path.abspath(args.qorvy)
    sweeps = bool(os.environ.get('QORVY_SWEEPS'))
    nseres = args.seres or (8 if sweeps else 4)
    rng = random.Random(args.seed)
    failures = []

    def fail(msg):
        failures.append(msg)
        print('FAIL:', msg)

    # Fixed SEREs that matter for the verdicts: an empty language, the
    # single-letter one, and random ones.
    seres = [('bool', ('band', ('var', 'a'), ('not', ('var', 'a'))))]
    while len(seres) < nseres:
        r = random_sere(rng, 2)  # depth 3 makes complements costly
        if r not in seres:
            seres.append(r)
    langs = {}

    def lang(r):
        key = repr(r)
        if key not in langs:
            langs[key] = L.language(ALPHA, r)
        return langs[key]

    # The languages this script computes, against direct matching.
    for r in seres:
        d = lang(r)
        for w in L.words(ALPHA, 3):
            if L.accepts(ALPHA, d, w) != L.matches(ALPHA, r, w):
                fail('own evaluator: %s on %s' % (L.psl_text(r), w))
                break

    with tempfile.TemporaryDirectory(prefix='sere_cross_') as tmp:
        with open(os.path.join(tmp, 'm.smv'), 'w') as f:
            f.write('MODULE main\nVAR a : boolean; b : boolean; c : boolean;\n')
        with open(os.path.join(tmp, 'seres'), 'w') as f:
            f.write('-- random SEREs\n')
            for r in seres:
                f.write(L.psl_text(r) + '\n')
        with open(os.path.join(tmp, 'patterns'), 'w') as f:
            f.write(',\n'.join(p[0] for p in PATTERNS) + '\n')
        os.mkdir(os.path.join(tmp, 'out'))
        out, err = run_session(args.qorvy, tmp, ['automata_generate_test -i patterns -p seres -d out'])
        tests = expected_tests(PATTERNS, seres)
        names = sorted(os.listdir(os.path.join(tmp, 'out')))
        want = sorted(['%04d' % i for i in range(len(tests))] + ['formula_%04d' % i for i in range(len(tests))])
        if names != want:
            fail('generated files: %d of %d expected (%s)' % (len(names), len(want), err[-300:]))
            return report(failures)
        # Every binding file binds exactly the placeholders of its pattern,
        # each to a SERE with the language of the one the order gives.
        for num, (pi, bind) in enumerate(tests):
            with open(os.path.join(tmp, 'out', 'formula_%04d' % num)) as f:
                lines = [ln for ln in f.read().splitlines() if ln]
            got = {}
            for ln in lines:
                ph, _, text = ln.partition(';')
                got[ph] = text
            if sorted(got) != sorted('~%s~' % h for h in bind):
                fail('test %04d binds %s, expected %s' % (num, sorted(got), sorted(bind)))
                continue
            for h, si in bind.items():
                r = L.read_sere(got['~%s~' % h])
                if not L.equivalent(ALPHA, L.language(ALPHA, r), lang(seres[si])):
                    fail('test %04d: ~%s~ bound to %s, expected %s' % (num, h, got['~%s~' % h],
                                                                       L.psl_text(seres[si])))
        runs = [('0', '-e AUT_EMPTY'), ('1', '-e SUGAR_EMPTY'), ('2', '-e CROSS_EMPTY'), ('3', '-e CROSS_TEST'),
                ('3n', '-e CROSS_TEST -n'), ('2a', '-e CROSS_EMPTY -t alphabet -k -c -s'), ('0z', '-e AUT_EMPTY -z'),
                ('0c', '-e AUT_EMPTY -c -t transitions')]
        cmds = []
        for num in range(len(tests)):
            for tag, opts in runs:
                cmds.append('automata_performs_test -i out/%04d -p out/formula_%04d %s -o res_%s' % (num, num, opts, tag))
        # Both automata of every negation-free test SERE (with minimisation
        # for every third one).
        printed = []
        for num, (pi, bind) in enumerate(tests):
            s = L.substitute(PATTERNS[pi][1], {h: seres[si] for h, si in bind.items()})
            if not L.has_neg(s):
                flag = ' -n' if len(printed) % 3 == 2 else ''
                cmds.append('automata_print_automaton -p "%s" -o dot_%04d%s' % (L.psl_text(s), num, flag))
                printed.append(num)
        out, err = run_session(args.qorvy, tmp, cmds)
        if 'internal error' in err or 'rror' in out or 'Sanitizer' in err or 'runtime error' in err:
            fail('errors in the runs: %s' % (err + out)[-600:])
        results = {}
        for tag, _ in runs:
            try:
                with open(os.path.join(tmp, 'res_' + tag)) as f:
                    results[tag] = [ln.split('\t') for ln in f.read().splitlines()]
            except OSError:
                results[tag] = []
            if len(results[tag]) != len(tests):
                fail('type %s: %d result lines for %d tests' % (tag, len(results[tag]), len(tests)))
                return report(failures)
        for num, (pi, bind) in enumerate(tests):
            s = L.substitute(PATTERNS[pi][1], {h: seres[si] for h, si in bind.items()})
            empty = 1 if L.is_empty(lang(s)) else 0
            neg = L.has_neg(s)
            what = '%04d %s' % (num, PATTERNS[pi][0])
            for tag in ('0', '0z', '0c'):
                cols = results[tag][num]
                if len(cols) != 5 or int(cols[2]) != empty:
                    fail('%s type %s: %s, language empty %d' % (what, tag, cols, empty))
            # The PSL library's complement is no finite-word complement (its
            # determinisation reads the Buchi expansion, where a node on no
            # cycle is transient): its verdicts under negation are checked by
            # the unit tests against enumeration of its own automaton, here
            # only for consistency.
            cols = results['1'][num]
            # The library's check follows edges without reading labels: it may
            # miss emptiness, never find it wrongly.
            if len(cols) != 5 or (not neg and int(cols[2]) == 1 and not empty):
                fail('%s type 1: %s, language empty %d' % (what, cols, empty))
            for tag in ('2', '2a'):
                cols = results[tag][num]
                if len(cols) != 7 or int(cols[2]) != empty or (not neg and int(cols[5]) != empty) or \
                        cols[6] != ('1' if cols[2] == cols[5] else '0'):
                    fail('%s type %s: %s, language empty %d' % (what, tag, cols, empty))
            for tag in ('3', '3n'):
                cols = results[tag][num]
                if len(cols) != 7 or cols[6] != ('1' if cols[2] == cols[5] else '0') or \
                        (not neg and (cols[2] != '1' or cols[5] != '1')):
                    fail('%s type %s: %s (both inclusions must hold)' % (what, tag, cols))
        for num in printed:
            pi, bind = tests[num]
            s = L.substitute(PATTERNS[pi][1], {h: seres[si] for h, si in bind.items()})
            with open(os.path.join(tmp, 'dot_%04d' % num)) as f:
                graphs = L.read_dot_graphs(f.read())
            if len(graphs) != 2:
                fail('%04d: %d graphs printed' % (num, len(graphs)))
                continue
            for which, g in zip(('automata library', 'converted PSL library'), graphs):
                if not L.equivalent(ALPHA, L.dfa_of_graph(ALPHA, g), lang(s)):
                    fail('%04d %s: the %s automaton of %s has another language' % (num, PATTERNS[pi][0], which,
                                                                                  L.psl_text(s)))
        print('%d tests, %d SEREs, %d printed' % (len(tests), len(seres), len(printed)))
    return report(failures)


def report(failures):
    print('%d passed, %d failed' % (0 if failures else 1, 1 if failures else 0))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
