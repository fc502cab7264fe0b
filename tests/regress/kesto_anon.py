#!/usr/bin/env python3
"""Anonymised specifications and implementations, end to end.

- kesto_write_anonymized_models -i sys.kzs -m map.txt -d map.csv writes
  sys_anonymous.kzs and one flat model per mapped leaf; no identifier of
  the original specification or leaf files (collected here from their text)
  occurs in any of them, "system" stays "system";
- the anonymised specification reads and compiles; kesto_check_refinement
  and kesto_check_composite_impl (on the flat anonymised models, which use
  the one-module layout) give the same verdicts, contract by contract, as
  on the originals, the contract names mapped back through map.csv;
- mapping every generated name of the anonymised specification back
  through map.csv gives a specification over the original identifiers
  with the same refinement verdicts;
- without -d no "__tmp__.csv" is left behind; a model read before refuses
  the command.
"""

import argparse
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kesto_system as ks  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
from kesto_fixture import session as run  # noqa: E402

KZS_WORDS = {"COMPONENT", "INTERFACE", "INPUT", "OUTPUT", "PORT", "CONTRACT", "assume", "guarantee", "always",
             "REFINEMENT", "SUB", "DEFINE", "REFINEDBY", "boolean", "true", "false", "next", "iff", "or", "and",
             "not", "PARAMETER", "in", "the", "future", "system", "IN", "OUT", "G", "F", "X", "TRUE", "FALSE"}
SMV_WORDS = {"MODULE", "VAR", "ASSIGN", "init", "next", "DEFINE", "boolean", "TRUE", "FALSE", "main", "IVAR",
             "FROZENVAR", "INVAR", "TRANS", "INIT", "case", "esac", "Dumped", "layers", "are", "model",
             "Input", "variables", "from", "layer", "State", "Frozen", "Functions", "Defines", "Assignments"}

SPEC2 = """COMPONENT system
INTERFACE
  INPUT PORT mode: {idle, busy};
  PARAMETER k: boolean;
  OUTPUT PORT out: boolean;
  CONTRACT safe
    assume: always (mode = busy);
    guarantee: always (out = k);
REFINEMENT
  SUB worker: W;
  DEFINE worker.u := mode;
  DEFINE worker.q := k;
  DEFINE out := worker.v;
  CONTRACT safe REFINEDBY worker.job;

COMPONENT W
INTERFACE
  INPUT PORT u: {idle, busy};
  PARAMETER q: boolean;
  OUTPUT PORT v: boolean;
  CONTRACT job
    assume: always (u = busy);
    guarantee: always (v = q);
"""
W_SMV = ("MODULE W(u, q)\nVAR v : boolean;\nASSIGN init(v) := q; next(v) := case u = busy : q; TRUE : !q; esac;\n"
         "MODULE main\nVAR u : {idle, busy};\nFROZENVAR q : boolean;\nVAR inst : W(u, q);\nDEFINE v := inst.v;\n")

REFINE_LINE = re.compile(r"Checking the correct (implementation|environment) of \"(\S+)\"\.\.\. (\[[A-Z ]+\])")


def words(text, skip):
    text = re.sub(r"--[^\n]*", " ", text)
    return {w for w in re.findall(r"[A-Za-z_][A-Za-z0-9_]*", text) if w not in skip}


def read_map(path):
    with open(path) as f:
        lines = f.read().splitlines()
    pairs = {}
    for line in lines[1:]:
        if ":" in line:
            orig, anon = line.rsplit(":", 1)
            pairs[anon.strip()] = orig.strip()
    return lines[0], pairs


def back_name(back, name):
    return ".".join(back.get(p, p) for p in name.split("."))


