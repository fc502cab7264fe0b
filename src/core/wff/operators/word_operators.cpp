// Bit-level word arithmetic: each result bit is a Boolean expression made
// with the simplifying constructors, so constant bits fold as they are
// built. Addition ripples carries; multiplication sums shifted partial
// products; division is the restoring shift-and-subtract method.
#include "core/wff/operators/word_operators.h"

#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/node/node.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/WordNumberMgr.h"
#include "core/utils/array.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprMgr_simplify.h"
#include "core/node/node_errors.h"

namespace {

// Turns operations on whole words into work on vectors of Boolean expressions. The usual path of a
// public function is to unpack its operands with bits or operands, compute on the vectors, and
// pack the result with make_word; unpacking and packing each reverse the order of the stored list.
// Subtraction, negation and the orderings rest on adder, and division rests on those, so a change
// to full_adder reaches all of them. No state is kept here between calls, and results are shared
// nodes found through the node manager. Malformed operands, such as unequal widths, end in
// error_unreachable_code_msg, not in a returned value.
typedef std::vector<node_ptr> Bits;  // index 0 is the least significant bit

// Gathers the managers one operation needs, so that the helpers take a single argument. It holds
// plain pointers and frees nothing, so a temporary such as Ctx(env) is enough for one call. Bits
// should be combined through its wrappers: an AND or OR node built directly would miss the folding
// of constants.
struct Ctx {
  NodeMgr_ptr nodes;
  ExprMgr_ptr exprs;
  ErrorMgr_ptr errors;
  WordNumberMgr_ptr words;
  TamrixEnv_ptr env;

  explicit Ctx(TamrixEnv_ptr e)
      : nodes((NodeMgr_ptr)TamrixEnv_get_value(e, ENV_NODE_MGR)),
        exprs(EXPR_MGR(TamrixEnv_get_value(e, ENV_EXPR_MANAGER))),
        errors(ERROR_MGR(TamrixEnv_get_value(e, ENV_ERROR_MANAGER))),
        words(WORD_NUMBER_MGR(TamrixEnv_get_value(e, ENV_WORD_NUMBER_MGR))),
        env(e)
  {
  }

