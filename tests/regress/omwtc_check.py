#!/usr/bin/env python3
"""check_omwtcspec end to end.

1. The user's path: a fair path with its trace, no fair path for each
   length, -1, -o, -k 0, unopenable files.
2. Translation cases through -o (slot order, refusals, range counting
   through references, bounds, quantifier expansion and guards, one
   predicate per comparison, next() comparisons as state variables).
3. Random small specifications: the verdict of check_omwtcspec against the
   framework's BDD check_ltlspec of the negated conjunction on the model
   written by -o at the bound the search ended with; every witness is
   re-evaluated on its lasso by this script and replayed by execute_traces.
4. The reader: accepted and refused inputs, each followed by a working
   command; truncations of a fixture at every byte end cleanly.

  omwtc_check.py --qorvy PATH [--specs N] [--seed S]   (QORVY_SWEEPS: 5 times N)
"""

import argparse
import os
import random
import re
import subprocess
import sys
import tempfile

import qorvy_session

FAIL = qorvy_session.Failures()
check = FAIL.check


def session(qorvy, d, commands, timeout=600):
    """Commands in one interactive session; (rc, out, err)."""
    env = dict(os.environ, TEMPDIR=d, TMPDIR=d)
    p = qorvy_session.typed(qorvy, commands, ("-int",), cwd=d, timeout=timeout, env=env)
    bad = "Sanitizer" in p.stderr or "internal error" in p.stderr.lower() or "terminated by a signal" in p.stdout + p.stderr
    check(not bad, "bad end of %s:\n%s" % (commands, p.stderr[-2000:]))
    return p.returncode, p.stdout, p.stderr


def write(d, name, text):
    with open(os.path.join(d, name), "w") as f:
        f.write(text)
    return name


def read(d, name):
    p = os.path.join(d, name)
    return open(p).read() if os.path.exists(p) else None


BASE = "CLASS C\nATTRIBUTE\n  v : 0..3;\nOBJECT\n  a : C;\n  b : C;\n"


# ---- 1. the user's path ----------------------------------------------------------

def user_path(q, d):
    write(d, "f.om", BASE + "CONSTRAINT G (a.v < b.v)\n")
    write(d, "g.om", BASE + "CONSTRAINT G (a.v < b.v) CONSTRAINT G (b.v < a.v)\n")
    _, out, err = session(q, d, ["check_omwtcspec -i f.om -k 3"])
    check("Considering bound for objects per class = 1" in out, "bound announced:\n" + out)
    check("-- Considering path of length = 1 (over 3)" in out, "length announced:\n" + out)
    check("-- the model has a fair path of length 1 (over 3)" in out, "fair path found:\n" + out)
    check("fun_C.v[1] = " in out and "Trace Type: Counterexample" in out, "trace shown:\n" + out)
    check(os.path.exists(os.path.join(d, "___omwtc__test___.smv")), "model file written")
    _, out, err = session(q, d, ["check_omwtcspec -i g.om -k 3"])
    for b in (1, 2):
        check("Considering bound for objects per class = %d" % b in out, "bound %d tried:\n%s" % (b, out))
    for n in (1, 2, 3):
        check(out.count("-- the model has no fair path up to %d (over 3)" % n) == 2, "no path at %d:\n%s" % (n, out))
    check("fair path of length" not in out, "no witness for g")
    _, out, err = session(q, d, ["check_omwtcspec -i g.om -1 -k 5"])
    lengths = re.findall(r"-- Considering path of length = (\d+) \(over (\d+)\)", out)
    check(lengths and all(x == ("5", "5") for x in lengths), "-1 -k 5 only length 5:\n" + out)
    _, out, err = session(q, d, ["check_omwtcspec -i f.om -o out.smv"])
    smv = read(d, "out.smv")
    check(smv is not None and "fun_C.v : array 1 .. 2 of 0 .. 3;" in smv
          and '"a.v < b.v" := fun_C.v[2] < fun_C.v[1];' in smv and "LTLSPEC\n G \"a.v < b.v\"" in smv
          and "Considering" not in out, "-o model:\n%s" % smv)
    rc, out, err = session(q, d, ["check_omwtcspec -i f.om -k 0", "check_omwtcspec -i nowhere.om",
                                  "check_omwtcspec -i f.om -o /nonexistent/dir/x.smv", "check_omwtcspec -k x -i f.om",
                                  "check_omwtcspec -i f.om -i f.om", "check_omwtcspec -i f.om -o ok.smv"])
    check("The <int> in -k <int>  should be greater than 0: 0" in err, "-k 0 refused:\n" + err)
    check("opening nowhere.om" in err and "open input failed" in err, "missing input:\n" + err)
    check("opening /nonexistent/dir/x.smv" in err and "open output failed" in err, "bad output:\n" + err)
    check("usage: check_omwtcspec" in err, "usage on a repeated -i")
    check(read(d, "ok.smv") is not None, "the shell goes on after the errors")
    # A model built and encoded before the check: the check says so and
    # still has its own SMT encoding.
    write(d, "pre.smv", "MODULE main\nVAR x : boolean;\n")
    _, out, err = session(q, d, ["read_model -i pre.smv", "go", "check_omwtcspec -i f.om -k 2"])
    check("The hierarchy has already been flattened." in err and "The variables appear to be already built." in err,
          "state messages:\n" + err)
    check("-- the model has a fair path of length 1 (over 2)" in out, "a check after go:\n" + out)
    # Without -i the specification comes from the standard input, which
    # stays open for the commands after it.
    write(d, "in.cmd", "check_omwtcspec -o stdin.smv\ncheck_omwtcspec -i f.om -o after.smv\nquit\n")
    with open(os.path.join(d, "f.om")) as f:
        subprocess.run([q, "-source", "in.cmd"], stdin=f, capture_output=True, text=True, cwd=d, timeout=120)
    check(read(d, "stdin.smv") == read(d, "out.smv") and read(d, "after.smv") is not None, "standard input read")
    _, out, err = session(q, d, ["help"])
    for c in ("check_ercspec", "check_urlospec", "check_omwtcspec", "go_consistency", "check_hreltlspec",
              "pennox_check_consistency"):
        check(re.search(r"\b%s\b" % c, out) is not None, "help lists %s" % c)
    _, out, err = session(q, d, ["help check_omwtcspec"])
    check("usage: check_omwtcspec" in out + err, "help page")


