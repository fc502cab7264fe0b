// Simplifying constructors of Boolean, relational and set expressions.
// Every rule is a constant-time test on the operands and their children;
// table and type queries come only after the cheap rules have failed.
#include "core/wff/ExprMgr.h"

#include <cstdint>
#include <deque>

#include "core/utils/TamrixEnv.h"
#include "core/node/node.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Set.h"
#include "core/utils/WordNumber.h"
#include "core/utils/WordNumberMgr.h"
#include "core/utils/object_private.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr_simplify.h"
#include "core/node/node_errors.h"
#include "core/node/node_containers.h"
#include "core/wff/wffSymbols.h"

// Builds expression nodes, but first tries to reduce them to an operand, a constant or a smaller
// expression. A constructor tests its rules in order and, when none applies, asks find for a node.
// Operands are compared by pointer, which relies on the node manager giving the same node for the
// same type and children. Constant words are folded by the word-number manager and wrapped again
// by word_result. Rules that depend on types need a symbol table and are passed over when it is
// null.
struct ExprMgr_TAG {
  INHERITS_FROM(EnvObject);
  NodeMgr_ptr nodes;
  ErrorMgr_ptr errors;
  WordNumberMgr_ptr words;
  node_ptr true_node;
  node_ptr false_node;
};

namespace {

// Installed by ExprMgr_create and reached through ExprMgr_destroy. It frees the base part and the
// struct; the managers taken from the environment are not released here.
void expr_mgr_finalize(Object_ptr object, void *arg)
{
  (void)arg;
  ExprMgr_ptr self = EXPR_MGR(object);
  env_object_deinit(ENV_OBJECT(self));
  FREE(self);
}

inline node_ptr find(ExprMgr_ptr self, int type, node_ptr l, node_ptr r)
{
  return NodeMgr_find_node(self->nodes, type, l, r);
}

// Tests the type and not the address, and treats null as not true, so a constructor can ask before
// it checks for a missing operand.
inline bool is_true(node_ptr n) { return n != nullptr && node_get_type(n) == TRUE; }
inline bool is_false(node_ptr n) { return n != nullptr && node_get_type(n) == FALSE; }
inline bool is_num(node_ptr n) { return node_get_type(n) == NUMBER; }

inline bool is_word(node_ptr n)
{
  int t = node_get_type(n);
  return t == NUMBER_UNSIGNED_WORD || t == NUMBER_SIGNED_WORD;
}

inline bool same_word_kind(node_ptr a, node_ptr b)
{
  return is_word(a) && node_get_type(a) == node_get_type(b);
}

// Valid only for a constant word, whose left child holds a WordNumber pointer instead of a node.
inline WordNumber_ptr wn(node_ptr n) { return reinterpret_cast<WordNumber_ptr>(car(n)); }

// Takes the node type from like, so folding two signed words gives a signed word again.
inline node_ptr word_result(ExprMgr_ptr self, node_ptr like, WordNumber_ptr value)
{
  return find(self, node_get_type(like), reinterpret_cast<node_ptr>(value), nullptr);
}

// x is NOT y.
inline bool is_neg_of(node_ptr x, node_ptr y)
{
  return node_get_type(x) == NOT && car(x) == y;
}

inline bool complements(node_ptr a, node_ptr b)
{
  return is_neg_of(a, b) || is_neg_of(b, a);
}

// Unsigned only: zero is the smallest value there, while a signed word can go below it.
inline bool is_unsigned_zero(node_ptr n)
{
  return node_get_type(n) == NUMBER_UNSIGNED_WORD && WordNumber_is_zero(wn(n));
}

// The limit depends on width and signedness: with 4 bits it is 15 for an unsigned word and 7 for a
// signed one.
bool is_max_word(ExprMgr_ptr self, node_ptr n)
{
  if (!is_word(n)) return false;
  int width = WordNumber_get_width(wn(n));
  WordNumber_ptr max = node_get_type(n) == NUMBER_UNSIGNED_WORD
                           ? WordNumberMgr_max_unsigned_value(self->words, width)
                           : WordNumberMgr_max_signed_value(self->words, width);
  return WordNumber_equal(wn(n), max);
}

SymbType_ptr type_of(SymbTable_ptr table, node_ptr expr)
{
  return Wff_expression_type(table, expr, nullptr);
}

bool has_boolean_type(SymbTable_ptr table, node_ptr expr)
{
  SymbType_ptr t = type_of(table, expr);
  return Wff_type_is(t, WFF_TYPE_BOOLEAN);
}

bool has_set_type(SymbTable_ptr table, node_ptr expr)
{
  SymbType_ptr t = type_of(table, expr);
  return Wff_type_is(t, WFF_TYPE_SET);
}

// The left child must be COLON(condition, value) and the right child holds the rest. ExprMgr_ite
// takes the node apart on the strength of this test.
bool is_case(node_ptr n)
{
  int t = node_get_type(n);
  return (t == CASE || t == IFTHENELSE) && car(n) != nullptr &&
         node_get_type(car(n)) == COLON;
}

// Every member of the set is a declared constant of the table.
bool all_constants(SymbTable_ptr table, Set_t set)
{
  SET_FOREACH(set, iter) {
    if (!Wff_symbol_is(table, Set_GetMember(set, iter), WFF_SYMBOL_CONSTANT)) return false;
  }
  return true;
}

}  // namespace

