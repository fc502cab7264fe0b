// The SMT SBMC encoding on small formulas: names and past depths of the
// translation variables, state vectors at L, E and model times, the rows of
// the base, invariant and bound-dependent constraints, and each bound's
// whole problem written as SMT-LIB 2 and solved by z3 against our solver.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

#include "../enc/zolv_enc_env.h"
#include "addons/zolvane/bmc/ZolvBmc.h"
#include "addons/zolvane/bmc/sbmc/ZolvSbmc.h"
#include "core/cmd/cmd.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/BoolEncClient.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/prop/PropDb.h"
#include "core/wff/ExprMgr_simplify.h"
#include "core/wff/w2w.h"
#include "zolv/api/zolvane.h"

namespace qorvy_test {
namespace {

constexpr const char *kSbmcModel =
    "MODULE main\nVAR p : boolean; q : boolean; n : 0..3;\nIVAR i : boolean; j : 0..3;\n"
    "ASSIGN init(p) := FALSE; next(p) := !p; init(n) := 0; next(n) := n < 3 ? n + 1 : 0;\n"
    "  init(q) := FALSE; next(q) := i;\n";

class ZolvSbmcTest : public ZolvEncEnv {
 protected:
  void SetUp() override
  {
    ZolvEncEnv::SetUp();
    Zolvane_init_cmd(env);
    build(kSbmcModel);
    ASSERT_EQ(Cmd_CommandExecute(env, "build_flat_model"), 0) << err();
    ASSERT_EQ(Cmd_CommandExecute(env, "zolv_encode_variables"), 0) << err();
    zolv_sbmc_reset_unique_id(env);
    enc = encoder();
    svs = zolv_sbmc_state_vars_create(env);
    layer = SymbTable_create_layer(table(), ZOLV_SBMC_LTL_LAYER_NAME, SYMB_LAYER_POS_BOTTOM);
    zolv_sbmc_state_vars_set_l_var(svs, zolv_sbmc_add_new_state_variable(env, layer, "#LTL_l"));
    zolv_sbmc_state_vars_set_LoopExists_var(svs, zolv_sbmc_add_new_state_variable(env, layer, "#LTL_LoopExists"));
    zolv_sbmc_state_vars_set_LastState_var(svs, zolv_sbmc_add_new_state_variable(env, layer, "#LTL_LastState"));
  }
  void TearDown() override
  {
    zolv_sbmc_info_map_free(map);
    zolv_sbmc_state_vars_destroy(svs);
    for (ZolvEnc_ptr e : encoders) ZolvEnc_destroy(e);
    encoders.clear();
    Zolvane_quit(env);
    ZolvEncEnv::TearDown();
  }
  // An LTL formula in negation normal form over the model.
  node_ptr ltl(const char *text)
  {
    PropDb_ptr db = PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB));
    const int index = PropDb_prop_parse_and_add(db, table(), text, Prop_Ltl, nullptr);
    EXPECT_GE(index, 0) << text << err();
    Prop_ptr prop = PropDb_get_prop_at_index(db, index);
    return Wff2Nnf(env, Prop_get_flattened_expr(prop, table()));
  }
  // Each map after the first takes a new id, as a new check would.
  void info(node_ptr f, bool unroll)
  {
    if (map != nullptr) zolv_sbmc_increment_unique_id(env);
    zolv_sbmc_info_map_free(map);
    map = zolv_sbmc_init_LTL_info(env, layer, f, zolv_sbmc_state_vars_get_translation_vars_pd0(svs),
                                  zolv_sbmc_state_vars_get_translation_vars_pdx(svs),
                                  zolv_sbmc_state_vars_get_translation_vars_aux(svs), 0, unroll ? 1 : 0);
  }
  // Commits the layer and makes the state vectors of L, E and times 0..k+1.
  void vectors(node_ptr f, int k)
  {
    // Committed anew: the layer has gained variables since.
    BaseEnc_ptr bool_enc = BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc)));
    if (BaseEnc_layer_occurs(BASE_ENC(enc), ZOLV_SBMC_LTL_LAYER_NAME))
      BaseEnc_remove_layer(BASE_ENC(enc), ZOLV_SBMC_LTL_LAYER_NAME);
    if (BaseEnc_layer_occurs(bool_enc, ZOLV_SBMC_LTL_LAYER_NAME)) BaseEnc_remove_layer(bool_enc, ZOLV_SBMC_LTL_LAYER_NAME);
    BaseEnc_commit_layer(bool_enc, ZOLV_SBMC_LTL_LAYER_NAME);
    BaseEnc_commit_layer(BASE_ENC(enc), ZOLV_SBMC_LTL_LAYER_NAME);
    for (int t = 0; t <= zolv_sbmc_real_k(k + 1); ++t)
      zolv_sbmc_init_state_vector(enc, f, map, t, zolv_sbmc_state_vars_get_LastState_var(svs), loop_exists());
    for (int i = 0; i <= k; ++i) (void)zolv_sbmc_build_InLoop_i(enc, svs, in_loop, i);
  }
  zolv_sbmc_node_info *of(node_ptr f) { return map->at(f); }
  node_ptr at(node_ptr v, int t) { return ExprMgr_attime(exprs, v, t, table()); }
  node_ptr loop_exists() { return at(zolv_sbmc_state_vars_get_LoopExists_var(svs), 0); }
  node_ptr el(node_ptr f, int t, int d) { return (*of(f)->trans_bes).at(static_cast<size_t>(t)).at(static_cast<size_t>(d)); }
  static bool has(const zolv_sbmc_list &l, node_ptr c) { return std::find(l.begin(), l.end(), c) != l.end(); }
  std::string name(node_ptr v) { return print(v); }

  ZolvEnc_ptr enc = nullptr;
  zolv_sbmc_state_vars_ptr svs = nullptr;
  SymbLayer_ptr layer = nullptr;
  zolv_sbmc_info_map *map = nullptr;
  std::vector<node_ptr> in_loop;
};