# ---- 2. translation cases ----------------------------------------------------------

def spec(classes, objects, constraints):
    return classes + "OBJECT\n" + objects + "".join("CONSTRAINT %s\n" % c for c in constraints)


TRANSLATION = [
    # (name, text, -b, expected fragments of the -o file or None, expected error)
    ("slots", BASE + "CONSTRAINT G (a.v < b.v)\n", 0,
     ['"a.v < b.v" := fun_C.v[2] < fun_C.v[1];'], None),
    ("array-from-0", spec("CLASS C ATTRIBUTE v : boolean;\n", "o : array 0..3 of C;\n", ["TRUE"]), 0, None,
     "Ranges of object arrays must start from 1"),
    ("double-class", spec("CLASS C CLASS C\n", "o : C;\n", ["TRUE"]), 0, None,
     "omwtc_compute_ranges: double definition of class C"),
    ("not-a-class", spec("CLASS C\n", "o : boolean;\n", ["TRUE"]), 0, None,
     "omwtc: object o is not declared with a class type"),
    ("bad-domain", spec("CLASS C ATTRIBUTE v : 0..3;\n", "o : C;\n", ["forall i in o (i.v = 0)"]), 0, None,
     "omwtc: unsupported quantifier domain"),
    # a.nxt may be another object than a: it takes a slot of its own.
    ("ref-one", spec("CLASS C ATTRIBUTE v : 0..3; nxt : C;\n", "a : C;\n", ["G (a.nxt.v = 1)"]), 0,
     ["fun_C.nxt : array 1 .. 2 of 1 .. 2;", "fun_C.v : array 1 .. 2 of 0 .. 3;"], None),
    ("ref-two", spec("CLASS C ATTRIBUTE v : 0..3; nxt : C;\n", "a : C;\n", ["G (a.nxt.nxt.v = 1)"]), 0,
     ["fun_C.nxt : array 1 .. 3 of 1 .. 3;"], None),
    ("bound-cuts", spec("CLASS C ATTRIBUTE v : 0..3; r : C;\n", "x : C; y : C; z : C;\n",
                        ["G (x.r.v = 1 & y.r.v = 2)"]), 2, ["fun_C.v : array 1 .. 3 of 0 .. 3;"], None),
    ("bound-keeps", spec("CLASS C ATTRIBUTE v : 0..3; r : C;\n", "x : C; y : C; z : C;\n",
                         ["G (x.r.v = 1 & y.r.v = 2)"]), 5, ["fun_C.v : array 1 .. 5 of 0 .. 3;"], None),
    ("forall-const", spec("CLASS C ATTRIBUTE v : 0..1;\n", "o : array 1..3 of C;\n", ["forall i in 1..3 (o[i].v = 0)"]),
     0, ['"o[1].v = 0" := fun_C.v[1] = 0;', '"o[3].v = 0" := fun_C.v[3] = 0;',
         'LTLSPEC\n(("o[1].v = 0" & "o[2].v = 0") & "o[3].v = 0")'], None),
    ("forall-upper", spec("CLASS C ATTRIBUTE n : 0..5; arr : array 0..5 of 0..1;\n", "a : C;\n",
                          ["forall i in 1..a.n (a.arr[i] = 0)"]), 0,
     ['"1 <= a.n"', '"5 <= a.n"', '"a.arr[5] = 0"'], None),
    ("forall-lower", spec("CLASS C ATTRIBUTE m : 0..5; arr : array 0..5 of 0..1;\n", "a : C;\n",
                          ["forall i in a.m..3 (a.arr[i] = 0)"]), 0,
     ['"0 >= a.m"', '"3 >= a.m"', '"a.arr[0] = 0"', '"a.arr[3] = 0"'], None),
    ("over-array", spec("CLASS C ATTRIBUTE arr : array 1..4 of 0..2;\n", "a : C;\n", ["forall k in a.arr (k = 0)"]), 0,
     ['"1 <= a.arr.size"', '"4 <= a.arr.size"', "size_C.arr : array 1 .. 1 of 1 .. 4;"], None),
    ("nested", spec("CLASS C ATTRIBUTE v : 0..3;\n", "o : array 1..3 of C;\n",
                    ["forall i in 1..3 (forall j in 1..i (o[j].v <= o[i].v))"]), 0,
     ['"o[1].v <= o[2].v"', '"o[2].v <= o[3].v"'], None),
    ("one-predicate", BASE + "CONSTRAINT G (a.v < b.v)\nCONSTRAINT F (a.v < b.v)\n", 0, None, None),
    ("next-var", BASE + "CONSTRAINT G (next(a.v) = a.v)\n", 0,
     ['"next(a.v) = a.v" : boolean;', "TRANS\n", "next(fun_C.v[2]) = fun_C.v[2]"], None),
    ("smallest", "CLASS C OBJECT o : C; CONSTRAINT TRUE", 0, ["MODULE main", "LTLSPEC\nTRUE"], None),
    ("no-slots-ref", spec("CLASS C ATTRIBUTE v : 0..1; CLASS D ATTRIBUTE r : C;\n", "o : D;\n", ["TRUE"]), 0,
     ["MODULE main"], None),
]


