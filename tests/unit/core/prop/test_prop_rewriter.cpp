// The property rewriter on a built model: what is copied and what gets
// monitors, the layer's class and lifetime, the monitors' initial value,
// the LTL-to-invariant mode and destroying before updating.
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "../wff/expr_env.h"
#include "core/compile/FlatHierarchy.h"
#include "core/fsm/compileBuild.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/ltl/ltl.h"
#include "core/prop/Prop.h"
#include "core/prop/PropRewriter.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/ErrorMgr.h"
#include "shell/compile/compileCmd.h"
#include "shell/parser/parserCmd.h"

namespace qorvy_test {
namespace {

// s follows the input i one step later.
const char *const kModel =
    "MODULE main\n"
    "IVAR i : boolean;\n"
    "VAR s : boolean; t : boolean;\n"
    "ASSIGN init(s) := FALSE; next(s) := i; init(t) := FALSE; next(t) := !t;\n";

// Each test gets a model that is read, flattened, encoded and built. Properties made by parse
// belong to the fixture, while a rewriter belongs to the test, which must call update on it before
// destroy.
class PropRewriterTest : public ExprEnv {
 protected:
  void SetUp() override
  {
    ExprEnv::SetUp();
    // The commands must be registered before SetUp can execute them by name below.
    Parser_Cmd_init(env);
    Compile_init_cmd(env);
    char tmpl[] = "/tmp/qorvy-rewriter-XXXXXX";
    // The call replaces the X characters in the array itself and creates the file, so test
    // processes running at once do not share a model file. The descriptor is closed because the
    // file is reopened by name.
    const int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    close(fd);
    path = tmpl;
    FILE *f = std::fopen(path.c_str(), "w");
    std::fputs(kModel, f);
    std::fclose(f);
    // The steps build on each other: flattening needs the parsed model, encoding needs the flat
    // variables, and building the machines needs the encoding.
    ASSERT_EQ(Cmd_CommandExecute(env, ("read_model -i " + path).c_str()), 0) << err();
    ASSERT_EQ(Cmd_CommandExecute(env, "flatten_hierarchy"), 0) << err();
    ASSERT_EQ(Cmd_CommandExecute(env, "encode_variables"), 0) << err();
    // Building may raise an error, which the protection turns into a false result that the
    // assertion can report.
    ASSERT_TRUE(ErrorMgr_protect(errmgr(), [&] { Compile_build_model(env, -1); })) << err();
    enc = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
  }
  void TearDown() override
  {
    // The properties go first, while the environment they were created in still exists.
    for (Prop_ptr p : props) Prop_destroy(p);
    std::remove(path.c_str());
    ExprEnv::TearDown();
  }
  ErrorMgr_ptr errmgr() { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }
  Prop_ptr parse(const char *text, Prop_Type type)
  {
    Prop_ptr p = Prop_create_from_string(env, text, type);
    EXPECT_NE(p, nullptr) << text << err();
    Prop_set_status(p, Prop_Unchecked);
    // The position in props serves as index, so an original has an index of 0 or more and differs
    // from a rewritten property, which has -1.
    Prop_set_index(p, static_cast<int>(props.size()));
    props.push_back(p);
    return p;
  }
  // The defaults suit the tests that need only the decision diagram machine; tests that inspect
  // variables or initial values ask for the SEXP machine too.
  Prop_Rewriter_ptr rewriter(Prop_ptr p, WffRewriteMethod method = WFF_REWRITE_METHOD_NEXT_STEP,
                             WffRewriteKind kind = WFF_REWRITE_KIND_INPUTS_AND_NEXT, int mask = FSM_TYPE_BDD)
  {
    return Prop_Rewriter_create(env, p, method, kind, mask, enc);
  }
  std::string text(node_ptr n)
  {
    // The printed string is allocated for the caller, so it is copied and then freed.
    char *s = sprint_node(MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), n);
    std::string r = s;
    free(s);
    return r;
  }
  // Asks by name, because a layer pointer cannot be used once the rewriter has removed the layer.
  bool has_layer(const std::string &name) { return SymbTable_has_layer(table(), name.c_str()); }

