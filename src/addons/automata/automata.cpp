// Entry points of the automata add-on, called by the add-on hubs, and its two
// shell commands (automata read from SMV models and the hybrid self-test).
// The SERE test harness's three commands need the PSL automata library too,
// so they belong to the package above both (addons/seretest).
#include "addons/automata/automata.h"

#include "addons/automata/AutomataHybrid.h"
#include "addons/automata/AutomataSmvBuilder.h"

#include <string>

#include "core/cmd/cmd.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"

namespace {

struct Command {
  const char *name;
  PFI handler;
};
const Command kCommands[] = {
    {"read_smv_automaton", CommandAutomataReadSmvAutomaton},
    {"_automata_test_hybrid", CommandAutomataTestHybrid},
};

void log_verbose(TamrixEnv_ptr env, const char *text)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  if (opt_verbose_level_gt(opts, 0)) Logger_log((Logger_ptr)TamrixEnv_get_value(env, ENV_LOGGER), "%s", text);
}

}  // namespace

void Automata_init(TamrixEnv_ptr env) { log_verbose(env, "Initializing the Automata package... \n"); }
void Automata_quit(TamrixEnv_ptr env) { log_verbose(env, "Quitting the Automata package... \n"); }

void Automata_init_cmd(TamrixEnv_ptr env)
{
  for (const Command &c : kCommands) Cmd_CommandAdd(env, c.name, c.handler, 0, true);
}

bool Automata_quit_cmd(TamrixEnv_ptr env)
{
  bool result = true;
  for (const Command &c : kCommands) {
    result = Cmd_CommandRemove(env, c.name);
    if (!result) break;
  }
  return result;
}
