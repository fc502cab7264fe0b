// The integer layer's own search: cuts from proofs (the tight integer
// constraints of a vertex, solved as a Diophantine system; an infeasible
// one gives a cut to split on), proofs rewritten over tightened
// constraints, and a bounded depth-first branch and bound with conflict
// sets and backjumping on a private copy of the simplex.
#include <algorithm>
#include <functional>
#include <typeinfo>

#include "zolv/terms/term.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/itpclassifier.h"
#include "zolv/theory/la/lazsolver.h"
#include "zolv/utils/exception.h"

namespace zolv::laz {

using la::DNumber;
using la::LinearTerm;
using la::sgn;

namespace {

bool integral(const DNumber& v) { return sgn(v.k()) == 0 && v.q().is_integer(); }

// Walks a simplex's constraint stack once per constraint (an equality
// occupies two consecutive entries).
template <class F>
void for_each_stacked(const la::Solver* s, F f)
{
  int last = 0;
  bool have_last = false;
  for (auto it = s->constraint_stack_begin(); it != s->constraint_stack_end(); ++it) {
    int c = (*it).first;
    if (have_last && c == last) {
      have_last = false;
      continue;
    }
    last = c;
    have_last = true;
    f(c);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Equation hash and branching scores

std::size_t Solver::Equation_hash_eq::operator()(const Equation& e) const
{
  const QNumber* k = e.get_constant();
  std::uint64_t h = k ? k->hash() : QNumber().hash();
  for (const la::Equation::VarCoeff& c : e.coeffs())
    h ^= h * 64 + h / 4 + static_cast<std::uint64_t>(static_cast<std::int64_t>(c.var)) + c.coeff.hash();
  return static_cast<std::size_t>(h);
}

bool Solver::Equation_hash_eq::operator()(const Equation& a, const Equation& b) const
{
  if (a.size() != b.size()) return false;
  const QNumber* ka = a.get_constant();
  const QNumber* kb = b.get_constant();
  if (!((ka ? *ka : QNumber()) == (kb ? *kb : QNumber()))) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a.coeffs()[i].var != b.coeffs()[i].var || !(a.coeffs()[i].coeff == b.coeffs()[i].coeff)) return false;
  return true;
}

double Solver::BBVarScore::operator()() const
{
  double a = samples1 ? -static_cast<double>(violated_sum1) / static_cast<double>(samples1) : 0;
  double b = samples2 ? -static_cast<double>(violated_sum2) / static_cast<double>(samples2) : 0;
  if (samples1 && samples2) return std::max(a, b);
  return samples1 ? a : b;
}

// ---------------------------------------------------------------------------
// Cuts from proofs

void Solver::identify_defining_constraints(la::Solver* simplex)
{
  defining_system_.reset();
  defining_constraints_.clear();
  cut_alpha_ = QNumber();
  long count = 0;
  for_each_stacked(simplex, [&](int d) {
    Equation* e = get_equation(d);
    if (!e || bb_constraints_.find(d) != bb_constraints_.end()) return;
    if (extended_bb_constraints_.find(d) == extended_bb_constraints_.end()) {
      ++count;
      for (const la::Equation::VarCoeff& c : e->coeffs()) {
        QNumber a = c.coeff.abs();
        if (cut_alpha_ < a) cut_alpha_ = a;
      }
    }
    if (eval_to_zero(simplex, *e)) {
      defining_constraints_[d] = e;
      log(4) << "found defining constraint: " << d << ", eq: " << *e << endlog;
    }
  });
  cut_max_coeff_ = cut_alpha_;
  cut_alpha_ *= QNumber(100 * count);
  log(4) << "alpha = " << cut_alpha_ << " (on " << count << " constraints)" << endlog;
}

bool Solver::defining_constraints_infeasible()
{
  for (auto& [d, e] : defining_constraints_)
    if (!defining_system_.add_equation(d, *e)) return false;
  return !defining_system_.check();
}

bool Solver::good_unsat_proof()
{
  unsat_proof_ids_.clear();
  std::vector<QNumber> mult;
  defining_system_.get_unsat_proof(&unsat_proof_ids_, &mult);
  log(4) << "defining constraints infeasible, conflict of size " << unsat_proof_ids_.size() << endlog;
  if (unsat_proof_ids_.empty()) return false;
  cut_eq_ = *defining_constraints_[unsat_proof_ids_[0]];
  cut_eq_.mult(mult[0]);
  for (std::size_t i = 1; i < unsat_proof_ids_.size(); ++i)
    cut_eq_.comb_with(*defining_constraints_[unsat_proof_ids_[i]], mult[i]);
  log(4) << "def_unsat_proof: " << cut_eq_ << endlog;
  cut_gcd_ = QNumber();
  for (const la::Equation::VarCoeff& c : cut_eq_.coeffs())
    cut_gcd_ = sgn(cut_gcd_) == 0 ? c.coeff.abs() : zolv::gcd(cut_gcd_, c.coeff);
  QNumber t = cut_gcd_ * cut_alpha_;
  log(4) << "threshold: " << t << endlog;
  // A combination that cancels every variable is an empty cut: nothing to
  // split on.
  if (cut_eq_.empty()) return false;
  for (const la::Equation::VarCoeff& c : cut_eq_.coeffs())
    if (t < c.coeff.abs()) return false;
  // A cut whose coefficients outgrow every asserted constraint's is a
  // denser and larger row than any it came from: on unbounded problems
  // such cuts keep coming and drown the search. Only cuts no larger than
  // the constraints are split on.
  QNumber m = cut_gcd_ * cut_max_coeff_;
  for (const la::Equation::VarCoeff& c : cut_eq_.coeffs())
    if (m < c.coeff.abs()) {
      log(4) << "cut larger than the constraints: " << m << endlog;
      return false;
    }
  return true;
}

bool Solver::cut_in_box(la::Solver* simplex) const
{
  for (const la::Equation::VarCoeff& c : cut_eq_.coeffs()) {
    DNumber lo, hi;
    if (simplex->get_lower_bound(c.var, &lo)->is_inf() || simplex->get_upper_bound(c.var, &hi)->is_inf()) return false;
  }
  return true;
}

bool Solver::cut_met_again()
{
  Equation cut(cut_eq_);
  cut.mult(cut_gcd_.inv());
  return ++lemma_seen_cuts_[cut] >= 3;
}

const Term* Solver::sum_term(const la::Equation& e, bool start_with_zero)
{
  const Term* s = start_with_zero ? get_term(QNumber()) : nullptr;
  for (const la::Equation::VarCoeff& c : e.coeffs()) {
    const Term* p = mgr_->make_times(get_term(c.coeff), mapper_->term(c.var));
    s = s ? mgr_->make_plus(s, p) : p;
  }
  return s;
}

bool Solver::compatible_unsat_proof(itp::GroupClassifier* classifier)
{
  if (!classifier) return true;
  return !classifier->get_compatible_groups(sum_term(cut_eq_, false), false).empty();
}

void Solver::build_branch_and_bound_clause_from_unsat_proof()
{
  log(4) << "building B&B clause from unsat proof: " << cut_eq_ << endlog;
  Equation e(cut_eq_);
  e.mult(cut_gcd_.inv());
  const Term* s = sum_term(e, false);
  const QNumber* c = e.get_constant();
  QNumber k = c ? (-*c).floor() : QNumber();
  bb_clause_.clear();
  bb_clause_.push_back(mgr_->make_leq(s, get_term(k)));
  bb_clause_.push_back(mgr_->make_leq(get_term(k + 1l), s));
  log(4) << "B&B clause is: " << bb_clause_[0]->to_shallow_str() << " | " << bb_clause_[1]->to_shallow_str()
         << endlog;
  bb_clause_extended_ = true;
  mark_extended_bb_constraint(bb_clause_[0]);
  mark_extended_bb_constraint(bb_clause_[1]);
}

void Solver::build_branch_and_bound_clause_from_defining_constraint()
{
  log(4) << "building extended B&B clause from defining constraint" << endlog;
  std::vector<int> ids;
  for (auto& [d, e] : defining_constraints_)
    if (get_linear_term(d).op_ != LinearTerm::EQ) ids.push_back(d);
  if (ids.empty()) {
    // Every tight constraint is an equality: nothing to tighten, so split
    // on a variable instead.
    build_branch_and_bound_clause_from_var();
    return;
  }
  std::uint64_t r = next_random();
  int d = ids[static_cast<std::uint32_t>(r >> 16) % static_cast<std::uint32_t>(ids.size())];
  const LinearTerm l = get_linear_term(d);
  const Term* s = sum_term(l.eq_, true);
  QNumber k = l.constant_;
  int op = l.op_;
  if (op == LinearTerm::LT) {
    k -= 1l;
    op = LinearTerm::LE;
  } else if (op == LinearTerm::GT) {
    k += 1l;
    op = LinearTerm::GE;
  }
  TheoryLit lit = mapper_->constraint_to_lit(d);
  const Term* not_lit = lit.is_negated() ? lit.atom() : mgr_->make_not(lit.atom());
  bb_clause_.clear();
  bb_clause_.push_back(not_lit);
  bb_clause_.push_back(mgr_->make_equal(s, get_term(k)));
  bb_clause_.push_back(op == LinearTerm::LE ? mgr_->make_leq(s, get_term(k - 1l)) : mgr_->make_leq(get_term(k + 1l), s));
  log(4) << "B&B clause is: " << bb_clause_[0]->to_shallow_str() << " | " << bb_clause_[1]->to_shallow_str() << " | "
         << bb_clause_[2]->to_shallow_str() << endlog;
  bb_clause_extended_ = true;
  mark_extended_bb_constraint(bb_clause_[1]);
  mark_extended_bb_constraint(bb_clause_[2]);
  violated_vars_.clear();
}

proof::Proof* Solver::get_tightening_proof(proof::Proof* p)
{
  tightening_proof_memo_.clear();
  const int saved_var = mapper_->next_var_id_;
  auto image = [&](proof::Proof* n) -> proof::Proof* {
    auto it = tightening_proof_memo_.find(n);
    return it == tightening_proof_memo_.end() ? nullptr : it->second;
  };
  std::vector<proof::Proof*> stack{p};
  try {
    while (!stack.empty()) {
      proof::Proof* n = stack.back();
      if (image(n)) {
        stack.pop_back();
        continue;
      }
      if (auto* comb = dynamic_cast<la::LaComb*>(n)) {
        proof::Proof *i1 = image(comb->proof1_), *i2 = image(comb->proof2_);
        if (!i1) stack.push_back(comb->proof1_);
        if (!i2) stack.push_back(comb->proof2_);
        if (!i1 || !i2) continue;
        stack.pop_back();
        i1->incr_ref();
        i2->incr_ref();
        tightening_proof_memo_[n] =
            new la::LaComb(comb->coeff1_ ? new QNumber(*comb->coeff1_) : nullptr, i1,
                           comb->coeff2_ ? new QNumber(*comb->coeff2_) : nullptr, i2, 0, 0, 0);
      } else if (auto* neq = dynamic_cast<la::LaNeq*>(n)) {
        proof::Proof *i1 = image(neq->proof1_), *i2 = image(neq->proof2_);
        if (!i1) stack.push_back(neq->proof1_);
        if (!i2) stack.push_back(neq->proof2_);
        if (!i1 || !i2) continue;
        stack.pop_back();
        i1->incr_ref();
        i2->incr_ref();
        auto* m = new la::LaNeq();
        m->constraint_ = neq->constraint_;
        m->proof1_ = i1;
        m->proof2_ = i2;
        tightening_proof_memo_[n] = m;
      } else if (auto* hyp = dynamic_cast<la::LaHyp*>(n)) {
        stack.pop_back();
        auto d = derived_sources_.find(hyp->constraint_);
        if (d != derived_sources_.end()) {
          auto* t = new LaZTighteningProof();
          t->sources = d->second;
          auto td = tightening_data_.find(hyp->constraint_);
          if (td != tightening_data_.end()) {
            t->divisor = td->second.first;
            t->multipliers = td->second.second;
          }
          t->fresh_var = mapper_->next_var_id_++;
          tightening_proof_memo_[n] = t;
        } else {
          // The memo holds one reference of its own, dropped below.
          n->incr_ref();
          tightening_proof_memo_[n] = n;
        }
      } else {
        Exception e("Unrecognized proof rule: ");
        e << typeid(*n).name();
        throw e;
      }
    }
  } catch (...) {
    for (auto& [k, v] : tightening_proof_memo_) la::release_proof(v);
    tightening_proof_memo_.clear();
    if (mapper_->next_var_id_ > saved_var) mapper_->free_vars_upto(saved_var);
    la::release_proof(p);
    throw;
  }
  if (mapper_->next_var_id_ > saved_var) mapper_->free_vars_upto(saved_var);
  proof::Proof* result = image(p);
  result->incr_ref();
  for (auto& [k, v] : tightening_proof_memo_) la::release_proof(v);
  tightening_proof_memo_.clear();
  la::release_proof(p);
  return result;
}

// ---------------------------------------------------------------------------
// Internal branch and bound

unsigned Solver::internal_bb_limit() const
{
  int l = config_->laz_internal_branch_and_bound_limit;
  // Without a limit the search must still give up now and then until the
  // implied equations are in: in a box it ends, but only after walking
  // every strip that those equations would close at once.
  if (l == 0 && !implied_equations_) l = 1;
  if (l != 1) return static_cast<unsigned>(std::max(0, l));
  std::size_t n = constraint_mapper_->get_all_vars().size();
  std::size_t b = std::min<std::size_t>(1000, std::max<std::size_t>(100, n));
  // A search that ran out of branches again and again is not closing in:
  // the splits of the main search take over sooner, each with half the
  // branches of the one before, and every eighth has them all again.
  unsigned t = bb_timeouts_in_a_row_;
  unsigned k = t < 8 || t % 8 == 0 ? 0 : std::min(t - 7, 4u);
  return static_cast<unsigned>(std::max<std::size_t>(10, b >> k));
}

bool Solver::is_integer_constraint(int c)
{
  TheoryLit l = mapper_->constraint_to_lit(c);
  const DataType* integer = mgr_->get_int_type();
  if (l != tlit_Undef) {
    const Term* a = l.atom();
    if (a->get_arity() == 2)
      return a->get_child(0)->get_symbol()->get_output_type() == integer &&
             a->get_child(1)->get_symbol()->get_output_type() == integer;
  }
  const LinearTerm& t = get_linear_term(c);
  if (!t.constant_.is_integer()) return false;
  for (const la::Equation::VarCoeff& vc : t.eq_.coeffs())
    if (!vc.coeff.is_integer() || !(is_int_var(vc.var) || dioph_.is_artificial_var(vc.var))) return false;
  return true;
}

bool Solver::internal_bb_init(const hsh::HashSet<TheoryLit>& split_atoms)
{
  delete bb_simplex_;
  delete bb_cmapper_;
  bb_simplex_ = nullptr;
  bb_cmapper_ = nullptr;
  redundancy_records_.clear();
  redundancy_values_.clear();
  bb_attached_proofs_.clear();
  bb_pushed_constraints_.clear();
  log(4) << "initializing internal Branch&Bound" << endlog;
  bb_cmapper_ = new la::ConstraintMapper(mapper_);
  bb_cmapper_->set_proof_logging(proofs_enabled_);
  bb_simplex_ = new la::Solver(proofs_enabled_, 0);
  bb_simplex_->deduction_level_ = 0;
  bb_simplex_->remove_unconstrained_ = false;
  bb_simplex_->termination_test_ = termination_test_;
  bb_simplex_->initialize();

  const bool use_tightened = !proofs_enabled_;
  auto tightened = [&](int c) {
    if (!use_tightened) return c;
    auto it = tightening_cache_.find(c);
    return it != tightening_cache_.end() && it->second > 0 ? it->second : c;
  };
  hsh::HashSet<int> redundant;
  auto is_redundant = [&](int c) { return redundant.find(c) != redundant.end(); };
  for_each_stacked(la_solver_, [&](int c) {
    if (!split_atoms.empty() && split_atoms.find(mapper_->constraint_to_lit(c)) != split_atoms.end()) {
      redundant.insert(c);
      return;
    }
    int cc = tightened(c);
    const LinearTerm& lt = get_linear_term(cc);
    if (lt.is_true()) {
      redundant.insert(cc);
      return;
    }
    if (eliminating() && !proofs_enabled_ && lt.op_ == LinearTerm::EQ &&
        is_integer_constraint(cc)) {
      log(4) << (cc == c ? "original " : "") << "constraint " << cc << ", (linear: " << lt << ")"
             << " redundant because EQ" << endlog;
      redundant.insert(cc);
    }
  });

  // One-sided variables: every remaining constraint over them is met by
  // moving them far enough in one direction, so those constraints go.
  std::size_t total_redundant = 0;
  for (bool found = true; found;) {
    found = false;
    for (int v : constraint_mapper_->get_all_vars()) {
      if (!proofs_enabled_ && dioph_.has_substitution(v)) continue;
      int dir = 0;
      bool one_sided = true;
      std::vector<int> collected;
      for_each_stacked(la_solver_, [&](int c) {
        if (!one_sided) return;
        int cc = tightened(c);
        if (is_redundant(cc)) return;
        const LinearTerm& lt = get_linear_term(cc);
        if (lt.op_ != LinearTerm::LE && lt.op_ != LinearTerm::GE) {
          one_sided = false;
          return;
        }
        const QNumber& a = lt.eq_.get_coeff(v);
        if (sgn(a) == 0) return;
        int s = sgn(a) > 0 ? 1 : -1;
        if (lt.op_ == LinearTerm::GE) s = -s;
        if (dir == 0)
          dir = s;
        else if (dir != s) {
          one_sided = false;
          return;
        }
        if (collected.empty() || collected.back() != cc) collected.push_back(cc);
      });
      if (!one_sided || collected.empty()) continue;
      found = true;
      total_redundant += collected.size();
      log(4) << "found " << collected.size() << " redundant constraints "
             << "because of var: " << v * dir << endlog;
      for (int c : collected) {
        log(4) << "   " << c << endlog;
        redundant.insert(c);
      }
      redundancy_records_.emplace_back(v * dir, collected);
    }
  }

  // An inequality over reals that the asserted equations define becomes,
  // with those reals replaced, an integer one when only integers are left,
  // and is tightened: the relaxation alone never sees that x < r - 3 and
  // x > r - 4 with r = i leave no integer x, and branching on unbounded
  // integers does not end. The pivots hold only while the equations they
  // came from are the asserted ones.
  bool use_pivots = !proofs_enabled_ && !mixed_checked_.empty() && !mixed_pivots_.empty();
  if (use_pivots) {
    bool has_int = false;
    use_pivots = mixed_equations(&has_int) == mixed_checked_;
    // A left-out equation would not hold in the private model.
    for (int c : mixed_checked_) use_pivots = use_pivots && !is_redundant(c);
  }
  auto over_integers = [&](int cc, const LinearTerm& lt) {
    if (!use_pivots || lt.op_ == LinearTerm::EQ || lt.op_ == LinearTerm::NE) return cc;
    Equation row;
    for (const la::Equation::VarCoeff& vc : lt.eq_.coeffs()) row.add_var(vc.coeff, vc.var);
    if (sgn(lt.constant_) != 0) row.add_const(-lt.constant_);
    std::vector<int> sources;
    auto d = derived_sources_.find(cc);
    if (d != derived_sources_.end())
      sources = d->second;
    else
      sources.push_back(cc);
    bool changed = false;
    for (std::size_t j = 0; j < mixed_pivots_.size(); ++j) {
      if (sgn(row.get_coeff(mixed_pivot_vars_[j])) == 0) continue;
      row.substitute_var(mixed_pivot_vars_[j], mixed_pivots_[j]);
      sources.insert(sources.end(), mixed_pivot_sources_[j].begin(), mixed_pivot_sources_[j].end());
      changed = true;
    }
    if (!changed) return cc;
    QNumber l(1l);
    bool has_vars = false;
    for (const la::Equation::VarCoeff& vc : row.coeffs()) {
      if (sgn(vc.coeff) == 0) continue;
      if (!is_int_var(vc.var)) return cc;
      has_vars = true;
      if (!vc.coeff.is_integer()) l = zolv::lcm(l, vc.coeff.get_den());
    }
    if (!has_vars) return cc;
    if (l != 1) row.mult(l);
    LinearTerm t;
    for (const la::Equation::VarCoeff& vc : row.coeffs())
      if (sgn(vc.coeff) != 0) t.eq_.add_var(vc.coeff, vc.var);
    const QNumber* rk = row.get_constant();
    QNumber k = rk ? -*rk : QNumber();
    bool upper = lt.op_ == LinearTerm::LE || lt.op_ == LinearTerm::LT;
    t.op_ = upper ? LinearTerm::LE : LinearTerm::GE;
    if (lt.op_ == LinearTerm::LE)
      k = k.floor();
    else if (lt.op_ == LinearTerm::LT)
      k = -((-k).floor()) - 1l;
    else if (lt.op_ == LinearTerm::GE)
      k = -((-k).floor());
    else
      k = k.floor() + 1l;
    t.constant_ = k;
    int e = mapper_->next_constraint_id_++;
    bb_fresh_constraints_.push_back(e);
    linear_terms_[e] = t;
    derived_sources_[e] = std::move(sources);
    return e;
  };
  bool substituted_seen = false;
  // Tightened constraints repeat on the stack: the set keeps each push once
  // without a walk over the pushed list.
  hsh::HashSet<int> pushed;
  for_each_stacked(la_solver_, [&](int c) {
    int cc = tightened(c);
    if (is_redundant(cc)) {
      log(4) << "skipping redundant " << (cc == c ? "original " : "") << "constraint: " << cc
             << ", linear: " << get_linear_term(cc) << endlog;
      return;
    }
    if (!pushed.insert(cc).second) return;
    int ci = over_integers(cc, get_linear_term(cc));
    LinearTerm& lt = get_linear_term(ci);
    bool is_int = ci != c || is_integer_constraint(ci);
    bb_cmapper_->tell_constraint(bb_simplex_, ci, lt, is_int);
    bb_pushed_constraints_.push_back(ci);
    log(4) << "adding simplified constraint: " << ci << " (original: " << c << ")"
           << ", linear: " << lt << endlog;
    if (eliminating() && !proofs_enabled_)
      for (const la::Equation::VarCoeff& vc : lt.eq_.coeffs())
        if (dioph_.has_substitution(vc.var)) substituted_seen = true;
  });
  if (substituted_seen) {
    log(4) << "internal BB: adding equations "
           << "in the diophantine tableau" << endlog;
    for (int v : constraint_mapper_->get_all_vars()) {
      if (!dioph_.has_substitution(v)) continue;
      Equation one;
      one.add_var(QNumber(1l), v);
      Equation d;
      std::vector<int> ids;
      QNumber g;
      dioph_.apply_substitution(one, &d, &ids, &g, nullptr);
      expand_implied(&ids);
      LinearTerm l;
      l.op_ = LinearTerm::EQ;
      for (const la::Equation::VarCoeff& vc : d.coeffs())
        if (sgn(vc.coeff) != 0) l.eq_.add_var(vc.coeff, vc.var);
      l.constant_ = d.get_constant() ? -*d.get_constant() : QNumber();
      l.eq_.add_var(sgn(g) == 0 ? QNumber(-1l) : -g.inv(), v);
      int e = mapper_->next_constraint_id_++;
      bb_fresh_constraints_.push_back(e);
      linear_terms_[e] = l;
      bb_cmapper_->tell_constraint(bb_simplex_, e, linear_terms_[e], true);
      bb_pushed_constraints_.push_back(e);
      derived_sources_[e] = ids;
      log(4) << "  adding diophantine equation: " << e << ", linear: " << l << endlog;
    }
  }
  bool ok = true;
  for (int c : bb_pushed_constraints_)
    if (!bb_simplex_->push_constraint(c)) {
      ok = false;
      break;
    }
  if (ok) ok = bb_simplex_->check(false);
  if (!ok) {
    conflict_.clear();
    std::vector<int> tail;
    for (int q : bb_simplex_->conflict_) {
      auto d = derived_sources_.find(q);
      if (d != derived_sources_.end())
        tail.insert(tail.end(), d->second.begin(), d->second.end());
      else
        conflict_.push_back(q);
    }
    conflict_.insert(conflict_.end(), tail.begin(), tail.end());
    bb_simplex_->conflict_.clear();
  }
  log(4) << "internal BB: tot_redundant: " << total_redundant << endlog;
  bb_seen_cuts_.clear();
  return ok;
}

void Solver::internal_bb_deinit()
{
  for (std::size_t i = bb_fresh_constraints_.size(); i-- > 0;) {
    int c = bb_fresh_constraints_[i];
    linear_terms_.erase(c);
    auto e = equation_cache_.find(c);
    if (e != equation_cache_.end()) {
      delete e->second;
      equation_cache_.erase(c);
    }
    // Only the mapper's side: the private simplex is dropped at the next
    // run, and in state 3 its values are read as they are.
    if (bb_cmapper_) bb_cmapper_->retract_constraint(nullptr, c);
    mapper_->free_constraint(c);
    derived_sources_.erase(c);
    tightening_data_.erase(c);
  }
  bb_fresh_constraints_.clear();
  bb_frames_.clear();
  for (auto& [id, p] : bb_attached_proofs_) la::release_proof(p);
  bb_attached_proofs_.clear();
  // The private slacks are private: the main mapper hands their ids out
  // again, and the model reads of state 3 stop below bb_var_limit_.
  if (mapper_->next_var_id_ > bb_var_limit_) mapper_->free_vars_upto(bb_var_limit_);
}

bool Solver::internal_bb_model_is_integral()
{
  violated_vars_.clear();
  DNumber v;
  for (int x : bb_simplex_->tableau().get_all_variables()) {
    if (x >= bb_var_limit_) continue;
    if (!bb_simplex_->get_abstract_value(x, &v) || integral(v)) continue;
    if (dioph_.is_artificial_var(x) || is_int_var(x)) violated_vars_.push_back(x);
  }
  return violated_vars_.empty();
}

int Solver::internal_bb_pick_variable()
{
  // Integral parameters make every substituted variable integral: while one
  // is violated, the split goes on a parameter.
  if (!proofs_enabled_) {
    std::vector<int> params;
    for (int v : violated_vars_)
      if (dioph_.is_artificial_var(v)) params.push_back(v);
    if (!params.empty() && params.size() < violated_vars_.size()) violated_vars_.swap(params);
  }
  int best = 0;
  double best_score = 0;
  for (int v : violated_vars_) {
    auto it = bb_var_scores_.find(v);
    if (it == bb_var_scores_.end() || !it->second.has_samples()) continue;
    if (proofs_enabled_ && dioph_.is_artificial_var(v)) continue;
    double s = it->second();
    if (best == 0 || s > best_score) {
      best = v;
      best_score = s;
    }
  }
  if (best != 0) return best;
  std::uint64_t r = next_random();
  int v = violated_vars_[static_cast<std::uint32_t>(r >> 16) % static_cast<std::uint32_t>(violated_vars_.size())];
  if (!proofs_enabled_ || !dioph_.is_artificial_var(v)) return v;
  for (int w : violated_vars_)
    if (!dioph_.is_artificial_var(w)) return w;
  return violated_vars_.back();
}

bool Solver::internal_bb_parameter_split(Equation* out, QNumber* k)
{
  for (int free = 1; free >= 0; --free)
    for (int z : violated_vars_) {
      if (!dioph_.is_artificial_var(z) || dioph_.has_substitution(z) == (free == 1)) continue;
      Equation sum;
      if (!expand_parameter(dioph_, z, &sum)) continue;
      Equation vars;
      DNumber v, x;
      bool ok = true;
      for (const la::Equation::VarCoeff& vc : sum.coeffs()) {
        if (sgn(vc.coeff) == 0) continue;
        ok = vc.var > 0 && is_int_var(vc.var) && vc.coeff.is_integer() && bb_simplex_->get_abstract_value(vc.var, &x);
        if (!ok) break;
        vars.add_var(vc.coeff, vc.var);
        v += x * vc.coeff;
      }
      if (!ok || vars.size() < 2 || integral(v)) continue;
      *out = vars;
      *k = v.q().floor();
      if (v.q().is_integer() && sgn(v.k()) < 0) *k -= 1l;
      return true;
    }
  return false;
}

bool Solver::short_strip_direction(const Equation& row, const std::function<bool(int, DNumber*)>& value_of,
                                   bool single, Equation* d, QNumber* f, bool moderate)
{
  auto& directions = moderate ? moderate_strip_directions_ : strip_directions_;
  QNumber top;
  for (const la::Equation::VarCoeff& vc : row.coeffs())
    if (cmp_abs(top, vc.coeff) < 0) top = vc.coeff.abs();
  Equation rest(row);
  while (rest.size() >= 2) {
    auto it = directions.find(rest);
    if (it == directions.end()) {
      if (directions.size() > 4096) directions.clear();
      std::vector<QNumber> a, dir;
      for (const la::Equation::VarCoeff& vc : rest.coeffs()) a.push_back(vc.coeff);
      Equation e;
      if (short_parallel_direction(a, &dir, moderate ? 24 : 40))
        for (std::size_t i = 0; i < dir.size(); ++i)
          if (sgn(dir[i]) != 0) e.add_var(dir[i], rest.coeffs()[i].var);
      directions[rest] = e;
      it = directions.find(rest);
    }
    // The memo is not changed again in this round.
    const Equation& e = it->second;
    if (e.empty()) return false;
    DNumber v;
    for (const la::Equation::VarCoeff& vc : e.coeffs()) {
      DNumber x;
      if (!value_of(vc.var, &x)) return false;
      v.add_mul(x, vc.coeff);
    }
    if (e.size() == 1) {
      // Along one variable: held at an integer, the rest of the row is
      // reduced; otherwise its own split is the ordinary one.
      if (!integral(v)) {
        if (!single) return false;
        *d = e;
        *f = v.q().floor();
        if (v.q().is_integer() && sgn(v.k()) < 0) *f -= 1l;
        return true;
      }
      Equation next;
      for (const la::Equation::VarCoeff& vc : rest.coeffs())
        if (vc.var != e.coeffs()[0].var) next.add_var(vc.coeff, vc.var);
      rest = next;
      continue;
    }
    QNumber big;
    for (const la::Equation::VarCoeff& vc : e.coeffs())
      if (cmp_abs(big, vc.coeff) < 0) big = vc.coeff.abs();
    // Short next to the row by a wide margin: otherwise the row itself is
    // the direction.
    if (top < big * QNumber(1l << (moderate ? 10 : 20)) || integral(v)) return false;
    QNumber fl = v.q().floor();
    if (v.q().is_integer() && sgn(v.k()) < 0) fl -= 1l;
    *d = e;
    *f = fl;
    return true;
  }
  return false;
}

bool Solver::coarse_part_direction(la::Solver* simplex, const Equation& row, Equation* d, QNumber* f)
{
  // Smallest coefficients first: each prefix is a candidate fine part. The
  // entries are sorted in place of copies, and the gcds of the suffixes
  // made once (the coefficients are big here: each copy, each temporary is
  // an allocation).
  using VarCoeff = la::Equation::VarCoeff;
  if (row.size() < 3) return false;
  std::vector<const VarCoeff*> terms;
  terms.reserve(row.size());
  for (const VarCoeff& vc : row.coeffs()) terms.push_back(&vc);
  std::sort(terms.begin(), terms.end(),
            [](const VarCoeff* a, const VarCoeff* b) { return cmp_abs(a->coeff, b->coeff) < 0; });
  // suffix[i]: the gcd of the absolute values from i on (i >= 1).
  std::vector<QNumber> suffix(terms.size() + 1);
  for (std::size_t i = terms.size(); i-- > 1;) suffix[i] = zolv::gcd(suffix[i + 1], terms[i]->coeff);
  QNumber spread;
  for (std::size_t cut = 1; cut + 2 <= terms.size(); ++cut) {
    const VarCoeff& t = *terms[cut - 1];
    DNumber lo, hi;
    if (!simplex->get_lower_bound(t.var, &lo) || !simplex->get_upper_bound(t.var, &hi)) return false;
    spread += t.coeff.abs() * (hi.q() - lo.q() + 1l);
    const QNumber& g = suffix[cut];
    // The fine part moves the row by less than one step of the coarse part
    // over its whole box: the row then holds the coarse part over its
    // gcd to a few values, where splits on single variables of the coarse
    // part walk their whole range (the fine part never pins it).
    if (g < spread) continue;
    Equation e;
    DNumber v;
    bool ok = true;
    for (std::size_t i = cut; i < terms.size() && ok; ++i) {
      DNumber x;
      ok = simplex->get_abstract_value(terms[i]->var, &x);
      const QNumber a = terms[i]->coeff / g;
      e.add_var(a, terms[i]->var);
      v.add_mul(x, a);
    }
    if (!ok || integral(v)) return false;
    *d = e;
    *f = v.q().floor();
    if (v.q().is_integer() && sgn(v.k()) < 0) *f -= 1l;
    return true;
  }
  return false;
}

bool Solver::band_width(la::Solver* simplex, int c, QNumber* w)
{
  const LinearTerm& lt = get_linear_term(c);
  if (lt.op_ == LinearTerm::EQ) {
    *w = QNumber();
    return true;
  }
  const bool upper = lt.op_ == LinearTerm::LE || lt.op_ == LinearTerm::LT;
  const auto& a = lt.eq_.coeffs();
  bool found = false;
  QNumber best;
  for_each_stacked(simplex, [&](int c2) {
    if (c2 == c) return;
    const LinearTerm& o = get_linear_term(c2);
    if (o.op_ == LinearTerm::NE || o.op_ < 0 || o.eq_.size() != a.size()) return;
    const auto& b = o.eq_.coeffs();
    int sign = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i].var != b[i].var) return;
      int s = a[i].coeff == b[i].coeff ? 1 : a[i].coeff == -b[i].coeff ? -1 : 0;
      if (s == 0 || (sign != 0 && s != sign)) return;
      sign = s;
    }
    // o as a bound on lt's sum: negated terms turn its side over.
    bool o_upper = o.op_ == LinearTerm::LE || o.op_ == LinearTerm::LT;
    QNumber k = sign > 0 ? o.constant_ : -o.constant_;
    if (o.op_ != LinearTerm::EQ && (o_upper == (sign > 0)) == upper) return;
    QNumber width = upper ? lt.constant_ - k : k - lt.constant_;
    if (!found || width < best) best = width;
    found = true;
  });
  if (!found || sgn(best) < 0) return false;
  *w = best;
  return true;
}

