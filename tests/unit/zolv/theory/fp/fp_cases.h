// Floating-point operations on constant operands, built alike in any term
// manager and printed as SMT-LIB for z3; values are IEEE bit patterns.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "zolv/terms/termmanager.h"
#include "zolv/theory/theorysolver.h"
#include "zolv/utils/bvnumber.h"
#include "zolv/utils/ieeefloat.h"

namespace fp_test {

using zolv::QNumber;
using zolv::Term;
using zolv::TermManager;

// Exponent width and fraction width (without the hidden bit).
struct Fmt {
  unsigned long e, m;
  unsigned long width() const { return 1 + e + m; }
  std::uint64_t sign_bit() const { return std::uint64_t(1) << (e + m); }
  std::uint64_t exp_ones() const { return ((std::uint64_t(1) << e) - 1) << m; }
  std::uint64_t frac_ones() const { return (std::uint64_t(1) << m) - 1; }
  std::uint64_t bias() const { return (std::uint64_t(1) << (e - 1)) - 1; }
  std::uint64_t nan() const { return sign_bit() | exp_ones() | 1; }
  bool is_nan(std::uint64_t v) const { return (v & exp_ones()) == exp_ones() && (v & frac_ones()) != 0; }
  std::uint64_t mask() const { return m + e + 1 == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << width()) - 1; }
  bool operator==(const Fmt&) const = default;
};

// Every value of the (2, 2) format once: the canonical NaN and the rest.
inline std::vector<zolv::IEEEFloat> tiny_values()
{
  std::vector<zolv::IEEEFloat> v{zolv::IEEEFloat::nan({2, 2})};
  for (unsigned b = 0; b < 32; ++b)
    if ((b & 0xc) != 0xc || (b & 3) == 0) v.push_back(zolv::IEEEFloat::from_bits(QNumber(b), {2, 2}));
  return v;
}

// The formats of the checks, those outside the usual bounds included.
inline const std::vector<Fmt>& formats()
{
  static const std::vector<Fmt> f{{3, 2}, {3, 4}, {4, 2}, {5, 10}, {8, 23}, {11, 52}};
  return f;
}

enum class Op { NEG, ADD, SUB, MUL, DIV, LT, LE, FEQ, EQ, ISNAN, ISINF, ISZERO, ISSUB, CAST, FROM_SBV, FROM_UBV, FROM_IEEE };

// The rounding modes by code: RNE, RTZ, RTP, RTN, RNA.
constexpr int kModes = 5;

inline bool is_rounded(Op op) { return op == Op::ADD || op == Op::SUB || op == Op::MUL || op == Op::DIV; }
inline bool is_predicate(Op op) { return op >= Op::LT && op <= Op::ISSUB; }

struct Case {
  Op op;
  int rm;  // 0..kModes-1
  Fmt f;
  std::uint64_t a, b;
  Fmt to;           // result format of conversions
  unsigned long w;  // bit-vector width of FROM_SBV, FROM_UBV
};

// Any bit pattern, its NaNs replaced by the one canonical NaN.
inline std::uint64_t canonical(const Fmt& f, std::uint64_t v)
{
  v &= f.mask();
  return f.is_nan(v) ? f.nan() : v;
}

// Signed zeros, infinities, NaN, the extreme subnormals and normals, 1
// and its neighbours.
inline std::vector<std::uint64_t> specials(const Fmt& f)
{
  std::vector<std::uint64_t> pos{0,
                                 f.exp_ones(),
                                 1,
                                 f.frac_ones(),
                                 std::uint64_t(1) << f.m,
                                 ((f.exp_ones() >> f.m) - 1) << f.m | f.frac_ones(),
                                 f.bias() << f.m,
                                 f.bias() << f.m | 1,
                                 ((f.bias() - 1) << f.m) | f.frac_ones()};
  std::vector<std::uint64_t> all{f.nan()};
  for (std::uint64_t v : pos) {
    all.push_back(v);
    all.push_back(v | f.sign_bit());
  }
  return all;
}

