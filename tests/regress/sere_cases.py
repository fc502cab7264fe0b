#!/usr/bin/env python3
"""The SERE test commands case by case, through the real binary: the pattern
language's groupings and refusals, the generator's numbering, binding orders
and option conflicts, the runner's column layouts, refusals and option
errors, automata_print_automaton, and the hybrid self-test. Each case is a
row: files written into a fresh directory, the commands (run after the model
is read, flattened and encoded unless the row says otherwise, in a script
that stops at the first failing command), the texts expected on the output
and error streams, and whether the last command succeeded. Verdict columns
are judged by sere_lang's own languages.

usage: sere_cases.py --qorvy PATH
"""
import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sere_lang as L  # noqa: E402

MODEL = 'MODULE main\nVAR a : boolean; b : boolean; p : boolean;\n'
SETUP = ['read_model -i m.smv', 'flatten_hierarchy', 'encode_variables']
ALPHA = L.Alphabet(['a', 'b', 'p'])

failures = []


def check(cond, what, detail=''):
    if not cond:
        failures.append(what)
        print('FAIL:', what)
        if detail:
            print('   ', detail[-1500:].replace('\n', '\n    '))


def run(qorvy, workdir, commands):
    script = '\n'.join(['set on_failure_script_quits 1'] + commands + ['echo REACHED', 'quit']) + '\n'
    p = subprocess.run(['taskset', '-c', '2-15', qorvy, '-int', '-quiet'], cwd=workdir, input=script.encode(),
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    out = p.stdout.decode('utf-8', 'replace').replace('qorvy > ', '')
    return out, p.stderr.decode('utf-8', 'replace'), 'REACHED' in out


def case(qorvy, name, files, commands, ok=True, out=(), err=(), not_out=(), not_err=(), then=None, setup=True):
    with tempfile.TemporaryDirectory(prefix='sere_cases_') as tmp:
        files = dict(files)
        files.setdefault('m.smv', MODEL)
        for fname, text in files.items():
            path = os.path.join(tmp, fname)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'w') as f:
                f.write(text)
        o, e, reached = run(qorvy, tmp, (SETUP if setup else []) + commands)
        detail = 'out:\n' + o + '\nerr:\n' + e
        check(reached == ok, '%s: %s' % (name, 'succeeds' if ok else 'fails'), detail)
        check('Sanitizer' not in e and 'runtime error' not in e, '%s: no sanitizer report' % name, detail)
        for t in out:
            check(t in o, '%s: output has %r' % (name, t), detail)
        for t in err:
            check(t in e, '%s: error stream has %r' % (name, t), detail)
        for t in not_out:
            check(t not in o, '%s: output lacks %r' % (name, t), detail)
        for t in not_err:
            check(t not in e, '%s: error stream lacks %r' % (name, t), detail)
        if then is not None:
            then(tmp, o, e)


def read(tmp, name):
    with open(os.path.join(tmp, name)) as f:
        return f.read()


