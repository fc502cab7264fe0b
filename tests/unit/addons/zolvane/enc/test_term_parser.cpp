// The native term reader: every token spelling, precedence and
// associativity, numerals, the writer's fractions, words and if-then-else,
// applications and quoted names against terms built directly through the
// solver's makers; errors with their lines; deep nesting refused cleanly.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "addons/zolvane/enc/zolv_compat.h"

namespace qorvy_test {
namespace {

// Reads text into solver terms with zolv_from_zolv_string and compares each result with a term
// built directly through the solver's makers. The solver shares equal terms, so comparing repr
// pointers is enough to compare whole structures. The tables pair a text either with a function
// that builds the wanted term or with the message the reader prints. SetUp declares the names
// first, because the reader accepts only names already declared in the environment.
class TermParserTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    zolv_config cfg = zolv_create_config();
    z = zolv_create_env(cfg);
    zolv_destroy_config(cfg);
    zolv_type i = zolv_get_integer_type(z), b = zolv_get_bool_type(z), r = zolv_get_rational_type(z);
    x = konst("x", i);
    y = konst("y", i);
    w = konst("w", i);
    q = konst("q", r);
    a = konst("a", b);
    b_ = konst("b", b);
    c = konst("c", b);
    // The double quotes are part of the declared name, and the text that refers to it has to carry
    // them too.
    timed = konst("\"m.v[3]__AT1\"", i);
    // The argument types differ, integer then real, so f(x, 1.5) also shows that arguments keep
    // their order.
    zolv_type args[2] = {i, r};
    f = zolv_declare_function(z, "f", zolv_get_function_type(z, args, 2, i));
  }
  void TearDown() override { zolv_destroy_env(z); }
  zolv_term konst(const char *n, zolv_type t) { return zolv_make_constant(z, zolv_declare_function(z, n, t)); }
  zolv_term num(const char *t) { return zolv_make_number(z, t); }
  // Negation of a number is multiplication by -1, and the reader has to build the same shape: x -
  // y is x + (-1 * y). Words have a maker of their own, zolv_make_bv_neg.
  zolv_term neg(zolv_term t) { return zolv_make_times(z, num("-1"), t); }
  zolv_term NOT(zolv_term t) { return zolv_make_not(z, t); }
  zolv_term AND(zolv_term l, zolv_term r) { return zolv_make_and(z, l, r); }
  zolv_term OR(zolv_term l, zolv_term r) { return zolv_make_or(z, l, r); }
  zolv_term IFF(zolv_term l, zolv_term r) { return zolv_make_iff(z, l, r); }
  // Implication is expected as !l | r, so a -> b and !a | b give the same term.
  zolv_term IMP(zolv_term l, zolv_term r) { return OR(NOT(l), r); }
  zolv_term EQ(zolv_term l, zolv_term r) { return zolv_make_equal(z, l, r); }
  // The other comparisons of numbers are expressed through this one: x < y is !(y <= x), x >= 3 is
  // 3 <= x, and x > 3 is !(x <= 3).
  zolv_term LEQ(zolv_term l, zolv_term r) { return zolv_make_leq(z, l, r); }
  zolv_term PLUS(zolv_term l, zolv_term r) { return zolv_make_plus(z, l, r); }
  zolv_term TIMES(zolv_term l, zolv_term r) { return zolv_make_times(z, l, r); }
  zolv_term parse(const std::string &text) { return zolv_from_zolv_string(z, text.c_str()); }
  // The reader reports errors on standard output, so that is captured around the call and
  // returned. An empty result means the text was refused without a message; the check for an error
  // term still makes sure that it was refused.
  std::string parse_error(const std::string &text)
  {
    testing::internal::CaptureStdout();
    zolv_term t = parse(text);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ZOLV_ERROR_TERM(t)) << text;
    return out;
  }

  zolv_env z{nullptr};
  zolv_term x{nullptr}, y{nullptr}, w{nullptr}, q{nullptr}, a{nullptr}, b_{nullptr}, c{nullptr}, timed{nullptr};
  zolv_decl f{nullptr};
};

