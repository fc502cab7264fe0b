#!/usr/bin/env python3
"""SMT simulation of PSL formulas (SEREs among them) against this script's
own SERE matcher and against zolv_check_sere_bmc.

The model: i counts 0 .. 5 and back to 0, b is free after an initial FALSE.
For random SEREs r (elements i = c, i > c, b, !b, TRUE; concatenation, [*],
braced unions and intersections, counted repetitions [*n] and [*lo:hi]
(from 0: nullable), b[=n] and b[->n]) and a few LTL-style PSL formulas:
- zolv_simulate -l -k K -p "sequence r" (r read from the state after the
  first): the simulated prefix must be one the formula allows, that is r
  matches within it from its second state or the prefix can still be
  completed to a match (over any values); a deadlock at step m must leave
  no allowed path of m steps;
- the step-wise zolv_simulate -k K, also interactive (-i -a, the first
  state taken; every state offered must be allowed): the states kept past
  the picked one must be allowed; a deadlock at step m, or an open answer,
  must leave no allowed successor of the states kept (every successor
  tried here);
- zolv_check_sere_bmc -k K of {TRUE ; r}: a witness must exist exactly when
  the matcher finds r matching from the second state of some initial path
  of K states (the command's bound counts frames); its encoding takes
  stars without counts only, so it may refuse (with its message, no
  verdict) a SERE with b[=n], b[->n] or a count within a repetition;
- each process has a time limit; a hang fails.

  zolv_sim_psl.py --qorvy PATH [--cases N] [--seed S]
"""

import argparse
import itertools
import os
import random
import re
import subprocess
import sys
import tempfile

MODEL = """MODULE main
VAR
  i : integer;
  b : boolean;
ASSIGN
  init(i) := 0;
  next(i) := case i < 5 : i + 1; TRUE : 0; esac;
  init(b) := FALSE;
"""

K = 4
# Letters the SERE may read after the horizon: any values.
ANY = [(i, b) for i in range(-1, 8) for b in (False, True)]


def succ(s):
    i, _ = s
    return [((i + 1) if i < 5 else 0, b) for b in (False, True)]


# SEREs as tuples: ("atom", text, fn), ("cat", a, b), ("star", a), ("or", a, b), ("and", a, b), ("eps",)
def atom(rng):
    k = rng.randrange(5)
    if k == 0:
        c = rng.randint(0, 6)
        return ("atom", "i = %d" % c, lambda s, c=c: s[0] == c)
    if k == 1:
        c = rng.randint(0, 5)
        return ("atom", "i > %d" % c, lambda s, c=c: s[0] > c)
    if k == 2:
        return ("atom", "b", lambda s: s[1])
    if k == 3:
        return ("atom", "!b", lambda s: not s[1])
    return ("atom", "TRUE", lambda s: True)


def counted(rng, d):
    """A counted repetition ("count", text, meaning): r[*n], r[*lo:hi] (lo
    may be 0: nullable), b[=n] and b[->n] over an atom b, meant by their
    unrolling into concatenations, unions and the empty SERE."""
    if rng.random() < 0.6:
        r = gen(rng, d - 1)
        lo = rng.randint(0, 2)
        hi = lo + rng.randint(0, 2)
        out = EPS
        for _ in range(hi - lo):
            out = cat(alt(EPS, r), out) if out is not EPS else alt(EPS, r)
        for _ in range(lo):
            out = cat(r, out) if out is not EPS else r
        shown = "[*%d]" % lo if lo == hi else "[*%d:%d]" % (lo, hi)
        return ("count", "{%s}%s" % (text(r), shown), out, r)
    b = atom(rng)
    nb = ("atom", "!(%s)" % b[1], lambda s, f=b[2]: not f(s))
    n = rng.randint(1, 3)
    out = EPS
    for _ in range(n):
        step = cat(("star", nb), b)
        out = step if out is EPS else cat(out, step)
    if rng.random() < 0.5:
        return ("count", "(%s)[->%d]" % (b[1], n), out, b)
    return ("count", "(%s)[=%d]" % (b[1], n), cat(out, ("star", nb)), b)


