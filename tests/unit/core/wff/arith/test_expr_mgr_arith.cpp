// Arithmetic, word and cast constructors: folding of constants (32-bit
// integers, words), neutral operands, the reported errors, and the rules
// that need a symbol table.
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../expr_env.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/wff/operators/word_operators.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/wff/ExprMgr_arith.h"

namespace qorvy_test {
namespace {

// Calls the arithmetic, word and cast constructors and compares the node they return with one
// built by hand. The comparison is by pointer, so it relies on equal nodes being shared. Cases are
// pairs of functions that check() runs one after the other; expected errors go through error_of(),
// which returns the printed text. The tests that need symbols create a layer through layer() on
// first use. Words are given by their bit pattern, so sword(9, 4) stands for 9 - 16 = -7.
class ArithTest : public ExprEnv {
 protected:
  void SetUp() override
  {
    // The base fixture has to come first: the lines below already use env and create variables.
    ExprEnv::SetUp();
    errmgr = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
    x = var("x");
    y = var("y");
  }

  node_ptr sword(uint64_t v, int w) { return word(v, w, true); }
  // The higher bit comes first, as in a selection; both bounds are inclusive, so range(2, 1)
  // covers two bits.
  node_ptr range(int high, int low) { return node(COLON, num(high), num(low)); }

  // Runs work expecting an error; the text printed on the error stream.
  std::string error_of(const std::function<void()> &work)
  {
    // rewind writes out pending text and moves to the start, and the truncation then empties the
    // file. Both are needed: truncating alone would leave the write position behind, and err()
    // should see the text of this call and nothing earlier.
    std::rewind(errors);
    EXPECT_EQ(ftruncate(fileno(errors), 0), 0);
    // ErrorMgr_protect answers false when work was cut short by an error, so a true result fails
    // the test here.
    EXPECT_FALSE(ErrorMgr_protect(errmgr, work)) << "no error raised";
    return err();
  }

  SymbLayer_ptr layer()
  {
    // Later calls within one test get the same layer, so all its symbols end up together; a test
    // without symbols makes none.
    if (model == nullptr) model = SymbTable_create_layer(table(), "model", SYMB_LAYER_POS_DEFAULT);
    return model;
  }
  node_ptr declare_word(const char *name, int width, bool is_signed = false)
  {
    // The width is passed as a number node, and the variable node is returned so that tests can
    // use it directly in expressions.
    node_ptr v = var(name);
    SymbLayer_declare_state_var(
        layer(), v,
        SymbType_create(env, is_signed ? SYMB_TYPE_SIGNED_WORD : SYMB_TYPE_UNSIGNED_WORD, num(width)));
    return v;
  }

