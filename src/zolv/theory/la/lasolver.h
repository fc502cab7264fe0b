// The rational core of linear arithmetic: a general simplex over
// delta-rationals in the style of Dutertre and de Moura's DPLL(T) simplex.
// Constraints are told (rows and bounds under integer ids), asserted and
// retracted in stack order with an immediate bound conflict test, and
// decided by pivoting (greedy choices first, Bland's rule after a
// threshold). Conflicts come with constraint ids and, with proofs, a Farkas
// combination of the asserted bounds.
#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <map>
#include <set>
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
  // Keeps the row of slack var out of the tableau until a bound on var is
  // pushed (a row no bound constrains costs every pivot for nothing); a row
  // whose variable has another or an asserted constraint stays.
  void set_row_aside(int var, int id, int id_negated);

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
  // True when no row is violated, so that a check would pivot nothing; it
  // then commits the values as such a check does. Otherwise false, and a
  // check is still due.
  bool check_without_pivots(bool approx);
  void commit_touched_values();
  bool do_check(Values& values);
  int get_violating_basic(Values& values, std::size_t iteration);
  int get_nonbasic_for_pivoting(Values& values, int basic, bool increase, std::size_t iteration);
  void update(int x, const DNumber& v, Values& values);
  void pivot_and_update(int basic, int nonbasic, const DNumber& v, Values& values);
  void build_conflict_set(int basic, const DNumber& value, Values& values);
  bool do_check_disequalities();

  void set_constraint_never_deducible(int c, bool value) { record(c).never_deducible = value ? 1 : 0; }

  // Whether v has a row, a column, an elimination or a bound here.
  bool knows_var(int v) const
  {
    return tableau_.is_basic(v) || tableau_.column_size(v) != 0 || tableau_.is_eliminated(v) ||
           var_constraints_.is_present(v);
  }

  // Model mutation: moves non-basic interface variables that share their
  // value with another interface variable to values no interface variable
  // has, within the ranges the bounds and rows allow, keeping the
  // variables that test(v) calls integer integral. The assignment stays a
  // solution; only the choice among solutions changes. Needs a non-empty
  // interface_vars_.
  template <class Test>
  void do_model_mutation(const Test& test);
  template <class It, class Test>
  bool beta_is_integral(It first, It last, const Test& test);
  // Test hooks: off skips model mutation (the default for new simplexes,
  // and per simplex).
  static inline bool s_model_mutation_default = true;
  bool model_mutation_enabled_ = s_model_mutation_default;

  // Bound deduction: implications of a just-asserted bound on its variable,
  // and of a row's other bounds on its basic variable (false on a conflict).
  void try_trivial_implications(int c, const RangeConstraint& rc, bool from_upper);
  bool try_range_implications(int x);
  void build_range_implication_reason(const Equation& row, int kind, std::vector<int>* reason, proof::Proof** proof);

  // Models: the concrete rational values of a successful check, keeping
  // apart what differs as delta-rationals and every model equation. The
  // variables `held` names keep their current values (the integer ones of
  // the integer layer: the placement's infinitesimal steps would move them
  // off the integers).
  // A provisional model (the round ends in a lemma that moves the search
  // on) may meet a disequality.
  void build_model(const std::vector<Equation>& eqs, const std::function<bool(int)>& held = nullptr,
                   bool provisional = false);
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
  // Clears beta_integral_ when x's current or saved value is off the integers.
  void note_value(int x);

  int verbosity_;
  VarMap<VariableBounds, true, false> var_bounds_;
  Values saved_beta_;
  Values cur_beta_;
  std::vector<int> touched_vars_;
  bool beta_integral_ = true;
  Tableau tableau_;
  bool initialized_ = false;
  bool inconsistent_ = false;
  // Removing a retracted equation's slack left a variable non-basic out of
  // its bounds; the interface clears it at each pop.
  bool retract_pivoted_ = false;
  int deduction_level_ = 0;
  std::size_t pivoting_greedy_threshold_ = 0;
  // Greedy ties: false, the smaller violation leaves and the lower id
  // enters; true, the larger violation leaves and the larger coefficient
  // enters. Over reals alone true took a fraction of the pivots in dense
  // systems (all rows of one length) and fewer in sparse clause sets; the
  // integer layer's searches keep false, under which its swept problems
  // end.
  bool worst_first_ = false;
  std::size_t auto_greedy_threshold_ = 20;
  std::vector<int> conflict_;
  hsh::HashSet<int> equation_ids_;
  hsh::HashMap<int, RangeConstraint> constraints_;
  std::vector<std::pair<int, int>> constraint_stack_;
  std::vector<int> asserted_diseqs_;
  VarMap<std::vector<int>, true, true> var_constraints_;
  // The same registrations by kind (lower, equal, upper, disequality), each
  // list sorted by bound and then by place in var_constraints_: a pushed
  // bound visits only the bounds on the side it can imply, not every bound
  // on its variable.
  // Ordered sets rather than sorted vectors: bounds told in falling order
  // (one per point of a deep stack) would each shift the whole list.
  struct IndexedBound {
    DNumber bound;
    int id;
    int pos;
  };
  struct BoundOrder {
    bool operator()(const IndexedBound& a, const IndexedBound& b) const
    {
      const int c = cmp(a.bound, b.bound, true);
      return c < 0 || (c == 0 && a.pos < b.pos);
    }
  };
  using BoundList = std::set<IndexedBound, BoundOrder>;
  struct BoundIndex {
    BoundList kinds[4];
  };
  VarMap<BoundIndex, true, true> bound_index_;
  // (place, id) of the bounds one push implies, put back in place order.
  std::vector<std::pair<int, int>> implied_scratch_;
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
  // A row set aside comes back before a bound on its variable goes in.
  void bring_back(int var);
  RangeConstraint& record(int id) { return constraints_[id]; }
  void drop_asserted_diseq(int id);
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

