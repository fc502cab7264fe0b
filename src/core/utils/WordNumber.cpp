// Word constants: reading, comparing and printing the immutable constants
// the word-number manager shares.
#include "core/utils/WordNumber.h"

#include "core/utils/TamrixEnv.h"
#include "core/utils/WordNumber_private.h"
#include "core/utils/utils.h"

#include <cinttypes>
#include <string>

// Gives signed and unsigned views of one stored bit pattern. A constant carries only its value,
// width and optional literal text; signedness comes from the function called, with the top bit at
// the width deciding the sign. WordNumber_init places a manager in the environment, and
// WordNumber_quit ends the life of every constant that manager made. Functions taking constants do
// not check them for null and never change them. The text builder reuses one static buffer, which
// the printing function also goes through.
void WordNumber_init(TamrixEnv_ptr env)
{
  TamrixEnv_set_value(env, ENV_WORD_NUMBER_MGR, WordNumberMgr_create(env));
}

void WordNumber_quit(TamrixEnv_ptr env)
{
  // The entry leaves the environment before the manager is destroyed, so the environment does not
  // keep a pointer to freed memory. An environment without a manager is accepted.
  WordNumberMgr_ptr mgr =
      WORD_NUMBER_MGR(TamrixEnv_remove_value(env, ENV_WORD_NUMBER_MGR));
  if (mgr != nullptr) WordNumberMgr_destroy(mgr);
}

int WordNumber_max_width(void)
{
  static const int max_width = (int)(sizeof(WordNumberValue) * 8);
  return max_width;
}

WordNumberValue WordNumber_get_unsigned_value(WordNumber_ptr self)
{
  return self->value;
}

WordNumberSignedValue WordNumber_get_signed_value(WordNumber_ptr self)
{
  if (!WordNumber_get_sign(self)) return (WordNumberSignedValue)self->value;
  // Two's complement: value - 2^width, computed without overflow.
  const WordNumberValue magnitude =
      (~self->value + 1) & word_number_mask(self->width);
  // Only width 64 can reach this magnitude. Positive 2^63 does not fit the signed type, so
  // negating it below would overflow. Narrower words take the last line: 13 at width 4 has
  // magnitude 3 and gives -3.
  if (magnitude == ((WordNumberValue)1 << 63)) return INT64_MIN;
  return -(WordNumberSignedValue)magnitude;
}

int WordNumber_get_width(WordNumber_ptr self) { return self->width; }

bool WordNumber_get_bit(WordNumber_ptr self, int n)
{
  // The range test must come before the shift, because shifting a 64-bit value by 64 or more is
  // undefined. Positions from the width up to 63 read as 0, since no value has bits there.
  return n >= 0 && n < 64 && ((self->value >> n) & 1) != 0;
}

bool WordNumber_get_sign(WordNumber_ptr self)
{
  return WordNumber_get_bit(self, self->width - 1);
}

bool WordNumber_is_zero(WordNumber_ptr self) { return self->value == 0; }

const char *WordNumber_get_parsed_string(WordNumber_ptr self)
{
  return self->parsed_string == nullptr
             ? nullptr
             : UStringMgr_get_string_text(self->parsed_string);
}

bool WordNumber_equal(WordNumber_ptr a, WordNumber_ptr b)
{
  // Widths are not compared: 3 at width 4 equals 3 at width 8.
  return a->value == b->value;
}

bool WordNumber_not_equal(WordNumber_ptr a, WordNumber_ptr b)
{
  return a->value != b->value;
}

bool WordNumber_unsigned_less(WordNumber_ptr a, WordNumber_ptr b)
{
  return a->value < b->value;
}

bool WordNumber_unsigned_less_or_equal(WordNumber_ptr a, WordNumber_ptr b)
{
  return a->value <= b->value;
}

bool WordNumber_unsigned_greater(WordNumber_ptr a, WordNumber_ptr b)
{
  return a->value > b->value;
}

bool WordNumber_unsigned_greater_or_equal(WordNumber_ptr a, WordNumber_ptr b)
{
  return a->value >= b->value;
}

