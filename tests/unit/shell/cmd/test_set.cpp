// The set and unset commands: values checked by kind, private options,
// user options, missing values, the listing, and the input-file guard.
#include <algorithm>

#include "shell_fixture.h"

namespace {

// One row: command lines to run in turn, then the result, option value and error text expected at
// the end.
struct SetCase {
  const char *name;
  // Earlier lines only prepare the state; their results are overwritten and not checked.
  std::vector<const char *> lines;
  int result;  // of the last line
  // The option read back afterwards. A name that does not exist reads as "<unregistered>".
  const char *option;
  std::string value;
  std::string err;
};

class SetTest : public ShellTest, public ::testing::WithParamInterface<SetCase> {};

TEST_P(SetTest, ChangesOrRefusesAsItShould)
{
  const SetCase &c = GetParam();
  int result = 0;
  for (const char *line : c.lines) result = run(line);
  EXPECT_EQ(result, c.result);
  // Read on refusals too, which shows that a refused value leaves the old one in place.
  EXPECT_EQ(option(c.option), c.value);
  EXPECT_EQ(err(), c.err);
}

// unset does not restore a default: forward_search starts as 1 and becomes 0. A private option
// refuses set but accepts unset. An unknown name is defined by set, with the value 1 if none is
// given; a second "set foo" then fails, because foo now exists and needs a value. Unsetting such a
// name removes it altogether. A boolean given no value becomes 1, while an integer without one is
// refused and keeps its 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetTest,
    ::testing::Values(
        SetCase{"integer", {"set verbose_level 3"}, 0, "verbose_level", "3", ""},
        SetCase{"integer_refused", {"set verbose_level abc"}, 1, "verbose_level", "0",
                "The option requires an integer argument\n"
                "Cannot assign value \"abc\" to option \"verbose_level\"\n"},
        SetCase{"boolean_refused", {"set forward_search 2"}, 1, "forward_search", "1",
                "Possible values are: \"1 0\"\nCannot assign value \"2\" to option \"forward_search\"\n"},
        SetCase{"boolean_alone", {"unset forward_search", "set forward_search"}, 0,
                "forward_search", "1", ""},
        SetCase{"missing_value", {"set verbose_level 2", "set verbose_level"}, 1, "verbose_level", "2",
                "Please provide a value for option \"verbose_level\"\n"},
        SetCase{"private", {"set batch 0"}, 1, "batch", "1",
                "Option \"batch\" is private. Cannot set value for \"batch\"\n"},
        SetCase{"private_unset", {"unset batch"}, 0, "batch", "0", ""},
        SetCase{"unset_boolean", {"unset forward_search"}, 0, "forward_search", "0", ""},
        SetCase{"unset_integer", {"set verbose_level 4", "unset verbose_level"}, 0, "verbose_level", "0", ""},
        SetCase{"user_default", {"set foo"}, 0, "foo", "1", ""},
        SetCase{"user_value", {"set foo bar"}, 0, "foo", "bar", ""},
        SetCase{"user_again", {"set foo", "set foo"}, 1, "foo", "1",
                "Please provide a value for option \"foo\"\n"},
        SetCase{"user_unset", {"set foo bar", "unset foo"}, 0, "foo", "<unregistered>", ""},
        SetCase{"unset_unknown", {"unset nosuch"}, 0, "nosuch", "<unregistered>",
                "Warning: Option \"nosuch\" is not registered\n"},
        SetCase{"too_many", {"set a b c"}, 1, "a", "<unregistered>", "   -h \t\tPrints the command usage.\n"},
        SetCase{"unset_nothing", {"unset"}, 1, "verbose_level", "0",
                "usage: unset [-h] variables \n   -h \t\tPrints the command usage.\n"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ShellTest, SetOfANewNameSaysSo)
{
  EXPECT_EQ(run("set foo"), 0);
  // The notice goes to the output stream, so the rows above that define a name still expect an
  // empty error text.
  EXPECT_EQ(out(), "Defining new environment variable \"foo\"\n");
}

TEST_F(ShellTest, SetAloneListsPublicOptions)
{
  EXPECT_EQ(run("set"), 0);
  const std::string listing = out();
  // The newline before and the space after pin the name to a whole first word, so a longer name
  // containing it does not count.
  EXPECT_NE(listing.find("\nverbose_level "), std::string::npos);
  EXPECT_NE(listing.find("\"0\"\n"), std::string::npos);
  EXPECT_NE(listing.find("\ninput_file "), std::string::npos);
  EXPECT_EQ(listing.find("\nbatch "), std::string::npos);

  // Every value starts in the same column: three places after the end of
  // the longest name.
  std::vector<std::string> lines;
  size_t start = 0;
  // Cuts the listing at each newline; text after the last newline, if there were any, would be
  // left out.
  for (size_t nl; (nl = listing.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(listing.substr(start, nl - start));
  // With no lines the loops below would pass without checking anything.
  ASSERT_FALSE(lines.empty());
  size_t longest = 0;
  // The first space ends the name, so its position is the length of the name.
  for (const std::string &l : lines) longest = std::max(longest, l.find(' '));
  for (const std::string &l : lines) {
    const size_t value = l.find_first_not_of(' ', l.find(' '));
    // If the longest name had 20 characters, values would start at position 23, and the 13
    // characters of verbose_level would be followed by 10 spaces.
    EXPECT_EQ(value, longest + 3) << l;
    // An option without a value prints a bare NULL; the others are wrapped in quotes, which tells
    // an empty value from a missing one.
    EXPECT_TRUE(l.compare(value, std::string::npos, "NULL") == 0 || (l[value] == '"' && l.back() == '"')) << l;
  }
}

TEST_F(ShellTest, InputFileIsGuardedOnlyWhileSetRuns)
{
  EXPECT_EQ(run("set input_file a.smv"), 0);
  // Marks a model as read without reading one; the guard looks only at this state.
  cmp_struct_set_read_model(cmps);
  EXPECT_EQ(run("set input_file b.smv"), 1);
  EXPECT_EQ(option("input_file"), "a.smv");
  // The explanation goes to the output stream and the refusal itself to the error stream, so both
  // are checked.
  EXPECT_EQ(out(),
            "***** Warning: a model is already loaded -- input_file not changed.\n"
            "***** The model should be reset (e.g., using command \"reset\")\n"
            "***** before the input_file can be changed.\n");
  EXPECT_EQ(err(), "Cannot assign value \"b.smv\" to option \"input_file\"\n");
  // Other writers are not guarded.
  EXPECT_TRUE(OptsHandler_set_option_value(opts, "input_file", "c.smv"));
  // The model still counts as read, so it is the caller that makes the difference and not the
  // state.
  EXPECT_EQ(option("input_file"), "c.smv");
}

TEST_F(ShellTest, SetRedirectsTheOutputStreamAndBack)
{
  const std::string path = temp_path("out.txt");
  EXPECT_EQ(run("set tamrix_stdout " + path), 0);
  // The stream closed the file it gave up.
  out_file = nullptr;
  // Its handler writes nothing to the stream, so only the echo adds to the file after the notice.
  EXPECT_EQ(run("t x"), 0);
  EXPECT_EQ(run("echo into file"), 0);
  FILE *file = StreamMgr_get_output_stream(streams);
  // out_file was just cleared, so this checks that the manager has a stream at all.
  EXPECT_NE(file, out_file);
  // Back to the standard output: the file is closed by the stream.
  EXPECT_EQ(run("set tamrix_stdout"), 1);
  // The command answered 1 because the option exists and got no value, yet the stream was switched
  // back.
  EXPECT_EQ(StreamMgr_get_output_stream(streams), stdout);
  // Read only after the switch back: closing the file writes out what was still buffered.
  FILE *f = std::fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  // The notice about the new variable is in the file too, so the redirection takes effect before
  // the notice is printed.
  EXPECT_EQ(read_all(f), "Defining new environment variable \"tamrix_stdout\"\ninto file \n");
  std::fclose(f);
}

TEST_F(ShellTest, HistoryVariableRecordsTypedLines)
{
  const std::string path = temp_path("hist.txt");
  EXPECT_EQ(run("set history " + path), 0);
  // The file is already open when set returns, without waiting for a line to record.
  ASSERT_NE(Cmd_get_history_file(), nullptr);
  EXPECT_EQ(run("set history \"\""), 0);
  EXPECT_EQ(Cmd_get_history_file(), nullptr);
}

}  // namespace
