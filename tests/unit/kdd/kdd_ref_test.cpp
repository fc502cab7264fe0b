// Reference counting, the death row, revival through lookups, garbage
// collection and its consistency report, and variable creation.
#include "kdd_test_util.h"

using namespace kddtest;

namespace {

class KddRef : public KddTest {
 protected:
  int nvars() const override { return 8; }
  // A chain x_i AND x_{i+1} AND ... of fresh nodes, referenced once.
  KddNode* chain(int from, int to) {
    KddNode* r = Kdd_ReadTrue(m);
    Kdd_Ref(r);
    for (int i = to; i >= from; i--) {
      KddNode* t = Kdd_bddAnd(m, r, var(i));
      Kdd_Ref(t);
      Kdd_RecursiveDeref(m, r);
      r = t;
    }
    return r;
  }
};

TEST_F(KddRef, ComplementedEdgeCountsOnTheSameNode) {
  KddNode* f = chain(0, 2);
  unsigned before = f->ref;
  Kdd_Ref(Kdd_Not(f));
  EXPECT_EQ(f->ref, before + 1);
  Kdd_RecursiveDeref(m, Kdd_Not(f));
  EXPECT_EQ(f->ref, before);
  Kdd_RecursiveDeref(m, f);
}

TEST_F(KddRef, ReleasingKillsOnlyUnsharedNodes) {
  // f = x0 x1 x2 x3 and g = !x0 x1 x2 x3 share the chain below x0.
  KddNode* f = chain(0, 3);
  KddNode* tail = Kdd_T(f);  // x1 x2 x3
  KddNode* g = Kdd_bddAnd(m, Kdd_Not(var(0)), tail);
  Kdd_Ref(g);
  kddGarbageCollect(m, 1);
  unsigned dead = m->dead;
  Kdd_RecursiveDeref(m, f);
  EXPECT_EQ(m->dead, dead + 1) << "only the x0 node dies";
  Kdd_RecursiveDeref(m, g);
}

TEST_F(KddRef, LookupRevivesDeadNodesAndTheirDescendants) {
  KddNode* f = chain(0, 3);
  Kdd_RecursiveDeref(m, f);
  EXPECT_EQ(m->dead, 3u) << "x3 alone is the projection function";
  KddNode* again = chain(0, 3);
  EXPECT_EQ(again, f);
  EXPECT_EQ(m->dead, 0u);
  EXPECT_GT(m->reclaimed, 0.0);
  Kdd_RecursiveDeref(m, again);
}

TEST_F(KddRef, FreshUnreferencedResultsCanBeReused) {
  // Two operations in a row without referencing the first result, which
  // the second finds in the tables: counts must stay consistent.
  KddNode* x = var(0);
  KddNode* y = var(1);
  KddNode* a = Kdd_bddAnd(m, x, y);
  KddNode* b = Kdd_Not(Kdd_bddNand(m, x, y));
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->ref, 0u);
  Kdd_Ref(a);
  Kdd_RecursiveDeref(m, a);
  EXPECT_EQ(m->dead, 1u);
  EXPECT_EQ(kddGarbageCollect(m, 1), 1);
}

TEST_F(KddRef, DeathRowDelaysReleases) {
  kddClearDeathRow(m);
  m->deathRowDepth = 4;  // the first four entries of the row
  m->deadMask = 3;
  KddNode* f[5];
  for (int i = 0; i < 5; i++) f[i] = chain(i, i + 3);
  for (int i = 0; i < 4; i++) Kdd_DelayedDerefBdd(m, f[i]);
  for (int i = 0; i < 4; i++) EXPECT_EQ(f[i]->ref, 1u) << i;
  EXPECT_EQ(kddIsInDeathRow(m, f[2]), 2);
  Kdd_DelayedDerefBdd(m, f[4]);
  EXPECT_EQ(f[0]->ref, 0u);
  EXPECT_EQ(f[4]->ref, 1u);
  EXPECT_EQ(kddTimesInDeathRow(m, f[4]), 1);
  // A node with more references, or a leaf, bypasses the row.
  KddNode* g = chain(0, 1);
  Kdd_Ref(g);
  Kdd_DelayedDerefBdd(m, g);
  EXPECT_EQ(g->ref, 1u);
  EXPECT_EQ(kddIsInDeathRow(m, g), -1);
  Kdd_Ref(one());
  Kdd_DelayedDerefBdd(m, one());
  Kdd_RecursiveDeref(m, g);
  kddClearDeathRow(m);
  for (int i = 1; i < 5; i++) EXPECT_EQ(f[i]->ref, 0u) << i;
}