// -1, 0 or 1: the sign bits (at the width of a) decide when they differ.
static int word_number_signed_compare(WordNumber_ptr a, WordNumber_ptr b)
{
  const int top = a->width - 1;
  const bool sa = ((a->value >> top) & 1) != 0;
  const bool sb = top < 64 && ((b->value >> top) & 1) != 0;
  if (sa != sb) return sa ? -1 : 1;
  // With equal signs, two's complement patterns of one width sort like unsigned numbers. At width
  // 4, 13 (-3) is below 15 (-1).
  return a->value < b->value ? -1 : (a->value > b->value ? 1 : 0);
}

bool WordNumber_signed_less(WordNumber_ptr a, WordNumber_ptr b)
{
  return word_number_signed_compare(a, b) < 0;
}

bool WordNumber_signed_less_or_equal(WordNumber_ptr a, WordNumber_ptr b)
{
  return word_number_signed_compare(a, b) <= 0;
}

bool WordNumber_signed_greater(WordNumber_ptr a, WordNumber_ptr b)
{
  return word_number_signed_compare(a, b) > 0;
}

bool WordNumber_signed_greater_or_equal(WordNumber_ptr a, WordNumber_ptr b)
{
  return word_number_signed_compare(a, b) >= 0;
}

WordNumber_ptr WordNumber_max(WordNumber_ptr a, WordNumber_ptr b,
                              bool is_signed)
{
  const bool less =
      is_signed ? WordNumber_signed_less(a, b) : WordNumber_unsigned_less(a, b);
  // On a tie max returns a, while min returns b. The choice can show, since equal values may be
  // distinct constants with different literal texts.
  return less ? b : a;
}

WordNumber_ptr WordNumber_min(WordNumber_ptr a, WordNumber_ptr b,
                              bool is_signed)
{
  const bool less =
      is_signed ? WordNumber_signed_less(a, b) : WordNumber_unsigned_less(a, b);
  return less ? a : b;
}

const char *WordNumber_to_based_string(WordNumber_ptr self, int base,
                                       bool is_signed)
{
  // Static so that the returned pointer outlives the call; a caller needing two texts at once must
  // copy the first.
  static std::string text;
  const char *letter = is_signed ? "s" : "u";
  const int w = self->width;
  const WordNumberValue v = self->value;
  char head[96];
  int c;

  switch (base) {
  case 2:
    c = snprintf(head, sizeof(head), "0%sb%i_", letter, w);
    SNPRINTF_CHECK(c, sizeof(head));
    text = head;
    // Digits are appended to the string, not to head, and leading zeros are kept: 5 at width 4
    // gives 0ub4_0101.
    for (int i = w - 1; i >= 0; --i) text += ((v >> i) & 1) ? '1' : '0';
    break;
  case 8:
    c = snprintf(head, sizeof(head), "0%so%d_%" PRIo64, letter, w, v);
    SNPRINTF_CHECK(c, sizeof(head));
    text = head;
    break;
  case 10:
    // The minus goes before the whole literal, so 13 at width 4 prints as -0sd4_3. The other bases
    // print the raw bit pattern even when is_signed is set.
    if (is_signed && ((v >> (w - 1)) & 1)) {
      const WordNumberValue magnitude = (~v + 1) & word_number_mask(w);
      c = snprintf(head, sizeof(head), "-0sd%d_%" PRIu64, w, magnitude);
    }
    else {
      c = snprintf(head, sizeof(head), "0%sd%d_%" PRIu64, letter, w, v);
    }
    SNPRINTF_CHECK(c, sizeof(head));
    text = head;
    break;
  case 16:
    c = snprintf(head, sizeof(head), "0%sh%d_%" PRIX64, letter, w, v);
    SNPRINTF_CHECK(c, sizeof(head));
    text = head;
    break;
  default:
    error_unreachable_code_msg("Unsupported base %d\n", base);
  }
  return text.c_str();
}

int WordNumber_based_print(FILE *output_stream, WordNumber_ptr self, int base,
                           bool is_signed)
{
  const char *text = WordNumber_to_based_string(self, base, is_signed);
  if (text == nullptr) return -1;
  return fprintf(output_stream, "%s", text);
}
