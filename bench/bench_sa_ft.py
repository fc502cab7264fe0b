#!/usr/bin/env python3
"""compute_fault_tree on k-out-of-n redundancy models, plain and with
sa_ft_layering, side by side with the same method written over BuDDy
(bench/sa_ft_buddy.cpp: reachability, abstraction of the non-failure
variables, minimal elements by one relational step).

Each of n channels has a latched failure mode, a 2-bit counter that runs
while the channel works, and the event is "fewer than k channels work".
"method s" times compute_fault_tree alone (the part the BuDDy program
does), "-t -p s" with the tree, its probability and the files. With
--bmc the SAT routes run on the same model with -k at its diameter
(computed here by breadth-first search; it does not grow with n):
compute_fault_tree_bmc, _bmc_inc, _sbmc_inc -c and _bmc_inc_bdd (under
sa_ft_layering), each checked against the closed form, with the ratios
sbmc/BDD and bmc/bmc_inc. With --zolv the SMT route,
compute_fault_tree_zolv_bmc at the same -k after go and go_zolv, runs
beside compute_fault_tree_bmc_inc and the BDD route (ratio zolv/bmc_inc),
and again on the integer variant (counters declared integer, wrapping by
a case), where only the SMT route can run. With --param the parametric
routes, compute_fault_tree_param (IC3 over the AIGER encoding, after go_bmc) and the
same with -i (SMT IC3), each with -t -p and checked against the closed
form, with their ratios to the BDD route (-t -p). The minimal cut sets are all sets of n-k+1 failures, C(n, n-k+1) of them,
and the event's probability is sum_{j<k} C(n,j) (1-p)^j p^(n-j). A wrong
count or probability fails the run (exit status 1).

  bench_sa_ft.py --qorvy RELEASE_BINARY [--sizes 8,12,16,20] [--gap 2] [--bmc] [--zolv] [--param]
                 [--repeat 5] [--icount]

Times are CPU seconds (user + system) of the qorvy process, less those of
read_model and go alone, the best of --repeat runs; the BuDDy program
reports its own CPU time of the method (best of as many runs). On this
shared machine single CPU times vary by half and more, so --icount also
counts instructions with valgrind's callgrind: the qorvy run less
read_model and go (and go_bmc for the SAT routes), and the BuDDy program's
method alone. Figures at load 22-35, before -> after this round of work:

                          n = 12                  n = 16
  -t -p instructions      39.7M -> 17.4M          92.2M -> 34.4M
    / BuDDy (4.8M, 7.4M)  8.3x -> 3.6x            12.4x -> 4.6x
  -t -p CPU / BuDDy       3.3x -> 0.9-2.2x        3.7-4.2x -> 1.4-2.3x
  layering / plain        1.10 -> 1.17 (instr.)   1.06 -> 1.13 (instr.)
  bmc / bmc_inc           2.48 -> 2.56 (instr.)   2.56 -> 2.61 (instr.)
  sbmc_inc -c             572.5M -> 526.8M        2283.4M -> 2021.8M

The -t -p route lost the task-file lookups per failure variable and per
gate, per-variable cofactors for reading minterms, a second listing of the
minimal configurations, parsing and encoding each basic event again for the
probability, two BDD reshuffles' collections and interaction matrices (the
monitors are moved by their tables alone), and formatted prints per field
in the writers. sbmc_inc -c no longer commits its translation variables to
the BDD encoding. What is left of sbmc_inc -c against the BDD route (30x by
instructions at n = 12, the BDD route having become twice as fast) is the
SAT solver (a third, most of it the subsumption pass before each call),
building and printing the 220 traces (37 %) and the CNF of the unrolling
(15 %): none of these is overhead that can go without changing the search
or the printed traces.

A later round (instructions, -t -p less read_model and go, BuDDy's method
alone): n = 12 16.2M -> 13.4M (3.41x -> 2.82x BuDDy), n = 16 31.7M -> 23.9M
(4.26x -> 3.22x); layering / plain 1.14 -> 1.14 at n = 16. The tree shares
one leaf per basic event among its gates (its probability and listing read
each once), gate probabilities are printed without a formatted print each,
the cut sets' active failures are read once for the listing and the tree,
and layering widens only what each layer adds. What is left at n = 16 (of
23.9M): the monitors' layer, order and machine (4.7M), reachability (5.2M;
BuDDy's whole method is 7.4M), enumerating the 560 minimal cut sets as
minterms (2.0M), the tree's BDD and gate probabilities (3.1M) and the three
files (2.9M). With --gap 4 the cut sets grow to 10^4-10^5: appending to and
walking the tree's child lists took time linear in the list each, so -t -p
took (CPU s, method alone 0.03-0.26 s) 0.21 / 1.87 / 20.2 s at n = 18 / 22 /
26 (8568 / 26334 / 65780 cut sets), and takes 0.06 / 0.28 / 0.84 s.

A third round: the BDD permutation (the renaming after each image step)
memoises in a flat table per pass, keeps nodes below the deepest moved
variable and builds the node directly where the renaming keeps the order:
1.23M -> 0.74M of the command at n = 16 (BuDDy's bdd_replace 0.36M in its
whole program). -t -p instructions n = 12 / 16 / 20: 13.4M / 23.8M / 39.9M
-> 13.0M / 23.2M / 39.0M (2.81x / 3.20x / 3.76x -> 2.72x / 3.12x / 3.68x
BuDDy). A persistent cache of renamings across calls (as BuDDy keeps) was
tried and gave 0.07M more: the images of a fixpoint share little.

A fourth round, -t -p instructions n = 12 / 16 / 20: 13.0M / 23.2M / 39.0M
-> 11.0M / 16.9M / 25.1M (2.72x / 3.12x / 3.68x -> 2.30x / 2.28x / 2.37x
BuDDy; layering / plain 1.14 -> 1.20 at n = 16, the layered part being
unchanged). The listing without traces reads each minimal configuration's
TRUE variables off the path walk and builds no minterm, the tree's top
function is the monotone closure of the minimal configurations (one
disjunction per node of their set instead of one per cut set), a cut set's
gate takes its probability as the product without building its cube,
ft_order compares rank keys, the writers copy each basic event's line and
append into a plain buffer, and tree nodes come from blocks. What is left
at n = 16 (16.9M): the monitors' layer, order and machine (4.6M), the
reachability (4.9M), the event's BDD, failure cubes and abstraction (1.8M),
the listing (1.3M), the tree and its order (1.05M), the minimisation
(0.45M), the probabilities (0.4M) and the files (1.45M).

A fifth round, -t -p instructions n = 12 / 16 / 20: 11.0M / 16.9M / 25.1M
-> 10.8M / 16.7M / 24.8M (2.30x / 2.28x / 2.37x -> 2.27x / 2.25x / 2.34x
BuDDy); layering / plain 1.21 / 1.20 / 1.18 -> 1.16 / 1.14 / 1.12 (layered
13.3M / 20.2M / 29.5M -> 12.5M / 19.0M / 27.8M). The layered search masks
the event once, abstracts each layer's event states in one and-abstract,
takes the new states from the image alone (it is within the constraints
already) and prunes the frontier only once something is widened; widening
a single failure variable is one abstraction and one if-then-else. The
plain route conjoins the reached states and abstracts them in one pass. The
monitors' layer, order and machine (4.5M) hold no work built and thrown
away beyond the monitor machine's own schedule (0.03M): the product keeps
its clusters, and the rest is the encoder's evaluation of the monitors'
transitions, the clustering and the reshuffle that places the monitors.
Reachability does no per-step work beyond the images: the relation and its
cubes are built once, and taking the new states from the image in the
framework's search too gave 0.01M.

A sixth round, -t -p instructions n = 12 / 16 / 20 (one session, old and
new binaries): 10.6M / 16.4M / 24.4M -> 9.3M / 14.5M / 21.6M (2.22x /
2.21x / 2.30x -> 1.95x / 1.95x / 2.04x BuDDy). When every failure mode is a
Boolean variable, the monitors' BDD machine is read off the variables'
indices (the same init and relation the machine builder makes, without the
encoder's evaluation and the clustering: 1.47M -> 0.26M at n = 16), and the
product joins the monitors' relation with the model's last cluster while
both are under image_cluster_size, so each image step is one and-abstract
(image 2.58M -> 2.00M). The minterm listing reads the variables' indices
once and does not walk into branches to the false leaf (0.13M).

The parametric route (--param, compute_fault_tree_param -t -p after go_bmc;
CPU s less read_model and go, one run each, load about 20): n = 10 / 20 /
40: 0.096 / 0.678 / 15.0 s, param/BDD 16 / 31 / 375 (the SMT IC3 form, -i:
0.21 / 2.98 / 179 s). Before, the layered parameter synthesis ran one IC3
per cardinality bound up to the number of failures (20 runs at n = 20,
each restarting from the regions found): its completeness check read the
invariant of an IC3 run whose property is unrolled one step as if it were
not, and never passed. Whole runs at n = 20: 2.33 -> 0.74 s CPU; n = 40
gave no answer in 60 s. Three IC3 runs are left (bounds 1, 2, 3); the third
blocks the C(n, 3) regions one by one, about 22 SAT calls each (25.6k calls
at n = 20, 218k at n = 40), the growth of its time.

The next round of the parametric route (one session, old and new binaries;
instructions of the whole run less read_model and go_bmc, BDD route -t -p
less read_model and go: 9.1M / 21.6M at n = 10 / 20): 400M / 3525M ->
124M / 615M (44x / 163x -> 14x / 28x the BDD route); CPU s, load about 20:
0.084 / 0.656 / 12.5 s -> 0.044 / 0.128 / 1.3 s at n = 10 / 20 / 40
(param/BDD by CPU 15 / 76 -> 6 / 11 at n = 10 / 20). A new region now goes
to every solver of the engine (the property solver kept handing out bad
states of blocked regions, each blocked again through the frames); once IC3
has found a region of the current bound, the others as short come from a
bounded search from the initial states, one SAT call each (under layering
the enabled faults of any such path are a minimal region); the property
solver is kept from frame to frame (the regions hold in every frame); the
AIG library's cover table fills an entry when it is first read (all 65,536
took 106M, more than a conversion), and the completeness check converts
plainly. What is left at n = 20 (615M): the bounded enumeration of the
1140 regions (285M, about 250k instructions per call on 935 variables:
every call assigns the whole unrolling again), the completeness checks of
the three layers (99M) and the frames and solvers of the three IC3 runs.

A third round of the parametric route (old and new binaries in one
session; instructions of compute_fault_tree_param -t -p less read_model,
go and go_bmc; BDD route -t -p less read_model and go: 9.1M / 21.6M /
52.0M / 109.6M at n = 10 / 20 / 30 / 40): 123.9M / 616.0M / 2281M / - ->
90.5M / 275.4M / 687M / 1589M (13.6x / 28.5x / 43.8x -> 10.0x / 12.7x /
13.2x / 14.5x the BDD route). CPU s as --param measures it (less read_model
and go), load about 31: 0.039 / 0.164 / 0.475 / 1.80 -> 0.030 / 0.065 /
0.179 / 0.425 s, param/BDD 4.9 / 11.2 / 14.7 / 34 -> 3.4 / 4.4 / 8.1 / 8.6.
The SAT solver keeps a satisfiable search's assignment on request, and the
bounded enumeration of a bound's regions resumes from the last path: a
region's clause undoes only the decisions it contradicts (the enumeration
285M -> 55M at n = 20; a call was a search of 17 decisions that assigned
the 935 variables of the unrolling again). The completeness check gives
the regions as clauses and the model's own constraint (it converted the
regions' disjunctions in the constraint again, in three solvers), answers
its one-step check in the consecution solver, and a layer with no new
region or clause takes the last failed check's answer (99M -> 38M). A
monotonic region is checked against the initial states only until an
initial state with every parameter true is known; IC3 keeps the property
solver initialize built for the first frame; the region's BDD is built by
the DD operations (the encoder's cache kept each prefix of its conjunction
chain and filed it with its dependencies when the parameter layer went,
168M at n = 40). What is left at n = 20 (275M): the three IC3 runs of the
layers (about 40M of setup each: the initial, property and frame solvers,
preprocessing and the unrolled property converted in each), the bounded
enumeration (55M) and the completeness checks (38M, most of it the final
check at bound 3, a cardinality argument over the 1140 regions); at n = 40
the enumeration (642M, 9880 regions) and that check (257M) grow most.

sbmc_inc -c at n = 12, instructions less go_bmc: 507.8M -> 489.1M
(BDD route 9.3M: 54.6x -> 52.6x). Printing the 220 traces (660 states):
96.0M -> 77.1M, 145k -> 117k per state, and 9083 -> 943 writes: the
visibility test of each symbol re-read the trace options and flushed the
output. Of what is left per state, 47k evaluate the DEFINE for the listing;
building the traces from the solver's model is 63M and solving 173M (a
trace prints in 350k, its query solves in 785k).
"""

