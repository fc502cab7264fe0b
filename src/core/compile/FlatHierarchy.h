// The flat hierarchy: every constraint, assignment, fairness condition and
// property of the instantiated model over fully qualified names, the set of
// variables, and, computed lazily, the assignment and the constraints of
// each variable. A plain record (not an Object); copied with
// FlatHierarchy_copy.
#ifndef QORVY_CORE_COMPILE_FLATHIERARCHY_H
#define QORVY_CORE_COMPILE_FLATHIERARCHY_H

#include "core/utils/NodeList.h"
#include "core/utils/Set.h"
#include "core/utils/assoc.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct node_TAG *node_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;
typedef struct FlatHierarchy_TAG *FlatHierarchy_ptr;

#define FLAT_HIERARCHY(x) ((FlatHierarchy_ptr)(x))

// Environment key of the model's flat hierarchy.
#define ENV_FLAT_HIERARCHY "+._flat_hierarchy"

// Every section and list empty, no variable; released with
// FlatHierarchy_destroy. Expressions are never owned.
FlatHierarchy_ptr FlatHierarchy_create(SymbTable_ptr st);
FlatHierarchy_ptr FlatHierarchy_create_from_members(SymbTable_ptr st, node_ptr init, node_ptr invar,
                                                    node_ptr trans, node_ptr input,
                                                    node_ptr justice, node_ptr compassion);
// Sections and lists shared, the variable set, the associations and the
// property names copied.
FlatHierarchy_ptr FlatHierarchy_copy(const FlatHierarchy_ptr self);
void FlatHierarchy_destroy(FlatHierarchy_ptr self);

SymbTable_ptr FlatHierarchy_get_symb_table(const FlatHierarchy_ptr self);
void FlatHierarchy_set_symb_table(const FlatHierarchy_ptr self, SymbTable_ptr st);
TamrixEnv_ptr FlatHierarchy_get_environment(const FlatHierarchy_ptr self);
// A count that grows with every change of the sections, the variables and
// the associations (what is computed from them compares it).
unsigned long FlatHierarchy_get_changes(const FlatHierarchy_ptr self);

