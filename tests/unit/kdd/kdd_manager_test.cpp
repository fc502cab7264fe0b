// Manager construction: budget-derived limits, table geometry, leaves,
// projection functions, and clean failure of a partial construction.
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kdd_test_util.h"

using namespace kddtest;

namespace {

// Ties one memory budget to the limits expected from it. The rows fit truncating integer division:
// looseUpTo is budget / 160, maxCacheHard is budget / 96, and memoryTarget is budget / 10 * 9 with
// the division first, so 1 << 20 gives 104857 * 9 = 943713 and not 943718.
struct BudgetCase {
  uint64_t budget;
  unsigned looseUpTo;
  uint64_t memoryTarget;
  unsigned maxCacheHard;
  int deathRowDepth;
};

TEST(KddInit, LimitsFollowTheBudget) {
  const BudgetCase cases[] = {
      {67108864, 419430, 60397974, 699050, 65536},
      {1 << 20, 6553, 943713, 10922, 1024},
      {1000, 6, 900, 10, 1},
  };
  for (const BudgetCase& c : cases) {
    SCOPED_TRACE(c.budget);
    KddManager* m = make_manager(0, c.budget);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->looseUpTo, c.looseUpTo);
    EXPECT_EQ(m->memoryTarget, c.memoryTarget);
    EXPECT_EQ(m->maxCacheHard, c.maxCacheHard);
    EXPECT_EQ(m->deathRowDepth, c.deathRowDepth);
    // A depth minus one works as an index mask because the expected depths are powers of two: 1024
    // gives 1023, and the smallest depth, 1, gives a mask of 0.
    EXPECT_EQ(m->deadMask, static_cast<unsigned>(c.deathRowDepth - 1));
    Kdd_Quit(m);
  }
}

TEST(KddInit, SystemDefaultsWithUnlimitedDataLimit) {
  struct rlimit rl;
  ASSERT_EQ(getrlimit(RLIMIT_DATA, &rl), 0);
  // With a budget argument of 0 the limits come from the process's data limit, so the fixed
  // numbers below hold just when that limit is infinite; they equal the 67108864 row of the
  // previous test.
  if (rl.rlim_cur != RLIM_INFINITY) GTEST_SKIP() << "data limit is set; the default budget is not 64 MiB here";
  KddManager* m = make_manager(0, 0, 256, 262144);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->looseUpTo, 419430u);
  EXPECT_EQ(m->memoryTarget, 60397974u);
  EXPECT_EQ(m->maxCacheHard, 699050u);
  EXPECT_NE(m->reserve, nullptr);
  EXPECT_EQ(m->deathRowDepth, 65536);
  EXPECT_EQ(m->cacheSlots, 262144u);
  // The shifts pair with the table sizes on a 32-bit hash: 262144 is 2^18 and 32 - 18 = 14, while
  // 256 is 2^8 and gives the 24 checked for the constants table.
  EXPECT_EQ(m->cacheShift, 14);
  EXPECT_EQ(m->cacheMisses, 112348);
  EXPECT_LT(m->cacheSlack, 0);
  EXPECT_EQ(m->initSlots, 256u);
  EXPECT_EQ(m->constants.shift, 24);
  // Without variables the constants table is the sole contributor to the total, which is why
  // minDead is a fraction of 256 too.
  EXPECT_EQ(m->slots, 256u);
  EXPECT_EQ(m->minDead, static_cast<unsigned>(KDD_GC_FRAC_HI * 256));
  EXPECT_EQ(Kdd_ReadMinHit(m), 30u);
  EXPECT_EQ(m->nextReordering, 4004u);
  EXPECT_EQ(m->maxLive, 0xffffffffu);
  Kdd_Quit(m);
}

TEST(KddInit, InitialSlotsArePowersOfTwoOfAtLeastEight) {
  // Requests round up to the next power of two with a floor of 8: 0 and 1 both give 8, 8 stays, 9
  // becomes 16.
  const std::pair<unsigned, unsigned> cases[] = {{0, 8}, {1, 8}, {8, 8}, {9, 16}, {256, 256}, {257, 512}};
  for (auto [given, expected] : cases) {
    KddManager* m = make_manager(2, 1 << 22, given);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->initSlots, expected) << given;
    // Three tables share the initial size here: one for each of the two variables and one for the
    // constants.
    EXPECT_EQ(m->slots, expected * 3) << given;
    EXPECT_EQ(m->subtables[0].maxKeys, expected * KDD_MAX_CHAIN);
    Kdd_Quit(m);
  }
}

