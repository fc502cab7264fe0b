// Entry points of the automata add-on, called by the add-on hubs, and its five
// shell commands, whose engines come with the SERE test harness and the
// automata read from SMV models; until then each says it is not available.
#include "addons/automata/automata.h"

#include "addons/automata/AutomataSmvBuilder.h"

#include <string>

#include "core/cmd/cmd.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"

namespace {

int not_available(TamrixEnv_ptr env, int argc, char **argv)
{
  StreamMgr_ptr streams = (StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER);
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "-h") {
      StreamMgr_print_error(streams, "usage: %s [-h]\n", argv[0]);
      StreamMgr_print_error(streams, "   -h \t\tPrints the command usage.\n");
      return 1;
    }
  StreamMgr_print_error(streams, "%s: not available in this build\n", argv[0]);
  return 1;
}

int CommandAutomataPrintAutomaton(TamrixEnv_ptr env, int argc, char **argv) { return not_available(env, argc, argv); }
int CommandAutomataPerformsTest(TamrixEnv_ptr env, int argc, char **argv) { return not_available(env, argc, argv); }
int CommandAutomataGenerateTest(TamrixEnv_ptr env, int argc, char **argv) { return not_available(env, argc, argv); }
int CommandAutomataTestHybrid(TamrixEnv_ptr env, int argc, char **argv) { return not_available(env, argc, argv); }

struct Command {
  const char *name;
  PFI handler;
};
const Command kCommands[] = {
    {"automata_print_automaton", CommandAutomataPrintAutomaton},
    {"automata_performs_test", CommandAutomataPerformsTest},
    {"automata_generate_test", CommandAutomataGenerateTest},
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
