// Polarities recorded through the connectives, undone by backtrack points.
#include <gtest/gtest.h>

#include "zolv/terms/termmanager.h"
#include "zolv/theory/polaritychecker.h"

namespace {

using zolv::PolarityChecker;
using zolv::Term;

// Feeds small Boolean formulas to a polarity checker and reads back the polarity it holds for the
// formula and its subterms. Each test gets a fresh fixture, so nothing recorded in one test
// reaches the next. The term manager is declared ahead of the checker that takes its address, so
// it is built first and destroyed last.
struct PolarityFixture : ::testing::Test {
  zolv::TermManager m;
  PolarityChecker pc{&m};
  const Term* b(const char* n) { return m.make_constant(m.make_symbol(n, m.get_bool_type())); }
};

TEST_F(PolarityFixture, ConnectivesGiveTheirPolarities)
{
  const Term *a = b("a"), *bb = b("b"), *c = b("c");
  const Term* conj = m.make_and(a, bb);
  const Term* neg = m.make_not(conj);
  pc.add_formula(neg);
  EXPECT_EQ(pc(neg), zolv::POL_POSITIVE);
  EXPECT_EQ(pc(conj), zolv::POL_NEGATIVE);
  EXPECT_EQ(pc(a), zolv::POL_NEGATIVE);
  EXPECT_EQ(pc(bb), zolv::POL_NEGATIVE);

  // A fresh checker, because pc already holds a and bb as negative and would blur what the
  // equivalence alone records.
  PolarityChecker p2(&m);
  const Term* disj = m.make_or(bb, c);
  const Term* iff = m.make_iff(a, disj);
  p2.add_formula(iff);
  EXPECT_EQ(p2(iff), zolv::POL_POSITIVE);
  for (const Term* t : {a, disj, bb, c}) EXPECT_EQ(p2(t), zolv::POL_BOTH) << t->to_shallow_str();
}

TEST_F(PolarityFixture, BacktrackPointsUndoWhatTheyRecorded)
{
  const Term *a = b("a"), *n = b("n");
  pc.add_formula(a);
  pc.push_backtrack_point();
  pc.add_formula(m.make_not(a));
  // n is first seen inside the scope, so the pop must take it back to POL_NONE, while a returns to
  // its earlier polarity.
  pc.add_formula(n);
  EXPECT_EQ(pc(a), zolv::POL_BOTH);
  EXPECT_EQ(pc(n), zolv::POL_POSITIVE);
  pc.pop_backtrack_point();
  EXPECT_EQ(pc(a), zolv::POL_POSITIVE);
  EXPECT_EQ(pc(n), zolv::POL_NONE);
  // Literals: 3 stays 3, a negative occurrence of a positive one makes 3.
  pc.push_backtrack_point();
  pc.add_literal(a, true);
  EXPECT_EQ(pc(a), zolv::POL_BOTH);
  pc.add_literal(a, false);
  pc.pop_backtrack_point();
  EXPECT_EQ(pc(a), zolv::POL_POSITIVE);
  EXPECT_EQ(pc(m.make_true()), zolv::POL_NONE);
}

TEST_F(PolarityFixture, NonBoolTermsAreRefused)
{
  const Term* x = m.make_constant(m.make_symbol("x", m.get_int_type()));
  try {
    (void)pc(x);
    FAIL() << "no error";
  } catch (const PolarityChecker::error& e) {
    EXPECT_EQ(e.get_msg(), "polarity information is meaningful only for terms of type Bool");
  }
}

TEST_F(PolarityFixture, DeepFormulasAreWalkedWithoutRecursion)
{
  // A chain of 100000 negations: a recursive walk would overflow the stack.
  const Term* a = b("a");
  const Term* f = a;
  // The count is even, so the flips cancel and a ends with the polarity of f itself.
  for (int i = 0; i < 100000; ++i) f = m.make_not(f);
  pc.add_formula(f);
  EXPECT_EQ(pc(a), zolv::POL_POSITIVE);
}

}  // namespace
