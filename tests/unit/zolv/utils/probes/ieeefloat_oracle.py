#!/usr/bin/env python3
"""Exact oracle for the solver's floating-point values: Python integers and
fractions compute the correctly rounded results of + - * /, from_number,
set_format and to_integer for {3,4}, {5,10}, {8,24}, {11,64} and {15,112} in
the four rounding modes (0 nearest even, 1 toward zero, 2 up, 3 down); a
test-only probe prints the solver's. {3,4} is checked exhaustively over all
operand pairs. Prints 'N passed, N failed'."""
import random
import subprocess
import sys
from fractions import Fraction

class Fmt:
    def __init__(self, e, m):
        self.e, self.m = e, m
        self.bias = (1 << (e - 1)) - 1
        self.maxexp = (1 << e) - 1
        self.emin = 1 - self.bias
        self.emax = self.bias
        self.nan = (1 << (e + m)) | (self.maxexp << m) | 1

    def inf(self, s):
        return (s << (self.e + self.m)) | (self.maxexp << self.m)

    def zero(self, s):
        return s << (self.e + self.m)

    def fields(self, p):
        return p >> (self.e + self.m), (p >> self.m) & self.maxexp, p & ((1 << self.m) - 1)

    def decode(self, p):
        """('nan',), ('inf', s), ('zero', s) or ('fin', s, Fraction)."""
        s, ex, fr = self.fields(p)
        if ex == self.maxexp:
            return ("nan",) if fr else ("inf", s)
        if ex == 0 and fr == 0:
            return ("zero", s)
        if ex == 0:
            v = Fraction(fr) * Fraction(2) ** (self.emin - self.m)
        else:
            v = Fraction(fr + (1 << self.m)) * Fraction(2) ** (ex - self.bias - self.m)
        return ("fin", s, v)

    def round(self, q, mode, zero_sign=None):
        """Pattern of the non-zero rational q rounded by mode."""
        s = 1 if q < 0 else 0
        p, d = abs(q.numerator), q.denominator
        e = p.bit_length() - d.bit_length()
        if (p << max(0, -e)) < (d << max(0, e)):
            e -= 1
        e = max(e, self.emin)
        sh = e - self.m
        num, den = (p, d << sh) if sh >= 0 else (p << -sh, d)
        n, rem = divmod(num, den)
        if rem:
            if mode == 0:
                if 2 * rem > den or (2 * rem == den and n & 1):
                    n += 1
            elif mode == 2 and not s:
                n += 1
            elif mode == 3 and s:
                n += 1
        if n == 1 << (self.m + 1):
            n >>= 1
            e += 1
        if e > self.emax:
            if mode == 1 or (mode == 3 and not s) or (mode == 2 and s):
                return (s << (self.e + self.m)) | ((self.maxexp - 1) << self.m) | ((1 << self.m) - 1)
            return self.inf(s)
        if n == 0:
            return self.zero(s)
        if n >> self.m:
            return (s << (self.e + self.m)) | ((e + self.bias) << self.m) | (n - (1 << self.m))
        return (s << (self.e + self.m)) | n

