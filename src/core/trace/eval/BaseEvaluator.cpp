// Evaluation of flattened expressions over the values of one trace step:
// a bottom-up walk that substitutes symbol values, stops at the first
// operand that cannot be computed (a FAILURE value) and folds every other
// operator with the expression manager's simplifying constructors.
#include "core/trace/eval/BaseEvaluator.h"

#include <string>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/trace/eval/BaseEvaluator_private.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/ustring.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprMgr_simplify.h"
#include "core/node/node_errors.h"

namespace {

// Computes the value of an expression by recursion, taking symbol values from a table the caller
// supplies. BaseEvaluator_set_context installs the symbol table and the values and starts an empty
// memo; it must come before BaseEvaluator_evaluate, which reads the environment from the symbol
// table. Each evaluation runs a Walk over the evaluator, which looks symbols up and passes rebuilt
// operators to the resolve hook. Failures are ordinary nodes returned as results, and the memo
// outlives single evaluations until the context is set again.
void base_evaluator_finalize(Object_ptr object, void *)
{
  BaseEvaluator_ptr self = BASE_EVALUATOR(object);
  base_evaluator_deinit(self);
  FREE(self);
}

// Lives for one BaseEvaluator_evaluate call and only borrows its pointers; anything that must last
// between calls, such as the memo, is kept in the evaluator.
struct Walk {
  BaseEvaluator_ptr self;
  TamrixEnv_ptr env;
  NodeMgr_ptr nodes;
  ErrorMgr_ptr errors;

  // Null is not a failure: it stands for an absent operand and may be passed on.
  bool is_failure(node_ptr n) const { return n != nullptr && node_get_type(n) == FAILURE; }

  node_ptr failure(const char *msg) const { return ErrorMgr_failure_make(errors, msg, FAILURE_UNSPECIFIED, -1); }

  // Null means "not stored", so a null result is computed again each time.
  node_ptr memo_get(node_ptr key) const { return static_cast<node_ptr>(find_assoc(self->cache, key)); }
  void memo_put(node_ptr key, node_ptr value) const { insert_assoc(self->cache, key, value); }

  // The rebuilt node over values, folded by resolve (memoised by the
  // rebuilt node too).
  node_ptr rebuild(int type, node_ptr l, node_ptr r) const
  {
    // Equal operators over equal values give the same shared node, so different expressions can
    // meet in the memo: with x = y = 2, both x + 1 and y + 1 rebuild to 2 + 1, which is folded
    // once.
    node_ptr n = NodeMgr_find_node(nodes, type, l, r);
    node_ptr v = memo_get(n);
    if (v != nullptr) return v;
    v = self->resolve(self, self->st, n);
    memo_put(n, v);
    return v;
  }

  // A set value as its single elements (the leaves of a UNION tree) and
  // its integer ranges a..b, kept as intervals.
  struct SetValue {
    std::vector<node_ptr> items;
    std::vector<std::pair<long, long>> ranges;
  };

  SetValue elements(node_ptr v) const
  {
    SetValue out;
    // An explicit stack keeps a long UNION chain from deepening the recursion. The right child is
    // pushed first, so leaves come out from left to right.
    std::vector<node_ptr> todo{v};
    while (!todo.empty()) {
      node_ptr n = todo.back();
      todo.pop_back();
      if (n == nullptr) continue;
      if (node_get_type(n) == UNION) {
        todo.push_back(cdr(n));
        todo.push_back(car(n));
      }
      else if (node_get_type(n) == TWODOTS && car(n) != nullptr && cdr(n) != nullptr &&
               node_get_type(car(n)) == NUMBER && node_get_type(cdr(n)) == NUMBER) {
        // Only ranges with two integer bounds become intervals; any other range is kept as a
        // single item. The union of 1..3 and 7 gives the interval (1, 3) and the item 7.
        out.ranges.emplace_back(node_get_int(car(n)), node_get_int(cdr(n)));
      }
      else {
        out.items.push_back(n);
      }
    }
    return out;
  }

