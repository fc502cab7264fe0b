#!/usr/bin/env python3
"""The writer, inspection, expression, BDD-package and composite commands end
to end on the real binary.

Each step runs one command line inside its own "source" file, so that the
shell says "aborting" exactly when the command returned non-zero; markers
echoed on both streams cut the output into one piece per step. Written
models are read back by fresh batch runs and must give the verdicts of the
original; print_formula's model counts are checked against a brute-force
count over the fixture's states.
"""
import itertools
import os
import random
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "commands")
PROPS = os.path.join(FIXTURES, "props.smv")
VERDICT = re.compile(r"^-- (specification|invariant|the result of) (.*?)\s+is (\S+)\s*$", re.M)

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL: " + what)


class Session:
    """One interactive run of a list of steps."""

    def __init__(self, qorvy, workdir, args=(), env=None):
        self.qorvy, self.dir, self.args, self.env = qorvy, workdir, list(args), env
        self.steps = []

    def add(self, line):
        self.steps.append(line)
        return len(self.steps) - 1

    def run(self):
        lines = []
        for i, step in enumerate(self.steps):
            name = os.path.join(self.dir, "step%d.txt" % i)
            with open(name, "w") as f:
                f.write(step + "\n")
            lines += ["echo @@%d" % i, "echo -2 @@%d" % i, "source %s" % name]
        lines += ["echo @@end", "echo -2 @@end", "quit"]
        proc = subprocess.run([self.qorvy, "-int", "-quiet", *self.args], input="\n".join(lines) + "\n",
                              capture_output=True, text=True, timeout=300, cwd=self.dir, env=self.env)
        self.code = proc.returncode
        self.out = self._split(proc.stdout)
        self.err = self._split(proc.stderr)

    def _split(self, text):
        pieces = {}
        marks = list(re.finditer(r"^(?:qorvy > )*@@(\w+) ?\n", text, re.M))
        for k, m in enumerate(marks):
            end = marks[k + 1].start() if k + 1 < len(marks) else len(text)
            pieces[m.group(1)] = text[m.end():end].replace("qorvy > ", "")
        return pieces

    def rc(self, i):
        return 1 if "aborting 'source" in self.err.get(str(i), "") else 0

    def o(self, i):
        return self.out.get(str(i), "")

    def e(self, i):
        # The shell's own abort line is not the command's.
        return re.sub(r"aborting 'source [^']*'\n", "", self.err.get(str(i), ""))


def expect(s, i, rc=None, out=(), err=(), out_not=(), err_not=()):
    what = "step %d (%s)" % (i, s.steps[i])
    if rc is not None:
        check(s.rc(i) == rc, "%s: result %d, expected %d; error stream:\n%s" % (what, s.rc(i), rc, s.e(i)))
    for t in out:
        check(t in s.o(i), "%s: output lacks %r; output:\n%s" % (what, t, s.o(i)))
    for t in err:
        check(t in s.e(i), "%s: error stream lacks %r; error stream:\n%s" % (what, t, s.e(i)))
    for t in out_not:
        check(t not in s.o(i), "%s: output has %r" % (what, t))
    for t in err_not:
        check(t not in s.e(i), "%s: error stream has %r" % (what, t))


def verdicts(qorvy, model, args=()):
    proc = subprocess.run([qorvy, "-quiet", *args, model], capture_output=True, text=True, timeout=300)
    if proc.returncode != 0:
        raise RuntimeError("%s: batch run failed (%d)\n%s" % (model, proc.returncode, proc.stderr[-2000:]))
    return [(m.group(2), m.group(3)) for m in VERDICT.finditer(proc.stdout)]


WRITE_ORDER_USAGE = ("usage: write_order [-h] | [-b] [(-o | -f) <file>]\n   -h \t\tPrints the command usage.\n"
                     "   -b \t\tDumps bits of scalar variables instead of the single \n")
COI_USAGE = "usage: write_coi_model [-h] [-o filename] [-n \"index\" | -p \"expr\"| -P \"name\"]"
FLAT_HINT = "The hierarchy must be flattened before. Use the \"flatten_hierarchy\" command.\n"


