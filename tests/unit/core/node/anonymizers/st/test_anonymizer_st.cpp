// The symbol-table anonymiser: names after the kind and type of each symbol,
// one counter per kind, unknown names left alone.
#include "../../../wff/expr_env.h"

#include <string>

#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/NodeAnonymizerST.h"
#include "core/utils/ustring.h"

namespace qorvy_test {
namespace {

// Declares typed symbols in one layer and checks the names the anonymiser derives from their kind
// and type. The anonymiser is created over the table before anything is declared, so each test
// first declares through layer and then maps. A pair is made when a name is first mapped and is
// found again afterwards, which makes the order of first mapping decide the numbers.
class AnonymizerSTTest : public ExprEnv {
 protected:
  void SetUp() override
  {
    ExprEnv::SetUp();
    st = SymbTable_create(env);
    layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
    anon = NODE_ANONYMIZER_BASE(NodeAnonymizerST_create(env, nullptr, 32, st));
  }
  void TearDown() override
  {
    // The anonymiser was created over st, so it goes first and the table outlives it.
    NodeAnonymizerBase_destroy(anon);
    SymbTable_destroy(st);
    ExprEnv::TearDown();
  }

  std::string name_of(node_ptr id)
  {
    node_ptr a = NodeAnonymizerBase_map_expr(anon, id);
    // Null or another node type gives a marker text, so a wrong result shows up as a mismatch
    // instead of being read as an atom.
    if (a == nullptr || node_get_type(a) != ATOM) return "<not an atom>";
    return UStringMgr_get_string_text((string_ptr)car(a));
  }

  SymbType_ptr word(int width)
  {
    return SymbType_create(env, SYMB_TYPE_UNSIGNED_WORD, num(width));
  }

  SymbTable_ptr st = nullptr;
  SymbLayer_ptr layer = nullptr;
  NodeAnonymizerBase_ptr anon = nullptr;
};

TEST_F(AnonymizerSTTest, NamesFollowKindAndTypeWithOneCounterPerKind)
{
  SymbLayer_declare_state_var(layer, var("b1"), SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
  SymbLayer_declare_state_var(layer, var("b2"), SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
  SymbLayer_declare_input_var(layer, var("w"), word(8));
  SymbLayer_declare_frozen_var(layer, var("k"), SymbType_create(env, SYMB_TYPE_INTEGER, nullptr));
  SymbLayer_declare_input_var(layer, var("ib"), SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));

  struct Row {
    node_ptr id;
    const char *name;
  };
  // The first letter is s, i or f for state, input or frozen, then comes the type. The number runs
  // per type, not per first letter: b1 and b2 take 0 and 1, so the input Boolean ib gets 2, while
  // the word and the integer each start at 0.
  const Row rows[] = {
      {var("b1"), "sb_0"}, {var("b2"), "sb_1"}, {var("w"), "iw8_0"},
      {var("k"), "fi_0"},  {var("ib"), "ib_2"},
  };
  for (const Row &r : rows) EXPECT_EQ(name_of(r.id), r.name);
  // a second pass generates nothing new
  for (const Row &r : rows) EXPECT_EQ(name_of(r.id), r.name);
  EXPECT_EQ(NodeAnonymizerBase_get_map_size(anon), std::size(rows));
}

TEST_F(AnonymizerSTTest, UnknownNamesStayAndPrefixesUseTheBaseScheme)
{
  node_ptr unknown = var("nowhere");
  EXPECT_EQ(NodeAnonymizerBase_map_expr(anon, unknown), unknown);
  EXPECT_TRUE(NodeAnonymizerBase_is_map_empty(anon));

  SymbLayer_declare_state_var(layer, var("v"), SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
  // This records the pair at once, so the later lookup finds p1 and does not generate sb_0. The
  // base scheme writes no underscore and starts at 1.
  NodeAnonymizerBase_map(anon, var("v"), "p");
  EXPECT_EQ(name_of(var("v")), "p1");
}

TEST_F(AnonymizerSTTest, ExpressionsKeepTheirShape)
{
  SymbLayer_declare_state_var(layer, var("a"), SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
  SymbLayer_declare_state_var(layer, var("b"), word(4));
  node_ptr e = node(AND, var("a"), node(EQUAL, var("b"), num(3)));
  node_ptr res = NodeAnonymizerBase_map_expr(anon, e);
  // Pointers are compared, so the result must consist of the same shared nodes as the expected
  // expression. The operators and the number 3 are not renamed.
  EXPECT_EQ(res, node(AND, sym_intern(env, "sb_0"), node(EQUAL, sym_intern(env, "sw4_0"), num(3))));
  EXPECT_EQ(NodeAnonymizerBase_map_back(anon, res), e);
}

}  // namespace
}  // namespace qorvy_test