bool Solver::band_direction(la::Solver* simplex, int c, const Equation& row, const QNumber& scale, Equation* d,
                            QNumber* f)
{
  auto it = moderate_strip_directions_.find(row);
  if (it == moderate_strip_directions_.end()) {
    if (moderate_strip_directions_.size() > 4096) moderate_strip_directions_.clear();
    std::vector<QNumber> a, dir;
    for (const la::Equation::VarCoeff& vc : row.coeffs()) a.push_back(vc.coeff);
    Equation e;
    if (short_parallel_direction(a, &dir, 24))
      for (std::size_t i = 0; i < dir.size(); ++i)
        if (sgn(dir[i]) != 0) e.add_var(dir[i], row.coeffs()[i].var);
    it = moderate_strip_directions_.insert({row, e}).first;
  }
  const Equation e = it->second;
  if (e.size() < 2) return false;
  QNumber ae, ee;
  for (const la::Equation::VarCoeff& vc : e.coeffs()) {
    ee += vc.coeff * vc.coeff;
    for (const la::Equation::VarCoeff& rc : row.coeffs())
      if (rc.var == vc.var) ae += rc.coeff * vc.coeff;
  }
  QNumber lambda = (ae / ee).floor();
  if (ae / ee - lambda >= QNumber(1l, 2l)) lambda += 1l;
  if (lambda < QNumber(2l)) return false;
  // The row is lambda e + r: over the box r moves by spread, so e.x takes
  // few values across the band; along e the box is wide (or open), which
  // single-variable splits walk a value at a time.
  QNumber spread, along;
  bool open = false;
  DNumber v;
  for (const la::Equation::VarCoeff& rc : row.coeffs()) {
    QNumber ec;
    for (const la::Equation::VarCoeff& vc : e.coeffs())
      if (vc.var == rc.var) ec = vc.coeff;
    DNumber lo, hi, x;
    bool boxed = simplex->get_lower_bound(rc.var, &lo) && simplex->get_upper_bound(rc.var, &hi);
    QNumber r = rc.coeff - lambda * ec;
    if (sgn(r) != 0) {
      if (!boxed) return false;
      spread += r.abs() * (hi.q() - lo.q());
    }
    if (sgn(ec) != 0) {
      if (!simplex->get_abstract_value(rc.var, &x)) return false;
      v += x * ec;
      if (boxed)
        along += ec.abs() * (hi.q() - lo.q());
      else
        open = true;
    }
  }
  // The stack is searched for the band's other side last.
  QNumber values = (spread / lambda).floor() + 1l;
  if (values > QNumber(8l) || (!open && along < values * QNumber(4l)) || integral(v)) return false;
  QNumber w;
  if (!band_width(simplex, c, &w)) return false;
  values = ((w * scale + spread) / lambda).floor() + 1l;
  if (values > QNumber(8l) || (!open && along < values * QNumber(4l))) return false;
  *d = e;
  *f = v.q().floor();
  if (v.q().is_integer() && sgn(v.k()) < 0) *f -= 1l;
  return true;
}

