// The kzs file reader through the preprocessors of option pp_list.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "addons/kesto/parser/kestoParser.h"
#include "core/utils/TamrixEnv.h"
#include "core/node/node.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "support/framework_env.h"

namespace {

using qorvy_test::FrameworkEnv;

// Gives the names in dir in readdir order, which is unspecified, so the callers compare sizes or
// emptiness and not positions. A directory that cannot be opened gives the same empty list as one
// with no entries.
std::vector<std::string> entries(const std::string &dir)
{
  std::vector<std::string> names;
  DIR *d = opendir(dir.c_str());
  if (d == nullptr) return names;
  while (dirent *e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  closedir(d);
  return names;
}

// Each test gets its own directory under /tmp for its inputs, with a subdirectory that TEMPDIR
// points to. The two are kept apart so that a file left by a preprocessor stage can be told from
// the inputs that file() wrote.
class KzsPreprocessors : public ::testing::Test {
 protected:
  void SetUp() override
  {
    fw.up<qorvy_test::kReaderLayer>();
    env = fw.env();
    opts = fw.opts();
    errmgr = fw.errmgr();
    errors = fw.capture_errors();
    // Outside batch mode a syntax error comes back as 1. BatchModeEndsWithParserError turns the
    // mode on and gets -1 for the same text.
    unset_batch(opts);
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char dir[] = "/tmp/qorvy_kzs_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    scratch = dir;
    tempdir = scratch + "/tmp";
    ASSERT_EQ(mkdir(tempdir.c_str(), 0700), 0);
    setenv("TEMPDIR", tempdir.c_str(), 1);
  }
  void TearDown() override
  {
    unsetenv("TEMPDIR");
    fw.down();
    std::string cmd = "rm -rf '" + scratch + "'";
    (void)std::system(cmd.c_str());
  }

  // Rereads the whole capture on each call, so later calls still contain earlier messages; the
  // tests therefore search it with find.
  std::string err() { return FrameworkEnv::read_file(errors); }

  std::string file(const std::string &name, const std::string &text)
  {
    std::string path = scratch + "/" + name;
    FILE *f = std::fopen(path.c_str(), "w");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
  }

  // -1 when an error left the reader.
  int read_file(const char *path)
  {
    // rc stays -1 unless the reader returns, so a value of 0 or 1 is proof that it came back by
    // itself.
    int rc = -1;
    if (!ErrorMgr_protect(errmgr, [&] { rc = KestoParser_ReadKZSFromFile(env, path, false); }))
      return -1;
    return rc;
  }

  FrameworkEnv fw;
  TamrixEnv_ptr env = nullptr;
  OptsHandler_ptr opts = nullptr;
  ErrorMgr_ptr errmgr = nullptr;
  FILE *errors = nullptr;
  std::string scratch, tempdir;
};

TEST_F(KzsPreprocessors, CppKeepsTheLinesOfTheUsersFile)
{
  if (access("/usr/bin/cc", X_OK) != 0) GTEST_SKIP() << "no C compiler for the C preprocessor";
  file("inc.kzs", "COMPONENT B INTERFACE\n  y : boolean;\n");
  const std::string path =
      file("top.kzs", "#include \"inc.kzs\"\nCOMPONENT A INTERFACE\n\n  x boolean;\n");
  ASSERT_TRUE(OptsHandler_set_option_value(opts, "pp_list", "cpp"));
  EXPECT_EQ(read_file(path.c_str()), 1);
  EXPECT_NE(err().find("line 4: at token \"boolean\": syntax error"), std::string::npos) << err();
  EXPECT_TRUE(entries(tempdir).empty());
}

// The input needs both stages: cpp turns T into boolean and m4 turns N into x, giving "x :
// boolean;". If either were skipped, the port's name or type would stay a macro name.
TEST_F(KzsPreprocessors, ChainOfTwoLeavesNoFileBehind)
{
  if (access("/usr/bin/cc", X_OK) != 0 || access("/usr/bin/m4", X_OK) != 0)
    GTEST_SKIP() << "needs cc and m4";
  ASSERT_TRUE(OptsHandler_set_option_value(opts, "pp_list", "cpp m4"));
  const std::string good =
      file("good.kzs", "#define T boolean\nCOMPONENT A INTERFACE\ndefine(`N', `x')\nN : T;\n");
  ASSERT_EQ(read_file(good.c_str()), 0) << err();
  // Steps through the tree: cdr skips the root's empty head, car takes the first component, car of
  // its cdr is the interface list, and the last car is the first declaration.
  node_ptr port = car(car(cdr(car(cdr(kesto_parsed)))));
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(node_get_type(port), 7565);
  EXPECT_EQ(node_get_type(cdr(cdr(port))), BOOLEAN);
  const std::string bad = file("bad.kzs", "COMPONENT A INTERFACE x boolean;\n");
  EXPECT_EQ(read_file(bad.c_str()), 1);
  EXPECT_TRUE(entries(tempdir).empty());
  std::vector<std::string> mine = entries(scratch);
  EXPECT_EQ(mine.size(), 3u);  // good.kzs, bad.kzs, tmp: nothing beside them
}

// The text before m4exit(3) is a well-formed component, so a reader that looked at the output
// alone could accept it. The exit status has to be checked, and no tree may remain.
TEST_F(KzsPreprocessors, FailingPreprocessorIsAnError)
{
  if (access("/usr/bin/m4", X_OK) != 0) GTEST_SKIP() << "needs m4";
  ASSERT_TRUE(OptsHandler_set_option_value(opts, "pp_list", "m4"));
  const std::string path =
      file("part.kzs", "COMPONENT A INTERFACE x : boolean;\nm4exit(3)\nCOMPONENT B INTERFACE\n");
  EXPECT_EQ(read_file(path.c_str()), -1);
  EXPECT_NE(err().find("preprocessor \"m4\" failed (exit status 3)"), std::string::npos) << err();
  EXPECT_EQ(kesto_parsed, nullptr);
}

TEST_F(KzsPreprocessors, StandardInputThroughTwoStages)
{
  if (access("/usr/bin/cc", X_OK) != 0 || access("/usr/bin/m4", X_OK) != 0)
    GTEST_SKIP() << "needs cc and m4";
  ASSERT_TRUE(OptsHandler_set_option_value(opts, "pp_list", "cpp m4"));
  const std::string path =
      file("in.kzs", "#define T boolean\nCOMPONENT A INTERFACE\ndefine(`N', `x')\nN : T;\n");
  // A null path makes the reader take standard input, so the file is put on that descriptor for
  // the one call.
  FILE *in = std::fopen(path.c_str(), "r");
  ASSERT_NE(in, nullptr);
  const int saved = dup(STDIN_FILENO);
  dup2(fileno(in), STDIN_FILENO);
  const int rc = read_file(nullptr);
  // Standard input is put back before anything is asserted, because a failing ASSERT returns at
  // once and would leave it redirected for later tests.
  dup2(saved, STDIN_FILENO);
  close(saved);
  std::fclose(in);
  // The stdin stream remembers that it met the end of the file; without this a later read could
  // stop at once.
  clearerr(stdin);
  ASSERT_EQ(rc, 0) << err();
  EXPECT_EQ(node_get_type(cdr(cdr(car(car(cdr(car(cdr(kesto_parsed)))))))), BOOLEAN);
  EXPECT_TRUE(entries(tempdir).empty());
}

TEST_F(KzsPreprocessors, BatchModeEndsWithParserError)
{
  set_batch(opts);
  const std::string path = file("bad.kzs", "COMPONENT A INTERFACE x boolean;\n");
  EXPECT_EQ(read_file(path.c_str()), -1);
  EXPECT_NE(err().find("Parser error"), std::string::npos) << err();
  unset_batch(opts);
}

TEST_F(KzsPreprocessors, MissingFileAndTilde)
{
  EXPECT_EQ(read_file((scratch + "/absent.kzs").c_str()), -1);
  EXPECT_NE(err().find("cannot open input file " + scratch + "/absent.kzs"), std::string::npos);
  const std::string path = file("home.kzs", "COMPONENT A INTERFACE x : boolean;\n");
  const char *home = std::getenv("HOME");
  // Copied because the pointer from getenv may stop being valid once setenv changes the variable.
  std::string saved = home != nullptr ? home : "";
  setenv("HOME", scratch.c_str(), 1);
  EXPECT_EQ(read_file("~/home.kzs"), 0) << err();
  if (home != nullptr) setenv("HOME", saved.c_str(), 1);
}

}  // namespace
