#!/usr/bin/env python3
"""System implementations and composite checks, end to end.

- kesto_print_system_implementation writes a model that reads and builds;
  for every pairing of leaf implementations (table below, mapped or left
  as interface modules) each of its LTL properties has the verdict that
  the framework's BDD LTL check gives for the same contract on a system
  model this script composes by hand from the same leaf files;
- kesto_check_composite_impl -M -s reports, for the system contract, that
  same verdict; leaf by leaf it reports for every leaf contract the
  framework's verdict of "assumption -> guarantee" on the leaf file;
- a type instantiated twice is written once, an undriven input gets
  "_<s>.<p>", no stutter variable in a synchronous system, standard output
  without -o holds the same model, connections to constants declare them;
- an asynchronous system, printed and checked with -M, has the verdicts of
  the script's own stuttering model (a stutter input per sub-component,
  one of them moving at each step, JUSTICE with kesto_async_fairness);
- temporal connections and constraints, compiled into "KESTO_" tableau
  variables, give the verdicts of the script's model stating the same
  relations as TRANS and INVAR constraints;
- -S none checks nothing but still builds the leaves and warns about -m,
  -R skips refinement, -M without -s fails, a second run prints the stored
  refinement again and checks the leaves again; read_model works after
  every run, failing or not; what is not built is refused clearly.
"""

import argparse
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
from kesto_fixture import session as run  # noqa: E402

SPEC = """COMPONENT system
INTERFACE
  INPUT PORT i: boolean;
  OUTPUT PORT o: boolean;
  OUTPUT PORT p: boolean;
  CONTRACT c
    assume: always i;
    guarantee: always o;
  CONTRACT c2
    assume: true;
    guarantee: always p;
REFINEMENT
  SUB s1: L;
  SUB s2: L;
  SUB s3: N;
  DEFINE s1.x := i;
  DEFINE o := s1.y;
  DEFINE p := s2.y or s3.z;
  CONTRACT c REFINEDBY s1.d1;
  CONTRACT c2 REFINEDBY s3.e;

COMPONENT L
INTERFACE
  INPUT PORT x: boolean;
  OUTPUT PORT y: boolean;
  CONTRACT d1
    assume: always x;
    guarantee: always y;
  CONTRACT d2
    assume: true;
    guarantee: always (next(y) iff x);

COMPONENT N
INTERFACE
  OUTPUT PORT z: boolean;
  CONTRACT e
    assume: true;
    guarantee: always z;
"""

# Leaf module bodies ("A" is an SMV keyword, so leaves are L and N).
L_IMPLS = {
    "follow": "MODULE L(x)\nVAR y : boolean;\nASSIGN init(y) := TRUE; next(y) := x;\n",
    "late": "MODULE L(x)\nVAR y : boolean;\nASSIGN init(y) := FALSE; next(y) := x;\n",
    "negate": "MODULE L(x)\nVAR y : boolean;\nASSIGN init(y) := TRUE; next(y) := !x;\n",
    "helper": "MODULE Hlp(a)\nVAR r : boolean;\nASSIGN init(r) := TRUE; next(r) := a;\n"
              "MODULE L(x)\nVAR h : Hlp(x);\nDEFINE y := h.r;\n",
}
N_IMPLS = {
    "high": "MODULE N\nVAR z : boolean;\nASSIGN init(z) := TRUE; next(z) := TRUE;\n",
    "toggle": "MODULE N\nVAR z : boolean;\nASSIGN init(z) := TRUE; next(z) := !z;\n",
    None: None,  # not in the mapping: the interface module
}
L_MAIN = "MODULE main\nVAR x : boolean;\nVAR a : L(x);\nDEFINE y := a.y;\n"
N_MAIN = "MODULE main\nVAR n : N;\nDEFINE z := n.z;\n"

# The contracts in SMV syntax: (instance path in the hand model, property).
SYS_PROPS = {"c": "(G i) -> (G o)", "c2": "TRUE -> (G p)"}
LEAF_PROPS = {"L": {"d1": "(G x) -> (G y)", "d2": "TRUE -> G (X y <-> x)"}, "N": {"e": "TRUE -> G z"}}

OTHER = "MODULE main\nVAR b : boolean;\nASSIGN init(b) := FALSE; next(b) := !b;\nLTLSPEC G F b\n"


