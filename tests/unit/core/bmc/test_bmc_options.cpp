// Loopback values and the BMC options with their checks.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/bmc/bmc.h"
#include "core/bmc/bmcUtils.h"
#include "core/utils/TamrixEnv.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/ustring.h"

namespace {

// Checks the text form of loopback values, the arithmetic on loop times and the BMC options, whose
// setters test length and loopback against each other. The loopback tests call plain functions,
// while the option tests build a small environment and catch the error stream in a temporary file.
// Those tests start from the registered defaults, length 10 and loopback "*", and their accepted
// and refused values follow from these.
struct LoopCase {
  const char *text;
  int value;  // checked only on success
  int outcome;
};

class LoopFromStringTest : public ::testing::TestWithParam<LoopCase> {};

TEST_P(LoopFromStringTest, Converts)
{
  int outcome = -1;
  const int l = Bmc_Utils_ConvertLoopFromString(GetParam().text, &outcome);
  EXPECT_EQ(outcome, GetParam().outcome);
  if (outcome == BMC_UTILS_OUTCOME_SUCCESS) {
    EXPECT_EQ(l, GetParam().value);
  }
}

// Only the capital X means no loopback, so the small x is refused, and so is a number followed by
// other text, such as 3z. Negative numbers are accepted as relative loops.
INSTANTIATE_TEST_SUITE_P(
    Texts, LoopFromStringTest,
    ::testing::Values(LoopCase{"*", Bmc_Utils_GetAllLoopbacks(), BMC_UTILS_OUTCOME_SUCCESS},
                      LoopCase{"X", Bmc_Utils_GetNoLoopback(), BMC_UTILS_OUTCOME_SUCCESS},
                      LoopCase{"7", 7, BMC_UTILS_OUTCOME_SUCCESS},
                      LoopCase{"-3", -3, BMC_UTILS_OUTCOME_SUCCESS},
                      LoopCase{"x", 0, BMC_UTILS_OUTCOME_FAILURE},
                      LoopCase{"3z", 0, BMC_UTILS_OUTCOME_FAILURE},
                      LoopCase{nullptr, 0, BMC_UTILS_OUTCOME_FAILURE},
                      // The codes themselves are no loop times.
                      LoopCase{"-2147483646", 0, BMC_UTILS_OUTCOME_FAILURE},
                      LoopCase{"-2147483645", 0, BMC_UTILS_OUTCOME_FAILURE}));

TEST(LoopbackTest, TextFormRoundTrips)
{
  // Covers absolute times, a relative one and both symbolic values; each must read back as the
  // number it was written from.
  for (int l : {0, 5, -1, Bmc_Utils_GetAllLoopbacks(), Bmc_Utils_GetNoLoopback()}) {
    char buffer[16];
    Bmc_Utils_ConvertLoopFromInteger(l, buffer, sizeof(buffer));
    int outcome = 0;
    EXPECT_EQ(Bmc_Utils_ConvertLoopFromString(buffer, &outcome), l) << buffer;
    EXPECT_EQ(outcome, BMC_UTILS_OUTCOME_SUCCESS);
  }
}

TEST(LoopbackTest, TextThatDoesNotFitEndsTheProcess)
{
  char buffer[4];  // room for one character
  // The text 12 with its terminator takes three bytes and is still refused in a buffer of four, so
  // the function wants more spare room than the bare text. It exits with code 5, and EXPECT_EXIT
  // runs it in a child process.
  EXPECT_EXIT(Bmc_Utils_ConvertLoopFromInteger(12, buffer, sizeof(buffer)),
              ::testing::ExitedWithCode(5), "String buffer overflow");
}

TEST(LoopbackTest, SuccessorTimesFollowTheLoop)
{
  EXPECT_EQ(Bmc_Utils_GetSuccTime(2, 5, 1), 3);
  // The step after time 4 would be the bound 5, so with a loop back to 1 the successor is 1;
  // without a loop it stays 5.
  EXPECT_EQ(Bmc_Utils_GetSuccTime(4, 5, 1), 1);
  EXPECT_EQ(Bmc_Utils_GetSuccTime(4, 5, Bmc_Utils_GetNoLoopback()), 5);
  // A relative loop counts back from the bound, here 10 - 1 = 9, while a symbolic value passes
  // through unchanged.
  EXPECT_EQ(Bmc_Utils_RelLoop2AbsLoop(-1, 10), 9);
  EXPECT_EQ(Bmc_Utils_RelLoop2AbsLoop(Bmc_Utils_GetAllLoopbacks(), 10),
            Bmc_Utils_GetAllLoopbacks());
}

class BmcOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    env = TamrixEnv_create();
    Stream_init(env);
    Logger_init(env);
    init_string(env);
    Opt_Pkg_init(env);
    Error_init(env);
    // The BMC options go into the options handler, so Opt_Pkg_init has to come first.
    Bmc_init_opt(env);
    opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
    streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
    err_file = std::tmpfile();
    StreamMgr_set_error_stream(streams, err_file);
  }

  void TearDown() override
  {
    // The error stream is detached before its file is closed. The packages are then shut down in
    // the reverse of their order in SetUp.
    StreamMgr_reset_error_stream(streams);
    std::fclose(err_file);
    Error_quit(env);
    Opt_Pkg_deinit(env);
    quit_string(env);
    Logger_quit(env);
    Stream_quit(env);
    TamrixEnv_destroy(env);
  }

  std::string err()
  {
    // Buffered messages are flushed before reading from the start. Reading on to end of file
    // leaves the position at the end, so later messages are appended and a second call returns old
    // and new text together.
    std::fflush(err_file);
    std::rewind(err_file);
    std::string text;
    // An int, so that EOF stays distinct from every byte value.
    int c;
    while ((c = std::fgetc(err_file)) != EOF) text += static_cast<char>(c);
    return text;
  }

  TamrixEnv_ptr env = nullptr;
  OptsHandler_ptr opts = nullptr;
  StreamMgr_ptr streams = nullptr;
  FILE *err_file = nullptr;
};

