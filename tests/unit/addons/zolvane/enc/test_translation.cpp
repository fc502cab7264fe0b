// Translation both ways: terms back to expressions (numbers, signedness,
// time modes, variables outside frames 0 and 1), round trips, and the
// unsupported input that raises an error and leaves the encoder usable.
#include <string>
#include <utility>
#include <vector>

#include "core/compile/symb_table/NFunction.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/utils/ustring.h"
#include "addons/zolvane/enc/ZolvEnc_private.h"
#include "core/wff/ExprMgr.h"
#include "zolv_enc_env.h"

namespace qorvy_test {
namespace {

// Text is parsed against one small model, encoded to a solver term and written back as an
// expression, and the result is compared with what went in. The comparisons are mostly on
// pointers: equal nodes and equal terms are expected to be shared, so a differing repr means a
// differing term. Where a rewritten term may legitimately take another shape, z3 decides whether
// the two are equivalent. Tests of refused input encode a plain expression first and ask for the
// same repr after the error, which shows that the encoder outlived it. Error text piles up in one
// stream, so a test that expects a message seen before notes the stream's length first and
// searches only what follows.
constexpr const char *kModel =
    "MODULE main\nVAR b : boolean; c : boolean; e : {red, green, blue}; n : 0..5; i : integer; j : integer;\n"
    "  r : real; u : unsigned word[4]; v : unsigned word[4]; s : signed word[4]; t : signed word[4];\n"
    "  ai : array integer of integer; aw : array word[3] of unsigned word[4];\n"
    "FUN f : integer -> integer; g : boolean * unsigned word[4] -> unsigned word[4];\n";

// googletest makes a new fixture object for each test, so assertions, memoised translations and
// added layers of one test do not reach the next.
class TranslationTest : public ZolvEncEnv {
 protected:
  void SetUp() override
  {
    // The order matters: the base environment comes first, then the model, then the encoder over
    // its variables, and last the solver environment, which is read from that encoder.
    ZolvEncEnv::SetUp();
    build(kModel);
    enc = encoder();
    z = ZolvEnc_get_environment(enc);
  }
  // The left child of a literal node is an interned string stored as a node pointer, hence the
  // cast. This holds for NUMBER_REAL and NUMBER_FRAC nodes; callers assert the type first and step
  // through a UMINUS with car, since the child of a UMINUS is a real node and not a string.
  std::string text_of(node_ptr n)
  {
    return UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(n)));
  }
  ZolvEnc_ptr enc = nullptr;
  // Belongs to enc. Terms made in it are handed to enc, and a second encoder needs the environment
  // of its own.
  zolv_env z{nullptr};
};