def translation(q, d):
    for name, text, bound, frags, error in TRANSLATION:
        write(d, "t.om", text)
        out_name = "t_%s.smv" % name
        cmd = "check_omwtcspec -i t.om -o %s" % out_name + (" -b %d" % bound if bound else "")
        _, out, err = session(q, d, [cmd])
        smv = read(d, out_name)
        if error is not None:
            check(error in err and "Translation failed" in err, "%s: refusal:\n%s" % (name, err))
            continue
        check(smv is not None and "Translation failed" not in err, "%s: translated:\n%s" % (name, err))
        for fr in frags or []:
            check(smv is not None and fr in smv, "%s: %r in:\n%s" % (name, fr, smv))
        if name == "one-predicate":
            check(smv.count(":=") == 1 and smv.count("LTLSPEC") == 2, "one predicate:\n" + smv)
        if name == "no-slots-ref":
            check("fun_D.r" not in smv, "a reference to a class without slots has no variable:\n" + smv)
        if name == "bound-cuts":
            check("fun_C.r : array 1 .. 3 of 1 .. 3;" in smv, "cut reference range:\n" + smv)


# ---- 3. random specifications against the BDD engine --------------------------------

ATOMS = ["a.v < b.v", "a.v = b.v", "a.v = 0", "b.v = 2", "a.w", "b.w", "a.v + 1 = b.v",
         "exists i in 1..2 (o[i].v = a.v)", "forall i in 1..2 (o[i].w)", "o[2].v = 2", "a.r = b",
         "a.r.v = 0"]


