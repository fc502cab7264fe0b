// The compatibility layer over the solver interface (type codes, rebuilt
// constructors, word constants, exponent numbers, retired recognisers, the
// tracing file name), the add-on's options and the build state, and the
// encoder's files and normalisation checked by peers.
#include <cstdio>
#include <sstream>
#include <string>

#include "core/opt/OptsHandler.h"
#include "core/utils/WordNumber.h"
#include "core/utils/ustring.h"
#include "zolv_enc_env.h"

namespace qorvy_test {
namespace {

class CompatTest : public ZolvEncEnv {
 protected:
  void SetUp() override
  {
    ZolvEncEnv::SetUp();
    zolv_config cfg = zolv_create_config();
    z = zolv_create_env(cfg);
    zolv_destroy_config(cfg);
    x = zolv_make_constant(z, zolv_declare_function(z, "x", zolv_get_integer_type(z)));
    p = zolv_make_constant(z, zolv_declare_function(z, "p", zolv_get_bool_type(z)));
  }
  void TearDown() override
  {
    zolv_destroy_env(z);
    ZolvEncEnv::TearDown();
  }
  zolv_term number(const char *text) { return zolv_make_number(z, text); }
  zolv_env z{nullptr};
  zolv_term x{nullptr}, p{nullptr};
};

TEST_F(CompatTest, TypeCodesBothWays)
{
  EXPECT_EQ(zolv_type_to_enum(z, zolv_get_bool_type(z)), 0);
  EXPECT_EQ(zolv_type_to_enum(z, zolv_get_integer_type(z)), 2);
  EXPECT_EQ(zolv_type_to_enum(z, zolv_get_rational_type(z)), 3);
  EXPECT_EQ(zolv_type_to_enum(z, zolv_get_bv_type(z, 8)), 13);
  EXPECT_EQ(zolv_type_to_enum(z, zolv_get_bv_type(z, 1)), 6);
  EXPECT_EQ(zolv_type_to_enum(z, zolv_get_array_type(z, zolv_get_integer_type(z), zolv_get_bool_type(z))), 1);
  EXPECT_TRUE(zolv_type_equals(zolv_enum_to_type(z, 13), zolv_get_bv_type(z, 8)));
  EXPECT_TRUE(zolv_type_equals(zolv_enum_to_type(z, 0), zolv_get_bool_type(z)));
  EXPECT_TRUE(zolv_type_equals(zolv_enum_to_type(z, 2), zolv_get_integer_type(z)));
  EXPECT_TRUE(zolv_type_equals(zolv_enum_to_type(z, 3), zolv_get_rational_type(z)));
  for (int code : {1, 4, 5, -1, -7}) EXPECT_TRUE(ZOLV_ERROR_TYPE(zolv_enum_to_type(z, code))) << code;
}

TEST_F(CompatTest, RebuiltConstructors)
{
  EXPECT_EQ(zolv_make_divide(z, x, number("-2/3")).repr, zolv_make_times(z, x, number("-3/2")).repr);
  EXPECT_EQ(zolv_make_divide(z, x, number("4")).repr, zolv_make_times(z, x, number("1/4")).repr);
  EXPECT_TRUE(ZOLV_ERROR_TERM(zolv_make_divide(z, x, x)));
  zolv_term q = zolv_make_constant(z, zolv_declare_function(z, "q", zolv_get_bool_type(z)));
  EXPECT_FALSE(zolv_term_is_term_ite(z, zolv_make_ite(z, p, q, zolv_make_not(z, q))));
  zolv_term y = zolv_make_constant(z, zolv_declare_function(z, "y", zolv_get_integer_type(z)));
  EXPECT_TRUE(zolv_term_is_term_ite(z, zolv_make_ite(z, p, x, y)));
  EXPECT_EQ(zolv_make_geq(z, x, y).repr, zolv_make_leq(z, y, x).repr);
  EXPECT_EQ(zolv_make_lt(z, x, y).repr, zolv_make_not(z, zolv_make_leq(z, y, x)).repr);
  // Stubs of retired recognisers answer no, even on what the old makers build.
  struct Stub {
    int (*is)(zolv_env, zolv_term);
    zolv_term term;
  } stubs[] = {
      {zolv_term_is_implies, zolv_make_implies(z, p, q)}, {zolv_term_is_xor, zolv_make_xor(z, p, q)},
      {zolv_term_is_bool_ite, zolv_make_ite(z, p, q, p)}, {zolv_term_is_lt, zolv_make_lt(z, x, y)},
      {zolv_term_is_gt, zolv_make_gt(z, x, y)},           {zolv_term_is_geq, zolv_make_geq(z, x, y)},
      {zolv_term_is_minus, zolv_make_minus(z, x, y)},     {zolv_term_is_negate, zolv_make_negate(z, x)},
  };
  for (const Stub &s : stubs) {
    ASSERT_FALSE(ZOLV_ERROR_TERM(s.term));
    EXPECT_EQ(s.is(z, s.term), 0);
  }
  zolv_term w = zolv_make_constant(z, zolv_declare_function(z, "w", zolv_get_bv_type(z, 4)));
  zolv_term k = zolv_make_bv_number(z, "3", 4, 10);
  EXPECT_EQ(zolv_term_is_bv_ugt(z, zolv_make_bv_ugt(z, w, k)), 0);
  EXPECT_EQ(zolv_term_is_bv_sgeq(z, zolv_make_bv_sgeq(z, w, k)), 0);
  EXPECT_NE(zolv_term_is_bv_ult(z, zolv_make_bv_ugt(z, w, k)), 0);
  EXPECT_NE(zolv_term_is_bv_lsl(z, zolv_make_bv_lsl(z, w, k)), 0);
  EXPECT_NE(zolv_term_is_bv_asr(z, zolv_make_bv_asr(z, w, k)), 0);
  EXPECT_EQ(zolv_add_theory(z, 5), 0);
  EXPECT_EQ(zolv_to_zolv(z, x), nullptr);
  EXPECT_TRUE(ZOLV_ERROR_TERM(zolv_get_unsat_core_term(z)));
}

TEST_F(CompatTest, WordConstantsAndExponentNumbers)
{
  struct Bv {
    const char *text;
    int width;
    uint64_t value;
  } bvs[] = {{"5_8", 8, 5}, {"0_1", 1, 0}, {"65535_16", 16, 65535}};
  for (const Bv &c : bvs) {
    WordNumber_ptr w = static_cast<WordNumber_ptr>(zolv_term_repr_bv(env, c.text));
    ASSERT_NE(w, nullptr) << c.text;
    EXPECT_EQ(WordNumber_get_width(w), c.width);
    EXPECT_EQ(WordNumber_get_unsigned_value(w), c.value);
  }
  EXPECT_EQ(repr(zolv_make_bv_number(z, "5", 8, 10)), "5_8");
  UStringMgr_ptr strings = USTRING_MGR(TamrixEnv_get_value(env, ENV_STRING_MGR));
  struct Exp {
    const char *text;
    const char *value;
  } exps[] = {{"1.5e3", "1500"}, {"25e-2", "1/4"}, {"2e-3", "1/500"}, {"1.5E2", "150"}};
  for (const Exp &c : exps) {
    node_ptr n = node(NUMBER_EXP, reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, c.text)));
    zolv_term t = zolv_term_make_exp_number(env, z, n);
    EXPECT_EQ(repr(t), c.value) << c.text;
  }
}

