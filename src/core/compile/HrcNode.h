// The module hierarchy tree: one HrcNode per module instance, holding the
// module's declarations, constraints, assignments and properties as written
// in the module body (in the module's own scope), with its child instances.
#ifndef QORVY_CORE_COMPILE_HRCNODE_H
#define QORVY_CORE_COMPILE_HRCNODE_H

#include "core/utils/Olist.h"
#include "core/utils/Slist.h"
#include "core/utils/object.h"

typedef struct node_TAG *node_ptr;
typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;

typedef struct HrcNode_TAG *HrcNode_ptr;

#define HRC_NODE(x) ((HrcNode_ptr)(x))

// Environment key of the root HrcNode of the model's tree. Instantiation
// fills it and may remove it (when the tree could not be completed): users
// must expect it to be absent.
#define ENV_HRC_HIERARCHY "+0_hrc_hierarchy"

// ---- Creation, release and copies ------------------------------------------
//
// A node owns its lists, its children list (not the children) and its
// assignment record. The elements of the formal and actual parameter,
// variable, function, define, array define, assignment and COMPASSION lists
// are private nodes that the node owns: callers hand over pairs made with
// NodeMgr_cons (ASSIGN nodes made with NodeMgr_new_node) and must not free
// them. The elements of the other lists belong to the parse tree.

// A new empty node: no symbol table, line 0, no names, no parent, empty
// lists, undef null.
HrcNode_ptr HrcNode_create(TamrixEnv_ptr env);
// Releases the node; its children are not touched.
void HrcNode_destroy(HrcNode_ptr self);
// Releases the whole subtree, children first.
void HrcNode_destroy_recur(HrcNode_ptr self);
// A new node without parent or children sharing the scalar members; the
// private elements are re-made, the others shared.
HrcNode_ptr HrcNode_copy(const HrcNode_ptr self);
// A copy of the whole subtree with the children in the same order.
HrcNode_ptr HrcNode_recursive_copy(const HrcNode_ptr self);
// HrcNode_copy with the module name replaced.
HrcNode_ptr HrcNode_copy_rename(const HrcNode_ptr self, node_ptr new_name);
// Back to the empty state in place; the children are destroyed.
void HrcNode_cleanup(HrcNode_ptr self);

// ---- Scalar members (setters take no ownership) -----------------------------

void HrcNode_set_symbol_table(HrcNode_ptr self, SymbTable_ptr st);
SymbTable_ptr HrcNode_get_symbol_table(const HrcNode_ptr self);
void HrcNode_set_lineno(HrcNode_ptr self, int lineno);
int HrcNode_get_lineno(const HrcNode_ptr self);
void HrcNode_set_name(HrcNode_ptr self, node_ptr name);
// The shared form of the module name, which comparisons by module use.
node_ptr HrcNode_get_name(const HrcNode_ptr self);
// The module name as stored.
node_ptr HrcNode_get_crude_name(const HrcNode_ptr self);
void HrcNode_set_instance_name(HrcNode_ptr self, node_ptr name);
node_ptr HrcNode_get_instance_name(const HrcNode_ptr self);
void HrcNode_set_parent(HrcNode_ptr self, HrcNode_ptr parent);
HrcNode_ptr HrcNode_get_parent(const HrcNode_ptr self);
// A word the node never reads or releases (-1 on the root marks a tree
// that instantiation could not complete).
void HrcNode_set_undef(HrcNode_ptr self, void *undef);
void *HrcNode_get_undef(const HrcNode_ptr self);

// ---- Tree structure -----------------------------------------------------------

// The children list itself, most recently added on top.
Slist_ptr HrcNode_get_child_hrc_nodes(const HrcNode_ptr self);
// Pushes the child on top; its parent is not set.
void HrcNode_add_child_hrc_node(HrcNode_ptr self, HrcNode_ptr child);
// Sets the child's parent and pushes it.
void HrcNode_link_nodes(HrcNode_ptr parent, HrcNode_ptr child);
// Releases the old children list (not the children) and takes this one.
void HrcNode_set_child_hrc_nodes(HrcNode_ptr self, Slist_ptr children);
// Detaches the child: no parent, no instance name, no actual parameters.
void HrcNode_unlink_nodes(HrcNode_ptr parent, HrcNode_ptr child);
bool HrcNode_is_root(const HrcNode_ptr self);
HrcNode_ptr HrcNode_get_root(const HrcNode_ptr self);
bool HrcNode_is_leaf(const HrcNode_ptr self);

// ---- Sections -----------------------------------------------------------------
//
// add appends (the node takes a private element), an iterator starts at the
// first element in insertion order, replace releases the old list (with its
// private elements) and takes the given one (null: an empty list).

