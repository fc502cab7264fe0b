#!/usr/bin/env python3
"""The theories' SMT-LIB benchmark: ours (smt2_driver, through the C API:
zolv_from_smtlib2_file, solve, model values) beside z3 (and boolector on
bit-vector files) on the same files in one run, each tool in a child process
with the same time limit.

Every verdict is compared with the file's folder (sat/unsat), its :status
and the peers; every sat model of ours is re-checked by z3 (the file's
commands plus the model's pairs must be sat) and by our own evaluator
(tests/support/smt2_eval.py). Any wrong answer fails the run. Prints per
file the verdicts and times, then per logic the solved count, the PAR-2 of
each tool and its ratio to z3. On array and bit-vector rows each file's row
is followed by where our time went (the driver's -s figures: rewriting,
clauses with the eager bit-blasting, search, and each theory's share of the
search).

  smt-compare.py --driver build/release/tests/unit/zolv/api/smt2_driver
                 [--logics QF_LRA,QF_BV,QF_AX,QF_AUFLIA,QF_ABV,QF_ABV-2023]
                 [-t SECONDS] [--t-2023 SECONDS] [--no-generated]
                 [--bv-modes 0,1,2] [--bv-lazy] [--fp-modes 0,1,2] [--keep DIR] [--jobs N]
                 [--base-driver OLD] [--bv-arith-seeds K]

With --base-driver every one of our tools runs a second time with that
driver (tools "base-..."), in the same run, so that before/after figures
come from one run; its answers are checked and reported, but only our
driver's wrong answers fail the run.

Files: the seeds of each logic (shared data smtlib-seeds/LOGIC; the row
QF_ABV-2023 is the smtlib-2023-qfabv files, z3's answers in its
expected.csv, at the limit --t-2023, 120 s by default) and the
generated families written by this script (seeded, so every run sees the
same files):
  QF_LRA  lra-dense-N-S      dense systems of N variables (every row over
                             every variable, small coefficients, boxed);
                             odd S get a pair of rows whose sum contradicts
                             a third (unsat)
          lra-clauses-N-S    the seeds' shape scaled up: conjunctions of
                             disjunctions of two- and three-variable atoms
                             with fractional coefficients
  QF_BV   bv-distrib-W       a*(b+c) = a*b + a*c at width W (unsat negation)
          bv-arith-W-S       random arithmetic (add, sub, mul, shifts, and,
                             or, xor, udiv, urem) at width W compared with
                             constants; S runs 1..3, or 1..K with
                             --bv-arith-seeds K (one heavy-tailed search
                             in nine files can decide a ratio: more seeds
                             show whether a gap is the solver's or luck)
  QF_AUFLIA arr-chain-N-sat  a store chain of depth N at symbolic indices
                             over a; a read of it at j equals a's read at j
                             and the chain differs from a (j misses every
                             written index: sat, the model has N entries)
          arr-chain-N-unsat  the same chain read at its last index gives
                             another value than the one written there
          arr-swap-N-S       the same N writes at the indices 0..N-1 in
                             two orders; the arrays differ: unsat for S 0,
                             sat for S 1 (one index symbolic, free to
                             meet another)
On QF_FP, --fp-modes runs one tool per "theory.fp.mode" given ("ours-f2")
beside the default one. Our bit-vector runs are one tool per
"theory.bv.bit_blast_mode"; with
--bv-lazy also one lazy tool ("theory.bv.eager" false) per mode beside the
eager one, whose ratio to the eager run of its mode is printed, with the
inner engine's statistics (variables, clauses, restarts, decisions,
propagations, conflicts) under each file's row. Times are the CPU time
(user + system) of each child process, which the machine's other load
changes least.
"""
import argparse
import concurrent.futures
import os
import random
import resource
import shutil
import subprocess
import sys
import tempfile
from fractions import Fraction

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'tests', 'support'))
import smt2_check  # noqa: E402
import smt2_eval  # noqa: E402