TEST_F(KddRef, DeathRowOfOneReleasesThePreviousEntry) {
  ASSERT_EQ(Kdd_AutodynEnable(m, 0), 1);
  Kdd_AutodynDisable(m);
  EXPECT_EQ(m->deathRowDepth, 1);
  KddNode* a = chain(0, 2);
  KddNode* b = chain(3, 5);
  Kdd_DelayedDerefBdd(m, a);
  EXPECT_EQ(a->ref, 1u);
  Kdd_DelayedDerefBdd(m, b);
  EXPECT_EQ(a->ref, 0u);
  EXPECT_EQ(b->ref, 1u);
}

TEST_F(KddRef, ShrinkingTheDeathRowKeepsTheFirstQuarter) {
  kddClearDeathRow(m);
  m->deathRowDepth = 16;
  m->deadMask = 15;
  std::vector<KddNode*> f;
  for (int i = 0; i < 16; i++) {
    // 16 different functions: pairs of distinct variables.
    KddNode* g = Kdd_bddAnd(m, var(i % 8), i < 8 ? var((i + 1) % 8) : Kdd_Not(var((i + 3) % 8)));
    Kdd_Ref(g);
    f.push_back(g);
    Kdd_DelayedDerefBdd(m, g);
  }
  for (int i = 0; i < 9; i++) {
    KddNode* g = Kdd_bddXor(m, var(i % 8), var((i + 2) % 8));
    Kdd_Ref(g);
    Kdd_RecursiveDeref(m, g);
  }
  m->nextDead = 9;
  kddShrinkDeathRow(m);
  EXPECT_EQ(m->deathRowDepth, 4);
  EXPECT_EQ(m->nextDead, 0);
  for (int i = 0; i < 4; i++) EXPECT_EQ(m->deathRow[i], Kdd_Regular(f[i]));
  for (int i = 0; i < 4; i++) EXPECT_EQ(Kdd_Regular(f[i])->ref, 1u);
  for (int i = 4; i < 16; i++) EXPECT_EQ(Kdd_Regular(f[i])->ref, 0u) << i;
}

TEST_F(KddRef, CollectionFreesDeadNodesAndRebuildsTheFreeList) {
  KddNode* f = chain(0, 6);
  Kdd_RecursiveDeref(m, f);
  unsigned keys = m->keys;
  int collected = kddGarbageCollect(m, 1);
  EXPECT_EQ(collected, 6);
  EXPECT_EQ(m->keys, keys - 6);
  EXPECT_EQ(m->dead, 0u);
  // The free list starts in the newest block, in address order.
  ASSERT_NE(m->nextFree, nullptr);
  char* newest = reinterpret_cast<char*>(m->nodeBlocks);
  auto in_newest = [&](KddNode* n) {
    char* p = reinterpret_cast<char*>(n);
    return p > newest && p < newest + sizeof(KddNode) * (KDD_MEM_CHUNK + 1);
  };
  EXPECT_TRUE(in_newest(m->nextFree));
  for (KddNode* n = m->nextFree; n->next != nullptr && in_newest(n->next); n = n->next) EXPECT_LT(n, n->next);
  EXPECT_EQ(kddGarbageCollect(m, 1), 0) << "nothing left to collect";
}

int gPre = 0, gPost = 0;
int pre_hook(KddManager*, const char* text, void*) {
  EXPECT_STREQ(text, "DD");
  gPre++;
  return 1;
}
int post_hook_refusing(KddManager*, const char*, void*) {
  gPost++;
  return 0;
}
int pre_hook_refusing(KddManager*, const char*, void*) { return 0; }

TEST_F(KddRef, CollectionHooks) {
  gPre = gPost = 0;
  EXPECT_EQ(Kdd_AddHook(m, pre_hook, KDD_PRE_GC_HOOK), 1);
  EXPECT_EQ(Kdd_AddHook(m, pre_hook, KDD_PRE_GC_HOOK), 2);
  EXPECT_EQ(Kdd_AddHook(m, post_hook_refusing, KDD_POST_GC_HOOK), 1);
  EXPECT_EQ(Kdd_AddHook(m, pre_hook, 4), 0);
  EXPECT_EQ(kddGarbageCollect(m, 1), 0);
  EXPECT_EQ(gPre, 1);
  EXPECT_EQ(gPost, 1) << "post hooks run even when nothing was dead";
  // A refusing post hook does not undo a collection that happened.
  KddNode* f = chain(0, 4);
  Kdd_RecursiveDeref(m, f);
  EXPECT_EQ(kddGarbageCollect(m, 1), 4);
  EXPECT_EQ(gPost, 2);
  // A refusing pre hook stops the collection after the death row.
  EXPECT_EQ(Kdd_AddHook(m, pre_hook_refusing, KDD_PRE_GC_HOOK), 1);
  f = chain(0, 4);
  Kdd_RecursiveDeref(m, f);
  EXPECT_EQ(kddGarbageCollect(m, 1), 0);
  EXPECT_EQ(m->dead, 4u);
  EXPECT_EQ(Kdd_RemoveHook(m, pre_hook, KDD_PRE_GC_HOOK), 1);
  EXPECT_EQ(Kdd_RemoveHook(m, pre_hook, KDD_PRE_GC_HOOK), 0);
  EXPECT_EQ(Kdd_IsInHook(m, pre_hook_refusing, KDD_PRE_GC_HOOK), 1);
  EXPECT_EQ(Kdd_RemoveHook(m, pre_hook_refusing, KDD_PRE_GC_HOOK), 1);
  EXPECT_EQ(Kdd_RemoveHook(m, post_hook_refusing, KDD_POST_GC_HOOK), 1);
}

