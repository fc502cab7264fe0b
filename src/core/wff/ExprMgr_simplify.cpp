// Generic rebuilding through the simplifying constructors, whole-expression
// simplification with short-circuits, and timed expressions (explicit steps
// and their conversion back to current/next form).
#include "core/wff/ExprMgr_simplify.h"

#include "core/utils/TamrixEnv.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Set.h"
#include "core/utils/object.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr_arith.h"
#include "core/node/node_containers.h"
#include "core/wff/wffSymbols.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Lets a unique_ptr own a memo table, so each early return in the entry points below still frees
// it through free_assoc.
struct AssocDeleter {
  void operator()(st_table *h) const { free_assoc(h); }
};
using Memo = std::unique_ptr<st_table, AssocDeleter>;

TamrixEnv_ptr env_of(ExprMgr_ptr self)
{
  return EnvObject_get_environment(ENV_OBJECT(self));
}

ErrorMgr_ptr errors_of(ExprMgr_ptr self)
{
  return ERROR_MGR(TamrixEnv_get_value(env_of(self), ENV_ERROR_MANAGER));
}

inline node_ptr find(ExprMgr_ptr self, int type, node_ptr l, node_ptr r)
{
  return NodeMgr_find_node(ExprMgr_get_node_manager(self), type, l, r);
}

// The line and func arguments are the caller's __LINE__ and __func__, so the message points at the
// check that failed and not at this helper. The printed text is copied and its buffer freed before
// the report, because control does not come back from ErrorMgr_internal_error.
[[noreturn]] void internal_error_expr(ExprMgr_ptr self, int line, const char *func,
                                      const char *what, node_ptr expr)
{
  TamrixEnv_ptr env = env_of(self);
  char *text = sprint_node(
      static_cast<MasterPrinter_ptr>(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), expr);
  std::string copy = text != nullptr ? text : "";
  std::free(text);
  ErrorMgr_internal_error(errors_of(self), "%s:%d:%s: %s (%s)", "core/wff/ExprMgr",
                          line, func, what, copy.c_str());
}

[[noreturn]] void internal_error_plain(ExprMgr_ptr self, int line, const char *func,
                                       const char *what)
{
  ErrorMgr_internal_error(errors_of(self), "%s:%d:%s: %s", "core/wff/ExprMgr", line,
                          func, what);
}

// Node types at which the timing walks stop without looking at the children. ARRAY and BIT are in
// the list although they can refer to variables, so a walk that cares about them has to test for
// them before calling this, as time_interval does, or exclude them, as NextMover does for ARRAY.
bool is_constant_leaf(int type)
{
  switch (type) {
  case FAILURE: case ARRAY: case TRUE: case FALSE: case NUMBER: case BIT:
  case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC:
  case NUMBER_REAL: case NUMBER_EXP: case WORDARRAY: case UWCONST: case SWCONST:
    return true;
  default:
    return false;
  }
}

bool is_identifier(int type) { return type == ATOM || type == DOT; }

// Without a table nothing counts as frozen, so get_time then reports every identifier as current.
bool is_frozen(SymbTable_ptr table, node_ptr name)
{
  if (table == nullptr) return false;
  return Wff_symbol_is(table, Wff_resolve_symbol(table, name, nullptr), WFF_SYMBOL_FROZEN_VAR);
}

// Only node types that can stand for a symbol are passed to the resolver; anything else is
// answered false at once. The answer comes from the flag the resolver fills in, not from the name
// it returns.
bool is_declared_constant(SymbTable_ptr table, node_ptr e)
{
  if (table == nullptr) return false;
  int type = node_get_type(e);
  if (type != ATOM && type != DOT && type != NUMBER) return false;
  bool constant = false;
  (void)Wff_resolve_symbol(table, e, &constant);
  return constant;
}

