#!/usr/bin/env python3
"""The random models of engines_agree_random.py in other shapes, against
the engines and options that test leaves out.

Shapes (one per model, the verdicts are those of the flat model):
  flat     the model as generated;
  sub      everything, properties included, inside an instance `s` of a
           module of its own;
  prefix   the model inside instance `s`, the properties in main over `s.x`;
  array    every state variable an array of two elements, the model over
           element 0, read through a frozen index that INIT fixes at 0 or
           through a constant; element 1 is free and read by nothing;
  param    the state variables declared and assigned in main and passed to
           the module that reads them (its defines, constraints and
           properties over the formal parameters);
  integer  range variables as unbounded integers bounded by INVAR (the SMT
           routes only).
JUSTICE is written FAIRNESS half of the time.

Half of the models hold an array variable, as in the flat test.
Routes: those of the flat test, and BDD check_invar with the backward,
forward-backward and BDD-BMC strategies, BDD LTL and CTL without reachable
states, with cone of influence and with dynamic reordering; SAT
check_invar_bmc -a classic and -e, check_invar_bmc_inc dual (both closures),
zigzag and falsification, check_ltlspec_bmc, check_ltlspec_bmc_inc (also
with one kind of loop: none, into the first state, a self-loop),
check_ltlspec_sbmc (and -1), check_ltlspec_sbmc_inc (also -N -c, on the
SMT side too); IC3 without
preprocessing, with generalisation and several frame solvers, k-liveness
likewise; SMT BMC falsification (also incremental), zigzag, interpolants,
interp_seq, SMT IC3 with abstraction. Each session sets up to three random
settings that must not change answers (CNF conversion, inlining, tableaux,
partitioning, orders, forward Emerson-Lei, ...).  Every verdict given must
equal the explicit oracle's (bounded LTL on models with deadlocks may refute
by a finite path), bounded invariant refuters must find every violation
within the bound, every counterexample replays, and some go out through
the XML plugin and replay after read_trace in a fresh session.
Then a sample of the routes that take no setting of their own runs in a
row in one session, as in the flat test.
Beside: the LTL properties again under random COMPASSION pairs by the BDD
LTL check; state invariants written by write_aiger_model (either encoding)
proved or refuted by abc's pdr, and abc's rewriting of the file read back
by read_aiger_model with the same IC3 answer.

  engines_wide_random.py --qorvy PATH [--models N] [--seed S] [--keep DIR]

QORVY_SWEEPS set: ten times as many models.
"""

import os
import re
import shutil
import subprocess
import sys

import engines_agree_random as A

NAME = re.compile(r"\b(v\d|i\d|d\d|dn|a)\b")
VAR = re.compile(r"\bv(\d)\b")


def split(text):
    """(declarations and constraints, properties) of a generated flat model."""
    lines = text.rstrip("\n").split("\n")
    assert lines[0] == "MODULE main"
    body = [ln for ln in lines[1:] if not ln.startswith(("INVARSPEC ", "LTLSPEC ", "CTLSPEC "))]
    props = [ln for ln in lines[1:] if ln.startswith(("INVARSPEC ", "LTLSPEC ", "CTLSPEC "))]
    return body, props


def shape_sub(text, rng):
    body, props = split(text)
    return "\n".join(["MODULE main", "VAR", "  s : sub;", "MODULE sub"] + body + props) + "\n"


def shape_prefix(text, rng):
    body, props = split(text)
    props = [NAME.sub(lambda m: "s." + m.group(1), p) for p in props]
    return "\n".join(["MODULE main", "VAR", "  s : sub;"] + props + ["MODULE sub"] + body) + "\n"


