// Floating-point values of any format in the IEEE 754 sense (sign, biased
// exponent, significand with a hidden bit, subnormals, signed zeros,
// infinities and one canonical NaN), each carrying the rounding mode its own
// arithmetic uses. The 8/23 and 11/52 formats live in machine words and are
// computed by the software binary32/binary64 unit; every other format is its
// bit pattern in an integer QNumber, computed exactly and rounded once.
#pragma once

#include <cstdint>
#include <string>

#include "zolv/utils/exception.h"
#include "zolv/utils/qnumber.h"

namespace zolv {

class IEEEFloat {
 public:
  class error : public Exception {
   public:
    using Exception::Exception;
    ~error() override;
  };

  // Exponent width E (at least 1) and stored significand width M; a value
  // has E + M + 1 bits.
  struct format {
    std::uint64_t exponent_width;
    std::uint64_t significand_width;

    QNumber bias() const;          // 2^(E-1) - 1
    QNumber max_exponent() const;  // 2^E - 1
    QNumber max_mantissa() const;  // 2^M - 1
    std::uint64_t hash() const { return (exponent_width << 32) | significand_width; }
    bool operator==(const format& o) const = default;
  };

  enum rounding_mode {
    RM_NEAREST_EVEN = 0,
    RM_TOWARD_ZERO = 1,
    RM_TOWARD_POSITIVE = 2,
    RM_TOWARD_NEGATIVE = 3,
    RM_NEAREST_AWAY = 4,
  };

  enum Repr { REPR_WORD32 = 0, REPR_WORD64 = 1, REPR_BITS = 2 };

  static Repr get_best_repr(const format& f);

  // The empty value: format {0, 0}, mode 0, a zero word.
  IEEEFloat();
  // +0 of format f in get_best_repr(f).
  IEEEFloat(const format& f, rounding_mode rm);
  // +0 of format f in the representation r.
  IEEEFloat(const format& f, Repr r, rounding_mode rm);
  IEEEFloat(const IEEEFloat& o);
  IEEEFloat(IEEEFloat&& o) noexcept;
  IEEEFloat& operator=(const IEEEFloat& o);
  IEEEFloat& operator=(IEEEFloat&& o) noexcept;
  ~IEEEFloat();

  const format& get_format() const { return d_format; }
  rounding_mode get_rounding_mode() const { return static_cast<rounding_mode>(d_rm); }
  void set_rounding_mode(rounding_mode rm) { d_rm = static_cast<std::uint32_t>(rm) & 0x3FFFFFFFu; }
  Repr get_repr() const { return static_cast<Repr>(d_repr); }

  // From REPR_BITS into a word (or nothing when already in r).
  void self_specialize_repr(Repr r);

  bool get_sign() const;
  void set_sign(bool s);
  bool is_nan() const;
  bool is_inf() const;
  bool is_zero() const;
  bool is_subnormal() const;

  void self_zero(bool negative);
  void self_inf(bool negative);
  void self_nan();
  // Flips the sign of anything but a NaN.
  void self_neg();

  // The next value toward +inf (up) or -inf in the IEEE sense.
  void next_representable(bool up);
  // One step up or down; with_zero makes -0 and +0 two steps apart (the
  // packed order), without it they are one IEEE point.
  void increment(bool with_zero);
  void decrement(bool with_zero);
  // The neighbour in the order of patterns in which -0 lies just below +0.
  void packed_next(bool up);

  // Rounded by this value's mode; NaN results are the canonical NaN. Throw
  // IEEEFloat::error for a mode outside 0-4 when the result is inexact, and
  // "reached limit on float precision" for exponents beyond 64 bits.
  IEEEFloat& operator+=(const IEEEFloat& b);
  IEEEFloat& operator-=(const IEEEFloat& b);
  IEEEFloat& operator*=(const IEEEFloat& b);
  IEEEFloat& operator/=(const IEEEFloat& b);

  // Canonical NaN, infinities and +0 of f, rounding mode 0.
  static IEEEFloat nan(const format& f);
  static IEEEFloat plus_inf(const format& f);
  static IEEEFloat minus_inf(const format& f);
  static IEEEFloat zero(const format& f);
  // The largest positive finite value and the largest positive subnormal.
  static IEEEFloat max_value(const format& f);
  static IEEEFloat max_subnormal_value(const format& f);

  // Order of bit patterns: NaN lowest, then -inf .. -0 < +0 .. +inf. Both
  // values must have the same format. -1, 0 or 1.
  static int packed_compare(const IEEEFloat& a, const IEEEFloat& b);

  // A read-only view that compares in the packed order.
  class Packed {
   public:
    explicit Packed(const IEEEFloat& v) : d_v(&v) {}
    const IEEEFloat& value() const { return *d_v; }
    bool operator==(const Packed& o) const { return packed_compare(*d_v, *o.d_v) == 0; }
    bool operator!=(const Packed& o) const { return packed_compare(*d_v, *o.d_v) != 0; }
    bool operator<(const Packed& o) const { return packed_compare(*d_v, *o.d_v) < 0; }
    bool operator<=(const Packed& o) const { return packed_compare(*d_v, *o.d_v) <= 0; }

   private:
    const IEEEFloat* d_v;
  };

  QNumber get_bits() const;
  // Throws for a NaN pattern other than the canonical one.
  static IEEEFloat from_bits(const QNumber& bits, const format& f);
  // q rounded once into f with mode rm.
  static IEEEFloat from_number(const QNumber& q, const format& f, rounding_mode rm);
  // The exact value; throws for a NaN or an infinity.
  QNumber to_number() const;
  // Rounded to an integer by this value's mode, reduced to width bits, sign
  // applied afterwards; width 0 truncates and does not reduce.
  QNumber to_integer(unsigned long width) const;
  void set_format(const format& f);
  // Decimal text without exponent; throws for a NaN or an infinity.
  std::string to_float_str() const;
  // "[E:M]value{sign_exponent_significand bits}"; never throws.
  std::string to_str() const;

 private:
  friend bool operator==(const IEEEFloat& a, const IEEEFloat& b);
  friend bool operator<(const IEEEFloat& a, const IEEEFloat& b);
  friend bool operator<=(const IEEEFloat& a, const IEEEFloat& b);

  QNumber& bits() { return *d_val.bits; }
  const QNumber& bits() const { return *d_val.bits; }
  void free_bits();
  void copy_from(const IEEEFloat& o);
  void arith(int op, const IEEEFloat& b);

  format d_format;
  std::uint32_t d_rm : 30;
  std::uint32_t d_repr : 2;
  union {
    std::uint32_t w32;
    std::uint64_t w64;
    QNumber* bits;
  } d_val;
};

bool operator==(const IEEEFloat& a, const IEEEFloat& b);
bool operator<(const IEEEFloat& a, const IEEEFloat& b);
bool operator<=(const IEEEFloat& a, const IEEEFloat& b);
// -1 a < b, 1 b < a, 0 equal, -2 unordered.
int ieee_cmp(const IEEEFloat& a, const IEEEFloat& b);

}  // namespace zolv
