// The software binary32/binary64 arithmetic against the host's floating-point
// unit under the four rounding modes: every result bit for bit (any NaN
// matches any NaN) and every exception flag. Built with -frounding-math so
// that the host operations really run under the mode set with fesetround.
#include "zolv/utils/softfloat.h"

#include <cfenv>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

using namespace zolv::swflt;

// Indexed by the mode number that is also passed to the software functions, so the order must
// match their numbering: nearest, down, up, towards zero.
const int host_mode[4] = {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO};

// Translates the host's flags into the bits of float_exception_flags, so that the two can be
// compared as whole numbers. Overflow with inexact, for example, becomes 8 + 32 = 40.
int host_flags()
{
  int e = std::fetestexcept(FE_ALL_EXCEPT);
  return (e & FE_INVALID ? 1 : 0) | (e & FE_DIVBYZERO ? 4 : 0) | (e & FE_OVERFLOW ? 8 : 0) |
         (e & FE_UNDERFLOW ? 16 : 0) | (e & FE_INEXACT ? 32 : 0);
}

// Copies the bits without converting: 0x3F800000 becomes 1.0f, where a cast would give the number
// 1065353216. F and W must have the same size.
template <class F, class W>
F as_float(W w)
{
  F f;
  std::memcpy(&f, &w, sizeof f);
  return f;
}

template <class W, class F>
W as_word(F f)
{
  W w;
  std::memcpy(&w, &f, sizeof w);
  return w;
}

// Uniform patterns mixed with zeros, subnormals, the edges of the normal
// range, infinities, quiet and signalling NaNs, and values near 1.
template <class W>
std::vector<W> operands(unsigned seed, std::size_t n)
{
  constexpr bool is32 = sizeof(W) == 4;
  const int man = is32 ? 23 : 52;
  const W sign = W(1) << (is32 ? 31 : 63);
  const W inf = is32 ? W(0x7F800000u) : W(0x7FF0000000000000ull);
  const W one = is32 ? W(0x3F800000u) : W(0x3FF0000000000000ull);
  const W min_normal = W(1) << man;
  // Next to each limit stand its neighbours: min_normal - 1 is the largest subnormal, inf - 1 the
  // largest finite value and inf + 1 a signalling NaN. one << 1 shifts the pattern, not the value,
  // and gives 2^127 in binary32.
  std::vector<W> special = {0,         1,           2,           min_normal - 1, min_normal,     min_normal + 1,
                            inf - 1,   inf - 2,     inf,         inf + 1,        inf | (W(1) << (man - 1)),
                            one,       one + 1,     one - 1,     W(one << 1),    is32 ? W(0xFF800001u) : W(0xFFF0000000000001ull)};
  std::mt19937_64 rng(seed);
  std::vector<W> v;
  v.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    W w;
    switch (rng() % 4) {
      case 0:
        w = special[rng() % special.size()];
        break;
      case 1:  // near one, to exercise ties and cancellation
        // The offset is centred on one. In binary32 the patterns run from 0x3F780000 to
        // 0x3F87FFFF, that is from 0.96875 to just under 1.0625.
        w = static_cast<W>(one + (static_cast<W>(rng()) & ((W(1) << (man - 3)) - 1)) - (W(1) << (man - 4)));
        break;
      case 2: {  // random significand, exponent near the edges
        W f = static_cast<W>(rng()) & (min_normal - 1);
        unsigned e = static_cast<unsigned>(rng() % 6);
        unsigned maxe = is32 ? 0xFF : 0x7FF;
        // Picks exponent fields 0, 1, 2 or the three largest finite ones, 254, 253 and 252 in
        // binary32. The field for infinity and NaN is left to the other cases.
        unsigned exp = e < 3 ? e : maxe - 1 - (e - 3);
        w = (static_cast<W>(exp) << man) | f;
        break;
      }
      default:
        w = static_cast<W>(rng());
    }
    if (rng() % 2) w ^= sign;
    v.push_back(w);
  }
  return v;
}

// Bit equality keeps +0 and -0 apart. NaNs match regardless of sign and payload, since units
// differ in the NaN they return.
template <class W>
bool same(W soft, W host)
{
  if constexpr (sizeof(W) == 4)
    return soft == host || (float32_is_nan(soft) && float32_is_nan(host));
  else
    return soft == host || (float64_is_nan(soft) && float64_is_nan(host));
}

