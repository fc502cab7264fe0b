// Writers of a flattened model in the SMV language, as one module: the
// variables, functions and defines of the given layers, the constants,
// assignments, constraints, fairness and properties of the hierarchy.
#ifndef QORVY_CORE_FSM_COMPILEWRITE_H
#define QORVY_CORE_FSM_COMPILEWRITE_H

#include <cstdio>

#include "core/utils/array.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;
typedef struct FlatHierarchy_TAG *FlatHierarchy_ptr;
typedef struct NodeAnonymizerBase_TAG *NodeAnonymizerBase_ptr;
typedef struct BddEnc_TAG *BddEnc_ptr;
typedef struct BoolSexpFsm_TAG *BoolSexpFsm_ptr;
typedef struct NodeList_TAG *NodeList_ptr;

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

// The Boolean model: the variables of the layers (a node list of
// SymbLayer_ptr) as bits, scalars defined by their encodings, the
// machine's constraints and its hierarchy's properties over the bits.
// The determinisation variables of the properties live in a temporary
// layer, listed and dumped with the others and removed before returning.
void Compile_WriteBoolModel(TamrixEnv_ptr env, FILE *out, BddEnc_ptr enc, NodeList_ptr layers, const char *fsm_name,
                            BoolSexpFsm_ptr fsm, bool force_flattening);
// The Boolean model without properties, not daggified.
void Compile_WriteBoolFsm(TamrixEnv_ptr env, FILE *out, SymbTable_ptr st, NodeList_ptr layers, const char *fsm_name,
                          BoolSexpFsm_ptr fsm, bool force_flattening);
// The booleanised properties of the hierarchy only.
void Compile_WriteBoolSpecs(TamrixEnv_ptr env, FILE *out, BddEnc_ptr enc, FlatHierarchy_ptr hierarchy);

#endif