// count distinct referenced functions (regular, not constant) of the
// variables 1..last, as children for nodes of index 0.
std::vector<KddNode*> distinct_functions(KddManager* m, size_t count, int last) {
  std::vector<KddNode*> g;
  // Each k proposes the parity of a subset of the variables. The loop ends only when enough
  // proposals qualify, so count must stay below the number of distinct uncomplemented parities
  // that last variables offer.
  for (unsigned k = 1; g.size() < count; k++) {
    KddNode* f = Kdd_ReadLogicFalse(m);
    Kdd_Ref(f);
    for (int v = 1; v <= last; v++) {
      // Bit v of the product decides whether variable v takes part. For k = 1 and last = 11 the
      // set bits are 4, 5, 7, 8 and 11, so the candidate is the parity of those five variables.
      if (((k * 2654435761u) >> v) & 1) {
        KddNode* h = Kdd_bddXor(m, f, Kdd_bddIthVar(m, v));
        // The new result is referenced before the old one is released; the other order could let
        // nodes die that both share.
        Kdd_Ref(h);
        Kdd_RecursiveDeref(m, f);
        f = h;
      }
    }
    // Complemented results are dropped because callers use these functions as then children, and a
    // then arc must be regular for nodes to stay canonical.
    if (Kdd_IsComplement(f) || Kdd_Regular(f)->index == KDD_CONST_INDEX ||
        std::find(g.begin(), g.end(), f) != g.end()) {
      Kdd_RecursiveDeref(m, f);
      continue;
    }
    // The reference taken above passes to the vector, so the caller has to dereference each entry
    // once.
    g.push_back(f);
  }
  return g;
}

// A subtable doubles on the insertion after it holds KDD_MAX_CHAIN nodes
// per bucket (none dead); each old chain splits into two sorted chains and
// every node is found again.
TEST(KddTable, FullSubtableDoublesAndKeepsChainsSorted) {
  KddManager* m = make_manager(12, 1 << 24, 256);
  ASSERT_NE(m, nullptr);
  // Distinct functions of the variables below level 0 as children.
  std::vector<KddNode*> g = distinct_functions(m, 40, 11);
  KddSubtable* sub = &m->subtables[0];
  std::vector<KddNode*> made;
  unsigned limit = KDD_MAX_CHAIN * 256;
  // Forty functions give at most 40 * 39 = 1560 ordered pairs, which must be enough to overfill
  // 256 buckets; both loops stop at the first doubling.
  for (size_t a = 0; a < g.size() && sub->slots == 256; a++)
    for (size_t b = 0; b < g.size() && sub->slots == 256; b++) {
      if (a == b) continue;
      unsigned before = sub->keys;
      KddNode* n = kddUniqueInter(m, 0, g[a], Kdd_Not(g[b]));
      ASSERT_NE(n, nullptr);
      // The reference keeps the node from being dead, so the full subtable has nothing to reclaim
      // and must grow.
      Kdd_Ref(n);
      made.push_back(n);
      if (sub->slots != 256) {
        // The subtable still had 256 slots with limit + 1 keys in it, and the following insertion
        // doubled it. One key above maxKeys is therefore a legal state.
        EXPECT_EQ(before, limit + 1);
      }
    }
  ASSERT_EQ(sub->slots, 512u);
  EXPECT_EQ(sub->maxKeys, KDD_MAX_CHAIN * 512);
  for (KddNode* n : made) EXPECT_EQ(kddUniqueInter(m, 0, n->thenChild, n->elseChild), n);
  unsigned count = 0;
  for (unsigned j = 0; j < sub->slots; j++) {
    KddNode* prev = nullptr;
    // Chains of a variable's subtable end at the manager's sentinel node, not at a null pointer.
    for (KddNode* n = sub->buckets[j]; n != &m->sentinel; n = n->next, count++) {
      if (prev != nullptr) {
        auto pt = reinterpret_cast<uintptr_t>(prev->thenChild), nt = reinterpret_cast<uintptr_t>(n->thenChild);
        // Chains descend by then child, and by else child where the then children are equal. The
        // addresses are compared as integers because relational operators on unrelated pointers
        // give no specified order.
        EXPECT_TRUE(pt > nt || (pt == nt && reinterpret_cast<uintptr_t>(prev->elseChild) >
                                                reinterpret_cast<uintptr_t>(n->elseChild)));
      }
      prev = n;
    }
  }
  // The walk also meets the projection function of variable 0, which keys counts along with the
  // nodes made here.
  EXPECT_EQ(count, sub->keys);
  for (KddNode* n : made) Kdd_RecursiveDeref(m, n);
  for (KddNode* f : g) Kdd_RecursiveDeref(m, f);
  EXPECT_EQ(Kdd_CheckZeroRef(m), 0);
  Kdd_Quit(m);
}

