"""Languages of SEREs computed here, independently of qorvy: SERE trees, their
PSL texts, exact automata over the concrete letters (assignments to the
model's Boolean variables), a direct matcher of words, a reader of the PSL
texts qorvy prints and of its dot graphs.

A SERE tree is a tuple:
  ('bool', b)           one letter satisfying the Boolean b
  ('seq', r, s)  ('fuse', r, s)  ('or', r, s)  ('and', r, s)  ('mand', r, s)
  ('star', r or None)  ('plus', r or None)  ('neg', r)  ('ph', name)
A Boolean is ('var', name) ('true',) ('false',) ('not', b) ('band', b, c)
('bor', b, c).
"""
import itertools
import re


class Alphabet:
    def __init__(self, names):
        self.names = list(names)
        self.letters = list(range(1 << len(self.names)))

    def holds(self, b, x):
        k = b[0]
        if k == 'var':
            return (x >> self.names.index(b[1])) & 1 == 1
        if k == 'true':
            return True
        if k == 'false':
            return False
        if k == 'not':
            return not self.holds(b[1], x)
        if k == 'band':
            return self.holds(b[1], x) and self.holds(b[2], x)
        if k == 'bor':
            return self.holds(b[1], x) or self.holds(b[2], x)
        if k == 'bimp':
            return (not self.holds(b[1], x)) or self.holds(b[2], x)
        if k == 'biff':
            return self.holds(b[1], x) == self.holds(b[2], x)
        if k == 'bxor':
            return self.holds(b[1], x) != self.holds(b[2], x)
        raise ValueError(b)


# ---- Deterministic automata: (delta, init, accepting), delta[q][letter] ----

class Dfa:
    def __init__(self, delta, init, accepting):
        self.delta = delta
        self.init = init
        self.acc = set(accepting)


def dfa_from_nfa(alpha, n_init, n_step, n_acc):
    """Subset construction; n_step(state, letter) -> iterable, n_acc(state)."""
    start = frozenset(n_init)
    index = {start: 0}
    order = [start]
    delta = []
    i = 0
    while i < len(order):
        cur = order[i]
        row = []
        for x in alpha.letters:
            nxt = set()
            for q in cur:
                nxt.update(n_step(q, x))
            nxt = frozenset(nxt)
            if nxt not in index:
                index[nxt] = len(order)
                order.append(nxt)
            row.append(index[nxt])
        delta.append(row)
        i += 1
    acc = [j for j, s in enumerate(order) if any(n_acc(q) for q in s)]
    return minimize(alpha, Dfa(delta, 0, acc))


def minimize(alpha, d):
    n = len(d.delta)
    part = [1 if q in d.acc else 0 for q in range(n)]
    while True:
        sig = {}
        new = []
        for q in range(n):
            key = (part[q],) + tuple(part[d.delta[q][x]] for x in alpha.letters)
            if key not in sig:
                sig[key] = len(sig)
            new.append(sig[key])
        done = len(set(new)) == len(set(part))
        part = new
        if done:
            break
    m = len(set(part))
    delta = [None] * m
    for q in range(n):
        delta[part[q]] = [part[d.delta[q][x]] for x in alpha.letters]
    return Dfa(delta, part[d.init], {part[q] for q in d.acc})


def dfa_bool(alpha, b):
    # 0 start, 1 after one good letter, 2 dead
    delta = [[1 if alpha.holds(b, x) else 2 for x in alpha.letters], [2] * len(alpha.letters),
             [2] * len(alpha.letters)]
    return minimize(alpha, Dfa(delta, 0, [1]))


def dfa_any(alpha, nonempty):
    if nonempty:
        return Dfa([[1] * len(alpha.letters), [1] * len(alpha.letters)], 0, [1])
    return Dfa([[0] * len(alpha.letters)], 0, [0])


def product(alpha, a, b, accept):
    return dfa_from_nfa(alpha, [(a.init, b.init)],
                        lambda q, x: [(a.delta[q[0]][x], b.delta[q[1]][x])],
                        lambda q: accept(q[0] in a.acc, q[1] in b.acc))


