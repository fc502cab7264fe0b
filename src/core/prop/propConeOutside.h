// The constraints a property's cone must keep although they mention no
// variable of it.
#ifndef QORVY_CORE_PROP_PROPCONEOUTSIDE_H
#define QORVY_CORE_PROP_PROPCONEOUTSIDE_H

#include "core/utils/Set.h"

typedef struct SymbTable_TAG *SymbTable_ptr;
typedef struct FlatHierarchy_TAG *FlatHierarchy_ptr;

// The cone, grown (in place, returned) by the variables of the constraints
// outside it unless those are shown not to block the model (an initial
// state, a successor of every state they allow). Why they stay is logged
// at verbose level 1. Errors of the checks leave through the error manager.
Set_t Prop_cone_keep_blocking(SymbTable_ptr st, FlatHierarchy_ptr h, Set_t cone);

#endif /* QORVY_CORE_PROP_PROPCONEOUTSIDE_H */
