#!/usr/bin/env python3
"""Checks zolv_script_driver's answers on incremental scripts by z3.

Each check of a script (the assertions in force and, for a check under
assumptions, the assumptions) is given to z3: an unsat answer must not be
sat for z3, the unsatisfiable assumptions named must be unsatisfiable with
the assertions for z3 (and, under unsat_core_generation=1, the unsat core's
formulas with the assumptions), and after sat every value the driver printed (the
queries and the model iterator's pairs) is asserted with the assertions, all
together, and z3 must not find them unsatisfiable. Under "interpolation"
every interpolant (of the formulas asserted in group 0 against the others)
must follow from group 0, contradict the others and name only what both
share. A refused model or interpolant passes only with a documented
message. A driver that runs past its limit (a hang), fails, or answers
unknown where z3 decides is a failure.

  zolv_script_check.py --driver D [--z3 Z] [-t SECONDS] [-o NAME=VALUE]... SCRIPTS...

Each line "# OPTIONS: NAME=VALUE ..." of a script is a run of it with those options
(added to -o); "# REFUSES: MESSAGE" names one more refusal it may meet,
"# REFUSES: nothing" accepts no refusal at all; "# LIMIT: SECONDS" lowers
the per-check limit for the script; a line "G 0" or "G 1" puts the formulas
asserted next into that interpolation group (1 at the start).
  zolv_script_check.py --driver D --random N [--deep M] [--seed S] [--logics L,...] [--every-set]

--random writes N random scripts for each logic (declarations, assertions
in two interpolation groups, push and pop, checks, checks under
assumptions, model queries of subterms) and checks each under every
option set of OPTION_SETS in turn (--every-set: under each of them, with
the -o options after the set's own); the seed
is --seed, else QORVY_TEST_SEED, else fixed. --deep adds M scripts per
logic (default N/2, at least 1) that walk up to 6 points deep with a check
after every pop and new assertions after most of them.

Ends with "N passed, N failed, N models refused" and exit status 1 when anything failed.
"""
import argparse
import atexit
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import batch_driver  # noqa: E402
import smt2_mix_gen  # noqa: E402

# The model refusal the interface documents ("never a wrong model").
REFUSAL = 'no model of the arrays could be built'

# The interpolants the interface documents it cannot give: an array lemma
# with an AB-mixed atom, and an ie-local part over array lemmas that the
# equality splits cannot close.
ITP_LIMITS = ('arr: no interpolant for an array lemma ', 'arr: no interpolant of a part over array lemmas (')

# Options that must not change any answer.
OPTION_SETS = [
    [],
    ['shallow_incrementality=true', 'preprocessor.free_input_propagation=true', 'preprocessor.simplification=7'],
    ['preprocessor.simplification=0', 'preprocessor.toplevel_propagation=false', 'theory.arr.mode=1',
     'dpll.branching_initial_phase=2'],
    ['theory.bv.eager=false', 'theory.bv.bit_blast_mode=1', 'theory.arr.mode=1',
     'theory.la.laz_cuts_from_proofs_mode=0', 'theory.la.laz_equality_elimination=false'],
    # "sibling": the driver's second environment over the same term
    # manager runs the script beside the first one (-s).
    ['dpll.preprocessor.mode=1', 'sibling'],
    ['dpll.preprocessor.mode=2'],
    # Cores need the lazy bit-vector and floating-point procedures.
    ['unsat_core_generation=1', 'theory.bv.eager=false', 'theory.fp.mode=0'],
    # And so do interpolants (of the groups of the scripts' G lines).
    ['interpolation=true', 'theory.bv.eager=false', 'theory.fp.mode=0'],
]


def run(argv, timeout, stdin=None):
    try:
        p = subprocess.run(argv, input=stdin, capture_output=True, text=True, timeout=timeout)
        return p.returncode, p.stdout, p.stderr
    except subprocess.TimeoutExpired:
        return None, '', 'timeout'


TOKEN = re.compile(r'\s+|;[^\n]*|\|[^|]*\||"(?:[^"]|"")*"|[()]|[^\s()|";]+')


def sexprs(text):
    """The s-expressions of a text: nested lists of atoms (comments dropped)."""
    stack = [[]]
    for t in TOKEN.findall(text):
        if t.isspace() or t.startswith(';'):
            continue
        if t == '(':
            stack.append([])
        elif t == ')':
            done = stack.pop()
            stack[-1].append(done)
        else:
            stack[-1].append(t)
    return stack[0]


def top_level(text):
    """The texts of the top-level s-expressions of a text."""
    out, depth, start = [], 0, 0
    for m in TOKEN.finditer(text):
        t = m.group(0)
        if t == '(':
            if depth == 0:
                start = m.start()
            depth += 1
        elif t == ')':
            depth -= 1
            if depth == 0:
                out.append(text[start:m.end()])
    return out


def bottom_up(e, leaf, node):
    """node(list, results of its items) over the s-expression, items first;
    a walk of its own, so that terms nested deeper than Python's recursion
    limit (interpolants with thousands of lets) are read too."""
    results, stack = [], [(e, False)]
    while stack:
        n, expanded = stack.pop()
        if not isinstance(n, list):
            results.append(leaf(n))
        elif not expanded:
            stack.append((n, True))
            stack.extend((x, False) for x in reversed(n))
        else:
            k = len(results) - len(n)
            items = results[k:]
            del results[k:]
            results.append(node(n, items))
    return results[0]


def fixed_zeros(e):
    """The s-expression with fp.min and fp.max fixed on zeros of opposite
    signs as zolv fixes them (min -0, max +0); SMT-LIB, and z3, leave that
    choice open, so an unsat that rests on it would read as wrong."""
    def node(_, e):
        if len(e) == 3 and e[0] in ('fp.min', 'fp.max'):
            neg, pos = ('|.x|', '|.y|') if e[0] == 'fp.min' else ('|.y|', '|.x|')
            return ['let', [['|.x|', e[1]], ['|.y|', e[2]]],
                    ['ite', ['and', ['fp.isZero', '|.x|'], ['fp.isZero', '|.y|']],
                     ['ite', ['fp.isNegative', '|.x|'], neg, pos], [e[0], '|.x|', '|.y|']]]
        return e
    return bottom_up(e, lambda x: x, node)


