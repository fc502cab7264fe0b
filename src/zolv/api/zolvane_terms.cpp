// Term construction of the exported interface: each entry point hands its
// arguments to one term-manager constructor, which type-checks and
// simplifies; number texts are read exactly.
#include <gmpxx.h>

#include "zolv/api/zolvane.h"
#include "zolv/api/zolvane_internal.h"
#include "zolv/parser/smtlibtermparser.h"

using namespace zolv;
using namespace zolv::api;

namespace {

// Null handle that build hands to guarded as the fallback result of every entry point defined
// through it.
const zolv_term no_term{nullptr};

// Common path of the entry points: f gets the term manager of e, and the term it returns is
// wrapped into a handle by mk_term. Since build is noexcept, an exception that got past guarded
// would end the process through std::terminate. Whatever may throw, such as need, the number
// reader and the null checks, therefore belongs inside f and not in the body of the entry point
// itself.
template <class F>
zolv_term build(zolv_env e, F&& f) noexcept
{
  return guarded(e, no_term, [&] { return mk_term(f(mgr_of(e))); });
}

// Turns caller text into a QNumber for the plain, base 10 bit-vector and floating-point numbers.
// It throws on null, so it has to be called from inside a lambda given to build.
QNumber read_number(const char* text)
{
  // Keeps a null pointer away from from_str, which is left to judge whether the characters form a
  // number.
  if (!text) throw Exception("null number text");
  return QNumber::from_str(text);
}

// Collects the arguments for applying s, in the order given. The C array comes without a length,
// so the arity of s decides how much is read: with arity 2, args[0] and args[1] are taken and
// later entries are ignored. The caller must supply at least arity entries.
std::vector<const Term*> args_of(const Symbol* s, zolv_term* args)
{
  std::vector<const Term*> v;
  // With arity 0 no entry is read, so a null array is accepted there and the result is an empty
  // vector.
  if (s->arity && !args) throw Exception("null argument array");
  v.reserve(s->arity);
  for (std::uint64_t i = 0; i < s->arity; ++i) v.push_back(need(args[i]));
  return v;
}

}  // namespace

// In these macros api is the exported name and ctor a TermManager member; the two often differ, as
// in zolv_make_bv_uleq and make_bv_ule. They are expanded inside the extern "C" block below, which
// gives the functions C linkage. Handles are unwrapped with need inside the lambda, so that
// whatever it throws is raised under guarded.
#define ZOLV_NULLARY(api, ctor) \
  zolv_term api(zolv_env e) { return build(e, [&](TermManager* m) { return m->ctor(); }); }
#define ZOLV_UNARY(api, ctor) \
  zolv_term api(zolv_env e, zolv_term a) { return build(e, [&](TermManager* m) { return m->ctor(need(a)); }); }
#define ZOLV_BINARY(api, ctor)                                                          \
  zolv_term api(zolv_env e, zolv_term a, zolv_term b)                                   \
  {                                                                                     \
    return build(e, [&](TermManager* m) { return m->ctor(need(a), need(b)); });         \
  }
// The rounding mode r comes before the operands, in the C signature and in the constructor call
// alike. All three have type zolv_term, so the compiler does not notice when they are swapped.
#define ZOLV_ROUNDED(api, ctor)                                                              \
  zolv_term api(zolv_env e, zolv_term r, zolv_term a, zolv_term b)                           \
  {                                                                                          \
    return build(e, [&](TermManager* m) { return m->ctor(need(r), need(a), need(b)); });     \
  }
// Here n is a plain number and not a term; it goes to the constructor unchanged, ahead of the
// operand.
#define ZOLV_COUNTED(api, ctor)                                                         \
  zolv_term api(zolv_env e, size_t n, zolv_term a)                                      \
  {                                                                                     \
    return build(e, [&](TermManager* m) { return m->ctor(n, need(a)); });               \
  }
#define ZOLV_FORMAT(api, ctor)                                                          \
  zolv_term api(zolv_env e, size_t ew, size_t mw)                                       \
  {                                                                                     \
    return build(e, [&](TermManager* m) { return m->ctor(ew, mw); });                   \
  }
// Takes the target format first, then the rounding mode, then the value to convert.
#define ZOLV_CONVERT(api, ctor)                                                          \
  zolv_term api(zolv_env e, size_t ew, size_t mw, zolv_term r, zolv_term a)              \
  {                                                                                      \
    return build(e, [&](TermManager* m) { return m->ctor(ew, mw, need(r), need(a)); });  \
  }

