// Tuples as assoc-table keys and the stopwatch's bookkeeping and report.
#include "core/utils/Pair.h"
#include "core/utils/TimerBench.h"
#include "core/utils/Triple.h"
#include "core/utils/Tuple5.h"
#include "core/utils/assoc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// Checks the pointer tuples and the stopwatch through their C-style functions. Small integers cast
// to pointers serve as components, so hashes can be worked out by hand; they are compared as
// values and must not be dereferenced. The tuple tests go from the hash and compare functions to
// an assoc table that uses both, then to setters and freezing. The timer tests capture the printed
// report in memory and match exact text where the elapsed time is known to be 0.
void* P(uintptr_t v) { return reinterpret_cast<void*>(v); }

// The buffer and length behind open_memstream are valid only after a flush or close, so the stream
// is closed before the string is built. The buffer belongs to the caller and is freed once copied.
std::string printed(TimerBench_ptr t, const char* msg) {
  char* buf = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  TimerBench_print(t, f, msg);
  fclose(f);
  std::string s(buf, len);
  free(buf);
  return s;
}

}  // namespace

TEST(Tuples, HashesFollowTheirWeights) {
  Pair p;
  Pair_init(&p, P(1), P(2));
  // Weights double from 1 and 31 is added: 1*1 + 2*2 + 31 = 36. The triple adds 3*4 for 48, and
  // the five-tuple sums to 160, which is 33 modulo 127.
  EXPECT_EQ(Pair_hash(&p, 127), 36);
  Triple t;
  Triple_init(&t, P(1), P(2), P(3));
  EXPECT_EQ(Triple_hash(&t, 127), 48);
  Tuple5 q;
  Tuple5_init(&q, P(1), P(2), P(3), P(4), P(5));
  EXPECT_EQ(Tuple5_hash(&q, 127), (1 + 4 + 12 + 32 + 80 + 31) % 127);
  // Components near the top of the range wrap, and the bin stays in range.
  Pair_init(&p, P(UINTPTR_MAX), P(UINTPTR_MAX));
  int bin = Pair_hash(&p, 127);
  EXPECT_GE(bin, 0);
  EXPECT_LT(bin, 127);
}

TEST(Tuples, CompareLooksAtEveryBitOfEveryComponent) {
  // Bit 40 does not fit in a 32-bit int, so a comparison that narrowed the pointers or their
  // difference would take high and 0 as equal.
  const uintptr_t high = static_cast<uintptr_t>(1) << 40;
  struct Case {
    uintptr_t a1, a2, b1, b2;
    bool equal;
  } cases[] = {
      {1, 2, 1, 2, true},
      {1, 2, 2, 1, false},
      {1, 2, 1, 3, false},
      {high, 0, 0, 0, false},        // differ only above the low 32 bits
      {5, high | 7, 5, 7, false},
      {high, high, high, high, true},
  };
  for (const Case& c : cases) {
    Pair a, b;
    Pair_init(&a, P(c.a1), P(c.a2));
    Pair_init(&b, P(c.b1), P(c.b2));
    EXPECT_EQ(Pair_compare(&a, &b) == 0, c.equal);
    Triple x, y;
    Triple_init(&x, P(c.a1), P(c.a2), P(9));
    Triple_init(&y, P(c.b1), P(c.b2), P(9));
    EXPECT_EQ(Triple_compare(&x, &y) == 0, c.equal);
    // The case values sit in the third and fifth places with zeros elsewhere, so the later
    // components decide the result.
    Tuple5 u, v;
    Tuple5_init(&u, P(0), P(0), P(c.a1), P(0), P(c.a2));
    Tuple5_init(&v, P(0), P(0), P(c.b1), P(0), P(c.b2));
    EXPECT_EQ(Tuple5_compare(&u, &v) == 0, c.equal);
  }
  Triple x, y;
  Triple_init(&x, P(1), P(2), P(3));
  Triple_init(&y, P(1), P(2), P(4));
  EXPECT_NE(Triple_compare(&x, &y), 0);
}

