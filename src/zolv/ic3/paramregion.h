// The region of parameter values under which a property holds, kept by
// parameter synthesis: every counterexample IC3 finds becomes a constraint
// over the parameters (the negation of the values that allow it), which is
// conjoined to the region. Boolean parameters are read off the first cube;
// otherwise one cube with the initial states is projected (Fourier-Motzkin
// or virtual substitution), or the whole path formula of the trace is projected by an
// all-SMT loop that a pivot limit may cut short.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "zolv/ic3/optionsmanager.h"
#include "zolv/ic3/smtabstractor.h"
#include "zolv/ic3/smtmodelmanager.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/keys.h"

namespace zolv::ic3 {

class ParamRegionExtractor {
 public:
  ParamRegionExtractor(SmtModelManager* model, OptionsManager* options);
  ~ParamRegionExtractor();
  ParamRegionExtractor(const ParamRegionExtractor&) = delete;
  ParamRegionExtractor& operator=(const ParamRegionExtractor&) = delete;

  // Raises Exception("non-Boolean parameters incompatible with monotonic
  // option") when "param_monotonic" is set and a parameter is not Boolean.
  void initialize(const Term* property, const std::vector<const Term*>& params);
  // The constraint conjoined to the region (false: no value is left); 0
  // when the trace form found none (cut by the pivot limit, or the path
  // formula is unsatisfiable), the region then unchanged.
  Expr extract_region(const std::vector<std::vector<Expr>>& trace, bool single_cube);
  // as_maintained false with "param_minreg" (and a non-Boolean parameter):
  // the region restricted to values with an initial state, cached until
  // the next extraction.
  Expr get_region(bool as_maintained);

  bool all_boolean() const { return d_all_boolean; }
  // The formula the last single-cube extraction handed to the driver (the
  // cube and the initial states).
  const Term* last_driver_input() const { return d_last_driver_input; }

  const Term* get_timed(const Term* t, int k);
  const Term* cube2term(const std::vector<Expr>& cube);
  const Term* get_init();
  const Term* get_trans();
  void get_vars(const Term* t, std::vector<const Term*>& out);
  // Null when the pivot limit stopped the loop, or no model was found.
  const Term* do_exist_elim(const Term* formula, const std::vector<const Term*>& vars);

 private:
  Expr add_constraint(const Term* c);
  Expr extract_boolean(const std::vector<Expr>& cube);
  Expr extract_cube(const std::vector<Expr>& cube);
  Expr extract_trace(const std::vector<std::vector<Expr>>& trace);
  // Sorted by id, duplicates and parameters (of the given set) dropped.
  static void clean_vars(std::vector<const Term*>& vars, const hsh::HashSet<const Term*>& drop);

  SmtModelManager* d_model;
  OptionsManager* d_options;
  TermManager* d_tm;
  std::unique_ptr<SmtAbstractor> d_abstractor;
  hsh::HashSet<const Term*> d_params;
  bool d_all_boolean = false;
  bool d_monotonic;
  std::vector<const Term*> d_vars;
  const Term* d_region;
  const Term* d_minimized = nullptr;
  const Term* d_property = nullptr;
  const Term* d_last_driver_input = nullptr;
};

}  // namespace zolv::ic3
