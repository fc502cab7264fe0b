// Floating-point values of any format. Word formats go through the software
// binary32/binary64 unit; every other format is unpacked into sign, exponent
// and integer significand, computed exactly (alignment by shifts, full
// products, a quotient with a remainder bit) and rounded once.
#include "zolv/utils/ieeefloat.h"

#include <cstring>
#include <gmp.h>
#include <utility>

#include "zolv/utils/bvnumber.h"
#include "zolv/utils/softfloat.h"

namespace zolv {

IEEEFloat::error::~error() = default;

namespace {

// The class's modes (0 nearest even, 1 toward zero, 2 up, 3 down) in the
// word unit's numbering; anything else (ties away from zero among them) is
// out of its range.
int word_mode(unsigned rm)
{
  // Reordering is needed because the two numberings swap the ends: toward zero is 1 here and 3
  // there, down is 3 here and 1 there.
  static const int table[4] = {0, 3, 2, 1};
  return rm < 4 ? table[rm] : 255;
}

// Reached when a result really has to be rounded; an exact result under the same unknown mode goes
// through without an error.
[[noreturn]] void bad_mode(unsigned rm)
{
  throw IEEEFloat::error("bad rounding mode: ") << rm;
}

[[noreturn]] void precision_limit()
{
  throw IEEEFloat::error("reached limit on float precision");
}

// Turns an exponent or shift count into a machine integer. A value outside long cannot be used as
// a shift, so it ends the operation with the precision error instead of being truncated.
long to_long_or_limit(const QNumber& q)
{
  long v;
  if (!q.is_integer() || !BVNumber::to_long(q, &v)) precision_limit();
  return v;
}

// Expects a magnitude, because the inline form is cast to unsigned before its leading zeros are
// counted. Zero is tested first: __builtin_clzl is undefined for 0 and mpz_sizeinbase returns 1
// for it.
std::size_t bit_length(const QNumber& m)
{
  if (m.den != 0) return m.num == 0 ? 0 : 64 - static_cast<std::size_t>(__builtin_clzl(static_cast<unsigned long>(m.num)));
  return mpz_sgn(m.pair()->n) == 0 ? 0 : mpz_sizeinbase(m.pair()->n, 2);
}

// The shape of a format, computed once per operation.
struct Geo {
  std::size_t E, M;
  QNumber bias, maxexp;
  explicit Geo(const IEEEFloat::format& f) : E(f.exponent_width), M(f.significand_width)
  {
    // The empty value's format (and any other without an exponent) has no
    // values to compute with.
    if (E == 0) throw IEEEFloat::error("invalid floating-point format: exponent width 0");
    // With E = 8 this gives bias 127 and maxexp 255. The width check has to come first, since E -
    // 1 on a width of 0 would wrap around.
    bias = BVNumber::pow2(E - 1) - 1;
    maxexp = BVNumber::pow2(E) - 1;
  }
};

// FINITE covers normal and subnormal numbers alike; get_unbiased tells them apart by the exponent
// field.
enum Cls { ZERO, FINITE, INF, NAN_ };

// Splits a pattern laid out as sign, E exponent bits, M fraction bits. The shift by M leaves the
// sign above the exponent, and the trim to E bits removes it.
void unpack_components(const Geo& g, const QNumber& p, bool& sign, QNumber& exp, QNumber& mant)
{
  sign = BVNumber::test_bit(p, g.E + g.M);
  BVNumber::bit_right_shift(p, g.M, &exp);
  BVNumber::trim(exp, g.E);
  mant = p;
  BVNumber::trim(mant, g.M);
}

// Works on the raw fields, so it has to run before get_unbiased changes them. An exponent field of
// all ones means infinity when the fraction is zero and NaN otherwise.
Cls classify(const Geo& g, const QNumber& exp, const QNumber& mant)
{
  if (exp == g.maxexp) return mant == 0 ? INF : NAN_;
  if (exp == 0 && mant == 0) return ZERO;
  return FINITE;
}

// Unbiased exponent x and significand with the hidden bit: value m x 2^(x-M).
void get_unbiased(const Geo& g, QNumber& exp, QNumber& mant)
{
  if (exp > 0l) {
    exp -= g.bias;
    BVNumber::set_bit(mant, g.M, true);
  } else {
    // A zero exponent field has no hidden bit and uses the same scale as field 1: for E = 8 both
    // give -126. A zero operand also passes here and keeps significand 0.
    exp = QNumber(1) - g.bias;
  }
}

// The fields are joined by addition, so mant must be below 2^M and biased below 2^E; a larger
// value would carry into the neighbouring field.
QNumber pack_float(const Geo& g, bool sign, const QNumber& biased, const QNumber& mant)
{
  QNumber r = BVNumber::bit_left_shift(biased, g.M);
  r += mant;
  if (sign) r += BVNumber::pow2(g.E + g.M);
  return r;
}

QNumber make_inf(const Geo& g, bool sign)
{
  return pack_float(g, sign, g.maxexp, QNumber(0l));
}

// The single NaN pattern this code produces: sign set, exponent all ones, fraction 1. from_bits
// refuses every other NaN pattern, which lets NaN values be compared by pattern.
QNumber make_nan(const Geo& g)
{
  return pack_float(g, true, g.maxexp, QNumber(1));
}

QNumber make_zero(const Geo& g, bool sign)
{
  return sign ? BVNumber::pow2(g.E + g.M) : QNumber(0l);
}

// Rounds (-1)^s x m x 2^(x - M), for any integers m and x, into a pattern.
QNumber round_and_pack_float(const Geo& g, unsigned rm, bool s, QNumber x, QNumber m)
{
  // A negative m flips the sign, so from_number can pass a signed integer with s = false while the
  // rest works on a magnitude.
  if (m < 0l) {
    s = !s;
    m.self_neg();
  }
  if (m == 0) return make_zero(g, s);
  // d is the number of low bits to drop so that M + 1 remain, and be is the exponent field that
  // would result. With E = 3 and M = 2 (bias 3), m = 13 and x = 2 mean 13: d = 1 and be = 6, which
  // is below maxexp 7.
  long d = static_cast<long>(bit_length(m)) - static_cast<long>(g.M + 1);
  QNumber be = x + QNumber(d) + g.bias;
  bool overflow = false;
  if (be >= g.maxexp) {
    overflow = true;
  } else if (be <= 0l) {
    // Subnormal range: bring the exponent to its minimum 1 - bias.
    d = to_long_or_limit(QNumber(1) - g.bias - x);
  }
  // Moving x by d balances the shift of m below, so the value m x 2^(x - M) is unchanged apart
  // from the bits shifted out.
  x += QNumber(d);
  bool inexact = overflow;
  if (d <= 0) {
    m = BVNumber::bit_left_shift(m, static_cast<std::size_t>(-d));
  } else {
    std::size_t ud = static_cast<std::size_t>(d);
    // The round bit is the highest bit dropped, and sticky tells whether any bit under it is set.
    // m is not zero here, so the scan for its lowest set bit finds one.
    bool round = BVNumber::test_bit(m, ud - 1);
    bool sticky = ud >= 2 && BVNumber::scan_bit_1(m, 0) < ud - 1;
    m = BVNumber::bit_right_shift(m, ud);
    if (round || sticky) {
      inexact = true;
      bool inc = false;
      switch (rm) {
        case 0:
          // Ties go to the even significand. The 13 from above becomes m = 6 with round set and
          // sticky clear; 6 is even, so the result is 12, while mode 4 would give 7 and thus 14.
          inc = round && (sticky || BVNumber::test_bit(m, 0));
          break;
        case 4:
          inc = round;
          break;
        case 1:
          break;
        case 2:
          inc = !s;
          break;
        case 3:
          inc = s;
          break;
        default:
          bad_mode(rm);
      }
      if (inc) {
        m += 1l;
        // Rounding up can carry all ones into a new top bit. With M = 2, 15 becomes 7 and then 8,
        // so the exponent grows by one; for E = 3 that reaches maxexp and turns into an overflow.
        // A subnormal has at most M bits before the increment and cannot get here.
        if (BVNumber::test_bit(m, g.M + 1)) {
          be += 1l;
          if (be >= g.maxexp) {
            overflow = true;
          } else {
            x += 1l;
            m = BVNumber::bit_right_shift(m, 1);
          }
        }
      }
    }
  }
  // An overflow is inexact whatever the bits shifted out.
  if (inexact && rm > 4) bad_mode(rm);
  if (overflow) {
    // Modes that round toward zero for this sign stop at the largest finite value; the nearest
    // modes and the outward one give infinity.
    bool max_finite = rm == 1 || (rm == 3 && !s) || (rm == 2 && s);
    if (!max_finite) return make_inf(g, s);
    return pack_float(g, s, g.maxexp - 1, BVNumber::pow2(g.M) - 1);
  }
  QNumber biased;
  // Bit M decides the exponent field after rounding, not before it. A subnormal rounded up to
  // exactly 2^M therefore gets field 1 and becomes the smallest normal number.
  if (BVNumber::test_bit(m, g.M)) {
    BVNumber::set_bit(m, g.M, false);
    biased = x + g.bias;
  }
  return pack_float(g, s, biased, m);
}

// a = a + b or a - b on patterns.
QNumber add_sub_float(bool subtract, const Geo& g, unsigned rm, const QNumber& a, const QNumber& b)
{
  bool sa, sb;
  QNumber e1, m1, e2, m2;
  unpack_components(g, a, sa, e1, m1);
  unpack_components(g, b, sb, e2, m2);
  // Subtraction is addition with b's sign flipped. The flip comes before the special cases, so inf
  // - inf is seen as opposite infinities and gives NaN; a NaN operand is still returned with its
  // own pattern.
  if (subtract) sb = !sb;
  Cls ca = classify(g, e1, m1), cb = classify(g, e2, m2);
  if (ca == NAN_) return a;
  if (cb == NAN_) return b;
  if (ca == INF) return cb == INF && sa != sb ? make_nan(g) : a;
  if (cb == INF) return make_inf(g, sb);
  // Zeros of the same sign keep it; mixed signs give +0, or -0 when rounding down. A zero paired
  // with a nonzero finite value needs no case of its own, since its significand of 0 adds nothing.
  if (ca == ZERO && cb == ZERO) return sa == sb ? a : make_zero(g, rm == 3);
  get_unbiased(g, e1, m1);
  get_unbiased(g, e2, m2);
  // The operand with the larger exponent is shifted left to the smaller one's scale, so no bit is
  // lost in the alignment. The references alias m1 and m2, which are changed in place.
  bool a_hi = !(e1 < e2);
  QNumber& mhi = a_hi ? m1 : m2;
  QNumber& mlo = a_hi ? m2 : m1;
  const QNumber& ehi = a_hi ? e1 : e2;
  const QNumber& elo = a_hi ? e2 : e1;
  bool shi = a_hi ? sa : sb, slo = a_hi ? sb : sa;
  long diff = to_long_or_limit(ehi - elo);
  QNumber x;
  // Beyond the significand and guard bits the smaller operand only decides
  // the sticky bit: cap the alignment there.
  const long cap = static_cast<long>(g.M) + 3;
  if (diff > cap) {
    mhi = BVNumber::bit_left_shift(mhi, static_cast<std::size_t>(cap));
    // For M = 23 the cap is 26. Past it the smaller operand is worth less than 2^23 units, while
    // the last kept bit is worth at least 2^25 even after a borrow. It stays under a quarter of
    // that bit, so a 1 rounds just as the true value would.
    if (mlo != 0) mlo = 1l;
    x = ehi - QNumber(cap);
  } else {
    mhi = BVNumber::bit_left_shift(mhi, static_cast<std::size_t>(diff));
    x = elo;
  }
  if (shi) mhi.self_neg();
  if (slo) mlo.self_neg();
  QNumber sum = mhi + mlo;
  // Exact cancellation: +0, or -0 toward -inf.
  if (sum == 0) return make_zero(g, rm == 3);
  bool s = sum < 0l;
  if (s) sum.self_neg();
  return round_and_pack_float(g, rm, s, x, sum);
}

QNumber mul_float(const Geo& g, unsigned rm, const QNumber& a, const QNumber& b)
{
  bool sa, sb;
  QNumber e1, m1, e2, m2;
  unpack_components(g, a, sa, e1, m1);
  unpack_components(g, b, sb, e2, m2);
  Cls ca = classify(g, e1, m1), cb = classify(g, e2, m2);
  if (ca == NAN_) return a;
  if (cb == NAN_) return b;
  // Infinity times zero has no value and gives NaN. Zero times a finite number goes through the
  // product, where m = 0 returns a zero with the combined sign.
  if (ca == INF || cb == INF) return ca == ZERO || cb == ZERO ? make_nan(g) : make_inf(g, sa != sb);
  get_unbiased(g, e1, m1);
  get_unbiased(g, e2, m2);
  // Each factor is m x 2^(e - M), so the product carries 2^(e1 + e2 - 2M), and one M is already
  // part of the form that the rounding step expects. With M = 2, 1.5 x 1.5 is 36 with x = -2, or
  // 2.25, a tie that nearest even rounds to 2.
  QNumber x = e1 + e2 - QNumber(static_cast<long>(g.M));
  QNumber m = m1 * m2;
  return round_and_pack_float(g, rm, sa != sb, x, m);
}

QNumber div_float(const Geo& g, unsigned rm, const QNumber& a, const QNumber& b)
{
  bool sa, sb;
  QNumber e1, m1, e2, m2;
  unpack_components(g, a, sa, e1, m1);
  unpack_components(g, b, sb, e2, m2);
  Cls ca = classify(g, e1, m1), cb = classify(g, e2, m2);
  bool s = sa != sb;
  if (ca == NAN_) return a;
  if (cb == NAN_) return b;
  // The order of these tests matters: 0/0 is caught before the plain zero divisor, and inf/0 gives
  // infinity. After the last one both operands are finite and nonzero, which the normalisation and
  // the division below rely on.
  if (ca == ZERO) return cb == ZERO ? make_nan(g) : make_zero(g, s);
  if (cb == ZERO) return make_inf(g, s);
  if (cb == INF) return ca == INF ? make_nan(g) : make_zero(g, s);
  if (ca == INF) return make_inf(g, s);
  get_unbiased(g, e1, m1);
  get_unbiased(g, e2, m2);
  // Subnormal operands normalised so that bit M is the highest set bit.
  for (auto [e, m] : {std::pair<QNumber*, QNumber*>{&e1, &m1}, {&e2, &m2}}) {
    // Without this a short dividend would lose quotient bits. The exponents may fall below 1 -
    // bias here, which is fine because the rounding step accepts any x.
    std::size_t len = bit_length(*m);
    if (len <= g.M) {
      std::size_t c = g.M + 1 - len;
      *m = BVNumber::bit_left_shift(*m, c);
      *e -= QNumber(static_cast<long>(c));
    }
  }
  // A quotient of at least M + 3 bits, then one bit for a lost remainder.
  const std::size_t shift = 2 * g.M + 2;
  // With M = 2, 1/3 has m1 = 4, m2 = 6, e1 - e2 = -1 and shift 6, so x = -5. Then 256 / 6 is 42
  // with a remainder, which becomes q = 85 and x = -6: 85 x 2^-8 is about 0.332, close enough to
  // round correctly.
  QNumber x = e1 - e2 + QNumber(static_cast<long>(g.M)) - QNumber(static_cast<long>(shift));
  m1 = BVNumber::bit_left_shift(m1, shift);
  QNumber q, r;
  m1.divmod(m2, q, r);
  // The appended 1 lies below every bit that can decide the rounding. It shows that the quotient
  // is not exact, so a false tie cannot arise.
  if (r != 0) {
    x -= 1l;
    q = BVNumber::bit_left_shift(q, 1);
    q += 1l;
  }
  return round_and_pack_float(g, rm, s, x, q);
}

QNumber word_bits(std::uint64_t w)
{
  if (w <= static_cast<std::uint64_t>(LONG_MAX)) return QNumber(static_cast<long>(w));
  // Patterns above LONG_MAX, such as any 64-bit one with the sign set, would turn negative as a
  // long, so they are imported as one unsigned 8-byte word.
  mpz_class z;
  mpz_import(z.get_mpz_t(), 1, 1, sizeof w, 0, 0, &w);
  return QNumber(z, mpz_class(1));
}

// Keeps the low 64 bits of a pattern in either storage form of QNumber; higher bits are dropped,
// so the caller must know that the pattern fits.
std::uint64_t low_word(const QNumber& p)
{
  if (p.den != 0) return static_cast<std::uint64_t>(p.num);
  return mpz_getlimbn(p.pair()->n, 0);
}

// The same algorithms on machine integers, for formats whose pattern fits
// 64 bits, whose exponents fit easily and whose intermediate significands
// fit 128 bits; they give the same patterns as the QNumber path.
namespace native {

typedef unsigned __int128 u128;
typedef __int128 i128;

struct Shape {
  int E, M;
  long bias, maxexp;
};

// The built-in count is undefined for 0, so an empty high half falls through to the low half, and
// a wholly zero value returns 0.
int bitlen(u128 x)
{
  std::uint64_t hi = static_cast<std::uint64_t>(x >> 64);
  if (hi) return 128 - __builtin_clzll(hi);
  std::uint64_t lo = static_cast<std::uint64_t>(x);
  return lo ? 64 - __builtin_clzll(lo) : 0;
}

// As in pack_float, the sum is right when each field stays within its width.
std::uint64_t pack(const Shape& g, bool s, std::uint64_t biased, std::uint64_t mant)
{
  return (static_cast<std::uint64_t>(s) << (g.E + g.M)) + (biased << g.M) + mant;
}
std::uint64_t inf(const Shape& g, bool s) { return pack(g, s, static_cast<std::uint64_t>(g.maxexp), 0); }
std::uint64_t nan(const Shape& g) { return pack(g, true, static_cast<std::uint64_t>(g.maxexp), 1); }
std::uint64_t zero(const Shape& g, bool s) { return pack(g, s, 0, 0); }

// The raw fields of a pattern with their class; ex is still biased until unbias is called.
struct Parts {
  bool s;
  long ex;
  std::uint64_t fr;
  Cls cls;
};

Parts unpack(const Shape& g, std::uint64_t p)
{
  Parts r;
  r.s = (p >> (g.E + g.M)) & 1;
  // Masking with maxexp, which is E ones, removes the sign bit left above the exponent.
  r.ex = static_cast<long>((p >> g.M) & static_cast<std::uint64_t>(g.maxexp));
  r.fr = p & ((std::uint64_t(1) << g.M) - 1);
  if (r.ex == g.maxexp)
    r.cls = r.fr ? NAN_ : INF;
  else if (r.ex == 0 && r.fr == 0)
    r.cls = ZERO;
  else
    r.cls = FINITE;
  return r;
}

// Unbiased exponent and significand with the hidden bit.
void unbias(const Shape& g, const Parts& p, long& x, std::uint64_t& m)
{
  // Gives 1 - bias to a zero field, as get_unbiased does, so subnormals and zeros align correctly
  // with normal numbers.
  if (p.ex > 0) {
    x = p.ex - g.bias;
    m = p.fr | (std::uint64_t(1) << g.M);
  } else {
    x = 1 - g.bias;
    m = p.fr;
  }
}

// Mirrors round_and_pack_float step by step, and a change to rounding in one has to be made in the
// other, because arith picks the path by format size alone.
std::uint64_t round_and_pack(const Shape& g, unsigned rm, bool s, long x, u128 m)
{
  if (m == 0) return zero(g, s);
  long d = bitlen(m) - (g.M + 1);
  long be = x + d + g.bias;
  bool overflow = be >= g.maxexp;
  if (!overflow && be <= 0) d = 1 - g.bias - x;
  x += d;
  bool inexact = overflow;
  if (d <= 0) {
    m <<= -d;
  } else {
    // In the subnormal range d can exceed 128, and shifting a 128-bit value by 128 or more is
    // undefined. The guards give the true answer there: round bit 0, sticky set because m is
    // nonzero, and a shifted significand of 0.
    bool round = d - 1 < 128 && ((m >> (d - 1)) & 1);
    bool sticky = d >= 2 && (d - 1 >= 128 ? m != 0 : (m & ((u128(1) << (d - 1)) - 1)) != 0);
    m = d >= 128 ? 0 : m >> d;
    if (round || sticky) {
      inexact = true;
      bool inc = false;
      switch (rm) {
        case 0:
          inc = round && (sticky || (m & 1));
          break;
        case 4:
          inc = round;
          break;
        case 1:
          break;
        case 2:
          inc = !s;
          break;
        case 3:
          inc = s;
          break;
        default:
          bad_mode(rm);
      }
      if (inc) {
        ++m;
        // The carry past bit M is checked against maxexp before m is halved, so the top finite
        // value rounds into an overflow and not into a wrong pattern.
        if (m >> (g.M + 1)) {
          if (++be >= g.maxexp) {
            overflow = true;
          } else {
            ++x;
            m >>= 1;
          }
        }
      }
    }
  }
  if (inexact && rm > 4) bad_mode(rm);
  if (overflow) {
    bool max_finite = rm == 1 || (rm == 3 && !s) || (rm == 2 && s);
    if (!max_finite) return inf(g, s);
    return pack(g, s, static_cast<std::uint64_t>(g.maxexp - 1), (std::uint64_t(1) << g.M) - 1);
  }
  std::uint64_t mm = static_cast<std::uint64_t>(m);
  // Bit M set means a normal number, including a subnormal that has just rounded up to the
  // smallest normal; the bit itself is implied and removed from the fraction.
  if ((mm >> g.M) & 1) return pack(g, s, static_cast<std::uint64_t>(x + g.bias), mm & ~(std::uint64_t(1) << g.M));
  return pack(g, s, 0, mm);
}

std::uint64_t add_sub(bool subtract, const Shape& g, unsigned rm, std::uint64_t a, std::uint64_t b)
{
  Parts pa = unpack(g, a), pb = unpack(g, b);
  if (subtract) pb.s = !pb.s;
  if (pa.cls == NAN_) return a;
  if (pb.cls == NAN_) return b;
  if (pa.cls == INF) return pb.cls == INF && pa.s != pb.s ? nan(g) : a;
  if (pb.cls == INF) return inf(g, pb.s);
  if (pa.cls == ZERO && pb.cls == ZERO) return pa.s == pb.s ? a : zero(g, rm == 3);
  long x1, x2;
  std::uint64_t m1, m2;
  unbias(g, pa, x1, m1);
  unbias(g, pb, x2, m2);
  bool a_hi = x1 >= x2;
  long xhi = a_hi ? x1 : x2, xlo = a_hi ? x2 : x1;
  std::uint64_t mhi = a_hi ? m1 : m2, mlo = a_hi ? m2 : m1;
  bool shi = a_hi ? pa.s : pb.s, slo = a_hi ? pb.s : pa.s;
  // With the cap at M + 3 the shifted significand has at most 2M + 4 bits, 124 for M = 60, which
  // leaves room in a signed 128-bit integer for the sum and its sign.
  long diff = xhi - xlo, cap = g.M + 3, x;
  i128 hi, lo = static_cast<i128>(mlo);
  if (diff > cap) {
    hi = static_cast<i128>(mhi) << cap;
    if (lo) lo = 1;
    x = xhi - cap;
  } else {
    hi = static_cast<i128>(mhi) << diff;
    x = xlo;
  }
  i128 sum = (shi ? -hi : hi) + (slo ? -lo : lo);
  if (sum == 0) return zero(g, rm == 3);
  bool s = sum < 0;
  return round_and_pack(g, rm, s, x, static_cast<u128>(s ? -sum : sum));
}

std::uint64_t mul(const Shape& g, unsigned rm, std::uint64_t a, std::uint64_t b)
{
  Parts pa = unpack(g, a), pb = unpack(g, b);
  if (pa.cls == NAN_) return a;
  if (pb.cls == NAN_) return b;
  if (pa.cls == INF || pb.cls == INF) return pa.cls == ZERO || pb.cls == ZERO ? nan(g) : inf(g, pa.s != pb.s);
  long x1, x2;
  std::uint64_t m1, m2;
  unbias(g, pa, x1, m1);
  unbias(g, pb, x2, m2);
  // Widening m1 before the multiplication keeps all of the product, up to 2M + 2 bits.
  return round_and_pack(g, rm, pa.s != pb.s, x1 + x2 - g.M, static_cast<u128>(m1) * m2);
}

std::uint64_t div(const Shape& g, unsigned rm, std::uint64_t a, std::uint64_t b)
{
  Parts pa = unpack(g, a), pb = unpack(g, b);
  bool s = pa.s != pb.s;
  if (pa.cls == NAN_) return a;
  if (pb.cls == NAN_) return b;
  if (pa.cls == ZERO) return pb.cls == ZERO ? nan(g) : zero(g, s);
  if (pb.cls == ZERO) return inf(g, s);
  if (pb.cls == INF) return pa.cls == INF ? nan(g) : zero(g, s);
  if (pa.cls == INF) return inf(g, s);
  long x1, x2;
  std::uint64_t m1, m2;
  unbias(g, pa, x1, m1);
  unbias(g, pb, x2, m2);
  for (auto [x, m] : {std::pair<long*, std::uint64_t*>{&x1, &m1}, {&x2, &m2}}) {
    // The zero and infinity cases have returned by now, so *m is nonzero and the leading-zero
    // count is defined.
    int len = 64 - __builtin_clzll(*m);
    if (len <= g.M) {
      int c = g.M + 1 - len;
      *m <<= c;
      *x -= c;
    }
  }
  const int shift = 2 * g.M + 2;
  // The dividend takes 3M + 3 bits: 126 for M = 41, but 129 for M = 42. That is why arith sends
  // divisions with a wider fraction to div_float.
  u128 n = static_cast<u128>(m1) << shift;
  u128 q = n / m2;
  bool rem = n % m2 != 0;
  long x = x1 - x2 + g.M - shift;
  if (rem) {
    --x;
    q = (q << 1) | 1;
  }
  return round_and_pack(g, rm, s, x, q);
}

}  // namespace native

}  // namespace

// ---------------------------------------------------------------------------
// Formats, construction

QNumber IEEEFloat::format::bias() const
{
  // Needs exponent_width of at least 1; for width 8 it gives 127.
  return BVNumber::pow2(exponent_width - 1) - 1;
}

QNumber IEEEFloat::format::max_exponent() const
{
  return BVNumber::pow2(exponent_width) - 1;
}

QNumber IEEEFloat::format::max_mantissa() const
{
  return BVNumber::pow2(significand_width) - 1;
}

// The word forms require both widths to match exactly. A format with the same total size but
// another split stays a QNumber pattern.
IEEEFloat::Repr IEEEFloat::get_best_repr(const format& f)
{
  if (f.exponent_width == 8 && f.significand_width == 23) return REPR_WORD32;
  if (f.exponent_width == 11 && f.significand_width == 52) return REPR_WORD64;
  return REPR_BITS;
}

// The empty value has format 0:0 and is stored as a word, so nothing is allocated. Class tests on
// it use the word branch and avoid Geo, which would throw for exponent width 0.
IEEEFloat::IEEEFloat() : d_format{0, 0}, d_rm(0), d_repr(REPR_WORD32)
{
  d_val.w64 = 0;
}

IEEEFloat::IEEEFloat(const format& f, rounding_mode rm) : IEEEFloat(f, get_best_repr(f), rm) {}

// Builds +0 in the given representation. A mode outside the known ones is kept, less its top two
// bits, and is refused when a rounding needs it.
IEEEFloat::IEEEFloat(const format& f, Repr r, rounding_mode rm)
    : d_format(f), d_rm(static_cast<std::uint32_t>(rm) & 0x3FFFFFFFu), d_repr(r)
{
  d_val.w64 = 0;
  if (r == REPR_BITS) d_val.bits = new QNumber(0l);
}

// The word and the pointer share storage, so the pointer copied first is replaced by a separate
// QNumber; otherwise both objects would delete the same one.
IEEEFloat::IEEEFloat(const IEEEFloat& o) : d_format(o.d_format), d_rm(o.d_rm), d_repr(o.d_repr)
{
  d_val.w64 = o.d_val.w64;
  if (d_repr == REPR_BITS) d_val.bits = new QNumber(*o.d_val.bits);
}

// Copying w64 also carries over the pointer, because they overlap. The source is then set to a
// word value, so its destructor does not free what has moved; it keeps its format.
IEEEFloat::IEEEFloat(IEEEFloat&& o) noexcept : d_format(o.d_format), d_rm(o.d_rm), d_repr(o.d_repr)
{
  d_val.w64 = o.d_val.w64;
  o.d_repr = REPR_WORD32;
  o.d_val.w64 = 0;
}

// Releases the owned pattern and leaves a word value behind, so the object can still be destroyed
// before its new contents are set.
void IEEEFloat::free_bits()
{
  if (d_repr == REPR_BITS) delete d_val.bits;
  d_repr = REPR_WORD32;
  d_val.w64 = 0;
}

IEEEFloat& IEEEFloat::operator=(const IEEEFloat& o)
{
  if (this == &o) return *this;
  // The copy is made before the old pattern is freed: if the allocation throws, this object is
  // unchanged.
  QNumber* copy = o.d_repr == REPR_BITS ? new QNumber(*o.d_val.bits) : nullptr;
  free_bits();
  d_format = o.d_format;
  d_rm = o.d_rm;
  d_repr = o.d_repr;
  d_val.w64 = o.d_val.w64;
  if (copy) d_val.bits = copy;
  return *this;
}

IEEEFloat& IEEEFloat::operator=(IEEEFloat&& o) noexcept
{
  if (this == &o) return *this;
  free_bits();
  d_format = o.d_format;
  d_rm = o.d_rm;
  d_repr = o.d_repr;
  d_val.w64 = o.d_val.w64;
  o.d_repr = REPR_WORD32;
  o.d_val.w64 = 0;
  return *this;
}

IEEEFloat::~IEEEFloat()
{
  if (d_repr == REPR_BITS) delete d_val.bits;
}

// Turns an owned pattern into a word once a computation is finished. When a change is needed, the
// object must hold REPR_BITS, since d_val.bits is read without a further check.
void IEEEFloat::self_specialize_repr(Repr r)
{
  if (d_repr == r || r == REPR_BITS) return;
  // The word is read out before the delete, and the store comes last because it overwrites the
  // pointer.
  std::uint64_t w = low_word(*d_val.bits);
  delete d_val.bits;
  d_repr = r;
  if (r == REPR_WORD32)
    d_val.w64 = static_cast<std::uint32_t>(w);
  else
    d_val.w64 = w;
}

QNumber IEEEFloat::get_bits() const
{
  switch (d_repr) {
    case REPR_WORD32:
      return QNumber(static_cast<long>(d_val.w32));
    case REPR_WORD64:
      // A 64-bit word with the sign set does not fit a long, so it cannot take the direct
      // conversion used for 32-bit words.
      return word_bits(d_val.w64);
    default:
      return *d_val.bits;
  }
}

// ---------------------------------------------------------------------------
// Sign, classes, special values

bool IEEEFloat::get_sign() const
{
  switch (d_repr) {
    case REPR_WORD32:
      return swflt::float32_sign(d_val.w32);
    case REPR_WORD64:
      return swflt::float64_sign(d_val.w64);
    default:
      return BVNumber::test_bit(bits(), d_format.exponent_width + d_format.significand_width);
  }
}

void IEEEFloat::set_sign(bool s)
{
  switch (d_repr) {
    case REPR_WORD32:
      d_val.w32 = swflt::float32_set_sign(d_val.w32, s);
      break;
    case REPR_WORD64:
      d_val.w64 = swflt::float64_set_sign(d_val.w64, s);
      break;
    default:
      BVNumber::set_bit(bits(), d_format.exponent_width + d_format.significand_width, s);
  }
}

// The cls argument is an expression expanded where g, s, e and m are in scope, so uses of the
// macro must refer to the locals by these names.
#define ZOLV_FP_CLASS(name, cls, f32, f64)                  \
  bool IEEEFloat::name() const                              \
  {                                                         \
    switch (d_repr) {                                       \
      case REPR_WORD32:                                     \
        return swflt::f32(d_val.w32);                       \
      case REPR_WORD64:                                     \
        return swflt::f64(d_val.w64);                       \
      default: {                                            \
        Geo g(d_format);                                    \
        bool s;                                             \
        QNumber e, m;                                       \
        unpack_components(g, bits(), s, e, m);              \
        return cls;                                         \
      }                                                     \
    }                                                       \
  }
ZOLV_FP_CLASS(is_nan, classify(g, e, m) == NAN_, float32_is_nan, float64_is_nan)
ZOLV_FP_CLASS(is_inf, classify(g, e, m) == INF, float32_is_inf, float64_is_inf)
ZOLV_FP_CLASS(is_zero, classify(g, e, m) == ZERO, float32_is_zero, float64_is_zero)
ZOLV_FP_CLASS(is_subnormal, e == 0 && m != 0, float32_is_subnormal, float64_is_subnormal)
#undef ZOLV_FP_CLASS

void IEEEFloat::self_zero(bool negative)
{
  switch (d_repr) {
    case REPR_WORD32:
      d_val.w32 = negative ? 0x80000000u : 0u;
      break;
    case REPR_WORD64:
      d_val.w64 = negative ? 0x8000000000000000ull : 0ull;
      break;
    default:
      bits() = make_zero(Geo(d_format), negative);
  }
}

void IEEEFloat::self_inf(bool negative)
{
  switch (d_repr) {
    case REPR_WORD32:
      d_val.w32 = negative ? swflt::float32_negate(swflt::float32_make_inf()) : swflt::float32_make_inf();
      break;
    case REPR_WORD64:
      d_val.w64 = negative ? swflt::float64_negate(swflt::float64_make_inf()) : swflt::float64_make_inf();
      break;
    default:
      bits() = make_inf(Geo(d_format), negative);
  }
}

void IEEEFloat::self_nan()
{
  switch (d_repr) {
    case REPR_WORD32:
      d_val.w32 = swflt::float32_make_nan();
      break;
    case REPR_WORD64:
      d_val.w64 = swflt::float64_make_nan();
      break;
    default:
      bits() = make_nan(Geo(d_format));
  }
}

void IEEEFloat::self_neg()
{
  // NaN has one pattern here, sign included, so negating it must leave it alone.
  if (is_nan()) return;
  switch (d_repr) {
    case REPR_WORD32:
      d_val.w32 = swflt::float32_negate(d_val.w32);
      break;
    case REPR_WORD64:
      d_val.w64 = swflt::float64_negate(d_val.w64);
      break;
    default:
      set_sign(!get_sign());
  }
}

// ---------------------------------------------------------------------------
// Comparisons

namespace {

// The result refers to tmp, so the caller's QNumber has to outlive it.
const QNumber& pattern_of(const IEEEFloat& x, QNumber& tmp)
{
  tmp = x.get_bits();
  return tmp;
}

// The right operand as a word of the left operand's representation.
std::uint64_t word_of(const IEEEFloat& b, IEEEFloat::Repr r, std::uint64_t w)
{
  // Lets a word be compared with a value held in another representation by taking the low word of
  // its pattern. It does not compare the formats.
  return b.get_repr() == r ? w : low_word(b.get_bits());
}

}  // namespace

bool operator==(const IEEEFloat& a, const IEEEFloat& b)
{
  bool r;
  switch (a.d_repr) {
    case IEEEFloat::REPR_WORD32:
      r = swflt::float32_eq_signaling(a.d_val.w32, static_cast<std::uint32_t>(word_of(b, a.get_repr(), b.d_val.w64)));
      // The flags are shared by the whole word unit; clearing them keeps what a comparison raised
      // from being seen after it.
      swflt::float_exception_flags = 0;
      return r;
    case IEEEFloat::REPR_WORD64:
      r = swflt::float64_eq_signaling(a.d_val.w64, word_of(b, a.get_repr(), b.d_val.w64));
      swflt::float_exception_flags = 0;
      return r;
    default:
      break;
  }
  if (a.is_nan() || b.is_nan()) return false;
  QNumber tb;
  const QNumber& pb = pattern_of(b, tb);
  if (a.bits() == pb) return true;
  // Two different patterns are equal only as +0 and -0, since NaN has been ruled out.
  return a.is_zero() && b.is_zero();
}

bool operator<=(const IEEEFloat& a, const IEEEFloat& b)
{
  bool r;
  switch (a.d_repr) {
    case IEEEFloat::REPR_WORD32:
      r = swflt::float32_le(a.d_val.w32, static_cast<std::uint32_t>(word_of(b, a.get_repr(), b.d_val.w64)));
      swflt::float_exception_flags = 0;
      return r;
    case IEEEFloat::REPR_WORD64:
      r = swflt::float64_le(a.d_val.w64, word_of(b, a.get_repr(), b.d_val.w64));
      swflt::float_exception_flags = 0;
      return r;
    default:
      break;
  }
  if (a.is_nan() || b.is_nan()) return false;
  QNumber tb;
  const QNumber& pb = pattern_of(b, tb);
  bool sa = a.get_sign(), sb = b.get_sign();
  if (sa == sb) {
    if (a.bits() == pb) return true;
    // With the sign bits equal, patterns order like magnitudes, because the exponent sits above
    // the fraction. For negative values the larger pattern is the smaller number, so the
    // comparison is turned round.
    return sa ? pb < a.bits() : a.bits() < pb;
  }
  if (sa) return true;
  // Here a is positive and b negative, so a <= b holds just for +0 and -0.
  return a.is_zero() && b.is_zero();
}

bool operator<(const IEEEFloat& a, const IEEEFloat& b)
{
  bool r;
  switch (a.d_repr) {
    case IEEEFloat::REPR_WORD32:
      r = swflt::float32_lt(a.d_val.w32, static_cast<std::uint32_t>(word_of(b, a.get_repr(), b.d_val.w64)));
      swflt::float_exception_flags = 0;
      return r;
    case IEEEFloat::REPR_WORD64:
      r = swflt::float64_lt(a.d_val.w64, word_of(b, a.get_repr(), b.d_val.w64));
      swflt::float_exception_flags = 0;
      return r;
    default:
      break;
  }
  if (a.is_nan() || b.is_nan()) return false;
  QNumber tb;
  const QNumber& pb = pattern_of(b, tb);
  bool sa = a.get_sign(), sb = b.get_sign();
  if (sa == sb) {
    if (a.bits() == pb) return false;
    return sa ? pb < a.bits() : a.bits() < pb;
  }
  // A negative a lies below a positive b, except that -0 is not below +0.
  if (sa) return !(a.is_zero() && b.is_zero());
  return false;
}

// NaN makes all three tests false, so -2 means unordered and must not be taken for "less" by
// checking the sign of the result.
int ieee_cmp(const IEEEFloat& a, const IEEEFloat& b)
{
  if (a < b) return -1;
  if (b < a) return 1;
  if (a == b) return 0;
  return -2;
}

// ---------------------------------------------------------------------------
// Neighbours

void IEEEFloat::next_representable(bool up)
{
  if (is_nan()) return;
  bool s = get_sign();
  if (is_zero()) {
    switch (d_repr) {
      case REPR_WORD32:
        d_val.w32 = 1;
        break;
      case REPR_WORD64:
        d_val.w64 = 1;
        break;
      default:
        bits() = 1l;
    }
    // Both zeros step to the smallest subnormal, pattern 1, with the sign of the direction; -0
    // going up does not stop at +0 here.
    set_sign(!up);
    return;
  }
  if (is_inf()) {
    if (up != s) return;  // outward: stays
    Geo g(d_format);
    // The largest finite magnitude is one below the infinity pattern: for 8:23 it is 0x7F800000 -
    // 1 = 0x7F7FFFFF. An infinity moving inward lands there.
    QNumber mag = BVNumber::pow2(g.E + g.M) - BVNumber::pow2(g.M) - 1;
    switch (d_repr) {
      case REPR_WORD32:
        d_val.w32 = static_cast<std::uint32_t>(low_word(mag));
        break;
      case REPR_WORD64:
        d_val.w64 = low_word(mag);
        break;
      default:
        bits() = mag;
    }
    set_sign(s);
    return;
  }
  // Going up enlarges a positive magnitude and shrinks a negative one. Adjacent magnitudes have
  // adjacent patterns, even across exponents: 0x3FFFFFFF + 1 is 0x40000000, which is 2. The
  // largest finite value steps to infinity the same way.
  bool grow = up != s;
  switch (d_repr) {
    case REPR_WORD32: {
      std::uint32_t m = d_val.w32 & 0x7FFFFFFFu;
      m = grow ? m + 1 : m - 1;
      d_val.w32 = m;
      break;
    }
    case REPR_WORD64: {
      std::uint64_t m = d_val.w64 & 0x7FFFFFFFFFFFFFFFull;
      m = grow ? m + 1 : m - 1;
      d_val.w64 = m;
      break;
    }
    default:
      set_sign(false);
      if (grow)
        bits() += 1l;
      else
        bits() -= 1l;
  }
  // Restores the sign taken off for the step. The smallest negative subnormal moving up thus
  // becomes -0, not +0.
  set_sign(s);
}

// With with_zero set, -0 and +0 count as two steps: -0 goes to +0 first, and the next call leaves
// zero. Without it both zeros go straight to the smallest positive subnormal.
void IEEEFloat::increment(bool with_zero)
{
  if (with_zero && is_zero() && get_sign()) {
    set_sign(false);
    return;
  }
  next_representable(true);
}

void IEEEFloat::decrement(bool with_zero)
{
  if (with_zero && is_zero() && !get_sign()) {
    set_sign(true);
    return;
  }
  next_representable(false);
}

IEEEFloat IEEEFloat::nan(const format& f)
{
  IEEEFloat r(f, RM_NEAREST_EVEN);
  r.self_nan();
  return r;
}

IEEEFloat IEEEFloat::plus_inf(const format& f)
{
  IEEEFloat r(f, RM_NEAREST_EVEN);
  r.self_inf(false);
  return r;
}

IEEEFloat IEEEFloat::minus_inf(const format& f)
{
  IEEEFloat r(f, RM_NEAREST_EVEN);
  r.self_inf(true);
  return r;
}

IEEEFloat IEEEFloat::zero(const format& f) { return IEEEFloat(f, RM_NEAREST_EVEN); }

// For E = 3 and M = 2 the pattern is 32 - 4 - 1 = 27, or 0 110 11, which is 14.
IEEEFloat IEEEFloat::max_value(const format& f)
{
  Geo g(f);
  return from_bits(BVNumber::pow2(g.E + g.M) - BVNumber::pow2(g.M) - 1, f);
}

IEEEFloat IEEEFloat::max_subnormal_value(const format& f)
{
  Geo g(f);
  return from_bits(BVNumber::pow2(g.M) - 1, f);
}

// A total order for values that the arithmetic comparisons leave unordered or equal: NaN comes
// first and equals itself, then the negative values, -0, +0 and the positive ones.
int IEEEFloat::packed_compare(const IEEEFloat& a, const IEEEFloat& b)
{
  const bool na = a.is_nan(), nb = b.is_nan();
  if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
  const bool sa = a.get_sign(), sb = b.get_sign();
  if (sa != sb) return sa ? -1 : 1;
  int c;
  // Word values can be compared directly when both use the same word form; otherwise both go
  // through QNumber patterns. The signs are equal by now, so the sign bit does not affect the
  // outcome.
  if (a.d_repr == b.d_repr && a.d_repr != REPR_BITS) {
    const std::uint64_t x = a.d_repr == REPR_WORD32 ? a.d_val.w32 : a.d_val.w64;
    const std::uint64_t y = b.d_repr == REPR_WORD32 ? b.d_val.w32 : b.d_val.w64;
    c = x < y ? -1 : (y < x ? 1 : 0);
  } else {
    QNumber ta, tb;
    const QNumber& pa = pattern_of(a, ta);
    const QNumber& pb = pattern_of(b, tb);
    c = pa < pb ? -1 : (pb < pa ? 1 : 0);
  }
  return sa ? -c : c;
}

// Steps through the same order as packed_compare. NaN has the sign set and fraction 1, so going up
// from it takes one off the pattern and gives -inf, while going down from -inf gives NaN.
void IEEEFloat::packed_next(bool up)
{
  bool s = get_sign();
  if (is_zero() && s == up) {
    set_sign(!s);
    return;
  }
  // The magnitude shrinks when a negative value goes up or a positive one goes down. A zero that
  // has not just changed sign grows to pattern 1 in its own sign.
  bool down = !is_zero() && s == up;
  switch (d_repr) {
    case REPR_WORD32:
      d_val.w32 = down ? d_val.w32 - 1 : d_val.w32 + 1;
      break;
    case REPR_WORD64:
      d_val.w64 = down ? d_val.w64 - 1 : d_val.w64 + 1;
      break;
    default:
      if (down)
        bits() -= 1l;
      else
        bits() += 1l;
  }
  // Stepping off an infinity or a NaN lands on a NaN pattern: only the
  // canonical one exists.
  if (is_nan()) self_nan();
}

// ---------------------------------------------------------------------------
// Arithmetic

void IEEEFloat::arith(int op, const IEEEFloat& b)
{
  // Operations are numbered 0 add, 1 subtract, 2 multiply, 3 divide. The mode is this object's,
  // b's is ignored, and b's pattern is read as if it had this object's format.
  const unsigned rm = d_rm;
  const Repr own = get_repr();
  if ((own == REPR_WORD32 || own == REPR_WORD64) && rm != RM_NEAREST_AWAY) {
    const int wm = word_mode(rm);
    std::uint64_t bw = b.d_repr == d_repr ? b.d_val.w64 : low_word(b.get_bits());
    // Cleared first, so that the inexact flag read below belongs to this operation alone.
    swflt::float_exception_flags = 0;
    std::uint64_t r;
    bool nan;
    if (d_repr == REPR_WORD32) {
      std::uint32_t x = d_val.w32, y = static_cast<std::uint32_t>(bw), z;
      switch (op) {
        case 0: z = swflt::float32_add(x, y, wm); break;
        case 1: z = swflt::float32_sub(x, y, wm); break;
        case 2: z = swflt::float32_mul(x, y, wm); break;
        default: z = swflt::float32_div(x, y, wm); break;
      }
      nan = swflt::float32_is_nan(z);
      // A NaN result is replaced by the one standard pattern, so an operand's payload does not
      // pass into the stored value.
      r = nan ? swflt::float32_make_nan() : z;
    } else {
      std::uint64_t x = d_val.w64, y = bw, z;
      switch (op) {
        case 0: z = swflt::float64_add(x, y, wm); break;
        case 1: z = swflt::float64_sub(x, y, wm); break;
        case 2: z = swflt::float64_mul(x, y, wm); break;
        default: z = swflt::float64_div(x, y, wm); break;
      }
      nan = swflt::float64_is_nan(z);
      r = nan ? swflt::float64_make_nan() : z;
    }
    bool inexact = swflt::float_exception_flags & swflt::float_flag_inexact;
    swflt::float_exception_flags = 0;
    // The same refusal as the exact representation: a mode outside 0-3 is
    // an error as soon as it would have to round.
    if (rm > 4 && inexact) bad_mode(rm);
    if (d_repr == REPR_WORD32)
      d_val.w32 = static_cast<std::uint32_t>(r);
    else
      d_val.w64 = r;
    return;
  }
  // The word unit has no ties-away mode: its values go through the exact
  // paths below as patterns and come back as words.
  if (own != REPR_BITS) {
    // The pattern has to be read before the pointer is stored over the word. If b is this same
    // object, it now holds REPR_BITS as well, and the code below looks at its representation
    // afresh.
    QNumber p = get_bits();
    d_val.bits = new QNumber(p);
    d_repr = REPR_BITS;
  }
  const std::uint64_t E = d_format.exponent_width, M = d_format.significand_width;
  // The limits keep the pattern in one word and the intermediates in 128 bits: 2M + 4 is 124 for
  // sums with M = 60, and 3M + 3 is 126 for quotients with M = 41. Binary64 division with ties
  // away, M = 52, therefore takes the QNumber path.
  if (E >= 2 && E <= 30 && E + M + 1 <= 64 && M <= (op == 3 ? 41u : 60u)) {
    native::Shape sh{static_cast<int>(E), static_cast<int>(M), (1l << (E - 1)) - 1, (1l << E) - 1};
    std::uint64_t x = low_word(bits());
    std::uint64_t y = b.d_repr == REPR_BITS ? low_word(*b.d_val.bits) : b.d_repr == REPR_WORD32 ? b.d_val.w32 : b.d_val.w64;
    std::uint64_t z;
    switch (op) {
      case 0:
      case 1:
        z = native::add_sub(op == 1, sh, rm, x, y);
        break;
      case 2:
        z = native::mul(sh, rm, x, y);
        break;
      default:
        z = native::div(sh, rm, x, y);
    }
    QNumber r = word_bits(z);
    std::swap(bits(), r);
    // Returns a value that started as a word to its word form; for REPR_BITS it does nothing.
    self_specialize_repr(own);
    return;
  }
  Geo g(d_format);
  QNumber tb;
  const QNumber& pb = pattern_of(b, tb);
  QNumber r;
  switch (op) {
    case 0:
    case 1:
      r = add_sub_float(op == 1, g, rm, bits(), pb);
      break;
    case 2:
      r = mul_float(g, rm, bits(), pb);
      break;
    default:
      r = div_float(g, rm, bits(), pb);
  }
  // Swapped in, so that the result keeps its own form: a pattern that fits
  // two words stays two-word.
  std::swap(bits(), r);
  self_specialize_repr(own);
}

IEEEFloat& IEEEFloat::operator+=(const IEEEFloat& b)
{
  arith(0, b);
  return *this;
}

IEEEFloat& IEEEFloat::operator-=(const IEEEFloat& b)
{
  arith(1, b);
  return *this;
}

IEEEFloat& IEEEFloat::operator*=(const IEEEFloat& b)
{
  arith(2, b);
  return *this;
}

IEEEFloat& IEEEFloat::operator/=(const IEEEFloat& b)
{
  arith(3, b);
  return *this;
}

// ---------------------------------------------------------------------------
// Conversions

IEEEFloat IEEEFloat::from_bits(const QNumber& b, const format& f)
{
  // Built as a pattern first, whatever the format, so that the NaN check below sees all the bits
  // before any are narrowed to a word.
  IEEEFloat r(f, REPR_BITS, RM_NEAREST_EVEN);
  *r.d_val.bits = QNumber(b);
  // Accepting another NaN pattern would break the rule that NaN has a single form. For 8:23 the
  // accepted one is 0xFF800001.
  if (r.is_nan() && !(b == make_nan(Geo(f)))) throw error("invalid bit pattern for IEEEFloat: ") << b;
  r.self_specialize_repr(get_best_repr(f));
  return r;
}

IEEEFloat IEEEFloat::from_number(const QNumber& q, const format& f, rounding_mode rm)
{
  IEEEFloat r(f, REPR_BITS, rm);
  Geo g(f);
  QNumber n = q.get_num(), d = q.get_den();
  if (d == 1) {
    // With x = M the scale 2^(x - M) is 1, so the integer itself is the significand; its sign is
    // handled by the rounding step.
    r.bits() = round_and_pack_float(g, rm, false, QNumber(static_cast<long>(g.M)), n);
  } else {
    // The exact quotient, rounded once: enough quotient bits for the format
    // and its guard bits, and a last bit that stands for the remainder.
    bool neg = n < 0l;
    if (neg) n.self_neg();
    // Scales the numerator so that the quotient has at least M + 4 bits. For 1/3 with M = 2 the
    // lengths are 1 and 2, so s = 7 and 128 / 3 gives 42 with a remainder.
    long s = static_cast<long>(g.M) + 3 - (static_cast<long>(bit_length(n)) - static_cast<long>(bit_length(d))) + 1;
    // A numerator much longer than the denominator already gives enough quotient bits.
    if (s < 0) s = 0;
    QNumber num = BVNumber::bit_left_shift(n, static_cast<std::size_t>(s));
    QNumber quo, rem;
    num.divmod(d, quo, rem);
    quo = BVNumber::bit_left_shift(quo, 1);
    if (rem != 0) quo += 1l;
    // Undoes both the shift by s and the extra low bit, which is added here even when the
    // remainder is zero. In the example quo = 85 and x = 2 - 7 - 1 = -6, so the value is 85 x
    // 2^-8.
    QNumber x = QNumber(static_cast<long>(g.M)) - QNumber(s) - 1;
    r.bits() = round_and_pack_float(g, rm, neg, x, quo);
  }
  r.self_specialize_repr(get_best_repr(f));
  return r;
}

// The result is an exact rational. Both zeros become 0, so the sign of -0 is lost; NaN and
// infinity throw.
QNumber IEEEFloat::to_number() const
{
  Geo g(d_format);
  QNumber p = get_bits();
  bool s;
  QNumber e, m;
  unpack_components(g, p, s, e, m);
  Cls c = classify(g, e, m);
  if (c == ZERO) return QNumber(0l);
  if (c == NAN_) throw error("can't convert NaN to a Number");
  if (c == INF) throw error("can't convert infinity to a Number");
  get_unbiased(g, e, m);
  // k is the power of two left once the significand is taken as an integer. For 1.5 in 8:23, m =
  // 12582912 and k = -23, and dividing by 2^23 gives 3/2.
  long k = to_long_or_limit(e - QNumber(static_cast<long>(g.M)));
  // An exact value of more than 2^26 bits (wide exponent fields) would
  // exhaust memory: refused like an exponent beyond 64 bits.
  if (k > (1l << 26) || k < -(1l << 26)) precision_limit();
  QNumber r = k >= 0 ? BVNumber::bit_left_shift(m, static_cast<std::size_t>(k))
                     : m / BVNumber::pow2(static_cast<std::size_t>(-k));
  if (s) r.self_neg();
  return r;
}

// Width 0 asks for the whole integer part, truncated toward zero whatever the mode. Any other
// width rounds the magnitude by d_rm, keeps its low width bits and applies the sign last.
QNumber IEEEFloat::to_integer(unsigned long width) const
{
  if (width == 0) {
    // These have no integer part to return, and to_number would throw for NaN and infinity.
    if (is_zero() || is_nan() || is_inf()) return QNumber(0l);
    QNumber v = to_number();
    mpz_class n = v.get_num().to_mpq().get_num(), d = v.get_den().to_mpq().get_num();
    mpz_tdiv_q(n.get_mpz_t(), n.get_mpz_t(), d.get_mpz_t());
    return QNumber(n, mpz_class(1));
  }
  Geo g(d_format);
  QNumber p = get_bits();
  bool s;
  QNumber e, m;
  unpack_components(g, p, s, e, m);
  if (e == 0 && m == 0) return QNumber(0l);
  QNumber x;
  if (e == 0) {
    x = QNumber(1) - g.bias;
  } else {
    x = e - g.bias;
    BVNumber::set_bit(m, g.M, true);
  }
  // The value is m x 2^k: a non-negative k means it is already an integer, a negative one leaves
  // -k fraction bits to round.
  QNumber k = x - QNumber(static_cast<long>(g.M));
  QNumber n;
  if (k >= 0l) {
    // Only the low width bits remain: a shift at or past width leaves none.
    long kk;
    // This also avoids building a huge number for a large exponent, since its low width bits would
    // all be zero.
    if (!BVNumber::to_long(k, &kk) || static_cast<unsigned long>(kk) >= width) {
      n = 0l;
    } else {
      n = BVNumber::bit_left_shift(m, static_cast<std::size_t>(kk));
    }
  } else {
    QNumber t = -k;
    long tt;
    // When more than one place beyond the length of m is shifted out, the value is under one
    // quarter and the nearest modes give 0. Only a directed mode pointing away from zero for this
    // sign yields 1.
    if (!BVNumber::to_long(t, &tt) || static_cast<std::size_t>(tt) > bit_length(m) + 1) {
      // Everything is shifted out: n = 0 and frac = m, below one half.
      n = 0l;
      bool frac = m != 0;
      unsigned rm = d_rm;
      if (frac && ((rm == 2 && !s) || (rm == 3 && s))) n = 1l;
    } else {
      std::size_t ut = static_cast<std::size_t>(tt);
      n = BVNumber::bit_right_shift(m, ut);
      QNumber frac = m;
      BVNumber::trim(frac, ut);
      unsigned rm = d_rm;
      bool inc = false;
      if (frac != 0) {
        if (rm == 2 && !s) inc = true;
        if (rm == 3 && s) inc = true;
        if (rm == 0 || rm == 4) {
          QNumber twice = BVNumber::bit_left_shift(frac, 1);
          QNumber half = BVNumber::pow2(ut);
          // Compares the dropped part with one half by doubling it. For -2.5 with M = 2, m = 5 and
          // ut = 1: n = 2 and twice equals half, so mode 0 keeps the even 2 and gives -2, while
          // mode 4 gives -3.
          inc = half < twice || (twice == half && (rm == 4 || BVNumber::test_bit(n, 0)));
        }
      }
      if (inc) n += 1l;
    }
  }
  // Trimming follows the rounding because the increment can carry into bit width. It precedes the
  // negation, so the result is a signed value whose magnitude is below 2^width, not a two's
  // complement pattern.
  BVNumber::trim(n, width);
  if (s) n.self_neg();
  return n;
}

void IEEEFloat::set_format(const format& f)
{
  if (f == d_format) return;
  if (d_repr == REPR_WORD32 && get_best_repr(f) == REPR_WORD64) {
    // Every binary32 value exists in binary64, so this direction needs no rounding mode and works
    // for ties away too.
    std::uint64_t w = swflt::float32_to_float64(d_val.w32);
    swflt::float_exception_flags = 0;
    d_val.w64 = swflt::float64_is_nan(w) ? swflt::float64_make_nan() : w;
    d_format = f;
    d_repr = REPR_WORD64;
    return;
  }
  if (d_repr == REPR_WORD64 && get_best_repr(f) == REPR_WORD32 && d_rm != RM_NEAREST_AWAY) {
    const unsigned rm = d_rm;
    swflt::float_exception_flags = 0;
    std::uint32_t w = swflt::float64_to_float32(d_val.w64, word_mode(rm));
    bool inexact = swflt::float_exception_flags & swflt::float_flag_inexact;
    swflt::float_exception_flags = 0;
    if (rm > 4 && inexact) bad_mode(rm);
    // Clears the whole word first, since the new value fills just the 32-bit member and the rest
    // would keep bits of the old one.
    d_val.w64 = 0;
    d_val.w32 = swflt::float32_is_nan(w) ? swflt::float32_make_nan() : w;
    d_format = f;
    d_repr = REPR_WORD32;
    return;
  }
  // The general path, also taken when narrowing with ties away. Each format gets its own Geo, and
  // an exponent width of 0 on either side throws before anything is changed.
  Geo old_g(d_format), g(f);
  QNumber p = get_bits();
  bool s;
  QNumber e, m;
  unpack_components(old_g, p, s, e, m);
  Cls c = classify(old_g, e, m);
  QNumber np;
  if (c == NAN_) {
    np = make_nan(g);
  } else if (c == INF) {
    np = make_inf(g, s);
  } else if (c == ZERO) {
    np = make_zero(g, s);
  } else {
    get_unbiased(old_g, e, m);
    // Replaces the old fraction width in the scale by the new one while m stays as it is. Going
    // from M = 52 to M = 2, 1.0 has m = 2^52 and x = -50, which is still 2^52 x 2^-52.
    QNumber x = e - QNumber(static_cast<long>(old_g.M)) + QNumber(static_cast<long>(g.M));
    np = round_and_pack_float(g, d_rm, s, x, m);
  }
  if (d_repr == REPR_BITS) {
    std::swap(bits(), np);
  } else {
    d_val.bits = new QNumber(np);
    d_repr = REPR_BITS;
  }
  // The format changes after the new pattern is in place, so an error while rounding leaves the
  // old value readable. The specialisation comes last because it reads that pattern.
  d_format = f;
  self_specialize_repr(get_best_repr(f));
}

std::string IEEEFloat::to_float_str() const
{
  if (d_format.exponent_width == 0) return "0";
  if (is_nan()) throw error("can't convert NaN to float str");
  if (is_zero()) return get_sign() ? "-0" : "0";
  if (is_inf()) throw error("can't convert Infinity to float str");
  QNumber q = to_number();
  std::string out;
  if (q < 0l) {
    out.push_back('-');
    q.self_neg();
  }
  mpq_class mq = q.to_mpq();
  mpf_t f;
  // The digits come from a binary float of GMP's default precision, so a value that needs more
  // bits than that is not printed exactly.
  mpf_init2(f, mpf_get_default_prec());
  mpf_set_q(f, mq.get_mpq_t());
  mp_exp_t x;
  char* digits = mpf_get_str(nullptr, &x, 10, 0, f);
  std::string D(digits);
  void (*freefunc)(void*, size_t);
  // GMP allocated the string with its current allocator, which a program may replace, so it has to
  // be freed by the matching function, with its size including the terminator.
  mp_get_memory_functions(nullptr, nullptr, &freefunc);
  freefunc(digits, std::strlen(digits) + 1);
  mpf_clear(f);
  // GMP returns digits with the point before the first one and a decimal exponent x. For 0.0625
  // the digits are 625 and x = -1, which gives 0. followed by one zero and 625.
  if (x <= 0) {
    out.append("0.", 2);
    out.append(static_cast<std::size_t>(-x), '0');
    out += D;
  } else {
    std::size_t ux = static_cast<std::size_t>(x);
    // Digits that end before the point are padded: 12 with x = 4 becomes 1200. Otherwise the point
    // falls inside, so 25 with x = 1 becomes 2.5.
    if (D.size() <= ux) {
      out += D;
      out.append(ux - D.size(), '0');
    } else {
      out.append(D, 0, ux);
      out.push_back('.');
      out.append(D, ux, std::string::npos);
    }
  }
  return out;
}

// Writes the format, the value and the pattern with its fields set apart: 1.5 in 3:2 is
// [3:2]1.5{0_011_10}. Unlike to_float_str it has text for NaN and infinity and does not throw for
// them.
std::string IEEEFloat::to_str() const
{
  const std::uint64_t E = d_format.exponent_width, M = d_format.significand_width;
  std::string out = "[";
  out.append(std::to_string(E));
  out.push_back(':');
  out.append(std::to_string(M));
  out.push_back(']');
  if (E == 0) {
    out.append("+0{0}");
    return out;
  }
  if (is_nan()) {
    out += "NaN";
  } else if (is_inf()) {
    out += get_sign() ? "-Inf" : "+Inf";
  } else {
    out += to_float_str();
  }
  out += "{";
  QNumber p = get_bits();
  // Runs from the sign bit down to bit 0; testing before the decrement lets the unsigned counter
  // stop correctly.
  for (std::uint64_t i = E + M + 1; i-- > 0;) {
    out += BVNumber::test_bit(p, i) ? '1' : '0';
    // A separator follows the sign and the last exponent bit; a format with no fraction bits gets
    // no second one.
    if (i == E + M || (i == M && M > 0)) out += '_';
  }
  out += "}";
  return out;
}

}  // namespace zolv