TEST_F(TranslationTest, NumbersComeBackByType)
{
  // An integer comes back as NUMBER up to one step inside the 32-bit range: 2147483646 and
  // -2147483647 still do, while 2147483647 and -2147483648 become real literals below.
  node_ptr v = ZolvEnc_term_to_timed_expr(enc, zolv_make_number(z, "2147483646"));
  ASSERT_EQ(node_get_type(v), NUMBER);
  EXPECT_EQ(node_get_int(v), 2147483646);
  v = ZolvEnc_term_to_timed_expr(enc, zolv_make_number(z, "-2147483647"));
  ASSERT_EQ(node_get_type(v), NUMBER);
  EXPECT_EQ(node_get_int(v), -2147483647);
  struct RealCase {
    const char *number;
    const char *literal;
  } reals[] = {{"2147483647", "2147483647.0"}, {"-2147483648", "-2147483648.0"}, {"99999999999999999999", "99999999999999999999.0"}};
  // Whole numbers outside the NUMBER range keep all their digits and gain ".0". Their minus sign
  // stays inside the literal, unlike that of a negative fraction, which becomes a UMINUS node
  // around a positive literal.
  for (const RealCase &c : reals) {
    v = ZolvEnc_term_to_timed_expr(enc, zolv_make_number(z, c.number));
    ASSERT_EQ(node_get_type(v), NUMBER_REAL) << c.number;
    EXPECT_EQ(text_of(v), c.literal);
  }
  // -3/4 as the negation of a fraction literal, and as a float.
  v = ZolvEnc_term_to_timed_expr(enc, zolv_make_number(z, "-3/4"));
  ASSERT_EQ(node_get_type(v), UMINUS);
  ASSERT_EQ(node_get_type(car(v)), NUMBER_FRAC);
  EXPECT_EQ(text_of(car(v)), "f'3/4");
  v = ZolvEnc_term_to_timed_expr(enc, zolv_make_number(z, "7/2"));
  ASSERT_EQ(node_get_type(v), NUMBER_FRAC);
  EXPECT_EQ(text_of(v), "f'7/2");
  set_zolv_dump_frac_as_float(fw.opts());
  // The option is switched on before this encoder exists, and the number is made in the new
  // encoder's environment, not in z.
  ZolvEnc_ptr other = encoder();  // the memo of the first keeps its answers
  v = ZolvEnc_term_to_timed_expr(other, zolv_make_number(ZolvEnc_get_environment(other), "-3/4"));
  ASSERT_EQ(node_get_type(v), UMINUS);
  ASSERT_EQ(node_get_type(car(v)), NUMBER_REAL);
  // Ten digits follow the point, so 3/4 is 0.7500000000; the sign has already gone into the
  // UMINUS.
  EXPECT_EQ(text_of(car(v)), "0.7500000000");
  // Large values are printed whole; beyond the double range the exact
  // fraction stays.
  const std::string big = "1" + std::string(200, '0') + "/3";
  v = ZolvEnc_term_to_timed_expr(other, zolv_make_number(ZolvEnc_get_environment(other), big.c_str()));
  ASSERT_EQ(node_get_type(v), NUMBER_REAL);
  const std::string big_text = text_of(v);
  // 10^200 / 3 has 200 digits before the point, and the point with ten decimals adds 11
  // characters. Only the first three digits are compared, since a double carries about 16 correct
  // ones, and the decimals are zero because a double of this size is a whole number.
  EXPECT_EQ(big_text.size(), 200u + 11u) << big_text;
  EXPECT_EQ(big_text.substr(0, 3), "333") << big_text;
  EXPECT_EQ(big_text.substr(big_text.size() - 11), ".0000000000") << big_text;
  // 10^400 / 3 is above the largest double, about 1.8 * 10^308, so no float can be printed. The
  // expected text drops the leading minus with substr(1), as the sign is in the UMINUS.
  const std::string huge = "-1" + std::string(400, '0') + "/3";
  v = ZolvEnc_term_to_timed_expr(other, zolv_make_number(ZolvEnc_get_environment(other), huge.c_str()));
  ASSERT_EQ(node_get_type(v), UMINUS);
  ASSERT_EQ(node_get_type(car(v)), NUMBER_FRAC);
  EXPECT_EQ(text_of(car(v)), "f'" + huge.substr(1));
  unset_zolv_dump_frac_as_float(fw.opts());
  EXPECT_TRUE(fails([&] { ZolvEnc_term_to_timed_expr(enc, zolv_make_true(z)); }) == false);
}

// Bit vectors carry no sign of their own: 0sd4_3 and 0ud4_3 are the same bits 0011. The type of
// the constant that comes back must therefore be taken from the comparison it stands in.
TEST_F(TranslationTest, WordComparisonsComeBackWithTheirSignedness)
{
  struct Case {
    const char *expr;
    int constant_type;
  } cases[] = {{"s < 0sd4_3", NUMBER_SIGNED_WORD}, {"u < 0ud4_3", NUMBER_UNSIGNED_WORD},
               {"s <= 0sd4_3", NUMBER_SIGNED_WORD}, {"u <= 0ud4_3", NUMBER_UNSIGNED_WORD}};
  for (const Case &c : cases) {
    zolv_term t = ZolvEnc_expr_to_term(enc, parse(c.expr));
    node_ptr back = ZolvEnc_term_to_untimed_expr_optimized(enc, t);
    // The constant is wherever the solver put it; find it among the operands.
    node_ptr k = nullptr;
    // Looks at both operands and at the first child of each. The deeper step is for a comparison
    // that returns negated: s <= 3 may come back as !(3 < s), where the constant is car(car(back))
    // and cdr(back) is null.
    for (node_ptr x : {car(back), cdr(back), car(back) ? car(car(back)) : nullptr,
                       cdr(back) ? car(cdr(back)) : nullptr}) {
      if (x != nullptr && (node_get_type(x) == NUMBER_SIGNED_WORD || node_get_type(x) == NUMBER_UNSIGNED_WORD)) k = x;
    }
    ASSERT_NE(k, nullptr) << c.expr << " -> " << print(back);
    EXPECT_EQ(node_get_type(k), c.constant_type) << c.expr << " -> " << print(back);
    EXPECT_EQ(ZolvEnc_expr_to_term(enc, back).repr, t.repr) << c.expr << " -> " << print(back);
  }
}

