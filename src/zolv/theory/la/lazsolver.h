// The integer layer of linear arithmetic, beside the rational simplex: it
// checks the asserted integer equalities for integer solvability with an
// incremental Diophantine solver, rewrites the other integer constraints
// with its substitutions and tightens them (equality elimination in the
// style of Griggio's LA(Z) solver), and cuts off non-integral rational
// models with branch-and-bound lemmas for the DPLL(T) engine. Models are
// those of the simplex, completed by the Diophantine substitutions.
//
// Cuts from proofs and the internal branch and bound are not built: the
// layer behaves as with those options off whatever they say.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "zolv/theory/la/constraintmapper.h"
#include "zolv/theory/la/deltanumber.h"
#include "zolv/theory/la/diophantine.h"
#include "zolv/theory/la/lasolver.h"
#include "zolv/theory/la/lazproof.h"
#include "zolv/theory/la/termmapper.h"
#include "zolv/utils/configuration.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/keys.h"
#include "zolv/utils/lbool.h"
#include "zolv/utils/logger.h"
#include "zolv/utils/termination.h"

namespace zolv {
class Term;
class TermManager;
}  // namespace zolv

namespace zolv::laz {

// Artificial variables drawn from the term mapper's variable counter.
class TermMapperFreshVarProvider : public FreshVarProvider {
 public:
  explicit TermMapperFreshVarProvider(la::LinearTermMapper* m) : term_mapper_(m) {}
  int new_var() override;
  void free_var(int v) override { free_vars_.push_back(v); }

  la::LinearTermMapper* term_mapper_;
  std::vector<int> free_vars_;
};

class Solver {
 public:
  typedef std::vector<std::pair<std::string, std::string>> Stats;

  Solver(Configuration::Theory::La* config, TermManager* mgr, Logger* logger, la::Solver* la_solver,
         la::LinearTermMapper* mapper, la::ConstraintMapper* constraint_mapper);
  ~Solver();
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;

  void set_logger(Logger* l) { logger_ = l; }
  void set_termination_test(const TerminationTest* t);
  // A "LAZ" line at level; the caller streams the rest and endlog.
  Logger& log(int level);

  void notify_pushed_constraint(int id);
  // Right after the simplex popped id.
  void pop_constraint(int id);
  void retract_constraint(int id);
  // The conflict's constraint ids (swapped into *out); false when none.
  bool get_conflict(std::vector<int>* out);
  // The conflict's proof with its reference handed over, or null.
  proof::Proof* get_conflict_proof();
  const Term* get_term_for_var(int var);
  void mark_extended_bb_constraint(const Term* atom);
  void get_stats(Stats& out) const;

  // Branch and bound.
  bool model_is_integral();
  bool model_is_integral(bool include_substituted);
  bool branch_and_bound(const hsh::HashSet<TheoryLit>& split_atoms, const void* classifier);
  bool get_branch_and_bound_clause(std::vector<const Term*>* out, bool* extended);
  void build_branch_and_bound_clause_from_var();
  bool equation_is_good_for_bb(int slack) const;
  bool var_is_good_for_bb(int var) const;

  // Equality elimination.
  bool check_equalities();
  lbool check_substitute_equalities(const hsh::HashSet<TheoryLit>& split_atoms, bool allow_internal_bb);
  Equation* get_equation(int c);
  la::LinearTerm& get_linear_term(int c);
  void set_linear_term(int c, const la::LinearTerm& t);
  const Term* get_term(const QNumber& n);
  static bool eval_to_zero(la::Solver* la, const Equation& e);

  // Models. The model operations except the abstract value reads throw
  // zolv::Exception when no integral model is known.
  void build_model(const std::vector<la::Equation>& eqs);
  bool get_model_value(int var, QNumber* value);
  void build_abstract_model(const hsh::HashSet<const Term*>& interface_terms);
  bool get_abstract_model_value(int var, la::DNumber* value);
  bool equal_in_model(int a, int b);

  bool is_int_var(int var) const;
  std::uint64_t next_random();

  const Configuration::Theory::La* config_;
  TermManager* mgr_;
  Logger* logger_;
  la::Solver* la_solver_;
  la::LinearTermMapper* mapper_;
  la::ConstraintMapper* constraint_mapper_;
  FreshVarProvider* fresh_var_provider_;
  const TerminationTest* termination_test_ = nullptr;
  bool proofs_enabled_ = false;
  proof::Proof* conflict_proof_ = nullptr;
  bool conflict_proof_ready_ = false;
  std::vector<int> violated_vars_;
  std::vector<int> candidate_eq_vars_;
  hsh::HashMap<int, Equation*> equation_cache_;
  DiophantineSystem dioph_;
  // The simplex stack position of each equation of dioph_, in the order
  // they were added: an equation leaves dioph_ when the stack shrinks
  // below its position.
  std::vector<std::size_t> dioph_positions_;
  int model_state_ = 0;
  bool dioph_changed_ = false;
  int substitution_cursor_ = -1;
  // The last substitution step asserted the tightened form of every
  // constraint in substitution_checked_ and the simplex met them all.
  bool substitution_round_ok_ = false;
  hsh::HashSet<int> substitution_checked_;
  std::vector<const Term*> bb_clause_;
  bool bb_clause_extended_ = false;
  hsh::HashSet<int> bb_constraints_;
  hsh::HashSet<int> extended_bb_constraints_;
  std::vector<int> conflict_;
  std::vector<QNumber> conflict_coeffs_;
  hsh::HashMap<QNumber, const Term*, Hasher<QNumber>> number_terms_;
  hsh::HashMap<int, la::LinearTerm> linear_terms_;
  hsh::HashMap<int, int> tightening_cache_;
  hsh::HashMap<int, std::vector<int>> derived_sources_;
  std::uint64_t rng_state_ = 0;
  unsigned long num_equational_conflicts_ = 0;
  unsigned long num_eq_elim_conflicts_ = 0;
  unsigned long num_internal_bb_calls_ = 0;
  unsigned long num_internal_bb_timeouts_ = 0;
  unsigned long num_internal_bb_conflicts_ = 0;
  unsigned long num_internal_bb_branches_ = 0;
  unsigned long num_bb_lemmas_ = 0;
  unsigned long num_extended_bb_lemmas_ = 0;

 private:
  void report_dioph_conflict();
  bool artificial_vars_clobbered() const;
  std::size_t stack_size() const;
};

}  // namespace zolv::laz