bool Solver::strip_direction_split(la::Solver* simplex, Equation* d, QNumber* f, bool moderate_only)
{
  bool moderate = moderate_only;
  QNumber huge(1l << (moderate ? 16 : 20));
  bool found = false;
  std::function<bool(int, DNumber*)> value_of = [&](int x, DNumber* v) { return simplex->get_abstract_value(x, v); };
  auto visit = [&](int c) {
    if (found) return;
    const LinearTerm& lt = get_linear_term(c);
    if (lt.op_ == LinearTerm::NE || lt.op_ < 0 || lt.eq_.size() < 2) return;
    // The coefficients alone rule out most rows: the values (and their
    // products with large coefficients) are read only for the rest.
    QNumber l(1l), top;
    std::size_t terms = 0;
    for (const la::Equation::VarCoeff& vc : lt.eq_.coeffs()) {
      if (sgn(vc.coeff) == 0) continue;
      bool artificial = dioph_.is_artificial_var(vc.var);
      bool integer = is_int_var(vc.var) || (!proofs_enabled_ && artificial);
      if (!integer || (moderate && artificial)) return;
      ++terms;
      if (!vc.coeff.is_integer()) l = zolv::lcm(l, vc.coeff.get_den());
      // A product only where there is a denominator, kept: the coefficients
      // here run past a machine word, and every temporary of theirs is an
      // allocation.
      if (l != 1) {
        QNumber m = vc.coeff.abs();
        m *= l;
        if (top < m) top = std::move(m);
      } else if (cmp_abs(top, vc.coeff) < 0) {
        top = vc.coeff.abs();
      }
    }
    if (terms < 2 || (top < huge && (!moderate_only || top < QNumber(64l)))) return;
    // Only the rational part of the row's value is compared. Only a row the
    // vertex lies on: there the splits on single variables step along it.
    // The row is copied only then.
    QNumber at;
    for (const la::Equation::VarCoeff& vc : lt.eq_.coeffs()) {
      if (sgn(vc.coeff) == 0) continue;
      DNumber v;
      if (!value_of(vc.var, &v)) return;
      at.add_mul(v.q(), vc.coeff);
    }
    if (at != lt.constant_) return;
    Equation row;
    row.coeffs_.reserve(terms);
    for (const la::Equation::VarCoeff& vc : lt.eq_.coeffs())
      if (sgn(vc.coeff) != 0) row.add_var(vc.coeff, vc.var);
    if (row.size() < 2) return;
    if (l != 1) row.mult(l);
    if (top < huge) {
      found = band_direction(simplex, c, row, l, d, f);
      return;
    }
    found = coarse_part_direction(simplex, row, d, f) || short_strip_direction(row, value_of, false, d, f, moderate);
  };
  for_each_stacked(simplex, visit);
  if (!found && !moderate) {
    moderate = true;
    huge = QNumber(1l << 16);
    for_each_stacked(simplex, visit);
  }
  return found;
}

