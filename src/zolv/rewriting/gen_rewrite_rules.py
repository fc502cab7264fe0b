#!/usr/bin/env python3
"""Turns the rule texts of rewriterules.txt into rule classes.

Each text "rewrite(PATTERN, CONDITIONS) >> RESULT" becomes one class derived
from TermNormalizer::norm_fun whose name is the mangled text. operator()
walks the pattern in pre-order (recognisers first), then tests the
conditions in their listed order, then builds the result bottom-up through
the term manager's builders. Writes:
  generatedrules.h          the class declarations (for the registration
                            and the tests; no public header includes it)
  generatedrules_<part>.cpp the class definitions, a few translation units
  generatedrules_reg.cpp    register_generated_rules, in file order

Usage: gen_rewrite_rules.py RULES OUTDIR
"""
import os
import re
import sys

# Operators of the rule language: recogniser, builder, tag, number of
# integer parameters before the term arguments, term arity.
OPS = {
    'bvnot': ('is_bv_not', 'make_bv_not', 'BV_NOT', 0, 1),
    'bvneg': ('is_bv_neg', 'make_bv_neg', 'BV_NEG', 0, 1),
    'bvand': ('is_bv_and', 'make_bv_and', 'BV_AND', 0, 2),
    'bvor': ('is_bv_or', 'make_bv_or', 'BV_OR', 0, 2),
    'bvxor': ('is_bv_xor', 'make_bv_xor', 'BV_XOR', 0, 2),
    'bvult': ('is_bv_ult', 'make_bv_ult', 'BV_ULT', 0, 2),
    'bvule': ('is_bv_ule', 'make_bv_ule', 'BV_ULE', 0, 2),
    'bvslt': ('is_bv_slt', 'make_bv_slt', 'BV_SLT', 0, 2),
    'bvsle': ('is_bv_sle', 'make_bv_sle', 'BV_SLE', 0, 2),
    'bvadd': ('is_bv_add', 'make_bv_add', 'BV_ADD', 0, 2),
    'bvsub': ('is_bv_sub', 'make_bv_sub', 'BV_SUB', 0, 2),
    'bvmul': ('is_bv_mul', 'make_bv_mul', 'BV_MUL', 0, 2),
    'bvudiv': ('is_bv_udiv', 'make_bv_udiv', 'BV_UDIV', 0, 2),
    'bvsdiv': ('is_bv_sdiv', 'make_bv_sdiv', 'BV_SDIV', 0, 2),
    'bvurem': ('is_bv_urem', 'make_bv_urem', 'BV_UREM', 0, 2),
    'bvsrem': ('is_bv_srem', 'make_bv_srem', 'BV_SREM', 0, 2),
    'bvlshl': ('is_bv_lshl', 'make_bv_lshl', 'BV_LSHL', 0, 2),
    'bvlshr': ('is_bv_lshr', 'make_bv_lshr', 'BV_LSHR', 0, 2),
    'bvashr': ('is_bv_ashr', 'make_bv_ashr', 'BV_ASHR', 0, 2),
    'concat': ('is_bv_concat', 'make_bv_concat', 'BV_CONCAT', 0, 2),
    'extract': ('is_bv_extract', 'make_bv_extract', 'BV_EXTRACT', 2, 1),
    'zext': ('is_bv_zero_extend', 'make_bv_zero_extend', 'BV_ZEXT', 1, 1),
    'sext': ('is_bv_sign_extend', 'make_bv_sign_extend', 'BV_SEXT', 1, 1),
    'bvrol': ('is_bv_rotate_left', 'make_bv_rotate_left', 'BV_ROL', 1, 1),
    'bvror': ('is_bv_rotate_right', 'make_bv_rotate_right', 'BV_ROR', 1, 1),
}

# The translation unit of each root's rules.
PART = {'EQ': 'eq', 'BV_NEG': 'arith', 'BV_ULT': 'arith', 'BV_ULE': 'arith', 'BV_SLT': 'arith',
        'BV_SLE': 'arith', 'BV_ADD': 'arith', 'BV_SUB': 'arith', 'BV_MUL': 'arith'}