// One term is translated in both modes, first untimed then timed, and for j the other way round.
// An answer remembered for one mode must not be given out for the other.
TEST_F(TranslationTest, TimeModesInEitherOrder)
{
  node_ptr i = parse("i");
  zolv_term i1 = ZolvEnc_term_from_timed_var(enc, i, 1);
  node_ptr untimed = ZolvEnc_term_to_untimed_expr_optimized(enc, i1);
  node_ptr timed = ZolvEnc_term_to_timed_expr(enc, i1);
  // Untimed expressions know now and next: a variable at frame 1 is next(i), and one at frame 0 is
  // the bare variable, as checked with j.
  EXPECT_EQ(untimed, node(NEXT, i));
  EXPECT_EQ(timed, ZolvEnc_expr_to_timed_expr(enc, i, 1));
  zolv_term j0 = ZolvEnc_term_from_timed_var(enc, parse("j"), 0);
  EXPECT_EQ(ZolvEnc_term_to_timed_expr(enc, j0), ZolvEnc_expr_to_timed_expr(enc, parse("j"), 0));
  EXPECT_EQ(ZolvEnc_term_to_untimed_expr_optimized(enc, j0), parse("j"));
  EXPECT_EQ(ZolvEnc_term_to_untimed_expr(enc, j0), parse("j"));
  ZolvEnc_allocates_vars_upto_time(enc, 2);
  zolv_term i2 = ZolvEnc_term_from_timed_var(enc, i, 2);
  // Frame 2 is neither now nor next, so it has no untimed form and is an error. The timed
  // translation of the same term right after it must still succeed.
  EXPECT_TRUE(fails([&] { ZolvEnc_term_to_untimed_expr_optimized(enc, i2); }));
  EXPECT_NE(err().find("Invalid time variable (i)\nFound 2, expected 0 or 1"), std::string::npos) << err();
  EXPECT_EQ(ZolvEnc_term_to_timed_expr(enc, i2), ZolvEnc_expr_to_timed_expr(enc, i, 2));
}

// Expressions over every kind the encoder takes; each survives the round
// trip expression -> term -> expression -> term with the identical term.
const char *const kExpressions[] = {
    "b & !c",
    "b xor c",
    "b -> (c <-> b)",
    "e = green",
    "e != red & next(e) = blue",
    "n + 1 < 4",
    "i + j * 3 >= 2 - i",
    "i / 2 = j",
    "-i < j",
    "r * 2 <= i",
    "floor(r) = i",
    "toint(u) = i",
    "u + v = u * v",
    "u - v < 0ud4_3",
    "s < t",
    "s >= -0sd4_1",
    "u mod 0ud4_3 = v / 0ud4_2",
    "s mod 0sd4_3 = t / 0sd4_2",
    "((u & v | !u) xor v) = (u xnor v)",
    "(u << v) = (u >> 0ud4_1)",
    "(s >> 0ud4_1) = t",
    "(u << 2) = v",
    "u[3:1] = v[2:0]",
    "(u :: v) = 0ud8_17",
    "extend(u, 2) = 0ud6_3",
    "extend(s, 2) = -0sd6_3",
    "resize(u, 2) = 0ud2_1",
    "resize(s, 2) = -0sd2_1",
    "resize(u, 6) = 0ud6_1",
    "word1(b) = u[0:0]",
    "bool(u[1:1])",
    "unsigned(s) = u",
    "signed(u) = t",
    "unsigned word[4](i) = u",
    "(case b : i; c : j; TRUE : 0; esac) > 1",
    "(b ? u : v) = 0ud4_5",
    "READ(ai, i) = j",
    "READ(WRITE(ai, i, 3), j) = 3",
    "READ(aw, 0ud3_2) = u",
    "READ(WRITE(aw, u[2:0], v), 0ud3_1) = v",
    "READ(CONSTARRAY(typeof(ai), 4), i) = j",
    "f(i) = f(j + 1)",
    "g(b, u) = v",
    "i <= r",
    "i + r = r * i",
};