  std::string path;
  std::vector<Prop_ptr> props;
  BddEnc_ptr enc = nullptr;
};

TEST_F(PropRewriterTest, PropertiesWithoutInputsOrNextAreCopied)
{
  // None of these mentions the input i or next(). The X in the LTL formula does not count as next,
  // so that property is copied too.
  struct Case {
    const char *text;
    Prop_Type type;
  } cases[] = {{"AG s", Prop_Ctl}, {"s | t", Prop_Invar}, {"G (s -> X t)", Prop_Ltl}, {"MIN [ s , t ]", Prop_Compute}};
  for (const Case &c : cases) {
    Prop_ptr p = parse(c.text, c.type);
    Prop_Rewriter_ptr r = rewriter(p);
    Prop_ptr q = Prop_Rewriter_rewrite(r);
    EXPECT_NE(q, p) << c.text;
    EXPECT_EQ(Prop_get_index(q), -1) << c.text;
    EXPECT_EQ(Prop_get_type(q), c.type) << c.text;
    // The copy is a new property but shares the expression node of the original. With no monitor
    // needed, no layer is created either.
    EXPECT_EQ(Prop_get_expr(q), Prop_get_expr(p)) << c.text;
    EXPECT_NE(Prop_get_bdd_fsm(q), nullptr) << c.text;
    EXPECT_EQ(Prop_Rewriter_get_monitor_layer(r), nullptr) << c.text;
    // The result is set by hand in place of a model checking run, to show that the update carries
    // status and trace 3 back to p.
    Prop_set_status(q, Prop_True);
    Prop_set_trace(q, 3);
    Prop_Rewriter_update_original_property(r);
    Prop_Rewriter_destroy(r);
    EXPECT_EQ(Prop_get_status(p), Prop_True) << c.text;
    EXPECT_EQ(Prop_get_trace(p), 3) << c.text;
  }
}

TEST_F(PropRewriterTest, AnInvariantOverInputsGetsAMonitorLayerThatDestroyingRemoves)
{
  // The model assigns next(s) := i, so this invariant holds on every transition, which the
  // reachability check below relies on.
  Prop_ptr p = parse("next(s) = i", Prop_Invar);
  ASSERT_TRUE(Prop_needs_rewriting(table(), p));
  // Both kinds of machine are requested: the SEXP one shows the monitor's initial value, the BDD
  // one its value in the reachable states.
  Prop_Rewriter_ptr r = rewriter(p, WFF_REWRITE_METHOD_NEXT_STEP, WFF_REWRITE_KIND_INPUTS_AND_NEXT,
                                 FSM_TYPE_BDD | FSM_TYPE_SEXP);
  Prop_ptr q = Prop_Rewriter_rewrite(r);
  EXPECT_EQ(Prop_get_type(q), Prop_Invar);
  // The rewritten formula is over a state variable alone, so rewriting it again is not needed.
  EXPECT_FALSE(Prop_needs_rewriting(table(), q));
  SymbLayer_ptr layer = Prop_Rewriter_get_monitor_layer(r);
  ASSERT_NE(layer, nullptr);
  // Copied into a string because the name is still needed after the layer is gone.
  const std::string name = SymbLayer_get_name(layer);
  EXPECT_TRUE(SymbTable_is_layer_in_class(table(), name.c_str(), ARTIFACTS_LAYERS_CLASS));
  EXPECT_TRUE(BaseEnc_layer_occurs(BASE_ENC(enc), name.c_str()));
  // The monitor is the formula: a Boolean state variable of the layer,
  // initially true (method 1), in the rewritten machine's variables.
  node_ptr m = Prop_get_expr(q);
  EXPECT_TRUE(SymbLayer_is_symbol_in_layer(layer, m)) << text(m);
  EXPECT_TRUE(SymbTable_is_symbol_state_var(table(), m));
  SexpFsm_ptr scalar = Prop_get_scalar_sexp_fsm(q);
  ASSERT_NE(scalar, nullptr);
  EXPECT_TRUE(Set_IsMember(SexpFsm_get_vars(scalar), reinterpret_cast<Set_Element_t>(m)));
  // An initial constraint equal to the variable itself means that it starts true.
  EXPECT_EQ(text(SexpFsm_get_var_init(scalar, m)), text(m));
  // The model's invariant holds: every reachable state of the product has m.
  BddFsm_ptr fsm = Prop_get_bdd_fsm(q);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  bdd_ptr reach = BddFsm_get_reachable_states(fsm);
  bdd_ptr mb = BddEnc_expr_to_bdd(enc, m, nullptr);
  // Entailment says that each state in reach satisfies m, so a single reachable state with m false
  // would fail the test.
  EXPECT_TRUE(bdd_entailed(dd, reach, mb));
  // The diagrams depend on the monitor's variable, so they are released before the rewriter takes
  // its layer out of the encoding.
  bdd_free(dd, mb);
  bdd_free(dd, reach);
  Prop_Rewriter_update_original_property(r);
  Prop_Rewriter_destroy(r);
  // Destroying undoes the rewriting in three places: the layer leaves the symbol table and the
  // encoder, and the monitor is no longer declared.
  EXPECT_FALSE(has_layer(name));
  EXPECT_FALSE(BaseEnc_layer_occurs(BASE_ENC(enc), name.c_str()));
  EXPECT_FALSE(SymbTable_is_symbol_declared(table(), m));
}

TEST_F(PropRewriterTest, VisibleMonitorsStartingFalse)
{
  Prop_ptr p = parse("G (i -> X s)", Prop_Ltl);
  Prop_Rewriter_ptr r = rewriter(p, WFF_REWRITE_METHOD_NEXT_STEP, WFF_REWRITE_KIND_INPUTS_AND_NEXT,
                                 FSM_TYPE_BDD | FSM_TYPE_SEXP);
  // Both settings are made before the rewriting, which is when the monitor and its layer are
  // created. Visibility puts the layer into the model's class instead of the artifacts class.
  Prop_Rewriter_make_monitor_vars_visible(r);
  Prop_Rewriter_initialize_monitor_vars_to_false(r);
  Prop_ptr q = nullptr;
  ASSERT_TRUE(ErrorMgr_protect(errmgr(), [&] { q = Prop_Rewriter_rewrite(r); })) << err();
  SymbLayer_ptr layer = Prop_Rewriter_get_monitor_layer(r);
  ASSERT_NE(layer, nullptr);
  const std::string name = SymbLayer_get_name(layer);
  EXPECT_TRUE(SymbTable_is_layer_in_class(table(), name.c_str(), "Model Class"));
  // The class may not exist when no layer was put into it, so its existence is asked first.
  EXPECT_TRUE(!SymbTable_layer_class_exists(table(), ARTIFACTS_LAYERS_CLASS) ||
              !SymbTable_is_layer_in_class(table(), name.c_str(), ARTIFACTS_LAYERS_CLASS));
  // G (X m -> X s): the monitor stands for i one step later.
  EXPECT_EQ(Prop_get_type(q), Prop_Ltl);
  SexpFsm_ptr scalar = Prop_get_scalar_sexp_fsm(q);
  ASSERT_NE(scalar, nullptr);
  // Guards against an empty pass: without it the loop would succeed even if it met no variable of
  // the layer.
  bool seen = false;
  for (Set_Iterator_t it = Set_GetFirstIter(SexpFsm_get_vars(scalar)); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr v = static_cast<node_ptr>(Set_GetMember(SexpFsm_get_vars(scalar), it));
    // Skips the model's own variables, whose initial values come from the model.
    if (!SymbLayer_is_symbol_in_layer(layer, v)) continue;
    seen = true;
    // The negated variable as initial constraint means that the monitor starts false, the opposite
    // of the default seen in the previous test.
    EXPECT_EQ(text(SexpFsm_get_var_init(scalar, v)), "!" + text(v));
  }
  EXPECT_TRUE(seen);
  Prop_Rewriter_update_original_property(r);
  Prop_Rewriter_destroy(r);
  EXPECT_FALSE(has_layer(name));
}

TEST_F(PropRewriterTest, LtlOfAnInvariantShapeBecomesAnInvariant)
{
  // G (s | t) has a body without temporal operators and becomes an invariant. G F s has F under
  // its G, and F s has no G at all, so both stay LTL.
  struct Case {
    const char *text;
    Prop_Type type;
  } cases[] = {{"G (s | t)", Prop_Invar}, {"G F s", Prop_Ltl}, {"F s", Prop_Ltl}};
  for (const Case &c : cases) {
    Prop_ptr p = parse(c.text, Prop_Ltl);
    Prop_Rewriter_ptr r = rewriter(p, WFF_REWRITE_METHOD_NEXT_STEP, WFF_REWRITE_KIND_LTL_TO_INVAR);
    Prop_ptr q = Prop_Rewriter_rewrite(r);
    EXPECT_EQ(Prop_get_type(q), c.type) << c.text;
    EXPECT_EQ(Prop_get_index(q), -1) << c.text;
    Prop_Rewriter_update_original_property(r);
    Prop_Rewriter_destroy(r);
  }
}

TEST_F(PropRewriterTest, ThePropertyGetsTheMachinesOfTheMask)
{
  Prop_ptr p = parse("next(s) = i", Prop_Invar);
  EXPECT_EQ(Prop_get_bdd_fsm(p), nullptr);
  Prop_Rewriter_ptr r = rewriter(p, WFF_REWRITE_METHOD_NEXT_STEP, WFF_REWRITE_KIND_INPUTS_AND_NEXT, FSM_TYPE_BDD);
  // The machines are attached when the rewriter is created; no rewriting has happened yet. The
  // mask names only BDD, yet the scalar SEXP machine is there too, while the BE one stays null.
  EXPECT_NE(Prop_get_bdd_fsm(p), nullptr);
  EXPECT_NE(Prop_get_scalar_sexp_fsm(p), nullptr);
  EXPECT_EQ(Prop_get_be_fsm(p), nullptr);
  EXPECT_EQ(Prop_Rewriter_get_original_property(r), p);
  Prop_Rewriter_update_original_property(r);
  Prop_Rewriter_destroy(r);
}

// Free machines: every model variable in the machine's hierarchy and none
// of the model's constraints, so BDD LTL checking sees the formula alone.
// The verdicts are those of free Boolean s and t (the model itself would
// make the first three true).
TEST_F(PropRewriterTest, FreeMachinesKeepEveryVariableAndNoConstraint)
{
  // Example: the model starts t false and flips it at each step, but a free t may start true,
  // which refutes !t, or stay true for two steps, which refutes G (t -> X !t). The formulas that
  // hold are true of any path.
  struct Case {
    const char *text;
    bool holds;
  } cases[] = {{"G !s", false},           {"!t", false},          {"G (t -> X !t)", false},
               {"G (s | !s)", true},      {"(s & X s) -> X s", true}, {"!(s & X !s & X X s)", false},
               {"G F s -> F s", true},    {"F G (s & !t)", false}};
  for (const Case &c : cases) {
    Prop_ptr p = parse(c.text, Prop_Ltl);
    // Must come before the check, so that the check runs on the free machines and not on the
    // model's.
    Prop_take_free_fsms(env, p, true);
    // No formula here uses both s and t except the last, so this shows that a variable is kept
    // even when the property does not mention it.
    Set_t vars = FlatHierarchy_get_vars(SexpFsm_get_hierarchy(Prop_get_scalar_sexp_fsm(p)));
    for (const char *v : {"s", "t"})
      EXPECT_TRUE(Set_IsMember(vars, reinterpret_cast<Set_Element_t>(var(v)))) << c.text << " " << v;
    ASSERT_TRUE(ErrorMgr_protect(errmgr(), [&] { Ltl_CheckLtlSpec(env, p); })) << c.text << err();
    EXPECT_EQ(Prop_get_status(p), c.holds ? Prop_True : Prop_False) << c.text;
  }
}

using PropRewriterDeathTest = PropRewriterTest;

// The rewriter and the exit live in a child process, so the parent only compares the exit code, 4,
// and then finds its own property still unchecked.
TEST_F(PropRewriterDeathTest, DestroyingBeforeUpdatingStops)
{
  Prop_ptr p = parse("next(s) = i", Prop_Invar);
  EXPECT_EXIT(
      {
        Prop_Rewriter_ptr r = rewriter(p);
        Prop_Rewriter_rewrite(r);
        Prop_Rewriter_destroy(r);
      },
      ::testing::ExitedWithCode(4), "");
  // The message went to the error stream of the child; here it is enough
  // that the parent's property is untouched.
  EXPECT_EQ(Prop_get_status(p), Prop_Unchecked);
}

}  // namespace
}  // namespace qorvy_test
