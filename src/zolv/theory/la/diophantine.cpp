/*
 * Decides whether linear equations have an integer solution by eliminating variables and testing
 * divisibility, and separately finds short integer vectors close to a given direction. An equation
 * is a sum equal to zero, in which a negative variable -id is a tag telling how much of input
 * equation id went into it. do_check takes a small coefficient from a heap, decompose solves for
 * its variable, and substitute rewrites the equations not yet solved. In incremental mode
 * add_equation solves at once and pop_equation undoes the last addition; otherwise check starts
 * the solving.
 */
#include "zolv/theory/la/diophantine.h"

#include <algorithm>
#include <iostream>
#include <sstream>
#include <utility>

#include "zolv/theory/la/deltanumber.h"

namespace zolv::laz {

// ---------------------------------------------------------------------------
// Equations

Equation& Equation::comb_with(const Equation& e, const QNumber& k)
{
  // The sum this + k * e is built in a copy of e, so e may be this same object; the swap leaves
  // the old contents to be freed with t.
  Equation t(e);
  for (VarCoeff& c : t.coeffs_) c.coeff *= k;
  if (const QNumber* kc = t.get_constant()) const_cast<QNumber&>(*kc) *= k;
  for (const VarCoeff& c : coeffs_) t.add_var(c.coeff, c.var);
  if (const QNumber* kc = get_constant()) t.add_const(*kc);
  std::swap(coeffs_, t.coeffs_);
  std::swap(basic_or_const_, t.basic_or_const_);
  return *this;
}

Equation& Equation::comb_with(const QNumber& k1, const Equation& e, const QNumber& k2)
{
  mult(k1);
  return comb_with(e, k2);
}

Equation& Equation::substitute_var(int x, const Equation& e)
{
  // The coefficient is read first because the base call eliminates x. The constant is then handled
  // here, for an e of the form -x + ... = 0: putting -x + 2z + 5 = 0 into 3x + y + 2 = 0 adds 3 *
  // 5 and gives the constant 17.
  const QNumber c = get_coeff(x);
  la::Equation::substitute_var(x, e, nullptr);
  const QNumber* ek = e.get_constant();
  if (la::sgn(c) != 0 && ek) {
    const QNumber* k = get_constant();
    if (k)
      const_cast<QNumber&>(*k) += c * *ek;
    else
      basic_or_const_ = reinterpret_cast<std::uintptr_t>(new QNumber(c * *ek)) | 1;
  }
  return *this;
}

namespace {

void write_coeff(std::ostream& out, const QNumber& q)
{
  out << q.get_num().to_str();
  if (!q.is_integer()) out << "/" << q.get_den().to_str();
}

}  // namespace

std::string Equation::to_str() const
{
  const QNumber* k = get_constant();
  if (coeffs_.empty() && !k) return "EMPTY";
  std::ostringstream out;
  for (const VarCoeff& e : coeffs_) {
    write_coeff(out, e.coeff);
    out << "*x" << e.var << " + ";
  }
  if (k) out << *k << " + ";
  std::string s = out.str();
  s.resize(s.size() - 3);
  return s + " = 0";
}

std::ostream& operator<<(std::ostream& out, const Equation& e) { return out << e.to_str(); }

// ---------------------------------------------------------------------------
// The system

bool DiophantineSystem::HeapElem::operator<(const HeapElem& o) const
{
  // The standard heap keeps its greatest element on top, so the comparison is reversed: a
  // coefficient of 2 comes out before one of -3. Ties go to the smaller variable, then the smaller
  // equation id, which keeps the order deterministic.
  int c = zolv::cmp(coeff.abs(), o.coeff.abs());
  if (c != 0) return c > 0;
  if (var != o.var) return var > o.var;
  return eq_id > o.eq_id;
}

DiophantineSystem::DiophantineSystem(FreshVarProvider* provider, bool inc)
    : fresh_var_provider(provider), incremental(inc)
{
}

bool DiophantineSystem::choose_var(const Equation& e, int id, HeapElem* out) const
{
  const la::Equation::VarCoeff* best = nullptr;
  for (const la::Equation::VarCoeff& c : e.coeffs()) {
    // Tags are never eliminated, since they have to survive into the conflict equation as its
    // explanation. An equation with nothing but tags therefore never enters the queue.
    if (c.var < 0 || la::sgn(c.coeff) == 0) continue;
    if (!best || zolv::cmp(c.coeff.abs(), best->coeff.abs()) < 0) best = &c;
  }
  if (!best) return false;
  out->coeff = best->coeff;
  out->var = best->var;
  out->eq_id = id;
  return true;
}

void DiophantineSystem::push_var(Equation& e, int id)
{
  HeapElem h;
  if (!choose_var(e, id, &h)) return;
  var_queue.push_back(std::move(h));
  std::push_heap(var_queue.begin(), var_queue.end());
}

void DiophantineSystem::init_var_queue()
{
  for (auto& [id, e] : equations) {
    HeapElem h;
    if (choose_var(e, id, &h)) var_queue.push_back(std::move(h));
  }
  std::make_heap(var_queue.begin(), var_queue.end());
}

void DiophantineSystem::push_artificial_var(int v)
{
  // Fresh variables and the negative marker of an added equation share this list. The marker is
  // where pop_equation stops giving fresh variables back.
  artificial_vars.push_back(v);
  if (v > 0) artificial_var_set.insert(v);
}

bool DiophantineSystem::infeasible(const Equation& e)
{
  // An integer solution exists exactly when the gcd of the ordinary coefficients divides the
  // constant: 6x + 4y + 3 = 0 fails because 2 does not divide 3. Tags count as zero here, and with
  // no ordinary variable left any nonzero constant is a contradiction.
  QNumber g;
  for (const la::Equation::VarCoeff& c : e.coeffs()) {
    if (c.var < 0 || la::sgn(c.coeff) == 0) continue;
    g = la::sgn(g) == 0 ? c.coeff.abs() : zolv::gcd(g, c.coeff);
  }
  const QNumber* k = e.get_constant();
  if (la::sgn(g) == 0) return k && la::sgn(*k) != 0;
  if (!k) return false;
  return !g.divides(*k);
}

bool DiophantineSystem::add_equation(int id, const Equation& e)
{
  // The id must be positive: its negation serves as the tag, and negative ids belong to equations
  // made by decompose. On failure the equation stays in the table; in incremental mode it is also
  // on the stack, so pop_equation can remove it.
  Equation& slot = equations[id];
  if (incremental)
    do_apply_substitution(e, &slot);
  else
    slot = e;
  slot.add_var(QNumber(1l), -id);
  assert_ok(slot);
  if (incremental) {
    last_added_idx = equations_stack.size();
    equations_stack.push_back(id);
    push_artificial_var(-id);
  }
  consistent = !infeasible(slot);
  if (!consistent) {
    conflict_eq = slot;
    return false;
  }
  if (incremental) {
    push_var(slot, id);
    consistent = do_check();
    return consistent;
  }
  return true;
}

bool DiophantineSystem::check()
{
  if (!incremental) init_var_queue();
  return do_check();
}

bool DiophantineSystem::do_check()
{
  bool conflict = false;
  while (!var_queue.empty()) {
    if (termination_test) (*termination_test)();
    std::pop_heap(var_queue.begin(), var_queue.end());
    HeapElem h = std::move(var_queue.back());
    var_queue.pop_back();
    // Queue entries are not updated when an equation changes, so an entry may name a variable or
    // equation already solved, an equation since erased, or a variable that has cancelled out.
    // Such entries are skipped, and decompose reads the current coefficient instead of the queued
    // one.
    if (has_substitution(h.var) || substituted_eqs.find(h.eq_id) != substituted_eqs.end()) continue;
    auto it = equations.find(h.eq_id);
    if (it == equations.end()) continue;
    Equation& e = it->second;
    if (la::sgn(e.get_coeff(h.var)) == 0) continue;
    int z = 0;
    Equation d = decompose(h.var, e, &z);
    assert_ok(e);
    if (z != 0) {
      assert_ok(d);
      Equation& slot = equations[-z];
      slot = std::move(d);
      push_var(slot, -z);
      if (incremental) equations_stack.push_back(-z);
    }
    // equations[-z] may have moved the table: look e up again.
    if (!substitute(h.var, h.eq_id, equations[h.eq_id])) {
      var_queue.clear();
      conflict = true;
      break;
    }
  }
  consistent = !conflict;
  return consistent;
}

Equation DiophantineSystem::decompose(int x, Equation& e, int* new_var)
{
  *new_var = 0;
  const QNumber a = e.get_coeff(x);
  if (a == -1) return Equation();
  // Dividing by m turns x's coefficient into -1; whole parts stay in e and fractions go to r. For
  // -3x + 7y + 4 = 0, m is 3, e becomes -x + 2y + 1 + z = 0 and the returned equation is y - 3z +
  // 1 = 0. When z is introduced, m times the new e plus the returned equation equals the old e.
  const QNumber m = -a;
  Equation r;
  std::vector<la::Equation::VarCoeff> kept;
  kept.reserve(e.coeffs_.size());
  for (la::Equation::VarCoeff& c : e.coeffs_) {
    if (c.var == x) {
      kept.push_back({x, QNumber(-1l)});
      continue;
    }
    QNumber b = c.coeff / m;
    QNumber q = b.self_decompose();  // b keeps the remainder
    if (la::sgn(b) != 0) r.add_var(b, c.var);
    if (la::sgn(q) != 0) kept.push_back({c.var, std::move(q)});
  }
  e.coeffs_.swap(kept);
  if (const QNumber* kp = e.get_constant()) {
    // The value is copied because add_const changes the constant that kp refers to.
    QNumber k = *kp;
    e.add_const(-k);
    QNumber b = k / m;
    QNumber q = b.self_decompose();
    if (la::sgn(q) != 0) e.add_const(q);
    if (la::sgn(b) != 0) r.add_const(b);
  }
  if (r.empty()) return Equation();
  bool all_tags = true;
  for (const la::Equation::VarCoeff& c : r.coeffs())
    if (c.var >= 0) all_tags = false;
  // If x's coefficient divides the other ordinary coefficients, it also divides the constant of an
  // equation that passed infeasible, so only tags have fractions. They go back into e, which is
  // why proof coefficients can be fractional, and no fresh variable is needed.
  if (all_tags) {
    for (const la::Equation::VarCoeff& c : r.coeffs()) e.add_var(c.coeff, c.var);
    return Equation();
  }
  int z = fresh_var_provider->new_var();
  push_artificial_var(z);
  *new_var = z;
  e.add_var(QNumber(1l), z);
  // Solves e for z without the tags; in the example above, z = x - 2y - 1.
  Equation def;
  for (const la::Equation::VarCoeff& c : e.coeffs_)
    if (c.var >= 0 && c.var != z && la::sgn(c.coeff) != 0) def.add_var(-c.coeff, c.var);
  if (const QNumber* k = e.get_constant()) def.add_const(-*k);
  artificial_defs[z] = std::move(def);
  r.add_var(QNumber(-1l), z);
  r.mult(m);
  return r;
}

bool DiophantineSystem::substitute(int x, int id, const Equation& e)
{
  // Both maps are filled before the loop so that the defining equation is skipped along with those
  // solved earlier. Solved equations are not rewritten, so their right sides may mention variables
  // eliminated later.
  substituted_vars[x] = id;
  substituted_eqs[id] = x;
  for (auto& [id2, e2] : equations) {
    if (substituted_eqs.find(id2) != substituted_eqs.end()) continue;
    if (la::sgn(e2.get_coeff(x)) == 0) continue;
    e2.substitute_var(x, e);
    assert_ok(e2);
    if (infeasible(e2)) {
      conflict_eq = e2;
      return false;
    }
    push_var(e2, id2);
  }
  return true;
}

bool DiophantineSystem::do_apply_substitution(const Equation& src, Equation* dst) const
{
  *dst = src;
  bool changed = false;
  // One pass is not enough, because a definition can bring in variables that were eliminated after
  // it. It holds none eliminated before it, so the chain ends. The search restarts after each step
  // since substitute_var changes the entries being walked.
  for (;;) {
    int found = 0;
    const Equation* def = nullptr;
    for (const la::Equation::VarCoeff& c : dst->coeffs()) {
      if (la::sgn(c.coeff) == 0) continue;
      auto it = substituted_vars.find(c.var);
      if (it == substituted_vars.end()) continue;
      found = c.var;
      def = &equations.find(it->second)->second;
      break;
    }
    if (!def) break;
    dst->substitute_var(found, *def);
    changed = true;
  }
  return changed;
}

bool DiophantineSystem::apply_substitution(const Equation& src, Equation* dst, std::vector<int>* ids, QNumber* gcd,
                                           std::vector<QNumber>* coeffs) const
{
  // Results are added into dst and coeffs, so both should come in empty. The constant joins before
  // the division by the gcd: 4x + 6y + 3 gives a gcd of 2 and 2x + 3y + 3/2, where the fractional
  // constant shows that no integer solution exists.
  Equation t;
  bool changed = do_apply_substitution(src, &t);
  ids->clear();
  QNumber g;
  for (const la::Equation::VarCoeff& c : t.coeffs()) {
    if (la::sgn(c.coeff) == 0) continue;
    if (c.var < 0) {
      ids->push_back(-c.var);
      if (coeffs) coeffs->push_back(c.coeff);
    } else {
      g = zolv::gcd(g, c.coeff);
      dst->add_var(c.coeff, c.var);
    }
  }
  if (gcd) *gcd = g;
  if (const QNumber* k = t.get_constant()) dst->add_const(*k);
  if (la::sgn(g) != 0) dst->mult(g.inv());
  return changed;
}

int DiophantineSystem::get_last_added_equation() const
{
  return last_added_idx < equations_stack.size() ? equations_stack[last_added_idx] : 0;
}

int DiophantineSystem::pop_equation()
{
  // The stack must not be empty. Entries above the last input equation are the ones decompose
  // derived while solving it, and they go first. Older equations need no repair, provided an
  // inconsistent one is popped before the next is added: they are solved or hold only tags, and
  // substitute leaves both alone.
  int top = equations_stack[last_added_idx];
  while (!equations_stack.empty() && equations_stack.back() != top) {
    int d = equations_stack.back();
    equations.erase(d);
    equations_stack.pop_back();
    auto it = substituted_eqs.find(d);
    if (it != substituted_eqs.end()) {
      substituted_vars.erase(it->second);
      substituted_eqs.erase(d);
    }
  }
  while (!artificial_vars.empty()) {
    int v = artificial_vars.back();
    artificial_vars.pop_back();
    if (v < 1) break;
    artificial_var_set.erase(v);
    fresh_var_provider->free_var(v);
  }
  equations.erase(top);
  if (!equations_stack.empty()) equations_stack.pop_back();
  auto it = substituted_eqs.find(top);
  if (it != substituted_eqs.end()) {
    substituted_vars.erase(it->second);
    substituted_eqs.erase(top);
  }
  last_added_idx = 0;
  // Derived equations have negative ids, so the nearest positive entry is the previous input
  // equation.
  for (std::size_t i = equations_stack.size(); i-- > 0;)
    if (equations_stack[i] > 0) {
      last_added_idx = i;
      break;
    }
  // Elements queued for the popped equations are stale now.
  var_queue.clear();
  return top;
}

void DiophantineSystem::reset()
{
  consistent = true;
  conflict_eq = Equation();
  equations.clear();
  var_queue.clear();
  substituted_vars.clear();
  substituted_eqs.clear();
  while (!artificial_vars.empty()) {
    int v = artificial_vars.back();
    artificial_vars.pop_back();
    if (v > 0) fresh_var_provider->free_var(v);
  }
  artificial_var_set.clear();
}

void DiophantineSystem::get_unsat_proof(std::vector<int>* ids, std::vector<QNumber>* coeffs) const
{
  // The tag coefficients are the multipliers that combine the inputs into the contradiction. With
  // 2x - y = 0 as 1 and y - 2w - 1 = 0 as 2, eliminating y gives 2x - 2w - 1 = 0, and both ids
  // come out with coefficient 1.
  for (const la::Equation::VarCoeff& c : conflict_eq.coeffs()) {
    if (c.var >= 0 || la::sgn(c.coeff) == 0) continue;
    ids->push_back(-c.var);
    if (coeffs) coeffs->push_back(c.coeff);
  }
  // Entries are sorted ascending, so the most negative tag (the largest
  // id) came first: identifiers come out in decreasing order.
}

void DiophantineSystem::build_model()
{
  model.clear();
  for (const auto& [var, id] : substituted_vars) model[var] = equations.find(id)->second;
}

bool DiophantineSystem::get_model_value(int var, Equation* out) const
{
  auto it = model.find(var);
  if (it == model.end()) return false;
  Equation t = it->second;
  // The stored definition holds var with coefficient -1, so adding it once leaves the value: -x +
  // 2y + 1 = 0 becomes 2y + 1. The loop then expands eliminated variables until only free ones
  // remain. A variable absent from the model is itself free and gives false.
  t.add_var(QNumber(1l), var);
  for (;;) {
    int found = 0;
    const Equation* def = nullptr;
    for (const la::Equation::VarCoeff& c : t.coeffs()) {
      if (la::sgn(c.coeff) == 0) continue;
      auto m = model.find(c.var);
      if (m == model.end()) continue;
      found = c.var;
      def = &m->second;
      break;
    }
    if (!def) break;
    t.substitute_var(found, *def);
  }
  for (const la::Equation::VarCoeff& c : t.coeffs())
    if (c.var >= 0 && la::sgn(c.coeff) != 0) out->add_var(c.coeff, c.var);
  if (const QNumber* k = t.get_constant()) out->add_const(*k);
  return true;
}

void DiophantineSystem::dump_tableau(std::ostream& os) const
{
  os << "BEGIN DIOPHANTINE TABLEAU\n"
     << "equations:\n";
  for (const auto& [id, e] : equations) os << id << " : " << e.to_str() << "\n";
  os << "\nsubstituted_vars:\n";
  for (const auto& [v, id] : substituted_vars) os << v << " : " << id << "\n";
  os << "\nsubstituted_eqs:\n";
  for (const auto& [id, v] : substituted_eqs) os << id << " : " << v << "\n";
  os << "\nvar_queue:\n";
  for (const HeapElem& h : var_queue) {
    os << "var: " << h.var << ", coeff: ";
    write_coeff(os, h.coeff);
    os << ", eq_id: " << h.eq_id << "\n";
  }
  os << "\nequations_stack:\n";
  for (int id : equations_stack) os << id << "\n";
  os << "END DIOPHANTINE TABLEAU" << std::endl;
}

void DiophantineSystem::dump_tableau() const { dump_tableau(std::cout); }

// ---------------------------------------------------------------------------
// Short directions (Lenstra-Lenstra-Lovasz reduction over a Gram matrix)

namespace {

QNumber rounded(const QNumber& q) { return (q + QNumber(1l, 2l)).floor(); }

}  // namespace

bool short_parallel_direction(const std::vector<QNumber>& a, std::vector<QNumber>* d, int across_bits)
{
  const std::size_t n = a.size();
  if (n < 2 || n > 8) return false;
  QNumber norm;
  for (const QNumber& x : a) {
    if (!x.is_integer()) return false;
    norm += x * x;
  }
  // A zero vector has no direction, and the nonzero norm also makes the form below positive
  // definite, so the divisions by bstar are defined.
  if (la::sgn(norm) == 0) return false;
  // G = |a|^2 I + M^2 (|a|^2 I - a a^T): |d|^2 against M^2 times the square
  // of d's part across a (both scaled by |a|^2 to stay integral).
  const QNumber m2(1l << across_bits);
  std::vector<std::vector<QNumber>> g(n, std::vector<QNumber>(n));
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) {
      // For a = (3, 4) and across_bits 4, the direction (1, 1) scores 66, (1, 0) scores 281 and a
      // itself 625, so a short vector almost along a wins. A vector and its negation score the
      // same, so the result may point against a.
      QNumber across = (i == j ? norm : QNumber()) - a[i] * a[j];
      g[i][j] = (i == j ? norm : QNumber()) + m2 * across;
    }
  std::vector<std::vector<QNumber>> b(n, std::vector<QNumber>(n));
  for (std::size_t i = 0; i < n; ++i) b[i][i] = QNumber(1l);
  auto form = [&](const std::vector<QNumber>& x, const std::vector<QNumber>& y) {
    QNumber s;
    for (std::size_t i = 0; i < n; ++i) {
      if (la::sgn(x[i]) == 0) continue;
      for (std::size_t j = 0; j < n; ++j)
        if (la::sgn(y[j]) != 0) s += x[i] * g[i][j] * y[j];
    }
    return s;
  };
  std::vector<std::vector<QNumber>> mu(n, std::vector<QNumber>(n));
  std::vector<QNumber> bstar(n);
  auto orthogonalize = [&] {
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < i; ++j) {
        QNumber r = form(b[i], b[j]);
        for (std::size_t k = 0; k < j; ++k) r -= mu[j][k] * mu[i][k] * bstar[k];
        mu[i][j] = r / bstar[j];
      }
      QNumber r = form(b[i], b[i]);
      for (std::size_t k = 0; k < i; ++k) r -= mu[i][k] * mu[i][k] * bstar[k];
      bstar[i] = r;
    }
  };
  // Each swap shrinks the product of the orthogonal lengths by a factor
  // 3/4, which bounds the rounds by the size of the entries; the cap is
  // only a guard.
  const QNumber three_quarters(3l, 4l);
  std::size_t k = 1;
  for (int rounds = 0; k < n && rounds < 20000; ++rounds) {
    orthogonalize();
    for (std::size_t j = k; j-- > 0;) {
      // Subtracting whole multiples keeps the basis integral and spanning the same lattice. mu is
      // recomputed after each change because the next j depends on it.
      QNumber q = rounded(mu[k][j]);
      if (la::sgn(q) == 0) continue;
      for (std::size_t i = 0; i < n; ++i) b[k][i] -= q * b[j][i];
      orthogonalize();
    }
    if (bstar[k] < (three_quarters - mu[k][k - 1] * mu[k][k - 1]) * bstar[k - 1]) {
      std::swap(b[k], b[k - 1]);
      // After a swap the previous pair may be out of order again, so the scan steps back, but not
      // below 1 because k - 1 is used as an index.
      k = k > 1 ? k - 1 : 1;
    } else {
      ++k;
    }
  }
  if (k < n) return false;
  // The shortest of the reduced basis under the form.
  std::size_t best = 0;
  std::vector<QNumber> len(n);
  // The reduced basis is not necessarily sorted by length, so its vectors are all compared.
  for (std::size_t i = 0; i < n; ++i) {
    len[i] = form(b[i], b[i]);
    if (len[i] < len[best]) best = i;
  }
  *d = b[best];
  return true;
}

}  // namespace zolv::laz