TEST_F(TranslationTest, RoundTripGivesTheIdenticalTerm)
{
  for (const char *text : kExpressions) {
    node_ptr e = parse(text);
    ASSERT_NE(e, nullptr) << text;
    // Set inside the lambda through the reference capture. If the call fails it stays null, and
    // the ASSERT leaves the test before anything reads it.
    zolv_term t{nullptr};
    ASSERT_FALSE(fails([&] { t = ZolvEnc_expr_to_term(enc, e); })) << text << "\n" << err();
    node_ptr back = nullptr;
    ASSERT_FALSE(fails([&] { back = ZolvEnc_term_to_untimed_expr_optimized(enc, t); })) << text << "\n" << err();
    zolv_term again{nullptr};
    ASSERT_FALSE(fails([&] { again = ZolvEnc_expr_to_term(enc, back); })) << text << " -> " << print(back) << "\n"
                                                                          << err();
    // A differing term is no failure yet, but it needs proof: without z3 the ASSERT stops the test
    // here instead of letting the difference pass.
    if (again.repr != t.repr) {
      // The predicate normaliser moves comparisons into the branches of a
      // case the solver made (integer division): equivalent, not identical.
      ASSERT_TRUE(have_z3()) << text << " -> " << print(back);
      EXPECT_EQ(z3_equivalence(enc, e, back), "unsat\n") << text << " -> " << print(back);
    }
    // The same expression at an explicit frame.
    node_ptr timed = ZolvEnc_expr_to_timed_expr(enc, e, 2);
    zolv_term tt{nullptr};
    ASSERT_FALSE(fails([&] { tt = ZolvEnc_expr_to_term(enc, timed); })) << text << "\n" << err();
    node_ptr tback = ZolvEnc_term_to_timed_expr(enc, tt);
    if (ZolvEnc_expr_to_term(enc, tback).repr != tt.repr) {
      EXPECT_EQ(z3_equivalence(enc, timed, tback), "unsat\n") << text << " -> " << print(tback);
    }
  }
}

// Whether some function application has a case distinction as an argument.
bool case_in_some_argument(node_ptr e)
{
  // An explicit work list replaces recursion, since one caller passes an expression made from a
  // case of 2000 branches. A distinction counts when it is itself an argument; one below an
  // operator, as in g(i < (b ? 1 : 2), u), is walked through without being reported.
  std::vector<node_ptr> todo{e};
  while (!todo.empty()) {
    node_ptr x = todo.back();
    todo.pop_back();
    if (x == nullptr || node_is_leaf(x) || node_get_type(x) == ATOM) continue;
    if (node_get_type(x) == NFUNCTION) {
      // The arguments of an NFUNCTION form a list linked by cdr with the values in car. They are
      // queued one by one so that applications nested inside them are checked too; the name in
      // car(x) is left out.
      for (node_ptr a = cdr(x); a != nullptr; a = cdr(a)) {
        if (car(a) != nullptr && (node_get_type(car(a)) == CASE || node_get_type(car(a)) == IFTHENELSE)) return true;
        todo.push_back(car(a));
      }
      continue;
    }
    todo.push_back(car(x));
    todo.push_back(cdr(x));
  }
  return false;
}