bool Solver::internal_bb_branch(bool use_cuts)
{
  log(4) << "internal BB: building BBFrame" << endlog;
  auto make_branch = [&](const LinearTerm& t) {
    int id = mapper_->next_constraint_id_++;
    bb_fresh_constraints_.push_back(id);
    linear_terms_[id] = t;
    bb_cmapper_->tell_constraint(bb_simplex_, id, linear_terms_[id], true);
    return id;
  };
  auto push_frame = [&](int var, int a, int b) {
    BBFrame f;
    f.var = var;
    f.left = a;
    f.right = b;
    std::uint64_t r = next_random();
    if ((r >> 16) & 1) std::swap(f.left, f.right);
    bb_frames_.push_back(std::move(f));
  };
  // The two sides of sum <= k | sum >= k+1, a split every integer point meets.
  auto split_sum = [&](const Equation& sum, const QNumber& k) {
    LinearTerm le, ge;
    le.op_ = LinearTerm::LE;
    ge.op_ = LinearTerm::GE;
    for (const la::Equation::VarCoeff& vc : sum.coeffs()) {
      le.eq_.add_var(vc.coeff, vc.var);
      ge.eq_.add_var(vc.coeff, vc.var);
    }
    le.constant_ = k;
    ge.constant_ = k + 1l;
    int a = make_branch(le);
    int b = make_branch(ge);
    push_frame(0, a, b);
  };
  if (use_cuts) {
    identify_defining_constraints(bb_simplex_);
    if (defining_constraints_infeasible() && good_unsat_proof()) {
      log(4) << "internal BB: branching on unsat proof: " << cut_eq_ << endlog;
      Equation cut(cut_eq_);
      cut.mult(cut_gcd_.inv());
      if (!bb_seen_cuts_.insert(cut).second) {
        const QNumber* c = cut.get_constant();
        split_sum(cut, c ? (-*c).floor() : QNumber());
        return true;
      }
    }
  }
  {
    Equation d;
    QNumber k;
    if (strip_direction_split(bb_simplex_, &d, &k)) {
      log(4) << "internal BB: branching across a strip on " << d << " at " << k << endlog;
      violated_vars_.clear();
      split_sum(d, k);
      return true;
    }
  }
  // With proofs a parameter is split as the sum it stands for, over the
  // integer variables it was made from (the split holds at every integer
  // point, and its sides are plain constraints for the proof): splits on
  // the substituted variables step it by a fraction each. Not beside mixed
  // equations, whose own splits the main search takes (there it sent
  // searches that ended into walks that do not).
  if (proofs_enabled_ && mixed_checked_.empty()) {
    Equation sum;
    QNumber k;
    if (internal_bb_parameter_split(&sum, &k)) {
      log(4) << "internal BB: branching on a parameter's sum " << sum << " at " << k << endlog;
      violated_vars_.clear();
      split_sum(sum, k);
      return true;
    }
  }
  int v = internal_bb_pick_variable();
  if (v == 0) return false;
  QNumber f;
  bb_simplex_->get_floor_value(v, &f);
  violated_vars_.clear();
  LinearTerm le, ge;
  le.op_ = LinearTerm::LE;
  le.eq_.add_var(QNumber(1l), v);
  le.constant_ = f;
  ge.op_ = LinearTerm::GE;
  ge.eq_.add_var(QNumber(1l), v);
  ge.constant_ = f + 1l;
  int a = make_branch(le);
  int b = make_branch(ge);
  push_frame(v, a, b);
  return true;
}

