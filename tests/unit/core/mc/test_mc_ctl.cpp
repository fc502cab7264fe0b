// CTL evaluation, explanations and shortest paths on small machines built
// by the real commands: bounds outside their range, the zero bounds, the
// reachable-state option, witnesses that need no step, a failed AX
// explained in one step, and the rings of the shortest path.
#include "../fsm/bdd/bdd_fsm_env.h"
#include "core/mc/mcCtl.h"
#include "core/node/node.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/utils/NodeList.h"
#include "core/utils/Pair.h"
#include "core/utils/Set.h"

namespace qorvy_test {
namespace {

// A counter 0..3 that stops at 3; p holds at 1 and 3; u is never reached.
const char *const kModel =
    "MODULE main\n"
    "VAR x : 0..3; u : boolean;\n"
    "ASSIGN init(x) := 0; next(x) := x < 3 ? x + 1 : 3;\n"
    "  init(u) := FALSE; next(u) := u;\n"
    "DEFINE p := x = 1 | x = 3;\n";

class McCtlTest : public BddFsmEnv {
 protected:
  void SetUp() override
  {
    BddFsmEnv::SetUp();
    load(kModel);
    fsm = machine();
  }
  node_ptr range(int a, int b) { return node(TWODOTS, num(a), num(b)); }
  bdd_ptr eval(node_ptr f) { return keep(eval_ctl_spec(fsm, enc, f, nullptr)); }
  int length(node_ptr path)
  {
    int n = 0;
    for (node_ptr l = path; l != nullptr; l = cdr(l)) ++n;
    return n;
  }
  node_ptr start(const char *state)
  {
    return NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(bdd_dup(bdd(state))), nullptr);
  }

  BddFsm_ptr fsm = nullptr;
};

TEST_F(McCtlTest, BoundedOperatorsOutsideTheirRange)
{
  node_ptr p = var("p");
  bdd_ptr truth = keep(bdd_true(dd));
  bdd_ptr falsity = keep(bdd_false(dd));
  struct Case {
    int op, lo, hi;
    bdd_ptr want;
  } cases[] = {{EBG, 3, 1, truth}, {EBF, 3, 1, falsity}, {EBG, -1, 2, truth}, {EBF, -1, 2, falsity},
               {ABG, 3, 1, truth}, {ABF, 3, 1, falsity}};
  for (const Case &c : cases) EXPECT_EQ(eval(node(c.op, p, range(c.lo, c.hi))), c.want) << c.op << " " << c.lo;
  EXPECT_EQ(eval(node(EBU, node(EU, T(), p), range(2, 1))), falsity);
}

TEST_F(McCtlTest, ZeroBoundsAreTheOperandOnFairReachableStates)
{
  node_ptr p = var("p");
  bdd_ptr fair = keep(BddFsm_get_fair_states(fsm));
  bdd_ptr reach = keep(BddFsm_get_reachable_states(fsm));
  bdd_ptr want = keep(bdd_and(dd, bdd("p"), fair));
  want = keep(bdd_and(dd, want, reach));
  EXPECT_EQ(eval(node(EBF, p, range(0, 0))), want);
  EXPECT_EQ(eval(node(EBG, p, range(0, 0))), want);
  // p within 1..2 steps everywhere; after exactly 2 steps except from 0.
  EXPECT_EQ(eval(node(EBF, p, range(1, 2))), reach);
  EXPECT_EQ(eval(node(EBF, p, range(2, 2))), keep(bdd_and(dd, bdd("x != 0"), reach)));
}

TEST_F(McCtlTest, UnreachableStatesCountOnlyWithoutReachableStates)
{
  // EX u holds nowhere reachable; over all states it holds where u does.
  node_ptr ex_u = node(EX, var("u"));
  EXPECT_EQ(eval(ex_u), keep(bdd_false(dd)));
  unset_use_reachable_states(fw.opts());
  BddFsm_ptr all = machine();
  bdd_ptr over_all = keep(eval_ctl_spec(all, enc, ex_u, nullptr));
  EXPECT_EQ(over_all, bdd("u"));
  set_use_reachable_states(fw.opts());
}

TEST_F(McCtlTest, AWitnessThatNeedsNoStepNarrowsTheFirstState)
{
  node_ptr path = start("x = 1 | x = 2");
  bdd_ptr f = bdd("TRUE");
  bdd_ptr g = bdd("x = 1");
  node_ptr res = eu_explain(fsm, enc, path, f, g);
  ASSERT_EQ(res, path);
  EXPECT_EQ(length(res), 1);
  // One state of g on a fair path.
  EXPECT_EQ(reinterpret_cast<bdd_ptr>(car(res)), bdd("x = 1 & !u"));
  Mc_free_bdd_path(dd, res);
}

TEST_F(McCtlTest, ExplanationsOfFailures)
{
  // AX x = 2 fails at 0 (the successor is 1): the initial state and one
  // step to a successor where x = 2 does not hold.
  node_ptr ax = node(AX, node(EQUAL, var("x"), num(2)));
  node_ptr res = explain(fsm, enc, start("x = 0"), node(NOT, ax), nullptr);
  ASSERT_NE(res, nullptr);
  EXPECT_EQ(length(res), 3);  // s1, i1, s0
  EXPECT_EQ(reinterpret_cast<bdd_ptr>(car(res)), bdd("x = 1 & !u"));
  Mc_free_bdd_path(dd, res);
  // E[TRUE U x = 3] from 0: the shortest witness has three steps.
  res = explain(fsm, enc, start("x = 0 & !u"), node(EF, node(EQUAL, var("x"), num(3))), nullptr);
  ASSERT_NE(res, nullptr);
  EXPECT_EQ(length(res), 7);
  EXPECT_EQ(reinterpret_cast<bdd_ptr>(car(res)), bdd("x = 3 & !u"));
  Mc_free_bdd_path(dd, res);
  // EX u has no witness: nothing is added and the caller keeps its path.
  node_ptr mine = start("x = 0 & !u");
  EXPECT_EQ(explain(fsm, enc, mine, node(EX, var("u")), nullptr), nullptr);
  EXPECT_EQ(length(mine), 1);
  Mc_free_bdd_path(dd, mine);
}

TEST_F(McCtlTest, ShortestPathToBadStates)
{
  node_ptr path = make_AG_counterexample(fsm, bdd("x = 2 | x = 3"));
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(length(path), 5);  // s0 i1 s1 i2 s2, in time order
  EXPECT_EQ(reinterpret_cast<bdd_ptr>(car(path)), bdd("x = 0 & !u"));
  Mc_free_bdd_path(dd, path);
  path = make_AG_counterexample(fsm, bdd("x = 0"));
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(length(path), 1);
  Mc_free_bdd_path(dd, path);
  EXPECT_EQ(make_AG_counterexample(fsm, bdd("u")), nullptr);
}

class McFairPairsTest : public BddFsmEnv {};

TEST_F(McFairPairsTest, EgTrueIsTheGeneralFixpoint)
{
  // EG TRUE under justice takes the machine's cached fair pairs: they must
  // be what the fixpoint gives for a g that is TRUE on its domain without
  // being the constant. From 0 the machine enters the self-loop at 1 or the
  // 2-3 cycle; u is never reached.
  const std::string base =
      "MODULE main\nVAR x : 0..3; u : boolean;\n"
      "ASSIGN init(x) := 0; init(u) := FALSE; next(u) := u;\n"
      "next(x) := case x = 0 : {1, 2}; x = 1 : 1; x = 2 : 3; TRUE : 2; esac;\n";
  struct Case {
    const char *fairness;
    double fair_states;  // reachable; twice as many over all states (u)
  } cases[] = {
      {"JUSTICE x = 3\n", 3},
      {"JUSTICE x = 1\n", 2},
      {"JUSTICE x != 0\n", 4},
      {"JUSTICE x = 3\nJUSTICE x = 1\n", 0},
  };
  for (bool reachable : {true, false}) {
    for (const Case &c : cases) {
      load(base + c.fairness);
      if (!reachable) unset_use_reachable_states(fw.opts());
      BddFsm_ptr m = machine();
      bdd_ptr pairs = keep(eg_si(m, keep(bdd_true(dd))));
      // No inputs: a pair per state.
      EXPECT_EQ(states(pairs), reachable ? c.fair_states : 2 * c.fair_states) << c.fairness << reachable;
      bdd_ptr domain = keep(BddFsm_get_states_inputs_constraints(m, false));
      if (reachable) {
        ASSERT_FALSE(bdd_is_true(dd, domain));
      }
      EXPECT_EQ(keep(eg_si(m, domain)), pairs) << c.fairness << reachable;
    }
  }
  set_use_reachable_states(fw.opts());
}

}  // namespace
}  // namespace qorvy_test

