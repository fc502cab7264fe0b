"""Explicit evaluators the random-model scripts check qorvy against, and
the formula printer and trace reader they share.

Graph algorithms over small explicit state graphs (strongly connected
components, fair components under justice and compassion, the states that
reach them) and fair CTL by explicit fixpoints, written once for every
script. A graph is a list of nodes and a dict node -> list of successors.
"""

import fractions
import itertools
import re
import shutil
import subprocess

# ---- Formulas as SMV text --------------------------------------------------

CONNECTIVES = {"and": "&", "or": "|", "xor": "xor", "iff": "<->", "imp": "->"}
BOUNDED = ("EBF", "ABF", "EBG", "ABG")


def ftext(f, atom, unary="(%s %s)"):
    """The text of a CTL or LTL formula: ("atom", e) printed by atom(e),
    ("not", f), (connective, f, g), ("EU"/"AU", f, g), (U/V/S/T, f, g),
    ("EBF"/"ABF"/"EBG"/"ABG", m, n, f), ("EBU"/"ABU", m, n, f, g), and
    (op, f) for the other unary operators, printed as unary % (op, f)."""
    def text(g):
        k = g[0]
        if k == "atom":
            return "(%s)" % atom(g[1])
        if k == "not":
            return "!(%s)" % text(g[1])
        if k in CONNECTIVES:
            return "(%s %s %s)" % (text(g[1]), CONNECTIVES[k], text(g[2]))
        if k in ("EU", "AU"):
            return "%s [ %s U %s ]" % (k[0], text(g[1]), text(g[2]))
        if k in ("U", "V", "S", "T"):
            return "(%s %s %s)" % (text(g[1]), k, text(g[2]))
        if k in BOUNDED:
            return "%s %d..%d %s" % (k, g[1], g[2], text(g[3]))
        if k in ("EBU", "ABU"):
            return "%s [ %s BU %d..%d %s ]" % (k[0], text(g[3]), g[1], g[2], text(g[4]))
        return unary % (k, text(g[1]))
    return text(f)


# ---- Random texts ----------------------------------------------------------

def ltl_formula_text(rng, names, depth):
    """A random LTL formula over the Boolean names (G, F, X, U and the
    connectives), as text."""
    if depth == 0 or rng.random() < 0.3:
        v = rng.choice(names)
        return v if rng.random() < 0.6 else "!%s" % v
    op = rng.choice(["G", "F", "X", "&", "|", "->", "U"])
    if op in ("G", "F", "X"):
        return "%s (%s)" % (op, ltl_formula_text(rng, names, depth - 1))
    return "((%s) %s (%s))" % (ltl_formula_text(rng, names, depth - 1), op, ltl_formula_text(rng, names, depth - 1))


def free_latches(rng, names, assigned=0.7, op="&"):
    """The main module up to its ASSIGN section: the names Boolean
    variables, each with a random next value (a name, its negation, a
    choice, or two names joined by op) with probability assigned, or free."""
    s = "MODULE main\nVAR\n" + "".join("  %s : boolean;\n" % n for n in names) + "ASSIGN\n"
    for n in names:
        if rng.random() < assigned:
            s += "  next(%s) := %s;\n" % (n, rng.choice([rng.choice(names), "!%s" % rng.choice(names),
                                                        "{TRUE, FALSE}",
                                                        "%s %s %s" % (rng.choice(names), op, rng.choice(names))]))
    return s


def rand_temporal(rng, atom, depth, ops, leaf=0.25):
    """A random CTL or LTL formula over the operators ops (those of U, V, S,
    T, EU, AU binary, the others unary) and the connectives, its atoms
    ("atom", atom()); a leaf with probability leaf at each level."""
    if depth == 0 or rng.random() < leaf:
        return ("atom", atom())
    x = rng.random()
    if x < 0.1:
        return ("not", rand_temporal(rng, atom, depth - 1, ops, leaf))
    if x < 0.25:
        return (rng.choice(("and", "or", "imp")), rand_temporal(rng, atom, depth - 1, ops, leaf),
                rand_temporal(rng, atom, depth - 1, ops, leaf))
    op = rng.choice(ops)
    if op in ("U", "V", "S", "T", "EU", "AU"):
        return (op, rand_temporal(rng, atom, depth - 1, ops, leaf), rand_temporal(rng, atom, depth - 1, ops, leaf))
    return (op, rand_temporal(rng, atom, depth - 1, ops, leaf))


