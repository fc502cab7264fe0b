// Bit-vector operations on integer rationals.
#include "zolv/utils/bvnumber.h"

namespace zolv {

namespace {

// Scratch integers shared by the functions below. A value left in one lasts only until the next
// call that writes it, so results are moved into a QNumber before returning.
mpz_ptr T(int i)
{
  return QNumber::gmp_tmp.t[i];
}

// LONG_MIN fits a long but its negation does not, so it is kept out of the two-word form.
bool fits_long(mpz_srcptr z)
{
  return mpz_fits_slong_p(z) && mpz_cmp_si(z, LONG_MIN) != 0;
}

// The value of z: two-word when it fits a signed 64-bit word, else a big
// integer.
QNumber from_mpz(mpz_srcptr z)
{
  if (fits_long(z)) return QNumber(mpz_get_si(z));
  mpz_set_ui(T(1), 1);
  return QNumber(z, T(1), true);
}

// A nonzero den marks the two-word form; with den 0 the value is in pair(). The denominator is not
// looked at, so x must be an integer.
void numerator_into(mpz_ptr z, const QNumber& x)
{
  if (x.den != 0)
    mpz_set_si(z, x.num);
  else
    mpz_set(z, x.pair()->n);
}

}  // namespace

// From n = 62 on the power is built in GMP. 2^62 still comes back as a two-word value, while 2^63
// exceeds a signed word and becomes big.
QNumber BVNumber::pow2(std::size_t n)
{
  if (n <= 61) return QNumber(1l << n);
  mpz_set_ui(T(0), 1);
  mpz_mul_2exp(T(0), T(0), n);
  return from_mpz(T(0));
}

void BVNumber::pow2(std::size_t n, QNumber* out)
{
  *out = pow2(n);
}

// Adds 2^w once, so x must be at least -2^w for a result in range: with w = 8, -3 becomes 253.
QNumber BVNumber::twos_complement(const QNumber& x, std::size_t w)
{
  QNumber r(x);
  if (r < QNumber(0)) r += pow2(w);
  return r;
}

void BVNumber::neg(std::size_t w, const QNumber& x, QNumber* out)
{
  // Zero is its own negation; the subtraction would give 2^w, which needs w + 1 bits. With w = 4,
  // 3 becomes 13.
  if (x == 0) {
    *out = x;
    return;
  }
  QNumber t = pow2(w);
  t -= x;
  *out = t;
}

// Masks only when bits at or above w are set: for 300 and w = 8, 300 >> 8 is 1, so the value is
// masked with 255 and becomes 44.
void BVNumber::trim(QNumber& x, std::size_t w)
{
  if (x.den != 0) {
    if (w >= 64 || (static_cast<unsigned long>(x.num) >> w) == 0) return;
  } else if (mpz_sizeinbase(x.pair()->n, 2) <= w || mpz_sgn(x.pair()->n) == 0) {
    return;
  }
  QNumber m = pow2(w);
  m -= 1;
  bit_and(x, m, &x);
}

// The result is built apart and stored last, so out may be x or y, as in trim.
void BVNumber::bit_op(const QNumber& x, const QNumber& y, long (*word_op)(long, long),
                      void (*gmp_op)(mpz_ptr, mpz_srcptr, mpz_srcptr), QNumber* out)
{
  if (x.den != 0 && y.den != 0) {
    QNumber r;
    r.num = word_op(x.num, y.num);
    r.den = 1;
    // Two words can combine to LONG_MIN, as -1 xor LONG_MAX does, so this is checked before the
    // result stays a word.
    if (!r.fix_int_min()) r.normalize();
    *out = r;
    return;
  }
  mpz_srcptr d;
  if (x.den != 0) {
    mpz_set_si(T(0), x.num);
    gmp_op(T(0), T(0), y.pair()->n);
    d = y.pair()->d;
  } else if (y.den != 0) {
    // The operands are swapped here, so gmp_op has to be commutative, as and, or and xor are.
    mpz_set_si(T(0), y.num);
    gmp_op(T(0), T(0), x.pair()->n);
    d = x.pair()->d;
  } else {
    gmp_op(T(0), x.pair()->n, y.pair()->n);
    d = x.pair()->d;
  }
  QNumber r(T(0), d, true);
  *out = r;
}

void BVNumber::bit_and(const QNumber& x, const QNumber& y, QNumber* out)
{
  bit_op(x, y, bit_and_l, mpz_and, out);
}

void BVNumber::bit_or(const QNumber& x, const QNumber& y, QNumber* out)
{
  bit_op(x, y, bit_or_l, mpz_ior, out);
}

void BVNumber::bit_xor(const QNumber& x, const QNumber& y, QNumber* out)
{
  bit_op(x, y, bit_xor_l, mpz_xor, out);
}

void BVNumber::bit_left_shift(const QNumber& x, std::size_t n, QNumber* out)
{
  if (n == 0) {
    *out = x;
    return;
  }
  // A negative word has bit 63 set, so top is nonzero and it goes through GMP, which keeps the
  // sign.
  if (x.den != 0 && n <= 61) {
    // None of the top n + 1 bits set: the shift stays below bit 63.
    unsigned long top = static_cast<unsigned long>(x.num) >> (63 - n);
    if (top == 0) {
      *out = QNumber(x.num << n);
      return;
    }
  }
  numerator_into(T(0), x);
  mpz_mul_2exp(T(0), T(0), n);
  *out = from_mpz(T(0));
}

QNumber BVNumber::bit_left_shift(const QNumber& x, std::size_t n)
{
  QNumber r;
  bit_left_shift(x, n, &r);
  return r;
}

void BVNumber::bit_right_shift(const QNumber& x, std::size_t n, QNumber* out)
{
  if (n == 0) {
    *out = x;
    return;
  }
  // Shifting a word by 64 or more is undefined in C++, hence the explicit 0.
  if (x.den != 0) {
    *out = QNumber(n >= 64 ? 0l : (x.num >> n));
    return;
  }
  mpz_fdiv_q_2exp(T(0), x.pair()->n, n);
  QNumber r(T(0), x.pair()->d, true);
  *out = r;
}

QNumber BVNumber::bit_right_shift(const QNumber& x, std::size_t n)
{
  QNumber r;
  bit_right_shift(x, n, &r);
  return r;
}

bool BVNumber::test_bit(const QNumber& x, std::size_t i)
{
  if (x.den != 0) {
    if (i > 63) return false;
    return (static_cast<unsigned long>(x.num) >> i) & 1;
  }
  return mpz_tstbit(x.pair()->n, i);
}

void BVNumber::set_bit(QNumber& x, std::size_t i, bool v)
{
  if (x.den != 0) {
    // Bit 63 is the sign of the word, so setting it or a higher bit needs the big form. Clearing
    // one there changes nothing in a non-negative word.
    if (i <= 62) {
      if (v)
        x.num |= 1l << i;
      else
        x.num &= ~(1l << i);
      x.normalize();
      return;
    }
    if (!v) return;
    x.make_big();
  }
  if (v)
    mpz_setbit(x.pair()->n, i);
  else
    mpz_clrbit(x.pair()->n, i);
}

// For 40, binary 101000, and start 4, the shifted word is 2 with one trailing zero, so the answer
// is 5. The zero tests matter because __builtin_ctzl(0) is undefined.
std::size_t BVNumber::scan_bit_1(const QNumber& x, std::size_t start)
{
  if (x.den == 0) {
    mp_bitcnt_t r = mpz_scan1(x.pair()->n, start);
    return r == ~mp_bitcnt_t(0) ? SIZE_MAX : r;
  }
  if (start >= 64 || x.num == 0) return SIZE_MAX;
  unsigned long w = static_cast<unsigned long>(x.num) >> start;
  if (w == 0) return SIZE_MAX;
  return start + static_cast<std::size_t>(__builtin_ctzl(w));
}

long BVNumber::scan_bit_1_l(long word, std::size_t start)
{
  if (start > 63 || word == 0) return -1;
  unsigned long w = static_cast<unsigned long>(word) >> start;
  if (w == 0) return -1;
  return static_cast<long>(start) + __builtin_ctzl(w);
}

std::size_t BVNumber::scan_bit_0(const QNumber& x, std::size_t start)
{
  if (x.den == 0) {
    mp_bitcnt_t r = mpz_scan0(x.pair()->n, start);
    return r == ~mp_bitcnt_t(0) ? SIZE_MAX : r;
  }
  // Bits of a non-negative value at and above 64 are zeros, as in the big
  // form; a negative one has none.
  if (start >= 64) return x.num < 0 ? SIZE_MAX : start;
  // The complement is taken before the shift, so zeros of x become ones to search for, and the
  // positions shifted in at the top do not count as hits. For 7 and start 0 the answer is 3.
  unsigned long c = ~static_cast<unsigned long>(x.num) >> start;
  if (c == 0) return x.num < 0 ? SIZE_MAX : 64;
  return start + static_cast<std::size_t>(__builtin_ctzl(c));
}

std::size_t BVNumber::count_leading_zeros(const QNumber& x, std::size_t w)
{
  if (x.den != 0) {
    // Leading zeros of a byte: 8 minus its bit length.
    static const struct Table {
      unsigned char v[256];
      constexpr Table() : v()
      {
        for (int i = 0; i < 256; ++i) {
          int len = 0;
          while ((i >> len) != 0) ++len;
          v[i] = static_cast<unsigned char>(8 - len);
        }
      }
    } count_tbl;
    unsigned long u = static_cast<unsigned long>(x.num);
    std::size_t z;
    if (u == 0) {
      z = 64;
    } else {
      z = 0;
      // Each step moves the highest 1 into the upper part, until the top byte can be looked up.
      // For 5 the three shifts give z = 56 and the table adds 5, so z = 61 of 64; with w = 8 that
      // is 61 - 56 = 5.
      if (u < (1ul << 32)) u <<= 32, z += 32;
      if (u < (1ul << 48)) u <<= 16, z += 16;
      if (u < (1ul << 56)) u <<= 8, z += 8;
      z += count_tbl.v[u >> 56];
    }
    if (w > 64) return z + (w - 64);
    if (w == 64) return z;
    return z >= 64 - w ? z - (64 - w) : 0;
  }
  // mpz_sizeinbase gives 1 for zero, so zero is given length 0 by hand.
  std::size_t len = mpz_sgn(x.pair()->n) == 0 ? 0 : mpz_sizeinbase(x.pair()->n, 2);
  return len <= w ? w - len : 0;
}

bool BVNumber::to_long(const QNumber& x, long* out)
{
  if (x.den != 0) {
    *out = x.num;
    return true;
  }
  // When the value is too large, out is left untouched.
  if (!mpz_fits_slong_p(x.pair()->n)) return false;
  *out = mpz_get_si(x.pair()->n);
  return true;
}

bool BVNumber::fits(const QNumber& x, std::size_t w)
{
  // The test on w also keeps the shift below the word size. With w = 0 only zero fits.
  if (x.den != 0) return w > 63 || (static_cast<unsigned long>(x.num) >> w) == 0;
  std::size_t len = mpz_sgn(x.pair()->n) == 0 ? 0 : mpz_sizeinbase(x.pair()->n, 2);
  return len <= w;
}

}  // namespace zolv