  node_ptr t() const { return ExprMgr_true(exprs); }
  node_ptr f() const { return ExprMgr_false(exprs); }
  node_ptr and_(node_ptr a, node_ptr b) const { return ExprMgr_and(exprs, a, b); }
  node_ptr or_(node_ptr a, node_ptr b) const { return ExprMgr_or(exprs, a, b); }
  node_ptr xor_(node_ptr a, node_ptr b) const { return ExprMgr_xor(exprs, a, b); }
  node_ptr not_(node_ptr a) const { return ExprMgr_not(exprs, a); }
  node_ptr iff(node_ptr a, node_ptr b) const { return ExprMgr_iff(exprs, a, b); }
  node_ptr ite(node_ptr c, node_ptr a, node_ptr b) const
  {
    return ExprMgr_ite(exprs, c, a, b, nullptr);
  }
};

// Tests for the shape the list readers rely on, with the bit list in car and the width node in
// cdr. Null answers false, so callers can pass it on and end in not_a_word.
inline bool is_bit_word(node_ptr n)
{
  return n != nullptr && (node_get_type(n) == UNSIGNED_WORD || node_get_type(n) == SIGNED_WORD);
}

inline bool is_word_constant(node_ptr n)
{
  return n != nullptr &&
         (node_get_type(n) == NUMBER_UNSIGNED_WORD || node_get_type(n) == NUMBER_SIGNED_WORD);
}

// Must not return: bits and node_word_get_width end in this call with no return statement after
// it. A null operand is shown as type -1.
[[noreturn]] void not_a_word(node_ptr n)
{
  error_unreachable_code_msg("operand is not a word (node type %d)\n",
                             n == nullptr ? -1 : node_get_type(n));
}

// The list (1, 1, 0) of the word 6 is collected in that order and handed back as {0, 1, 1}.
Bits bits_of_list(node_ptr word)
{
  Bits res;
  for (node_ptr l = car(word); l != nullptr; l = cdr(l)) res.push_back(car(l));
  // The width is stored in its own node and could disagree with the list. Stopping here matters
  // because the code below takes the vector's size as the width.
  if ((int)res.size() != node_get_int(cdr(word)))
    error_unreachable_code_msg("word of width %d holds %d bits\n", node_get_int(cdr(word)),
                               (int)res.size());
  // The list runs from the most significant bit.
  return Bits(res.rbegin(), res.rend());
}

// Bits are asked for from index 0 upwards, so this vector needs no reversal, unlike one read from
// a list.
Bits bits_of_constant(const Ctx &c, WordNumber_ptr number)
{
  Bits res;
  int width = WordNumber_get_width(number);
  for (int i = 0; i < width; ++i) res.push_back(WordNumber_get_bit(number, i) ? c.t() : c.f());
  return res;
}

// The bits of a bit-level word or of a word constant.
Bits bits(const Ctx &c, node_ptr word)
{
  if (is_bit_word(word)) return bits_of_list(word);
  if (is_word_constant(word)) return bits_of_constant(c, WORD_NUMBER(car(word)));
  not_a_word(word);
}

// Both operands' bits, of the same width.
void operands(const Ctx &c, node_ptr a, node_ptr b, Bits &x, Bits &y)
{
  x = bits(c, a);
  y = bits(c, b);
  // Later loops take their bound from one operand and index both, so unequal widths must stop
  // here.
  if (x.size() != y.size())
    error_unreachable_code_msg("word operands of widths %d and %d\n", (int)x.size(),
                               (int)y.size());
}

node_ptr make_list(const Ctx &c, const Bits &b)
{
  node_ptr list = nullptr;
  // Prepending from index 0 leaves the most significant bit at the head: {0, 1, 1} becomes (1, 1,
  // 0). An empty vector gives the null list.
  for (node_ptr bit : b) list = NodeMgr_find_node(c.nodes, CONS, bit, list);
  return list;
}

// The width node is made from the vector's size, so it agrees with the list by construction and
// passes the check in bits_of_list.
node_ptr make_word(const Ctx &c, const Bits &b)
{
  return NodeMgr_find_node(c.nodes, UNSIGNED_WORD, make_list(c, b),
                           NodeMgr_find_node(c.nodes, NUMBER, NODE_FROM_INT((int)b.size()),
                                             nullptr));
}

Bits bnot(const Ctx &c, const Bits &a)
{
  Bits r;
  for (node_ptr bit : a) r.push_back(c.not_(bit));
  return r;
}

// A carry arises when both a and b are set, or when exactly one is set together with cin; x serves
// both the sum and the carry. cin is received by value, so cout may point at the variable that
// supplied it, as in adder, even though *cout is written before the last use of cin.
node_ptr full_adder(const Ctx &c, node_ptr a, node_ptr b, node_ptr cin, node_ptr *cout)
{
  node_ptr x = c.xor_(a, b);
  *cout = c.or_(c.and_(a, b), c.and_(x, cin));
  return c.xor_(x, cin);
}

// Ripples from index 0, each carry feeding the next position, so the nesting of the expressions
// grows with the width. The bound is a's size, so b must be as wide. cout may be null; at width 0
// the given carry comes out unchanged.
Bits adder(const Ctx &c, const Bits &a, const Bits &b, node_ptr carry, node_ptr *cout)
{
  Bits r;
  for (size_t i = 0; i < a.size(); ++i) r.push_back(full_adder(c, a[i], b[i], carry, &carry));
  if (cout != nullptr) *cout = carry;
  return r;
}

// Computes a + ~b + 1 and drops the carry. At width 4, 3 - 5 is 0011 + 1010 + 1 = 1110, which is
// 14 unsigned or -2 signed.
Bits bminus(const Ctx &c, const Bits &a, const Bits &b)
{
  return adder(c, a, bnot(c, b), c.t(), nullptr);
}

// Computes ~a + 0 + 1: at width 4, 0110 gives 1001 + 1 = 1010. The lowest signed value maps to
// itself, since 1000 gives 0111 + 1 = 1000.
Bits buminus(const Ctx &c, const Bits &a)
{
  return adder(c, bnot(c, a), Bits(a.size(), c.f()), c.t(), nullptr);
}

// Folds from the top bit down, which leaves bit 0 outermost. An empty word gives false, so words
// of width 0 are never reported as different.
node_ptr bdisjunction(const Ctx &c, const Bits &a)
{
  node_ptr r = c.f();
  for (size_t i = a.size(); i-- > 0;) r = c.or_(a[i], r);
  return r;
}

// An empty word gives true, so two words of width 0 compare equal.
node_ptr bconjunction(const Ctx &c, const Bits &a)
{
  node_ptr r = c.t();
  for (size_t i = a.size(); i-- > 0;) r = c.and_(a[i], r);
  return r;
}

// a <= b (or_equal) or a < b, unsigned: the carry out of ~a + b (+ 1).
node_ptr bunsigned_less(const Ctx &c, const Bits &a, const Bits &b, bool or_equal)
{
  node_ptr carry;
  // At width 4 with a = 3 and b = 5, ~a + b is 12 + 5 = 17, which carries out. With a = b = 5 it
  // is 10 + 5 = 15, which does not, and the extra 1 for or_equal makes 16, which does. The sum
  // itself is discarded.
  adder(c, bnot(c, a), b, or_equal ? c.t() : c.f(), &carry);
  return carry;
}

node_ptr bsigned_less(const Ctx &c, const Bits &a, const Bits &b, bool or_equal)
{
  // A word of width 0 has no sign bit for back() to read; two such words are equal, so the answer
  // is or_equal itself.
  if (a.empty()) return or_equal ? c.t() : c.f();
  node_ptr sa = a.back(), sb = b.back();
  node_ptr u = bunsigned_less(c, a, b, or_equal);
  // With equal signs, two's complement values keep their unsigned order; with different signs, a
  // is smaller exactly when it is the negative one. So 1111 < 0001 holds through the second arm,
  // although 15 < 1 is false unsigned.
  return c.or_(c.and_(c.iff(sa, sb), u), c.and_(sa, c.not_(sb)));
}

node_ptr division_failure(const Ctx &c)
{
  // The line is taken from the node the error manager currently holds, or is 0 when it holds none.
  node_ptr at = ErrorMgr_get_the_node(c.errors);
  return ErrorMgr_failure_make(c.errors, "Division by zero", FAILURE_DIV_BY_ZERO,
                               at != nullptr ? node_get_lineno(at) : 0);
}

// Every bit guarded by the divisor being non-zero; the failure otherwise.
void guard_division(const Ctx &c, const Bits &divisor, Bits &q, Bits &r)
{
  // One test and one failure node serve every bit of both results. For a constant divisor the test
  // folds to a constant.
  node_ptr nz = bdisjunction(c, divisor);
  node_ptr fail = division_failure(c);
  for (node_ptr &bit : q) bit = c.ite(nz, bit, fail);
  for (node_ptr &bit : r) bit = c.ite(nz, bit, fail);
}

// Restoring division without the zero guard. The running remainder never
// needs more than the width: after the step for dividend bit i it is below
// 2^(w - i), so the shift loses no bit.
void unsigned_division(const Ctx &c, const Bits &a, const Bits &d, Bits &q, Bits &r)
{
  size_t w = a.size();
  r.assign(w, c.f());
  q.assign(w, c.f());
  // Takes the dividend from its top bit. For 7 / 2 at width 3 the remainder goes to 1, too small,
  // so the bit is 0; then to 3, so the bit is 1 and 1 is left; then to 3 again, with the same
  // outcome. The quotient is 011 and the remainder 1.
  for (size_t i = w; i-- > 0;) {
    // Shifts from the top down so that each element is read before it is overwritten; going
    // upwards would spread r[0] over the whole vector.
    for (size_t k = w - 1; k >= 1; --k) r[k] = r[k - 1];
    if (w > 0) r[0] = a[i];
    node_ptr ge = bunsigned_less(c, d, r, true);
    // The difference is built whatever ge is, because ge is in general an expression and not a
    // known value: the choice has to be made bit by bit with ite, not by a branch. It must be
    // complete before r is changed below.
    Bits diff = bminus(c, r, d);
    q[i] = ge;
    for (size_t k = 0; k < w; ++k) r[k] = c.ite(ge, diff[k], r[k]);
  }
}

// Both vectors must already be built, as the sign may be an expression that is not decided until
// later.
Bits select_sign(const Ctx &c, node_ptr sign, const Bits &neg, const Bits &pos)
{
  Bits r;
  for (size_t k = 0; k < pos.size(); ++k) r.push_back(c.ite(sign, neg[k], pos[k]));
  return r;
}

// Signed division by absolute values: the quotient is truncated towards
// zero and the remainder has the dividend's sign. The zero guard comes last,
// so that a zero divisor fails every bit whatever the signs are (negating a
// failure bit would give a meaningless expression instead).
void signed_division(const Ctx &c, const Bits &a, const Bits &b, Bits &q, Bits &r)
{
  // Reading the signs with back() needs at least one bit.
  if (a.empty()) {
    q.clear();
    r.clear();
    return;
  }
  node_ptr sa = a.back(), sb = b.back();
  // At width 4, -7 / 2 divides 7 by 2, giving 3 and 1, and restoring the signs gives -3 and -1.
  // The absolute value of -8 is 1000, which the unsigned division reads as 8, so -8 / -1 wraps
  // around to 1000, that is -8.
  Bits abs_a = select_sign(c, sa, buminus(c, a), a);
  Bits abs_b = select_sign(c, sb, buminus(c, b), b);
  Bits uq, ur;
  unsigned_division(c, abs_a, abs_b, uq, ur);
  r = select_sign(c, sa, buminus(c, ur), ur);
  q = select_sign(c, c.xor_(sa, sb), buminus(c, uq), uq);
  // Testing b instead of abs_b is enough, since one is zero exactly when the other is, and b is
  // the simpler expression.
  guard_division(c, b, q, r);
}

int range_bound(node_ptr n)
{
  if (n == nullptr || node_get_type(n) != NUMBER)
    error_unreachable_code_msg("bound of a bit selection is not a number\n");
  return node_get_int(n);
}

// For a unary operator y is null: NOT ignores it, and the default branch stores it as the second
// child.
node_ptr apply_bits(const Ctx &c, int op, node_ptr x, node_ptr y)
{
  switch (op) {
    case NOT: return c.not_(x);
    case IMPLIES: return ExprMgr_implies(c.exprs, x, y);
    case IFF: return c.iff(x, y);
    case OR: return c.or_(x, y);
    case XOR: return c.xor_(x, y);
    case XNOR: return ExprMgr_xnor(c.exprs, x, y);
    case AND: return c.and_(x, y);
    default: return NodeMgr_find_node(c.nodes, op, x, y);
  }
}

}  // namespace

