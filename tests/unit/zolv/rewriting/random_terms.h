// Random terms by sort, built from a seed so that the same seed gives the
// same structure with simplification off and on; with random values for
// their free constants.
#pragma once

#include <gmpxx.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "evaluator.h"
#include "zolv/terms/termmanager.h"
#include "zolv/utils/qnumber.h"

namespace zolv_test {

// w is read only for BV and stays 0 for the other kinds. ABV fixes its widths itself: 2-bit
// indices and 4-bit elements.
struct Sort {
  enum Kind { BOOL, INT, REAL, U, BV, F32, F64, FH, RM, AII, ABV } k;
  unsigned long w = 0;
  // Orders by kind, then width, so that a Sort can key the variable pools: {BV, 4} and {BV, 8} get
  // separate pools, two INT sorts share one.
  bool operator<(const Sort& o) const { return k != o.k ? k < o.k : w < o.w; }
};

// The flags decide which sorts and operators may be drawn. widths needs at least one entry, since
// gen_bool falls back on bit-vector comparisons and any_width() takes a remainder by the list's
// size.
struct GenConfig {
  std::vector<unsigned long> widths;  // bit-vector widths of terms and variables
  bool arith = false, uf = false, arrays = false, fp = false, fp_half = false;
  // Operators z3 4.8.12 reads differently or not at all are left out.
  bool z3 = false;
  // Counts calls of gen, not operators: a case that nests two operators in one step, such as a sum
  // inside a sum, makes the term deeper than this.
  int depth = 4;
  // Variables per sort (fewer for exhaustive runs).
  int vars_per_sort = 2;
};

// Build a seed twice on the same object, with the manager's simplification off and then on, to get
// two terms over the same variables. The pools and function symbols outlive a build; only the
// random stream restarts.
class TermGen {
 public:
  TermGen(TermManager& m, GenConfig c) : m(m), cfg(std::move(c))
  {
    // U has to exist before f_u, whose argument and result have that type. The three function
    // symbols are made once, so that both builds of a seed apply the same ones.
    U = m.get_simple_type("U", false);
    f_u = m.make_symbol("fu", m.get_function_type({U}, U));
    g_i = m.make_symbol("gi", m.get_function_type({m.get_int_type()}, m.get_int_type()));
    h_r = m.make_symbol("hr", m.get_function_type({m.get_real_type(), m.get_int_type()}, m.get_int_type()));
  }

  // Floating-point types take the exponent width and the fraction width without the sign bit: F32
  // is 8 + 23 + 1 = 32 bits, FH is 3 + 4 + 1 = 8. constant() and gen_fp repeat these pairs and
  // must agree with them.
  const DataType* type(const Sort& s)
  {
    switch (s.k) {
      case Sort::BOOL: return m.get_bool_type();
      case Sort::INT: return m.get_int_type();
      case Sort::REAL: return m.get_real_type();
      case Sort::U: return U;
      case Sort::BV: return m.get_bv_type(s.w);
      case Sort::F32: return m.get_fp_type(8, 23);
      case Sort::F64: return m.get_fp_type(11, 52);
      case Sort::FH: return m.get_fp_type(3, 4);
      case Sort::RM: return m.get_fprounding_type();
      case Sort::AII: return m.get_array_type(m.get_int_type(), m.get_int_type());
      case Sort::ABV: return m.get_array_type(m.get_bv_type(2), m.get_bv_type(4));
    }
    return nullptr;
  }

  // The sorts terms may have under this configuration.
  std::vector<Sort> sorts() const
  {
    std::vector<Sort> r{{Sort::BOOL}};
    for (unsigned long w : cfg.widths) r.push_back({Sort::BV, w});
    if (cfg.arith) r.insert(r.end(), {{Sort::INT}, {Sort::REAL}});
    if (cfg.uf) r.push_back({Sort::U});
    if (cfg.arrays) {
      if (cfg.arith) r.push_back({Sort::AII});
      // Array terms draw indices and elements through gen, and gen_bv needs its width to be a
      // configured one, so ABV is offered only when 2 and 4 both are.
      if (has_width(2) && has_width(4)) r.push_back({Sort::ABV});
    }
    if (cfg.fp) r.insert(r.end(), {{Sort::F32}, {Sort::F64}});
    if (cfg.fp_half) r.push_back({Sort::FH});
    // RM is not listed, so any_sort() never picks it; rounding modes appear just as arguments of
    // floating-point operations.
    return r;
  }

