// Start and end of the contract add-on's package and its options.
#include <string>

#include <gtest/gtest.h>

#include "addons/kesto/kesto.h"
#include "addons/kesto/kestoOpt.h"
#include "addons/kesto/trace_plugin/TraceKestoData.h"
#include "core/utils/TamrixEnv.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "support/framework_env.h"

namespace {

using qorvy_test::FrameworkEnv;

class KestoPackage : public ::testing::Test {
 protected:
  void SetUp() override
  {
    fw.up<qorvy_test::kReaderLayer>();
    env = fw.env();
    opts = fw.opts();
    errors = fw.capture_errors();
  }
  void TearDown() override { fw.down(); }
  std::string err()
  {
    const std::string all = FrameworkEnv::read_file(errors);
    const std::string fresh = all.substr(seen);
    seen = all.size();
    return fresh;
  }

  FrameworkEnv fw;
  TamrixEnv_ptr env = nullptr;
  OptsHandler_ptr opts = nullptr;
  FILE *errors = nullptr;
  size_t seen = 0;
};

TEST_F(KestoPackage, InitTwiceRegistersOnceAndKeepsValues)
{
  Kesto_Init(env);
  EXPECT_TRUE(OptsHandler_get_bool_option_value(opts, KESTO_TYPE_CHECKING_KEEP_GOING));
  EXPECT_FALSE(OptsHandler_get_bool_option_value(opts, KESTO_DISCRETE_TIME));
  ASSERT_TRUE(OptsHandler_set_option_value(opts, KESTO_DISCRETE_TIME, "1"));
  void *data = TamrixEnv_get_value(env, ENV_KESTO_TRACE_DATA);
  ASSERT_NE(data, nullptr);
  Kesto_Init(env);
  EXPECT_TRUE(OptsHandler_get_bool_option_value(opts, KESTO_DISCRETE_TIME));
  EXPECT_EQ(TamrixEnv_get_value(env, ENV_KESTO_TRACE_DATA), data);
  Kesto_Quit(env);
  EXPECT_FALSE(TamrixEnv_has_value(env, ENV_KESTO_TRACE_DATA));
}

TEST_F(KestoPackage, AFailedRegistrationIsReportedEvenWhenTheLastSucceeds)
{
  // Taken already, so the first of the add-on's registrations fails.
  ASSERT_TRUE(OptsHandler_register_bool_option(opts, KESTO_TYPE_CHECKING_KEEP_GOING, false, true));
  EXPECT_FALSE(Kesto_init_opt(env));
  EXPECT_TRUE(OptsHandler_is_option_registered(opts, KESTO_INITIALIZED));
  Kesto_Quit(env);
}

TEST_F(KestoPackage, WarningsAsErrorsTriggerTalksAtVerboseLevelOne)
{
  Kesto_Init(env);
  ASSERT_TRUE(OptsHandler_set_option_value(opts, KESTO_MAKE_WARNINGS_ERRORS, "1"));
  EXPECT_EQ(err(), "");
  ASSERT_TRUE(OptsHandler_set_option_value(opts, "verbose_level", "1"));
  ASSERT_TRUE(OptsHandler_set_option_value(opts, KESTO_MAKE_WARNINGS_ERRORS, "1"));
  EXPECT_EQ(err(), "Info: warnings treated as errors\n");
  ASSERT_TRUE(OptsHandler_reset_option_value(opts, KESTO_MAKE_WARNINGS_ERRORS));
  EXPECT_EQ(err(), "Info: warnings no more treated as errors\n");
  (void)OptsHandler_get_bool_option_value(opts, KESTO_MAKE_WARNINGS_ERRORS);
  EXPECT_EQ(err(), "");
  Kesto_Quit(env);
}

}  // namespace
