// The word-number manager: shares constants per (width, value) or per
// literal text, parses word literals and computes word arithmetic cut to the
// operand width.
#include "core/utils/WordNumberMgr.h"

#include "core/utils/WordNumber_private.h"
#include "core/utils/utils.h"

#include <cstdarg>
#include <cstring>
#include <string>

// Keeps two tables of constants: parsed literals are shared by their text, computed results by
// width and value. Each constant sits in exactly one table and lives until the manager is
// destroyed. Arithmetic works on 64-bit unsigned values, and most operations pass through cut,
// which masks the result to its width before word_number_make looks it up or creates it. Because a
// literal and a computed result of equal value are separate objects, pointer equality does not
// stand for value equality. The last parse message is kept in one static string shared by all
// managers.
static void word_number_mgr_finalize(Object_ptr object, void *dummy);

WordNumberMgr_ptr WordNumberMgr_create(TamrixEnv_ptr env)
{
  WordNumberMgr_ptr self = ALLOC(WordNumberMgr, 1);
  env_object_init(ENV_OBJECT(self), env);
  self->numbers = new_assoc();
  self->by_value = new std::map<std::pair<int, WordNumberValue>, WordNumber_ptr>();
  self->strings = UStringMgr_create();
  OBJECT(self)->finalize = word_number_mgr_finalize;
  return self;
}

// The actual teardown is in word_number_mgr_finalize, which WordNumberMgr_create installs as the
// object's finalize hook.
void WordNumberMgr_destroy(WordNumberMgr_ptr self)
{
  Object_destroy(OBJECT(self), nullptr);
}

static enum st_retval word_number_free(void *key, void *value, void *arg)
{
  (void)key;
  (void)arg;
  // Only the constant is released here. The key is a text obtained from self->strings and goes
  // with that string manager.
  FREE(value);
  return ST_CONTINUE;
}

static void word_number_mgr_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  WordNumberMgr_ptr self = (WordNumberMgr_ptr)object;
  // The constants and the table keyed by literal texts go before the string manager that supplied
  // those keys. No constant is freed twice, as none is in both tables. The record itself must go
  // last, since each step reads it.
  clear_assoc_and_free_entries(self->numbers, word_number_free);
  free_assoc(self->numbers);
  for (auto &entry : *self->by_value) FREE(entry.second);
  delete self->by_value;
  UStringMgr_destroy(self->strings);
  env_object_deinit(ENV_OBJECT(self));
  FREE(self);
}

int WordNumberMgr_max_width(void) { return WordNumber_max_width(); }

// The shared constant under the key, made when absent.
static WordNumber_ptr word_number_share(WordNumberMgr_ptr self, void *key,
                                        WordNumberValue value, int width,
                                        string_ptr text)
{
  // The key is the string object itself, so callers must first pass the text through
  // self->strings. On a hit the value and width arguments are ignored, which is sound because the
  // same literal text always parses to the same pair. Different spellings stay apart: 0ub4_1010
  // and 0uh4_a both hold 10 but are two constants.
  WordNumber_ptr res = WORD_NUMBER(find_assoc(self->numbers, key));
  if (res != nullptr) return res;
  res = ALLOC(WordNumber, 1);
  res->value = value;
  res->width = width;
  res->parsed_string = text;
  insert_assoc(self->numbers, key, res);
  return res;
}

static WordNumber_ptr word_number_make(WordNumberMgr_ptr self,
                                       WordNumberValue value, int width)
{
  // Indexing the map adds a null slot for a new pair, and the reference lets the new constant be
  // stored without a second lookup. Nothing is masked or checked here: callers must supply a width
  // from 1 to 64 and a value below 2^width, or the invariant of the record breaks.
  WordNumber_ptr &res = (*self->by_value)[{width, value}];
  if (res == nullptr) {
    res = ALLOC(WordNumber, 1);
    res->value = value;
    res->width = width;
    res->parsed_string = nullptr;
  }
  return res;
}

WordNumber_ptr WordNumberMgr_integer_to_word_number(WordNumberMgr_ptr self,
                                                    WordNumberValue value,
                                                    int width)
{
  // The value is not cut, so it must already fit the width.
  return word_number_make(self, value, width);
}

