// The scalar state machine of a flat model: INIT, INVAR, TRANS and INPUT
// constraints, the justice and compassion lists, the set of variables and,
// for every variable, its own INIT, INVAR and TRANS parts. Copies share
// the per-variable parts (by a family counter) until one of them applies a
// product. Expressions are shared nodes and never owned.
#ifndef QORVY_CORE_FSM_SEXP_SEXPFSM_H
#define QORVY_CORE_FSM_SEXP_SEXPFSM_H

#include "core/fsm/machines.h"
#include "core/utils/NodeList.h"
#include "core/utils/Set.h"

typedef struct node_TAG *node_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;
typedef struct FlatHierarchy_TAG *FlatHierarchy_ptr;

// A machine over a private copy of the hierarchy and of the variable set
// (see the algorithm in SexpFsm.cpp). Released with SexpFsm_destroy.
SexpFsm_ptr SexpFsm_create(const FlatHierarchy_ptr hierarchy, const Set_t vars_set);
// The virtual copy (a Boolean machine gives a Boolean copy).
SexpFsm_ptr SexpFsm_copy(const SexpFsm_ptr self);

// fsm becomes the product of both machines: variables united, per-variable
// parts and sections conjoined, lists appended. other is unchanged.
void SexpFsm_apply_synchronous_product(SexpFsm_ptr self, const SexpFsm_ptr other);

// The machine's own expressions and objects (not copies).
node_ptr SexpFsm_get_init(const SexpFsm_ptr self);
node_ptr SexpFsm_get_invar(const SexpFsm_ptr self);
node_ptr SexpFsm_get_trans(const SexpFsm_ptr self);
node_ptr SexpFsm_get_input(const SexpFsm_ptr self);
// A list of expressions; a list of conses (p . q).
node_ptr SexpFsm_get_justice(const SexpFsm_ptr self);
node_ptr SexpFsm_get_compassion(const SexpFsm_ptr self);
SymbTable_ptr SexpFsm_get_symb_table(const SexpFsm_ptr self);
FlatHierarchy_ptr SexpFsm_get_hierarchy(const SexpFsm_ptr self);
Set_t SexpFsm_get_vars(const SexpFsm_ptr self);
// The members of the variable set; belongs to the set (not released).
NodeList_ptr SexpFsm_get_vars_list(const SexpFsm_ptr self);
// The variables, then every DEFINE of the symbol table in its order; built
// on the first request and kept by the machine.
NodeList_ptr SexpFsm_get_symbols_list(const SexpFsm_ptr self);
bool SexpFsm_is_boolean(const SexpFsm_ptr self);

// The parts of one variable of the machine (TRUE for a variable outside
// the machine's set). The input part is TRUE for every variable.
node_ptr SexpFsm_get_var_init(const SexpFsm_ptr self, node_ptr var_name);
node_ptr SexpFsm_get_var_invar(const SexpFsm_ptr self, node_ptr var_name);
node_ptr SexpFsm_get_var_trans(const SexpFsm_ptr self, node_ptr var_name);
node_ptr SexpFsm_get_var_input(const SexpFsm_ptr self, node_ptr var_name);

// Each of INIT, INVAR, TRANS and INPUT absent or TRUE, and no justice and
// no compassion.
bool SexpFsm_is_syntactically_universal(SexpFsm_ptr self);
// The hierarchy's own check, then the internal error "SexpFsm failed
// self-check." unless every variable of the hierarchy is in the set.
void SexpFsm_self_check(const SexpFsm_ptr self);

#endif /* QORVY_CORE_FSM_SEXP_SEXPFSM_H */
