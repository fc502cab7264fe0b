// IEEE 754 binary32 and binary64 arithmetic on raw words in integer
// arithmetic only, so that results are the same on every host. The rounding
// mode is an argument: 0 to nearest (ties to even), 1 toward -inf, 2 toward
// +inf, 3 toward zero; any other code rounds away from zero. Exceptions are
// OR-ed into float_exception_flags; tininess is detected after rounding.
#pragma once

#include <cstdint>

namespace zolv::swflt {

typedef std::uint32_t float32;
typedef std::uint64_t float64;

enum : std::int8_t {
  float_flag_invalid = 1,
  float_flag_divbyzero = 4,
  float_flag_overflow = 8,
  float_flag_underflow = 16,
  float_flag_inexact = 32,
};

// Flags raised since a caller last stored 0 here.
extern std::int8_t float_exception_flags;
// 0: tininess after rounding (never changed), 1: before rounding.
extern std::int8_t float_detect_tininess;

void float_raise(std::int8_t flags);

float32 float32_add(float32 a, float32 b, int mode);
float32 float32_sub(float32 a, float32 b, int mode);
float32 float32_mul(float32 a, float32 b, int mode);
float32 float32_div(float32 a, float32 b, int mode);
// IEEE remainder: a - n b with n = a / b rounded to nearest, ties to even.
float32 float32_rem(float32 a, float32 b, int mode);
float32 float32_sqrt(float32 a, int mode);
float32 float32_round_to_int(float32 a, std::int8_t mode);
float64 float32_to_float64(float32 a);

float64 float64_add(float64 a, float64 b, int mode);
float64 float64_sub(float64 a, float64 b, int mode);
float64 float64_mul(float64 a, float64 b, int mode);
float64 float64_div(float64 a, float64 b, int mode);
float64 float64_rem(float64 a, float64 b, int mode);
float64 float64_sqrt(float64 a, int mode);
float64 float64_round_to_int(float64 a, std::int8_t mode);
float32 float64_to_float32(float64 a, int mode);

// Quiet equality and signalling comparisons (invalid on any NaN), then the
// signalling equality and the quiet orderings (invalid on a signalling NaN).
bool float32_eq(float32 a, float32 b);
bool float32_le(float32 a, float32 b);
bool float32_lt(float32 a, float32 b);
bool float32_eq_signaling(float32 a, float32 b);
bool float32_le_quiet(float32 a, float32 b);
bool float32_lt_quiet(float32 a, float32 b);
bool float64_eq(float64 a, float64 b);
bool float64_le(float64 a, float64 b);
bool float64_lt(float64 a, float64 b);
bool float64_eq_signaling(float64 a, float64 b);
bool float64_le_quiet(float64 a, float64 b);
bool float64_lt_quiet(float64 a, float64 b);

// Classification, sign and construction touch no flag.
inline bool float32_is_nan(float32 a) { return 0xFF000000u < static_cast<float32>(a << 1); }
inline bool float64_is_nan(float64 a) { return 0xFFE0000000000000ull < static_cast<float64>(a << 1); }
inline bool float32_is_signaling_nan(float32 a) { return ((a >> 22) & 0x1FF) == 0x1FE && (a & 0x003FFFFF); }
inline bool float64_is_signaling_nan(float64 a)
{
  return ((a >> 51) & 0xFFF) == 0xFFE && (a & 0x0007FFFFFFFFFFFFull);
}
inline bool float32_is_inf(float32 a) { return static_cast<float32>(a << 1) == 0xFF000000u; }
inline bool float64_is_inf(float64 a) { return static_cast<float64>(a << 1) == 0xFFE0000000000000ull; }
inline bool float32_is_zero(float32 a) { return static_cast<float32>(a << 1) == 0; }
inline bool float64_is_zero(float64 a) { return static_cast<float64>(a << 1) == 0; }
inline bool float32_is_subnormal(float32 a) { return (a & 0x7F800000u) == 0 && (a & 0x007FFFFFu) != 0; }
inline bool float64_is_subnormal(float64 a)
{
  return (a & 0x7FF0000000000000ull) == 0 && (a & 0x000FFFFFFFFFFFFFull) != 0;
}
inline bool float32_sign(float32 a) { return a >> 31; }
inline bool float64_sign(float64 a) { return a >> 63; }
inline float32 float32_set_sign(float32 a, bool s) { return (a & 0x7FFFFFFFu) | (static_cast<float32>(s) << 31); }
inline float64 float64_set_sign(float64 a, bool s)
{
  return (a & 0x7FFFFFFFFFFFFFFFull) | (static_cast<float64>(s) << 63);
}
inline float32 float32_negate(float32 a) { return a ^ 0x80000000u; }
inline float64 float64_negate(float64 a) { return a ^ 0x8000000000000000ull; }
// The default NaN: sign set, exponent all ones, significand 1.
inline float32 float32_make_nan() { return 0xFF800001u; }
inline float64 float64_make_nan() { return 0xFFF0000000000001ull; }
inline float32 float32_make_inf() { return 0x7F800000u; }
inline float64 float64_make_inf() { return 0x7FF0000000000000ull; }

}  // namespace zolv::swflt
