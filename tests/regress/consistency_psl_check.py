#!/usr/bin/env python3
"""PSL requirements in consistency models against other routes.

Each random model has Boolean variables and a set of requirements, most of
them PSL (with and without suffix implications, starred premises among
them), some LTL or invariant. The script writes the PSL formulas also as
LTL by its own translation, except, in some sets, one with SEREs of every
kind (intersection, union, goto and non-consecutive repetition), which only
the other PSL compilation checks. For the whole set the consistency property
(AF FALSE on the product, plain and with -t) must be false exactly when
  - check_ltlspec of NOT(conjunction of the script's LTL texts) is false,
  - the consistency model of the same set written as LTL is consistent,
  - check_pslspec_ba -a -b -m (the other PSL compilation) of the negated
    PSL conjunction is false,
  - and, for sets without suffix implications, check_pslspec of it too.
No temporary file of the compilation stays behind. Then fixed cases: a
requirement inside a module instance, the same formula twice and in two
models, a branching formula refused without caching, an operator the
compilation cannot take.

  consistency_psl_check.py --qorvy PATH [--models N] [--seed S]
  (QORVY_SWEEPS: ten times N)
"""

import argparse
import os
import random
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
import explicit  # noqa: E402
import qorvy_session  # noqa: E402

FAIL = qorvy_session.Failures()
check = FAIL.check


def run(qorvy, cmds, cwd, tempdir):
    return FAIL.session(qorvy, cmds, cwd, env=dict(os.environ, TEMPDIR=tempdir))


NAMES = ["a", "b", "c"]


def boolean(rng):
    v = rng.choice(NAMES)
    return v if rng.random() < 0.6 else "!%s" % v


def seq_ltl(bs):
    # c1 & X (c2 & ... X cm)
    out = "(%s)" % bs[-1]
    for b in reversed(bs[:-1]):
        out = "((%s) & X %s)" % (b, out)
    return out


def premise_ltl(bs, then):
    # b1 -> X (b2 -> ... X (bk -> then)): then holds where bk does
    out = "((%s) -> %s)" % (bs[-1], then)
    for b in reversed(bs[:-1]):
        out = "((%s) -> X %s)" % (b, out)
    return out


def suffix(rng):
    """A suffix implication and its LTL meaning on infinite paths."""
    pre = [boolean(rng) for _ in range(rng.randint(1, 3))]
    post = [boolean(rng) for _ in range(rng.randint(1, 2))]
    op = rng.choice(["|->", "|=>"])
    then = seq_ltl(post) if op == "|->" else "X %s" % seq_ltl(post)
    if rng.random() < 0.35:
        # {x[*] ; rest} op {post}: rest's implication wherever x held at
        # every earlier step, i.e. phi W (phi & !x).
        x = boolean(rng)
        phi = premise_ltl(pre, then)
        psl = "{%s[*] ; %s} %s {%s}" % (x, " ; ".join(pre), op, " ; ".join(post))
        ltl = "((%s U (%s & !(%s))) | G %s)" % (phi, phi, x, phi)
    else:
        psl = "{%s} %s {%s}" % (" ; ".join(pre), op, " ; ".join(post))
        ltl = premise_ltl(pre, then)
    return psl, ltl


def rich_sere(rng, depth):
    """A SERE with the operators the script does not translate to LTL."""
    if depth == 0 or rng.random() < 0.3:
        b = boolean(rng)
        r = rng.random()
        if b.startswith("!") or r < 0.6:
            return b
        return b + rng.choice(["[=2]", "[->]", "[->2]", "[*2]", "[+]", "[*]"])
    op = rng.choice([";", ";", "|", "&&", "rep"])
    x = rich_sere(rng, depth - 1)
    if op == "rep":
        return "{%s}%s" % (x, rng.choice(["[*]", "[+]", "[*2]"]))
    y = rich_sere(rng, depth - 1)
    if op == ";":
        return "%s ; %s" % (x, y)
    return "{%s} %s {%s}" % (x, op, y)


def rich(rng):
    s = rich_sere(rng, 2)
    t = rich_sere(rng, 1)
    return rng.choice(["always ({%s} |-> {%s})" % (s, t), "always ({%s} |=> {%s})" % (s, t),
                       "never {%s}" % s, "eventually! {%s}" % s, "{%s} |-> {%s}" % (s, t)])


