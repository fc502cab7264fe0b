// Folding and sharing in the gates and word operations: what each takes in
// fresh atoms and clauses, read from a recording sink, and the text of bit
// literals and words.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "bv_driver.h"

namespace bv_test {
namespace {

using zolv::bv::l_false;
using zolv::bv::l_true;
using zolv::bv::l_undef;

std::string text(BvLit l)
{
  std::ostringstream o;
  o << l;
  return o.str();
}

std::string text(const BvLits& w)
{
  std::ostringstream o;
  o << w;
  return o.str();
}

TEST(BitBlastFolding, TextOfLiteralsAndWords)
{
  // Past the two constants and the undefined literal, the text is the atom number, which is the
  // value less 2: 9 prints as 7, and -6 as ~4.
  struct Row {
    int lit;
    const char* text;
  } rows[] = {{0, "?"}, {1, "T"}, {-1, "F"}, {2, "0"}, {-2, "~0"}, {9, "7"}, {-6, "~4"}};
  for (const Row& r : rows) EXPECT_EQ(text(BvLit(r.lit)), r.text) << r.lit;
  // A word stores bit 0 first but prints the highest bit first, so F at index 0 comes out last.
  EXPECT_EQ(text(BvLits{l_false, BvLit(-6), l_true}), "[ T, ~4, F ]");
  EXPECT_EQ(text(BvLits{}), "[ ]");
}

// The sink records clauses instead of solving them, so a test can count what an operation adds and
// compare the clauses literally.
struct Fixture : ::testing::Test {
  TermManager tm;
  zolv::bv::WordClausifier wc{&tm};
  RecordingSink sink;
  // The atoms are drawn here, so a word must be made outside cost or its n atoms are counted too.
  BvLits word(std::size_t n)
  {
    BvLits w(n);
    for (auto& b : w) b = sink.new_atom();
    return w;
  }
  // Bit i of v goes to index i, so constant(8, 3) starts T, T and is F from index 2 on. n may be
  // at most 64, the width of v.
  BvLits constant(std::size_t n, std::uint64_t v)
  {
    BvLits w(n);
    for (std::size_t i = 0; i < n; ++i) w[i] = (v >> i) & 1 ? l_true : l_false;
    return w;
  }
  // Atoms and clauses taken by f.
  template <class F>
  std::pair<int, std::size_t> cost(F f)
  {
    // Sizes are taken before and after f, so earlier work in the same sink does not count.
    int v = sink.vars;
    std::size_t c = sink.clauses.size();
    f();
    return {sink.vars - v, sink.clauses.size() - c};
  }
};

TEST_F(Fixture, GatesFoldIdentitiesWithoutAtoms)
{
  BvLit x = sink.new_atom(), c = sink.new_atom();
  // Gates are stored as callables so that each one runs inside cost, not while the table is being
  // built.
  struct Row {
    const char* what;
    std::function<BvLit()> gate;
    BvLit expected;
  } rows[] = {
      {"and(x, -x)", [&] { return wc.bit_and(&sink, x, -x); }, l_false},
      {"and(x, x)", [&] { return wc.bit_and(&sink, x, x); }, x},
      {"and(T, x)", [&] { return wc.bit_and(&sink, l_true, x); }, x},
      {"or(x, -x)", [&] { return wc.bit_or(&sink, x, -x); }, l_true},
      {"or(F, x)", [&] { return wc.bit_or(&sink, l_false, x); }, x},
      {"xor(x, x)", [&] { return wc.bit_xor(&sink, x, x); }, l_false},
      {"xor(x, -x)", [&] { return wc.bit_xor(&sink, x, -x); }, l_true},
      {"xor(T, x)", [&] { return wc.bit_xor(&sink, l_true, x); }, -x},
      {"ite(c, T, F)", [&] { return wc.bit_ite(&sink, c, l_true, l_false); }, c},
      {"ite(c, F, T)", [&] { return wc.bit_ite(&sink, c, l_false, l_true); }, -c},
      {"ite(c, x, x)", [&] { return wc.bit_ite(&sink, c, x, x); }, x},
      {"ite(F, x, c)", [&] { return wc.bit_ite(&sink, l_false, x, c); }, c},
  };
  for (const Row& r : rows) {
    BvLit got;
    auto k = cost([&] { got = r.gate(); });
    EXPECT_EQ(got, r.expected) << r.what;
    EXPECT_EQ(k, std::make_pair(0, std::size_t(0))) << r.what;
  }
  // ite(c, x, -x) is no identity: one atom, four clauses.
  EXPECT_EQ(cost([&] { wc.bit_ite(&sink, c, x, -x); }), std::make_pair(1, std::size_t(4)));
}

TEST_F(Fixture, WordOperationsFoldOrTakeWhatTheEncodingSays)
{
  BvLits x = word(8), y = word(8), zero = constant(8, 0), nx(8);
  for (int i = 0; i < 8; ++i) nx[i] = -x[i];
  BvLit r;
  // l_undef as the last argument asks for no particular output literal; further down a real
  // literal is passed and comes back as the result.
  EXPECT_EQ(cost([&] { r = wc.word_equal(&sink, x, x, l_undef); }), std::make_pair(0, std::size_t(0)));
  EXPECT_EQ(r, l_true);
  // Each bit of nx is the negation of the same bit of x, so the words differ whatever x is.
  EXPECT_EQ(cost([&] { r = wc.word_equal(&sink, x, nx, l_undef); }), std::make_pair(0, std::size_t(0)));
  EXPECT_EQ(r, l_false);
  // Nothing is below zero, and zero is at most any word, so both comparisons are decided without
  // looking at the atoms.
  EXPECT_EQ(cost([&] { r = wc.word_ult(&sink, x, zero, l_undef); }), std::make_pair(0, std::size_t(0)));
  EXPECT_EQ(r, l_false);
  EXPECT_EQ(cost([&] { r = wc.word_ule(&sink, zero, y, l_undef); }), std::make_pair(0, std::size_t(0)));
  EXPECT_EQ(r, l_true);
  // x < x does not fold: one atom per bit, six clauses each but the two of
  // bit 0 that the chain's start F satisfies.
  EXPECT_EQ(cost([&] { r = wc.word_ult(&sink, x, x, l_undef); }), std::make_pair(8, std::size_t(46)));
  // The one-bit equality with a hint: the four clauses of bit 0, on h.
  BvLit h = sink.new_atom();
  // Marks where the new clauses start, so that just the four of the equality are compared.
  std::size_t before = sink.clauses.size();
  EXPECT_EQ(cost([&] { r = wc.word_equal(&sink, BvLits{x[0]}, BvLits{y[0]}, h); }), std::make_pair(0, std::size_t(4)));
  EXPECT_EQ(r, h);
  int a = x[0].value(), b = y[0].value(), hv = h.value();
  std::vector<std::vector<int>> four(sink.clauses.begin() + static_cast<long>(before), sink.clauses.end());
  // Together they say that h holds exactly when a equals b. With a true and b false, the first
  // clause forces h false; with both true, the third forces h true.
  EXPECT_EQ(four, (std::vector<std::vector<int>>{{-a, b, -hv}, {a, -b, -hv}, {-a, -b, hv}, {a, b, hv}}));

  BvLits out;
  EXPECT_EQ(cost([&] { wc.word_add(&sink, out, x, zero); }), std::make_pair(0, std::size_t(0)));
  EXPECT_EQ(out, x);
  // x + x: bit 0 is F (carry x0) without an atom.
  wc.word_add(&sink, out, x, x);
  EXPECT_EQ(out[0], l_false);
  EXPECT_EQ(cost([&] { wc.word_neg(&sink, out, zero); }), std::make_pair(0, std::size_t(0)));
  EXPECT_EQ(out, zero);
  // 0x80 is its own negation in eight bits: 256 - 128 = 128.
  BvLits most = constant(8, 0x80);
  wc.word_neg(&sink, out, most);
  EXPECT_EQ(out, most);
  // Shifts by a constant word fold to moved bits.
  BvLits shifted;
  EXPECT_EQ(cost([&] { wc.word_sl(&sink, shifted, x, constant(8, 3)); }), std::make_pair(0, std::size_t(0)));
  // Bit 0 moves to index 3, the three freed low places are F, and x[5] to x[7] fall off the top.
  EXPECT_EQ(shifted, (BvLits{l_false, l_false, l_false, x[0], x[1], x[2], x[3], x[4]}));
  // The amount 9 exceeds the width, so every place takes the sign bit x[7]. Using 9 modulo 8 would
  // wrongly shift by one.
  wc.word_sr(&sink, shifted, x, constant(8, 9), true);
  EXPECT_EQ(shifted, BvLits(8, x[7]));
}

// The bits of ~v are the negated literals of v, so blasting it needs no clause. The equality is
// then refuted by comparing literals, and the false return value is how the caller learns of it.
TEST_F(Fixture, ComplementaryWordsNeverEqualAddNoClause)
{
  const Term* v = tm.make_constant(tm.make_symbol("v", tm.get_bv_type(6)));
  const Term* nv = tm.make_bv_not(v);
  std::size_t before = sink.clauses.size();
  wc.bit_blast(v, &sink);
  wc.bit_blast(nv, &sink);
  EXPECT_EQ(sink.clauses.size(), before);
  EXPECT_FALSE(wc.bit_blast_theory_eq(sink.new_atom(), v, nv, &sink));
  EXPECT_EQ(sink.clauses.size(), before);
  EXPECT_TRUE(wc.bit_blast_theory_eq(sink.new_atom(), v, v, &sink));
}

// Terms of the handlers that fold to the operand's own literals.
TEST_F(Fixture, ArithmeticByConstantsTakesNoAtoms)
{
  const Term* y = tm.make_constant(tm.make_symbol("y", tm.get_bv_type(8)));
  // y is blasted first so that its own eight atoms stay out of the costs measured below.
  wc.bit_blast(y, &sink);
  BvLits yb;
  wc.get_bits(y, yb);
  // Blasts t, checks that this took no atom and no clause, and returns its literals for comparison
  // with those of y.
  auto bits = [&](const Term* t) {
    BvLits b;
    auto k = cost([&] { wc.bit_blast(t, &sink); });
    EXPECT_EQ(k, std::make_pair(0, std::size_t(0))) << t->to_str();
    wc.get_bits(t, b);
    return b;
  };
  EXPECT_EQ(bits(tm.make_bv_add(y, tm.make_bv_number(0, 8))), yb);
  EXPECT_EQ(bits(tm.make_bv_mul(tm.make_bv_number(1, 8), y)), yb);
  EXPECT_EQ(bits(tm.make_bv_mul(tm.make_bv_number(0, 8), y)), BvLits(8, l_false));
  // Multiplying by 8 is a left shift by three, so the product reuses the literals of y.
  BvLits by8 = bits(tm.make_bv_mul(tm.make_bv_number(8, 8), y));
  EXPECT_EQ(by8, (BvLits{l_false, l_false, l_false, yb[0], yb[1], yb[2], yb[3], yb[4]}));
  // 8 and 200 both have zero in their low three bits. A shifter that looked only at those bits
  // would return y unchanged instead of zero.
  EXPECT_EQ(bits(tm.make_bv_lshl(y, tm.make_bv_number(8, 8))), BvLits(8, l_false));
  EXPECT_EQ(bits(tm.make_bv_lshl(y, tm.make_bv_number(200, 8))), BvLits(8, l_false));
  EXPECT_EQ(bits(tm.make_bv_ashr(y, tm.make_bv_number(9, 8))), BvLits(8, yb[7]));
  // A constant factor uses one adder per set bit above bit 0.
  const Term* z = tm.make_constant(tm.make_symbol("z", tm.get_bv_type(8)));
  wc.bit_blast(z, &sink);
  // 5 is binary 101, so the product is z plus z shifted left by two, a single adder.
  auto five = cost([&] { wc.bit_blast(tm.make_bv_mul(tm.make_bv_number(5, 8), z), &sink); });
  auto generic = cost([&] { wc.bit_blast(tm.make_bv_mul(z, y), &sink); });
  EXPECT_GT(five.first, 0);
  // The bound is a ratio, not an exact count: the product of two variable words must take more
  // than four times the clauses of the product by 5.
  EXPECT_LT(five.second * 4, generic.second);
}

// The clauses of x < x force it false.
TEST(BitBlastFolding, LessThanItselfIsForcedFalse)
{
  TermManager tm;
  const Term* x = tm.make_constant(tm.make_symbol("x", tm.get_bv_type(8)));
  Driver d(tm);
  d.assert_formula(tm.make_bv_ult(x, x));
  EXPECT_EQ(d.solve(), zolv::l_False);
}

// The amount is a variable word here, so the shifter is built from gates and the solver finds the
// result, unlike the constant amounts above, which fold.
TEST(BitBlastFolding, BarrelShiftByAnAmountAtLeastTheWidthGivesTheFill)
{
  TermManager tm;
  const Term* x = tm.make_constant(tm.make_symbol("x", tm.get_bv_type(8)));
  const Term* s = tm.make_constant(tm.make_symbol("s", tm.get_bv_type(8)));
  for (int amount : {8, 9, 100, 255}) {
    // A fresh engine for each amount, since s cannot equal two of them at once.
    Driver d(tm);
    d.assert_formula(tm.make_equal(s, tm.make_bv_number(amount, 8)));
    d.assert_formula(tm.make_equal(x, tm.make_bv_number(0xA5, 8)));
    const Term* l = tm.make_bv_lshl(x, s);
    const Term* a = tm.make_bv_ashr(x, s);
    // Both shifts are blasted before the solve so that the model covers their bits. Bits made
    // afterwards would read zero, and the left shift's check would pass without testing anything.
    d.wc.bit_blast(l, &d.sink);
    d.wc.bit_blast(a, &d.sink);
    ASSERT_EQ(d.solve(), zolv::l_True);
    EXPECT_EQ(value_of(tm, d.eval(l, false, true)), 0u) << amount;
    // 0xA5 has its top bit set, so the arithmetic shift fills with ones and gives 0xFF, while the
    // left shift gives 0.
    EXPECT_EQ(value_of(tm, d.eval(a, false, true)), 0xFFu) << amount;
  }
}

}  // namespace
}  // namespace bv_test
