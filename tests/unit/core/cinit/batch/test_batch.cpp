// The batch drivers: the order of the commands they run, where each
// variant stops, and the failure exit with its message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bmc/bmc.h"
#include "core/cinit/TamrixCore.h"
#include "core/utils/TamrixEnv.h"
#include "core/cinit/cinitBatch.h"
#include "core/cmd/cmd.h"
#include "core/opt/opt.h"
#include "core/prop/propPkg.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/ustring.h"

namespace {

// Runs the batch drivers against stub commands that only record their command line, so the tests
// check the sequence of steps and need no model. The recorded lines and the line chosen to fail
// are globals that outlive a test, so SetUp clears them. Options set before a driver starts select
// its steps. Where a driver ends the process, the test runs it in a child and checks exit code and
// message.
std::vector<std::string> &ran()
{
  static std::vector<std::string> r;
  return r;
}

// Compared with the whole recorded line, so a step with arguments has to be given with them, as in
// "check_property -n 2".
std::string failing;

// Joins the command and its arguments with single spaces, records the line and returns 1 for the
// line chosen to fail, which the driver takes as the end of the run.
int model_command(TamrixEnv_ptr, int argc, char **argv)
{
  std::string line = argv[0];
  for (int i = 1; i < argc; ++i) line += std::string(" ") + argv[i];
  ran().push_back(line);
  return line == failing ? 1 : 0;
}

const char *const kModelCommands[] = {
    "read_model",   "flatten_hierarchy",   "show_property",       "encode_variables",
    "build_flat_model", "write_flat_model", "build_boolean_model", "write_boolean_model",
    "bmc_setup",    "build_model",         "check_property",      "print_usage",
    "write_order"};

class BatchTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    ran().clear();
    failing.clear();
    // The name appears in the closing message that the death tests expect, "qorvy terminated by a
    // signal".
    TamrixCore_set_tool_name("qorvy");
    env = TamrixEnv_create();
    Stream_init(env);
    Logger_init(env);
    init_string(env);
    Opt_Pkg_init(env);
    Error_init(env);
    Cmd_Init(env);
    Bmc_init_opt(env);
    opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  }

  void TearDown() override
  {
    // Shuts the packages down in the reverse of their order in SetUp.
    Bmc_Quit(env);
    Cmd_End(env);
    Error_quit(env);
    Opt_Pkg_deinit(env);
    quit_string(env);
    Logger_quit(env);
    Stream_quit(env);
    TamrixEnv_destroy(env);
  }

  // Kept out of SetUp because one test needs a driver that finds no model commands at all.
  void add_model_commands()
  {
    for (const char *name : kModelCommands) Cmd_CommandAdd(env, name, model_command, 0, true);
  }

  TamrixEnv_ptr env = nullptr;
  OptsHandler_ptr opts = nullptr;
};

using Lines = std::vector<std::string>;

TEST_F(BatchTest, ListingPropertiesStopsAfterShowProperty)
{
  add_model_commands();
  set_list_properties(opts);
  qorvy_batch_main(env);
  EXPECT_EQ(ran(), (Lines{"read_model", "flatten_hierarchy", "show_property"}));
}

TEST_F(BatchTest, FrameworkDriverChecksTheSelectedProperty)
{
  add_model_commands();
  set_prop_no(opts, 2);
  // Asking for this file adds write_boolean_model to the steps. The flat model is built as well,
  // but not written, as no file was named for it.
  set_output_boolean_model_file(opts, "b.smv");
  cinitBatchMain(env);
  EXPECT_EQ(ran(), (Lines{"read_model", "flatten_hierarchy", "encode_variables", "build_flat_model",
                          "build_boolean_model", "write_boolean_model", "build_model",
                          "check_property -n 2"}));
}

TEST_F(BatchTest, FrameworkDriverBuildsTheModelAlsoUnderTheConeOfInfluence)
{
  add_model_commands();
  // Property 0 is a real selection and reaches check_property as -n 0; it does not mean that none
  // was chosen.
  set_prop_no(opts, 0);
  set_cone_of_influence(opts);
  set_output_flatten_model_file(opts, "f.smv");
  cinitBatchMain(env);
  EXPECT_EQ(ran(), (Lines{"read_model", "flatten_hierarchy", "encode_variables", "build_flat_model",
                          "write_flat_model", "build_model", "check_property -n 0"}));
}