def fl(rng, depth, sere):
    """(PSL text, LTL text, has a suffix implication)."""
    if depth == 0 or rng.random() < 0.25:
        if sere and rng.random() < 0.4:
            p, l = suffix(rng)
            return "(%s)" % p, l, True
        b = boolean(rng)
        return b, "(%s)" % b, False
    op = rng.choice(["always", "eventually!", "next", "next!", "until!", "until", "&", "|", "->", "never"])
    if op == "never":
        b = boolean(rng)
        return "never (%s)" % b, "G !(%s)" % b, False
    if op == "->":
        b = boolean(rng)
        p, l, s = fl(rng, depth - 1, sere)
        return "((%s) -> %s)" % (b, p), "((%s) -> %s)" % (b, l), s
    p1, l1, s1 = fl(rng, depth - 1, sere)
    if op in ("always", "eventually!", "next", "next!"):
        unary = {"always": "G", "eventually!": "F", "next": "X", "next!": "X"}[op]
        return "%s (%s)" % (op, p1), "%s (%s)" % (unary, l1), s1
    p2, l2, s2 = fl(rng, depth - 1, sere)
    if op == "until!":
        return "((%s) until! (%s))" % (p1, p2), "((%s) U (%s))" % (l1, l2), s1 or s2
    if op == "until":
        return "((%s) until (%s))" % (p1, p2), "(((%s) U (%s)) | G (%s))" % (l1, l2, l1), s1 or s2
    return "((%s) %s (%s))" % (p1, op, p2), "((%s) %s (%s))" % (l1, op, l2), s1 or s2


def model_head(rng):
    return explicit.free_latches(rng, NAMES, 0.6, "|")


def requirements(rng):
    """[(kind, declared text, ltl text, has suffix, psl text)], the first PSL."""
    reqs = []
    for i in range(rng.randint(2, 4)):
        r = rng.random()
        if i > 0 and r < 0.15:
            b = "%s | %s" % (boolean(rng), boolean(rng))
            reqs.append(("Invar", b, "G (%s)" % b, False, "always (%s)" % b))
        elif i > 0 and r < 0.3:
            p, l, _ = fl(rng, 2, False)
            reqs.append(("LTL", l, l, False, p))
        else:
            p, l, s = fl(rng, 2, True)
            # A top-level suffix implication is checked at the first step
            # only; under always at every step.
            if s and rng.random() < 0.5:
                p, l = "always (%s)" % p, "G (%s)" % l
            reqs.append(("PSL", p, l, s, p))
    if rng.random() < 0.35:
        # The compilation's automata on SEREs of every kind: no LTL text.
        p = rich(rng)
        reqs[rng.randrange(len(reqs))] = ("PSL", p, None, True, p)
    return reqs


def section(text, decl):
    return "%s %s;\n" % (decl, text) if decl == "PSLSPEC" else "%s %s\n" % (decl, text)


def as_psl_model(head, reqs):
    out = head
    for kind, text, _, _, _ in reqs:
        out += section(text, {"PSL": "PSLSPEC", "LTL": "LTLSPEC", "Invar": "INVARSPEC"}[kind])
    return out


def as_ltl_model(head, reqs):
    out = head
    for kind, text, ltl, _, _ in reqs:
        out += section(text, "INVARSPEC") if kind == "Invar" else section(ltl, "LTLSPEC")
    return out


def af_false(out):
    return re.findall(r"-- specification AF FALSE\s+is (true|false)", out)


def verdicts(out):
    return re.findall(r"-- specification .* is (true|false)[ \t]*$", out, re.M)


def sec(out, key):
    return out.split("==" + key)[1].split("==")[0] if "==" + key in out else ""


def consistency_session(name, n, extra=""):
    return ["read_model -i %s" % name, "go_consistency", "build_model",
            "build_consistency_model %s" % extra, "check_ctlspec -n %d" % n]


