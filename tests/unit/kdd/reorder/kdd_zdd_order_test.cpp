// ZDD order: swaps and every ZDD reordering method keep every family of
// sets (linear sifting transforms them all by one invertible linear map of
// the memberships), groups move as blocks, symmetric variables are grouped,
// and the alignment follows the BDD order in blocks. Families are built
// here from lists of sets and read back by walking the diagrams.
#include "reorder_util.h"

#include "mtr/mtr.h"

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>
#include <string>

using namespace reordtest;

namespace {

constexpr int NZ = 8;

class ZddOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m = Kdd_Init(2, NZ, 256, 262144, 0, leaf_value(0), leaf_value(1), leaf_value(2), leaf_value(3), nullptr,
                 nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(m, nullptr);
  }
  void TearDown() override {
    for (KddNode* r : held) Kdd_RecursiveDerefZdd(m, r);
    Kdd_Quit(m);
  }
  // Whether the set given by a bit mask over ZDD indices is in the family.
  bool member(KddNode* f, unsigned set) {
    unsigned taken = 0;
    while (!kddIsConstant(f)) {
      unsigned v = kddIndex(f);
      if (set & (1u << v)) {
        taken |= 1u << v;
        f = f->thenChild;
      } else {
        f = f->elseChild;
      }
    }
    return f == m->trueLeaf && taken == set;
  }
  std::vector<bool> family(KddNode* f) {
    std::vector<bool> out;
    for (unsigned s = 0; s < (1u << NZ); s++) out.push_back(member(f, s));
    return out;
  }
  // The family of the given sets, built bottom-up in the current order.
  KddNode* make_family(const std::vector<unsigned>& sets, int level = 0) {
    if (level == m->sizeZ) {
      bool hasEmpty = false;
      for (unsigned s : sets) hasEmpty |= s == 0;
      return hasEmpty ? m->trueLeaf : m->falseLeaf;
    }
    int v = m->invpermZ[level];
    std::vector<unsigned> with, without;
    for (unsigned s : sets) (s & (1u << v) ? with : without).push_back(s & ~(1u << v));
    KddNode* t = make_family(with, level + 1);
    Kdd_Ref(t);
    KddNode* e = make_family(without, level + 1);
    Kdd_Ref(e);
    KddNode* r = t == m->falseLeaf ? e : kddUniqueInterZdd(m, v, t, e);
    Kdd_Ref(r);
    Kdd_RecursiveDerefZdd(m, t);
    Kdd_RecursiveDerefZdd(m, e);
    Kdd_Deref(r);
    return r;
  }
  KddNode* hold(const std::vector<unsigned>& sets) {
    KddNode* f = make_family(sets);
    Kdd_Ref(f);
    held.push_back(f);
    return f;
  }
  std::vector<unsigned> random_sets(std::mt19937& gen, int n) {
    std::vector<unsigned> sets;
    for (int s = 0; s < n; s++) sets.push_back(gen() % (1u << NZ));
    return sets;
  }
  // Problems of the ZDD tables as text (empty when sound): nodes at their
  // variable's level, children strictly below, no empty then-child, no two
  // nodes alike, key counts adding up, levels forming a permutation.
  std::string zdd_problems() {
    std::string out;
    unsigned total = 0;
    for (int l = 0; l < m->sizeZ; l++) {
      if (m->permZ[m->invpermZ[l]] != l) out += "order is no permutation\n";
      std::set<std::pair<KddNode*, KddNode*>> seen;
      unsigned count = 0;
      for (unsigned j = 0; j < m->subtablesZ[l].slots; j++)
        for (KddNode* f = m->subtablesZ[l].buckets[j]; f != nullptr; f = f->next) {
          count++;
          if (static_cast<int>(kddIndex(f)) != m->invpermZ[l]) out += "wrong index\n";
          if (f->thenChild == m->falseLeaf) out += "empty then-child\n";
          for (KddNode* c : {f->thenChild, f->elseChild})
            if (!kddIsConstant(c) && m->permZ[kddIndex(c)] <= l) out += "child not below\n";
          if (!seen.insert({f->thenChild, f->elseChild}).second) out += "duplicate node\n";
        }
      if (count != m->subtablesZ[l].keys) out += "key count of level " + std::to_string(l) + "\n";
      total += count;
    }
    if (total != m->keysZ) out += "total key count\n";
    return out;
  }
  // The members of each group, from the `next` links of the ZDD levels.
  std::vector<std::vector<int>> groups() {
    std::vector<std::vector<int>> out;
    for (int l = 0; l < m->sizeZ; l++) {
      if (static_cast<int>(m->subtablesZ[l].next) != l) {
        std::vector<int> g;
        int x = l;
        do {
          g.push_back(m->invpermZ[x]);
          x = static_cast<int>(m->subtablesZ[x].next);
        } while (x != l);
        out.push_back(g);
        l += static_cast<int>(g.size()) - 1;
      }
    }
    return out;
  }
  std::vector<int> order() {
    std::vector<int> o;
    for (int l = 0; l < m->sizeZ; l++) o.push_back(m->invpermZ[l]);
    return o;
  }
  KddManager* m = nullptr;
  std::vector<KddNode*> held;
};

