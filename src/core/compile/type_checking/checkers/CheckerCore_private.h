// The core checker record, for the statement checker built on it.
#ifndef QORVY_CORE_COMPILE_TYPE_CHECKING_CHECKERS_CHECKERCORE_PRIVATE_H
#define QORVY_CORE_COMPILE_TYPE_CHECKING_CHECKERS_CHECKERCORE_PRIVATE_H

#include "core/compile/type_checking/checkers/CheckerBase_private.h"
#include "core/compile/type_checking/checkers/CheckerCore.h"

typedef struct CheckerCore_TAG {
  CheckerBase __parent__;
} CheckerCore;

void checker_core_init(CheckerCore_ptr self, TamrixEnv_ptr env, const char *name, int low,
                       size_t num);
void checker_core_deinit(CheckerCore_ptr self);
SymbType_ptr checker_core_check_expr(CheckerBase_ptr self, node_ptr expr, node_ptr context);
bool checker_core_viol_handler(CheckerBase_ptr self, TypeCheckViolation v, node_ptr expr);
// The operator name of the expression inside violation texts.
void checker_core_print_operator(CheckerBase_ptr self, FILE *file, node_ptr expr);

#endif