// ---- Construction and conversion ------------------------------------------

node_ptr node_word_create(node_ptr bit, size_t width, TamrixEnv_ptr env)
{
  return make_word(Ctx(env), Bits(width, bit));
}

node_ptr node_word_create_from_list(node_ptr bits, size_t width, TamrixEnv_ptr env)
{
  Ctx c(env);
  // The list is stored as given, without being counted. It must run from the most significant bit
  // and hold width entries; a mismatch shows only when bits_of_list reads the word.
  return NodeMgr_find_node(c.nodes, UNSIGNED_WORD, bits,
                           NodeMgr_find_node(c.nodes, NUMBER, NODE_FROM_INT((int)width), nullptr));
}

node_ptr node_word_create_from_array(array_t *arr, TamrixEnv_ptr env)
{
  Bits b;
  for (int i = 0; i < array_size(arr); ++i) b.push_back(array_fetch(node_ptr, arr, i));
  return make_word(Ctx(env), b);
}

node_ptr node_word_create_from_wordnumber(WordNumber_ptr number, TamrixEnv_ptr env)
{
  Ctx c(env);
  return make_word(c, bits_of_constant(c, number));
}

node_ptr node_word_create_from_integer(uint64_t value, size_t width, TamrixEnv_ptr env)
{
  Ctx c(env);
  // Bits above the width would make a constant that equals no other.
  WordNumberValue mask = width >= 64 ? ~WordNumberValue{0} : (WordNumberValue{1} << width) - 1;
  // At width 4 the value 19 is masked with 15 and becomes 3. Widths from 64 up use the all-ones
  // mask because shifting a 64-bit one by 64 is undefined in C++.
  return node_word_create_from_wordnumber(
      WordNumberMgr_integer_to_word_number(c.words, value & mask, (int)width), env);
}