  const Term* build(unsigned seed, const Sort& s)
  {
    // Reseeding makes the term depend on the seed, sort and configuration alone, not on earlier
    // builds. No draw looks at a term already built, so a simplified sub-term cannot shift the
    // later choices.
    rng.seed(seed);
    return gen(s, cfg.depth);
  }

  // The free constants of t with their sorts.
  void free_vars(const Term* t, std::map<const Symbol*, Sort>& out)
  {
    // An explicit stack and the seen set visit a shared sub-term once and keep deep terms off the
    // call stack.
    std::set<const Term*> seen;
    std::vector<const Term*> stack{t};
    while (!stack.empty()) {
      const Term* x = stack.back();
      stack.pop_back();
      if (!seen.insert(x).second) continue;
      auto it = var_sort.find(x->symbol);
      // var_sort knows only symbols made by variable(), so function symbols and literals are
      // passed over. out is added to, not cleared, so one map can gather the variables of several
      // terms.
      if (it != var_sort.end()) out[x->symbol] = it->second;
      for (std::uint64_t i = 0; i < x->symbol->arity; ++i) stack.push_back(x->get_child(i));
    }
  }

  // Draws from the caller's generator and leaves the stream that shapes terms alone. FH has no
  // case here and ends in the exception below.
  Val random_value(const Sort& s, std::mt19937_64& r)
  {
    auto pick = [&](int n) { return static_cast<long>(r() % n); };
    switch (s.k) {
      case Sort::BOOL: return Val::boolean(r() & 1);
      // Three draws in four lie in -6 to 6, where equalities and bounds are often met; the rest
      // spread over -1000000 to 1000000.
      case Sort::INT: return Val::number(mpq_class(pick(4) ? pick(13) - 6 : pick(2000001) - 1000000));
      case Sort::REAL: return Val::number(mpq_class(pick(25) - 12, pick(4) + 1));
      case Sort::U: {
        Val v;
        v.kind = Val::UNINT;
        // Three elements only, so that two independent U constants agree in about a third of the
        // draws.
        v.z = static_cast<unsigned long>(pick(3));
        return v;
      }
      case Sort::BV: return Val::bitvec(bv_pattern(s.w, r), s.w);
      case Sort::F32: {
        static const float special[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.1f, 2.5f, -3.5f, 1e30f, 1e-40f, INFINITY,
                                        -INFINITY, NAN, 3.4e38f, 255.0f, 0.5f};
        // Two draws in three come from the table, because random bits seldom give its edge cases:
        // just one 32-bit pattern in 256 has the all-ones exponent of infinities and NaNs. The 15
        // must match the table's length.
        if (pick(3)) return Val::f32(special[pick(15)]);
        Val v;
        v.kind = Val::F32;
        v.bits = r() & 0xFFFFFFFFull;
        return v;
      }
      case Sort::F64: {
        static const double special[] = {0.0, -0.0, 1.0, -1.0, 0.1, 2.5, -3.5, 1e300, 1e-310, INFINITY,
                                         -INFINITY, NAN, 1.7e308, 255.0, 0.5};
        if (pick(3)) return Val::f64(special[pick(15)]);
        Val v;
        v.kind = Val::F64;
        v.bits = r();
        return v;
      }
      case Sort::RM: {
        Val v;
        v.kind = Val::RM;
        v.rm = static_cast<int>(pick(4));
        return v;
      }
      case Sort::AII:
      case Sort::ABV: {
        bool bvs = s.k == Sort::ABV;
        Sort is = bvs ? Sort{Sort::BV, 2} : Sort{Sort::INT}, es = bvs ? Sort{Sort::BV, 4} : Sort{Sort::INT};
        Val v;
        v.kind = Val::ARR;
        v.arr = std::make_shared<ArrVal>();
        // Elements are never arrays themselves, so this recursion ends after one level.
        v.arr->def = random_value(es, r);
        // A 2-bit index has four values; this must follow the index width that type() gives ABV.
        if (bvs) v.arr->domain = 4;
        for (long k = pick(3); k > 0; --k) {
          Val i = random_value(is, r);
          // At most two entries are written. A repeated index has the same key and replaces the
          // earlier entry, so there may be fewer than k.
          v.arr->entries[i.key()] = {i, random_value(es, r)};
        }
        return v;
      }
      default: break;
    }
    throw std::logic_error("no values of this sort");
  }