def ltl_verdicts(qorvy, cwd, smv, props):
    """The framework's BDD verdicts of props (formulas) on the model."""
    out, err = run(qorvy, ["read_model -i " + smv, "go"] + ['check_ltlspec -p "%s"' % f for f in props], cwd, ())
    vs = re.findall(r"-- specification .* is (true|false)", out)
    if len(vs) != len(props):
        raise RuntimeError("framework check of %s gave %r\n%s%s" % (smv, vs, out, err))
    return ["OK" if v == "true" else "NOT OK" for v in vs]


def named_verdicts(qorvy, cwd, smv):
    """Every property of the model, by check_ltlspec: {(context, formula text): verdict}."""
    out, err = run(qorvy, ["read_model -i " + smv, "go", "check_ltlspec"], cwd, ())
    if "rror" in err:
        raise RuntimeError("the model %s does not read:\n%s" % (smv, err))
    return re.findall(r"-- specification (.*?)(?: IN (\S+))? is (true|false)", out)


def hand_model(l_body, n_body):
    """The system composed by this script: the same leaf modules, a main
    that wires them as the connections say."""
    n = n_body if n_body is not None else "MODULE N\nVAR z : boolean;\n"
    return (l_body + n + "MODULE main\nVAR i : boolean;\nVAR _s2x : boolean;\n"
            "VAR s1 : L(i);\nVAR s2 : L(_s2x);\nVAR s3 : N;\n"
            "DEFINE o := s1.y;\nDEFINE p := s2.y | s3.z;\n")


CHECK_LINE = re.compile(r"Checking implementation of contract (\S+) \.\.\. (\[OK\]|\[BOUNDED OK\]|\nThe implementation violates)")


class _Checks:
    """The per-contract verdicts of the report (a violation's trace comes
    between the line and its [NOT OK])."""

    @staticmethod
    def findall(text):
        return [(n, "NOT OK" if v.startswith("\n") else v.strip("[]")) for n, v in CHECK_LINE.findall(text)]


