#!/usr/bin/env python3
"""PSL by automata, route by route, on small models whose verdicts are fixed
by hand (each written next to its property) and checked by an explicit
evaluation of this script's own where the property is LTL-like:

- every check_pslspec_ba variant (the SAT fair-state method of both SONF
  schemes, the automata add-on, the BDD method) gives the known verdict;
- the SONF texts (both schemes, both automata libraries) appended to the
  model give the known verdict under every LTL engine, BDD and bounded: a
  bounded witness must be an infinite path of the text;
- the encoding memo tells the automata libraries apart;
- user errors (ranges, ABW labels, missing set-up) get clear messages.

Every route runs in a process of its own.

  psl_automata_routes.py --qorvy PATH

QORVY_SWEEPS set: every variant on every property.
"""

import argparse
import atexit
import os
import re
import shutil
import subprocess
import sys
import tempfile

import qorvy_session as S

SWEEP = bool(os.environ.get("QORVY_SWEEPS"))

# v1 toggles, v0 is free. The holds column is fixed by hand: v1 is true at
# least every other step, so every strong count of v1 is met from any point;
# nothing forces v0 ever to hold, and a range premise of v0 may end where v1
# is false.
TOGGLE = """MODULE main
VAR v0 : boolean; v1 : boolean;
ASSIGN next(v1) := !v1;
"""
TOGGLE_PROPS = [
    ("always ({TRUE} |-> {v1[=1]}!)", True),
    ("always ({TRUE} |-> {v1[=2]}!)", True),
    ("always ({TRUE} |-> {v1[->2]}!)", True),
    ("always ({!v0} |=> {v1[=2]}!)", True),
    ("always ({TRUE} |-> {v1[*1:2] ; !v1}!)", False),
    ("always ({TRUE} |-> {v0[->1]}!)", False),
    ("always ({v1[*1:3]} |-> {v1}!)", True),
    ("always ({v0[*1:3]} |-> {v1}!)", False),
    ("always ({v0[*2]} |-> {v0 | v1}!)", True),
]

# The SAT routes are light here (two-state model); the sweep adds the rest.
BA_VARIANTS = ["-t", "", "-r -t", "-b -r", "-b -r -t"] + (
    ["-a -t", "-t -f", "-a", "-f", "-l", "-m", "-r", "-b", "-b -t", "-b -l", "-b -m"] if SWEEP else [])
TEXT_COMMANDS = ["psl_printSONFSMV_date07", "psl_printSONFSMV_date07 -l"] + (
    ["psl_printSONFSMV", "psl_printSONFSMV -l"] if SWEEP else [])
LTL_ENGINES = [("go", "check_ltlspec"), ("go_bmc", "check_ltlspec_bmc -k 10"),
               ("go_bmc", "check_ltlspec_bmc_inc -k 10"), ("go_bmc", "check_ltlspec_sbmc_inc -c -k 10")]
BA = re.compile(r"The formula is (satisfiable|unsatisfiable)")
VERDICT = re.compile(r"-- specification .*? is (true|false)", re.S)


# ---- An evaluator of the test's own: SERE matching by explicit words and a
# lasso search over the toggle model's state graph (v1 alternates, v0 free).
# Only the forms of TOGGLE_PROPS are read: always ({r} |-> {s}!) and |=>, with
# r and s concatenations of items b, b[*n], b[*n:m], b[=n], b[->n] over the
# Booleans TRUE, v0, v1, !v0, !v1, v0 | v1.

def boolean(text, letter):
    text = text.strip()
    if text == "TRUE":
        return True
    if "|" in text:
        return any(boolean(t, letter) for t in text.split("|"))
    if text.startswith("!"):
        return not boolean(text[1:], letter)
    return letter[text]


