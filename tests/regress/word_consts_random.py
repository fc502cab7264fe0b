#!/usr/bin/env python3
"""Random word expressions of 31 to 64 bits (constants past 2^31 and 2^63,
signed and unsigned; sums, products, quotients and remainders, bitwise
operators, shifts up to the width, extension, concatenation, bit selection,
casts and guarded choices), each value computed here:
- constants only: LTLSPEC G (e = value) by the BDD check (the folder's
  arithmetic) and by BMC over all loopbacks;
- the same shapes over frozen variables fixed by INIT (the encoders'
  arithmetic), by BMC over all loopbacks; quotients there stay at most 16
  bits wide, where an exponential walk of the shared encoding showed.
Every property is true; a false verdict, an error or a run past its limit
fails.

  word_consts_random.py --qorvy PATH [--consts N] [--frozen N] [--seed S]
"""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from sweep import sweep  # noqa: E402

TALLY = {}
LIMIT = 120


def mask(w):
    return (1 << w) - 1


def signed(v, w):
    return v - (1 << w) if v >> (w - 1) else v


def literal(v, w, sg):
    if not sg:
        return "0ud%d_%d" % (w, v)
    x = signed(v, w)
    return "0sd%d_%d" % (w, x) if x >= 0 else "-0sd%d_%d" % (w, -x)


class Gen:
    def __init__(self, rng, frozen):
        self.rng = rng
        self.frozen = frozen
        self.vars = []

    def value(self, w):
        r = self.rng
        if r.random() < 0.3:
            return r.choice([0, 1, mask(w), 1 << (w - 1), mask(w) - 1, (1 << (w - 1)) - 1,
                             1 << 31, (1 << 32) + 1]) & mask(w)
        return r.getrandbits(w)

    def leaf(self, w, sg):
        v = self.value(w)
        if self.frozen and self.rng.random() < 0.5:
            name = "x%d" % len(self.vars)
            self.vars.append((name, w, sg, v))
            return name, v
        t = "0ud%d_%d" % (w, v)
        return ("signed(%s)" % t if sg else t), v

    def expr(self, w, sg, d):
        """(text, value cut to w bits) of a word of width w, signed or not."""
        r = self.rng
        if d == 0 or r.random() < 0.2:
            return self.leaf(w, sg)
        k = r.randrange(14)
        if k <= 4:
            (a, av), (b, bv) = self.expr(w, sg, d - 1), self.expr(w, sg, d - 1)
            op = ["+", "-", "*", "/", "mod"][k]
            if op in ("/", "mod"):
                if bv == 0 or (self.frozen and w > 16):
                    return self.leaf(w, sg)
                if sg:
                    x, y = signed(av, w), signed(bv, w)
                    q = abs(x) // abs(y)
                    q = q if (x < 0) == (y < 0) else -q
                    v = q if op == "/" else x - q * y
                else:
                    v = av // bv if op == "/" else av % bv
            else:
                v = {"+": av + bv, "-": av - bv, "*": av * bv}[op]
            return "(%s %s %s)" % (a, op, b), v & mask(w)
        if k == 5:
            a, av = self.expr(w, sg, d - 1)
            if r.random() < 0.5:
                return "(- %s)" % a, (-av) & mask(w)
            return "(!%s)" % a, (~av) & mask(w)
        if k in (6, 7):
            (a, av), (b, bv) = self.expr(w, sg, d - 1), self.expr(w, sg, d - 1)
            op = r.choice(["&", "|", "xor", "xnor"])
            v = {"&": av & bv, "|": av | bv, "xor": av ^ bv, "xnor": ~(av ^ bv)}[op]
            return "(%s %s %s)" % (a, op, b), v & mask(w)
        if k == 8:
            a, av = self.expr(w, sg, d - 1)
            n = r.randint(0, w)
            if r.random() < 0.5:
                return "(%s << %d)" % (a, n), (av << n) & mask(w)
            v = signed(av, w) >> n if sg else av >> n
            return "(%s >> %d)" % (a, n), v & mask(w)
        if k == 9 and w > 1:
            n = r.randint(1, w - 1)
            a, av = self.expr(w - n, sg, d - 1)
            return "extend(%s, %d)" % (a, n), (signed(av, w - n) if sg else av) & mask(w)
        if k == 10 and w > 1:
            w1 = r.randint(1, w - 1)
            (a, av), (b, bv) = self.expr(w1, r.random() < 0.5, d - 1), self.expr(w - w1, r.random() < 0.5, d - 1)
            t = "(%s :: %s)" % (a, b)
            return ("signed%s" % t if sg else t), (av << (w - w1)) | bv
        if k == 11 and w < 64:
            ww = r.randint(w, 64)
            a, av = self.expr(ww, r.random() < 0.5, d - 1)
            lo = r.randint(0, ww - w)
            t = "%s[%d:%d]" % (a, lo + w - 1, lo)
            return ("signed(%s)" % t if sg else t), (av >> lo) & mask(w)
        if k == 12:
            a, av = self.expr(w, not sg, d - 1)
            return ("signed(%s)" % a if sg else "unsigned(%s)" % a), av
        if k == 13:
            (ca, cav), (cb, cbv) = self.expr(w, sg, d - 1), self.expr(w, sg, d - 1)
            op = r.choice(["<", "<=", ">", ">=", "=", "!="])
            x, y = (signed(cav, w), signed(cbv, w)) if sg else (cav, cbv)
            c = {"<": x < y, "<=": x <= y, ">": x > y, ">=": x >= y, "=": x == y, "!=": x != y}[op]
            (a, av), (b, bv) = self.expr(w, sg, d - 1), self.expr(w, sg, d - 1)
            return "((%s %s %s) ? %s : %s)" % (ca, op, cb, a, b), av if c else bv
        return self.leaf(w, sg)


