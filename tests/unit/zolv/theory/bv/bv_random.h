// Random bit-vector formulas built with the term manager (simplifications
// off, so every operator reaches the bit-blaster as written) over every
// operator the direct clausifier handles, at the widths 1, 2, 3, 7, 8, 16, 32
// and 64. Multiplication and division over wide words take leaves as
// operands, which keeps most formulas within reach of every solver.
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "zolv/terms/termmanager.h"
#include "bv_driver.h"

namespace bv_test {

// All draws come from one generator, so a seed repeats its formulas only within one build: C++
// leaves open the order in which the arguments of a call are evaluated, and sibling operands draw
// from the same stream.
class BvGen {
 public:
  BvGen(TermManager& m, std::uint64_t seed) : tm(m), rng(seed) {}

  const std::vector<unsigned long> widths{1, 2, 3, 7, 8, 16, 32, 64};

  unsigned long pick_width() { return widths[below(widths.size())]; }

  // Each width has two variables, made on first use and then shared, so operands often meet again
  // in one formula. For width 8 they are x8_0 and x8_1. An index of 0 or 1 picks one of them, and
  // a negative index picks at random. Splits and extracts ask for widths outside the list above,
  // which is why the map is keyed by width.
  const Term* var(unsigned long w, int i = -1)
  {
    std::vector<const Term*>& vs = vars[w];
    while (vs.size() < 2) {
      std::string name = "x" + std::to_string(w) + "_" + std::to_string(vs.size());
      vs.push_back(tm.make_constant(tm.make_symbol(name, tm.get_bv_type(w))));
    }
    return vs[i >= 0 ? static_cast<std::size_t>(i) : below(2)];
  }

  const Term* bool_var()
  {
    while (bools.size() < 3)
      bools.push_back(tm.make_constant(tm.make_symbol("b" + std::to_string(bools.size()), tm.get_bool_type())));
    return bools[below(3)];
  }

  const Term* constant(unsigned long w)
  {
    // Width 64 has its own case because shifting a 64-bit integer by 64 is undefined.
    std::uint64_t mask = w >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << w) - 1;
    std::uint64_t v;
    // Four draws in six give the corner values. At width 4 these are 0, 1, 15 and 8, the last
    // being the sign bit alone.
    switch (below(6)) {
      case 0: v = 0; break;
      case 1: v = 1; break;
      case 2: v = mask; break;
      case 3: v = std::uint64_t(1) << (w - 1); break;
      default: v = rng() & mask;
    }
    return tm.make_bv_number(qnum(v), w);
  }

  const Term* leaf(unsigned long w) { return below(3) ? var(w) : constant(w); }

