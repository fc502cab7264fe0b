#!/usr/bin/env python3
"""The guide covers the shell: every command that `help` lists is named (in
backquotes) by some chapter of docs/, and so every command group is; a
group is the first word of the command names ("check" of check_invar,
"zolv" of zolv_simulate). Prints each group with the chapters that name
its commands. Also: the README stays short (at most 130 lines), its table
of chapters names every chapter and nothing else, and every relative link
of the README and the chapters reaches a file.

  coverage_check.py --qorvy PATH --top DIR [--min-commands N]
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

README_MAX_LINES = 130
FAILS = []


def check(cond, what):
    if not cond:
        FAILS.append(what)
        print("FAIL:", what)


def help_commands(qorvy):
    with tempfile.NamedTemporaryFile("w", suffix=".cmd", delete=False) as f:
        f.write("help\nquit\n")
        script = f.name
    try:
        p = subprocess.run([qorvy, "-quiet", "-source", script], stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=120)
    finally:
        os.unlink(script)
    if p.returncode != 0:
        sys.exit("help ended with status %d:\n%s" % (p.returncode, p.stderr))
    return sorted(set(p.stdout.split()))


def group_of(name):
    return name.split("_")[0]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--top", required=True)
    ap.add_argument("--min-commands", type=int, default=50, help="fewer means help was not read")
    args = ap.parse_args()
    docs = os.path.join(args.top, "docs")
    chapters = sorted(f for f in os.listdir(docs) if f.endswith(".md"))
    texts = {}
    for c in chapters:
        with open(os.path.join(docs, c), encoding="utf-8") as f:
            texts[c] = f.read()

    commands = help_commands(args.qorvy)
    check(len(commands) >= args.min_commands, "help lists the commands (%d found)" % len(commands))
    named = {}
    for c, text in texts.items():
        # Lines of fenced blocks: command files shown with cat.
        code = "\n".join(re.findall(r"^```[^\n]*\n(.*?)^```", text, re.M | re.S))
        for cmd in commands:
            # `cmd` or `cmd -switch ...` in the text, or a line of a block
            # beginning with the command.
            if re.search(r"`%s[` ]" % re.escape(cmd), text) or re.search(r"^%s( |$)" % re.escape(cmd), code, re.M):
                named.setdefault(cmd, []).append(c)
    groups = {}
    for cmd in commands:
        groups.setdefault(group_of(cmd), []).append(cmd)
    for g in sorted(groups):
        where = sorted({c for cmd in groups[g] for c in named.get(cmd, [])})
        print("%-12s %3d commands  %s" % (g, len(groups[g]), ", ".join(where) if where else "-"))
        check(where, "no chapter mentions the command group %s" % g)
    for cmd in commands:
        check(cmd in named, "no chapter names the command %s" % cmd)

    with open(os.path.join(args.top, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    lines = readme.count("\n")
    check(lines <= README_MAX_LINES, "README.md has %d lines (at most %d)" % (lines, README_MAX_LINES))
    linked = set(re.findall(r"\]\(docs/([^)#]+\.md)", readme))
    check(linked == set(chapters), "the README's table names every chapter: missing %s, unknown %s"
          % (sorted(set(chapters) - linked), sorted(linked - set(chapters))))

    for path, text in [("README.md", readme)] + [(os.path.join("docs", c), t) for c, t in texts.items()]:
        base = os.path.dirname(os.path.join(args.top, path))
        for target in re.findall(r"\]\(([^)#:]+)(?:#[^)]*)?\)", text):
            check(os.path.exists(os.path.join(base, target)), "%s links to a missing %s" % (path, target))

    print("%d failed" % len(FAILS))
    return 1 if FAILS else 0


if __name__ == "__main__":
    sys.exit(main())
