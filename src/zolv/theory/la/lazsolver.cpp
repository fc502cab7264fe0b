#include "zolv/theory/la/lazsolver.h"

#include <algorithm>

#include "zolv/terms/symboltag.h"
#include "zolv/terms/term.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/itpclassifier.h"
#include "zolv/utils/exception.h"

namespace zolv::laz {

using la::DNumber;
using la::sgn;

namespace {

bool integral(const DNumber& v) { return sgn(v.k()) == 0 && v.q().is_integer(); }

// The simplex's current values, for the variables it knows.
std::function<bool(int, DNumber*)> simplex_values(la::Solver* simplex)
{
  return [simplex](int x, DNumber* out) {
    if (!simplex->knows_var(x)) return false;
    *out = simplex->value(x);
    return true;
  };
}

}  // namespace

// ---------------------------------------------------------------------------
// Fresh variables

int TermMapperFreshVarProvider::new_var()
{
  // Ids given back are not reused: the mapper's counter may have been
  // lowered and raised again since, handing the id to a term or a slack.
  free_vars_.clear();
  return term_mapper_->next_var_id_++;
}

// ---------------------------------------------------------------------------
// Construction, stack following, conflicts

Solver::Solver(Configuration::Theory::La* config, TermManager* mgr, Logger* logger, la::Solver* la_solver,
               la::LinearTermMapper* mapper, la::ConstraintMapper* constraint_mapper)
    : config_(config),
      mgr_(mgr),
      logger_(logger),
      la_solver_(la_solver),
      mapper_(mapper),
      constraint_mapper_(constraint_mapper),
      fresh_var_provider_(new TermMapperFreshVarProvider(mapper)),
      dioph_(fresh_var_provider_, true),
      defining_system_(fresh_var_provider_, false)
{
  const Configuration* top = config && config->parent ? config->parent->parent : nullptr;
  if (top) {
    rng_state_ = static_cast<std::uint32_t>(top->random_seed);
    proofs_enabled_ = top->proof_generation;
  } else {
    rng_state_ = 91648253u;
  }
}

Solver::~Solver()
{
  la::release_proof(conflict_proof_);
  for (auto& [id, p] : bb_attached_proofs_) la::release_proof(p);
  delete bb_simplex_;
  delete bb_cmapper_;
  for (auto& e : equation_cache_) delete e.second;
  delete fresh_var_provider_;
}

void Solver::set_termination_test(const TerminationTest* t)
{
  termination_test_ = t;
  dioph_.set_termination_test(t);
}

Logger& Solver::log(int level)
{
  Logger& l = (*logger_)("LAZ");
  l << loglevel(level);
  if (level >= 0 && logger_->verbosity() >= level && logger_->section_enabled("LAZ")) {
    logger_->clear_interactive_progress();
    l << "LAZ - ";
  }
  return l;
}

std::size_t Solver::stack_size() const { return la_solver_->constraint_stack_.size(); }

void Solver::notify_pushed_constraint(int)
{
  model_state_ = 0;
  dioph_model_taken_ = false;
  substitution_round_ok_ = false;
}

void Solver::pop_constraint(int id)
{
  bb_model_kept_ = false;
  // The equations of dioph_ follow the stack by position, so an id
  // asserted twice cannot leave an equation behind.
  std::size_t n = stack_size();
  while (!dioph_positions_.empty() && dioph_positions_.back() >= n) {
    dioph_.pop_equation();
    dioph_positions_.pop_back();
    dioph_changed_ = true;
  }
  if (substitution_cursor_ >= static_cast<int>(n)) substitution_cursor_ = static_cast<int>(n) - 1;
  tightening_cache_.erase(id);
  substitution_round_ok_ = false;
}

void Solver::forget_lemma_memo(const LemmaMemo& m)
{
  if (m.sources.empty())
    bound_lemma_pairs_.erase(m.key);
  else
    mixed_lemmas_.erase(m.sources);
}

void Solver::pop_backtrack_point()
{
  // The split counts and walks describe one search; the splits given inside
  // the popped point go with it, so the next search starts afresh.
  mixed_split_sums_.clear();
  split_walks_.clear();
  var_walks_.clear();
  walked_ = false;
  bb_timeouts_in_a_row_ = 0;
  var_splits_ = 0;
  if (lemma_memo_marks_.empty()) return;
  std::size_t mark = lemma_memo_marks_.back();
  lemma_memo_marks_.pop_back();
  while (lemma_memos_.size() > mark) {
    forget_lemma_memo(lemma_memos_.back());
    lemma_memos_.pop_back();
  }
}

void Solver::retract_constraint(int id)
{
  bb_model_kept_ = false;
  auto e = equation_cache_.find(id);
  if (e != equation_cache_.end()) {
    delete e->second;
    equation_cache_.erase(id);
  }
  bb_constraints_.erase(id);
  extended_bb_constraints_.erase(id);
  // The ids from this one up are handed out again (they go as a stack), to
  // atoms or to other pairs: no pair may name such an id as a source, nor
  // hold one as its own (an atom never mapped negated retracts id 0,
  // which frees nothing). Else two pairs share an id, the retraction of one
  // leaves the other without sources, and an atom that takes the id over
  // would be read as the pair's two bounds in every conflict.
  bool stale_equation = false;
  for (auto it = implied_ids_.begin(); it != implied_ids_.end();) {
    auto s = implied_sources_.find(it->second);
    const bool names = s == implied_sources_.end() || (id > 0 && it->second >= id) ||
                       std::find(s->second.begin(), s->second.end(), id) != s->second.end();
    if (!names) {
      ++it;
      continue;
    }
    if (dioph_.has_equation(it->second)) stale_equation = true;
    if (s != implied_sources_.end()) implied_sources_.erase(s);
    it = implied_ids_.erase(it);
  }
  // An equation of such a pair whose bounds stay asserted is still in
  // dioph_ under the id; the system starts over from the stack.
  if (stale_equation) {
    while (!dioph_positions_.empty()) {
      dioph_.pop_equation();
      dioph_positions_.pop_back();
    }
    dioph_changed_ = true;
    substitution_cursor_ = -1;
    tightening_cache_.clear();
  }
  // A memo naming the id goes with it (the lemma went with the atom).
  if (!lemma_memos_.empty()) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < lemma_memos_.size(); ++i) {
      const LemmaMemo& m = lemma_memos_[i];
      bool names = m.sources.empty()
                       ? static_cast<int>(m.key >> 32) == id || static_cast<int>(m.key & 0xffffffffu) == id
                       : std::find(m.sources.begin(), m.sources.end(), id) != m.sources.end();
      if (names) {
        forget_lemma_memo(m);
        for (std::size_t& mark : lemma_memo_marks_)
          if (mark > kept) --mark;
      } else {
        if (kept != i) lemma_memos_[kept] = std::move(lemma_memos_[i]);
        ++kept;
      }
    }
    lemma_memos_.resize(kept);
  }
  // The probed sources may name the id, or ids handed out again.
  probed_sources_.clear();
  mixed_checked_.clear();
  linear_terms_.erase(id);
  tightening_cache_.erase(id);
  tightening_data_.erase(id);
  forget_tightenings(id);
  // A cached tightening may name the retracted constraint: start over.
  if (derived_sources_.erase(id) != 0) {
    tightening_cache_.clear();
    substitution_cursor_ = -1;
  }
}

void Solver::forget_tightenings(int id)
{
  auto s = tightening_source_.find(id);
  if (s != tightening_source_.end()) {
    auto o = tightenings_of_.find(s->second);
    if (o != tightenings_of_.end()) {
      std::vector<int>& v = o->second;
      v.erase(std::remove(v.begin(), v.end(), id), v.end());
      if (v.empty()) tightenings_of_.erase(o);
    }
    tightening_source_.erase(s);
  }
  auto o = tightenings_of_.find(id);
  if (o != tightenings_of_.end()) {
    for (int m : o->second) tightening_source_.erase(m);
    tightenings_of_.erase(o);
  }
}

int Solver::reusable_tightening(int source, const la::LinearTerm& t, const std::vector<int>& told_now)
{
  auto o = tightenings_of_.find(source);
  if (o == tightenings_of_.end()) return -1;
  for (int m : o->second) {
    auto l = linear_terms_.find(m);
    if (l == linear_terms_.end()) continue;
    const la::LinearTerm& u = l->second;
    if (u.op_ != t.op_ || !(u.constant_ == t.constant_) || u.eq_.size() != t.eq_.size()) continue;
    bool same = true;
    for (std::size_t i = 0; same && i < t.eq_.size(); ++i)
      same = u.eq_.coeffs()[i].var == t.eq_.coeffs()[i].var && u.eq_.coeffs()[i].coeff == t.eq_.coeffs()[i].coeff;
    if (!same) continue;
    // One push per round: a source met twice on the stack gets two ids.
    if (std::find(told_now.begin(), told_now.end(), m) != told_now.end()) continue;
    return m;
  }
  return -1;
}

QNumber Solver::equation_scale(int c)
{
  const Equation* e = get_equation(c);
  if (!e) return QNumber();
  const la::LinearTerm& lt = get_linear_term(c);
  QNumber scale;
  for (const la::Equation::VarCoeff& a : lt.eq_.coeffs()) {
    if (sgn(a.coeff) == 0) continue;
    for (const la::Equation::VarCoeff& b : e->coeffs())
      if (b.var == a.var) scale = b.coeff / a.coeff;
    break;
  }
  if (sgn(scale) == 0) return scale;
  QNumber k = e->get_constant() ? -*e->get_constant() : QNumber();
  QNumber bound = lt.constant_;
  if (!(k / scale == bound)) return QNumber();
  return scale;
}

void Solver::set_conflict_proof(proof::Proof* p)
{
  la::release_proof(conflict_proof_);
  conflict_proof_ = p;
  conflict_proof_ready_ = true;
}

proof::Proof* Solver::false_tightening_proof()
{
  auto* t = new LaZTighteningProof();
  t->sources = derived_sources_[0];
  auto td = tightening_data_.find(0);
  if (td != tightening_data_.end()) {
    t->divisor = td->second.first;
    t->multipliers = td->second.second;
  }
  // Taken and given back at once, as get_tightening_proof does.
  t->fresh_var = mapper_->next_var_id_;
  return t;
}

bool Solver::get_conflict(std::vector<int>* out)
{
  if (conflict_.empty()) return false;
  out->swap(conflict_);
  conflict_.clear();
  if (proofs_enabled_ && !conflict_proof_ready_) {
    la::release_proof(conflict_proof_);
    conflict_proof_ = new LaZConflict(*out);
  }
  return true;
}

proof::Proof* Solver::get_conflict_proof()
{
  proof::Proof* p = conflict_proof_;
  conflict_proof_ = nullptr;
  conflict_proof_ready_ = false;
  return p;
}

const Term* Solver::get_term_for_var(int var)
{
  if (!constraint_mapper_->is_equation_var(var)) return mapper_->term(var);
  const la::Equation* eq = constraint_mapper_->get_equation(var);
  const Term* result = nullptr;
  for (const la::Equation::VarCoeff& c : eq->coeffs()) {
    if (c.var == var) continue;
    const Term* p = mgr_->make_times(get_term(c.coeff), mapper_->term(c.var));
    result = result ? mgr_->make_plus(result, p) : p;
  }
  return result;
}

void Solver::mark_extended_bb_constraint(const Term* atom)
{
  if (mapper_->is_mapped(atom)) return;
  int a = mapper_->map_term(atom, false, nullptr, false);
  int b = mapper_->map_term(atom, true, nullptr, false);
  extended_bb_constraints_.insert(a);
  extended_bb_constraints_.insert(b);
}

void Solver::get_stats(Stats& out) const
{
  const std::pair<const char*, unsigned long> rows[] = {
      {"num equational conflicts", num_equational_conflicts_},
      {"num equality elimination + tightening conflicts", num_eq_elim_conflicts_},
      {"num internal branch and bound calls", num_internal_bb_calls_},
      {"num internal branch and bound timeouts", num_internal_bb_timeouts_},
      {"num internal branch and bound conflicts", num_internal_bb_conflicts_},
      {"num internal branch and bound branches", num_internal_bb_branches_},
      {"num normal branch and bound lemmas", num_bb_lemmas_},
      {"num extended branch and bound lemmas", num_extended_bb_lemmas_},
  };
  std::ostringstream s;
  for (const auto& [name, value] : rows) {
    s.str("");
    s << value;
    out.emplace_back(name, s.str());
  }
}

bool Solver::is_int_var(int var) const
{
  const Term* t = mapper_->term(var);
  return t && t->get_symbol()->get_output_type() == mgr_->get_int_type();
}

