#!/usr/bin/env python3
"""Nested counted SEREs multiply: {{a[*1000]}[*1000]} unrolls into a million
copies though each count is small. Every route that unrolls counts must
refuse such a property before building anything, and an intersection once
its product passes the bound, with an error that names it; the session
must go on: each (property, route) row runs in a process of its own under
a memory and a time limit, and after the refused command a BDD check must
still answer. Control rows the routes do build must not be refused.

  psl_count_products.py --qorvy PATH
"""

import argparse
import atexit
import functools
import os
import resource
import shutil
import subprocess
import sys
import tempfile

MODEL = "MODULE main\nVAR a : boolean; b : boolean;\n"
SETUP = ["go", "build_boolean_model", "bmc_setup"]
AFTER = 'check_pslspec -p "always (a -> a)"'
AFTER_SAYS = "-- specification always ((a -> a))  is true"
REFUSAL = "the automaton of this property would have more than 1000000 states ("

# Each one ran out of memory (std::bad_alloc ended the process) or for
# minutes; the last ones multiply through a range, a goto range and a
# premise.
PROPERTIES = [
    "never {{a[*1000]}[*1000]}",
    "never {{{a[*100]}[*100]}[*100]}",
    "never {{{a[*100000]}[*100000]}[*100000]}",
    "never {{{a ; b}[*1:1000]}[*1000]}",
    "never {a[->1:100000]}",
    "always ({b ; {a[*2000]}[*2000]} |-> {b}!)",
]
# An intersection is the product of its operands, whose size shows only as
# it is built (four million states here from two thousand each; std::bad_alloc
# before): the translator to automata refuses it past the bound, on the
# routes of that translator (one translation serves them all; the SONF
# routes build no product).
PRODUCTS = [
    ("never {{{a[*2000]}[+]} && {{b[*1999]}[+]}}", ["abw_psl_to_aut -p", "sugar_check_pslspec_bmc -k 2 -p"]),
    ("never {{{a[*2000]}[+]} & {{b[*1999]}[+]}}", ["sugar_mh_makegraph -p"]),
]
ROUTES = [
    "abw_psl_to_aut -p",
    "abw_psl_to_waba -p",
    "abw_psl_to_smv -p",
    "sugar_check_pslspec_bmc -k 2 -p",
    "sugar_pslspec_zigzag_inc_bmc -k 2 -p",
    "sugar_mh_makegraph -p",
    "psl_printSONFSMV -p",
    "psl_printSONFSMV -x -l -p",
    "psl_printSONFSMV_date07 -p",
    "psl_printSONFSMV_date07 -x -l -p",
    "check_pslspec_ba -p",
    "check_pslspec_ba -b -r -p",
]
# Built, not refused: ten thousand copies, a product of ten thousand.
CONTROLS = ["never {{a[*100]}[*100]}", "never {{{a[*100]}[*]} && {{b[*99]}[*]}}"]
# Under never only the matched prefixes count: a conjunction that matches the
# empty word needs no product, and the translator's routes answer it.
ANSWERED = [
    ("never {{{a[*2000]}[*]} && {{b[*1999]}[*]}}", ["abw_psl_to_aut -p", "sugar_check_pslspec_bmc -k 2 -p"]),
    ("never {{{a[*2000]}[*]} & {{b[*1999]}[*]}}", ["sugar_mh_makegraph -p"]),
]

MEMORY_MB = 2000
SECONDS = 120


@functools.lru_cache(maxsize=None)
def sanitized(qorvy):
    # Read once: the binary is tens of megabytes, a read per row cost more
    # processor time than some rows.
    with open(qorvy, "rb") as f:
        return b"__asan_init" in f.read()


def limits(qorvy):
    """Environment and pre-exec hook capping one run's memory: the
    sanitizers' RSS limit for a sanitized binary (which needs its large
    address space), an address-space limit otherwise."""
    env = dict(os.environ)
    if sanitized(qorvy):
        extra = "hard_rss_limit_mb=%d:allocator_may_return_null=1" % MEMORY_MB
        env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":" + extra).lstrip(":")
        return env, None
    cap = MEMORY_MB << 20
    return env, lambda: resource.setrlimit(resource.RLIMIT_AS, (cap, cap))


def run(qorvy, tmp, lines):
    env, hook = limits(qorvy)
    try:
        p = subprocess.run([qorvy, "-int", "-quiet", os.path.join(tmp, "m.smv")],
                           input="\n".join(lines + ["quit"]) + "\n", capture_output=True, text=True,
                           timeout=SECONDS, cwd=tmp, env=env, preexec_fn=hook)
    except subprocess.TimeoutExpired:
        return None, "time-out after %d s" % SECONDS
    return p, p.stdout + p.stderr


def check(qorvy, tmp, prop, route, refused):
    p, text = run(qorvy, tmp, SETUP + ['%s "%s"' % (route, prop), "echo ==AFTER==", AFTER])
    if p is None:
        return text
    problems = []
    if p.returncode != 0:
        problems.append("exit %d" % p.returncode)
    for bad in ("bad_alloc", "terminate called", "internal error", "AddressSanitizer"):
        if bad in text:
            problems.append("says %r" % bad)
    if (REFUSAL in p.stderr) != refused:
        problems.append("refused" if not refused else "not refused with the expected error")
    if refused and "--- PSL expression = " not in p.stderr:
        problems.append("the error does not name the property")
    tail = p.stdout[p.stdout.find("==AFTER=="):] if "==AFTER==" in p.stdout else ""
    if AFTER_SAYS not in tail:
        problems.append("the next command did not answer")
    return "; ".join(problems) + ("\n" + text[-1500:] if problems else "")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    a = ap.parse_args()
    qorvy = os.path.abspath(a.qorvy)
    tmp = tempfile.mkdtemp(prefix="psl_count_products.")
    atexit.register(shutil.rmtree, tmp, True)
    with open(os.path.join(tmp, "m.smv"), "w") as fh:
        fh.write(MODEL)
    rows = [(p, r, True) for p in PROPERTIES for r in ROUTES]
    rows += [(p, r, True) for p, routes in PRODUCTS for r in routes]
    rows += [(c, r, False) for c in CONTROLS for r in ROUTES[:3] + ROUTES[6:7]]
    rows += [(p, r, False) for p, routes in ANSWERED for r in routes]
    passed = failed = 0
    for prop, route, refused in rows:
        why = check(qorvy, tmp, prop, route, refused)
        if why:
            failed += 1
            print("FAIL %s \"%s\": %s" % (route, prop, why))
        else:
            passed += 1
        sys.stdout.flush()
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