inline QNumber qnum(std::uint64_t v)
{
  QNumber q;
  for (int i = 0; i < 64; ++i)
    if ((v >> i) & 1) zolv::BVNumber::set_bit(q, static_cast<std::size_t>(i), true);
  return q;
}

inline std::uint64_t u64(const QNumber& q)
{
  std::uint64_t r = 0;
  for (int i = 0; i < 64; ++i)
    if (zolv::BVNumber::test_bit(q, static_cast<std::size_t>(i))) r |= std::uint64_t(1) << i;
  return r;
}

inline const Term* rounding(TermManager& tm, int rm)
{
  switch (rm) {
    case 0: return tm.make_fprounding_even();
    case 1: return tm.make_fprounding_zero();
    case 2: return tm.make_fprounding_plus_inf();
    case 3: return tm.make_fprounding_minus_inf();
    default: return tm.make_fprounding_away();
  }
}

inline const Term* fp_const(TermManager& tm, const Fmt& f, std::uint64_t v)
{
  return tm.make_fp_bits_number(qnum(canonical(f, v)), f.e, f.m);
}

// The case as a term of tm, operands given by make (constants by default).
inline const Term* build(TermManager& tm, const Case& c, const Term* x, const Term* y, const Term* r)
{
  switch (c.op) {
    case Op::NEG: return tm.make_fp_neg(x);
    case Op::ADD: return tm.make_fp_add(r, x, y);
    case Op::SUB: return tm.make_fp_sub(r, x, y);
    case Op::MUL: return tm.make_fp_mul(r, x, y);
    case Op::DIV: return tm.make_fp_div(r, x, y);
    case Op::LT: return tm.make_fp_lt(x, y);
    case Op::LE: return tm.make_fp_le(x, y);
    case Op::FEQ: return tm.make_fp_equal(x, y);
    case Op::EQ: return tm.make_equal(x, y);
    case Op::ISNAN: return tm.make_fp_isnan(x);
    case Op::ISINF: return tm.make_fp_isinf(x);
    case Op::ISZERO: return tm.make_fp_iszero(x);
    case Op::ISSUB: return tm.make_fp_issubnormal(x);
    case Op::CAST: return tm.make_fp_cast(c.to.e, c.to.m, r, x);
    case Op::FROM_SBV: return tm.make_fp_from_sbv(c.to.e, c.to.m, r, x);
    case Op::FROM_UBV: return tm.make_fp_from_ubv(c.to.e, c.to.m, r, x);
    case Op::FROM_IEEE: return tm.make_fp_from_ieeebv(c.f.e, c.f.m, x);
  }
  return nullptr;
}

inline bool bv_operand(Op op) { return op == Op::FROM_SBV || op == Op::FROM_UBV || op == Op::FROM_IEEE; }

inline const Term* build_const(TermManager& tm, const Case& c)
{
  const Term* x = nullptr;
  if (c.op == Op::FROM_SBV || c.op == Op::FROM_UBV)
    x = tm.make_bv_number(qnum(c.a), c.w);
  else if (c.op == Op::FROM_IEEE)
    x = tm.make_bv_number(qnum(c.a & c.f.mask()), c.f.width());
  else
    x = fp_const(tm, c.f, c.a);
  const Term* y = fp_const(tm, c.f, c.b);
  return build(tm, c, x, y, rounding(tm, c.rm));
}

// The result format of a case that yields a floating-point value.
inline Fmt result_format(const Case& c)
{
  return c.op == Op::CAST || c.op == Op::FROM_SBV || c.op == Op::FROM_UBV ? c.to : c.f;
}

inline std::string bin(std::uint64_t v, unsigned long w)
{
  std::string s = "#b";
  for (unsigned long i = w; i-- > 0;) s += ((v >> i) & 1) ? '1' : '0';
  return s;
}

inline std::string smt_sort(const Fmt& f)
{
  return "(_ FloatingPoint " + std::to_string(f.e) + " " + std::to_string(f.m + 1) + ")";
}

