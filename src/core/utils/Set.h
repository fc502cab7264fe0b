// Sets of nodes: insertion-ordered, without duplicates, the empty set being
// null. An operation that can change a set returns the set to use from then
// on; a frozen set is shared by reference count and copied on change.
#ifndef QORVY_CORE_UTILS_SET_H
#define QORVY_CORE_UTILS_SET_H

#include "core/utils/NodeList.h"

#include <cstdint>
#include <cstdio>

typedef struct Set_TAG *Set_t;
typedef ListIter_ptr Set_Iterator_t;
typedef node_ptr Set_Element_t;
typedef struct NodeMgr_TAG *NodeMgr_ptr;

// Prints one member; used by Set_PrintSet instead of the node printer.
typedef void (*SetPrintElemFun)(FILE *file, Set_Element_t elem, void *arg);

#define SET_FOREACH(set, iter)                                       \
  for (Set_Iterator_t iter = Set_GetFirstIter(set); !Set_IsEndIter(iter); \
       iter = Set_GetNextIter(iter))

// Most values one range of Set_MakeFromUnion may contribute.
#define SET_MAX_RANGE_MEMBERS ((int64_t)1 << 24)

void set_pkg_init(void);
void set_pkg_quit(void);

Set_t Set_MakeEmpty(void);
Set_t Set_MakeSingleton(Set_Element_t elem);
Set_t Set_AddMembersFromList(Set_t set, NodeList_ptr list);
Set_t Set_Copy(Set_t set);
Set_t Set_Freeze(Set_t set);
bool Set_IsFrozen(Set_t set);
void Set_ReleaseSet(Set_t set);
void Set_ReleaseSetOfSet(Set_t set);

Set_t Set_AddMember(Set_t set, Set_Element_t elem);
Set_t Set_RemoveMember(Set_t set, Set_Element_t elem);
Set_t Set_Union(Set_t set, Set_t other);
Set_t Set_Difference(Set_t set, Set_t other);
Set_t Set_Intersection(Set_t set, Set_t other);
Set_t Set_GetRest(Set_t set, Set_Iterator_t from);

bool Set_IsEmpty(Set_t set);
bool Set_IsSingleton(Set_t set);
uint64_t Set_GiveCardinality(Set_t set);
bool Set_IsMember(Set_t set, Set_Element_t elem);
bool Set_Contains(Set_t set, Set_t other);
bool Set_Equals(Set_t set, Set_t other);
bool Set_Intersects(Set_t set, Set_t other);

Set_Iterator_t Set_GetFirstIter(Set_t set);
Set_Iterator_t Set_GetNextIter(Set_Iterator_t iter);
bool Set_IsEndIter(Set_Iterator_t iter);
Set_Element_t Set_GetMember(Set_t set, Set_Iterator_t iter);

// The member list itself; for the empty set a shared read-only list.
NodeList_ptr Set_Set2List(Set_t set);

#endif
