// The fair-path search on the product with an LTL tableau answers whether
// some fair path satisfies the formula: exactly when BDD check_ltlspec
// finds the negated formula false. Both search algorithms, several calls
// per model (each replaces the previous call's tableau layer). Integer
// models, which have no BDD machine, against hand-checked answers with the
// interpolation search.
#include <string>

#include "../enc/zolv_enc_env.h"
#include "addons/zolvane/bmc/ZolvBmc.h"
#include "core/cmd/cmd.h"
#include "core/ltl/ltl.h"
#include "core/prop/PropDb.h"

namespace qorvy_test {
namespace {

struct Case {
  const char *model;
  const char *formula;
  bool satisfiable;  // hand-checked
};

const char *const kCounter =
    "MODULE main\nVAR x : 0..3;\nASSIGN init(x) := 0; next(x) := x = 3 ? 0 : x + 1;\n";
const char *const kFree = "MODULE main\nVAR x : 0..3; b : boolean;\nASSIGN init(x) := 0;\n"
                          "  next(x) := b ? (x = 3 ? 0 : x + 1) : x;\n";
const char *const kFair = "MODULE main\nVAR x : 0..3; b : boolean;\nASSIGN init(x) := 0;\n"
                          "  next(x) := b ? (x = 3 ? 0 : x + 1) : x;\nJUSTICE b\n";
const char *const kStop = "MODULE main\nVAR x : 0..3;\nASSIGN init(x) := 0;\n"
                          "  next(x) := x < 3 ? x + 1 : 3;\n";

const char *const kInt = "MODULE main\nVAR x : integer;\nASSIGN init(x) := 0; next(x) := x >= 3 ? 0 : x + 1;\n";

const Case kCases[] = {
    {kCounter, "G F (x = 0)", true},
    {kCounter, "F G (x = 0)", false},
    // No justice on either side: an infinite path is asked for, not none.
    {kCounter, "G (x < 2)", false},
    {kCounter, "G (x < 4)", true},
    {kCounter, "X (x = 1) & X X (x = 2)", true},
    {kFree, "F G (x = 2)", true},
    {kFree, "G !b", true},
    {kFree, "G F (x = 3) & F G (x != 0)", true},
    {kFree, "F G (x = 1) & G F (x = 2)", false},
    {kFair, "G !b", false},
    {kFair, "F G (x = 2)", false},
    {kFair, "G F (x = 1)", true},
    {kStop, "F G (x = 3)", true},
    {kStop, "G F (x = 1)", false},
    {kInt, "G F (x = 0)", true},
    {kInt, "F G (x = 1)", false},
    {kInt, "G (x >= 0 & x <= 3)", true},
    {kInt, "G (x < 3)", false},
};

class ZolvFairLtl : public ZolvEncEnv, public ::testing::WithParamInterface<Case> {
 protected:
  void TearDown() override
  {
    Zolvane_quit(env);
    ZolvEncEnv::TearDown();
  }
  PropDb_ptr db() { return PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB)); }
  Prop_ptr add(const std::string &text)
  {
    const int index = PropDb_prop_parse_and_add(db(), table(), text.c_str(), Prop_Ltl, nullptr);
    EXPECT_GE(index, 0) << err();
    return index < 0 ? nullptr : PropDb_get_prop_at_index(db(), index);
  }
};

TEST_P(ZolvFairLtl, SatisfiableExactlyWhenTheNegationFails)
{
  const Case &c = GetParam();
  Zolvane_init_cmd(env);
  build(c.model);
  const bool finite = c.model != kInt;
  bool bdd_satisfiable = c.satisfiable;
  if (finite) {
    ASSERT_EQ(Cmd_CommandExecute(env, "build_model"), 0) << err();
    Prop_ptr neg = add(std::string("!(") + c.formula + ")");
    ASSERT_NE(neg, nullptr);
    ASSERT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] { Ltl_CheckLtlSpec(env, neg); })) << err();
    ASSERT_NE(Prop_get_status(neg), Prop_Unchecked);
    bdd_satisfiable = Prop_get_status(neg) == Prop_False;
    EXPECT_EQ(bdd_satisfiable, c.satisfiable) << c.formula;
  } else {
    ASSERT_EQ(Cmd_CommandExecute(env, "build_flat_model"), 0) << err();
  }
  ASSERT_EQ(Cmd_CommandExecute(env, "zolv_encode_variables"), 0) << err();
  ZolvEnc_ptr enc = encoder();
  for (int alg : {1, 2}) {
    if (alg == 2 && !finite) continue;
    for (int K : {0, 1}) {
      Prop_ptr p = add(c.formula);
      ASSERT_NE(p, nullptr);
      const int r = ZolvFair_GenSolveLtl(env, enc, p, alg, K, 10, nullptr, 0);
      EXPECT_EQ(r, bdd_satisfiable ? 1 : 0) << c.formula << " alg " << alg << " K " << K << "\n" << err();
      EXPECT_EQ(Prop_get_status(p), bdd_satisfiable ? Prop_True : Prop_False) << c.formula << " alg " << alg;
      // A decided property is left alone.
      EXPECT_EQ(ZolvFair_GenSolveLtl(env, enc, p, alg, K, 10, nullptr, 0), 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ZolvFairLtl, ::testing::ValuesIn(kCases));

}  // namespace
}  // namespace qorvy_test
