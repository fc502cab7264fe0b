// Parameter synthesis by IC3: parameters are latches that never change;
// every counterexample's parameter values describe a bad region, whose
// blocking clause goes into the solvers instead of ending the proof. The
// clauses are the final invariant: the property holds exactly for the
// valuations that satisfy them all. In monotonic mode (making a parameter
// true never breaks the property) regions are made of false parameters,
// and their number can be bounded, fixed or layer by layer.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "pelkor/ic3.h"

namespace pelkor {

// The latches named by "-paramic3-params-list", in list order; throws
// Prover::error for a number that is no latch ("parameter is not a state
// var") or a latch that changes ("parameter is not a frozen var").
std::unordered_set<AigLit> read_param_list(const Options &opts, Model *model);

// Puts the model's constraint back on every way out of a scope.
struct RestoreConstraint {
  Model *m;
  AigLit c;
  ~RestoreConstraint() { m->set_aiger_constraint(c); }
};

class ParamIC3 : public IC3 {
 public:
  ParamIC3(const Options &opts, Model *model, uint64_t prop_index);
  ~ParamIC3() override;

  int32_t prove() override;
  std::vector<std::pair<std::string, std::string>> get_stats() override;
  bool get_final_invariant(std::vector<AigList> *clauses) override;
  void send_init(IC3Solver &solver, SatLit act) override;
  void reset_trans_solver(IC3Solver &solver, unsigned long frame) override;
  void new_frame() override;
  bool check_init() override;
  bool get_bad_cube(Cube *out) override;
  bool is_cex(ProofObligationQueue &queue) override;
  void print_frames_extra() override;

  SatLit clausify_atmost(IC3Solver &solver);
  void make_atmost_bound(uint64_t n);
  void assume_atmost_bound(IC3Solver &solver);
  bool increase_atmost_bound(IC3Solver &solver);
  bool add_blocking_clause(const AigList &clause);
  bool block_bad_region(ProofObligationQueue &queue);
  bool block_bad_init_region(IC3Solver &scratch);
  void get_invariant_clauses(std::vector<AigList> *out);
  // Whether the regions are all of them: the other engine's invariant
  // clauses (given back in out) that hold without its bound, with the
  // regions, prove the property.
  bool invariant_is_ok(ParamIC3 &other, const std::vector<AigList> &regions, std::vector<AigList> *out);
  void update_stats(const ParamIC3 &other);

  std::unordered_set<AigLit> params;
  AigList param_list;
  std::vector<AigList> bad_regions;
  AigLit atmost_lit;
  AigList bound_lits;
  uint64_t atmost_bound = 0;
  uint64_t num_bad_regions = 0;
  uint64_t min_region_size = 0, max_region_size = 0;
  // Set by the layered search on its nested engines: every region of fewer
  // enabled parameters than the bound is blocked, so the enabled parameters
  // of any bad path under the bound are a minimal region, and regions can
  // be enumerated by bounded search (block_regions_upto).
  bool minimal_by_bound = false;
  // An initial state has every parameter true, under the regions so far
  // (monotonic regions keep it).
  bool all_true_initial = false;

 private:
  void add_region_clause(IC3Solver &solver, const AigList &clause, SatLit guard);
  void count_region(const AigList &clause);
  void prefer_params(IC3Solver &solver);
  void constrain_bound(IC3Solver &solver);
  void block_regions_upto(int steps);
  // The bounded search of block_regions_upto: initial states, the regions
  // and the bound, unrolled to bmc_steps with every step up to it checked
  // empty of bad paths; bmc_regions regions are in it.
  IC3Solver bmc;
  int bmc_steps = -1;
  int bmc_constrained = -1;
  size_t bmc_regions = 0;
  int32_t prove_layered();
  bool check_invariant(const std::vector<AigList> &clauses, const std::vector<AigList> &regions);
  // The model's constraint before the layers added their regions to it.
  AigLit base_constraint;
  // The last failed completeness check: its number of regions and clauses.
  size_t failed_check_regions = SIZE_MAX;
  std::vector<AigList> failed_check_clauses;
};

}  // namespace pelkor
