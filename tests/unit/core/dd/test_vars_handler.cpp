// The variable handler: placement of new groups, sharing and logical
// parts, release and dissolution, levels after reordering, and the blocks
// left in the package's group tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "dd_env.h"
#include "kdd/kdd.h"
#include "kdd/kddOps.h"
#include "mtr/mtr.h"

namespace qorvy_test {
namespace {

class VarsHandlerTest : public DdEnv {
 protected:
  void SetUp() override
  {
    DdEnv::SetUp();
    // A handler of the test's own over the environment's manager.
    h = VarsHandler_create(dd);
  }

  void TearDown() override
  {
    for (VarsReservation_ptr r : held_res) VarsHandler_release_group(h, r);
    if (h != nullptr) VarsHandler_destroy(h);
    DdEnv::TearDown();
  }

  VarsReservation_ptr reserve(int from, int size, int chunk, bool share, int *low = nullptr)
  {
    int l = -2;
    VarsReservation_ptr r = VarsHandler_reserve_group(h, from, size, chunk, share, &l);
    if (low != nullptr) *low = l;
    EXPECT_EQ(VarsReservation_get_low_level(r), l);
    EXPECT_EQ(VarsReservation_get_high_level(r), l + size - 1);
    return r;
  }

  std::string print()
  {
    FILE *f = std::tmpfile();
    VarsHandler_print(h, f);
    std::string s = FrameworkEnv::read_file(f);
    std::fclose(f);
    return s;
  }

  // The package's group tree in its nested-range form.
  std::string tree()
  {
    MtrGroupNode *root = Kdd_ReadTree(DDMgr_get_dd_manager(dd));
    if (root == nullptr) return "";
    FILE *f = std::tmpfile();
    mtrPrintGroupsTo(f, root);
    std::string s = FrameworkEnv::read_file(f);
    std::fclose(f);
    return s;
  }

  void make_vars(int n)
  {
    if (n > 0) add_free(dd, add_new_var_with_index(dd, n - 1));
  }

