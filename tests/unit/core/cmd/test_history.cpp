// History substitution of command lines.
#include "cmd_fixture.h"

namespace {

// Checks how CmdHistorySubstitution rewrites a command line from the event history. Table rows run
// through HistoryTest against the same three events; separate tests cover an empty history, a
// one-word event, another history character and a very long result. Events are added before the
// substitution, and a null result marks a failure whose message is read from err().
struct HistCase {
  const char *line;
  const char *expected;  // null: the substitution fails
  int changed;
  const char *error;
};

class HistoryTest : public CmdTest, public ::testing::WithParamInterface<HistCase> {};

TEST_P(HistoryTest, ReplacesReferences)
{
  const HistCase &c = GetParam();
  // Events number from 1 in the order added, so the rows depend on this order: %1 is
  // check_property and %3 would be read_model.
  add_history("check_property -n 0");
  add_history("write_order -o x.ord");
  add_history("read_model -i a.smv");
  // Starts at neither 0 nor 1, so a successful call that leaves the flag unset cannot match a row.
  int changed = -1;
  const char *result = CmdHistorySubstitution(env, c.line, &changed);
  if (c.expected == nullptr) {
    EXPECT_EQ(result, nullptr);
  }
  else {
    ASSERT_NE(result, nullptr);
    EXPECT_STREQ(result, c.expected);
    EXPECT_EQ(changed, c.changed);
  }
  EXPECT_EQ(err(), c.error);
}

// Backward references count from the next event number, here 4: %-1 is 4 - 1 = 3, while %-4 gives
// 0 and a bare %- gives 4, neither of which exists.
INSTANTIATE_TEST_SUITE_P(
    References, HistoryTest,
    ::testing::Values(
        HistCase{"%%", "read_model -i a.smv", 1, ""},
        HistCase{"%$", "a.smv", 1, ""},
        HistCase{"%*", "-i a.smv", 1, ""},
        HistCase{"%:0", "read_model", 1, ""},
        HistCase{"%:", "read_model", 1, ""},
        HistCase{"%:2", "a.smv", 1, ""},
        HistCase{"%:5", nullptr, 0, "Bad % arg selector\n"},
        HistCase{"%-1", "read_model -i a.smv", 1, ""},
        HistCase{"%-2", "write_order -o x.ord", 1, ""},
        HistCase{"%-4", nullptr, 0, "Event 0 not found\n"},
        HistCase{"%-", nullptr, 0, "Event 4 not found\n"},
        HistCase{"%1", "check_property -n 0", 1, ""},
        HistCase{"%4", nullptr, 0, "Event 4 not found\n"},
        HistCase{"%0", nullptr, 0, "Event 0 not found\n"},
        HistCase{"%wr", "write_order -o x.ord", 1, ""},
        HistCase{"%re; t", "read_model -i a.smv; t", 1, ""},
        HistCase{"%zz", nullptr, 0, "Event not found: zz\n"},
        HistCase{"echo %:2 %:1", "echo a.smv -i", 1, ""},
        HistCase{"\\%1", "%1", 0, ""},
        HistCase{"  plain line", "plain line", 0, ""},
        HistCase{"^a.smv^b.smv", "read_model -i b.smv", 1, ""},
        HistCase{"^zzz^b", nullptr, 0, "Modifier failed\n"},
        HistCase{"^only", nullptr, 0, "Modifier failed\n"}));

TEST_F(CmdTest, AnyReferenceWithAnEmptyHistoryFails)
{
  int changed = 0;
  EXPECT_EQ(CmdHistorySubstitution(env, "t %%", &changed), nullptr);
  EXPECT_EQ(err(), "Event 0 not found\n");
}

TEST_F(CmdTest, AllArgumentsOfAOneWordEventAreEmpty)
{
  add_history("ls");
  int changed = 0;
  const char *result = CmdHistorySubstitution(env, "t %*", &changed);
  ASSERT_NE(result, nullptr);
  EXPECT_STREQ(result, "t ");
}

TEST_F(CmdTest, HistoryCharacterFollowsTheOption)
{
  add_history("t a");
  set_user_option("history_char", "&");
  int changed = 0;
  // With the option set to &, the % in "50%" is ordinary text and must survive.
  const char *result = CmdHistorySubstitution(env, "&& 50%", &changed);
  ASSERT_NE(result, nullptr);
  EXPECT_STREQ(result, "t a 50%");
  EXPECT_EQ(changed, 1);
}

TEST_F(CmdTest, ResultLongerThanALineBufferIsWhole)
{
  // Two copies and a space make a result of 80001 characters, compared in full.
  const std::string event(40000, 'x');
  add_history(event);
  int changed = 0;
  const char *result = CmdHistorySubstitution(env, "%% %%", &changed);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(std::string(result), event + " " + event);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(err(), "");
}

}  // namespace
