// hrc_dump_model: switches, build-state refusals, destinations, formats and
// failures, on trees filled from parsed models.
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "../../core/hrc/hrc_fixture.h"
#include "../../core/hrc/tree_from_parse.h"
#include "core/cmd/cmd.h"
#include "core/compile/compile.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/Logger.h"
#include "shell/hrc/hrcCmd.h"

namespace qorvy_test {
namespace {

// Compared as a whole, tabs and double spaces included, so a change to the command's usage must be
// made here as well.
const char *const kUsage =
    "usage: hrc_dump_model [-h]  -f format [-o filename] [-d][-i]\n"
    "  -h \t\tPrints the command usage.\n"
    "  -f format\tDumps in the given format (debug, smv or xml)\n"
    "  -o filename\tDumps output to \"filename\"\n"
    "  -d \t\tRenames every module name appending the suffix \"_hrc\"\n"
    "  -i Disable indentation.\n";

// The smallest model with an instance: main uses M once with an actual parameter, so a dump shows
// both a renamed module and main, which keeps its name.
const char *const kModel =
    "MODULE M(p)\n  VAR y : boolean;\nMODULE main\n  VAR m : M(x);\n    x : boolean;\n";

// Registers the command on top of the tree fixture and captures both streams. Tests call build()
// when they need a tree; without it the command meets an unbuilt structure.
class HrcCmdTest : public HrcEnv {
 protected:
  void SetUp() override
  {
    // The base comes first, because it provides the environment the command is registered in.
    HrcEnv::SetUp();
    Hrc_init_cmd(env);
    output = fw.capture_output();
    ASSERT_NE(output, nullptr);
    // A writable array, since mkdtemp replaces the X's in place.
    char tmpl[] = "/tmp/qorvy-hrc-cmd-XXXXXX";
    dir = mkdtemp(tmpl);
  }

  void TearDown() override
  {
    // The command goes while its environment still exists; the base tears that down last.
    Hrc_quit_cmd(env);
    // The file has to go before the directory, which can be removed only when empty. Tests that
    // never wrote the file lose nothing here, as the result is ignored.
    std::remove((dir + "/out").c_str());
    std::remove(dir.c_str());
    HrcEnv::TearDown();
  }

  // What instantiation leaves: the tree of the model, hrc_built set.
  void build()
  {
    TreeFromParse builder(env, nodes);
    // A failing ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(builder.read(kModel), 0) << err();
    builder.fill(root());
    cmp_struct_set_hrc_built(cmps);
  }

