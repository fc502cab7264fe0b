// The layers of simulated formulas (beside the encoder tests, as this
// executable links the whole SMT add-on): each simulation given a formula
// replaces the previous layer, and step-wise and look-ahead runs number
// theirs independently; a run with -e keeps the layer.
#include "addons/sugar/sugar.h"
#include "addons/virelda/Consistency.h"
#include "addons/zolvane/simulate/ZolvSimulate.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/trace/TraceMgr.h"
#include "zolv_enc_env.h"

namespace qorvy_test {
namespace {

class SimulateLayers : public ZolvEncEnv {
 protected:
  void SetUp() override
  {
    ZolvEncEnv::SetUp();
    SugarTamrix_Init(env);
    // What the requirements add-on registers at start-up.
    zolv_simulate_set_psl_tableau([](TamrixEnv_ptr e, SymbLayer_ptr layer, node_ptr formula) {
      return Consistency_pslspec_to_hierarchy(e, layer, formula, nullptr, nullptr, nullptr);
    });
  }
  void TearDown() override
  {
    zolv_simulate_quit(env);
    SugarTamrix_Quit(env);
    Zolv_quit_encodings(env);
    zolvane_reset_model_built(env);
    ZolvEncEnv::TearDown();
  }
  TraceMgr_ptr traces() { return TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR)); }
  bool has(const char *name) { return SymbTable_get_layer(table(), name) != nullptr; }
  int simulate(const char *formula, bool extend, bool look_ahead)
  {
    int r = 1;
    EXPECT_FALSE(fails([&] {
      r = Zolvane_simulate(env, traces(), formula, nullptr, 0, 2, extend, look_ahead, true, false, false);
    })) << err();
    return r;
  }
};

TEST_F(SimulateLayers, EachFormulaReplacesTheLayer)
{
  build("MODULE main\nVAR i : integer;\nINIT i = 0\nTRANS next(i) = i + 1 | next(i) = i + 2\n");
  ASSERT_EQ(Cmd_CommandExecute(env, "build_flat_model"), 0) << err();
  ASSERT_EQ(Zolvane_compile_encode_variables(env), 0) << err();
  ASSERT_EQ(Zolvane_simulate_pick_state(env, traces(), nullptr, nullptr, 0, false, false), 0) << err();
  // The process numbers the layers of each mode from 1.
  ASSERT_EQ(simulate("always (i < 5)", false, false), 0);
  EXPECT_TRUE(has("ZolvSimLayer_1"));
  ASSERT_EQ(simulate("always (i < 9)", false, false), 0);
  EXPECT_TRUE(has("ZolvSimLayer_2"));
  EXPECT_FALSE(has("ZolvSimLayer_1"));
  ASSERT_EQ(simulate(nullptr, true, false), 0);
  EXPECT_TRUE(has("ZolvSimLayer_2"));
  ASSERT_EQ(simulate("always (i < 20)", false, true), 0);
  EXPECT_TRUE(has("ZolvSimLayer_1"));
  EXPECT_FALSE(has("ZolvSimLayer_2"));
  ASSERT_EQ(simulate(nullptr, false, false), 0);  // no -p: the formula TRUE
  EXPECT_TRUE(has("ZolvSimLayer_3"));
  EXPECT_FALSE(has("ZolvSimLayer_1"));
  zolv_simulate_quit(env);
  EXPECT_FALSE(has("ZolvSimLayer_3"));
}

}  // namespace
}  // namespace qorvy_test