def arith(f, op, a, b, mode):
    x, y = f.decode(a), f.decode(b)
    if x[0] == "nan" or y[0] == "nan":
        return f.nan
    if op == "sub":
        y = (y[0], 1 - y[1]) + y[2:]
        op = "add"
    if op == "add":
        if x[0] == "inf" and y[0] == "inf":
            return f.nan if x[1] != y[1] else f.inf(x[1])
        if x[0] == "inf":
            return f.inf(x[1])
        if y[0] == "inf":
            return f.inf(y[1])
        if x[0] == "zero" and y[0] == "zero":
            return f.zero(x[1]) if x[1] == y[1] else f.zero(1 if mode == 3 else 0)
        vx = 0 if x[0] == "zero" else (-x[2] if x[1] else x[2])
        vy = 0 if y[0] == "zero" else (-y[2] if y[1] else y[2])
        v = vx + vy
        if v == 0:
            return f.zero(1 if mode == 3 else 0)
        return f.round(v, mode)
    s = x[1] ^ y[1]
    if op == "mul":
        if x[0] == "inf" or y[0] == "inf":
            return f.nan if "zero" in (x[0], y[0]) else f.inf(s)
        if "zero" in (x[0], y[0]):
            return f.zero(s)
        v = x[2] * y[2]
        return f.round(-v if s else v, mode)
    # div
    if x[0] == "zero":
        return f.nan if y[0] == "zero" else f.zero(s)
    if y[0] == "zero":
        return f.inf(s)
    if y[0] == "inf":
        return f.nan if x[0] == "inf" else f.zero(s)
    if x[0] == "inf":
        return f.inf(s)
    v = x[2] / y[2]
    return f.round(-v if s else v, mode)

def to_integer(f, p, mode, width):
    s, ex, fr = f.fields(p)
    if ex == 0 and fr == 0:
        return 0
    if ex == 0:
        x, m = f.emin, fr
    else:
        x, m = ex - f.bias, fr + (1 << f.m)
    k = x - f.m
    if k >= 0:
        n = m << k
    else:
        t = -k
        n, frac = m >> t, m & ((1 << t) - 1)
        if frac:
            if (mode == 2 and not s) or (mode == 3 and s):
                n += 1
            elif mode == 0 and (2 * frac > (1 << t) or (2 * frac == (1 << t) and n & 1)):
                n += 1
    n &= (1 << width) - 1
    return -n if s else n

def random_pattern(f, rng):
    k = rng.randrange(6)
    top = f.e + f.m
    if k == 0:
        p = rng.choice([0, 1, 2, (1 << f.m) - 1, 1 << f.m, f.inf(0) - 1, f.inf(0), f.bias << f.m])
    elif k == 1:  # near overflow
        p = f.inf(0) - 1 - rng.getrandbits(f.m + 1) % (1 << (f.m + 1))
    elif k == 2:  # subnormal
        p = rng.getrandbits(f.m)
    elif k == 3:  # near one, few bits set: ties
        p = (f.bias << f.m) + (rng.getrandbits(4) << max(f.m - 4, 0)) + rng.getrandbits(1)
    else:
        p = rng.getrandbits(top)
    p |= rng.getrandbits(1) << top
    return f.nan if f.decode(p)[0] == "nan" else p

def random_rational(rng):
    k = rng.randrange(4)
    if k == 0:
        return Fraction(rng.randint(-10**6, 10**6), rng.randint(1, 10**6))
    if k == 1:
        return Fraction(rng.getrandbits(rng.randint(1, 200)) * rng.choice([1, -1]), rng.getrandbits(rng.randint(1, 200)) + 1)
    if k == 2:
        return Fraction(rng.randint(-2**63, 2**63))
    return Fraction(rng.choice([1, -1]), 1 << rng.randint(0, 20000)) * rng.randint(1, 1000)

def qtext(q):
    return str(q.numerator) if q.denominator == 1 else f"{q.numerator}/{q.denominator}"

