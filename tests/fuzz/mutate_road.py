#!/usr/bin/env python3
"""Whole-road mutation run: token-level mutants of the project's SMV models,
each run through the batch mode of a qorvy binary (a sanitized one finds the
most), flagging what must never happen.

  tests/fuzz/mutate_road.py --qorvy build/san/src/qorvy --count 2000 \
      --seed 1 --jobs 2 --out /tmp/road [--release build/rel/src/qorvy]

Flagged: death by a signal, a sanitizer report, an exit status other than
the documented ones (0, 1, 2, 255), an uncaught exception, a time-out on a
small input. Each flagged input is kept under --out with the command line and
the first lines of its error stream. The run is deterministic for a seed
(the inputs and the command lines; time-outs depend on the machine). Not part
of CI: it takes minutes to hours.
"""

import argparse
import concurrent.futures
import os
import random
import re
import resource
import subprocess
import sys

TOKEN = re.compile(r"--[^\n]*|[A-Za-z_][A-Za-z0-9_$#\-]*|0[us]?[bBoOdDhH][0-9]*_[0-9a-fA-FxXzZ_]+"
                   r"|\d+|:=|\.\.|->|<->|<=|>=|!=|<<|>>|::|\s+|.", re.S)
EXTREME_NUMBERS = ["0", "-1", "1", "2147483647", "2147483648", "-2147483648", "4294967296",
                   "9223372036854775807", "9223372036854775808", "-9223372036854775808",
                   "99999999999999999999999"]
WIDTHS = ["0", "1", "63", "64", "65", "128", "1000", "2147483647", "4294967297"]
KEYWORDS = ["MODULE", "VAR", "IVAR", "FROZENVAR", "DEFINE", "ASSIGN", "INIT", "TRANS", "INVAR",
            "FAIRNESS", "JUSTICE", "COMPASSION", "SPEC", "CTLSPEC", "LTLSPEC", "INVARSPEC",
            "PSLSPEC", "COMPUTE", "CONSTANTS", "ISA", "PRED", "MIRROR", "CONSTRAINT"]
RESERVED = {"init", "next", "mod", "case", "esac", "TRUE", "FALSE", "word", "unsigned", "signed",
            "array", "of", "boolean", "integer", "real", "self", "union", "in", "xor", "xnor",
            "AG", "AF", "AX", "EG", "EF", "EX", "A", "E", "U", "G", "F", "X", "V", "toint", "bool",
            "process", "word1", "extend", "resize", "count", "swconst", "uwconst", "max", "min"}
SECTIONS = ["VAR", "IVAR", "FROZENVAR", "DEFINE", "ASSIGN", "INIT", "TRANS", "INVAR",
            "FAIRNESS", "JUSTICE", "SPEC", "LTLSPEC", "INVARSPEC", "CONSTANTS"]
SANITIZER = re.compile(r"ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:|"
                       r"SUMMARY: UndefinedBehaviorSanitizer|terminate called|"
                       r"uncaught exception|std::bad_alloc|Aborted")
DOCUMENTED = {0, 1, 2, 255}


def tokens(text):
    return TOKEN.findall(text)


def is_ident(t):
    return re.fullmatch(r"[A-Za-z_][A-Za-z0-9_$#\-]*", t) is not None and t not in KEYWORDS and t not in RESERVED


def significant(toks):
    return [i for i, t in enumerate(toks) if not t.isspace() and not t.startswith("--")]


