// The other reordering methods: symmetric sifting, annealing, genetic,
// exact (against every permutation) and linear sifting.
#include "reorder_util.h"

#include <algorithm>
#include <random>

using namespace reordtest;

namespace {

class MethodTest : public ReorderTest {
 protected:
  // A reproducible function over the first n variables: an xor of products.
  KddNode* random_function(std::mt19937& gen, int n, int terms) {
    KddNode* f = Kdd_ReadLogicFalse(m);
    Kdd_Ref(f);
    for (int t = 0; t < terms; t++) {
      KddNode* p = Kdd_ReadTrue(m);
      Kdd_Ref(p);
      for (int l = 0; l < 2 + int(gen() % 2); l++) {
        KddNode* q = Kdd_bddAnd(m, p, Kdd_NotCond(var(int(gen() % n)), gen() % 4 == 0));
        Kdd_Ref(q);
        Kdd_IterDerefBdd(m, p);
        p = q;
      }
      KddNode* g = gen() % 2 ? Kdd_bddOr(m, f, p) : Kdd_bddXor(m, f, p);
      Kdd_Ref(g);
      Kdd_IterDerefBdd(m, p);
      Kdd_IterDerefBdd(m, f);
      f = g;
    }
    held.push_back(f);
    return f;
  }
};

TEST_F(MethodTest, SymmetricPairIsGrouped) {
  keep(Kdd_bddAnd(m, var(2), var(5)));
  prepare();
  // Bring the two variables next to each other first.
  int lo = std::min(m->perm[2], m->perm[5]);
  for (int i = 0; i < m->size; i++) m->subtables[i].next = static_cast<unsigned>(i);
  int r = kddSymmSifting(m, 0, m->size - 1);
  EXPECT_EQ(r, 3);
  int a = m->perm[2], b = m->perm[5];
  EXPECT_EQ(std::abs(a - b), 1);
  int top = std::min(a, b);
  EXPECT_EQ(m->subtables[top].next, static_cast<unsigned>(top + 1));
  EXPECT_EQ(m->subtables[top + 1].next, static_cast<unsigned>(top));
  (void)lo;
  finish();
}

TEST_F(MethodTest, SymmetryCheckCases) {
  struct Row {
    const char* what;
    int expected;
  };
  // x0 & x1: symmetric. x0 & !x1: not (only under complement of one).
  // x0 ? x1 : x2 with x1 also used elsewhere: refs from above x0 break it.
  KddNode* f = keep(Kdd_bddAnd(m, var(0), var(1)));
  prepare();
  EXPECT_EQ(kddSymmCheck(m, 0, 1), 1);
  finish();
  Kdd_RecursiveDeref(m, f);
  held.clear();
  // x0 (x1 + x2): neither x0 <-> x1 nor x0 <-> !x1 leaves it unchanged.
  keep(Kdd_bddAnd(m, var(0), keep(Kdd_bddOr(m, var(1), var(2)))));
  prepare();
  EXPECT_EQ(kddSymmCheck(m, 0, 1), 0);
  // A level holding only its projection node is never joined.
  EXPECT_EQ(kddSymmCheck(m, 3, 4), 0);
  finish();
}

TEST_F(MethodTest, AnnealingAndGeneticAreReproducible) {
  for (int method : {16, 17, 3}) {
    SCOPED_TRACE(method);
    std::vector<std::vector<int>> orders;
    for (int run = 0; run < 2; run++) {
      KddManager* other = make_manager(8);
      std::swap(m, other);
      std::mt19937 gen(3);
      random_function(gen, 8, 6);
      Kdd_Srandom(77);
      ASSERT_EQ(Kdd_ReduceHeap(m, method, 0), 1);
      orders.push_back(order());
      for (KddNode* r : held) Kdd_RecursiveDeref(m, r);
      held.clear();
      Kdd_Quit(m);
      m = other;
    }
    EXPECT_EQ(orders[0], orders[1]);
  }
}

TEST_F(MethodTest, OneLevelRangesFinish) {
  std::mt19937 gen(1);
  random_function(gen, 8, 4);
  prepare();
  auto start = order();
  EXPECT_EQ(kddAnnealing(m, 4, 4), 1);
  EXPECT_EQ(kddGa(m, 4, 4), 1);
  m->numberXovers = 5;
  EXPECT_EQ(kddGa(m, 4, 4), 1);
  EXPECT_EQ(kddSwapping(m, 4, 4, 2), 1);
  EXPECT_EQ(kddExact(m, 4, 4), 1);
  EXPECT_EQ(order(), start);
  finish();
}

TEST_F(MethodTest, GeneticWithSmallPopulationAndManyCrossovers) {
  std::mt19937 gen(11);
  KddNode* f = random_function(gen, 8, 6);
  auto before = truth(m, f, 8);
  Kdd_SetPopulationSize(m, 2);
  Kdd_SetNumberXovers(m, 30);
  ASSERT_EQ(Kdd_ReduceHeap(m, 17, 0), 1);
  EXPECT_EQ(truth(m, f, 8), before);
  EXPECT_EQ(table_problems(m), "");
}

// Smallest size of f over every order of the six levels lower..lower+5,
// the other levels fixed.
int best_by_enumeration(KddManager* m, KddNode* f, int lower) {
  std::vector<int> start;
  for (int l = 0; l < m->size; l++) start.push_back(m->invperm[l]);
  std::vector<int> vars(start.begin() + lower, start.begin() + lower + 6);
  std::sort(vars.begin(), vars.end());
  int best = 1 << 30;
  do {
    std::vector<int> perm = start;
    std::copy(vars.begin(), vars.end(), perm.begin() + lower);
    EXPECT_EQ(Kdd_ShuffleHeap(m, perm.data()), 1);
    best = std::min(best, Kdd_DagSize(f));
  } while (std::next_permutation(vars.begin(), vars.end()));
  EXPECT_EQ(Kdd_ShuffleHeap(m, start.data()), 1);
  return best;
}

TEST_F(MethodTest, ExactMatchesBestOfAllPermutations) {
  struct Row {
    unsigned seed;
    int lower;  // the range is lower..lower+5
  };
  for (Row r : {Row{5, 2}, Row{8, 2}, Row{21, 2}, Row{34, 0}, Row{55, 0}}) {
    SCOPED_TRACE(r.seed);
    for (KddNode* h : held) Kdd_RecursiveDeref(m, h);
    held.clear();
    // Start from the reverse order of the range's variables.
    int start[8];
    for (int i = 0; i < 8; i++) start[i] = i;
    std::reverse(start + r.lower, start + r.lower + 6);
    ASSERT_EQ(Kdd_ShuffleHeap(m, start), 1);
    std::mt19937 gen(r.seed);
    // With the range at the top, the two bottom variables stay unused.
    KddNode* f = random_function(gen, r.lower == 0 ? 6 : 8, 7);
    // A symmetric pair inside the range exercises the pruning.
    KddNode* s = Kdd_bddAnd(m, var(3), var(5));
    Kdd_Ref(s);
    KddNode* g = Kdd_bddXor(m, f, s);
    Kdd_Ref(g);
    Kdd_IterDerefBdd(m, s);
    Kdd_IterDerefBdd(m, f);
    held.back() = g;
    auto before = truth(m, g, 8);
    int best = best_by_enumeration(m, g, r.lower);
    prepare();
    ASSERT_EQ(kddExact(m, r.lower, r.lower + 5), 1);
    finish();
    EXPECT_EQ(Kdd_DagSize(g), best);
    EXPECT_EQ(truth(m, g, 8), before);
    EXPECT_EQ(table_problems(m), "");
  }
}

class WideTest : public ReorderTest {
 protected:
  int nvars() const override { return 36; }
};

TEST_F(WideTest, ExactRefusesMoreThanThirtyThreeVariables) {
  // A chain touching every variable: none is idle.
  KddNode* f = Kdd_ReadLogicFalse(m);
  Kdd_Ref(f);
  for (int i = 0; i + 1 < 36; i += 2) {
    KddNode* t = Kdd_bddAnd(m, var(i), var(i + 1));
    Kdd_Ref(t);
    KddNode* g = Kdd_bddXor(m, f, t);
    Kdd_Ref(g);
    Kdd_IterDerefBdd(m, t);
    Kdd_IterDerefBdd(m, f);
    f = g;
  }
  held.push_back(f);
  Kdd_ClearErrorCode(m);
  EXPECT_EQ(Kdd_ReduceHeap(m, 21, 0), 0);
  EXPECT_EQ(Kdd_ReadErrorCode(m), KDD_INVALID_ARG);
  EXPECT_EQ(table_problems(m), "");
}

TEST_F(MethodTest, LinearMatrixStartsAsIdentity) {
  EXPECT_EQ(m->linear, nullptr);
  keep(Kdd_bddAnd(m, var(0), var(1)));
  ASSERT_EQ(Kdd_ReduceHeap(m, 18, 0), 1);
  ASSERT_NE(m->linear, nullptr);
  for (int i = 0; i < 8; i++)
    for (int j = 0; j < 8; j++) EXPECT_EQ(Kdd_ReadLinear(m, i, j), i == j ? 1 : 0) << i << "," << j;
}

// Kept transformations make projection nodes point at other variables, so
// the usual end-of-test reference check does not apply.
class LinearTest : public MethodTest {
 protected:
  void TearDown() override {
    for (KddNode* r : held) Kdd_RecursiveDeref(m, r);
    held.clear();
    EXPECT_EQ(table_problems(m), "");
    Kdd_Quit(m);
  }
};

TEST_F(LinearTest, LinearSiftingKeepsCountsAndShrinksParity) {
  // x0 xnor x1 as the top of several functions: transforming x0 by x1
  // collapses them.
  KddNode* e = keep(Kdd_bddXnor(m, var(0), var(1)));
  KddNode* f = keep(Kdd_bddAnd(m, e, keep(Kdd_bddXor(m, var(2), var(3)))));
  KddNode* g = keep(Kdd_bddOr(m, e, keep(Kdd_bddAnd(m, var(4), var(5)))));
  double cf = Kdd_CountMinterm(m, f, 8), cg = Kdd_CountMinterm(m, g, 8);
  int before = static_cast<int>(m->keys - m->dead);
  ASSERT_EQ(Kdd_ReduceHeap(m, 19, 0), 1);
  EXPECT_LE(static_cast<int>(m->keys - m->dead), before);
  EXPECT_EQ(Kdd_CountMinterm(m, f, 8), cf);
  EXPECT_EQ(Kdd_CountMinterm(m, g, 8), cg);
  EXPECT_EQ(table_problems(m), "");
  // Every row of the matrix is a non-empty, distinct combination.
  std::set<std::vector<int>> rows;
  for (int i = 0; i < 8; i++) {
    std::vector<int> row;
    for (int j = 0; j < 8; j++) row.push_back(Kdd_ReadLinear(m, i, j));
    EXPECT_NE(std::count(row.begin(), row.end(), 1), 0);
    rows.insert(row);
  }
  EXPECT_EQ(rows.size(), 8u);
}

TEST_F(MethodTest, LinearInPlaceIsAnInvolution) {
  KddNode* f = keep(Kdd_bddAnd(m, keep(Kdd_bddXor(m, var(0), var(1))), var(2)));
  auto before = truth(m, f, 8);
  prepare();
  ASSERT_EQ(kddInitLinear(m), 1);
  int size = static_cast<int>(m->keys) - m->isolated;
  ASSERT_GT(kddLinearInPlace(m, 0, 1), 0);
  EXPECT_EQ(Kdd_ReadLinear(m, 0, 1), 1);
  EXPECT_EQ(table_problems(m), "");
  ASSERT_EQ(kddLinearInPlace(m, 0, 1), size);
  EXPECT_EQ(Kdd_ReadLinear(m, 0, 1), 0);
  EXPECT_EQ(truth(m, f, 8), before);
  // Variables that never meet are not transformed.
  EXPECT_EQ(kddLinearInPlace(m, 4, 5), size);
  EXPECT_EQ(Kdd_ReadLinear(m, 4, 5), 0);
  finish();
}

}  // namespace
