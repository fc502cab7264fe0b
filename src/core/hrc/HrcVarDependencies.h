// Sets of the names one part of a module hierarchy depends on: variables,
// defines and the formal parameters with their actual values.
#ifndef QORVY_CORE_HRC_HRCVARDEPENDENCIES_H
#define QORVY_CORE_HRC_HRCVARDEPENDENCIES_H

#include "core/utils/Set.h"

typedef struct node_TAG *node_ptr;
typedef struct NodeMgr_TAG *NodeMgr_ptr;

typedef struct HrcVarDependencies_TAG *HrcVarDependencies_ptr;

// Four empty sets over the manager (not owned); released with
// HrcVarDependencies_destroy, which releases the sets.
HrcVarDependencies_ptr HrcVarDependencies_create(NodeMgr_ptr nodemgr);
void HrcVarDependencies_destroy(HrcVarDependencies_ptr self);

void HrcVarDependencies_add_variable(HrcVarDependencies_ptr self, node_ptr name);
void HrcVarDependencies_add_define(HrcVarDependencies_ptr self, node_ptr name);
// The formal in shared form, the actual as given.
void HrcVarDependencies_add_parameter(HrcVarDependencies_ptr self, node_ptr formal,
                                      node_ptr actual);
// Membership of the shared form of name among the formals.
bool HrcVarDependencies_has_formal_parameter(HrcVarDependencies_ptr self, node_ptr name);

NodeMgr_ptr HrcVarDependencies_get_node_manager(const HrcVarDependencies_ptr self);
// The record's own sets (valid until the next change).
Set_t HrcVarDependencies_get_variables_set(const HrcVarDependencies_ptr self);
Set_t HrcVarDependencies_get_defines_set(const HrcVarDependencies_ptr self);
Set_t HrcVarDependencies_get_formal_par_set(const HrcVarDependencies_ptr self);
Set_t HrcVarDependencies_get_actual_par_set(const HrcVarDependencies_ptr self);

#endif
