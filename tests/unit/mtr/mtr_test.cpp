// Group trees: making, finding, dissolving and swapping groups, the text
// forms and the group-file reader, checked through the nested range form.
#include "mtr/mtr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

// Builds small group trees, changes them through the Mtr functions and compares the outcome with
// an expected nested text. Most tests take their root from Tree, which frees it at the end of the
// scope; groups() renders a root as text, and check_tree() walks the links that the text cannot
// show. In that text a childless group is (low,high), and one with children has them between its
// two bounds, with flag letters after a bar. The upper bound is low + size - 1, so low 2 and size
// 2 print as (2,3).
std::string groups(MtrGroupNode* root) {
  char* buf = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  mtrPrintGroupsTo(f, root);
  // Closing the memory stream is what brings buf and len up to date, so the string may only be
  // built after it. The buffer outlives the stream and must be released with free.
  std::fclose(f);
  std::string s(buf, len);
  std::free(buf);
  return s;
}

// Structural invariants: parent links, mutual sibling links, the last
// child, ordered disjoint children inside their parent.
void check_tree(const MtrGroupNode* n) {
  const MtrGroupNode* prev = nullptr;
  for (const MtrGroupNode* c = n->child; c != nullptr; c = c->younger) {
    EXPECT_EQ(c->parent, n);
    EXPECT_EQ(c->elder, prev);
    EXPECT_GE(c->low, n->low);
    EXPECT_LE(c->low + c->size, n->low + n->size);
    // Gaps between siblings are allowed, overlaps are not: low + size is the first level past a
    // group, so after a group on 0..1 the next one may start at 2 or later.
    if (prev != nullptr) {
      EXPECT_GE(c->low, prev->low + prev->size);
    }
    check_tree(c);
    prev = c;
  }
  // For a childless node prev is still null here, so the node must not keep a stale pointer to a
  // child that has gone.
  EXPECT_EQ(n->youngest, prev) << "the last child";
}

// Owns a root over levels 0..n-1 and, through it, whatever a test links below it. Trees returned
// by Mtr_CopyTree or Mtr_ReadGroups are separate and need their own Mtr_FreeTree.
struct Tree {
  MtrGroupNode* root;
  explicit Tree(int n) : root(Mtr_InitGroupTree(0, n)) {}
  ~Tree() { Mtr_FreeTree(root); }
};

// One request against a prepared tree: the existing groups are made first, in order, then low and
// size are tried. The text in after holds for refusals too, where it shows the tree as it was
// before the request.
struct MakeCase {
  std::vector<std::pair<unsigned, unsigned>> existing;
  unsigned low, size;
  bool made;
  const char* after;
};

TEST(MtrMakeGroup, AdoptsInsertsAndRefusesCuts) {
  // A request may enclose whole groups, lie inside one or fill a gap, but may not cut one. With
  // (0,1) and (2,3) present, size 4 at 0 adopts both, while size 3 covers 0..2 and would split
  // (2,3), so it is refused. Size 3 at 6 would end at level 8, outside a root of 8 levels, and
  // size 0 names no range.
  const MakeCase cases[] = {
      {{{0, 2}, {2, 2}}, 0, 4, true, "(0(0(0,1)(2,3)3)7)\n"},
      {{{0, 2}, {2, 2}}, 0, 3, false, "(0(0,1)(2,3)7)\n"},
      {{{0, 2}, {5, 2}}, 0, 4, true, "(0(0(0,1)3)(5,6)7)\n"},
      {{{0, 2}, {5, 2}}, 3, 2, true, "(0(0,1)(3,4)(5,6)7)\n"},
      {{{2, 2}}, 0, 1, true, "(0(0,0)(2,3)7)\n"},
      {{{2, 2}}, 6, 2, true, "(0(2,3)(6,7)7)\n"},
      {{{0, 4}}, 1, 2, true, "(0(0(1,2)3)7)\n"},
      {{{1, 4}}, 0, 3, false, "(0(1,4)7)\n"},
      {{{1, 4}}, 3, 4, false, "(0(1,4)7)\n"},
      {{{1, 2}, {4, 2}}, 0, 7, true, "(0(0(1,2)(4,5)6)7)\n"},
      {{{1, 2}, {4, 2}}, 1, 5, true, "(0(1(1,2)(4,5)5)7)\n"},
      {{}, 6, 3, false, "(0,7)\n"},
      {{}, 2, 0, false, "(0,7)\n"},
  };
  for (const MakeCase& c : cases) {
    Tree t(8);
    for (auto [l, s] : c.existing) ASSERT_NE(Mtr_MakeGroup(t.root, l, s, MTR_DEFAULT), nullptr);
    MtrGroupNode* g = Mtr_MakeGroup(t.root, c.low, c.size, MTR_DEFAULT);
    EXPECT_EQ(g != nullptr, c.made) << c.after;
    // A made group must also be found again by its exact range, as the very same node.
    if (g != nullptr) {
      EXPECT_EQ(g->low, c.low);
      EXPECT_EQ(g->size, c.size);
      EXPECT_EQ(Mtr_FindGroup(t.root, c.low, c.size), g);
    }
    EXPECT_EQ(groups(t.root), c.after);
    check_tree(t.root);
  }
}

