// Bounded model checking of one property on a single incremental solver:
// the system is unrolled one step at a time and each depth's check is an
// assumption, so learnt clauses stay valid across depths. Invariants are
// checked directly; liveness properties by a lasso encoding (a copy of the
// loop state, selectors for the loop start, flags for "loop started" and
// "violated in the loop") or by a k-liveness counter bound raised at every
// satisfiable depth; both honour k-zeno when the model has a time variable.
#pragma once

#include <memory>
#include <vector>

#include "zolv/ic3/cnfmanager.h"
#include "zolv/ic3/ic3sat.h"
#include "zolv/ic3/prover.h"
#include "zolv/ic3/unroller.h"

namespace zolv::ic3 {

class BmcProver : public Prover {
 public:
  // Throws "no back end named " NAME when the solver option names a back
  // end the registry lacks.
  BmcProver(Logger* logger, ModelManager* model, OptionsManager* options);
  ~BmcProver() override;

  lbool prove(int prop) override;
  bool get_counterexample_trace(Witness& out) override;
  bool get_final_invariant(Witness&) override { return false; }
  Stats get_stats() override;
  void set_search_bound_callback(const SearchBoundCallback* cb) override { d_callback = cb; }

  void initialize(int prop);
  lbool step();
  void clear();
  int depth() const { return d_depth; }

 private:
  void init_liveness();
  void step_liveness();
  Expr extend_k_liveness(int prop);
  bool optimize(Expr& init, Expr& trans, Expr& prop);
  const Term* make_equal(const Term* a, const Term* b);
  bool use_kzeno() const;
  bool term_level() const { return d_smt && !d_model->is_boolean(); }
  SatLit lit(Expr e) { return d_cnf->clausify(e); }
  SatLit timed(Expr e, int k) { return lit(d_unroller->at_time(e, k)); }
  // The loop state at depth d: every loop variable equals its copy there.
  void loop_state(SatLit s, int d);
  void iff_or_and(SatLit out, SatLit prev, SatLit a, SatLit b);

  Logger* d_logger;
  ModelManager* d_model;
  SmtModelManager* d_smt;
  OptionsManager* d_options;
  IC3SatSolver* d_solver = nullptr;
  CnfManager* d_cnf = nullptr;
  Unroller* d_unroller = nullptr;
  std::vector<SatLit> d_assumptions;
  int d_prop = -1;
  Expr d_p = 0;
  Expr d_trans = 0;
  int d_mode = 0;
  std::vector<Expr> d_bool_loopvars;
  std::vector<const Term*> d_term_loopvars;
  SatLit d_selector = 0, d_started = 0, d_violated = 0, d_progressed = 0, d_advanced = 0;
  std::vector<SatLit> d_old_selectors;
  const Term* d_loop_time = nullptr;
  double d_cnf_time = 0, d_solve_time = 0, d_prove_time = 0, d_start = 0;
  const SearchBoundCallback* d_callback = nullptr;
  int d_depth = -1;
  int d_K = -1;
};

// The maker the prover factory uses for the BMC mode.
Prover* new_bmc_prover(Logger* logger, SmtModelManager* model, OptionsManager* options);

}  // namespace zolv::ic3
