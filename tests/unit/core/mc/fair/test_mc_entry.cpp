// Language emptiness and the COMPUTE distances on small machines.
#include <gtest/gtest.h>

#include "../../fsm/bdd/bdd_fsm_env.h"
#include "core/mc/mcEntry.h"

namespace qorvy_test {
namespace {

// Checks the printed answer on language emptiness and the shortest and longest distances between
// state sets, each from a table of small models. Each row loads its own model, so rows share no
// machine, and output is read piecewise so that a row sees only its own text.
class McEntryTest : public BddFsmEnv {};

constexpr const char *kFair =
    "MODULE main\nVAR b : boolean;\nASSIGN init(b) := FALSE;\nJUSTICE b\n";

TEST_F(McEntryTest, LanguageEmptiness)
{
  struct Case {
    const char *model;
    int algorithm;
    // With all_init each initial state needs a fair path, without it one is enough. Under next(b)
    // = b the state b = TRUE meets the justice forever and b = FALSE never does, so the same model
    // is empty with the flag and not empty without it.
    bool all_init;
    const char *expected;
  } cases[] = {
      {kFair, 0, false, "The language is not empty\nfair states: 1 (2^0) out of 2 (2^1)\n"},
      {kFair, 1, false, "The language is not empty\n"},
      {"MODULE main\nVAR b : boolean;\nASSIGN init(b) := FALSE; next(b) := FALSE;\nJUSTICE b\n", 0, false,
       "The language is empty\nfair states: 0 (2^-inf) out of 2 (2^1)\n"},
      {"MODULE main\nVAR b : boolean;\nASSIGN init(b) := FALSE; next(b) := FALSE;\nJUSTICE b\n", 1, false,
       "The language is empty\n"},
      // Two initial states, one of them without a fair path.
      {"MODULE main\nVAR b : boolean;\nTRANS next(b) = b\nJUSTICE b\n", 0, true, "The language is empty\n"},
      {"MODULE main\nVAR b : boolean;\nTRANS next(b) = b\nJUSTICE b\n", 0, false,
       "The language is not empty\nfair states: 1 (2^0) out of 2 (2^1)\n"},
  };
  for (const Case &c : cases) {
    load(c.model);
    set_oreg_justice_emptiness_bdd_algorithm(fw.opts(), c.algorithm);
    const bool forward = opt_forward_search(fw.opts());
    Mc_CheckLanguageEmptiness(env, machine(), c.all_init, false);
    EXPECT_EQ(new_out(), c.expected) << c.model;
    // The forward algorithm's options come back.
    EXPECT_EQ(opt_forward_search(fw.opts()), forward);
  }
}

TEST_F(McEntryTest, MinAndMaxDistances)
{
  // x runs 0 1 2 3 0 ... ; with the branch model 0 may also stay at 0.
  struct Case {
    const char *model;
    const char *start;
    const char *final;
    // Steps are counted, so 0 to 3 on the counter is 3 and a start inside the target is 0. An
    // empty start or target gives -1 and -2. In the branching model the shortest way 0, 1, 2 takes
    // 2 steps, but x can stay at 0 forever, so the maximum is -1.
    int min, max;
    const char *warning;
  } cases[] = {
      {kCounter, "x = 0", "x = 3", 3, 3, ""},
      {kCounter, "x = 0", "x = 5", -1, -2, "Warning: in COMPUTE final state is empty\n"},
      {kCounter, "x = 5", "x = 3", -1, -2, "Warning: in COMPUTE initial state is empty\n"},
      {kCounter, "x = 1", "x = 1 | x = 2", 0, 0, ""},
      {"MODULE main\nVAR x : 0..3;\nASSIGN init(x) := 0; next(x) := x = 0 ? {0, 1} : (x + 1) mod 4;\n", "x = 0",
       "x = 2", 2, -1, ""},
  };
  for (const Case &c : cases) {
    load(c.model);
    BddFsm_ptr m = machine();
    // Drops whatever loading wrote, so the comparison below sees only the text of the two distance
    // calls.
    new_err();
    EXPECT_EQ(minu(m, bdd(c.start), bdd(c.final)), c.min) << c.start << " -> " << c.final;
    EXPECT_EQ(maxu(m, bdd(c.start), bdd(c.final)), c.max) << c.start << " -> " << c.final;
    // Read after both calls, so together they must give the warning just once.
    EXPECT_EQ(new_err(), c.warning);
  }
}

}  // namespace
}  // namespace qorvy_test
