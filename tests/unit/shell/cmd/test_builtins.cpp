// The built-in commands: help layout and lookup, history selection, quit
// codes, source (whole long lines, aborts, failure codes), echo, which and
// the help registry.
#include <algorithm>

#include "shell_fixture.h"

namespace {

/* help -------------------------------------------------------------------- */

struct HelpLayoutCase {
  // Becomes the suffix of the generated test name through the lambda at the end of the suite, so
  // it must be unique and hold only letters, digits and underscores.
  const char *name;
  Words commands;
  // Appended after "help ", so an empty string still leaves a trailing space on the line that is
  // run.
  const char *args;
  std::string expected;
};

// Pads a name to the 35-character column of the listing: "help" gets 31 spaces and a name of 34
// gets one. The subtraction is unsigned, so the name may have at most 35 characters; longer names
// go into the expected text bare.
std::string col(const std::string &name) { return name + std::string(35 - name.size(), ' '); }

class HelpLayoutTest : public ShellTest, public ::testing::WithParamInterface<HelpLayoutCase> {};

// Cuts the command table down to "help" plus the commands of the case, so the expected listing
// does not depend on which other commands the framework registers.
TEST_P(HelpLayoutTest, ListsTwoNamesPerLineAndLongNamesAlone)
{
  const HelpLayoutCase &c = GetParam();
  avl_table *table = cmd_command_table(env);
  // The names are copied out first because removing entries while the generator walks the tree
  // would change it under the walk. The copies also stay valid whatever removal does with the
  // keys.
  std::vector<std::string> present;
  avl_generator *gen = avl_init_gen(table, AVL_FORWARD);
  void *key = nullptr;
  void *value = nullptr;
  while (avl_gen(gen, &key, &value)) present.emplace_back(static_cast<char *>(key));
  avl_free_gen(gen);
  // "help" must stay, since it is the command under test; that is why it turns up in the listings
  // of visible commands below.
  for (const std::string &n : present)
    if (n != "help") Cmd_CommandRemove(env, n.c_str());
  for (const std::string &n : c.commands) Cmd_CommandAdd(env, n.c_str(), probe, 0, true);

  EXPECT_EQ(run(std::string("help ") + c.args), 0);
  EXPECT_EQ(out(), c.expected);
}

// The longest name that still shares a line: 34 characters leave one space before the next column.
const std::string k34(34, 'm');
// One character more fills the column with no gap left, so this name must get a line of its own.
const std::string k35(35, 'm');
const std::string k40 = "m" + std::string(39, 'x');

// Names come out sorted, so the order in a row does not matter. In long_second, "a" and "help"
// fill a line, the 35-character name stands alone and "z" starts afresh. In long_first, "help" is
// waiting for a partner when the long name comes, so its line is ended first. Names with a leading
// underscore are left out by default, and -a lists them and nothing else.
INSTANTIATE_TEST_SUITE_P(
    Layouts, HelpLayoutTest,
    ::testing::Values(
        HelpLayoutCase{"even", {"a"}, "", col("a") + col("help") + "\n"},
        HelpLayoutCase{"odd", {"a", "z"}, "", col("a") + col("help") + "\n" + col("z") + "\n"},
        HelpLayoutCase{"fits", {k34}, "", col("help") + col(k34) + "\n"},
        HelpLayoutCase{"long_second", {"a", k35, "z"}, "",
                       col("a") + col("help") + "\n" + k35 + "\n" + col("z") + "\n"},
        HelpLayoutCase{"long_first", {k40, "z"}, "",
                       col("help") + "\n" + k40 + "\n" + col("z") + "\n"},
        HelpLayoutCase{"hidden_left_out", {"_x", "a"}, "", col("a") + col("help") + "\n"},
        HelpLayoutCase{"hidden_only", {"_x", "_y", "a"}, "-a", col("_x") + col("_y") + "\n"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ShellTest, HelpFollowsAliasesAndReportsMissingPages)
{
  // A pager that ends by itself, so a page that did get shown could not leave the test waiting for
  // a key.
  setenv("PAGER", "cat", 1);
  EXPECT_EQ(run("help nosuch"), 1);
  EXPECT_EQ(err(), "Unfound help for command: nosuch.\n");
  EXPECT_EQ(run("alias ls history"), 0);
  // At most one command name is accepted; a second one brings the usage.
  EXPECT_EQ(run("help a b"), 1);
  EXPECT_NE(err().find("usage: help [-a] [-h] [command]\n"), std::string::npos);
}

TEST_F(ShellTest, HelpWithAPagerThatCannotStartFails)
{
  setenv("PAGER", "/nonexistent/pager", 1);
  // "alias" has a page in the registry, so the failure can only come from starting the pager and
  // not from the lookup.
  EXPECT_EQ(run("help alias"), 1);
  EXPECT_NE(err().find("Unable to open pipe with \"/nonexistent/pager\".\n"), std::string::npos);
  // The environment belongs to the whole process, so the broken pager would otherwise reach tests
  // that run later.
  unsetenv("PAGER");
}

/* help registry ----------------------------------------------------------- */

TEST_F(ShellTest, HelpRegistryHoldsTheFrameworkPages)
{
  const struct {
    const char *name;
    // Just the start of the page, so the longer option descriptions can change without touching
    // this table.
    const char *begins;
  } pages[] = {
      {"alias", "COMMAND= alias   Provides an alias for a command \n"},
      {"echo", "COMMAND= echo   Merely echoes the arguments. File redirection is\nallowed. \n"},
      {"help", "COMMAND= help   Provides on-line information on commands\n\n"},
      {"history", "COMMAND= history   list previous commands and their event numbers\n\n"},
      {"quit", "COMMAND= quit   exits Tamrix \n"},
      {"source", "COMMAND= source   Executes a sequence of commands from a file\n\n"},
      {"time", "COMMAND= time   Provides a simple CPU elapsed time value\n\n"},
      {"unalias", "COMMAND= unalias   Removes the definition of an alias.\n\n"},
      {"usage", "COMMAND= usage   Provides a dump of process statistics\n\n"},
      {"which", "COMMAND= which   Looks for a file called \"file_name\"\n\n"},
      {"_memory_profile", "COMMAND= _memory_profile   It shows the amount of memory used by\nevery package. \n"},
      {"_show_help", "COMMAND= _show_help   Provides on-line information for all\ncommands \n"},
      {"optional", "COMMAND= optional   optional \nusage: optional optional\n optional"},
      {"read_model", "COMMAND= read_model   "},
      {"execute_partial_traces", "COMMAND= execute_partial_traces   "},
  };
  for (const auto &p : pages) {
    const char *text = cmd_help_get(env, p.name);
    // Must be an ASSERT: building a std::string from a null pointer in the next checks would be
    // undefined.
    ASSERT_NE(text, nullptr) << p.name;
    // rfind with position 0 can match at the very start or not at all, which makes it a prefix
    // test.
    EXPECT_EQ(std::string(text).rfind(p.begins, 0), 0u) << p.name;
    EXPECT_NE(std::string(text).find("usage: "), std::string::npos) << p.name;
  }
}

TEST_F(ShellTest, HelpRegistryAddsReplacesAndRemoves)
{
  EXPECT_EQ(cmd_help_get(env, "zz"), nullptr);
  cmd_help_add(env, "zz", "first");
  cmd_help_add(env, "zz", "second");
  EXPECT_STREQ(cmd_help_get(env, "zz"), "second");
  // Keys compare by contents, not by address.
  const std::string key = "zz";
  // The string object holds its characters at another address than the literal used for adding.
  EXPECT_STREQ(cmd_help_get(env, key.c_str()), "second");
  cmd_help_remove(env, "zz");
  EXPECT_EQ(cmd_help_get(env, "zz"), nullptr);
  // Quitting drops the framework's own pages too, as the lookup of "alias" shows, yet the registry
  // accepts new pages afterwards.
  cmd_help_quit(env);
  EXPECT_EQ(cmd_help_get(env, "alias"), nullptr);
  cmd_help_add(env, "zz", "again");
  EXPECT_STREQ(cmd_help_get(env, "zz"), "again");
}

/* history ----------------------------------------------------------------- */

struct HistoryCase {
  // Starts with a space when not empty, because it is joined directly to "history".
  const char *args;
  int result;
  std::string out;
};

class HistoryTest : public ShellTest, public ::testing::WithParamInterface<HistoryCase> {};

TEST_P(HistoryTest, PrintsTheSelectedEvents)
{
  // The events are put in directly, so they get the numbers 1 to 5. The history command itself is
  // run without being recorded, or a sixth event would show up in the first row.
  for (const char *e : {"e1", "e2", "e3", "e4", "e5"}) add_history(e);
  const HistoryCase &c = GetParam();
  EXPECT_EQ(run(std::string("history") + c.args), c.result);
  EXPECT_EQ(out(), c.out);
}

// A count selects from the end: with five events, 2 starts at event 4 (5 - 2 + 1), and 9 is more
// than there are, so all five are printed. After a count, -h drops the event numbers; on its own
// it fails with 1, as do zero, a word and surplus arguments.
INSTANTIATE_TEST_SUITE_P(
    Selections, HistoryTest,
    ::testing::Values(HistoryCase{"", 0, "1\te1\n2\te2\n3\te3\n4\te4\n5\te5\n"},
                      HistoryCase{" 2", 0, "4\te4\n5\te5\n"},
                      HistoryCase{" 9", 0, "1\te1\n2\te2\n3\te3\n4\te4\n5\te5\n"},
                      HistoryCase{" 3 -h", 0, "e3\ne4\ne5\n"},
                      HistoryCase{" 0", 1, ""},
                      HistoryCase{" abc", 1, ""},
                      HistoryCase{" -h", 1, ""},
                      HistoryCase{" -x", 1, ""},
                      HistoryCase{" 1 2 3", 1, ""}));

/* quit -------------------------------------------------------------------- */

struct QuitCase {
  const char *line;
  // Negative codes ask the caller to leave, while 1 is an ordinary failure after which the shell
  // goes on.
  int result;
};

class QuitTest : public ShellTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitTest, AnswersItsCode)
{
  EXPECT_EQ(run(GetParam().line), GetParam().result);
}

// Once a switch is given, what follows does not change the code: "-s now" stays -2 and "-x -s"
// stays -4. Without a switch the extra word is refused with 1. The value -3 does not occur here; a
// script stopped by a failing line gives it, as tested under source.
INSTANTIATE_TEST_SUITE_P(Codes, QuitTest,
                         ::testing::Values(QuitCase{"quit", -1}, QuitCase{"quit -s", -2},
                                           QuitCase{"quit -x", -4}, QuitCase{"quit -s now", -2},
                                           QuitCase{"quit -x -s", -4}, QuitCase{"quit now", 1},
                                           QuitCase{"quit -h", 1}, QuitCase{"quit -z", 1}));

/* source ------------------------------------------------------------------ */

class LongLineTest : public ShellTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(LongLineTest, ALineOfAnyLengthIsOneCommand)
{
  const std::string word(GetParam(), 'x');
  // The script line is two characters longer than the word, and the newline adds one more: a word
  // of 65533 makes exactly 65536 characters. The short second line shows that reading goes on at
  // the right place after a long one.
  const std::string path = write_file("long.txt", "t " + word + "\nt end\n");
  EXPECT_EQ(run("source " + path), 0);
  // A line cut in two would leave a tail of x's to be run as a command of its own, so the count
  // matters as much as the words. It is an ASSERT because the calls are indexed below.
  ASSERT_EQ(calls().size(), 2u);
  EXPECT_EQ(calls()[0], (Words{"t", word}));
  EXPECT_EQ(calls()[1], (Words{"t", "end"}));
}

// Around the 65,536-character line buffer, and several buffers long.
INSTANTIATE_TEST_SUITE_P(Lengths, LongLineTest,
                         ::testing::Values(1u, 65531u, 65532u, 65533u, 65534u, 65535u,
                                           131068u, 131069u, 200000u));

TEST_F(ShellTest, SourceStopsAtTheFirstFailingLine)
{
  const std::string path = write_file("s.scr", "t one\nt two\nnosuchcmd\nt four\n");
  EXPECT_EQ(run("source " + path), 1);
  // "t four" is absent: nothing after the failing line is run.
  EXPECT_EQ(calls(), (std::vector<Words>{{"t", "one"}, {"t", "two"}}));
  EXPECT_EQ(err(), "unknown command 'nosuchcmd'\naborting 'source " + path + "'\n");

  // The same script now gives -3 instead of 1, which lets the caller tell that the shell should
  // stop.
  set_on_failure_script_quits(opts);
  EXPECT_EQ(run("source " + path), -3);
}

TEST_F(ShellTest, SourcePassesQuitCodesThrough)
{
  const std::string path = write_file("q.scr", "t a\nquit -s\nt b\n");
  // With this option on, a failing line would give -3. Getting -2 shows that the quit code is
  // handed on as it is, and the empty error text that quitting is not reported as an abort.
  set_on_failure_script_quits(opts);
  EXPECT_EQ(run("source " + path), -2);
  EXPECT_EQ(calls(), (std::vector<Words>{{"t", "a"}}));
  EXPECT_EQ(err(), "");
}

TEST_F(ShellTest, SourceOfAMissingFile)
{
  // Only a path is made here; no file is created under it.
  const std::string path = temp_path("absent.scr");
  // The -s switch turns a missing file into success.
  EXPECT_EQ(run("source -s " + path), 0);
  EXPECT_EQ(run("source"), 1);
  EXPECT_NE(err().find("source [-h] [-p] [-s] [-x] file_name [args]\n"), std::string::npos);
}

TEST_F(ShellTest, SourceEchoesLinesWithX)
{
  const std::string path = write_file("x.scr", "t a\n# only a comment\n");
  EXPECT_EQ(run("source -x " + path), 0);
  // The comment line appears as well, so lines are echoed as read, before comments are dropped.
  EXPECT_EQ(out(), "t a\n# only a comment\n");
}

TEST_F(ShellTest, SourceDoesNotRecordScriptLinesInTheHistory)
{
  const std::string path = write_file("h.scr", "t a\n");
  EXPECT_EQ(run("source " + path), 0);
  // Zero covers the source command as well as the line inside the script.
  EXPECT_EQ(array_size(cmd_history(env)), 0);
}

TEST_F(ShellTest, SourceFailsOnABadHistoryReference)
{
  // "%%" stands for the previous event, and the history is empty, so the substitution fails before
  // the command is run. The line after it must not run either.
  const std::string path = write_file("b.scr", "t %%\nt after\n");
  EXPECT_EQ(run("source " + path), 1);
  EXPECT_TRUE(calls().empty());
  EXPECT_NE(err().find("Event 0 not found\n"), std::string::npos);
}

/* echo -------------------------------------------------------------------- */

struct EchoCase {
  // Starts with a space when not empty, because it is joined directly to "echo".
  const char *args;
  std::string out;
  std::string err;
};

class EchoTest : public ShellTest, public ::testing::WithParamInterface<EchoCase> {};

TEST_P(EchoTest, WritesTheWords)
{
  EXPECT_EQ(run(std::string("echo") + GetParam().args), 0);
  EXPECT_EQ(out(), GetParam().out);
  EXPECT_EQ(err(), GetParam().err);
}

// Each word is followed by a space, the last one too, so "a b" gives "a b " and then the newline.
// -n drops the newline but keeps that space, and repeated blanks vanish when the line is split
// into words. -2 moves the text to the error stream, and -a without a file changes nothing.
INSTANTIATE_TEST_SUITE_P(Forms, EchoTest,
                         ::testing::Values(EchoCase{"", "\n", ""},
                                           EchoCase{" -n a b", "a b ", ""},
                                           EchoCase{" a  b", "a b \n", ""},
                                           EchoCase{" -2 a", "", "a \n"},
                                           EchoCase{" -a a", "a \n", ""}));

TEST_F(ShellTest, EchoToAFile)
{
  const std::string path = temp_path("e.txt");
  EXPECT_EQ(run("echo -o " + path + " a b"), 0);
  // No newline is written here, so the next command's "d" lands on the same line as "c".
  EXPECT_EQ(run("echo -n -a -o " + path + " c"), 0);
  // A file given with -o takes precedence over -2: the error stream stays empty. The switches may
  // come in any order.
  EXPECT_EQ(run("echo -2 -o " + path + " -a d"), 0);
  FILE *f = std::fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(read_all(f), "a b \nc d \n");
  std::fclose(f);
  EXPECT_EQ(out(), "");
  EXPECT_EQ(err(), "");
  // Without -a the file is started anew, so only "e" is left.
  EXPECT_EQ(run("echo -o " + path + " e"), 0);
  f = std::fopen(path.c_str(), "r");
  EXPECT_EQ(read_all(f), "e \n");
  std::fclose(f);
}

TEST_F(ShellTest, EchoToAnUnwritableFileFails)
{
  // A missing directory makes opening fail for every user, root included, which a read-only file
  // would not.
  EXPECT_EQ(run("echo -o /nonexistent-dir/x a"), 1);
  const std::string e = err();
  EXPECT_NE(e.find("echo: unable to open file /nonexistent-dir/x for writing.\n"), std::string::npos);
  EXPECT_NE(e.find("echo: an error occured"), std::string::npos);
}

/* which, alias, time, misc ------------------------------------------------ */

TEST_F(ShellTest, WhichPrintsTheFileFoundAndFailsOtherwise)
{
  // An empty file will do: only its presence counts.
  const std::string path = write_file("w.txt", "");
  EXPECT_EQ(run("which " + path), 0);
  EXPECT_EQ(out(), path + "\n");
  EXPECT_EQ(run("which " + temp_path("absent")), 1);
  EXPECT_EQ(out(), "");
  EXPECT_EQ(run("which"), 1);
  EXPECT_EQ(run("which a b"), 1);
}

TEST_F(ShellTest, AliasesAreListedInNameOrderAndReplaced)
{
  EXPECT_EQ(run("alias"), 0);
  EXPECT_EQ(out(), "");
  // Asking for an undefined alias prints nothing and is no failure.
  EXPECT_EQ(run("alias x"), 0);
  EXPECT_EQ(out(), "");
  EXPECT_EQ(run("alias zz t 1"), 0);
  EXPECT_EQ(run("alias aa t 2"), 0);
  // Redefining replaces the old text instead of adding a second entry. As "zz" was defined before
  // "aa", the listing below also shows the sorting.
  EXPECT_EQ(run("alias zz t 3 4"), 0);
  EXPECT_EQ(run("alias"), 0);
  EXPECT_EQ(out(), "aa\t t 2\nzz\t t 3 4\n");
  EXPECT_EQ(run("zz"), 0);
  EXPECT_EQ(calls(), (std::vector<Words>{{"t", "3", "4"}}));
  // The unknown name "none" is passed over without failing the command.
  EXPECT_EQ(run("unalias zz none"), 0);
  EXPECT_EQ(run("alias"), 0);
  EXPECT_EQ(out(), "aa\t t 2\n");
  EXPECT_EQ(run("unalias"), 1);
}

TEST_F(ShellTest, TimeReportsElapsedAndTotal)
{
  EXPECT_EQ(run("time"), 0);
  const std::string first = out();
  // The figures differ from run to run, so only the fixed text around them is checked.
  EXPECT_EQ(first.rfind("elapse: ", 0), 0u);
  EXPECT_NE(first.find(" seconds, total: "), std::string::npos);
  EXPECT_EQ(run("time x"), 1);
}

TEST_F(ShellTest, DisabledCommandReportsItself)
{
  // The handler takes the command name from the call, so one function can serve any disabled
  // command.
  Cmd_CommandAdd(env, "gone", Cmd_command_not_available, 0, true);
  EXPECT_EQ(run("gone a"), 1);
  EXPECT_EQ(err(), "Error: command gone is currently disabled\n");
}

TEST_F(ShellTest, ShowHelpRunsEveryCommandsUsage)
{
  EXPECT_EQ(run("_show_help"), 0);
  const std::string e = err();
  const std::string rule = std::string(78, '=') + "\n";
  EXPECT_NE(e.find(rule + "COMMAND = alias\nusage: alias [-h] [command [string]]\n"), std::string::npos);
  EXPECT_NE(e.find(rule + "COMMAND = which\nusage: which [-h] file_name\n"), std::string::npos);
  // The fixture's own command was called once, with -h: the pages are made by running the commands
  // and letting them print their usage.
  EXPECT_EQ(calls(), (std::vector<Words>{{"t", "-h"}}));
}

TEST_F(ShellTest, MemoryProfileIsNotAvailable)
{
  EXPECT_EQ(run("_memory_profile -u k"), 0);
  EXPECT_EQ(err(), "Command not available: Tamrix has not been compiled with purify.\n");
}

using ShellDeathTest = ShellTest;

// GoogleTest runs suites whose names end in "DeathTest" before the others, which is why the
// fixture gets a second name.
TEST_F(ShellDeathTest, ShowHelpWithANameTooLongForItsBufferEndsWithStatus5)
{
  const std::string name(1100, 'n');
  Cmd_CommandAdd(env, name.c_str(), probe, 0, true);
  // The statement runs in a child process, so the exit does not end the test program. The message
  // is matched against what the child wrote to its standard error.
  EXPECT_EXIT(run("_show_help"), ::testing::ExitedWithCode(5), "String buffer overflow");
}

}  // namespace