def complement(alpha, a):
    return Dfa(a.delta, a.init, set(range(len(a.delta))) - a.acc)


def concat(alpha, a, b):
    # states ('A', q) and ('B', q); entering an accepting A state may jump to B
    def init():
        s = [('A', a.init)]
        if a.init in a.acc:
            s.append(('B', b.init))
        return s

    def step(q, x):
        if q[0] == 'A':
            t = a.delta[q[1]][x]
            out = [('A', t)]
            if t in a.acc:
                out.append(('B', b.init))
            return out
        return [('B', b.delta[q[1]][x])]
    return dfa_from_nfa(alpha, init(), step, lambda q: q[0] == 'B' and q[1] in b.acc)


def fusion(alpha, a, b):
    def step(q, x):
        if q[0] == 'A':
            t = a.delta[q[1]][x]
            out = [('A', t)]
            if t in a.acc:
                out.append(('B', b.delta[b.init][x]))
            return out
        return [('B', b.delta[q[1]][x])]
    return dfa_from_nfa(alpha, [('A', a.init)], step, lambda q: q[0] == 'B' and q[1] in b.acc)


def star(alpha, a, plus):
    # 'S' the start (accepting for a star, for a plus only when a accepts the
    # empty word), 'R' a restart after a piece ended (accepting), else a's
    # states.
    eps = a.init in a.acc

    def step(q, x):
        src = a.init if q in ('S', 'R') else q
        t = a.delta[src][x]
        return [t, 'R'] if t in a.acc else [t]
    return dfa_from_nfa(alpha, ['S'], step, lambda q: q == 'R' or (q == 'S' and (not plus or eps)))


def language(alpha, r):
    k = r[0]
    if k == 'bool':
        return dfa_bool(alpha, r[1])
    if k == 'seq':
        return concat(alpha, language(alpha, r[1]), language(alpha, r[2]))
    if k == 'fuse':
        return fusion(alpha, language(alpha, r[1]), language(alpha, r[2]))
    if k == 'or':
        return product(alpha, language(alpha, r[1]), language(alpha, r[2]), lambda p, q: p or q)
    if k == 'mand':
        return product(alpha, language(alpha, r[1]), language(alpha, r[2]), lambda p, q: p and q)
    if k == 'and':
        a, b = language(alpha, r[1]), language(alpha, r[2])
        anyw = dfa_any(alpha, False)
        left = product(alpha, a, concat(alpha, b, anyw), lambda p, q: p and q)
        right = product(alpha, b, concat(alpha, a, anyw), lambda p, q: p and q)
        return product(alpha, left, right, lambda p, q: p or q)
    if k in ('star', 'plus'):
        if r[1] is None:
            return dfa_any(alpha, k == 'plus')
        return star(alpha, language(alpha, r[1]), k == 'plus')
    if k == 'neg':
        return complement(alpha, language(alpha, r[1]))
    raise ValueError(r)


def is_empty(a):
    seen = {a.init}
    todo = [a.init]
    while todo:
        q = todo.pop()
        if q in a.acc:
            return False
        for t in a.delta[q]:
            if t not in seen:
                seen.add(t)
                todo.append(t)
    return True


def equivalent(alpha, a, b):
    return is_empty(product(alpha, a, b, lambda p, q: p != q))


def accepts(alpha, a, word):
    q = a.init
    for x in word:
        q = a.delta[q][x]
    return q in a.acc


# ---- Direct matching of words, for checking the automata above --------------

