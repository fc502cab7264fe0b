// Generic rebuilding through the simplifying constructors, whole-expression
// simplification, and the constructors and queries of timed expressions.
#ifndef QORVY_CORE_WFF_EXPRMGR_SIMPLIFY_H
#define QORVY_CORE_WFF_EXPRMGR_SIMPLIFY_H

#include "core/wff/ExprMgr.h"

#include "core/utils/assoc.h"

// Time codes; a non-negative value is an explicit time step.
#define EXPR_UNTIMED_DONTCARE (-3)
#define EXPR_UNTIMED_CURRENT (-2)
#define EXPR_UNTIMED_NEXT (-1)

// The node of that type over l and r, built by the operator's simplifying
// constructor; types without one give the plain shared node.
node_ptr ExprMgr_resolve(ExprMgr_ptr self, SymbTable_ptr table, int type,
                         node_ptr l, node_ptr r);

// Bottom-up simplification. An error raised by a constructor (a constant
// division by zero, say) is reported once more as "An error occurred during
// Expr_simplify" and ends the current command; the memo is released on
// both paths.
node_ptr ExprMgr_simplify(ExprMgr_ptr self, SymbTable_ptr table, node_ptr expr);

// e at step time / at the next step; constants are returned unchanged.
node_ptr ExprMgr_attime(ExprMgr_ptr self, node_ptr e, int time,
                        SymbTable_ptr table);
node_ptr ExprMgr_next(ExprMgr_ptr self, node_ptr e, SymbTable_ptr table);
node_ptr ExprMgr_attime_get_untimed(ExprMgr_ptr self, node_ptr attime);
int ExprMgr_attime_get_time(ExprMgr_ptr self, node_ptr attime);

bool ExprMgr_time_is_dont_care(ExprMgr_ptr self, int time);
bool ExprMgr_time_is_current(ExprMgr_ptr self, int time);
bool ExprMgr_time_is_next(ExprMgr_ptr self, int time);

// The current step of a timed expression (a time code or a step). Mixed
// steps that no single next can express are internal errors.
int ExprMgr_get_time(ExprMgr_ptr self, SymbTable_ptr table, node_ptr expr);
// expr rewritten relative to step cur: its own step untimed, the following
// step under next; any other step is an internal error.
node_ptr ExprMgr_untimed_explicit_time(ExprMgr_ptr self, SymbTable_ptr table,
                                       node_ptr expr, int cur);
node_ptr ExprMgr_untimed(ExprMgr_ptr self, SymbTable_ptr table, node_ptr expr);
// Whether expr has an ATTIME node outside every NEXT. A given memo is used
// and filled (it may be shared by calls); null uses a temporary one.
bool ExprMgr_is_timed(ExprMgr_ptr self, node_ptr expr, hash_ptr memo);

// The least and greatest time at which expr reads a variable (frozen
// variables and constants do not count; -3 when none does), as a new pair
// the caller releases with FREE. Next or explicit time inside an explicit
// time, or explicit time inside next, is an internal error.
int32_t *ExprMgr_get_time_interval(ExprMgr_ptr self, SymbTable_ptr table, node_ptr expr);
// expr with every next pushed down to its state variables. Next of an input
// variable, or of a name that is not a flattened variable or constant, is
// an internal error.
node_ptr ExprMgr_move_next_to_leaves(ExprMgr_ptr self, SymbTable_ptr table, node_ptr expr);

// Syntactic classes of ExprMgr_is_syntax_correct.
typedef enum ExprMgrSyntaxClass_TAG {
  EXPR_SYNTAX_PROPOSITIONAL = 0,
  EXPR_SYNTAX_NEXT = 1,
  EXPR_SYNTAX_LTL = 2,
  EXPR_SYNTAX_CTL = 3
} ExprMgrSyntaxClass;

// Whether expr belongs to the class: propositional; with next over
// propositional operands; LTL (temporal operators above the relations);
// CTL (path quantifiers above propositional relations).
bool ExprMgr_is_syntax_correct(node_ptr expr, int cls);

#endif /* QORVY_CORE_WFF_EXPRMGR_SIMPLIFY_H */
