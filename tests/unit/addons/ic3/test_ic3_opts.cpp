// The settings records of the AIG-library front end and the option pairs
// they give the library, in the order they are set.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "addons/ic3/ic3Pelkor.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/ustring.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Sets up just the packages listed here and no model, since filling a settings record needs only
// the environment. Each test gets a new environment, so an option changed in one does not reach
// the next; teardown runs in reverse order.
class Ic3OptsTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    env = TamrixEnv_create();
    Stream_init(env);
    Logger_init(env);
    init_string(env);
    Opt_Pkg_init(env);
    Error_init(env);
  }
  void TearDown() override
  {
    Error_quit(env);
    Opt_Pkg_deinit(env);
    quit_string(env);
    Logger_quit(env);
    Stream_quit(env);
    TamrixEnv_destroy(env);
  }
  TamrixEnv_ptr env = nullptr;
};

TEST_F(Ic3OptsTest, DefaultLtlRecord)
{
  Ic3_pelkor_opts o;
  Ic3_pelkor_opts_init_ltl(&o, env);
  // The pairs are compared as a vector, so a changed order fails just as a changed value does.
  EXPECT_EQ(Ic3_pelkor_opts_to_pairs(&o),
            (Pairs{{"-p", "1"}, {"-e", "3"}, {"-L", "1"}, {"-E", "3000"}, {"-m", "1"}, {"-v", "0"}}));
  EXPECT_TRUE(o.liveness);
  EXPECT_EQ(o.preproc_level, 1);
}

TEST_F(Ic3OptsTest, LtlRecordWithoutBmcComplement)
{
  Ic3_pelkor_opts o;
  Ic3_pelkor_opts_init_ltl(&o, env);
  o.klive_bmc = false;
  o.live_extract = false;
  o.preproc_level = 0;
  o.klive_max = 2;
  // Against the default record, -p and -e are gone, -L has turned from 1 to 0, and klive_max adds
  // its pair at the very end.
  EXPECT_EQ(Ic3_pelkor_opts_to_pairs(&o),
            (Pairs{{"-L", "0"}, {"-E", "3000"}, {"-m", "1"}, {"-v", "0"}, {"-ic3-klive-max", "2"}}));
}

TEST_F(Ic3OptsTest, InvariantRecords)
{
  // The edits are lambdas without captures, which convert to plain function pointers.
  struct Case {
    void (*edit)(Ic3_pelkor_opts &);
    Pairs want;
  };
  // The first row is the untouched record; the others show what one edit changes. Abstraction
  // turns ic3 into aic3 and puts -z right after it, ctg_gen inserts four pairs at that place, and
  // preprocessing level 1 drops -d while level 0 drops -p as well.
  const Case cases[] = {
      {[](Ic3_pelkor_opts &) {}, {{"-p", "1"}, {"-d", "2"}, {"-a", "ic3"}, {"-m", "1"}, {"-v", "0"}}},
      {[](Ic3_pelkor_opts &o) { o.abstraction = true; },
       {{"-p", "1"}, {"-d", "2"}, {"-a", "aic3"}, {"-z", "1"}, {"-m", "1"}, {"-v", "0"}}},
      {[](Ic3_pelkor_opts &o) { o.ctg_gen = true; },
       {{"-p", "1"},
        {"-d", "2"},
        {"-a", "ic3"},
        {"-g", "1"},
        {"-D", "0"},
        {"-I", "1"},
        {"-X", "0"},
        {"-m", "1"},
        {"-v", "0"}}},
      {[](Ic3_pelkor_opts &o) { o.preproc_level = 1; }, {{"-p", "1"}, {"-a", "ic3"}, {"-m", "1"}, {"-v", "0"}}},
      {[](Ic3_pelkor_opts &o) { o.preproc_level = 0; }, {{"-a", "ic3"}, {"-m", "1"}, {"-v", "0"}}},
      {[](Ic3_pelkor_opts &o) {
         // Positive bounds go last, depth before klive: 7 and 3 become -k 7 and -ic3-klive-max 3.
         o.max_depth = 7;
         o.klive_max = 3;
       },
       {{"-p", "1"}, {"-d", "2"}, {"-a", "ic3"}, {"-m", "1"}, {"-v", "0"}, {"-k", "7"}, {"-ic3-klive-max", "3"}}},
      // Zero and negative bounds set no bound.
      {[](Ic3_pelkor_opts &o) {
         o.max_depth = 0;
         o.klive_max = 0;
       },
       {{"-p", "1"}, {"-d", "2"}, {"-a", "ic3"}, {"-m", "1"}, {"-v", "0"}}},
      {[](Ic3_pelkor_opts &o) {
         o.max_depth = -4;
         o.klive_max = -1;
       },
       {{"-p", "1"}, {"-d", "2"}, {"-a", "ic3"}, {"-m", "1"}, {"-v", "0"}}},
      {[](Ic3_pelkor_opts &o) {
         o.algorithm = "bmc";
         o.max_solvers = 3;
         o.verbosity = 2;
       },
       {{"-p", "1"}, {"-d", "2"}, {"-a", "bmc"}, {"-m", "3"}, {"-v", "2"}}},
  };
  for (const Case &c : cases) {
    // A new record per row keeps one edit from leaking into the next.
    Ic3_pelkor_opts o;
    Ic3_pelkor_opts_init_invar(&o, env);
    c.edit(o);
    EXPECT_EQ(Ic3_pelkor_opts_to_pairs(&o), c.want);
  }
}

// The option is read when a record is initialised, so it has to be set before the call. Reusing
// the same record also shows that the second initialisation overwrites the true left by the first.
TEST_F(Ic3OptsTest, TraceDefaultFollowsCounterExamples)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  Ic3_pelkor_opts o;
  set_counter_examples(opts);
  Ic3_pelkor_opts_init_invar(&o, env);
  EXPECT_TRUE(o.gen_trace);
  unset_counter_examples(opts);
  Ic3_pelkor_opts_init_ltl(&o, env);
  EXPECT_FALSE(o.gen_trace);
}

}  // namespace
