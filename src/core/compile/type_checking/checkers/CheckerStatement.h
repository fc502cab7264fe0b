// The statement checker: sections and specifications that wrap expressions.
#ifndef QORVY_CORE_COMPILE_TYPE_CHECKING_CHECKERS_CHECKERSTATEMENT_H
#define QORVY_CORE_COMPILE_TYPE_CHECKING_CHECKERS_CHECKERSTATEMENT_H

#include "core/compile/type_checking/checkers/CheckerCore.h"

typedef struct CheckerStatement_TAG *CheckerStatement_ptr;
#define CHECKER_STATEMENT(x) ((CheckerStatement_ptr)(x))

CheckerStatement_ptr CheckerStatement_create(TamrixEnv_ptr env);

#endif