std::uint64_t Solver::next_random()
{
  rng_state_ = (rng_state_ * 25214903917ull + 11ull) & 0xfffdffffffffffffull;
  return rng_state_;
}

// ---------------------------------------------------------------------------
// Branch and bound

bool Solver::model_is_integral()
{
  // A repeated check over the same constraints keeps the private search's
  // model: theory combination has compared its values, and a new search
  // (other random choices) could answer with a different one.
  if (model_state_ == 3 && bb_model_kept_) return true;
  if (la_solver_->beta_integral_ && la_solver_->tableau().eliminated_coeffs_integral_) {
    model_state_ = 2;
    return true;
  }
  return model_is_integral(true);
}

bool Solver::model_is_integral(bool include_substituted)
{
  if (!include_substituted && model_state_ != 0) return true;
  model_state_ = 0;
  dioph_model_taken_ = false;
  violated_vars_.clear();
  candidate_eq_vars_.clear();
  bool artificial_fractional = false;
  std::vector<int> vars(constraint_mapper_->get_all_vars());
  // Every integer term the other theories may ask about: one that no
  // constraint holds now (its atoms popped, or only ever an interface term)
  // keeps whatever value the simplex last gave it, fractional or not.
  for (int x = 1; x < mapper_->next_var_id_; ++x)
    if (is_int_var(x)) vars.push_back(x);
  std::sort(vars.begin(), vars.end());
  vars.erase(std::unique(vars.begin(), vars.end()), vars.end());
  DNumber v;
  for (int x : vars) {
    if (!include_substituted && dioph_.has_substitution(x)) continue;
    if (!la_solver_->get_abstract_value(x, &v) || integral(v)) continue;
    if (dioph_.is_artificial_var(x))
      artificial_fractional = true;
    else if (is_int_var(x))
      violated_vars_.push_back(x);
  }
  if (include_substituted) {
    if (!violated_vars_.empty()) return false;
    model_state_ = 2;
    return true;
  }
  for (int s : constraint_mapper_->get_all_equation_vars()) {
    if (!la_solver_->get_abstract_value(s, &v) || integral(v) || !equation_is_good_for_bb(s)) continue;
    log(3) << "CANDIDATE EQUATION: " << s << endlog;
    candidate_eq_vars_.push_back(s);
  }
  if (!violated_vars_.empty()) return false;
  // The values of eliminated variables come from the substitutions; that
  // model meets a constraint over them only when its tightened form was
  // asserted with the simplex's current values. Otherwise the simplex's
  // own values must do.
  bool completed_ok = !artificial_fractional && substitution_round_ok_;
  if (completed_ok) {
    for (auto it = la_solver_->constraint_stack_begin(); it != la_solver_->constraint_stack_end() && completed_ok;
         ++it) {
      int c = (*it).first;
      const la::LinearTerm& lt = get_linear_term(c);
      bool touches = false;
      for (const la::Equation::VarCoeff& e : lt.eq_.coeffs())
        if (dioph_.has_substitution(e.var)) touches = true;
      if (!touches) continue;
      if (lt.op_ == la::LinearTerm::EQ && dioph_.has_equation(c)) continue;
      if (substitution_checked_.find(c) == substitution_checked_.end()) completed_ok = false;
    }
  }
  if (!completed_ok) return model_is_integral(true);
  // The substitutions are taken now: the delayed constraints popped after
  // the check may take equations out of the system.
  dioph_.build_model();
  dioph_model_taken_ = true;
  model_state_ = 1;
  return true;
}

bool Solver::branch_and_bound(const hsh::HashSet<TheoryLit>&, itp::GroupClassifier* classifier)
{
  if (model_is_integral(false)) {
    log(4) << "found integral model" << endlog;
    return true;
  }
  log(4) << "non-integral solution found,"
         << " determining constraints for B&B" << endlog;
  if (!bound_lemma_.empty() &&
      (!classifier || !classifier->get_compatible_groups(bound_lemma_sum_, false).empty())) {
    bb_clause_.swap(bound_lemma_);
    bound_lemma_.clear();
    // A split over a substituted bound is asked for again only while its
    // atom is not asserted: nothing to remember.
    if (!bound_lemma_substituted_) {
      bool fresh = bound_lemma_sources_.empty() ? bound_lemma_pairs_.insert(bound_lemma_key_).second
                                                : mixed_lemmas_.insert(bound_lemma_sources_).second;
      if (fresh) lemma_memos_.push_back({bound_lemma_sources_, bound_lemma_key_});
    }
    bb_clause_extended_ = true;
    if (bb_clause_.size() == 2) {
      mark_extended_bb_constraint(bb_clause_[0]);
      mark_extended_bb_constraint(bb_clause_[1]);
    }
    violated_vars_.clear();
    ++num_extended_bb_lemmas_;
    return true;
  }
  bound_lemma_.clear();
  if (build_branch_and_bound_clause_from_mixed(classifier)) {
    ++num_extended_bb_lemmas_;
    return true;
  }
  if (config_->laz_cuts_from_proofs_mode != 0 && cuts_countdown_ != 0) {
    if (--cuts_countdown_ == 0) {
      cuts_countdown_ = cuts_period_;
      identify_defining_constraints(la_solver_);
      if (defining_constraints_infeasible() && good_unsat_proof() && (cut_in_box(la_solver_) || cut_met_again())) {
        if (compatible_unsat_proof(classifier))
          build_branch_and_bound_clause_from_unsat_proof();
        else
          build_branch_and_bound_clause_from_defining_constraint();
        ++num_extended_bb_lemmas_;
        return true;
      }
    }
  }
  bool solved = eliminating();
  if (!solved) {
    defining_system_.reset();
    defining_constraints_.clear();
    solved = true;
    const auto& stack = la_solver_->constraint_stack_;
    for (std::size_t i = 0; solved && i < stack.size(); ++i) {
      int c = stack[i].first;
      if (i + 1 < stack.size() && stack[i + 1].first == c) ++i;
      if (get_linear_term(c).op_ != la::LinearTerm::EQ) continue;
      if (const Equation* e = get_equation(c)) solved = defining_system_.add_equation(c, *e);
    }
    solved = solved && defining_system_.check();
  }
  if (solved && build_branch_and_bound_clause_from_artificial(
                    eliminating() ? dioph_ : defining_system_, classifier)) {
    ++num_extended_bb_lemmas_;
    return true;
  }
  // A wedge of nearly parallel bounds, as in the private search: there
  // its splits run out of branches before they leave it (limit 5).
  {
    Equation d;
    QNumber k;
    if (strip_direction_split(la_solver_, &d, &k, true)) {
      const Term* ds = sum_term(d, false);
      if (!classifier || !classifier->get_compatible_groups(ds, false).empty()) {
        k = galloped_split(d, k);
        log(4) << "building B&B clause across a strip on " << d << " at " << k << endlog;
        set_extended_sum_split(ds, k);
        ++num_extended_bb_lemmas_;
        return true;
      }
    }
  }
  build_branch_and_bound_clause_from_var();
  ++num_bb_lemmas_;
  ++var_splits_;
  return true;
}

bool Solver::expand_parameter(const DiophantineSystem& sys, int z, Equation* sum)
{
  sum->add_var(QNumber(1l), z);
  return expand_parameters(sys, sum);
}

bool Solver::expand_parameters(const DiophantineSystem& sys, Equation* sum)
{
  // Artificial variables in the sum are replaced by their own sums; each
  // is defined over variables made before it, so the expansion ends.
  const std::size_t cap = sys.artificial_vars.size() * std::max<std::size_t>(1, sum->size());
  for (std::size_t steps = 0;; ++steps) {
    int a = 0;
    for (const la::Equation::VarCoeff& vc : sum->coeffs())
      if (sgn(vc.coeff) != 0 && sys.is_artificial_var(vc.var)) a = vc.var;
    if (a == 0) return true;
    auto d = sys.artificial_defs.find(a);
    if (d == sys.artificial_defs.end() || steps > cap) return false;
    sum->substitute_var(a, [&] {
      Equation e(d->second);
      e.add_var(QNumber(-1l), a);
      return e;
    }());
  }
}

bool Solver::build_branch_and_bound_clause_from_artificial(const DiophantineSystem& sys,
                                                           itp::GroupClassifier* classifier)
{
  // The free parameters of the lattice first: a unit step of one moves to
  // the next lattice point, where a unit step of a substituted variable's
  // sum (x - y = 350 t + c) moves the parameter by a fraction, and the
  // splits walk the lattice's gap one step each.
  std::vector<int> order;
  for (int free = 1; free >= 0; --free)
    for (int z : sys.artificial_vars)
      if (z > 0 && sys.has_substitution(z) != (free == 1)) order.push_back(z);
  for (int z : order) {
    Equation sum;
    if (!expand_parameter(sys, z, &sum)) continue;
    bool ok = true;
    Equation vars;
    DNumber v;
    if (const QNumber* k = sum.get_constant()) v = DNumber(*k, QNumber());
    for (const la::Equation::VarCoeff& vc : sum.coeffs()) {
      if (sgn(vc.coeff) == 0) continue;
      if (vc.var < 0 || !is_int_var(vc.var) || !vc.coeff.is_integer() || !la_solver_->knows_var(vc.var)) {
        ok = false;
        break;
      }
      vars.add_var(vc.coeff, vc.var);
      v += la_solver_->value(vc.var) * vc.coeff;
    }
    if (!ok || vars.coeffs().empty() || (sgn(v.k()) == 0 && v.q().is_integer())) continue;
    // A sum with huge coefficients whose values the splits walk: its short
    // direction, at a fractional value, is split across the strip instead,
    // galloping when the splits walk it. With proofs the private search
    // splits no parameter, so a direction of one variable is split here too
    // (without them that search splits it cheaper).
    if (vars.size() >= 2) {
      Equation d;
      QNumber df;
      if (short_strip_direction(vars, simplex_values(la_solver_), proofs_enabled_, &d, &df)) {
        const Term* ds = sum_term(d, false);
        if (!classifier || !classifier->get_compatible_groups(ds, false).empty()) {
          df = galloped_split(d, df);
          log(4) << "building B&B clause across the strip of artificial variable " << z << ": " << d << " at " << df
                 << endlog;
          set_extended_sum_split(ds, df);
          return true;
        }
      }
    }
    const Term* s = sum_term(vars, false);
    if (classifier && classifier->get_compatible_groups(s, false).empty()) continue;
    // The sum without its constant: its value less the constant.
    QNumber k = sum.get_constant() ? *sum.get_constant() : QNumber();
    QNumber f = (v - DNumber(k, QNumber())).floor();
    f = galloped_split(vars, f);
    log(4) << "building B&B clause from artificial variable " << z << ": " << vars << " at " << f << endlog;
    set_extended_sum_split(s, f);
    return true;
  }
  return false;
}

