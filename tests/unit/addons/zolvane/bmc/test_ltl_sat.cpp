// The LTL predicate abstraction: which comparisons become variables, and
// the consistency constraint against the theory (z3 decides each value
// combination of a group when it is installed; the combinations of the
// small cases are also known by hand).
#include <string>
#include <vector>

#include "../enc/zolv_enc_env.h"
#include "addons/zolvane/bmc/ZolvLtlSat.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/dd/dd.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/BoolEncClient.h"
#include "core/enc/bdd/BddEnc.h"

namespace qorvy_test {
namespace {

class ZolvLtlSatTest : public ZolvEncEnv {
 protected:
  void SetUp() override
  {
    ZolvEncEnv::SetUp();
    build("MODULE main\nVAR x : real; z : integer; y : boolean; b1 : boolean; b2 : boolean;\n");
    enc = encoder();
    layer = SymbTable_create_layer(table(), nullptr, SYMB_LAYER_POS_BOTTOM);
    t = ZolvLtlSat_translator_create(enc, layer);
  }
  void TearDown() override
  {
    ZolvLtlSat_translator_destroy(t);
    const char *name = SymbLayer_get_name(layer);
    for (ZolvEnc_ptr e : encoders)
      if (BaseEnc_layer_occurs(BASE_ENC(e), name)) BaseEnc_remove_layer(BASE_ENC(e), name);
    if (BaseEnc_layer_occurs(BASE_ENC(bdd()), name)) BaseEnc_remove_layer(BASE_ENC(bdd()), name);
    BaseEnc_ptr be = BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(bdd())));
    if (BaseEnc_layer_occurs(be, name)) BaseEnc_remove_layer(be, name);
    SymbTable_remove_layer(table(), layer);
    ZolvEncEnv::TearDown();
  }
  node_ptr node(int k, node_ptr a, node_ptr b = nullptr) { return NodeMgr_find_node(nodes, k, a, b); }
  node_ptr abstract(node_ptr f) { return ZolvLtlSat_translator_smt_to_bool(env, t, f, nullptr); }
  // Whether the constraint's body admits the values of the variables.
  bool admits(node_ptr body, const std::vector<node_ptr> &vars, unsigned bits)
  {
    node_ptr e = body;
    for (size_t i = 0; i < vars.size(); ++i)
      e = ExprMgr_and(exprs, e, (bits >> i) & 1 ? vars[i] : ExprMgr_not(exprs, vars[i]));
    DDMgr_ptr dd = BddEnc_get_dd_manager(bdd());
    bdd_ptr b = BddEnc_expr_to_bdd(bdd(), e, nullptr);
    const bool r = b != bdd_false(dd);
    bdd_free(dd, b);
    return r;
  }
  // z3's word on whether the predicates can take the values together.
  std::string z3_consistent(const std::vector<node_ptr> &preds, unsigned bits)
  {
    node_ptr e = T();
    for (size_t i = 0; i < preds.size(); ++i)
      e = ExprMgr_and(exprs, e, (bits >> i) & 1 ? preds[i] : ExprMgr_not(exprs, preds[i]));
    return run_z3(script_of(encoder(), {e}, {"q"}) + "(assert q)\n(check-sat)\n");
  }
  // Every combination of the predicates' variables: admitted exactly when
  // expected (by hand) and, with z3, exactly when z3 finds it consistent.
  void check_table(const std::vector<node_ptr> &preds, const std::vector<bool> &expected)
  {
    std::vector<node_ptr> vars;
    for (node_ptr p : preds) vars.push_back(ZolvLtlSat_translator_get_var(env, t, p));
    node_ptr c = nullptr;
    ASSERT_FALSE(fails([&] { c = ZolvLtlSat_translator_get_allsat_expression(env, t, nullptr); })) << err();
    ASSERT_EQ(node_get_type(c), ::G) << print(c);
    const bool z3 = have_z3();
    for (unsigned bits = 0; bits < (1u << preds.size()); ++bits) {
      const bool got = admits(car(c), vars, bits);
      EXPECT_EQ(got, expected[bits]) << "combination " << bits << " of " << print(c);
      if (z3) {
        const std::string answer = z3_consistent(preds, bits);
        EXPECT_EQ(got ? "sat\n" : "unsat\n", answer) << "combination " << bits;
      }
    }
  }
  ZolvEnc_ptr enc = nullptr;
  SymbLayer_ptr layer = nullptr;
  ZolvLtlSat_translator_ptr t = nullptr;
};