def timed(argv, limit):
    return smt2_check.cpu_timed(argv, limit)


INNER_STATS = ('num sat vars', 'num sat clauses', 'dpll restarts', 'dpll decisions', 'dpll propagations',
               'dpll conflicts')


def inner_stats(err):
    """The lazy bit-vector solver's inner engine figures from the driver's
    -s statistics (the "bv" theory solver block), as a short text."""
    block = False
    found = {}
    for line in err.splitlines():
        line = line.strip()
        if line.startswith('Theory Solver:'):
            block = line.split(':', 1)[1].strip() == 'bv'
            continue
        if block and ':' in line:
            name, value = line.split(':', 1)
            if name.strip() in INNER_STATS:
                found[name.strip()] = value.strip()
    if not found:
        return ''
    short = {'num sat vars': 'vars', 'num sat clauses': 'clauses', 'dpll restarts': 'restarts',
             'dpll decisions': 'decisions', 'dpll propagations': 'propagations', 'dpll conflicts': 'conflicts'}
    return ' '.join('%s=%s' % (short[k], found[k]) for k in INNER_STATS if k in found)


# The row of the 2023 QF_ABV files (shared data smtlib-2023-qfabv).
ABV_2023 = 'QF_ABV-2023'


def time_figures(err):
    """Where our driver's time went, from its -s statistics: the phases
    (rewriting, clauses with the eager bit-blasting, search) and each
    theory's assume and check calls within the search, as a short text."""
    phases = ''
    theories = []
    lines = [l.strip() for l in err.splitlines()]
    for k, line in enumerate(lines):
        if line.startswith('search in ') and ':' in line:
            name, v = line[len('search in '):].split(':', 1)
            if float(v) >= 0.005:
                theories.append('%s %.2f' % (name.strip(), float(v)))
        elif line == 'TIME (s)' and k + 1 < len(lines):
            phases = lines[k + 1]
    if not phases:
        return ''
    return phases + (' (%s)' % ', '.join(theories) if theories else '')


def first_verdict(out):
    for line in out.splitlines():
        line = line.strip()
        if line in ('sat', 'unsat', 'unknown'):
            return line
    return 'unknown'


# ---------------------------------------------------------------------------
# Generated families


def real(q):
    q = Fraction(q)
    s = str(abs(q.numerator)) if q.denominator == 1 else '(/ %d %d)' % (abs(q.numerator), q.denominator)
    return '(- %s)' % s if q < 0 else s


def linear(terms):
    parts = [v if c == 1 else '(* %s %s)' % (real(c), v) for c, v in terms if c != 0]
    return parts[0] if len(parts) == 1 else '(+ %s)' % ' '.join(parts)


def header(logic, names, sort):
    return ['(set-logic %s)' % logic] + ['(declare-fun %s () %s)' % (v, sort) for v in names]


def lra_dense(n, seed):
    rng = random.Random(1000 * n + seed)
    xs = ['x%d' % i for i in range(n)]
    lines = header('QF_LRA', xs, 'Real')
    point = [Fraction(rng.randint(-50, 50)) for _ in range(n)]
    rows = []
    for _ in range(n):
        a = [rng.randint(-9, 9) for _ in range(n)]
        lhs = sum(Fraction(c) * p for c, p in zip(a, point))
        # The row holds at the point with some slack, or is tight.
        rows.append((a, lhs + rng.randint(0, 20)))
    if seed % 2:
        (a1, b1), (a2, b2) = rows[0], rows[1]
        rows.append(([-(u + v) for u, v in zip(a1, a2)], -(b1 + b2) - 1))
    for a, b in rows:
        lines.append('(assert (<= %s %s))' % (linear(list(zip(a, xs))), real(b)))
    for x in xs:
        lines.append('(assert (and (<= (- 100) %s) (<= %s 100)))' % (x, x))
    lines += ['(check-sat)', '(exit)']
    return '\n'.join(lines) + '\n'