TEST_F(BmcOptionsTest, Defaults)
{
  EXPECT_FALSE(opt_bmc_mode(opts));
  EXPECT_EQ(get_bmc_pb_length(opts), 10);
  EXPECT_STREQ(get_bmc_pb_loop(opts), "*");
  EXPECT_STREQ(get_bmc_invar_alg(opts), "classic");
  EXPECT_STREQ(get_bmc_inc_invar_alg(opts), "dual");
  EXPECT_STREQ(get_bmc_dimacs_filename(opts), "@f_k@k_l@l_n@n");
  EXPECT_TRUE(opt_bmc_optimized_tableau(opts));
  EXPECT_FALSE(OptsHandler_is_option_public(opts, "bmc_mode"));
}

struct LoopSetCase {
  const char *loop;
  bool accepted;
};

// Adds the parameter through WithParamInterface, because BmcOptionsTest already derives from Test
// and TestWithParam would bring in a second Test base.
class LoopOptionTest : public BmcOptionsTest, public ::testing::WithParamInterface<LoopSetCase> {};

TEST_P(LoopOptionTest, LoopbackMustFitTheLength)
{
  // With length 10 an absolute loop must lie below 10, so 9 fits and 10 does not. A relative loop
  // must not reach below time 0: -10 gives 0 and is accepted, -11 would give -1.
  EXPECT_EQ(set_bmc_pb_loop(opts, GetParam().loop), GetParam().accepted);
  // A refusal must write a message and an accepted value must write none.
  EXPECT_EQ(err().empty(), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(Loops, LoopOptionTest,
                         ::testing::Values(LoopSetCase{"10", false}, LoopSetCase{"9", true},
                                           LoopSetCase{"-10", true}, LoopSetCase{"-11", false},
                                           LoopSetCase{"X", true}, LoopSetCase{"*", true},
                                           LoopSetCase{"seven", false}));

TEST_F(BmcOptionsTest, LengthMustFitTheLoopback)
{
  ASSERT_TRUE(set_bmc_pb_loop(opts, "5"));
  // A loop back to time 5 does not fit in a length of 3, but fits in 6.
  EXPECT_FALSE(set_bmc_pb_length(opts, 3));
  EXPECT_EQ(err(), "Given value is not compatible with current loopback value set to 5.\n");
  EXPECT_TRUE(set_bmc_pb_length(opts, 6));
  // Text that is not a number is refused and the length keeps its last accepted value.
  EXPECT_FALSE(OptsHandler_set_option_value(opts, "bmc_length", "abc"));
  EXPECT_EQ(get_bmc_pb_length(opts), 6);
}

TEST_F(BmcOptionsTest, AlgorithmsAreMatchedIgnoringCase)
{
  EXPECT_TRUE(set_bmc_invar_alg(opts, "EEN-SORENSSON"));
  // The option holds the lower-case spelling of the algorithm, not the one passed in.
  EXPECT_STREQ(get_bmc_invar_alg(opts), "een-sorensson");
  EXPECT_FALSE(set_bmc_inc_invar_alg(opts, "foo"));
  EXPECT_EQ(err(),
            "The available INVAR solving (incremental) algorithms are:\n"
            "dual zigzag falsification\n");
}

TEST_F(BmcOptionsTest, SecondRegistrationChangesNothing)
{
  // Moves the length away from its default of 10, so that a second registration that restored
  // defaults would show.
  ASSERT_TRUE(set_bmc_pb_length(opts, 4));
  Bmc_init_opt(env);
  EXPECT_EQ(get_bmc_pb_length(opts), 4);
}

}  // namespace
