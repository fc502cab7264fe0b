#!/usr/bin/env python3
"""CTL checking of AG p on the translated HWMCC models beside ABC's BDD
reachability on their .aig twins.

For each <name>.smv with a safety verdict in abc.txt, p is the operand of
the file's "SPEC AG p" or "LTLSPEC G p"; the model is copied without its
properties and qorvy runs "check_ctlspec -p "AG p"" on the copy (a p over
input variables is refused, as CTL properties over inputs are, and the row
says so). ABC runs "&r F; &put; reach -T <limit>" on the .aig. Both run
under the same wall-clock limit; the row shows both verdicts, both times
(whole processes) and their ratio. A qorvy verdict that contradicts
abc.txt fails the run (exit status 1). Skipped when the data directory is
absent; only qorvy runs when berkeley-abc is absent.

Usage: ctl_vs_abc.py --qorvy BINARY [--data DIR] [--abc berkeley-abc] [--limit 60]
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "regress"))
from shared_data import shared_data  # noqa: E402

PROPERTY = re.compile(r"^\s*(?:SPEC\s+AG|LTLSPEC\s+G)\s+(.*?)\s*(?:--.*)?$")
VERDICT = re.compile(r"^-- specification .* is (true|false)\s*$", re.M)


def abc_verdicts(path):
    verdicts = {}
    with open(path) as f:
        for line in f:
            parts = line.rstrip("\n").split("|")
            if len(parts) < 3:
                continue
            if "Property proved" in parts[2]:
                verdicts[parts[0]] = "true"
            elif "was asserted" in parts[2]:
                verdicts[parts[0]] = "false"
    return verdicts


def run_limited(cmd, stdin_text, limit):
    """(output, wall seconds, timed out), the process group killed at the limit."""
    start = time.monotonic()
    p = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                         start_new_session=True)
    try:
        out, _ = p.communicate(stdin_text, timeout=limit)
        return out, time.monotonic() - start, False
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        p.communicate()
        return "", time.monotonic() - start, True


def split_model(path):
    """The model without its properties, and the operand of its first
    AG / G property (None when it has none)."""
    kept, operand = [], None
    skipping = False
    with open(path) as f:
        for line in f:
            stripped = line.strip()
            if skipping:
                # A property continues until the next section keyword.
                if not re.match(r"^(MODULE|VAR|IVAR|FROZENVAR|DEFINE|ASSIGN|INIT|INVAR|TRANS|JUSTICE|FAIRNESS|"
                                r"COMPASSION|CONSTANTS)\b", stripped):
                    continue
                skipping = False
            if re.match(r"^(SPEC|CTLSPEC|LTLSPEC|INVARSPEC|PSLSPEC|COMPUTE)\b", stripped):
                m = PROPERTY.match(line)
                if m and operand is None:
                    operand = m.group(1)
                skipping = True
                continue
            kept.append(line)
    return "".join(kept), operand


def abc_verdict(out):
    if "asserted" in out:
        return "false"
    if "proved unreachable" in out or "Property proved" in out:
        return "true"
    return "none"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvy", required=True)
    ap.add_argument("--data", default=shared_data("hwmcc-smv-translated"))
    ap.add_argument("--abc", default="berkeley-abc")
    ap.add_argument("--limit", type=float, default=60)
    args = ap.parse_args()
    table = os.path.join(args.data, "abc.txt")
    if not os.path.exists(table):
        print("skipped: %s is absent" % table)
        return 0
    have_abc = shutil.which(args.abc) is not None
    if not have_abc:
        print("note: %s is absent; only qorvy runs" % args.abc)
    else:
        version = subprocess.run([args.abc, "-c", "version"], capture_output=True, text=True).stdout.strip()
        print("peer: %s (%s)" % (args.abc, version.splitlines()[-1] if version else "version unknown"))
    expected = abc_verdicts(table)
    wrong = 0
    sum_q = sum_a = 0.0
    tmp = tempfile.mkdtemp(prefix="ctl_vs_abc_")
    print("%-40s %-8s %-8s %-8s %9s %9s %7s" % ("model", "qorvy", "abc", "abc.txt", "qorvy s", "abc s", "ratio"))
    try:
        for aig in sorted(expected):
            smv = os.path.join(args.data, aig[:-4] + ".smv")
            if not os.path.exists(smv):
                continue
            text, operand = split_model(smv)
            if operand is None:
                continue
            copy = os.path.join(tmp, os.path.basename(smv))
            with open(copy, "w") as f:
                f.write(text)
            script = "read_model -i %s\ngo\ncheck_ctlspec -p \"AG %s\"\nquit\n" % (copy, operand.replace('"', ''))
            out, tq, late = run_limited([args.qorvy, "-int", "-quiet"], script, args.limit)
            out = out.replace("qorvy > ", "")
            verdicts = VERDICT.findall(out)
            if late:
                q = "timeout"
            elif verdicts:
                q = verdicts[0]
            elif "Property contains input variables" in out:
                q = "refused"
            else:
                # The model itself was not read or built (the message is in out).
                q = "error"
            want = expected[aig]
            bad = q in ("true", "false") and q != want
            wrong += bad
            a, ta = "-", None
            if have_abc:
                aout, ta, alate = run_limited([args.abc, "-c", "&r %s; &put; reach -T %d" %
                                               (os.path.join(args.data, aig), int(args.limit))], "",
                                              args.limit + 10)
                a = "timeout" if alate else abc_verdict(aout)
            ratio = ""
            if q in ("true", "false") and a in ("true", "false") and ta:
                sum_q += tq
                sum_a += ta
                ratio = "%.2f" % (tq / ta)
            print("%-40s %-8s %-8s %-8s %9.2f %9s %7s%s" % (aig[:-4], q, a, want, tq,
                                                         "%.2f" % ta if ta is not None else "-", ratio,
                                                         "  WRONG" if bad else ""))
            sys.stdout.flush()
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    if sum_a > 0:
        print("total over models both decide: qorvy %.2f s, abc %.2f s, ratio %.2f (target 2)" %
              (sum_q, sum_a, sum_q / sum_a))
    print("%d contradicting verdicts" % wrong)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
