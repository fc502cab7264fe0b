// SBMC records, hash, stack, LTL information, InLoop, simple paths, the
// solver wrapper's volatile group and the tableau's all-loops edge case.
#include <gtest/gtest.h>

#include <vector>

#include "../be_fixture.h"
#include "core/bmc/bmc.h"
#include "core/bmc/bmcUtils.h"
#include "core/bmc/sbmc/sbmcBmc.h"
#include "core/bmc/sbmc/sbmcEncoding.h"
#include "core/bmc/sbmc/sbmcIncr.h"
#include "core/bmc/sbmc/sbmcSolver.h"
#include "core/bmc/sbmc/sbmcStructs.h"
#include "core/bmc/sbmc/sbmcUtils.h"
#include "core/sat/sat.h"

namespace {

using qorvy_test::BeEnv;

// Runs the SBMC helpers on small formulas and compares the ids, lists and circuits they produce
// with values worked out by hand or by the fixture's evaluator. The BMC options are registered
// after the base set-up, since that is what provides the environment. The id counters and the loop
// variable's name are kept in that environment, so a check for the initial -1 has to come before
// any step of that counter. Tests that ask the BE encoding for circuits declare their variables
// and commit first.
class SbmcTest : public BeEnv {
 protected:
  void SetUp() override
  {
    BeEnv::SetUp();
    Bmc_init_opt(env);
  }
};

TEST_F(SbmcTest, HashGrowsOnceAt64KeysAndKeepsFirstValues)
{
  hash_ptr_bmc h = Bmc_Hash_new_htable(env);
  // An absent key gives -1, so the values stored below are all non-negative and cannot be mistaken
  // for it.
  EXPECT_EQ(Bmc_Hash_find(h, atom("absent")), -1);
  std::vector<node_ptr> keys;
  for (int i = 0; i < 64; ++i) keys.push_back(atom(("k" + std::to_string(i)).c_str()));
  for (int i = 0; i < 64; ++i) {
    Bmc_Hash_insert(h, keys[static_cast<size_t>(i)], i);
    // The table still has 127 slots after 63 keys (i = 62), and the 64th insertion (i = 63)
    // doubles it to 254.
    EXPECT_EQ(h->dim, i < 63 ? 127u : 254u) << i;
  }
  // Inserting a present key changes neither its value nor the size: k5 still maps to 5, not 1005.
  for (int i = 0; i < 64; ++i) Bmc_Hash_insert(h, keys[static_cast<size_t>(i)], 1000 + i);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(Bmc_Hash_find(h, keys[static_cast<size_t>(i)]), i);
  EXPECT_EQ(Bmc_Hash_size(h), 64);
  Bmc_Hash_delete_table(h);
}

TEST_F(SbmcTest, StackGrowsTo254AndPopsInReverse)
{
  Bmc_Stack_ptr s = Bmc_Stack_new_stack(env);
  std::vector<node_ptr> items;
  for (int i = 0; i < 128; ++i) items.push_back(num(i));
  for (node_ptr n : items) Bmc_Stack_push(s, n);
  EXPECT_EQ(s->dim, 254u);
  EXPECT_EQ(Bmc_Stack_size(s), 128);
  // The items are distinct nodes, so comparing pointers also checks the order across the growth.
  for (int i = 127; i >= 0; --i) EXPECT_EQ(Bmc_Stack_pop(s), items[static_cast<size_t>(i)]);
  Bmc_Stack_delete(s);
}

TEST_F(SbmcTest, TimesIdsAndLoopVariable)
{
  // Real times run two ahead of model times. Real times 0 and 1 are the extra positions printed as
  // L and E, so real time 7 prints as model time 5.
  EXPECT_EQ(sbmc_real_k(0), 2);
  EXPECT_EQ(sbmc_model_k(2), 0);
  EXPECT_EQ(sbmc_real_k_string(0), "L");
  EXPECT_EQ(sbmc_real_k_string(1), "E");
  EXPECT_EQ(sbmc_real_k_string(7), "5");
  // A counter that was never stepped reads -1, which makes 0 the first id after a step.
  EXPECT_EQ(sbmc_get_unique_id(env), -1);
  sbmc_reset_unique_id(env);
  sbmc_increment_unique_id(env);
  EXPECT_EQ(sbmc_get_unique_id(env), 0);
  sbmc_increment_unique_id(env);
  EXPECT_EQ(sbmc_get_unique_id(env), 1);
  node_ptr l = var("l");
  sbmc_loop_var_name_set(env, l);
  EXPECT_EQ(sbmc_loop_var_name_get(env), l);
  // Null is accepted as a name and takes the place of the earlier one.
  sbmc_loop_var_name_set(env, nullptr);
  EXPECT_EQ(sbmc_loop_var_name_get(env), nullptr);
}

// Each engine numbers its variables under its own key: stepping one
// counter leaves the other where it was.
TEST_F(SbmcTest, KeyedCountersStepApart)
{
  const char *other = "sbmc_test_other_counter";
  EXPECT_EQ(sbmc_unique_id_of(env, other), -1);
  sbmc_unique_id_step(env, other);
  sbmc_unique_id_step(env, other);
  // Two steps from -1 end at 1, and the default counter must still read -1 afterwards.
  EXPECT_EQ(sbmc_unique_id_of(env, other), 1);
  EXPECT_EQ(sbmc_get_unique_id(env), -1);
  sbmc_increment_unique_id(env);
  EXPECT_EQ(sbmc_get_unique_id(env), 0);
  EXPECT_EQ(sbmc_unique_id_of(env, other), 1);
}

// The record over a second expression kind (plain nodes): the translation
// variables carry that counter's id and go in front of the depth lists.
TEST_F(SbmcTest, TransVarsOfAnotherKindUseTheirCounter)
{
  const char *other = "sbmc_test_vars_counter";
  // Three steps from -1 leave this counter at 2, which is the prefix expected in the variable
  // names below.
  for (int i = 0; i < 3; ++i) sbmc_unique_id_step(env, other);
  SymbLayer_ptr vars_layer = layer("sbmc test layer");
  auto *info = sbmc_node_info_new<node_ptr>();
  ASSERT_EQ(info->trans_bes->size(), 1u);
  EXPECT_TRUE((*info->trans_bes)[0].empty());
  // Depth 2 calls for three variables, one for each of the depths 0, 1 and 2.
  sbmc_node_info_set_past_depth(info, 2);
  NodeList_ptr pd0 = NodeList_create(), pdx = NodeList_create();
  // Numbering starts from the caller's counter, which comes back advanced: 7, 8 and 9 are used and
  // 10 is the next free number.
  unsigned counter = 7;
  sbmc_give_trans_vars(env, other, info, vars_layer, pd0, pdx, &counter);
  EXPECT_EQ(counter, 10u);
  ASSERT_NE(info->trans_vars, nullptr);
  ASSERT_EQ(info->trans_vars->size(), 3u);
  const char *names[] = {"2_#LTL_t7", "2_#LTL_t8", "2_#LTL_t9"};
  for (size_t d = 0; d < 3; ++d) {
    node_ptr v = (*info->trans_vars)[d];
    EXPECT_EQ(v, var(names[d])) << d;
    EXPECT_TRUE(SymbTable_is_symbol_state_var(st, v)) << d;
  }
  EXPECT_EQ(NodeList_get_length(pd0), 1);
  EXPECT_EQ(NodeList_get_elem_at(pd0, NodeList_get_first_iter(pd0)), (*info->trans_vars)[0]);
  EXPECT_EQ(NodeList_get_length(pdx), 2);
  // Depth 0 goes to pd0, depths 1 and 2 to pdx. As each is put in front, the variable of depth 2
  // heads the list.
  EXPECT_EQ(NodeList_get_elem_at(pdx, NodeList_get_first_iter(pdx)), (*info->trans_vars)[2]);
  // The test does not free the record itself but passes it on inside a one-entry heap map. The two
  // lists remain the test's to destroy.
  auto *map = new SbmcInfoMap<node_ptr>{{num(1), info}};
  sbmc_info_map_free(map);
  NodeList_destroy(pd0);
  NodeList_destroy(pdx);
}

TEST_F(SbmcTest, PastDepthsOfYSince)
{
  node_ptr p = state("p"), q = state("q");
  commit();
  node_ptr yp = node(NodeType::Y, p);
  // The formula is (Y p) S q. Each past operator adds one to its deepest operand: p and q have 0,
  // Y p has 1 and the since has 1 + max(1, 0) = 2.
  node_ptr f = node(NodeType::S, yp, q);
  SymbLayer_ptr l = layer("sbmc");
  NodeList_ptr pd0 = NodeList_create(), pdx = NodeList_create(), aux = NodeList_create();
  sbmc_reset_unique_id(env);
  // The last argument turns virtual unrolling on; the second call below passes false.
  hashPtr map = sbmc_init_LTL_info(env, l, f, pd0, pdx, aux, 0, true);
  struct Row {
    node_ptr n;
    int depth;
    bool vars;
  };
  // An atom does not get translation variables by itself: p has them as the operand of Y, while q,
  // the right operand of the since, has none.
  for (const Row &r : {Row{p, 0, true}, Row{q, 0, false}, Row{yp, 1, true}, Row{f, 2, true}}) {
    sbmc_node_info *info = sbmc_node_info_assoc_find(map, r.n);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(sbmc_node_info_get_past_depth(info), r.depth);
    EXPECT_EQ(sbmc_node_info_get_trans_vars(info) != nullptr, r.vars);
  }
  // Without virtual unrolling every depth is 0; a new id keeps the names
  // of the second set apart.
  sbmc_increment_unique_id(env);
  NodeList_ptr lists[] = {NodeList_create(), NodeList_create(), NodeList_create()};
  // This run has its own layer and lists, so the lengths of pd0 and pdx checked at the end count
  // the first run alone.
  hashPtr flat = sbmc_init_LTL_info(env, layer("sbmc0"), f, lists[0], lists[1], lists[2], 0, false);
  EXPECT_EQ(sbmc_node_info_get_past_depth(sbmc_node_info_assoc_find(flat, f)), 0);
  // The free function takes the address of the map pointer and sets it to null.
  sbmc_node_info_assoc_free(&map);
  EXPECT_EQ(map, nullptr);
  sbmc_node_info_assoc_free(&flat);
  EXPECT_EQ(NodeList_get_length(pd0), 3u);  // p, Y p and the since
  EXPECT_EQ(NodeList_get_length(pdx), 3u);  // depth 1 of Y p, depths 1 and 2 of the since
  for (NodeList_ptr list : {pd0, pdx, aux, lists[0], lists[1], lists[2]}) NodeList_destroy(list);
}

TEST_F(SbmcTest, InLoopAndSimplePaths)
{
  state("p");
  node_ptr lv = state("l");
  commit();
  state_vars_struct_ptr svs = sbmc_state_vars_create(env);
  sbmc_state_vars_set_l_var(svs, lv);
  std::vector<be_ptr> in_loop;
  // Step 0 has no constraint and returns null, but it still stores a false InLoop entry that step
  // 1 builds on. The steps therefore have to be asked for in ascending order.
  EXPECT_EQ(sbmc_build_InLoop_i(enc, svs, in_loop, 0), nullptr);
  EXPECT_TRUE(Be_IsFalse(be, in_loop[0]));
  be_ptr c1 = sbmc_build_InLoop_i(enc, svs, in_loop, 1);
  ASSERT_NE(c1, nullptr);
  be_ptr il1 = in_loop[1];
  // Asking for step 1 again returns its constraint once more and must leave the stored entry as it
  // was.
  EXPECT_NE(sbmc_build_InLoop_i(enc, svs, in_loop, 1), nullptr);
  EXPECT_EQ(in_loop[1], il1);
  ASSERT_NE(sbmc_build_InLoop_i(enc, svs, in_loop, 2), nullptr);
  // Bound 2 compares the last state with states 0 and 1, which gives two constraints. At bound 0
  // there is no earlier state and the list is empty.
  EXPECT_EQ(sbmc_SimplePaths(enc, svs, in_loop, 2).size(), 2u);
  EXPECT_TRUE(sbmc_SimplePaths(enc, svs, in_loop, 0).empty());
  // No formula state variables have been added to this record, so the equality of times 2 and 3 is
  // an empty conjunction, which is true.
  EXPECT_TRUE(Be_IsTrue(be, sbmc_equal_vectors_formula(enc, sbmc_state_vars_get_formula_state_vars(svs), 2, 3)));
  sbmc_state_vars_destroy(svs);
}

// A third expression kind for the shared encoding: plain formula nodes over
// timed names (ATTIME name t), read back by the test's own evaluator.
class PlainKind {
 public:
  using expr = node_ptr;
  explicit PlainKind(TamrixEnv_ptr env)
      : d_env(env), d_nodes(static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR)))
  {
  }
  TamrixEnv_ptr env() const { return d_env; }
  static const char *counter_key() { return "sbmc_test_plain_counter"; }
  static constexpr bool loop_free_last = false;
  static bool is_atom(int type) { return type == DOT; }
  static bool is_leaf(int type) { return is_atom(type) || type == TRUE || type == FALSE; }
  static bool boolean_mod(TamrixEnv_ptr, node_ptr) { return false; }
  // The checking and printing hooks have empty bodies, and details answers false, so this kind
  // contributes formulas and no output.
  static void check(TamrixEnv_ptr, sbmc_encoding::Phase, node_ptr) {}
  static bool details(TamrixEnv_ptr) { return false; }
  static void print_varmap(TamrixEnv_ptr, node_ptr, SbmcNodeInfo<node_ptr> *) {}
  static void print_auxmap(TamrixEnv_ptr, bool, node_ptr, node_ptr) {}
  node_ptr T() const { return mk(TRUE, nullptr, nullptr); }
  node_ptr F() const { return mk(FALSE, nullptr, nullptr); }
  // These constructors make the node as asked, without simplifying. Results are therefore judged
  // by evaluation and not by pointer.
  node_ptr and_(node_ptr a, node_ptr b) const { return mk(AND, a, b); }
  node_ptr or_(node_ptr a, node_ptr b) const { return mk(OR, a, b); }
  node_ptr not_(node_ptr a) const { return mk(NOT, a, nullptr); }
  node_ptr iff(node_ptr a, node_ptr b) const { return mk(IFF, a, b); }
  // Spelled with OR and NOT because the fixture's evaluator has no case for implication; ite is
  // expanded for the same reason.
  node_ptr imp(node_ptr a, node_ptr b) const { return or_(not_(a), b); }
  node_ptr ite(node_ptr c, node_ptr a, node_ptr b) const { return or_(and_(c, a), and_(not_(c), b)); }
  // The time sits in a NUMBER node on the right of ATTIME. It is a real time, so a reader must
  // convert it to get the model time.
  node_ptr var(node_ptr name, int t) const { return mk(ATTIME, name, mk(NUMBER, NODE_FROM_INT(t), nullptr)); }
  node_ptr equal_var(node_ptr name, int t1, int t2) const { return iff(var(name, t1), var(name, t2)); }
  bool is_input(node_ptr) const { return false; }

 private:
  node_ptr mk(int type, node_ptr l, node_ptr r) const { return NodeMgr_find_node(d_nodes, type, l, r); }
  TamrixEnv_ptr d_env;
  NodeMgr_ptr d_nodes;
};