// The relaxation keeps the reals of the mixed equations, and splits on
// single integers need not end: x < r < x + 1 with r = i holds for every x
// at some fractional i, and K r = 2 - 18 i + 492 s with r = (6 i - 9 j -
// 11) / 413 leaves lattice points 10^37 apart along the strip of i and j.
// The integer sum an inequality (or an equation) leaves once those reals
// are replaced is split instead; each side then follows from the asserted
// constraints by plain combination. Under interpolation only sums within
// one group are split.
bool Solver::build_branch_and_bound_clause_from_mixed(itp::GroupClassifier* classifier)
{
  if (mixed_checked_.empty() || mixed_pivots_.empty()) return false;
  bool has_int = false;
  if (mixed_equations(&has_int) != mixed_checked_) return false;
  const auto& stack = la_solver_->constraint_stack_;
  // Equations first: one whose integer sum has no integral value at all is
  // refuted on both sides of its split, where the split on an inequality
  // moves the vertex one unit along it.
  for (int pass = 0; pass < 2; ++pass)
  for (std::size_t i = 0; i < stack.size(); ++i) {
    int c = stack[i].first;
    if (i + 1 < stack.size() && stack[i + 1].first == c) ++i;
    const la::LinearTerm& lt = get_linear_term(c);
    if (lt.op_ == la::LinearTerm::NE || (lt.op_ == la::LinearTerm::EQ) != (pass == 0)) continue;
    Equation row;
    for (const la::Equation::VarCoeff& vc : lt.eq_.coeffs()) row.add_var(vc.coeff, vc.var);
    bool changed = false;
    for (std::size_t j = 0; j < mixed_pivots_.size(); ++j) {
      if (sgn(row.get_coeff(mixed_pivot_vars_[j])) == 0) continue;
      row.substitute_var(mixed_pivot_vars_[j], mixed_pivots_[j]);
      changed = true;
    }
    if (!changed) continue;
    Equation sum;
    QNumber l(1l);
    bool over_ints = true;
    for (const la::Equation::VarCoeff& vc : row.coeffs()) {
      if (sgn(vc.coeff) == 0) continue;
      over_ints = over_ints && is_int_var(vc.var) && !dioph_.is_artificial_var(vc.var) && la_solver_->knows_var(vc.var);
      if (!vc.coeff.is_integer()) l = zolv::lcm(l, vc.coeff.get_den());
      sum.add_var(vc.coeff, vc.var);
    }
    if (!over_ints || sum.coeffs().empty()) continue;
    if (l != 1) sum.mult(l);
    // The primitive sum: 24 i = 17 holds 24 i at an integer, i = 17/24 is
    // what no integer meets (and the split on i settles it at once, where
    // the split on 24 i walks the range of i one unit at a time).
    QNumber g;
    for (const la::Equation::VarCoeff& vc : sum.coeffs())
      if (sgn(vc.coeff) != 0) g = sgn(g) == 0 ? vc.coeff.abs() : zolv::gcd(g, vc.coeff);
    if (sgn(g) != 0 && g != 1) sum.mult(g.inv());
    DNumber v;
    for (const la::Equation::VarCoeff& vc : sum.coeffs()) v += la_solver_->value(vc.var) * vc.coeff;
    if (sgn(v.k()) == 0 && v.q().is_integer()) continue;
    // Without proofs the split is a step beside the others: a sum split
    // again and again is a walk along an unbounded direction, which the
    // other splits and the implied equations take over.
    if (!proofs_enabled_ && mixed_split_sums_[sum] >= 2) continue;
    const Term* s = sum_term(sum, false);
    // Interpolants need the split's atoms within one group.
    if (classifier && classifier->get_compatible_groups(s, false).empty()) continue;
    if (!proofs_enabled_) ++mixed_split_sums_[sum];
    QNumber f = v.floor();
    log(4) << "building B&B clause from mixed equations: " << sum << " at " << v.q() << endlog;
    set_extended_sum_split(s, f);
    return true;
  }
  return false;
}

// The split s <= f | f + 1 <= s over a sum the constraints do not hold as
// a variable: its atoms are new to the theory (extended).
QNumber Solver::galloped_split(const Equation& sum, const QNumber& f)
{
  // A sum split again just past its last split walks a strip one value a
  // split (the lattice points along it may lie far apart): the steps
  // double while the walk keeps its direction, and the strip the last
  // step leaves is halved by the splits of narrow strips.
  SplitWalk& w = split_walks_[sum];
  int dir = 0;
  if (w.run >= 0 && f == w.last + 1l)
    dir = 1;
  else if (w.run >= 0 && f == w.last - 1l)
    dir = -1;
  w.run = dir != 0 && dir == w.dir ? std::min(w.run + 1, 100) : 0;
  w.dir = dir;
  QNumber step(1l);
  for (int i = 0; i < w.run; ++i) step *= QNumber(2l);
  step -= 1l;
  // Up, the lower side p >= f + 1 is the one walked; down, p <= f.
  QNumber g = dir > 0 ? f + step : dir < 0 ? f - step : f;
  w.last = g;
  return g;
}

void Solver::set_extended_sum_split(const Term* s, const QNumber& f)
{
  bb_clause_.clear();
  bb_clause_.push_back(mgr_->make_leq(s, get_term(f)));
  bb_clause_.push_back(mgr_->make_leq(get_term(f + 1l), s));
  bb_clause_extended_ = true;
  mark_extended_bb_constraint(bb_clause_[0]);
  mark_extended_bb_constraint(bb_clause_[1]);
  violated_vars_.clear();
}

bool Solver::get_branch_and_bound_clause(std::vector<const Term*>* out, bool* extended)
{
  if (bb_clause_.empty()) return false;
  out->swap(bb_clause_);
  bb_clause_.clear();
  *extended = bb_clause_extended_;
  return true;
}

void Solver::build_branch_and_bound_clause_from_var()
{
  log(4) << "building B&B clause from violated int var" << endlog;
  std::uint64_t r = next_random();
  std::uint32_t n = static_cast<std::uint32_t>(violated_vars_.size());
  int x = violated_vars_[static_cast<std::uint32_t>(r >> 16) % n];
  const Term* t = get_term_for_var(x);
  log(4) << "found violated var: " << x << ", term: " << t->to_shallow_str() << endlog;
  QNumber f;
  la_solver_->get_floor_value(x, &f);
  // Steps of one unit the same way: the split walks a line, one value a
  // split. The steps double while the walk keeps its direction, as for
  // the sums (galloped_split): the split at f + step leaves the vertex on
  // its near side, and a walk the search keeps up crosses the far one.
  SplitWalk& w = var_walks_[x];
  int dir = w.run < 0 ? 0 : f == w.last + 1l ? 1 : f == w.last - 1l ? -1 : 0;
  w.run = dir != 0 && dir == w.dir ? std::min(w.run + 1, 100) : 0;
  w.dir = dir;
  if (w.run + 1 >= walk_steps) walked_ = true;
  QNumber step(1l);
  for (int i = 0; i < w.run; ++i) step *= QNumber(2l);
  step -= 1l;
  if (dir > 0)
    f += step;
  else if (dir < 0)
    f -= step;
  w.last = f;
  bb_clause_.clear();
  bb_clause_.push_back(mgr_->make_leq(t, get_term(f)));
  bb_clause_.push_back(mgr_->make_leq(get_term(f + 1l), t));
  r = next_random();
  if ((r >> 16) & 1) std::swap(bb_clause_[0], bb_clause_[1]);
  log(4) << "B&B clause is: " << bb_clause_[0]->to_shallow_str() << " | " << bb_clause_[1]->to_shallow_str()
         << endlog;
  bb_clause_extended_ = false;
  // The split's own atoms are tight at the next vertex: as defining
  // constraints they would feed the cuts with the lemmas' bounds and the
  // cuts with ever new lemmas.
  for (const Term* l : bb_clause_)
    for (bool neg : {false, true}) bb_constraints_.insert(mapper_->map_term(l, neg, nullptr, false));
  violated_vars_.clear();
}

bool Solver::equation_is_good_for_bb(int slack) const
{
  const la::Equation* eq = constraint_mapper_->get_equation(slack);
  if (!eq) return false;
  for (const la::Equation::VarCoeff& c : eq->coeffs()) {
    if (c.var == slack) continue;
    if (dioph_.is_artificial_var(c.var) || !is_int_var(c.var)) return false;
  }
  return true;
}

bool Solver::var_is_good_for_bb(int var) const
{
  if (!constraint_mapper_->is_equation_var(var)) return !dioph_.is_artificial_var(var);
  const la::Equation* eq = constraint_mapper_->get_equation(var);
  for (const la::Equation::VarCoeff& c : eq->coeffs())
    if (c.var != var && dioph_.is_artificial_var(c.var)) return false;
  return true;
}

// ---------------------------------------------------------------------------
// Equality elimination

la::LinearTerm& Solver::get_linear_term(int c)
{
  auto it = linear_terms_.find(c);
  if (it != linear_terms_.end()) return it->second;
  la::LinearTerm& slot = linear_terms_[c];
  if (mapper_->constraint_to_lit(c) != tlit_Undef)
    slot = mapper_->linear_term(c);
  else
    slot.op_ = la::LinearTerm::NE;  // unknown here: never used for integers
  return slot;
}

void Solver::set_linear_term(int c, const la::LinearTerm& t)
{
  linear_terms_[c] = t;
  auto e = equation_cache_.find(c);
  if (e != equation_cache_.end()) {
    delete e->second;
    equation_cache_.erase(c);
  }
}

Equation* Solver::get_equation(int c)
{
  auto it = equation_cache_.find(c);
  if (it != equation_cache_.end()) return it->second;
  Equation* e = new Equation;
  if (!integer_form(get_linear_term(c), e)) {
    delete e;
    e = nullptr;
  }
  equation_cache_[c] = e;
  return e;
}

bool Solver::integer_form(const la::LinearTerm& lt, Equation* e) const
{
  if (lt.op_ == la::LinearTerm::NE || lt.op_ < 0 || lt.eq_.empty()) return false;
  for (const la::Equation::VarCoeff& vc : lt.eq_.coeffs()) {
    if (!is_int_var(vc.var)) return false;
    e->add_var(vc.coeff, vc.var);
  }
  // Integer coefficients first, so that a strict bound moves by one.
  QNumber l(1l);
  for (const la::Equation::VarCoeff& vc : e->coeffs())
    if (!vc.coeff.is_integer()) l = zolv::lcm(l, vc.coeff.get_den());
  QNumber k = lt.constant_;
  if (l != 1) {
    e->mult(l);
    k *= l;
  }
  // The sum is integral: S < k is S <= ceil(k) - 1, S > k is S >= floor(k) + 1.
  if (lt.op_ == la::LinearTerm::LT) k = -((-k).floor()) - 1l;
  if (lt.op_ == la::LinearTerm::GT) k = k.floor() + 1l;
  k.self_neg();
  if (!k.is_integer()) {
    e->mult(k.get_den());
    k = k.get_num();
  }
  e->add_const(k);
  return true;
}

const Term* Solver::get_term(const QNumber& n)
{
  auto it = number_terms_.find(n);
  if (it != number_terms_.end()) return it->second;
  const Term* t = mgr_->make_number(n);
  number_terms_[n] = t;
  return t;
}

bool Solver::eval_to_zero(la::Solver* la, const Equation& e)
{
  // The two parts of the value summed apart, in whatever form they reach:
  // a sum kept as a delta number is shrunk after every step, and a big one
  // moved back and forth between the forms, an allocation each way.
  const QNumber* k = e.get_constant();
  QNumber q = k ? *k : QNumber(), d;
  for (const la::Equation::VarCoeff& c : e.coeffs()) {
    DNumber x;
    la->get_abstract_value(c.var, &x);
    q.add_mul(x.q(), c.coeff);
    if (sgn(x.k()) != 0) d.add_mul(x.k(), c.coeff);
  }
  return sgn(q) == 0 && sgn(d) == 0;
}

bool Solver::fractional_var_unbounded() const
{
  DNumber v, b;
  for (int x : constraint_mapper_->get_all_vars()) {
    if (!is_int_var(x) || dioph_.is_artificial_var(x)) continue;
    if (!la_solver_->get_abstract_value(x, &v) || integral(v)) continue;
    if (la_solver_->get_lower_bound(x, &b)->is_inf() || la_solver_->get_upper_bound(x, &b)->is_inf()) return true;
  }
  return false;
}

void Solver::expand_implied(std::vector<int>* ids) const
{
  if (implied_sources_.empty()) return;
  std::vector<int> out;
  out.reserve(ids->size() + 1);
  bool expanded = false;
  for (int id : *ids) {
    auto s = implied_sources_.find(id);
    if (s == implied_sources_.end()) {
      out.push_back(id);
    } else {
      out.insert(out.end(), s->second.begin(), s->second.end());
      expanded = true;
    }
  }
  // Sources read through substitutions may be named twice.
  if (expanded) {
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
  }
  ids->swap(out);
}

void Solver::report_dioph_conflict()
{
  conflict_.clear();
  conflict_coeffs_.clear();
  dioph_.get_unsat_proof(&conflict_, proofs_enabled_ ? &conflict_coeffs_ : nullptr);
  expand_implied(&conflict_);
  if (proofs_enabled_) {
    la::release_proof(conflict_proof_);
    conflict_proof_ = new LaZEqSubProof(conflict_, conflict_coeffs_);
    conflict_proof_ready_ = true;
  }
  ++num_equational_conflicts_;
}

bool Solver::artificial_vars_clobbered() const
{
  for (int z : dioph_.artificial_var_set)
    if (z >= mapper_->next_var_id_ || mapper_->term(z) || constraint_mapper_->is_equation_var(z)) return true;
  return false;
}

bool Solver::check_single_equalities()
{
  const auto& stack = la_solver_->constraint_stack_;
  // The proofs have no step for a lone gcd test; the search finds those
  // conflicts without it.
  for (std::size_t i = 0; !proofs_enabled_ && i < stack.size(); ++i) {
    int c = stack[i].first;
    if (i + 1 < stack.size() && stack[i + 1].first == c) ++i;
    if (get_linear_term(c).op_ != la::LinearTerm::EQ) continue;
    const Equation* e = get_equation(c);
    const QNumber* k = e ? e->get_constant() : nullptr;
    if (!k || sgn(*k) == 0) continue;
    QNumber g;
    for (const la::Equation::VarCoeff& vc : e->coeffs())
      if (sgn(vc.coeff) != 0) g = sgn(g) == 0 ? vc.coeff.abs() : zolv::gcd(g, vc.coeff);
    if (sgn(g) == 0 || (*k / g).is_integer()) continue;
    log(4) << "integer equation without solution (gcd " << g << "): " << *e << endlog;
    conflict_.assign(1, c);
    conflict_coeffs_.clear();
    ++num_equational_conflicts_;
    return false;
  }
  // And so does each equation over integers that the mixed ones leave once
  // their reals are eliminated (dioph_ is empty: no substitution applies).
  return check_mixed_equalities(false);
}

