// The daggifier of printed expressions: counts how often each
// sub-expression occurs in what a writer is about to print, then replaces
// those that occur often enough (or are deep and occur more than once) by
// fresh "__expr" identifiers, defined once after the printed model.
//
// Calling order: make an occurrence table and a defines table (new_assoc);
// Compile_make_dag_info on every expression to be printed; print each
// through Compile_convert_to_dag; Compile_write_dag_defines;
// Compile_destroy_dag_info; free both tables (free_assoc).
#ifndef QORVY_CORE_COMPILE_COMPILEDAG_H
#define QORVY_CORE_COMPILE_COMPILEDAG_H

#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/utils/assoc.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct node_TAG *node_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;

// Reuses of introduced defines, process-wide: model writers set it to 0
// before they start and print it in their statistics.
extern int dag_hits;

// Adds the sub-expressions of the normalised expression to the occurrence
// table (its values are private record nodes, see compile_unpack_dag_info).
// Returns the table's record of the whole expression, or null when the
// whole expression is of a kind that is never entered (null, leaves,
// temporal operators, case branches and next).
node_ptr Compile_make_dag_info(TamrixEnv_ptr env, node_ptr expr, hash_ptr dag_info);

// The normalised expression with its qualifying sub-expressions replaced by
// introduced identifiers (DOT nodes named "__expr" and a number, not
// declared in the table); new defines go into the defines table. Either
// table may be null; with neither the expression comes back normalised.
node_ptr Compile_convert_to_dag(TamrixEnv_ptr env, SymbTable_ptr st, node_ptr expr,
                                hash_ptr dag_info, hash_ptr defines);

// The graph-term writer's daggifier: counting has no definable flag, so
// temporal parts can be named; rewriting does not exempt NFUNCTION nodes.
node_ptr Compile_make_dag_info_udg(TamrixEnv_ptr env, node_ptr expr, hash_ptr dag_info);
node_ptr Compile_convert_to_dag_udg(TamrixEnv_ptr env, SymbTable_ptr st, node_ptr expr,
                                    hash_ptr dag_info, hash_ptr defines);

// Prints the defines that were used, in the order they were introduced,
// after the line "-- Symbols introduced by the dumper:".
// A define's body daggified below its top node, which is never named.
node_ptr Compile_convert_define_body_to_dag(TamrixEnv_ptr env, SymbTable_ptr st, node_ptr body, hash_ptr dag_info,
                                            hash_ptr defines);
// The dump prints the define name := body: where the daggifier would name
// body (as it counts), it uses name instead of a new identifier.
void Compile_dag_reuse_define(TamrixEnv_ptr env, hash_ptr defines, node_ptr name, node_ptr body);
void Compile_write_dag_defines(TamrixEnv_ptr env, FILE *out, hash_ptr defines);

// The same with each definition mapped through the anonymiser first (the
// obfuscated writer); a null anonymiser prints them as they are.
typedef struct NodeAnonymizerBase_TAG *NodeAnonymizerBase_ptr;
void Compile_write_dag_defines_anonymized(TamrixEnv_ptr env, FILE *out, hash_ptr defines,
                                          NodeAnonymizerBase_ptr anonymizer);

// The EQDEF definitions of the defines that were used, in the order they
// were introduced.
std::vector<node_ptr> Compile_get_dag_definitions(hash_ptr defines);

// The statistics block on the error stream: the number of introduced
// defines and of hits.
void Compile_write_dag_statistics(TamrixEnv_ptr env, hash_ptr defines);

// Releases the record nodes of both tables (either may be null); the
// tables themselves stay the caller's.
void Compile_destroy_dag_info(TamrixEnv_ptr env, hash_ptr dag_info, hash_ptr defines);

// An ARRAY_DEF node as "[ " elements ", " ... " ]" (nested ones alike);
// any other node through the expression printer.
void Compile_print_array_define(TamrixEnv_ptr env, FILE *out, node_ptr expr);

// Occurrence records: a private node holding the count (1 at the first
// occurrence), the depth (0 for a leaf) and whether the sub-expression is
// free of temporal operators.
node_ptr compile_pack_dag_info(TamrixEnv_ptr env, uint32_t count, uint32_t depth, bool definable);
void compile_unpack_dag_info(node_ptr info, uint32_t *count, uint32_t *depth, bool *definable);

#endif
