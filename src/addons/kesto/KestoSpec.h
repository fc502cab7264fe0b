// The compiled contract specification: components with their ports,
// parameters, operations, contracts and refinements, each component with
// its own symbol table. Errors print their message and leave through the
// error manager with status 1, which fails the running command.
#ifndef QORVY_ADDONS_KESTO_KESTO_SPEC_H
#define QORVY_ADDONS_KESTO_KESTO_SPEC_H

#include <cstdio>
#include <unordered_set>
#include <vector>

#include "core/node/node.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;
typedef struct Hreltl_TAG *Hreltl_ptr;
typedef struct KestoSpec_TAG *KestoSpec_ptr;
typedef struct KestoComponent_TAG *KestoComponent_ptr;
typedef struct KestoContract_TAG *KestoContract_ptr;
typedef struct KestoOperation_TAG *KestoOperation_ptr;

typedef enum { KESTO_PORT_INPUT = 2, KESTO_PORT_OUTPUT = 3, KESTO_PORT_NONE = 4 } KestoPortDirection;

// Node codes of the contract language.
enum {
  KESTO_COMPONENT = 7551, KESTO_PORT = 7552, KESTO_PARAMETER = 7553, KESTO_TIMER = 7554,
  KESTO_DELAY = 7555, KESTO_CONTRACT = 7556, KESTO_SUB = 7557, KESTO_CONNECTION = 7558,
  KESTO_REFINE = 7559, KESTO_PROVIDED = 7561, KESTO_REQUIRED = 7562, KESTO_OPERATION_PORT = 7563,
  KESTO_VOID = 7564, KESTO_DIRECTED_PORT = 7565, KESTO_CONSTRAINT = 7566, KESTO_SYSTEM = 7567,
  KESTO_REFINEMENT = 7568, KESTO_ASYNC_REFINEMENT = 7569, KESTO_REQUIRES_DISCRETE = 7570,
  KESTO_REQUIRES_HYBRID = 7571
};

// ---- Contracts ------------------------------------------------------------
KestoContract_ptr KestoContract_create(TamrixEnv_ptr env);
KestoContract_ptr KestoContract_create_from_assertions(TamrixEnv_ptr env, node_ptr assumption,
                                                       node_ptr guarantee);
KestoContract_ptr KestoContract_copy(KestoContract_ptr self);
void KestoContract_destroy(KestoContract_ptr self);
node_ptr KestoContract_get_id(KestoContract_ptr self);
node_ptr KestoContract_get_assumption(KestoContract_ptr self);
node_ptr KestoContract_get_guarantee(KestoContract_ptr self);
void KestoContract_set_id(KestoContract_ptr self, node_ptr id);
void KestoContract_set_assumption(KestoContract_ptr self, node_ptr a);
void KestoContract_set_guarantee(KestoContract_ptr self, node_ptr g);
// New text, freed by the caller.
char *KestoContract_get_id_as_string(KestoContract_ptr self);
void KestoContract_normalize(KestoContract_ptr self);
node_ptr KestoContract_get_norm_guarantee(KestoContract_ptr self);
node_ptr KestoContract_get_named_norm_guarantee(KestoContract_ptr self);
node_ptr KestoContract_nnf_guarantee(KestoContract_ptr self);
void KestoContract_print(KestoContract_ptr self, FILE *file);

// ---- Operations -----------------------------------------------------------
KestoOperation_ptr KestoOperation_create(TamrixEnv_ptr env, node_ptr declaration);
void KestoOperation_destroy(KestoOperation_ptr self);
KestoOperation_ptr KestoOperation_copy(KestoOperation_ptr self);
node_ptr KestoOperation_get_name(KestoOperation_ptr self);
void KestoOperation_set_name(KestoOperation_ptr self, node_ptr name);
node_ptr KestoOperation_get_return_type(KestoOperation_ptr self);
void KestoOperation_set_return_type(KestoOperation_ptr self, node_ptr type);
int KestoOperation_get_type(KestoOperation_ptr self);
void KestoOperation_set_type(KestoOperation_ptr self, int type);
const std::vector<node_ptr> &KestoOperation_get_parameters(KestoOperation_ptr self);
const std::vector<node_ptr> &KestoOperation_get_generated_symbols(KestoOperation_ptr self);
bool KestoOperation_type_is(KestoOperation_ptr self, int node_type);
bool KestoOperation_ret_type_is(KestoOperation_ptr self, int node_type);
bool KestoOperation_is_equal_to(KestoOperation_ptr self, KestoOperation_ptr other);
void KestoOperation_add_generated_symbol(KestoOperation_ptr self, node_ptr name);
void KestoOperation_add_callee_controlled(KestoOperation_ptr self, node_ptr name);
bool KestoOperation_is_callee_controlled(KestoOperation_ptr self, node_ptr name);
node_ptr KestoOperation_get_call_port(KestoOperation_ptr self, TamrixEnv_ptr env);
node_ptr KestoOperation_get_ret_port(KestoOperation_ptr self, TamrixEnv_ptr env);
node_ptr KestoOperation_get_ret_value_port(KestoOperation_ptr self, TamrixEnv_ptr env);
node_ptr KestoOperation_normalize(KestoOperation_ptr self, TamrixEnv_ptr env);

