#!/usr/bin/env python3
"""Syntax-only conversion of an SMT-LIB 1 benchmark into an SMT-LIB 2 script
(for peers that read only version 2): :extrafuns/:extrapreds become
declarations, :formula an assertion followed by (check-sat); bvN[w] becomes
(_ bvN w), name[i:j] / name[n] indexed operators, BitVec[w] (_ BitVec w),
if_then_else ite, flet/let let, implies =>, iff =, ~ unary minus, the
array sorts Array and Array[i:e]. No
semantic change: a wrong conversion shows as a disagreement.

  smtlib1_to_2.py IN [OUT]      (OUT defaults to standard output)
"""

import re
import sys

TOKEN = re.compile(r"\s*(\{[^}]*\}|\(|\)|[^\s()]+)")


def parse(text):
    """Nested lists of strings; iterative (benchmarks nest deeply)."""
    stack = [[]]
    pos = 0
    while True:
        m = TOKEN.match(text, pos)
        if not m or m.end() == pos:
            break
        pos = m.end()
        tok = m.group(1)
        if tok == "(":
            stack.append([])
        elif tok == ")":
            done = stack.pop()
            stack[-1].append(done)
        else:
            stack[-1].append(tok)
    return stack[0]


INDEXED = re.compile(r"^([A-Za-z_]+)\[(\d+)(?::(\d+))?\]$")
BVCONST = re.compile(r"^bv(\d+)\[(\d+)\]$")
RENAME = {"if_then_else": "ite", "implies": "=>", "iff": "=", "~": "-", "flet": "let"}


def atom(tok):
    m = BVCONST.match(tok)
    if m:
        return "(_ bv%s %s)" % (m.group(1), m.group(2))
    m = INDEXED.match(tok)
    if m:
        name = "BitVec" if m.group(1) == "BitVec" else m.group(1)
        args = m.group(2) if m.group(3) is None else "%s %s" % (m.group(2), m.group(3))
        return "(_ %s %s)" % (name, args)
    return RENAME.get(tok, tok)


ARRAY_SORT = re.compile(r"^Array\[(\d+):(\d+)\]$")


def sort(tok):
    """SMT-LIB 1 sorts: Array (integers to integers) and Array[i:e]
    (bit-vectors of width i to width e) besides the others."""
    if tok == "Array":
        return "(Array Int Int)"
    m = ARRAY_SORT.match(tok)
    if m:
        return "(Array (_ BitVec %s) (_ BitVec %s))" % (m.group(1), m.group(2))
    return atom(tok)


def emit(tree):
    """Text of a term; iterative, let/flet rewritten to (let ((v e)) b)."""
    out = []
    stack = [(tree, 0)]
    while stack:
        node, state = stack.pop()
        if isinstance(node, str):
            if node.startswith("\x00"):
                out.append(node[1:])
            else:
                out.append(atom(node))
            continue
        if node and node[0] in ("let", "flet") and len(node) == 3 and isinstance(node[1], list):
            var, val = node[1][0], node[1][1]
            # (let ((var val)) body)
            stack.append(("\x00)", 0))
            stack.append((node[2], 0))
            stack.append(("\x00)) ", 0))
            stack.append((val, 0))
            stack.append(("\x00(let ((%s " % var, 0))
            continue
        items = ["\x00("]
        for i, x in enumerate(node):
            if i:
                items.append("\x00 ")
            items.append(x)
        items.append("\x00)")
        for x in reversed(items):
            stack.append((x, 0))
    return "".join(out)


def convert(text):
    top = parse(text)
    if not top or not isinstance(top[0], list) or not top[0] or top[0][0] != "benchmark":
        raise ValueError("not an SMT-LIB 1 benchmark")
    b = top[0]
    lines = []
    logic = None
    i = 2
    while i < len(b):
        key = b[i]
        val = b[i + 1] if i + 1 < len(b) else None
        i += 2
        if key == ":logic":
            logic = val
        elif key == ":extrafuns":
            for d in val:
                name, result = d[0], d[-1]
                args = " ".join(sort(s) for s in d[1:-1])
                lines.append("(declare-fun %s (%s) %s)" % (name, args, sort(result)))
        elif key == ":extrapreds":
            for d in val:
                args = " ".join(atom(s) for s in d[1:])
                lines.append("(declare-fun %s (%s) Bool)" % (d[0], args))
        elif key in (":formula", ":assumption"):
            lines.append("(assert %s)" % emit(val))
    head = []
    if logic and logic not in ("QF_BVLIRA", "QF_ABVLIA"):
        head.append("(set-logic %s)" % logic)
    return "\n".join(head + lines + ["(check-sat)", ""])


def main():
    text = open(sys.argv[1]).read()
    res = convert(text)
    if len(sys.argv) > 2:
        with open(sys.argv[2], "w") as fh:
            fh.write(res)
    else:
        sys.stdout.write(res)


if __name__ == "__main__":
    main()
