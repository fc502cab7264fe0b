// Delta-rationals and the variable-keyed containers: order with delta and
// infinities, floor, sharing of payloads, the pool's chunks, tombstones of
// VarSet, its unions against an ordered set, and the growth of VarMap.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "zolv/theory/la/deltanumber.h"
#include "zolv/theory/la/lasolver.h"
#include "zolv/theory/la/varcontainers.h"

namespace {

using zolv::QNumber;
using zolv::la::cmp;
using zolv::la::DNumber;

// A number is printed as a pair, the rational part and the coefficient of an infinitely small
// positive delta. Order goes by the rational part first and by the delta only on a tie, and
// infinities lie outside every finite number.
TEST(DeltaNumbers, TextOrderAndFloor)
{
  EXPECT_EQ(DNumber().to_str(), "<0,0>");
  EXPECT_EQ(DNumber::plus_inf.to_str(), "+INF");
  EXPECT_EQ(DNumber::minus_inf.to_str(), "-INF");
  EXPECT_EQ(DNumber(QNumber(3, 2), -1).to_str(), "<3/2,-1>");
  // A default number and an explicitly built zero compare equal: the values count, not which
  // payload holds them.
  EXPECT_EQ(cmp(DNumber(), DNumber(0, 0), true), 0);
  struct Case {
    DNumber a, b;
    int want;
  };
  // In the second row 2 beats 1 + 7d, as no multiple of delta makes up for a gap between the
  // rationals. The row with 10^30 shows that even a number beyond 64 bits stays below +INF.
  const Case cases[] = {
      {DNumber(1, -1), DNumber(1, 0), -1},  // 1 - d < 1
      {DNumber(2, 0), DNumber(1, 7), 1},
      {DNumber::minus_inf, DNumber::plus_inf, -1},
      {DNumber::plus_inf, DNumber(QNumber::from_str("1000000000000000000000000000000"), 5), 1},
      {DNumber(5, 0), DNumber::minus_inf, 1},
      {DNumber(DNumber::plus_inf), DNumber::plus_inf, 0},
      {DNumber(3, 1), DNumber(3, 1), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cmp(c.a, c.b, true), c.want) << c.a << " vs " << c.b;
    // Swapping the sides must give exactly the negated result, so cmp returns -1, 0 or 1 and not
    // just any sign.
    EXPECT_EQ(cmp(c.b, c.a, true), -c.want) << c.b << " vs " << c.a;
  }
  // 3 - d lies just below 3, so its floor is 2, while 3 + d still floors to 3. Once the rational
  // part is not whole the delta changes nothing: -5/2 gives -3 with or without it.
  EXPECT_EQ(DNumber(3, -1).floor(), QNumber(2));
  EXPECT_EQ(DNumber(3, 1).floor(), QNumber(3));
  EXPECT_EQ(DNumber(3, 0).floor(), QNumber(3));
  EXPECT_EQ(DNumber(QNumber(-5, 2), 0).floor(), QNumber(-3));
  EXPECT_EQ(DNumber(QNumber(-5, 2), -4).floor(), QNumber(-3));
}

TEST(DeltaNumbers, ArithmeticSharingAndInfinities)
{
  DNumber a(1, 2);
  DNumber copy(a);
  // Copying shares the payload and only raises its count. The += below must therefore give a a new
  // payload, leaving copy as the one owner of the old one with its value unchanged.
  EXPECT_EQ(a.refcount(), 2);
  a += DNumber(3, 4);
  EXPECT_EQ(a.to_str(), "<4,6>");
  EXPECT_EQ(copy.to_str(), "<1,2>");
  EXPECT_EQ(copy.refcount(), 1);
  // Unshared: in place.
  DNumber b(1, 1);
  b += DNumber(1, 1);
  EXPECT_EQ(b.to_str(), "<2,2>");
  EXPECT_EQ((a - b).to_str(), "<2,4>");
  // Scaling applies to both parts: 4 and 6 times -1/2 give -2 and -3.
  EXPECT_EQ((a * QNumber(-1, 2)).to_str(), "<-2,-3>");
  EXPECT_EQ((QNumber(2) * a).to_str(), "<8,12>");
  EXPECT_EQ(a + DNumber::plus_inf, DNumber::plus_inf);
  EXPECT_EQ(DNumber::minus_inf + a, DNumber::minus_inf);
  DNumber c(5, 0);
  c += DNumber::plus_inf;
  EXPECT_EQ(c.to_str(), "+INF");
  EXPECT_EQ((DNumber::plus_inf * QNumber(3)).to_str(), "+INF");
  // The zero payload is never counted.
  int zc = DNumber::zero.count;
  {
    DNumber z1;
    DNumber z2(z1);
    DNumber z3;
    z3 = z2;
  }
  EXPECT_EQ(DNumber::zero.count, zc);
  EXPECT_EQ(zc, 2);
  // Infinite operands of subtraction and scaling are internal errors.
  EXPECT_THROW(a - DNumber::plus_inf, zolv::Exception);
  EXPECT_THROW(a -= DNumber::minus_inf, zolv::Exception);
  // Only a positive factor is accepted for an infinity; a negative or zero one throws instead of
  // flipping the sign or giving zero.
  EXPECT_THROW(DNumber::plus_inf * QNumber(-1), zolv::Exception);
  EXPECT_THROW(DNumber::minus_inf * QNumber(0l), zolv::Exception);
  // Infinity is refused only on the right of a subtraction; taking a finite number from +INF
  // leaves +INF.
  EXPECT_EQ((DNumber::plus_inf - a).to_str(), "+INF");
}

// The fused step of the value updates: in place on an unshared payload, a
// new payload when shared (the copy keeps its value), the delta part taken
// along or left, infinities as the two-step form gives them.
TEST(DeltaNumbers, FusedMultiplyAdd)
{
  // Each row expects v + t*c. Second row: 1/3 + 2/3 * -3/4 = -1/6, and the delta part 0 + -1 *
  // -3/4 = 3/4. The last row steps past the largest signed 64-bit integer and must carry on
  // exactly.
  struct Row {
    DNumber v, t;
    QNumber c;
    const char* want;
  } rows[] = {
      {DNumber(1, 2), DNumber(3, 0), QNumber(1, 2), "<5/2,2>"},
      {DNumber(QNumber(1, 3), 0), DNumber(QNumber(2, 3), -1), QNumber(-3, 4), "<-1/6,3/4>"},
      {DNumber(), DNumber(QNumber(7, 5), QNumber(1, 5)), QNumber(5), "<7,1>"},
      {DNumber(QNumber(1, 6), QNumber(1, 10)), DNumber(QNumber(1, 4), QNumber(1, 15)), QNumber(2, 3), "<1/3,13/90>"},
      {DNumber(QNumber::from_str("9223372036854775807"), 0), DNumber(1, 0), QNumber(1), "<9223372036854775808,0>"},
  };
  for (Row& r : rows) {
    // Built from the two parts, not copied from r.v, since a copy would share the payload and miss
    // the in-place path.
    DNumber unshared(r.v.q(), r.v.k());
    unshared.add_mul(r.t, r.c);
    EXPECT_EQ(unshared.to_str(), r.want);
    EXPECT_EQ(unshared.to_str(), (r.v + r.t * r.c).to_str());
    // keep, shared and r.v all hold the same payload here, so a write in place would show up in
    // the other two.
    DNumber keep(r.v), shared(r.v);
    std::string before = keep.to_str();
    shared.add_mul(r.t, r.c);
    EXPECT_EQ(shared.to_str(), r.want);
    EXPECT_EQ(keep.to_str(), before) << "a shared payload changed";
    EXPECT_EQ(r.v.to_str(), before);
  }
  DNumber inf(DNumber::plus_inf);
  inf.add_mul(DNumber(4, 1), QNumber(-2));
  EXPECT_EQ(inf.to_str(), "+INF");
  DNumber fin(1, 0);
  // 1 + 3 * -INF is -INF: an infinite factor takes over a finite start, just as an infinite start
  // survives a finite step above.
  fin.add_mul(DNumber::minus_inf, QNumber(3));
  EXPECT_EQ(fin.to_str(), "-INF");
}

TEST(DeltaNumbers, PoolTakesChunksOf16384AndReusesFreedPayloads)
{
  auto chunks = [] {
    int n = 0;
    for (auto* b = DNumber::pool.blocks; b; b = b->next) ++n;
    return n;
  };
  auto free_count = [] {
    std::size_t n = 0;
    for (auto* l = DNumber::pool.free_list; l; l = l->next) ++n;
    return n;
  };
  // Without it the free list could be empty because no chunk was ever taken, and the count before
  // would be 0.
  DNumber warm(1, 1);  // at least one chunk exists
  int before = chunks();
  std::size_t avail = free_count();
  std::vector<DNumber> live;
  live.reserve(avail + 1);
  // Uses up exactly the free payloads, whatever earlier tests left behind, so the list ends empty
  // with no new chunk. Even the explicit zero at i = 0 takes a payload from the pool.
  for (std::size_t i = 0; i < avail; ++i) live.emplace_back(static_cast<int>(i), 0);
  EXPECT_EQ(chunks(), before);
  EXPECT_EQ(DNumber::pool.free_list, nullptr);
  // One payload more than was free forces a new chunk; it uses one of the 16384, leaving 16383 on
  // the list.
  live.emplace_back(-1, 0);
  EXPECT_EQ(chunks(), before + 1);
  EXPECT_EQ(free_count(), 16383u);
  EXPECT_EQ(DNumber::pool.block_size, 16384u);
  const void* freed = &live[7].q();
  // Assigning zero drops the last reference to the old payload, which goes to the front of the
  // free list. The next number built takes that same address.
  live[7] = DNumber();
  DNumber again(42, 0);
  EXPECT_EQ(static_cast<const void*>(&again.q()), freed);
}

TEST(VarContainers, VarSetTombstonesAndRebuilds)
{
  zolv::la::VarSet s;
  EXPECT_TRUE(s.insert(5).second);
  EXPECT_TRUE(s.insert(3).second);
  EXPECT_TRUE(s.insert(9).second);
  EXPECT_FALSE(s.insert(5).second);
  EXPECT_EQ(std::vector<int>(s.begin(), s.end()), (std::vector<int>{3, 5, 9}));
  // Erasing marks the word and keeps it in place: three words remain for two live ids, and a
  // second erase of the same id reports 0.
  EXPECT_EQ(s.erase(5), 1u);
  EXPECT_EQ(s.erase(5), 0u);
  EXPECT_EQ(s.num_words(), 3u);
  EXPECT_EQ(s.size(), 2u);
  EXPECT_EQ(std::vector<int>(s.begin(), s.end()), (std::vector<int>{3, 9}));
  // Inserting an erased id revives its word, so the word count stays at 3.
  EXPECT_TRUE(s.insert(5).second);
  EXPECT_EQ(s.num_words(), 3u);
  EXPECT_EQ(s.size(), 3u);
  // Eight words: the seventh erase leaves size 1 < 8/4 and compacts.
  zolv::la::VarSet e;
  for (int i = 1; i <= 8; ++i) e.insert(i);
  // After six erasures two ids are live, and 2 is not below 8/4, so all eight words are still
  // there.
  for (int i = 1; i <= 6; ++i) e.erase(i);
  EXPECT_EQ(e.num_words(), 8u);
  e.erase(7);
  EXPECT_EQ(e.num_words(), 1u);
  EXPECT_EQ(std::vector<int>(e.begin(), e.end()), (std::vector<int>{8}));
  zolv::la::VarSet f;
  for (int i = 1; i <= 4; ++i) f.insert(i);
  // One live id of four is not below 4/4, so nothing is compacted until the fourth erase brings
  // the size to 0.
  for (int i = 1; i <= 3; ++i) f.erase(i);
  EXPECT_EQ(f.num_words(), 4u);
  f.erase(4);
  EXPECT_EQ(f.num_words(), 0u);
  EXPECT_TRUE(f.begin() == f.end());
  zolv::la::VarSet g;
  g.insert(2);
  g.insert(4);
  g.erase(2);
  g.erase(4);
  // Iteration has to skip erased words at the front as well, so begin() equals end() once every id
  // is gone.
  EXPECT_TRUE(g.begin() == g.end());
  // A union with sorted ids drops the tombstones; ids already live, erased
  // or beyond either end all end up once.
  zolv::la::VarSet m;
  for (int i : {2, 4, 6, 8, 10}) m.insert(i);
  m.erase(4);
  m.erase(10);
  std::vector<zolv::la::VarSet::VarFlag> scratch;
  // The live ids are 2, 6 and 8. Of the new ones 4 was erased and comes back, 6 is already live
  // and stays single, 1 and 12 extend the ends; the erased 10 is dropped, which leaves seven words
  // for seven ids. The ids must be passed in ascending order.
  m.merge_sorted({1, 4, 6, 7, 12}, scratch);
  EXPECT_EQ(std::vector<int>(m.begin(), m.end()), (std::vector<int>{1, 2, 4, 6, 7, 8, 12}));
  EXPECT_EQ(m.size(), 7u);
  EXPECT_EQ(m.num_words(), 7u);
  EXPECT_TRUE(m.contains(4));
  EXPECT_FALSE(m.contains(10));
  m.merge_sorted({}, scratch);
  EXPECT_EQ(m.size(), 7u);
  zolv::la::VarSet n;
  n.merge_sorted({3, 5}, scratch);
  EXPECT_EQ(std::vector<int>(n.begin(), n.end()), (std::vector<int>{3, 5}));
}

// Unions of few ids into long sets with tombstones (the shape of a pivot's
// column updates) and of many ids, against a plain ordered set.
TEST(VarContainers, VarSetUnionsAgreeWithAnOrderedSet)
{
  struct Case {
    int live;     // ids 2, 4, ... before erasures
    int erased;   // every erased-th id erased (0: none)
    int ids;      // ids in the union
    int spread;   // ids drawn from 1 .. spread
  };
  // The rows vary where the ids fall: {40, 4, 1, 10} hits only the low end of a long set, {40, 0,
  // 2, 1000} lands mostly beyond its end, and {50, 2, 40, 120} brings in more ids than are live at
  // the start.
  const Case cases[] = {{100, 0, 1, 250}, {100, 3, 2, 250}, {200, 2, 5, 450}, {64, 0, 3, 64},
                        {300, 5, 8, 700}, {40, 4, 1, 10},   {40, 0, 2, 1000}, {50, 2, 40, 120}};
  for (const Case& c : cases) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
      SCOPED_TRACE("live " + std::to_string(c.live) + " ids " + std::to_string(c.ids) + " seed " +
                   std::to_string(seed));
      std::mt19937 rng(seed);
      zolv::la::VarSet s;
      std::set<int> model;
      for (int i = 1; i <= c.live; ++i) {
        s.insert(2 * i);
        model.insert(2 * i);
      }
      if (c.erased)
        for (int i = 1; i <= c.live; i += c.erased) {
          s.erase(2 * i);
          model.erase(2 * i);
        }
      // Kept across the rounds, so whatever one union leaves in it must not affect the next.
      std::vector<zolv::la::VarSet::VarFlag> scratch;
      for (int round = 0; round < 4; ++round) {
        // An ordered set makes the drawn ids distinct and ascending, as merge_sorted needs. A
        // row's ids must not exceed its spread, or the drawing would never end.
        std::set<int> drawn;
        while (static_cast<int>(drawn.size()) < c.ids) drawn.insert(std::uniform_int_distribution<int>(1, c.spread)(rng));
        std::vector<int> ids(drawn.begin(), drawn.end());
        s.merge_sorted(ids, scratch);
        model.insert(ids.begin(), ids.end());
        ASSERT_EQ(std::vector<int>(s.begin(), s.end()), std::vector<int>(model.begin(), model.end()));
        ASSERT_EQ(s.size(), model.size());
        for (int v : ids) ASSERT_TRUE(s.contains(v));
        // Erase a few again, so that later unions meet fresh tombstones.
        for (int k = 0; k < 3 && !ids.empty(); ++k) {
          // With fewer than three ids the index wraps and the same id is erased again, which must
          // change neither side.
          const int v = ids[static_cast<std::size_t>(k) % ids.size()];
          s.erase(v);
          model.erase(v);
        }
      }
    }
  }
}