  // Filled by variable() and kept across builds; free_vars reads it to tell variables from other
  // symbols.
  std::map<const Symbol*, Sort> var_sort;

 private:
  TermManager& m;
  GenConfig cfg;
  std::mt19937_64 rng;
  const DataType* U;
  const Symbol *f_u, *g_i, *h_r;
  // Kept across builds so that both builds of a seed pick the very same constants.
  std::map<Sort, std::vector<const Term*>> vars;

  bool has_width(unsigned long w) const
  {
    for (unsigned long x : cfg.widths)
      if (x == w) return true;
    return false;
  }
  // n must be positive, as a remainder by zero is undefined; a list that may be empty has to be
  // checked before its size is passed here.
  int pick(int n) { return static_cast<int>(rng() % n); }

  // Four draws in six are edge values, for w = 4 these are 0, 1, 15 and 8; the others are random.
  // w must be at least 1 because of the shift by w - 1. Static, so that it serves the caller's
  // generator in random_value as well as rng.
  static mpz_class bv_pattern(unsigned long w, std::mt19937_64& r)
  {
    mpz_class one = 1, max = (one << w) - 1;
    switch (r() % 6) {
      case 0: return 0;
      case 1: return 1;
      case 2: return max;
      case 3: return one << (w - 1);
      default: {
        mpz_class v = 0;
        // Gathers 32 bits a round, so w = 40 takes two rounds and 64 bits, of which the mask keeps
        // the low 40.
        for (unsigned long k = 0; k < w; k += 32) v = (v << 32) + static_cast<unsigned long>(r() & 0xFFFFFFFFull);
        return v & max;
      }
    }
  }

  const Term* variable(const Sort& s)
  {
    // The whole pool at once, so that both builds of a seed draw alike.
    auto& pool = vars[s];
    while (static_cast<int>(pool.size()) < cfg.vars_per_sort) {
      // Kind, width and position make the name unique across pools: v4_8_1 is the second 8-bit
      // variable, BV being kind 4.
      std::string name = "v" + std::to_string(static_cast<int>(s.k)) + "_" + std::to_string(s.w) + "_" +
                         std::to_string(pool.size());
      const Term* v = m.make_constant(m.make_symbol(name, type(s)));
      var_sort[v->symbol] = s;
      pool.push_back(v);
    }
    return pool[pick(static_cast<int>(pool.size()))];
  }