def one(frozen):
    def run(rng, qorvy, tmp, i, _args):
        g = Gen(rng, frozen)
        widths = [33, 40, 48, 63, 64, 8, 12] if frozen else [31, 32, 33, 40, 48, 63, 64, 64, 16]
        props = []
        for _ in range(6):
            w = rng.choice(widths)
            sg = rng.random() < 0.5
            text, v = g.expr(w, sg, rng.randint(1, 3))
            props.append("LTLSPEC G (%s = %s)" % (text, literal(v, w, sg)))
        lines = ["MODULE main", "VAR b : boolean;"]
        for name, w, sg, v in g.vars:
            lines.append("FROZENVAR %s : %s word[%d];" % (name, "signed" if sg else "unsigned", w))
            lines.append("INIT %s = %s" % (name, literal(v, w, sg)))
        path = os.path.join(tmp, "w%s%d.smv" % ("f" if frozen else "c", i))
        with open(path, "w") as fh:
            fh.write("\n".join(lines + props) + "\n")
        routes = [["-bmc", "-bmc_length", "1"]] if frozen else [[], ["-bmc", "-bmc_length", "1"]]
        for args in routes:
            name = "bmc" if args else "bdd"
            try:
                p = subprocess.run([qorvy, "-quiet", *args, path], capture_output=True, text=True,
                                   timeout=LIMIT, stdin=subprocess.DEVNULL)
            except subprocess.TimeoutExpired:
                print("%s (%s): no answer within %d s\n%s" % (path, name, LIMIT, open(path).read()))
                return 1
            true = len(re.findall(r"is true\n", p.stdout)) if not args else \
                len(re.findall(r"no counterexample found with bound 1\n", p.stdout))
            if p.returncode != 0 or "is false" in p.stdout or true != len(props):
                print("%s (%s): status %d, %d of %d true\n%s\n%s%s" %
                      (path, name, p.returncode, true, len(props), open(path).read(), p.stdout[-3000:], p.stderr[-2000:]))
                return 1
            key = "%s %s" % ("frozen" if frozen else "constants", name)
            TALLY[key] = TALLY.get(key, 0) + len(props)
        return None
    return run


if __name__ == "__main__":
    sys.exit(sweep("word_consts_", TALLY, 20231231,
                   [("--consts", 4, one(False)), ("--frozen", 4, one(True))]))
