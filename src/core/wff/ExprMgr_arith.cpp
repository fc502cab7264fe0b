// Arithmetic, word and cast constructors of the expression manager. Each
// rule is a constant-time test on the operands; only the table-aware word
// rules ask the type checker.
#include "core/wff/ExprMgr_arith.h"

#include <cstdint>

#include "core/utils/TamrixEnv.h"
#include "core/wff/operators/word_operators.h"
#include "core/node/node.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/WordNumber.h"
#include "core/utils/WordNumberMgr.h"
#include "core/utils/object.h"
#include "core/wff/wffSymbols.h"

namespace {

// Short-lived bundle of the managers a constructor needs. The functions here build one on the
// stack per call, so it owns nothing and must not outlive self.
struct Ctx {
  ExprMgr_ptr self;
  NodeMgr_ptr nodes;
  ErrorMgr_ptr errors;
  WordNumberMgr_ptr words;

  // Fetches the error and word-number managers from the environment on each construction; both
  // must already be registered there under their keys.
  explicit Ctx(ExprMgr_ptr s) : self(s), nodes(ExprMgr_get_node_manager(s))
  {
    TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(s));
    errors = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
    words = WORD_NUMBER_MGR(TamrixEnv_get_value(env, ENV_WORD_NUMBER_MGR));
  }
  TamrixEnv_ptr env() const { return EnvObject_get_environment(ENV_OBJECT(self)); }
  node_ptr find(int type, node_ptr l, node_ptr r = nullptr) const
  {
    // Lookup goes through the node manager's sharing table, so equal type and children give the
    // same node and results can be compared by pointer.
    return NodeMgr_find_node(nodes, type, l, r);
  }
  // The cast to 32 bits is unchecked: a caller must know that v fits, by calling fits32 first or
  // by going through fold.
  node_ptr number(int64_t v) const { return ExprMgr_number(self, static_cast<int32_t>(v)); }
  // The exact value when a NUMBER holds it, else the operation unfolded: a
  // wrapped constant would disagree with the same arithmetic over
  // variables (exact for the solver's integers; refused by the finite
  // encodings, whose leaf operations check the range).
  node_ptr fold(int64_t v, int type, node_ptr l, node_ptr r = nullptr) const
  {
    // For example 2147483647 + 1 gives 2147483648, which does not fit, so the result is a PLUS
    // node over the two original operands instead of a negative number.
    return fits32(v) ? number(v) : find(type, l, r);
  }
  static bool fits32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }
  // A word constant keeps its WordNumber pointer in the left child, cast to a node; wn reads it
  // back from there. Code that walks children must not treat that child as a real node.
  node_ptr word(int type, WordNumber_ptr v) const { return find(type, (node_ptr)v); }
};

// The null test makes these predicates usable on optional operands; a null is simply not a
// constant.
inline bool is_num(node_ptr n) { return n != nullptr && node_get_type(n) == NUMBER; }
inline bool is_num(node_ptr n, int v) { return is_num(n) && node_get_int(n) == v; }
inline bool is_word(node_ptr n)
{
  return n != nullptr &&
         (node_get_type(n) == NUMBER_UNSIGNED_WORD || node_get_type(n) == NUMBER_SIGNED_WORD);
}
inline bool is_uword(node_ptr n) { return n != nullptr && node_get_type(n) == NUMBER_UNSIGNED_WORD; }
inline bool is_sword(node_ptr n) { return n != nullptr && node_get_type(n) == NUMBER_SIGNED_WORD; }
// Requires a word constant: on another node type the left child is an ordinary node and the cast
// would misread it. Call is_word, is_uword or is_sword first.
inline WordNumber_ptr wn(node_ptr n) { return WORD_NUMBER(car(n)); }
inline int width(node_ptr n) { return WordNumber_get_width(wn(n)); }
inline bool is_zero_word(node_ptr n) { return is_word(n) && WordNumber_is_zero(wn(n)); }
// Two word constants that can fold together: the same kind and width (the
// word-number arithmetic would cut a wider second operand silently).
inline bool same_words(node_ptr a, node_ptr b)
{
  return is_word(a) && is_word(b) && node_get_type(a) == node_get_type(b) &&
         width(a) == width(b);
}

