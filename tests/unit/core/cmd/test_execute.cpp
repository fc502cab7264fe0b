// Splitting, quoting, comments, variables, aliases, the shell escape and
// dispatch of command lines.
#include <sys/wait.h>

#include <csignal>

#include "cmd_fixture.h"

namespace {

struct LineCase {
  const char *line;
  Calls expected;
};

class SplitTest : public CmdTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(SplitTest, RunsTheExpectedCommands)
{
  const LineCase &c = GetParam();
  EXPECT_EQ(Cmd_CommandExecute(env, c.line), 0);
  EXPECT_EQ(calls(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SplitTest,
    ::testing::Values(
        LineCase{"", {}},
        LineCase{"   \t ", {}},
        LineCase{";;", {}},
        LineCase{"# t a", {}},
        LineCase{"t a", {{"t", "a"}}},
        LineCase{"  t   a\tb  ", {{"t", "a", "b"}}},
        LineCase{"t a; t b", {{"t", "a"}, {"t", "b"}}},
        LineCase{"t a;t b;", {{"t", "a"}, {"t", "b"}}},
        LineCase{"t a # x; t b", {{"t", "a"}}},
        LineCase{"t a#b", {{"t", "a"}}},
        LineCase{"t \"a;b\"", {{"t", "a;b"}}},
        LineCase{"t ab\"c d\"e", {{"t", "abc de"}}},
        LineCase{"t 'x  \"y\"'", {{"t", "x \"y\""}}},
        LineCase{"t \"  a   b  \"", {{"t", "a b "}}},
        LineCase{"t 'a#b' \"c;d\"", {{"t", "a#b", "c;d"}}},
        LineCase{"t x=f'3/4", {{"t", "x=f3/4"}}},
        LineCase{"t \"x=f'3/4\"", {{"t", "x=f'3/4"}}},
        LineCase{"t ''", {{"t", ""}}}));

TEST_F(CmdTest, UnbalancedQuoteIsReportedAndTheWordKept)
{
  EXPECT_EQ(Cmd_CommandExecute(env, "t \"a b"), 0);
  EXPECT_EQ(calls(), (Calls{{"t", "a b"}}));
  EXPECT_EQ(err(), "ignoring unbalanced quote ...\n");
}

TEST_F(CmdTest, UnknownCommandFailsAndStopsTheLine)
{
  EXPECT_EQ(Cmd_CommandExecute(env, "zz; t a"), 1);
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(err(), "unknown command 'zz'\n");
}

TEST_F(CmdTest, ArgumentVectorReachesTheHandlerUnsplit)
{
  const char *argv[] = {"t", "-s", "/tmp/a b;t x#!y"};
  EXPECT_EQ(Cmd_CommandExecuteArgv(env, 3, argv), 0);
  EXPECT_EQ(calls(), (Calls{{"t", "-s", "/tmp/a b;t x#!y"}}));
}

/* Variables --------------------------------------------------------------- */

struct VarCase {
  const char *line;
  Words expected;
  const char *error;
};

class VariableTest : public CmdTest, public ::testing::WithParamInterface<VarCase> {};

TEST_P(VariableTest, ExpandsOptionValues)
{
  const VarCase &c = GetParam();
  set_user_option("greeting", "hello");
  set_user_option("chain", "$greeting/world");
  set_user_option("self", "a$self");
  set_user_option("ping", "$pong");
  set_user_option("pong", "$ping");
  EXPECT_EQ(Cmd_CommandExecute(env, c.line), 0);
  EXPECT_EQ(calls(), (Calls{c.expected}));
  EXPECT_EQ(err(), c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Words, VariableTest,
    ::testing::Values(
        VarCase{"t $verbose_level", {"t", "0"}, ""},
        VarCase{"t ${verbose_level}", {"t", "${verbose_level}"}, ""},
        VarCase{"t $nosuch", {"t", "$nosuch"}, ""},
        VarCase{"t x$/y", {"t", "x/y"}, ""},
        VarCase{"t $", {"t", ""}, ""},
        VarCase{"t $greeting:$greeting", {"t", "hello:hello"}, ""},
        VarCase{"t $chain", {"t", "hello/world"}, ""},
        VarCase{"t \"$greeting there\"", {"t", "$greeting there"}, ""},
        VarCase{"t $a$b", {"t", "$a$b"},
                "Cannot have nested $ signs, not found termination\n"},
        VarCase{"t $self", {"t", "a$self"},
                "Variable \"self\" refers back to itself: not expanded\n"},
        VarCase{"t $ping", {"t", "$ping"},
                "Variable \"ping\" refers back to itself: not expanded\n"}));

TEST_F(CmdTest, CommandNameIsInterpolatedToo)
{
  set_user_option("cmd", "t");
  EXPECT_EQ(Cmd_CommandExecute(env, "$cmd a"), 0);
  EXPECT_EQ(calls(), (Calls{{"t", "a"}}));
}

/* Aliases ----------------------------------------------------------------- */

TEST_F(CmdTest, AliasReplacesTheHeadAndKeepsArguments)
{
  add_alias("ta", {"t", "-x"});
  EXPECT_EQ(Cmd_CommandExecute(env, "ta a b"), 0);
  EXPECT_EQ(calls(), (Calls{{"t", "-x", "a", "b"}}));
}

TEST_F(CmdTest, SelfReferentialAliasExpandsOnce)
{
  add_alias("t", {"t", "-l"});
  EXPECT_EQ(Cmd_CommandExecute(env, "t a"), 0);
  EXPECT_EQ(calls(), (Calls{{"t", "-l", "a"}}));
}

TEST_F(CmdTest, AliasDefinitionWithSeparatorRunsThePiecesInOrder)
{
  // As stored by alias echo2 "t Hi ; t \%*" typed at the prompt.
  add_alias("echo2", {"t Hi ; t %*"});
  add_history("echo2 happy birthday");
  EXPECT_EQ(Cmd_CommandExecute(env, "echo2 happy birthday"), 0);
  EXPECT_EQ(calls(), (Calls{{"t", "Hi"}, {"t", "happy", "birthday"}}));
}

struct ChainCase {
  int length;
  int result;
};

class AliasChainTest : public CmdTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(AliasChainTest, StopsAtTheTwentiethExpansion)
{
  const int n = GetParam().length;
  for (int i = 1; i <= n; ++i) {
    const std::string next = i == n ? "t" : "a" + std::to_string(i + 1);
    add_alias("a" + std::to_string(i), {next});
  }
  EXPECT_EQ(Cmd_CommandExecute(env, "a1 x"), GetParam().result);
  if (GetParam().result == 0) {
    EXPECT_EQ(calls(), (Calls{{"t", "x"}}));
    EXPECT_EQ(err(), "");
  }
  else {
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(err(), "error -- alias loop\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Chains, AliasChainTest,
                         ::testing::Values(ChainCase{1, 0}, ChainCase{19, 0}, ChainCase{20, 1}));

TEST_F(CmdTest, MutuallyDefinedAliasesEndInTheLoopError)
{
  add_alias("a", {"b"});
  add_alias("b", {"a"});
  EXPECT_EQ(Cmd_CommandExecute(env, "a; t after"), 1);
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(err(), "error -- alias loop\n");
}

TEST_F(CmdTest, FailedHistoryReferenceInAliasFailsTheCommand)
{
  add_alias("bad", {"t %:7"});
  add_history("bad");
  EXPECT_EQ(Cmd_CommandExecute(env, "bad"), 1);
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(err(), "Bad % arg selector\n");
}

/* Shell escape ------------------------------------------------------------ */

TEST_F(CmdTest, ShellEscapeTakesTheRestOfTheLine)
{
  const int status = Cmd_CommandExecute(env, "t a; !exit 3; t b");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(calls(), (Calls{{"t", "a"}}));
}

TEST_F(CmdTest, ShellCharacterFollowsTheOption)
{
  set_user_option("shell_char", "@");
  EXPECT_EQ(Cmd_CommandExecute(env, "!t"), 1);
  EXPECT_EQ(err(), "unknown command '!t'\n");
  const int status = Cmd_CommandExecute(env, "@exit 4");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 4);
}

TEST_F(CmdTest, EmptyShellCharacterKeepsTheOneInForce)
{
  set_user_option("shell_char", "@");
  EXPECT_EQ(Cmd_CommandExecute(env, "t a"), 0);
  set_user_option("shell_char", "");
  // The end of a line is no shell escape: the trailing blanks run nothing.
  EXPECT_EQ(Cmd_CommandExecute(env, "t b;   "), 0);
  const int status = Cmd_CommandExecute(env, "@exit 5");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 5);
  EXPECT_EQ(calls(), (Calls{{"t", "a"}, {"t", "b"}}));
}

/* Dispatch ---------------------------------------------------------------- */

int failing(TamrixEnv_ptr env, int, char **)
{
  ErrorMgr_tamrix_exit(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)), 1);
}

int returns_seven(TamrixEnv_ptr, int, char **) { return 7; }

TEST_F(CmdTest, ErrorInsideAHandlerGivesOneAndStopsTheLine)
{
  Cmd_CommandAdd(env, "fail", failing, 0, true);
  EXPECT_EQ(Cmd_CommandExecute(env, "t a; fail; t b"), 1);
  EXPECT_EQ(calls(), (Calls{{"t", "a"}}));
  // The region was closed: a later command still runs protected.
  EXPECT_EQ(Cmd_CommandExecute(env, "fail"), 1);
}

TEST_F(CmdTest, HandlerResultsPassThroughAndStopTheLine)
{
  Cmd_CommandAdd(env, "seven", returns_seven, 0, true);
  EXPECT_EQ(Cmd_CommandExecute(env, "seven; t a"), 7);
  EXPECT_TRUE(calls().empty());
}

TEST_F(CmdTest, AutoexecRunsAfterEverySuccessfulCommandOnce)
{
  set_user_option("autoexec", "t auto");
  EXPECT_EQ(Cmd_CommandExecute(env, "t a; t b"), 0);
  EXPECT_EQ(calls(), (Calls{{"t", "a"}, {"t", "auto"}, {"t", "b"}, {"t", "auto"}}));
}

TEST_F(CmdTest, RegistrationReplacesAndRemoves)
{
  Cmd_CommandAdd(env, "t", returns_seven, 0, false);
  EXPECT_EQ(Cmd_CommandExecute(env, "t"), 7);
  EXPECT_TRUE(Cmd_CommandRemove(env, "t"));
  EXPECT_FALSE(Cmd_CommandDefined(env, "t"));
  EXPECT_FALSE(Cmd_CommandRemove(env, "t"));
}

TEST_F(CmdTest, RedefinitionIsLoggedAtVerbosityTwo)
{
  // The logger writes to the process's error file.
  set_verbose_level(opts, 2);
  ::testing::internal::CaptureStderr();
  Cmd_CommandAdd(env, "t", probe, 0, true);
  const std::string text = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(text.find("warning: redefining 't'\n"), std::string::npos) << text;
}

int raises_interrupt(TamrixEnv_ptr, int, char **)
{
  std::raise(SIGINT);
  return 0;
}

TEST_F(CmdTest, InterruptDuringACommandInInteractiveModeAbandonsIt)
{
  unset_batch(opts);
  Cmd_CommandAdd(env, "intr", raises_interrupt, 0, false);
  EXPECT_EQ(Cmd_CommandExecute(env, "intr; t a"), 1);
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(out(), "Interrupt\n");
  EXPECT_NE(err().find("status may be not consistent"), std::string::npos);
  // Back at the prompt the signal is ignored again.
  std::raise(SIGINT);
  EXPECT_FALSE(Cmd_interrupt_pending());
  set_batch(opts);
  std::signal(SIGINT, SIG_DFL);
}

TEST_F(CmdTest, SigusrOneOnlyAsksForAFlush)
{
  std::raise(SIGUSR1);  // would end the process without the handler
  EXPECT_EQ(Cmd_CommandExecute(env, "t a"), 0);
}

}  // namespace