# ---- Verdicts and their traces, as qorvy prints them ----------------------

VERDICT = re.compile(r"^-- (specification|invariant) (.*?) +is (true|false)$")
STEP = re.compile(r"^  -> (State|Input): (\d+)\.(\d+) <-$")
ASSIGN = re.compile(r"^    (\S+) = (TRUE|FALSE)$")
LOOP = "  -- Loop starts here"


def read_traces(out):
    """Verdicts in order: {"verdict", "trace": None or (states, inputs, loops)}
    where states[k] and inputs[k] (the input into state k, None for k = 0)
    are complete assignments of Boolean variables and loops the indices of
    the states marked as loop starts (every earlier state equal to the last
    one)."""
    results = []
    cur = None
    for line in out.splitlines():
        m = VERDICT.match(line)
        if m:
            cur = {"verdict": m.group(3) == "true", "raw": []}
            results.append(cur)
            continue
        if cur is not None and line.startswith("-- ") and "execution sequence" not in line and \
                not line.startswith("-- Loop"):
            cur = None
            continue
        if cur is None:
            continue
        if line == LOOP:
            cur["raw"].append(("loop", None))
            continue
        m = STEP.match(line)
        if m:
            cur["raw"].append(("state" if m.group(1) == "State" else "input", {}))
            continue
        m = ASSIGN.match(line)
        if m and cur["raw"] and cur["raw"][-1][0] != "loop":
            cur["raw"][-1][1][m.group(1)] = m.group(2) == "TRUE"
    for r in results:
        raw = r.pop("raw")
        r["trace"] = assemble_trace(raw) if raw else None
    return results


def assemble_trace(raw):
    """(states, inputs, loops) of a printed trace's steps in order, each
    ("state" | "input", changed values) or ("loop", None): a step lists only
    the values that changed, so each state and input carries the earlier
    ones forward."""
    states, inputs, loops = [], [], []
    st, ins, pending, loop_next = {}, {}, None, False
    for kind, vals in raw:
        if kind == "loop":
            loop_next = True
        elif kind == "input":
            ins = dict(ins)
            ins.update(vals)
            pending = ins
        else:
            st = dict(st)
            st.update(vals)
            if loop_next:
                loops.append(len(states))
                loop_next = False
            states.append(st)
            inputs.append(pending)
            pending = None
    return states, inputs, loops


# ---- Graphs ------------------------------------------------------------------


def tarjan(nodes, edges):
    """Strongly connected components of the graph (edges: node -> list of
    successors), iteratively, each a list of nodes."""
    order, low, on_stack, stack, sccs = {}, {}, set(), [], []
    count = 0
    for root in nodes:
        if root in order:
            continue
        work = [(root, 0)]
        while work:
            n, k = work.pop()
            if k == 0:
                order[n] = low[n] = count
                count += 1
                stack.append(n)
                on_stack.add(n)
            if k < len(edges[n]):
                work.append((n, k + 1))
                w = edges[n][k]
                if w not in order:
                    work.append((w, 0))
                elif w in on_stack:
                    low[n] = min(low[n], order[w])
                continue
            if low[n] == order[n]:
                c = []
                while True:
                    w = stack.pop()
                    on_stack.discard(w)
                    c.append(w)
                    if w == n:
                        break
                sccs.append(c)
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[n])
    return sccs


def fair_nodes(nodes, edges, just, comp=()):
    """The nodes of the strongly connected parts that carry a cycle meeting
    every justice predicate and every compassion pair (p, q): a part where
    p holds but q never does is searched again without its p-nodes."""
    node_set = set(nodes)
    sub = {n: [w for w in edges.get(n, []) if w in node_set] for n in nodes}
    out = set()
    for c in tarjan(sorted(node_set), sub):
        cs = set(c)
        if not (len(c) > 1 or c[0] in sub[c[0]]):
            continue
        if not all(any(j(n) for n in c) for j in just):
            continue
        bad = [p for p, q in comp if any(p(n) for n in c) and not any(q(n) for n in c)]
        if not bad:
            out |= cs
            continue
        rest = [n for n in c if not any(p(n) for p in bad)]
        if rest:
            out |= fair_nodes(rest, {n: [w for w in sub[n] if w in cs] for n in rest}, just, comp)
    return out


