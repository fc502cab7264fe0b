// Bit-vector, floating-point and array builders, their registries and the
// recognisers that read them back.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "zolv/terms/termmanager.h"

namespace zolv {
namespace {

// Turns an expected throw into a string that EXPECT_EQ can compare. When nothing is thrown the
// result is "<no error>", so a missing check shows up as a mismatch. An exception that is not an E
// passes through and fails the test, which makes the choice between the default and
// message_of<Exception> part of what is tested.
template <class E = TermManager::error, class F>
std::string message_of(F f)
{
  try {
    f();
  } catch (const E& e) {
    return e.get_msg();
  }
  return "<no error>";
}

// The manager has to stay the first member: I, R and B are initialised from it, and members are
// initialised in declaration order. Each test builds its own M, so symbols and types start fresh.
struct M {
  TermManager m;
  const DataType* I = m.get_int_type();
  const DataType* R = m.get_real_type();
  const DataType* B = m.get_bool_type();
  const Term* c(const char* n, const DataType* t) { return m.make_constant(m.make_symbol(n, t)); }
  const Term* bv(const char* n, unsigned long w) { return c(n, m.get_bv_type(w)); }
  const Term* fp(const char* n, unsigned long e, unsigned long s) { return c(n, m.get_fp_type(e, s)); }
  std::string text(const DataType* t) { return t->to_str(); }
};

// Doubles an exact number, so results beyond 64 bits stay exact: pow2(64) is 18446744073709551616,
// and pow2(0) is 1.
QNumber pow2(unsigned n)
{
  QNumber r(1L);
  for (unsigned i = 0; i < n; ++i) r *= 2L;
  return r;
}

TEST(BitVectorBuildersTest, SymbolsTypesAndNames)
{
  M f;
  const Term* a = f.bv("a", 32);
  const Term* b = f.bv("b", 32);
  const Term* c8 = f.bv("c", 8);
  const Term* s16 = f.bv("s", 16);
  // Types are shared, so the tests compare them by pointer.
  EXPECT_EQ(f.m.get_bv_type(32), f.m.get_bv_type(32));
  // The type that names a width may be made for 0, although no bit-vector may have that width.
  EXPECT_EQ(f.m.get_type_from_width(0)->get_name(), "0");

  const Term* add1 = f.m.make_bv_add(a, b);
  // Building the same application twice yields the same term. Swapping the operands is only
  // required to keep the symbol, which depends on the width alone.
  EXPECT_EQ(add1, f.m.make_bv_add(a, b));
  EXPECT_STREQ(add1->symbol->name, "`bvadd_32`");
  EXPECT_EQ(f.m.make_bv_add(b, a)->symbol, add1->symbol);
  EXPECT_STREQ(f.m.make_bv_add(c8, c8)->symbol->name, "`bvadd_8`");
  EXPECT_EQ(f.m.make_bv_ult(a, b)->symbol->get_output_type(), f.B);
  // The comparison make_bv_ult yields a Bool, whereas make_bv_comp yields a bit-vector of width 1.
  EXPECT_EQ(f.m.make_bv_comp(a, b)->symbol->get_output_type(), f.m.get_bv_type(1));

  // Extending by 0 bits is not simplified to the operand; it still applies a symbol, whose name
  // holds the amount and then the operand width.
  const Term* sx = f.m.make_bv_sign_extend(0, s16);
  EXPECT_STREQ(sx->symbol->name, "`bvsext_0_16`");
  EXPECT_EQ(f.text(sx->symbol->type), f.text(f.m.get_function_type({f.m.get_bv_type(16)}, f.m.get_bv_type(16))));
  // The first argument is the number of bits added, not the final width: 16 + 16 = 32.
  EXPECT_EQ(f.m.make_bv_zero_extend(16, s16)->symbol->get_output_type(), f.m.get_bv_type(32));
  // The rotation amount is kept as given and not reduced by the width: on 32 bits, 40 and 8 rotate
  // equally far but have different symbols.
  const Term* rol40 = f.m.make_bv_rotate_left(40, a);
  EXPECT_STREQ(rol40->symbol->name, "`bvrol_40_32`");
  EXPECT_NE(f.m.make_bv_rotate_left(8, a)->symbol, rol40->symbol);
  EXPECT_STREQ(f.m.make_bv_rotate_right(3, a)->symbol->name, "`bvror_3_32`");

  // Taking all the bits is not simplified either. The name holds the high bit, the low bit and the
  // operand width, and the result has 7 - 0 + 1 = 8 bits.
  const Term* ex = f.m.make_bv_extract(7, 0, c8);
  EXPECT_NE(ex, c8);
  EXPECT_STREQ(ex->symbol->name, "`bvextract_7_0_8`");
  EXPECT_EQ(f.m.make_bv_extract(7, 0, a)->symbol->get_output_type(), f.m.get_bv_type(8));
  // The result width is the sum of both, 8 + 24 = 32, and the operands keep their order.
  const Term* cc = f.m.make_bv_concat(c8, f.bv("d", 24));
  EXPECT_STREQ(cc->symbol->name, "`bvconcat_8_24`");
  EXPECT_EQ(cc->symbol->get_output_type(), f.m.get_bv_type(32));
  EXPECT_EQ(cc->get_child(0), c8);

  const Term* i = f.c("i", f.I);
  // The width in the name is that of the result when converting to a bit-vector, and that of the
  // operand when converting from one.
  EXPECT_STREQ(f.m.make_int_to_bv(16, i)->symbol->name, "`int2bv_16`");
  EXPECT_STREQ(f.m.make_int_from_ubv(c8)->symbol->name, "`ubv2int_8`");
  EXPECT_EQ(f.m.make_int_from_sbv(c8)->symbol->get_output_type(), f.I);
  const Term* j = f.c("j", f.I);
  // The modulus belongs to the symbol and not to the children, so the recogniser recovers it from
  // the symbol alone.
  const Term* cg = f.m.make_int_modular_congruence(QNumber(3L), i, j);
  EXPECT_STREQ(cg->symbol->name, "`int_mod_congr_3`");
  EXPECT_EQ(cg->get_child(0), i);
  EXPECT_EQ(cg->get_child(1), j);
  EXPECT_EQ(cg->symbol->get_output_type(), f.B);
  QNumber k;
  EXPECT_TRUE(f.m.is_int_modular_congruence(cg->symbol, &k));
  EXPECT_TRUE(k == QNumber(3L));

  // Bit-vector types are finite domains of 2^w elements.
  QNumber size;
  EXPECT_TRUE(f.m.is_finite_domain_type(f.m.get_bv_type(8), &size));
  EXPECT_TRUE(size == QNumber(256L));
  EXPECT_FALSE(f.m.is_finite_domain_type(f.m.get_fp_type(8, 23), &size));
}

TEST(BitVectorBuildersTest, ErrorsAndTypeChecking)
{
  M f;
  const Term* c8 = f.bv("c", 8);
  const Term* c16 = f.bv("d", 16);
  const Term* x = f.c("x", f.I);
  // Taken after the operands are declared, so that only symbols added by the failing calls would
  // change the number.
  std::size_t symbols = f.m.get_signature()->size();
  // Bits of an 8-bit term are numbered 0 to 7, so 8 is the first high bit out of range.
  EXPECT_EQ(message_of<Exception>([&] { f.m.make_bv_extract(8, 0, c8); }),
            "range too large in bv extraction. arg has width 8, but range is [8:0]");
  // x is an Int here, yet the message is about the range: an empty range is reported before the
  // operand's type is looked at.
  EXPECT_EQ(message_of<Exception>([&] { f.m.make_bv_extract(3, 5, x); }), "bv extraction of an empty range: [3:5]");
  EXPECT_EQ(message_of([&] { f.m.make_bv_extract(3, 1, x); }), "type error. term x is not a bit-vector");
  // The comparison is exact, and so is the spelling: extract and not write "bit-vector", while
  // add, concat and the conversion to Int write "bit vector".
  EXPECT_EQ(message_of([&] { f.m.make_bv_not(x); }), "type error. term x is not a bit-vector");
  EXPECT_EQ(message_of([&] { f.m.make_bv_add(x, c8); }), "type error. term x is not a bit vector");
  EXPECT_EQ(message_of([&] { f.m.make_bv_concat(c8, x); }), "type error. term x is not a bit vector");
  EXPECT_EQ(message_of([&] { f.m.make_int_from_ubv(x); }), "type error. term x is not a bit vector");
  // A modulus has to be a positive integer, hence one fraction, zero and one negative number.
  EXPECT_EQ(message_of<Exception>([&] { f.m.make_int_modular_congruence_symbol(QNumber(3L, 2L)); }),
            "invalid modulus in make_int_modular_congruence_symbol: 3/2");
  EXPECT_EQ(message_of<Exception>([&] { f.m.make_int_modular_congruence_symbol(QNumber(0L)); }),
            "invalid modulus in make_int_modular_congruence_symbol: 0");
  EXPECT_EQ(message_of<Exception>([&] { f.m.make_int_modular_congruence_symbol(QNumber(-3L)); }),
            "invalid modulus in make_int_modular_congruence_symbol: -3");
  // The builders' own checks leave no symbol behind.
  EXPECT_EQ(f.m.get_signature()->size(), symbols);

  // The first operand fixes the width, so the second is the one reported. The name in brackets is
  // the builder called. This mismatch comes after the symbol count has been compared and is not
  // covered by it.
  EXPECT_EQ(message_of([&] { f.m.make_bv_add(c8, c16); }),
            "type error. term d has type <BitVec, 16, >, but <BitVec, 8, > was expected. (make_bv_add)");
  EXPECT_EQ(message_of([&] { f.m.make_int_to_bv(8, c8); }),
            "type error. term c has type <BitVec, 8, >, but Int was expected. (make_int_to_bv)");
  // Stays at the end, because the switch applies to the whole manager and the error checks above
  // need it on.
  f.m.enable_typechecking(false);
  EXPECT_EQ(f.m.make_bv_add(c8, c16)->get_child(1), c16);
}

TEST(BitVectorBuildersTest, Numbers)
{
  M f;
  // A number is a symbol named value_width. Both overloads, native integer and QNumber, must lead
  // to the same term.
  const Term* n = f.m.make_bv_number(255, 8);
  EXPECT_STREQ(n->symbol->name, "255_8");
  EXPECT_EQ(n, f.m.make_bv_number(QNumber(255L), 8));
  EXPECT_EQ(n->symbol->type, f.m.get_bv_type(8));
  QNumber v;
  EXPECT_TRUE(f.m.is_number(n->symbol, &v));
  EXPECT_TRUE(v == QNumber(255L));
  // A number counts as interpreted, and is_constant is reserved for declared symbols, so it
  // answers false.
  EXPECT_TRUE(f.m.is_interpreted(n->symbol));
  EXPECT_FALSE(f.m.is_constant(n->symbol));
  EXPECT_EQ(message_of<Exception>([&] { f.m.make_bv_number(256, 8); }), "the number 256 doesn't fit in 8 bits");
  // No term has width 0 (nor more bits than the limit).
  EXPECT_EQ(message_of<Exception>([&] { f.m.make_bv_number(0, 0); }),
            "bit-vector width 0: a bit-vector has at least one bit");
  // The limit itself, 16777216, is 2^24; the test asks for one more.
  EXPECT_EQ(message_of<Exception>([&] { f.m.get_bv_type(TermManager::max_bv_width + 1); }),
            "bit-vector width 16777217 exceeds the limit 16777216");
  // The value is checked before the width: 1 does not fit in 0 bits and gets the fit message,
  // while 0 does fit and gets as far as the width error above.
  EXPECT_EQ(message_of<Exception>([&] { f.m.make_bv_number(1, 0); }), "the number 1 doesn't fit in 0 bits");
  // The largest 64-bit value must pass and its successor fail, which also shows that the bound is
  // computed without wrapping at 64 bits.
  QNumber max64 = pow2(64) - QNumber(1L);
  EXPECT_STREQ(f.m.make_bv_number(max64, 64)->symbol->name, "18446744073709551615_64");
  EXPECT_EQ(message_of<Exception>([&] { f.m.make_bv_number(pow2(64), 64); }),
            "the number 18446744073709551616 doesn't fit in 64 bits");
  EXPECT_EQ(message_of([&] { f.m.make_bv_number(-1, 8); }), "can't make a bv number from a negative number: -1");
  EXPECT_EQ(message_of([&] { f.m.make_bv_number(QNumber(1L, 2L), 8); }),
            "can't make a bv number from a fractional number: 1/2");
  // Numbers share the name space of declared symbols, so a user symbol called "5_8" blocks the
  // number 5 of width 8, and the builder has to report that instead of returning the Int symbol.
  f.m.make_symbol("5_8", f.I);
  EXPECT_EQ(message_of([&] { f.m.make_bv_number(5, 8); }), "a symbol for 5_8 already exists, but it has the wrong type: Int");
  // A declared constant of the number's own type is not taken for it.
  f.m.make_symbol("6_8", f.m.get_bv_type(8));
  EXPECT_EQ(message_of([&] { f.m.make_bv_number(6, 8); }), "a symbol for 6_8 already exists, but it is not a number");
  // Unchecked, the value is taken as given.
  f.m.enable_typechecking(false);
  // The value is stored as -1 and read back as -1; it is not wrapped to 255.
  const Term* neg = f.m.make_bv_number(-1, 8);
  EXPECT_STREQ(neg->symbol->name, "-1_8");
  EXPECT_TRUE(f.m.is_number(neg->symbol, &v) && v == QNumber(-1L));
}

TEST(WidthAndFormatRegistriesTest, TypesWithoutEntryAreRefused)
{
  M f;
  // These compounds are put together by hand from the right head name and Int as parameter. They
  // resemble a bit-vector and a floating-point type but did not come from get_bv_type or
  // get_fp_type.
  const DataType* bitvec = f.m.get_type_universe()->make_type("BitVec");
  const DataType* fpname = f.m.get_type_universe()->make_type("FP");
  const DataType* odd_bv = f.m.get_compound_type({bitvec, f.I});
  const DataType* odd_fp = f.m.get_compound_type({fpname, f.I});
  // 77 is a marker: a recogniser that answers false must leave its outputs alone, and the checks
  // on w and e below would notice a write.
  unsigned long w = 77, e = 77, s = 77;
  EXPECT_FALSE(f.m.is_bv_type(odd_bv, &w));
  EXPECT_FALSE(f.m.is_fp_type(odd_fp, &e, &s));
  EXPECT_EQ(w, 77u);
  EXPECT_EQ(e, 77u);
  EXPECT_FALSE(f.m.is_finite_domain_type(odd_bv, nullptr));
  EXPECT_EQ(message_of([&] { f.m.get_width_from_type(f.I); }), "type Int is not a bit-vector width");
  // A declared sort named like a width is not one, before or after the width
  // type of that name exists.
  const DataType* eight = f.m.get_simple_type("8", false);
  // At this point only the declared sort "8" exists. The next line creates the real width type of
  // the same name, and the two must stay different types, told apart by identity and not by name.
  EXPECT_FALSE(f.m.is_bv_type(f.m.get_compound_type({bitvec, eight}), nullptr));
  EXPECT_TRUE(f.m.is_bv_type(f.m.get_bv_type(8), &w));
  EXPECT_EQ(w, 8u);
  EXPECT_EQ(f.m.get_width_from_type(f.m.get_type_from_width(8)), 8u);
  EXPECT_NE(f.m.get_type_from_width(8), eight);
  EXPECT_EQ(message_of([&] { f.m.get_width_from_type(eight); }), "type 8 is not a bit-vector width");
  // Recognisers never insert: asking again still answers false for the odd ones.
  EXPECT_FALSE(f.m.is_bv_type(odd_bv, nullptr));
  // Repeats the question from the start of the test: had the first call registered the type, this
  // one would answer true.
  EXPECT_FALSE(f.m.is_fp_type(odd_fp, nullptr, nullptr));
  EXPECT_FALSE(f.m.is_bv_type(f.m.get_fp_type(8, 23), nullptr));
  EXPECT_FALSE(f.m.is_fp_type(f.m.get_bv_type(32), nullptr, nullptr));
  EXPECT_TRUE(f.m.is_fp_type(f.m.get_fp_type(8, 23), &e, &s));
  EXPECT_EQ(e, 8u);
  EXPECT_EQ(s, 23u);
  // The format is a single component whose name joins both sizes with a colon.
  EXPECT_EQ(f.m.get_fp_type(8, 23)->get_component(1)->get_name(), "8:23");
}

TEST(FloatingPointBuildersTest, SymbolsAndErrors)
{
  M f;
  const Term* a = f.fp("a", 8, 23);
  const Term* b = f.fp("b", 8, 23);
  const Term* d = f.fp("d", 11, 52);
  const Term* r = f.m.make_fprounding_even();
  EXPECT_EQ(r, f.m.make_fprounding_even());
  // The get_ form returns the symbol and the make_ form without _symbol returns a term, so the
  // test goes through the term's symbol to compare them.
  EXPECT_EQ(r->symbol, f.m.get_fprounding_even());
  EXPECT_EQ(f.m.make_fprounding_minus_inf()->symbol, f.m.make_fprounding_minus_inf_symbol());
  EXPECT_EQ(f.m.make_fprounding_away()->symbol, f.m.make_fprounding_away_symbol());
  EXPECT_TRUE(f.m.is_fprounding_away(f.m.get_fprounding_away()));
  const Term* add = f.m.make_fp_add(r, a, b);
  EXPECT_EQ(add, f.m.make_fp_add(r, a, b));
  EXPECT_STREQ(add->symbol->name, "`fpadd_8_23`");
  const DataType* F = f.m.get_fp_type(8, 23);
  // The rounding mode is an ordinary first argument, in the type as well as among the children.
  // Classifications and comparisons take none.
  EXPECT_EQ(add->symbol->type, f.m.get_function_type({f.m.get_fprounding_type(), F, F}, F));
  EXPECT_EQ(add->get_child(0), r);
  EXPECT_EQ(add->get_child(1), a);
  EXPECT_EQ(add->get_child(2), b);
  EXPECT_STREQ(f.m.make_fp_isnan(d)->symbol->name, "`fpisnan_11_52`");
  EXPECT_EQ(f.m.make_fp_lt(a, b)->symbol->get_output_type(), f.B);
  // Conversion names put the source before the target, although the cast builder takes the target
  // format first: from 8_23 to 11_52 here.
  EXPECT_STREQ(f.m.make_fp_cast(11, 52, r, a)->symbol->name, "`fpcast__8_23_11_52`");
  EXPECT_STREQ(f.m.make_fp_to_bv(32, r, a)->symbol->name, "`fptobv__8_23_32`");
  // The width follows from the format: one sign bit, 11 exponent and 52 significand bits make 64.
  const Term* asbv = f.m.make_fp_as_ieeebv(d);
  EXPECT_STREQ(asbv->symbol->name, "`fpasbv__11_52_64`");
  EXPECT_EQ(asbv->symbol->get_output_type(), f.m.get_bv_type(64));
  const Term* w32 = f.bv("w32", 32);
  EXPECT_STREQ(f.m.make_fp_from_ubv(8, 23, r, w32)->symbol->name, "`fpfromubv__32_8_23`");
  EXPECT_STREQ(f.m.make_fp_from_ieeebv(8, 23, w32)->symbol->name, "`fpfromieeebv__32_8_23`");
  // Reading a bit pattern as a float takes no rounding mode, and needs exactly 1 + 8 + 23 = 32
  // bits, which is why the 31-bit term below is refused.
  EXPECT_EQ(f.m.make_fp_from_ieeebv(8, 23, w32)->symbol->get_output_type(), F);

  const Term* w31 = f.bv("w31", 31);
  const Term* x = f.c("x", f.I);
  EXPECT_EQ(message_of([&] { f.m.make_fp_from_ieeebv(8, 23, w31); }), "type error. term w31 is not of the correct BV type");
  EXPECT_EQ(message_of([&] { f.m.make_fp_from_ieeebv(8, 23, x); }), "type error. term x is not of the correct BV type");
  EXPECT_EQ(message_of([&] { f.m.make_fp_neg(x); }), "type error. term x is not a FP");
  // The operand named is the one that fails the builder's own check, even though it is not the
  // first argument.
  EXPECT_EQ(message_of([&] { f.m.make_fp_add(r, w32, a); }), "type error. term w32 is not a FP");
  EXPECT_EQ(message_of([&] { f.m.make_fp_from_sbv(8, 23, r, a); }), "type error. term a is not a BV");
  // The rounding operand is checked by make_term.
  EXPECT_EQ(message_of([&] { f.m.make_fp_add(f.m.make_true(), a, b); }),
            "type error. term `true` has type Bool, but FPRounding was expected. (make_fp_add)");
  // A rational is rounded while the term is being built, so the mode must be one of the known
  // rounding symbols. The builder therefore refuses `true` itself and does not leave it to
  // make_term.
  EXPECT_EQ(message_of([&] { f.m.make_fp_rat_number(QNumber(1L), 8, 23, f.m.make_true()); }),
            "unsupported rounding mode: `true`");
}

TEST(FloatingPointBuildersTest, Constants)
{
  M f;
  // Expected encodings as decimal numbers. For 5 and 10 bits, plus infinity is 31 * 1024 = 31744,
  // minus infinity adds the sign bit, 32768, to give 64512, and the one NaN in use is minus
  // infinity plus 1, 64513.
  struct Special {
    unsigned long e, s;
    const char *nan, *pinf, *minf;
  } specials[] = {
      {8, 23, "4286578689_8_23", "2139095040_8_23", "4286578688_8_23"},
      {11, 52, "18442240474082181121_11_52", "9218868437227405312_11_52", "18442240474082181120_11_52"},
      {5, 10, "64513_5_10", "31744_5_10", "64512_5_10"},
  };
  for (const Special& sp : specials) {
    EXPECT_STREQ(f.m.make_fp_nan(sp.e, sp.s)->symbol->name, sp.nan);
    EXPECT_STREQ(f.m.make_fp_plus_inf(sp.e, sp.s)->symbol->name, sp.pinf);
    EXPECT_STREQ(f.m.make_fp_minus_inf(sp.e, sp.s)->symbol->name, sp.minf);
    EXPECT_EQ(f.m.make_fp_nan(sp.e, sp.s)->symbol->type, f.m.get_fp_type(sp.e, sp.s));
  }
  // This is 127 * 2^23, the pattern of 1.0, so converting the rational 1 below must arrive at the
  // same term.
  const Term* one = f.m.make_fp_bits_number(QNumber(1065353216L), 8, 23);
  EXPECT_STREQ(one->symbol->name, "1065353216_8_23");
  QNumber v;
  EXPECT_TRUE(f.m.is_number(one->symbol, &v));
  EXPECT_TRUE(v == QNumber(1065353216L));
  // Floats just above 1 are 2^-23 apart in this format. An excess of 2^-30 is far less than half
  // of that, so rounding to nearest gives exactly 1.
  QNumber tiny = QNumber(1L) + QNumber(1L) / pow2(30);
  EXPECT_EQ(f.m.make_fp_rat_number(QNumber(1L), 8, 23, f.m.make_fprounding_even()), one);
  EXPECT_EQ(f.m.make_fp_rat_number(tiny, 8, 23, f.m.make_fprounding_even()), one);
  // 1/3 has no finite binary expansion. Rounding to nearest goes up in the last bit and rounding
  // to zero cuts it off, so the two terms differ.
  EXPECT_NE(f.m.make_fp_rat_number(QNumber(1L, 3L), 8, 23, f.m.make_fprounding_even()),
            f.m.make_fp_rat_number(QNumber(1L, 3L), 8, 23, f.m.make_fprounding_zero()));
  // The pattern of 1.0 plus the sign bit: 1065353216 + 2147483648 = 3212836864.
  EXPECT_STREQ(f.m.make_fp_rat_number(QNumber(-1L), 8, 23, f.m.make_fprounding_zero())->symbol->name, "3212836864_8_23");

  // Both sizes are taken before the failing builds. The 4, 4 format further down appears nowhere
  // earlier in this test, so creating its type before the check of the value would raise the
  // second number.
  std::size_t symbols = f.m.get_signature()->size();
  std::size_t types = f.m.get_type_universe()->size();
  // Sign 0, exponent all ones, significand 1: a NaN other than the canonical one.
  EXPECT_EQ(message_of([&] { f.m.make_fp_bits_number(QNumber(2139095041L), 8, 23); }),
            "invalid bit pattern for IEEEFloat: 2139095041");
  // 2^32 is the first value that needs 33 bits, one more than the format has.
  EXPECT_EQ(message_of<Exception>([&] { f.m.make_fp_bits_number(pow2(32), 8, 23); }),
            "the number 4294967296 doesn't fit in 32 bits");
  EXPECT_EQ(message_of([&] { f.m.make_fp_bits_number(QNumber(-1L), 8, 23); }),
            "can't make a FP number from a negative number: -1");
  EXPECT_EQ(message_of([&] { f.m.make_fp_bits_number(QNumber(1L, 2L), 8, 23); }),
            "can't make a FP number from a fractional number: 1/2");
  // A failed build leaves no symbol and no new format.
  EXPECT_EQ(message_of([&] { f.m.make_fp_bits_number(QNumber(-1L), 4, 4); }),
            "can't make a FP number from a negative number: -1");
  EXPECT_EQ(f.m.get_signature()->size(), symbols);
  EXPECT_EQ(f.m.get_type_universe()->size(), types);
  // Declared only after the sizes were compared, since it adds a symbol itself.
  f.m.make_symbol("0_8_23", f.I);
  EXPECT_EQ(message_of([&] { f.m.make_fp_bits_number(QNumber(0L), 8, 23); }),
            "a symbol for 0_8_23 already exists, but it has the wrong type: Int");
}

TEST(ArrayBuildersTest, SymbolsAndErrors)
{
  M f;
  const DataType* A = f.m.get_array_type(f.I, f.R);
  const Term* a = f.c("a", A);
  const Term* i = f.c("i", f.I);
  const Term* x = f.c("x", f.R);
  const Term* rd = f.m.make_array_read(a, i);
  // The name is made from the index and element types, with Real written as rat. The array term
  // has no part in it, so a second array of the same type shares the symbol.
  EXPECT_STREQ(rd->symbol->name, "`read_int_rat`");
  EXPECT_EQ(f.m.make_array_read(f.c("a2", A), i)->symbol, rd->symbol);
  EXPECT_EQ(rd->symbol->get_output_type(), f.R);
  EXPECT_STREQ(f.m.make_array_write(a, i, x)->symbol->name, "`write_int_rat`");
  EXPECT_EQ(f.m.make_array_write(a, i, x)->symbol->get_output_type(), A);
  // The only child is the value stored at each index. It says nothing about the index type, so the
  // caller has to pass the whole array type.
  const Term* k = f.m.make_array_const(f.m.get_array_type(f.I, f.I), i);
  EXPECT_STREQ(k->symbol->name, "`const_int_int`");
  EXPECT_EQ(k->symbol->arity, 1u);
  EXPECT_EQ(k->get_child(0), i);
  EXPECT_EQ(k->symbol->get_output_type(), f.m.get_array_type(f.I, f.I));
  const DataType* B32 = f.m.get_bv_type(32);
  const DataType* B8 = f.m.get_bv_type(8);
  EXPECT_STREQ(f.m.make_array_read_symbol(B32, B8)->name, "`read_<BitVec, 32, >_<BitVec, 8, >`");

  // The builders only check that the operand or the type given is an array; whether index and
  // element match is left to make_term.
  EXPECT_EQ(message_of([&] { f.m.make_array_read(i, i); }), "type error. term i is not an array");
  EXPECT_EQ(message_of([&] { f.m.make_array_write(x, i, x); }), "type error. term x is not an array");
  EXPECT_EQ(message_of([&] { f.m.make_array_const(f.I, i); }), "type error. type Int is not an array");
  EXPECT_EQ(message_of([&] { f.m.make_array_read_symbol(f.B, f.I); }), "Arrays with Bool as argument are not supported");
  // A wrong index type passes the builder and is caught by make_term.
  EXPECT_EQ(message_of([&] { f.m.make_array_read(a, x); }),
            "type error. term x has type Real, but Int was expected. (make_array_read)");

  const DataType *ix = nullptr, *el = nullptr;
  const Symbol* ks = f.m.make_array_const_symbol(f.I, B8);
  EXPECT_TRUE(f.m.is_array_const(ks, &ix, &el));
  EXPECT_EQ(ix, f.I);
  EXPECT_EQ(el, B8);
  EXPECT_TRUE(f.m.is_array_read(rd->symbol, nullptr, nullptr));
  // ix and el still hold Int and the 8-bit type from the call that succeeded. rd has Real
  // elements, so a failing recogniser that wrote its outputs would change el, which the last check
  // would catch.
  EXPECT_FALSE(f.m.is_array_write(rd->symbol, &ix, &el));
  EXPECT_FALSE(f.m.is_array_const(rd->symbol, &ix, &el));
  EXPECT_EQ(el, B8);
}

// Every parametric operator, made for several parameter tuples, is found by
// its own recogniser with exactly those parameters, by no other recogniser,
// and carries its tag.
TEST(RecogniserRoundTripTest, EveryTag)
{
  typedef std::vector<unsigned long> P;
  typedef std::function<const Symbol*(TermManager&, const P&)> Make;
  typedef std::function<bool(const TermManager&, const Symbol*, P*)> Recognise;
  // One row for each operator, with its builder and recogniser brought to a common shape. A null P
  // asks for a plain yes or no, so that both ways of calling a recogniser get tested.
  struct Op {
    SymbolTag::tag tag;
    unsigned nparams;
    Make make;
    Recognise recognise;
  };
  std::vector<Op> ops;
// Token pasting forms make_<stem>_symbol and is_<stem>, so an operator whose two functions do not
// share a stem cannot use these macros. The expansion ends in its own semicolon, which is why the
// uses below have none.
#define W1(stem, TAG)                                                                               \
  ops.push_back({SymbolTag::TAG, 1, [](TermManager& m, const P& p) { return m.make_##stem##_symbol(p[0]); }, \
                 [](const TermManager& m, const Symbol* s, P* p) {                                  \
                   return p ? m.is_##stem(s, &(*p)[0]) : m.is_##stem(s, nullptr);                   \
                 }});
#define W2(stem, TAG)                                                                                          \
  ops.push_back({SymbolTag::TAG, 2, [](TermManager& m, const P& p) { return m.make_##stem##_symbol(p[0], p[1]); }, \
                 [](const TermManager& m, const Symbol* s, P* p) {                                             \
                   return p ? m.is_##stem(s, &(*p)[0], &(*p)[1]) : m.is_##stem(s, nullptr, nullptr);           \
                 }});
#define W3(stem, TAG)                                                                                     \
  ops.push_back({SymbolTag::TAG, 3,                                                                       \
                 [](TermManager& m, const P& p) { return m.make_##stem##_symbol(p[0], p[1], p[2]); },    \
                 [](const TermManager& m, const Symbol* s, P* p) {                                        \
                   return p ? m.is_##stem(s, &(*p)[0], &(*p)[1], &(*p)[2]) : m.is_##stem(s, nullptr, nullptr, nullptr); \
                 }});
// The .def file lists operators as macro calls, so each ZOLV_BV1 entry becomes a row here without
// an edit to this test. Only the stem and the tag are used.
#define ZOLV_BV1(stem, word, TAG, arity, result) W1(stem, TAG)
#include "zolv/terms/termmanager_bv.def"
#undef ZOLV_BV1
#define ZOLV_FP1(stem, word, TAG, kind) W2(stem, TAG)
#include "zolv/terms/termmanager_fp.def"
#undef ZOLV_FP1
  // Rotations and extensions take an amount and the operand width; concatenation takes two widths.
  W2(bv_rotate_left, BV_ROL)
  W2(bv_rotate_right, BV_ROR)
  W2(bv_zero_extend, BV_ZEXT)
  W2(bv_sign_extend, BV_SEXT)
  W2(bv_concat, BV_CONCAT)
  W1(int_to_bv, INT_TO_BV)
  W1(int_from_ubv, INT_FROM_UBV)
  W1(int_from_sbv, INT_FROM_SBV)
  W3(fp_to_bv, FP_TO_BV)
  W3(fp_from_ubv, FP_FROM_UBV)
  W3(fp_from_sbv, FP_FROM_SBV)
  W2(fp_as_ieeebv, FP_AS_IEEEBV)
  W2(fp_from_ieeebv, FP_FROM_IEEEBV)
  ops.push_back({SymbolTag::BV_EXTRACT, 3,
                 [](TermManager& m, const P& p) { return m.make_bv_extract_symbol(p[0], p[1], p[2]); },
                 [](const TermManager& m, const Symbol* s, P* p) {
                   return p ? m.is_bv_extract(s, &(*p)[0], &(*p)[1], &(*p)[2])
                            : m.is_bv_extract(s, nullptr, nullptr, nullptr);
                 }});
  ops.push_back({SymbolTag::FP_CAST, 4,
                 [](TermManager& m, const P& p) { return m.make_fp_cast_symbol(p[0], p[1], p[2], p[3]); },
                 [](const TermManager& m, const Symbol* s, P* p) {
                   return p ? m.is_fp_cast(s, &(*p)[0], &(*p)[1], &(*p)[2], &(*p)[3])
                            : m.is_fp_cast(s, nullptr, nullptr, nullptr, nullptr);
                 }});
  // Written out because the modulus is a QNumber and has to be converted both ways. The tuples
  // used are small enough for long.
  ops.push_back({SymbolTag::INT_MOD_CONGR, 1,
                 [](TermManager& m, const P& p) { return m.make_int_modular_congruence_symbol(QNumber(long(p[0]))); },
                 [](const TermManager& m, const Symbol* s, P* p) {
                   QNumber k;
                   if (!m.is_int_modular_congruence(s, p ? &k : nullptr)) return false;
                   // k is only filled when p is given, so the conversion back has to stay behind
                   // the same test.
                   if (p) (*p)[0] = static_cast<unsigned long>(k.to_mpq().get_num().get_ui());
                   return true;
                 }});
#undef W1
#undef W2
#undef W3

  // All operators share this one manager, so that any two symbols can be held against each other
  // further down.
  TermManager m;
  const unsigned long widths[] = {1, 8, 64};
  const P formats[] = {{8, 23}, {11, 52}, {5, 10}, {3, 4}};
  std::set<SymbolTag::tag> covered;
  std::set<const Symbol*> made;
  std::vector<std::pair<std::size_t, const Symbol*>> all;
  for (std::size_t o = 0; o < ops.size(); ++o) {
    const Op& op = ops[o];
    covered.insert(op.tag);
    std::vector<P> tuples;
    for (unsigned long w : widths)
      for (const P& f : formats) {
        switch (op.nparams) {
          // The format loop has no effect on one-parameter operators, so each width is listed four
          // times; the set named made removes the repeats later.
          case 1: tuples.push_back({w}); break;
          case 2:
            // The position in the enum decides which tuples an operator gets: from FP_EQ on, two
            // parameters are a format. Moving a tag across FP_EQ would hand its builder numbers of
            // the wrong kind.
            tuples.push_back(op.tag >= SymbolTag::FP_EQ ? f : (op.tag == SymbolTag::BV_CONCAT ? P{w, f[0]} : P{f[0], w}));
            break;
          case 3:
            // Keeps low <= high < width for each w used: w = 1 with the first format gives bits 0
            // to 0 of 9, and w = 64 gives bits 63 to 32 of 72.
            if (op.tag == SymbolTag::BV_EXTRACT)
              tuples.push_back({w - 1, w / 2, w + f[0]});
            else if (op.tag == SymbolTag::FP_TO_BV)
              tuples.push_back({f[0], f[1], w});
            else
              tuples.push_back({w, f[0], f[1]});
            break;
          // The target format is built with the sizes crossed over. For 8, 23 and w = 1 the tuple
          // is 8, 23, 24, 9: four different numbers, so exchanged parameters would show.
          default: tuples.push_back({f[0], f[1], f[1] + w, f[0] + w}); break;
        }
      }
    for (const P& params : tuples) {
      SCOPED_TRACE(SymbolTag::to_str(op.tag));
      const Symbol* s = op.make(m, params);
      EXPECT_EQ(s, op.make(m, params));
      EXPECT_EQ(m.get_tag(s), op.tag);
      EXPECT_TRUE(m.is_interpreted(s));
      // Recognisers write through the addresses of the elements, so the vector needs its full size
      // beforehand. 12345 appears in no tuple, so a parameter left unwritten fails the comparison.
      P got(op.nparams, 12345);
      EXPECT_TRUE(op.recognise(m, s, nullptr));
      // An ASSERT, because got means nothing if the recogniser refused the symbol.
      ASSERT_TRUE(op.recognise(m, s, &got));
      EXPECT_EQ(got, params);
      // Records each symbol once, with the index of the operator that made it, for the comparison
      // across operators.
      if (made.insert(s).second) all.emplace_back(o, s);
    }
  }
  // Array operators, identified by tag and the symbol's own type.
  const DataType* idx[] = {m.get_int_type(), m.get_bv_type(8)};
  const DataType* elt[] = {m.get_real_type(), m.get_bv_type(64), m.get_fp_type(8, 23)};
  for (const DataType* I : idx)
    for (const DataType* E : elt) {
      const Symbol* syms[] = {m.make_array_read_symbol(I, E), m.make_array_write_symbol(I, E),
                              m.make_array_const_symbol(I, E)};
      const SymbolTag::tag tags[] = {SymbolTag::ARRAY_READ, SymbolTag::ARRAY_WRITE, SymbolTag::ARRAY_CONST};
      for (int k = 0; k < 3; ++k) {
        covered.insert(tags[k]);
        EXPECT_EQ(m.get_tag(syms[k]), tags[k]);
        const DataType *gi = nullptr, *ge = nullptr;
        // Only the k-th recogniser may accept the k-th symbol. The read recogniser gets outputs
        // and the other two get null, so index and element types are compared for reads alone.
        bool r[3] = {m.is_array_read(syms[k], &gi, &ge), m.is_array_write(syms[k], nullptr, nullptr),
                     m.is_array_const(syms[k], nullptr, nullptr)};
        for (int j = 0; j < 3; ++j) EXPECT_EQ(r[j], j == k);
        if (k == 0) {
          EXPECT_EQ(gi, I);
          EXPECT_EQ(ge, E);
        }
      }
    }
  // No symbol is claimed by another operator's recogniser.
  for (const auto& [o, s] : all)
    for (std::size_t q = 0; q < ops.size(); ++q) {
      // The operator's own recogniser was tested above, so it is skipped here; any other one that
      // accepts the symbol is confusing two operators.
      if (q != o) {
        EXPECT_FALSE(ops[q].recognise(m, s, nullptr)) << s->name << " claimed by " << SymbolTag::to_str(ops[q].tag);
      }
    }
  // The remaining tags belong to the standard signature.
  const Signature* sig = m.get_signature();
  const char* fixed[] = {"`true`", "`false`", "`and`", "`or`", "`not`", "`iff`", "`+_int`", "`*_rat`", "`floor`",
                         "`<=_int`", "`=_rat`"};
  // These symbols already exist and are fetched by name; the conditional and the rounding mode are
  // obtained through the manager instead.
  for (const char* n : fixed) covered.insert(m.get_tag(sig->get_symbol(n)));
  covered.insert(m.get_tag(m.make_term_ite_symbol(m.get_int_type())));
  covered.insert(m.get_tag(m.get_fprounding_even()));
  // With tags numbered from 0 and INT_TO_BV the highest, the set has this size only if no tag is
  // missing. A tag added to the enum therefore needs a row or an entry above, and one added behind
  // INT_TO_BV also needs this bound changed.
  EXPECT_EQ(covered.size(), std::size_t(SymbolTag::INT_TO_BV + 1));
}

}  // namespace
}  // namespace zolv