  static bool contains(const SetValue &set, node_ptr item)
  {
    // Items are compared by address, which relies on equal values being the same shared node.
    for (node_ptr b : set.items)
      if (b == item) return true;
    // The item can be read without a null test because elements drops null nodes. Only integers
    // can fall inside an interval.
    if (node_get_type(item) != NUMBER) return false;
    const long v = node_get_int(item);
    for (const auto &r : set.ranges)
      if (r.first <= v && v <= r.second) return true;
    return false;
  }

  // Every element of the left set belongs to the right one.
  node_ptr set_in(node_ptr l, node_ptr r) const
  {
    ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
    const SetValue left = elements(l);
    const SetValue right = elements(r);
    // An empty left set passes both loops and gives TRUE.
    for (node_ptr a : left.items)
      if (!contains(right, a)) return ExprMgr_false(exprs);
    for (const auto &range : left.ranges) {
      // A left range is inside when one right range covers it or, for a
      // small one, when each of its integers is inside.
      bool covered = false;
      // Looks for one right range covering the whole left one. For 1..4 against 1..2 and 3..4
      // there is none, so the integers are tested one by one below and the answer is still TRUE.
      for (const auto &rr : right.ranges) covered = covered || (rr.first <= range.first && range.second <= rr.second);
      if (covered) continue;
      // Bounds the enumeration to 65537 integers. A wider range is accepted only when a single
      // right range covers it.
      if (range.second - range.first > (1L << 16)) return ExprMgr_false(exprs);
      for (long i = range.first; i <= range.second; ++i) {
        if (!contains(right, NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(static_cast<int>(i)), nullptr)))
          return ExprMgr_false(exprs);
      }
    }
    return ExprMgr_true(exprs);
  }

  bool real_typed(node_ptr e) const
  {
    // Without a symbol table there is no type checker to ask, and the expression is treated as not
    // real.
    if (self->st == nullptr) return false;
    SymbType_ptr t = TypeChecker_get_expression_type(SymbTable_get_type_checker(self->st), e, nullptr);
    return t != nullptr && (SymbType_is_real(t) || SymbType_is_continuous(t));
  }

  node_ptr as_real(node_ptr n) const
  {
    // Only plain integers are rewritten, 3 becoming 3.0; null and other kinds of value pass
    // through unchanged.
    if (n == nullptr || node_get_type(n) != NUMBER) return n;
    const std::string text = std::to_string(node_get_int(n)) + ".0";
    UStringMgr_ptr strings = USTRING_MGR(TamrixEnv_get_value(env, ENV_STRING_MGR));
    return NodeMgr_find_node(nodes, NUMBER_REAL, (node_ptr)UStringMgr_find_string(strings, text.c_str()), nullptr);
  }

