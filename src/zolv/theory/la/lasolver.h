// The rational core of linear arithmetic: a general simplex over
// delta-rationals in the style of Dutertre and de Moura's DPLL(T) simplex.
// Constraints are told (rows and bounds under integer ids), asserted and
// retracted in stack order with an immediate bound conflict test, and
// decided by pivoting (greedy choices first, Bland's rule after a
// threshold). Conflicts come with constraint ids and, with proofs, a Farkas
// combination of the asserted bounds.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "zolv/theory/la/deltanumber.h"
#include "zolv/theory/la/laequation.h"
#include "zolv/theory/la/laproof.h"
#include "zolv/theory/la/tableau.h"
#include "zolv/theory/la/varcontainers.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/termination.h"

namespace zolv::la {

// The backtrackable bounds of one variable: each element holds the whole
// interval after the constraint that pushed it; index 0 is the base.
class VariableBounds {
 public:
  struct BoundElement {
    int constraint_index;
    bool is_upper;
    DNumber lower;
    DNumber upper;
  };

  VariableBounds() { elements_.push_back(BoundElement{-1, false, DNumber::minus_inf, DNumber::plus_inf}); }

  void push_bounds(int constraint_index, bool is_upper, const DNumber& lower, const DNumber& upper)
  {
    elements_.push_back(BoundElement{constraint_index, is_upper, lower, upper});
  }
  // Pops down to and including the topmost element of the constraint; an
  // index not on the stack leaves only the base element.
  void pop_constraint(int constraint_index);
  const DNumber& lower() const { return elements_.back().lower; }
  const DNumber& upper() const { return elements_.back().upper; }
  int get_lower_constraint_index() const;
  // Needs an upper element (a finite upper bound); an internal error
  // otherwise.
  int get_upper_constraint_index() const;
  bool has_constraint(int constraint_index) const;
  // Drops the top element, never the base.
  void pop_top()
  {
    if (elements_.size() > 1) elements_.pop_back();
  }
  std::size_t depth() const { return elements_.size(); }
  std::string to_str() const;

  std::vector<BoundElement> elements_;
};

struct RangeConstraint {
  enum Kind : unsigned char { LOWER = 1, EQUAL = 2, UPPER = 3, DISEQ = 4 };
  int var = 0;
  DNumber bound;
  unsigned char kind : 4 = 0;
  unsigned char unasserted : 1 = 0;
  unsigned char never_deducible : 1 = 0;
  unsigned char implied : 1 = 0;
};

class Solver {
 public:
  typedef VarMap<DNumber, true, false> Values;

  struct ImplInfo {
    std::vector<int> reason;
    std::size_t level = 0;
  };

  class ConstraintStackIterator {
   public:
    ConstraintStackIterator(const std::vector<std::pair<int, int>>* s, std::size_t i) : stack_(s), idx_(i) {}
    const std::pair<int, int>& operator*() const { return (*stack_)[idx_]; }
    ConstraintStackIterator& operator++()
    {
      ++idx_;
      return *this;
    }
    bool operator==(const ConstraintStackIterator& o) const { return idx_ == o.idx_; }
    bool operator!=(const ConstraintStackIterator& o) const { return idx_ != o.idx_; }

   private:
    const std::vector<std::pair<int, int>>* stack_;
    std::size_t idx_;
  };

  Solver(bool proofs, int verbosity);
  ~Solver();
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;

  bool initialize();

  void tell_equation(int id, const Equation& row);
  void retract_equation(int id, int var);
  void tell_lower_bound(int id, int var, const DNumber& b) { do_tell_bound(id, var, b, RangeConstraint::LOWER); }
  void tell_equal_bound(int id, int var, const DNumber& b) { do_tell_bound(id, var, b, RangeConstraint::EQUAL); }
  void tell_upper_bound(int id, int var, const DNumber& b) { do_tell_bound(id, var, b, RangeConstraint::UPPER); }
  void tell_diseq_bound(int id, int var, const DNumber& b) { do_tell_bound(id, var, b, RangeConstraint::DISEQ); }
  void retract_bound(int id);
  bool has_constraint(int id) const;

  // False on a conflict (conflict_, and with proofs conflict_proof_, set).
  bool push_constraint(int id);
  bool push_lower_bound(int id, const DNumber* b, bool no_stack_entry);
  bool push_upper_bound(int id, const DNumber* b, bool no_stack_entry);
  bool push_equal_bound(int id);
  bool push_diseq_bound(int id);
  // Undoes the newest assertion (both halves of an equality); its id.
  int pop_constraint();
  void add_equation(int id);
  ConstraintStackIterator constraint_stack_begin() const { return {&constraint_stack_, 0}; }
  ConstraintStackIterator constraint_stack_end() const { return {&constraint_stack_, constraint_stack_.size()}; }
  std::vector<int> get_constraints_on_stack() const;

