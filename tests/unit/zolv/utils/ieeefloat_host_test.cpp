// Floating-point values of the two hardware formats against the host's
// floating-point unit: the word form, the exact pattern form (built with the
// explicit-representation constructor) and the host under the matching
// fesetround mode give the same bits for + - * /, narrowing and conversion
// of 64-bit integers. Built with -frounding-math.
#include "zolv/utils/ieeefloat.h"

#include <cfenv>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

#include "zolv/utils/softfloat.h"

namespace {

using zolv::IEEEFloat;
using zolv::QNumber;
typedef IEEEFloat::rounding_mode RM;

// The index is the same number from 0 to 3 that the tests cast to RM, so the order must match the
// library's numbering: nearest even, toward zero, up, down. A swapped entry would compare results
// rounded in different directions.
const int host_mode[4] = {FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD};

// Turns a host bit pattern into an IEEEFloat whose format follows from the size of W. With as_bits
// the value is rebuilt in the exact representation and checked against the word form before it is
// returned.
template <class W>
IEEEFloat from_word(W w, RM rm, bool as_bits)
{
  const IEEEFloat::format f = sizeof(W) == 4 ? IEEEFloat::format{8, 23} : IEEEFloat::format{11, 52};
  const bool nan = sizeof(W) == 4 ? zolv::swflt::float32_is_nan(static_cast<std::uint32_t>(w))
                                  : zolv::swflt::float64_is_nan(static_cast<std::uint64_t>(w));
  // A 64-bit pattern with its sign bit set does not fit in a long, so it goes through decimal
  // text: -0.0 is 0x8000000000000000 and is passed as "9223372036854775808". 32-bit patterns fit
  // in a long.
  QNumber bits = sizeof(W) == 4 || w <= W(LONG_MAX) ? QNumber(static_cast<long>(w)) : QNumber::from_str(std::to_string(w));
  // from_bits throws on a non-canonical NaN, and random operands contain such patterns. NaNs
  // therefore start as zero and are set by self_nan, which drops the payload.
  IEEEFloat word = nan ? IEEEFloat(f, rm) : IEEEFloat::from_bits(bits, f);
  if (nan) word.self_nan();
  word.set_rounding_mode(rm);
  if (!as_bits) return word;
  // The same value in the exact representation: special values set
  // directly, others as 0 + x (exact).
  IEEEFloat x(f, IEEEFloat::REPR_BITS, rm);
  // Zero needs its own branch because +0 + -0 gives +0 in every mode but downward, which would
  // lose the sign.
  if (word.is_nan())
    x.self_nan();
  else if (word.is_inf())
    x.self_inf(word.get_sign());
  else if (word.is_zero())
    x.self_zero(word.get_sign());
  else
    x += word;
  // Were += to switch to the word form, the as_bits runs would silently test the word unit twice.
  EXPECT_EQ(x.get_repr(), IEEEFloat::REPR_BITS);
  EXPECT_EQ(x.get_bits(), word.get_bits());
  return x;
}

template <class W>
std::vector<W> operands(unsigned seed, std::size_t n)
{
  constexpr bool is32 = sizeof(W) == 4;
  const int man = is32 ? 23 : 52;
  const W sign = W(1) << (is32 ? 31 : 63);
  const W inf = is32 ? W(0x7F800000u) : W(0x7FF0000000000000ull);
  const W one = is32 ? W(0x3F800000u) : W(0x3FF0000000000000ull);
  std::mt19937_64 rng(seed);
  std::vector<W> v;
  for (std::size_t i = 0; i < n; ++i) {
    W w;
    switch (rng() % 5) {
      case 0: {
        // In order: zero, the two smallest subnormals, the largest subnormal, the smallest normal,
        // the largest finite value, infinity, one and its upper neighbour. The 9 in the next line
        // must match this count.
        const W special[] = {0, 1, 2, (W(1) << man) - 1, W(1) << man, inf - 1, inf, one, W(one + 1)};
        w = special[rng() % 9];
        break;
      }
      case 1:  // near overflow
        // Covers the two highest finite exponents, so that sums and products often overflow.
        w = inf - 1 - static_cast<W>(rng() % (W(1) << (man + 1)));
        break;
      case 2:  // near ties: few significand bits set
        // Six leading significand bits and perhaps the last one: a draw of 32 gives 1.5, or 1.5
        // plus one unit in the last place.
        w = one + (static_cast<W>(rng() % 64) << (man - 6)) + static_cast<W>(rng() % 2);
        break;
      case 3:  // subnormal
        w = static_cast<W>(rng()) & ((W(1) << man) - 1);
        break;
      default:
        w = static_cast<W>(rng());
    }
    if (rng() % 2) w ^= sign;
    v.push_back(w);
  }
  return v;
}

template <class W, class F>
void check_arith()
{
  std::vector<W> a = operands<W>(7, 400), b = operands<W>(8, 400);
  int bad = 0;
  for (int mode = 0; mode < 4; ++mode)
    for (std::size_t i = 0; i < a.size(); ++i)
      for (char op : {'+', '-', '*', '/'}) {
        F x, y;
        std::memcpy(&x, &a[i], sizeof x);
        std::memcpy(&y, &b[i], sizeof y);
        std::fesetround(host_mode[mode]);
        // The volatile copies keep the operation from being folded or moved out of the span
        // between the two fesetround calls.
        volatile F vx = x, vy = y;
        volatile F vz = op == '+' ? vx + vy : op == '-' ? vx - vy : op == '*' ? vx * vy : vx / vy;
        // Back to nearest before library and test code runs, so that only the host operation sees
        // the mode.
        std::fesetround(FE_TONEAREST);
        F z = vz;
        W hz;
        std::memcpy(&hz, &z, sizeof hz);
        for (bool as_bits : {false, true}) {
          IEEEFloat p = from_word(a[i], static_cast<RM>(mode), as_bits);
          IEEEFloat q = from_word(b[i], static_cast<RM>(mode), as_bits);
          switch (op) {
            case '+': p += q; break;
            case '-': p -= q; break;
            case '*': p *= q; break;
            default: p /= q; break;
          }
          // z != z holds only for NaN, whose host pattern may differ from the canonical one, so
          // just the class is compared. Other results must match bit for bit, which also tells -0
          // from +0.
          bool ok = z != z ? p.is_nan() : p.get_bits() == QNumber::from_str(std::to_string(hz));
          if (!ok && bad++ < 10)
            ADD_FAILURE() << std::hex << a[i] << " " << op << " " << b[i] << std::dec << " mode " << mode
                          << (as_bits ? " bits " : " word ") << p.to_str() << " host " << std::hex << hz;
        }
      }
}

TEST(ZolvIEEEFloatHost, Binary32Arithmetic)
{
  check_arith<std::uint32_t, float>();
}

TEST(ZolvIEEEFloatHost, Binary64Arithmetic)
{
  check_arith<std::uint64_t, double>();
}

TEST(ZolvIEEEFloatHost, NarrowingAndIntegers)
{
  std::vector<std::uint64_t> d = operands<std::uint64_t>(9, 800);
  std::mt19937_64 rng(10);
  // The exponent field runs from 0x360 to 0x49F, that is from 2^-159 to 2^160. This reaches past
  // both the smallest binary32 subnormal, 2^-149, and the overflow limit near 2^128.
  for (int i = 0; i < 400; ++i)  // inside and around the binary32 range
    d.push_back((rng() & 0x800FFFFFFFFFFFFFull) | ((0x360 + rng() % 0x140) << 52));
  int bad = 0;
  for (int mode = 0; mode < 4; ++mode) {
    for (std::uint64_t w : d) {
      double x;
      std::memcpy(&x, &w, sizeof x);
      std::fesetround(host_mode[mode]);
      volatile double vx = x;
      volatile float vz = static_cast<float>(vx);
      std::fesetround(FE_TONEAREST);
      float z = vz;
      std::uint32_t hz;
      std::memcpy(&hz, &z, sizeof hz);
      for (bool as_bits : {false, true}) {
        IEEEFloat p = from_word(w, static_cast<RM>(mode), as_bits);
        p.set_format(IEEEFloat::format{8, 23});
        bool ok = z != z ? p.is_nan() : p.get_bits() == QNumber(static_cast<long>(hz));
        if (!ok && bad++ < 10)
          ADD_FAILURE() << "narrow " << std::hex << w << std::dec << " mode " << mode << " " << p.to_str();
      }
    }
    for (int i = 0; i < 800; ++i) {
      // The random shift varies the magnitude: short integers convert exactly, while long ones
      // have more bits than the significand and must round.
      long n = static_cast<long>(rng()) >> (rng() % 64);
      std::fesetround(host_mode[mode]);
      volatile long vn = n;
      volatile float f = static_cast<float>(vn);
      volatile double g = static_cast<double>(vn);
      std::fesetround(FE_TONEAREST);
      float ff = f;
      double gg = g;
      std::uint32_t hf;
      std::uint64_t hg;
      std::memcpy(&hf, &ff, sizeof hf);
      std::memcpy(&hg, &gg, sizeof hg);
      IEEEFloat p = IEEEFloat::from_number(QNumber(n), IEEEFloat::format{8, 23}, static_cast<RM>(mode));
      IEEEFloat q = IEEEFloat::from_number(QNumber(n), IEEEFloat::format{11, 52}, static_cast<RM>(mode));
      // The binary64 pattern of a negative integer exceeds LONG_MAX and so goes through text; the
      // binary32 one fits in a long. The failure count is shared with the narrowing checks, so at
      // most ten messages appear in all.
      if ((p.get_bits() != QNumber(static_cast<long>(hf)) || q.get_bits() != QNumber::from_str(std::to_string(hg))) &&
          bad++ < 10)
        ADD_FAILURE() << "integer " << n << " mode " << mode << " " << p.to_str() << " " << q.to_str();
    }
  }
}

}  // namespace
