// The master flattener: dispatches each node of an expression written in a
// module context to the registered flattener walker of its type range, and
// keeps the per-table cache of flattened define bodies.
#ifndef QORVY_CORE_COMPILE_FLATTENING_MASTERCOMPILEFLATTENER_H
#define QORVY_CORE_COMPILE_FLATTENING_MASTERCOMPILEFLATTENER_H

#include "core/node/MasterNodeWalker.h"

typedef struct SymbTable_TAG *SymbTable_ptr;
typedef struct MasterCompileFlattener_TAG *MasterCompileFlattener_ptr;

#define MASTER_COMPILE_FLATTENER(x) ((MasterCompileFlattener_ptr)(x))

// Environment key of the master flattener.
#define ENV_FLATTENER "+=_flattener"

// Whether defines stay as their flattened names or are replaced by their
// flattened bodies.
typedef enum MasterCompileFlattener_def_mode_TAG {
  Flattener_Get_Def_Mode = 0,
  Flattener_Expand_Def_Mode = 1
} MasterCompileFlattener_def_mode;

// A master without walkers; destroyed (with its walkers) by
// MasterCompileFlattener_destroy.
MasterCompileFlattener_ptr MasterCompileFlattener_create(TamrixEnv_ptr env);
void MasterCompileFlattener_destroy(MasterCompileFlattener_ptr self);

// The expression over flat names, defines kept by name (expand_define:
// replaced by their flattened bodies). Errors are located errors of the
// error manager; nothing is returned then.
node_ptr MasterCompileFlattener_flatten(MasterCompileFlattener_ptr self, SymbTable_ptr st,
                                        node_ptr expr, node_ptr context);
node_ptr MasterCompileFlattener_flatten_expand_define(MasterCompileFlattener_ptr self,
                                                      SymbTable_ptr st, node_ptr expr,
                                                      node_ptr context);

// The definition of a resolved name: a variable, constant, array define,
// variable array or function is returned unchanged; a define gives its
// flattened body (mode 1) or its name (mode 0, the body being flattened and
// cached all the same). A circular define ("recursively defined: ") and any
// other name ("undefined") are located errors.
node_ptr MasterCompileFlattener_get_definition(MasterCompileFlattener_ptr self, SymbTable_ptr st,
                                               node_ptr name, MasterCompileFlattener_def_mode mode);

// Forgets the cached flattened body of the name, if any.
void MasterCompileFlattener_remove_define_info(MasterCompileFlattener_ptr self, SymbTable_ptr st,
                                               node_ptr name);

#endif /* QORVY_CORE_COMPILE_FLATTENING_MASTERCOMPILEFLATTENER_H */
