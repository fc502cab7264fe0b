// Word constants: literal parsing and its errors, sharing, arithmetic and
// printing in every base.
#include "../../node/node_env.h"

#include <string>

namespace qorvy_test {
namespace {

using WordNumberTest = NodeEnv;

// Parses each literal and checks value, width and kept text. A failed parse returns null and sets
// the error text, which the assertion prints; the text is not set when parsing succeeds, hence the
// null check in the message.
TEST_F(WordNumberTest, LiteralsGiveValueAndWidth)
{
  struct Row {
    const char *literal;
    uint64_t value;
    int width;
  };
  // Without a width in the prefix, the width is the digit count times the bits per digit:
  // "0b_1010" has 4, "0h_FF" has 2 * 4 = 8 and "0o_17" has 2 * 3 = 6. Underscores between digits
  // count for nothing. Signed decimal 128 is accepted at width 8 because it is the magnitude of
  // -128.
  const Row rows[] = {
      {"0ub8_1010_1010", 170, 8},
      {"0b_1010", 10, 4},
      {"0h_FF", 255, 8},
      {"0o_17", 15, 6},
      {"0sd8_128", 128, 8},
      {"0sb8_11111111", 255, 8},
      {"0ud64_18446744073709551615", UINT64_MAX, 64},
      {"0uh64_FFFFFFFFFFFFFFFF", UINT64_MAX, 64},
      {"0ud1_1", 1, 1},
  };
  for (const Row &r : rows) {
    char *error = nullptr;
    WordNumber_ptr w = WordNumberMgr_parsed_string_to_word_number(words(), r.literal, &error);
    ASSERT_NE(w, nullptr) << r.literal << ": " << (error ? error : "");
    EXPECT_EQ(WordNumber_get_unsigned_value(w), r.value) << r.literal;
    EXPECT_EQ(WordNumber_get_width(w), r.width) << r.literal;
    // The constant remembers the literal as written, underscores included.
    EXPECT_STREQ(WordNumber_get_parsed_string(w), r.literal);
  }
}

TEST_F(WordNumberTest, MalformedLiteralsGiveTheirMessage)
{
  const std::string long_digits(300, '1');
  const std::string long_literal = "0ub2_" + long_digits;
  struct Row {
    std::string literal;
    std::string message;
  };
  // The rows separate checks that are easily confused. Three ones need 3 bits and fail width 2,
  // and signed decimal at width 8 stops at 128. A one with sixteen hex zeros is 2 to the 64th and
  // overflows the parser itself, while nineteen nines fit in 64 bits but not in 60, so they give
  // the width message instead. Sixty-five binary digits without a stated width imply width 65.
  const Row rows[] = {
      {"0d_5", "decimal Word constant without width specifier"},
      {"0ub65_1", "width of a Word constant is out of range 1..64"},
      {"0ub0_1", "width of a Word constant is out of range 1..64"},
      {"0b_" + std::string(65, '1'), "width of a Word constant is out of range 1..64"},
      {"0ub8_12", "erroneous character '2' in a Word constant value"},
      {"0uh8_-1", "erroneous character '-' in a Word constant value"},
      {"0ub2_111", "value of a Word constant 0ub2_111 is outside of its width"},
      {"0sd8_129", "value of a decimal Signed Word constant 0sd8_129 is outside of its width"},
      {"0uh64_10000000000000000", "overflow or underflow in the value of a Word constant"},
      {"0ub99999999999_1", "overflow or underflow in the width specifier of a Word constant"},
      // A literal far longer than any fixed message buffer.
      {long_literal, "overflow or underflow in the value of a Word constant"},
      {"0ub64_" + std::string(250, '0') + "2",
       "erroneous character '2' in a Word constant value"},
      {"0ud60_" + std::string(19, '9'),
       "value of a Word constant 0ud60_" + std::string(19, '9') + " is outside of its width"},
  };
  for (const Row &r : rows) {
    // Reset for each row, so a message left by an earlier literal cannot satisfy the check.
    char *error = nullptr;
    EXPECT_EQ(WordNumberMgr_parsed_string_to_word_number(words(), r.literal.c_str(), &error),
              nullptr)
        << r.literal;
    ASSERT_NE(error, nullptr) << r.literal;
    EXPECT_EQ(std::string(error), r.message) << r.literal;
  }
  // The message of a long literal quotes it whole.
  const std::string wide = "0ub60_" + std::string(200, '0') + "1";
  char *error = nullptr;
  // Leading zeros do not count against the width: 201 digits are accepted at width 60 because the
  // value is 1.
  EXPECT_NE(WordNumberMgr_parsed_string_to_word_number(words(), wide.c_str(), &error), nullptr);
  // The digits end in binary 100, which is 4, one more than width 2 can hold.
  const std::string too_wide = "0ub2_" + std::string(200, '0') + "100";
  EXPECT_EQ(WordNumberMgr_parsed_string_to_word_number(words(), too_wide.c_str(), &error),
            nullptr);
  EXPECT_EQ(std::string(error),
            "value of a Word constant " + too_wide + " is outside of its width");
}

TEST_F(WordNumberTest, ConstantsAreShared)
{
  WordNumber_ptr a = WordNumberMgr_parsed_string_to_word_number(words(), "0ud8_10", nullptr);
  EXPECT_EQ(WordNumberMgr_parsed_string_to_word_number(words(), "0ud8_10", nullptr), a);
  // The literal has the same value and width as the first but other text, so it is a separate
  // constant. Compare values with WordNumber_equal; pointer equality also depends on the text.
  WordNumber_ptr b = WordNumberMgr_parsed_string_to_word_number(words(), "0uh8_A", nullptr);
  EXPECT_NE(a, b);
  EXPECT_TRUE(WordNumber_equal(a, b));
  // A constant made from an integer has no text. Such constants are shared by value and width, so
  // 10 at width 8 and 10 at width 9 differ.
  WordNumber_ptr c = WordNumberMgr_integer_to_word_number(words(), 10, 8);
  EXPECT_EQ(WordNumberMgr_integer_to_word_number(words(), 10, 8), c);
  EXPECT_NE(WordNumberMgr_integer_to_word_number(words(), 10, 9), c);
  EXPECT_NE(c, a);
  EXPECT_EQ(WordNumberMgr_normalize_word_number(words(), a), a);
  EXPECT_EQ(WordNumberMgr_normalize_word_number(words(), c), c);
  EXPECT_EQ(WordNumber_get_parsed_string(c), nullptr);
  // Values above 32 bits are keyed by both halves.
  WordNumber_ptr hi1 = WordNumberMgr_integer_to_word_number(words(), 1ull << 40, 48);
  // Both values have zero in their low 32 bits, so a key built from the low half alone would merge
  // them.
  WordNumber_ptr hi2 = WordNumberMgr_integer_to_word_number(words(), 1ull << 41, 48);
  EXPECT_NE(hi1, hi2);
  EXPECT_EQ(WordNumber_get_unsigned_value(hi2), 1ull << 41);
}

TEST_F(WordNumberTest, PrintingInEveryBase)
{
  struct Row {
    uint64_t value;
    int width;
    int base;
    bool is_signed;
    const char *text;
  };
  // Binary is padded to the full width, the other bases are not. A signed decimal puts the minus
  // sign before the prefix: 250 at width 8 is 250 - 256 = -6. Signed hexadecimal shows the bit
  // pattern, so 250 stays FA without a sign.
  const Row rows[] = {
      {10, 8, 2, false, "0ub8_00001010"},  {10, 8, 8, false, "0uo8_12"},
      {10, 8, 10, false, "0ud8_10"},       {10, 8, 16, false, "0uh8_A"},
      {250, 8, 10, true, "-0sd8_6"},       {128, 8, 10, true, "-0sd8_128"},
      {127, 8, 10, true, "0sd8_127"},      {250, 8, 16, true, "0sh8_FA"},
      {1ull << 63, 64, 10, true, "-0sd64_9223372036854775808"},
      {UINT64_MAX, 64, 10, false, "0ud64_18446744073709551615"},
      {UINT64_MAX, 64, 10, true, "-0sd64_1"},
      {0, 1, 2, false, "0ub1_0"},
  };
  for (const Row &r : rows) {
    WordNumber_ptr w = WordNumberMgr_integer_to_word_number(words(), r.value, r.width);
    EXPECT_STREQ(WordNumber_to_based_string(w, r.base, r.is_signed), r.text);
  }
  // A printed literal reads back as the same value.
  for (const Row &r : rows) {
    WordNumber_ptr w = WordNumberMgr_integer_to_word_number(words(), r.value, r.width);
    // The unsigned form is used even for the signed rows, so 250 is written as 0ud8_250 and its
    // bits are compared directly.
    const std::string text = WordNumber_to_based_string(w, r.base, false);
    WordNumber_ptr back =
        WordNumberMgr_parsed_string_to_word_number(words(), text.c_str(), nullptr);
    ASSERT_NE(back, nullptr) << text;
    EXPECT_TRUE(WordNumber_equal(w, back)) << text;
  }
}

TEST_F(WordNumberTest, Arithmetic)
{
  WordNumberMgr_ptr m = words();
  auto w = [&](uint64_t v, int width) { return WordNumberMgr_integer_to_word_number(m, v, width); };
  auto sw = [&](int64_t v, int width) {
    return WordNumberMgr_signed_integer_to_word_number(m, v, width);
  };
  // Results are read as unsigned bit patterns, so a negative result is compared with the pattern
  // of the expected value: -3 at width 8 reads as 253.
  auto val = [](WordNumber_ptr x) { return WordNumber_get_unsigned_value(x); };

  // Signed division rounds toward zero and the remainder takes the sign of the dividend: -7 / 2
  // gives -3 with remainder -1, and -3 * 2 - 1 = -7. For 7 / -2 the quotient is again -3, but the
  // remainder is 1.
  EXPECT_EQ(val(WordNumberMgr_signed_divide(m, sw(-7, 8), sw(2, 8))), val(sw(-3, 8)));
  EXPECT_EQ(val(WordNumberMgr_signed_mod(m, sw(-7, 8), sw(2, 8))), val(sw(-1, 8)));
  EXPECT_EQ(val(WordNumberMgr_signed_divide(m, sw(7, 8), sw(-2, 8))), val(sw(-3, 8)));
  EXPECT_EQ(val(WordNumberMgr_signed_mod(m, sw(7, 8), sw(-2, 8))), 1u);
  // The true quotient, 2 to the 63rd, does not fit a signed 64-bit integer, and C++ leaves that
  // division undefined. The expected result wraps back to the same bit pattern, with remainder 0.
  EXPECT_EQ(val(WordNumberMgr_signed_divide(m, sw(INT64_MIN, 64), sw(-1, 64))),
            1ull << 63);
  EXPECT_EQ(val(WordNumberMgr_signed_mod(m, sw(INT64_MIN, 64), sw(-1, 64))), 0u);
  EXPECT_EQ(val(WordNumberMgr_signed_divide(m, sw(-128, 8), sw(-1, 8))), 128u);
  // Results are reduced to the width: 260 - 256 = 4, and 3 - 5 + 256 = 254.
  EXPECT_EQ(val(WordNumberMgr_plus(m, w(250, 8), w(10, 8))), 4u);
  EXPECT_EQ(val(WordNumberMgr_minus(m, w(3, 8), w(5, 8))), 254u);
  EXPECT_EQ(val(WordNumberMgr_times(m, w(UINT64_MAX, 64), w(2, 64))), UINT64_MAX - 1);
  EXPECT_EQ(val(WordNumberMgr_unary_minus(m, w(1, 4))), 15u);
  EXPECT_EQ(val(WordNumberMgr_not(m, w(0, 64))), UINT64_MAX);
  // Implication is "not a, or b": the complement of 1100 is 0011, and joined with 1010 it gives
  // 1011. The complement must be cut to four bits, or higher ones would leak in.
  EXPECT_EQ(val(WordNumberMgr_implies(m, w(0b1100, 4), w(0b1010, 4))), 0b1011u);
  EXPECT_EQ(val(WordNumberMgr_xnor(m, w(0b1100, 4), w(0b1010, 4))), 0b1001u);

  WordNumber_ptr top = w(0x80, 8);
  // A signed right shift fills with the sign bit, so shifting by the whole width leaves all ones,
  // and by 3 turns 1000 0000 into 1111 0000.
  EXPECT_EQ(val(WordNumberMgr_signed_right_shift(m, top, 8)), 0xFFu);
  EXPECT_EQ(val(WordNumberMgr_signed_right_shift(m, top, 3)), 0xF0u);
  EXPECT_EQ(val(WordNumberMgr_left_shift(m, top, 8)), 0u);
  EXPECT_EQ(val(WordNumberMgr_unsigned_right_shift(m, top, 7)), 1u);
  // Rotating by the whole width gives the value back, where a shift would lose it.
  EXPECT_EQ(val(WordNumberMgr_left_rotate(m, top, 8)), 0x80u);
  EXPECT_EQ(val(WordNumberMgr_right_rotate(m, top, 8)), 0x80u);
  // The bit pushed out re-enters at the other end: 1000 0001 becomes 0000 0011 to the left and
  // 1100 0000 to the right.
  EXPECT_EQ(val(WordNumberMgr_left_rotate(m, w(0x81, 8), 1)), 0x03u);
  EXPECT_EQ(val(WordNumberMgr_right_rotate(m, w(0x81, 8), 1)), 0xC0u);

  // Width 64 and shifts by the whole width stay defined.
  WordNumber_ptr all = w(UINT64_MAX, 64);
  // In C++ a 64-bit shift by 64 is undefined, so this count cannot be passed to the plain operator
  // and still give the zero expected here.
  EXPECT_EQ(val(WordNumberMgr_left_shift(m, all, 64)), 0u);
  EXPECT_EQ(val(WordNumberMgr_unsigned_right_shift(m, all, 64)), 0u);
  EXPECT_EQ(val(WordNumberMgr_signed_right_shift(m, w(1ull << 63, 64), 64)), UINT64_MAX);
  EXPECT_EQ(val(WordNumberMgr_left_rotate(m, w(1, 64), 64)), 1u);
  EXPECT_EQ(val(WordNumberMgr_left_rotate(m, w(1ull << 63, 64), 1)), 1u);
  EXPECT_EQ(val(WordNumberMgr_max_unsigned_value(m, 64)), UINT64_MAX);
  EXPECT_EQ(val(WordNumberMgr_min_signed_value(m, 64)), 1ull << 63);
  EXPECT_EQ(val(WordNumberMgr_max_signed_value(m, 64)), (1ull << 63) - 1);
  EXPECT_EQ(WordNumber_get_signed_value(w(1ull << 63, 64)), INT64_MIN);

  WordNumber_ptr nib = w(0b1010, 4);
  // The last argument is the number of bits to add, not the final width: 4 + 4 = 8. The sign bit
  // of 1010 fills the new bits, while the unsigned form fills them with zeros.
  WordNumber_ptr sext = WordNumberMgr_signed_extend(m, nib, 4);
  EXPECT_EQ(val(sext), 0b11111010u);
  EXPECT_EQ(WordNumber_get_width(sext), 8);
  EXPECT_EQ(val(WordNumberMgr_unsigned_extend(m, nib, 4)), 0b00001010u);
  // Extending by nothing returns the same constant, not an equal one.
  EXPECT_EQ(WordNumberMgr_signed_extend(m, nib, 0), nib);
  // Both ends are included and bit 0 is the lowest: bits 4, 3 and 2 of 110110 are 1, 0, 1.
  EXPECT_EQ(val(WordNumberMgr_bit_select(m, w(0b110110, 6), 4, 2)), 0b101u);
  // The first operand becomes the high part, and the widths add up to 2 + 3 = 5.
  WordNumber_ptr cat = WordNumberMgr_concatenate(m, w(0b10, 2), w(0b011, 3));
  EXPECT_EQ(val(cat), 0b10011u);
  EXPECT_EQ(WordNumber_get_width(cat), 5);
  EXPECT_EQ(val(WordNumberMgr_concatenate(m, w(1, 1), w(0, 63))), 1ull << 63);
}

TEST_F(WordNumberTest, SignedAndUnsignedComparison)
{
  WordNumberMgr_ptr m = words();
  // At width 8 the pattern of -1 is 255, so the same pair orders one way as signed and the other
  // way as unsigned.
  WordNumber_ptr minus1 = WordNumberMgr_signed_integer_to_word_number(m, -1, 8);
  WordNumber_ptr one = WordNumberMgr_integer_to_word_number(m, 1, 8);
  EXPECT_TRUE(WordNumber_signed_less(minus1, one));
  EXPECT_TRUE(WordNumber_unsigned_greater(minus1, one));
  // The last argument selects signed comparison. The result is one of the two operands itself, so
  // pointers can be compared.
  EXPECT_EQ(WordNumber_max(minus1, one, true), one);
  EXPECT_EQ(WordNumber_max(minus1, one, false), minus1);
  EXPECT_EQ(WordNumber_min(minus1, one, true), minus1);
  EXPECT_EQ(WordNumber_get_signed_value(minus1), -1);
  EXPECT_TRUE(WordNumber_get_sign(minus1));
}

TEST_F(WordNumberTest, TextConversions)
{
  WordNumberMgr_ptr m = words();
  // Without a given width each digit counts, leading zeros too: five binary digits give width 5,
  // and two hexadecimal digits give 8.
  WordNumber_ptr w = WordNumberMgr_string_to_word_number(m, "00101", 2);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(WordNumber_get_width(w), 5);
  EXPECT_EQ(WordNumber_get_unsigned_value(w), 5u);
  EXPECT_EQ(WordNumber_get_width(WordNumberMgr_string_to_word_number(m, "F0", 16)), 8);
  EXPECT_EQ(WordNumberMgr_string_to_word_number(m, "12", 2), nullptr);
  // Seventeen hexadecimal digits would need 68 bits, above the limit of 64.
  EXPECT_EQ(WordNumberMgr_string_to_word_number(m, std::string(17, 'F').c_str(), 16), nullptr);
  EXPECT_EQ(WordNumber_get_unsigned_value(WordNumberMgr_sized_string_to_word_number(m, "255", 10, 8)),
            255u);
  // With a given width the value must fit it: 255 is the largest at width 8. Null text, trailing
  // characters, a sign and a value beyond 64 bits all give null as well.
  EXPECT_EQ(WordNumberMgr_sized_string_to_word_number(m, "256", 10, 8), nullptr);
  EXPECT_EQ(WordNumberMgr_sized_string_to_word_number(m, nullptr, 10, 8), nullptr);
  EXPECT_EQ(WordNumberMgr_sized_string_to_word_number(m, "12x", 10, 8), nullptr);
  EXPECT_EQ(WordNumberMgr_sized_string_to_word_number(m, "-1", 10, 8), nullptr);
  EXPECT_EQ(WordNumberMgr_sized_string_to_word_number(m, "99999999999999999999", 10, 64),
            nullptr);
}

TEST(WordNumberDeathTest, UnknownBaseIsUnreachable)
{
  // The environment is created inside the statement, so it exists in the child process that exits.
  // Base 7 is not one of the printable bases 2, 8, 10 and 16, and reaching it stops the program
  // with status 4.
  EXPECT_EXIT(
      {
        TamrixEnv_ptr env = TamrixEnv_create();
        WordNumberMgr_ptr m = WordNumberMgr_create(env);
        WordNumber_to_based_string(WordNumberMgr_integer_to_word_number(m, 1, 4), 7, false);
      },
      ::testing::ExitedWithCode(4), "reached invalid code");
}

}  // namespace
}  // namespace qorvy_test
