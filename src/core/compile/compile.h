// The model compiler's package entry points, its compile status record and
// the joining of contexts.
#ifndef QORVY_CORE_COMPILE_COMPILE_H
#define QORVY_CORE_COMPILE_COMPILE_H

#include "core/utils/NodeList.h"
#include "core/utils/Set.h"
#include "core/utils/assoc.h"
#include "core/node/node_contexts.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct node_TAG *node_ptr;
typedef struct cmp_struct *cmp_struct_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;
typedef struct string_TAG *string_ptr;

// The process-wide record of how far the model has been built; created by
// Compile_init, freed by Compile_quit (so a reset starts from a fresh one).
// Each flag is 0 or 1 and only rises, but for the three unset operations.
extern cmp_struct_ptr cmps;

// The flags, in the record's order.
#define CMP_STRUCT_FLAGS(X) \
  X(read_model)             \
  X(hrc_built)              \
  X(flatten_hrc)            \
  X(encode_variables)       \
  X(process_selector)       \
  X(build_frames)           \
  X(build_model)            \
  X(build_flat_model)       \
  X(build_bool_model)       \
  X(bmc_init)               \
  X(bmc_setup)              \
  X(fairness)               \
  X(coi)

// Every flag 0; cmp_struct_quit accepts NULL.
cmp_struct_ptr cmp_struct_init(void);
void cmp_struct_quit(cmp_struct_ptr cmp);
// cmp_struct_get_<flag> and cmp_struct_set_<flag> (stores 1); a NULL
// record reads 0 and ignores sets.
#define CMP_STRUCT_DECLARE(flag)                   \
  int cmp_struct_get_##flag(cmp_struct_ptr cmp); \
  void cmp_struct_set_##flag(cmp_struct_ptr cmp);
CMP_STRUCT_FLAGS(CMP_STRUCT_DECLARE)
#undef CMP_STRUCT_DECLARE
void cmp_struct_unset_read_model(cmp_struct_ptr cmp);
void cmp_struct_unset_bmc_init(cmp_struct_ptr cmp);
void cmp_struct_unset_bmc_setup(cmp_struct_ptr cmp);

// Start: the record, the machine builder ("+1_fsm_builder"), the
// symbol-table, flattening and dependency packages. Stop: the machines,
// the flat hierarchy and the builder the environment holds, the packages,
// the flattener's state and the record.
void Compile_init(TamrixEnv_ptr env);
// What a failed instantiation calls to take the whole core down and up
// again (everything declared so far goes with it); the start-up package
// registers it.
void Compile_set_core_reset_hook(void (*hook)(TamrixEnv_ptr env));
void Compile_quit(TamrixEnv_ptr env);

// The state machines are built above the compiler, but their builder is
// made at Compile_init and the machines go at Compile_quit before the flat
// hierarchy they were built from, the builder after it. The machine package
// registers these before start-up (the start-up package calls its
// registration); without them no builder is made. The record is copied; a
// null argument unregisters.
typedef struct CompileMachineHooks_TAG {
  void (*create_builder)(TamrixEnv_ptr env);
  void (*destroy_machines)(TamrixEnv_ptr env);
  void (*destroy_builder)(TamrixEnv_ptr env);
} CompileMachineHooks;
void Compile_set_machine_hooks(const CompileMachineHooks *hooks);

// What flattening hands to the packages above it: the property database
// is filled from the flat hierarchy's properties (0 on success; cleaned
// when flattening fails after that), and the trace manager learns the
// model layer. The property and trace packages register them at their
// init; unregistered, flattening fills nothing and registers no layer.
typedef struct FlatHierarchy_TAG *FlatHierarchy_ptr;
void Compile_set_property_hooks(int (*fill)(TamrixEnv_ptr env, SymbTable_ptr st, FlatHierarchy_ptr hierarchy),
                                void (*clean)(TamrixEnv_ptr env));
void Compile_set_model_layer_hook(void (*hook)(TamrixEnv_ptr env, const char *layer_name));

// ---- Utilities -------------------------------------------------------------

// The shared ATOM node named by text (by an interned string), interned in
// env: equal texts give the same node.
node_ptr sym_intern(TamrixEnv_ptr env, const char *text);
node_ptr sym_intern_from_ustring(TamrixEnv_ptr env, string_ptr text);
// Whether two names (ATOM or DOT chains) are the same name; any other node
// type is an internal error.
bool sym_names_are_equal(TamrixEnv_ptr env, node_ptr a, node_ptr b);
// A new atom of prefix, the printed expression and suffix; a quoted
// identifier stays one quoted identifier.
node_ptr Compile_Util_symbol_from_expr(TamrixEnv_ptr env, node_ptr expr, const char *prefix,
                                       const char *suffix);
// The names of vars ordered after order: first those of order, in its
// order, then the others of vars in theirs (all resolved). A new set owned
// by the caller.
Set_t Compile_make_sorted_vars_list_from_order(SymbTable_ptr st, NodeList_ptr vars,
                                               NodeList_ptr order);
// The formula with every bounded G, F, H and O written as a chain of X (Y)
// steps; shared nodes.
node_ptr Compile_remove_ltl_bop(TamrixEnv_ptr env, node_ptr formula);
// The formula with repeated and distributive temporal operators pulled
// together (G a & G b is G (a & b), F a | F b is F (a | b), G G a is G a).
node_ptr Compile_pop_distrib_ops(TamrixEnv_ptr env, node_ptr formula);
node_ptr Compile_compile_nextwff_from_string(TamrixEnv_ptr env, SymbTable_ptr st, const char *text);
node_ptr Compile_compile_simpwff_from_string(TamrixEnv_ptr env, SymbTable_ptr st, const char *text);

// Whether the expression can be written over Boolean variables: false for
// integer and real variables, real constants, function calls, and words
// when words_unbooleanizable is set. memo (optional) holds the verdicts
// across calls.
bool Compile_is_expr_booleanizable(SymbTable_ptr st, node_ptr expr, bool words_unbooleanizable,
                                   hash_ptr memo);

#endif
