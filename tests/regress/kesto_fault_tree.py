#!/usr/bin/env python3
"""Contract-based fault trees, end to end.

- Every "Result: P := F" that kesto_compute_fault_tree prints is checked
  against this script's own computation: the obligation of P is written
  here by hand from the contracts (in SMV syntax, failure ports as
  variables), every subset of its failure ports is forced permanently true
  (the others false) and its satisfiability decided by the framework's BDD
  LTL check; the minimal satisfying subsets must be F's cut sets;
- the text tree lists a gate for every reachable port with a formula and a
  basic fault for the others; the FaultTree+ tables are CRLF, carry the
  headers, use every gate and event number once and every reference
  resolves; the OR row of a gate lists its cut sets;
- the engines bdd, auto, bmc (parameter synthesis) and ic3 (with
  k-liveness) give the same cut sets;
- a second instance of a component type reuses the first's analysis
  ("[]"); failure ports that depend on each other in a cycle end;
- an unrefined system contract has one basic fault and no files (with the
  warning), constant environment obligations print TRUE/FALSE, hybrid time
  and integer ports are refused, an unwritable directory fails the command
  and nothing is reported as generated.
"""

import argparse
import itertools
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
from kesto_fixture import session as run  # noqa: E402

L_TYPE = """COMPONENT L
INTERFACE
  INPUT PORT x: boolean;
  OUTPUT PORT y: boolean;
  CONTRACT d1
    assume: always x;
    guarantee: always y;
"""

# A system refining c into two chained sub-contracts: s1.x := i,
# s2.x := s1.y, o := s2.y.
CHAIN = """COMPONENT system
INTERFACE
  INPUT PORT i: boolean;
  OUTPUT PORT o: boolean;
  CONTRACT c
    assume: always i;
    guarantee: always o;
  CONTRACT free
    assume: true;
    guarantee: always i;
REFINEMENT
  SUB s1: L;
  SUB s2: L;
  DEFINE s1.x := i;
  DEFINE s2.x := s1.y;
  DEFINE o := s2.y;
  CONTRACT c REFINEDBY s1.d1, s2.d1;

""" + L_TYPE

# Two levels, M used twice: the same chain inside M and in the system.
HIER = """COMPONENT system
INTERFACE
  INPUT PORT i: boolean;
  OUTPUT PORT o: boolean;
  CONTRACT c
    assume: always i;
    guarantee: always o;
REFINEMENT
  SUB s: M;
  SUB t: M;
  DEFINE s.a := i;
  DEFINE t.a := s.b;
  DEFINE o := t.b;
  CONTRACT c REFINEDBY s.m, t.m;

COMPONENT M
INTERFACE
  INPUT PORT a: boolean;
  OUTPUT PORT b: boolean;
  CONTRACT m
    assume: always a;
    guarantee: always b;
REFINEMENT
  SUB l1: L;
  SUB l2: L;
  DEFINE l1.x := a;
  DEFINE l2.x := l1.y;
  DEFINE b := l2.y;
  CONTRACT m REFINEDBY l1.d1, l2.d1;

""" + L_TYPE

# Constant obligations: a sub-contract assuming false.
CONST = """COMPONENT system
INTERFACE
  OUTPUT PORT o: boolean;
  CONTRACT c
    assume: true;
    guarantee: always o;
REFINEMENT
  SUB s1: K;
  DEFINE o := s1.z;
  CONTRACT c REFINEDBY s1.k;

COMPONENT K
INTERFACE
  OUTPUT PORT z: boolean;
  CONTRACT k
    assume: false;
    guarantee: true;
"""

INTEGER = CHAIN.replace("INPUT PORT i: boolean;", "INPUT PORT i: integer;\n  INPUT PORT j: boolean;") \
    .replace("assume: always i;", "assume: always j;").replace("guarantee: always i;", "guarantee: always j;") \
    .replace("DEFINE s1.x := i;", "DEFINE s1.x := i > 0;")


def fo(n):
    return n + "-FAILURE_O"


def fi(n):
    return n + "-FAILURE_I"


def chain_obligations(c, inp, s1, d1, s2, d2, y1, y2):
    """The three obligations of contract c (assume G inp, guarantee G y2)
    refined by s1.d1 (assume G inp, guarantee G y1) and s2.d2 (assume
    G y1, guarantee G y2), as the refinement defines them with failure
    ports: local port -> formula."""
    a_c = "(G %s | G %s)" % (fi(c), inp)
    g1 = "(G %s.%s | (G %s -> G %s))" % (s1, fo(d1), inp, y1)
    g2 = "(G %s.%s | (G %s -> G %s))" % (s2, fo(d2), y1, y2)
    return {
        fo(c): "(!(G %s) | %s) & (!(G %s) | %s) & %s & !(G %s)" % (inp, g1, y1, g2, a_c, y2),
        "%s.%s" % (s1, fi(d1)): "(!(G %s.%s | G %s) | %s) & %s & !(G %s)" % (s2, fi(d2), y1, g2, a_c, inp),
        "%s.%s" % (s2, fi(d2)): "(!(G %s.%s | G %s) | %s) & %s & !(G %s)" % (s1, fi(d1), inp, g1, a_c, y1),
    }


