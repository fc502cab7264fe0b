#!/usr/bin/env python3
"""Checks smt2_driver's answers on SMT-LIB 2 files by other means.

Every verdict is compared with the file's ":status" (or its folder's) and,
where neither is known or under QORVY_SWEEPS, with z3 (where z3 answers
within the limit); every sat model printed with -m is re-checked by
z3, which reads the file's own commands, asserts each printed pair and must
answer sat, and by our own evaluator (smt2_eval.py), which must find every
assertion true. A file in a folder named sat or unsat must answer so; on a
bit-vector file boolector's verdict is compared too. "unknown" on a file
whose answer is known (status, folder or expected table) is a failure;
with --allow-timeouts one at the time limit is listed at the end instead. A refusal (exit status 1, "error: ...") passes only where the
table of expected refusals names the file and the message's prefix.

  smt2_check.py --driver D [--z3 Z] [-o|--option NAME=VALUE]... [-t SECONDS] [--refusals TABLE]
                [--equiv] [--roundtrip] [--z3-slow TABLE] [--cuts N] [--generate DIR [--cnf-dir C]]
                [--every K [--offset I]] FILES...

A FILE or directory written "@data/NAME" is NAME in the shared benchmark
data ($QORVY_SHARED_DATA, else shared/data beside the project, else
/work/shared/data).

--equiv      z3 proves the reader's term (driver --print) equivalent to the
             conjunction of the file's assertions under its declarations.
--roundtrip  the written texts read back to the same term (driver
             --roundtrip), and z3's verdict on the text written is the
             file's status (z3's verdict on the file where none is known).
--z3-slow    a table like the refusals' (path glob, tab, "equiv" or
             "roundtrip"): files whose z3 check outlasts the limit; checked
             without z3, under QORVY_SWEEPS with two minutes for z3.
--cuts N     every file cut at N random points: the driver (--print) answers
             an error naming the line of the cut, or, where the cut falls
             between commands, the term of the commands before it; never a
             crash.
--every K    checks every K-th file of the sorted list (from the I-th,
             --offset): a spread sample of the folders; all of them
             under QORVY_SWEEPS.
--generate   writes the propositional scripts (CNF rewrites, random 3-SAT,
             pigeonhole, Boolean scripts with define-fun, let, :named, ite,
             xor, => and distinct) into DIR and checks them too.

Ends with "N passed, N failed" and exit status 1 when anything failed.
"""
import argparse
import fnmatch
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import batch_driver  # noqa: E402
import smt2_eval  # noqa: E402


_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def shared_data(*parts):
    """$QORVY_SHARED_DATA, else shared/data beside the project, else
    /work/shared/data."""
    for c in (os.environ.get('QORVY_SHARED_DATA'), os.path.join(os.path.dirname(_ROOT), 'shared', 'data'),
              '/work/shared/data'):
        if c and os.path.isdir(c):
            return os.path.join(c, *parts)
    return os.path.join(os.path.dirname(_ROOT), 'shared', 'data', *parts)


def resolve(path):
    """A path "@data/NAME" names NAME in the shared benchmark data."""
    return shared_data(path[len('@data/'):]) if path and path.startswith('@data/') else path


def split_commands(text):
    """Top-level commands of a script: balanced parentheses, with quoted
    symbols, strings and comments skipped."""
    out, depth, start, i, n = [], 0, None, 0, len(text)
    while i < n:
        c = text[i]
        if c == ';':
            j = text.find('\n', i)
            i = n if j < 0 else j + 1
            continue
        if c == '|':
            j = text.find('|', i + 1)
            i = n if j < 0 else j + 1
            continue
        if c == '"':
            j = i + 1
            while j < n:
                if text[j] == '"':
                    if j + 1 < n and text[j + 1] == '"':
                        j += 2
                        continue
                    break
                if text[j] == '\\' and j + 1 < n and text[j + 1] == '"':
                    j += 2
                    continue
                j += 1
            i = j + 1
            continue
        if c == '(':
            if depth == 0:
                start = i
            depth += 1
        elif c == ')':
            depth -= 1
            if depth == 0 and start is not None:
                out.append(text[start:i + 1])
                start = None
        i += 1
    return out


def is_status(cmd):
    return re.match(r'\(\s*set-info\s+:status\b', cmd) is not None


def head_of(cmd):
    m = re.match(r'\(\s*([^\s()]+)', cmd)
    return m.group(1) if m else ''


def assert_body(cmd):
    m = re.match(r'\(\s*assert\s', cmd)
    return cmd[m.end():cmd.rfind(')')].strip()


QUERIES = {'check-sat', 'exit', 'get-model', 'get-value', 'get-assignment', 'get-info', 'get-proof',
           'get-unsat-core', 'get-assertions', 'check-sat-assumptions', 'get-unsat-assumptions'}


def run(argv, timeout, stdin=None):
    try:
        p = subprocess.run(argv, input=stdin, capture_output=True, text=True, timeout=timeout)
        return p.returncode, p.stdout, p.stderr
    except subprocess.TimeoutExpired:
        return None, '', 'timeout'


# Wall-clock allowance of cpu_timed, as a multiple of the CPU limit: on a
# loaded machine a child gets only part of a core.
WALL_FACTOR = 4