array_t *node_word_to_array(node_ptr word)
{
  // Word constants are refused here, unlike in the functions that read their operand through bits.
  if (!is_bit_word(word)) not_a_word(word);
  Bits b = bits_of_list(word);
  array_t *arr = array_do_alloc(sizeof(node_ptr), (int)b.size());
  for (size_t i = 0; i < b.size(); ++i) array_insert(node_ptr, arr, (int)i, b[i]);
  return arr;
}

size_t node_word_get_width(node_ptr word)
{
  if (is_bit_word(word)) return (size_t)node_get_int(cdr(word));
  if (is_word_constant(word)) return (size_t)WordNumber_get_width(WORD_NUMBER(car(word)));
  not_a_word(word);
}

node_ptr node_word_cast_bool(node_ptr word, TamrixEnv_ptr env)
{
  Bits b = bits(Ctx(env), word);
  if (b.size() != 1) error_unreachable_code_msg("bool of a word of width %d\n", (int)b.size());
  return b[0];
}

node_ptr node_word_extend(node_ptr word, node_ptr times, bool is_signed, TamrixEnv_ptr env)
{
  Ctx c(env);
  Bits b = bits(c, word);
  int n = range_bound(times);
  if (n < 0) error_unreachable_code_msg("negative word extension %d\n", n);
  // The fill goes in at the end of the vector, the most significant side: signed 10 extended by 2
  // becomes 1110. A signed word of width 0 has no sign bit and is filled with false.
  node_ptr fill = is_signed && !b.empty() ? b.back() : c.f();
  b.insert(b.end(), (size_t)n, fill);
  return make_word(c, b);
}