WordNumber_ptr WordNumberMgr_signed_integer_to_word_number(
    WordNumberMgr_ptr self, WordNumberSignedValue value, int width)
{
  // Converting to unsigned and masking gives the two's complement pattern: -3 at width 4 becomes
  // 13. A number outside the signed range silently wraps.
  return word_number_make(self, (WordNumberValue)value & word_number_mask(width),
                          width);
}

WordNumber_ptr WordNumberMgr_min_signed_value(WordNumberMgr_ptr self,
                                              int width)
{
  // Only the sign bit is set: at width 4 this is 8, read as -8. The matching maximum is one less,
  // 7; at width 1 the pair is 1 and 0.
  return word_number_make(self, (WordNumberValue)1 << (width - 1), width);
}

WordNumber_ptr WordNumberMgr_max_signed_value(WordNumberMgr_ptr self,
                                              int width)
{
  return word_number_make(self, ((WordNumberValue)1 << (width - 1)) - 1,
                          width);
}

WordNumber_ptr WordNumberMgr_max_unsigned_value(WordNumberMgr_ptr self,
                                                int width)
{
  return word_number_make(self, word_number_mask(width), width);
}

// Finds this manager's own equivalent of a constant that may come from another manager. A computed
// constant is matched by width and value. A literal has its text looked up again in this manager's
// strings, because the string object it carries may belong elsewhere and would not serve as a key
// here.
WordNumber_ptr WordNumberMgr_normalize_word_number(WordNumberMgr_ptr self,
                                                   WordNumber_ptr number)
{
  if (number == nullptr) return nullptr;
  if (number->parsed_string == nullptr) {
    return word_number_make(self, number->value, number->width);
  }
  string_ptr text = UStringMgr_find_string(
      self->strings, UStringMgr_get_string_text(number->parsed_string));
  return word_number_share(self, text, number->value, number->width, text);
}

/* Literals ---------------------------------------------------------------- */

// The message of the last failed parse; valid until the next call. It grows
// with the literal it quotes, so long literals get their message too.
static std::string parse_message;

static char *parse_error(const char *fmt, ...)
{
  va_list args;
  va_start(args, fmt);
  // Formatting consumes an argument list, and it is needed twice: the copy serves to measure the
  // message, the original to write it.
  va_list copy;
  va_copy(copy, args);
  const int len = vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  if (len < 0) error_buffer_writing_at(__FILE__, __LINE__, __func__);
  // The extra character makes room for the terminator that vsnprintf writes; the resize below
  // drops it from the string's length again.
  parse_message.assign((size_t)len + 1, '\0');
  vsnprintf(parse_message.data(), (size_t)len + 1, fmt, args);
  va_end(args);
  parse_message.resize((size_t)len);
  return parse_message.data();
}

static int digit_value(char c)
{
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Larger than every base in use, so the callers' single test against the base rejects both
  // non-digits and digits too big for the base.
  return 99;
}

