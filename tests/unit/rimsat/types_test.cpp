// Encodings of literals and truth values, the stored clause form, the
// subsumption test and relocation.
#include <gtest/gtest.h>

#include "rimsat/types.h"

namespace {

using namespace Rimsat;

// Pins the in-memory encodings with numbers worked out by hand, so that a change of bit position
// or word offset shows up at once. A literal is twice its variable plus its sign, hence 11 for
// variable 5 negated. The clause tests allocate in a small region, then check the raw words, the
// effect of strengthening and subsumption, and what survives a move to a second region.
TEST(Lit, Encoding) {
  EXPECT_EQ(toInt(mkLit(0)), 0);
  EXPECT_EQ(toInt(mkLit(0, true)), 1);
  EXPECT_EQ(toInt(mkLit(5, true)), 11);
  EXPECT_EQ(~mkLit(5), mkLit(5, true));
  EXPECT_EQ(var(mkLit(7, true)), 7);
  EXPECT_TRUE(sign(mkLit(7, true)));
  EXPECT_EQ(toInt(lit_Undef), -2);
  EXPECT_EQ(toInt(lit_Error), -1);
}

TEST(Lbool, BytesAndComparison) {
  EXPECT_EQ(l_True.byte(), 0);
  EXPECT_EQ(l_False.byte(), 1);
  EXPECT_EQ(l_Undef.byte(), 2);
  // Any byte with bit 1 set counts as undefined.
  EXPECT_TRUE(lbool(static_cast<uint8_t>(3)) == l_Undef);
  EXPECT_TRUE((l_Undef ^ true) == l_Undef);
  EXPECT_TRUE((l_True ^ true) == l_False);
  EXPECT_FALSE(l_True == l_False);
  EXPECT_FALSE(l_Undef == l_True);
}

vec<Lit> lits(std::initializer_list<int> xs) {
  vec<Lit> v;
  for (int x : xs) v.push(mkLit(std::abs(x) - 1, x < 0));
  return v;
}

TEST(Clause, StoredLayout) {
  ClauseAllocator ca(64);
  // The flag is read at allocation: it gives problem clauses an abstraction word, while a learnt
  // clause gets its extra word for the activity either way.
  ca.problem_abstractions = true;
  CRef problem = ca.alloc(lits({1, -2, 33}));
  CRef learnt = ca.alloc(lits({4, 5}), true);
  ca.problem_abstractions = false;
  CRef plain = ca.alloc(lits({1, 2, 3}));

  EXPECT_EQ(problem, 0u);
  EXPECT_EQ(learnt, 5u);  // 1 header + 3 literals + abstraction
  EXPECT_EQ(plain, 9u);   // 1 header + 2 literals + activity
  EXPECT_EQ(ca.size(), 13u);

  // The size starts at bit 5, bit 3 says that an extra word follows the literals, and bit 2 marks
  // a learnt clause.
  EXPECT_EQ(ca[problem].header(), (3u << 5) | (1u << 3));
  EXPECT_EQ(ca[learnt].header(), (2u << 5) | (1u << 3) | (1u << 2));
  EXPECT_EQ(ca[plain].header(), 3u << 5);
  EXPECT_EQ(ca.word(problem)[1], static_cast<uint32_t>(toInt(mkLit(0))));
  EXPECT_EQ(ca.word(problem)[2], static_cast<uint32_t>(toInt(mkLit(1, true))));
  // Variables 0, 1 and 32 (32 & 31 = 0).
  EXPECT_EQ(ca.word(problem)[4], 0x3u);
  EXPECT_EQ(ca[learnt].activity(), 0.0f);

  ca[problem].mark(2);
  EXPECT_EQ(ca[problem].mark(), 2u);
  EXPECT_EQ(ca[problem].size(), 3);
}

TEST(Clause, ShrinkMovesTheExtraWord) {
  ClauseAllocator ca(64);
  ca.problem_abstractions = true;
  CRef cr = ca.alloc(lits({1, 2, 3, 4}));
  ca[cr].strengthen(mkLit(1));
  ASSERT_EQ(ca[cr].size(), 3);
  EXPECT_EQ(ca[cr][0], mkLit(0));
  EXPECT_EQ(ca[cr][1], mkLit(2));
  EXPECT_EQ(ca[cr][2], mkLit(3));
  // Variables 0, 2 and 3 remain, so bit 1 drops out of 0xf. The word now sits at index 4, right
  // after the three literals, instead of 5.
  EXPECT_EQ(ca[cr].abstraction(), 0xdu);
  EXPECT_EQ(ca.word(cr)[4], 0xdu);
}

TEST(Clause, Subsumption) {
  struct Row {
    std::initializer_list<int> c, d;
    Lit expected;
  };
  const Row rows[] = {
      {{1, 2}, {1, -2, 3}, mkLit(1)},       // b flips
      {{1, 2}, {1, 2, 3}, lit_Undef},       // subsumes
      {{1, 2}, {-1, -2, 3}, lit_Error},     // only one flip allowed
      {{1, 2, 3}, {1, 2}, lit_Error},       // D shorter
      {{1, 2}, {1, 3, 4}, lit_Error},       // abstraction rejects
      {{-1}, {1, 5, 7}, mkLit(0, true)},    // unit strengthens
      {{1, 33}, {1, 2, 3}, lit_Error},      // same abstraction bits, literal missing
  };
  for (const Row& r : rows) {
    ClauseAllocator ca(64);
    ca.problem_abstractions = true;
    CRef c = ca.alloc(lits(r.c));
    CRef d = ca.alloc(lits(r.d));
    // lit_Undef means c subsumes d and lit_Error that it is of no use. A proper literal is the one
    // of c whose negation can be removed from d.
    EXPECT_EQ(ca[c].subsumes(ca[d]), r.expected);
  }
}

TEST(Clause, RelocationCopiesOnceAndForwards) {
  ClauseAllocator from(64);
  CRef learnt = from.alloc(lits({1, 2, 3}), true);
  from[learnt].activity() = 2.5f;
  from[learnt].mark(2);
  from.problem_abstractions = true;
  CRef problem = from.alloc(lits({-4, 5}));

  ClauseAllocator to(16);  // no abstractions in the new region
  // Two copies of one reference stand for two holders of the same clause; the second must follow
  // the forwarding left by the first.
  CRef r1 = learnt, r2 = learnt, p = problem;
  from.reloc(r1, to);
  from.reloc(r2, to);
  from.reloc(p, to);
  EXPECT_EQ(r1, r2);
  EXPECT_TRUE(from[learnt].reloced());
  EXPECT_EQ(to[r1].activity(), 2.5f);
  EXPECT_EQ(to[r1].mark(), 2u);
  EXPECT_EQ(to[r1][2], mkLit(2));
  EXPECT_FALSE(to[p].has_extra());
  EXPECT_EQ(to[p][0], mkLit(3, true));
  // The learnt clause takes 1 + 3 + 1 words, the problem clause 1 + 2.
  EXPECT_EQ(to.size(), 5u + 3u);
}

}  // namespace