def shape_array(text, rng):
    # One way of reading each variable: guards and values that read the same
    # element keep the range checks of the flat model on every state,
    # unreachable ones (ix = 1) included.
    forms = {}

    def ref(m, rng):
        v = m.group(1)
        if v not in forms:
            forms[v] = rng.choice(("0", "ix", "ix", "(ix + 0)"))
        return "v%s[%s]" % (v, forms[v])
    out = []
    section = None
    for ln in text.rstrip("\n").split("\n"):
        if ln in ("VAR", "FROZENVAR", "IVAR", "DEFINE", "ASSIGN"):
            section = ln
            out.append(ln)
            continue
        if section in ("VAR", "FROZENVAR") and re.match(r"^  v\d : ", ln):
            n, t = ln.strip().rstrip(";").split(" : ", 1)
            out.append("  %s : array 0..1 of %s;" % (n, t))
            continue
        if section == "ASSIGN" and re.match(r"^  (init|next)\(v\d\) := ", ln):
            head, rest = ln.split(" := ", 1)
            head = VAR.sub(lambda m: "v%s[0]" % m.group(1), head)
            ln = head + " := " + VAR.sub(lambda m: ref(m, rng), rest)
            out.append(ln)
            continue
        if not ln.startswith(("MODULE", "IVAR")):
            ln = VAR.sub(lambda m: ref(m, rng), ln)
            if ln.startswith(("INIT ", "INVAR ", "TRANS ", "JUSTICE ", "INVARSPEC ", "LTLSPEC ", "CTLSPEC ")):
                section = None
        out.append(ln)
    out.insert(1, "FROZENVAR\n  ix : 0..1;")
    out.insert(2, "INIT ix = 0")
    return "\n".join(out) + "\n"


def shape_param(text, rng):
    """State variables in main, passed by name to the module of the rest."""
    body, props = split(text)
    decl, rest = [], []
    section = None
    vars_ = []
    for ln in body:
        if ln in ("VAR", "FROZENVAR", "IVAR", "DEFINE", "ASSIGN"):
            section = ln
            if ln in ("VAR", "FROZENVAR"):
                decl.append(ln)
            else:
                rest.append(ln)
            continue
        if section in ("VAR", "FROZENVAR") and re.match(r"^  v\d : ", ln):
            decl.append(ln)
            vars_.append(ln.split(" : ")[0].strip())
            continue
        if ln.startswith(("INIT ", "INVAR ", "TRANS ", "JUSTICE ")):
            section = None
        rest.append(ln)
    if not vars_:
        return None
    # The module reads its parameters under other names; main assigns.
    formal = {v: "p" + v[1:] for v in vars_}
    sub = lambda s: VAR.sub(lambda m: formal.get(m.group(0), m.group(0)), s)  # noqa: E731
    # ASSIGN of the variables stays in main over the actual names, with the
    # module's defines and inputs read through the instance.
    assign, keep = [], []
    section = None
    for ln in rest:
        if ln in ("IVAR", "DEFINE", "ASSIGN"):
            section = ln
            if ln != "ASSIGN":
                keep.append(ln)
            continue
        if ln.startswith(("INIT ", "INVAR ", "TRANS ", "JUSTICE ")):
            section = None
        if section == "ASSIGN":
            assign.append(re.sub(r"\b(i\d|d\d|dn)\b", lambda m: "s." + m.group(1), ln))
        else:
            keep.append(sub(ln))
    main = ["MODULE main"] + decl + ["VAR", "  s : sub(%s);" % ", ".join(vars_)]
    if assign:
        main += ["ASSIGN"] + assign
    props = [sub(p) for p in props]
    return "\n".join(main + ["MODULE sub(%s)" % ", ".join(formal[v] for v in vars_)] + keep + props) + "\n"


def shape_integer(text, rng):
    """Ranges of state variables as unbounded integers kept in their range
    by INVAR: for the SMT routes only."""
    out, bounds = [], []
    section = None
    for ln in text.rstrip("\n").split("\n"):
        if ln in ("VAR", "FROZENVAR", "IVAR", "DEFINE", "ASSIGN"):
            section = ln
        elif ln.startswith(("INIT ", "INVAR ", "TRANS ", "JUSTICE ", "FAIRNESS ", "COMPASSION ")):
            section = None
        m = re.match(r"^  (v\d) : (-?\d+)\.\.(-?\d+);$", ln)
        if section in ("VAR", "FROZENVAR") and m:
            out.append("  %s : integer;" % m.group(1))
            bounds.append("INVAR %s >= %s & %s <= %s" % (m.group(1), m.group(2), m.group(1), m.group(3)))
            continue
        out.append(ln)
    if not bounds:
        return None
    at = next(i for i, ln in enumerate(out) if ln.startswith(("INIT ", "INVAR ", "TRANS ", "JUSTICE ", "FAIRNESS ",
                                                                "INVARSPEC ", "LTLSPEC ", "CTLSPEC ", "COMPASSION ")))
    return "\n".join(out[:at] + bounds + out[at:]) + "\n"


