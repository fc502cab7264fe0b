// Floating-point values: representations, classes, comparisons, neighbours,
// rounding and arithmetic in a small format, conversions and text.
#include "zolv/utils/ieeefloat.h"

#include <gtest/gtest.h>
#include <string>

#include "zolv/utils/softfloat.h"

namespace {

using zolv::IEEEFloat;
using zolv::QNumber;
typedef IEEEFloat::format Fmt;
typedef IEEEFloat::rounding_mode RM;

const Fmt F16{5, 10}, F32{8, 23}, F64{11, 52};

// The fraction n/d is rounded once, as a whole, into format f. Callers that need an operand
// independent of the mode under test leave rm at its default and set the mode afterwards.
IEEEFloat num(const Fmt& f, long n, long d = 1, RM rm = IEEEFloat::RM_NEAREST_EVEN)
{
  return IEEEFloat::from_number(QNumber(n, d), f, rm);
}

std::string bits_of(const IEEEFloat& x)
{
  return x.get_bits().to_str();
}

TEST(ZolvIEEEFloat, ValuesAndClasses)
{
  EXPECT_EQ(IEEEFloat::get_best_repr(F32), IEEEFloat::REPR_WORD32);
  EXPECT_EQ(IEEEFloat::get_best_repr(F64), IEEEFloat::REPR_WORD64);
  // One significand bit more than a hardware format is enough to lose the word representation.
  EXPECT_EQ(IEEEFloat::get_best_repr(Fmt{8, 24}), IEEEFloat::REPR_BITS);
  EXPECT_EQ(IEEEFloat::get_best_repr(Fmt{11, 53}), IEEEFloat::REPR_BITS);

  IEEEFloat z(F16, IEEEFloat::RM_NEAREST_EVEN);
  EXPECT_TRUE(z.is_zero());
  EXPECT_FALSE(z.get_sign());
  EXPECT_EQ(bits_of(z), "0");

  IEEEFloat n16(F16, IEEEFloat::RM_NEAREST_EVEN);
  n16.self_nan();
  // 64513 is 0xFC01: sign bit set, exponent all ones, significand 1. The binary32 NaN below has
  // the same shape, 0xFF800001.
  EXPECT_EQ(bits_of(n16), "64513");
  IEEEFloat n32(F32, IEEEFloat::RM_NEAREST_EVEN);
  n32.self_nan();
  EXPECT_EQ(n32.get_bits(), QNumber(0xff800001l));
  // Negating a NaN must leave the canonical pattern's sign bit set, not clear it.
  n32.self_neg();
  EXPECT_TRUE(n32.get_sign());
  EXPECT_TRUE(n32.is_nan());

  // Signed zeros and NaN must compare alike in the word and the exact representation.
  for (IEEEFloat::Repr r : {IEEEFloat::REPR_WORD32, IEEEFloat::REPR_BITS}) {
    IEEEFloat pz(F32, r, IEEEFloat::RM_NEAREST_EVEN), nz(F32, r, IEEEFloat::RM_NEAREST_EVEN);
    nz.self_zero(true);
    EXPECT_TRUE(nz.get_sign());
    EXPECT_TRUE(nz == pz);
    EXPECT_TRUE(nz <= pz);
    EXPECT_TRUE(pz <= nz);
    EXPECT_FALSE(nz < pz);
    EXPECT_FALSE(pz < nz);
    // ieee_cmp gives 0 for equal values, two zeros of opposite sign included, and -2 when an
    // operand is NaN.
    EXPECT_EQ(zolv::ieee_cmp(nz, pz), 0);
    IEEEFloat nan(F32, r, IEEEFloat::RM_NEAREST_EVEN);
    nan.self_nan();
    EXPECT_FALSE(nan == nan);
    IEEEFloat one = IEEEFloat::from_bits(QNumber(0x3f800000l), F32);
    if (r == IEEEFloat::REPR_BITS) {
      IEEEFloat b(F32, r, IEEEFloat::RM_NEAREST_EVEN);
      b = one;
    }
    EXPECT_EQ(zolv::ieee_cmp(nan, one), -2);
    // Comparing with a NaN must not leave a flag behind in the softfloat unit's shared exception
    // state.
    EXPECT_EQ(zolv::swflt::float_exception_flags, 0);
  }
  IEEEFloat m2 = num(F16, -2), m1 = num(F16, -1);
  EXPECT_TRUE(m2 < m1);
  // Patterns of negative values order the other way round from the values: -1 is 0xBC00 and -2 is
  // 0xC000. A comparison on raw bits alone would get this pair wrong.
  EXPECT_TRUE(m1.get_bits() < m2.get_bits());
  EXPECT_FALSE(m1 < m2);
  EXPECT_TRUE(m2 <= m1);
}

// Covers the two ways of stepping. next_representable moves by value, treats the zeros as one
// point and stops at infinity; packed_next takes -0 and +0 as separate steps and runs past
// infinity into NaN. For both, true steps up and false steps down.
TEST(ZolvIEEEFloat, Neighbours)
{
  for (const Fmt& f : {F16, F32, F64}) {
    IEEEFloat inf(f, IEEEFloat::RM_TOWARD_POSITIVE);
    inf.self_inf(false);
    IEEEFloat x = inf;
    x.next_representable(false);
    EXPECT_FALSE(x.is_inf());
    // The step changes the value only; the rounding mode copied from inf stays.
    EXPECT_EQ(x.get_rounding_mode(), IEEEFloat::RM_TOWARD_POSITIVE);
    IEEEFloat y = x;
    y.next_representable(true);
    EXPECT_TRUE(y.is_inf());
    IEEEFloat z = inf;
    z.next_representable(true);
    EXPECT_TRUE(z.is_inf());

    IEEEFloat sub(f, IEEEFloat::RM_NEAREST_EVEN);
    sub.next_representable(true);
    EXPECT_TRUE(sub.is_subnormal());
    EXPECT_EQ(sub.get_bits(), 1);
    // Stepping down from the smallest subnormal must land on +0, not -0.
    sub.next_representable(false);
    EXPECT_TRUE(sub.is_zero());
    EXPECT_FALSE(sub.get_sign());
    IEEEFloat nsub(f, IEEEFloat::RM_NEAREST_EVEN);
    // One step down from +0 gives the negative subnormal at once, without stopping at -0.
    nsub.next_representable(false);
    EXPECT_TRUE(nsub.is_subnormal());
    EXPECT_TRUE(nsub.get_sign());

    IEEEFloat mz(f, IEEEFloat::RM_NEAREST_EVEN);
    mz.self_zero(true);
    // From -0 the first step up changes only the sign, and the second reaches pattern 1.
    mz.packed_next(true);
    EXPECT_TRUE(mz.is_zero());
    EXPECT_FALSE(mz.get_sign());
    mz.packed_next(true);
    EXPECT_EQ(mz.get_bits(), 1);
    IEEEFloat minf(f, IEEEFloat::RM_NEAREST_EVEN);
    minf.self_inf(true);
    minf.packed_next(false);
    EXPECT_TRUE(minf.is_nan());
    // Stepping +inf up also gives the canonical NaN, never another pattern.
    IEEEFloat pinf = inf;
    pinf.packed_next(true);
    IEEEFloat canon(f, IEEEFloat::RM_NEAREST_EVEN);
    canon.self_nan();
    // Adding one to the pattern of +inf would give 31745 in the {5, 10} format, while the
    // canonical NaN is 64513, so the step past infinity needs its own case.
    EXPECT_EQ(pinf.get_bits(), canon.get_bits());
    EXPECT_EQ(minf.get_bits(), canon.get_bits());
  }
  // Largest finite of {5, 10} steps up to +inf.
  IEEEFloat big = num(F16, 65504);
  // 65504 has the pattern 0x7BFF, and the next one, 0x7C00, is +inf.
  big.next_representable(true);
  EXPECT_TRUE(big.is_inf());
}

// One operation on two fractions, an/ad and bn/bd. A denominator of 0 stands for infinity with the
// sign of the numerator, and mode is the RM number given to both operands.
struct ArithRow {
  const char* what;
  long an, ad;
  char op;
  long bn, bd;
  int mode;
  const char* expect;  // value text, "NaN", "+Inf", "-Inf", "-0"
};

// The special classes come first because to_number throws on NaN and drops the sign of a zero,
// which several rows check.
std::string show(const IEEEFloat& x)
{
  if (x.is_nan()) return "NaN";
  if (x.is_inf()) return x.get_sign() ? "-Inf" : "+Inf";
  if (x.is_zero()) return x.get_sign() ? "-0" : "0";
  return x.to_number().to_str();
}

TEST(ZolvIEEEFloat, HalfPrecisionArithmetic)
{
  const long inf = 0;  // marks an infinite operand (den 0)
  // Values near 1 are 2^-10 apart, so 2^-11 is half a step: 1 + 2^-11 ties to the even 1, and 1 +
  // 3*2^-11 ties to 1 + 2^-9 = 513/512. In "3 * 1/3" the operand is already rounded to 1365/4096;
  // the product 4095/4096 lies halfway between 2047/2048 and 1, and goes to 1.
  const ArithRow rows[] = {
      {"1 + 2^-11", 1, 1, '+', 1, 2048, 0, "1"},
      {"1 + 3*2^-11", 1, 1, '+', 3, 2048, 0, "513/512"},
      {"65504 + 65504 nearest", 65504, 1, '+', 65504, 1, 0, "+Inf"},
      {"65504 + 65504 up", 65504, 1, '+', 65504, 1, 2, "+Inf"},
      {"65504 + 65504 zero", 65504, 1, '+', 65504, 1, 1, "65504"},
      {"65504 + 65504 down", 65504, 1, '+', 65504, 1, 3, "65504"},
      {"-65504 - 65504 down", -65504, 1, '-', 65504, 1, 3, "-Inf"},
      {"-65504 - 65504 up", -65504, 1, '-', 65504, 1, 2, "-65504"},
      {"1 - 1", 1, 1, '-', 1, 1, 0, "0"},
      {"1 - 1 down", 1, 1, '-', 1, 1, 3, "-0"},
      {"inf - inf", 1, inf, '-', 1, inf, 0, "NaN"},
      {"inf * 0", 1, inf, '*', 0, 1, 0, "NaN"},
      {"0 / 0", 0, 1, '/', 0, 1, 0, "NaN"},
      {"inf / inf", 1, inf, '/', 1, inf, 0, "NaN"},
      {"1 / -inf", 1, 1, '/', -1, inf, 0, "-0"},
      {"1 / +0", 1, 1, '/', 0, 1, 0, "+Inf"},
      {"-1 / +0", -1, 1, '/', 0, 1, 0, "-Inf"},
      {"0 / 5", 0, 1, '/', 5, 1, 0, "0"},
      {"2^-24 / 2", 1, 1l << 24, '/', 2, 1, 0, "0"},
      {"2^-24 / 2 up", 1, 1l << 24, '/', 2, 1, 2, "1/16777216"},
      {"-2^-24 / 2", -1, 1l << 24, '/', 2, 1, 0, "-0"},
      {"2^-24 * 2^10", 1, 1l << 24, '*', 1024, 1, 0, "1/16384"},
      {"2^-14 - 2^-24", 1, 1l << 14, '-', 1, 1l << 24, 0, "1023/16777216"},
      {"65504 + 2^-24", 65504, 1, '+', 1, 1l << 24, 0, "65504"},
      {"3 * 1/3", 3, 1, '*', 1, 3, 0, "1"},
      {"1 / 3", 1, 1, '/', 3, 1, 0, "1365/4096"},
      // Ties away from zero.
      {"1 + 2^-11 away", 1, 1, '+', 1, 2048, 4, "1025/1024"},
      {"1 + 3*2^-11 away", 1, 1, '+', 3, 2048, 4, "513/512"},
      {"-1 - 2^-11 away", -1, 1, '-', 1, 2048, 4, "-1025/1024"},
      {"2^-24 / 2 away", 1, 1l << 24, '/', 2, 1, 4, "1/16777216"},
      {"-2^-24 / 2 away", -1, 1l << 24, '/', 2, 1, 4, "-1/16777216"},
      {"2^-24 * 1/4 away", 1, 1l << 24, '*', 1, 4, 4, "0"},
      {"65504 + 65504 away", 65504, 1, '+', 65504, 1, 4, "+Inf"},
      {"1 - 1 away", 1, 1, '-', 1, 1, 4, "0"},
  };
  for (const ArithRow& r : rows) {
    auto make = [](long n, long d, int mode) {
      if (d == 0) {
        IEEEFloat x(F16, static_cast<RM>(mode));
        x.self_inf(n < 0);
        return x;
      }
      // Operands are rounded to nearest even whatever the row's mode, so the mode under test
      // affects only the operation.
      IEEEFloat x = num(F16, n, d);
      x.set_rounding_mode(static_cast<RM>(mode));
      return x;
    };
    IEEEFloat a = make(r.an, r.ad, r.mode), b = make(r.bn, r.bd, r.mode);
    switch (r.op) {
      case '+': a += b; break;
      case '-': a -= b; break;
      case '*': a *= b; break;
      default: a /= b; break;
    }
    EXPECT_EQ(show(a), r.expect) << r.what;
    if (a.is_nan()) {
      // A NaN made by an operation must be the canonical one, with the same pattern that self_nan
      // sets.
      EXPECT_EQ(bits_of(a), "64513") << r.what;
    }
  }
  // Ties away from zero in the word formats too (their word unit lacks the
  // mode): 1 + 2^-(M+1) lies halfway between 1 and 1 + 2^-M, and so does
  // the same value narrowed from binary64 to binary32.
  for (const Fmt& f : {F16, F32, F64}) {
    const QNumber ulp(1, 1l << f.significand_width);
    IEEEFloat x = IEEEFloat::from_number(QNumber(1), f, IEEEFloat::RM_NEAREST_AWAY);
    // The two operands carry different modes. The tie goes up to 1 + ulp, so the mode of the left
    // operand decides.
    x += IEEEFloat::from_number(QNumber(1, 1l << (f.significand_width + 1)), f, IEEEFloat::RM_NEAREST_EVEN);
    EXPECT_EQ(x.to_number(), QNumber(1) + ulp) << f.significand_width;
    // The detour for ties away must not leave the result in a slower or different representation
    // than the format's best one.
    EXPECT_EQ(x.get_repr(), IEEEFloat::get_best_repr(f)) << f.significand_width;
    x.set_rounding_mode(IEEEFloat::RM_NEAREST_EVEN);
    // x is now 1 + ulp with an odd last bit, so adding half a unit ties to the even neighbour 1 +
    // 2 ulp. This also shows that the changed mode takes effect.
    x += IEEEFloat::from_number(QNumber(1, 1l << (f.significand_width + 1)), f, IEEEFloat::RM_NEAREST_EVEN);
    EXPECT_EQ(x.to_number(), QNumber(1) + ulp + ulp) << f.significand_width;
    // 3 divided by a power of two and the product with -1 are both exact, so the away mode must
    // not move them.
    IEEEFloat y = IEEEFloat::from_number(QNumber(3), f, IEEEFloat::RM_NEAREST_AWAY);
    y /= IEEEFloat::from_number(QNumber(1l << (f.significand_width + 2)), f, IEEEFloat::RM_NEAREST_EVEN);
    y *= IEEEFloat::from_number(QNumber(-1), f, IEEEFloat::RM_NEAREST_EVEN);
    EXPECT_EQ(y.to_number(), QNumber(-3, 1l << (f.significand_width + 2))) << f.significand_width;
    // Below halfway it rounds down: no rounding away from zero.
    IEEEFloat z = IEEEFloat::from_number(QNumber(1), f, IEEEFloat::RM_NEAREST_AWAY);
    z += IEEEFloat::from_number(QNumber(1, 1l << (f.significand_width + 2)), f, IEEEFloat::RM_NEAREST_EVEN);
    EXPECT_EQ(z.to_number(), QNumber(1)) << f.significand_width;
    // (1 + u)^2 = 1 + 2u + u^2 for the unit u of the last place.
    IEEEFloat w = IEEEFloat::from_number(QNumber(1) + ulp, f, IEEEFloat::RM_NEAREST_AWAY);
    // The term u^2 is less than half a unit, so it is rounded off even with ties away.
    w *= IEEEFloat::from_number(QNumber(1) + ulp, f, IEEEFloat::RM_NEAREST_EVEN);
    EXPECT_EQ(w.to_number(), QNumber(1) + ulp + ulp) << f.significand_width;
  }
  // The value 1 + 2^-24 is exact in binary64 and lies halfway between 1 and 1 + 2^-23 in binary32.
  // Ties away gives the upper neighbour and ties to even gives 1. The copy for the second case
  // must be taken before wide is narrowed.
  IEEEFloat wide = IEEEFloat::from_number(QNumber((1l << 24) + 1, 1l << 24), F64, IEEEFloat::RM_NEAREST_AWAY);
  IEEEFloat narrow_even = wide;
  wide.set_format(F32);
  EXPECT_EQ(wide.to_number(), QNumber((1l << 23) + 1, 1l << 23));
  narrow_even.set_rounding_mode(IEEEFloat::RM_NEAREST_EVEN);
  narrow_even.set_format(F32);
  EXPECT_EQ(narrow_even.to_number(), QNumber(1));
  // A mode outside 0-4 is refused only when the result must round, in every
  // representation.
  for (const Fmt& f : {F16, F32, F64}) {
    IEEEFloat one = IEEEFloat::from_number(QNumber(1), f, IEEEFloat::RM_NEAREST_EVEN);
    IEEEFloat tiny = IEEEFloat::from_number(QNumber(1, 1l << (f.significand_width + 2)), f, IEEEFloat::RM_NEAREST_EVEN);
    one.set_rounding_mode(static_cast<RM>(7));
    IEEEFloat two = one;
    // 1 + 1 is exact, so the unknown mode 7 is never consulted. Adding tiny, a quarter of a unit,
    // is inexact and throws.
    two += one;
    EXPECT_EQ(show(two), "2");
    IEEEFloat x = one;
    try {
      x += tiny;
      ADD_FAILURE() << "no error";
    } catch (const IEEEFloat::error& e) {
      EXPECT_EQ(e.get_msg(), "bad rounding mode: 7");
    }
    // The failed addition must not leave a half-written result in the left operand.
    EXPECT_EQ(show(x), "1");  // unchanged
  }
}

TEST(ZolvIEEEFloat, ConversionsAndText)
{
  IEEEFloat one = IEEEFloat::from_bits(QNumber(1065353216l), F32);
  EXPECT_EQ(one.get_repr(), IEEEFloat::REPR_WORD32);
  // The text holds the format as [exponent:significand], then the value, then the sign, exponent
  // and significand bits in braces.
  EXPECT_EQ(one.to_str(), "[8:23]1{0_01111111_00000000000000000000000}");
  try {
    // 2143289344 is 0x7FC00000, a NaN pattern common on hardware. It is refused, while the
    // canonical 0xFF800001 below is accepted.
    IEEEFloat::from_bits(QNumber(2143289344l), F32);
    ADD_FAILURE() << "accepted a non-canonical NaN";
  } catch (const IEEEFloat::error& e) {
    EXPECT_EQ(e.get_msg(), "invalid bit pattern for IEEEFloat: 2143289344");
  }
  EXPECT_EQ(IEEEFloat::from_bits(QNumber(0xff800001l), F32).to_str(), "[8:23]NaN{1_11111111_00000000000000000000001}");
  IEEEFloat minf(F32, IEEEFloat::RM_NEAREST_EVEN);
  minf.self_inf(true);
  EXPECT_EQ(minf.to_str(), "[8:23]-Inf{1_11111111_00000000000000000000000}");
  EXPECT_EQ(IEEEFloat().to_str(), "[0:0]+0{0}");
  EXPECT_EQ(num(F16, 1).to_str(), "[5:10]1{0_01111_0000000000}");

  IEEEFloat tenth = num(F16, 1, 10);
  // The text is the full decimal expansion of the stored value: 1/10 rounds to 1638/16384, which
  // is 0.0999755859375.
  EXPECT_EQ(tenth.to_float_str(), "0.0999755859375");
  // Near 33333.3 values are 32 apart, and 33344 is the closest. Rounding 100000 first would
  // already overflow.
  EXPECT_EQ(show(num(F16, 100000, 3)), "33344");  // rounded once, not +inf
  EXPECT_EQ(show(num(F16, -7, 1, IEEEFloat::RM_TOWARD_ZERO)), "-7");
  EXPECT_EQ(show(num(F16, 0)), "0");

  IEEEFloat smallest(F16, IEEEFloat::RM_NEAREST_EVEN);
  smallest.next_representable(true);
  EXPECT_EQ(smallest.to_number().to_str(), "1/16777216");
  EXPECT_EQ(num(F16, 3, 2).to_number().to_str(), "3/2");
  IEEEFloat nz(F16, IEEEFloat::RM_NEAREST_EVEN);
  nz.self_zero(true);
  EXPECT_EQ(nz.to_number(), 0);
  IEEEFloat nan16(F16, IEEEFloat::RM_NEAREST_EVEN);
  nan16.self_nan();
  EXPECT_THROW(nan16.to_number(), IEEEFloat::error);

  // Rows give n/d, the rounding mode, the width in bits and the expected integer. A nonzero width
  // reduces the rounded magnitude modulo 2^width and keeps the sign: 300 gives 300 - 256 = 44 and
  // -300 gives -44. Width 0 keeps all bits but truncates toward zero whatever the mode, so 2.7
  // gives 2 and -2.7 gives -2 even when rounding down.
  struct {
    long n, d;
    int mode;
    unsigned long width;
    long expect;
  } ints[] = {
      {5, 2, 0, 8, 2},    {7, 2, 0, 8, 4},   {-5, 2, 0, 8, -2},  {300, 1, 0, 8, 44}, {-300, 1, 0, 8, -44},
      {5, 2, 2, 8, 3},    {-5, 2, 2, 8, -2}, {-5, 2, 3, 8, -3},  {27, 10, 0, 0, 2},  {-27, 10, 3, 0, -2},
      {27, 10, 1, 8, 2},  {1, 3, 2, 8, 1},   {65504, 1, 0, 4, 0},
      {5, 2, 4, 8, 3},    {-5, 2, 4, 8, -3}, {7, 2, 4, 8, 4},    {1, 2, 4, 8, 1},    {-1, 2, 4, 8, -1},
      {27, 10, 4, 8, 3},  {9, 4, 4, 8, 2},   {1, 4, 4, 8, 0},
  };
  for (const auto& r : ints) {
    IEEEFloat x = num(F16, r.n, r.d);
    x.set_rounding_mode(static_cast<RM>(r.mode));
    EXPECT_EQ(x.to_integer(r.width), r.expect) << r.n << "/" << r.d << " mode " << r.mode;
  }
  smallest.set_rounding_mode(IEEEFloat::RM_TOWARD_POSITIVE);
  // Any positive fraction rounds up to 1 in this mode, even 2^-24, far below one half.
  EXPECT_EQ(smallest.to_integer(8), 1);
  smallest.set_rounding_mode(IEEEFloat::RM_NEAREST_EVEN);
  EXPECT_EQ(smallest.to_integer(8), 0);
  IEEEFloat pinf(F16, IEEEFloat::RM_NEAREST_EVEN);
  pinf.self_inf(false);
  // Infinity converts to 0 without an error, unlike to_float_str, which throws on it.
  EXPECT_EQ(pinf.to_integer(0), 0);

  IEEEFloat d = IEEEFloat::from_bits(QNumber(0x3FB999999999999Al), F64);
  IEEEFloat d0 = d, d1 = d;
  // Narrowing uses the mode stored in the value. The binary64 value nearest 0.1 ends in ...cd when
  // rounded to nearest and in ...cc when cut toward zero.
  d0.set_format(F32);
  EXPECT_EQ(d0.get_bits(), QNumber(0x3dcccccdl));
  d1.set_rounding_mode(IEEEFloat::RM_TOWARD_ZERO);
  d1.set_format(F32);
  EXPECT_EQ(d1.get_bits(), QNumber(0x3dccccccl));
  IEEEFloat e10 = IEEEFloat::from_number(QNumber(10000000000l), F32, IEEEFloat::RM_NEAREST_EVEN);
  IEEEFloat e10z = e10;
  // 10^10 is exact in binary32 but far above 65504, so nearest gives infinity while toward zero
  // stops at the largest finite value.
  e10.set_format(F16);
  EXPECT_TRUE(e10.is_inf());
  e10z.set_rounding_mode(IEEEFloat::RM_TOWARD_ZERO);
  e10z.set_format(F16);
  EXPECT_EQ(show(e10z), "65504");
  IEEEFloat nz32(F32, IEEEFloat::RM_NEAREST_EVEN);
  nz32.self_zero(true);
  nz32.set_format(F16);
  EXPECT_EQ(show(nz32), "-0");
  IEEEFloat nan32(F32, IEEEFloat::RM_NEAREST_EVEN);
  nan32.self_nan();
  // The NaN is rebuilt for the new format, so its pattern is the canonical one of {5, 10}.
  nan32.set_format(F16);
  EXPECT_EQ(bits_of(nan32), "64513");

  EXPECT_EQ(num(F16, 3, 8).to_float_str(), "0.375");
  EXPECT_EQ(num(F16, -3, 2).to_float_str(), "-1.5");
  EXPECT_EQ(num(F16, 1200).to_float_str(), "1200");
  EXPECT_EQ(IEEEFloat::from_number(QNumber(10000000000l), F64, IEEEFloat::RM_NEAREST_EVEN).to_float_str(),
            "10000000000");
  IEEEFloat sm(F16, IEEEFloat::RM_NEAREST_EVEN);
  sm.next_representable(true);
  EXPECT_EQ(sm.to_float_str(), "0.000000059604644775390625");
  EXPECT_EQ(nz.to_float_str(), "-0");
  EXPECT_THROW(pinf.to_float_str(), IEEEFloat::error);
  EXPECT_THROW(nan16.to_float_str(), IEEEFloat::error);
}

// Wide exponents: alignment and integer conversion stay small.
TEST(ZolvIEEEFloat, WideExponentFormats)
{
  // The exponents of q span about 2^15 and those of w about 2^30. Aligning two operands by a full
  // shift would need that many bits, so the far smaller one must be absorbed by rounding.
  const Fmt q{15, 112}, w{30, 10};
  IEEEFloat big(q, IEEEFloat::RM_NEAREST_EVEN), one = IEEEFloat::from_number(QNumber(1), q, IEEEFloat::RM_NEAREST_EVEN);
  big.self_inf(false);
  big.next_representable(false);  // largest finite
  IEEEFloat tiny(q, IEEEFloat::RM_NEAREST_EVEN);
  tiny.next_representable(true);
  IEEEFloat s = big;
  s += tiny;
  EXPECT_TRUE(s == big);
  // The sum is repeated with the small operand on the left, as the alignment must work whichever
  // side has the larger exponent.
  s = tiny;
  s += big;
  EXPECT_TRUE(s == big);
  // The largest finite value of q is a multiple of 2^16271, so its low 16 bits are zero. The same
  // holds for h and 64 bits, without its integer being written out.
  EXPECT_EQ(big.to_integer(16), 0);
  IEEEFloat h(w, IEEEFloat::RM_NEAREST_EVEN);
  h.self_inf(false);
  h.next_representable(false);
  EXPECT_EQ(h.to_integer(64), 0);
  IEEEFloat t(w, IEEEFloat::RM_TOWARD_POSITIVE);
  t.next_representable(true);
  EXPECT_EQ(t.to_integer(8), 1);
  IEEEFloat hw = h;
  IEEEFloat tw(w, IEEEFloat::RM_NEAREST_EVEN);
  tw.next_representable(true);
  hw -= tw;
  EXPECT_TRUE(hw == h);
  (void)one;
  // Its exact value would need 2^29 bits: refused, not attempted.
  EXPECT_THROW(h.to_number(), IEEEFloat::error);
  EXPECT_THROW(h.to_float_str(), IEEEFloat::error);
  // The empty value's format has no values to compute with.
  EXPECT_THROW(IEEEFloat::from_number(QNumber(1), Fmt{0, 0}, IEEEFloat::RM_NEAREST_EVEN), IEEEFloat::error);
  IEEEFloat empty;
  // Changing the format of an empty value fails too, instead of producing a zero in the new
  // format.
  EXPECT_THROW(empty.set_format(F16), IEEEFloat::error);
}

}  // namespace