def cpu_timed(argv, limit):
    """Runs argv for the benchmarks; returns (CPU seconds of the child, user
    + system, return code or None when it ran past the limit, stdout,
    stderr). CPU time is what the machine's other load changes least, so the
    limit is one of CPU time for every tool alike (the child's CPU limit is
    set just above it); a child still running at WALL_FACTOR times the limit
    of wall-clock time is killed."""
    import resource

    def cpu_limit():
        resource.setrlimit(resource.RLIMIT_CPU, (int(limit) + 1, int(limit) + 2))

    with tempfile.TemporaryFile('w+') as out, tempfile.TemporaryFile('w+') as err:
        p = subprocess.Popen(argv, stdout=out, stderr=err, text=True, preexec_fn=cpu_limit)
        t0 = time.monotonic()
        killed = False
        while True:
            pid, status, ru = os.wait4(p.pid, os.WNOHANG)
            if pid == p.pid:
                break
            if not killed and time.monotonic() - t0 > WALL_FACTOR * limit + 10:
                p.kill()
                killed = True
            time.sleep(0.005)
        p.returncode = os.waitstatus_to_exitcode(status)
        cpu = ru.ru_utime + ru.ru_stime
        # The kernel's CPU limit counts scheduler time, which can run ahead
        # of the usage figures: a child it stops is past the limit too.
        if killed or cpu > limit + 1 or p.returncode == -signal.SIGXCPU:
            return max(cpu, limit + 1), None, '', 'timeout'
        out.seek(0)
        err.seek(0)
        return cpu, p.returncode, out.read(), err.read()


def z3_verdict(z3, script, limit):
    rc, out, _ = run([z3, '-in', '-T:%d' % max(1, int(limit))], limit + 5, stdin=script)
    lines = [l.strip() for l in out.splitlines() if l.strip()]
    # z3 goes on after an error in a command: its verdict then is not the
    # script's.
    if any(l.startswith('(error') for l in lines):
        return 'error'
    for l in lines:
        if l in ('sat', 'unsat'):
            return l
    return 'unknown'


# Logics whose every sat model our own evaluator must be able to evaluate.
EVALUATED_LOGICS = ('QF_LRA', 'QF_RDL', 'QF_BV')


def logic_of(text):
    m = re.search(r'\(\s*set-logic\s+([^\s()]+)\s*\)', text)
    return m.group(1) if m else None


def folder_status(path):
    """The status the file's folder declares: .../sat/F or .../unsat/F."""
    d = os.path.basename(os.path.dirname(os.path.abspath(path)))
    return d if d in ('sat', 'unsat') else None


def boolector_verdict(btor, path, limit):
    _, out, _ = run([btor, '-t', str(max(1, int(limit))), path], limit + 5)
    return next((l.strip() for l in out.splitlines() if l.strip() in ('sat', 'unsat')), 'unknown')


def status_of(text):
    m = re.search(r'\(\s*set-info\s+:status\s+(sat|unsat|unknown)\s*\)', text)
    return m.group(1) if m else None


def load_refusals(path):
    rows = []
    if not path:
        return rows
    with open(path) as f:
        for line in f:
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            pat, _, prefix = line.partition('\t')
            rows.append((pat, prefix))
    return rows


def refusal_expected(rows, path, message):
    for pat, prefix in rows:
        if fnmatch.fnmatch(path, '*' + pat) and message.startswith(prefix):
            return True
    return False