// Keywords are tried in lower and in upper case. The row x<-y must read as x < (-y) and not as the
// start of an arrow, and 007 is the number 7.
TEST_F(TermParserTest, SpellingsPrecedenceAndNumerals)
{
  zolv_term fx[2] = {x, num("1.5")};
  zolv_term f_x = zolv_make_uf(z, f, fx);
  zolv_term fs[2] = {PLUS(x, y), q};
  zolv_term f_sum = zolv_make_uf(z, f, fs);
  // The later rows fix how operators group. Both arrows lean right, so a -> b -> c is a -> (b ->
  // c), and -> binds tighter than <->. Conjunction and xor bind tighter than or. Logical not binds
  // tighter than & but looser than =, so !x = y is !(x = y) while !a & b is (!a) & b. Minus leans
  // left, so x - y - w is (x - y) - w, and a leading minus takes only the next factor.
  const std::vector<std::pair<std::string, std::function<zolv_term()>>> rows = {
      {"a & b", [&] { return AND(a, b_); }},
      {"a and b", [&] { return AND(a, b_); }},
      {"a AND b", [&] { return AND(a, b_); }},
      {"a | b", [&] { return OR(a, b_); }},
      {"a or b", [&] { return OR(a, b_); }},
      {"a OR b", [&] { return OR(a, b_); }},
      {"!a", [&] { return NOT(a); }},
      {"not a", [&] { return NOT(a); }},
      {"NOT NOT a", [&] { return NOT(NOT(a)); }},
      {"a xor b", [&] { return NOT(IFF(a, b_)); }},
      {"a XOR b", [&] { return NOT(IFF(a, b_)); }},
      {"a nand b", [&] { return NOT(AND(a, b_)); }},
      {"a NAND b", [&] { return NOT(AND(a, b_)); }},
      {"a -> b", [&] { return IMP(a, b_); }},
      {"a implies b", [&] { return IMP(a, b_); }},
      {"a IMPLIES b", [&] { return IMP(a, b_); }},
      {"a <-> b", [&] { return IFF(a, b_); }},
      {"a iff b", [&] { return IFF(a, b_); }},
      {"a IFF b", [&] { return IFF(a, b_); }},
      {"true", [&] { return zolv_make_true(z); }},
      {"FALSE", [&] { return zolv_make_false(z); }},
      {"x = y", [&] { return EQ(x, y); }},
      {"x != y", [&] { return NOT(EQ(x, y)); }},
      {"x <> y", [&] { return NOT(EQ(x, y)); }},
      {"x <= y", [&] { return LEQ(x, y); }},
      {"x < y", [&] { return NOT(LEQ(y, x)); }},
      {"x >= 3", [&] { return LEQ(num("3"), x); }},
      {"x > 3", [&] { return NOT(LEQ(x, num("3"))); }},
      {"x<-y", [&] { return NOT(LEQ(neg(y), x)); }},
      {"a -> b -> c", [&] { return IMP(a, IMP(b_, c)); }},
      {"a <-> b <-> c", [&] { return IFF(a, IFF(b_, c)); }},
      {"a -> b <-> c", [&] { return IFF(IMP(a, b_), c); }},
      {"a <-> b -> c", [&] { return IFF(a, IMP(b_, c)); }},
      {"a & b or c", [&] { return OR(AND(a, b_), c); }},
      {"a xor b or c", [&] { return OR(NOT(IFF(a, b_)), c); }},
      {"a | b & c", [&] { return OR(a, AND(b_, c)); }},
      {"!a & b", [&] { return AND(NOT(a), b_); }},
      {"!x = y", [&] { return NOT(EQ(x, y)); }},
      {"a & !b", [&] { return AND(a, NOT(b_)); }},
      {"x - y - w", [&] { return PLUS(PLUS(x, neg(y)), neg(w)); }},
      {"x + y * w", [&] { return PLUS(x, TIMES(y, w)); }},
      {"(x + y) * w", [&] { return TIMES(PLUS(x, y), w); }},
      {"-x*y", [&] { return TIMES(neg(x), y); }},
      {"- - x", [&] { return neg(neg(x)); }},
      {"x + y <= w <-> x = y * 2", [&] { return IFF(LEQ(PLUS(x, y), w), EQ(x, TIMES(y, num("2")))); }},
      {"q = 2.25", [&] { return EQ(q, num("2.25")); }},
      {"x = 007", [&] { return EQ(x, num("7")); }},
      {"f(x, 1.5) > 0", [&] { return NOT(LEQ(f_x, num("0"))); }},
      {"f(x + y, q) = x", [&] { return EQ(f_sum, x); }},
      {"\"m.v[3]__AT1\" = x", [&] { return EQ(timed, x); }},
      {"\n  x\t=\ny\n", [&] { return EQ(x, y); }},
  };
  for (const auto &[text, build] : rows) {
    zolv_term got = parse(text);
    zolv_term want = build();
    // Without this check, a maker that refuses could hide a reader that refuses as well, since two
    // error terms could compare equal.
    ASSERT_FALSE(ZOLV_ERROR_TERM(want)) << text;
    EXPECT_EQ(got.repr, want.repr) << text;
  }
}