TEST_F(CompatTest, PrettyPrinter)
{
  zolv_term y = zolv_make_constant(z, zolv_declare_function(z, "y", zolv_get_integer_type(z)));
  char *s = zolv_term_pretty_repr(z, zolv_make_and(z, p, zolv_make_leq(z, x, zolv_make_plus(z, y, number("2")))));
  ASSERT_NE(s, nullptr);
  const std::string text = s;
  zolv_free(s);
  EXPECT_NE(text.find(") & ("), std::string::npos) << text;
  EXPECT_NE(text.find(" <= "), std::string::npos) << text;
  EXPECT_NE(text.find(" + "), std::string::npos) << text;
}

TEST_F(CompatTest, TracingFileNameServesOneEncoder)
{
  build("MODULE main\nVAR b : boolean; c : boolean; d : boolean;\n");
  char tmpl[] = "/tmp/qorvy-zenc-trace-XXXXXX";
  const int fd = mkstemp(tmpl);
  ASSERT_GE(fd, 0);
  close(fd);
  const std::string name = tmpl;
  zolv_set_tracing_filename(name.c_str());
  EXPECT_EQ(zolv_get_tracing_filename(), name.c_str());
  ZolvEnc_ptr traced = zolv_bmc_new_encoder(bdd());
  EXPECT_EQ(zolv_get_tracing_filename(), nullptr);
  ZolvEnc_ptr untraced = encoder();

  // A push/assert/check/pop sequence; our answers in order.
  std::string ours;
  auto check = [&](ZolvEnc_ptr e) { ours += ZolvEnc_solve(e) == 1 ? "sat\n" : "unsat\n"; };
  for (ZolvEnc_ptr e : {traced, untraced}) {
    ours.clear();
    ZolvEnc_assert_expr(e, parse("b | c"));
    check(e);
    ZolvEnc_push_backtrack_point(e);
    ZolvEnc_assert_expr(e, parse("!b"));
    ZolvEnc_assert_expr(e, parse("!c | d"));
    check(e);
    ZolvEnc_push_backtrack_point(e);
    ZolvEnc_assert_expr(e, parse("!d"));
    check(e);
    ZolvEnc_pop_backtrack_point(e);
    check(e);
    ZolvEnc_pop_backtrack_point(e);
    ZolvEnc_assert_expr(e, parse("b <-> !c"));
    check(e);
    ZolvEnc_push_backtrack_point(e);
    ZolvEnc_assert_expr(e, parse("b xor c -> (d & !d)"));
    check(e);
    ZolvEnc_pop_backtrack_point(e);
  }
  EXPECT_EQ(ours, "sat\nsat\nunsat\nsat\nsat\nunsat\n");
  ZolvEnc_destroy(traced);
  FILE *f = std::fopen(name.c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::string trace = FrameworkEnv::read_file(f);
  std::fclose(f);
  std::remove(name.c_str());
  // Only the first encoder traced: six checks, not twelve.
  size_t checks = 0;
  for (size_t p = 0; (p = trace.find("(check-sat)", p)) != std::string::npos; ++p) ++checks;
  EXPECT_EQ(checks, 6u) << trace;
  if (!have_z3()) GTEST_SKIP() << "z3 is not installed";
  // The trace replays whole: its configuration lines are comments.
  const std::string answer = run_z3(trace);
  EXPECT_EQ(answer, ours) << trace;
}

TEST_F(CompatTest, OptionsAndBuildState)
{
  OptsHandler_ptr opts = fw.opts();
  for (const char *name : {"zolv_native_word_support", "zolv_dump_format", "zolv_dump_frac_as_float"})
    EXPECT_TRUE(OptsHandler_is_option_registered(opts, name)) << name;
  EXPECT_TRUE(opt_zolv_native_word_support(opts));
  EXPECT_FALSE(opt_zolv_dump_frac_as_float(opts));
  EXPECT_EQ(get_zolv_dump_format(opts), 1);
  set_zolv_dump_format(env, 2);
  EXPECT_EQ(get_zolv_dump_format(opts), 2);
  EXPECT_TRUE(fails([&] { set_zolv_dump_format(env, 3); }));
  EXPECT_EQ(get_zolv_dump_format(opts), 2);
  reset_zolv_dump_format(opts);
  EXPECT_EQ(get_zolv_dump_format(opts), 1);
  // A second registration changes nothing.
  unset_zolv_native_word_support(opts);
  Zolvane_init_opt(env);
  EXPECT_FALSE(opt_zolv_native_word_support(opts));
  set_zolv_native_word_support(opts);

  build("MODULE main\nVAR b : boolean; i : integer;\n");
  FILE *f = std::tmpfile();
  EXPECT_EQ(Zolvane_check_if_model_was_built(env, f), 1);
  EXPECT_EQ(FrameworkEnv::read_file(f), "SMT model not built. Use the 'go_zolv' command.\n");
  EXPECT_EQ(Zolvane_check_if_model_was_built(env, nullptr), 1);
  EXPECT_EQ(Zolvane_compile_encode_variables(env), 0);
  ASSERT_NE(Zolv_get_zolv_encoding(env), nullptr);
  EXPECT_EQ(ZolvEnc_get_max_time(Zolv_get_zolv_encoding(env)), 1);
  std::fclose(f);
  f = std::tmpfile();
  EXPECT_EQ(Zolvane_check_if_model_was_built(env, f), 0);
  EXPECT_EQ(FrameworkEnv::read_file(f), "");
  std::fclose(f);
  // A second build replaces the encoder; quitting removes it.
  EXPECT_EQ(Zolvane_compile_encode_variables(env), 0);
  Zolv_quit_encodings(env);
  EXPECT_EQ(Zolv_get_zolv_encoding(env), nullptr);
}

// The encoder's files, read by peers.
class FilesTest : public ZolvEncEnv {};

TEST_F(FilesTest, NormalisedExpressionsAreEquivalent)
{
  if (!have_z3()) GTEST_SKIP() << "z3 is not installed";
  build("MODULE main\nVAR b : boolean; i : integer; j : integer; r : real; u : unsigned word[4]; "
        "v : unsigned word[4]; s : signed word[4];\n");
  ZolvEnc_ptr enc = encoder();
  for (const char *text : {"i + 0 = j * 1", "(u & u) = (v | 0ud4_0)", "b & TRUE | !b", "r * 2 <= i + r",
                           "s < 0sd4_0 -> -s > 0sd4_0", "i / 2 = j", "(u << 1) = v", "next(i) = i + 1"}) {
    node_ptr e = parse(text);
    ASSERT_NE(e, nullptr);
    node_ptr n = nullptr;
    ASSERT_FALSE(fails([&] { n = ZolvEnc_normalize_expr(enc, e); })) << text << "\n" << err();
    EXPECT_EQ(z3_equivalence(enc, e, n), "unsat\n") << text << " -> " << print(n);
  }
}

TEST_F(FilesTest, QuotedNamesReachZ3)
{
  if (!have_z3()) GTEST_SKIP() << "z3 is not installed";
  build("MODULE main\nVAR a : array 0..1 of boolean; b : boolean;\n");
  ZolvEnc_ptr enc = encoder();
  node_ptr sat = parse("a[1] & !a[0] & b"), unsat = parse("a[1] & !a[1]");
  const std::string script = script_of(enc, {sat, unsat}, {"qs", "qu"});
  EXPECT_NE(script.find("a[1]__AT0"), std::string::npos) << script;
  EXPECT_EQ(run_z3(script + "(assert qs)\n(check-sat)\n"), "sat\n") << script;
  EXPECT_EQ(run_z3(script + "(assert qu)\n(check-sat)\n"), "unsat\n") << script;
}

TEST_F(FilesTest, SmtLib1ForBoolector)
{
  if (run_program({"boolector", "--version"}) == "absent") GTEST_SKIP() << "boolector is not installed";
  build("MODULE main\nVAR u : unsigned word[4]; v : unsigned word[4]; s : signed word[4]; t : signed word[4];\n");
  ZolvEnc_ptr enc = encoder();
  struct Case {
    const char *expr;
    const char *answer;
  } cases[] = {{"u + v = 0ud4_3 & u = v", "unsat"},
               {"u + v = 0ud4_4 & u = v", "sat"},
               {"(u << 1) = 0ud4_9", "unsat"},
               {"s < t & t < s", "unsat"},
               {"s < -0sd4_7 & s != -0sd4_8", "unsat"},
               {"u < v & signed(v) < signed(u)", "sat"},
               {"(u[1:0] :: v[3:2]) = 0ud4_9 & u[0:0] = 0ud1_1", "unsat"},
               {"u * 0ud4_3 = 0ud4_1 & u mod 0ud4_2 = 0ud4_1", "sat"},
               {"(u >> v) = 0ud4_8 & v != 0ud4_0", "unsat"}};
  // The comment-prefixed and the bare writer.
  for (const bool commented : {true, false}) {
    for (const Case &c : cases) {
      char tmpl[] = "/tmp/qorvy-zenc-smt1-XXXXXX";
      const int fd = mkstemp(tmpl);
      ASSERT_GE(fd, 0);
      FILE *f = fdopen(fd, "w");
      node_ptr e = parse(c.expr);
      ASSERT_NE(e, nullptr) << c.expr;
      ASSERT_EQ(commented ? ZolvEnc_write_smt_formula(enc, e, c.expr, f) : ZolvEnc_dump_expr(enc, e, f), 0);
      std::fclose(f);
      const std::string out = run_program({"boolector", "--smt1", tmpl});
      std::remove(tmpl);
      EXPECT_EQ(out.substr(0, out.find('\n')), c.answer) << c.expr << (commented ? "" : " (dump)") << "\n" << out;
    }
  }
}

}  // namespace
}  // namespace qorvy_test

