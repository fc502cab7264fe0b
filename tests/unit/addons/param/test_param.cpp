// The regions of parameter synthesis against enumeration: for every
// valuation of the frozen Boolean parameters the BDD checker decides the
// property with the parameters fixed (as the premise of an implication),
// and the region must hold exactly for the valuations where the property
// does (bounded method: at least exclude every valuation with a
// counterexample within the bound, which on these small models is every
// violating one).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "../zolvane/enc/zolv_enc_env.h"
#include "addons/aig/aig.h"
#include "addons/ic3/ic3.h"
#include "addons/param/param.h"
#include "addons/zolvane/zolvane.h"
#include "core/cmd/cmd.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/prop/PropDb.h"
#include "core/utils/NodeList.h"
#include "shell/ltl/ltlCmd.h"
#include "shell/mc/mcCmd.h"

namespace qorvy_test {
namespace {

const char *const kModel =
    "MODULE main\n"
    "FROZENVAR p : boolean; q : boolean; r : boolean;\n"
    "VAR x : 0..3;\n"
    "ASSIGN init(x) := 0; next(x) := case x < 3 : x + 1; TRUE : x; esac;\n";

class ParamRegion : public ZolvEncEnv {
 protected:
  void SetUp() override
  {
    ZolvEncEnv::SetUp();
    Mc_Init(env);
    Ltl_Init(env);
    Zolvane_init_cmd(env);
    Aig_init(env);
    Ic3_init(env);
    build(kModel);
    ASSERT_EQ(Cmd_CommandExecute(env, "go"), 0) << err();
    ASSERT_EQ(Cmd_CommandExecute(env, "build_boolean_model"), 0) << err();
    ASSERT_EQ(Cmd_CommandExecute(env, "go_zolv"), 0) << err();
    params = NodeList_create();
    for (const char *n : {"p", "q", "r"}) NodeList_append(params, var(n));
  }
  void TearDown() override
  {
    NodeList_destroy(params);
    Ic3_quit(env);
    Aig_quit(env);
    Zolvane_quit(env);
    ZolvEncEnv::TearDown();
  }
  PropDb_ptr db() { return PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB)); }
  Prop_ptr add(const std::string &text, Prop_Type t)
  {
    const int i = PropDb_prop_parse_and_add(db(), table(), text.c_str(), t, nullptr);
    EXPECT_GE(i, 0) << text << err();
    return i < 0 ? nullptr : PropDb_get_prop_at_index(db(), i);
  }
  // The BDD verdict of the property with the parameters fixed to v.
  bool holds_under(const std::string &phi, Prop_Type t, unsigned v)
  {
    std::string pre;
    const char *names[] = {"p", "q", "r"};
    for (int k = 0; k < 3; ++k) pre += std::string(k ? " & " : "") + names[k] + ((v >> k) & 1 ? " = TRUE" : " = FALSE");
    Prop_ptr p = add("(" + pre + ") -> (" + phi + ")", t);
    const std::string cmd = (t == Prop_Invar ? "check_invar -n " : "check_ltlspec -n ") + std::to_string(Prop_get_index(p));
    EXPECT_EQ(Cmd_CommandExecute(env, cmd.c_str()), 0) << err();
    return Prop_get_status(p) == Prop_True;
  }
  // The region's value under v (the test's own evaluator).
  bool eval(node_ptr e, unsigned v)
  {
    const int t = node_get_type(e);
    if (t == TRUE) return true;
    if (t == FALSE) return false;
    if (t == NUMBER) return node_get_int(e) != 0;
    if (t == NOT) return !eval(car(e), v);
    if (t == AND) return eval(car(e), v) && eval(cdr(e), v);
    if (t == OR) return eval(car(e), v) || eval(cdr(e), v);
    if (t == IMPLIES) return !eval(car(e), v) || eval(cdr(e), v);
    if (t == IFF) return eval(car(e), v) == eval(cdr(e), v);
    if (t == EQUAL) return eval(car(e), v) == eval(cdr(e), v);
    if (e == var("p")) return v & 1;
    if (e == var("q")) return v & 2;
    if (e == var("r")) return v & 4;
    ADD_FAILURE() << "unexpected node type " << t << " in a region";
    return false;
  }
  void expect_region(const std::string &phi, Prop_Type t, int method)
  {
    Prop_ptr p = add(phi, t);
    ASSERT_NE(p, nullptr);
    ParamMethod m{method, true, true, true};
    node_ptr region = Param_compute_region(env, p, params, m, 0);
    ASSERT_NE(region, nullptr) << phi << "\n" << err();
    for (unsigned v = 0; v < 8; ++v)
      EXPECT_EQ(eval(region, v), holds_under(phi, t, v)) << phi << " method " << method << " valuation " << v;
  }
  NodeList_ptr params = nullptr;
};

