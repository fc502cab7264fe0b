// Readers, the layer of a symbol, whole-table type tests, arrays of
// variables, iteration and flattened array-define bodies.
#include <string>
#include <vector>

#include "core/node/normalizers/MasterNormalizer.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/NodeList.h"
#include "core/utils/Set.h"
#include "model_fixture.h"

namespace {

using qorvy_test::ModelTable;

// Asks the symbol table about single symbols and about its contents as a whole, and compares the
// answers with the shared model or with small tables built on the spot. Further layers are added
// where a test needs nested arrays, another owner or many symbols. Nodes are compared by pointer,
// which works because equal expressions built by the helpers are the same node. The iterator tests
// share walk(), which moves the iterator it is given, so the order of calls on one iterator
// matters there.
class QueryTest : public ModelTable {
 protected:
  node_ptr elem(node_ptr array, int k) { return node(ARRAY, array, num(k)); }

  // Collects the remaining symbols, beginning with the current one, and leaves the caller's
  // iterator at the end. To walk again, the iterator has to be generated anew.
  std::vector<node_ptr> walk(SymbTableIterator *iter)
  {
    std::vector<node_ptr> out;
    for (; !SymbTable_iter_is_end(st, iter); SymbTable_iter_next(st, iter))
      out.push_back(SymbTable_iter_get_symbol(st, iter));
    return out;
  }
};

TEST_F(QueryTest, SymbolTypesAndLayersByKind)
{
  EXPECT_TRUE(SymbType_is_boolean(SymbTable_get_symbol_type(st, var("s"))));
  EXPECT_TRUE(SymbType_is_array(SymbTable_get_symbol_type(st, var("a"))));
  EXPECT_TRUE(SymbType_is_function(SymbTable_get_symbol_type(st, var("g"))));
  // A define has no declared type and an undeclared name has none either. Both give null, so a
  // null type does not tell whether the symbol exists.
  EXPECT_EQ(SymbTable_get_symbol_type(st, var("d_s")), nullptr);
  EXPECT_EQ(SymbTable_get_symbol_type(st, var("undeclared")), nullptr);
  // The function can be reached directly or through its type, and both ways must lead to the same
  // object.
  EXPECT_EQ(SymbTable_get_function(st, var("g")), SymbType_get_nfunction_type(SymbTable_get_function_type(st, var("g"))));

  SymbLayer_ptr top = SymbTable_create_layer(st, "top", SYMB_LAYER_POS_FORCE_TOP);
  SymbLayer_declare_state_var(top, var("t"), boolean());
  EXPECT_EQ(SymbTable_symbol_get_layer(st, var("t")), top);
  EXPECT_EQ(SymbTable_symbol_get_layer(st, var("d_s")), model);
  EXPECT_EQ(SymbTable_symbol_get_layer(st, var("undeclared")), nullptr);
  EXPECT_EQ(SymbTable_variable_get_layer(st, var("t")), top);
  // The readers for one kind return null when the symbol is of another kind, even though d_s does
  // have a layer, as the general reader above shows.
  EXPECT_EQ(SymbTable_variable_get_layer(st, var("d_s")), nullptr);
  EXPECT_EQ(SymbTable_define_get_layer(st, var("d_s")), model);
  EXPECT_EQ(SymbTable_define_get_layer(st, var("s")), nullptr);
  EXPECT_EQ(SymbTable_function_get_layer(st, var("g")), model);
  EXPECT_EQ(SymbTable_function_get_layer(st, var("ad")), nullptr);

  EXPECT_EQ(SymbTable_get_vars_num(st),
            SymbTable_get_state_vars_num(st) + SymbTable_get_input_vars_num(st) + SymbTable_get_frozen_vars_num(st));
  // The added one is t, declared in the layer top; the other state variables all belong to the
  // model layer.
  EXPECT_EQ(SymbTable_get_state_vars_num(st), SymbLayer_get_state_vars_num(model) + 1);
  EXPECT_EQ(SymbTable_get_parameters_num(st), SymbLayer_get_parameters_num(model));
}

// One type with the expected answers of the whole-table tests. The finite column is separate
// because it is not simply the opposite of is_infinite.
struct TypeRow {
  const char *label;
  SymbTypeTag tag;
  bool is_array, is_word, is_enum, is_infinite, finite;
};

TEST_F(QueryTest, WholeTableTypeTestsLookAtVariablesOnly)
{
  // The last two rows answer no to each question: a word array counts neither as an array nor as a
  // word, it is not reported as infinite precision, and its variable is still not finite.
  const TypeRow rows[] = {
      {"boolean", SYMB_TYPE_BOOLEAN, false, false, false, false, true},
      {"enum", SYMB_TYPE_ENUM, false, false, true, false, true},
      {"word", SYMB_TYPE_UNSIGNED_WORD, false, true, false, false, true},
      {"integer", SYMB_TYPE_INTEGER, false, false, false, true, false},
      {"real", SYMB_TYPE_REAL, false, false, false, true, false},
      {"array", SYMB_TYPE_ARRAY, true, false, false, false, true},
      {"word array", SYMB_TYPE_WORDARRAY, false, false, false, false, false},
      {"integer array", SYMB_TYPE_INTARRAY, false, false, false, false, false},
  };
  for (const TypeRow &row : rows) {
    SCOPED_TRACE(row.label);
    // A new table for each row, so a type declared for an earlier row cannot make a later test
    // answer true.
    SymbTable_ptr t = SymbTable_create(env);
    SymbLayer_ptr l = SymbTable_create_layer(t, "l", SYMB_LAYER_POS_DEFAULT);
    SymbType_ptr type = nullptr;
    // Types obtained from SymbTablePkg are copied before use, since a declaration takes over the
    // type it is given. The enum needs its list of values, the array its bounds, and the remaining
    // tags need no body.
    switch (row.tag) {
      case SYMB_TYPE_ENUM:
        type = SymbType_create(env, SYMB_TYPE_ENUM, node(CONS, sym_intern(env, "e1"), node(CONS, sym_intern(env, "e2"), nullptr)));
        break;
      case SYMB_TYPE_UNSIGNED_WORD: type = SymbType_copy(SymbTablePkg_unsigned_word_type(env, 4)); break;
      case SYMB_TYPE_ARRAY: type = SymbType_create_array(boolean(), 0, 3); break;
      case SYMB_TYPE_WORDARRAY:
        type = SymbType_copy(SymbTablePkg_wordarray_type(env, 4, SymbTablePkg_unsigned_word_type(env, 8)));
        break;
      case SYMB_TYPE_INTARRAY: type = SymbType_copy(SymbTablePkg_intarray_type(env, SymbTablePkg_integer_type(env))); break;
      default: type = SymbType_create(env, row.tag, nullptr);
    }
    // A Boolean variable first: the tests must look past it.
    SymbLayer_declare_state_var(l, var("first"), boolean());
    // The tested type belongs to an input variable and the Boolean before it to a state variable,
    // so the tests have to look at both kinds.
    SymbLayer_declare_input_var(l, var("v"), type);
    EXPECT_EQ(SymbTable_contains_array_variables(t), row.is_array);
    EXPECT_EQ(SymbTable_contains_word_variables(t), row.is_word);
    EXPECT_EQ(SymbTable_contains_enum_variables(t), row.is_enum);
    EXPECT_EQ(SymbTable_contains_infinite_precision_variables(t), row.is_infinite);
    EXPECT_EQ(SymbTable_is_var_finite(t, var("v")), row.finite);
    Set_t tags = SymbTable_get_type_tags(t);
    // The set holds the tags as integers wrapped in nodes. The Boolean tag comes from the variable
    // first, whatever the row's own type is.
    EXPECT_TRUE(Set_IsMember(tags, NODE_FROM_INT(row.tag)));
    EXPECT_TRUE(Set_IsMember(tags, NODE_FROM_INT(SYMB_TYPE_BOOLEAN)));
    // The set belongs to the caller, who has to release it.
    Set_ReleaseSet(tags);
    SymbTable_destroy(t);
  }
}

TEST_F(QueryTest, TypeTagsCoverFunctionsButNotVariableArrays)
{
  Set_t tags = SymbTable_get_type_tags(st);
  EXPECT_TRUE(Set_IsMember(tags, NODE_FROM_INT(SYMB_TYPE_NFUNCTION)));
  EXPECT_TRUE(Set_IsMember(tags, NODE_FROM_INT(SYMB_TYPE_BOOLEAN)));
  // The model declares the arrays a and ia, but as variable arrays, which are not variables
  // themselves. In the table of types above the array tag does appear, because there v is a
  // variable of array type.
  EXPECT_FALSE(Set_IsMember(tags, NODE_FROM_INT(SYMB_TYPE_ARRAY)));
  Set_ReleaseSet(tags);
  EXPECT_TRUE(SymbTable_is_symbol_bool_var(st, var("s")));
  EXPECT_FALSE(SymbTable_is_symbol_bool_var(st, var("d_s")));
  // The elements of a are Boolean variables, the array that groups them is not.
  EXPECT_FALSE(SymbTable_is_symbol_bool_var(st, var("a")));
}

TEST_F(QueryTest, AnEarlyStopOfAWholeTableTestLetsTheTableCompact)
{
  // Many removed symbols make a compaction due, which a live iterator
  // would hold back.
  SymbLayer_ptr bulk = SymbTable_create_layer(st, "bulk", SYMB_LAYER_POS_DEFAULT);
  // Declared ahead of the 4000 Booleans, so the search for a word variable finds it early and
  // leaves most of the table unvisited.
  SymbLayer_declare_state_var(bulk, var("w"), SymbType_copy(SymbTablePkg_unsigned_word_type(env, 2)));
  for (int k = 0; k < 4000; ++k) SymbLayer_declare_state_var(bulk, named(k), boolean());
  const uint32_t before = SymbCache_get_capacity(SymbTable_get_symb_cache(st));
  EXPECT_TRUE(SymbTable_contains_word_variables(st));  // stops at w
  for (int k = 0; k < 4000; ++k) SymbLayer_remove_var(bulk, named(k));
  // The capacity can shrink only if the early return above closed its iterator.
  EXPECT_LT(SymbCache_get_capacity(SymbTable_get_symb_cache(st)), before);
  // The word variable was not removed, so it must still be found by name and by iteration after
  // the table has moved its entries.
  EXPECT_TRUE(SymbTable_is_symbol_state_var(st, var("w")));
  EXPECT_TRUE(SymbTable_contains_word_variables(st));
}

TEST_F(QueryTest, ElementsOfVariableArrays)
{
  SymbLayer_ptr l = SymbTable_create_layer(st, "arrays", SYMB_LAYER_POS_DEFAULT);
  // b: array 1..2 of array 0..1 of boolean, frozen.
  node_ptr b = var("b");
  // Each level of the nesting is declared under its own name: b, then b[1] and b[2] as arrays,
  // then the four frozen variables b[1][0] to b[2][1].
  SymbLayer_declare_variable_array(l, b, SymbType_create_array(SymbType_create_array(boolean(), 0, 1), 1, 2));
  for (int k = 1; k <= 2; ++k) {
    SymbLayer_declare_variable_array(l, elem(b, k), SymbType_create_array(boolean(), 0, 1));
    for (int j = 0; j <= 1; ++j) SymbLayer_declare_frozen_var(l, elem(elem(b, k), j), boolean());
  }
  node_ptr a = var("a"), ia = var("ia");

  // An expression counts as an element if its base is a variable array and its index is a number
  // within the bounds. With bounds 0 to 1, index 2 and index -1 both fail.
  struct Row {
    const char *label;
    node_ptr expr;
    bool element;
  } rows[] = {
      {"a[0]", elem(a, 0), true},
      {"a[1]", elem(a, 1), true},
      {"a[2] out of bounds", elem(a, 2), false},
      {"a[-1] out of bounds", elem(a, -1), false},
      {"a[i] not a number", node(ARRAY, a, var("i")), false},
      {"a itself", a, false},
      {"s", var("s"), false},
      {"b[1] is an array of arrays", elem(b, 1), true},
      {"b[2][1]", elem(elem(b, 2), 1), true},
      {"b[2][5]", elem(elem(b, 2), 5), false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(SymbTable_is_symbol_array_var_element(st, row.expr), row.element);
  }

  EXPECT_EQ(SymbTable_get_var_array_from_element(st, elem(a, 1)), a);
  // The search climbs through all levels, so the element b[2][1] gives b and not the inner array
  // b[2].
  EXPECT_EQ(SymbTable_get_var_array_from_element(st, elem(elem(b, 2), 1)), b);
  EXPECT_EQ(SymbTable_get_array_lower_bound_variable(st, a), elem(a, 0));
  EXPECT_EQ(SymbTable_get_array_upper_bound_variable(st, a), elem(a, 1));
  // The bound variables go down to a leaf, taking the low or the high index at each level: b[1][0]
  // at one end and b[2][1] at the other.
  EXPECT_EQ(SymbTable_get_array_lower_bound_variable(st, b), elem(elem(b, 1), 0));
  EXPECT_EQ(SymbTable_get_array_upper_bound_variable(st, b), elem(elem(b, 2), 1));

  // The declaration of an array does not state a kind, so the answer has to come from its
  // elements. For b that means going down two levels to the frozen variables.
  struct KindRow {
    const char *label;
    node_ptr name;
    bool input, state, frozen;
  } kinds[] = {
      {"a", a, false, true, false},
      {"ia", ia, true, false, false},
      {"b", b, false, false, true},
      {"s is no array", var("s"), false, false, false},
      {"an element is no array", elem(a, 0), false, false, false},
  };
  for (const KindRow &row : kinds) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(SymbTable_is_symbol_input_var_array(st, row.name), row.input);
    EXPECT_EQ(SymbTable_is_symbol_state_var_array(st, row.name), row.state);
    EXPECT_EQ(SymbTable_is_symbol_frozen_var_array(st, row.name), row.frozen);
  }
}

TEST_F(QueryTest, CopiesRunByCountAndListsLeaveTheIteratorInPlace)
{
  SymbTableIterator iter;
  SymbTable_gen_iter(st, &iter, STT_VAR);
  const std::vector<node_ptr> all = walk(&iter);
  // Guards the three index accesses below, which would read past the end of a shorter vector.
  ASSERT_GE(all.size(), 3u);
  EXPECT_EQ(all[0], var("s"));  // declaration order
  EXPECT_EQ(all[1], var("f"));
  EXPECT_EQ(all[2], var("i"));

  // The walk above used the iterator up, so it is generated again and moved one step, to the
  // second variable.
  SymbTable_gen_iter(st, &iter, STT_VAR);
  SymbTable_iter_next(st, &iter);
  // The count covers what remains, the current symbol included, so one step leaves one less than
  // the total.
  EXPECT_EQ(SymbTable_iter_count(st, &iter), all.size() - 1);
  // The list and set functions take the iterator by value and advance their own copy. That is why
  // the caller's iterator still stands at the second symbol below.
  NodeList_ptr list = SymbTable_iter_to_list(st, iter);
  Set_t set = SymbTable_iter_to_set(st, iter);
  EXPECT_EQ(SymbTable_iter_get_symbol(st, &iter), all[1]);
  EXPECT_EQ(NodeList_get_length(list), all.size() - 1);
  EXPECT_EQ(NodeList_get_elem_at(list, NodeList_get_first_iter(list)), all[1]);
  EXPECT_EQ(Set_GiveCardinality(set), all.size() - 1);
  EXPECT_FALSE(Set_IsMember(set, all[0]));
  NodeList_destroy(list);
  Set_ReleaseSet(set);
  // The whole remainder is still there to walk, which shows that neither the count nor the two
  // copies moved this iterator.
  EXPECT_EQ(walk(&iter), std::vector<node_ptr>(all.begin() + 1, all.end()));
}

// A filter that records how it is called. The filter itself is a static function, so the probe
// passes its own address as the argument and reads it back from there.
struct FilterProbe {
  SymbTable_ptr seen_table = nullptr;
  int calls = 0;
  static bool only_inputs(void *table, node_ptr sym, void *arg)
  {
    auto *self = static_cast<FilterProbe *>(arg);
    self->seen_table = SYMB_TABLE(table);
    ++self->calls;
    return SymbTable_is_symbol_input_var(SYMB_TABLE(table), sym);
  }
};

TEST_F(QueryTest, FiltersAreCalledWithTheTable)
{
  FilterProbe probe;
  SymbTableIterator iter;
  SymbTable_gen_iter(st, &iter, STT_VAR);
  SymbTable_iter_set_filter(st, &iter, FilterProbe::only_inputs, &probe);
  // No walk has begun, yet the filter has already run: setting it moves the iterator on to the
  // first symbol that passes. The probe must therefore be ready before it is attached.
  EXPECT_EQ(probe.seen_table, st);
  const std::vector<node_ptr> inputs = walk(&iter);
  // The elements of ia follow i in declaration order, and the array name ia is not among the
  // variables.
  EXPECT_EQ(inputs, (std::vector<node_ptr>{var("i"), elem(var("ia"), 0), elem(var("ia"), 1)}));

  // Collects symbols through the callback form of iteration. It also keeps the table it was called
  // with, which must be the one being walked.
  struct Gather {
    std::vector<node_ptr> got;
    SymbTable_ptr table = nullptr;
    static void add(const SymbTable_ptr t, node_ptr sym, void *arg)
    {
      auto *self = static_cast<Gather *>(arg);
      self->table = t;
      self->got.push_back(sym);
    }
  } gather;
  SymbTable_foreach(st, STT_INPUT_VAR, Gather::add, &gather);
  // Selecting input variables by the symbol mask must give the same symbols in the same order as
  // filtering all variables.
  EXPECT_EQ(gather.got, inputs);
  EXPECT_EQ(gather.table, st);
}

TEST_F(QueryTest, ArrayDefineBodiesAreFlattenedInTheirContext)
{
  // MODULE m with x, a parameter p standing for the main module's s, and
  // ad := [x, c, p, [x & s]] declared in m.
  node_ptr m = node(DOT, nullptr, sym_intern(env, "m"));
  node_ptr x = sym_intern(env, "x");
  SymbLayer_declare_state_var(model, qualified("m", "x"), boolean());
  // The parameter p of m stands for s, so flattening has to replace the name p by s and not by a
  // name inside m.
  SymbLayer_declare_parameter(model, qualified("m", "p"), nullptr, var("s"));
  // The inner array has the single element x & s. Here x is a bare name that still needs its
  // context, while s is already written as the main module's variable.
  node_ptr inner = NodeMgr_new_node(nodes, ARRAY_DEF,
                                    NodeMgr_new_node(nodes, CONS, NodeMgr_new_node(nodes, AND, x, var("s")), nullptr), nullptr);
  node_ptr body = NodeMgr_new_node(
      nodes, ARRAY_DEF,
      NodeMgr_new_node(nodes, CONS, x,
                       NodeMgr_new_node(nodes, CONS, c,
                                        NodeMgr_new_node(nodes, CONS, sym_intern(env, "p"), NodeMgr_new_node(nodes, CONS, inner, nullptr)))),
      nullptr);
  node_ptr ad = qualified("m", "ad");
  // The context m is passed with the body and decides how the bare names x and p are resolved.
  SymbLayer_declare_array_define(model, ad, m, body);

  node_ptr mx = qualified("m", "x");
  // Worked through: x becomes m.x, the constant c stays as it is, p becomes s, and the nested
  // array is flattened in the same context to m.x & s.
  node_ptr expected = array_body({mx, c, var("s"), array_body({node(AND, mx, var("s"))})});
  MasterNormalizer_ptr normalizer = MASTER_NORMALIZER(TamrixEnv_get_value(env, ENV_NODE_NORMALIZER));
  // The flattened body may consist of new nodes, so it is normalized to the shared ones before the
  // pointer comparison.
  EXPECT_EQ(MasterNormalizer_normalize_node(normalizer, SymbTable_get_array_define_flatten_body(st, ad)),
            expected);
  // Both m.x and s are state variables and c adds no dependency, so the array define as a whole
  // depends on state.
  EXPECT_EQ(SymbTable_get_symbol_category(st, ad), SYMBOL_STATE_DEFINE);
}

}  // namespace