TERM_VAR = re.compile(r'^(t[1-4]?|c[1-3]?|t_[0-2])$')
ZERO_PARAM = re.compile(r'^n_[1-5]$')


class RuleError(Exception):
    pass


# ---------------------------------------------------------------- parsing

class Node:
    def __init__(self, kind, name=None, args=(), params=(), value=None):
        self.kind = kind          # op, eq, not, var, lit, bool, int
        self.name = name          # operator, variable or parameter name
        self.args = list(args)    # term arguments
        self.params = list(params)
        self.value = value        # literal value


class Parser:
    def __init__(self, text):
        self.s = text
        self.i = 0

    def fail(self, what):
        raise RuleError('%s at %d in "%s"' % (what, self.i, self.s))

    def peek(self, lit):
        return self.s.startswith(lit, self.i)

    def expect(self, lit):
        if not self.peek(lit):
            self.fail('expected "%s"' % lit)
        self.i += len(lit)

    def ident(self):
        m = re.compile(r'[A-Za-z_][A-Za-z0-9_]*').match(self.s, self.i)
        if not m:
            self.fail('expected a name')
        self.i = m.end()
        return m.group(0)

    def term(self):
        if self.peek('~('):
            self.i += 2
            a = self.term()
            self.expect(')')
            return Node('not', args=[a])
        if self.peek('('):
            self.i += 1
            a = self.term()
            self.expect(' == ')
            b = self.term()
            self.expect(')')
            return Node('eq', args=[a, b])
        m = re.compile(r'-?[0-9]+').match(self.s, self.i)
        if m:
            self.i = m.end()
            return Node('lit', value=int(m.group(0)))
        name = self.ident()
        if name in ('true', 'false'):
            return Node('bool', name=name)
        if not self.peek('('):
            return Node('var', name=name)
        if name not in OPS:
            self.fail('unknown operator ' + name)
        self.i += 1
        nparams, arity = OPS[name][3], OPS[name][4]
        params = []
        for _ in range(nparams):
            params.append(self.ident())
            self.expect(', ')
        args = []
        for k in range(arity):
            if k:
                self.expect(', ')
            args.append(self.term())
        self.expect(')')
        return Node('op', name=name, args=args, params=params)


def split_top(s, sep=', '):
    """Splits at sep outside parentheses."""
    parts, depth, start, i = [], 0, 0, 0
    while i < len(s):
        ch = s[i]
        if ch == '(':
            depth += 1
        elif ch == ')':
            depth -= 1
        elif depth == 0 and s.startswith(sep, i):
            parts.append(s[start:i])
            i += len(sep)
            start = i
            continue
        i += 1
    parts.append(s[start:])
    return parts


def parse_rule(text):
    if not text.startswith('rewrite(') or ') >> ' not in text:
        raise RuleError('not a rule text: ' + text)
    head, result = text.rsplit(') >> ', 1)
    p = Parser(head)
    p.expect('rewrite(')
    pattern = p.term()
    p.expect(', ')
    rest = head[p.i:]
    conds = [] if rest == '' else split_top(rest)
    r = Parser(result)
    res = r.term()
    if r.i != len(result):
        r.fail('trailing text')
    return pattern, conds, res


# ---------------------------------------------------------------- mangling

def mangle_term(s):
    for a, b in ((' == ', '_EQ_'), ('-1', 'ALL1'), ('~', 'NOT'), ('true', 'TRUE'), ('false', 'FALSE')):
        s = s.replace(a, b)
    for a in (', ', '(', ')'):
        s = s.replace(a, '_')
    return s


def mangle_cond(c):
    m = re.match(r'^identity\((\w+), (\w+)\)$', c)
    return m.group(1) + '_ID_' + m.group(2) if m else ''


def class_name(text):
    head, result = text.rsplit(') >> ', 1)
    p = Parser(head)
    p.expect('rewrite(')
    p.term()
    pattern_text = head[len('rewrite('):p.i]
    rest = head[p.i + 2:]
    conds = [] if rest == '' else split_top(rest)
    return ('GeneratedRewriteRule_' + mangle_term(pattern_text) + '_WITH_' +
            '_'.join(mangle_cond(c) for c in conds) + '_TO_' + mangle_term(result))


# ---------------------------------------------------------------- code

