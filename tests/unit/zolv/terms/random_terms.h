// Random terms of every theory, each built beside its own SMT-LIB 2 text
// (in the spellings z3 reads), for the copy, collection and printer tests.
#pragma once

#include <random>
#include <set>
#include <string>
#include <vector>

#include "zolv/terms/termmanager.h"

namespace zolv_test {

using zolv::DataType;
using zolv::QNumber;
using zolv::Term;
using zolv::TermManager;

// Grows random terms bottom-up while writing the same value as SMT-LIB text, so that a term and
// its text can be compared through another solver. The constructor seeds one pool per sort with
// constants and collects their declarations. From then on, make builds a term from arguments that
// pick takes out of the pools and adds the result to its own pool, so later terms nest earlier
// ones. formulas drives this in rounds and then returns Boolean terms. Choices come from the
// seeded generator and a few rotating counters, so adding or reordering a draw changes the terms
// that a given seed yields afterwards.
class RandomTerms {
 public:
  // The values index types, texts and pool, and the sort_text and names tables in the constructor
  // list their entries in this same order. NSORTS must stay last, since it serves as the array
  // size.
  enum Sort { BOOL, INT, REAL, BV8, BV4, BV1, FP, FP2, RM, ARR_II, ARR_BV, U, NSORTS };
  // Both halves must denote the same value: each builder applies an operator to the terms and its
  // spelling to the texts in one return statement.
  struct Item {
    const Term* t;
    std::string text;
  };

  // With z3_only, operators z3 4.8.12 cannot read are left out.
  RandomTerms(TermManager& m, unsigned seed, bool z3_only, bool bv_only = false)
      : m(m), rng(seed), z3_only(z3_only || bv_only), bv_only(bv_only)
  {
    types[BOOL] = m.get_bool_type();
    types[INT] = m.get_int_type();
    types[REAL] = m.get_real_type();
    types[BV8] = m.get_bv_type(8);
    types[BV4] = m.get_bv_type(4);
    types[BV1] = m.get_bv_type(1);
    // The significand width given here leaves out the hidden bit, while SMT-LIB counts it, so (3,
    // 4) is written "(_ FloatingPoint 3 5)". Both formats take 8 bits in all, 1 + 3 + 4 and 1 + 4
    // + 3, which lets a BV8 term serve as the bit pattern of either.
    types[FP] = m.get_fp_type(3, 4);
    types[FP2] = m.get_fp_type(4, 3);
    types[RM] = m.get_fprounding_type();
    types[ARR_II] = m.get_array_type(types[INT], types[INT]);
    types[ARR_BV] = m.get_array_type(types[BV4], types[BV8]);
    types[U] = m.get_simple_type("U", false);
    const char* sort_text[NSORTS] = {"Bool", "Int", "Real", "(_ BitVec 8)", "(_ BitVec 4)", "(_ BitVec 1)",
                                     "(_ FloatingPoint 3 5)", "(_ FloatingPoint 4 4)", "RoundingMode",
                                     "(Array Int Int)", "(Array (_ BitVec 4) (_ BitVec 8))", "U0"};
    for (int s = 0; s < NSORTS; ++s) texts[s] = sort_text[s];
    decls = "(declare-sort U0 0)\n";
    const char* names[NSORTS] = {"p", "i", "r", "b", "c", "d", "f", "g", "m", "a", "e", "u"};
    for (int s = 0; s < NSORTS; ++s)
      for (int k = 0; k < 2; ++k) {
        // For BV8 and k = 1 this gives the name b1 and the line "(declare-fun b1 () (_ BitVec
        // 8))". The letters must differ between sorts, or two declarations would clash.
        std::string n = names[s] + std::to_string(k);
        pool[s].push_back({m.make_constant(m.make_symbol(n, types[s])), n});
        decls += "(declare-fun " + n + " () " + texts[s] + ")\n";
      }
    fun_f = m.make_symbol("uf", m.get_function_type({types[INT], types[REAL]}, types[INT]));
    fun_g = m.make_symbol("ug", m.get_function_type({types[U]}, types[U]));
    fun_h = m.make_symbol("uh", m.get_function_type({types[BV8]}, types[BOOL]));
    decls += "(declare-fun uf (Int Real) Int)\n(declare-fun ug (U0) U0)\n(declare-fun uh ((_ BitVec 8)) Bool)\n";
    for (int k = 0; k < 2; ++k) {
      const Term* v = m.make_fresh_variable(types[INT]);
      // The manager picks the name of a fresh variable, so it is read back from the symbol. The
      // bars make it a quoted symbol, which may hold characters that a plain SMT-LIB symbol may
      // not.
      std::string n = std::string("|") + v->symbol->name + "|";
      pool[INT].push_back({v, n});
      decls += "(declare-fun " + n + " () Int)\n";
    }
    const Term* rms[5] = {m.make_fprounding_even(), m.make_fprounding_zero(), m.make_fprounding_plus_inf(),
                          m.make_fprounding_minus_inf(), m.make_fprounding_away()};
    const char* rmt[5] = {"RNE", "RTZ", "RTP", "RTN", "RNA"};
    // The five fixed modes join the two declared constants m0 and m1, so rounding operators meet
    // both known and symbolic modes.
    for (int k = 0; k < 5; ++k) pool[RM].push_back({rms[k], rmt[k]});
    pool[BOOL].push_back({m.make_true(), "true"});
    pool[BOOL].push_back({m.make_false(), "false"});
  }