TEST(ZolvSbmcTimes, IndicesAndGrowingLabels)
{
  EXPECT_EQ(zolv_sbmc_L_state(), 0);
  EXPECT_EQ(zolv_sbmc_E_state(), 1);
  EXPECT_EQ(zolv_sbmc_real_k(0), 2);
  EXPECT_EQ(zolv_sbmc_model_k(7), 5);
  const struct {
    int t;
    const char *label;
  } rows[] = {{0, "L"}, {1, "E"}, {2, "0"}, {12, "10"}, {INT_MAX, "2147483645"}};
  for (const auto &r : rows) EXPECT_EQ(zolv_sbmc_real_k_string(r.t), r.label) << r.t;
}

// The first check's fixed variables, then the translation variables in the
// order of the walk (right operand first, a node's own variables before
// those it gives its operand), and the past depths.
TEST_F(ZolvSbmcTest, NamesAndPastDepths)
{
  EXPECT_EQ(zolv_sbmc_get_unique_id(env), 0);
  EXPECT_EQ(name(zolv_sbmc_state_vars_get_l_var(svs)), "0_#LTL_l");
  EXPECT_EQ(name(zolv_sbmc_state_vars_get_LoopExists_var(svs)), "0_#LTL_LoopExists");
  EXPECT_EQ(name(zolv_sbmc_state_vars_get_LastState_var(svs)), "0_#LTL_LastState");
  node_ptr f = ltl("Y (X p)");
  info(f, true);
  node_ptr xp = car(f), p = car(xp);
  EXPECT_EQ(of(xp)->past_depth, 0);
  EXPECT_EQ(of(f)->past_depth, 1);
  EXPECT_EQ(of(p)->past_depth, 0);
  ASSERT_NE(of(p)->trans_vars, nullptr);
  ASSERT_NE(of(xp)->trans_vars, nullptr);
  ASSERT_NE(of(f)->trans_vars, nullptr);
  EXPECT_EQ(name((*of(xp)->trans_vars)[0]), "0_#LTL_t0");
  EXPECT_EQ(name((*of(p)->trans_vars)[0]), "0_#LTL_t1");
  EXPECT_EQ(name((*of(f)->trans_vars)[0]), "0_#LTL_t2");
  EXPECT_EQ(name((*of(f)->trans_vars)[1]), "0_#LTL_t3");
  EXPECT_EQ(NodeList_get_length(zolv_sbmc_state_vars_get_translation_vars_pd0(svs)), 3u);
  EXPECT_EQ(NodeList_get_length(zolv_sbmc_state_vars_get_translation_vars_pdx(svs)), 1u);
  // The second record takes the next id.
  zolv_sbmc_state_vars_ptr second = zolv_sbmc_state_vars_create(env);
  EXPECT_EQ(name(zolv_sbmc_add_new_state_variable(env, layer, "#LTL_l")), "1_#LTL_l");
  zolv_sbmc_state_vars_destroy(second);

  // Depths of the past operators, with and without virtual unrolling.
  const struct {
    const char *f;
    int depth, flat;
  } rows[] = {{"H (p S q)", 2, 0}, {"O (Y (Y p))", 3, 0}, {"(Z p) T (Y q)", 2, 0}, {"G (p -> O q)", 1, 0},
              {"F p", 0, 0}};
  for (const auto &r : rows) {
    node_ptr g = ltl(r.f);
    info(g, true);
    EXPECT_EQ(of(g)->past_depth, r.depth) << r.f;
    info(g, false);
    EXPECT_EQ(of(g)->past_depth, r.flat) << r.f;
  }
  // One <<F q>> for p U q and F q together.
  node_ptr u = ltl("(p U q) & F q");
  info(u, true);
  node_ptr q = cdr(car(u));
  ASSERT_NE(of(q)->aux_F_node, nullptr);
  EXPECT_EQ(of(cdr(u))->aux_F_node, nullptr);
  EXPECT_EQ(car(cdr(u)), q);
  // A growing counter needs no fixed buffer.
  unsigned counter = 4294967290u;
  EXPECT_EQ(name(zolv_sbmc_1_fresh_state_var(env, layer, &counter)),
            std::to_string(zolv_sbmc_get_unique_id(env)) + "_#LTL_t4294967290");
  EXPECT_EQ(counter, 4294967291u);
}

