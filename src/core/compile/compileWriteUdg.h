// The flat model as graph terms for a graph viewer: a list of nodes, one
// per variable, define, assignment and constraint, with edges to the
// operands; shared subexpressions are drawn once and referenced by address.
#ifndef QORVY_CORE_COMPILE_COMPILEWRITEUDG_H
#define QORVY_CORE_COMPILE_COMPILEWRITEUDG_H

#include <cstdio>

#include "core/utils/array.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;
typedef struct FlatHierarchy_TAG *FlatHierarchy_ptr;

// The whole model, repeated subexpressions named; the header text is not
// printed.
void Compile_WriteFlattenModel_udg(TamrixEnv_ptr env, FILE *out, SymbTable_ptr st, array_t *layer_names,
                                   const char *fsm_name, FlatHierarchy_ptr hierarchy);
// Without properties and without naming.
void Compile_WriteFlattenFsm_udg(TamrixEnv_ptr env, FILE *out, SymbTable_ptr st, array_t *layer_names,
                                 const char *fsm_name, FlatHierarchy_ptr hierarchy);
// The PSL comment block only.
void Compile_WriteFlattenSpecs_udg(TamrixEnv_ptr env, FILE *out, SymbTable_ptr st, FlatHierarchy_ptr hierarchy);

#endif