  // Gives a value from 0 to n - 1. n must not be zero, since it is the divisor.
  unsigned rnd(unsigned n) { return static_cast<unsigned>(rng() % n); }

  // Returns a reference into the pool, valid only until that pool next grows. The pool must not be
  // empty.
  const Item& pick(int s)
  {
    for (;;) {
      const Item& it = pool[s][rnd(static_cast<unsigned>(pool[s].size()))];
      // A text of max_text characters or more is still taken one time in eight. This keeps some
      // deep terms in play and lets the loop end even when every entry of the pool is long.
      if (it.text.size() < max_text || rnd(8) == 0) return it;
    }
  }

  // A new term of sort s, entered in its pool.
  Item make(int s)
  {
    // The builders only read the pools, and the new item is added once build has returned. A
    // builder that called make itself could reallocate a pool while it still holds references from
    // pick.
    Item r = build(s);
    pool[s].push_back(r);
    return r;
  }

  // Terms of every sort, then n Boolean formulas over them.
  std::vector<Item> formulas(int rounds, int n)
  {
    // A round adds one term to each sort it covers, 11 sorts normally and 5 under bv_only, so 3
    // rounds add 33 or 15 terms. RM is skipped because build has no operator for it and would only
    // enter an existing mode again.
    for (int k = 0; k < rounds; ++k)
      for (int s = 0; s < NSORTS; ++s)
        if (s != RM && (!bv_only || s == BOOL || s == BV8 || s == BV4 || s == BV1 || s == ARR_BV)) make(s);
    std::vector<Item> out;
    // These go into the BOOL pool too, so a later formula may contain an earlier one.
    for (int k = 0; k < n; ++k) out.push_back(make(BOOL));
    return out;
  }

  TermManager& m;
  std::mt19937_64 rng;
  // Also set whenever bv_only is requested.
  bool z3_only;
  // Bit-vectors and arrays of them only, in the operators SMT-LIB 1 names.
  bool bv_only;
  const DataType* types[NSORTS];
  std::string texts[NSORTS];
  std::vector<Item> pool[NSORTS];
  // Complete once the constructor returns: terms made later introduce no new names. A script needs
  // this text ahead of any formula.
  std::string decls;
  const zolv::Symbol *fun_f, *fun_g, *fun_h;
  // Shared by the zero or sign extension of BV4 terms and by the conversion of BV8 terms to Int,
  // so the alternation runs across both places.
  unsigned ext_toggle = 0;
  // Arguments are mostly taken among terms with shorter texts.
  std::size_t max_text = 400;
  // Operators taken in turn, so that few terms cover them all.
  unsigned cycle[5] = {0, 0, 0, 0, 0};

