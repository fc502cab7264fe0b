// Edge cases of the software binary32/binary64 arithmetic: exact words and
// flags for signed zeros, overflow by mode, underflow and tininess after
// rounding, division by zero, NaN choices, remainder, square root, rounding
// to integers, conversions and comparisons.
#include "zolv/utils/softfloat.h"

#include <gtest/gtest.h>

namespace {

using namespace zolv::swflt;

// Runs the software arithmetic on operands written as raw bit patterns and compares result words
// exactly, so signed zeros and NaN payloads count as well as values. The two-operand operations go
// through one table of cases, while square root, rounding, conversions and comparisons have their
// own checks. The operations report exceptions through the shared float_exception_flags, which the
// tests clear before a group of calls and read after it. A check of that word therefore covers the
// calls made since the last clear.
constexpr float32 ONE = 0x3F800000u, TWO = 0x40000000u, MINUS_ONE = 0xBF800000u;
constexpr float32 MAX32 = 0x7F7FFFFFu, INF32 = 0x7F800000u, MIN_SUB = 0x00000001u;
// The exponent is all ones and only the lowest fraction bit is set. The quiet bit, 0x00400000, is
// clear, so this default NaN is itself signalling: using it as an operand raises invalid, and 1 +
// DNAN32 gives the quieted word 0xFFC00001.
constexpr float32 DNAN32 = 0xFF800001u;

struct Case {
  const char* what;
  float32 (*op)(float32, float32, int);
  float32 a, b;
  // 0 rounds to nearest with ties to even, 1 down, 2 up and 3 toward zero.
  int mode;
  float32 expect;
  // Flags are summed bits: 1 is invalid, 4 division by zero and 32 inexact. Overflow adds 8 to
  // inexact, giving 40, and underflow adds 16, giving 48.
  int flags;
};

TEST(ZolvSoftfloat, Binary32Cases)
{
  // Remainder rows follow from rounding the quotient to the nearest integer, ties to even: 7 / 2 =
  // 3.5 goes to 4, so the result is 7 - 8 = -1, while 5 / 2 = 2.5 goes to 2 and leaves 1. A zero
  // remainder keeps the sign of the dividend, hence -0 for -4 rem 2.
  const Case cases[] = {
      {"1 + -1 down", float32_add, ONE, MINUS_ONE, 1, 0x80000000u, 0},
      {"1 + -1 nearest", float32_add, ONE, MINUS_ONE, 0, 0, 0},
      {"1 + -1 up", float32_add, ONE, MINUS_ONE, 2, 0, 0},
      {"1 + -1 zero", float32_add, ONE, MINUS_ONE, 3, 0, 0},
      {"1 - 1 down", float32_sub, ONE, ONE, 1, 0x80000000u, 0},
      {"-0 + -0", float32_add, 0x80000000u, 0x80000000u, 0, 0x80000000u, 0},
      {"max * 2 nearest", float32_mul, MAX32, TWO, 0, INF32, 40},
      {"max * 2 down", float32_mul, MAX32, TWO, 1, MAX32, 40},
      {"max * 2 up", float32_mul, MAX32, TWO, 2, INF32, 40},
      {"max * 2 zero", float32_mul, MAX32, TWO, 3, MAX32, 40},
      {"-max * 2 up", float32_mul, 0xFF7FFFFFu, TWO, 2, 0xFF7FFFFFu, 40},
      {"-max * 2 down", float32_mul, 0xFF7FFFFFu, TWO, 1, 0xFF800000u, 40},
      {"min sub / 2 nearest", float32_div, MIN_SUB, TWO, 0, 0, 48},
      {"min sub / 2 up", float32_div, MIN_SUB, TWO, 2, MIN_SUB, 48},
      // Exactly 2^-126 (1 - 2^-25): rounds to 2^-126 and is not tiny after
      // rounding.
      {"tiny before only", float32_mul, 0x3F042108u, 0x00F80000u, 0, 0x00800000u, 32},
      // Exactly 2^-126 (1 - 2^-24): representable with an unbounded exponent,
      // so tiny; rounds (a tie) to 2^-126.
      {"tiny after", float32_mul, 0x3F7FFFFFu, 0x00800000u, 0, 0x00800000u, 48},
      {"exact subnormal sum", float32_add, 0x00000003u, 0x00000005u, 0, 0x00000008u, 0},
      {"subnormal carry", float32_add, 0x007FFFFFu, 0x00000001u, 0, 0x00800000u, 0},
      {"1 / +0", float32_div, ONE, 0, 0, INF32, 4},
      {"-1 / +0", float32_div, MINUS_ONE, 0, 0, 0xFF800000u, 4},
      {"0 / 0", float32_div, 0, 0, 0, DNAN32, 1},
      {"inf - inf", float32_sub, INF32, INF32, 0, DNAN32, 1},
      {"inf * 0", float32_mul, INF32, 0, 0, DNAN32, 1},
      {"1 + default NaN", float32_add, ONE, DNAN32, 0, 0xFFC00001u, 1},
      {"quiet NaNs equal magnitude", float32_add, 0x7FC00000u, 0xFFC00000u, 0, 0x7FC00000u, 0},
      {"quiet NaNs larger", float32_add, 0x7FC00001u, 0x7FC00002u, 0, 0x7FC00002u, 0},
      {"signalling and quiet", float32_add, 0x7F800005u, 0x7FC00001u, 0, 0x7FC00001u, 1},
      {"5 rem 2", float32_rem, 0x40A00000u, TWO, 0, ONE, 0},
      {"7 rem 2", float32_rem, 0x40E00000u, TWO, 0, MINUS_ONE, 0},
      {"-3 rem 2", float32_rem, 0xC0400000u, TWO, 0, ONE, 0},
      {"1 rem inf", float32_rem, ONE, INF32, 0, ONE, 0},
      {"inf rem 1", float32_rem, INF32, ONE, 0, DNAN32, 1},
      {"1 rem 0", float32_rem, ONE, 0, 0, DNAN32, 1},
      {"-4 rem 2", float32_rem, 0xC0800000u, TWO, 0, 0x80000000u, 0},
      // Codes outside 0-3 round away from zero.
      {"away 1 + 2^-24", float32_add, ONE, 0x33800000u, 255, 0x3F800001u, 32},
      {"away -1 - 2^-24", float32_sub, MINUS_ONE, 0x33800000u, 255, 0xBF800001u, 32},
      {"away overflow", float32_mul, MAX32, TWO, 255, INF32, 40},
  };
  for (const Case& c : cases) {
    // A flag left by an earlier row must not count towards this one.
    float_exception_flags = 0;
    EXPECT_EQ(c.op(c.a, c.b, c.mode), c.expect) << c.what;
    // Equality rather than a bit test, so an extra flag fails the row just as a lacking one does.
    EXPECT_EQ(float_exception_flags, c.flags) << c.what;
  }
}

TEST(ZolvSoftfloat, SqrtRoundToIntConversions)
{
  float_exception_flags = 0;
  // Negative zero is the one negative-signed number with a valid root: it comes back unchanged and
  // without a flag, whereas -1 is invalid.
  EXPECT_EQ(float32_sqrt(0x80000000u, 0), 0x80000000u);
  EXPECT_EQ(float_exception_flags, 0);
  EXPECT_EQ(float32_sqrt(MINUS_ONE, 0), DNAN32);
  EXPECT_EQ(float_exception_flags, 1);
  float_exception_flags = 0;
  EXPECT_EQ(float32_sqrt(0x40800000u, 0), TWO);
  EXPECT_EQ(float64_sqrt(0x4010000000000000ull, 0), 0x4000000000000000ull);
  EXPECT_EQ(float_exception_flags, 0);
  // The root of 2 lies between these two neighbouring words and nearer the lower, so nearest and
  // up differ by one unit in the last place. Both calls are inexact.
  EXPECT_EQ(float32_sqrt(TWO, 0), 0x3FB504F3u);
  EXPECT_EQ(float32_sqrt(TWO, 2), 0x3FB504F4u);
  EXPECT_EQ(float_exception_flags, 32);

  struct {
    float32 a;
    int mode;
    float32 expect;
  } rti[] = {
      {0x3F000000u, 0, 0},            // 0.5 -> +0
      {0x3FC00000u, 0, TWO},          // 1.5 -> 2
      {0x40200000u, 0, TWO},          // 2.5 -> 2
      {0xBE800000u, 2, 0x80000000u},  // -0.25 up -> -0
      {0xBE800000u, 1, MINUS_ONE},    // -0.25 down -> -1
      {0x3E800000u, 2, ONE},          // 0.25 up -> 1
      {0x3F400000u, 0, ONE},          // 0.75 -> 1
      {0x40600000u, 3, 0x40400000u},  // 3.5 toward zero -> 3
  };
  for (const auto& r : rti) {
    float_exception_flags = 0;
    EXPECT_EQ(float32_round_to_int(r.a, static_cast<std::int8_t>(r.mode)), r.expect) << std::hex << r.a;
    // Each row has a fractional part to discard, so each must be inexact. The integral 3.0 below
    // must not be.
    EXPECT_EQ(float_exception_flags, 32);
  }
  float_exception_flags = 0;
  EXPECT_EQ(float32_round_to_int(0x40400000u, 0), 0x40400000u);
  EXPECT_EQ(float_exception_flags, 0);

  float_exception_flags = 0;
  // Narrowing drops the low 29 fraction bits, so the payload of 1 vanishes. Setting the quiet bit
  // keeps the result a NaN instead of an infinity.
  EXPECT_EQ(float64_to_float32(0x7FF0000000000001ull, 0), 0x7FC00000u);
  EXPECT_EQ(float_exception_flags, 1);
  float_exception_flags = 0;
  // Widening shifts the payload bit left by 29, giving 0x20000000, and sets the quiet bit; the
  // sign is kept.
  EXPECT_EQ(float32_to_float64(DNAN32), 0xFFF8000020000000ull);
  EXPECT_EQ(float_exception_flags, 1);
  float_exception_flags = 0;
  // The exponent field 0x36A is 874, and 874 - 1023 = -149: a binary32 subnormal becomes a normal
  // binary64 number.
  EXPECT_EQ(float32_to_float64(MIN_SUB), 0x36A0000000000000ull);  // 2^-149
  EXPECT_EQ(float64_to_float32(0x36A0000000000000ull, 0), MIN_SUB);
  // Rounding up lifts the smallest binary64 subnormal, 2^-1074, to 2^-149. The two conversions
  // before it are exact, so the 48 checked next comes from this call.
  EXPECT_EQ(float64_to_float32(0x0000000000000001ull, 2), MIN_SUB);
  EXPECT_EQ(float_exception_flags, 48);
  float_exception_flags = 0;
  EXPECT_EQ(float64_to_float32(0x3FB999999999999Aull, 0), 0x3DCCCCCDu);  // 0.1
  EXPECT_EQ(float64_to_float32(0x3FB999999999999Aull, 3), 0x3DCCCCCCu);

  float_exception_flags = 0;
  // Negation flips the sign bit alone. It neither quiets a signalling NaN nor raises a flag.
  EXPECT_EQ(float32_negate(DNAN32), 0x7F800001u);
  EXPECT_EQ(float_exception_flags, 0);
  EXPECT_TRUE(float32_is_nan(DNAN32));
  EXPECT_TRUE(float32_is_signaling_nan(DNAN32));
  EXPECT_FALSE(float32_is_nan(INF32));
  EXPECT_TRUE(float64_is_nan(float64_make_nan()));
  EXPECT_EQ(float64_make_nan(), 0xFFF0000000000001ull);
}

TEST(ZolvSoftfloat, Comparisons)
{
  const float32 pz = 0, nz = 0x80000000u, qnan = 0x7FC00000u, snan = 0x7F800001u;
  float_exception_flags = 0;
  // The two zeros differ in their words but must compare equal, so comparing raw bits is not
  // enough.
  EXPECT_TRUE(float32_eq(nz, pz));
  EXPECT_TRUE(float32_eq_signaling(nz, pz));
  EXPECT_FALSE(float32_lt(nz, pz));
  EXPECT_TRUE(float32_le(nz, pz));
  EXPECT_TRUE(float32_le(pz, nz));
  EXPECT_TRUE(float32_lt(MINUS_ONE, ONE));
  // For negative numbers the larger word is the smaller value, so the order of the words has to be
  // reversed.
  EXPECT_TRUE(float32_lt(0xC0000000u, MINUS_ONE));  // -2 < -1
  EXPECT_FALSE(float32_lt(ONE, ONE));
  EXPECT_EQ(float_exception_flags, 0);
  // Signalling forms raise invalid on any NaN, quiet forms only on a
  // signalling NaN; all answer false.
  struct {
    bool (*cmp)(float32, float32);
    float32 a;
    int flags;
  } rows[] = {
      {float32_le, qnan, 1},       {float32_lt, qnan, 1},      {float32_eq_signaling, qnan, 1},
      {float32_eq, qnan, 0},       {float32_le_quiet, qnan, 0}, {float32_lt_quiet, qnan, 0},
      {float32_eq, snan, 1},       {float32_le_quiet, snan, 1}, {float32_lt_quiet, snan, 1},
  };
  for (const auto& r : rows) {
    float_exception_flags = 0;
    EXPECT_FALSE(r.cmp(r.a, ONE));
    // The NaN is tried on both sides, since a comparison could examine just one operand.
    EXPECT_FALSE(r.cmp(ONE, r.a));
    EXPECT_EQ(float_exception_flags, r.flags);
  }
  float_exception_flags = 0;
  EXPECT_TRUE(float64_le(0x8000000000000000ull, 0));
  EXPECT_FALSE(float64_lt(0x8000000000000000ull, 0));
  EXPECT_FALSE(float64_le(float64_make_nan(), 0));
  EXPECT_EQ(float_exception_flags, 1);
}

}  // namespace