import argparse
import math
import os
import re
import resource
import shutil
import subprocess
import sys
import tempfile


def model(n, k):
    v = "".join("  f%d : boolean;\n  c%d : 0..3;\n" % (i, i) for i in range(n))
    a = "".join("  init(f%d) := FALSE;\n  next(f%d) := f%d ? TRUE : {FALSE, TRUE};\n"
                "  init(c%d) := 0;\n  next(c%d) := f%d ? c%d : (c%d + 1) mod 4;\n" % ((i,) * 8) for i in range(n))
    works = ", ".join("!f%d" % i for i in range(n))
    return "MODULE main\nVAR\n%sASSIGN\n%sDEFINE\n  working := count(%s);\n" % (v, a, works)


def int_model(n, k):
    """The same channels with integer counters."""
    v = "".join("  f%d : boolean;\n  c%d : integer;\n" % (i, i) for i in range(n))
    a = "".join("  init(f%d) := FALSE;\n  next(f%d) := f%d ? TRUE : {FALSE, TRUE};\n"
                "  init(c%d) := 0;\n  next(c%d) := f%d ? c%d : (c%d < 3 ? c%d + 1 : 0);\n" % ((i,) * 9) for i in range(n))
    works = " + ".join("(f%d ? 0 : 1)" % i for i in range(n))
    return "MODULE main\nVAR\n%sASSIGN\n%sDEFINE\n  working := %s;\n" % (v, a, works)


