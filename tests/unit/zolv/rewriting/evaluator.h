// An evaluator of terms under an assignment, written from the SMT-LIB
// definitions and sharing nothing with the simplifier: integers and
// rationals in GMP, bit-vectors as GMP integers below 2^w, binary32 and
// binary64 on the host FPU under fesetround, arrays as a default with
// explicit entries, uninterpreted functions as fixed pseudo-random tables.
// Recursion is fine here: the tests' terms are a few levels deep.
#pragma once

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gmpxx.h>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "zolv/terms/termmanager.h"

namespace zolv_test {

using zolv::DataType;
using zolv::Symbol;
using zolv::SymbolTag;
using zolv::Term;
using zolv::TermManager;

// Computes the value of a term under a given assignment, as a reference for checking rewrites. An
// Evaluator looks up or decodes a constant, evaluates the children of an application through its
// memo, and combines their Val results according to the symbol's tag. Arrays hold further Vals
// behind a shared pointer, so Val and ArrVal refer to each other and need these declarations.
// Equality goes through same() and array lookups through key(), so both must agree on what counts
// as one value.
struct Val;
struct ArrVal;

// A tagged value: kind says which of the other fields carry meaning, and the rest keep their
// defaults. Build values through the factories where there is one, because they establish the
// normal forms that key() relies on.
struct Val {
  enum Kind { BOOL, NUM, BV, F32, F64, RM, ARR, UNINT } kind = BOOL;
  bool b = false;
  mpq_class q;   // NUM
  mpz_class z;   // BV value, UNINT index
  unsigned long w = 0;
  std::uint64_t bits = 0;  // F32 / F64 pattern
  int rm = 0;
  // Copying a Val copies this pointer and not the array, so an ArrVal that may be shared must be
  // cloned before it is changed, as ARRAY_WRITE does.
  std::shared_ptr<ArrVal> arr;

