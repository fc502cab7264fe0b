// Start-up, shutdown and reset of an environment: the order of the
// init/quit pairs, what the core packages leave in the environment, the
// identity record, the banner and the start-up files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/cinit/TamrixCore.h"
#include "core/utils/TamrixEnv.h"
#include "core/cinit/cinit.h"
#include "core/cmd/cmd.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/ustring.h"

namespace {

// The managers every package reaches through its fixed slot.
const char *const kCoreSlots[] = {ENV_LOGGER, ENV_STREAM_MANAGER, ENV_STRING_MGR,
                                  ENV_OPTS_HANDLER, ENV_ERROR_MANAGER};

std::vector<std::string> &events()
{
  static std::vector<std::string> e;
  return e;
}

bool core_ready(TamrixEnv_ptr env)
{
  for (const char *key : kCoreSlots) {
    if (TamrixEnv_get_value(env, key) == nullptr) return false;
  }
  return TamrixEnv_has_value(env, "__cmd_cmd_table__");
}

template <int N>
void init_fn(TamrixEnv_ptr env)
{
  events().push_back("init" + std::to_string(N) + (core_ready(env) ? "" : "!"));
}

template <int N>
void quit_fn(TamrixEnv_ptr env)
{
  events().push_back("quit" + std::to_string(N) + (core_ready(env) ? "" : "!"));
}

const TamrixCoreInitQuitPair kPairs[] = {
    {init_fn<1>, quit_fn<1>}, {init_fn<2>, quit_fn<2>}, {init_fn<3>, quit_fn<3>}};

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    events().clear();
    TamrixCore_init_data();
    TamrixCore_set_tool_name("qorvy");
    env = TamrixEnv_create();
  }

  void TearDown() override
  {
    if (env != nullptr) {
      if (started) TamrixCore_quit_extended(env, false);
      TamrixEnv_destroy(env);
    }
  }

  void start(int count = 3)
  {
    TamrixCore_init(env, kPairs, count);
    started = true;
  }

  OptsHandler_ptr opts() { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }

  TamrixEnv_ptr env = nullptr;
  bool started = false;
};

TEST_F(StartupTest, PairsStartAfterTheCoreAndStopInReverseBeforeIt)
{
  start();
  EXPECT_EQ(events(), (std::vector<std::string>{"init1", "init2", "init3"}));
  TamrixCore_quit_extended(env, true);
  started = false;
  EXPECT_EQ(events(), (std::vector<std::string>{"init1", "init2", "init3", "quit3",
                                                "quit2", "quit1"}));
}

TEST_F(StartupTest, ShutdownReleasesEveryCoreManager)
{
  start();
  TamrixCore_quit_extended(env, true);
  started = false;
  for (const char *key : kCoreSlots) EXPECT_EQ(TamrixEnv_get_value(env, key), nullptr) << key;
  EXPECT_FALSE(TamrixEnv_has_value(env, "preprocessors_list"));
  EXPECT_FALSE(TamrixEnv_has_value(env, "__cmd_cmd_table__"));
  // The identity record was kept.
  EXPECT_STREQ(TamrixCore_get_tool_name(), "qorvy");
}

TEST_F(StartupTest, FullShutdownForgetsTheIdentity)
{
  start();
  TamrixCore_quit(env);
  started = false;
  EXPECT_EQ(TamrixCore_get_tool_name(), nullptr);
  EXPECT_EQ(TamrixCore_get_tool_version(), nullptr);
}

TEST_F(StartupTest, WithoutPairsOnlyTheCoreStarts)
{
  start(0);
  EXPECT_TRUE(events().empty());
  EXPECT_TRUE(core_ready(env));
}

TEST_F(StartupTest, ResetRestartsThePairsAndKeepsOptionValues)
{
  start();
  set_verbose_level(opts(), 1);
  OptsHandler_register_user_option(opts(), "mine", "kept");
  events().clear();
  // The reset's log goes to the error stream.
  ::testing::internal::CaptureStderr();
  TamrixCore_reset(env);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(events(), (std::vector<std::string>{"quit3", "quit2", "quit1", "init1", "init2",
                                                "init3"}));
  EXPECT_EQ(get_verbose_level(opts()), 1);
  EXPECT_STREQ(OptsHandler_get_string_option_value(opts(), "mine"), "kept");
  set_verbose_level(opts(), 0);
}