namespace qorvy_test {
namespace {

class PropOrderTest : public BddFsmEnv {};

TEST_F(PropOrderTest, PropertiesByConeSizeTiesInIndexOrder)
{
  load("MODULE main\nVAR a : boolean; b : boolean; c : boolean;\n"
       "ASSIGN next(a) := !a; next(b) := a; next(c) := b;\n"
       "SPEC AG c\nSPEC AG a\nSPEC AG b\nSPEC EF a\n");
  PropDb_ptr db = PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB));
  ASSERT_EQ(PropDb_get_size(db), 4);
  NodeList_ptr ordered = PropDb_get_ordered_props_of_type(db, hierarchy, Prop_NoType);
  std::vector<int> order;
  for (ListIter_ptr it = NodeList_get_first_iter(ordered); !ListIter_is_end(it); it = ListIter_get_next(it))
    order.push_back(Prop_get_index(reinterpret_cast<Prop_ptr>(NodeList_get_elem_at(ordered, it))));
  NodeList_destroy(ordered);
  EXPECT_EQ(order, (std::vector<int>{1, 3, 2, 0}));

  // Properties 1 and 3 share the cone {a}.
  NodeList_ptr groups = PropDb_get_coi_grouped_properties(db, hierarchy);
  std::vector<size_t> sizes;
  for (ListIter_ptr it = NodeList_get_first_iter(groups); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    Pair_ptr g = reinterpret_cast<Pair_ptr>(NodeList_get_elem_at(groups, it));
    sizes.push_back(Set_GiveCardinality(static_cast<Set_t>(Pair_get_second(g))));
    Set_ReleaseSet(static_cast<Set_t>(Pair_get_first(g)));
    Set_ReleaseSet(static_cast<Set_t>(Pair_get_second(g)));
    Pair_destroy(g);
  }
  NodeList_destroy(groups);
  EXPECT_EQ(sizes, (std::vector<size_t>{2, 1, 1}));
}

}  // namespace
}  // namespace qorvy_test