TEST(VarContainers, VarMapGrowthAndPresence)
{
  zolv::la::VarMap<DNumber, true, false> values;
  EXPECT_EQ(values.size(), 0u);
  // Mere access grows the map to hold the key: 10 gives size 11. Going one past the end then
  // doubles it to 22 rather than adding a single slot.
  values[10];
  EXPECT_EQ(values.size(), 11u);
  values[11] = DNumber(1, 0);
  EXPECT_EQ(values.size(), 22u);
  EXPECT_EQ(values[3].to_str(), "<0,0>");
  zolv::la::VarMap<std::vector<int>, true, true> lists;
  EXPECT_FALSE(lists.is_present(4));
  (void)lists[4];  // a read marks the key present
  EXPECT_TRUE(lists.is_present(4));
  EXPECT_EQ(lists.num_present(), 1u);
  lists[4].push_back(1);
  // Erasing clears the value along with the mark. The read of lists[4] at the end finds an empty
  // vector, not the 1 pushed before.
  lists.erase(4);
  EXPECT_FALSE(lists.is_present(4));
  EXPECT_EQ(lists.num_present(), 0u);
  EXPECT_TRUE(lists[4].empty());
  zolv::la::VarMap<zolv::la::VariableBounds, true, false> bounds;
  // A fresh entry already holds the unbounded bottom level, with constraint index -1.
  EXPECT_EQ(bounds[2].to_str(), "{ <-1,0,-INF,+INF> } ");
  zolv::la::VarSparseSet sp;
  EXPECT_TRUE(sp.insert(4).second);
  EXPECT_TRUE(sp.insert(1).second);
  EXPECT_FALSE(sp.insert(4).second);
  EXPECT_EQ(std::vector<int>(sp.begin(), sp.end()), (std::vector<int>{1, 4}));
}