TEST_F(StartupTest, ResetIsLoggedAboveVerbosityOne)
{
  start();
  set_verbose_level(opts(), 2);
  ::testing::internal::CaptureStderr();
  TamrixCore_reset(env);
  const std::string log = ::testing::internal::GetCapturedStderr();
  set_verbose_level(opts(), 0);
  const size_t down = log.find("Shutting down the system...\n");
  const size_t reboot = log.find("Shutdown completed, rebooting the system...\n");
  const size_t up = log.find("The system is now up and ready\n");
  ASSERT_NE(down, std::string::npos) << log;
  ASSERT_NE(reboot, std::string::npos) << log;
  ASSERT_NE(up, std::string::npos) << log;
  EXPECT_LT(down, reboot);
  EXPECT_LT(reboot, up);
}

struct ShutdownCase {
  int verbose;
  bool says_successful;
};

class ShutdownMessageTest : public StartupTest,
                            public ::testing::WithParamInterface<ShutdownCase> {};

TEST_P(ShutdownMessageTest, SuccessfulTerminationOnlyWhenVerbose)
{
  start();
  set_verbose_level(opts(), GetParam().verbose);
  ::testing::internal::CaptureStderr();
  TamrixCore_quit_extended(env, true);
  started = false;
  const std::string text = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(text.find("\nSuccessful termination\n") != std::string::npos,
            GetParam().says_successful)
      << text;
}

INSTANTIATE_TEST_SUITE_P(Levels, ShutdownMessageTest,
                         ::testing::Values(ShutdownCase{0, false}, ShutdownCase{1, true}));

/* Identity ---------------------------------------------------------------- */

TEST(IdentityTest, RcFileNameAndLibraryVariableFollowTheToolName)
{
  TamrixCore_init_data();
  TamrixCore_set_tool_name("MyTool");
  EXPECT_STREQ(TamrixCore_get_tool_rc_file_name(), ".mytoolrc");
  const char *home = std::getenv("HOME");
  ASSERT_NE(home, nullptr);
  setenv("MYTOOL_LIBRARY_PATH", "~/lib", 1);
  char *lib = CInit_TamrixObtainLibrary();
  EXPECT_EQ(std::string(lib), std::string(home) + "/lib");
  std::free(lib);
  unsetenv("MYTOOL_LIBRARY_PATH");
  TamrixCore_set_tool_name("qorvy");
}

TEST(IdentityTest, SettersKeepTheirOwnCopy)
{
  TamrixCore_init_data();
  std::string name = "temporary";
  TamrixCore_set_tool_version(name.c_str());
  name[0] = 'X';
  EXPECT_STREQ(TamrixCore_get_tool_version(), "temporary");
  EXPECT_STREQ(TamrixCore_get_library_name(), "Tamrix");
  EXPECT_STREQ(TamrixCore_get_library_version(), "2.5.trunk");
}

std::string banner(bool with_library)
{
  FILE *f = std::tmpfile();
  if (with_library) CInit_BannerPrintLibrary(f);
  else CInit_BannerPrint(f);
  std::rewind(f);
  std::string out;
  int c;
  while ((c = std::fgetc(f)) != EOF) out += static_cast<char>(c);
  std::fclose(f);
  return out;
}

TEST(BannerTest, AddonsLineOnlyWhenAddonsAreLinked)
{
  TamrixCore_init_data();
  TamrixCore_set_tool_name("qorvy");
  TamrixCore_set_linked_addons("a b");
  EXPECT_NE(banner(false).find("*** Enabled addons are: a b\n"), std::string::npos);
  TamrixCore_set_linked_addons("");
  EXPECT_EQ(banner(false).find("Enabled addons"), std::string::npos);
}