// A propositional root has no variables: its elements are expressions over
// the atoms, an input masked by (!LastState | LoopExists); a temporal node's
// elements are its variables at L, E and the model times.
TEST_F(ZolvSbmcTest, StateVectors)
{
  node_ptr f = ltl("p & !i");
  info(f, true);
  vectors(f, 1);
  node_ptr p = car(f), i = car(cdr(f));
  EXPECT_EQ(of(f)->trans_vars, nullptr);
  node_ptr last = zolv_sbmc_state_vars_get_LastState_var(svs);
  for (int t : {0, 1, 2, 3}) {
    node_ptr guard = ExprMgr_or(exprs, ExprMgr_not(exprs, at(last, t)), loop_exists());
    node_ptr masked = ExprMgr_and(exprs, at(i, t), guard);
    node_ptr want = ExprMgr_and(exprs, at(p, t), ExprMgr_and(exprs, ExprMgr_not(exprs, masked), guard));
    EXPECT_EQ(el(f, t, 0), want) << t;
  }
  // A predicate over an input is masked like an input variable: the last
  // inputs of a loop-free path are not part of it.
  node_ptr jp = ltl("j < 2 & n < 2");
  info(jp, true);
  vectors(jp, 0);
  for (int t : {1, 2}) {
    node_ptr guard = ExprMgr_or(exprs, ExprMgr_not(exprs, at(last, t)), loop_exists());
    EXPECT_EQ(el(car(jp), t, 0), ExprMgr_and(exprs, at(car(jp), t), guard)) << t;
    EXPECT_EQ(el(cdr(jp), t, 0), at(cdr(jp), t)) << t;
  }
  node_ptr g = ltl("G (Y q)");
  info(g, true);
  vectors(g, 0);
  for (int t : {0, 1, 2}) {
    EXPECT_EQ(el(g, t, 0), at((*of(g)->trans_vars)[0], t));
    EXPECT_EQ(el(car(g), t, 1), at((*of(car(g))->trans_vars)[1], t));
  }
}

