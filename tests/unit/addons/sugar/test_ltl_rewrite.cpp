// LTL simplification: the rule examples as exact results, conjunctions of
// equalities over typed variables, idempotence, the split into INIT, INVAR,
// TRANS and rest, and the depth refusal. Equivalence of every result with
// its input is proved by the model checker in tests/regress/ltl_rewrite_equiv.py.
#include "sugar_support.h"

#include "addons/sugar/sugarLtl.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/node/printers/MasterPrinter.h"

namespace sugar_test {
namespace {

class LtlRewrite : public SugarEnv {
 protected:
  void SetUp() override
  {
    SugarEnv::SetUp();
    st = SymbTable_create(env);
    SymbLayer_ptr layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_BOTTOM);
    // x : {1, 2, 3}; c : {red, green}
    node_ptr xs = NodeMgr_cons(nm, num(1), NodeMgr_cons(nm, num(2), NodeMgr_cons(nm, num(3), nullptr)));
    SymbLayer_declare_state_var(layer, id("x"), SymbType_create(env, SYMB_TYPE_ENUM, xs));
    for (const char *k : {"red", "green"}) SymbLayer_declare_constant(layer, id(k));
    node_ptr cs = NodeMgr_cons(nm, id("red"), NodeMgr_cons(nm, id("green"), nullptr));
    SymbLayer_declare_state_var(layer, id("c"), SymbType_create(env, SYMB_TYPE_ENUM, cs));
    SymbLayer_declare_state_var(layer, id("y"), SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
    // d : {on, off} declared as the flattener does: constants and values are atoms.
    for (const char *k : {"on", "off"}) SymbLayer_declare_constant(layer, atom(k));
    node_ptr ds = NodeMgr_cons(nm, atom("on"), NodeMgr_cons(nm, atom("off"), nullptr));
    SymbLayer_declare_state_var(layer, id("d"), SymbType_create(env, SYMB_TYPE_ENUM, ds));
  }
  void TearDown() override
  {
    SymbTable_destroy(st);
    SugarEnv::TearDown();
  }
  node_ptr id(const char *n) { return NodeMgr_find_node(nm, DOT, nullptr, atom(n)); }
  node_ptr n(int t, node_ptr l, node_ptr r = nullptr) { return NodeMgr_find_node(nm, t, l, r); }
  node_ptr tt() { return n(TRUE, nullptr); }
  node_ptr ff() { return n(FALSE, nullptr); }
  std::string show(node_ptr f)
  {
    char *t = sprint_node((MasterPrinter_ptr)TamrixEnv_get_value(env, ENV_WFF_PRINTER), f);
    std::string s = t;
    free(t);
    return s;
  }
  node_ptr rw(node_ptr f) { return LTL_rewrite_SB00_EH00(st, f); }
  SymbTable_ptr st = nullptr;
};

TEST_F(LtlRewrite, RuleExamples)
{
  node_ptr a = id("a"), b = id("b"), p = id("p"), q = id("q");
  node_ptr GFb = n(G, n(F, b)), FGb = n(F, n(G, b));
  const std::vector<std::pair<node_ptr, node_ptr>> rows = {
      {n(U, tt(), a), n(F, a)},
      {n(F, n(F, a)), n(F, a)},
      {n(G, n(G, a)), n(G, a)},
      {n(X, tt()), tt()},
      {n(U, a, ff()), ff()},
      {n(V, a, tt()), tt()},
      {n(U, n(X, a), n(X, b)), n(X, n(U, a, b))},
      {n(F, n(X, a)), n(X, n(F, a))},
      {n(G, n(X, a)), n(X, n(G, a))},
      {n(F, n(AND, a, GFb)), n(AND, n(F, a), GFb)},
      {n(F, n(AND, GFb, a)), n(AND, n(F, a), GFb)},
      {n(G, n(OR, a, FGb)), n(OR, n(G, a), FGb)},
      {n(X, n(AND, a, GFb)), n(AND, n(X, a), GFb)},
      {n(F, n(U, a, b)), n(F, b)},
      {n(G, n(V, a, b)), n(G, b)},
      {n(U, a, n(F, b)), n(F, b)},
      {n(V, a, n(G, b)), n(G, b)},
      {n(AND, n(G, a), n(G, b)), n(G, n(AND, a, b))},
      {n(AND, a, n(NOT, a)), ff()},
      {n(OR, a, n(NOT, a)), tt()},
      {n(IMPLIES, p, p), tt()},
      {n(IFF, p, n(NOT, p)), ff()},
      {n(IMPLIES, p, ff()), n(NOT, p)},
      {n(AND, n(G, a), n(G, n(OR, a, b))), n(G, a)},
      {n(F, n(G, n(F, a))), n(G, n(F, a))},
      {n(V, ff(), q), n(G, q)},
      {n(EQUAL, id("x"), n(PLUS, id("x"), num(0))), n(EQUAL, id("x"), n(PLUS, id("x"), num(0)))},
  };
  for (const auto &row : rows) EXPECT_EQ(show(rw(row.first)), show(row.second)) << show(row.first);
}

// a V b is G b only when a and b exclude each other: with a = !b | c the
// release holds on a path where b, c hold first and b fails later.
TEST_F(LtlRewrite, ReleaseIsNotWidenedToGlobally)
{
  node_ptr b = id("b"), c = id("c2");
  node_ptr f = n(V, n(OR, n(NOT, b), c), b);
  EXPECT_NE(show(rw(f)), show(n(G, b)));
  EXPECT_EQ(show(rw(n(V, n(NOT, b), b))), show(n(G, b)));
}

TEST_F(LtlRewrite, EqualitiesOverTypedVariables)
{
  node_ptr x = id("x"), c = id("c"), p = id("p");
  const std::vector<std::pair<node_ptr, std::string>> rows = {
      {n(AND, n(EQUAL, x, num(1)), n(EQUAL, x, num(2))), "FALSE"},
      // Only conjunctions are folded: a lone equality stays.
      {n(EQUAL, x, num(5)), show(n(EQUAL, x, num(5)))},
      {n(AND, n(EQUAL, x, num(5)), p), "FALSE"},
      {n(AND, p, n(EQUAL, x, x)), show(p)},
      {n(AND, n(EQUAL, c, id("red")), n(EQUAL, c, id("green"))), "FALSE"},
      {n(AND, n(EQUAL, c, id("red")), n(EQUAL, id("red"), c)), show(n(EQUAL, c, id("red")))},
      {n(AND, n(EQUAL, id("red"), id("green")), p), "FALSE"},
      {n(AND, n(EQUAL, id("d"), atom("on")), n(EQUAL, id("d"), id("off"))), "FALSE"},
      {n(AND, n(EQUAL, id("d"), id("on")), n(EQUAL, id("d"), atom("on"))), show(n(EQUAL, id("d"), id("on")))},
      {n(AND, n(EQUAL, id("d"), id("red")), p), "FALSE"},
      {n(AND, n(EQUAL, id("d"), id("on")), p), show(n(AND, n(EQUAL, id("d"), id("on")), p))},
      {n(AND, n(EQUAL, x, num(1)), p), show(n(AND, n(EQUAL, x, num(1)), p))},
      {n(EQUAL, x, num(2)), show(n(EQUAL, x, num(2)))},
  };
  EXPECT_EQ(show(rw(n(X, n(AND, n(EQUAL, x, num(1)), n(EQUAL, x, num(2)))))), "FALSE");
  for (const auto &row : rows) {
    EXPECT_EQ(show(LTL_simplify_and_equal(st, row.first)), row.second) << show(row.first);
  }
  // Word and Boolean constants are never told apart by their spelling.
  node_ptr w1 = n(EQUAL, id("y"), n(TRUE, nullptr));
  EXPECT_EQ(show(LTL_simplify_and_equal(st, n(AND, w1, n(EQUAL, id("y"), num(1))))),
            show(n(AND, n(EQUAL, id("y"), num(1)), w1)));
}

TEST_F(LtlRewrite, RewritingTwiceGivesTheSameNode)
{
  node_ptr a = id("a"), b = id("b");
  // Built unshared, as the parser builds them.
  node_ptr f = NodeMgr_new_node(nm, AND, NodeMgr_new_node(nm, G, NodeMgr_new_node(nm, U, n(TRUE, nullptr), a), nullptr),
                        NodeMgr_new_node(nm, G, NodeMgr_new_node(nm, V, a, NodeMgr_new_node(nm, G, b, nullptr)), nullptr));
  node_ptr g1 = rw(f);
  node_ptr g2 = rw(f);
  EXPECT_EQ(g1, g2);
  EXPECT_EQ(rw(g1), g1);
  EXPECT_EQ(show(g1), show(n(G, n(AND, n(F, a), b))));
  // The shared form of the argument maps to the final result.
  EXPECT_EQ((node_ptr)sb00_eh00_memoized(env, n(AND, n(G, n(U, n(TRUE, nullptr), a)), n(G, n(V, a, n(G, b))))), g1);
}

TEST_F(LtlRewrite, SplitIntoInitInvarTransAndRest)
{
  node_ptr p = id("p"), q = id("q"), r = id("r"), s = id("s"), t = id("t");
  node_ptr f = n(AND, n(AND, n(AND, p, n(G, q)), n(G, n(IMPLIES, r, n(X, s)))), n(F, t));
  node_ptr rest = nullptr, init = nullptr, invar = nullptr, trans = nullptr;
  LTL_extract_invar_trans(nm, f, &rest, &init, &invar, &trans);
  EXPECT_EQ(init, p);
  EXPECT_EQ(invar, q);
  EXPECT_EQ(trans, n(IMPLIES, r, n(NEXT, s)));
  EXPECT_EQ(rest, n(F, t));
  // Nested temporal operators stay in the rest; X below a comparison too.
  rest = init = invar = trans = nullptr;
  node_ptr g = n(AND, n(G, n(F, p)), n(G, n(EQUAL, id("x"), n(X, id("x")))));
  LTL_extract_invar_trans(nm, g, &rest, &init, &invar, &trans);
  EXPECT_EQ(init, nullptr);
  EXPECT_EQ(invar, nullptr);
  EXPECT_EQ(trans, nullptr);
  EXPECT_EQ(rest, g);
  // Several invariants and transitions are conjoined.
  rest = init = invar = trans = nullptr;
  LTL_extract_invar_trans(nm, n(AND, n(G, n(AND, p, n(NEXT, q))), n(G, r)), &rest, &init, &invar, &trans);
  EXPECT_EQ(rest, nullptr);
  EXPECT_EQ(show(invar), show(n(AND, r, p)));
  EXPECT_EQ(trans, n(NEXT, q));
}

TEST_F(LtlRewrite, ImplicationRulesAndDuals)
{
  node_ptr a = id("a"), b = id("b");
  EXPECT_TRUE(LTL_syntactically_implies(nm, n(G, a), n(F, a)));
  EXPECT_TRUE(LTL_syntactically_implies(nm, n(AND, a, b), n(OR, b, id("z"))));
  EXPECT_FALSE(LTL_syntactically_implies(nm, n(F, a), n(G, a)));
  EXPECT_TRUE(LTL_syntactically_implies(nm, n(NOT, n(F, a)), n(NOT, n(G, a))));
  EXPECT_EQ(LTL_dual(nm, n(G, n(IMPLIES, a, n(X, b)))), n(U, tt(), n(AND, a, n(X, n(NOT, b)))));
  EXPECT_TRUE(LTL_pef(n(F, a)));
  EXPECT_FALSE(LTL_pef(n(G, a)));
  EXPECT_TRUE(LTL_puf(n(F, n(G, a))));
  EXPECT_FALSE(LTL_puf(n(XOR, n(G, a), n(G, b))));
  // The cache empties with the package (its keys die with the nodes).
  LTL_implication_cache_clear();
  EXPECT_TRUE(LTL_syntactically_implies(nm, n(G, a), n(F, a)));
}

TEST_F(LtlRewrite, DeepNestingIsRefused)
{
  node_ptr f = id("a");
  for (int i = 0; i < 5000; ++i) f = n(X, n(AND, f, id("b")));
  fw.capture_errors();
  node_ptr g = nullptr;
  EXPECT_FALSE(ErrorMgr_protect(fw.errmgr(), [&] { g = rw(f); }));
  EXPECT_EQ(g, nullptr);
  // Shallower formulas go on working afterwards, and the depth count is
  // back where it was: a formula just past the limit is refused again.
  EXPECT_EQ(rw(n(F, n(F, id("a")))), n(F, id("a")));
  node_ptr h = id("c");
  for (int i = 0; i < 1100; ++i) h = n(F, n(OR, h, id("d")));
  EXPECT_FALSE(ErrorMgr_protect(fw.errmgr(), [&] { rw(h); }));
  node_ptr k = id("c");
  for (int i = 0; i < 900; ++i) k = n(F, n(OR, k, id("d")));
  EXPECT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] { rw(k); }));
}

}  // namespace
}  // namespace sugar_test
