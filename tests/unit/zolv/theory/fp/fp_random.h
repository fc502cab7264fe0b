// Random floating-point formulas over (3, 5), (5, 11) and (8, 24):
// arithmetic under concrete and symbolic rounding modes, comparisons,
// classifications, casts, conversions from bit-vector constants and
// patterns, equalities and disequalities of floating-point and
// rounding-mode terms, and uninterpreted functions of floating-point variables
// (so that interface equalities reach the solver). One generator serves every
// floating-point mode.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "unit/zolv/theory/fp/fp_cases.h"

namespace fp_test {

class FpGen {
 public:
  FpGen(TermManager& tm, std::uint64_t seed) : d_tm(tm), d_rng(seed)
  {
    d_formats = {{3, 4}, {5, 10}, {8, 23}};
    for (std::size_t k = 0; k < d_formats.size(); ++k) {
      const zolv::DataType* F = tm.get_fp_type(d_formats[k].e, d_formats[k].m);
      std::vector<const Term*> vs;
      for (int i = 0; i < 3; ++i)
        vs.push_back(tm.make_constant(tm.make_symbol("x" + std::to_string(k) + "_" + std::to_string(i), F)));
      d_vars.push_back(vs);
      d_funs.push_back(tm.make_symbol("f" + std::to_string(k), tm.get_function_type({F}, F)));
    }
    for (int i = 0; i < 2; ++i)
      d_modes.push_back(tm.make_constant(tm.make_symbol("rm" + std::to_string(i), tm.get_fprounding_type())));
  }

  // Without uninterpreted functions and bit-vector conversions (for the
  // interval mode, which refuses them).
  void set_plain(bool plain) { d_plain = plain; }

  // A formula of a few atoms over one format (chosen at random), small
  // formats more often.
  const Term* formula()
  {
    const std::size_t k = pick(10) < 6 ? 0 : pick(10) < 7 ? 1 : 2;
    d_k = k;
    const Term* f = atom(2);
    for (int i = 0, n = 1 + static_cast<int>(pick(3)); i < n; ++i) {
      const Term* g = atom(2);
      f = pick(3) ? d_tm.make_and(f, g) : d_tm.make_or(f, d_tm.make_not(g));
    }
    return f;
  }

 private:
  std::uint64_t pick(std::uint64_t n) { return d_rng() % n; }
  const Fmt& fmt() const { return d_formats[d_k]; }

  const Term* mode()
  {
    if (pick(3) == 0) return d_modes[pick(d_modes.size())];
    return rounding(d_tm, static_cast<int>(pick(4)));
  }

  const Term* constant(const Fmt& f)
  {
    std::vector<std::uint64_t> s = specials(f);
    if (pick(2)) return fp_const(d_tm, f, s[pick(s.size())]);
    return fp_const(d_tm, f, d_rng() & f.mask());
  }

  // Uninterpreted functions take variables only: the model store cannot
  // build the model of an application to an operator term yet.
  const Term* var() { return d_vars[d_k][pick(d_vars[d_k].size())]; }

  const Term* term(int depth)
  {
    const Fmt& f = fmt();
    if (depth == 0 || pick(4) == 0) {
      if (pick(4) == 0) return constant(f);
      return d_vars[d_k][pick(d_vars[d_k].size())];
    }
    switch (d_plain ? pick(6) : pick(9)) {
      case 0: return d_tm.make_fp_add(mode(), term(depth - 1), term(depth - 1));
      case 1: return d_tm.make_fp_sub(mode(), term(depth - 1), term(depth - 1));
      case 2: return f.e > 5 ? d_tm.make_fp_neg(term(depth - 1)) : d_tm.make_fp_mul(mode(), term(depth - 1), term(depth - 1));
      case 3: return f.e > 5 ? d_tm.make_fp_add(mode(), term(depth - 1), constant(f)) : d_tm.make_fp_div(mode(), term(depth - 1), term(depth - 1));
      case 4: return d_tm.make_fp_neg(term(depth - 1));
      case 5: {
        // A cast from another format's variable.
        const std::size_t j = (d_k + 1 + pick(d_formats.size() - 1)) % d_formats.size();
        return d_tm.make_fp_cast(f.e, f.m, mode(), d_vars[j][pick(d_vars[j].size())]);
      }
      case 6: {
        const unsigned long w = 3 + pick(14);
        const Term* b = d_tm.make_bv_number(qnum(d_rng() & ((std::uint64_t(1) << w) - 1)), w);
        return pick(2) ? d_tm.make_fp_from_sbv(f.e, f.m, mode(), b) : d_tm.make_fp_from_ubv(f.e, f.m, mode(), b);
      }
      case 7: return d_tm.make_fp_from_ieeebv(f.e, f.m, d_tm.make_bv_number(qnum(d_rng() & f.mask()), f.width()));
      default: return d_tm.make_uninterpreted_function(d_funs[d_k], {var()});
    }
  }

  const Term* atom(int depth)
  {
    switch (d_plain ? pick(9) : pick(10)) {
      case 0: return d_tm.make_fp_lt(term(depth), term(depth));
      case 1: return d_tm.make_fp_le(term(depth), term(depth));
      case 2: return d_tm.make_fp_equal(term(depth), term(depth));
      case 3: return d_tm.make_equal(term(depth), term(depth));
      case 4: return d_tm.make_not(d_tm.make_equal(term(depth), term(depth)));
      case 5: return d_tm.make_fp_isnan(term(depth));
      case 6: return d_tm.make_fp_isinf(term(depth));
      case 7: return pick(2) ? d_tm.make_fp_iszero(term(depth)) : d_tm.make_fp_issubnormal(term(depth));
      case 8: {
        const Term* a = d_modes[pick(2)];
        const Term* b = pick(2) ? d_modes[pick(2)] : rounding(d_tm, static_cast<int>(pick(4)));
        return pick(2) ? d_tm.make_equal(a, b) : d_tm.make_not(d_tm.make_equal(a, b));
      }
      default: {
        // Congruence: equal arguments, equal values.
        const Term* x = var();
        const Term* y = var();
        const Term* fx = d_tm.make_uninterpreted_function(d_funs[d_k], {x});
        const Term* fy = d_tm.make_uninterpreted_function(d_funs[d_k], {y});
        return d_tm.make_or(d_tm.make_not(d_tm.make_equal(x, y)), d_tm.make_equal(fx, fy));
      }
    }
  }

  TermManager& d_tm;
  std::mt19937_64 d_rng;
  std::vector<Fmt> d_formats;
  std::vector<std::vector<const Term*>> d_vars;
  std::vector<const zolv::Symbol*> d_funs;
  std::vector<const Term*> d_modes;
  std::size_t d_k = 0;
  bool d_plain = false;
};

}  // namespace fp_test