// glibc's remainder gives some zero results the wrong sign (IEEE 754 and
// the soft unit give the dividend's sign); zeros are then compared without it.
template <class W>
bool same_up_to_zero_sign(W soft, W host)
{
  // The shift drops the sign bit, so 0x80000000 and 0 both become 0. The cast back to W discards
  // bits that an integer promotion might have kept.
  return same(soft, host) || (static_cast<W>(soft << 1) == 0 && static_cast<W>(host << 1) == 0);
}

// Runs both units on the same pairs in each mode and compares result and flags. The two operand
// lists use different seeds, so the pairs are not equal values. After ten mismatches it stops,
// which keeps the log readable when an operation is broken.
template <class W, class F>
void check_binary(const char* name, W (*soft)(W, W, int), F (*host)(F, F), bool zero_sign = true)
{
  std::vector<W> a = operands<W>(1, 6000), b = operands<W>(2, 6000);
  int mismatches = 0;
  for (int mode = 0; mode < 4; ++mode) {
    for (std::size_t i = 0; i < a.size() && mismatches < 10; ++i) {
      // Mode and flags are set right before the host operation, and the flags are read right after
      // it, before other floating-point work can add to them.
      std::fesetround(host_mode[mode]);
      std::feclearexcept(FE_ALL_EXCEPT);
      // volatile forces the operation to happen at run time and between the two mode changes;
      // otherwise it could be folded or moved.
      volatile F x = as_float<F>(a[i]), y = as_float<F>(b[i]);
      volatile F r = host(x, y);
      int hf = host_flags();
      std::fesetround(FE_TONEAREST);
      W hw = as_word<W>(static_cast<F>(r));
      // Reset so that the flags compared below come from this one call.
      float_exception_flags = 0;
      W sw = soft(a[i], b[i], mode);
      bool ok = zero_sign ? same(sw, hw) : same_up_to_zero_sign(sw, hw);
      if (!ok || float_exception_flags != hf) {
        ++mismatches;
        ADD_FAILURE() << name << " mode " << mode << std::hex << " a " << a[i] << " b " << b[i] << " soft " << sw
                      << " host " << hw << std::dec << " flags " << int(float_exception_flags) << " host " << hf;
      }
    }
  }
}

// The same procedure for one operand. Signs of zero are compared strictly here, as in sqrt(-0) =
// -0.
template <class W, class F>
void check_unary(const char* name, W (*soft)(W, int), F (*host)(F))
{
  std::vector<W> a = operands<W>(3, 8000);
  int mismatches = 0;
  for (int mode = 0; mode < 4; ++mode) {
    for (std::size_t i = 0; i < a.size() && mismatches < 10; ++i) {
      std::fesetround(host_mode[mode]);
      std::feclearexcept(FE_ALL_EXCEPT);
      volatile F x = as_float<F>(a[i]);
      volatile F r = host(x);
      int hf = host_flags();
      std::fesetround(FE_TONEAREST);
      W hw = as_word<W>(static_cast<F>(r));
      float_exception_flags = 0;
      W sw = soft(a[i], mode);
      if (!same(sw, hw) || float_exception_flags != hf) {
        ++mismatches;
        ADD_FAILURE() << name << " mode " << mode << std::hex << " a " << a[i] << " soft " << sw << " host " << hw
                      << std::dec << " flags " << int(float_exception_flags) << " host " << hf;
      }
    }
  }
}

// Operators have no address, so these wrappers supply the function pointers that the checks take.
template <class F>
F h_add(F x, F y) { return x + y; }
template <class F>
F h_sub(F x, F y) { return x - y; }
template <class F>
F h_mul(F x, F y) { return x * y; }
template <class F>
F h_div(F x, F y) { return x / y; }
// The quotient is rounded to the nearest integer, so remainder(5, 3) is 5 - 2 x 3 = -1, where fmod
// would give 2.
float h_rem32(float x, float y) { return std::remainder(x, y); }
double h_rem64(double x, double y) { return std::remainder(x, y); }
float h_sqrt32(float x) { return std::sqrt(x); }
double h_sqrt64(double x) { return std::sqrt(x); }
// rint follows the current rounding mode and raises inexact; nearbyint would not raise it and the
// flags would differ.
float h_rint32(float x) { return std::rint(x); }
double h_rint64(double x) { return std::rint(x); }

