// Delta-rational arithmetic and the process-wide constants.
#include "zolv/theory/la/deltanumber.h"

#include <ostream>
#include <sstream>

namespace zolv::la {

namespace {

// A payload of the two numbers in the two-word form where they fit (see
// QNumber::shrink).
DNumber::num_repr* alloc_shrunk(QNumber&& q, QNumber&& k)
{
  q.shrink();
  k.shrink();
  return DNumber::num_repr::alloc(q, k, 1);
}

// The payload pool hands out chunks of 16384 records, never growing; set
// before the first constant below takes a record.
struct PoolSettings {
  PoolSettings()
  {
    DNumber::pool.block_size = 16384;
    DNumber::pool.growth = 1.0f;
    DNumber::pool.max_block_size = 0;
  }
};
PoolSettings s_pool_settings;

[[noreturn]] void infinite_operand(const char* what)
{
  Exception e("internal error: ");
  e << what << " of an infinite delta-rational";
  e.dump_msg_and_raise_assertion();
  throw e;
}

}  // namespace

// The infinities' payloads live outside the pool, which may be gone when
// their last copies are destroyed at exit; the extra count keeps them from
// ever being handed back.
namespace {
DNumber::num_repr s_minus_inf_repr{QNumber(0l), QNumber(0l), 2};
DNumber::num_repr s_plus_inf_repr{QNumber(1l), QNumber(0l), 2};
}  // namespace

const DNumber DNumber::minus_inf(&s_minus_inf_repr, true);
const DNumber DNumber::plus_inf(&s_plus_inf_repr, true);
DNumber::num_repr DNumber::zero{QNumber(0l), QNumber(0l), 2};

DNumber operator+(const DNumber& a, const DNumber& b)
{
  if (a.is_inf()) return a;
  if (b.is_inf()) return b;
  return DNumber(alloc_shrunk(a.q() + b.q(), a.k() + b.k()));
}

DNumber operator-(const DNumber& a, const DNumber& b)
{
  if (a.is_inf()) return a;
  if (b.is_inf()) infinite_operand("subtraction");
  return DNumber(alloc_shrunk(a.q() - b.q(), a.k() - b.k()));
}

DNumber& DNumber::operator+=(const DNumber& b)
{
  if (is_inf()) return *this;
  if (b.is_inf()) return *this = b;
  num_repr* r = repr();
  if (r->count < 2) {
    r->value += b.q();
    r->delta += b.k();
    r->value.shrink();
    r->delta.shrink();
    return *this;
  }
  num_repr* n = alloc_shrunk(r->value + b.q(), r->delta + b.k());
  drop();
  repr_ = reinterpret_cast<std::uintptr_t>(n) | (repr_ & 1);
  return *this;
}

DNumber& DNumber::operator-=(const DNumber& b)
{
  if (is_inf()) return *this;
  if (b.is_inf()) infinite_operand("subtraction");
  num_repr* r = repr();
  if (r->count < 2) {
    r->value -= b.q();
    r->delta -= b.k();
    r->value.shrink();
    r->delta.shrink();
    return *this;
  }
  num_repr* n = alloc_shrunk(r->value - b.q(), r->delta - b.k());
  drop();
  repr_ = reinterpret_cast<std::uintptr_t>(n);
  return *this;
}

DNumber DNumber::operator*(const QNumber& c) const
{
  if (is_inf()) {
    // Only a positive factor keeps an infinity what it is.
    if (sgn(c) <= 0) infinite_operand("scaling");
    return *this;
  }
  return DNumber(alloc_shrunk(q() * c, k() * c));
}

DNumber& DNumber::add_mul(const DNumber& t, const QNumber& c)
{
  if (is_inf() || t.is_inf()) return *this += t * c;
  num_repr* r = repr();
  const bool delta = sgn(t.k()) != 0;
  if (r->count < 2) {
    r->value.add_mul(t.q(), c);
    r->value.shrink();
    if (delta) {
      r->delta.add_mul(t.k(), c);
      r->delta.shrink();
    }
    return *this;
  }
  QNumber q(r->value), k(r->delta);
  q.add_mul(t.q(), c);
  if (delta) k.add_mul(t.k(), c);
  num_repr* n = alloc_shrunk(std::move(q), std::move(k));
  drop();
  repr_ = reinterpret_cast<std::uintptr_t>(n);
  return *this;
}

QNumber DNumber::floor() const
{
  const QNumber& v = q();
  if (!v.is_integer()) return v.floor();
  if (k() < QNumber(0l)) return v - 1l;
  return v;
}

int cmp(const DNumber& a, const DNumber& b, bool check_inf)
{
  if (check_inf && a.is_inf() != b.is_inf()) {
    if (a.is_inf()) return a.q() == 0 ? -1 : 1;
    return b.q() == 0 ? 1 : -1;
  }
  if (a.same_repr(b)) return 0;
  int c = zolv::cmp(a.q(), b.q());
  if (c) return c < 0 ? -1 : 1;
  c = zolv::cmp(a.k(), b.k());
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::string DNumber::to_str() const
{
  if (is_inf()) {
    const DNumber& p = plus_inf;
    bool plus = same_repr(p) || (q() == p.q() && k() == p.k());
    return plus ? "+INF" : "-INF";
  }
  std::ostringstream out;
  out << "<" << q() << "," << k() << ">";
  return out.str();
}

std::ostream& operator<<(std::ostream& out, const DNumber& d) { return out << d.to_str(); }

}  // namespace zolv::la
