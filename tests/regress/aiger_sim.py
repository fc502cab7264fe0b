"""A small AIGER reader and three-valued simulator, written apart from the
checker's own AIGER code, for judging counterexamples and verdicts.

  read(data)            -> Aig from the bytes of an ASCII or binary file
  Aig.without_symbols() -> the file's bytes with the symbol table left out
  Aig.step(latches, inputs) -> (gate values, next latch values)
  Aig.reachable_bad()   -> True/False by explicit search (small circuits)
  Aig.fair_run(k)       -> whether some run meets every literal of justice
                           property k infinitely often (small circuits)
  Aig.replays(steps)    -> whether a trace (dicts by AIGER variable) agrees
                           with the circuit for some choice of the values it
                           leaves open, and ends in a state whose bad signal
                           is 1 whatever the last step's open inputs are

Values are 0, 1 or None (unknown).
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
from explicit import fair_nodes  # noqa: E402


class Aig:
    def __init__(self):
        self.M = 0
        self.inputs = []     # literals
        self.latches = []    # (literal, next, reset)
        self.outputs = []
        self.bad = []
        self.constraints = []
        self.justice = []    # lists of literals
        self.ands = []       # (lhs, rhs0, rhs1) in an order fit for evaluation
        self.body_end = 0    # offset of the symbol table in the file
        self.data = b""

    def properties(self):
        """The bad literals as the checker reads them: bad, else the outputs."""
        return self.bad if self.bad else self.outputs

    def without_symbols(self):
        return self.data[:self.body_end]

    def _val(self, vals, lit):
        v = vals.get(lit >> 1)
        if lit >> 1 == 0:
            v = 0
        if v is None:
            return None
        return v ^ (lit & 1)

    def eval(self, latches, inputs):
        vals = {0: 0}
        vals.update(latches)
        vals.update(inputs)
        for lhs, a, b in self.ands:
            x, y = self._val(vals, a), self._val(vals, b)
            if x == 0 or y == 0:
                vals[lhs >> 1] = 0
            elif x is None or y is None:
                vals[lhs >> 1] = None
            else:
                vals[lhs >> 1] = 1
        return vals

    def initial(self):
        """Latch values at reset: 0, 1, or None for an uninitialised latch."""
        res = {}
        for lit, _, reset in self.latches:
            res[lit >> 1] = None if reset == lit else reset
        return res

    def replays(self, steps, prop=0, limit=1 << 12):
        """steps: list of (latch values, input values) by variable index, a
        value left out being open. True when some choice of the open values
        before the last step agrees with the trace (the first latch values
        with reset, each state with its predecessor's next state, every
        constraint 1) and, at the last step, the bad literal is 1 whatever
        the last step's open inputs are: the trace shows the violation."""
        if not steps:
            return False, "empty trace"
        # Three-valued first: open values unknown, a latch value the trace
        # gives where the circuit's is unknown taken from the trace.
        ok, why = self._replay(steps, prop)
        if ok:
            return True, why
        last = len(steps) - 1
        init = self.initial()
        open_ = [(k, lit >> 1) for k in range(last) for lit in self.inputs if steps[k][1].get(lit >> 1) is None]
        open_ += [(-1, v) for v, r in init.items() if r is None and steps[0][0].get(v) is None]
        closing = [lit >> 1 for lit in self.inputs if steps[last][1].get(lit >> 1) is None]
        if (1 << len(open_)) > limit or (1 << len(closing)) > limit:
            return False, why + " (too many open values to try them all)"
        why = "no choice of open values"
        for bits in range(1 << len(open_)):
            filled = [(dict(st), dict(i)) for st, i in steps]
            for j, (k, v) in enumerate(open_):
                if k < 0:
                    filled[0][0][v] = (bits >> j) & 1
                else:
                    filled[k][1][v] = (bits >> j) & 1
            final = None
            for cbits in range(1 << len(closing)):
                for j, v in enumerate(closing):
                    filled[last][1][v] = (cbits >> j) & 1
                ok, why = self._replay(filled, prop)
                if not ok:
                    final = False
                    break
                final = True
            if final:
                return True, "the last step is a bad state"
        return False, why

    def _replay(self, steps, prop):
        """Every value given: whether the trace agrees with the circuit and
        its last step is a bad state."""
        init = self.initial()
        state = dict(steps[0][0])
        for v, r in init.items():
            if r is not None and state.get(v) not in (None, r):
                return False, f"latch {v} starts at {state.get(v)}, reset is {r}"
            if r is not None:
                state[v] = r
        for k, (given, inputs) in enumerate(steps):
            if k > 0:
                for v, x in given.items():
                    if state.get(v) is not None and x != state[v]:
                        return False, f"step {k}: latch {v} is {x}, the circuit gives {state[v]}"
                    if state.get(v) is None:
                        state[v] = x
            vals = self.eval(state, inputs)
            for c in self.constraints:
                if self._val(vals, c) != 1:
                    return False, f"step {k}: constraint {c} is not 1"
            if k + 1 == len(steps):
                b = self._val(vals, self.properties()[prop])
                return b == 1, f"last step: bad signal is {b}"
            state = {lit >> 1: self._val(vals, nxt) for lit, nxt, _ in self.latches}
        return False, "unreachable"

    @staticmethod
    def _start_states(init, free):
        """Every reset state, each open latch taking both values."""
        starts = []
        for bits in range(1 << len(free)):
            s = dict(init)
            for j, v in enumerate(free):
                s[v] = (bits >> j) & 1
            starts.append(tuple(sorted(s.items())))
        return starts

    def _steps(self, s):
        """(input bits, values, next state) of each input valuation from
        state s under which every constraint is 1."""
        for bits in range(1 << len(self.inputs)):
            inputs = {lit >> 1: (bits >> j) & 1 for j, lit in enumerate(self.inputs)}
            vals = self.eval(dict(s), inputs)
            if any(self._val(vals, c) != 1 for c in self.constraints):
                continue
            yield bits, vals, tuple(sorted((lit >> 1, self._val(vals, nxt)) for lit, nxt, _ in self.latches))

    def reachable_bad(self, prop=0, limit=1 << 16):
        """Explicit search over latch states and input values (small circuits)."""
        n_in = len(self.inputs)
        if n_in > 10:
            return None
        init = self.initial()
        free = [v for v, r in init.items() if r is None]
        if len(free) + len(self.latches) > 20:
            return None
        starts = self._start_states(init, free)
        seen = set(starts)
        todo = list(starts)
        while todo:
            if len(seen) > limit:
                return None
            s = todo.pop()
            for _, vals, t in self._steps(s):
                if self._val(vals, self.properties()[prop]) == 1:
                    return True
                if t not in seen:
                    seen.add(t)
                    todo.append(t)
        return False


    def fair_run(self, prop=0, limit=1 << 14):
        """Whether some infinite run (every constraint 1 at every step) has
        each literal of justice property prop 1 infinitely often: a
        strongly connected part of the steps (state, inputs) reachable from
        a reset state, with a step inside it for each literal."""
        n_in = len(self.inputs)
        init = self.initial()
        free = [v for v, r in init.items() if r is None]
        if n_in > 8 or len(free) + len(self.latches) > 16:
            return None
        starts = self._start_states(init, free)
        steps = {}   # state -> [(step, values, next state)]
        todo, seen = list(starts), set(starts)
        while todo:
            if len(seen) > limit:
                return None
            s = todo.pop()
            out = []
            for bits, vals, t in self._steps(s):
                out.append(((s, bits), vals, t))
                if t not in seen:
                    seen.add(t)
                    todo.append(t)
            steps[s] = out
        succ = {n: [m for m, _, _ in steps[t]] for s in steps for n, _, t in steps[s]}
        label = {n: vals for s in steps for n, vals, _ in steps[s]}
        lits = self.justice[prop]
        just = [lambda n, l=l: self._val(label[n], l) == 1 for l in lits]
        return bool(fair_nodes(list(succ), succ, just))