// InLoop_i holds exactly when some l_j, 1 <= j <= i, does; each step's
// constraint is InLoop_{i-1} => !l_i; a simple-path constraint over one
// system variable and no translation variables says that the two states
// differ in it or in InLoop. Checked over every value of l_1..l_3 and of
// a at times 0..3.
TEST_F(SbmcTest, SharedEncodingOverPlainNodes)
{
  node_ptr lv = var("l"), a = var("a");
  state_vars_struct_ptr svs = sbmc_state_vars_new(env);
  sbmc_state_vars_set_l_var(svs, lv);
  // Nothing is declared or committed in this test, so the system variable is entered in the list
  // by hand.
  NodeList_append(sbmc_state_vars_get_simple_path_system_vars(svs), a);
  PlainKind k(env);
  std::vector<node_ptr> in_loop, steps;
  EXPECT_EQ(sbmc_encoding::build_InLoop_i(k, svs, in_loop, 0), nullptr);
  // Since step 0 yields no constraint, the one for step i is found at steps[i - 1], whereas
  // in_loop is indexed by i directly.
  for (int i = 1; i <= 3; ++i) steps.push_back(sbmc_encoding::build_InLoop_i(k, svs, in_loop, i));
  ASSERT_EQ(in_loop.size(), 4u);
  std::vector<node_ptr> paths = sbmc_encoding::simple_paths(k, svs, in_loop, 3);
  ASSERT_EQ(paths.size(), 3u);
  // Seven bits give 128 cases: bits 0 to 2 are l_1 to l_3, bits 3 to 6 are a at times 0 to 3. For
  // bits = 10, l_2 holds and a is true at time 0. State 0 differs from state 3 in a, state 1
  // differs in InLoop, and state 2 differs in neither, so paths[2] is false.
  for (unsigned bits = 0; bits < 128; ++bits) {
    // There is no loop variable for time 0, so l(0) is false and the shift never goes negative.
    auto l = [&](int i) { return i >= 1 && ((bits >> (i - 1)) & 1u) != 0; };
    auto av = [&](int i) { return ((bits >> (3 + i)) & 1u) != 0; };
    auto value = [&](node_ptr e, int) {
      EXPECT_EQ(node_get_type(e), ATTIME);
      // The encoding stores real times, so a stored 2 means model time 0 here.
      const int t = sbmc_model_k(node_get_int(cdr(e)));
      return car(e) == lv ? l(t) : av(t);
    };
    auto in = [&](int i) {
      bool any = false;
      for (int j = 1; j <= i; ++j) any = any || l(j);
      return any;
    };
    for (int i = 0; i <= 3; ++i) EXPECT_EQ(eval(in_loop[static_cast<size_t>(i)], value), in(i)) << bits << " " << i;
    // Taken together the steps allow at most one l_i. With l_1 and l_2 both true, the constraint
    // of step 2 fails.
    for (int i = 1; i <= 3; ++i)
      EXPECT_EQ(eval(steps[static_cast<size_t>(i - 1)], value), !in(i - 1) || !l(i)) << bits << " " << i;
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(eval(paths[static_cast<size_t>(i)], value), av(i) != av(3) || in(i) != in(3)) << bits << " " << i;
  }
  sbmc_state_vars_destroy(svs);
}

