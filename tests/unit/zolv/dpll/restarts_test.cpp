// The generator and the restart schedules of the DPLL engine.
#include <gtest/gtest.h>

#include "zolv/dpll/restarts.h"

namespace zolv::dpll {
namespace {

TEST(DpllRestarts, LubyAndStrategyOne)
{
  // The sequence counts from 1, and position 2^k - 1 holds 2^(k-1): positions 3, 7 and 15 hold 2,
  // 4 and 8. The large case below follows the same rule with k = 31.
  const double seq[] = {1, 1, 2, 1, 1, 2, 4, 1, 1, 2, 1, 1, 2, 4, 8, 1};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(luby(i + 1), seq[i]) << i + 1;
  EXPECT_EQ(luby((1L << 31) - 1), static_cast<double>(1L << 30));
  RestartSchedule s(1, 100, 1.5, 0.2, 0.15);
  s.start_solve();
  for (int i = 0; i < 15; ++i) {
    // With a unit of 100 the limits run 100, 100, 200, 100 and so on. The restart is due at the
    // limit itself, not one past it.
    EXPECT_EQ(s.limit(), 100 * seq[i]);
    EXPECT_FALSE(s.should_restart(static_cast<std::uint64_t>(s.limit()) - 1, 1000));
    EXPECT_TRUE(s.should_restart(static_cast<std::uint64_t>(s.limit()), 1000));
    s.after_search(0.0);
  }
}

TEST(DpllRestarts, GeometricAgilityAndLbdQueue)
{
  RestartSchedule g(0, 200, 1.5, 0.2, 0.15);
  g.start_solve();
  EXPECT_EQ(g.limit(), 200);
  g.after_search(0);
  g.after_search(0);
  // Two finished searches give 200 * 1.5 * 1.5 = 450.
  EXPECT_EQ(g.limit(), 450);

  RestartSchedule a(2, 100, 1.5, 0.2, 0.15);
  a.start_solve();
  a.after_search(0.2);  // exactly the high threshold doubles
  EXPECT_EQ(a.unit(), 200);
  // The position in the sequence advances along with the unit, so the limit is 200 * 1 here.
  EXPECT_EQ(a.limit(), 200 * luby(2));
  a.after_search(0.3);
  EXPECT_EQ(a.unit(), 400);
  a.after_search(0.15);  // exactly the low threshold halves
  EXPECT_EQ(a.unit(), 200);
  a.after_search(0.1);
  // The first low value brings 200 down to 100; the second would give 50 but stops at the initial
  // unit.
  a.after_search(0.1);
  EXPECT_EQ(a.unit(), 100) << "never below the initial unit";
  // A value strictly between the thresholds leaves the unit alone.
  a.after_search(0.17);
  EXPECT_EQ(a.unit(), 100);

  RestartSchedule q(3, 100, 1.5, 0.2, 0.15);
  q.start_solve();
  // Recent LBDs far above the solve's average restart, but only with 100
  // of them in the queue since the last restart.
  for (int i = 0; i < 300; ++i) q.learnt(1);
  EXPECT_FALSE(q.should_restart(0, 300)) << "a full queue at the average";
  q.after_search(0);
  for (int i = 0; i < 99; ++i) {
    q.learnt(50);
    EXPECT_FALSE(q.should_restart(0, 300 + static_cast<std::uint64_t>(i) + 1));
  }
  q.learnt(50);
  // The latest 100 LBDs average 50, against (300 * 1 + 100 * 50) / 400 = 13.25 over all of them.
  EXPECT_TRUE(q.should_restart(0, 400));
  EXPECT_FALSE(q.should_restart(0, 0));
}

TEST(DpllRestarts, GeneratorSequence)
{
  Random r(91648253);
  std::uint64_t x = 91648253;
  for (int i = 0; i < 1000; ++i) {
    x = x * 25214903917ull + 11ull;
    // The product wraps modulo 2^64, then bit 49 alone is cleared.
    x &= ~(1ull << 49);
    EXPECT_EQ(r.step(), x);
  }
  // Both start from one seed, and b is stepped once per draw of a, so its state predicts each
  // result. A draw that took more than one step would break the later comparisons.
  Random a(91648253), b(91648253);
  b.step();
  std::uint64_t s = b.get_state();
  EXPECT_EQ(a.real(), static_cast<double>(static_cast<std::uint32_t>(s >> 16) % 2147483647u) / 2147483647.0);
  b.step();
  EXPECT_EQ(a.index(7), static_cast<std::uint32_t>(b.get_state() >> 16) % 7u);
  b.step();
  EXPECT_EQ(a.phase(), ((b.get_state() >> 16) & 1) != 0);
  for (int i = 0; i < 1000; ++i) {
    double v = a.real();
    EXPECT_GE(v, 0.0);
    EXPECT_LT(v, 1.0);
  }
}

}  // namespace
}  // namespace zolv::dpll
