// The projections of the propagation engine: arithmetic, negation,
// conversion, relations and classifications. Bounds are rounded outward;
// a candidate that is NaN is never written, and a lower bound (which would
// exclude NaN) is not written while the operation may still yield NaN.
#include "zolv/theory/fp/fpicp.h"

namespace zolv {
namespace fp {

namespace {

typedef FpIcp::ProjData ProjData;

// Exchanges the operands and keeps the result. The callers use it where the relation is symmetric
// or turns into its mirror image: commuted add and mul, both equalities, and negated comparisons.
ProjData swapped_args(const ProjData& d) { return ProjData{d.result, d.op2, d.op1, d.rounding}; }
// Makes the operand the result and the result the operand, which lets the inverse of a negation
// run as a direct one.
ProjData swapped_result(const ProjData& d) { return ProjData{d.op1, d.result, d.op2, d.rounding}; }

bool is_plus_inf(const IEEEFloat& v) { return v.is_inf() && !v.get_sign(); }
bool is_minus_inf(const IEEEFloat& v) { return v.is_inf() && v.get_sign(); }
bool has_inf(const FpValueInterval& i) { return is_minus_inf(i.get_lower()) || is_plus_inf(i.get_upper()); }

IEEEFloat neg_of(IEEEFloat v)
{
  v.self_neg();
  return v;
}

IEEEFloat with_mode(IEEEFloat v, IEEEFloat::rounding_mode m)
{
  v.set_rounding_mode(m);
  return v;
}

// The mode is set on a private copy of the left operand before the compound operator runs, so
// neither interval bound passed in is altered.
IEEEFloat combine(FpIcp::operation op, const IEEEFloat& a, const IEEEFloat& b, IEEEFloat::rounding_mode m)
{
  IEEEFloat r = with_mode(a, m);
  switch (op) {
    case FpIcp::OP_ADD: r += b; break;
    case FpIcp::OP_SUB: r -= b; break;
    case FpIcp::OP_MUL: r *= b; break;
    default: r /= b;
  }
  return r;
}

// Negates a sign that may be unknown: l_Undef stays l_Undef, so an operand of mixed sign is never
// taken for one of known sign.
lbool lnot(lbool b) { return b == l_Undef ? l_Undef : (b == l_True ? l_False : l_True); }

// Whether some values of Y and Z give NaN (neither is NaN here): the
// infinities are at the ends of an interval, a zero may lie inside.
bool may_give_nan(FpIcp::operation op, const FpValueInterval& Y, const FpValueInterval& Z)
{
  switch (op) {
    case FpIcp::OP_ADD:
      return (is_plus_inf(Y.get_upper()) && is_minus_inf(Z.get_lower())) ||
             (is_minus_inf(Y.get_lower()) && is_plus_inf(Z.get_upper()));
    case FpIcp::OP_SUB:
      return (is_plus_inf(Y.get_upper()) && is_plus_inf(Z.get_upper())) ||
             (is_minus_inf(Y.get_lower()) && is_minus_inf(Z.get_lower()));
    case FpIcp::OP_MUL:
      return (has_inf(Y) && FpIcp::contains_zero(Z.get_lower(), Z.get_upper())) ||
             (has_inf(Z) && FpIcp::contains_zero(Y.get_lower(), Y.get_upper()));
    default:
      return (FpIcp::contains_zero(Y.get_lower(), Y.get_upper()) &&
              FpIcp::contains_zero(Z.get_lower(), Z.get_upper())) ||
             (has_inf(Y) && has_inf(Z));
  }
}

}  // namespace

// l_True means every value is negative, l_False that every value is positive. The sign bit counts
// for zeros too, so [-0, +0] gives l_Undef while [+0, 3] gives l_False. An interval that may hold
// NaN has no known sign.
lbool FpIcp::get_sign(const FpValueInterval& i)
{
  if (i.get_nan() != l_False || !i.is_set()) return l_Undef;
  const bool a = i.get_lower().get_sign(), b = i.get_upper().get_sign();
  if (a != b) return l_Undef;
  return a ? l_True : l_False;
}

// Answers only for an interval of exactly one value. l_False therefore means one single value that
// is not infinite, and l_Undef covers every wider interval, including one such as [1, 2] that
// holds no infinity at all. Callers that need "no infinity inside" ask has_inf instead.
lbool FpIcp::is_inf(const FpValueInterval& i)
{
  if (!i.is_set() || !packed_eq(i.get_lower(), i.get_upper())) return l_Undef;
  return i.get_lower().is_inf() ? l_True : l_False;
}

// Differing sign bits mean that the interval crosses zero; otherwise a zero can only be an end.
// Both bounds must be numbers, which the callers ensure by checking the NaN status first.
bool FpIcp::contains_zero(const IEEEFloat& lo, const IEEEFloat& hi)
{
  return lo.get_sign() != hi.get_sign() || lo.is_zero() || hi.is_zero();
}

// NaN sorts below every number in the packed order. A minimum over several candidates is therefore
// NaN as soon as one of them is, while a maximum passes over NaN unless all are NaN. The corner
// rules below depend on this difference.
IEEEFloat FpIcp::get_min(const IEEEFloat& a, const IEEEFloat& b) { return packed_lt(a, b) ? a : b; }
IEEEFloat FpIcp::get_max(const IEEEFloat& a, const IEEEFloat& b) { return packed_lt(b, a) ? a : b; }

// ---------------------------------------------------------------------------
// Arithmetic

namespace {

// Sets of the special values, one bit each.
constexpr unsigned S_NAN = 1, S_MINF = 2, S_MZERO = 4, S_PZERO = 8, S_PINF = 16, S_ALL = 31;

// True for [-0, -0], [+0, +0] and [-0, +0]. An interval that may hold NaN fails the test, because
// its lower bound is then NaN and not a zero.
bool only_zeros(const FpValueInterval& i)
{
  return i.is_set() && !i.is_empty() && i.get_lower().is_zero() && i.get_upper().is_zero();
}

// Returns the bit of the one infinity the interval consists of, or 0. The result serves both as a
// flag and as a set of values.
unsigned only_inf(const FpValueInterval& i)
{
  if (!i.is_set() || !packed_eq(i.get_lower(), i.get_upper()) || !i.get_lower().is_inf()) return 0;
  return i.get_lower().get_sign() ? S_MINF : S_PINF;
}

// The values op can give, whatever the other operand (NaN included), when
// an operand holds only zeros or only one infinity; S_ALL otherwise.
unsigned special_results(FpIcp::operation op, const FpValueInterval& Y, const FpValueInterval& Z)
{
  // NaN belongs to both sets because the other operand may be NaN or may form an undefined pair
  // such as 0 * inf. Each rule below intersects with out, so two rules can meet: zeros times an
  // infinity leave only S_NAN, and so does +inf - +inf.
  const unsigned zeros = S_NAN | S_MZERO | S_PZERO, infs = S_NAN | S_MINF | S_PINF;
  const unsigned iy = only_inf(Y), iz = only_inf(Z);
  unsigned out = S_ALL;
  switch (op) {
    case FpIcp::OP_ADD:
    case FpIcp::OP_SUB: {
      // inf + z is inf or NaN; y - inf is -inf or NaN.
      const unsigned flip = iz == S_PINF ? S_MINF : iz == S_MINF ? S_PINF : 0;
      if (iy) out &= S_NAN | iy;
      if (iz) out &= S_NAN | (op == FpIcp::OP_ADD ? iz : flip);
      break;
    }
    case FpIcp::OP_MUL:
      if (only_zeros(Y) || only_zeros(Z)) out &= zeros;
      if (iy || iz) out &= infs;
      break;
    default:
      // 0 / z and y / inf are zeros (or NaN), y / 0 and inf / z infinities.
      if (only_zeros(Y) || iz) out &= zeros;
      if (only_zeros(Z) || iy) out &= infs;
  }
  return out;
}

// The hull of the values of set within X; false when X holds none of them.
bool special_hull(unsigned set, const FpValueInterval& X, IEEEFloat& lo, IEEEFloat& hi)
{
  // The specials are visited from lowest to highest, so the first hit is the lower end and the
  // last hit the upper end. For the set NaN, -inf, +inf and X = [-5, +inf] only +inf lies inside,
  // and lo = hi = +inf. When false is returned, lo and hi are left unwritten.
  const IEEEFloat::format f = X.get_format();
  IEEEFloat mzero = IEEEFloat::zero(f);
  mzero.set_sign(true);
  // In the packed order.
  const std::pair<unsigned, IEEEFloat> specials[] = {{S_NAN, IEEEFloat::nan(f)},
                                                     {S_MINF, IEEEFloat::minus_inf(f)},
                                                     {S_MZERO, mzero},
                                                     {S_PZERO, IEEEFloat::zero(f)},
                                                     {S_PINF, IEEEFloat::plus_inf(f)}};
  bool any = false;
  for (const auto& [bit, v] : specials)
    if ((set & bit) && packed_le(X.get_lower(), v) && packed_le(v, X.get_upper())) {
      if (!any) lo = v;
      hi = v;
      any = true;
    }
  return any;
}

}  // namespace

// The interval rules below need both operands' NaN status and give up on
// intervals through a zero divisor; an operand of zeros or infinities alone
// still leaves the result among the special values, which x's interval
// meets or misses (y / -0 is never a zero nor a finite number).
const Term* FpIcp::direct_frame(operation op, const ProjData& d)
{
  const Term* x = d.result;
  // The set is computed from operands whose NaN status may still be open, which direct_bounds
  // cannot use. If x meets none of the possible special values, no assignment exists and x is
  // emptied at once.
  const unsigned set = special_results(op, domain(d.op1), domain(d.op2));
  IEEEFloat lo, hi;
  bool hull = false;
  if (set != S_ALL && domain(x).is_set() && !domain(x).is_empty()) {
    if (!special_hull(set, domain(x), lo, hi)) {
      set_empty(x);
      return x;
    }
    hull = true;
  }
  // The interval rules go first and their change is returned as it is; the hull is applied only
  // when they report none. Take [-1, 1] / +0 with x in [-5, +inf]: the dividend's sign is open, so
  // no single infinity can be chosen there, yet the hull still raises x to +inf.
  if (const Term* t = direct_bounds(op, d)) return t;
  if (!hull) return nullptr;
  // Both tests are made before either write, so that raising the lower bound cannot influence the
  // decision about the upper one.
  const bool raise = packed_lt(domain(x).get_lower(), lo), lower = packed_lt(hi, domain(x).get_upper());
  if (raise) set_lower(x, lo);
  if (lower) set_upper(x, hi);
  return raise || lower ? x : nullptr;
}

// Narrows the result from the operands in three stages: NaN status, then cases where an infinity
// or a zero fixes the result exactly, then outward rounded bounds. It returns x after a change;
// where no rule applies it either returns null or leaves the answer to check_op_conflict, whose
// last argument is true for this direction.
const Term* FpIcp::direct_bounds(operation op, const ProjData& d)
{
  const Term* x = d.result;
  if (domain(x).get_nan() == l_True) return check_op_conflict(op, x, d, true);
  const FpValueInterval& Y = domain(d.op1);
  const FpValueInterval& Z = domain(d.op2);
  const lbool ny = Y.get_nan(), nz = Z.get_nan();
  if (ny == l_True || nz == l_True) {
    set_nan(x, true);
    return x;
  }
  // From here on both operands are known to be numbers, which the sign, zero and corner reasoning
  // below requires.
  if (ny == l_Undef || nz == l_Undef) return nullptr;
  const lbool iy = is_inf(Y), iz = is_inf(Z), sy = get_sign(Y), sz = get_sign(Z);
  auto inf_of = [](lbool s) { return s == l_True ? SPECIAL_MINUS_INF : SPECIAL_PLUS_INF; };
  // Two unknown signs also compare equal, so these two values have a meaning only when both signs
  // are known. Each use below is reached only under that condition; a new case has to check it as
  // well.
  const specialval s_inf = sy == sz ? SPECIAL_PLUS_INF : SPECIAL_MINUS_INF;
  const specialval s_zero = sy == sz ? SPECIAL_PLUS_ZERO : SPECIAL_MINUS_ZERO;
  const bool y_zeros = Y.get_lower().is_zero() && Y.get_upper().is_zero();
  const bool z_zeros = Z.get_lower().is_zero() && Z.get_upper().is_zero();
  const bool z_zero = contains_zero(Z.get_lower(), Z.get_upper());
  const bool y_zero = contains_zero(Y.get_lower(), Y.get_upper());
  switch (op) {
    case OP_ADD:
    case OP_SUB: {
      // Subtraction is treated as the addition of the negated second operand, so only the sign of
      // Z has to be turned.
      const lbool sz2 = op == OP_ADD ? sz : lnot(sz);
      if (iy == l_True && iz == l_True) return check_set_special(x, sz2 != sy ? SPECIAL_NAN : inf_of(sy));
      // An infinite Y decides the sum as long as Z cannot hold the opposite infinity. That is
      // certain when Z is one finite value or when all of Z has the sign of Y. For +inf + [-inf,
      // 5] neither holds and the bound rule takes over.
      if (iy == l_True && (iz == l_False || sz2 == sy)) return check_set_special(x, inf_of(sy));
      if (iz == l_True && (iy == l_False || sz2 == sy)) return check_set_special(x, inf_of(sz2));
      break;
    }
    case OP_MUL: {
      if (iy == l_True && iz == l_True) return check_set_special(x, s_inf);
      // An infinity times an interval through zero falls to the bound rule.
      if (iy == l_True) {
        if (z_zero) {
          if (z_zeros) return check_set_special(x, SPECIAL_NAN);
        } else {
          // An interval without a zero has a single sign, so the sign of the product is known
          // here: -inf * [2, 7] is -inf.
          return check_set_special(x, s_inf);
        }
      } else if (iz == l_True) {
        if (y_zero) {
          if (y_zeros) return check_set_special(x, SPECIAL_NAN);
        } else {
          return check_set_special(x, s_inf);
        }
      }
      // A zero times one finite value is a zero whose sign is the product of the signs, as in -2 *
      // +0 = -0. The finite test matters because an infinity times zero is NaN, and the sign tests
      // rule out [-0, +0], whose product may be either zero.
      if (sy != l_Undef && sz != l_Undef && ((iy == l_False && z_zeros) || (iz == l_False && y_zeros)))
        return check_set_special(x, s_zero);
      break;
    }
    case OP_DIV: {
      if (iy == l_True) {
        if (iz == l_True) return check_set_special(x, SPECIAL_NAN);
        // inf / inf is NaN: the divisor must hold no infinity.
        if (sz != l_Undef && !has_inf(Z)) return check_set_special(x, s_inf);
      } else if (iz == l_True && sy != l_Undef && !has_inf(Y)) {
        return check_set_special(x, s_zero);
      }
      if (z_zero) {
        // A divisor range that reaches zero without being one value gives no corner bounds: 1 /
        // [-1, 1] takes huge values of both signs. The corner rule further down relies on such
        // divisors having left here.
        if (!Z.singleton()) return check_op_conflict(OP_DIV, x, d, true);
        if (y_zeros) return check_set_special(x, SPECIAL_NAN);
        // 0 / 0 is NaN: the dividend must hold no zero.
        if (sy == l_Undef || sz == l_Undef || y_zero) return check_op_conflict(OP_DIV, x, d, true);
        return check_set_special(x, s_inf);
      }
      if (Y.singleton() && Y.get_lower().is_zero() && sy != l_Undef && sz != l_Undef)
        return check_set_special(x, s_zero);
      break;
    }
  }
  // The mode is asked for once per side, since the lower and the upper bound may need different
  // directions while the value of the rounding term is not settled.
  const IEEEFloat::rounding_mode ml = get_rounding(d.rounding, true), mu = get_rounding(d.rounding, false);
  IEEEFloat L, U;
  const IEEEFloat &ylo = Y.get_lower(), &yhi = Y.get_upper(), &zlo = Z.get_lower(), &zhi = Z.get_upper();
  switch (op) {
    case OP_ADD:
      L = combine(op, ylo, zlo, ml);
      U = combine(op, yhi, zhi, mu);
      break;
    case OP_SUB:
      // A difference is smallest when the least Y meets the greatest Z: [1, 4] - [2, 3] gives [-2,
      // 2].
      L = combine(op, ylo, zhi, ml);
      U = combine(op, yhi, zlo, mu);
      break;
    default:
      // A product, or a quotient whose divisor avoids zero, takes its extremes at the corners, and
      // signs decide which ones. For [-2, 3] * [4, 5] the corners are -8, -10, 12 and 15, giving
      // [-10, 15]. Each corner is computed once per side because the rounding mode differs.
      L = get_min(get_min(get_min(combine(op, ylo, zlo, ml), combine(op, ylo, zhi, ml)), combine(op, yhi, zlo, ml)),
                  combine(op, yhi, zhi, ml));
      U = get_max(get_max(get_max(combine(op, yhi, zhi, mu), combine(op, yhi, zlo, mu)), combine(op, ylo, zhi, mu)),
                  combine(op, ylo, zlo, mu));
  }
  const bool nan_possible = may_give_nan(op, Y, Z);
  bool written = false;
  // NaN lies below all numbers, so writing a lower bound would rule it out, whereas an upper bound
  // keeps it. For [+0, 5] * [-inf, -1] the corner +0 * -inf is NaN: x gets the upper bound -0 and
  // its lower bound is left alone.
  if (!nan_possible && !L.is_nan() && packed_lt(domain(x).get_lower(), L)) {
    set_lower(x, L);
    written = true;
  }
  if (!U.is_nan() && packed_lt(U, domain(x).get_upper())) {
    set_upper(x, U);
    return x;
  }
  if (written) return x;
  return check_op_conflict(op, x, d, true);
}

// The direct projections differ only in the operation. As with every projection here, the returned
// term is one whose interval was changed, and null reports no change.
const Term* FpIcp::proj_add_direct(const ProjData& d) { return direct_frame(OP_ADD, d); }
const Term* FpIcp::proj_sub_direct(const ProjData& d) { return direct_frame(OP_SUB, d); }
const Term* FpIcp::proj_mul_direct(const ProjData& d) { return direct_frame(OP_MUL, d); }
const Term* FpIcp::proj_div_direct(const ProjData& d) { return direct_frame(OP_DIV, d); }

// Bounds one operand from a bound of the result. Values that round to the bound may lie beyond it,
// but stay strictly inside its neighbour, so s (the operand chosen by step_a) is moved to that
// neighbour first. The lower flag gives the direction of this move, down when true.
IEEEFloat FpIcp::theta_round(operation op, bool lower, const IEEEFloat& a, const IEEEFloat& b, bool step_a)
{
  IEEEFloat s = step_a ? a : b;
  const IEEEFloat& o = step_a ? b : a;
  bool stepped = false;
  // A zero bound of a sum is exact (sums of floats do not underflow); a
  // product or quotient below the smallest subnormal rounds to a zero, so
  // those always step.
  const bool exact_zero = (op == OP_ADD || op == OP_SUB) && s.is_zero() && !o.is_zero();
  if (!exact_zero) {
    if (lower)
      s.decrement(true);
    else
      s.increment(true);
    stepped = true;
  }
  const IEEEFloat& l = step_a ? s : a;
  const IEEEFloat& r = step_a ? o : s;
  // The true value lies strictly beyond the stepped one, so an inexact result is rounded inward:
  // up for a lower bound, down for an upper one. Equal results mean the operation was exact, and
  // the strict limit then allows one step back. In single precision, a lower bound 1 less +0 steps
  // to 1 - 2^-24, is exact, and returns to 1.
  IEEEFloat hi = combine(op, l, r, IEEEFloat::RM_TOWARD_POSITIVE);
  IEEEFloat lo = combine(op, l, r, IEEEFloat::RM_TOWARD_NEGATIVE);
  IEEEFloat out = lower ? hi : lo;
  if (packed_eq(hi, lo)) {
    out = hi;
    // Without a preceding step the limit is not strict and an exact result is kept. Infinities and
    // NaN are kept too, since they have no finite neighbour to return to.
    if (stepped && !hi.is_inf() && !hi.is_nan()) {
      if (lower)
        out.increment(true);
      else
        out.decrement(true);
    }
  }
  // Stepping back across zero lands on either zero: a zero bound admits
  // both (y + -y with y = +0 lost its only value otherwise).
  if (out.is_zero()) out.set_sign(lower);
  return out;
}

// second: w is op2 (proj_sub_inv2, proj_div_inv2); add and mul narrow op2 by
// their first projection on exchanged data. When the operands leave the
// result among special values that x's interval misses, no value of w
// satisfies the operation.
const Term* FpIcp::inverse_frame(operation op, const ProjData& d, bool second)
{
  const FpValueInterval& X = domain(d.result);
  // This test runs before any NaN check, so it also works while an operand's status is open. If z
  // holds only zeros and x = y / z lies in [1, 2], the quotient can be only NaN or an infinity, x
  // admits neither, and w is emptied.
  const unsigned set = special_results(op, domain(d.op1), domain(d.op2));
  IEEEFloat lo, hi;
  if (set != S_ALL && X.is_set() && !X.is_empty() && !special_hull(set, X, lo, hi)) {
    const Term* w = second ? d.op2 : d.op1;
    set_empty(w);
    return w;
  }
  return inverse_bounds(op, d, second);
}

// Solves the operation for w, given the result and the other operand v. Bounds are derived only
// when the result and v are both known to be numbers; a NaN on any side is left to
// check_op_conflict, here with false as its last argument.
const Term* FpIcp::inverse_bounds(operation op, const ProjData& d, bool second)
{
  const Term* w = second ? d.op2 : d.op1;
  const Term* v = second ? d.op1 : d.op2;
  if (domain(w).get_nan() == l_True) return check_op_conflict(op, w, d, false);
  const FpValueInterval& X = domain(d.result);
  const FpValueInterval& V = domain(v);
  const lbool nx = X.get_nan(), nv = V.get_nan();
  if (nx == l_True || nv == l_True) return check_op_conflict(op, w, d, false);
  if (nx == l_Undef || nv == l_Undef) return nullptr;
  const FpValueInterval& Y = domain(d.op1);
  const FpValueInterval& Z = domain(d.op2);
  // Solving y * z = x or y / z = x for y needs a z that is never zero. With z = +0 every finite y
  // gives a zero product, so x tells nothing about the size of y.
  if (!second && (op == OP_MUL || op == OP_DIV) && contains_zero(Z.get_lower(), Z.get_upper()))
    return check_op_conflict(op, w, d, false);
  // Solving y / z = x for z divides by x, so an x that touches zero is given up in the same way as
  // a zero divisor above.
  if (second && op == OP_DIV && contains_zero(X.get_lower(), X.get_upper())) return check_op_conflict(op, w, d, false);
  // A divisor may be a zero when the quotient may be infinite; an infinite
  // factor or divisor hides the other operand: no bound follows.
  if (second && op == OP_DIV && has_inf(X)) return check_op_conflict(op, w, d, false);
  if (!second && (op == OP_MUL || op == OP_DIV) && has_inf(Z)) return check_op_conflict(op, w, d, false);
  const IEEEFloat &xlo = X.get_lower(), &xhi = X.get_upper();
  IEEEFloat L, U;
  bool undefined_corner = false;
  // The minimum alone would show a NaN corner, but the maximum would pass over it and yield a
  // number taken from the remaining corners. The flag is recorded so that both bounds are dropped
  // together.
  auto corners = [&](const IEEEFloat& c1, const IEEEFloat& c2, const IEEEFloat& c3, const IEEEFloat& c4) {
    L = get_min(get_min(get_min(c1, c2), c3), c4);
    U = get_max(get_max(get_max(c1, c2), c3), c4);
    // A NaN corner (infinity over infinity) bounds nothing on either side.
    undefined_corner = c1.is_nan() || c2.is_nan() || c3.is_nan() || c4.is_nan();
  };
  switch (op) {
    case OP_ADD:
      // From x = y + z follows y = x - z, least at the lowest x and the highest z. With x in [5,
      // 9] and z in [1, 2] the estimate for y is about [3, 8], before the margin for rounding.
      L = theta_round(OP_SUB, true, xlo, Z.get_upper(), true);
      U = theta_round(OP_SUB, false, xhi, Z.get_lower(), true);
      break;
    case OP_SUB:
      if (!second) {
        // From x = y - z follows y = x + z, so both lower bounds combine for the lower end and
        // both upper bounds for the upper end.
        L = theta_round(OP_ADD, true, xlo, Z.get_lower(), true);
        U = theta_round(OP_ADD, false, xhi, Z.get_upper(), true);
      } else {
        // Here z = y - x, so the lower end of z comes from the upper end of x. The flag follows
        // the bound of x that is stepped, not the side of z that is written, which is why the
        // lower bound passes false; step_a is false because x is the right operand.
        L = theta_round(OP_SUB, false, Y.get_lower(), xhi, false);
        U = theta_round(OP_SUB, true, Y.get_upper(), xlo, false);
      }
      break;
    case OP_MUL:
      // Each x bound is stepped outward and divided by both ends of z, and the corners are then
      // sorted by value. A negative z turns the order around: x in [4, 6] with z = -2 puts y near
      // [-3, -2], the upper x bound supplying the lower end.
      corners(theta_round(OP_DIV, true, xlo, Z.get_lower(), true), theta_round(OP_DIV, true, xlo, Z.get_upper(), true),
              theta_round(OP_DIV, false, xhi, Z.get_lower(), true),
              theta_round(OP_DIV, false, xhi, Z.get_upper(), true));
      break;
    default:
      if (!second)
        corners(theta_round(OP_MUL, true, xlo, Z.get_lower(), true),
                theta_round(OP_MUL, true, xlo, Z.get_upper(), true),
                theta_round(OP_MUL, false, xhi, Z.get_lower(), true),
                theta_round(OP_MUL, false, xhi, Z.get_upper(), true));
      else
        corners(theta_round(OP_DIV, true, Y.get_lower(), xlo, false),
                theta_round(OP_DIV, true, Y.get_upper(), xlo, false),
                theta_round(OP_DIV, false, Y.get_lower(), xhi, false),
                theta_round(OP_DIV, false, Y.get_upper(), xhi, false));
  }
  // The test must come before both writes, since U may look like a usable number even though one
  // corner was NaN.
  if (undefined_corner) return check_op_conflict(op, w, d, false);
  bool written = false;
  if (!L.is_nan() && packed_lt(domain(w).get_lower(), L)) {
    set_lower(w, L);
    written = true;
  }
  if (!U.is_nan() && packed_lt(U, domain(w).get_upper())) {
    set_upper(w, U);
    return w;
  }
  if (written) return w;
  return check_op_conflict(op, w, d, false);
}

const Term* FpIcp::proj_add_inv1(const ProjData& d) { return inverse_frame(OP_ADD, d, false); }
// Addition and multiplication commute, so narrowing op2 is the first inverse on exchanged
// operands. Subtraction and division do not commute and take second = true instead.
const Term* FpIcp::proj_add_inv2(const ProjData& d) { return inverse_frame(OP_ADD, swapped_args(d), false); }
const Term* FpIcp::proj_sub_inv1(const ProjData& d) { return inverse_frame(OP_SUB, d, false); }
const Term* FpIcp::proj_sub_inv2(const ProjData& d) { return inverse_frame(OP_SUB, d, true); }
const Term* FpIcp::proj_mul_inv1(const ProjData& d) { return inverse_frame(OP_MUL, d, false); }
const Term* FpIcp::proj_mul_inv2(const ProjData& d) { return inverse_frame(OP_MUL, swapped_args(d), false); }
const Term* FpIcp::proj_div_inv1(const ProjData& d) { return inverse_frame(OP_DIV, d, false); }
const Term* FpIcp::proj_div_inv2(const ProjData& d) { return inverse_frame(OP_DIV, d, true); }

// ---------------------------------------------------------------------------
// Negation and conversion

const Term* FpIcp::proj_neg_direct(const ProjData& d)
{
  const Term* x = d.result;
  if (domain(x).get_nan() == l_True) return check_neg_conflict(x, d, true);
  const FpValueInterval& Y = domain(d.op1);
  if (Y.get_nan() == l_True) {
    set_nan(x, true);
    return x;
  }
  if (Y.get_nan() == l_Undef) return nullptr;
  // Negation reverses the order, so the bounds change places as well as signs: y in [1, 3] gives x
  // in [-3, -1]. Both are copied before x is written.
  const IEEEFloat L = neg_of(Y.get_upper()), U = neg_of(Y.get_lower());
  bool changed = false;
  if (!L.is_nan() && packed_lt(domain(x).get_lower(), L)) {
    set_lower(x, L);
    changed = true;
  }
  if (!U.is_nan() && packed_lt(U, domain(x).get_upper())) {
    set_upper(x, U);
    return x;
  }
  if (!changed) return check_neg_conflict(x, d, true);
  return x;
}

// Negation is its own inverse, so y is narrowed by the direct rule with the roles of x and y
// exchanged.
const Term* FpIcp::proj_neg_inv(const ProjData& d) { return proj_neg_direct(swapped_result(d)); }

namespace {

// Whether every value of format from is a value of format to.
bool contains_format(const IEEEFloat::format& to, const IEEEFloat::format& from)
{
  return to.exponent_width >= from.exponent_width && to.significand_width >= from.significand_width;
}

IEEEFloat converted(IEEEFloat v, const IEEEFloat::format& f, IEEEFloat::rounding_mode m)
{
  v.set_rounding_mode(m);
  v.set_format(f);
  return v;
}

}  // namespace

// Unlike the arithmetic projections this one goes on while the operand may still be NaN. Its lower
// bound is then NaN and is skipped below, but the converted upper bound holds for every number the
// operand can be.
const Term* FpIcp::proj_cast_direct(const ProjData& d)
{
  const Term* x = d.result;
  if (domain(x).get_nan() == l_True) return check_cast_conflict(x, d, true);
  const FpValueInterval& Y = domain(d.op1);
  if (Y.get_nan() == l_True) {
    set_nan(x, true);
    return x;
  }
  const IEEEFloat::format f = term_format(d_mgr, x);
  const IEEEFloat L = converted(Y.get_lower(), f, get_rounding(d.rounding, true));
  const IEEEFloat U = converted(Y.get_upper(), f, get_rounding(d.rounding, false));
  bool changed = false;
  // A conversion neither creates nor removes NaN, so an operand known to be a number makes the
  // result one. The status is settled before the lower bound is compared.
  if (domain(x).get_nan() == l_Undef && Y.get_nan() == l_False) {
    set_nan(x, false);
    changed = true;
  }
  if (!L.is_nan() && packed_lt(domain(x).get_lower(), L)) {
    set_lower(x, L);
    changed = true;
  }
  if (!U.is_nan() && packed_lt(U, domain(x).get_upper())) {
    set_upper(x, U);
    return x;
  }
  if (!changed) return check_cast_conflict(x, d, true);
  return x;
}

// Narrows the operand from the converted value. NaN status passes back unchanged, because a cast
// gives NaN exactly for NaN.
const Term* FpIcp::proj_cast_inv(const ProjData& d)
{
  const Term* y = d.op1;
  if (domain(y).get_nan() == l_True) return check_cast_conflict(y, d, false);
  const FpValueInterval& X = domain(d.result);
  if (X.get_nan() == l_True) {
    set_nan(y, true);
    return y;
  }
  const IEEEFloat::format f = term_format(d_mgr, y);
  IEEEFloat L, U;
  if (contains_format(X.get_format(), f)) {
    // The cast is exact: y is x.
    L = converted(X.get_lower(), f, IEEEFloat::RM_TOWARD_NEGATIVE);
    U = converted(X.get_upper(), f, IEEEFloat::RM_TOWARD_POSITIVE);
  } else {
    // A narrowing cast rounds: y lies strictly above the value below X.lo
    // and strictly below the value above X.hi.
    IEEEFloat p = X.get_lower();
    L = IEEEFloat::nan(f);
    // A NaN or -inf lower bound has no smaller number to step to, so L stays NaN and is not
    // written. Otherwise, for a double y cast to a single x with lower bound 1, p becomes 1 -
    // 2^-24 and L the first double above it: anything lower cannot round to 1 in any mode.
    if (!p.is_nan() && !is_minus_inf(p)) {
      p.packed_next(false);
      L = converted(p, f, IEEEFloat::RM_TOWARD_NEGATIVE);
      L.packed_next(true);
    }
    IEEEFloat q = X.get_upper();
    U = IEEEFloat::nan(f);
    if (!q.is_nan() && !is_plus_inf(q)) {
      q.packed_next(true);
      U = converted(q, f, IEEEFloat::RM_TOWARD_POSITIVE);
      U.packed_next(false);
    }
  }
  bool changed = false;
  if (domain(y).get_nan() == l_Undef && X.get_nan() == l_False) {
    set_nan(y, false);
    changed = true;
  }
  if (!L.is_nan() && packed_lt(domain(y).get_lower(), L)) {
    set_lower(y, L);
    changed = true;
  }
  if (!U.is_nan() && packed_lt(U, domain(y).get_upper())) {
    set_upper(y, U);
    return y;
  }
  if (!changed) return check_cast_conflict(y, d, false);
  return y;
}

// ---------------------------------------------------------------------------
// Relations

namespace {

// IEEE comparison makes -0 and +0 one point: a bound taken from the other
// side's zero must admit both zeros.
IEEEFloat upper_zero_widened(IEEEFloat v)
{
  if (v.is_zero()) v.set_sign(false);
  return v;
}

IEEEFloat lower_zero_widened(IEEEFloat v)
{
  if (v.is_zero()) v.set_sign(true);
  return v;
}

}  // namespace

// a <= b narrows a's upper bound.
const Term* FpIcp::do_proj_le_arg1(const ProjData& d, bool exclude_nan)
{
  const Term* a = d.op1;
  if (domain(d.op2).get_nan() == l_True) {
    set_empty(a);
    return a;
  }
  const lbool na = domain(a).get_nan();
  if (na == l_True) return nullptr;
  bool changed = false;
  if (na == l_Undef) {
    // The relation, when it holds, implies that a is a number. With exclude_nan false the open
    // status is left alone and no bound is taken.
    if (!exclude_nan) return nullptr;
    set_nan(a, false);
    changed = true;
  }
  // The upper bound of op2 is usable even while op2 may be NaN, since NaN lies at the lower end.
  // If it is -0 the limit becomes +0, because +0 <= -0 holds.
  const IEEEFloat c = upper_zero_widened(domain(d.op2).get_upper());
  if (packed_lt(c, domain(a).get_upper())) {
    set_upper(a, c);
    return a;
  }
  return changed ? a : nullptr;
}

// a <= b narrows b's lower bound.
const Term* FpIcp::do_proj_le_arg2(const ProjData& d, bool exclude_nan)
{
  const Term* b = d.op2;
  if (domain(d.op1).get_nan() == l_True) {
    set_empty(b);
    return b;
  }
  const lbool nb = domain(b).get_nan();
  if (nb == l_True) return nullptr;
  bool changed = false;
  if (nb == l_Undef) {
    if (!exclude_nan) return nullptr;
    set_nan(b, false);
    changed = true;
  }
  // If op1 may still be NaN its lower bound is NaN, which is above nothing in the packed order, so
  // the test below fails and b keeps its bound.
  const IEEEFloat c = lower_zero_widened(domain(d.op1).get_lower());
  if (packed_lt(domain(b).get_lower(), c)) {
    set_lower(b, c);
    return b;
  }
  return changed ? b : nullptr;
}

const Term* FpIcp::do_proj_lt_arg1(const ProjData& d, bool exclude_nan)
{
  const Term* a = d.op1;
  if (domain(d.op2).get_nan() == l_True) {
    set_empty(a);
    return a;
  }
  const lbool na = domain(a).get_nan();
  if (na == l_True) return nullptr;
  bool changed = false;
  if (na == l_Undef) {
    if (!exclude_nan) return nullptr;
    set_nan(a, false);
    changed = true;
  }
  // Strictness is expressed by moving the limit one value down before the comparison, so a < b
  // with b at most 2 bounds a by the float just below 2.
  IEEEFloat c = domain(d.op2).get_upper();
  c.decrement(false);
  if (packed_lt(c, domain(a).get_upper())) {
    set_upper(a, c);
    return a;
  }
  return changed ? a : nullptr;
}

const Term* FpIcp::do_proj_lt_arg2(const ProjData& d, bool exclude_nan)
{
  const Term* b = d.op2;
  if (domain(d.op1).get_nan() == l_True) {
    set_empty(b);
    return b;
  }
  const lbool nb = domain(b).get_nan();
  if (nb == l_True) return nullptr;
  bool changed = false;
  if (nb == l_Undef) {
    if (!exclude_nan) return nullptr;
    set_nan(b, false);
    changed = true;
  }
  IEEEFloat c = domain(d.op1).get_lower();
  c.increment(false);
  if (packed_lt(domain(b).get_lower(), c)) {
    set_lower(b, c);
    return b;
  }
  return changed ? b : nullptr;
}

const Term* FpIcp::proj_le_arg1(const ProjData& d) { return do_proj_le_arg1(d, true); }
const Term* FpIcp::proj_le_arg2(const ProjData& d) { return do_proj_le_arg2(d, true); }
const Term* FpIcp::proj_lt_arg1(const ProjData& d) { return do_proj_lt_arg1(d, true); }
const Term* FpIcp::proj_lt_arg2(const ProjData& d) { return do_proj_lt_arg2(d, true); }

// Negations hold only between two non-NaN values: not (a < b) is b <= a,
// not (a <= b) is b < a.
#define ZOLV_FP_NEG_REL(name, routine)                                                      \
  const Term* FpIcp::name(const ProjData& d)                                                \
  {                                                                                         \
    if (domain(d.op1).get_nan() != l_False || domain(d.op2).get_nan() != l_False) return nullptr; \
    return routine(swapped_args(d), false);                                                 \
  }
// Exchanging the arguments turns not (a < b) into b <= a, where a is the second argument; so the
// projection for arg1 calls the arg2 routine, and the other way round. Passing false for
// exclude_nan suits the guard: NaN makes the negated relation true and may not be excluded on its
// account.
ZOLV_FP_NEG_REL(proj_lt_neg_arg1, do_proj_le_arg2)
ZOLV_FP_NEG_REL(proj_lt_neg_arg2, do_proj_le_arg1)
ZOLV_FP_NEG_REL(proj_le_neg_arg1, do_proj_lt_arg2)
ZOLV_FP_NEG_REL(proj_le_neg_arg2, do_proj_lt_arg1)
#undef ZOLV_FP_NEG_REL

const Term* FpIcp::proj_eq_arg1(const ProjData& d)
{
  const Term* a = d.op1;
  const lbool na = domain(a).get_nan(), nb = domain(d.op2).get_nan();
  if (na == l_True) {
    if (nb == l_False) {
      set_empty(a);
      return a;
    }
    return nullptr;
  }
  if (nb == l_True) {
    set_nan(a, true);
    return a;
  }
  bool changed = false;
  if (na == l_Undef && nb == l_False) {
    set_nan(a, false);
    changed = true;
  }
  const IEEEFloat blo = domain(d.op2).get_lower(), bhi = domain(d.op2).get_upper();
  // While b may be NaN its lower bound is NaN and this test cannot succeed, so a keeps NaN as a
  // possible value.
  if (packed_lt(domain(a).get_lower(), blo)) {
    set_lower(a, blo);
    changed = true;
  }
  if (packed_lt(bhi, domain(a).get_upper())) {
    set_upper(a, bhi);
    return a;
  }
  return changed ? a : nullptr;
}

const Term* FpIcp::proj_eq_arg2(const ProjData& d) { return proj_eq_arg1(swapped_args(d)); }

// A disequality narrows only when b is one known value, and then only if that value is an end of
// a's interval; one in the middle cannot be cut out. With b = 2, an a in [2, 5] starts at the
// float just above 2, while [1, 5] stays as it is.
const Term* FpIcp::proj_eq_neg_arg1(const ProjData& d)
{
  const Term* a = d.op1;
  const lbool na = domain(a).get_nan(), nb = domain(d.op2).get_nan();
  if (na == l_True) {
    if (nb == l_True) {
      set_empty(a);
      return a;
    }
    return nullptr;
  }
  if (nb == l_True) {
    // If b is NaN, any number satisfies the disequality, so all that can be learned about a is
    // that it is not NaN.
    if (na == l_False) return nullptr;
    set_nan(a, false);
    return a;
  }
  if (nb == l_Undef) return nullptr;
  const FpValueInterval& B = domain(d.op2);
  if (!B.singleton() || B.get_lower().is_nan()) return nullptr;
  const IEEEFloat v = B.get_lower();
  bool changed = false;
  if (packed_eq(domain(a).get_lower(), v)) {
    IEEEFloat l = domain(a).get_lower();
    l.increment(true);
    set_lower(a, l);
    changed = true;
  }
  if (packed_eq(domain(a).get_upper(), v)) {
    IEEEFloat u = domain(a).get_upper();
    u.decrement(true);
    set_upper(a, u);
    return a;
  }
  return changed ? a : nullptr;
}

const Term* FpIcp::proj_eq_neg_arg2(const ProjData& d) { return proj_eq_neg_arg1(swapped_args(d)); }

// Differs from proj_eq_arg1 in two ways: NaN equals nothing, so a NaN operand empties a and a
// loses its own NaN, and zeros are widened. With b in [+0, 3] the limit for a is [-0, 3].
const Term* FpIcp::proj_fpeq_arg1(const ProjData& d)
{
  const Term* a = d.op1;
  if (domain(d.op2).get_nan() == l_True) {
    set_empty(a);
    return a;
  }
  const lbool na = domain(a).get_nan();
  if (na == l_True) return nullptr;
  bool changed = false;
  if (na == l_Undef) {
    set_nan(a, false);
    changed = true;
  }
  // IEEE equality: -0 equals +0.
  const IEEEFloat blo = lower_zero_widened(domain(d.op2).get_lower());
  const IEEEFloat bhi = upper_zero_widened(domain(d.op2).get_upper());
  if (!blo.is_nan() && packed_lt(domain(a).get_lower(), blo)) {
    set_lower(a, blo);
    changed = true;
  }
  if (packed_lt(bhi, domain(a).get_upper())) {
    set_upper(a, bhi);
    return a;
  }
  return changed ? a : nullptr;
}

const Term* FpIcp::proj_fpeq_arg2(const ProjData& d) { return proj_fpeq_arg1(swapped_args(d)); }

const Term* FpIcp::proj_fpeq_neg_arg1(const ProjData& d)
{
  // A NaN on either side already satisfies the negated comparison, so nothing follows until both
  // are known to be numbers. After that, a value equal to b as data is also equal to it as a
  // number and may be dropped.
  if (domain(d.op2).get_nan() != l_False || domain(d.op1).get_nan() != l_False) return nullptr;
  return proj_eq_neg_arg1(d);
}

const Term* FpIcp::proj_fpeq_neg_arg2(const ProjData& d) { return proj_fpeq_neg_arg1(swapped_args(d)); }

// ---------------------------------------------------------------------------
// Classifications

namespace {

// The landmarks of a format: S the largest subnormal, N the next value up and so the smallest
// normal, m the smallest value above +0, F the largest finite value. N is initialized from S,
// which relies on S being declared first.
struct ClassValues {
  IEEEFloat S, N, m, F;
  explicit ClassValues(const IEEEFloat::format& f)
      : S(IEEEFloat::max_subnormal_value(f)), N(S), m(IEEEFloat::zero(f)), F(IEEEFloat::max_value(f))
  {
    N.packed_next(true);
    m.packed_next(true);
  }
};

}  // namespace

// The three states of NaN knowledge map directly: already NaN needs nothing, an open status is
// fixed to NaN, and a known number contradicts the literal and empties t.
const Term* FpIcp::proj_isnan(const ProjData& d)
{
  const Term* t = d.op1;
  const lbool n = domain(t).get_nan();
  if (n == l_True) return nullptr;
  if (n == l_Undef) {
    set_nan(t, true);
    return t;
  }
  set_empty(t);
  return t;
}

const Term* FpIcp::proj_isnan_neg(const ProjData& d)
{
  const Term* t = d.op1;
  const lbool n = domain(t).get_nan();
  if (n == l_True) {
    set_empty(t);
    return t;
  }
  if (n == l_Undef) {
    set_nan(t, false);
    return t;
  }
  return nullptr;
}

const Term* FpIcp::proj_isinf(const ProjData& d)
{
  const Term* t = d.op1;
  const lbool n = domain(t).get_nan();
  if (n == l_True) {
    set_empty(t);
    return t;
  }
  bool changed = false;
  if (n == l_Undef) {
    set_nan(t, false);
    changed = true;
  }
  const IEEEFloat hi = domain(t).get_upper();
  // With a finite upper bound the only infinity left is -inf, so [-inf, 5] shrinks to -inf alone.
  // The mirrored step below turns [1, +inf] into +inf. An interval with both infinities as ends
  // stays whole, because the finite values between them cannot be removed.
  if (!is_plus_inf(hi) && !is_minus_inf(hi)) {
    set_upper(t, IEEEFloat::minus_inf(hi.get_format()));
    changed = true;
  }
  const IEEEFloat lo = domain(t).get_lower();
  if (!is_minus_inf(lo) && !is_plus_inf(lo)) {
    set_lower(t, IEEEFloat::plus_inf(lo.get_format()));
    return t;
  }
  return changed ? t : nullptr;
}

const Term* FpIcp::proj_isinf_neg(const ProjData& d)
{
  const Term* t = d.op1;
  // NaN is not infinite and so satisfies the literal; clipping the lower bound while NaN is
  // possible would lose it. The other two negated range classes below wait for the same reason.
  if (domain(t).get_nan() != l_False) return nullptr;
  const ClassValues c(domain(t).get_format());
  const IEEEFloat mF = neg_of(c.F);
  bool changed = false;
  if (packed_lt(domain(t).get_lower(), mF)) {
    set_lower(t, mF);
    changed = true;
  }
  if (packed_lt(c.F, domain(t).get_upper())) {
    set_upper(t, c.F);
    return t;
  }
  return changed ? t : nullptr;
}

const Term* FpIcp::proj_iszero(const ProjData& d)
{
  const Term* t = d.op1;
  const lbool n = domain(t).get_nan();
  if (n == l_True) {
    set_empty(t);
    return t;
  }
  bool changed = false;
  if (n == l_Undef) {
    set_nan(t, false);
    changed = true;
  }
  const IEEEFloat::format f = domain(t).get_format();
  const IEEEFloat pz = IEEEFloat::zero(f), mz = neg_of(pz);
  // Both zeros count, so the interval is clipped to [-0, +0] and an end already on a zero keeps
  // its sign.
  if (packed_lt(domain(t).get_lower(), mz)) {
    set_lower(t, mz);
    changed = true;
  }
  if (packed_lt(pz, domain(t).get_upper())) {
    set_upper(t, pz);
    return t;
  }
  return changed ? t : nullptr;
}

const Term* FpIcp::proj_iszero_neg(const ProjData& d)
{
  const Term* t = d.op1;
  if (domain(t).get_nan() != l_False) return nullptr;
  const ClassValues c(domain(t).get_format());
  bool changed = false;
  // Either zero at the lower end moves to the smallest positive value, past -0 and +0 together:
  // [-0, 3] becomes [m, 3]. Likewise an upper zero moves to -m. A zero strictly inside the
  // interval stays.
  if (domain(t).get_lower().is_zero()) {
    set_lower(t, c.m);
    changed = true;
  }
  if (domain(t).get_upper().is_zero()) {
    set_upper(t, neg_of(c.m));
    return t;
  }
  return changed ? t : nullptr;
}

const Term* FpIcp::proj_issubnormal(const ProjData& d)
{
  const Term* t = d.op1;
  const lbool n = domain(t).get_nan();
  if (n == l_True) {
    set_empty(t);
    return t;
  }
  bool changed = false;
  if (n == l_Undef) {
    set_nan(t, false);
    changed = true;
  }
  const ClassValues c(domain(t).get_format());
  const IEEEFloat mS = neg_of(c.S);
  // The range is first clipped to [-S, S], then an end on a zero moves off it, since zeros are not
  // subnormal: [+0, 5] becomes [m, S], and [-5, +0] becomes [-S, -m].
  if (packed_lt(domain(t).get_lower(), mS)) {
    set_lower(t, mS);
    changed = true;
  }
  if (packed_lt(c.S, domain(t).get_upper())) {
    set_upper(t, c.S);
    changed = true;
  }
  if (domain(t).get_lower().is_zero()) {
    set_lower(t, c.m);
    changed = true;
  }
  if (domain(t).get_upper().is_zero()) {
    set_upper(t, neg_of(c.m));
    changed = true;
  }
  return changed ? t : nullptr;
}

const Term* FpIcp::proj_issubnormal_neg(const ProjData& d)
{
  const Term* t = d.op1;
  if (domain(t).get_nan() != l_False) return nullptr;
  const ClassValues c(domain(t).get_format());
  const IEEEFloat::format f = domain(t).get_format();
  const IEEEFloat pz = IEEEFloat::zero(f), mz = neg_of(pz), mS = neg_of(c.S), mN = neg_of(c.N);
  bool changed = false;
  const IEEEFloat lo = domain(t).get_lower();
  // Subnormals form one band on each side of the zeros. A lower bound inside the positive band
  // jumps to N, so [m, 1] becomes [N, 1]; one between -S and -0 jumps to -0, since the zeros are
  // allowed. A bound on a zero stays.
  if (packed_lt(mS, lo)) {
    if (packed_lt(pz, lo)) {
      if (packed_lt(lo, c.N)) {
        set_lower(t, c.N);
        changed = true;
      }
    } else if (packed_lt(lo, mz)) {
      set_lower(t, mz);
      changed = true;
    }
  }
  const IEEEFloat hi = domain(t).get_upper();
  // The mirror image for the upper bound: inside the negative band it falls to -N, and between +0
  // and S it falls to +0.
  if (packed_lt(hi, c.S)) {
    if (packed_lt(hi, mz)) {
      if (packed_lt(mN, hi)) {
        set_upper(t, mN);
        changed = true;
      }
    } else if (packed_lt(pz, hi)) {
      set_upper(t, pz);
      return t;
    }
  }
  return changed ? t : nullptr;
}

}  // namespace fp
}  // namespace zolv
