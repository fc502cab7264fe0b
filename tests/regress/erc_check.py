#!/usr/bin/env python3
"""check_ercspec and check_urlospec end to end.

1. The language and the written module: a table of formulas with the
   PSLSPEC text (or the refusal) they must give, the declaration order,
   -o letters, bytes above 127, syntax errors and illegal tokens.
2. Random ERC formulas over two variables and small constants, decided by
   check_ercspec, by z3's string theory (the formula restated with
   str.in_re, re.++, re.*, re.union and equalities) and by this script's
   own enumeration of all strings over {a, b, c} up to length 4: the
   verdict ("The formula is satisfiable!!" / "unsatisfiable!!") must equal
   z3's; a formula the enumeration satisfies must be satisfiable; every
   witness read back from the trace must satisfy the formula under this
   script's evaluator; -o must not change a verdict.
3. check_urlospec: verdicts of accessor-free formulas, formulas with
   accessors reported undecided, the fragment refusal, the commands' usage.

  erc_check.py --qorvy PATH [--formulas N] [--seed S]   (QORVY_SWEEPS: 10 times N)
"""

import argparse
import itertools
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

import qorvy_session

FAIL = qorvy_session.Failures()
check = FAIL.check


def run(qorvy, d, cmd):
    """One command in a fresh process; (rc, out, err, smv text or None)."""
    for f in os.listdir(d):
        if f.startswith("tmp_erc_"):
            os.remove(os.path.join(d, f))
    p = qorvy_session.one_command(qorvy, cmd, d, env=dict(os.environ, TEMPDIR=d, TMPDIR=d))
    check("Sanitizer" not in p.stderr and "internal error" not in p.stderr.lower(),
          "bad end of %s:\n%s" % (cmd, p.stderr[-2000:]))
    smv = None
    m = re.search(r"has been written into the file (\S+)\.", p.stdout)
    if m:
        with open(m.group(1), encoding="latin-1") as f:
            smv = f.read()
    return p.returncode, p.stdout, p.stderr, smv


def ercfile(d, text, name="f.erc"):
    with open(os.path.join(d, name), "wb") as f:
        f.write(text.encode("latin-1"))
    return name


def spec_line(smv):
    return smv.split("PSLSPEC\n", 1)[1].strip() if smv and "PSLSPEC\n" in smv else None


def member(v, chars):
    return "(!({{%s;TRUE} && {{!acc_%s}[*];acc_%s}}|->{FALSE}))" % (chars, v, v)


# ---- 1. language and module text -----------------------------------------------

TABLE = [
    # (formula, switches, expected PSLSPEC or None, expected message)
    ('x in "ab"', "", "!(%s);" % member("x", "{x_eq_97;x_eq_98}"), None),
    ('x in "ab"', "-o", "!(%s);" % member("x", "{{x_eq_97};{x_eq_98}}"), None),
    ('x in "a" ; "b"', "", "!(%s);" % member("x", "{{x_eq_97};{x_eq_98}}"), None),
    ('x in "a" +', "", "!(%s);" % member("x", "{{x_eq_97}[*]}"), None),
    ('x in E', "", "!(%s);" % member("x", "{TRUE[*0]}"), None),
    ('x in ""', "", "!(%s);" % member("x", "{TRUE[*0]}"), None),
    ('x in { ("a") | ("b") }', "", "!(%s);" % member("x", "{{x_eq_97}|{x_eq_98}}"), None),
    ('x in { ("a") | ("b") }', "-o", "!(%s);" % member("x", "{x_eq_256}"), None),
    ('x = "ab"', "", "!(%s);" % member("x", "{x_eq_97;x_eq_98}"), None),
    ('"ab" = "ab"', "", "!(TRUE);", None),
    ('"ab" in "a";"b"', "", "!(TRUE);", None),
    ('"ab" != "ab"', "", "!((!TRUE));", None),
    ('"ab" != "ba"', "", "!((!FALSE));", None),
    ('TRUE', "", "!(TRUE);", None),
    ('! x in "a"', "", "!((!%s));" % member("x", "{x_eq_97}"), None),
    ('x in "\xe9"', "", "!(%s);" % member("x", "{x_eq_233}"), None),
    ('x in "a" | "b"', "", None, "The formula is not in erc."),
    ('x in "a" ; "b" *', "", None, "The formula is not in erc."),
    ('x ; y = "ab"', "", None, "The formula is not in erc."),
    ('x < y', "", None, "symbol not expected: 274"),
    ('x in y ; "a"', "", None, "virelda: syntax error"),
    ('x = 5', "", None, "virelda: syntax error"),
    ('x = y = z', "", None, "virelda: syntax error"),
    # Between strings "&" is read as a character predicate first.
    ('x in "a" & y in "b"', "", None, "virelda: syntax error"),
    ('x in "a" * | "b"', "", None, "virelda: syntax error"),
    ('getProtocol("u") = "a"', "", None, "virelda: syntax error"),
    ('x @ in "a"', "", None, "virelda: illegal token: @"),
    ('x in "a', "", None, "virelda: syntax error"),
]


