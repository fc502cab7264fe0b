// Parameter synthesis by bounded model checking: bound by bound, every
// counterexample's parameter values are a bad region whose blocking clause
// goes into the solver, and the bound is asked again until no valuation
// left reaches the target there.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "pelkor/bmc.h"
#include "pelkor/cnf.h"

namespace pelkor {

class ParamBMC : public BMC {
 public:
  ParamBMC(const Options &opts, Model *model, size_t prop_index);
  ~ParamBMC() override = default;

  int32_t prove() override;
  std::vector<std::pair<std::string, std::string>> get_stats() override;
  bool get_final_invariant(std::vector<AigList> *clauses) override;
  bool set_initial_clauses(const std::vector<AigList> &) override { return false; }

  bool block_param_region();

  std::unordered_set<AigLit> params;
  AigList param_list;
  std::vector<AigList> bad_regions;
  uint64_t num_bad_regions = 0;

 private:
  void monotonic_setup();
  // Whether an initial state satisfies the constraint and every region
  // clause recorded so far and c.
  bool initial_states_left(const AigList &c);
  void add_init_region(const AigList &c);

  // The initial states with the regions excluded; built on the first
  // region (the converter goes before its solver).
  std::unique_ptr<SatSolver> init_solver;
  std::unique_ptr<CnfConv> init_conv;
};

}  // namespace pelkor
