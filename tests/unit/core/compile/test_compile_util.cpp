// Compile utilities: bounded and distributive temporal rewritings, names,
// ordered variable lists, properties parsed from strings, and the
// booleanisability test.
#include <string>

#include "compile_fixture.h"
#include "core/prop/Prop.h"
#include "core/utils/NodeList.h"

namespace qorvy_test {
namespace {

// Formulas are built as node trees, passed to the compile utilities and compared with expected
// trees by pointer, which works because equal nodes are shared. The table-driven tests print the
// formula of a failing row, since the pointers alone would say nothing. Other tests cover names,
// variable order and the parsing of properties, where failures show as a null result and a message
// on the error stream.
class CompileUtilTest : public CompileEnv {
 protected:
  node_ptr range(int l, int h) { return node(TWODOTS, num(l), num(h)); }
  node_ptr X_(node_ptr e) { return node(X, e); }
  node_ptr Y_(node_ptr e) { return node(Y, e); }
};

// The lower bound becomes leading steps and the rest of the interval becomes nesting. For F over
// 1..2 one X comes first, then p now or after one more X. G joins the instants with AND where F
// uses OR, and the past operators O and H step with Y instead of X.
TEST_F(CompileUtilTest, BoundedOperatorsBecomeChainsOfSteps)
{
  node_ptr p = var("p");
  struct {
    node_ptr formula;
    node_ptr expected;
  } rows[] = {
      {node(G, p, range(0, 0)), p},
      {node(::F, p, range(1, 2)), X_(node(OR, p, X_(p)))},
      {node(O, p, range(2, 2)), Y_(Y_(p))},
      {node(G, p, range(0, 2)), node(AND, p, X_(node(AND, p, X_(p))))},
      {node(H, p, range(1, 1)), Y_(p)},
      // Unbounded operators and the rest are rebuilt as they are.
      {node(G, p), node(G, p)},
      {node(NOT, node(::F, p, range(0, 1))), node(NOT, node(OR, p, X_(p)))},
  };
  for (const auto &row : rows) EXPECT_EQ(Compile_remove_ltl_bop(env, row.formula), row.expected) << text(row.formula);
}

// G distributes over AND and F over OR, so only those pairs merge. G a | G b must stay: with a and
// b alternating, G (a | b) holds while neither G a nor G b does. H and G look in opposite
// directions of time and are not merged either.
TEST_F(CompileUtilTest, DistributiveOperatorsArePulledTogether)
{
  node_ptr a = var("a"), b = var("b");
  struct {
    node_ptr formula;
    node_ptr expected;
  } rows[] = {
      {node(AND, node(G, a), node(G, b)), node(G, node(AND, a, b))},
      {node(OR, node(G, a), node(G, b)), node(OR, node(G, a), node(G, b))},
      {node(OR, node(::F, a), node(::F, b)), node(::F, node(OR, a, b))},
      {node(::F, node(::F, a)), node(::F, a)},
      {node(AG, node(AG, a)), node(AG, a)},
      {node(G, node(AND, node(G, a), b)), node(G, node(AND, a, b))},
      {node(::F, node(OR, a, node(::F, b))), node(::F, node(OR, a, b))},
      {node(AND, node(H, a), node(G, b)), node(AND, node(H, a), node(G, b))},
  };
  for (const auto &row : rows) EXPECT_EQ(Compile_pop_distrib_ops(env, row.formula), row.expected) << text(row.formula);
}

TEST_F(CompileUtilTest, NamesAndSymbolsFromExpressions)
{
  EXPECT_EQ(sym_intern(env, "abc"), sym_intern(env, "abc"));
  // a.b built twice by different paths.
  node_ptr ab1 = node(DOT, node(DOT, nullptr, atom("a")), atom("b"));
  // NodeMgr_new_node makes fresh nodes, so this path has another address than ab1 and the names
  // can only be matched by walking their structure.
  node_ptr ab2 = NodeMgr_new_node(nodes, DOT, NodeMgr_new_node(nodes, DOT, nullptr, atom("a")), atom("b"));
  EXPECT_TRUE(sym_names_are_equal(env, ab1, ab2));
  EXPECT_FALSE(sym_names_are_equal(env, ab1, node(DOT, node(DOT, nullptr, atom("a")), atom("c"))));
  EXPECT_FALSE(sym_names_are_equal(env, ab1, nullptr));
  EXPECT_FALSE(sym_names_are_equal(env, ab1, atom("b")));
  EXPECT_EQ(Compile_Util_symbol_from_expr(env, atom("x"), "p_", ""), atom("p_x"));
  // For a quoted name the prefix goes after the opening quote, so that the result is still one
  // quoted name.
  EXPECT_EQ(Compile_Util_symbol_from_expr(env, atom("\"x y\""), "p_", ""), atom("\"p_x y\""));
  // A dotted name is flattened into a single atom, m.v, before the suffix is added.
  EXPECT_EQ(Compile_Util_symbol_from_expr(env, node(DOT, node(DOT, nullptr, atom("m")), atom("v")), "", "_s"),
            atom("m.v_s"));
}

TEST_F(CompileUtilTest, VariablesAreOrderedAfterTheUserOrder)
{
  node_ptr a = boolean("a"), b = boolean("b"), c = boolean("c");
  NodeList_ptr vars = NodeList_create();
  for (node_ptr v : {a, b, c}) NodeList_append(vars, v);
  NodeList_ptr order = NodeList_create();
  // The order names zz, which is not among the variables, and leaves out b. The result drops zz,
  // takes c and a in the given order and puts b last.
  for (node_ptr v : {c, var("zz"), a}) NodeList_append(order, v);
  Set_t sorted = Compile_make_sorted_vars_list_from_order(table(), vars, order);
  std::vector<node_ptr> got;
  SET_FOREACH(sorted, it) got.push_back(Set_GetMember(sorted, it));
  EXPECT_EQ(got, (std::vector<node_ptr>{c, a, b}));
  // The set is released here by the test, separately from the two lists it was computed from.
  Set_ReleaseSet(sorted);
  NodeList_destroy(vars);
  NodeList_destroy(order);
}

TEST_F(CompileUtilTest, PropertiesAreParsedFromStrings)
{
  boolean("x");
  // A null string is not an error: it gives the constant TRUE.
  EXPECT_EQ(Compile_compile_spec_from_string(env, table(), nullptr, Prop_Ltl), T());
  node_ptr ltl = Compile_compile_spec_from_string(env, table(), "G x", Prop_Ltl);
  ASSERT_NE(ltl, nullptr);
  // The parsed property is wrapped in a CONTEXT node, so the formula itself is its right child.
  EXPECT_EQ(node_get_type(ltl), CONTEXT);
  EXPECT_EQ(node_get_type(cdr(ltl)), G);

  // The error text accumulates over the test. Remembering its length and searching only from there
  // keeps an earlier message from satisfying a later check.
  size_t before = err().size();
  EXPECT_EQ(Compile_compile_spec_from_string(env, table(), "G (x", Prop_Ltl), nullptr);
  EXPECT_NE(err().substr(before).find("Parsing error: expected a \"LTL\" expression.\n"), std::string::npos);
  before = err().size();
  // This text parses, but adding 1 to the Boolean x fails the type check, so the message differs
  // from that of a syntax error.
  EXPECT_EQ(Compile_compile_spec_from_string(env, table(), "AG (x + 1)", Prop_Ctl), nullptr);
  EXPECT_NE(err().substr(before).find("Type System Violation\n"), std::string::npos);

  EXPECT_NE(Compile_compile_simpwff_from_string(env, table(), "x & TRUE"), nullptr);
  before = err().size();
  EXPECT_EQ(Compile_compile_nextwff_from_string(env, table(), "next(("), nullptr);
  EXPECT_NE(err().substr(before).find("Parsing error: formula must be \"next expression\".\n"), std::string::npos);
}

TEST_F(CompileUtilTest, BooleanisabilityRefusesWhatNoBooleanEncodingHolds)
{
  boolean("b");
  integer("i");
  declare("r", SYMB_TYPE_REAL);
  uword("w", 4);
  function("fn", SYMB_TYPE_BOOLEAN, SYMB_TYPE_BOOLEAN);
  // The defines show that the test looks into bodies: d_i = 3 is itself a comparison but is
  // refused because d_i contains the integer i, while d_b over the Boolean b is accepted.
  define("d_i", node(PLUS, atom("i"), num(1)));
  define("d_b", node(NOT, atom("b")));
  struct {
    node_ptr expr;
    // When set, word variables are refused too, so w appears twice with opposite results.
    bool words_refused;
    bool expected;
  } rows[] = {
      {atom("b"), false, true},
      {atom("i"), false, false},
      {atom("r"), false, false},
      {node(NUMBER_REAL, atom("1.5")), false, false},
      {node(NFUNCTION, atom("fn"), list({atom("b")})), false, false},
      {atom("w"), false, true},
      {atom("w"), true, false},
      {node(AND, atom("b"), atom("d_b")), false, true},
      {node(EQUAL, atom("d_i"), num(3)), false, false},
      {node(EQUAL, atom("b"), T()), false, true},
  };
  for (const auto &row : rows)
    EXPECT_EQ(Compile_is_expr_booleanizable(table(), row.expr, row.words_refused, nullptr), row.expected)
        << text(row.expr) << " " << row.words_refused;
  // A memo kept by the caller is filled and used.
  hash_ptr memo = new_assoc();
  EXPECT_FALSE(Compile_is_expr_booleanizable(table(), atom("i"), false, memo));
  EXPECT_GT(memo->num_entries, 0);
  // The same question is asked again now that the memo has entries, and the answer must not
  // change.
  EXPECT_FALSE(Compile_is_expr_booleanizable(table(), atom("i"), false, memo));
  // The memo belongs to the caller, who frees it after the last call that uses it.
  free_assoc(memo);
}

}  // namespace
}  // namespace qorvy_test
