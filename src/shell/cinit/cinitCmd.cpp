// Registration of the framework's shell commands, the first init/quit pair
// of the program.
#include "shell/cinit/cinitCmd.h"

#include "shell/cmd/cmdCmd.h"
#include "shell/compile/compileCmd.h"
#include "shell/cmd/optCmd.h"
#include "shell/dd/ddCmd.h"
#include "shell/fsm/fsmCmd.h"
#include "shell/hrc/hrcCmd.h"
#include "shell/trace/traceCmd.h"

// The framework registers its command packages here in a fixed order (the
// built-in commands and their help, then parser, encoding, hierarchy,
// simulation, property, compiler, model-checking, reset, BMC, utility,
// trace, set/unset, decision-diagram, BDD and LTL commands); each package
// is added here as it is linked.
void CInit_init_cmd(TamrixEnv_ptr env)
{
  Cmd_init_cmd(env);
  Hrc_init_cmd(env);
  Compile_init_cmd(env);
  traceCmd_init(env);
  Opt_Cmd_init(env);
  dd_AddCmd(env);
  Fsm_init_cmd(env);
}

void CInit_quit_cmd(TamrixEnv_ptr env)
{
  Cmd_quit_cmd(env);
  Hrc_quit_cmd(env);
  Fsm_quit_cmd(env);
}
