// The switch parser shared by every shell command.
#include "core/utils/utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Table-driven checks of a switch parser that hands out one switch per call and keeps its place in
// globals between calls. A case gives the words, the accepted switches and the expected result of
// successive calls; the fixture body replays them and then compares the captured error text and
// the final index. Because the position is global, util_getopt_reset has to come before a new word
// list.
struct Step {
  int result;
  const char *optarg;  // expected util_optarg, or nullptr
};

struct GetoptCase {
  std::vector<std::string> words;
  const char *switches;
  std::vector<Step> steps;  // the last one returns -1 unless noted
  // Tells how many words were consumed: "--" is stepped over and gives 2, while a lone "-" is left
  // as an operand and gives 1.
  int final_optind;         // util_optind after the last step
  std::string stderr_text;
};

class GetoptTest : public ::testing::TestWithParam<GetoptCase> {};

TEST_P(GetoptTest, Sequence)
{
  const GetoptCase &c = GetParam();
  // The parser takes writable char pointers and the case is const, so the words are copied; the
  // copies must outlive the loop because util_optarg is read after the calls.
  std::vector<std::string> storage = c.words;
  std::vector<char *> argv;
  for (std::string &w : storage) argv.push_back(w.data());
  // Pushed after the words and not counted in the size passed below, as with the argv of main.
  argv.push_back(nullptr);

  util_getopt_reset();
  testing::internal::CaptureStderr();
  for (size_t i = 0; i < c.steps.size(); i++) {
    int r = util_getopt((int)storage.size(), argv.data(), c.switches);
    EXPECT_EQ(r, c.steps[i].result) << "step " << i;
    if (c.steps[i].optarg == nullptr)
      EXPECT_EQ(util_optarg, nullptr) << "step " << i;
    else
      EXPECT_STREQ(util_optarg, c.steps[i].optarg) << "step " << i;
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderr_text);
  EXPECT_EQ(util_optind, c.final_optind);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GetoptTest,
    ::testing::Values(
        GetoptCase{{"cmd", "-h", "-i", "x", "rest"}, "hi:",
                   {{'h', nullptr}, {'i', "x"}, {-1, nullptr}}, 4, ""},
        GetoptCase{{"cmd", "-ix"}, "i:", {{'i', "x"}, {-1, nullptr}}, 2, ""},
        GetoptCase{{"cmd", "-hx"}, "h",
                   {{'h', nullptr}, {'?', nullptr}, {-1, nullptr}}, 2,
                   "cmd: unknown option x\n"},
        GetoptCase{{"cmd", "-i"}, "i:", {{'?', nullptr}}, 2,
                   "cmd: i requires an argument\n"},
        GetoptCase{{"cmd", "--", "-h"}, "h", {{-1, nullptr}}, 2, ""},
        GetoptCase{{"cmd", "-", "x"}, "h", {{-1, nullptr}}, 1, ""},
        GetoptCase{{"cmd"}, "h", {{-1, nullptr}, {-1, nullptr}}, 1, ""},
        GetoptCase{{"cmd", "file", "-h"}, "h", {{-1, nullptr}}, 1, ""},
        // a ":" is never a switch letter
        GetoptCase{{"cmd", "-:"}, "i:", {{'?', nullptr}, {-1, nullptr}}, 2,
                   "cmd: unknown option :\n"},
        // grouped switches, the last taking the next word
        GetoptCase{{"cmd", "-abo", "out", "-a", "in"}, "abo:",
                   {{'a', nullptr}, {'b', nullptr}, {'o', "out"},
                    {'a', nullptr}, {-1, nullptr}},
                   4, ""},
        // an argument word may itself begin with "-"
        GetoptCase{{"cmd", "-o", "-h", "x"}, "ho:",
                   {{'o', "-h"}, {-1, nullptr}}, 3, ""},
        // a leading ':' reports nothing; a missing argument gives ':'
        GetoptCase{{"cmd", "-hx"}, ":h",
                   {{'h', nullptr}, {'?', nullptr}, {-1, nullptr}}, 2, ""},
        GetoptCase{{"cmd", "-i"}, ":i:", {{':', nullptr}}, 2, ""},
        GetoptCase{{"cmd", "-:"}, ":i:", {{'?', nullptr}, {-1, nullptr}}, 2, ""},
        GetoptCase{{"cmd", "-ix", "w"}, ":i:", {{'i', "x"}, {-1, nullptr}}, 2, ""}));

TEST(Getopt, ResetStartsAgainMidGroup)
{
  std::string w0 = "cmd", w1 = "-ab";
  char *argv[] = {w0.data(), w1.data(), nullptr};
  util_getopt_reset();
  EXPECT_EQ(util_getopt(2, argv, "ab"), 'a');
  // The first call stopped between a and b of "-ab". Without this reset the next call would go on
  // with 'b' instead of returning 'a' again.
  util_getopt_reset();
  EXPECT_EQ(util_getopt(2, argv, "ab"), 'a');
  EXPECT_EQ(util_getopt(2, argv, "ab"), 'b');
  EXPECT_EQ(util_getopt(2, argv, "ab"), -1);
}

}  // namespace