def sere_bmc_may_refuse(r, inside=False):
    """r holds a b[=n] or b[->n], or a count within a repetition."""
    t = r[0]
    if t == "count":
        return "[=" in r[1] or "[->" in r[1] or inside or sere_bmc_may_refuse(r[3], True)
    if t == "star":
        return sere_bmc_may_refuse(r[1], True)
    if t in ("cat", "or", "and"):
        return sere_bmc_may_refuse(r[1], inside) or sere_bmc_may_refuse(r[2], inside)
    return False


def gen(rng, d):
    if d == 0 or rng.random() < 0.3:
        return atom(rng)
    k = rng.randrange(6)
    if k == 5:
        return counted(rng, d)
    if k <= 1:
        return ("cat", gen(rng, d - 1), gen(rng, d - 1))
    if k == 2:
        return ("star", gen(rng, d - 1) if rng.random() < 0.5 else ("atom", "TRUE", lambda s: True))
    if k == 3:
        return ("or", gen(rng, d - 1), gen(rng, d - 1))
    return ("and", gen(rng, d - 1), gen(rng, d - 1))


def text(r):
    t = r[0]
    if t in ("atom", "count"):
        return r[1]
    if t == "cat":
        return "%s ; %s" % (text(r[1]), text(r[2]))
    if t == "star":
        if r[1][0] == "atom" and r[1][1] == "TRUE":
            return "[*]"
        return "{%s}[*]" % text(r[1])
    op = "|" if t == "or" else "&&"
    return "{%s} %s {%s}" % (text(r[1]), op, text(r[2]))


def nullable(r):
    t = r[0]
    if t == "count":
        return nullable(r[2])
    if t in ("atom", "empty"):
        return False
    if t in ("eps", "star"):
        return True
    if t == "cat":
        return nullable(r[1]) and nullable(r[2])
    if t == "or":
        return nullable(r[1]) or nullable(r[2])
    return nullable(r[1]) and nullable(r[2])


EMPTY = ("empty",)
EPS = ("eps",)


def cat(a, b):
    if a is EMPTY or b is EMPTY:
        return EMPTY
    if a is EPS:
        return b
    return ("cat", a, b)


def alt(a, b):
    if a is EMPTY:
        return b
    if b is EMPTY:
        return a
    return ("or", a, b)


def both(a, b):
    if a is EMPTY or b is EMPTY:
        return EMPTY
    return ("and", a, b)


def deriv(r, s):
    t = r[0]
    if t == "count":
        return deriv(r[2], s)
    if t in ("empty", "eps"):
        return EMPTY
    if t == "atom":
        return EPS if r[2](s) else EMPTY
    if t == "cat":
        d = cat(deriv(r[1], s), r[2])
        return alt(d, deriv(r[2], s)) if nullable(r[1]) else d
    if t == "star":
        return cat(deriv(r[1], s), r)
    if t == "or":
        return alt(deriv(r[1], s), deriv(r[2], s))
    return both(deriv(r[1], s), deriv(r[2], s))


def norm(r):
    """r with its unions and intersections flattened, without duplicates and
    in a fixed order: the derivatives of a SERE are finitely many up to this
    form, so the search of alive ends."""
    t = r[0]
    if t == "count":
        return norm(r[2])
    if t == "cat":
        return cat(norm(r[1]), norm(r[2]))
    if t == "star":
        return ("star", norm(r[1]))
    if t in ("or", "and"):
        parts = set()

        def collect(x):
            if x[0] == t:
                collect(x[1])
                collect(x[2])
            else:
                parts.add(norm(x))
        collect(r)
        if t == "or":
            parts.discard(EMPTY)
        elif EMPTY in parts:
            return EMPTY
        if not parts:
            return EMPTY
        out = None
        for p in sorted(parts, key=repr):
            out = p if out is None else (t, p, out)
        return out
    return r


def alive(r, limit=20000):
    """Some word over any values completes r: a search over its derivatives
    (up to the form of norm), complete below limit of them."""
    seen, todo = set(), [norm(r)]
    while todo:
        cur = todo.pop()
        if cur is EMPTY or cur in seen:
            continue
        if nullable(cur):
            return True
        seen.add(cur)
        if len(seen) > limit:
            return True  # undecided: not held against the tool
        todo += [norm(deriv(cur, s)) for s in ANY]
    return False


