// Leaf operations: arithmetic, relational, set and Boolean operators on
// constant expressions. A FAILURE operand always propagates unchanged.
#include "core/wff/operators/operators.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/node/node.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/WordNumber.h"
#include "core/utils/ustring.h"
#include "core/wff/ExprMgr.h"
#include "core/node/node_errors.h"

namespace {

struct Managers {
  NodeMgr_ptr nodes;
  ErrorMgr_ptr errors;
  ExprMgr_ptr exprs;
};

Managers managers(TamrixEnv_ptr env)
{
  return {(NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR),
          ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)),
          EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER))};
}

inline bool is_number(node_ptr n) { return n != nullptr && node_get_type(n) == NUMBER; }
inline bool is_truth(node_ptr n)
{
  return n != nullptr && (node_get_type(n) == TRUE || node_get_type(n) == FALSE);
}

// The exact result of op on the operands; one a 32-bit integer cannot hold
// is refused rather than wrapped around (the same arithmetic is exact where
// the model's integers are unbounded).
node_ptr number(const Managers &m, int64_t value, int op, node_ptr l, node_ptr r = nullptr)
{
  // Both bounds are included: -2147483648 is accepted and 2147483648 is refused. The report shows
  // the operation by rebuilding it as an op node, with r null for unary minus. The error call must
  // not return, since the next line would cut the value to 32 bits.
  if (value < INT32_MIN || value > INT32_MAX)
    ErrorMgr_error_integer_out_of_range(m.errors, NodeMgr_find_node(m.nodes, op, l, r));
  return NodeMgr_find_node(m.nodes, NUMBER, NODE_FROM_INT(static_cast<int32_t>(value)), nullptr);
}

node_ptr truth(const Managers &m, bool v)
{
  return v ? ExprMgr_true(m.exprs) : ExprMgr_false(m.exprs);
}

// The first failure operand, or null.
inline node_ptr failure_of(node_ptr a, node_ptr b)
{
  // The left operand wins when both are failures. Null is skipped and left to the checks that
  // follow.
  if (a != nullptr && node_is_failure(a)) return a;
  if (b != nullptr && node_is_failure(b)) return b;
  return nullptr;
}

// Steps 1 and 3 of a binary operation on two numbers.
#define NUMBERS_OR_REPORT(m, op, a, b)                       \
  do {                                                       \
    if (node_ptr f_ = failure_of((a), (b))) return f_;       \
    if (!is_number(a) || !is_number(b))                      \
      ErrorMgr_error_not_proper_numbers((m).errors, op, a, b); \
  } while (0)

// Gives a FAILURE node instead of raising an error, so it travels up through enclosing operations
// by way of failure_of.
node_ptr division_by_zero(const Managers &m)
{
  return ErrorMgr_failure_make(m.errors, "Division by zero", FAILURE_DIV_BY_ZERO,
                               tamrix_yylineno);
}

bool ansi_division(TamrixEnv_ptr env)
{
  return opt_use_ansi_c_div_op(OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)));
}

// Quotient and remainder of a / b (b != 0) in 64 bits, so that the least
// integer divided by -1 does not trap; results are range-checked by the caller.
void divide(int64_t a, int64_t b, bool ansi, int64_t &q, int64_t &r)
{
  // C++ division truncates towards zero, so a nonzero r takes the sign of a. In the other mode a
  // negative r is moved up by b and q down by one, which keeps a == b * q + r. For -7 / 2 this
  // turns q = -3, r = -1 into q = -4, r = 1.
  q = a / b;
  r = a - b * q;
  if (!ansi && r < 0) {
    q -= 1;
    r += b;
  }
}

// Elements of a set leaf.
std::vector<node_ptr> elements(node_ptr set)
{
  // A null set is empty and a node other than CONS is a set of one element, so callers can treat
  // all forms alike. The list order is kept, which node_union relies on.
  std::vector<node_ptr> res;
  if (set == nullptr) return res;
  if (node_get_type(set) != CONS) {
    res.push_back(set);
    return res;
  }
  for (node_ptr l = set; l != nullptr; l = cdr(l)) res.push_back(car(l));
  return res;
}