void Solver::bb_take_conflict()
{
  conflict_.swap(bb_simplex_->conflict_);
  bb_simplex_->conflict_.clear();
}

proof::Proof* Solver::bb_branch_proof(int l, int r)
{
  auto pl = bb_attached_proofs_.find(l);
  auto pr = bb_attached_proofs_.find(r);
  proof::Proof* lp = pl == bb_attached_proofs_.end() ? nullptr : pl->second;
  proof::Proof* rp = pr == bb_attached_proofs_.end() ? nullptr : pr->second;
  // A right branch skipped by a backjump: the left proof covers the frame.
  if (!rp) {
    if (lp) lp->incr_ref();
    return lp;
  }
  // Without the left proof the frame has no proof at all.
  if (!lp) return nullptr;
  lp->incr_ref();
  rp->incr_ref();
  return new LaZInternalBBProof(l, get_linear_term(l), lp, r, get_linear_term(r), rp);
}

void Solver::bb_attach_proof(int id, proof::Proof* p)
{
  if (!p) return;
  auto it = bb_attached_proofs_.find(id);
  if (it != bb_attached_proofs_.end()) la::release_proof(it->second);
  bb_attached_proofs_[id] = p;
}

int Solver::internal_bb(const hsh::HashSet<TheoryLit>& split_atoms, unsigned limit)
{
  ++num_internal_bb_calls_;
  bb_model_kept_ = false;
  bb_var_limit_ = mapper_->next_var_id_;
  const int saved_constraint_id = mapper_->next_constraint_id_;
  unsigned long branches = 0;
  int result = 0;
  proof::Proof* final_proof = nullptr;
  try {
    if (!internal_bb_init(split_atoms)) {
      internal_bb_deinit();
      return -1;
    }
    bb_frames_.clear();
    conflict_.clear();
    int depth = 0;
    bool fresh_model = true;
    bool walked = false;
    const bool use_cuts = config_->laz_cuts_from_proofs_mode == 1;
    // Without a limit a variable split one unit further the same way, again
    // and again, walks the lattice points of a far strip one at a time: the
    // search leaves such a walk as a bounded one would leave it.
    hsh::HashMap<int, SplitWalk> walks;
    constexpr int walk_limit = 64;
    auto record_conflict = [&](BBFrame& f, int id, const char* side) {
      log(4) << "internal BB: conflict " << side << "!" << endlog;
      bb_take_conflict();
      if (proofs_enabled_) {
        proof::Proof* p = get_tightening_proof(bb_simplex_->get_conflict_proof());
        bb_attach_proof(id, p);
        log(4) << "internal BB: attached proof to "
               << "constraint: " << id << endlog;
      }
      for (int q : conflict_) f.conflict.insert(q);
      conflict_.clear();
    };
    for (;;) {
      if (fresh_model) {
        if (internal_bb_model_is_integral()) {
          log(4) << "internal BB: found integral model" << endlog;
          for (; depth > 0; --depth) bb_simplex_->pop_constraint();
          bb_frames_.clear();
          result = 1;
          break;
        }
        log(4) << "internal BB: non-integral solution found,"
               << " determining constraints for B&B" << endlog;
        if (!bb_frames_.empty()) {
          BBVarScore& s = bb_var_scores_[bb_frames_.back().var];
          ++s.samples1;
          s.violated_sum1 += violated_vars_.size();
        }
        if (!internal_bb_branch(use_cuts)) {
          log(4) << "internal BB: couldn't find "
                 << "a suitable variable for branching" << endlog;
          violated_vars_.clear();
          conflict_.clear();
          bb_frames_.clear();
          ++num_internal_bb_timeouts_;
          result = 0;
          for (; depth > 0; --depth) bb_simplex_->pop_constraint();
          break;
        }
        violated_vars_.clear();
        const BBFrame& nf = bb_frames_.back();
        if (limit == 0 && nf.var != 0) {
          const QNumber& f = get_linear_term(std::min(nf.left, nf.right)).constant_;
          SplitWalk& w = walks[nf.var];
          int dir = w.run < 0 ? 0 : f == w.last + 1l ? 1 : f == w.last - 1l ? -1 : 0;
          w.run = dir != 0 && dir == w.dir ? w.run + 1 : 0;
          w.dir = dir;
          w.last = f;
          walked = w.run + 1 >= walk_limit;
        }
      }
      if ((limit != 0 && branches >= limit) || walked) {
        log(4) << "internal BB: reached limit on branches" << endlog;
        conflict_.clear();
        bb_frames_.clear();
        ++num_internal_bb_timeouts_;
        result = 0;
        for (; depth > 0; --depth) bb_simplex_->pop_constraint();
        break;
      }
      // Index, not reference: frames are pushed while this one is used.
      std::size_t fi = bb_frames_.size() - 1;
      bool go_right = false, backtrack = false;
      if (bb_frames_[fi].left > 0) {
        int id = bb_frames_[fi].left;
        log(4) << "internal BB: going left, constraint: " << id << ", " << get_linear_term(id) << endlog;
        ++branches;
        bool ok = bb_simplex_->push_constraint(id);
        ++depth;
        bb_frames_[fi].left = -id;
        ok = ok && bb_simplex_->check(false);
        if (ok) {
          fresh_model = true;
          continue;
        }
        record_conflict(bb_frames_[fi], id, "left");
        go_right = true;
      } else if (bb_frames_[fi].right > 0) {
        go_right = true;
      } else {
        backtrack = true;
      }
      if (go_right) {
        bb_simplex_->pop_constraint();
        int id = bb_frames_[fi].right;
        log(4) << "internal BB: going right, constraint: " << id << ", " << get_linear_term(id) << endlog;
        ++branches;
        bool ok = bb_simplex_->push_constraint(id);
        bb_frames_[fi].right = -id;
        ok = ok && bb_simplex_->check(false);
        if (ok) {
          fresh_model = true;
          continue;
        }
        record_conflict(bb_frames_[fi], id, "right");
        backtrack = true;
      }
      if (!backtrack) continue;
      bb_simplex_->pop_constraint();
      BBFrame& f = bb_frames_[fi];
      int l = -f.left, r = -f.right;
      if (fi == 0) {
        log(4) << "internal BB: final conflict!" << endlog;
        conflict_.clear();
        std::vector<int> ids;
        for (int q : f.conflict) ids.push_back(q);
        // Hash order is not stable across runs; ids sort for determinism.
        std::sort(ids.begin(), ids.end());
        for (int q : ids) {
          if (q == l || q == r) continue;
          log(4) << " BB: constr: " << q << endlog;
          auto d = derived_sources_.find(q);
          if (d != derived_sources_.end())
            conflict_.insert(conflict_.end(), d->second.begin(), d->second.end());
          else
            conflict_.push_back(q);
        }
        if (proofs_enabled_) final_proof = bb_branch_proof(l, r);
      } else {
        BBFrame& p = bb_frames_[fi - 1];
        f.conflict.erase(l);
        f.conflict.erase(r);
        bool backjumped = false;
        int p_left = p.left < 0 ? -p.left : p.left;
        if (p.right > 0 && (f.conflict.size() == 0 || f.conflict.find(p_left) == f.conflict.end())) {
          log(4) << "internal BB: backjumping over " << p.right << endlog;
          p.right = -p.right;
          p.conflict.clear();
          backjumped = true;
        }
        if (proofs_enabled_) {
          int target = (p.right > 0 || backjumped) ? p_left : -p.right;
          bb_attach_proof(target, bb_branch_proof(l, r));
          log(4) << "internal BB: "
                 << "attached proof to constraint: " << target << endlog;
        }
        if (p.conflict.size() == 0)
          p.conflict = f.conflict;
        else
          for (int q : f.conflict) p.conflict.insert(q);
      }
      log(4) << "internal BB: backtracking" << endlog;
      --depth;
      fresh_model = false;
      bb_frames_.pop_back();
      if (bb_frames_.empty()) {
        result = -1;
        break;
      }
    }
  } catch (...) {
    la::release_proof(final_proof);
    conflict_.clear();
    // A stopped run leaves no model to read; its private simplex goes
    // first, so that the retractions below touch only the mapper.
    delete bb_simplex_;
    bb_simplex_ = nullptr;
    internal_bb_deinit();
    delete bb_cmapper_;
    bb_cmapper_ = nullptr;
    if (mapper_->next_constraint_id_ != saved_constraint_id) mapper_->next_constraint_id_ = saved_constraint_id;
    num_internal_bb_branches_ += branches;
    throw;
  }
  internal_bb_deinit();
  if (result != -1) conflict_.clear();
  num_internal_bb_branches_ += branches;
  if (proofs_enabled_ && final_proof) {
    la::release_proof(conflict_proof_);
    conflict_proof_ = final_proof;
    conflict_proof_ready_ = true;
  }
  return result;
}

}  // namespace zolv::laz
