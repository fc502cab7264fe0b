// Registration of the framework's shell commands, the first init/quit pair
// of the program, and the start-up package's reset and print_usage.
#include "shell/cinit/cinitCmd.h"

#include "core/cinit/TamrixCore.h"
#include "core/utils/TamrixEnv.h"
#include "core/cmd/cmd.h"
#include "core/fsm/compileReport.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"
#include "shell/bmc/bmcCmd.h"
#include "shell/cmd/cmdCmd.h"
#include "shell/cmd/optCmd.h"
#include "shell/compile/compileCmd.h"
#include "shell/dd/ddCmd.h"
#include "shell/enc/encCmd.h"
#include "shell/fsm/fsmCmd.h"
#include "shell/hrc/hrcCmd.h"
#include "shell/ltl/ltlCmd.h"
#include "shell/mc/mcCmd.h"
#include "shell/parser/parserCmd.h"
#include "shell/prop/propCmd.h"
#include "shell/simulate/simulateCmd.h"
#include "shell/trace/traceCmd.h"
#include "shell/utils/utilsCmd.h"

namespace {

// Connects the framework's command packages to the shell and takes them down again, and supplies
// the two start-up commands, reset and print_usage. CInit_init_cmd calls each package's
// registration in turn, with cinit_AddCmd among them, and CInit_quit_cmd calls the quit functions
// that exist. Both start with the shell's own package, which holds the help registry.
int usage_of(TamrixEnv_ptr env, const char *name)
{
  StreamMgr_ptr s = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
  StreamMgr_print_error(s, "usage: %s [-h]\n", name);
  StreamMgr_print_error(s, "   -h \t\tPrints the command usage.\n");
  return 1;
}

}  // namespace

int CommandCmdReset(TamrixEnv_ptr env, int argc, char **argv)
{
  util_getopt_reset();
  // The command takes no words at all: the first test refuses an option, the second a leftover
  // operand. "reset now" therefore prints the usage and resets nothing.
  if (util_getopt(argc, argv, "h") != EOF || util_optind != argc) return usage_of(env, "reset");
  TamrixCore_reset(env);
  return 0;
}

int CommandPrintUsage(TamrixEnv_ptr env, int argc, char **argv)
{
  StreamMgr_ptr s = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
  util_getopt_reset();
  if (util_getopt(argc, argv, "h") != EOF) return usage_of(env, "print_usage");
  // The report goes to the shell's output stream, and its result becomes the status of the
  // command.
  return Compile_print_usage(env, StreamMgr_get_output_ostream(s));
}

void cinit_AddCmd(TamrixEnv_ptr env)
{
  Cmd_CommandAdd(env, "reset", CommandCmdReset, 0, false);
  Cmd_CommandAdd(env, "print_usage", CommandPrintUsage, 0, true);
}

// The framework's command packages in their fixed order.
void CInit_init_cmd(TamrixEnv_ptr env)
{
  // This call also fills the help registry with the framework's texts.
  Cmd_init_cmd(env);
  Parser_Cmd_init(env);
  Enc_add_commands(env);
  Hrc_init_cmd(env);
  Simulate_Cmd_init(env);
  PropPkg_init_cmd(env);
  Compile_init_cmd(env);
  Mc_Init(env);
  cinit_AddCmd(env);
  Bmc_AddCmd(env);
  Utils_init_cmd(env);
  traceCmd_init(env);
  Opt_Cmd_init(env);
  dd_AddCmd(env);
  Bdd_Init(env);
  Ltl_Init(env);
}

// The packages without a quit function keep their commands until the next
// registration replaces them.
void CInit_quit_cmd(TamrixEnv_ptr env)
{
  // This frees the help registry before the other packages quit. A cmd_help_remove call made after
  // it finds no registry and does nothing, and a later cmd_help_add creates a new one.
  Cmd_quit_cmd(env);
  Utils_quit_cmd(env);
  Hrc_quit_cmd(env);
  PropPkg_quit_cmd(env);
  Simulate_Cmd_quit(env);
  Bmc_Cmd_quit(env);
  Bdd_End(env);
  Mc_End(env);
}