TEST_F(SbmcTest, VolatileConstraintIsGoneAfterGotoPermanent)
{
  node_ptr p = state("p");
  commit();
  sbmc_MetaSolver *ms = sbmc_MS_create(enc);
  if (ms == nullptr) GTEST_SKIP() << "no incremental solver";
  be_ptr p2 = at(p, 2);
  // This constraint goes in before the volatile group is opened, so it outlives that group; its
  // negation below is added inside.
  sbmc_MS_force_true(ms, p2);
  sbmc_MS_goto_volatile_group(ms);
  sbmc_MS_force_true(ms, Be_Not(be, p2));
  EXPECT_EQ(sbmc_MS_solve(ms), SAT_SOLVER_UNSATISFIABLE_PROBLEM);
  // Returning to the permanent group drops the negated p2, and the same solver becomes satisfiable
  // again.
  sbmc_MS_goto_permanent_group(ms);
  EXPECT_EQ(sbmc_MS_solve(ms), SAT_SOLVER_SATISFIABLE_PROBLEM);
  // An empty constraint list adds nothing and must not change the answer.
  sbmc_MS_force_constraint_list(ms, {});
  EXPECT_EQ(sbmc_MS_solve(ms), SAT_SOLVER_SATISFIABLE_PROBLEM);
  sbmc_MS_destroy(ms);
}