// The environment must already hold the node, error and word-number managers, which are fetched
// once here. ALLOC does not clear memory, so each new field needs a value here too.
ExprMgr_ptr ExprMgr_create(TamrixEnv_ptr env)
{
  ExprMgr_ptr self = ALLOC(struct ExprMgr_TAG, 1);
  env_object_init(ENV_OBJECT(self), env);
  OBJECT(self)->finalize = expr_mgr_finalize;
  self->nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  self->errors = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  self->words = WORD_NUMBER_MGR(TamrixEnv_get_value(env, ENV_WORD_NUMBER_MGR));
  self->true_node = NodeMgr_find_node(self->nodes, TRUE, nullptr, nullptr);
  self->false_node = NodeMgr_find_node(self->nodes, FALSE, nullptr, nullptr);
  return self;
}

void ExprMgr_destroy(ExprMgr_ptr self) { Object_destroy(OBJECT(self), nullptr); }

NodeMgr_ptr ExprMgr_get_node_manager(ExprMgr_ptr self) { return self->nodes; }
node_ptr ExprMgr_true(ExprMgr_ptr self) { return self->true_node; }
node_ptr ExprMgr_false(ExprMgr_ptr self) { return self->false_node; }

bool ExprMgr_is_true(ExprMgr_ptr self, node_ptr expr)
{
  return expr == self->true_node || is_true(expr);
}

bool ExprMgr_is_false(ExprMgr_ptr self, node_ptr expr)
{
  return expr == self->false_node || is_false(expr);
}

node_ptr ExprMgr_number(ExprMgr_ptr self, int32_t value)
{
  return find(self, NUMBER, NODE_FROM_INT(value), nullptr);
}

bool ExprMgr_is_number(ExprMgr_ptr self, node_ptr expr, int32_t value)
{
  (void)self;
  return expr != nullptr && is_num(expr) && node_get_int(expr) == value;
}

// FALSE comes first, and the order matters: ExprMgr_is_boolean_range compares by pointer, so a
// list with TRUE first is not recognised.
node_ptr ExprMgr_boolean_range(ExprMgr_ptr self)
{
  return find(self, CONS, self->false_node, find(self, CONS, self->true_node, nullptr));
}

bool ExprMgr_is_boolean_range(ExprMgr_ptr self, node_ptr expr)
{
  return expr == ExprMgr_boolean_range(self);
}