// Variables made after the manager (at the bottom or at a level) start with
// small subtables, counted in the total as full ones (the collection
// threshold follows the total); one that fills doubles as often as it needs
// and every node is found again.
TEST(KddTable, LaterVariablesStartSmallAndGrow) {
  KddManager* m = make_manager(0, 1 << 24, 256);
  ASSERT_NE(m, nullptr);
  // Asking for index 10 creates variables 0 to 10. The next call puts index 11 at level 0, which
  // makes twelve variables and moves index 0 down to level 1.
  ASSERT_NE(Kdd_bddIthVar(m, 10), nullptr);
  ASSERT_NE(Kdd_bddNewVarAtLevel(m, 0), nullptr);
  auto total = [&] {
    unsigned s = m->constants.slots;
    // A subtable smaller than initSlots counts as initSlots, so a fresh one adds 256 to the total,
    // not its real size.
    for (int l = 0; l < m->size; l++) s += std::max(m->subtables[l].slots, m->initSlots);
    return s;
  };
  for (int l = 0; l < m->size; l++) EXPECT_EQ(m->subtables[l].slots, KDD_FRESH_SLOTS) << l;
  EXPECT_EQ(Kdd_ReadSlots(m), 256u + 12 * 256u);
  EXPECT_EQ(Kdd_ReadSlots(m), total());
  // One projection node per variable: the bucket statistics read the
  // counted total (the lacking slots are empty).
  unsigned used = 0;
  for (unsigned j = 0; j < m->constants.slots; j++) used += m->constants.buckets[j] != nullptr;
  EXPECT_DOUBLE_EQ(Kdd_ReadUsedSlots(m), (used + 12.0) / Kdd_ReadSlots(m));
  double empty = 256.0 * std::exp(-static_cast<double>(m->constants.keys) / 256);
  // One key in 16 buckets leaves about 16 * e^(-1/16) = 15.03 expected empty; the 240 slots that
  // are counted but not allocated are empty for certain.
  for (int l = 0; l < m->size; l++) empty += 16.0 * std::exp(-1.0 / 16) + (256 - 16);
  EXPECT_NEAR(Kdd_ExpectedUsedSlots(m), 1 - empty / Kdd_ReadSlots(m), 1e-12);

  // Distinct functions of the variables below index 0 (index 11 sits above
  // it) as children of index 0's nodes.
  std::vector<KddNode*> g = distinct_functions(m, 30, 10);
  std::vector<KddNode*> made;
  for (KddNode* a : g)
    for (KddNode* b : g) {
      if (a == b) continue;
      KddNode* n = kddUniqueInter(m, 0, a, Kdd_Not(b));
      ASSERT_NE(n, nullptr);
      Kdd_Ref(n);
      made.push_back(n);
    }
  // Subtables are indexed by level, so index 0 is looked up through perm.
  KddSubtable* sub = &m->subtables[m->perm[0]];
  EXPECT_GE(sub->slots * KDD_MAX_CHAIN + 1, sub->keys);
  EXPECT_GT(sub->slots, 16 * KDD_FRESH_SLOTS);
  EXPECT_EQ(sub->maxKeys, KDD_MAX_CHAIN * sub->slots);
  // The grown subtable has passed initSlots and now enters the total with its real size.
  EXPECT_EQ(Kdd_ReadSlots(m), total());
  for (KddNode* n : made) EXPECT_EQ(kddUniqueInter(m, 0, n->thenChild, n->elseChild), n);
  for (KddNode* n : made) Kdd_RecursiveDeref(m, n);
  for (KddNode* f : g) Kdd_RecursiveDeref(m, f);
  EXPECT_EQ(Kdd_CheckZeroRef(m), 0);
  Kdd_Quit(m);
}

