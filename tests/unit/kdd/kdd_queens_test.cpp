// Self-checking workload: n-queens by conjunction. The solution counts are
// known independently; afterwards no reference may be left, and under a
// small memory budget collections must happen without changing the answer.
#include <cstdlib>
#include <vector>

#include "kdd_test_util.h"

using namespace kddtest;

namespace {

// Builds the n-queens constraint; returns it referenced.
KddNode* queens(KddManager* m, int n) {
  auto x = [&](int r, int c) { return Kdd_bddIthVar(m, r * n + c); };
  auto conj = [&](KddNode* acc, KddNode* f) {
    KddNode* r = Kdd_bddAnd(m, acc, f);
    EXPECT_NE(r, nullptr);
    Kdd_Ref(r);
    Kdd_RecursiveDeref(m, acc);
    Kdd_RecursiveDeref(m, f);
    return r;
  };
  KddNode* all = Kdd_ReadTrue(m);
  Kdd_Ref(all);
  for (int r = 0; r < n; r++) {
    // At least one queen in the row.
    KddNode* row = Kdd_ReadLogicFalse(m);
    Kdd_Ref(row);
    for (int c = 0; c < n; c++) {
      KddNode* t = Kdd_bddOr(m, row, x(r, c));
      Kdd_Ref(t);
      Kdd_RecursiveDeref(m, row);
      row = t;
    }
    all = conj(all, row);
  }
  for (int r = 0; r < n; r++) {
    for (int c = 0; c < n; c++) {
      // A queen at (r, c) excludes every cell it attacks.
      KddNode* attacked = Kdd_ReadTrue(m);
      Kdd_Ref(attacked);
      for (int r2 = 0; r2 < n; r2++) {
        for (int c2 = 0; c2 < n; c2++) {
          if (r2 == r && c2 == c) continue;
          bool hit = r2 == r || c2 == c || r2 - c2 == r - c || r2 + c2 == r + c;
          if (!hit) continue;
          KddNode* nx = Kdd_Not(x(r2, c2));
          Kdd_Ref(nx);
          attacked = conj(attacked, nx);
        }
      }
      KddNode* imp = Kdd_bddOr(m, Kdd_Not(x(r, c)), attacked);
      Kdd_Ref(imp);
      Kdd_RecursiveDeref(m, attacked);
      all = conj(all, imp);
    }
  }
  return all;
}

TEST(KddQueens, CountsSolutionsAndReleasesEverything) {
  // Eleven queens (three quarters of the time, the same checks on a
  // larger diagram) in the sweeps only.
  const std::pair<int, double> cases[] = {{8, 92}, {9, 352}, {10, 724}, {11, 2680}};
  for (auto [n, solutions] : cases) {
    if (n == 11 && !std::getenv("QORVY_SWEEPS")) continue;
    SCOPED_TRACE(n);
    KddManager* m = make_manager(0);
    ASSERT_NE(m, nullptr);
    KddNode* q = queens(m, n);
    EXPECT_EQ(Kdd_CountMinterm(m, q, n * n), solutions);
    Kdd_RecursiveDeref(m, q);
    EXPECT_EQ(Kdd_CheckZeroRef(m), 0);
    Kdd_Quit(m);
  }
}

// A collection streams the whole computed table; while memory is loose it
// waits until the dead nodes are worth that walk (one per sixteen entries
// at least, where a subtable is nearly all dead), and it still comes.
struct CollectionSeen {
  unsigned dead;
  unsigned cacheSlots;
  bool loose;
};
std::vector<CollectionSeen> gCollections;
int record_collection(KddManager* m, const char*, void*) {
  gCollections.push_back({m->dead, m->cacheSlots, m->gcFrac != 0.2});
  return 1;
}

TEST(KddQueens, LooseMemoryCollectsOnceTheDeadPayForTheTableWalk) {
  gCollections.clear();
  KddManager* m = make_manager(0, uint64_t(1) << 28, 16, 1 << 16);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(Kdd_AddHook(m, record_collection, KDD_PRE_GC_HOOK), 1);
  for (int round = 0; round < 3; round++) {
    KddNode* q = queens(m, 8);
    EXPECT_EQ(Kdd_CountMinterm(m, q, 64), 92.0);
    Kdd_RecursiveDeref(m, q);
  }
  EXPECT_GT(gCollections.size(), 0u);
  for (const CollectionSeen& c : gCollections) {
    EXPECT_TRUE(c.loose);
    EXPECT_GT(c.dead, c.cacheSlots / 16) << "a collection for fewer dead nodes than the walk is worth";
  }
  EXPECT_EQ(Kdd_CheckZeroRef(m), 0);
  Kdd_Quit(m);
}

TEST(KddQueens, SmallBudgetCollectsAndStaysCorrect) {
  for (uint64_t budget : {uint64_t(1) << 19, uint64_t(1) << 21}) {
    SCOPED_TRACE(budget);
    KddManager* m = make_manager(0, budget, 16, 1024);
    ASSERT_NE(m, nullptr);
    KddNode* q = queens(m, 8);
    EXPECT_EQ(Kdd_CountMinterm(m, q, 64), 92.0);
    EXPECT_GT(Kdd_ReadGarbageCollections(m), 0);
    // The solutions, checked by walking the diagram: every cube of q is a
    // placement with one queen per row and column and no shared diagonal.
    int cubes = 0;
    int* cube;
    node_ptr value;
    KddGen* gen = Kdd_FirstCube(m, q, &cube, &value);
    ASSERT_NE(gen, nullptr);
    while (!Kdd_IsGenEmpty(gen)) {
      cubes++;
      std::vector<int> col(8, -1);
      for (int r = 0; r < 8; r++)
        for (int c = 0; c < 8; c++)
          if (cube[r * 8 + c] == 1) col[r] = c;
      for (int r = 0; r < 8; r++) {
        ASSERT_GE(col[r], 0);
        for (int r2 = 0; r2 < r; r2++) {
          EXPECT_NE(col[r], col[r2]);
          EXPECT_NE(std::abs(col[r] - col[r2]), r - r2);
        }
      }
      // Collections between steps must not disturb the generator.
      kddGarbageCollect(m, 1);
      Kdd_NextCube(gen, &cube, &value);
    }
    Kdd_GenFree(gen);
    EXPECT_EQ(cubes, 92);
    Kdd_RecursiveDeref(m, q);
    EXPECT_EQ(Kdd_CheckZeroRef(m), 0);
    Kdd_Quit(m);
  }
}

}  // namespace
