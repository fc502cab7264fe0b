// Dependency walkers: the node walker that finds the dependencies of the
// nodes of its type range.
#ifndef QORVY_CORE_COMPILE_DEPENDENCY_DEPENDENCYBASE_H
#define QORVY_CORE_COMPILE_DEPENDENCY_DEPENDENCYBASE_H

#include "core/node/NodeWalker.h"
#include "core/utils/Set.h"
#include "core/utils/assoc.h"

typedef struct SymbTable_TAG *SymbTable_ptr;
typedef struct DependencyBase_TAG *DependencyBase_ptr;

#define DEPENDENCY_BASE(x) ((DependencyBase_ptr)(x))

// A walker of [first, first + count - 1] that does not take Nil, whose
// get_dependencies is abstract (an internal error).
DependencyBase_ptr DependencyBase_create(TamrixEnv_ptr env, const char *name, int first,
                                         size_t count);
void DependencyBase_destroy(DependencyBase_ptr self);
// Calls the walker's get_dependencies: a new set owned by the caller. time
// is -2 untimed, -1 inside next(), or the step of an enclosing ATTIME.
Set_t DependencyBase_get_dependencies(DependencyBase_ptr self, SymbTable_ptr st, node_ptr formula,
                                      node_ptr context, int filter, bool preserve_time, int time,
                                      hash_ptr memo);

#endif /* QORVY_CORE_COMPILE_DEPENDENCY_DEPENDENCYBASE_H */