extern "C" {

zolv_term zolv_make_true(zolv_env e) { return build(e, [](TermManager* m) { return m->make_true(); }); }
zolv_term zolv_make_false(zolv_env e) { return build(e, [](TermManager* m) { return m->make_false(); }); }

zolv_term zolv_make_constant(zolv_env e, zolv_decl d)
{
  return build(e, [&](TermManager* m) { return m->make_constant(need(d)); });
}

zolv_term zolv_make_uf(zolv_env e, zolv_decl d, zolv_term* args)
{
  return build(e, [&](TermManager* m) {
    // The symbol has to be unwrapped first, because args_of reads its arity to know how many
    // arguments to take.
    const Symbol* s = need(d);
    return m->make_uninterpreted_function(s, args_of(s, args));
  });
}

// Reads its arguments just as zolv_make_uf does, but hands the symbol to the manager's general
// make_term instead of the constructor for uninterpreted functions.
zolv_term zolv_make_term(zolv_env e, zolv_decl d, zolv_term* args)
{
  return build(e, [&](TermManager* m) {
    const Symbol* s = need(d);
    return m->make_term(s, args_of(s, args));
  });
}

zolv_term zolv_make_copy_from(zolv_env e, zolv_term t, zolv_env src)
{
  return build(e, [&](TermManager* m) {
    // guarded is given e alone, so the second environment has to be checked here, before
    // mgr_of(src) is used.
    if (!rec(src)) throw null_handle("source environment");
    // The copy is built by the manager of e, while t is read as a term of the manager of src.
    return m->copy_term(*mgr_of(src), need(t));
  });
}

ZOLV_UNARY(zolv_make_not, make_not)
ZOLV_BINARY(zolv_make_and, make_and)
ZOLV_BINARY(zolv_make_or, make_or)
ZOLV_BINARY(zolv_make_iff, make_iff)
ZOLV_BINARY(zolv_make_equal, make_equal)

zolv_term zolv_make_term_ite(zolv_env e, zolv_term c, zolv_term a, zolv_term b)
{
  return build(e, [&](TermManager* m) { return m->make_term_ite(need(c), need(a), need(b)); });
}

zolv_term zolv_make_number(zolv_env e, const char* text)
{
  return build(e, [&](TermManager* m) { return m->make_number(read_number(text)); });
}

// A strict a < b can be built from these as not (b <= a), and a - b as a + (-1) * b.
ZOLV_BINARY(zolv_make_leq, make_leq)
ZOLV_BINARY(zolv_make_plus, make_plus)
ZOLV_BINARY(zolv_make_times, make_times)
ZOLV_UNARY(zolv_make_floor, make_floor)

zolv_term zolv_make_int_modular_congruence(zolv_env e, mpz_t modulus, zolv_term a, zolv_term b)
{
  return build(e, [&](TermManager* m) {
    // An mpz_t parameter is really a pointer, so a C caller can pass null.
    if (!modulus) throw Exception("null modulus");
    // mpz_class copies the caller's integer, which therefore stays the caller's to clear. The
    // denominator 1 makes the modulus a whole number.
    return m->make_int_modular_congruence(QNumber(mpz_class(modulus), mpz_class(1)), need(a), need(b));
  });
}

ZOLV_BINARY(zolv_make_array_read, make_array_read)

zolv_term zolv_make_array_write(zolv_env e, zolv_term array, zolv_term index, zolv_term value)
{
  return build(e, [&](TermManager* m) { return m->make_array_write(need(array), need(index), need(value)); });
}

zolv_term zolv_make_array_const(zolv_env e, zolv_type array_type, zolv_term value)
{
  // The full array type is needed because the value settles the element type but not the index
  // type.
  return build(e, [&](TermManager* m) { return m->make_array_const(need(array_type), need(value)); });
}

zolv_term zolv_make_bv_number(zolv_env e, const char* text, size_t width, int base)
{
  return build(e, [&](TermManager* m) {
    // Base 10 shares the reader of the other number entry points, including its null check; the
    // remaining bases go to the SMT-LIB parser and need the check that follows. Both paths must
    // return the same pointer type, since the lambda's return type is deduced from them.
    if (base == 10) return m->make_bv_number(read_number(text), width);
    if (!text) throw Exception("null number text");
    SmtLibTermParser reader(m, false);
    return reader.make_number_term(text, width, base);
  });
}

ZOLV_BINARY(zolv_make_bv_concat, make_bv_concat)

zolv_term zolv_make_bv_extract(zolv_env e, size_t high, size_t low, zolv_term a)
{
  // Both bounds are size_t and high comes first, so swapped bounds still compile.
  return build(e, [&](TermManager* m) { return m->make_bv_extract(high, low, need(a)); });
}

// Bit-vectors carry no sign, so the caller chooses the reading through the entry point: at width 2
// the pattern 11 is 3 for ult and udiv but -1 for slt and sdiv.
ZOLV_UNARY(zolv_make_bv_not, make_bv_not)
ZOLV_BINARY(zolv_make_bv_and, make_bv_and)
ZOLV_BINARY(zolv_make_bv_or, make_bv_or)
ZOLV_BINARY(zolv_make_bv_xor, make_bv_xor)
ZOLV_BINARY(zolv_make_bv_ult, make_bv_ult)
ZOLV_BINARY(zolv_make_bv_slt, make_bv_slt)
ZOLV_BINARY(zolv_make_bv_uleq, make_bv_ule)
ZOLV_BINARY(zolv_make_bv_sleq, make_bv_sle)
ZOLV_BINARY(zolv_make_bv_comp, make_bv_comp)
ZOLV_UNARY(zolv_make_bv_neg, make_bv_neg)
ZOLV_BINARY(zolv_make_bv_plus, make_bv_add)
ZOLV_BINARY(zolv_make_bv_minus, make_bv_sub)
ZOLV_BINARY(zolv_make_bv_times, make_bv_mul)
ZOLV_BINARY(zolv_make_bv_udiv, make_bv_udiv)
ZOLV_BINARY(zolv_make_bv_sdiv, make_bv_sdiv)
ZOLV_BINARY(zolv_make_bv_urem, make_bv_urem)
ZOLV_BINARY(zolv_make_bv_srem, make_bv_srem)
ZOLV_BINARY(zolv_make_bv_lshl, make_bv_lshl)
ZOLV_BINARY(zolv_make_bv_lshr, make_bv_lshr)
ZOLV_BINARY(zolv_make_bv_ashr, make_bv_ashr)
ZOLV_COUNTED(zolv_make_bv_rol, make_bv_rotate_left)
ZOLV_COUNTED(zolv_make_bv_ror, make_bv_rotate_right)
ZOLV_COUNTED(zolv_make_bv_zext, make_bv_zero_extend)
ZOLV_COUNTED(zolv_make_bv_sext, make_bv_sign_extend)
ZOLV_COUNTED(zolv_make_int_to_bv, make_int_to_bv)
ZOLV_UNARY(zolv_make_int_from_ubv, make_int_from_ubv)
ZOLV_UNARY(zolv_make_int_from_sbv, make_int_from_sbv)

ZOLV_NULLARY(zolv_make_fp_roundingmode_nearest_even, make_fprounding_even)
ZOLV_NULLARY(zolv_make_fp_roundingmode_zero, make_fprounding_zero)
ZOLV_NULLARY(zolv_make_fp_roundingmode_plus_inf, make_fprounding_plus_inf)
ZOLV_NULLARY(zolv_make_fp_roundingmode_minus_inf, make_fprounding_minus_inf)
ZOLV_NULLARY(zolv_make_fp_roundingmode_nearest_away, make_fprounding_away)

zolv_term zolv_make_fp_rat_number(zolv_env e, const char* text, size_t ew, size_t mw, zolv_term rounding)
{
  return build(e, [&](TermManager* m) { return m->make_fp_rat_number(read_number(text), ew, mw, need(rounding)); });
}

zolv_term zolv_make_fp_bits_number(zolv_env e, const char* bits, size_t ew, size_t mw)
{
  // The bits text goes through read_number like any other number; no base is passed along, unlike
  // in zolv_make_bv_number.
  return build(e, [&](TermManager* m) { return m->make_fp_bits_number(read_number(bits), ew, mw); });
}

ZOLV_FORMAT(zolv_make_fp_nan, make_fp_nan)
ZOLV_FORMAT(zolv_make_fp_plus_inf, make_fp_plus_inf)
ZOLV_FORMAT(zolv_make_fp_minus_inf, make_fp_minus_inf)
ZOLV_CONVERT(zolv_make_fp_cast, make_fp_cast)
ZOLV_CONVERT(zolv_make_fp_from_sbv, make_fp_from_sbv)
ZOLV_CONVERT(zolv_make_fp_from_ubv, make_fp_from_ubv)

zolv_term zolv_make_fp_to_bv(zolv_env e, size_t width, zolv_term r, zolv_term a)
{
  // The width is a separate argument because the format of a floating-point operand does not
  // determine the width of the result.
  return build(e, [&](TermManager* m) { return m->make_fp_to_bv(width, need(r), need(a)); });
}

ZOLV_UNARY(zolv_make_fp_as_ieeebv, make_fp_as_ieeebv)

zolv_term zolv_make_fp_from_ieeebv(zolv_env e, size_t ew, size_t mw, zolv_term a)
{
  // The operand's width gives just the total number of bits, so the caller has to say how they
  // split into exponent and mantissa.
  return build(e, [&](TermManager* m) { return m->make_fp_from_ieeebv(ew, mw, need(a)); });
}

// Of the operations below, the four arithmetic ones take a rounding mode because their exact
// result may not fit the format; negation, the class tests and the comparisons do not round.
ZOLV_UNARY(zolv_make_fp_isnan, make_fp_isnan)
ZOLV_UNARY(zolv_make_fp_isinf, make_fp_isinf)
ZOLV_UNARY(zolv_make_fp_iszero, make_fp_iszero)
ZOLV_UNARY(zolv_make_fp_issubnormal, make_fp_issubnormal)
ZOLV_UNARY(zolv_make_fp_neg, make_fp_neg)
ZOLV_ROUNDED(zolv_make_fp_plus, make_fp_add)
ZOLV_ROUNDED(zolv_make_fp_minus, make_fp_sub)
ZOLV_ROUNDED(zolv_make_fp_times, make_fp_mul)
ZOLV_ROUNDED(zolv_make_fp_div, make_fp_div)
ZOLV_BINARY(zolv_make_fp_equal, make_fp_equal)
ZOLV_BINARY(zolv_make_fp_lt, make_fp_lt)
ZOLV_BINARY(zolv_make_fp_leq, make_fp_le)

}  // extern "C"
