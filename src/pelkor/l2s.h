// Liveness checked by a safety engine (Biere, Artho and Schuppan,
// "Liveness checking as safety checking", 2002): a copy of the model gains
// shadow latches that hold a loop state and a latch that records the
// property's failure since that state; reaching the loop state again with
// the record set is a bad state, and the inner engine's counterexample is
// a lasso of the source model.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pelkor/aig.h"
#include "pelkor/model.h"
#include "pelkor/opts.h"
#include "pelkor/prover.h"

namespace pelkor {

class L2S : public Prover {
 public:
  L2S(const std::string &inner_name, const Options &opts, Model *model, size_t prop_index);
  // The inner engine goes before the model it works on.
  ~L2S() override;

  // 2 when the property is no liveness property or the encoding is
  // unknown; otherwise the inner engine's answer. Its errors pass out.
  int32_t prove() override;
  std::vector<std::pair<std::string, std::string>> get_stats() override;
  void set_search_bound_callback(SearchBoundCallback *cb) override { callback = cb; }
  int32_t get_counterexample_trace(std::vector<AigList> *out) override;
  bool get_final_invariant(std::vector<AigList> *) override { return false; }

  bool initialize();
  AigLit encode_0();
  AigLit encode_1();
  AigLit encode_2();

  std::string inner_name;
  Options opts;
  Model *model;
  size_t prop_index;
  SearchBoundCallback *callback = nullptr;
  std::unique_ptr<Model> l2s_model;
  std::unique_ptr<Prover> inner;
  AigList shadow_latches;

 private:
  AigLit justice() const;
  AigLit equal(AigLit a, AigLit b);
};

}  // namespace pelkor
