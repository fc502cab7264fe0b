// The type checker's services for its checker walkers: dispatch, memo,
// memo switch and the header of violation messages.
#ifndef QORVY_CORE_COMPILE_TYPE_CHECKING_TYPECHECKER_PRIVATE_H
#define QORVY_CORE_COMPILE_TYPE_CHECKING_TYPECHECKER_PRIVATE_H

#include "core/compile/type_checking/TypeChecker.h"

// Hands the expression to the first registered checker that handles its
// node type; a warning and the error type when none does.
SymbType_ptr type_checker_check_expression(TypeChecker_ptr self, node_ptr expr,
                                           node_ptr context);
// NULL while memoising is off or the key is unknown.
SymbType_ptr tc_lookup_expr_type(TypeChecker_ptr self, node_ptr key);
// Stores only while memoising is on; returns the type in every case.
SymbType_ptr tc_set_expression_type(TypeChecker_ptr self, node_ptr key, SymbType_ptr type);
// true lowers the memo-off counter (not below 0), false raises it.
void type_checker_enable_memoizing(TypeChecker_ptr self, bool enabled);
// The "\nTYPE ERROR file F: line N : " header (or TYPE WARNING).
void type_checker_print_error_message(TypeChecker_ptr self, node_ptr expr, bool is_error);

// Replicated properties bracket their temporary declarations with these:
// while one is open the redeclare trigger leaves the memo-off counter alone.
void type_checker_begin_replication(TypeChecker_ptr self);
void type_checker_end_replication(TypeChecker_ptr self);
int type_checker_get_memoizing_counter(TypeChecker_ptr self);
void type_checker_set_memoizing_counter(TypeChecker_ptr self, int counter);

// The grade of a violation under the options: 0 silence, 1 warning, 2 error.
// Codes 4 (and 10 when backward_compat_dup) depend on backward_compatibility.
int type_checker_grade_violation(TypeChecker_ptr self, TypeCheckViolation v,
                                 bool dup_is_back_comp);

// The memo key of (expr, context).
node_ptr type_checker_make_key(TypeChecker_ptr self, node_ptr expr, node_ptr context);

#endif /* QORVY_CORE_COMPILE_TYPE_CHECKING_TYPECHECKER_PRIVATE_H */