  // The next flag says that the walk is below a NEXT operator; it is handed down to every operand
  // and selects the entries read from the value table and the memo.
  node_ptr eval(node_ptr e, bool next)
  {
    if (e == nullptr) return nullptr;
    const int type = node_get_type(e);
    switch (type) {
      case FAILURE:
      case FALSE:
      case TRUE:
      case NUMBER:
      case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD:
      case NUMBER_FRAC:
      case NUMBER_REAL:
      case NUMBER_EXP: return e;
      default: break;
    }
    // Constants are their own value and need no entry in the value table.
    if ((type == ATOM || type == DOT || type == ARRAY) && self->st != nullptr &&
        SymbTable_is_symbol_constant(self->st, e))
      return e;

    // Current and next values must not share an entry: x may be 1 now and 2 in the next state.
    // Below NEXT, both the memo and the value table are therefore consulted under NEXT(x).
    node_ptr key = next ? NodeMgr_find_node(nodes, NEXT, e, nullptr) : e;
    node_ptr known = memo_get(key);
    if (known != nullptr) return known;

    node_ptr value = nullptr;
    switch (type) {
      case ARRAY:
      case ATOM:
      case DOT:
      case WORDARRAY:
      case INTARRAY: {
        // Without a value table every symbol that is not a constant ends as a failure.
        value = self->const_hash != nullptr ? static_cast<node_ptr>(find_assoc(self->const_hash, key)) : nullptr;
        if (value == nullptr) {
          char *text = sprint_node(MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), e);
          const std::string msg = std::string("Uknown symbol: '") + (text != nullptr ? text : "") + "'";
          std::free(text);
          value = failure(msg.c_str());
        }
        break;
      }

      case CONS:
      case EQDEF:
      case TWODOTS:
      case COLON:
      case IMPLIES:
      case IFF:
      case OR:
      case XOR:
      case XNOR:
      case AND:
      case EQUAL:
      case NOTEQUAL:
      case LT:
      case GT:
      case LE:
      case GE:
      case UNION:
      case SETIN:
      case MOD:
      case PLUS:
      case MINUS:
      case TIMES:
      case DIVIDE:
      case LSHIFT:
      case RSHIFT:
      case LROTATE:
      case RROTATE:
      case CONCATENATION:
      case EXTEND:
      case WAREAD:
      case WRESIZE:
      case CAST_TO_UNSIGNED_WORD: {
        node_ptr l = car(e) != nullptr ? eval(car(e), next) : nullptr;
        if (is_failure(l)) return l;
        node_ptr r = cdr(e) != nullptr ? eval(cdr(e), next) : nullptr;
        // Both operands must be computable, as no operator here short-circuits: FALSE & u with an
        // unknown u gives the failure, not FALSE.
        if (is_failure(r)) return r;
        // The type is asked of the original expression, since the values 1 and 2 alone look like
        // integers. In a real division they are folded as 1.0 and 2.0.
        if (type == DIVIDE && real_typed(e)) {
          // A real's integral value is a number; divided as one, it would
          // be truncated.
          l = as_real(l);
          r = as_real(r);
        }
        // Membership is decided here and not by resolve, so integer ranges are compared as
        // intervals.
        value = type == SETIN ? set_in(l, r) : rebuild(type, l, r);
        break;
      }

      case CASE:
      case IFTHENELSE: {
        // The branches of a case list are walked in a loop.
        node_ptr rest = e;
        // Conditions are tried in order until one is TRUE, and only the chosen branch is
        // evaluated. With conditions FALSE, TRUE the second value is taken, and a failure in the
        // first value or in later branches has no effect.
        while (rest != nullptr && (node_get_type(rest) == CASE || node_get_type(rest) == IFTHENELSE) &&
               car(rest) != nullptr && node_get_type(car(rest)) == COLON) {
          node_ptr c = eval(car(car(rest)), next);
          if (is_failure(c)) return c;
          if (c != nullptr && node_get_type(c) == TRUE) {
            rest = cdr(car(rest));
            break;
          }
          rest = cdr(rest);
        }
        // By now rest is the chosen branch or, if no condition was TRUE, whatever ends the list;
        // null gives null.
        value = eval(rest, next);
        if (is_failure(value)) return value;
        break;
      }

      case NOT:
      case UMINUS:
      case FLOOR:
      case CAST_BOOL:
      case CAST_WORD1:
      case CAST_SIGNED:
      case CAST_UNSIGNED: {
        node_ptr l = eval(car(e), next);
        if (is_failure(l)) return l;
        value = rebuild(type, l, nullptr);
        break;
      }

      // Switches the flag on for the whole operand, so the next of a & b reads the entries NEXT(a)
      // and NEXT(b).
      case NEXT: value = eval(car(e), true); break;

      case BIT_SELECTION: {
        // The bounds are evaluated one by one and paired again unfolded, because evaluating the
        // COLON node itself would send it through resolve.
        node_ptr bounds = cdr(e);
        node_ptr high = eval(car(bounds), next);
        if (is_failure(high)) return high;
        node_ptr low = eval(cdr(bounds), next);
        if (is_failure(low)) return low;
        node_ptr word = eval(car(e), next);
        if (is_failure(word)) return word;
        value = rebuild(BIT_SELECTION, word, NodeMgr_find_node(nodes, COLON, high, low));
        break;
      }

      case WAWRITE: {
        node_ptr array = eval(car(e), next);
        if (is_failure(array)) return array;
        node_ptr index = eval(car(cdr(e)), next);
        if (is_failure(index)) return index;
        node_ptr v = eval(cdr(cdr(e)), next);
        if (is_failure(v)) return v;
        node_ptr pair = NodeMgr_new_node(nodes, node_get_type(cdr(e)), index, v);
        // Calls resolve directly instead of through rebuild, so the result is remembered only
        // under the key of the original expression.
        value = self->resolve(self, self->st, NodeMgr_new_node(nodes, WAWRITE, array, pair));
        break;
      }

      case NFUNCTION: {
        // An uninterpreted application stays symbolic over its argument
        // values.
        std::vector<node_ptr> args;
        for (node_ptr a = cdr(e); a != nullptr; a = cdr(a)) {
          node_ptr v = eval(car(a), next);
          if (is_failure(v)) return v;
          args.push_back(v);
        }
        node_ptr list = nullptr;
        // Built from the last argument back to keep the order: 1, 2 becomes CONS(1, CONS(2,
        // null)). Shared nodes make f(x) and f(y) the same node when x and y have equal values.
        for (auto it = args.rbegin(); it != args.rend(); ++it) list = NodeMgr_find_node(nodes, CONS, *it, list);
        value = NodeMgr_find_node(nodes, NFUNCTION, car(e), list);
        break;
      }

      default:
        // A new operator needs a case above before expressions using it can be evaluated.
        ErrorMgr_internal_error(errors, "%s:%d:%s: Unsupported node type (%d)", __FILE__, __LINE__, __func__, type);
    }
    // Reached by the failure of an unknown symbol too, which is thus stored; operators returning
    // an operand's failure leave earlier and are not.
    memo_put(key, value);
    return value;
  }
};

}  // namespace