def without_divisible(e):
    """The s-expression with ((_ divisible k) x) as (= (mod x k) 0): z3 4.8
    reads no divisible, and integer interpolants bring it."""
    def node(_, e):
        if (len(e) == 2 and isinstance(e[0], list) and len(e[0]) == 3 and e[0][0] == '_'
                and e[0][1] == 'divisible'):
            return ['=', ['mod', e[1], e[0][2]], '0']
        return e
    return bottom_up(e, lambda x: x, node)


def text_of(e):
    return bottom_up(e, lambda x: x, lambda _, items: '(%s)' % ' '.join(items))


ARITH = re.compile(r'\b(Int|Real)\b')


class Z3:
    """z3 asked question after question: one process for each set of z3's
    options, (reset) before each question and an echoed marker after it,
    so that the answers read are that question's alone (a process per
    question cost more than the questions). A question past its limit
    kills the process, which the next question starts again. A text that
    is not a plain list of declarations and assertions (commands that
    would outlive the reset, or brackets that would swallow the marker),
    and a question the process dies on, is asked of a process of its own."""

    COMMANDS = ('declare-fun', 'declare-const', 'declare-sort', 'define-fun', 'define-sort', 'assert', 'check-sat')

    def __init__(self, program):
        self.program = program
        self.procs = {}
        self.asked = 0
        atexit.register(self.close)

    def close(self):
        for p in self.procs.values():
            self.stop(p)
        self.procs = {}

    @staticmethod
    def stop(p):
        try:
            p.kill()
        except OSError:
            pass
        p.wait()

    def plain(self, script):
        if ''.join(TOKEN.findall(script)) != script:
            return False
        depth = 0
        for t in TOKEN.findall(script):
            if t == '(':
                depth += 1
            elif t == ')':
                depth -= 1
                if depth < 0:
                    return False
            elif depth == 0 and not t.isspace() and not t.startswith(';'):
                return False
        return depth == 0 and all(e and e[0] in self.COMMANDS for e in sexprs(script))

    def lines(self, script, seconds, options=()):
        """z3's output lines on the script, [] past the limit."""
        if not self.plain(script):
            return self.alone(script, seconds, options)
        key = tuple(options)
        p = self.procs.get(key)
        if p is None:
            p = subprocess.Popen([self.program, '-in'] + list(options), stdin=subprocess.PIPE,
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            os.set_blocking(p.stdin.fileno(), False)
            self.procs[key] = p
        self.asked += 1
        marker = '@@answered %d' % self.asked
        data = ('(reset)\n(set-option :timeout %d)\n%s\n(echo "%s")\n'
                % (max(1, int(seconds)) * 1000, script, marker)).encode()
        tail = ('\n%s\n' % marker).encode()
        how, out, _ = batch_driver.exchange(p, data, time.monotonic() + seconds + 10,
                                            lambda out: (b'\n' + out).endswith(tail))
        if how == 'late':
            # A hang: the process goes, the answer is none.
            self.stop(p)
            del self.procs[key]
            return []
        if how == 'done':
            return out.decode(errors='replace').splitlines()[:-1]
        # The process died on the question: asked again of one of its own.
        self.stop(p)
        del self.procs[key]
        return self.alone(script, seconds, options)

    def alone(self, script, seconds, options):
        _, out, _ = run([self.program, '-in', '-T:%d' % max(1, int(seconds))] + list(options), seconds + 10,
                        stdin=script)
        return out.splitlines()


def z3_verdict(z3, script, limit):
    if 'fp.min' in script or 'fp.max' in script:
        script = '\n'.join(text_of(fixed_zeros(e)) for e in sexprs(script))
    if 'divisible' in script:
        script = '\n'.join(text_of(without_divisible(e)) for e in sexprs(script))

    def ask(seconds, options=()):
        lines = [l.strip() for l in z3.lines(script, seconds, options) if l.strip()]
        if any(l.startswith('(error') for l in lines):
            return 'error: ' + ' '.join(l for l in lines if l.startswith('(error'))[:300]
        for l in lines:
            if l in ('sat', 'unsat'):
                return l
        return 'unknown'

    if not ARITH.search(script) or limit <= 10:
        return ask(limit)
    # z3's default arithmetic takes seconds, or gives up, on some small
    # integer problems its older arithmetic solver decides at once: a short
    # try of the default, then the older solver, then the default again.
    v = ask(5)
    if v == 'unknown':
        v = ask(limit, ['smt.arith.solver=2'])
    if v == 'unknown':
        v = ask(limit)
    return v


def literal(l):
    return '(not %s)' % l[1:] if l.startswith('-') else l


def items(text):
    """The assumptions of an S line or a core line as the driver reads them:
    names and parenthesised terms, each with an optional leading '-'."""
    out, i = [], 0
    while i < len(text):
        if text[i].isspace():
            i += 1
            continue
        start = i
        if text[i] == '-':
            i += 1
        if i < len(text) and text[i] == '(':
            depth = 0
            while i < len(text):
                depth += {'(': 1, ')': -1}.get(text[i], 0)
                i += 1
                if depth == 0:
                    break
        else:
            while i < len(text) and not text[i].isspace():
                i += 1
        out.append(text[start:i])
    return out


class States:
    """The checks of a script, each as the SMT-LIB text in force there."""

    def __init__(self, lines):
        self.checks = []
        # Each check's assertions of interpolation group 0 (A) and of the
        # other (B): a pop drops formulas, never the group chosen last.
        self.parts = []
        decls, frames, group = [], [[]], 1
        for line in lines:
            if not line:
                continue
            c, rest = line[0], line[2:]
            if c == 'D':
                # A name declared again (after a pop, or twice) is declared
                # once.
                for d in top_level(rest):
                    if d not in decls:
                        decls.append(d)
            elif c == 'A':
                frames[-1].append((group, '(assert %s)' % rest))
            elif c == 'G':
                group = int(rest)
            elif c == 'P':
                frames.append([])
            elif c == 'O':
                frames.pop()
            elif c in 'CS':
                lits = items(rest.split('|')[0]) if c == 'S' else []
                base = decls + [a for f in frames for _, a in f]
                self.checks.append((base, lits))
                self.parts.append(([a for f in frames for g, a in f if g == 0],
                                   [a for f in frames for g, a in f if g != 0]))


class Check:
    def __init__(self, a):
        self.a = a
        self.passed = self.failed = 0
        # Models refused with a documented message: they pass, but a change
        # that refuses more models than before shows here.
        self.refused = 0
        self.z3 = shutil.which(a.z3) if a.z3 else None
        self.peer = Z3(self.z3) if self.z3 else None
        self.driver = batch_driver.Driver(a.driver, self.result)
        self.asked = {}

    def result(self, ok, what):
        if ok:
            self.passed += 1
        else:
            self.failed += 1
            print('FAIL', what)
            sys.stdout.flush()

    def ask(self, cmds):
        # The runs of a script under its option sets ask z3 the same
        # questions: each is asked once (z3 takes seconds on some of them).
        script = '\n'.join(cmds + ['(check-sat)'])
        if script not in self.asked:
            self.asked[script] = z3_verdict(self.peer, script, self.a.z3_t)
        return self.asked[script]

    def script(self, path, options, text=None):
        name = '%s [%s]' % (path, ' '.join(options) or 'defaults')
        if text is None:
            with open(path) as f:
                text = f.read()
        lines = text.splitlines()
        # Each "# OPTIONS: NAME=VALUE ..." line is a run with those options.
        runs = [l[len('# OPTIONS:'):].split() for l in lines if l.startswith('# OPTIONS:')]
        if len(runs) > 1:
            for r in runs:
                self.run_script(path, options + r, lines)
            return
        self.run_script(path, options + (runs[0] if runs else []), lines)

    def run_script(self, path, options, lines):
        name = '%s [%s]' % (path, ' '.join(options) or 'defaults')
        # A "# REFUSES: MESSAGE" line names one more refusal the script may
        # meet (a model the store cannot replay): refused, never wrong.
        self.refusals = (REFUSAL,) + tuple(l[len('# REFUSES:'):].strip() for l in lines
                                           if l.startswith('# REFUSES:'))
        # "# REFUSES: nothing": every model of the script is built (a case
        # whose refusal was the fault).
        if 'nothing' in self.refusals:
            self.refusals = ()
        # "# LIMIT: SECONDS": a lower per-check limit (a check that once ran
        # far longer fails by it).
        limit = self.a.t
        for l in lines:
            if l.startswith('# LIMIT:'):
                limit = min(limit, float(l[len('# LIMIT:'):]))
        lines = [l for l in lines if not l.startswith('#')]
        st = States(lines)
        states = st.checks
        argv = ['-t', str(limit)]
        for o in options:
            # Cores come with the driver's own flag (after the model option).
            if o == 'unsat_core_generation=1':
                argv.append('-c')
            elif o == 'sibling':
                argv.append('-s')
            else:
                argv += ['-o', o]
        # A check the driver's own limit does not stop in time is a hang.
        rc, out, err = self.driver.run(argv + [path], limit * (len(states) + 1) * 3 + 30)
        if rc is None:
            self.result(False, '%s: no answer within the limit (hang)' % name)
            return
        blocks, cur = [], []
        for l in out.splitlines():
            if l.startswith('error: '):
                self.result(False, '%s: %s' % (name, l))
                return
            cur.append(l)
            if l == 'end':
                blocks.append(cur)
                cur = []
        if rc != 0 or len(blocks) != len(states):
            self.result(False, '%s: exit %s after %d of %d checks: %s' % (name, rc, len(blocks), len(states),
                                                                           (err or out)[-300:]))
            return
        for k, (block, (base, lits)) in enumerate(zip(blocks, states)):
            self.answer('%s check %d' % (name, k + 1), block, base, [literal(l) for l in lits], st.parts[k])

    NAME = re.compile(r'\(declare-fun (\S+)')

    def interpolant(self, name, text, base, parts):
        """A implies the interpolant, which is unsatisfiable with B, and
        names only constants and functions that A and B share."""
        decls = [c for c in base if not c.startswith('(assert ')]
        a, b = parts
        # As for an unsat verdict: z3 must not find a model (it gives up
        # on some is_int problems that follow at once).
        za = self.ask(decls + a + ['(assert (not %s))' % text])
        self.result(za != 'sat' and not za.startswith('error'),
                    '%s: the assertions of A do not imply the interpolant %s (z3 %s)' % (name, text, za))
        zb = self.ask(decls + b + ['(assert %s)' % text])
        self.result(zb != 'sat' and not zb.startswith('error'),
                    '%s: the interpolant %s is satisfiable with B (z3 %s)' % (name, text, zb))
        declared = set(n for d in decls for n in self.NAME.findall(d))
        atoms = lambda xs: set(t for x in xs for t in TOKEN.findall(x))
        shared = atoms(a) & atoms(b)
        alien = sorted(t for t in atoms([text]) & declared if t not in shared)
        self.result(not alien, '%s: the interpolant %s names %s, not shared by A and B' % (name, text, alien))

    def answer(self, name, block, base, assumed, parts=([], [])):
        verdict = block[0]
        asserted = base + ['(assert %s)' % l for l in assumed]
        if verdict == 'unsat':
            if self.z3:
                zv = self.ask(asserted)
                self.result(zv != 'sat' and not zv.startswith('error'), '%s: unsat, z3 %s' % (name, zv))
            for l in block:
                if l.startswith('interpolant ') and self.z3:
                    self.interpolant(name, l[len('interpolant '):], base, parts)
            for r in [l for l in block if l.startswith('refused')]:
                self.result(r.startswith(tuple('refused interpolant: ' + m for m in ITP_LIMITS)), '%s: %s' % (name, r))
            if 'formulas' in block and self.z3:
                # The core's formulas alone (with the declarations) are unsat.
                fml = block[block.index('formulas') + 1:]
                fml = [l for l in fml if l.startswith('(assert ')]
                decls = [c for c in base if not c.startswith('(assert ')]
                zv = self.ask(decls + fml + ['(assert %s)' % l for l in assumed])
                self.result(zv != 'sat' and not zv.startswith('error'), '%s: the unsat core is satisfiable (z3 %s)' % (name, zv))
            core = [l for l in block if l.startswith('core')]
            if assumed and self.z3:
                if not core:
                    self.result(False, '%s: no unsatisfiable assumptions: %s' % (name, block))
                    return
                lits = [literal(l) for l in items(core[0][len('core'):])]
                zv = self.ask(base + ['(assert %s)' % l for l in lits])
                self.result(zv != 'sat' and not zv.startswith('error'),
                            '%s: the unsatisfiable assumptions %s are satisfiable (z3 %s)' % (name, lits, zv))
            return
        if verdict == 'unknown assumptions can only be literals' and self.z3:
            # Documented for a term that folds to true or false (no atom
            # is left): one of the assumptions must be constant for z3.
            decls = [c for c in base if not c.startswith('(assert ')]
            folded = [l for l in assumed
                      if self.ask(decls + ['(assert %s)' % l]) == 'unsat'
                      or self.ask(decls + ['(assert (not %s))' % l]) == 'unsat']
            self.result(folded, '%s: %s, but no assumption is constant for z3: %s' % (name, verdict, assumed))
            return
        if verdict.startswith('unknown'):
            # Unknown passes only where z3 cannot decide either.
            zv = self.ask(asserted) if self.z3 else 'unknown'
            self.result(zv == 'unknown', '%s: %s where z3 answers %s' % (name, verdict, zv))
            return
        if verdict != 'sat':
            self.result(False, '%s: no verdict: %s' % (name, block[:3]))
            return
        refused = [l for l in block if l.startswith('refused')]
        self.refused += len(refused)
        for r in refused:
            ok = r[len('refused '):].startswith(getattr(self, 'refusals', (REFUSAL,)))
            self.result(ok, '%s: %s' % (name, r))
            if ok:
                # Named, so that a refusal z3 shows needless can be found.
                print('REFUSED %s: %s' % (name, r))
        if not self.z3:
            return
        decls = ['(declare-fun |%s| () %s)' % tuple(l.split(' ', 2)[1:]) for l in block if l.startswith('sort ')]
        by_sort = {}
        for l in block:
            if l.startswith('sort '):
                _, v, s = l.split(' ', 2)
                by_sort.setdefault(s, []).append('|%s|' % v)
        decls += ['(assert (distinct %s))' % ' '.join(vs) for vs in by_sort.values() if len(vs) > 1]
        pairs = [re.sub(r'(@[A-Za-z0-9_]+)', r'|\1|', l) for l in block if l.startswith('(= ')]
        zm = None
        if pairs:
            zm = self.ask(asserted + decls + ['(assert %s)' % p for p in pairs])
            self.result(zm != 'unsat' and not zm.startswith('error'),
                        '%s: z3 %s on the values handed out with the formulas' % (name, zm))
        # Values z3 finds consistent with the formulas make them sat; the
        # formulas alone are asked only otherwise (z3 takes seconds on some
        # of those questions over float arrays).
        if zm != 'sat':
            zv = self.ask(asserted)
            self.result(zv != 'unsat' and not zv.startswith('error'), '%s: sat, z3 %s' % (name, zv))


# -- random scripts -----------------------------------------------------------

# QF_BV_WIDE: words of 1, 8, 64 and 65 bits (shifts by the width and past
# it, constants past 2^63) and byte memories over 64-bit addresses. QF_ABV
# has such a memory too, QF_LIRA arrays of Int to Real, QF_AUFLIA arithmetic
# over reads; QF_AUFBV functions of words and of word arrays, and arrays of
# word arrays; QF_AUFLIRA arrays of Int to Int, Int to Real and Real to Real
# side by side, with functions of Int and Real arrays.
LOGICS = ['QF_UF', 'QF_LRA', 'QF_LIA', 'QF_UFLIA', 'QF_AX', 'QF_BV', 'QF_ABV', 'QF_AUFLIA', 'QF_FP',
          'QF_LIRA', 'QF_BV_WIDE', 'QF_AUFBV', 'QF_AUFLIRA']


class Gen(smt2_mix_gen.Gen):
    """The SMT-LIB generator's terms without :named (a term string has no
    names), with uninterpreted sorts and floating point beside."""

    def __init__(self, r):
        super().__init__(r)
        self.counter = 0
        self.ints, self.reals, self.arrays, self.ifuns, self.rfuns = [], [], [], [], []
        self.widths, self.bvs, self.bvarrays, self.bvfuns, self.bools = [], {}, {}, {}, []
        self.idxw = 4
        self.us, self.ufuns, self.uarrays, self.fps = [], [], [], []
        # Arrays of Int to arrays of Int to Int.
        self.aarrays = []
        self.divmod = False
        # The index width of each memory's words where it is not idxw.
        self.idxws = {}
        # Arrays of Int to Real, of Real to Real, of floats to floats.
        self.rarrays, self.rrarrays, self.fparrays = [], [], []
        # Functions of arrays: of Int arrays to Int, of U arrays to E, of
        # Int-to-Real arrays to Real.
        self.afuns, self.uafuns, self.rafuns = [], [], []
        # Functions of arrays of 4-bit words by the width they give, and
        # arrays of arrays of 4-bit words.
        self.bvafuns, self.bvaarrays = {}, []

    def const(self, sort, value):
        return '((as const %s) %s)' % (sort, value)

    # Indices past 2^63 and 2^64: an index folded in machine words meets
    # another there.
    BIG_INDICES = ['9223372036854775808', '(- 9223372036854775809)', '18446744073709551616',
                   '18446744073709551617', '(- 18446744073709551616)']

    def array(self, d):
        r = self.r
        if self.aarrays and d > 0 and r.random() < 0.2:
            return '(select %s %s)' % (self.aarray(d - 1), self.integer(0))
        if self.afuns and d > 0 and r.random() < 0.1:
            # Stores at indices past 2^63 beside small ones.
            return '(store %s %s %s)' % (self.array(d - 1), self.pick(self.BIG_INDICES + ['0', '1']),
                                         self.element(d - 1))
        return super().array(d)

    def aarray(self, d):
        r = self.r
        if d > 0 and r.random() < 0.5:
            return '(store %s %s %s)' % (self.aarray(d - 1), self.integer(0), self.array(d - 1))
        if d > 0 and self.afuns and r.random() < 0.15:
            return self.const('(Array Int (Array Int Int))', self.array(d - 1))
        return self.pick(self.aarrays)

    def atom(self, d):
        r = self.r
        if self.aarrays and r.random() < 0.1:
            return '(= %s %s)' % (self.aarray(d), self.aarray(d))
        if self.rarrays and r.random() < 0.08:
            return '(= %s %s)' % (self.rarray(d), self.rarray(d))
        if self.rrarrays and r.random() < 0.08:
            return '(= %s %s)' % (self.rrarray(d), self.rrarray(d))
        if self.fparrays and r.random() < 0.08:
            return '(= %s %s)' % (self.fparray(d), self.fparray(d))
        if self.bvaarrays and r.random() < 0.08:
            return '(= %s %s)' % (self.bvaarray(d), self.bvaarray(d))
        if self.us and r.random() < 0.6:
            if self.uarrays and r.random() < 0.5:
                return self.pick(['(= %s %s)' % (self.uarray(d), self.uarray(d)),
                                  '(= (select %s %s) %s)' % (self.uarray(d), self.uterm(0), self.eterm(d))])
            return '(%s %s %s)' % (self.pick(['=', 'distinct']), self.uterm(d), self.uterm(d))
        if self.fps and r.random() < 0.7:
            op = self.pick(['fp.lt', 'fp.leq', 'fp.eq', '=', 'fp.gt'])
            if r.random() < 0.15:
                return '(%s %s)' % (self.pick(['fp.isNaN', 'fp.isZero', 'fp.isNegative', 'fp.isInfinite']), self.fp(d))
            return '(%s %s %s)' % (op, self.fp(d), self.fp(d))
        return super().atom(d)

    # Divisors past 2^31 and 2^63 as well: a quotient or a remainder folded
    # in machine words is wrong there.
    DIVISORS = ['2', '3', '7', '(- 2)', '(- 5)', '4294967296', '(- 2147483649)', '9223372036854775808',
                '(- 18446744073709551617)']

    def integer(self, d):
        if not self.ints:
            return self.int_const()
        if self.divmod and d > 0 and self.r.random() < 0.15:
            return '(%s %s %s)' % (self.pick(['div', 'mod']), self.integer(d - 1), self.pick(self.DIVISORS))
        # Arithmetic over reads, and reads at indices over reads.
        if self.arrays and d > 0 and self.r.random() < 0.08:
            return '(select %s %s)' % (self.array(d - 1), self.integer(d - 1))
        if self.afuns and d > 0 and self.r.random() < 0.06:
            return '(%s %s)' % (self.pick(self.afuns), self.array(d - 1))
        if self.afuns and d > 0 and self.r.random() < 0.04:
            return '(select %s %s)' % (self.array(d - 1), self.pick(self.BIG_INDICES))
        return super().integer(d)

    def rarray(self, d):
        if d > 0 and self.r.random() < 0.5:
            return '(store %s %s %s)' % (self.rarray(d - 1), self.integer(0), self.real(d - 1))
        if d > 0 and self.r.random() < 0.1:
            return self.const('(Array Int Real)', self.real(d - 1))
        return self.pick(self.rarrays)

    # Reals whose numerators or denominators pass 2^64 and 2^127: a value
    # or a bound kept in machine words is wrong there.
    HUGE_REALS = ['(/ 340282366920938463463374607431768211457 3)', '170141183460469231731687303715884105727.5',
                  '(- 1267650600228229401496703205376.25)', '(/ (- 36893488147419103233) 36893488147419103232)',
                  '(/ 1 340282366920938463463374607431768211456)', '0.000000000000000000000000000000000000011']

    def real(self, d):
        if self.r.random() < 0.03:
            return self.pick(self.HUGE_REALS)
        if self.rarrays and d > 0 and self.r.random() < 0.1:
            return '(select %s %s)' % (self.rarray(d - 1), self.integer(d - 1))
        if self.rrarrays and d > 0 and self.r.random() < 0.12:
            return '(select %s %s)' % (self.rrarray(d - 1), self.real(d - 1))
        if self.rafuns and d > 0 and self.r.random() < 0.06:
            return '(%s %s)' % (self.pick(self.rafuns), self.rarray(d - 1))
        return super().real(d)

    def rrarray(self, d):
        if d > 0 and self.r.random() < 0.5:
            return '(store %s %s %s)' % (self.rrarray(d - 1), self.real(0), self.real(d - 1))
        if d > 0 and self.r.random() < 0.1:
            return self.const('(Array Real Real)', self.real(d - 1))
        return self.pick(self.rrarrays)

    def fparray(self, d):
        if d > 0 and self.r.random() < 0.5:
            return '(store %s %s %s)' % (self.fparray(d - 1), self.fp(0), self.fp(d - 1))
        if d > 0 and self.r.random() < 0.1:
            return self.const('(Array (_ FloatingPoint 3 5) (_ FloatingPoint 3 5))', self.fp(d - 1))
        return self.pick(self.fparrays)

    # Floats rounded from numbers past 2^31, 2^63 and below 2^-127: an
    # overflow to infinity, the largest finite value, a zero or the least
    # subnormal, each by its rounding mode.
    FP_ROUNDED = ['((_ to_fp 3 5) RNE 4294967297)', '((_ to_fp 3 5) RTZ (- 9223372036854775809))',
                  '((_ to_fp 3 5) RTP (/ 1 340282366920938463463374607431768211456))',
                  '((_ to_fp 3 5) RTN (- 2147483648.5))', '((_ to_fp 3 5) RNA 18446744073709551617.0)',
                  '((_ to_fp 3 5) RTN (/ 1 340282366920938463463374607431768211456))']

    def index(self, w, d):
        iw = self.idxws.get(w, self.idxw)
        if iw != 64 or self.idxw == 64:
            if iw >= 64 and self.r.random() < 0.2:
                # Just past 2^63, or past 2^64 in 65 bits.
                return '(_ bv%d %d)' % (self.pick([1 << 63, (1 << 63) + 1, (1 << iw) - 2, 1 << (iw - 1)]), iw)
            return self.bv(iw, d)
        # 64-bit addresses from the words at hand and constants past 2^63.
        k = self.r.randrange(4)
        if k == 0:
            return self.bv_const(64)
        if k == 1:
            return '((_ zero_extend 56) %s)' % self.bv(8, d)
        if k == 2:
            return '(concat %s %s)' % (self.bv_const(56), self.bv(8, d))
        return '(bvadd %s ((_ zero_extend 56) %s))' % (self.bv_const(64), self.bv(8, d))

    def uterm(self, d):
        if d > 0 and self.ufuns and self.r.random() < 0.4:
            return '(%s %s)' % (self.pick(self.ufuns), self.uterm(d - 1))
        if d > 0 and self.r.random() < 0.1:
            return '(ite %s %s %s)' % (self.atom(d - 1), self.uterm(d - 1), self.uterm(d - 1))
        return self.pick(self.us)

    def eterm(self, d):
        if d > 0 and self.uarrays and self.r.random() < 0.4:
            return '(select %s %s)' % (self.uarray(d - 1), self.uterm(0))
        if d > 0 and self.uafuns and self.r.random() < 0.15:
            return '(%s %s)' % (self.pick(self.uafuns), self.uarray(d - 1))
        return self.pick(self.es)

    def uarray(self, d):
        if d > 0 and self.r.random() < 0.5:
            return '(store %s %s %s)' % (self.uarray(d - 1), self.uterm(0), self.eterm(d - 1))
        if d > 0 and self.r.random() < 0.1:
            return self.const('(Array U E)', self.eterm(d - 1))
        return self.pick(self.uarrays)

    def bv(self, w, d):
        if d > 0 and self.bvafuns.get(w) and self.r.random() < 0.06:
            return '(%s %s)' % (self.pick(self.bvafuns[w]), self.bvarray(4, d - 1))
        return super().bv(w, d)

    def bvaarray(self, d):
        r = self.r
        if d > 0 and r.random() < 0.5:
            return '(store %s %s %s)' % (self.bvaarray(d - 1), self.index(4, 0), self.bvarray(4, d - 1))
        if d > 0 and r.random() < 0.15:
            return self.const('(Array (_ BitVec 4) (Array (_ BitVec 4) (_ BitVec 4)))', self.bvarray(4, d - 1))
        return self.pick(self.bvaarrays)

    def bvarray(self, w, d):
        if w == 4 and d > 0 and self.bvaarrays and self.r.random() < 0.15:
            return '(select %s %s)' % (self.bvaarray(d - 1), self.index(4, d - 1))
        if d > 0 and self.r.random() < 0.08:
            return self.const('(Array (_ BitVec %d) (_ BitVec %d))' % (self.idxws.get(w, self.idxw), w),
                              self.bv(w, d - 1))
        return super().bvarray(w, d)

    def fp(self, d):
        r = self.r
        if d <= 0 or r.random() < 0.3:
            if r.random() < 0.8:
                return self.pick(self.fps)
            if r.random() < 0.2:
                return self.pick(self.FP_ROUNDED)
            return self.pick(['(_ +zero 3 5)', '(_ -zero 3 5)', '(_ +oo 3 5)', '(fp #b0 #b011 #b0000)',
                              '(fp #b1 #b100 #b1010)', '((_ to_fp 3 5) RNE 0.5)'])
        if self.fparrays and r.random() < 0.12:
            return '(select %s %s)' % (self.fparray(d - 1), self.fp(d - 1))
        k = r.randrange(5)
        rm = self.pick(['RNE', 'RTZ', 'RTP', 'RTN', 'RNA'])
        if k < 2:
            return '(%s %s %s %s)' % (self.pick(['fp.add', 'fp.sub', 'fp.mul']), rm, self.fp(d - 1), self.fp(d - 1))
        if k == 2:
            return '(%s %s)' % (self.pick(['fp.neg', 'fp.abs']), self.fp(d - 1))
        if k == 3:
            return '(ite %s %s %s)' % (self.atom(d - 1), self.fp(d - 1), self.fp(d - 1))
        return '(%s %s %s)' % (self.pick(['fp.min', 'fp.max']), self.fp(d - 1), self.fp(d - 1))

    def formula(self, d):
        r = self.r
        if d <= 0 or r.random() < 0.25:
            return self.atom(2)
        k = r.randrange(7)
        sub = lambda: self.formula(d - 1)
        if k == 0:
            return '(or %s %s)' % (sub(), sub())
        if k == 1:
            return '(and %s %s)' % (sub(), sub())
        if k == 2:
            return '(not %s)' % sub()
        if k == 3:
            return '(xor %s %s)' % (sub(), sub())
        if k == 4:
            return '(=> %s %s)' % (sub(), sub())
        if k == 5:
            return '(= %s %s)' % (sub(), sub())
        return '(ite %s %s %s)' % (sub(), sub(), sub())


def random_script(seed, logic, deep=False):
    r = random.Random(seed)
    g = Gen(r)
    decl = []

    def declare(name, sort):
        decl.append('(declare-fun %s () %s)' % (name, sort))
        return name

    g.bools = [declare('p%d' % k, 'Bool') for k in range(4)]
    if logic in ('QF_UF', 'QF_AX'):
        decl.append('(declare-sort U 0)')
        decl.insert(0, decl.pop())
        g.us = [declare('u%d' % k, 'U') for k in range(4)]
        if logic == 'QF_UF':
            decl.append('(declare-fun h (U) U)')
            g.ufuns = ['h']
        else:
            decl.insert(1, '(declare-sort E 0)')
            g.es = [declare('e%d' % k, 'E') for k in range(3)]
            g.uarrays = [declare('a%d' % k, '(Array U E)') for k in range(2)]
            decl.append('(declare-fun k ((Array U E)) E)')
            g.uafuns = ['k']
    if logic in ('QF_LRA', 'QF_LIRA', 'QF_AUFLIRA'):
        g.reals = [declare('r%d' % k, 'Real') for k in range(3)]
    if logic in ('QF_LRA', 'QF_AUFLIRA'):
        g.rrarrays = [declare('ra%d' % k, '(Array Real Real)') for k in range(2)]
    if logic in ('QF_LIA', 'QF_UFLIA', 'QF_AUFLIA'):
        g.ints = [declare('i%d' % k, 'Int') for k in range(4)]
    if logic == 'QF_AUFLIRA':
        # Reads of all three kinds in one arithmetic, without div and mod.
        g.ints = [declare('i%d' % k, 'Int') for k in range(3)]
        g.rarrays = [declare('ar%d' % k, '(Array Int Real)') for k in range(2)]
        g.arrays = [declare('a%d' % k, '(Array Int Int)') for k in range(2)]
        decl.append('(declare-fun f (Int) Int)')
        decl.append('(declare-fun g ((Array Int Int)) Int)')
        decl.append('(declare-fun h ((Array Int Real)) Real)')
        g.ifuns, g.afuns, g.rafuns = ['f'], ['g'], ['h']
    if logic == 'QF_LIRA':
        # to_int, is_int and to_real between the two, div and mod by constants.
        g.ints = [declare('i%d' % k, 'Int') for k in range(3)]
        g.divmod = True
        g.rarrays = [declare('ar%d' % k, '(Array Int Real)') for k in range(2)]
    if logic in ('QF_UFLIA', 'QF_AUFLIA'):
        decl.append('(declare-fun f (Int) Int)')
        g.ifuns = ['f']
    if logic == 'QF_AUFLIA':
        g.arrays = [declare('a%d' % k, '(Array Int Int)') for k in range(2)]
        g.aarrays = [declare('aa%d' % k, '(Array Int (Array Int Int))') for k in range(2)]
        decl.append('(declare-fun g ((Array Int Int)) Int)')
        g.afuns = ['g']
    if logic in ('QF_BV', 'QF_ABV', 'QF_AUFBV'):
        g.widths = [1, 4, 8]
        for w in g.widths:
            g.bvs[w] = [declare('x%d_%d' % (w, k), '(_ BitVec %d)' % w) for k in range(2)]
    if logic == 'QF_BV_WIDE':
        g.widths = [1, 8, 64, 65]
        for w in g.widths:
            g.bvs[w] = [declare('x%d_%d' % (w, k), '(_ BitVec %d)' % w) for k in range(2)]
        g.idxw = 64
        g.bvarrays[8] = [declare('m%d' % k, '(Array (_ BitVec 64) (_ BitVec 8))') for k in range(2)]
        # Words of one bit at 65-bit indices and of 65 bits at one-bit ones.
        g.bvarrays[1] = [declare('n%d' % k, '(Array (_ BitVec 65) (_ BitVec 1))') for k in range(2)]
        g.bvarrays[65] = [declare('w%d' % k, '(Array (_ BitVec 1) (_ BitVec 65))') for k in range(2)]
        g.idxws[1], g.idxws[65] = 65, 1
    if logic == 'QF_ABV':
        g.bvarrays[4] = [declare('b4_%d' % k, '(Array (_ BitVec 4) (_ BitVec 4))') for k in range(2)]
        # A byte memory over 64-bit addresses, stores past 2^63 among them.
        g.bvarrays[8] = [declare('m%d' % k, '(Array (_ BitVec 64) (_ BitVec 8))') for k in range(2)]
        g.idxws[8] = 64
    if logic == 'QF_AUFBV':
        g.bvarrays[4] = [declare('b4_%d' % k, '(Array (_ BitVec 4) (_ BitVec 4))') for k in range(2)]
        g.bvarrays[8] = [declare('m%d' % k, '(Array (_ BitVec 4) (_ BitVec 8))') for k in range(2)]
        g.bvaarrays = [declare('bb%d' % k, '(Array (_ BitVec 4) (Array (_ BitVec 4) (_ BitVec 4)))') for k in range(2)]
        decl.append('(declare-fun f8 ((_ BitVec 8)) (_ BitVec 8))')
        g.bvfuns = {8: 'f8'}
        decl.append('(declare-fun ka ((Array (_ BitVec 4) (_ BitVec 4))) (_ BitVec 8))')
        decl.append('(declare-fun kb ((Array (_ BitVec 4) (_ BitVec 4))) (_ BitVec 1))')
        g.bvafuns = {8: ['ka'], 1: ['kb']}
    if logic == 'QF_FP':
        g.fps = [declare('f%d' % k, '(_ FloatingPoint 3 5)') for k in range(3)]
        g.fparrays = [declare('fa%d' % k, '(Array (_ FloatingPoint 3 5) (_ FloatingPoint 3 5))') for k in range(2)]
    lines = ['D ' + ''.join(decl)]
    terms = []
    depth = 0
    groups = random.Random(seed * 7 + 1)

    def assertion():
        f = g.formula(2)
        if groups.random() < 0.4:
            lines.append('G %d' % groups.randrange(2))
        lines.append('A ' + f)
        # Subterms of the formulas make the model queries.
        for t in re.findall(r'\((?:select|store|f|g|h|k|f8|ka|kb|bvadd|bvsub|bvshl|bvlshr|bvashr|bvmul|bvudiv|bvurem|bvsdiv|bvsrem|bvsmod|'
                            r'concat|fp\.add|fp\.sub|fp\.mul|fp\.min|fp\.max|fp\.neg|fp\.abs|'
                            r'\(_ (?:extract|zero_extend|sign_extend|rotate_left|rotate_right|repeat) \d+(?: \d+)?\)|'
                            r'\+|ite|to_int|div|mod) '
                            r'[^()]*(?:\([^()]*\)[^()]*)*\)', f):
            if t not in terms and len(terms) < 12:
                terms.append(t)
                lines.append('Q ' + t)

    def assumptions(n):
        # Boolean constants and, now and then, theory atoms (the solver
        # takes any atom as an assumption).
        lits = r.sample(g.bools, n)
        # One theory atom or, now and then, every assumption one.
        for k in (range(n) if r.random() < 0.15 else [r.randrange(n)] if r.random() < 0.5 else []):
            a = g.atom(r.randrange(2))
            # A distinct of three or more is a conjunction, no atom, and
            # fp.isNegative is built as one (not NaN, sign set).
            while (a.startswith('(distinct') and len(sexprs(a)[0]) > 3) or a.startswith('(fp.isNegative'):
                a = g.atom(r.randrange(2))
            lits[k] = a
        return [('-' if r.random() < 0.5 else '') + b for b in lits]

    if deep:
        # A walk of pushes up to depth 6 and pops, a check after each pop,
        # most pops followed by new assertions and a check over them.
        assertion()
        for _ in range(r.randrange(12, 20)):
            if depth and (depth >= 6 or r.random() < 0.4):
                lines.append('O')
                depth -= 1
                if groups.random() < 0.4:
                    # The group of the formulas asserted after a pop.
                    lines.append('G %d' % groups.randrange(2))
                lines.append('C ' + ' '.join(str(i) for i in range(len(terms))))
                if r.random() < 0.7:
                    assertion()
            else:
                lines.append('P')
                depth += 1
                if r.random() < 0.3:
                    # A name declared inside a point, again after its pop:
                    # the same declaration is taken each time.
                    name = 't%d' % r.randrange(2)
                    lines.append('D (declare-fun %s () Bool)' % name)
                    if name not in g.bools:
                        g.bools.append(name)
                assertion()
                if r.random() < 0.3:
                    assertion()
            if r.random() < 0.25:
                lits = assumptions(r.randrange(1, 3))
                lines.append('S %s | %s' % (' '.join(lits), ' '.join(str(i) for i in range(len(terms)))))
            else:
                lines.append('C ' + ' '.join(str(i) for i in range(len(terms))))
        return '\n'.join(lines) + '\n'
    for _ in range(r.randrange(4, 9)):
        k = r.random()
        if k < 0.45:
            assertion()
        elif k < 0.6:
            lines.append('P')
            depth += 1
        elif k < 0.7 and depth:
            lines.append('O')
            depth -= 1
        elif k < 0.85:
            lits = assumptions(r.randrange(1, 4))
            lines.append('S %s | %s' % (' '.join(lits), ' '.join(str(i) for i in range(len(terms)))))
            if depth and r.random() < 0.3:
                # The state a check under assumptions leaves, then a pop
                # and new assertions checked.
                lines.append('O')
                depth -= 1
                assertion()
                lines.append('C ' + ' '.join(str(i) for i in range(len(terms))))
        elif k < 0.88:
            # A declaration given again, the same one: taken once.
            lines.append('D ' + r.choice(top_level(lines[0][2:])))
        else:
            lines.append('C ' + ' '.join(str(i) for i in range(len(terms))))
    lines.append('C ' + ' '.join(str(i) for i in range(len(terms))))
    return '\n'.join(lines) + '\n'


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--driver', required=True)
    ap.add_argument('--z3', default='z3')
    ap.add_argument('-t', type=float, default=20, help='per-check limit of the driver')
    ap.add_argument('--z3-t', type=float, default=20)
    ap.add_argument('-o', action='append', default=[])
    ap.add_argument('--random', type=int, default=0)
    ap.add_argument('--deep', type=int)
    ap.add_argument('--seed', type=int)
    ap.add_argument('--logics', default=','.join(LOGICS))
    ap.add_argument('--every-set', action='store_true')
    ap.add_argument('scripts', nargs='*')
    a = ap.parse_args()
    unknown = [l for l in a.logics.split(',') if l not in LOGICS]
    if unknown:
        ap.error('unknown logic %s (known: %s)' % (', '.join(unknown), ', '.join(LOGICS)))
    c = Check(a)
    if not c.z3:
        print('z3 not found: the answers are checked for hangs and refusals only')
    for s in a.scripts:
        files = sorted(os.path.join(s, f) for f in os.listdir(s) if f.endswith('.txt')) if os.path.isdir(s) else [s]
        for f in files:
            c.script(f, a.o)
    if a.random:
        seed = a.seed if a.seed is not None else int(os.environ.get('QORVY_TEST_SEED', '154'))
        print('seed', seed)

        def sets(n):
            # --every-set: each script under every set, -o added after the
            # set's own options (a later option wins).
            if a.every_set:
                return [s + a.o for s in OPTION_SETS]
            return [OPTION_SETS[n % len(OPTION_SETS)] if not a.o else a.o]
        with tempfile.TemporaryDirectory() as d:
            for logic in a.logics.split(','):
                for n in range(a.random):
                    text = random_script(seed * 100003 + n * 31 + LOGICS.index(logic), logic)
                    path = os.path.join(d, '%s-%d.txt' % (logic, n))
                    with open(path, 'w') as f:
                        f.write(text)
                    # Each script under one option set in turn, all sets
                    # over the scripts of a logic.
                    for options in sets(n):
                        c.script(path, options)
                deep = a.deep if a.deep is not None else max(1, a.random // 2)
                for n in range(deep):
                    text = random_script(seed * 100019 + n * 37 + LOGICS.index(logic), logic, deep=True)
                    path = os.path.join(d, '%s-deep-%d.txt' % (logic, n))
                    with open(path, 'w') as f:
                        f.write(text)
                    for options in sets(n):
                        c.script(path, options)
    c.driver.close()
    print('%d passed, %d failed, %d models refused' % (c.passed, c.failed, c.refused))
    return 1 if c.failed else 0


if __name__ == '__main__':
    sys.exit(main())