struct DNumberLess {
  bool operator()(const DNumber& a, const DNumber& b) const { return cmp(a, b, true) < 0; }
};

template <class It, class Test>
bool Solver::beta_is_integral(It first, It last, const Test& test)
{
  for (; first != last; ++first) {
    int v = *first;
    if (!test(v)) continue;
    const DNumber& x = cur_beta_[v];
    if (x.k() != 0 || !x.q().is_integer()) return false;
  }
  return true;
}

template <class Test>
void Solver::do_model_mutation(const Test& test)
{
  auto integral = [](const DNumber& d) { return d.k() == 0 && d.q().is_integer(); };
  auto mutable_var = [&](int x) { return !tableau_.is_basic(x) && !tableau_.is_eliminated(x); };
  // Phase 1: the range of each mutable variable from its own bounds and
  // the bounds of the basic variables of its column.
  hsh::HashMap<int, std::pair<DNumber, DNumber>> ranges;
  for (int x : interface_vars_) {
    if (!mutable_var(x)) continue;
    bool has_lo = false, has_hi = false;
    DNumber lo, hi;
    const DNumber bx = cur_beta_[x];
    for (auto it = tableau_.basics_of_begin(x), end = tableau_.basics_of_end(x); it != end; ++it) {
      int y = *it;
      const QNumber a = tableau_.row(y)->get_coeff(x);
      if (a == 0) continue;
      const QNumber inv = a.inv();
      const DNumber by = cur_beta_[y];
      const VariableBounds& vb = var_bounds_[y];
      if (!vb.upper().is_inf()) {
        DNumber t = bx + (vb.upper() - by) * inv;
        if (a < QNumber(0l)) {
          if (!has_lo || cmp(t, lo, true) > 0) lo = t, has_lo = true;
        } else if (!has_hi || cmp(t, hi, true) < 0) {
          hi = t, has_hi = true;
        }
      }
      if (!vb.lower().is_inf()) {
        DNumber t = bx + (vb.lower() - by) * inv;
        if (QNumber(0l) < a) {
          if (!has_lo || cmp(t, lo, true) > 0) lo = t, has_lo = true;
        } else if (!has_hi || cmp(t, hi, true) < 0) {
          hi = t, has_hi = true;
        }
      }
    }
    const VariableBounds& xb = var_bounds_[x];
    if (!xb.lower().is_inf() && (!has_lo || cmp(lo, xb.lower(), true) < 0)) lo = xb.lower(), has_lo = true;
    if (!xb.upper().is_inf() && (!has_hi || cmp(hi, xb.upper(), true) > 0)) hi = xb.upper(), has_hi = true;
    if (!has_lo) lo = DNumber::minus_inf;
    if (!has_hi) hi = DNumber::plus_inf;
    if (test(x)) {
      if (has_lo && !integral(lo)) lo = DNumber(lo.floor() + 1l, QNumber());
      if (has_hi && !integral(hi)) hi = DNumber(hi.floor(), QNumber());
    }
    ranges[x] = {lo, hi};
  }
  // Phase 2: which interface variables share a value, and the edges.
  std::map<DNumber, VarSet, DNumberLess> groups;
  bool any = false;
  DNumber smallest, largest;
  for (int v : interface_vars_) {
    const DNumber b = cur_beta_[v];
    groups[b].insert(v);
    if (!any || cmp(b, smallest, true) < 0) smallest = b;
    if (!any || cmp(b, largest, true) > 0) largest = b;
    any = true;
  }
  // Eliminated integer variables follow the moves through their
  // equations; a move must keep them integral too.
  std::vector<int> eliminated_ints;
  for (const auto& [v, eq] : tableau_.eliminated())
    if (v >= 0 && tableau_.is_eliminated(v) && test(v)) eliminated_ints.push_back(v);
  auto eliminated_integral = [&]() {
    if (eliminated_ints.empty()) return true;
    clear_abstract_value_cache();
    DNumber d;
    for (int v : eliminated_ints)
      if (!get_abstract_value(v, &d) || !integral(d)) return false;
    return true;
  };
  // A disequality is no bound: a move must not land a variable on the
  // value one excludes (an integral model keeps it there, and the model
  // built from it breaks the disequality). Those met already are left to
  // the placement.
  auto met = [&](int c) {
    const RangeConstraint& rc = record(c);
    if (rc.var < 0 || static_cast<std::size_t>(rc.var) >= cur_beta_.size()) return false;
    DNumber d = cur_beta_[rc.var];
    if (tableau_.is_eliminated(rc.var) && !get_abstract_value(rc.var, &d)) return false;
    return cmp(d, rc.bound, true) == 0;
  };
  std::vector<int> apart;
  bool apart_eliminated = false;
  clear_abstract_value_cache();
  for (int c : asserted_diseqs_)
    if (!met(c)) {
      apart.push_back(c);
      apart_eliminated = apart_eliminated || tableau_.is_eliminated(record(c).var);
    }
  auto kept_apart = [&]() {
    // The eliminated variables' cached values are of the values before the move.
    if (apart_eliminated) clear_abstract_value_cache();
    for (int c : apart)
      if (met(c)) return false;
    return true;
  };
  DNumber global_low(smallest.floor(), QNumber());
  DNumber global_high(largest.floor() + 1l, QNumber());
  bool moved = false;
  // Phase 3: moves. A try is undone unless every basic variable stays in
  // its bounds and the integer ones integral, and no disequality is met.
  for (int x : interface_vars_) {
    if (!mutable_var(x)) continue;
    const DNumber old = cur_beta_[x];
    auto g = groups.find(old);
    if (g == groups.end() || g->second.size() <= 1) continue;
    const std::pair<DNumber, DNumber> r = ranges[x];
    auto attempt = [&](const DNumber& c) {
      update(x, c, cur_beta_);
      if (violated_basics_.size() == 0 &&
          beta_is_integral(tableau_.basics_of_begin(x), tableau_.basics_of_end(x), test) && eliminated_integral() &&
          kept_apart()) {
        groups[old].erase(x);
        groups[c].insert(x);
        moved = true;
        return true;
      }
      update(x, old, cur_beta_);
      return false;
    };
    const DNumber& lo = r.first;
    const DNumber& hi = r.second;
    if (!lo.is_inf() && !hi.is_inf()) {
      // Integers step by one, rationals by delta; both are bounded, as a
      // range may be huge and most of its points refused.
      const bool integer = test(x);
      const DNumber step = integer ? DNumber(QNumber(1l), QNumber()) : DNumber(QNumber(), QNumber(1l));
      const int max_examined = integer ? 1000 : 100;
      DNumber c = lo;
      for (int examined = 0; examined < max_examined && cmp(c, hi, true) <= 0; ++examined, c = c + step) {
        if (groups.find(c) != groups.end()) continue;
        if (attempt(c)) break;
      }
    } else if (!lo.is_inf()) {
      DNumber c = global_high + DNumber(QNumber(1l), QNumber());
      if (attempt(c)) global_high = c;
    } else {
      DNumber c = global_low - DNumber(QNumber(1l), QNumber());
      if (attempt(c)) global_low = c;
    }
  }
  // Phase 4: commit.
  for (int v : touched_vars_) saved_beta_[v] = cur_beta_[v];
  touched_vars_.clear();
  if (moved || !eliminated_ints.empty()) clear_abstract_value_cache();
}

}  // namespace zolv::la
