// Rewriting of properties over inputs and next: monitors of invariants and
// LTL formulas by both methods with their constraints, copies of formulas
// that need nothing, invariant-shaped LTL turned into invariants with the
// antecedent moved into the model, the error on CTL operators, and fresh
// monitor names on every rewrite.
#include <gtest/gtest.h>

#include <string>

#include "core/compile/FlatHierarchy.h"
#include "core/compile/wffRewrite.h"
#include "unit/core/enc/enc_env.h"

namespace qorvy_test {
namespace {

// Builds a small model with a separate layer for monitors, runs the property rewriter on one
// formula at a time, and checks the returned formula together with the constraints left in a flat
// hierarchy. State variables x, y, a and b and the input i live in the model layer, while monitors
// must land in the other layer, so the two can be told apart. The rewrite() helper turns the
// returned pair into a plain result. Constraints accumulate in the shared hierarchy across calls
// within a test, so later expectations depend on the order of the rewrites before them.
class Rewrite : public EncEnv {
 protected:
  void SetUp() override
  {
    EncEnv::SetUp();
    model = layer("model");
    monitors = layer("monitors");
    // Every declaration owns its type.
    auto small = [&] { return enum_type(list({num(0), num(1), num(2)})); };
    x = var("x");
    // small() is called anew for x and for i, so each declaration gets its own type object with
    // the values 0, 1 and 2.
    SymbLayer_declare_state_var(model, x, small());
    i = var("i");
    SymbLayer_declare_input_var(model, i, small());
    y = var("y");
    a = var("a");
    b = var("b");
    for (node_ptr v : {y, a, b}) SymbLayer_declare_state_var(model, v, bool_type());
    fh = FlatHierarchy_create(st);
  }
  void TearDown() override
  {
    // The hierarchy was created from the symbol table of the base environment, so it goes before
    // that environment is torn down.
    FlatHierarchy_destroy(fh);
    EncEnv::TearDown();
  }

  struct Result {
    node_ptr formula = nullptr;
    int type = 0;
  };

  // Runs the rewriter under error protection, so a raised error becomes a test failure with its
  // message instead of ending the run. In that case the result keeps its defaults, a null formula
  // and type 0, and the caller carries on with them.
  Result rewrite(WffRewriteMethod method, WffRewriteKind kind, node_ptr f, int type)
  {
    Result r;
    if (!ErrorMgr_protect(fw.errmgr(), [&] {
          Pair_ptr p = Wff_Rewrite_rewrite_formula(env, method, kind, monitors, fh, f, static_cast<short>(type));
          // Both halves are read out before the pair is destroyed; the formula is a node and
          // outlives the pair.
          r.formula = static_cast<node_ptr>(Pair_get_first(p));
          r.type = NODE_TO_INT(static_cast<node_ptr>(Pair_get_second(p)));
          Pair_destroy(p);
        }))
      ADD_FAILURE() << err();
    return r;
  }

  // Searching backwards from position 0 can match at the start alone, which makes this a prefix
  // test. The rest of the name is left open because it differs from one monitor to the next.
  static bool is_monitor(const std::string &s) { return s.rfind("__WFF_MONITOR_", 0) == 0; }

