// A circuit a million AND gates deep loads, unrolls and simulates: every
// walk over it uses an explicit stack. Under AddressSanitizer, whose shadow
// memory makes fresh pages dear, the chain is 400,000 gates: still far
// deeper than a recursive walk could go on a default 8 MiB stack.
#include <gtest/gtest.h>

#include "pelkor/model.h"
#include "pelkor/modelsim.h"
#include "pelkor/unroll.h"
#include "pelkor_test_util.h"

using namespace pelkor;

namespace {

TEST(DeepCircuits, MillionGateChain)
{
#if defined(__SANITIZE_ADDRESS__)
  const unsigned n = 400000;
#else
  const unsigned n = 1000000;
#endif
  // Inputs 1..3, a latch 4 whose next state and the bad state are the top
  // of g_k = g_(k-1) AND x_(k mod 3); gates listed top first, so the first
  // gate loaded needs the whole chain.
  pelkor_test::Record r(aiger_init());
  for (unsigned i = 1; i <= 3; i++) aiger_add_input(r.get(), 2 * i, nullptr);
  const unsigned first = 5, top = first + n - 1;
  aiger_add_latch(r.get(), 8, 2 * top, nullptr);
  aiger_add_reset(r.get(), 8, 1);
  for (unsigned k = n; k-- > 0;) {
    unsigned lit = 2 * (first + k);
    unsigned below = k == 0 ? 8 : lit - 2;
    aiger_add_and(r.get(), lit, below, 2 * (1 + k % 3));
  }
  aiger_add_bad(r.get(), 2 * top, nullptr);
  Model m;
  ASSERT_TRUE(m.init_from_aiger(r.get()));
  AigLit bad = aig_not(m.properties()[0].lit);
  EXPECT_GE(m.aig_manager->num_nodes(), n);

  {
    // The latch at frame 1 is the whole chain at frame 0.
    ModelUnroll u(&m, true);
    AigLit l1 = u.unroll(m.statevars()[0], 1);
    EXPECT_TRUE(aig_is_and(l1));
    EXPECT_GE(u.own_aig.num_nodes(), n);
    EXPECT_EQ(aig_var_index(aig_left(l1)), 1 + static_cast<int>((n - 1) % 3));
  }

  ModelSim sim(&m);
  sim.init({xbool::T}, {xbool::T, xbool::T, xbool::T});
  sim.step({xbool::T, xbool::T, xbool::T});
  EXPECT_EQ(sim.value(bad), xbool::T);
  EXPECT_EQ(sim.cur_state[0], xbool::T);
  sim.step({xbool::T, xbool::X, xbool::T});
  EXPECT_EQ(sim.value(bad), xbool::X);
  sim.step({xbool::F, xbool::X, xbool::T});
  EXPECT_EQ(sim.value(bad), xbool::F);
}

}  // namespace