  int run(const std::string &line) { return Cmd_CommandExecute(env, line.c_str()); }
  // The text written to the stream since the last look.
  static std::string since(FILE *f, size_t &seen)
  {
    // Reads the whole file each time and returns what lies beyond the mark, then moves the mark to
    // the end. If 40 characters were seen and the file now has 55, the last 15 come back, and a
    // second call returns nothing.
    std::string all = FrameworkEnv::read_file(f);
    std::string fresh = all.substr(seen);
    seen = all.size();
    return fresh;
  }
  std::string err() { return since(errors, err_seen); }
  std::string out() { return since(output, out_seen); }
  std::string file() { return dir + "/out"; }
  // A missing file also reads as an empty string, so absence has to be tested with file_exists().
  std::string file_text()
  {
    std::ifstream in(file());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool file_exists() { return access(file().c_str(), F_OK) == 0; }

  FILE *output = nullptr;
  // Separate marks, so reading one stream does not skip text on the other.
  size_t err_seen = 0, out_seen = 0;
  std::string dir;
};

TEST_F(HrcCmdTest, SwitchErrorsPrintTheUsage)
{
  // With the tree in place, only the switches can be the cause of a refusal.
  build();
  for (const char *line : {"hrc_dump_model -h", "hrc_dump_model -z", "hrc_dump_model -f smv extra",
                           "hrc_dump_model -f", "hrc_dump_model -h -f smv"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(run(line), 1);
    EXPECT_EQ(err(), kUsage);
  }
  // Looked at once after the loop, so it covers all five lines.
  EXPECT_EQ(out(), "");
}

TEST_F(HrcCmdTest, RefusalsInOrder)
{
  // No format: named first, before the build state.
  EXPECT_EQ(run("hrc_dump_model"), 1);
  // The reason goes to the output stream, while the usage goes to the error stream.
  EXPECT_EQ(out(), "Dump format not specified!\n");
  EXPECT_EQ(err(), kUsage);

  EXPECT_EQ(run("hrc_dump_model -f smv"), 1);
  EXPECT_EQ(out(), "The HRC structure was not built, use command flatten_hierarchy\n");

  // Built, but the tree was dropped (instantiation met processes).
  cmp_struct_set_hrc_built(cmps);
  // Drops the tree but leaves the flag set just before, which is how the two refusals are told
  // apart.
  Hrc_quit(env);
  EXPECT_EQ(run("hrc_dump_model -f smv -o " + file()), 1);
  EXPECT_NE(out().find("The HRC structure is not available, cannot dump the model\n"),
            std::string::npos);
  // The refusal comes before the destination is opened, so no empty file is left behind.
  EXPECT_FALSE(file_exists());
}

TEST_F(HrcCmdTest, FormatNamesAreCheckedBeforeTheFileIsOpened)
{
  build();
  // Format names are case-sensitive: "XML" is refused although "xml" is valid.
  EXPECT_EQ(run("hrc_dump_model -f XML -o " + file()), 1);
  EXPECT_EQ(err(), "Invalid format 'XML'\nValid formats are: debug, smv, xml\n");
  EXPECT_FALSE(file_exists());
  // A refusal leaves an existing file as it was.
  std::ofstream(file()) << "kept\n";
  EXPECT_EQ(run("hrc_dump_model -f svg -o " + file()), 1);
  // Opening for writing would have emptied the file, so the old text proves it was not opened.
  EXPECT_EQ(file_text(), "kept\n");
  // Discards the message about svg, so the next check can compare the whole error text.
  err();

  EXPECT_EQ(run("hrc_dump_model -f smv -o " + dir + "/no/such/dir/x"), 1);
  EXPECT_EQ(err(), "Unable to open file \"" + dir + "/no/such/dir/x\".\n");
}

TEST_F(HrcCmdTest, DumpsToTheOutputOrAFile)
{
  build();
  EXPECT_EQ(run("hrc_dump_model -f smv"), 0);
  const std::string text = out();
  EXPECT_NE(text.find("MODULE main\n"), std::string::npos);
  EXPECT_NE(text.find("        m : M(x);\n"), std::string::npos);
  EXPECT_NE(text.find("MODULE M(p)\n"), std::string::npos);

  // A later switch replaces an earlier one; -d renames instance modules.
  EXPECT_EQ(run("hrc_dump_model -f xml -f smv -o elsewhere -o " + file() + " -d"), 0);
  // The first -o was replaced before anything was opened, so its file never came into being.
  EXPECT_EQ(access("elsewhere", F_OK), -1);
  // The definition and its use must be renamed together, or the dumped model would refer to a
  // module it does not define; main is left alone.
  EXPECT_NE(file_text().find("MODULE M_hrc(p)\n"), std::string::npos);
  EXPECT_NE(file_text().find("m : M_hrc(x);"), std::string::npos);
  EXPECT_NE(file_text().find("MODULE main\n"), std::string::npos);

  EXPECT_EQ(run("hrc_dump_model -i -f xml -o " + file()), 0);
  // Without indentation the XML has no line breaks either, not even a final one.
  EXPECT_EQ(file_text().find('\n'), std::string::npos);
  EXPECT_EQ(file_text().rfind("<SmvHRC", 0), 0u);

  EXPECT_EQ(run("hrc_dump_model -f debug"), 0);
  EXPECT_NE(out().find("Begin HDS_HRC_TOP\n"), std::string::npos);
  // Nothing has read the error stream before, so this covers all four dumps.
  EXPECT_EQ(err(), "");
}

TEST_F(HrcCmdTest, VerboseRunsAreLogged)
{
  build();
  // The log goes to a logger of ours for the run.
  const std::string log_path = dir + "/log";
  Logger_ptr mine = Logger_create(std::fopen(log_path.c_str(), "w"));
  // The call hands back the logger it replaced, which is kept so it can be put back.
  Logger_ptr theirs = LOGGER(TamrixEnv_set_or_replace_value(env, ENV_LOGGER, mine));
  OptsHandler_set_option_value(fw.opts(), "verbose_level", "1");
  EXPECT_EQ(run("hrc_dump_model -f smv -o " + file()), 0);
  OptsHandler_set_option_value(fw.opts(), "verbose_level", "0");
  // Must come before the destroy, or the environment would be left with a logger that no longer
  // exists.
  TamrixEnv_set_or_replace_value(env, ENV_LOGGER, theirs);
  Logger_destroy(mine);
  std::ifstream in(log_path);
  std::stringstream text;
  text << in.rdbuf();
  // Removed here because TearDown knows only the dump file, and a leftover log would keep the
  // directory from being removed.
  std::remove(log_path.c_str());
  const std::string log = text.str();
  EXPECT_NE(log.find("Dumping hrc model in format 'smv' into file '" + file() + "'..."),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("  done.\n"), std::string::npos) << log;
}

TEST_F(HrcCmdTest, AFailedDumpGivesOne)
{
  build();
  // Gives a variable a type the XML emitter cannot write, so the failure arises in the middle of
  // the dump.
  HrcNode_add_state_variable(root(), NodeMgr_cons(nodes, atom("p"), node(PROCESS, nullptr)));
  // Unlike the refusals above, this one happens after the file was opened, so the file exists and
  // holds text.
  EXPECT_EQ(run("hrc_dump_model -f xml -o " + file()), 1);
  EXPECT_NE(err().find("Type 118 not supported by hrc emitter."), std::string::npos);
  EXPECT_NE(file_text().find("<SmvHRC"), std::string::npos);  // the partial document
}

TEST_F(HrcCmdTest, QuitRemovesTheCommand)
{
  Hrc_quit_cmd(env);
  EXPECT_NE(run("hrc_dump_model -f smv"), 0);
  EXPECT_NE(err().find("unknown command 'hrc_dump_model'"), std::string::npos);
  Hrc_quit_cmd(env);  // a second call removes nothing
  // Registers the command again, so TearDown finds things as SetUp left them.
  Hrc_init_cmd(env);
}

}  // namespace
}  // namespace qorvy_test