bool Solver::check_equalities()
{
  if (model_state_ != 0) return true;
  if (!eliminating()) return check_single_equalities();
  // Retracted atoms give their variable ids back; an artificial variable
  // whose id went with them starts the system over.
  if (artificial_vars_clobbered()) {
    while (!dioph_positions_.empty()) {
      dioph_.pop_equation();
      dioph_positions_.pop_back();
    }
    dioph_changed_ = true;
  }
  bool ok = dioph_.check();
  if (!ok) report_dioph_conflict();
  const auto& stack = la_solver_->constraint_stack_;
  // The tightest bounds of each primitive integer sum met so far in stack
  // order.
  SumBounds bounds, through;
  bound_lemma_.clear();
  bound_lemma_sources_.clear();
  bound_lemma_substituted_ = false;
  MixedElimination reals;
  if (implied_equations_) {
    bool has_int = false;
    std::vector<int> mixed = mixed_equations(&has_int);
    if (has_int) eliminate_mixed_reals(mixed, &reals);
  }
  std::vector<std::pair<std::size_t, MetThrough>> probed;
  NarrowStrip strip;
  ProbedSplit probed_split;
  if (ok && implied_equations_) ok = probe_tight_bounds(&probed, &strip, &probed_split);
  // An implied equation below dioph_'s last one (its bounds met once
  // later equations were in) takes them out, and the walk goes again:
  // dioph_ follows the stack.
  for (int pass = 0;; ++pass) {
    order_skip_ = SIZE_MAX;
    std::size_t next_probed = 0;
    for (std::size_t i = 0; ok && i < stack.size(); ++i) {
      int c = stack[i].first;
      int op = get_linear_term(c).op_;
      if (op == la::LinearTerm::EQ) {
        Equation* e = get_equation(c);
        if (e && !dioph_.has_equation(c)) {
          dioph_changed_ = true;
          dioph_positions_.push_back(i);
          ok = dioph_.add_equation(c, *e);
          if (!ok) report_dioph_conflict();
        }
      } else if (implied_equations_ && op != la::LinearTerm::NE) {
        ok = note_bound(c, i, &bounds, reals);
        // Rounded through the substitutions (with proofs, a split instead).
        const Equation* e = ok ? get_equation(c) : nullptr;
        if (e && !e->coeffs().empty()) ok = note_substituted_bound(c, i, *e, &through);
      }
      if (i + 1 < stack.size() && stack[i + 1].first == c) ++i;
      for (; ok && next_probed < probed.size() && probed[next_probed].first <= i; ++next_probed) {
        const MetThrough& m = probed[next_probed].second;
        ok = add_implied_equation(m.p, m.k, m.sources, probed[next_probed].first);
      }
    }
    // At the last position of dioph_'s equations, which pops it with the
    // first of them or of its bounds.
    for (std::size_t j = 0; ok && j < met_through_.size(); ++j) {
      MetThrough& m = met_through_[j];
      ok = add_implied_equation(m.p, m.k, std::move(m.sources), dioph_positions_.back());
    }
    met_through_.clear();
    if (!ok || order_skip_ == SIZE_MAX || pass > 0) break;
    while (!dioph_positions_.empty() && dioph_positions_.back() > order_skip_) {
      dioph_.pop_equation();
      dioph_positions_.pop_back();
      dioph_changed_ = true;
    }
    bounds.clear();
    through.clear();
  }
  met_through_.clear();
  if (ok && bound_lemma_.empty() && !probed_split.lits.empty()) {
    bound_lemma_ = std::move(probed_split.lits);
    bound_lemma_sum_ = probed_split.sum;
    // Asked for again only while its near side is not asserted.
    bound_lemma_substituted_ = true;
  }
  if (ok && bound_lemma_.empty() && !strip.sum.coeffs().empty()) {
    QNumber mid = ((strip.lo + strip.up) / QNumber(2l)).floor();
    bool terms = true;
    for (const la::Equation::VarCoeff& vc : strip.sum.coeffs()) terms = terms && mapper_->term(vc.var);
    if (terms) {
      const Term* s = sum_term(strip.sum, false);
      bound_lemma_ = {mgr_->make_leq(s, get_term(mid)), mgr_->make_leq(get_term(mid + 1l), s)};
      bound_lemma_sum_ = s;
      // Each side narrows the strip: nothing to remember.
      bound_lemma_substituted_ = true;
      log(4) << "constraints hold " << strip.sum << " in [" << strip.lo << ", " << strip.up << "]: halved at " << mid
             << endlog;
    }
  }
  for (auto it = bounds.begin(); ok && bound_lemma_.empty() && it != bounds.end(); ++it) {
    const auto& [up, lo] = it->second;
    if (up.c == 0 || lo.c == 0 || !(up.substituted || lo.substituted) || lo.k < up.k) continue;
    note_substituted_split(it->first, up.substituted ? up.k : lo.k, up.substituted);
  }
  for (auto it = bounds.begin(); ok && !proofs_enabled_ && bound_lemma_.empty() && it != bounds.end(); ++it) {
    const auto& [up, lo] = it->second;
    if (up.c == 0 || lo.c == 0 || up.substituted || lo.substituted || !(lo.k < up.k)) continue;
    note_narrow_split(it->first, lo.k, up.k);
  }
  for (auto it = through.begin(); ok && !proofs_enabled_ && bound_lemma_.empty() && it != through.end(); ++it) {
    const auto& [up, lo] = it->second;
    if (up.c == 0 || lo.c == 0 || !(lo.k < up.k)) continue;
    note_narrow_through_split(it->first, lo.k, up.k);
  }
  if (ok) {
    ok = dioph_.check();
    if (!ok) report_dioph_conflict();
  }
  if (ok) ok = check_mixed_equalities(dioph_changed_, implied_equations_ ? &reals : nullptr);
  if (dioph_changed_) {
    substitution_cursor_ = -1;
    tightening_cache_.clear();
  }
  dioph_changed_ = false;
  return ok;
}

bool Solver::bound_over_integers(int c, const MixedElimination& reals, Equation* out)
{
  if (reals.pivots.empty()) return false;
  const la::LinearTerm& lt = get_linear_term(c);
  if (lt.op_ == la::LinearTerm::EQ || lt.op_ == la::LinearTerm::NE || lt.op_ < 0) return false;
  Equation row;
  for (const la::Equation::VarCoeff& vc : lt.eq_.coeffs()) row.add_var(vc.coeff, vc.var);
  bool changed = false;
  for (std::size_t j = 0; j < reals.pivots.size(); ++j) {
    if (sgn(row.get_coeff(reals.vars[j])) == 0) continue;
    row.substitute_var(reals.vars[j], reals.pivots[j]);
    changed = true;
  }
  if (!changed) return false;
  // sum op k with the reals replaced: the pivots' constants move to k.
  la::LinearTerm t;
  t.op_ = lt.op_;
  for (const la::Equation::VarCoeff& vc : row.coeffs())
    if (sgn(vc.coeff) != 0) t.eq_.add_var(vc.coeff, vc.var);
  t.constant_ = lt.constant_;
  if (const QNumber* k = row.get_constant()) t.constant_ -= *k;
  return integer_form(t, out);
}

namespace {

// A bound p <= k (upper) or p >= k of an integer sum p, made to have a
// positive first coefficient and an integral k.
void orient_and_round(Equation& p, QNumber& k, bool& upper)
{
  if (sgn(p.coeffs().front().coeff) < 0) {
    p.mult(QNumber(-1l));
    k.self_neg();
    upper = !upper;
  }
  k = upper ? k.floor() : -((-k).floor());
}

}  // namespace

bool Solver::note_bound(int c, std::size_t pos, SumBounds* bounds, const MixedElimination& reals)
{
  const Equation* e = get_equation(c);
  Equation over_ints;
  const bool substituted = !e && bound_over_integers(c, reals, &over_ints);
  if (substituted) e = &over_ints;
  if (!e || e->coeffs().empty()) return true;
  int op = get_linear_term(c).op_;
  bool upper = op == la::LinearTerm::LE || op == la::LinearTerm::LT;
  // e holds a sum with integral coefficients, e <= 0 for an upper bound;
  // its primitive sum P (first coefficient positive) has the bound k.
  QNumber g;
  for (const la::Equation::VarCoeff& vc : e->coeffs())
    if (sgn(vc.coeff) != 0) g = sgn(g) == 0 ? vc.coeff.abs() : zolv::gcd(g, vc.coeff);
  if (sgn(g) == 0) return true;
  Equation p;
  for (const la::Equation::VarCoeff& vc : e->coeffs())
    if (sgn(vc.coeff) != 0) p.add_var(vc.coeff / g, vc.var);
  const QNumber* k0 = e->get_constant();
  QNumber k = k0 ? -*k0 / g : QNumber();
  orient_and_round(p, k, upper);
  auto& [up, lo] = (*bounds)[p];
  SumBound& side = upper ? up : lo;
  // An integer bound as tight as a substituted one takes its place: the
  // pair of integer bounds needs no split.
  if (side.c != 0 && (upper ? !(k < side.k) : !(side.k < k)) && !(k == side.k && side.substituted && !substituted))
    return true;
  side.k = k;
  side.c = c;
  side.substituted = substituted;
  if (up.c == 0 || lo.c == 0) return true;
  // A pair with a substituted side waits for the end of the walk: an
  // integer bound further up the stack may take that side's place.
  if (up.substituted || lo.substituted) return true;
  if (proofs_enabled_) {
    if (up.k < lo.k || up.k == lo.k) note_bound_lemma(p, up.k, up.c, lo.c, up.k == lo.k);
    return true;
  }
  if (up.k < lo.k) {
    log(4) << "opposite bounds without an integer between: " << p << " in [" << lo.k << ", " << up.k << "]" << endlog;
    conflict_ = {up.c, lo.c};
    conflict_coeffs_.clear();
    ++num_equational_conflicts_;
    return false;
  }
  if (!(up.k == lo.k)) return true;
  return add_implied_equation(p, k, {up.c, lo.c}, pos);
}

bool Solver::add_implied_equation(const Equation& p, const QNumber& k, std::vector<int> sources, std::size_t pos)
{
  auto it = implied_ids_.find(sources);
  int id;
  if (it != implied_ids_.end()) {
    id = it->second;
  } else {
    id = mapper_->next_constraint_id_++;
    implied_ids_[sources] = id;
    implied_sources_[id] = std::move(sources);
  }
  // Equations enter in stack order, so that a pop takes them out in turn.
  if (dioph_.has_equation(id)) return true;
  if (!dioph_positions_.empty() && dioph_positions_.back() > pos) {
    order_skip_ = std::min(order_skip_, pos);
    return true;
  }
  Equation eq(p);
  if (sgn(k) != 0) eq.add_const(-k);
  std::string named;
  for (int c : implied_sources_[id]) named += (named.empty() ? "" : " and ") + std::to_string(c);
  log(4) << "bounds " << named << " imply " << eq << endlog;
  dioph_changed_ = true;
  dioph_positions_.push_back(pos);
  if (dioph_.add_equation(id, eq)) return true;
  report_dioph_conflict();
  return false;
}