def fair_cycle(nodes, edges, just, comp=()):
    """Whether some part of the graph carries a fair cycle."""
    return bool(fair_nodes(nodes, edges, just, comp))


def forward(start, step):
    """The nodes reachable from start (included), step(n) giving the
    successors of n."""
    seen = set(start)
    todo = list(start)
    while todo:
        n = todo.pop()
        for w in step(n):
            if w not in seen:
                seen.add(w)
                todo.append(w)
    return seen


def reaching(targets, nodes, edges):
    """The nodes with a path into targets (targets included)."""
    preds = {n: [] for n in nodes}
    for n in nodes:
        for w in edges[n]:
            preds[w].append(n)
    good = set(targets)
    todo = list(good)
    while todo:
        w = todo.pop()
        for p in preds[w]:
            if p not in good:
                good.add(p)
                todo.append(p)
    return good


def fair_states(nodes, edges, just, comp=()):
    """The nodes with a fair path: those that reach a fair component."""
    return reaching(fair_nodes(nodes, edges, just, comp), nodes, edges)


class FairCtl:
    """Fair CTL over an explicit graph by fixpoints. A subclass gives
    `reach` (the states considered), `initial`, `post(a)` (the successor
    states of a), `atom(e, a)` (whether the propositional e holds at a) and
    `eg(f)` (the states of reach with a fair path inside f).

    Formulas: ("atom", e), ("not", f), (op, f, g) for and/or/imp, (U, f)
    for EX/AX/EF/AF/EG/AG, ("EU"/"AU", f, g), ("EBF"/"ABF"/"EBG"/"ABG", m,
    n, f), ("EBU"/"ABU", m, n, f, g)."""

    def fair(self):
        if not hasattr(self, "_fair"):
            self._fair = self.eg(set(self.reach))
        return self._fair

    def ex(self, f):
        target = f & self.fair()
        return {a for a in self.reach if self.post(a) & target}

    def ax(self, y):
        return self.reach - self.ex(self.reach - y)

    def eu(self, f, g):
        y = g & self.fair()
        while True:
            new = y | (f & self.ex(y))
            if new == y:
                return y
            y = new

    def ebu(self, f, g, m, n):
        if n < m or m < 0:
            return set()
        # Paths s0 .. sk, m <= k <= n, f before k, g (and fair) at k.
        y = g & self.fair()
        for _ in range(n - m):
            y = y | (f & self.ex(y))
        for _ in range(m):
            y = f & self.ex(y)
        return y

    def ebg(self, f, m, n):
        if n < m or m < 0:
            return set(self.reach)
        y = f & self.fair()
        for _ in range(n - m):
            y = y & self.ex(y)
        for _ in range(m):
            y = self.ex(y)
        return y

    def abu(self, f, g, m, n):
        if n < m or m < 0:
            return set()
        y = g & self.fair()
        for _ in range(n - m):
            y = y | (f & self.ax(y))
        for _ in range(m):
            y = f & self.ax(y)
        return y

    def sat(self, f):
        R = self.reach
        k = f[0]
        if k == "atom":
            return {a for a in R if self.atom(f[1], a)}
        if k == "not":
            return R - self.sat(f[1])
        if k == "and":
            return self.sat(f[1]) & self.sat(f[2])
        if k == "or":
            return self.sat(f[1]) | self.sat(f[2])
        if k == "imp":
            return (R - self.sat(f[1])) | self.sat(f[2])
        if k == "EX":
            return self.ex(self.sat(f[1]))
        if k == "AX":
            return R - self.ex(R - self.sat(f[1]))
        if k == "EF":
            return self.eu(set(R), self.sat(f[1]))
        if k == "AG":
            return R - self.eu(set(R), R - self.sat(f[1]))
        if k == "EG":
            return self.eg(self.sat(f[1]))
        if k == "AF":
            return R - self.eg(R - self.sat(f[1]))
        if k == "EU":
            return self.eu(self.sat(f[1]), self.sat(f[2]))
        if k == "AU":
            nf, ng = R - self.sat(f[1]), R - self.sat(f[2])
            return R - (self.eu(ng, nf & ng) | self.eg(ng))
        if k == "EBF":
            return self.ebu(set(R), self.sat(f[3]), f[1], f[2])
        if k == "ABG":
            return R - self.ebu(set(R), R - self.sat(f[3]), f[1], f[2])
        if k == "EBG":
            return self.ebg(self.sat(f[3]), f[1], f[2])
        if k == "ABF":
            return R - self.ebg(R - self.sat(f[3]), f[1], f[2])
        if k == "EBU":
            return self.ebu(self.sat(f[3]), self.sat(f[4]), f[1], f[2])
        if k == "ABU":
            return self.abu(self.sat(f[3]), self.sat(f[4]), f[1], f[2])
        raise ValueError(k)

    def holds(self, f):
        """The verdict: every fair initial state satisfies f."""
        s = self.sat(f)
        return all(a in s for a in self.initial if a in self.fair())

    # The answers of COMPUTE MIN/MAX[start, final], as qorvy prints them.
    def min_distance(self, start, final):
        fair = self.fair()
        a_set = start & fair
        b_set = final & fair
        dist = {a: 0 for a in a_set}
        queue = sorted(a_set)
        head = 0
        while head < len(queue):
            a = queue[head]
            head += 1
            if a in b_set:
                return str(dist[a])
            for c in sorted(self.post(a)):
                if c in fair and c not in dist:
                    dist[c] = dist[a] + 1
                    queue.append(c)
        return "infinity"

    def max_distance(self, start, final):
        fair = self.fair()
        a_set = start & fair if fair else set(start)
        b_set = final & fair if fair else set(final)
        if not a_set or not b_set:
            return "undefined"
        outside = (self.reach - final) & fair
        # Longest path (in states) inside `outside` from each state, by a
        # depth-first walk; a cycle inside `outside` makes it infinite.
        longest = {}
        on_path = set()
        infinite = False
        for root in sorted(a_set & outside):
            if root in longest:
                continue
            stack = [(root, iter(sorted(self.post(root) & outside)))]
            on_path.add(root)
            best = {root: 1}
            while stack and not infinite:
                node, it = stack[-1]
                nxt = next(it, None)
                if nxt is None:
                    stack.pop()
                    on_path.discard(node)
                    longest[node] = best[node]
                    if stack:
                        parent = stack[-1][0]
                        best[parent] = max(best[parent], longest[node] + 1)
                    continue
                if nxt in on_path:
                    infinite = True
                elif nxt in longest:
                    best[node] = max(best[node], longest[nxt] + 1)
                else:
                    on_path.add(nxt)
                    best[nxt] = 1
                    stack.append((nxt, iter(sorted(self.post(nxt) & outside))))
            if infinite:
                return "infinity"
        return str(max((longest[a] for a in a_set & outside), default=0))


# ---- Fault trees ---------------------------------------------------------------

def exact_probability(names, probs, mcs):
    """The probability that some cut set of mcs (sets of names) has failed
    completely, each name failing on its own with its probability (exact
    fractions), by enumeration of every assignment."""
    total = fractions.Fraction(0)
    for bits in itertools.product((False, True), repeat=len(names)):
        on = {n for n, b in zip(names, bits) if b}
        if any(c <= on for c in mcs):
            w = fractions.Fraction(1)
            for b, p in zip(bits, probs):
                w *= p if b else 1 - p
            total += w
    return total


# ---- The peer SAT solver -------------------------------------------------------

def dimacs_solver():
    """The command of the first DIMACS solver installed (CaDiCaL, then
    picosat), or None."""
    for name in ("cadical", "picosat"):
        if shutil.which(name):
            return [name, "-q"] if name == "cadical" else [name]
    return None


def solve_dimacs(solver, path, timeout=120):
    """The solver's answer on a DIMACS file: True (satisfiable), False, or
    None when it gives none (an error, a missing file)."""
    res = subprocess.run(solver + [path], capture_output=True, text=True, timeout=timeout)
    return res.returncode == 10 if res.returncode in (10, 20) else None