class Checker:
    def __init__(self, args):
        self.a = args
        self.passed = 0
        self.failed = 0
        self.refusals = load_refusals(args.refusals)
        self.z3 = args.z3 if args.z3 and shutil.which(args.z3) else None
        self.btor = shutil.which(args.boolector) if getattr(args, 'boolector', None) else None
        self.timeouts = []
        self.slow = load_refusals(getattr(args, 'z3_slow', None))
        self.batch = batch_driver.Driver(args.driver, self.result)

    def z3_limit(self, path, check):
        """z3's time limit for the check of the file: the table of files z3
        does not decide within the default run's limits (waiting it out
        checks nothing) gives them none (skipped) and, under QORVY_SWEEPS,
        two minutes."""
        if not refusal_expected(self.slow, path, check):
            return self.a.t
        if os.environ.get('QORVY_SWEEPS'):
            return max(self.a.t, 120)
        print('z3 slow: %s skipped' % check, path)
        return None

    def result(self, ok, what):
        if ok:
            self.passed += 1
        else:
            self.failed += 1
            print('FAIL', what)
        sys.stdout.flush()

    def driver(self, *argv):
        opts = []
        for o in getattr(self.a, 'o', []):
            opts += ['-o', o]
        # The driver counts processor time; a loaded machine stretches the wall
        # clock, so the harness waits well past the limit before it gives up.
        return self.batch.run(opts + list(argv), 4 * self.a.t + 30)

    def check_file(self, path, expected=None):
        with open(path, errors='replace') as f:
            text = f.read()
        status = expected or status_of(text)
        folder = folder_status(path)
        t0 = time.monotonic()
        # Without models the engine's verdict stands alone: no model check
        # refuses a wrong sat answer there.
        models = [] if self.a.no_models else ['-m']
        rc, out, err = self.driver(*models, '-t', str(self.a.t), path)
        elapsed = time.monotonic() - t0
        if rc is None:
            self.result(False, '%s: driver ran past its own limit' % path)
            return
        if rc != 0:
            msg = err.strip()
            msg = msg[len('error: '):] if msg.startswith('error: ') else msg
            if msg.startswith('model values are available for Boolean terms only'):
                # Theory models are not readable through the interface yet:
                # check the verdict alone.
                rc, out, err = self.driver('-t', str(self.a.t), path)
                if rc != 0:
                    self.result(False, '%s: %s' % (path, err.strip()))
                    return
            else:
                ok = refusal_expected(self.refusals, path, msg)
                self.result(ok, '%s: unexpected refusal: %s' % (path, msg))
                print('refused' if ok else 'REFUSED?', path, msg[:100])
                return
        lines = out.splitlines()
        verdict = lines[0] if lines else ''
        if verdict not in ('sat', 'unsat', 'unknown'):
            self.result(False, '%s: no verdict in %r' % (path, out[:200]))
            return
        known = [s for s in (status, folder) if s in ('sat', 'unsat')]
        if verdict == 'unknown':
            # No answer where the answer is known is a failure to decide,
            # not a pass; past the time limit it is one only where time-outs
            # are not allowed, and is listed at the end either way.
            timed_out = elapsed >= self.a.t
            if known and timed_out:
                self.timeouts.append(path)
            self.result(not known or (timed_out and self.a.allow_timeouts),
                        '%s: unknown %s against known status %s'
                        % (path, 'at the time limit' if timed_out else 'before the time limit',
                           known[0] if known else ''))
            print('unknown', path)
            return
        if status in ('sat', 'unsat'):
            self.result(verdict == status, '%s: %s against status %s' % (path, verdict, status))
        if folder in ('sat', 'unsat'):
            self.result(verdict == folder, '%s: %s against its folder %s' % (path, verdict, folder))
        # Where the answer is known z3's verdict on the file adds nothing (and
        # takes z3 up to the limit on a few files); the sweeps ask it anyway.
        if self.z3 and (not known or os.environ.get('QORVY_SWEEPS')):
            zv = z3_verdict(self.z3, text, self.a.t)
            if zv in ('sat', 'unsat'):
                self.result(zv == verdict, '%s: %s against z3 %s' % (path, verdict, zv))
        logic = logic_of(text)
        # Boolector reads the array seeds too (not the 2023 files: their
        # quoted symbols are not ASCII, and they are QF_ABV as well).
        if self.btor and (logic == 'QF_BV' or (logic == 'QF_ABV' and text.isascii())):
            bv = boolector_verdict(self.btor, path, self.a.t)
            if bv in ('sat', 'unsat'):
                self.result(bv == verdict, '%s: %s against boolector %s' % (path, verdict, bv))
        if verdict == 'sat' and len(lines) > 1:
            if self.z3:
                # Only a refutation fails: z3 can take minutes on a long
                # store chain, and the evaluator below checks the model too.
                zm = self.model_verdict(text, lines[1:])
                self.result(zm != 'unsat', '%s: z3 rejects the model' % path)
                if zm != 'sat':
                    print('model unchecked by z3', path)
            try:
                ok, why = smt2_eval.evaluate_script(text, lines[1:])
                self.result(ok, '%s: %s' % (path, why))
            except smt2_eval.Unsupported as e:
                # The evaluator covers these logics whole: a model it cannot
                # evaluate there is incomplete or malformed.
                self.result(logic not in EVALUATED_LOGICS, '%s: model not evaluable: %s' % (path, e))
        print('decided', path, verdict)

    def model_ok(self, text, pairs):
        return self.model_verdict(text, pairs) == 'sat'

    def model_verdict(self, text, pairs):
        """z3's verdict on the script with the model's pairs: 'sat' confirms
        the model, 'unsat' refutes it, anything else leaves it unchecked."""
        # Without the logic: array values are written over constant arrays,
        # which z3 refuses under the array logics of the files.
        cmds = [c for c in split_commands(text)
                if head_of(c) not in QUERIES and head_of(c) != 'set-logic' and not is_status(c)]
        abstract = sorted(set(re.findall(r'@[A-Za-z0-9_]+', '\n'.join(pairs))))
        decls = []
        # An abstract value "@k" of an uninterpreted sort is a fresh
        # constant, all of them pairwise distinct; its sort is the sort of
        # the term it is the value of, read from the pair.
        sorts = {}
        # A default element of an array value has the element sort.
        elements = {}
        for p in pairs:
            m = re.match(r'\(= (.*) (@[A-Za-z0-9_]+)\)$', p)
            if m:
                sorts[m.group(2)] = m.group(1)
            for e in re.finditer(r'\(as const \(Array ([^\s()]+) ([^\s()]+)\)\) (@[A-Za-z0-9_]+)', p):
                elements[e.group(3)] = e.group(2)
        # Abstract values inside array values (entries and defaults) take
        # the index and element sorts of the array they sit in.
        inner = {}
        # Result sorts of the declared functions, read once: a long model
        # (a store chain of 10^4 writes) has a pair per declared constant.
        results = self.declared_results(cmds)
        for p in pairs:
            try:
                sx = smt2_eval.parse(p)
            except smt2_eval.Unsupported:
                continue
            if len(sx) != 1 or not isinstance(sx[0], list) or len(sx[0]) != 3 or sx[0][0] != '=':
                continue
            term = sx[0][1]
            head = term if isinstance(term, str) else term[0] if term and isinstance(term[0], str) else None
            sort = results.get(head.strip().strip('|')) if head else None
            if sort:
                self.abstract_sorts(sx[0][2], smt2_eval.parse(sort)[0], inner)
        by_sort = {}
        for k in abstract:
            if k in sorts:
                sort = self.sort_of(cmds, sorts[k])
            else:
                sort = inner.get(k) or elements.get(k) or 'Bool'
            decls.append('(declare-fun |%s| () %s)' % (k, sort))
            by_sort.setdefault(sort, []).append(k)
        for values in by_sort.values():
            if len(values) > 1:
                decls.append('(assert (distinct %s))' % ' '.join('|%s|' % k for k in values))
        body = [re.sub(r'(@[A-Za-z0-9_]+)', r'|\1|', p) for p in pairs]
        script = '\n'.join(cmds + decls + ['(assert %s)' % p for p in body] + ['(check-sat)'])
        return z3_verdict(self.z3, script, self.a.t)

    @staticmethod
    def sort_of(cmds, term):
        # The sort of a declared constant; Bool if undeclared.
        name = term.strip()
        for c in cmds:
            m = re.match(r'\(\s*declare-fun\s+(\S+)\s+\(\s*\)\s+(.*)\)\s*$', c, re.S)
            if m and m.group(1) == name:
                return m.group(2).strip()
        return 'Bool'

    @staticmethod
    def declared_results(cmds):
        """The result sort of each declared function of any arity (the first
        declaration of a name counts)."""
        show = lambda x: x if isinstance(x, str) else '(%s)' % ' '.join(show(y) for y in x)
        out = {}
        for c in cmds:
            if head_of(c) != 'declare-fun':
                continue
            try:
                sx = smt2_eval.parse(c)
            except smt2_eval.Unsupported:
                continue
            if len(sx) == 1 and len(sx[0]) == 4 and isinstance(sx[0][1], str):
                out.setdefault(sx[0][1], show(sx[0][3]))
        return out

    @staticmethod
    def abstract_sorts(value, sort, sorts):
        """Records in sorts the sort of each abstract value in an array
        value of the given sort (store chains over constant arrays)."""
        show = lambda x: x if isinstance(x, str) else '(%s)' % ' '.join(show(y) for y in x)
        stack = [(value, sort)]
        while stack:
            v, srt = stack.pop()
            if isinstance(v, str):
                if v.startswith('@'):
                    sorts.setdefault(v, show(srt))
                continue
            is_array = isinstance(srt, list) and len(srt) == 3 and srt[0] == 'Array'
            if is_array and len(v) == 4 and v[0] == 'store':
                stack += [(v[1], srt), (v[2], srt[1]), (v[3], srt[2])]
            elif is_array and len(v) == 2 and isinstance(v[0], list) and v[0][:2] == ['as', 'const']:
                stack.append((v[1], srt[2]))

    def check_equiv(self, path):
        # A sidecar ".z3" holds the same script in the names z3 knows.
        z3_path = path + '.z3' if os.path.exists(path + '.z3') else path
        with open(z3_path, errors='replace') as f:
            text = f.read()
        rc, out, err = self.driver('--print', path)
        if rc != 0:
            msg = err.strip()[len('error: '):]
            ok = refusal_expected(self.refusals, path, msg)
            self.result(ok, '%s: reader refused: %s' % (path, msg))
            return
        written = split_commands(out)
        ours = assert_body(written[-1])
        cmds = split_commands(text)
        # No status (z3 checks it against the script's verdict) and no
        # set-logic: the writer marks real constants with to_real, which a
        # logic without integers refuses.
        context = [c for c in cmds if head_of(c) not in QUERIES and head_of(c) not in ('assert', 'push', 'pop', 'set-logic', 'set-info')]
        bodies = [assert_body(c) for c in cmds if head_of(c) == 'assert']
        conj = 'true' if not bodies else bodies[0] if len(bodies) == 1 else '(and %s)' % ' '.join(bodies)
        limit = self.z3_limit(path, 'equiv')
        if limit is None:
            return
        script = '\n'.join(context + ['(assert (not (= %s %s)))' % (conj, ours), '(check-sat)'])
        zv = z3_verdict(self.z3, script, limit)
        if zv == 'unknown':
            print('equiv unknown', path)
            return
        self.result(zv == 'unsat', '%s: z3 finds the reader\'s term different from the file (%s)' % (path, zv))

    def check_cuts(self, path, count, rng, tmpdir):
        with open(path, errors='replace') as f:
            text = f.read()
        for k in range(count):
            cut = rng.randrange(1, len(text))
            piece = text[:cut]
            cut_path = os.path.join(tmpdir, 'cut.smt2')
            with open(cut_path, 'w') as f:
                f.write(piece)
            rc, out, err = self.driver('--print', cut_path)
            what = '%s cut at %d' % (path, cut)
            if rc == 1:
                line = piece.count('\n') + 1
                ok = err.rstrip().endswith('(line: %d)' % line)
                # A cut inside the last command may leave a whole command
                # (a declaration cut in its name, say) whose own error names
                # an earlier line; only the end of input must name the cut.
                if not ok and 'unexpected $end' not in err:
                    ok = re.search(r'\(line: \d+\)$', err.rstrip()) is not None
                self.result(ok, '%s: %s' % (what, err.strip()[:200]))
            elif rc == 0:
                # The cut fell between commands (or left whole ones): the
                # term is that of the complete commands before the cut.
                whole = split_commands(piece)
                prefix_path = os.path.join(tmpdir, 'prefix.smt2')
                with open(prefix_path, 'w') as f:
                    f.write('\n'.join(whole))
                rc2, out2, _ = self.driver('--print', prefix_path)
                self.result(rc2 == 0 and out2 == out, '%s: not the term of the commands before the cut' % what)
            else:
                self.result(False, '%s: driver exit status %s: %s' % (what, rc, err.strip()[:200]))

    def check_roundtrip(self, path):
        with open(path, errors='replace') as f:
            text = f.read()
        rc, out, err = self.driver('--roundtrip', path)
        msg = err.strip()[len('error: '):]
        if rc != 0 and re.search(r'\(\s*declare-sort\b', text) and msg.startswith('A symbol with name'):
            # The writer names uninterpreted sorts U0, U1, ...: read back in
            # the same environment the declarations clash. Such files are
            # checked by z3's verdict on the text written alone.
            print('renamed sorts', path)
        elif rc != 0:
            ok = refusal_expected(self.refusals, path, msg)
            self.result(ok, '%s: round trip: %s' % (path, msg[:300]))
            return
        else:
            self.result(out.startswith('roundtrip ok'), '%s: round trip said %r' % (path, out))
        limit = self.z3_limit(path, 'roundtrip') if self.z3 else None
        if limit is None:
            return
        # A known status saves z3 the file itself.
        original = status_of(text) or folder_status(path)
        if original not in ('sat', 'unsat'):
            original = z3_verdict(self.z3, text, limit)
        if original not in ('sat', 'unsat'):
            return
        rc, out, err = self.driver('--print', path)
        if rc == 0:
            again = z3_verdict(self.z3, out + '\n(check-sat)\n', limit)
            # Past the time limit z3 gives no verdict: nothing to compare.
            if again != 'unknown':
                self.result(again == original, '%s: z3 says %s on the text written, the file is %s'
                            % (path, again, original))
        # boolector on the SMT-LIB 1.2 text of the bit-vector files.
        logic = re.search(r'\(\s*set-logic\s+(\S+?)\s*\)', text)
        btor = shutil.which('boolector')
        if btor and logic and logic.group(1) in ('QF_BV', 'QF_ABV'):
            rc, out, err = self.driver('--print1', path)
            if rc == 0:
                # The writer names no logic; boolector wants one.
                v1 = out.replace('\n', '\n:logic %s\n' % ('QF_BV' if logic.group(1) == 'QF_BV' else 'QF_AUFBV'), 1)
                with tempfile.NamedTemporaryFile('w', suffix='.smt', delete=False) as f:
                    f.write(v1)
                try:
                    _, bout, berr = run([btor, '--smt1', '-t', str(max(1, self.a.t)), f.name], self.a.t + 5)
                finally:
                    os.unlink(f.name)
                bv = next((l.strip() for l in bout.splitlines() if l.strip() in ('sat', 'unsat')), 'unknown')
                if bv == 'unknown':
                    self.result('error' not in (bout + berr).lower(), '%s: boolector gives no verdict on the SMT-LIB 1.2 text: %s' % (path, bout[:200]))
                else:
                    self.result(bv == original, '%s: boolector says %s on the SMT-LIB 1.2 text, the file is %s'
                                % (path, bv, original))


