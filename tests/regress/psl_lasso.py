"""Lassos of the small random models for the PSL random tests: the state
graph with its fair states, the counterexample a trace prints read back and
replayed on that graph (the run it shows, as a graph of its own that an
evaluator decides on), a bound on the length of a fair lasso, and the bound
lines of a bounded search that gave no verdict."""

import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
from explicit import fair_states, tarjan  # noqa: E402


class Graph:
    def __init__(self, x, m):
        self.x = x
        view = x.state_view()
        self.reach = set(x.reach)
        self.succ = {a: set(x.succ[a]) & self.reach for a in self.reach}
        self.init = set(x.init) & self.reach
        self.justice = [lambda a, j=j: view.holds_at(j, a) for j in m.justice]
        self.fair = fair_states(sorted(self.reach), {a: sorted(self.succ[a]) for a in self.reach}, self.justice)

    def letter(self, n):
        return n

    def fair_in(self, nodes, edges):
        """The product nodes (model state first) with a fair path inside."""
        just = [lambda n, j=j: j(n[0]) for j in self.justice]
        return fair_states(sorted(nodes, key=str), {n: sorted(edges[n], key=str) for n in nodes}, just)


class TraceGraph(Graph):
    """The lasso a trace prints, as a graph the evaluator decides on: nodes
    ("p", i) for its positions, the last one stepping back to the loop's."""

    def __init__(self, g, states, loop):
        self.states = states
        n = len(states)
        self.succ = {("p", i): {("p", i + 1 if i + 1 < n else loop)} for i in range(n)}
        self.reach = set(self.succ)
        self.init = {("p", 0)}
        self.justice = [lambda x, j=j: j(self.letter(x)) for j in g.justice]
        self.fair = fair_states(sorted(self.reach), {a: sorted(self.succ[a]) for a in self.reach}, self.justice)

    def letter(self, n):
        return self.states[n[1]]


WORD = re.compile(r"^(-?)0([us])([bodh])(\d+)_([0-9a-fA-F]+)$")


def value_of(text):
    """A value as the trace prints it, in the evaluator's terms."""
    if text in ("TRUE", "FALSE"):
        return text == "TRUE"
    m = WORD.match(text)
    if m:
        width = int(m.group(4))
        v = int(m.group(5), {"b": 2, "o": 8, "d": 10, "h": 16}[m.group(3)])
        if m.group(2) == "s" and m.group(3) != "d" and v >= 1 << (width - 1):
            v -= 1 << width
        return -v if m.group(1) else v
    if re.match(r"^-?\d+$", text):
        return int(text)
    return text


def read_trace(out, names):
    """The first counterexample printed: (states, loops), states complete
    assignments of the variables in names, loops the indices of the states
    marked as loop starts (every earlier state equal to the last one, so the
    marks do not say which of them the run loops to); None without a trace."""
    m = re.search(r"Trace Type: Counterexample *\n(.*?)(?:\n(?:qorvy > )*-- (?!Loop)|\nqorvy >|\Z)", out, re.S)
    if not m:
        return None
    states, cur, loops = [], {}, []
    marked = False
    for line in m.group(1).splitlines():
        if line.strip() == "-- Loop starts here":
            marked = True
            continue
        k = re.match(r"^  -> (State|Input): \d+\.\d+ <-$", line)
        if k:
            kind = k.group(1)
            if kind == "State":
                cur = dict(cur)
                states.append(cur)
                if marked:
                    loops.append(len(states) - 1)
                marked = False
            continue
        a = re.match(r"^    (\S+) = (.*?)\s*$", line)
        if a and states and kind == "State" and a.group(1) in names:
            cur[a.group(1)] = value_of(a.group(2))
    return states, loops


def replay(g, x, m, trace, fails=None):
    """Why no lasso the trace marks is a fair run of the model on which
    fails(TraceGraph) holds (when given), or None; then the TraceGraph of
    such a run. The loop start state is repeated last."""
    states, loops = trace
    names = [n for n, _ in m.vars]
    index = {tuple(st[n] for n in names): i for i, st in enumerate(x.states)}
    seq = []
    for i, st in enumerate(states):
        key = tuple(st.get(n) for n in names)
        if key not in index:
            return "state %d (%s) is no state of the model" % (i + 1, st), None
        seq.append(index[key])
    if not seq or seq[0] not in g.init:
        return "the first state is not initial", None
    for i in range(len(seq) - 1):
        if seq[i + 1] not in g.succ[seq[i]]:
            return "no step from state %d to state %d" % (i + 1, i + 2), None
    # A run is infinite: the trace of one is a lasso.
    if not loops:
        return "no loop", None
    for loop in loops:
        if len(seq) < 2 or loop >= len(seq) - 1 or seq[loop] != seq[-1]:
            return "the last state does not repeat the loop's first (%s)" % loop, None
    why = None
    for loop in loops:
        t = TraceGraph(g, seq[:-1], loop)
        if ("p", 0) not in t.fair:
            why = why or "the run is not fair"
        elif fails is not None and not fails(t):
            why = "the property holds on the trace's run"
        else:
            return None, t
    return why, None