node_ptr node_word_selection(node_ptr word, node_ptr range, TamrixEnv_ptr env)
{
  Ctx c(env);
  int high = range_bound(car(range)), low = range_bound(cdr(range));
  int width = (int)node_word_get_width(word);
  // Both bounds are inclusive and the high one comes first: [2 : 1] of 1010 selects 01.
  if (low < 0 || high < low || high >= width)
    error_unreachable_code_msg("bit selection [%d : %d] of a word of width %d\n", high, low,
                               width);
  // A constant stays in its packed form, so the result is a constant node here and a bit-level
  // word below; callers must accept both shapes.
  if (is_word_constant(word)) {
    WordNumber_ptr sel = WordNumberMgr_bit_select(c.words, WORD_NUMBER(car(word)), high, low);
    return NodeMgr_find_node(c.nodes, NUMBER_UNSIGNED_WORD, (node_ptr)sel, nullptr);
  }
  Bits b = bits(c, word);
  return make_word(c, Bits(b.begin() + low, b.begin() + high + 1));
}

node_ptr node_word_concat(node_ptr a, node_ptr b, TamrixEnv_ptr env)
{
  Ctx c(env);
  // Index 0 is the least significant bit, so a's bits are appended after b's: 10 with 011 gives
  // 10011. The widths may differ, which is why operands is not used.
  Bits low = bits(c, b), high = bits(c, a);
  low.insert(low.end(), high.begin(), high.end());
  return make_word(c, low);
}

// ---- Bitwise operations -----------------------------------------------------

node_ptr node_word_apply_unary(node_ptr word, int op, TamrixEnv_ptr env)
{
  Ctx c(env);
  Bits b = bits(c, word);
  for (node_ptr &bit : b) bit = apply_bits(c, op, bit, nullptr);
  return make_word(c, b);
}