SHAPES = {"flat": lambda t, r: t, "sub": shape_sub, "prefix": shape_prefix, "array": shape_array,
          "param": shape_param, "integer": shape_integer}
# Shapes only the SMT routes take (infinite domains).
SMT_ONLY = {"integer"}


def runs_for(k, kl, complete, m):
    return [
        # The flat test's routes, here over the other shapes and settings.
        ("bdd invar", "go", "check_invar", "INVARSPEC", True),
        ("bdd ltl", "go", "check_ltlspec", "LTLSPEC", True),
        ("bdd ctl", "go", "check_ctlspec", "CTLSPEC", True),
        ("sat invar", "go_bmc", "check_invar_bmc -a een-sorensson -k %d" % k, "INVARSPEC", True),
        ("sat ltl sbmc -c", "go_bmc", "check_ltlspec_sbmc_inc -c -k %d" % kl, "LTLSPEC", complete),
        ("ic3 invar", "go_bmc", "check_invar_ic3", "INVARSPEC", True),
        ("klive ltl", "go_bmc", "check_ltlspec_klive", "LTLSPEC", True),
        ("smt ic3 invar", "go_zolv", "check_invar_ic3 -i", "INVARSPEC", True),
        ("smt klive ltl", "go_zolv", "check_ltlspec_klive -i", "LTLSPEC", True),
        ("smt ltl sbmc -c", "go_zolv", "zolv_check_ltlspec_sbmc_inc -c -k %d" % kl, "LTLSPEC", complete),
        ("bdd invar backward", "go", "check_invar -s backward", "INVARSPEC", True),
        ("bdd invar fb", "go", "check_invar -s forward-backward -e zigzag", "INVARSPEC", True),
        ("bdd invar bdd-bmc", "go\nbuild_boolean_model\nbmc_setup", "check_invar -s bdd-bmc -j steps -t 2 -k %d" % k, "INVARSPEC", True),
        ("bdd ltl coi", "set cone_of_influence 1\ngo", "check_ltlspec", "LTLSPEC", True),
        ("bdd ltl df", "set forward_search 0\ngo", "check_ltlspec", "LTLSPEC", True),
        ("bdd ctl df", "set forward_search 0\ngo", "check_ctlspec", "CTLSPEC", True),
        ("bdd ctl dyn", "set dynamic_reorder 1\ngo", "check_ctlspec", "CTLSPEC", True),
        ("bdd ctl coi", "set cone_of_influence 1\ngo", "check_ctlspec", "CTLSPEC", True),
        ("bdd invar coi", "set cone_of_influence 1\ngo", "check_invar", "INVARSPEC", True),
        ("sat invar classic", "go_bmc", "check_invar_bmc -a classic", "INVARSPEC", False),
        ("sat invar es -e", "go_bmc", "check_invar_bmc -a een-sorensson -e -k %d" % k, "INVARSPEC", True),
        ("sat invar dual", "go_bmc", "check_invar_bmc_inc -a dual -k %d" % k, "INVARSPEC", True),
        ("sat invar dual fw", "go_bmc", "check_invar_bmc_inc -a dual -s forward -k %d" % k, "INVARSPEC", True),
        ("sat invar zigzag", "go_bmc", "check_invar_bmc_inc -a zigzag -k %d" % k, "INVARSPEC", True),
        ("sat invar falsification", "go_bmc", "check_invar_bmc_inc -a falsification -K 2 -k %d" % k,
         "INVARSPEC", True),
        ("sat ltl bmc", "go_bmc", "check_ltlspec_bmc -k %d" % kl, "LTLSPEC", complete),
        ("sat ltl bmc_inc", "go_bmc", "check_ltlspec_bmc_inc -k %d" % kl, "LTLSPEC", complete),
        ("sat ltl sbmc", "go_bmc", "check_ltlspec_sbmc -k %d" % kl, "LTLSPEC", complete),
        ("sat ltl sbmc -1", "go_bmc", "check_ltlspec_sbmc -1 -k %d" % kl, "LTLSPEC", complete),
        ("sat ltl sbmc_inc", "go_bmc", "check_ltlspec_sbmc_inc -k %d" % kl, "LTLSPEC", complete),
        # Loops of one kind only (none, into the first state, a self-loop at
        # the end) and SBMC without virtual unrolling: fewer counterexamples,
        # none of them wrong.
        ("sat ltl bmc -l X", "go_bmc", "check_ltlspec_bmc -l X -k %d" % kl, "LTLSPEC", complete),
        ("sat ltl bmc -l 0", "go_bmc", "check_ltlspec_bmc -l 0 -k %d" % kl, "LTLSPEC", complete),
        ("sat ltl bmc_inc -l -1", "go_bmc", "check_ltlspec_bmc_inc -l -1 -k %d" % kl, "LTLSPEC", complete),
        ("sat ltl sbmc_inc -N -c", "go_bmc", "check_ltlspec_sbmc_inc -N -c -k %d" % kl, "LTLSPEC", complete),
        ("smt ltl sbmc -N -c", "go_zolv", "zolv_check_ltlspec_sbmc_inc -N -c -k %d" % kl, "LTLSPEC", complete),
        ("ic3 invar O0", "go_bmc", "check_invar_ic3 -O 0", "INVARSPEC", True),
        ("ic3 invar g m2", "go_bmc", "check_invar_ic3 -g -m 2", "INVARSPEC", True),
        ("ic3 invar O1", "go_bmc", "check_invar_ic3 -O 1", "INVARSPEC", True),
        ("klive ltl O0 g", "go_bmc", "check_ltlspec_klive -O 0 -g", "LTLSPEC", True),
        ("klive ltl e", "go_bmc", "check_ltlspec_klive -e", "LTLSPEC", True),
        ("smt invar falsification", "go_zolv", "zolv_check_invar_bmc -a falsification -k %d" % k, "INVARSPEC",
         True),
        ("smt invar falsification -i", "go_zolv", "zolv_check_invar_bmc -a falsification -i -k %d" % k,
         "INVARSPEC", True),
        ("smt invar zigzag", "go_zolv", "zolv_check_invar_bmc -a zigzag -k %d" % k, "INVARSPEC", True),
        ("smt invar interpolants", "set zolv_native_word_support 0\ngo_zolv", "zolv_check_invar_bmc -a interpolants -k %d" % k, "INVARSPEC", True),
        ("smt invar interp_seq", "set zolv_native_word_support 0\ngo_zolv", "zolv_check_invar_bmc -a interp_seq -k %d" % k, "INVARSPEC", True),
        ("smt ic3 invar a1", "go_zolv", "check_invar_ic3 -i -a 1", "INVARSPEC", True),
        # Each property over the machine of its cone.
        ("sat invar coi", "set cone_of_influence 1\ngo_bmc", "check_invar_bmc -a een-sorensson -k %d" % k,
         "INVARSPEC", True),
        ("sat ltl sbmc -c coi", "set cone_of_influence 1\ngo_bmc", "check_ltlspec_sbmc_inc -c -k %d" % kl,
         "LTLSPEC", complete),
        ("sat ltl bmc coi", "set cone_of_influence 1\ngo_bmc", "check_ltlspec_bmc -k %d" % kl, "LTLSPEC", complete),
        ("ic3 invar coi", "set cone_of_influence 1\ngo_bmc\nbuild_boolean_model -f", "check_invar_ic3", "INVARSPEC", True),
        ("klive ltl coi", "set cone_of_influence 1\ngo_bmc\nbuild_boolean_model -f", "check_ltlspec_klive", "LTLSPEC", True),
        ("smt invar coi", "set cone_of_influence 1\ngo_zolv", "zolv_check_invar_bmc -a een-sorensson -k %d" % k,
         "INVARSPEC", True),
        ("smt ic3 invar coi", "set cone_of_influence 1\ngo_zolv", "check_invar_ic3 -i", "INVARSPEC", True),
        ("smt klive ltl coi", "set cone_of_influence 1\ngo_zolv", "check_ltlspec_klive -i", "LTLSPEC", True),
    ]


