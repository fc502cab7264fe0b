#!/usr/bin/env python3
"""recept_check_receptiveness on random small models against an explicit
search written here.

Each model has 2-4 Boolean state bits, 1-3 inputs, random next-state
assignments, an INVAR over the state and TRANS constraints mixing state
and inputs. With the uncontrollables U (a random non-empty set of inputs),
the model is receptive when it has an initial state and, from every
reachable state, every value of U has a legal successor for some value of
the other inputs. The command must print PASSED exactly then; with an
assumption excluding every offending (state, value) pair it must pass;
the -o file must read back (no INVAR section) and its LTLSPEC must give
the same verdict. The messages of the commands are checked last.

  recept_check.py --qorvy PATH [--models N] [--seed S]
"""

import argparse
import itertools
import os
import random
import shutil
import tempfile

import qorvy_session

FAIL = qorvy_session.Failures()
check = FAIL.check


def run(qorvy, cmds, cwd, args=("-int",)):
    return FAIL.session(qorvy, cmds, cwd, args)


# Expressions as (text, python evaluator over a dict of values).
def lit(rng, names):
    v = rng.choice(names)
    if rng.random() < 0.5:
        return "!%s" % v, (lambda e, v=v: not e[v])
    return v, (lambda e, v=v: e[v])


def clause(rng, names, width):
    parts = [lit(rng, names) for _ in range(width)]
    text = " | ".join(p[0] for p in parts)
    return text, (lambda e: any(p[1](e) for p in parts))


def model(rng):
    ns = rng.randint(2, 4)
    ni = rng.randint(1, 3)
    S = ["s%d" % k for k in range(ns)]
    I = ["i%d" % (k + 1) for k in range(ni)]
    txt = "MODULE main\nVAR\n" + "".join("  %s : boolean;\n" % s for s in S)
    txt += "IVAR\n" + "".join("  %s : boolean;\n" % i for i in I)
    inits = {}
    nexts = {}
    txt += "ASSIGN\n"
    for s in S:
        if rng.random() < 0.6:
            inits[s] = rng.random() < 0.5
            txt += "  init(%s) := %s;\n" % (s, "TRUE" if inits[s] else "FALSE")
        if rng.random() < 0.6:
            a, b = rng.choice(S + I), rng.choice(S + I)
            op = rng.choice(["&", "|", "xor"])
            nexts[s] = (a, b, op)
            txt += "  next(%s) := %s %s %s;\n" % (s, a, op, b)
    invar = clause(rng, S, 2) if rng.random() < 0.6 else None
    if invar:
        txt += "INVAR %s\n" % invar[0]
    trans = []
    for _ in range(rng.randint(1, 2)):
        # Constraints over current state and inputs, or the next state.
        pool = S + I + ["next(%s)" % s for s in S] if rng.random() < 0.4 else S + I
        trans.append(clause(rng, pool, rng.randint(1, 2)))
    for t in trans:
        txt += "TRANS %s\n" % t[0]
    U = rng.sample(I, rng.randint(1, ni))
    return dict(S=S, I=I, txt=txt, inits=inits, nexts=nexts, invar=invar, trans=trans, U=U)


def ops(a, b, op):
    return {"&": a and b, "|": a or b, "xor": a != b}[op]


def explore(m):
    S, I = m["S"], m["I"]
    states = [dict(zip(S, v)) for v in itertools.product([False, True], repeat=len(S))]
    inputs = [dict(zip(I, v)) for v in itertools.product([False, True], repeat=len(I))]

    def legal(x):
        return m["invar"] is None or m["invar"][1](x)

    def step(x, i, y):
        e = dict(x)
        e.update(i)
        for s in S:
            e["next(%s)" % s] = y[s]
        for s, (a, b, op) in m["nexts"].items():
            if y[s] != ops(e[a], e[b], op):
                return False
        return legal(x) and legal(y) and all(t[1](e) for t in m["trans"])

    init = [x for x in states if legal(x) and all(x[s] == v for s, v in m["inits"].items())]
    key = lambda x: tuple(x[s] for s in S)
    seen = {key(x): x for x in init}
    todo = list(init)
    while todo:
        x = todo.pop()
        for i in inputs:
            for y in states:
                if step(x, i, y) and key(y) not in seen:
                    seen[key(y)] = y
                    todo.append(y)
    bad = []
    for x in seen.values():
        for uv in itertools.product([False, True], repeat=len(m["U"])):
            u = dict(zip(m["U"], uv))
            if not any(step(x, i, y) for i in inputs if all(i[k] == v for k, v in u.items()) for y in states):
                bad.append((x, u))
    return bool(init), bad


def pair_text(x, u):
    parts = [("%s" if v else "!%s") % k for k, v in list(x.items()) + list(u.items())]
    return "(" + " & ".join(parts) + ")"


