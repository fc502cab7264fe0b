// Software binary32/binary64 arithmetic. Each operation forms its exact
// result as a wide integer significand (with a sticky bit for anything shifted
// out) and a power of two, then one rounding step packs it; the rounding step
// and the NaN rules are those of the classic integer implementations of
// IEEE 754 (tininess after rounding, 7 or 10 rounding bits below the kept
// significand).
#include "zolv/utils/softfloat.h"

#include <utility>

namespace zolv::swflt {

// Sticky across operations: nothing here clears it, so a caller that wants the flags of a single
// operation stores 0 first and reads it afterwards.
std::int8_t float_exception_flags = 0;
// Read in round_and_pack alone, where 1 makes a result count as tiny even if rounding would lift
// it to the smallest normal number.
std::int8_t float_detect_tininess = 0;

void float_raise(std::int8_t flags)
{
  float_exception_flags = static_cast<std::int8_t>(float_exception_flags | flags);
}

namespace {

typedef unsigned __int128 u128;

// Declared without a body, so a word type other than the two specialised below fails to compile.
template <class W>
struct Fmt;

template <>
struct Fmt<float32> {
  typedef float32 W;
  // A signed view of the word, used to test its top bit for a carry out of rounding.
  typedef std::int32_t SW;
  typedef std::uint64_t Wide;
  // rbits equals bits - 2 - man (7 here, 10 for binary64): a significand with its leading one at
  // bit bits - 2 lands on bit man once the rounding bits are shifted off.
  static constexpr int bits = 32, man = 23, bias = 127, maxexp = 0xFF, rbits = 7;
  // Largest e that can still give a finite result. pack adds the hidden bit into the exponent, so
  // e = 0xFD becomes field 0xFE, the last one below infinity.
  static constexpr int top_e = 0xFD;
  static constexpr W rmask = 0x7F, half = 0x40;
  static constexpr W quiet = 0x00400000u;
  static constexpr W default_nan = 0xFF800001u;
};

template <>
struct Fmt<float64> {
  typedef float64 W;
  typedef std::int64_t SW;
  typedef u128 Wide;
  static constexpr int bits = 64, man = 52, bias = 1023, maxexp = 0x7FF, rbits = 10;
  static constexpr int top_e = 0x7FD;
  static constexpr W rmask = 0x3FF, half = 0x200;
  static constexpr W quiet = 0x0008000000000000ull;
  static constexpr W default_nan = 0xFFF0000000000001ull;
};

template <class W>
constexpr W frac_mask = (W(1) << Fmt<W>::man) - 1;

template <class W>
inline bool sign_of(W a)
{
  return a >> (Fmt<W>::bits - 1);
}
template <class W>
inline int exp_of(W a)
{
  return static_cast<int>((a >> Fmt<W>::man) & Fmt<W>::maxexp);
}
template <class W>
inline W frac_of(W a)
{
  return a & frac_mask<W>;
}
template <class W>
inline bool is_nan(W a)
{
  return exp_of(a) == Fmt<W>::maxexp && frac_of(a) != 0;
}
template <class W>
inline bool is_snan(W a)
{
  return is_nan(a) && !(a & Fmt<W>::quiet);
}
// The fields are added, not OR-ed, so f may carry into the exponent. With the hidden bit still in
// f the field becomes e + 1, and a significand that rounded up to 2^(man + 1) makes it e + 2 with
// a zero fraction, which is the correct next power of two.
template <class W>
inline W pack(bool s, W e, W f)
{
  return (static_cast<W>(s) << (Fmt<W>::bits - 1)) + (e << Fmt<W>::man) + f;
}

// Index of the leading one plus 1, and 0 for zero. Zero is tested first because the clz builtins
// are undefined for it.
template <class T>
inline int bit_length(T x)
{
  if constexpr (sizeof(T) == 16) {
    std::uint64_t hi = static_cast<std::uint64_t>(x >> 64);
    if (hi) return 128 - __builtin_clzll(hi);
    std::uint64_t lo = static_cast<std::uint64_t>(x);
    return lo ? 64 - __builtin_clzll(lo) : 0;
  } else if constexpr (sizeof(T) == 8) {
    return x ? 64 - __builtin_clzll(x) : 0;
  } else {
    return x ? 32 - __builtin_clz(x) : 0;
  }
}

// Shifts right and ORs any lost one into bit 0, so later rounding still sees that the value was
// inexact: 22 (binary 10110) shifted by 3 gives 2, and the lost 110 makes it 3. Counts of the full
// width or more, which a plain shift may not take, collapse to 0 or 1.
template <class T>
inline T shift_right_jam(T x, int n)
{
  constexpr int width = sizeof(T) * 8;
  if (n <= 0) return x;
  if (n >= width) return x != 0;
  return (x >> n) | ((x << (width - n)) != 0);
}

// Two NaN operands or one: quiets them, raises invalid for a signalling one,
// and chooses as the classic rule does.
template <class W>
W propagate_nan(W a, W b)
{
  // Classified before the quiet bits are set below; afterwards is_snan would be false for both.
  bool a_nan = is_nan(a), a_sig = is_snan(a);
  bool b_nan = is_nan(b), b_sig = is_snan(b);
  a |= Fmt<W>::quiet;
  b |= Fmt<W>::quiet;
  if (a_sig || b_sig) float_raise(float_flag_invalid);
  // Orders by magnitude with the sign shifted out; for equal magnitudes the smaller word wins,
  // which is the positive one.
  auto larger = [&]() -> W {
    W ma = static_cast<W>(a << 1), mb = static_cast<W>(b << 1);
    if (ma < mb) return b;
    if (mb < ma) return a;
    return a < b ? a : b;
  };
  // A quiet NaN is preferred to a signalling one, and two of the same kind go to larger(). Unary
  // operations pass their operand twice and so get it back quieted.
  if (a_sig) {
    if (b_sig) return larger();
    return b_nan ? b : a;
  }
  if (a_nan) {
    if (b_sig || !b_nan) return a;
    return larger();
  }
  return b;
}

// Rounds z x 2^(e - bias - man - rbits + 1), whose leading one is at bit
// bits - 2 (or lower when e is 0), into a word.
template <class W>
W round_and_pack(bool sign, int e, W z, int mode)
{
  typedef Fmt<W> F;
  W increment;
  // The increment is added to the magnitude, so a directed mode adds the full mask when it points
  // away from zero for this sign and nothing when it points towards it.
  switch (mode) {
    case 0:
      increment = F::half;
      break;
    case 1:
      increment = sign ? F::rmask : 0;
      break;
    case 2:
      increment = sign ? 0 : F::rmask;
      break;
    case 3:
      increment = 0;
      break;
    default:  // away from zero
      increment = F::rmask;
  }
  W round_bits = z & F::rmask;
  // One test sends both rare ends, possible overflow and subnormal results, out of the common
  // path.
  if (e < 0 || e >= F::top_e) {
    if (e > F::top_e || (e == F::top_e && static_cast<typename F::SW>(z + increment) < 0)) {
      float_raise(float_flag_overflow | float_flag_inexact);
      // Infinity when the mode rounds this sign outwards or to nearest. With a zero increment,
      // subtracting 1 from the infinity word gives the largest finite number: 0x7F800000 - 1 =
      // 0x7F7FFFFF.
      return pack<W>(sign, F::maxexp, 0) - (increment == 0);
    }
    if (e < 0) {
      // At e = -1 a carry into the top bit means that rounding with an unbounded exponent would
      // reach the smallest normal number, so the result is not tiny.
      bool tiny = float_detect_tininess == 1 || e < -1 || z + increment < (W(1) << (F::bits - 1));
      // Denormalises to the fixed scale of e = 0. The jam keeps lost bits visible, and the
      // rounding bits must be read again because they have moved. Underflow needs both tininess
      // and a non-zero remainder in them.
      z = shift_right_jam(z, -e);
      e = 0;
      round_bits = z & F::rmask;
      if (tiny && round_bits) float_raise(float_flag_underflow);
    }
  }
  if (round_bits) float_raise(float_flag_inexact);
  z = (z + increment) >> F::rbits;
  // An exact tie was rounded up, so clearing the low bit makes it even: for binary32, z =
  // 0x40000040 gives 0x800001 and then 0x800000, while 0x400000C0 gives 0x800002 and stays.
  if (mode == 0 && round_bits == F::half) z &= ~W(1);
  if (z == 0) e = 0;
  return pack<W>(sign, static_cast<W>(e), z);
}

// Rounds (m, plus a non-zero tail below it when sticky) x 2^exp2, m > 0.
template <class W>
W norm_round_and_pack(bool sign, long exp2, typename Fmt<W>::Wide m, bool sticky, int mode)
{
  typedef Fmt<W> F;
  typedef typename F::Wide Wide;
  // Moves the leading one to bit bits - 2, as round_and_pack expects; m must be non-zero to have
  // one. For binary32, m = 1 with exp2 = 0 has shift -30, so z = 0x40000000 and e = 126, and the
  // hidden bit raises the field to 127, giving 1.0.
  int shift = bit_length(m) - (F::bits - 1);
  W z;
  if (shift > 0) {
    z = static_cast<W>(shift_right_jam<Wide>(m, shift)) | sticky;
  } else {
    z = static_cast<W>(m << -shift) | sticky;
  }
  long e = exp2 + shift + F::bias + F::man + F::rbits - 1;
  // The limits lie beyond any finite result, so clamping cannot change the outcome: the upper one
  // still overflows, and the lower one still shifts the whole significand into the sticky bit.
  if (e > 4 * F::maxexp) e = 4 * F::maxexp;
  if (e < -4 * F::bits) e = -4 * F::bits;
  return round_and_pack<W>(sign, static_cast<int>(e), z, mode);
}

// A finite non-zero word as m x 2^exp2.
template <class W>
void unpack(W a, W& m, long& exp2)
{
  int e = exp_of(a);
  m = frac_of(a);
  // Subnormals share the scale of exponent field 1 but have no hidden bit, so their m may have its
  // leading one below bit man.
  if (e == 0) {
    exp2 = 1 - Fmt<W>::bias - Fmt<W>::man;
  } else {
    m |= W(1) << Fmt<W>::man;
    exp2 = e - Fmt<W>::bias - Fmt<W>::man;
  }
}

// Normalises m so that its leading one is at bit man.
template <class W>
void normalize_sig(W& m, long& exp2)
{
  int s = Fmt<W>::man + 1 - bit_length(m);
  if (s > 0) {
    m <<= s;
    exp2 -= s;
  }
}

// Special cases leave first, in an order that matters: NaNs before b's sign is flipped, then
// infinities, then zeros. What remains is finite and non-zero, as unpack and the final
// normalisation need.
template <class W>
W add_sub(W a, W b, int mode, bool subtract)
{
  typedef Fmt<W> F;
  typedef typename F::Wide Wide;
  if (is_nan(a) || is_nan(b)) return propagate_nan(a, b);
  bool sa = sign_of(a), sb = sign_of(b) ^ subtract;
  bool a_inf = exp_of(a) == F::maxexp, b_inf = exp_of(b) == F::maxexp;
  if (a_inf) {
    if (b_inf && sa != sb) {
      float_raise(float_flag_invalid);
      return F::default_nan;
    }
    return a;
  }
  if (b_inf) return pack<W>(sb, F::maxexp, 0);
  bool a_zero = static_cast<W>(a << 1) == 0, b_zero = static_cast<W>(b << 1) == 0;
  // Zeros of unlike sign sum to +0, except toward -inf, where the sum is -0. The exact
  // cancellation further down follows the same rule.
  if (a_zero && b_zero) return pack<W>(sa == sb ? sa : mode == 1, 0, 0);
  if (a_zero) return subtract ? static_cast<W>(b ^ (W(1) << (F::bits - 1))) : b;
  if (b_zero) return a;
  W ma, mb;
  long ea, eb;
  unpack(a, ma, ea);
  unpack(b, mb, eb);
  // The signs travel with their operands, because the sign of the result is taken from whichever
  // significand turns out larger.
  if (ea < eb) {
    std::swap(ma, mb);
    std::swap(ea, eb);
    std::swap(sa, sb);
  }
  // The operand with the larger exponent gets guard bits; the other is
  // aligned to it with a sticky bit.
  constexpr int guard = F::bits;
  long d = ea - eb;
  Wide A = static_cast<Wide>(ma) << guard;
  // B loses bits only if d exceeds guard. A then has its hidden bit and dwarfs B, so a subtraction
  // cancels at most one leading bit and the jammed bit stays far below the rounding position.
  Wide B = shift_right_jam<Wide>(static_cast<Wide>(mb) << guard, d > 1000 ? 1000 : static_cast<int>(d));
  Wide m;
  bool s;
  if (sa == sb) {
    m = A + B;
    s = sa;
  } else if (A >= B) {
    m = A - B;
    s = sa;
  } else {
    m = B - A;
    s = sb;
  }
  if (m == 0) return pack<W>(mode == 1, 0, 0);
  return norm_round_and_pack<W>(s, ea - guard, m, false, mode);
}

template <class W>
W mul(W a, W b, int mode)
{
  typedef Fmt<W> F;
  typedef typename F::Wide Wide;
  if (is_nan(a) || is_nan(b)) return propagate_nan(a, b);
  bool s = sign_of(a) ^ sign_of(b);
  bool a_inf = exp_of(a) == F::maxexp, b_inf = exp_of(b) == F::maxexp;
  bool a_zero = static_cast<W>(a << 1) == 0, b_zero = static_cast<W>(b << 1) == 0;
  if (a_inf || b_inf) {
    if (a_zero || b_zero) {
      float_raise(float_flag_invalid);
      return F::default_nan;
    }
    return pack<W>(s, F::maxexp, 0);
  }
  if (a_zero || b_zero) return pack<W>(s, 0, 0);
  W ma, mb;
  long ea, eb;
  unpack(a, ma, ea);
  unpack(b, mb, eb);
  // The product is exact: 24 + 24 bits fit in 64 and 53 + 53 in 128. Subnormal factors need no
  // normalising, since the final step finds the leading one itself.
  Wide m = static_cast<Wide>(ma) * mb;
  return norm_round_and_pack<W>(s, ea + eb, m, false, mode);
}

template <class W>
W div(W a, W b, int mode)
{
  typedef Fmt<W> F;
  typedef typename F::Wide Wide;
  if (is_nan(a) || is_nan(b)) return propagate_nan(a, b);
  bool s = sign_of(a) ^ sign_of(b);
  bool a_inf = exp_of(a) == F::maxexp, b_inf = exp_of(b) == F::maxexp;
  bool a_zero = static_cast<W>(a << 1) == 0, b_zero = static_cast<W>(b << 1) == 0;
  // Infinity is handled before the zero divisor, so infinity / 0 is an infinity with no flag.
  // Division by zero is raised for a finite non-zero dividend, and 0 / 0 is invalid.
  if (a_inf) {
    if (b_inf) {
      float_raise(float_flag_invalid);
      return F::default_nan;
    }
    return pack<W>(s, F::maxexp, 0);
  }
  if (b_inf) return pack<W>(s, 0, 0);
  if (b_zero) {
    if (a_zero) {
      float_raise(float_flag_invalid);
      return F::default_nan;
    }
    float_raise(float_flag_divbyzero);
    return pack<W>(s, F::maxexp, 0);
  }
  if (a_zero) return pack<W>(s, 0, 0);
  W ma, mb;
  long ea, eb;
  unpack(a, ma, ea);
  unpack(b, mb, eb);
  // Both leading ones go to bit man, which bounds the quotient's length from below; a subnormal
  // dividend would otherwise leave too few bits to round.
  normalize_sig(ma, ea);
  normalize_sig(mb, eb);
  // A quotient of at least man + 3 bits, plus the remainder as sticky.
  constexpr int shift = F::bits * 2 - F::man - 3;
  // The dividend takes man + 1 + shift bits, 62 or 126, and so fits the wide word.
  Wide n = static_cast<Wide>(ma) << shift;
  Wide q = n / mb;
  bool sticky = n % mb != 0;
  return norm_round_and_pack<W>(s, ea - eb - shift, q, sticky, mode);
}

// Floor of the square root by Newton steps that descend from a start at or above it and stop when
// a step no longer decreases. For n = 10, x goes 4, 3, and the next step gives 3 again. Zero
// returns early, as its iteration would reach x = 0 and divide by it.
template <class T>
T isqrt(T n)
{
  if (n == 0) return 0;
  int len = bit_length(n);
  T x = T(1) << ((len + 1) / 2);  // not below the root
  for (;;) {
    T y = (x + n / x) >> 1;
    if (y >= x) return x;
    x = y;
  }
}

template <class W>
W sqrt_op(W a, int mode)
{
  typedef Fmt<W> F;
  typedef typename F::Wide Wide;
  if (is_nan(a)) return propagate_nan(a, a);
  bool s = sign_of(a);
  // Tested before the sign, so that the root of -0 is -0 and not an invalid operation.
  if (static_cast<W>(a << 1) == 0) return a;
  if (s) {
    float_raise(float_flag_invalid);
    return F::default_nan;
  }
  if (exp_of(a) == F::maxexp) return a;
  W m;
  long e;
  unpack(a, m, e);
  normalize_sig(m, e);
  Wide r = m;
  // The root halves the exponent, so an odd one passes a factor of 2 to the radicand. For binary32
  // 4.0, 2^23 x 2^-21 becomes 2^24 x 2^-22, then 2^62 x 2^-60, whose root is 2^31 x 2^-30 = 2.
  if (e & 1) {
    r <<= 1;
    --e;
  }
  // A radicand that fills the wide word, so the root has about bits - 1 bits.
  constexpr int k = (2 * F::bits - F::man - 2) / 2;
  r <<= 2 * k;
  e -= 2 * k;
  Wide root = isqrt(r);
  bool sticky = root * root != r;
  return norm_round_and_pack<W>(false, e / 2, root, sticky, mode);
}

template <class W>
W rem(W a, W b, int mode)
{
  typedef Fmt<W> F;
  typedef typename F::Wide Wide;
  if (is_nan(a) || is_nan(b)) return propagate_nan(a, b);
  bool a_inf = exp_of(a) == F::maxexp, b_inf = exp_of(b) == F::maxexp;
  bool a_zero = static_cast<W>(a << 1) == 0, b_zero = static_cast<W>(b << 1) == 0;
  if (a_inf || b_zero) {
    float_raise(float_flag_invalid);
    return F::default_nan;
  }
  if (b_inf || a_zero) return a;
  bool sa = sign_of(a);
  W ma, mb;
  long ea, eb;
  unpack(a, ma, ea);
  unpack(b, mb, eb);
  // Each top is one above the exponent of the operand's leading bit. The early return also bounds
  // the shift of mb below: B ends up at most one bit longer than ma.
  long top_a = ea + bit_length(ma), top_b = eb + bit_length(mb);
  if (top_a < top_b - 1) return a;  // |a| < |b| / 2
  Wide B, r;
  bool q_odd;
  long unit;
  if (ea < eb) {
    B = static_cast<Wide>(mb) << (eb - ea);
    r = ma % B;
    q_odd = (ma / B) & 1;
    unit = ea;
  } else {
    // (ma x 2^(ea - eb)) mod mb, in steps that keep r << s in a wide word;
    // the last step's quotient gives the parity.
    B = mb;
    r = ma % B;
    q_odd = (ma / B) & 1;
    long left = ea - eb;
    constexpr int step = F::bits;
    while (left > 0) {
      int s = left > step ? step : static_cast<int>(left);
      Wide t = r << s;
      // Earlier partial quotients are scaled by later shifts and contribute even amounts, so the
      // last one alone decides the parity of the full quotient.
      q_odd = (t / B) & 1;
      r = t % B;
      left -= s;
    }
    unit = eb;
  }
  bool flip = false;
  // Rounds the quotient to nearest, ties to even, by stepping to the other side of zero. 5 rem 2
  // has quotient 2.5, goes to 2 and leaves 1; 7 rem 2 has 3.5, goes to 4 and leaves -1.
  if (2 * r > B || (2 * r == B && q_odd)) {
    r = B - r;
    flip = true;
  }
  // A zero remainder keeps the sign of a.
  if (r == 0) return pack<W>(sa, 0, 0);
  return norm_round_and_pack<W>(sa ^ flip, unit, r, false, mode);
}

template <class W>
W round_to_int(W a, int mode)
{
  typedef Fmt<W> F;
  int e = exp_of(a);
  // From this exponent up the lowest fraction bit is worth at least 1, so the value is already
  // integral, or it is an infinity or NaN.
  if (e >= F::bias + F::man) {
    if (e == F::maxexp && frac_of(a)) return propagate_nan(a, a);
    return a;
  }
  bool s = sign_of(a);
  // Here |a| is below 1, so the result is a signed zero or one, chosen by mode.
  if (e <= F::bias - 1) {
    if (static_cast<W>(a << 1) == 0) return a;
    float_raise(float_flag_inexact);
    const W one = static_cast<W>(F::bias);
    switch (mode) {
      case 0:
        // This exponent covers 0.5 up to 1. A non-zero fraction means more than one half; exactly
        // 0.5 is a tie and goes to the even 0.
        if (e == F::bias - 1 && frac_of(a)) return pack<W>(s, one, 0);
        break;
      case 1:
        return s ? pack<W>(true, one, 0) : 0;
      case 2:
        return s ? pack<W>(true, 0, 0) : pack<W>(false, one, 0);
      case 3:
        break;
      default:
        return pack<W>(s, one, 0);
    }
    return pack<W>(s, 0, 0);
  }
  // The bit of the word worth 1. Adding below it may carry through the fraction into the exponent,
  // which is the wanted next power of two.
  W last = W(1) << (F::bias + F::man - e);
  W round_mask = last - 1;
  W z = a;
  if (mode == 0) {
    z += last >> 1;
    // No bits left under the mask means a tie, so the units bit is cleared to make it even: 2.5 is
    // 0x40200000, becomes 0x40400000 and ends as 0x40000000, which is 2.
    if ((z & round_mask) == 0) z &= ~last;
  } else if ((mode == 1 && s) || (mode == 2 && !s) || mode < 0 || mode > 3) {
    z += round_mask;
  }
  z &= ~round_mask;
  if (z != a) float_raise(float_flag_inexact);
  return z;
}

// Like the two orderings below, expects NaNs to be filtered out already. The shifted OR is zero
// just when both words are zeros, so +0 equals -0.
template <class W>
bool eq_words(W a, W b)
{
  return a == b || static_cast<W>((a | b) << 1) == 0;
}

template <class W>
bool le_words(W a, W b)
{
  bool sa = sign_of(a), sb = sign_of(b);
  if (sa != sb) return sa || static_cast<W>((a | b) << 1) == 0;
  // Words of one sign order as integers, reversed when negative: -2 is 0xC0000000 and -1 is
  // 0xBF800000, so a < b is false and the XOR makes it true.
  return a == b || (sa ^ (a < b));
}

template <class W>
bool lt_words(W a, W b)
{
  bool sa = sign_of(a), sb = sign_of(b);
  if (sa != sb) return sa && static_cast<W>((a | b) << 1) != 0;
  return a != b && (sa ^ (a < b));
}

// True means unordered, and the comparisons then return false. The signalling flag decides whether
// a quiet NaN raises invalid as well.
template <class W>
bool cmp_nan(W a, W b, bool signalling)
{
  if (!is_nan(a) && !is_nan(b)) return false;
  if (signalling || is_snan(a) || is_snan(b)) float_raise(float_flag_invalid);
  return true;
}

}  // namespace

// The two word types are distinct unsigned integers, so the argument type alone selects the Fmt
// used by the templates.
float32 float32_add(float32 a, float32 b, int mode) { return add_sub(a, b, mode, false); }
float32 float32_sub(float32 a, float32 b, int mode) { return add_sub(a, b, mode, true); }
float32 float32_mul(float32 a, float32 b, int mode) { return mul(a, b, mode); }
float32 float32_div(float32 a, float32 b, int mode) { return div(a, b, mode); }
float32 float32_rem(float32 a, float32 b, int mode) { return rem(a, b, mode); }
float32 float32_sqrt(float32 a, int mode) { return sqrt_op(a, mode); }
float32 float32_round_to_int(float32 a, std::int8_t mode) { return round_to_int(a, mode); }
float64 float64_add(float64 a, float64 b, int mode) { return add_sub(a, b, mode, false); }
float64 float64_sub(float64 a, float64 b, int mode) { return add_sub(a, b, mode, true); }
float64 float64_mul(float64 a, float64 b, int mode) { return mul(a, b, mode); }
float64 float64_div(float64 a, float64 b, int mode) { return div(a, b, mode); }
float64 float64_rem(float64 a, float64 b, int mode) { return rem(a, b, mode); }
float64 float64_sqrt(float64 a, int mode) { return sqrt_op(a, mode); }
float64 float64_round_to_int(float64 a, std::int8_t mode) { return round_to_int(a, mode); }

// Widening is exact, so it takes no mode and raises nothing but invalid for a signalling NaN. The
// shift by 29 is the difference in fraction width, 52 - 23.
float64 float32_to_float64(float32 a)
{
  bool s = sign_of(a);
  int e = exp_of(a);
  float32 f = frac_of(a);
  if (e == 0xFF) {
    if (f) {
      if (is_snan(a)) float_raise(float_flag_invalid);
      return (static_cast<float64>(s) << 63) | 0x7FF8000000000000ull | (static_cast<float64>(f) << 29);
    }
    return pack<float64>(s, 0x7FF, 0);
  }
  // A non-zero binary32 subnormal becomes a normal binary64 number. The smallest, m = 1 x 2^-149,
  // is normalised to 2^23 x 2^-172 and gets field 874, which is 1023 - 149.
  if (e == 0) {
    if (f == 0) return pack<float64>(s, 0, 0);
    long exp2;
    float32 m;
    unpack(a, m, exp2);
    normalize_sig(m, exp2);
    // m has its leading one at bit 23: exponent field of m x 2^exp2.
    return pack<float64>(s, static_cast<float64>(exp2 + 23 + 1023), static_cast<float64>(m & 0x7FFFFF) << 29);
  }
  return pack<float64>(s, static_cast<float64>(e - 127 + 1023), static_cast<float64>(f) << 29);
}

float32 float64_to_float32(float64 a, int mode)
{
  bool s = sign_of(a);
  int e = exp_of(a);
  float64 f = frac_of(a);
  if (e == 0x7FF) {
    if (f) {
      if (is_snan(a)) float_raise(float_flag_invalid);
      // Keeps the top 23 payload bits. Setting the quiet bit also keeps the word a NaN when those
      // bits are all zero.
      return (static_cast<float32>(s) << 31) | 0x7FC00000u | static_cast<float32>(f >> 29);
    }
    return pack<float32>(s, 0xFF, 0);
  }
  if (static_cast<float64>(a << 1) == 0) return pack<float32>(s, 0, 0);
  float64 m;
  long exp2;
  unpack(a, m, exp2);
  // The 53-bit significand fits the 64-bit wide type of binary32, so it is rounded once, straight
  // to the narrow format.
  return norm_round_and_pack<float32>(s, exp2, m, false, mode);
}

// cmp_nan must come first, since the word comparisons would call two identical NaN words equal.
bool float32_eq(float32 a, float32 b) { return cmp_nan(a, b, false) ? false : eq_words(a, b); }
bool float32_le(float32 a, float32 b) { return cmp_nan(a, b, true) ? false : le_words(a, b); }
bool float32_lt(float32 a, float32 b) { return cmp_nan(a, b, true) ? false : lt_words(a, b); }
bool float32_eq_signaling(float32 a, float32 b) { return cmp_nan(a, b, true) ? false : eq_words(a, b); }
bool float32_le_quiet(float32 a, float32 b) { return cmp_nan(a, b, false) ? false : le_words(a, b); }
bool float32_lt_quiet(float32 a, float32 b) { return cmp_nan(a, b, false) ? false : lt_words(a, b); }
bool float64_eq(float64 a, float64 b) { return cmp_nan(a, b, false) ? false : eq_words(a, b); }
bool float64_le(float64 a, float64 b) { return cmp_nan(a, b, true) ? false : le_words(a, b); }
bool float64_lt(float64 a, float64 b) { return cmp_nan(a, b, true) ? false : lt_words(a, b); }
bool float64_eq_signaling(float64 a, float64 b) { return cmp_nan(a, b, true) ? false : eq_words(a, b); }
bool float64_le_quiet(float64 a, float64 b) { return cmp_nan(a, b, false) ? false : le_words(a, b); }
bool float64_lt_quiet(float64 a, float64 b) { return cmp_nan(a, b, false) ? false : lt_words(a, b); }

}  // namespace zolv::swflt