bool Solver::probe_tight_bounds(std::vector<std::pair<std::size_t, MetThrough>>* out, NarrowStrip* strip,
                                ProbedSplit* split)
{
  const auto& stack = la_solver_->constraint_stack_;
  hsh::HashMap<int, std::size_t> pos_of;
  for (std::size_t i = 0; i < stack.size(); ++i) pos_of.insert({stack[i].first, i});
  // The primitive sum of e over [lo, up] (e's own scale, lo <= up): the
  // sum p, its range, its sign against e and its gcd.
  struct Primitive {
    Equation p;
    QNumber lo, up;
  };
  auto primitive = [](const Equation& e, const QNumber& lo, const QNumber& up, Primitive* r) {
    QNumber g;
    for (const la::Equation::VarCoeff& vc : e.coeffs())
      if (sgn(vc.coeff) != 0) g = sgn(g) == 0 ? vc.coeff.abs() : zolv::gcd(g, vc.coeff);
    if (sgn(g) == 0) return false;
    if (sgn(e.coeffs().front().coeff) < 0) g.self_neg();
    for (const la::Equation::VarCoeff& vc : e.coeffs())
      if (sgn(vc.coeff) != 0) r->p.add_var(vc.coeff / g, vc.var);
    // e = g p + ce in [lo, up]: p in [(lo - ce) / g, (up - ce) / g].
    const QNumber* k0 = e.get_constant();
    QNumber ce = k0 ? *k0 : QNumber();
    QNumber a = (lo - ce) / g, b = (up - ce) / g;
    if (b < a) std::swap(a, b);
    r->lo = -((-a).floor());
    r->up = b.floor();
    return true;
  };
  int probe = -1;
  // Whether the constraints refute lt.eq_ op k, with the refutation's
  // constraints in why.
  auto refuted = [&](const la::LinearTerm& lt, int op, const QNumber& k, std::vector<int>* why) {
    la::LinearTerm t;
    t.op_ = op;
    t.eq_ = lt.eq_;
    t.constant_ = k;
    why->clear();
    if (probe < 0) probe = mapper_->next_constraint_id_++;
    if (!constraint_mapper_->tell_constraint(la_solver_, probe, t, true)) return false;
    la_solver_->set_constraint_never_deducible(probe, true);
    bool feasible = true;
    try {
      feasible = la_solver_->push_constraint(probe) && la_solver_->check(true);
    } catch (...) {
      la_solver_->pop_constraint();
      constraint_mapper_->retract_constraint(la_solver_, probe);
      mapper_->free_constraint(probe);
      throw;
    }
    if (!feasible)
      for (int id : la_solver_->conflict_)
        if (id != probe) why->push_back(id);
    la_solver_->conflict_.clear();
    la_solver_->pop_constraint();
    constraint_mapper_->retract_constraint(la_solver_, probe);
    return !feasible;
  };
  // c first: the same sources fix every bound of a chain, each its own
  // equation, and each needs its own implied id.
  auto sources_of = [](int c, std::vector<int> why) {
    std::vector<int> sources;
    for (int id : why)
      if (id != c) sources.push_back(id);
    std::sort(sources.begin(), sources.end());
    sources.erase(std::unique(sources.begin(), sources.end()), sources.end());
    sources.insert(sources.begin(), c);
    return sources;
  };
  // e = 0 from sources.
  auto found = [&](const Equation& e, std::vector<int> sources) {
    std::size_t pos = 0;
    for (int id : sources) {
      auto it = pos_of.find(id);
      if (it == pos_of.end()) return true;
      pos = std::max(pos, it->second);
    }
    Primitive r;
    if (!primitive(e, QNumber(), QNumber(), &r)) return true;
    if (r.up < r.lo) {
      log(4) << "bounds fix " << e << " = 0 at no integer" << endlog;
      conflict_ = std::move(sources);
      conflict_coeffs_.clear();
      ++num_equational_conflicts_;
      return false;
    }
    out->push_back({pos, MetThrough{std::move(r.p), r.lo, std::move(sources)}});
    return true;
  };
  // With proofs, the split of the bound e <= 0 (upper) or e >= 0 over
  // its primitive sum, near side first; false where the near side is
  // asserted (the pair meets: the walk gives its lemma) or a variable has
  // no term.
  auto split_of = [&](const Equation& e, bool upper, ProbedSplit* r) {
    QNumber g;
    for (const la::Equation::VarCoeff& vc : e.coeffs())
      if (sgn(vc.coeff) != 0) g = sgn(g) == 0 ? vc.coeff.abs() : zolv::gcd(g, vc.coeff);
    if (sgn(g) == 0) return false;
    Equation p;
    for (const la::Equation::VarCoeff& vc : e.coeffs()) {
      if (sgn(vc.coeff) == 0) continue;
      if (!mapper_->term(vc.var)) return false;
      p.add_var(vc.coeff / g, vc.var);
    }
    const QNumber* k0 = e.get_constant();
    QNumber k = k0 ? -*k0 / g : QNumber();
    orient_and_round(p, k, upper);
    const Term* s = sum_term(p, false);
    const Term* near = upper ? mgr_->make_leq(get_term(k), s) : mgr_->make_leq(s, get_term(k));
    const Term* far = upper ? mgr_->make_leq(s, get_term(k - 1l)) : mgr_->make_leq(get_term(k + 1l), s);
    const bool negated = mgr_->get_tag(near->get_symbol()) == SymbolTag::NOT;
    const int id = mapper_->lit_to_constraint(TheoryLit(negated ? near->get_child(0) : near, negated));
    if (id != 0 && pos_of.find(id) != pos_of.end()) return false;
    r->lits = {near, far};
    r->sum = s;
    return true;
  };
  // Where no integer variable has both bounds, the equations the probes
  // find only move the search elsewhere until a split walks a line.
  if (!walked_) {
    bool boxed = false;
    DNumber b;
    for (int x : constraint_mapper_->get_all_vars()) {
      if (boxed) break;
      if (is_int_var(x) && !dioph_.is_artificial_var(x))
        boxed = !la_solver_->get_lower_bound(x, &b)->is_inf() && !la_solver_->get_upper_bound(x, &b)->is_inf();
    }
    if (!boxed) return true;
  }
  // Rounds that find nothing space the next ones out: along an unbounded
  // walk the probes cost a simplex check each and may never pay.
  const bool may_probe = probe_wait_ == 0;
  if (!may_probe) --probe_wait_;
  bool news = false;
  int budget = may_probe ? probes_per_check : 0;
  // The vertex before the probes, which each move: a feasible probe to
  // another solution, a refuted one through its pivots.
  la::Solver::Values vertex, committed;
  if (budget > 0) {
    vertex = la_solver_->cur_beta_;
    committed = la_solver_->saved_beta_;
  }
  bool ok = true;
  std::vector<int> why;
  for (std::size_t i = 0; ok && i < stack.size(); ++i) {
    int c = stack[i].first;
    if (i + 1 < stack.size() && stack[i + 1].first == c) ++i;
    const la::LinearTerm& lt = get_linear_term(c);
    if (lt.op_ == la::LinearTerm::EQ || lt.op_ == la::LinearTerm::NE || lt.op_ < 0) continue;
    const Equation* e = get_equation(c);
    if (!e || e->coeffs().empty() || e->coeffs().size() != lt.eq_.coeffs().size()) continue;
    // An equation found before holds while its sources do, wherever the
    // vertex lies now.
    auto memo = probed_sources_.find(c);
    if (memo != probed_sources_.end()) {
      bool held = true;
      for (int id : memo->second) held = held && pos_of.find(id) != pos_of.end();
      if (held) {
        ok = found(*e, memo->second);
        continue;
      }
    }
    const bool upper = lt.op_ == la::LinearTerm::LE || lt.op_ == la::LinearTerm::LT;
    // e <= 0 (upper) or e >= 0 with integral entries; f = -e or e, f >= 0.
    // A probe asks for f >= w, which the vertex must violate to tell
    // anything.
    const QNumber* ce = e->get_constant();
    DNumber v(ce ? *ce : QNumber(), QNumber());
    bool fractional = false;
    for (const la::Equation::VarCoeff& vc : e->coeffs()) {
      DNumber x = la_solver_->value(vc.var);
      if (!integral(x)) fractional = true;
      v += x * vc.coeff;
    }
    const DNumber f = upper ? v * QNumber(-1l) : v;
    if (!(la::cmp(f, DNumber(QNumber(narrow_strip_width), QNumber()), true) < 0)) continue;
    // e = m lt.eq_ + ce with m > 0: the probe keeps lt's linear part, and
    // so its slack.
    const QNumber m = e->coeffs().front().coeff / lt.eq_.coeffs().front().coeff;
    const QNumber c0 = ce ? *ce : QNumber();
    // f >= w (at_least) or f <= w: e <= -w or e >= -w (upper), e >= w or
    // e <= w.
    auto probe_at = [&](long w, bool at_least) {
      --budget;
      const bool le = upper == at_least;
      const QNumber k = (upper ? QNumber(-w) : QNumber(w)) - c0;
      return refuted(lt, le ? la::LinearTerm::LE : la::LinearTerm::GE, k / m, &why);
    };
    if (budget <= 0) continue;
    if (proofs_enabled_ && la::cmp(f, DNumber(QNumber(1l), QNumber()), true) < 0) {
      ProbedSplit r;
      if (split_of(*e, upper, &r) && probe_at(1, true)) {
        // One lemma a check.
        *split = std::move(r);
        news = true;
        break;
      }
    } else if (la::cmp(f, DNumber(QNumber(1l), QNumber()), true) < 0 && probe_at(1, true)) {
      news = true;
      std::vector<int> sources = sources_of(c, why);
      probed_sources_[c] = sources;
      ok = found(*e, std::move(sources));
      continue;
    }
    // A strip the constraints hold f in, narrower than the asserted
    // bounds (more than one constraint refutes its outside): its split
    // halves it, each side leaves a narrower one, and the last fixes the
    // sum. Its ends are found by bisection.
    if (!fractional || !strip->sum.coeffs().empty() || budget <= 0 || !probe_at(narrow_strip_width, true) ||
        why.size() < 2)
      continue;
    long lo = 0, hi = narrow_strip_width;
    while (hi - lo > 1 && budget > 0) {
      long mid = (lo + hi) / 2;
      (probe_at(mid, true) ? hi : lo) = mid;
    }
    if (hi - lo > 1) continue;
    // f <= lo; the largest a with f <= a - 1 refuted is the lower end.
    long a = 0, b = lo + 1;
    while (b - a > 1 && budget > 0) {
      long mid = (a + b) / 2;
      (probe_at(mid - 1, false) ? a : b) = mid;
    }
    if (b - a > 1 || !(a < lo)) continue;
    // f in [a, lo]: e in [-lo, -a] (upper) or [a, lo].
    Primitive r;
    if (!primitive(*e, QNumber(upper ? -lo : a), QNumber(upper ? -a : lo), &r) || !(r.lo < r.up)) continue;
    // Only where a coefficient spaces the lattice points out: with small
    // ones branching crosses the strip by itself, and the split only
    // moves the search elsewhere.
    bool spaced = false;
    for (const la::Equation::VarCoeff& vc : r.p.coeffs())
      spaced = spaced || QNumber(narrow_strip_width) < vc.coeff.abs();
    if (!spaced) continue;
    strip->sum = std::move(r.p);
    strip->lo = r.lo;
    strip->up = r.up;
    news = true;
  }
  // With proofs each round finds one split at most, and a split comes
  // back as an equation only after the search has taken it: the rounds
  // are at most four checks apart.
  if (may_probe) {
    probe_period_ = news ? 1 : std::min(2 * probe_period_, proofs_enabled_ ? 4u : max_probe_period);
    probe_wait_ = probe_period_ - 1;
  }
  // Probes that found nothing leave the search at the vertex it had: left
  // where they took it, branching took other splits and walked elsewhere,
  // far longer on some problems. Where they found an equation or a strip,
  // the vertex they reached stays (from the old one, some walks went on
  // for good). The values meet the rows in any basis; the asserted
  // constraints are checked again, as a complete check.
  if (probe >= 0) {
    mapper_->free_constraint(probe);
    if (!news) {
      la_solver_->cur_beta_ = std::move(vertex);
      la_solver_->saved_beta_ = std::move(committed);
    }
  }
  if (probe >= 0 && !la_solver_->check(false)) {
    conflict_ = la_solver_->conflict_;
    conflict_coeffs_.clear();
    return false;
  }
  if (!ok) return false;
  std::stable_sort(out->begin(), out->end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return true;
}

bool Solver::note_substituted_bound(int c, std::size_t pos, const Equation& e, SumBounds* through)
{
  Equation dst;
  std::vector<int> ids;
  if (!dioph_.apply_substitution(e, &dst, &ids, nullptr, nullptr)) return true;
  expand_implied(&ids);
  ids.push_back(c);
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  int op = get_linear_term(c).op_;
  bool upper = op == la::LinearTerm::LE || op == la::LinearTerm::LT;
  // dst is primitive (its gcd divided out), dst <= 0 for an upper bound.
  Equation p;
  for (const la::Equation::VarCoeff& vc : dst.coeffs())
    if (sgn(vc.coeff) != 0) p.add_var(vc.coeff, vc.var);
  const QNumber* k0 = dst.get_constant();
  QNumber k = k0 ? -*k0 : QNumber();
  if (proofs_enabled_) {
    // Proofs have no step for the rounding: the split p <= floor(k) or
    // p >= floor(k) + 1 (or its mirror) has one, and its far side
    // contradicts the bound and the equations over the rationals. Asked
    // for while the simplex's value lies past the rounded bound only.
    if (p.coeffs().empty() || k.is_integer()) return true;
    orient_and_round(p, k, upper);
    DNumber v;
    for (const la::Equation::VarCoeff& vc : p.coeffs()) {
      if (!mapper_->term(vc.var)) return true;
      v += la_solver_->value(vc.var) * vc.coeff;
    }
    const int side = la::cmp(v, DNumber(k, QNumber()), true);
    if (upper ? side <= 0 : side >= 0) return true;
    note_substituted_split(p, k, upper);
    return true;
  }
  if (p.coeffs().empty()) {
    // The equations fix the sum: the bound holds or contradicts them.
    if (upper ? sgn(k) >= 0 : sgn(k) <= 0) return true;
    log(4) << "a bound read through the substitutions is false: " << e << " --> " << dst << endlog;
    conflict_ = std::move(ids);
    conflict_coeffs_.clear();
    ++num_equational_conflicts_;
    return false;
  }
  orient_and_round(p, k, upper);
  auto& [up, lo] = (*through)[p];
  SumBound& side = upper ? up : lo;
  if (side.c != 0 && (upper ? !(k < side.k) : !(side.k < k))) return true;
  side.k = k;
  side.c = c;
  side.sources = std::move(ids);
  if (up.c == 0 || lo.c == 0 || lo.k < up.k) return true;
  std::vector<int> sources = up.sources;
  sources.insert(sources.end(), lo.sources.begin(), lo.sources.end());
  std::sort(sources.begin(), sources.end());
  sources.erase(std::unique(sources.begin(), sources.end()), sources.end());
  if (up.k < lo.k) {
    log(4) << "bounds read through the substitutions leave no integer: " << p << " in [" << lo.k << ", " << up.k
           << "]" << endlog;
    conflict_ = std::move(sources);
    conflict_coeffs_.clear();
    ++num_equational_conflicts_;
    return false;
  }
  // The substitutions may come from equations further up the stack than
  // pos: the equation then waits for the end of the walk.
  if (!dioph_positions_.empty() && dioph_positions_.back() > pos) {
    met_through_.push_back({p, k, std::move(sources)});
    return true;
  }
  return add_implied_equation(p, k, std::move(sources), pos);
}

void Solver::note_bound_lemma(const Equation& p, const QNumber& k, int up, int lo, bool meet)
{
  // One lemma a check, each pair once: the lemma stays with the engine.
  if (!bound_lemma_.empty()) return;
  TheoryLit lu = mapper_->constraint_to_lit(up), ll = mapper_->constraint_to_lit(lo);
  if (lu == tlit_Undef || ll == tlit_Undef) return;
  std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(up)) << 32) |
                      static_cast<std::uint32_t>(lo);
  if (bound_lemma_pairs_.count(key) || implied_ids_.find({up, lo}) != implied_ids_.end()) return;
  const Term* s = sum_term(p, false);
  bound_lemma_sum_ = s;
  bound_lemma_key_ = key;
  if (!meet) {
    // The sum lies strictly between k and k + 1: either side of the
    // split contradicts one bound over the rationals.
    bound_lemma_ = {mgr_->make_leq(s, get_term(k)), mgr_->make_leq(get_term(k + 1l), s)};
    return;
  }
  bound_lemma_ = {mgr_->make_equal(s, get_term(k)), negated_lit(lu), negated_lit(ll)};
  log(4) << "bounds " << up << " and " << lo << " fix the sum of " << p << " at " << k << " (lemma)" << endlog;
}

