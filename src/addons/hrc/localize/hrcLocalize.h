// Localisation of a module hierarchy to a set of symbols: a new hierarchy
// of per-instance module copies that keeps what the symbols need (their
// assignments, the constraints and properties that mention them, the
// declarations of everything those depend on, the parameters that pass
// them). Without the recursive option the symbols depended on are only
// declared, which makes the result an over-approximation of the model's
// behaviour over the symbols; with it the result is their module-level
// cone of influence.
#ifndef QORVY_ADDONS_HRC_LOCALIZE_HRCLOCALIZE_H
#define QORVY_ADDONS_HRC_LOCALIZE_HRCLOCALIZE_H

#include <cstdio>

#include "core/utils/Set.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct HrcNode_TAG *HrcNode_ptr;

// symbols: names in flattened form (DOT chains from main), array elements
// (the whole array is kept) or full instance names (the whole subtree is
// kept). The source hierarchy is not changed; the new nodes share its
// symbol table and expressions. The caller releases the result with
// HrcNode_destroy_recur. When nothing is selected the result is an empty
// main module with the model's CONSTANTS. A symbol the symbol table does
// not know met on the way is reported through the error manager.
HrcNode_ptr hrc_localize_localize_hierarchy(TamrixEnv_ptr env, HrcNode_ptr root, Set_t symbols, bool recursive);

// The names of an open variable-ordering style file, localised as above.
HrcNode_ptr Hrc_localize_hierarchy_with_vars_file(TamrixEnv_ptr env, HrcNode_ptr root, FILE *file, bool recursive);

// The names of an open variable-ordering style file as a new set (caller
// releases it), in the flattened form of the symbol table.
Set_t hrc_localize_read_names(TamrixEnv_ptr env, FILE *file);

#endif