// Adapts the mode parameter to int, as the function pointer type in check_unary requires.
float32 s_rint32(float32 a, int m) { return float32_round_to_int(a, static_cast<std::int8_t>(m)); }
float64 s_rint64(float64 a, int m) { return float64_round_to_int(a, static_cast<std::int8_t>(m)); }

TEST(ZolvSoftfloatHost, Binary32)
{
  check_binary<float32, float>("add32", float32_add, h_add<float>);
  check_binary<float32, float>("sub32", float32_sub, h_sub<float>);
  check_binary<float32, float>("mul32", float32_mul, h_mul<float>);
  check_binary<float32, float>("div32", float32_div, h_div<float>);
  // false relaxes the comparison for zero results; other results and the flags are still compared
  // exactly.
  check_binary<float32, float>("rem32", float32_rem, h_rem32, false);
  check_unary<float32, float>("sqrt32", float32_sqrt, h_sqrt32);
  check_unary<float32, float>("rint32", s_rint32, h_rint32);
}

TEST(ZolvSoftfloatHost, Binary64)
{
  check_binary<float64, double>("add64", float64_add, h_add<double>);
  check_binary<float64, double>("sub64", float64_sub, h_sub<double>);
  check_binary<float64, double>("mul64", float64_mul, h_mul<double>);
  check_binary<float64, double>("div64", float64_div, h_div<double>);
  check_binary<float64, double>("rem64", float64_rem, h_rem64, false);
  check_unary<float64, double>("sqrt64", float64_sqrt, h_sqrt64);
  check_unary<float64, double>("rint64", s_rint64, h_rint64);
}

double h_widen(float x) { return x; }
// The cast rounds in the mode currently set, so it has to be called while that mode is active.
float h_narrow(double x) { return static_cast<float>(x); }
// Widening is exact, because each binary32 value is also a binary64 value, so the mode has no
// effect and is dropped.
float64 s_widen(float32 a, int) { return float32_to_float64(a); }

TEST(ZolvSoftfloatHost, Conversions)
{
  std::vector<float32> a = operands<float32>(4, 8000);
  std::vector<float64> b = operands<float64>(5, 8000);
  // Narrowing also on binary64 values inside and around the binary32 range.
  std::mt19937_64 rng(6);
  for (int i = 0; i < 8000; ++i) {
    // Exponent fields run from 0x360 to 0x45F, which is 2^-159 to 2^96. Results thus pass from
    // below the smallest binary32 subnormal, 2^-149, through the subnormals into the normal range.
    float64 e = 0x380 + rng() % 0x100 - 0x20;
    // The mask keeps sign and fraction and clears the exponent field, which is then filled with e.
    b.push_back((rng() & 0x800FFFFFFFFFFFFFull) | (e << 52));
  }
  // Shared by both loops and all modes. bad++ comes last in the condition, so it counts mismatches
  // alone, and just the first ten are reported.
  int bad = 0;
  for (int mode = 0; mode < 4; ++mode) {
    for (float32 w : a) {
      std::fesetround(host_mode[mode]);
      std::feclearexcept(FE_ALL_EXCEPT);
      volatile float x = as_float<float>(w);
      volatile double r = h_widen(x);
      int hf = host_flags();
      std::fesetround(FE_TONEAREST);
      float_exception_flags = 0;
      float64 sw = s_widen(w, mode);
      if ((!same(sw, as_word<float64>(static_cast<double>(r))) || float_exception_flags != hf) && bad++ < 10)
        ADD_FAILURE() << "widen " << std::hex << w << " soft " << sw;
    }
    for (float64 w : b) {
      std::fesetround(host_mode[mode]);
      std::feclearexcept(FE_ALL_EXCEPT);
      volatile double x = as_float<double>(w);
      volatile float r = h_narrow(x);
      int hf = host_flags();
      std::fesetround(FE_TONEAREST);
      float_exception_flags = 0;
      float32 sw = float64_to_float32(w, mode);
      if ((!same(sw, as_word<float32>(static_cast<float>(r))) || float_exception_flags != hf) && bad++ < 10)
        ADD_FAILURE() << "narrow mode " << mode << std::hex << " " << w << " soft " << sw << " host "
                      << as_word<float32>(static_cast<float>(r)) << std::dec << " flags "
                      << int(float_exception_flags) << " host " << hf;
    }
  }
}

}  // namespace
