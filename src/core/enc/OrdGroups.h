// Ordering groups: sets of Boolean variables that the BDD encoding places on
// consecutive levels, each in its own order, the groups in the order they
// were made. Filled from ordering files, by the static order heuristic or
// by the BDD encoding itself while it commits layers.
#ifndef QORVY_CORE_ENC_ORDGROUPS_H
#define QORVY_CORE_ENC_ORDGROUPS_H

typedef struct OrdGroups_TAG *OrdGroups_ptr;
typedef struct node_TAG *node_ptr;
typedef struct NodeList_TAG *NodeList_ptr;

#define ORD_GROUPS(x) ((OrdGroups_ptr)(x))

// No group, room for two; released with OrdGroups_destroy.
OrdGroups_ptr OrdGroups_create(void);
// An independent copy (its own name map and group lists).
OrdGroups_ptr OrdGroups_copy(const OrdGroups_ptr self);
// Destroys the group lists, the name map and the record.
void OrdGroups_destroy(OrdGroups_ptr self);

// Appends an empty group (doubling the room when full); its index.
int OrdGroups_create_group(OrdGroups_ptr self);
// The name (compared by node identity) goes to the group: the name map
// answers this group from now on, and the name is appended to the group's
// list unless already there. A name may so end up in two lists.
void OrdGroups_add_variable(OrdGroups_ptr self, node_ptr name, int group);
void OrdGroups_add_variables(OrdGroups_ptr self, NodeList_ptr names, int group);
// The group the name was added to last, or -1.
int OrdGroups_get_var_group(const OrdGroups_ptr self, node_ptr name);
// The group's own list (owned by the record); group must be below the
// number of groups.
NodeList_ptr OrdGroups_get_vars_in_group(const OrdGroups_ptr self, int group);
int OrdGroups_get_size(const OrdGroups_ptr self);
// The room of the group array.
int OrdGroups_get_capacity(const OrdGroups_ptr self);

#endif