def allowed(r, states):
    """The prefix states[1:] matches r within it or can still be completed
    (an empty match ends at the first state)."""
    if nullable(r):
        return True
    cur = r
    for s in states[1:]:
        cur = deriv(cur, s)
        if cur is EMPTY:
            return False
        if nullable(cur):
            return True
    return alive(cur)


def paths(n):
    out = [[(0, False)]]
    for _ in range(n):
        out = [p + [t] for p in out for t in succ(p[-1])]
    return out


def matched_within(r, n):
    """Some initial path of n + 1 states has r matching from its second
    state (a witness of {TRUE ; r} of n + 1 frames: within bound n + 1)."""
    if nullable(r):
        return n >= 0
    for p in paths(n):
        cur = r
        for s in p[1:]:
            cur = deriv(cur, s)
            if cur is EMPTY:
                break
            if nullable(cur):
                return True
    return False


STATE = re.compile(r"^  -> State: \d+\.(\d+) <-$")
ASSIGN = re.compile(r"^    (\w+) = (.*)$")
DEAD = re.compile(r"Simulation is UNSAT \(deadlock found at step (\d+)\)")
UNKNOWN = re.compile(r"Simulation is unknown: no continuation")


def trace_states(out):
    states, cur = [], {}
    for line in out.splitlines():
        if STATE.match(line):
            if cur:
                states.append(dict(cur))
            continue
        m = ASSIGN.match(line)
        if m:
            cur[m.group(1)] = m.group(2)
    if cur:
        states.append(dict(cur))
    return [(int(s["i"]), s["b"] == "TRUE") for s in states]


OFFERED = re.compile(r"^\d+\) -+\n((?:   \w+ = .*\n)+)", re.M)


def offered_states(out):
    """The candidates of each interactive step, in order (printed with -a)."""
    steps = []
    for block in out.split("AVAILABLE STATES")[1:]:
        cands = []
        for m in OFFERED.finditer(block):
            vals = dict(re.findall(r"^   (\w+) = (.*)$", m.group(1), re.M))
            cands.append((int(vals["i"]), vals["b"] == "TRUE"))
        steps.append(cands)
    return steps