def lra_clauses(n, seed):
    rng = random.Random(7000 * n + seed)
    xs = ['x%d' % i for i in range(n)]
    lines = header('QF_LRA', xs, 'Real')

    def atom():
        vs = rng.sample(xs, rng.choice((2, 3)))
        terms = [(Fraction(rng.randint(-6, 6) or 1, rng.choice((1, 1, 2, 3, 4))), v) for v in vs]
        op = rng.choice(('<=', '<', '>=', '='))
        return '(%s %s %s)' % (op, linear(terms), real(Fraction(rng.randint(-20, 20), rng.choice((1, 2, 3)))))

    for _ in range(int(4.0 * n)):
        lits = []
        for _ in range(3):
            a = atom()
            lits.append('(not %s)' % a if rng.random() < 0.3 else a)
        lines.append('(assert (or %s))' % ' '.join(lits))
    for x in xs:
        lines.append('(assert (and (<= (- 50) %s) (<= %s 50)))' % (x, x))
    lines += ['(check-sat)', '(exit)']
    return '\n'.join(lines) + '\n'


def bv_distrib(w):
    lines = header('QF_BV', ['a', 'b', 'c'], '(_ BitVec %d)' % w)
    lines.append('(assert (distinct (bvmul a (bvadd b c)) (bvadd (bvmul a b) (bvmul a c))))')
    lines += ['(check-sat)', '(exit)']
    return '\n'.join(lines) + '\n'


def bv_arith(w, seed):
    rng = random.Random(3000 * w + seed)
    vs = ['v%d' % i for i in range(4)]
    lines = header('QF_BV', vs, '(_ BitVec %d)' % w)

    def const():
        return '(_ bv%d %d)' % (rng.randrange(1 << w), w)

    def term(depth):
        if depth == 0:
            return rng.choice(vs) if rng.random() < 0.85 else const()
        op = rng.choice(('bvadd', 'bvsub', 'bvmul', 'bvmul', 'bvand', 'bvor', 'bvxor', 'bvshl', 'bvlshr',
                         'bvudiv', 'bvurem'))
        return '(%s %s %s)' % (op, term(depth - 1), term(depth - 1))

    for _ in range(3):
        rel = rng.choice(('=', 'bvult', 'bvule', 'bvslt', 'distinct'))
        lines.append('(assert (%s %s %s))' % (rel, term(3), term(1)))
    lines += ['(check-sat)', '(exit)']
    return '\n'.join(lines) + '\n'


def arr_chain(n, sat):
    lines = ['(set-logic QF_AUFLIA)', '(declare-fun a () (Array Int Int))', '(declare-fun j () Int)']
    lines += ['(declare-fun i%d () Int)' % k for k in range(n)]
    t = 'a'
    for k in range(n):
        t = '(store %s i%d %d)' % (t, k, k + 1)
    lines.append('(define-fun b () (Array Int Int) %s)' % t)
    if sat:
        lines += ['(assert (= (select b j) (select a j)))', '(assert (not (= b a)))']
    else:
        lines.append('(assert (not (= (select b i%d) %d)))' % (n - 1, n))
    lines += ['(check-sat)', '(exit)']
    return '\n'.join(lines) + '\n'


