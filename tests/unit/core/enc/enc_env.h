// A started framework whose main symbol table gets layers and variables
// declared directly, for the encodings' tests.
#ifndef QORVY_TESTS_UNIT_CORE_ENC_ENC_ENV_H
#define QORVY_TESTS_UNIT_CORE_ENC_ENC_ENV_H

#include <initializer_list>
#include <cstdlib>
#include <string>

#include "../wff/expr_env.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/utils.h"
#include "core/utils/ErrorMgr.h"

namespace qorvy_test {

// Starts the expression fixture, keeps its symbol table in st and adds short builders for layers,
// atoms, lists and types, so that tests can declare variables directly. A derived SetUp must call
// this one before it uses st or layer().
class EncEnv : public ExprEnv {
 protected:
  void SetUp() override
  {
    ExprEnv::SetUp();
    st = table();
  }

  SymbLayer_ptr layer(const char *name, SymbLayerInsertPolicy policy = SYMB_LAYER_POS_BOTTOM)
  {
    return SymbTable_create_layer(st, name, policy);
  }

  node_ptr atom(const char *name) { return sym_intern(env, name); }

  // The cons list of the nodes, in order.
  node_ptr list(std::initializer_list<node_ptr> items)
  {
    node_ptr l = nullptr;
    // Walks backwards, putting each item in front of the list built so far; no items give nullptr.
    for (auto it = items.end(); it != items.begin();) l = node(CONS, *--it, l);
    return l;
  }

  SymbType_ptr enum_type(node_ptr values) { return SymbType_create(env, SYMB_TYPE_ENUM, values); }
  SymbType_ptr bool_type() { return SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr); }
  SymbType_ptr word_type(int width, bool is_signed = false)
  {
    return SymbType_create(env, is_signed ? SYMB_TYPE_SIGNED_WORD : SYMB_TYPE_UNSIGNED_WORD, num(width));
  }

  std::string show(node_ptr n)
  {
    char *s = sprint_node(MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), n);
    // The text is copied before the buffer is freed. A null result becomes a visible marker, and
    // free accepts null.
    std::string r = s != nullptr ? s : "<null>";
    std::free(s);
    return r;
  }

  SymbTable_ptr st = nullptr;
};

}  // namespace qorvy_test

#endif
