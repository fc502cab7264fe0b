// A BDD encoding over a layer "m" declared directly, for the booleanisation
// tests: declarations, booleanisation with and without a determinisation
// layer, and BDD comparisons of expressions under the valid-encoding mask.
#ifndef QORVY_TESTS_UNIT_CORE_COMPILE_BOOL_FIXTURE_H
#define QORVY_TESTS_UNIT_CORE_COMPILE_BOOL_FIXTURE_H

#include <string>
#include <vector>

#include "core/compile/compile.h"
#include "core/wff/operators/word_operators.h"
#include "core/utils/array.h"
#include "core/enc/compileBEval.h"
#include "unit/core/enc/bdd/bdd_env.h"

namespace qorvy_test {

class BoolEnv : public BddEncEnv {
 protected:
  void SetUp() override
  {
    BddEncEnv::SetUp();
    m = layer("m");
  }

  node_ptr state(const char *name, SymbType_ptr type)
  {
    node_ptr v = var(name);
    SymbLayer_declare_state_var(m, v, type);
    return v;
  }
  node_ptr boolean(const char *name) { return state(name, bool_type()); }
  node_ptr enumeration(const char *name, std::initializer_list<node_ptr> values)
  {
    return state(name, enum_type(list(values)));
  }
  node_ptr range(const char *name, int lo, int hi)
  {
    node_ptr values = nullptr;
    for (int k = hi; k >= lo; --k) values = node(CONS, num(k), values);
    return state(name, enum_type(values));
  }
  node_ptr wvar(const char *name, int width, bool is_signed = false)
  {
    return state(name, word_type(width, is_signed));
  }

  // Booleanised inside an error region: an error fails the test with the
  // error stream instead of ending the process.
  node_ptr bexpr(node_ptr e, SymbLayer_ptr det = nullptr)
  {
    node_ptr r = nullptr;
    if (!ErrorMgr_protect(errmgr(), [&] { r = det != nullptr ? Compile_expr2bexpr(enc, det, e) : Compile_detexpr2bexpr(enc, e); }))
      ADD_FAILURE() << "booleanisation failed: " << err();
    return r;
  }

  // The bits of a booleanised word, least significant first.
  std::vector<node_ptr> bits_of(node_ptr w)
  {
    std::vector<node_ptr> r;
    array_t *a = node_word_to_array(w);
    for (int i = 0; i < array_size(a); ++i) r.push_back(array_fetch(node_ptr, a, i));
    array_free(a);
    return r;
  }

  // Whether a and b agree on every valid encoding of the variables.
  bool same_under_mask(node_ptr a, node_ptr b)
  {
    bool same = false;
    if (!ErrorMgr_protect(errmgr(), [&] { same = same_under_mask_unprotected(a, b); }))
      ADD_FAILURE() << "evaluation failed: " << err();
    return same;
  }
  bool same_under_mask_unprotected(node_ptr a, node_ptr b)
  {
    bdd_ptr mask = BddEnc_get_state_frozen_vars_mask_bdd(enc);
    bdd_ptr fa = BddEnc_expr_to_bdd(enc, a, nullptr);
    bdd_ptr fb = BddEnc_expr_to_bdd(enc, b, nullptr);
    bdd_and_accumulate(dd, &fa, mask);
    bdd_and_accumulate(dd, &fb, mask);
    const bool same = fa == fb;
    bdd_free(dd, fa);
    bdd_free(dd, fb);
    bdd_free(dd, mask);
    return same;
  }

  SymbLayer_ptr m = nullptr;
};

}  // namespace qorvy_test

#endif