TEST(KddInit, LeavesAndProjectionFunctions) {
  const int n = 5;
  KddManager* m = make_manager(n, 1 << 22);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(Kdd_ReadLogicFalse(m), Kdd_Complement(Kdd_ReadTrue(m)));
  EXPECT_EQ(Kdd_V(Kdd_ReadTrue(m)), trueValue());
  EXPECT_EQ(Kdd_V(Kdd_ReadFalse(m)), falseValue());
  EXPECT_EQ(Kdd_V(Kdd_ReadOne(m)), oneValue());
  EXPECT_EQ(Kdd_V(Kdd_ReadZero(m)), zeroValue());
  EXPECT_EQ(Kdd_ReadBackground(m), Kdd_ReadFalse(m));
  // Each projection function points to the true leaf twice, by its then arc and its complemented
  // else arc, and one more reference is held besides: 2 * 5 + 1 = 11.
  EXPECT_EQ(Kdd_ReadTrue(m)->ref, 2u * n + 1);
  for (int i = 0; i < n; i++) {
    KddNode* v = Kdd_ReadVars(m, i);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->ref, 1u);
    EXPECT_EQ(Kdd_T(v), Kdd_ReadTrue(m));
    EXPECT_EQ(Kdd_E(v), Kdd_ReadLogicFalse(m));
    EXPECT_EQ(Kdd_ReadPerm(m, i), i);
  }
  EXPECT_EQ(Kdd_ReadVars(m, n), nullptr);
  EXPECT_EQ(Kdd_ReadZddTrue(m, -1), nullptr);
  EXPECT_EQ(Kdd_ReadZddTrue(m, 3), Kdd_ReadTrue(m));
  // The constant index maps to itself, whereas an ordinary index without a variable gives -1.
  EXPECT_EQ(Kdd_ReadPerm(m, 0x7fffffff), 0x7fffffff);
  EXPECT_EQ(Kdd_ReadPerm(m, n), -1);
  EXPECT_EQ(Kdd_CheckZeroRef(m), 0);
  EXPECT_EQ(Kdd_ReadNodeCount(m), 3);
  Kdd_Quit(m);
}

TEST(KddInit, SameExpressionNodeGivesOneLeafReferencedTwice) {
  KddManager* m = Kdd_Init(0, 0, 8, 1024, 1 << 22, zeroValue(), oneValue(), trueValue(), trueValue(), nullptr,
                           nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(Kdd_ReadTrue(m), Kdd_ReadFalse(m));
  // The false and true roles share one leaf, and each holds a reference. No variables exist, so no
  // arcs add to the count.
  EXPECT_EQ(Kdd_ReadTrue(m)->ref, 2u);
  Kdd_Quit(m);
}

TEST(KddInit, ZddUniverse) {
  KddManager* m = Kdd_Init(2, 3, 8, 1024, 1 << 22, zeroValue(), oneValue(), falseValue(), trueValue(), nullptr,
                           nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->keysZ, 3u);
  EXPECT_EQ(Kdd_ReadZddTrue(m, 2)->thenChild, m->trueLeaf);
  // The universe nodes form a chain: index 0 leads to index 1, and the last index leads to the
  // true leaf, which is also the answer for an index past the end.
  EXPECT_EQ(Kdd_ReadZddTrue(m, 0)->thenChild, Kdd_ReadZddTrue(m, 1));
  EXPECT_EQ(Kdd_ReadZddTrue(m, 3), m->trueLeaf);
  EXPECT_EQ(Kdd_CheckZeroRef(m), 0);
  Kdd_Quit(m);
}

// Every allocation of the construction fails in turn: each partial manager
// must come back as NULL with nothing leaked (the leak checker watches).
TEST(KddInit, PartialFailureReturnsNullWithoutLeaks) {
  bool succeeded = false;
  // The loop stops at the first failAt beyond the number of allocations that construction makes.
  // The bound of 200 is a backstop: if it is reached, the final expectation fails.
  for (long failAt = 1; failAt < 200 && !succeeded; failAt++) {
    kddAllocFailCountdown = failAt;
    KddManager* m = Kdd_Init(12, 2, 16, 1024, 1 << 22, zeroValue(), oneValue(), falseValue(), trueValue(),
                             nullptr, nullptr, nullptr, nullptr, nullptr);
    // Injection is switched off at once, so that the checks and Kdd_Quit run with normal
    // allocation.
    kddAllocFailCountdown = -1;
    if (m != nullptr) {
      succeeded = true;
      EXPECT_EQ(m->size, 12);
      Kdd_Quit(m);
    }
  }
  EXPECT_TRUE(succeeded);
}

TEST(KddInit, RefusesNegativeCounts) {
  EXPECT_EQ(Kdd_Init(-1, 0, 8, 8, 0, zeroValue(), oneValue(), falseValue(), trueValue(), nullptr, nullptr,
                     nullptr, nullptr, nullptr),
            nullptr);
}

}  // namespace
