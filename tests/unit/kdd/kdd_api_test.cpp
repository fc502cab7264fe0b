// Parameters, statistics, hooks, the report header and the computed table.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "kdd_test_util.h"

using namespace kddtest;

namespace {

class KddApi : public KddTest {};

std::string capture(const std::function<void(FILE*)>& write) {
  char* buf = nullptr;
  size_t len = 0;
  FILE* fp = open_memstream(&buf, &len);
  write(fp);
  std::fclose(fp);
  std::string s(buf, len);
  std::free(buf);
  return s;
}

TEST_F(KddApi, MinHitRoundTripsAndRefusesOneHundredPercent) {
  const std::pair<unsigned, unsigned> cases[] = {{0, 0}, {30, 30}, {50, 50}, {99, 99}};
  for (auto [set, read] : cases) {
    EXPECT_EQ(Kdd_SetMinHit(m, set), 1);
    EXPECT_EQ(Kdd_ReadMinHit(m), read);
  }
  EXPECT_EQ(Kdd_SetMinHit(m, 100), 0);
  EXPECT_EQ(Kdd_SetMinHit(m, 1000), 0);
  EXPECT_EQ(Kdd_ReadMinHit(m), 99u);
}

TEST_F(KddApi, SettersRefuseValuesWithoutMeaning) {
  struct Row {
    const char* name;
    std::function<int()> set;
  };
  const Row refused[] = {
      {"sift max var", [&] { return Kdd_SetSiftMaxVar(m, -1); }},
      {"sift max swap", [&] { return Kdd_SetSiftMaxSwap(m, -5); }},
      {"max growth", [&] { return Kdd_SetMaxGrowth(m, 0.5); }},
      {"max growth NaN", [&] { return Kdd_SetMaxGrowth(m, std::nan("")); }},
      {"alternate growth", [&] { return Kdd_SetMaxGrowthAlternate(m, -2.0); }},
      {"cycle", [&] { return Kdd_SetReorderingCycle(m, -1); }},
      {"group check", [&] { return Kdd_SetGroupcheck(m, 42); }},
      {"population", [&] { return Kdd_SetPopulationSize(m, -3); }},
      {"crossovers", [&] { return Kdd_SetNumberXovers(m, -3); }},
      {"reordering method", [&] { return Kdd_AutodynEnable(m, 22); }},
      {"stdout", [&] { return Kdd_SetStdout(m, nullptr); }},
  };
  for (const Row& r : refused) EXPECT_EQ(r.set(), 0) << r.name;
  EXPECT_EQ(Kdd_ReadSiftMaxVar(m), 1000);
  EXPECT_EQ(Kdd_ReadSiftMaxSwap(m), 2000000);
  EXPECT_EQ(Kdd_ReadMaxGrowth(m), 1.2);
  EXPECT_EQ(Kdd_ReadMaxGrowthAlternate(m), 2.4);
  EXPECT_EQ(Kdd_ReadGroupcheck(m), 7);
  EXPECT_EQ(Kdd_ReorderingStatus(m, nullptr), 0);
  EXPECT_EQ(Kdd_ReadStdout(m), stdout);
  EXPECT_EQ(Kdd_SetMaxGrowth(m, 1.5), 1);
  EXPECT_EQ(Kdd_ReadMaxGrowth(m), 1.5);
  Kdd_SetLooseUpTo(m, 0);
  EXPECT_EQ(Kdd_ReadLooseUpTo(m), static_cast<unsigned>(kddGetSoftDataLimit() / 160));
}

TEST_F(KddApi, AutodynEnableKeepsMethodAndCutsTheDeathRow) {
  int method = -1;
  EXPECT_EQ(Kdd_AutodynEnable(m, 0), 1);
  EXPECT_EQ(Kdd_ReorderingStatus(m, &method), 1);
  EXPECT_EQ(method, 4);
  EXPECT_EQ(m->deathRowDepth, 1);
  EXPECT_EQ(Kdd_AutodynEnable(m, 6), 1);
  Kdd_ReorderingStatus(m, &method);
  EXPECT_EQ(method, 6);
  Kdd_AutodynDisable(m);
  EXPECT_EQ(Kdd_ReorderingStatus(m, &method), 0);
  EXPECT_EQ(m->deathRowDepth, 1);
  EXPECT_EQ(Kdd_DeadAreCounted(m), 0);
  Kdd_TurnOnCountDead(m);
  EXPECT_EQ(Kdd_DeadAreCounted(m), 1);
}

TEST_F(KddApi, PrintInfoHeader) {
  std::string out = capture([&](FILE* fp) { EXPECT_EQ(Kdd_PrintInfo(m, fp), 1); });
  const char* expected =
      "**** KDD modifiable parameters ****\n"
      "Hard limit for cache size: ";
  EXPECT_EQ(out.rfind(expected, 0), 0u) << out;
  for (const char* line : {"\nCache hit threshold for resizing: 30%\n", "\nGarbage collection enabled: yes\n",
                           "\nDynamic reordering of BDDs enabled: no\n", "\nDefault BDD reordering method: 4\n",
                           "\nNext reordering threshold: 4004\n", "\n**** KDD non-modifiable parameters ****\n",
                           "\nNumber of BDD variables: 6\n", "\nCache used slots = ",
                           "\nReorderings so far: 0\n"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(out.substr(out.size() - std::string("Time for reordering: 0.00 sec\n").size()),
            "Time for reordering: 0.00 sec\n");
}

TEST_F(KddApi, ReorderingReportHooks) {
  EXPECT_EQ(Kdd_ReorderingReporting(m), 0);
  EXPECT_EQ(Kdd_EnableReorderingReporting(m), 1);
  EXPECT_EQ(Kdd_EnableReorderingReporting(m), 1) << "already there counts";
  EXPECT_EQ(Kdd_ReorderingReporting(m), 1);
  char* buf = nullptr;
  size_t len = 0;
  FILE* fp = open_memstream(&buf, &len);
  Kdd_SetStdout(m, fp);
  EXPECT_EQ(Kdd_StdPreReordHook(m, "BDD", reinterpret_cast<void*>(intptr_t(5))), 1);
  EXPECT_EQ(Kdd_StdPostReordHook(m, "BDD", reinterpret_cast<void*>(intptr_t(kddCpuTime()))), 1);
  EXPECT_EQ(Kdd_StdPreReordHook(m, "ZDD", reinterpret_cast<void*>(intptr_t(1))), 0);
  std::fclose(fp);
  Kdd_SetStdout(m, stdout);
  std::string s(buf, len);
  std::free(buf);
  long count = Kdd_ReadNodeCount(m);
  std::string head = "BDD reordering with converging sifting: from " + std::to_string(count) + " to ... " +
                     std::to_string(count) + " nodes in ";
  EXPECT_EQ(s.rfind(head, 0), 0u) << s;
  EXPECT_NE(s.find(" sec\nZDD reordering with "), std::string::npos) << s;
  EXPECT_EQ(Kdd_DisableReorderingReporting(m), 1);
  EXPECT_EQ(Kdd_DisableReorderingReporting(m), 0);
}

// Counts of a fixed workload over six variables in the order x0..x5:
// a = x0 x1, b = x2 x3, c = x4 x5, d = a + b, f = d + c. Each conjunction
// makes one node; d two (at x0 and x1), f four (at x0..x3, reusing c).
TEST_F(KddApi, NodeCounts) {
  // Four leaves and six projection functions; the count leaves out FALSE
  // and the projection functions nothing else references.
  EXPECT_EQ(Kdd_ReadKeys(m), 10u);
  EXPECT_EQ(Kdd_ReadNodeCount(m), 3);
  EXPECT_EQ(Kdd_ReadPeakNodeCount(m), 1022);
  KddNode* a = keep(Kdd_bddAnd(m, var(0), var(1)));
  KddNode* b = keep(Kdd_bddAnd(m, var(2), var(3)));
  KddNode* c = keep(Kdd_bddAnd(m, var(4), var(5)));
  KddNode* d = keep(Kdd_bddOr(m, a, b));
  KddNode* f = keep(Kdd_bddOr(m, d, c));
  EXPECT_EQ(Kdd_DagSize(f), 7);
  EXPECT_EQ(Kdd_ReadKeys(m), 19u);
  EXPECT_EQ(Kdd_ReadDead(m), 0u);
  // x1, x3 and x5 are now children of other nodes.
  EXPECT_EQ(Kdd_ReadNodeCount(m), 15);
  EXPECT_EQ(Kdd_ReadPeakLiveNodeCount(m), 19);
  // Releasing a, b and d kills their four nodes (c lives on inside f).
  for (KddNode* g : {a, b, d}) {
    Kdd_RecursiveDeref(m, g);
    held.erase(std::find(held.begin(), held.end(), g));
  }
  EXPECT_EQ(Kdd_ReadDead(m), 4u);
  EXPECT_EQ(Kdd_ReadNodeCount(m), 9);
  EXPECT_EQ(Kdd_ReadPeakLiveNodeCount(m), 19);
  EXPECT_EQ(kddGarbageCollect(m, 1), 4);
  EXPECT_EQ(Kdd_ReadKeys(m), 15u);
  EXPECT_EQ(Kdd_ReadGarbageCollections(m), 1);
  EXPECT_EQ(Kdd_ReadPeakNodeCount(m), 1022);

  // Bucket use, counted here over the tables.
  unsigned used = 0;
  double expected = 0;
  auto add = [&](const KddSubtable& t, const KddNode* empty) {
    for (unsigned j = 0; j < t.slots; j++) used += t.buckets[j] != empty;
    expected += t.slots * std::exp(-static_cast<double>(t.keys) / t.slots);
  };
  for (int l = 0; l < m->size; l++) add(m->subtables[l], &m->sentinel);
  add(m->constants, nullptr);
  EXPECT_EQ(Kdd_ReadSlots(m), 7u * 256u);
  EXPECT_DOUBLE_EQ(Kdd_ReadUsedSlots(m), used / (7.0 * 256));
  EXPECT_DOUBLE_EQ(Kdd_ExpectedUsedSlots(m), 1 - expected / (7.0 * 256));
  EXPECT_EQ(Kdd_ReadRecursiveCalls(m), -1.0);
}

TEST_F(KddApi, ComputedTableKeys) {
  KddNode* f = var(0);
  KddNode* g = var(1);
  KddNode* h = var(2);
  KddNode* r1 = keep(Kdd_bddAnd(m, f, g));
  KddNode* r2 = keep(Kdd_bddOr(m, f, h));
  kddCacheInsert(m, KDD_BDD_ITE_TAG, f, g, h, r1);
  EXPECT_EQ(kddCacheLookup(m, KDD_BDD_ITE_TAG, f, g, h), r1);
  EXPECT_EQ(kddCacheLookup(m, KDD_BDD_AND_ABSTRACT_TAG, f, g, h), nullptr);
  kddCacheInsert(m, KDD_BDD_AND_ABSTRACT_TAG, f, g, h, r2);
  EXPECT_EQ(kddCacheLookup(m, KDD_BDD_AND_ABSTRACT_TAG, f, g, h), r2);
  int id1 = 0, id2 = 0;
  kddCacheInsert2(m, &id1, f, g, r1);
  EXPECT_EQ(kddCacheLookup2(m, &id1, f, g), r1);
  EXPECT_EQ(kddCacheLookup2(m, &id2, f, g), nullptr);
  kddCacheInsert1(m, &id2, h, Kdd_Not(r2));
  EXPECT_EQ(kddCacheLookup1(m, &id2, h), Kdd_Not(r2));
  kddCacheFlush(m);
  EXPECT_EQ(kddCacheLookup1(m, &id2, h), nullptr);
}

TEST_F(KddApi, LookupRevivesADeadResult) {
  KddNode* x = var(3);
  KddNode* y = var(4);
  KddNode* r = Kdd_bddAnd(m, x, y);
  Kdd_Ref(r);
  int id = 0;
  kddCacheInsert2(m, &id, x, y, r);
  Kdd_RecursiveDeref(m, r);
  unsigned dead = m->dead;
  ASSERT_EQ(dead, 1u);
  KddNode* hit = kddCacheLookup2(m, &id, x, y);
  EXPECT_EQ(hit, r);
  EXPECT_EQ(r->ref, 0u);
  EXPECT_EQ(m->dead, 0u);
  keep(hit);
  // A collection drops entries whose nodes died.
  KddNode* s = Kdd_bddXor(m, x, y);
  Kdd_Ref(s);
  kddCacheInsert2(m, &id, y, x, s);
  Kdd_RecursiveDeref(m, s);
  kddGarbageCollect(m, 1);
  EXPECT_EQ(kddCacheLookup2(m, &id, y, x), nullptr);
}

TEST(KddCache, GrowsOnHitsAndStopsAfterAFailedDoubling) {
  KddManager* m = make_manager(4, 1 << 24, 256, 64);
  ASSERT_NE(m, nullptr);
  unsigned slots = m->cacheSlots;
  // Entries holding data, and entries with any operand set.
  auto used = [&](bool operands) {
    unsigned n = 0;
    for (unsigned i = 0; i < m->cacheSlots; i++) {
      const KddCacheEntry& e = m->cache[i];
      n += operands ? (e.f != 0 || e.g != 0 || e.h != 0) : e.data != nullptr;
    }
    return n;
  };
  EXPECT_EQ(used(false), 0u) << "a new table is empty";
  EXPECT_EQ(used(true), 0u);
  Kdd_SetMinHit(m, 50);
  m->cacheSlack = 1 << 20;  // room to grow
  KddNode* x = Kdd_bddIthVar(m, 0);
  KddNode* y = Kdd_bddIthVar(m, 1);
  int id = 0;
  kddCacheInsert2(m, &id, x, y, x);
  // Misses alone never grow the table.
  for (int i = 0; i < 1000; i++) EXPECT_EQ(kddCacheLookup2(m, &id, y, x), nullptr);
  EXPECT_EQ(m->cacheSlots, slots);
  // At a rate of one half, the hit that passes the misses (the seeded ones
  // and those above) doubles the table.
  int64_t misses = m->cacheMisses;
  int64_t hits = 0;
  while (m->cacheSlots == slots && hits < 100000) {
    EXPECT_EQ(kddCacheLookup2(m, &id, x, y), x);
    hits++;
  }
  EXPECT_EQ(m->cacheSlots, 2 * slots);
  EXPECT_EQ(hits, misses + 1);
  EXPECT_EQ(kddCacheLookup2(m, &id, x, y), x) << "entries survive the doubling";
  EXPECT_EQ(used(false), 1u) << "the doubled table holds the moved entry alone";
  EXPECT_EQ(used(true), 1u);
  unsigned before = m->cacheSlots;
  kddAllocFailCountdown = 1;
  kddCacheResize(m);
  kddAllocFailCountdown = -1;
  EXPECT_EQ(m->cacheSlots, before);
  EXPECT_EQ(Kdd_ReadMaxCache(m), before - 1);
  Kdd_Quit(m);
}

// The first count minterms over x0..x(vars-1), each referenced; fewer when
// a conjunction fails.
std::vector<KddNode*> referenced_minterms(KddManager* m, int count, int vars) {
  std::vector<KddNode*> fun;
  for (int i = 0; i < count; i++) {
    KddNode* f = Kdd_ReadTrue(m);
    Kdd_Ref(f);
    for (int v = 0; v < vars; v++) {
      KddNode* g = Kdd_bddAnd(m, f, Kdd_NotCond(Kdd_bddIthVar(m, v), (i >> v) & 1));
      if (g == nullptr) return fun;
      Kdd_Ref(g);
      Kdd_RecursiveDeref(m, f);
      f = g;
    }
    fun.push_back(f);
  }
  return fun;
}

// Entries filed by every insertion path, some moved by a doubling, then a
// collection after a third of the functions they name died: an entry naming
// a dead node (operand or result) is gone, every other one is still found.
TEST(KddCache, CollectionDropsTheEntriesOfDeadNodesAndKeepsTheRest) {
  KddManager* m = make_manager(8, 0, 256, 4096);
  ASSERT_NE(m, nullptr);
  constexpr int kFuns = 128;
  std::vector<KddNode*> fun = referenced_minterms(m, kFuns, 7);
  ASSERT_EQ(fun.size(), static_cast<std::size_t>(kFuns));
  static int ops[2];
  struct Entry {
    int path;
    int a, b, c;  // operands (c only on the three-operand paths)
    int r;        // the result's function
    KddNode* data;
  };
  std::vector<Entry> entries;
  for (int i = 0; i < 4 * kFuns; i++) {
    int round = i / kFuns;
    int a = i % kFuns, b = (i * 37 + round * 13 + 11) % kFuns, c = (i * 59 + round * 7 + 3) % kFuns;
    Entry e{i % 4, a, b, c, c, nullptr};
    switch (e.path) {
      case 0:
        e.r = (a + 1) % kFuns;
        e.data = fun[e.r];
        kddCacheInsert(m, KDD_BDD_ITE_TAG, fun[a], fun[b], fun[c], e.data);
        break;
      case 1:
        e.data = fun[c];
        kddCacheInsert2(m, &ops[0], fun[a], fun[b], e.data);
        break;
      case 2:
        e.data = Kdd_Not(fun[c]);
        kddCacheInsert2Fast(m, &ops[1], fun[a], fun[b], e.data);
        break;
      default:
        e.r = b;
        e.data = fun[b];
        kddCacheInsertFast(m, KDD_BDD_AND_ABSTRACT_TAG, fun[a], fun[b], fun[c], e.data);
        break;
    }
    entries.push_back(e);
    if (i == 2 * kFuns) kddCacheResize(m);
  }
  m->cacheSlack = -1;  // the look-ups below must not grow the table
  auto lookup = [&](const Entry& e) {
    switch (e.path) {
      case 0: return kddCacheLookup(m, KDD_BDD_ITE_TAG, fun[e.a], fun[e.b], fun[e.c]);
      case 1: return kddCacheLookup2(m, &ops[0], fun[e.a], fun[e.b]);
      case 2: return kddCacheLookup2(m, &ops[1], fun[e.a], fun[e.b]);
      default: return kddCacheLookup(m, KDD_BDD_AND_ABSTRACT_TAG, fun[e.a], fun[e.b], fun[e.c]);
    }
  };
  // Entries overwritten by a later one of the same slot are not expected.
  std::vector<bool> filed;
  int present = 0;
  for (const Entry& e : entries) {
    filed.push_back(lookup(e) == e.data);
    present += filed.back();
  }
  ASSERT_GT(present, 3 * kFuns);
  std::vector<bool> died(kFuns, false);
  for (int i = 0; i < kFuns; i += 3) {
    Kdd_RecursiveDeref(m, fun[i]);
    died[i] = true;
  }
  ASSERT_GT(kddGarbageCollect(m, 1), 0);
  int kept = 0, dropped = 0;
  for (size_t k = 0; k < entries.size(); k++) {
    const Entry& e = entries[k];
    bool dead = died[e.a] || died[e.b] || died[e.r] || ((e.path == 0 || e.path == 3) && died[e.c]);
    if (dead) {
      // The dead functions' records are free now: looked up by those
      // addresses, nothing may be found.
      EXPECT_EQ(lookup(e), nullptr) << "entry " << k << " names a collected node";
      dropped++;
    } else if (filed[k]) {
      EXPECT_EQ(lookup(e), e.data) << "entry " << k << " names live nodes only";
      kept++;
    }
  }
  EXPECT_GT(kept, kFuns / 2);
  EXPECT_GT(dropped, kFuns);
  for (int i = 0; i < kFuns; i++)
    if (!died[i]) Kdd_RecursiveDeref(m, fun[i]);
  EXPECT_EQ(Kdd_CheckZeroRef(m), 0);
  Kdd_Quit(m);
}

// A doubling moves every entry the table holds: an entry's new slot
// extends its old one by a bit, so none displaces another and each one
// found before is found after, with its data.
TEST(KddCache, GrowthKeepsEveryEntry) {
  KddManager* m = make_manager(8, 0, 256, 1024);
  ASSERT_NE(m, nullptr);
  std::vector<KddNode*> fun = referenced_minterms(m, 64, 6);
  ASSERT_EQ(fun.size(), 64u);
  static int op;
  m->cacheSlack = -1;  // only the explicit doubling below
  for (int i = 0; i < 64; i++)
    for (int j = 0; j < 64; j += 3) kddCacheInsert2(m, &op, fun[i], fun[j], fun[(i + j) % 64]);
  std::vector<std::pair<int, int>> found;
  for (int i = 0; i < 64; i++)
    for (int j = 0; j < 64; j += 3)
      if (kddCacheLookup2(m, &op, fun[i], fun[j]) == fun[(i + j) % 64]) found.emplace_back(i, j);
  ASSERT_GT(found.size(), 200u);
  const unsigned before = m->cacheSlots;
  kddCacheResize(m);
  ASSERT_EQ(m->cacheSlots, 2 * before);
  m->cacheSlack = -1;
  for (auto [i, j] : found)
    EXPECT_EQ(kddCacheLookup2(m, &op, fun[i], fun[j]), fun[(i + j) % 64]) << i << " " << j;
  for (KddNode* f : fun) Kdd_RecursiveDeref(m, f);
  Kdd_Quit(m);
}

TEST(KddLocal, HashTableUseCounts) {
  KddManager* m = make_manager(4);
  KddHashTable* t = kddHashTableInit(m, 2, 4);
  ASSERT_NE(t, nullptr);
  KddNode* x = Kdd_bddIthVar(m, 0);
  KddNode* y = Kdd_bddIthVar(m, 1);
  KddNode* v = Kdd_bddAnd(m, x, y);
  Kdd_Ref(v);
  ASSERT_EQ(kddHashTableInsert2(t, x, y, v, 2), 1);
  EXPECT_EQ(v->ref, 2u);
  EXPECT_EQ(kddHashTableLookup2(t, x, y), v);
  EXPECT_EQ(kddHashTableLookup2(t, x, y), v);
  EXPECT_EQ(kddHashTableLookup2(t, x, y), nullptr);
  EXPECT_EQ(v->ref, 1u);
  // Many items in a table of three-edge keys: it grows and finds them all.
  KddHashTable* t3 = kddHashTableInit(m, 3, 2);
  ASSERT_NE(t3, nullptr);
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      KddNode* a = Kdd_bddIthVar(m, i);
      KddNode* b = Kdd_bddIthVar(m, j);
      KddNode* key[3] = {a, b, Kdd_Not(a)};
      ASSERT_EQ(kddHashTableInsert(t3, key, Kdd_ReadTrue(m), 1), 1);
    }
  EXPECT_GT(t3->numBuckets, 2u);
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      KddNode* a = Kdd_bddIthVar(m, i);
      KddNode* key[3] = {a, Kdd_bddIthVar(m, j), Kdd_Not(a)};
      EXPECT_EQ(kddHashTableLookup(t3, key), Kdd_ReadTrue(m)) << i << j;
    }
  kddHashTableQuit(t3);
  kddHashTableQuit(t);
  Kdd_RecursiveDeref(m, v);
  EXPECT_EQ(Kdd_CheckZeroRef(m), 0);
  KddLocalCache* c = kddLocalCacheInit(m, 2, 16, 64);
  ASSERT_NE(c, nullptr);
  KddNode* key[2] = {x, y};
  EXPECT_EQ(kddLocalCacheLookup(c, key), nullptr);
  kddLocalCacheInsert(c, key, x);
  EXPECT_EQ(kddLocalCacheLookup(c, key), x);
  kddLocalCacheClearAll(m);
  EXPECT_EQ(kddLocalCacheLookup(c, key), nullptr);
  kddLocalCacheQuit(c);
  EXPECT_EQ(m->localCaches, nullptr);
  Kdd_Quit(m);
}

}  // namespace
