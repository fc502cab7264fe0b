// The DPLL engine's pseudo-random generator and its four restart schedules
// (0 geometric, 1 Luby, 2 Luby with agility, 3 LBD queue).
#pragma once

#include <cstdint>

#include "zolv/dpll/containers.h"

namespace zolv::dpll {

// x <- (x * 25214903917 + 11) mod 2^64, then bit 49 cleared; values are
// derived from the state after a step.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state(seed) {}
  std::uint64_t step()
  {
    state = (state * 25214903917ull + 11ull) & 0xfffdffffffffffffull;
    return state;
  }
  double real() { return static_cast<double>(word(step()) % 2147483647u) / 2147483647.0; }
  std::uint32_t index(std::uint32_t n) { return word(step()) % n; }
  bool phase() { return (step() >> 16) & 1; }
  std::uint64_t get_state() const { return state; }

 private:
  // Takes bits 16 to 47, since the low bits of a generator with a power-of-two modulus repeat
  // after short periods.
  static std::uint32_t word(std::uint64_t x) { return static_cast<std::uint32_t>(x >> 16); }
  std::uint64_t state;
};

// 1, 1, 2, 1, 1, 2, 4, 1, 1, 2, 1, 1, 2, 4, 8, ... for i >= 1.
inline double luby(long i)
{
  // For i = 6, k stops at 3 (7 is the first 2^k - 1 not below 6), i becomes 6 - 4 + 1 = 3 = 2^2 -
  // 1, and the result is 2.
  for (;;) {
    int k = 1;
    while (k < 63 && (1L << k) - 1 < i) ++k;
    if ((1L << k) - 1 == i) return static_cast<double>(1L << (k - 1));
    // 2^(k-1) <= i < 2^k - 1
    i = i - (1L << (k - 1)) + 1;
  }
}

class RestartSchedule {
 public:
  RestartSchedule(int strategy, int initial, double geometric_factor, double agility_high, double agility_low)
      : strategy(strategy), initial(initial), factor(geometric_factor), high(agility_high), low(agility_low),
        queue(100)
  {
  }

  // Must run before the first search: until then the limit is 0, and strategies 0 to 2 would
  // restart at once.
  void start_solve()
  {
    if (strategy == 3) {
      limit_or_lbd_sum = 0;
      queue.clear();
      return;
    }
    luby_index = 1;
    luby_unit = initial;
    limit_or_lbd_sum = strategy == 0 ? initial : luby_unit * luby(luby_index);
  }
  // Each learnt clause's LBD (strategy 3).
  void learnt(unsigned lbd)
  {
    if (strategy != 3) return;
    queue.push(lbd);
    limit_or_lbd_sum += lbd;
  }
  bool should_restart(std::uint64_t search_conflicts, std::uint64_t solve_conflicts) const
  {
    if (strategy != 3) return static_cast<double>(search_conflicts) >= limit_or_lbd_sum;
    // Waits for a full window of recent LBDs; the zero test protects the division below.
    if (!queue.full() || solve_conflicts == 0) return false;
    // With an average of 6 over the solve, a recent average of 10 restarts (7 > 6) and one of 8
    // does not (5.6).
    return static_cast<double>(queue.sum() / queue.size()) * 0.7 >
           limit_or_lbd_sum / static_cast<double>(solve_conflicts);
  }
  void after_search(double agility)
  {
    switch (strategy) {
      case 0: limit_or_lbd_sum *= factor; break;
      case 2:
        // The unit doubles or halves, never dropping below initial, before it scales the next Luby
        // term.
        if (agility >= high)
          luby_unit *= 2;
        else if (agility <= low)
          luby_unit = luby_unit / 2 > initial ? luby_unit / 2 : initial;
        [[fallthrough]];
      case 1:
        ++luby_index;
        limit_or_lbd_sum = luby_unit * luby(luby_index);
        break;
      // Only the window is emptied; the sum keeps growing, as it serves the average over the whole
      // solve.
      default: queue.clear(); break;
    }
  }
  double limit() const { return limit_or_lbd_sum; }
  int unit() const { return luby_unit; }

 private:
  int strategy, initial;
  double factor, high, low;
  // Conflict limit of the current search for strategies 0 to 2; sum of the LBDs since start_solve
  // for strategy 3.
  double limit_or_lbd_sum = 0;
  long luby_index = 1;
  int luby_unit = 0;
  IntCircularQueue queue;
};

}  // namespace zolv::dpll