def gen_formula(rng, depth, past=False):
    if depth == 0 or rng.random() < 0.3:
        return ("atom", rng.choice(ATOMS))
    op = rng.choice(["!", "&", "|", "->", "G", "F", "X", "U"] + (["Y", "O", "H", "S"] if past else []))
    if op in ("!", "G", "F", "X", "Y", "O", "H"):
        return (op, gen_formula(rng, depth - 1, past))
    return (op, gen_formula(rng, depth - 1, past), gen_formula(rng, depth - 1, past))


def has_past(f):
    return f[0] in ("Y", "O", "H", "S") or any(has_past(g) for g in f[1:] if isinstance(g, tuple))


def show(f):
    if f[0] == "atom":
        return "(%s)" % f[1]
    if len(f) == 2:
        # "!" binds looser than U: the whole prefix formula is parenthesised.
        return "(%s (%s))" % (f[0], show(f[1]))
    return "(%s %s %s)" % (show(f[1]), f[0], show(f[2]))


def atom_value(a, st):
    # Slots: the object written last comes first, so o takes 1 and 2, b 3
    # and a 4; a.r may point at a fifth object.
    v = lambda i: st["fun_C.v[%d]" % i]
    w = lambda i: st["fun_C.w[%d]" % i]
    r = lambda i: st["fun_C.r[%d]" % i]
    A, B = 4, 3
    table = {
        "a.v < b.v": lambda: v(A) < v(B), "a.v = b.v": lambda: v(A) == v(B), "a.v = 0": lambda: v(A) == 0,
        "b.v = 2": lambda: v(B) == 2, "a.w": lambda: w(A), "b.w": lambda: w(B),
        "a.v + 1 = b.v": lambda: v(A) + 1 == v(B),
        "exists i in 1..2 (o[i].v = a.v)": lambda: v(1) == v(A) or v(2) == v(A),
        "forall i in 1..2 (o[i].w)": lambda: w(1) and w(2), "o[2].v = 2": lambda: v(2) == 2,
        "a.r = b": lambda: r(A) == B, "a.r.v = 0": lambda: v(r(A)) == 0,
    }
    return table[a]()


def holds(f, states, loop):
    """f at position 0 of the lasso states[0..n-1] with the loop back to loop."""
    n = len(states)
    succ = [i + 1 if i + 1 < n else loop for i in range(n)]

    def ev(g):
        k = g[0]
        if k == "atom":
            return [atom_value(g[1], s) for s in states]
        if k == "!":
            return [not x for x in ev(g[1])]
        if k in ("&", "|", "->"):
            a, b = ev(g[1]), ev(g[2])
            return [(x and y) if k == "&" else (x or y) if k == "|" else ((not x) or y) for x, y in zip(a, b)]
        if k == "X":
            a = ev(g[1])
            return [a[succ[i]] for i in range(n)]
        if k in ("G", "F", "U"):
            if k == "U":
                a, b = ev(g[1]), ev(g[2])
            elif k == "F":
                a, b = [True] * n, ev(g[1])
            else:
                a, b = ev(g[1]), [False] * n
            if k == "G":
                # G p: greatest fixpoint of p & X.
                r = [True] * n
                for _ in range(n + 1):
                    r = [a[i] and r[succ[i]] for i in range(n)]
                return r
            r = [False] * n
            for _ in range(n + 1):
                r = [b[i] or (a[i] and r[succ[i]]) for i in range(n)]
            return r
        raise ValueError(k)

    return ev(f)[0]


