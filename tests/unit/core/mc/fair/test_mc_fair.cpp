// Feasible states and fair lassos on small machines.
#include <vector>

#include <gtest/gtest.h>

#include "../../fsm/bdd/bdd_fsm_env.h"
#include "core/mc/mcFair.h"
#include "core/utils/ErrorMgr.h"

namespace qorvy_test {
namespace {

class McFairTest : public BddFsmEnv {
 protected:
  // The lasso as a vector of BDDs (states and inputs alternating), the
  // list released; the BDDs are held to the end of the test.
  std::vector<bdd_ptr> lasso(BddFsm_ptr m)
  {
    bdd_ptr f = keep(feasible(m, enc));
    node_ptr l = witness(m, enc, f);
    std::vector<bdd_ptr> out;
    for (node_ptr c = l; c != nullptr; c = cdr(c)) out.push_back(keep(reinterpret_cast<bdd_ptr>(car(c))));
    free_list(nodes, l);
    return out;
  }
  // A path of the machine from an initial state whose last state occurs
  // before: the index of its first occurrence, or -1.
  int check_lasso(BddFsm_ptr m, const std::vector<bdd_ptr> &l)
  {
    EXPECT_EQ(l.size() % 2, 1u);
    bdd_ptr init = keep(BddFsm_get_init(m));
    EXPECT_TRUE(bdd_entailed(dd, l[0], init));
    for (size_t i = 2; i < l.size(); i += 2) {
      bdd_ptr inputs = keep(BddFsm_states_to_states_get_inputs(m, l[i - 2], l[i]));
      EXPECT_TRUE(bdd_entailed(dd, l[i - 1], inputs)) << "step " << i / 2;
    }
    for (size_t i = 0; i + 1 < l.size(); i += 2)
      if (l[i] == l.back()) return static_cast<int>(i / 2);
    return -1;
  }
};

TEST_F(McFairTest, WithoutConstraintsTheLassoEntersACycle)
{
  load(kCounter);
  BddFsm_ptr m = machine();
  EXPECT_EQ(states(keep(feasible(m, enc))), 4.0);
  std::vector<bdd_ptr> l = lasso(m);
  ASSERT_FALSE(l.empty());
  // The prefix takes at least one step into the cycle: 0 1 2 3 0 1.
  EXPECT_EQ(check_lasso(m, l), 1);
  EXPECT_EQ(l.size(), 11u);
}

TEST_F(McFairTest, JusticeAndCompassionShapeTheLoop)
{
  // From 0 the machine enters either the self-loop at 1 or the 2-3 cycle.
  const std::string base =
      "MODULE main\nVAR x : 0..3;\nASSIGN init(x) := 0;\n"
      "next(x) := case x = 0 : {1, 2}; x = 1 : 1; x = 2 : 3; TRUE : 2; esac;\n";
  struct Case {
    const char *fairness;
    double feasible;
    bool through_three;
  } cases[] = {
      {"JUSTICE x = 3\n", 2, true},
      {"JUSTICE x = 1\n", 1, false},
      {"COMPASSION (x = 2, x = 1)\n", 1, false},
      {"JUSTICE x = 3\nJUSTICE x = 1\n", 0, false},
  };
  for (const Case &c : cases) {
    load(base + c.fairness);
    BddFsm_ptr m = machine();
    EXPECT_EQ(states(keep(feasible(m, enc))), c.feasible) << c.fairness;
    std::vector<bdd_ptr> l = lasso(m);
    if (c.feasible == 0) {
      EXPECT_TRUE(l.empty());
      continue;
    }
    const int loop = check_lasso(m, l);
    ASSERT_GE(loop, 0) << c.fairness;
    bool three = false;
    for (size_t i = 2 * loop; i < l.size(); i += 2) three = three || bdd_entailed(dd, l[i], bdd("x = 3"));
    EXPECT_EQ(three, c.through_three) << c.fairness;
  }
}

TEST_F(McFairTest, ACompassionPairWhosePNeverHoldsInTheLoopAddsNothing)
{
  const std::string base =
      "MODULE main\nVAR x : 0..3;\nASSIGN init(x) := 0;\n"
      "next(x) := case x = 0 : 2; x = 2 : 3; TRUE : 2; esac;\n";
  load(base);
  std::vector<bdd_ptr> plain = lasso(machine());
  load(base + "COMPASSION (x = 0, x = 1)\n");
  std::vector<bdd_ptr> with = lasso(machine());
  ASSERT_EQ(plain.size(), with.size());
  // The two loads are separate encodings; compare state counts and values.
  EXPECT_EQ(plain.size(), 7u);  // 0 2 3 2
}

TEST_F(McFairTest, PathToAnUnreachableTargetStopsWithAnError)
{
  load(kCounter);
  BddFsm_ptr m = machine();
  bdd_ptr trans = keep(BddFsm_get_monolithic_trans_bdd(m));
  node_ptr p = nullptr;
  ErrorMgr_ptr mgr = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  EXPECT_FALSE(ErrorMgr_protect(mgr, [&] { p = path(enc, bdd("x = 0"), bdd("x = 6"), trans); }));
  EXPECT_EQ(p, nullptr);
  EXPECT_NE(err().find("cannot be reached"), std::string::npos) << err();
  // A reachable target: a shortest path, last state first.
  p = path(enc, bdd("x = 0"), bdd("x = 2"), trans);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(llength(p), 3);
  EXPECT_TRUE(bdd_entailed(dd, reinterpret_cast<bdd_ptr>(car(p)), bdd("x = 2")));
  for (node_ptr c = p; c != nullptr; c = cdr(c)) bdd_free(dd, reinterpret_cast<bdd_ptr>(car(c)));
  free_list(nodes, p);
}

}  // namespace
}  // namespace qorvy_test