def _ascii_order(ands):
    """Gates of an ASCII file may come in any order: a depth-first order."""
    by_lhs = {lhs >> 1: (lhs, a, b) for lhs, a, b in ands}
    done, order = set(), []
    for start in by_lhs:
        stack = [(start, False)]
        while stack:
            v, expanded = stack.pop()
            if v in done or v not in by_lhs:
                continue
            if expanded:
                done.add(v)
                order.append(by_lhs[v])
                continue
            stack.append((v, True))
            _, a, b = by_lhs[v]
            stack.append((a >> 1, False))
            stack.append((b >> 1, False))
    return order


def read(data):
    aig = Aig()
    aig.data = data
    pos = data.index(b"\n") + 1
    head = data[:pos - 1].split()
    binary = head[0] == b"aig"
    nums = [int(x) for x in head[1:]] + [0] * 4
    M, I, L, O, A, B, C, J, F = nums[:9]
    aig.M = M
    lines = []

    def line():
        nonlocal pos
        end = data.index(b"\n", pos)
        text = data[pos:end]
        pos = end + 1
        return [int(x) for x in text.split()]

    if binary:
        aig.inputs = [2 * (k + 1) for k in range(I)]
    else:
        aig.inputs = [line()[0] for _ in range(I)]
    for k in range(L):
        f = line()
        if binary:
            lit, rest = 2 * (I + k + 1), f
        else:
            lit, rest = f[0], f[1:]
        nxt = rest[0]
        reset = rest[1] if len(rest) > 1 else 0
        aig.latches.append((lit, nxt, reset))
    aig.outputs = [line()[0] for _ in range(O)]
    aig.bad = [line()[0] for _ in range(B)]
    aig.constraints = [line()[0] for _ in range(C)]
    sizes = [line()[0] for _ in range(J)]
    aig.justice = [[line()[0] for _ in range(s)] for s in sizes]
    for _ in range(F):
        line()
    del lines
    if binary:
        def number():
            nonlocal pos
            x, shift = 0, 0
            while True:
                c = data[pos]
                pos += 1
                x |= (c & 0x7f) << shift
                if not c & 0x80:
                    return x
                shift += 7
        for k in range(A):
            lhs = 2 * (I + L + k + 1)
            d0 = number()
            d1 = number()
            a = lhs - d0
            aig.ands.append((lhs, a, a - d1))
    else:
        aig.ands = _ascii_order([tuple(line()) for _ in range(A)])
    aig.body_end = pos
    return aig
