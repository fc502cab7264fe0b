#!/usr/bin/env python3
"""Counters and counter acceleration (write_countacc_model,
_test_hrc_identify_counters) checked by BDD verdicts and reachable states
of the original model.

  - identification on fixtures: the counter shape, its near misses, the name
    prefix, list mode with a signed limit and the refused plain integer,
    proper and improper uses;
  - acceleration preserves behaviour: on fixtures and random counter models
    the verification properties (-v) hold by BDD check_ctlspec/check_invar,
    and invariants over the non-counter variables have the same BDD verdict
    on the accelerated and on the original model;
  - synthesis (-s) yields the largest reachable value that
    print_reachable_states shows for the original; the list file round trip;
  - the widths of big steps (a wide counter with a small limit), names of any
    length, and the command messages.

  hrc_accel.py --qorvy PATH [--models N]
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


def counter(name, width, limit, enable, init=0, swap=False, last=None):
    """The init and next assignments of a counter (or of a near miss)."""
    z, one = f"0ud{width}_0", f"0ud{width}_1"
    lim = f"0ud{width}_{limit}"
    alts = [f"!({enable}) : {z};", f"{name} < {lim} : {name} + {one};"]
    if swap:
        alts.reverse()
    alts.append(f"TRUE : 0ud{width}_{limit if last is None else last};")
    return [f"  init({name}) := 0ud{width}_{init};", f"  next({name}) := case {' '.join(alts)} esac;"]


FIXTURE = "\n".join([
    "MODULE main",
    "VAR go : boolean; x : boolean; counter_t : unsigned word[8];",
    "  counter_swap : unsigned word[8]; counter_nine : unsigned word[8]; counter_one : unsigned word[8];",
    "  timer_x : unsigned word[8];",
    "ASSIGN",
    *counter("counter_t", 8, 10, "go"),
    *counter("counter_swap", 8, 10, "go", swap=True),
    *counter("counter_nine", 8, 10, "go", last=9),
    *counter("counter_one", 8, 10, "go", init=1),
    *counter("timer_x", 8, 4, "x"),
    "  next(x) := counter_t = 0ud8_10;",
    "INVAR counter_t <= 0ud8_10",
    "INVARSPEC !x | go | !go",
]) + "\n"


def identification(qorvy, tmp, failures):
    model = os.path.join(tmp, "fixture.smv")
    with open(model, "w") as f:
        f.write(FIXTURE)
    r = qorvy_session.run(qorvy, [f"read_model -i {model}", "flatten_hierarchy", "_test_hrc_identify_counters"])
    out = r.out
    for want in ("Misses init constraint:\ncounter_one\n", "Misses next constraint:\ncounter_swap, counter_nine\n",
                 "Found counters:\ncounter_t\n", "Not counter because of name:\ngo, x, timer_x\n",
                 "Counter: counter_t\nLimit value: 10 - Limit width: 8\n", "Enabled expression: go\n",
                 "Expired expression: counter_t = 0ud8_10\n", "Limit expression: 0ud8_10\n",
                 "Init constraint: counter_t := 0ud8_0\n", "counters for instance: main\n"):
        if want not in out:
            failures.append(f"identification: missing {want!r} in\n{out}\n{r.err[-500:]}")
    # The prefix rule: timer_x is a counter under the prefix "timer".
    acc = os.path.join(tmp, "timer.smv")
    r = qorvy_session.run(qorvy, [f"read_model -i {model}", "go", f"write_countacc_model -n timer -o {acc}"])
    text = open(acc).read() if r.ok and os.path.exists(acc) else ""
    if "enabled__timer_x := x;" not in text or "enabled__counter_t" in text:
        failures.append(f"prefix timer: {text}\n{r.err[-800:]}")
    # List mode: a signed limit; a plain integer is refused.
    lst = os.path.join(tmp, "list.txt")
    with open(lst, "w") as f:
        f.write("SIMPWFF counter_t <= 0sd8_5\n")
    r = qorvy_session.run(qorvy, [f"read_model -i {model}", "flatten_hierarchy", f"_test_hrc_identify_counters -l {lst}"])
    if "Limit value: 5 - Limit width: 8" not in r.out or "Expired expression: counter_t >= 0sd8_5" not in r.out:
        failures.append(f"list mode: {r.out}\n{r.err[-800:]}")
    with open(lst, "w") as f:
        f.write("SIMPWFF counter_t <= 5\n")
    r = qorvy_session.run(qorvy, [f"read_model -i {model}", "flatten_hierarchy", f"_test_hrc_identify_counters -l {lst}"])
    if r.ok or "You specified a counter with an invalid limit type" not in r.err:
        failures.append(f"plain integer limit: ok={r.ok} {r.err[-800:]}")
    # Proper and improper uses (-c): the fixture's uses are proper.
    r = qorvy_session.run(qorvy, [f"read_model -i {model}", "go", "write_countacc_model -c -o " + os.path.join(tmp, "c.smv")])
    if not r.ok or "improperly used" in r.err:
        failures.append(f"proper uses reported: {r.err[-800:]}")
    for extra, what in (("INVAR counter_t = 0ud8_3 | x | !x", "INVAR"), ("TRANS next(go) = (counter_t < 0ud8_4)", "TRANS")):
        bad = os.path.join(tmp, "improper.smv")
        with open(bad, "w") as f:
            f.write(FIXTURE + extra + "\n")
        r = qorvy_session.run(qorvy, [f"read_model -i {bad}", "go", "write_countacc_model -c"])
        if r.ok or "Counter counter_t is improperly used.\n" not in r.err or f"Constraint: \n{what}\n" not in r.err:
            failures.append(f"improper use in {what}: ok={r.ok}\n{r.err[-800:]}")


def random_counter_model(rng):
    """Two instances of a module with one or two counters, whose other
    variables read the counters only through their expiry."""
    width = rng.choice([4, 6, 8])
    lines = ["MODULE Tm(en, other)", f"VAR counter_a : unsigned word[{width}]; b : boolean; s : boolean;"]
    la = rng.randint(2, 9)
    two = rng.random() < 0.5
    lb = rng.randint(2, 12)
    if two:
        lines.append(f"  counter_b : unsigned word[{width + 2}];")
    lines.append("ASSIGN")
    lines += counter("counter_a", width, la, rng.choice(["en", "en & !b", "en | s"]))
    if two:
        lines += counter("counter_b", width + 2, lb, rng.choice(["!en", "b", "s | other"]))
    exp_a = f"counter_a = 0ud{width}_{la}"
    exp_b = f"counter_b = 0ud{width + 2}_{lb}" if two else "FALSE"
    lines.append(f"  init(b) := FALSE; next(b) := {rng.choice(['!b', 'b | ' + exp_a, exp_a + ' xor b', '(' + exp_b + ') | s'])};")
    lines.append(f"  init(s) := FALSE; next(s) := {rng.choice(['s | ' + exp_a, '!s & other', exp_b + ' | (' + exp_a + ')'])};")
    lines += ["MODULE main", "VAR go : boolean; t1 : Tm(go, t2.b); t2 : Tm(!go, t1.s); w : boolean;",
              "ASSIGN init(w) := FALSE; next(w) := w | (t1.b & t2.s);"]
    inv_vars = ["t1.b", "t1.s", "t2.b", "t2.s", "w"]
    return "\n".join(lines) + "\n", inv_vars


def random_inv(rng, names):
    e = rng.choice(names)
    for _ in range(rng.randint(0, 2)):
        e = f"({e} {rng.choice(['|', '->', '&'])} {rng.choice(names + ['!' + n for n in names])})"
    return e


def preservation(qorvy, n, tmp, failures, stats):
    rng = random.Random(10924)
    # A counter that always counts beside a toggling variable: the parity
    # at the expiry edge is fixed, and a big step that did not freeze the
    # toggle would change it.
    parity = "\n".join(["MODULE main", "VAR counter_p : unsigned word[4]; b : boolean; old : boolean; edge : boolean;",
                         "  go : boolean; q : boolean;", "ASSIGN", *counter("counter_p", 4, 6, "TRUE"),
                         "  init(b) := FALSE; next(b) := !b;",
                         "  init(old) := FALSE; next(old) := counter_p = 0ud4_6;",
                         "  init(edge) := FALSE; next(edge) := counter_p = 0ud4_6 & !old;",
                         "  init(q) := FALSE; next(q) := q | (edge & go);"]) + "\n"
    models = [(FIXTURE, ["x", "go"]), (parity, ["b", "old", "edge", "q"])]
    for _ in range(n):
        models.append(random_counter_model(rng))
    for k, (text, inv_vars) in enumerate(models):
        orig = os.path.join(tmp, f"orig{k}.smv")
        with open(orig, "w") as f:
            f.write(text)
        acc, ver = os.path.join(tmp, f"acc{k}.smv"), os.path.join(tmp, f"ver{k}.smv")
        r = qorvy_session.run(qorvy, [f"read_model -i {orig}", "go", f"write_countacc_model -o {acc}",
                                      f"write_countacc_model -v -o {ver}"])
        if not r.ok:
            failures.append(f"model {k}: write_countacc_model failed\n{text}\n{r.err[-1200:]}")
            continue
        atext = open(acc).read()
        if "do_big_step : boolean;" not in atext or "big_step_value : unsigned word[" not in atext:
            failures.append(f"model {k}: no big-step inputs in\n{atext}")
        # Three verification properties per counter, all true.
        r = qorvy_session.run(qorvy, [f"read_model -i {ver}", "go", "check_ctlspec", "check_invar"])
        got = qorvy_session.verdicts(r.out)
        vtext = open(ver).read()
        ncounters = vtext.count("Init_zero_check_for_")
        # Exactly three properties per counter of each module, the model's own gone.
        nprops = len(re.findall(r"^\s*(CTLSPEC|SPEC|LTLSPEC|INVARSPEC|PSLSPEC|COMPUTE)\b", vtext, re.M))
        three = ncounters == vtext.count("Increment_check_for_") == vtext.count("Bound_check_for_") and nprops == 3 * ncounters
        if not r.ok or not got or not all(got) or len(got) % 3 != 0 or ncounters == 0 or not three:
            failures.append(f"model {k}: verification properties {got} ({ncounters} counters)\n{vtext}\n{r.err[-800:]}")
        # Tight invariants: every pair of values of two non-counter variables
        # excluded, so that a state the acceleration added would show.
        invs = [f"!({u} = {'TRUE' if a else 'FALSE'} & {v} = {'TRUE' if b else 'FALSE'})"
                for i, u in enumerate(inv_vars) for v in inv_vars[i + 1:] for a in (0, 1) for b in (0, 1)]
        invs += [random_inv(rng, inv_vars) for _ in range(3)]
        vo = qorvy_session.verdicts(qorvy_session.run(qorvy, [f"read_model -i {orig}", "go"] +
                                                      [f'check_invar -p "{i}"' for i in invs]).out)
        r = qorvy_session.run(qorvy, [f"read_model -i {acc}", "go"] + [f'check_invar -p "{i}"' for i in invs])
        va = qorvy_session.verdicts(r.out)
        if len(vo) != len(invs) or va != vo:
            failures.append(f"model {k}: verdicts original {vo}, accelerated {va} for {invs}\n{atext}\n{r.err[-800:]}")
        stats["invariants"] += len(invs)
        stats["true"] += sum(vo)


def reachable_max(out, name):
    vals = [int(m) for m in re.findall(rf"^\s*{re.escape(name)} = 0ud\d+_(\d+)$", out, re.M)]
    return max(vals) if vals else None


def synthesis(qorvy, tmp, failures):
    model = os.path.join(tmp, "synth.smv")
    with open(model, "w") as f:
        f.write("\n".join([
            "MODULE C", "VAR counter_c : unsigned word[8];", "DEFINE go := counter_c < 0ud8_5;", "ASSIGN",
            *counter("counter_c", 8, 10, "go"),
            "MODULE main", "VAR c1 : unsigned word[6]; y : boolean; m : C;", "ASSIGN",
            *counter("c1", 6, 12, "y"), "  next(y) := !y;"]) + "\n")
    names = os.path.join(tmp, "names.txt")
    with open(names, "w") as f:
        f.write("c1\nm.counter_c\n")
    pairs = os.path.join(tmp, "pairs.txt")
    r = qorvy_session.run(qorvy, [f"read_model -i {model}", "go", f"write_countacc_model -s -p -i {names} -o {pairs}",
                                  "print_reachable_states -v"])
    if not r.ok:
        failures.append(f"synthesis: {r.err[-1200:]}")
        return
    text = open(pairs).read()
    lines = text.splitlines()
    mc, mc1 = reachable_max(r.out, "m.counter_c"), reachable_max(r.out, "c1")
    # The pairs come last first: m.counter_c, then c1.
    want = f"SIMPWFF (m.counter_c <= 0ud8_{mc} & c1 <= 0ud6_{mc1})"
    if len(lines) != 1 or lines[0].replace("(", "").replace(")", "") != want.replace("(", "").replace(")", "") or mc != 5:
        failures.append(f"synthesised pairs {text!r}, reachable maxima m.counter_c {mc}, c1 {mc1}")
    # Read back: the limits of the list are those identified.
    r = qorvy_session.run(qorvy, [f"read_model -i {model}", "flatten_hierarchy", f"_test_hrc_identify_counters -l {pairs}"])
    if "Limit value: 5 - Limit width: 8" not in r.out or f"Limit value: {mc1} - Limit width: 6" not in r.out:
        failures.append(f"list file read back:\n{r.out}\n{r.err[-600:]}")
    acc = os.path.join(tmp, "synth_acc.smv")
    r = qorvy_session.run(qorvy, [f"read_model -i {model}", "go", f"write_countacc_model -s -i {names} -o {acc}"])
    if not r.ok or "counter_c <= 0ud8_5" not in open(acc).read():
        failures.append(f"synthesised acceleration: {r.err[-800:]}")
    # Without -p the model is written: one line "SIMPWFF" only with -p.
    r = qorvy_session.run(qorvy, [f"read_model -i {model}", "go", f"write_countacc_model -s -p -i {names}"])
    if not r.ok or r.out.count("SIMPWFF ") != 1 or "MODULE" in r.out:
        failures.append(f"-s -p on the output stream: {r.out}")


def widths_and_names(qorvy, tmp, failures):
    # An 8-bit counter with limit 200 and a 16-bit one with limit 20: big
    # steps are 16 bits wide and the 8-bit counter's room is extended.
    model = os.path.join(tmp, "widths.smv")
    long_enable = " & ".join(["(go | counter_b < 0ud16_3)"] * 40)
    long_name = "counter_" + "n" * 300
    with open(model, "w") as f:
        f.write("\n".join(["MODULE main", "VAR go : boolean; counter_a : unsigned word[8]; counter_b : unsigned word[16];",
                           f"  {long_name} : unsigned word[4];",
                           "ASSIGN", *counter("counter_a", 8, 200, "go"), *counter("counter_b", 16, 20, long_enable),
                           *counter(long_name, 4, 3, long_enable)]) + "\n")
    acc = os.path.join(tmp, "widths_acc.smv")
    ver = os.path.join(tmp, "widths_ver.smv")
    r = qorvy_session.run(qorvy, [f"read_model -i {model}", "go", f"write_countacc_model -o {acc}", f"write_countacc_model -v -o {ver}"])
    if not r.ok:
        failures.append(f"widths: {r.err[-800:]}")
        return
    text = open(acc).read()
    if "big_step_value : unsigned word[16];" not in text or not re.search(r"extend\(0ud8_200 - counter_a ?, 8\)", text):
        failures.append(f"widths: {text}")
    rr = qorvy_session.run(qorvy, [f"read_model -i {acc}", "go"])
    if not rr.ok:
        failures.append(f"widths: accelerated model not readable: {rr.err[-800:]}")
    vtext = open(ver).read()
    if f"NAME Increment_check_for_{long_name} :=" not in vtext or "NAME Increment_check_for_counter_b :=" not in vtext:
        failures.append(f"long names: {vtext[-2000:]}")
    rr = qorvy_session.run(qorvy, [f"read_model -i {ver}", "go", "check_invar"])
    if not rr.ok or not all(qorvy_session.verdicts(rr.out)):
        failures.append(f"long enabling expression: {rr.err[-800:]}")


def messages(qorvy, tmp, failures):
    fixture = os.path.join(tmp, "fixture.smv")
    none = os.path.join(tmp, "none.smv")
    with open(none, "w") as f:
        f.write("MODULE main\nVAR x : boolean;\nASSIGN next(x) := !x;\n")
    bad = os.path.join(tmp, "bad_list.txt")
    with open(bad, "w") as f:
        f.write("SIMPWFF counter_t <=\n")
    orl = os.path.join(tmp, "or_list.txt")
    with open(orl, "w") as f:
        f.write("SIMPWFF counter_t <= 0ud8_1 | counter_t <= 0ud8_2\n")
    base = [f"read_model -i {fixture}", "go"]
    cases = [
        (base + ["write_countacc_model -p"], False, "Unable to use -p without -s option.\n"),
        (base + ["write_countacc_model -v -V"], False, "Unable to use both -v and -V options.\n"),
        (base + ["write_countacc_model -n a -n b"], False, "A prefix name for the counter has been already set (a)"),
        ([f"read_model -i {none}", "go", "write_countacc_model"], True, "The model does not contain any counter!\n"),
        (base + ["write_countacc_model -i /nonexistent/f"], False, "Unable to open variable file \"/nonexistent/f\".\n"),
        (base + [f"write_countacc_model -l {bad}"], False, "Parsing error: expected a well formed expression.\n"),
        (base + [f"write_countacc_model -l {orl}"], False, "Error while parsing your list, please check your syntax!\n"),
        (base + [f"write_countacc_model -i {bad} -l {bad}"], False,
         "Unable to use both variable list file and variable-limit list file\n"),
        (base + ["write_countacc_model -o /nonexistent/o.smv"], False, "Unable to open file \"/nonexistent/o.smv\".\n"),
        (base + ["write_countacc_model extra"], False, "usage: write_countacc_model [-c] [-h]"),
        ([f"read_model -i {fixture}", "flatten_hierarchy", "write_countacc_model"], False, "build_flat_model"),
        ([f"read_model -i {fixture}", "_test_hrc_identify_counters"], False, "flatten_hierarchy"),
        (["_test_hrc_identify_counters -h"], False, "usage: test_hrc_identify_counters[-c] [-h]"),
    ]
    for cmds, ok, want in cases:
        r = qorvy_session.run(qorvy, cmds)
        if r.ok != ok or want not in r.out + r.err:
            failures.append(f"{cmds[-1]}: ok={r.ok} (want {ok}), missing {want!r}\n{(r.out + r.err)[-800:]}")
    # -V adds the usefulness property, which the accelerated fixture refutes.
    acc = os.path.join(tmp, "useful.smv")
    r = qorvy_session.run(qorvy, base + [f"write_countacc_model -V -o {acc}"])
    rr = qorvy_session.run(qorvy, [f"read_model -i {acc}", "go", "check_ltlspec -P Counter_acceleration_is_useless"])
    if not r.ok or qorvy_session.verdicts(rr.out) != [False]:
        failures.append(f"-V: {rr.out[-800:]}{rr.err[-800:]}")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--models", type=int, default=8)
    a = ap.parse_args()
    tmp = tempfile.mkdtemp()
    atexit.register(shutil.rmtree, tmp, True)
    failures = []
    stats = {"invariants": 0, "true": 0}
    identification(a.qorvy, tmp, failures)
    preservation(a.qorvy, a.models, tmp, failures, stats)
    synthesis(a.qorvy, tmp, failures)
    widths_and_names(a.qorvy, tmp, failures)
    messages(a.qorvy, tmp, failures)
    for f in failures:
        print(f)
    print(f"{a.models} random counter models, {stats['invariants']} invariants ({stats['true']} true): "
          f"{len(failures)} failures")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
