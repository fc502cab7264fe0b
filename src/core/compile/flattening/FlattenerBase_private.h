// The flattener walker record and the service walkers use to flatten their
// sub-expressions.
#ifndef QORVY_CORE_COMPILE_FLATTENING_FLATTENERBASE_PRIVATE_H
#define QORVY_CORE_COMPILE_FLATTENING_FLATTENERBASE_PRIVATE_H

#include "core/compile/flattening/FlattenerBase.h"
#include "core/node/NodeWalker_private.h"

typedef node_ptr (*FlattenerBase_FlattenMethod)(FlattenerBase_ptr self, SymbTable_ptr st,
                                                hash_ptr def_hash, node_ptr expr,
                                                node_ptr context,
                                                MasterCompileFlattener_def_mode mode);

typedef struct FlattenerBase_TAG {
  NodeWalker __parent__;
  FlattenerBase_FlattenMethod flatten;
} FlattenerBase;

void flattener_base_init(FlattenerBase_ptr self, TamrixEnv_ptr env, const char *name, int first,
                         size_t count, bool can_handle_null);
void flattener_base_deinit(FlattenerBase_ptr self);
// The abstract flatten: an internal error.
node_ptr flattener_base_flatten(FlattenerBase_ptr self, SymbTable_ptr st, hash_ptr def_hash,
                                node_ptr expr, node_ptr context,
                                MasterCompileFlattener_def_mode mode);
// Flattens a sub-expression: this walker when it handles it, otherwise the
// master's dispatch.
node_ptr flattener_base_throw_flatten(FlattenerBase_ptr self, SymbTable_ptr st,
                                      hash_ptr def_hash, node_ptr expr, node_ptr context,
                                      MasterCompileFlattener_def_mode mode);

#endif /* QORVY_CORE_COMPILE_FLATTENING_FLATTENERBASE_PRIVATE_H */
