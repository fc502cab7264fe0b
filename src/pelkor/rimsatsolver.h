// The SAT-solver backend on the built-in solver: its plain form
// ("rimsat-core") or its form with variable-elimination preprocessing
// ("rimsat"), with DIMACS literals, one retractable level through a
// selector variable, freezing, statistics of the last search and branching
// preferences. It produces no resolution proofs.
#pragma once

#include <cstdint>
#include <vector>

#include "pelkor/satsolver.h"
#include "rimsat/containers.h"
#include "rimsat/simp_solver.h"
#include "rimsat/solver.h"
#include "rimsat/types.h"

namespace pelkor {

class RimsatSolver : public SatSolver {
 public:
  // with_elim: the preprocessing form; the second flag is not used.
  RimsatSolver(bool with_elim, bool unused);
  ~RimsatSolver() override;
  RimsatSolver(const RimsatSolver &) = delete;
  RimsatSolver &operator=(const RimsatSolver &) = delete;

  int32_t new_var() override;
  using SatSolver::add_clause;
  void add_clause(const std::vector<SatLit> &clause) override;
  void set_frozen(int32_t var, bool frozen) override;
  void set_random_seed(int32_t seed) override;
  // Throws std::runtime_error when the search ends without an answer, which
  // must never read as unsatisfiable.
  bool solve(const std::vector<SatLit> &assumptions) override;
  SatValue solve_approx(const std::vector<SatLit> &assumptions, uint64_t limit) override;
  // 0 (undefined) for a variable the last satisfiable search did not know
  // or left open (an eliminated one).
  SatValue get_model_value(SatLit l) override;
  void get_unsat_core(SatLitSet &core) override;
  void push() override;
  // Ignored when no level is open.
  void pop() override;
  void set_all_frozen(bool frozen) override;
  void preprocess() override;
  int32_t reset_frequency() const override { return 5000; }
  uint64_t get_last_propagations() const override { return msolver->propagation_count; }
  uint64_t get_last_conflicts() const override { return msolver->conflict_count; }
  uint64_t get_last_decisions() const override { return msolver->decision_count; }
  void set_random_phase_hint(bool random) override { msolver->random_polarity = random; }
  bool add_preferred(int32_t var, SatValue phase) override;
  void clear_preferred() override { msolver->clearPreferred(); }
  bool set_next_decisions(const std::vector<int32_t> &vars) override;
  void forget_activity() override { msolver->forgetActivity(); }
  bool set_keep_assignment(bool keep) override;

  bool with_elim;
  Rimsat::Solver *msolver;
  Rimsat::vec<Rimsat::Lit> lit_buf;
  bool level_open;
  Rimsat::Lit level_act;
  // The decisions of the next search, when cone_next.
  Rimsat::vec<Rimsat::Var> cone_buf;
  bool cone_next = false;

 private:
  Rimsat::Lit to_solver(SatLit l);
  Rimsat::SimpSolver *simp() { return with_elim ? static_cast<Rimsat::SimpSolver *>(msolver) : nullptr; }
};

class RimsatSolverFactory : public SatSolverFactory {
 public:
  explicit constexpr RimsatSolverFactory(bool elim) : with_elim(elim) {}
  SatSolver *new_satsolver(bool with_proofs) override;
  bool with_elim;
};

extern RimsatSolverFactory rimsat_simp_factory;
extern RimsatSolverFactory rimsat_core_factory;

}  // namespace pelkor