// Reads a literal in the order prefix, optional sign letter, base letter, optional width,
// underscore, digits. A text that breaks this outline goes to error_unreachable_code, so callers
// must have recognised its shape beforehand. Problems with the width or the digits are reported
// through a null result and a message. The sign letter affects only the range check for decimals;
// it is kept nowhere but in the text.
WordNumber_ptr WordNumberMgr_parsed_string_to_word_number(
    WordNumberMgr_ptr self, const char *str, char **error_string)
{
  char *dummy;
  // Pointing at a local when the caller wants no message lets the code below store one without
  // testing for null each time.
  char **err = error_string != nullptr ? error_string : &dummy;
  *err = nullptr;

  const char *p = str;
  if (p == nullptr || *p != '0') error_unreachable_code();
  ++p;
  bool is_signed = false;
  if (*p == 's' || *p == 'u') {
    is_signed = (*p == 's');
    ++p;
  }
  int base;
  int bits_per_digit;
  switch (*p) {
  case 'b': case 'B': base = 2; bits_per_digit = 1; break;
  case 'o': case 'O': base = 8; bits_per_digit = 3; break;
  case 'd': case 'D': base = 10; bits_per_digit = 0; break;
  case 'h': case 'H': base = 16; bits_per_digit = 4; break;
  default: error_unreachable_code();
  }
  ++p;

  // Minus one marks a missing width and keeps it distinct from a written 0, which the range check
  // refuses.
  long width = -1;
  if (*p >= '0' && *p <= '9') {
    // Read the width by hand: only an overflow must be told apart.
    width = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
      width = width * 10 + (*p - '0');
      // Tested after each digit, so an endless run of digits is refused as soon as it passes the
      // limit. A width such as 100 gets through here and fails the range check further down.
      if (width > 0x7fffffffL) {
        *err = parse_error("overflow or underflow in the width specifier of "
                           "a Word constant");
        return nullptr;
      }
    }
  }
  if (*p != '_') error_unreachable_code();
  ++p;

  std::string digits;
  for (; *p != '\0'; ++p) {
    // Underscores only group digits, and dropping them keeps them out of the width count:
    // 0ub_1010_0001 has eight digits.
    if (*p != '_') digits += *p;
  }

  if (width < 0) {
    if (base == 10) {
      *err = parse_error("decimal Word constant without width specifier");
      return nullptr;
    }
    // Leading zeros count, so 0uh_0f has width 8. Decimal digits do not match a whole number of
    // bits, which is why that base needs a written width. With no digits at all the width becomes
    // 0 and is refused next.
    width = (long)digits.size() * bits_per_digit;
  }
  if (width < 1 || width > WordNumber_max_width()) {
    *err = parse_error("width of a Word constant is out of range 1..%i",
                       WordNumber_max_width());
    return nullptr;
  }

  // Digits as strtoull reads them in the base, but no sign, blank or "0x"
  // prefix is taken as part of the number.
  WordNumberValue value = 0;
  bool overflow = false;
  size_t i = 0;
  for (; i < digits.size(); ++i) {
    const int d = digit_value(digits[i]);
    if (d >= base) break;
    if (!overflow) {
      // Tests whether value * base + d would pass 2^64 - 1 without computing it. In base 10 with
      // value 1844674407370955161, a next digit of 5 gives exactly the maximum and is accepted,
      // while 6 is refused. After an overflow the loop goes on but leaves value alone.
      if (value > (~(WordNumberValue)0 - (WordNumberValue)d) / (WordNumberValue)base) {
        overflow = true;
      }
      else {
        value = value * (WordNumberValue)base + (WordNumberValue)d;
      }
    }
  }
  // Overflow is reported ahead of a wrong character later in the text. The empty case is a literal
  // with a width but no digits, such as 0ub8_.
  if (overflow || digits.empty()) {
    *err = parse_error("overflow or underflow in the value of a Word "
                       "constant");
    return nullptr;
  }
  // The loop stopped early at the first character that is no digit of the base: 0ub4_1020 reports
  // the 2.
  if (i < digits.size()) {
    *err = parse_error("erroneous character '%c' in a Word constant value",
                       digits[i]);
    return nullptr;
  }
  // For example 0ub3_1010 is refused, as 10 exceeds 7.
  if (width < 64 && value > word_number_mask((int)width)) {
    *err = parse_error("value of a Word constant %s is outside of its width",
                       str);
    return nullptr;
  }
  // The bound itself is allowed so that the most negative number can be written with its minus
  // outside the literal. At width 4, 0sd4_8 passes and holds the pattern of -8, while 0sd4_9 fails
  // although 9 fits four bits. Signed literals in other bases give the bit pattern directly, so
  // 0sb4_1111 is accepted and reads as -1.
  if (is_signed && base == 10 &&
      value > ((WordNumberValue)1 << (width - 1))) {
    *err = parse_error(
        "value of a decimal Signed Word constant %s is outside of its width",
        str);
    return nullptr;
  }

  // The full original spelling, underscores included, becomes both the key and the stored text.
  string_ptr text = UStringMgr_find_string(self->strings, str);
  return word_number_share(self, text, value, (int)width, text);
}