TEST(Tuples, AssocTableFindsEntryThroughAnEqualKey) {
  hash_ptr h = new_assoc_with_params(Pair_compare, Pair_hash);
  Pair_ptr key = Pair_create(P(10), P(20));
  insert_assoc(h, key, P(77));
  // The probe is a different object from the stored key, so the lookup has to match by content,
  // not by address.
  Pair probe;
  Pair_init(&probe, P(10), P(20));
  EXPECT_EQ(find_assoc(h, &probe), P(77));
  Pair_init(&probe, P(10), P(21));
  EXPECT_EQ(find_assoc(h, &probe), nullptr);
  free_assoc(h);
  // The key is still the caller's to destroy after free_assoc, and goes last because the table
  // refers to it.
  Pair_destroy(key);
}

TEST(Tuples, AccessorsAndFreezing) {
  Tuple5_ptr t = Tuple5_create(P(1), P(2), P(3), P(4), P(5));
  EXPECT_FALSE(Tuple5_is_freezed(t));
  Tuple5_set_forth(t, P(40));
  Tuple5_set_fifth(t, P(50));
  EXPECT_EQ(Tuple5_get_first(t), P(1));
  EXPECT_EQ(Tuple5_get_third(t), P(3));
  EXPECT_EQ(Tuple5_get_forth(t), P(40));
  EXPECT_EQ(Tuple5_get_fifth(t), P(50));
  Tuple5_freeze(t);
  EXPECT_TRUE(Tuple5_is_freezed(t));
  Tuple5_destroy(t);

  Pair_ptr p = Pair_create(P(1), P(2));
  Pair_set_values(p, P(3), P(4));
  EXPECT_EQ(Pair_get_first(p), P(3));
  EXPECT_EQ(Pair_get_second(p), P(4));
  Pair_freeze(p);
  EXPECT_TRUE(Pair_is_freezed(p));
  Pair_destroy(p);
  Pair_destroy(nullptr);

  Triple_ptr r = Triple_create(P(1), P(2), P(3));
  Triple_set_third(r, P(30));
  EXPECT_EQ(Triple_get_third(r), P(30));
  EXPECT_FALSE(Triple_is_freezed(r));
  Triple_destroy(r);
}

TEST(TimerBench, FreshTimerReport) {
  TimerBench_ptr t = TimerBench_create("t");
  EXPECT_EQ(printed(t, nullptr), "TIMER t # # 0 # 0 laps # Stopped\n");
  EXPECT_EQ(printed(t, "m"), "TIMER t # m # 0 # 0 laps # Stopped\n");
  TimerBench_destroy(t);
}

TEST(TimerBench, LapsRunningStateAndReset) {
  char name[] = "lap";
  TimerBench_ptr t = TimerBench_create(name);
  name[0] = 'X';  // the timer keeps its own copy
  TimerBench_start(t);
  EXPECT_TRUE(TimerBench_is_running(t));
  TimerBench_stop(t);
  EXPECT_FALSE(TimerBench_is_running(t));
  long after_first = TimerBench_get_time(t);
  EXPECT_GE(after_first, 0);
  // A stopped timer's time does not move; stopping it again changes nothing.
  TimerBench_stop(t);
  EXPECT_EQ(TimerBench_get_time(t), after_first);
  TimerBench_start(t);
  TimerBench_stop(t);
  EXPECT_EQ(TimerBench_get_laps(t), 2);
  EXPECT_GE(TimerBench_get_time(t), after_first);

  TimerBench_start(t);
  // A lap counts as soon as it starts, so the report shows 3 before the third stop. The elapsed
  // time varies, so just the text around it is matched.
  std::string running = printed(t, nullptr);
  EXPECT_EQ(running.rfind("TIMER lap # # ", 0), 0u) << running;
  EXPECT_NE(running.find(" # 3 laps # Running\n"), std::string::npos) << running;

  // Reset clears the laps but leaves the running state as it was, both here and for the stopped
  // timer below.
  TimerBench_reset(t);
  EXPECT_TRUE(TimerBench_is_running(t));
  EXPECT_EQ(TimerBench_get_laps(t), 0);
  TimerBench_stop(t);
  TimerBench_reset(t);
  EXPECT_FALSE(TimerBench_is_running(t));
  EXPECT_EQ(TimerBench_get_time(t), 0);
  TimerBench_destroy(t);
}