TEST_F(KddRef, CountsSaturateInsteadOfWrapping) {
  KddNode* f = chain(0, 1);
  f->ref = KDD_MAXREF - 1;
  Kdd_Ref(f);
  Kdd_Ref(f);
  EXPECT_EQ(f->ref, KDD_MAXREF);
  Kdd_RecursiveDeref(m, f);
  EXPECT_EQ(f->ref, KDD_MAXREF) << "a saturated node stays alive";
  // Leave the node with its real count for the fixture's final check.
  f->ref = 1;
  Kdd_RecursiveDeref(m, f);
}

TEST(KddRefDeathTest, ReleaseTooManyIsReportedByTheNextCollection) {
  auto run = [] {
    KddManager* m = make_manager(4);
    KddNode* f = Kdd_bddAnd(m, Kdd_bddIthVar(m, 0), Kdd_bddIthVar(m, 1));
    Kdd_Ref(f);
    Kdd_RecursiveDeref(m, f);
    Kdd_RecursiveDeref(m, f);  // one release too many
    kddGarbageCollect(m, 1);
  };
  EXPECT_DEATH(run(),
               "kddGarbageCollect: problem in table 0\n  dead count != deleted\n"
               "  This problem is often due to a missing call to Kdd_Ref\n"
               "  or to an extra call to Kdd_RecursiveDeref.\n"
               "  See the KDD Programmer's Guide for additional details.");
}

TEST(KddRefDeathTest, MissingReferenceIsReportedByTheNextCollection) {
  auto run = [] {
    KddManager* m = make_manager(4);
    KddNode* f = Kdd_bddAnd(m, Kdd_bddIthVar(m, 2), Kdd_bddIthVar(m, 3));
    (void)f;  // never referenced, then a neighbour in its table dies
    KddNode* g = Kdd_bddAnd(m, Kdd_bddIthVar(m, 2), Kdd_Not(Kdd_bddIthVar(m, 3)));
    Kdd_Ref(g);
    Kdd_RecursiveDeref(m, g);
    kddGarbageCollect(m, 1);
  };
  EXPECT_DEATH(run(), "problem in table 2\n  dead count != deleted");
}

