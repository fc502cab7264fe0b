// Typing rules of the property patterns: the formulas are Boolean, bounds
// and delays number-like, DELAY_EVENT a Boolean event with an integer delay.
// A pattern that passes has the Boolean type, so that patterns are checked
// by the symbol table's type checker like any other expression.
#include "addons/patterns/patterns_checker/CheckerPatterns.h"

#include "core/compile/symb_table/SymbType.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/compile/type_checking/TypeChecker_private.h"
#include "core/compile/type_checking/checkers/CheckerBase_private.h"
#include "core/node/node.h"
#include "core/parser/parser.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"

// Types pattern nodes and reports the ill-typed ones, through two hooks plugged into the checker
// base. The first types the operands by way of the base, which can lead back here for a nested
// DELAY_EVENT, and stores the verdict with the type checker. When the operands have types but not
// the right ones, it raises a violation, and the second hook prints the message and tells errors
// from warnings. Both hooks take nodes apart by the same three layouts, so a change of a node's
// shape must be made in both. The base is the first member, so a checker pointer can be cast to
// it.
typedef struct CheckerPatterns_TAG {
  CheckerBase __parent__;
} CheckerPatterns;

namespace {

TamrixEnv_ptr env_of(CheckerBase_ptr self) { return EnvObject_get_environment(ENV_OBJECT(self)); }

// Boolean is accepted because a bound may be an event, and a DELAY_EVENT that passes has the
// Boolean type itself. So 5 and DELAY_EVENT(e, 2) both pass as bounds.
bool is_number_like(SymbType_ptr t) { return SymbType_is_boolean(t) || SymbType_is_integer(t); }

// Needs a case for each type that the range test in checker_patterns_check_expr lets through,
// since the violation handler names such nodes with it.
const char *pattern_name(int kind)
{
  switch (kind) {
    case INITIALLY_HOLDS: return "INITIALLY_HOLDS";
    case INITIALLY_HOLDS_AFTER: return "INITIALLY_HOLDS_AFTER";
    case INITIALLY_OCCURS: return "INITIALLY_OCCURS";
    case INITIALLY_OCCURS_AFTER: return "INITIALLY_OCCURS_AFTER";
    case ALWAYS_HOLDS_AFTER: return "ALWAYS_HOLDS_AFTER";
    case ALWAYS_OCCURS_AFTER: return "ALWAYS_OCCURS_AFTER";
    case DELAY_EVENT: return "DELAY_EVENT";
    default: error_unreachable_code();
  }
}

SymbType_ptr checker_patterns_check_expr(CheckerBase_ptr self, node_ptr expr, node_ptr context)
{
  TypeChecker_ptr tc = checker_base_get_type_checker(self);
  TamrixEnv_ptr env = env_of(self);
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  // The type of an expression can depend on its context, so the context is part of the memo key.
  // The node manager shares equal nodes, so a later check of the same pair finds the same key.
  node_ptr key = context != nullptr ? NodeMgr_find_node(nodes, CONTEXT, context, expr) : expr;
  SymbType_ptr memo = tc_lookup_expr_type(tc, key);
  if (memo != nullptr) return memo;

  const int kind = node_get_type(expr);
  // A range test, so it relies on the pattern types being numbered together, with INITIALLY_HOLDS
  // lowest and DELAY_EVENT highest.
  if (kind < INITIALLY_HOLDS || kind > DELAY_EVENT) {
    ErrorMgr_internal_error(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)),
                            "checker_patterns_check_expr: not supported type");
  }
  auto type_of = [&](node_ptr e) { return checker_base_check_operand(self, e, context); };

  bool ok;
  bool failed = false;
  // Remembers that an operand has the error type, but lets the remaining operands be typed too, so
  // that their errors also come out in this run.
  auto typed = [&](node_ptr e) {
    SymbType_ptr t = type_of(e);
    if (SymbType_is_error(t)) failed = true;
    return t;
  };
  // The event is in car and the delay in cdr. The delay must be an integer; a Boolean, though fine
  // as a bound, is refused here.
  if (kind == DELAY_EVENT) {
    SymbType_ptr e = typed(car(expr));
    SymbType_ptr t = typed(cdr(expr));
    ok = !failed && SymbType_is_boolean(e) && SymbType_is_integer(t);
  }
  else if (kind == INITIALLY_HOLDS || kind == INITIALLY_OCCURS) {
    // Laid out as (p . (lo . hi)): one formula, then its two bounds.
    SymbType_ptr p = typed(car(expr));
    SymbType_ptr lo = typed(car(cdr(expr)));
    SymbType_ptr hi = typed(cdr(cdr(expr)));
    ok = !failed && SymbType_is_boolean(p) && is_number_like(lo) && is_number_like(hi);
  }
  else {
    // Laid out as ((p . q) . (a . b)): two formulas, then the two bounds.
    SymbType_ptr p = typed(car(car(expr)));
    SymbType_ptr q = typed(cdr(car(expr)));
    SymbType_ptr a = typed(car(cdr(expr)));
    SymbType_ptr b = typed(cdr(cdr(expr)));
    ok = !failed && SymbType_is_boolean(p) && SymbType_is_boolean(q) && is_number_like(a) && is_number_like(b);
  }
  SymbType_ptr result;
  // The fault lies in an operand, so the pattern takes the error type without raising a violation
  // of its own.
  if (failed) result = SymbTablePkg_error_type(env);
  else if (ok) result = SymbTablePkg_boolean_type(env);
  else {
    // A violation graded as a warning, or ignored, still gives the Boolean type, so such a pattern
    // goes on to be compiled.
    result = checker_base_manage_violation(self, TC_VIOLATION_TYPE_MANDATORY, key) ? SymbTablePkg_error_type(env)
                                                                                     : SymbTablePkg_boolean_type(env);
  }
  // Error results are stored as well, so checking the same pattern again stops at the memo and
  // repeats no message.
  return tc_set_expression_type(tc, key, result);
}

