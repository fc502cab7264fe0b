"""A small SMT-LIB 2 evaluator of the test side: the assertions of a script
evaluated under a model, independently of the solver that gave the model.

Covers the core theory (Booleans, =, distinct, ite, let, named terms,
define-fun with and without parameters), linear and non-linear real and
integer arithmetic over exact fractions, the bit-vector operators of
SMT-LIB 2.6, and array values (constant arrays, select, store, equality by
extension). Anything else (uninterpreted functions, floating point,
quantifiers) raises Unsupported. Every walk is iterative: nesting depth is
the file's, not bounded by Python's stack.

  evaluate_script(text, pairs) -> (ok, why)

pairs are model lines "(= NAME VALUE)". ok is True when every assertion is
true, False with the first failing assertion in why; Unsupported when a
term has no meaning here or a constant has no value.
"""
from fractions import Fraction
import re


class Unsupported(Exception):
    pass


_TOKEN = re.compile(r'\s+|;[^\n]*|\|[^|]*\||"(?:[^"]|"")*"|[()]|[^\s()|";]+')


def parse(text):
    """The script's s-expressions: lists, and atoms as strings (quoted
    symbols without their bars)."""
    out, stack = [], []
    pos, n = 0, len(text)
    while pos < n:
        m = _TOKEN.match(text, pos)
        if not m:
            raise Unsupported('cannot read at offset %d' % pos)
        tok = m.group(0)
        pos = m.end()
        if tok[0].isspace() or tok[0] == ';':
            continue
        if tok == '(':
            stack.append([])
        elif tok == ')':
            if not stack:
                raise Unsupported('unbalanced ")"')
            done = stack.pop()
            (stack[-1] if stack else out).append(done)
        else:
            if tok[0] == '|':
                tok = tok[1:-1]
            (stack[-1] if stack else out).append(tok)
    if stack:
        raise Unsupported('unbalanced "("')
    return out


class BV:
    __slots__ = ('w', 'v')

    def __init__(self, w, v):
        self.w = w
        self.v = v & ((1 << w) - 1)

    def __eq__(self, o):
        return isinstance(o, BV) and o.w == self.w and o.v == self.v

    def __hash__(self):
        return hash((self.w, self.v))

    def signed(self):
        return self.v - (1 << self.w) if self.v >> (self.w - 1) else self.v

    def __repr__(self):
        return '(_ bv%d %d)' % (self.v, self.w)


class Array:
    """An array value: a default and finitely many entries. size is the
    number of indices when the index sort is a bit-vector sort (None when
    infinite), so that equality by extension is exact."""

    def __init__(self, default, size, entries=None):
        self.default = default
        self.size = size
        self.entries = dict(entries or {})

    def get(self, i):
        return self.entries.get(i, self.default)

    def put(self, i, v):
        a = Array(self.default, self.size, self.entries)
        a.entries[i] = v
        return a

    def __eq__(self, o):
        if not isinstance(o, Array):
            return False
        keys = set(self.entries) | set(o.entries)
        if any(self.get(k) != o.get(k) for k in keys):
            return False
        # The defaults meet only at indices no entry names.
        return self.default == o.default or (self.size is not None and len(keys) >= self.size)

    def __hash__(self):
        return hash(('array', len(self.entries)))

    def __repr__(self):
        return 'Array(%r, %r)' % (self.default, self.entries)


def _index_size(sort):
    """The number of values of an index sort, None when not a bit-vector."""
    if isinstance(sort, list) and len(sort) == 3 and sort[:2] == ['_', 'BitVec']:
        return 1 << int(sort[2])
    if sort == 'Bool':
        return 2
    return None


def _numeral(tok):
    if re.fullmatch(r'[0-9]+', tok):
        return Fraction(int(tok))
    if re.fullmatch(r'[0-9]+\.[0-9]+', tok):
        return Fraction(tok)
    if tok.startswith('#b') and re.fullmatch(r'[01]+', tok[2:]):
        return BV(len(tok) - 2, int(tok[2:], 2))
    if tok.startswith('#x') and re.fullmatch(r'[0-9a-fA-F]+', tok[2:]):
        return BV(4 * (len(tok) - 2), int(tok[2:], 16))
    return None


