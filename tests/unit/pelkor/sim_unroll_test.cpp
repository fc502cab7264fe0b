// Edge cases of the three-valued simulator and of the unroller.
#include <gtest/gtest.h>

#include <stdexcept>

#include "pelkor/model.h"
#include "pelkor/modelsim.h"
#include "pelkor/unroll.h"
#include "pelkor_test_util.h"

using namespace pelkor;

namespace {

// Inputs 1 and 2, latch 3 with next (input 1 AND latch 3), AND node g =
// input 1 AND NOT input 2.
struct Small {
  Small()
  {
    AigManager &a = *m.aig_manager;
    m.next_var_index = 4;
    x = a.aig_var(1), y = a.aig_var(2), s = a.aig_var(3);
    m.add_aiger_input(x);
    m.add_aiger_input(y);
    m.add_aiger_latch(s, a.aig_false(), a.aig_and(x, s));
    g = a.aig_and(x, aig_not(y));
  }
  Model m;
  AigLit x, y, s, g;
};

TEST(ModelSimValues, ThreeValuedConjunction)
{
  Small t;
  ModelSim sim(&t.m);
  const xbool::value F = xbool::F, T = xbool::T, X = xbool::X;
  struct Row {
    xbool::value x, y, g;
  } rows[] = {{F, X, F}, {T, X, X}, {X, T, F}, {X, F, X}, {T, F, T}, {X, X, X}, {F, F, F}};
  for (const Row &r : rows) {
    sim.init({X}, {r.x, r.y});
    EXPECT_EQ(sim.value(t.g), r.g) << r.x << r.y;
    EXPECT_EQ(sim.value(aig_not(t.g)), xbool_not(r.g));
  }
  EXPECT_EQ(sim.value(t.m.aig_manager->aig_false()), F);
  sim.step({});
  EXPECT_EQ(sim.value(t.m.aig_manager->aig_false()), F);
  EXPECT_EQ(ModelSim::state2str({T, X, F}), "1x0");
  EXPECT_EQ(ModelSim::state2str({}), "");
}

TEST(ModelSimValues, StepsAndKeptInputs)
{
  Small t;
  ModelSim sim(&t.m);
  EXPECT_TRUE(sim.cur_state.empty());
  sim.init({xbool::X});
  EXPECT_EQ(sim.cur_state, (std::vector<xbool::value>{xbool::X}));
  // Inputs never set are unknown.
  sim.step({});
  EXPECT_EQ(sim.value(t.x), xbool::X);
  EXPECT_EQ(sim.cur_state[0], xbool::X);
  // Initial state: latch 3 starts false whatever the given value.
  sim.init({xbool::T}, {xbool::T, xbool::F});
  EXPECT_EQ(sim.cur_state[0], xbool::F);
  sim.step({xbool::T});  // input 2 keeps F
  EXPECT_EQ(sim.value(t.y), xbool::F);
  EXPECT_EQ(sim.value(t.g), xbool::T);
  EXPECT_EQ(sim.cur_state[0], xbool::F);
  // After a step the latch node holds the new state.
  sim.init({xbool::T});
  sim.step({xbool::T, xbool::X});
  EXPECT_EQ(sim.cur_state[0], xbool::T);
  EXPECT_EQ(sim.value(t.s), xbool::T);
  EXPECT_EQ(sim.value(t.g), xbool::X);
}

TEST(ModelSimValues, ModelWithoutLatches)
{
  Model m;
  m.next_var_index = 3;
  AigManager &a = *m.aig_manager;
  m.add_aiger_input(a.aig_var(1));
  m.add_aiger_input(a.aig_var(2));
  AigLit g = a.aig_and(a.aig_var(1), a.aig_var(2));
  ModelSim sim(&m);
  sim.init({});
  EXPECT_TRUE(sim.cur_state.empty());
  sim.step({xbool::T, xbool::T});
  EXPECT_EQ(sim.value(g), xbool::T);
  // An initial value that is a function of the inputs.
  Model d;
  d.next_var_index = 3;
  AigManager &b = *d.aig_manager;
  d.add_aiger_input(b.aig_var(1));
  d.add_aiger_latch(b.aig_var(2), aig_not(b.aig_var(1)), b.aig_var(2));
  ModelSim s2(&d);
  s2.init({xbool::X}, {xbool::F});
  EXPECT_EQ(s2.cur_state[0], xbool::T);
  EXPECT_EQ(s2.value(b.aig_var(2)), xbool::T);
}

TEST(ModelUnrolling, FramesVariablesAndCopies)
{
  for (bool own : {false, true}) {
    SCOPED_TRACE(own ? "own" : "shared");
    Small t;
    ModelUnroll u(&t.m, own);
    AigManager &target = *u.target_aig();
    EXPECT_EQ(&target == t.m.aig_manager, !own);
    int32_t before = own ? u.fresh_var_index : t.m.next_var_index;
    EXPECT_EQ(u.fresh_var_index, t.m.next_var_index);
    // Frame 0 is the variable of the same index.
    EXPECT_EQ(u.unroll(t.x, 0), target.aig_var(1));
    EXPECT_EQ(u.unroll(aig_not(t.s), 0), aig_not(target.aig_var(3)));
    if (!own) {
      EXPECT_EQ(u.unroll(t.x, 0), t.x);
    }
    EXPECT_EQ(u.unroll(t.m.aig_manager->aig_true(), 5), target.aig_true());
    EXPECT_EQ(u.unroll(t.m.aig_manager->aig_false(), 2), target.aig_false());
    // Input copies: one per frame, the first at the counter.
    AigLit x1 = u.unroll(t.x, 1), x2 = u.unroll(t.x, 2);
    EXPECT_NE(x1, x2);
    EXPECT_EQ(u.unroll(t.x, 1), x1);
    EXPECT_EQ(aig_var_index(x1), before);
    EXPECT_EQ(aig_var_index(x2), before + 1);
    int32_t after = own ? u.fresh_var_index : t.m.next_var_index;
    EXPECT_EQ(after, before + 2);
    if (own) {
      EXPECT_EQ(t.m.next_var_index, before);  // the model is left alone
    }
    // A latch at frame 3 is its next-state function at frame 2.
    AigLit s3 = u.unroll(t.s, 3);
    EXPECT_EQ(s3, u.unroll(t.m.next_value(t.s), 2));
    EXPECT_EQ(u.unroll(aig_not(t.s), 3), aig_not(s3));
    // s at 3 = x2 AND x1 AND x0 AND s0.
    AigLit expect = target.aig_and(x2, target.aig_and(x1, target.aig_and(target.aig_var(1), target.aig_var(3))));
    EXPECT_EQ(pelkor_test::truth6(s3) == 0, false);
    EXPECT_EQ(s3, expect);
    EXPECT_THROW(u.unroll(t.x, -1), std::invalid_argument);
  }
}

TEST(ModelUnrolling, PresetEntriesAreUsed)
{
  Small t;
  ModelUnroll u(&t.m, true);
  AigLit v = u.own_aig.aig_var(50);
  u.cache[ModelUnroll::Key{t.s, 0}] = v;
  AigLit s1 = u.unroll(t.s, 1);
  EXPECT_EQ(s1, u.own_aig.aig_and(u.own_aig.aig_var(1), v));
}

}  // namespace