// The shape is checked on the normalised expression and the meaning on the terms. With b ? c : !c
// and b ? u : v as arguments of g, the result has four applications, one for each combination,
// though two of them cannot be reached.
TEST_F(TranslationTest, CaseDistinctionsLeaveFunctionArguments)
{
  // Each expression and the same with its case distinctions lifted by hand
  // (the last argument's outermost); z3 proves the two terms equal.
  struct Case {
    const char *expr;
    const char *lifted;
  } cases[] = {
      {"f(b ? i : j) = 3", "(b ? f(i) : f(j)) = 3"},
      {"f(case b : i; c : j; TRUE : 0; esac) > i", "(case b : f(i); c : f(j); TRUE : f(0); esac) > i"},
      {"g(b ? c : !c, b ? u : v) = u", "(b ? (b ? g(c, u) : g(!c, u)) : (b ? g(c, v) : g(!c, v))) = u"},
      {"f(f(b ? i : j)) = j", "(b ? f(f(i)) : f(f(j))) = j"},
      {"f(next(b) ? i : next(j)) = i", "(next(b) ? f(i) : f(next(j))) = i"},
      {"g(i < (b ? 1 : 2), u) = v", "(b ? g(i < 1, u) : g(i < 2, u)) = v"},
      {"f(case b : i; esac) = j", "f(i) = j"},
      {"READ(ai, f(c ? i : 1)) = f(i + (c ? 1 : 0))", "READ(ai, c ? f(i) : f(1)) = f(i + (c ? 1 : 0))"},
  };
  for (const Case &c : cases) {
    node_ptr e = parse(c.expr), lifted = parse(c.lifted);
    ASSERT_NE(e, nullptr) << c.expr;
    ASSERT_NE(lifted, nullptr) << c.lifted;
    node_ptr n = nullptr;
    ASSERT_FALSE(fails([&] { n = zolv_enc_normalize_uninterpreted_functions(enc, e); })) << c.expr << "\n" << err();
    EXPECT_FALSE(case_in_some_argument(n)) << c.expr << " -> " << print(n);
    // The input e is normalised a second time, not the result n. The same node must come back, so
    // repeated calls agree.
    EXPECT_EQ(zolv_enc_normalize_uninterpreted_functions(enc, e), n) << c.expr;
    zolv_term t{nullptr};
    ASSERT_FALSE(fails([&] { t = ZolvEnc_expr_to_term(enc, e); })) << c.expr << "\n" << err();
    // Without z3 only the shape and the error-free encoding are tested, not that the lifted form
    // has the same value.
    if (have_z3()) {
      EXPECT_EQ(z3_equivalence(enc, e, lifted), "unsat\n") << c.expr << " -> " << print(n);
    }
  }
  // A long case chain in an argument: one application per branch, no
  // recursion as deep as the chain.
  std::string text = "f(case";
  // The conditions all differ, while the results repeat through 0 to 6, so many branches share one
  // application such as f(3).
  for (int k = 0; k < 2000; ++k) text += " i = " + std::to_string(k) + " : " + std::to_string(k % 7) + ";";
  text += " TRUE : j; esac) = 1";
  node_ptr chain = parse(text);
  ASSERT_NE(chain, nullptr);
  node_ptr n = nullptr;
  ASSERT_FALSE(fails([&] { n = zolv_enc_normalize_uninterpreted_functions(enc, chain); })) << err();
  EXPECT_FALSE(case_in_some_argument(n));
  ASSERT_FALSE(fails([&] { ZolvEnc_expr_to_term(enc, chain); })) << err();
}

// Most trees are put together node by node, so they reach the encoder without going through the
// parser. Each must be refused with its own message, a part of which is listed here.
TEST_F(TranslationTest, UnsupportedInputAbandonsOnlyTheOperation)
{
  node_ptr b = parse("b"), i = parse("i"), u = parse("u");
  struct Case {
    const char *name;
    node_ptr expr;
    const char *message;
  } cases[] = {
      {"temporal", node(AG, b), "Temporal ops not supported by zolvane"},
      {"until", node(U, b, b), "Temporal ops not supported by zolvane"},
      {"min", node(MINU, b, b), "Min/Max operation not supported by zolvane"},
      {"max", node(EQUAL, node(MAXU, i, parse("j")), i), "Min/Max operation not supported by zolvane"},
      {"union", node(EQUAL, i, node(UNION, i, num(1))), "Attempting to encode a not well typed expression."},
      {"rotation", node(EQUAL, node(LROTATE, u, num(1)), u), "Rotation word operations not yet supported by zolvane"},
      {"init", node(EQUAL, node(SMALLINIT, i), num(1)), "Unexpect init()"},
      {"next next", node(EQUAL, node(NEXT, node(NEXT, i)), num(1)), "Shifting twice next"},
      {"integer mod", parse("i mod 2 = 1"), "The \"mod\" operator is only supported among words within the SMT engine"},
      {"division by a variable", parse("i / j = 1"), "Division by non constant expression"},
      {"division by zero", node(EQUAL, node(DIVIDE, i, num(0)), num(1)), "Division by zero"},
      {"ill typed", node(PLUS, b, u), "Attempting to encode a not well typed expression."},
  };
  // The reference term is taken before the first failure and compared after each one.
  zolv_term ok = ZolvEnc_expr_to_term(enc, parse("i = j"));
  for (const Case &c : cases) {
    ASSERT_NE(c.expr, nullptr) << c.name;
    std::fseek(errors, 0, SEEK_END);
    // Marks where this case's output starts. Several cases expect the same words, so the message
    // left by "temporal" would otherwise satisfy "until" even if that one said nothing.
    const size_t before = err().size();
    EXPECT_TRUE(fails([&] { ZolvEnc_expr_to_term(enc, c.expr); })) << c.name;
    const std::string said = err().substr(before);
    EXPECT_NE(said.find(c.message), std::string::npos) << c.name << ": " << said;
    // The encoder still works.
    EXPECT_EQ(ZolvEnc_expr_to_term(enc, parse("i = j")).repr, ok.repr) << c.name;
  }
}

