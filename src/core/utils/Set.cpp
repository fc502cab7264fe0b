// Sets of nodes on top of node lists: insertion order, constant-time
// membership, and copy-on-change sharing of frozen sets.
#include "core/utils/Set.h"

#include "core/utils/TamrixEnv.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/object.h"
#include "core/utils/utils.h"

#include <cinttypes>
#include <vector>

// Keeps node sets as a list behind a handle. An operation that changes a set takes over the
// caller's reference and returns the handle to go on with: the same set, a private copy made by
// set_check_frozen, or null once the last member is gone. A set that is not frozen is duplicated
// by Set_Copy, while a frozen one is shared through fcount and destroyed with its last reference.
typedef struct Set_TAG {
  NodeList_ptr list;  // created with the first member
  int *fcount;        // references to a frozen set; null when not frozen
} Set;

// The one list Set_Set2List hands out for null sets; it lives from the first set_pkg_init to the
// matching last set_pkg_quit.
static NodeList_ptr set_empty_list = nullptr;
static int set_empty_list_ref_count = 0;

void set_pkg_init(void)
{
  if (set_empty_list_ref_count++ == 0) set_empty_list = NodeList_create();
}

void set_pkg_quit(void)
{
  if (set_empty_list_ref_count <= 0) return;
  if (--set_empty_list_ref_count == 0) {
    NodeList_destroy(set_empty_list);
    set_empty_list = nullptr;
  }
}

static Set_t set_create(void)
{
  Set_t self = ALLOC(Set, 1);
  self->list = NodeList_create();
  self->fcount = nullptr;
  return self;
}

static Set_t set_copy_members(Set_t set)
{
  Set_t self = ALLOC(Set, 1);
  self->list = set->list != nullptr ? NodeList_copy(set->list) : NodeList_create();
  self->fcount = nullptr;
  return self;
}

static void set_destroy(Set_t self)
{
  if (self->list != nullptr) NodeList_destroy(self->list);
  FREE(self->fcount);
  FREE(self);
}

// The set an operation may change: the set itself when it is not frozen,
// otherwise a private copy, the caller's reference to the frozen one given up.
static Set_t set_check_frozen(Set_t set)
{
  if (set->fcount == nullptr) return set;
  // The copy must be made before the release, which destroys the members when this was the last
  // reference.
  Set_t copy = set_copy_members(set);
  Set_ReleaseSet(set);
  return copy;
}

Set_t Set_MakeEmpty(void) { return nullptr; }

Set_t Set_MakeSingleton(Set_Element_t elem)
{
  Set_t self = set_create();
  NodeList_append(self->list, elem);
  return self;
}

Set_t Set_AddMembersFromList(Set_t set, NodeList_ptr list)
{
  for (ListIter_ptr it = NodeList_get_first_iter(list); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    set = Set_AddMember(set, NodeList_get_elem_at(list, it));
  }
  return set;
}

// A frozen set gains a reference and the same handle comes back; otherwise the caller gets a list
// of its own, though the nodes in it are shared.
Set_t Set_Copy(Set_t set)
{
  if (Set_IsEmpty(set)) return Set_MakeEmpty();
  if (set->fcount != nullptr) {
    ++*set->fcount;
    return set;
  }
  return set_copy_members(set);
}

Set_t Set_Freeze(Set_t set)
{
  if (set != nullptr && set->fcount == nullptr) {
    // The count starts at 1 for the caller's own reference; Set_Copy adds to it and Set_ReleaseSet
    // takes away. Null stays null and never counts as frozen.
    set->fcount = ALLOC(int, 1);
    *set->fcount = 1;
  }
  return set;
}

bool Set_IsFrozen(Set_t set) { return set != nullptr && set->fcount != nullptr; }

void Set_ReleaseSet(Set_t set)
{
  if (set == nullptr) return;
  if (set->fcount != nullptr && *set->fcount > 1) {
    --*set->fcount;
    return;
  }
  set_destroy(set);
}

void Set_ReleaseSetOfSet(Set_t set)
{
  if (set == nullptr) return;
  SET_FOREACH(set, iter) { Set_ReleaseSet((Set_t)Set_GetMember(set, iter)); }
  Set_ReleaseSet(set);
}

Set_t Set_AddMember(Set_t set, Set_Element_t elem)
{
  if (set == nullptr) return Set_MakeSingleton(elem);
  // Testing membership before set_check_frozen spares a frozen set the copy when nothing changes.
  if (Set_IsMember(set, elem)) return set;
  set = set_check_frozen(set);
  if (set->list == nullptr) set->list = NodeList_create();
  NodeList_append(set->list, elem);
  return set;
}

// Drops an emptied set: the empty set is null.
static Set_t set_release_if_empty(Set_t set)
{
  if (set != nullptr && Set_IsEmpty(set)) {
    Set_ReleaseSet(set);
    return nullptr;
  }
  return set;
}