def verdicts(out):
    return [l for l in out.splitlines() if l.strip().endswith("PASSED") or l.strip().endswith("FAILED")]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--models", type=int, default=30)
    ap.add_argument("--seed", type=int, default=144)
    a = ap.parse_args()
    rng = random.Random(a.seed)
    d = tempfile.mkdtemp(prefix="recept_")
    tally = {"PASSED": 0, "FAILED": 0}
    try:
        done = 0
        # Past --models while one verdict is still missing (a seed's draw),
        # up to four times as many.
        while done < a.models or (min(tally.values()) == 0 and done < 4 * a.models):
            m = model(rng)
            has_init, bad = explore(m)
            if not has_init:
                continue
            done += 1
            with open(os.path.join(d, "m.smv"), "w") as f:
                f.write(m["txt"])
            want = "FAILED" if bad else "PASSED"
            tally[want] += 1
            cmds = ["read_model -i m.smv"] + ["recept_edit_uncontrollables -a %s" % u for u in m["U"]]
            cmds += ["recept_check_receptiveness"]
            if bad:
                excl = " | ".join(pair_text(x, u) for x, u in bad)
                cmds += ["recept_check_receptiveness -a \"G !(%s)\"" % excl]
            cmds += ["recept_check_receptiveness -o r.smv"]
            out, err = run(a.qorvy, cmds, d)
            got = verdicts(out)
            ctx = "\n" + m["txt"] + "U=%s bad=%s\n" % (m["U"], bad) + out[-2000:] + err[-2000:]
            check(len(got) == (2 if bad else 1), "verdict count" + ctx)
            if got:
                check(got[0].strip().endswith(want), "verdict %s" % want + ctx)
            if bad and len(got) > 1:
                check(got[1].strip().endswith("PASSED"), "excluding assumption passes" + ctx)
            path = os.path.join(d, "r.smv")
            check(os.path.exists(path), "-o file written" + ctx)
            if os.path.exists(path):
                text = open(path).read()
                check("\nINVAR" not in text, "no INVAR section in the -o file" + ctx)
                check("LTLSPEC" in text, "LTLSPEC in the -o file" + ctx)
                o2, e2 = run(a.qorvy, ["read_model -i r.smv", "go", "check_ltlspec"], d)
                ok = "is true" in o2 if want == "PASSED" else "is false" in o2
                check(ok, "-o file read back with the same verdict\n" + text + o2 + e2)
                os.remove(path)
        print("verdicts:", tally)
        check(tally["PASSED"] > 0 and tally["FAILED"] > 0, "both verdicts seen %s" % tally)

        # Messages and the list commands.
        with open(os.path.join(d, "e.smv"), "w") as f:
            f.write("MODULE main\nVAR s : boolean;\nIVAR i1 : boolean; i2 : boolean;\n"
                    "ASSIGN init(s) := FALSE;\nTRANS next(s) = (s | i2)\nTRANS !(i1 & s)\n")
        out, err = run(a.qorvy, [
            "read_model -i e.smv",
            "recept_check_receptiveness -h",
            "echo ==add", "recept_edit_uncontrollables -a i1", "recept_edit_uncontrollables -a i1",
            "recept_edit_uncontrollables -a i2", "recept_edit_uncontrollables -l",
            "echo ==remove", "recept_edit_uncontrollables -r i1", "recept_edit_uncontrollables -r i1",
            "recept_edit_uncontrollables -l", "recept_edit_uncontrollables -r i2",
            "recept_edit_uncontrollables -a i1",
            "echo ==check", "recept_check_receptiveness",
            "recept_check_receptiveness -a \"G !(i1 & s)\"",
            "echo ==errors",
            "recept_check_receptiveness -e smt", "recept_check_receptiveness -e zolv",
            "recept_check_receptiveness -e foo",
            "recept_check_receptiveness -a \"G (\"",
            "recept_check_receptiveness -o /nonexistent-dir/x.smv",
            "recept_edit_uncontrollables", "recept_edit_uncontrollables -a \"(\"",
            "echo ==after", "recept_check_receptiveness"], d)
        check("At least one uncontrollable must be defined before performing the receptiveness check.\n"
              "See command recept_edit_uncontrollables" in err, "missing uncontrollables before -h\n" + err)
        # Only -e foo prints the usage: -h without uncontrollables does not.
        check(err.count("usage: recept_check_receptiveness") == 1, "-h not read first\n" + err)
        add = out.split("==add")[1].split("==remove")[0]
        check("3 uncontrollables defined:\ni2\ni1\ni1" in add, "list after adding\n" + add)
        rem = out.split("==remove")[1].split("==check")[0]
        check("i1 removed." in rem and "i1 was not in the list." in rem and "1 uncontrollables defined:\ni2" in rem,
              "remove\n" + rem)
        chk = verdicts(out.split("==check")[1].split("==errors")[0])
        check([v.strip()[-6:] for v in chk] == ["FAILED", "PASSED"], "example verdicts %s" % chk)
        check(err.count("SMT engine disabled.Configure with qe and --enable-zolvexistelim to enable it.") == 2,
              "smt refused\n" + err)
        check("usage: recept_check_receptiveness [-h] [-a <algorithm>]" in err, "unknown engine usage")
        check("Parsing error: expected an LTL expression." in err, "bad assumption")
        check("Unable to open file \"/nonexistent-dir/x.smv\"." in err, "unwritable -o")
        check("usage: recept_edit_uncontrollables [-h | -l |" in err, "edit usage")
        check("Uncontrollable not found." in err, "bad identifier")
        check(verdicts(out.split("==after")[1])[-1:] and verdicts(out.split("==after")[1])[-1].strip().endswith("FAILED"),
              "commands work after the errors\n" + out.split("==after")[1])
    finally:
        shutil.rmtree(d, ignore_errors=True)
    return FAIL.result()


if __name__ == "__main__":
    raise SystemExit(main())