def language(qorvy, d):
    for text, sw, want, msg in TABLE:
        rc, out, err, smv = run(qorvy, d, "check_ercspec %s -i %s" % (sw, ercfile(d, text)))
        got = spec_line(smv)
        if want is not None:
            check(got == want, "%r %s: PSLSPEC\n  want %s\n  got  %s" % (text, sw, want, got))
            check(rc == 0, "%r: rc %d" % (text, rc))
        else:
            check(msg in out + err, "%r: no %r in\n%s%s" % (text, msg, out, err))
            check((rc != 0) == ("illegal token" not in msg), "%r: rc %d" % (text, rc))
    # Declarations newest first, the pair's DEFINE in list order and its use.
    rc, out, err, smv = run(qorvy, d, "check_ercspec -i %s" % ercfile(d, '(x in "a") & (y in "b") & x = y'))
    check(smv is not None and smv.index("VAR\ny: 0..255;") < smv.index("VAR\nx: 0..255;"), "y before x")
    check(smv is not None and "y_eq_x:=(y=x);" in smv and "x_eq_y" not in smv, "pair DEFINE")
    check(smv is not None and "{{{y_eq_x}[*];TRUE}" in spec_line(smv), "equation uses y_eq_x")
    check("is false" not in out and "The formula is unsatisfiable!!" in out,
          "x in a & y in b & x = y is unsatisfiable:\n" + out)
    # The grammar reads a conjunction after a membership as part of it: parenthesised.
    for text, msg in (('(x in "ab") & (y = x)', "The formula is satisfiable!!"),
                      ('(x in "a") & (x in "b")', "The formula is unsatisfiable!!")):
        rc, out, err, _ = run(qorvy, d, "check_ercspec -i %s" % ercfile(d, text))
        check(rc == 0 and msg in out, "%r: no %r in\n%s%s" % (text, msg, out, err[-500:]))
    # -n and -p and two sources are refused.
    for cmd in ("check_ercspec -n 0", 'check_ercspec -p "x in \\"a\\""', "check_ercspec -i f.erc -i f.erc",
                "check_ercspec -i /nonexistent/x.erc", "check_ercspec -h"):
        rc, out, err, _ = run(qorvy, d, cmd)
        check(rc != 0, "%s should fail" % cmd)
    rc, out, err, _ = run(qorvy, d, "check_ercspec -h")
    check('usage: check_ercspec [-h] [ -n number | -p "erc-expr" ]' in err, "usage text:\n" + err)
    # The check reads its module as the model: a second one in the same
    # session is refused by read_model, not decided on a mixed model.
    rc, out, err, _ = run(qorvy, d, "check_ercspec -i %s\ncheck_ercspec -i %s" % (ercfile(d, 'x in "a"'), "f.erc"))
    check(rc != 0 and "already read" in err and out.count("is false") == 1, "second check:\n" + err[-500:])
    # A deep formula is refused with a message, not a crash.
    deep = " & ".join(['(x in "a")'] * 5000)
    rc, out, err, _ = run(qorvy, d, "check_ercspec -i %s" % ercfile(d, deep))
    check("nested too deeply" in err, "deep formula:\n" + err[-500:])


