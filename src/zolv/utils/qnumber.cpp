// The solver's rationals: construction, forms, comparison, hashing, text and
// arithmetic. Two-word arithmetic reduces by gcds before multiplying (Knuth,
// TAOCP vol. 2, 4.5.1) and falls back to the big form at the first overflow.
#include "zolv/utils/qnumber.h"

#include <sys/mman.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <sstream>
#include <utility>

#include "zolv/utils/exception.h"

namespace zolv {

namespace {

// The memo table, made at the first gcd of two small operands. It is mapped
// outside the allocator: the leak checker scans every global and every live
// heap block at each exit of a sanitized program, and most of the programs
// the tests start thousands of times never compute a gcd. Entries fit 16
// bits (a gcd of operands below 1024). Without the mapping, no memo.
std::uint16_t* gcd_table()
{
  static std::uint16_t* const table = [] {
    void* p = mmap(nullptr, 1024 * 1024 * sizeof(std::uint16_t), PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<std::uint16_t*>(p);
  }();
  return table;
}

}  // namespace

long gcd_cache_at(long x, long y)
{
  if (x < 0 || y < 0 || x > 1023 || y > 1023) return 0;
  std::uint16_t* table = gcd_table();
  return table ? table[x * 1024 + y] : 0;
}

// Initialised before any other static object of the solver that may compute
// with big numbers, cleared after them.
__attribute__((init_priority(101))) QNumber::GmpTemporaries QNumber::gmp_tmp;

QNumber::GmpTemporaries::GmpTemporaries()
{
  for (auto& z : t) mpz_init(z);
}

QNumber::GmpTemporaries::~GmpTemporaries()
{
  for (int i = 3; i >= 0; --i) mpz_clear(t[i]);
}

namespace {

mpz_ptr T(int i)
{
  return QNumber::gmp_tmp.t[i];
}

[[noreturn]] void division_by_zero()
{
  throw Exception("division by zero");
}

unsigned long uabs(long x)
{
  return x < 0 ? 0ul - static_cast<unsigned long>(x) : static_cast<unsigned long>(x);
}

// x mod y (y > 0) with the 32-bit division where both fit: a 64-bit
// division costs several times as much on common processors, and the
// remainder loops below run on small values most of the time.
inline unsigned long umod(unsigned long x, unsigned long y)
{
  if ((x | y) >> 32 == 0) return static_cast<std::uint32_t>(x) % static_cast<std::uint32_t>(y);
  return x % y;
}

// x / g for g > 0 dividing x exactly or not, by the cheapest division:
// none for g = 1, the 32-bit one where |x| and g fit it.
inline long quot(long x, long g)
{
  if (g == 1) return x;
  unsigned long ux = uabs(x), ug = static_cast<unsigned long>(g);
  if ((ux | ug) >> 32 == 0) {
    long q = static_cast<long>(static_cast<std::uint32_t>(ux) / static_cast<std::uint32_t>(ug));
    return x < 0 ? -q : q;
  }
  return x / g;
}

long euclid(unsigned long x, unsigned long y)
{
  while (y) {
    unsigned long t = umod(x, y);
    x = y;
    y = t;
  }
  return static_cast<long>(x);
}

// Stein's binary gcd, for pairs that the memo table cannot hold: it avoids
// the long chains of hardware divisions of Euclid's loop. Both operands are
// below 2^63, so their difference is a signed word; its trailing zeros are
// counted while the minimum is taken, which keeps the loop's dependency
// chain short.
unsigned long binary_gcd(unsigned long x, unsigned long y)
{
  int zx = __builtin_ctzl(x), zy = __builtin_ctzl(y);
  int k = zx < zy ? zx : zy;
  y >>= zy;
  while (x != 0) {
    x >>= zx;
    long d = static_cast<long>(y) - static_cast<long>(x);
    zx = __builtin_ctzl(static_cast<unsigned long>(d) | (1ul << 63));
    y = x < y ? x : y;
    x = static_cast<unsigned long>(d < 0 ? -d : d);
  }
  return y << k;
}

bool fits_long(mpz_srcptr z)
{
  return mpz_fits_slong_p(z) && mpz_cmp_si(z, LONG_MIN) != 0;
}

bool fits_int(const mpz_class& z)
{
  return mpz_fits_sint_p(z.get_mpz_t());
}

}  // namespace

long gcd(long a, long b)
{
  unsigned long x = uabs(a), y = uabs(b);
  if (y == 0) return static_cast<long>(x);
  if (x > 1023 && y > 1023) {
    // One remainder step first: a multiple ends here, an unbalanced pair
    // shrinks to the size of the smaller operand, for which Stein's loop
    // (or the table) is short.
    if (x < y) std::swap(x, y);
    unsigned long r = umod(x, y);
    if (r == 0) return static_cast<long>(y);
    if (r > 1023) return static_cast<long>(binary_gcd(y, r));
    x = y;
    y = r;
  }
  while (y != 0) {
    if (x <= 1023 && y <= 1023) {
      std::uint16_t* table = gcd_table();
      if (!table) return euclid(x, y);
      std::uint16_t& e = table[x * 1024 + y];
      if (e) return e;
      // Fill both orders and go on, so that the later pairs of the chain
      // that are still inside the table get filled too.
      long g = euclid(x, y);
      e = static_cast<std::uint16_t>(g);
      table[y * 1024 + x] = static_cast<std::uint16_t>(g);
    }
    unsigned long t = umod(x, y);
    x = y;
    y = t;
  }
  return static_cast<long>(x);
}

namespace {

// gcd(a, b) for the arithmetic below: the answers that need neither the
// remainder loop nor the table (a unit, equal or zero operand) come at once.
// In the simplex's rows most denominators are 1 or shared.
inline long gcd_of(long a, long b)
{
  unsigned long x = uabs(a), y = uabs(b);
  if (x == 1 || y == 1) return 1;
  if (x == y || y == 0) return static_cast<long>(x);
  if (x == 0) return static_cast<long>(y);
  return gcd(a, b);
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and forms

QNumber::BigPair* QNumber::new_pair()
{
  BigPair* p = new BigPair;
  mpz_init(p->n);
  mpz_init(p->d);
  return p;
}

void QNumber::free_big()
{
  BigPair* p = pair();
  mpz_clear(p->n);
  mpz_clear(p->d);
  delete p;
}

void QNumber::make_big()
{
  BigPair* p = new_pair();
  mpz_set_si(p->n, num);
  mpz_set_si(p->d, den);
  num = reinterpret_cast<long>(p);
  den = 0;
}

bool QNumber::fix_int_min()
{
  if (num != LONG_MIN && den != LONG_MIN) return false;
  make_big();
  return true;
}

void QNumber::normalize()
{
  if (den != 0) {
    if (num == 0) {
      den = 1;
      return;
    }
    long g = gcd_of(num, den);
    if (g != 1) {
      num /= g;
      den /= g;
    }
    if (den < 0) {
      num = -num;
      den = -den;
    }
    return;
  }
  BigPair* p = pair();
  if (mpz_sgn(p->n) == 0) {
    mpz_set_ui(p->d, 1);
    return;
  }
  if (mpz_cmpabs_ui(p->d, 1) != 0) {
    mpz_gcd(T(0), p->n, p->d);
    if (mpz_cmp_ui(T(0), 1) != 0) {
      mpz_divexact(p->n, p->n, T(0));
      mpz_divexact(p->d, p->d, T(0));
    }
  }
  if (mpz_sgn(p->d) < 0) {
    mpz_neg(p->n, p->n);
    mpz_neg(p->d, p->d);
  }
}

bool QNumber::shrink_big()
{
  BigPair* p = pair();
  // The pair is reduced with a positive denominator: its words, when they
  // fit, are the two-word form's.
  if (mpz_sgn(p->d) <= 0 || !fits_long(p->n) || !fits_long(p->d)) return false;
  long n = mpz_get_si(p->n), d = mpz_get_si(p->d);
  free_big();
  num = n;
  den = d;
  return true;
}

QNumber::QNumber(long n, long d) : num(n), den(d)
{
  if (d == 0) division_by_zero();
  if (!fix_int_min()) {
    normalize();
    return;
  }
  normalize();
}

QNumber::QNumber(const mpz_class& n, const mpz_class& d)
{
  if (sgn(d) == 0) division_by_zero();
  if (fits_int(n) && fits_int(d)) {
    num = n.get_si();
    den = d.get_si();
  } else {
    BigPair* p = new_pair();
    mpz_set(p->n, n.get_mpz_t());
    mpz_set(p->d, d.get_mpz_t());
    num = reinterpret_cast<long>(p);
    den = 0;
  }
  normalize();
}

QNumber::QNumber(const mpq_class& q) : QNumber(q.get_num(), q.get_den()) {}

QNumber::QNumber(mpz_srcptr n, mpz_srcptr d, bool)
{
  if (mpz_sgn(d) == 0) division_by_zero();
  BigPair* p = new_pair();
  mpz_set(p->n, n);
  mpz_set(p->d, d);
  num = reinterpret_cast<long>(p);
  den = 0;
  normalize();
}

QNumber::QNumber(const QNumber& o) : num(o.num), den(o.den)
{
  if (den == 0) {
    BigPair* p = new_pair();
    mpz_set(p->n, o.pair()->n);
    mpz_set(p->d, o.pair()->d);
    num = reinterpret_cast<long>(p);
  }
}

QNumber& QNumber::operator=(const QNumber& o)
{
  if (this == &o) return *this;
  if (o.den != 0) {
    if (den != 0) {
      num = o.num;
      den = o.den;
    } else {
      // A big target stays big.
      mpz_set_si(pair()->n, o.num);
      mpz_set_si(pair()->d, o.den);
    }
    return *this;
  }
  if (den != 0) {
    num = reinterpret_cast<long>(new_pair());
    den = 0;
  }
  mpz_set(pair()->n, o.pair()->n);
  mpz_set(pair()->d, o.pair()->d);
  return *this;
}

QNumber& QNumber::operator=(QNumber&& o) noexcept
{
  if (this == &o) return *this;
  if (o.den == 0) {
    std::swap(num, o.num);
    std::swap(den, o.den);
    return *this;
  }
  if (den != 0) {
    num = o.num;
    den = o.den;
  } else {
    mpz_set_si(pair()->n, o.num);
    mpz_set_si(pair()->d, o.den);
  }
  return *this;
}

QNumber& QNumber::operator=(long n)
{
  if (den != 0) {
    num = n;
    den = 1;
    if (n == LONG_MIN) make_big();
  } else {
    mpz_set_si(pair()->n, n);
    mpz_set_ui(pair()->d, 1);
  }
  return *this;
}

// ---------------------------------------------------------------------------
// Comparison, hash, text

bool operator==(const QNumber& x, const QNumber& y)
{
  if (x.den != 0 && y.den != 0) return x.num == y.num && x.den == y.den;
  if (x.den != 0) return mpz_cmp_si(y.pair()->n, x.num) == 0 && mpz_cmp_si(y.pair()->d, x.den) == 0;
  if (y.den != 0) return mpz_cmp_si(x.pair()->n, y.num) == 0 && mpz_cmp_si(x.pair()->d, y.den) == 0;
  return mpz_cmp(x.pair()->n, y.pair()->n) == 0 && mpz_cmp(x.pair()->d, y.pair()->d) == 0;
}

bool equals_int_big(const QNumber& x, int n) { return x.is_int_big() && mpz_cmp_si(x.pair()->n, n) == 0; }

namespace {

int sign_of(const QNumber& x)
{
  if (x.den != 0) return (x.num > 0) - (x.num < 0);
  return mpz_sgn(x.pair()->n);
}

// Three-way comparison by value. Two words compare exactly through 128-bit
// products; the big form cross-multiplies in the scratch integers.
int compare(const QNumber& x, const QNumber& y)
{
  if (x.den != 0 && y.den != 0) {
    if (x.den == y.den) return (x.num > y.num) - (x.num < y.num);
    __int128 l = static_cast<__int128>(x.num) * y.den;
    __int128 r = static_cast<__int128>(y.num) * x.den;
    return (l > r) - (l < r);
  }
  int sx = sign_of(x), sy = sign_of(y);
  if (sx != sy) return sx < sy ? -1 : 1;
  if (sx == 0) return 0;
  int c;
  if (x.den != 0) {
    if (x.den == 1 && y.is_int_big()) {
      c = -mpz_cmp_si(y.pair()->n, x.num);
    } else {
      mpz_mul_si(T(2), y.pair()->d, x.num);
      mpz_mul_si(T(3), y.pair()->n, x.den);
      c = mpz_cmp(T(2), T(3));
    }
  } else if (y.den != 0) {
    if (y.den == 1 && x.is_int_big()) {
      c = mpz_cmp_si(x.pair()->n, y.num);
    } else {
      mpz_mul_si(T(2), x.pair()->n, y.den);
      mpz_mul_si(T(3), x.pair()->d, y.num);
      c = mpz_cmp(T(2), T(3));
    }
  } else if (x.is_int_big() && y.is_int_big()) {
    c = mpz_cmp(x.pair()->n, y.pair()->n);
  } else {
    mpz_mul(T(2), x.pair()->n, y.pair()->d);
    mpz_mul(T(3), y.pair()->n, x.pair()->d);
    c = mpz_cmp(T(2), T(3));
  }
  return (c > 0) - (c < 0);
}

}  // namespace

bool operator<(const QNumber& x, const QNumber& y)
{
  if (x.den != 0 && y.den != 0) {
    if (x.den == y.den) return x.num < y.num;
    return static_cast<__int128>(x.num) * y.den < static_cast<__int128>(y.num) * x.den;
  }
  return compare(x, y) < 0;
}

int cmp(const QNumber& x, const QNumber& y)
{
  return compare(x, y);
}

int cmp_abs(const QNumber& x, const QNumber& y)
{
  if (x.den != 0 && y.den != 0) {
    __int128 l = static_cast<__int128>(uabs(x.num)) * y.den;
    __int128 r = static_cast<__int128>(uabs(y.num)) * x.den;
    return (l > r) - (l < r);
  }
  int sx = sign_of(x) != 0, sy = sign_of(y) != 0;
  if (sx == 0 || sy == 0) return sx - sy;
  int c;
  if (x.den != 0) {
    if (x.den == 1 && y.is_int_big()) {
      c = -mpz_cmpabs_ui(y.pair()->n, uabs(x.num));
    } else {
      mpz_mul_ui(T(2), y.pair()->d, uabs(x.num));
      mpz_mul_ui(T(3), y.pair()->n, static_cast<unsigned long>(x.den));
      c = mpz_cmpabs(T(2), T(3));
    }
  } else if (y.den != 0) {
    if (y.den == 1 && x.is_int_big()) {
      c = mpz_cmpabs_ui(x.pair()->n, uabs(y.num));
    } else {
      mpz_mul_ui(T(2), x.pair()->n, static_cast<unsigned long>(y.den));
      mpz_mul_ui(T(3), x.pair()->d, uabs(y.num));
      c = mpz_cmpabs(T(2), T(3));
    }
  } else if (x.is_int_big() && y.is_int_big()) {
    c = mpz_cmpabs(x.pair()->n, y.pair()->n);
  } else {
    mpz_mul(T(2), x.pair()->n, y.pair()->d);
    mpz_mul(T(3), y.pair()->n, x.pair()->d);
    c = mpz_cmpabs(T(2), T(3));
  }
  return (c > 0) - (c < 0);
}

std::size_t QNumber::hash() const
{
  long n = num, d = den;
  if (den == 0) {
    // A big value that the two-word form could hold hashes as that form
    // does, so that equal values share a bucket.
    BigPair* p = pair();
    if (fits_long(p->n) && fits_long(p->d)) {
      n = mpz_get_si(p->n);
      d = mpz_get_si(p->d);
    } else {
      std::uint64_t h = 0;
      for (mpz_srcptr z : {static_cast<mpz_srcptr>(p->n), static_cast<mpz_srcptr>(p->d)}) {
        std::size_t limbs = mpz_size(z);
        for (std::size_t i = 0; i < limbs; ++i)
          h ^= (h >> 2) + (h << 6) + static_cast<std::uint64_t>(mpz_getlimbn(z, i));
      }
      return h;
    }
  }
  std::uint64_t u = static_cast<std::uint64_t>(n);
  return ((u << 32) | (u >> 32)) + 2 * static_cast<std::uint64_t>(d);
}

std::ostream& operator<<(std::ostream& out, const QNumber& x)
{
  return out << x.to_str();
}

std::string QNumber::to_str() const
{
  std::string s;
  if (den != 0) {
    s = std::to_string(num);
    if (den != 1) {
      s.push_back('/');
      s.append(std::to_string(den));
    }
    return s;
  }
  BigPair* p = pair();
  auto append = [&s](mpz_srcptr z) {
    std::size_t at = s.size();
    s.resize(at + mpz_sizeinbase(z, 10) + 2);
    mpz_get_str(&s[at], 10, z);
    s.resize(at + std::strlen(&s[at]));
  };
  append(p->n);
  if (mpz_cmp_ui(p->d, 1) != 0) {
    s.push_back('/');
    append(p->d);
  }
  return s;
}

mpq_class QNumber::to_mpq() const
{
  mpq_class q;
  if (den != 0) {
    mpz_set_si(mpq_numref(q.get_mpq_t()), num);
    mpz_set_si(mpq_denref(q.get_mpq_t()), den);
  } else {
    mpz_set(mpq_numref(q.get_mpq_t()), pair()->n);
    mpz_set(mpq_denref(q.get_mpq_t()), pair()->d);
  }
  return q;
}

QNumber QNumber::from_str(const std::string& text)
{
  // Fast path: [-]digits whose value fits a signed 64-bit word.
  {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
      negative = true;
      ++i;
    }
    unsigned long mag = 0;
    const unsigned long limit = 922337203685477580ul;
    bool fast = true;
    for (; i < text.size(); ++i) {
      char c = text[i];
      if (c < '0' || c > '9') {
        fast = false;
        break;
      }
      unsigned digit = static_cast<unsigned>(c - '0');
      if (mag > limit || (mag == limit && digit > (negative ? 8u : 7u))) {
        fast = false;
        break;
      }
      mag = mag * 10 + digit;
    }
    if (fast) {
      if (!negative) return QNumber(static_cast<long>(mag));
      if (mag == 9223372036854775808ul) return QNumber(LONG_MIN);
      return QNumber(-static_cast<long>(mag));
    }
  }
  auto invalid = [&text]() { return Exception("invalid argument to Number::from_str: ") << text; };
  // GMP skips white space, which would read "1 2" as 12.
  for (char c : text)
    if (std::isspace(static_cast<unsigned char>(c)) || c == '\0') throw invalid();
  std::string s = text;
  std::size_t point = s.find('.');
  if (point != std::string::npos) {
    std::size_t frac = s.size() - point - 1;
    s = s.substr(0, point) + s.substr(point + 1) + "/1" + std::string(frac, '0');
  }
  mpq_class q;
  if (mpq_set_str(q.get_mpq_t(), s.c_str(), 10) != 0 || sgn(q.get_den()) == 0) throw invalid();
  q.canonicalize();
  return QNumber(q);
}

// ---------------------------------------------------------------------------
// Arithmetic

// this (two-word) += or -= c/d; false, with nothing written, on an overflow.
bool QNumber::add_small(long c, long d, bool subtract)
{
  long a = num, b = den;
  long g = gcd_of(b, d);
  long b1 = quot(b, g), d1 = quot(d, g);
  long u, t, s;
  if (mul_overflow(u, c, b1) || mul_overflow(t, d1, a)) return false;
  if (subtract ? __builtin_sub_overflow(t, u, &s) : __builtin_add_overflow(t, u, &s)) return false;
  if (s == LONG_MIN) return false;
  if (s == 0) {
    num = 0;
    den = 1;
    return true;
  }
  // Coprime denominators give a reduced sum (Knuth, 4.5.1): no second gcd.
  long g2 = g == 1 ? 1 : gcd_of(s, g);
  long nd;
  if (mul_overflow(nd, b1, quot(d, g2))) return false;
  num = quot(s, g2);
  den = nd;
  return true;
}

// this (two-word) *= c/d (reduced, d > 0); false, with nothing written, on
// an overflow.
bool QNumber::mul_small(long c, long d)
{
  long a = num, b = den;
  if (a == 0 || c == 0) {
    num = 0;
    den = 1;
    return true;
  }
  if (b == 1 && d == 1) return !mul_overflow(num, a, c);
  long g1 = gcd_of(a, d), g2 = gcd_of(c, b);
  long n, nd;
  if (mul_overflow(n, quot(a, g1), quot(c, g2)) || mul_overflow(nd, quot(b, g2), quot(d, g1))) return false;
  num = n;
  den = nd;
  return true;
}

void QNumber::big_add(const QNumber& y, bool subtract)
{
  mpz_ptr N = pair()->n, D = pair()->d;
  if (y.den != 0) {
    long c = subtract ? -y.num : y.num, d = y.den;
    if (d == 1 && mpz_cmp_ui(D, 1) == 0) {
      if (c >= 0)
        mpz_add_ui(N, N, static_cast<unsigned long>(c));
      else
        mpz_sub_ui(N, N, uabs(c));
      return;
    }
    unsigned long h = mpz_gcd_ui(nullptr, D, static_cast<unsigned long>(d));
    if (h == 1) {
      // Coprime denominators: the sum is already reduced.
      mpz_mul_ui(N, N, static_cast<unsigned long>(d));
      mpz_mul_si(T(1), D, c);
      mpz_add(N, N, T(1));
      if (mpz_sgn(N) == 0)
        mpz_set_ui(D, 1);
      else
        mpz_mul_ui(D, D, static_cast<unsigned long>(d));
      return;
    }
    mpz_divexact_ui(D, D, h);
    mpz_mul_ui(N, N, static_cast<unsigned long>(d) / h);
    mpz_mul_si(T(1), D, c);
    mpz_add(N, N, T(1));
    if (mpz_sgn(N) == 0) {
      mpz_set_ui(D, 1);
      return;
    }
    unsigned long l = mpz_gcd_ui(nullptr, N, h);
    if (l != 1) mpz_divexact_ui(N, N, l);
    mpz_mul_ui(D, D, static_cast<unsigned long>(d) / l);
    return;
  }
  mpz_srcptr N2 = y.pair()->n, D2 = y.pair()->d;
  auto addsub = [subtract](mpz_ptr r, mpz_srcptr a, mpz_srcptr b) {
    if (subtract)
      mpz_sub(r, a, b);
    else
      mpz_add(r, a, b);
  };
  if (mpz_cmp_ui(D, 1) == 0 && mpz_cmp_ui(D2, 1) == 0) {
    addsub(N, N, N2);
    return;
  }
  mpz_gcd(T(2), D, D2);
  if (mpz_cmp_ui(T(2), 1) == 0) {
    mpz_mul(N, N, D2);
    mpz_mul(T(0), N2, D);
    addsub(N, N, T(0));
    mpz_mul(D, D, D2);
    return;
  }
  mpz_divexact(D, D, T(2));
  mpz_divexact(T(3), D2, T(2));
  mpz_mul(N, N, T(3));
  mpz_mul(T(0), N2, D);
  addsub(N, N, T(0));
  if (mpz_sgn(N) == 0) {
    mpz_set_ui(D, 1);
    return;
  }
  mpz_gcd(T(2), N, T(2));
  mpz_divexact(N, N, T(2));
  mpz_divexact(T(1), D2, T(2));
  mpz_mul(D, D, T(1));
}

QNumber& QNumber::operator+=(const QNumber& y)
{
  if (&y == this) {
    // The operand must not change under the operation.
    QNumber c(y);
    return *this += c;
  }
  if (den != 0) {
    if (y.den != 0) {
      if (den == 1 && y.den == 1) {
        long s;
        if (!__builtin_add_overflow(num, y.num, &s) && s != LONG_MIN) {
          num = s;
          return *this;
        }
      } else if (add_small(y.num, y.den, false)) {
        return *this;
      }
    }
    make_big();
  }
  big_add(y, false);
  return *this;
}

QNumber& QNumber::add_mul(const QNumber& a, const QNumber& b)
{
  if (a.den != 0 && b.den != 0) {
    if (den != 0 && add_mul_small(a.num, a.den, b.num, b.den)) return *this;
    return *this += a * b;
  }
  // A big product goes through one kept value, whose pair and limbs are
  // reused, instead of a temporary allocated and freed per step. It is kept
  // per thread (solvers may run on a big-stack thread) and never re-entered.
  thread_local QNumber product;
  product = a;
  product *= b;
  return *this += product;
}

bool QNumber::add_mul_small(long p, long q, long r, long s)
{
  if (p == 0 || r == 0) return true;
  // The product is left unreduced and the sum reduced once: in the simplex's
  // rows the factors are mostly coprime, so the two cross gcds of a reduced
  // product would cost their full loops only to find 1, while the product's
  // denominator is mostly a multiple of this one's, which the first gcd
  // finds with one remainder.
  long P, D;
  if (mul_overflow(P, p, r) || mul_overflow(D, q, s)) return add_mul_reduced(p, q, r, s);
  if (den == 1 && D == 1) {
    long sum;
    if (__builtin_add_overflow(num, P, &sum) || sum == LONG_MIN) return add_mul_reduced(p, q, r, s);
    num = sum;
    return true;
  }
  long g = gcd_of(den, D);
  long u1 = quot(den, g), D1 = quot(D, g);
  long s1, s2, S, nd;
  if (mul_overflow(s1, num, D1) || mul_overflow(s2, P, u1) || __builtin_add_overflow(s1, s2, &S) || S == LONG_MIN ||
      mul_overflow(nd, u1, D))
    return add_mul_reduced(p, q, r, s);
  if (S == 0) {
    num = 0;
    den = 1;
    return true;
  }
  long h = gcd_of(S, nd);
  num = quot(S, h);
  den = quot(nd, h);
  return true;
}

bool QNumber::add_mul_reduced(long p, long q, long r, long s)
{
  QNumber prod;
  prod.num = p;
  prod.den = q;
  if (!prod.mul_small(r, s)) return false;
  if (den == 1 && prod.den == 1) {
    long sum;
    if (__builtin_add_overflow(num, prod.num, &sum) || sum == LONG_MIN) return false;
    num = sum;
    return true;
  }
  return add_small(prod.num, prod.den, false);
}

QNumber& QNumber::operator-=(const QNumber& y)
{
  if (&y == this) {
    *this = 0l;
    return *this;
  }
  if (den != 0) {
    if (y.den != 0) {
      if (den == 1 && y.den == 1) {
        long s;
        if (!__builtin_sub_overflow(num, y.num, &s) && s != LONG_MIN) {
          num = s;
          return *this;
        }
      } else if (add_small(y.num, y.den, true)) {
        return *this;
      }
    }
    make_big();
  }
  big_add(y, true);
  return *this;
}

// this (big) times y, or divided by y (non-zero).
void QNumber::big_mul(const QNumber& y, bool divide)
{
  mpz_ptr N = pair()->n, D = pair()->d;
  if (y.den != 0) {
    long c = y.num, d = y.den;
    if (divide) {
      // The reciprocal of c/d, sign on the numerator.
      long t = c < 0 ? -d : d;
      d = c < 0 ? -c : c;
      c = t;
    }
    if (d == 1 && mpz_cmp_ui(D, 1) == 0) {
      mpz_mul_si(N, N, c);
      return;
    }
    if (c == 0) {
      // A big non-integer times zero becomes the two-word 0.
      free_big();
      num = 0;
      den = 1;
      return;
    }
    unsigned long g1 = mpz_gcd_ui(nullptr, N, static_cast<unsigned long>(d));
    unsigned long g2 = mpz_gcd_ui(nullptr, D, uabs(c));
    if (g1 != 1) mpz_divexact_ui(N, N, g1);
    mpz_mul_si(N, N, c / static_cast<long>(g2));
    if (g2 != 1) mpz_divexact_ui(D, D, g2);
    mpz_mul_ui(D, D, static_cast<unsigned long>(d) / g1);
    return;
  }
  mpz_srcptr N2 = divide ? y.pair()->d : y.pair()->n;
  mpz_srcptr D2 = divide ? y.pair()->n : y.pair()->d;
  if (mpz_cmp_ui(D, 1) == 0 && mpz_cmp_ui(D2, 1) == 0) {
    mpz_mul(N, N, N2);
  } else {
    mpz_gcd(T(0), N, D2);
    mpz_gcd(T(1), N2, D);
    mpz_divexact(N, N, T(0));
    mpz_divexact(T(2), N2, T(1));
    mpz_mul(N, N, T(2));
    mpz_divexact(D, D, T(1));
    mpz_divexact(T(3), D2, T(0));
    mpz_mul(D, D, T(3));
  }
  if (mpz_sgn(D) < 0) {
    mpz_neg(N, N);
    mpz_neg(D, D);
  }
}

QNumber& QNumber::operator*=(const QNumber& y)
{
  if (&y == this) {
    QNumber c(y);
    return *this *= c;
  }
  if (den != 0) {
    if (y.den != 0 && mul_small(y.num, y.den)) return *this;
    make_big();
  }
  big_mul(y, false);
  return *this;
}

QNumber& QNumber::operator/=(const QNumber& y)
{
  if (sign_of(y) == 0) division_by_zero();
  if (&y == this) {
    *this = 1l;
    return *this;
  }
  if (den != 0) {
    if (y.den != 0) {
      long c = y.num < 0 ? -y.den : y.den, d = y.num < 0 ? -y.num : y.num;
      if (mul_small(c, d)) return *this;
    }
    make_big();
  }
  big_mul(y, true);
  return *this;
}

QNumber& QNumber::self_neg()
{
  if (den != 0)
    num = -num;
  else
    mpz_neg(pair()->n, pair()->n);
  return *this;
}

QNumber QNumber::neg() const
{
  QNumber r(*this);
  r.self_neg();
  return r;
}

QNumber QNumber::abs() const
{
  QNumber r(*this);
  if (den != 0) {
    if (r.num < 0) r.num = -r.num;
  } else {
    mpz_abs(r.pair()->n, r.pair()->n);
  }
  return r;
}

QNumber QNumber::inv() const
{
  if (sign_of(*this) == 0) division_by_zero();
  if (den != 0) return QNumber(den, num);
  return QNumber(pair()->d, pair()->n, true);
}

QNumber QNumber::floor() const
{
  if (is_integer()) return *this;
  if (den != 0) {
    long q = num / den;
    if (num < 0) --q;
    return QNumber(q);
  }
  mpz_fdiv_q(T(0), pair()->n, pair()->d);
  mpz_set_ui(T(1), 1);
  return QNumber(T(0), T(1), true);
}

QNumber QNumber::get_num() const
{
  if (den != 0) return QNumber(num);
  return QNumber(mpz_class(pair()->n), mpz_class(1));
}

QNumber QNumber::get_den() const
{
  if (den != 0) return QNumber(den);
  return QNumber(mpz_class(pair()->d), mpz_class(1));
}

namespace {

// Makes x a big integer whose numerator is z.
void set_big_integer(QNumber& x, mpz_srcptr z)
{
  if (x.den != 0) x.make_big();
  mpz_set(x.pair()->n, z);
  mpz_set_ui(x.pair()->d, 1);
}

void numerator_into(mpz_ptr z, const QNumber& x)
{
  if (x.den != 0)
    mpz_set_si(z, x.num);
  else
    mpz_set(z, x.pair()->n);
}

}  // namespace

void QNumber::divmod(const QNumber& d, QNumber& q, QNumber& r) const
{
  if (sign_of(d) == 0) division_by_zero();
  if (den != 0 && d.den != 0) {
    long a = num, b = d.num;
    long qq = a / b, rr = a % b;
    if (rr != 0 && ((rr < 0) != (b < 0))) {
      --qq;
      rr += b;
    }
    q = qq;
    r = rr;
    return;
  }
  numerator_into(T(0), *this);
  numerator_into(T(1), d);
  mpz_fdiv_qr(T(2), T(3), T(0), T(1));
  set_big_integer(q, T(2));
  set_big_integer(r, T(3));
}

QNumber QNumber::self_decompose()
{
  if (den != 0) {
    long q = num / den;
    num -= q * den;
    normalize();
    return QNumber(q);
  }
  BigPair* p = pair();
  mpz_fdiv_qr(T(0), p->n, p->n, p->d);
  mpz_set_ui(T(1), 1);
  QNumber q(T(0), T(1), true);
  normalize();
  return q;
}

bool QNumber::divides(const QNumber& b) const
{
  if (sign_of(*this) == 0) division_by_zero();
  if (den != 0 && b.den != 0) return b.num % num == 0;
  if (den != 0) return mpz_fdiv_ui(b.pair()->n, uabs(num)) == 0;
  numerator_into(T(0), b);
  mpz_mod(T(0), T(0), pair()->n);
  return mpz_sgn(T(0)) == 0;
}

QNumber gcd(const QNumber& a, const QNumber& b)
{
  if (a.den != 0 && b.den != 0) return QNumber(gcd(a.num, b.num));
  if (a.den != 0 || b.den != 0) {
    const QNumber& s = a.den != 0 ? a : b;
    const QNumber& g = a.den != 0 ? b : a;
    if (s.num == 0) return g.abs();
    return QNumber(static_cast<long>(mpz_gcd_ui(nullptr, g.pair()->n, uabs(s.num))));
  }
  mpz_gcd(QNumber::gmp_tmp.t[0], a.pair()->n, b.pair()->n);
  mpz_set_ui(QNumber::gmp_tmp.t[1], 1);
  return QNumber(QNumber::gmp_tmp.t[0], QNumber::gmp_tmp.t[1], true);
}

QNumber lcm(const QNumber& a, const QNumber& b)
{
  mpz_ptr t0 = QNumber::gmp_tmp.t[0];
  mpz_ptr t1 = QNumber::gmp_tmp.t[1];
  if (a.den != 0 && b.den != 0) {
    mpz_set_si(t0, a.num);
    mpz_lcm_ui(t0, t0, uabs(b.num));
    if (fits_long(t0)) return QNumber(mpz_get_si(t0));
  } else if (a.den != 0 || b.den != 0) {
    const QNumber& s = a.den != 0 ? a : b;
    const QNumber& g = a.den != 0 ? b : a;
    mpz_lcm_ui(t0, g.pair()->n, uabs(s.num));
  } else {
    mpz_lcm(t0, a.pair()->n, b.pair()->n);
  }
  mpz_set_ui(t1, 1);
  return QNumber(t0, t1, true);
}

}  // namespace zolv
