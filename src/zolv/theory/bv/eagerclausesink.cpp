// The eager clause sink: bit literals translated to DPLL literals.
#include "zolv/theory/bv/eagerclausesink.h"

namespace zolv {
namespace bv {
namespace eager {

// Passes fresh variables, proxies and clauses from a bit-blaster to the main engine and reads
// values back. add_clause translates the pending clause into the reused buffer dpll_clause and
// empties both, so the next clause starts from nothing.
BvLit EagerClauseSink::new_atom()
{
  ++num_vars;
  return bvlit_of_var(dpll->new_var());
}

bool EagerClauseSink::get_proxy(const Term* atom, BvLit* out)
{
  if (!proxies_enabled) return false;
  int var = -1;
  dpll->make_proxy(atom, &var);
  *out = bvlit_of_var(var);
  return true;
}

void EagerClauseSink::add_clause()
{
  for (BvLit l : d_clause) {
    if (l == l_true) {
      d_clause.clear();
      dpll_clause.clear();
      return;
    }
    if (l == l_false) continue;
    dpll_clause.push_back(to_dpll(l));
  }
  d_clause.clear();
  ++num_clauses;
  try {
    dpll->add_clause_inplace(dpll_clause, false, true);
  } catch (...) {
    // The buffer outlives the call, so literals left in it would end up in the next clause.
    dpll_clause.clear();
    throw;
  }
  dpll_clause.clear();
}

lbool EagerClauseSink::value(int var, bool from_model) const
{
  if (from_model || dpll->get_preprocessor()) return dpll->get_full_model_value(var);
  if (var < 0 || var >= dpll->num_vars()) return l_Undef;
  return dpll->var_value(var);
}

}  // namespace eager
}  // namespace bv
}  // namespace zolv
