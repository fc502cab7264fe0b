// A started framework with its decision-diagram manager, helpers that build
// BDDs over the manager's variables, and the running of code that must end
// in a reported error.
#ifndef QORVY_TESTS_UNIT_CORE_DD_DD_ENV_H
#define QORVY_TESTS_UNIT_CORE_DD_DD_ENV_H

#include <string>
#include <vector>

#include "../wff/expr_env.h"
#include "core/dd/VarsHandler.h"
#include "core/dd/dd.h"
#include "core/utils/ErrorMgr.h"

namespace qorvy_test {

class DdEnv : public ExprEnv {
 protected:
  void SetUp() override
  {
    ExprEnv::SetUp();
    dd = DD_MGR(TamrixEnv_get_value(env, ENV_DD_MGR));
    ASSERT_NE(dd, nullptr);
  }

  void TearDown() override
  {
    for (bdd_ptr f : held) bdd_free(dd, f);
    held.clear();
    ExprEnv::TearDown();
  }

  ErrorMgr_ptr errmgr() { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }
  OptsHandler_ptr opts() { return fw.opts(); }

  // Runs work in a protected region; true when an error abandoned it.
  template <class Work>
  bool fails(Work &&work)
  {
    return !ErrorMgr_protect(errmgr(), work);
  }

  // The BDD of variable i, released at tear-down.
  bdd_ptr v(int i) { return keep(bdd_new_var_with_index(dd, i)); }
  bdd_ptr keep(bdd_ptr f)
  {
    held.push_back(f);
    return f;
  }

  // Evaluates f under the assignment (bit i of bits for variable i).
  bool eval(bdd_ptr f, unsigned long bits, int nvars)
  {
    std::vector<int> values(static_cast<size_t>(nvars), 0);
    for (int i = 0; i < nvars; ++i) values[static_cast<size_t>(i)] = (bits >> i) & 1u;
    return calculate_bdd_value(dd, f, values.data()) != 0;
  }

  DDMgr_ptr dd = nullptr;
  std::vector<bdd_ptr> held;
};

}  // namespace qorvy_test

#endif
