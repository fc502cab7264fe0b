// SMT-LIB text through the exported interface: scripts, term strings and
// lists read into the environment, formulas and lists written and read
// back to the same terms, configuration text, and refused null input.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "api_support.h"
#include "zolv/api/zolvane.h"

using api_test::Env;
using api_test::same;
using api_test::take;

namespace {

TEST(ApiSmtlib, ReadsScriptsAndTermStrings)
{
  Env e;
  zolv_term p = e.bool_const("p"), q = e.bool_const("q");
  zolv_term v = zolv_make_constant(e.env, zolv_declare_function(e.env, "v", zolv_get_bv_type(e.env, 8)));
  EXPECT_TRUE(zolv_term_is_true(e.env, zolv_from_string(e.env, "")));
  zolv_term pq = zolv_from_string(e.env, "p q");
  EXPECT_TRUE(same(pq, zolv_make_and(e.env, zolv_make_and(e.env, zolv_make_true(e.env), p), q)));
  EXPECT_TRUE(same(zolv_from_string(e.env, "(bvadd v #x01)"),
                   zolv_make_bv_plus(e.env, v, zolv_make_bv_number(e.env, "1", 8, 10))));
  EXPECT_TRUE(same(zolv_from_smtlib2(e.env, "(assert p)"), p));
  EXPECT_TRUE(zolv_term_is_true(e.env, zolv_from_smtlib2(e.env, "; nothing\n")));

  struct Row {
    const char* text;
    const char* message;
  } rows[] = {
      {"(push 1)", "unsupported command: push (line: 1)"},
      {"(assert r)", "unknown symbol: r (line: 1)"},
      {"\n(declare-fun p () Int)", "A symbol with name `p' already exists"},
  };
  for (const Row& r : rows) {
    EXPECT_TRUE(ZOLV_ERROR_TERM(zolv_from_smtlib2(e.env, r.text))) << r.text;
    EXPECT_EQ(e.error().rfind(r.message, 0), 0u) << e.error();
  }
  EXPECT_TRUE(ZOLV_ERROR_TERM(zolv_from_string(e.env, "(and p")));
  EXPECT_TRUE(ZOLV_ERROR_TERM(zolv_from_string(e.env, nullptr)));
  EXPECT_EQ(e.error(), "null input");
  EXPECT_TRUE(ZOLV_ERROR_TERM(zolv_from_smtlib2(e.env, nullptr)));
  EXPECT_TRUE(ZOLV_ERROR_TERM(zolv_from_smtlib2_file(e.env, nullptr)));
  EXPECT_EQ(e.error(), "null input");
}

// Widths and literals no term can have are refused where they are read or
// made, with the line in a script; the reader and the interface meet the
// same checks (a repeat of a billion copies is refused before it is built).
TEST(ApiSmtlib, RefusesEmptyLiteralsAndWidthsNoTermHas)
{
  struct Row {
    const char* text;
    const char* message;
  } rows[] = {
      {"(declare-fun x () (_ BitVec 8))\n(assert (distinct x #x))", "invalid empty bit-vector literal: #x (line: 2)"},
      {"(declare-fun x () (_ BitVec 8))(assert (distinct x #b))", "invalid empty bit-vector literal: #b (line: 1)"},
      {"(declare-fun x () (_ BitVec 8))(assert (= x #b0000000g))", "invalid bit-vector literal: #b0000000g"},
      {"(declare-fun x () (_ BitVec 8))(assert (= x (_ bv 8)))", "unknown indexed symbol: bv (line: 1)"},
      {"(declare-fun x () (_ BitVec 0))", "bit-vector width 0"},
      {"(declare-fun x () (_ BitVec 8))(assert (distinct ((_ repeat 0) x) ((_ repeat 0) x)))", "repeat count 0"},
      {"(declare-fun x () (_ BitVec 8))(assert (= ((_ repeat 1000000000) x) ((_ repeat 1000000000) x)))",
       "bit-vector width 8000000000 exceeds the limit 16777216"},
      {"(declare-fun x () (_ BitVec 100000000000))", "bit-vector width 100000000000 exceeds the limit 16777216"},
      {"(declare-fun x () (_ BitVec 8))(assert (= ((_ zero_extend 16777216) x) ((_ zero_extend 16777216) x)))",
       "bit-vector width 16777224 exceeds"},
      {"(declare-fun y () (_ FloatingPoint 3 5))(assert (= ((_ fp.to_sbv 0) RNE y) ((_ fp.to_sbv 0) RNE y)))",
       "bit-vector width 0"},
      {"(declare-fun y () (_ FloatingPoint 1 1))", "floating-point format (1, 1) is not supported"},
      {"(declare-fun y () (_ FloatingPoint 3 0))", "floating-point format (3, 0) is not supported"},
      {"(assert (fp.isNaN (_ NaN 1 3)))", "floating-point format (1, 3) is not supported"},
  };
  for (const Row& r : rows) {
    Env e;
    EXPECT_TRUE(ZOLV_ERROR_TERM(zolv_from_smtlib2(e.env, r.text))) << r.text;
    EXPECT_NE(e.error().find(r.message), std::string::npos) << r.text << ": " << e.error();
  }
  // The reader refuses the format alike in every floating-point mode.
  for (const char* mode : {"0", "1", "2"}) {
    Env m(api_test::Options{{"theory.fp.mode", mode}});
    EXPECT_TRUE(ZOLV_ERROR_TERM(
        zolv_from_smtlib2(m.env, "(declare-fun y () (_ FloatingPoint 1 1))(assert (fp.lt y y))")));
    EXPECT_EQ(m.error(), "floating-point format (1, 1) is not supported: at least 2 exponent and 2 significand bits "
                         "are needed (line: 1)")
        << mode;
  }
  Env e;
  zolv_term x = zolv_make_constant(e.env, zolv_declare_function(e.env, "x", zolv_get_bv_type(e.env, 8)));
  EXPECT_TRUE(ZOLV_ERROR_TERM(zolv_make_bv_number(e.env, "5", size_t(1) << 31, 10)));
  EXPECT_EQ(e.error(), "bit-vector width 2147483648 exceeds the limit 16777216");
  EXPECT_TRUE(ZOLV_ERROR_TERM(zolv_make_bv_zext(e.env, 4000000000u, x)));
  EXPECT_EQ(e.error(), "bit-vector width 4000000008 exceeds the limit 16777216");
  // An amount that would wrap the width around is refused as well.
  EXPECT_TRUE(ZOLV_ERROR_TERM(zolv_make_bv_sext(e.env, ~size_t(0) - 3, x)));
  EXPECT_TRUE(ZOLV_ERROR_TYPE(zolv_get_bv_type(e.env, 0)));
  EXPECT_TRUE(ZOLV_ERROR_TYPE(zolv_get_fp_type(e.env, 1, 1)));
  // Constants of a format no type has are refused before any value is
  // computed in it (rounding in four billion exponent bits would not end).
  const size_t huge = (size_t(1) << 32) + 8;
  zolv_term rne = zolv_make_fp_roundingmode_nearest_even(e.env);
  EXPECT_TRUE(ZOLV_ERROR_TERM(zolv_make_fp_rat_number(e.env, "1", huge, 5, rne)));
  EXPECT_EQ(e.error(), "bit-vector width 4294967310 exceeds the limit 16777216");
  EXPECT_TRUE(ZOLV_ERROR_TERM(zolv_make_fp_rat_number(e.env, "1/3", 3, huge, rne)));
  EXPECT_EQ(e.error(), "bit-vector width 4294967308 exceeds the limit 16777216");
  EXPECT_TRUE(ZOLV_ERROR_TERM(zolv_make_fp_bits_number(e.env, "1", huge, 5)));
  EXPECT_EQ(e.error(), "bit-vector width 4294967310 exceeds the limit 16777216");
  EXPECT_TRUE(ZOLV_ERROR_TERM(zolv_make_fp_nan(e.env, huge, 5)));
  EXPECT_TRUE(ZOLV_ERROR_TERM(zolv_make_fp_plus_inf(e.env, 5, huge)));
  EXPECT_TRUE(ZOLV_ERROR_TERM(zolv_make_fp_minus_inf(e.env, huge, huge)));
  EXPECT_TRUE(ZOLV_ERROR_TERM(zolv_make_fp_nan(e.env, 1, 5)));
  EXPECT_EQ(e.error(), "floating-point format (1, 6) is not supported: at least 2 exponent and 2 significand bits "
                       "are needed");
  EXPECT_FALSE(ZOLV_ERROR_TERM(zolv_make_fp_rat_number(e.env, "1/3", 100, 5, rne))) << e.error();
  EXPECT_FALSE(ZOLV_ERROR_TERM(zolv_make_bv_zext(e.env, 16777216 - 8, x)));
  // The repeat built by doubling is the same value as the copies side by side.
  zolv_term r5 = zolv_from_string(e.env, "((_ repeat 5) #b101)");
  EXPECT_TRUE(same(r5, zolv_make_bv_number(e.env, "101101101101101", 15, 2))) << take(zolv_term_repr(r5));
}

TEST(ApiSmtlib, FileReaderStopsBehindExit)
{
  Env e;
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  std::fputs("(declare-fun p () Bool)(assert p)(exit)REST", f);
  std::rewind(f);
  zolv_term t = zolv_from_smtlib2_file(e.env, f);
  ASSERT_FALSE(ZOLV_ERROR_TERM(t)) << e.error();
  char rest[8] = {0};
  EXPECT_EQ(std::fread(rest, 1, 4, f), 4u);
  EXPECT_STREQ(rest, "REST");
  std::fclose(f);
}

TEST(ApiSmtlib, WritersReadBackToTheSameTerm)
{
  Env e;
  zolv_term p = e.bool_const("p"), q = e.bool_const("q");
  zolv_term x = e.int_const("x");
  zolv_term f = zolv_make_and(e.env, zolv_make_or(e.env, p, zolv_make_not(e.env, q)),
                              zolv_make_leq(e.env, x, zolv_make_number(e.env, "3")));
  std::string defs = take(zolv_to_smtlib2(e.env, f));
  std::string lets = take(zolv_to_smtlib2_ext(e.env, f, nullptr, 0));
  std::string logic = take(zolv_to_smtlib2_ext(e.env, f, "QF_LIA", 1));
  EXPECT_EQ(defs.find("(set-logic"), std::string::npos);
  EXPECT_EQ(defs.rfind("(set-info :source |printed by Zolvane|)\n", 0), 0u);
  EXPECT_NE(defs.find("(define-fun "), std::string::npos);
  EXPECT_EQ(lets.find("(define-fun "), std::string::npos);
  EXPECT_NE(lets.find("(let "), std::string::npos);
  EXPECT_EQ(logic.rfind("(set-logic QF_LIA)\n", 0), 0u);
  for (const std::string& text : {defs, lets, logic}) {
    zolv_term back = zolv_from_smtlib2(e.env, text.c_str());
    EXPECT_TRUE(same(back, f)) << text << e.error();
  }
  // A lone Boolean constant: declarations and an assert, no definition.
  std::string lone = take(zolv_to_smtlib2(e.env, p));
  EXPECT_EQ(lone.find("(define-fun"), std::string::npos);
  EXPECT_NE(lone.find("(assert p)"), std::string::npos);
  EXPECT_EQ(take(zolv_to_smtlib2_term(e.env, zolv_make_not(e.env, p))), "(not p)");

  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(zolv_to_smtlib2_ext_file(e.env, f, nullptr, 0, out), 0);
  std::rewind(out);
  EXPECT_TRUE(same(zolv_from_smtlib2_file(e.env, out), f));
  std::fclose(out);
  EXPECT_EQ(zolv_to_smtlib2_file(e.env, f, nullptr), 1);
  EXPECT_EQ(e.error(), "null output");
  EXPECT_EQ(zolv_to_smtlib1_file(e.env, f, nullptr), 1);
  std::string v1 = take(zolv_to_smtlib1(e.env, f));
  EXPECT_EQ(v1.rfind("(benchmark unnamed", 0), 0u) << v1;
  EXPECT_NE(v1.find(":formula"), std::string::npos);
  // A version 1 benchmark names its logic before its symbols, or other
  // readers refuse it.
  const size_t logic_at = v1.find(":logic QF_LIA");
  EXPECT_NE(logic_at, std::string::npos) << v1;
  const size_t preds = v1.find(":extrapreds");
  if (preds != std::string::npos) {
    EXPECT_LT(logic_at, preds) << v1;
  }
}

// A symbol made through the interface under a name a reader gives a
// meaning (true, an operator, a 1.2 bit-vector literal) beside the built-in
// itself: the text of either writer, read back in the same environment,
// keeps the built-in and gives the formula over the symbol's new name,
// which the text declares. Scripts cannot declare such names.
TEST(ApiSmtlib, SymbolsSpelledLikeBuiltinsReadBackUnderTheirNewNames)
{
  typedef zolv_term (*Build)(zolv_env, zolv_decl);
  struct Row {
    const char* name;
    bool v1;
    zolv_type (*type)(zolv_env);
    const char* renamed;
    Build build;
  };
  auto bv8 = [](zolv_env env) { return zolv_get_bv_type(env, 8); };
  auto x8 = [](zolv_env env) {
    return zolv_make_constant(env, zolv_declare_function(env, "x", zolv_get_bv_type(env, 8)));
  };
  static zolv_term (*x)(zolv_env) = x8;
  static zolv_type (*b8)(zolv_env) = bv8;
  const Row rows[] = {
      {"true", false, zolv_get_bool_type, "true_", [](zolv_env env, zolv_decl) { return zolv_make_true(env); }},
      {"true", true, zolv_get_bool_type, "true_", [](zolv_env env, zolv_decl) { return zolv_make_true(env); }},
      {"true", false, zolv_get_bool_type, "true_",
       [](zolv_env env, zolv_decl d) {
         zolv_term v = zolv_make_constant(env, d), y = zolv_make_constant(env, zolv_declare_function(env, "y", zolv_get_bool_type(env)));
         return zolv_make_and(env, zolv_make_iff(env, v, y), zolv_make_not(env, zolv_make_iff(env, y, zolv_make_false(env))));
       }},
      {"false", true, zolv_get_bool_type, "false_",
       [](zolv_env env, zolv_decl d) {
         zolv_term v = zolv_make_constant(env, d), y = zolv_make_constant(env, zolv_declare_function(env, "y", zolv_get_bool_type(env)));
         return zolv_make_and(env, zolv_make_iff(env, v, y), zolv_make_not(env, zolv_make_iff(env, y, zolv_make_true(env))));
       }},
      {"bvnot", false, nullptr, "bvnot_",
       [](zolv_env env, zolv_decl d) {
         zolv_term a[1] = {x(env)};
         return zolv_make_equal(env, zolv_make_uf(env, d, a), zolv_make_bv_not(env, a[0]));
       }},
      {"bvnot", true, nullptr, "bvnot_",
       [](zolv_env env, zolv_decl d) {
         zolv_term a[1] = {x(env)};
         return zolv_make_equal(env, zolv_make_uf(env, d, a), zolv_make_bv_not(env, a[0]));
       }},
      {"bv5", true, b8, "bv5_",
       [](zolv_env env, zolv_decl d) {
         return zolv_make_equal(env, zolv_make_constant(env, d), zolv_make_bv_number(env, "5", 8, 10));
       }},
      {"bvredor", false, nullptr, "bvredor_",
       [](zolv_env env, zolv_decl d) {
         zolv_term a[1] = {x(env)};
         return zolv_make_equal(env, zolv_make_uf(env, d, a), zolv_make_bv_number(env, "1", 1, 10));
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.name) + (r.v1 ? " v1" : " v2"));
    Env e;
    zolv_type t;
    if (r.type) {
      t = r.type(e.env);
    } else {
      zolv_type arg[1] = {zolv_get_bv_type(e.env, 8)};
      t = zolv_get_function_type(e.env, arg, 1, std::strcmp(r.name, "bvredor") == 0 ? zolv_get_bv_type(e.env, 1) : arg[0]);
    }
    zolv_decl d = zolv_declare_function(e.env, r.name, t);
    ASSERT_FALSE(ZOLV_ERROR_DECL(d)) << e.error();
    zolv_term f = r.build(e.env, d);
    ASSERT_FALSE(ZOLV_ERROR_TERM(f)) << e.error();
    std::string text = take(r.v1 ? zolv_to_smtlib1(e.env, f) : zolv_to_smtlib2(e.env, f));
    zolv_term back = r.v1 ? zolv_from_smtlib1(e.env, text.c_str()) : zolv_from_smtlib2(e.env, text.c_str());
    ASSERT_FALSE(ZOLV_ERROR_TERM(back)) << text << e.error();
    // The formula without the symbol is the very same term; with it, the
    // same formula over the renamed declaration the text made.
    zolv_decl renamed = zolv_find_decl(e.env, r.renamed);
    bool uses_symbol = text.find(r.renamed) != std::string::npos;
    zolv_term expected = uses_symbol ? r.build(e.env, renamed) : f;
    if (uses_symbol) {
      EXPECT_FALSE(ZOLV_ERROR_DECL(renamed)) << text;
    }
    EXPECT_TRUE(same(back, expected)) << text;
  }
}

// A script cannot declare or define a name the reader gives a meaning, nor
// declare a name it defined: uses of the name would silently mean the other.
TEST(ApiSmtlib, ScriptsCannotTakeBuiltinNames)
{
  struct Row {
    bool v1;
    const char* text;
    const char* error;
  };
  const Row rows[] = {
      {false, "(declare-fun true () Bool)(assert (not true))", "symbol `true' already defined (line: 1)"},
      {false, "(declare-const false Bool)", "symbol `false' already defined (line: 1)"},
      {false, "(declare-fun bvnot ((_ BitVec 8)) (_ BitVec 8))", "symbol `bvnot' already defined (line: 1)"},
      {false, "(declare-fun |and| (Int) Bool)", "symbol `and' already defined (line: 1)"},
      {false, "(declare-fun RNE () Bool)", "symbol `RNE' already defined (line: 1)"},
      {false, "(define-fun true () Bool false)(assert true)", "symbol `true' already defined (line: 1)"},
      {false, "(define-fun ite ((c Bool)) Bool c)", "symbol `ite' already defined (line: 1)"},
      {false, "(declare-fun p () Bool)\n(assert (! p :named not))", "symbol `not' already defined (line: 2)"},
      {false, "(define-fun f () Bool true)(declare-fun f () Bool)(assert (not f))",
       "symbol `f' already defined (line: 1)"},
      {true, "(benchmark b :extrapreds ((true)) :formula (not true))", "symbol `true' already defined (line: 1)"},
      {true, "(benchmark b :extrafuns ((bvnot BitVec[8] BitVec[8])))", "symbol `bvnot' already defined (line: 1)"},
      {true, "(benchmark b :extrafuns ((bit0 BitVec[1])))", "symbol `bit0' already defined (line: 1)"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    Env e;
    zolv_term t = r.v1 ? zolv_from_smtlib1(e.env, r.text) : zolv_from_smtlib2(e.env, r.text);
    EXPECT_TRUE(ZOLV_ERROR_TERM(t));
    EXPECT_EQ(e.error(), r.error);
  }
}

TEST(ApiSmtlib, NamedAndAnnotatedLists)
{
  Env e;
  zolv_term p = e.bool_const("p"), q = e.bool_const("q");
  zolv_term pq = zolv_make_and(e.env, p, zolv_make_not(e.env, q));
  zolv_term terms[] = {pq, p};
  char n0[] = "first", n1[] = "second";
  char* names[] = {n0, n1};
  std::string text = take(zolv_named_list_to_smtlib2(e.env, 2, names, terms));
  EXPECT_NE(text.find(":named first"), std::string::npos) << text;

  size_t n = 0;
  char** got_names = nullptr;
  zolv_term* got_terms = nullptr;
  ASSERT_EQ(zolv_named_list_from_smtlib2(e.env, text.c_str(), &n, &got_names, &got_terms), 0) << e.error();
  ASSERT_EQ(n, 2u);
  // In the order of the text, which defines the subterm p first.
  EXPECT_STREQ(got_names[0], "second");
  EXPECT_STREQ(got_names[1], "first");
  EXPECT_TRUE(same(got_terms[0], p));
  EXPECT_TRUE(same(got_terms[1], pq));
  for (size_t i = 0; i < n; ++i) zolv_free(got_names[i]);
  zolv_free(got_names);
  zolv_free(got_terms);

  char** ann = nullptr;
  ASSERT_EQ(zolv_annotated_list_from_smtlib2(e.env, text.c_str(), &n, &got_terms, &ann), 0) << e.error();
  ASSERT_EQ(n, 2u);
  // By ascending term id: p was made before pq.
  EXPECT_TRUE(same(got_terms[0], p));
  EXPECT_STREQ(ann[0], "named");
  EXPECT_STREQ(ann[1], "second");
  EXPECT_TRUE(same(got_terms[1], pq));
  EXPECT_STREQ(ann[3], "first");
  for (size_t i = 0; i < 2 * n; ++i) zolv_free(ann[i]);
  zolv_free(ann);
  zolv_free(got_terms);

  // One term listed twice carries both annotations in one definition.
  char k0[] = "weight", v0[] = "3", k1[] = "named", v1[] = "w";
  char* kv[] = {k0, v0, k1, v1};
  zolv_term twice[] = {p, p};
  std::string two = take(zolv_annotated_list_to_smtlib2(e.env, 2, twice, kv));
  EXPECT_NE(two.find(":weight 3 :named w"), std::string::npos) << two;

  std::string empty = take(zolv_annotated_list_to_smtlib2(e.env, 0, nullptr, nullptr));
  EXPECT_EQ(empty, "(set-info :source |printed by Zolvane|)\n(assert true)\n");

  ASSERT_EQ(zolv_annotated_list_from_smtlib2(e.env, "(assert p)", &n, &got_terms, &ann), 0);
  EXPECT_EQ(n, 0u);
  zolv_free(ann);
  zolv_free(got_terms);
  EXPECT_EQ(zolv_named_list_from_smtlib2(e.env, nullptr, &n, &got_names, &got_terms), -1);
  EXPECT_EQ(zolv_annotated_list_to_smtlib2_file(e.env, 0, nullptr, nullptr, nullptr), -1);
}

TEST(ApiSmtlib, ConfigurationText)
{
  const char* good = "# a comment\nmodel_generation = false\n[QF_BV]\npreprocessor.toplevel_propagation = false\n";
  zolv_config c = zolv_parse_config(good);
  ASSERT_FALSE(ZOLV_ERROR_CONFIG(c));
  zolv_env env = zolv_create_env(c);
  EXPECT_FALSE(ZOLV_ERROR_ENV(env));
  zolv_destroy_env(env);
  zolv_destroy_config(c);
  EXPECT_TRUE(ZOLV_ERROR_CONFIG(zolv_parse_config("[QF_BV\nmodel_generation = false\n")));
  EXPECT_TRUE(ZOLV_ERROR_CONFIG(zolv_parse_config(nullptr)));
  EXPECT_TRUE(ZOLV_ERROR_CONFIG(zolv_parse_config_file(nullptr)));
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  std::fputs(good, f);
  std::rewind(f);
  zolv_config fc = zolv_parse_config_file(f);
  EXPECT_FALSE(ZOLV_ERROR_CONFIG(fc));
  zolv_destroy_config(fc);
  std::fclose(f);
}

// A constant that top-level propagation removes before the search still
// takes the value the formulas force.
TEST(ApiSmtlib, ModelOfAPropagatedConstant)
{
  Env e(api_test::Options{{"model_generation", "true"}});
  zolv_term f = zolv_from_smtlib2(
      e.env, "(declare-fun p () Bool)(declare-fun q () Bool)(declare-fun r () Bool)(assert p)(assert (or (not p) q r))"
             "(assert (not r))");
  ASSERT_FALSE(ZOLV_ERROR_TERM(f)) << e.error();
  ASSERT_EQ(zolv_assert_formula(e.env, f), 0);
  ASSERT_EQ(zolv_solve(e.env), ZOLV_SAT);
  for (const char* name : {"p", "q"}) {
    zolv_term t = zolv_from_string(e.env, name);
    EXPECT_TRUE(zolv_term_is_true(e.env, zolv_get_model_value(e.env, t))) << name << e.error();
  }
  EXPECT_TRUE(zolv_term_is_false(e.env, zolv_get_model_value(e.env, zolv_from_string(e.env, "r"))));
}

// Products of two variables are opaque to the arithmetic solver; a model
// must agree with every product before "sat" is answered, over the integers
// (where the rational model is often already integral) as over the reals.
TEST(ApiSmtlib, ProductsAreCheckedAgainstTheModel)
{
  struct Row {
    const char* sort;
    const char* text;
    bool satisfiable;
  } rows[] = {
      {"Int", "(assert (= (* x y) 2))(assert (> x 5))(assert (> y 5))", false},
      {"Int", "(assert (= (* x y) 6))(assert (>= x 2))(assert (>= y 3))(assert (<= (+ x y) 4))", false},
      {"Int", "(assert (= (* x y) 6))(assert (= x 2))(assert (= y 3))", true},
      {"Int", "(assert (= (* x y) (- 1)))(assert (>= x 0))(assert (>= y 0))", false},
      {"Real", "(assert (= (* x y) 2.0))(assert (> x 5.0))(assert (> y 5.0))", false},
      {"Real", "(assert (= (* x y) 1.0))(assert (= x 2.0))(assert (= y 0.5))", true},
  };
  for (const Row& r : rows) {
    Env e(api_test::Options{{"model_generation", "true"}});
    std::string text = std::string("(declare-fun x () ") + r.sort + ")(declare-fun y () " + r.sort + ")" + r.text;
    zolv_term f = zolv_from_smtlib2(e.env, text.c_str());
    ASSERT_FALSE(ZOLV_ERROR_TERM(f)) << e.error();
    ASSERT_EQ(zolv_assert_formula(e.env, f), 0);
    zolv_result res = zolv_solve(e.env);
    if (r.satisfiable)
      EXPECT_NE(res, ZOLV_UNSAT) << text;
    else
      EXPECT_NE(res, ZOLV_SAT) << text;
  }
}

// An uninterpreted function applied to a sum: the arithmetic solver's
// equality between the sum and another argument must merge the two
// applications (each row is unsatisfiable; these were answered "sat").
TEST(ApiSmtlib, FunctionsOfSumsMeetArithmeticEqualities)
{
  const char* rows[] = {
      "(assert (<= a (+ b c)))(assert (>= a (+ b c)))(assert (<= (f a) 0))(assert (not (<= (f (+ b c)) 0)))",
      "(assert (<= (+ a b) 1))(assert (>= (+ a b) 1))(assert (<= (f a) 0))(assert (not (<= (f (- 1 b)) 0)))",
      "(assert (<= (+ a b) 1))(assert (>= (+ a b) 1))(assert (= c (- 1 b)))(assert (<= (f a) 0))"
      "(assert (not (<= (f c) 0)))",
      "(assert (= (* 2 a) (+ b c)))(assert (= (g (* 2 a)) 1))(assert (= (g (+ c b)) 2))",
      "(assert (<= (+ a (* 2 b) c) 1))(assert (>= (+ a (* 2 b) c) 1))(assert (<= (f a) 0))"
      "(assert (not (<= (f (+ (- 1 (* 2 b)) (- c))) 0)))",
  };
  for (const char* body : rows) {
    for (const char* sort : {"Real", "Int"}) {
      Env e(api_test::Options{{"model_generation", "true"}});
      std::string s = sort;
      std::string text = "(declare-fun a () " + s + ")(declare-fun b () " + s + ")(declare-fun c () " + s +
                         ")(declare-fun f (" + s + ") " + s + ")(declare-fun g (" + s + ") " + s + ")" + body;
      zolv_term t = zolv_from_smtlib2(e.env, text.c_str());
      ASSERT_FALSE(ZOLV_ERROR_TERM(t)) << text << ": " << e.error();
      ASSERT_EQ(zolv_assert_formula(e.env, t), 0);
      EXPECT_EQ(zolv_solve(e.env), ZOLV_UNSAT) << text;
    }
  }
}

// Arrays by axiom instantiation over integers, where branch and bound
// finds the model in its private simplex: theory combination compared the
// variables that the private search leaves out (bounded on one side) at
// values cleared with that search, held two terms apart that the model
// gives one value, and the model build failed ("build_model: too many
// iterations", the random scripts' seed 112383). z3 answers sat; with
// models, the values are those of integers.
TEST(ApiSmtlib, PrivateBranchAndBoundModelsKeepTheirOneSidedValuesInCombination)
{
  const char* text =
      "(declare-fun i0 () Int)(declare-fun i1 () Int)(declare-fun i2 () Int)"
      "(declare-fun a0 () (Array Int Int))(declare-fun a1 () (Array Int Int))(declare-fun a2 () (Array Int Int))"
      "(declare-fun f (Int) Int)(declare-fun s ((Array Int Int)) Int)"
      "(assert (= (and (let ((l1 i1)) (and (< (f 0) i2) (<= l1 1))) (= a2 (store a2 i1 (ite (= 0 i0) (select a2 0) "
      "0))) (distinct 3 (f i1) (select a2 i0))) (= (> i1 (f 10)) (= (= ((as const (Array Int Int)) 7) (ite (= i2 "
      "i0) a2 a0)) (distinct i2 (- i1 i2) (* (- 1) i0) i1)))))"
      "(assert (= (let ((l3 (not (= (store a2 0 7) a1)))) (and (or (distinct 0 (ite (= (ite (= i0 0) a0 a2) a0) i1 "
      "(ite (distinct 0 i1) (select a0 4) (select a0 i1))) (select a0 i2)) (distinct 0 i0) (distinct (- (+ i1 i2)) "
      "(ite (= i2 (ite (= (s a1) 1) 1 i2)) (+ i0 i0) (s a1)) 0 (ite (distinct i0 0 (f 0)) (s a1) i1))) l3)) (xor (= "
      "a1 a2) (<= (- i2) i1))))";
  for (const char* models : {"false", "true"}) {
    Env e(api_test::Options{{"theory.arr.mode", "1"}, {"model_generation", models}});
    zolv_term f = zolv_from_smtlib2(e.env, text);
    ASSERT_FALSE(ZOLV_ERROR_TERM(f)) << e.error();
    ASSERT_EQ(zolv_assert_formula(e.env, f), 0);
    ASSERT_EQ(zolv_solve(e.env), ZOLV_SAT) << "models " << models << ": " << e.error();
  }
}

}  // namespace

// With the floating-point/bit-vector combination switched off, the two
// solvers' bits of a word are unrelated: a conversion between the sorts over
// anything but constants is refused (it was decided on free bits, with wrong
// verdicts and models); scripts without one are decided as usual. Each row's
// verdict holds with the combination on.
TEST(ApiSmtlib, FloatWordConversionsNeedTheCombination)
{
  struct Row {
    const char* text;
    zolv_result verdict;
    bool refused;
  } rows[] = {
      // to_fp of a word no value of which is a zero (was sat).
      {"(assert (fp.isZero ((_ to_fp 3 5) (bvor #xCB b))))", ZOLV_UNSAT, true},
      {"(assert (= ((_ fp.to_sbv 8) RTZ x) #x03))(assert (fp.isZero x))", ZOLV_UNSAT, true},
      {"(assert (fp.isNaN ((_ to_fp_unsigned 3 5) RNE b)))", ZOLV_UNSAT, true},
      {"(assert (fp.lt ((_ to_fp 3 5) RTP b) x))(assert (bvult b #x02))(assert (fp.isNegative x))", ZOLV_UNSAT, true},
      {"(assert (fp.lt x y))(assert (fp.lt y x))", ZOLV_UNSAT, false},
      {"(assert (fp.lt x y))(assert (bvult b #x03))", ZOLV_SAT, false},
      {"(assert (= x ((_ to_fp 3 5) #x3C)))(assert (fp.lt x y))(assert (bvsgt ((_ fp.to_sbv 8) RTZ y) b))", ZOLV_SAT,
       true},
      // A conversion of a constant is decided.
      {"(assert (= x ((_ to_fp 3 5) #x3C)))(assert (fp.isNaN x))", ZOLV_UNSAT, false},
  };
  const std::string decls = "(declare-fun x () (_ FloatingPoint 3 5))(declare-fun y () (_ FloatingPoint 3 5))"
                            "(declare-fun b () (_ BitVec 8))";
  for (const Row& r : rows)
    for (bool on : {true, false}) {
      Env e(api_test::Options{{"model_generation", "true"}, {"theory.fp.bv_combination_enabled", on ? "true" : "false"}});
      zolv_term f = zolv_from_smtlib2(e.env, (decls + r.text).c_str());
      ASSERT_FALSE(ZOLV_ERROR_TERM(f)) << e.error();
      ASSERT_EQ(zolv_assert_formula(e.env, f), 0);
      zolv_result res = zolv_solve(e.env);
      if (on || !r.refused) {
        EXPECT_EQ(res, r.verdict) << r.text << (on ? " (on)" : " (off)") << e.error();
        continue;
      }
      EXPECT_EQ(res, ZOLV_UNKNOWN) << r.text;
      EXPECT_NE(e.error().find("needs theory.fp.bv_combination_enabled"), std::string::npos) << r.text << e.error();
      // And again on a second check.
      EXPECT_EQ(zolv_solve(e.env), ZOLV_UNKNOWN) << r.text;
    }
}

// Under the interval floating-point solver (mode 2), scripts without
// floating point whose theories share terms: every solver hears of every
// interface term and builds an abstract model, and the interval solver
// refused both (the sat rows were refused).
TEST(ApiSmtlib, IntervalFloatModeLeavesOtherSortsAlone)
{
  struct Row {
    const char* text;
    zolv_result verdict;
  } rows[] = {
      {"(declare-fun a () (Array (_ BitVec 8) (_ BitVec 8)))(declare-fun i () (_ BitVec 8))(declare-fun j () (_ BitVec 8))"
       "(assert (= (select a i) #x01))(assert (not (= (select a j) #x01)))",
       ZOLV_SAT},
      {"(declare-fun a () (Array (_ BitVec 8) (_ BitVec 8)))(declare-fun i () (_ BitVec 8))(declare-fun j () (_ BitVec 8))"
       "(assert (= (select a i) #x01))(assert (= i (bvadd j #x01)))(assert (not (= (select a (bvadd j #x01)) #x01)))",
       ZOLV_UNSAT},
      {"(declare-fun f (Int) Int)(declare-fun x () Int)(declare-fun y () Int)(assert (= (f (+ x 1)) 3))(assert (> y x))"
       "(assert (not (= (f y) 3)))",
       ZOLV_SAT},
      {"(declare-fun a () (Array Int Int))(declare-fun i () Int)(assert (= (select (store a i 4) 2) 5))", ZOLV_SAT},
  };
  for (const Row& r : rows) {
    Env e(api_test::Options{{"model_generation", "true"}, {"theory.fp.mode", "2"}});
    zolv_term f = zolv_from_smtlib2(e.env, r.text);
    ASSERT_FALSE(ZOLV_ERROR_TERM(f)) << e.error();
    ASSERT_EQ(zolv_assert_formula(e.env, f), 0);
    EXPECT_EQ(zolv_solve(e.env), r.verdict) << r.text << " " << e.error();
  }
}
