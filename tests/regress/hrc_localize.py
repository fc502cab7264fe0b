#!/usr/bin/env python3
"""Hierarchy localisation (write_hier_coi_model) and localised invariant
checks (check_invar_local) against the plain BDD checks of the full model.

On random hierarchical models (two or three module levels, instances with
parameters, DEFINEs, arrays, enumerations, INVAR and TRANS) and a random set
V of variables:
  - every invariant over V that check_invar proves on the localised model
    holds on the full model (localisation over-approximates);
  - with -k the verdicts on both models are equal;
then the localisation's edge cases as a table of fixtures and texts, and
check_invar_local: true verdicts, counterexamples with exactly one replay
outcome that agrees with execute_partial_traces on the full model, the
refusal of main's invariants, its switches and messages, and the build
checks.

  hrc_localize.py --qorvy PATH [--models N]
"""
import argparse
import atexit
import os
import random
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qorvy_session  # noqa: E402


class Gen:
    """A random hierarchical model: its text and its variables by full name."""

    def __init__(self, rng):
        self.rng = rng
        self.modules = []
        self.vars = []  # full names of Boolean state variables (array elements included)

    def bexpr(self, names, depth=2):
        r = self.rng
        if depth == 0 or r.random() < 0.3:
            return r.choice(names) if names else r.choice(["TRUE", "FALSE"])
        op = r.choice(["&", "|", "xor", "->", "!"])
        if op == "!":
            return f"!({self.bexpr(names, depth - 1)})"
        return f"({self.bexpr(names, depth - 1)} {op} {self.bexpr(names, depth - 1)})"

    def leaf(self, name):
        r = self.rng
        nv = r.randint(1, 3)
        local = [f"z{i}" for i in range(nv)]
        lines = [f"MODULE {name}(pa, pb)", "VAR"]
        lines += [f"  {v} : boolean;" for v in local]
        lines.append("  st : {idle, busy};")
        lines.append("DEFINE dl := " + self.bexpr(local + ["pa"], 1) + ";")
        lines.append("ASSIGN")
        for v in local:
            if r.random() < 0.9:
                lines.append(f"  init({v}) := {r.choice(['TRUE', 'FALSE'])};")
            if r.random() < 0.8:
                lines.append(f"  next({v}) := {self.bexpr(local + ['pa', 'pb', 'dl'])};")
        lines.append("  next(st) := case " + self.bexpr(local + ["pa"], 1) + " : busy; TRUE : idle; esac;")
        if r.random() < 0.5:
            lines.append(f"TRANS next({r.choice(local)}) -> {self.bexpr(local + ['pb'], 1)} | TRUE")
        if r.random() < 0.4:
            lines.append(f"INVAR {self.bexpr(local + ['pa'], 1)} | {local[0]} | !{local[0]}")
        return lines, local + ["st_busy"]

    def build(self, levels):
        r = self.rng
        leaf_lines, leaf_vars = self.leaf("L")
        mods = [leaf_lines]
        # (module name, its variables relative to an instance)
        sub = ("L", leaf_vars)
        if levels == 3:
            lines = ["MODULE M(px)", "VAR", "  w : boolean;", "  arr : array 0..2 of boolean;",
                     "  l1 : L(px, w);", "  l2 : L(arr[1], !px);", "ASSIGN",
                     f"  next(w) := {self.bexpr(['w', 'px', 'arr[0]', 'l1.z0'])};"]
            for i in range(3):
                lines.append(f"  next(arr[{i}]) := {self.bexpr(['w', 'arr[0]', 'arr[2]', 'l2.z0'])};")
            lines.append(f"TRANS {self.bexpr(['w', 'px'], 1)} | TRUE")
            mods.append(lines)
            mvars = ["w", "arr[0]", "arr[1]", "arr[2]"] + [f"l1.{v}" for v in leaf_vars] + [f"l2.{v}" for v in leaf_vars]
            sub = ("M", mvars)
            inst = [("m1", "M(x)"), ("m2", "M(y)")]
        else:
            inst = [("m1", "L(x, y)"), ("m2", "L(y, d)")]
        main = ["MODULE main", "VAR", "  x : boolean;", "  y : boolean;", "  u : boolean;"]
        main += [f"  {n} : {t};" for n, t in inst]
        main.append("DEFINE d := x xor m1.z0;" if levels == 2 else "DEFINE d := x xor m1.w;")
        main += ["ASSIGN", f"  next(x) := {self.bexpr(['x', 'y', 'd', 'm2.z0' if levels == 2 else 'm2.w'])};",
                 f"  next(y) := {self.bexpr(['x', 'u'])};", "TRANS next(u) = !u | u & x"]
        mods.append(main)
        self.vars = ["x", "y", "u"] + [f"{n}.{v}" for n, _ in inst for v in sub[1]]
        self.vars = [v for v in self.vars if not v.endswith("st_busy")] + \
            [v.replace("st_busy", "st") for v in self.vars if v.endswith("st_busy")]
        return "\n".join("\n".join(m) for m in mods) + "\n"


