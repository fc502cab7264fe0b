// Fourier-Motzkin projection of a cube of linear literals: equalities are
// solved and substituted first, then inequalities are combined pairwise one
// variable at a time (fewest live occurrences first), with a private
// simplex filtering redundant resolvents (Fourier 1827, Motzkin 1936; the
// semantic filter follows Imbert's observation that most resolvents are
// redundant). Over the rationals, also for integer variables.
#pragma once

#include <cstdint>
#include <vector>

#include "zolv/qelim/existelim.h"
#include "zolv/theory/la/termmapper.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/termination.h"

namespace zolv::la {
class Solver;
}

namespace zolv::existelim {

class FMElim : public Projection {
 public:
  // vars: the variables to eliminate, of any type. formula is not read.
  FMElim(TermManager* mgr, Logger* logger, const Term* formula, const std::vector<const Term*>& vars,
         bool keep_diseqs, bool split_eq);
  ~FMElim() override;
  FMElim(const FMElim&) = delete;
  FMElim& operator=(const FMElim&) = delete;

  // Polled before each pairwise combination and each check of the final
  // filter; its exception ends the call, after which the object is fit only
  // for destruction.
  void set_termination_test(const TerminationTest* test) { termination_test = test; }
  // Polled at every iteration of the call's simplex checks: one check can
  // pivot for long on growing coefficients between two polls of the above.
  void set_solver_termination_test(const TerminationTest* test) { solver_termination_test = test; }
  // model: literals true in one model (Boolean variables and linear atoms,
  // possibly negated). An atom the mapper cannot read raises its error.
  void operator()(const std::vector<TheoryLit>& model, std::vector<TheoryLit>& out) override;

  // The solver of the running call (null outside one) and the pivot count
  // of the last call's solver, for pivot-bounding termination tests.
  la::Solver* la_solver = nullptr;
  std::int64_t last_pivots = 0;

  // Constraint store and equality phase.
  typedef hsh::HashMap<int, la::LinearTerm> Subst;
  la::LinearTerm* get_linear(int cid);
  void delete_linear(la::LinearTerm* t);
  const Term* get_term(const la::LinearTerm* t, bool unused = false);
  bool get_eq_subst(std::vector<la::LinearTerm*>& eqs, Subst& subst);
  void eq_substitute_var(la::LinearTerm& t, int v, const la::LinearTerm& s);
  la::LinearTerm* substitute(la::LinearTerm* t, Subst& subst);
  bool should_keep_eq_subst(Subst& subst, int v, const la::LinearTerm& s, TheoryLit& out);
  la::LinearTerm* new_linear();
  la::LinearTermMapper& get_mapper() { return mapper; }
  int variable_id(const Term* v) { return mapper.variable(v, true); }

 private:
  struct VarPriority;

  std::vector<char> minimize_model(const std::vector<TheoryLit>& model);
  bool has_vars_to_eliminate(TheoryLit l);
  bool all_vars_to_eliminate(TheoryLit l) const;
  static QNumber get_coeff(int v, const la::LinearTerm* t);
  la::LinearTerm* elim_var(int v, const la::LinearTerm* t1, const la::LinearTerm* t2);
  void uf_init() { uf_parent.clear(); }
  int uf_find(int x);
  void uf_union(int a, int b);
  int fresh_id() { return mapper.next_constraint_id_++; }
  void poll() const
  {
    if (termination_test) (*termination_test)();
  }
  bool is_diseq(TheoryLit l) const;
  void check_linear(const la::LinearTerm* L);

  TermManager* term_manager;
  Logger* logger;
  la::LinearTermMapper mapper;
  hsh::HashSet<int> vars_to_eliminate;
  hsh::HashMap<int, std::vector<la::LinearTerm*>> occurrences;
  hsh::HashSet<la::LinearTerm*> owned_linears;
  hsh::HashMap<int, la::LinearTerm*> linear_of_constraint;
  hsh::HashMap<la::LinearTerm*, int> constraint_of_linear;
  hsh::HashSet<const Term*> var_terms;
  bool keep_diseqs;
  bool split_eq;
  const TerminationTest* termination_test = nullptr;
  const TerminationTest* solver_termination_test = nullptr;
  hsh::HashMap<int, int> uf_parent;
  hsh::HashSet<int> free_vars;
};

}  // namespace zolv::existelim
