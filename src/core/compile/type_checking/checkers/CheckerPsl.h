// The PSL checker: SEREs, temporal operators and replicated properties.
#ifndef QORVY_CORE_COMPILE_TYPE_CHECKING_CHECKERS_CHECKERPSL_H
#define QORVY_CORE_COMPILE_TYPE_CHECKING_CHECKERS_CHECKERPSL_H

#include "core/compile/type_checking/checkers/CheckerBase.h"

typedef struct CheckerPsl_TAG *CheckerPsl_ptr;
#define CHECKER_PSL(x) ((CheckerPsl_ptr)(x))

CheckerPsl_ptr CheckerPsl_create(TamrixEnv_ptr env);

#endif
