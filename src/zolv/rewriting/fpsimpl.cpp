// Evaluation of floating-point operations over constants (and a constant
// rounding mode) with the solver's software floating point; otherwise the
// application is built raw, the operands of the commutative ones ordered.
#include "zolv/rewriting/simplutil.h"
#include "zolv/rewriting/termsimpl.h"
#include "zolv/utils/bvnumber.h"
#include "zolv/utils/ieeefloat.h"

namespace zolv {
namespace termsimpl {

namespace {

// Translates a constant rounding mode. For a symbolic mode it returns false and leaves *rm unset,
// so callers must test the result before they use the mode.
bool rounding_of(const TermManager* tm, const Term* r, IEEEFloat::rounding_mode* rm)
{
  const Symbol* s = r->symbol;
  if (tm->is_fprounding_even(s))
    *rm = IEEEFloat::RM_NEAREST_EVEN;
  else if (tm->is_fprounding_zero(s))
    *rm = IEEEFloat::RM_TOWARD_ZERO;
  else if (tm->is_fprounding_plus_inf(s))
    *rm = IEEEFloat::RM_TOWARD_POSITIVE;
  else if (tm->is_fprounding_minus_inf(s))
    *rm = IEEEFloat::RM_TOWARD_NEGATIVE;
  else if (tm->is_fprounding_away(s))
    *rm = IEEEFloat::RM_NEAREST_AWAY;
  else
    return false;
  return true;
}

// The value of a floating-point constant of its own type's format.
bool fp_value(const TermManager* tm, const Term* t, IEEEFloat* out)
{
  // The format comes from the term's type, because the number itself is a bare bit pattern whose
  // split into exponent and significand depends on it.
  QNumber bits;
  unsigned long e, s;
  if (!number_of(tm, t, &bits) || !tm->is_fp_type(type_of(t), &e, &s)) return false;
  *out = IEEEFloat::from_bits(bits, IEEEFloat::format{e, s});
  return true;
}

// The inverse of fp_value: the value carries its own format, so after a cast the constant gets the
// new widths, not those of the operand.
const Term* fp_term(TermManager* tm, const IEEEFloat& v)
{
  const IEEEFloat::format& f = v.get_format();
  return tm->make_fp_bits_number(v.get_bits(), f.exponent_width, f.significand_width);
}

// The result of one of the four arithmetic operators, or null when the mode
// or an operand is no constant.
const Term* fp_eval_bin_op(SymbolTag::tag tag, TermManager* tm, unsigned long e, unsigned long s, const Term* rm,
                           const Term* x, const Term* y)
{
  IEEEFloat::rounding_mode mode;
  IEEEFloat a, b;
  // All three must be constants. Even an operation whose result would be exact is left alone while
  // the mode is symbolic.
  if (!rounding_of(tm, rm, &mode) || !fp_value(tm, x, &a) || !fp_value(tm, y, &b)) return nullptr;
  if (a.get_format() != IEEEFloat::format{e, s}) return nullptr;
  // The operators below take no mode argument, so it has to be set on the left operand before they
  // run. The result is accumulated in a as well.
  a.set_rounding_mode(mode);
  switch (tag) {
    case SymbolTag::FP_ADD: a += b; break;
    case SymbolTag::FP_SUB: a -= b; break;
    case SymbolTag::FP_MUL: a *= b; break;
    case SymbolTag::FP_DIV: a /= b; break;
    // Returning null for another tag makes the caller build the application instead of passing off
    // the unchanged left operand as a result.
    default: return nullptr;
  }
  return fp_term(tm, a);
}

const Term* rounded_op(SymbolTag::tag tag, bool commutative, TermManager* tm, const Symbol* symbol,
                       const std::vector<const Term*>& args)
{
  // Shared by the four arithmetic operators. The rounding mode is argument 0 and the operands
  // follow.
  const Term *r = args[0], *x = args[1], *y = args[2];
  unsigned long e, s;
  if (tm->is_fp_type(type_of(x), &e, &s))
    if (const Term* v = fp_eval_bin_op(tag, tm, e, s, r, x, y)) return v;
  // Swaps the operands alone; the mode stays in front. Addition and multiplication pass true here,
  // whereas for subtraction and division a swap would change the meaning.
  if (commutative && y->id < x->id) std::swap(x, y);
  return build_raw(tm, symbol, {r, x, y});
}

// Shared by the tests on one operand: pred is called on a constant only, otherwise the term is
// built unchanged.
template <class Pred>
const Term* classify(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args, Pred pred)
{
  IEEEFloat v;
  if (fp_value(tm, args[0], &v)) return make_bool(tm, pred(v));
  return tm->do_make_term(symbol, args);
}

template <class Pred>
const Term* compare(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args, Pred pred,
                    bool commutative)
{
  // There is no shortcut for x and y being the same term: under IEEE 754 a NaN is not equal to
  // itself, so a symbolic x compared with itself cannot be folded to true.
  const Term *x = args[0], *y = args[1];
  IEEEFloat a, b;
  if (fp_value(tm, x, &a) && fp_value(tm, y, &b)) return make_bool(tm, pred(a, b));
  // Runs after the folding attempt, so pred sees the operands in their given order, which matters
  // for less-than.
  if (commutative && y->id < x->id) std::swap(x, y);
  return build_raw(tm, symbol, {x, y});
}

}  // namespace

const Term* FpIsNaNSimpl::operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args)
{
  return classify(tm, symbol, args, [](const IEEEFloat& v) { return v.is_nan(); });
}

const Term* FpIsInfSimpl::operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args)
{
  return classify(tm, symbol, args, [](const IEEEFloat& v) { return v.is_inf(); });
}