// Setting INIT, INVAR or TRANS to another expression makes the next lookup
// of constraints recompute them.
node_ptr FlatHierarchy_get_init(const FlatHierarchy_ptr self);
void FlatHierarchy_set_init(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_invar(const FlatHierarchy_ptr self);
void FlatHierarchy_set_invar(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_trans(const FlatHierarchy_ptr self);
void FlatHierarchy_set_trans(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_input(const FlatHierarchy_ptr self);
void FlatHierarchy_set_input(FlatHierarchy_ptr self, node_ptr n);
// A list of (process context . assignments) pairs.
node_ptr FlatHierarchy_get_assign(const FlatHierarchy_ptr self);
void FlatHierarchy_set_assign(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_justice(const FlatHierarchy_ptr self);
void FlatHierarchy_set_justice(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_compassion(const FlatHierarchy_ptr self);
void FlatHierarchy_set_compassion(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_spec(const FlatHierarchy_ptr self);
void FlatHierarchy_set_spec(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_ltlspec(const FlatHierarchy_ptr self);
void FlatHierarchy_set_ltlspec(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_invarspec(const FlatHierarchy_ptr self);
void FlatHierarchy_set_invarspec(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_pslspec(const FlatHierarchy_ptr self);
void FlatHierarchy_set_pslspec(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_compute(const FlatHierarchy_ptr self);
void FlatHierarchy_set_compute(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_preds(const FlatHierarchy_ptr self);
void FlatHierarchy_set_pred(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_mirrors(const FlatHierarchy_ptr self);
void FlatHierarchy_set_mirror(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_property_patterns(const FlatHierarchy_ptr self);
void FlatHierarchy_set_property_patterns(FlatHierarchy_ptr self, node_ptr n);
// Owned by the hierarchy.
Set_t FlatHierarchy_get_vars(const FlatHierarchy_ptr self);
hash_ptr FlatHierarchy_get_var_expr_associations(const FlatHierarchy_ptr self);
void FlatHierarchy_set_var_expr_associations(FlatHierarchy_ptr self, hash_ptr h);
hash_ptr FlatHierarchy_get_constants_associations(const FlatHierarchy_ptr self);
void FlatHierarchy_set_constants_associations(FlatHierarchy_ptr self, hash_ptr h);

// The section becomes its conjunction with e (Nil counts as true).
void FlatHierarchy_add_init(FlatHierarchy_ptr self, node_ptr e);
void FlatHierarchy_add_invar(FlatHierarchy_ptr self, node_ptr e);
void FlatHierarchy_add_trans(FlatHierarchy_ptr self, node_ptr e);
// Prepends to the list.
void FlatHierarchy_add_pred(FlatHierarchy_ptr self, node_ptr p);
void FlatHierarchy_add_mirror(FlatHierarchy_ptr self, node_ptr m);
void FlatHierarchy_add_property_pattern(FlatHierarchy_ptr self, node_ptr p);
void FlatHierarchy_add_var(FlatHierarchy_ptr self, node_ptr v);
void FlatHierarchy_remove_var(FlatHierarchy_ptr self, node_ptr v);
// False when a property already has the name; otherwise records it.
bool FlatHierarchy_add_property_name(FlatHierarchy_ptr self, node_ptr name);

// Assignments and constraints by key: x, init(x) (a SMALLINIT node) or
// next(x) (a NEXT node), each shared.
// Sets the assignment of key (a second one replaces the first); returns
// the key's (assignment . constraints) pair.
node_ptr FlatHierarchy_insert_assign(FlatHierarchy_ptr self, node_ptr key, node_ptr rhs);
// The assignment of key, Nil when none. A bit selection is a located error.
node_ptr FlatHierarchy_lookup_assign(FlatHierarchy_ptr self, node_ptr key);
void FlatHierarchy_add_constrains(FlatHierarchy_ptr self, node_ptr key, node_ptr e);
// kind: INIT, INVAR or TRANS.
void FlatHierarchy_add_constant_constrains(FlatHierarchy_ptr self, node_ptr e, int kind);
// The conjunction of the constraints of key (of the constraints of a
// section that mention no symbol), computed first when not up to date.
node_ptr FlatHierarchy_lookup_constrains(FlatHierarchy_ptr self, node_ptr key);
node_ptr FlatHierarchy_lookup_constant_constrains(FlatHierarchy_ptr self, int kind);
// Adds the constraints of INIT, INVAR and TRANS to the variables they
// mention; running it twice without clearing adds them twice.
void FlatHierarchy_calculate_vars_constrains(FlatHierarchy_ptr self);
void FlatHierarchy_clear_var_expr_associations(FlatHierarchy_ptr self);
void FlatHierarchy_clear_constants_associations(FlatHierarchy_ptr self);

// Merges other into self: sections conjoined, assignments by process
// context, lists appended, variables, associations and property names
// added. Whatever can fail is done before self changes.
void FlatHierarchy_mergeinto(FlatHierarchy_ptr self, const FlatHierarchy_ptr other);
// The assigned variables, each symbol before the keys whose assignment
// reads it; a new list owned by the caller. With out_deps the graph (a hash
// from a symbol to the set of keys depending on it) is handed over too.
NodeList_ptr FlatHierarchy_get_ordered_vars(const FlatHierarchy_ptr self, hash_ptr *out_deps);
// Type-checks the layers of the table and the sections; a failure is
// ErrorMgr_error_type_system_violation.
void FlatHierarchy_type_check(FlatHierarchy_ptr self);
// Every section depends on variables of the hierarchy only (an internal
// error otherwise).
void FlatHierarchy_self_check(const FlatHierarchy_ptr self);

#endif /* QORVY_CORE_COMPILE_FLATHIERARCHY_H */