  VarsHandler_ptr h = nullptr;
  std::vector<VarsReservation_ptr> held_res;
};

TEST_F(VarsHandlerTest, AFirstGroupOnAnEmptyManagerLeavesIndexZeroOutside)
{
  int low = -1;
  VarsReservation_ptr r = reserve(0, 3, 1, false, &low);
  EXPECT_EQ(low, 1);
  EXPECT_EQ(dd_get_size(dd), 4);
  EXPECT_EQ(print(), "P 1-3 idx:1 chunk:1 (1 users: 0)\n");
  EXPECT_EQ(VarsReservation_get_id(r), 0u);
  EXPECT_TRUE(VarsHandler_release_group(h, r));
  EXPECT_EQ(print(), "");
}

TEST_F(VarsHandlerTest, EqualSharedReservationsShareOneGroup)
{
  VarsReservation_ptr a = reserve(0, 3, 1, true);
  VarsReservation_ptr b = reserve(1, 3, 1, true);  // the group made for a is 1-3
  EXPECT_EQ(print(), "P 1-3 idx:1 chunk:1 (2 users: 0 1)\n");
  EXPECT_EQ(VarsReservation_get_id(b), 1u);
  const std::string with_block = tree();
  EXPECT_FALSE(VarsHandler_release_group(h, a));
  EXPECT_EQ(tree(), with_block);
  EXPECT_TRUE(VarsHandler_release_group(h, b));
  EXPECT_NE(tree(), with_block) << "the block was dissolved";
  EXPECT_EQ(print(), "");
}

TEST_F(VarsHandlerTest, SharedRequestsInsideAGroupAndWithAnotherChunk)
{
  VarsReservation_ptr outer = reserve(-1, 6, 2, false);  // levels 1-6
  VarsReservation_ptr inner = reserve(2, 2, 2, true);
  EXPECT_EQ(print(), "P 1-6 idx:1 chunk:2 (1 users: 0)\n  L 2-3 idx:2 chunk:2 (1 users: 1)\n");
  // The same range as the outer group with another chunk: a new physical
  // group, on new variables since none follow the group.
  int low = -1;
  VarsReservation_ptr other = reserve(1, 6, 3, true, &low);
  EXPECT_EQ(low, 7);
  EXPECT_EQ(dd_get_size(dd), 13);
  // With enough variables it goes right after the group it clashes with.
  VarsHandler_release_group(h, other);
  VarsReservation_ptr next = reserve(1, 6, 3, true, &low);
  EXPECT_EQ(low, 7);
  EXPECT_EQ(dd_get_size(dd), 13) << "existing variables were used";
  held_res = {next, inner, outer};
}

TEST_F(VarsHandlerTest, NonSharedPlacementSkipsTakenLevels)
{
  make_vars(10);
  // Levels 0-9 taken by one group (at existing variables).
  VarsReservation_ptr big = reserve(0, 10, 1, false);
  EXPECT_EQ(VarsReservation_get_low_level(big), 0);
  // Not enough variables after it: new ones.
  int low = -1;
  VarsReservation_ptr r1 = reserve(0, 3, 1, false, &low);
  EXPECT_EQ(low, 10);
  EXPECT_EQ(dd_get_size(dd), 13);
  VarsHandler_release_group(h, r1);
  make_vars(16);
  VarsReservation_ptr r2 = reserve(0, 3, 1, false, &low);
  EXPECT_EQ(low, 10) << "placed at level 10 on existing variables";
  EXPECT_EQ(dd_get_size(dd), 16);
  // A level inside the big group is no free level: the new group goes
  // after every group it would overlap.
  VarsReservation_ptr r3 = reserve(5, 2, 1, false, &low);
  EXPECT_EQ(low, 13);
  held_res = {r3, r2, big};
}

TEST_F(VarsHandlerTest, CanGroupRefusesStraddlingRanges)
{
  EXPECT_TRUE(VarsHandler_can_group(h, 0, 4, 1)) << "empty handler";
  VarsReservation_ptr r = reserve(0, 4, 1, false);  // levels 1-4
  struct Row {
    int from, size, chunk;
    bool ok;
  } rows[] = {{1, 4, 1, true}, {2, 2, 1, true}, {3, 3, 1, false}, {0, 2, 1, false},
              {2, 2, 5, false}, {5, 3, 1, true}, {0, 1, 1, true}};
  for (const Row &row : rows) {
    EXPECT_EQ(VarsHandler_can_group(h, row.from, row.size, row.chunk), row.ok)
        << row.from << "+" << row.size << " chunk " << row.chunk;
  }
  held_res = {r};
}

TEST_F(VarsHandlerTest, LevelsFollowTheBlockWhenThePackageMovesIt)
{
  make_vars(8);
  VarsReservation_ptr r = reserve(0, 3, 1, false);  // indices 0-2 at levels 0-2
  VarsReservation_ptr s = reserve(0, 3, 1, true);
  VarsReservation_ptr t = reserve(3, 1, 1, false);  // index 3 at level 3
  // The block moves down by 4 levels, the single variable up by 3.
  int perm[] = {3, 4, 5, 6, 0, 1, 2, 7};
  ASSERT_EQ(dd_set_order(dd, perm), 1);
  VarsHandler_update_levels(h);
  EXPECT_EQ(print(), "P 0-0 idx:3 chunk:1 (1 users: 2)\nP 4-6 idx:0 chunk:1 (2 users: 0 1)\n")
      << "shifted and sorted by level again";
  EXPECT_EQ(VarsReservation_get_low_level(r), 4);
  EXPECT_EQ(VarsReservation_get_high_level(s), 6);
  EXPECT_EQ(VarsReservation_get_low_level(t), 0);
  held_res = {t, s, r};
}

TEST_F(VarsHandlerTest, ReleasingAPartRemovesItAndPromotesChildren)
{
  VarsReservation_ptr outer = reserve(-1, 8, 1, false);  // levels 1-8
  VarsReservation_ptr mid = reserve(2, 5, 1, true);
  VarsReservation_ptr in1 = reserve(2, 2, 1, true);
  VarsReservation_ptr in2 = reserve(5, 2, 1, true);
  EXPECT_EQ(print(),
            "P 1-8 idx:1 chunk:1 (1 users: 0)\n"
            "  L 2-6 idx:2 chunk:1 (1 users: 1)\n"
            "    L 2-3 idx:2 chunk:1 (1 users: 2)\n"
            "    L 5-6 idx:5 chunk:1 (1 users: 3)\n");
  // A reservation of a logical group is found below the groups that hold
  // its range; its group goes, its parts move up in order.
  EXPECT_TRUE(VarsHandler_release_group(h, mid));
  EXPECT_EQ(print(),
            "P 1-8 idx:1 chunk:1 (1 users: 0)\n"
            "  L 2-3 idx:2 chunk:1 (1 users: 2)\n"
            "  L 5-6 idx:5 chunk:1 (1 users: 3)\n");
  EXPECT_TRUE(VarsHandler_release_group(h, outer));
  EXPECT_EQ(print(), "L 2-3 idx:2 chunk:1 (1 users: 2)\nL 5-6 idx:5 chunk:1 (1 users: 3)\n");
  EXPECT_TRUE(VarsHandler_release_group(h, in2));
  EXPECT_TRUE(VarsHandler_release_group(h, in1));
  EXPECT_EQ(print(), "");
}

TEST_F(VarsHandlerTest, DissolvingSplitsTheEnclosingGroups)
{
  VarsReservation_ptr outer = reserve(-1, 8, 1, false);  // levels 1-8
  VarsReservation_ptr part = reserve(2, 2, 1, true);
  VarsReservation_ptr sibling = reserve(5, 3, 1, true);
  VarsHandler_dissolve_group(h, part);
  // The outer group is gone (its reservation invalid), its other part has a
  // block of its own.
  EXPECT_FALSE(VarsReservation_is_valid(outer));
  EXPECT_EQ(VarsReservation_get_low_level(outer), -1);
  EXPECT_EQ(print(), "P 5-7 idx:5 chunk:1 (1 users: 2)\n");
  EXPECT_FALSE(VarsHandler_release_group(h, outer)) << "an invalid reservation is only freed";
  EXPECT_TRUE(VarsHandler_release_group(h, sibling));
  EXPECT_EQ(print(), "");
}

TEST_F(VarsHandlerTest, DestroyingTheHandlerInvalidatesHeldReservations)
{
  VarsReservation_ptr a = reserve(0, 2, 1, false);
  VarsReservation_ptr b = reserve(-1, 3, 1, false);
  VarsHandler_destroy(h);
  h = nullptr;
  for (VarsReservation_ptr r : {a, b}) {
    EXPECT_EQ(VarsReservation_get_low_level(r), -1);
    EXPECT_EQ(VarsReservation_get_high_level(r), -1);
  }
  h = VarsHandler_create(dd);
  EXPECT_FALSE(VarsHandler_release_group(h, a));
  EXPECT_FALSE(VarsHandler_release_group(h, b));
}

TEST_F(VarsHandlerTest, AFailingBlockIsAnInternalErrorAndReorderingIsRestored)
{
  make_vars(6);
  // A block of the package that the handler does not know of: a new group
  // across its end cannot be made.
  dd_block_ptr foreign = dd_new_var_block(dd, 1, 3);
  ASSERT_NE(foreign, nullptr);
  dd_autodyn_enable(dd, REORDER_WINDOW2);
  EXPECT_TRUE(fails([&] { reserve(2, 3, 1, false); }));
  EXPECT_NE(err().find("vars_handler: Failure during variable group construction"), std::string::npos);
  int method = 0;
  EXPECT_EQ(dd_reordering_status(dd, &method), 1);
  EXPECT_EQ(method, REORDER_WINDOW2);
  EXPECT_EQ(print(), "");
  dd_autodyn_disable(dd);
  EXPECT_EQ(dd_free_var_block(dd, foreign), 0);
}

TEST_F(VarsHandlerTest, ReorderingIsSuspendedWhileAGroupIsMade)
{
  dd_autodyn_enable(dd, REORDER_SIFT);
  VarsReservation_ptr r = reserve(-1, 40, 1, false);
  int method = 0;
  EXPECT_EQ(dd_reordering_status(dd, &method), 1) << "back on afterwards";
  EXPECT_EQ(method, REORDER_SIFT);
  EXPECT_EQ(dd_get_reorderings(dd), 0);
  dd_autodyn_disable(dd);
  held_res = {r};
}

// A sequence of requests of every kind against the handler's forest: new
// groups at the bottom, first fit into gaps, shared requests found exactly,
// inside a group, straddling one or with another chunk.
TEST_F(VarsHandlerTest, ASequenceOfReservationsGivesTheSameForest)
{
  struct Row {
    int from, size, chunk;
    bool share;
    int low;
  } rows[] = {
      {-1, 2, 1, false, 1},   // 1-2 on new variables
      {-1, 3, 1, false, 3},   // 3-5
      {-1, 1, 1, false, 6},   // 6
      {-1, 4, 1, false, 7},   // 7-10
      {0, 2, 1, false, 11},   // no gap: after every group
      {3, 3, 1, true, 3},     // exact: shared
      {4, 2, 1, true, 4},     // inside 3-5: logical part
      {4, 1, 1, true, 4},     // inside the part
      {8, 2, 1, true, 8},     // inside 7-10
      {2, 2, 1, true, 13},    // straddles 1-2 and 3-5: new, at the end
      {7, 4, 2, true, 15},    // another chunk: new, at the end
      {12, 1, 1, false, 19},  // inside 11-12: after the groups
  };
  for (const Row &row : rows) {
    int low = -2;
    held_res.insert(held_res.begin(), reserve(row.from, row.size, row.chunk, row.share, &low));
    EXPECT_EQ(low, row.low) << row.from << "+" << row.size;
  }
  EXPECT_EQ(print(),
            "P 1-2 idx:1 chunk:1 (1 users: 0)\n"
            "P 3-5 idx:3 chunk:1 (2 users: 1 5)\n"
            "  L 4-5 idx:4 chunk:1 (1 users: 6)\n"
            "    L 4-4 idx:4 chunk:1 (1 users: 7)\n"
            "P 6-6 idx:6 chunk:1 (1 users: 2)\n"
            "P 7-10 idx:7 chunk:1 (1 users: 3)\n"
            "  L 8-9 idx:8 chunk:1 (1 users: 8)\n"
            "P 11-12 idx:11 chunk:1 (1 users: 4)\n"
            "P 13-14 idx:13 chunk:1 (1 users: 9)\n"
            "P 15-18 idx:15 chunk:2 (1 users: 10)\n"
            "P 19-19 idx:19 chunk:1 (1 users: 11)\n");
  // Gaps left by released groups are filled first fit, in level order.
  VarsHandler_release_group(h, held_res[held_res.size() - 3]);  // 6
  held_res.erase(held_res.end() - 3);
  VarsHandler_release_group(h, held_res.back());  // 1-2
  held_res.pop_back();
  struct Fit {
    int from, size, low;
  } fits[] = {{0, 2, 0}, {0, 1, 2}, {0, 1, 6}, {5, 1, 20}, {-1, 1, 21}};
  for (const Fit &f : fits) {
    int low = -2;
    held_res.insert(held_res.begin(), reserve(f.from, f.size, 1, false, &low));
    EXPECT_EQ(low, f.low) << f.from << "+" << f.size;
  }
  EXPECT_TRUE(VarsHandler_can_group(h, 4, 2, 1));
  EXPECT_TRUE(VarsHandler_can_group(h, 8, 2, 1));
  EXPECT_TRUE(VarsHandler_can_group(h, 23, 2, 1)) << "past every group";
  EXPECT_FALSE(VarsHandler_can_group(h, 10, 2, 1));
  EXPECT_FALSE(VarsHandler_can_group(h, 15, 4, 1));
  EXPECT_EQ(dd_get_size(dd), 22);
}

// Many one-variable groups, as an encoding of Boolean variables makes them.
TEST_F(VarsHandlerTest, ManySmallGroupsAtTheBottom)
{
  const int n = 500;
  for (int i = 0; i < n; ++i) {
    int low = -2;
    held_res.insert(held_res.begin(), reserve(-1, 1, 1, false, &low));
    ASSERT_EQ(low, i + 1);
  }
  int low = -2;
  VarsReservation_ptr shared = reserve(250, 1, 1, true, &low);
  EXPECT_EQ(low, 250);
  VarsReservation_ptr fit = reserve(0, 1, 1, false, &low);
  EXPECT_EQ(low, 0) << "the level left free below the first group";
  EXPECT_EQ(dd_get_size(dd), n + 1);
  held_res.insert(held_res.begin(), {fit, shared});
  std::string want;
  for (int i = 0; i <= n; ++i) {
    std::string users = i == 250 ? "2 users: 249 500" : "1 users: " + std::to_string(i == 0 ? n + 1 : i - 1);
    want += "P " + std::to_string(i) + "-" + std::to_string(i) + " idx:" + std::to_string(i) +
            " chunk:1 (" + users + ")\n";
  }
  EXPECT_EQ(print(), want);
}

// A group of no levels sits at its low level, after a group that starts
// there; later requests are placed around both as before.
TEST_F(VarsHandlerTest, EmptyGroupsAmongOthers)
{
  make_vars(12);
  struct Row {
    int from, size;
    bool share;
    int low;
  } rows[] = {{0, 2, false, 0}, {4, 2, false, 4}, {4, 0, false, 4}, {4, 0, true, 4},
              {2, 2, false, 2}, {0, 0, true, 0}, {5, 1, true, 5},  {0, 3, false, 6},
              {3, 1, true, 3},  {6, 0, false, 6}, {7, 2, true, 7}, {0, 1, false, 9}};
  std::vector<VarsReservation_ptr> all;
  for (const Row &row : rows) {
    int low = -2;
    all.push_back(reserve(row.from, row.size, 1, row.share, &low));
    EXPECT_EQ(low, row.low) << row.from << "+" << row.size;
  }
  EXPECT_TRUE(VarsHandler_can_group(h, 4, 0, 1));
  EXPECT_FALSE(VarsHandler_can_group(h, 5, 2, 1));
  EXPECT_EQ(print(),
            "P 0-1 idx:0 chunk:1 (1 users: 0)\n"
            "L 0--1 idx:0 chunk:1 (1 users: 5)\n"
            "P 2-3 idx:2 chunk:1 (1 users: 4)\n"
            "  L 3-3 idx:3 chunk:1 (1 users: 8)\n"
            "P 4-5 idx:4 chunk:1 (1 users: 1)\n"
            "  L 5-5 idx:5 chunk:1 (1 users: 6)\n"
            "L 4-3 idx:4 chunk:1 (2 users: 2 3)\n"
            "P 6-8 idx:6 chunk:1 (1 users: 7)\n"
            "  L 7-8 idx:7 chunk:1 (1 users: 10)\n"
            "L 6-5 idx:6 chunk:1 (1 users: 9)\n"
            "P 9-9 idx:9 chunk:1 (1 users: 11)\n");
  // Released through a handler of their own: an empty reservation is not
  // found again by its group.
  VarsHandler_destroy(h);
  h = VarsHandler_create(dd);
  for (VarsReservation_ptr r : all) EXPECT_FALSE(VarsHandler_release_group(h, r));
}


// The level ranges the forest prints, one per group.
std::multiset<std::pair<int, int>> printed_ranges(const std::string &text)
{
  std::multiset<std::pair<int, int>> ranges;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind, range;
    words >> kind >> range;
    const size_t dash = range.find('-', 1);
    ranges.insert({std::stoi(range.substr(0, dash)), std::stoi(range.substr(dash + 1))});
  }
  return ranges;
}

// Groups with shared copies and nested parts, released in a shuffled
// order: each release finds its own group, which goes exactly when its
// last user does, and the forest always holds the ranges still reserved.
TEST_F(VarsHandlerTest, ReleasesInAnyOrderFindTheirGroups)
{
  struct Held {
    VarsReservation_ptr r;
    int low, high;
  };
  std::vector<Held> all;
  for (int g = 0; g < 40; ++g) {
    int low = -2;
    VarsReservation_ptr top = reserve(-1, 4, 1, false, &low);
    all.push_back({top, low, low + 3});
    if (g % 2 == 0) all.push_back({reserve(low, 4, 1, true), low, low + 3});
    if (g % 3 != 0) all.push_back({reserve(low + 1, 2, 1, true), low + 1, low + 2});
    if (g % 5 == 0) all.push_back({reserve(low + 1, 1, 1, true), low + 1, low + 1});
  }
  std::mt19937 rng(68);
  std::shuffle(all.begin(), all.end(), rng);
  std::map<std::pair<int, int>, int> users;
  for (const Held &x : all) users[{x.low, x.high}]++;
  for (const Held &x : all) {
    const bool last = --users[{x.low, x.high}] == 0;
    EXPECT_EQ(VarsHandler_release_group(h, x.r), last) << x.low << "-" << x.high;
    std::multiset<std::pair<int, int>> want;
    for (const auto &[range, count] : users)
      if (count > 0) want.insert(range);
    ASSERT_EQ(printed_ranges(print()), want);
  }
  EXPECT_EQ(print(), "");
}

// The forest's lines with the levels counted from base and without the
// reservation ids (a second build gets other levels and ids).
std::string shifted(const std::string &text, int base)
{
  std::string out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const size_t indent = line.find_first_not_of(' ');
    std::istringstream words(line.substr(indent));
    std::string kind, range;
    words >> kind >> range;
    const size_t dash = range.find('-', 1);
    out += line.substr(0, indent) + kind + " " + std::to_string(std::stoi(range.substr(0, dash)) - base) + "-" +
           std::to_string(std::stoi(range.substr(dash + 1)) - base) + "\n";
  }
  return out;
}