# Refusals of the routes tried here, beyond those of the flat test.
REFUSED = A.REFUSED + r"|can not be used when the model being checked"


# Settings that change how a route works, never its answers.
OPTIONS = ["set rbc_rbc2cnf_algorithm tseitin", "set rbc_inlining 0", "set sexp_inlining 1",
           "set bmc_optimized_tableau 0", "set bmc_force_pltl_tableau 1", "set bmc_sbmc_gf_fg_opt 0",
           "set boolean_conversion_uses_predicate_normalization 1",
           "set oreg_justice_emptiness_bdd_algorithm EL_fwd", "set partition_method Monolithic",
           "set partition_method Iwls95CP", "set bdd_static_order_heuristics none",
           "set vars_order_type topological", "set vars_order_type inputs_after", "set ltl_tableau_forward_search 1",
           "set keep_single_value_vars 1", "set enable_sexp2bdd_caching 0", "set ltl2smv_single_justice 1",
           "set use_coi_size_sorting 0", "set daggifier_enabled 0", "set affinity 0", "set iwls95preorder 1",
           "set image_cluster_size 1", "set conj_part_threshold 1", "set smv2aig_new_encoding 1",
           "set smv2aig_new_encoding 1"]


# Bounded or incomplete routes: no answer at the bound is fine.
OPEN = ("sat", "smt", "bdd invar bdd-bmc")


