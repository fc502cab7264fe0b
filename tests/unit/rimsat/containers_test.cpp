// Growth rules and behaviour of the solver's containers and clause region.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "rimsat/containers.h"
#include "rimsat/solver.h"
#include "rimsat/types.h"

namespace {

using namespace Rimsat;

// Each expected value is the old capacity plus the larger of two amounts: the shortfall rounded up
// to even, and half the old capacity plus 2, rounded down to even. For 8 -> 9 that is 8 + max(2,
// 6) = 14; for 0 -> 100 the shortfall of 100 decides. A request that already fits, 10 -> 10,
// changes nothing.
TEST(Vec, CapacityGrowthPoints) {
  struct Row {
    int start_cap;
    int request;
    int expected;
  };
  const Row rows[] = {
      {0, 1, 2}, {4, 5, 8}, {2, 3, 4}, {8, 9, 14}, {0, 100, 100}, {14, 15, 22}, {10, 10, 10},
  };
  for (const Row& r : rows) {
    vec<int> v;
    if (r.start_cap > 0) v.capacity(r.start_cap);
    // Holds for even starting values, which an empty vector takes exactly; an odd one would be
    // rounded up and stop the test here.
    ASSERT_EQ(v.capacity(), r.start_cap);
    v.capacity(r.request);
    EXPECT_EQ(v.capacity(), r.expected) << r.start_cap << " -> " << r.request;
  }
}

TEST(Vec, OverflowThrowsAndKeepsContents) {
  vec<char> v;
  v.push('a');
  v.push('b');
  // The request cannot be met within int: from a capacity of 2 the shortfall rounds up to
  // 2147483646, and adding 2 passes INT32_MAX. The throw has to come before the buffer or the size
  // is touched, which the checks below confirm.
  EXPECT_THROW(v.capacity(INT32_MAX), OutOfMemoryException);
  ASSERT_EQ(v.size(), 2);
  EXPECT_EQ(v[0], 'a');
  EXPECT_EQ(v[1], 'b');
}

TEST(Vec, PushOfOwnElementSurvivesReallocation) {
  vec<int> v;
  v.push(7);
  // v[0] lives in the buffer that a growing push may move, so its value must outlast the move. A
  // hundred pushes cross several growth points.
  for (int i = 0; i < 100; i++) v.push(v[0]);
  for (int i = 0; i < v.size(); i++) ASSERT_EQ(v[i], 7);
}

TEST(Vec, GrowShrinkClearCopy) {
  vec<int> v;
  v.growTo(3, 9);
  // Without a fill value the new elements are value-initialized, hence the two zeros after the
  // nines.
  v.growTo(5);
  EXPECT_EQ((std::vector<int>{v[0], v[1], v[2], v[3], v[4]}), (std::vector<int>{9, 9, 9, 0, 0}));
  // The argument is the number of elements to drop, not the new size: 5 - 2 = 3.
  v.shrink(2);
  EXPECT_EQ(v.size(), 3);
  vec<int> w;
  w.push(1);
  v.copyTo(w);
  EXPECT_EQ(w.size(), 3);
  EXPECT_EQ(w[2], 9);
  int cap = v.capacity();
  // A plain clear keeps the buffer for reuse; clear(true) also releases it.
  v.clear();
  EXPECT_EQ(v.capacity(), cap);
  v.clear(true);
  EXPECT_EQ(v.capacity(), 0);
}

// Capacity climbs a fixed ladder from 0 until the request fits: 2, 4, 8, 14, 24 and so on. A step
// adds cap/2 + cap/8 + 2, rounded down to even, so 14 gains 7 + 1 + 2 = 10. The request picks the
// rung but does not shape it, which is why 1048576 ends at 1114192.
TEST(ClauseRegion, GrowthSequence) {
  struct Row {
    uint32_t request;
    uint32_t expected;
  };
  const Row rows[] = {{1, 2}, {3, 4}, {5, 8}, {9, 14}, {15, 24}, {1048576, 1114192}};
  for (const Row& r : rows) {
    RegionAllocator region(r.request);
    EXPECT_EQ(region.capacity(), r.expected) << r.request;
  }
}

TEST(ClauseRegion, SolverRegionStartsAndGrowsAsSpecified) {
  Solver s;
  EXPECT_EQ(s.clause_region.capacity(), 1114192u);
  // Fill the region with clauses of 2 literals (3 words each) until it grows.
  for (int i = 0; i < 4; i++) s.newVar();
  vec<Lit> lits;
  lits.push(mkLit(0));
  lits.push(mkLit(1));
  while (s.clause_region.size() + 3 <= s.clause_region.capacity()) s.clause_region.alloc(lits);
  // The loop stops with fewer than three words free, so filling up must not have grown the region.
  // The next clause forces exactly one step: 1114192 + 696372 = 1810564.
  EXPECT_EQ(s.clause_region.capacity(), 1114192u);
  s.clause_region.alloc(lits);
  EXPECT_EQ(s.clause_region.capacity(), 1810564u);
}

TEST(ClauseRegion, AllocationOverflowThrows) {
  RegionAllocator region(16);
  region.alloc(10);
  // In 32 bits 10 + (UINT32_MAX - 5) wraps to 4, which would seem to fit in the capacity. The
  // overflow must be noticed and the size left at 10.
  EXPECT_THROW(region.alloc(UINT32_MAX - 5), OutOfMemoryException);
  EXPECT_EQ(region.size(), 10u);
}

TEST(RingQueue, GrowsWhenFilledAndKeepsOrder) {
  RingQueue<CRef> q;
  EXPECT_EQ(q.bufferSize(), 1);
  // The buffer grows as soon as an insertion fills it, so a slot stays free: 1, 2 and 3 elements
  // sit in buffers of 2, 3 and 5. The new size is (3 * old + 1) / 2 rounded down, for example (3 *
  // 3 + 1) / 2 = 5.
  const int expected_buffer[] = {2, 3, 5};
  for (int i = 0; i < 3; i++) {
    q.insert(static_cast<CRef>(i));
    EXPECT_EQ(q.bufferSize(), expected_buffer[i]) << "after insertion " << i + 1;
  }
  for (CRef i = 0; i < 3; i++) {
    EXPECT_EQ(q.peek(), i);
    q.pop();
  }
  EXPECT_EQ(q.size(), 0);
}

TEST(RingQueue, SizeAndOrderAcrossWrapAround) {
  RingQueue<CRef> q;
  // Plain reference for the queue contents. A round adds three and removes two, so the queue gains
  // one element a round and ends with 50; it therefore has to grow as well as wrap.
  std::vector<CRef> model;
  CRef next = 0;
  // Interleave insertions and pops so the indices wrap many times.
  for (int round = 0; round < 50; round++) {
    for (int k = 0; k < 3; k++) {
      q.insert(next);
      model.push_back(next++);
    }
    for (int k = 0; k < 2; k++) {
      ASSERT_EQ(q.peek(), model.front());
      model.erase(model.begin());
      q.pop();
    }
    ASSERT_EQ(q.size(), static_cast<int>(model.size()));
    for (int i = 0; i < q.size(); i++) ASSERT_EQ(q[i], model[i]);
  }
  q.clear(true);
  EXPECT_EQ(q.size(), 0);
  EXPECT_EQ(q.bufferSize(), 1);
}

TEST(Sort, SortsEveryLengthAroundTheSwitch) {
  for (int n : {0, 1, 2, 14, 15, 16, 17, 100, 1000}) {
    for (int pattern = 0; pattern < 3; pattern++) {
      vec<int> v;
      std::vector<int> ref;
      for (int i = 0; i < n; i++) {
        // Three shapes: scattered values that repeat from i = 97 on, strictly descending, and long
        // runs of equal keys.
        int x = pattern == 0 ? (i * 7919) % 97 : pattern == 1 ? n - i : i % 3;
        v.push(x);
        ref.push_back(x);
      }
      sort(v);
      std::sort(ref.begin(), ref.end());
      for (int i = 0; i < n; i++) ASSERT_EQ(v[i], ref[i]) << n << "/" << pattern;
    }
  }
}

// The first comparison tells the method: selection sort compares element 1
// with element 0; quicksort compares element 0 with the pivot at size/2.
TEST(Sort, FifteenElementsSelectionSixteenPartitioned) {
  struct Recorder {
    // A pointer, so that copies of the comparator made inside sort still record into the same
    // vector.
    std::vector<std::pair<int, int>>* calls;
    bool operator()(int a, int b) const {
      calls->emplace_back(a, b);
      return a < b;
    }
  };
  for (int n : {15, 16}) {
    std::vector<int> values;
    // Values are 100 plus the index, so a recorded pair reveals the positions compared: 108 is
    // element 16 / 2 = 8.
    for (int i = 0; i < n; i++) values.push_back(100 + i);
    std::vector<std::pair<int, int>> calls;
    sort(values.data(), n, Recorder{&calls});
    ASSERT_FALSE(calls.empty());
    if (n == 15)
      EXPECT_EQ(calls.front(), std::make_pair(101, 100));
    else
      EXPECT_EQ(calls.front(), std::make_pair(100, 108));
  }
}

TEST(Heap, OrdersByComparatorAndSupportsUpdates) {
  IntMap<int, double> act;
  for (int i = 0; i < 10; i++) act.insert(i, i * 1.0);
  // The comparator reads act at the time of the call, so changing an activity silently breaks the
  // heap order until decrease or increase is called for that key. Larger activity counts as
  // smaller, so raising act[2] calls for decrease.
  struct Gt {
    const IntMap<int, double>* a;
    bool operator()(int x, int y) const { return (*a)[x] > (*a)[y]; }
  };
  Heap<int, Gt> heap(Gt{&act});
  for (int i = 0; i < 10; i++) heap.insert(i);
  EXPECT_TRUE(heap.inHeap(3));
  act[2] = 100;
  heap.decrease(2);
  act[9] = -1;
  heap.increase(9);
  std::vector<int> order;
  while (!heap.empty()) order.push_back(heap.removeMin());
  EXPECT_EQ(order, (std::vector<int>{2, 8, 7, 6, 5, 4, 3, 1, 0, 9}));
  EXPECT_FALSE(heap.inHeap(3));

  vec<int> some;
  some.push(4);
  some.push(1);
  some.push(7);
  heap.build(some);
  EXPECT_EQ(heap.size(), 3);
  EXPECT_EQ(heap.removeMin(), 7);
  heap.update(0);  // absent: inserted
  EXPECT_TRUE(heap.inHeap(0));
  heap.clear();
  EXPECT_FALSE(heap.inHeap(4));
}

TEST(LSet, InsertionOrderWithoutDuplicates) {
  LSet set;
  const Lit in[] = {mkLit(3, true), mkLit(0), mkLit(3, true), mkLit(1)};
  for (Lit l : in) set.insert(l);
  ASSERT_EQ(set.size(), 3);
  EXPECT_EQ(set[0], mkLit(3, true));
  EXPECT_EQ(set[1], mkLit(0));
  EXPECT_EQ(set[2], mkLit(1));
  EXPECT_TRUE(set.has(mkLit(0)));
  // Membership is by literal, not by variable: the negated literal of variable 3 is in the set,
  // the positive one is not.
  EXPECT_FALSE(set.has(mkLit(3)));
  set.clear();
  EXPECT_EQ(set.size(), 0);
  EXPECT_FALSE(set.has(mkLit(0)));
}

TEST(OccLists, LazyCleaningOnLookup) {
  // Returning true drops the entry.
  struct Odd {
    bool operator()(int& x, int, bool) const { return x % 2 != 0; }
  };
  OccLists<int, vec<int>, Odd> occ{Odd()};
  occ.init(0);
  occ.init(1);
  for (int x = 0; x < 6; x++) occ[0].push(x);
  occ[1].push(3);
  occ.smudge(0);
  // Smudging a key that is already dirty must do no harm.
  occ.smudge(0);
  EXPECT_EQ(occ[0].size(), 6);  // direct access does not clean
  vec<int>& cleaned = occ.lookup(0);
  ASSERT_EQ(cleaned.size(), 3);
  EXPECT_EQ(cleaned[0], 0);
  EXPECT_EQ(cleaned[1], 2);
  EXPECT_EQ(cleaned[2], 4);
  EXPECT_EQ(occ.lookup(1).size(), 1);  // never smudged: kept
  occ.smudge(1);
  occ.cleanAll();
  EXPECT_EQ(occ[1].size(), 0);
}

TEST(OccLists, StaleKeysLetThePredicateDropAndRepair) {
  // Under a stale key the predicate also drops entries above 10 and
  // halves the even ones it keeps; under a plain dirty key only odd ones go.
  struct Pred {
    // For 4, 12, 3, 8 a plain key loses 3 and keeps 4, 12, 8. A stale key also loses 12 and halves
    // the others, giving 2, 4.
    bool operator()(int& x, int, bool stale) const {
      if (x % 2 != 0) return true;
      if (!stale) return false;
      if (x > 10) return true;
      x /= 2;
      return false;
    }
  };
  OccLists<int, vec<int>, Pred> occ{Pred()};
  occ.init(0);
  occ.init(1);
  occ.init(2);
  for (int x : {4, 12, 3, 8}) {
    occ[0].push(x);
    occ[1].push(x);
    occ[2].push(x);
  }
  occ.smudge(0);
  occ.smudge(1, true);
  occ.smudge(2, true);
  occ.smudge(2);  // a later plain smudge keeps the key stale
  const std::vector<std::vector<int>> want = {{4, 12, 8}, {2, 4}, {2, 4}};
  for (int k = 0; k < 3; k++) {
    vec<int>& got = occ.lookup(k);
    ASSERT_EQ(got.size(), static_cast<int>(want[k].size())) << k;
    for (int i = 0; i < got.size(); i++) EXPECT_EQ(got[i], want[k][i]) << k;
  }
  EXPECT_EQ(occ.lookup(1).size(), 2);  // clean now: nothing more changes
  // The size alone would not show a repeated stale pass: it would turn 2, 4 into 1, 2, still two
  // entries.
  EXPECT_EQ(occ[1][0], 2);
}

}  // namespace