bool checker_patterns_viol_handler(CheckerBase_ptr self, TypeCheckViolation v, node_ptr expr)
{
  TypeChecker_ptr tc = checker_base_get_type_checker(self);
  TamrixEnv_ptr env = env_of(self);
  node_ptr context = nullptr;
  node_ptr e = expr;
  // Undoes the key built by checker_patterns_check_expr; the context is kept because printing the
  // operand types needs it.
  if (node_get_type(e) == CONTEXT) {
    context = car(e);
    e = cdr(e);
  }
  // Grade 0 drops the violation silently, 2 makes it an error, and another grade prints a warning
  // but returns false.
  const int grade = type_checker_grade_violation(tc, v, false);
  if (grade == 0) return false;
  const bool is_error = grade == 2;
  StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
  FILE *err = StreamMgr_get_error_stream(streams);
  type_checker_print_error_message(tc, e, is_error);
  if (v != TC_VIOLATION_TYPE_MANDATORY && v != TC_VIOLATION_TYPE_BACK_COMP && v != TC_VIOLATION_TYPE_WARNING)
    error_unreachable_code();
  const int kind = node_get_type(e);
  std::fputs(is_error ? "illegal " : "potentially incorrect ", err);
  std::fputs("operand types of: ", err);
  std::fputs(pattern_name(kind), err);
  std::fputs("\" : ", err);
  auto ty = [&](node_ptr n) { checker_base_print_type(self, err, n, context); };
  if (kind == DELAY_EVENT) {
    ty(car(e));
    std::fputs(" and ", err);
    ty(cdr(e));
  }
  else if (kind == INITIALLY_HOLDS || kind == INITIALLY_OCCURS) {
    ty(car(e));
    std::fputs(" , ", err);
    ty(car(cdr(e)));
    std::fputs(" and ", err);
    ty(cdr(cdr(e)));
  }
  else {
    ty(car(car(e)));
    std::fputs(" , ", err);
    ty(cdr(car(e)));
    std::fputs(" , ", err);
    ty(car(cdr(e)));
    std::fputs(" and ", err);
    ty(cdr(cdr(e)));
  }
  std::fputs("\n", err);
  return is_error;
}

void checker_patterns_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  // The base is taken down while the object still exists; the memory itself goes last.
  checker_base_deinit(CHECKER_BASE(object));
  FREE(object);
}

}  // namespace

CheckerPatterns_ptr CheckerPatterns_create(TamrixEnv_ptr env)
{
  CheckerPatterns_ptr self = ALLOC(CheckerPatterns, 1);
  // Claims 8 node types starting at 10000, so 10000 to 10007. A type in that block which fails the
  // range test of checker_patterns_check_expr ends in its internal error.
  checker_base_init(CHECKER_BASE(self), env, "PATTERNS CHECKER", 10000, 8);
  // The hooks are set after the base is initialised, so that the initialisation cannot overwrite
  // them.
  OBJECT(self)->finalize = checker_patterns_finalize;
  CHECKER_BASE(self)->check_expr = checker_patterns_check_expr;
  CHECKER_BASE(self)->viol_handler = checker_patterns_viol_handler;
  return self;
}