# ---- 2. random formulas against enumeration ------------------------------------

ALPHA = "abc"
STRINGS = [""] + ["".join(t) for n in range(1, 5) for t in itertools.product(ALPHA, repeat=n)]


def rand_const(rng):
    return "".join(rng.choice("ab") for _ in range(rng.randint(0, 2)))


def rand_atom(rng):
    v = rng.choice("xy")
    k = rng.randint(0, 5)
    s, t = rand_const(rng), rand_const(rng)
    if k == 0:
        return ('%s in "%s"' % (v, s), ("in", v, ("str", s)))
    if k == 1:
        return ('%s in "%s" *' % (v, s), ("in", v, ("star", s)))
    if k == 2:
        return ('%s in "%s" ; "%s"' % (v, s, t), ("in", v, ("seq", s, t)))
    if k == 3:
        return ('%s in { ("%s") | ("%s") }' % (v, s, t), ("in", v, ("union", s, t)))
    if k == 4:
        return ("x = y", ("eq", "x", "y"))
    return ('%s = "%s"' % (v, s), ("in", v, ("str", s)))


def rand_formula(rng, depth):
    if depth == 0 or rng.random() < 0.3:
        return rand_atom(rng)
    k = rng.randint(0, 2)
    a = rand_formula(rng, depth - 1)
    if k == 0:
        return ("! (%s)" % a[0], ("not", a[1]))
    b = rand_formula(rng, depth - 1)
    op = "&" if k == 1 else "|"
    return ("(%s) %s (%s)" % (a[0], op, b[0]), (op, a[1], b[1]))