def _trace_text(states, marks):
    out = ["Trace Type: Counterexample "]
    for i, (v, w) in enumerate(states):
        if i in marks:
            out.append("  -- Loop starts here")
        out.append("  -> State: 1.%d <-" % (i + 1))
        out += ["    v = %d" % v, "    w = %s" % ("TRUE" if w else "FALSE")]
    return "\n".join(out) + "\n"


def self_check():
    """The replay against lassos decided by hand. States (v, w), w the
    justice: 0 = (0, F) steps to 1 = (1, T) and 2 = (1, F), both step back
    to 0. A trace marks every state equal to its last one, so 0 1 0 2 0 is
    marked at 1.1 and 1.3: looping to 1.1 is fair, to 1.3 is not."""
    class M:
        vars = [("v", None), ("w", None)]

    class X:
        states = [{"v": 0, "w": False}, {"v": 1, "w": True}, {"v": 1, "w": False}]

    class G:
        init = {0}
        succ = {0: {1, 2}, 1: {0}, 2: {0}}
        justice = [lambda a: X.states[a]["w"]]

    pos = [(0, False), (1, True), (0, False), (1, False), (0, False)]
    neg = [(0, False), (1, False), (0, False), (1, False), (0, False)]
    first = lambda t: ("p", 0) in t.succ[("p", 3)]  # noqa: E731
    cases = [
        (pos, (0, 2), None, None),
        (pos, (0, 2), first, None),
        (pos, (0, 2), lambda t: not first(t), "the property holds on the trace's run"),
        (pos, (0, 2), lambda t: False, "the property holds on the trace's run"),
        (pos, (2,), None, "the run is not fair"),
        (neg, (0, 2), None, "the run is not fair"),
        (pos, (1,), None, "the last state does not repeat the loop's first (1)"),
        (pos, (), None, "no loop"),
    ]
    for states, marks, fails, want in cases:
        trace = read_trace(_trace_text(states, marks), {"v", "w"})
        why, t = replay(G, X, M, trace, fails)
        if why != want or (why is None) != (t is not None):
            return "trace %s marked at %s: %s, expected %s" % (states, marks, why, want)
    return None


def lasso_length(start, edges, justice):
    """The number of positions of a fair lasso from start (edges: node ->
    successors, justice: predicates on nodes), None without one. The stem
    reaches the nearest node of a fair strongly connected part, the cycle
    visits every justice set inside that part: a bound on the shortest
    lasso's length, not always that length."""
    def bfs(src, inside):
        dist = {src: 0}
        order = [src]
        for n in order:
            for m in edges[n]:
                if m not in dist and (inside is None or m in inside):
                    dist[m] = dist[n] + 1
                    order.append(m)
        return dist
    stem = bfs(start, None)
    nodes = sorted(stem, key=str)
    best = None
    for comp in tarjan(nodes, {n: sorted(edges[n], key=str) for n in nodes}):
        part = set(comp)
        if len(comp) == 1 and comp[0] not in edges[comp[0]]:
            continue
        if not all(any(j(n) for n in comp) for j in justice):
            continue
        entry = min(comp, key=lambda n: (stem[n], str(n)))
        cur, cycle = entry, 0
        for j in justice:
            if j(cur):
                continue
            d = bfs(cur, part)
            nxt = min((n for n in d if j(n)), key=lambda n: (d[n], str(n)))
            cycle += d[nxt]
            cur = nxt
        # Back to the entry, by one step at least.
        back = min(d2 + 1 for n2, d2 in bfs(cur, part).items() if entry in edges[n2])
        cycle += back
        if best is None or stem[entry] + cycle < best:
            best = stem[entry] + cycle
    return best



BOUND_LINE = re.compile(r"^(?:qorvy > )*-- no counterexample found with bound (\d+)\s*$", re.M)
VERDICT_LINE = re.compile(r"^(?:qorvy > )*-- specification .* is (?:true|false)\s*$", re.M)


def searched_bound(out):
    """(n, None) when the bounded searches printed in out, each one from
    bound 0 up, one line per bound, found no counterexample and the last one
    gave no verdict; n is the deepest bound searched. Else (None, why)."""
    lines = list(BOUND_LINE.finditer(out))
    got = [int(m.group(1)) for m in lines]
    if not got:
        return None, "no bound was searched"
    runs, cur = [], []
    for b in got:
        if b == 0 and cur:
            runs.append(cur)
            cur = []
        cur.append(b)
    runs.append(cur)
    for r in runs:
        if r != list(range(len(r))):
            return None, "a search went through the bounds %s" % r
    last = max(i for i, b in enumerate(got) if b == 0)
    if VERDICT_LINE.search(out, lines[last].start()):
        return None, "a verdict follows the last search"
    return max(got), None
