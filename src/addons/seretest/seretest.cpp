// Registration of the SERE test harness's commands.
#include "addons/seretest/SereTest.h"
#include "core/cmd/cmd.h"

namespace {

struct Command {
  const char *name;
  PFI handler;
};
// One table drives both adding and removing, so a new row is enough to register and unregister a
// command.
const Command kCommands[] = {
    {"automata_print_automaton", CommandAutomataPrintAutomaton},
    {"automata_performs_test", CommandAutomataPerformsTest},
    {"automata_generate_test", CommandAutomataGenerateTest},
};

}  // namespace

void SereTest_init_cmd(TamrixEnv_ptr env)
{
  for (const Command &c : kCommands) Cmd_CommandAdd(env, c.name, c.handler, 0, true);
}

bool SereTest_quit_cmd(TamrixEnv_ptr env)
{
  bool result = true;
  for (const Command &c : kCommands) {
    // The first failed removal ends the loop, so the rows after it are not tried and the caller
    // gets false.
    result = Cmd_CommandRemove(env, c.name);
    if (!result) break;
  }
  return result;
}