// A constant expression reduced to its NUMBER or word constant, null when
// it is not constant; names and defines are evaluated by the flattener's
// constant evaluation (which needs the table).
node_ptr resolve_number(const Ctx &c, SymbTable_ptr table, node_ptr n)
{
  (void)c;
  if (n == nullptr) return nullptr;
  if (is_num(n) || is_word(n)) return n;
  // Without a table just literal constants count, so callers must be ready for null here even when
  // the expression is a define with a constant value.
  if (table == nullptr) return nullptr;
  return Wff_resolve_number(table, n, nullptr);
}

SymbType_ptr type_of(SymbTable_ptr table, node_ptr expr)
{
  return Wff_expression_type(table, expr, nullptr);
}

// Truncating quotient and remainder in 64 bits, so that the least integer
// divided by -1 does not trap (its quotient is then left unfolded).
void divide32(int32_t a, int32_t b, int64_t &q, int64_t &r)
{
  // Division truncates toward zero: -7 by 2 gives q = -3, and r = -7 - 2 * -3 = -1, so the
  // remainder takes the sign of a. The caller must have ruled out b = 0.
  q = (int64_t)a / (int64_t)b;
  r = (int64_t)a - (int64_t)b * q;
}

}  // namespace

// ---- Arithmetic ---------------------------------------------------------------

node_ptr ExprMgr_plus(ExprMgr_ptr self, node_ptr a, node_ptr b)
{
  Ctx c(self);
  // The sum is formed in 64 bits, where two 32-bit operands cannot overflow; fold then decides
  // whether it can be a NUMBER.
  if (is_num(a) && is_num(b)) return c.fold((int64_t)node_get_int(a) + node_get_int(b), PLUS, a, b);
  if (same_words(a, b)) return c.word(node_get_type(a), WordNumberMgr_plus(c.words, wn(a), wn(b)));
  // Neutral-element rules come after constant folding, so at this point at least one operand is
  // not a constant or the two constants do not match in kind or width.
  if (is_num(a, 0) || is_zero_word(a)) return b;
  if (is_num(b, 0) || is_zero_word(b)) return a;
  return c.find(PLUS, a, b);
}

// Folds like plus, but zero is neutral on the right side alone; zero on the left turns the
// expression into a negation of b.
node_ptr ExprMgr_minus(ExprMgr_ptr self, node_ptr a, node_ptr b)
{
  Ctx c(self);
  if (is_num(a) && is_num(b)) return c.fold((int64_t)node_get_int(a) - node_get_int(b), MINUS, a, b);
  if (same_words(a, b)) return c.word(node_get_type(a), WordNumberMgr_minus(c.words, wn(a), wn(b)));
  // Delegating lets the negation fold in turn if b is a constant.
  if (is_num(a, 0) || is_zero_word(a)) return ExprMgr_unary_minus(self, b);
  if (is_num(b, 0) || is_zero_word(b)) return a;
  return c.find(MINUS, a, b);
}

node_ptr ExprMgr_times(ExprMgr_ptr self, node_ptr a, node_ptr b)
{
  Ctx c(self);
  // The largest product, -2147483648 squared, is 2^62, so the 64-bit multiplication cannot
  // overflow.
  if (is_num(a) && is_num(b)) return c.fold((int64_t)node_get_int(a) * node_get_int(b), TIMES, a, b);
  if (same_words(a, b)) return c.word(node_get_type(a), WordNumberMgr_times(c.words, wn(a), wn(b)));
  if (is_num(a, 0) || is_num(b, 0)) return c.number(0);
  // The zero operand itself is returned rather than the integer 0, so the result keeps the word's
  // kind and width.
  if (is_zero_word(a)) return a;
  if (is_zero_word(b)) return b;
  if (is_num(b, 1)) return a;
  if (is_num(a, 1)) return b;
  return c.find(TIMES, a, b);
}