def main():
    if hasattr(sys, "set_int_max_str_digits"):
        sys.set_int_max_str_digits(0)
    probe = sys.argv[1]
    rng = random.Random(40)
    formats = [Fmt(5, 10), Fmt(8, 24), Fmt(11, 64), Fmt(15, 112), Fmt(3, 4)]
    reqs, want = [], []
    for f in formats:
        for _ in range(100):
            a, b = random_pattern(f, rng), random_pattern(f, rng)
            for mode in range(4):
                for op in ("add", "sub", "mul", "div"):
                    reqs.append(f"{op} {f.e} {f.m} {mode} {a} {b}")
                    want.append(str(arith(f, op, a, b, mode)))
        for _ in range(80):
            q = random_rational(rng)
            mode = rng.randrange(4)
            reqs.append(f"num {f.e} {f.m} {mode} {qtext(q)}")
            want.append(str(f.zero(0) if q == 0 else f.round(q, mode)))
        for _ in range(80):
            g = rng.choice(formats)
            a = random_pattern(f, rng)
            mode = rng.randrange(4)
            x = f.decode(a)
            if x[0] == "nan":
                r = g.nan
            elif x[0] == "inf":
                r = g.inf(x[1])
            elif x[0] == "zero":
                r = g.zero(x[1])
            else:
                r = g.round(-x[2] if x[1] else x[2], mode)
            reqs.append(f"cvt {f.e} {f.m} {g.e} {g.m} {mode} {a}")
            want.append(str(r))
        for _ in range(80):
            a = random_pattern(f, rng)
            mode, width = rng.randrange(4), rng.randint(1, 130)
            reqs.append(f"int {f.e} {f.m} {mode} {width} {a}")
            want.append(str(to_integer(f, a, mode, width)))
    # {3,4}: every pair of accepted patterns, every operation and mode.
    small = Fmt(3, 4)
    vals = [p for p in range(256) if small.decode(p)[0] != "nan" or p == small.nan]
    reqs.append("all 3 4")
    # Finite values as integers in units of 2^-6 (the smallest subnormal);
    # each distinct exact result is rounded once per mode.
    dec = {p: small.decode(p) for p in vals}
    unit = {p: (0 if d[0] == "zero" else (-1 if d[1] else 1) * int(d[2] * 64)) for p, d in dec.items() if d[0] in ("fin", "zero")}
    # Each pair's exact result as a key (mode-free), then per mode one
    # rounding per distinct key.
    import math
    def key_of(op, a, b):
        if a not in unit or b not in unit or dec[a][0] == "zero" or dec[b][0] == "zero":
            return ("special", a, b)
        x, y = unit[a], unit[b]
        if op in ("add", "sub"):
            v = x + y if op == "add" else x - y
            return ("zero",) if v == 0 else (v, 64)
        if op == "mul":
            return (x * y, 4096)
        g = math.gcd(x, y)
        return (x // g, y // g) if y > 0 else (-x // g, -y // g)
    exhaustive = []
    for op in ("add", "sub", "mul", "div"):
        keys = [key_of(op, a, b) for a in vals for b in vals]
        distinct = set(keys)
        for mode in range(4):
            table = {}
            for k in distinct:
                if k[0] == "special":
                    table[k] = arith(small, op, k[1], k[2], mode)
                elif k[0] == "zero":
                    table[k] = small.zero(1 if mode == 3 else 0)
                else:
                    table[k] = small.round(Fraction(k[0], k[1]), mode)
            hexes = {k: f"{v:02x}" for k, v in table.items()}
            exhaustive.append("".join(hexes[k] for k in keys))
    res = subprocess.run([probe], input="\n".join(reqs) + "\n", capture_output=True, text=True, check=True).stdout
    lines = res.split("\n")
    passed = failed = 0
    for i, w in enumerate(want):
        got = lines[i] if i < len(lines) else "<missing>"
        if got == w:
            passed += 1
        else:
            failed += 1
            if failed <= 20:
                print(f"MISMATCH {reqs[i]}: got {got}, want {w}")
    base = len(want)
    names = [(op, mode) for op in ("add", "sub", "mul", "div") for mode in range(4)]
    for k, w in enumerate(exhaustive):
        got = lines[base + k] if base + k < len(lines) else ""
        n = len(vals)
        if got == w:
            passed += n * n
            continue
        for idx in range(n * n):
            g, e = got[2 * idx:2 * idx + 2], w[2 * idx:2 * idx + 2]
            if g == e:
                passed += 1
            else:
                failed += 1
                if failed <= 40:
                    print(f"MISMATCH {{3,4}} {names[k]} {vals[idx // n]} {vals[idx % n]}: got {g}, want {e}")
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0

if __name__ == "__main__":
    sys.exit(main())
