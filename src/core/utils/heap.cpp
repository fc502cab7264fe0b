// Binary max-heap over an array of (key, item) cells; cell i has children
// 2i + 1 and 2i + 2.
#include "core/utils/heap.h"

#include "core/utils/utils.h"

namespace {
struct HeapCell {
  float key;
  void* item;
};
}  // namespace

struct heap_TAG {
  int length;  // capacity in cells
  int nitems;
  HeapCell* cells;
};

heap_ptr heap_create(void) {
  heap_ptr self = ALLOC(struct heap_TAG, 1);
  self->length = 31;
  self->nitems = 0;
  self->cells = ALLOC(HeapCell, self->length);
  return self;
}

void heap_destroy(heap_ptr self) {
  MMfree(self->cells);
  MMfree(self);
}

bool heap_isempty(heap_ptr self) { return self->nitems == 0; }

void heap_add(heap_ptr self, void* item, float key) {
  if (self->nitems == self->length) {
    int length = 2 * self->nitems + 1;
    HeapCell* cells = REALLOC(HeapCell, self->cells, length);
    if (cells == NULL) error_unreachable_code_msg("heap: out of memory\n");
    self->cells = cells;
    self->length = length;
  }
  int i = self->nitems++;
  // Sift up only past strictly smaller parents.
  while (i > 0) {
    int parent = (i - 1) / 2;
    if (!(key > self->cells[parent].key)) break;
    self->cells[i] = self->cells[parent];
    i = parent;
  }
  self->cells[i].key = key;
  self->cells[i].item = item;
}

void* heap_getmax(heap_ptr self) {
  if (self->nitems == 0) error_unreachable_code_msg("heap: getmax of an empty heap\n");
  void* result = self->cells[0].item;
  int n = --self->nitems;
  if (n == 0) return result;

  HeapCell moving = self->cells[n];
  int i = 0;
  for (;;) {
    int l = 2 * i + 1;
    int r = l + 1;
    if (l >= n) break;
    // The greater child; the left one on a tie.
    int c = (r < n && self->cells[r].key > self->cells[l].key) ? r : l;
    if (!(self->cells[c].key > moving.key)) break;
    self->cells[i] = self->cells[c];
    i = c;
  }
  self->cells[i] = moving;
  return result;
}