// Constants are divided with truncation, and a constant zero divisor is reported at once. With a
// non-constant operand only division by the integer 1 is simplified.
node_ptr ExprMgr_divide(ExprMgr_ptr self, node_ptr a, node_ptr b)
{
  Ctx c(self);
  if (is_num(a) && is_num(b)) {
    // The zero test has to precede divide32, which divides by b unconditionally.
    if (node_get_int(b) == 0) ErrorMgr_error_div_by_zero(c.errors, b);
    int64_t q, r;
    divide32(node_get_int(a), node_get_int(b), q, r);
    // The one quotient that does not fit is -2147483648 / -1 = 2147483648; fold keeps it as a
    // DIVIDE node.
    return c.fold(q, DIVIDE, a, b);
  }
  if (same_words(a, b)) {
    if (WordNumber_is_zero(wn(b))) ErrorMgr_error_div_by_zero(c.errors, b);
    // The same bits give different quotients when read as signed or unsigned, so the node type
    // picks the operation; same_words has made sure that both operands share it.
    return c.word(node_get_type(a), is_uword(a) ? WordNumberMgr_unsigned_divide(c.words, wn(a), wn(b))
                                                : WordNumberMgr_signed_divide(c.words, wn(a), wn(b)));
  }
  if (is_num(b, 1)) return a;
  // 0 / b is not folded for a non-constant b: b may be zero, and folding
  // would hide that division by zero. A constant b was folded above.
  return c.find(DIVIDE, a, b);
}

// Mirrors ExprMgr_divide, using the remainder from the same truncating division, so q * b + r = a
// holds between the two folded results.
node_ptr ExprMgr_mod(ExprMgr_ptr self, node_ptr a, node_ptr b)
{
  Ctx c(self);
  if (is_num(a) && is_num(b)) {
    if (node_get_int(b) == 0) ErrorMgr_error_div_by_zero(c.errors, b);
    int64_t q, r;
    divide32(node_get_int(a), node_get_int(b), q, r);
    return c.fold(r, MOD, a, b);
  }
  if (same_words(a, b)) {
    if (WordNumber_is_zero(wn(b))) ErrorMgr_error_div_by_zero(c.errors, b);
    return c.word(node_get_type(a), is_uword(a) ? WordNumberMgr_unsigned_mod(c.words, wn(a), wn(b))
                                                : WordNumberMgr_signed_mod(c.words, wn(a), wn(b)));
  }
  return c.find(MOD, a, b);
}

node_ptr ExprMgr_unary_minus(ExprMgr_ptr self, node_ptr a)
{
  Ctx c(self);
  // Widening before the negation matters: -2147483648 has no 32-bit negation, and the 64-bit
  // result makes fold keep a UMINUS node.
  if (is_num(a)) return c.fold(-(int64_t)node_get_int(a), UMINUS, a);
  if (is_word(a)) return c.word(node_get_type(a), WordNumberMgr_unary_minus(c.words, wn(a)));
  return c.find(UMINUS, a, nullptr);
}

// ---- Shifts and rotations -------------------------------------------------------

