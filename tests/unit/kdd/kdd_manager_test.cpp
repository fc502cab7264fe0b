// Manager construction: budget-derived limits, table geometry, leaves,
// projection functions, and clean failure of a partial construction.
#include <sys/resource.h>

#include "kdd_test_util.h"

using namespace kddtest;

namespace {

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
    EXPECT_EQ(m->deadMask, static_cast<unsigned>(c.deathRowDepth - 1));
    Kdd_Quit(m);
  }
}

TEST(KddInit, SystemDefaultsWithUnlimitedDataLimit) {
  struct rlimit rl;
  ASSERT_EQ(getrlimit(RLIMIT_DATA, &rl), 0);
  if (rl.rlim_cur != RLIM_INFINITY) GTEST_SKIP() << "data limit is set; the default budget is not 64 MiB here";
  KddManager* m = make_manager(0, 0, 256, 262144);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->looseUpTo, 419430u);
  EXPECT_EQ(m->memoryTarget, 60397974u);
  EXPECT_EQ(m->maxCacheHard, 699050u);
  EXPECT_NE(m->reserve, nullptr);
  EXPECT_EQ(m->deathRowDepth, 65536);
  EXPECT_EQ(m->cacheSlots, 262144u);
  EXPECT_EQ(m->cacheShift, 14);
  EXPECT_EQ(m->cacheMisses, 112348.0);
  EXPECT_LT(m->cacheSlack, 0);
  EXPECT_EQ(m->initSlots, 256u);
  EXPECT_EQ(m->constants.shift, 24);
  EXPECT_EQ(m->slots, 256u);
  EXPECT_EQ(m->minDead, 1024u);
  EXPECT_EQ(Kdd_ReadMinHit(m), 30u);
  EXPECT_EQ(m->nextReordering, 4004u);
  EXPECT_EQ(m->maxLive, 0xffffffffu);
  Kdd_Quit(m);
}

TEST(KddInit, InitialSlotsArePowersOfTwoOfAtLeastEight) {
  const std::pair<unsigned, unsigned> cases[] = {{0, 8}, {1, 8}, {8, 8}, {9, 16}, {256, 256}, {257, 512}};
  for (auto [given, expected] : cases) {
    KddManager* m = make_manager(2, 1 << 22, given);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->initSlots, expected) << given;
    EXPECT_EQ(m->slots, expected * 3) << given;
    EXPECT_EQ(m->subtables[0].maxKeys, expected * 4);
    Kdd_Quit(m);
  }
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
  EXPECT_EQ(Kdd_ReadTrue(m)->ref, 2u);
  Kdd_Quit(m);
}

TEST(KddInit, ZddUniverse) {
  KddManager* m = Kdd_Init(2, 3, 8, 1024, 1 << 22, zeroValue(), oneValue(), falseValue(), trueValue(), nullptr,
                           nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->keysZ, 3u);
  EXPECT_EQ(Kdd_ReadZddTrue(m, 2)->thenChild, m->trueLeaf);
  EXPECT_EQ(Kdd_ReadZddTrue(m, 0)->thenChild, Kdd_ReadZddTrue(m, 1));
  EXPECT_EQ(Kdd_ReadZddTrue(m, 3), m->trueLeaf);
  EXPECT_EQ(Kdd_CheckZeroRef(m), 0);
  Kdd_Quit(m);
}

// Every allocation of the construction fails in turn: each partial manager
// must come back as NULL with nothing leaked (the leak checker watches).
TEST(KddInit, PartialFailureReturnsNullWithoutLeaks) {
  bool succeeded = false;
  for (long failAt = 1; failAt < 200 && !succeeded; failAt++) {
    kddAllocFailCountdown = failAt;
    KddManager* m = Kdd_Init(12, 2, 16, 1024, 1 << 22, zeroValue(), oneValue(), falseValue(), trueValue(),
                             nullptr, nullptr, nullptr, nullptr, nullptr);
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