// The forms the model writer adds: fractions, word constants and word
// operators, if-then-else over terms and formulas, bool() of a bit, array
// reads and writes.
TEST_F(TermParserTest, WriterFractionsWordsAndConditionals)
{
  // Both words are 8 bits wide, so they can be combined directly. The plain integer 3 in u << 3 is
  // converted to that width before the shift.
  zolv_term u = konst("u", zolv_get_bv_type(z, 8)), v = konst("v", zolv_get_bv_type(z, 8));
  // One bit wide, so u :: bit has 9 bits and is compared with a constant of width 9.
  zolv_term bit = konst("bit", zolv_get_bv_type(z, 1));
  zolv_type ints = zolv_get_integer_type(z);
  zolv_term m = konst("m", zolv_get_array_type(z, ints, ints));
  auto bv = [&](const char *t, size_t width, int base) { return zolv_make_bv_number(z, t, width, base); };
  // A word constant gives its base, its width, an underscore and its digits: 0uo8_17 is 1 * 8 + 7
  // = 15 and 0uh8_fF is 15 * 16 + 15 = 255. Further underscores only separate digits, so
  // 0b8_0000_0101 is 5. Fractions are reduced, so f'6/4 equals 3/2 and f'0/5 equals 0. An ite over
  // formulas has no maker of its own here and is expected as (!a | b) & (a | c).
  const std::vector<std::pair<std::string, std::function<zolv_term()>>> rows = {
      {"q = f'1/3", [&] { return EQ(q, num("1/3")); }},
      {"q = f'-3/4", [&] { return EQ(q, num("-3/4")); }},
      {"q <= F'6/4 + f'0/5", [&] { return LEQ(q, PLUS(num("3/2"), num("0"))); }},
      {"u = 0ud8_5", [&] { return EQ(u, bv("5", 8, 10)); }},
      {"u = 0d8_5", [&] { return EQ(u, bv("5", 8, 10)); }},
      {"u = 0ub8_101", [&] { return EQ(u, bv("5", 8, 10)); }},
      {"u = 0b8_0000_0101", [&] { return EQ(u, bv("5", 8, 10)); }},
      {"u = 0uo8_17", [&] { return EQ(u, bv("15", 8, 10)); }},
      {"u = 0uh8_fF", [&] { return EQ(u, bv("255", 8, 10)); }},
      {"u = 0sd8_5", [&] { return EQ(u, bv("5", 8, 10)); }},
      {"u + 0ud8_1 <= v", [&] { return zolv_make_bv_uleq(z, zolv_make_bv_plus(z, u, bv("1", 8, 10)), v); }},
      {"u - v < u * v", [&] { return zolv_make_bv_ult(z, zolv_make_bv_minus(z, u, v), zolv_make_bv_times(z, u, v)); }},
      {"u >= v", [&] { return zolv_make_bv_uleq(z, v, u); }},
      {"u > v", [&] { return zolv_make_bv_ult(z, v, u); }},
      {"-u = v", [&] { return EQ(zolv_make_bv_neg(z, u), v); }},
      {"ite(a, x, y + 1) = w", [&] { return EQ(zolv_make_term_ite(z, a, x, PLUS(y, num("1"))), w); }},
      {"\nite(a, b, c)", [&] { return AND(OR(NOT(a), b_), OR(a, c)); }},
      {"ite(x > 0, ite(a, q, f'1/2), q)",
       [&] {
         // The condition x > 0 turns into !(x <= 0), and all the branches are real, so the inner
         // choice can stand as a branch of the outer one.
         return zolv_make_term_ite(z, NOT(LEQ(x, num("0"))), zolv_make_term_ite(z, a, q, num("1/2")), q);
       }},
      {"(bool(bit) <-> a)", [&] { return IFF(EQ(bit, bv("1", 1, 2)), a); }},
      {"ite(a, 0b1_1, 0b1_0) = bit", [&] { return EQ(zolv_make_term_ite(z, a, bv("1", 1, 2), bv("0", 1, 2)), bit); }},
      {"x = 0", [&] { return EQ(x, num("0")); }},
      {"q = 0.5", [&] { return EQ(q, num("1/2")); }},
      {"(u :: bit) = 0ud9_3", [&] { return EQ(zolv_make_bv_concat(z, u, bit), bv("3", 9, 10)); }},
      {"u[3:0] :: u[7:4] = v", [&] {
         // The bounds are given high bit first, and the left operand of :: supplies the high bits.
         // The row therefore swaps the halves of u: 0x12 would give 0x21.
         return EQ(zolv_make_bv_concat(z, zolv_make_bv_extract(z, 3, 0, u), zolv_make_bv_extract(z, 7, 4, u)), v);
       }},
      {"(u + v)[0:0] = bit", [&] { return EQ(zolv_make_bv_extract(z, 0, 0, zolv_make_bv_plus(z, u, v)), bit); }},
      {"(u << v) = (u >> 0ud8_2)",
       [&] { return EQ(zolv_make_bv_lshl(z, u, v), zolv_make_bv_lshr(z, u, bv("2", 8, 10))); }},
      {"(u << 3) = v", [&] { return EQ(zolv_make_bv_lshl(z, u, zolv_make_int_to_bv(z, 8, num("3"))), v); }},
      {"READ(m, x) = y", [&] { return EQ(zolv_make_array_read(z, m, x), y); }},
      {"READ(WRITE(m, x, y)\n, w)\n = 1", [&] {
         // The write is built first and read from afterwards. Line breaks in the text, even before
         // a comma, make no difference to the term.
         return EQ(zolv_make_array_read(z, zolv_make_array_write(z, m, x, y), w), num("1"));
       }},
  };
  for (const auto &[text, build] : rows) {
    zolv_term got = parse(text);
    zolv_term want = build();
    ASSERT_FALSE(ZOLV_ERROR_TERM(want)) << text;
    EXPECT_EQ(got.repr, want.repr) << text;
  }
  // A fraction needs digits on both sides of its slash, and one cut short is reported as an
  // unknown character. A word constant without digits or with an unfamiliar base letter is a
  // syntax error. A selection needs two integer bounds, so u[3] alone is refused.
  const std::vector<std::pair<std::string, std::string>> errors = {
      {"q = f'1", "1: unknown character\n"},
      {"q = f'/2", "1: unknown character\n"},
      {"q = f'1/", "1: unknown character\n"},
      {"u = 0ud8_", "1: syntax error\n"},
      {"u = 0ud8_5x", "1: syntax error\n"},
      {"u = 0ux8_5", "1: syntax error\n"},
      {"u[3] = bit", "1: syntax error\n"},
      {"u[3:x] = bit", "1: syntax error\n"},
      {"u[1.5:0] = bit", "1: syntax error\n"},
      {"u[3:0 = bit", "1: syntax error\n"},
      {"u :: = v", "1: syntax error\n"},
  };
  for (const auto &[text, message] : errors) EXPECT_EQ(parse_error(text), message) << text;
  // Not the writer's: the makers refuse, nothing is printed.
  EXPECT_EQ(parse_error("ite(a, x) = x"), "");
  // Eight bits hold at most 255, so 300 does not fit.
  EXPECT_EQ(parse_error("u = 0ud8_300"), "");
  // This adds an 8-bit word to an integer, which the maker refuses.
  EXPECT_EQ(parse_error("u + x = u"), "");
}