// Converts the whole text in the base; false when it is not one number or
// does not fit 64 bits.
static bool word_number_convert(const char *str, int base,
                                WordNumberValue *value, size_t *ndigits)
{
  // Stricter than the literal parser: an underscore, sign or blank makes the conversion fail. The
  // outputs are written only on success, so callers must not read them after false.
  if (str == nullptr || *str == '\0') return false;
  WordNumberValue v = 0;
  size_t i = 0;
  for (; str[i] != '\0'; ++i) {
    const int d = digit_value(str[i]);
    if (d >= base) return false;
    if (v > (~(WordNumberValue)0 - (WordNumberValue)d) / (WordNumberValue)base) {
      return false;
    }
    v = v * (WordNumberValue)base + (WordNumberValue)d;
  }
  *value = v;
  *ndigits = i;
  return true;
}

WordNumber_ptr WordNumberMgr_sized_string_to_word_number(
    WordNumberMgr_ptr self, const char *str, int base, int width)
{
  WordNumberValue value;
  size_t ndigits;
  // A width outside 1 to 64 gives null rather than a message, as do bad text and a value too large
  // for the width: "ff" in base 16 is accepted at width 8 and refused at 7.
  if (width < 1 || width > WordNumber_max_width()) return nullptr;
  if (!word_number_convert(str, base, &value, &ndigits)) return nullptr;
  // A constant never holds bits above its width.
  if (value > word_number_mask(width)) return nullptr;
  return word_number_make(self, value, width);
}

WordNumber_ptr WordNumberMgr_string_to_word_number(WordNumberMgr_ptr self,
                                                   const char *str, int base)
{
  int bits;
  switch (base) {
  case 2: bits = 1; break;
  case 8: bits = 3; break;
  case 16: bits = 4; break;
  default: error_unreachable_code();
  }
  WordNumberValue value;
  size_t ndigits;
  if (!word_number_convert(str, base, &value, &ndigits)) return nullptr;
  const size_t width = ndigits * (size_t)bits;
  // Conversion alone does not catch this case: seventeen hexadecimal zeros convert to 0 but would
  // need 68 bits. No check of value against width is needed, because each digit fits in its own
  // bits.
  if (width > (size_t)WordNumber_max_width()) return nullptr;
  return word_number_make(self, value, (int)width);
}

/* Arithmetic -------------------------------------------------------------- */

static WordNumber_ptr cut(WordNumberMgr_ptr self, WordNumberValue v, int w)
{
  // Unsigned arithmetic wraps modulo 2^64, and 2^w divides that, so masking afterwards gives the
  // correct result modulo 2^w. At width 4, 12 + 7 = 19 becomes 3, and 3 - 5 becomes 14.
  return word_number_make(self, v & word_number_mask(w), w);
}

WordNumber_ptr WordNumberMgr_plus(WordNumberMgr_ptr self, WordNumber_ptr a,
                                  WordNumber_ptr b)
{
  return cut(self, a->value + b->value, a->width);
}

WordNumber_ptr WordNumberMgr_minus(WordNumberMgr_ptr self, WordNumber_ptr a,
                                   WordNumber_ptr b)
{
  return cut(self, a->value - b->value, a->width);
}

WordNumber_ptr WordNumberMgr_times(WordNumberMgr_ptr self, WordNumber_ptr a,
                                   WordNumber_ptr b)
{
  return cut(self, a->value * b->value, a->width);
}

WordNumber_ptr WordNumberMgr_unary_minus(WordNumberMgr_ptr self,
                                         WordNumber_ptr a)
{
  // Two's complement negation; 0 and the most negative value map to themselves, as 8 does at width
  // 4.
  return cut(self, ~a->value + 1, a->width);
}

WordNumber_ptr WordNumberMgr_unsigned_divide(WordNumberMgr_ptr self,
                                             WordNumber_ptr a,
                                             WordNumber_ptr b)
{
  // A zero divisor gives quotient 0, and the remainder function then gives a, so a = b * q + r
  // still holds.
  return cut(self, b->value == 0 ? 0 : a->value / b->value, a->width);
}