node_ptr ExprMgr_and(ExprMgr_ptr self, node_ptr a, node_ptr b)
{
  if (a == nullptr && b == nullptr) return self->true_node;
  if (a == nullptr) return b;
  if (is_true(a)) return b;
  if (b == nullptr) return a;
  if (is_true(b)) return a;
  if (is_false(a)) return a;
  if (is_false(b) || a == b) return b;
  if (complements(a, b)) return self->false_node;
  if (same_word_kind(a, b)) return word_result(self, a, WordNumberMgr_and(self->words, wn(a), wn(b)));
  return find(self, AND, a, b);
}

// Replaces null by TRUE before ExprMgr_and runs, so two missing operands give TRUE and a single
// one gives the other operand.
node_ptr ExprMgr_and_nil(ExprMgr_ptr self, node_ptr a, node_ptr b)
{
  node_ptr left = a == nullptr ? self->true_node : a;
  return ExprMgr_and(self, left, b == nullptr ? self->true_node : b);
}

// Folds from the tail: for CONS(p, CONS(q, null)) the calls give TRUE, then q, then p & q.
// Elements are used as they stand; only a tail that is neither AND nor CONS goes through
// ExprMgr_resolve. The recursion is as deep as the list is long.
node_ptr ExprMgr_and_from_list(ExprMgr_ptr self, node_ptr list, SymbTable_ptr table)
{
  if (list == nullptr) return self->true_node;
  int t = node_get_type(list);
  if (t == AND || t == CONS) {
    node_ptr rest = ExprMgr_and_from_list(self, cdr(list), table);
    return ExprMgr_and_nil(self, car(list), rest);
  }
  return ExprMgr_resolve(self, table, node_get_type(list), car(list), cdr(list));
}

node_ptr ExprMgr_or(ExprMgr_ptr self, node_ptr a, node_ptr b)
{
  if (is_true(a)) return a;
  if (is_true(b)) return b;
  if (is_false(a)) return b;
  if (is_false(b)) return a;
  if (a == b) return a;
  if (is_neg_of(a, b) || is_neg_of(b, a)) return self->true_node;
  // The children may be read only once both operands are known to be AND. NOT can sit on either
  // side of the differing pair, hence two tests per rule. With a = p & q and b = !q & p, a1 == b2
  // and b1 is the negation of a2, so the result is p.
  if (node_get_type(a) == AND && node_get_type(b) == AND) {
    node_ptr a1 = car(a), a2 = cdr(a), b1 = car(b), b2 = cdr(b);
    // (x & y) | (x & !y) is x, in the four ways the shared operand sits.
    if (a1 == b1 && (is_neg_of(b2, a2) || is_neg_of(a2, b2))) return a1;
    if (a2 == b2 && (is_neg_of(b1, a1) || is_neg_of(a1, b1))) return a2;
    if (a2 == b1 && (is_neg_of(b2, a1) || is_neg_of(a1, b2))) return a2;
    if (a1 == b2 && (is_neg_of(b1, a2) || is_neg_of(a2, b1))) return a1;
    return find(self, OR, a, b);
  }
  if (same_word_kind(a, b)) return word_result(self, a, WordNumberMgr_or(self->words, wn(a), wn(b)));
  return find(self, OR, a, b);
}

node_ptr ExprMgr_not(ExprMgr_ptr self, node_ptr a)
{
  if (is_true(a)) return self->false_node;
  if (is_false(a)) return self->true_node;
  // Dropping a double negation here keeps NOT from being stacked on NOT, which suits the one-level
  // test in is_neg_of.
  if (node_get_type(a) == NOT) return car(a);
  if (is_word(a)) return word_result(self, a, WordNumberMgr_not(self->words, wn(a)));
  return find(self, NOT, a, nullptr);
}

