/*
 * Puts linear constraints into the simplex solver as bounds and takes them out again.
 * tell_constraint asks map_constraint for a variable, gives the solver the defining row when the
 * answer is a positive slack, and then adapts the constant and operator to that variable. Slack
 * numbers come from the term mapper's counter and row numbers count down; retract_constraint winds
 * the row counter back by one and frees variables from the slack upwards, so constraints have to
 * be retracted in the reverse of the order they were added.
 */
#include "zolv/theory/la/constraintmapper.h"

#include <algorithm>

#include "zolv/terms/term.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/la/lasolver.h"

namespace zolv::la {

std::uint64_t ConstraintMapper::Equation_hash_eq::operator()(const Equation* e) const
{
  // Entries are mixed in sequence and the equality below compares them position by position, so
  // two forms match only when their entries stand in the same order.
  std::uint64_t h = 0;
  for (const Equation::VarCoeff& vc : e->coeffs())
    h ^= h * 64 + h / 4 + static_cast<std::uint64_t>(static_cast<std::int64_t>(vc.var)) + vc.coeff.hash();
  return h;
}

bool ConstraintMapper::Equation_hash_eq::operator()(const Equation* a, const Equation* b) const
{
  const auto& x = a->coeffs();
  const auto& y = b->coeffs();
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i)
    if (x[i].var != y[i].var || !(x[i].coeff == y[i].coeff)) return false;
  return true;
}

ConstraintMapper::~ConstraintMapper()
{
  for (auto& e : slack2eq_) delete e.second;
}

int ConstraintMapper::map_constraint(int id, LinearTerm& t)
{
  auto it = constr2slack_.find(id);
  if (it != constr2slack_.end()) return it->second;
  for (const Equation::VarCoeff& vc : t.eq_.coeffs()) insert_var(vc.var);
  // With proofs every (dis)equality keeps a row of its own: its proof
  // node names the slack of exactly its linear part.
  bool own_row = proof_logging_ && (t.op_ == LinearTerm::EQ || t.op_ == LinearTerm::NE);
  if (!own_row && t.eq_.is_simple()) return 0;
  auto found = eq2slack_.find(&t.eq_);
  if (found != eq2slack_.end()) return found->second;
  Equation* e = t.eq_.new_copy();
  // Flipping the copy in place lets it serve as the lookup key for the opposite form: with x + y
  // on slack 7, -x - y yields -7 and the copy is dropped. Otherwise the second flip restores the
  // sign before the copy becomes a key.
  if (!own_row) {
    e->mult(QNumber(-1l));
    auto neg = eq2slack_.find(e);
    if (neg != eq2slack_.end()) {
      int s = neg->second;
      delete e;
      return -s;
    }
    e->mult(QNumber(-1l));
  }
  int s = mapper_->next_var_id_++;
  slack2eq_[s] = e;
  eq2slack_[e] = s;
  slack2eqid_[s] = next_eq_id_--;
  // Only the constraint that creates a slack is recorded; one that shares it is not, so retracting
  // a sharer leaves the row in place.
  constr2slack_[id] = s;
  return s;
}

