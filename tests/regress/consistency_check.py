#!/usr/bin/env python3
"""Consistency models (build_consistency_model, create_consistency_prop,
go_consistency) against the framework's own checks.

Each random model has Boolean variables, 2-4 LTL or invariant properties
and one CTL property. For the set of all LTL/invariant properties P, the
consistency property (AF FALSE on the product) must be false exactly when
check_ltlspec of NOT(conjunction of P, invariants as G) is false, and
exactly when reqan_check_consistency -e bdd says consistent; -t must give
the same verdict. Then the cache, the layer counter, the -o file (read back
with the same verdict), the CTL warning and the errors (PSL requirements:
consistency_psl_check.py).

  consistency_check.py --qorvy PATH [--models N] [--seed S]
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


def run(qorvy, cmds, cwd, args=("-int",)):
    return FAIL.session(qorvy, cmds, cwd, args)


def model(rng):
    names = ["a", "b", "c"]
    s = explicit.free_latches(rng, names)
    n = rng.randint(2, 4)
    for _ in range(n):
        if rng.random() < 0.3:
            s += "INVARSPEC %s | %s\n" % (rng.choice(names), rng.choice(["!a", "!b", "c", "b"]))
        else:
            s += "LTLSPEC %s\n" % explicit.ltl_formula_text(rng, names, 2)
    s += "CTLSPEC AG (a | !a)\n"
    return s, n


PROP = re.compile(r"^(\d+) :(.*)\n\s*\[(\w+)", re.M)


def listing(out):
    return [(int(i), t.strip(), k) for i, t, k in PROP.findall(out)]


def as_ltl(text, kind):
    return "G (%s)" % text if kind == "Invar" else "(%s)" % text


def ctl_verdicts(out):
    return re.findall(r"-- specification AF FALSE\s+is (true|false)", out)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--models", type=int, default=12)
    ap.add_argument("--seed", type=int, default=143)
    a = ap.parse_args()
    rng = random.Random(a.seed)
    d = tempfile.mkdtemp(prefix="consistency_")
    tally = {"consistent": 0, "inconsistent": 0}
    try:
        for _ in range(a.models):
            text, n = model(rng)
            with open(os.path.join(d, "m.smv"), "w") as f:
                f.write(text)
            out, _ = run(a.qorvy, ["read_model -i m.smv", "go_consistency", "show_property"], d)
            props = listing(out)
            reqs = [p for p in props if p[2] in ("LTL", "Invar")]
            check(len(reqs) == n and len(props) == n + 1, "listing\n" + out)
            idx = ",".join(str(p[0]) for p in reqs)
            own = "!(%s)" % " & ".join(as_ltl(p[1], p[2]) for p in reqs)
            cp = len(props)  # the consistency property's index
            # check_ltlspec -p and reqan add properties: a session of their own.
            oo, _ = run(a.qorvy, ["read_model -i m.smv", "go", "echo ==own", "check_ltlspec -p \"%s\"" % own,
                                  "echo ==reqan", "reqan_check_consistency -e bdd -r %s" % idx], d)
            cmds = ["read_model -i m.smv", "go_consistency", "build_model",
                    "echo ==build", "build_consistency_model -p %s" % idx,
                    "check_ctlspec -n %d" % cp,
                    "echo ==again", "build_consistency_model -p %s" % idx,
                    "echo ==all", "create_consistency_prop -o c.smv"]
            out, err = run(a.qorvy, cmds, d)
            # The cache is keyed by the set alone: -t in a session of its own.
            ot, _ = run(a.qorvy, ["read_model -i m.smv", "go_consistency", "build_model", "echo ==t",
                                  "build_consistency_model -t -p %s" % idx, "check_ctlspec -n %d" % cp], d)
            out += ot + oo
            sec = lambda k: out.split("==" + k)[1].split("==")[0] if "==" + k in out else ""
            ctx = "\n" + text + out[-3000:] + err[-2000:]
            ltl_false = "is false" in sec("own")
            check(("is false" in sec("own")) != ("is true" in sec("own")), "own verdict" + ctx)
            want = "false" if ltl_false else "true"
            tally["consistent" if ltl_false else "inconsistent"] += 1
            check(ctl_verdicts(sec("build")) == [want], "product verdict %s" % want + ctx)
            check(ctl_verdicts(sec("t")) == [want], "-t verdict" + ctx)
            r = sec("reqan")
            check(("ReqAn: The properties are consistent" in r) == ltl_false or
                  ("is false" in r) == ltl_false, "reqan agrees\n" + r + ctx)
            check(err.count("Result of consistency in property %d\n" % cp) == 2, "cache reuses the index" + ctx)
            check("WARNING: property not considered!" in err, "CTL skipped with the warning" + ctx)
            # The written model (all properties: the same requirements, CTL
            # skipped) reads back and gives the same answer.
            path = os.path.join(d, "c.smv")
            check(os.path.exists(path), "-o written" + ctx)
            if os.path.exists(path):
                o2, e2 = run(a.qorvy, ["read_model -i c.smv", "go", "check_ctlspec"], d)
                check(ctl_verdicts(o2) == [want], "-o file verdict\n" + open(path).read() + o2 + e2)
                os.remove(path)
        print("verdicts:", tally)
        check(tally["consistent"] > 0 and tally["inconsistent"] > 0, "both verdicts seen %s" % tally)

        # Layers, invariant-only sets, errors.
        with open(os.path.join(d, "e.smv"), "w") as f:
            f.write("MODULE main\nVAR a : boolean; b : boolean;\nASSIGN next(a) := !a;\n"
                    "LTLSPEC G F a\nLTLSPEC F G b\nINVARSPEC a | b\nINVARSPEC !b\n")
        out, err = run(a.qorvy, [
            "go_consistency -h", "go_consistency x", "build_consistency_model -p 0",
            "read_model -i e.smv", "go_consistency",
            "build_consistency_model -p 0,1", "build_consistency_model -p 1,2",
            "create_consistency_prop -o l.smv",
            "build_model", "build_consistency_model -p 2", "check_ctlspec -n 7",
            "build_consistency_model -p 0,1,3", "check_ctlspec -n 8",
            "build_consistency_model -p 9", "build_consistency_model -x",
            "create_consistency_prop -o /nonexistent-dir/f.smv",
            "create_consistency_prop -h"], d)
        check("usage: go_consistency [-h]" in err and err.count("usage: go_consistency") == 2, "go usage\n" + err)
        check("The flat model" in err or "must be" in err, "build before the model: hint\n" + err)
        lay = open(os.path.join(d, "l.smv")).read() if os.path.exists(os.path.join(d, "l.smv")) else ""
        check("Dumped layers are: model consistency_3" in lay, "third layer in the written file\n" + lay[:300])
        check(ctl_verdicts(out) == ["false", "true"], "invariant-only consistent, G F a & F G b & !b inconsistent\n" + out)
        check("usage: build_consistency_model [-h][-t][-p \"properties\"]" in err, "build usage")
        check("Unable to open file \"/nonexistent-dir/f.smv\"." in err, "unwritable -o\n" + err)
        check("usage: create_consistency_prop [-h][-o fname]" in err, "create usage")
        # An HRELTL check restarts the model stages: the cached models go
        # with them, and a new model of the same set is built afresh.
        with open(os.path.join(d, "h.hreltl"), "w") as f:
            f.write("VAR\nx : boolean;\nCONSTRAINT\nG F x\n")
        out, err = run(a.qorvy, ["read_model -i e.smv", "go_consistency", "build_consistency_model -p 0,1",
                                 "check_hreltlspec -i h.hreltl -k 3",
                                 "read_model -i e.smv", "go_consistency", "build_model",
                                 "build_consistency_model -p 0,1", "check_ctlspec -n 4"], d)
        check("The hreltl problem is satisfiable" in out and ctl_verdicts(out) == ["false"] and
              err.count("Result of consistency in property 4") == 2, "models after an HRELTL check\n" + out + err)
        # The invariant-only product has no tableau variables.
        out, err = run(a.qorvy, ["read_model -i e.smv", "go_consistency", "build_consistency_model -p 2,3"], d)
        with open(os.path.join(d, "i.smv"), "w") as f:
            f.write("MODULE main\nVAR a : boolean; b : boolean;\nASSIGN next(a) := !a;\n"
                    "INVARSPEC a | b\nINVARSPEC !b\n")
        out, err = run(a.qorvy, ["read_model -i i.smv", "go_consistency", "create_consistency_prop -o inv.smv"], d)
        inv = open(os.path.join(d, "inv.smv")).read() if os.path.exists(os.path.join(d, "inv.smv")) else ""
        check("LTL_" not in inv and "(a | b)" in inv and "AF FALSE" in inv, "invariant-only product\n" + inv)
    finally:
        shutil.rmtree(d, ignore_errors=True)
    return FAIL.result()


if __name__ == "__main__":
    raise SystemExit(main())