def snippets(rng, names):
    """Whole constructs that stress one stage past the reader."""
    v = rng.choice(names) if names else "x"
    d = rng.choice([10, 300, 3000, 30000])
    w = rng.choice(WIDTHS)
    n = rng.choice(EXTREME_NUMBERS)
    return rng.choice([
        f"VAR zz : 0..{n};",
        f"VAR zz : {n}..{rng.choice(EXTREME_NUMBERS)};",
        f"VAR zz : -2147483648..2147483647;",
        f"VAR zz : unsigned word[{w}]; ASSIGN init(zz) := 0ud{w}_1;",
        f"VAR zz : signed word[{w}]; DEFINE zd := zz << {n};",
        f"VAR zz : unsigned word[8]; DEFINE zd := zz >> {n}; SPEC AG zd = 0ud8_0",
        f"VAR zz : unsigned word[8]; DEFINE zd := zz / 0ud8_0; SPEC AG zd = zz",
        f"VAR zz : 0..3; DEFINE zd := zz / 0; SPEC AG zd = 0",
        f"VAR zz : 0..3; DEFINE zd := zz mod 0; INVARSPEC zd = 0",
        f"VAR zz : {{a, 1, b, -3, {n}}}; ASSIGN next(zz) := case zz = a : 1; TRUE : b; esac;",
        f"DEFINE zd := zd + 1; SPEC AG zd > 0",
        f"DEFINE zd := ze; ze := zd; INVARSPEC zd",
        f"DEFINE zd := {'(' * d}{v}{')' * d};",
        f"INVARSPEC {'(' * d}TRUE{')' * d}",
        f"TRANS {'next(' * min(d, 3000)}{v}{')' * min(d, 3000)} = {v}",
        f"DEFINE zd := {'case TRUE : ' * d}{v}{'; esac' * d};",
        f"DEFINE zd := {' + '.join([v] * d)};",
        f"DEFINE zd := {'!' * d}TRUE; SPEC {'AG ' * min(d, 3000)}zd",
        f"LTLSPEC {'X ' * min(d, 3000)}{v}",
        f"LTLSPEC {'G F ' * min(d, 1000)}{v}",
        f"DEFINE zd := {'.'.join(['q'] * d)};",
        f"VAR zz : array 0..{n} of boolean;",
        f"VAR zz : array {n}..0 of 0..1;",
        f"DEFINE zd := {v}[{n}];",
        f"VAR zz : word[{w}]; ASSIGN next(zz) := zz + 0b{w}_1;",
        f"VAR zz : unsigned word[4]; DEFINE zd := zz[{n}:0]; zf := extend(zz, {n});",
        f"VAR zz : unsigned word[4]; DEFINE zd := resize(zz, {n}); ze := zz :: zz :: zz;",
        f"VAR zz : unsigned word[4]; DEFINE zd := word1({v}) :: unsigned(zz) :: signed(zz);",
        f"VAR zz : 0..3; DEFINE zd := toint(zz) * {n} * {n};",
        f"VAR zz : 0..3; DEFINE zd := zz ? {n} : - {n}; zf := {n} - - {n};",
        f"VAR zz : integer; INVARSPEC zz = {n}",
        f"VAR zz : real; INVARSPEC zz > 0",
        f"VAR zz : {{}};",
        f"VAR zz : 3..1;",
        f"VAR zz : zz;",
        f"VAR zz : process zzm;",
        f"COMPUTE MIN [ {v}, {v} ]",
        f"COMPUTE MAX [ TRUE, {v} ]",
        f"SPEC EBF {n}..{n} {v}",
        f"SPEC ABG 0..{n} {v}",
        f"FAIRNESS {v} COMPASSION ({v}, !{v}) JUSTICE FALSE",
        f"INIT FALSE TRANS FALSE INVARSPEC {v}",
        f"PSLSPEC always {{{v}[*{n}]}}",
        f"PSLSPEC {'always ' * min(d, 2000)}{v}",
        f"INVARSPEC NAME zn := {v}; INVARSPEC NAME zn := !{v};",
        f"VAR zz : unsigned word[{w}]; INVARSPEC zz != 0ud{w}_{n}",
        f"DEFINE zd := {n}{'0' * 40};",
        f"DEFINE zd := 0sd64_{n};",
        f"DEFINE zd := 0ud64_18446744073709551615 + 0ud64_1;",
        f"DEFINE zd := 0sd65_-1;",
        f"DEFINE zd := 0b0_;",
        f"DEFINE zd := 0h{w}_ffffffffffffffffffffffff;",
        f"DEFINE zd := bool({n}); ze := count({', '.join([v] * min(d, 2000))});",
        f"ASSIGN {v} := {v};",
        f"ASSIGN next({v}) := next({v});",
        f"ASSIGN init({v}) := init({v});",
        f"CONSTANTS {', '.join(['zc'] * 50)};",
        f"DEFINE zd := {{ {', '.join(str(i) for i in range(min(d, 5000)))} }};",
        f"DEFINE zd := {v} in {{{n}, - {n}}} union {v};",
    ])