 private:
  static std::string app(const std::string& op, std::initializer_list<std::string> args)
  {
    // op may itself be an indexed operator in parentheses: "(_ extract 3 3)" applied to c0 gives
    // "((_ extract 3 3) c0)".
    std::string s = "(" + op;
    for (auto& a : args) s += " " + a;
    return s + ")";
  }
  // Writes exactly w digits, highest bit first, as the literal's length fixes its width: bits(5,
  // 4) is "#b0101".
  static std::string bits(std::uint64_t v, unsigned w)
  {
    std::string s = "#b";
    for (unsigned i = w; i-- > 0;) s += (v >> i) & 1 ? '1' : '0';
    return s;
  }
  // An Int or Real term; Int ones are read as Real by rational operators.
  Item number_arith(bool real)
  {
    if (!real) {
      long v = static_cast<long>(rnd(21)) - 10;
      // SMT-LIB numerals carry no sign, so -7 is written as the negation "(- 7)".
      return {m.make_number(static_cast<int>(v)), v < 0 ? "(- " + std::to_string(-v) + ")" : std::to_string(v)};
    }
    long p = static_cast<long>(rnd(21)) - 10, q = 1 + rnd(4);
    QNumber v(p, q);
    // The sign is taken off first and put back around the whole fraction: p = -3 and q = 2 give
    // "(- (/ 3.0 2.0))", and -4 gives "(- 4.0)".
    QNumber a = v < 0L ? -v : v;
    std::string t = a.is_integer() ? a.to_str() + ".0"
                                   : "(/ " + a.get_num().to_str() + ".0 " + a.get_den().to_str() + ".0)";
    return {m.make_number(v), v < 0L ? "(- " + t + ")" : t};
  }
  std::string as_real(const Item& it) const
  {
    // Asks the term for its type instead of relying on the pool it came from: a sum requested as
    // Real may have drawn two Int arguments, and it is then stored among the REAL terms with an
    // Int type.
    return it.t->symbol->get_output_type() == types[INT] ? "(to_real " + it.text + ")" : it.text;
  }
  const Item& arith(bool real_ok) { return pick(real_ok && rnd(2) ? REAL : INT); }

  Item build(int s)
  {
    switch (s) {
      case BOOL: return build_bool();
      case INT:
      case REAL: return build_arith(s == REAL);
      case BV8:
      case BV4: return build_bv(s);
      case BV1: {
        const Item &a = pick(BV8), &b = pick(BV8);
        if (rnd(2)) return {m.make_bv_comp(a.t, b.t), app("bvcomp", {a.text, b.text})};
        const Item& x = pick(BV4);
        // Bit 3 is the top bit of a 4-bit term, so the result is one bit wide.
        return {m.make_bv_extract(3, 3, x.t), app("(_ extract 3 3)", {x.text})};
      }
      case FP:
      case FP2: return build_fp(s);
      case ARR_II:
      case ARR_BV: {
        // Index and element sorts of the array, which must agree with the types given to
        // get_array_type in the constructor.
        int I = s == ARR_II ? INT : BV4, E = s == ARR_II ? INT : BV8;
        if (rnd(3) == 0 && !bv_only) {
          const Item& v = pick(E);
          return {m.make_array_const(types[s], v.t), app("(as const " + texts[s] + ")", {v.text})};
        }
        const Item &a = pick(s), &i = pick(I), &v = pick(E);
        return {m.make_array_write(a.t, i.t, v.t), app("store", {a.text, i.text, v.text})};
      }
      case U: {
        const Item& c = pick(BOOL);
        const Item &a = pick(U), &b = pick(U);
        if (rnd(2)) return {m.make_uninterpreted_function(fun_g, {a.t}), app("ug", {a.text})};
        return {m.make_term_ite(c.t, a.t, b.t), app("ite", {c.text, a.text, b.text})};
      }
    }
    // Reached for RM, which has no case above.
    return pick(s);
  }

