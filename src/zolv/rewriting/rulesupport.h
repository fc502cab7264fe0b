// What the generated rewrite rules share: widths, literal values and the
// exponent of a power of two (not installed for other packages).
#pragma once

#include <cstdint>

#include "zolv/terms/termmanager.h"
#include "zolv/utils/bvnumber.h"
#include "zolv/utils/qnumber.h"

namespace zolv {
namespace rw {

// The width of a bit-vector term; 0 for any other term.
inline unsigned long width(const TermManager* tm, const Term* t)
{
  unsigned long w = 0;
  tm->is_bv_type(t->symbol->get_output_type(), &w);
  return w;
}

// t is a numeric constant of value k, or of all ones at its width for k = -1.
inline bool has_value(const TermManager* tm, const Term* t, int k)
{
  QNumber v;
  if (t->symbol->arity != 0 || !tm->is_number(t->symbol, &v)) return false;
  if (k != -1) return v == QNumber(static_cast<long>(k));
  // The width is read before the value is compared.
  return v == BVNumber::pow2(width(tm, t)) - QNumber(1L);
}

// The w-bit constant k, all ones for k = -1.
inline const Term* literal(TermManager* tm, int k, unsigned long w)
{
  return tm->make_bv_number(BVNumber::twos_complement(QNumber(static_cast<long>(k)), w), w);
}

// v = 2^n for some n >= 0.
inline bool exponent_of_pow2(const QNumber& v, std::uint64_t* n)
{
  if (!(v > 0L)) return false;
  const std::size_t k = BVNumber::scan_bit_1(v, 0);
  if (k == SIZE_MAX || !(v == BVNumber::pow2(k))) return false;
  *n = k;
  return true;
}

}  // namespace rw
}  // namespace zolv