def matches(alpha, r, w, memo=None):
    if memo is None:
        memo = {}
    key = (id(r), w)
    if key in memo:
        return memo[key]
    k = r[0]
    n = len(w)
    if k == 'bool':
        v = n == 1 and alpha.holds(r[1], w[0])
    elif k == 'seq':
        v = any(matches(alpha, r[1], w[:i], memo) and matches(alpha, r[2], w[i:], memo) for i in range(n + 1))
    elif k == 'fuse':
        v = any(matches(alpha, r[1], w[:i + 1], memo) and matches(alpha, r[2], w[i:], memo) for i in range(n))
    elif k == 'or':
        v = matches(alpha, r[1], w, memo) or matches(alpha, r[2], w, memo)
    elif k == 'mand':
        v = matches(alpha, r[1], w, memo) and matches(alpha, r[2], w, memo)
    elif k == 'and':
        v = (matches(alpha, r[1], w, memo) and any(matches(alpha, r[2], w[:i], memo) for i in range(n + 1))) or \
            (matches(alpha, r[2], w, memo) and any(matches(alpha, r[1], w[:i], memo) for i in range(n + 1)))
    elif k in ('star', 'plus'):
        if r[1] is None:
            v = n >= 1 or k == 'star'
        elif n == 0:
            v = k == 'star' or matches(alpha, r[1], w, memo)
        else:
            # a nonempty first piece, then the star of the rest
            v = any(matches(alpha, r[1], w[:i], memo) and matches(alpha, ('star', r[1]), w[i:], memo)
                    for i in range(1, n + 1))
    elif k == 'neg':
        v = not matches(alpha, r[1], w, memo)
    else:
        raise ValueError(r)
    memo[key] = v
    return v


def words(alpha, length):
    for n in range(length + 1):
        for w in itertools.product(alpha.letters, repeat=n):
            yield w


# ---- Texts -------------------------------------------------------------------

def bool_text(b):
    k = b[0]
    if k == 'var':
        return b[1]
    if k == 'true':
        return 'TRUE'
    if k == 'false':
        return 'FALSE'
    if k == 'not':
        return '!' + bool_text(b[1])
    if k == 'band':
        return '(%s & %s)' % (bool_text(b[1]), bool_text(b[2]))
    if k == 'bor':
        return '(%s | %s)' % (bool_text(b[1]), bool_text(b[2]))
    raise ValueError(b)


def psl_text(r):
    """A braced PSL SERE (no negation: PSL SEREs have none)."""
    k = r[0]
    if k == 'bool':
        return '{%s}' % bool_text(r[1])
    ops = {'seq': ';', 'fuse': ':', 'or': '|', 'and': '&', 'mand': '&&'}
    if k in ops:
        return '{%s %s %s}' % (psl_text(r[1]), ops[k], psl_text(r[2]))
    if k in ('star', 'plus'):
        suffix = '[*]' if k == 'star' else '[+]'
        return '{%s}' % suffix if r[1] is None else '{%s%s}' % (psl_text(r[1]), suffix)
    raise ValueError(r)


def substitute(r, bindings):
    k = r[0]
    if k == 'ph':
        return bindings[r[1]]
    if k == 'bool':
        return r
    if k in ('star', 'plus'):
        return (k, None if r[1] is None else substitute(r[1], bindings))
    if k == 'neg':
        return ('neg', substitute(r[1], bindings))
    return (k, substitute(r[1], bindings), substitute(r[2], bindings))


def has_neg(r):
    if r is None or r[0] in ('bool', 'ph'):
        return False
    if r[0] == 'neg':
        return True
    return any(has_neg(c) for c in r[1:] if isinstance(c, tuple))


TOKEN = re.compile(r'\s*(&&|\[\*\]|\[\+\]|->|<->|[{}();:|&!]|[A-Za-z_][A-Za-z_0-9.]*)')


def tokens(text):
    out = []
    pos = 0
    text = text.strip()
    while pos < len(text):
        m = TOKEN.match(text, pos)
        if not m:
            raise ValueError('cannot read %r at %d' % (text, pos))
        out.append(m.group(1))
        pos = m.end()
        while pos < len(text) and text[pos].isspace():
            pos += 1
    return out


