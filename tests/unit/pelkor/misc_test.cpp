// Resource queries, the scope timer and the text of literal lists.
#include "pelkor/miscutils.h"

#include <gtest/gtest.h>

using namespace pelkor;

namespace {

TEST(MiscUtils, LiteralListText)
{
  AigManager m;
  AigLit v1 = m.aig_var(1), v3 = m.aig_var(3), v5 = m.aig_var(5);
  AigLit g = m.aig_and(v1, v3);
  EXPECT_EQ(aiglist2str({}), "[ ]");
  EXPECT_EQ(aiglist2str({v3, aig_not(v5)}), "[ v3 ~v5 ]");
  EXPECT_EQ(aiglist2str({aig_not(g)}), "[ ~{" + std::to_string(aig_id(g)) + "} ]");
  // The null literal 0 prints as <ERR> with no space after it, unlike a real literal, and it is
  // not aig_false(), which prints as ~v0.
  EXPECT_EQ(aiglist2str({0, v1}), "[ <ERR>v1 ]");
  EXPECT_EQ(aiglist2str({m.aig_true(), m.aig_false()}), "[ v0 ~v0 ]");
  // The id form, with a manager grown to twelve nodes.
  AigManager n;
  for (int i = 1; i <= 10; i++) n.aig_var(i);
  AigLit and12 = n.aig_and(n.aig_var(1), n.aig_var(2));
  ASSERT_EQ(aig_id(and12), 12u);
  EXPECT_EQ(aiglist2str({aig_not(and12)}), "[ ~{12} ]");
}

TEST(MiscUtils, TimeAndMemory)
{
  double t0 = get_cpu_time_sec();
  EXPECT_GE(t0, 0);
  // The volatile variable keeps the loops from being optimised away, so CPU time is really spent
  // between the two readings.
  volatile double sink = 0;
  for (int i = 0; i < 2000000; i++) sink = sink + i * 0.5;
  EXPECT_GE(get_cpu_time_sec(), t0);
  uint64_t mem = get_mem_used_bytes();
  EXPECT_GT(mem, 0u);
  EXPECT_EQ(mem % 4096, 0u);
  double acc = 0;
  {
    TimeKeeper k(&acc);
    for (int i = 0; i < 2000000; i++) sink = sink + i * 0.5;
  }
  EXPECT_GE(acc, 0);
  // From -100, an empty scope must end at exactly 0; merely adding the elapsed time would leave a
  // value near -100.
  double negative = -100;
  { TimeKeeper k(&negative); }
  EXPECT_EQ(negative, 0);
}

}  // namespace
