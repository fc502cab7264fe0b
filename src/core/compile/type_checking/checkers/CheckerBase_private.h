// The checker walker record and the services derived checkers use.
#ifndef QORVY_CORE_COMPILE_TYPE_CHECKING_CHECKERS_CHECKERBASE_PRIVATE_H
#define QORVY_CORE_COMPILE_TYPE_CHECKING_CHECKERS_CHECKERBASE_PRIVATE_H

#include "core/compile/type_checking/checkers/CheckerBase.h"
#include "core/node/NodeWalker_private.h"

typedef bool (*CheckerBase_ViolationHandler)(CheckerBase_ptr self, TypeCheckViolation v,
                                             node_ptr expr);
typedef SymbType_ptr (*CheckerBase_CheckExpr)(CheckerBase_ptr self, node_ptr expr,
                                              node_ptr context);

typedef struct CheckerBase_TAG {
  NodeWalker __parent__;
  CheckerBase_ViolationHandler viol_handler;
  CheckerBase_CheckExpr check_expr;
} CheckerBase;

void checker_base_init(CheckerBase_ptr self, TamrixEnv_ptr env, const char *name, int low,
                       size_t num);
void checker_base_deinit(CheckerBase_ptr self);
// Calls the handler slot: true when the violation is an error.
bool checker_base_manage_violation(CheckerBase_ptr self, TypeCheckViolation v, node_ptr expr);
// Prints the master's type of the expression in the context.
void checker_base_print_type(CheckerBase_ptr self, FILE *file, node_ptr expr, node_ptr context);
// The master type checker of the walker.
TypeChecker_ptr checker_base_get_type_checker(CheckerBase_ptr self);
// Types an operand: this walker when it handles the node type, else the master.
SymbType_ptr checker_base_check_operand(CheckerBase_ptr self, node_ptr expr, node_ptr context);

#endif