def check_model(qorvy, rng, tmp, index):
    while True:
        m = A.rand_model(rng, arrays=rng.random() < 0.5)
        x = A.Explicit(m)
        if A.small(x):
            break
    props = A.rand_props(rng, m)
    flat = A.model_text(m, props)
    # The parameter shape passes state variables one by one: no arrays.
    shape = rng.choice(sorted(set(SHAPES) - ({"param"} if m.arrays else set())))
    src = SHAPES[shape](flat, rng)
    if src is None:
        shape, src = "flat", flat
    A.tally("shape " + shape)
    if rng.random() < 0.5:
        # The older keyword of a justice constraint.
        src = src.replace("\nJUSTICE ", "\nFAIRNESS ")
    path = os.path.join(tmp, "w%03d.smv" % index)
    with open(path, "w") as fh:
        fh.write(src)
    want = []
    for kind, _, (kk, obj) in props:
        if kk == "inv":
            want.append(x.invar(obj))
        elif kk == "ltl":
            want.append(A.ltl_holds(x, obj))
        else:
            want.append(A.ctl_holds(x, obj))
    p, err = A.session(qorvy, path, ["go_zolv" if shape in SMT_ONLY else "go", "show_property"])
    if err or p.returncode != 0:
        return A.fail(path, src, "show_property", err or p.stderr[-2000:])
    idx = {}
    for n, kind in re.findall(r"^(\d+) :.*?\n\s+\[(\w+)", p.stdout, re.M | re.S):
        idx.setdefault({"Invar": "INVARSPEC", "LTL": "LTLSPEC", "CTL": "CTLSPEC"}[kind], []).append(int(n))
    by_kind = {}
    for prop, w in zip(props, want):
        by_kind.setdefault(prop[0], []).append((prop, w))
    for kind in by_kind:
        if len(idx.get(kind, [])) != len(by_kind[kind]):
            return A.fail(path, src, "show_property", "%s: %s" % (kind, p.stdout[-2000:]))
    complete = x.deadlock_free()
    k = 2 * len(x.reach) + 3
    kl = min(k, 24)
    runs = runs_for(k, kl, complete, m)
    if shape in SMT_ONLY:
        runs = [r for r in runs if "go_zolv" in r[1] and "native_word_support 0" not in r[1]]
    # A sample of the routes per model, all of them over a run.
    runs = rng.sample(runs, min(len(runs), 14))
    fresh = []
    for name, setup, cmd, kind, exact in runs:
        if kind not in by_kind:
            continue
        picked = list(zip(idx[kind], by_kind[kind]))
        if not picked:
            continue
        opts = rng.sample(OPTIONS, rng.randint(0, 3))
        A.tally("options set", len(opts))
        setup = "\n".join(opts + [setup])
        cmds = setup.split("\n")
        for i, _ in picked:
            cmds += ["%s -n %d" % (cmd, i), "echo ==END=="]
        p, segs = A.route_session(qorvy, path, src, name, cmds, len(picked),
                                  "sbmc" in name or "smt" in name or "sat" in name, REFUSED)
        if segs is None:
            continue
        if segs == "fail":
            return "fail"
        falses = 0
        verdicts = []
        for (_, (prop, w)), seg in zip(picked, segs):
            got = A.answers(seg)
            verdicts.append(got[0] if got else None)
            if len(got) > 1 or (not got and not name.startswith(OPEN)):
                return A.fail(path, src, name, "%s: %d answers\n%s\n%s" % (prop[1], len(got), seg, p.stderr[-1500:]))
            gv = got[0] if got else None
            if gv is None and w is False and " invar " in name + " " and "classic" not in name \
                    and name.startswith(("sat", "smt")) and " -k " in cmd + " ":
                # k is past the longest shortest path: bounded refuters find it.
                return A.fail(path, src, name, "%s %s: false, no counterexample up to %d\n%s"
                              % (kind, prop[1], k, seg))
            if gv is None:
                A.tally("%s unknown" % name)
                continue
            if gv != w and (exact or gv is True):
                return A.fail(path, src, name, "%s %s: expected %s, got %s\n%s" % (kind, prop[1], w, gv, seg))
            falses += gv is False
            if gv is False and "EL_fwd" in setup and name.startswith("bdd ltl") and "as demonstrated" not in seg:
                # Forward Emerson-Lei builds no counterexample.
                falses -= 1
            A.tally(name)
        # Under the cone of influence no executor is registered.
        # A failed induction leaves its two-state trace, from no initial state.
        err = None if "coi" in name or "the induction fails" in p.stdout else \
            A.replayed(qorvy, path, cmds, falses)
        if err:
            return A.fail(path, src, name, err)
        A.tally("traces replayed", falses)
        if falses and "coi" not in name and "the induction fails" not in p.stdout and rng.random() < 0.3:
            err = xml_roundtrip(qorvy, path, setup.split("\n"), cmds, falses)
            if err:
                return A.fail(path, src, name + " xml trace", err)
        # In a row with others: the routes whose settings are their own and
        # whose traces all replay.
        if not opts and "set " not in setup and not re.search(r"coi|classic|bdd-bmc", name):
            fresh.append((name, setup, cmd, picked, verdicts, exact))
    if A.chain(qorvy, rng, path, src, fresh, as_text=shape == "flat") == "fail":
        return "fail"
    if shape in SMT_ONLY:
        return None
    if aiger(qorvy, rng, path, src, idx, by_kind) == "fail":
        return "fail"
    return compassion(qorvy, rng, m, x, props, flat, shape, path, idx.get("LTLSPEC", []))