TEST_F(ZddOrderTest, EveryMethodKeepsFamilies) {
  std::mt19937 gen(4);
  std::vector<std::vector<bool>> want;
  for (int k = 0; k < 4; k++) {
    want.push_back(family(hold(random_sets(gen, 12))));
  }
  // Sets of two elements of {0, 3, 5, 6}: symmetric in those variables.
  want.push_back(family(hold({0b1001, 0b100001, 0b1000001, 0b101000, 0b1001000, 0b1100000})));
  Kdd_Srandom(3);
  for (int method : {4, 2, 3, 5, 6, 7, 14, 4, 7, 6}) {
    SCOPED_TRACE(method);
    ASSERT_EQ(Kdd_zddReduceHeap(m, method, 0), 1);
    ASSERT_EQ(zdd_problems(), "");
    for (size_t k = 0; k < held.size(); k++) ASSERT_EQ(family(held[k]), want[k]);
  }
  // Methods the ZDD side does not have fail the reordering.
  for (int method : {8, 16, 17, 21}) EXPECT_EQ(Kdd_zddReduceHeap(m, method, 0), 0) << method;
  EXPECT_EQ(Kdd_zddReduceHeap(m, 1, 0), 1);
}

// Linear sifting replaces a variable by its exclusive or with the variable
// below: every family changes by one invertible linear map A of the
// membership vectors. The singleton families {v} held throughout give the
// columns of A; every other family must be the image of its old sets.
TEST_F(ZddOrderTest, LinearSiftingMapsFamiliesLinearly) {
  std::mt19937 gen(9);
  std::vector<KddNode*> unit;
  for (int v = 0; v < NZ; v++) unit.push_back(hold({1u << v}));
  std::vector<std::vector<unsigned>> sets;
  // One element of each pair {0,1}, {2,3}, {4,5}, {6,7}: the transformation
  // of a pair shrinks it.
  std::vector<unsigned> pairs;
  for (unsigned s = 0; s < (1u << NZ); s++) {
    bool ok = true;
    for (int p = 0; p < NZ; p += 2) ok &= (((s >> p) ^ (s >> (p + 1))) & 1) == 1;
    if (ok) pairs.push_back(s);
  }
  sets.push_back(pairs);
  for (int k = 0; k < 3; k++) sets.push_back(random_sets(gen, 10));
  std::vector<KddNode*> fams;
  for (auto& s : sets) fams.push_back(hold(s));
  unsigned before = m->keysZ;
  bool transformed = false;
  for (int method : {18, 19, 4, 18}) {
    SCOPED_TRACE(method);
    ASSERT_EQ(Kdd_zddReduceHeap(m, method, 0), 1);
    ASSERT_EQ(zdd_problems(), "");
    // Columns of A: each singleton is still one set.
    unsigned column[NZ];
    for (int v = 0; v < NZ; v++) {
      std::vector<bool> f = family(unit[v]);
      int members = 0;
      for (unsigned s = 0; s < f.size(); s++)
        if (f[s]) {
          members++;
          column[v] = s;
        }
      ASSERT_EQ(members, 1) << v;
      if (column[v] != (1u << v)) transformed = true;
    }
    auto image = [&](unsigned s) {
      unsigned r = 0;
      for (int v = 0; v < NZ; v++)
        if (s & (1u << v)) r ^= column[v];
      return r;
    };
    std::vector<bool> seen(1u << NZ, false);
    for (unsigned s = 0; s < (1u << NZ); s++) seen[image(s)] = true;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 1 << NZ) << "A is not invertible";
    for (size_t k = 0; k < fams.size(); k++) {
      std::vector<bool> want(1u << NZ, false);
      for (unsigned s : sets[k]) want[image(s)] = true;
      ASSERT_EQ(family(fams[k]), want) << k;
    }
  }
  EXPECT_TRUE(transformed) << "no transformation was kept";
  EXPECT_LT(m->keysZ, before);
}

