// Reports on a model: variables with their types and bit counts, counts of
// variables per type, the predicates of the flat model, the BDD machine's
// statistics and the resource usage.
#ifndef QORVY_CORE_FSM_COMPILEREPORT_H
#define QORVY_CORE_FSM_COMPILEREPORT_H

#include <cstdio>

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;
typedef struct SymbType_TAG *SymbType_ptr;
typedef struct node_TAG *node_ptr;
typedef struct NodeList_TAG *NodeList_ptr;
typedef struct OStream_TAG *OStream_ptr;
typedef struct BddFsm_TAG *BddFsm_ptr;

// A shared node describing a variable's type, equal types giving the same
// node: BOOLEAN, SCALAR (normalised values), INT, REAL, SIGNED_WORD and
// UNSIGNED_WORD (width). Other types raise "Unsupported type found.".
node_ptr Compile_get_var_type(TamrixEnv_ptr env, SymbType_ptr type);

// One type descriptor and a new line; an enumeration longer than
// width_limit (0: no limit) is cut and ends with "(other N values)".
void Compile_print_type(TamrixEnv_ptr env, OStream_ptr out, node_ptr type, int width_limit);

// "Number of <label>: N" and one line per distinct type with its count,
// in order of first occurrence.
void Compile_print_summary(TamrixEnv_ptr env, OStream_ptr out, SymbTable_ptr st, NodeList_ptr vars,
                           const char *label, bool limited);

// Bits the variables take in the Boolean encoding.
int Compile_get_bits(SymbTable_ptr st, NodeList_ptr vars);

void Compile_show_vars(TamrixEnv_ptr env, bool totals_only, bool defines_only, bool list_only, bool state,
                       bool frozen, bool input, OStream_ptr out, bool verbose);

void Compile_print_predicates(TamrixEnv_ptr env);

// The machine's information (when not null) and, when asked, the
// predicates. Returns 0.
int Compile_print_fsm_stats(TamrixEnv_ptr env, BddFsm_ptr fsm, FILE *file, bool with_predicates);

int Compile_print_usage(TamrixEnv_ptr env, OStream_ptr out);

#endif