// Values whose time does not matter: truth constants, numbers, words,
// numeric ranges and (with a table) declared constants and sets of them.
bool is_time_free(ExprMgr_ptr self, node_ptr e, SymbTable_ptr table)
{
  switch (node_get_type(e)) {
  case TRUE: case FALSE: case NUMBER: case NUMBER_UNSIGNED_WORD:
  case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
  case UWCONST: case SWCONST:
    return true;
  case TWODOTS:
    return car(e) != nullptr && cdr(e) != nullptr && node_get_type(car(e)) == NUMBER &&
           node_get_type(cdr(e)) == NUMBER;
  // A union is time free only if each flattened member is a plain number or a declared constant,
  // as in {1, red} with red declared. A single variable makes it time dependent. Without a table
  // even {1, 2} is answered false. The loop stops through its condition and not with a return, so
  // the set is released on both outcomes.
  case UNION: {
    if (table == nullptr) return false;
    Set_t members = Set_MakeFromUnion(ExprMgr_get_node_manager(self), e);
    bool all = true;
    for (Set_Iterator_t it = Set_GetFirstIter(members); all && !Set_IsEndIter(it);
         it = Set_GetNextIter(it)) {
      node_ptr m = NODE_PTR(Set_GetMember(members, it));
      all = node_get_type(m) == NUMBER || is_declared_constant(table, m);
    }
    Set_ReleaseSet(members);
    return all;
  }
  default:
    return is_declared_constant(table, e);
  }
}

// Bottom-up simplification: the children are simplified first, then the node is rebuilt through
// ExprMgr_resolve, where the folding happens. Results depend on the symbol table, so a memo must
// not be reused with a different one.
struct Simplifier {
  ExprMgr_ptr self;
  SymbTable_ptr table;
  hash_ptr memo;

  node_ptr resolve(node_ptr n, node_ptr l, node_ptr r)
  {
    return ExprMgr_resolve(self, table, node_get_type(n), l, r);
  }

  node_ptr run(node_ptr n)
  {
    if (n == nullptr) return nullptr;
    const int type = node_get_type(n);
    switch (type) {
    // The children of these leaves can be raw payloads, such as the integer inside a NUMBER, and
    // not expressions, so they are handed over as they are and never passed to run.
    case FAILURE: case ATOM: case NUMBER: case BIT: case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
      return find(self, type, car(n), cdr(n));
    case TRUE:
      return ExprMgr_true(self);
    case FALSE:
      return ExprMgr_false(self);
    case ARRAY: case DOT:
      return find(self, type, run(car(n)), run(cdr(n)));
    default:
      break;
    }

    // Null marks a missing entry. The leaves, truth constants, ARRAY and DOT handled above return
    // before this point and are never stored.
    node_ptr hit = NODE_PTR(find_assoc(memo, n));
    if (hit != nullptr) return hit;

    node_ptr res;
    switch (type) {
    // The left operand is simplified first and a FALSE ends the work, so the right one is not
    // visited at all. For example, FALSE & (x = 1 / 0) becomes FALSE without the division by zero
    // being reported, while with the operands swapped the division is reached first.
    case AND: {
      node_ptr l = run(car(n));
      res = ExprMgr_is_false(self, l) ? l : resolve(n, l, run(cdr(n)));
      break;
    }
    case OR: {
      node_ptr l = run(car(n));
      res = ExprMgr_is_true(self, l) ? l : resolve(n, l, run(cdr(n)));
      break;
    }
    // A false premise gives TRUE without visiting the conclusion. A conclusion that simplifies to
    // TRUE gets no shortcut here; it goes through resolve like the rest.
    case IMPLIES: {
      node_ptr l = run(car(n));
      res = ExprMgr_is_false(self, l) ? ExprMgr_true(self) : resolve(n, l, run(cdr(n)));
      break;
    }
    // The node has the shape CASE(COLON(condition, then), else). Once the condition is a truth
    // constant only the branch it selects is simplified, and the other is passed on untouched, so
    // an error in a dead branch is not raised. The COLON pair has to be rebuilt because
    // ExprMgr_resolve takes the condition and then part from its left operand.
    case CASE: case IFTHENELSE: {
      node_ptr c = run(car(car(n)));
      node_ptr then_part = cdr(car(n));
      node_ptr else_part = cdr(n);
      if (ExprMgr_is_true(self, c)) then_part = run(then_part);
      else if (ExprMgr_is_false(self, c)) else_part = run(else_part);
      else {
        then_part = run(then_part);
        else_part = run(else_part);
      }
      res = resolve(n, find(self, COLON, c, then_part), else_part);
      break;
    }
    case NOT: case UMINUS: case NEXT: case WSIZEOF: case CAST_TOINT: case FLOOR:
      res = resolve(n, run(car(n)), nullptr);
      break;
    // Only the operand is simplified; the right child is passed through unchanged.
    case EBU: case ABU: case EBF: case EBG: case ABF: case ABG:
      res = resolve(n, run(car(n)), cdr(n));
      break;
    case TWODOTS: case IFF: case XOR: case XNOR: case EQUAL: case NOTEQUAL:
    case LT: case GT: case LE: case GE: case UNION: case SETIN: case MOD:
    case PLUS: case MINUS: case TIMES: case DIVIDE: case LSHIFT: case RSHIFT:
    case LROTATE: case RROTATE: case BIT_SELECTION: case CONCATENATION:
    case CAST_BOOL: case CAST_WORD1: case CAST_SIGNED: case CAST_UNSIGNED:
    case EXTEND: case UWCONST: case SWCONST: case WRESIZE: {
      // The left operand gets its own statement because C++ does not fix the order in which call
      // arguments are evaluated. This way the left side is always simplified, and its errors
      // raised, before the right.
      node_ptr l = run(car(n));
      res = resolve(n, l, run(cdr(n)));
      break;
    }
    // Types without a simplifying rule here, ATTIME and COLON among them, keep their shape and
    // only have their children simplified.
    default: {
      node_ptr l = run(car(n));
      res = find(self, type, l, run(cdr(n)));
      break;
    }
    }
    insert_assoc(memo, n, res);
    return res;
  }
};