int cmp_int(int64_t a, int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

int cmp_text(const char *a, const char *b)
{
  if (a == b) return 0;
  if (a == nullptr) return -1;
  if (b == nullptr) return 1;
  int c = std::strcmp(a, b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

const char *text_of(node_ptr child)
{
  return child == nullptr ? nullptr
                          : UStringMgr_get_string_text(reinterpret_cast<string_ptr>(child));
}

}  // namespace

// Orders set elements by content: null first, then the node type, then the data of that type.
// node_union merges by this order, so its operands must already follow it, and it treats two nodes
// that compare as 0 as one element.
int node_set_compare(node_ptr a, node_ptr b)
{
  if (a == b) return 0;
  if (a == nullptr) return -1;
  if (b == nullptr) return 1;
  if (node_get_type(a) != node_get_type(b))
    return cmp_int(node_get_type(a), node_get_type(b));
  switch (node_get_type(a)) {
    case TRUE:
    case FALSE:
      return 0;
    case NUMBER:
      return cmp_int(node_get_int(a), node_get_int(b));
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD: {
      WordNumber_ptr x = WORD_NUMBER(car(a)), y = WORD_NUMBER(car(b));
      // Width decides before value. Signed words are compared by their unsigned value too, so at
      // equal width -1 comes after 1; this is an order for sets, not the numeric one.
      int c = cmp_int(WordNumber_get_width(x), WordNumber_get_width(y));
      if (c != 0) return c;
      WordNumberValue u = WordNumber_get_unsigned_value(x);
      WordNumberValue v = WordNumber_get_unsigned_value(y);
      return u < v ? -1 : (u > v ? 1 : 0);
    }
    case ATOM: {
      int c = cmp_text(text_of(car(a)), text_of(car(b)));
      return c != 0 ? c : cmp_int(NODE_TO_INT(cdr(a)), NODE_TO_INT(cdr(b)));
    }
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
      // The text is compared, not the value it denotes, so 10.0 sorts before 9.0.
      return cmp_text(text_of(car(a)), text_of(car(b)));
    case BIT: {
      int c = node_set_compare(car(a), car(b));
      return c != 0 ? c : cmp_int(NODE_TO_INT(cdr(a)), NODE_TO_INT(cdr(b)));
    }
    case DOT:
    case ARRAY:
    case CONTEXT:
    case CONS:
    case TWODOTS:
    case RANGE: {
      // Compound names and ranges hold nodes in both children.
      int c = node_set_compare(car(a), car(b));
      return c != 0 ? c : node_set_compare(cdr(a), cdr(b));
    }
    default:
      // No constant of another kind reaches a set; compare the nodes rather
      // than read children whose meaning is unknown here.
      return a < b ? -1 : 1;
  }
}

node_ptr node_plus(node_ptr n1, node_ptr n2, TamrixEnv_ptr env)
{
  Managers m = managers(env);
  NUMBERS_OR_REPORT(m, "+", n1, n2);
  return number(m, (int64_t)node_get_int(n1) + node_get_int(n2), PLUS, n1, n2);
}

node_ptr node_minus(node_ptr n1, node_ptr n2, TamrixEnv_ptr env)
{
  Managers m = managers(env);
  NUMBERS_OR_REPORT(m, "-", n1, n2);
  return number(m, (int64_t)node_get_int(n1) - node_get_int(n2), MINUS, n1, n2);
}

node_ptr node_times(node_ptr n1, node_ptr n2, TamrixEnv_ptr env)
{
  Managers m = managers(env);
  NUMBERS_OR_REPORT(m, "*", n1, n2);
  // The largest magnitude is 2^31 * 2^31 = 2^62, which fits in 64 bits, so the range check sees
  // the exact product.
  return number(m, (int64_t)node_get_int(n1) * node_get_int(n2), TIMES, n1, n2);
}

namespace {

// Shared body of node_divide and node_mod. Failures are tested first, then a zero divisor, then
// the operand types; the zero must be caught before divide, which needs b != 0.
node_ptr quotient_or_remainder(node_ptr n1, node_ptr n2, TamrixEnv_ptr env,
                               const char *op, bool want_quotient)
{
  Managers m = managers(env);
  if (node_ptr f = failure_of(n1, n2)) return f;
  // The dividend is not looked at: x / 0 fails whatever x is.
  if (is_number(n2) && node_get_int(n2) == 0) return division_by_zero(m);
  if (!is_number(n1) || !is_number(n2))
    ErrorMgr_error_not_proper_numbers(m.errors, op, n1, n2);
  int64_t q, r;
  divide(node_get_int(n1), node_get_int(n2), ansi_division(env), q, r);
  // Only the wanted result is range-checked: -2147483648 divided by -1 is refused because
  // 2147483648 does not fit, while its remainder 0 is accepted.
  return number(m, want_quotient ? q : r, want_quotient ? DIVIDE : MOD, n1, n2);
}

enum class Cmp { LT, LE, GT, GE };

node_ptr compare(node_ptr n1, node_ptr n2, TamrixEnv_ptr env, const char *op, Cmp c)
{
  Managers m = managers(env);
  NUMBERS_OR_REPORT(m, op, n1, n2);
  int a = node_get_int(n1), b = node_get_int(n2);
  switch (c) {
    case Cmp::LT: return truth(m, a < b);
    case Cmp::LE: return truth(m, a <= b);
    case Cmp::GT: return truth(m, a > b);
    default: return truth(m, a >= b);
  }
}

}  // namespace

node_ptr node_divide(node_ptr n1, node_ptr n2, TamrixEnv_ptr env)
{
  return quotient_or_remainder(n1, n2, env, "/", true);
}

node_ptr node_mod(node_ptr n1, node_ptr n2, TamrixEnv_ptr env)
{
  return quotient_or_remainder(n1, n2, env, "mod", false);
}

node_ptr node_unary_minus(node_ptr n, node_ptr ignored, TamrixEnv_ptr env)
{
  (void)ignored;
  Managers m = managers(env);
  if (n != nullptr && node_is_failure(n)) return n;
  if (!is_number(n)) ErrorMgr_error_not_proper_number(m.errors, "- (unary)", n);
  // Widened before the sign change, because the negation of -2147483648 does not fit in 32 bits;
  // number then refuses it.
  return number(m, -(int64_t)node_get_int(n), UMINUS, n);
}

node_ptr node_lt(node_ptr n1, node_ptr n2, TamrixEnv_ptr env)
{
  return compare(n1, n2, env, "<", Cmp::LT);
}
node_ptr node_le(node_ptr n1, node_ptr n2, TamrixEnv_ptr env)
{
  return compare(n1, n2, env, "<=", Cmp::LE);
}
node_ptr node_gt(node_ptr n1, node_ptr n2, TamrixEnv_ptr env)
{
  return compare(n1, n2, env, ">", Cmp::GT);
}
node_ptr node_ge(node_ptr n1, node_ptr n2, TamrixEnv_ptr env)
{
  return compare(n1, n2, env, ">=", Cmp::GE);
}

node_ptr node_bit_range(node_ptr n1, node_ptr n2, TamrixEnv_ptr env)
{
  Managers m = managers(env);
  NUMBERS_OR_REPORT(m, "bit-selection-range", n1, n2);
  return NodeMgr_find_node(m.nodes, RANGE, n1, n2);
}

node_ptr node_equal(node_ptr n1, node_ptr n2, TamrixEnv_ptr env)
{
  Managers m = managers(env);
  if (node_ptr f = failure_of(n1, n2)) return f;
  // Node identity stands for equality, which relies on NodeMgr_find_node giving one shared node
  // for the same type and children. The number 1 and TRUE are different nodes and so not equal.
  return truth(m, n1 == n2);
}

node_ptr node_not_equal(node_ptr n1, node_ptr n2, TamrixEnv_ptr env)
{
  Managers m = managers(env);
  if (node_ptr f = failure_of(n1, n2)) return f;
  return truth(m, n1 != n2);
}

node_ptr node_integer_bit(node_ptr n, node_ptr bit, TamrixEnv_ptr env)
{
  Managers m = managers(env);
  NUMBERS_OR_REPORT(m, "to_unsigned_word", n, bit);
  // Two's complement of the 32-bit integer: bits above 31 repeat the sign.
  const int64_t v = node_get_int(n);
  const int64_t i = node_get_int(bit);
  // The clamp keeps the shift below the width of int64_t, and a shift by 31 leaves the sign in the
  // lowest bit. For n = 5 (binary 101), bit 2 gives TRUE and bit 1 gives FALSE; for n = -1, bits 0
  // and 40 both give TRUE.
  return truth(m, ((v >> (i < 31 ? i : 31)) & 1) != 0);
}

// Tests inclusion: each element of n1 must occur in n2, so {1, 3} in {1, 2, 3} is TRUE and {1, 4}
// in it is FALSE. A null n1 has no elements and gives TRUE. Elements are matched by node identity,
// and their order does not matter.
node_ptr node_setin(node_ptr n1, node_ptr n2, TamrixEnv_ptr env)
{
  Managers m = managers(env);
  if (node_ptr f = failure_of(n1, n2)) return f;
  std::vector<node_ptr> of = elements(n2);
  for (node_ptr x : elements(n1)) {
    bool found = false;
    for (node_ptr y : of) {
      if (x == y) {
        found = true;
        break;
      }
    }
    if (!found) return ExprMgr_false(m.exprs);
  }
  return ExprMgr_true(m.exprs);
}

node_ptr node_union(node_ptr n1, node_ptr n2, TamrixEnv_ptr env)
{
  // The empty set is neutral and the other operand is returned as it is, so a single element stays
  // a bare node here, whereas the merge below yields a CONS list even for one element.
  if (n1 == nullptr) return n2;
  if (n2 == nullptr) return n1;
  if (node_ptr f = failure_of(n1, n2)) return f;
  Managers m = managers(env);
  // Sets are kept in the order of node_set_compare (not node addresses, which
  // change from run to run), so a merge of two sorted lists suffices.
  std::vector<node_ptr> a = elements(n1), b = elements(n2);
  std::vector<node_ptr> taken;
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    int c = node_set_compare(a[i], b[j]);
    // An element in both sets is taken once and both sides advance. Unsorted operands could let
    // such a pair slip past each other and leave a duplicate.
    if (a[i] == b[j] || c == 0) {
      taken.push_back(a[i]);
      ++i;
      ++j;
    }
    else if (c < 0) {
      taken.push_back(a[i++]);
    }
    else {
      taken.push_back(b[j++]);
    }
  }
  // The rest of the longer list becomes the tail unchanged when it is a
  // list already; a one-element set left over becomes a one-cell list.
  node_ptr tail = nullptr;
  if (i < a.size()) {
    // The first i cells are skipped and the rest is shared, not copied. For {1, 4} and {2, 4, 6},
    // taken becomes 1, 2, 4 and n1 runs out, so the other branch reuses the cell of 6 from n2.
    if (node_get_type(n1) == CONS) {
      tail = n1;
      for (size_t k = 0; k < i; ++k) tail = cdr(tail);
    }
    else {
      tail = NodeMgr_find_node(m.nodes, CONS, a[i], nullptr);
    }
  }
  else if (j < b.size()) {
    if (node_get_type(n2) == CONS) {
      tail = n2;
      for (size_t k = 0; k < j; ++k) tail = cdr(tail);
    }
    else {
      tail = NodeMgr_find_node(m.nodes, CONS, b[j], nullptr);
    }
  }
  // Cells are built from last to first, as each needs its tail. The test compares k before
  // decrementing it, so the unsigned index reaches 0 and stops there.
  for (size_t k = taken.size(); k-- > 0;)
    tail = NodeMgr_find_node(m.nodes, CONS, taken[k], tail);
  return tail;
}

namespace {

typedef node_ptr (*BoolFn)(ExprMgr_ptr, node_ptr, node_ptr);

// A failure wins even when the other operand would decide the result: FALSE & failure gives the
// failure. Numbers are rejected, 0 and 1 included, since only TRUE and FALSE nodes count as truth
// values.
node_ptr connective(node_ptr n1, node_ptr n2, TamrixEnv_ptr env, const char *op,
                    BoolFn fn)
{
  Managers m = managers(env);
  if (node_ptr f = failure_of(n1, n2)) return f;
  if (!is_truth(n1) || !is_truth(n2))
    ErrorMgr_error_not_proper_numbers(m.errors, op, n1, n2);
  return fn(m.exprs, n1, n2);
}

}  // namespace

node_ptr node_and(node_ptr n1, node_ptr n2, TamrixEnv_ptr env)
{
  return connective(n1, n2, env, "&", ExprMgr_and);
}
node_ptr node_or(node_ptr n1, node_ptr n2, TamrixEnv_ptr env)
{
  return connective(n1, n2, env, "|", ExprMgr_or);
}
node_ptr node_xor(node_ptr n1, node_ptr n2, TamrixEnv_ptr env)
{
  return connective(n1, n2, env, "xor", ExprMgr_xor);
}
node_ptr node_iff(node_ptr n1, node_ptr n2, TamrixEnv_ptr env)
{
  return connective(n1, n2, env, "<->", ExprMgr_iff);
}
node_ptr node_implies(node_ptr n1, node_ptr n2, TamrixEnv_ptr env)
{
  return connective(n1, n2, env, "implies", ExprMgr_implies);
}

node_ptr node_not(node_ptr n, node_ptr ignored, TamrixEnv_ptr env)
{
  (void)ignored;
  Managers m = managers(env);
  if (n != nullptr && node_is_failure(n)) return n;
  // A null operand is reported here as well, because is_truth is false for null.
  if (!is_truth(n)) ErrorMgr_error_not_proper_number(m.errors, "!", n);
  return ExprMgr_not(m.exprs, n);
}
