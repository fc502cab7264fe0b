// The qorvy program: the tool's identity, start-up of the packages, the
// command line and the chosen run mode, then shutdown.
#include "addons/addons.h"
#include "core/cinit/TamrixCore.h"
#include "core/utils/TamrixEnv.h"
#include "core/cinit/cinit.h"
#include "core/cinit/cinitBatch.h"
#include "shell/cinit/cinitCmd.h"

#include <string>

namespace {
const char *const kToolName = "qorvy";
const char *const kToolVersion = "1.0.devel";
const char *const kToolPrompt = "qorvy > ";
const char *const kToolBuildDate = "Wed Dec 10 20:35:06 2014";
const char *const kToolLinkedAddons =
    "aig virelda automata bapsl hrc ic3 zolvane kesto param patterns recept reqan sa sugar";
const char *const kToolWebsite = "https://qorvy.dev";
const char *const kToolEmail = "qorvy-users@qorvy.dev";
}  // namespace

int main(int argc, char **argv)
{
  const TamrixCoreInitQuitPair pairs[] = {
      {CInit_init_cmd, CInit_quit_cmd},
      {AddonsCore_Init, AddonsCore_Quit},
      {Addons_Init, Addons_Quit},
      {Addons_init_cmd, Addons_quit_cmd},
      {Tool_cmd_init_cmd, Tool_cmd_quit_cmd},
  };

  TamrixCore_init_data();
  TamrixCore_set_tool_name(kToolName);
  TamrixCore_set_website(kToolWebsite);
  TamrixCore_set_email(kToolEmail);
  TamrixCore_set_tool_version(kToolVersion);
  TamrixCore_set_prompt_string(kToolPrompt);
  TamrixCore_set_build_date(kToolBuildDate);
  TamrixCore_set_linked_addons(kToolLinkedAddons);
  TamrixCore_set_banner_print_fun(CInit_BannerPrintLibrary);
  TamrixCore_set_batch_fun(qorvy_main_batch_fun);
  const std::string bug_report = std::string("Please report bugs to <") + kToolEmail + ">";
  TamrixCore_set_bug_report_message(bug_report.c_str());

  TamrixEnv_ptr env = TamrixEnv_create();
  TamrixCore_init(env, pairs, 5);
  TamrixCore_init_cmd_options(env);

  int status = 0;
  if (TamrixCore_main(env, argc, const_cast<const char **>(argv), &status))
    TamrixCore_quit(env);
  TamrixEnv_destroy(env);
  return status;
}