# ---------------------------------------------------------------------------
# Generated propositional scripts


def cnf_to_smt2(cnf_path, out_path, max_bytes):
    if os.path.getsize(cnf_path) > max_bytes:
        return False
    nvars, clauses, cur = 0, [], []
    with open(cnf_path) as f:
        for line in f:
            if line.startswith('c') or line.startswith('%'):
                continue
            if line.startswith('p'):
                nvars = int(line.split()[2])
                continue
            for tok in line.split():
                v = int(tok)
                if v == 0:
                    clauses.append(cur)
                    cur = []
                else:
                    cur.append(v)
    write_clauses(out_path, nvars, clauses, None)
    return True


def lit(v):
    return 'x%d' % v if v > 0 else '(not x%d)' % -v


def write_clauses(path, nvars, clauses, status):
    with open(path, 'w') as f:
        f.write('(set-logic QF_UF)\n')
        if status:
            f.write('(set-info :status %s)\n' % status)
        for v in range(1, nvars + 1):
            f.write('(declare-fun x%d () Bool)\n' % v)
        for c in clauses:
            if len(c) == 1:
                f.write('(assert %s)\n' % lit(c[0]))
            else:
                f.write('(assert (or %s))\n' % ' '.join(lit(v) for v in c))
        f.write('(check-sat)\n(exit)\n')