CHECK_RE = _Checks
REFINE_RE = re.compile(r"Checking refinement of component: system\n")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--part", type=int, choices=(0, 1, 2), default=None,
                    help="0, 1: halves of the table of leaf implementations, 2: switches, asynchronous and "
                    "temporal cases")
    args = ap.parse_args()
    parts = {0, 1, 2} if args.part is None else {args.part}
    q = args.qorvy
    failures = []

    def fail(msg):
        failures.append(msg)
        print("FAIL: " + msg)

    with tempfile.TemporaryDirectory() as work:
        def write(name, text):
            with open(os.path.join(work, name), "w") as f:
                f.write(text)

        write("sys.kzs", SPEC)
        write("other.smv", OTHER)
        table = [item for k, item in enumerate(L_IMPLS.items()) if (k * 2 // len(L_IMPLS)) in parts]
        for lname, lbody in table:
            for nname, nbody in N_IMPLS.items():
                tag = "%s/%s" % (lname, nname)
                write("L.smv", lbody + L_MAIN)
                mapping = "L L.smv\n"
                if nbody is not None:
                    write("N.smv", nbody + N_MAIN)
                    mapping += "N N.smv\n"
                write("map.txt", mapping)
                for f in ("sys.smv", "mono.smv"):
                    if os.path.exists(os.path.join(work, f)):
                        os.remove(os.path.join(work, f))
                out, err = run(q, ["kesto_print_system_implementation -i sys.kzs -m map.txt -o sys.smv",
                                   "kesto_print_system_implementation -m map.txt",
                                   "kesto_check_composite_impl -m map.txt -M -s mono.smv -a bdd",
                                   "read_model -i other.smv", "go", "check_ltlspec"], work)
                with open(os.path.join(work, "sys.smv")) as f:
                    printed = f.read()
                # Without -o the same model goes to standard output.
                if printed not in out:
                    fail("%s: the model on standard output differs from the -o file" % tag)
                if "-- specification  G ( F b)  is true" not in out:
                    fail("%s: read_model after the commands does not work:\n%s%s" % (tag, out, err))
                # The framework's verdicts on the hand model.
                write("hand.smv", hand_model(lbody, nbody))
                hand_sys = dict(zip(SYS_PROPS, ltl_verdicts(q, work, "hand.smv", list(SYS_PROPS.values()))))
                inst = {"s1": "L", "s2": "L", "s3": "N"}
                hand_leaf = {}
                for s, t in inst.items():
                    props = LEAF_PROPS[t]
                    vs = ltl_verdicts(q, work, "hand.smv",
                                      [re.sub(r"\b([xyz])\b", s + r".\1", f) for f in props.values()])
                    hand_leaf[s] = dict(zip(props, vs))
                # The printed model's own properties: the system's contracts
                # and those of interface (unmapped) leaves.
                got = named_verdicts(q, work, "sys.smv")
                seen = set()
                for formula, ctx, v in got:
                    v = "OK" if v == "true" else "NOT OK"
                    if ctx == "system_inst":
                        name = "c" if "i" in re.findall(r"\b\w+\b", formula) else "c2"
                        want = hand_sys[name]
                    elif ctx.startswith("system_inst."):
                        s = ctx.split(".")[1]
                        name = "e" if "z" in formula else ("d1" if "G x" in formula else "d2")
                        want = hand_leaf[s][name]
                    else:
                        fail("%s: property %s in unexpected context %r" % (tag, formula, ctx))
                        continue
                    seen.add((ctx, name))
                    if v != want:
                        fail("%s: printed model says %s for %s in %s, the hand model %s" % (tag, v, name, ctx, want))
                want_seen = {("system_inst", "c"), ("system_inst", "c2")}
                if nbody is None:
                    want_seen.add(("system_inst.s3", "e"))
                if seen != want_seen:
                    fail("%s: properties of the printed model %r, expected %r" % (tag, sorted(seen), sorted(want_seen)))
                # -M: the system contracts on the written system model.
                mono = dict(CHECK_RE.findall(out))
                for name in SYS_PROPS:
                    if mono.get(name) != hand_sys[name]:
                        fail("%s: -M says %s for %s, the hand model %s" % (tag, mono.get(name), name, hand_sys[name]))
                # Structure: L once, fresh input, no stutter, the leaf's helper module kept.
                if printed.count("MODULE L") != 1:
                    fail("%s: module L written %d times" % (tag, printed.count("MODULE L")))
                if not re.search(r"_s2\.x : boolean;", printed) or "L(_s2.x)" not in printed:
                    fail("%s: the undriven input s2.x has no fresh variable:\n%s" % (tag, printed))
                if "stutter" in printed:
                    fail("%s: a synchronous system got a stutter variable" % tag)
                if lname == "helper" and "MODULE Hlp" not in printed:
                    fail("%s: the leaf's own sub-module is missing" % tag)
                # Leaf by leaf, only with every leaf mapped.
                if nbody is None:
                    continue
                out, err = run(q, ["kesto_check_composite_impl -i sys.kzs -m map.txt -a bdd -R",
                                   "read_model -i other.smv", "go", "check_ltlspec"], work)
                got = CHECK_RE.findall(out)
                want = []
                for t, f in (("L", "L.smv"), ("N", "N.smv")):
                    props = LEAF_PROPS[t]
                    want += list(zip(props, ltl_verdicts(q, work, f, list(props.values()))))
                if got != want:
                    fail("%s: leaf by leaf %r, the framework on the leaf files %r\n%s" % (tag, got, want, err))
                if REFINE_RE.search(out):
                    fail("%s: -R still checked refinement" % tag)
                if "-- specification  G ( F b)  is true" not in out:
                    fail("%s: read_model after the leaf checks does not work" % tag)

        if 2 not in parts:
            print("ok" if not failures else "%d failure(s)" % len(failures))
            return 1 if failures else 0
        # Switches and states, on the right implementations.
        write("L.smv", L_IMPLS["follow"] + L_MAIN)
        write("N.smv", N_IMPLS["high"] + N_MAIN)
        write("map.txt", "L L.smv\nN N.smv\n")
        write("bad.smv", "MODULE main\nVAR y : boolean;\nVAR x : \n")
        write("badmap.txt", "L bad.smv\nN N.smv\n")
        out, err = run(q, ["kesto_check_composite_impl -i sys.kzs -m map.txt -a bdd",
                           "kesto_check_composite_impl -m map.txt -a bdd"], work)
        if len(REFINE_RE.findall(out)) != 2 or len(CHECK_RE.findall(out)) != 6:
            fail("second run: refinement printed %d times, %d leaf lines\n%s%s"
                 % (len(REFINE_RE.findall(out)), len(CHECK_RE.findall(out)), out, err))
        first, _, second = out.partition("Checking implementation of contract e ... [OK]\n")
        if REFINE_RE.search(first) is None or first[first.index("Checking refinement"):].split("Checking impl")[0] \
                != second[second.index("Checking refinement"):].split("Checking impl")[0]:
            fail("second run: the stored refinement result is not printed again alike\n" + out)
        cases = [
            ("-S none", ["kesto_check_composite_impl -i sys.kzs -m map.txt -S none"],
             ["Warning: m option ignored with -S none"], [], 0),
            ("-S none builds the leaves", ["kesto_check_composite_impl -i sys.kzs -m badmap.txt -S none -R"],
             ["cannot be built"], [], 0),
            ("-M without -s", ["kesto_check_composite_impl -i sys.kzs -m map.txt -M"],
             ["Error: option -s is mandatory with -M option"], [], 0),
            ("-s without -M", ["kesto_check_composite_impl -i sys.kzs -m map.txt -s x.smv -R"],
             ["Warning: s option ignored without -M"], [], 3),
            ("no -m", ["kesto_check_composite_impl -i sys.kzs"], ["error: m option is mandatory"], [], 0),
            ("missing leaf", ["kesto_check_composite_impl -i sys.kzs -m onlyL.txt -R"], ["N"], [], 0),
            ("hybrid time", ["kesto_print_system_implementation -i sys.kzs"],
             ["is available only when time is interpreted discretely\n(by default models are interpreted over "
              "hybrid time).\nTo enable it, issue:\nset kesto_discrete_time\n"], [], 0),
            ("unopenable mapping", ["kesto_print_system_implementation -i sys.kzs -m nothere.txt"],
             ["Mapping file nothere.txt could not be opened"], [], 0),
            ("-a as -m", ["kesto_print_system_implementation -i sys.kzs -a map.txt"], [], ["MODULE Hlp"], 0),
        ]
        write("onlyL.txt", "L L.smv\n")
        for name, cmds, want_err, not_out, n_checks in cases:
            flags = () if name == "hybrid time" else ("-kesto-discrete-time",)
            out, err = run(q, cmds + ["read_model -i other.smv", "go", "check_ltlspec"], work, flags)
            for w in want_err:
                if w not in err:
                    fail("%s: %r not in the error stream:\n%s" % (name, w, err))
            for w in not_out:
                if w in out:
                    fail("%s: %r in the output" % (name, w))
            if len(CHECK_RE.findall(out)) != n_checks:
                fail("%s: %d leaf lines, expected %d\n%s" % (name, len(CHECK_RE.findall(out)), n_checks, out))
            if "-- specification  G ( F b)  is true" not in out:
                fail("%s: read_model afterwards does not work:\n%s%s" % (name, out, err))
        # A model read before refuses the commands.
        out, err = run(q, ["read_model -i other.smv", "kesto_print_system_implementation -i sys.kzs",
                           "kesto_check_composite_impl -i sys.kzs -m map.txt"], work)
        if err.count("Error: an SMV model has been read.\nIssue reset in order to use the kesto features\n") != 2:
            fail("a model read before is not refused:\n" + err)
        # Constants and parameters reach the model; what is not built is
        # refused, not written wrong.
        enum = SPEC_ENUM
        write("enum.kzs", enum)
        out, err = run(q, ["kesto_print_system_implementation -i enum.kzs -o enum.smv"], work)
        with open(os.path.join(work, "enum.smv")) as f:
            text = f.read()
        if "CONSTANTS red;" not in text or "FROZENVAR\n  k : boolean;" not in text:
            fail("enum: constants or parameters missing:\n" + text)
        got = named_verdicts(q, work, "enum.smv")
        # M is an interface module: v is free, so both contracts are false;
        # the system's with its constant input too.
        if sorted(v for _, _, v in got) != ["false", "false"]:
            fail("enum: verdicts %r" % (got,))
        # Asynchronous composition: against the script's own stuttering
        # model, with and without kesto_async_fairness.
        # c3 tells a fair from an unfair stuttering: o keeps changing only
        # when s1 moves infinitely often.
        write("async.kzs", SPEC.replace("REFINEMENT", "ASYNC REFINEMENT", 1).replace(
            "  CONTRACT c2\n", "  CONTRACT c3\n    assume: always i;\n    guarantee: always (in the future (not o));\n"
            "  CONTRACT c2\n", 1))
        write("mapL.txt", "L L.smv\n")
        seen_verdicts = set()
        for lname, (init, nxt) in ASYNC_L.items():
            write("L.smv", "MODULE L(x)\nVAR y : boolean;\nASSIGN init(y) := %s; next(y) := %s;\n" % (init, nxt)
                  + L_MAIN)
            for fair in (False, True):
                tag = "async %s%s" % (lname, " fair" if fair else "")
                flags = ("-kesto-discrete-time",) + (("-kesto-async-fairness",) if fair else ())
                if os.path.exists(os.path.join(work, "as.smv")):
                    os.remove(os.path.join(work, "as.smv"))
                out, err = run(q, ["kesto_print_system_implementation -i async.kzs -m mapL.txt -o as.smv",
                                   "kesto_check_composite_impl -m mapL.txt -M -s asm.smv -a bdd -R"], work, flags)
                with open(os.path.join(work, "as.smv")) as f:
                    printed = f.read()
                if printed.count("JUSTICE") != (3 if fair else 0) or "stutter" not in printed:
                    fail("%s: stutter variables or fairness missing:\n%s" % (tag, printed))
                write("hand_async.smv", hand_async(init, nxt, fair))
                hand = ltl_verdicts(q, work, "hand_async.smv", [SYS_PROPS["c"], SYS_PROPS["c2"], "TRUE -> G s3.z",
                                                                 "(G i) -> G F !o"])
                got = {}
                for formula, ctx, v in named_verdicts(q, work, "as.smv"):
                    key = "e" if ctx == "system_inst.s3" else (
                        "c3" if "F" in formula else ("c" if re.search(r"\bi\b", formula) else "c2"))
                    got[key] = "OK" if v == "true" else "NOT OK"
                seen_verdicts.add((lname, fair, hand[3]))
                if got != {"c": hand[0], "c2": hand[1], "e": hand[2], "c3": hand[3]}:
                    fail("%s: printed model %r, hand model %r" % (tag, got, hand))
                mono = dict(CHECK_RE.findall(out))
                if mono.get("c") != hand[0] or mono.get("c2") != hand[1] or mono.get("c3") != hand[3]:
                    fail("%s: -M says %r, the hand model %r" % (tag, mono, hand[:2]))
        # The table tells fairness apart (negate: o changes only if s1 moves).
        if ("negate", False, "NOT OK") not in seen_verdicts or ("negate", True, "OK") not in seen_verdicts:
            fail("async: fairness made no difference: %r" % sorted(seen_verdicts))
        # Temporal connections and a temporal constraint: compiled by the
        # tableau; against the script's model with the same relations as
        # TRANS and INVAR constraints.
        write("temporal.kzs", SPEC.replace("DEFINE o := s1.y;", "DEFINE o := next(s1.y);")
              .replace("DEFINE s1.x := i;", "DEFINE s1.x := next(i);")
              .replace("  CONTRACT c REFINEDBY", "  CONSTRAINT always (i | s2.y);\n  CONTRACT c REFINEDBY", 1))
        for lname, lbody in L_IMPLS.items():
            if lname == "helper":
                continue
            write("L.smv", lbody + L_MAIN)
            tag = "temporal %s" % lname
            if os.path.exists(os.path.join(work, "t.smv")):
                os.remove(os.path.join(work, "t.smv"))
            out, err = run(q, ["kesto_print_system_implementation -i temporal.kzs -m mapL.txt -o t.smv"], work)
            if not os.path.exists(os.path.join(work, "t.smv")):
                fail("%s: not written:\n%s" % (tag, err))
                continue
            with open(os.path.join(work, "t.smv")) as f:
                printed = f.read()
            if "KESTO_" not in printed:
                fail("%s: no tableau variables:\n%s" % (tag, printed))
            write("hand_t.smv", lbody + "MODULE N\nVAR z : boolean;\n" +
                  "MODULE main\nVAR i : boolean; o : boolean; x1 : boolean; x2 : boolean;\n"
                  "VAR s1 : L(x1);\nVAR s2 : L(x2);\nVAR s3 : N;\nDEFINE p := s2.y | s3.z;\n"
                  "TRANS x1 <-> next(i)\nTRANS o <-> next(s1.y)\nINVAR i | s2.y\n")
            hand = ltl_verdicts(q, work, "hand_t.smv", [SYS_PROPS["c"], SYS_PROPS["c2"], "TRUE -> G s3.z"])
            got = {}
            for formula, ctx, v in named_verdicts(q, work, "t.smv"):
                key = "e" if ctx == "system_inst.s3" else ("c" if re.search(r"\bi\b", formula) else "c2")
                got[key] = "OK" if v == "true" else "NOT OK"
            if got != {"c": hand[0], "c2": hand[1], "e": hand[2]}:
                fail("%s: printed model %r, hand model %r" % (tag, got, hand))
        for name, spec_text, want in [
            ("asynchronous and synchronous parents", SPEC.replace("REFINEMENT", "ASYNC REFINEMENT", 1)
             .replace("  SUB s3: N;", "  SUB s3: N;\n  SUB s4: Box;") + BOX,
             "is a sub-component of both a synchronous and an asynchronous composition"),
            ("temporal connection under stuttering", SPEC.replace("REFINEMENT", "ASYNC REFINEMENT", 1)
             .replace("DEFINE o := s1.y;", "DEFINE o := next(s1.y);"),
             "has a temporal operator in an asynchronous composition"),
            ("temporal constraint under stuttering", SPEC.replace("REFINEMENT", "ASYNC REFINEMENT", 1)
             .replace("  CONTRACT c REFINEDBY", "  CONSTRAINT always (i | s2.y);\n  CONTRACT c REFINEDBY", 1),
             "has a temporal operator in an asynchronous composition"),
        ]:
            write("t.kzs", spec_text)
            if os.path.exists(os.path.join(work, "t.smv")):
                os.remove(os.path.join(work, "t.smv"))
            out, err = run(q, ["kesto_print_system_implementation -i t.kzs -o t.smv"], work)
            if want not in err or os.path.exists(os.path.join(work, "t.smv")) and \
                    os.path.getsize(os.path.join(work, "t.smv")) > 0:
                fail("%s: not refused cleanly:\n%s%s" % (name, out, err))
        # Two leaf files with a module of the same name.
        write("N2.smv", "MODULE Hlp(a)\nVAR q : boolean;\nMODULE N\nVAR h : Hlp(TRUE);\nDEFINE z := h.q;\n" + N_MAIN)
        write("L2.smv", L_IMPLS["helper"] + L_MAIN)
        write("clash.txt", "L L2.smv\nN N2.smv\n")
        out, err = run(q, ["kesto_print_system_implementation -i sys.kzs -m clash.txt"], work)
        if "Error: module Hlp is declared in both" not in err or "MODULE main" in out:
            fail("clashing module names not refused:\n" + err)

    if failures:
        print("%d failure(s)" % len(failures))
        return 1
    print("ok")
    return 0


# Leaf L of the asynchronous case: init and next of y.
ASYNC_L = {"follow": ("TRUE", "x"), "late": ("FALSE", "x"), "negate": ("TRUE", "!x"), "hold": ("TRUE", "y | x")}

# A synchronous composite holding an L, beside the asynchronous system's.
BOX = """
COMPONENT Box
INTERFACE
  INPUT PORT bx: boolean;
  OUTPUT PORT by: boolean;
REFINEMENT
  SUB l: L;
  DEFINE l.x := bx;
  DEFINE by := l.y;
"""


def hand_async(init, nxt, fair):
    """The asynchronous system as this script composes it: a stutter input
    per sub-component, some sub-component moving at each step, a stuttering
    one keeping its state."""
    t = ("MODULE L(x, st)\nVAR y : boolean;\nASSIGN init(y) := %s;\n"
         "next(y) := case st : y; TRUE : %s; esac;\n" % (init, nxt))
    t += "MODULE N(st)\nVAR z : boolean;\nTRANS st -> next(z) = z\n"
    t += ("MODULE main\nVAR i : boolean;\nVAR free2 : boolean;\nIVAR a : boolean; b : boolean; c : boolean;\n"
          "VAR s1 : L(i, a);\nVAR s2 : L(free2, b);\nVAR s3 : N(c);\nTRANS !a | !b | !c\n"
          "DEFINE o := s1.y;\nDEFINE p := s2.y | s3.z;\n")
    if fair:
        t += "JUSTICE !a\nJUSTICE !b\nJUSTICE !c\n"
    return t


SPEC_ENUM = """COMPONENT system
INTERFACE
  INPUT PORT m: {red, green};
  PARAMETER k: boolean;
  OUTPUT PORT o: boolean;
  CONTRACT c
    assume: always (m = red);
    guarantee: always (o = k);
REFINEMENT
  SUB s1: M;
  DEFINE s1.u := red;
  DEFINE s1.q := k;
  DEFINE o := s1.v;
  CONTRACT c REFINEDBY s1.f;

COMPONENT M
INTERFACE
  INPUT PORT u: {red, green};
  PARAMETER q: boolean;
  OUTPUT PORT v: boolean;
  CONTRACT f
    assume: always (u = red);
    guarantee: always (v = q);
"""

if __name__ == "__main__":
    sys.exit(main())
