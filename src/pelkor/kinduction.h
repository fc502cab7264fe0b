// k-induction (Sheeran, Singh and Staalmarck, "Checking safety properties
// using induction and a SAT-solver", 2000; with the lazy simple-path
// constraints of Een and Soerensson, "Temporal induction by incremental SAT
// solving", 2003): for depth k = 0, 1, ... a base case from the initial
// states and an induction step from any state, both on one incremental
// solver that differ only in the assumed polarity of the initial-state
// guard.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "pelkor/aig.h"
#include "pelkor/model.h"
#include "pelkor/opts.h"
#include "pelkor/prover.h"
#include "pelkor/satsolver.h"

namespace pelkor {

class KInduction : public Prover {
 public:
  KInduction(const Options &opts, Model *model, size_t prop_index);
  ~KInduction() override = default;

  // 1 proved, 0 violated, 2 undecided (depth bound, or not a safety
  // property).
  int32_t prove() override;
  std::vector<std::pair<std::string, std::string>> get_stats() override;
  void set_search_bound_callback(SearchBoundCallback *cb) override { callback = cb; }
  int32_t get_counterexample_trace(std::vector<AigList> *out) override;
  bool get_final_invariant(std::vector<AigList> *) override { return false; }

  Options opts;
  Model *model;
  size_t prop_index;
  SearchBoundCallback *callback = nullptr;
  std::vector<AigList> trace;
  int32_t verbosity, max_depth;
  int64_t depth = 0;
  uint64_t num_simple_path_constraints = 0;
  double prove_time = 0, clausify_time = 0, base_time = 0, step_time = 0, preprocess_time = 0;
};

}  // namespace pelkor
