// Binary max-heap of untyped items with single-precision priorities; used
// to pick the best pairs when clusters are merged by affinity.
#ifndef QORVY_CORE_UTILS_HEAP_H
#define QORVY_CORE_UTILS_HEAP_H

typedef struct heap_TAG* heap_ptr;

// An empty heap of 31 cells; release with heap_destroy.
heap_ptr heap_create(void);
// Adds an item; a full heap grows to 2 * items + 1 cells.
void heap_add(heap_ptr self, void* item, float key);
// Removes and returns the item of the greatest key. The heap must not be
// empty: that stops the program with the unreachable-code report.
void* heap_getmax(heap_ptr self);
bool heap_isempty(heap_ptr self);
// Frees the heap, not the items.
void heap_destroy(heap_ptr self);

#endif