// (name . Nil) pairs.
void HrcNode_add_formal_parameter(HrcNode_ptr self, node_ptr pair);
Oiter HrcNode_get_formal_parameters_iter(const HrcNode_ptr self);
void HrcNode_replace_formal_parameters(HrcNode_ptr self, Olist_ptr list);
int HrcNode_get_formal_parameters_length(const HrcNode_ptr self);
int HrcNode_get_parameters_num(const HrcNode_ptr self);

// (expression . Nil) pairs, the expressions in the parent's scope.
void HrcNode_add_actual_parameter(HrcNode_ptr self, node_ptr pair);
Oiter HrcNode_get_actual_parameters_iter(const HrcNode_ptr self);
void HrcNode_replace_actual_parameters(HrcNode_ptr self, Olist_ptr list);
int HrcNode_get_actual_parameters_length(const HrcNode_ptr self);

// (name . type) pairs.
void HrcNode_add_state_variable(HrcNode_ptr self, node_ptr pair);
Oiter HrcNode_get_state_variables_iter(const HrcNode_ptr self);
void HrcNode_replace_state_variables(HrcNode_ptr self, Olist_ptr list);
int HrcNode_get_state_vars_num(const HrcNode_ptr self);

void HrcNode_add_input_variable(HrcNode_ptr self, node_ptr pair);
Oiter HrcNode_get_input_variables_iter(const HrcNode_ptr self);
void HrcNode_replace_input_variables(HrcNode_ptr self, Olist_ptr list);
int HrcNode_get_input_vars_num(const HrcNode_ptr self);

void HrcNode_add_frozen_variable(HrcNode_ptr self, node_ptr pair);
Oiter HrcNode_get_frozen_variables_iter(const HrcNode_ptr self);
void HrcNode_replace_frozen_variables(HrcNode_ptr self, Olist_ptr list);
int HrcNode_get_frozen_vars_num(const HrcNode_ptr self);

// (name . function type) pairs.
void HrcNode_add_frozen_function(HrcNode_ptr self, node_ptr pair);
Oiter HrcNode_get_frozen_functions_iter(const HrcNode_ptr self);
void HrcNode_replace_frozen_functions(HrcNode_ptr self, Olist_ptr list);
int HrcNode_get_functions_num(const HrcNode_ptr self);

// (name . body) pairs; an array define's body is an ARRAY_DEF node or an
// ordinary expression.
void HrcNode_add_define(HrcNode_ptr self, node_ptr pair);
Oiter HrcNode_get_defines_iter(const HrcNode_ptr self);
void HrcNode_replace_defines(HrcNode_ptr self, Olist_ptr list);
int HrcNode_get_defines_num(const HrcNode_ptr self);

void HrcNode_add_array_define(HrcNode_ptr self, node_ptr pair);
Oiter HrcNode_get_array_defines_iter(const HrcNode_ptr self);
void HrcNode_replace_array_defines(HrcNode_ptr self, Olist_ptr list);
int HrcNode_get_array_defines_num(const HrcNode_ptr self);

// Constraints: expressions of the parse tree (not owned).
void HrcNode_add_init_expr(HrcNode_ptr self, node_ptr expr);
Oiter HrcNode_get_init_exprs_iter(const HrcNode_ptr self);
void HrcNode_replace_init_exprs(HrcNode_ptr self, Olist_ptr list);

void HrcNode_add_invar_expr(HrcNode_ptr self, node_ptr expr);
Oiter HrcNode_get_invar_exprs_iter(const HrcNode_ptr self);
void HrcNode_replace_invar_exprs(HrcNode_ptr self, Olist_ptr list);

void HrcNode_add_trans_expr(HrcNode_ptr self, node_ptr expr);
Oiter HrcNode_get_trans_exprs_iter(const HrcNode_ptr self);
void HrcNode_replace_trans_exprs(HrcNode_ptr self, Olist_ptr list);

void HrcNode_add_justice_expr(HrcNode_ptr self, node_ptr expr);
Oiter HrcNode_get_justice_exprs_iter(const HrcNode_ptr self);
void HrcNode_replace_justice_exprs(HrcNode_ptr self, Olist_ptr list);

// Private (p . q) pairs.
void HrcNode_add_compassion_expr(HrcNode_ptr self, node_ptr pair);
Oiter HrcNode_get_compassion_exprs_iter(const HrcNode_ptr self);
void HrcNode_replace_compassion_exprs(HrcNode_ptr self, Olist_ptr list);

// Appends each element of the cons list, in list order (the cells stay the
// caller's).
void HrcNode_add_constants(HrcNode_ptr self, node_ptr cons_list);
Oiter HrcNode_get_constants_iter(const HrcNode_ptr self);
void HrcNode_replace_constants(HrcNode_ptr self, Olist_ptr list);
int HrcNode_get_constants_num(const HrcNode_ptr self);