  SymbLayer_ptr model = nullptr, monitors = nullptr;
  node_ptr x = nullptr, i = nullptr, y = nullptr, a = nullptr, b = nullptr;
  FlatHierarchy_ptr fh = nullptr;
};

TEST_F(Rewrite, InvariantOverAnInputSameStep)
{
  Result r = rewrite(WFF_REWRITE_METHOD_SAME_STEP, WFF_REWRITE_KIND_INPUTS_AND_NEXT, node(EQUAL, x, i), INVARSPEC);
  EXPECT_EQ(r.type, INVARSPEC);
  const std::string m = show(r.formula);
  ASSERT_TRUE(is_monitor(m)) << m;
  // The monitor must be a real state variable in the layer that was passed in, and the hierarchy
  // must list it among its variables, or the model built from that hierarchy would lack it.
  EXPECT_TRUE(SymbLayer_is_symbol_in_layer(monitors, r.formula));
  EXPECT_TRUE(SymbTable_is_symbol_state_var(st, r.formula));
  EXPECT_TRUE(Set_IsMember(FlatHierarchy_get_vars(fh), r.formula));
  // The monitor equals x = i within the same transition: with x = 1 and i = 2 it is false in the
  // state where that input is read. Being tied to the current step, it needs no initial value,
  // hence the null init.
  EXPECT_EQ(show(FlatHierarchy_get_trans(fh)), "(" + m + " <-> x = i)");
  EXPECT_EQ(FlatHierarchy_get_init(fh), nullptr);
}

TEST_F(Rewrite, InvariantOverAnInputNextStep)
{
  Result r = rewrite(WFF_REWRITE_METHOD_NEXT_STEP, WFF_REWRITE_KIND_INPUTS_AND_NEXT, node(EQUAL, x, i), INVARSPEC);
  EXPECT_EQ(r.type, INVARSPEC);
  const std::string m = show(r.formula);
  ASSERT_TRUE(is_monitor(m)) << m;
  // Here the monitor holds the value from the previous transition, and the first state has no
  // previous one. It therefore starts true, so that the invariant is not violated before any input
  // has been read.
  EXPECT_EQ(show(FlatHierarchy_get_init(fh)), m);
  // With x = 1 and i = 2 on a transition, the monitor is false in the state that follows.
  EXPECT_EQ(show(FlatHierarchy_get_trans(fh)), "(next(" + m + ") <-> x = i)");
}

TEST_F(Rewrite, LtlOverNextGetsAMonitorUnderG)
{
  // The subformula under G is propositional apart from next(a), so all of it is replaced by one
  // monitor while G stays in place.
  node_ptr f = node(G, node(IMPLIES, y, node(NEXT, a)));
  Result same = rewrite(WFF_REWRITE_METHOD_SAME_STEP, WFF_REWRITE_KIND_INPUTS_AND_NEXT, f, LTLSPEC);
  ASSERT_EQ(node_get_type(same.formula), G);
  const std::string m1 = show(car(same.formula));
  EXPECT_TRUE(is_monitor(m1)) << m1;
  EXPECT_EQ(show(FlatHierarchy_get_trans(fh)), "(" + m1 + " <-> (y -> next(a)))");

  Result next = rewrite(WFF_REWRITE_METHOD_NEXT_STEP, WFF_REWRITE_KIND_INPUTS_AND_NEXT, f, LTLSPEC);
  ASSERT_EQ(node_get_type(next.formula), G);
  // The delayed monitor reports a step late, so X skips its initial value and G X m covers the
  // same transitions as G over the original body.
  ASSERT_EQ(node_get_type(car(next.formula)), X);
  const std::string m2 = show(car(car(next.formula)));
  EXPECT_TRUE(is_monitor(m2)) << m2;
  EXPECT_NE(m1, m2) << "every rewrite takes a fresh monitor";
}

TEST_F(Rewrite, FormulasOverStatesAreCopied)
{
  node_ptr f = node(G, node(::F, node(AND, a, b)));
  Result r = rewrite(WFF_REWRITE_METHOD_SAME_STEP, WFF_REWRITE_KIND_INPUTS_AND_NEXT, f, LTLSPEC);
  EXPECT_EQ(r.type, LTLSPEC);
  // The top node is new, yet its child is the very same node as in the input, as the pointer
  // comparison below shows. The copy is one level deep.
  EXPECT_NE(r.formula, f) << "a fresh copy";
  EXPECT_EQ(node_get_type(r.formula), G);
  EXPECT_EQ(car(r.formula), car(f));
  EXPECT_EQ(SymbLayer_get_vars_num(monitors), 0);
  EXPECT_EQ(FlatHierarchy_get_trans(fh), nullptr);
}

TEST_F(Rewrite, InvariantShapedLtlBecomesAnInvariant)
{
  Result g = rewrite(WFF_REWRITE_METHOD_SAME_STEP, WFF_REWRITE_KIND_LTL_TO_INVAR, node(G, node(AND, a, b)), LTLSPEC);
  // G over a propositional body says the same as an invariant, so the type changes and the G is
  // dropped.
  EXPECT_EQ(g.type, INVARSPEC);
  EXPECT_EQ(show(g.formula), "(a & b)");

  Result init = rewrite(WFF_REWRITE_METHOD_SAME_STEP, WFF_REWRITE_KIND_LTL_TO_INVAR, node(IMPLIES, a, node(G, b)),
                        LTLSPEC);
  EXPECT_EQ(init.type, INVARSPEC);
  EXPECT_EQ(init.formula, b);
  // An antecedent outside G speaks about the first state, so a is moved into the initial condition
  // and b remains as the property.
  EXPECT_EQ(FlatHierarchy_get_init(fh), a);

  Result gg = rewrite(WFF_REWRITE_METHOD_SAME_STEP, WFF_REWRITE_KIND_LTL_TO_INVAR,
                      node(IMPLIES, node(G, y), node(G, a)), LTLSPEC);
  EXPECT_EQ(gg.type, INVARSPEC);
  EXPECT_EQ(gg.formula, a);
  // An antecedent under G restricts all states, and y reads state variables alone, so it fits in
  // the state invariant. The transition relation must stay empty or trivially true.
  EXPECT_EQ(FlatHierarchy_get_invar(fh), y);
  EXPECT_TRUE(FlatHierarchy_get_trans(fh) == nullptr || FlatHierarchy_get_trans(fh) == T())
      << show(FlatHierarchy_get_trans(fh));
  // An antecedent over an input constrains the transitions instead.
  node_ptr over_input = node(EQUAL, x, i);
  (void)rewrite(WFF_REWRITE_METHOD_SAME_STEP, WFF_REWRITE_KIND_LTL_TO_INVAR, node(IMPLIES, node(G, over_input), node(G, b)),
                LTLSPEC);
  EXPECT_EQ(show(FlatHierarchy_get_trans(fh)), "x = i");
  // The invariant from the previous rewrite is still there, since this rewrite added to the
  // transitions and left the other parts of the hierarchy alone.
  EXPECT_EQ(FlatHierarchy_get_invar(fh), y);

  Result f = rewrite(WFF_REWRITE_METHOD_SAME_STEP, WFF_REWRITE_KIND_LTL_TO_INVAR, node(::F, a), LTLSPEC);
  // F a has no invariant shape, so the LTL type and the operator are kept.
  EXPECT_EQ(f.type, LTLSPEC);
  EXPECT_EQ(node_get_type(f.formula), ::F);
  // A CTL property is copied under this kind.
  Result ctl = rewrite(WFF_REWRITE_METHOD_SAME_STEP, WFF_REWRITE_KIND_LTL_TO_INVAR, node(AG, over_input), SPEC);
  EXPECT_EQ(ctl.type, SPEC);
  EXPECT_EQ(node_get_type(ctl.formula), AG);
}

TEST_F(Rewrite, InitialValueNegationAndFirstStepAntecedents)
{
  // The generic entry point takes two more flags, both false here. The monitor then starts false,
  // where the plain call in the next-step test above made it start true.
  Pair_ptr p = Wff_Rewrite_rewrite_formula_generic(env, WFF_REWRITE_METHOD_NEXT_STEP, WFF_REWRITE_KIND_INPUTS_AND_NEXT,
                                                   monitors, fh, node(EQUAL, x, i), INVARSPEC, false, false);
  const std::string m = show(static_cast<node_ptr>(Pair_get_first(p)));
  Pair_destroy(p);
  EXPECT_EQ(show(FlatHierarchy_get_init(fh)), "!" + m);

  // A second hierarchy keeps the constraints of this rewrite apart from those already collected in
  // fh.
  FlatHierarchy_ptr other = FlatHierarchy_create(st);
  p = Wff_Rewrite_rewrite_formula_generic(env, WFF_REWRITE_METHOD_SAME_STEP, WFF_REWRITE_KIND_LTL_TO_INVAR, monitors,
                                          other, node(IMPLIES, node(EQUAL, x, i), node(G, a)), LTLSPEC, true, true);
  // With both flags true the property comes back negated, and the G is gone because the formula
  // has the shape of an invariant.
  EXPECT_EQ(show(static_cast<node_ptr>(Pair_get_first(p))), "!a");
  EXPECT_EQ(NODE_TO_INT(static_cast<node_ptr>(Pair_get_second(p))), INVARSPEC);
  Pair_destroy(p);
  // The antecedent over an input holds in the first transition only.
  const std::string first = show(FlatHierarchy_get_init(other));
  ASSERT_TRUE(is_monitor(first)) << first;
  // The monitor is true in the first state, so the second conjunct forces x = i on the first
  // transition. From then on next(m) is false, so !m satisfies the disjunction and x = i is no
  // longer required.
  EXPECT_EQ(show(FlatHierarchy_get_trans(other)), "(!next(" + first + ") & (!" + first + " | x = i))");
  FlatHierarchy_destroy(other);
}

TEST_F(Rewrite, SharedDefinesAreRewrittenOnce)
{
  // d_k := d_(k-1) xor d_(k-1) (over an input at the bottom) expands to a
  // tree of 2^40 leaves; the walk visits each shared node once.
  node_ptr prev = node(EQUAL, x, i);
  // Each define names the previous one twice, so prev ends as d39, the top of a chain of 40
  // defines. A walk without a memo would not finish in a usable time.
  for (int k = 0; k < 40; ++k) {
    node_ptr d = var(("d" + std::to_string(k)).c_str());
    SymbLayer_declare_define(model, d, nullptr, node(XOR, prev, prev));
    prev = d;
  }
  Result r = rewrite(WFF_REWRITE_METHOD_SAME_STEP, WFF_REWRITE_KIND_INPUTS_AND_NEXT, node(G, prev), LTLSPEC);
  ASSERT_EQ(node_get_type(r.formula), G);
  EXPECT_TRUE(is_monitor(show(car(r.formula))));
  // One monitor stands for the whole body under G, however many defines lie beneath it.
  EXPECT_EQ(SymbLayer_get_vars_num(monitors), 1);
}

TEST_F(Rewrite, CtlNeedingRewritingIsAnError)
{
  // The rewriter is called directly because the helper would record the expected error as a
  // failure. The pair is destroyed only if the call returns, which would make ok true.
  bool ok = ErrorMgr_protect(fw.errmgr(), [&] {
    Pair_ptr p = Wff_Rewrite_rewrite_formula(env, WFF_REWRITE_METHOD_SAME_STEP, WFF_REWRITE_KIND_INPUTS_AND_NEXT,
                                             monitors, fh, node(AG, node(EQUAL, x, i)), SPEC);
    Pair_destroy(p);
  });
  EXPECT_FALSE(ok);
  const std::string e = err();
  // The message must begin with the error prefix and, further on, carry the numeric node type of
  // AG followed by a line end.
  EXPECT_EQ(e.rfind("Error: ", 0), 0u) << e;
  EXPECT_NE(e.find(": unexpected operator of type " + std::to_string(AG) + "\n"), std::string::npos) << e;
}

}  // namespace
}  // namespace qorvy_test