  const Term* constant(const Sort& s)
  {
    switch (s.k) {
      case Sort::BOOL: return pick(2) ? m.make_true() : m.make_false();
      case Sort::INT: {
        // One draw in six is near 2^62, so that the sum of two such constants reaches 2^63 and
        // leaves the signed 64-bit range.
        long v = pick(6) ? pick(11) - 5 : (1L << 62) + pick(3);
        return m.make_number(zolv::QNumber(pick(2) ? v : -v));
      }
      case Sort::REAL: return m.make_number(zolv::QNumber(pick(13) - 6, pick(3) + 1));
      case Sort::BV: {
        mpz_class v = bv_pattern(s.w, rng);
        return m.make_bv_number(zolv::QNumber(v, mpz_class(1)), s.w);
      }
      case Sort::F32:
      case Sort::F64:
      case Sort::FH: {
        unsigned long e = s.k == Sort::F32 ? 8 : s.k == Sort::F64 ? 11 : 3;
        unsigned long sg = s.k == Sort::F32 ? 23 : s.k == Sort::F64 ? 52 : 4;
        switch (pick(5)) {
          case 0: return m.make_fp_nan(e, sg);
          case 1: return pick(2) ? m.make_fp_plus_inf(e, sg) : m.make_fp_minus_inf(e, sg);
          case 2: {
            // 1/10 and 1/3 have no finite binary expansion and must be rounded; 255 exceeds 15.5,
            // the largest finite FH value.
            static const long nums[][2] = {{0, 1}, {1, 1}, {-1, 1}, {1, 10}, {5, 2}, {-7, 2}, {255, 1}, {1, 3}};
            const long* q = nums[pick(8)];
            return m.make_fp_rat_number(zolv::QNumber(q[0], q[1]), e, sg, m.make_fprounding_even());
          }
          // Pattern 0 is plus zero and pattern 1 the smallest positive subnormal.
          case 3: return m.make_fp_bits_number(zolv::QNumber(pick(2) ? 0L : 1L), e, sg);
          default: {
            // A random pattern that is no NaN: the exponent stays below all ones.
            mpz_class bits = bv_pattern(e + sg + 1, rng);
            mpz_class exp_mask = ((mpz_class(1) << e) - 1) << sg;
            // Flipping the lowest exponent bit turns all ones into the largest finite exponent,
            // which rules out infinities too. In FH, 0xFF (a NaN) becomes 0xEF, which is -15.5.
            if ((bits & exp_mask) == exp_mask) bits ^= mpz_class(1) << sg;
            return m.make_fp_bits_number(zolv::QNumber(bits, mpz_class(1)), e, sg);
          }
        }
      }
      case Sort::RM: {
        // Ties away from zero only with z3 as the judge: the host's rounding
        // modes, which the evaluator uses, lack it.
        const Term* r[5] = {m.make_fprounding_even(), m.make_fprounding_zero(), m.make_fprounding_plus_inf(),
                            m.make_fprounding_minus_inf(), m.make_fprounding_away()};
        return r[pick(cfg.z3 ? 5 : 4)];
      }
      case Sort::AII: return m.make_array_const(type(s), constant({Sort::INT}));
      case Sort::ABV: return m.make_array_const(type(s), constant({Sort::BV, 4}));
      // U has no literals, so a variable stands in for one.
      default: return variable(s);
    }
  }

  const Term* leaf(const Sort& s) { return pick(3) ? variable(s) : constant(s); }

  Sort any_sort()
  {
    std::vector<Sort> all = sorts();
    return all[pick(static_cast<int>(all.size()))];
  }

  unsigned long any_width() { return cfg.widths[pick(static_cast<int>(cfg.widths.size()))]; }

  const Term* gen(const Sort& s, int d)
  {
    // One draw in six stops early, which gives trees of uneven shape. Each recursive call below
    // passes n, one less than d, so the recursion ends.
    if (d <= 0 || pick(6) == 0) return leaf(s);
    const int n = d - 1;
    switch (s.k) {
      case Sort::BOOL: return gen_bool(n);
      case Sort::INT: return gen_int(n);
      case Sort::REAL: {
        switch (pick(6)) {
          // The compiler chooses the order in which sibling arguments are generated, so a seed
          // names the same term only within one build of the tests.
          case 0: return m.make_plus(gen(s, n), gen(s, n));
          case 1: return m.make_times(constant(s), gen(s, n));
          case 2: return m.make_term_ite(gen({Sort::BOOL}, n), gen(s, n), gen(s, n));
          // An INT term goes straight into a REAL sum, to cover arithmetic of mixed sorts.
          case 3: return m.make_plus(gen({Sort::INT}, n), gen(s, n));
          case 4: return m.make_times(gen(s, n), constant({Sort::INT}));
          default: return m.make_plus(m.make_plus(gen(s, n), constant(s)), gen(s, n));
        }
      }
      case Sort::U: return pick(2) ? m.make_uninterpreted_function(f_u, {gen(s, n)}) : leaf(s);
      case Sort::BV: return gen_bv(s.w, n);
      case Sort::F32:
      case Sort::F64:
      case Sort::FH: return gen_fp(s, n);
      case Sort::RM: return leaf(s);
      case Sort::AII:
      case Sort::ABV: {
        Sort is = s.k == Sort::ABV ? Sort{Sort::BV, 2} : Sort{Sort::INT};
        Sort es = s.k == Sort::ABV ? Sort{Sort::BV, 4} : Sort{Sort::INT};
        switch (pick(4)) {
          case 0: return m.make_term_ite(gen({Sort::BOOL}, n), gen(s, n), gen(s, n));
          case 1: return m.make_array_write(gen(s, n), constant(is), constant(es));
          case 2: {
            const Term* a = gen(s, n);
            const Term* i = gen(is, n);
            // Half the time the value written is the one read at the same index, which leaves the
            // array unchanged. a and i are named so that both uses are the same term.
            return m.make_array_write(a, i, pick(2) ? m.make_array_read(a, i) : gen(es, n));
          }
          default: return m.make_array_write(gen(s, n), gen(is, n), gen(es, n));
        }
      }
    }
    return leaf(s);
  }