node_ptr ExprMgr_implies(ExprMgr_ptr self, node_ptr a, node_ptr b)
{
  if (is_true(a)) return b;
  if (is_false(a) || is_true(b)) return self->true_node;
  if (is_false(b)) return ExprMgr_not(self, a);
  // !b -> b holds exactly when b does, and a -> !a exactly when !a does, so both give b.
  if (is_neg_of(a, b)) return b;
  if (is_neg_of(b, a)) return b;
  if (same_word_kind(a, b)) return word_result(self, a, WordNumberMgr_implies(self->words, wn(a), wn(b)));
  // The implication becomes !a | b, so the rules of ExprMgr_or apply as well: p -> p turns into !p
  // | p, which is TRUE.
  return ExprMgr_or(self, ExprMgr_not(self, a), b);
}

namespace {

// Rules 1-4 of the equivalence; NULL when none applies.
node_ptr iff_rules(ExprMgr_ptr self, node_ptr a, node_ptr b)
{
  if (is_true(a)) return b;
  if (is_true(b)) return a;
  if (is_false(a)) return ExprMgr_not(self, b);
  if (is_false(b)) return ExprMgr_not(self, a);
  if (complements(a, b)) return self->false_node;
  if (same_word_kind(a, b)) return word_result(self, a, WordNumberMgr_iff(self->words, wn(a), wn(b)));
  // Null tells ExprMgr_iff and ExprMgr_simplify_iff that no shared rule matched, and each then
  // finishes in its own way.
  return nullptr;
}

}  // namespace

// Without a table the type of p is unknown, so p <-> p stays an IFF node; ExprMgr_simplify_iff can
// reduce it.
node_ptr ExprMgr_iff(ExprMgr_ptr self, node_ptr a, node_ptr b)
{
  node_ptr r = iff_rules(self, a, b);
  return r != nullptr ? r : find(self, IFF, a, b);
}

node_ptr ExprMgr_simplify_iff(ExprMgr_ptr self, SymbTable_ptr table, node_ptr a, node_ptr b)
{
  node_ptr r = iff_rules(self, a, b);
  if (r != nullptr) return r;
  if (table != nullptr && a == b) {
    // For words a <-> a is the all-ones word, not a truth value.
    SymbType_ptr ta = type_of(table, a);
    bool word = Wff_type_is(ta, WFF_TYPE_WORD);
    if (!word) return self->true_node;
  }
  return find(self, IFF, a, b);
}

node_ptr ExprMgr_xnor(ExprMgr_ptr self, node_ptr a, node_ptr b)
{
  if (is_true(a)) return b;
  if (is_true(b)) return a;
  if (is_false(a)) return ExprMgr_not(self, b);
  if (is_false(b)) return ExprMgr_not(self, a);
  if (complements(a, b)) return self->false_node;
  if (same_word_kind(a, b)) return word_result(self, a, WordNumberMgr_xnor(self->words, wn(a), wn(b)));
  return find(self, XNOR, a, b);
}

// Equal operands are not reduced: for words the result would be a zero word and not FALSE, and no
// table is at hand to tell.
node_ptr ExprMgr_xor(ExprMgr_ptr self, node_ptr a, node_ptr b)
{
  if (is_true(a)) return ExprMgr_not(self, b);
  if (is_true(b)) return ExprMgr_not(self, a);
  if (is_false(a)) return b;
  if (is_false(b)) return a;
  if (complements(a, b)) return self->true_node;
  if (same_word_kind(a, b)) return word_result(self, a, WordNumberMgr_xor(self->words, wn(a), wn(b)));
  return find(self, XOR, a, b);
}