def invariant_over(rng, chosen):
    def atom(v):
        return f"{v} = busy" if v.endswith(".st") else v
    names = [atom(v) for v in chosen]
    e = rng.choice(names)
    for _ in range(rng.randint(0, 2)):
        e = f"({e} {rng.choice(['|', '|', '->', '&'])} {rng.choice(names + ['!' + n for n in names if '=' not in n])})"
    return e


def check(qorvy, model, invariants):
    cmds = [f"read_model -i {model}", "go"] + [f'check_invar -p "{i}"' for i in invariants]
    r = qorvy_session.run(qorvy, cmds)
    return r, qorvy_session.verdicts(r.out)


def random_models(qorvy, n, tmp, failures, stats):
    rng = random.Random(1090)
    for k in range(n):
        g = Gen(rng)
        text = g.build(rng.choice([2, 3]))
        full = os.path.join(tmp, f"full{k}.smv")
        with open(full, "w") as f:
            f.write(text)
        chosen = rng.sample(g.vars, rng.randint(1, min(3, len(g.vars))))
        names = [v if not v.endswith("]") else v for v in chosen]
        vfile = os.path.join(tmp, f"vars{k}.txt")
        with open(vfile, "w") as f:
            f.write("\n".join(names) + "\n")
        invs = [invariant_over(rng, chosen) for _ in range(4)]
        rf, full_v = check(qorvy, full, invs)
        if not rf.ok or len(full_v) != len(invs):
            failures.append(f"model {k}: full check failed\n{text}\n{rf.err[-1500:]}")
            continue
        for recursive in (False, True):
            loc = os.path.join(tmp, f"loc{k}{'k' if recursive else ''}.smv")
            r = qorvy_session.run(qorvy, [f"read_model -i {full}", "flatten_hierarchy",
                                          f"write_hier_coi_model {'-k ' if recursive else ''}-i {vfile} -o {loc}"])
            if not r.ok:
                failures.append(f"model {k}: write_hier_coi_model failed\n{r.err[-1500:]}")
                continue
            rl, loc_v = check(qorvy, loc, invs)
            if not rl.ok or len(loc_v) != len(invs):
                failures.append(f"model {k} (-k {recursive}): localised model not checked\n{open(loc).read()}\n{rl.err[-1500:]}")
                continue
            for inv, fv, lv in zip(invs, full_v, loc_v):
                stats["checks"] += 1
                stats["weaker"] += int(fv and not lv)
                stats["true"] += int(fv)
                if recursive and fv != lv:
                    failures.append(f"model {k} V={chosen}: -k verdict {lv} on the localised model, {fv} on the full one for {inv}")
                if not recursive and lv and not fv:
                    failures.append(f"model {k} V={chosen}: {inv} proved on the localised model, false on the full one")


EDGE_MODEL = """MODULE Leaf(p)
VAR z : boolean; q : boolean;
ASSIGN next(z) := p; next(q) := !q;
INVAR z -> p
MODULE Mid(a)
VAR k : boolean; leaf : Leaf(k);
ASSIGN next(k) := a;
MODULE M(p)
VAR z : boolean;
ASSIGN next(z) := p;
INVAR z -> p
MODULE main
CONSTANTS red, green;
VAR x : boolean; y : boolean; m : M(x); n : M(y); mid : Mid(y);
  a : array 0..4 of boolean; c : {red, green}; w : boolean; v : boolean;
DEFINE d := v & !x;
ASSIGN next(x) := !x; next(a[3]) := a[1]; next(a[1]) := x; next(a[0]) := TRUE; next(c) := red;
TRANS next(y) = y
TRANS next(w) = d
"""