void base_evaluator_init(BaseEvaluator_ptr self)
{
  object_init(OBJECT(self));
  self->st = nullptr;
  self->const_hash = nullptr;
  self->cache = nullptr;
  OBJECT(self)->finalize = base_evaluator_finalize;
  // The hook through which operators are folded; replacing it changes the folding without touching
  // the walk.
  self->resolve = base_evaluator_resolve;
}

void base_evaluator_deinit(BaseEvaluator_ptr self)
{
  // Only the memo is released: the symbol table and the value table belong to the caller.
  if (self->cache != nullptr) free_assoc(self->cache);
  self->cache = nullptr;
  object_deinit(OBJECT(self));
}

node_ptr base_evaluator_resolve(const BaseEvaluator_ptr, const SymbTable_ptr st, node_ptr expr)
{
  // The environment comes from the symbol table, so st must not be null here.
  ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(SymbTable_get_environment(st), ENV_EXPR_MANAGER));
  return ExprMgr_resolve(exprs, st, node_get_type(expr), car(expr), cdr(expr));
}

BaseEvaluator_ptr BaseEvaluator_create(void)
{
  BaseEvaluator_ptr self = ALLOC(BaseEvaluator, 1);
  base_evaluator_init(self);
  return self;
}

void BaseEvaluator_destroy(BaseEvaluator_ptr self) { Object_destroy(OBJECT(self), nullptr); }

void BaseEvaluator_set_context(BaseEvaluator_ptr self, const SymbTable_ptr st, const hash_ptr const_hash)
{
  // Memoised results depend on the value table, so they are dropped with it. Call this again after
  // changing the contents of the same table, or old results are returned.
  if (self->cache != nullptr) free_assoc(self->cache);
  self->cache = new_assoc();
  self->st = st;
  self->const_hash = const_hash;
}

node_ptr BaseEvaluator_evaluate(BaseEvaluator_ptr self, node_ptr expr)
{
  if (expr == nullptr) return nullptr;
  TamrixEnv_ptr env = SymbTable_get_environment(self->st);
  // Kept between calls, so subexpressions common to several expressions are computed once per
  // context.
  if (self->cache == nullptr) self->cache = new_assoc();
  Walk walk{self, env, static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR)),
            ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER))};
  return walk.eval(expr, false);
}
