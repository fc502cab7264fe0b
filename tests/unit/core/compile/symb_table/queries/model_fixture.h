// A small declared model shared by the query tests: variables of each
// kind, arrays of variables, defines over every mix of dependencies, an
// array define, a function, a parameter and a constant.
#ifndef QORVY_TESTS_UNIT_CORE_COMPILE_SYMB_TABLE_QUERIES_MODEL_FIXTURE_H
#define QORVY_TESTS_UNIT_CORE_COMPILE_SYMB_TABLE_QUERIES_MODEL_FIXTURE_H

#include <string>

#include "../symb_fixture.h"
#include "core/compile/symb_table/NFunction.h"

namespace qorvy_test {

// Declares one model that covers the kinds of symbols the query tests ask about, in a table
// created for each test. SetUp first declares constants and variables, then the defines that read
// them, then array defines, a function and a parameter. The helpers build nodes in the forms the
// table expects, and tests add further symbols through them or through new layers. Declaration
// order matters, because tests compare iteration results with it.
class ModelTable : public SymbEnv {
 protected:
  void SetUp() override
  {
    SymbEnv::SetUp();
    st = SymbTable_create(env);
    model = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
    // The constant is a bare interned symbol, not one made by var(), and the node is kept in a
    // member so that tests ask for the same one.
    c = sym_intern(env, "c");
    SymbLayer_declare_constant(model, c);
    SymbLayer_declare_state_var(model, var("s"), boolean());
    SymbLayer_declare_frozen_var(model, var("f"), boolean());
    SymbLayer_declare_input_var(model, var("i"), boolean());
    declare_array(var("a"), 0, 1, false);
    declare_array(var("ia"), 0, 1, true);

    node_ptr s = var("s"), f = var("f"), i = var("i");
    define("d_s", node(AND, s, T()));
    define("d_f", node(NOT, f));
    define("d_i", i);
    define("d_si", node(OR, s, i));
    define("d_n", node(NEXT, i));
    define("d_sn", node(AND, node(NEXT, s), f));
    define("d_in", node(AND, node(NEXT, s), i));
    define("d_sin", node(AND, node(AND, node(NEXT, s), s), i));
    // Adds two numbers and reads no variable, which makes it a define that is constant.
    define("d_c", node(PLUS, num(1), num(2)));
    define("d_cat", c);
    // Reads no variable itself; its dependencies come through d_in, which mixes a next state with
    // an input.
    define("d_ref", node(AND, var("d_in"), c));
    define("d_elem", node(ARRAY, var("a"), num(1)));
    define("d_arr", var("ia"));
    // The index is the variable i, so the element is not known statically and both the array and
    // the index count as dependencies.
    define("d_idx", node(ARRAY, var("a"), i));

    SymbLayer_declare_array_define(model, var("ad"), nullptr, array_body({s, i}));
    SymbLayer_declare_array_define(model, var("ad_d"), nullptr, array_body({var("d_i"), node(NEXT, s)}));
    SymbType_ptr args[] = {SymbTablePkg_boolean_type(env)};
    SymbLayer_declare_function(model, var("g"), nullptr,
                               SymbType_create_nfunction(env, NFunction_create_uninterpreted(1, args, SymbTablePkg_boolean_type(env))));
    SymbLayer_declare_parameter(model, var("p"), nullptr, num(1));
  }

  void TearDown() override
  {
    // The table was created from the environment, so it is destroyed first.
    SymbTable_destroy(st);
    SymbEnv::TearDown();
  }

  void define(const char *name, node_ptr body) { SymbLayer_declare_define(model, var(name), nullptr, body); }

  // [e1, e2, ...] as the parser writes an array define.
  node_ptr array_body(std::initializer_list<node_ptr> elements)
  {
    node_ptr list = nullptr;
    // Each step puts an element in front of the list, so walking backwards restores the written
    // order: {s, i} becomes s followed by i and then null.
    for (auto it = std::rbegin(elements); it != std::rend(elements); ++it) list = node(CONS, *it, list);
    return node(ARRAY_DEF, list, nullptr);
  }

  // A variable array of Booleans, its element variables declared as well.
  void declare_array(node_ptr name, int low, int high, bool input, SymbLayer_ptr layer = nullptr)
  {
    // A default argument cannot name a member, so null stands for the model layer.
    if (layer == nullptr) layer = model;
    // The array declaration carries just a name and a type. Whether it is an input or a state
    // array follows from the elements declared below, one for each index with both bounds
    // included: 0 to 1 gives two.
    SymbLayer_declare_variable_array(layer, name, SymbType_create_array(boolean(), low, high));
    for (int k = low; k <= high; ++k) {
      node_ptr element = node(ARRAY, name, num(k));
      if (input) SymbLayer_declare_input_var(layer, element, boolean());
      else SymbLayer_declare_state_var(layer, element, boolean());
    }
  }

  SymbTable_ptr st = nullptr;
  SymbLayer_ptr model = nullptr;
  node_ptr c = nullptr;
};

}  // namespace qorvy_test

#endif
