// The add-on's command table: the sixteen commands are registered with their
// own help pages.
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
                           "abw_psl_to_aut", "abw_psl_to_waba", "psl_printSONFSMV", "psl_printSONFSMV_date07",
                           "abw_vis_get_nbw"}) {
    ASSERT_TRUE(Cmd_CommandDefined(env, name)) << name;
    const char *page = cmd_help_get(env, name);
    ASSERT_NE(page, nullptr) << name;
    EXPECT_EQ(std::string(page).rfind(std::string("COMMAND= ") + name, 0), 0u);
  }
  // Without an input file the ABW commands print their usage and fail.
  EXPECT_EQ(Cmd_CommandExecute(env, "abw_vis_get_nbw"), 1);
  fflush(errors);
  EXPECT_NE(qorvy_test::FrameworkEnv::read_file(errors).find("\nUsage: abw_get_vis_nbw [-h | -n idx]\n"),
            std::string::npos);
  SugarTamrix_quit_cmd();
  EXPECT_TRUE(Cmd_CommandDefined(env, "read_abw"));
}

}  // namespace
}  // namespace sugar_test