def matches(s, r):
    if s is None:  # a sequence without end marker is no string
        return False
    k = r[0]
    if k == "str":
        return s == r[1]
    if k == "star":
        return s == "" if r[1] == "" else (len(s) % len(r[1]) == 0 and s == r[1] * (len(s) // len(r[1])))
    if k == "seq":
        return s == r[1] + r[2]
    return s in (r[1], r[2])


def ev(f, val):
    k = f[0]
    if k == "in":
        return matches(val[f[1]], f[2])
    if k == "eq":
        return val["x"] is not None and val["x"] == val["y"]
    if k == "not":
        return not ev(f[1], val)
    if k == "&":
        return ev(f[1], val) and ev(f[2], val)
    return ev(f[1], val) or ev(f[2], val)


def enum_sat(f):
    return any(ev(f, {"x": a, "y": b}) for a in STRINGS for b in STRINGS)


def witness(out):
    """The strings of the first trace: characters up to the first end marker."""
    text = out.split("as demonstrated by", 1)[1]
    cur = {}
    states = []
    for line in text.splitlines():
        if re.match(r"\s*-> State:", line):
            if cur:
                states.append(dict(cur))
            continue
        m = re.match(r"\s+(x|y|acc_x|acc_y) = (\S+)$", line)
        if m:
            cur[m.group(1)] = m.group(2)
    states.append(dict(cur))
    val = {}
    for v in "xy":
        s = ""
        val[v] = None
        for st in states:
            if st.get("acc_" + v) == "TRUE":
                val[v] = s
                break
            s += chr(int(st.get(v, "0")))
    return val


def smt_re(r):
    lit = lambda s: '(str.to_re "%s")' % s  # noqa: E731
    k = r[0]
    if k == "str":
        return lit(r[1])
    if k == "star":
        return "(re.* %s)" % lit(r[1])
    if k == "seq":
        return "(re.++ %s %s)" % (lit(r[1]), lit(r[2]))
    return "(re.union %s %s)" % (lit(r[1]), lit(r[2]))


def smt(f):
    k = f[0]
    if k == "in":
        return "(str.in_re %s %s)" % (f[1], smt_re(f[2]))
    if k == "eq":
        return "(= x y)"
    if k == "not":
        return "(not %s)" % smt(f[1])
    return "(%s %s %s)" % ("and" if k == "&" else "or", smt(f[1]), smt(f[2]))


def z3_sat(f):
    """z3's verdict (True, False) or None when z3 is absent or undecided."""
    if shutil.which("z3") is None:
        return None
    text = "(declare-const x String)\n(declare-const y String)\n(assert %s)\n(check-sat)\n" % smt(f)
    r = subprocess.run(["z3", "-T:60", "-in"], input=text, capture_output=True, text=True)
    ans = r.stdout.strip().splitlines()[-1:] or [""]
    return {"sat": True, "unsat": False}.get(ans[0])


def random_formulas(qorvy, d, n, seed):
    rng = random.Random(seed)
    for i in range(n):
        text, f = rand_formula(rng, 2)
        want = enum_sat(f)
        peer = z3_sat(f)
        for sw in ("", "-o") if i % 3 == 0 else ("",):
            rc, out, err, smv = run(qorvy, d, "check_ercspec %s -i %s" % (sw, ercfile(d, text)))
            check(rc == 0, "%s %s: rc %d\n%s" % (text, sw, rc, err[-800:]))
            got = "is false" in out
            verdict = "The formula is satisfiable!!" in out
            check(verdict == got and (verdict or "The formula is unsatisfiable!!" in out),
                  "%s %s: verdict line and property status disagree\n%s" % (text, sw, out[-800:]))
            if peer is not None:
                check(got == peer, "%s %s: qorvy says %s, z3 %s" % (text, sw, got, peer))
            if want:
                check(got, "%s %s: the enumeration satisfies it, qorvy says unsatisfiable" % (text, sw))
            if got and "as demonstrated by" in out:
                w = witness(out)
                if w["x"] is None or w["y"] is None:
                    check(want, "%s %s: witness without end marker %r" % (text, sw, w))
                else:
                    check(ev(f, w), "%s %s: witness %r does not satisfy it" % (text, sw, w))


# ---- 3. URLO -------------------------------------------------------------------

def urlo(qorvy, d):
    cases = [
        ('x = "ab" & x = y & y = "ab"', "The formula is satisfiable!!"),
        ('x = "ab" & x = y & y = "ac"', "The formula is unsatisfiable!!"),
        ('getProtocol(u) = "http"', "has no translation into ERC"),
        ('getPort(u) = "80"', "has no translation into ERC"),
        ('x in "a"', "The formula is not in urlo."),
    ]
    for text, msg in cases:
        rc, out, err, _ = run(qorvy, d, "check_urlospec -i %s" % ercfile(d, text))
        check(msg in out + err, "urlo %r: no %r in\n%s%s" % (text, msg, out, err[-800:]))
        check((rc == 0) == (msg.startswith("The formula is s") or msg.startswith("The formula is u")),
              "urlo %r: rc %d" % (text, rc))
    rc, out, err, _ = run(qorvy, d, 'check_urlospec -p "x = \\"a\\""')
    check("The formula is satisfiable!!" in out, "urlo -p:\n" + out + err)
    rc, out, err, _ = run(qorvy, d, "check_urlospec -o")
    check(rc != 0 and "usage: check_ercspec" in err, "urlo -o prints the usage")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--formulas", type=int, default=10)
    ap.add_argument("--seed", type=int, default=118)
    a = ap.parse_args()
    n = a.formulas * (10 if os.environ.get("QORVY_SWEEPS") else 1)
    with tempfile.TemporaryDirectory() as d:
        language(a.qorvy, d)
        random_formulas(a.qorvy, d, n, a.seed)
        urlo(a.qorvy, d)
    return FAIL.result()


if __name__ == "__main__":
    sys.exit(main())
