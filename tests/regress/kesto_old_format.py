#!/usr/bin/env python3
"""System implementations in the old SMV layout (kesto_old_smv_format), end to end.

- With the option set, kesto_print_system_implementation reads leaf files
  whose main declares the ports as variables and writes a model whose main
  is the system's module; read_model reads it, and each of its LTL
  properties has the framework's BDD verdict of the same contract on the
  system this script composes by hand from equivalent leaf modules;
- kesto_check_composite_impl -M on it reports those verdicts, leaf by leaf
  the framework's verdicts on the old-layout leaf files;
- a driven input is a formal parameter of its module (an instance it does
  not drive gets "_<s>.<p>"), a type is written once, there is no
  environment module;
- an asynchronous composition (stutter inputs of the sub-components'
  modules, guarded constraints, frame conditions, JUSTICE with
  kesto_async_fairness) has the verdicts of the script's own stuttering
  model;
- refused, not written wrong: an input port
  the file defines instead of declaring, a current-layout leaf file;
  read_model works after every run.
"""

import argparse
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kesto_system as ks  # noqa: E402

# Old-layout leaf files and, for the hand model, the same leaf as a module.
L_OLD = {
    "follow": ("MODULE main\nVAR x : boolean; y : boolean;\nASSIGN init(y) := TRUE; next(y) := x;\n",
               ks.L_IMPLS["follow"]),
    "negate": ("MODULE main\nVAR x : boolean; y : boolean;\nASSIGN init(y) := TRUE; next(y) := !x;\n",
               ks.L_IMPLS["negate"]),
    "helper": ("MODULE Hlp(a)\nVAR r : boolean;\nASSIGN init(r) := TRUE; next(r) := a;\n"
               "MODULE main\nVAR x : boolean; h : Hlp(x);\nDEFINE y := h.r;\n", ks.L_IMPLS["helper"]),
}
N_OLD = {
    "high": ("MODULE main\nVAR z : boolean;\nASSIGN init(z) := TRUE; next(z) := TRUE;\n", ks.N_IMPLS["high"]),
    "toggle": ("MODULE main\nVAR z : boolean;\nASSIGN init(z) := TRUE; next(z) := !z;\n", ks.N_IMPLS["toggle"]),
    None: (None, None),
}
OLD = ("-kesto-discrete-time",)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    q = ap.parse_args().qorvy
    failures = []

    def fail(msg):
        failures.append(msg)
        print("FAIL: " + msg)

    def run(cmds, flags=OLD):
        return ks.run(q, ["set kesto_old_smv_format"] + cmds + ["reset", "read_model -i other.smv", "go",
                                                                 "check_ltlspec"], work, flags)

    def reads_after(tag, out, err):
        if "-- specification  G ( F b)  is true" not in out:
            fail("%s: read_model afterwards does not work:\n%s%s" % (tag, out, err))

    with tempfile.TemporaryDirectory() as work:
        def write(name, text):
            with open(os.path.join(work, name), "w") as f:
                f.write(text)

        write("sys.kzs", ks.SPEC)
        write("other.smv", ks.OTHER)
        for lname, (lold, lmod) in L_OLD.items():
            for nname, (nold, nmod) in N_OLD.items():
                tag = "%s/%s" % (lname, nname)
                write("L.smv", lold)
                mapping = "L L.smv\n"
                if nold is not None:
                    write("N.smv", nold)
                    mapping += "N N.smv\n"
                write("map.txt", mapping)
                if os.path.exists(os.path.join(work, "sys.smv")):
                    os.remove(os.path.join(work, "sys.smv"))
                out, err = run(["kesto_print_system_implementation -i sys.kzs -m map.txt -o sys.smv",
                                "kesto_check_composite_impl -m map.txt -M -s mono.smv -a bdd -R"])
                reads_after(tag, out, err)
                if not os.path.exists(os.path.join(work, "sys.smv")):
                    fail("%s: not written:\n%s" % (tag, err))
                    continue
                with open(os.path.join(work, "sys.smv")) as f:
                    printed = f.read()
                if printed.count("MODULE main") != 1 or "_inst" in printed or printed.count("MODULE L(x)") != 1 \
                        or "_s2.x : boolean;" not in printed or "L(_s2.x)" not in printed:
                    fail("%s: layout of the written model:\n%s" % (tag, printed))
                write("hand.smv", ks.hand_model(lmod, nmod))
                hand_sys = dict(zip(ks.SYS_PROPS, ks.ltl_verdicts(q, work, "hand.smv", list(ks.SYS_PROPS.values()))))
                hand_e = ks.ltl_verdicts(q, work, "hand.smv", ["TRUE -> G s3.z"])[0]
                got = {}
                for formula, ctx, v in ks.named_verdicts(q, work, "sys.smv"):
                    v = "OK" if v == "true" else "NOT OK"
                    if not ctx:
                        got["c" if re.search(r"\bi\b", formula) else "c2"] = v
                    elif ctx == "s3" and "z" in formula:
                        got["e"] = v
                    else:
                        fail("%s: property %s in unexpected context %r" % (tag, formula, ctx))
                want = dict(hand_sys, **({"e": hand_e} if nold is None else {}))
                if got != want:
                    fail("%s: the written model says %r, the hand model %r" % (tag, got, want))
                mono = dict(ks.CHECK_RE.findall(out))
                if mono != hand_sys:
                    fail("%s: -M says %r, the hand model %r\n%s" % (tag, mono, hand_sys, err))
                if nold is None:
                    continue
                out, err = run(["kesto_check_composite_impl -i sys.kzs -m map.txt -a bdd -R"])
                reads_after(tag + " leaf by leaf", out, err)
                want = []
                for t, f in (("L", "L.smv"), ("N", "N.smv")):
                    props = ks.LEAF_PROPS[t]
                    want += list(zip(props, ks.ltl_verdicts(q, work, f, list(props.values()))))
                if ks.CHECK_RE.findall(out) != want:
                    fail("%s: leaf by leaf %r, the framework on the files %r\n%s"
                         % (tag, ks.CHECK_RE.findall(out), want, err))
        # Parameters and constants: a driven parameter is a formal, the
        # interface leaf's output is free, so both contracts are false.
        write("enum.kzs", ks.SPEC_ENUM)
        out, err = run(["kesto_print_system_implementation -i enum.kzs -o enum.smv"])
        reads_after("enum", out, err)
        with open(os.path.join(work, "enum.smv")) as f:
            text = f.read()
        if "MODULE M(u, q)" not in text or "CONSTANTS red;" not in text or "FROZENVAR\n  k : boolean;" not in text:
            fail("enum: layout:\n" + text)
        if sorted(v for _, _, v in ks.named_verdicts(q, work, "enum.smv")) != ["false", "false"]:
            fail("enum: verdicts %r" % (ks.named_verdicts(q, work, "enum.smv"),))
        # Asynchronous composition: against the script's own stuttering
        # model (the one of the current layout's test), with and without
        # fairness; c3 holds only when s1 moves infinitely often.
        write("async.kzs", ks.SPEC.replace("REFINEMENT", "ASYNC REFINEMENT", 1).replace(
            "  CONTRACT c2\n", "  CONTRACT c3\n    assume: always i;\n    guarantee: always (in the future (not o));\n"
            "  CONTRACT c2\n", 1))
        write("mapL.txt", "L L.smv\n")
        seen = set()
        for lname in ("follow", "negate"):
            init, nxt = ks.ASYNC_L[lname]
            write("L.smv", "MODULE main\nVAR x : boolean; y : boolean;\nASSIGN init(y) := %s; next(y) := %s;\n"
                  % (init, nxt))
            for fair in (False, True):
                tag = "async %s%s" % (lname, " fair" if fair else "")
                flags = OLD + (("-kesto-async-fairness",) if fair else ())
                if os.path.exists(os.path.join(work, "as.smv")):
                    os.remove(os.path.join(work, "as.smv"))
                out, err = run(["kesto_print_system_implementation -i async.kzs -m mapL.txt -o as.smv",
                                "kesto_check_composite_impl -m mapL.txt -M -s asm.smv -a bdd -R"], flags)
                reads_after(tag, out, err)
                with open(os.path.join(work, "as.smv")) as f:
                    printed = f.read()
                if printed.count("JUSTICE") != (3 if fair else 0) or "s1.stutter" not in printed \
                        or printed.count("MODULE main") != 1:
                    fail("%s: layout:\n%s" % (tag, printed))
                write("hand_async.smv", ks.hand_async(init, nxt, fair))
                hand = ks.ltl_verdicts(q, work, "hand_async.smv", [ks.SYS_PROPS["c"], ks.SYS_PROPS["c2"],
                                                                    "TRUE -> G s3.z", "(G i) -> G F !o"])
                want = {"c": hand[0], "c2": hand[1], "e": hand[2], "c3": hand[3]}
                got = {}
                for formula, ctx, v in ks.named_verdicts(q, work, "as.smv"):
                    key = "e" if ctx == "s3" else ("c3" if "F" in formula else
                                                    ("c" if re.search(r"\bi\b", formula) else "c2"))
                    got[key] = "OK" if v == "true" else "NOT OK"
                seen.add((lname, fair, hand[3]))
                if got != want:
                    fail("%s: written model %r, hand model %r" % (tag, got, want))
                mono = dict(ks.CHECK_RE.findall(out))
                if mono != {k: want[k] for k in ("c", "c3", "c2")}:
                    fail("%s: -M says %r, the hand model %r\n%s" % (tag, mono, want, err))
        if ("negate", False, "NOT OK") not in seen or ("negate", True, "OK") not in seen:
            fail("async: fairness made no difference: %r" % sorted(seen))
        # Refusals.
        write("L.smv", L_OLD["follow"][0])
        write("Ldef.smv", "MODULE main\nVAR y : boolean;\nDEFINE x := TRUE;\nASSIGN init(y) := TRUE; next(y) := x;\n")
        write("Lnew.smv", ks.L_IMPLS["follow"] + ks.L_MAIN)
        write("mapL.txt", "L L.smv\n")
        write("mapdef.txt", "L Ldef.smv\n")
        write("mapnew.txt", "L Lnew.smv\n")
        for name, cmd, want in [
            ("defined input", "kesto_print_system_implementation -i sys.kzs -m mapdef.txt -o bad.smv",
             "implementation has a constant with the same name"),
            ("current layout", "kesto_print_system_implementation -i sys.kzs -m mapnew.txt -o bad.smv",
             "is written according to format of kesto version > 1.2.0"),
        ]:
            if os.path.exists(os.path.join(work, "bad.smv")):
                os.remove(os.path.join(work, "bad.smv"))
            out, err = run([cmd])
            bad = os.path.join(work, "bad.smv")
            if want not in err or os.path.exists(bad) and os.path.getsize(bad) > 0:
                fail("%s: not refused cleanly:\n%s" % (name, err))
            reads_after(name, out, err)

    if failures:
        print("%d failure(s)" % len(failures))
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
