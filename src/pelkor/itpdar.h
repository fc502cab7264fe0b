// Dual approximated reachability (Vizel, Grumberg and Shoham, "Intertwined
// forward-backward reachability analysis using interpolants", 2013): a
// forward sequence over-approximating the states reachable in 0, 1, ...
// steps and a backward one over-approximating the states that reach a bad
// state in 0, 1, ... steps grow together by interpolants, locally from a
// pair no transition connects, else globally from an unrolled path; a
// fixpoint of either proves the property.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pelkor/itp.h"
#include "pelkor/prover.h"

namespace pelkor {

class ItpDar : public Prover {
 public:
  // Throws Prover::error without a proof-producing solver.
  ItpDar(const Options &opts, Model *model, size_t prop_index);
  ~ItpDar() override;
  ItpDar(const ItpDar &) = delete;
  ItpDar &operator=(const ItpDar &) = delete;

  int32_t prove() override;
  std::vector<std::pair<std::string, std::string>> get_stats() override;
  void set_search_bound_callback(SearchBoundCallback *cb) override { callback = cb; }
  int32_t get_counterexample_trace(std::vector<AigList> *out) override;
  bool get_final_invariant(std::vector<AigList> *) override { return false; }

  SatLit clausify(AigLit a, int group, bool global);
  void reset_loc();
  void reset_glb();
  void setup_init_trans();
  int find_strengthen();
  bool loc_strengthen();
  void iter_ls(int a, bool forward_only);
  bool glb_strengthen();
  bool fixpoint(bool forward);
  void extract_cex(int length);

  Options opts;
  Model *model;
  size_t prop_index;
  AigLit init = 0, trans = 0, bad = 0, trans0 = 0;
  SatSolverFactory *factory = nullptr;
  std::unique_ptr<SatSolver> loc_solver;
  std::unique_ptr<SatSolver> check_solver;
  std::unique_ptr<ItpUnroll> unroller;
  std::unique_ptr<CnfConv> conv;
  std::unique_ptr<ItpManager> loc_itp;
  std::unique_ptr<SatSolver> glb_solver;
  std::unique_ptr<ItpManager> glb_itp;
  int32_t status = 2;
  std::vector<SatLit> assumptions;
  SearchBoundCallback *callback = nullptr;
  AigList fwd, bwd;
  int grp_trans = -1, grp_fwd = -1, grp_bwd = -1;
  std::vector<int> glb_groups;
  std::vector<AigList> trace;
  int32_t verbosity;
  int32_t depth = 0;
  int32_t num_sat = 0, num_fix = 0, num_loc = 0, num_glb = 0, num_itp = 0;
  double prove_time = 0, clausify_time = 0, solve_time = 0, itp_time = 0, fixpoint_time = 0;

 private:
  bool solve(SatSolver &s);
  bool check_pair(int f, int b);
  AigLit itp(ItpManager &m, SatSolver *s, const std::vector<int> &b_groups, int frame);
  AigLit conj(AigLit a, AigLit b) { return unroller->own_aig.aig_and(a, b); }
};

}  // namespace pelkor