def parse_trace(out):
    """States (full valuations) and the indices marked as loop starts."""
    states, loops, cur, mark = [], [], {}, False
    for line in out.splitlines():
        line = line.strip()
        if line == "-- Loop starts here":
            mark = True
        elif line.startswith("-> State:"):
            if states or cur:
                pass
            states.append(dict(cur))
            if mark:
                loops.append(len(states) - 1)
            mark = False
        elif " = " in line and states:
            k, v = line.rsplit(" = ", 1)
            v = v.strip()
            cur[k] = True if v == "TRUE" else False if v == "FALSE" else int(v)
            states[-1][k] = cur[k]
    return states, loops


def random_specs(q, d, count, seed):
    rng = random.Random(seed)
    k = 6
    verdicts = {True: 0, False: 0}
    # Past count while one verdict is still missing (a seed's draw), up to
    # four times as many.
    i = -1
    while True:
        i += 1
        if i >= count and (min(verdicts.values()) > 0 or i >= 4 * count):
            break
        # Some with past operators: those are checked against the BDD
        # engine and replayed, not re-evaluated here.
        past = i % 4 == 3
        fs = [gen_formula(rng, 3, past) for _ in range(rng.randint(1, 2))]
        if rng.random() < 0.35:
            # Constraints against each other: no fair path at all, unless the
            # third one is unsatisfiable on its own anyway.
            g = gen_formula(rng, 2)
            fs = fs[:1] + [("G", g), ("F", ("!", g))]
        text = ("CLASS C\nATTRIBUTE\n  v : 0..2;\n  r : C;\nFROZENATTRIBUTE\n  w : boolean;\nOBJECT\n  a : C;\n  b : C;\n"
                "  o : array 1..2 of C;\n"
                + "".join("CONSTRAINT %s\n" % show(f) for f in fs))
        write(d, "r.om", text)
        _, out, err = session(q, d, ["check_omwtcspec -i r.om -k %d" % k, "execute_traces -e smt"])
        found = re.search(r"-- the model has a fair path of length (\d+) \(over %d\)" % k, out)
        bounds = re.findall(r"Considering bound for objects per class = (\d+)", out)
        ended = found or "-- the model has no fair path up to %d (over %d)" % (k, k) in out
        if not check(bounds and ended and "Translation failed" not in err,
                     "spec %d: searched:\n%s\n%s\n%s" % (i, text, out[-1500:], err)):
            continue
        verdicts[bool(found)] += 1
        fs_past = any(has_past(f) for f in fs)
        if found:
            part = out[found.end():]
            part = part.split("qorvy >")[0]
            states, loops = parse_trace(part)
            n = int(found.group(1))
            ok = len(states) == n + 1 and any(fs_past or
                l < n and states[l] == states[n] and all(holds(f, states[:n], l) for f in fs) for l in loops)
            check(ok, "spec %d: the witness does not satisfy the constraints:\n%s\n%s" % (i, text, part))
            check("Trace execution completed succesfully" in out, "spec %d: the witness replays:\n%s" % (i, out))
        # The model of the bound the search ended with, under the BDD engine.
        b = bounds[-1]
        session(q, d, ["check_omwtcspec -i r.om -o r.smv -b %s" % b])
        smv = read(d, "r.smv") or ""
        body, specs = smv.split("LTLSPEC\n", 1)[0], re.findall(r"LTLSPEC\n(.*)", smv)
        conj = " & ".join("(%s)" % s for s in specs)
        write(d, "r_bdd.smv", body + "LTLSPEC\n!(%s)\n" % conj)
        _, bout, berr = session(q, d, ["read_model -i r_bdd.smv", "go", "check_ltlspec"])
        falsified = "is false" in bout
        if not check("is false" in bout or "is true" in bout, "spec %d: BDD verdict:\n%s\n%s" % (i, bout, berr)):
            continue
        if found:
            check(falsified, "spec %d: witness found but the BDD check says none:\n%s" % (i, text))
        elif falsified:
            # A fair path longer than k is no fault of the bounded search.
            states = bout.split("is false", 1)[1].count("-> State:")
            check(states > k + 1, "spec %d: BDD finds a path of %d states, the search none:\n%s\n%s"
                  % (i, states, text, bout))
    print("random specifications: %d with a fair path, %d without" % (verdicts[True], verdicts[False]))
    check(verdicts[True] > 0 and verdicts[False] > 0, "both verdicts among the random specifications")


# ---- 4. the reader --------------------------------------------------------------------