// ---- timing -----------------------------------------------------------------

struct Timer {
  ExprMgr_ptr self;
  SymbTable_ptr table;
  // get_time stores shifted integers in this table while untime stores nodes, so one table must
  // never serve both. Entries from untime also depend on the current step, which is why each entry
  // point creates a fresh table.
  hash_ptr memo;

  // Computes one time for the whole expression. Don't-care gives way to anything, current gives
  // way to a next or an explicit step, and of two remaining times the smaller wins. So x at 2 and
  // y at 3 gives 2, and x at 2 and plain z also gives 2.
  int get_time(node_ptr e)
  {
    if (e == nullptr) return EXPR_UNTIMED_DONTCARE;
    const int type = node_get_type(e);
    if (is_identifier(type))
      return is_frozen(table, e) ? EXPR_UNTIMED_DONTCARE : EXPR_UNTIMED_CURRENT;
    if (is_constant_leaf(type)) return EXPR_UNTIMED_CURRENT;

    // Times are stored with 10 added, because a lookup that yields 0 means the node was not seen
    // yet. Step 0 is therefore kept as 10, and the untimed marker -2 as 8.
    int stored = PTR_TO_INT(find_assoc(memo, e));
    if (stored != 0) return stored - 10;

    int res;
    // The explicit step applies only to an operand that is itself untimed. A constant operand
    // counts as current here, so it takes the step too, while a frozen variable stays don't-care
    // whatever the step is.
    if (type == ATTIME) {
      int inner = get_time(car(e));
      const int k = node_get_int(cdr(e));
      if (inner == EXPR_UNTIMED_DONTCARE) res = EXPR_UNTIMED_DONTCARE;
      else if (inner == EXPR_UNTIMED_CURRENT) res = k;
      else if (inner == EXPR_UNTIMED_NEXT)
        internal_error_plain(self, __LINE__, __func__, "Unexpected NEXT");
      else
        internal_error_plain(self, __LINE__, __func__, "Invalid nested ATTIME");
    }
    else {
      int l = get_time(car(e));
      int r = get_time(cdr(e));
      if (l == EXPR_UNTIMED_DONTCARE) res = r;
      else if (r == EXPR_UNTIMED_DONTCARE) res = l;
      else if (l == EXPR_UNTIMED_CURRENT) res = r;
      else if (r == EXPR_UNTIMED_CURRENT) res = l;
      else res = std::min(l, r);
    }
    insert_assoc(memo, e, NODE_FROM_INT(res + 10));
    return res;
  }