TEST_F(ZolvSbmcTest, ConstraintRows)
{
  ExprMgr_ptr e = exprs;
  // F g at 0: <<F g>>_0 <=> FALSE; G g: <<G g>>_0 <=> TRUE.
  node_ptr f = ltl("F p");
  info(f, true);
  vectors(f, 0);
  zolv_sbmc_list inv = zolv_sbmc_unroll_invariant(enc, f, -1000, 0, svs, in_loop, map, loop_exists(), 1);
  EXPECT_TRUE(has(inv, ExprMgr_iff(e, at(of(car(f))->aux_F_node, 2), ExprMgr_false(e))));
  node_ptr g = ltl("G p");
  info(g, true);
  vectors(g, 0);
  inv = zolv_sbmc_unroll_invariant(enc, g, -1000, 0, svs, in_loop, map, loop_exists(), 1);
  EXPECT_TRUE(has(inv, ExprMgr_iff(e, at(of(car(g))->aux_G_node, 2), ExprMgr_true(e))));

  // Y p at i = 1 without virtual unrolling: the plain row and the one that
  // reads E at a loop-selected time.
  node_ptr y = ltl("Y p");
  info(y, false);
  vectors(y, 1);
  node_ptr p = car(y);
  node_ptr l1 = at(zolv_sbmc_state_vars_get_l_var(svs), 3);
  inv = zolv_sbmc_unroll_invariant(enc, y, 0, 1, svs, in_loop, map, loop_exists(), 1);
  EXPECT_TRUE(has(inv, ExprMgr_iff(e, el(y, 3, 0), el(p, 2, 0))));
  EXPECT_TRUE(has(inv, ExprMgr_iff(e, el(y, 3, 0), ExprMgr_ite(e, l1, el(p, 1, 0), el(p, 2, 0), table()))));
  // A call below previous_k + 1 builds nothing.
  EXPECT_TRUE(zolv_sbmc_unroll_invariant(enc, y, 1, 1, svs, in_loop, map, loop_exists(), 1).empty());
  EXPECT_TRUE(zolv_sbmc_unroll_invariant(enc, y, 3, 2, svs, in_loop, map, loop_exists(), 1).empty());

  // Past depth 2 at bound k: (k+1)^0 <=> L^1, (k+1)^1 <=> L^2, (k+1)^2 <=> L^2.
  node_ptr h = ltl("H (Y p)");
  info(h, true);
  vectors(h, 1);
  ASSERT_EQ(of(h)->past_depth, 2);
  zolv_sbmc_list dep = zolv_sbmc_formula_dependent(enc, h, 1, map);
  EXPECT_TRUE(has(dep, ExprMgr_iff(e, el(h, 4, 0), el(h, 0, 1))));
  EXPECT_TRUE(has(dep, ExprMgr_iff(e, el(h, 4, 1), el(h, 0, 2))));
  EXPECT_TRUE(has(dep, ExprMgr_iff(e, el(h, 4, 2), el(h, 0, 2))));
  // At bound 0: l_1 <=> FALSE, s_E = s_0, LoopExists <=> InLoop_0 first.
  zolv_sbmc_find_relevant_vars(env, svs, SEXP_FSM(TamrixEnv_get_value(env, ENV_SEXP_FSM)), h);
  dep = zolv_sbmc_dependent(enc, h, 0, svs, in_loop, loop_exists(), map);
  ASSERT_GE(dep.size(), 3u);
  EXPECT_EQ(dep[0], ExprMgr_iff(e, at(zolv_sbmc_state_vars_get_l_var(svs), 3), ExprMgr_false(e)));
  EXPECT_EQ(dep[1], zolv_sbmc_equal_vectors_formula(enc, zolv_sbmc_state_vars_get_simple_path_system_vars(svs), 1, 2));
  EXPECT_EQ(dep[2], ExprMgr_iff(e, loop_exists(), ExprMgr_false(e)));

  // Nothing temporal: empty base and invariant lists.
  node_ptr b = ltl("p | !q");
  info(b, true);
  vectors(b, 2);
  EXPECT_TRUE(zolv_sbmc_unroll_base(enc, b, map, loop_exists(), 1).empty());
  EXPECT_TRUE(zolv_sbmc_unroll_invariant(enc, b, -1000, 2, svs, in_loop, map, loop_exists(), 1).empty());
  // InLoop step 0 again: null, InLoop_0 stays FALSE; no simple path at 0.
  EXPECT_EQ(zolv_sbmc_build_InLoop_i(enc, svs, in_loop, 0), nullptr);
  EXPECT_EQ(in_loop[0], ExprMgr_false(e));
  EXPECT_TRUE(zolv_sbmc_SimplePaths(enc, svs, in_loop, 0).empty());
}

