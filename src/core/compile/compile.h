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
// A property of the type (Prop_Type code) parsed from text and type
// checked, unflattened; the true constant for a NULL text; NULL (after a
// message on the error stream) when it does not parse or type check.
node_ptr Compile_compile_spec_from_string(TamrixEnv_ptr env, SymbTable_ptr st, const char *text,
                                          int prop_type);
node_ptr Compile_compile_nextwff_from_string(TamrixEnv_ptr env, SymbTable_ptr st, const char *text);
node_ptr Compile_compile_simpwff_from_string(TamrixEnv_ptr env, SymbTable_ptr st, const char *text);

// Whether the expression can be written over Boolean variables: false for
// integer and real variables, real constants, function calls, and words
// when words_unbooleanizable is set. memo (optional) holds the verdicts
// across calls.
bool Compile_is_expr_booleanizable(SymbTable_ptr st, node_ptr expr, bool words_unbooleanizable,
                                   hash_ptr memo);

// ---- Booleanisation --------------------------------------------------------

typedef struct BddEnc_TAG *BddEnc_ptr;
typedef struct SymbLayer_TAG *SymbLayer_ptr;

// The flat expression rewritten over Boolean variables only (Boolean
// variables, the bits of scalar and word variables, determinisation
// variables); null for null. Atoms over scalars are evaluated through the
// encoding; a non-deterministic choice becomes fresh Boolean variables
// declared in det_layer, and without a layer only Boolean choices may be
// booleanised. With the option boolconv_uses_prednorm the expression is
// predicate-normalised first. Results are memoised in the table's "cbeh"
// (emptied on symbol removal). Errors are located errors of the error
// manager and end the current command.
node_ptr Compile_expr2bexpr(BddEnc_ptr enc, SymbLayer_ptr det_layer, node_ptr expr);
// The same for an expression known to be deterministic: no normalisation,
// no determinisation layer.
node_ptr Compile_detexpr2bexpr(BddEnc_ptr enc, node_ptr expr);
// A conjunction given as a CONS or AND spine (wrapped in one NEXT: every
// element inside next), booleanised element by element from the last and
// conjoined, stopping at the first FALSE; null elements count as true.
node_ptr Compile_detexpr2bexpr_list(BddEnc_ptr enc, node_ptr list);


#endif
