// Bit-level word operations: the worked examples, a cross-check of every
// operation on constant words against plain 64-bit arithmetic, and an
// exhaustive check of symbolic words through an evaluator of the bits.
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/wff/ExprMgr_simplify.h"
#include "operators_env.h"
#include "core/node/node_errors.h"

namespace qorvy_test {
namespace {

// Builds words as lists of bit expressions, applies the word operations and reads the results back
// as text, numbers or truth nodes. Constant words are compared with machine arithmetic on 64-bit
// integers, while words of variables are evaluated under every assignment of their bits. Bits are
// stored least significant first but written most significant first in the literals, and the
// helpers convert between the two orders. Results are unsigned words whatever the operation, so
// signed values appear as their two's complement pattern.
typedef node_ptr (*WordOp)(node_ptr, node_ptr, TamrixEnv_ptr);

class WordOps : public OperatorsEnv {
 public:
  // The bit-level word of a literal such as "1010" (most significant first).
  node_ptr lit(const std::string &bits)
  {
    uint64_t v = 0;
    // Each character shifts the earlier ones up, so "1010" goes through 1, 2, 5 and 10. The width
    // is the length of the string, which keeps leading zeros significant.
    for (char ch : bits) v = (v << 1) | (ch == '1' ? 1u : 0u);
    return bw(v, (int)bits.size());
  }
  std::string text_of(node_ptr word)
  {
    std::vector<node_ptr> b = bits(word);
    std::string s;
    // The bits arrive least significant first, so they are read from the end. A bit that is not a
    // truth constant shows as '?', which no expected string contains.
    for (size_t i = b.size(); i-- > 0;)
      s += node_get_type(b[i]) == TRUE ? '1' : node_get_type(b[i]) == FALSE ? '0' : '?';
    return s;
  }
  bool all_division_failures(node_ptr word, int line)
  {
    // Every bit has to carry the failure with the same message, kind and line. A word of width
    // zero would pass, since there is no bit to check.
    for (node_ptr b : bits(word)) {
      if (!node_is_failure(b)) return false;
      if (std::string(ErrorMgr_failure_get_msg(errmgr, b)) != "Division by zero") return false;
      if (ErrorMgr_failure_get_kind(errmgr, b) != FAILURE_DIV_BY_ZERO) return false;
      if (ErrorMgr_failure_get_lineno(errmgr, b) != line) return false;
    }
    return true;
  }
};

// Shifting a 64-bit value by 64 is undefined, so the full width is handled apart. For w = 3 the
// result is 7.
uint64_t mask(int w) { return w == 64 ? ~uint64_t{0} : (uint64_t{1} << w) - 1; }
// Reads the low w bits as a signed number; v must have no bits above them and w must be at least
// 1. For 1001 with w = 4, flipping the sign bit gives 1 and subtracting 8 gives -7.
int64_t sext(uint64_t v, int w)
{
  if (w == 64) return (int64_t)v;
  uint64_t sign = uint64_t{1} << (w - 1);
  return (int64_t)((v ^ sign) - sign);
}

// Operands and word results are written most significant bit first; the comparison rows use "T" or
// "F" as the expected value.
struct WordCase {
  const char *name;
  WordOp op;
  const char *a, *b;
  const char *expected;
};

TEST_F(WordOps, WorkedExamples)
{
  // Signed division truncates towards zero: -7 / 2 is -3, or 1101, with remainder -1, or 1111. The
  // product 6 * 3 = 18 keeps its low four bits, 0010. Concatenation puts the first operand in the
  // high bits.
  const WordCase cases[] = {
      {"plus wraps", node_word_plus, "1111", "0001", "0000"},
      {"minus wraps", node_word_minus, "0000", "0001", "1111"},
      {"times truncates", node_word_times, "0110", "0011", "0010"},
      {"unsigned quotient", node_word_unsigned_divide, "0111", "0010", "0011"},
      {"unsigned remainder", node_word_unsigned_mod, "0111", "0010", "0001"},
      {"signed -7 / 2", node_word_signed_divide, "1001", "0010", "1101"},
      {"signed -7 mod 2", node_word_signed_mod, "1001", "0010", "1111"},
      {"signed 7 / -2", node_word_signed_divide, "0111", "1110", "1101"},
      {"signed 7 mod -2", node_word_signed_mod, "0111", "1110", "0001"},
      {"concat", node_word_concat, "10", "011", "10011"},
      {"and", node_word_and, "1100", "1010", "1000"},
      {"implies", node_word_implies, "1100", "1010", "1011"},
  };
  for (const WordCase &c : cases)
    EXPECT_EQ(text_of(c.op(lit(c.a), lit(c.b), env)), c.expected) << c.name;
}

TEST_F(WordOps, AdderCarryOut)
{
  node_ptr carry = nullptr;
  // The third argument is the carry in. 15 + 1 = 16 leaves four zero bits and a carry out.
  node_ptr sum = node_word_adder(lit("1111"), lit("0001"), F(), &carry, env);
  EXPECT_EQ(text_of(sum), "0000");
  EXPECT_EQ(carry, T());
  // 7 + 1 gives 1000, which changes sign when read as signed, but nothing leaves the top bit, so
  // the carry is false.
  node_word_adder(lit("0111"), lit("0001"), F(), &carry, env);
  EXPECT_EQ(carry, F());
  // Three set inputs sum to 3, hence both a sum bit and a carry.
  EXPECT_EQ(node_word_full_adder(T(), T(), T(), &carry, env), T());
  EXPECT_EQ(carry, T());
}

TEST_F(WordOps, Comparisons)
{
  // The same pairs of bits appear under signed and unsigned operators: 1000 against 0111 is -8
  // against 7 in one reading and 8 against 7 in the other.
  const WordCase cases[] = {
      {"equal constants <", node_word_unsigned_less, "0101", "0101", "F"},
      {"equal constants <=", node_word_unsigned_less_equal, "0101", "0101", "T"},
      {"signed -8 < 7", node_word_signed_less, "1000", "0111", "T"},
      {"unsigned 8 < 7", node_word_unsigned_less, "1000", "0111", "F"},
      {"signed -8 > 7", node_word_signed_greater, "1000", "0111", "F"},
      {"unsigned 8 >= 7", node_word_unsigned_greater_equal, "1000", "0111", "T"},
      {"signed -1 <= -1", node_word_signed_less_equal, "1111", "1111", "T"},
      {"signed -1 >= -2", node_word_signed_greater_equal, "1111", "1110", "T"},
      {"equal", node_word_equal, "1010", "1010", "T"},
      {"notequal", node_word_notequal, "1010", "1011", "T"},
  };
  for (const WordCase &c : cases)
    EXPECT_EQ(c.op(lit(c.a), lit(c.b), env), c.expected[0] == 'T' ? T() : F()) << c.name;
}

TEST_F(WordOps, DivisionByZeroGivesFailureBitsAtTheCurrentNode)
{
  tamrix_yylineno = 17;
  node_ptr here = atom("here");
  tamrix_yylineno = 0;
  ErrorMgr_set_the_node(errmgr, here);
  for (WordOp op : {node_word_unsigned_divide, node_word_unsigned_mod, node_word_signed_divide,
                    node_word_signed_mod}) {
    // Negative and non-negative dividends alike: no bit escapes the guard.
    for (const char *a : {"0111", "1001", "0000"})
      EXPECT_TRUE(all_division_failures(op(lit(a), lit("0000"), env), 17)) << a;
  }
}

TEST_F(WordOps, ConstructionAndConversion)
{
  // An array of no elements gives a word of width 0 with an empty bit list, still typed as an
  // unsigned word. The word is read after the array is freed, so it must not refer to the array.
  array_t *empty = array_do_alloc(sizeof(node_ptr), 0);
  node_ptr none = node_word_create_from_array(empty, env);
  array_free(empty);
  EXPECT_EQ(node_get_type(none), UNSIGNED_WORD);
  EXPECT_EQ(node_word_get_width(none), 0u);
  EXPECT_EQ(car(none), nullptr);

  node_ptr x = atom("x");
  // The same bit expression is repeated in all positions; this is not a conversion of x to a 3-bit
  // number.
  node_ptr copies = node_word_create(x, 3, env);
  EXPECT_EQ(bits(copies), (std::vector<node_ptr>{x, x, x}));

  node_ptr w = lit("1101");
  array_t *arr = node_word_to_array(w);
  // Index 0 is the least significant bit: 1101 is read as true, false, true, true.
  EXPECT_EQ(array_fetch(node_ptr, arr, 0), T());
  EXPECT_EQ(array_fetch(node_ptr, arr, 1), F());
  EXPECT_EQ(node_word_create_from_array(arr, env), w);
  array_free(arr);
  // The bit list is the car of the word, so list and width together rebuild the same shared node.
  EXPECT_EQ(node_word_create_from_list(car(w), 4, env), w);
  EXPECT_EQ(node_word_create_from_wordnumber(WORD_NUMBER(car(word("0ub4_1101"))), env), w);

  EXPECT_EQ(node_word_cast_bool(node_word_create(x, 1, env), env), x);
  // The number operand is how many bits to add, not the new width. The flag chooses between copies
  // of the sign bit and zeros.
  EXPECT_EQ(text_of(node_word_extend(lit("1010"), num(2), true, env)), "111010");
  EXPECT_EQ(text_of(node_word_extend(lit("1010"), num(2), false, env)), "001010");
  // Both bounds are included and the high one comes first: bits 2 and 1 of 1010 are 0 and 1.
  EXPECT_EQ(text_of(node_word_selection(lit("1010"), node(COLON, num(2), num(1)), env)), "01");

  // On a constant word the selection folds to another constant word instead of a list of bits.
  // Bits 3 and 2 of 1010 give 10, value 2, and the result is unsigned though the input was signed.
  node_ptr sel = node_word_selection(word("0sb4_1010", true), node(COLON, num(3), num(2)), env);
  ASSERT_EQ(node_get_type(sel), NUMBER_UNSIGNED_WORD);
  EXPECT_EQ(WordNumber_get_width(WORD_NUMBER(car(sel))), 2);
  EXPECT_EQ(WordNumber_get_unsigned_value(WORD_NUMBER(car(sel))), 2u);

  // Signed input nodes of the same shape are accepted; results are unsigned.
  node_ptr s = node(SIGNED_WORD, car(w), cdr(w));
  // 1101 + 0001 = 1110 with a signed left operand, and the result equals the unsigned word.
  EXPECT_EQ(node_word_plus(s, lit("0001"), env), lit("1110"));
}

TEST_F(WordOps, OtherOperatorCodesBuildPlainNodes)
{
  node_ptr x = atom("x"), y = atom("y");
  node_ptr a = node_word_create(x, 2, env), b = node_word_create(y, 2, env);
  // For PLUS the bits are paired position by position under a plain node; there is no carry
  // between positions, unlike node_word_plus.
  node_ptr r = node_word_apply_binary(a, b, PLUS, env);
  EXPECT_EQ(bits(r), (std::vector<node_ptr>{node(PLUS, x, y), node(PLUS, x, y)}));
  node_ptr u = node_word_apply_unary(a, UMINUS, env);
  EXPECT_EQ(bits(u)[0], node(UMINUS, x, nullptr));
  // The conjunction is folded from the constant true at the end of the list, and the expected
  // value is built in the same nesting.
  EXPECT_EQ(node_word_make_conjuction(a, env), ExprMgr_and(exprs, x, ExprMgr_and(exprs, x, T())));
  // The literal 1 becomes the low bit of the concatenation. Being a constant it stays true at any
  // time, while the variable bits are wrapped with time 3.
  node_ptr timed = node_word_apply_attime(node_word_concat(a, lit("1"), env), 3, env);
  EXPECT_EQ(bits(timed), (std::vector<node_ptr>{T(), ExprMgr_attime(exprs, x, 3, nullptr),
                                                ExprMgr_attime(exprs, x, 3, nullptr)}));
  EXPECT_EQ(node_get_type(bits(timed)[1]), ATTIME);
}

// Every operation on random constant words against 64-bit arithmetic.
TEST_F(WordOps, ConstantWordsAgreeWithMachineArithmetic)
{
  std::mt19937_64 gen(0x9e3779b97f4a7c15ull);
  // The widths include 1 and both sides of 32, and end with 63 and 64, where shifts and sign
  // handling are most likely to differ.
  for (int w : {1, 2, 3, 5, 8, 13, 31, 32, 33, 63, 64}) {
    uint64_t m = mask(w);
    for (int k = 0; k < 12; ++k) {
      uint64_t a = gen() & m, b = gen() & m;
      if (k == 0) b = a;             // equal operands
      if (k == 1) a = uint64_t{1} << (w - 1), b = m;  // least signed by -1
      if (k == 2) b = 1;
      node_ptr x = bw(a, w), y = bw(b, w);
      int64_t sa = sext(a, w), sb = sext(b, w);
      auto is = [&](node_ptr r, uint64_t want, const char *what) {
        auto got = value(r);
        // A result with a bit that is not constant has no value; returning here avoids reading an
        // empty optional.
        ASSERT_TRUE(got.has_value()) << what;
        // The reference is computed in 64 bits, so the bits above the width are cut off: for w =
        // 3, 0 - 1 becomes 7.
        EXPECT_EQ(*got, want & m) << what << " w=" << w << " a=" << a << " b=" << b;
      };
      auto truth = [&](node_ptr r, bool want, const char *what) {
        EXPECT_EQ(r, want ? T() : F()) << what << " w=" << w << " a=" << a << " b=" << b;
      };
      is(node_word_plus(x, y, env), a + b, "+");
      is(node_word_minus(x, y, env), a - b, "-");
      is(node_word_uminus(x, env), 0 - a, "unary -");
      is(node_word_times(x, y, env), a * b, "*");
      is(node_word_and(x, y, env), a & b, "&");
      is(node_word_or(x, y, env), a | b, "|");
      is(node_word_xor(x, y, env), a ^ b, "xor");
      is(node_word_xnor(x, y, env), ~(a ^ b), "xnor");
      is(node_word_iff(x, y, env), ~(a ^ b), "iff");
      is(node_word_implies(x, y, env), ~a | b, "implies");
      is(node_word_not(x, env), ~a, "!");
      if (b != 0) {
        is(node_word_unsigned_divide(x, y, env), a / b, "unsigned /");
        is(node_word_unsigned_mod(x, y, env), a % b, "unsigned mod");
        // The least 64-bit integer divided by -1 is undefined in C++, so the wrapped quotient and
        // remainder 0 are supplied by hand. Narrower words need no such case: for w = 8, -128 / -1
        // = 128 is computed exactly and is the pattern of -128 after masking.
        bool overflow = w == 64 && sa == INT64_MIN && sb == -1;
        int64_t q = overflow ? INT64_MIN : sa / sb;
        int64_t r = overflow ? 0 : sa % sb;
        is(node_word_signed_divide(x, y, env), (uint64_t)q, "signed /");
        is(node_word_signed_mod(x, y, env), (uint64_t)r, "signed mod");
      }
      truth(node_word_equal(x, y, env), a == b, "=");
      truth(node_word_notequal(x, y, env), a != b, "!=");
      truth(node_word_unsigned_less(x, y, env), a < b, "u<");
      truth(node_word_unsigned_less_equal(x, y, env), a <= b, "u<=");
      truth(node_word_unsigned_greater(x, y, env), a > b, "u>");
      truth(node_word_unsigned_greater_equal(x, y, env), a >= b, "u>=");
      truth(node_word_signed_less(x, y, env), sa < sb, "s<");
      truth(node_word_signed_less_equal(x, y, env), sa <= sb, "s<=");
      truth(node_word_signed_greater(x, y, env), sa > sb, "s>");
      truth(node_word_signed_greater_equal(x, y, env), sa >= sb, "s>=");
      truth(node_word_make_disjunction(x, env), a != 0, "disjunction");
      // The conjunction is true when all w bits are set, which is the same as a being equal to the
      // mask.
      truth(node_word_make_conjuction(x, env), a == m, "conjunction");
      // low lies in 0 to w - 1 and high in low to w - 1. The divisor w - low is therefore at least
      // 1, and the selection has at least one bit.
      int low = (int)(gen() % (uint64_t)w), high = low + (int)(gen() % (uint64_t)(w - low));
      is(node_word_selection(x, node(COLON, num(high), num(low)), env),
         (a >> low) & mask(high - low + 1), "selection");
      // Up to width 32 the doubled word fits in the 64 bits that value() can hold, and the shift
      // by w stays defined.
      if (w <= 32) {
        node_ptr c = node_word_concat(x, y, env);
        EXPECT_EQ(node_word_get_width(c), (size_t)(2 * w));
        EXPECT_EQ(*value(c), (a << w) | b);
        // Extending by 64 - w bits always reaches 64, so the result can be compared with the
        // sign-extended integer without a mask.
        node_ptr e = node_word_extend(x, num(64 - w), true, env);
        EXPECT_EQ(value(e), std::optional<uint64_t>((uint64_t)sa)) << "signed extend";
      }
    }
  }
}

// Words of variables: the bit expressions, evaluated under every
// assignment, compute the operation.
TEST_F(WordOps, SymbolicWordsComputeTheOperation)
{
  // Three bits per operand give 64 assignments, few enough to try them all, and still include -4
  // and carries through the whole word.
  const int w = 3;
  std::vector<node_ptr> xs, ys;
  for (int i = 0; i < w; ++i) {
    // One variable per bit, with index 0 as the least significant, matching the order in which the
    // assignments are filled below.
    xs.push_back(atom("x", i));
    ys.push_back(atom("y", i));
  }
  auto make = [&](const std::vector<node_ptr> &v) {
    array_t *arr = array_do_alloc(sizeof(node_ptr), w);
    for (int i = 0; i < w; ++i) array_insert(node_ptr, arr, i, v[i]);
    node_ptr res = node_word_create_from_array(arr, env);
    array_free(arr);
    return res;
  };
  node_ptr x = make(xs), y = make(ys);
  struct Op {
    const char *name;
    node_ptr word;
    std::function<std::optional<uint64_t>(uint64_t, uint64_t)> ref;
  };
  auto s = [&](uint64_t v) { return sext(v, w); };
  // The words are built once here and evaluated later under each assignment. The comparisons
  // return a single truth expression, so they are wrapped in a word of width 1 to use the same
  // evaluator. An empty reference marks division by zero.
  std::vector<Op> ops = {
      {"+", node_word_plus(x, y, env), [](uint64_t a, uint64_t b) { return a + b; }},
      {"-", node_word_minus(x, y, env), [](uint64_t a, uint64_t b) { return a - b; }},
      {"*", node_word_times(x, y, env), [](uint64_t a, uint64_t b) { return a * b; }},
      {"u/", node_word_unsigned_divide(x, y, env),
       [](uint64_t a, uint64_t b) -> std::optional<uint64_t> {
         if (b == 0) return std::nullopt;
         return a / b;
       }},
      {"umod", node_word_unsigned_mod(x, y, env),
       [](uint64_t a, uint64_t b) -> std::optional<uint64_t> {
         if (b == 0) return std::nullopt;
         return a % b;
       }},
      {"s/", node_word_signed_divide(x, y, env),
       [&](uint64_t a, uint64_t b) -> std::optional<uint64_t> {
         if (b == 0) return std::nullopt;
         return (uint64_t)(s(a) / s(b));
       }},
      {"smod", node_word_signed_mod(x, y, env),
       [&](uint64_t a, uint64_t b) -> std::optional<uint64_t> {
         if (b == 0) return std::nullopt;
         return (uint64_t)(s(a) % s(b));
       }},
      {"s<", node_word_create(node_word_signed_less(x, y, env), 1, env),
       [&](uint64_t a, uint64_t b) { return (uint64_t)(s(a) < s(b)); }},
      {"u<=", node_word_create(node_word_unsigned_less_equal(x, y, env), 1, env),
       [](uint64_t a, uint64_t b) { return (uint64_t)(a <= b); }},
  };
  for (uint64_t a = 0; a < 8; ++a) {
    for (uint64_t b = 0; b < 8; ++b) {
      std::map<node_ptr, bool> at;
      for (int i = 0; i < w; ++i) {
        // Bit i of the loop counter is the value of variable i, so a and b are the numbers the two
        // words stand for.
        at[xs[i]] = (a >> i) & 1;
        at[ys[i]] = (b >> i) & 1;
      }
      for (const Op &op : ops) {
        std::optional<uint64_t> want = op.ref(a, b);
        std::optional<uint64_t> got = eval_word(op.word, at);
        if (!want) continue;  // the failure branch is checked with constants
        // eval follows just the chosen branch of a case, so a failure node in the branch for a
        // zero divisor does not hide the value for the others.
        ASSERT_TRUE(got.has_value()) << op.name << " " << a << " " << b;
        // The mask uses the width of the result, 1 for comparisons and 3 for the rest. For -4 / -1
        // the reference 4 becomes 100, the pattern of -4.
        EXPECT_EQ(*got, *want & mask((int)node_word_get_width(op.word)))
            << op.name << " " << a << " " << b;
      }
    }
  }
}

TEST_F(WordOps, NonWordOperandStopsTheProgram)
{
  // Unlike an unsuitable leaf operand, which ends the program with status 1, a wrong operand here
  // stops it with status 4.
  EXPECT_EXIT(node_word_plus(num(3), lit("01"), env), ::testing::ExitedWithCode(4),
              "reached invalid code");
  // Both operands are words, but their widths 3 and 2 differ: bitwise operations need equal widths
  // and do not pad the shorter word.
  EXPECT_EXIT(node_word_and(lit("011"), lit("01"), env), ::testing::ExitedWithCode(4),
              "reached invalid code");
}

}  // namespace
}  // namespace qorvy_test
