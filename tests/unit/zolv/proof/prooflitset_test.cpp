// Copy-on-write literal sets: every change against a std::set model, and
// the sharing rules (who copies, who shares).
#include "zolv/proof/prooflitset.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

namespace {

using zolv::proof::ProofLitSet;

// A std::set iterates in ascending order without duplicates, so comparing with this vector also
// requires members() to be sorted and unique.
std::vector<int> model_members(const std::set<int>& s) { return std::vector<int>(s.begin(), s.end()); }

TEST(ProofLitSet, EmptySetsHaveNoRepresentation)
{
  ProofLitSet s;
  EXPECT_TRUE(s.empty());
  for (int l : {0, 1, 7}) EXPECT_FALSE(s.find(l));
  s.clear();
  // Clearing or erasing on a set without a representation must not create one; the self-comparison
  // below would otherwise find something shared.
  s.erase(3);
  ProofLitSet t;
  // No representation: nothing to share.
  EXPECT_FALSE(s.shares_with(t));
  EXPECT_FALSE(s.shares_with(s));
}

TEST(ProofLitSet, CopiesShareUntilAChange)
{
  ProofLitSet a;
  a.insert(4);
  a.insert(2);
  ProofLitSet b(a);
  EXPECT_TRUE(a.shares_with(b));
  b.insert(4);  // already there: no copy
  EXPECT_TRUE(a.shares_with(b));
  b.insert(9);
  EXPECT_FALSE(a.shares_with(b));
  EXPECT_EQ(a.members(), (std::vector<int>{2, 4}));
  EXPECT_EQ(b.members(), (std::vector<int>{2, 4, 9}));

  // The union into an empty set shares; a later change on either copies.
  ProofLitSet c;
  c.insert(b);
  EXPECT_TRUE(c.shares_with(b));
  // c still shares with b here, so the erase has to copy first; b keeps its 2.
  c.erase(2);
  EXPECT_EQ(b.members(), (std::vector<int>{2, 4, 9}));
  EXPECT_EQ(c.members(), (std::vector<int>{4, 9}));
  ProofLitSet d(c);
  d.clear();
  EXPECT_TRUE(d.empty());
  EXPECT_EQ(c.members(), (std::vector<int>{4, 9}));

  // detach_repr: creates, copies, or does nothing.
  ProofLitSet e;
  // The first call creates a representation and returns true; by the second, e is its sole holder,
  // so nothing is done and the result is false.
  EXPECT_TRUE(e.detach_repr());
  EXPECT_FALSE(e.detach_repr());
  ProofLitSet f(a);
  EXPECT_TRUE(f.detach_repr());
  EXPECT_FALSE(f.shares_with(a));
  f.swap(c);
  EXPECT_EQ(f.members(), (std::vector<int>{4, 9}));
  EXPECT_EQ(c.members(), (std::vector<int>{2, 4}));
}

TEST(ProofLitSet, IntersectKeepsTheEdgeLiteral)
{
  // The expected result is the members of mine that are in other or equal l. In the first row 3 is
  // common, 5 stays as l and 1 goes; an l absent from mine is never added.
  struct Row {
    std::vector<int> mine, other;
    int l;
    std::vector<int> expect;
  };
  const Row rows[] = {
      {{1, 3, 5}, {3}, 5, {3, 5}},
      {{1, 3, 9}, {2, 3}, 9, {3, 9}},  // l above every member of other
      {{1, 3}, {2, 4}, 6, {}},          // nothing common, l absent
      {{1, 3}, {}, 1, {1}},
      {{}, {1, 2}, 1, {}},
  };
  for (const Row& r : rows) {
    ProofLitSet a, b;
    for (int x : r.mine) a.insert(x);
    for (int x : r.other) b.insert(x);
    ProofLitSet keep(b);
    a.intersect(b, r.l);
    EXPECT_EQ(a.members(), r.expect);
    EXPECT_EQ(b.members(), keep.members());
  }
}

TEST(ProofLitSet, RandomChangesAgainstAModel)
{
  std::mt19937 rng(88);
  std::vector<ProofLitSet> sets(4);
  std::vector<std::set<int>> model(4);
  for (int step = 0; step < 4000; ++step) {
    // i and j may coincide, so a set also gets assigned to itself.
    std::size_t i = rng() % 4, j = rng() % 4;
    int l = static_cast<int>(rng() % 24);
    switch (rng() % 7) {
      case 0:
      case 1:
        sets[i].insert(l);
        model[i].insert(l);
        break;
      case 2:
        sets[i].erase(l);
        model[i].erase(l);
        break;
      case 3:
        sets[i] = sets[j];
        model[i] = model[j];
        break;
      case 4:
        sets[i].insert(sets[j]);
        model[i].insert(model[j].begin(), model[j].end());
        break;
      case 5: {
        // This copy shares with sets[j], so when i equals j the intersection starts on a shared
        // representation and must leave other intact while it runs.
        ProofLitSet other = sets[j];
        sets[i].intersect(other, l);
        std::set<int> kept;
        for (int x : model[i])
          if (model[j].count(x) || x == l) kept.insert(x);
        model[i] = kept;
        break;
      }
      default:
        // Clearing happens in about 1 of 56 steps (1/7 times 1/8), which lets the sets fill up
        // between clears; the remaining default steps change nothing.
        if (rng() % 8 == 0) {
          sets[i].clear();
          model[i].clear();
        }
        break;
    }
    // All four sets are compared, not just the changed one: a write that leaked through a shared
    // representation would show up in a set this step never touched.
    for (std::size_t k = 0; k < 4; ++k) {
      ASSERT_EQ(sets[k].members(), model_members(model[k])) << "step " << step;
      ASSERT_EQ(sets[k].empty(), model[k].empty());
      ASSERT_EQ(sets[k].find(l), model[k].count(l) == 1);
    }
  }
}

}  // namespace