// Asking for a range that already has a group returns that node instead of nesting a second one
// with equal bounds; the flags shown are those of the latest request.
TEST(MtrMakeGroup, ExistingGroupOnlyTakesNewFlags) {
  Tree t(6);
  MtrGroupNode* g = Mtr_MakeGroup(t.root, 2, 2, MTR_DEFAULT);
  EXPECT_EQ(Mtr_MakeGroup(t.root, 2, 2, MTR_FIXED), g);
  EXPECT_EQ(groups(t.root), "(0(2,3|F)5)\n");
  EXPECT_EQ(Mtr_MakeGroup(t.root, 2, 2, MTR_FIXED | MTR_NEWNODE | MTR_SOFT), g);
  EXPECT_EQ(groups(t.root), "(0(2,3|FNS)5)\n");
}

// Lying inside a group is not enough to match: level 1 alone is part of (1,2) but is no group
// itself. The misses also cover a range that crosses the end of (0,3), one in free space, one that
// runs past the root and an empty one. The root counts as a group and is found by its full range.
TEST(MtrFindGroup, OnlyExactRanges) {
  Tree t(8);
  Mtr_MakeGroup(t.root, 0, 4, 0);
  MtrGroupNode* inner = Mtr_MakeGroup(t.root, 1, 2, 0);
  EXPECT_EQ(Mtr_FindGroup(t.root, 1, 2), inner);
  EXPECT_EQ(Mtr_FindGroup(t.root, 0, 8), t.root);
  EXPECT_EQ(Mtr_FindGroup(t.root, 1, 1), nullptr);
  EXPECT_EQ(Mtr_FindGroup(t.root, 3, 3), nullptr);
  EXPECT_EQ(Mtr_FindGroup(t.root, 5, 1), nullptr);
  EXPECT_EQ(Mtr_FindGroup(t.root, 7, 2), nullptr);
  EXPECT_EQ(Mtr_FindGroup(t.root, 0, 0), nullptr);
}

TEST(MtrDissolveGroup, ChildrenTakeTheGroupsPlace) {
  Tree t(8);
  Mtr_MakeGroup(t.root, 0, 1, 0);
  MtrGroupNode* mid = Mtr_MakeGroup(t.root, 1, 5, 0);
  Mtr_MakeGroup(t.root, 1, 2, 0);
  Mtr_MakeGroup(t.root, 4, 2, 0);
  Mtr_MakeGroup(t.root, 6, 2, 0);
  // The group on 1..5 goes and its children (1,2) and (4,5) are spliced between (0,0) and (6,7),
  // so sibling order is kept. The return value is the parent of the dissolved group.
  EXPECT_EQ(Mtr_DissolveGroup(mid), t.root);
  EXPECT_EQ(groups(t.root), "(0(0,0)(1,2)(4,5)(6,7)7)\n");
  check_tree(t.root);
  // A childless group is only unlinked, first child included.
  EXPECT_EQ(Mtr_DissolveGroup(t.root->child), t.root);
  EXPECT_EQ(groups(t.root), "(0(1,2)(4,5)(6,7)7)\n");
  check_tree(t.root);
  // The root has no parent to hand its children to, so the call returns null and the tree stays as
  // it was.
  EXPECT_EQ(Mtr_DissolveGroup(t.root), nullptr);
  EXPECT_EQ(groups(t.root), "(0(1,2)(4,5)(6,7)7)\n");
}

