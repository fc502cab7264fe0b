// Delta-rationals q + k*delta for the simplex, delta a positive
// infinitesimal (the standard trick for strict bounds in DPLL(T) simplex
// solvers). A value is one word pointing at a pooled, reference-counted
// payload; bit 0 of the word marks plus or minus infinity.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "zolv/utils/dnumber_repr.h"
#include "zolv/utils/exception.h"
#include "zolv/utils/qnumber.h"

namespace zolv::la {

// The sign of a rational, -1, 0 or 1, without arithmetic.
inline int sgn(const QNumber& x)
{
  if (x.is_big()) return mpz_sgn(x.pair()->n);
  return (x.num > 0) - (x.num < 0);
}

class DNumber : public DNumberPayload {
 public:
  DNumber() : repr_(reinterpret_cast<std::uintptr_t>(&zero)) {}
  template <class Q, class K>
  DNumber(const Q& q, const K& k) : repr_(reinterpret_cast<std::uintptr_t>(num_repr::alloc(QNumber(q), QNumber(k), 1)))
  {
  }
  DNumber(int q, int k, bool is_inf)
      : repr_(reinterpret_cast<std::uintptr_t>(num_repr::alloc(QNumber(q), QNumber(k), 1)) | (is_inf ? 1 : 0))
  {
  }
  DNumber(const DNumber& o) : repr_(o.repr_) { retain(); }
  ~DNumber() { drop(); }
  DNumber& operator=(const DNumber& o)
  {
    if (o.repr_ == repr_) return *this;
    o.retain();
    drop();
    repr_ = o.repr_;
    return *this;
  }

  bool is_inf() const { return repr_ & 1; }
  const QNumber& q() const { return repr()->value; }
  const QNumber& k() const { return repr()->delta; }

  // Adds b in place; a shared payload is replaced, never changed.
  DNumber& operator+=(const DNumber& b);
  // Subtracts b in place (finite b only, as operator-).
  DNumber& operator-=(const DNumber& b);
  DNumber operator*(const QNumber& c) const;
  // this += t * c (the value of the two steps), in place when the payload
  // is not shared.
  DNumber& add_mul(const DNumber& t, const QNumber& c);
  // The greatest integer not above q + k*delta.
  QNumber floor() const;
  std::string to_str() const;

  static const DNumber minus_inf;
  static const DNumber plus_inf;
  static num_repr zero;

  // The payload count (2 for the shared zero); for tests of sharing.
  int refcount() const { return repr()->count; }
  bool same_repr(const DNumber& o) const { return repr_ == o.repr_; }

 private:
  friend DNumber operator+(const DNumber& a, const DNumber& b);
  friend DNumber operator-(const DNumber& a, const DNumber& b);
  explicit DNumber(num_repr* r) : repr_(reinterpret_cast<std::uintptr_t>(r)) {}
  DNumber(num_repr* r, bool is_inf) : repr_(reinterpret_cast<std::uintptr_t>(r) | (is_inf ? 1 : 0)) {}

  num_repr* repr() const { return reinterpret_cast<num_repr*>(repr_ & ~std::uintptr_t(1)); }
  void retain() const
  {
    num_repr* r = repr();
    if (r != &zero) ++r->count;
  }
  void drop()
  {
    num_repr* r = repr();
    if (r != &zero && --r->count == 0) num_repr::release(r);
  }

  std::uintptr_t repr_;
};

DNumber operator+(const DNumber& a, const DNumber& b);
// a - b; a finite a needs a finite b (an internal error otherwise).
DNumber operator-(const DNumber& a, const DNumber& b);
inline DNumber operator*(const QNumber& c, const DNumber& d) { return d * c; }

// -1, 0 or 1; with check_inf, infinities order below and above every
// finite value.
int cmp(const DNumber& a, const DNumber& b, bool check_inf = true);
inline bool operator<(const DNumber& a, const DNumber& b) { return cmp(a, b, true) < 0; }
inline bool operator>(const DNumber& a, const DNumber& b) { return cmp(a, b, true) > 0; }
inline bool operator<=(const DNumber& a, const DNumber& b) { return cmp(a, b, true) <= 0; }
inline bool operator>=(const DNumber& a, const DNumber& b) { return cmp(a, b, true) >= 0; }
inline bool operator==(const DNumber& a, const DNumber& b) { return cmp(a, b, true) == 0; }
inline bool operator!=(const DNumber& a, const DNumber& b) { return cmp(a, b, true) != 0; }

std::ostream& operator<<(std::ostream& out, const DNumber& d);

}  // namespace zolv::la