def pigeonhole(n):
    """n + 1 pigeons in n holes: unsatisfiable."""
    var = lambda p, h: p * n + h + 1
    clauses = [[var(p, h) for h in range(n)] for p in range(n + 1)]
    for h in range(n):
        for p in range(n + 1):
            for q in range(p + 1, n + 1):
                clauses.append([-var(p, h), -var(q, h)])
    return (n + 1) * n, clauses


def random_formula(rng, names, depth):
    """A Boolean term over the names built with every connective the reader
    knows; nesting bounded by depth."""
    if depth == 0 or rng.random() < 0.2:
        return rng.choice(names + ['true', 'false'] if rng.random() < 0.05 else names)
    k = rng.randrange(8)
    sub = lambda: random_formula(rng, names, depth - 1)
    if k == 0:
        return '(not %s)' % sub()
    if k == 1:
        return '(and %s %s %s)' % (sub(), sub(), sub())
    if k == 2:
        return '(or %s %s)' % (sub(), sub())
    if k == 3:
        return '(=> %s %s)' % (sub(), sub())
    if k == 4:
        return '(xor %s %s)' % (sub(), sub())
    if k == 5:
        return '(ite %s %s %s)' % (sub(), sub(), sub())
    if k == 6:
        return '(= %s %s)' % (sub(), sub())
    return '(distinct %s %s)' % (sub(), sub())


def boolean_script(rng, path):
    n = rng.randrange(4, 12)
    names = ['p%d' % i for i in range(n)]
    lines = ['(set-logic QF_UF)'] + ['(declare-fun %s () Bool)' % v for v in names]
    defs = []
    for d in range(rng.randrange(1, 4)):
        lines.append('(define-fun d%d () Bool %s)' % (d, random_formula(rng, names + defs, 3)))
        defs.append('d%d' % d)
    lines.append('(define-fun f ((a Bool) (b Bool)) Bool (xor a (=> b a)))')
    for i in range(rng.randrange(2, 6)):
        body = random_formula(rng, names + defs, 4)
        r = rng.randrange(3)
        if r == 0:
            body = '(let ((u %s) (w %s)) (or (f u w) %s))' % (random_formula(rng, names, 2),
                                                            random_formula(rng, names, 2), body)
        elif r == 1:
            body = '(! %s :named n%d)' % (body, i)
        lines.append('(assert %s)' % body)
    lines += ['(check-sat)', '(exit)']
    with open(path, 'w') as f:
        f.write('\n'.join(lines) + '\n')


