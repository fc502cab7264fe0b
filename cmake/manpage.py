#!/usr/bin/env python3
"""Writes the manual page qorvy.1 from the program's own usage listing
("qorvy -h"), so that the page lists exactly the options the program takes.

  manpage.py QORVY VERSION OUT
"""

import os
import subprocess
import sys


def roff(text):
    """Text safe in a roff line: backslashes and hyphens escaped, no
    leading control character."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    if text.startswith((".", "'")):
        text = "\\&" + text
    return text


def options(listing):
    """(head, description) pairs of the usage listing: heads are indented
    by three blanks, their descriptions by six."""
    rows = []
    started = False
    for line in listing.splitlines():
        if line.startswith("Usage:"):
            started = True
            continue
        if not started or not line.strip():
            continue
        if line.startswith("      ") and rows:
            rows[-1][1].append(line.strip())
        elif line.startswith("   "):
            rows.append((line.strip(), []))
    return rows


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: manpage.py QORVY VERSION OUT")
    qorvy, version, out = sys.argv[1:]
    # The listing goes to the error stream and ends with status 2.
    p = subprocess.run([qorvy, "-quiet", "-h"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, text=True, timeout=120)
    rows = options(p.stderr)
    if p.returncode != 2 or not rows:
        sys.exit("manpage.py: %s -h gave status %d and no usage listing" % (qorvy, p.returncode))
    page = [
        '.TH QORVY 1 "" "qorvy %s" "User Commands"' % version,
        ".SH NAME",
        "qorvy \\- symbolic model checker of SMV models",
        ".SH SYNOPSIS",
        ".B qorvy",
        "[\\fB\\-h\\fR | \\fB\\-help\\fR] [\\fIoptions\\fR]... [\\fIinput_file\\fR]",
        ".SH DESCRIPTION",
        "qorvy reads a synchronous transition system written in the SMV language and decides its",
        "CTL, LTL, PSL and invariant properties, printing a counterexample trace for each one that",
        "does not hold. Without \\fB\\-int\\fR it checks every property of \\fIinput_file\\fR and ends;",
        "with \\fB\\-int\\fR it starts the interactive shell, whose \\fBhelp\\fR command lists the",
        "commands and \\fBhelp\\fR \\fIcommand\\fR shows a command's page.",
        "\\fB\\-source\\fR \\fIfile\\fR runs the shell commands of a file.",
        ".SH OPTIONS",
    ]
    for head, text in rows:
        if head == "input-file":
            continue
        name, _, param = head.partition(" ")
        if head.replace(" ", "") == "-h|-help":
            name, param = "-h", ""
            head = "-h, -help"
            page += [".TP", "\\fB\\-h\\fR, \\fB\\-help\\fR", roff(" ".join(text))]
            continue
        page.append(".TP")
        page.append("\\fB%s\\fR%s" % (roff(name), (" \\fI%s\\fR" % roff(param)) if param else ""))
        page.append(roff(" ".join(text)) if text else "")
    page += [
        ".SH EXIT STATUS",
        "0 when a batch run finishes or the shell ends with \\fBquit\\fR; 1 when an error ends the",
        "program; 2 after the usage listing; 255 for a command-line error or a script that fails",
        "under \\fBon_failure_script_quits\\fR.",
        ".SH FILES",
        ".TP",
        ".I share/doc/qorvy/README.md",
        "where to start; the user's guide (\\fIdocs/\\fR, one chapter per kind of question) and the",
        "example models it runs (\\fIexamples/\\fR) are installed beside it.",
        ".SH SEE ALSO",
        "The IC3 programs \\fBpelkor\\fR, \\fBpelkor\\-portfolio\\fR and \\fBzolv\\-ic3\\-portfolio\\fR,",
        "installed beside qorvy, which the shell's IC3 commands run with \\fB\\-x\\fR and \\fB\\-Y\\fR.",
    ]
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    tmp = out + ".tmp"
    with open(tmp, "w") as f:
        f.write("\n".join(page) + "\n")
    os.replace(tmp, out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