const Term* FpIsZeroSimpl::operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args)
{
  return classify(tm, symbol, args, [](const IEEEFloat& v) { return v.is_zero(); });
}

const Term* FpIsSubnormalSimpl::operator()(TermManager* tm, const Symbol* symbol,
                                           const std::vector<const Term*>& args)
{
  return classify(tm, symbol, args, [](const IEEEFloat& v) { return v.is_subnormal(); });
}

const Term* FpNegSimpl::operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args)
{
  IEEEFloat v;
  if (!fp_value(tm, args[0], &v)) return tm->do_make_term(symbol, args);
  // Negation is exact and needs no rounding mode, so the operand is argument 0 here, unlike in the
  // arithmetic operators.
  v.self_neg();
  return fp_term(tm, v);
}

const Term* FpAddSimpl::operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args)
{
  // The flag marks the operation as commutative, so x + y and y + x under one mode become the same
  // term.
  return rounded_op(SymbolTag::FP_ADD, true, tm, symbol, args);
}

const Term* FpSubSimpl::operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args)
{
  // Not commutative, so the operands keep their places.
  return rounded_op(SymbolTag::FP_SUB, false, tm, symbol, args);
}

const Term* FpMulSimpl::operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args)
{
  return rounded_op(SymbolTag::FP_MUL, true, tm, symbol, args);
}

const Term* FpDivSimpl::operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args)
{
  return rounded_op(SymbolTag::FP_DIV, false, tm, symbol, args);
}

const Term* FpEqSimpl::operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args)
{
  // This is the floating-point comparison, in which +0 and -0 are equal, not the equality of terms
  // that GenericEqSimpl handles.
  return compare(tm, symbol, args, [](const IEEEFloat& a, const IEEEFloat& b) { return a == b; }, true);
}

const Term* FpLtSimpl::operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args)
{
  // Must stay non-commutative: ordering the operands by id could turn x < y into y < x.
  return compare(tm, symbol, args, [](const IEEEFloat& a, const IEEEFloat& b) { return a < b; }, false);
}

const Term* FpLeSimpl::operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args)
{
  return compare(tm, symbol, args, [](const IEEEFloat& a, const IEEEFloat& b) { return a <= b; }, false);
}

const Term* FpCastSimpl::operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args)
{
  unsigned long e, s, e2, s2;
  IEEEFloat::rounding_mode mode;
  IEEEFloat v;
  // The symbol supplies source and target formats: e and s describe the operand, e2 and s2 the
  // result.
  if (!tm->is_fp_cast(symbol, &e, &s, &e2, &s2) || !rounding_of(tm, args[0], &mode) || !fp_value(tm, args[1], &v))
    return tm->do_make_term(symbol, args);
  // The mode must be set before the format changes, since narrowing the value, for example from
  // double to single precision, is the step that rounds.
  v.set_rounding_mode(mode);
  v.set_format(IEEEFloat::format{e2, s2});
  return fp_term(tm, v);
}