  // Rewrites explicit steps relative to cur: a step equal to cur disappears, cur + 1 becomes NEXT
  // and other steps are an internal error. With cur = 2, x at 2 and y at 3 turns into x and
  // NEXT(y), while a variable z at 4 is rejected. Nodes are rebuilt with find, so nothing is
  // simplified on the way.
  node_ptr untime(node_ptr e, int cur, bool in_next)
  {
    if (e == nullptr) return nullptr;
    const int type = node_get_type(e);
    if (is_identifier(type) || is_constant_leaf(type)) return e;

    node_ptr key = in_next ? find(self, NEXT, e, nullptr) : e;
    node_ptr hit = NODE_PTR(find_assoc(memo, key));
    if (hit != nullptr) return hit;

    node_ptr res;
    if (type == NEXT) {
      if (in_next) internal_error_expr(self, __LINE__, __func__, "Invalid nested NEXT", e);
      res = find(self, NEXT, untime(car(e), cur, true), nullptr);
    }
    else if (type == ATTIME) {
      node_ptr x = car(e);
      const int k = node_get_int(cdr(e));
      // A frozen variable has the same value at each step, so its step is dropped even when it is
      // neither cur nor cur + 1. This holds only when the variable is the direct operand of the
      // ATTIME.
      const bool frozen = x != nullptr && is_identifier(node_get_type(x)) && is_frozen(table, x);
      if (frozen || k == EXPR_UNTIMED_CURRENT || k == cur) res = untime(x, cur, in_next);
      else if (k == EXPR_UNTIMED_NEXT || k == cur + 1) {
        // The operand would already stand under a NEXT, and a second one cannot be expressed in
        // current/next form.
        if (in_next) internal_error_expr(self, __LINE__, __func__, "Invalid nested NEXT", e);
        res = find(self, NEXT, untime(x, cur, true), nullptr);
      }
      else
        internal_error_expr(self, __LINE__, __func__, "Invalid ATTIME node", e);
    }
    else {
      node_ptr l = untime(car(e), cur, in_next);
      res = find(self, type, l, untime(cdr(e), cur, in_next));
    }
    insert_assoc(memo, key, res);
    return res;
  }
};

// Looks for an ATTIME anywhere outside a NEXT; the walk does not enter a NEXT. The memo holds 1
// for untimed and 2 for timed, leaving 0 to mean not visited, so a table passed in by a caller
// must not hold entries of another kind.
bool is_timed_rec(node_ptr e, hash_ptr memo)
{
  if (e == nullptr) return false;
  const int type = node_get_type(e);
  if (is_identifier(type) || is_constant_leaf(type)) return false;
  if (type == NEXT) return false;
  if (type == ATTIME) return true;
  int stored = PTR_TO_INT(find_assoc(memo, e));
  if (stored != 0) return stored == 2;
  bool res = is_timed_rec(car(e), memo) || is_timed_rec(cdr(e), memo);
  insert_assoc(memo, e, NODE_FROM_INT(res ? 2 : 1));
  return res;
}

// x and !x are complements, and x -> x a tautology, only as truth values:
// on words the connectives are bitwise (!w xor w is the all-ones word), so
// the constructors' rules that fold such pairs to TRUE or FALSE must not
// see them.
bool word_tautology_pair(SymbTable_ptr table, int type, node_ptr l, node_ptr r)
{
  if (table == nullptr || l == nullptr || r == nullptr) return false;
  if (type != AND && type != OR && type != XOR && type != XNOR && type != IFF && type != IMPLIES)
    return false;
  // !w -> w is w, bitwise as well: implication only loses w -> w.
  bool c = type == IMPLIES ? l == r
                           : (node_get_type(l) == NOT && car(l) == r) || (node_get_type(r) == NOT && car(r) == l);
  if (!c) return false;
  // Only a declared variable (or its next value) is typed here: the type
  // checker reports names it cannot resolve, and callers rebuild formulas
  // that still hold such names (quantified objects, for one).
  node_ptr w = node_get_type(r) == NOT ? car(r) : r;
  // One NEXT is stripped for the symbol test only; the type is still asked for the full operand.
  node_ptr base = w != nullptr && node_get_type(w) == NEXT ? car(w) : w;
  if (base == nullptr || !Wff_symbol_is(table, base, WFF_SYMBOL_VAR)) return false;
  return Wff_type_is(Wff_expression_type(table, w, nullptr), WFF_TYPE_WORD);
}

}  // namespace