def stage_and_writer_messages(qorvy, tmp):
    s = Session(qorvy, tmp)
    kept = os.path.join(tmp, "kept.smv")
    with open(kept, "w") as f:
        f.write("precious\n")
    st_none = s.add("get_internal_status")
    fo_early = s.add("write_flat_model -o kept.smv")
    bo_early = s.add("write_boolean_model -o kept.smv")
    udg_early = s.add("write_flat_model_udg -o kept.smv")
    sd_early = s.add("show_dependencies -e c")
    pm_none = s.add("process_model")
    read = s.add("read_model -i %s" % PROPS)
    st_read = s.add("get_internal_status")
    hd_early = s.add("hrc_dump_model -f smv")
    s.add("flatten_hierarchy")
    st_flat = s.add("get_internal_status")
    hd_nof = s.add("hrc_dump_model")
    hd_xml = s.add("hrc_dump_model -f XML -o kept.smv")
    hw_z = s.add("hrc_write_model -z -o hw.smv")
    hw_word = s.add("hrc_write_model extra")
    hd_smv = s.add("hrc_dump_model -f smv -o hd.smv")
    coi_p = s.add('write_coi_model -p "AG c < 8"')
    coi_cg = s.add("write_coi_model -C -g")
    coi_nc = s.add("write_coi_model -n 0 -c")
    coi_cn = s.add("write_coi_model -c -n 0")
    coi_P = s.add("write_coi_model -P nosuch")
    coi_n9 = s.add("write_coi_model -n 99")
    coi_all = s.add("write_coi_model -o cone")
    coi_C = s.add("write_coi_model -C")
    coi_g = s.add("write_coi_model -g -i -o global.smv")
    coi_one = s.add("write_coi_model -n 1 -o one.smv")
    coi_pc = s.add('write_coi_model -p "AG (b | !b)" -c -C')
    sv_tV = s.add("show_vars -t -V")
    sv_Vt = s.add("show_vars -V -t")
    sv_om = s.add("show_vars -o f -m")
    sv_s = s.add("show_vars -s -V")
    sv_all = s.add("show_vars -V")
    sd_neg = s.add("show_dependencies -k -1 -e c")
    sd_k0 = s.add("show_dependencies -k 0 -e \"next(c) = c\"")
    sd_ok = s.add("show_dependencies -e d")
    sd_parse = s.add("show_dependencies -e \"c = \"")
    fo = s.add("write_flat_model -o flat.smv")
    wo_usage = s.add("write_order -o a -f b")
    wo_early = s.add("write_order -o order1.txt")
    fs_early = s.add("print_fsm_stats")
    cc_early = s.add("clean_sexp2bdd_cache")
    s.add("encode_variables")
    st_enc = s.add("get_internal_status")
    cc = s.add("clean_sexp2bdd_cache")
    cc_word = s.add("clean_sexp2bdd_cache x")
    wo = s.add("write_order -o order1.txt")
    pf_nomodel = s.add("print_formula c = 1")
    s.add("build_model")
    st_built = s.add("get_internal_status")
    s.add("build_boolean_model")
    bo = s.add("write_boolean_model -o bool.smv")
    udg = s.add("write_flat_model_udg -o flat.udg")
    fs = s.add("print_fsm_stats -o stats.txt -p")
    fs_om = s.add("print_fsm_stats -o x -m")
    ci = s.add("print_clusterinfo -h")
    iw = s.add("print_iwls95options")
    go_done = s.add("go -f")
    s.run()

    expect(s, st_none, 0, err=["The internal status is: -1\n"])
    for i in (fo_early, bo_early, udg_early):
        expect(s, i, 1)
    with open(kept) as f:
        check(f.read() == "precious\n", "a refused writer changed an existing file")
    expect(s, sd_early, 1, err=["A model must be read before"])
    expect(s, pm_none, 1, err=["Input file is (null). You must set the input file before.\n"])
    expect(s, read, 0)
    expect(s, st_read, 0, err=["The internal status is: 0\n"])
    expect(s, hd_early, 1, out=["The HRC structure was not built, use command flatten_hierarchy\n"])
    expect(s, st_flat, 0, err=["The internal status is: 1\n"])
    expect(s, hd_nof, 1, out=["Dump format not specified!\n"], err=["usage: hrc_dump_model [-h]  -f format"])
    expect(s, hd_xml, 1, err=["Invalid format 'XML'\n", "Valid formats are: debug, smv, xml\n"])
    expect(s, hw_z, 0, err=["Warning: hrc_write_model has been deprecated in favor of hrc_dump_model -f smv\n"])
    check(os.path.getsize(os.path.join(tmp, "hw.smv")) > 0, "hrc_write_model -z wrote nothing")
    expect(s, hw_word, 1, err=["usage: hrc_write_model [-h] [-o filename] [-d]\n"])
    expect(s, hd_smv, 0)
    expect(s, coi_p, 1, err=["No property type specified. Use one of the -l, -i, -s, -c or -q options\n" +
                             COI_USAGE])
    for i in (coi_cg, coi_nc, coi_cn):
        expect(s, i, 1, err=[COI_USAGE])
    expect(s, coi_P, 1, err=["No property named \"nosuch\"\n"], err_not=[COI_USAGE])
    expect(s, coi_n9, 1, err_not=[COI_USAGE])
    expect(s, coi_all, 0)
    expect(s, coi_C, 0, out=["Properties\n", "share COI:\n"])
    expect(s, coi_g, 0)
    expect(s, coi_one, 0)
    expect(s, coi_pc, 0, out=["Property AG (b | !b) has COI:\n"])
    expect(s, sv_tV, 1, err=["-V is incompatible with options -t or -D.\n"], err_not=["usage:"])
    expect(s, sv_Vt, 1, err=["-t is incompatible with options -V or -D.\n"], err_not=["usage:"])
    expect(s, sv_om, 1, out=["Output to file: f\n"], err=["usage: show_vars"])
    check(not os.path.exists(os.path.join(tmp, "f")), "show_vars -o f -m created f")
    expect(s, sv_s, 0, out=["c : {0, 1, 2, 3, 4, 5, 6, 7}\n", "b : boolean\n", "d : {0, 1, 2, 3}\n"])
    expect(s, sv_all, 0, out=["c : {0, 1, 2, 3, 4, 5, 6, 7}\n"])
    expect(s, sd_neg, 1, err=["Error: '-1' is not a valid fixpoint\nshow_dependencies [-h] [-k bound] -e <next_expr>\n"])
    expect(s, sd_k0, 0, err=["{c}\n"])
    expect(s, sd_ok, 0, err=["{d}\n"])
    expect(s, sd_parse, 1, err=["Parsing error: expected an next expression.\n"])
    expect(s, fo, 0)
    expect(s, wo_usage, 1, err=[WRITE_ORDER_USAGE])
    expect(s, wo_early, 1)
    expect(s, fs_early, 1)
    expect(s, cc_early, 1, err=["ERROR: BDD encoding has to be created before. Use \"encode_variables\" command.\n\n"
                                "usage: clean_sexp2bdd_cache [-h]\n"])
    expect(s, st_enc, 0, err=["The internal status is: 2\n"])
    expect(s, cc, 0)
    expect(s, cc_word, 1, err=["usage: clean_sexp2bdd_cache [-h]\n"])
    expect(s, wo, 0)
    expect(s, pf_nomodel, 1)
    expect(s, st_built, 0, err_not=["internal status"])
    expect(s, bo, 0)
    expect(s, udg, 0)
    expect(s, fs, 0)
    with open(os.path.join(tmp, "stats.txt")) as f:
        stats = f.read()
    check("Statistics on BDD FSM machine." in stats and "FSM consists of the following Predicates:" in stats,
          "print_fsm_stats -o -p wrote:\n" + stats)
    expect(s, fs_om, 1, err=["usage: print_fsm_stats [-h] [-m] [-o file] [-p]\n"])
    banner = ("----------------------------------------------------------------------\n"
              "--             Deprecated in 2.4: use 'print_fsm_stats'             --\n"
              "----------------------------------------------------------------------\n")
    expect(s, ci, 1, err=[banner + "usage: print_fsm_stats [-h] [-m] [-o file] [-p]\n",
                          "   -o file\tWrites the output to \"file\".\n" + banner])
    expect(s, iw, 0, out=["Printing cluster options:\n"])
    expect(s, go_done, 0, out_not=["model"], err_not=["model"])

    # The written models give the original's verdicts.
    original = verdicts(qorvy, PROPS)
    check(len(original) == 9, "the fixture gave %d verdicts" % len(original))
    # The writers keep PSL properties as comments only.
    without_psl = [(t, v) for t, v in original if not t.startswith("always")]
    for name, want in (("flat.smv", without_psl), ("bool.smv", without_psl), ("hd.smv", original),
                       ("hw.smv", original)):
        got = verdicts(qorvy, os.path.join(tmp, name))
        check([v for _, v in got] == [v for _, v in want], "%s: verdicts %s, original %s" % (name, got, want))
    by_text = dict(original)
    cones = sorted(f for f in os.listdir(tmp) if f.startswith("cone."))
    # Three cones: {c}, {d} and {b}.
    check(cones == ["cone.0", "cone.1", "cone.2"], "cone files: %s" % cones)
    seen = 0
    for name in cones + ["one.smv", "global.smv"]:
        for text, v in verdicts(qorvy, os.path.join(tmp, name)):
            seen += 1
            check(by_text.get(text) == v, "%s: %s is %s, originally %s" % (name, text, v, by_text.get(text)))
    check(seen == 8 + 1 + 3, "the cone models hold %d checked properties" % seen)

    # The batch options -ofm and -obm write the same models through the
    # commands.
    batch_flat, batch_bool = os.path.join(tmp, "ofm.smv"), os.path.join(tmp, "obm.smv")
    check(verdicts(qorvy, PROPS, ["-ofm", batch_flat, "-obm", batch_bool]) == original, "-ofm -obm changed verdicts")
    for name in (batch_flat, batch_bool):
        got = verdicts(qorvy, name)
        check([v for _, v in got] == [v for _, v in without_psl], "%s: verdicts %s" % (name, got))

    # write_order read back gives the same order.
    s2 = Session(qorvy, tmp)
    s2.add("read_model -i %s" % PROPS)
    s2.add("flatten_hierarchy")
    s2.add("encode_variables -i order1.txt")
    w2 = s2.add("write_order -o order2.txt")
    s2.run()
    expect(s2, w2, 0)
    with open(os.path.join(tmp, "order1.txt")) as a, open(os.path.join(tmp, "order2.txt")) as b:
        check(a.read() == b.read(), "the order read back differs")


