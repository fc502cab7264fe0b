// The command line parsed in process: option records, the walk, dependency
// and conflict checks and the resulting option values.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/cinit/TamrixCore.h"
#include "core/utils/TamrixEnv.h"
#include "core/cinit/cinit.h"
#include "core/opt/opt.h"
#include "core/utils/StreamMgr.h"

namespace {

// Feeds command lines to TamrixCore_main in process and checks the status, the option values and
// the error text. A status of 0 stands for an accepted line, 2 for help and -1 for a refused one
// or for the interactive mode. The core is set up first, then the command line options, and the
// error stream is caught in a temporary file from then on. Text from several runs in one test adds
// up there.
class CmdLineTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    TamrixCore_init_data();
    TamrixCore_set_tool_name("qorvy");
    // Without a batch function an accepted line runs no driver, and its options can be inspected
    // afterwards.
    TamrixCore_set_batch_fun(nullptr);
    env = TamrixEnv_create();
    TamrixCore_init(env, nullptr, 0);
    TamrixCore_init_cmd_options(env);
    streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
    err_file = std::tmpfile();
    StreamMgr_set_error_stream(streams, err_file);
  }

  void TearDown() override
  {
    // The stream leaves the temporary file before the file is closed, and the core is shut down
    // before its environment is destroyed.
    StreamMgr_reset_error_stream(streams);
    std::fclose(err_file);
    TamrixCore_quit_extended(env, false);
    TamrixEnv_destroy(env);
  }

  int run(std::vector<const char *> args)
  {
    args.insert(args.begin(), "qorvy");
    // The words become qorvy, -quiet and then those given. The position is taken from begin()
    // again because the first insertion may have moved the storage.
    args.insert(args.begin() + 1, "-quiet");
    int status = 0;
    // The return value is true even for a refused line; the outcome is in status.
    EXPECT_TRUE(TamrixCore_main(env, static_cast<int>(args.size()), args.data(), &status));
    return status;
  }

  std::string err()
  {
    std::fflush(err_file);
    std::rewind(err_file);
    std::string text;
    int c;
    while ((c = std::fgetc(err_file)) != EOF) text += static_cast<char>(c);
    return text;
  }

  OptsHandler_ptr opts() { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }

  TamrixEnv_ptr env = nullptr;
  StreamMgr_ptr streams = nullptr;
  FILE *err_file = nullptr;
};

TEST_F(CmdLineTest, PreprocessorOptionsApplyInTheOrderGiven)
{
  // Each preprocessor is put in front of the list, so the one given last comes first.
  EXPECT_EQ(run({"-pre", "m4", "-cpp"}), 0);
  EXPECT_STREQ(get_pp_list(opts()), "cpp m4");
}

TEST_F(CmdLineTest, PreprocessorOptionsApplyInTheOrderGivenReversed)
{
  EXPECT_EQ(run({"-cpp", "-pre", "m4"}), 0);
  EXPECT_STREQ(get_pp_list(opts()), "m4 cpp");
}

TEST_F(CmdLineTest, SwitchTurnsTheDefaultAround)
{
  // Forward search is on by default, so -df turns it off. The values are set even though the run
  // itself ends with -1.
  EXPECT_EQ(run({"-df", "-coi", "-int"}), -1);  // interactive: no shell yet
  EXPECT_FALSE(opt_forward_search(opts()));
  EXPECT_TRUE(opt_cone_of_influence(opts()));
  EXPECT_FALSE(opt_batch(opts()));
}

TEST_F(CmdLineTest, LastWordIsTheInputFile)
{
  // The 0 is taken as the value of -v, which leaves model.smv as the only free word.
  EXPECT_EQ(run({"-v", "0", "model.smv"}), 0);
  EXPECT_STREQ(get_input_file(opts()), "model.smv");
  EXPECT_STREQ(get_pgm_path(opts()), "qorvy");
}