TEST(MtrDissolveGroup, TerminalGroupLeavesWithItsChildren) {
  Tree t(8);
  MtrGroupNode* g = Mtr_MakeGroup(t.root, 0, 4, 0);
  Mtr_MakeGroup(t.root, 0, 2, 0);
  // Set directly, after the child was made, so that a terminal group really has something below
  // it. The printer then stops at this node: the child is not shown, and the bar appears with no
  // letter behind it.
  g->flags = MTR_TERMINAL;
  EXPECT_EQ(groups(t.root), "(0(0,3|)7)\n");
  EXPECT_EQ(Mtr_DissolveGroup(g), t.root);
  EXPECT_EQ(groups(t.root), "(0,7)\n");
}

TEST(MtrSwapGroups, ExchangesAndShifts) {
  Tree t(6);
  MtrGroupNode* a = Mtr_MakeGroup(t.root, 0, 2, 0);
  MtrGroupNode* b = Mtr_MakeGroup(t.root, 2, 3, 0);
  Mtr_MakeGroup(t.root, 3, 2, MTR_FIXED);
  Mtr_MakeGroup(t.root, 5, 1, 0);
  // The groups have different sizes, so both move: the one of size 3 goes from 2 to 0 and takes
  // its child from 3 to 1, while the one of size 2 goes from 0 to 3. Together they still fill
  // 0..4, which is why (5,5) is untouched. The right-hand group is passed first here and in the
  // swap back.
  EXPECT_EQ(Mtr_SwapGroups(b, a), 1);
  EXPECT_EQ(groups(t.root), "(0(0(1,2|F)2)(3,4)(5,5)5)\n");
  check_tree(t.root);
  EXPECT_EQ(Mtr_SwapGroups(a, b), 1);
  EXPECT_EQ(groups(t.root), "(0(0,1)(2(3,4|F)4)(5,5)5)\n");
  // Not adjacent, or the root: refused.
  EXPECT_EQ(Mtr_SwapGroups(a, t.root->child->younger->younger), 0);
  EXPECT_EQ(Mtr_SwapGroups(t.root, a), 0);
}

TEST(MtrSwapGroups, RefusalLeavesTreeUnchanged) {
  // A malformed pair whose second group would move below level 0.
  Tree t(6);
  MtrGroupNode* a = Mtr_MakeGroup(t.root, 2, 3, 0);
  MtrGroupNode* b = Mtr_MakeGroup(t.root, 5, 1, 0);
  // In a swap the second group moves down by the size of the first, here 3. From its real place 5
  // it would land on 2; from the forced 1 it would land on -2, so the call has to refuse before it
  // changes either group.
  b->low = 1;
  std::string before = groups(t.root);
  EXPECT_EQ(Mtr_SwapGroups(a, b), 0);
  EXPECT_EQ(groups(t.root), before);
  EXPECT_EQ(t.root->child, a);
}

TEST(MtrCopyTree, ScalesRanges) {
  Tree t(4);
  Mtr_MakeGroup(t.root, 1, 3, MTR_FIXED);
  Mtr_MakeGroup(t.root, 1, 1, 0);
  // Low and size are both multiplied by 2: the group at 1 of size 3 becomes low 2, size 6 and
  // prints as 2..7, and its child at 1 of size 1 becomes (2,3). Flags are carried over unscaled. A
  // factor of 0 or a null tree gives null.
  MtrGroupNode* c = Mtr_CopyTree(t.root, 2);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(groups(c), "(0(2(2,3)7|F)7)\n");
  check_tree(c);
  Mtr_FreeTree(c);
  EXPECT_EQ(Mtr_CopyTree(t.root, 0), nullptr);
  EXPECT_EQ(Mtr_CopyTree(nullptr, 1), nullptr);
}

TEST(MtrBuild, PlainLinks) {
  Tree t(4);
  MtrGroupNode* b = Mtr_CreateLastChild(t.root);
  MtrGroupNode* a = Mtr_CreateFirstChild(t.root);
  MtrGroupNode* c = Mtr_InitTree();
  // The new node starts as a root of its own; linking it behind b also gives it b's parent, so
  // from here on it is freed with the tree.
  Mtr_MakeNextSibling(b, c);
  EXPECT_EQ(t.root->child, a);
  EXPECT_EQ(a->younger, b);
  EXPECT_EQ(b->younger, c);
  EXPECT_EQ(c->elder, b);
  EXPECT_EQ(c->parent, t.root);
  EXPECT_EQ(a->flags, 0u);
}

