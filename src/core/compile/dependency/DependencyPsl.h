// The dependency walker of PSL (node types 1000 to 1061, taking Nil).
#ifndef QORVY_CORE_COMPILE_DEPENDENCY_DEPENDENCYPSL_H
#define QORVY_CORE_COMPILE_DEPENDENCY_DEPENDENCYPSL_H

#include "core/compile/dependency/DependencyBase.h"

typedef struct DependencyPsl_TAG *DependencyPsl_ptr;

DependencyPsl_ptr DependencyPsl_create(TamrixEnv_ptr env, const char *name);

#endif /* QORVY_CORE_COMPILE_DEPENDENCY_DEPENDENCYPSL_H */