// Tries a constant condition, equal branches and Boolean branches before it merges nested cases.
// The loop repeats only after a merge with the else-part, which replaces e by its own right child,
// so it ends.
node_ptr ExprMgr_ite(ExprMgr_ptr self, node_ptr c, node_ptr t, node_ptr e,
                     SymbTable_ptr table)
{
  bool then_replaced = false;
  for (;;) {
    if (is_true(c)) return t;
    if (is_false(c)) return e;
    if (t == e) return t;
    if (is_true(t) && is_false(e)) return c;
    if (is_false(t) && is_true(e)) return ExprMgr_not(self, c);
    if (is_false(t)) {
      if (node_is_failure(e)) {
        ErrorMgr_warning_failure_node(self->errors, e);
        return ExprMgr_not(self, c);
      }
      // Rewriting to !c & e is valid for a truth value but not for a set, so the type of e must be
      // known first.
      if (table != nullptr && !has_set_type(table, e))
        return ExprMgr_and(self, ExprMgr_not(self, c), e);
    }
    if (is_true(t)) {
      if (node_is_failure(e)) {
        ErrorMgr_warning_failure_node(self->errors, e);
        return c;
      }
      if (table != nullptr && !has_set_type(table, e)) return ExprMgr_or(self, c, e);
    }
    if (is_false(e) && table != nullptr && !has_set_type(table, t))
      return ExprMgr_and(self, c, t);
    if (is_true(e) && table != nullptr && !has_set_type(table, t))
      return ExprMgr_or(self, ExprMgr_not(self, c), t);
    // An else-part whose first branch is t merges into one condition.
    if (is_case(e) && cdr(car(e)) == t) {
      // c1 ? t : (c2 ? t : x) becomes (c1 | c2) ? t : x. The rules start over because the new
      // condition may be constant or the new else-part may match an earlier rule.
      c = ExprMgr_or(self, c, car(car(e)));
      e = cdr(e);
      continue;
    }
    if (!then_replaced && is_case(t) && car(car(t)) == c) {
      // c holds inside the then-part, so a nested case that starts with c can only give its first
      // value: c ? (c ? x : y) : e becomes c ? x : e.
      t = cdr(car(t));
      then_replaced = true;
    }
    return find(self, CASE, find(self, COLON, c, t), e);
  }
}