TEST_F(ZddOrderTest, SymmetricVariablesAreGrouped) {
  // All sets of exactly three elements: every pair of variables is
  // symmetric, so sifting ends with one group of all eight.
  std::vector<unsigned> three;
  for (unsigned s = 0; s < (1u << NZ); s++)
    if (__builtin_popcount(s) == 3) three.push_back(s);
  KddNode* f = hold(three);
  auto want = family(f);
  kddCacheFlush(m);
  kddGarbageCollect(m, 0);
  EXPECT_EQ(kddZddSymmCheck(m, 2, 3), 1);
  EXPECT_EQ(kddZddSymmSifting(m, 0, NZ - 1), 1 + NZ);
  EXPECT_EQ(family(f), want);
  char* text = nullptr;
  size_t len = 0;
  FILE* out = open_memstream(&text, &len);
  FILE* saved = m->out;
  m->out = out;
  Kdd_zddSymmProfile(m, 0, NZ - 1);
  m->out = saved;
  std::fclose(out);
  std::string profile(text, len);
  std::free(text);
  std::string line = "Group:";
  for (int v : order()) line += "  " + std::to_string(v);
  EXPECT_EQ(profile, line + "\nTotal Symmetric = 8\nTotal Groups = 1\n");
  // A family that separates two variables: not symmetric.
  KddNode* g = hold({0b01, 0b11});
  (void)g;
  int x = m->permZ[0], y = m->permZ[1];
  if (std::abs(x - y) == 1) {
    EXPECT_EQ(kddZddSymmCheck(m, std::min(x, y), std::max(x, y)), 0);
  }
}

// A tree of ZDD groups: leaf groups keep their members together, a fixed
// group keeps its inner order too, and the inner group moves its children
// as blocks by group sifting.
TEST_F(ZddOrderTest, GroupsMoveAsBlocks) {
  std::mt19937 gen(11);
  std::vector<std::vector<bool>> want;
  for (int k = 0; k < 4; k++) want.push_back(family(hold(random_sets(gen, 14))));
  ASSERT_NE(Kdd_MakeZddTreeNode(m, 0, 2, MTR_DEFAULT), nullptr);
  ASSERT_NE(Kdd_MakeZddTreeNode(m, 2, 3, MTR_FIXED), nullptr);
  MtrGroupNode* inner = Kdd_MakeZddTreeNode(m, 5, 3, MTR_DEFAULT);
  ASSERT_NE(inner, nullptr);
  ASSERT_NE(Kdd_MakeZddTreeNode(m, 5, 2, MTR_DEFAULT), nullptr);
  auto contiguous = [&](std::vector<int> vars) {
    std::vector<int> levels;
    for (int v : vars) levels.push_back(m->permZ[v]);
    std::sort(levels.begin(), levels.end());
    return levels.back() - levels.front() + 1 == static_cast<int>(levels.size());
  };
  Kdd_Srandom(2);
  for (int method : {4, 14, 6, 2, 18}) {
    SCOPED_TRACE(method);
    ASSERT_EQ(Kdd_zddReduceHeap(m, method, 0), 1);
    ASSERT_EQ(zdd_problems(), "");
    EXPECT_TRUE(contiguous({0, 1}));
    EXPECT_TRUE(contiguous({5, 6, 7}));
    EXPECT_TRUE(contiguous({5, 6}));
    EXPECT_EQ(m->permZ[3], m->permZ[2] + 1);
    EXPECT_EQ(m->permZ[4], m->permZ[2] + 2);
    if (method != 18) {
      for (size_t k = 0; k < held.size(); k++) ASSERT_EQ(family(held[k]), want[k]);
    }
  }
}