def item_lengths(item, word, start):
    """End positions (exclusive) of the matches of one item from start in the
    finite word."""
    m = re.fullmatch(r"(.+?)(\[(\*|=|->)(\d+)(?::(\d+))?\])?", item.strip())
    b, op, lo, hi = m.group(1), m.group(3), m.group(4), m.group(5)
    if op is None:
        return [start + 1] if start < len(word) and boolean(b, word[start]) else []
    lo = int(lo)
    hi = int(hi) if hi is not None else lo
    ends = []
    for end in range(start, len(word) + 1):
        seg = word[start:end]
        hits = sum(1 for x in seg if boolean(b, x))
        if op == "*":
            ok = all(boolean(b, x) for x in seg) and lo <= len(seg) <= hi
        elif op == "=":
            ok = lo <= hits <= hi
        else:
            ok = lo <= hits <= hi and len(seg) > 0 and boolean(b, seg[-1])
        if ok:
            ends.append(end)
    return ends


def sere_ends(sere, word, start):
    ends = {start}
    for item in sere.split(";"):
        ends = {e for s in ends for e in item_lengths(item, word, s)}
    return ends


def toggle_holds(prop):
    """Whether the property holds on every path of TOGGLE, by words long
    enough to hold every match (counts here stay below 4, so a premise match
    and a consequence match fit in 12 letters and the consequence either
    matches within them or never does, v0 being free)."""
    m = re.fullmatch(r"always \(\{(.*)\} (\|->|\|=>) \{(.*)\}!\)", prop)
    prem, op, cons = m.group(1), m.group(2), m.group(3)
    n = 12
    for v1_0 in (False, True):
        for bits in range(1 << n):
            word = [{"v0": bool(bits >> i & 1), "v1": (i % 2 == 0) == v1_0} for i in range(n)]
            for end in sere_ends(prem, word, 0):
                if end == 0 or end > 6:
                    continue
                s = end - 1 if op == "|->" else end
                # Strong: some match of the consequence must end; the free v0
                # is pinned by the word, so this word refutes only when none
                # ends within it and the word fixes every later letter that
                # matters: a v0-free consequence, or a v0 repetition whose
                # remaining letters are all false in this word.
                if not sere_ends(cons, word, s) and ("v0" not in cons or all(not w["v0"] for w in word[s:])):
                    return False
    return True


def run(qorvy, tmp, model, lines, name):
    path = os.path.join(tmp, name + ".smv")
    with open(path, "w") as fh:
        fh.write(model)
    return S.run(qorvy, ["read_model -i %s" % path] + lines, cwd=tmp, timeout=300, stop=False)


def check_evaluator():
    """The evaluator against the hand-written column first: a disagreement is
    a fault of this script."""
    bad = [p for p, want in TOGGLE_PROPS if toggle_holds(p) != want]
    return ["evaluator disagrees with the table on %s" % p for p in bad]


def check_ba(qorvy, tmp):
    problems = []
    for v in BA_VARIANTS:
        for i, (p, want) in enumerate(TOGGLE_PROPS):
            if not SWEEP and v not in ("-t", "-r -t") and i % 2 == 1:
                continue  # the SAT method of the second scheme on all, the rest on half
            if "-m" in v.split() and "[" in p:
                continue  # the monolithic translation has its own repetition cases
            # One property per model: a property the reader refuses leaves
            # the others checkable.
            r = run(qorvy, tmp, TOGGLE + "PSLSPEC %s;\n" % p, ["go", "build_boolean_model", "bmc_setup",
                                                              "check_pslspec_ba %s -e 30 -n 0" % v], "ba")
            got = BA.findall(r.err + r.out)
            if len(got) != 1 or (got[0] == "unsatisfiable") != want:
                problems.append("check_pslspec_ba %s on %s: %s, the property %s" %
                                (v, p, got or (r.err[-400:]), "holds" if want else "fails"))
    return problems