def run(qorvy, work, lines, stdin=""):
    path = os.path.join(work, "m.smv")
    script = os.path.join(work, "s.cmd")
    with open(script, "w") as f:
        f.write("\n".join(lines + ["quit"]) + "\n")
    try:
        return subprocess.run([qorvy, "-int", "-quiet", "-source", script, path], capture_output=True, text=True,
                              input=stdin, timeout=60)
    except subprocess.TimeoutExpired:
        return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--cases", type=int, default=12)
    ap.add_argument("--seed", type=int, default=148)
    args = ap.parse_args()
    if os.environ.get("QORVY_SWEEPS"):
        args.cases *= 10
    rng = random.Random(args.seed)
    qorvy = os.path.abspath(args.qorvy)
    fails = []
    checks = 0
    tally = {}
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "m.smv"), "w") as f:
            f.write(MODEL)
        fixed = [("atom", "i = 1", lambda s: s[0] == 1),
                 ("cat", ("atom", "i = 1", lambda s: s[0] == 1), ("atom", "i = 3", lambda s: s[0] == 3)),
                 ("cat", ("star", ("atom", "TRUE", lambda s: True)), ("atom", "i = 4", lambda s: s[0] == 4)),
                 # Never matches; its dead end lies past the simulated steps.
                 ("cat", ("atom", "TRUE", lambda s: True),
                  ("cat", ("atom", "TRUE", lambda s: True),
                   ("and", ("atom", "FALSE", lambda s: False),
                    ("or", ("atom", "i = 2", lambda s: s[0] == 2), ("atom", "b", lambda s: s[1])))))]
        # Matches only after thirty steps: its continuation is that long.
        late = ("atom", "i = 3", lambda s: s[0] == 3)
        for _ in range(30):
            late = ("cat", ("atom", "TRUE", lambda s: True), late)
        fixed.append(late)
        seres = fixed + [gen(rng, 3) for _ in range(args.cases)]
        for r in seres:
            t = "sequence {%s}" % text(r)
            for mode in ("-l", "", "-i -a"):
                # Interactive runs take the first state offered each time.
                p = run(qorvy, work, ["go_zolv", 'zolv_pick_state -c "i = 0 & !b"',
                                      'zolv_simulate %s -k %d -p "%s"' % (mode, K, t), "show_traces 1"],
                        "0\n" * (K + 1))
                checks += 1
                what = "zolv_simulate %s -p \"%s\"" % (mode, t)
                if p is None:
                    fails.append(what + ": no answer within the time limit")
                    continue
                if p.returncode != 0 or "Error" in p.stderr:
                    fails.append("%s: failed\n%s%s" % (what, p.stdout[-1500:], p.stderr[-1500:]))
                    continue
                states = trace_states(p.stdout)
                dead = DEAD.search(p.stderr)
                if not states or states[0] != (0, False):
                    fails.append("%s: the trace does not start at the picked state\n%s" % (what, p.stdout))
                    continue
                if mode == "-i -a":
                    # Every state offered must let the formula go on.
                    for n, cands in enumerate(offered_states(p.stdout), 1):
                        bad = [c for c in cands if not allowed(r, states[:n] + [c])]
                        if n > len(states) or bad:
                            fails.append("%s: at step %d offered %s the formula forbids after %s"
                                         % (what, n, bad, states[:n]))
                            break
                if UNKNOWN.search(p.stderr):
                    # Open only where no allowed path goes on: every allowed
                    # prefix of this model has a short fair lasso.
                    tally["unknown"] = tally.get("unknown", 0) + 1
                    if mode == "-l":
                        if len(states) != 1 or any(allowed(r, q) for q in paths(K)):
                            fails.append("%s: no answer, yet an allowed path exists (%s)" % (what, states))
                    elif (len(states) > K or (len(states) > 1 and not allowed(r, states))
                          or any(allowed(r, states + [s]) for s in succ(states[-1]))):
                        # Step-wise: the states kept are allowed and no
                        # successor of the last one is.
                        fails.append("%s: stopped after %s, yet a step is allowed" % (what, states))
                    continue
                if not dead:
                    tally["sat"] = tally.get("sat", 0) + 1
                    if len(states) != K + 1 or not allowed(r, states):
                        fails.append("%s: a prefix the formula forbids: %s" % (what, states))
                    continue
                tally["deadlock"] = tally.get("deadlock", 0) + 1
                m = int(dead.group(1))
                if mode == "-l":
                    # Nothing was appended: no m-step path is allowed.
                    if len(states) != 1 or any(allowed(r, q) for q in paths(m)):
                        fails.append("%s: deadlock at step %d, yet an allowed path exists" % (what, m))
                else:
                    # Step-wise: a deadlock must still be one.
                    if (len(states) != m or (m > 1 and not allowed(r, states))
                            or any(allowed(r, states + [s]) for s in succ(states[-1]))):
                        fails.append("%s: deadlock at step %d after %s, yet a step is allowed" % (what, m, states))
            # zolv_check_sere_bmc on {TRUE ; r} from the initial state.
            p = run(qorvy, work, ["go_zolv", 'zolv_check_sere_bmc -k %d -p "sequence {TRUE ; %s}"' % (K, text(r))])
            checks += 1
            if p is None:
                fails.append("sere_bmc on %s: no answer within the time limit" % t)
                continue
            if p.returncode != 0:
                fails.append("sere_bmc on %s: failed\n%s" % (t, p.stderr[-1500:]))
                continue
            if "The encoding of the sere failed,\nthe sere contains some not expected operators" in p.stderr:
                # The encoding takes stars without counts only: b[=n], b[->n]
                # and counts the rewriter leaves inside a repetition are
                # refused, nothing else.
                if not sere_bmc_may_refuse(r) or re.search(r"^-- specification ", p.stdout, re.M):
                    fails.append("sere_bmc on %s: refused\n%s%s" % (t, p.stdout[-800:], p.stderr[-800:]))
                tally["sere_bmc refused"] = tally.get("sere_bmc refused", 0) + 1
                continue
            witness = bool(re.search(r"^-- specification .* is true", p.stdout, re.M))
            found = matched_within(r, K - 1)
            if witness != found:
                fails.append("sere_bmc on %s: witness %s, the matcher says %s\n%s" % (t, witness, found, p.stdout[-800:]))
    for f in fails:
        print("FAIL:", f)
    print("tally:", tally)
    print("%d passed, %d failed" % (checks - len(fails), len(fails)))
    return 1 if fails else 0


if __name__ == "__main__":
    sys.exit(main())
