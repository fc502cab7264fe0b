// Singly linked list with first and last cell whose iterator designates a
// link, so insertion before and deletion at an iterator are constant time;
// it sorts by a stable bottom-up merge sort that allocates nothing.
#ifndef QORVY_CORE_UTILS_OLIST_H
#define QORVY_CORE_UTILS_OLIST_H

#include <cstdio>

typedef struct node_TAG* node_ptr;
typedef struct MasterPrinter_TAG* MasterPrinter_ptr;

typedef struct Olist_TAG* Olist_ptr;
typedef struct Onode_TAG* Onode_ptr;

// The link that designates the current cell: the list's first-cell member,
// or the next member of the preceding cell. At the end the link is null.
typedef struct Oiter_TAG {
  Onode_ptr* link;
} Oiter;

// Comparison of two elements with a caller argument (<0, 0, >0).
typedef int (*OlistCompare)(void* a, void* b, void* arg);
typedef void (*OlistMapFn)(void* element);

Olist_ptr Olist_create(void);
// Frees the cells and the record, never the elements.
void Olist_destroy(Olist_ptr self);
void Olist_clean(Olist_ptr self);
Olist_ptr Olist_copy(Olist_ptr self);
Olist_ptr Olist_copy_reversed(Olist_ptr self);
Olist_ptr Olist_copy_without_element(Olist_ptr self, void* element);

int Olist_get_size(Olist_ptr self);
bool Olist_is_empty(Olist_ptr self);

void Olist_append(Olist_ptr self, void* element);
void Olist_prepend(Olist_ptr self, void* element);
// Inserts at the iterator's link; the result designates the new element.
Oiter Olist_insert_before(Olist_ptr self, Oiter iter, void* element);
// The iterator must not be the end; the result designates the new element.
Oiter Olist_insert_after(Olist_ptr self, Oiter iter, void* element);
// Removes the designated cell, storing its element in *element when given;
// the result designates the element that followed.
Oiter Olist_delete(Olist_ptr self, Oiter iter, void** element);
// The list must not be empty.
void* Olist_delete_first(Olist_ptr self);
// Removes every occurrence; true when any was removed.
bool Olist_remove(Olist_ptr self, const void* element);
bool Olist_contains(Olist_ptr self, const void* element);

// Appends copies of other's elements; other is unchanged.
void Olist_concat(Olist_ptr self, Olist_ptr other);
// Moves every cell of self into target before the designated cell (at the
// end iterator, after target's last cell); self is left empty.
void Olist_move(Olist_ptr self, Olist_ptr target, Oiter iter);
void Olist_move_all(Olist_ptr self, Olist_ptr target);
void Olist_reverse(Olist_ptr self);
// Stable: equal elements keep their order.
void Olist_sort(Olist_ptr self, OlistCompare cmp, void* arg);
void Olist_map(Olist_ptr self, OlistMapFn func);

Oiter Olist_first(Olist_ptr self);
Oiter Olist_end(Olist_ptr self);
Oiter Oiter_next(Oiter iter);
bool Oiter_is_end(Oiter iter);
void* Oiter_element(Oiter iter);
void Oiter_set_element(Oiter iter, void* element);
bool Olist_iter_is_first(Olist_ptr self, Oiter iter);
bool Olist_iter_is_last(Olist_ptr self, Oiter iter);


#endif