namespace {

// The comparison rules shared by equal and notequal; yes and no are the
// results for equal and for different operands.
node_ptr equality(ExprMgr_ptr self, node_ptr a, node_ptr b, SymbTable_ptr table,
                  bool positive)
{
  node_ptr yes = positive ? self->true_node : self->false_node;
  node_ptr no = positive ? self->false_node : self->true_node;
  if (a == b || (is_true(a) && is_true(b))) return yes;
  if (is_true(a) && is_false(b)) return no;
  if (is_false(a) && is_false(b)) return yes;
  if (is_false(a) && is_true(b)) return no;
  if (complements(a, b)) return no;
  if (is_num(a) && is_num(b)) return node_get_int(a) == node_get_int(b) ? yes : no;
  if (is_word(a) && is_word(b)) return WordNumber_equal(wn(a), wn(b)) ? yes : no;
  int type = positive ? EQUAL : NOTEQUAL;
  if (table != nullptr) {
    // A constant compared with itself has already left through a == b, so two constants here are
    // different symbols.
    if (Wff_symbol_is(table, a, WFF_SYMBOL_CONSTANT) && Wff_symbol_is(table, b, WFF_SYMBOL_CONSTANT))
      return no;
    // x = TRUE is x and x = FALSE is !x for boolean x (swapped for !=).
    node_ptr other = nullptr;
    bool with_true = false;
    if (is_true(a) || is_false(a)) {
      other = b;
      with_true = is_true(a);
    }
    else if (is_true(b) || is_false(b)) {
      other = a;
      with_true = is_true(b);
    }
    if (other != nullptr) {
      // Replacing the comparison by a non-Boolean operand would change the type of the expression,
      // so the node is kept.
      if (!has_boolean_type(table, other)) return find(self, type, a, b);
      // x = FALSE has with_true false and positive true, which gives !x; for x != FALSE both are
      // false, which gives x.
      return with_true == positive ? other : ExprMgr_not(self, other);
    }
  }
  return find(self, type, a, b);
}

// The enumerators index the types table in ordering, so both must keep the same order.
enum class Order { LT, LE, GT, GE };

bool compare_ints(Order op, int a, int b)
{
  switch (op) {
    case Order::LT: return a < b;
    case Order::LE: return a <= b;
    case Order::GT: return a > b;
    default: return a >= b;
  }
}

bool compare_words(Order op, node_ptr a, node_ptr b)
{
  WordNumber_ptr x = wn(a), y = wn(b);
  // The same bits order differently by sign: in 4 bits 1111 is 15 unsigned but -1 signed.
  bool u = node_get_type(a) == NUMBER_UNSIGNED_WORD;
  switch (op) {
    case Order::LT: return u ? WordNumber_unsigned_less(x, y) : WordNumber_signed_less(x, y);
    case Order::LE:
      return u ? WordNumber_unsigned_less_or_equal(x, y) : WordNumber_signed_less_or_equal(x, y);
    case Order::GT: return u ? WordNumber_unsigned_greater(x, y) : WordNumber_signed_greater(x, y);
    default:
      return u ? WordNumber_unsigned_greater_or_equal(x, y)
               : WordNumber_signed_greater_or_equal(x, y);
  }
}

node_ptr ordering(ExprMgr_ptr self, Order op, node_ptr a, node_ptr b, SymbTable_ptr table)
{
  static const int types[] = {LT, LE, GT, GE};
  int type = types[static_cast<int>(op)];
  bool strict = op == Order::LT || op == Order::GT;
  if (a == b) return strict ? self->false_node : self->true_node;
  auto truth = [self](bool v) { return v ? self->true_node : self->false_node; };
  if (is_num(a) && is_num(b)) return truth(compare_ints(op, node_get_int(a), node_get_int(b)));
  if (is_word(a) && is_word(b)) return truth(compare_words(op, a, b));
  // Two constant words were decided above, so past this line exactly one operand is a constant
  // word and the limits of its range may settle the result.
  if (!is_word(a) && !is_word(b)) return find(self, type, a, b);
  switch (op) {
    case Order::LT:
      // Nothing lies below unsigned zero or above the largest value, so a < 0 and max < b are both
      // FALSE.
      if (is_unsigned_zero(b) || is_max_word(self, a)) return self->false_node;
      break;
    case Order::LE:
      // An unsigned a <= 0 can hold only for a = 0, so it becomes an equality; GE does the same
      // for 0 >= b.
      if (is_unsigned_zero(b)) return ExprMgr_equal(self, a, b, table);
      if (is_unsigned_zero(a) || is_max_word(self, b)) return self->true_node;
      break;
    case Order::GT:
      if (is_unsigned_zero(a) || is_max_word(self, b)) return self->false_node;
      break;
    case Order::GE:
      if (is_unsigned_zero(a)) return ExprMgr_equal(self, a, b, table);
      if (is_unsigned_zero(b) || is_max_word(self, a)) return self->true_node;
      break;
  }
  return find(self, type, a, b);
}

}  // namespace

node_ptr ExprMgr_equal(ExprMgr_ptr self, node_ptr a, node_ptr b, SymbTable_ptr table)
{
  return equality(self, a, b, table, true);
}

node_ptr ExprMgr_notequal(ExprMgr_ptr self, node_ptr a, node_ptr b, SymbTable_ptr table)
{
  return equality(self, a, b, table, false);
}

node_ptr ExprMgr_le(ExprMgr_ptr self, node_ptr a, node_ptr b, SymbTable_ptr table)
{
  return ordering(self, Order::LE, a, b, table);
}

node_ptr ExprMgr_ge(ExprMgr_ptr self, node_ptr a, node_ptr b, SymbTable_ptr table)
{
  return ordering(self, Order::GE, a, b, table);
}

// ordering uses the table only where LE or GE turns into an equality, so a strict comparison can
// pass null.
node_ptr ExprMgr_lt(ExprMgr_ptr self, node_ptr a, node_ptr b)
{
  return ordering(self, Order::LT, a, b, nullptr);
}