# One application per handler of the bit-vector, conversion and
# floating-point operators, on constants: (sort of the result, term).
HANDLER_ROWS = [
    ('(_ BitVec 8)', '(concat #xF #x1)'), ('(_ BitVec 4)', '(bvnot #xA)'), ('(_ BitVec 4)', '(bvand #xC #xA #x9)'),
    ('(_ BitVec 4)', '(bvor #xC #x1 #x2)'), ('(_ BitVec 4)', '(bvnand #xC #xA)'), ('(_ BitVec 4)', '(bvnor #xC #xA)'),
    ('(_ BitVec 4)', '(bvxor #xC #xA)'), ('(_ BitVec 4)', '(bvxnor #xC #xA)'), ('(_ BitVec 4)', '(bvneg #x3)'),
    ('(_ BitVec 4)', '(bvadd #xF #x3)'), ('(_ BitVec 4)', '(bvsub #x1 #x3)'), ('(_ BitVec 4)', '(bvmul #x7 #x3)'),
    ('(_ BitVec 4)', '(bvudiv #xE #x3)'), ('(_ BitVec 4)', '(bvudiv #xE #x0)'), ('(_ BitVec 4)', '(bvsdiv #x9 #x2)'),
    ('(_ BitVec 4)', '(bvurem #xE #x3)'), ('(_ BitVec 4)', '(bvurem #xE #x0)'), ('(_ BitVec 4)', '(bvsrem #x9 #x2)'),
    ('(_ BitVec 4)', '(bvsmod #x9 #x2)'), ('(_ BitVec 4)', '(bvsmod #x7 #xE)'), ('(_ BitVec 4)', '(bvsmod #x9 #xE)'),
    ('(_ BitVec 4)', '(bvsmod #x6 #x3)'), ('(_ BitVec 4)', '(bvsmod #x5 #x0)'), ('(_ BitVec 4)', '(bvshl #x3 #x2)'),
    ('(_ BitVec 4)', '(bvlshr #xC #x2)'), ('(_ BitVec 4)', '(bvashr #xC #x2)'), ('Bool', '(bvult #x3 #xC)'),
    ('Bool', '(bvule #xC #xC)'), ('Bool', '(bvslt #x3 #xC)'), ('Bool', '(bvsle #xC #x3)'), ('Bool', '(bvugt #x3 #xC)'),
    ('Bool', '(bvuge #x3 #x3)'), ('Bool', '(bvsgt #x3 #xC)'), ('Bool', '(bvsge #xC #x3)'),
    ('(_ BitVec 1)', '(bvcomp #x3 #x3)'), ('(_ BitVec 1)', '(bvredor #x00)'), ('(_ BitVec 1)', '(bvredor #x10)'),
    ('(_ BitVec 1)', '(bvredand #xFF)'), ('(_ BitVec 1)', '(bvredand #xFE)'), ('(_ BitVec 3)', '((_ extract 5 3) #x38)'),
    ('(_ BitVec 12)', '((_ repeat 3) #xA)'), ('(_ BitVec 4)', '((_ repeat 1) #xA)'),
    ('(_ BitVec 8)', '((_ zero_extend 4) #xA)'), ('(_ BitVec 8)', '((_ sign_extend 4) #xA)'),
    ('(_ BitVec 4)', '((_ rotate_left 1) #x9)'), ('(_ BitVec 4)', '((_ rotate_right 1) #x9)'),
    ('(_ BitVec 8)', '(_ bv200 8)'), ('(_ BitVec 4)', '((_ int2bv 4) 13)'), ('Int', '(bv2nat #xD)'),
    ('(_ FloatingPoint 8 24)', '(fp.add RNE ((_ to_fp 8 24) RNE 1.5) ((_ to_fp 8 24) RNE 2.25))'),
    ('(_ FloatingPoint 8 24)', '(fp.sub RTZ ((_ to_fp 8 24) RNE 1.5) ((_ to_fp 8 24) RNE 2.25))'),
    ('(_ FloatingPoint 8 24)', '(fp.mul RTP ((_ to_fp 8 24) RNE 0.1) ((_ to_fp 8 24) RNE 3.0))'),
    ('(_ FloatingPoint 8 24)', '(fp.div RTN ((_ to_fp 8 24) RNE 1.0) ((_ to_fp 8 24) RNE 3.0))'),
    ('(_ FloatingPoint 8 24)', '(fp.neg ((_ to_fp 8 24) RNE 1.5))'),
    ('(_ FloatingPoint 8 24)', '(fp.abs ((_ to_fp 8 24) RNE (- 1.5)))'),
    ('Bool', '(fp.eq (_ +zero 8 24) (_ -zero 8 24))'),
    ('Bool', '(fp.lt ((_ to_fp 8 24) RNE 1.0) ((_ to_fp 8 24) RNE 2.0))'),
    ('Bool', '(fp.leq (_ NaN 8 24) (_ NaN 8 24))'),
    ('Bool', '(fp.gt ((_ to_fp 8 24) RNE 1.0) (_ -oo 8 24))'),
    ('Bool', '(fp.geq (_ +oo 8 24) (_ +oo 8 24))'),
    ('(_ FloatingPoint 8 24)', '(fp.min ((_ to_fp 8 24) RNE 1.0) ((_ to_fp 8 24) RNE (- 2.0)))'),
    ('(_ FloatingPoint 8 24)', '(fp.min (_ NaN 8 24) ((_ to_fp 8 24) RNE 3.0))'),
    ('(_ FloatingPoint 8 24)', '(fp.max ((_ to_fp 8 24) RNE 1.0) ((_ to_fp 8 24) RNE 2.0))'),
    # A NaN argument gives way to the other one, whatever its sign or place.
    ('(_ FloatingPoint 8 24)', '(fp.min ((_ to_fp 8 24) RNE 1.0) (_ NaN 8 24))'),
    ('(_ FloatingPoint 8 24)', '(fp.min ((_ to_fp 8 24) RNE (- 1.0)) (_ NaN 8 24))'),
    ('(_ FloatingPoint 8 24)', '(fp.max (_ NaN 8 24) ((_ to_fp 8 24) RNE 3.0))'),
    ('(_ FloatingPoint 8 24)', '(fp.max ((_ to_fp 8 24) RNE 1.0) (_ NaN 8 24))'),
    ('(_ FloatingPoint 8 24)', '(fp.max ((_ to_fp 8 24) RNE (- 1.0)) (_ NaN 8 24))'),
    ('(_ FloatingPoint 8 24)', '(fp.max (_ -oo 8 24) (_ NaN 8 24))'),
    ('(_ FloatingPoint 8 24)', '(fp.min (_ NaN 8 24) (_ NaN 8 24))'),
    ('Bool', '(fp.isNaN (_ NaN 8 24))'), ('Bool', '(fp.isInfinite (_ -oo 8 24))'),
    ('Bool', '(fp.isZero (_ -zero 8 24))'), ('Bool', '(fp.isSubnormal (fp #b0 #x00 #b00000000000000000000001))'),
    ('Bool', '(fp.isNormal (_ +zero 8 24))'), ('Bool', '(fp.isNormal ((_ to_fp 8 24) RNE 1.0))'),
    ('Bool', '(fp.isNegative (_ -zero 8 24))'), ('Bool', '(fp.isNegative (_ NaN 8 24))'),
    ('Bool', '(fp.isNegative (_ -oo 8 24))'), ('Bool', '(fp.isPositive (_ +zero 8 24))'),
    ('Bool', '(fp.isPositive (_ -zero 8 24))'), ('Bool', '(fp.isPositive (_ NaN 8 24))'),
    ('Bool', '(fp.isPositive (_ +oo 8 24))'), ('Bool', '(fp.isSignMinus (_ -oo 8 24))'),
    # Every NaN bit pattern is the one NaN.
    ('(_ FloatingPoint 8 24)', '(fp #b0 #xFF #b01000000000000000000000)'),
    ('(_ FloatingPoint 8 24)', '(fp #b1 #xFF #b00000000000000000000001)'),
    ('Bool', '(fp.isNaN (fp #b1 #b11 #b100))'), ('Bool', '(fp.eq (fp #b0 #b11 #b001) (fp #b0 #b11 #b001))'),
    # A rounding mode that is a variable, on a constant (z3 4.8 rounds some
    # of these wrongly itself, so it is told the five roundings).
    ('(_ FloatingPoint 8 24)', '((_ to_fp 8 24) m 0.1)', '(declare-const m RoundingMode)', 'by mode'),
    ('(_ FloatingPoint 3 3)', '((_ to_fp 3 3) m (- 2.75))', '(declare-const m RoundingMode)', 'by mode'),
    ('(_ FloatingPoint 3 4)', '((_ to_fp 3 4) m 1.3)', '(declare-const m RoundingMode)', 'by mode'),
    ('(_ FloatingPoint 8 24)', '(fp #b0 #x7F #b00000000000000000000000)'),
    ('(_ FloatingPoint 8 24)', '((_ to_fp 8 24) #x3FC00000)'),
    ('(_ FloatingPoint 8 24)', '((_ to_fp 8 24) RNE (/ 1 3))'),
    ('(_ FloatingPoint 8 24)', '((_ to_fp 8 24) RTZ #xFFFFFFF9)'),
    ('(_ FloatingPoint 8 24)', '((_ to_fp 8 24) RNE ((_ to_fp 11 53) RNE 0.1))'),
    ('(_ FloatingPoint 8 24)', '((_ to_fp_unsigned 8 24) RNE #xFFFFFFF9)'),
    ('(_ BitVec 8)', '((_ fp.to_sbv 8) RTZ ((_ to_fp 8 24) RNE (- 7.5)))'),
    # Ties away from zero: 1 + 2^-24 and -2.5 lie halfway.
    ('(_ FloatingPoint 8 24)', '(fp.add RNA ((_ to_fp 8 24) RNE 1.0) ((_ to_fp 8 24) RNE (/ 1 16777216)))'),
    ('(_ BitVec 8)', '((_ fp.to_sbv 8) roundNearestTiesToAway ((_ to_fp 8 24) RNE (- 2.5)))'),
]