class Reader:
    """Reads PSL SEREs and Boolean labels as qorvy prints them. A value is
    ('B', boolean) or ('S', sere); & and | between Booleans stay Boolean
    (one letter, the same language either way)."""

    def __init__(self, text):
        self.t = tokens(text)
        self.i = 0

    def peek(self):
        return self.t[self.i] if self.i < len(self.t) else None

    def take(self, want=None):
        tok = self.peek()
        if want is not None and tok != want:
            raise ValueError('expected %r, got %r in %r' % (want, tok, self.t))
        self.i += 1
        return tok

    @staticmethod
    def sere(v):
        return v[1] if v[0] == 'S' else ('bool', v[1])

    def expr(self):
        return self.level(0)

    LEVELS = [[';', ':'], ['|'], ['&', '&&'], ['->', '<->']]

    def level(self, n):
        if n == len(self.LEVELS):
            return self.unary()
        left = self.level(n + 1)
        while self.peek() in self.LEVELS[n]:
            op = self.take()
            right = self.level(n + 1)
            if left[0] == 'B' and right[0] == 'B' and op in ('|', '&', '->', '<->'):
                left = ('B', ({'|': 'bor', '&': 'band', '->': 'bimp', '<->': 'biff'}[op], left[1], right[1]))
            else:
                kind = {';': 'seq', ':': 'fuse', '|': 'or', '&': 'and', '&&': 'mand'}[op]
                left = ('S', (kind, self.sere(left), self.sere(right)))
        return left

    def unary(self):
        if self.peek() == '!':
            self.take()
            v = self.unary()
            if v[0] != 'B':
                raise ValueError('negated SERE')
            return ('B', ('not', v[1]))
        v = self.primary()
        while self.peek() in ('[*]', '[+]'):
            op = 'star' if self.take() == '[*]' else 'plus'
            v = ('S', (op, self.sere(v)))
        return v

    def primary(self):
        tok = self.peek()
        if tok == '{':
            self.take()
            if self.peek() in ('[*]', '[+]'):
                op = 'star' if self.take() == '[*]' else 'plus'
                v = ('S', (op, None))
                while self.peek() in (';', ':'):
                    o = self.take()
                    r = self.expr()
                    v = ('S', ('seq' if o == ';' else 'fuse', v[1], self.sere(r)))
            else:
                v = self.expr()
            self.take('}')
            return ('S', self.sere(v))
        if tok == '(':
            self.take()
            v = self.expr()
            self.take(')')
            return v
        if tok in ('[*]', '[+]'):
            self.take()
            return ('S', ('star' if tok == '[*]' else 'plus', None))
        self.take()
        if tok == 'TRUE':
            return ('B', ('true',))
        if tok == 'FALSE':
            return ('B', ('false',))
        return ('B', ('var', tok))


def read_sere(text):
    r = Reader(text)
    v = r.expr()
    if r.peek() is not None:
        raise ValueError('left over in %r' % text)
    return Reader.sere(v)


def read_bool(text):
    r = Reader(text)
    v = r.expr()
    if v[0] != 'B' or r.peek() is not None:
        raise ValueError('not a label: %r' % text)
    return v[1]


DOT_EDGE = re.compile(r'^"node(\d+)" -> "node(\d+)" \[label = "(.*)"\]$')
DOT_NODE = re.compile(r'^node(\d+) \[shape = (doublecircle|circle)\]')
DOT_INIT = re.compile(r'^init -> "node(\d+)"$')


def read_dot_graphs(text):
    """The automata of the digraphs in text: (initial, accepting, edges)."""
    graphs = []
    cur = None
    for line in text.splitlines():
        line = line.strip()
        if line.startswith('digraph'):
            cur = {'init': None, 'acc': set(), 'edges': [], 'nodes': set()}
            graphs.append(cur)
            continue
        if cur is None:
            continue
        m = DOT_INIT.match(line)
        if m:
            cur['init'] = int(m.group(1))
            continue
        m = DOT_NODE.match(line)
        if m:
            cur['nodes'].add(int(m.group(1)))
            if m.group(2) == 'doublecircle':
                cur['acc'].add(int(m.group(1)))
            continue
        m = DOT_EDGE.match(line)
        if m:
            cur['edges'].append((int(m.group(1)), int(m.group(2)), read_bool(m.group(3))))
    return graphs


def dfa_of_graph(alpha, g):
    table = {}
    for s, t, b in g['edges']:
        for x in alpha.letters:
            if alpha.holds(b, x):
                table.setdefault((s, x), set()).add(t)
    return dfa_from_nfa(alpha, [g['init']], lambda q, x: table.get((q, x), ()), lambda q: q in g['acc'])