  // The result has exactly width w. Each nested call gets a smaller depth, so the recursion ends
  // in leaves, and one draw in five stops early.
  const Term* bv(unsigned long w, int depth)
  {
    if (depth <= 0 || below(5) == 0) return leaf(w);
    int d = depth - 1;
    bool wide = w >= 32;
    switch (below(24)) {
      case 0: return tm.make_bv_not(bv(w, d));
      case 1: return tm.make_bv_neg(bv(w, d));
      case 2: return tm.make_bv_and(bv(w, d), bv(w, d));
      case 3: return tm.make_bv_or(bv(w, d), bv(w, d));
      case 4: return tm.make_bv_xor(bv(w, d), bv(w, d));
      case 5: return tm.make_bv_add(bv(w, d), bv(w, d));
      case 6: return tm.make_bv_sub(bv(w, d), bv(w, d));
      case 7: return tm.make_bv_mul(wide ? leaf(w) : bv(w, d), wide ? leaf(w) : bv(w, d));
      case 8: return tm.make_bv_udiv(wide ? leaf(w) : bv(w, d), wide ? leaf(w) : bv(w, d));
      case 9: return tm.make_bv_urem(wide ? leaf(w) : bv(w, d), wide ? leaf(w) : bv(w, d));
      case 10: return tm.make_bv_sdiv(wide ? leaf(w) : bv(w, d), wide ? leaf(w) : bv(w, d));
      case 11: return tm.make_bv_srem(wide ? leaf(w) : bv(w, d), wide ? leaf(w) : bv(w, d));
      case 12: return tm.make_bv_lshl(bv(w, d), amount(w, d));
      case 13: return tm.make_bv_lshr(bv(w, d), amount(w, d));
      case 14: return tm.make_bv_ashr(bv(w, d), amount(w, d));
      case 15:
        if (w >= 2) {
          // Both parts keep at least one bit. With w = 8 and lo = 3 the high part has 5 bits and
          // the low part 3.
          unsigned long lo = 1 + below(w - 1);
          return tm.make_bv_concat(bv(w - lo, d), bv(lo, d));
        }
        return bv(w, d);
      case 16: {
        // The source word is up to 8 bits wider than the result but never above 64. With w = 8 and
        // wider = 12, lsb lies in 0 to 4, and lsb = 4 takes bits 11 down to 4.
        unsigned long wider = std::min<unsigned long>(64, w + below(9));
        unsigned long lsb = below(wider - w + 1);
        return tm.make_bv_extract(lsb + w - 1, lsb, bv(wider, d));
      }
      case 17:
      case 18:
        if (w >= 2) {
          unsigned long from = 1 + below(w - 1);
          const Term* x = bv(from, d);
          return below(2) ? tm.make_bv_zero_extend(w - from, x) : tm.make_bv_sign_extend(w - from, x);
        }
        return bv(w, d);
      // Rotation counts run from 0 to 2w + 1, so full turns and counts past the width come up too.
      case 19: return tm.make_bv_rotate_left(below(2 * w + 2), bv(w, d));
      case 20: return tm.make_bv_rotate_right(below(2 * w + 2), bv(w, d));
      case 21:
      case 22: return tm.make_term_ite(formula(d), bv(w, d), bv(w, d));
      default:
        // A comparison yields a single bit, so it fits only at width 1, though its operands may
        // have any listed width. Other widths draw again one level down.
        if (w == 1) {
          unsigned long v = pick_width();
          return tm.make_bv_comp(bv(v, d), bv(v, d));
        }
        return bv(w, d);
    }
  }

  // Shift amounts: a term, or a constant that may reach the width.
  const Term* amount(unsigned long w, int d)
  {
    if (below(2)) return bv(w, d);
    std::uint64_t mask = w >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << w) - 1;
    // The constant is at most w + 2, cut to what w bits can hold. Width 8 gives 0 to 10, while at
    // width 2 a draw of 4 wraps to 0.
    return tm.make_bv_number(qnum(below(w + 3) & mask), w);
  }

  const Term* atom(int depth)
  {
    // Both sides share one width, as the comparisons require. Equality holds two of the seven
    // cases.
    unsigned long w = pick_width();
    int d = depth;
    switch (below(7)) {
      case 0: return tm.make_equal(bv(w, d), bv(w, d));
      case 1: return tm.make_bv_ult(bv(w, d), bv(w, d));
      case 2: return tm.make_bv_ule(bv(w, d), bv(w, d));
      case 3: return tm.make_bv_slt(bv(w, d), bv(w, d));
      case 4: return tm.make_bv_sle(bv(w, d), bv(w, d));
      case 5: return bool_var();
      default: return tm.make_equal(bv(w, d), bv(w, d));
    }
  }

  const Term* formula(int depth)
  {
    // At depth 0 the atom is built from leaves only.
    if (depth <= 0 || below(3) == 0) return atom(depth > 0 ? depth - 1 : 0);
    int d = depth - 1;
    switch (below(5)) {
      case 0: return tm.make_and(formula(d), formula(d));
      case 1: return tm.make_or(formula(d), formula(d));
      case 2: return tm.make_not(formula(d));
      case 3: return tm.make_iff(formula(d), formula(d));
      default: return below(8) ? atom(d) : (below(2) ? tm.make_true() : tm.make_false());
    }
  }

  // n must not be zero, since it is the divisor.
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(rng() % n); }

  TermManager& tm;
  std::mt19937_64 rng;
  std::map<unsigned long, std::vector<const Term*>> vars;
  std::vector<const Term*> bools;
};

}  // namespace bv_test