// Builds a node of the given type from operands that are already processed, choosing the
// constructor with the matching rules. Types not listed become plain shared nodes. The operands
// must have the shape the type expects: r is a NUMBER for ATTIME, and l is a COLON(condition,
// then) pair for CASE and IFTHENELSE.
node_ptr ExprMgr_resolve(ExprMgr_ptr self, SymbTable_ptr table, int type,
                         node_ptr l, node_ptr r)
{
  if (word_tautology_pair(table, type, l, r)) return find(self, type, l, r);
  switch (type) {
  case ATTIME: return ExprMgr_attime(self, l, node_get_int(r), table);
  case TWODOTS: return ExprMgr_range(self, l, r);
  case FALSE: return ExprMgr_false(self);
  case TRUE: return ExprMgr_true(self);
  case CASE: case IFTHENELSE: return ExprMgr_ite(self, car(l), cdr(l), r, table);
  case IMPLIES: return ExprMgr_implies(self, l, r);
  case OR: return ExprMgr_or(self, l, r);
  case XOR: return ExprMgr_xor(self, l, r);
  case XNOR: return ExprMgr_xnor(self, l, r);
  case AND: return ExprMgr_and(self, l, r);
  case IFF: return ExprMgr_simplify_iff(self, table, l, r);
  case NOT: return ExprMgr_not(self, l);
  case EQUAL: return ExprMgr_equal(self, l, r, table);
  case NOTEQUAL: return ExprMgr_notequal(self, l, r, table);
  case LE: return ExprMgr_le(self, l, r, table);
  case GE: return ExprMgr_ge(self, l, r, table);
  case SETIN: return ExprMgr_setin(self, l, r, table);
  case LT: return ExprMgr_simplify_lt(self, table, l, r);
  case GT: return ExprMgr_simplify_gt(self, table, l, r);
  case UNION: return ExprMgr_union(self, l, r);
  case NEXT: return ExprMgr_next(self, l, table);
  case MOD: return ExprMgr_mod(self, l, r);
  case PLUS: return ExprMgr_plus(self, l, r);
  case MINUS: return ExprMgr_minus(self, l, r);
  case TIMES: return ExprMgr_times(self, l, r);
  case DIVIDE: return ExprMgr_divide(self, l, r);
  case UMINUS: return ExprMgr_unary_minus(self, l);
  case LSHIFT: return ExprMgr_word_left_shift(self, l, r);
  case RSHIFT: return ExprMgr_word_right_shift(self, l, r);
  case LROTATE: return ExprMgr_word_left_rotate(self, l, r);
  case RROTATE: return ExprMgr_word_right_rotate(self, l, r);
  case BIT_SELECTION: return ExprMgr_simplify_word_bit_select(self, table, l, r);
  case CONCATENATION: return ExprMgr_word_concatenate(self, l, r);
  case CAST_BOOL: return ExprMgr_word1_to_bool(self, l);
  case CAST_WORD1: return ExprMgr_bool_to_word1(self, l);
  case CAST_SIGNED: return ExprMgr_unsigned_word_to_signed(self, l);
  case CAST_UNSIGNED: return ExprMgr_signed_word_to_unsigned(self, l);
  case EXTEND: return ExprMgr_simplify_word_extend(self, table, l, r);
  case UWCONST: case SWCONST: return ExprMgr_word_constant(self, table, type, l, r);
  case WRESIZE: return ExprMgr_simplify_word_resize(self, table, l, r);
  case WSIZEOF: return ExprMgr_wsizeof(self, l, r);
  case CAST_TOINT: return ExprMgr_cast_toint(self, l, r);
  case NFUNCTION: return ExprMgr_function(self, l, r);
  case FLOOR:
    // Flooring needs the types of the table.
    if (table != nullptr) return ExprMgr_simplify_floor(self, table, l);
    return find(self, type, l, r);
  default:
    return find(self, type, l, r);
  }
}

node_ptr ExprMgr_simplify(ExprMgr_ptr self, SymbTable_ptr table, node_ptr expr)
{
  Memo memo(new_assoc());
  node_ptr res = nullptr;
  ErrorMgr_ptr errors = errors_of(self);
  // Folding can report an error in the middle of the recursion, for instance a constant division
  // by zero. The failure branch then reports once more, which ends the current command, so the
  // return at the bottom is reached only after a successful run. A null expression simply yields
  // null.
  ERRMGR_TRY(errors) {
    Simplifier s{self, table, memo.get()};
    res = s.run(expr);
  }
  ERRMGR_FAIL {
    memo.reset();  // released before the report leaves this function
    ErrorMgr_rpterr(errors, "An error occurred during Expr_simplify");
  }
  return res;
}

// A time-free operand is returned without a wrapper: TRUE at 3 is just TRUE, whereas x at 3
// becomes ATTIME(x, NUMBER 3). Callers therefore cannot assume that the result is an ATTIME node.
node_ptr ExprMgr_attime(ExprMgr_ptr self, node_ptr e, int time, SymbTable_ptr table)
{
  if (e != nullptr && is_time_free(self, e, table)) return e;
  return find(self, ATTIME, e, find(self, NUMBER, NODE_FROM_INT(time), nullptr));
}