def xml_roundtrip(qorvy, path, setup, cmds, count):
    """The traces written by the XML plugin read back into a fresh session
    replay there."""
    files = ["%s.t%d.xml" % (path, n) for n in range(1, count + 1)]
    p, err = A.session(qorvy, path, cmds + ["show_traces -p 4 -o %s %d" % (f, n) for n, f in enumerate(files, 1)])
    if err or p.returncode != 0:
        return "writing: %s" % (err or p.stderr[-1500:])
    partial = any("ic3" in c or "klive" in c for c in cmds)
    ex = "execute_partial_traces -a" if partial else "execute_traces -a"
    p, err = A.session(qorvy, path, setup + ["read_trace %s" % f for f in files] + [ex])
    if err:
        return err
    if p.returncode != 0 and re.search(REFUSED, p.stderr):
        return None
    if p.returncode != 0:
        return "reading back: exit %d: %s" % (p.returncode, p.stderr[-1500:])
    ok = len(re.findall(r"execution completed successfully|execution completed succesfully|"
                        r"Trace was successfully completed", p.stdout))
    if ok != count:
        return "read back: %d of %d traces replay\n%s" % (ok, count, p.stdout[-3000:])
    A.tally("xml traces read back", count)
    return None


ABC = shutil.which("berkeley-abc")