void Solver::note_substituted_split(const Equation& p, const QNumber& k, bool upper)
{
  if (!bound_lemma_.empty()) return;
  for (const la::Equation::VarCoeff& vc : p.coeffs())
    if (!mapper_->term(vc.var)) return;
  const Term* s = sum_term(p, false);
  // The side the bound implies first: the search takes it unless the
  // other one holds, which the rationals refute.
  if (upper)
    bound_lemma_ = {mgr_->make_leq(s, get_term(k)), mgr_->make_leq(get_term(k + 1l), s)};
  else
    bound_lemma_ = {mgr_->make_leq(get_term(k), s), mgr_->make_leq(s, get_term(k - 1l))};
  bound_lemma_sum_ = s;
  bound_lemma_substituted_ = true;
  log(4) << "a bound over reals leaves " << s->to_shallow_str() << (upper ? " <= " : " >= ") << k
         << " over integers (split)" << endlog;
}

void Solver::note_narrow_split(const Equation& p, const QNumber& lo, const QNumber& up)
{
  // A sum of several integers held in a narrow strip whose value is
  // fractional: splits on single variables step along the strip one
  // lattice point each, where lattice points may lie far apart. Halving
  // the strip instead ends with its bounds met, and the implied equation
  // then goes to the substitutions.
  if (p.coeffs().size() < 2 || QNumber(narrow_strip_width) < up - lo) return;
  DNumber v;
  for (const la::Equation::VarCoeff& vc : p.coeffs()) {
    if (!mapper_->term(vc.var)) return;
    v += la_solver_->value(vc.var) * vc.coeff;
  }
  if (sgn(v.k()) == 0 && v.q().is_integer()) return;
  // With huge coefficients the strip is narrower still along its short
  // direction, where halving takes a split per bit of the sum's range.
  Equation d;
  QNumber f;
  if (short_strip_direction(p, simplex_values(la_solver_), true, &d, &f)) {
    const Term* s = sum_term(d, false);
    bound_lemma_ = {mgr_->make_leq(s, get_term(f)), mgr_->make_leq(get_term(f + 1l), s)};
    bound_lemma_sum_ = s;
    bound_lemma_substituted_ = true;
    log(4) << "narrow strip " << p << " split across along " << d << " at " << f << endlog;
    return;
  }
  QNumber m = ((lo + up) / QNumber(2l)).floor();
  const Term* s = sum_term(p, false);
  bound_lemma_ = {mgr_->make_leq(s, get_term(m)), mgr_->make_leq(get_term(m + 1l), s)};
  bound_lemma_sum_ = s;
  // Each side narrows the pair: nothing to remember.
  bound_lemma_substituted_ = true;
  log(4) << "narrow strip " << p << " in [" << lo << ", " << up << "] halved at " << m << endlog;
}

void Solver::note_narrow_through_split(const Equation& p, const QNumber& lo, const QNumber& up)
{
  // Only once the private search keeps running out of branches (without
  // it, once the main search has split single variables 16 times): elsewhere
  // its splits and the plain ones refute such strips sooner.
  if (bb_timeouts_in_a_row_ < 8 && (config_->laz_internal_branch_and_bound || var_splits_ < 16)) return;
  if (p.size() < 2 || QNumber(narrow_strip_width) < up - lo) return;
  // Over the variables alone the pair is the plain one's; the split's
  // sides, unsubstituted, would not narrow it.
  bool spaced = false, parameter = false;
  for (const la::Equation::VarCoeff& vc : p.coeffs()) {
    spaced = spaced || QNumber(narrow_strip_width) < vc.coeff.abs();
    parameter = parameter || dioph_.is_artificial_var(vc.var);
  }
  if (!spaced || !parameter) return;
  // Huge coefficients next to a short direction nearly parallel to the
  // sum: the splits across the strip along that direction take it.
  {
    std::vector<QNumber> a, dir;
    QNumber top, big;
    for (const la::Equation::VarCoeff& vc : p.coeffs()) {
      a.push_back(vc.coeff);
      if (top < vc.coeff.abs()) top = vc.coeff.abs();
    }
    std::size_t nonzero = 0;
    if (short_parallel_direction(a, &dir))
      for (const QNumber& x : dir)
        if (sgn(x) != 0) {
          ++nonzero;
          if (big < x.abs()) big = x.abs();
        }
    if (nonzero >= 2 && !(top < big * QNumber(1l << 20))) return;
  }
  Equation q(p);
  if (!expand_parameters(dioph_, &q)) return;
  Equation vars;
  for (const la::Equation::VarCoeff& vc : q.coeffs()) {
    if (sgn(vc.coeff) == 0) continue;
    if (vc.var < 0 || !is_int_var(vc.var) || !vc.coeff.is_integer() || !mapper_->term(vc.var) ||
        !la_solver_->knows_var(vc.var))
      return;
    vars.add_var(vc.coeff, vc.var);
  }
  const QNumber c = q.get_constant() ? *q.get_constant() : QNumber();
  if (vars.empty() || !c.is_integer()) return;
  // p = vars + c on the lattice: p <= m is vars <= m - c.
  QNumber m = ((lo + up) / QNumber(2l)).floor() - c;
  const Term* s = sum_term(vars, false);
  bound_lemma_ = {mgr_->make_leq(s, get_term(m)), mgr_->make_leq(get_term(m + 1l), s)};
  bound_lemma_sum_ = s;
  // Each side narrows the pair: nothing to remember.
  bound_lemma_substituted_ = true;
  log(4) << "narrow strip " << p << " in [" << lo << ", " << up << "] through the substitutions halved along " << vars
         << " at " << m << endlog;
}

const Term* Solver::negated_lit(TheoryLit l) const { return l.is_negated() ? l.atom() : mgr_->make_not(l.atom()); }

void Solver::note_mixed_lemma(const Equation& row, std::vector<int> sources)
{
  if (!bound_lemma_.empty()) return;
  std::sort(sources.begin(), sources.end());
  sources.erase(std::unique(sources.begin(), sources.end()), sources.end());
  // A lemma's proof node holds three literals.
  if (proofs_enabled_ && sources.size() > 2) return;
  if (mixed_lemmas_.count(sources)) return;
  // Integral coprime coefficients, the first positive: S = k.
  QNumber l(1l);
  for (const la::Equation::VarCoeff& vc : row.coeffs())
    if (!vc.coeff.is_integer()) l = zolv::lcm(l, vc.coeff.get_den());
  QNumber g;
  for (const la::Equation::VarCoeff& vc : row.coeffs())
    if (sgn(vc.coeff) != 0) g = sgn(g) == 0 ? (vc.coeff * l).abs() : zolv::gcd(g, vc.coeff * l);
  if (sgn(g) == 0) return;
  Equation p;
  for (const la::Equation::VarCoeff& vc : row.coeffs()) {
    if (sgn(vc.coeff) == 0) continue;
    if (!mapper_->term(vc.var)) return;
    p.add_var(vc.coeff * l / g, vc.var);
  }
  const QNumber* k0 = row.get_constant();
  QNumber k = k0 ? -*k0 * l / g : QNumber();
  if (sgn(p.coeffs().front().coeff) < 0) {
    p.mult(QNumber(-1l));
    k.self_neg();
  }
  std::vector<const Term*> clause;
  for (int c : sources) {
    TheoryLit lit = mapper_->constraint_to_lit(c);
    if (lit == tlit_Undef) return;
    clause.push_back(negated_lit(lit));
  }
  const Term* s = sum_term(p, false);
  clause.insert(clause.begin(), mgr_->make_equal(s, get_term(k)));
  bound_lemma_.swap(clause);
  bound_lemma_sum_ = s;
  bound_lemma_sources_ = std::move(sources);
  log(4) << "equations over reals imply the sum of " << p << " at " << k << " (lemma)" << endlog;
}

void Solver::eliminate_mixed_reals(const std::vector<int>& mixed, MixedElimination* out)
{
  // Gaussian elimination of the reals in stack order: each pivot holds its
  // real at -1 and none of the earlier pivots' reals.
  for (int c : mixed) {
    const la::LinearTerm& lt = get_linear_term(c);
    Equation row;
    for (const la::Equation::VarCoeff& vc : lt.eq_.coeffs()) row.add_var(vc.coeff, vc.var);
    if (sgn(lt.constant_) != 0) row.add_const(-lt.constant_);
    std::vector<int> sources{c};
    for (std::size_t j = 0; j < out->pivots.size(); ++j) {
      if (sgn(row.get_coeff(out->vars[j])) == 0) continue;
      row.substitute_var(out->vars[j], out->pivots[j]);
      sources.insert(sources.end(), out->sources[j].begin(), out->sources[j].end());
    }
    int real = -1;
    for (const la::Equation::VarCoeff& vc : row.coeffs())
      if (sgn(vc.coeff) != 0 && !is_int_var(vc.var)) {
        real = vc.var;
        break;
      }
    if (real >= 0) {
      row.mult((-row.get_coeff(real)).inv());
      out->pivots.push_back(std::move(row));
      out->vars.push_back(real);
      out->sources.push_back(std::move(sources));
    } else {
      out->int_rows.emplace_back(std::move(row), std::move(sources));
    }
  }
}

