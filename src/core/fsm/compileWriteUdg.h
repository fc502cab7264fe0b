// The flat model as graph terms for a graph viewer: a list of nodes, one
// per variable, define, assignment and constraint, with edges to the
// operands; shared subexpressions are drawn once and referenced by address.
#ifndef QORVY_CORE_FSM_COMPILEWRITEUDG_H
#define QORVY_CORE_FSM_COMPILEWRITEUDG_H

#include <cstdio>

#include "core/utils/array.h"
#include "core/utils/assoc.h"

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

// The Boolean model of the machine: variables, properties and the
// determinisation variables as SMV text, INVAR, TRANS and justice as terms;
// repeated subexpressions named. The header text is printed.
typedef struct BddEnc_TAG *BddEnc_ptr;
typedef struct BoolSexpFsm_TAG *BoolSexpFsm_ptr;
typedef struct NodeList_TAG *NodeList_ptr;
typedef struct node_TAG *node_ptr;
void Compile_WriteBoolModel_udg(TamrixEnv_ptr env, FILE *out, BddEnc_ptr enc, NodeList_ptr layers,
                                const char *fsm_name, BoolSexpFsm_ptr fsm);
// Without properties and without naming.
void Compile_WriteBoolFsm_udg(TamrixEnv_ptr env, FILE *out, SymbTable_ptr st, NodeList_ptr layers,
                              const char *fsm_name, BoolSexpFsm_ptr fsm);
// The booleanised properties of the hierarchy.
void Compile_WriteBoolSpecs_udg(TamrixEnv_ptr env, FILE *out, BddEnc_ptr enc, FlatHierarchy_ptr hierarchy);

// One dump of graph terms, for the Boolean writers: the nodes drawn so far
// and, when given, the daggifier tables the terms are named with.
typedef struct CompileUdgDump_TAG *CompileUdgDump_ptr;
CompileUdgDump_ptr CompileUdgDump_create(TamrixEnv_ptr env, FILE *out, SymbTable_ptr st, hash_ptr dag_info,
                                         hash_ptr dag_defines);
void CompileUdgDump_destroy(CompileUdgDump_ptr self);
// One term of the expression (daggified), edges in the colour (null: none).
void CompileUdgDump_draw(CompileUdgDump_ptr self, node_ptr expr, const char *colour);
// The introduced defines as terms, after "-- Symbols introduced by the dumper:".
void CompileUdgDump_write_dag_defines(CompileUdgDump_ptr self);

#endif
