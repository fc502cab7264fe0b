// The bapsl package's command registration and the checker's time-out
// arithmetic (the value plus one per cent, rounded up).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "addons/bapsl/bapsl.h"
#include "addons/bapsl/bapslBa.h"
#include "core/cmd/cmd.h"
#include "core/utils/TamrixEnv.h"
#include "shell/cmd/cmdCmd.h"
#include "support/framework_env.h"

namespace {

// GoogleTest builds a new fixture for each test, so env stays null until SetUp has brought fw up
// and borrowed its environment.
class BaPslPackage : public ::testing::Test {
 protected:
  void SetUp() override
  {
    fw.up<qorvy_test::kReaderLayer>();
    env = fw.env();
  }
  qorvy_test::FrameworkEnv fw;
  TamrixEnv_ptr env = nullptr;
};

TEST_F(BaPslPackage, TimeoutsGetOnePerCentRoundedUp)
{
  struct Row {
    uint32_t given, stored;
  };
  // Computed by hand: ceil(s * 1.01).
  const Row rows[] = {{0, 0}, {1, 2}, {10, 11}, {99, 100}, {100, 101}, {101, 103}, {1000, 1010}, {3600, 3636}};
  for (const Row &r : rows) {
    BaPsl_Ba_ptr c = BaPsl_Ba_create(env);
    BaPsl_Ba_set_construction_timeout(c, r.given);
    // One more than the construction value, so that a setter writing the other's field would show.
    BaPsl_Ba_set_search_timeout(c, r.given + 1);
    EXPECT_EQ(BaPsl_Ba_get_construction_timeout(c), r.stored) << r.given;
    // Ceiling in integers: for given 99, (100 * 101 + 99) / 100 = 101. The cast makes the product
    // 64 bits wide.
    EXPECT_EQ(BaPsl_Ba_get_search_timeout(c), (static_cast<uint64_t>(r.given + 1) * 101 + 99) / 100) << r.given;
    // The search value must change here: for given 100 it drops from 103 to 101.
    BaPsl_Ba_set_timeouts(c, r.given, r.given);
    EXPECT_EQ(BaPsl_Ba_get_search_timeout(c), r.stored) << r.given;
    BaPsl_Ba_destroy(c);
  }
}

TEST_F(BaPslPackage, CommandRegisteredOnceAndRemovedOnce)
{
  fw.push_quit(cmd_help_quit);
  EXPECT_FALSE(Cmd_CommandDefined(env, "check_pslspec_ba"));
  BaPsl_Cmd_init(env);
  EXPECT_TRUE(Cmd_CommandDefined(env, "check_pslspec_ba"));
  EXPECT_TRUE(TamrixEnv_get_flag(env, "ba_psl_commands_added"));
  // A repeated init must leave the command defined.
  BaPsl_Cmd_init(env);
  EXPECT_TRUE(Cmd_CommandDefined(env, "check_pslspec_ba"));
  const char *page = cmd_help_get(env, "check_pslspec_ba");
  ASSERT_NE(page, nullptr);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(std::string(page).rfind("COMMAND= check_pslspec_ba", 0), 0u);
  BaPsl_Cmd_quit(env);
  EXPECT_FALSE(Cmd_CommandDefined(env, "check_pslspec_ba"));
  EXPECT_FALSE(TamrixEnv_get_flag(env, "ba_psl_commands_added"));
  // The flag is already cleared here, and a second quit must cope with that.
  BaPsl_Cmd_quit(env);
  EXPECT_FALSE(Cmd_CommandDefined(env, "check_pslspec_ba"));
}

TEST_F(BaPslPackage, DefaultsOfTheOptionRecord)
{
  BaPslCheckPslSpecBaOpts o;
  // These three start away from their expected defaults, so passing shows that init wrote them.
  o.construction_timeout = 7;
  o.negate = false;
  o.use_bdd = true;
  BaPslCheckPslSpecBaOpts_init(&o);
  EXPECT_EQ(o.construction_timeout, 0);
  EXPECT_EQ(o.search_timeout, 0);
  EXPECT_TRUE(o.negate);
  EXPECT_FALSE(o.no_abstraction || o.use_bdd || o.feedback || o.tacas07 || o.ltl2smv4psl || o.automata_library ||
               o.monolithic);
}

}  // namespace
