// The constraint store of the Fourier-Motzkin projector (owned linear
// constraints, the cache of literals' linear forms, constraints back to
// terms) and its equality phase: equalities solved for one variable each and
// substituted into the other constraints (Gaussian elimination).
#include "zolv/qelim/fmelim.h"

#include <algorithm>

#include "zolv/terms/termmanager.h"

namespace zolv::existelim {

la::LinearTerm* FMElim::new_linear()
{
  la::LinearTerm* t = new la::LinearTerm();
  owned_linears.insert(t);
  return t;
}

la::LinearTerm* FMElim::get_linear(int cid)
{
  auto it = linear_of_constraint.find(cid);
  if (it != linear_of_constraint.end()) return it->second;
  la::LinearTerm* t = new la::LinearTerm(mapper.linear_term(cid));
  owned_linears.insert(t);
  linear_of_constraint[cid] = t;
  constraint_of_linear[t] = cid;
  return t;
}

void FMElim::delete_linear(la::LinearTerm* t)
{
  // Cached forms of literals are reused by later calls.
  if (constraint_of_linear.find(t) != constraint_of_linear.end()) return;
  auto it = owned_linears.find(t);
  if (it == owned_linears.end()) return;
  owned_linears.erase(t);
  delete t;
}

const Term* FMElim::get_term(const la::LinearTerm* t, bool)
{
  TermManager* m = term_manager;
  const Term* sum = m->make_number(0);
  for (const la::Equation::VarCoeff& e : t->eq_.coeffs())
    sum = m->make_plus(sum, m->make_times(m->make_number(e.coeff), mapper.term(e.var)));
  const Term* k = m->make_number(t->constant_);
  switch (t->op_) {
    case la::LinearTerm::LT: return m->make_not(m->make_leq(k, sum));
    case la::LinearTerm::LE: return m->make_leq(sum, k);
    case la::LinearTerm::EQ: return m->make_equal(sum, k);
    case la::LinearTerm::GE: return m->make_leq(k, sum);
    case la::LinearTerm::GT: return m->make_not(m->make_leq(sum, k));
    default: return nullptr;
  }
}

namespace {

// a sorts after b: more entries, then the larger variable id at the first
// difference, then the larger constant. As the "less" of a max-heap it
// yields the equality with the fewest variables first.
bool LinearEq_lt(const la::LinearTerm* a, const la::LinearTerm* b)
{
  const auto& x = a->eq_.coeffs();
  const auto& y = b->eq_.coeffs();
  if (x.size() != y.size()) return x.size() > y.size();
  for (std::size_t i = 0; i < x.size(); ++i)
    if (x[i].var != y[i].var) return x[i].var > y[i].var;
  return b->constant_ < a->constant_;
}

}  // namespace

void FMElim::eq_substitute_var(la::LinearTerm& t, int v, const la::LinearTerm& s)
{
  QNumber c = t.eq_.get_coeff(v);
  if (c == 0) return;
  t.eq_.substitute_var(v, s.eq_, nullptr);
  t.constant_ += c * s.constant_;
}

bool FMElim::get_eq_subst(std::vector<la::LinearTerm*>& eqs, Subst& subst)
{
  std::make_heap(eqs.begin(), eqs.end(), LinearEq_lt);
  while (!eqs.empty()) {
    std::pop_heap(eqs.begin(), eqs.end(), LinearEq_lt);
    la::LinearTerm T = *eqs.back();
    eqs.pop_back();
    for (bool changed = true; changed;) {
      changed = false;
      for (const la::Equation::VarCoeff& e : T.eq_.coeffs()) {
        auto it = subst.find(e.var);
        if (it == subst.end()) continue;
        int v = e.var;
        eq_substitute_var(T, v, it->second);
        changed = true;
        break;
      }
    }
    // 0 = k: nothing to solve (a model's literals make it 0 = 0).
    if (T.eq_.empty()) continue;
    int chosen = 0;
    QNumber c;
    for (int pass = 0; pass < 2 && chosen == 0; ++pass)
      for (const la::Equation::VarCoeff& e : T.eq_.coeffs()) {
        if (pass == 0 && vars_to_eliminate.find(e.var) == vars_to_eliminate.end()) continue;
        chosen = e.var;
        c = e.coeff;
        if (c == 1 || c == -1) break;
      }
    QNumber f = (-c).inv();
    T.eq_.mult(f);
    T.constant_ *= f;
    T.op_ = la::LinearTerm::EQ;
    subst[chosen] = T;
  }
  return !subst.empty();
}

la::LinearTerm* FMElim::substitute(la::LinearTerm* t, Subst& subst)
{
  bool any = false;
  for (const la::Equation::VarCoeff& e : t->eq_.coeffs())
    if (subst.find(e.var) != subst.end()) {
      any = true;
      break;
    }
  if (!any) return t;
  la::LinearTerm* r = new_linear();
  r->op_ = t->op_;
  for (const la::Equation::VarCoeff& e : t->eq_.coeffs()) {
    auto it = subst.find(e.var);
    if (it == subst.end()) {
      r->add_variable(e.var, e.coeff);
      continue;
    }
    const la::LinearTerm& s = it->second;
    for (const la::Equation::VarCoeff& d : s.eq_.coeffs())
      if (d.var != e.var) r->add_variable(d.var, e.coeff * d.coeff);
    r->constant_ += e.coeff * s.constant_;
  }
  r->constant_ += t->constant_;
  return r;
}

bool FMElim::should_keep_eq_subst(Subst& subst, int v, const la::LinearTerm& s, TheoryLit& out)
{
  la::LinearTerm T = s;
  for (bool changed = true; changed;) {
    changed = false;
    for (const la::Equation::VarCoeff& e : T.eq_.coeffs()) {
      if (e.var == v) continue;
      auto it = subst.find(e.var);
      if (it == subst.end()) continue;
      int x = e.var;
      eq_substitute_var(T, x, it->second);
      changed = true;
      break;
    }
  }
  for (const la::Equation::VarCoeff& e : T.eq_.coeffs())
    if (e.var != v && vars_to_eliminate.find(e.var) != vars_to_eliminate.end()) return false;
  out = TheoryLit(get_term(&T));
  return true;
}

}  // namespace zolv::existelim
