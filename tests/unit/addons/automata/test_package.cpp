// The package entry points: the add-on's two commands are registered in
// order, and their removal stops at the first command that is no longer
// registered. The SERE test harness registers its own three.
#include "addons/automata/automata.h"
#include "automata_env.h"

namespace automata_test {
namespace {

const char *const kNames[] = {"read_smv_automaton", "_automata_test_hybrid"};

class Package : public AutomataEnv {};

TEST_F(Package, CommandsAreRegisteredAndRemoved)
{
  Automata_init(env);
  Automata_init_cmd(env);
  for (const char *name : kNames) ASSERT_TRUE(Cmd_CommandDefined(env, name)) << name;
  EXPECT_TRUE(Automata_quit_cmd(env));
  for (const char *name : kNames) EXPECT_FALSE(Cmd_CommandDefined(env, name)) << name;
  Automata_quit(env);
}

TEST_F(Package, RemovalStopsAtTheFirstMissingCommand)
{
  Automata_init_cmd(env);
  ASSERT_TRUE(Cmd_CommandRemove(env, "read_smv_automaton"));
  EXPECT_FALSE(Automata_quit_cmd(env));
  EXPECT_TRUE(Cmd_CommandDefined(env, "_automata_test_hybrid"));
  Cmd_CommandRemove(env, "_automata_test_hybrid");
}

}  // namespace
}  // namespace automata_test