namespace {

// The enumerators index the types table in shift, so both must keep the same order.
enum class Shift { LEFT, RIGHT, LROT, RROT };

// Common body of the four shift and rotate constructors. It folds when the word and the amount are
// both constants, returns the word for amount 0, and otherwise builds the operator node.
node_ptr shift(ExprMgr_ptr self, node_ptr w, node_ptr n, Shift kind)
{
  static const int types[] = {LSHIFT, RSHIFT, LROTATE, RROTATE};
  Ctx c(self);
  int type = types[static_cast<int>(kind)];
  if (!is_word(w) || !(is_num(n) || is_word(n))) return c.find(type, w, n);
  // The amount as a signed 64-bit value; an unsigned amount beyond that
  // range is certainly larger than any width.
  bool huge = false;
  int64_t k;
  if (is_num(n)) {
    k = node_get_int(n);
  }
  else if (is_uword(n)) {
    WordNumberValue u = WordNumber_get_unsigned_value(wn(n));
    // The comparison is made in the unsigned type, before the conversion to int64_t, because a
    // larger value could come out negative and be mistaken for a negative amount.
    huge = u > (WordNumberValue)INT64_MAX;
    k = huge ? INT64_MAX : (int64_t)u;
  }
  else {
    k = WordNumber_get_signed_value(wn(n));
  }
  if (k == 0 && !huge) return w;
  // A negative constant amount is not folded and not reported here; the operator node is kept with
  // its operands.
  if (k < 0) return c.find(type, w, n);
  // An amount equal to the width is accepted: on an 8-bit word 8 is folded and 9 is reported.
  if (huge || k > width(w)) {
    bool rotation = kind == Shift::LROT || kind == Shift::RROT;
    ErrorMgr_error_wrong_word_operand(c.errors,
                                      rotation ? "Right operand of rotate is out of range"
                                               : "Right operand of shift is out of range",
                                      n);
  }
  // Narrowing is exact only because the tests above have limited k to between 1 and the word's
  // width.
  int amount = (int)k;
  WordNumber_ptr v = wn(w), res;
  switch (kind) {
    case Shift::LEFT: res = WordNumberMgr_left_shift(c.words, v, amount); break;
    case Shift::RIGHT:
      // A right shift depends on the sign, so a signed word takes the signed operation; left
      // shifts and rotations use one operation for both kinds.
      res = is_uword(w) ? WordNumberMgr_unsigned_right_shift(c.words, v, amount)
                        : WordNumberMgr_signed_right_shift(c.words, v, amount);
      break;
    case Shift::LROT: res = WordNumberMgr_left_rotate(c.words, v, amount); break;
    default: res = WordNumberMgr_right_rotate(c.words, v, amount); break;
  }
  return c.word(node_get_type(w), res);
}

}  // namespace

node_ptr ExprMgr_word_left_shift(ExprMgr_ptr self, node_ptr word, node_ptr amount)
{
  return shift(self, word, amount, Shift::LEFT);
}
node_ptr ExprMgr_word_right_shift(ExprMgr_ptr self, node_ptr word, node_ptr amount)
{
  return shift(self, word, amount, Shift::RIGHT);
}
node_ptr ExprMgr_word_left_rotate(ExprMgr_ptr self, node_ptr word, node_ptr amount)
{
  return shift(self, word, amount, Shift::LROT);
}
node_ptr ExprMgr_word_right_rotate(ExprMgr_ptr self, node_ptr word, node_ptr amount)
{
  return shift(self, word, amount, Shift::RROT);
}

// ---- Concatenation, selection, extension, resizing -------------------------------

node_ptr ExprMgr_word_concatenate(ExprMgr_ptr self, node_ptr a, node_ptr b)
{
  Ctx c(self);
  // The result is an unsigned word whatever the kinds of a and b. A total width beyond the maximum
  // cannot be stored as a constant, so the node is built instead.
  if (is_word(a) && is_word(b) && width(a) + width(b) <= WordNumberMgr_max_width())
    return c.word(NUMBER_UNSIGNED_WORD, WordNumberMgr_concatenate(c.words, wn(a), wn(b)));
  return c.find(CONCATENATION, a, b);
}