def boundary(rng, toks):
    """A place between two sections, where a whole construct still parses."""
    places = [i for i, t in enumerate(toks) if t in SECTIONS or t == "MODULE"]
    places = [i for i in places if toks[i] != "MODULE" or i > 0]
    return rng.choice(places) if places else None


def mutate(rng, text):
    toks = tokens(text)
    sig = significant(toks)
    names = sorted({t for t in toks if is_ident(t)})
    if rng.random() < 0.5:
        # Constructs only, in places where they parse: the stages past the
        # reader see them.
        for _ in range(rng.choice([1, 1, 2])):
            i = boundary(rng, toks)
            extra = snippets(rng, names)
            if i is None:
                toks.append("\n" + extra + "\n")
            else:
                toks[i] = "\n" + extra + "\n" + toks[i]
        if rng.random() < 0.1:
            toks.append("\nMODULE zzm(p)\nVAR r : zzm(p);\nMODULE zzn\nVAR r : zzo;\n"
                        "MODULE zzo\nVAR r : zzn;\n")
            toks.insert(len(toks) - 1, "\nVAR zr : zzm(TRUE);\nzs : zzn;\n")
        return "".join(toks)
    for _ in range(rng.choice([1, 1, 1, 2, 3, 6])):
        if not sig:
            break
        i = rng.choice(sig)
        kind = rng.randrange(14)
        if kind == 0:
            toks[i] = ""
        elif kind == 1:
            toks[i] = toks[i] + " " + toks[i]
        elif kind == 2:
            j = rng.choice(sig)
            toks[i], toks[j] = toks[j], toks[i]
        elif kind == 3 and names:
            if is_ident(toks[i]):
                toks[i] = rng.choice(names + ["main", "self", "zz", "x" * 5000])
        elif kind == 4:
            nums = [k for k in sig if toks[k].isdigit()]
            if nums:
                toks[rng.choice(nums)] = rng.choice(EXTREME_NUMBERS)
        elif kind == 5:
            ws = [k for k in sig if re.fullmatch(r"0[us]?[bBoOdDhH]\d*_.*", toks[k])]
            if ws:
                k = rng.choice(ws)
                toks[k] = re.sub(r"^(0[us]?[bBoOdDhH])\d*_", lambda m: m.group(1) + rng.choice(WIDTHS) + "_",
                                 toks[k])
        elif kind == 6:
            toks[i] = "\n" + snippets(rng, names) + "\n" + toks[i]
        elif kind == 7:
            toks[i] = "\n" + rng.choice(SECTIONS) + "\n" + toks[i]
        elif kind == 8:
            # A second copy of the model: every module is declared twice.
            toks = toks + ["\n"] + tokens(text)
        elif kind == 9:
            toks = toks + ["\nMODULE zzm(p)\nVAR r : zzm(p);\nMODULE zzn\nVAR r : zzo;\n"
                           "MODULE zzo\nVAR r : zzn;\n"]
            toks[i] = "\nVAR zr : zzm(TRUE);\nzs : zzn;\n" + toks[i]
        elif kind == 10:
            toks[i] = rng.choice(KEYWORDS + ["(", ")", ";", ":", ":=", "..", "{", "}", "[", "]",
                                             "case", "esac", "next", "init", "word", "array"])
        elif kind == 11 and is_ident(toks[i]):
            toks[i] = ".".join([toks[i]] * rng.choice([2, 50, 5000]))
        elif kind == 12:
            d = rng.choice([100, 3000, 50000])
            j = min(len(toks) - 1, i + rng.randrange(1, 6))
            toks[i] = "(" * d + toks[i]
            toks[j] = toks[j] + ")" * d
        elif kind == 13:
            del toks[i:]
            break
        sig = significant(toks)
    return "".join(toks)


def command(rng):
    args = []
    r = rng.randrange(10)
    if r < 3:
        args += ["-bmc", "-bmc_length", rng.choice(["0", "1", "3", "10", "100000", "2147483647",
                                                      "-1", "99999999999"])]
    elif r == 3:
        args += ["-coi"]
    elif r == 4:
        args += ["-dynamic"]
    elif r == 5:
        args += ["-ctt", "-flt"]
    elif r == 6:
        args += ["-df", "-dcx"]
    return args