node_ptr node_word_apply_binary(node_ptr a, node_ptr b, int op, TamrixEnv_ptr env)
{
  Ctx c(env);
  Bits x, y;
  operands(c, a, b, x, y);
  // x doubles as the result, which works because position i depends on nothing but the two bits at
  // i.
  for (size_t i = 0; i < x.size(); ++i) x[i] = apply_bits(c, op, x[i], y[i]);
  return make_word(c, x);
}

node_ptr node_word_apply_attime(node_ptr word, int time, TamrixEnv_ptr env)
{
  Ctx c(env);
  Bits b = bits(c, word);
  for (node_ptr &bit : b) bit = ExprMgr_attime(c.exprs, bit, time, nullptr);
  return make_word(c, b);
}

node_ptr node_word_not(node_ptr word, TamrixEnv_ptr env)
{
  return node_word_apply_unary(word, NOT, env);
}
node_ptr node_word_and(node_ptr a, node_ptr b, TamrixEnv_ptr env)
{
  return node_word_apply_binary(a, b, AND, env);
}
node_ptr node_word_or(node_ptr a, node_ptr b, TamrixEnv_ptr env)
{
  return node_word_apply_binary(a, b, OR, env);
}
node_ptr node_word_xor(node_ptr a, node_ptr b, TamrixEnv_ptr env)
{
  return node_word_apply_binary(a, b, XOR, env);
}
node_ptr node_word_xnor(node_ptr a, node_ptr b, TamrixEnv_ptr env)
{
  return node_word_apply_binary(a, b, XNOR, env);
}
node_ptr node_word_implies(node_ptr a, node_ptr b, TamrixEnv_ptr env)
{
  return node_word_apply_binary(a, b, IMPLIES, env);
}
node_ptr node_word_iff(node_ptr a, node_ptr b, TamrixEnv_ptr env)
{
  return node_word_apply_binary(a, b, IFF, env);
}

// ---- Predicates -------------------------------------------------------------

node_ptr node_word_make_conjuction(node_ptr word, TamrixEnv_ptr env)
{
  Ctx c(env);
  return bconjunction(c, bits(c, word));
}

node_ptr node_word_make_disjunction(node_ptr word, TamrixEnv_ptr env)
{
  Ctx c(env);
  return bdisjunction(c, bits(c, word));
}

node_ptr node_word_equal(node_ptr a, node_ptr b, TamrixEnv_ptr env)
{
  return node_word_make_conjuction(node_word_iff(a, b, env), env);
}

node_ptr node_word_notequal(node_ptr a, node_ptr b, TamrixEnv_ptr env)
{
  // Any differing bit is enough: 0110 and 0100 have the XOR 0010, whose disjunction is true.
  return node_word_make_disjunction(node_word_xor(a, b, env), env);
}

namespace {

// Serves all eight orderings. The greater forms swap the operands, as a > b is b < a, and or_equal
// keeps its meaning under the swap.
node_ptr ordering(node_ptr a, node_ptr b, TamrixEnv_ptr env, bool is_signed, bool or_equal)
{
  Ctx c(env);
  Bits x, y;
  operands(c, a, b, x, y);
  return is_signed ? bsigned_less(c, x, y, or_equal) : bunsigned_less(c, x, y, or_equal);
}

}  // namespace

node_ptr node_word_unsigned_less(node_ptr a, node_ptr b, TamrixEnv_ptr env)
{
  return ordering(a, b, env, false, false);
}
node_ptr node_word_unsigned_less_equal(node_ptr a, node_ptr b, TamrixEnv_ptr env)
{
  return ordering(a, b, env, false, true);
}
node_ptr node_word_unsigned_greater(node_ptr a, node_ptr b, TamrixEnv_ptr env)
{
  return ordering(b, a, env, false, false);
}
node_ptr node_word_unsigned_greater_equal(node_ptr a, node_ptr b, TamrixEnv_ptr env)
{
  return ordering(b, a, env, false, true);
}
node_ptr node_word_signed_less(node_ptr a, node_ptr b, TamrixEnv_ptr env)
{
  return ordering(a, b, env, true, false);
}
node_ptr node_word_signed_less_equal(node_ptr a, node_ptr b, TamrixEnv_ptr env)
{
  return ordering(a, b, env, true, true);
}
node_ptr node_word_signed_greater(node_ptr a, node_ptr b, TamrixEnv_ptr env)
{
  return ordering(b, a, env, true, false);
}
node_ptr node_word_signed_greater_equal(node_ptr a, node_ptr b, TamrixEnv_ptr env)
{
  return ordering(b, a, env, true, true);
}

