// Operator semantics by enumeration: every operator at widths 1 to 4 over
// every pair of operand values, with the operands as constants (the folding
// paths), as variables fixed by assumptions (the clauses), and with a
// constant first operand (the constant multiplier); each result read back by
// the model evaluator equals the test's own integer computation of the
// SMT-LIB meaning.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bv_driver.h"
#include "bv_semantics.h"

namespace bv_test {
namespace {

using zolv::SymbolTag;
// Fixes the bits of a bit-blasted variable to a value.
void fix(Driver& d, const Term* x, std::uint64_t v, std::vector<zolv::dpll::Lit>& out)
{
  BvLits bits;
  ASSERT_TRUE(d.wc.get_bits(x, bits));
  for (std::size_t i = 0; i < bits.size(); ++i) {
    BvLit b = ((v >> i) & 1) ? bits[i] : -bits[i];
    out.push_back(zolv::bv::eager::EagerClauseSink::to_dpll(b));
  }
}

// The value of t in the engine's model: a Boolean by its bit, a word by the
// evaluator.
std::uint64_t read(Driver& d, const Term* t)
{
  if (t->get_symbol()->get_output_type() == d.tm.get_bool_type()) return d.bool_value(t);
  const Term* v = d.eval(t, false, true);
  return v ? value_of(d.tm, v) : ~std::uint64_t(0);
}

TEST(BitBlastSemantics, EdgeValuesOfTheMeaningItself)
{
  struct Row {
    int op;
    std::uint64_t a, b, expected;
  } rows[] = {
      {SymbolTag::BV_UDIV, 7, 0, 15}, {SymbolTag::BV_UREM, 7, 0, 7},  {SymbolTag::BV_SDIV, 9, 0, 1},
      {SymbolTag::BV_SREM, 9, 0, 9},  {SymbolTag::BV_SDIV, 9, 2, 13}, {SymbolTag::BV_SREM, 9, 2, 15},
      {SymbolTag::BV_SDIV, 8, 15, 8}, {SymbolTag::BV_SREM, 8, 15, 0}, {SymbolTag::BV_LSHL, 5, 4, 0},
      {SymbolTag::BV_ASHR, 9, 7, 15}, {SymbolTag::BV_LSHR, 9, 9, 0},
  };
  for (const Row& r : rows) EXPECT_EQ(meaning(r.op, 4, r.a, r.b), r.expected) << zolv::SymbolTag::to_str(r.op);
}

TEST(BitBlastSemantics, BinaryOperatorsOverEveryPairOfValues)
{
  TermManager tm;
  for (unsigned w = 1; w <= 4; ++w) {
    const Term* x = tm.make_constant(tm.make_symbol("x" + std::to_string(w), tm.get_bv_type(w)));
    const Term* y = tm.make_constant(tm.make_symbol("y" + std::to_string(w), tm.get_bv_type(w)));
    for (int op : kBinary) {
      std::string what = std::string(zolv::SymbolTag::to_str(op)) + " width " + std::to_string(w);
      Driver vars(tm);
      const Term* t = build(tm, op, x, y);
      vars.wc.bit_blast(t, &vars.sink);
      for (std::uint64_t a = 0; a <= mask(w); ++a) {
        // The constant first operand takes the constant multiplier.
        const Term* ca = tm.make_bv_number(static_cast<int>(a), w);
        Driver half(tm);
        const Term* th = build(tm, op, ca, y);
        half.wc.bit_blast(th, &half.sink);
        // Every constant pair with this first operand, in one engine.
        Driver consts(tm);
        std::vector<const Term*> tcs;
        for (std::uint64_t b = 0; b <= mask(w); ++b) {
          tcs.push_back(build(tm, op, ca, tm.make_bv_number(static_cast<int>(b), w)));
          consts.wc.bit_blast(tcs.back(), &consts.sink);
        }
        ASSERT_TRUE(consts.dpll.solve()) << what;
        for (std::uint64_t b = 0; b <= mask(w); ++b) {
          std::uint64_t expected = meaning(op, w, a, b);
          std::vector<zolv::dpll::Lit> assume;
          fix(vars, x, a, assume);
          fix(vars, y, b, assume);
          ASSERT_TRUE(vars.dpll.solve(assume)) << what;
          EXPECT_EQ(read(vars, t), expected) << what << " on variables " << a << ", " << b;

          assume.clear();
          fix(half, y, b, assume);
          ASSERT_TRUE(half.dpll.solve(assume)) << what;
          EXPECT_EQ(read(half, th), expected) << what << " on " << a << ", variable " << b;

          EXPECT_EQ(read(consts, tcs[b]), expected) << what << " on constants " << a << ", " << b;
        }
      }
    }
  }
}

TEST(BitBlastSemantics, UnaryAndStructuralOperatorsOverEveryValue)
{
  TermManager tm;
  for (unsigned w = 1; w <= 4; ++w) {
    const Term* x = tm.make_constant(tm.make_symbol("u" + std::to_string(w), tm.get_bv_type(w)));
    struct Case {
      std::string what;
      const Term* t;
      std::function<std::uint64_t(std::uint64_t)> f;
    };
    std::vector<Case> cases;
    std::uint64_t m = mask(w);
    cases.push_back({"not", tm.make_bv_not(x), [m](std::uint64_t v) { return ~v & m; }});
    cases.push_back({"neg", tm.make_bv_neg(x), [m](std::uint64_t v) { return (~v + 1) & m; }});
    // Rotations by 0, by the width and beyond it reduce modulo the width.
    for (unsigned k = 0; k <= 2 * w + 1; ++k) {
      unsigned r = k % w;
      cases.push_back({"rol " + std::to_string(k), tm.make_bv_rotate_left(k, x),
                       [=](std::uint64_t v) { return ((v << r) | (v >> (w - r))) & m; }});
      cases.push_back({"ror " + std::to_string(k), tm.make_bv_rotate_right(k, x),
                       [=](std::uint64_t v) { return ((v >> r) | (v << (w - r))) & m; }});
    }
    for (unsigned hi = 0; hi < w; ++hi)
      for (unsigned lo = 0; lo <= hi; ++lo)
        cases.push_back({"extract " + std::to_string(hi) + " " + std::to_string(lo), tm.make_bv_extract(hi, lo, x),
                         [=](std::uint64_t v) { return (v >> lo) & mask(hi - lo + 1); }});
    for (unsigned k = 0; k <= 3; ++k) {
      cases.push_back({"zext " + std::to_string(k), tm.make_bv_zero_extend(k, x), [](std::uint64_t v) { return v; }});
      cases.push_back({"sext " + std::to_string(k), tm.make_bv_sign_extend(k, x), [=](std::uint64_t v) {
                         return static_cast<std::uint64_t>(sval(v, w)) & mask(w + k);
                       }});
    }
    for (const Case& c : cases) {
      Driver d(tm);
      d.wc.bit_blast(c.t, &d.sink);
      for (std::uint64_t a = 0; a <= m; ++a) {
        std::vector<zolv::dpll::Lit> assume;
        fix(d, x, a, assume);
        ASSERT_TRUE(d.dpll.solve(assume)) << c.what;
        EXPECT_EQ(read(d, c.t), c.f(a)) << c.what << " width " << w << " of " << a;
      }
    }
  }
}

}  // namespace
}  // namespace bv_test
