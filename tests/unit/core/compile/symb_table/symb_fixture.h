// Helpers shared by the cache, layer and table tests: names, a trigger
// journal and the running of code that must end in an error.
#ifndef QORVY_TESTS_UNIT_CORE_COMPILE_SYMB_TABLE_SYMB_FIXTURE_H
#define QORVY_TESTS_UNIT_CORE_COMPILE_SYMB_TABLE_SYMB_FIXTURE_H

#include <string>
#include <vector>

#include "../../wff/expr_env.h"
#include "core/utils/ErrorMgr.h"

namespace qorvy_test {

// What a trigger saw: action and symbol, in call order.
struct Journal {
  std::vector<std::pair<int, node_ptr>> calls;
  static void record(SymbTable_ptr, node_ptr sym, SymbTriggerKind action, void *arg)
  {
    static_cast<Journal *>(arg)->calls.emplace_back(static_cast<int>(action), sym);
  }
  static void record_again(SymbTable_ptr t, node_ptr sym, SymbTriggerKind action, void *arg)
  {
    record(t, sym, action, arg);
  }
};

class SymbEnv : public ExprEnv {
 protected:
  ErrorMgr_ptr errmgr() { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }

  // m.x style names: DOT(DOT(NULL, m), x).
  node_ptr qualified(const char *module, const char *name)
  {
    return node(DOT, node(DOT, nullptr, sym_intern(env, module)), sym_intern(env, name));
  }
  node_ptr named(int i) { return var(("v" + std::to_string(i)).c_str()); }
  SymbType_ptr boolean() { return SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr); }
  SymbType_ptr integer() { return SymbType_create(env, SYMB_TYPE_INTEGER, nullptr); }

  template <class Work>
  bool fails(Work &&work)
  {
    return !ErrorMgr_protect(errmgr(), work);
  }
};

}  // namespace qorvy_test

#endif
