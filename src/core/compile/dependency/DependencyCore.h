// The dependency walker of the SMV language (node types 100 to 255,
// taking Nil).
#ifndef QORVY_CORE_COMPILE_DEPENDENCY_DEPENDENCYCORE_H
#define QORVY_CORE_COMPILE_DEPENDENCY_DEPENDENCYCORE_H

#include "core/compile/dependency/DependencyBase.h"

typedef struct DependencyCore_TAG *DependencyCore_ptr;

DependencyCore_ptr DependencyCore_create(TamrixEnv_ptr env, const char *name);

#endif /* QORVY_CORE_COMPILE_DEPENDENCY_DEPENDENCYCORE_H */
