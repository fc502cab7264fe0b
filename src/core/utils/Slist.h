// Singly linked list used as a stack: push, pop and iteration from the top;
// it sorts by the same stable merge sort as Olist.
#ifndef QORVY_CORE_UTILS_SLIST_H
#define QORVY_CORE_UTILS_SLIST_H

#include <cstdio>

typedef struct node_TAG* node_ptr;
typedef struct MasterPrinter_TAG* MasterPrinter_ptr;

typedef struct Slist_TAG* Slist_ptr;
// A cell, from the top down; null is the end.
typedef struct Snode_TAG* Siter;

typedef int (*SlistCompare)(void* a, void* b, void* arg);
typedef void (*SlistFreeFn)(void* element);
typedef void (*SlistPrintFn)(FILE* out, void* element, void* arg);

Slist_ptr Slist_create(void);
// Frees the cells and the record, never the elements.
void Slist_destroy(Slist_ptr self);
// Calls func on each element from the top, then destroys the list.
void Slist_destroy_and_free_elements(Slist_ptr self, SlistFreeFn func);
Slist_ptr Slist_copy(Slist_ptr self);
Slist_ptr Slist_copy_reversed(Slist_ptr self);
void Slist_reverse(Slist_ptr self);

void Slist_push(Slist_ptr self, void* element);
// The list must not be empty: popping or reading an empty list stops the
// program with the unreachable-code report.
void* Slist_pop(Slist_ptr self);
void* Slist_top(Slist_ptr self);
int Slist_get_size(Slist_ptr self);
bool Slist_is_empty(Slist_ptr self);

// Pushes other's elements from its top down (they end reversed on top).
void Slist_append(Slist_ptr self, Slist_ptr other);
bool Slist_remove(Slist_ptr self, const void* element);
void Slist_clear(Slist_ptr self);
// The topmost cell holding the element, or the end.
Siter Slist_find(Slist_ptr self, const void* element);
bool Slist_contains(Slist_ptr self, const void* element);
bool Slist_equals(Slist_ptr self, Slist_ptr other);
void Slist_sort(Slist_ptr self, SlistCompare cmp, void* arg);

Siter Slist_first(Slist_ptr self);
Siter Slist_end(void);
Siter Siter_next(Siter iter);
bool Siter_is_end(Siter iter);
bool Siter_is_last(Siter iter);
void* Siter_element(Siter iter);


#endif