def arr_swap(n, sat):
    lines = ['(set-logic QF_AUFLIA)', '(declare-fun a () (Array Int Int))', '(declare-fun x () Int)']
    idx = [str(k) for k in range(n)]
    if sat:
        idx[n // 2] = 'x'
    lines += ['(declare-fun v%d () Int)' % k for k in range(n)]
    first = second = 'a'
    for k in range(n):
        first = '(store %s %s v%d)' % (first, idx[k], k)
        second = '(store %s %s v%d)' % (second, idx[n - 1 - k], n - 1 - k)
    lines += ['(assert (not (= %s %s)))' % (first, second), '(check-sat)', '(exit)']
    return '\n'.join(lines) + '\n'


def generated(logic, out_dir, arith_seeds=3):
    os.makedirs(out_dir, exist_ok=True)
    files = []
    if logic == 'QF_LRA':
        texts = [('lra-dense-%d-%d' % (n, s), lra_dense(n, s)) for n in (30, 50, 70) for s in (1, 2)]
        texts += [('lra-clauses-%d-%d' % (n, s), lra_clauses(n, s)) for n in (10, 15, 20) for s in (1, 2)]
    elif logic == 'QF_BV':
        texts = [('bv-distrib-%d' % w, bv_distrib(w)) for w in (8, 12, 16)]
        texts += [('bv-arith-%d-%d' % (w, s), bv_arith(w, s)) for w in (16, 32, 64)
                  for s in range(1, arith_seeds + 1)]
    elif logic == 'QF_AUFLIA':
        texts = [('arr-chain-%d-%s' % (n, v), arr_chain(n, v == 'sat')) for n in (1000, 3000, 10000)
                 for v in ('sat', 'unsat')]
        texts += [('arr-swap-%d-%d' % (n, s), arr_swap(n, s == 1)) for n in (100, 300, 1000) for s in (0, 1)]
    else:
        texts = []
    for name, text in texts:
        path = os.path.join(out_dir, name + '.smt2')
        with open(path, 'w') as f:
            f.write(text)
        files.append(path)
    return files


# ---------------------------------------------------------------------------


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--driver', required=True)
    ap.add_argument('--z3', default='z3')
    ap.add_argument('--boolector', default='boolector')
    ap.add_argument('--logics', default='QF_LRA,QF_BV,QF_AX,QF_AUFLIA,QF_ABV,' + ABV_2023)
    ap.add_argument('-t', type=int, default=60)
    ap.add_argument('--t-2023', type=int, default=120, help='the limit of the %s row (at least -t)' % ABV_2023)
    ap.add_argument('--bv-modes', default='0,1,2')
    ap.add_argument('--bv-lazy', action='store_true')
    ap.add_argument('--bv-arith-seeds', type=int, default=3, help='seeds per width of the bv-arith family')
    ap.add_argument('--arr-modes', default='0,1', help='"theory.arr.mode" values, one tool each on array logics')
    ap.add_argument('--fp-modes', default='', help='"theory.fp.mode" values, one tool each on QF_FP')
    ap.add_argument('--no-generated', action='store_true')
    ap.add_argument('--keep', help='write the generated files here and keep them')
    ap.add_argument('--jobs', type=int, default=1, help='files checked side by side')
    ap.add_argument('--base-driver', help='an earlier driver run beside ours (tools "base-...")')
    a = ap.parse_args()
    if not shutil.which(a.z3):
        print('z3 not installed: nothing to compare')
        return 77
    btor = shutil.which(a.boolector) if a.boolector else None
    print('peers:', subprocess.run([a.z3, '--version'], capture_output=True, text=True).stdout.strip(),
          '/ boolector', 'absent' if not btor else
          subprocess.run([btor, '--version'], capture_output=True, text=True).stdout.strip())
    tmp = a.keep or tempfile.mkdtemp()
    checker = smt2_check.Checker(argparse.Namespace(driver=a.driver, z3=a.z3, t=a.t, refusals=None))
    wrong = 0
    summary = []
    try:
        for row in [l for l in a.logics.split(',') if l]:
            # The 2023 QF_ABV files are a row of their own, with a longer limit.
            logic = 'QF_ABV' if row == ABV_2023 else row
            limit = max(a.t, a.t_2023) if row == ABV_2023 else a.t
            seeds = smt2_check.shared_data('smtlib-seeds', logic)
            files = []
            if os.path.isdir(seeds) and row != ABV_2023:
                for root, _, names in os.walk(seeds):
                    files += [os.path.join(root, n) for n in sorted(names) if n.endswith('.smt2')]
            if row == ABV_2023:
                extra = smt2_check.shared_data('smtlib-2023-qfabv')
                if os.path.isdir(extra):
                    files += [os.path.join(extra, n) for n in sorted(os.listdir(extra)) if n.endswith('.smt2')]
            elif not a.no_generated:
                files += generated(logic, os.path.join(tmp, logic), a.bv_arith_seeds)
            # Where our time goes, under each file, on array and bit-vector rows.
            where = logic.startswith('QF_A') or 'BV' in logic
            if not files:
                continue
            ours = ['ours'] if 'BV' not in logic else ['ours-m%s' % m for m in a.bv_modes.split(',') if m]
            if logic.startswith('QF_A'):
                ours = ['ours-a%s' % m for m in a.arr_modes.split(',') if m]
            if logic == 'QF_FP':
                ours += ['ours-f%s' % m for m in a.fp_modes.split(',') if m]
            if 'BV' in logic and a.bv_lazy:
                ours += ['ours-lazy-m%s' % m for m in a.bv_modes.split(',') if m]
            peers = ['z3'] + (['boolector'] if btor and 'BV' in logic else [])
            base = ['base' + t[len('ours'):] for t in ours] if a.base_driver else []
            tools = ours + base + peers
            stats = {t: [0, 0.0] for t in tools}
            print('\n%s: %d files, limit %d s' % (row, len(files), limit))
            print('%-44s' % 'file' + ''.join('%18s' % t for t in tools))
            def one(path):
                text = open(path, errors='replace').read()
                known = smt2_check.folder_status(path) or smt2_check.status_of(text)
                verdicts = {}
                times = {}
                row = []
                inner = []
                for tool in tools:
                    if tool.startswith('ours') or tool.startswith('base'):
                        argv = [a.driver if tool.startswith('ours') else a.base_driver, '-m', '-t', str(limit)]
                        # The options by the tool's kind, the same for both drivers.
                        kind = 'ours' + tool[len('base'):] if tool.startswith('base') else tool
                        if kind.startswith('ours-lazy-m'):
                            argv += ['-s', '-o', 'theory.bv.eager=false',
                                     '-o', 'theory.bv.bit_blast_mode=' + kind[len('ours-lazy-m'):]]
                        elif kind.startswith('ours-a'):
                            argv += ['-o', 'theory.arr.mode=' + kind[len('ours-a'):]]
                        elif kind.startswith('ours-f'):
                            argv += ['-o', 'theory.fp.mode=' + kind[len('ours-f'):]]
                        elif kind != 'ours':
                            argv += ['-o', 'theory.bv.bit_blast_mode=' + kind[len('ours-m'):]]
                        if where and '-s' not in argv:
                            argv.append('-s')
                        t, rc, out, err = timed(argv + [path], limit)
                        # Killed past the limit (the driver counts CPU time): no answer, not an error.
                        v = 'timeout' if rc is None else first_verdict(out) if rc == 0 else 'error'
                        if kind.startswith('ours-lazy-m') and rc == 0:
                            figures = inner_stats(err)
                            if figures:
                                inner.append('    %s inner engine: %s' % (tool, figures))
                        if where and rc == 0 and tool.startswith('ours'):
                            figures = time_figures(err)
                            if figures:
                                inner.append('    %s time: %s' % (tool, figures))
                    elif tool == 'z3':
                        # z3's own limit is wall-clock time: the CPU limit binds.
                        t, rc, out, err = timed([a.z3, '-T:%d' % (smt2_check.WALL_FACTOR * limit), path], limit)
                        v = first_verdict(out)
                    else:
                        t, rc, out, err = timed([btor, '-t', str(3 * limit), path], limit)
                        v = first_verdict(out)
                    verdicts[tool] = (v, out)
                    solved = v in ('sat', 'unsat') and t <= limit
                    times[tool] = (solved, t if solved else 2 * limit)
                    row.append('%7s %8.2fs ' % (v, t))
                # The earlier driver does not vote: its answers are judged like ours.
                decided = {v for k, (v, _) in verdicts.items() if v in ('sat', 'unsat') and k not in base}
                truth = known if known in ('sat', 'unsat') else (decided.pop() if len(decided) == 1 else None)
                bad_ours = []
                notes = []
                before = []
                for tool in ours + base:
                    v, out = verdicts[tool]
                    bad = bad_ours if tool in ours else before
                    if v == 'error':
                        bad.append('%s error' % tool)
                    if v not in ('sat', 'unsat'):
                        continue
                    if truth and v != truth:
                        bad.append('%s says %s, the answer is %s' % (tool, v, truth))
                    for p in peers:
                        pv = verdicts[p][0]
                        if pv in ('sat', 'unsat') and pv != v:
                            bad.append('%s says %s, %s %s' % (tool, v, p, pv))
                    if v == 'sat':
                        pairs = out.splitlines()[1:]
                        z3_says = checker.model_verdict(text, pairs)
                        if z3_says == 'unsat':
                            bad.append('%s: z3 rejects the model' % tool)
                        evaluated = False
                        try:
                            ok, why = smt2_eval.evaluate_script(text, pairs)
                            evaluated = ok
                            if not ok:
                                bad.append('%s: %s' % (tool, why))
                        except smt2_eval.Unsupported as e:
                            # Abstract values of declared sorts are left to z3, as the checker does.
                            if smt2_check.logic_of(text) in smt2_check.EVALUATED_LOGICS:
                                bad.append('%s: model not evaluable: %s' % (tool, e))
                        if z3_says != 'sat' and z3_says != 'unsat':
                            # z3 could not decide the pinned script in the limit (long
                            # store chains): the model stands on our evaluator alone.
                            if evaluated:
                                notes.append('%s: model confirmed by our evaluator, z3 %s on it' % (tool, z3_says))
                            else:
                                bad.append('%s: model unchecked (z3 %s)' % (tool, z3_says))
                name = os.path.relpath(path, seeds) if path.startswith(seeds) else os.path.basename(path)
                bad = bad_ours
                line = '%-44s' % name[-44:] + ''.join(row) + ('WRONG: ' + '; '.join(bad) if bad else '')
                if before:
                    line += '  (before: ' + '; '.join(before) + ')'
                return times, bad, '\n'.join([line] + ['    ' + n for n in notes] + inner)

            # Files run side by side (--jobs); each tool keeps its own limit.
            with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, a.jobs)) as pool:
                for times, bad, line in pool.map(one, sorted(files)):
                    for tool, (solved, t) in times.items():
                        stats[tool][0] += solved
                        stats[tool][1] += t
                    if bad:
                        wrong += 1
                    print(line)
                    sys.stdout.flush()
            print('%s summary (%d files):' % (row, len(files)))
            for tool in tools:
                ratio = stats[tool][1] / stats['z3'][1] if stats['z3'][1] > 0 else 0.0
                line = '  %-12s solved %3d/%d  PAR-2 %9.2f s  ratio to z3 %6.2f' % (
                    tool, stats[tool][0], len(files), stats[tool][1], ratio)
                was = 'base' + tool[len('ours'):]
                if tool.startswith('ours') and was in stats and stats[was][1] > 0:
                    line += '  ratio to %s %6.2f' % (was, stats[tool][1] / stats[was][1])
                if tool.startswith('ours-lazy-m'):
                    eager = 'ours-m' + tool[len('ours-lazy-m'):]
                    # Array logics run no eager tool of that name.
                    if eager in stats and stats[eager][1] > 0:
                        line += '  ratio to %s %6.2f' % (eager, stats[tool][1] / stats[eager][1])
                print(line)
                summary.append('%-11s %s' % (row, line.strip()))
        print('\nall logics:')
        for line in summary:
            print('  ' + line)
        if wrong:
            print('%d files with a wrong answer' % wrong)
            return 1
        print('every answer right')
        return 0
    finally:
        if not a.keep:
            shutil.rmtree(tmp)


if __name__ == '__main__':
    sys.exit(main())
