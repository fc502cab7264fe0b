// Reordering: the adjacent swap, the interaction matrix, the driver with its
// hooks and trigger, sifting, groups, the window methods, and a randomised
// check that every method keeps every held function and a sound table.
#include "reorder_util.h"

#include "mtr/mtr.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <random>

using namespace reordtest;

namespace {

// ---------------------------------------------------------------------------
// Swap and interaction matrix.

class SwapTest : public ReorderTest {};

// Every node of the tables with its address, index and children.
std::vector<std::tuple<KddNode*, unsigned, KddNode*, KddNode*>> node_snapshot(KddManager* m) {
  // Chains end at the manager's sentinel, not at null. Dead nodes still sit in the chains and are
  // therefore part of the snapshot.
  std::vector<std::tuple<KddNode*, unsigned, KddNode*, KddNode*>> s;
  for (int l = 0; l < m->size; l++)
    for (unsigned j = 0; j < m->subtables[l].slots; j++)
      for (KddNode* n = m->subtables[l].buckets[j]; n != &m->sentinel; n = n->next)
        s.emplace_back(n, n->index, n->thenChild, n->elseChild);
  // Sorting by address makes two snapshots equal whatever the bucket order, so a difference means
  // that a node was moved, relabelled, added or removed.
  std::sort(s.begin(), s.end());
  return s;
}

TEST_F(SwapTest, SwappingTwiceRestoresOrderAndNodes) {
  // Each variable sits four levels from its partner, which takes 30 decision nodes, so
  // neighbouring levels have many nodes to exchange.
  KddNode* f = sum_of_pairs({{0, 4}, {1, 5}, {2, 6}, {3, 7}});
  auto before = truth(m, f, 8);
  prepare();
  auto start = order();
  unsigned keys = m->keys;
  for (int x = 0; x + 1 < m->size; x++) {
    ASSERT_GT(kddSwapInPlace(m, x, x + 1), 0);
    EXPECT_EQ(table_problems(m), "");
    EXPECT_EQ(truth(m, f, 8), before);
    // The second swap of the same pair must undo the first, which leaves the starting order in
    // place for the next x.
    ASSERT_GT(kddSwapInPlace(m, x, x + 1), 0);
    EXPECT_EQ(order(), start);
    EXPECT_EQ(m->keys, keys);
  }
  finish();
}

TEST_F(SwapTest, IndependentVariablesSwapWithoutTouchingNodes) {
  KddNode* f = keep(Kdd_bddAnd(m, var(0), var(1)));
  KddNode* g = keep(Kdd_bddXor(m, var(2), var(3)));
  prepare();
  auto nodes = node_snapshot(m);
  unsigned keys = m->keys;
  // Variable 1 belongs to f alone and variable 2 to g alone, so no node links the two levels. The
  // swap can exchange the tables and update perm and invperm while the nodes stay as they are.
  int size = kddSwapInPlace(m, 1, 2);
  // A successful swap returns the new table size, counted as all keys less the isolated projection
  // nodes.
  EXPECT_EQ(size, static_cast<int>(m->keys) - m->isolated);
  EXPECT_EQ(m->keys, keys);
  EXPECT_EQ(node_snapshot(m), nodes);
  EXPECT_EQ(m->invperm[1], 2);
  EXPECT_EQ(m->invperm[2], 1);
  EXPECT_EQ(m->perm[1], 2);
  EXPECT_EQ(table_problems(m), "");
  finish();
  EXPECT_EQ(Kdd_bddLeq(m, f, Kdd_bddAnd(m, var(0), var(1))), 1);
  // Equal functions share one node, so comparing pointers is enough, provided the unique table
  // still finds the old node after the swap.
  EXPECT_EQ(g, Kdd_bddXor(m, var(2), var(3)));
}

TEST_F(SwapTest, SwapWithoutNodeRecordsChangesNothing) {
  KddNode* f = sum_of_pairs({{0, 1}, {2, 3}, {1, 2}});
  auto before = truth(m, f, 8);
  prepare();
  // No free record and no room for a new block: the swap must refuse
  // before it touches either level.
  KddNode* stash = m->nextFree;
  m->nextFree = nullptr;
  unsigned maxLive = m->maxLive;
  // With the free list empty and the live limit at 0, asking for a record can neither reuse one
  // nor add a block.
  m->maxLive = 0;
  FILE* err = std::tmpfile();
  FILE* savedErr = m->err;
  m->err = err;
  auto start = order();
  unsigned keys = m->keys;
  EXPECT_EQ(kddSwapInPlace(m, 1, 2), 0);
  m->err = savedErr;
  m->maxLive = maxLive;
  // The free list, the limit and the error stream are all put back before the checks, and the same
  // swap must then succeed further down.
  m->nextFree = stash;
  EXPECT_EQ(order(), start);
  EXPECT_EQ(m->keys, keys);
  EXPECT_EQ(table_problems(m), "");
  EXPECT_EQ(truth(m, f, 8), before);
  std::rewind(err);
  char line[128] = {0};
  ASSERT_NE(std::fgets(line, sizeof line, err), nullptr);
  EXPECT_STREQ(line, "Error: kddSwapInPlace out of memory\n");
  std::fclose(err);
  ASSERT_GT(kddSwapInPlace(m, 1, 2), 0);
  EXPECT_EQ(truth(m, f, 8), before);
  finish();
}

TEST(InteractMatrix, SizeAndBitPositions) {
  struct Row {
    int n;
    size_t words;
  };
  // One bit for each unordered pair, n(n-1)/2 in all, and words = bits / 64 + 1. For 38 variables
  // 703 bits give 10 + 1 = 11 words; for 128 the 8128 bits fill 127 words exactly and one spare
  // word is still added.
  for (Row r : {Row{1, 1}, Row{2, 1}, Row{12, 2}, Row{38, 11}, Row{128, 128}})
    EXPECT_EQ(kddInteractWords(r.n), r.words) << r.n;

  KddManager* m = make_manager(38);
  ASSERT_NE(m, nullptr);
  std::vector<uint64_t> words(kddInteractWords(38), 0);
  std::vector<int> rows(38);
  for (int i = 0; i < 38; i++) rows[i] = i;
  // The manager borrows storage owned by the two vectors here, so its pointers are set back to
  // null before Kdd_Quit. The rows map each index to itself.
  m->interact = words.data();
  m->interactRow = rows.data();
  m->interactRows = 38;
  kddSetInteract(m, 37, 36);
  // The pair 36, 37 is the last of the 703, at bit 702, which is bit 62 of word 10. The larger
  // index is passed first to show that the order of the arguments does not matter.
  EXPECT_EQ(words[702 / 64], uint64_t(1) << (702 % 64));
  kddSetInteract(m, 0, 1);
  EXPECT_EQ(words[0], uint64_t(1));
  kddSetInteract(m, 5, 2);
  EXPECT_EQ(kddTestInteract(m, 2, 5), 1);
  EXPECT_EQ(kddTestInteract(m, 5, 2), 1);
  EXPECT_EQ(kddTestInteract(m, 2, 6), 0);
  m->interact = nullptr;
  m->interactRow = nullptr;
  m->interactRows = 0;
  Kdd_Quit(m);
}

TEST_F(SwapTest, MatrixRecordsSharedSupportOnly) {
  keep(Kdd_bddAnd(m, var(0), var(3)));
  keep(Kdd_bddOr(m, var(3), var(5)));
  keep(Kdd_bddXor(m, var(6), var(7)));
  prepare();
  struct Row {
    int a, b, want;
  };
  // Interaction is not transitive: 0 meets 3 and 3 meets 5 in different functions, but no function
  // holds both 0 and 5. Being neighbours, as 5 and 6 are, does not count either.
  for (Row r : {Row{0, 3, 1}, Row{3, 5, 1}, Row{0, 5, 0}, Row{6, 7, 1}, Row{1, 2, 0}, Row{5, 6, 0}})
    EXPECT_EQ(kddTestInteract(m, r.a, r.b), r.want) << r.a << "," << r.b;
  // Rows only for the indices that interact: 0, 3, 5, 6 and 7.
  EXPECT_EQ(m->interactRows, 5);
  // An index without a row is marked by -1.
  for (int i : {1, 2, 4}) EXPECT_EQ(m->interactRow[i], -1) << i;
  // The walk leaves no mark in any link.
  EXPECT_EQ(table_problems(m), "");
  finish();
}

// ---------------------------------------------------------------------------
// Sifting.

class SiftTest : public ReorderTest {
 protected:
  int nvars() const override { return 16; }
  // Partners lie eight levels apart, the costly order for such a sum: 2 * (2^8 - 1) = 510 decision
  // nodes, against 16 when each pair is side by side. The tests below rely on this room for
  // improvement.
  std::vector<std::pair<int, int>> pairs() {
    std::vector<std::pair<int, int>> p;
    for (int i = 0; i < 8; i++) p.push_back({i, i + 8});
    return p;
  }
};

TEST_F(SiftTest, SiftingShrinksInterleavableSumAndKeepsFunctions) {
  for (int method : {4, 5, 2, 3, 14, 20}) {
    SCOPED_TRACE(method);
    int perm[16];
    for (int i = 0; i < 16; i++) perm[i] = i;
    // Back to the identity order, since the previous method has left a good one and there would be
    // nothing to shrink.
    ASSERT_EQ(Kdd_ShuffleHeap(m, perm), 1);
    KddNode* f = sum_of_pairs(pairs());
    KddNode* g = keep(Kdd_bddXor(m, var(0), var(15)));
    int before = Kdd_DagSize(f);
    ASSERT_EQ(Kdd_ReduceHeap(m, method, 0), 1);
    // Methods 2 and 3 are only held to not growing the function; the others must find a smaller
    // order.
    if (method != 2 && method != 3) {
      EXPECT_LT(Kdd_DagSize(f), before);
    }
    EXPECT_LE(Kdd_DagSize(f), before);
    KddNode* rebuilt = sum_of_pairs(pairs());
    EXPECT_EQ(Kdd_bddLeq(m, f, rebuilt), 1);
    // Each function implies the other, which together means they are equal.
    EXPECT_EQ(Kdd_bddLeq(m, rebuilt, f), 1);
    EXPECT_EQ(g, Kdd_bddXor(m, var(0), var(15)));
    EXPECT_EQ(table_problems(m), "");
  }
}

TEST_F(SiftTest, BoundVariableKeepsItsLevel) {
  sum_of_pairs(pairs());
  for (int method : {4, 2, 3, 6, 7, 14, 8, 10, 13}) {
    SCOPED_TRACE(method);
    // Variables 0 and 8 are partners, so a smaller graph would pull them together; the binding has
    // to win over that gain.
    ASSERT_EQ(Kdd_bddBindVar(m, 0), 1);
    ASSERT_EQ(Kdd_bddBindVar(m, 8), 1);
    // The levels are read afresh in each round because the other variables were moved by the
    // method before.
    int l0 = Kdd_ReadPerm(m, 0), l8 = Kdd_ReadPerm(m, 8);
    ASSERT_EQ(Kdd_ReduceHeap(m, method, 0), 1);
    EXPECT_EQ(Kdd_ReadPerm(m, 0), l0);
    EXPECT_EQ(Kdd_ReadPerm(m, 8), l8);
    Kdd_bddUnbindVar(m, 0);
    Kdd_bddUnbindVar(m, 8);
  }
}

TEST_F(SiftTest, NoVariableSiftedWithZeroLimits) {
  sum_of_pairs(pairs());
  auto start = order();
  Kdd_SetSiftMaxVar(m, 0);
  EXPECT_EQ(Kdd_ReduceHeap(m, 4, 0), 1);
  EXPECT_EQ(order(), start);
  // The variable limit is raised again so that the next part tests the swap limit alone. Having
  // nothing to do counts as success in both parts.
  Kdd_SetSiftMaxVar(m, 1000);
  Kdd_SetSiftMaxSwap(m, 0);
  for (int method : {4, 6, 14, 18}) {
    EXPECT_EQ(Kdd_ReduceHeap(m, method, 0), 1) << method;
    EXPECT_EQ(order(), start) << method;
  }
}

TEST_F(SiftTest, SiftingNeverEndsAboveItsStartingSize) {
  // Tight growth and the lower bound make the second search stop early;
  // every variable must still end no larger than it started.
  for (unsigned seed = 1; seed <= 40; seed++) {
    SCOPED_TRACE(seed);
    for (KddNode* h : held) Kdd_RecursiveDeref(m, h);
    held.clear();
    std::mt19937 gen(seed);
    std::vector<std::pair<int, int>> p;
    // Both ends are drawn independently, so a pair may name the same variable twice and shrink to
    // that single variable.
    for (int k = 0; k < 6; k++) p.push_back({int(gen() % 16), int(gen() % 16)});
    sum_of_pairs(p);
    keep(Kdd_bddXor(m, var(int(gen() % 16)), var(int(gen() % 16))));
    // The seed picks the growth limit from 1.00 (seed 8) to 1.14 (seed 7), so most runs allow
    // hardly any growth during the search.
    m->maxGrowth = 1.0 + 0.02 * (seed % 8);
    prepare();
    for (int x = 0; x < m->size; x++) {
      int before = static_cast<int>(m->keys) - m->isolated;
      // The swap count is a global shared by all sifting calls, so each variable starts from 0 and
      // none inherits the swaps of the ones before.
      ddTotalNumberSwapping = 0;
      ASSERT_EQ(kddSiftingVariable(m, x, 0, m->size - 1), 1);
      ASSERT_LE(static_cast<int>(m->keys) - m->isolated, before) << "level " << x;
    }
    finish();
  }
}

// ---------------------------------------------------------------------------
// The driver.

struct HookLog {
  int pre = 0;
  int post = 0;
  int preAnswer = 1;
  int postAnswer = 1;
};
// The hooks are plain functions without access to the fixture, so they reach the running test's
// log through this pointer. They use it unchecked, so it must be set whenever a reordering can
// run.
HookLog* hookLog = nullptr;
int pre_hook(KddManager*, const char*, void*) {
  hookLog->pre++;
  return hookLog->preAnswer;
}
int post_hook(KddManager*, const char*, void*) {
  hookLog->post++;
  return hookLog->postAnswer;
}

class DriverTest : public SiftTest {
 protected:
  void SetUp() override {
    SiftTest::SetUp();
    // Set before the hooks are added, so that the first call already finds a log.
    hookLog = &log;
    Kdd_AddHook(m, pre_hook, KDD_PRE_REORDERING_HOOK);
    Kdd_AddHook(m, post_hook, KDD_POST_REORDERING_HOOK);
  }
  void TearDown() override {
    // The hooks stay registered, so no reordering may start after this line.
    hookLog = nullptr;
    SiftTest::TearDown();
  }
  HookLog log;
};

TEST_F(DriverTest, NothingToDoRunsNoHook) {
  sum_of_pairs(pairs());
  struct Row {
    int method, minsize, autoMethod;
  };
  // Three ways to have nothing to do: method 1 asks for no reordering, method 0 takes the
  // automatic method, which is 1 here, and the last row sets a minimum size far above the table's.
  for (Row r : {Row{1, 0, 4}, Row{0, 0, 1}, Row{4, 1 << 30, 4}}) {
    m->autoMethod = r.autoMethod;
    EXPECT_EQ(Kdd_ReduceHeap(m, r.method, r.minsize), 1);
  }
  EXPECT_EQ(log.pre, 0);
  EXPECT_EQ(log.post, 0);
  EXPECT_EQ(Kdd_ReadReorderings(m), 0);
}

TEST_F(DriverTest, VetoingPreHookStopsBeforeAnyChange) {
  sum_of_pairs(pairs());
  auto start = order();
  log.preAnswer = 0;
  EXPECT_EQ(Kdd_ReduceHeap(m, 4, 0), 0);
  EXPECT_EQ(order(), start);
  // The attempt is counted even though the hook stopped it, while the reordered flag stays 0
  // because no order changed.
  EXPECT_EQ(Kdd_ReadReorderings(m), 1);
  EXPECT_EQ(log.post, 0);
  EXPECT_EQ(m->reordered, 0);
}

TEST_F(DriverTest, FailingPostHookLeavesTheReorderingDone) {
  sum_of_pairs(pairs());
  log.postAnswer = 0;
  // The post hook runs when the new order is already in place, so its 0 does not turn the result
  // into a failure. The interaction matrix must be gone by then too.
  EXPECT_EQ(Kdd_ReduceHeap(m, 4, 0), 1);
  EXPECT_EQ(m->reordered, 1);
  EXPECT_EQ(log.post, 1);
  EXPECT_EQ(m->interact, nullptr);
}

TEST_F(DriverTest, TriggerRisesByTwentyAfterTwentyReorderings) {
  sum_of_pairs(pairs());
  for (int i = 0; i < 19; i++) ASSERT_EQ(Kdd_ReduceHeap(m, 4, 0), 1);
  unsigned ck = m->constants.keys;
  // The trigger is twice the number of non-constant keys plus one, with the constants added back
  // undoubled. With 100 keys, 2 of them constants, it would be 2 * 99 + 2 = 200.
  EXPECT_EQ(Kdd_ReadNextReordering(m), 2 * (m->keys - ck + 1) + ck);
  // A trigger far above what the formula gives for this small table: the twentieth reordering must
  // not lower it to the computed value but add 20 to it.
  Kdd_SetNextReordering(m, 1u << 20);
  ASSERT_EQ(Kdd_ReduceHeap(m, 4, 0), 1);
  EXPECT_EQ(Kdd_ReadNextReordering(m), (1u << 20) + 20);
}

TEST_F(DriverTest, AlternateGrowthOnlyForCycleReorderings) {
  sum_of_pairs(pairs());
  Kdd_SetReorderingCycle(m, 3);
  double growth = Kdd_ReadMaxGrowth(m);
  // Four runs with a cycle of 3 include one that falls on the cycle, and the usual growth limit
  // must be back in place afterwards.
  for (int i = 0; i < 4; i++) ASSERT_EQ(Kdd_ReduceHeap(m, 4, 0), 1);
  EXPECT_EQ(Kdd_ReadMaxGrowth(m), growth);
}

TEST_F(DriverTest, ConvergingSiftingReport) {
  sum_of_pairs(pairs());
  FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  FILE* saved = Kdd_ReadStdout(m);
  Kdd_SetStdout(m, out);
  Kdd_EnableReorderingReporting(m);
  ASSERT_EQ(Kdd_ReduceHeap(m, 5, 0), 1);
  Kdd_DisableReorderingReporting(m);
  // The stream is handed back before the temporary file is closed below, so the manager never
  // keeps a closed one.
  Kdd_SetStdout(m, saved);
  std::rewind(out);
  char line[256];
  ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
  // MatchesRegex needs the whole line to match, including the newline, so extra text before or
  // after the report fails the test.
  EXPECT_THAT(std::string(line), ::testing::MatchesRegex("BDD reordering with converging sifting: from [0-9]+ to "
                                                         "\\.\\.\\. [0-9]+ nodes in [0-9.e-]+ sec\n"));
  std::fclose(out);
}

TEST_F(DriverTest, UnknownGroupCheckFailsGroupSifting) {
  sum_of_pairs(pairs());
  FILE* err = std::tmpfile();
  FILE* saved = Kdd_ReadStderr(m);
  Kdd_SetStderr(m, err);
  // The setter accepts the value 3, and the refusal comes only when group sifting needs the check.
  // It must come before any variable has moved, as the order test below shows.
  ASSERT_EQ(Kdd_SetGroupcheck(m, 3), 1);
  auto start = order();
  EXPECT_EQ(Kdd_ReduceHeap(m, 14, 0), 0);
  EXPECT_EQ(Kdd_ReduceHeap(m, 15, 0), 0);
  EXPECT_EQ(order(), start);
  Kdd_SetStderr(m, saved);
  std::rewind(err);
  char line[128];
  ASSERT_NE(std::fgets(line, sizeof line, err), nullptr);
  EXPECT_STREQ(line, "Unknown group ckecking method\n");
  std::fclose(err);
  Kdd_SetGroupcheck(m, 7);
}

TEST_F(SiftTest, AutomaticReorderingDuringOperations) {
  Kdd_AutodynEnable(m, 4);
  // A low trigger makes reordering start in the middle of building the sum, so operations must
  // cope with levels that change under them.
  Kdd_SetNextReordering(m, 64);
  KddNode* f = sum_of_pairs(pairs());
  Kdd_AutodynDisable(m);
  EXPECT_GT(Kdd_ReadReorderings(m), 0);
  std::vector<int> a(16);
  // Steps of 37 visit 1772 of the 65536 assignments. As 37 is odd, the low bits vary too, so every
  // variable is seen as both 0 and 1.
  for (unsigned bits = 0; bits < (1u << 16); bits += 37) {
    bool want = false;
    for (int i = 0; i < 16; i++) a[i] = (bits >> i) & 1;
    for (int i = 0; i < 8; i++) want = want || (a[i] && a[i + 8]);
    ASSERT_EQ(eval(m, f, a), want) << bits;
  }
  EXPECT_EQ(table_problems(m), "");
}

// The automatic trigger over many variables: diagrams of a few nodes per
// variable start no sifting pass unless the client set the trigger itself;
// larger ones still do, and every function survives.
class WideTriggerTest : public ReorderTest {
 protected:
  int nvars() const override { return 400; }
  std::vector<std::pair<int, int>> pairs(int k) {
    std::vector<std::pair<int, int>> p;
    for (int i = 0; i < k; i++) p.push_back({i, i + k});
    return p;
  }
};

TEST_F(WideTriggerTest, FirstReorderingWaitsForNodesPerVariable) {
  struct Row {
    int k;
    unsigned trigger;  // 0: the default
    bool reorders;
  };
  // By the count 2 * (2^k - 1), 11 pairs need 4094 decision nodes and 14 pairs need 32766. The
  // default waits for 32 * 400 = 12800, so only the larger sum passes it; with the trigger set to
  // 4004 the small one does as well.
  for (const Row& r : {Row{11, 0, false}, Row{11, 4004, true}, Row{14, 0, true}}) {
    SCOPED_TRACE(r.k);
    SCOPED_TRACE(r.trigger);
    // Premise: the unreordered sum passes the package's fixed first trigger
    // and, for the small sum, stays below 32 nodes per variable.
    auto fresh = [&] {
      // The held functions belong to the old manager and have to be released before it is closed.
      // The new one starts with no reorderings counted and the default trigger.
      for (KddNode* h : held) Kdd_RecursiveDeref(m, h);
      held.clear();
      Kdd_Quit(m);
      m = make_manager(nvars());
    };
    fresh();
    ASSERT_NE(m, nullptr);
    (void)sum_of_pairs(pairs(r.k));
    const int size = live();
    EXPECT_GT(size, 4004);
    // The upper bound is checked for the small sum alone; the larger one is meant to exceed it.
    EXPECT_TRUE(r.k != 11 || size < 32 * nvars()) << size;
    fresh();
    ASSERT_NE(m, nullptr);
    Kdd_AutodynEnable(m, 4);
    if (r.trigger != 0) Kdd_SetNextReordering(m, r.trigger);
    KddNode* f = sum_of_pairs(pairs(r.k));
    Kdd_AutodynDisable(m);
    EXPECT_EQ(Kdd_ReadReorderings(m) > 0, r.reorders);
    std::mt19937 rng(7);
    std::vector<int> a(static_cast<size_t>(nvars()), 0);
    for (int n = 0; n < 2000; n++) {
      // Only the first 2k variables occur in the sum; the rest of the 400 keep the value 0.
      for (int i = 0; i < 2 * r.k; i++) a[i] = static_cast<int>(rng() & 1);
      bool want = false;
      for (int i = 0; i < r.k; i++) want = want || (a[i] && a[i + r.k]);
      ASSERT_EQ(eval(m, f, a), want);
    }
    EXPECT_EQ(table_problems(m), "");
  }
}

TEST_F(SwapTest, SymmetryProfileWithoutGroups) {
  FILE* out = std::tmpfile();
  FILE* saved = Kdd_ReadStdout(m);
  Kdd_SetStdout(m, out);
  // A level whose next link points to itself is a group of its own, so the first profile reports
  // no groups.
  for (int i = 0; i < m->size; i++) m->subtables[i].next = static_cast<unsigned>(i);
  Kdd_SymmProfile(m, 0, m->size - 1);
  m->subtables[2].next = 3;
  // The links of a group form a ring: 2 leads to 3 and 3 back to 2, which the second profile
  // prints as one group of two.
  m->subtables[3].next = 2;
  Kdd_SymmProfile(m, 0, m->size - 1);
  Kdd_SetStdout(m, saved);
  std::rewind(out);
  std::string text;
  char buf[256];
  while (std::fgets(buf, sizeof buf, out) != nullptr) text += buf;
  std::fclose(out);
  EXPECT_EQ(text,
            "Total Symmetric = 0\nTotal Groups = 0\n"
            "Group:  2  3\nTotal Symmetric = 2\nTotal Groups = 1\n");
}

TEST_F(DriverTest, InvalidMethodFails) {
  sum_of_pairs(pairs());
  auto start = order();
  // Values on both sides of the valid range: -1 lies just below it and 22 just above method 21.
  for (int method : {-1, 22, 1000}) EXPECT_EQ(Kdd_ReduceHeap(m, method, 0), 0) << method;
  EXPECT_EQ(order(), start);
}

// ---------------------------------------------------------------------------
// Shuffle and groups.

TEST_F(SiftTest, ShuffleInstallsPermutationAndRefusesOthers) {
  KddNode* f = sum_of_pairs(pairs());
  auto before = truth(m, f, 16);
  int rev[16];
  for (int i = 0; i < 16; i++) rev[i] = 15 - i;
  ASSERT_EQ(Kdd_ShuffleHeap(m, rev), 1);
  // The array given to the shuffle names the variable wanted at each level, the same direction as
  // Kdd_ReadInvPerm.
  for (int l = 0; l < 16; l++) EXPECT_EQ(Kdd_ReadInvPerm(m, l), 15 - l);
  EXPECT_EQ(truth(m, f, 16), before);
  EXPECT_EQ(table_problems(m), "");
  auto start = order();
  int dup[16], range[16];
  for (int i = 0; i < 16; i++) dup[i] = range[i] = i;
  // Index 4 now appears twice and 3 not at all. The other array holds 16, one past the last index.
  // Both must be refused before the first swap.
  dup[3] = 4;
  range[15] = 16;
  EXPECT_EQ(Kdd_ShuffleHeap(m, dup), 0);
  EXPECT_EQ(Kdd_ShuffleHeap(m, range), 0);
  EXPECT_EQ(order(), start);
}

// Variables no node links move by their tables alone: the nodes stay where
// they are (dead ones too, no collection), and the order and every function
// are as the full shuffle leaves them. A dead node linking two variables
// forbids it: that pair is swapped node by node, and the node, made again,
// is a sound node of the new order.
TEST_F(SiftTest, ShuffleOfUnlinkedVariablesMovesOnlyTables) {
  KddNode* f = sum_of_pairs({{0, 1}, {2, 3}, {1, 2}});
  KddNode* g = keep(Kdd_bddXor(m, var(4), var(6)));
  auto tf = truth(m, f, 16), tg = truth(m, g, 16);
  // A dead node over 8 and 9 (8 above 9).
  KddNode* dead = Kdd_bddAnd(m, var(8), var(9));
  // Taking a reference and dropping it again leaves the node dead but still in its table, where it
  // goes on linking 8 and 9.
  Kdd_Ref(dead);
  Kdd_RecursiveDeref(m, dead);
  ASSERT_GT(m->dead, 0u);
  auto nodes = node_snapshot(m);
  const unsigned dead_before = m->dead;
  const int gcs = Kdd_ReadGarbageCollections(m);
  // The unused variables 10..15 go between the used ones, and 5 and 7 (no
  // node) above 4 and 6.
  int perm[16] = {10, 0, 11, 1, 12, 2, 13, 3, 5, 7, 14, 4, 6, 15, 8, 9};
  // In the wanted order each linked set keeps its inner order: 0, 1, 2, 3, then 4 above 6, then 8
  // above 9. Only variables without a common node pass each other, so no node has to change.
  ASSERT_EQ(Kdd_ShuffleHeap(m, perm), 1);
  for (int l = 0; l < 16; l++) EXPECT_EQ(Kdd_ReadInvPerm(m, l), perm[l]) << l;
  EXPECT_EQ(node_snapshot(m), nodes);
  EXPECT_EQ(m->dead, dead_before);
  EXPECT_EQ(Kdd_ReadGarbageCollections(m), gcs);
  EXPECT_EQ(table_problems(m), "");
  EXPECT_EQ(Kdd_DebugCheck(m), 0);
  EXPECT_EQ(truth(m, f, 16), tf);
  EXPECT_EQ(truth(m, g, 16), tg);
  // Building the sum again must return the very same node, which shows that lookups still work in
  // the moved tables.
  EXPECT_EQ(f, sum_of_pairs({{0, 1}, {2, 3}, {1, 2}}));

  // 9 above 8: the dead node links them.
  std::swap(perm[14], perm[15]);
  ASSERT_EQ(Kdd_ShuffleHeap(m, perm), 1);
  for (int l = 0; l < 16; l++) EXPECT_EQ(Kdd_ReadInvPerm(m, l), perm[l]) << l;
  EXPECT_EQ(table_problems(m), "");
  EXPECT_EQ(Kdd_DebugCheck(m), 0);
  KddNode* again = keep(Kdd_bddAnd(m, var(8), var(9)));
  // With 9 above 8 the top node of the product is labelled 9; a node left over from the old order
  // would carry 8.
  EXPECT_EQ(static_cast<int>(Kdd_Regular(again)->index), 9);
  EXPECT_EQ(table_problems(m), "");
  EXPECT_EQ(truth(m, f, 16), tf);
  EXPECT_EQ(truth(m, g, 16), tg);
}

TEST_F(SiftTest, FixedGroupMovesAsBlock) {
  KddNode* f = sum_of_pairs(pairs());
  // Indices 0..3 at levels 0..3, kept in this order.
  ASSERT_NE(Kdd_MakeTreeNode(m, 0, 4, MTR_FIXED), nullptr);
  for (int method : {4, 14, 2, 10}) {
    SCOPED_TRACE(method);
    ASSERT_EQ(Kdd_ReduceHeap(m, method, 0), 1);
    int l = Kdd_ReadPerm(m, 0);
    for (int i = 1; i < 4; i++) EXPECT_EQ(Kdd_ReadPerm(m, i), l + i);
    // The group's low field holds a level, not an index, so it has to follow the block when it
    // moves.
    EXPECT_EQ(Kdd_ReadTree(m)->child->low, static_cast<unsigned>(l));
  }
  KddNode* rebuilt = sum_of_pairs(pairs());
  EXPECT_EQ(rebuilt, f);
  // A permutation moving index 0 away from its group is refused.
  int perm[16];
  for (int i = 0; i < 16; i++) perm[i] = Kdd_ReadInvPerm(m, i);
  int l0 = Kdd_ReadPerm(m, 0);
  // Picks a level outside the block in either case: 15 when the block starts at the top, otherwise
  // 0, which lies above it. The exchange then tears index 0 from its group.
  int other = l0 == 0 ? 15 : 0;
  std::swap(perm[l0], perm[other]);
  auto start = order();
  EXPECT_EQ(Kdd_ShuffleHeap(m, perm), 0);
  EXPECT_EQ(order(), start);
}

// ---------------------------------------------------------------------------
// Window methods.

TEST_F(SwapTest, WindowOnOneLevelIsNoFailure) {
  keep(Kdd_bddAnd(m, var(0), var(1)));
  prepare();
  auto start = order();
  for (int method = 8; method <= 13; method++) EXPECT_EQ(kddWindowReorder(m, 3, 3, method), 1) << method;
  // The window methods are 8 to 13, so 7 and 14 are the nearest values that must be refused.
  EXPECT_EQ(kddWindowReorder(m, 0, 3, 7), 0);
  EXPECT_EQ(kddWindowReorder(m, 0, 3, 14), 0);
  EXPECT_EQ(order(), start);
  finish();
}

TEST_F(SwapTest, WindowTiesKeepTheStartingArrangement) {
  // Independent variables: every arrangement has the same size.
  keep(Kdd_bddAnd(m, var(0), var(0)));
  prepare();
  auto start = order();
  for (int method = 8; method <= 13; method++) {
    // All arrangements tie here, so a window may keep a new one only if it is strictly smaller;
    // otherwise the order would drift.
    ASSERT_EQ(kddWindowReorder(m, 0, 7, method), 1) << method;
    EXPECT_EQ(order(), start) << method;
  }
  finish();
}

TEST_F(SwapTest, FourWindowFindsTheBestArrangement) {
  // Pairs (0,3) and (1,2) at levels 0..3: the best 4-window arrangement
  // puts each pair side by side.
  KddNode* f = sum_of_pairs({{0, 2}, {1, 3}});
  auto before = truth(m, f, 8);
  prepare();
  // Partners start two levels apart, which takes 6 decision nodes, while placing them side by side
  // takes 4. The window covers all four levels and can therefore reach that order in one go.
  ASSERT_EQ(kddWindowReorder(m, 0, 3, 10), 1);
  finish();
  int a = Kdd_ReadPerm(m, 0), b = Kdd_ReadPerm(m, 2);
  EXPECT_EQ(std::abs(a - b), 1);
  EXPECT_EQ(truth(m, f, 8), before);
}

// ---------------------------------------------------------------------------
// Random functions under every method.

class RandomReorderTest : public ReorderTest {
 protected:
  int nvars() const override { return 12; }
  void TearDown() override {
    // With checkRefs off the base tear-down is skipped, and the functions are released and the
    // manager closed right here.
    if (!checkRefs) {
      for (KddNode* r : held) Kdd_RecursiveDeref(m, r);
      held.clear();
      Kdd_Quit(m);
      return;
    }
    ReorderTest::TearDown();
  }
  // Products of sums of random literals, combined by and or xor.
  void make_functions(std::mt19937& gen) {
    const int n = nvars();
    for (int k = 0; k < 6; k++) {
      KddNode* f = Kdd_ReadTrue(m);
      Kdd_Ref(f);
      for (int c = 0; c < 5; c++) {
        KddNode* clause = Kdd_ReadLogicFalse(m);
        Kdd_Ref(clause);
        for (int l = 0; l < 3; l++) {
          KddNode* lit = Kdd_NotCond(var(int(gen() % n)), gen() % 2);
          KddNode* t = Kdd_bddOr(m, clause, lit);
          // The result is referenced before its operand is released, because the two may share
          // nodes that would otherwise die in between. The same order is kept for f further down.
          Kdd_Ref(t);
          Kdd_IterDerefBdd(m, clause);
          clause = t;
        }
        // Two draws in three combine by and, the third by xor.
        KddNode* t = gen() % 3 ? Kdd_bddAnd(m, f, clause) : Kdd_bddXor(m, f, clause);
        Kdd_Ref(t);
        Kdd_IterDerefBdd(m, clause);
        Kdd_IterDerefBdd(m, f);
        f = t;
      }
      held.push_back(f);
      // Entry k of tables and counts describes held[k], recorded before any reordering, so later
      // comparisons do not depend on the variable order.
      tables.push_back(truth(m, f, n));
      counts.push_back(Kdd_CountMinterm(m, f, n));
    }
  }
  std::vector<std::vector<bool>> tables;
  std::vector<double> counts;
  bool checkRefs = true;
};

TEST_F(RandomReorderTest, EveryMethodKeepsFunctionsAndTable) {
  std::mt19937 gen(12345);
  const int n = nvars();
  make_functions(gen);
  // Methods 18 and 19 are left out because they change the functions themselves; the next test
  // covers them.
  const std::vector<int> methods = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 20, 21};
  Kdd_Srandom(99);
  for (int round = 0; round < 2; round++) {
    for (int method : methods) {
      SCOPED_TRACE(method);
      ASSERT_EQ(Kdd_ReduceHeap(m, method, 0), 1);
      ASSERT_EQ(table_problems(m), "");
      ASSERT_EQ(Kdd_DebugCheck(m), 0);
      for (size_t k = 0; k < held.size(); k++) ASSERT_EQ(truth(m, held[k], n), tables[k]);
    }
    int perm[12];
    for (int i = 0; i < n; i++) perm[i] = i;
    // The shuffle gives the second round a new random start, so the methods do not just begin from
    // the order the last one left.
    std::shuffle(perm, perm + n, gen);
    ASSERT_EQ(Kdd_ShuffleHeap(m, perm), 1);
    ASSERT_EQ(table_problems(m), "");
    for (size_t k = 0; k < held.size(); k++) ASSERT_EQ(truth(m, held[k], n), tables[k]);
  }
}

TEST_F(RandomReorderTest, LinearSiftingKeepsCountsAndTable) {
  // Linear sifting re-encodes the variables: the functions change by an
  // invertible affine map of the inputs, which keeps minterm counts.
  checkRefs = false;
  std::mt19937 gen(777);
  const int n = nvars();
  make_functions(gen);
  // Method 4 in the middle checks that plain sifting also works on variables already re-encoded,
  // and the last 18 that linear sifting can follow it.
  for (int method : {18, 19, 4, 18}) {
    SCOPED_TRACE(method);
    ASSERT_EQ(Kdd_ReduceHeap(m, method, 0), 1);
    ASSERT_EQ(table_problems(m), "");
    // Exact comparison of doubles is sound here: a count over 12 variables is a whole number of at
    // most 4096.
    for (size_t k = 0; k < held.size(); k++) ASSERT_EQ(Kdd_CountMinterm(m, held[k], n), counts[k]);
  }
}

}  // namespace