// Out of node records, every method stops at its first step with the
// swap's message, leaving every family and the tables whole.
TEST_F(ZddOrderTest, MethodsOutOfMemoryLeaveFamiliesWhole) {
  std::mt19937 gen(6);
  std::vector<std::vector<bool>> want;
  for (int k = 0; k < 3; k++) want.push_back(family(hold(random_sets(gen, 12))));
  struct Row {
    const char* name;
    int (*run)(KddManager*);
  } rows[] = {
      {"symmetric sifting", [](KddManager* z) { return kddZddSymmSifting(z, 0, NZ - 1); }},
      {"group sifting", [](KddManager* z) { return kddZddTreeSifting(z, 14); }},
      {"linear sifting", [](KddManager* z) { return kddZddLinearSifting(z, 0, NZ - 1); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    kddCacheFlush(m);
    kddGarbageCollect(m, 0);
    KddNode* stash = m->nextFree;
    m->nextFree = nullptr;
    unsigned maxLive = m->maxLive;
    m->maxLive = 0;
    FILE* err = std::tmpfile();
    FILE* savedErr = m->err;
    m->err = err;
    kddForgetFreeCount();
    EXPECT_EQ(row.run(m), 0);
    kddForgetFreeCount();
    m->err = savedErr;
    m->maxLive = maxLive;
    m->nextFree = stash;
    Kdd_ClearErrorCode(m);
    EXPECT_EQ(zdd_problems(), "");
    for (size_t k = 0; k < held.size(); k++) EXPECT_EQ(family(held[k]), want[k]);
    std::rewind(err);
    char line[128] = {0};
    ASSERT_NE(std::fgets(line, sizeof line, err), nullptr);
    EXPECT_STREQ(line, "Error: kddZddSwapInPlace out of memory\n");
    std::fclose(err);
  }
}

TEST_F(ZddOrderTest, SwappingTwiceRestoresNodes) {
  KddNode* f = hold({3, 5, 6, 9, 17, 255, 0});
  auto want = family(f);
  kddGarbageCollect(m, 0);
  unsigned keys = m->keysZ;
  for (int x = 0; x + 1 < m->sizeZ; x++) {
    ASSERT_GT(kddZddSwapInPlace(m, x, x + 1), 0);
    EXPECT_EQ(family(f), want);
    ASSERT_GT(kddZddSwapInPlace(m, x, x + 1), 0);
    EXPECT_EQ(m->keysZ, keys);
    EXPECT_EQ(m->invpermZ[x], x);
  }
  // The linear transformation is its own inverse.
  for (int x = 0; x + 1 < m->sizeZ; x++) {
    ASSERT_GT(kddZddLinearInPlace(m, x, x + 1), 0);
    ASSERT_GT(kddZddLinearInPlace(m, x, x + 1), 0);
    EXPECT_EQ(family(f), want);
    EXPECT_EQ(m->keysZ, keys);
  }
}

TEST_F(ZddOrderTest, SparseLevelsShrinkAfterReordering) {
  // Over a thousand families whose sets all hold variable 0 grow level 0;
  // once they are released, the reordering's collection leaves that level
  // nearly empty and its bucket array is halved.
  std::mt19937 gen(5);
  KddNode* kept = hold({1, 2, 4, 0b10110000});
  auto want = family(kept);
  std::vector<KddNode*> many;
  for (int k = 0; k < 1100; k++) {
    std::vector<unsigned> sets = random_sets(gen, 12);
    for (unsigned& set : sets) set |= 1;
    KddNode* f = make_family(sets);
    Kdd_Ref(f);
    many.push_back(f);
  }
  unsigned big = m->subtablesZ[0].slots;
  ASSERT_GT(big, m->initSlots);
  for (KddNode* f : many) Kdd_RecursiveDerefZdd(m, f);
  auto zslots = [&] {
    unsigned n = 0;
    for (int l = 0; l < m->sizeZ; l++) n += m->subtablesZ[l].slots;
    return n;
  };
  unsigned before = zslots(), total = m->slots;
  ASSERT_EQ(Kdd_zddReduceHeap(m, 4, 0), 1);
  // Level 0 at least, and every other grown level, halved once.
  EXPECT_LE(zslots(), before - big / 2);
  EXPECT_EQ(m->slots, total - (before - zslots()));
  for (int l = 0; l < m->sizeZ; l++) EXPECT_EQ(m->subtablesZ[l].maxKeys, 4 * m->subtablesZ[l].slots);
  EXPECT_EQ(family(kept), want);
  EXPECT_EQ(zdd_problems(), "");
}

TEST_F(ZddOrderTest, AlignmentFollowsBddOrderInBlocks) {
  // Two BDD variables, four ZDD variables each.
  int perm[2] = {1, 0};
  ASSERT_EQ(Kdd_ShuffleHeap(m, perm), 1);
  ASSERT_EQ(kddZddAlignToBdd(m), 1);
  for (int l = 0; l < 8; l++) EXPECT_EQ(Kdd_ReadInvPermZdd(m, l), (l < 4 ? 4 : -4) + l);
}

}  // namespace
