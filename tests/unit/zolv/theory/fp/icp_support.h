// Shared pieces of the interval tests: a term manager fixture with
// floating-point variables, IEEE values from patterns, and the packed order
// written as SMT-LIB over fp.to_ieee_bv for z3.
#pragma once

#include <cstdint>
#include <string>

#include "unit/zolv/theory/fp/fp_cases.h"
#include "zolv/theory/fp/fpintervaldomain.h"
#include "zolv/utils/ieeefloat.h"

namespace fp_test {

using zolv::IEEEFloat;

inline IEEEFloat::format ifmt(const Fmt& f) { return IEEEFloat::format{f.e, f.m}; }

inline IEEEFloat val(const Fmt& f, std::uint64_t bits) { return IEEEFloat::from_bits(qnum(canonical(f, bits)), ifmt(f)); }

inline std::uint64_t bits_of(const IEEEFloat& v) { return u64(v.get_bits()); }

inline const zolv::Term* fp_var(TermManager& tm, const Fmt& f, const std::string& name)
{
  return tm.make_constant(tm.make_symbol(name, tm.get_fp_type(f.e, f.m)));
}

// An unsigned key in the packed order for non-NaN patterns: negative
// patterns complemented, positive ones with the sign bit set.
inline std::uint64_t packed_key(const Fmt& f, std::uint64_t v)
{
  return (v & f.sign_bit()) ? (~v & f.mask()) : (v | f.sign_bit());
}

inline std::string smt_key(const Fmt& f, const std::string& t)
{
  const std::string bv = "(fp.to_ieee_bv " + t + ")";
  const std::string k = std::to_string(f.e + f.m);
  return "(ite (= ((_ extract " + k + " " + k + ") " + bv + ") #b1) (bvnot " + bv + ") (bvor " + bv + " " +
         bin(f.sign_bit(), f.width()) + "))";
}

// t lies below v in the packed order.
inline std::string smt_below(const Fmt& f, const std::string& t, std::uint64_t v)
{
  if (f.is_nan(v)) return "false";
  return "(or (fp.isNaN " + t + ") (and (not (fp.isNaN " + t + ")) (bvult " + smt_key(f, t) + " " +
         bin(packed_key(f, v), f.width()) + ")))";
}

// t lies above v in the packed order.
inline std::string smt_above(const Fmt& f, const std::string& t, std::uint64_t v)
{
  if (f.is_nan(v)) return "(not (fp.isNaN " + t + "))";
  return "(and (not (fp.isNaN " + t + ")) (bvugt " + smt_key(f, t) + " " + bin(packed_key(f, v), f.width()) + "))";
}

inline std::string smt_within(const Fmt& f, const std::string& t, std::uint64_t lo, std::uint64_t hi)
{
  return "(and (not " + smt_below(f, t, lo) + ") (not " + smt_above(f, t, hi) + "))";
}

}  // namespace fp_test
