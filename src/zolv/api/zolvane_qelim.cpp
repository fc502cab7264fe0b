// Quantifier elimination of the exported interface: the all-SMT
// Fourier-Motzkin driver, with the rational relaxation of integer
// constants reported to the caller.
#include <vector>

#include "zolv/api/zolvane.h"
#include "zolv/api/zolvane_internal.h"
#include "zolv/qelim/existelim.h"
#include "zolv/utils/logger.h"

using namespace zolv;
using namespace zolv::api;

// Works in rational arithmetic, so the caller learns through exact whether the result can be taken
// as an equivalent: 1 needs both a complete run and no integer among the variables. Eliminating a
// rational x and an integer y therefore reports 0 even when the run was complete.
zolv_term zolv_exist_elim(zolv_env e, zolv_term formula, const zolv_term *vars, size_t n, int *exact)
{
  return guarded(e, zolv_term{nullptr}, [=] {
    need_idle(rec(e));
    if (n != 0 && vars == nullptr) throw Exception("null array of variables");
    TermManager *m = mgr_of(e);
    const Term *phi = need(formula);
    std::vector<const Term *> vs;
    bool rational = true;
    for (size_t i = 0; i < n; ++i) {
      const Term *v = need(vars[i]);
      // Checked before the elimination starts, so one bad entry refuses the whole call.
      if (!m->is_constant(v->get_symbol())) throw Exception("a variable to eliminate is not a constant");
      rational = rational && v->get_symbol()->get_output_type() != m->get_int_type();
      vs.push_back(v);
    }
    existelim::ExistElimOptions opts{true, false, true, true, 0, true};
    Logger quiet;
    bool complete = true;
    const Term *r = existelim::exist_elim(m, &quiet, phi, vs, existelim::EXISTELIM_FM_ALLSMT, opts, &complete);
    // Reached only on success: after an error exact keeps its old value.
    if (exact != nullptr) *exact = complete && rational ? 1 : 0;
    return mk_term(r);
  });
}