TEST_F(TranslationTest, InterpretedFunctionIsRefused)
{
  // Interpreted functions come from other front ends; the encoder declares
  // them like uninterpreted ones and refuses their applications.
  SymbLayer_ptr layer = SymbTable_create_layer(table(), "interpreted", SYMB_LAYER_POS_BOTTOM);
  SymbType_ptr integer = SymbType_create(env, SYMB_TYPE_INTEGER, nullptr);
  SymbType_ptr args[] = {integer};
  NFunction_ptr fn = NFunction_create_interpreted(1, args, integer, nullptr);
  SymbType_destroy(integer);  // the function keeps copies
  node_ptr name = node(DOT, nullptr, sym_intern(env, "h"));
  SymbLayer_declare_function(layer, name, nullptr, SymbType_create_nfunction(env, fn));
  BaseEnc_commit_layer(BASE_ENC(enc), "interpreted");
  // Committing the layer already reports the function, without failing. The application below must
  // report it again, which is why its check searches only the text written after this point.
  EXPECT_NE(err().find("Interpreted functions not supported yet"), std::string::npos) << err();
  zolv_term ok = ZolvEnc_expr_to_term(enc, parse("i = j"));
  // The argument list is a chain of CONS nodes ended by null, here with the single argument i.
  node_ptr app = node(EQUAL, node(NFUNCTION, name, node(CONS, parse("i"), nullptr)), parse("j"));
  std::fseek(errors, 0, SEEK_END);
  const size_t before = err().size();
  EXPECT_TRUE(fails([&] { ZolvEnc_expr_to_term(enc, app); }));
  EXPECT_NE(err().substr(before).find("Interpreted functions not supported yet"), std::string::npos) << err();
  EXPECT_EQ(ZolvEnc_expr_to_term(enc, parse("i = j")).repr, ok.repr);
  BaseEnc_remove_layer(BASE_ENC(enc), "interpreted");
}

TEST_F(TranslationTest, RefusedMakerAbandonsTheOperation)
{
  // No valid expression makes a maker refuse today (constant divisors fold);
  // the failure path itself must report and leave, not end the process.
  zolv_term ok = ZolvEnc_expr_to_term(enc, parse("i = j"));
  // The failure routine is called directly with the name "probe". Its report must give the
  // operation, the solver's own error and the name, and control must come back through fails like
  // any other refusal.
  EXPECT_TRUE(fails([&] { zolv_enc_maker_failed(enc, parse("i = j"), "probe"); }));
  EXPECT_NE(err().find("ZolvEnc: expr_to_term failure."), std::string::npos) << err();
  EXPECT_NE(err().find("Zolvane error: "), std::string::npos) << err();
  EXPECT_NE(err().find("probe: reached invalid code"), std::string::npos) << err();
  EXPECT_EQ(ZolvEnc_expr_to_term(enc, parse("i = j")).repr, ok.repr);
}

// With b and c both false there is no matching branch. The encoder warns and takes j, so the term
// is that of the case whose last condition is TRUE.
TEST_F(TranslationTest, CaseWithoutDefaultTakesItsLastBranch)
{
  node_ptr full = parse("(case b : i; c : j; esac) = 3");
  ASSERT_NE(full, nullptr);
  zolv_term t = ZolvEnc_expr_to_term(enc, full);
  EXPECT_NE(err().find("CASE has no explicit default condition"), std::string::npos) << err();
  // The last branch stands without its condition.
  EXPECT_EQ(t.repr, ZolvEnc_expr_to_term(enc, parse("(case b : i; TRUE : j; esac) = 3")).repr) << repr(t);
}

