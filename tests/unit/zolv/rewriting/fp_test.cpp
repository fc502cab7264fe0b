// Evaluation of floating-point operations over constants.
#include <functional>

#include "simpl_fixture.h"
#include "zolv/utils/ieeefloat.h"

namespace zolv_test {
namespace {

// Builds floating-point terms through the term manager and compares the result by address with the
// term expected, so a row passes only if the builder evaluated the operation on the spot and equal
// terms are one object. The fixture adds the two formats, the rounding-mode terms and short makers
// for binary32 constants to what its base supplies (m, var, bv, raw). The first test runs a table
// of special values, the second looks at operand order when variables prevent evaluation, and the
// third casts an inexact value under two rounding modes.
struct FPSimplFold : Simplifying {
  const IEEEFloat::format F32{8, 23};
  const IEEEFloat::format F64{11, 52};
  const Term* RNE = m.make_fprounding_even();
  const Term* RTZ = m.make_fprounding_zero();
  const Term* RTP = m.make_fprounding_plus_inf();
  const Term* RTN = m.make_fprounding_minus_inf();
  const Term* f32(long num, long den = 1)
  {
    // The fraction is rounded to nearest-even here, whatever mode the tested operation uses. The
    // values the tests pass, such as 5/2 or -1, are exact in binary32, so this rounding does not
    // change them. The denominator must not be zero.
    IEEEFloat v = IEEEFloat::from_number(QNumber(num, den), F32, IEEEFloat::RM_NEAREST_EVEN);
    return m.make_fp_bits_number(v.get_bits(), 8, 23);
  }
  // Takes the bit pattern, not the value: bits32(1) is the smallest positive subnormal, while
  // f32(1) has the pattern 0x3F800000.
  const Term* bits32(long b) { return m.make_fp_bits_number(QNumber(b), 8, 23); }
  const Term* pzero() { return bits32(0); }
  // Just the sign bit is set. The literal needs a long wider than 32 bits to stay positive.
  const Term* nzero() { return bits32(0x80000000L); }
  const Term* nan() { return m.make_fp_nan(8, 23); }
  const Term* pinf() { return m.make_fp_plus_inf(8, 23); }
};

TEST_F(FPSimplFold, EdgeCases)
{
  const DataType* F = m.get_fp_type(8, 23);
  // Used by the last row. x may stand for NaN, for which fp.eq x x is false, so this equality must
  // not fold to true.
  const Term* x = var("x", F);
  struct Row {
    const char* what;
    std::function<const Term*()> got;
    std::function<const Term*()> expected;
  };
  // Expectations that are easy to get wrong: 1 - 1 gives -0 when rounding toward minus infinity;
  // 255 as a signed byte is -1, which is exact, so the four modes agree; 5/2 is a tie, going to 2
  // under nearest-even and to 3 when rounding up; 1/3 is inexact, so rounding up and rounding
  // toward zero give different floats.
  const Row rows[] = {
      {"1 + 2", [&] { return m.make_fp_add(RNE, f32(1), f32(2)); }, [&] { return f32(3); }},
      {"1 / +0", [&] { return m.make_fp_div(RNE, f32(1), pzero()); }, [&] { return pinf(); }},
      {"0 / 0", [&] { return m.make_fp_div(RNE, pzero(), pzero()); }, [&] { return nan(); }},
      {"inf * 0", [&] { return m.make_fp_mul(RNE, pinf(), pzero()); }, [&] { return nan(); }},
      {"1 - 1 toward -inf", [&] { return m.make_fp_sub(RTN, f32(1), f32(1)); }, [&] { return nzero(); }},
      {"1/3 + 0 toward +inf vs toward 0",
       [&] { return m.make_fp_equal(m.make_fp_div(RTP, f32(1), f32(3)), m.make_fp_div(RTZ, f32(1), f32(3))); },
       [&] { return m.make_false(); }},
      {"fp.eq NaN NaN", [&] { return m.make_fp_equal(nan(), nan()); }, [&] { return m.make_false(); }},
      {"fp.eq +0 -0", [&] { return m.make_fp_equal(pzero(), nzero()); }, [&] { return m.make_true(); }},
      {"fp.lt -0 +0", [&] { return m.make_fp_lt(nzero(), pzero()); }, [&] { return m.make_false(); }},
      {"fp.le -0 +0", [&] { return m.make_fp_le(nzero(), pzero()); }, [&] { return m.make_true(); }},
      {"fp.lt NaN 1", [&] { return m.make_fp_lt(nan(), f32(1)); }, [&] { return m.make_false(); }},
      {"fp.le 1 NaN", [&] { return m.make_fp_le(f32(1), nan()); }, [&] { return m.make_false(); }},
      {"fp.lt 1 2", [&] { return m.make_fp_lt(f32(1), f32(2)); }, [&] { return m.make_true(); }},
      {"neg NaN", [&] { return m.make_fp_neg(nan()); }, [&] { return nan(); }},
      {"neg +0", [&] { return m.make_fp_neg(pzero()); }, [&] { return nzero(); }},
      {"iszero -0", [&] { return m.make_fp_iszero(nzero()); }, [&] { return m.make_true(); }},
      {"issubnormal min", [&] { return m.make_fp_issubnormal(bits32(1)); }, [&] { return m.make_true(); }},
      {"issubnormal 0", [&] { return m.make_fp_issubnormal(pzero()); }, [&] { return m.make_false(); }},
      {"isinf NaN", [&] { return m.make_fp_isinf(nan()); }, [&] { return m.make_false(); }},
      {"isinf +inf", [&] { return m.make_fp_isinf(pinf()); }, [&] { return m.make_true(); }},
      {"isnan NaN", [&] { return m.make_fp_isnan(nan()); }, [&] { return m.make_true(); }},
      {"from_sbv 255 even", [&] { return m.make_fp_from_sbv(8, 23, RNE, bv(255, 8)); }, [&] { return f32(-1); }},
      {"from_sbv 255 zero", [&] { return m.make_fp_from_sbv(8, 23, RTZ, bv(255, 8)); }, [&] { return f32(-1); }},
      {"from_sbv 255 up", [&] { return m.make_fp_from_sbv(8, 23, RTP, bv(255, 8)); }, [&] { return f32(-1); }},
      {"from_sbv 255 down", [&] { return m.make_fp_from_sbv(8, 23, RTN, bv(255, 8)); }, [&] { return f32(-1); }},
      {"from_ubv 255", [&] { return m.make_fp_from_ubv(8, 23, RNE, bv(255, 8)); }, [&] { return f32(255); }},
      {"to_bv -1.0 to 8 bits", [&] { return m.make_fp_to_bv(8, RTZ, f32(-1)); }, [&] { return bv(255, 8); }},
      {"to_bv 5/2 even", [&] { return m.make_fp_to_bv(8, RNE, f32(5, 2)); }, [&] { return bv(2, 8); }},
      {"to_bv 5/2 up", [&] { return m.make_fp_to_bv(8, RTP, f32(5, 2)); }, [&] { return bv(3, 8); }},
      {"as_ieeebv 1.0", [&] { return m.make_fp_as_ieeebv(f32(1)); }, [&] { return bv(0x3F800000L, 32); }},
      {"from_ieeebv of as_ieeebv 1.0", [&] { return m.make_fp_from_ieeebv(8, 23, m.make_fp_as_ieeebv(f32(1))); },
       [&] { return f32(1); }},
      {"fp.eq x x", [&] { return m.make_fp_equal(x, x); }, [&] { return raw([&] { return m.make_fp_equal(x, x); }); }},
  };
  // C++ leaves open which of the two calls runs first, so a row must not depend on the order in
  // which its terms are built.
  for (const Row& r : rows) EXPECT_EQ(r.got(), r.expected()) << r.what;
}

TEST_F(FPSimplFold, CommutativeOperandsAreOrdered)
{
  const DataType* F = m.get_fp_type(8, 23);
  const Term* x = var("x", F);
  const Term* y = var("y", F);
  const Term* rm = var("rm", m.get_fprounding_type());
  // The operands are passed as y, x. Finding x at child 1 shows they were swapped, while the
  // rounding mode must keep its place at child 0.
  const Term* sum = m.make_fp_add(rm, y, x);
  EXPECT_EQ(sum->get_child(0), rm);
  EXPECT_EQ(sum->get_child(1), x);
  EXPECT_EQ(m.make_fp_add(RNE, x, y), m.make_fp_add(RNE, y, x));
  EXPECT_EQ(m.make_fp_mul(RNE, x, y), m.make_fp_mul(RNE, y, x));
  EXPECT_EQ(m.make_fp_equal(x, y), m.make_fp_equal(y, x));
  // Subtraction and division depend on operand order, so sorting their operands would change the
  // value.
  EXPECT_NE(m.make_fp_sub(RNE, x, y), m.make_fp_sub(RNE, y, x));
  EXPECT_NE(m.make_fp_div(RNE, x, y), m.make_fp_div(RNE, y, x));
  // A rounding-mode variable stops evaluation.
  EXPECT_EQ(m.get_tag(m.make_fp_add(rm, f32(1), f32(2))->symbol), SymbolTag::FP_ADD);
}

// One tenth has no exact binary form, and its binary64 approximation lies strictly between two
// binary32 values. Rounding toward zero must pick the lower one and rounding up the higher.
TEST_F(FPSimplFold, CastOfTheBinary64NearestATenthGivesNeighbours)
{
  IEEEFloat tenth = IEEEFloat::from_number(QNumber(1, 10), F64, IEEEFloat::RM_NEAREST_EVEN);
  const Term* d = m.make_fp_bits_number(tenth.get_bits(), 11, 52);
  QNumber down, up;
  // An assertion that ends the test is needed here, because down holds no result if the cast was
  // not evaluated to a number.
  ASSERT_TRUE(m.is_number(m.make_fp_cast(8, 23, RTZ, d)->symbol, &down));
  ASSERT_TRUE(m.is_number(m.make_fp_cast(8, 23, RTP, d)->symbol, &up));
  // The host's conversion of 0.1 under the two modes.
  EXPECT_EQ(down, QNumber(0x3DCCCCCCL));
  // For positive floats the bit patterns rise with the value, so neighbours differ by exactly one.
  EXPECT_EQ(up, QNumber(0x3DCCCCCDL));
}

}  // namespace
}  // namespace zolv_test
