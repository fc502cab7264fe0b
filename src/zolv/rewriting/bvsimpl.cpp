// Constant folding of the bit-vector operators by their SMT-LIB
// definitions: division by zero, shifts past the width and rotations by any
// amount have defined results, so folding needs no guard.
#include "zolv/rewriting/simplutil.h"
#include "zolv/rewriting/termsimpl.h"
#include "zolv/utils/bvnumber.h"

namespace zolv {
namespace termsimpl {

namespace {

// Values below 2^w held in QNumbers.
struct BV {
  // The largest value of width w, with all bits set: 15 for w = 4.
  static QNumber mask(unsigned long w) { return BVNumber::pow2(w) - 1; }
  // Bit w - 1 is the sign in two's complement, so w must be at least 1.
  static bool sign(const QNumber& a, unsigned long w) { return BVNumber::test_bit(a, w - 1); }
  static QNumber neg(const QNumber& a, unsigned long w)
  {
    QNumber r;
    BVNumber::neg(w, a, &r);
    return r;
  }
  // Takes its argument by value, since BVNumber::trim works in place.
  static QNumber trim(QNumber a, unsigned long w)
  {
    BVNumber::trim(a, w);
    return a;
  }
  static QNumber udiv(const QNumber& a, const QNumber& b, unsigned long w)
  {
    // SMT-LIB defines unsigned division by zero as all ones, so 5 / 0 gives 15 at width 4.
    if (b == 0) return mask(w);
    QNumber q, r;
    a.divmod(b, q, r);
    return q;
  }
  static QNumber urem(const QNumber& a, const QNumber& b)
  {
    // The remainder by zero is the dividend, the companion of the all-ones quotient in udiv.
    if (b == 0) return a;
    QNumber q, r;
    a.divmod(b, q, r);
    return r;
  }
  // The most negative value is its own absolute value: at width 4, -8 is held as 8 and its
  // negation is 8 again. Read as unsigned, that 8 is the right magnitude for udiv and urem.
  static QNumber abs(const QNumber& a, unsigned long w) { return sign(a, w) ? neg(a, w) : a; }
  // Divides the magnitudes and negates the quotient if the signs differ, which rounds toward zero.
  // A negative number divided by zero gives 1, as the all-ones quotient of udiv is negated.
  static QNumber sdiv(const QNumber& a, const QNumber& b, unsigned long w)
  {
    bool sa = sign(a, w), sb = sign(b, w);
    QNumber q = udiv(abs(a, w), abs(b, w), w);
    return sa != sb ? neg(q, w) : q;
  }
  // The remainder takes the sign of the dividend. At width 4, -7 is held as 9; with divisor 2 the
  // magnitudes leave 1, negated to 15, which is -1. For divisor 0 the two negations cancel and the
  // dividend comes back.
  static QNumber srem(const QNumber& a, const QNumber& b, unsigned long w)
  {
    QNumber r = urem(abs(a, w), abs(b, w));
    return sign(a, w) ? neg(r, w) : r;
  }
  // Returns false for an amount of w or more and leaves n unset. The comparison comes before the
  // conversion, so a huge amount is never squeezed into a long.
  static bool small_amount(const QNumber& b, unsigned long w, unsigned long* n)
  {
    if (!(b < QNumber(static_cast<long>(w)))) return false;
    long v;
    BVNumber::to_long(b, &v);
    *n = static_cast<unsigned long>(v);
    return true;
  }
  // Shifting by w or more leaves no bit, hence 0. Otherwise the bits pushed past the width are cut
  // off: 11 shifted by 1 at width 4 is 22, trimmed to 6.
  static QNumber shl(const QNumber& a, const QNumber& b, unsigned long w)
  {
    unsigned long n;
    if (!small_amount(b, w, &n)) return QNumber(0L);
    return trim(BVNumber::bit_left_shift(a, n), w);
  }
  static QNumber lshr(const QNumber& a, const QNumber& b, unsigned long w)
  {
    unsigned long n;
    if (!small_amount(b, w, &n)) return QNumber(0L);
    return BVNumber::bit_right_shift(a, n);
  }
  // Shifts in zeros first and then sets the top n bits if the operand was negative. At width 4, 9
  // (-7) shifted by 2 is 2, and setting bits 2 and 3 gives 14 (-2).
  static QNumber ashr(const QNumber& a, const QNumber& b, unsigned long w)
  {
    QNumber r = lshr(a, b, w);
    if (!sign(a, w)) return r;
    unsigned long n;
    // For a negative operand shifted by w or more, only copies of the sign bit are left.
    if (!small_amount(b, w, &n)) return mask(w);
    for (unsigned long i = w - n; i < w; ++i) BVNumber::set_bit(r, i, true);
    return r;
  }
  // Joins the bits moved up with those that wrap round to the bottom. At width 4, 9 rotated by 1
  // gives 2 from the left shift and 1 from the right shift by 3, together 3.
  static QNumber rol(const QNumber& a, unsigned long k, unsigned long w)
  {
    // Reduces whole turns. BVRorSimpl relies on this, as it passes k = w when its own amount is a
    // multiple of w.
    k %= w;
    if (k == 0) return a;
    QNumber hi = trim(BVNumber::bit_left_shift(a, k), w);
    QNumber r;
    BVNumber::bit_or(hi, BVNumber::bit_right_shift(a, w - k), &r);
    return r;
  }
};

// Reads the single operand; false means that it is no constant and the caller must not fold.
bool const1(const TermManager* tm, const std::vector<const Term*>& args, QNumber& a)
{
  return number_of(tm, args[0], &a);
}

// On failure a may already have been written, so neither number may be used unless the result is
// true.
bool const2(const TermManager* tm, const std::vector<const Term*>& args, QNumber& a, QNumber& b)
{
  return number_of(tm, args[0], &a) && number_of(tm, args[1], &b);
}

}  // namespace

// The binary operators of one width: fold when both arguments are constants.
#define ZOLV_BV_FOLD2(cls, recogniser, result)                                                          \
  const Term* cls::operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args) \
  {                                                                                                   \
    QNumber a, b;                                                                                     \
    unsigned long w;                                                                                  \
    if (!tm->recogniser(symbol, &w) || !const2(tm, args, a, b)) return tm->do_make_term(symbol, args); \
    return result;                                                                                    \
  }

// Each expression below is evaluated with a, b and w in scope, after both constants were read. For
// slt and sle, equal signs keep the unsigned order; otherwise the negative side is smaller, so at
// width 4, 15 (-1) is below 1. A difference can be negative and goes through twos_complement: 3 -
// 5 gives 14 at width 4. The comparison bvcomp yields a one-bit number, not a Boolean.
ZOLV_BV_FOLD2(BVAndSimpl, is_bv_and, tm->make_bv_number([&] { QNumber r; BVNumber::bit_and(a, b, &r); return r; }(), w))
ZOLV_BV_FOLD2(BVOrSimpl, is_bv_or, tm->make_bv_number([&] { QNumber r; BVNumber::bit_or(a, b, &r); return r; }(), w))
ZOLV_BV_FOLD2(BVXorSimpl, is_bv_xor, tm->make_bv_number([&] { QNumber r; BVNumber::bit_xor(a, b, &r); return r; }(), w))
ZOLV_BV_FOLD2(BVUltSimpl, is_bv_ult, make_bool(tm, a < b))
ZOLV_BV_FOLD2(BVUleSimpl, is_bv_ule, make_bool(tm, a <= b))
ZOLV_BV_FOLD2(BVSltSimpl, is_bv_slt,
              make_bool(tm, BV::sign(a, w) == BV::sign(b, w) ? a < b : BV::sign(a, w)))
ZOLV_BV_FOLD2(BVSleSimpl, is_bv_sle,
              make_bool(tm, BV::sign(a, w) == BV::sign(b, w) ? a <= b : BV::sign(a, w)))
ZOLV_BV_FOLD2(BVCompSimpl, is_bv_comp, tm->make_bv_number(a == b ? 1 : 0, 1))
ZOLV_BV_FOLD2(BVAddSimpl, is_bv_add, tm->make_bv_number(BV::trim(a + b, w), w))
ZOLV_BV_FOLD2(BVSubSimpl, is_bv_sub, tm->make_bv_number(BVNumber::twos_complement(a - b, w), w))
ZOLV_BV_FOLD2(BVMulSimpl, is_bv_mul, tm->make_bv_number(BV::trim(a * b, w), w))
ZOLV_BV_FOLD2(BVUdivSimpl, is_bv_udiv, tm->make_bv_number(BV::udiv(a, b, w), w))
ZOLV_BV_FOLD2(BVUremSimpl, is_bv_urem, tm->make_bv_number(BV::urem(a, b), w))
ZOLV_BV_FOLD2(BVSdivSimpl, is_bv_sdiv, tm->make_bv_number(BV::sdiv(a, b, w), w))
ZOLV_BV_FOLD2(BVSremSimpl, is_bv_srem, tm->make_bv_number(BV::srem(a, b, w), w))
ZOLV_BV_FOLD2(BVLslSimpl, is_bv_lshl, tm->make_bv_number(BV::shl(a, b, w), w))
ZOLV_BV_FOLD2(BVLsrSimpl, is_bv_lshr, tm->make_bv_number(BV::lshr(a, b, w), w))
ZOLV_BV_FOLD2(BVAsrSimpl, is_bv_ashr, tm->make_bv_number(BV::ashr(a, b, w), w))

#undef ZOLV_BV_FOLD2

const Term* BVNotSimpl::operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args)
{
  QNumber a;
  unsigned long w;
  if (!tm->is_bv_not(symbol, &w) || !const1(tm, args, a)) return tm->do_make_term(symbol, args);
  // Subtracting from all ones flips each bit without a borrow: at width 4, 15 - 5 is 10.
  return tm->make_bv_number(BV::mask(w) - a, w);
}