  Item build_bool()
  {
    // The cases of the switch below that touch only Booleans and bit-vectors. Renumbering the
    // switch means updating this list. Without bv_only, a draw of 13 lands in default and reuses a
    // pooled formula.
    static const unsigned bv_cases[6] = {0, 1, 4, 9, 10, 12};
    switch (bv_only ? bv_cases[rnd(6)] : rnd(14)) {
      case 0: {
        const Item &a = pick(BOOL), &b = pick(BOOL);
        int k = rnd(3);
        if (k == 0) return {m.make_and(a.t, b.t), app("and", {a.text, b.text})};
        if (k == 1) return {m.make_or(a.t, b.t), app("or", {a.text, b.text})};
        return {m.make_iff(a.t, b.t), app("=", {a.text, b.text})};
      }
      case 1: {
        const Item& a = pick(BOOL);
        return {m.make_not(a.t), app("not", {a.text})};
      }
      case 2: {
        const Item &a = arith(true), &b = arith(true);
        // Two Int sides are compared as they are. Otherwise each Int side is converted in the
        // text, so i0 against r0 becomes "(<= (to_real i0) r0)".
        bool ints = a.t->symbol->get_output_type() == types[INT] && b.t->symbol->get_output_type() == types[INT];
        if (ints) return {m.make_leq(a.t, b.t), app("<=", {a.text, b.text})};
        return {m.make_leq(a.t, b.t), app("<=", {as_real(a), as_real(b)})};
      }
      case 3: {
        int k = rnd(6);
        static const int sorts[6] = {INT, BV8, U, ARR_II, FP, REAL};
        const Item &a = pick(sorts[k]), &b = pick(sorts[k]);
        return {m.make_equal(a.t, b.t), app("=", {a.text, b.text})};
      }
      case 4: {
        const Item &a = pick(BV8), &b = pick(BV8);
        int k = rnd(4);
        // The counter decides the operator, so any four visits in a row cover all four
        // comparisons. The order of ops must match the chain of conditions below.
        k = cycle[1]++ % 4;
        const char* ops[4] = {"bvult", "bvslt", "bvule", "bvsle"};
        const Term* t = k == 0 ? m.make_bv_ult(a.t, b.t) : k == 1 ? m.make_bv_slt(a.t, b.t)
                        : k == 2 ? m.make_bv_ule(a.t, b.t) : m.make_bv_sle(a.t, b.t);
        return {t, app(ops[k], {a.text, b.text})};
      }
      case 5: {
        const Item &a = pick(FP), &b = pick(FP);
        int k = rnd(3);
        k = cycle[2]++ % 3;
        const char* ops[3] = {"fp.eq", "fp.lt", "fp.leq"};
        const Term* t = k == 0 ? m.make_fp_equal(a.t, b.t) : k == 1 ? m.make_fp_lt(a.t, b.t) : m.make_fp_le(a.t, b.t);
        return {t, app(ops[k], {a.text, b.text})};
      }
      case 6: {
        const Item& a = pick(rnd(2) ? FP : FP2);
        int k = rnd(4);
        k = cycle[3]++ % 4;
        const char* ops[4] = {"fp.isNaN", "fp.isInfinite", "fp.isZero", "fp.isSubnormal"};
        const Term* t = k == 0 ? m.make_fp_isnan(a.t) : k == 1 ? m.make_fp_isinf(a.t)
                        : k == 2 ? m.make_fp_iszero(a.t) : m.make_fp_issubnormal(a.t);
        return {t, app(ops[k], {a.text})};
      }
      case 7: {
        const Item &a = pick(INT), &b = pick(INT);
        long k = 2 + rnd(4);
        // The modulus is between 2 and 5. The text states the congruence as a difference divisible
        // by it, for example "(= (mod (- i0 i1) 3) 0)".
        return {m.make_int_modular_congruence(QNumber(k), a.t, b.t),
                "(= (mod (- " + a.text + " " + b.text + ") " + std::to_string(k) + ") 0)"};
      }
      case 8: {
        const Item& a = pick(BV8);
        return {m.make_uninterpreted_function(fun_h, {a.t}), app("uh", {a.text})};
      }
      case 9: {
        const Item& a = pick(BV8);
        // number_bv returns by value, and binding the result to a const reference keeps it alive
        // to the end of the block.
        const Item& b = number_bv(8);
        return {m.make_bv_ule(a.t, b.t), app("bvule", {a.text, b.text})};
      }
      case 10: {
        const Item &a = pick(BV4), &b = pick(BV4);
        return {m.make_equal(a.t, b.t), app("=", {a.text, b.text})};
      }
      case 11: {
        const Item &c = pick(BOOL), &a = pick(ARR_BV), &b = pick(ARR_BV);
        return {m.make_equal(m.make_term_ite(c.t, a.t, b.t), a.t), app("=", {app("ite", {c.text, a.text, b.text}), a.text})};
      }
      case 12: {
        const Item &a = pick(BV1), &b = pick(BV1);
        return {m.make_equal(a.t, b.t), app("=", {a.text, b.text})};
      }
      default: return pick(BOOL);
    }
  }

