// Parameter synthesis in two stages: bounded model checking collects the
// bad regions within its depth bound cheaply, then IC3 runs on the model
// restricted to the valuations outside them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pelkor/parambmc.h"
#include "pelkor/paramic3.h"

namespace pelkor {

class ParamBMCIC3 : public Prover {
 public:
  ParamBMCIC3(const Options &opts, Model *model, uint64_t prop_index);
  ~ParamBMCIC3() override;

  int32_t prove() override;
  std::vector<std::pair<std::string, std::string>> get_stats() override;
  int32_t get_counterexample_trace(std::vector<AigList> *trace) override;
  bool get_final_invariant(std::vector<AigList> *clauses) override;

  Options opts;
  Model *model;
  uint64_t prop_index;
  std::unique_ptr<ParamBMC> bmc;
  std::unique_ptr<ParamIC3> ic3;
  AigLit orig_constraint;
  AigLit region_constraint;
};

}  // namespace pelkor
