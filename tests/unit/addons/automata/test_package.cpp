// The package entry points: the five commands are registered in order, those
// whose engines are not built say so and fail, and their removal stops at the
// first command that is no longer registered.
#include "addons/automata/automata.h"
#include "automata_env.h"

namespace automata_test {
namespace {

const char *const kNames[] = {"automata_print_automaton", "automata_performs_test", "automata_generate_test",
                              "read_smv_automaton", "_automata_test_hybrid"};

class Package : public AutomataEnv {};

TEST_F(Package, CommandsSayTheyAreNotAvailable)
{
  Automata_init(env);
  Automata_init_cmd(env);
  for (const char *name : kNames) {
    ASSERT_TRUE(Cmd_CommandDefined(env, name)) << name;
    // Built: tested end to end on models.
    if (std::string(name) == "read_smv_automaton") continue;
    const long before = std::ftell(errors);
    EXPECT_EQ(Cmd_CommandExecute(env, name), 1) << name;
    EXPECT_EQ(err().substr((size_t)before), std::string(name) + ": not available in this build\n");
  }
  EXPECT_TRUE(Automata_quit_cmd(env));
  for (const char *name : kNames) EXPECT_FALSE(Cmd_CommandDefined(env, name)) << name;
  Automata_quit(env);
}

TEST_F(Package, RemovalStopsAtTheFirstMissingCommand)
{
  Automata_init_cmd(env);
  ASSERT_TRUE(Cmd_CommandRemove(env, "automata_generate_test"));
  EXPECT_FALSE(Automata_quit_cmd(env));
  EXPECT_FALSE(Cmd_CommandDefined(env, "automata_print_automaton"));
  EXPECT_FALSE(Cmd_CommandDefined(env, "automata_performs_test"));
  EXPECT_TRUE(Cmd_CommandDefined(env, "read_smv_automaton"));
  EXPECT_TRUE(Cmd_CommandDefined(env, "_automata_test_hybrid"));
  Cmd_CommandRemove(env, "read_smv_automaton");
  Cmd_CommandRemove(env, "_automata_test_hybrid");
}

}  // namespace
}  // namespace automata_test
