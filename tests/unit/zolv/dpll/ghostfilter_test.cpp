// The ghost filter on its own, over an assignment the test sets.
#include <gtest/gtest.h>

#include "zolv/dpll/ghostfilter.h"

namespace zolv::dpll {
namespace {

struct Ghosts : ::testing::Test {
  std::vector<lbool> assigns = std::vector<lbool>(6, l_Undef);
  std::vector<int> pos = std::vector<int>(6, -1);
  int trail = 0;
  GhostFilter g{&assigns, &pos};
  Lit L(int v, bool neg = false) { return make_lit(v, neg); }
  void assign(Lit l)
  {
    assigns[static_cast<std::size_t>(var(l))] = sign(l) ? l_False : l_True;
    pos[static_cast<std::size_t>(var(l))] = trail++;
  }
  Clause* clause(std::vector<Lit> lits) { return Clause_new(false, 0, lits, false, false); }
};

TEST_F(Ghosts, VariablesAndLiterals)
{
  EXPECT_TRUE(g.is_ghost(3)) << "a variable in no clause";
  g.set_never_ghost(3);
  EXPECT_FALSE(g.is_ghost(3));
  Clause* c = clause({L(0), L(1, true)});
  Clause* d = clause({L(1), L(2)});
  g.tell_clause(c);
  g.tell_clause(d);
  EXPECT_EQ(c->refcount(), 3u);
  EXPECT_FALSE(g.is_ghost(1));
  assign(L(0));
  EXPECT_FALSE(g.is_ghost(1)) << "d is not satisfied yet";
  assign(L(2));
  EXPECT_TRUE(g.is_ghost(1));
  // Literal form: satisfied before the literal's own assignment.
  assign(L(1, true));
  EXPECT_TRUE(g.is_ghost(L(1, true), true)) << "c holds through 0, assigned earlier";
  EXPECT_TRUE(g.is_ghost(L(5), true)) << "beyond the lists";
  EXPECT_FALSE(g.is_ghost(L(0), false)) << "c has no other true literal for 0";
  ASSERT_NE(g.get_clauses_of(L(1)), nullptr);
  EXPECT_EQ(g.get_clauses_of(L(1))->size(), 1u);
  EXPECT_EQ(g.get_clauses_of(L(40)), nullptr);
  g.retract_lemma(c);
  EXPECT_EQ(c->refcount(), 1u);
  EXPECT_TRUE(g.get_clauses_of(L(0))->empty());
  Clause* never = clause({L(4)});
  g.retract_lemma(never);
  EXPECT_EQ(never->refcount(), 1u) << "never told: nothing changes";
  Clause::release(never);
  Clause::release(c);
  Clause::release(d);
}

TEST_F(Ghosts, BacktrackPointsUndoWhatWasToldInside)
{
  Clause* outer = clause({L(0), L(1)});
  g.tell_clause(outer);
  g.set_never_ghost(2);
  g.push_backtrack_point();
  Clause* inner = clause({L(1, true), L(2)});
  g.tell_clause(inner);
  g.set_never_ghost(2);
  g.set_never_ghost(4);
  g.retract_lemma(outer);  // retracted inside the point: stays out after the pop
  EXPECT_EQ(outer->refcount(), 2u) << "one reference for the retracted set";
  EXPECT_EQ(inner->refcount(), 3u);
  g.pop_backtrack_point();
  EXPECT_EQ(inner->refcount(), 1u) << "every reference of the filter released";
  // Told outside, retracted inside: the pop does not see it, the retracted
  // set keeps its reference until the filter goes.
  EXPECT_EQ(outer->refcount(), 2u);
  EXPECT_TRUE(g.get_clauses_of(L(1, true))->empty());
  EXPECT_TRUE(g.get_clauses_of(L(0))->empty());
  EXPECT_TRUE(g.is_ghost(4));
  EXPECT_TRUE(g.is_ghost(2)) << "never-ghost made inside the point is undone, also when set before";
  // A point popped with nothing inside, and the destructor releasing what is left.
  g.push_backtrack_point();
  g.pop_backtrack_point();
  Clause* kept = clause({L(3)});
  g.tell_clause(kept);
  Clause::release(inner);
  Clause::release(outer);
  Clause::release(kept);  // the filter still holds one reference; its destructor frees the block
}

}  // namespace
}  // namespace zolv::dpll
