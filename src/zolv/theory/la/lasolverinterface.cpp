#include "zolv/theory/la/lasolverinterface.h"

#include <algorithm>
#include <ostream>

#include "zolv/dpll/dpllproof.h"
#include "zolv/terms/symboltag.h"
#include "zolv/terms/term.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/eqpropagator.h"
#include "zolv/theory/itpclassifier.h"
#include "zolv/theory/polaritychecker.h"

namespace zolv {

namespace {

// The integer-variable test of model mutation without an integer layer.
struct IntVarTest {
  TermManager* mgr;
  la::LinearTermMapper* mapper;
  bool operator()(int v) const
  {
    const Term* t = mapper->term(v);
    return t && t->get_symbol()->get_output_type() == mgr->get_int_type();
  }
};

}  // namespace

namespace {

const DataType* type_of(const Term* t) { return t->get_symbol()->get_output_type(); }

using la::DNumber;
using la::sgn;

}  // namespace

// ---------------------------------------------------------------------------
// Helpers

void LaSolverInterface::EqToSplitList::remove(const Term* e)
{
  if (members.erase(e) == 0) return;
  for (std::size_t i = items.size(); i-- > 0;)
    if (items[i] == e) {
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
}

const Term* LaSolverInterface::EqToSplitList::pop()
{
  const Term* e = items.back();
  items.pop_back();
  members.erase(e);
  return e;
}

std::uint64_t LaSolverInterface::TeqHash::operator()(const TheoryEq* q) const
{
  std::uint64_t l = *reinterpret_cast<const std::uint64_t*>(q->left);
  std::uint64_t r = *reinterpret_cast<const std::uint64_t*>(q->right);
  return ((l << 32) | (l >> 32)) + r;
}

bool LaSolverInterface::is_numeric(const Term* t) const
{
  const DataType* ty = type_of(t);
  return ty == d_mgr->get_real_type() || ty == d_mgr->get_int_type();
}

// ---------------------------------------------------------------------------
// Construction

LaSolverInterface::LaSolverInterface(Configuration::Theory::La* config, TermManager* tm)
    : TheorySolver(tm), config_(config), mapper_(tm), cmapper_(&mapper_)
{
  const Configuration* top = config->parent ? config->parent->parent : nullptr;
  proofs_ = top && top->proof_generation;
  simplex_ = new la::Solver(proofs_, 0);
  simplex_->deduction_level_ = config->deduction_enabled ? 2 : 0;
  simplex_->pivoting_greedy_threshold_ = static_cast<std::size_t>(std::max(0, config->pivoting_greedy_threshold));
  mapper_.set_logger(d_logger);
  if (!config->detect_euf_fragment) euf_fragment_ = false;
  euf_combined_ = config->parent && config->parent->euf.enabled;
  // Without the array solver nothing gives reads their meaning (read over
  // write): sharing them would decide such atoms as uninterpreted terms.
  arr_combined_ = euf_combined_ && config->parent->arr.enabled;
  cmapper_.set_proof_logging(proofs_);
}

LaSolverInterface::~LaSolverInterface()
{
  delete itp_;
  la::release_proof(last_proof_);
  for (auto& e : expls_) la::release_proof(e.second.proof);
  for (auto& e : ieq_by_constraint_) e.second->destroy();
  if (false_ieq_) false_ieq_->destroy();
  delete laz_;
  delete simplex_;
}

void LaSolverInterface::set_logger(Logger* logger)
{
  TheorySolver::set_logger(logger);
  mapper_.set_logger(logger);
  if (laz_) laz_->set_logger(logger);
}

void LaSolverInterface::set_termination_test(const TerminationTest* test)
{
  TheorySolver::set_termination_test(test);
  simplex_->termination_test_ = test;
  if (laz_) laz_->set_termination_test(test);
}

void LaSolverInterface::create_laz_solver_if_needed()
{
  if (laz_ || !has_int_ || !config_->laz_enabled) return;
  laz_ = new laz::Solver(config_, d_mgr, d_logger, simplex_, &mapper_, &cmapper_);
  laz_->set_termination_test(d_termination);
  // Interface equalities made before the first integer have no atom: the
  // integer layer learns their linear terms here, or it reads them as
  // unknown (never true) when they are still on the stack.
  for (const auto& [c, e] : ieq_by_constraint_) {
    la::LinearTerm t;
    mapper_.map_teq(e, &t, !proofs_);
    laz_->set_linear_term(c, t);
  }
  // Points opened before the integer layer came hold none of its memos.
  for (int i = 0; i < backtrack_points_; ++i) laz_->push_backtrack_point();
}

TheorySolver* LaSolverFactory::make(int slot, Configuration::Theory* config, TermManager* manager, DpllSolver* dpll,
                                    TheorySolver* euf) const
{
  if (slot == TheoryManager::LA) {
    auto* s = new LaSolverInterface(&config->la, manager);
    s->itp_maker_ = d_itp;
    return s;
  }
  return d_base ? d_base->make(slot, config, manager, dpll, euf) : SolverFactory::make(slot, config, manager, dpll, euf);
}

// ---------------------------------------------------------------------------
// Atoms

bool LaSolverInterface::should_handle(const Term* atom) const
{
  const DataType* ty = nullptr;
  if (d_mgr->is_equality(atom->get_symbol(), &ty))
    return ty == d_mgr->get_real_type() || ty == d_mgr->get_int_type();
  return d_mgr->get_tag(atom->get_symbol()) == SymbolTag::LEQ && atom->get_arity() == 2 &&
         is_numeric(atom->get_child(0));
}

bool LaSolverInterface::check_int(const la::LinearTerm& t) const
{
  for (const la::Equation::VarCoeff& e : t.eq_.coeffs()) {
    const Term* v = mapper_.term(e.var);
    if (!v || type_of(v) != d_mgr->get_int_type()) continue;
    if (d_mgr->is_term_ite(v->get_symbol(), nullptr) && d_mgr->is_number(v->get_child(1)->get_symbol(), nullptr) &&
        d_mgr->is_number(v->get_child(2)->get_symbol(), nullptr))
      continue;
    return true;
  }
  return false;
}

bool LaSolverInterface::int_equation_unsolvable(const la::LinearTerm& t) const
{
  if (t.eq_.empty()) return false;
  QNumber l(1l);
  for (const la::Equation::VarCoeff& e : t.eq_.coeffs()) {
    const Term* v = mapper_.term(e.var);
    if (!v || type_of(v) != d_mgr->get_int_type() || d_mgr->is_term_ite(v->get_symbol(), nullptr)) return false;
    l = zolv::lcm(l, e.coeff.get_den());
  }
  QNumber g;
  for (const la::Equation::VarCoeff& e : t.eq_.coeffs())
    if (sgn(e.coeff) != 0) g = sgn(g) == 0 ? (e.coeff * l).abs() : zolv::gcd(g, e.coeff * l);
  if (sgn(g) == 0) return false;
  return !(t.constant_ * l / g).is_integer();
}

bool LaSolverInterface::is_plain_side(const Term* t)
{
  return d_mgr->is_number(t->get_symbol(), nullptr) || mapper_.variable(t, true) != 0;
}

bool LaSolverInterface::has_alien_leaf(const Term* atom, bool* nested)
{
  std::vector<std::pair<const Term*, bool>> stack{{atom->get_child(0), false}, {atom->get_child(1), false}};
  hsh::HashSet<const Term*> seen;
  *nested = false;
  bool found = false;
  while (!stack.empty()) {
    auto [t, inside] = stack.back();
    stack.pop_back();
    if (!seen.insert(t).second) continue;
    const Symbol* s = t->get_symbol();
    SymbolTag::tag tag = d_mgr->get_tag(s);
    if (d_mgr->is_number(s, nullptr)) continue;
    if (tag == SymbolTag::PLUS || tag == SymbolTag::TIMES) {
      for (std::uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back({t->get_child(i), true});
      continue;
    }
    // Applications of uninterpreted functions and array reads are shared
    // with the equality solver through the manager's interface terms, when
    // it is there.
    bool shared = d_mgr->is_uninterpreted_function(s) || (arr_combined_ && d_mgr->is_array_read(s, nullptr, nullptr));
    if (is_alien(t) && !(euf_combined_ && shared)) {
      found = true;
      if (inside) *nested = true;
    }
  }
  return found;
}

std::pair<bool, bool> LaSolverInterface::tell_atom(const Term* atom)
{
  if (!should_handle(atom)) return {false, false};
  // Terms of theories without a solver to combine with (array reads) would
  // be free variables here and a satisfiable answer could be wrong, so the
  // atom is left to the manager's refusal.
  bool nested = false;
  if (has_alien_leaf(atom, &nested)) {
    // The equality solver takes an equality whose sides are alien terms;
    // but one with an alien term inside a sum would be an equality between
    // opaque sums there, the arithmetic never seeing the sum's parts (2i = a[0]
    // and a[0] = 1 answered satisfiable): refused like any atom no solver takes.
    if (nested && d_mgr->is_equality(atom->get_symbol(), nullptr))
      throw error("no theory solver for atom: " + d_mgr->to_shallow_str_literal(atom));
    return {false, false};
  }
  log(4, "LA") << "tell_atom: " << atom << endlog;
  int mark = mapper_.next_var_id_;
  told_atoms_.emplace_back(atom, mark);
  bool is_eq = d_mgr->is_equality(atom->get_symbol(), nullptr);
  // Whether each side was a plain variable before this atom made new ones.
  bool plain = is_eq && is_plain_side(atom->get_child(0)) && is_plain_side(atom->get_child(1));
  la::LinearTerm t;
  int c;
  try {
    c = mapper_.map_term(atom, false, &t, true);
  } catch (...) {
    // Nothing of a refused atom stays: a later retraction must not find it.
    if (mapper_.is_mapped(atom)) mapper_.unmap_term(atom);
    mapper_.free_vars_upto(mark);
    cmapper_.free_vars_upto(mark);
    told_atoms_.pop_back();
    throw;
  }
  if (t.is_true())
    unit_lemmas_.push_back(TheoryLit(atom, false));
  else if (t.is_false())
    unit_lemmas_.push_back(TheoryLit(atom, true));
  cmapper_.tell_constraint(simplex_, c, t);
  simplex_->set_constraint_never_deducible(c, false);
  bool split = false;
  if (is_eq) {
    bool i = check_int(t);
    if (i) has_int_ = true;
    // An integer equality is split: the simplex keeps a disequality apart
    // by an infinitesimal step, which the integer layer never sees, so an
    // unsplit x != 0 over integers answered sat with x = 0 + delta. While
    // interpolating, an equality of an A-local and a B-local term stays
    // whole, as a rational one does: its split atoms would be mixed, which
    // no interpolant may contain; the check of an integral model splits it
    // only when its disequality is met exactly.
    const bool mixed = d_classifier && d_classifier->get_term_status(atom) == 2;
    split = (i || config_->split_rat_eq) && !mixed && !(i && int_equation_unsolvable(t));
    if (split) {
      split_info_[atom] = SPLIT | DEFERRED;
      bool pure = (config_->pure_equality_filtering || (config_->parent && config_->parent->pure_literal_filtering)) &&
                  d_polarity && (*d_polarity)(atom) == POL_POSITIVE;
      if (!pure && !euf_fragment_) {
        split_info_[atom] = SPLIT;
        eqs_to_split_.push_back(atom);
      }
    }
  } else if (!has_int_) {
    has_int_ = check_int(t);
  }
  // The negation of a split equality is never pushed (its lemma's strict
  // sides stand for it), but the simplex still deduces it from a bound
  // that excludes the value: without that, a decided x >= 0 left x = -1
  // open, and deciding it later cost a conflict and a backjump over every
  // level in between.
  {
    la::LinearTerm tn;
    int cn = mapper_.map_term(atom, true, &tn, true);
    cmapper_.tell_constraint(simplex_, cn, tn);
    simplex_->set_constraint_never_deducible(cn, false);
  }
  if (!has_compound_vars_) {
    for (const la::Equation::VarCoeff& e : t.eq_.coeffs()) {
      const Term* v = mapper_.term(e.var);
      if (v && !d_mgr->is_constant(v->get_symbol()) && !d_mgr->is_term_ite(v->get_symbol(), nullptr)) {
        has_compound_vars_ = true;
        compound_vars_constraint_ = c;
        break;
      }
    }
  }
  if (euf_fragment_) {
    // A product ends the mode too: the non-linear check needs a model.
    bool keeps = plain && mapper_.nonlinear_vars_.empty();
    if (!keeps) {
      euf_fragment_ = false;
      euf_exit_constraint_ = c;
      if (split) {
        split_info_[atom] = SPLIT;
        eqs_to_split_.push_back(atom);
      }
      push_euf_fragment();
    }
  }
  if (is_eq) {
    const Term* a = atom->get_child(0);
    const Term* b = atom->get_child(1);
    if (a->id > b->id) std::swap(a, b);
    TheoryEq key(a, b);
    auto it = ieq_info_.find(&key);
    if (it != ieq_info_.end()) const_cast<std::uintptr_t&>(it->second) &= ~std::uintptr_t(1);
  }
  return {true, true};
}

void LaSolverInterface::retract_atom(const Term* atom)
{
  release_kept_delayed();
  log(4, "LA") << "retract_atom: " << atom << endlog;
  {
    // Ids are handed out as a stack: the atom's constraints and every
    // newer one go. Any of them still asserted was given on an open level.
    int c = mapper_.lit_to_constraint(TheoryLit(atom, false));
    int n = mapper_.lit_to_constraint(TheoryLit(atom, true));
    int low = n > 0 ? std::min(c, n) : c;
    for (int i = mapper_.next_constraint_id_ - 1; low > 0 && i >= low && !retracted_asserted_; --i) {
      const la::RangeConstraint* r = simplex_->constraint(i);
      if (r && !r->unasserted) retracted_asserted_ = true;
    }
  }
  int retracted;
  auto si = split_info_.find(atom);
  if (si != split_info_.end() && (si->second & SPLIT)) {
    int c = mapper_.lit_to_constraint(TheoryLit(atom, false));
    int n = mapper_.lit_to_constraint(TheoryLit(atom, true));
    retract_internal_constraints_upto(std::max(c, n));
    if (laz_) {
      if (n != 0) laz_->retract_constraint(n);
      laz_->retract_constraint(c);
    }
    if (n != 0) cmapper_.retract_constraint(simplex_, n);
    cmapper_.retract_constraint(simplex_, c);
    split_info_.erase(atom);
    retracted = c;
  } else {
    int c = mapper_.lit_to_constraint(TheoryLit(atom, false));
    int n = mapper_.lit_to_constraint(TheoryLit(atom, true));
    retract_internal_constraints_upto(n);
    if (laz_) {
      laz_->retract_constraint(n);
      laz_->retract_constraint(c);
    }
    cmapper_.retract_constraint(simplex_, n);
    cmapper_.retract_constraint(simplex_, c);
    if (si != split_info_.end()) {
      const Term* e = reinterpret_cast<const Term*>(si->second);
      split_info_.erase(atom);
      auto ei = split_info_.find(e);
      if (ei != split_info_.end()) const_cast<SplitInfo&>(ei->second) |= DEFERRED;
      split_atoms_.erase(TheoryLit(atom, false));
    }
    retracted = c;
  }
  mapper_.unmap_term(atom);
  int m = told_atoms_.back().second;
  told_atoms_.pop_back();
  if (m <= mapper_.next_var_id_ - 1) mapper_.free_vars_upto(m);
  cmapper_.free_vars_upto(m);
  if (has_compound_vars_ && compound_vars_constraint_ == retracted) {
    has_compound_vars_ = false;
    compound_vars_constraint_ = -1;
  }
  if (!euf_fragment_ && euf_exit_constraint_ == retracted) {
    retracted_asserted_ = true;
    euf_fragment_ = true;
    euf_exit_constraint_ = -1;
  }
  if (d_mgr->is_equality(atom->get_symbol(), nullptr)) eqs_to_split_.remove(atom);
  whole_ieqs_.erase(atom);
}

void LaSolverInterface::retract_internal_constraints_upto(int k)
{
  for (int i = mapper_.next_constraint_id_ - 1; i > k; --i) {
    auto it = ieq_by_constraint_.find(i);
    if (it != ieq_by_constraint_.end()) {
      TheoryEq* e = it->second;
      ieq_info_.erase(e);
      ieq_by_constraint_.erase(i);
      if (laz_) laz_->retract_constraint(i);
      cmapper_.retract_constraint(simplex_, i);
      mapper_.unmap_teq(e);
      e->destroy();
    } else {
      if (laz_) laz_->retract_constraint(i);
      cmapper_.retract_constraint(simplex_, i);
      mapper_.free_constraint(i);
    }
  }
}

// ---------------------------------------------------------------------------
// Literals, levels, check

bool LaSolverInterface::assume(TheoryLit lit)
{
  release_kept_delayed();
  const Term* a = lit.atom();
  auto si = split_info_.find(a);
  if (si != split_info_.end() && (si->second & SPLIT) && lit.is_negated()) {
    log(4, "LA") << "ignoring: " << outtlit<TermManager, TheoryLit>(d_mgr, lit) << endlog;
    if (euf_fragment_ || !(si->second & DEFERRED)) return true;
    if (d_polarity && (*d_polarity)(a) == POL_POSITIVE) return true;
    eqs_to_split_.push_back(a);
    const_cast<SplitInfo&>(si->second) &= ~SplitInfo(DEFERRED);
    return true;
  }
  bool delayed = false;
  if (config_->delay_alien && d_mgr->is_equality(a->get_symbol(), nullptr)) {
    const Term* x = a->get_child(0);
    const Term* y = a->get_child(1);
    bool l = is_alien(x), r = is_alien(y);
    auto simple = [&](const Term* t) {
      return d_mgr->is_constant(t->get_symbol()) || d_mgr->is_term_ite(t->get_symbol(), nullptr);
    };
    delayed = (l && r) || (l && simple(y)) || (r && simple(x));
  }
  int c = mapper_.lit_to_constraint(lit);
  if (euf_fragment_)
    euf_queue_.push_back(c);
  else if (delayed)
    delayed_.push_back(c);
  else
    push_pending(c);
  return true;
}

void LaSolverInterface::new_decision_level()
{
  release_kept_delayed();
  if (euf_fragment_) {
    euf_queue_.push_back(-1);
    ++euf_levels_;
    return;
  }
  level_sizes_.push_back(level_size_);
  level_size_ = 0;
  if (config_->delay_alien) {
    ++delayed_levels_;
    delayed_.push_back(-1);
  }
}

void LaSolverInterface::cancel_until(int level)
{
  release_kept_delayed();
  model_diseqs_.clear();
  if (euf_fragment_ && euf_levels_ > 0) {
    while (euf_levels_ > 0 && static_cast<std::size_t>(level) < level_sizes_.size() + euf_levels_) {
      while (!euf_queue_.empty()) {
        int g = euf_queue_.back();
        euf_queue_.pop_back();
        if (g == -1) break;
      }
      --euf_levels_;
    }
  }
  while (static_cast<std::size_t>(level) < level_sizes_.size()) {
    for (int i = 0; i < level_size_; ++i) {
      int id = simplex_->pop_constraint();
      if (laz_) laz_->pop_constraint(id);
      auto it = ieq_by_constraint_.find(id);
      if (it != ieq_by_constraint_.end() && ieq_info_.find(it->second) == ieq_info_.end())
        ieq_by_constraint_.erase(id);
    }
    level_size_ = level_sizes_.back();
    level_sizes_.pop_back();
  }
  // What was given at the levels kept stays to be asserted: a cancel to
  // the current level (a unit lemma at level 0) must not drop equalities
  // the other solvers propagated there, which they never send again.
  while (!pending_.empty() && pending_levels_.back() > level) {
    pending_.pop_back();
    pending_levels_.pop_back();
  }
  while (delayed_levels_ > 0 && level < delayed_levels_) {
    while (!delayed_.empty()) {
      int g = delayed_.back();
      delayed_.pop_back();
      if (g == -1) break;
    }
    --delayed_levels_;
  }
  if (false_ieq_) {
    false_ieq_->destroy();
    false_ieq_ = nullptr;
  }
}

void LaSolverInterface::push_backtrack_point()
{
  release_kept_delayed();
  simplex_->initialize();
  ++backtrack_points_;
  strict_marks_.push_back(strict_trail_.size());
  if (laz_) laz_->push_backtrack_point();
}

// What was given at level 0 inside the scope goes with the manager's
// retraction of the scope's atoms; the levels are undone by cancel_until.
void LaSolverInterface::pop_backtrack_point()
{
  retracted_asserted_ = false;
  if (simplex_) simplex_->retract_pivoted_ = false;
  if (backtrack_points_ > 0) --backtrack_points_;
  if (!strict_marks_.empty()) {
    for (; strict_trail_.size() > strict_marks_.back(); strict_trail_.pop_back()) strict_splits_.erase(strict_trail_.back());
    strict_marks_.pop_back();
  }
  if (laz_) laz_->pop_backtrack_point();
}

void LaSolverInterface::check_integrality()
{
  // No integer layer yet: a rational model is only an answer when every
  // integer variable is integral in it.
  for (const auto& e : mapper_.var2term_) {
    if (type_of(e.second) != d_mgr->get_int_type()) continue;
    DNumber v;
    if (!simplex_->get_abstract_value(e.first, &v)) continue;
    if (sgn(v.k()) != 0 || !v.q().is_integer())
      throw error("linear integer arithmetic is not available: the rational model is not integral");
  }
}

void LaSolverInterface::release_kept_delayed()
{
  for (; delayed_kept_ > 0; --delayed_kept_) {
    int id = simplex_->pop_constraint();
    if (laz_) laz_->pop_constraint(id);
  }
}

bool LaSolverInterface::check(bool approx)
{
  // Nothing asserted since a satisfiable complete check: its delayed
  // constraints stay, and so does the model found over them (popping and
  // pushing them again makes the integer layer search anew).
  const bool kept = delayed_kept_ > 0 && pending_.empty() && !false_ieq_;
  if (!kept) release_kept_delayed();
  if (false_ieq_) return false;
  bool ok = true;
  while (!pending_.empty() && ok) {
    int c = pending_.front();
    ++level_size_;
    TheoryLit l = mapper_.constraint_to_lit(c);
    if (l != tlit_Undef) log(4, "LA") << "assume: " << outtlit<TermManager, TheoryLit>(d_mgr, l) << endlog;
    ok = simplex_->push_constraint(c);
    pending_.pop_front();
    pending_levels_.pop_front();
    if (laz_) laz_->notify_pushed_constraint(c);
  }
  simplex_->worst_first_ = !has_int_;
  bool r = simplex_->check(approx);
  int temp = delayed_kept_;
  delayed_kept_ = 0;
  if (r && !approx && !kept) {
    bool pushed_ok = true;
    for (int g : delayed_) {
      if (!pushed_ok) break;
      if (g < 0) continue;
      ++temp;
      TheoryLit l = mapper_.constraint_to_lit(g);
      if (l != tlit_Undef) log(4, "LA") << "assume: " << outtlit<TermManager, TheoryLit>(d_mgr, l) << endlog;
      pushed_ok = simplex_->push_constraint(g);
      if (laz_) laz_->notify_pushed_constraint(g);
    }
  }
  if (!r || !simplex_->check_without_pivots(approx)) r = simplex_->check(approx);
  log(4, "LA") << "check(" << approx << "): " << r << endlog;
  last_check_sat_ = r;
  auto pop_temporary = [&]() {
    for (int i = 0; i < temp; ++i) {
      int id = simplex_->pop_constraint();
      if (laz_) laz_->pop_constraint(id);
    }
  };
  try {
    create_laz_solver_if_needed();
    bool nonlinear_check = true;
    if (laz_) {
      if (!r) {
        ++num_rat_conflicts_;
        nonlinear_check = false;
      } else if (has_lemmas()) {
      } else if (approx && !(static_cast<std::int32_t>(num_int_failures_ - num_rat_conflicts_) > 0 &&
                             static_cast<std::int32_t>(num_int_failures_ - num_rat_conflicts_) <
                                 static_cast<std::int64_t>(num_int_checks_))) {
      } else if (laz_->model_is_integral()) {
        // An integral model still has to agree with the products: their
        // variables are opaque to the simplex.
      } else {
        lbool h = l_Undef;
        if (cmapper_.get_all_vars().size() < 10000) {
          if (!laz_->check_equalities())
            h = l_False;
          else
            // A lemma of implied equations waiting goes first: the search
            // inside would cross the strips it closes.
            h = laz_->check_substitute_equalities(split_atoms_, !approx && laz_->bound_lemma_.empty());
          // Splits on variables without both bounds need not end: once they
          // recur, bring in the equations that opposite bounds and the
          // mixed equations imply, and look again. Inside a box branching
          // ends, but a strip the equations fix (23 y - 8 x = -3 in
          // [-1000, 1000]^2) is walked one value a split: the same after
          // more rounds.
          if (h == l_Undef && !approx && !laz_->implied_equations_ &&
              ((laz_->fractional_var_unbounded() && ++laz_->unbounded_splits_ >= 4) ||
               ++laz_->bounded_splits_ >= 4)) {
            laz_->implied_equations_ = true;
            laz_->model_state_ = 0;
            if (!laz_->check_equalities())
              h = l_False;
            else
              h = laz_->check_substitute_equalities(split_atoms_, laz_->bound_lemma_.empty());
          }
        }
        if (h == l_True) {
        } else if (h == l_False) {
          ++num_int_failures_;
          ++num_int_checks_;
          r = false;
        } else {
          if (!approx) {
            laz_->branch_and_bound(split_atoms_, d_classifier);
            r = true;
          }
          ++num_int_checks_;
        }
      }
    }
    // An integral model that meets an unsplit disequality exactly is no
    // model: the equality is split, and its lemma sends the search to one
    // strict side, where the integer layer sees the step.
    if (r && !approx && laz_ && !has_lemmas()) {
      for (int d : laz_->unplaced_disequalities()) {
        const Term* e = mapper_.constraint_to_lit(d).atom();
        if (!e || !d_mgr->is_equality(e->get_symbol(), nullptr) || !is_numeric(e->get_child(0))) continue;
        // Each once: the split lemma stays, and its sides are seen.
        if (!strict_splits_.insert(e).second) continue;
        strict_trail_.push_back(e);
        split_info_[e] = SPLIT;
        eqs_to_split_.push_back(e);
        break;
      }
    }
    if (r && !approx && nonlinear_check && !mapper_.nonlinear_vars_.empty()) {
      // The model of the integer layer exists only once it is integral; a
      // final answer whose products cannot be checked is no answer either.
      if (laz_ && laz_->model_state_ == 0) {
        if (!has_lemmas()) throw error("sat, but with non-linear terms");
      } else if (!check_nonlinear_model()) {
        throw error("sat, but with non-linear terms");
      }
    }
    if (r && !approx && !laz_ && has_int_) check_integrality();
  } catch (...) {
    pop_temporary();
    throw;
  }
  // A complete check's model satisfies the delayed constraints only while
  // they are there: moving values for the combination or the model (and
  // the simplex's repair at a later check) could break them.
  if (r && !approx)
    delayed_kept_ = temp;
  else
    pop_temporary();
  return r;
}

// ---------------------------------------------------------------------------
// Conflicts, implications, lemmas

void LaSolverInterface::append_explained(int k, std::vector<TheoryLit>& out, proof::Proof*& chain_base, bool& chained)
{
  TheoryLit lit = mapper_.constraint_to_lit(k);
  auto it = ieq_by_constraint_.find(k);
  if (it == ieq_by_constraint_.end()) {
    out.push_back(lit);
    return;
  }
  TheoryEq* q = it->second;
  std::vector<TheoryLit> tmp;
  dpll::proof::TheoryProof* p = nullptr;
  if (!q->explain(tmp, proofs_ ? &p : nullptr)) {
    out.push_back(lit);
    return;
  }
  out.insert(out.end(), tmp.begin(), tmp.end());
  if (proofs_) {
    if (!chained) {
      chained = true;
      chain_base = new proof::TheoryCombinationChain(new dpll::proof::TheoryProof(this, chain_base));
    }
    static_cast<proof::TheoryCombinationChain*>(chain_base)->add_to_chain(q->new_copy(), p);
  } else if (p) {
    la::release_proof(p);
  }
}

void LaSolverInterface::get_conflict(std::vector<TheoryLit>& out)
{
  la::release_proof(last_proof_);
  last_proof_ = nullptr;
  if (false_ieq_) {
    dpll::proof::TheoryProof* p = nullptr;
    out.clear();
    false_ieq_->explain(out, proofs_ ? &p : nullptr);
    false_ieq_->destroy();
    false_ieq_ = nullptr;
    last_proof_ = p;
    return;
  }
  std::vector<int> ids;
  proof::Proof* p = nullptr;
  bool integer = laz_ && laz_->get_conflict(&ids);
  if (integer) {
    if (proofs_) p = laz_->get_conflict_proof();
  } else {
    ids.swap(simplex_->conflict_);
    p = proofs_ ? simplex_->get_conflict_proof() : nullptr;
  }
  out.clear();
  out.reserve(ids.size());
  last_proof_ = p;
  bool chained = false;
  for (int k : ids) append_explained(k, out, last_proof_, chained);
  log(4, "LA") << "get_conflict(" << (integer ? "Z" : "Q") << "): " << outtlitlist<TermManager, TheoryLit>(d_mgr, &out) << endlog;
}

proof::Proof* LaSolverInterface::get_conflict_proof()
{
  if (last_proof_) last_proof_->incr_ref();
  return last_proof_;
}

TheoryLit LaSolverInterface::get_next_implied()
{
  if (simplex_->next_implication_ >= simplex_->num_implications_) {
    last_implied_ = 0;
    return tlit_Undef;
  }
  int id = simplex_->implications_[simplex_->next_implication_].first;
  ++simplex_->next_implication_;
  last_implied_ = id;
  if (id == 0) return tlit_Undef;
  TheoryLit lit = mapper_.constraint_to_lit(id);
  log(4, "LA") << "get_next_implied: " << outtlit<TermManager, TheoryLit>(d_mgr, lit) << endlog;
  return lit;
}

bool LaSolverInterface::get_explanation(TheoryLit lit, bool force, std::vector<TheoryLit>& out)
{
  int id = mapper_.lit_to_constraint(lit);
  Expl* e;
  if (id == last_implied_) {
    e = &expls_[id];
    auto& imps = simplex_->implications_;
    std::size_t next = simplex_->next_implication_, num = simplex_->num_implications_;
    std::ptrdiff_t found = -1;
    if (id < 0) {
      if (next > 0) found = static_cast<std::ptrdiff_t>(next - 1);
    } else {
      for (std::size_t i = next > 0 ? next - 1 : 0; i < num && found < 0; ++i)
        if (imps[i].first == id) found = static_cast<std::ptrdiff_t>(i);
      for (std::size_t i = 0; i + 2 <= next && found < 0; ++i)
        if (imps[i].first == id) found = static_cast<std::ptrdiff_t>(i);
    }
    if (found >= 0) imps[static_cast<std::size_t>(found)].second.reason.swap(e->constraints);
    // Taken once: a second request (the forced one after a lazy refusal)
    // must read the entry, not exchange the lists back.
    last_implied_ = 0;
    if (proofs_) {
      la::release_proof(e->proof);
      e->proof = simplex_->get_implication_proof(id);
    }
  } else {
    e = &expls_[id];
  }
  std::size_t limit = config_->lazy_expl_threshold;
  if (!force && e->constraints.size() > limit) return false;
  std::vector<TheoryLit> result;
  result.reserve(e->constraints.size());
  la::release_proof(last_proof_);
  last_proof_ = nullptr;
  proof::Proof* base = e->proof;
  bool chained = false;
  for (int k : e->constraints) {
    append_explained(k, result, base, chained);
    if (!force && result.size() > limit) {
      if (chained) {
        // Keep the old proof's reference: detach it from the dropped chain.
        auto* chain = static_cast<proof::TheoryCombinationChain*>(base);
        if (e->proof) e->proof->incr_ref();
        la::release_proof(chain);
      }
      return false;
    }
  }
  if (chained) e->proof = base;
  out.swap(result);
  return true;
}

proof::Proof* LaSolverInterface::get_implied_proof(TheoryLit lit)
{
  Expl& e = expls_[mapper_.lit_to_constraint(lit)];
  if (e.proof) e.proof->incr_ref();
  return e.proof;
}

bool LaSolverInterface::has_lemmas()
{
  if (last_check_sat_ && (!eqs_to_split_.empty() || !unit_lemmas_.empty())) return true;
  if (!laz_) return false;
  if (!bb_clause_.empty()) return true;
  bool extended = false;
  return laz_->get_branch_and_bound_clause(&bb_clause_, &extended);
}

TheorySolver::LemmaInfo LaSolverInterface::get_lemma(std::vector<TheoryLit>& out)
{
  la::release_proof(last_proof_);
  last_proof_ = nullptr;
  LemmaInfo info;
  if (!bb_clause_.empty()) {
    out.clear();
    for (const Term* t : bb_clause_) {
      if (d_mgr->get_tag(t->get_symbol()) == SymbolTag::NOT)
        out.push_back(TheoryLit(t->get_child(0), true));
      else
        out.push_back(TheoryLit(t, false));
    }
    if (proofs_)
      last_proof_ = new laz::LaZBBLemma(out[0], out.size() > 1 ? out[1] : tlit_Undef,
                                        out.size() == 3 ? out[2] : tlit_Undef);
    info.id = const_cast<Term*>(bb_clause_.front());
    info.flags = 11;
    info.dep = nullptr;
    bb_clause_.clear();
    return info;
  }
  if (!unit_lemmas_.empty()) {
    TheoryLit l = unit_lemmas_.back();
    unit_lemmas_.pop_back();
    out.assign(1, l);
    if (proofs_) last_proof_ = new la::LaUnitLemma(l);
    info.id = const_cast<Term*>(l.atom());
    info.flags = 0;
    return info;
  }
  const Term* e = eqs_to_split_.pop();
  ++num_eq_split_;
  const Term* a = e->get_child(0);
  const Term* b = e->get_child(1);
  bool simp = d_mgr->simplifications_enabled();
  d_mgr->enable_simplifications(false);
  const Term* le1 = d_mgr->make_leq(a, b);
  const Term* le2 = d_mgr->make_leq(b, a);
  d_mgr->enable_simplifications(simp);
  // The sides of a split the integer layer asked for are constraints of
  // their own there: it must see the strict side.
  const bool strict = strict_splits_.find(e) != strict_splits_.end();
  for (const Term* le : {le1, le2})
    if (!mapper_.is_mapped(le)) {
      if (!strict) split_atoms_.insert(TheoryLit(le, false));
      split_info_[le] = reinterpret_cast<SplitInfo>(e);
    }
  out = {TheoryLit(e, false), TheoryLit(le1, true), TheoryLit(le2, true)};
  if (proofs_) last_proof_ = new la::LaEqSplitLemma(e, le1, le2);
  info.id = const_cast<Term*>(e);
  // A strict split's sides are decided in their own right: dependent on an
  // eager interface equality, which only the theories set, they stayed
  // unset, and the integral model met the disequality again with its split
  // in place (no model placement could take it apart).
  info.flags = strict ? 15 & ~LemmaInfo::DEPENDENCY : 15;
  info.dep = e;
  return info;
}

proof::Proof* LaSolverInterface::get_lemma_proof(void*)
{
  proof::Proof* p = last_proof_;
  last_proof_ = nullptr;
  return p;
}

void LaSolverInterface::retract_lemma(void* id)
{
  const Term* t = static_cast<const Term*>(id);
  if (t && d_mgr->is_equality(t->get_symbol(), nullptr) && split_info_.find(t) != split_info_.end())
    eqs_to_split_.push_back(t);
}

// ---------------------------------------------------------------------------
// Interface terms, equalities, models

bool LaSolverInterface::is_alien(const Term* term)
{
  const Symbol* s = term->get_symbol();
  if (d_mgr->get_tag(s) == SymbolTag::LEQ) return false;
  if (d_mgr->is_equality(s, nullptr)) return is_alien(term->get_child(0)) || is_alien(term->get_child(1));
  if (!is_numeric(term)) return true;
  if (d_mgr->is_term_ite(s, nullptr) || d_mgr->is_constant(s)) return false;
  if (d_mgr->is_interpreted(s)) return d_mgr->is_array_read(s, nullptr, nullptr);
  return true;
}

void LaSolverInterface::notify_interface_term(const Term* t)
{
  if (!is_numeric(t)) return;
  SymbolTag::tag tag = d_mgr->get_tag(t->get_symbol());
  bool number = d_mgr->is_number(t->get_symbol(), nullptr);
  if (tag != SymbolTag::PLUS && tag != SymbolTag::TIMES && !number)
    simplex_->interface_vars_.insert(mapper_.variable(t, false));
  if (tag == SymbolTag::PLUS || tag == SymbolTag::TIMES) {
    // The constants of a shared sum get variables, so that the model values
    // them as theory combination compared them (0 without constraints).
    // Left to the model's fresh values, w0 of an argument w0 + 1 made the
    // sum equal to another argument w1 unseen.
    std::vector<const Term*> stack{t};
    hsh::HashSet<const Term*> seen;
    while (!stack.empty()) {
      const Term* u = stack.back();
      stack.pop_back();
      if (!seen.insert(u).second) continue;
      SymbolTag::tag ut = d_mgr->get_tag(u->get_symbol());
      if (ut == SymbolTag::PLUS || ut == SymbolTag::TIMES) {
        for (std::uint64_t i = 0; i < u->get_arity(); ++i) stack.push_back(u->get_child(i));
      } else if (u->get_arity() == 0 && d_mgr->is_constant(u->get_symbol()) &&
                 !d_mgr->is_number(u->get_symbol(), nullptr) && is_numeric(u)) {
        mapper_.variable(u, false);
      }
    }
  }
  iface_terms_.insert(t);
  if (euf_fragment_ && !number) {
    euf_fragment_ = false;
    push_euf_fragment();
  }
}

void LaSolverInterface::retract_interface_term(const Term* t) { iface_terms_.erase(t); }

// An eager equality of two interface terms stays whole, its disequality a
// constraint of its own, like an equality of two groups: splitting each of
// the quadratically many pairs filled the search with their strict sides.
// The check of an integral model splits it once its disequality is met
// exactly.
//
// Its row waits outside the tableau until the atom is assigned: there are
// as many rows as pairs, and only the theories ever assign them.
void LaSolverInterface::notify_eager_interface_equality(const Term* eq)
{
  const int c = mapper_.lit_to_constraint(TheoryLit(eq, false));
  const la::RangeConstraint* r = c ? simplex_->constraint(c) : nullptr;
  if (r && cmapper_.is_equation_var(r->var))
    simplex_->set_row_aside(r->var, c, mapper_.lit_to_constraint(TheoryLit(eq, true)));
  auto it = split_info_.find(eq);
  if (it == split_info_.end() || !(it->second & SPLIT)) return;
  split_info_.erase(eq);
  eqs_to_split_.remove(eq);
  whole_ieqs_.insert(eq);
}

bool LaSolverInterface::may_be_interesting(const Term* t)
{
  return is_numeric(t) && d_mgr->is_uninterpreted_function(t->get_symbol()) && t->get_arity() == 1;
}

bool LaSolverInterface::is_interesting_interface_equality(const Term* a, const Term* b)
{
  if (!is_numeric(a)) return false;
  auto unary_uf = [&](const Term* t) {
    return d_mgr->is_uninterpreted_function(t->get_symbol()) && t->get_arity() == 1;
  };
  return (d_mgr->is_number(a->get_symbol(), nullptr) && unary_uf(b)) ||
         (d_mgr->is_number(b->get_symbol(), nullptr) && unary_uf(a));
}

bool LaSolverInterface::assume(TheoryEq* q)
{
  release_kept_delayed();
  if (!has_compound_vars_) return true;
  if (simplex_->inconsistent_) return false;
  std::deque<int>* target = euf_fragment_ ? &euf_queue_ : (config_->delay_alien ? &delayed_ : nullptr);
  auto queue = [&](int c) {
    if (target)
      target->push_back(c);
    else
      push_pending(c);
  };
  auto it = ieq_info_.find(q);
  if (it != ieq_info_.end()) {
    if (it->second & 1) queue(static_cast<int>(it->second >> 1));
    return true;
  }
  if (!is_numeric(q->left)) return true;
  const Term* e = d_mgr->make_equal(q->left, q->right);
  if (e == d_mgr->make_true()) return true;
  if (e == d_mgr->make_false()) {
    if (false_ieq_) false_ieq_->destroy();
    false_ieq_ = q->new_copy();
    return false;
  }
  if (mapper_.lit_to_constraint(TheoryLit(e, false)) != 0) return true;
  la::LinearTerm t;
  int c = mapper_.map_teq(q, &t, !proofs_);
  TheoryEq* copy = q->new_copy();
  ieq_info_[copy] = static_cast<std::uintptr_t>(c) * 2 + 1;
  auto old = ieq_by_constraint_.find(c);
  if (old != ieq_by_constraint_.end()) old->second->destroy();
  ieq_by_constraint_[c] = copy;
  cmapper_.tell_constraint(simplex_, c, t);
  simplex_->set_constraint_never_deducible(c, true);
  create_laz_solver_if_needed();
  if (laz_) laz_->set_linear_term(c, t);
  queue(c);
  return true;
}

const Term* LaSolverInterface::get_model_value(const Term* t)
{
  if (euf_fragment_) return nullptr;
  if (!is_numeric(t)) return nullptr;
  int v = mapper_.variable(t, true);
  if (!v) return nullptr;
  QNumber q;
  const bool integral = laz_ && laz_->model_state_ != 0;
  if (!(integral ? laz_->get_model_value(v, &q) : simplex_->get_value(v, &q))) return d_mgr->make_number(0);
  return d_mgr->make_number(q);
}

void LaSolverInterface::build_model()
{
  if (euf_fragment_) return;
  // The pairs the combination found apart stay apart in every model built
  // until the search moves on: the array solver's model computer builds one
  // first, and a second build without them could give two arguments of a
  // function that the equality solver holds apart one value. Only those
  // still apart in the abstract model are kept.
  // A build in the private model leaves the one-sided variables at their
  // concrete values; the pairs are weighed, as the build will place them,
  // in the abstract ones.
  if (laz_ && laz_->model_state_ == 3) laz_->compute_abstract_redundancy_values();
  std::vector<la::Equation> apart;
  for (const la::Equation& eq : model_diseqs_) {
    DNumber sum;
    bool known = true;
    for (const la::Equation::VarCoeff& vc : eq.coeffs()) {
      DNumber v;
      if (!(laz_ ? laz_->get_abstract_model_value(vc.var, &v) : simplex_->get_abstract_value(vc.var, &v))) {
        known = false;
        break;
      }
      sum += v * vc.coeff;
    }
    const QNumber* k = eq.get_constant();
    if (known && la::cmp(sum, DNumber(k ? *k : QNumber(0l), QNumber(0l)), true) != 0) apart.push_back(eq);
  }
  // A complete check that ended in a branch lemma leaves the integer layer
  // without a model; the array solver's model of that round is then the
  // rational one (the lemma sends the search on before any answer).
  // So is a round whose integral model met an unsplit disequality: its
  // split is waiting, and the values need not keep that pair apart yet.
  const bool provisional = last_check_sat_ && !eqs_to_split_.empty();
  auto build = [&](bool p) {
    if (laz_ && laz_->model_state_ != 0)
      laz_->build_model(apart, p);
    else
      simplex_->build_model(apart, nullptr, p);
  };
  if (provisional || whole_ieqs_.empty() || !last_check_sat_) return build(provisional);
  try {
    build(false);
  } catch (const TerminationTest::terminated&) {
    throw;
  } catch (const Exception&) {
    // No placement keeps every disequality apart: the eager equalities kept
    // whole that are false now are split after all, and their lemmas send
    // the search on.
    bool queued = false;
    for (int d : simplex_->asserted_diseqs_) {
      const Term* e = mapper_.constraint_to_lit(d).atom();
      if (!e || whole_ieqs_.find(e) == whole_ieqs_.end() || !strict_splits_.insert(e).second) continue;
      strict_trail_.push_back(e);
      split_info_[e] = SPLIT;
      eqs_to_split_.push_back(e);
      queued = true;
    }
    if (!queued) throw;
    build(true);
  }
}

void LaSolverInterface::build_abstract_model()
{
  model_diseqs_.clear();
  simplex_->clear_abstract_value_cache();
  // Only after a check that found an integral model; the approximate
  // checks leave the layer without one.
  // Constraints asserted only for the check (delayed ones) are not
  // asserted now: moving values could break them.
  bool delayed = false;
  for (int g : delayed_)
    if (g >= 0) delayed = true;
  if (laz_ && !euf_fragment_ && laz_->model_state_ != 0) laz_->build_abstract_model(iface_terms_, !delayed);
  if (!laz_ && !euf_fragment_ && !delayed && last_check_sat_ && simplex_->interface_vars_.size() != 0 &&
      simplex_->model_mutation_enabled_)
    simplex_->do_model_mutation(IntVarTest{d_mgr, &mapper_});
}

bool LaSolverInterface::equal_in_model(const Term* t1, const Term* t2)
{
  if (euf_fragment_) return false;
  int a = mapper_.variable(t1, true), b = mapper_.variable(t2, true);
  if (a && b) return laz_ ? laz_->equal_in_model(a, b) : simplex_->are_equal(a, b);
  if (!is_numeric(t1)) return false;
  const Term* e = d_mgr->make_equal(t1, t2);
  if (e == d_mgr->make_true()) return true;
  if (e == d_mgr->make_false()) return false;
  la::LinearTerm t;
  if (!mapper_.get_linear(e, t)) return true;
  DNumber sum;
  for (const la::Equation::VarCoeff& vc : t.eq_.coeffs()) {
    DNumber v;
    if (!(laz_ ? laz_->get_abstract_model_value(vc.var, &v) : simplex_->get_abstract_value(vc.var, &v))) return true;
    sum += v * vc.coeff;
  }
  if (la::cmp(sum, DNumber(t.constant_, QNumber(0l)), true) == 0) return true;
  la::Equation eq(t.eq_);
  eq.add_const(t.constant_);
  model_diseqs_.push_back(eq);
  return false;
}

TheorySolver::ModelKey LaSolverInterface::model_key(const Term* term, std::uint64_t* key)
{
  if (euf_fragment_) return ModelKey::NONE;
  auto hash = [](const la::DNumber& v) {
    return (static_cast<std::uint64_t>(v.q().hash()) * 0x9E3779B97F4A7C15ull) ^ v.k().hash() ^ (v.is_inf() ? 1 : 0);
  };
  int a = mapper_.variable(term, true);
  if (!a) {
    if (!is_numeric(term)) return ModelKey::NONE;
    // A number against a variable is compared through their difference:
    // equal when the variable's value is the number.
    QNumber q;
    if (!d_mgr->is_number(term->get_symbol(), &q)) return ModelKey::ANY;
    *key = hash(la::DNumber(q, QNumber(0l)));
    return ModelKey::VALUE;
  }
  // A variable without a value is equal to every linear form over it.
  la::DNumber v;
  if (!(laz_ ? laz_->get_abstract_model_value(a, &v) : simplex_->get_abstract_value(a, &v))) return ModelKey::ANY;
  *key = hash(v);
  return ModelKey::VALUE;
}

void LaSolverInterface::push_euf_fragment()
{
  release_kept_delayed();
  while (!euf_queue_.empty()) {
    int a = euf_queue_.front();
    euf_queue_.pop_front();
    if (a == -1) {
      new_decision_level();
    } else {
      ++level_size_;
      simplex_->push_constraint(a);
      if (laz_) laz_->notify_pushed_constraint(a);
    }
  }
  euf_levels_ = 0;
  for (const auto& [atom, mark] : told_atoms_) {
    auto it = split_info_.find(atom);
    if (it == split_info_.end() || (it->second & (SPLIT | DEFERRED)) != (SPLIT | DEFERRED)) continue;
    if (d_polarity && (*d_polarity)(atom) == POL_POSITIVE) continue;
    eqs_to_split_.push_back(atom);
    const_cast<SplitInfo&>(it->second) &= ~SplitInfo(DEFERRED);
  }
}

bool LaSolverInterface::check_nonlinear_model()
{
  build_model();
  hsh::HashSet<const Term*> vars;
  hsh::HashSet<const Term*> visited;
  for (int v : mapper_.nonlinear_vars_) {
    const Term* r = mapper_.term(v);
    std::vector<const Term*> stack{r};
    while (!stack.empty()) {
      const Term* t = stack.back();
      stack.pop_back();
      if (!visited.insert(t).second) continue;
      if (mapper_.variable(t, true) != 0) vars.insert(t);
      for (std::uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_child(i));
    }
    vars.erase(r);
  }
  TermManager::TermMap subst;
  for (const Term* w : vars) subst[w] = get_model_value(w);
  for (int v : mapper_.nonlinear_vars_) {
    const Term* r = mapper_.term(v);
    const Term* m = get_model_value(r);
    TermManager::TermMap s = subst;
    const Term* e = d_mgr->substitute(r, s, false, false);
    if (e != m) {
      log(2, "LA") << "eval_nonlinear: evaluation of " << r << " gives " << e << ", but expected is "
                   << m->to_shallow_str() << endlog;
      return false;
    }
  }
  return true;
}

TheorySolver::Stats LaSolverInterface::get_stats() const
{
  Stats out;
  out.emplace_back("num equalities split", std::to_string(num_eq_split_));
  simplex_->get_stats(out);
  if (laz_) laz_->get_stats(out);
  return out;
}

void LaSolverInterface::print_extra_stats(std::ostream& out) const { simplex_->print_stats(out); }

la::ItpBackend* LaSolverInterface::itp_backend()
{
  if (!itp_) {
    if (!itp_maker_) throw error("linear-arithmetic interpolation is not available");
    itp_ = itp_maker_(this);
  }
  return itp_;
}

const Term* LaSolverInterface::get_theory_interpolant(itp::TheoryClassifier* classifier, proof::Proof* proof)
{
  return itp_backend()->get_interpolant(classifier, proof);
}

std::pair<proof::Proof*, proof::Proof*> LaSolverInterface::split_mixed_proof(itp::TheoryClassifier* classifier,
                                                                             proof::Proof* proof, itp::EqItpMap* map)
{
  return itp_backend()->split_mixed_proof(classifier, proof, map);
}

ExternalProof* LaSolverInterface::get_external_proof(ProofManager* manager, proof::Proof* proof)
{
  return itp_backend()->get_external_proof(manager, proof);
}

}  // namespace zolv