class Gen:
    """The body of operator() for one rule."""

    def __init__(self, text, guard):
        self.text = text
        self.pattern, self.conds, self.result = parse_rule(text)
        if guard:
            self.conds = self.conds + [guard]
        self.lines = []
        self.terms = {}      # rule variable -> C++ name of the bound term
        self.ints = {}       # parameter or computed name -> C++ name
        self.values = {}     # term variable -> C++ name of its fetched value
        self.lits = []       # (value, C++ name) of pattern literals, in order
        self.tmp = 0
        self.needs_value = set()
        for c in self.conds:
            for name in re.findall(r'(?<![A-Za-z0-9])(t_[0-2]|t[1-4]?|c[1-3]?)(?![A-Za-z0-9])',
                                   re.sub(r'size\(\w+\)', '', c)):
                if not c.startswith(('const(', '~const(', 'identity(', 'prec(')):
                    self.needs_value.add(name)

    def emit(self, s):
        self.lines.append('  ' + s)

    def fresh(self, stem):
        self.tmp += 1
        return '%s%d' % (stem, self.tmp)

    # -- pattern

    def bind_params(self, op, params, term_expr):
        rec = OPS[op][0]
        names = []
        for p in params:
            c = 'p_' + p
            if p in self.ints:
                raise RuleError('parameter bound twice: ' + p)
            self.ints[p] = c
            names.append(c)
        ws = [self.fresh('w')] + ([self.fresh('w')] if op == 'concat' else [])
        decl = ', '.join(names + ws)
        self.emit('unsigned long %s;' % decl)
        args = ''.join('&%s, ' % n for n in names)
        return 'tm->%s(%s->symbol, %s%s)' % (rec, term_expr, args, ', '.join('&' + w for w in ws))

    def walk(self, node, expr):
        if node.kind == 'var':
            if node.name in self.terms:
                raise RuleError('variable bound twice: ' + node.name)
            c = 'x_' + node.name
            self.terms[node.name] = c
            self.emit('[[maybe_unused]] const Term* %s = %s;' % (c, expr))
        elif node.kind == 'lit':
            c = self.fresh('lit')
            self.lits.append([node.value, c, False])
            self.emit('const Term* %s = %s;' % (c, expr))
        elif node.kind == 'op':
            c = self.fresh('p')
            self.emit('const Term* %s = %s;' % (c, expr))
            # The arity test is a cheap first filter: most arguments are
            # leaves, and the recogniser is a hash lookup.
            self.emit('if (%s->symbol->arity != %d || !%s) return false;'
                      % (c, OPS[node.name][4], self.bind_params(node.name, node.params, c)))
            for k, a in enumerate(node.args):
                self.walk(a, '%s->get_child(%d)' % (c, k))
        else:
            raise RuleError('unexpected pattern node ' + node.kind)

    def walk_root(self):
        root = self.pattern
        if root.kind == 'eq':
            tag = 'EQ'
        elif root.kind == 'op':
            tag = OPS[root.name][2]
            if root.params:
                # The normaliser has checked the tag; this reads the parameters.
                self.emit('(void)%s;' % self.bind_params(root.name, root.params, 'term'))
        else:
            raise RuleError('pattern root must be an operator')
        for k, a in enumerate(root.args):
            self.walk(a, 'term->get_child(%d)' % k)
        return tag

    # -- conditions

    def value_of(self, v):
        if v not in self.terms:
            raise RuleError('unbound term ' + v)
        if v not in self.values:
            q = 'q_' + v
            self.values[v] = q
            self.emit('QNumber %s;' % q)
            self.emit('if (%s->symbol->arity != 0 || !tm->is_number(%s->symbol, &%s)) return false;'
                      % (self.terms[v], self.terms[v], q))
        return self.values[v]

    def int_expr(self, s):
        """An integer expression of the rule language: (type, C++ code)."""
        words = []
        for w in s.split(' '):
            lead = len(w) - len(w.lstrip('_'))
            core = w.strip('_')
            trail = len(w) - lead - len(core)
            words.append('(' * lead + core + ')' * trail)
        toks = re.findall(r'size\(\w+\)|\w+|-?\d+|[()+-]', ' '.join(words))
        pos = [0]

        def atom():
            t = toks[pos[0]]
            pos[0] += 1
            if t == '(':
                r = expr()
                if toks[pos[0]] != ')':
                    raise RuleError('unbalanced expression ' + s)
                pos[0] += 1
                return r
            m = re.match(r'^size\((\w+)\)$', t)
            if m:
                if m.group(1) not in self.terms:
                    raise RuleError('size of unbound ' + m.group(1))
                return ('int', 'rw::width(tm, %s)' % self.terms[m.group(1)])
            if re.match(r'^-?\d+$', t):
                return ('lit', int(t))
            if TERM_VAR.match(t):
                return ('q', self.value_of(t))
            if t in self.ints:
                return ('int', self.ints[t])
            if ZERO_PARAM.match(t):
                return ('lit', 0)
            raise RuleError('unknown name %s in %s' % (t, s))

        def expr():
            a = atom()
            while pos[0] < len(toks) and toks[pos[0]] in '+-':
                op = toks[pos[0]]
                pos[0] += 1
                b = atom()
                a = combine(a, op, b)
            return a

        r = expr()
        if pos[0] != len(toks):
            raise RuleError('trailing tokens in ' + s)
        return r

    def code(self, v, kind):
        t, c = v
        if t == 'lit':
            return 'QNumber(%dL)' % c if kind == 'q' else '%dUL' % c
        if t == 'int' and kind == 'q':
            return 'QNumber(static_cast<long>(%s))' % c
        return c

    def condition(self, c):
        m = re.match(r'^(~?)const\((\w+)\)$', c)
        if m:
            var = m.group(2)
            if var in self.needs_value and not m.group(1):
                self.value_of(var)
                return
            test = '(%s->symbol->arity == 0 && tm->is_number(%s->symbol, nullptr))' % (self.terms[var], self.terms[var])
            self.emit('if (%s%s) return false;' % ('' if m.group(1) else '!', test))
            return
        m = re.match(r'^identity\((\w+), (\w+)\)$', c)
        if m:
            self.emit('if (%s != %s) return false;' % (self.terms[m.group(1)], self.terms[m.group(2)]))
            return
        m = re.match(r'^prec\((\w+), (\w+)\)$', c)
        if m:
            self.emit('if (!(%s->id < %s->id)) return false;' % (self.terms[m.group(1)], self.terms[m.group(2)]))
            return
        m = re.match(r'^pow2\((\w+), (\w+)\)$', c)
        if m:
            q = self.value_of(m.group(1))
            n = 'p_' + m.group(2)
            self.ints[m.group(2)] = n
            self.emit('std::uint64_t %s;' % n)
            self.emit('if (!rw::exponent_of_pow2(%s, &%s)) return false;' % (q, n))
            return
        m = re.match(r'^varvalue\((\w+), (\d+)\)$', c)
        if m:
            self.emit('if (!(%s == QNumber(%sL))) return false;' % (self.value_of(m.group(1)), m.group(2)))
            return
        m = re.match(r'^fits\((.*), (.*)\)$', c)
        if m:
            w = self.code(self.int_expr(m.group(1)), 'int')
            e = self.code(self.int_expr(m.group(2)), 'q')
            self.emit('if (!(%s < BVNumber::pow2(%s))) return false;' % (e, w))
            return
        m = re.match(r'^(\w+)=(.*)$', c)
        if m:
            v = self.int_expr(m.group(2))
            if v[0] == 'q':
                raise RuleError('computed name of a term value: ' + c)
            n = 'p_' + m.group(1)
            self.ints[m.group(1)] = n
            self.emit('const std::uint64_t %s = %s;' % (n, self.code(v, 'int')))
            return
        m = re.match(r'^\((.*?) (==|<=|<|>) (.*)\)$', c)
        if m:
            a, op, b = m.group(1), m.group(2), m.group(3)
            if a == b and re.match(r'^-?\d+$', a):
                self.literal_condition(int(a))
                return
            self.comparison(a, op, b)
            return
        raise RuleError('unknown condition ' + c)

    def literal_condition(self, k):
        for lit in self.lits:
            if lit[0] == k and not lit[2]:
                lit[2] = True
                self.emit('if (!rw::has_value(tm, %s, %d)) return false;' % (lit[1], k))
                return
        raise RuleError('no pattern literal %d' % k)

    def comparison(self, a, op, b):
        def side(s):
            if TERM_VAR.match(s):
                return ('term', s)
            return self.int_expr(s)
        sa, sb = side(a), side(b)
        if sa[0] == 'term' or sb[0] == 'term':
            # A constant's value against a number, a width or all ones.
            if sa[0] != 'term':
                sa, sb, op = sb, sa, {'<': '>', '>': '<', '<=': '>=', '==': '=='}[op]
            if sb == ('lit', -1):
                if op != '==':
                    raise RuleError('only == compares with -1')
                self.emit('if (!rw::has_value(tm, %s, -1)) return false;' % self.terms[sa[1]])
                return
            qa = self.value_of(sa[1])
            qb = self.value_of(sb[1]) if sb[0] == 'term' else self.code(sb, 'q')
            self.emit('if (!(%s %s %s)) return false;' % (qa, op, qb))
            return
        if sa[0] == 'q' or sb[0] == 'q':
            self.emit('if (!(%s %s %s)) return false;' % (self.code(sa, 'q'), op, self.code(sb, 'q')))
            return
        self.emit('if (!(%s %s %s)) return false;' % (self.code(sa, 'int'), op, self.code(sb, 'int')))

    # -- result

    def int_arg(self, name):
        if re.match(r'^\d+$', name):
            return name + 'UL'
        if name in self.ints:
            return self.ints[name]
        if ZERO_PARAM.match(name):
            return '0UL'
        raise RuleError('unknown index ' + name)

    def build(self, node, width=None):
        """Emits the construction of node; returns the C++ name of the term.
        width: code of the width a literal or integer gets here."""
        if node.kind == 'var':
            if node.name in self.terms:
                return self.terms[node.name]
            if node.name in self.ints:
                if width is None:
                    raise RuleError('no width for ' + node.name)
                r = self.fresh('r')
                self.emit('const Term* %s = tm->make_bv_number(QNumber(static_cast<long>(%s)), %s);'
                          % (r, self.ints[node.name], width))
                return r
            raise RuleError('unbound result variable ' + node.name)
        if node.kind == 'bool':
            return 'tm->make_%s()' % node.name
        if node.kind == 'lit':
            if width is None:
                raise RuleError('no width for literal')
            r = self.fresh('r')
            self.emit('const Term* %s = rw::literal(tm, %d, %s);' % (r, node.value, width))
            return r
        args = [None] * len(node.args)
        # A literal takes the width of the term beside it, so that term is
        # built first.
        for k, a in enumerate(node.args):
            if not self.is_leaf_number(a):
                args[k] = self.build(a)
        for k, a in enumerate(node.args):
            if args[k] is None:
                sib = [x for x in args if x is not None]
                if not sib:
                    raise RuleError('a literal with no sibling')
                args[k] = self.build(a, 'rw::width(tm, %s)' % sib[0])
        r = self.fresh('r')
        if node.kind == 'eq':
            self.emit('const Term* %s = tm->make_equal(%s, %s);' % (r, args[0], args[1]))
        elif node.kind == 'not':
            self.emit('const Term* %s = tm->make_not(%s);' % (r, args[0]))
        else:
            call = [self.int_arg(p) for p in node.params] + args
            self.emit('const Term* %s = tm->%s(%s);' % (r, OPS[node.name][1], ', '.join(call)))
        return r

    def is_leaf_number(self, node):
        return node.kind == 'lit' or (node.kind == 'var' and node.name in self.ints and node.name not in self.terms)

    def body(self):
        tag = self.walk_root()
        for c in self.conds:
            self.condition(c)
        if any(not l[2] for l in self.lits):
            raise RuleError('a pattern literal without its condition')
        r = self.build(self.result, 'rw::width(tm, term)')
        self.emit('*out = %s;' % r)
        self.emit('return true;')
        if not any('tm' in re.findall(r'\w+', l) for l in self.lines):
            self.lines.insert(0, '  (void)tm;')
        return tag


