// Group trees of the manager: groups placed at the levels of their
// variables, and groups reserved for variables not created yet.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "kdd/kddOps.h"
#include "kdd_test_util.h"
#include "mtr/mtr.h"

namespace {

std::string groups(MtrGroupNode* root) {
  char* buf = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  mtrPrintGroupsTo(f, root);
  std::fclose(f);
  std::string s(buf, len);
  std::free(buf);
  return s;
}

TEST(KddMakeTreeNode, FixedBlocksInsideAndBeyondTheVariables) {
  KddManager* m = kddtest::make_manager(4);
  MtrGroupNode* g = Kdd_MakeTreeNode(m, 1, 2, MTR_FIXED);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->index, 1u);
  EXPECT_EQ(Kdd_ReadTree(m)->size, 4u);
  MtrGroupNode* h = Kdd_MakeTreeNode(m, 6, 2, MTR_FIXED);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->low, 6u);
  EXPECT_EQ(h->index, 6u);
  EXPECT_EQ(groups(Kdd_ReadTree(m)), "(0(1,2|F)(6,7|F)7)\n");
  // A block cutting an existing one and an overflowing range are refused.
  EXPECT_EQ(Kdd_MakeTreeNode(m, 2, 2, MTR_FIXED), nullptr);
  EXPECT_EQ(Kdd_MakeTreeNode(m, 0x7fffffffu, 2, MTR_FIXED), nullptr);
  EXPECT_EQ(Kdd_MakeTreeNode(m, 0, 0, MTR_FIXED), nullptr);
  // Releasing a reserved block leaves the rest.
  EXPECT_EQ(Mtr_DissolveGroup(g), Kdd_ReadTree(m));
  EXPECT_EQ(groups(Kdd_ReadTree(m)), "(0(6,7|F)7)\n");
  Kdd_FreeTree(m);
  EXPECT_EQ(Kdd_ReadTree(m), nullptr);
  Kdd_Quit(m);
}

TEST(KddMakeTreeNode, GroupFollowsTheVariablesLevel) {
  KddManager* m = kddtest::make_manager(0);
  // Variable 0 is created at level 0, then variable 1 placed above it.
  ASSERT_NE(Kdd_bddNewVar(m), nullptr);
  ASSERT_NE(Kdd_bddNewVarAtLevel(m, 0), nullptr);
  ASSERT_EQ(Kdd_ReadPerm(m, 0), 1);
  MtrGroupNode* g = Kdd_MakeTreeNode(m, 0, 1, MTR_DEFAULT);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->low, 1u);
  EXPECT_EQ(g->index, 0u);
  EXPECT_EQ(Kdd_ReadTree(m)->index, 1u);
  Kdd_FreeTree(m);
  Kdd_Quit(m);
}

// Trees still on the manager at the end belong to it: quitting releases
// them (the leak checker of the sanitizer build fails this otherwise).
TEST(KddQuit, ReleasesTheTreesLeftOnTheManager) {
  KddManager* m = kddtest::make_manager(4);
  ASSERT_NE(Kdd_MakeTreeNode(m, 0, 4, MTR_DEFAULT), nullptr);
  ASSERT_NE(Kdd_MakeTreeNode(m, 1, 2, MTR_FIXED), nullptr);
  ASSERT_NE(Kdd_MakeZddTreeNode(m, 0, 2, MTR_DEFAULT), nullptr);
  ASSERT_NE(Kdd_ReadTree(m), nullptr);
  ASSERT_NE(Kdd_ReadZddTree(m), nullptr);
  Kdd_Quit(m);
}

}  // namespace