  Item number_bv(unsigned w)
  {
    // The mask keeps the low w bits, 0 to 15 for w = 4. The shift is done in unsigned int, so w
    // must stay below its width.
    std::uint64_t v = rng() & ((1u << w) - 1);
    return {m.make_bv_number(QNumber(static_cast<long>(v)), w), bits(v, w)};
  }

  Item build_arith(bool real)
  {
    // Cases 5 to 8 produce Int terms only. For a Real request they leave the switch and return an
    // existing REAL term.
    switch (rnd(9)) {
      case 0:
      case 1: {
        const Item &a = arith(real), &b = arith(real);
        const Term* t = m.make_plus(a.t, b.t);
        // The type of the finished term decides the spelling: an Int sum keeps its plain
        // arguments, any other has its Int arguments wrapped in to_real.
        if (t->symbol->get_output_type() == types[INT]) return {t, app("+", {a.text, b.text})};
        return {t, app("+", {as_real(a), as_real(b)})};
      }
      case 2: {
        // One factor is a literal number, so two arbitrary terms are never multiplied here.
        Item k = number_arith(real);
        const Item& a = arith(real);
        const Term* t = m.make_times(k.t, a.t);
        if (t->symbol->get_output_type() == types[INT]) return {t, app("*", {k.text, a.text})};
        return {t, app("*", {as_real(k), as_real(a)})};
      }
      case 3: return number_arith(real);
      case 4: {
        const Item &c = pick(BOOL), &a = pick(real ? REAL : INT), &b = pick(real ? REAL : INT);
        return {m.make_term_ite(c.t, a.t, b.t), app("ite", {c.text, a.text, b.text})};
      }
      case 5:
        if (!real) {
          const Item& a = pick(REAL);
          // to_int rounds towards minus infinity, as floor does: -3/2 becomes -2, not -1.
          return {m.make_floor(a.t), app("to_int", {a.text})};
        }
        break;
      case 6:
        if (!real) {
          const Item &a = arith(false), &b = arith(true);
          return {m.make_uninterpreted_function(fun_f, {a.t, b.t}), app("uf", {a.text, as_real(b)})};
        }
        break;
      case 7:
        if (!real) {
          const Item& a = pick(BV8);
          // Under z3_only the test stops before ext_toggle is advanced, so sbv_to_int is never
          // produced. Otherwise even counts take the signed reading and odd ones the unsigned.
          if (z3_only || (ext_toggle++ & 1)) return {m.make_int_from_ubv(a.t), app("bv2nat", {a.text})};
          return {m.make_int_from_sbv(a.t), app("sbv_to_int", {a.text})};
        }
        break;
      case 8:
        if (!real) {
          const Item &a = pick(ARR_II), &i = pick(INT);
          return {m.make_array_read(a.t, i.t), app("select", {a.text, i.text})};
        }
        break;
    }
    return pick(real ? REAL : INT);
  }

