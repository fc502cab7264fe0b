// The encoder's operations: unpacking, one rounding step shared by every
// operation, IEEE arithmetic, comparisons, classification and conversions.
// Intermediate words are sized from the formats (significands keep two
// guard bits and a sticky bit, exponents hold every normalisation step),
// so no format is out of range.
#include "zolv/theory/fp/fpbvencoder.h"

namespace zolv {
namespace fp {

namespace {

std::uint64_t bit_length(std::uint64_t v)
{
  std::uint64_t n = 0;
  while (v) {
    ++n;
    v >>= 1;
  }
  return n;
}

}  // namespace

// ---------------------------------------------------------------------------
// Unpacking

const Term* FpBvEncoder::enc_is_nan(const Term* x, const Format& f)
{
  const std::uint64_t e = f.exponent_width, m = f.significand_width;
  return b_and(is_eq(bits(x, e + m - 1, m), ones(e)), b_not(is_zero(bits(x, m - 1, 0))));
}

// Exponents come back unbiased in e + 2 bits, subnormals and zeros at
// emin with hidden bit 0.
FpBvEncoder::Unpacked FpBvEncoder::unpack(const Term* x, const Format& f)
{
  const std::uint64_t e = f.exponent_width, m = f.significand_width;
  Unpacked u;
  u.sign = bit(x, e + m);
  const Term* raw = bits(x, e + m - 1, m);
  const Term* frac = bits(x, m - 1, 0);
  const Term* expz = is_zero(raw);
  const Term* expones = is_eq(raw, ones(e));
  const Term* fracz = is_zero(frac);
  u.nan = b_and(expones, b_not(fracz));
  u.inf = b_and(expones, fracz);
  u.zero = b_and(expz, fracz);
  u.mant = cat(b_not(expz), frac);
  const Term* bias = d_dst->make_bv_number(f.bias(), e + 2);
  u.exp = d_dst->make_bv_add(d_dst->make_bv_sub(zext(raw, 2), bias), zext(expz, e + 1));
  return u;
}

// ---------------------------------------------------------------------------
// Normalisation and rounding

void FpBvEncoder::enc_normalize(const Term** exp, const Term** sig)
{
  const std::uint64_t w = width(*sig), x = width(*exp);
  const Term* s = *sig;
  const Term* shift = num(0, x);
  // Greedy binary search for the leading one: the amounts 2^k sum to at
  // least w - 1.
  for (std::uint64_t k = bit_length(w); k-- > 0;) {
    const std::uint64_t a = std::uint64_t(1) << k;
    if (a >= w) continue;
    const Term* top_zero = is_zero(bits(s, w - 1, w - a));
    s = mux(top_zero, cat(bits(s, w - 1 - a, 0), num(0, a)), s);
    shift = b_or(shift, b_and(sext(top_zero, x - 1), num(a, x)));
  }
  debug_track_term(s, "norm_shift_mant");
  *sig = s;
  *exp = d_dst->make_bv_sub(*exp, shift);
}

const Term* FpBvEncoder::enc_do_rounding(const Term* rm, const Format& f, const Term* nan, const Term* inf,
                                         const Term* sign, const Term* exp, const Term* sig)
{
  const std::uint64_t e = f.exponent_width, m = f.significand_width, p = m + 1;
  // Two bits below the result's last place (round and first sticky).
  if (width(sig) < p + 2) sig = cat(sig, num(0, p + 2 - width(sig)));
  const std::uint64_t w = width(sig);
  // Wide enough for exp - (w - 1), for emin - exp and for emax + 1.
  const std::uint64_t x = std::max<std::uint64_t>(std::max<std::uint64_t>(width(exp), e), bit_length(w)) + 3;
  exp = sext_to(exp, x);
  enc_normalize(&exp, &sig);

  // Below the normal range: shift right to emin, collecting what falls off.
  const Term* emin = d_dst->make_bv_neg(d_dst->make_bv_number(f.bias() - 1L, x));
  const Term* denormal = is_slt(exp, emin);
  const Term* dist = d_dst->make_bv_sub(emin, exp);
  const Term* cap = num(w, x);
  dist = mux(is_ult(dist, cap), dist, cap);
  dist = mux(denormal, dist, num(0, x));
  const Term* amount = resize(dist, w);
  const Term* shifted = d_dst->make_bv_lshr(sig, amount);
  const Term* lost = b_not(is_zero(b_xor(d_dst->make_bv_lshl(shifted, amount), sig)));
  exp = mux(denormal, emin, exp);
  sig = shifted;
  debug_track_term(sig, "denorm_shift_out_mant");

  // Round to p bits.
  const Term* chopped = bits(sig, w - 1, w - p);
  const Term* round = bit(sig, w - p - 1);
  const Term* sticky = b_or(lost, w - p - 1 > 0 ? b_not(is_zero(bits(sig, w - p - 2, 0))) : num(0, 1));
  const Term* lsb = bit(chopped, 0);
  const Term* inexact = b_or(round, sticky);
  const Term* nsign = b_not(sign);
  const Term* r0 = bit(rm, 0);
  const Term* r1 = bit(rm, 1);
  const Term* r2 = bit(rm, 2);
  const Term* inc_even = b_and(round, b_or(lsb, sticky));
  // Codes: 0 nearest-even, 1 toward zero, 2 toward +inf, 3 toward -inf, 4
  // nearest-away (the only code with bit 2: the words never hold 5-7).
  // Ties away from zero step up whenever the guard bit is set.
  const Term* inc = mux(r2, round, mux(r1, mux(r0, b_and(sign, inexact), b_and(nsign, inexact)),
                                       mux(r0, num(0, 1), inc_even)));
  const Term* to_max = b_and(b_not(r2), mux(r1, mux(r0, nsign, sign), r0));
  const Term* sum = d_dst->make_bv_add(zext(chopped, 1), zext(inc, p));
  const Term* carry = bit(sum, p);
  const Term* mant = mux(carry, bits(sum, p, 1), bits(sum, p - 1, 0));
  exp = d_dst->make_bv_add(exp, zext(carry, x - 1));
  debug_track_term(mant, "mant_round_mant");

  // Beyond emax: infinity or the largest finite number by the mode.
  const Term* lead = bit(mant, p - 1);
  const Term* emax = d_dst->make_bv_number(f.bias(), x);
  const Term* overflow = b_and(is_slt(emax, exp), lead);
  const Term* biased = bits(d_dst->make_bv_add(exp, d_dst->make_bv_number(f.bias(), x)), e - 1, 0);
  const Term* expfield = b_and(sext(lead, e - 1), biased);
  const Term* finite = cat(sign, cat(expfield, bits(mant, m - 1, 0)));
  const Term* infw = cat(sign, cat(ones(e), num(0, m)));
  const Term* maxw = cat(sign, cat(e > 1 ? cat(ones(e - 1), num(0, 1)) : num(0, 1), ones(m)));
  const Term* r = mux(overflow, mux(to_max, maxw, infw), finite);
  r = mux(inf, infw, r);
  r = mux(nan, nan_word(f), r);
  debug_track_term(r, "round_ret");
  return r;
}

// ---------------------------------------------------------------------------
// Arithmetic

const Term* FpBvEncoder::encode_neg(const Term* t)
{
  const Format f = format_of(t);
  const Term* x = d_cache[t->get_child(0)];
  const std::uint64_t n = f.exponent_width + f.significand_width;
  // A NaN keeps sign 1, so the result stays canonical.
  return cat(b_or(b_not(bit(x, n)), enc_is_nan(x, f)), bits(x, n - 1, 0));
}

const Term* FpBvEncoder::encode_add(const Term* t) { return enc_add_sub(t, false); }
const Term* FpBvEncoder::encode_sub(const Term* t) { return enc_add_sub(t, true); }

const Term* FpBvEncoder::enc_add_sub(const Term* t, bool is_sub)
{
  const Format f = format_of(t);
  const std::uint64_t e = f.exponent_width, m = f.significand_width, n = e + m, p = m + 1;
  const Term* rm = d_cache[t->get_child(0)];
  const Term* x = d_cache[t->get_child(1)];
  const Term* y = d_cache[t->get_child(2)];
  if (is_sub) y = cat(b_not(bit(y, n)), bits(y, n - 1, 0));
  debug_track_term(x, "add_sub_arg1");
  debug_track_term(y, "add_sub_arg2");
  Unpacked a = unpack(x, f), b = unpack(y, f);
  const Term* same = is_eq(a.sign, b.sign);
  const Term* xbig = b_not(is_slt(a.exp, b.exp));
  const Term* bigexp = mux(xbig, a.exp, b.exp);
  const Term* delta = d_dst->make_bv_sub(a.exp, b.exp);
  delta = mux(xbig, delta, d_dst->make_bv_neg(delta));
  const Term* bigm = mux(xbig, a.mant, b.mant);
  const Term* smallm = mux(xbig, b.mant, a.mant);
  const Term* bigsign = mux(xbig, a.sign, b.sign);

  // A = big:000; the smaller one keeps two guard positions and one sticky
  // bit of its own below them, so a subtraction rounds as the exact one.
  const std::uint64_t dw = std::max<std::uint64_t>(width(delta), bit_length(p + 2) + 1);
  const Term* d = zext(delta, dw - width(delta));
  const Term* cap = num(p + 2, dw);
  d = resize(mux(is_ult(d, cap), d, cap), p + 2);
  const Term* B = cat(smallm, num(0, 2));
  const Term* Bsh = d_dst->make_bv_lshr(B, d);
  const Term* lost = b_not(is_zero(b_xor(d_dst->make_bv_lshl(Bsh, d), B)));
  const Term* Bs = zext(cat(Bsh, lost), 2);
  const Term* A = zext(cat(bigm, num(0, 3)), 2);
  const Term* res = mux(same, d_dst->make_bv_add(A, Bs), d_dst->make_bv_sub(A, Bs));
  const Term* neg = bit(res, p + 4);
  const Term* absres = mux(neg, d_dst->make_bv_neg(res), res);
  const Term* resexp = d_dst->make_bv_add(sext(bigexp, 1), num(2, width(bigexp) + 1));

  const Term* nan = b_or(b_or(a.nan, b.nan), b_and(b_and(a.inf, b.inf), b_not(same)));
  const Term* inf = b_or(a.inf, b.inf);
  const Term* infsign = mux(a.inf, a.sign, b.sign);
  // The sign of an exact zero: toward -inf it is -0 unless both are +0;
  // otherwise +0 unless both are -0. A cancellation counts as (+0) + (-0).
  const Term* rtn = is_eq(rm, d_rounding[3]);
  const Term* both_zero = b_and(a.zero, b.zero);
  const Term* zsign = mux(both_zero, mux(rtn, b_or(a.sign, b.sign), b_and(a.sign, b.sign)), rtn);
  const Term* exact_zero = is_zero(absres);
  const Term* sign = mux(inf, infsign, mux(exact_zero, zsign, b_xor(bigsign, neg)));
  const Term* r = enc_do_rounding(rm, f, nan, inf, sign, resexp, absres);
  debug_track_term(r, "add_sub_result");
  return r;
}

const Term* FpBvEncoder::encode_mul(const Term* t)
{
  const Format f = format_of(t);
  const std::uint64_t p = f.significand_width + 1;
  const Term* rm = d_cache[t->get_child(0)];
  Unpacked a = unpack(d_cache[t->get_child(1)], f), b = unpack(d_cache[t->get_child(2)], f);
  const Term* prod = d_dst->make_bv_mul(zext(a.mant, p), zext(b.mant, p));
  debug_track_term(prod, "mul_mant");
  // Significands in [1, 2): the product's top bit weighs 2^(ex + ey + 1).
  const Term* exp = d_dst->make_bv_add(d_dst->make_bv_add(sext(a.exp, 1), sext(b.exp, 1)), num(1, width(a.exp) + 1));
  const Term* nan = b_or(b_or(a.nan, b.nan), b_or(b_and(a.zero, b.inf), b_and(a.inf, b.zero)));
  const Term* inf = b_or(a.inf, b.inf);
  const Term* r = enc_do_rounding(rm, f, nan, inf, b_xor(a.sign, b.sign), exp, prod);
  debug_track_term(r, "mul_result");
  return r;
}

const Term* FpBvEncoder::encode_div(const Term* t)
{
  const Format f = format_of(t);
  const std::uint64_t p = f.significand_width + 1;
  const Term* rm = d_cache[t->get_child(0)];
  Unpacked a = unpack(d_cache[t->get_child(1)], f), b = unpack(d_cache[t->get_child(2)], f);
  // Subnormal operands are normalised first, in exponents wide enough.
  const std::uint64_t xw = width(a.exp) + bit_length(p) + 1;
  const Term *ex = sext_to(a.exp, xw), *ey = sext_to(b.exp, xw), *mx = a.mant, *my = b.mant;
  enc_normalize(&ex, &mx);
  enc_normalize(&ey, &my);
  // mx / my lies in (1/2, 2): the quotient of mx * 2^(p+2) keeps at least
  // p + 2 significant bits, the remainder gives the sticky bit.
  const Term* num_ = cat(mx, num(0, p + 2));
  const Term* den = zext(my, p + 2);
  const Term* q = d_dst->make_bv_udiv(num_, den);
  const Term* rem = d_dst->make_bv_urem(num_, den);
  const Term* qm = cat(bits(q, p + 2, 0), b_not(is_zero(rem)));
  debug_track_term(qm, "div_mant");
  const Term* exp = d_dst->make_bv_sub(sext(ex, 1), sext(ey, 1));
  const Term* nan = b_or(b_or(a.nan, b.nan), b_or(b_and(a.zero, b.zero), b_and(a.inf, b.inf)));
  const Term* inf = b_or(a.inf, b_and(b.zero, b_not(a.zero)));
  const Term* zero = b_or(a.zero, b.inf);
  qm = mux(zero, num(0, width(qm)), qm);
  const Term* r = enc_do_rounding(rm, f, nan, inf, b_xor(a.sign, b.sign), exp, qm);
  debug_track_term(r, "div_result");
  return r;
}

// ---------------------------------------------------------------------------
// Comparisons

const Term* FpBvEncoder::enc_fp_comparison(const Term* t, int kind)
{
  const Term* x = d_cache[t->get_child(0)];
  const Term* y = d_cache[t->get_child(1)];
  const Format f = format_of(t->get_child(0));
  const std::uint64_t n = f.exponent_width + f.significand_width;
  TermManager* D = d_dst;
  const Term* nan_any = holds(b_or(enc_is_nan(x, f), enc_is_nan(y, f)));
  const Term* both_zero = holds(b_and(is_zero(bits(x, n - 1, 0)), is_zero(bits(y, n - 1, 0))));
  const Term* same_bits = D->make_equal(x, y);
  if (kind == 2) return D->make_and(D->make_not(nan_any), D->make_or(same_bits, both_zero));
  const Term* x_neg = holds(bit(x, n));
  const Term* differ = D->make_not(D->make_equal(bit(x, n), bit(y, n)));
  const Term* ult = D->make_bv_ult(x, y);
  const Term* both_neg = holds(b_and(bit(x, n), bit(y, n)));
  const Term* mag = D->make_not(D->make_iff(ult, both_neg));
  const Term* core = D->make_and(D->make_or(differ, mag), D->make_or(D->make_not(differ), x_neg));
  if (kind == 0)
    return D->make_and(core, D->make_and(D->make_not(same_bits), D->make_and(D->make_not(both_zero),
                                                                              D->make_not(nan_any))));
  return D->make_and(D->make_not(nan_any), D->make_or(core, D->make_or(both_zero, same_bits)));
}

const Term* FpBvEncoder::encode_lt(const Term* t) { return enc_fp_comparison(t, 0); }
const Term* FpBvEncoder::encode_le(const Term* t) { return enc_fp_comparison(t, 1); }
const Term* FpBvEncoder::encode_fp_equal(const Term* t) { return enc_fp_comparison(t, 2); }

// ---------------------------------------------------------------------------
// Classification

const Term* FpBvEncoder::encode_isnan(const Term* t)
{
  return holds(enc_is_nan(d_cache[t->get_child(0)], format_of(t->get_child(0))));
}

const Term* FpBvEncoder::encode_isinf(const Term* t)
{
  const Format f = format_of(t->get_child(0));
  return holds(unpack(d_cache[t->get_child(0)], f).inf);
}

const Term* FpBvEncoder::encode_iszero(const Term* t)
{
  const Format f = format_of(t->get_child(0));
  return holds(unpack(d_cache[t->get_child(0)], f).zero);
}

const Term* FpBvEncoder::encode_issubnormal(const Term* t)
{
  const Format f = format_of(t->get_child(0));
  const Term* x = d_cache[t->get_child(0)];
  const std::uint64_t e = f.exponent_width, m = f.significand_width;
  return holds(b_and(is_zero(bits(x, e + m - 1, m)), b_not(is_zero(bits(x, m - 1, 0)))));
}

// ---------------------------------------------------------------------------
// Conversions

const Term* FpBvEncoder::encode_cast(const Term* t)
{
  const Format from = format_of(t->get_child(1));
  const Format to = format_of(t);
  const Term* rm = d_cache[t->get_child(0)];
  Unpacked a = unpack(d_cache[t->get_child(1)], from);
  // One rounding step serves every pair of formats: widening is exact
  // through it, and subnormals of the source become normal or stay
  // subnormal as the target's range says.
  return enc_do_rounding(rm, to, a.nan, a.inf, a.sign, a.exp, a.mant);
}

const Term* FpBvEncoder::encode_from_ubv(const Term* t)
{
  const Format f = format_of(t);
  const Term* x = d_cache[t->get_child(1)];
  const std::uint64_t w = width(x);
  const Term* exp = num(w - 1, bit_length(w) + 1);
  return enc_do_rounding(d_cache[t->get_child(0)], f, num(0, 1), num(0, 1), num(0, 1), exp, x);
}

const Term* FpBvEncoder::encode_from_sbv(const Term* t)
{
  const Format f = format_of(t);
  const Term* x = d_cache[t->get_child(1)];
  const std::uint64_t w = width(x);
  const Term* sign = bit(x, w - 1);
  // The most negative value is its own negation and reads as 2^(w-1).
  const Term* mag = enc_make_term_ite(holds(sign), d_dst->make_bv_neg(x), x);
  const Term* exp = num(w - 1, bit_length(w) + 1);
  return enc_do_rounding(d_cache[t->get_child(0)], f, num(0, 1), num(0, 1), sign, exp, mag);
}

// Every NaN pattern converts to the canonical NaN; the argument itself is
// left free (a constraint on it would cut away models of the bit-vector).
const Term* FpBvEncoder::encode_from_ieeebv(const Term* t)
{
  const Format f = format_of(t);
  const Term* b = d_cache[t->get_child(0)];
  return mux(enc_is_nan(b, f), nan_word(f), b);
}

}  // namespace fp
}  // namespace zolv