namespace qorvy_test {
namespace {

// A formula z3 prints over the encoder's timed names is read back into an
// expression that z3 finds equivalent to the original.
TEST_F(FilesTest, SmtLib2FormulaWrittenByZ3ReadsBack)
{
  if (!have_z3()) GTEST_SKIP() << "z3 is not installed";
  build("MODULE main\nVAR b : boolean; c : boolean; r : real; u : unsigned word[4]; v : unsigned word[4];\n");
  ZolvEnc_ptr enc = encoder();
  for (const char *text : {"b & !c | (r > 1 & next(r) = r + 1)", "(u + v = 0ud4_3) xor b", "r * 3 <= 2 -> c"}) {
    node_ptr e = parse(text);
    ASSERT_NE(e, nullptr);
    std::string script = script_of(enc, {e}, {"qa"});
    std::string declarations;
    for (size_t p = 0; (p = script.find("(declare-fun", p)) != std::string::npos;) {
      const size_t end = script.find('\n', p);
      declarations += script.substr(p, end - p) + "\n";
      p = end;
    }
    std::string z3_term = run_z3(script + "(simplify qa)\n");
    ASSERT_NE(z3_term, "absent");
    const std::string file_text = declarations + "(assert " + z3_term + ")\n(check-sat)\n";
    FILE *f = std::tmpfile();
    std::fputs(file_text.c_str(), f);
    std::rewind(f);
    node_ptr back = nullptr;
    ASSERT_FALSE(fails([&] { back = ZolvEnc_read_smt_formula(enc, f, true); })) << file_text << "\n" << err();
    std::fclose(f);
    EXPECT_EQ(z3_equivalence(enc, e, back), "unsat\n") << text << " -> " << print(back) << "\n" << file_text;
  }
  // A text the reader refuses abandons only the operation.
  FILE *f = std::tmpfile();
  std::fputs("(assert (and nosuch__AT0 b__AT0))\n", f);
  std::rewind(f);
  EXPECT_TRUE(fails([&] { (void)ZolvEnc_read_smt_formula(enc, f, true); }));
  std::fclose(f);
}

}  // namespace
}  // namespace qorvy_test
