// The add-on's command table: the sixteen commands are registered and those
// whose engines are not built say so and fail.
#include "sugar_support.h"

#include "core/cmd/cmd.h"
#include "shell/cmd/cmdCmd.h"

namespace sugar_test {
namespace {

class SugarCommands : public SugarEnv {};

TEST_F(SugarCommands, EveryCommandIsRegisteredAndFailsClearly)
{
  FILE *errors = fw.capture_errors();
  ASSERT_NE(errors, nullptr);
  SugarTamrix_init_cmd(env);
  fw.push_quit(cmd_help_quit);
  // The commands whose engines are built are registered with their own
  // pages (their behaviour is tested end to end).
  for (const char *name : {"sugar_check_pslspec_bmc", "sugar_pslspec_zigzag_inc_bmc", "ltlspec_zigzag_inc_bmc",
                           "abw_psl_to_smv", "read_abw", "abw_print_smv_new", "sugar_mh_makegraph",
                           "abw_mh_makegraph", "abw_zigzag_inc_bmc", "abw_check_bmc", "abw_print_smv",
                           "abw_psl_to_aut", "abw_psl_to_waba", "psl_printSONFSMV", "psl_printSONFSMV_date07"}) {
    ASSERT_TRUE(Cmd_CommandDefined(env, name)) << name;
    const char *page = cmd_help_get(env, name);
    ASSERT_NE(page, nullptr) << name;
    EXPECT_EQ(std::string(page).rfind(std::string("COMMAND= ") + name, 0), 0u);
  }
  const char *names[] = {"abw_vis_get_nbw"};
  size_t seen = 0;
  for (const char *name : names) {
    ASSERT_TRUE(Cmd_CommandDefined(env, name)) << name;
    EXPECT_EQ(Cmd_CommandExecute(env, name), 1) << name;
    fflush(errors);
    const std::string all = qorvy_test::FrameworkEnv::read_file(errors);
    EXPECT_NE(all.substr(seen).find(std::string(name) + ": not available in this build\n"), std::string::npos)
        << all.substr(seen);
    seen = all.size();
    const std::string usage = std::string("usage: ") + name + " [-h]";
    EXPECT_EQ(Cmd_CommandExecute(env, (std::string(name) + " -h").c_str()), 1);
    fflush(errors);
    EXPECT_EQ(qorvy_test::FrameworkEnv::read_file(errors).substr(seen).rfind(usage, 0), 0u) << name;
    seen = qorvy_test::FrameworkEnv::read_file(errors).size();
    const char *page = cmd_help_get(env, name);
    ASSERT_NE(page, nullptr) << name;
    EXPECT_EQ(std::string(page).rfind(std::string("COMMAND= ") + name, 0), 0u);
    EXPECT_NE(std::string(page).find(usage), std::string::npos);
  }
  SugarTamrix_quit_cmd();
  EXPECT_TRUE(Cmd_CommandDefined(env, "read_abw"));
}

}  // namespace
}  // namespace sugar_test