TEST_F(TermParserTest, MixedCaseKeywordsAndKeywordPrefixesAreNames)
{
  // Spelled in mixed case, And is an ordinary name, and andx is read as one name rather than as a
  // keyword followed by x.
  zolv_term And = konst("And", zolv_get_bool_type(z));
  zolv_term andx = konst("andx", zolv_get_bool_type(z));
  // The colon here belongs to the name, whereas the trailing one in y: is a syntax error in the
  // table of the next test.
  zolv_term odd = konst("$v?1@x:y", zolv_get_bool_type(z));
  EXPECT_EQ(parse("And & andx").repr, AND(And, andx).repr);
  EXPECT_EQ(parse("$v?1@x:y").repr, odd.repr);
}

TEST_F(TermParserTest, ErrorsNameTheirLine)
{
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"", "1: syntax error\n"},
      {"x / 2", "1: unknown character\n"},
      {"x = 1.", "1: unknown character\n"},
      {"[x]", "1: syntax error\n"},
      {"x = !y", "1: syntax error\n"},
      {"x * !y", "1: syntax error\n"},
      {"- !a", "1: syntax error\n"},
      {"a &", "1: syntax error\n"},
      {"(a", "1: syntax error\n"},
      {"a)", "1: syntax error\n"},
      {"f()", "1: syntax error\n"},
      {"a, b", "1: syntax error\n"},
      {"x y", "1: syntax error\n"},
      {"\"open = x", "1: unknown character\n"},
      {"x = y:", "1: syntax error\n"},
      {"x =\n\n y +", "3: syntax error\n"},
      {"x =\n #", "2: unknown character\n"},
      {"f(x) = 1", "1: wrong number of arguments\n"},
  };
  for (const auto &[text, message] : rows) EXPECT_EQ(parse_error(text), message) << text;
  // The count restarts for every text.
  EXPECT_EQ(parse_error("a &\n\n"), "3: syntax error\n");
  EXPECT_EQ(parse_error("a &"), "1: syntax error\n");
  // An undeclared name: the maker refuses, nothing is printed.
  EXPECT_EQ(parse_error("nosuch = 1"), "");
  // The reader stays usable after errors.
  EXPECT_EQ(parse("x = y").repr, EQ(x, y).repr);
}

TEST_F(TermParserTest, DeepNestingIsBounded)
{
  // The limit on depth lies between the 3000 levels accepted below and the 20000 refused here, and
  // going over it gives an ordinary error message and an error term.
  const std::string deep = std::string(20000, '(') + "a" + std::string(20000, ')');
  EXPECT_EQ(parse_error(deep), "1: memory exhausted\n");
  // Prefix operators are bounded as well, although they have no closing token.
  EXPECT_EQ(parse_error(std::string(20000, '!') + "a"), "1: memory exhausted\n");
  const std::string fine = std::string(3000, '(') + "a" + std::string(3000, ')');
  // Parentheses leave nothing behind in the term, so the result is a itself.
  EXPECT_EQ(parse(fine).repr, a.repr);
}

}  // namespace
}  // namespace qorvy_test
