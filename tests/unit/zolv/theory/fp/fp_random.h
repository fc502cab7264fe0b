// Random floating-point formulas over (3, 5), (5, 11) and (8, 24):
// arithmetic under concrete and symbolic rounding modes, comparisons,
// classifications, casts, conversions from bit-vector constants and
// patterns, equalities and disequalities of floating-point and
// rounding-mode terms, and uninterpreted functions of floating-point variables
// (so that interface equalities reach the solver). One generator serves every
// floating-point mode. Mixed formulas add bit-vector variables under the
// conversions, fp.to_sbv (guarded into its defined range) under bit-vector
// atoms.
#pragma once

#include <algorithm>
#include <map>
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
    for (unsigned long w : {6ul, 8ul})
      for (int i = 0; i < 2; ++i)
        d_bvs[w].push_back(tm.make_constant(tm.make_symbol("b" + std::to_string(w) + "_" + std::to_string(i), tm.get_bv_type(w))));
    for (std::size_t k = 0; k < d_formats.size(); ++k)
      d_patterns.push_back(tm.make_constant(tm.make_symbol("p" + std::to_string(k), tm.get_bv_type(d_formats[k].width()))));
  }

  // Without uninterpreted functions and bit-vector conversions (for the
  // interval mode, which refuses them).
  void set_plain(bool plain) { d_plain = plain; }
  void set_mixed(bool mixed) { d_mixed = mixed; }
  void set_operator_arguments(bool on) { d_operator_arguments = on; }

  // A formula of a few atoms over one format (chosen at random), small
  // formats more often.
  const Term* formula()
  {
    const std::size_t k = pick(10) < 6 ? 0 : pick(10) < 7 ? 1 : 2;
    d_k = k;
    d_guards.clear();
    const Term* f = atom(2);
    for (int i = 0, n = 1 + static_cast<int>(pick(3)); i < n; ++i) {
      const Term* g = atom(2);
      f = pick(3) ? d_tm.make_and(f, g) : d_tm.make_or(f, d_tm.make_not(g));
    }
    // Out of range fp.to_sbv is unspecified: every one used is kept in range
    // at the top, whatever the polarity of its atom.
    for (const Term* g : d_guards) f = d_tm.make_and(f, g);
    return f;
  }

 private:
  std::uint64_t pick(std::uint64_t n) { return d_rng() % n; }
  const Fmt& fmt() const { return d_formats[d_k]; }

  const Term* mode()
  {
    if (pick(3) == 0) return d_modes[pick(d_modes.size())];
    return rounding(d_tm, static_cast<int>(pick(kModes)));
  }

  const Term* constant(const Fmt& f)
  {
    std::vector<std::uint64_t> s = specials(f);
    if (pick(2)) return fp_const(d_tm, f, s[pick(s.size())]);
    return fp_const(d_tm, f, d_rng() & f.mask());
  }

  const Term* var() { return d_vars[d_k][pick(d_vars[d_k].size())]; }

  // An argument of an uninterpreted function: an operator term with
  // set_operator_arguments, kept from NaN (z3 can tell the NaN of an
  // operation from that of a variable under a function, which SMT-LIB does
  // not). Off by default, so that the suites sharing the generator keep
  // their formulas.
  const Term* argument(int depth)
  {
    if (!d_operator_arguments || depth == 0 || !pick(2)) return var();
    const Term* t = term(depth - 1);
    d_guards.push_back(d_tm.make_not(d_tm.make_fp_isnan(t)));
    return t;
  }

  // fp.to_sbv of width w, its operand bounded by +-2^k (k < w - 1) so that
  // the rounded value fits.
  const Term* to_sbv(unsigned long w, int depth)
  {
    const Fmt& f = fmt();
    const Term* x = term(depth);
    const std::uint64_t k = std::min<std::uint64_t>(w - 2, f.bias());
    const Term* hi = fp_const(d_tm, f, (f.bias() + k) << f.m);
    const Term* lo = fp_const(d_tm, f, ((f.bias() + k) << f.m) | f.sign_bit());
    d_guards.push_back(d_tm.make_and(d_tm.make_fp_le(lo, x), d_tm.make_fp_le(x, hi)));
    return d_tm.make_fp_to_bv(w, mode(), x);
  }

  const Term* bv_term(unsigned long w, int depth)
  {
    const std::vector<const Term*>& vs = d_bvs[w];
    switch (depth == 0 ? pick(2) : pick(5)) {
      case 0: return vs[pick(vs.size())];
      case 1: return d_tm.make_bv_number(qnum(d_rng() & ((std::uint64_t(1) << w) - 1)), w);
      case 2: return d_tm.make_bv_add(bv_term(w, depth - 1), bv_term(w, depth - 1));
      default: return to_sbv(w, depth - 1);
    }
  }

  const Term* term(int depth)
  {
    const Fmt& f = fmt();
    if (depth == 0 || pick(4) == 0) {
      if (pick(4) == 0) return constant(f);
      return d_vars[d_k][pick(d_vars[d_k].size())];
    }
    switch (d_plain ? pick(6) : d_mixed ? pick(11) : pick(9)) {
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
      case 8: return d_tm.make_uninterpreted_function(d_funs[d_k], {argument(depth)});
      case 9: {
        const unsigned long w = pick(2) ? 6 : 8;
        const Term* b = pick(2) ? d_bvs[w][pick(d_bvs[w].size())] : bv_term(w, depth - 1);
        return pick(2) ? d_tm.make_fp_from_sbv(f.e, f.m, mode(), b) : d_tm.make_fp_from_ubv(f.e, f.m, mode(), b);
      }
      default: return d_tm.make_fp_from_ieeebv(f.e, f.m, d_patterns[d_k]);
    }
  }

  const Term* atom(int depth)
  {
    switch (d_plain ? pick(9) : d_mixed ? pick(12) : pick(10)) {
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
        const Term* b = pick(2) ? d_modes[pick(2)] : rounding(d_tm, static_cast<int>(pick(kModes)));
        return pick(2) ? d_tm.make_equal(a, b) : d_tm.make_not(d_tm.make_equal(a, b));
      }
      case 10:
      case 11: {
        const unsigned long w = pick(2) ? 6 : 8;
        const Term* a = bv_term(w, depth);
        const Term* b = bv_term(w, depth);
        switch (pick(4)) {
          case 0: return d_tm.make_bv_ult(a, b);
          case 1: return d_tm.make_bv_sle(a, b);
          case 2: return d_tm.make_equal(a, b);
          default: return d_tm.make_not(d_tm.make_equal(a, b));
        }
      }
      default: {
        // Congruence: equal arguments, equal values.
        const Term* x = argument(depth);
        const Term* y = argument(depth);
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
  std::map<unsigned long, std::vector<const Term*>> d_bvs;
  std::vector<const Term*> d_patterns;
  std::vector<const Term*> d_guards;
  std::size_t d_k = 0;
  bool d_plain = false;
  bool d_mixed = false;
  bool d_operator_arguments = false;
};

}  // namespace fp_test