# Per fixture: context -> {local port: obligation}, the contexts of the
# printed results.
EXPECTED = {
    "chain": {"system": chain_obligations("c", "i", "s1", "d1", "s2", "d1", "s1.y", "s2.y")},
    "hier": {
        "system": chain_obligations("c", "i", "s", "m", "t", "m", "s.b", "t.b"),
        "system.s": chain_obligations("m", "a", "l1", "d1", "l2", "d1", "l1.y", "l2.y"),
        "system.t": chain_obligations("m", "a", "l1", "d1", "l2", "d1", "l1.y", "l2.y"),
    },
}

ID = r"[A-Za-z_][A-Za-z0-9_.\-]*"
FAIL_RE = re.compile(r"[A-Za-z_][A-Za-z0-9_.]*-FAILURE_[OI]")


def cut_sets(formula):
    """The cut sets of a printed DNF of failure ports: a set of frozensets;
    TRUE is the empty cut set, FALSE none."""
    f = formula.strip()
    if f == "TRUE":
        return {frozenset()}
    if f == "FALSE":
        return set()
    out = set()
    for disjunct in re.split(r"\|", f):
        out.add(frozenset(FAIL_RE.findall(disjunct)))
    return out


def minimal(sets):
    return {s for s in sets if not any(o < s for o in sets)}


def explicit_cut_sets(qorvy, work, formula):
    """Minimal sets of failure ports that, permanently true with all others
    false, make the formula satisfiable (the framework's BDD LTL check of
    its negation, one model with every identifier a free Boolean)."""
    fails = sorted(set(FAIL_RE.findall(formula)))
    others = sorted(set(re.findall(r"\b[a-z][A-Za-z0-9_.]*\b", FAIL_RE.sub(" ", formula))) - {"G"})
    model = "MODULE main\nVAR\n" + "".join("  %s : boolean;\n" % v for v in others) + \
            "".join("  %s : boolean;\n" % v for v in fails)
    with open(os.path.join(work, "explicit.smv"), "w") as f:
        f.write(model)
    subsets = []
    cmds = ["read_model -i explicit.smv", "go"]
    for k in range(len(fails) + 1):
        for sub in itertools.combinations(fails, k):
            forced = " & ".join(["G %s" % v for v in sub] + ["G !%s" % v for v in fails if v not in sub]) or "TRUE"
            subsets.append(frozenset(sub))
            cmds.append('check_ltlspec -p "!((%s) & (%s))"' % (forced, formula))
    out, err = run(qorvy, cmds, work, ())
    vs = re.findall(r"-- specification .* is (true|false)", out)
    if len(vs) != len(subsets):
        raise RuntimeError("explicit check gave %d verdicts for %d subsets\n%s%s" % (len(vs), len(subsets), out, err))
    return minimal({s for s, v in zip(subsets, vs) if v == "false"})


def prefixed(formula, ctx):
    """The obligation's identifiers under the instance path ctx."""
    return re.sub(r"(?<![\w.\-])([a-z][A-Za-z0-9_.]*(?:-FAILURE_[OI])?)",
                  lambda m: m.group(1) if m.group(1) == "G" else ctx + "." + m.group(1), formula)