def check_texts(qorvy, tmp):
    """The negation's SONF text appended to the model: its LTLSPEC holds
    exactly when the property does, whatever the engine."""
    problems = []
    for cmd in TEXT_COMMANDS:
        for i, (p, want) in enumerate(TOGGLE_PROPS):
            if not SWEEP and i % 3 != 0 and "-l" not in cmd:
                continue
            text = os.path.join(tmp, "text.smv")
            if os.path.exists(text):
                os.unlink(text)
            r = run(qorvy, tmp, TOGGLE + "PSLSPEC %s;\n" % p, ["go", "%s -x -n 0 -o %s" % (cmd, text)], "src")
            body = open(text).read() if os.path.exists(text) else ""
            if "internal error" in r.err or "LTLSPEC" not in body:
                problems.append("%s on %s: no text\n%s" % (cmd, p, r.err[-400:]))
                continue
            for setup, engine in LTL_ENGINES:
                r2 = run(qorvy, tmp, TOGGLE + body, [setup, engine], "all")
                got = VERDICT.findall(r2.out)
                if "bmc" in engine:
                    # Bounded engines only refute: no refutation of a true one.
                    if want and "false" in got:
                        problems.append("%s | %s on %s: refuted a true property" % (cmd, engine, p))
                    if not want and got != ["false"]:
                        problems.append("%s | %s on %s: %s for a false property" % (cmd, engine, p, got))
                elif got != [("true" if want else "false")]:
                    problems.append("%s | %s on %s: %s\n%s" % (cmd, engine, p, got, r2.err[-400:]))
    return problems


def check_direct(qorvy, tmp):
    """The framework's PSL routes on the same properties: the BDD check
    exactly, the automaton BMC only by its refutations."""
    problems = []
    for p, want in TOGGLE_PROPS:
        model = TOGGLE + "PSLSPEC %s;\n" % p
        r = run(qorvy, tmp, model, ["go", "check_pslspec"], "direct")
        got = VERDICT.findall(r.out)
        # The framework's LTL route refuses [=] and [->] by name.
        refused = not got and "requires features that are not yet available" in r.err + r.out
        if not refused and got != [("true" if want else "false")]:
            problems.append("check_pslspec on %s: %s\n%s" % (p, got, r.err[-400:]))
        r = run(qorvy, tmp, model, ["go_bmc", "sugar_check_pslspec_bmc -k 8"], "direct")
        got = VERDICT.findall(r.out)
        if (want and "false" in got) or (not want and got != ["false"]):
            problems.append("sugar_check_pslspec_bmc on %s: %s\n%s" % (p, got, r.err[-400:]))
    return problems


def check_memo(qorvy, tmp):
    """The add-on's encoding has more nodes than this library's for the
    premise {b[=2]; a}: compiled after the other in one run, each library's
    text keeps its own number of state variables."""
    model = """MODULE main
VAR a : boolean; b : boolean; c : boolean;
PSLSPEC always ({b[=2]; a} |-> {c}!);
"""
    states = re.compile(r"^\s+q_S\w+ : boolean;$", re.M)
    counts = {}
    for cmds in (["psl_printSONFSMV_date07 -n 0"], ["psl_printSONFSMV_date07 -l -n 0"],
                 ["psl_printSONFSMV_date07 -n 0", "psl_printSONFSMV_date07 -l -n 0"],
                 ["psl_printSONFSMV_date07 -l -n 0", "psl_printSONFSMV_date07 -n 0"]):
        r = run(qorvy, tmp, model, ["go"] + cmds, "memo")
        counts[tuple(cmds)] = len(states.findall(r.out))
    one, two = counts[("psl_printSONFSMV_date07 -n 0",)], counts[("psl_printSONFSMV_date07 -l -n 0",)]
    problems = []
    if one == two:
        problems.append("memo check: both libraries give %d state variables, the check cannot tell them apart" % one)
    for k, v in counts.items():
        if len(k) == 2 and v != one + two:
            problems.append("memo: %s gives %d state variables, apart %d and %d" % (" then ".join(k), v, one, two))
    return problems


BAD_ABW = """-> s0
s0 -> s1 Label "a"
s1 -> s1 Label "a & (b"
AcceptStates s1
"""
AB = """MODULE main
VAR a : boolean; b : boolean;
"""

