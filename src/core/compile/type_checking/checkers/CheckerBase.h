// The base class of type-checker walkers: one range of node types, a
// violation handler and the typing rules.
#ifndef QORVY_CORE_COMPILE_TYPE_CHECKING_CHECKERS_CHECKERBASE_H
#define QORVY_CORE_COMPILE_TYPE_CHECKING_CHECKERS_CHECKERBASE_H

#include <cstddef>
#include <cstdio>

#include "core/compile/type_checking/TypeChecker.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct CheckerBase_TAG *CheckerBase_ptr;

#define CHECKER_BASE(x) ((CheckerBase_ptr)(x))

// A checker of the codes [low, low + num - 1] whose two operations are
// abstract (an internal error when called).
CheckerBase_ptr CheckerBase_create(TamrixEnv_ptr env, const char *name, int low, size_t num);
SymbType_ptr CheckerBase_check_expr(CheckerBase_ptr self, node_ptr expr, node_ptr context);

#endif