def check_tables(tag, work, top, gates_text, fail):
    gates_file = os.path.join(work, "%s-gates.txt" % top)
    events_file = os.path.join(work, "%s-events.txt" % top)
    with open(gates_file, "rb") as f:
        g = f.read().decode()
    with open(events_file, "rb") as f:
        e = f.read().decode()
    for name, text in (("gates", g), ("events", e)):
        if not text.endswith("\r\n") or "\n" in text.replace("\r\n", ""):
            fail("%s: %s file is not CRLF" % (tag, name))
    grows = [r.split("\t") for r in g.split("\r\n") if r]
    erows = [r.split("\t") for r in e.split("\r\n") if r]
    if erows[0] != ["Name", "Symbol Type", "Description", "Failure Model Type", "Failure Model Parameter 0"]:
        fail("%s: events header %r" % (tag, erows[0]))
    head = grows[0]
    width = len(head) - 5
    want = ["Name", "Type", "Description"] + ["Input  %d Type and Name" % i for i in range(width)] + \
           ["Page Flag", "Notes1"]
    if head != want:
        fail("%s: gates header %r" % (tag, head))
    gnames = [r[0] for r in grows[1:]]
    enames = [r[0] for r in erows[1:]]
    if len(set(gnames)) != len(gnames) or len(set(enames)) != len(enames):
        fail("%s: repeated gate or event numbers: %r %r" % (tag, gnames, enames))
    refs = [c for r in grows[1:] for c in r[3:] if c.startswith(("G:", "E:"))]
    for ref in refs:
        kind, name = ref.split(":")
        if (kind == "G" and name not in gnames) or (kind == "E" and name not in enames):
            fail("%s: reference %s resolves to nothing" % (tag, ref))
    for r in grows[1:]:
        if len(r) != len(head) or r[-2:] != ["Off", "Tamrix-SA probability: 0"]:
            fail("%s: gate row %r does not fit the header" % (tag, r))
    for r in erows[1:]:
        if r[1] != "Basic" or r[3] != "Fixed" or r[4] != r[0][1:]:
            fail("%s: event row %r" % (tag, r))
    # The OR row of each gate: its cut sets, through the AND rows.
    by_name = {r[0]: r for r in grows[1:]}
    events = {r[0]: r[2] for r in erows[1:]}
    for r in grows[1:]:
        if r[1] != "OR":
            continue
        sets = set()
        for ref in [c for c in r[3:] if c.startswith(("G:", "E:"))]:
            kind, name = ref.split(":")
            if kind == "E":
                sets.add(frozenset([events[name]]))
                continue
            row = by_name[name]
            if row[1] == "OR":
                sets.add(frozenset([row[2]]))
                continue
            members = set()
            for c in row[3:]:
                if c.startswith("E:"):
                    members.add(events[c[2:]])
                elif c.startswith("G:"):
                    members.add(by_name[c[2:]][2])
            sets.add(frozenset(members))
        want = cut_sets(gates_text.get(r[2], "FALSE"))
        if sets != want and not (len(want) == 1 and sets == {frozenset([x]) for x in next(iter(want))}):
            fail("%s: OR row of %s lists %r, its formula %r" % (tag, r[2], sets, want))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    args = ap.parse_args()
    q = args.qorvy
    failures = []

    def fail(msg):
        failures.append(msg)
        print("FAIL: " + msg)

    with tempfile.TemporaryDirectory() as work:
        def write(name, text):
            with open(os.path.join(work, name), "w") as f:
                f.write(text)

        write("other.smv", "MODULE main\nVAR b : boolean;\nASSIGN init(b) := FALSE; next(b) := !b;\nLTLSPEC G F b\n")
        for tag, text in (("chain", CHAIN), ("hier", HIER)):
            write(tag + ".kzs", text)
            first = {}
            for algo in ("bdd", "auto", "bmc", "ic3"):
                out, err = run(q, ["kesto_compute_fault_tree -i %s.kzs -a %s" % (tag, algo),
                                   "read_model -i other.smv", "go", "check_ltlspec"], work)
                if "-- specification  G ( F b)  is true" not in out:
                    fail("%s: read_model afterwards does not work:\n%s" % (tag, err))
                results = dict(re.findall(r"Result: (%s) := (.*)\n" % ID, out))
                expected = EXPECTED[tag]
                want_ports = {ctx + "." + p for ctx, obls in expected.items() for p in obls}
                if set(results) != want_ports:
                    fail("%s/%s: results for %r, expected %r" % (tag, algo, sorted(results), sorted(want_ports)))
                if algo != "bdd":
                    for port, f in results.items():
                        if port in first and cut_sets(f) != cut_sets(first[port]):
                            fail("%s: -a %s gives %s := %s, -a bdd %s" % (tag, algo, port, f, first[port]))
                else:
                    first = results
                    for ctx, obls in expected.items():
                        for port, formula in obls.items():
                            full = ctx + "." + port
                            if full not in results:
                                continue
                            want = explicit_cut_sets(q, work, prefixed(formula, ctx))
                            got = cut_sets(results[full])
                            if got != want:
                                fail("%s: %s := %s, the explicit cut sets are %r"
                                     % (tag, full, results[full], sorted(map(sorted, want))))
                if tag == "hier" and "[]\n" not in out:
                    fail("hier: the second instance of M did not reuse the analysis")
                # The text tree of c.
                top = "system.c-FAILURE_O"
                section = out.split("RESULTS FOR CONTRACT: %s\n" % top)[1].split("FT+ generation")[0]
                gates = dict(re.findall(r"Intermediate Event: (%s) := (.*);\n" % ID, section))
                basics = re.findall(r"Basic Fault:        (%s);\n" % ID, section)
                # Reachable from the top: ports with a result are gates,
                # failure ports without one basic faults.
                reach, todo = set(), [top]
                while todo:
                    p = todo.pop()
                    if p in reach:
                        continue
                    reach.add(p)
                    if p in results:
                        todo += FAIL_RE.findall(results[p])
                want_gates = {p for p in reach if p in results and results[p] != "FALSE"}
                want_basic = {p for p in reach if p not in want_gates}
                if set(gates) != want_gates or set(basics) != want_basic or len(basics) != len(set(basics)):
                    fail("%s: tree gates %r basics %r, expected %r %r"
                         % (tag, sorted(gates), basics, sorted(want_gates), sorted(want_basic)))
                for g, f in gates.items():
                    if cut_sets(f) != cut_sets(results[g]):
                        fail("%s: gate %s := %s differs from its result %s" % (tag, g, f, results[g]))
                if "FT+ generated: %s\n" % top not in out:
                    fail("%s: no FT+ generated line\n%s" % (tag, out))
                else:
                    check_tables(tag, work, top, gates, fail)
                if tag == "chain":
                    free = out.split("RESULTS FOR CONTRACT: system.free-FAILURE_O\n")[1].split("--          END")[0]
                    if "Intermediate Event" in free or free.count("Basic Fault:") != 1 or \
                            "Basic Fault:        system.free-FAILURE_O;" not in free or \
                            "WARNING: system.free-FAILURE_O not found\n" not in free or \
                            os.path.exists(os.path.join(work, "system.free-FAILURE_O-gates.txt")):
                        fail("chain: the unrefined contract's tree:\n" + free)
        # Constant obligations.
        write("const.kzs", CONST)
        out, err = run(q, ["kesto_compute_fault_tree -i const.kzs"], work)
        if not re.search(r"\(100\.00%\) Local Faults Dependencies, contract: s1\.k\n *"
                         r"Result: system\.s1\.k-FAILURE_I := TRUE\n *\n", out):
            fail("constant environment obligation not printed TRUE:\n" + out + err)
        # A cycle: the environment ports of two siblings that assume each
        # other's guarantees, within composite sub-components.
        write("cycle.kzs", CYCLE)
        out, err = run(q, ["kesto_compute_fault_tree -i cycle.kzs"], work)
        if "--          END          --" not in out:
            fail("cycle: the tree did not end:\n" + out[-2000:] + err)
        # Refusals.
        write("int.kzs", INTEGER)
        for name, cmds, flags, want in [
            ("hybrid time", ["kesto_compute_fault_tree -i chain.kzs"], (), "ERROR: continuous time is not supported yet.\n"),
            ("integer port", ["kesto_compute_fault_tree -i int.kzs"], ("-kesto-discrete-time",),
             "ERROR: infinite precision is not supported yet.\n"),
        ]:
            out, err = run(q, cmds, work, flags)
            if want not in err or "RESULTS FOR CONTRACT" in out:
                fail("%s: not refused:\n%s%s" % (name, out, err))
        # A directory where the tables cannot be created.
        os.mkdir(os.path.join(work, "ro"))
        write("ro/chain.kzs", CHAIN)
        os.chmod(os.path.join(work, "ro"), 0o500)
        try:
            writable = os.access(os.path.join(work, "ro"), os.W_OK)
            out, err = run(q, ["kesto_compute_fault_tree -i ro/chain.kzs"], work)
            if not writable and ("cannot be created" not in err or "FT+ generated" in out):
                fail("unwritable directory: not a command error:\n" + out[-800:] + err)
        finally:
            os.chmod(os.path.join(work, "ro"), 0o700)

    if failures:
        print("%d failure(s)" % len(failures))
        return 1
    print("ok")
    return 0


CYCLE = """COMPONENT system
INTERFACE
  INPUT PORT i: boolean;
  OUTPUT PORT o: boolean;
  CONTRACT c
    assume: always i;
    guarantee: always o;
REFINEMENT
  SUB s: M;
  SUB t: M;
  DEFINE s.a := t.b;
  DEFINE t.a := s.b;
  DEFINE o := t.b;
  CONTRACT c REFINEDBY s.m, t.m;

COMPONENT M
INTERFACE
  INPUT PORT a: boolean;
  OUTPUT PORT b: boolean;
  CONTRACT m
    assume: always a;
    guarantee: always b;
REFINEMENT
  SUB l1: L;
  DEFINE l1.x := a;
  DEFINE b := l1.y;
  CONTRACT m REFINEDBY l1.d1;

""" + L_TYPE

if __name__ == "__main__":
    sys.exit(main())