  static Val boolean(bool v)
  {
    Val r;
    r.kind = BOOL;
    r.b = v;
    return r;
  }
  static Val number(const mpq_class& v)
  {
    Val r;
    r.kind = NUM;
    r.q = v;
    // key() prints the fraction as it is stored, so 2/4 must become 1/2 here or equal numbers
    // would get different keys.
    r.q.canonicalize();
    return r;
  }
  // Reduces the argument modulo 2^w, so callers can pass negative or overflowing results straight
  // from the integer arithmetic.
  static Val bitvec(const mpz_class& v, unsigned long w)
  {
    Val r;
    r.kind = BV;
    r.w = w;
    mpz_class m = mpz_class(1) << w;
    r.z = v % m;
    // GMP's % takes the sign of the dividend, so a negative v needs this step: -1 in four bits
    // gives -1, then 15.
    if (r.z < 0) r.z += m;
    return r;
  }
  static Val f32(float f)
  {
    Val r;
    r.kind = F32;
    std::uint32_t u;
    // Copying the bytes keeps the exact pattern, including the sign of zero, and avoids reading a
    // float through an integer pointer.
    std::memcpy(&u, &f, 4);
    r.bits = u;
    return r;
  }
  static Val f64(double d)
  {
    Val r;
    r.kind = F64;
    std::memcpy(&r.bits, &d, 8);
    return r;
  }
  float as_f32() const
  {
    std::uint32_t u = static_cast<std::uint32_t>(bits);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
  }
  double as_f64() const
  {
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
  }
  bool is_nan() const { return kind == F32 ? std::isnan(as_f32()) : std::isnan(as_f64()); }
  // A key that is the same exactly for equal values (all NaNs one value).
  std::string key() const;
};

// A total function given by a default and exceptions. Entries are keyed by the index's key(), so a
// second write at an equal index replaces the first, and iteration order does not depend on the
// order of writes. The domain is zero until ARRAY_CONST sets it for a bit-vector index type, for
// instance to 2 for one-bit indices.
struct ArrVal {
  Val def;
  std::map<std::string, std::pair<Val, Val>> entries;  // index key -> (index, value)
  // The number of index values, 0 for an infinite index type.
  mpz_class domain;
};

// Declared early because key() calls same() to drop default entries, and same() calls key() for
// values that are not arrays.
inline bool same(const Val& a, const Val& b);

// The prefix keeps kinds apart, and bit-vectors add their width, so 5 in four bits is "b5_4" and
// the number 5 is "q5". Floats are told apart by pattern, which separates +0 from -0, while NaNs
// share one key whatever their payload.
inline std::string Val::key() const
{
  switch (kind) {
    case BOOL: return b ? "T" : "F";
    case NUM: return "q" + q.get_str();
    case BV: return "b" + z.get_str() + "_" + std::to_string(w);
    case F32:
    case F64: return is_nan() ? "nan" : "f" + std::to_string(bits);
    case RM: return "rm" + std::to_string(rm);
    case UNINT: return "u" + z.get_str();
    case ARR: {
      // Canonical: entries equal to the default dropped.
      std::string s = "[" + arr->def.key();
      for (auto& [k, iv] : arr->entries)
        if (!same(iv.second, arr->def)) s += "," + k + ":" + iv.second.key();
      return s + "]";
    }
  }
  return "";
}

inline bool same(const Val& a, const Val& b)
{
  if (a.kind != Val::ARR) return a.key() == b.key();
  // Extensional: every explicit index agrees, and so do the defaults unless
  // the explicit indices cover a finite index type.
  std::map<std::string, bool> keys;
  // Collects the indices written on either side, since an index missing on one side still has to
  // be compared against that side's default.
  for (auto& e : a.arr->entries) keys[e.first] = true;
  for (auto& e : b.arr->entries) keys[e.first] = true;
  auto get = [](const ArrVal& x, const std::string& k) {
    auto it = x.entries.find(k);
    return it == x.entries.end() ? x.def : it->second.second;
  };
  for (auto& [k, unused] : keys)
    if (!same(get(*a.arr, k), get(*b.arr, k))) return false;
  // Once the written indices number as many as the index type has, no index is left to show a
  // default. With one-bit indices, writes at 0 and 1 make the defaults irrelevant; with just one
  // of them written, the defaults must agree.
  if (a.arr->domain != 0 && mpz_class(static_cast<unsigned long>(keys.size())) >= a.arr->domain) return true;
  return same(a.arr->def, b.arr->def);
}

// Raised for the cases SMT-LIB leaves open; the sample is skipped.
struct Undefined : std::runtime_error {
  // Kept apart from the std::logic_error thrown elsewhere here, which reports a term this
  // evaluator cannot handle and should not be swallowed as a skipped sample.
  Undefined() : std::runtime_error("undefined") {}
};

// Evaluates terms under one assignment and one seed. To compare a term with its rewritten form,
// use the same assignment and seed for both, as the seed determines the tables of the
// uninterpreted functions. The manager and the assignment are held by reference: they must outlive
// the evaluator, and the assignment must not change once values are memoized.
class Evaluator {
 public:
  Evaluator(const TermManager& m, const std::map<const Symbol*, Val>& assignment, std::uint64_t seed)
      : m(m), env(assignment), seed(seed)
  {
  }

  // The children are evaluated through this operator too, so a shared subterm is computed once. If
  // eval throws, nothing is stored for t.
  Val operator()(const Term* t)
  {
    auto it = memo.find(t);
    if (it != memo.end()) return it->second;
    Val v = eval(t);
    memo[t] = v;
    return v;
  }

 private:
  const TermManager& m;
  const std::map<const Symbol*, Val>& env;
  std::uint64_t seed;
  std::unordered_map<const Term*, Val> memo;

  static mpz_class pow2(unsigned long w) { return mpz_class(1) << w; }
  // Needs a width of at least 1, as w - 1 would wrap around at zero.
  static bool msb(const Val& v) { return mpz_tstbit(v.z.get_mpz_t(), v.w - 1); }
  static Val bvneg(const Val& v) { return Val::bitvec(-v.z, v.w); }
  static Val udiv(const Val& a, const Val& b)
  {
    // Division by zero yields all ones, 15 in four bits, and the remainder below yields the
    // dividend. The signed operators inherit both results through their magnitudes.
    if (b.z == 0) return Val::bitvec(pow2(a.w) - 1, a.w);
    return Val::bitvec(a.z / b.z, a.w);
  }
  static Val urem(const Val& a, const Val& b)
  {
    if (b.z == 0) return a;
    return Val::bitvec(a.z % b.z, a.w);
  }
  // Reads the pattern as two's complement: 13 in four bits has its top bit set and gives 13 - 16 =
  // -3.
  static mpz_class signed_of(const Val& v) { return msb(v) ? v.z - pow2(v.w) : v.z; }