// ---- Components -----------------------------------------------------------
KestoComponent_ptr KestoComponent_create(TamrixEnv_ptr env);
void KestoComponent_destroy(KestoComponent_ptr self);
// An independent copy: it outlives its source.
KestoComponent_ptr KestoComponent_copy(KestoComponent_ptr self);
void KestoComponent_normalize(KestoComponent_ptr self);
void KestoComponent_print(KestoComponent_ptr self, FILE *file);
char *KestoComponent_get_name_as_string(KestoComponent_ptr self);

node_ptr KestoComponent_get_name(KestoComponent_ptr self);
void KestoComponent_set_name(KestoComponent_ptr self, node_ptr name);
const std::vector<KestoContract_ptr> &KestoComponent_get_contract_list(KestoComponent_ptr self);
KestoContract_ptr KestoComponent_get_contract(KestoComponent_ptr self, node_ptr id);
const std::vector<node_ptr> &KestoComponent_get_sub_list(KestoComponent_ptr self);
const std::vector<node_ptr> &KestoComponent_get_define_list(KestoComponent_ptr self);
const std::vector<node_ptr> &KestoComponent_get_var_list(KestoComponent_ptr self);
const std::vector<node_ptr> &KestoComponent_get_frozenvar_list(KestoComponent_ptr self);
const std::vector<node_ptr> &KestoComponent_get_timer_list(KestoComponent_ptr self);
const std::vector<node_ptr> &KestoComponent_get_delay_list(KestoComponent_ptr self);
const std::vector<KestoOperation_ptr> &KestoComponent_get_operation_list(KestoComponent_ptr self);
// The refined contracts in table order.
std::vector<node_ptr> KestoComponent_get_refined_contracts(KestoComponent_ptr self);
SymbTable_ptr KestoComponent_get_symb_table(KestoComponent_ptr self);
node_ptr KestoComponent_get_constraint(KestoComponent_ptr self);
void KestoComponent_set_constraint(KestoComponent_ptr self, node_ptr c);
bool KestoComponent_is_async(KestoComponent_ptr self);
void KestoComponent_set_async(KestoComponent_ptr self);
void KestoComponent_unset_async(KestoComponent_ptr self);
node_ptr KestoComponent_get_stutter_var(KestoComponent_ptr self);
bool KestoComponent_is_there_der(KestoComponent_ptr self);
void KestoComponent_set_is_there_der(KestoComponent_ptr self);
bool KestoComponent_is_there_time_until(KestoComponent_ptr self);
void KestoComponent_set_is_there_time_until(KestoComponent_ptr self);

void KestoComponent_add_contract(KestoComponent_ptr self, KestoContract_ptr contract);
void KestoComponent_clear_contracts(KestoComponent_ptr self);
void KestoComponent_add_refinedby(KestoComponent_ptr self, node_ptr id, std::vector<node_ptr> names);
node_ptr KestoComponent_add_constraint(KestoComponent_ptr self, node_ptr expr);
void KestoComponent_add_operation(KestoComponent_ptr self, KestoOperation_ptr op);
void KestoComponent_add_sub(KestoComponent_ptr self, node_ptr sub);
void KestoComponent_add_define(KestoComponent_ptr self, node_ptr connection);
void KestoComponent_declare_symbol(KestoComponent_ptr self, node_ptr declaration);
void KestoComponent_declare_interface_var(KestoComponent_ptr self, node_ptr declaration);
void KestoComponent_set_var_direction(KestoComponent_ptr self, node_ptr name, int direction);
void KestoComponent_declare_operation_events(KestoComponent_ptr self, KestoOperation_ptr op);

bool KestoComponent_is_leaf(KestoComponent_ptr self);
bool KestoComponent_is_refined(KestoComponent_ptr self);
const std::vector<node_ptr> *KestoComponent_get_contract_refinement(KestoComponent_ptr self,
                                                                    KestoContract_ptr c);
