// Ordering groups: a node-keyed map from name to group index plus one (an
// absent name reads 0) and a growable array of node lists.
#include "core/enc/OrdGroups.h"

#include "core/node/node.h"
#include "core/utils/NodeList.h"
#include "core/utils/assoc.h"
#include "core/utils/assoc_short_chains.h"
#include "core/utils/utils.h"

// Sorts names into numbered groups, holding the relation in two directions: a map from a name to
// its group and, for each group, a list of its names in order of insertion. Groups are created
// first and then filled through their index; adding a name updates both sides. The record owns the
// map, the array and the lists, but not the names.
typedef struct OrdGroups_TAG {
  hash_ptr name_to_group;  // name -> group index + 1
  NodeList_ptr *groups;
  int size;
  int capacity;
} OrdGroups;

OrdGroups_ptr OrdGroups_create(void)
{
  OrdGroups_ptr self = static_cast<OrdGroups_ptr>(MMalloc(sizeof(OrdGroups)));
  self->name_to_group = new_assoc_short_chains(ASSOC_HASH_SIZE);
  self->capacity = 2;
  self->size = 0;
  self->groups = static_cast<NodeList_ptr *>(MMalloc(sizeof(NodeList_ptr) * static_cast<size_t>(self->capacity)));
  return self;
}

OrdGroups_ptr OrdGroups_copy(const OrdGroups_ptr self)
{
  OrdGroups_ptr copy = static_cast<OrdGroups_ptr>(MMalloc(sizeof(OrdGroups)));
  copy->name_to_group = copy_assoc(self->name_to_group);
  copy->capacity = self->capacity;
  copy->size = self->size;
  copy->groups = static_cast<NodeList_ptr *>(MMalloc(sizeof(NodeList_ptr) * static_cast<size_t>(self->capacity)));
  // Each list is duplicated, so later additions to one object leave the other's groups alone.
  // Slots from size up to capacity are uninitialised and must not be read.
  for (int i = 0; i < self->size; ++i) copy->groups[i] = NodeList_copy(self->groups[i]);
  return copy;
}

void OrdGroups_destroy(OrdGroups_ptr self)
{
  for (int i = 0; i < self->size; ++i) NodeList_destroy(self->groups[i]);
  MMfree(self->groups);
  free_assoc(self->name_to_group);
  MMfree(self);
}

int OrdGroups_create_group(OrdGroups_ptr self)
{
  // The capacity doubles when full: 2, 4, 8. Only the array of pointers may move, so group indices
  // and lists already handed out stay valid.
  if (self->size == self->capacity) {
    self->capacity *= 2;
    self->groups = static_cast<NodeList_ptr *>(
        MMrealloc(self->groups, sizeof(NodeList_ptr) * static_cast<size_t>(self->capacity)));
  }
  self->groups[self->size] = NodeList_create();
  // The old size is the new group's index, so groups number from 0 without gaps.
  return self->size++;
}

void OrdGroups_add_variable(OrdGroups_ptr self, node_ptr name, int group)
{
  if (OrdGroups_get_var_group(self, name) != group) {
    // The stored value is shifted by one to keep group 0 distinct from an absent name: group 0 is
    // stored as 1 and group 2 as 3.
    insert_assoc(self->name_to_group, name, NODE_FROM_INT(group + 1));
  }
  NodeList_ptr list = self->groups[group];
  // Adding a name again to the same group leaves its position unchanged.
  if (!NodeList_belongs_to(list, name)) NodeList_append(list, name);
}

void OrdGroups_add_variables(OrdGroups_ptr self, NodeList_ptr names, int group)
{
  for (ListIter_ptr it = NodeList_get_first_iter(names); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    OrdGroups_add_variable(self, NodeList_get_elem_at(names, it), group);
  }
}

int OrdGroups_get_var_group(const OrdGroups_ptr self, node_ptr name)
{
  // An absent name reads 0 and so gives -1, which equals no valid group index.
  return NODE_TO_INT(static_cast<node_ptr>(find_assoc(self->name_to_group, name))) - 1;
}

// The index isn't checked and must come from OrdGroups_create_group. The list is lent and remains
// the property of the groups.
NodeList_ptr OrdGroups_get_vars_in_group(const OrdGroups_ptr self, int group) { return self->groups[group]; }

int OrdGroups_get_size(const OrdGroups_ptr self) { return self->size; }

int OrdGroups_get_capacity(const OrdGroups_ptr self) { return self->capacity; }