node_ptr ExprMgr_word_bit_select(ExprMgr_ptr self, node_ptr word, node_ptr range)
{
  Ctx c(self);
  // The range is a pair with the high bound on the left and the low bound on the right; both must
  // already be literal numbers for a direct selection.
  if (range != nullptr && is_num(car(range)) && is_num(cdr(range)) && word != nullptr) {
    int high = node_get_int(car(range)), low = node_get_int(cdr(range));
    // -1 stands for a width that cannot be read off the node itself, which skips the selection
    // below.
    int w = -1;
    if (is_word(word))
      w = width(word);
    else if ((node_get_type(word) == UNSIGNED_WORD || node_get_type(word) == SIGNED_WORD) &&
             node_word_get_width(word) > 0)
      w = (int)node_word_get_width(word);
    // Bounds outside the word are left to the type checker to report.
    if (w > 0 && 0 <= low && low <= high && high < w) return node_word_selection(word, range, c.env());
  }
  return c.find(BIT_SELECTION, word, range);
}

// Uses types to simplify a selection from an unsigned word: a selection of the whole word
// disappears, and zero extensions are peeled off from the outside in. Without a table, or with
// bounds that are not constant, it falls back to ExprMgr_word_bit_select. The range must not be
// null.
node_ptr ExprMgr_simplify_word_bit_select(ExprMgr_ptr self, SymbTable_ptr table, node_ptr word,
                                          node_ptr range)
{
  if (table == nullptr) return ExprMgr_word_bit_select(self, word, range);
  Ctx c(self);
  node_ptr h = resolve_number(c, table, car(range));
  node_ptr l = resolve_number(c, table, cdr(range));
  if (!is_num(h) || !is_num(l)) return ExprMgr_word_bit_select(self, word, range);
  int high = node_get_int(h), low = node_get_int(l);
  for (;;) {
    SymbType_ptr t = type_of(table, word);
    // Peeling relies on the extension adding zero bits, and a whole-word result can stand for the
    // selection only if it is unsigned; a signed word therefore ends the loop.
    if (!Wff_type_is(t, WFF_TYPE_UNSIGNED_WORD)) break;
    int W = Wff_word_width(t);
    // For example bits 7:0 of an 8-bit word are the word itself.
    if (low == 0 && W == high + 1) return word;
    if (node_get_type(word) != EXTEND) break;
    node_ptr x = car(word);
    SymbType_ptr tx = type_of(table, x);
    if (!Wff_type_is(tx, WFF_TYPE_WORD)) break;
    int V = Wff_word_width(tx);
    // The selection lies wholly in the added bits, so it is a zero constant. With an 8-bit x and
    // bits 11:8 the result is a 4-bit zero.
    if (low >= V) {
      if (high - low + 1 > WordNumberMgr_max_width()) break;
      return c.word(NUMBER_UNSIGNED_WORD,
                    WordNumberMgr_integer_to_word_number(c.words, 0, high - low + 1));
    }
    // The selection straddles the boundary: it becomes the part inside x, extended by the rest.
    // With an 8-bit x, bits 11:4 become bits 7:4 of x, 4 bits wide, extended by 11 - 8 + 1 = 4 to
    // the 8 bits asked for.
    if (high >= V) {
      node_ptr inner = ExprMgr_simplify_word_bit_select(
          self, table, x, c.find(COLON, c.number(V - 1), c.number(low)));
      return ExprMgr_simplify_word_extend(self, table, inner, c.number(high - V + 1));
    }
    // The selection lies wholly inside x, so the extension is irrelevant and the same bounds are
    // tried on x, which may be an extension too.
    word = x;
  }
  return ExprMgr_word_bit_select(self, word, range);
}

node_ptr ExprMgr_word_extend(ExprMgr_ptr self, node_ptr word, node_ptr amount, SymbTable_ptr table)
{
  Ctx c(self);
  node_ptr n = resolve_number(c, table, amount);
  // An amount that does not resolve to a constant stays as written, so the EXTEND node below still
  // has its operand.
  if (n == nullptr) n = amount;
  if (is_word(word) && is_num(n)) {
    int k = node_get_int(n);
    if (k == 0) return word;
    // An extension past the widest word is left for the type checker.
    if (k > 0 && width(word) + (int64_t)k <= WordNumberMgr_max_width())
      return c.word(node_get_type(word), is_uword(word)
                                             ? WordNumberMgr_unsigned_extend(c.words, wn(word), k)
                                             : WordNumberMgr_signed_extend(c.words, wn(word), k));
  }
  return c.find(EXTEND, word, n);
}