TEST_F(TranslationTest, TheoryLemmasComeBackLastFirst)
{
  // Options are name and value pairs ended by a pair of nulls. Storing of lemmas is asked for when
  // the encoder is created, before anything is solved.
  const ZolvEncOption store[] = {{"dpll.store_tlemmas", "true"}, {nullptr, nullptr}};
  ZolvEnc_ptr le = ZolvEnc_create_ext(bdd(), false, true, store);
  encoders.push_back(le);
  // An encoder made directly through ZolvEnc_create_ext gets the model's layer here, before the
  // first expression over i and j.
  BaseEnc_commit_layer(BASE_ENC(le), "model");
  // Two arithmetic conflicts the Boolean search cannot see.
  ZolvEnc_assert_expr(le, parse("(i < j | i + 1 < j) & j < i"));
  ASSERT_EQ(ZolvEnc_solve(le), 0);
  zolv_term *lemmas = nullptr;
  const int n = zolv_retrieve_theory_lemmas(ZolvEnc_get_environment(le), &lemmas);
  // The handles are copied before the array is freed. The guard gives an empty range when n is not
  // positive, and the check of n comes after the free so that a failure does not skip it.
  std::vector<zolv_term> kept(lemmas, lemmas + (n > 0 ? n : 0));
  zolv_free(lemmas);
  ASSERT_GE(n, 2);
  node_ptr list = ZolvEnc_get_theory_lemmas(le);
  // Walks the solver's array from its end while the list goes forward: with n = 2 the list must
  // hold kept[1] and then kept[0]. The null check after the loop shows that nothing follows.
  for (int k = n; k-- > 0; list = cdr(list)) {
    ASSERT_NE(list, nullptr) << k;
    node_ptr expected = ZolvEnc_term_to_timed_expr(le, kept[k]);
    EXPECT_EQ(car(list), expected) << k << ": " << print(car(list));
    // Each lemma is valid.
    if (have_z3()) {
      const std::string script = script_of(le, {car(list)}, {"ql"});
      // A lemma is valid exactly when its negation has no model, hence the expected unsat.
      EXPECT_EQ(run_z3(script + "(assert (not ql))\n(check-sat)\n"), "unsat\n") << print(car(list));
    }
  }
  EXPECT_EQ(list, nullptr);
}

TEST_F(TranslationTest, CongruencesComeBackWithTheirMeaning)
{
  // An integer interpolant may say i = j modulo k. Its expression must hold
  // exactly where k divides i - j (checked against the arithmetic here, value
  // by value); a modulus the expressions cannot hold is refused, since a
  // weaker formula in place of an interpolant would make a fixpoint test pass.
  zolv_term i = ZolvEnc_expr_to_term(enc, ZolvEnc_expr_to_timed_expr(enc, parse("i"), 0));
  zolv_term j = ZolvEnc_expr_to_term(enc, ZolvEnc_expr_to_timed_expr(enc, parse("j"), 0));
  ASSERT_NE(i.repr, nullptr) << err();
  ASSERT_NE(j.repr, nullptr) << err();
  for (const long k : {1L, 2L, 3L, 7L}) {
    mpz_t m;
    mpz_init_set_si(m, k);
    const zolv_term congr = zolv_make_int_modular_congruence(z, m, i, j);
    mpz_clear(m);
    ASSERT_NE(congr.repr, nullptr) << k;
    node_ptr back = nullptr;
    ASSERT_FALSE(fails([&] { back = ZolvEnc_term_to_timed_expr(enc, congr); })) << k << "\n" << err();
    // The differences run from -10 to 10, so even for k = 7 there are multiples below, at and
    // above zero.
    for (int a = -7; a <= 7; ++a) {
      for (int b = -3; b <= 3; ++b) {
        // Every pair fixes i and j to other values, so its assertion has to be popped before the
        // next one; kept together they would contradict each other and everything would be unsat.
        ZolvEnc_push_backtrack_point(enc);
        node_ptr at = ZolvEnc_expr_to_timed_expr(
            enc, parse("i = " + std::to_string(a) + " & j = " + std::to_string(b)), 0);
        // The congruence was written back from terms at frame 0 and is already timed, so only the
        // equations for i and j had to be moved to that frame.
        ZolvEnc_assert_expr(enc, node(AND, at, back));
        // C++ may give a negative remainder, as -8 % 7 is -1, but the comparison with zero is
        // right for either sign.
        const bool divides = (a - b) % k == 0;
        EXPECT_EQ(ZolvEnc_solve(enc), divides ? 1 : 0) << print(back) << " at i = " << a << ", j = " << b;
        ZolvEnc_pop_backtrack_point(enc);
      }
    }
  }
  mpz_t big;
  // 2^32, which does not fit the 32-bit integers of the expressions.
  mpz_init_set_str(big, "4294967296", 10);
  const zolv_term wide = zolv_make_int_modular_congruence(z, big, i, j);
  mpz_clear(big);
  ASSERT_NE(wide.repr, nullptr);
  std::fseek(errors, 0, SEEK_END);
  const size_t before = err().size();
  EXPECT_TRUE(fails([&] { ZolvEnc_term_to_timed_expr(enc, wide); }));
  // A limit of the model's integers: a clear error naming the modulus, no
  // internal-error report.
  const std::string said = err().substr(before);
  EXPECT_NE(said.find("cannot be written back"), std::string::npos) << said;
  EXPECT_NE(said.find("4294967296"), std::string::npos) << said;
  EXPECT_EQ(said.find("internal error"), std::string::npos) << said;
  EXPECT_EQ(said.find("zolv_enc_term_to_expr_recur"), std::string::npos) << said;
}