// Dissolving a batch gives the forest that dissolving the same
// reservations one at a time, in order, gives.
TEST_F(VarsHandlerTest, DissolvingABatchEqualsOneAtATime)
{
  auto build = [&](std::vector<VarsReservation_ptr> *kept, int *base) {
    std::vector<VarsReservation_ptr> gone;
    for (int g = 0; g < 30; ++g) {
      int low = -2;
      VarsReservation_ptr top = reserve(-1, 6, 1, false, &low);
      if (g == 0) *base = low;
      VarsReservation_ptr a = reserve(low + 1, 2, 1, true);
      VarsReservation_ptr b = reserve(low + 4, 2, 1, true);
      VarsReservation_ptr inner = reserve(low + 1, 1, 1, true);
      kept->push_back(top);
      kept->push_back(b);
      gone.push_back(g % 2 == 0 ? a : inner);
      kept->push_back(g % 2 == 0 ? inner : a);
    }
    return gone;
  };
  std::vector<VarsReservation_ptr> kept1, kept2;
  int base1 = 0, base2 = 0;
  std::vector<VarsReservation_ptr> gone = build(&kept1, &base1);
  for (VarsReservation_ptr r : gone) VarsHandler_dissolve_group(h, r);
  const std::string one_by_one = shifted(print(), base1);
  for (VarsReservation_ptr r : kept1) VarsHandler_release_group(h, r);
  ASSERT_EQ(print(), "");
  gone = build(&kept2, &base2);
  VarsHandler_dissolve_groups(h, gone.data(), static_cast<int>(gone.size()));
  EXPECT_EQ(shifted(print(), base2), one_by_one);
  EXPECT_NE(one_by_one, "");
  for (VarsReservation_ptr r : kept2) VarsHandler_release_group(h, r);
  EXPECT_EQ(print(), "");
}

}  // namespace
}  // namespace qorvy_test
