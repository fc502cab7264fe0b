// IC3 on a localisation abstraction held per frame: a latch that is not
// visible in frame i has no next-state function in the queries that step
// out of frame i. Chains of proof obligations that reach frame 0 are
// checked on the concrete model, by a bounded unrolling along the frames
// or by a nested concrete IC3; a spurious chain makes the latches of the
// refutation's core visible, a real one is the counterexample.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "pelkor/bmc.h"
#include "pelkor/ic3.h"

namespace pelkor {

class AbsIC3 : public IC3 {
 public:
  AbsIC3(const Options &opts, Model *model, uint64_t prop_index);
  ~AbsIC3() override;

  std::vector<std::pair<std::string, std::string>> get_stats() override;
  void new_frame() override;
  void get_next(const Cube &cube, Cube *out, int frame) override;
  bool is_cex(ProofObligationQueue &queue) override;

  // True when the chain was spurious and the abstraction was refined;
  // false when it is real and the trace is stored.
  bool refine_cex(const ProofObligation &obligation);
  bool refine_cex_bmc(const ProofObligation &obligation);
  bool refine_cex_ic3(const ProofObligation &obligation);
  void init_bmc_sink();
  void refine_bmc_add_frame(SatSolver &solver, CnfConv &conv, int frame);
  AigLit get_frame_formula(const std::vector<Frame> &frames, size_t start, bool primed);

  std::vector<std::unordered_set<AigLit>> refinement_vars;
  std::unique_ptr<BmcCnfSink> bmc_sink;
  std::vector<SatLit> bmc_trans_lits;
  uint64_t num_refinements = 0;
  double refinement_time = 0;

 private:
  void make_visible(AigLit latch, size_t from_frame);
  // Per latch (statevars order): whether the property or the constraint
  // depends on it through any number of steps. Set with the template.
  std::vector<bool> in_cone;
  void find_cone();
};

}  // namespace pelkor
