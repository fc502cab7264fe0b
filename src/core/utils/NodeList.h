// Doubly linked list of nodes that also counts the occurrences of each
// element, so membership is a hash lookup. Cells come from a pool shared by
// all node lists and released when the last list is destroyed.
#ifndef QORVY_CORE_UTILS_NODELIST_H
#define QORVY_CORE_UTILS_NODELIST_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

typedef struct node_TAG* node_ptr;
typedef struct MasterPrinter_TAG* MasterPrinter_ptr;

typedef struct NodeList_TAG* NodeList_ptr;
// A position in a list: its cell, or null for the end.
typedef struct Link_TAG* ListIter_ptr;

// Predicate on an element with a caller argument.
typedef bool (*NodeListPred)(node_ptr element, void* arg);
// Predicate on an element alone.
typedef bool (*NodeListFilter)(node_ptr element);
typedef node_ptr (*NodeListMapFn)(node_ptr element);
// Called with the list, the current position and the argument; false stops.
typedef bool (*NodeListForeachFn)(NodeList_ptr list, ListIter_ptr iter,
                                  void* arg);
// qsort comparison: receives pointers to two node_ptr slots.
typedef int (*NodeListCompare)(const void* a, const void* b);

// Lists are released with NodeList_destroy, which never touches elements.
NodeList_ptr NodeList_create(void);
NodeList_ptr NodeList_create_from_element(node_ptr element);
NodeList_ptr NodeList_copy(NodeList_ptr self);
void NodeList_destroy(NodeList_ptr self);

uint64_t NodeList_get_length(NodeList_ptr self);
bool NodeList_is_empty(NodeList_ptr self);

void NodeList_append(NodeList_ptr self, node_ptr element);
void NodeList_prepend(NodeList_ptr self, node_ptr element);
// The iterator must not be the end.
void NodeList_insert_after(NodeList_ptr self, ListIter_ptr iter,
                           node_ptr element);
// At the end iterator this appends.
void NodeList_insert_before(NodeList_ptr self, ListIter_ptr iter,
                            node_ptr element);
// The iterator is invalid afterwards.
node_ptr NodeList_remove_elem_at(NodeList_ptr self, ListIter_ptr iter);
// Removes the elements that belong to other, in order; after each removal
// the callback (when given) is called and a false answer stops. Returns the
// number removed.
int NodeList_remove_elems(NodeList_ptr self, NodeList_ptr other,
                          NodeListPred callback, void* arg);

void NodeList_reverse(NodeList_ptr self);
void NodeList_concat(NodeList_ptr self, NodeList_ptr other);
// Appends each element of other not yet a member.
void NodeList_concat_unique(NodeList_ptr self, NodeList_ptr other);

bool NodeList_belongs_to(NodeList_ptr self, node_ptr element);
uint32_t NodeList_count_elem(NodeList_ptr self, node_ptr element);
// The first position whose element satisfies pred (or, without pred, is
// the argument itself); the end iterator when none.
ListIter_ptr NodeList_search(NodeList_ptr self, NodeListPred pred, void* arg);
// Returns the number of calls made, the one answering false included.
int NodeList_foreach(NodeList_ptr self, NodeListForeachFn callback,
                     void* arg);
NodeList_ptr NodeList_filter(NodeList_ptr self, NodeListFilter pred);
NodeList_ptr NodeList_map(NodeList_ptr self, NodeListMapFn func);
// Order of equal elements is not defined.
void NodeList_sort(NodeList_ptr self, NodeListCompare cmp);

ListIter_ptr NodeList_get_first_iter(NodeList_ptr self);
node_ptr NodeList_get_elem_at(NodeList_ptr self, ListIter_ptr iter);
ListIter_ptr ListIter_get_next(ListIter_ptr self);
bool ListIter_is_end(ListIter_ptr self);
ListIter_ptr ListIter_get_end(void);

#endif