# (name, model, commands, last command succeeds, texts present, texts absent);
# the files named are written to the working directory first.
CASES = [
    # A range premise is read, and decided.
    ("range premise read", TOGGLE + "PSLSPEC always ({v0[*1:3]} |-> {v1}!);\n", ["go", "check_pslspec"], True,
     ["is false"], ["A number was expected"]),
    ("range low above high", AB + "PSLSPEC never {b[*3:1]};\n", ["go"], False,
     ["the low bound is above the high one"], []),
    ("BDD method after go_bmc", AB + "PSLSPEC always ({a} |-> {b}!);\n", ["go_bmc", "check_pslspec_ba -b -n 0"],
     False, ["build_model"], ["internal error", "has not been built"]),
    ("ABW label refused by abw_check_bmc", AB, ["go_bmc", "abw_check_bmc -o bad.abw -k 3"], False,
     ["bad.abw:3: the label \"a & (b\" is not a PSL expression"], ["no counterexample found", "PSL parse error"]),
    ("ABW label refused by the zigzag check", AB, ["go_bmc", "abw_zigzag_inc_bmc -o bad.abw -k 3"], False,
     ["bad.abw:3:"], ["no counterexample found"]),
    ("ABW label refused by read_abw", AB, ["read_abw -i bad.abw"], False, ["bad.abw:3:"], ["Accept States"]),
    # A label the PSL reader's actions refuse (an empty range) is refused alike.
    ("ABW label with an empty range", AB, ["read_abw -i range.abw"], False, ["range.abw:2:"], ["Accept States"]),
    ("strong reading told", TOGGLE, ["go_bmc", "sugar_check_pslspec_bmc -k 3 -p \"always ({v1} |-> {v0 ; v0})\""],
     True, ["read in its strong form"], []),
    # Counted repetitions through the automata add-on: a whole text.
    ("-l text of a count", TOGGLE, ["go", "psl_printSONFSMV_date07 -l -x -o count.smv -p "
                                    "\"always ({v1[->2] ; v0} |-> {v1}!)\"", "echo done"], True,
     ["done"], ["internal error", "Unknown operator"]),
]


def check_cases(qorvy, tmp):
    with open(os.path.join(tmp, "bad.abw"), "w") as fh:
        fh.write(BAD_ABW)
    with open(os.path.join(tmp, "range.abw"), "w") as fh:
        fh.write(BAD_ABW.replace('s0 -> s1 Label "a"', 's0 -> s1 Label "b[*3:1]"'))
    problems = []
    for name, model, cmds, ok, present, absent in CASES:
        path = os.path.join(tmp, re.sub(r"\W+", "_", name) + ".smv")
        with open(path, "w") as fh:
            fh.write(model)
        # A sourced script stops at a failing command, which tells the result.
        r = S.run(qorvy, ["read_model -i %s" % path] + cmds, cwd=tmp, timeout=300)
        both = r.out + r.err
        if r.ok != ok:
            problems.append("%s: the last command %s\n%s" % (name, "failed" if ok else "succeeded", both[-800:]))
        for t in present:
            if t not in both:
                problems.append("%s: lacks %r\n%s" % (name, t, both[-800:]))
        for t in absent:
            if t in both:
                problems.append("%s: %r present" % (name, t))
    return problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    a = ap.parse_args()
    tmp = tempfile.mkdtemp(prefix="psl_automata_routes.")
    atexit.register(shutil.rmtree, tmp, True)
    groups = [("evaluator", check_evaluator), ("check_pslspec_ba", lambda: check_ba(a.qorvy, tmp)),
              ("SONF texts", lambda: check_texts(a.qorvy, tmp)),
              ("direct routes", lambda: check_direct(a.qorvy, tmp)), ("memo", lambda: check_memo(a.qorvy, tmp)),
              ("cases", lambda: check_cases(a.qorvy, tmp))]
    passed = failed = 0
    for name, fn in groups:
        problems = fn()
        for p in problems:
            print("FAIL %s: %s" % (name, p))
        failed += 1 if problems else 0
        passed += 0 if problems else 1
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