inline std::string smt_fp(const Fmt& f, std::uint64_t v)
{
  v = canonical(f, v);
  if (f.is_nan(v)) return "(_ NaN " + std::to_string(f.e) + " " + std::to_string(f.m + 1) + ")";
  return "(fp " + bin(v >> (f.e + f.m), 1) + " " + bin((v >> f.m) & ((std::uint64_t(1) << f.e) - 1), f.e) + " " +
         bin(v & f.frac_ones(), f.m) + ")";
}

inline std::string smt_case(const Case& c)
{
  static const char* modes[kModes] = {"RNE", "RTZ", "RTP", "RTN", "RNA"};
  const std::string rm = modes[c.rm];
  const std::string x = smt_fp(c.f, c.a), y = smt_fp(c.f, c.b);
  const std::string to = std::to_string(c.to.e) + " " + std::to_string(c.to.m + 1);
  switch (c.op) {
    case Op::NEG: return "(fp.neg " + x + ")";
    case Op::ADD: return "(fp.add " + rm + " " + x + " " + y + ")";
    case Op::SUB: return "(fp.sub " + rm + " " + x + " " + y + ")";
    case Op::MUL: return "(fp.mul " + rm + " " + x + " " + y + ")";
    case Op::DIV: return "(fp.div " + rm + " " + x + " " + y + ")";
    case Op::LT: return "(fp.lt " + x + " " + y + ")";
    case Op::LE: return "(fp.leq " + x + " " + y + ")";
    case Op::FEQ: return "(fp.eq " + x + " " + y + ")";
    case Op::EQ: return "(= " + x + " " + y + ")";
    case Op::ISNAN: return "(fp.isNaN " + x + ")";
    case Op::ISINF: return "(fp.isInfinite " + x + ")";
    case Op::ISZERO: return "(fp.isZero " + x + ")";
    case Op::ISSUB: return "(fp.isSubnormal " + x + ")";
    case Op::CAST: return "((_ to_fp " + to + ") " + rm + " " + x + ")";
    case Op::FROM_SBV: return "((_ to_fp " + to + ") " + rm + " " + bin(c.a, c.w) + ")";
    case Op::FROM_UBV: return "((_ to_fp_unsigned " + to + ") " + rm + " " + bin(c.a, c.w) + ")";
    case Op::FROM_IEEE:
      return "((_ to_fp " + std::to_string(c.f.e) + " " + std::to_string(c.f.m + 1) + ") " +
             bin(c.a & c.f.mask(), c.f.width()) + ")";
  }
  return "";
}

// A value read back: a bit pattern, a truth value or a NaN.
struct Value {
  bool known = false;
  bool nan = false;
  std::uint64_t bits = 0;
  bool operator==(const Value& o) const { return known && o.known && nan == o.nan && (nan || bits == o.bits); }
};

inline std::string show(const Value& v)
{
  if (!v.known) return "(none)";
  if (v.nan) return "NaN";
  std::ostringstream s;
  s << "0x" << std::hex << v.bits;
  return s.str();
}

// A value of z3's get-value answer: (fp #b #b #b), (_ +zero e s), (_ NaN e
// s), true, false, ...
inline Value parse_z3_value(const std::string& text, const Fmt& f)
{
  Value v;
  v.known = true;
  if (text == "true" || text == "false") {
    v.bits = text == "true";
    return v;
  }
  std::istringstream in(text);
  std::string tok;
  in >> tok;
  if (tok == "(fp") {
    std::string s, e, m;
    in >> s >> e >> m;
    if (!m.empty() && m.back() == ')') m.pop_back();
    auto bits_of = [](const std::string& b) {
      // z3 writes a field whose width is a multiple of four in hexadecimal.
      std::uint64_t r = 0;
      const bool hex = b.size() > 1 && b[1] == 'x';
      for (std::size_t i = 2; i < b.size(); ++i)
        r = hex ? r * 16 + std::stoul(b.substr(i, 1), nullptr, 16) : r * 2 + (b[i] == '1');
      return r;
    };
    v.bits = bits_of(s) << (f.e + f.m) | bits_of(e) << f.m | bits_of(m);
    v.nan = f.is_nan(v.bits);
    return v;
  }
  std::string kind;
  in >> kind;
  if (kind == "NaN") v.nan = true;
  else if (kind == "+zero") v.bits = 0;
  else if (kind == "-zero") v.bits = f.sign_bit();
  else if (kind == "+oo") v.bits = f.exp_ones();
  else if (kind == "-oo") v.bits = f.exp_ones() | f.sign_bit();
  else v.known = false;
  return v;
}