def check_run(name, n, r, want_mcs, want_p):
    stats = re.findall(r"^\s+(\d+)\s+(\d+)\s+(\d+)$", r.stdout, re.M)
    got_mcs = int(stats[-1][2]) if stats else -1
    pm = re.search(r"Probability = (\S+)", r.stdout)
    got_p = pm.group(1) if pm else "?"
    if got_mcs != want_mcs or got_p != "%.2e" % want_p:
        print("WRONG (%s, n=%d): mcs %d want %d, probability %s want %.2e" % (name, n, got_mcs, want_mcs, got_p, want_p))
        return 1
    return 0


def task(n, p):
    rows = "".join('<fm name="f%d" nominal_value="FALSE" probability="%s"/>\n' % (i, p) for i in range(n))
    return "<tridex><fmlist>\n%s</fmlist></tridex>\n" % rows


def diameter(n):
    """The largest breadth-first distance from the initial state of the
    n-channel model, over (failure, counter) vectors."""
    init = (tuple([False] * n), tuple([0] * n))
    dist = {init: 0}
    frontier = [init]
    d = 0
    import itertools
    while frontier:
        nxt = []
        for f, c in frontier:
            nc = tuple(c[i] if f[i] else (c[i] + 1) % 4 for i in range(n))
            for nf in itertools.product(*[[True] if f[i] else [False, True] for i in range(n)]):
                s = (tuple(nf), nc)
                if s not in dist:
                    dist[s] = dist[(f, c)] + 1
                    nxt.append(s)
        if nxt:
            d += 1
        frontier = nxt
    return d


