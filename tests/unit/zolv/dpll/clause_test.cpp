// Clause blocks and the small containers of the DPLL engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>
#include <vector>

#include "zolv/dpll/clause.h"
#include "zolv/dpll/containers.h"
#include "zolv/utils/exception.h"
#include "zolv/utils/lbool.h"

namespace zolv::dpll {
namespace {

std::string text(const Clause& c)
{
  std::ostringstream o;
  o << c;
  return o.str();
}

int allocations = 0;
// Allocations are counted from 0, so -1 matches none and the hook merely counts.
int fail_at = -1;
bool counting_hook()
{
  // Compares the count before the increment: fail_at = 0 makes the first allocation fail.
  return allocations++ == fail_at;
}

// Installs the counting hook for a scope. The counters are global and the destructor clears the
// hook without restoring an earlier one, so two of these must not nest.
struct Hook {
  Hook(int fail)
  {
    allocations = 0;
    fail_at = fail;
    alloc_failure_hook = counting_hook;
  }
  ~Hook() { alloc_failure_hook = nullptr; }
};

TEST(Clause, BlockLayoutAndText)
{
  Clause* empty = Clause_new(false, -1, {}, false, false);
  EXPECT_EQ(empty->size(), 0u);
  EXPECT_EQ(empty->words(), 4u);
  EXPECT_EQ(empty->id(), -1);
  EXPECT_EQ(text(*empty), "C-1( S:A L:-1 lrnt:0)");
  Clause::release(empty);

  Clause* c = Clause_new(false, 12, {make_lit(1, false), make_lit(3, true)}, true, true);
  // Both trailing flags are set here and show up as L, T and lrnt:1. A block without preprocessor
  // words still prints S:A and L:-1.
  EXPECT_EQ(text(*c), "C12LT(1 ~3 S:A L:-1 lrnt:1)");
  EXPECT_EQ(c->activity(), 0.0f);
  c->set_activity(2.5f);
  EXPECT_EQ(c->activity(), 2.5f);
  // The LBD saturates at 255. Stored unclamped, 300 would need a ninth bit and could spill into
  // the count.
  c->set_lbd(300);
  EXPECT_EQ(c->lbd(), 255u);
  EXPECT_EQ(c->size(), 2u) << "the LBD shares word 0 with the count";
  EXPECT_EQ(c->refcount(), 1u);
  c->retain();
  EXPECT_EQ(c->refcount(), 2u);
  Clause::release(c);
  EXPECT_EQ(c->refcount(), 1u);
  Clause::release(c);  // freed; the sanitizer build checks nothing leaks

  Clause* p = Clause_new(true, 7, {make_lit(0, true), make_lit(33, false), make_lit(5, false)}, false, false);
  // Four words as in the empty block, three for the literals and two more for the preprocessor.
  EXPECT_EQ(p->words(), 9u);
  EXPECT_TRUE(p->has_preprocessor_words());
  EXPECT_EQ(p->id(), 7);
  // Each variable sets the bit of its number modulo 32, whatever its sign: ~0 sets bit 0, 33 sets
  // bit 1 and 5 sets bit 5.
  EXPECT_EQ(p->signature(), (1u << 0) | (1u << 1) | (1u << 5));
  EXPECT_EQ(p->pp_state(), 0u);
  EXPECT_EQ(p->pp_btpoint_var(), -1);
  EXPECT_EQ(text(*p), "C7(~0 33 5 S:A L:-1 lrnt:0)");
  const char* states = "ANILD";
  for (std::uint32_t s = 0; s < 5; ++s) {
    p->set_pp_state(s);
    EXPECT_EQ(text(*p), std::string("C7(~0 33 5 S:") + states[s] + " L:-1 lrnt:0)");
  }
  // A state beyond the five letters is stored as given but prints as nothing after S:.
  p->set_pp_state(9);
  p->set_pp_mark(true);
  p->set_pp_btpoint_var(4);
  EXPECT_EQ(p->pp_state(), 9u);
  EXPECT_TRUE(p->pp_mark());
  EXPECT_EQ(text(*p), "C7(~0 33 5 S: L:4 lrnt:0)");
  Clause::release(p);
}

TEST(Clause, SizeLimitAndAllocationFailure)
{
  // All literal 0: a zero-filled buffer is quick to make.
  Lit* lits = static_cast<Lit*>(std::calloc(Clause::MAX_SIZE + 1, sizeof(Lit)));
  ASSERT_NE(lits, nullptr);
  // Marking the last literal shows whether a block of the largest size was copied to its very end.
  lits[Clause::MAX_SIZE - 1] = make_lit(5, true);
  Clause* big = Clause_new(false, 0, lits, Clause::MAX_SIZE, true, false);
  EXPECT_EQ(big->size(), Clause::MAX_SIZE);
  EXPECT_EQ((*big)[Clause::MAX_SIZE - 1], make_lit(5, true));
  Clause::release(big);
  {
    // This hook only counts, to show that the size is refused before memory is asked for.
    Hook h(-1);
    try {
      Clause_new(false, 0, lits, Clause::MAX_SIZE + 1, false, false);
      ADD_FAILURE();
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "max clause size exceeded (size: 16777216, max: 16777215)");
    }
    EXPECT_EQ(allocations, 0) << "nothing allocated";
  }
  std::free(lits);
  Hook h(0);
  EXPECT_THROW(Clause_new(false, 0, {1, 2}, false, false), std::bad_alloc);
}

// Blocks of every size around the cell sizes (with and without the
// preprocessor words, some shortened in place) made and released in a
// random order: every live block keeps its own words, whatever block was
// given back and handed out again meanwhile.
TEST(Clause, BlocksKeepTheirWordsWhileOthersComeAndGo)
{
  std::mt19937 rng(11);
  struct Live {
    Clause* c;
    std::vector<Lit> lits;
    int id;
  };
  std::vector<Live> live;
  // The size is asserted first, because std::equal reads as many literals from the block as the
  // expected copy holds.
  auto check = [](const Live& l) {
    ASSERT_EQ(l.c->size(), l.lits.size());
    EXPECT_TRUE(std::equal(l.lits.begin(), l.lits.end(), l.c->begin()));
    EXPECT_EQ(l.c->id(), l.id);
    EXPECT_EQ(l.c->refcount(), 1u);
  };
  for (int step = 0; step < 4000; ++step) {
    // About two steps in three create a block, so the live set grows. An empty set forces a
    // creation, since the other branch takes a remainder by live.size().
    if (live.empty() || rng() % 3 != 0) {
      const std::size_t n = rng() % 80;
      std::vector<Lit> lits;
      for (std::size_t k = 0; k < n; ++k) lits.push_back(make_lit(static_cast<int>(rng() % 1000), rng() % 2));
      const int id = step;
      Clause* c = Clause_new(rng() % 2, id, lits, rng() % 2, false);
      // The block now reports fewer literals than it was allocated for, so its release must not be
      // misled by the current size. With n = 5 the literal at index 2 goes and the others keep
      // their order.
      if (n > 1 && rng() % 4 == 0) {
        c->remove_literal(n / 2);
        lits.erase(lits.begin() + static_cast<std::ptrdiff_t>(n / 2));
      }
      live.push_back({c, lits, id});
    } else {
      const std::size_t k = rng() % live.size();
      check(live[k]);
      Clause::release(live[k].c);
      // The last entry fills the gap; the order of live does not matter.
      live[k] = live.back();
      live.pop_back();
    }
  }
  for (const Live& l : live) {
    check(l);
    Clause::release(l.c);
  }
}

// Small blocks come from the cell pool in every build, the sanitizer's too:
// a released cell is the next one handed out for its size, and under the
// address sanitizer a released cell cannot be read or released again.
TEST(Clause, PoolCellsAreReusedAndGuarded)
{
  // This clause and b below have two literals each, so they need the same cell size, while keep
  // stays live in between to show that reuse leaves it alone.
  Clause* a = Clause_new(false, 1, {make_lit(1, false), make_lit(2, false)}, false, false);
  Clause* keep = Clause_new(false, 2, {make_lit(3, false)}, false, false);
  void* where = a;
  Clause::release(a);
  Clause* b = Clause_new(false, 3, {make_lit(4, true), make_lit(5, true)}, false, false);
  EXPECT_EQ(static_cast<void*>(b), where) << "the released cell is reused";
  EXPECT_EQ(text(*keep), "C2(3 S:A L:-1 lrnt:0)");
  Clause::release(b);
#if defined(__SANITIZE_ADDRESS__)
  // b was released just above on purpose. The death checks run in a child process, so the test
  // itself goes on.
  EXPECT_DEATH((void)b->size(), "use-after-poison");
  EXPECT_DEATH(Clause::release(b), "use-after-poison|released twice");
#endif
  Clause::release(keep);
}

TEST(ReallocVector, GrowthRuleAndFailureKeepsContents)
{
  ReallocVector<int> v;
  std::vector<std::size_t> caps;
  for (int i = 0; i < 40; ++i) {
    v.push_back(i);
    if (caps.empty() || caps.back() != v.capacity()) caps.push_back(v.capacity());
  }
  // A full array grows by half, rounded up: 3 becomes 5, 8 becomes 12 and 27 becomes 41.
  EXPECT_EQ(caps, (std::vector<std::size_t>{2, 3, 5, 8, 12, 18, 27, 41}));
  ReallocVector<int> w;
  w.reserve(10);
  // A request above the growth step is met exactly. For 11, growing by half gives 15, which is
  // larger and wins.
  EXPECT_EQ(w.capacity(), 10u);
  w.reserve(11);
  EXPECT_EQ(w.capacity(), 15u);
  {
    Hook h(0);
    // Fills the one slot left (40 of 41) without allocating, so the push after it is the first
    // allocation the hook sees, and it fails.
    for (std::size_t i = v.size(); i < v.capacity(); ++i) v.push_back(static_cast<int>(i));
    EXPECT_THROW(v.push_back(99), std::bad_alloc);
  }
  ASSERT_EQ(v.size(), 41u);
  for (int i = 0; i < 41; ++i) EXPECT_EQ(v[i], i);
  // The array is full again, so this push moves it while its argument refers to the old storage.
  // The value must be read before that storage goes.
  v.push_back(v[0]);  // an element of the array itself, across growth
  EXPECT_EQ(v.back(), 0);
  v.release();
  EXPECT_EQ(v.capacity(), 0u);
  EXPECT_EQ(v.data(), nullptr);
}

// The order compares activities as bit patterns: on every value the
// engine can reach (zero, subnormals, scaled-down and large finite ones)
// it must agree with the floating-point comparison, ties to the index.
TEST(Heap, OrderAgreesWithTheActivityValues)
{
  // Contains the smallest subnormal, the smallest normal number and the double next above 1.0,
  // with equal pairs at indices 0 and 14, 3 and 15, and 6 and 7 for the ties.
  std::vector<double> act{0.0,     4.9e-324, 2.2250738585072014e-308, 1e-300, 1e-100, 0.5, 1.0, 1.0, 1.0000000000000002,
                          1.0526, 3.0,      1e20,                    1e100,  1.9e100, 0.0, 1e-300};
  VarOrderLt lt{act.data()};
  for (int x = 0; x < static_cast<int>(act.size()); ++x)
    for (int y = 0; y < static_cast<int>(act.size()); ++y) {
      double ax = act[static_cast<std::size_t>(x)], ay = act[static_cast<std::size_t>(y)];
      // The case x == y is included: the order must be strict, so an index does not come before
      // itself.
      EXPECT_EQ(lt(x, y), ax > ay || (ax == ay && x < y)) << x << " " << y;
    }
}

TEST(Heap, ActivityOrderTiesToSmallerIndex)
{
  std::mt19937 rng(3);
  std::vector<double> act(200);
  // Only seven different values for 200 variables, so ties are frequent.
  for (double& a : act) a = static_cast<double>(rng() % 7);
  Heap<VarOrderLt> h(VarOrderLt{act.data()});
  for (int v = 199; v >= 0; --v) h.insert(v);
  for (int k = 0; k < 50; ++k) {
    int v = static_cast<int>(rng() % 200);
    // The order reads act through a pointer, so the heap learns of the new value only through
    // increase(), which has to follow the change.
    act[static_cast<std::size_t>(v)] += 3;
    h.increase(v);
  }
  std::vector<int> expect(200);
  for (int i = 0; i < 200; ++i) expect[static_cast<std::size_t>(i)] = i;
  // Ties go to the index, so no two variables are equal and there is just one correct removal
  // sequence to compare with.
  std::sort(expect.begin(), expect.end(), VarOrderLt{act.data()});
  std::vector<int> got;
  while (!h.empty()) got.push_back(h.remove_min());
  EXPECT_EQ(got, expect);
  EXPECT_FALSE(h.in_heap(5));
  std::vector<int> some{9, 4, 150, 77};
  h.build(some);
  EXPECT_EQ(h.size(), 4u);
  EXPECT_TRUE(h.in_heap(150));
  EXPECT_FALSE(h.in_heap(3));
  // An index far beyond those inserted must answer false rather than be looked up.
  EXPECT_FALSE(h.in_heap(100000));
  std::sort(some.begin(), some.end(), VarOrderLt{act.data()});
  for (int v : some) EXPECT_EQ(h.remove_min(), v);
  std::vector<double> equal(3, 1.0);
  Heap<VarOrderLt> e(VarOrderLt{equal.data()});
  e.insert(2);
  e.insert(0);
  e.insert(1);
  EXPECT_EQ(e.remove_min(), 0);
  EXPECT_EQ(e.remove_min(), 1);
  EXPECT_EQ(e.remove_min(), 2);
}

TEST(SmallContainers, IntSetAndCircularQueue)
{
  IntSet s;
  s.begin_pass();
  for (int x : {3, 1, 3, 40, 1, 0}) s.add(x);
  EXPECT_EQ(s.size(), 4u);
  // A new pass empties the set, so 40 counts as new although the previous pass had it.
  s.begin_pass();
  s.add(40);
  s.add(40);
  EXPECT_EQ(s.size(), 1u);

  IntCircularQueue q(3);
  for (unsigned x : {5u, 7u}) q.push(x);
  EXPECT_EQ(q.size(), 2u);
  EXPECT_EQ(q.sum(), 12u);
  // The sum follows the window: 5 + 7 + 1 = 13, then 18 once 10 replaces 5, then 31 once 20
  // replaces 7.
  for (unsigned x : {1u, 10u, 20u}) q.push(x);  // 5 and 7 drop out
  EXPECT_TRUE(q.full());
  EXPECT_EQ(q.sum(), 31u);
  for (int k = 0; k < 100; ++k) q.push(2u);
  EXPECT_EQ(q.sum(), 6u);
  q.clear();
  EXPECT_EQ(q.size(), 0u);
  EXPECT_EQ(q.sum(), 0u);
  // Flipping the low bit negates a value, so a literal's value is its variable's value xor its
  // sign. An unassigned value keeps the bit worth 2 either way.
  EXPECT_EQ(l_True ^ 1, l_False);
  EXPECT_TRUE(((l_Undef ^ 1) & 2) != 0) << "an unassigned literal reads 2 or 3";
}

}  // namespace
}  // namespace zolv::dpll
