// Shared by the environment tests: a formula under a model's values, folded
// by the simplifier, and the formula conjoined with the model for a peer.
#ifndef QORVY_TESTS_ZOLV_ENV_MODEL_CHECK_H
#define QORVY_TESTS_ZOLV_ENV_MODEL_CHECK_H

#include <map>
#include <vector>

#include "zolv/rewriting/stdtermsimplifier.h"
#include "zolv/terms/termmanager.h"

namespace model_check {

// f folded by the term manager's simplifier over the model's values.
inline const zolv::Term* folded(zolv::TermManager& tm, const zolv::Term* f,
                                const std::map<const zolv::Term*, const zolv::Term*>& model)
{
  std::vector<const zolv::Term*> from, to;
  for (auto& [c, v] : model) {
    from.push_back(c);
    to.push_back(v);
  }
  zolv::StdTermSimplifier simplifier(&tm);
  zolv::TermSimplifier* old = tm.get_simplifier();
  bool was = tm.simplifications_enabled();
  tm.set_simplifier(&simplifier);
  tm.enable_simplifications(true);
  const zolv::Term* r = tm.substitute(f, from, to);
  tm.set_simplifier(old);
  tm.enable_simplifications(was);
  return r;
}

// f and every pair of the model as an equation (an equivalence for Booleans).
inline const zolv::Term* with_model(zolv::TermManager& tm, const zolv::Term* f,
                                    const std::map<const zolv::Term*, const zolv::Term*>& model)
{
  for (auto& [c, v] : model)
    f = tm.make_and(f, c->get_symbol()->get_output_type() == tm.get_bool_type() ? tm.make_iff(c, v) : tm.make_equal(c, v));
  return f;
}

}  // namespace model_check

#endif
