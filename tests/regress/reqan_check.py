#!/usr/bin/env python3
"""reqan_check_* on random finite models against the BDD check of the
formula this script builds itself.

Each model has Boolean variables with random next-state assignments and
four LTL or invariant properties. For consistency of {0,1,2}, possibility
of 3 with {0,1} and assertion of 2 from {0,1}: the bdd engine's answer is
the one check_ltlspec gives for NOT(r0 & r1 & r2), NOT(p & r0 & r1) and
(r0 & r1 -> a), or check_invar where all three are invariants; sat and zolv never contradict it (a bounded search may only
fail to decide); a possibility witness replays with execute_partial_traces;
-i checks against the model without constraints. The error messages of the
commands are checked last.

  reqan_check.py --qorvy PATH [--models N] [--seed S]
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


def run(qorvy, cmds, cwd):
    return FAIL.session(qorvy, cmds, cwd, internal=False)


def model(rng):
    names = ["a", "b", "c"]
    s = explicit.free_latches(rng, names)
    props = []
    for k in range(4):
        if rng.random() < 0.25:
            props.append(("INVARSPEC", rng.choice(names) + " | " + rng.choice(names)))
        else:
            props.append(("LTLSPEC", explicit.ltl_formula_text(rng, names, 2)))
    for kind, f in props:
        s += "%s %s\n" % (kind, f)
    return s, props


def as_ltl(p):
    return "G (%s)" % p[1] if p[0] == "INVARSPEC" else "(%s)" % p[1]


def own_check(shape, members):
    """The check of the question's formula: a set of invariants only is
    asked as an invariant (some reachable state, not some path, meets them
    all), any other set as LTL with G over each invariant."""
    if all(m[0] == "INVARSPEC" for m in members):
        return "check_invar -p \"%s\"" % (shape % tuple("(%s)" % m[1] for m in members))
    return "check_ltlspec -p \"%s\"" % (shape % tuple(as_ltl(m) for m in members))


VERDICT = re.compile(r"^(ReqAn: .*)$", re.M)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--models", type=int, default=10)
    ap.add_argument("--seed", type=int, default=145)
    a = ap.parse_args()
    rng = random.Random(a.seed)
    d = tempfile.mkdtemp(prefix="reqan_")
    tally = {}
    try:
        for n in range(a.models):
            text, props = model(rng)
            with open(os.path.join(d, "m.smv"), "w") as f:
                f.write(text)
            # Property indices follow the order of the file only within a
            # kind; show_property gives the database's order.
            out, _ = run(a.qorvy, ["read_model -i m.smv", "go", "show_property"], d)
            listed = re.findall(r"^(\d+) :", out, re.M)
            check(len(listed) == 4, "four properties listed\n" + out)
            order = []
            # The database's order is not the file's across kinds: map by text.
            db = re.findall(r"^\d+ :(.*)$", out, re.M)
            def norm(t):
                return re.sub(r"[\s()]", "", t)
            for entry in db:
                for i, p in enumerate(props):
                    if norm(p[1]) == norm(entry) and i not in order:
                        order.append(i)
                        break
            if len(order) != 4:
                continue
            P = [props[i] for i in order]
            q = {
                "cons": ("reqan_check_consistency -r 0-2", own_check("!(%s & %s & %s)", [P[0], P[1], P[2]])),
                "poss": ("reqan_check_possibility -r 0,1 -p 3", own_check("!(%s & %s & %s)", [P[3], P[0], P[1]])),
                "asrt": ("reqan_check_assertion -r 0:1 -p 2", own_check("((%s & %s) -> %s)", [P[0], P[1], P[2]])),
            }
            cmds = ["read_model -i m.smv", "go", "go_bmc", "go_zolv"]
            for key, (cmd, own) in q.items():
                cmds += ["echo ==%s-own" % key, own]
                for e in ("bdd", "sat", "zolv"):
                    cmds += ["echo ==%s-%s" % (key, e), "%s -e %s" % (cmd, e)]
                cmds += ["echo ==%s-i" % key, "%s -e bdd -i" % cmd]
            out, err = run(a.qorvy, cmds, d)
            parts = dict(re.findall(r"==([\w-]+)\s*\n(.*?)(?=qorvy > ==|\Z)", out, re.S))
            where = "model %d:\n%s" % (n, text)
            for key in q:
                m = re.search(r"is (true|false)", parts.get(key + "-own", ""))
                check(m is not None, "own check ran %s %s" % (key, where))
                if m is None:
                    continue
                holds = m.group(1) == "true"
                v = {e: (VERDICT.findall(parts.get("%s-%s" % (key, e), "")) or ["none"])[0]
                     for e in ("bdd", "sat", "zolv", "i")}
                if key == "cons":
                    want = "ReqAn: given requisites are NOT consistent" if holds else "ReqAn: given requisites are consistent"
                    undecided = "ReqAn: could not find if requisites are consistent or not"
                elif key == "poss":
                    want = "ReqAn: possibility does not exist" if holds else "ReqAn: possibility exists"
                    undecided = "ReqAn: cannot say if possibility exists"
                else:
                    want = "ReqAn: assertion holds" if holds else "ReqAn: assertion does not hold"
                    undecided = "ReqAn: cannot say if assertion holds"
                check(v["bdd"].startswith(want), "bdd %s: %s, own check %s %s" % (key, v["bdd"], holds, where))
                for e in ("sat", "zolv"):
                    check(v[e].startswith(want) or v[e] == undecided,
                          "%s %s: %s, own check %s %s" % (e, key, v[e], holds, where))
                tally[(key, v["bdd"].split(",")[0])] = tally.get((key, v["bdd"].split(",")[0]), 0) + 1
                if key == "poss" and not holds:
                    t = re.search(r"trace (\d+) is a witness", v["bdd"])
                    check(t is not None, "witness named " + v["bdd"])
                    if t is not None:
                        # In a fresh process the witness is trace 1.
                        o2, e2 = run(a.qorvy, ["read_model -i m.smv", "go",
                                               q["poss"][0] + " -e bdd", "execute_partial_traces 1"], d)
                        check("trace 1 is a witness" in o2 and
                              "-- Trace was successfully completed." in o2 + e2,
                              "witness replays\n" + o2[-800:] + e2[-800:])
                # Without the model's constraints every behaviour of the
                # language counts: consistency can only grow, assertions only
                # fail more often.
                if key == "cons" and not holds:
                    check(v["i"] == "ReqAn: given requisites are consistent", "-i keeps consistency %s" % where)
                if key == "asrt" and not holds:
                    check(v["i"].startswith("ReqAn: assertion does not hold"), "-i keeps the failure %s" % where)
        print("verdicts:", sorted(tally.items()))
        # Error messages.
        with open(os.path.join(d, "e.smv"), "w") as f:
            f.write("MODULE main\nVAR a : boolean; i : integer;\nLTLSPEC G a\nCTLSPEC AG a\n")
        with open(os.path.join(d, "f.smv"), "w") as f:
            f.write("MODULE main\nVAR a : boolean;\nLTLSPEC G a\nCTLSPEC AG a\nLTLSPEC F a\n")
        out, err = run(a.qorvy, ["read_model -i f.smv", "go", "go_bmc", "show_property",
                                 "reqan_check_consistency -e BDD -r 0",
                                 "reqan_check_consistency -e ic3 -r 0",
                                 "reqan_check_possibility -e ic3 -r 0 -p 1",
                                 "reqan_check_consistency -e bdd",
                                 "reqan_check_consistency -e sat -r 0-2",
                                 "reqan_check_consistency -e bdd -r 0-2"], d)
        for msg in ("Invalid engine 'BDD'", "Invalid engine 'ic3'", "At least one property has to be selected",
                    "CTL properties can be checked only with BDD engine",
                    "LTL/PSL can occur only with other LTL/PSL/INVAR properties"):
            check(msg in err, "message %r\n%s" % (msg, err))
        check(err.count("Invalid engine 'ic3'") == 2, "ic3 refused by both commands")
        out, err = run(a.qorvy, ["read_model -i e.smv", "go_zolv", "reqan_check_consistency -e sat -r 0"], d)
        check("Infinite domain requires zolv engine." in err, "infinite domain\n" + err)
        # Without recorded traces the answer still follows the property's
        # status: a failed assertion does not hold, a found path is possible.
        with open(os.path.join(d, "t.smv"), "w") as f:
            f.write("MODULE main\nVAR a : boolean; b : boolean;\nASSIGN init(a) := FALSE; next(a) := b;\n"
                    "LTLSPEC G (b -> X a)\nLTLSPEC G a\nLTLSPEC F !a\n")
        for e in ("bdd", "sat", "zolv"):
            out, err = run(a.qorvy, ["read_model -i t.smv", "go", "go_bmc", "go_zolv", "unset counter_examples",
                                     "reqan_check_assertion -e %s -r 0 -p 1" % e,
                                     "reqan_check_possibility -e %s -r 0 -p 2" % e], d)
            got = [l for l in out.splitlines() if l.startswith("ReqAn:")]
            check(got == ["ReqAn: assertion does not hold", "ReqAn: possibility exists"],
                  "no traces with %s: %s\n%s" % (e, got, err[-2000:]))
    finally:
        shutil.rmtree(d, ignore_errors=True)
    return FAIL.result(passed=False)


if __name__ == "__main__":
    sys.exit(main())