def map_back(text, back):
    return re.sub(r"[A-Za-z_][A-Za-z0-9_]*", lambda m: back.get(m.group(0), m.group(0)), text)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    args = ap.parse_args()
    q = args.qorvy
    failures = []

    def fail(msg):
        failures.append(msg)
        print("FAIL: " + msg)

    cases = [
        ("two leaves", ks.SPEC, {"L": ks.L_IMPLS["late"] + ks.L_MAIN, "N": ks.N_IMPLS["toggle"] + ks.N_MAIN}),
        ("helper module", ks.SPEC, {"L": ks.L_IMPLS["helper"] + ks.L_MAIN, "N": ks.N_IMPLS["high"] + ks.N_MAIN}),
        ("enumerations and parameters", SPEC2, {"W": W_SMV}),
    ]
    for name, spec, leaves in cases:
        with tempfile.TemporaryDirectory() as work:
            def write(fname, text):
                with open(os.path.join(work, fname), "w") as f:
                    f.write(text)

            write("sys.kzs", spec)
            for comp, text in leaves.items():
                write(comp + "_impl.smv", text)
            write("map.txt", "".join("%s %s_impl.smv\n" % (c, c) for c in leaves))
            originals = words(spec, KZS_WORDS) | set().union(*(words(t, SMV_WORDS) for t in leaves.values()))
            out, err = run(q, ["kesto_write_anonymized_models -i sys.kzs -m map.txt -d map.csv"], work)
            lines = out.splitlines()
            m = re.findall(r"Anonymous model: (\S+)", out)
            if "The anonymized kzs model has been printed to: sys_anonymous.kzs" not in out or \
                    len(m) != len(leaves) or "The anonymization map has been printed to: map.csv" not in out:
                fail("%s: report %r\n%s" % (name, lines, err))
                continue
            written = ["sys_anonymous.kzs"] + m
            texts = {}
            for fname in written:
                with open(os.path.join(work, fname)) as f:
                    texts[fname] = f.read()
                found = {w for w in originals if re.search(r"(?<![A-Za-z0-9_])%s(?![A-Za-z0-9_])" % re.escape(w),
                                                         re.sub(r"\b(%s)\b" % "|".join(SMV_WORDS | KZS_WORDS), " ",
                                                                texts[fname]))}
                if found:
                    fail("%s: %s still holds %s" % (name, fname, sorted(found)))
            if "COMPONENT system\n" not in texts["sys_anonymous.kzs"]:
                fail("%s: the system component was renamed" % name)
            header, back = read_map(os.path.join(work, "map.csv"))
            if header != "ORIGINAL ID : ANONYMOUS ID":
                fail("%s: map header %r" % (name, header))
            # Every name of the specification has its generated one (module
            # names of leaf files vanish with flattening).
            missing = words(spec, KZS_WORDS) - set(back.values())
            if missing:
                fail("%s: identifiers without a generated name: %s" % (name, sorted(missing)))
            # The anonymised models are named by their components' names.
            for comp in leaves:
                anon = [a for a, o in back.items() if o == comp]
                if not anon or anon[0] + ".smv" not in m:
                    fail("%s: no anonymised model for %s (%r)" % (name, comp, m))
            # Verdicts: the original, the anonymised one, and the one
            # mapped back.
            write("back.kzs", map_back(texts["sys_anonymous.kzs"], back))
            if words(map_back(texts["sys_anonymous.kzs"], back), KZS_WORDS) - originals:
                fail("%s: mapped back, new identifiers %s" % (name, sorted(
                    words(map_back(texts["sys_anonymous.kzs"], back), KZS_WORDS) - originals)))
            anon_map = "".join("%s %s.smv\n" % ([a for a, o in back.items() if o == c][0],
                                                [a for a, o in back.items() if o == c][0]) for c in leaves)
            write("anon_map.txt", anon_map)
            runs = {}
            for tag, kzs, mapping, flags in [
                ("original", "sys.kzs", "map.txt", ()),
                ("anonymised", "sys_anonymous.kzs", "anon_map.txt", ("-kesto-old-smv-format",)),
                ("mapped back", "back.kzs", None, ()),
            ]:
                cmds = ["kesto_check_refinement -i %s -a bdd" % kzs]
                if mapping is not None:
                    cmds += ["reset", "kesto_check_composite_impl -i %s -m %s -a bdd -R" % (kzs, mapping)]
                o2, e2 = run(q, cmds, work, ("-kesto-discrete-time",) + flags)
                refine = [(k, back_name(back, n) if tag == "anonymised" else n, v) for k, n, v in REFINE_LINE.findall(o2)]
                leaf = [(back_name(back, n) if tag == "anonymised" else n, v) for n, v in ks.CHECK_RE.findall(o2)]
                if not refine:
                    fail("%s/%s: no refinement lines\n%s%s" % (name, tag, o2, e2))
                runs[tag] = (refine, leaf)
            if runs["anonymised"][0] != runs["original"][0] or runs["mapped back"][0] != runs["original"][0]:
                fail("%s: refinement verdicts differ: %r" % (name, runs))
            if runs["anonymised"][1] != runs["original"][1] or len(runs["original"][1]) == 0:
                fail("%s: leaf verdicts differ: %r / %r" % (name, runs["original"][1], runs["anonymised"][1]))
            # Without -d nothing is left of the map.
            out, err = run(q, ["kesto_write_anonymized_models -i sys.kzs"], work)
            if os.path.exists(os.path.join(work, "__tmp__.csv")) or "anonymization map" in out:
                fail("%s: __tmp__.csv left behind or reported" % name)
            out, err = run(q, ["read_model -i %s_impl.smv" % next(iter(leaves)),
                               "kesto_write_anonymized_models -i sys.kzs"], work)
            if "Error: an SMV model has been read." not in err:
                fail("%s: a model read before is not refused" % name)

    if failures:
        print("%d failure(s)" % len(failures))
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