bool KestoComponent_is_contract_refined(KestoComponent_ptr self, KestoContract_ptr c);
bool KestoComponent_is_contract_defined(KestoComponent_ptr self, node_ptr id);
void KestoComponent_check_refinedby_symbol(KestoComponent_ptr self, node_ptr id);
// Null when the name cannot be resolved in the component's table.
node_ptr KestoComponent_resolve(KestoComponent_ptr self, node_ptr name);
bool KestoComponent_does_var_have_direction(KestoComponent_ptr self, node_ptr name);
int KestoComponent_get_var_direction(KestoComponent_ptr self, node_ptr name);
const char *KestoComponent_get_var_direction_as_string(KestoComponent_ptr self, node_ptr name);
bool KestoComponent_is_var_direction_eq(KestoComponent_ptr self, node_ptr name, int direction);
int KestoComponent_get_input_symbols_num(KestoComponent_ptr self);
int KestoComponent_get_output_symbols_num(KestoComponent_ptr self);
size_t KestoComponent_get_direction_entries_num(KestoComponent_ptr self);
bool KestoComponent_is_symbol_parameter(KestoComponent_ptr self, node_ptr name);
bool KestoComponent_is_symbol_port(KestoComponent_ptr self, node_ptr name);
bool KestoComponent_is_port_event(KestoComponent_ptr self, node_ptr name);
bool KestoComponent_is_local_var(KestoComponent_ptr self, node_ptr name);
node_ptr KestoComponent_get_symbol_comp_instance(KestoComponent_ptr self, node_ptr name);
node_ptr KestoComponent_get_sub_type_name(KestoComponent_ptr self, node_ptr instance);
node_ptr KestoComponent_get_var_type(KestoComponent_ptr self, node_ptr name);
bool KestoComponent_is_local_operation(KestoComponent_ptr self, node_ptr name);
KestoOperation_ptr KestoComponent_get_operation(KestoComponent_ptr self, node_ptr name);
bool KestoComponent_is_stutter_var(KestoComponent_ptr self, node_ptr name);
node_ptr KestoComponent_apply_define(KestoComponent_ptr self, node_ptr expr);
// Declares the interface in an HRELTL problem (names prefixed by context
// when given); the timer and delay constraints, TRUE without any.
node_ptr KestoComponent_add_symbols_to_hreltl(KestoComponent_ptr self, Hreltl_ptr hreltl,
                                              node_ptr context);
// expr with each next of a Boolean expression over the interface as X; a
// next of anything else clears *ok and expr comes back unchanged.
node_ptr KestoComponent_rewrite_next_to_X_in_expr(KestoComponent_ptr self, node_ptr expr, bool *ok);
// Takes the target of every connection out of the problem's state and
// frozen variables.
void KestoComponent_remove_defined_vars_from_hreltl(KestoComponent_ptr self, Hreltl_ptr hreltl);
void KestoComponent_check_for_stutter_var(KestoComponent_ptr self);
void KestoComponent_print_type(TamrixEnv_ptr env, FILE *file, node_ptr type);

// ---- Specification --------------------------------------------------------
KestoSpec_ptr KestoSpec_create(TamrixEnv_ptr env);
// Frees everything the specification owns, whatever state an error left.
void KestoSpec_destroy(KestoSpec_ptr self);
KestoSpec_ptr KestoSpec_copy(KestoSpec_ptr self);
TamrixEnv_ptr KestoSpec_get_environment(KestoSpec_ptr self);
// The names of the component types a traversal of the hierarchy has
// visited; reset installs an empty set before and after each traversal.
std::unordered_set<node_ptr> &KestoSpec_get_checked_components(KestoSpec_ptr self);
void KestoSpec_set_checked_components(KestoSpec_ptr self, std::unordered_set<node_ptr> set);
std::unordered_set<node_ptr> &KestoSpec_reset_checked_components(KestoSpec_ptr self);

KestoComponent_ptr KestoSpec_get_system(KestoSpec_ptr self);
void KestoSpec_set_system(KestoSpec_ptr self, KestoComponent_ptr c);
// The components in table order.
std::vector<KestoComponent_ptr> KestoSpec_get_components(KestoSpec_ptr self);
bool KestoSpec_is_synchronous(KestoSpec_ptr self);
void KestoSpec_set_synchronous(KestoSpec_ptr self);
void KestoSpec_unset_synchronous(KestoSpec_ptr self);
bool KestoSpec_is_refined(KestoSpec_ptr self);
bool KestoSpec_is_infinite_precision(KestoSpec_ptr self);
bool KestoSpec_is_language_infinite_precision(KestoSpec_ptr self);
bool KestoSpec_is_interpretable_over_discrete_time(KestoSpec_ptr self);
bool KestoSpec_is_interpretable_over_hybrid_time(KestoSpec_ptr self);
// 0 "bmc" for a specification of infinite precision, 3 "bdd" otherwise.
int KestoSpec_get_default_algorithm(KestoSpec_ptr self);
bool KestoSpec_requires_discrete_time(KestoSpec_ptr self);
bool KestoSpec_requires_hybrid_time(KestoSpec_ptr self);
void KestoSpec_set_requires_discrete_time(KestoSpec_ptr self);
void KestoSpec_set_requires_hybrid_time(KestoSpec_ptr self);
void KestoSpec_set_uses_der(KestoSpec_ptr self);
void KestoSpec_set_uses_time_until(KestoSpec_ptr self);

