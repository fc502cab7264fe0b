// The back end on the solver's own DPLL(T) engine: IC3 literals are engine
// literals shifted by one variable, temporary clause groups are the
// engine's backtrack points, frame garbage collection is the engine's
// batch clause removal, and theory atoms get the engine's proxies. Its
// factory makes Boolean-only or theory solvers (with forced model
// generation for the "-model" flavour) and the matching CNF managers and
// unrollers.
#pragma once

#include <memory>
#include <vector>

#include "zolv/dpll/dpllsolver.h"
#include "zolv/ic3/ic3sat.h"
#include "zolv/ic3/smtmodelmanager.h"

namespace zolv {
class TheoryManager;
class ModelStore;
}  // namespace zolv

namespace zolv::ic3 {

class IC3ZolvSolver : public IC3SmtSolver {
 public:
  // boolean_only: no theory manager, so proxy_var answers 0.
  IC3ZolvSolver(ModelManager* model, const Configuration* config, bool boolean_only);
  ~IC3ZolvSolver() override;
  IC3ZolvSolver(const IC3ZolvSolver&) = delete;
  IC3ZolvSolver& operator=(const IC3ZolvSolver&) = delete;

  SatLit new_var() override;
  const void* add_clause(const std::vector<SatLit>& lits) override;
  using IC3SatSolver::add_clause;
  bool solve(const std::vector<SatLit>& assumptions) override;
  lbool solve_approx(const std::vector<SatLit>& assumptions, unsigned long limit) override;
  lbool get_model_value(SatLit l) override;
  void get_model(std::vector<SatLit>& out) override;
  void get_unsat_core(hsh::HashSet<SatLit>& set) override;
  void set_important_var(int var, bool yes) override;
  void set_polarity_hint(int var, lbool value) override;
  void set_decision_var(int var, bool yes) override;
  void reset_heuristics() override;
  void begin_temp_clauses() override;
  void end_temp_clauses() override;
  void begin_perm_clauses() override;
  void end_perm_clauses() override;
  void begin_gc_clauses(SatLit) override {}
  const void* gc_mark_clause(const void* handle, const std::vector<SatLit>* lits, bool keep) override;
  SatLit end_gc_clauses() override;
  bool add_preferred_for_branching(int var) override;
  SatLit proxy_var(const Term* atom, bool base_level) override;
  const Term* proxy_term(int var) override;
  bool build_smt_model() override;
  const Term* get_smt_model_value(const Term* t) override;

  DpllSolver* engine() const { return d_dpll.get(); }

 private:
  static dpll::Lit to_engine(SatLit l) { return dpll::make_lit((l < 0 ? -l : l) - 1, l < 0); }
  static SatLit from_engine(dpll::Lit c) { return (c & 1) ? -((c >> 1) + 1) : (c >> 1) + 1; }
  void translate(const std::vector<SatLit>& lits);
  bool group_open() const { return !d_dpll->get_backtrack_point_lits().empty(); }
  void make_important(int engine_var);

  ModelManager* d_model;
  Configuration d_config;
  std::vector<dpll::Lit> d_scratch;
  TermManager* d_tm;
  std::unique_ptr<DpllSolver> d_dpll;
  std::unique_ptr<TheoryManager> d_theory;
  std::unique_ptr<ModelStore> d_store;
  hsh::HashSet<const dpll::Clause*> d_gc;
  int d_last_base = -1;
  bool d_perm_reopen = false;
};

class IC3ZolvSolverFactory : public IC3SolverFactory {
 public:
  IC3ZolvSolverFactory(bool boolean, bool with_model) : d_boolean(boolean), d_with_model(with_model) {}
  IC3SatSolver* new_satsolver(ModelManager* model, OptionsManager* options, bool dual_rail) override;
  CnfManager* new_cnfmanager(ModelManager* model, IC3SatSolver* solver, bool dual_rail) override;
  Unroller* new_unroller(ModelManager* model) override;
  IC3SatSolverOptions* get_solveropts(OptionsManager* options) override;

 private:
  bool d_boolean, d_with_model;
};

}  // namespace zolv::ic3
