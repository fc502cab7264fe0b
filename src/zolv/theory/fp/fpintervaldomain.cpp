// Bounds, constraints and the interval domain; the mid-point helpers.
#include "zolv/theory/fp/fpintervaldomain.h"

#include <new>
#include <sstream>

#include "zolv/theory/fp/fpterms.h"
#include "zolv/utils/bvnumber.h"
#include "zolv/utils/hashmap.h"

namespace zolv {
namespace fp {

// Both sentinels carry the word 0, so top and bottom print alike, as "<NULL>" with the upper-bound
// sign.
void FpBoundElement::print(std::ostream& out) const
{
  out << "MI(";
  if (term())
    out << term()->to_shallow_str();
  else
    out << "<NULL>";
  out << (is_lower() ? " >= " : " <= ") << value.to_str() << ")";
}

std::string FpBoundElement::to_str() const
{
  std::ostringstream s;
  print(s);
  return s.str();
}

FpConstraint::~FpConstraint() = default;

std::string FpConstraint::to_str() const
{
  std::ostringstream s;
  print(s);
  return s.str();
}

void FpBoundsConstraint::print(std::ostream& out) const
{
  out << "C[";
  for (const FpBoundElement& e : *this) {
    out << ' ';
    e.print(out);
  }
  out << " ]";
}

void FpTLitConstraint::print(std::ostream& out) const
{
  out << "C[ ";
  if (lit.is_negated()) out << '!';
  out << lit.atom()->to_str() << '{' << lit.atom()->get_id() << '}' << " ]";
}

FpRedundancyListener::~FpRedundancyListener() = default;

FpIntervalDomain::FpIntervalDomain(TermManager* mgr) : d_mgr(mgr)
{
  // Every chunk holds 1024 cells: bounds are made and dropped all the time.
  d_pool.d_next_chunk_size = 1024;
  d_pool.d_growth = 1.0f;
  d_pool.d_max_chunk_size = 0;
}

FpIntervalDomain::~FpIntervalDomain() = default;

// The pool hands out raw memory, so the element is built in place. If copying the value throws,
// the cell goes back to the pool before the exception travels on; otherwise it would be lost.
FpBoundElement* FpIntervalDomain::new_FpBoundElement(bool lower, const Term* var, const IEEEFloat& value)
{
  void* cell = d_pool.allocate();
  try {
    return new (cell) FpBoundElement(lower, var, value);
  } catch (...) {
    d_pool.release(cell);
    throw;
  }
}

void FpIntervalDomain::release_FpBoundElement(FpBoundElement* e)
{
  // The sentinels are members of the domain, not pool cells, so they must not reach the pool. The
  // destructor is run by hand because the cell was filled by placement new.
  if (!e || e == &d_top || e == &d_bottom) return;
  e->~FpBoundElement();
  d_pool.release(e);
}

bool FpIntervalDomain::leq(const FpBoundElement* a, const FpBoundElement* b) const
{
  // Sentinels are told by address and settled first; their null terms would otherwise compare as
  // ordinary bounds.
  if (a == &d_bottom) return true;
  if (b == &d_top) return true;
  if (a == &d_top || b == &d_bottom) return false;
  if (a->term() != b->term() || a->is_lower() != b->is_lower()) return false;
  // A lower bound entails one that is no higher: x >= 5 entails x >= 3. Upper bounds go the other
  // way. The packed order keeps the zeros apart, so x >= +0 entails x >= -0 but not the reverse.
  if (a->is_lower()) return !packed_lt(a->value, b->value);
  return !packed_lt(b->value, a->value);
}

// The first pass finds the weakest value per term and direction, the second drops the bounds that
// differ from it. In x >= 3 or x >= 5 the smaller value 3 survives; for upper bounds the larger
// one does. Dropped elements are not given back to the pool here.
void FpIntervalDomain::remove_redundant(std::vector<FpBoundElement*>& bounds, FpRedundancyListener* proofs)
{
  if (bounds.empty()) return;
  struct Weakest {
    bool has_lower = false, has_upper = false;
    IEEEFloat lower, upper;
  };
  hsh::HashMap<const Term*, Weakest> seen;
  for (FpBoundElement* e : bounds) {
    Weakest& w = seen[e->term()];
    const bool lower = e->is_lower();
    bool& has = lower ? w.has_lower : w.has_upper;
    IEEEFloat& v = lower ? w.lower : w.upper;
    if (!has) {
      has = true;
      v = e->value;
      continue;
    }
    const bool weaker = lower ? packed_lt(e->value, v) : packed_lt(v, e->value);
    if (proofs) {
      // The table keeps values, not elements, so the bound met earlier is rebuilt on the stack for
      // the listener. This must happen before v is overwritten below.
      FpBoundElement recorded(lower, e->term(), v);
      if (weaker)
        proofs->notify_redundant(&recorded, e);
      else
        proofs->notify_redundant(e, &recorded);
    }
    if (weaker) v = e->value;
  }
  // Compacts in place: k never passes the read position, and the survivors keep their order.
  std::size_t k = 0;
  for (FpBoundElement* e : bounds) {
    const Weakest& w = seen.find(e->term())->second;
    if (packed_eq(e->value, e->is_lower() ? w.lower : w.upper)) bounds[k++] = e;
  }
  bounds.resize(k);
}

FpBoundsConstraint* FpIntervalDomain::get_constraint(const std::vector<FpBoundElement*>& bounds)
{
  FpBoundsConstraint* c = new FpBoundsConstraint();
  c->reserve(bounds.size());
  // Bounds are copied by value, so the constraint does not depend on the pool cells it was made
  // from.
  for (const FpBoundElement* e : bounds) c->push_back(*e);
  return c;
}

namespace utils {

IEEEFloat pick_mid_avg(IEEEFloat a, IEEEFloat b)
{
  // The mean of a value and itself is that value (the arithmetic below would
  // turn +0 into -0 and two equal infinities into +0).
  if (packed_eq(a, b)) return a;
  if (a.is_nan() || b.is_nan()) return pick_mid_packed(a, b);
  if (a < b) std::swap(a, b);
  // After the swap a is the larger operand and equal pairs are gone, so two infinities here are
  // +inf and -inf.
  if (a.is_inf() && b.is_inf()) return IEEEFloat::zero(a.get_format());
  if (a.is_inf()) a = IEEEFloat::max_value(a.get_format());
  // Rounding down also tames overflow: for the largest value and its negation, a - b gives the
  // largest value M instead of +inf, and M / 2 - M is still between the operands.
  a.set_rounding_mode(IEEEFloat::RM_TOWARD_NEGATIVE);
  if (b.is_inf()) {
    IEEEFloat m = IEEEFloat::max_value(a.get_format());
    m.self_neg();
    b = m;
  }
  IEEEFloat two = IEEEFloat::from_number(QNumber(2l), a.get_format(), IEEEFloat::RM_NEAREST_EVEN);
  a -= b;
  a /= two;
  a += b;
  return a;
}

namespace {

// Position in the packed chain: +0 is 0, +x its magnitude, -0 is -1, -x is
// -(magnitude) - 1, so NaN (sign set, magnitude just above -inf's) comes
// first.
QNumber packed_rank(const IEEEFloat& v)
{
  const IEEEFloat::format& f = v.get_format();
  const std::size_t sign = f.exponent_width + f.significand_width;
  QNumber p = v.get_bits();
  if (!BVNumber::test_bit(p, sign)) return p;
  BVNumber::set_bit(p, sign, false);
  // For -0 the cleared pattern is 0 and the rank -1; the smallest negative value has magnitude 1
  // and rank -2.
  return -p - 1l;
}

IEEEFloat from_rank(const QNumber& r, const IEEEFloat::format& f)
{
  if (!(r < QNumber(0l))) return IEEEFloat::from_bits(r, f);
  // Inverts packed_rank: -1 gives magnitude 0, which with the sign bit set is -0 again.
  QNumber p = -r - 1l;
  BVNumber::set_bit(p, f.exponent_width + f.significand_width, true);
  return IEEEFloat::from_bits(p, f);
}

}  // namespace

IEEEFloat pick_mid_packed(IEEEFloat a, IEEEFloat b)
{
  const IEEEFloat::format f = a.get_format();
  if (packed_eq(a, b)) {
    // No value lies above +inf: it is its own successor, and the caller sees
    // no progress.
    if (a.is_inf() && !a.get_sign()) return a;
    IEEEFloat r = a;
    r.packed_next(true);
    return r;
  }
  const bool lt = packed_lt(b, a);
  if (a.get_sign() != b.get_sign()) {
    IEEEFloat ma = a, mb = b;
    if (ma.is_nan()) ma.self_nan();
    ma.set_sign(false);
    mb.set_sign(false);
    if (!a.is_nan() && !b.is_nan() && ma.get_bits() == mb.get_bits()) return IEEEFloat::zero(f);
  }
  // Half the distance in the packed chain, counted from the lower operand;
  // -0 and +0 are two neighbouring positions.
  const QNumber ra = packed_rank(a), rb = packed_rank(b);
  const QNumber& lo = lt ? rb : ra;
  const QNumber& hi = lt ? ra : rb;
  QNumber d, rem;
  (hi - lo).divmod(QNumber(2l), d, rem);
  // Neighbours give b on either side. With a at rank 6 and b at 7 the half distance 0 is raised to
  // 1 and yields 7; with a at 7 and b at 6 it stays 0 and yields 6. A caller that replaces a by
  // the result therefore moves on.
  if (!lt && d == QNumber(0l)) d = QNumber(1l);
  return from_rank(lo + d, f);
}

bool is_terminal(const TermManager* mgr, const Term* t, bool exclude_interpreted)
{
  if (t->get_arity() == 0) return !(exclude_interpreted && mgr->is_interpreted(t->get_symbol()));
  return fp::is_terminal(mgr, t);
}

}  // namespace utils

}  // namespace fp
}  // namespace zolv