def random_part(a, d, tmp, rng, tally):
    # Past --models while one verdict is still missing (a seed's draw), up to
    # four times as many.
    m = -1
    while True:
        m += 1
        if m >= a.models and (min(tally["consistent"], tally["inconsistent"]) > 0 or m >= 4 * a.models):
            break
        head = model_head(rng)
        reqs = requirements(rng)
        text = as_psl_model(head, reqs)
        with open(os.path.join(d, "m.smv"), "w") as f:
            f.write(text)
        translated = all(r[2] is not None for r in reqs)
        if translated:
            with open(os.path.join(d, "l.smv"), "w") as f:
                f.write(as_ltl_model(head, reqs))
        n = len(reqs)
        out, err = run(a.qorvy, consistency_session("m.smv", n), d, tmp)
        ctx = "\n" + text + out[-2500:] + err[-2000:]
        got = af_false(out)
        check(len(got) == 1, "one verdict of the product" + ctx)
        if len(got) != 1:
            continue
        consistent = got[0] == "false"
        tally["consistent" if consistent else "inconsistent"] += 1
        want = "false" if consistent else "true"
        psl = [r for r in reqs if r[0] == "PSL"]
        # The PSL checks take the whole set, LTL and invariants as PSL.
        pconj = " & ".join("(%s)" % r[4] for r in reqs)
        cmds = ["read_model -i m.smv", "go", "echo ==ba", "check_pslspec_ba -a -b -m -p \"!(%s)\"" % pconj]
        if translated:
            own = "!(%s)" % " & ".join("(%s)" % r[2] for r in reqs)
            cmds += ["echo ==own", "check_ltlspec -p \"%s\"" % own]
        plain = not any(r[3] for r in reqs)
        if plain:
            cmds += ["echo ==psl", "check_pslspec -p \"!(%s)\"" % pconj]
        oo, oe = run(a.qorvy, cmds, d, tmp)
        ctx += "\n" + "\n".join(cmds) + "\n" + oo.split("==ba", 1)[-1][-2500:] + oe[-1500:]
        check(verdicts(sec(oo, "ba")) == [want], "check_pslspec_ba -a -b -m says %s" % want + ctx)
        if plain:
            check(verdicts(sec(oo, "psl")) == [want], "check_pslspec says %s" % want + ctx)
        if translated:
            check(verdicts(sec(oo, "own")) == [want], "check_ltlspec of the own translation says %s" % want + ctx)
            ol, el = run(a.qorvy, consistency_session("l.smv", n), d, tmp)
            check(af_false(ol) == [want], "the LTL route says %s" % want + ctx + ol[-1500:] + el[-1000:])
        else:
            tally["untranslated"] += 1
        if m % 2 == 0:
            ot, et = run(a.qorvy, consistency_session("m.smv", n, "-t"), d, tmp)
            check(af_false(ot) == [want], "-t says %s" % want + ctx + ot[-1500:] + et[-1000:])
        left = [f for f in os.listdir(tmp) if f.startswith("psl2smv")]
        check(not left, "temporary files left: %s" % left)
        check(len(psl) > 0, "a PSL requirement in every set")


