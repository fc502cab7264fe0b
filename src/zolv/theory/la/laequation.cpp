// Linear equations: arithmetic, basic-variable normalisation, substitution
// and text.
#include "zolv/theory/la/laequation.h"

#include <algorithm>
#include <sstream>

namespace zolv::la {

// get_coeff returns a reference to this object for a variable without an entry, so it has to stay
// zero for the life of the program.
const QNumber Equation::coeff_zero(0l);

namespace {

std::vector<Equation::VarCoeff>::const_iterator find_var(const std::vector<Equation::VarCoeff>& c, int v)
{
  // Gives the first entry with an id of at least v, which may belong to another variable or be the
  // end; get_coeff therefore compares the id again.
  return std::lower_bound(c.begin(), c.end(), v, [](const Equation::VarCoeff& e, int x) { return e.var < x; });
}

}  // namespace

Equation::Equation(const Equation& o) : coeffs_(o.coeffs_)
{
  // The low bit of basic_or_const_ marks an owned QNumber pointer; otherwise the word is (basic
  // variable + 1) << 1, so x5 is stored as 12 and zero means neither. Copying a pointer word as it
  // stands would give the number two owners.
  if (const QNumber* c = o.get_constant())
    basic_or_const_ = reinterpret_cast<std::uintptr_t>(new QNumber(*c)) | 1;
  else
    basic_or_const_ = o.basic_or_const_;
}

Equation& Equation::operator=(const Equation& o)
{
  if (this == &o) return *this;
  coeffs_ = o.coeffs_;
  const QNumber* oc = o.get_constant();
  if (oc && get_constant()) {
    *constant_ptr() = *oc;
  } else {
    // Frees the old number before its pointer is overwritten. oc stays valid, because
    // self-assignment has returned above.
    free_constant();
    basic_or_const_ = oc ? (reinterpret_cast<std::uintptr_t>(new QNumber(*oc)) | 1) : o.basic_or_const_;
  }
  return *this;
}

Equation::~Equation() { free_constant(); }

void Equation::free_constant()
{
  if (QNumber* c = constant_ptr()) {
    delete c;
    basic_or_const_ = 0;
  }
}

std::vector<int> Equation::get_variables() const
{
  std::vector<int> r;
  r.reserve(coeffs_.size());
  for (const VarCoeff& e : coeffs_) r.push_back(e.var);
  return r;
}

bool Equation::is_simple() const
{
  if (coeffs_.size() != 1) return false;
  const QNumber& c = coeffs_[0].coeff;
  return c == 1 || c == -1;
}

const QNumber& Equation::get_coeff(int v) const
{
  auto it = find_var(coeffs_, v);
  return it != coeffs_.end() && it->var == v ? it->coeff : coeff_zero;
}

Equation& Equation::mult(const QNumber& c)
{
  for (VarCoeff& e : coeffs_) {
    e.coeff *= c;
    e.coeff.shrink();
  }
  if (QNumber* k = constant_ptr()) {
    *k *= c;
    k->shrink();
  }
  return *this;
}

Equation& Equation::add_var(const QNumber& c, int v)
{
  if (c == 0) return *this;
  auto it = std::lower_bound(coeffs_.begin(), coeffs_.end(), v, [](const VarCoeff& e, int x) { return e.var < x; });
  // Inserting at the lower bound keeps the ids sorted, which the binary searches and the merge in
  // substitute_var rely on. A sum of zero drops the entry.
  if (it == coeffs_.end() || it->var != v) {
    coeffs_.insert(it, VarCoeff{v, c});
  } else {
    it->coeff += c;
    if (it->coeff == 0) coeffs_.erase(it);
  }
  return *this;
}

Equation& Equation::add_const(const QNumber& c)
{
  QNumber* k = constant_ptr();
  if (!k) {
    // The pointer replaces the whole word, so a basic variable recorded there would be lost.
    basic_or_const_ = reinterpret_cast<std::uintptr_t>(new QNumber(c)) | 1;
    return *this;
  }
  *k += c;
  if (*k == 0) free_constant();
  return *this;
}

void Equation::change_basic_var(int v)
{
  if (get_basic_var() == v) return;
  auto it = find_var(coeffs_, v);
  // Scaling by -1/a_v brings v to -1. For v = 3, 2*x1 - x2 + 4*x3 is scaled by -1/4 to -1/2*x1 +
  // 1/4*x2 - x3. The iterator is used unchecked, so v must have an entry.
  QNumber f = (-it->coeff).inv();
  for (VarCoeff& e : coeffs_) {
    if (e.var == v) {
      e.coeff = -1l;
    } else {
      e.coeff *= f;
    }
    e.coeff.shrink();
  }
  basic_or_const_ = static_cast<std::uintptr_t>(v + 1) << 1;
}

int Equation::guess_basic_var(int min)
{
  // Picks the smallest id above min that already sits at -1. With min at zero or below, a failed
  // first pass negates the coefficients and looks again: x2 + 3*x5 becomes -x2 - 3*x5 and gives 2.
  // The negation stays even when the result is -1.
  for (const VarCoeff& e : coeffs_)
    if (e.var > 0 && e.var > min && e.coeff == -1) return e.var;
  if (min > 0 || coeffs_.empty()) return -1;
  for (VarCoeff& e : coeffs_) e.coeff.self_neg();
  for (const VarCoeff& e : coeffs_)
    if (e.var > 0 && e.coeff == -1) return e.var;
  return -1;
}

void Equation::substitute_var(int v, const Equation& def, std::vector<int>* removed, std::vector<VarCoeff>& scratch)
{
  // Taken by value, because get_coeff refers into coeffs_ and the merge below moves those entries
  // away.
  const QNumber a = get_coeff(v);
  const int mode = a == 1 ? 1 : (a == -1 ? -1 : 0);
  scratch.clear();
  scratch.reserve(coeffs_.size() + def.coeffs_.size() - 1);
  auto i = coeffs_.begin(), ie = coeffs_.end();
  auto j = def.coeffs_.begin(), je = def.coeffs_.end();
  // Results go back to the two-word form where they fit: rows live long,
  // and a big entry would make every later pivot over it work in GMP.
  auto scaled = [&](const QNumber& d) {
    if (mode == 1) return d.shrunk();
    if (mode == -1) return (-d).shrunk();
    QNumber r = a * d;
    r.shrink();
    return r;
  };
  // The own entries are moved: the old vector only hands back its storage.
  while (i != ie || j != je) {
    if (j == je || (i != ie && i->var < j->var)) {
      // v is skipped on both sides rather than computed, since a + a*(-1) is zero. With x1 + 3*x7
      // and def 2*x1 - x2 - x7, a is 3 and the result is 7*x1 - 3*x2.
      if (i->var != v) {
        i->coeff.shrink();
        scratch.push_back(std::move(*i));
      }
      ++i;
    } else if (i == ie || j->var < i->var) {
      if (j->var != v) scratch.push_back(VarCoeff{j->var, scaled(j->coeff)});
      ++j;
    } else {
      if (i->var != v) {
        QNumber c = std::move(i->coeff);
        if (mode == 1)
          c += j->coeff;
        else if (mode == -1)
          c -= j->coeff;
        else
          c.add_mul(a, j->coeff);
        if (c == 0) {
          if (removed) removed->push_back(i->var);
        } else {
          c.shrink();
          scratch.push_back(VarCoeff{i->var, std::move(c)});
        }
      }
      ++i;
      ++j;
    }
  }
  // The old storage goes to scratch, so a caller passing the same scratch again saves allocations.
  coeffs_.swap(scratch);
}

void Equation::substitute_var(int v, const Equation& def, std::vector<int>* removed)
{
  std::vector<VarCoeff> scratch;
  substitute_var(v, def, removed, scratch);
}

std::string Equation::to_str(bool with_basic) const
{
  const QNumber* k = get_constant();
  if (coeffs_.empty() && !k) return "EMPTY";
  std::ostringstream out;
  int basic = get_basic_var();
  bool wrote = false;
  for (const VarCoeff& e : coeffs_) {
    if (!with_basic && e.var == basic) continue;
    if (wrote) out << " + ";
    out << e.coeff << "*x" << e.var;
    wrote = true;
  }
  if (k) {
    if (wrote) out << " + ";
    out << *k;
    wrote = true;
  }
  // A row holding only its basic variable has an empty right-hand side.
  if (!wrote) out << "0";
  out << " = 0";
  return out.str();
}

}  // namespace zolv::la