  const Term* gen_bool(int n)
  {
    const Sort B{Sort::BOOL};
    switch (pick(9)) {
      case 0: return m.make_and(gen(B, n), gen(B, n));
      case 1: return m.make_or(gen(B, n), gen(B, n));
      case 2: return m.make_not(gen(B, n));
      case 3: return m.make_iff(gen(B, n), gen(B, n));
      case 4: {
        // One sub-term used twice, to reach x op not(x) and x = x.
        const Term* a = gen(B, n);
        return pick(2) ? m.make_and(a, m.make_not(a)) : m.make_or(m.make_not(a), a);
      }
      case 5: {
        Sort s = any_sort();
        // Equality of Booleans is left to make_iff above, so a bit-vector sort takes its place.
        if (s.k == Sort::BOOL) s = {Sort::BV, any_width()};
        if (s.k == Sort::RM) return m.make_true();
        return m.make_equal(gen(s, n), gen(s, n));
      }
      case 6:
        if (cfg.arith) {
          Sort s = pick(2) ? Sort{Sort::INT} : Sort{Sort::REAL};
          // The modulus is 1 to 5, never 0. With z3 the second operand is a literal instead of an
          // arbitrary term.
          if (!cfg.z3 && pick(4) == 0)
            return m.make_int_modular_congruence(zolv::QNumber(static_cast<long>(pick(5) + 1)), gen({Sort::INT}, n),
                                                 gen({Sort::INT}, n));
          if (cfg.z3 && pick(4) == 0)
            return m.make_int_modular_congruence(zolv::QNumber(static_cast<long>(pick(5) + 1)), gen({Sort::INT}, n),
                                                 constant({Sort::INT}));
          if (pick(2)) {
            // A linear atom with small coefficients, where tightening and
            // common factors matter.
            const Term* sum = m.make_times(m.make_number(zolv::QNumber(static_cast<long>(pick(9) - 4))), leaf(s));
            for (int k = pick(3); k > 0; --k)
              sum = m.make_plus(sum, m.make_times(m.make_number(zolv::QNumber(static_cast<long>(pick(9) - 4))), gen(s, n)));
            // An INT sum may get a fractional bound: for an integer x, x <= 5/2 holds just when x
            // <= 2.
            const Term* bound = constant(pick(2) ? s : Sort{Sort::REAL});
            if (pick(3) == 0) return m.make_equal(sum, bound);
            return pick(2) ? m.make_leq(sum, bound) : m.make_leq(bound, sum);
          }
          return m.make_leq(gen(s, n), gen(s, n));
        }
        [[fallthrough]];
      case 7:
        if (cfg.fp && pick(2)) {
          Sort s = pick(2) ? Sort{Sort::F32} : Sort{Sort::F64};
          const Term *a = gen(s, n), *b = gen(s, n);
          switch (pick(7)) {
            case 0: return m.make_fp_equal(a, b);
            case 1: return m.make_fp_lt(a, b);
            case 2: return m.make_fp_le(a, b);
            case 3: return m.make_fp_isnan(a);
            case 4: return m.make_fp_isinf(a);
            case 5: return m.make_fp_iszero(a);
            default: return m.make_fp_issubnormal(a);
          }
        }
        [[fallthrough]];
      default: {
        unsigned long w = any_width();
        const Term *a = gen({Sort::BV, w}, n), *b = gen({Sort::BV, w}, n);
        switch (pick(4)) {
          case 0: return m.make_bv_ult(a, b);
          case 1: return m.make_bv_ule(a, b);
          case 2: return m.make_bv_slt(a, b);
          default: return m.make_bv_sle(a, b);
        }
      }
    }
  }