TEST_F(SbmcTest, AllLoopsAtBoundZeroMakeGloballyFalse)
{
  node_ptr p = state("p");
  commit();
  const int all = Bmc_Utils_GetAllLoopbacks();
  // G p needs a loop to hold on a finite path, and bound 0 has room for none, so the result is
  // false whatever p is.
  EXPECT_TRUE(Be_IsFalse(be, BmcInt_SBMCTableau_GetAtTime(enc, node(NodeType::G, p), 0, 0, all)));
  // F p at bound 0 is p now: no loop is possible.
  EXPECT_EQ(BmcInt_SBMCTableau_GetAtTime(enc, node(NodeType::F, p), 0, 0, all), at(p, 0));
  // The Y below the since gives 1 and the since adds 1.
  EXPECT_EQ(bmc_past_depth(node(NodeType::S, node(NodeType::Y, p), p)), 2);
}

TEST_F(SbmcTest, PastDepthOfDeeplyNestedFormula)
{
  // Deep enough to overflow a recursive walk; a shared operand counts once.
  node_ptr p = state("p");
  node_ptr f = p;
  // Even steps wrap the formula in Y and odd steps in X. X neither adds to the past depth nor
  // reduces it, so 200000 layers count as 100000.
  for (int i = 0; i < 200000; ++i) f = node(i % 2 == 0 ? NodeType::Y : NodeType::X, f);
  EXPECT_EQ(bmc_past_depth(f), 100000);
  node_ptr yp = node(NodeType::Y, p);
  // The conjunction takes the larger depth of its operands: O over Y p has 2 and Y p has 1, which
  // gives 2 and not 3.
  EXPECT_EQ(bmc_past_depth(node(NodeType::AND, node(NodeType::O, yp), yp)), 2);
}

}  // namespace