void KestoSpec_add_component(KestoSpec_ptr self, KestoComponent_ptr c);
KestoComponent_ptr KestoSpec_get_component(KestoSpec_ptr self, node_ptr name);
KestoComponent_ptr KestoSpec_get_subcomponent(KestoSpec_ptr self, KestoComponent_ptr c,
                                              node_ptr instance);
bool KestoSpec_is_component_system(KestoSpec_ptr self, KestoComponent_ptr c);
void KestoSpec_normalize(KestoSpec_ptr self);
void KestoSpec_print(KestoSpec_ptr self, FILE *file);

void KestoSpec_declare_symbol(KestoSpec_ptr self, KestoComponent_ptr c, node_ptr declaration);
bool KestoSpec_is_var_defined(KestoSpec_ptr self, node_ptr name);
bool KestoSpec_is_expr_symb_constant(KestoSpec_ptr self, node_ptr expr);
bool KestoSpec_is_stutter_var(KestoSpec_ptr self, KestoComponent_ptr c, node_ptr name);
bool KestoSpec_does_var_have_direction(KestoSpec_ptr self, KestoComponent_ptr c, node_ptr name);
int KestoSpec_get_var_direction(KestoSpec_ptr self, KestoComponent_ptr c, node_ptr name);
// Indexed or bit-selected names are a located error.
node_ptr KestoSpec_get_var_type(KestoSpec_ptr self, KestoComponent_ptr c, node_ptr name);
KestoOperation_ptr KestoSpec_get_operation(KestoSpec_ptr self, KestoComponent_ptr c, node_ptr name);
KestoOperation_ptr KestoSpec_get_component_operation(KestoSpec_ptr self, KestoComponent_ptr c,
                                                     node_ptr name);
bool KestoSpec_is_symbol_operation(KestoSpec_ptr self, KestoComponent_ptr c, node_ptr name);

// The expression with the component's non-constant symbols under prefix.
node_ptr KestoSpec_prefix_comp_vars(KestoSpec_ptr self, KestoComponent_ptr c, node_ptr prefix, node_ptr expr);
// Declares the sub-components' interfaces, under their instance names, in
// the component's table; with skip_existing names already there stay.
void KestoSpec_declare_component_refinement_vars(KestoSpec_ptr self, KestoComponent_ptr c, bool skip_existing);
void KestoSpec_declare_refinement_vars(KestoSpec_ptr self);
void KestoSpec_declare_operation_defines(KestoSpec_ptr self);
void KestoSpec_check_tree_of_components(KestoSpec_ptr self);
KestoContract_ptr KestoSpec_check_refinedby_decl(KestoSpec_ptr self, KestoComponent_ptr c,
                                                 node_ptr name);
void KestoSpec_check_declarations(KestoSpec_ptr self);
// The HRELTL problem of formula over the component (and, with
// with_subcomponents, its sub-components and their timing, the connected
// variables removed); owned by the caller (Hreltl_destroy).
Hreltl_ptr KestoSpec_build_hybrid_reltl(KestoSpec_ptr self, KestoComponent_ptr c, node_ptr formula,
                                        bool with_subcomponents);
// Removes the targets of the component's connections from the table (an
// array with its elements).
void KestoSpec_remove_defined_vars_from_symb_table(KestoComponent_ptr c, SymbTable_ptr st);
// A flat hierarchy over a copy of the component's table (returned in
// *table) with its variables and the LTL specification of formula; with
// remove_defined the connected variables are left out. The caller destroys
// both (FlatHierarchy_destroy, then SymbTable_destroy).
typedef struct FlatHierarchy_TAG *FlatHierarchy_ptr;
FlatHierarchy_ptr KestoSpec_build_flat_hierarchy(KestoSpec_ptr self, KestoComponent_ptr c, node_ptr formula,
                                                 bool remove_defined, SymbTable_ptr *table);
// Declares the state and input variables of the component's interface as
// state variables (events as input variables), then its frozen variables
// and functions, in layer of st under context.
typedef struct SymbLayer_TAG *SymbLayer_ptr;
void KestoSpec_component_compute_symb_table(KestoSpec_ptr self, KestoComponent_ptr c, SymbTable_ptr st,
                                            SymbLayer_ptr layer, node_ptr context);
void KestoSpec_add_symbols_to_hreltl_rec(KestoSpec_ptr self, KestoComponent_ptr c, Hreltl_ptr h);

#endif