def expressions_and_bdd_package(qorvy, tmp):
    s = Session(qorvy, tmp)
    s.add("read_model -i %s" % PROPS)
    s.add("go")
    dv_foo = s.add("dynamic_var_ordering -e foo")
    dv_two = s.add("dynamic_var_ordering -e sift -d")
    dv_d1 = s.add("dynamic_var_ordering -d")
    dv_d2 = s.add("dynamic_var_ordering -d")
    dv_e = s.add("dynamic_var_ordering -e sift")
    dv_show = s.add("dynamic_var_ordering")
    dv_lin = s.add("dynamic_var_ordering -f linear")
    dv_same = s.add("dynamic_var_ordering -e same")
    s.add("dynamic_var_ordering -d")
    de_svg = s.add("dump_expr -e c -f svg")
    de_dot = s.add("dump_expr -e \"c = 1\" -f DOT -o e.dot")
    de_z = s.add("dump_expr -z")
    de_noe = s.add("dump_expr -f dot")
    de_nof = s.add("dump_expr -e c")
    pf_vf = s.add("print_formula -v -f c")
    pf_none = s.add("print_formula")
    pf_parse = s.add("print_formula \"c = \"")
    pf_pred = s.add("print_formula c")
    pf_two = s.add("print_formula b c")
    sb = s.add("set_bdd_parameters x")
    pb = s.add("print_bdd_stats")
    # Random predicates over the fixture's state: counted by the BDDs and
    # by enumeration of the 8 * 2 * 4 states.
    rng = random.Random(35)
    formulas = []
    for _ in range(12):
        formulas.append(random_formula(rng, 3))
    counts = [s.add("print_formula \"%s\"" % f) for f, _ in formulas]
    s.run()

    expect(s, dv_foo, 1, err=["unknown method: foo\nusage: dynamic_var_ordering"])
    expect(s, dv_two, 1, err=["Only one of -d, -f, -e is allowed.\n"])
    expect(s, dv_d1, 0)
    expect(s, dv_d2, 0, out=["Dynamic variable ordering is already disabled.\n"])
    expect(s, dv_e, 0)
    expect(s, dv_show, 0, out=["Dynamic variable ordering is enabled with method: \"sift\".\n"])
    expect(s, dv_lin, 1, err=["linear reordering methods are not available"], out_not=["forced"])
    expect(s, dv_same, 0)
    expect(s, de_svg, 1, err=["Invalid format. Valid formats are: 'dot' 'davinci' \n"])
    expect(s, de_dot, 0)
    with open(os.path.join(tmp, "e.dot")) as f:
        check(f.read().startswith("digraph"), "dump_expr -f DOT wrote no dot graph")
    expect(s, de_z, 1, err_not=["usage: dump_expr"])
    expect(s, de_noe, 1, err=["No expression given.\n"])
    expect(s, de_nof, 1, err=["No format was specified.\n"])
    expect(s, pf_vf, 1, err=["usage: print_formula [-h] | [-v] | [-f] <expr>\n"])
    expect(s, pf_none, 1, err=["No expression given.\n\nusage: print_formula"])
    expect(s, pf_parse, 1, err=["Parsing error: expected an expression.\n"])
    expect(s, pf_pred, 1, err=["expression is not a predicate.\n"])
    # One expression: a stray word after it is refused, not dropped.
    expect(s, pf_two, 1, err=["usage: print_formula [-h] | [-v] | [-f] <expr>\n"])
    expect(s, sb, 0)
    expect(s, pb, 0)
    for (f, py), i in zip(formulas, counts):
        want = sum(1 for c, b, d in itertools.product(range(8), (False, True), range(4))
                   if eval(py, {}, {"c": c, "b": b, "d": d}))
        m = re.search(r"formula models: (\S+) \(2\^(\S+)\)", s.o(i))
        check(m is not None and float(m.group(1)) == want,
              "print_formula %s: %s, expected %d" % (f, m.group(0) if m else s.o(i) + s.e(i), want))