READER = [
    # (name, text, expected error text or None)
    ("smallest", "CLASS C OBJECT o : C; CONSTRAINT TRUE", None),
    ("object-alone", "CLASS C OBJECT CONSTRAINT TRUE", 'at token "CONSTRAINT": syntax error'),
    ("no-constraint", "CLASS C OBJECT o : C;", "syntax error"),
    ("arrow-no-blanks", "CLASS C OBJECT x- : C; y : C; CONSTRAINT x->y", None),
    ("minus-identifier", "CLASS C OBJECT x-1 : C; CONSTRAINT x-1 = x-1", None),
    ("dot-number", "CLASS C ATTRIBUTE b : boolean; OBJECT o : C; CONSTRAINT 3.b", "incorrect DOT expression"),
    ("dot-integer", "CLASS C OBJECT a : C; CONSTRAINT a.1 = a.1", None),
    ("case-true", "CLASS C ATTRIBUTE v : 0..1; OBJECT o : C; CONSTRAINT case TRUE : 1; esac = o.v",
     'at token ":": syntax error'),
    ("case-cmp", "CLASS C ATTRIBUTE v : 0..1; OBJECT o : C; CONSTRAINT (case o.v = 0 : 1; o.v = 1 : 0; esac) = o.v", None),
    ("directive", "CLASS C OBJECT o : C;\n# 12\nCONSTRAINT )", 'line 12: at token ")": syntax error'),
    ("bad-directive", "CLASS C\n#x\nOBJECT o : C; CONSTRAINT TRUE", "Unexpected preprocessor directive"),
    ("xor", "CLASS C ATTRIBUTE p : boolean; OBJECT o : C; CONSTRAINT o.p xor o.p", 'at token "xor": syntax error'),
    ("illegal", "CLASS C OBJECT o : C; CONSTRAINT @", 'illegal character : "@"'),
    ("line", "CLASS C\nOBJECT o : C;\n\nCONSTRAINT TRUE )", 'line 4: at token ")": syntax error'),
    ("next-keyword", "CLASS C ATTRIBUTE next : C; OBJECT o : C; CONSTRAINT TRUE", 'at token "next": syntax error'),
    ("comments", "-- c\nCLASS C /-- block\n--/ OBJECT o : C; CONSTRAINT TRUE", None),
    ("frozen-empty", "CLASS C ATTRIBUTE FROZENATTRIBUTE OBJECT o : C; CONSTRAINT TRUE", None),
    ("past", "CLASS C ATTRIBUTE p : boolean; OBJECT o : C; CONSTRAINT G (o.p -> O (Y o.p | H o.p) | (o.p S o.p))",
     None),
]