# (names localised, recursive, texts expected in the written model, texts not expected)
EDGES = [
    # The example of the localisation: the formal keeps its actual, x is only declared.
    (["m.z"], False, ["m : M_m(x);", "x : boolean;", "MODULE M_m(p)", "next(z) := p;", "INVAR (z -> p);"],
     ["next(x)", "y : boolean", "TRANS next(y)", "MODULE M_n"]),
    (["m.z"], True, ["m : M_m(x);", "next(x) := !x;", "MODULE M_m(p)"], ["y : boolean", "MODULE M_n"]),
    # An instance name keeps its whole subtree.
    (["mid"], False, ["mid : Mid_mid(y);", "MODULE Mid_mid(a)", "leaf : Leaf_mid_leaf(k);", "MODULE Leaf_mid_leaf(p)",
                      "next(k) := a;", "next(q) := !q;", "next(z) := p;"], ["MODULE M_m", "x : boolean"]),
    # An array element keeps the whole array.
    (["a[3]"], False, ["a : array 0 .. 4 of boolean;", "next(a[3]) := a[1];", "next(a[1]) := x;", "next(a[0]) := TRUE;",
                       "x : boolean;"], ["next(x)", "y : boolean"]),
    (["a[3]"], True, ["next(a[3]) := a[1];", "next(a[1]) := x;", "next(x) := !x;"], ["y : boolean"]),
    # A DEFINE in a kept constraint is declared with the variables of its body.
    (["w"], False, ["d := (v & !x);", "TRANS next(w) = d;", "v : boolean;", "x : boolean;"], ["next(x)", "TRANS next(y)"]),
    # Two instances of one module: two copies with their own parts.
    (["m.z", "n.z"], False, ["MODULE M_m(p)", "MODULE M_n(p)", "m : M_m(x);", "n : M_n(y);"], []),
    # The CONSTANTS list holds every symbolic constant, whatever is kept.
    (["x"], False, ["CONSTANTS "], ["c : {red, green}"]),
    # Nothing selected: an empty main module with the constants.
    (["nosuch"], False, ["MODULE main"], ["VAR"]),
]


INSTANCE_PARAM = """MODULE Am
VAR x : boolean; y : boolean;
ASSIGN next(x) := !x; next(y) := y;
MODULE Bm(p)
VAR z : boolean;
ASSIGN next(z) := p.x;
MODULE main
VAR a : Am; b : Bm(a);
"""


def edge_cases(qorvy, tmp, failures):
    # A formal that stands for an instance (p.x) stays with its actual.
    model = os.path.join(tmp, "instance_param.smv")
    with open(model, "w") as f:
        f.write(INSTANCE_PARAM)
    vfile = os.path.join(tmp, "ip_vars.txt")
    with open(vfile, "w") as f:
        f.write("b.z\n")
    out = os.path.join(tmp, "ip_out.smv")
    r = qorvy_session.run(qorvy, [f"read_model -i {model}", "flatten_hierarchy", f"write_hier_coi_model -i {vfile} -o {out}"])
    text = open(out).read() if r.ok else ""
    rr = qorvy_session.run(qorvy, [f"read_model -i {out}", "go"]) if r.ok else r
    if not rr.ok or "b : Bm_b(a);" not in text or "MODULE Bm_b(p)" not in text or "next(y)" in text:
        failures.append(f"instance parameter: {text}\n{rr.err[-800:]}")

    model = os.path.join(tmp, "edge.smv")
    with open(model, "w") as f:
        f.write(EDGE_MODEL)
    for names, recursive, want, unwanted in EDGES:
        vfile = os.path.join(tmp, "edge_vars.txt")
        with open(vfile, "w") as f:
            f.write("\n".join(names) + "\n")
        out = os.path.join(tmp, "edge_out.smv")
        r = qorvy_session.run(qorvy, [f"read_model -i {model}", "flatten_hierarchy", "hrc_dump_model -f smv -o " + os.path.join(tmp, "before.smv"),
                                      f"write_hier_coi_model {'-k ' if recursive else ''}-i {vfile} -o {out}",
                                      "hrc_dump_model -f smv -o " + os.path.join(tmp, "after.smv")])
        if not r.ok:
            failures.append(f"edge {names}: {r.err[-1500:]}")
            continue
        text = open(out).read()
        for w in want:
            if w not in text:
                failures.append(f"edge {names} -k={recursive}: missing {w!r} in\n{text}")
        for w in unwanted:
            if w in text:
                failures.append(f"edge {names} -k={recursive}: unexpected {w!r} in\n{text}")
        for const in ("red", "green"):
            if const not in text.split("CONSTANTS")[-1] if "CONSTANTS" in text else True:
                failures.append(f"edge {names}: constant {const} missing from\n{text}")
        if open(os.path.join(tmp, "before.smv")).read() != open(os.path.join(tmp, "after.smv")).read():
            failures.append(f"edge {names}: the source hierarchy changed")
        # The localised model is a model.
        rr = qorvy_session.run(qorvy, [f"read_model -i {out}", "go"])
        if not rr.ok:
            failures.append(f"edge {names}: localised model not readable\n{text}\n{rr.err[-800:]}")