  Item build_bv(int s)
  {
    unsigned w = s == BV8 ? 8 : 4;
    const Item &a = pick(s), &b = pick(s);
    // Cases 7 to 10 apply to BV8 only, and a BV4 request falls through them to the binary
    // operators in default. The wider range for BV8 gives those operators draws 11 to 19.
    unsigned k = rnd(s == BV8 ? 20 : 12);
    // These three cases convert from Int or floating point, which bv_only excludes, so they are
    // redirected to a binary operator.
    if (bv_only && (k == 7 || k == 9 || k == 10)) k = 11;
    switch (k) {
      case 0: return {m.make_bv_not(a.t), app("bvnot", {a.text})};
      case 1: return {m.make_bv_neg(a.t), app("bvneg", {a.text})};
      case 2: return number_bv(w);
      case 3: {
        // Runs from 0 to w + 1, so amounts of zero, the full width and one beyond it occur.
        // Rotation wraps at the width: 5 on a 4-bit term acts like 1.
        unsigned n = rnd(w + 2);
        if (rnd(2)) return {m.make_bv_rotate_left(n, a.t), app("(_ rotate_left " + std::to_string(n) + ")", {a.text})};
        return {m.make_bv_rotate_right(n, a.t), app("(_ rotate_right " + std::to_string(n) + ")", {a.text})};
      }
      case 4: {
        const Item& c = pick(BOOL);
        return {m.make_term_ite(c.t, a.t, b.t), app("ite", {c.text, a.text, b.text})};
      }
      case 5:
        if (s == BV4) {
          const Item& x = pick(BV8);
          // With lo from 0 to 4 the upper index lo + 3 is at most 7, so the four bits always lie
          // inside the BV8 argument.
          unsigned lo = rnd(5);
          return {m.make_bv_extract(lo + 3, lo, x.t),
                  app("(_ extract " + std::to_string(lo + 3) + " " + std::to_string(lo) + ")", {x.text})};
        } else {
          const Item &x = pick(BV4), &y = pick(BV4);
          return {m.make_bv_concat(x.t, y.t), app("concat", {x.text, y.text})};
        }
      case 6:
        if (s == BV4) {
          const Item& x = pick(BV1);
          return {m.make_bv_zero_extend(3, x.t), app("(_ zero_extend 3)", {x.text})};
        } else {
          const Item& x = pick(BV4);
          if (ext_toggle++ & 1) return {m.make_bv_zero_extend(4, x.t), app("(_ zero_extend 4)", {x.text})};
          return {m.make_bv_sign_extend(4, x.t), app("(_ sign_extend 4)", {x.text})};
        }
      case 7:
        if (s == BV8) {
          const Item& x = pick(INT);
          return {m.make_int_to_bv(8, x.t), app("(_ int2bv 8)", {x.text})};
        }
        [[fallthrough]];
      case 8:
        if (s == BV8) {
          const Item &x = pick(ARR_BV), &i = pick(BV4);
          return {m.make_array_read(x.t, i.t), app("select", {x.text, i.text})};
        }
        [[fallthrough]];
      case 9:
        if (s == BV8) {
          const Item &r = pick(RM), &x = pick(FP);
          // SMT-LIB leaves the result open for NaN and the infinities. Finite values of this
          // format reach at most 15.5 in magnitude, so they fit in 8 signed bits.
          return {m.make_fp_to_bv(8, r.t, x.t), app("(_ fp.to_sbv 8)", {r.text, x.text})};
        }
        [[fallthrough]];
      case 10:
        if (s == BV8 && !z3_only) {
          const Item& x = pick(FP);
          return {m.make_fp_as_ieeebv(x.t), app("FP_AS_IEEEBV", {x.text})};
        }
        [[fallthrough]];
      default: {
        static const char* ops[13] = {"bvand", "bvor",  "bvxor", "bvadd", "bvsub", "bvmul", "bvudiv",
                                      "bvsdiv", "bvurem", "bvsrem", "bvshl", "bvlshr", "bvashr"};
        // One counter serves both widths, so 13 visits in total, not per width, go through the
        // whole table. The positions in ops and the case numbers below must stay in step.
        unsigned o = cycle[0]++ % 13;
        const Term* t = nullptr;
        switch (o) {
          case 0: t = m.make_bv_and(a.t, b.t); break;
          case 1: t = m.make_bv_or(a.t, b.t); break;
          case 2: t = m.make_bv_xor(a.t, b.t); break;
          case 3: t = m.make_bv_add(a.t, b.t); break;
          case 4: t = m.make_bv_sub(a.t, b.t); break;
          case 5: t = m.make_bv_mul(a.t, b.t); break;
          case 6: t = m.make_bv_udiv(a.t, b.t); break;
          case 7: t = m.make_bv_sdiv(a.t, b.t); break;
          case 8: t = m.make_bv_urem(a.t, b.t); break;
          case 9: t = m.make_bv_srem(a.t, b.t); break;
          case 10: t = m.make_bv_lshl(a.t, b.t); break;
          case 11: t = m.make_bv_lshr(a.t, b.t); break;
          default: t = m.make_bv_ashr(a.t, b.t); break;
        }
        return {t, app(ops[o], {a.text, b.text})};
      }
    }
  }