  const Term* gen_int(int n)
  {
    const Sort I{Sort::INT};
    // Cases 4 to 7 fall through to the next one enabled. With no widths, functions or arrays,
    // draws 4 to 8 all end in the linear sum of case 8.
    switch (pick(10)) {
      case 0: return m.make_plus(gen(I, n), gen(I, n));
      case 1: return m.make_times(constant(I), gen(I, n));
      case 2: return m.make_floor(gen({Sort::REAL}, n));
      case 3: return m.make_term_ite(gen({Sort::BOOL}, n), gen(I, n), gen(I, n));
      case 4:
        if (!cfg.widths.empty()) {
          const Term* b = gen({Sort::BV, any_width()}, n);
          // The condition is (cfg.z3 || pick(2)), so with z3 the conversion is always the unsigned
          // one.
          return cfg.z3 || pick(2) ? m.make_int_from_ubv(b) : m.make_int_from_sbv(b);
        }
        [[fallthrough]];
      case 5:
        if (cfg.uf) return m.make_uninterpreted_function(g_i, {gen(I, n)});
        [[fallthrough]];
      case 6:
        if (cfg.arrays) return m.make_array_read(gen({Sort::AII}, n), gen(I, n));
        [[fallthrough]];
      case 7:
        if (cfg.uf) return m.make_uninterpreted_function(h_r, {gen({Sort::REAL}, n), gen(I, n)});
        [[fallthrough]];
      case 8: return m.make_plus(m.make_times(constant(I), gen(I, n)), m.make_plus(gen(I, n), constant(I)));
      // The one place where two arbitrary terms are multiplied; the other products have a constant
      // factor.
      default: return m.make_times(gen(I, n), gen(I, n));
    }
  }

  // w must be a configured width: case 17 relies on finding at least w itself in the list.
  const Term* gen_bv(unsigned long w, int n)
  {
    const Sort S{Sort::BV, w};
    auto two = [&](const Term* (TermManager::*f)(const Term*, const Term*)) { return (m.*f)(gen(S, n), gen(S, n)); };
    switch (pick(26)) {
      case 0: return m.make_bv_not(gen(S, n));
      case 1: return m.make_bv_neg(gen(S, n));
      case 2: return two(&TermManager::make_bv_and);
      case 3: return two(&TermManager::make_bv_or);
      case 4: return two(&TermManager::make_bv_xor);
      case 5: return two(&TermManager::make_bv_add);
      case 6: return two(&TermManager::make_bv_sub);
      case 7: return two(&TermManager::make_bv_mul);
      case 8: return two(&TermManager::make_bv_udiv);
      case 9: return two(&TermManager::make_bv_urem);
      case 10: return two(&TermManager::make_bv_sdiv);
      case 11: return two(&TermManager::make_bv_srem);
      case 12: return two(&TermManager::make_bv_lshl);
      case 13: return two(&TermManager::make_bv_lshr);
      case 14: return two(&TermManager::make_bv_ashr);
      // Amounts run from 0 to 2w, for w = 8 from 0 to 16, so full turns and amounts past the width
      // occur.
      case 15: return m.make_bv_rotate_left(static_cast<unsigned long>(pick(static_cast<int>(2 * w + 1))), gen(S, n));
      case 16: return m.make_bv_rotate_right(static_cast<unsigned long>(pick(static_cast<int>(2 * w + 1))), gen(S, n));
      case 17: {
        // Extraction from a wider configured width.
        std::vector<unsigned long> wider;
        for (unsigned long x : cfg.widths)
          if (x >= w) wider.push_back(x);
        unsigned long src = wider[pick(static_cast<int>(wider.size()))];
        // Keeps the slice inside the source: with w = 4 and src = 8, lo is 0 to 4, and lo = 4
        // takes bits 7 to 4.
        unsigned long lo = static_cast<unsigned long>(pick(static_cast<int>(src - w + 1)));
        return m.make_bv_extract(lo + w - 1, lo, gen({Sort::BV, src}, n));
      }
      case 18:
      case 19: {
        std::vector<unsigned long> narrower;
        for (unsigned long x : cfg.widths)
          if (x < w) narrower.push_back(x);
        if (narrower.empty()) return m.make_term_ite(gen({Sort::BOOL}, n), gen(S, n), gen(S, n));
        unsigned long src = narrower[pick(static_cast<int>(narrower.size()))];
        const Term* a = gen({Sort::BV, src}, n);
        // The filler's width w - src need not be a configured one, since constant() takes any
        // positive width.
        if (pick(3) == 0) return m.make_bv_concat(a, constant({Sort::BV, w - src}));
        return pick(2) ? m.make_bv_zero_extend(w - src, a) : m.make_bv_sign_extend(w - src, a);
      }
      case 20:
        // The comparison yields a single bit, so it fits only when w is 1.
        if (w == 1) return two(&TermManager::make_bv_comp);
        return m.make_term_ite(gen({Sort::BOOL}, n), gen(S, n), gen(S, n));
      case 21:
        if (cfg.arith) return m.make_int_to_bv(w, gen({Sort::INT}, n));
        [[fallthrough]];
      case 22:
        if (cfg.fp && !cfg.z3) {
          Sort f = pick(2) ? Sort{Sort::F32} : Sort{Sort::F64};
          // Reinterpreting the bits needs w to equal the format's size; make_fp_to_bv converts the
          // value to any w.
          if (w == 32 && pick(2)) return m.make_fp_as_ieeebv(gen({Sort::F32}, n));
          if (w == 64 && pick(2)) return m.make_fp_as_ieeebv(gen({Sort::F64}, n));
          return m.make_fp_to_bv(w, gen({Sort::RM}, n), gen(f, n));
        }
        [[fallthrough]];
      case 23:
        if (cfg.arrays && w == 4 && has_width(2)) return m.make_array_read(gen({Sort::ABV}, n), gen({Sort::BV, 2}, n));
        [[fallthrough]];
      case 24: return m.make_bv_add(constant(S), gen(S, n));
      default: return m.make_term_ite(gen({Sort::BOOL}, n), gen(S, n), gen(S, n));
    }
  }