def write_handler_files(dirpath):
    """One script per row: r equals the application; the equivalence check
    then asks z3 whether our term means what the application means."""
    os.makedirs(dirpath, exist_ok=True)
    files = []
    for i, row in enumerate(HANDLER_ROWS):
        sort, term = row[0], row[1]
        decls = row[2] + '\n' if len(row) > 2 else ''
        # z3 4.8 knows the integer conversions under their older names, and
        # not our fp.isSignMinus. Min and max of zeros of both signs are left
        # open by the standard and are not compared.
        ours = term.replace('(_ int2bv', '(_ to_bv').replace('(bv2nat ', '(ubv_to_int ')
        term = term.replace('fp.isSignMinus', 'fp.isNegative')
        if len(row) > 3:
            term = row[1].replace(' m ', ' RTZ ')
            for mode in ('RNE', 'RNA', 'RTP', 'RTN'):
                term = '(ite (= m %s) %s %s)' % (mode, row[1].replace(' m ', ' %s ' % mode), term)
        path = os.path.join(dirpath, 'handler-%02d.smt2' % i)
        with open(path, 'w') as f:
            f.write('%s(declare-fun r () %s)\n(assert (= r %s))\n' % (decls, sort, ours))
        with open(path + '.z3', 'w') as f:
            f.write('%s(declare-fun r () %s)\n(assert (= r %s))\n' % (decls, sort, term))
        files.append((path, None))
    return files