// G (x < 5 -> F y): one variable for x < 5; y stays.
TEST_F(ZolvLtlSatTest, ComparisonOfRealsBecomesOneVariable)
{
  node_ptr p = parse("x < 5");
  node_ptr f = node(::G, node(IMPLIES, p, node(::F, var("y"))));
  node_ptr got = abstract(f);
  ASSERT_EQ(node_get_type(got), ::G);
  node_ptr imp = car(got);
  ASSERT_EQ(node_get_type(imp), IMPLIES);
  node_ptr a = car(imp);
  EXPECT_EQ(ZolvLtlSat_translator_get_pred(t, a), p);
  EXPECT_EQ(cdr(imp), node(::F, var("y")));
  EXPECT_TRUE(SymbTable_is_symbol_state_var(table(), a));
  EXPECT_EQ(print(a), "\"__x < 5__\"");
  // The same predicate in a second formula: the same variable.
  node_ptr again = abstract(node(::F, node(AND, p, var("y"))));
  EXPECT_EQ(car(car(again)), a);
  EXPECT_EQ(ZolvLtlSat_translator_get_var(env, t, p), a);
  EXPECT_EQ(ZolvLtlSat_translator_get_pred(t, var("y")), nullptr);
}

TEST_F(ZolvLtlSatTest, BooleanComparisonsAndOtherNodesStay)
{
  node_ptr f = node(::G, node(OR, parse("b1 = b2"), node(X, parse("b1 != y"))));
  EXPECT_EQ(print(abstract(f)), print(f));
  // Below a node the abstraction keeps (xor), nothing is abstracted.
  node_ptr x = node(XOR, parse("x < 5"), var("y"));
  EXPECT_EQ(abstract(x), x);
  EXPECT_EQ(abstract(nullptr), nullptr);
  EXPECT_EQ(ZolvLtlSat_translator_get_allsat_expression(env, t, nullptr), T());
}

// x < 5 and x > 7 share x: one group, three consistent combinations.
TEST_F(ZolvLtlSatTest, SharedVariableGivesOneGroup)
{
  // bits: bit 0 for x < 5, bit 1 for x > 7.
  check_table({parse("x < 5"), parse("x > 7")}, {true, true, true, false});
}

// Two groups over disjoint variables: the constraint is their conjunction.
TEST_F(ZolvLtlSatTest, DisjointGroupsAreConjoined)
{
  std::vector<bool> expected(16);
  for (unsigned bits = 0; bits < 16; ++bits) {
    const bool lt5 = bits & 1, gt7 = bits & 2, gt2 = bits & 4, lt1 = bits & 8;
    expected[bits] = !(lt5 && gt7) && !(gt2 && lt1);
  }
  check_table({parse("x < 5"), parse("x > 7"), parse("z > 2"), parse("z < 1")}, expected);
}

// Integers: z >= 2 and z <= 1 exclude each other and one always holds;
// z = 2 needs z >= 2.
TEST_F(ZolvLtlSatTest, IntegerGroup)
{
  std::vector<bool> expected(8);
  for (unsigned bits = 0; bits < 8; ++bits) {
    const bool ge2 = bits & 1, le1 = bits & 2, eq2 = bits & 4;
    expected[bits] = ge2 != le1 && (!eq2 || ge2);
  }
  check_table({parse("z >= 2"), parse("z <= 1"), parse("z = 2")}, expected);
}

