// Compiling a kzs parse tree into a checked specification, the checks it
// runs, and the utilities shared by the contract checks. Every error prints
// its message and fails the running command through the error manager.
#ifndef QORVY_ADDONS_KESTO_KESTO_COMPILE_H
#define QORVY_ADDONS_KESTO_KESTO_COMPILE_H

#include <cstdio>
#include <string>
#include <vector>

#include "addons/kesto/KestoSpec.h"

// ---- Messages -------------------------------------------------------------
// The one channel of warnings and errors; "%N" prints a node. An error, and
// a warning under kesto_make_warnings_errors, fails the command.
void Kesto_warning_or_error_message(TamrixEnv_ptr env, bool is_warning, const char *format, ...);
// "Error at line %d: duplicated declaration of %N" when the declaration's
// name is already a key of the table.
void kesto_check_for_double_definition(TamrixEnv_ptr env, bool present, node_ptr declaration);

// ---- Formula utilities ----------------------------------------------------
std::vector<node_ptr> Kesto_get_vars_in_formula(TamrixEnv_ptr env, KestoComponent_ptr c,
                                                node_ptr formula);
node_ptr Kesto_get_atom_from_symbol(node_ptr symbol);
node_ptr Kesto_remove_nil_context_from_symbol(TamrixEnv_ptr env, node_ptr symbol);
node_ptr Kesto_remove_nil_context_from_expr(TamrixEnv_ptr env, node_ptr formula);
node_ptr Kesto_substitute(TamrixEnv_ptr env, node_ptr formula, node_ptr target, node_ptr replacement);
// The expression with every symbol of the component that is not a constant
// put under prefix (x becomes prefix.x, x[i] prefix.x[i]).
node_ptr kesto_prefix_symbols(KestoComponent_ptr c, node_ptr prefix, node_ptr expr);
// Whether the formula contains that very atom.
bool Kesto_is_var_in_formula(node_ptr formula, node_ptr atom);
// Every symbol replaced by its last identifier.
node_ptr Kesto_uncontextualize_expr(TamrixEnv_ptr env, node_ptr formula);
// a R b as !(!a U !b).
node_ptr Kesto_expr_releases(TamrixEnv_ptr env, node_ptr a, node_ptr b);
std::vector<node_ptr> kesto_split_formula_conjucts(TamrixEnv_ptr env, node_ptr formula);
// The elements of a CONS list in order.
std::vector<node_ptr> Kesto_nodelist_to_olist(TamrixEnv_ptr env, node_ptr list);
const char *Kesto_port_direction_to_str(int direction);
bool kesto_utils_contains_time_until(node_ptr formula);
bool kesto_expr_contains_temporal_op(node_ptr formula);
// Whether the expression contains next.
bool kesto_is_next_present(node_ptr expr);
// Whether the expression uses only the operator classes of the mask: 1
// next, 2 der, 4 comparisons, 8 time_until, 16 Boolean connectives, 32
// temporal operators; terms are always allowed.
bool kesto_is_correct_exp(node_ptr expr, int mask);

// ---- Stuttering -----------------------------------------------------------
void kesto_declare_stutter_vars(KestoSpec_ptr spec);
node_ptr Kesto_compute_frame_condition(KestoComponent_ptr c);
node_ptr kesto_rewrite_with_stuttering(KestoComponent_ptr c, node_ptr formula);
// formula & G F !i.stutter for every sub-component i of an asynchronous
// component under kesto_async_fairness; otherwise formula.
node_ptr kesto_async_add_gf_not_stutter(KestoComponent_ptr c, node_ptr formula);

// ---- Symbol tables --------------------------------------------------------
typedef struct SymbLayer_TAG *SymbLayer_ptr;
typedef struct SymbType_TAG *SymbType_ptr;
typedef void (*KestoDeclareFn)(SymbLayer_ptr layer, node_ptr name, SymbType_ptr type);
// Declares name (under context when given) in layer: an event as an input
// variable of type boolean, any other type through declare. The continuous
// type cannot be declared in a framework layer: an error.
void kesto_declare_symbol(TamrixEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer, node_ptr name,
                          node_ptr type, node_ptr context, KestoDeclareFn declare);
// Copies the constants, variables, variable arrays and functions of the
// source layer into the destination layer under the prefix; with
// skip_existing a name the destination already has is skipped.
void Kesto_merge_symb_tables(SymbTable_ptr dest, SymbTable_ptr src, const char *src_layer,
                             const char *dest_layer, node_ptr prefix, bool skip_existing);

// ---- Files ----------------------------------------------------------------
// Opens prefix_C_c_kind[_d]suffix; never an existing file (created
// exclusively). The path goes to *path; on failure the command fails.
FILE *Kesto_open_file_for_proof_obligation(KestoSpec_ptr spec, KestoComponent_ptr c,
                                           KestoContract_ptr contract, KestoContract_ptr second,
                                           const char *kind, const char *prefix,
                                           const char *suffix, std::string *path);
FILE *Kesto_open_file_with_counter(TamrixEnv_ptr env, const char *base, int *counter,
                                   const char *suffix, std::string *path);

// ---- Checks ---------------------------------------------------------------
void KestoSyntacticCheck_define(KestoSpec_ptr spec);
void KestoSyntacticCheck_define_direction(KestoSpec_ptr spec);
void KestoSyntacticCheck_check_time_interpretation(KestoSpec_ptr spec);
void KestoSyntacticCheck_event_type(KestoSpec_ptr spec);
void KestoSyntacticCheck_check_refinement_var_decls(KestoSpec_ptr spec, KestoComponent_ptr c,
                                                    node_ptr expr);
void KestoSyntacticCheck_check_local_var_decls(KestoSpec_ptr spec, KestoComponent_ptr c,
                                               node_ptr expr);

typedef struct TypeCheckerKesto_TAG *TypeCheckerKesto_ptr;
TypeCheckerKesto_ptr TypeCheckerKesto_create(KestoSpec_ptr spec);
void TypeCheckerKesto_destroy(TypeCheckerKesto_ptr self);
void TypeCheckerKesto_check_kesto(TypeCheckerKesto_ptr self);

// ---- Compiling ------------------------------------------------------------
KestoSpec_ptr Kesto_compile(KestoSpec_ptr spec, node_ptr tree);
void Kesto_print_info(KestoSpec_ptr spec);
// Component name (shared atom) to SMV file name, in file order.
std::vector<std::pair<node_ptr, std::string>> Kesto_read_component_smv_file(KestoSpec_ptr spec,
                                                                            FILE *file,
                                                                            bool accept_missing);
// Writes the specification with the system's guarantees split into their
// conjuncts to "tmp.kzs".
void kesto_print_model_tl_contracts_guarantee_conjucts_splitted(KestoSpec_ptr spec);

#endif