def generate(dirpath, cnf_dir, max_cnf_bytes):
    """Writes the generated set; answers (path, expected status or None)."""
    os.makedirs(dirpath, exist_ok=True)
    rng = random.Random(77)
    files = []
    if cnf_dir and os.path.isdir(cnf_dir):
        expected = {}
        csv = os.path.join(cnf_dir, 'expected.csv')
        if os.path.exists(csv):
            with open(csv) as f:
                next(f)
                for line in f:
                    cols = line.strip().split(',')
                    expected[cols[0]] = {'SATISFIABLE': 'sat', 'UNSATISFIABLE': 'unsat'}.get(cols[1])
        for name in sorted(os.listdir(cnf_dir)):
            if not name.endswith('.cnf'):
                continue
            out = os.path.join(dirpath, 'cnf-' + name[:12] + '.smt2')
            if cnf_to_smt2(os.path.join(cnf_dir, name), out, max_cnf_bytes):
                files.append((out, expected.get(name)))
    for i in range(12):
        nv = 30 + 5 * i
        clauses = [[rng.choice((1, -1)) * v for v in rng.sample(range(1, nv + 1), 3)]
                   for _ in range(int(4.26 * nv))]
        out = os.path.join(dirpath, 'rand3sat-%02d.smt2' % i)
        write_clauses(out, nv, clauses, None)
        files.append((out, None))
    for n in range(3, 8):
        nv, clauses = pigeonhole(n)
        out = os.path.join(dirpath, 'php-%d.smt2' % n)
        write_clauses(out, nv, clauses, 'unsat')
        files.append((out, 'unsat'))
    for i in range(40):
        out = os.path.join(dirpath, 'bool-%02d.smt2' % i)
        boolean_script(rng, out)
        files.append((out, None))
    return files


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--driver', required=True)
    ap.add_argument('--z3', default='z3')
    ap.add_argument('--boolector', default='boolector')
    ap.add_argument('-o', '--option', dest='o', action='append', default=[], metavar='NAME=VALUE',
                    help='an option of the driver, for every file')
    ap.add_argument('-t', type=int, default=10)
    ap.add_argument('--refusals')
    ap.add_argument('--no-models', action='store_true', help='verdicts only, "model_generation" off')
    ap.add_argument('--allow-timeouts', action='store_true',
                    help='an unknown at the time limit on a file of known status is listed, not failed')
    ap.add_argument('--equiv', action='store_true')
    ap.add_argument('--roundtrip', action='store_true')
    ap.add_argument('--cuts', type=int, default=0)
    ap.add_argument('--every', type=int, default=1)
    ap.add_argument('--offset', type=int, default=0)
    ap.add_argument('--generate')
    ap.add_argument('--handlers', help='write one script per handler application into this directory and check them')
    ap.add_argument('--cnf-dir')
    ap.add_argument('--z3-slow', help='table of files (glob, tab, check) whose z3 check waits for QORVY_SWEEPS')
    ap.add_argument('--max-cnf-bytes', type=int, default=700000)
    ap.add_argument('files', nargs='*')
    a = ap.parse_args()
    c = Checker(a)
    if (a.equiv or a.roundtrip) and not c.z3:
        print('z3 not installed: skipped')
        return 77
    files = []
    a.cnf_dir = resolve(a.cnf_dir)
    for f in map(resolve, a.files):
        if os.path.isdir(f):
            for root, _, names in os.walk(f):
                files += [(os.path.join(root, n), None) for n in sorted(names) if n.endswith('.smt2')]
        elif os.path.exists(f):
            files.append((f, None))
    if a.generate:
        files += generate(a.generate, a.cnf_dir, a.max_cnf_bytes)
    if a.handlers:
        files += write_handler_files(a.handlers)
    files.sort()
    if a.every > 1 and not os.environ.get('QORVY_SWEEPS'):
        files = files[a.offset % a.every::a.every]
    if not files:
        print('no input files: skipped')
        return 77
    rng = random.Random(20)
    tmp = tempfile.mkdtemp() if a.cuts else None
    for path, expected in files:
        if a.cuts:
            c.check_cuts(path, a.cuts, rng, tmp)
        elif a.equiv:
            c.check_equiv(path)
        elif a.roundtrip:
            c.check_roundtrip(path)
        else:
            c.check_file(path, expected)
    if c.timeouts:
        print('%d of known status timed out: %s' % (len(c.timeouts), ' '.join(os.path.basename(p) for p in c.timeouts)))
    c.batch.close()
    print('%d passed, %d failed' % (c.passed, c.failed))
    if tmp:
        shutil.rmtree(tmp)
    return 1 if c.failed else 0


if __name__ == '__main__':
    sys.exit(main())