node_ptr ExprMgr_simplify_word_extend(ExprMgr_ptr self, SymbTable_ptr table, node_ptr word,
                                      node_ptr amount)
{
  return ExprMgr_word_extend(self, word, amount, table);
}

// Resizes a constant word to a constant size by rewriting it as an extension or as selections,
// which then fold. For any other operands a WRESIZE node is built, with the size resolved where
// possible.
node_ptr ExprMgr_simplify_word_resize(ExprMgr_ptr self, SymbTable_ptr table, node_ptr word,
                                      node_ptr size)
{
  Ctx c(self);
  node_ptr s = resolve_number(c, table, size);
  if (s == nullptr) s = size;
  if (!is_num(s) || !is_word(word)) return c.find(WRESIZE, word, s);
  int n = node_get_int(s), W = width(word);
  if (n == W) return word;
  // Growing keeps the value: the extension fills according to the word's own kind, so 4 bits to 8
  // is an extension by 4.
  if (n > W) return ExprMgr_simplify_word_extend(self, table, word, c.number(n - W));
  if (n < 1) return c.find(WRESIZE, word, s);
  auto select = [&](int high, int low) {
    return ExprMgr_word_bit_select(self, word, c.find(COLON, c.number(high), c.number(low)));
  };
  // Shrinking an unsigned word keeps the low n bits.
  if (is_uword(word)) return select(n - 1, 0);
  // Shrinking a signed word keeps the sign bit and the low n - 1 bits. The 4-bit 1101 (-3) resized
  // to 3 gives sign 1 and bits 1:0 = 01, so 101, again -3.
  node_ptr sign = select(W - 1, W - 1);
  // One bit left: only the sign bit stays (there are no low bits to keep).
  if (n == 1) return ExprMgr_unsigned_word_to_signed(self, sign);
  // Selection and concatenation both yield unsigned words, so the result is cast back to signed;
  // the sign goes first because the left operand supplies the high bits.
  return ExprMgr_unsigned_word_to_signed(self,
                                         ExprMgr_word_concatenate(self, sign, select(n - 2, 0)));
}

// Turns a value and a size into a word constant, unsigned for UWCONST and signed otherwise. If
// either operand cannot be resolved, the node is built from the original operands; resolved
// operands that break a limit are reported.
node_ptr ExprMgr_word_constant(ExprMgr_ptr self, SymbTable_ptr table, int type, node_ptr value,
                               node_ptr size)
{
  Ctx c(self);
  if (table == nullptr) return c.find(type, value, size);
  node_ptr v = resolve_number(c, table, value);
  node_ptr s = resolve_number(c, table, size);
  if (v == nullptr || s == nullptr) return c.find(type, value, size);

  int64_t w;
  if (is_num(s)) {
    w = node_get_int(s);
  }
  else if (is_uword(s)) {
    WordNumberValue u = WordNumber_get_unsigned_value(wn(s));
    // Tested before the conversion to int64_t, for the same reason as the amount in shift.
    if (u > (WordNumberValue)INT32_MAX)
      ErrorMgr_rpterr(c.errors, "size specifier of swconst/uwconst operator is not representable as int");
    w = (int64_t)u;
  }
  else {
    w = WordNumber_get_signed_value(wn(s));
    if (w > INT32_MAX || w < INT32_MIN)
      ErrorMgr_rpterr(c.errors, "size specifier of swconst/uwconst operator is not representable as int");
  }
  int max = WordNumberMgr_max_width();
  // This range test also protects the shifts below, since w is at least 1 and w - 1 cannot be
  // negative.
  if (w < 1 || w > max) ErrorMgr_rpterr(c.errors, "size specifier is out of range [0, %i]", max);
  if (!is_num(v))
    ErrorMgr_rpterr(c.errors, "value specifier of swconst/uwconst operator is not an integer constant");

  int64_t x = node_get_int(v);
  // Limits in 64 bits from a width of at most 64: 2^w is never computed for
  // w = 64 (a 32-bit value is below it anyway).
  bool fits;
  if (x >= 0) {
    // A signed constant has one bit fewer for its magnitude. At width 4, uwconst accepts up to 15
    // and swconst up to 7.
    int bits = type == UWCONST ? (int)w : (int)w - 1;
    fits = bits >= 63 || x < (int64_t{1} << bits);
  }
  else {
    // Negative values have the same lower limit for both operators: at width 4 that is -8, so
    // uwconst of -1 is accepted and stored through the signed conversion.
    fits = w - 1 >= 63 || x >= -(int64_t{1} << (w - 1));
  }
  if (!fits)
    ErrorMgr_rpterr(c.errors,
                    "value specifier of swconst/uwconst operator is not representable with provided width");
  WordNumber_ptr number = x < 0 ? WordNumberMgr_signed_integer_to_word_number(c.words, x, (int)w)
                                : WordNumberMgr_integer_to_word_number(c.words, (WordNumberValue)x, (int)w);
  return c.word(type == UWCONST ? NUMBER_UNSIGNED_WORD : NUMBER_SIGNED_WORD, number);
}

