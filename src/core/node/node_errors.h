// The error manager's operations that build or look inside nodes: failure
// nodes (an error kept in an expression until it is evaluated) and the
// assignment errors that name the variable of a next or init expression.
#ifndef QORVY_CORE_NODE_NODE_ERRORS_H
#define QORVY_CORE_NODE_NODE_ERRORS_H

#include "core/utils/ErrorMgr.h"

// The shared FAILURE node carrying the message (interned), kind and line.
node_ptr ErrorMgr_failure_make(ErrorMgr_ptr self, const char *msg,
                               FailureKind kind, int lineno);
int ErrorMgr_failure_get_lineno(ErrorMgr_ptr self, node_ptr failure);
// FAILURE_UNSPECIFIED and "Unknown" for a node that is not a failure node.
FailureKind ErrorMgr_failure_get_kind(ErrorMgr_ptr self, node_ptr failure);
const char *ErrorMgr_failure_get_msg(ErrorMgr_ptr self, node_ptr failure);
// A located error at the node's line with its message.
[[noreturn]] void ErrorMgr_report_failure_node(ErrorMgr_ptr self,
                                               node_ptr failure);
[[noreturn]] void ErrorMgr_error_assign_frozen_var(ErrorMgr_ptr self,
                                                   node_ptr expr);
[[noreturn]] void ErrorMgr_error_assign_input_var(ErrorMgr_ptr self,
                                                  node_ptr expr);
void ErrorMgr_warning_possible_array_out_of_bounds(ErrorMgr_ptr self,
                                                   node_ptr failure);
void ErrorMgr_warning_possible_div_by_zero(ErrorMgr_ptr self,
                                           node_ptr failure);
void ErrorMgr_warning_case_not_exhaustive(ErrorMgr_ptr self, node_ptr failure);
void ErrorMgr_warning_failure_node(ErrorMgr_ptr self, node_ptr failure);

#endif
