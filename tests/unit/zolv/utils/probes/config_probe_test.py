#!/usr/bin/env python3
"""Checks the solver's configuration texts through zolv_config_probe.

The option table (names, groups, types, defaults, accepted values, help
texts) is read from solver_options.json; expected dumps, help listings and
single-precision values are computed here with the standard library.
Usage: config_probe_test.py PATH-TO-zolv_config_probe
"""
import json
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile

PROBE = sys.argv[1]
HERE = os.path.dirname(os.path.abspath(__file__))
ROWS = json.load(open(os.path.join(HERE, "solver_options.json")))
NAMES = [r["name"] for r in ROWS]
BY_NAME = {r["name"]: r for r in ROWS}
TMP = tempfile.mkdtemp(prefix="zolv_config_")
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


# One probe process answers every load; the others run it directly.
JOBS = subprocess.Popen([PROBE, "--jobs"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)


def run(text, section=None, args=None):
    path = os.path.join(TMP, "c.txt")
    with open(path, "w", newline="") as f:
        f.write(text)
    if args is not None:
        p = subprocess.run([PROBE] + args, capture_output=True, text=True)
        return p.returncode, p.stdout, p.stderr
    JOBS.stdin.write("%s\t%s\n" % (path, section if section is not None else ""))
    JOBS.stdin.flush()
    head = JOBS.stdout.readline()
    assert head.startswith("#job "), head
    rc = int(head[5:])
    body = []
    while True:
        line = JOBS.stdout.readline()
        assert line, "probe ended early"
        if line == "#end\n":
            break
        body.append(line)
    body = "".join(body)
    return (rc, body, "") if rc == 0 else (rc, "", body)


def dump_of(text, section=None):
    rc, out, err = run(text, section)
    if rc != 0:
        raise AssertionError("probe failed on %r: %s" % (text, err))
    lines = out.split("\n")
    assert lines[-1] == ""
    lines = lines[:-1]
    if section:
        assert lines[0] == "[%s]" % section, lines[0]
        lines = lines[1:]
    values = {}
    for line in lines:
        name, sep, value = line.partition(" = ")
        assert sep, line
        values[name] = value
    return lines, values


def f32(text):
    return struct.unpack("f", struct.pack("f", float(text)))[0]


# The dump order: general, debug, printer, preprocessor in registration order;
# DPLL with its two interpolation options before the preprocessor part;
# theory by part: combination, EUF, LA, BV, arrays, FP.
def expected_dump_order():
    gen = [n for n in NAMES if "." not in n]
    pre = lambda p: [n for n in NAMES if n.startswith(p)]
    dpll = pre("dpll.")
    for n in ("dpll.interpolation_mode", "dpll.proof_simplification"):
        dpll.remove(n)
    k = dpll.index("dpll.glucose_learnt_minimization") + 1
    dpll[k:k] = ["dpll.interpolation_mode", "dpll.proof_simplification"]
    comb = [n for n in NAMES if n.startswith("theory.") and n.count(".") == 1]
    return (gen + pre("debug.") + pre("printer.") + pre("preprocessor.") + dpll + comb +
            pre("theory.euf.") + pre("theory.la.") + pre("theory.bv.") + pre("theory.arr.") + pre("theory.fp."))


def default_text(row):
    d, t = row["default"], row["type"]
    if d in ("empty", "one empty name"):
        return ""
    return d


def same_value(row, got, want):
    if row["type"] == "float":
        return f32(got) == f32(want)
    return got == want


# New record under a section name.
lines, values = dump_of("", "sec")
check(len(lines) == 126, "126 entry lines")
check(lines[0] == "verbosity = 0" and lines[1] == "proof_generation = false", "first two lines")
check("debug.log_sections = " in lines, "empty log_sections line")
check([l.partition(" = ")[0] for l in lines] == expected_dump_order(), "dump order")
for r in ROWS:
    check(same_value(r, values[r["name"]], default_text(r)), "default of " + r["name"])
rc, out, _ = run("", None, ["/dev/null", "sec"])
check(rc == 0 and out.startswith("[sec]\nverbosity = 0\n"), "/dev/null sec")

# Sections and priorities.
text = "dpll.restart_strategy = 1\n[act]\ndpll.restart_strategy = 2\n"
check(dump_of(text, "act")[1]["dpll.restart_strategy"] == "2", "active section wins")
text = "[a, b]\nverbosity = 4\n[c]\nverbosity = 5\n"
for sec, want in (("a", "4"), ("b", "4"), ("c", "5")):
    check(dump_of(text, sec)[1]["verbosity"] == want, "header list, section " + sec)
check(dump_of("[default]\nverbosity = 6\n")[1]["verbosity"] == "6", "[default] is unnamed")
check(dump_of("[default, x]\nverbosity = 6\n", "default")[1]["verbosity"] == "6", "section named default")
check(dump_of("  \t verbosity\t=  7 \r\n# verbosity = 9\n\n")[1]["verbosity"] == "7", "trimmed lines, comments")
check(dump_of("debug.api_call_trace_filename = a=b\nverbosity = 3")[1]["debug.api_call_trace_filename"] == "a=b",
      "split at the first =, last line without a line break")

# Further effects.
v = dump_of("interpolation = true\npreprocessor.toplevel_propagation = true\n")[1]
check(v["proof_generation"] == "true" and v["preprocessor.toplevel_propagation"] == "false", "interpolation")
v = dump_of("unsat_core_generation = 2\n")[1]
check(v["dpll.store_tlemmas"] == "true" and v["preprocessor.toplevel_propagation"] == "false", "ucore 2")
v = dump_of("unsat_core_generation = 2\ndpll.store_tlemmas = false\n")[1]
check(v["dpll.store_tlemmas"] == "false", "explicit store_tlemmas wins")
check(dump_of("debug.log_sections = ALL\n")[1]["debug.log_sections"] == "ALL", "ALL")
v = dump_of("theory.fp.bit_blast_mode = 1\ntheory.fp.dpll.restart_initial = 7\n")[1]
check(v["theory.fp.bit_blast_mode"] == "1" and v["theory.bv.bit_blast_mode"] == "0", "fp bit_blast_mode")
check(v["dpll.restart_initial"] == "200" and v["theory.bv.lazydpll.restart_initial"] == "200", "fp dpll")
v = dump_of("dpll.restart_geometric_factor = 0.1\n")[1]["dpll.restart_geometric_factor"]
check(f32(v) == 0.100000001490116119384765625, "0.1 in single precision")

# Errors.
def err_of(text, section=None):
    rc, out, err = run(text, section)
    return rc, err.rstrip("\n")

check(err_of("[\n") == (1, "bad format of configuration file: [, value: "), "lone [")
for bad in ("[a,]",):
    check(err_of(bad + "\n")[1] == "bad format of configuration file: %s, value: " % bad, "header " + bad)
check(err_of("random_seed = 0\n") ==
      (1, "invalid value for option random_seed: random_seed, value: 0"), "random_seed 0")
check(err_of("no_such = 3\n") == (1, "unknown option: no_such, value: 3"), "unknown option")
check(err_of("verbosity = -1\n") == (1, "bad value for option: verbosity, value: -1"), "sign refused")
check(err_of("verbosity = 4294967297\n") == (1, "bad value for option: verbosity, value: 4294967297"),
      "integer beyond 32 bits refused")
check(err_of("[x]\nrandom_seed = 0\n", "y")[0] == 0, "inactive section not applied")

# Help in group order: group titles in order of first use, names byte-wise
# within a group, Boolean style 2.
suffix = {"bool": "=BOOL", "int": "=INT", "int (field: unsigned int)": "=INT", "float": "=FLOAT",
          "string": "=STR", "string (field: list of strings)": "=STR"}
groups = []
for r in ROWS:
    if r["group"] not in groups:
        groups.append(r["group"])
want = ""
for i, g in enumerate(groups):
    if i:
        want += "\n"
    want += g + "\n"
    for r in sorted((r for r in ROWS if r["group"] == g), key=lambda r: r["name"].encode()):
        want += " -%s%s \t%s\n" % (r["name"], suffix[r["type"]], r["help"])
rc, out, _ = run("", None, ["--help", "4", "0"])
check(rc == 0 and out == want, "help in group order")
check(len(groups) == 6, "six groups")
rc, out, _ = run("", None, ["--help", "0", "1"])
lines = out.split("\n")[:-1]
starts = [l for l in lines if l.startswith(" -")]
check([l.split()[0][1:].split("=")[0] for l in starts] == NAMES, "registration order")
d = max(len(n) + len(suffix[BY_NAME[n]["type"]]) for n in NAMES) + 3
# A help text whose first word does not fit the column starts on the next line.
check(all(l[d - 1] == " " and (len(l) == d or l[d] != " ") for l in starts), "aligned first lines")
check(sum(len(l) > d for l in starts) > 100, "most first lines hold text")
check(all(len(l) <= 80 or " " not in l[d:].rstrip() for l in lines), "wrapped within 80 columns")

# Version text.
import re
rc, out, _ = run("", None, ["--version"])
check(re.fullmatch(r"Zolvane5 version [0-9a-f]{12} \([A-Z][a-z]{2} \d{1,2} \d{4} \d\d:\d\d:\d\d, "
                   r"gmp [0-9.]+, gcc \d+\.\d+\.\d+, 64-bit\)\n", out) is not None, "version " + out)

# Round trips: dump, load, fill, dump again.
def round_trip(text, section=None):
    rc, first, err = run(text, section)
    assert rc == 0, err
    rc, second, err = run(first, section)
    check(rc == 0 and second == first, "round trip of %r" % text[:200])
    return first

round_trip("")
round_trip("", "s")
rng = random.Random(20240531)
SAFE = "abcdefghijklmnopqrstuvwxyz0123456789_./-+"


def random_value(r):
    t, acc = r["type"], r["accepted"]
    if t == "bool":
        return rng.choice(["true", "false"])
    if t.startswith("int"):
        if " to " in acc:
            return str(rng.randint(0, int(acc.split(" to ")[1])))
        lo = 1 if acc in ("at least 1", "any but 0") else 0
        return str(rng.choice([lo, rng.randint(lo, 100), rng.randint(lo, 2**31 - 1)]))
    if t == "float":
        top = 1 if acc == "at most 1.0" else 10 ** rng.randint(0, 30)
        x = rng.uniform(0, top)
        return rng.choice(["%.3f" % x, repr(x) if "e" not in repr(x) else "%.6f" % x, "%.20f" % (x / 1e7)])
    if t == "string":
        return "".join(rng.choice(SAFE) for _ in range(rng.randint(0, 12))).strip()
    names = ["".join(rng.choice(SAFE) for _ in range(rng.randint(0, 5))) for _ in range(rng.randint(1, 4))]
    return rng.choice(["ALL", ",".join(names)])


for trial in range(3):
    chosen = rng.sample(ROWS, rng.randint(1, len(ROWS)))
    given = {r["name"]: random_value(r) for r in chosen}
    text = "".join("%s = %s\n" % kv for kv in given.items())
    section = rng.choice([None, "s%d" % trial])
    if section:
        text = "[%s]\n%s" % (section, text)
    first = round_trip(text, section)
    values = dict(l.partition(" = ")[::2] for l in first.split("\n")[1 if section else 0:-1])
    # Options whose fields the effects may override are left out here.
    forced = {"proof_generation", "preprocessor.toplevel_propagation", "dpll.store_tlemmas",
              "theory.arr.enable_nonlinear"}
    for name, value in given.items():
        if name in forced:
            continue
        r = BY_NAME[name]
        want = value.strip()
        check(same_value(r, values[name], want), "%s = %r dumped as %r" % (name, value, values[name]))

JOBS.stdin.close()
JOBS.wait()
shutil.rmtree(TMP, ignore_errors=True)

if failures:
    for f in failures:
        print("FAIL:", f)
    print("%d checks failed" % len(failures))
    sys.exit(1)
print("all configuration checks passed")