node_ptr ExprMgr_wsizeof(ExprMgr_ptr self, node_ptr word, node_ptr ignored)
{
  (void)ignored;
  Ctx c(self);
  if (is_word(word)) return c.number(width(word));
  return c.find(WSIZEOF, word, nullptr);
}

// ---- Casts ------------------------------------------------------------------------

node_ptr ExprMgr_bool_to_word1(ExprMgr_ptr self, node_ptr a)
{
  Ctx c(self);
  if (a != nullptr && (node_get_type(a) == TRUE || node_get_type(a) == FALSE))
    return c.word(NUMBER_UNSIGNED_WORD,
                  WordNumberMgr_integer_to_word_number(c.words, node_get_type(a) == TRUE ? 1 : 0, 1));
  return c.find(CAST_WORD1, a, nullptr);
}

node_ptr ExprMgr_word1_to_bool(ExprMgr_ptr self, node_ptr a)
{
  Ctx c(self);
  // Any nonzero word constant counts as true; the width is not checked here.
  if (is_word(a)) return WordNumber_is_zero(wn(a)) ? ExprMgr_false(self) : ExprMgr_true(self);
  return c.find(CAST_BOOL, a, nullptr);
}

node_ptr ExprMgr_unsigned_word_to_signed(ExprMgr_ptr self, node_ptr a)
{
  Ctx c(self);
  // The cast reuses the same WordNumber and changes just the node type, so the bits and width stay
  // and only their reading differs.
  if (is_uword(a)) return c.word(NUMBER_SIGNED_WORD, wn(a));
  return c.find(CAST_SIGNED, a, nullptr);
}

node_ptr ExprMgr_signed_word_to_unsigned(ExprMgr_ptr self, node_ptr a)
{
  Ctx c(self);
  if (is_sword(a)) return c.word(NUMBER_UNSIGNED_WORD, wn(a));
  return c.find(CAST_UNSIGNED, a, nullptr);
}

node_ptr ExprMgr_cast_toint(ExprMgr_ptr self, node_ptr a, node_ptr ignored)
{
  (void)ignored;
  Ctx c(self);
  if (is_num(a)) return a;
  return c.find(CAST_TOINT, a, nullptr);
}

node_ptr ExprMgr_cast_to_unsigned_word(ExprMgr_ptr self, node_ptr width, node_ptr a)
{
  // The children are stored in the reverse of the parameter order: the operand on the left, the
  // width on the right.
  return Ctx(self).find(CAST_TO_UNSIGNED_WORD, a, width);
}