LOCAL_MODEL = """MODULE M(p)
VAR z : boolean; s : boolean; t : boolean;
ASSIGN init(z) := FALSE; next(z) := p; init(s) := FALSE; next(s) := s; init(t) := FALSE; next(t) := !t;
INVARSPEC NAME holds := !s
INVARSPEC NAME spurious := z -> p
INVARSPEC NAME genuine := !z
INVARSPEC NAME direct := !t
MODULE main
VAR x : boolean; y : boolean; m : M(x);
ASSIGN init(x) := FALSE; next(x) := !x & y;
INVARSPEC NAME top := !y | y
"""

TRUSTED = "-- The trace has been proved to be compatible with the original model, the result is trustable\n"
UNTRUSTED = "******** WARNING ********\nThe trace is not compatible with the original model: This result is not trustable\n******** WARNING ********\n"


def local_checks(qorvy, tmp, failures):
    model = os.path.join(tmp, "local.smv")
    with open(model, "w") as f:
        f.write(LOCAL_MODEL)
    base = [f"read_model -i {model}", "go"]
    names = ("m.holds", "m.spurious", "m.genuine", "m.direct")
    full = qorvy_session.run(qorvy, base + [f"check_invar -P {n}" for n in names])
    full_v = qorvy_session.verdicts(full.out)
    if full_v != [True, False, False, False]:
        failures.append(f"fixture verdicts {full_v}\n{full.out}")
        return
    trusted_seen = untrusted_seen = False
    for idx, name in enumerate(names):
        for rec in (False, True):
            r = qorvy_session.run(qorvy, base + [f"check_invar_local {'-k ' if rec else ''}-P {name}", "execute_partial_traces 1"],
                                  stop=False)
            v = qorvy_session.verdicts(r.out)
            if len(v) != 1:
                failures.append(f"{name}: no verdict\n{r.out}\n{r.err[-800:]}")
                continue
            outcomes = r.out.count(TRUSTED) + r.out.count(UNTRUSTED)
            if v[0]:
                if not full_v[idx]:
                    failures.append(f"{name}: localised true, full false")
                if outcomes:
                    failures.append(f"{name}: replay message after a true verdict")
                continue
            if rec:
                if outcomes:
                    failures.append(f"{name}: replay message with -k")
                if v[0] != full_v[idx]:
                    failures.append(f"{name}: -k verdict differs from the full model's")
                continue
            if outcomes != 1:
                failures.append(f"{name}: {outcomes} replay outcomes\n{r.out}")
                continue
            # execute_partial_traces of the counterexample on the full model agrees.
            completed = "-- Trace was successfully completed." in r.out
            if (TRUSTED in r.out) != completed:
                failures.append(f"{name}: replay outcome and execute_partial_traces disagree\n{r.out}")
            # A trusted counterexample is one of the full model.
            if TRUSTED in r.out and full_v[idx]:
                failures.append(f"{name}: trusted counterexample of an invariant true on the full model")
            trusted_seen = trusted_seen or TRUSTED in r.out
            untrusted_seen = untrusted_seen or UNTRUSTED in r.out
    if not (trusted_seen and untrusted_seen):
        failures.append(f"replay outcomes seen: trusted {trusted_seen}, untrusted {untrusted_seen}")
    # Messages and switches.
    cases = [
        (base + ["check_invar_local -P top"], False,
         "Cannot check invariant", "Localized invariant checking can be used only with contextualized invariant (i.e. in a MODULE instance)\n"),
        (base + ["check_invar_local -P nosuch"], False, "No property named \"nosuch\"\n", None),
        (base + ["check_invar_local -n 0 -p x"], False, "usage: check_invar_local [-h] [-k] [-n idx | -p \"expr\" | -P \"name\"]\n", None),
        (base + ["check_invar_local -k -k"], False, "usage: check_invar_local", None),
        (base + ["check_invar_local -h"], False, "usage: check_invar_local", None),
        ([f"read_model -i {model}", "flatten_hierarchy", "check_invar_local"], False, "encode_variables", None),
        ([f"read_model -i {model}", "check_invar_local"], False, "flatten_hierarchy", None),
        (base + ["check_invar_local"], True, "Cannot check invariant", None),
        (base + ['check_invar_local -p "m.z -> x"'], False, "Cannot check invariant", None),
    ]
    for cmds, ok, want, want2 in cases:
        r = qorvy_session.run(qorvy, cmds)
        text = r.out + r.err
        if r.ok != ok or want not in text or (want2 is not None and want2 not in text):
            failures.append(f"{cmds[-1]} after {cmds[-2]}: ok={r.ok} (want {ok}), missing {want!r}\n{text[-1500:]}")
    # Empty selection under check_invar_local: an instance without symbols.
    empty = os.path.join(tmp, "empty.smv")
    with open(empty, "w") as f:
        f.write("MODULE Emp\nINVARSPEC TRUE\nMODULE main\nVAR x : boolean; e : Emp;\n")
    r = qorvy_session.run(qorvy, [f"read_model -i {empty}", "go", "check_invar_local"])
    if not r.ok or qorvy_session.verdicts(r.out) != [True]:
        failures.append(f"invariant of an instance without symbols:\n{r.out}\n{r.err[-800:]}")
    # write_hier_coi_model messages.
    vfile = os.path.join(tmp, "v.txt")
    with open(vfile, "w") as f:
        f.write("x\n")
    for cmds, want in (
            ([f"read_model -i {model}", "flatten_hierarchy", "write_hier_coi_model -k"], "A variable input file must be specified.\n"),
            ([f"read_model -i {model}", "flatten_hierarchy", "write_hier_coi_model -i /nonexistent/v.txt"],
             "Unable to open variable file \"/nonexistent/v.txt\".\n"),
            ([f"read_model -i {model}", "flatten_hierarchy", f"write_hier_coi_model -i {vfile} -o /nonexistent/o.smv"],
             "Unable to open file \"/nonexistent/o.smv\".\n"),
            ([f"read_model -i {model}", f"write_hier_coi_model -i {vfile}"], "flatten_hierarchy"),
            ([f"read_model -i {model}", "flatten_hierarchy", "write_hier_coi_model -h"], "usage: write_hier_coi_model"),
            (["_test_hrc_localization -h"], "usage: _test_hrc_localization [-h] [o file] -p\n"),
            ([f"read_model -i {model}", "_test_hrc_localization"], "flatten_hierarchy"),
    ):
        r = qorvy_session.run(qorvy, cmds)
        if r.ok or want not in r.out + r.err:
            failures.append(f"{cmds[-1]}: ok={r.ok}, missing {want!r}\n{(r.out + r.err)[-800:]}")
    r = qorvy_session.run(qorvy, [f"read_model -i {model}", "go", "_test_hrc_localization -p", "_test_hrc_localization"])
    if not r.ok or "Localization on powerset:\n" not in r.err or "Step 4 (FH dumping): " not in r.err:
        failures.append(f"_test_hrc_localization:\n{r.err[-1500:]}")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--models", type=int, default=12)
    a = ap.parse_args()
    tmp = tempfile.mkdtemp()
    atexit.register(shutil.rmtree, tmp, True)
    failures = []
    stats = {"checks": 0, "weaker": 0, "true": 0}
    random_models(a.qorvy, a.models, tmp, failures, stats)
    edge_cases(a.qorvy, tmp, failures)
    local_checks(a.qorvy, tmp, failures)
    for f in failures:
        print(f)
    print(f"{a.models} random models, {stats['checks']} invariant checks on localised models "
          f"({stats['true']} true on the full model, {stats['weaker']} of them false on the localised one): {len(failures)} failures")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