def fixed_part(a, d, tmp):
    # A requirement inside a module instance: names are the instance's.
    with open(os.path.join(d, "i.smv"), "w") as f:
        f.write("MODULE cell(x)\nVAR y : boolean;\nASSIGN next(y) := x;\n"
                "PSLSPEC always ({x ; !y} |=> {y});\nPSLSPEC always (y -> next! (!y));\n"
                "MODULE main\nVAR a : boolean; u : cell(a);\nASSIGN next(a) := !a;\n")
    out, err = run(a.qorvy, consistency_session("i.smv", 2, "-p 0"), d, tmp)
    check(af_false(out) == ["false"], "instance requirement alone consistent\n" + out + err)
    # a alternates, so u.y does: the second requirement is met; a model
    # with a stuck a breaks it.
    out, err = run(a.qorvy, consistency_session("i.smv", 2), d, tmp)
    check(af_false(out) == ["false"], "both instance requirements consistent\n" + out + err)
    with open(os.path.join(d, "j.smv"), "w") as f:
        f.write("MODULE cell(x)\nVAR y : boolean;\nASSIGN next(y) := x;\n"
                "PSLSPEC always (y -> next! (!y));\n"
                "MODULE main\nVAR a : boolean; u : cell(a);\nASSIGN init(a) := TRUE; next(a) := a;\n")
    out, err = run(a.qorvy, consistency_session("j.smv", 1), d, tmp)
    check(af_false(out) == ["true"], "instance requirement against a stuck input inconsistent\n" + out + err)

    # The same formula twice in one set and again in a second model: each
    # compilation declares its symbols under its own names.
    with open(os.path.join(d, "r.smv"), "w") as f:
        f.write("MODULE main\nVAR a : boolean; b : boolean; p : boolean; e : boolean;\n"
                "ASSIGN next(a) := !a;\n"
                "PSLSPEC always (p -> ({{a ; b}[+]} |-> {e}));\n"
                "PSLSPEC always (p -> ({{a ; b}[+]} |-> {e}));\n"
                "PSLSPEC always (p & b & !e);\n")
    out, err = run(a.qorvy, ["read_model -i r.smv", "go_consistency", "build_model",
                             "build_consistency_model -p 0", "check_ctlspec -n 3",
                             "build_consistency_model -p 0,1", "check_ctlspec -n 4",
                             "build_consistency_model -p 0,1,2", "check_ctlspec -n 5",
                             "create_consistency_prop -o r_all.smv"], d, tmp)
    # With p and b at every step a ; b matches where a holds (a alternates),
    # and e is needed there: inconsistent only with the third requirement.
    check(af_false(out) == ["false", "false", "true"], "repeated formula verdicts\n" + out + err)
    check("multiple declaration" not in err and "could not be built" not in err, "no name clash\n" + err)
    path = os.path.join(d, "r_all.smv")
    if os.path.exists(path):
        o2, e2 = run(a.qorvy, ["read_model -i r_all.smv", "go", "check_ctlspec"], d, tmp)
        check(af_false(o2) == ["true"], "the written PSL product reads back\n" + open(path).read()[:2000] + o2 + e2)
    else:
        check(False, "create_consistency_prop -o with PSL requirements\n" + err)

    # A branching formula is refused; nothing is cached, so the retry fails
    # the same way, and the next command works.
    with open(os.path.join(d, "o.smv"), "w") as f:
        f.write("MODULE main\nVAR a : boolean;\nASSIGN next(a) := !a;\n"
                "PSLSPEC AG (a -> AX !a);\nLTLSPEC G F a\n")
    out, err = run(a.qorvy, ["read_model -i o.smv", "go_consistency", "build_model",
                             "build_consistency_model", "build_consistency_model",
                             "build_consistency_model -p 0", "check_ctlspec -n 2"], d, tmp)
    check(err.count("formula cannot be OBE") == 2 and err.count("The PSL requirement cannot be compiled") == 2,
          "branching PSL refused twice\n" + err)
    check(err.count("Error: the consistency model could not be built") == 2, "failure reported\n" + err)
    check("Result of consistency in property 2" in err and af_false(out) == ["false"],
          "the next build works\n" + out + err)
    # An operator the compilation cannot take (abort) fails the build, not
    # the program.
    with open(os.path.join(d, "ab.smv"), "w") as f:
        f.write("MODULE main\nVAR a : boolean; b : boolean; c : boolean;\n"
                "PSLSPEC {a ; b} |-> {c} abort b;\nLTLSPEC G F a\n")
    out, err = run(a.qorvy, ["read_model -i ab.smv", "go_consistency", "build_model",
                             "psl_printSONFSMV_date07 -p \"{a ; b} |-> {c} abort b\"",
                             "build_consistency_model", "build_consistency_model -p 0", "check_ctlspec -n 2"], d, tmp)
    check(err.count("operator type not supported") == 2 and "Error: the consistency model could not be built" in err and
          af_false(out) == ["false"], "abort refused, the next build works\n" + out + err)
    left = [f for f in os.listdir(tmp) if f.startswith("psl2smv")]
    check(not left, "temporary files left after the fixed cases: %s" % left)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--models", type=int, default=8)
    ap.add_argument("--seed", type=int, default=31)
    a = ap.parse_args()
    if os.environ.get("QORVY_SWEEPS"):
        a.models *= 10
    rng = random.Random(a.seed)
    d = tempfile.mkdtemp(prefix="consistency_psl_")
    tmp = os.path.join(d, "tmp")
    os.mkdir(tmp)
    tally = {"consistent": 0, "inconsistent": 0, "untranslated": 0}
    try:
        random_part(a, d, tmp, rng, tally)
        print("verdicts:", tally)
        check(tally["consistent"] > 0 and tally["inconsistent"] > 0, "both verdicts seen %s" % tally)
        fixed_part(a, d, tmp)
    finally:
        shutil.rmtree(d, ignore_errors=True)
    return FAIL.result()


if __name__ == "__main__":
    raise SystemExit(main())
