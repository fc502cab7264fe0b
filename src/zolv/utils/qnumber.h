// Exact rationals of the solver. A value is two machine words: a two-word
// numerator/denominator pair computed with overflow-checked 64-bit steps, or,
// once a value no longer fits, a pointer to an owned pair of GMP integers
// (the denominator word 0 marks that big form). GMP does the big-form work.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <gmp.h>
#include <gmpxx.h>
#include <iosfwd>
#include <string>

namespace zolv {

// The memo of gcd(x, y) for 0 <= x, y <= 1023; 0 means not yet known (or
// out of the table's range).
long gcd_cache_at(long x, long y);

// The non-negative gcd of |a| and |b| through the memo table; gcd(a, 0) = |a|.
// Neither argument may be -2^63.
long gcd(long a, long b);

class QNumber {
 public:
  // The big form's pair, numerator first.
  struct BigPair {
    mpz_t n;
    mpz_t d;
  };

  // Four scratch integers shared by every big-form operation, alive from
  // before main to exit.
  struct GmpTemporaries {
    mpz_t t[4];
    GmpTemporaries();
    ~GmpTemporaries();
  };
  static GmpTemporaries gmp_tmp;

  // Two-word form: num/den with den > 0, coprime, neither word -2^63. Big
  // form: den == 0 and num holds the BigPair pointer.
  long num;
  long den;

  QNumber() : num(0), den(1) {}
  QNumber(long n) : num(n), den(1)
  {
    if (n == LONG_MIN) make_big();
  }
  // n/d reduced; throws zolv::Exception when d is 0. Big (and kept big) when
  // n or d is -2^63.
  QNumber(long n, long d);
  // Two-word when both parts fit a signed 32-bit int, big otherwise; d != 0.
  QNumber(const mpz_class& n, const mpz_class& d);
  explicit QNumber(const mpq_class& q);
  // Always big, from copies of n and d; the flag is not read.
  QNumber(mpz_srcptr n, mpz_srcptr d, bool);
  QNumber(const QNumber& o);
  QNumber(QNumber&& o) noexcept : num(o.num), den(o.den)
  {
    o.num = 0;
    o.den = 1;
  }
  ~QNumber()
  {
    if (den == 0) free_big();
  }

  QNumber& operator=(const QNumber& o);
  QNumber& operator=(QNumber&& o) noexcept;
  QNumber& operator=(long n);

  bool is_big() const { return den == 0; }
  BigPair* pair() const { return reinterpret_cast<BigPair*>(num); }

  // Restores the invariants after the words or the pair were written
  // directly.
  void normalize();
  // Two-word value only: moves it, unreduced, into a pair when a word is
  // -2^63; says whether it did.
  bool fix_int_min();
  // Two-word value only: moves it unchanged into a new pair.
  void make_big();
  // A big value small enough for the two-word form moves back to it (the
  // pair is freed); says whether it did. Arithmetic never does this by
  // itself: callers that keep values for long (the simplex's rows and
  // assignments) call it, so that one transient overflow does not leave
  // every later step in GMP.
  bool shrink() { return den == 0 && shrink_big(); }
  // A copy in the two-word form where the value fits it, else in the big
  // form.
  QNumber shrunk() const
  {
    QNumber r(*this);
    r.shrink();
    return r;
  }
  // Big value only: whether its denominator is 1.
  bool is_int_big() const { return mpz_cmp_ui(pair()->d, 1) == 0; }
  bool is_integer() const { return den == 1 || (den == 0 && is_int_big()); }

  static bool mul_overflow(long& out, long b, long c)
  {
    long r;
    if (__builtin_mul_overflow(b, c, &r) || r == LONG_MIN) return true;
    out = r;
    return false;
  }
  static bool div_overflow(long& out, long b, long c)
  {
    if (b == LONG_MIN && c == -1) return true;
    out = b / c;
    return false;
  }

  QNumber& operator+=(const QNumber& y);
  QNumber& operator-=(const QNumber& y);
  QNumber& operator*=(const QNumber& y);
  // Throws zolv::Exception when y is 0.
  QNumber& operator/=(const QNumber& y);
  QNumber& operator+=(long n) { return *this += QNumber(n); }
  QNumber& operator-=(long n) { return *this -= QNumber(n); }
  QNumber& operator*=(long n) { return *this *= QNumber(n); }
  QNumber& operator/=(long n) { return *this /= QNumber(n); }
  QNumber& self_neg();
  // this += a * b, exactly. With every number in the two-word form the sum
  // is made in one pass without a temporary and stays in that form unless a
  // word overflows (then it is big, as after the two steps).
  QNumber& add_mul(const QNumber& a, const QNumber& b);