TEST(MtrPrintGroups, SilentPrintsNothing) {
  Tree t(6);
  Mtr_MakeGroup(t.root, 2, 2, MTR_FIXED);
  testing::internal::CaptureStdout();
  // A second argument of 0 prints and 1 keeps quiet, so the captured output must hold the text
  // exactly once.
  Mtr_PrintGroups(t.root, 0);
  Mtr_PrintGroups(t.root, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "(0(2,3|F)5)\n");
}

TEST(MtrPrintTree, OneLinePerNode) {
  Tree t(6);
  Mtr_MakeGroup(t.root, 2, 2, MTR_FIXED);
  testing::internal::CaptureStdout();
  Mtr_PrintTree(t.root);
  std::string out = testing::internal::GetCapturedStdout();
  // Only the end of each line is matched, from the flags on, which leaves the start of the line
  // open.
  EXPECT_NE(out.find("F=0 L=0 S=6\n"), std::string::npos);
  EXPECT_NE(out.find("F=4 L=2 S=2\n"), std::string::npos);
}

struct ReadCase {
  const char* text;
  int nleaves;
  const char* groups;  // nullptr: refused
};

TEST(MtrReadGroups, AcceptsAndRefuses) {
  // A file is a run of low, size and flag letters separated by any white space, and an empty one
  // gives just the root. One bad entry refuses the whole file: a missing field, a negative or
  // unreadable number, size 0, an unknown letter, too long a flag string, a range past the leaves,
  // or a cut such as 2..5 against 0..3. The huge numbers check that overflow does not wrap into an
  // acceptable range.
  const ReadCase cases[] = {
      {"", 8, "(0,7)\n"},
      {"0 4 D\n4 2 F\n", 8, "(0(0,3)(4,5|F)7)\n"},
      {"  0 2 FS\t2 2 NT", 4, "(0(0,1|FS)(2,3|N)3)\n"},
      {"0 9 D", 8, nullptr},
      {"0 4", 8, nullptr},
      {"-1 2 D", 8, nullptr},
      {"1 0 D", 8, nullptr},
      {"0 2 X", 8, nullptr},
      {"x 2 D", 8, nullptr},
      {"0 2 DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD", 8, nullptr},
      {"0 2 DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD", 8, "(0(0,1)7)\n"},
      {"0 4 D 2 4 D", 8, nullptr},
      {"0 2 D 99999999999999999999999 2 D", 8, nullptr},
      {"2147483647 2147483647 D", 8, nullptr},
  };
  for (const ReadCase& c : cases) {
    FILE* f = std::tmpfile();
    std::fputs(c.text, f);
    // The stream was just written, and it must be repositioned before it can be read, here back to
    // the start.
    std::rewind(f);
    MtrGroupNode* t = Mtr_ReadGroups(f, c.nleaves);
    std::fclose(f);
    if (c.groups == nullptr) {
      EXPECT_EQ(t, nullptr) << c.text;
    } else {
      ASSERT_NE(t, nullptr) << c.text;
      EXPECT_EQ(groups(t), c.groups) << c.text;
    }
    // For refused texts t is null, so this relies on Mtr_FreeTree accepting null.
    Mtr_FreeTree(t);
  }
}

}  // namespace