def reader(q, d):
    for name, text, error in READER:
        write(d, "p.om", text)
        if os.path.exists(os.path.join(d, "ok.smv")):
            os.remove(os.path.join(d, "ok.smv"))
        _, out, err = session(q, d, ["check_omwtcspec -i p.om -o p.smv", "check_omwtcspec -i f.om -o ok.smv"])
        if error is None:
            check(not any(w in err for w in ("syntax error", "incorrect", "illegal", "Unexpected preprocessor")),
                  "%s: accepted:\n%s" % (name, err))
            shape = {"arrow-no-blanks": '"x- > y"', "minus-identifier": '"x-1 = x-1"', "smallest": "LTLSPEC\nTRUE"}
            if name in shape:
                check(shape[name] in (read(d, "p.smv") or ""), "%s: read as %s:\n%s" % (name, shape[name], read(d, "p.smv")))
        else:
            check(error in err, "%s: %r in:\n%s" % (name, error, err))
        check(read(d, "ok.smv") is not None, "%s: a working command after it" % name)
    # Deep formulas are refused with a message, not walked into the stack.
    deep = [("conjuncts", "CONSTRAINT " + " & ".join(["o.v = 0"] * 4000)),
            ("prefix", "CONSTRAINT " + "X " * 5000 + "o.v = 0"),
            ("expanded", "CONSTRAINT forall i in 1..4000 (o.v != i)")]
    for name, c in deep:
        write(d, "deep.om", "CLASS C ATTRIBUTE v : 0..1; OBJECT o : C;\n" + c + "\n")
        if os.path.exists(os.path.join(d, "ok.smv")):
            os.remove(os.path.join(d, "ok.smv"))
        _, out, err = session(q, d, ["check_omwtcspec -i deep.om -o deep.smv", "check_omwtcspec -i f.om -o ok.smv"])
        check("nested deeper than 3000 levels" in err and "Translation failed" in err, "%s refused:\n%s" % (name, err[-500:]))
        check(read(d, "ok.smv") is not None, "%s: a working command after it" % name)
    # Two parses in one run both count lines from 1.
    write(d, "e.om", "CLASS C\nOBJECT\n o : C;\nCONSTRAINT )\n")
    _, out, err = session(q, d, ["check_omwtcspec -i e.om -o e.smv", "check_omwtcspec -i e.om -o e.smv"])
    check(err.count('line 4: at token ")": syntax error') == 2, "both parses count from 1:\n" + err)
    # The grouping: a -> b -> c is (a -> b) -> c; X binds tighter than U;
    # a * b + c is a * (b + c); a - b + c is (a - b) + c.
    write(d, "g2.om", "CLASS C ATTRIBUTE p : boolean; q : boolean; r : boolean; v : 0..3;\nOBJECT o : C;\n"
          "CONSTRAINT o.p -> o.q -> o.r\nCONSTRAINT X o.p U o.q\nCONSTRAINT o.v * o.v + 1 = 2\n"
          "CONSTRAINT o.v - o.v + 1 = 2\nCONSTRAINT ! o.p U o.q\n")
    session(q, d, ["check_omwtcspec -i g2.om -o g2.smv"])
    smv = read(d, "g2.smv") or ""
    specs = re.findall(r"LTLSPEC\n(.*)", smv)
    check(len(specs) == 5, "five constraints:\n" + smv)
    if len(specs) == 5:
        # (p -> q) -> r, as the simplifying constructors write it.
        check(specs[0].strip() == "(!(!fun_C.p[1] | fun_C.q[1]) | fun_C.r[1])", "implication groups left:\n" + specs[0])
        check(re.search(r"\(\s*X", specs[1]) is not None or specs[1].strip().startswith("(X"),
              "X tighter than U:\n" + specs[1])
        check('"o.v * (o.v + 1) = 2"' in specs[2] or '"o.v * (o.v + 1) = 2"' in smv, "times over plus:\n" + smv)
        check('"o.v - o.v + 1 = 2"' in smv or '"(o.v - o.v) + 1 = 2"' in smv, "minus before plus:\n" + smv)
        check(specs[4].strip().startswith("!"), "! over U:\n" + specs[4])
    # Every truncation of a fixture ends cleanly, and the shell goes on.
    fixture = ("CLASS C\nATTRIBUTE\n  v : 0..3; nxt : C;\nFROZENATTRIBUTE\n  w : boolean;\nOBJECT\n  a : C;\n"
               "  o : array 1..2 of C;\nCONSTRAINT G (a.v < a.nxt.v) -- c\nCONSTRAINT forall i in 1..2 (F o[i].w)\n")
    cmds = []
    for cut in range(len(fixture) + 1):
        write(d, "cut%d.om" % cut, fixture[:cut])
        cmds.append("check_omwtcspec -i cut%d.om -o cut%d.smv" % (cut, cut))
        if cut % 60 == 0:
            cmds.append("check_omwtcspec -i cut%d.om -k 2" % cut)
    cmds.append("check_omwtcspec -i f.om -o last.smv")
    if os.path.exists(os.path.join(d, "last.smv")):
        os.remove(os.path.join(d, "last.smv"))
    session(q, d, cmds)
    check(read(d, "last.smv") is not None, "truncations: the shell goes on")
    check(read(d, "cut%d.smv" % len(fixture)) is not None, "the whole fixture translates")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--specs", type=int, default=8)
    ap.add_argument("--seed", type=int, default=118)
    a = ap.parse_args()
    count = a.specs * (5 if os.environ.get("QORVY_SWEEPS") == "1" else 1)
    with tempfile.TemporaryDirectory() as d:
        user_path(a.qorvy, d)
        translation(a.qorvy, d)
        reader(a.qorvy, d)
        random_specs(a.qorvy, d, count, a.seed)
    sys.exit(FAIL.result(passed=False))


if __name__ == "__main__":
    main()
