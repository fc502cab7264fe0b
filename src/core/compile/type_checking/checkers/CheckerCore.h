// The core checker: type rules of the modelling language's expressions,
// words, arrays and function calls.
#ifndef QORVY_CORE_COMPILE_TYPE_CHECKING_CHECKERS_CHECKERCORE_H
#define QORVY_CORE_COMPILE_TYPE_CHECKING_CHECKERS_CHECKERCORE_H

#include "core/compile/type_checking/checkers/CheckerBase.h"

typedef struct CheckerCore_TAG *CheckerCore_ptr;
#define CHECKER_CORE(x) ((CheckerCore_ptr)(x))

CheckerCore_ptr CheckerCore_create(TamrixEnv_ptr env);

#endif
