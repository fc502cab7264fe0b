// The simplex: state, telling, bound assertion with immediate conflicts, the
// constraint stack, the pivoting check with conflict explanation, the
// disequality check, statistics and the debug dump.
#include "zolv/theory/la/lasolver.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <iostream>
#include <sstream>

namespace zolv::la {

// ---------------------------------------------------------------------------
// Bound stacks

void VariableBounds::pop_constraint(int constraint_index)
{
  // Elements pushed above the wanted one go with it, and the bottom element stays whatever is
  // asked for.
  while (elements_.size() > 1) {
    int c = elements_.back().constraint_index;
    elements_.pop_back();
    if (c == constraint_index) return;
  }
}

int VariableBounds::get_lower_constraint_index() const
{
  // An element stores both bounds, but is_upper tells which of them it set. After lower 4, upper 7
  // and upper 9, the top belongs to 9 while the current lower bound still comes from 4, so the
  // search goes down from the top.
  for (std::size_t i = elements_.size(); i-- > 0;)
    if (!elements_[i].is_upper) return elements_[i].constraint_index;
  return -1;
}

int VariableBounds::get_upper_constraint_index() const
{
  for (std::size_t i = elements_.size(); i-- > 0;)
    if (elements_[i].is_upper) return elements_[i].constraint_index;
  Exception e("internal error: no upper bound element on a bound stack");
  e.dump_msg_and_raise_assertion();
  throw e;
}

bool VariableBounds::has_constraint(int constraint_index) const
{
  // Stops above the bottom element, matching pop_constraint, which does not remove it.
  for (std::size_t i = elements_.size(); i-- > 1;)
    if (elements_[i].constraint_index == constraint_index) return true;
  return false;
}

std::string VariableBounds::to_str() const
{
  std::ostringstream out;
  out << "{ ";
  for (std::size_t i = elements_.size(); i-- > 0;) {
    const BoundElement& e = elements_[i];
    out << "<" << e.constraint_index << "," << (e.is_upper ? "1" : "0") << "," << e.lower.to_str() << ","
        << e.upper.to_str() << ">"
        << " ; ";
  }
  std::string s = out.str();
  // Over the last separator's semicolon: the text ends in "} ".
  s.replace(s.size() - 2, 1, "}");
  return s;
}

// ---------------------------------------------------------------------------
// Construction, telling

Solver::Solver(bool proofs, int verbosity) : verbosity_(verbosity), tableau_(verbosity), proofs_enabled_(proofs) {}

Solver::~Solver()
{
  // The map holds one reference to a hypothesis node of its own. Dropping it leaves a node alive
  // while a caller or a larger proof still refers to it.
  if (proofs_enabled_) {
    release_proof(conflict_proof_);
    for (auto it = hyp_proofs_.begin(); it != hyp_proofs_.end(); ++it) release_proof(it->second);
    for (auto& p : implication_proofs_) release_proof(p.second);
  }
}

bool Solver::initialize()
{
  if (initialized_) return true;
  initialized_ = true;
  tableau_.check();
  std::vector<int> vars = tableau_.get_all_variables();
  std::size_t n = vars.size();
  // Variable ids index these arrays directly and start at 1, hence the extra slot.
  if (var_bounds_.size() < n + 1) var_bounds_.resize(n + 1);
  if (cur_beta_.size() < n + 1) cur_beta_.resize(n + 1);
  if (saved_beta_.size() < n + 1) saved_beta_.resize(n + 1);
  VarSet unconstrained;
  if (remove_unconstrained_) {
    // A variable without a told bound cannot cause a conflict, so its row need not take part in
    // pivoting. do_tell_bound brings it back when a bound arrives later.
    for (int v : vars) {
      if (!var_constraints_.is_present(v) || var_constraints_[v].empty()) {
        unconstrained.insert(v);
        if (verbosity_ > 0) std::printf("LA - removing unconstrained var %d\n", v);
      }
    }
  }
  // The number of check iterations before the selection switches to first-eligible choices: 50
  // variables with 12 removed give 38, and 10 variables give the floor of 20.
  int t = static_cast<int>(n) - static_cast<int>(unconstrained.size());
  auto_greedy_threshold_ = static_cast<std::size_t>(std::max(20, t));
  tableau_.eliminate_variables(unconstrained);
  return true;
}

void Solver::tell_equation(int id, const Equation& row)
{
  if (verbosity_ > 0) std::printf("LA - tell_equation: %d, %s\n", id, row.to_str(true).c_str());
  // Also while inconsistent: a row dropped here would be missing for good
  // after the pop that ends the conflict. The rows hold for the current
  // values in that state too.
  if (!equation_ids_.insert(id).second) return;
  std::vector<int> changed;
  // Once initialize has run, the new row's variable and the rows reported in changed need values
  // at once, or the assignment would no longer satisfy the tableau.
  tableau_.add_equation(row, initialized_, &changed);
  if (initialized_) fix_after_uneliminate(row, changed);
}

void Solver::do_tell_bound(int id, int var, const DNumber& b, int kind)
{
  RangeConstraint& r = record(id);
  r.var = var;
  r.bound = b;
  r.kind = kind & 15;
  r.unasserted = 1;
  r.never_deducible = 0;
  r.implied = 0;
  std::vector<int>& list = var_constraints_[var];
  // The position stored is the index that id takes in list on the next line, so the insert has to
  // come before the push. retract_bound uses it to find the entry again.
  bound_index_[var].kinds[r.kind - 1].insert(IndexedBound{b, id, static_cast<int>(list.size())});
  list.push_back(id);
  // A bound on an eliminated variable makes its row matter again, so the row returns and its
  // values are computed from the non-basic variables.
  if (tableau_.is_eliminated(var)) {
    std::vector<int> changed;
    tableau_.uneliminate(var, &changed);
    fix_after_uneliminate(*tableau_.row(var), changed);
  }
}

DNumber Solver::eval_equation(const Equation& row, Values& values)
{
  // The basic variable sits at -1, so the sum over the other entries is its value: for -x5 + 2*x1
  // + 3*x2 with x1 = 1 and x2 = 4 the result is 14. A constant term is not counted.
  int b = row.get_basic_var();
  DNumber sum;
  for (const Equation::VarCoeff& e : row.coeffs()) {
    if (e.var == b) continue;
    sum.add_mul(values[e.var], e.coeff);
  }
  return sum;
}

void Solver::note_value(int x)
{
  // Values set outside a check (rows re-evaluated after a variable comes
  // back or a bound goes) are values all the same: the integrality fast
  // path of branch and bound trusts this flag.
  for (const DNumber* val : {&cur_beta_[x], &saved_beta_[x]})
    if (val->k() != 0 || !val->q().is_integer()) beta_integral_ = false;
}

void Solver::fix_after_uneliminate(const Equation& row, const std::vector<int>& changed)
{
  // The saved value comes from the saved values: taken from the current
  // ones, a roll-back of variables moved since the last commit would leave
  // the row broken.
  for (int a : changed) {
    // Rows are expressed in non-basic variables, so the order in which the changed ones are
    // evaluated does not matter.
    const Equation& r = *tableau_.row(a);
    cur_beta_[a] = eval_equation(r, cur_beta_);
    saved_beta_[a] = eval_equation(r, saved_beta_);
    note_value(a);
  }
  int x = row.get_basic_var();
  if (x > 0 && tableau_.is_basic(x)) {
    const Equation& r = *tableau_.row(x);
    cur_beta_[x] = eval_equation(r, cur_beta_);
    saved_beta_[x] = eval_equation(r, saved_beta_);
    note_value(x);
    // The new row's variable may already carry asserted bounds.
    if (violates(x, cur_beta_)) violated_basics_.insert(x);
  }
  for (int a : changed)
    if (violates(a, cur_beta_)) violated_basics_.insert(a);
  // The threshold grows with the tableau and is not lowered here, so added rows do not bring the
  // switch to first-eligible pivoting too early.
  auto_greedy_threshold_ = std::max(auto_greedy_threshold_, tableau_.get_num_variables());
}

void Solver::set_row_aside(int var, int id, int id_negated)
{
  if (!initialized_ || !tableau_.is_basic(var) || !var_constraints_.is_present(var)) return;
  // The row may go when the variable's told constraints are no others than this pair, and neither
  // of them is asserted.
  for (int c : var_constraints_[var])
    if ((c != id && c != id_negated) || !record(c).unasserted) return;
  // push_diseq_bound leaves the unasserted flag as it was, so an asserted disequality shows in
  // this list and not in the loop above.
  for (int d : asserted_diseqs_)
    if (d == id_negated) return;
  tableau_.set_aside(var);
  // A variable without a row must not be offered for pivoting. Its zeroed values are placeholders:
  // fix_after_uneliminate evaluates the row again when it returns.
  violated_basics_.erase(var);
  cur_beta_[var] = DNumber();
  saved_beta_[var] = DNumber();
}

void Solver::bring_back(int var)
{
  if (!tableau_.is_eliminated(var)) return;
  std::vector<int> changed;
  tableau_.uneliminate(var, &changed);
  fix_after_uneliminate(*tableau_.row(var), changed);
}

void Solver::drop_asserted_diseq(int id)
{
  auto it = std::find(asserted_diseqs_.rbegin(), asserted_diseqs_.rend(), id);
  // base() of a reverse iterator points one past its element, so stepping on first makes it name
  // the element itself. In [3, 8, 5] with id 8, it.base() is at 5 and next(it).base() at 8.
  if (it != asserted_diseqs_.rend()) asserted_diseqs_.erase(std::next(it).base());
}

void Solver::retract_bound(int id)
{
  RangeConstraint& r = record(id);
  // Still asserted, the disequality would stay among the placement's under
  // an id the next constraint takes (a bound then read as a disequality no
  // placement could settle).
  if (r.kind == RangeConstraint::DISEQ) drop_asserted_diseq(id);
  int x = r.var;
  std::vector<int>& list = var_constraints_[x];
  if (!list.empty()) {
    // The last entry of the list is removed without comparing it to id, so the bounds of a
    // variable have to be retracted in the reverse of the order they were told.
    const RangeConstraint& last = record(list.back());
    BoundList& same = bound_index_[x].kinds[last.kind - 1];
    const int pos = static_cast<int>(list.size()) - 1;
    auto at = same.find(IndexedBound{last.bound, list.back(), pos});
    if (at == same.end())
      at = std::find_if(same.begin(), same.end(), [pos](const IndexedBound& e) { return e.pos == pos; });
    if (at != same.end()) same.erase(at);
    list.pop_back();
  }
  if (list.empty()) {
    var_constraints_.erase(x);
    bound_index_.erase(x);
    // A non-basic variable without constraints goes back to zero, and the rows that contain it
    // must follow, or their basic variables would keep values that no longer match. The reset
    // comes first because eval_equation reads it.
    if (!tableau_.is_basic(x)) {
      cur_beta_[x] = DNumber();
      saved_beta_[x] = DNumber();
      std::vector<int> col(tableau_.basics_of_begin(x), tableau_.basics_of_end(x));
      for (int y : col) {
        const Equation& row = *tableau_.row(y);
        cur_beta_[y] = eval_equation(row, cur_beta_);
        saved_beta_[y] = eval_equation(row, saved_beta_);
        note_value(y);
        if (violates(y, cur_beta_)) violated_basics_.insert(y);
      }
    }
  }
  // r refers into this map and is dead from here on; what is needed of it was read above.
  constraints_.erase(id);
  if (proofs_enabled_) {
    auto it = hyp_proofs_.find(id);
    if (it != hyp_proofs_.end()) {
      LaHyp* h = it->second;
      hyp_proofs_.erase(id);
      release_proof(h);
    }
  }
}

void Solver::retract_equation(int id, int var)
{
  // A non-basic slack goes by a pivot, which makes a basic variable
  // non-basic: out of its asserted bounds, it breaks what the search keeps.
  const int left = tableau_.remove_variable(var);
  if (left > 0 && (violates(left, cur_beta_) || violates(left, saved_beta_))) {
    retract_pivoted_ = true;
    // No pivot looks at a non-basic variable again: the next check puts it
    // back inside its bounds (a re-told bound cannot, when it was asserted
    // before the scope and stays).
    rolled_back_.push_back(left);
  }
  // Nor may the violated set name a variable that is no longer basic.
  scratch_vars_.clear();
  // The stale variables are collected first and removed after the loop, so the set does not change
  // while it is being walked.
  for (int v : violated_basics_)
    if (!tableau_.is_basic(v)) scratch_vars_.push_back(v);
  violated_basics_.remove_sorted(scratch_vars_);
  equation_ids_.erase(id);
  saved_beta_[var] = DNumber();
  cur_beta_[var] = DNumber();
}

bool Solver::has_constraint(int id) const
{
  return equation_ids_.find(id) != equation_ids_.end() || constraints_.find(id) != constraints_.end();
}

const RangeConstraint* Solver::constraint(int id) const
{
  auto it = constraints_.find(id);
  return it == constraints_.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------------------
// Assertion

bool Solver::push_constraint(int id)
{
  // A null bound means the one in the record, and the final false asks for a constraint_stack_
  // entry. The result is false when the solver is inconsistent afterwards.
  switch (record(id).kind) {
    case RangeConstraint::LOWER: return push_lower_bound(id, nullptr, false);
    case RangeConstraint::EQUAL: return push_equal_bound(id);
    case RangeConstraint::UPPER: return push_upper_bound(id, nullptr, false);
    default: return push_diseq_bound(id);
  }
}

bool Solver::violates(int var, Values& values)
{
  const VariableBounds& vb = var_bounds_[var];
  const DNumber& v = values[var];
  // Both comparisons are strict, so a value lying on a bound is fine. This is the normal state of
  // a variable that a pivot has just made non-basic.
  return cmp(v, vb.lower(), true) < 0 || cmp(v, vb.upper(), true) > 0;
}

void Solver::set_conflict_proof(proof::Proof* p)
{
  // Takes over the caller's reference to p and drops the one held on the previous conflict, so p
  // must not be released by the caller as well.
  release_proof(conflict_proof_);
  conflict_proof_ = p;
}

// Unless no_stack_entry is set, each path leaves exactly one stack entry: (id, x) when a bound was
// pushed for x, and (id, -1) when there is nothing to undo. pop_constraint relies on this, also
// for redundant, implied and conflicting bounds. do_check_disequalities sets the flag and removes
// its temporary bound itself.
bool Solver::push_lower_bound(int id, const DNumber* b, bool no_stack_entry)
{
  if (!initialized_) initialize();
  if (inconsistent_) {
    if (!no_stack_entry) constraint_stack_.emplace_back(id, -1);
    return false;
  }
  RangeConstraint& r = record(id);
  r.unasserted = 0;
  int x = r.var;
  bring_back(x);
  if (verbosity_ == 1) std::printf("LA - push_lower_bound: %d\n", id);
  if (verbosity_ >= 2)
    std::printf("LA - push_lower_bound: %d, var: %d, bound: %s, old: %s, value: %s\n", id, x,
                r.bound.to_str().c_str(), var_bounds_[x].lower().to_str().c_str(), cur_beta_[x].to_str().c_str());
  // An implied bound already follows from asserted ones, so placing it would add nothing.
  if (deduction_level_ != 0 && r.implied) {
    if (!no_stack_entry) constraint_stack_.emplace_back(id, -1);
    return true;
  }
  // b replaces the recorded bound, as for the strict sides of a disequality. The old bounds are
  // copied because push_bounds below changes the stack they are read from.
  const DNumber v = b ? *b : r.bound;
  const DNumber lo = var_bounds_[x].lower();
  const DNumber hi = var_bounds_[x].upper();
  // A bound no stronger than the current one is not placed: x >= 3 changes nothing when x >= 5
  // holds.
  if (cmp(v, lo, true) <= 0) {
    if (!no_stack_entry) constraint_stack_.emplace_back(id, -1);
    return true;
  }
  if (cmp(v, hi, true) > 0) {
    inconsistent_ = true;
    int upper_index = var_bounds_[x].get_upper_constraint_index();
    if (verbosity_ >= 2)
      std::printf(
          "LA - push_lower_bound: conflict!\nvar: %d, c: %s, constraint_index: %d\n         l: %s, stored "
          "constraint_index: %d\n",
          x, v.to_str().c_str(), id, hi.to_str().c_str(), upper_index);
    // Two bounds on the same variable suffice here: with x <= 4 from constraint 3, asserting x >=
    // 5 as constraint 8 gives the conflict {3, 8}. The proof adds the two with coefficient 1 each.
    conflict_.assign({upper_index, id});
    if (proofs_enabled_)
      set_conflict_proof(new LaComb(nullptr, get_or_create_hyp_proof(upper_index, false), nullptr,
                                    get_or_create_hyp_proof(id, true), 0, 0, 0));
    // The bound was not placed, so the record goes back to unasserted although the stack has an
    // entry for it.
    record(id).unasserted = 1;
    if (!no_stack_entry) constraint_stack_.emplace_back(id, -1);
    return false;
  }
  // The new element repeats the unchanged upper bound, so popping it restores both sides together.
  var_bounds_[x].push_bounds(id, false, v, hi);
  bool moved = false;
  if (cmp(cur_beta_[x], v, true) < 0) {
    // The value of a basic variable follows from its row and cannot be set alone, so it waits for
    // the pivots of the next check. A non-basic one is moved to the bound at once, which keeps
    // non-basic variables within their bounds.
    if (tableau_.is_basic(x)) {
      violated_basics_.insert(x);
    } else {
      update(x, v, cur_beta_);
      moved = true;
    }
  }
  if (!no_stack_entry) {
    constraint_stack_.emplace_back(id, x);
    if (deduction_level_ != 0) try_trivial_implications(id, record(id), false);
  }
  // Moving x has shifted the rows containing it, so their basic variables are looked at for
  // implied bounds in the next check.
  if (deduction_level_ > 1 && moved) range_candidates_.insert(tableau_.basics_of_begin(x), tableau_.basics_of_end(x));
  return true;
}

bool Solver::push_upper_bound(int id, const DNumber* b, bool no_stack_entry)
{
  if (!initialized_) initialize();
  if (inconsistent_) {
    if (!no_stack_entry) constraint_stack_.emplace_back(id, -1);
    return false;
  }
  RangeConstraint& r = record(id);
  r.unasserted = 0;
  int x = r.var;
  bring_back(x);
  if (verbosity_ == 1) std::printf("LA - push_upper_bound: %d\n", id);
  if (verbosity_ >= 2)
    std::printf("LA - push_upper_bound: %d, var: %d, bound: %s, old: %s, value: %s\n", id, x,
                r.bound.to_str().c_str(), var_bounds_[x].upper().to_str().c_str(), cur_beta_[x].to_str().c_str());
  if (deduction_level_ != 0 && r.implied) {
    if (!no_stack_entry) constraint_stack_.emplace_back(id, -1);
    return true;
  }
  const DNumber v = b ? *b : r.bound;
  const DNumber lo = var_bounds_[x].lower();
  const DNumber hi = var_bounds_[x].upper();
  // The mirror of push_lower_bound: an upper bound is redundant when it is not below the current
  // one, as x <= 9 is when x <= 6 holds.
  if (cmp(v, hi, true) >= 0) {
    if (!no_stack_entry) constraint_stack_.emplace_back(id, -1);
    return true;
  }
  if (cmp(v, lo, true) < 0) {
    inconsistent_ = true;
    int lower_index = var_bounds_[x].get_lower_constraint_index();
    if (verbosity_ >= 2)
      std::printf(
          "LA - push_upper_bound: conflict!\nvar: %d, c: %s, constraint_index: %d\n         l: %s, stored "
          "constraint_index: %d\n",
          x, v.to_str().c_str(), id, lo.to_str().c_str(), lower_index);
    // The opposing lower bound is named first and the new bound second. The proof takes the lower
    // half of the first and the upper half of the second, which matters when either constraint is
    // an equality.
    conflict_.assign({lower_index, id});
    if (proofs_enabled_)
      set_conflict_proof(new LaComb(nullptr, get_or_create_hyp_proof(lower_index, true), nullptr,
                                    get_or_create_hyp_proof(id, false), 0, 0, 0));
    record(id).unasserted = 1;
    if (!no_stack_entry) constraint_stack_.emplace_back(id, -1);
    return false;
  }
  var_bounds_[x].push_bounds(id, true, lo, v);
  bool moved = false;
  // As with a lower bound, a basic variable is marked for the next check and a non-basic one moves
  // down to v, taking the rows that contain it along through update.
  if (cmp(cur_beta_[x], v, true) > 0) {
    if (tableau_.is_basic(x)) {
      violated_basics_.insert(x);
    } else {
      update(x, v, cur_beta_);
      moved = true;
    }
  }
  if (!no_stack_entry) {
    constraint_stack_.emplace_back(id, x);
    if (deduction_level_ != 0) try_trivial_implications(id, record(id), true);
  }
  if (deduction_level_ > 1 && moved) range_candidates_.insert(tableau_.basics_of_begin(x), tableau_.basics_of_end(x));
  return true;
}

bool Solver::push_equal_bound(int id)
{
  if (!push_lower_bound(id, nullptr, false)) {
    // An equality owns two stack entries, one for each half, and pop_constraint removes both. The
    // failed lower half has pushed one, so this supplies the second; without it the pop would take
    // an entry of the constraint below.
    constraint_stack_.emplace_back(id, -1);
    return false;
  }
  return push_upper_bound(id, nullptr, false);
}

bool Solver::push_diseq_bound(int id)
{
  if (verbosity_ > 0) std::printf("LA- push_diseq_bound: %d\n", id);
  bring_back(record(id).var);
  constraint_stack_.emplace_back(id, -1);
  // A disequality changes no bound and raises no conflict here. It waits in this list until check
  // compares it with the values found.
  asserted_diseqs_.push_back(id);
  return !inconsistent_;
}

int Solver::pop_constraint()
{
  // Copied, since the entry is popped before its parts are last used. The stack must not be empty.
  auto [c, x] = constraint_stack_.back();
  if (verbosity_ > 0) std::printf("LA - pop_constraint: %d\n", c);
  // Popping an id that is not on the variable's stack would drop every
  // bound of the variable; the stack entries never ask for that.
  assert(x <= 0 || var_bounds_[x].has_constraint(c));
  if (x > 0) var_bounds_[x].pop_constraint(c);
  constraint_stack_.pop_back();
  // A constraint retracted while asserted (a pop that keeps open levels)
  // has left its entry: nothing of it is undone here, and no empty record
  // is made for its id, which a later constraint may take.
  auto it = constraints_.find(c);
  if (equation_ids_.find(c) == equation_ids_.end() && it != constraints_.end()) {
    RangeConstraint& r = it->second;
    if (r.kind == RangeConstraint::DISEQ) drop_asserted_diseq(c);
    r.unasserted = 1;
    // The top entry was the upper half of the equality, and the one below it is the lower half.
    // With (7,2),(7,2) on the stack, one call removes both and undoes up to two bounds of x2.
    if (r.kind == RangeConstraint::EQUAL && !constraint_stack_.empty()) {
      int y = constraint_stack_.back().second;
      assert(y <= 0 || var_bounds_[y].has_constraint(c));
      if (y > 0) var_bounds_[y].pop_constraint(c);
      constraint_stack_.pop_back();
    }
  } else if (it == constraints_.end() && equation_ids_.find(c) == equation_ids_.end() && !constraint_stack_.empty() &&
             constraint_stack_.back().first == c) {
    // A retracted equality still has its second entry: one pop is one
    // constraint to the callers, who count them per level (left behind,
    // its bound stayed and named an undone atom in a later conflict).
    int y = constraint_stack_.back().second;
    assert(y <= 0 || var_bounds_[y].has_constraint(c));
    if (y > 0) var_bounds_[y].pop_constraint(c);
    constraint_stack_.pop_back();
  }
  inconsistent_ = false;
  std::size_t depth = constraint_stack_.size();
  // Implications derived at this depth or deeper lose their support. With four entries left, one
  // from level 4 goes and one from level 3 stays. Their proofs are kept in the same order and are
  // popped alongside.
  while (num_implications_ > 0 && implications_[num_implications_ - 1].second.level >= depth) {
    int implied = implications_[num_implications_ - 1].first;
    // Looked up with find, because record would be asked about a constraint that may have been
    // retracted since the implication was made.
    auto it = constraints_.find(implied);
    if (it != constraints_.end()) it->second.implied = 0;
    --num_implications_;
    if (proofs_enabled_ && !implication_proofs_.empty()) {
      release_proof(implication_proofs_.back().second);
      implication_proofs_.pop_back();
    }
  }
  // The cursor over the implications must not point past those that remain.
  if (num_implications_ < next_implication_) next_implication_ = num_implications_;
  return c;
}

void Solver::add_equation(int id)
{
  if (verbosity_ > 0) std::printf("LA - add_equation: %d\n", id);
  // The entry carries no variable, so popping it undoes no bound, and the row stays in the tableau
  // until retract_equation.
  constraint_stack_.emplace_back(id, -1);
}

std::vector<int> Solver::get_constraints_on_stack() const
{
  std::vector<int> out;
  for (std::size_t i = constraint_stack_.size(); i-- > 0;) {
    int c = constraint_stack_[i].first;
    // The ids come out ascending and without repeats: an equality with its two entries is listed
    // once.
    auto it = std::lower_bound(out.begin(), out.end(), c);
    if (it == out.end() || *it != c) out.insert(it, c);
  }
  return out;
}

DNumber* Solver::get_lower_bound(int var, DNumber* out)
{
  *out = var_bounds_[var].lower();
  return out;
}

DNumber* Solver::get_upper_bound(int var, DNumber* out)
{
  *out = var_bounds_[var].upper();
  return out;
}

proof::Proof* Solver::get_conflict_proof()
{
  // The caller gets a reference of its own and has to release it; the result is null when no
  // conflict proof is held.
  if (conflict_proof_) conflict_proof_->incr_ref();
  return conflict_proof_;
}

LaCombImp* Solver::get_implication_proof(int id)
{
  LaCombImp* p = nullptr;
  // A negative id asks for the proof belonging to the implication just before the cursor;
  // otherwise the first proof recorded for id is taken. A proof that is found carries an extra
  // reference for the caller, and null means there is none.
  if (id < 0) {
    if (next_implication_ > 0 && next_implication_ - 1 < implication_proofs_.size())
      p = implication_proofs_[next_implication_ - 1].second;
  } else {
    for (auto& e : implication_proofs_)
      if (e.first == id) {
        p = e.second;
        break;
      }
  }
  if (p) p->incr_ref();
  return p;
}

LaHyp* Solver::get_or_create_hyp_proof(int id, bool lower_half)
{
  int kind = record(id).kind;
  int key = id, sign = 0;
  // The halves of an equality or disequality are different hypotheses and need separate nodes.
  // Equality 9 keeps its lower half under key -9 with sign 1 and its upper half under 9 with sign
  // -1; plain bounds use their id and sign 0. Ids must therefore be positive.
  if (kind == RangeConstraint::EQUAL || kind == RangeConstraint::DISEQ) {
    key = lower_half ? -id : id;
    sign = lower_half ? 1 : -1;
  }
  auto it = hyp_proofs_.find(key);
  if (it != hyp_proofs_.end()) {
    it->second->incr_ref();
    return it->second;
  }
  LaHyp* h = new LaHyp();
  h->constraint_ = key < 0 ? -key : key;
  h->sign_ = sign;
  // The map keeps the reference the node was created with, and the increment below is the
  // caller's. Later requests share the node.
  hyp_proofs_[key] = h;
  h->incr_ref();
  return h;
}

// ---------------------------------------------------------------------------
// Check and pivoting

bool Solver::check(bool approx)
{
  // saved_beta_ holds the values of the last successful check, and touched_vars_ names what has
  // moved since. Success copies those values over and failure takes them back. The basis is not
  // rolled back, since pivoting leaves the solutions of the rows unchanged.
  abstract_values_.clear();
  bool ok = do_check(cur_beta_);
  if (ok && !asserted_diseqs_.empty() && !approx) ok = do_check_disequalities();
  if (ok && deduction_level_ != 0) {
    std::vector<int> candidates(range_candidates_.begin(), range_candidates_.end());
    for (int v : candidates)
      if (tableau_.is_basic(v) && !try_range_implications(v)) {
        ok = false;
        break;
      }
  }
  if (ok) {
    commit_touched_values();
  } else {
    for (int v : touched_vars_) cur_beta_[v] = saved_beta_[v];
    // The committed values meet the rows in any basis, but not necessarily
    // the bounds asserted since the commit: the next check repairs them.
    rolled_back_.insert(rolled_back_.end(), touched_vars_.begin(), touched_vars_.end());
  }
  touched_vars_.clear();
  range_candidates_.clear();
  return ok;
}

bool Solver::check_without_pivots(bool approx)
{
  // True means that a full check would have had nothing to repair, split or deduce. False means a
  // full check is needed and says nothing about feasibility.
  if (!initialized_ || inconsistent_ || !rolled_back_.empty() || !violated_basics_.empty() ||
      !range_candidates_.empty() || (!approx && !asserted_diseqs_.empty()))
    return false;
  // What a check that finds no violated row does.
  abstract_values_.clear();
  commit_touched_values();
  touched_vars_.clear();
  return true;
}

void Solver::commit_touched_values()
{
  for (int v : touched_vars_) {
    const DNumber& val = cur_beta_[v];
    saved_beta_[v] = val;
    // An infinitesimal part or a fraction in a committed value clears the flag; once it is clear,
    // the test is skipped.
    if (beta_integral_ && (val.k() != 0 || !val.q().is_integer())) beta_integral_ = false;
  }
}

bool Solver::do_check(Values& values)
{
  if (verbosity_ > 0) std::printf("LA - check\n");
  if (inconsistent_) return false;
  if (!initialized_) initialize();
  // Has to run before the first selection, because it may move non-basic variables and thereby add
  // rows to the violated set.
  repair_rolled_back(values);
  for (std::size_t iteration = 1;; ++iteration) {
    if (termination_test_) (*termination_test_)();
    int b = get_violating_basic(values, iteration);
    if (b < 1) {
      inconsistent_ = false;
      return true;
    }
    // Copied before the pivot overwrites it, so that the conflict explanation sees the value that
    // broke the bound.
    const DNumber val = values[b];
    const DNumber l = var_bounds_[b].lower();
    bool increase;
    DNumber target;
    if (cmp(val, l, true) < 0) {
      increase = true;
      // The variable is moved exactly onto the bound it breaks: at 3 with bounds [5, 9] it has to
      // rise and its target is 5.
      target = l;
    } else {
      const DNumber u = var_bounds_[b].upper();
      if (cmp(val, u, true) <= 0) continue;
      increase = false;
      target = u;
    }
    int e = get_nonbasic_for_pivoting(values, b, increase, iteration);
    // With no entry of the row able to move in the needed direction, the bounds in this row
    // contradict each other, and they form the conflict.
    if (e < 1) {
      build_conflict_set(b, val, values);
      inconsistent_ = true;
      return false;
    }
    if (deduction_level_ != 0) {
      range_candidates_.insert(e);
      // The rows containing e are read before the pivot, which rewrites them. Candidates that are
      // not basic when the check ends are skipped there.
      if (deduction_level_ > 1) range_candidates_.insert(tableau_.basics_of_begin(e), tableau_.basics_of_end(e));
    }
    pivot_and_update(b, e, target, values);
    // b is now non-basic and sits on its bound. e has become basic and may have been pushed past
    // one of its own bounds, so it is tested here, after the pivot.
    violated_basics_.erase(b);
    if (violates(e, values)) violated_basics_.insert(e);
  }
}

void Solver::repair_rolled_back(Values& values)
{
  if (rolled_back_.empty()) return;
  std::vector<int> vars;
  vars.swap(rolled_back_);
  // A rolled-back non-basic variable may sit outside a bound asserted after
  // the last commit, which no pivot would ever look at; a rolled-back basic
  // one may violate again without being a candidate.
  for (int v : vars) {
    if (tableau_.is_basic(v)) {
      if (violates(v, values)) violated_basics_.insert(v);
      continue;
    }
    const VariableBounds& vb = var_bounds_[v];
    if (cmp(values[v], vb.lower(), true) < 0)
      update(v, DNumber(vb.lower()), values);
    else if (cmp(values[v], vb.upper(), true) > 0)
      update(v, DNumber(vb.upper()), values);
  }
}

int Solver::get_violating_basic(Values& values, std::size_t iteration)
{
  // Beyond the threshold the first violated variable is taken, paired with the first eligible
  // entry in get_nonbasic_for_pivoting. This is Bland's rule, which cannot cycle; the greedy
  // choice below has no such guarantee.
  if (iteration >= greedy_threshold()) {
    for (int v : violated_basics_)
      if (violates(v, values)) return v;
    return -1;
  }
  scratch_vars_.clear();
  int best = -1;
  std::size_t best_len = 0;
  DNumber best_viol;
  for (int v : violated_basics_) {
    const DNumber& val = values[v];
    const VariableBounds& vb = var_bounds_[v];
    DNumber viol;
    if (cmp(val, vb.lower(), true) < 0)
      viol = vb.lower() - val;
    else if (cmp(val, vb.upper(), true) > 0)
      viol = val - vb.upper();
    else {
      // No longer violated. Such variables are gathered here and leave the set after the loop, so
      // it is not changed while it is walked.
      scratch_vars_.push_back(v);
      continue;
    }
    std::size_t len = tableau_.row(v)->size();
    // The shortest row wins, as it makes a cheaper pivot. Between rows of equal length with
    // violations 2 and 7, worst_first_ takes the 7 and the other setting the 2.
    if (best < 0 || len < best_len ||
        (len == best_len && (worst_first_ ? cmp(viol, best_viol, true) > 0 : cmp(viol, best_viol, true) < 0))) {
      best = v;
      best_len = len;
      best_viol = viol;
    }
  }
  violated_basics_.remove_sorted(scratch_vars_);
  return best;
}

int Solver::get_nonbasic_for_pivoting(Values& values, int basic, bool increase, std::size_t iteration)
{
  bool bland = iteration >= greedy_threshold();
  int best = -1;
  std::size_t best_col = 0;
  QNumber best_coeff;
  const Equation& row = *tableau_.row(basic);
  for (const Equation::VarCoeff& e : row.coeffs()) {
    int x = e.var;
    if (x == basic) continue;
    // The row of a basic variable may mention no other basic one. If it does, the tableau is
    // broken, and the state is printed for diagnosis.
    if (tableau_.is_basic(x)) {
      std::cout << "ERROR: x" << x << " IS BASIC!" << std::endl;
      dump_debug_status(std::cout);
      std::fflush(stdout);
    }
    int s = sgn(e.coeff);
    if (s == 0) continue;
    const DNumber& v = values[x];
    const VariableBounds& vb = var_bounds_[x];
    // For b = 2*x - y to rise, x must have room below its upper bound or y room above its lower
    // one. For b to fall the directions swap.
    bool can_up = cmp(v, vb.upper(), true) < 0;
    bool can_down = cmp(v, vb.lower(), true) > 0;
    bool eligible = increase ? ((s > 0 && can_up) || (s < 0 && can_down)) : ((s < 0 && can_up) || (s > 0 && can_down));
    if (!eligible) continue;
    // Entries are sorted by id, so the first eligible one is also the smallest, as Bland's rule
    // requires.
    if (bland) return x;
    // A short column means fewer rows for the pivot to rewrite. Ties go to the larger coefficient
    // when worst_first_ is set, and otherwise to the smaller id.
    std::size_t col = tableau_.column_size(x);
    if (best < 0 || col < best_col || (worst_first_ && col == best_col && cmp(e.coeff.abs(), best_coeff) > 0)) {
      best = x;
      best_col = col;
      if (worst_first_) best_coeff = e.coeff.abs();
    }
  }
  return best;
}

void Solver::update(int x, const DNumber& v, Values& values)
{
  if (verbosity_ > 1) std::printf("LA - update: %d, %s\n", x, v.to_str().c_str());
  // x must be non-basic. The difference is taken before x changes, and each row containing x
  // shifts by it times the coefficient: moving x from 2 to 5 raises y = 4*x + z by 12.
  const DNumber diff = v - values[x];
  for (auto it = tableau_.basics_of_begin(x), end = tableau_.basics_of_end(x); it != end; ++it) {
    int y = *it;
    values[y].add_mul(diff, tableau_.row(y)->get_coeff(x));
    touched_vars_.push_back(y);
    // Testing both ways keeps the violated set current: a move can repair a row as well as break
    // it.
    if (violates(y, values))
      violated_basics_.insert(y);
    else
      violated_basics_.erase(y);
  }
  values[x] = v;
  touched_vars_.push_back(x);
}

void Solver::pivot_and_update(int b, int e, const DNumber& v, Values& values)
{
  ++num_pivots_;
  if (verbosity_ > 1) std::printf("LA - pivot_and_update: %d, %d, %s\n", b, e, v.to_str().c_str());
  // To bring b from 3 to 5 with b = 2*e + z, e has to grow by (5 - 3)/2 = 1. The caller must pass
  // an e with a non-zero coefficient in b's row.
  inv_pivot_coeff_ = tableau_.row(b)->get_coeff(e).inv();
  const DNumber theta = (v - values[b]) * inv_pivot_coeff_;
  values[b] = v;
  touched_vars_.push_back(b);
  values[e] += theta;
  touched_vars_.push_back(e);
  for (auto it = tableau_.basics_of_begin(e), end = tableau_.basics_of_end(e); it != end; ++it) {
    int y = *it;
    if (y == b) continue;
    // The coefficients are those of the rows before the exchange, so the values have to be updated
    // before the tableau pivots.
    values[y].add_mul(theta, tableau_.row(y)->get_coeff(e));
    touched_vars_.push_back(y);
    if (violates(y, values))
      violated_basics_.insert(y);
    else
      violated_basics_.erase(y);
  }
  tableau_.pivot(b, e);
}

void Solver::build_conflict_set(int b, const DNumber& value, Values& values)
{
  conflict_.clear();
  // Emptied through the setter, so the previous proof is released and the plain assignments below
  // do not lose a reference.
  if (proofs_enabled_) set_conflict_proof(nullptr);
  const VariableBounds& bb = var_bounds_[b];
  bool lower_case = cmp(value, bb.lower(), true) < 0;
  if (lower_case) {
    int c = bb.get_lower_constraint_index();
    conflict_.push_back(c);
    if (proofs_enabled_) conflict_proof_ = get_or_create_hyp_proof(c, true);
  } else {
    int c = bb.get_upper_constraint_index();
    conflict_.push_back(c);
    if (proofs_enabled_) conflict_proof_ = get_or_create_hyp_proof(c, false);
  }
  for (const Equation::VarCoeff& e : tableau_.row(b)->coeffs()) {
    int x = e.var;
    if (x == b) continue;
    int s = sgn(e.coeff);
    if (s == 0) continue;
    const VariableBounds& xb = var_bounds_[x];
    // The bound of x that stops it from repairing b.
    bool use_lower = lower_case ? s < 0 : s > 0;
    // The row is explained by the violated bound of b and the bounds holding its other entries.
    // With b = x + y, b >= 10, x <= 3 and y <= 4, b cannot pass 7, so the conflict names all three
    // constraints.
    int c = use_lower ? xb.get_lower_constraint_index() : xb.get_upper_constraint_index();
    conflict_.push_back(c);
    if (proofs_enabled_) {
      const DNumber& xv = values[x];
      // The sign of the value, decided by the infinitesimal part when the rational part is zero.
      int vs = sgn(xv.q());
      if (vs == 0) vs = sgn(xv.k());
      // Adds the blocking bound, weighted by the size of its coefficient, to the combination built
      // so far. The new node takes over the reference of the old one, so conflict_proof_ still
      // holds one reference.
      conflict_proof_ = new LaComb(nullptr, conflict_proof_, new QNumber(e.coeff.abs()),
                                   get_or_create_hyp_proof(c, use_lower), lower_case ? 1 : 2, s, vs);
    }
  }
}

bool Solver::do_check_disequalities()
{
  std::vector<int> saved_touched;
  // The changes of the bound check are put aside, so that rolling back a trial side does not undo
  // or forget them.
  saved_touched.swap(touched_vars_);
  if (verbosity_ > 0) std::printf("LA - do_check_disequalities:\n");
  bool have_snapshot = false;
  std::vector<DNumber> snapshot;
  const DNumber delta(0, 1);
  bool result = true;
  auto restore_touched = [&] {
    for (int v : touched_vars_) cur_beta_[v] = v < static_cast<int>(snapshot.size()) ? snapshot[v] : DNumber();
    touched_vars_.clear();
  };
  auto sorted_unique = [](std::vector<int> ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
  };
  // Each disequality is tried on its own against the bounds. Over the rationals this is enough: a
  // convex set that lies inside none of finitely many hyperplanes has a point outside all of them.
  for (std::size_t i = asserted_diseqs_.size(); i-- > 0;) {
    int d = asserted_diseqs_[i];
    const RangeConstraint r = record(d);
    int x = r.var;
    if (verbosity_ > 1) std::printf("disequality is: %d, var: %d, bound: %s\n", d, x, r.bound.to_str().c_str());
    // A difference in the infinitesimal part counts too, so 4 + delta already settles x != 4.
    if (cmp(cur_beta_[x], r.bound, true) != 0) {
      if (verbosity_ > 1)
        std::printf("  OK, cur_beta_[%d] = %s, bound = %s\n", x, cur_beta_[x].to_str().c_str(),
                    r.bound.to_str().c_str());
      continue;
    }
    // Copying the values costs time in the number of variables, so it waits for the first
    // disequality that is actually hit. Nothing has been moved before that.
    if (!have_snapshot) {
      have_snapshot = true;
      snapshot.reserve(cur_beta_.size());
      for (std::size_t v = 0; v < cur_beta_.size(); ++v) snapshot.push_back(cur_beta_[static_cast<int>(v)]);
    }
    // Lower side: x <= v - delta.
    conflict_.clear();
    const DNumber below = r.bound - delta;
    if (verbosity_ > 1) std::printf("constr: %d, push_upper_bound: %s\n", d, below.to_str().c_str());
    // The push may place nothing, because the side is redundant or conflicts at once. Comparing
    // depths tells whether there is an element to pop; popping regardless would take the bound of
    // another constraint.
    std::size_t depth = var_bounds_[x].depth();
    // The result can be ignored: an immediate conflict sets inconsistent_, and do_check then
    // returns false with conflict_ already filled.
    push_upper_bound(d, &below, true);
    bool pushed = var_bounds_[x].depth() > depth;
    if (do_check(cur_beta_)) {
      // The trial bound goes but the moved values stay for the disequalities that follow. The
      // snapshot puts them back at the end.
      if (pushed) var_bounds_[x].pop_top();
      continue;
    }
    std::vector<int> first = sorted_unique(conflict_);
    restore_touched();
    proof::Proof* first_proof = nullptr;
    if (proofs_enabled_) {
      // The reference moves to first_proof. Left in conflict_proof_, it would be released by the
      // next conflict.
      first_proof = conflict_proof_;
      conflict_proof_ = nullptr;
    }
    conflict_.clear();
    if (pushed) var_bounds_[x].pop_top();
    // Upper side: x >= v + delta.
    inconsistent_ = false;
    // For x != 4 the trials are x <= 4 - delta and x >= 4 + delta, the strict sides. Pushing the
    // second needs inconsistent_ cleared, or it would return without placing a bound.
    const DNumber above = r.bound + delta;
    if (verbosity_ > 1) std::printf("constr: %d, push_lower_bound: %s\n", d, above.to_str().c_str());
    depth = var_bounds_[x].depth();
    bool upper_ok;
    // The lower side's proof is held here alone: a check the caller's
    // termination test stops must not leak it.
    try {
      push_lower_bound(d, &above, true);
      pushed = var_bounds_[x].depth() > depth;
      upper_ok = do_check(cur_beta_);
    } catch (...) {
      release_proof(first_proof);
      throw;
    }
    if (upper_ok) {
      // One feasible side settles the disequality, so the refutation of the other is no longer
      // needed.
      release_proof(first_proof);
      if (pushed) var_bounds_[x].pop_top();
      continue;
    }
    restore_touched();
    proof::Proof* second_proof = nullptr;
    if (proofs_enabled_) {
      second_proof = conflict_proof_;
      conflict_proof_ = nullptr;
    }
    std::vector<int> second = sorted_unique(conflict_);
    conflict_.clear();
    // set_union needs both inputs sorted, and an id found in both comes out once: {2, 9} and {5,
    // 9} give {2, 5, 9}.
    std::set_union(first.begin(), first.end(), second.begin(), second.end(), std::back_inserter(conflict_));
    if (pushed) var_bounds_[x].pop_top();
    if (proofs_enabled_) {
      // The node takes over both side proofs, so they are not released here.
      LaNeq* n = new LaNeq();
      n->constraint_ = d;
      n->proof1_ = first_proof;
      n->proof2_ = second_proof;
      set_conflict_proof(n);
    }
    if (verbosity_ > 0) {
      std::printf("LA - do_check_disequalities, conflict for disequality %d: ", d);
      for (int c : conflict_) std::printf("%d ", c);
      std::printf("\n");
    }
    result = false;
    break;
  }
  if (have_snapshot)
    for (std::size_t v = 0; v < snapshot.size(); ++v) cur_beta_[static_cast<int>(v)] = snapshot[v];
  // Puts back the list of the bound check, so check commits or rolls back those changes and not
  // the trial ones.
  touched_vars_.swap(saved_touched);
  if (result) {
    // A disequality may have failed on its lower side before the upper side held, so what that
    // failure left behind is cleared.
    inconsistent_ = false;
    conflict_.clear();
  }
  return result;
}

// ---------------------------------------------------------------------------
// Statistics and dump

void Solver::get_stats(std::vector<std::pair<std::string, std::string>>& out) const
{
  std::size_t rows = tableau_.get_num_rows();
  std::size_t vars = tableau_.get_all_variables().size();
  auto text = [](auto v) {
    std::ostringstream s;
    s << v;
    return s.str();
  };
  out.emplace_back("num tableau rows", text(static_cast<int>(rows)));
  out.emplace_back("num tableau variables", text(vars));
  // Without rows the average below would divide by zero, so the list ends after the two counts.
  if (rows == 0) return;
  double total = 0;
  std::size_t max_len = 0;
  tableau_.for_each_row([&](int, const Equation* e) {
    total += static_cast<double>(e->size());
    max_len = std::max(max_len, e->size());
  });
  out.emplace_back("avg tableau row length", text(total / static_cast<double>(rows)));
  out.emplace_back("max tableau row length", text(max_len));
  out.emplace_back("num pivot operations", text(num_pivots_));
}

void Solver::print_stats(std::ostream& out) const
{
  std::size_t rows = tableau_.get_num_rows();
  std::size_t vars = tableau_.get_all_variables().size();
  out << "Num of rows in the tableau: " << rows << "\nNum of variables: " << vars << std::endl;
  if (rows == 0) return;
  double total = 0;
  std::size_t max_len = 0;
  tableau_.for_each_row([&](int, const Equation* e) {
    total += static_cast<double>(e->size());
    max_len = std::max(max_len, e->size());
  });
  out << "Avg num of variables in a row: " << total / static_cast<double>(rows)
      << "\nMax num of variables in a row: " << max_len << std::endl;
  // The share of filled cells, counting the basic variable's own entry: 12 entries in 3 rows over
  // 8 variables give 0.5.
  double density = rows && vars ? total / (static_cast<double>(rows) * static_cast<double>(vars)) : 0.0;
  out << "Problem density: " << density << std::endl;
  out << "Num of pivot operations: " << num_pivots_ << std::endl;
}

std::ostream& Solver::dump_debug_status(std::ostream& out)
{
  out << "\n\nLA SOLVER, BEGIN DEBUG STATUS\n";
  out << "TABLEAU:\n" << tableau_.to_str() << "\n";
  std::vector<int> basics, params;
  tableau_.for_each_row([&](int v, const Equation*) { basics.push_back(v); });
  for (int v : tableau_.get_all_variables())
    if (!tableau_.is_basic(v)) params.push_back(v);
  out << "\nVAR VALUES:\nBASIC:\n";
  for (int v : basics) out << "x" << v << ": " << cur_beta_[v] << ", saved: " << saved_beta_[v] << "\n";
  out << "\nPARAMETRIC:\n";
  for (int v : params) out << "x" << v << ": " << cur_beta_[v] << ", saved: " << saved_beta_[v] << "\n";
  out << "\nVAR BOUNDS:\nBASIC:\n";
  for (int v : basics) out << "x" << v << ": " << var_bounds_[v].to_str() << "\n";
  out << "\nPARAMETRIC:\n";
  for (int v : params) out << "x" << v << ": " << var_bounds_[v].to_str() << "\n";
  out << "\nCONSTRAINTS ON STACK:\n";
  // Printed from the top down; a second number of -1 marks an entry that placed no bound.
  for (std::size_t i = constraint_stack_.size(); i-- > 0;)
    out << constraint_stack_[i].first << ", " << constraint_stack_[i].second << "\n";
  out << "\nLA SOLVER, END DEBUG STATUS\n" << std::endl;
  return out;
}

std::ostream& Solver::dump_debug_status() { return dump_debug_status(std::cout); }

}  // namespace zolv::la
