// Interpolation sequences (Vizel and Grumberg, "Interpolation-sequence
// based model checking", 2009): one refutation of the bound-k unrolling,
// split into one group per time frame, gives the interpolants of all cuts;
// each strengthens the reachability approximation of its frame, and the
// property holds when one approximation lies within the earlier ones.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pelkor/itp.h"
#include "pelkor/prover.h"

namespace pelkor {

class ItpSeq : public Prover {
 public:
  // Throws Prover::error without a proof-producing solver.
  ItpSeq(const Options &opts, Model *model, uint64_t prop);
  ~ItpSeq() override;
  ItpSeq(const ItpSeq &) = delete;
  ItpSeq &operator=(const ItpSeq &) = delete;

  int32_t prove() override;
  std::vector<std::pair<std::string, std::string>> get_stats() override;
  void set_search_bound_callback(SearchBoundCallback *cb) override { callback = cb; }
  int32_t get_counterexample_trace(std::vector<AigList> *out) override;
  bool get_final_invariant(std::vector<AigList> *) override { return false; }

  void setup_init_trans();
  SatLit clausify(AigLit a, int group);
  bool update_reachable(int k);
  bool fixpoint();
  void extract_cex(int n);

  Options opts;
  Model *model;
  uint64_t prop;
  AigLit init = 0, trans = 0, bad = 0;
  SatSolverFactory *factory = nullptr;
  std::unique_ptr<SatSolver> itp_solver;
  std::unique_ptr<SatSolver> check_solver;
  std::unique_ptr<CnfConv> check_conv;
  std::unique_ptr<ItpUnroll> unroller;
  std::unique_ptr<ItpManager> itp;
  int32_t result = 2;
  std::vector<SatLit> assumptions;
  SearchBoundCallback *callback = nullptr;
  AigList reach;
  std::vector<int> frame_groups;
  std::vector<AigList> trace;
  int32_t verbosity;
  int32_t depth = 0;
  int32_t num_sat = 0, num_fix = 0, num_itp = 0;
  double prove_time = 0, clausify_time = 0, solve_time = 0, itp_time = 0, fixpoint_time = 0;

 private:
  bool solve(SatSolver &s);
};

}  // namespace pelkor