// Monotone properties (parameters only positive): the assumption the
// callers make holds, so the regions are exact.
const char *const kInvariants[] = {
    "x = 3 -> (p | q)",   // the cube p = q = false is bad
    "TRUE",                // holds for every valuation
    "x != 2",              // fails for every valuation
    "x = 2 -> p",
    "(x = 1 -> (p | r)) & (x = 3 -> q)",
    "x < 3 | (p & q) | r",
};

TEST_F(ParamRegion, InvariantsByAigLibrary)
{
  for (const char *phi : kInvariants) expect_region(phi, Prop_Invar, 0);
}

TEST_F(ParamRegion, InvariantsBySmtIc3)
{
  for (const char *phi : kInvariants) expect_region(phi, Prop_Invar, 1);
}

const char *const kLtl[] = {
    "G (x = 3 -> (p | q))",
    "G TRUE",
    "G x < 2",
    "F (x = 3) & G (x = 1 -> r)",
    "G F (x = 3 & (p | (q & r)))",
};

TEST_F(ParamRegion, LtlByBoundedEnumeration)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  set_bmc_pb_length(opts, 10);
  for (const char *phi : kLtl) expect_region(phi, Prop_Ltl, 2);
  // Without traces the violating valuations are still excluded.
  ASSERT_TRUE(unset_counter_examples(opts));
  for (const char *phi : kLtl) expect_region(phi, Prop_Ltl, 2);
}

// A bound too short for any counterexample of these properties: the
// k-liveness completion must find every violating valuation itself, with
// and without traces of the bounded search.
TEST_F(ParamRegion, LtlCompletedByKLiveness)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  set_bmc_pb_length(opts, 1);
  for (const char *phi : kLtl) expect_region(phi, Prop_Ltl, 3);
  ASSERT_TRUE(unset_counter_examples(opts));
  set_bmc_pb_length(opts, 0);
  for (const char *phi : kLtl) expect_region(phi, Prop_Ltl, 3);
}

TEST_F(ParamRegion, BoundZeroRunsNoBound)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  set_bmc_pb_length(opts, 0);
  Prop_ptr p = add("G x < 2", Prop_Ltl);
  node_ptr region = Param_compute_region(env, p, params, ParamMethod{2, true, true, true}, 0);
  ASSERT_NE(region, nullptr);
  for (unsigned v = 0; v < 8; ++v) EXPECT_TRUE(eval(region, v));
}

TEST_F(ParamRegion, MethodsThatDoNotApply)
{
  struct {
    const char *phi;
    Prop_Type type;
    int method;
  } rows[] = {{"G x < 2", Prop_Ltl, 0}, {"G x < 2", Prop_Ltl, 1}, {"x < 2", Prop_Invar, 2}, {"x < 2", Prop_Invar, 3},
              {"x < 2", Prop_Invar, 7}};
  for (const auto &row : rows) {
    Prop_ptr p = add(row.phi, row.type);
    EXPECT_EQ(Param_compute_region(env, p, params, ParamMethod{row.method, true, true, true}, 0), nullptr);
    EXPECT_NE(err().find("does not apply to"), std::string::npos) << row.phi << " " << row.method;
  }
}

TEST_F(ParamRegion, SmtCardinalityBoundRefused)
{
  Prop_ptr p = add("x = 3 -> p", Prop_Invar);
  EXPECT_EQ(Param_compute_region(env, p, params, ParamMethod{1, true, true, true}, 2), nullptr);
  EXPECT_NE(err().find("Cardinality bound not yet supported"), std::string::npos) << err();
}

}  // namespace
}  // namespace qorvy_test