// A long chain of X over a comparison is walked without recursion.
TEST_F(ZolvLtlSatTest, DeepFormula)
{
  node_ptr p = parse("x < 5");
  node_ptr f = p;
  for (int i = 0; i < 200000; ++i) f = node(X, f);
  node_ptr got = abstract(f);
  node_ptr n = got;
  int depth = 0;
  while (node_get_type(n) == X) {
    n = car(n);
    ++depth;
  }
  EXPECT_EQ(depth, 200000);
  EXPECT_EQ(ZolvLtlSat_translator_get_pred(t, n), p);
}

}  // namespace
}  // namespace qorvy_test

// The SMT property rewriter.
#include "addons/zolvane/bmc/ZolvPropRewriter.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/prop/PropDb.h"
#include "core/utils/Set.h"

namespace qorvy_test {
namespace {

class ZolvPropRewriterTest : public ZolvEncEnv {
 protected:
  void SetUp() override
  {
    ZolvEncEnv::SetUp();
    build("MODULE main\nVAR x : integer; b : boolean;\nIVAR inp : boolean;\n"
          "ASSIGN init(x) := 0; next(x) := inp ? x + 1 : x; init(b) := FALSE; next(b) := inp;\n");
    ASSERT_EQ(Cmd_CommandExecute(env, "build_flat_model"), 0) << err();
  }
  Prop_ptr add(const char *text, Prop_Type type)
  {
    PropDb_ptr db = PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB));
    const int i = PropDb_prop_parse_and_add(db, table(), text, type, nullptr);
    EXPECT_GE(i, 0) << text << err();
    return PropDb_get_prop_at_index(db, i);
  }
};

TEST_F(ZolvPropRewriterTest, PropertiesThatNeedNoRewritingComeBackAsCopies)
{
  ZolvEnc_ptr enc = encoder();
  const struct {
    const char *text;
    Prop_Type type;
  } rows[] = {{"AG x >= 0", Prop_Ctl}, {"x >= 0", Prop_Invar}, {"G (b -> F x > 2)", Prop_Ltl}};
  for (const auto &row : rows) {
    Prop_ptr p = add(row.text, row.type);
    Prop_Rewriter_ptr r = ZolvPropRewriter_create(env, p, WFF_REWRITE_METHOD_NEXT_STEP,
                                                  WFF_REWRITE_KIND_INPUTS_AND_NEXT, enc, nullptr);
    Prop_ptr q = Prop_Rewriter_rewrite(r);
    EXPECT_NE(q, p) << row.text;
    EXPECT_EQ(Prop_get_index(q), -1) << row.text;
    EXPECT_EQ(Prop_get_type(q), row.type) << row.text;
    EXPECT_EQ(Prop_get_expr_core(q), Prop_get_expr_core(p)) << row.text;
    EXPECT_EQ(Prop_Rewriter_get_monitor_layer(r), nullptr) << row.text;
    Prop_set_status(q, Prop_True);
    Prop_Rewriter_update_original_property(r);
    ZolvPropRewriter_destroy(r);
    EXPECT_EQ(Prop_get_status(p), Prop_True) << row.text;
  }
}