// Each bound's whole problem (as the check asserts it, the bound-dependent
// part included) written as SMT-LIB 2 and solved by z3 gives our answer.
TEST_F(ZolvSbmcTest, ProblemsAgainstZ3)
{
  if (run_program({"z3", "-version"}) == "absent") GTEST_SKIP() << "z3 is not installed";
  SexpFsm_ptr fsm = SEXP_FSM(TamrixEnv_get_value(env, ENV_SEXP_FSM));
  ExprMgr_ptr e = exprs;
  const char *formulas[] = {"!(G (n = 2 -> Y (n = 1)))", "!(G (n < 3))", "!(F G (n = 0))", "!(G (q -> O (n = 1)))",
                            "!(G (p | Y p))"};
  bool seen_sat = false, seen_unsat = false;
  for (const char *text : formulas) {
    zolv_sbmc_state_vars_destroy(svs);
    svs = zolv_sbmc_state_vars_create(env);
    zolv_sbmc_state_vars_set_l_var(svs, zolv_sbmc_add_new_state_variable(env, layer, "#LTL_l"));
    zolv_sbmc_state_vars_set_LoopExists_var(svs, zolv_sbmc_add_new_state_variable(env, layer, "#LTL_LoopExists"));
    zolv_sbmc_state_vars_set_LastState_var(svs, zolv_sbmc_add_new_state_variable(env, layer, "#LTL_LastState"));
    NodeList_ptr trans = zolv_sbmc_state_vars_get_trans_state_vars(svs);
    for (const char *v : {"p", "q", "n"}) NodeList_append(trans, parse(v));
    // The formula is the negated property: its root holds at time 0.
    node_ptr f = ltl(text);
    info(f, true);
    in_loop.clear();
    vectors(f, 4);
    zolv_sbmc_find_relevant_vars(env, svs, fsm, f);
    NodeList_ptr system = zolv_sbmc_state_vars_get_simple_path_system_vars(svs);
    for (int k = 0; k <= 4; ++k) {
      zolv_sbmc_list all{ZolvBmc_Model_GetInitI(enc, fsm, 2)};
      auto add = [&](const zolv_sbmc_list &l) { all.insert(all.end(), l.begin(), l.end()); };
      add(zolv_sbmc_unroll_base(enc, f, map, loop_exists(), 1));
      node_ptr l_var = zolv_sbmc_state_vars_get_l_var(svs), last = zolv_sbmc_state_vars_get_LastState_var(svs);
      for (int j = 0; j < k; ++j) all.push_back(ZolvBmc_Model_GetUnrolling(enc, fsm, j + 2, j + 3));
      for (int m = 0; m <= k; ++m) {
        all.push_back(m == 0 ? ExprMgr_iff(e, at(l_var, 2), ExprMgr_false(e))
                             : ExprMgr_implies(e, at(l_var, m + 2), zolv_sbmc_equal_vectors_formula(enc, system, m + 1, 1)));
        if (m < k) all.push_back(ExprMgr_iff(e, at(last, m + 2), ExprMgr_false(e)));
        node_ptr c = zolv_sbmc_build_InLoop_i(enc, svs, in_loop, m);
        if (c != nullptr) all.push_back(c);
        all.push_back(ExprMgr_implies(e, at(l_var, m + 2), loop_exists()));
      }
      add(zolv_sbmc_unroll_invariant(enc, f, -1000, k, svs, in_loop, map, loop_exists(), 1));
      all.push_back(el(f, 2, 0));
      all.push_back(ExprMgr_iff(e, at(last, k + 2), ExprMgr_true(e)));
      add(zolv_sbmc_dependent(enc, f, k, svs, in_loop, loop_exists(), map));
      node_ptr problem = ExprMgr_true(e);
      for (node_ptr c : all) problem = ExprMgr_and(e, problem, c);
      ZolvEnc_allocates_vars_upto_time(enc, k + 3);
      ZolvEnc_push_backtrack_point(enc);
      ASSERT_EQ(ZolvEnc_assert_expr(enc, problem), 0) << text;
      const int ours = ZolvEnc_solve(enc);
      ZolvEnc_pop_backtrack_point(enc);
      char tmpl[] = "/tmp/qorvy-zsbmc-XXXXXX";
      const int fd = mkstemp(tmpl);
      ASSERT_GE(fd, 0);
      FILE *out = fdopen(fd, "w");
      const char *names[] = {"sbmc"};
      ASSERT_EQ(ZolvEnc_write_smt_formulas(enc, 1, &problem, names, out), 0);
      std::fputs("(assert sbmc)\n(check-sat)\n", out);
      std::fclose(out);
      const std::string z3 = run_program({"z3", "-smt2", tmpl});
      std::remove(tmpl);
      const bool z3_sat = z3.rfind("sat", 0) == 0;
      ASSERT_TRUE(z3_sat || z3.rfind("unsat", 0) == 0) << z3;
      EXPECT_EQ(ours == 1, z3_sat) << text << " at bound " << k;
      (ours == 1 ? seen_sat : seen_unsat) = true;
    }
  }
  EXPECT_TRUE(seen_sat && seen_unsat);
}

}  // namespace
}  // namespace qorvy_test