  DNumber* get_lower_bound(int var, DNumber* out);
  DNumber* get_upper_bound(int var, DNumber* out);
  bool is_basic(int var) const { return tableau_.is_basic(var); }
  // The proof of the last conflict, one reference for the caller.
  proof::Proof* get_conflict_proof();
  LaCombImp* get_implication_proof(int id);
  // The shared hypothesis of a constraint (one reference for the caller).
  LaHyp* get_or_create_hyp_proof(int id, bool lower_half);
  bool assert_valid(const Values&, bool, bool) { return true; }

  // True when the asserted constraints are consistent; an approximate check
  // ignores disequalities. The termination test's exception ends it.
  bool check(bool approx);
  bool do_check(Values& values);
  int get_violating_basic(Values& values, std::size_t iteration);
  int get_nonbasic_for_pivoting(Values& values, int basic, bool increase, std::size_t iteration);
  void update(int x, const DNumber& v, Values& values);
  void pivot_and_update(int basic, int nonbasic, const DNumber& v, Values& values);
  void build_conflict_set(int basic, const DNumber& value, Values& values);
  bool do_check_disequalities();

  void set_constraint_never_deducible(int c, bool value) { record(c).never_deducible = value ? 1 : 0; }

  // Bound deduction: implications of a just-asserted bound on its variable,
  // and of a row's other bounds on its basic variable (false on a conflict).
  void try_trivial_implications(int c, const RangeConstraint& rc, bool from_upper);
  bool try_range_implications(int x);
  void build_range_implication_reason(const Equation& row, int kind, std::vector<int>* reason, proof::Proof** proof);

  // Models: the concrete rational values of a successful check, keeping
  // apart what differs as delta-rationals and every model equation.
  void build_model(const std::vector<Equation>& eqs);
  void adjust_model_for_disequalities(const std::vector<Equation>& eqs, std::vector<int>& pushed);
  void adjust_model_for_disequalities(std::vector<int>& pushed, const DNumber& step);
  bool get_value(int x, QNumber* out) const;
  bool get_floor_value(int x, QNumber* out);
  bool get_abstract_value(int x, DNumber* out);
  void clear_abstract_value_cache() { abstract_values_.clear(); }
  bool are_equal(int x, int y);

  void get_stats(std::vector<std::pair<std::string, std::string>>& out) const;
  void print_stats(std::ostream& out) const;
  std::ostream& dump_debug_status(std::ostream& out);
  std::ostream& dump_debug_status();

  // The current value of a variable (0 for one never seen).
  DNumber value(int var) { return cur_beta_[var]; }
  DNumber saved_value(int var) { return saved_beta_[var]; }
  const RangeConstraint* constraint(int id) const;
  const Tableau& tableau() const { return tableau_; }
  // The value of a row's right-hand side at values.
  DNumber eval_equation(const Equation& row, Values& values);
  DNumber eval_equation(const Equation& eq, Values& values, bool skip_basic);

  int verbosity_;
  VarMap<VariableBounds, true, false> var_bounds_;
  Values saved_beta_;
  Values cur_beta_;
  std::vector<int> touched_vars_;
  bool beta_integral_ = true;
  Tableau tableau_;
  bool initialized_ = false;
  bool inconsistent_ = false;
  int deduction_level_ = 0;
  std::size_t pivoting_greedy_threshold_ = 0;
  std::size_t auto_greedy_threshold_ = 20;
  std::vector<int> conflict_;
  hsh::HashSet<int> equation_ids_;
  hsh::HashMap<int, RangeConstraint> constraints_;
  std::vector<std::pair<int, int>> constraint_stack_;
  std::vector<int> asserted_diseqs_;
  VarMap<std::vector<int>, true, true> var_constraints_;
  std::vector<std::pair<int, ImplInfo>> implications_;
  std::size_t next_implication_ = 0;
  std::size_t num_implications_ = 0;
  VarSet reason_seen_;
  VarSet range_candidates_;
  hsh::HashMap<int, QNumber> model_values_;
  int num_pivots_ = 0;
  VarSparseSet violated_basics_;
  QNumber inv_pivot_coeff_;
  bool remove_unconstrained_ = true;
  VarSet interface_vars_;
  bool proofs_enabled_;
  hsh::HashMap<int, LaHyp*> hyp_proofs_;
  std::vector<std::pair<int, LaCombImp*>> implication_proofs_;
  proof::Proof* conflict_proof_ = nullptr;
  hsh::HashMap<int, DNumber> abstract_values_;
  const TerminationTest* termination_test_ = nullptr;
  std::vector<int> scratch_vars_;

 private:
  void do_tell_bound(int id, int var, const DNumber& b, int kind);
  void fix_after_uneliminate(const Equation& row, const std::vector<int>& changed);
  RangeConstraint& record(int id) { return constraints_[id]; }
  bool violates(int var, Values& values);
  std::size_t greedy_threshold() const
  {
    return pivoting_greedy_threshold_ ? pivoting_greedy_threshold_ : auto_greedy_threshold_;
  }
  void set_conflict_proof(proof::Proof* p);
  void repair_rolled_back(Values& values);

  // Variables whose values a failed check set back to the committed ones.
  std::vector<int> rolled_back_;
};

}  // namespace zolv::la