// An invariant over an input: a new invariant over monitors, whose layer
// both SMT encoders know while the rewriter lives, and no longer after.
TEST_F(ZolvPropRewriterTest, InputInvariantGetsMonitorsInBothEncoders)
{
  ZolvEnc_ptr enc = encoder();
  ZolvEnc_ptr second = encoder();
  Prop_ptr p = add("inp -> x >= 0", Prop_Invar);
  ASSERT_FALSE(fails([&] { (void)Prop_compute_ground_sexp_fsm(env, p); })) << err();
  Prop_Rewriter_ptr r = ZolvPropRewriter_create(env, p, WFF_REWRITE_METHOD_NEXT_STEP,
                                                WFF_REWRITE_KIND_INPUTS_AND_NEXT, enc, second);
  Prop_ptr q = nullptr;
  ASSERT_FALSE(fails([&] { q = Prop_Rewriter_rewrite(r); })) << err();
  EXPECT_EQ(Prop_get_index(q), -1);
  EXPECT_EQ(Prop_get_type(q), Prop_Invar);
  SymbLayer_ptr layer = Prop_Rewriter_get_monitor_layer(r);
  ASSERT_NE(layer, nullptr);
  const std::string name = SymbLayer_get_name(layer);
  EXPECT_TRUE(BaseEnc_layer_occurs(BASE_ENC(enc), name.c_str()));
  EXPECT_TRUE(BaseEnc_layer_occurs(BASE_ENC(second), name.c_str()));
  // The machine holds the monitors beside the model's variables, and the
  // rewritten formula reads no input.
  SexpFsm_ptr fsm = Prop_get_scalar_sexp_fsm(q);
  ASSERT_NE(fsm, nullptr);
  int monitors = 0;
  Set_t vars = SexpFsm_get_vars(fsm);
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr v = static_cast<node_ptr>(Set_GetMember(vars, it));
    if (SymbLayer_is_symbol_in_layer(layer, v)) ++monitors;
  }
  EXPECT_GE(monitors, 1);
  node_ptr f = Prop_get_flattened_expr(q, table());
  EXPECT_FALSE(Prop_needs_rewriting(table(), q));
  // Both encoders translate it.
  EXPECT_FALSE(fails([&] { (void)ZolvEnc_expr_to_term(enc, f); })) << err();
  EXPECT_FALSE(fails([&] { (void)ZolvEnc_expr_to_term(second, f); })) << err();
  Prop_Rewriter_update_original_property(r);
  ZolvPropRewriter_destroy(r);
  EXPECT_FALSE(BaseEnc_layer_occurs(BASE_ENC(enc), name.c_str()));
  EXPECT_FALSE(BaseEnc_layer_occurs(BASE_ENC(second), name.c_str()));
  EXPECT_FALSE(SymbTable_has_layer(table(), name.c_str()));
}

}  // namespace
}  // namespace qorvy_test

#include "addons/zolvane/bmc/ZolvBmc.h"
#include "core/cmd/cmd.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"

namespace qorvy_test {
namespace {

// One step of incremental falsification on the caller's encoder with an
// invariant over an input: its monitors reach that encoder (before, the
// rewritten property named variables the encoder did not know). The
// first step with a trace is the size een-sorensson reports.
TEST_F(ZolvPropRewriterTest, IncrementalStepOnTheCallersEncoderReadsMonitors)
{
  Zolvane_init_cmd(env);
  ASSERT_EQ(Cmd_CommandExecute(env, "zolv_encode_variables"), 0) << err();
  Prop_ptr p = add("inp -> x < 2", Prop_Invar);
  Prop_ptr twin = add("inp -> x < 2", Prop_Invar);
  ASSERT_EQ(Cmd_CommandExecute(env, ("zolv_check_invar_bmc -a een-sorensson -k 6 -n " +
                                     std::to_string(Prop_get_index(twin))).c_str()),
            0)
      << err();
  ASSERT_EQ(Prop_get_status(twin), Prop_False) << FrameworkEnv::read_file(output);
  const std::string out = FrameworkEnv::read_file(output);
  ZolvEnc_ptr enc = encoder();
  int found = -1;
  for (int i = 0; i <= 6 && found < 0; ++i) {
    Trace_ptr t = nullptr;
    ASSERT_FALSE(fails([&] { t = ZolvBmc_SolveInvar_falsification_incremental_step(env, enc, p, i); }))
        << "step " << i << ": " << err();
    if (t != nullptr) {
      found = i;
      EXPECT_EQ((int)Trace_get_length(t), i);
      Trace_destroy(t);
    }
  }
  EXPECT_GE(found, 1);
  Trace_ptr shown = TraceMgr_get_trace_at_index(TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR)),
                                                Prop_get_trace(twin) - 1);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ((int)Trace_get_length(shown), found) << out;
  Zolvane_quit(env);
}

}  // namespace
}  // namespace qorvy_test