std::vector<int> Solver::mixed_equations(bool* has_int)
{
  const auto& stack = la_solver_->constraint_stack_;
  std::vector<int> mixed;
  for (std::size_t i = 0; i < stack.size(); ++i) {
    int c = stack[i].first;
    if (i + 1 < stack.size() && stack[i + 1].first == c) ++i;
    const la::LinearTerm& lt = get_linear_term(c);
    if (lt.op_ != la::LinearTerm::EQ || lt.eq_.empty() || get_equation(c)) continue;
    mixed.push_back(c);
    for (const la::Equation::VarCoeff& vc : lt.eq_.coeffs()) *has_int = *has_int || is_int_var(vc.var);
  }
  return mixed;
}

bool Solver::check_mixed_equalities(bool system_changed, MixedElimination* done)
{
  bool has_int = false;
  std::vector<int> mixed = mixed_equations(&has_int);
  // Only reals: no combination leaves integers alone.
  // Once implied equations are on, the lemma of a row left over integers
  // is asked for at every check until it is given.
  if (!has_int || (!system_changed && !implied_equations_ && mixed == mixed_checked_)) return true;
  mixed_checked_.clear();
  MixedElimination elim;
  if (done)
    std::swap(elim, *done);
  else
    eliminate_mixed_reals(mixed, &elim);
  mixed_pivots_.swap(elim.pivots);
  mixed_pivot_vars_.swap(elim.vars);
  mixed_pivot_sources_.swap(elim.sources);
  for (auto& [row, sources] : elim.int_rows) {
    if (implied_equations_) note_mixed_lemma(row, sources);
    // The proofs have no step for the real combination: with them the
    // split of branch_and_bound (or the lemma) settles such an equation.
    if (proofs_enabled_) continue;
    // Over integers alone: integral coefficients, then dioph_'s
    // substitutions and the gcd; a fractional constant has no solution.
    QNumber l(1l);
    for (const la::Equation::VarCoeff& vc : row.coeffs())
      if (!vc.coeff.is_integer()) l = zolv::lcm(l, vc.coeff.get_den());
    if (l != 1) row.mult(l);
    Equation dst;
    std::vector<int> ids;
    dioph_.apply_substitution(row, &dst, &ids, nullptr, nullptr);
    expand_implied(&ids);
    bool has_vars = false;
    for (const la::Equation::VarCoeff& vc : dst.coeffs()) has_vars = has_vars || sgn(vc.coeff) != 0;
    const QNumber* k = dst.get_constant();
    if (k && (has_vars ? !k->is_integer() : sgn(*k) != 0)) {
      sources.insert(sources.end(), ids.begin(), ids.end());
      std::sort(sources.begin(), sources.end());
      sources.erase(std::unique(sources.begin(), sources.end()), sources.end());
      conflict_ = std::move(sources);
      conflict_coeffs_.clear();
      ++num_equational_conflicts_;
      log(4) << "equations over reals leave an integer equation without solution: " << dst << endlog;
      return false;
    }
  }
  mixed_checked_ = std::move(mixed);
  return true;
}

lbool Solver::check_substitute_equalities(const hsh::HashSet<TheoryLit>& split_atoms, bool allow_internal_bb)
{
  if (model_state_ != 0) return l_True;
  substitution_round_ok_ = false;
  substitution_checked_.clear();
  if (!eliminating()) return run_internal_bb(split_atoms, allow_internal_bb);
  std::vector<int> ids;
  std::vector<QNumber> coeffs;
  QNumber g;
  std::vector<int> derived;
  const auto& stack = la_solver_->constraint_stack_;
  auto conflict_found = [&]() {
    // A tightening false by itself is its own proof.
    if (proofs_enabled_) set_conflict_proof(false_tightening_proof());
    ++num_eq_elim_conflicts_;
    log(4) << "conflict found while substituting equalities" << endlog;
    return l_False;
  };
  for (std::size_t i = 0; i < stack.size(); ++i) {
    int c = stack[i].first;
    int p = static_cast<int>(i);
    if (i + 1 < stack.size() && stack[i + 1].first == c) ++i;
    if (!split_atoms.empty() && split_atoms.find(mapper_->constraint_to_lit(c)) != split_atoms.end()) {
      log(4) << "ignoring constraint: " << c << " (linear: " << get_linear_term(c) << ")" << endlog;
      continue;
    }
    if (substitution_cursor_ < p) {
      substitution_cursor_ = static_cast<int>(i);
      tightening_cache_.erase(c);
      const la::LinearTerm lt = get_linear_term(c);
      Equation* e = lt.op_ != la::LinearTerm::EQ ? get_equation(c) : nullptr;
      if (!e) continue;
      Equation dst;
      coeffs.clear();
      bool changed = dioph_.apply_substitution(*e, &dst, &ids, proofs_enabled_ ? &g : nullptr,
                                               proofs_enabled_ ? &coeffs : nullptr);
      if (!changed) continue;
      expand_implied(&ids);
      if (proofs_enabled_) {
        // The proof sums the constraint itself with multiplier 1, so the
        // equation's scaling moves into the multipliers and the divisor. A
        // strict bound rounded inside the equation has no such proof: it
        // is left as it is.
        QNumber scale = equation_scale(c);
        if (sgn(scale) <= 0) continue;
        // The multipliers of the equations used apply to their constraints.
        bool scaled = true;
        for (std::size_t j = 0; j < coeffs.size() && scaled; ++j) {
          QNumber sj = equation_scale(ids[j]);
          scaled = sgn(sj) > 0;
          coeffs[j] = coeffs[j] * sj / scale;
        }
        if (!scaled) continue;
        g /= scale;
        coeffs.push_back(QNumber(1l));
      }
      ids.push_back(c);
      log(4) << "substitution: " << *e << " --> " << dst << endlog;
      la::LinearTerm t;
      // The hyperplane of a strict bound is already the integer one.
      t.op_ = lt.op_ == la::LinearTerm::LT ? la::LinearTerm::LE
                                           : (lt.op_ == la::LinearTerm::GT ? la::LinearTerm::GE : lt.op_);
      for (const la::Equation::VarCoeff& vc : dst.coeffs())
        if (sgn(vc.coeff) != 0) t.eq_.add_var(vc.coeff, vc.var);
      QNumber k = dst.get_constant() ? -*dst.get_constant() : QNumber();
      QNumber fk = k.floor();
      if (t.op_ == la::LinearTerm::GE && !k.is_integer()) fk += 1l;
      t.constant_ = fk;
      if (t.is_false()) {
        conflict_ = ids;
        derived_sources_[0] = ids;
        if (proofs_enabled_) tightening_data_[0] = {g, coeffs};
        tightening_cache_[c] = 0;
        return conflict_found();
      }
      int n = reusable_tightening(c, t, derived);
      if (n < 0) {
        n = mapper_->next_constraint_id_++;
        linear_terms_[n] = t;
        tightenings_of_[c].push_back(n);
        tightening_source_[n] = c;
      }
      derived_sources_[n] = ids;
      if (proofs_enabled_) tightening_data_[n] = {g, coeffs};
      if (!t.is_true()) {
        constraint_mapper_->tell_constraint(la_solver_, n, linear_terms_[n], true);
        la_solver_->set_constraint_never_deducible(n, true);
        derived.push_back(n);
      }
      tightening_cache_[c] = n;
      substitution_checked_.insert(c);
    } else {
      auto it = tightening_cache_.find(c);
      if (it == tightening_cache_.end()) continue;
      int m = it->second;
      if (m > 0) {
        log(4) << "substitution found in cache: " << get_linear_term(c) << " --> " << get_linear_term(m) << endlog;
        if (!get_linear_term(m).is_true()) {
          constraint_mapper_->tell_constraint(la_solver_, m, get_linear_term(m), true);
          la_solver_->set_constraint_never_deducible(m, true);
          derived.push_back(m);
        }
        substitution_checked_.insert(c);
      } else if (m == 0) {
        conflict_ = derived_sources_[0];
        return conflict_found();
      }
    }
  }
  lbool result = l_Undef;
  std::size_t pushes = 0;
  // A stopped check must not leave the tightened constraints asserted.
  struct PopGuard {
    la::Solver* s;
    std::size_t& n;
    ~PopGuard()
    {
      for (std::size_t i = 0; i < n; ++i) s->pop_constraint();
    }
  } guard{la_solver_, pushes};
  for (int n : derived) {
    ++pushes;
    // Most tightenings leave every row within its bounds: a round of the
    // main search can carry a hundred of them.
    bool ok = la_solver_->push_constraint(n) && (la_solver_->check_without_pivots(false) || la_solver_->check(false));
    if (ok) continue;
    ++num_eq_elim_conflicts_;
    std::vector<int> simplex_conflict;
    simplex_conflict.swap(la_solver_->conflict_);
    if (proofs_enabled_) set_conflict_proof(get_tightening_proof(la_solver_->get_conflict_proof()));
    conflict_.clear();
    for (int q : simplex_conflict) {
      auto d = derived_sources_.find(q);
      if (d != derived_sources_.end())
        conflict_.insert(conflict_.end(), d->second.begin(), d->second.end());
      else
        conflict_.push_back(q);
    }
    result = l_False;
    break;
  }
  if (result == l_Undef) {
    substitution_round_ok_ = true;
    result = run_internal_bb(split_atoms, allow_internal_bb);
  }
  return result;
}

lbool Solver::run_internal_bb(const hsh::HashSet<TheoryLit>& split_atoms, bool allow)
{
  if (!allow || !config_->laz_internal_branch_and_bound) return l_Undef;
  // With proofs a limit of 0 leaves every split to the main search: there
  // the private search steps lattice points one at a time, and without a
  // limit walks far-apart ones for good.
  if (proofs_enabled_ && config_->laz_internal_branch_and_bound_limit == 0) return l_Undef;
  int r = internal_bb(split_atoms, internal_bb_limit());
  // The second search costs as much as the first: it runs after 16, 32, 64,
  // ... searches in a row that found nothing.
  const unsigned misses = bb_timeouts_in_a_row_ + 1;
  if (r == 0 && proofs_enabled_ && implied_equations_ && misses >= 16 && (misses & (misses - 1)) == 0)
    r = internal_bb_model_only(split_atoms);
  bb_timeouts_in_a_row_ = r == 0 ? bb_timeouts_in_a_row_ + 1 : 0;
  if (r > 0) {
    model_state_ = 3;
    bb_model_kept_ = true;
    // The private model was found over these substitutions; the delayed
    // constraints popped after the check may take equations out.
    dioph_.build_model();
    dioph_model_taken_ = true;
    // The last values were cleared with the search's records: without these
    // the pairs compared before the next abstract model would see the
    // one-sided variables at nothing.
    compute_abstract_redundancy_values();
    return l_True;
  }
  if (r < 0) {
    ++num_internal_bb_conflicts_;
    return l_False;
  }
  return l_Undef;
}

int Solver::internal_bb_model_only(const hsh::HashSet<TheoryLit>& split_atoms)
{
  // Without proofs the private search reads the constraints through the
  // substitutions and the mixed pivots, where lattice points the splits
  // would walk to one by one lie one step apart. A model needs no proof:
  // that search runs with proofs off, and only a model it finds is taken.
  proofs_enabled_ = false;
  int r = 0;
  try {
    r = internal_bb(split_atoms, internal_bb_limit());
  } catch (...) {
    proofs_enabled_ = true;
    throw;
  }
  proofs_enabled_ = true;
  if (r > 0) return r;
  // Its conflict has no proof: the search goes on by the splits.
  conflict_.clear();
  conflict_coeffs_.clear();
  return 0;
}

// ---------------------------------------------------------------------------
// Models