// Private ASSIGN(variable, right-hand side) nodes for init(x) := e, x := e
// and next(x) := e; each is recorded in the assignment record.
void HrcNode_add_init_assign_expr(HrcNode_ptr self, node_ptr assign);
Oiter HrcNode_get_init_assign_exprs_iter(const HrcNode_ptr self);
void HrcNode_replace_init_assign_exprs(HrcNode_ptr self, Olist_ptr list);

void HrcNode_add_invar_assign_expr(HrcNode_ptr self, node_ptr assign);
Oiter HrcNode_get_invar_assign_exprs_iter(const HrcNode_ptr self);
void HrcNode_replace_invar_assign_exprs(HrcNode_ptr self, Olist_ptr list);

void HrcNode_add_next_assign_expr(HrcNode_ptr self, node_ptr assign);
Oiter HrcNode_get_next_assign_exprs_iter(const HrcNode_ptr self);
void HrcNode_replace_next_assign_exprs(HrcNode_ptr self, Olist_ptr list);

// Properties as parsed: formula on the left, name (or Nil) on the right.
void HrcNode_add_ctl_property_expr(HrcNode_ptr self, node_ptr prop);
Oiter HrcNode_get_ctl_properties_iter(const HrcNode_ptr self);
void HrcNode_replace_ctl_properties(HrcNode_ptr self, Olist_ptr list);

void HrcNode_add_ltl_property_expr(HrcNode_ptr self, node_ptr prop);
Oiter HrcNode_get_ltl_properties_iter(const HrcNode_ptr self);
void HrcNode_replace_ltl_properties(HrcNode_ptr self, Olist_ptr list);

void HrcNode_add_psl_property_expr(HrcNode_ptr self, node_ptr prop);
Oiter HrcNode_get_psl_properties_iter(const HrcNode_ptr self);
void HrcNode_replace_psl_properties(HrcNode_ptr self, Olist_ptr list);

void HrcNode_add_invar_property_expr(HrcNode_ptr self, node_ptr prop);
Oiter HrcNode_get_invar_properties_iter(const HrcNode_ptr self);
void HrcNode_replace_invar_properties(HrcNode_ptr self, Olist_ptr list);

void HrcNode_add_compute_property_expr(HrcNode_ptr self, node_ptr prop);
Oiter HrcNode_get_compute_properties_iter(const HrcNode_ptr self);
void HrcNode_replace_compute_properties(HrcNode_ptr self, Olist_ptr list);

// Remove every occurrence of the pair (by identity); the pair is not
// released. True when one was removed.
bool HrcNode_remove_state_variable(HrcNode_ptr self, node_ptr pair);
bool HrcNode_remove_input_variable(HrcNode_ptr self, node_ptr pair);
bool HrcNode_remove_frozen_variable(HrcNode_ptr self, node_ptr pair);

// State + input + frozen variables.
int HrcNode_get_vars_num(const HrcNode_ptr self);
// Variables, constants, defines, array defines, formal parameters and
// functions.
int HrcNode_get_symbols_num(const HrcNode_ptr self);

// ---- Look-ups (names compared in normal form) --------------------------------

// The first pair whose name is the given one, or Nil.
node_ptr HrcNode_find_define(const HrcNode_ptr self, node_ptr name);
node_ptr HrcNode_find_formal_parameter(const HrcNode_ptr self, node_ptr name);
// kind: VAR, FROZENVAR or IVAR; another kind is an internal error.
node_ptr HrcNode_find_var(const HrcNode_ptr self, node_ptr name, int kind);
// State, then frozen, then input variables.
node_ptr HrcNode_find_var_all(const HrcNode_ptr self, node_ptr name);

// Pre-order, children from the top of each children list: the first node
// with that instance name (Nil finds the root).
HrcNode_ptr HrcNode_find_hrc_node_by_instance_name(const HrcNode_ptr self,
                                                   node_ptr name);
// Pre-order: the first node of that shared module name.
HrcNode_ptr HrcNode_find_hrc_node_by_mod_type(const HrcNode_ptr self,
                                              node_ptr module);
// Every node of that module in pre-order, not below a match; the caller
// destroys the list.
Olist_ptr HrcNode_find_hrc_nodes_by_mod_type(const HrcNode_ptr self,
                                             node_ptr module);
// The shared dotted instance path from the root (Nil for the root).
node_ptr HrcNode_get_flattened_instance_name(const HrcNode_ptr self);

// Whether an assignment of kind SMALLINIT, INVAR or NEXT to the variable
// may be added: a variable takes either one invariant assignment or at most
// one init and one next assignment.
bool HrcNode_can_declare_assign(const HrcNode_ptr self, node_ptr variable,
                                int kind);

#endif
