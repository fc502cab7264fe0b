// The preprocessor registry: names, executables and command lines, with
// the CPP variable and the user's own executables.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/cinit/TamrixCore.h"
#include "core/utils/TamrixEnv.h"
#include "core/cinit/cinit.h"
#include "core/opt/opt.h"

namespace {

class PreprocessorTest : public ::testing::Test {
 protected:
  void start(const char *cpp)
  {
    if (cpp != nullptr) setenv("CPP", cpp, 1);
    else unsetenv("CPP");
    TamrixCore_init_data();
    TamrixCore_set_tool_name("qorvy");
    env = TamrixEnv_create();
    TamrixCore_init(env, nullptr, 0);
    unsetenv("CPP");
  }

  void TearDown() override
  {
    if (env != nullptr) {
      TamrixCore_quit_extended(env, true);
      TamrixEnv_destroy(env);
    }
  }

  OptsHandler_ptr opts() { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }

  TamrixEnv_ptr env = nullptr;
};

struct CppCase {
  const char *cpp;  // null: unset
  const char *executable;
  const char *call;
};

class CppVariableTest : public PreprocessorTest, public ::testing::WithParamInterface<CppCase> {};

TEST_P(CppVariableTest, CppComesFromTheVariable)
{
  start(GetParam().cpp);
  EXPECT_STREQ(get_preprocessor_filename(env, "cpp"), GetParam().executable);
  EXPECT_STREQ(get_preprocessor_call(env, "cpp"), GetParam().call);
  EXPECT_STREQ(get_preprocessor_filename(env, "m4"), "m4");
  EXPECT_STREQ(get_preprocessor_call(env, "m4"), "m4");
}

INSTANTIATE_TEST_SUITE_P(
    Variables, CppVariableTest,
    ::testing::Values(CppCase{nullptr, "cc", "cc -E -x c"},
                      CppCase{"gcc -E -P -x c", "gcc", "gcc -E -P -x c"},
                      CppCase{"mycpp", "mycpp", "mycpp"}));

TEST_F(PreprocessorTest, NamesAreListedEachFollowedByABlank)
{
  start(nullptr);
  EXPECT_EQ(get_preprocessors_num(env), 2);
  char *names = get_preprocessor_names(env);
  EXPECT_STREQ(names, "cpp m4 ");
  std::free(names);
}

TEST_F(PreprocessorTest, NamesMatchExactly)
{
  start(nullptr);
  for (const char *name : {"cp", "cppx", "m", "m45", ""}) {
    EXPECT_EQ(get_preprocessor_filename(env, name), nullptr) << name;
    EXPECT_EQ(get_preprocessor_call(env, name), nullptr) << name;
  }
}

TEST_F(PreprocessorTest, UserExecutableReplacesTheRegisteredOne)
{
  start(nullptr);
  char path[] = "/tmp/qorvy_mycpp_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(set_pp_cpp_path(opts(), path));
  const std::string base = std::string(path).substr(std::string(path).rfind('/') + 1);
  EXPECT_EQ(get_preprocessor_filename(env, "cpp"), base);
  EXPECT_STREQ(get_preprocessor_call(env, "cpp"), path);
  // A longer name beginning with cpp has no record but uses the path.
  EXPECT_STREQ(get_preprocessor_call(env, "cpp2"), path);
  EXPECT_STREQ(get_preprocessor_call(env, "m4"), "m4");
  std::remove(path);
}

TEST_F(PreprocessorTest, MissingUserExecutableEndsTheRun)
{
  start(nullptr);
  ASSERT_TRUE(set_pp_m4_path(opts(), "/nonexistent/m4"));
  EXPECT_EXIT(get_preprocessor_call(env, "m4"), ::testing::ExitedWithCode(1),
              "Preprocessor file /nonexistent/m4 does not exist.");
}

}  // namespace