TEST(BannerTest, LibraryLinesOnlyInTheLibraryBanner)
{
  TamrixCore_init_data();
  TamrixCore_set_tool_name("qorvy");
  const std::string line = "*** This version of qorvy is linked to Tamrix 2.5.trunk.\n";
  EXPECT_EQ(banner(false).find(line), std::string::npos);
  EXPECT_NE(banner(true).find(line), std::string::npos);
  EXPECT_EQ(banner(true).rfind("*** This is qorvy", 0), 0u);
}

/* Start-up files ---------------------------------------------------------- */

std::vector<std::vector<std::string>> &sourced()
{
  static std::vector<std::vector<std::string>> s;
  return s;
}

int probe_source(TamrixEnv_ptr, int argc, char **argv)
{
  sourced().emplace_back(argv, argv + argc);
  return 0;
}

int probe_other(TamrixEnv_ptr, int argc, char **argv)
{
  sourced().emplace_back(argv, argv + argc);
  return 0;
}

class RcSourceTest : public StartupTest {
 protected:
  void SetUp() override
  {
    StartupTest::SetUp();
    sourced().clear();
    start();
    Cmd_CommandAdd(env, "source", probe_source, 0, true);
    Cmd_CommandAdd(env, "evil", probe_other, 0, true);
    char tmpl[] = "/tmp/qorvy_rc_XXXXXX";
    dir = mkdtemp(tmpl);
    old_home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    getcwd(old_cwd, sizeof(old_cwd));
  }

  void TearDown() override
  {
    setenv("HOME", old_home.c_str(), 1);
    unsetenv("QORVY_LIBRARY_PATH");
    chdir(old_cwd);
    std::remove((dir + "/home/.qorvyrc").c_str());
    std::remove((dir + "/work/.qorvyrc").c_str());
    rmdir((dir + "/home/work").c_str());
    rmdir((dir + "/home").c_str());
    rmdir((dir + "/work").c_str());
    rmdir(dir.c_str());
    StartupTest::TearDown();
  }

  static void touch(const std::string &path) { std::fclose(std::fopen(path.c_str(), "w")); }

  std::string dir;
  std::string old_home;
  char old_cwd[4096] = {0};
};

TEST_F(RcSourceTest, LibraryPathWithShellCharactersStaysOneArgument)
{
  const std::string lib = dir + "/lib dir;evil x #!y";
  setenv("QORVY_LIBRARY_PATH", lib.c_str(), 1);
  setenv("HOME", dir.c_str(), 1);
  chdir(dir.c_str());
  CInit_TamrixrcSource(env);
  ASSERT_EQ(sourced().size(), 1u);
  EXPECT_EQ(sourced()[0],
            (std::vector<std::string>{"source", "-s", lib + "/master.qorvyrc"}));
}

TEST_F(RcSourceTest, HomeAndLocalFilesAreSourcedInOrder)
{
  mkdir((dir + "/home").c_str(), 0700);
  mkdir((dir + "/work").c_str(), 0700);
  touch(dir + "/home/.qorvyrc");
  touch(dir + "/work/.qorvyrc");
  setenv("HOME", (dir + "/home").c_str(), 1);
  setenv("QORVY_LIBRARY_PATH", dir.c_str(), 1);
  chdir((dir + "/work").c_str());
  CInit_TamrixrcSource(env);
  EXPECT_EQ(sourced(), (std::vector<std::vector<std::string>>{
                           {"source", "-s", dir + "/master.qorvyrc"},
                           {"source", "-s", "~/.qorvyrc"},
                           {"source", "-s", ".qorvyrc"}}));
}

TEST_F(RcSourceTest, TheSameFileAtHomeAndHereIsSourcedOnce)
{
  mkdir((dir + "/home").c_str(), 0700);
  touch(dir + "/home/.qorvyrc");
  setenv("HOME", (dir + "/home").c_str(), 1);
  setenv("QORVY_LIBRARY_PATH", dir.c_str(), 1);
  chdir((dir + "/home").c_str());
  CInit_TamrixrcSource(env);
  EXPECT_EQ(sourced(), (std::vector<std::vector<std::string>>{
                           {"source", "-s", dir + "/master.qorvyrc"},
                           {"source", "-s", "~/.qorvyrc"}}));
}

}  // namespace
