#!/usr/bin/env python3
"""Cross-checks the solver's rationals against Python's exact integers and
fractions: random operands from small integers, small-denominator fractions,
full 64-bit fractions, values near +-2^31, +-2^62, +-2^63, +-2^64 and big
values up to 2^200, in both forms, through a test-only probe. Bit-vector
operations are checked on random widths 1 to 200. Prints 'N passed, N failed'."""
import random
import subprocess
import sys
from fractions import Fraction

def text(q):
    return str(q.numerator) if q.denominator == 1 else f"{q.numerator}/{q.denominator}"

def operand(rng):
    k = rng.randrange(6)
    if k == 0:
        return Fraction(rng.randint(-20, 20), rng.randint(1, 9))
    if k == 1:
        return Fraction(rng.randint(-3000, 3000), rng.randint(1, 1023))
    if k == 2:
        return Fraction(rng.randint(-(2**63 - 1), 2**63 - 1), rng.randint(1, 2**63 - 1))
    if k == 3:
        c = rng.choice([2**31, 2**62, 2**63, 2**64]) + rng.randint(-3, 3)
        n = c if rng.random() < 0.5 else -c
        d = rng.choice([1, 1, 3, rng.choice([2**31, 2**62, 2**63]) + rng.randint(-3, 3)])
        return Fraction(n, d)
    if k == 4:
        n = rng.getrandbits(rng.randint(1, 200)) * rng.choice([1, -1])
        return Fraction(n, rng.choice([1, 1, rng.getrandbits(rng.randint(1, 200)) + 1]))
    return Fraction(rng.randint(-5, 5))

def fits_small(q):
    return -2**63 < q.numerator < 2**63 and q.denominator < 2**63

def spell(q, big):
    return ("B:" if big or not fits_small(q) else "") + text(q)

def main():
    probe = sys.argv[1]
    rng = random.Random(20261215)
    reqs, checks = [], []
    for _ in range(1500):
        a, b = operand(rng), operand(rng)
        ba, bb = rng.random() < 0.3, rng.random() < 0.3
        sa, sb = spell(a, ba), spell(b, bb)
        big_a, big_b = sa.startswith("B:"), sb.startswith("B:")
        small_inputs = not big_a and not big_b and all(
            abs(x) < 2**31 for x in (a.numerator, a.denominator, b.numerator, b.denominator))
        for op, val in (("add", a + b), ("sub", a - b), ("mul", a * b)):
            form = None
            if small_inputs:
                form = "S"
            elif big_a and not (op == "mul" and b == 0 and a.denominator != 1):
                form = "B"
            reqs.append(f"{op} {sa} {sb}")
            checks.append((reqs[-1], text(val), form))
        if b != 0:
            reqs.append(f"div {sa} {sb}")
            checks.append((reqs[-1], text(a / b), None))
        else:
            reqs.append(f"div {sa} {sb}")
            checks.append((reqs[-1], "ERR", None))
        reqs.append(f"lt {sa} {sb}"); checks.append((reqs[-1], "1" if a < b else "0", None))
        reqs.append(f"eq {sa} {sb}"); checks.append((reqs[-1], "1" if a == b else "0", None))
        reqs.append(f"cmp {sa} {sb}"); checks.append((reqs[-1], str((a > b) - (a < b)), None))
        reqs.append(f"floor {sa}"); checks.append((reqs[-1], str(a.numerator // a.denominator), None))
        reqs.append(f"abs {sa}"); checks.append((reqs[-1], text(abs(a)), "B" if big_a else None))
        reqs.append(f"neg {sa}"); checks.append((reqs[-1], text(-a), "B" if big_a else "S"))
        reqs.append(f"str {sa}"); checks.append((reqs[-1], text(a) + " same", None))
        reqs.append(f"hash {sa}"); checks.append((reqs[-1], "1", None))
        ia, ib = a.numerator, b.numerator
        if ib != 0:
            sia, sib = spell(Fraction(ia), ba), spell(Fraction(ib), bb)
            q, r = divmod(ia, ib)
            reqs.append(f"divmod {sia} {sib}"); checks.append((reqs[-1], f"{q} {r}", None))
    for _ in range(800):
        w = rng.randint(1, 200)
        x, y = rng.getrandbits(w), rng.getrandbits(w)
        if rng.random() < 0.2:
            x &= (1 << rng.randint(0, w)) - 1
        sx, sy = spell(Fraction(x), rng.random() < 0.3), spell(Fraction(y), rng.random() < 0.3)
        mask = (1 << w) - 1
        pos = rng.randint(0, w + 3)
        s1 = next((i for i in range(pos, pos + 400) if (x >> i) & 1), None)
        s0 = next(i for i in range(pos, pos + 400) if not (x >> i) & 1)
        wide = rng.randint(1, 70)
        rows = [
            ("and", sy, text(Fraction(x & y))), ("or", sy, text(Fraction(x | y))),
            ("xor", sy, text(Fraction(x ^ y))), ("shl", str(pos), str(x << pos)),
            ("shr", str(pos), str(x >> pos)), ("scan1", str(pos), "none" if s1 is None else str(s1)),
            ("scan0", str(pos), str(s0)), ("clz", str(w), str(w - x.bit_length())),
            ("clz", str(wide), str(max(wide - x.bit_length(), 0))),
            ("trim", str(wide), str(x & ((1 << wide) - 1))),
            ("negw", str(w), str((-x) & mask)), ("test", str(pos), str((x >> pos) & 1)),
            ("set", str(pos), str(x | (1 << pos))),
        ]
        for op, arg, want in rows:
            reqs.append(f"{op} {sx} {arg}")
            checks.append((reqs[-1], want, None))
    out = subprocess.run([probe], input="\n".join(reqs) + "\n", capture_output=True, text=True, check=True).stdout
    lines = out.split("\n")
    passed = failed = 0
    for i, (req, want, form) in enumerate(checks):
        got = lines[i] if i < len(lines) else "<missing>"
        parts = got.rsplit(" ", 1)
        value, gform = (parts[0], parts[1]) if len(parts) == 2 and parts[1] in ("S", "B") else (got, None)
        ok = value == want and (form is None or gform == form)
        if ok:
            passed += 1
        else:
            failed += 1
            if failed <= 20:
                print(f"MISMATCH {req}: got {got}, want {want} form {form}")
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0

if __name__ == "__main__":
    sys.exit(main())