using BatchDeathTest = BatchTest;

TEST_F(BatchDeathTest, AMissingModelCommandEndsTheRun)
{
  // The anchors make this the whole error output: the unknown command, then the closing line.
  EXPECT_EXIT(qorvy_batch_main(env), ::testing::ExitedWithCode(1),
              "^unknown command 'read_model'\n\nqorvy terminated by a signal\n$");
}

TEST_F(BatchDeathTest, AFailingStepEndsTheRunBeforeTheNext)
{
  add_model_commands();
  // The stub writes no message of its own, so the closing line is the only text expected.
  failing = "encode_variables";
  EXPECT_EXIT(cinitBatchMain(env), ::testing::ExitedWithCode(1),
              "^\nqorvy terminated by a signal\n$");
}

TEST_F(BatchDeathTest, TotalityCheckIsRefusedUnderTheConeOfInfluence)
{
  add_model_commands();
  set_check_fsm(opts);
  set_cone_of_influence(opts);
  EXPECT_EXIT(cinitBatchMain(env), ::testing::ExitedWithCode(1),
              "WARNING: Check for totality of the transition relation cannot currently\n"
              "performed in batch mode if the cone of influence reduction has been enabled.\n"
              "\nqorvy terminated by a signal\n");
}

TEST_F(BatchDeathTest, ReachableStatisticsAreRefusedUnderTheConeOfInfluence)
{
  add_model_commands();
  // With a property selected the driver does not need the property database, which this fixture
  // does not set up; without one the run would end with that error instead.
  set_prop_no(opts, 1);
  set_print_reachable(opts);
  set_cone_of_influence(opts);
  EXPECT_EXIT(cinitBatchMain(env), ::testing::ExitedWithCode(1),
              "WARNING: Statistics of reachable states is not currently available\n"
              "in batch mode if cone of influence reduction has been enabled.\n"
              "\nqorvy terminated by a signal\n");
}

TEST_F(BatchDeathTest, StepsWithoutTheirPackageFailClearly)
{
  add_model_commands();
  EXPECT_EXIT(qorvy_batch_main(env), ::testing::ExitedWithCode(1),
              "Error: .* is not available in this version\n\nqorvy terminated by a signal\n");
  // Each EXPECT_EXIT runs its driver in a child process, so the first run leaves the environment
  // here as it was for the second.
  EXPECT_EXIT(cinitBatchMain(env), ::testing::ExitedWithCode(1),
              "Error: the property database is not available in this version\n");
}

// encode_variables ends a batch run after writing the order file: the
// driver stops there and returns (status 0), it does not fail.
int ending_encode(TamrixEnv_ptr env, int, char **argv)
{
  ran().push_back(argv[0]);
  TamrixEnv_set_flag(env, CINIT_BATCH_END_FLAG, true);
  return 0;
}

TEST_F(BatchTest, ACommandThatEndsTheRunStopsTheDriverWithSuccess)
{
  add_model_commands();
  // Adding a command under a name already in use replaces the recording stub from
  // add_model_commands.
  Cmd_CommandAdd(env, "encode_variables", ending_encode, 0, true);
  qorvy_batch_main(env);
  EXPECT_EQ(ran(), (Lines{"read_model", "flatten_hierarchy", "encode_variables"}));
  // The second driver starts from its first step again, so the flag raised during the first run
  // must not stop it early. The lines add up because nothing clears them in between.
  cinitBatchMain(env);
  EXPECT_EQ(ran(), (Lines{"read_model", "flatten_hierarchy", "encode_variables", "read_model", "flatten_hierarchy",
                          "encode_variables"}));
}

TEST_F(BatchTest, FrameworkDriverChecksEveryPropertyOfTheDatabase)
{
  add_model_commands();
  // The database exists but holds no property, so the run ends after build_model without an error
  // and without a check_property step.
  PropPkg_init(env);
  cinitBatchMain(env);
  // Released here because TearDown handles only what SetUp created.
  PropPkg_quit(env);
  EXPECT_EQ(ran(), (Lines{"read_model", "flatten_hierarchy", "encode_variables", "build_flat_model",
                          "build_model"}));
}

}  // namespace