def columns(text):
    return [ln.split('\t') for ln in text.splitlines() if ln.strip()]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--qorvy', required=True)
    q = os.path.abspath(ap.parse_args().qorvy)

    # ---- Pattern language ----------------------------------------------------
    seres = {'s': '{a}\n'}
    gen = ['automata_generate_test -i pat -p s -d out']
    for name, text, ok, messages in (
            ('unbraced operands of &', '~a~ & ~b~', False, ['automata sere test: syntax error: &\n']),
            ('chained &', '{~a~} & {~b~} & {~c~}', False, ['automata sere test: syntax error: &\n']),
            ('count in a repetition', '~a~["3"]', False, ['automata sere test: syntax error: "3"\n']),
            ('letters outside tildes', 'a b', False,
             ['Illegal Character\nIllegal Character\nautomata sere test: syntax error: \n']),
            ('two tildes', '~~', False, ['Illegal Character\nIllegal Character\nautomata sere test: syntax error: \n']),
            ('empty text', '', False, ['automata sere test: syntax error: \n']),
            ('carriage return', '~a~\r', True, ['Illegal Character\n']),
            ('vertical tab', '~a~\v', True, ['Illegal Character\n']),
            ('comment without final newline', '~a~ --x', True, ['Illegal Character\n' * 3]),
            ('comment', '-- a comment\n~a~\n', True, []),
            ('deep nesting', '!' * 6000 + '~a~', False, ['automata sere test: memory exhausted']),
            ('bare [+]', '[+]', True, [])):
        files = {'pat': text, 's': '{a}\n', 'out/.keep': ''}
        case(q, 'pattern ' + name, files, gen, ok=ok,
             err=messages + ([] if ok else ['Parsing error of SERE test file.']))

    # Groupings, seen through the languages of the generated tests ({a} for
    # every placeholder), each against a word that tells it from the other
    # reading: {![+]} is the empty word alone.
    a = ('bool', ('var', 'a'))
    eps = ('neg', ('plus', None))
    for text, meant, other in (
            ('!~x~ ; ~x~', ('neg', ('seq', a, a)), ('seq', ('neg', a), a)),
            ('~x~ ; ~x~[*]', ('seq', a, ('star', a)), ('star', ('seq', a, a))),
            ('!~x~[*]', ('neg', ('star', a)), ('star', ('neg', a)))):
        def verdict(tree):
            return 1 if L.is_empty(L.language(ALPHA, ('mand', tree, eps))) else 0
        check(verdict(meant) != verdict(other), 'grouping of %s: the word tells the readings apart' % text)

        def then(tmp, o, e, meant=meant, text=text):
            res = columns(read(tmp, 'r'))
            check(len(res) == 1 and res[0][2] == str(verdict(meant)),
                  'grouping of %s: %s, expected %d' % (text, res, verdict(meant)))
        cmds = ['automata_generate_test -i pat -p s -d out',
                'automata_performs_test -i out/0000 -p out/formula_0000 -e AUT_EMPTY -o r']
        case(q, 'grouping of ' + text, {'pat': '{%s} && {![+]}' % text, 's': '{a}\n', 'out/.keep': ''}, cmds,
             then=then)

    # A line of 2500 characters is one SERE.
    long_sere = '{' + ' ; '.join(['a'] * 625) + '}'
    check(len(long_sere) > 2400, 'long line built')

    def long_binding(tmp, o, e):
        lines = read(tmp, 'out/formula_0000').splitlines()
        check(len(lines) == 1 and lines[0].count('a') == 625, 'long SERE bound whole', str(lines)[:200])
    case(q, 'a 2500-character line', {'pat': '~x~', 's': long_sere + '\n\n', 'out/.keep': ''}, gen,
         then=long_binding)
    case(q, 'SERE line not PSL', {'pat': '~x~', 's': '{a ;\n', 'out/.keep': ''}, gen, ok=False,
         err=['Parsing error of SERE input file on line: {a ; |-> {TRUE}\n'])
    case(q, 'a lone "-" is no comment', {'pat': '~x~', 's': '-\n', 'out/.keep': ''}, gen, ok=False,
         err=['Parsing error of SERE input file on line: - |-> {TRUE}\n'])

    # ---- Generation ------------------------------------------------------------
    def files_are(names, bindings=None):
        def then(tmp, o, e):
            got = sorted(os.listdir(os.path.join(tmp, 'out')))
            check(got == sorted(names + ['.keep']), 'files %s' % got)
            for fname, want in (bindings or {}).items():
                lines = sorted(read(tmp, 'out/' + fname).splitlines())
                check(lines == sorted(want), '%s holds %s, expected %s' % (fname, lines, want))
        return then
    case(q, 'one binding per placeholder', {'pat': '~p~ ; ~p~', 's': '{a}\n-- comment\n{b}\n', 'out/.keep': ''},
         gen, then=files_are(['0000', '0001', 'formula_0000', 'formula_0001'],
                             {'formula_0000': ['~p~;{a}'], 'formula_0001': ['~p~;{b}']}))
    case(q, 'fusion bindings in order', {'pat': '{~x~} : {~y~}', 's': '{a}\n{b}\n', 'out/.keep': ''}, gen,
         then=files_are(['%04d' % i for i in range(4)] + ['formula_%04d' % i for i in range(4)],
                        {'formula_0000': ['~x~;{a}', '~y~;{a}'], 'formula_0001': ['~x~;{b}', '~y~;{a}'],
                         'formula_0002': ['~x~;{a}', '~y~;{b}'], 'formula_0003': ['~x~;{b}', '~y~;{b}']}))
    case(q, 'groups before reverse order', {'pat': '~a~, {~b~} & {~c~}', 's': '{a}\n{b}\n', 'out/.keep': ''},
         gen, then=files_are(['%04d' % i for i in range(6)] + ['formula_%04d' % i for i in range(6)],
                             {'formula_0000': ['~a~;{a}'], 'formula_0001': ['~a~;{b}'],
                              'formula_0002': ['~b~;{a}', '~c~;{a}'], 'formula_0005': ['~b~;{b}', '~c~;{b}']}))
    case(q, 'list walked in reverse', {'pat': '~a~, ~b~', 's': '{a}\n{b}\n', 'out/.keep': ''}, gen,
         then=files_are(['%04d' % i for i in range(4)] + ['formula_%04d' % i for i in range(4)],
                        {'formula_0000': ['~b~;{a}'], 'formula_0001': ['~b~;{b}'], 'formula_0002': ['~a~;{a}'],
                         'formula_0003': ['~a~;{b}']}))
    case(q, '[*] without placeholders', {'pat': '[*]', 's': '{a}\n{b}\n', 'out/.keep': ''}, gen,
         then=files_are(['0000', '0001', 'formula_0000', 'formula_0001'], {'formula_0000': [], 'formula_0001': []}))
    case(q, 'no SERE at all', {'pat': '~a~', 's': '-- nothing\n\n', 'out/.keep': ''}, gen, then=files_are([]))

    def single_file(tmp, o, e):
        text = read(tmp, 'all')
        check(text.count(',\n') == 3 and not text.startswith(','), 'single file separators', text)
        lines = read(tmp, 'all.bindings').splitlines()
        check(lines == ['~b~;{a}', '~b~;{b}', '~a~;{a}', '~a~;{b}'], 'bindings beside the output file', str(lines))
    case(q, '-o with its bindings file', {'pat': '~a~, ~b~', 's': '{a}\n{b}\n'},
         ['automata_generate_test -i pat -p s -o all'], then=single_file)
    case(q, '-o and -d together', {'pat': '~a~', 's': '{a}\n', 'out/.keep': ''},
         ['automata_generate_test -i pat -p s -o all -d out'], ok=False,
         err=['You cannot specify an output file name and an output directory at the same time!\n'])
    case(q, 'neither -o nor -d', {'pat': '~a~', 's': '{a}\n'}, ['automata_generate_test -i pat -p s'], ok=False,
         not_err=['automata_generate_test', 'specify'])
    case(q, 'generation without -i', {}, ['automata_generate_test -p s -d out'], ok=False,
         err=['A pattern input file must be specified.\n'])
    case(q, 'generation with a missing pattern file', {}, ['automata_generate_test -i nope -p s -d out'], ok=False,
         err=['Unable to open pattern file "nope".\n'])
    case(q, 'generation without -p', {'pat': '~a~'}, ['automata_generate_test -i pat -d out'], ok=False,
         err=['A sere input file must be specified.\n'])
    case(q, 'generation into a missing directory', {'pat': '~a~', 's': '{a}\n'},
         ['automata_generate_test -i pat -p s -d nodir'], ok=False, err=['Unable to open output file "nodir/0000".\n'])
    case(q, 'generation usage', {}, ['automata_generate_test -h'], ok=False,
         err=['usage: automata_generate_test [-h] -i <fname>  -p <serefile> [-o <fname> | -d <out_dir-name>]\n',
              '<fname>.bindings'])

    # ---- Runs --------------------------------------------------------------------
    def cols_are(fname, layout):
        def then(tmp, o, e):
            rows = columns(read(tmp, fname))
            check(len(rows) == len(layout), '%s: %d rows, expected %d' % (fname, len(rows), len(layout)), str(rows))
            for row, want in zip(rows, layout):
                check(len(row) == len(want) and all(w is None or row[i] == w for i, w in enumerate(want)),
                      '%s: row %s, expected %s' % (fname, row, want))
        return then
    base = {'pat': '{~a~}', 'bind': '~a~;{p}\n'}
    perf = 'automata_performs_test -i pat -p bind -o r '
    case(q, 'type 0 on {p}', base, [perf + '-e AUT_EMPTY'], then=cols_are('r', [[None, None, '0', None, None]]))
    case(q, 'type 2 on {p}', base, [perf + '-e CROSS_EMPTY'],
         then=cols_are('r', [[None, None, '0', None, None, '0', '1']]))
    contra = {'pat': '{~a~}', 'bind': '~a~;{p & !p}\n'}
    case(q, 'types 2 and 3 on {p & !p}', contra, [perf + '-e CROSS_EMPTY', perf + '-e CROSS_TEST'],
         then=cols_are('r', [[None, None, '1', None, None, '1', '1'], [None, None, '1', None, None, '1', '1']]))
    case(q, 'a pattern list runs in reverse', {'pat': '~a~, ~b~', 'bind': '~a~;{p}\n~b~;{p & !p}\n'},
         [perf + '-e AUT_EMPTY'], then=cols_are('r', [[None, None, '1', None, None], [None, None, '0', None, None]]))
    case(q, 'the second binding wins', {'pat': '~a~', 'bind': '~a~;{p}\n~a~;{p & !p}\n'},
         [perf + '-e AUT_EMPTY'], then=cols_are('r', [[None, None, '1', None, None]]))
    case(q, 'binding line without ";"', {'pat': '~a~', 'bind': '~a~ {p}\n'}, [perf + '-e AUT_EMPTY'], ok=False,
         err=['Pattern not found in ~a~ {p}!\n'])
    case(q, 'placeholder without binding', {'pat': '~a~ ; ~b~', 'bind': '~a~;{p}\n'}, [perf + '-e AUT_EMPTY'],
         ok=False, err=['No association found for pattern!\n'])
    case(q, 'runs on a bad pattern file', {'pat': '~a~ ~b~', 'bind': '~a~;{p}\n'}, [perf + '-e AUT_EMPTY'], ok=False,
         err=['automata sere test: syntax error: ~b~\n', 'Parsing error of SERE test file.'])
    case(q, 'no test type', base, ['automata_performs_test -i pat -p bind'], ok=False,
         err=['The type of test to perform must be specified!\n'])
    case(q, 'HYBRID labels refused', base, [perf + '-e CROSS_TEST -l HYBRID'], ok=False,
         err=['Error: label type HYBRID cannot be used for SERE tests\n'])
    for opt, msg in (('-t fast', 'Unknown algorithm type "fast".\n'), ('-l bdd', 'Unknown label type "bdd".\n'),
                     ('-e cross', 'The type of test cross is not valid!\n'),
                     ('-e AUT_EMPTY -r FAST', 'The type of minimization algorithm FAST is not valid!\n')):
        case(q, 'option ' + opt, base, ['automata_performs_test -i pat -p bind ' + opt], ok=False, err=[msg])
    case(q, 'runs without -i', base, ['automata_performs_test -p bind -e AUT_EMPTY'], ok=False,
         err=['The sere input file must be specified.\n'])
    case(q, 'runs with a missing binding file', base, ['automata_performs_test -i pat -p nope -e AUT_EMPTY'],
         ok=False, err=['Unable to open formulas file "nope".\n'])
    case(q, 'runs into a missing directory', base, ['automata_performs_test -i pat -p bind -e AUT_EMPTY -o no/r'],
         ok=False, err=['Unable to open output file "no/r".\n'])
    case(q, 'runs usage', base, ['automata_performs_test -i pat -p bind -e AUT_EMPTY extra'], ok=False,
         err=['usage: automata_performs_test [-h] -i <fname>', '  -z \t\t Rewrite input sere'])
    # Counts and the other repetitions reach neither construction: refused
    # through the error manager; with -z the rewriting unrolls the counts.
    for sere in ('{p[*2]}', '{p[=2]}', '{p[->2]}', '{p[*1:2]}'):
        case(q, 'refused ' + sere, {'pat': '~a~', 'bind': '~a~;%s\n' % sere}, [perf + '-e CROSS_TEST'], ok=False,
             err=['Unknown operator in sere'])
    case(q, 'counts unrolled by -z', {'pat': '~a~', 'bind': '~a~;{p[*2]}\n'}, [perf + '-e CROSS_TEST -z'],
         then=cols_are('r', [[None, None, '1', None, None, '1', '1']]))
    # Repetitions of unbraced operands repeat the operand as written.
    for pat in ('{~a~} : {~b~}[*]', '~a~[+][*]', '{~a~} | {~b~}[+]'):
        case(q, 'unbraced repetition ' + pat, {'pat': pat, 'bind': '~a~;{p}\n~b~;{p ; a}\n'},
             [perf + '-e CROSS_TEST', perf + '-e CROSS_TEST -n'],
             then=cols_are('r', [[None, None, '1', None, None, '1', '1']] * 2))
    # Labels are BDDs of the model's encoding.
    case(q, 'runs before encode_variables', base, ['read_model -i m.smv', 'flatten_hierarchy',
                                                   perf + '-e AUT_EMPTY'], ok=False, setup=False,
         err=['The variables must be built before. Use the "encode_variables" command.\n'])

    # ---- automata_print_automaton ------------------------------------------------
    # A name the model does not declare: the encoding's error, nothing left
    # behind (the sanitizers would report it).
    case(q, 'print an undeclared name', {}, ['automata_print_automaton -p "{x}" -o f'], ok=False,
         err=['"x" undefined'])
    case(q, 'runs on an undeclared name', {'pat': '~a~', 'bind': '~a~;{{a} : {x}}\n'}, [perf + '-e CROSS_TEST'],
         ok=False, err=['"x" undefined'])
    case(q, 'print without -p', {}, ['automata_print_automaton -n'], ok=False,
         err=['No sere formula was specified.\n', 'usage: automata_print_automaton [-h] -p <sere>  [-o <out_file_name>]\n'])
    case(q, 'print into a missing directory', {}, ['automata_print_automaton -p "{a}" -o no/f'], ok=False,
         err=['Unable to open output file "no/f".\n'], not_out=['digraph', 'Tot locations'])
    case(q, 'print before encode_variables', {}, ['read_model -i m.smv', 'flatten_hierarchy',
                                                  'automata_print_automaton -p "{a}"'], ok=False, setup=False,
         err=['The variables must be built before.'])

    def printed(tmp, o, e):
        graphs = L.read_dot_graphs(o)
        want = L.language(ALPHA, L.read_sere('{a ; b[*]}'))
        check(len(graphs) == 2 and all(L.equivalent(ALPHA, L.dfa_of_graph(ALPHA, g), want) for g in graphs),
              'print: both automata of {a ; b[*]}', o)
        check(o.count('Tot locations:') == 3 and 'Creating sugar\n' in o and 'Transforming sugar\n' in o,
              'print: the statistics lines', o)
        check(e.count('Empty: 0\n') == 3, 'print: emptiness on the error stream', e)
    case(q, 'print {a ; b[*]}', {}, ['automata_print_automaton -p "{a ; b[*]}"'], then=printed)

    # ---- The hybrid self-test ------------------------------------------------------
    inst = 'MODULE m\nVAR x : boolean;\nMODULE main\nVAR p1 : m;\nINVARSPEC p1.x | !p1.x\n'
    clash = 'MODULE m\nVAR var : boolean;\nMODULE main\nVAR p1 : m;\n'
    case(q, 'hybrid self-test on a model-free table', {'i.smv': inst},
         ['_automata_test_hybrid', 'read_model -i i.smv', 'go', 'check_invar'], setup=False,
         out=['is true'])
    case(q, 'hybrid self-test after flattening', {'i.smv': inst},
         ['read_model -i i.smv', 'flatten_hierarchy', '_automata_test_hybrid', '_automata_test_hybrid',
          'encode_variables', 'build_model', 'check_invar'], setup=False, out=['is true'])
    # The self-test's own names taken by the model: refused by the symbol
    # layer, the model's layer untouched.
    case(q, 'hybrid self-test on a model that has p1.var', {'i.smv': clash},
         ['read_model -i i.smv', 'flatten_hierarchy', '_automata_test_hybrid'], ok=False, setup=False,
         err=["Cannot declare state variable 'p1.var'"])
    case(q, 'hybrid self-test usage', {}, ['_automata_test_hybrid -h'], ok=False, setup=False,
         err=['usage: _automata_test_hybrid [-h]\n'])

    print('%d passed, %d failed' % (0 if failures else 1, 1 if failures else 0))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
