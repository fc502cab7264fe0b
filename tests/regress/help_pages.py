#!/usr/bin/env python3
"""Every command that `help` lists has a real manual page: `help NAME`
holds the first line of the usage that `NAME -h` prints (the "usage: ..."
line, or the first line where a command prints its synopsis bare), and
the hidden `_language_emptyness` has its page too.

  help_pages.py --qorvy PATH

Runs two interactive sessions over a pipe (an interactive session goes on
after a command fails, as every `-h` does). Exits 1 listing the commands
whose page lacks their usage line.
"""
import argparse
import sys

import qorvy_session

MARK = "@@@"


def session(qorvy, lines):
    p = qorvy_session.typed(qorvy, lines, timeout=600)
    return p.stdout, p.stderr


def split_marked(text):
    parts = {}
    name = None
    for line in text.splitlines():
        line = line.replace("qorvy > ", "")
        if MARK in line:
            # A usage whose last line has no line end runs into the marker.
            before, _, after = line.partition(MARK)
            if name is not None and before:
                parts[name].append(before)
            name = after.strip()
            parts[name] = []
        elif name is not None:
            parts[name].append(line)
    return parts


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--qorvy", required=True)
    a = ap.parse_args()
    out, _ = session(a.qorvy, ["help"])
    names = [w for line in out.replace("qorvy > ", "").splitlines() for w in line.split()]
    if "help" not in names or "check_ltlspec_bmc" not in names:
        sys.exit(f"help listed no commands:\n{out}")
    names.append("_language_emptyness")
    _, err = session(a.qorvy, [s for n in names for s in (f"echo -2 {MARK}{n}", f"{n} -h")])
    usages = split_marked(err)
    out, _ = session(a.qorvy, [s for n in names for s in (f"echo {MARK}{n}", f"help {n}")])
    pages = split_marked(out)
    bad = []
    for n in names:
        lines = [l.strip() for l in usages.get(n, []) if l.strip()]
        first = next((l for l in lines if l.startswith("usage:")), lines[0] if lines else None)
        page = "\n".join(pages.get(n, []))
        if first is None or not page.startswith("COMMAND= ") or first not in page:
            bad.append(f"{n}: usage {first!r}, page {page[:200]!r}")
    for b in bad:
        print(b)
    print(f"{len(names) - len(bad)} passed, {len(bad)} failed")
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