  Item build_fp(int s)
  {
    // Exponent and stored significand widths for the manager, while fmt holds the SMT-LIB form
    // with the hidden bit counted.
    unsigned e = s == FP ? 3 : 4, sig = s == FP ? 4 : 3;
    std::string fmt = s == FP ? "3 5" : "4 4";
    const Item &r = pick(RM), &a = pick(s), &b = pick(s);
    switch (rnd(9)) {
      case 0: {
        int k = rnd(4);
        k = cycle[4]++ % 4;
        const char* ops[4] = {"fp.add", "fp.sub", "fp.mul", "fp.div"};
        const Term* t = k == 0 ? m.make_fp_add(r.t, a.t, b.t) : k == 1 ? m.make_fp_sub(r.t, a.t, b.t)
                        : k == 2 ? m.make_fp_mul(r.t, a.t, b.t) : m.make_fp_div(r.t, a.t, b.t);
        return {t, app(ops[k], {r.text, a.text, b.text})};
      }
      case 1: return {m.make_fp_neg(a.t), app("fp.neg", {a.text})};
      case 2: {
        const Item& x = pick(s == FP ? FP2 : FP);
        // The arguments decide what to_fp means: a mode with a float converts between formats, a
        // mode with a bit-vector converts a signed integer, and a bit-vector alone is
        // reinterpreted as the bit pattern.
        return {m.make_fp_cast(e, sig, r.t, x.t), app("(_ to_fp " + fmt + ")", {r.text, x.text})};
      }
      case 3: {
        const Item& x = pick(BV8);
        if (rnd(2)) return {m.make_fp_from_sbv(e, sig, r.t, x.t), app("(_ to_fp " + fmt + ")", {r.text, x.text})};
        return {m.make_fp_from_ubv(e, sig, r.t, x.t), app("(_ to_fp_unsigned " + fmt + ")", {r.text, x.text})};
      }
      case 4: {
        const Item& x = pick(BV8);
        return {m.make_fp_from_ieeebv(e, sig, x.t), app("(_ to_fp " + fmt + ")", {x.text})};
      }
      case 5:
      case 6: {
        std::uint64_t v = rng() & 0xFF;
        const Term* t;
        try {
          t = m.make_fp_bits_number(QNumber(static_cast<long>(v)), e, sig);
        } catch (const TermManager::error&) {
          // When the manager refuses the pattern, the term and its text both switch to NaN, so the
          // pair still agrees.
          t = m.make_fp_nan(e, sig);
          return {t, "(_ NaN " + fmt + ")"};
        }
        return {t, app("(_ to_fp " + fmt + ")", {bits(v, 8)})};
      }
      case 7: {
        int k = rnd(3);
        if (k == 0) return {m.make_fp_nan(e, sig), "(_ NaN " + fmt + ")"};
        if (k == 1) return {m.make_fp_plus_inf(e, sig), "(_ +oo " + fmt + ")"};
        return {m.make_fp_minus_inf(e, sig), "(_ -oo " + fmt + ")"};
      }
      default: {
        const Item& c = pick(BOOL);
        return {m.make_term_ite(c.t, a.t, b.t), app("ite", {c.text, a.text, b.text})};
      }
    }
  }
};

}  // namespace zolv_test