TEST_F(CmdLineTest, FirstOfARepeatedOptionCounts)
{
  EXPECT_EQ(run({"-n", "1", "-n", "2"}), 0);
  EXPECT_EQ(OptsHandler_get_int_option_value(opts(), "prop_no"), 1);
  EXPECT_NE(err().find("Warning: Option \"-n\" given more than once."), std::string::npos);
}

TEST_F(CmdLineTest, PartitioningSetsMethodAndThreshold)
{
  // One word on the command line sets two options, the threshold and the partition method.
  EXPECT_EQ(run({"-thresh", "500"}), 0);
  EXPECT_EQ(get_conj_part_threshold(opts()), 500);
  char *method = OptsHandler_get_string_representation_option_value(opts(), "partition_method");
  EXPECT_STREQ(method, "Threshold");
  // The text form is allocated for the caller, who has to free it.
  std::free(method);
}

TEST_F(CmdLineTest, ConflictsAreReportedOnceEachPairAndDependenciesChecked)
{
  // The conflicts of -mono share one line and are not repeated from the side of -thresh or
  // -iwls95. The missing -bmc is still reported after them.
  EXPECT_EQ(run({"-mono", "-thresh", "5", "-iwls95", "5", "-bmc_length", "3"}), -1);
  EXPECT_EQ(err(),
            "Option -mono cannot be used with options -thresh -iwls95\n"
            "Option \"-bmc_length\" requires option \"-bmc\"\n");
}

TEST_F(CmdLineTest, LaterOptionReportsItsOwnConflictsWithOthers)
{
  // Deprecation warnings come first, in the order of the words, and then one conflict line for
  // each pair.
  EXPECT_EQ(run({"-f", "-load", "x", "-df", "-source", "y"}), -1);
  EXPECT_EQ(err(),
            "Warning: -f is deprecated\n"
            "Warning: -load is deprecated\n"
            "Option -f cannot be used with option -df\n"
            "Option -load cannot be used with option -source\n");
}

TEST_F(CmdLineTest, ARefusedValueStopsTheWalk)
{
  // The walk ends at the bad value, so the unknown -frob behind it adds no message.
  EXPECT_EQ(run({"-v", "abc", "-frob"}), -1);
  EXPECT_EQ(err(), "Cannot set value \"abc\" to option \"-v\"\n");
}

TEST_F(CmdLineTest, UsageEndsWithTheInputFileAndSkipsPrivateOptions)
{
  EXPECT_EQ(run({"-x", "-h"}), -1);  // the unknown option stops first
  EXPECT_EQ(run({"-h"}), 2);
  const std::string text = err();
  EXPECT_NE(text.find("Usage:  qorvy [-h | -help] [options]* [input_file]\n"
                      "   -h | -help\n      prints out current message\n   -AG\n"),
            std::string::npos);
  // Private options are still accepted, as run passes -quiet each time, but they are left out of
  // the usage text.
  EXPECT_EQ(text.find("   -dp\n"), std::string::npos);
  EXPECT_EQ(text.find("   -quiet\n"), std::string::npos);
  const std::string tail =
      "   input-file\n      the file both the model and the spec were read from\n";
  // substr throws if its start lies beyond the end, and the unsigned subtraction would wrap on a
  // shorter text, so the size is asserted first.
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST_F(CmdLineTest, ReRegisteringAnOptionReplacesIt)
{
  // The list of conflicts has extra blanks and names -int twice, yet the usage note shows each
  // name once, separated by single spaces.
  TamrixCore_add_env_command_line_option("-v", "changed usage", "level", "verbose_level", true,
                                         false, nullptr, "  -int   -int -coi ");
  EXPECT_EQ(run({"-h"}), 2);
  EXPECT_NE(err().find("   -v level\n      changed usage\n"
                       "      NOTE: Incompatible with options -int -coi\n"),
            std::string::npos);
}

}  // namespace