def _bv_args(args):
    if not args or any(not isinstance(a, BV) for a in args):
        raise Unsupported('bit-vector operator over non-bit-vectors')
    return args


def _sdiv(s, t):
    q = abs(s) // abs(t)
    return q if (s < 0) == (t < 0) else -q


def _srem(s, t):
    r = abs(s) % abs(t)
    return -r if s < 0 else r


def _bvop(op, idx, args):
    """Bit-vector operators; idx holds the numerals of an indexed one."""
    if op == 'extract':
        (x,) = _bv_args(args)
        i, j = idx
        return BV(i - j + 1, x.v >> j)
    if op == 'zero_extend':
        (x,) = _bv_args(args)
        return BV(x.w + idx[0], x.v)
    if op == 'sign_extend':
        (x,) = _bv_args(args)
        return BV(x.w + idx[0], x.signed())
    if op == 'repeat':
        (x,) = _bv_args(args)
        v = 0
        for _ in range(idx[0]):
            v = (v << x.w) | x.v
        return BV(x.w * idx[0], v)
    if op in ('rotate_left', 'rotate_right'):
        (x,) = _bv_args(args)
        k = idx[0] % x.w
        if op == 'rotate_right':
            k = (x.w - k) % x.w
        return BV(x.w, (x.v << k) | (x.v >> (x.w - k)) if k else x.v)
    a = _bv_args(args)
    w = a[0].w
    if op == 'concat':
        v, tw = 0, 0
        for x in a:
            v, tw = (v << x.w) | x.v, tw + x.w
        return BV(tw, v)
    if any(x.w != w for x in a):
        raise Unsupported('bit-vector widths differ in ' + op)
    if op == 'bvnot':
        return BV(w, ~a[0].v)
    if op == 'bvneg':
        return BV(w, -a[0].v)
    chain = {'bvand': lambda x, y: x & y, 'bvor': lambda x, y: x | y, 'bvxor': lambda x, y: x ^ y,
             'bvadd': lambda x, y: x + y, 'bvmul': lambda x, y: x * y}
    if op in chain:
        v = a[0].v
        for x in a[1:]:
            v = chain[op](v, x.v) & ((1 << w) - 1)
        return BV(w, v)
    if len(a) != 2:
        raise Unsupported('arity of ' + op)
    x, y = a
    s, t = x.signed(), y.signed()
    m = (1 << w) - 1
    if op == 'bvsub':
        return BV(w, x.v - y.v)
    if op == 'bvnand':
        return BV(w, ~(x.v & y.v))
    if op == 'bvnor':
        return BV(w, ~(x.v | y.v))
    if op == 'bvxnor':
        return BV(w, ~(x.v ^ y.v))
    if op == 'bvcomp':
        return BV(1, 1 if x.v == y.v else 0)
    if op == 'bvudiv':
        return BV(w, x.v // y.v if y.v else m)
    if op == 'bvurem':
        return BV(w, x.v % y.v if y.v else x.v)
    if op == 'bvsdiv':
        if t == 0:
            return BV(w, 1 if s < 0 else m)
        return BV(w, _sdiv(s, t))
    if op == 'bvsrem':
        return BV(w, _srem(s, t) if t else s)
    if op == 'bvsmod':
        if t == 0:
            return BV(w, s)
        r = _srem(s, t)
        return BV(w, r + t if r != 0 and (r < 0) != (t < 0) else r)
    if op == 'bvshl':
        return BV(w, x.v << y.v if y.v < w else 0)
    if op == 'bvlshr':
        return BV(w, x.v >> y.v if y.v < w else 0)
    if op == 'bvashr':
        return BV(w, s >> min(y.v, w))
    cmp = {'bvult': x.v < y.v, 'bvule': x.v <= y.v, 'bvugt': x.v > y.v, 'bvuge': x.v >= y.v,
           'bvslt': s < t, 'bvsle': s <= t, 'bvsgt': s > t, 'bvsge': s >= t}
    if op in cmp:
        return cmp[op]
    raise Unsupported('no meaning known for ' + op)


def _chain(args, rel):
    return all(rel(args[i], args[i + 1]) for i in range(len(args) - 1))


def _nums(args, op):
    if not args or any(isinstance(a, (bool, BV)) for a in args):
        raise Unsupported('arithmetic operator %s over non-numbers' % op)
    return args


def _apply(op, args):
    if op == 'not':
        return not args[0]
    if op == 'and':
        return all(args)
    if op == 'or':
        return any(args)
    if op == 'xor':
        r = False
        for a in args:
            r = r != a
        return r
    if op == '=>':
        r = args[-1]
        for a in reversed(args[:-1]):
            r = (not a) or r
        return r
    if op == '=':
        return _chain(args, lambda x, y: x == y)
    if op == 'distinct':
        return len(set(args)) == len(args)
    if op == 'ite':
        return args[1] if args[0] else args[2]
    if op in ('select', 'store'):
        if not isinstance(args[0], Array):
            raise Unsupported('%s of a value that is no array' % op)
        return args[0].get(args[1]) if op == 'select' else args[0].put(args[1], args[2])
    if op in ('+', '-', '*', '/', '<', '<=', '>', '>=', 'to_real', 'to_int', 'abs', 'is_int'):
        a = _nums(args, op)
        if op == '+':
            return sum(a, Fraction(0))
        if op == '-':
            if len(a) == 1:
                return -a[0]
            r = a[0]
            for x in a[1:]:
                r -= x
            return r
        if op == '*':
            r = Fraction(1)
            for x in a:
                r *= x
            return r
        if op == '/':
            r = a[0]
            for x in a[1:]:
                if x == 0:
                    raise Unsupported('division by zero (uninterpreted)')
                r /= x
            return r
        if op == 'to_real':
            return a[0]
        if op == 'to_int':
            return Fraction(a[0].numerator // a[0].denominator)
        if op == 'abs':
            return abs(a[0])
        if op == 'is_int':
            return a[0].denominator == 1
        rel = {'<': lambda x, y: x < y, '<=': lambda x, y: x <= y, '>': lambda x, y: x > y,
               '>=': lambda x, y: x >= y}[op]
        return _chain(a, rel)
    return _bvop(op, (), args)


class Evaluator:
    def __init__(self):
        self.values = {}      # constant name -> value
        self.defs = {}        # name -> (parameter names, body)

    def define(self, name, params, body):
        self.defs[name] = (params, body)

    def eval(self, term, scope=None):
        """The value of term; scope maps let-bound and parameter names."""
        # Tasks: ('e', term, scope) evaluates onto vals; ('a', op, n) applies
        # op to the last n values; ('l', names, body, scope) binds the last
        # values and evaluates body; ('d', params, body) calls a definition.
        tasks = [('e', term, scope or {})]
        vals = []
        while tasks:
            task = tasks.pop()
            kind = task[0]
            if kind == 'e':
                t, sc = task[1], task[2]
                if isinstance(t, str):
                    vals.append(self.atom(t, sc))
                    continue
                if not t:
                    raise Unsupported('empty term')
                head = t[0]
                if head == 'let':
                    names = [b[0] for b in t[1]]
                    tasks.append(('l', names, t[2], sc))
                    for b in reversed(t[1]):
                        tasks.append(('e', b[1], sc))
                    continue
                if head == '!':
                    tasks.append(('e', t[1], sc))
                    continue
                if head in ('forall', 'exists'):
                    raise Unsupported('quantifier')
                if isinstance(head, list) and head and head[0] == '_' and head[1] not in ('bv',):
                    op, idx = head[1], [int(x) for x in head[2:]]
                    tasks.append(('i', op, idx, len(t) - 1))
                elif isinstance(head, list) and head and head[0] == 'as':
                    # ((as const (Array I E)) v): the constant array.
                    sort = head[2] if len(head) == 3 else None
                    if head[1] != 'const' or not (isinstance(sort, list) and sort and sort[0] == 'Array') \
                            or len(t) != 2:
                        raise Unsupported('qualified term')
                    tasks.append(('c', _index_size(sort[1])))
                elif head == '_':
                    m = re.fullmatch(r'bv([0-9]+)', t[1])
                    if not m:
                        raise Unsupported('indexed constant %s' % t[1])
                    vals.append(BV(int(t[2]), int(m.group(1))))
                    continue
                elif head in self.defs:
                    params, body = self.defs[head]
                    tasks.append(('d', params, body, len(t) - 1))
                elif isinstance(head, str):
                    tasks.append(('a', head, len(t) - 1))
                else:
                    raise Unsupported('no meaning known for %r' % (head,))
                for arg in reversed(t[1:]):
                    tasks.append(('e', arg, sc))
            elif kind == 'a':
                n = task[2]
                args = vals[len(vals) - n:]
                del vals[len(vals) - n:]
                vals.append(_apply(task[1], args))
            elif kind == 'c':
                vals.append(Array(vals.pop(), task[1]))
            elif kind == 'i':
                n = task[3]
                args = vals[len(vals) - n:]
                del vals[len(vals) - n:]
                vals.append(_bvop(task[1], task[2], args))
            elif kind == 'l':
                names, body, sc = task[1], task[2], task[3]
                n = len(names)
                bound = vals[len(vals) - n:]
                del vals[len(vals) - n:]
                inner = dict(sc)
                inner.update(zip(names, bound))
                tasks.append(('e', body, inner))
            elif kind == 'd':
                params, body, n = task[1], task[2], task[3]
                if n != len(params):
                    raise Unsupported('arity of a definition')
                args = vals[len(vals) - n:] if n else []
                del vals[len(vals) - n:]
                # A definition's body sees its parameters only.
                tasks.append(('e', body, dict(zip(params, args))))
        return vals[-1]

    def atom(self, tok, scope):
        if tok in scope:
            return scope[tok]
        if tok == 'true':
            return True
        if tok == 'false':
            return False
        num = _numeral(tok)
        if num is not None:
            return num
        if tok in self.defs:
            params, body = self.defs[tok]
            if params:
                raise Unsupported('definition used without arguments')
            v = self.eval(body)
            return v
        if tok in self.values:
            return self.values[tok]
        raise Unsupported('no value for ' + tok)


def evaluate_script(text, pairs):
    ev = Evaluator()
    for p in pairs:
        sx = parse(p)
        if len(sx) != 1 or not isinstance(sx[0], list) or len(sx[0]) != 3 or sx[0][0] != '=':
            raise Unsupported('model line %r' % p)
        name = sx[0][1]
        if not isinstance(name, str):
            raise Unsupported('model value of an application: %s' % p)
        ev.values[name] = ev.eval(sx[0][2])
    failures = []
    for cmd in parse(text):
        if not isinstance(cmd, list) or not cmd:
            continue
        head = cmd[0]
        if head == 'define-fun':
            ev.define(cmd[1], [p[0] for p in cmd[2]], cmd[4])
        elif head in ('declare-sort', 'define-sort', 'push', 'pop'):
            raise Unsupported(head)
        elif head == 'declare-fun' and cmd[2]:
            raise Unsupported('uninterpreted function ' + cmd[1])
        elif head == 'assert':
            _register_names(ev, cmd[1])
            if ev.eval(cmd[1]) is not True:
                failures.append(cmd[1])
    if failures:
        return False, 'assertion false under the model: %s' % _show(failures[0])
    return True, ''


def _register_names(ev, term):
    """Each (! t :named n) of the term defines n as t for later commands."""
    stack = [term]
    while stack:
        t = stack.pop()
        if not isinstance(t, list):
            continue
        if t and t[0] == '!':
            for i in range(2, len(t) - 1):
                if t[i] == ':named':
                    ev.define(t[i + 1], [], t[1])
        stack.extend(t)


def _show(sx, limit=200):
    out, stack = [], [sx]
    while stack and len(out) < limit:
        x = stack.pop()
        if x is None:
            out.append(')')
        elif isinstance(x, list):
            out.append('(')
            stack.append(None)
            stack.extend(reversed(x))
        else:
            out.append(x + ' ')
    return ''.join(out)[:limit]