node_ptr ExprMgr_simplify_floor(ExprMgr_ptr self, SymbTable_ptr table, node_ptr a)
{
  Ctx c(self);
  // The floor of an integer expression is the expression itself, but knowing that takes the type
  // checker, hence the table.
  if (table != nullptr && Wff_type_is(type_of(table, a), WFF_TYPE_INTEGER)) return a;
  return c.find(FLOOR, a, nullptr);
}

node_ptr ExprMgr_function(ExprMgr_ptr self, node_ptr name, node_ptr args)
{
  return Ctx(self).find(NFUNCTION, name, args);
}

// ---- Queries and steps on constants -------------------------------------------------

bool ExprMgr_is_ge_to_number(ExprMgr_ptr self, node_ptr constant, node_ptr number)
{
  Ctx c(self);
  // The second argument is read without a type test, so it must be a NUMBER; the first must be a
  // NUMBER or a word constant.
  int n = node_get_int(number);
  if (is_num(constant)) return node_get_int(constant) >= n;
  // The number's bits in the word's width (two's complement when negative).
  WordNumber_ptr other = WordNumberMgr_signed_integer_to_word_number(c.words, n, width(constant));
  // The constant's kind decides the comparison. At width 4 the number -1 has the bits 1111: the
  // unsigned word 3 is compared with 15 and is less, while the signed word 3 is compared with -1
  // and is greater.
  return is_uword(constant) ? WordNumber_unsigned_greater_or_equal(wn(constant), other)
                            : WordNumber_signed_greater_or_equal(wn(constant), other);
}

bool ExprMgr_is_equal_to_zero(ExprMgr_ptr self, node_ptr constant)
{
  (void)self;
  if (is_num(constant)) return node_get_int(constant) == 0;
  return WordNumber_is_zero(wn(constant));
}

namespace {

// Adds or subtracts one for ExprMgr_plus_one and ExprMgr_minus_one. The operand must be a NUMBER
// or a word constant, and the result is again a constant of the same kind.
node_ptr step(ExprMgr_ptr self, node_ptr constant, bool up)
{
  Ctx c(self);
  if (is_num(constant)) {
    const int64_t v = (int64_t)node_get_int(constant) + (up ? 1 : -1);
    // Callers expect a constant, so unlike fold an overflow is reported instead of being left as
    // an expression; the node built here serves to show the operation in the message.
    if (!Ctx::fits32(v))
      ErrorMgr_error_integer_out_of_range(c.errors, c.find(up ? PLUS : MINUS, constant, c.number(1)));
    return c.number(v);
  }
  // The one is made in the constant's own width, as the word arithmetic needs operands of equal
  // width.
  WordNumber_ptr one = WordNumberMgr_integer_to_word_number(c.words, 1, width(constant));
  return c.word(node_get_type(constant), up ? WordNumberMgr_plus(c.words, wn(constant), one)
                                            : WordNumberMgr_minus(c.words, wn(constant), one));
}

}  // namespace

node_ptr ExprMgr_plus_one(ExprMgr_ptr self, node_ptr constant) { return step(self, constant, true); }
node_ptr ExprMgr_minus_one(ExprMgr_ptr self, node_ptr constant) { return step(self, constant, false); }

node_ptr ExprMgr_plus_number(ExprMgr_ptr self, node_ptr constant, node_ptr number)
{
  Ctx c(self);
  if (is_num(constant)) {
    const int64_t v = (int64_t)node_get_int(constant) + node_get_int(number);
    if (!Ctx::fits32(v)) ErrorMgr_error_integer_out_of_range(c.errors, c.find(PLUS, constant, number));
    return c.number(v);
  }
  WordNumber_ptr n =
      WordNumberMgr_signed_integer_to_word_number(c.words, node_get_int(number), width(constant));
  // The number now has the constant's kind and width, so same_words holds and ExprMgr_plus folds
  // to a word constant.
  return ExprMgr_plus(self, constant, c.word(node_get_type(constant), n));
}
