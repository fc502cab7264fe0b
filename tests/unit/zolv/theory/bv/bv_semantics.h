// The SMT-LIB meaning of the binary bit-vector operators on words of at
// most 32 bits, computed on machine integers, and the terms that apply them.
#pragma once

#include <cstdint>

#include "zolv/terms/symboltag.h"
#include "zolv/terms/termmanager.h"

namespace bv_test {

using zolv::SymbolTag;
using zolv::Term;
using zolv::TermManager;

// Width 4 gives 15. The width must stay below 64, where the shift would be undefined.
inline std::uint64_t mask(unsigned w) { return (std::uint64_t(1) << w) - 1; }
// Reads v as two's complement: at width 4, 13 has its top bit set and becomes 13 - 16 = -3.
inline std::int64_t sval(std::uint64_t v, unsigned w) { return (v >> (w - 1)) & 1 ? static_cast<std::int64_t>(v) - (std::int64_t(1) << w) : static_cast<std::int64_t>(v); }

// The SMT-LIB meaning; Boolean results are 0 or 1.
inline std::uint64_t meaning(int op, unsigned w, std::uint64_t a, std::uint64_t b)
{
  // Both operands must already fit in w bits. Sums, differences and products are taken modulo 2^64
  // and then masked, so 2 - 5 at width 4 gives 13.
  std::uint64_t m = mask(w);
  // Division by zero yields all ones, and the remainder by zero is the dividend. The signed cases
  // below inherit both rules.
  auto udiv = [&](std::uint64_t x, std::uint64_t y) { return y == 0 ? m : x / y; };
  auto urem = [&](std::uint64_t x, std::uint64_t y) { return y == 0 ? x : x % y; };
  // The most negative word is its own negation: at width 4, 8 maps to 8. As an unsigned magnitude
  // that is still right.
  auto neg = [&](std::uint64_t x) { return (~x + 1) & m; };
  bool sa = (a >> (w - 1)) & 1, sb = (b >> (w - 1)) & 1;
  std::uint64_t abs_a = sa ? neg(a) : a, abs_b = sb ? neg(b) : b;
  switch (op) {
    case SymbolTag::BV_AND: return a & b;
    case SymbolTag::BV_OR: return a | b;
    case SymbolTag::BV_XOR: return a ^ b;
    case SymbolTag::BV_ADD: return (a + b) & m;
    case SymbolTag::BV_SUB: return (a - b) & m;
    case SymbolTag::BV_MUL: return (a * b) & m;
    case SymbolTag::BV_UDIV: return udiv(a, b);
    case SymbolTag::BV_UREM: return urem(a, b);
    // Divides magnitudes and then sets the sign, which rounds toward zero. At width 4, 9 is -7,
    // and dividing it by 2 gives 3, negated to 13, which is -3. Over zero a negative dividend
    // gives 1 and any other gives all ones.
    case SymbolTag::BV_SDIV: {
      std::uint64_t q = udiv(abs_a, abs_b);
      return sa != sb ? neg(q) : q;
    }
    // The remainder takes the sign of the dividend: -7 by 2 at width 4 gives 15, which is -1.
    case SymbolTag::BV_SREM: {
      std::uint64_t r = urem(abs_a, abs_b);
      return sa ? neg(r) : r;
    }
    // The range test comes first because b can exceed 63, where the C++ shift is undefined.
    case SymbolTag::BV_LSHL: return b >= w ? 0 : (a << b) & m;
    case SymbolTag::BV_LSHR: return b >= w ? 0 : a >> b;
    // The shift runs on the signed value so that copies of the sign bit enter from the left. At
    // width 4, 12 is -4, and shifted by 1 it gives -2, masked to 14.
    case SymbolTag::BV_ASHR: return b >= w ? (sa ? m : 0) : static_cast<std::uint64_t>(sval(a, w) >> b) & m;
    // The first operand becomes the high half and the result has 2w bits, so it is not masked: 3
    // and 5 at width 4 give 53.
    case SymbolTag::BV_CONCAT: return (a << w) | b;
    case SymbolTag::BV_COMP: return a == b;
    case SymbolTag::EQ: return a == b;
    case SymbolTag::BV_ULT: return a < b;
    case SymbolTag::BV_ULE: return a <= b;
    case SymbolTag::BV_SLT: return sval(a, w) < sval(b, w);
    case SymbolTag::BV_SLE: return sval(a, w) <= sval(b, w);
  }
  return ~std::uint64_t(0);
}

// Gives the term whose value meaning() computes for the same tag. A tag outside the switch gives
// null.
inline const Term* build(TermManager& tm, int op, const Term* a, const Term* b)
{
  switch (op) {
    case SymbolTag::BV_AND: return tm.make_bv_and(a, b);
    case SymbolTag::BV_OR: return tm.make_bv_or(a, b);
    case SymbolTag::BV_XOR: return tm.make_bv_xor(a, b);
    case SymbolTag::BV_ADD: return tm.make_bv_add(a, b);
    case SymbolTag::BV_SUB: return tm.make_bv_sub(a, b);
    case SymbolTag::BV_MUL: return tm.make_bv_mul(a, b);
    case SymbolTag::BV_UDIV: return tm.make_bv_udiv(a, b);
    case SymbolTag::BV_UREM: return tm.make_bv_urem(a, b);
    case SymbolTag::BV_SDIV: return tm.make_bv_sdiv(a, b);
    case SymbolTag::BV_SREM: return tm.make_bv_srem(a, b);
    case SymbolTag::BV_LSHL: return tm.make_bv_lshl(a, b);
    case SymbolTag::BV_LSHR: return tm.make_bv_lshr(a, b);
    case SymbolTag::BV_ASHR: return tm.make_bv_ashr(a, b);
    case SymbolTag::BV_CONCAT: return tm.make_bv_concat(a, b);
    case SymbolTag::BV_COMP: return tm.make_bv_comp(a, b);
    case SymbolTag::EQ: return tm.make_equal(a, b);
    case SymbolTag::BV_ULT: return tm.make_bv_ult(a, b);
    case SymbolTag::BV_ULE: return tm.make_bv_ule(a, b);
    case SymbolTag::BV_SLT: return tm.make_bv_slt(a, b);
    case SymbolTag::BV_SLE: return tm.make_bv_sle(a, b);
  }
  return nullptr;
}

// Each tag here needs a case in both switches above; otherwise meaning() returns 64 ones and
// build() returns null. Results differ in kind: concatenation doubles the width, BV_COMP gives one
// bit, and the entries from EQ on are Boolean.
inline const int kBinary[] = {SymbolTag::BV_AND,  SymbolTag::BV_OR,   SymbolTag::BV_XOR,    SymbolTag::BV_ADD,
                       SymbolTag::BV_SUB,  SymbolTag::BV_MUL,  SymbolTag::BV_UDIV,   SymbolTag::BV_UREM,
                       SymbolTag::BV_SDIV, SymbolTag::BV_SREM, SymbolTag::BV_LSHL,   SymbolTag::BV_LSHR,
                       SymbolTag::BV_ASHR, SymbolTag::BV_CONCAT, SymbolTag::BV_COMP, SymbolTag::EQ,
                       SymbolTag::BV_ULT,  SymbolTag::BV_ULE,  SymbolTag::BV_SLT,    SymbolTag::BV_SLE};

}  // namespace bv_test