  // Hashes the string byte by byte, starting from the seed. The cast to unsigned char keeps the
  // result independent of whether char is signed. The last shift folds high bits into the low
  // ones, on which the small remainders taken by the caller depend.
  std::uint64_t mix(const std::string& s) const
  {
    std::uint64_t h = seed * 0x9E3779B97F4A7C15ull + 1;
    for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    return h ^ (h >> 29);
  }

  Val eval(const Term* t);
  Val fp_arith(SymbolTag::tag tag, const Val& rm, const Val& a, const Val& b) const;
};

// Runs f with the host rounding mode of an SMT-LIB mode (0 nearest even,
// 1 toward zero, 2 up, 3 down) and restores nearest afterwards.
template <class F>
auto with_mode(int rm, F f)
{
  // The order must match the numbering that eval gives the rounding mode constants, and rm must
  // lie in 0 to 3, as it indexes the table unchecked.
  static const int modes[4] = {FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD};
  std::fesetround(modes[rm]);
  // The result is computed and stored before the mode is reset, so f must do all its rounding
  // inside the call and return a finished value.
  auto r = f();
  std::fesetround(FE_TONEAREST);
  return r;
}

// The format is taken from a alone, so b must have the same one. Tags other than the first three
// fall to division, which suits the four tags eval passes.
inline Val Evaluator::fp_arith(SymbolTag::tag tag, const Val& rm, const Val& a, const Val& b) const
{
  if (a.kind == Val::F32) {
    // The volatile operands and result keep the compiler from folding the operation or moving it
    // outside the call, where another rounding mode would hold. Storing to a volatile float also
    // rounds to single precision.
    volatile float x = a.as_f32(), y = b.as_f32();
    return Val::f32(with_mode(rm.rm, [&]() -> float {
      volatile float r;
      switch (tag) {
        case SymbolTag::FP_ADD: r = x + y; break;
        case SymbolTag::FP_SUB: r = x - y; break;
        case SymbolTag::FP_MUL: r = x * y; break;
        default: r = x / y; break;
      }
      return r;
    }));
  }
  volatile double x = a.as_f64(), y = b.as_f64();
  return Val::f64(with_mode(rm.rm, [&]() -> double {
    volatile double r;
    switch (tag) {
      case SymbolTag::FP_ADD: r = x + y; break;
      case SymbolTag::FP_SUB: r = x - y; break;
      case SymbolTag::FP_MUL: r = x * y; break;
      default: r = x / y; break;
    }
    return r;
  }));
}

// Constants are settled first: the assignment, then the truth values, the rounding modes and the
// literals. Everything with arguments is dispatched on its tag.
inline Val Evaluator::eval(const Term* t)
{
  const Symbol* s = t->symbol;
  zolv::QNumber qv;
  if (s->arity == 0) {
    auto it = env.find(s);
    if (it != env.end()) return it->second;
    if (t == m.make_true()) return Val::boolean(true);
    if (t == m.make_false()) return Val::boolean(false);
    // The position in this list becomes Val::rm, and with_mode uses it as an index, so the two
    // orders must change together.
    for (int k = 0; k < 4; ++k) {
      const Symbol* r[4] = {m.get_fprounding_even(), m.get_fprounding_zero(), m.get_fprounding_plus_inf(),
                            m.get_fprounding_minus_inf()};
      if (s == r[k]) {
        Val v;
        v.kind = Val::RM;
        v.rm = k;
        return v;
      }
    }
    // Literals of several types pass this test, and the type of the symbol decides how the number
    // is read. A floating-point literal carries its bit pattern as an integer, so it is stored as
    // bits and not converted.
    if (m.is_number(s, &qv)) {
      const DataType* T = s->type;
      unsigned long w, e, sg;
      mpq_class q = qv.to_mpq();
      if (m.is_bv_type(T, &w)) return Val::bitvec(q.get_num(), w);
      if (m.is_fp_type(T, &e, &sg)) {
        Val v;
        v.kind = e == 8 ? Val::F32 : Val::F64;
        v.bits = mpz_class(q.get_num()).get_ui();
        // Exponent widths other than 8 and 11 were labelled F64 just above; this check stops them
        // before that value is used.
        if (e != 8 && e != 11) throw std::logic_error("only binary32 and binary64 are evaluated here");
        return v;
      }
      return Val::number(q);
    }
    throw std::logic_error("unassigned constant " + std::string(s->name));
  }
  auto arg = [&](int i) { return (*this)(t->get_child(i)); };
  unsigned long w, a1, a2, a3, e, sg;
  const DataType* dt;
  switch (m.get_tag(s)) {
    case SymbolTag::NOT: return Val::boolean(!arg(0).b);
    // The second operand is skipped when the first decides, here and in OR, so an Undefined inside
    // it does not surface. ITE likewise evaluates just the chosen branch.
    case SymbolTag::AND: return Val::boolean(arg(0).b && arg(1).b);
    case SymbolTag::OR: return Val::boolean(arg(0).b || arg(1).b);
    case SymbolTag::IFF: return Val::boolean(arg(0).b == arg(1).b);
    case SymbolTag::ITE: return arg(0).b ? arg(1) : arg(2);
    // This is identity of values: NaN equals NaN and +0 differs from -0. FP_EQ further down
    // follows the host comparison, where both answers are reversed.
    case SymbolTag::EQ: return Val::boolean(same(arg(0), arg(1)));
    case SymbolTag::PLUS: return Val::number(arg(0).q + arg(1).q);
    case SymbolTag::TIMES: return Val::number(arg(0).q * arg(1).q);
    case SymbolTag::LEQ: return Val::boolean(arg(0).q <= arg(1).q);
    case SymbolTag::FLOOR: {
      mpq_class q = arg(0).q;
      mpz_class f;
      // Rounds toward minus infinity, as floor requires: -7/2 gives -4, where truncation would
      // give -3.
      mpz_fdiv_q(f.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
      return Val::number(mpq_class(f));
    }
    case SymbolTag::INT_MOD_CONGR: {
      m.is_int_modular_congruence(s, &qv);
      mpz_class k = qv.to_mpq().get_num();
      mpq_class d = arg(0).q - arg(1).q;
      mpz_class r;
      // The sides are congruent when their difference leaves no remainder: 3 and 10 modulo 7 give
      // -7, hence remainder 0. The modulus comes from the symbol, not from an argument.
      mpz_fdiv_r(r.get_mpz_t(), d.get_num_mpz_t(), k.get_mpz_t());
      return Val::boolean(r == 0);
    }
    case SymbolTag::INT_FROM_UBV: return Val::number(mpq_class(arg(0).z));
    case SymbolTag::INT_FROM_SBV: return Val::number(mpq_class(signed_of(arg(0))));
    case SymbolTag::INT_TO_BV: {
      m.is_int_to_bv(s, &w);
      // Reduction happens in bitvec, so -1 becomes 15 in four bits.
      return Val::bitvec(arg(0).q.get_num(), w);
    }
    case SymbolTag::BV_NOT: {
      Val a = arg(0);
      // Subtracting from 2^w - 1 flips the w bits: 10 in four bits gives 15 - 10 = 5.
      return Val::bitvec(pow2(a.w) - 1 - a.z, a.w);
    }
    case SymbolTag::BV_NEG: return bvneg(arg(0));
    case SymbolTag::BV_AND: return Val::bitvec(arg(0).z & arg(1).z, arg(0).w);
    case SymbolTag::BV_OR: return Val::bitvec(arg(0).z | arg(1).z, arg(0).w);
    case SymbolTag::BV_XOR: return Val::bitvec(arg(0).z ^ arg(1).z, arg(0).w);
    case SymbolTag::BV_ADD: return Val::bitvec(arg(0).z + arg(1).z, arg(0).w);
    case SymbolTag::BV_SUB: return Val::bitvec(arg(0).z - arg(1).z, arg(0).w);
    case SymbolTag::BV_MUL: return Val::bitvec(arg(0).z * arg(1).z, arg(0).w);
    case SymbolTag::BV_ULT: return Val::boolean(arg(0).z < arg(1).z);
    case SymbolTag::BV_ULE: return Val::boolean(arg(0).z <= arg(1).z);
    case SymbolTag::BV_SLT: return Val::boolean(signed_of(arg(0)) < signed_of(arg(1)));
    case SymbolTag::BV_SLE: return Val::boolean(signed_of(arg(0)) <= signed_of(arg(1)));
    case SymbolTag::BV_COMP: return Val::bitvec(arg(0).z == arg(1).z ? 1 : 0, 1);
    case SymbolTag::BV_UDIV: return udiv(arg(0), arg(1));
    case SymbolTag::BV_UREM: return urem(arg(0), arg(1));
    // Divides the magnitudes and negates the quotient if the signs differ. In four bits -7 by 2 is
    // 9 by 2: 9 negates to 7, 7 / 2 is 3, and 3 negates to 13.
    case SymbolTag::BV_SDIV: {
      Val a = arg(0), b = arg(1);
      bool sa = msb(a), sb = msb(b);
      if (!sa && !sb) return udiv(a, b);
      if (sa && !sb) return bvneg(udiv(bvneg(a), b));
      if (!sa && sb) return bvneg(udiv(a, bvneg(b)));
      return udiv(bvneg(a), bvneg(b));
    }
    // The remainder's sign follows the dividend, so the sign of b affects just the magnitude used:
    // -7 by 2 leaves 1, negated to 15, while 7 by -2 leaves 1.
    case SymbolTag::BV_SREM: {
      Val a = arg(0), b = arg(1);
      bool sa = msb(a), sb = msb(b);
      if (!sa && !sb) return urem(a, b);
      if (sa && !sb) return bvneg(urem(bvneg(a), b));
      if (!sa && sb) return urem(a, bvneg(b));
      return bvneg(urem(bvneg(a), bvneg(b)));
    }
    case SymbolTag::BV_LSHL: {
      Val a = arg(0), b = arg(1);
      // Compared as big integers before get_ui, which would truncate a large amount. The check
      // also spares a huge shift whose bits would all be cut off again.
      if (b.z >= a.w) return Val::bitvec(0, a.w);
      return Val::bitvec(a.z << b.z.get_ui(), a.w);
    }
    case SymbolTag::BV_LSHR: {
      Val a = arg(0), b = arg(1);
      if (b.z >= a.w) return Val::bitvec(0, a.w);
      return Val::bitvec(a.z >> b.z.get_ui(), a.w);
    }
    case SymbolTag::BV_ASHR: {
      Val a = arg(0), b = arg(1);
      mpz_class sv = signed_of(a), r;
      // Shifting by the width already leaves nothing but copies of the sign, so larger amounts are
      // clamped to it. The flooring shift then takes -8 by 4 to -1, which is 15 in four bits.
      unsigned long n = b.z >= a.w ? a.w : b.z.get_ui();
      mpz_fdiv_q_2exp(r.get_mpz_t(), sv.get_mpz_t(), n);
      return Val::bitvec(r, a.w);
    }
    case SymbolTag::BV_ROL:
    case SymbolTag::BV_ROR: {
      Val a = arg(0);
      unsigned long n;
      if (m.get_tag(s) == SymbolTag::BV_ROL)
        m.is_bv_rotate_left(s, &n, &w);
      else
        m.is_bv_rotate_right(s, &n, &w);
      Val r = a;
      // Rotates one place at a time, after reducing the amount by the width. For a left step the
      // top bit is read from the old r and bitvec drops the bit shifted out: 9 in four bits gives
      // 18 | 1 = 19, then 3.
      for (unsigned long k = 0; k < n % w; ++k) {
        if (m.get_tag(s) == SymbolTag::BV_ROL)
          r = Val::bitvec((r.z << 1) | (msb(r) ? 1 : 0), w);
        else
          r = Val::bitvec((r.z >> 1) | (mpz_tstbit(r.z.get_mpz_t(), 0) ? pow2(w - 1) : mpz_class(0)), w);
      }
      return r;
    }
    case SymbolTag::BV_ZEXT:
      m.is_bv_zero_extend(s, &a1, &w);
      return Val::bitvec(arg(0).z, w + a1);
    case SymbolTag::BV_SEXT:
      m.is_bv_sign_extend(s, &a1, &w);
      // Taking the signed value and reducing it to the larger width fills the new bits with the
      // sign: 8 in four bits is -8, which is 248 in eight.
      return Val::bitvec(signed_of(arg(0)), w + a1);
    case SymbolTag::BV_EXTRACT:
      m.is_bv_extract(s, &a1, &a2, &a3);
      // a1 is the high bit and a2 the low one. Bits 7 to 4 of 0xA5 give 0xA5 >> 4 = 10 at width 4,
      // and bitvec cuts off what lies above the high bit.
      return Val::bitvec(arg(0).z >> a2, a1 - a2 + 1);
    case SymbolTag::BV_CONCAT: {
      Val a = arg(0), b = arg(1);
      return Val::bitvec((a.z << b.w) | b.z, a.w + b.w);
    }
    case SymbolTag::ARRAY_READ: {
      Val a = arg(0), i = arg(1);
      auto it = a.arr->entries.find(i.key());
      return it == a.arr->entries.end() ? a.arr->def : it->second.second;
    }
    case SymbolTag::ARRAY_WRITE: {
      Val a = arg(0), i = arg(1), v = arg(2);
      Val r = a;
      // Clones the entries first, because the memo and other values may still point to the old
      // array.
      r.arr = std::make_shared<ArrVal>(*a.arr);
      r.arr->entries[i.key()] = {i, v};
      return r;
    }
    case SymbolTag::ARRAY_CONST: {
      const DataType *I, *E;
      m.is_array_const(s, &I, &E);
      Val r;
      r.kind = Val::ARR;
      r.arr = std::make_shared<ArrVal>();
      r.arr->def = arg(0);
      // For other index types the domain stays 0, which same() takes as infinite and so compares
      // the defaults.
      if (m.is_bv_type(I, &w)) r.arr->domain = pow2(w);
      return r;
    }
    case SymbolTag::FP_EQ: {
      Val a = arg(0), b = arg(1);
      return Val::boolean(a.kind == Val::F32 ? a.as_f32() == b.as_f32() : a.as_f64() == b.as_f64());
    }
    case SymbolTag::FP_LT: {
      Val a = arg(0), b = arg(1);
      return Val::boolean(a.kind == Val::F32 ? a.as_f32() < b.as_f32() : a.as_f64() < b.as_f64());
    }
    case SymbolTag::FP_LE: {
      Val a = arg(0), b = arg(1);
      return Val::boolean(a.kind == Val::F32 ? a.as_f32() <= b.as_f32() : a.as_f64() <= b.as_f64());
    }
    case SymbolTag::FP_NEG: {
      Val a = arg(0);
      // NaN is returned as it is; for other values negation flips the sign bit, which also turns
      // +0 into -0.
      if (a.is_nan()) return a;
      a.bits ^= a.kind == Val::F32 ? 0x80000000ull : 0x8000000000000000ull;
      return a;
    }
    case SymbolTag::FP_ADD:
    case SymbolTag::FP_SUB:
    case SymbolTag::FP_MUL:
    case SymbolTag::FP_DIV: return fp_arith(m.get_tag(s), arg(0), arg(1), arg(2));
    case SymbolTag::FP_ISNAN: return Val::boolean(arg(0).is_nan());
    case SymbolTag::FP_ISINF: {
      Val a = arg(0);
      return Val::boolean(a.kind == Val::F32 ? std::isinf(a.as_f32()) : std::isinf(a.as_f64()));
    }
    case SymbolTag::FP_ISZERO: {
      Val a = arg(0);
      return Val::boolean(a.kind == Val::F32 ? a.as_f32() == 0 : a.as_f64() == 0);
    }
    case SymbolTag::FP_ISSUBNORMAL: {
      Val a = arg(0);
      // Classified in its own format, since a subnormal binary32 value would become a normal
      // number if widened to double.
      int c = a.kind == Val::F32 ? std::fpclassify(a.as_f32()) : std::fpclassify(a.as_f64());
      return Val::boolean(c == FP_SUBNORMAL);
    }
    // Narrowing to binary32 rounds and therefore needs the given mode. Widening is exact, so the
    // mode is ignored, and a cast to the same format returns the operand.
    case SymbolTag::FP_CAST: {
      Val rm = arg(0), a = arg(1);
      m.is_fp_cast(s, &a1, &a2, &e, &sg);
      if (a.kind == Val::F64 && e == 8) {
        volatile double d = a.as_f64();
        return Val::f32(with_mode(rm.rm, [&]() -> float { volatile float f = static_cast<float>(d); return f; }));
      }
      if (a.kind == Val::F32 && e == 11) return Val::f64(static_cast<double>(a.as_f32()));
      return a;
    }
    case SymbolTag::FP_FROM_SBV:
    case SymbolTag::FP_FROM_UBV: {
      Val rm = arg(0), a = arg(1);
      bool is_signed = m.get_tag(s) == SymbolTag::FP_FROM_SBV;
      if (is_signed)
        m.is_fp_from_sbv(s, &w, &e, &sg);
      else
        m.is_fp_from_ubv(s, &w, &e, &sg);
      // The limit keeps the integer within long long and makes the conversion to double exact. The
      // conversion to float can still round, so it runs under the given mode.
      if (w > 32) throw std::logic_error("conversion from a wide bit-vector");
      volatile long long n = is_signed ? signed_of(a).get_si() : static_cast<long long>(a.z.get_ui());
      if (e == 8) return Val::f32(with_mode(rm.rm, [&]() -> float { volatile float f = static_cast<float>(n); return f; }));
      return Val::f64(static_cast<double>(n));
    }
    case SymbolTag::FP_TO_BV: {
      Val rm = arg(0), a = arg(1);
      m.is_fp_to_bv(s, &e, &sg, &w);
      double d = a.kind == Val::F32 ? static_cast<double>(a.as_f32()) : a.as_f64();
      if (std::isnan(d) || std::isinf(d)) throw Undefined();
      volatile double x = d;
      // nearbyint follows the current rounding mode: 2.5 gives 2 in mode 0 and 3 in mode 2.
      // Widening a binary32 operand beforehand is exact, so there is a single rounding.
      double r = with_mode(rm.rm, [&]() -> double { volatile double y = std::nearbyint(x); return y; });
      mpz_class n(r);
      // The bound is checked after rounding. In four bits 15.5 rounded up gives 16 and is
      // rejected, while -1 passes and wraps to 15.
      if (abs(n) >= pow2(w)) throw Undefined();
      return Val::bitvec(n, w);
    }
    case SymbolTag::FP_AS_IEEEBV: {
      Val a = arg(0);
      // NaN has many patterns, so no single bit-vector can be given for it.
      if (a.is_nan()) throw Undefined();
      return Val::bitvec(mpz_class(std::to_string(a.bits)), a.kind == Val::F32 ? 32 : 64);
    }
    case SymbolTag::FP_FROM_IEEEBV: {
      Val a = arg(0);
      m.is_fp_from_ieeebv(s, &e, &sg);
      Val r;
      r.kind = e == 8 ? Val::F32 : Val::F64;
      r.bits = std::stoull(a.z.get_str());
      return r;
    }
    case SymbolTag::UNKNOWN: {
      // An uninterpreted function: a fixed pseudo-random table.
      std::string k = s->name;
      // The table entry is found by hashing the name and the argument keys, so equal arguments
      // give equal results, as a function must. The separator keeps neighbouring keys from running
      // together.
      for (std::uint64_t i = 0; i < s->arity; ++i) k += "|" + arg(static_cast<int>(i)).key();
      std::uint64_t h = mix(k);
      dt = s->get_output_type();
      // Integers fall in -5 to 5, and values of an uninterpreted type below are one of three
      // elements. Such small ranges let different arguments often give equal results, so
      // equalities between applications come out both ways.
      if (dt == m.get_int_type()) return Val::number(mpq_class(static_cast<long>(h % 11) - 5));
      if (dt == m.get_bool_type()) return Val::boolean(h & 1);
      if (m.is_bv_type(dt, &w)) return Val::bitvec(mpz_class(std::to_string(h)), w);
      Val u;
      u.kind = Val::UNINT;
      u.z = static_cast<unsigned long>(h % 3);
      return u;
    }
    default: break;
  }
  // Reached for tags without a case above, so a new operator fails loudly here instead of getting
  // an arbitrary value.
  throw std::logic_error("no evaluation for " + std::string(s->name));
}

}  // namespace zolv_test