node_ptr ExprMgr_next(ExprMgr_ptr self, node_ptr e, SymbTable_ptr table)
{
  if (e != nullptr && is_time_free(self, e, table)) return e;
  return find(self, NEXT, e, nullptr);
}

node_ptr ExprMgr_attime_get_untimed(ExprMgr_ptr self, node_ptr attime)
{
  (void)self;
  return car(attime);
}

// The argument must be an ATTIME node, since its right child is read as a number without a check.
int ExprMgr_attime_get_time(ExprMgr_ptr self, node_ptr attime)
{
  (void)self;
  return node_get_int(cdr(attime));
}

bool ExprMgr_time_is_dont_care(ExprMgr_ptr self, int time)
{
  (void)self;
  return time == EXPR_UNTIMED_DONTCARE;
}

bool ExprMgr_time_is_current(ExprMgr_ptr self, int time)
{
  (void)self;
  return time == EXPR_UNTIMED_CURRENT;
}

bool ExprMgr_time_is_next(ExprMgr_ptr self, int time)
{
  (void)self;
  return time == EXPR_UNTIMED_NEXT;
}

int ExprMgr_get_time(ExprMgr_ptr self, SymbTable_ptr table, node_ptr expr)
{
  Memo memo(new_assoc());
  Timer t{self, table, memo.get()};
  return t.get_time(expr);
}

node_ptr ExprMgr_untimed_explicit_time(ExprMgr_ptr self, SymbTable_ptr table,
                                       node_ptr expr, int cur)
{
  Memo memo(new_assoc());
  Timer t{self, table, memo.get()};
  return t.untime(expr, cur, false);
}

// Takes the smallest explicit step in the expression as the current one, so a formula over steps 5
// and 6 comes back over current and next. A formula that also uses step 7 on a state variable ends
// in the internal error raised by untime.
node_ptr ExprMgr_untimed(ExprMgr_ptr self, SymbTable_ptr table, node_ptr expr)
{
  return ExprMgr_untimed_explicit_time(self, table, expr,
                                       ExprMgr_get_time(self, table, expr));
}

// A caller asking about many expressions can pass its own memo to share results between calls;
// with null a temporary one is used and freed here.
bool ExprMgr_is_timed(ExprMgr_ptr self, node_ptr expr, hash_ptr memo)
{
  (void)self;
  if (memo != nullptr) return is_timed_rec(expr, memo);
  Memo own(new_assoc());
  return is_timed_rec(expr, own.get());
}

// ---- time intervals, next to the leaves, syntactic classes ----------------

namespace {

// Smallest range covering the times added so far, with don't-care at both ends meaning empty.
// Adding 3 and then 1 gives lo = 1 and hi = 3. Adding an empty interval changes nothing, since
// both of its ends are ignored.
struct Interval {
  int lo = EXPR_UNTIMED_DONTCARE;
  int hi = EXPR_UNTIMED_DONTCARE;
  void add(int t)
  {
    if (t == EXPR_UNTIMED_DONTCARE) return;
    if (lo == EXPR_UNTIMED_DONTCARE || t < lo) lo = t;
    if (hi == EXPR_UNTIMED_DONTCARE || t > hi) hi = t;
  }
  void add(const Interval &o)
  {
    add(o.lo);
    add(o.hi);
  }
};

// ctx: -2 untimed, -1 under next, k >= 0 under an explicit step.
Interval time_interval(ExprMgr_ptr self, SymbTable_ptr table, node_ptr e, int ctx)
{
  Interval res;
  if (e == nullptr) return res;
  const int type = node_get_type(e);
  // This has to come before the constant test below, which also accepts ARRAY and BIT and would
  // return an empty interval for them.
  if (is_identifier(type) || type == ARRAY || type == BIT) {
    if (table == nullptr) {
      res.add(ctx);
      return res;
    }
    node_ptr name = Wff_resolve_symbol(table, e, nullptr);
    // Only variables that are not frozen add the context's time. Other symbols add nothing, apart
    // from an array element, whose two children are searched instead. Without a table each
    // identifier counts as a variable.
    if (Wff_symbol_is(table, name, WFF_SYMBOL_VAR)) {
      if (!Wff_symbol_is(table, name, WFF_SYMBOL_FROZEN_VAR)) res.add(ctx);
    }
    else if (type == ARRAY) {
      // An element of an array define: its index may read variables.
      res.add(time_interval(self, table, car(e), ctx));
      res.add(time_interval(self, table, cdr(e), ctx));
    }
    return res;
  }
  if (is_constant_leaf(type)) return res;
  if (type == NEXT) {
    // A NEXT is accepted only in untimed context, so one inside another NEXT or inside an explicit
    // step is an internal error. Plain x together with NEXT(y) gives the interval from -2 to -1.
    if (ctx != EXPR_UNTIMED_CURRENT) internal_error_plain(self, __LINE__, __func__, "Unexpected NEXT");
    return time_interval(self, table, car(e), EXPR_UNTIMED_NEXT);
  }
  if (type == ATTIME) {
    if (ctx == EXPR_UNTIMED_NEXT)
      internal_error_plain(self, __LINE__, __func__, "Invalid nexted ATTIME");
    if (ctx != EXPR_UNTIMED_CURRENT)
      internal_error_plain(self, __LINE__, __func__, "Invalid nested ATTIME");
    // The step becomes the context for everything below, and only the variables found there record
    // it. A constant under a step thus leaves the interval empty, unlike in get_time, where it
    // takes the step.
    return time_interval(self, table, car(e), node_get_int(cdr(e)));
  }
  res.add(time_interval(self, table, car(e), ctx));
  res.add(time_interval(self, table, cdr(e), ctx));
  return res;
}

// Pushes NEXT down to the variables, so NEXT(s + 1) becomes NEXT(s) + 1 for a state variable s.
// Nodes are rebuilt through ExprMgr_resolve, so the result may also come out simplified.
struct NextMover {
  ExprMgr_ptr self;
  SymbTable_ptr table;
  hash_ptr memo;