const Term* FpFromSBvSimpl::operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args)
{
  unsigned long w, e, s;
  IEEEFloat::rounding_mode mode;
  QNumber v;
  if (!tm->is_fp_from_sbv(symbol, &w, &e, &s) || !rounding_of(tm, args[0], &mode) || !number_of(tm, args[1], &v))
    return tm->do_make_term(symbol, args);
  // The bits are read as two's complement before the conversion: at w = 8 the number 255 stands
  // for -1. Rounding is needed because a wide integer may not fit into the significand.
  return fp_term(tm, IEEEFloat::from_number(bv_signed(v, w), IEEEFloat::format{e, s}, mode));
}

const Term* FpFromUBvSimpl::operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args)
{
  unsigned long w, e, s;
  IEEEFloat::rounding_mode mode;
  QNumber v;
  if (!tm->is_fp_from_ubv(symbol, &w, &e, &s) || !rounding_of(tm, args[0], &mode) || !number_of(tm, args[1], &v))
    return tm->do_make_term(symbol, args);
  // The same conversion without the signed reading, so 255 at w = 8 stays 255.
  return fp_term(tm, IEEEFloat::from_number(v, IEEEFloat::format{e, s}, mode));
}

const Term* FpToBvSimpl::operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args)
{
  unsigned long e, s, w;
  IEEEFloat::rounding_mode mode;
  IEEEFloat v;
  if (!tm->is_fp_to_bv(symbol, &e, &s, &w) || !rounding_of(tm, args[0], &mode) || !fp_value(tm, args[1], &v))
    return tm->do_make_term(symbol, args);
  // Decides how a fraction is turned into an integer, so it has to precede to_integer: 2.5 gives 2
  // toward zero but 3 toward positive infinity.
  v.set_rounding_mode(mode);
  // The integer may be negative, while bit-vector constants are held as numbers from 0 to 2^w - 1;
  // -3 at w = 8 becomes 253.
  return tm->make_bv_number(BVNumber::twos_complement(v.to_integer(w), w), w);
}

const Term* FpAsIEEEBvSimpl::operator()(TermManager* tm, const Symbol* symbol, const std::vector<const Term*>& args)
{
  IEEEFloat v;
  if (!fp_value(tm, args[0], &v)) return tm->do_make_term(symbol, args);
  const IEEEFloat::format& f = v.get_format();
  // The significand width leaves out the hidden bit, and the extra 1 is the sign bit: 8 + 23 + 1 =
  // 32 for single precision.
  return tm->make_bv_number(v.get_bits(), f.exponent_width + f.significand_width + 1);
}

const Term* FpFromIEEEBvSimpl::operator()(TermManager* tm, const Symbol* symbol,
                                          const std::vector<const Term*>& args)
{
  unsigned long e, s;
  QNumber bits;
  if (!tm->is_fp_from_ieeebv(symbol, &e, &s) || !number_of(tm, args[0], &bits)) return tm->do_make_term(symbol, args);
  // Every NaN pattern denotes the one NaN value; only the canonical pattern
  // makes a constant, so the others must not reach make_fp_bits_number.
  QNumber exponent = BVNumber::bit_right_shift(bits, s);
  // Starts as a copy of the whole pattern and is cut to its low s bits. The shifted exponent still
  // has the sign bit on top until it is trimmed to e bits.
  QNumber significand = bits;
  BVNumber::trim(exponent, e);
  BVNumber::trim(significand, s);
  // All exponent bits set with a nonzero significand means NaN. With e = 5 and s = 10, the pattern
  // 0xFE01 has exponent 31 and significand 513 and becomes the NaN constant, while 0xFC00 has
  // significand 0, is minus infinity and keeps its bits.
  if (exponent == BVNumber::pow2(e) - 1 && !(significand == 0)) return tm->make_fp_nan(e, s);
  return tm->make_fp_bits_number(bits, e, s);
}

}  // namespace termsimpl
}  // namespace zolv
