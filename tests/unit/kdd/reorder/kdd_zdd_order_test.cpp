// ZDD order: swaps, sifting and random swapping keep every family of sets,
// and the alignment follows the BDD order in blocks.
#include "reorder_util.h"

#include <random>

using namespace reordtest;

namespace {

class ZddOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m = Kdd_Init(2, 8, 256, 262144, 0, leaf_value(0), leaf_value(1), leaf_value(2), leaf_value(3), nullptr,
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
    for (unsigned s = 0; s < 256; s++) out.push_back(member(f, s));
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
  KddManager* m = nullptr;
  std::vector<KddNode*> held;
};

TEST_F(ZddOrderTest, ReorderingKeepsFamilies) {
  std::mt19937 gen(4);
  std::vector<std::vector<bool>> want;
  for (int k = 0; k < 4; k++) {
    std::vector<unsigned> sets;
    for (int s = 0; s < 12; s++) sets.push_back(gen() % 256);
    KddNode* f = make_family(sets);
    Kdd_Ref(f);
    held.push_back(f);
    want.push_back(family(f));
  }
  Kdd_Srandom(3);
  for (int method : {4, 2, 3, 5, 4}) {
    SCOPED_TRACE(method);
    ASSERT_EQ(Kdd_zddReduceHeap(m, method, 0), 1);
    for (size_t k = 0; k < held.size(); k++) ASSERT_EQ(family(held[k]), want[k]);
  }
  // Methods the ZDD side does not have fail the reordering.
  EXPECT_EQ(Kdd_zddReduceHeap(m, 16, 0), 0);
  EXPECT_EQ(Kdd_zddReduceHeap(m, 1, 0), 1);
}

TEST_F(ZddOrderTest, SwappingTwiceRestoresNodes) {
  KddNode* f = make_family({3, 5, 6, 9, 17, 255, 0});
  Kdd_Ref(f);
  held.push_back(f);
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
}

TEST_F(ZddOrderTest, AlignmentFollowsBddOrderInBlocks) {
  // Two BDD variables, four ZDD variables each.
  int perm[2] = {1, 0};
  ASSERT_EQ(Kdd_ShuffleHeap(m, perm), 1);
  ASSERT_EQ(kddZddAlignToBdd(m), 1);
  for (int l = 0; l < 8; l++) EXPECT_EQ(Kdd_ReadInvPermZdd(m, l), (l < 4 ? 4 : -4) + l);
}

}  // namespace