TEST_F(TranslationTest, IntegerQuotientsAndWordCastsHoldTheirValues)
{
  // Each expression at i = a must have the value the test's arithmetic gives
  // (C++ division truncates, as the framework's leaf operations do) and no
  // other: a word of an integer is the integer modulo 2^4.
  auto word = [](long a, bool sgn) {
    // The inner % keeps the sign of a, so 16 is added and % taken again: a = -9 gives -9, then 7.
    // Signed values from 8 up are written as negations: a = 9 gives w = 9 and so -0sd4_7.
    long w = ((a % 16) + 16) % 16;
    if (sgn && w >= 8) return "-0sd4_" + std::to_string(16 - w);
    return std::string(sgn ? "0sd4_" : "0ud4_") + std::to_string(w);
  };
  for (long a : {-2147483647L, -1000L, -33L, -17L, -16L, -9L, -8L, -7L, -5L, -3L, -2L, -1L, 0L, 1L, 2L, 3L, 5L, 7L,
                 8L, 9L, 15L, 16L, 17L, 1000L, 2147483647L}) {
    const std::string at = "i = " + std::to_string(a);
    // The values are computed in long, as a + 1 at 2147483647 no longer fits 32 bits. For a = -7
    // they are -2, 3, 0, 0ud4_9, 0sd4_... by word(), and 0ud4_11 for 3 * i = -21; rounding down
    // would give -3 for i / 3 instead.
    const std::pair<std::string, std::string> cases[] = {
        {"i / 3", std::to_string(a / 3)},
        {"i / -2", std::to_string(a / -2)},
        {"(i + 1) / 7", std::to_string((a + 1) / 7)},
        {"unsigned word[4](i)", word(a, false)},
        {"signed word[4](i)", word(a, true)},
        {"unsigned word[4](3 * i)", word(3 * a, false)},
    };
    for (const auto &[expr, value] : cases) {
      // The equation must be satisfiable, so the value is possible, and the disequation must not
      // be, so no other value is.
      for (const bool equal : {true, false}) {
        ZolvEnc_push_backtrack_point(enc);
        node_ptr f = parse(at + " & " + expr + (equal ? " = " : " != ") + value);
        ASSERT_NE(f, nullptr) << expr;
        ZolvEnc_assert_expr(enc, ZolvEnc_expr_to_timed_expr(enc, f, 0));
        EXPECT_EQ(ZolvEnc_solve(enc), equal ? 1 : 0) << expr << (equal ? " = " : " != ") << value << " at " << at
                                                   << "\n" << err();
        ZolvEnc_pop_backtrack_point(enc);
      }
    }
  }
}

TEST_F(TranslationTest, UnknownAnswerIsAnError)
{
  // With its solver switched off the encoder can answer neither sat nor unsat. That must end as an
  // error and not as a number a caller could take for a result; the option belongs to this encoder
  // alone, so enc still answers 1.
  const ZolvEncOption off[] = {{"debug.solver_enabled", "false"}, {nullptr, nullptr}};
  ZolvEnc_ptr blind = ZolvEnc_create_ext(bdd(), false, true, off);
  encoders.push_back(blind);
  BaseEnc_commit_layer(BASE_ENC(blind), "model");
  ZolvEnc_assert_expr(blind, parse("b"));
  EXPECT_TRUE(fails([&] { ZolvEnc_solve(blind); }));
  EXPECT_NE(err().find("Solver replied UNKNOWN"), std::string::npos) << err();
  EXPECT_EQ(ZolvEnc_solve(enc), 1);
}

}  // namespace
}  // namespace qorvy_test