def huge_range(text):
    """A range is a set of its values: a huge one is a huge model."""
    for lo, hi in re.findall(r"(-?\d+)\s*\.\.\s*(-?\d+)", text):
        if int(hi) - int(lo) > 1 << 20:
            return True
    return False


def limit_memory(megabytes):
    def set_limit():
        resource.setrlimit(resource.RLIMIT_AS, (megabytes << 20, megabytes << 20))
    return set_limit


def run(binary, args, path, timeout, sanitized, memory_mb):
    env = dict(os.environ)
    if sanitized:
        # The sanitizers reserve far more address space than they use: bound
        # the resident size instead of the address space.
        # handle_sigill: a trapping undefined-behaviour check is reported
        # with its stack like the other faults.
        env["ASAN_OPTIONS"] = (f"detect_leaks=1:hard_rss_limit_mb={memory_mb}:"
                               "allocator_may_return_null=0:abort_on_error=0:handle_sigill=1")
        env["UBSAN_OPTIONS"] = "print_stacktrace=1:halt_on_error=1"
        pre = None
    else:
        pre = limit_memory(memory_mb)
    try:
        p = subprocess.run([binary] + args + [path], stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout,
                           env=env, preexec_fn=pre)
    except subprocess.TimeoutExpired:
        return "timeout", ""
    err = p.stderr.decode("utf-8", "replace")
    out = p.stdout.decode("utf-8", "replace")
    if p.returncode < 0:
        return f"signal {-p.returncode}", err
    m = SANITIZER.search(err) or SANITIZER.search(out)
    if m:
        return f"sanitizer ({m.group(0)})", err
    if p.returncode not in DOCUMENTED:
        return f"exit {p.returncode}", err
    return None, err


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--release", help="a second binary run on every flagged input")
    ap.add_argument("--count", type=int, default=500)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--timeout", type=float, default=10.0)
    ap.add_argument("--memory-mb", type=int, default=2048)
    ap.add_argument("--small", type=int, default=20000,
                    help="inputs up to this size that time out are flagged as hangs")
    ap.add_argument("--out", required=True)
    ap.add_argument("models", nargs="*")
    a = ap.parse_args()
    top = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    models = a.models or sorted(
        os.path.join(d, f) for base in ("tests/regress", "examples")
        for d, _, fs in os.walk(os.path.join(top, base)) for f in fs if f.endswith(".smv"))
    texts = [open(m, encoding="utf-8", errors="replace").read() for m in models]
    os.makedirs(a.out, exist_ok=True)
    rng = random.Random(a.seed)
    cases = []
    for n in range(a.count):
        k = rng.randrange(len(models))
        cases.append((n, models[k], mutate(rng, texts[k]), command(rng)))

    def one(case):
        n, origin, text, args = case
        path = os.path.join(a.out, f"m{n:06d}.smv")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        why, err = run(a.qorvy, args, path, a.timeout, True, a.memory_mb)
        read = "syntax error" not in err and "Parser error" not in err
        if why == "timeout" and (len(text) > a.small or huge_range(text)):
            why = None
        rwhy = None
        if why is not None and a.release:
            # A release run three times as long tells a hang from the
            # sanitizers' slowness.
            rwhy, _ = run(a.release, args, path, 3 * a.timeout, False, a.memory_mb)
            if why == "timeout" and rwhy is None:
                why = None
        if why is None:
            os.remove(path)
            return None, read
        line = f"{path}: {why}: {' '.join(args)} (from {os.path.relpath(origin, top)})"
        if a.release:
            line += f"; release: {rwhy or 'fine'}"
        with open(path + ".err", "w", encoding="utf-8") as f:
            lines = err.splitlines()
            keep = lines if len(lines) <= 80 else lines[:40] + ["..."] + lines[-40:]
            f.write(" ".join(args) + "\n" + "\n".join(keep) + "\n")
        return line, read

    flagged = read = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool, \
            open(os.path.join(a.out, "flagged.txt"), "a", encoding="utf-8") as log:
        for line, past_reader in pool.map(one, cases):
            read += past_reader
            if line:
                flagged += 1
                print(line, flush=True)
                log.write(line + "\n")
                log.flush()
    print(f"{a.count} inputs, {read} past the reader, {flagged} flagged")
    return 1 if flagged else 0


if __name__ == "__main__":
    sys.exit(main())