WordNumber_ptr WordNumberMgr_unsigned_mod(WordNumberMgr_ptr self,
                                          WordNumber_ptr a, WordNumber_ptr b)
{
  return cut(self, b->value == 0 ? a->value : a->value % b->value, a->width);
}

// Quotient toward zero and remainder with the sign of a; the most negative
// 64-bit value divided by -1 gives itself and remainder 0.
static void signed_divmod(WordNumber_ptr a, WordNumber_ptr b,
                          WordNumberSignedValue *q, WordNumberSignedValue *r)
{
  const WordNumberSignedValue x = WordNumber_get_signed_value(a);
  const WordNumberSignedValue y = WordNumber_get_signed_value(b);
  if (y == 0) {
    *q = 0;
    *r = x;
  }
  else if (x == INT64_MIN && y == -1) {
    *q = INT64_MIN;
    *r = 0;
  }
  else {
    *q = x / y;
    *r = x % y;
  }
}

WordNumber_ptr WordNumberMgr_signed_divide(WordNumberMgr_ptr self,
                                           WordNumber_ptr a, WordNumber_ptr b)
{
  WordNumberSignedValue q, r;
  signed_divmod(a, b, &q, &r);
  // The conversion back to unsigned and the cut restore the bit pattern. At width 4, 9 divided by
  // 2 is -7 / 2 = -3, stored as 13, and the remainder -1 is stored as 15.
  return cut(self, (WordNumberValue)q, a->width);
}

WordNumber_ptr WordNumberMgr_signed_mod(WordNumberMgr_ptr self,
                                        WordNumber_ptr a, WordNumber_ptr b)
{
  WordNumberSignedValue q, r;
  signed_divmod(a, b, &q, &r);
  return cut(self, (WordNumberValue)r, a->width);
}

WordNumber_ptr WordNumberMgr_and(WordNumberMgr_ptr self, WordNumber_ptr a,
                                 WordNumber_ptr b)
{
  return cut(self, a->value & b->value, a->width);
}

WordNumber_ptr WordNumberMgr_or(WordNumberMgr_ptr self, WordNumber_ptr a,
                                WordNumber_ptr b)
{
  return cut(self, a->value | b->value, a->width);
}

WordNumber_ptr WordNumberMgr_xor(WordNumberMgr_ptr self, WordNumber_ptr a,
                                 WordNumber_ptr b)
{
  return cut(self, a->value ^ b->value, a->width);
}

WordNumber_ptr WordNumberMgr_not(WordNumberMgr_ptr self, WordNumber_ptr a)
{
  // Complementing also sets the bits above the width, so the cut is essential here, as it is for
  // xnor and implies.
  return cut(self, ~a->value, a->width);
}

WordNumber_ptr WordNumberMgr_xnor(WordNumberMgr_ptr self, WordNumber_ptr a,
                                  WordNumber_ptr b)
{
  return cut(self, ~(a->value ^ b->value), a->width);
}

WordNumber_ptr WordNumberMgr_iff(WordNumberMgr_ptr self, WordNumber_ptr a,
                                 WordNumber_ptr b)
{
  // Equivalence is bitwise and yields a word of the operand's width, not a single truth value.
  return WordNumberMgr_xnor(self, a, b);
}

WordNumber_ptr WordNumberMgr_implies(WordNumberMgr_ptr self, WordNumber_ptr a,
                                     WordNumber_ptr b)
{
  // Implication bit by bit: at width 4, 12 and 10 give 3 | 10 = 11.
  return cut(self, ~a->value | b->value, a->width);
}

// Shift amounts at or past the width (and past 63) give the fully shifted
// result instead of an undefined machine shift.
WordNumber_ptr WordNumberMgr_left_shift(WordNumberMgr_ptr self,
                                        WordNumber_ptr a, int n)
{
  if (n >= a->width || n >= 64) return cut(self, 0, a->width);
  // Zero and negative amounts leave the value unchanged. The result is still the computed
  // constant, so a literal operand loses its text here.
  if (n <= 0) return cut(self, a->value, a->width);
  return cut(self, a->value << n, a->width);
}