def random_formula(rng, depth):
    """A predicate in the model's syntax and the same one in Python."""
    if depth == 0 or rng.random() < 0.3:
        k = rng.randrange(8)
        return rng.choice([("c = %d" % k, "c == %d" % k), ("c < %d" % k, "c < %d" % k), ("b", "b"),
                           ("d = %d" % (k % 4), "d == %d" % (k % 4)), ("c mod 2 = 1", "c % 2 == 1")])
    op = rng.choice(["&", "|", "->", "!", "xor"])
    left = random_formula(rng, depth - 1)
    if op == "!":
        return "!(%s)" % left[0], "(not (%s))" % left[1]
    right = random_formula(rng, depth - 1)
    py = {"&": "and", "|": "or", "->": "<=", "xor": "!="}[op]
    if op in ("->", "xor"):
        return "((%s) %s (%s))" % (left[0], op, right[0]), "(bool(%s) %s bool(%s))" % (left[1], py, right[1])
    return "((%s) %s (%s))" % (left[0], op, right[0]), "((%s) %s (%s))" % (left[1], py, right[1])


def composite(qorvy, tmp, have_bmc):
    s = Session(qorvy, tmp)
    s.add("set use_coi_size_sorting 0")
    pm_m = s.add("process_model -m fast -i %s" % PROPS)
    pm_word = s.add("process_model x")
    pm = s.add("process_model -r -i %s" % PROPS)
    go = s.add("go")
    s.add("reset")
    s.add("read_model -i %s" % PROPS)
    gob = s.add("go_bmc")
    st = s.add("get_internal_status")
    s.run()
    expect(s, pm_m, 1, err=["The only possible values for \"-m\" option are:\n\t"])
    expect(s, pm_word, 1, err=["usage: process_model [-r] [-h] [-i model-file] [-m method]\n"])
    expect(s, pm, 0, out=["-- specification AG c != 7  is false", "-- invariant d < 1  is true",
                          "\n========= starting reordering ============\n",
                          "\n========= after reordering ============\n"])
    out = s.o(pm)
    check(out.find("invariant d < 1") < out.find("starting reordering"), "the reordering ran before the checks")
    got = [(m.group(2), m.group(3)) for m in VERDICT.finditer(out)]
    check(got == verdicts(qorvy, PROPS), "process_model verdicts %s differ from the batch run" % got)
    expect(s, go, 0, out_not=["model"], err_not=["model"])
    if have_bmc:
        expect(s, gob, 0)
    else:
        print("note: bmc_setup is not in this build; go_bmc stops there")
        expect(s, gob, 1, err=["bmc_setup"])
    expect(s, st, 0, err_not=["The internal status is: 0", "The internal status is: 1", "-1"])


