// The count check of the words after the switches, called from a command
// after its switch loop as the commands do.
#include "../cmd/shell_fixture.h"
#include "shell/utils/utilsCmd.h"

namespace {

int usage_calls = 0;
int usage(TamrixEnv_ptr, void *data)
{
  ++usage_calls;
  return *static_cast<int *>(data);
}

int expect_one(TamrixEnv_ptr env, int argc, char **argv)
{
  util_getopt_reset();
  while (util_getopt(argc, argv, "ab:") != EOF) {
  }
  static int code = 7;
  return Utils_check_non_option_args(env, argc, 1, usage, &code);
}

int expect_none_no_usage(TamrixEnv_ptr env, int argc, char **argv)
{
  util_getopt_reset();
  while (util_getopt(argc, argv, "a") != EOF) {
  }
  return Utils_check_non_option_args(env, argc, 0, nullptr, nullptr);
}

class UtilsCmdTest : public ShellTest {
 protected:
  void SetUp() override
  {
    ShellTest::SetUp();
    usage_calls = 0;
    Cmd_CommandAdd(env, "one", expect_one, 0, true);
    Cmd_CommandAdd(env, "none", expect_none_no_usage, 0, true);
  }
};

TEST_F(UtilsCmdTest, CountsTheWordsAfterTheSwitches)
{
  struct Case {
    const char *line;
    int result;
    const char *message;
  };
  const Case cases[] = {
      {"one -a -b x word", 0, ""},
      {"one -a", 7, "Error: wrong number of non option arguments; given 0 but expected 1.\n"},
      {"one w1 w2", 7, "Error: wrong number of non option arguments; given 2 but expected 1.\n"},
      // A lone "--" ends the switches: what follows counts as words.
      {"one -- -a", 0, ""},
      {"none", 0, ""},
      {"none word", 1, "Error: wrong number of non option arguments; given 1 but expected 0.\n"},
  };
  for (const Case &c : cases) {
    usage_calls = 0;
    EXPECT_EQ(run(c.line), c.result) << c.line;
    EXPECT_EQ(err(), c.message) << c.line;
    EXPECT_EQ(usage_calls, c.result == 7 ? 1 : 0) << c.line;
  }
}

}  // namespace