// Random atoms over x, y of the (2, 2) format; operations round by a
// constant mode or, with rounding variables, sometimes by r.
class TinyFormulas {
 public:
  TinyFormulas(TermManager& tm, unsigned seed, bool with_r = true) : tm(tm), rng(seed), with_r(with_r)
  {
    F = tm.get_fp_type(2, 2);
    x = tm.make_constant(tm.make_symbol("x", F));
    y = tm.make_constant(tm.make_symbol("y", F));
    r = tm.make_constant(tm.make_symbol("r", tm.get_fprounding_type()));
  }
  const Term* mode()
  {
    return with_r && rng() % 3 == 0 ? r : rounding(tm, static_cast<int>(rng() % kModes));
  }
  const Term* term(int d)
  {
    if (d == 0 || rng() % 3 == 0) {
      const unsigned k = rng() % 5;
      return k == 0 ? fp_const(tm, {2, 2}, rng() % 32) : k % 2 ? x : y;
    }
    switch (rng() % 5) {
      case 0: return tm.make_fp_add(mode(), term(d - 1), term(d - 1));
      case 1: return tm.make_fp_sub(mode(), term(d - 1), term(d - 1));
      case 2: return tm.make_fp_mul(mode(), term(d - 1), term(d - 1));
      case 3: return tm.make_fp_div(mode(), term(d - 1), term(d - 1));
      default: return tm.make_fp_neg(term(d - 1));
    }
  }
  const Term* atom()
  {
    switch (rng() % 8) {
      case 0: return tm.make_fp_lt(term(2), term(2));
      case 1: return tm.make_fp_le(term(2), term(2));
      case 2: return tm.make_fp_equal(term(2), term(2));
      case 3: return tm.make_equal(term(2), term(2));
      case 4: return tm.make_fp_isnan(term(2));
      case 5: return tm.make_fp_isinf(term(2));
      case 6: return tm.make_fp_iszero(term(2));
      default: return tm.make_fp_issubnormal(term(2));
    }
  }
  TermManager& tm;
  std::mt19937 rng;
  bool with_r;
  const zolv::DataType* F;
  const Term *x, *y, *r;
};

// A full check of a theory solver on the literals in assumed, read as the
// environment reads it: consistent with lemmas pending is not done yet.
// Every lemma given (kept in lemmas) that the assumed literals do not
// satisfy is split on its literals they leave open, one decision level per
// branch, and each branch checked again. A sat answer leaves the solver on
// the branch whose check found the model, with assumed holding its
// literals; an unsat one leaves assumed as it was.
inline bool check_with_lemmas(zolv::TheorySolver& s, std::vector<zolv::TheoryLit>& assumed,
                              std::vector<std::vector<zolv::TheoryLit>>& lemmas, int depth = 0)
{
  using zolv::TheoryLit;
  if (depth > 16) throw std::runtime_error("lemmas split deeper than 16 levels");
  if (!s.check(false)) return false;
  while (s.has_lemmas()) {
    std::vector<TheoryLit> c;
    s.get_lemma(c);
    lemmas.push_back(c);
  }
  auto holds = [&](TheoryLit l) { return std::find(assumed.begin(), assumed.end(), l) != assumed.end(); };
  for (const std::vector<TheoryLit>& c : lemmas) {
    if (std::any_of(c.begin(), c.end(), holds)) continue;
    std::vector<TheoryLit> open;
    for (TheoryLit l : c)
      if (!holds(l.negate())) open.push_back(l);
    for (TheoryLit l : open) {
      s.new_decision_level();
      s.tell_atom(l.atom());
      assumed.push_back(l);
      if (s.assume(l) && check_with_lemmas(s, assumed, lemmas, depth + 1)) return true;
      assumed.pop_back();
      s.cancel_until(depth);
    }
    return false;
  }
  return true;
}

}  // namespace fp_test