const Term* BVNegSimpl::operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args)
{
  QNumber a;
  unsigned long w;
  if (!tm->is_bv_neg(symbol, &w) || !const1(tm, args, a)) return tm->do_make_term(symbol, args);
  return tm->make_bv_number(BV::neg(a, w), w);
}

const Term* BVConcatSimpl::operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args)
{
  QNumber a, b;
  unsigned long w1, w2;
  if (!tm->is_bv_concat(symbol, &w1, &w2) || !const2(tm, args, a, b)) return tm->do_make_term(symbol, args);
  // The first argument forms the high part. As b is below 2^w2 the addition cannot carry into it:
  // 2 and 5 with w2 = 3 give 16 + 5 = 21, or 10101 in binary.
  return tm->make_bv_number(BVNumber::bit_left_shift(a, w2) + b, w1 + w2);
}

const Term* BVSelectSimpl::operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args)
{
  QNumber a;
  unsigned long h, l, w;
  if (!tm->is_bv_extract(symbol, &h, &l, &w) || !const1(tm, args, a)) return tm->do_make_term(symbol, args);
  // Bits h down to l, both included, hence width h - l + 1. For 45 (101101) with h = 3 and l = 2,
  // the shift gives 11 and trimming to two bits gives 3.
  return tm->make_bv_number(BV::trim(BVNumber::bit_right_shift(a, l), h - l + 1), h - l + 1);
}

