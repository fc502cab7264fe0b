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
  // Adds trans at step k. A Boolean system's relation is converted to CNF
  // once, over template variables; each step renames the template's leaves
  // to their copies at the step and its gates to fresh variables, instead
  // of timing the whole graph and mapping it again.
  void add_trans(int k);
  // The property at step k (an invariant's; in the template with trans).
  SatLit prop_at(int k);
  void build_template();
  void build_trans_template();
  // Adds the template's clauses in [clauses_from, clauses_to) for step k,
  // giving its variables in [vars_from, vars_to) their step-k literals;
  // answers the literal of root.
  int instantiate(std::size_t vars_from, std::size_t vars_to, std::size_t clauses_from, std::size_t clauses_to,
                  int root, int k);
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
  // Template variable v (from 1) is the leaf d_tmpl_leaf[v] (0 for a gate);
  // clause i is d_tmpl_lits[d_tmpl_end[i - 1], d_tmpl_end[i]).
  bool d_tmpl_built = false, d_tmpl_trans_built = false;
  // The template's node labels while it is built.
  hsh::HashMap<Expr, int> d_tmpl_labels;
  std::vector<Expr> d_tmpl_leaf;
  std::vector<int> d_tmpl_lits;
  std::vector<std::size_t> d_tmpl_end;
  int d_tmpl_root = 0, d_tmpl_prop_root = 0;
  // The property's variables and clauses come first (none outside mode 0).
  std::size_t d_tmpl_prop_vars = 1, d_tmpl_prop_clauses = 1;
  SatLit d_prop_lit = 0;
  std::vector<SatLit> d_rename, d_tmpl_clause;
  int d_depth = -1;
  int d_K = -1;
};

// The maker the prover factory uses for the BMC mode.
Prover* new_bmc_prover(Logger* logger, SmtModelManager* model, OptionsManager* options);

}  // namespace zolv::ic3