def aiger(qorvy, rng, path, src, idx, by_kind):
    """Invariants over states written as AIGER (either encoding), proved or
    refuted by abc's pdr."""
    if ABC is None or "INVARSPEC" not in by_kind or rng.random() < 0.5:
        return None
    picked = [(i, pw) for i, pw in zip(idx["INVARSPEC"], by_kind["INVARSPEC"]) if not A.uses_input_or_next(pw[0])]
    if not picked:
        return None
    new = rng.random() < 0.5
    d = path[:-4] + "_aig"
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    cmds = (["set smv2aig_new_encoding 1"] if new else []) + ["go", "build_boolean_model"]
    cmds += ["write_aiger_model -b -n %d -p p%d -d %s" % (i, i, d) for i, _ in picked]
    p, err = A.session(qorvy, path, cmds)
    if err or p.returncode != 0:
        return A.fail(path, src, "write_aiger_model", err or p.stderr[-2000:])
    for i, (prop, w) in picked:
        files = [f for f in os.listdir(d) if f.startswith("p%d_" % i)]
        if len(files) != 1:
            return A.fail(path, src, "write_aiger_model", "files for %d: %s" % (i, files))
        f = os.path.join(d, files[0])
        try:
            r = subprocess.run([ABC, "-c", "&r %s; &put; fold; pdr -T 30" % f], capture_output=True, text=True,
                               timeout=120)
        except subprocess.TimeoutExpired:
            A.tally("abc out of time")
            continue
        got = True if "Property proved" in r.stdout else False if "was asserted in frame" in r.stdout else None
        if got is None:
            A.tally("abc unknown")
            continue
        if got != w:
            return A.fail(path, src, "abc pdr%s" % (" new encoding" if new else ""),
                          "%s: expected %s, got %s (%s)" % (prop[1], w, got, f))
        A.tally("abc pdr")
        # abc's rewriting of the file, read back: the same answer.
        g = f[:-4] + "_abc.aig"
        try:
            subprocess.run([ABC, "-c", "&r %s; &put; strash; dc2; write_aiger %s" % (f, g)], capture_output=True,
                           text=True, timeout=120)
        except subprocess.TimeoutExpired:
            continue
        if not os.path.exists(g):
            continue
        q, err = A.session(qorvy, path, ["read_aiger_model -i %s" % g, "encode_variables", "build_boolean_model",
                                         "check_invar_ic3"])
        if err or q.returncode != 0:
            return A.fail(path, src, "read_aiger_model", "%s: %s" % (g, err or q.stderr[-1500:]))
        back = A.answers(q.stdout)
        if back != [w]:
            return A.fail(path, src, "read_aiger_model", "%s: expected %s, got %s\n%s" % (g, w, back, q.stdout[-2000:]))
        A.tally("abc rewritten aiger read back")
    return None


def compassion(qorvy, rng, m, x, props, flat, shape, path, numbers):
    """The LTL properties again under an added compassion pair, by the BDD
    LTL check (the one route that reads compassion)."""
    ltl = [p for p in props if p[0] == "LTLSPEC"]
    if not ltl or rng.random() < 0.5:
        return None
    state = A.Ctx([y for y in m.names if y[2] in ("var", "define")])
    pairs = [(m.g.boolean(state, 1), m.g.boolean(state, 1)) for _ in range(rng.randint(1, 2))]
    want = []
    for _, _, (kk, f) in ltl:
        v = x.step_view()
        v.f.compassion = pairs
        want.append(A.R.Graph.ltl_holds(v, A.R.ltl_core(f)))
    text = SHAPES[shape](flat + "".join("COMPASSION (%s, %s)\n" % (p[0], q[0]) for p, q in pairs), rng)
    cpath = path[:-4] + "_c.smv"
    with open(cpath, "w") as fh:
        fh.write(text)
    # One by one: without -n the properties go by the size of their cones.
    cmds = ["go"] + ["check_ltlspec -n %d" % i for i in numbers]
    p, err = A.session(qorvy, cpath, cmds)
    if err or p.returncode != 0:
        return A.fail(cpath, text, "bdd ltl compassion", err or p.stderr[-2000:])
    got = A.answers(p.stdout)
    if got != want:
        return A.fail(cpath, text, "bdd ltl compassion", "expected %s, got %s\n%s" % (want, got, p.stdout[-3000:]))
    A.tally("bdd ltl compassion", len(got))
    falses = got.count(False)
    err = A.replayed(qorvy, cpath, cmds, falses)
    if err:
        return A.fail(cpath, text, "bdd ltl compassion", err)
    A.tally("traces replayed", falses)
    return None


def main():
    return A.run_models(check_model, 3, 11, "engines_wide.", A.TALLY)


if __name__ == "__main__":
    sys.exit(main())