const Term* BVRolSimpl::operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args)
{
  QNumber a;
  unsigned long k, w;
  if (!tm->is_bv_rotate_left(symbol, &k, &w) || !const1(tm, args, a)) return tm->do_make_term(symbol, args);
  // The amount k is part of the symbol, not an argument, so one constant operand is enough to
  // fold.
  return tm->make_bv_number(BV::rol(a, k, w), w);
}

const Term* BVRorSimpl::operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args)
{
  QNumber a;
  unsigned long k, w;
  if (!tm->is_bv_rotate_right(symbol, &k, &w) || !const1(tm, args, a)) return tm->do_make_term(symbol, args);
  // Right by k is left by w - (k mod w).
  return tm->make_bv_number(BV::rol(a, w - k % w, w), w);
}

const Term* BVZextSimpl::operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args)
{
  QNumber a;
  unsigned long k, w;
  if (!tm->is_bv_zero_extend(symbol, &k, &w) || !const1(tm, args, a)) return tm->do_make_term(symbol, args);
  // The number stays as it is; only the width grows by k.
  return tm->make_bv_number(a, w + k);
}

const Term* BVSextSimpl::operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args)
{
  QNumber a;
  unsigned long k, w;
  if (!tm->is_bv_sign_extend(symbol, &k, &w) || !const1(tm, args, a)) return tm->do_make_term(symbol, args);
  // A non-negative operand is extended with zeros, so its number does not change.
  if (k == 0 || !BV::sign(a, w)) return tm->make_bv_number(a, w + k);
  // Puts k ones above the operand. At w = 4 and k = 4, 9 (-7) becomes 240 + 9 = 249, which is -7
  // at width 8.
  return tm->make_bv_number(BVNumber::bit_left_shift(BV::mask(k), w) + a, w + k);
}

}  // namespace termsimpl
}  // namespace zolv