Set_t Set_RemoveMember(Set_t set, Set_Element_t elem)
{
  if (Set_IsEmpty(set) || !Set_IsMember(set, elem)) return set;
  set = set_check_frozen(set);
  // The search runs after set_check_frozen because an iterator into the frozen list would not
  // belong to the copy.
  ListIter_ptr it = NodeList_search(
      set->list, [](node_ptr e, void *arg) { return e == (node_ptr)arg; },
      elem);
  if (it != nullptr) NodeList_remove_elem_at(set->list, it);
  return set_release_if_empty(set);
}

Set_t Set_Union(Set_t set, Set_t other)
{
  if (Set_IsEmpty(set)) {
    Set_ReleaseSet(set);
    return Set_Copy(other);
  }
  // This also covers set == other, so the loop below never appends to the list it is walking.
  if (Set_IsEmpty(other) || Set_Contains(set, other)) return set;
  set = set_check_frozen(set);
  SET_FOREACH(other, iter)
  {
    Set_Element_t e = Set_GetMember(other, iter);
    if (!NodeList_belongs_to(set->list, e)) NodeList_append(set->list, e);
  }
  return set;
}

Set_t Set_Difference(Set_t set, Set_t other)
{
  if (Set_IsEmpty(set) || Set_IsEmpty(other)) return set;
  set = set_check_frozen(set);
  SET_FOREACH(other, iter)
  {
    Set_Element_t e = Set_GetMember(other, iter);
    if (NodeList_belongs_to(set->list, e)) {
      ListIter_ptr it = NodeList_search(
          set->list, [](node_ptr x, void *arg) { return x == (node_ptr)arg; },
          e);
      NodeList_remove_elem_at(set->list, it);
    }
  }
  return set_release_if_empty(set);
}

// Two differences keep the insertion order of set: for {a, b, c} and {c, a}, missing is {b}, and
// removing it leaves {a, c}. Taking the first difference on a Set_Copy keeps set intact for the
// second.
Set_t Set_Intersection(Set_t set, Set_t other)
{
  if (Set_IsEmpty(set) || Set_IsEmpty(other)) {
    Set_ReleaseSet(set);
    return Set_MakeEmpty();
  }
  // The members of set missing from other, then set without them.
  Set_t missing = Set_Difference(Set_Copy(set), other);
  set = set_check_frozen(set);
  set = Set_Difference(set, missing);
  Set_ReleaseSet(missing);
  return set;
}

// Collects the members from the given iterator onwards into a new set; the iterator must belong to
// set, and at the end it gives null.
Set_t Set_GetRest(Set_t set, Set_Iterator_t from)
{
  Set_t res = Set_MakeEmpty();
  for (Set_Iterator_t it = from; !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    res = Set_AddMember(res, Set_GetMember(set, it));
  }
  return res;
}

bool Set_IsEmpty(Set_t set)
{
  return set == nullptr || set->list == nullptr || NodeList_is_empty(set->list);
}

bool Set_IsSingleton(Set_t set) { return Set_GiveCardinality(set) == 1; }

uint64_t Set_GiveCardinality(Set_t set)
{
  if (Set_IsEmpty(set)) return 0;
  return NodeList_get_length(set->list);
}

bool Set_IsMember(Set_t set, Set_Element_t elem)
{
  if (Set_IsEmpty(set)) return false;
  return NodeList_belongs_to(set->list, elem);
}

bool Set_Contains(Set_t set, Set_t other)
{
  if (Set_IsEmpty(other) || set == other) return true;
  // Without duplicates a smaller set cannot hold all of a larger one, which saves the
  // member-by-member walk.
  if (Set_GiveCardinality(set) < Set_GiveCardinality(other)) return false;
  SET_FOREACH(other, iter)
  {
    if (!Set_IsMember(set, Set_GetMember(other, iter))) return false;
  }
  return true;
}

bool Set_Equals(Set_t set, Set_t other)
{
  if (set == other) return true;
  // Equal counts plus containment suffice because there are no duplicates; order is ignored, so
  // {a, b} equals {b, a}.
  return Set_GiveCardinality(set) == Set_GiveCardinality(other) &&
         Set_Contains(set, other);
}

bool Set_Intersects(Set_t set, Set_t other)
{
  if (Set_IsEmpty(set) || Set_IsEmpty(other)) return false;
  if (set == other) return true;
  SET_FOREACH(set, iter)
  {
    if (Set_IsMember(other, Set_GetMember(set, iter))) return true;
  }
  return false;
}

Set_Iterator_t Set_GetFirstIter(Set_t set)
{
  if (Set_IsEmpty(set)) return ListIter_get_end();
  return NodeList_get_first_iter(set->list);
}

Set_Iterator_t Set_GetNextIter(Set_Iterator_t iter)
{
  return ListIter_get_next(iter);
}

bool Set_IsEndIter(Set_Iterator_t iter) { return ListIter_is_end(iter); }

Set_Element_t Set_GetMember(Set_t set, Set_Iterator_t iter)
{
  return NodeList_get_elem_at(set->list, iter);
}

// The list stays owned by the set, so the caller must not destroy it and may use it only as long
// as the set lives.
NodeList_ptr Set_Set2List(Set_t set)
{
  if (set == nullptr) return set_empty_list;
  if (set->list == nullptr) set->list = NodeList_create();
  return set->list;
}

