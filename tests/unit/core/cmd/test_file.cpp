// Reading command lines from files and opening the files commands name.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "cmd_fixture.h"
#include "core/cinit/TamrixCore.h"

namespace {

class FileTest : public CmdTest {
 protected:
  void SetUp() override
  {
    CmdTest::SetUp();
    TamrixCore_set_tool_name("qorvy");
    char tmpl[] = "/tmp/qorvy_cmdfile_XXXXXX";
    dir = mkdtemp(tmpl);
  }

  void TearDown() override
  {
    unsetenv("QORVY_LIBRARY_PATH");
    std::remove((dir + "/script.cmd").c_str());
    rmdir(dir.c_str());
    CmdTest::TearDown();
  }

  std::string dir;
};

struct DashCase {
  const char *mode;
  FILE *expected;
  const char *name;
};

class DashTest : public CmdTest, public ::testing::WithParamInterface<DashCase> {};

TEST_P(DashTest, DashIsAStandardStream)
{
  char *name = nullptr;
  EXPECT_EQ(Cmd_FileOpen(env, "-", GetParam().mode, &name, 0), GetParam().expected);
  EXPECT_STREQ(name, GetParam().name);
  std::free(name);
}

INSTANTIATE_TEST_SUITE_P(Modes, DashTest,
                         ::testing::Values(DashCase{"r", stdin, "stdin"},
                                           DashCase{"w", stdout, "stdout"},
                                           DashCase{"a", stdin, "stdin"}));

TEST_F(FileTest, ScriptIsFoundInTheLibraryDirectory)
{
  std::fclose(std::fopen((dir + "/script.cmd").c_str(), "w"));
  setenv("QORVY_LIBRARY_PATH", dir.c_str(), 1);
  char *name = nullptr;
  FILE *f = Cmd_FileOpen(env, "script.cmd", "r", &name, 0);
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(std::string(name), dir + "/script.cmd");
  std::free(name);
}

TEST_F(FileTest, MissingFileReportsUnlessSilent)
{
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Cmd_FileOpen(env, (dir + "/none").c_str(), "r", nullptr, 1), nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Cmd_FileOpen(env, (dir + "/none").c_str(), "r", nullptr, 0), nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            dir + "/none: No such file or directory\n");
}

TEST_F(FileTest, LinesOfAScriptKeepTheirNewline)
{
  FILE *f = std::tmpfile();
  std::fputs("t a\nt b", f);
  std::rewind(f);
  char buffer[16];
  ASSERT_NE(CmdFgetsFilec(env, buffer, sizeof(buffer), f, nullptr), nullptr);
  EXPECT_STREQ(buffer, "t a\n");
  ASSERT_NE(CmdFgetsFilec(env, buffer, sizeof(buffer), f, nullptr), nullptr);
  EXPECT_STREQ(buffer, "t b");
  EXPECT_EQ(CmdFgetsFilec(env, buffer, sizeof(buffer), f, nullptr), nullptr);
  std::fclose(f);
}

TEST_F(FileTest, PromptShowsTheNextEventNumber)
{
  add_history("t a");
  add_history("t b");
  FILE *f = std::tmpfile();
  std::fputs("x\n", f);
  std::rewind(f);
  char buffer[16];
  ::testing::internal::CaptureStdout();
  ASSERT_NE(CmdFgetsFilec(env, buffer, sizeof(buffer), f, "qorvy %> "), nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "qorvy 3> ");
  std::fclose(f);
}

TEST_F(FileTest, LongLinesAreReadInPieces)
{
  FILE *f = std::tmpfile();
  std::fputs("abcdefgh\n", f);
  std::rewind(f);
  char buffer[5];
  ASSERT_NE(CmdFgetsFilec(env, buffer, sizeof(buffer), f, nullptr), nullptr);
  EXPECT_STREQ(buffer, "abcd");
  std::fclose(f);
}

}  // namespace
