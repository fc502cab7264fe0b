// Constant folding of the bit-vector operators.
#include <functional>

#include "simpl_fixture.h"
#include "zolv/utils/bvnumber.h"

namespace zolv_test {
namespace {

// Checks that bit-vector operators applied to literals come back as the literal result, and that a
// variable argument leaves the operator term in place. Literals are written as unsigned patterns,
// so in four bits 13 is -3, 8 is -8 and 15 is -1. As in the other tests, the expected literal is
// built through the same manager and compared by pointer.
struct BVSimplFold : Simplifying {};

// The rows aim at the edges of each operator: division by zero, overflow at the smallest negative
// number, shifts by the width or more, rotations past the width, and signed against unsigned
// order.
TEST_F(BVSimplFold, EdgeCases)
{
  struct Row {
    const char* what;
    // The terms are built when the loop calls these functions, not while the table is set up.
    std::function<const Term*()> got;
    std::function<const Term*()> expected;
  };
  auto b4 = [&](long v) { return bv(v, 4); };
  // Signed division works on magnitudes, which explains the odd rows. For -3 by 0, 3 by 0 gives 15
  // and its negation is 1. For -8 by -1, negating 8 gives 8 again, so the result wraps to 8. For
  // -7 by 2, 7 by 2 gives 3, negated to 13. A signed remainder takes the sign of the dividend: -7
  // by 2 leaves -1, which is 15, but 7 by -2 leaves 1. Rotating by 5 in four bits is rotating by
  // 1, so 1 becomes 2.
  const Row rows[] = {
      {"bvudiv 9 0", [&] { return m.make_bv_udiv(b4(9), b4(0)); }, [&] { return b4(15); }},
      {"bvurem 9 0", [&] { return m.make_bv_urem(b4(9), b4(0)); }, [&] { return b4(9); }},
      {"bvsdiv -3 0", [&] { return m.make_bv_sdiv(b4(13), b4(0)); }, [&] { return b4(1); }},
      {"bvsdiv 3 0", [&] { return m.make_bv_sdiv(b4(3), b4(0)); }, [&] { return b4(15); }},
      {"bvsrem -3 0", [&] { return m.make_bv_srem(b4(13), b4(0)); }, [&] { return b4(13); }},
      {"bvsdiv -8 -1", [&] { return m.make_bv_sdiv(b4(8), b4(15)); }, [&] { return b4(8); }},
      {"bvsdiv -7 2", [&] { return m.make_bv_sdiv(b4(9), b4(2)); }, [&] { return b4(13); }},
      {"bvsrem -7 2", [&] { return m.make_bv_srem(b4(9), b4(2)); }, [&] { return b4(15); }},
      {"bvsrem 7 -2", [&] { return m.make_bv_srem(b4(7), b4(14)); }, [&] { return b4(1); }},
      {"bvshl 5 4", [&] { return m.make_bv_lshl(b4(5), b4(4)); }, [&] { return b4(0); }},
      {"bvlshr 15 4", [&] { return m.make_bv_lshr(b4(15), b4(4)); }, [&] { return b4(0); }},
      {"bvshl 5 200 (8 bits)", [&] { return m.make_bv_lshl(bv(5, 8), bv(200, 8)); }, [&] { return bv(0, 8); }},
      {"bvlshr 5 200 (8 bits)", [&] { return m.make_bv_lshr(bv(5, 8), bv(200, 8)); }, [&] { return bv(0, 8); }},
      {"bvshl 5 1", [&] { return m.make_bv_lshl(b4(5), b4(1)); }, [&] { return b4(10); }},
      {"bvashr 8 4", [&] { return m.make_bv_ashr(b4(8), b4(4)); }, [&] { return b4(15); }},
      {"bvashr 8 1", [&] { return m.make_bv_ashr(b4(8), b4(1)); }, [&] { return b4(12); }},
      {"bvashr 4 1", [&] { return m.make_bv_ashr(b4(4), b4(1)); }, [&] { return b4(2); }},
      {"rotate_left 5 of 1", [&] { return m.make_bv_rotate_left(5, b4(1)); }, [&] { return b4(2); }},
      {"rotate_left 1 of 9", [&] { return m.make_bv_rotate_left(1, b4(9)); }, [&] { return b4(3); }},
      {"rotate_right 4 of 6", [&] { return m.make_bv_rotate_right(4, b4(6)); }, [&] { return b4(6); }},
      {"rotate_right 1 of 3", [&] { return m.make_bv_rotate_right(1, b4(3)); }, [&] { return b4(9); }},
      {"bvneg 0", [&] { return m.make_bv_neg(b4(0)); }, [&] { return b4(0); }},
      {"bvneg 1", [&] { return m.make_bv_neg(b4(1)); }, [&] { return b4(15); }},
      {"bvnot 0", [&] { return m.make_bv_not(b4(0)); }, [&] { return b4(15); }},
      {"bvadd 15 1", [&] { return m.make_bv_add(b4(15), b4(1)); }, [&] { return b4(0); }},
      {"bvsub 0 1", [&] { return m.make_bv_sub(b4(0), b4(1)); }, [&] { return b4(15); }},
      {"bvmul 8 2", [&] { return m.make_bv_mul(b4(8), b4(2)); }, [&] { return b4(0); }},
      {"bvslt -8 7", [&] { return m.make_bv_slt(b4(8), b4(7)); }, [&] { return m.make_true(); }},
      {"bvult 8 7", [&] { return m.make_bv_ult(b4(8), b4(7)); }, [&] { return m.make_false(); }},
      {"bvsle 5 5", [&] { return m.make_bv_sle(b4(5), b4(5)); }, [&] { return m.make_true(); }},
      {"bvsle 7 -1", [&] { return m.make_bv_sle(b4(7), b4(15)); }, [&] { return m.make_false(); }},
      {"bvule 7 15", [&] { return m.make_bv_ule(b4(7), b4(15)); }, [&] { return m.make_true(); }},
      {"bvcomp 3 3", [&] { return m.make_bv_comp(b4(3), b4(3)); }, [&] { return bv(1, 1); }},
      {"bvcomp 3 4", [&] { return m.make_bv_comp(b4(3), b4(4)); }, [&] { return bv(0, 1); }},
      {"bvand 12 10", [&] { return m.make_bv_and(b4(12), b4(10)); }, [&] { return b4(8); }},
      {"bvor 12 10", [&] { return m.make_bv_or(b4(12), b4(10)); }, [&] { return b4(14); }},
      {"bvxor 12 10", [&] { return m.make_bv_xor(b4(12), b4(10)); }, [&] { return b4(6); }},
      {"concat 1 (4) 2 (8)", [&] { return m.make_bv_concat(b4(1), bv(2, 8)); }, [&] { return bv(258, 12); }},
      {"extract 7:4 of 0xA5", [&] { return m.make_bv_extract(7, 4, bv(0xA5, 8)); }, [&] { return b4(0xA); }},
      {"sign_extend 4 of 8", [&] { return m.make_bv_sign_extend(4, b4(8)); }, [&] { return bv(248, 8); }},
      {"sign_extend 0 of 8", [&] { return m.make_bv_sign_extend(0, b4(8)); }, [&] { return b4(8); }},
      {"zero_extend 4 of 8", [&] { return m.make_bv_zero_extend(4, b4(8)); }, [&] { return bv(8, 8); }},
      {"bvudiv 64-bit max by 3",
       [&] { return m.make_bv_udiv(m.make_bv_number(BVNumber::pow2(64) - 1, 64), m.make_bv_number(3, 64)); },
       [&] { return m.make_bv_number(QNumber(6148914691236517205L), 64); }},
  };
  // The 64-bit row checks a dividend beyond the signed range: 2^64 - 1 divided by 3 is
  // 6148914691236517205. Read as signed, the dividend would be -1 and the quotient would come out
  // wrong.
  for (const Row& r : rows) EXPECT_EQ(r.got(), r.expected()) << r.what;
}

// One variable argument is enough to stop the folding, even where the other argument is a special
// constant.
TEST_F(BVSimplFold, NonConstantArgumentsAreBuiltRaw)
{
  const Term* v = var("v", m.get_bv_type(4));
  // The literal stays child 0: bvadd keeps the order it is given, unlike the equality in the array
  // tests, which moves a constant to the second place.
  const Term* t = m.make_bv_add(bv(3, 4), v);
  EXPECT_EQ(t->get_child(0), bv(3, 4));
  EXPECT_EQ(t->get_child(1), v);
  // A literal zero divisor alone does not trigger the all-ones rule; the division term must still
  // exist with v and 0 below it.
  EXPECT_EQ(m.make_bv_udiv(v, bv(0, 4))->get_child(1), bv(0, 4));
}

}  // namespace
}  // namespace zolv_test