namespace {

// Builds the tree of a sequence of groups, each made after the previous.
struct Step {
  unsigned low, size;
  const char* after;  // the tree once the group is made
};

TEST(MtrMakeGroupSequence, AppendsFillsGapsEnclosesRunsAndNests) {
  // Each step works on the tree left by the one before, so the order matters and a new step
  // changes the texts after it. Size 40 at 0 is the root's own range: it returns the root and
  // leaves the text unchanged.
  const Step steps[] = {
      {0, 2, "(0(0,1)39)\n"},
      {2, 2, "(0(0,1)(2,3)39)\n"},
      {6, 2, "(0(0,1)(2,3)(6,7)39)\n"},
      {10, 2, "(0(0,1)(2,3)(6,7)(10,11)39)\n"},
      {4, 2, "(0(0,1)(2,3)(4,5)(6,7)(10,11)39)\n"},                     // gap
      {20, 3, "(0(0,1)(2,3)(4,5)(6,7)(10,11)(20,22)39)\n"},             // append
      {2, 6, "(0(0,1)(2(2,3)(4,5)(6,7)7)(10,11)(20,22)39)\n"},          // run
      {4, 4, "(0(0,1)(2(2,3)(4(4,5)(6,7)7)7)(10,11)(20,22)39)\n"},      // nested run
      {10, 13, "(0(0,1)(2(2,3)(4(4,5)(6,7)7)7)(10(10,11)(20,22)22)39)\n"},  // run at the end
      {15, 2, "(0(0,1)(2(2,3)(4(4,5)(6,7)7)7)(10(10,11)(15,16)(20,22)22)39)\n"},
      {23, 1, "(0(0,1)(2(2,3)(4(4,5)(6,7)7)7)(10(10,11)(15,16)(20,22)22)(23,23)39)\n"},
      {30, 2, "(0(0,1)(2(2,3)(4(4,5)(6,7)7)7)(10(10,11)(15,16)(20,22)22)(23,23)(30,31)39)\n"},
      {21, 1, "(0(0,1)(2(2,3)(4(4,5)(6,7)7)7)(10(10,11)(15,16)(20(21,21)22)22)(23,23)(30,31)39)\n"},
      {0, 40, "(0(0,1)(2(2,3)(4(4,5)(6,7)7)7)(10(10,11)(15,16)(20(21,21)22)22)(23,23)(30,31)39)\n"},
      {22, 2, "(0(0,1)(2(2,3)(4(4,5)(6,7)7)7)(10(10,11)(15,16)(20(21,21)22)22)(23,23)(30,31)39)\n"},
      {0, 24, "(0(0(0,1)(2(2,3)(4(4,5)(6,7)7)7)(10(10,11)(15,16)(20(21,21)22)22)(23,23)23)(30,31)39)\n"},
      {36, 4, "(0(0(0,1)(2(2,3)(4(4,5)(6,7)7)7)(10(10,11)(15,16)(20(21,21)22)22)(23,23)23)(30,31)(36,39)39)\n"},
  };
  Tree t(40);
  for (const Step& s : steps) {
    MtrGroupNode* g = Mtr_MakeGroup(t.root, s.low, s.size, MTR_DEFAULT);
    // The expected refusal is recognised by its low alone, so no other step may start at 22.
    const bool refused = s.low == 22;  // cuts (20,22) and (23,23)
    EXPECT_EQ(g == nullptr, refused) << s.low << "+" << s.size;
    EXPECT_EQ(groups(t.root), s.after) << s.low << "+" << s.size;
    check_tree(t.root);
  }
}

// New groups after the last child once the list was changed by the other
// mutators: each must leave the end of the list where it really is.
TEST(MtrMakeGroupSequence, AppendsAfterTheOtherMutators) {
  Tree t(32);
  for (unsigned l = 0; l < 8; l += 2) ASSERT_NE(Mtr_MakeGroup(t.root, l, 2, MTR_DEFAULT), nullptr);
  MtrGroupNode* last = Mtr_FindGroup(t.root, 6, 2);
  // The last child dissolved: the next group follows (4,5).
  Mtr_DissolveGroup(last);
  ASSERT_NE(Mtr_MakeGroup(t.root, 6, 1, MTR_DEFAULT), nullptr);
  EXPECT_EQ(groups(t.root), "(0(0,1)(2,3)(4,5)(6,6)31)\n");
  // The last two swapped: (6) moves to 4, (4,5) to 5-6.
  ASSERT_EQ(Mtr_SwapGroups(Mtr_FindGroup(t.root, 4, 2), Mtr_FindGroup(t.root, 6, 1)), 1);
  EXPECT_EQ(groups(t.root), "(0(0,1)(2,3)(4,4)(5,6)31)\n");
  ASSERT_NE(Mtr_MakeGroup(t.root, 7, 1, MTR_DEFAULT), nullptr);
  EXPECT_EQ(groups(t.root), "(0(0,1)(2,3)(4,4)(5,6)(7,7)31)\n");
  // A node linked in by hand at the end, then a group after it.
  MtrGroupNode* tail = Mtr_CreateLastChild(t.root);
  // The node was linked in without a range, and the range must be set before the next
  // Mtr_MakeGroup, which places groups by comparing bounds.
  tail->low = tail->index = 10;
  tail->size = 2;
  ASSERT_NE(Mtr_MakeGroup(t.root, 12, 1, MTR_DEFAULT), nullptr);
  EXPECT_EQ(groups(t.root), "(0(0,1)(2,3)(4,4)(5,6)(7,7)(10,11)(12,12)31)\n");
  MtrGroupNode* extra = Mtr_InitGroupTree(14, 1);
  Mtr_MakeNextSibling(Mtr_FindGroup(t.root, 12, 1), extra);
  ASSERT_NE(Mtr_MakeGroup(t.root, 16, 1, MTR_DEFAULT), nullptr);
  MtrGroupNode* extra2 = Mtr_InitGroupTree(18, 1);
  Mtr_MakeLastChild(t.root, extra2);
  ASSERT_NE(Mtr_MakeGroup(t.root, 20, 1, MTR_DEFAULT), nullptr);
  EXPECT_EQ(groups(t.root), "(0(0,1)(2,3)(4,4)(5,6)(7,7)(10,11)(12,12)(14,14)(16,16)(18,18)(20,20)31)\n");
  // Enclosing the tail, then appending after the new enclosing group.
  ASSERT_NE(Mtr_MakeGroup(t.root, 16, 5, MTR_DEFAULT), nullptr);
  ASSERT_NE(Mtr_MakeGroup(t.root, 22, 1, MTR_DEFAULT), nullptr);
  ASSERT_NE(Mtr_MakeGroup(t.root, 19, 1, MTR_DEFAULT), nullptr);  // inside (16,20), at its end
  EXPECT_EQ(groups(t.root),
            "(0(0,1)(2,3)(4,4)(5,6)(7,7)(10,11)(12,12)(14,14)(16(16,16)(18,18)(19,19)(20,20)20)(22,22)31)\n");
  // Dissolving the enclosing group puts its children back before (22).
  Mtr_DissolveGroup(Mtr_FindGroup(t.root, 16, 5));
  ASSERT_NE(Mtr_MakeGroup(t.root, 24, 1, MTR_DEFAULT), nullptr);
  EXPECT_EQ(groups(t.root),
            "(0(0,1)(2,3)(4,4)(5,6)(7,7)(10,11)(12,12)(14,14)(16,16)(18,18)(19,19)(20,20)(22,22)(24,24)31)\n");
  check_tree(t.root);
  // A copy and a tree read back append as the original does.
  MtrGroupNode* copy = Mtr_CopyTree(t.root, 1);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(Mtr_MakeGroup(copy, 26, 1, MTR_DEFAULT), nullptr);
  // Made after 26 on purpose: 25 must go into the gap before the last child, not behind it.
  ASSERT_NE(Mtr_MakeGroup(copy, 25, 1, MTR_DEFAULT), nullptr);
  EXPECT_EQ(groups(copy),
            "(0(0,1)(2,3)(4,4)(5,6)(7,7)(10,11)(12,12)(14,14)(16,16)(18,18)(19,19)(20,20)(22,22)(24,24)(25,25)(26,26)31)\n");
  check_tree(copy);
  Mtr_FreeTree(copy);
  FILE* f = std::tmpfile();
  // The last entry encloses the two before it, so the tree is read back with a nested level. The
  // groups made next append to the root at 8 and nest inside (4,5) at 5.
  std::fputs("0 2 D 4 2 D 0 6 D", f);
  std::rewind(f);
  MtrGroupNode* read = Mtr_ReadGroups(f, 16);
  std::fclose(f);
  ASSERT_NE(read, nullptr);
  ASSERT_NE(Mtr_MakeGroup(read, 8, 2, MTR_DEFAULT), nullptr);
  ASSERT_NE(Mtr_MakeGroup(read, 5, 1, MTR_DEFAULT), nullptr);
  EXPECT_EQ(groups(read), "(0(0(0,1)(4(5,5)5)5)(8,9)15)\n");
  check_tree(read);
  Mtr_FreeTree(read);
}

// Many groups one after the other, the way variables are encoded.
TEST(MtrMakeGroupSequence, LongRunOfAppendedGroups) {
  const unsigned n = 3000;
  Tree t(static_cast<int>(2 * n));
  std::string want = "(0";
  for (unsigned i = 0; i < n; ++i) {
    ASSERT_NE(Mtr_MakeGroup(t.root, 2 * i, 2, MTR_FIXED), nullptr);
    // The expected text grows along with the tree: i = 1 adds (2,3|F), and the closing bound for
    // 3000 pairs is 5999.
    want += "(" + std::to_string(2 * i) + "," + std::to_string(2 * i + 1) + "|F)";
  }
  want += std::to_string(2 * n - 1) + ")\n";
  EXPECT_EQ(groups(t.root), want);
  check_tree(t.root);
}

}  // namespace