bool ConstraintMapper::tell_constraint(Solver* s, int id, LinearTerm& t, bool is_int)
{
  if (s->has_constraint(id)) return false;
  int r = map_constraint(id, t);
  if (r > 0) {
    Equation row(*get_equation(r));
    row.add_var(QNumber(-1l), r);
    // An even word names the basic variable, while an odd one would be a pointer to a constant; r
    // = 7 gives 16.
    row.basic_or_const_ = static_cast<std::uintptr_t>(r + 1) * 2;
    s->tell_equation(get_constraint(r), row);
  }
  QNumber g = t.constant_;
  int x;
  int op = t.op_;
  if (r > 0) {
    x = r;
  } else if (r < 0) {
    // With slack 7 standing for x + y, -x - y <= 3 becomes x7 >= -3.
    x = -r;
    g = -g;
    op = LinearTerm::flip_op(op);
  } else {
    const Equation::VarCoeff& vc = t.eq_.coeffs().front();
    x = vc.var;
    // Only the sign of the coefficient is used and g is not divided, so this path relies on the
    // coefficient being 1 or -1.
    if (vc.coeff < QNumber(0l)) {
      g = -g;
      op = LinearTerm::flip_op(op);
    }
  }
  switch (op) {
    case LinearTerm::LT:
      // For an integral g, x < 5 becomes x <= 4 over the integers and x <= 5 - delta over the
      // rationals.
      s->tell_upper_bound(id, x, is_int ? DNumber(g - 1l, QNumber(0l)) : DNumber(g, QNumber(-1l)));
      break;
    case LinearTerm::LE: s->tell_upper_bound(id, x, DNumber(g, QNumber(0l))); break;
    case LinearTerm::EQ: s->tell_equal_bound(id, x, DNumber(g, QNumber(0l))); break;
    case LinearTerm::NE: s->tell_diseq_bound(id, x, DNumber(g, QNumber(0l))); break;
    case LinearTerm::GE: s->tell_lower_bound(id, x, DNumber(g, QNumber(0l))); break;
    case LinearTerm::GT:
      s->tell_lower_bound(id, x, is_int ? DNumber(g + 1l, QNumber(0l)) : DNumber(g, QNumber(1l)));
      break;
    default: break;
  }
  return true;
}

void ConstraintMapper::retract_constraint(Solver* s, int id)
{
  auto it = constr2slack_.find(id);
  if (it != constr2slack_.end()) {
    int v = it->second;
    if (s) s->retract_equation(slack2eqid_[v], v);
    ++next_eq_id_;
    slack2eqid_.erase(v);
    constr2slack_.erase(id);
    if (s)
      for (int w = mapper_->next_var_id_ - 1; w >= v; --w) s->interface_vars_.erase(w);
    mapper_->free_vars_upto(v);
    remove_vars_upto(v);
    Equation* e = slack2eq_[v];
    // The map hashes its key through the pointer, so the entry must go before the equation is
    // deleted.
    eq2slack_.erase(e);
    slack2eq_.erase(v);
    delete e;
  }
  if (s && s->has_constraint(id)) s->retract_bound(id);
}

bool ConstraintMapper::constraint_is_int(LinearTerm& t) const
{
  const DataType* integer = mapper_->get_term_manager()->get_int_type();
  const Term* a = t.term_;
  return a->get_child(0)->get_symbol()->get_output_type() == integer &&
         a->get_child(1)->get_symbol()->get_output_type() == integer;
}

void ConstraintMapper::insert_var(int v)
{
  auto it = std::lower_bound(all_vars_.begin(), all_vars_.end(), v);
  if (it == all_vars_.end() || *it != v) all_vars_.insert(it, v);
}

Equation* ConstraintMapper::get_equation(int v) { return slack2eq_.find(v)->second; }

int ConstraintMapper::get_constraint(int v) { return slack2eqid_.find(v)->second; }

std::vector<int> ConstraintMapper::get_all_equation_vars() const
{
  std::vector<int> out;
  for (const auto& e : slack2eq_) out.push_back(e.first);
  return out;
}

void ConstraintMapper::remove_vars_upto(int n)
{
  all_vars_.erase(std::lower_bound(all_vars_.begin(), all_vars_.end(), n), all_vars_.end());
}

void ConstraintMapper::free_vars_upto(int n)
{
  if (!all_vars_.empty() && all_vars_.back() >= n) remove_vars_upto(n);
}

void ConstraintMapper::clear_cache()
{
  // The equations stay owned through slack2eq_ until here; dropped with it.
  for (auto& e : slack2eq_) delete e.second;
  slack2eqid_.clear();
  constr2slack_.clear();
  slack2eq_.clear();
  eq2slack_.clear();
}

}  // namespace zolv::la
