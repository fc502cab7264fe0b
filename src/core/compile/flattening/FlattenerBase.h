// Flattener walkers: the node walker that flattens the nodes of its type
// range; add-ons derive their own flatteners from it.
#ifndef QORVY_CORE_COMPILE_FLATTENING_FLATTENERBASE_H
#define QORVY_CORE_COMPILE_FLATTENING_FLATTENERBASE_H

#include "core/compile/flattening/MasterCompileFlattener.h"
#include "core/node/NodeWalker.h"
#include "core/utils/assoc.h"

typedef struct FlattenerBase_TAG *FlattenerBase_ptr;

#define FLATTENER_BASE(x) ((FlattenerBase_ptr)(x))

// A walker of [first, first + count - 1] that does not take Nil, whose
// flatten is abstract (an internal error).
FlattenerBase_ptr FlattenerBase_create(TamrixEnv_ptr env, const char *name, int first,
                                       size_t count);
void FlattenerBase_destroy(FlattenerBase_ptr self);
// Calls the walker's flatten operation.
node_ptr FlattenerBase_flatten(FlattenerBase_ptr self, SymbTable_ptr st, hash_ptr def_hash,
                               node_ptr expr, node_ptr context,
                               MasterCompileFlattener_def_mode mode);

#endif /* QORVY_CORE_COMPILE_FLATTENING_FLATTENERBASE_H */