// Variables created at the bottom and inserted at a level.
TEST(KddVars, CreationAtTheBottomAndAtALevel) {
  KddManager* m = make_manager(0, 1 << 22, 16);
  ASSERT_NE(m, nullptr);
  unsigned slots = m->slots;
  ASSERT_NE(Kdd_bddIthVar(m, 5), nullptr);
  EXPECT_EQ(m->size, 6);
  EXPECT_EQ(m->maxSize, 10);
  EXPECT_EQ(m->slots, slots + 6 * 16);
  for (int i = 0; i < 6; i++) EXPECT_EQ(Kdd_ReadPerm(m, i), i);
  ASSERT_NE(Kdd_bddIthVar(m, 12), nullptr);
  EXPECT_EQ(m->maxSize, 22);
  EXPECT_EQ(Kdd_ReadPerm(m, 13), -1);
  EXPECT_EQ(Kdd_ReadTrue(m)->ref, 2u * 13 + 1);
  // Made one by one, the arrays grow geometrically, not by a constant.
  ASSERT_NE(Kdd_bddIthVar(m, 22), nullptr);
  EXPECT_EQ(m->maxSize, 44);
  for (int i = 23; i < 300; i++) ASSERT_NE(Kdd_bddIthVar(m, i), nullptr);
  EXPECT_EQ(m->maxSize, 352);
  for (int i = 0; i < 300; i++) EXPECT_EQ(Kdd_ReadPerm(m, i), i);
  EXPECT_EQ(Kdd_ReadTrue(m)->ref, 2u * 300 + 1);
  Kdd_Quit(m);

  m = make_manager(3);
  KddNode* f = Kdd_bddAnd(m, Kdd_bddIthVar(m, 0), Kdd_bddIthVar(m, 2));
  Kdd_Ref(f);
  KddNode* v = Kdd_bddNewVarAtLevel(m, 0);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(Kdd_NodeReadIndex(v), 3u);
  EXPECT_EQ(Kdd_ReadPerm(m, 3), 0);
  for (int i = 0; i < 3; i++) EXPECT_EQ(Kdd_ReadPerm(m, i), i + 1);
  for (int l = 0; l < 4; l++) EXPECT_EQ(Kdd_ReadPerm(m, Kdd_ReadInvPerm(m, l)), l);
  // Existing diagrams keep their meaning and operators use the new order.
  KddNode* g = Kdd_bddAnd(m, f, v);
  Kdd_Ref(g);
  EXPECT_EQ(Kdd_NodeReadIndex(g), 3u);
  EXPECT_EQ(Kdd_CountMinterm(m, g, 4), 2.0);
  Kdd_RecursiveDeref(m, g);
  // Beyond the last level: the missing variables are made at the bottom.
  KddNode* w = Kdd_bddNewVarAtLevel(m, 7);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Kdd_NodeReadIndex(w), 7u);
  EXPECT_EQ(m->size, 8);
  // Insertion that grows the arrays.
  for (int k = 0; k < 6; k++) ASSERT_NE(Kdd_bddNewVarAtLevel(m, 2), nullptr);
  EXPECT_EQ(m->size, 14);
  for (int l = 0; l < 14; l++) EXPECT_EQ(Kdd_ReadPerm(m, Kdd_ReadInvPerm(m, l)), l);
  EXPECT_EQ(Kdd_CountMinterm(m, f, 2), 1.0);
  Kdd_RecursiveDeref(m, f);
  // ADD projection nodes.
  KddNode* a = Kdd_addIthVar(m, 1);
  EXPECT_EQ(Kdd_addIthVar(m, 1), a);
  EXPECT_EQ(Kdd_T(a), Kdd_ReadTrue(m));
  EXPECT_EQ(Kdd_E(a), Kdd_ReadFalse(m));
  Kdd_Ref(a);
  Kdd_RecursiveDeref(m, a);
  EXPECT_EQ(Kdd_bddIthVar(m, -1), nullptr);
  EXPECT_EQ(Kdd_addIthVar(m, KDD_MAXINDEX), nullptr);
  EXPECT_EQ(Kdd_CheckZeroRef(m), 0);
  Kdd_Quit(m);
}

TEST(KddVars, Attributes) {
  KddManager* m = make_manager(3);
  EXPECT_EQ(Kdd_bddBindVar(m, 1), 1);
  EXPECT_EQ(Kdd_bddVarIsBound(m, 1), 1);
  EXPECT_EQ(Kdd_bddBindVar(m, 3), 0);
  EXPECT_EQ(Kdd_bddVarIsBound(m, 3), 0);
  EXPECT_EQ(Kdd_bddSetNsVar(m, 2), 1);
  EXPECT_EQ(Kdd_bddIsNsVar(m, 2), 1);
  EXPECT_EQ(Kdd_bddIsPiVar(m, 2), 0);
  EXPECT_EQ(Kdd_bddIsPsVar(m, -1), -1);
  EXPECT_EQ(Kdd_bddSetPairIndex(m, 0, 2), 1);
  EXPECT_EQ(Kdd_bddReadPairIndex(m, 0), 2);
  EXPECT_EQ(Kdd_bddSetVarHardGroup(m, 0), 1);
  EXPECT_EQ(Kdd_bddSetVarToBeGrouped(m, 0), 1);
  EXPECT_EQ(Kdd_bddIsVarHardGroup(m, 0), 1);
  EXPECT_EQ(Kdd_bddSetVarToBeUngrouped(m, 1), 1);
  EXPECT_EQ(Kdd_bddIsVarToBeGrouped(m, 1), 0);
  EXPECT_EQ(Kdd_bddIsVarToBeUngrouped(m, 1), 1);
  EXPECT_EQ(Kdd_bddSetVarToBeGrouped(m, 2), 1);
  EXPECT_EQ(Kdd_bddIsVarToBeGrouped(m, 2), 1);
  EXPECT_EQ(Kdd_bddResetVarToBeGrouped(m, 2), 1);
  EXPECT_EQ(Kdd_bddIsVarToBeGrouped(m, 2), 0);
  Kdd_Quit(m);
}

}  // namespace