def instructions(cmd, stdin, cwd, only_marked=False):
    """Instructions the command executes, counted by valgrind's callgrind
    (only between the program's start and stop marks with only_marked)."""
    out = os.path.join(cwd, "callgrind.out")
    vg = ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out]
    if only_marked:
        vg.append("--instr-atstart=no")
    subprocess.run(vg + cmd, input=stdin, capture_output=True, text=True, cwd=cwd)
    with open(out) as f:
        for line in f:
            if line.startswith("totals:"):
                os.unlink(out)
                return int(line.split()[1])
    return None


REPEAT = 5


def timed(cmd, stdin, cwd, repeat=None):
    """The best of a few runs, in CPU seconds (user + system) of the child:
    the machine is shared, and wall time counts the other users too."""
    best, res = None, None
    for _ in range(repeat or REPEAT):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        r = subprocess.run(cmd, input=stdin, capture_output=True, text=True, cwd=cwd)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        t = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        if best is None or t < best:
            best, res = t, r
    return best, res


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--sizes", default="8,12,16,20")
    ap.add_argument("--gap", type=int, default=2, help="k = n - gap")
    ap.add_argument("--p", default="0.01")
    ap.add_argument("--bmc", action="store_true", help="also the SAT routes")
    ap.add_argument("--zolv", action="store_true", help="also the SMT route and the integer variant")
    ap.add_argument("--param", action="store_true", help="also the parametric routes (IC3, SMT IC3)")
    ap.add_argument("--repeat", type=int, default=5, help="runs of each timing; the best counts")
    ap.add_argument("--icount", action="store_true",
                    help="also instruction counts (valgrind): -t -p against BuDDy, and with --bmc sbmc/BDD and bmc/bmc_inc")
    a = ap.parse_args()
    global REPEAT
    REPEAT = a.repeat
    # The diameter is that of the counters and the freezing times; equal
    # for 4 and 5 channels, so taken from 5.
    dia = diameter(5)
    if diameter(4) != dia:
        print("diameter depends on n: %d, %d" % (diameter(4), dia))
        return 1
    a.qorvy = os.path.abspath(a.qorvy)
    work = tempfile.mkdtemp(prefix="bench_sa_ft_")
    here = os.path.dirname(os.path.abspath(__file__))
    buddy = None
    if shutil.which("g++") and os.path.exists("/usr/include/bdd.h"):
        buddy = os.path.join(work, "sa_ft_buddy")
        if subprocess.run(["g++", "-O2", "-o", buddy, os.path.join(here, "sa_ft_buddy.cpp"), "-lbdd"]).returncode != 0:
            buddy = None
    if buddy is None:
        print("BuDDy (libbdd-dev) not found: qorvy times only")
    p = float(a.p)
    bad = 0
    print("%4s %4s %8s %12s %10s %10s %10s %10s %9s %8s %8s" % (
        "n", "k", "mcs", "probability", "method s", "-t -p s", "layer s", "buddy s", "method/bd", "plain/bd", "layer/pl"))
    for n in [int(x) for x in a.sizes.split(",")]:
        k = n - a.gap
        with open(os.path.join(work, "m.smv"), "w") as f:
            f.write(model(n, k))
        with open(os.path.join(work, "m.xml"), "w") as f:
            f.write(task(n, a.p))
        want_mcs = math.comb(n, n - k + 1)
        want_p = sum(math.comb(n, j) * (1 - p) ** j * p ** (n - j) for j in range(k))
        base_cmds = "read_model -i m.smv\ngo\n"
        ft = 'compute_fault_tree -t -p -x out_ "working < %d"\n' % k
        t0, _ = timed([a.qorvy, "-int", "-quiet"], base_cmds + "quit\n", work)
        times = {}
        method = 'compute_fault_tree "working < %d"\n' % k
        t, _ = timed([a.qorvy, "-int", "-quiet", "-sa_tridex_task", "m.xml"], base_cmds + method + "quit\n", work)
        times["method"] = max(t - t0, 1e-3)
        for mode, pre in (("plain", ""), ("layer", "set sa_ft_layering 1\n")):
            t, r = timed([a.qorvy, "-int", "-quiet", "-sa_tridex_task", "m.xml"], pre + base_cmds + ft + "quit\n", work)
            times[mode] = max(t - t0, 1e-3)
            stats = re.findall(r"^\s+(\d+)\s+(\d+)\s+(\d+)$", r.stdout, re.M)
            got_mcs = int(stats[-1][2]) if stats else -1
            pm = re.search(r"Probability = (\S+)", r.stdout)
            got_p = pm.group(1) if pm else "?"
            if got_mcs != want_mcs or got_p != "%.2e" % want_p:
                print("WRONG (%s, n=%d): mcs %d want %d, probability %s want %.2e" % (mode, n, got_mcs, want_mcs, got_p,
                                                                                    want_p))
                bad = 1
        tb = None
        if buddy:
            for _ in range(a.repeat):
                r = subprocess.run([buddy, str(n), str(k), a.p], capture_output=True, text=True)
                m = re.match(r"mcs (\d+) prob (\S+) seconds (\S+)", r.stdout)
                if not m or int(m.group(1)) != want_mcs or abs(float(m.group(2)) - want_p) > 1e-9 * want_p:
                    print("WRONG (buddy, n=%d): %s" % (n, r.stdout.strip()))
                    bad = 1
                    break
                tb = min(tb or 1e9, max(float(m.group(3)), 1e-3))
        if a.icount:
            q = [a.qorvy, "-int", "-quiet", "-sa_tridex_task", "m.xml"]
            i0 = instructions(q, base_cmds + "quit\n", work)
            ip = instructions(q, base_cmds + ft + "quit\n", work) - i0
            ib = instructions([buddy, str(n), str(k), a.p], "", work, only_marked=True) if buddy else None
            print("     instructions: -t -p %.1fM%s" % (ip / 1e6, ", BuDDy %.1fM, plain/bd %.2f" % (ib / 1e6, ip / ib)
                                                    if ib else ""))
            if a.bmc:
                ig = instructions(q, base_cmds + "go_bmc\nquit\n", work)
                cnt = {}
                for name, cmd in (("bmc", "compute_fault_tree_bmc"), ("bmc_inc", "compute_fault_tree_bmc_inc"),
                                  ("sbmc_inc -c", "compute_fault_tree_sbmc_inc -c")):
                    line = '%s -k %d -t -p -x out_ "working < %d"\n' % (cmd, dia, k)
                    cnt[name] = instructions(q, base_cmds + "go_bmc\n" + line + "quit\n", work) - ig
                print("     instructions, -k %d: %s; sbmc/BDD %.2f, bmc/bmc_inc %.2f" % (
                    dia, ", ".join("%s %.1fM" % (x, y / 1e6) for x, y in cnt.items()), cnt["sbmc_inc -c"] / ip,
                    cnt["bmc"] / cnt["bmc_inc"]))
        if a.bmc:
            bmc = {}
            for name, pre, cmd in (("bmc", "", "compute_fault_tree_bmc"), ("bmc_inc", "", "compute_fault_tree_bmc_inc"),
                                   ("sbmc_inc -c", "", "compute_fault_tree_sbmc_inc -c"),
                                   ("bmc_inc_bdd", "set sa_ft_layering 1\n", "compute_fault_tree_bmc_inc_bdd")):
                line = '%s -k %d -t -p -x out_ "working < %d"\n' % (cmd, dia, k)
                t, r = timed([a.qorvy, "-int", "-quiet", "-sa_tridex_task", "m.xml"],
                             pre + base_cmds + "go_bmc\n" + line + "quit\n", work)
                bmc[name] = max(t - t0, 1e-3)
                stats = re.findall(r"^\s+(\d+)\s+(\d+)\s+(\d+)$", r.stdout, re.M)
                got_mcs = int(stats[-1][2]) if stats else -1
                pm = re.search(r"Probability = (\S+)", r.stdout)
                got_p = pm.group(1) if pm else "?"
                if got_mcs != want_mcs or got_p != "%.2e" % want_p:
                    print("WRONG (%s, n=%d): mcs %d want %d, probability %s want %.2e" % (name, n, got_mcs, want_mcs,
                                                                                        got_p, want_p))
                    bad = 1
            print("     SAT routes, -k %d: %s; sbmc/BDD %.2f, bmc/bmc_inc %.2f" % (
                dia, ", ".join("%s %.3f s" % kv for kv in bmc.items()), bmc["sbmc_inc -c"] / times["plain"],
                bmc["bmc"] / bmc["bmc_inc"]))
        if a.zolv:
            z = {}
            line = '-k %d -t -p -x out_ "working < %d"\n' % (dia, k)
            for name, pre, cmd in (("bmc_inc", "go_bmc\n", "compute_fault_tree_bmc_inc "),
                                   ("zolv", "go_zolv\n", "compute_fault_tree_zolv_bmc ")):
                t, r = timed([a.qorvy, "-int", "-quiet", "-sa_tridex_task", "m.xml"],
                             base_cmds + pre + cmd + line + "quit\n", work)
                z[name] = max(t - t0, 1e-3)
                bad |= check_run(name, n, r, want_mcs, want_p)
            with open(os.path.join(work, "mi.smv"), "w") as f:
                f.write(int_model(n, k))
            t1, _ = timed([a.qorvy, "-int", "-quiet"], "read_model -i mi.smv\ngo_zolv\nquit\n", work)
            t, r = timed([a.qorvy, "-int", "-quiet", "-sa_tridex_task", "m.xml"],
                         "read_model -i mi.smv\ngo_zolv\ncompute_fault_tree_zolv_bmc " + line + "quit\n", work)
            z["zolv integer"] = max(t - t1, 1e-3)
            bad |= check_run("zolv integer", n, r, want_mcs, want_p)
            print("     SMT route, -k %d: %s; zolv/bmc_inc %.2f, zolv/BDD %.2f" % (
                dia, ", ".join("%s %.3f s" % kv for kv in z.items()), z["zolv"] / z["bmc_inc"], z["zolv"] / times["plain"]))
        if a.param:
            pr = {}
            line = '-t -p -x out_ "working < %d"\n' % k
            for name, pre, cmd in (("param", "go_bmc\n", "compute_fault_tree_param "),
                                   ("param -i", "go_zolv\n", "compute_fault_tree_param -i ")):
                t, r = timed([a.qorvy, "-int", "-quiet", "-sa_tridex_task", "m.xml"],
                             base_cmds + pre + cmd + line + "quit\n", work)
                pr[name] = max(t - t0, 1e-3)
                bad |= check_run(name, n, r, want_mcs, want_p)
            print("     parametric routes: %s; param/BDD %.2f, param -i/BDD %.2f" % (
                ", ".join("%s %.3f s" % kv for kv in pr.items()), pr["param"] / times["plain"],
                pr["param -i"] / times["plain"]))
        print("%4d %4d %8d %12.4e %10.3f %10.3f %10.3f %10s %9s %8s %8.2f" % (
            n, k, want_mcs, want_p, times["method"], times["plain"], times["layer"], "%.3f" % tb if tb else "-",
            "%.2f" % (times["method"] / tb) if tb else "-", "%.2f" % (times["plain"] / tb) if tb else "-",
            times["layer"] / times["plain"]))
    shutil.rmtree(work, ignore_errors=True)
    return bad


if __name__ == "__main__":
    sys.exit(main())