node_ptr ExprMgr_gt(ExprMgr_ptr self, node_ptr a, node_ptr b)
{
  return ordering(self, Order::GT, a, b, nullptr);
}

node_ptr ExprMgr_simplify_lt(ExprMgr_ptr self, SymbTable_ptr table, node_ptr a, node_ptr b)
{
  (void)table;
  return ExprMgr_lt(self, a, b);
}

node_ptr ExprMgr_simplify_gt(ExprMgr_ptr self, SymbTable_ptr table, node_ptr a, node_ptr b)
{
  (void)table;
  return ExprMgr_gt(self, a, b);
}

// Decides on the flattened members: {1} in {1, 2} is TRUE by containment. A missing member proves
// FALSE only when both sides hold nothing but constants, since a variable could still take a
// matching value.
node_ptr ExprMgr_setin(ExprMgr_ptr self, node_ptr a, node_ptr b, SymbTable_ptr table)
{
  Set_t sa = Set_MakeFromUnion(self->nodes, a);
  Set_t sb = Set_MakeFromUnion(self->nodes, b);
  node_ptr result;
  if (Set_Contains(sb, sa)) {
    result = self->true_node;
  }
  else if (table != nullptr && all_constants(table, sa) && all_constants(table, sb)) {
    result = self->false_node;
  }
  else {
    result = find(self, SETIN, a, b);
  }
  // Both sets are released here for all three outcomes; a return inside a branch above would skip
  // this.
  Set_ReleaseSet(sa);
  Set_ReleaseSet(sb);
  return result;
}

namespace {

// The only member of a union (as Set_MakeFromUnion flattens it), or null
// when it has none or several. Stops at the second distinct member, and
// visits the shallow members first: a set literal is a chain of unions, and
// building every member at each level of the chain costs its square.
node_ptr single_member(NodeMgr_ptr nodes, node_ptr u)
{
  node_ptr only = nullptr;
  std::deque<node_ptr> todo{u};
  while (!todo.empty()) {
    node_ptr n = todo.front();
    todo.pop_front();
    if (n == nullptr) continue;
    node_ptr member = n;
    const int type = node_get_type(n);
    if (type == UNION) {
      todo.push_back(car(n));
      todo.push_back(cdr(n));
      continue;
    }
    if (type == TWODOTS && car(n) != nullptr && cdr(n) != nullptr && node_get_type(car(n)) == NUMBER &&
        node_get_type(cdr(n)) == NUMBER) {
      const int64_t lo = NODE_TO_INT(car(car(n)));
      const int64_t hi = NODE_TO_INT(car(cdr(n)));
      // 5..3 is empty and adds nothing, 3..5 has several members and ends the search, and 3..3
      // becomes the number node 3, so that it matches a plain 3 by pointer.
      if (hi < lo) continue;
      if (hi > lo) return nullptr;
      member = NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(lo), nullptr);
    }
    if (only == nullptr) only = member;
    else if (member != only) return nullptr;
  }
  return only;
}

}  // namespace

// Null acts as the empty operand. The union is built first because single_member walks down from
// it; for 3 and 3..3 the result is the node 3.
node_ptr ExprMgr_union(ExprMgr_ptr self, node_ptr a, node_ptr b)
{
  if (a == nullptr) return b;
  if (b == nullptr || a == b) return a;
  node_ptr u = find(self, UNION, a, b);
  node_ptr only = single_member(self->nodes, u);
  return only != nullptr ? only : u;
}

node_ptr ExprMgr_range(ExprMgr_ptr self, node_ptr low, node_ptr high)
{
  if (low == nullptr) return high;
  if (high == nullptr || low == high) return low;
  if (is_num(low) && is_num(high) && node_get_int(low) == node_get_int(high)) return low;
  return find(self, TWODOTS, low, high);
}