  const Term* gen_fp(const Sort& s, int n)
  {
    // Drawn before the case is chosen; cases that take no rounding mode drop it.
    const Term* rm = gen({Sort::RM}, n);
    unsigned long e = s.k == Sort::F32 ? 8 : s.k == Sort::F64 ? 11 : 3;
    unsigned long sg = s.k == Sort::F32 ? 23 : s.k == Sort::F64 ? 52 : 4;
    switch (pick(10)) {
      case 0: return m.make_fp_add(rm, gen(s, n), gen(s, n));
      case 1: return m.make_fp_sub(rm, gen(s, n), gen(s, n));
      case 2: return m.make_fp_mul(rm, gen(s, n), gen(s, n));
      case 3: return m.make_fp_div(rm, gen(s, n), gen(s, n));
      case 4: return m.make_fp_neg(gen(s, n));
      case 5: {
        Sort other = s.k == Sort::F32 ? Sort{Sort::F64} : Sort{Sort::F32};
        if (s.k == Sort::FH) other = Sort{Sort::F32};
        // Without cfg.fp no F32 terms are wanted, so FH has no other format to convert from.
        if (s.k == Sort::FH && !cfg.fp) return m.make_fp_neg(gen(s, n));
        return m.make_fp_cast(e, sg, rm, gen(other, n));
      }
      case 6:
      case 7: {
        std::vector<unsigned long> small;
        for (unsigned long x : cfg.widths)
          if (x <= 32) small.push_back(x);
        if (small.empty()) return m.make_fp_neg(gen(s, n));
        const Term* b = gen({Sort::BV, small[pick(static_cast<int>(small.size()))]}, n);
        return pick(2) ? m.make_fp_from_sbv(e, sg, rm, b) : m.make_fp_from_ubv(e, sg, rm, b);
      }
      case 8:
        // The source must have the format's full size with the sign bit, 32, 64 or 8 bits, and
        // that width must be configured.
        if (has_width(e + sg + 1) && !cfg.z3) return m.make_fp_from_ieeebv(e, sg, gen({Sort::BV, e + sg + 1}, n));
        [[fallthrough]];
      default: return m.make_term_ite(gen({Sort::BOOL}, n), gen(s, n), gen(s, n));
    }
  }
};

}  // namespace zolv_test
