// Cones of influence of variables and expressions over the flat model, and
// the constants an expression uses.
#ifndef QORVY_CORE_COMPILE_COMPILECONE_H
#define QORVY_CORE_COMPILE_COMPILECONE_H

#include "core/utils/Set.h"

typedef struct node_TAG *node_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;
typedef struct FlatHierarchy_TAG *FlatHierarchy_ptr;

// The variables plus everything their assignments and constraints depend
// on, transitively; a new set owned by the caller. Cones are memoised per
// table and dropped when symbols or the hierarchy change.
Set_t ComputeCOI(SymbTable_ptr st, FlatHierarchy_ptr hierarchy, Set_t vars);
// The dependencies of the expression grown by at most steps one-step
// expansions (-1: the whole cone). converged (optional) tells whether the
// bounded expansion reached its fixpoint. A new set owned by the caller.
Set_t ComputeCOIFixpoint(SymbTable_ptr st, FlatHierarchy_ptr hierarchy, node_ptr expr, int steps,
                         bool *converged);
// The constants occurring in the expression, through defines and
// parameters; a new set owned by the caller.
Set_t Formula_GetConstants(SymbTable_ptr st, node_ptr expr, node_ptr context);

#endif /* QORVY_CORE_COMPILE_COMPILECONE_H */