def whole_shell(qorvy, tmp, have_bmc, have_sim):
    """One interactive run through the stages, the checks, traces, the
    Boolean machine, the property listing, a writer and a reset: no command
    is unknown and the verdicts are the batch run's."""
    steps = ["read_model -i %s" % PROPS, "flatten_hierarchy", "encode_variables", "build_model", "check_ctlspec",
             "check_ltlspec", "check_invar", "check_pslspec", "show_traces"]
    if have_sim:
        steps += ["pick_state", "simulate -k 3"]
    steps += ["build_boolean_model"]
    if have_bmc:
        steps += ["bmc_setup", "check_ltlspec_bmc", "check_invar_bmc"]
    steps += ["show_property", "write_flat_model -o shell_flat.smv", "reset", "read_model -i %s" % PROPS]
    s = Session(qorvy, tmp)
    s.add("set use_coi_size_sorting 0")
    ids = [s.add(x) for x in steps]
    s.run()
    check(s.code == 0, "the shell run ended with %d" % s.code)
    for i in ids:
        expect(s, i, 0, err_not=["unknown command"])
    got = {}
    for i in ids[4:8]:
        for m in VERDICT.finditer(s.o(i)):
            got[m.group(2)] = m.group(3)
    want = dict((t, v) for t, v in verdicts(qorvy, PROPS) if not t.startswith("MIN"))
    check(got == want, "shell verdicts %s, batch %s" % (got, want))
    check(len(verdicts(qorvy, os.path.join(tmp, "shell_flat.smv"))) == 8, "the flat model of the shell run")


def main():
    qorvy = sys.argv[1]
    have_bmc = "unknown command" not in subprocess.run([qorvy, "-int", "-quiet"], input="bmc_setup -h\nquit\n",
                                                       capture_output=True, text=True).stderr
    with tempfile.TemporaryDirectory() as tmp:
        for fn in (stage_and_writer_messages, expressions_and_bdd_package):
            d = os.path.join(tmp, fn.__name__)
            os.mkdir(d)
            fn(qorvy, d)
        d = os.path.join(tmp, "composite")
        os.mkdir(d)
        composite(qorvy, d, have_bmc)
        have_sim = "unknown command" not in subprocess.run([qorvy, "-int", "-quiet"], input="simulate -h\nquit\n",
                                                           capture_output=True, text=True).stderr
        if not have_sim:
            print("note: the simulation commands are not in this build; the shell run skips them")
        d = os.path.join(tmp, "whole_shell")
        os.mkdir(d)
        whole_shell(qorvy, d, have_bmc, have_sim)
    if failures:
        print("%d failures" % len(failures))
        return 1
    print("all passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