TEST(VarContainers, BoundStacks)
{
  zolv::la::VariableBounds b;
  EXPECT_EQ(b.lower(), DNumber::minus_inf);
  EXPECT_EQ(b.upper(), DNumber::plus_inf);
  EXPECT_EQ(b.get_lower_constraint_index(), -1);
  // The two getters differ on an unbounded variable: the lower one returns -1, the upper one
  // throws.
  EXPECT_THROW(b.get_upper_constraint_index(), zolv::Exception);
  b.push_bounds(4, false, DNumber(2, 0), DNumber::plus_inf);
  // This level repeats the lower bound 2 and tightens only the upper one. The lower index below is
  // therefore still 4, the constraint that set the bound, while the upper index is 9.
  b.push_bounds(9, true, DNumber(2, 0), DNumber(5, 0));
  EXPECT_EQ(b.to_str(), "{ <9,1,<2,0>,<5,0>> ; <4,0,<2,0>,+INF> ; <-1,0,-INF,+INF> } ");
  EXPECT_EQ(b.get_lower_constraint_index(), 4);
  EXPECT_EQ(b.get_upper_constraint_index(), 9);
  zolv::la::VariableBounds copy(b);
  copy.pop_constraint(9);
  EXPECT_EQ(copy.upper(), DNumber::plus_inf);
  EXPECT_EQ(copy.lower(), DNumber(2, 0));
  EXPECT_EQ(copy.get_lower_constraint_index(), 4);
  EXPECT_EQ(b.upper(), DNumber(5, 0));
  zolv::la::VariableBounds c(b);
  // Popping a constraint below the top takes the levels above it as well: 4 goes together with 9,
  // and only the bottom level is left.
  c.pop_constraint(4);
  EXPECT_EQ(c.depth(), 1u);
  // An index not on the stack drops every bound.
  b.pop_constraint(77);
  EXPECT_EQ(b.depth(), 1u);
  // The bottom level is never removed, so popping an unknown index again leaves the depth at 1.
  b.pop_constraint(77);
  EXPECT_EQ(b.depth(), 1u);
}

}  // namespace