def combine(a, op, b):
    if a[0] == 'lit' and b[0] == 'lit':
        return ('lit', a[1] + b[1] if op == '+' else a[1] - b[1])
    if a[0] == 'q' or b[0] == 'q':
        def q(v):
            return v[1] if v[0] == 'q' else ('QNumber(%dL)' % v[1] if v[0] == 'lit' else 'QNumber(static_cast<long>(%s))' % v[1])
        return ('q', '(%s %s %s)' % (q(a), op, q(b)))

    def i(v):
        return '%dUL' % v[1] if v[0] == 'lit' else v[1]
    return ('int', '(%s %s %s)' % (i(a), op, i(b)))


# ---------------------------------------------------------------- output

def read_rules(path):
    rules = []
    for lineno, line in enumerate(open(path, encoding='utf-8'), 1):
        line = line.rstrip('\n')
        if not line.strip() or line.startswith('#'):
            continue
        text, guard = line, None
        if '  only ' in line:
            text, guard = line.split('  only ', 1)
        rules.append((lineno, text, guard))
    return rules


def cxx_string(s):
    return '"' + s.replace('\\', '\\\\').replace('"', '\\"') + '"'


HEADER = """// Generated by gen_rewrite_rules.py from rewriterules.txt; do not edit.
"""


def main():
    rules_path, outdir = sys.argv[1], sys.argv[2]
    rules = read_rules(rules_path)
    classes, seen = [], set()
    for lineno, text, guard in rules:
        try:
            name = class_name(text)
            if name in seen:
                raise RuleError('two rules mangle to ' + name)
            seen.add(name)
            g = Gen(text, guard)
            tag = g.body()
        except RuleError as e:
            sys.stderr.write('%s:%d: %s\n' % (rules_path, lineno, e))
            sys.exit(1)
        classes.append((name, text, tag, g.lines))

    os.makedirs(outdir, exist_ok=True)
    h = [HEADER, '#pragma once\n', '#include <functional>\n#include <string>\n',
         '#include "zolv/rewriting/termnormalizer.h"\n', 'namespace zolv {\n']
    for name, text, tag, _ in classes:
        h.append('class %s final : public TermNormalizer::norm_fun {\n public:\n'
                 '  SymbolTag::tag get_applicant() const override { return SymbolTag::%s; }\n'
                 '  bool operator()(TermManager* tm, const Term* term, const Term** out) const override;\n'
                 '  std::string get_signature() const override;\n};\n' % (name, tag))
    h.append('namespace termsimpl {\n// Hands one new instance of every generated rule to add, in registration\n'
             '// order; add takes ownership.\nvoid register_generated_rules(const std::function<void(TermNormalizer::norm_fun*)>& add);\n'
             '}  // namespace termsimpl\n')
    h.append('}  // namespace zolv\n')
    write(os.path.join(outdir, 'generatedrules.h'), ''.join(h))

    parts = {}
    for c in classes:
        parts.setdefault(PART.get(c[2], 'bits'), []).append(c)
    for part in ('eq', 'arith', 'bits'):
        s = [HEADER, '#include "zolv/rewriting/generatedrules.h"\n', '#include "zolv/rewriting/rulesupport.h"\n',
             'namespace zolv {\n']
        for name, text, tag, lines in parts.get(part, []):
            s.append('std::string %s::get_signature() const { return %s; }\n' % (name, cxx_string(text)))
            s.append('bool %s::operator()(TermManager* tm, const Term* term, const Term** out) const\n{\n' % name)
            s.append('\n'.join(lines) + '\n}\n')
        s.append('}  // namespace zolv\n')
        write(os.path.join(outdir, 'generatedrules_%s.cpp' % part), ''.join(s))

    s = [HEADER, '#include "zolv/rewriting/generatedrules.h"\n', 'namespace zolv {\nnamespace termsimpl {\n',
         'void register_generated_rules(const std::function<void(TermNormalizer::norm_fun*)>& add)\n{\n']
    for name, _, _, _ in classes:
        s.append('  add(new %s());\n' % name)
    s.append('}\n}  // namespace termsimpl\n}  // namespace zolv\n')
    write(os.path.join(outdir, 'generatedrules_reg.cpp'), ''.join(s))


def write(path, text):
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)


if __name__ == '__main__':
    main()
