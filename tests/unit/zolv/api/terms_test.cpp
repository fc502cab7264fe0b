// Types, declarations and terms through the C interface: the Parts' edge
// cases as tables, every tester against every constructor, numerals, the
// term walk, and z3 (through its library, as a black box) reading each
// printed term and agreeing with our folded values.
#include <gtest/gtest.h>

#include <gmpxx.h>

#include <functional>
#include <map>
#include <sstream>

#include "api_support.h"
#include "unit/zolv/terms/peer_run.h"
#include "zolv/api/zolvane_internal.h"
#include "zolv/terms/smtlibprinter.h"

#ifdef QORVY_HAVE_LIBZ3
#include <z3.h>
#endif

using api_test::Env;
using api_test::take;

namespace {

TEST(ApiTypes, TypesAndDeclarations)
{
  Env e;
  zolv_env env = e.env;
  zolv_type i = zolv_get_integer_type(env), r = zolv_get_rational_type(env), b = zolv_get_bool_type(env);
  EXPECT_TRUE(zolv_is_integer_type(env, i) && !zolv_is_integer_type(env, r));
  EXPECT_TRUE(zolv_is_rational_type(env, r) && zolv_is_bool_type(env, b) && !zolv_is_bool_type(env, i));
  zolv_type bv8 = zolv_get_bv_type(env, 8);
  // Asking twice for the same width gives equal types, and one bit more gives a different one.
  EXPECT_TRUE(zolv_type_equals(bv8, zolv_get_bv_type(env, 8)));
  EXPECT_FALSE(zolv_type_equals(bv8, zolv_get_bv_type(env, 9)));
  size_t w = 0, ew = 0, mw = 0;
  EXPECT_TRUE(zolv_is_bv_type(env, bv8, &w));
  EXPECT_EQ(w, 8u);
  // A value no width here has: after the no it must still be there, so the tester writes its
  // output only on a yes.
  w = 77;
  EXPECT_FALSE(zolv_is_bv_type(env, i, &w));
  EXPECT_EQ(w, 77u);
  // The second number counts the mantissa bits without the hidden one, so 8 and 23 is the format
  // that SMT-LIB writes as (_ FloatingPoint 8 24).
  zolv_type fp = zolv_get_fp_type(env, 8, 23);
  EXPECT_TRUE(zolv_is_fp_type(env, fp, &ew, &mw));
  EXPECT_EQ(ew, 8u);
  EXPECT_EQ(mw, 23u);
  EXPECT_TRUE(zolv_is_fp_roundingmode_type(env, zolv_get_fp_roundingmode_type(env)));
  EXPECT_FALSE(zolv_is_fp_roundingmode_type(env, fp));
  zolv_type arr = zolv_get_array_type(env, i, bv8);
  zolv_type idx{nullptr}, elem{nullptr};
  // The output pointers may be null when only the yes or no is wanted; the next call asks for the
  // index and element types as well.
  EXPECT_TRUE(zolv_is_array_type(env, arr, nullptr, nullptr));
  EXPECT_TRUE(zolv_is_array_type(env, arr, &idx, &elem));
  EXPECT_TRUE(zolv_type_equals(idx, i) && zolv_type_equals(elem, bv8));
  // Set back to null so that a write by the failing tester would show.
  idx = zolv_type{nullptr};
  EXPECT_FALSE(zolv_is_array_type(env, bv8, &idx, &elem));
  EXPECT_TRUE(ZOLV_ERROR_TYPE(idx));
  zolv_type u = zolv_get_simple_type(env, "U");
  EXPECT_TRUE(zolv_type_equals(u, zolv_get_simple_type(env, "U")));

  // Function types.
  EXPECT_TRUE(ZOLV_ERROR_TYPE(zolv_get_function_type(env, &i, 0, i)));
  EXPECT_EQ(e.error(), "");
  zolv_type args[] = {i, u};
  zolv_type ft = zolv_get_function_type(env, args, 2, r);
  ASSERT_FALSE(ZOLV_ERROR_TYPE(ft));
  // ft is itself a function type, so using it as an argument type would make the new one
  // higher-order.
  EXPECT_TRUE(ZOLV_ERROR_TYPE(zolv_get_function_type(env, &ft, 1, i)));
  EXPECT_EQ(e.error(), "Higher-order functions not supported");

  // Declaring the same name again with the same type hands back the first declaration. With
  // another type it fails further down, and the message quotes the type the name already has.
  zolv_decl f = zolv_declare_function(env, "f", ft);
  EXPECT_EQ(zolv_declare_function(env, "f", ft).repr, f.repr);
  EXPECT_EQ(zolv_decl_get_arity(f), 2u);
  EXPECT_TRUE(zolv_type_equals(zolv_decl_get_arg_type(f, 0), i));
  EXPECT_TRUE(zolv_type_equals(zolv_decl_get_arg_type(f, 1), u));
  // f takes two arguments, so 2 is the first index past the end and gives the error type.
  EXPECT_TRUE(ZOLV_ERROR_TYPE(zolv_decl_get_arg_type(f, 2)));
  EXPECT_TRUE(zolv_type_equals(zolv_decl_get_return_type(f), r));
  EXPECT_EQ(take(zolv_decl_get_name(f)), "f");
  EXPECT_EQ(zolv_find_decl(env, "f").repr, f.repr);
  EXPECT_EQ(zolv_decl_get_tag(env, f), ZOLV_TAG_UNKNOWN);
  EXPECT_TRUE(ZOLV_ERROR_DECL(zolv_declare_function(env, "f", i)));
  EXPECT_NE(e.error().find(take(zolv_type_repr(ft))), std::string::npos) << e.error();

  zolv_decl x = zolv_declare_function(env, "x", i);
  EXPECT_EQ(take(zolv_decl_repr(x)), "x:" + take(zolv_type_repr(i)));
  EXPECT_NE(zolv_decl_id(x), zolv_decl_id(f));
  zolv_term xt = zolv_make_constant(env, x);
  zolv_term a = e.bool_const("a"), c = e.bool_const("c");
  zolv_term conj = zolv_make_and(env, a, c);
  // Building the same conjunction twice gives the same handle. The other tests rely on this when
  // they compare terms by repr.
  EXPECT_EQ(zolv_make_and(env, a, c).repr, conj.repr);
  EXPECT_EQ(zolv_decl_get_tag(env, zolv_term_get_decl(conj)), ZOLV_TAG_AND);
  EXPECT_EQ(zolv_decl_get_tag(env, zolv_term_get_decl(a)), 0);

  // Applications read exactly arity arguments; arity 0 is the constant.
  zolv_term uc = zolv_make_constant(env, zolv_declare_function(env, "uc", u));
  // The null term in third place is a guard: f has arity 2, and a constructor that read further
  // would meet it.
  zolv_term fargs[] = {xt, uc, zolv_term{nullptr}};
  zolv_term app = zolv_make_uf(env, f, fargs);
  ASSERT_FALSE(ZOLV_ERROR_TERM(app)) << e.error();
  EXPECT_EQ(zolv_make_term(env, f, fargs).repr, app.repr);
  // With arity 0 there is nothing to read, so the argument pointer may be null and the result is
  // the constant itself.
  EXPECT_EQ(zolv_make_uf(env, x, nullptr).repr, xt.repr);
  EXPECT_EQ(zolv_term_arity(app), 2u);
  EXPECT_EQ(zolv_term_get_arg(app, 1).repr, uc.repr);
  EXPECT_TRUE(ZOLV_ERROR_TERM(zolv_term_get_arg(app, 2)));
  EXPECT_TRUE(zolv_type_equals(zolv_term_get_type(app), r));
  EXPECT_EQ(zolv_term_get_decl(app).repr, f.repr);
  // An argument exists before the application built on it, and here its id is the smaller one.
  EXPECT_LT(zolv_term_id(xt), zolv_term_id(app));
}

TEST(ApiTerms, ConstructionEdgeCases)
{
  Env e;
  zolv_env env = e.env;
  zolv_term a = e.bool_const("a"), x = e.int_const("x");
  // Equality between Booleans is refused even for one and the same term; iff is the constructor
  // for them.
  EXPECT_TRUE(ZOLV_ERROR_TERM(zolv_make_equal(env, a, a)));
  EXPECT_EQ(e.error(), "Equality arguments can't be Boolean");
  EXPECT_FALSE(ZOLV_ERROR_TERM(zolv_make_iff(env, a, e.bool_const("b"))));
  EXPECT_TRUE(ZOLV_ERROR_TERM(zolv_make_leq(env, a, x)));
  EXPECT_NE(e.error().find("type error"), std::string::npos) << e.error();

  // A numeral takes its type from its value: 3 is an integer, 3/2 a rational.
  zolv_term three = zolv_make_number(env, "3");
  EXPECT_TRUE(zolv_type_equals(zolv_term_get_type(three), zolv_get_integer_type(env)));
  zolv_term half3 = zolv_make_number(env, "3/2");
  // Decimals and fractions are brought to lowest terms, so 1.5, 6/4 and 3/2 are one term.
  EXPECT_EQ(zolv_make_number(env, "1.5").repr, half3.repr);
  EXPECT_TRUE(zolv_type_equals(zolv_term_get_type(half3), zolv_get_rational_type(env)));
  EXPECT_EQ(zolv_make_number(env, "6/4").repr, half3.repr);
  EXPECT_TRUE(ZOLV_ERROR_TERM(zolv_make_number(env, "1/0")));
  EXPECT_EQ(e.error(), "invalid argument to Number::from_str: 1/0");

  // The same value in three bases: 255, ff and eight ones each fill 8 bits. Hexadecimal digits may
  // mix upper and lower case.
  zolv_term n255 = zolv_make_bv_number(env, "255", 8, 10);
  ASSERT_FALSE(ZOLV_ERROR_TERM(n255));
  EXPECT_EQ(zolv_make_bv_number(env, "ff", 8, 16).repr, n255.repr);
  EXPECT_EQ(zolv_make_bv_number(env, "Ff", 8, 16).repr, n255.repr);
  EXPECT_EQ(zolv_make_bv_number(env, "11111111", 8, 2).repr, n255.repr);
  // The digit 2 does not exist in base 2. In the next case the digits would be good octal, and it
  // is the base 8 that is refused.
  EXPECT_TRUE(ZOLV_ERROR_TERM(zolv_make_bv_number(env, "012", 8, 2)));
  EXPECT_EQ(e.error(), "bad value for number in base 2: 012");
  EXPECT_TRUE(ZOLV_ERROR_TERM(zolv_make_bv_number(env, "17", 8, 8)));
  EXPECT_EQ(e.error(), "unsupported base for number: 8");

  zolv_term w = zolv_make_constant(env, zolv_declare_function(env, "w", zolv_get_bv_type(env, 8)));
  // The high bit comes first, then the low one. From 2 down to 3 there is no bit, so the range is
  // empty.
  EXPECT_TRUE(ZOLV_ERROR_TERM(zolv_make_bv_extract(env, 2, 3, w)));
  EXPECT_EQ(e.error().rfind("bv extraction of an empty range: [", 0), 0u) << e.error();

  mpq_t q;
  // GMP numbers must be initialised before the interface writes into them, and cleared by the
  // caller at the end.
  mpq_init(q);
  // A word numeral is read as unsigned: eight ones give 255, not -1.
  EXPECT_EQ(zolv_term_to_number(env, n255, q), 0);
  EXPECT_EQ(mpq_class(q), mpq_class(255));
  EXPECT_EQ(zolv_term_to_number(env, zolv_make_number(env, "-7/3"), q), 0);
  EXPECT_EQ(mpq_class(q), mpq_class(-7, 3));
  // A marker in lowest terms. x is no numeral, so the call fails and must leave 11/13 in place.
  mpq_set_si(q, 11, 13);
  EXPECT_EQ(zolv_term_to_number(env, x, q), -1);
  EXPECT_EQ(mpq_class(q), mpq_class(11, 13));
  // Thirty digits do not fit a 64-bit integer, so a conversion through a machine word would lose
  // some.
  EXPECT_EQ(zolv_term_to_number(env, zolv_make_number(env, "123456789012345678901234567890"), q), 0);
  EXPECT_EQ(mpq_class(q), mpq_class("123456789012345678901234567890"));
  mpq_clear(q);

  mpz_t k, out;
  mpz_init_set_si(k, 5);
  // The marker -1 tells an untouched output from the modulus 5. It is set again before the tester
  // is tried on x, which has to leave it alone.
  mpz_init_set_si(out, -1);
  zolv_term y = e.int_const("y");
  zolv_term cong = zolv_make_int_modular_congruence(env, k, x, y);
  ASSERT_FALSE(ZOLV_ERROR_TERM(cong)) << e.error();
  EXPECT_EQ(zolv_term_is_int_modular_congruence(env, cong, out), 1);
  EXPECT_EQ(mpz_get_si(out), 5);
  mpz_set_si(out, -1);
  EXPECT_EQ(zolv_term_is_int_modular_congruence(env, x, out), 0);
  EXPECT_EQ(mpz_get_si(out), -1);
  mpz_clear(k);
  mpz_clear(out);
}

// The constants every constructor row is applied to.
struct Fixture {
  // Holds handles into the environment without owning it, so the Env passed in must outlive the
  // fixture. The names given here are also the ones the SMT-LIB spellings of the z3 test use.
  explicit Fixture(Env& e) : env(e.env)
  {
    a = e.bool_const("a");
    b = e.bool_const("b");
    x = e.int_const("x");
    y = e.int_const("y");
    p = zolv_make_constant(env, zolv_declare_function(env, "p", zolv_get_rational_type(env)));
    zolv_type bv8 = zolv_get_bv_type(env, 8);
    u = zolv_make_constant(env, zolv_declare_function(env, "u", bv8));
    v = zolv_make_constant(env, zolv_declare_function(env, "v", bv8));
    zolv_type fp = zolv_get_fp_type(env, 8, 23);
    f = zolv_make_constant(env, zolv_declare_function(env, "f", fp));
    g = zolv_make_constant(env, zolv_declare_function(env, "g", fp));
    // The array type is kept because the constant array is built from its whole type, not from the
    // element alone.
    arr_type = zolv_get_array_type(env, zolv_get_integer_type(env), zolv_get_integer_type(env));
    arr = zolv_make_constant(env, zolv_declare_function(env, "arr", arr_type));
    zolv_type args[] = {zolv_get_integer_type(env)};
    h = zolv_declare_function(env, "h", zolv_get_function_type(env, args, 1, zolv_get_integer_type(env)));
    // One rounding mode serves all rows that round, so their spellings can name RNE.
    rne = zolv_make_fp_roundingmode_nearest_even(env);
  }
  zolv_env env;
  zolv_term a, b, x, y, p, u, v, f, g, arr, rne;
  zolv_type arr_type;
  zolv_decl h;
};

// Testers are compared by address, so two rows count as the same kind exactly when they hold the
// same function.
typedef int (*Tester)(zolv_env, zolv_term);

// The testers with output parameters have more arguments than Tester allows. These wrappers pass
// null for the outputs and keep the plain yes or no.
int is_extract(zolv_env e, zolv_term t) { return zolv_term_is_bv_extract(e, t, nullptr, nullptr); }
int is_rol(zolv_env e, zolv_term t) { return zolv_term_is_bv_rol(e, t, nullptr); }
int is_ror(zolv_env e, zolv_term t) { return zolv_term_is_bv_ror(e, t, nullptr); }
int is_zext(zolv_env e, zolv_term t) { return zolv_term_is_bv_zext(e, t, nullptr); }
int is_sext(zolv_env e, zolv_term t) { return zolv_term_is_bv_sext(e, t, nullptr); }

struct Row {
  // Labels the messages and is also the key into the table of SMT-LIB spellings, so a renamed row
  // must be renamed there too.
  const char* name;
  Tester tester;
  // Builds the row's term over the fixture's constants (or, with
  // numerals, over the given values).
  std::function<zolv_term(zolv_env, Fixture&)> build;
};

// The builders capture nothing and take their operands from the fixture they are given. That lets
// the same rows run over constants and over numerals.
std::vector<Row> constructor_rows()
{
  using F = Fixture;
  // Some testers have two rows: equality on integers and on words, leq on integers and on a
  // rational with an integer, and number on both sorts of numeral. Widths have to fit the
  // operands: reading u as a float takes 1 sign, 3 exponent and 4 mantissa bits, which makes its
  // 8.
  return {
      {"and", zolv_term_is_and, [](zolv_env e, F& s) { return zolv_make_and(e, s.a, s.b); }},
      {"or", zolv_term_is_or, [](zolv_env e, F& s) { return zolv_make_or(e, s.a, s.b); }},
      {"not", zolv_term_is_not, [](zolv_env e, F& s) { return zolv_make_not(e, s.a); }},
      {"iff", zolv_term_is_iff, [](zolv_env e, F& s) { return zolv_make_iff(e, s.a, s.b); }},
      {"true", zolv_term_is_true, [](zolv_env e, F&) { return zolv_make_true(e); }},
      {"false", zolv_term_is_false, [](zolv_env e, F&) { return zolv_make_false(e); }},
      {"equal", zolv_term_is_equal, [](zolv_env e, F& s) { return zolv_make_equal(e, s.x, s.y); }},
      {"equal bv", zolv_term_is_equal, [](zolv_env e, F& s) { return zolv_make_equal(e, s.u, s.v); }},
      {"leq int", zolv_term_is_leq, [](zolv_env e, F& s) { return zolv_make_leq(e, s.x, s.y); }},
      {"leq rat", zolv_term_is_leq, [](zolv_env e, F& s) { return zolv_make_leq(e, s.p, s.x); }},
      {"plus", zolv_term_is_plus, [](zolv_env e, F& s) { return zolv_make_plus(e, s.x, s.y); }},
      {"times", zolv_term_is_times,
       [](zolv_env e, F& s) { return zolv_make_times(e, zolv_make_number(e, "3"), s.x); }},
      {"floor", zolv_term_is_floor, [](zolv_env e, F& s) { return zolv_make_floor(e, s.p); }},
      {"ite", zolv_term_is_term_ite, [](zolv_env e, F& s) { return zolv_make_term_ite(e, s.a, s.x, s.y); }},
      {"uf", zolv_term_is_uf, [](zolv_env e, F& s) { return zolv_make_uf(e, s.h, &s.x); }},
      {"number", zolv_term_is_number, [](zolv_env e, F&) { return zolv_make_number(e, "-5/7"); }},
      {"bv number", zolv_term_is_number, [](zolv_env e, F&) { return zolv_make_bv_number(e, "a5", 8, 16); }},
      {"array read", zolv_term_is_array_read, [](zolv_env e, F& s) { return zolv_make_array_read(e, s.arr, s.x); }},
      {"array write", zolv_term_is_array_write,
       [](zolv_env e, F& s) { return zolv_make_array_write(e, s.arr, s.x, s.y); }},
      {"array const", zolv_term_is_array_const,
       [](zolv_env e, F& s) { return zolv_make_array_const(e, s.arr_type, s.y); }},
      {"bv concat", zolv_term_is_bv_concat, [](zolv_env e, F& s) { return zolv_make_bv_concat(e, s.u, s.v); }},
      {"bv extract", is_extract, [](zolv_env e, F& s) { return zolv_make_bv_extract(e, 6, 2, s.u); }},
      {"bv not", zolv_term_is_bv_not, [](zolv_env e, F& s) { return zolv_make_bv_not(e, s.u); }},
      {"bv and", zolv_term_is_bv_and, [](zolv_env e, F& s) { return zolv_make_bv_and(e, s.u, s.v); }},
      {"bv or", zolv_term_is_bv_or, [](zolv_env e, F& s) { return zolv_make_bv_or(e, s.u, s.v); }},
      {"bv xor", zolv_term_is_bv_xor, [](zolv_env e, F& s) { return zolv_make_bv_xor(e, s.u, s.v); }},
      {"bv ult", zolv_term_is_bv_ult, [](zolv_env e, F& s) { return zolv_make_bv_ult(e, s.u, s.v); }},
      {"bv slt", zolv_term_is_bv_slt, [](zolv_env e, F& s) { return zolv_make_bv_slt(e, s.u, s.v); }},
      {"bv uleq", zolv_term_is_bv_uleq, [](zolv_env e, F& s) { return zolv_make_bv_uleq(e, s.u, s.v); }},
      {"bv sleq", zolv_term_is_bv_sleq, [](zolv_env e, F& s) { return zolv_make_bv_sleq(e, s.u, s.v); }},
      {"bv comp", zolv_term_is_bv_comp, [](zolv_env e, F& s) { return zolv_make_bv_comp(e, s.u, s.v); }},
      {"bv neg", zolv_term_is_bv_neg, [](zolv_env e, F& s) { return zolv_make_bv_neg(e, s.u); }},
      {"bv plus", zolv_term_is_bv_plus, [](zolv_env e, F& s) { return zolv_make_bv_plus(e, s.u, s.v); }},
      {"bv minus", zolv_term_is_bv_minus, [](zolv_env e, F& s) { return zolv_make_bv_minus(e, s.u, s.v); }},
      {"bv times", zolv_term_is_bv_times, [](zolv_env e, F& s) { return zolv_make_bv_times(e, s.u, s.v); }},
      {"bv udiv", zolv_term_is_bv_udiv, [](zolv_env e, F& s) { return zolv_make_bv_udiv(e, s.u, s.v); }},
      {"bv sdiv", zolv_term_is_bv_sdiv, [](zolv_env e, F& s) { return zolv_make_bv_sdiv(e, s.u, s.v); }},
      {"bv urem", zolv_term_is_bv_urem, [](zolv_env e, F& s) { return zolv_make_bv_urem(e, s.u, s.v); }},
      {"bv srem", zolv_term_is_bv_srem, [](zolv_env e, F& s) { return zolv_make_bv_srem(e, s.u, s.v); }},
      {"bv lshl", zolv_term_is_bv_lshl, [](zolv_env e, F& s) { return zolv_make_bv_lshl(e, s.u, s.v); }},
      {"bv lshr", zolv_term_is_bv_lshr, [](zolv_env e, F& s) { return zolv_make_bv_lshr(e, s.u, s.v); }},
      {"bv ashr", zolv_term_is_bv_ashr, [](zolv_env e, F& s) { return zolv_make_bv_ashr(e, s.u, s.v); }},
      {"bv rol", is_rol, [](zolv_env e, F& s) { return zolv_make_bv_rol(e, 3, s.u); }},
      {"bv ror", is_ror, [](zolv_env e, F& s) { return zolv_make_bv_ror(e, 3, s.u); }},
      {"bv zext", is_zext, [](zolv_env e, F& s) { return zolv_make_bv_zext(e, 4, s.u); }},
      {"bv sext", is_sext, [](zolv_env e, F& s) { return zolv_make_bv_sext(e, 4, s.u); }},
      {"int to bv", zolv_term_is_int_to_bv, [](zolv_env e, F& s) { return zolv_make_int_to_bv(e, 8, s.x); }},
      {"int from ubv", zolv_term_is_int_from_ubv, [](zolv_env e, F& s) { return zolv_make_int_from_ubv(e, s.u); }},
      {"int from sbv", zolv_term_is_int_from_sbv, [](zolv_env e, F& s) { return zolv_make_int_from_sbv(e, s.u); }},
      {"rm nearest even", zolv_term_is_fp_roundingmode_nearest_even,
       [](zolv_env e, F&) { return zolv_make_fp_roundingmode_nearest_even(e); }},
      {"rm zero", zolv_term_is_fp_roundingmode_zero, [](zolv_env e, F&) { return zolv_make_fp_roundingmode_zero(e); }},
      {"rm plus inf", zolv_term_is_fp_roundingmode_plus_inf,
       [](zolv_env e, F&) { return zolv_make_fp_roundingmode_plus_inf(e); }},
      {"rm minus inf", zolv_term_is_fp_roundingmode_minus_inf,
       [](zolv_env e, F&) { return zolv_make_fp_roundingmode_minus_inf(e); }},
      {"rm nearest away", zolv_term_is_fp_roundingmode_nearest_away,
       [](zolv_env e, F&) { return zolv_make_fp_roundingmode_nearest_away(e); }},
      {"fp plus", zolv_term_is_fp_plus, [](zolv_env e, F& s) { return zolv_make_fp_plus(e, s.rne, s.f, s.g); }},
      {"fp minus", zolv_term_is_fp_minus, [](zolv_env e, F& s) { return zolv_make_fp_minus(e, s.rne, s.f, s.g); }},
      {"fp times", zolv_term_is_fp_times, [](zolv_env e, F& s) { return zolv_make_fp_times(e, s.rne, s.f, s.g); }},
      {"fp div", zolv_term_is_fp_div, [](zolv_env e, F& s) { return zolv_make_fp_div(e, s.rne, s.f, s.g); }},
      {"fp equal", zolv_term_is_fp_equal, [](zolv_env e, F& s) { return zolv_make_fp_equal(e, s.f, s.g); }},
      {"fp lt", zolv_term_is_fp_lt, [](zolv_env e, F& s) { return zolv_make_fp_lt(e, s.f, s.g); }},
      {"fp leq", zolv_term_is_fp_leq, [](zolv_env e, F& s) { return zolv_make_fp_leq(e, s.f, s.g); }},
      {"fp neg", zolv_term_is_fp_neg, [](zolv_env e, F& s) { return zolv_make_fp_neg(e, s.f); }},
      {"fp isnan", zolv_term_is_fp_isnan, [](zolv_env e, F& s) { return zolv_make_fp_isnan(e, s.f); }},
      {"fp isinf", zolv_term_is_fp_isinf, [](zolv_env e, F& s) { return zolv_make_fp_isinf(e, s.f); }},
      {"fp iszero", zolv_term_is_fp_iszero, [](zolv_env e, F& s) { return zolv_make_fp_iszero(e, s.f); }},
      {"fp issubnormal", zolv_term_is_fp_issubnormal,
       [](zolv_env e, F& s) { return zolv_make_fp_issubnormal(e, s.f); }},
      {"fp cast", zolv_term_is_fp_cast, [](zolv_env e, F& s) { return zolv_make_fp_cast(e, 11, 52, s.rne, s.f); }},
      {"fp from sbv", zolv_term_is_fp_from_sbv,
       [](zolv_env e, F& s) { return zolv_make_fp_from_sbv(e, 8, 23, s.rne, s.u); }},
      {"fp from ubv", zolv_term_is_fp_from_ubv,
       [](zolv_env e, F& s) { return zolv_make_fp_from_ubv(e, 8, 23, s.rne, s.u); }},
      {"fp to bv", zolv_term_is_fp_to_bv, [](zolv_env e, F& s) { return zolv_make_fp_to_bv(e, 8, s.rne, s.f); }},
      {"fp as ieeebv", zolv_term_is_fp_as_ieeebv, [](zolv_env e, F& s) { return zolv_make_fp_as_ieeebv(e, s.f); }},
      {"fp from ieeebv", zolv_term_is_fp_from_ieeebv,
       [](zolv_env e, F& s) { return zolv_make_fp_from_ieeebv(e, 3, 4, s.u); }},
  };
}

// The construction-time simplifier normalises some operators into others
// (bvule into a negated bvult, bvsub into bvadd and bvneg); the testers are
// tried on the operators as built, so it is off while the rows are built.
struct NoSimplification {
  // The manager is declared before the saved flag and so is initialised first, which matters
  // because the flag is read through it.
  explicit NoSimplification(zolv_env env) : m(zolv::api::mgr_of(env)), saved(m->simplifications_enabled())
  {
    m->enable_simplifications(false);
  }
  // Puts back the former setting instead of switching on. As a destructor it also runs when a
  // failing ASSERT returns from the test early.
  ~NoSimplification() { m->enable_simplifications(saved); }
  zolv::TermManager* m;
  bool saved;
};

TEST(ApiTerms, EveryTesterAnswersExactlyOnItsConstructor)
{
  Env e;
  Fixture s(e);
  std::vector<Row> rows = constructor_rows();
  // terms[j] has to be the term of rows[j]. A row that cannot be built ends the test, so the two
  // lists never shift against each other.
  std::vector<zolv_term> terms;
  {
    // The block ends the switched-off state before the testers run, so the terms built further
    // down go through the simplifier again.
    NoSimplification raw(e.env);
    for (const Row& r : rows) {
      zolv_term t = r.build(e.env, s);
      ASSERT_FALSE(ZOLV_ERROR_TERM(t)) << r.name << ": " << e.error();
      terms.push_back(t);
    }
  }
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (std::size_t j = 0; j < rows.size(); ++j) {
      // A yes is expected on the diagonal and between rows with a common tester: is_equal accepts
      // the integer and the word equality, but no other row.
      bool expected = rows[i].tester == rows[j].tester;
      EXPECT_EQ(rows[i].tester(e.env, terms[j]) != 0, expected)
          << "tester of " << rows[i].name << " on the term of " << rows[j].name << ": "
          << take(zolv_term_repr(terms[j]));
    }

  // The testers with parameters write them only on a yes.
  size_t hi = 99, lo = 99, n = 99;
  EXPECT_FALSE(zolv_term_is_bv_extract(e.env, s.u, &hi, &lo));
  EXPECT_EQ(hi + lo, 198u);
  EXPECT_TRUE(zolv_term_is_bv_extract(e.env, zolv_make_bv_extract(e.env, 6, 2, s.u), &hi, &lo));
  EXPECT_EQ(hi, 6u);
  EXPECT_EQ(lo, 2u);
  EXPECT_FALSE(zolv_term_is_bv_zext(e.env, s.u, &n));
  EXPECT_EQ(n, 99u);
  // The amount is the number of added bits, 4, and not the resulting width, which is 12.
  EXPECT_TRUE(zolv_term_is_bv_sext(e.env, zolv_make_bv_sext(e.env, 4, s.u), &n));
  EXPECT_EQ(n, 4u);
  EXPECT_TRUE(zolv_term_is_bv_ror(e.env, zolv_make_bv_ror(e.env, 3, s.u), &n));
  EXPECT_EQ(n, 3u);

  // The generic testers.
  struct Generic {
    zolv_term t;
    // The expected answers, in this order. A Boolean constant is all three, x only a constant and
    // an equality only an atom. The constant true, a conjunction and an integer application are
    // none of them.
    bool atom, constant, bool_constant;
  } generic[] = {
      {s.a, true, true, true},
      {s.x, false, true, false},
      {zolv_make_true(e.env), false, false, false},
      {zolv_make_equal(e.env, s.x, s.y), true, false, false},
      {zolv_make_and(e.env, s.a, s.b), false, false, false},
      {zolv_make_bv_ult(e.env, s.u, s.v), true, false, false},
      {zolv_make_uf(e.env, s.h, &s.x), false, false, false},
  };
  for (const Generic& g : generic) {
    std::string text = take(zolv_term_repr(g.t));
    EXPECT_EQ(zolv_term_is_atom(e.env, g.t) != 0, g.atom) << text;
    EXPECT_EQ(zolv_term_is_constant(e.env, g.t) != 0, g.constant) << text;
    EXPECT_EQ(zolv_term_is_boolean_constant(e.env, g.t) != 0, g.bool_constant) << text;
  }
}

// What a walk saw and what to answer it. An answer of 0 goes on, 1 passes over the arguments, and
// 2 ends the walk.
struct Visit {
  // Term id and phase, in the order of the calls: 1 before the arguments of the term, 0 after
  // them.
  std::vector<std::pair<size_t, int>> seen;
  std::function<int(zolv_term, int)> answer = [](zolv_term, int) { return 0; };
};

// Takes the Visit back out of the user pointer. It notes the call before it asks for the answer,
// so a call that skips or stops is in the list as well.
int record(zolv_env, zolv_term t, int pre, void* data)
{
  auto* v = static_cast<Visit*>(data);
  v->seen.push_back({zolv_term_id(t), pre});
  return v->answer(t, pre);
}

TEST(ApiTerms, VisitOrderSkipAndStop)
{
  Env e;
  zolv_term a = e.bool_const("a"), b = e.bool_const("b");
  zolv_term ab = zolv_make_and(e.env, a, b);
  size_t A = zolv_term_id(a), B = zolv_term_id(b), AB = zolv_term_id(ab);
  Visit v;
  ASSERT_EQ(zolv_visit_term(e.env, ab, record, &v), 0);
  // The argument order of the stored term decides; the last one comes first.
  size_t first = zolv_term_id(zolv_term_get_arg(ab, 1)), second = zolv_term_id(zolv_term_get_arg(ab, 0));
  // The conjunction opens first and closes last. A constant has no arguments, so its two calls
  // follow each other directly.
  EXPECT_EQ(v.seen, (std::vector<std::pair<size_t, int>>{{AB, 1}, {first, 1}, {first, 0}, {second, 1}, {second, 0}, {AB, 0}}));
  // Construction may have reordered the arguments, so either order will do, as long as both
  // constants are there.
  EXPECT_TRUE((first == A && second == B) || (first == B && second == A));

  // A subterm under two parents: once before, once after.
  zolv_term x = e.int_const("x"), y = e.int_const("y");
  zolv_type int_type = zolv_get_integer_type(e.env);
  zolv_decl h = zolv_declare_function(e.env, "h", zolv_get_function_type(e.env, &int_type, 1, int_type));
  zolv_term hx = zolv_make_uf(e.env, h, &x);
  // h(x) is an argument of both equalities, and x is reached through h(x) as well as directly. A
  // walk over the tree instead of the shared terms would meet them more than once.
  zolv_term shared = zolv_make_and(e.env, zolv_make_equal(e.env, hx, y), zolv_make_equal(e.env, x, hx));
  Visit w;
  ASSERT_EQ(zolv_visit_term(e.env, shared, record, &w), 0);
  std::map<size_t, std::pair<int, int>> counts;
  // The first number counts the calls before the arguments, the second those after. A term met for
  // the first time starts with both at zero.
  for (auto& [id, p] : w.seen) (p ? counts[id].first : counts[id].second)++;
  EXPECT_EQ(counts[zolv_term_id(hx)], std::make_pair(1, 1));
  EXPECT_EQ(counts[zolv_term_id(x)], std::make_pair(1, 1));
  for (auto& [id, c] : counts) EXPECT_EQ(c, std::make_pair(1, 1)) << id;
  // shared, two equalities, hx, x, y.
  EXPECT_EQ(counts.size(), 6u);

  Visit skip;
  // Skipping leaves out the arguments but not the closing call of the term itself, so two calls
  // remain.
  skip.answer = [](zolv_term, int) { return 1; };
  ASSERT_EQ(zolv_visit_term(e.env, ab, record, &skip), 0);
  EXPECT_EQ(skip.seen, (std::vector<std::pair<size_t, int>>{{AB, 1}, {AB, 0}}));

  Visit stop;
  // Stopping is no failure: the walk returns 0, and the first call is also the last.
  stop.answer = [](zolv_term, int) { return 2; };
  ASSERT_EQ(zolv_visit_term(e.env, ab, record, &stop), 0);
  EXPECT_EQ(stop.seen, (std::vector<std::pair<size_t, int>>{{AB, 1}}));

  // A stop in a post-visit ends the walk there.
  Visit late;
  late.answer = [](zolv_term, int p) { return p ? 0 : 2; };
  ASSERT_EQ(zolv_visit_term(e.env, ab, record, &late), 0);
  // Three calls happen: the conjunction opens, its first argument opens, and that argument closes
  // with the answer to stop.
  EXPECT_EQ(late.seen.size(), 3u);

  // A deep chain is walked without deep recursion.
  zolv_term deep = x;
  // The term is read as an argument array of length one and then replaced by the result. The
  // 100000 applications and x make 100001 different terms, each seen twice.
  for (int i = 0; i < 100000; ++i) deep = zolv_make_uf(e.env, h, &deep);
  Visit big;
  ASSERT_EQ(zolv_visit_term(e.env, deep, record, &big), 0);
  EXPECT_EQ(big.seen.size(), 2u * 100001);
}

#ifdef QORVY_HAVE_LIBZ3
// Does nothing on purpose: an error shows as a missing or different line in z3's output, and the
// caller compares every line it reads.
void ignore_z3_error(Z3_context, Z3_error_code) {}

// z3's output on a script.
std::string z3_run(const std::string& script)
{
  // The configuration is needed only to make the context and can go right after it.
  Z3_config cfg = Z3_mk_config();
  Z3_context ctx = Z3_mk_context(cfg);
  Z3_del_config(cfg);
  Z3_set_error_handler(ctx, ignore_z3_error);
  // The text belongs to the context, so it is copied into a string before the context is deleted.
  std::string out = Z3_eval_smtlib2_string(ctx, script.c_str());
  Z3_del_context(ctx);
  return out;
}
#endif

// The row's term over constants, against the same operator applied to the
// constants' values (folded by our construction-time simplifier): printed
// by our writer, z3 must read the script and find no difference.
TEST(ApiTerms, PrintedTermsAgreeWithZ3)
{
#ifndef QORVY_HAVE_LIBZ3
  GTEST_SKIP() << "z3's library is not installed";
#else
  Env e;
  Fixture vars(e);
  // The same constructors over numerals.
  Fixture vals(e);
  // Only the operands with a value are replaced. The array, h and the rounding mode stay as the
  // fixture made them, so a row such as h(7) does not become a numeral.
  vals.a = zolv_make_true(e.env);
  vals.b = zolv_make_false(e.env);
  vals.x = zolv_make_number(e.env, "7");
  vals.y = zolv_make_number(e.env, "-3");
  vals.p = zolv_make_number(e.env, "5/2");
  // As an unsigned word this is 165, as a signed one -91. Against v = 3 the signed and unsigned
  // operators therefore differ: 165 < 3 is false, -91 < 3 is true.
  vals.u = zolv_make_bv_number(e.env, "a5", 8, 16);
  vals.v = zolv_make_bv_number(e.env, "3", 8, 10);
  // Both values are exact in binary, so making them loses nothing. Their quotient, -2/3, is not
  // exact and exercises the rounding.
  vals.f = zolv_make_fp_rat_number(e.env, "1.5", 8, 23, vals.rne);
  vals.g = zolv_make_fp_rat_number(e.env, "-2.25", 8, 23, vals.rne);
  zolv_env env = e.env;
  // Boolean rows need iff, because the equality constructor refuses Boolean arguments.
  auto eq = [env](zolv_term s, zolv_term t) {
    return zolv_is_bool_type(env, zolv_term_get_type(s)) ? zolv_make_iff(env, s, t) : zolv_make_equal(env, s, t);
  };
  // Ties each constant to its numeral. The array and h have no value and are left out.
  zolv_term bind = zolv_make_true(env);
  for (auto [c, k] : std::vector<std::pair<zolv_term, zolv_term>>{{vars.a, vals.a}, {vars.b, vals.b},
                                                                  {vars.x, vals.x}, {vars.y, vals.y},
                                                                  {vars.p, vals.p}, {vars.u, vals.u},
                                                                  {vars.v, vals.v}, {vars.f, vals.f},
                                                                  {vars.g, vals.g}})
    bind = zolv_make_and(env, bind, eq(c, k));
  ASSERT_FALSE(ZOLV_ERROR_TERM(bind)) << e.error();

  zolv::TermManager* mgr = zolv::api::mgr_of(env);
  zolv::Configuration::Printer settings;
  // A copy of the environment's settings. The printers below are given its address, so it stays in
  // scope until the last one is done.
  settings = zolv::api::env_of(env)->get_config().printer;
  // What each row's operator is called in SMT-LIB, read by z3 itself.
  const std::map<std::string, std::string> smtlib = {
      {"and", "(and a b)"},
      {"or", "(or a b)"},
      {"not", "(not a)"},
      {"iff", "(= a b)"},
      {"true", "true"},
      {"false", "false"},
      {"equal", "(= x y)"},
      {"equal bv", "(= u v)"},
      {"leq int", "(<= x y)"},
      {"leq rat", "(<= p x)"},
      {"plus", "(+ x y)"},
      {"times", "(* 3 x)"},
      {"floor", "(to_int p)"},
      {"ite", "(ite a x y)"},
      {"uf", "(h x)"},
      {"number", "(/ (- 5) 7)"},
      {"bv number", "#xa5"},
      {"array read", "(select arr x)"},
      {"array write", "(store arr x y)"},
      {"array const", "((as const (Array Int Int)) y)"},
      {"bv concat", "(concat u v)"},
      {"bv extract", "((_ extract 6 2) u)"},
      {"bv not", "(bvnot u)"},
      {"bv and", "(bvand u v)"},
      {"bv or", "(bvor u v)"},
      {"bv xor", "(bvxor u v)"},
      {"bv ult", "(bvult u v)"},
      {"bv slt", "(bvslt u v)"},
      {"bv uleq", "(bvule u v)"},
      {"bv sleq", "(bvsle u v)"},
      {"bv comp", "(bvcomp u v)"},
      {"bv neg", "(bvneg u)"},
      {"bv plus", "(bvadd u v)"},
      {"bv minus", "(bvsub u v)"},
      {"bv times", "(bvmul u v)"},
      {"bv udiv", "(bvudiv u v)"},
      {"bv sdiv", "(bvsdiv u v)"},
      {"bv urem", "(bvurem u v)"},
      {"bv srem", "(bvsrem u v)"},
      {"bv lshl", "(bvshl u v)"},
      {"bv lshr", "(bvlshr u v)"},
      {"bv ashr", "(bvashr u v)"},
      {"bv rol", "((_ rotate_left 3) u)"},
      {"bv ror", "((_ rotate_right 3) u)"},
      {"bv zext", "((_ zero_extend 4) u)"},
      {"bv sext", "((_ sign_extend 4) u)"},
      {"int to bv", "((_ int2bv 8) x)"},
      {"int from ubv", "(bv2nat u)"},
      {"rm nearest even", "RNE"},
      {"rm zero", "RTZ"},
      {"rm plus inf", "RTP"},
      {"rm minus inf", "RTN"},
      {"rm nearest away", "RNA"},
      {"fp plus", "(fp.add RNE f g)"},
      {"fp minus", "(fp.sub RNE f g)"},
      {"fp times", "(fp.mul RNE f g)"},
      {"fp div", "(fp.div RNE f g)"},
      {"fp equal", "(fp.eq f g)"},
      {"fp lt", "(fp.lt f g)"},
      {"fp leq", "(fp.leq f g)"},
      {"fp neg", "(fp.neg f)"},
      {"fp isnan", "(fp.isNaN f)"},
      {"fp isinf", "(fp.isInfinite f)"},
      {"fp iszero", "(fp.isZero f)"},
      {"fp issubnormal", "(fp.isSubnormal f)"},
      {"fp cast", "((_ to_fp 11 53) RNE f)"},
      {"fp from sbv", "((_ to_fp 8 24) RNE u)"},
      {"fp from ubv", "((_ to_fp_unsigned 8 24) RNE u)"},
      {"fp to bv", "((_ fp.to_sbv 8) RNE f)"},
      {"fp from ieeebv", "((_ to_fp 3 5) u)"},
  };
  int folded = 0;
  // Each row adds two entries here and two check-sat commands to the joint script, in the same
  // order. Line i of z3's output thus belongs to names[i].
  std::vector<std::string> names, scripts;
  std::string all;
  for (const Row& r : constructor_rows()) {
    // z3 4.8 has no sbv_to_int, and SMT-LIB has no operator from a float
    // to its IEEE bits (our writer prints it under its own name).
    if (std::string(r.name) == "int from sbv" || std::string(r.name) == "fp as ieeebv") continue;
    // The same builder runs twice, giving the operator over the constants and its value over the
    // numerals. For bv plus these are u + v and 165 + 3 = 168.
    zolv_term t = r.build(env, vars), k = r.build(env, vals);
    ASSERT_FALSE(ZOLV_ERROR_TERM(t) || ZOLV_ERROR_TERM(k)) << r.name << ": " << e.error();
    // Counts the rows whose value really became a numeral or a truth value. Where nothing folds,
    // both sides are applications and the comparison proves less.
    if (zolv_term_is_number(env, k) || zolv_term_is_true(env, k) || zolv_term_is_false(env, k)) ++folded;
    // Asks for a model in which the constants have their values and the two terms still differ.
    // Unsat means that z3 and the folded value agree.
    zolv_term differ = zolv_make_and(env, bind, zolv_make_not(env, eq(t, k)));
    ASSERT_FALSE(ZOLV_ERROR_TERM(differ)) << r.name << ": " << e.error();
    std::ostringstream text;
    zolv::SmtLib2TermPrinter printer(mgr, &settings, "", "", true, nullptr);
    printer.print_formula(text, zolv::api::term_of(differ));
    names.push_back(r.name);
    scripts.push_back(text.str());
    // Push and pop keep each script's declarations and assertions to itself, so the next one can
    // declare the same names again.
    all += "(push 1)\n" + zolv_test::z3_spelling(text.str()) + "(check-sat)\n(pop 1)\n";
    // The folded value against z3's own reading of the operator's name.
    auto named = smtlib.find(r.name);
    // A new row needs a spelling in the table as well, unless it is skipped above. Float formats
    // count the hidden bit there, so the cast built with 11 and 52 reads to_fp 11 53.
    ASSERT_NE(named, smtlib.end()) << r.name;
    // The first stream takes the whole formula with the bindings, the second just the value, which
    // is placed inside an assertion of this test's own.
    std::ostringstream bound, value;
    zolv::SmtLib2TermPrinter p1(mgr, &settings, "", "", true, nullptr);
    p1.print_formula(bound, zolv::api::term_of(bind));
    zolv::SmtLib2TermPrinter p2(mgr, &settings, "", "", true, nullptr);
    p2.print_atom(value, zolv::api::term_of(k));
    // The bindings do not mention h and arr, so printing them does not declare these two and the
    // script must.
    std::string declare_h = "(declare-fun h (Int) Int)\n(declare-fun arr () (Array Int Int))\n";
    // Here the operator does not pass through our printer, so a wrong name and a wrong fold cannot
    // cancel out. For bv extract, bits 6 to 2 of 10100101 are 01001, and z3 must find no
    // difference from 9.
    std::string check = declare_h + bound.str() + "(assert (not (= " + named->second + " " + value.str() + ")))\n";
    names.push_back(std::string(r.name) + " by name");
    scripts.push_back(check);
    all += "(push 1)\n" + zolv_test::z3_spelling(check) + "(check-sat)\n(pop 1)\n";
  }
  std::istringstream answers(z3_run(all));
  std::string line;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Output that ends early fails with the name of the first script left without an answer.
    ASSERT_TRUE(static_cast<bool>(std::getline(answers, line))) << names[i];
    EXPECT_EQ(line, "unsat") << names[i] << ":\n" << scripts[i];
    // An error message takes up a line of its own and shifts the answers after it, so later
    // comparisons would blame the wrong rows.
    if (line != "unsat") break;
  }
  // Most operators fold on numerals; the comparison is then a real one.
  EXPECT_GT(folded, 30);
#endif
}

}  // namespace
