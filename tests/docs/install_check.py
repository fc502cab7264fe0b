#!/usr/bin/env python3
"""Installs the build into a fresh prefix with `cmake --install` and checks
what a user gets there: the four programs, the solver's header and archive,
the manual page and the guide; the installed qorvy checks an example model,
finds the installed pelkor beside itself, and its manual page names every
option of its usage listing.

  install_check.py --cmake CMAKE --build DIR --prefix DIR --top DIR

The prefix is left in place for the guide's examples (tests/docs/doc_examples.py).
"""

import argparse
import os
import re
import shutil
import subprocess
import sys

FAILS = []


def check(cond, what, detail=""):
    if not cond:
        FAILS.append(what)
        print("FAIL:", what)
        if detail:
            print(detail[-3000:])


def run(argv, cwd=None, env=None, timeout=300):
    return subprocess.run(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True, timeout=timeout)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cmake", required=True)
    ap.add_argument("--build", required=True)
    ap.add_argument("--prefix", required=True)
    ap.add_argument("--top", required=True)
    args = ap.parse_args()
    prefix = os.path.abspath(args.prefix)
    shutil.rmtree(prefix, ignore_errors=True)

    p = run([args.cmake, "--install", args.build, "--prefix", prefix])
    check(p.returncode == 0, "cmake --install ends with status 0", p.stdout + p.stderr)
    if p.returncode != 0:
        return 1

    wanted = ["bin/qorvy", "bin/pelkor", "bin/pelkor-portfolio", "bin/zolv-ic3-portfolio",
              "include/zolvane.h", "share/man/man1/qorvy.1", "share/doc/qorvy/README.md",
              "share/doc/qorvy/docs/shell.md", "share/doc/qorvy/examples/counter.smv"]
    for rel in wanted:
        check(os.path.isfile(os.path.join(prefix, rel)), "installed " + rel)
    for rel in wanted[:4]:
        check(os.access(os.path.join(prefix, rel), os.X_OK), "executable " + rel)
    libs = [os.path.join(d, "libzolv.a") for d in ("lib", "lib64") if os.path.isfile(os.path.join(prefix, d, "libzolv.a"))]
    check(len(libs) == 1, "installed lib/libzolv.a")
    if libs:
        # A plain archive, not a thin one pointing into the build tree.
        with open(os.path.join(prefix, libs[0]), "rb") as f:
            check(f.read(8) == b"!<arch>\n", "libzolv.a is a plain archive")

    # The installed program on an example, away from the build tree, with
    # nothing telling it where pelkor is: it runs the one beside itself.
    env = dict(os.environ)
    env.pop("PELKOR", None)
    env["PATH"] = os.path.join(prefix, "bin") + os.pathsep + env.get("PATH", "")
    example = os.path.join(prefix, "share/doc/qorvy/examples/counter.smv")
    qorvy = os.path.join(prefix, "bin/qorvy")
    p = run([qorvy, example], cwd=prefix, env=env)
    check(p.returncode == 0 and "-- invariant c <= 7  is true" in p.stdout
          and "-- specification AG c != 7  is false" in p.stdout, "installed qorvy checks the counter",
          p.stdout + p.stderr)
    p = subprocess.run([qorvy, "-int", "-quiet", example], cwd=prefix, env=env, text=True,
                       input="go_bmc\ncheck_invar_ic3 -x\nquit\n", stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, timeout=300)
    check(p.returncode == 0 and "-- invariant c <= 7  is true" in p.stdout,
          "installed qorvy runs the installed pelkor (check_invar_ic3 -x)", p.stdout + p.stderr)

    # Every option of the usage listing is on the manual page.
    p = run([qorvy, "-quiet", "-h"], env=env)
    listed = re.findall(r"^   (-\S+)", p.stderr, re.M)
    check(p.returncode == 2 and len(listed) > 10, "qorvy -h lists the options", p.stderr)
    with open(os.path.join(prefix, "share/man/man1/qorvy.1")) as f:
        page = f.read()
    heads = set(m.replace("\\-", "-") for m in re.findall(r"^\\fB(\S+?)\\fR", page, re.M))
    missing = [o for o in listed if o not in heads and o != "-h"]
    check(not missing, "the manual page names every option", " ".join(missing))
    man = shutil.which("man")
    if man:
        p = run([man, "-l", os.path.join(prefix, "share/man/man1/qorvy.1")],
                env=dict(env, MANPAGER="cat", PAGER="cat", MANWIDTH="80"))
        check(p.returncode == 0 and "SYNOPSIS" in p.stdout, "man -l renders the page", p.stdout + p.stderr)
    else:
        print("man is not installed: the page is not rendered")

    print("%d failed" % len(FAILS))
    return 1 if FAILS else 0


if __name__ == "__main__":
    sys.exit(main())
