// The add-on hubs: the options the add-ons register and remove, the tool's
// help texts over the framework's, and the core add-on's log lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "addons/addons.h"
#include "core/utils/TamrixEnv.h"
#include "core/cmd/cmd.h"
#include "core/node/node.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/OStream.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/ustring.h"
#include "shell/cmd/cmdCmd.h"

namespace {

// Brings up by hand just enough of the framework to start and stop the add-ons, then checks what
// they leave in the environment: registered options, help texts and log output. SetUp starts the
// packages in dependency order and TearDown stops them in exactly the reverse order, so a package
// added to one must be added to the other at the mirrored place. The log cases reuse this fixture
// but run the core add-on alone, with the logger's stream turned to a temporary file.
class HubTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    env = TamrixEnv_create();
    Stream_init(env);
    Logger_init(env);
    init_string(env);
    Opt_Pkg_init(env);
    Error_init(env);
    // The contract add-on adds its walkers to the node printers' masters.
    node_pkg_init(env);
    Cmd_Init(env);
    opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  }

  void TearDown() override
  {
    Cmd_End(env);
    node_pkg_quit(env);
    Error_quit(env);
    Opt_Pkg_deinit(env);
    quit_string(env);
    Logger_quit(env);
    Stream_quit(env);
    TamrixEnv_destroy(env);
  }

  TamrixEnv_ptr env = nullptr;
  OptsHandler_ptr opts = nullptr;
};

const char *const kAddonOptions[] = {"smv2aig_new_encoding", "ic3.sat_portfolio_exe",
                                     "ic3.smt_portfolio_exe"};

TEST_F(HubTest, AddonOptionsLiveFromInitToQuitAndAgainAfterARestart)
{
  // Round 1 repeats the checks of round 0 in the same environment, so an option left behind by the
  // first quit, or lost for good, shows up here.
  for (int round = 0; round < 2; ++round) {
    Addons_Init(env);
    for (const char *name : kAddonOptions)
      EXPECT_TRUE(OptsHandler_is_option_registered(opts, name)) << name;
    EXPECT_TRUE(OptsHandler_is_bool_option(opts, "smv2aig_new_encoding"));
    EXPECT_FALSE(OptsHandler_get_bool_option_value(opts, "smv2aig_new_encoding"));
    EXPECT_STREQ(OptsHandler_get_string_option_value(opts, "ic3.sat_portfolio_exe"), "");
    Addons_Quit(env);
    for (const char *name : kAddonOptions)
      EXPECT_FALSE(OptsHandler_is_option_registered(opts, name)) << name;
  }
}

TEST_F(HubTest, ToolHelpReplacesTheFrameworkPage)
{
  Cmd_init_cmd(env);
  // Copied into a string before the tool's texts are installed, so the comparison does not depend
  // on how long the returned pointer stays valid.
  const std::string framework = cmd_help_get(env, "check_ltlspec_bmc");
  Tool_cmd_init_cmd(env);
  const std::string tool = cmd_help_get(env, "check_ltlspec_bmc");
  EXPECT_NE(tool, framework);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test. The blanks after the name keep a longer command name from matching.
  EXPECT_EQ(tool.rfind("COMMAND= check_ltlspec_bmc   ", 0), 0u);
  for (const char *name : {"write_aiger_model", "check_invar_ic3", "sugar_sp", "recept_check_receptiveness"}) {
    const char *text = cmd_help_get(env, name);
    ASSERT_NE(text, nullptr) << name;
    EXPECT_EQ(std::string(text).rfind(std::string("COMMAND= ") + name + "   ", 0), 0u);
  }
  // The help table goes with the framework commands and comes back with them.
  Tool_cmd_quit_cmd(env);
  Cmd_quit_cmd(env);
  EXPECT_EQ(cmd_help_get(env, "write_aiger_model"), nullptr);
  Cmd_init_cmd(env);
  Tool_cmd_init_cmd(env);
  EXPECT_EQ(cmd_help_get(env, "check_ltlspec_bmc"), tool);
  Cmd_quit_cmd(env);
}

struct LogCase {
  int verbose;
  std::string log;
};

class CoreAddonLogTest : public HubTest, public ::testing::WithParamInterface<LogCase> {};

TEST_P(CoreAddonLogTest, LogsByVerbosity)
{
  FILE *log = std::tmpfile();
  Logger_ptr logger = LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));
  OStream_set_stream(Logger_get_ostream(logger), log);
  // Has to precede the init call, whose own messages belong to the expected text.
  set_verbose_level(opts, GetParam().verbose);
  AddonsCore_Init(env);
  AddonsCore_Quit(env);
  std::fflush(log);
  std::rewind(log);
  std::string text;
  // An int, so that EOF stays distinct from every byte value.
  int c;
  while ((c = std::fgetc(log)) != EOF) text += static_cast<char>(c);
  (void)OStream_reset_stream(Logger_get_ostream(logger));
  // Closed only after the logger's stream has been reset, so the logger never holds a closed file.
  std::fclose(log);
  EXPECT_EQ(text, GetParam().log);
}

// Level 1 shows the package's lines alone; level 3 adds the core add-on's own line before each of
// them, at init and at quit.
INSTANTIATE_TEST_SUITE_P(
    Levels, CoreAddonLogTest,
    ::testing::Values(LogCase{0, ""},
                      LogCase{1, "Initializing the Tridex package... \nQuitting the Tridex package... \n"},
                      LogCase{3, "Initializing core addons...\nInitializing the Tridex package... \n"
                                 "Quitting core addons...\nQuitting the Tridex package... \n"}));

}  // namespace