  ErrorMgr_ptr errmgr = nullptr;
  SymbLayer_ptr model = nullptr;
  node_ptr x = nullptr, y = nullptr;
};

// got and want are functions and not nodes, so nothing is built before check() reaches the case;
// the name labels a failure.
struct Case {
  const char *name;
  std::function<node_ptr()> got, want;
};

void check(const std::vector<Case> &cases)
{
  // A mismatch does not stop the loop, so one run reports all the wrong cases of a table.
  for (const Case &c : cases) EXPECT_EQ(c.got(), c.want()) << c.name;
}

// Integers and words treat overflow differently. An integer result outside 32 bits keeps the
// operation as a node, while words wrap at their width: 250 + 10 = 260 gives 4 in 8 bits, 1 - 3 =
// -2 gives 14 in 4 bits, and 6 * 3 = 18 gives 2. The limits themselves still fold, as -65536 *
// 32768 is exactly INT_MIN. Words of unequal width or signedness are not combined, even when both
// are constants.
TEST_F(ArithTest, ArithmeticFoldsAndDropsNeutralOperands)
{
  check({
      // Past 32 bits the operation stays unfolded (exact for the solver's
      // integers, refused by the finite encodings), never wrapped.
      {"+ past 32 bits", [&] { return ExprMgr_plus(exprs, num(INT_MAX), num(1)); },
       [&] { return node(PLUS, num(INT_MAX), num(1)); }},
      {"- past 32 bits", [&] { return ExprMgr_minus(exprs, num(INT_MIN), num(1)); },
       [&] { return node(MINUS, num(INT_MIN), num(1)); }},
      {"* past 32 bits", [&] { return ExprMgr_times(exprs, num(65536), num(65536)); },
       [&] { return node(TIMES, num(65536), num(65536)); }},
      {"negation of least", [&] { return ExprMgr_unary_minus(exprs, num(INT_MIN)); },
       [&] { return node(UMINUS, num(INT_MIN), nullptr); }},
      {"least / -1", [&] { return ExprMgr_divide(exprs, num(INT_MIN), num(-1)); },
       [&] { return node(DIVIDE, num(INT_MIN), num(-1)); }},
      {"least mod -1", [&] { return ExprMgr_mod(exprs, num(INT_MIN), num(-1)); }, [&] { return num(0); }},
      {"+ to the greatest", [&] { return ExprMgr_plus(exprs, num(INT_MAX - 1), num(1)); },
       [&] { return num(INT_MAX); }},
      {"* to the least", [&] { return ExprMgr_times(exprs, num(-65536), num(32768)); },
       [&] { return num(INT_MIN); }},
      {"word +", [&] { return ExprMgr_plus(exprs, word(250, 8), word(10, 8)); },
       [&] { return word(4, 8); }},
      {"word -", [&] { return ExprMgr_minus(exprs, sword(1, 4), sword(3, 4)); },
       [&] { return sword(14, 4); }},
      {"word *", [&] { return ExprMgr_times(exprs, word(6, 4), word(3, 4)); },
       [&] { return word(2, 4); }},
      {"word negation", [&] { return ExprMgr_unary_minus(exprs, word(1, 4)); },
       [&] { return word(15, 4); }},
      {"0 + x", [&] { return ExprMgr_plus(exprs, num(0), x); }, [&] { return x; }},
      {"x + zero word", [&] { return ExprMgr_plus(exprs, x, word(0, 8)); }, [&] { return x; }},
      {"0 - x", [&] { return ExprMgr_minus(exprs, num(0), x); }, [&] { return node(UMINUS, x); }},
      {"x - 0", [&] { return ExprMgr_minus(exprs, x, num(0)); }, [&] { return x; }},
      {"x * zero word", [&] { return ExprMgr_times(exprs, x, word(0, 8)); },
       [&] { return word(0, 8); }},
      {"0 * x", [&] { return ExprMgr_times(exprs, num(0), x); }, [&] { return num(0); }},
      {"x * 1", [&] { return ExprMgr_times(exprs, x, num(1)); }, [&] { return x; }},
      {"1 * x", [&] { return ExprMgr_times(exprs, num(1), x); }, [&] { return x; }},
      {"x + y", [&] { return ExprMgr_plus(exprs, x, y); }, [&] { return node(PLUS, x, y); }},
      {"words of different kinds", [&] { return ExprMgr_plus(exprs, word(1, 4), sword(1, 4)); },
       [&] { return node(PLUS, word(1, 4), sword(1, 4)); }},
      {"words of different widths", [&] { return ExprMgr_plus(exprs, word(1, 4), word(1, 8)); },
       [&] { return node(PLUS, word(1, 4), word(1, 8)); }},
  });
}

// Runs the same table twice, with the option as the fixture leaves it and then switched off, and
// expects equal answers. Truncation goes towards zero: -7 / 2 gives -3 and the remainder is -7 -
// (-3 * 2) = -1, so a remainder takes the sign of the dividend.
TEST_F(ArithTest, DivisionTruncatesWhateverTheOption)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  // The order matters: nothing here switches the option on again, so the pass with it off has to
  // come last.
  for (bool ansi : {true, false}) {
    if (!ansi) {
      ASSERT_TRUE(unset_use_ansi_c_div_op(opts));
    }
    // Signed words follow the same rule: 9 in 4 bits is -7, the quotient -3 is stored as 13 and
    // the remainder -1 as 15. INT_MIN / -1 would be 2147483648 and stays a node, while its
    // remainder 0 fits and is folded.
    check({
        {"-7 / 2", [&] { return ExprMgr_divide(exprs, num(-7), num(2)); }, [&] { return num(-3); }},
        {"-7 mod 2", [&] { return ExprMgr_mod(exprs, num(-7), num(2)); }, [&] { return num(-1); }},
        {"7 / -2", [&] { return ExprMgr_divide(exprs, num(7), num(-2)); }, [&] { return num(-3); }},
        {"7 mod -2", [&] { return ExprMgr_mod(exprs, num(7), num(-2)); }, [&] { return num(1); }},
        {"least / -1", [&] { return ExprMgr_divide(exprs, num(INT_MIN), num(-1)); },
         [&] { return node(DIVIDE, num(INT_MIN), num(-1)); }},
        {"least mod -1", [&] { return ExprMgr_mod(exprs, num(INT_MIN), num(-1)); },
         [&] { return num(0); }},
        {"unsigned words", [&] { return ExprMgr_divide(exprs, word(7, 4), word(2, 4)); },
         [&] { return word(3, 4); }},
        {"unsigned mod", [&] { return ExprMgr_mod(exprs, word(7, 4), word(2, 4)); },
         [&] { return word(1, 4); }},
        {"signed -7 / 2", [&] { return ExprMgr_divide(exprs, sword(9, 4), sword(2, 4)); },
         [&] { return sword(13, 4); }},
        {"signed -7 mod 2", [&] { return ExprMgr_mod(exprs, sword(9, 4), sword(2, 4)); },
         [&] { return sword(15, 4); }},
        {"x / 1", [&] { return ExprMgr_divide(exprs, x, num(1)); }, [&] { return x; }},
        {"0 / 5", [&] { return ExprMgr_divide(exprs, num(0), num(5)); }, [&] { return num(0); }},
        // x may be zero: folding would hide that division by zero.
        {"0 / x", [&] { return ExprMgr_divide(exprs, num(0), x); },
         [&] { return node(DIVIDE, num(0), x); }},
        {"x mod y", [&] { return ExprMgr_mod(exprs, x, y); }, [&] { return node(MOD, x, y); }},
    });
  }
}

TEST_F(ArithTest, ConstantDivisionByZeroIsReported)
{
  // Integers and words, signed and unsigned, division and remainder are all covered between these
  // four. The results are ignored because each call is expected to raise an error and not to
  // return.
  const std::vector<std::function<void()>> cases = {
      [&] { ExprMgr_divide(exprs, num(5), num(0)); },
      [&] { ExprMgr_mod(exprs, num(5), num(0)); },
      [&] { ExprMgr_divide(exprs, word(5, 4), word(0, 4)); },
      [&] { ExprMgr_mod(exprs, sword(5, 4), sword(0, 4)); },
  };
  for (const auto &work : cases) EXPECT_NE(error_of(work).find("Division by zero: "), std::string::npos);
}

// A shift by exactly the width is allowed and pushes all the bits out. What remains is 0, except
// for a right shift of a negative signed word, which fills with the sign: 1001 becomes 1111, so
// sword(9, 4) gives 15. A rotation by the width gives the word back.
TEST_F(ArithTest, ShiftsAndRotations)
{
  // Worked in bits, 9 is 1001: shifted left by one it is 0010 = 2, rotated left 0011 = 3, rotated
  // right 1100 = 12. The amount may itself be a word: 3 in 2 bits shifts 9 down to 1 when
  // unsigned, but reads as -1 when signed. Negative amounts raise no error; the operation just
  // stays unfolded.
  check({
      {"unsigned >> width", [&] { return ExprMgr_word_right_shift(exprs, word(9, 4), num(4)); },
       [&] { return word(0, 4); }},
      {"signed >> width", [&] { return ExprMgr_word_right_shift(exprs, sword(9, 4), num(4)); },
       [&] { return sword(15, 4); }},
      {"<< width", [&] { return ExprMgr_word_left_shift(exprs, word(9, 4), num(4)); },
       [&] { return word(0, 4); }},
      {"<< 1", [&] { return ExprMgr_word_left_shift(exprs, word(9, 4), num(1)); },
       [&] { return word(2, 4); }},
      {"by 0", [&] { return ExprMgr_word_left_shift(exprs, word(9, 4), num(0)); },
       [&] { return word(9, 4); }},
      {"negative amount", [&] { return ExprMgr_word_right_shift(exprs, word(9, 4), num(-1)); },
       [&] { return node(RSHIFT, word(9, 4), num(-1)); }},
      {"word amount", [&] { return ExprMgr_word_right_shift(exprs, word(9, 4), word(3, 2)); },
       [&] { return word(1, 4); }},
      {"negative signed amount", [&] { return ExprMgr_word_left_shift(exprs, word(9, 4), sword(3, 2)); },
       [&] { return node(LSHIFT, word(9, 4), sword(3, 2)); }},
      {"rotate left", [&] { return ExprMgr_word_left_rotate(exprs, word(9, 4), num(1)); },
       [&] { return word(3, 4); }},
      {"rotate right", [&] { return ExprMgr_word_right_rotate(exprs, word(9, 4), num(1)); },
       [&] { return word(12, 4); }},
      {"rotate by width", [&] { return ExprMgr_word_right_rotate(exprs, word(9, 4), num(4)); },
       [&] { return word(9, 4); }},
      {"variable word", [&] { return ExprMgr_word_left_shift(exprs, x, num(1)); },
       [&] { return node(LSHIFT, x, num(1)); }},
  });
}

TEST_F(ArithTest, AmountsBeyondTheWidthAreReported)
{
  // The word has 4 bits, so 5 is the first amount that is refused; 4 is still folded in the test
  // above.
  std::string shift = error_of([&] { ExprMgr_word_right_shift(exprs, word(9, 4), num(5)); });
  EXPECT_NE(shift.find("Error: Right operand of shift is out of range\n"), std::string::npos) << shift;
  std::string rotate = error_of([&] { ExprMgr_word_left_rotate(exprs, word(9, 4), num(5)); });
  EXPECT_NE(rotate.find("Error: Right operand of rotate is out of range\n"), std::string::npos);
  // All 64 bits are set here. Cut down to an int this amount would read as -1 and pass for a
  // negative one, which is left unfolded, so the range has to be checked on the full value.
  std::string huge = error_of([&] { ExprMgr_word_left_shift(exprs, word(9, 4), word(~0ull, 64)); });
  EXPECT_NE(huge.find("Right operand of shift is out of range"), std::string::npos);
}

TEST_F(ArithTest, ConcatenationSelectionAndCasts)
{
  TamrixEnv_ptr e = env;
  // A word given bit by bit, with x in all three places; selecting two of its bits gives a shorter
  // word of the same kind and not a selection node.
  node_ptr bits = node_word_create(x, 3, e);
  // Concatenation puts the left word on top and gives an unsigned result even for signed operands:
  // 10 and 001 make 10001 = 17. Two 40-bit words would need 80 bits, more than the 64 a constant
  // can have here, so the node stays. Selecting bits 2 to 1 of 1010 gives 01, again unsigned.
  // Bounds outside the word are not reported, only left unfolded. The cast to an unsigned word
  // takes the width first, but its node holds the operand first.
  check({
      {"signed :: signed", [&] { return ExprMgr_word_concatenate(exprs, sword(2, 2), sword(1, 3)); },
       [&] { return word(17, 5); }},
      {"too wide to fold", [&] { return ExprMgr_word_concatenate(exprs, word(1, 40), word(1, 40)); },
       [&] { return node(CONCATENATION, word(1, 40), word(1, 40)); }},
      {"select constant", [&] { return ExprMgr_word_bit_select(exprs, sword(10, 4), range(2, 1)); },
       [&] { return word(1, 2); }},
      {"select bit-level word", [&] { return ExprMgr_word_bit_select(exprs, bits, range(1, 0)); },
       [&] { return node_word_create(x, 2, e); }},
      {"bounds outside the word", [&] { return ExprMgr_word_bit_select(exprs, word(10, 4), range(4, 1)); },
       [&] { return node(BIT_SELECTION, word(10, 4), range(4, 1)); }},
      {"variable word", [&] { return ExprMgr_word_bit_select(exprs, x, range(1, 0)); },
       [&] { return node(BIT_SELECTION, x, range(1, 0)); }},
      {"wsizeof", [&] { return ExprMgr_wsizeof(exprs, word(3, 12), nullptr); }, [&] { return num(12); }},
      {"wsizeof variable", [&] { return ExprMgr_wsizeof(exprs, x, nullptr); },
       [&] { return node(WSIZEOF, x); }},
      {"word1(TRUE)", [&] { return ExprMgr_bool_to_word1(exprs, T()); }, [&] { return word(1, 1); }},
      {"word1(FALSE)", [&] { return ExprMgr_bool_to_word1(exprs, F()); }, [&] { return word(0, 1); }},
      {"bool(word1(TRUE))",
       [&] { return ExprMgr_word1_to_bool(exprs, ExprMgr_bool_to_word1(exprs, T())); },
       [&] { return T(); }},
      {"bool(0)", [&] { return ExprMgr_word1_to_bool(exprs, sword(0, 1)); }, [&] { return F(); }},
      {"signed()", [&] { return ExprMgr_unsigned_word_to_signed(exprs, word(5, 3)); },
       [&] { return sword(5, 3); }},
      {"unsigned()", [&] { return ExprMgr_signed_word_to_unsigned(exprs, sword(5, 3)); },
       [&] { return word(5, 3); }},
      {"signed() of signed", [&] { return ExprMgr_unsigned_word_to_signed(exprs, sword(5, 3)); },
       [&] { return node(CAST_SIGNED, sword(5, 3)); }},
      {"toint(3)", [&] { return ExprMgr_cast_toint(exprs, num(3), nullptr); }, [&] { return num(3); }},
      {"toint(x)", [&] { return ExprMgr_cast_toint(exprs, x, nullptr); },
       [&] { return node(CAST_TOINT, x); }},
      {"to_unsigned_word", [&] { return ExprMgr_cast_to_unsigned_word(exprs, num(8), x); },
       [&] { return node(254, x, num(8)); }},
      {"function", [&] { return ExprMgr_function(exprs, x, node(CONS, y, nullptr)); },
       [&] { return node(NFUNCTION, x, node(CONS, y, nullptr)); }},
  });
}

// Extension takes the number of bits to add, resize the width to reach: sword(10, 4) extended by 2
// and resized to 6 both give 58, because 1010 is filled with the sign bit to 111010.
TEST_F(ArithTest, ExtensionAndResize)
{
  // Narrowing a signed word keeps the sign bit and the lowest of the others: 1010 cut to 3 bits is
  // 1 followed by 10, which is 6, whereas the plain low three bits would be 2. An unsigned word
  // simply keeps its low bits, so 1010 cut to 2 bits is 10 = 2.
  check({
      {"unsigned extend", [&] { return ExprMgr_word_extend(exprs, word(10, 4), num(2), nullptr); },
       [&] { return word(10, 6); }},
      {"signed extend", [&] { return ExprMgr_word_extend(exprs, sword(10, 4), num(2), nullptr); },
       [&] { return sword(58, 6); }},
      {"extend variable", [&] { return ExprMgr_simplify_word_extend(exprs, nullptr, x, num(2)); },
       [&] { return node(EXTEND, x, num(2)); }},
      {"signed to 3", [&] { return ExprMgr_simplify_word_resize(exprs, nullptr, sword(10, 4), num(3)); },
       [&] { return sword(6, 3); }},
      {"signed to 6", [&] { return ExprMgr_simplify_word_resize(exprs, nullptr, sword(10, 4), num(6)); },
       [&] { return sword(58, 6); }},
      // The only bit left is the sign bit.
      {"negative to 1", [&] { return ExprMgr_simplify_word_resize(exprs, nullptr, sword(10, 4), num(1)); },
       [&] { return sword(1, 1); }},
      {"positive to 1", [&] { return ExprMgr_simplify_word_resize(exprs, nullptr, sword(7, 4), num(1)); },
       [&] { return sword(0, 1); }},
      {"unsigned to 2", [&] { return ExprMgr_simplify_word_resize(exprs, nullptr, word(10, 4), num(2)); },
       [&] { return word(2, 2); }},
      {"same size", [&] { return ExprMgr_simplify_word_resize(exprs, nullptr, word(10, 4), num(4)); },
       [&] { return word(10, 4); }},
      {"variable", [&] { return ExprMgr_simplify_word_resize(exprs, nullptr, x, num(4)); },
       [&] { return node(WRESIZE, x, num(4)); }},
  });
}

// One call of swconst or uwconst with its outcome. bits is the expected pattern and counts only
// when error is null; otherwise error is a piece of the message to look for.
struct ConstCase {
  int type;
  int value, size;
  uint64_t bits;
  const char *error;  // null when the constant is made
};

// Walks along the edges of what a width can hold. Three bits take up to 7 unsigned and -4 to 3
// signed. uwconst accepts a negative value as long as the signed range of the width holds it: -1
// in 8 bits becomes 255, but -129 lies below -128 and is refused.
TEST_F(ArithTest, SizedWordConstants)
{
  // The wide rows check sign extension: a negative int has to fill all 64 bits, not just the lower
  // 32. INT_MAX needs 31 bits, so it fits 31 unsigned, but signed it needs 32 to leave room for
  // the sign.
  const ConstCase cases[] = {
      {UWCONST, 5, 3, 5, nullptr},
      {UWCONST, 8, 3, 0, "value specifier of swconst/uwconst operator is not representable with provided width"},
      {SWCONST, 3, 3, 3, nullptr},
      {SWCONST, 4, 3, 0, "value specifier of swconst/uwconst operator is not representable with provided width"},
      {SWCONST, -4, 3, 4, nullptr},
      {SWCONST, -5, 3, 0, "value specifier of swconst/uwconst operator is not representable with provided width"},
      {UWCONST, -1, 8, 255, nullptr},
      {UWCONST, -129, 8, 0, "value specifier of swconst/uwconst operator is not representable with provided width"},
      {UWCONST, 5, 40, 5, nullptr},
      {UWCONST, INT_MAX, 64, (uint64_t)INT_MAX, nullptr},
      {UWCONST, -1, 64, ~uint64_t{0}, nullptr},
      {SWCONST, INT_MIN, 64, (uint64_t)(int64_t)INT_MIN, nullptr},
      {SWCONST, INT_MIN, 32, 0x80000000u, nullptr},
      {UWCONST, INT_MAX, 31, (uint64_t)INT_MAX, nullptr},
      {SWCONST, INT_MAX, 32, (uint64_t)INT_MAX, nullptr},
      {SWCONST, INT_MAX, 31, 0, "value specifier of swconst/uwconst operator is not representable with provided width"},
      {UWCONST, 1, 0, 0, "size specifier is out of range [0, 64]"},
      {UWCONST, 1, 65, 0, "size specifier is out of range [0, 64]"},
      {SWCONST, 1, -3, 0, "size specifier is out of range [0, 64]"},
  };
  for (const ConstCase &c : cases) {
    // Rebuilds the call as text, since the rows carry no name to show on failure.
    std::string what = std::string(c.type == UWCONST ? "uwconst(" : "swconst(") +
                       std::to_string(c.value) + ", " + std::to_string(c.size) + ")";
    if (c.error == nullptr) {
      node_ptr got = ExprMgr_word_constant(exprs, table(), c.type, num(c.value), num(c.size));
      // The result has to match in signedness too: swconst makes a signed word and uwconst an
      // unsigned one.
      EXPECT_EQ(got, word(c.bits, c.size, c.type == SWCONST)) << what;
    }
    else {
      std::string text = error_of(
          [&] { ExprMgr_word_constant(exprs, table(), c.type, num(c.value), num(c.size)); });
      EXPECT_NE(text.find(c.error), std::string::npos) << what << ": " << text;
    }
  }
  // Unlike the size, the value must be an integer constant; a word is refused even where its
  // number would fit.
  EXPECT_NE(error_of([&] { ExprMgr_word_constant(exprs, table(), UWCONST, word(1, 4), num(4)); })
                .find("value specifier of swconst/uwconst operator is not an integer constant"),
            std::string::npos);
  // 2^40 fits in the 64-bit word but not in an int, and this has a message of its own, apart from
  // the one for sizes out of range.
  EXPECT_NE(error_of([&] { ExprMgr_word_constant(exprs, table(), UWCONST, num(1), word(1ull << 40, 64)); })
                .find("size specifier of swconst/uwconst operator is not representable as int"),
            std::string::npos);
  // A word-constant size counts by its value.
  EXPECT_EQ(ExprMgr_word_constant(exprs, table(), UWCONST, num(5), word(3, 4)), word(5, 3));
  // Unevaluated without a table or with operands that are not constant.
  EXPECT_EQ(ExprMgr_word_constant(exprs, nullptr, UWCONST, num(5), num(3)),
            node(UWCONST, num(5), num(3)));
  // A value that is still a variable is no error: the node is kept and can be evaluated later.
  EXPECT_EQ(ExprMgr_word_constant(exprs, table(), SWCONST, x, num(3)), node(SWCONST, x, num(3)));
}

// size is defined as 2 + 1, so the operand has to be looked up in the table and computed before it
// counts as the constant 3.
TEST_F(ArithTest, ConstantOperandsResolveThroughDefines)
{
  node_ptr size = var("size");
  SymbLayer_declare_define(layer(), size, nullptr, node(PLUS, num(2), num(1)));
  // With 3 in place of size, 5 becomes a 3-bit word, 1010 is cut to 010 = 2, and a 1-bit word
  // extended by 3 bits ends up 4 bits wide.
  EXPECT_EQ(ExprMgr_word_constant(exprs, table(), UWCONST, num(5), size), word(5, 3));
  EXPECT_EQ(ExprMgr_simplify_word_resize(exprs, table(), word(10, 4), size), word(2, 3));
  EXPECT_EQ(ExprMgr_simplify_word_extend(exprs, table(), word(1, 1), size), word(1, 4));
}

// The table supplies the width of w, and only with it can a selection of all the bits be
// recognised and dropped. Without a table the same selection stays a node, as the third check
// shows.
TEST_F(ArithTest, SelectionWithATableSeesThroughExtensions)
{
  node_ptr w = declare_word("w", 4);
  EXPECT_EQ(ExprMgr_simplify_word_bit_select(exprs, table(), w, range(3, 0)), w);
  EXPECT_EQ(ExprMgr_simplify_word_bit_select(exprs, table(), w, range(2, 0)),
            node(BIT_SELECTION, w, range(2, 0)));
  EXPECT_EQ(ExprMgr_simplify_word_bit_select(exprs, nullptr, w, range(3, 0)),
            node(BIT_SELECTION, w, range(3, 0)));

  // ext is 8 bits wide: w in bits 3 to 0 and the extension in bits 7 to 4.
  node_ptr ext = node(EXTEND, w, num(4));
  // The cases below expect zeros in the upper bits, which holds only for an unsigned operand, so
  // the type is confirmed first.
  SymbType_ptr t = TypeChecker_get_expression_type(SymbTable_get_type_checker(table()), ext, nullptr);
  ASSERT_TRUE(SymbType_is_unsigned_word(t));
  // A selection inside w goes straight to w, and one inside the extension is the constant 0. Bits
  // 5 to 2 straddle the border: bits 3 to 2 of w form the lower half and two extension bits the
  // upper, hence an extension by 2 of the smaller selection.
  check({
      {"low part", [&] { return ExprMgr_simplify_word_bit_select(exprs, table(), ext, range(3, 0)); },
       [&] { return w; }},
      {"extension zeros", [&] { return ExprMgr_simplify_word_bit_select(exprs, table(), ext, range(7, 4)); },
       [&] { return word(0, 4); }},
      {"straddling", [&] { return ExprMgr_simplify_word_bit_select(exprs, table(), ext, range(5, 2)); },
       [&] { return node(EXTEND, node(BIT_SELECTION, w, range(3, 2)), num(2)); }},
  });
}

// Comparisons read a word by its signedness: the pattern 15 in 4 bits is 15 when unsigned and -1
// when signed, so the signed one is at least -1 but not at least 0.
TEST_F(ArithTest, ConstantQueriesAndSteps)
{
  EXPECT_TRUE(ExprMgr_is_ge_to_number(exprs, num(3), num(3)));
  EXPECT_FALSE(ExprMgr_is_ge_to_number(exprs, num(-4), num(3)));
  EXPECT_TRUE(ExprMgr_is_ge_to_number(exprs, word(15, 4), num(3)));
  EXPECT_TRUE(ExprMgr_is_ge_to_number(exprs, sword(15, 4), num(-1)));
  EXPECT_FALSE(ExprMgr_is_ge_to_number(exprs, sword(15, 4), num(0)));
  EXPECT_TRUE(ExprMgr_is_equal_to_zero(exprs, num(0)));
  EXPECT_TRUE(ExprMgr_is_equal_to_zero(exprs, sword(0, 8)));
  EXPECT_FALSE(ExprMgr_is_equal_to_zero(exprs, word(1, 8)));
  // Steps on words wrap: 15 + 1 gives 0, and 4 - 6 = -2 gives 14 in 4 bits. Steps on integers must
  // stay within the range; ExprMgr_plus would keep an overflowing sum as a node, but here an error
  // is raised instead.
  check({
      {"word +1 wraps", [&] { return ExprMgr_plus_one(exprs, word(15, 4)); }, [&] { return word(0, 4); }},
      {"word -1 wraps", [&] { return ExprMgr_minus_one(exprs, sword(0, 4)); }, [&] { return sword(15, 4); }},
      {"int + n", [&] { return ExprMgr_plus_number(exprs, num(4), num(-6)); }, [&] { return num(-2); }},
      {"word + negative n", [&] { return ExprMgr_plus_number(exprs, word(4, 4), num(-6)); },
       [&] { return word(14, 4); }},
      {"int +1 to the greatest", [&] { return ExprMgr_plus_one(exprs, num(INT_MAX - 1)); },
       [&] { return num(INT_MAX); }},
  });
  // A step past the 32-bit range has no constant to give.
  EXPECT_NE(error_of([&] { ExprMgr_plus_one(exprs, num(INT_MAX)); }).find("integer constant out of range: 2147483647 + 1"),
            std::string::npos);
  // The range is guarded at its lower end as well, and the message names the operand and the step.
  EXPECT_NE(error_of([&] { ExprMgr_minus_one(exprs, num(INT_MIN)); }).find("integer constant out of range: -2147483648 - 1"),
            std::string::npos);
  // A negative step is printed with its own sign after the plus, so the message differs from the
  // one of ExprMgr_minus_one.
  EXPECT_NE(error_of([&] { ExprMgr_plus_number(exprs, num(INT_MIN), num(-1)); })
                .find("integer constant out of range: -2147483648 + -1"),
            std::string::npos);
}

// The operand comes back unchanged only when the table can tell that it is an integer, which is
// why n is declared with that type first. A boolean is not an integer, so the floor node around it
// is kept.
TEST_F(ArithTest, FloorOfIntegersIsTheOperand)
{
  node_ptr n = var("n");
  SymbLayer_declare_state_var(layer(), n, SymbType_create(env, SYMB_TYPE_INTEGER, nullptr));
  EXPECT_EQ(ExprMgr_simplify_floor(exprs, table(), n), n);
  EXPECT_EQ(ExprMgr_simplify_floor(exprs, table(), num(3)), num(3));
  EXPECT_EQ(ExprMgr_simplify_floor(exprs, table(), T()), node(FLOOR, T()));
}

}  // namespace
}  // namespace qorvy_test
