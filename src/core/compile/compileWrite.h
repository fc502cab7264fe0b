// Writers of a flattened model in the SMV language, as one module: the
// variables, functions and defines of the given layers, the constants,
// assignments, constraints, fairness and properties of the hierarchy.
#ifndef QORVY_CORE_COMPILE_COMPILEWRITE_H
#define QORVY_CORE_COMPILE_COMPILEWRITE_H

#include <cstdio>

#include "core/utils/array.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;
typedef struct FlatHierarchy_TAG *FlatHierarchy_ptr;
typedef struct NodeAnonymizerBase_TAG *NodeAnonymizerBase_ptr;

// The whole model with its properties; the layers are dumped in the order
// of the names (a name without a layer prints its comments only).
void Compile_WriteFlattenModel(TamrixEnv_ptr env, FILE *out, SymbTable_ptr st, array_t *layer_names,
                               const char *fsm_name, FlatHierarchy_ptr hierarchy, bool force_flattening);
// The model without its properties.
void Compile_WriteFlattenFsm(TamrixEnv_ptr env, FILE *out, SymbTable_ptr st, array_t *layer_names,
                             const char *fsm_name, FlatHierarchy_ptr hierarchy, bool force_flattening);
// The properties only.
void Compile_WriteFlattenSpecs(TamrixEnv_ptr env, FILE *out, SymbTable_ptr st, FlatHierarchy_ptr hierarchy,
                               bool force_flattening);
// The whole model restricted to the hierarchy's variable set: variables,
// functions and assignments of that set, defines over it only.
void Compile_WriteRestrictedFlattenModel(TamrixEnv_ptr env, FILE *out, SymbTable_ptr st, array_t *layer_names,
                                         const char *fsm_name, FlatHierarchy_ptr hierarchy,
                                         bool force_flattening);

// The whole model with every identifier the table knows mapped through the
// anonymiser (owned by the caller); with print_map the key map goes to the
// output stream, never into the file.
void Compile_WriteObfuscatedFlattenModel(TamrixEnv_ptr env, FILE *out, SymbTable_ptr st, array_t *layer_names,
                                         const char *fsm_name, FlatHierarchy_ptr hierarchy, bool print_map,
                                         bool force_flattening, NodeAnonymizerBase_ptr anonymizer);

#endif