// ---- Arithmetic -------------------------------------------------------------

node_ptr node_word_full_adder(node_ptr a, node_ptr b, node_ptr carry_in, node_ptr *carry_out,
                              TamrixEnv_ptr env)
{
  // Works on single bits, not on words. carry_out is written unconditionally and so must not be
  // null, unlike in node_word_adder.
  return full_adder(Ctx(env), a, b, carry_in, carry_out);
}

node_ptr node_word_adder(node_ptr a, node_ptr b, node_ptr carry_in, node_ptr *carry_out,
                         TamrixEnv_ptr env)
{
  Ctx c(env);
  Bits x, y;
  operands(c, a, b, x, y);
  node_ptr carry;
  Bits sum = adder(c, x, y, carry_in, &carry);
  if (carry_out != nullptr) *carry_out = carry;
  return make_word(c, sum);
}

node_ptr node_word_plus(node_ptr a, node_ptr b, TamrixEnv_ptr env)
{
  Ctx c(env);
  // The null carry_out discards the overflow: at width 4, 15 + 1 gives 0.
  return node_word_adder(a, b, c.f(), nullptr, env);
}

node_ptr node_word_minus(node_ptr a, node_ptr b, TamrixEnv_ptr env)
{
  Ctx c(env);
  Bits x, y;
  operands(c, a, b, x, y);
  return make_word(c, bminus(c, x, y));
}

node_ptr node_word_uminus(node_ptr a, TamrixEnv_ptr env)
{
  Ctx c(env);
  return make_word(c, buminus(c, bits(c, a)));
}

node_ptr node_word_times(node_ptr a, node_ptr b, TamrixEnv_ptr env)
{
  Ctx c(env);
  Bits x, y;
  operands(c, a, b, x, y);
  size_t w = x.size();
  Bits r(w);
  // Row 0 has nothing to be added to, so its partial product is the starting value.
  for (size_t i = 0; i < w; ++i) r[i] = c.and_(x[0], y[i]);
  // Row j adds a[j] * b shifted by j; carries out of the top bit are dropped.
  for (size_t j = 1; j < w; ++j) {
    // Each row starts a fresh carry. At width 2, 3 * 3 starts as 11; row 1 adds 1 to the top bit,
    // which becomes 0 and loses its carry, leaving 01, which is 9 modulo 4.
    node_ptr carry = c.f();
    for (size_t l = 0; l + j < w; ++l)
      r[j + l] = full_adder(c, r[j + l], c.and_(x[j], y[l]), carry, &carry);
  }
  return make_word(c, r);
}

namespace {

// Quotient and remainder come out of the same steps, so both are built and one is dropped.
node_ptr division(node_ptr a, node_ptr b, TamrixEnv_ptr env, bool is_signed, bool quotient)
{
  Ctx c(env);
  Bits x, y, q, r;
  operands(c, a, b, x, y);
  if (is_signed) {
    signed_division(c, x, y, q, r);
  }
  else {
    unsigned_division(c, x, y, q, r);
    guard_division(c, y, q, r);
  }
  return make_word(c, quotient ? q : r);
}

}  // namespace

node_ptr node_word_unsigned_divide(node_ptr a, node_ptr b, TamrixEnv_ptr env)
{
  return division(a, b, env, false, true);
}
node_ptr node_word_unsigned_mod(node_ptr a, node_ptr b, TamrixEnv_ptr env)
{
  return division(a, b, env, false, false);
}
node_ptr node_word_signed_divide(node_ptr a, node_ptr b, TamrixEnv_ptr env)
{
  return division(a, b, env, true, true);
}
// The divisor's sign has no influence on the result: 7 mod -2 is 1, while -7 mod 2 is -1.
node_ptr node_word_signed_mod(node_ptr a, node_ptr b, TamrixEnv_ptr env)
{
  return division(a, b, env, true, false);
}