WordNumber_ptr WordNumberMgr_unsigned_right_shift(WordNumberMgr_ptr self,
                                                  WordNumber_ptr a, int n)
{
  if (n >= a->width || n >= 64) return cut(self, 0, a->width);
  if (n <= 0) return cut(self, a->value, a->width);
  return cut(self, a->value >> n, a->width);
}

WordNumber_ptr WordNumberMgr_signed_right_shift(WordNumberMgr_ptr self,
                                                WordNumber_ptr a, int n)
{
  const int w = a->width;
  // Shifting by w - 1 already fills the word with copies of the sign bit, so larger amounts change
  // nothing. The clamp also keeps the machine shift below 64.
  if (n >= w) n = w - 1;
  if (n <= 0) return cut(self, a->value, w);
  WordNumberValue v = a->value >> n;
  if (WordNumber_get_sign(a)) {
    // Sets the n vacated top bits for a negative word. At width 4, 12 (-4) shifted by 1 gives 6,
    // the fill adds 8, and the result 14 is -2.
    v |= word_number_mask(w) & ~(word_number_mask(w) >> n);
  }
  return cut(self, v, w);
}

WordNumber_ptr WordNumberMgr_left_rotate(WordNumberMgr_ptr self,
                                         WordNumber_ptr a, int n)
{
  const int w = a->width;
  // Brings any amount into 0 to w - 1; a negative one rotates the other way, so -1 at width 4
  // becomes 3.
  n = (n % w + w) % w;
  // Without this exit the shift by w - n would be a shift by the full width, undefined at 64.
  if (n == 0) return cut(self, a->value, w);
  // Bits pushed out at the top come back at the bottom, and cut removes the excess: at width 4, 9
  // by 1 gives 1 | 18 = 19, cut to 3.
  return cut(self, (a->value >> (w - n)) | (a->value << n), w);
}

WordNumber_ptr WordNumberMgr_right_rotate(WordNumberMgr_ptr self,
                                          WordNumber_ptr a, int n)
{
  const int w = a->width;
  n = (n % w + w) % w;
  if (n == 0) return cut(self, a->value, w);
  return cut(self, (a->value << (w - n)) | (a->value >> n), w);
}

WordNumber_ptr WordNumberMgr_unsigned_extend(WordNumberMgr_ptr self,
                                             WordNumber_ptr a, int k)
{
  // The added bits are already 0 because no value has bits above its width. The caller must keep
  // the new width within 1 to 64, as nothing checks it.
  return cut(self, a->value, a->width + k);
}

WordNumber_ptr WordNumberMgr_signed_extend(WordNumberMgr_ptr self,
                                           WordNumber_ptr a, int k)
{
  // Returns the operand itself, so a literal keeps its text.
  if (k == 0) return a;
  const int w = a->width + k;
  WordNumberValue v = a->value;
  // Sets exactly the added bits when the sign is set. From width 4 to 8, 13 gains 240 and becomes
  // 253; both read as -3.
  if (WordNumber_get_sign(a)) v |= word_number_mask(w) & ~word_number_mask(a->width);
  return cut(self, v, w);
}

WordNumber_ptr WordNumberMgr_bit_select(WordNumberMgr_ptr self,
                                        WordNumber_ptr a, int high, int low)
{
  // Both ends are included, with 0 <= low <= high expected. Selecting bits 5 to 2 of 182 gives 182
  // >> 2 = 45, cut to four bits: 13.
  const WordNumberValue v = low >= 64 ? 0 : a->value >> low;
  return cut(self, v, high - low + 1);
}

WordNumber_ptr WordNumberMgr_concatenate(WordNumberMgr_ptr self,
                                         WordNumber_ptr a, WordNumber_ptr b)
{
  // The first operand forms the upper part: 5 at width 3 with 2 at width 2 gives 20 | 2 = 22 at
  // width 5. The test avoids an undefined shift by 64; the two widths together must not exceed 64.
  const WordNumberValue high = b->width >= 64 ? 0 : a->value << b->width;
  return cut(self, high | b->value, a->width + b->width);
}
