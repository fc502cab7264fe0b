// Bit-vector values held in integer rationals: bit i is the coefficient of
// 2^i of a non-negative integer below 2^w. Each operation works on the
// 64-bit word of a two-word value and falls back to GMP for big values.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zolv/utils/qnumber.h"

namespace zolv {

class BVNumber {
 public:
  static QNumber pow2(std::size_t n);
  static void pow2(std::size_t n, QNumber* out);
  // x when x >= 0, else x + 2^w.
  static QNumber twos_complement(const QNumber& x, std::size_t w);
  // 2^w - x, or 0 for x = 0.
  static void neg(std::size_t w, const QNumber& x, QNumber* out);
  // x mod 2^w.
  static void trim(QNumber& x, std::size_t w);
  static void bit_and(const QNumber& x, const QNumber& y, QNumber* out);
  static void bit_op(const QNumber& x, const QNumber& y, long (*word_op)(long, long),
                     void (*gmp_op)(mpz_ptr, mpz_srcptr, mpz_srcptr), QNumber* out);
  static long bit_and_l(long a, long b) { return a & b; }
  static long bit_or_l(long a, long b) { return a | b; }
  static long bit_xor_l(long a, long b) { return a ^ b; }
  static void bit_or(const QNumber& x, const QNumber& y, QNumber* out);
  static void bit_xor(const QNumber& x, const QNumber& y, QNumber* out);
  static QNumber bit_left_shift(const QNumber& x, std::size_t n);
  static void bit_left_shift(const QNumber& x, std::size_t n, QNumber* out);
  static QNumber bit_right_shift(const QNumber& x, std::size_t n);
  static void bit_right_shift(const QNumber& x, std::size_t n, QNumber* out);
  static bool test_bit(const QNumber& x, std::size_t i);
  static void set_bit(QNumber& x, std::size_t i, bool v);
  // The lowest position >= start holding a 1 (or 0); SIZE_MAX for none.
  static std::size_t scan_bit_1(const QNumber& x, std::size_t start);
  static std::size_t scan_bit_0(const QNumber& x, std::size_t start);
  static long scan_bit_1_l(long word, std::size_t start);
  // Zero bits above the highest 1 within width w (w for 0; 0 when x needs
  // more than w bits).
  static std::size_t count_leading_zeros(const QNumber& x, std::size_t w);
  static bool to_long(const QNumber& x, long* out);
  // x < 2^w.
  static bool fits(const QNumber& x, std::size_t w);
};

}  // namespace zolv
