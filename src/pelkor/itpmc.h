// Interpolation-based model checking (McMillan, "Interpolation and
// SAT-based model checking", 2003): for growing bounds k the reachable-set
// approximation R, one transition, k - 1 more and a window of bad frames
// are refuted; the interpolant of the first step widens R until R stops
// growing (holds) or the problem is satisfiable from the initial states
// (violated).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pelkor/itp.h"
#include "pelkor/prover.h"

namespace pelkor {

class ItpMc : public Prover {
 public:
  ItpMc(const Options &opts, Model *model, uint64_t prop);
  ~ItpMc() override;
  ItpMc(const ItpMc &) = delete;
  ItpMc &operator=(const ItpMc &) = delete;

  // Throws Prover::error without a proof-producing solver, after the check
  // of the initial states.
  int32_t prove() override;
  std::vector<std::pair<std::string, std::string>> get_stats() override;
  void set_search_bound_callback(SearchBoundCallback *cb) override { callback = cb; }
  int32_t get_counterexample_trace(std::vector<AigList> *out) override;
  bool get_final_invariant(std::vector<AigList> *) override { return false; }

  void setup_init_trans();
  SatLit clausify(AigLit a, int group);
  AigLit interpolant(uint64_t proof, const std::vector<int> &b_groups);
  void reset_itp();
  int32_t finite_run(int k);
  void extract_cex(bool from_itp, int n);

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
  int grp_a = -1, grp_b = -1, grp_t = -1;
  std::vector<AigList> trace;
  int32_t verbosity;
  int32_t depth = 0;
  int32_t num_itp = 0, num_resets = 0;
  double prove_time = 0, clausify_time = 0, solve_time = 0, itp_time = 0;

 private:
  bool solve(SatSolver &s);
};

}  // namespace pelkor