void Solver::build_model(const std::vector<la::Equation>& eqs, bool provisional)
{
  if (model_state_ == 0) throw Exception("unexpected call to laz::Solver::build_model()");
  // The integer variables keep the integral values the check found: the
  // rational model moves values by infinitesimal steps to place the
  // disequalities and keep the model equations apart.
  auto held_in = [&](la::Solver* s, int limit) {
    return [this, s, limit](int v) {
      if (limit >= 0 && v >= limit) return false;
      if (!is_int_var(v) && !dioph_.is_artificial_var(v)) return false;
      const la::DNumber d = s->value(v);
      return sgn(d.k()) == 0 && d.q().is_integer();
    };
  };
  if (model_state_ == 2) {
    la_solver_->build_model(eqs, held_in(la_solver_, -1), provisional);
    return;
  }
  // States 1 and 3 keep the substitutions their check took.
  if (!dioph_model_taken_) dioph_.build_model();
  // The equations are over the interface's variables, and were found
  // non-zero in the abstract model; the simplex that builds the model must
  // see them with the values that model gave: eliminated variables by
  // their substitutions, and in state 3 what the private simplex does not
  // know at 0.
  const bool private_model = model_state_ == 3;
  auto own = [&](int v) { return !private_model || (v < bb_var_limit_ && bb_simplex_->knows_var(v)); };
  // The one-sided variables are not in the private simplex: the equations
  // see them at the values theory combination compared.
  if (private_model) compute_abstract_redundancy_values();
  auto fixed = [&](int v) -> const QNumber* {
    if (!private_model) return nullptr;
    auto rv = redundancy_values_.find(v);
    return rv == redundancy_values_.end() ? nullptr : &rv->second;
  };
  std::vector<la::Equation> model_eqs;
  model_eqs.reserve(eqs.size());
  for (const la::Equation& q : eqs) {
    la::Equation r;
    QNumber k = q.get_constant() ? *q.get_constant() : QNumber();
    for (const la::Equation::VarCoeff& c : q.coeffs()) {
      Equation e;
      if (const QNumber* fv = fixed(c.var)) {
        k -= c.coeff * *fv;
      } else if (!(private_model && own(c.var)) && dioph_.get_model_value(c.var, &e)) {
        if (const QNumber* ek = e.get_constant()) k -= c.coeff * *ek;
        for (const la::Equation::VarCoeff& d : e.coeffs())
          if (const QNumber* fv = fixed(d.var))
            k -= c.coeff * d.coeff * *fv;
          else if (own(d.var))
            r.add_var(c.coeff * d.coeff, d.var);
      } else if (own(c.var)) {
        r.add_var(c.coeff, c.var);
      }
    }
    // Nothing left to move: the equation holds or fails as it stands.
    if (r.empty() && sgn(k) != 0) continue;
    if (sgn(k) != 0) r.add_const(k);
    model_eqs.push_back(std::move(r));
  }
  if (!private_model) {
    la_solver_->build_model(model_eqs, held_in(la_solver_, -1), provisional);
    return;
  }
  bb_simplex_->build_model(model_eqs, held_in(bb_simplex_, bb_var_limit_), provisional);
  compute_redundancy_values([&](int w, DNumber* d) {
    QNumber q;
    if (!bb_model_value(w, &q)) return false;
    *d = DNumber(q, QNumber());
    return true;
  });
  // The records stay for the next build of the same private model (a
  // repeated check keeps it); the next search replaces them.
}

namespace {

// The largest integer not above d, for an infinitesimal positive delta.
QNumber delta_floor(const DNumber& d)
{
  QNumber f = d.q().floor();
  if (d.q().is_integer() && sgn(d.k()) < 0) f -= 1l;
  return f;
}

}  // namespace

void Solver::compute_redundancy_values(const std::function<bool(int, DNumber*)>& value_of)
{
  // One-sided variables, the latest first: a variable recorded later may
  // occur in the constraints of an earlier one, never the other way round.
  redundancy_values_.clear();
  // A variable the simplex does not hold may have been substituted away
  // (an equation solved for it): it counts at its substitution's value, as
  // the model gives it, not at 0.
  auto known = [&](int v, DNumber* w) {
    auto rv = redundancy_values_.find(v);
    if (rv != redundancy_values_.end()) {
      *w = DNumber(rv->second, QNumber());
      return true;
    }
    return value_of(v, w);
  };
  auto value = [&](int v, DNumber* w) {
    if (known(v, w)) return true;
    Equation sub;
    if (!dioph_.get_model_value(v, &sub)) return false;
    *w = DNumber(sub.get_constant() ? *sub.get_constant() : QNumber(), QNumber());
    for (const la::Equation::VarCoeff& c : sub.coeffs()) {
      DNumber u;
      if (known(c.var, &u)) *w += u * c.coeff;
    }
    return true;
  };
  for (std::size_t i = redundancy_records_.size(); i-- > 0;) {
    const auto& [s, cs] = redundancy_records_[i];
    int x = s < 0 ? -s : s;
    QNumber value_x;
    bool first = true;
    for (int c : cs) {
      const la::LinearTerm& lt = get_linear_term(c);
      DNumber acc(-lt.constant_, QNumber());
      for (const la::Equation::VarCoeff& e : lt.eq_.coeffs()) {
        if (e.var == x) continue;
        DNumber w;
        if (value(e.var, &w)) acc += w * e.coeff;
      }
      if (lt.op_ == la::LinearTerm::GE) acc = DNumber() - acc;
      QNumber m = lt.eq_.get_coeff(x).abs();
      QNumber cand = s > 0 ? delta_floor(acc * (-m.inv())) : delta_floor(acc * m.inv()) + 1l;
      if (first || (s > 0 ? cand < value_x : value_x < cand)) value_x = cand;
      first = false;
    }
    redundancy_values_[x] = value_x;
  }
}

void Solver::compute_abstract_redundancy_values()
{
  compute_redundancy_values([&](int w, DNumber* d) {
    return w < bb_var_limit_ && bb_simplex_->knows_var(w) && bb_simplex_->get_abstract_value(w, d);
  });
}

bool Solver::bb_model_value(int var, QNumber* value) const
{
  // Ids from bb_var_limit_ up were private slacks, handed out again since.
  if (!bb_simplex_ || var >= bb_var_limit_ || !bb_simplex_->knows_var(var)) return false;
  return bb_simplex_->get_value(var, value);
}

bool Solver::get_model_value(int var, QNumber* value)
{
  if (model_state_ == 0) throw Exception("unexpected call to laz::Solver::get_model_value()");
  QNumber v;
  bool found = false;
  Equation e;
  if (model_state_ == 3) {
    // The private simplex holds every variable it kept, substituted ones
    // with their substitutions' values; the others come from the
    // substitutions, the one-sided values, or are free.
    auto rv = redundancy_values_.find(var);
    if (rv != redundancy_values_.end()) {
      *value = rv->second;
      return true;
    }
    if (bb_model_value(var, &v)) {
      found = true;
    } else if (dioph_.get_model_value(var, &e)) {
      if (const QNumber* k = e.get_constant()) v = *k;
      for (const la::Equation::VarCoeff& c : e.coeffs()) {
        QNumber w;
        auto cv = redundancy_values_.find(c.var);
        if (cv != redundancy_values_.end())
          v += c.coeff * cv->second;
        else if (bb_model_value(c.var, &w))
          v += c.coeff * w;
      }
      found = true;
    } else if (la_solver_->tableau().is_basic(var) || la_solver_->tableau().is_eliminated(var) ||
               la_solver_->tableau().basics_of_begin(var) != la_solver_->tableau().basics_of_end(var)) {
      v = QNumber();
      found = true;
    }
  } else if (model_state_ == 1 && dioph_.get_model_value(var, &e)) {
    if (const QNumber* k = e.get_constant()) v = *k;
    for (const la::Equation::VarCoeff& c : e.coeffs()) {
      QNumber w;
      if (la_solver_->get_value(c.var, &w)) v += c.coeff * w;
    }
    found = true;
  } else {
    found = la_solver_->get_value(var, &v);
  }
  if (!found) return false;
  // Checked in every state, and before anything is written: the model
  // equations of theory combination may move values off the integers.
  if (!v.is_integer() && is_int_var(var)) throw Exception("non-integer model value");
  *value = v;
  return true;
}

bool IntVarTest::operator()(int v) const
{
  if (substitutions_apply && dioph->has_substitution(v)) return false;
  if (dioph->is_artificial_var(v)) return true;
  const Term* t = mapper->term(v);
  return t && t->get_symbol()->get_output_type() == mgr->get_int_type();
}

void Solver::build_abstract_model(const hsh::HashSet<const Term*>& interface_terms, bool allow_mutation)
{
  if (model_state_ == 0) throw Exception("unexpected call to laz::Solver::build_abstract_model()");
  if (model_state_ != 2 && !dioph_model_taken_) dioph_.build_model();
  for (const Term* t : interface_terms) {
    int v = mapper_->variable(t, true);
    if (!v) continue;
    Equation e;
    if (model_state_ != 2 && dioph_.has_substitution(v) && dioph_.get_model_value(v, &e)) {
      la_solver_->interface_vars_.erase(v);
      for (const la::Equation::VarCoeff& c : e.coeffs()) la_solver_->interface_vars_.insert(c.var);
    } else {
      la_solver_->interface_vars_.insert(v);
    }
  }
  la_solver_->clear_abstract_value_cache();
  la::Solver* target = model_state_ == 3 ? bb_simplex_ : la_solver_;
  // In state 1 the values of substituted variables come from their
  // substitutions, whose tightened constraints are no longer asserted: a
  // move could break them unseen.
  bool substituted = model_state_ == 1 && dioph_.size() != 0;
  if (allow_mutation && !substituted && target->interface_vars_.size() != 0 && target->model_mutation_enabled_)
    target->do_model_mutation(IntVarTest{mgr_, mapper_, &dioph_, model_state_ != 2});
  // Theory combination compares the one-sided variables too: they take
  // here the values the concrete model will give them, from the private
  // values as the mutation left them (values taken before it would hold
  // two terms apart that the model then makes equal), or an equality they
  // meet would go unseen.
  if (model_state_ == 3) compute_abstract_redundancy_values();
}

bool Solver::get_abstract_model_value(int var, DNumber* value)
{
  if (model_state_ == 2) return la_solver_->get_abstract_value(var, value);
  la::Solver* source = model_state_ == 3 ? bb_simplex_ : la_solver_;
  // In state 3 a variable the private simplex kept has its value there
  // (a substituted one meets its substitution's equation).
  if (model_state_ == 3) {
    auto rv = redundancy_values_.find(var);
    if (rv != redundancy_values_.end()) {
      *value = DNumber(rv->second, QNumber());
      return true;
    }
  }
  bool private_var = model_state_ == 3 && var < bb_var_limit_ && source->knows_var(var);
  Equation e;
  if (private_var || !dioph_.get_model_value(var, &e)) {
    if (model_state_ == 3 && !private_var) {
      // As in the concrete model: 0 for what only the main simplex knows.
      const la::Tableau& t = la_solver_->tableau();
      if (!(t.is_basic(var) || t.is_eliminated(var) || t.basics_of_begin(var) != t.basics_of_end(var))) return false;
      *value = DNumber();
      return true;
    }
    return source->get_abstract_value(var, value);
  }
  const QNumber* k = e.get_constant();
  DNumber v(k ? *k : QNumber(), QNumber());
  for (const la::Equation::VarCoeff& c : e.coeffs()) {
    DNumber w;
    auto rv = model_state_ == 3 ? redundancy_values_.find(c.var) : redundancy_values_.end();
    if (rv != redundancy_values_.end())
      v += DNumber(rv->second * c.coeff, QNumber());
    else if ((model_state_ != 3 || (c.var < bb_var_limit_ && source->knows_var(c.var))) &&
             source->get_abstract_value(c.var, &w))
      v += w * c.coeff;
  }
  *value = v;
  return true;
}

std::vector<int> Solver::unplaced_disequalities()
{
  std::vector<int> out;
  if (model_state_ == 0 || la_solver_->asserted_diseqs_.empty()) return out;
  auto met = [](la::Solver* s, int d, const la::DNumber& v) { return la::cmp(v, s->constraint(d)->bound, true) == 0; };
  if (model_state_ == 3) {
    // The private simplex builds the model from its own (simplified)
    // constraints: one of its disequalities met exactly names no atom, so
    // every disequality of the main simplex is a candidate, the ones met in
    // its own values first.
    bool any = false;
    for (int d : bb_simplex_->asserted_diseqs_) {
      la::DNumber v;
      int x = bb_simplex_->constraint(d)->var;
      if (bb_simplex_->get_abstract_value(x, &v) && met(bb_simplex_, d, v)) any = true;
    }
    if (!any) return out;
    for (int pass = 0; pass < 2; ++pass)
      for (int d : la_solver_->asserted_diseqs_) {
        la::DNumber v;
        bool m = la_solver_->get_abstract_value(la_solver_->constraint(d)->var, &v) && met(la_solver_, d, v);
        if (m == (pass == 0)) out.push_back(d);
      }
    return out;
  }
  for (int d : la_solver_->asserted_diseqs_) {
    la::DNumber v;
    if (!get_abstract_model_value(la_solver_->constraint(d)->var, &v)) v = la::DNumber();
    if (met(la_solver_, d, v)) out.push_back(d);
  }
  return out;
}

bool Solver::equal_in_model(int a, int b)
{
  // Without an abstract value the concrete model gives 0 (see
  // LaSolverInterface::get_model_value): theory combination must compare
  // that value, or two such arguments end equal unseen.
  DNumber x, y;
  if (!get_abstract_model_value(a, &x)) x = DNumber();
  if (!get_abstract_model_value(b, &y)) y = DNumber();
  return la::cmp(x, y, true) == 0;
}

}  // namespace zolv::laz