  QNumber neg() const;
  QNumber abs() const;
  // The reciprocal; throws zolv::Exception for 0.
  QNumber inv() const;
  // The largest integer not above the value.
  QNumber floor() const;
  QNumber get_num() const;
  QNumber get_den() const;

  // Integer division of two integers, quotient rounded down and remainder
  // with the divisor's sign (0 <= r < d for d > 0), in either form. q and r
  // are different objects; either may be this or d. Throws for d = 0.
  void divmod(const QNumber& d, QNumber& q, QNumber& r) const;
  // Returns an integer part q and keeps the remainder (|remainder| < 1): q is
  // truncated toward zero in the two-word form and rounded down in the big
  // form.
  QNumber self_decompose();
  // Whether b is a multiple of this non-zero integer.
  bool divides(const QNumber& b) const;

  mpq_class to_mpq() const;
  std::string to_str() const;
  // Decimal text: [-]digits, [-]p/q with either sign, or digits with one
  // point. Throws zolv::Exception "invalid argument to Number::from_str: "
  // and the text otherwise (white space included).
  static QNumber from_str(const std::string& text);

  // Equal values hash alike whatever their form.
  std::size_t hash() const;

 private:
  bool shrink_big();
  // this += (p/q) * (r/s) in the two-word form; false, with nothing
  // written, when a word would overflow.
  bool add_mul_small(long p, long q, long r, long s);
  bool add_mul_reduced(long p, long q, long r, long s);
  void free_big();
  BigPair* new_pair();
  bool add_small(long c, long d, bool subtract);
  bool mul_small(long c, long d);
  void big_add(const QNumber& y, bool subtract);
  void big_mul(const QNumber& y, bool divide);
};

bool operator==(const QNumber& x, const QNumber& y);
bool operator<(const QNumber& x, const QNumber& y);
int cmp(const QNumber& x, const QNumber& y);
// cmp(|x|, |y|), without the copies abs() makes.
int cmp_abs(const QNumber& x, const QNumber& y);
inline bool operator!=(const QNumber& x, const QNumber& y) { return !(x == y); }
inline bool operator>(const QNumber& x, const QNumber& y) { return y < x; }
inline bool operator<=(const QNumber& x, const QNumber& y) { return !(y < x); }
inline bool operator>=(const QNumber& x, const QNumber& y) { return !(x < y); }
bool equals_int_big(const QNumber& x, int n);
inline bool operator==(const QNumber& x, int n)
{
  if (x.den != 0) return x.den == 1 && x.num == n;
  return equals_int_big(x, n);
}
inline bool operator==(const QNumber& x, long n) { return QNumber(n) == x; }
inline bool operator>(const QNumber& x, long n) { return QNumber(n) < x; }
inline bool operator>=(const QNumber& x, long n) { return !(x < QNumber(n)); }

inline QNumber operator+(const QNumber& x, const QNumber& y)
{
  QNumber r(x);
  r += y;
  return r;
}
inline QNumber operator-(const QNumber& x, const QNumber& y)
{
  QNumber r(x);
  r -= y;
  return r;
}
inline QNumber operator*(const QNumber& x, const QNumber& y)
{
  QNumber r(x);
  r *= y;
  return r;
}
inline QNumber operator/(const QNumber& x, const QNumber& y)
{
  QNumber r(x);
  r /= y;
  return r;
}
inline QNumber operator+(const QNumber& x, long n) { return x + QNumber(n); }
inline QNumber operator-(const QNumber& x, long n) { return x - QNumber(n); }
inline QNumber operator/(long n, const QNumber& y) { return QNumber(n) / y; }
inline QNumber operator-(const QNumber& x) { return x.neg(); }
inline QNumber abs(const QNumber& x) { return x.abs(); }

// Integer gcd and lcm of the numerators (non-negative).
QNumber gcd(const QNumber& a, const QNumber& b);
QNumber lcm(const QNumber& a, const QNumber& b);

std::ostream& operator<<(std::ostream& out, const QNumber& x);

}  // namespace zolv