// The command's results, an unknown solver answer that leaves the property
// unchecked and the next check able to start, and a negative bound.
namespace qorvy_test {
namespace {

int sbmc_unknown(zolv_env) { return -1; }

class ZolvSbmcCmdTest : public ZolvEncEnv {
 protected:
  void SetUp() override
  {
    ZolvEncEnv::SetUp();
    Zolvane_init_cmd(env);
    build("MODULE main\nVAR i : integer;\nASSIGN init(i) := 0; next(i) := i < 3 ? i + 1 : 0;\n"
          "LTLSPEC G (i = 2 -> Y (i = 1))\nLTLSPEC G (i < 2)\n");
  }
  void TearDown() override
  {
    zolv_sbmc_set_solve_hook(nullptr);
    Zolvane_quit(env);
    ZolvEncEnv::TearDown();
  }
  Prop_ptr prop(int i) { return PropDb_get_prop_at_index(PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB)), i); }
};

TEST_F(ZolvSbmcCmdTest, ResultsAndRecovery)
{
  const struct {
    const char *command;
    int result;
  } before[] = {{"zolv_check_ltlspec_sbmc_inc -k 2", 1}, {"go_zolv", 0}};
  for (const auto &r : before) EXPECT_EQ(Cmd_CommandExecute(env, r.command), r.result) << r.command;
  const struct {
    const char *command;
    int result;
  } rows[] = {{"zolv_check_ltlspec_sbmc_inc -h", 1},         {"zolv_check_ltlspec_sbmc_inc -k 3 -k 4", 1},
              {"zolv_check_ltlspec_sbmc_inc -k x", 1},       {"zolv_check_ltlspec_sbmc_inc -P nosuch", 1},
              {"zolv_check_ltlspec_sbmc_inc -n 0 -p \"G TRUE\"", 1}, {"zolv_check_ltlspec_sbmc_inc -n 7", 1},
              {"zolv_check_ltlspec_sbmc_inc -k 1 extra", 1}, {"_zolv_check_ltlspec_sbmc", 1},
              {"_zolv_gen_ltlspec_sbmc", 1}};
  for (const auto &r : rows) EXPECT_EQ(Cmd_CommandExecute(env, r.command), r.result) << r.command;
  EXPECT_EQ(Prop_get_status(prop(0)), Prop_Unchecked);

  zolv_sbmc_set_solve_hook(sbmc_unknown);
  EXPECT_EQ(Cmd_CommandExecute(env, "zolv_check_ltlspec_sbmc_inc -k 4 -n 1"), 1);
  EXPECT_EQ(Prop_get_status(prop(1)), Prop_Unchecked);
  EXPECT_NE(err().find("Zolv_Sbmc_zigzag_incr: Unexpected value in smtResult"), std::string::npos) << err();
  EXPECT_EQ(SymbTable_get_layer(table(), ZOLV_SBMC_LTL_LAYER_NAME), nullptr);
  EXPECT_EQ(zolv_sbmc_get_LTL_info(env), nullptr);
  zolv_sbmc_set_solve_hook(nullptr);
  EXPECT_EQ(Cmd_CommandExecute(env, "zolv_check_ltlspec_sbmc_inc -k 4 -n 1"), 0) << err();
  EXPECT_EQ(Prop_get_status(prop(1)), Prop_False);
  EXPECT_EQ(Prop_get_trace(prop(1)), 1);
  EXPECT_EQ(Cmd_CommandExecute(env, "zolv_check_ltlspec_sbmc_inc -c -k 12 -n 0"), 0) << err();
  EXPECT_EQ(Prop_get_status(prop(0)), Prop_True);

  // A negative bound (callers other than the command) tries no bound and
  // names the bound given.
  const int index = PropDb_prop_parse_and_add(PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB)), table(), "G (i < 5)",
                                              Prop_Ltl, nullptr);
  ASSERT_GE(index, 0);
  EXPECT_EQ(Zolvane_sbmc_check_zigzag_inc(env, prop(index), -3, 1, 0), 0);
  EXPECT_EQ(Prop_get_status(prop(index)), Prop_Unchecked);
  EXPECT_NE(FrameworkEnv::read_file(output).find("-- terminating with bound -3.\n"), std::string::npos);
  EXPECT_EQ(FrameworkEnv::read_file(output).find("-1000"), std::string::npos);
}

}  // namespace
}  // namespace qorvy_test