  node_ptr run(node_ptr e, bool in_next)
  {
    if (e == nullptr) return nullptr;
    const int type = node_get_type(e);
    if (is_constant_leaf(type) && type != ARRAY) return e;
    // Under a next the key is NEXT(e), which is also the key of the node NEXT(e) met outside one.
    // Sharing the entry is correct because that node's result is by definition run(e, true).
    node_ptr key = in_next ? find(self, NEXT, e, nullptr) : e;
    node_ptr hit = NODE_PTR(find_assoc(memo, key));
    if (hit != nullptr) return hit;

    node_ptr res;
    if (type == NEXT) {
      if (in_next) internal_error_expr(self, __LINE__, __func__, "Invalid nested NEXT", e);
      res = run(car(e), true);
    }
    else if (is_identifier(type) || type == ARRAY) {
      if (!in_next) res = e;
      else {
        bool constant = false;
        node_ptr name = Wff_resolve_symbol(table, e, &constant);
        // Only state variables receive a NEXT. Frozen variables and constants do not change
        // between steps, so the NEXT vanishes, and an input has no next value to refer to. The
        // resolved name replaces the original node in the result.
        if (Wff_symbol_is(table, name, WFF_SYMBOL_STATE_VAR)) res = ExprMgr_next(self, name, table);
        else if (Wff_symbol_is(table, name, WFF_SYMBOL_FROZEN_VAR) || constant)
          res = name;
        else if (Wff_symbol_is(table, name, WFF_SYMBOL_INPUT_VAR))
          internal_error_plain(self, __LINE__, __func__, "Invalid next arounf an input");
        else if (type == ARRAY) {
          // An index expression into an array of variables.
          node_ptr r = run(cdr(e), in_next);
          res = ExprMgr_resolve(self, table, type, run(car(e), in_next), r);
        }
        else {
          TamrixEnv_ptr env = env_of(self);
          char *text = sprint_node(
              static_cast<MasterPrinter_ptr>(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), e);
          std::string copy = text != nullptr ? text : "";
          std::free(text);
          ErrorMgr_internal_error(errors_of(self),
                                  "%s:%d:%s: Expression not flattened and/or define not "
                                  "inlined.\n \"%s\"\n",
                                  "core/wff/ExprMgr", __LINE__, __func__, copy.c_str());
        }
      }
    }
    else {
      node_ptr r = run(cdr(e), in_next);
      res = ExprMgr_resolve(self, table, type, run(car(e), in_next), r);
    }
    insert_assoc(memo, key, res);
    return res;
  }
};

bool is_syntax_leaf(int type)
{
  switch (type) {
  case TRUE: case FALSE: case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD:
  case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: case UWCONST: case SWCONST:
  case ATOM: case DOT: case ARRAY: case BIT: case SELF: case FAILURE:
    return true;
  default:
    return false;
  }
}

// COLON belongs here because it holds the condition and then part of a CASE; without it every
// conditional would be rejected.
bool is_boolean_connective(int type)
{
  switch (type) {
  case AND: case OR: case NOT: case IMPLIES: case IFF: case XOR: case XNOR: case CASE:
  case IFTHENELSE: case COLON:
    return true;
  default:
    return false;
  }
}

bool is_term_operator(int type)
{
  switch (type) {
  case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE: case SETIN: case UNION:
  case TWODOTS: case PLUS: case MINUS: case TIMES: case DIVIDE: case MOD: case UMINUS:
  case LSHIFT: case RSHIFT: case LROTATE: case RROTATE: case BIT_SELECTION:
  case CONCATENATION: case EXTEND: case WRESIZE: case WSIZEOF: case CAST_BOOL:
  case CAST_WORD1: case CAST_SIGNED: case CAST_UNSIGNED: case CAST_TOINT: case FLOOR:
  case CAST_TO_UNSIGNED_WORD: case WAREAD: case WAWRITE: case COUNT: case CONS:
  case NFUNCTION:
    return true;
  default:
    return false;
  }
}

// Walks down with the class of formula still allowed at that point and fails on the first node
// that does not fit. Null children are accepted, which lets unary operators share the binary code.
// ATTIME is in none of the lists, so timed expressions are rejected in each class.
bool syntax_ok(node_ptr e, int cls)
{
  if (e == nullptr) return true;
  const int type = node_get_type(e);
  if (is_syntax_leaf(type)) return true;
  if (is_boolean_connective(type)) return syntax_ok(car(e), cls) && syntax_ok(cdr(e), cls);
  // The class is narrowed for the operands: LTL drops to the next layer and CTL to the
  // propositional one. In an LTL formula next(x) = 1 is accepted, but a temporal operator used as
  // an operand of the equality is not.
  if (is_term_operator(type)) {
    // Below a relation only the propositional layer (with next for LTL)
    // may appear.
    int inner = cls == EXPR_SYNTAX_LTL ? EXPR_SYNTAX_NEXT
                : cls == EXPR_SYNTAX_CTL ? EXPR_SYNTAX_PROPOSITIONAL
                                         : cls;
    return syntax_ok(car(e), inner) && syntax_ok(cdr(e), inner);
  }
  switch (type) {
  // The operand is checked as propositional whatever the outer class was, so next(a & next(b))
  // fails at the inner next.
  case NEXT:
    return (cls == EXPR_SYNTAX_NEXT || cls == EXPR_SYNTAX_LTL) &&
           syntax_ok(car(e), EXPR_SYNTAX_PROPOSITIONAL);
  case S: case U: case X: case G: case F: case Y: case Z: case H: case O:
    return cls == EXPR_SYNTAX_LTL && syntax_ok(car(e), cls) && syntax_ok(cdr(e), cls);
  case EU: case AU: case EX: case AX: case EF: case AF: case EG: case AG:
    return cls == EXPR_SYNTAX_CTL && syntax_ok(car(e), cls) && syntax_ok(cdr(e), cls);
  case EBU: case ABU: case EBF: case EBG: case ABF: case ABG:
    // The right child holds the bounds.
    return cls == EXPR_SYNTAX_CTL && syntax_ok(car(e), cls);
  default:
    return false;
  }
}

}  // namespace

// Returns a newly allocated pair, earliest time first, which the caller has to free. Both entries
// are don't-care when no variable that can change was found.
int32_t *ExprMgr_get_time_interval(ExprMgr_ptr self, SymbTable_ptr table, node_ptr expr)
{
  Interval iv = time_interval(self, table, expr, EXPR_UNTIMED_CURRENT);
  int32_t *res = ALLOC(int32_t, 2);
  res[0] = iv.lo;
  res[1] = iv.hi;
  return res;
}

// The walk starts outside any NEXT, so parts of the expression without one keep their variables as
// they are.
node_ptr ExprMgr_move_next_to_leaves(ExprMgr_ptr self, SymbTable_ptr table, node_ptr expr)
{
  Memo memo(new_assoc());
  NextMover m{self, table, memo.get()};
  return m.run(expr, false);
}

// The range test relies on the class constants being consecutive, from propositional up to CTL. A
// null expression counts as correct for any valid class.
bool ExprMgr_is_syntax_correct(node_ptr expr, int cls)
{
  if (cls < EXPR_SYNTAX_PROPOSITIONAL || cls > EXPR_SYNTAX_CTL) return false;
  return syntax_ok(expr, cls);
}
