// The SMT IC3 front end on its failure paths, driven through the setup
// callback: an engine the callback claims to have started but did not, and
// an LTL check whose engine refuses to start after the tableau layer was
// made. Each must report, leave the verdict unset and leave nothing behind.
#include <gtest/gtest.h>

#include <string>

#include "../zolvane/enc/zolv_enc_env.h"
#include "addons/ic3/ic3.h"
#include "addons/ic3/ic3Smt.h"
#include "addons/zolvane/zolvane.h"
#include "core/cmd/cmd.h"
#include "core/prop/PropDb.h"
#include "shell/ltl/ltlCmd.h"
#include "shell/mc/mcCmd.h"

namespace qorvy_test {
namespace {

const char *const kModel =
    "MODULE main\n"
    "VAR x : integer; y : real;\n"
    "INIT x = 0\n"
    "TRANS next(x) = x + 1 | next(x) = x\n";

class Ic3SmtFront : public ZolvEncEnv {
 protected:
  void SetUp() override
  {
    ZolvEncEnv::SetUp();
    Mc_Init(env);
    Ltl_Init(env);
    Zolvane_init_cmd(env);
    Ic3_init(env);
    char tmpl[] = "/tmp/qorvy-ic3smt-XXXXXX";
    const int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    close(fd);
    path = tmpl;
    FILE *f = std::fopen(path.c_str(), "w");
    std::fputs(kModel, f);
    std::fclose(f);
    ASSERT_EQ(Cmd_CommandExecute(env, ("read_model -i " + path).c_str()), 0) << err();
    ASSERT_EQ(Cmd_CommandExecute(env, "go_zolv"), 0) << err();
  }
  void TearDown() override
  {
    Ic3_quit(env);
    Zolvane_quit(env);
    ZolvEncEnv::TearDown();
  }
  Prop_ptr add(const char *text, Prop_Type t)
  {
    PropDb_ptr db = PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB));
    const int i = PropDb_prop_parse_and_add(db, table(), text, t, nullptr);
    EXPECT_GE(i, 0) << text << err();
    return i < 0 ? nullptr : PropDb_get_prop_at_index(db, i);
  }
  std::string out() { return FrameworkEnv::read_file(output); }
};

// Claims the engine started without starting it.
int claim_started(zolv_ic3 *, ZolvEnc_ptr, int, void *) { return IC3_SMT_SETUP_INITIALISED; }

// Starts the engine itself, so the front end's own start fails.
int start_early(zolv_ic3 *h, ZolvEnc_ptr, int, void *) { return zolv_ic3_init(*h, 1) == 0 ? 0 : -1; }

TEST_F(Ic3SmtFront, UninitialisedEngineIsReported)
{
  Prop_ptr p = add("x >= 0", Prop_Invar);
  ASSERT_NE(p, nullptr);
  Ic3_zolvic3_opts opts;
  Ic3_zolvic3_opts_init_invar(&opts, env);
  EXPECT_EQ(Ic3_smt_check_invar_property(env, p, &opts, claim_started, nullptr), 1);
  EXPECT_NE(out().find("Invalid ic3 state (solver not initialized)"), std::string::npos) << out();
  EXPECT_EQ(Prop_get_status(p), Prop_Unchecked);
  // A later check starts clean and decides.
  EXPECT_EQ(Ic3_smt_check_invar_property(env, p, &opts, nullptr, nullptr), 0) << err();
  EXPECT_EQ(Prop_get_status(p), Prop_True);
}

TEST_F(Ic3SmtFront, LtlEngineErrorLeavesNoTableauLayer)
{
  Prop_ptr p = add("G F x > 3", Prop_Ltl);
  ASSERT_NE(p, nullptr);
  Ic3_zolvic3_opts opts;
  Ic3_zolvic3_opts_init_ltl(&opts, env);
  int data = 0;
  EXPECT_EQ(Ic3_smt_check_ltl_property(env, p, &opts, start_early, &data), 1);
  EXPECT_NE(err().find("Already initialized"), std::string::npos) << err();
  EXPECT_EQ(Prop_get_status(p), Prop_Unchecked);
  EXPECT_EQ(SymbTable_get_layer(table(), IC3_SMT_LTL_LAYER_NAME), nullptr);
  // And after a check that decides.
  EXPECT_EQ(Ic3_smt_check_ltl_property(env, p, &opts, nullptr, nullptr), 0) << err();
  EXPECT_EQ(Prop_get_status(p), Prop_False);
  EXPECT_EQ(SymbTable_get_layer(table(), IC3_SMT_LTL_LAYER_NAME), nullptr);
}

}  // namespace
}  // namespace qorvy_test
