// Singly linked lists used as stacks, walked from the top down.
#include "core/utils/Slist.h"

#include "core/utils/merge_sort_private.h"
#include "core/utils/utils.h"

// Implements a stack as heap cells chained from the top towards the bottom, a Siter being a plain
// pointer to a cell. Pushing and popping touch only the top, while finding, removing and copying
// walk down. The list owns its cells but not the elements, which it compares by address. size must
// follow each change of the chain, since Slist_equals and Slist_append rely on it.
struct Snode_TAG {
  void* element;
  struct Snode_TAG* next;  // towards the bottom
};

struct Slist_TAG {
  int size;
  Siter top;
};

static Siter slist_new_cell(void* element, Siter next) {
  Siter cell = ALLOC(struct Snode_TAG, 1);
  cell->element = element;
  cell->next = next;
  return cell;
}

Slist_ptr Slist_create(void) {
  Slist_ptr self = ALLOC(struct Slist_TAG, 1);
  self->size = 0;
  self->top = NULL;
  return self;
}

void Slist_clear(Slist_ptr self) {
  Siter cell = self->top;
  while (cell != NULL) {
    // next is read before the cell that holds it is freed.
    Siter next = cell->next;
    MMfree(cell);
    cell = next;
  }
  self->top = NULL;
  self->size = 0;
}

void Slist_destroy(Slist_ptr self) {
  Slist_clear(self);
  MMfree(self);
}

void Slist_destroy_and_free_elements(Slist_ptr self, SlistFreeFn func) {
  for (Siter c = self->top; c != NULL; c = c->next) func(c->element);
  Slist_destroy(self);
}

Slist_ptr Slist_copy(Slist_ptr self) {
  Slist_ptr copy = Slist_create();
  // tail addresses the link to fill next, so cells are added at the bottom and the order is kept
  // without a special case for the first one.
  Siter* tail = &copy->top;
  for (Siter c = self->top; c != NULL; c = c->next) {
    *tail = slist_new_cell(c->element, NULL);
    tail = &(*tail)->next;
  }
  copy->size = self->size;
  return copy;
}

Slist_ptr Slist_copy_reversed(Slist_ptr self) {
  Slist_ptr copy = Slist_create();
  for (Siter c = self->top; c != NULL; c = c->next) Slist_push(copy, c->element);
  return copy;
}

void Slist_reverse(Slist_ptr self) {
  Siter prev = NULL;
  Siter cell = self->top;
  while (cell != NULL) {
    Siter next = cell->next;
    cell->next = prev;
    prev = cell;
    cell = next;
  }
  self->top = prev;
}

void Slist_push(Slist_ptr self, void* element) {
  self->top = slist_new_cell(element, self->top);
  self->size += 1;
}

void* Slist_pop(Slist_ptr self) {
  Siter cell = self->top;
  if (cell == NULL) error_unreachable_code_msg("Slist: pop of an empty list\n");
  void* element = cell->element;
  self->top = cell->next;
  self->size -= 1;
  MMfree(cell);
  return element;
}

void* Slist_top(Slist_ptr self) {
  if (self->top == NULL) error_unreachable_code_msg("Slist: top of an empty list\n");
  return self->top->element;
}

int Slist_get_size(Slist_ptr self) { return self->size; }

bool Slist_is_empty(Slist_ptr self) { return self->top == NULL; }

void Slist_append(Slist_ptr self, Slist_ptr other) {
  // Counted first: appending a list to itself must end.
  int n = other->size;
  Siter c = other->top;
  // Appending [a, b] (top first) to [x] gives [b, a, x]; appended to itself, [a, b] becomes [b, a,
  // a, b], as the new cells lie above the ones being walked.
  for (int i = 0; i < n; ++i, c = c->next) Slist_push(self, c->element);
}

bool Slist_remove(Slist_ptr self, const void* element) {
  bool removed = false;
  // link addresses whichever pointer leads to the current cell, so the top is unlinked like any
  // other cell. After a removal it stays put, and adjacent duplicates are caught too.
  Siter* link = &self->top;
  while (*link != NULL) {
    Siter cell = *link;
    if (cell->element == element) {
      *link = cell->next;
      MMfree(cell);
      self->size -= 1;
      removed = true;
    } else {
      link = &cell->next;
    }
  }
  return removed;
}

Siter Slist_find(Slist_ptr self, const void* element) {
  for (Siter c = self->top; c != NULL; c = c->next)
    if (c->element == element) return c;
  return NULL;
}

bool Slist_contains(Slist_ptr self, const void* element) {
  return Slist_find(self, element) != NULL;
}

bool Slist_equals(Slist_ptr self, Slist_ptr other) {
  if (self == other) return true;
  if (self->size != other->size) return false;
  // Equal sizes guarantee that b does not run out before a.
  for (Siter a = self->top, b = other->top; a != NULL; a = a->next, b = b->next)
    if (a->element != b->element) return false;
  return true;
}

void Slist_sort(Slist_ptr self, SlistCompare cmp, void* arg) {
  Siter last;
  // The sort may bring a different cell to the top, so top must take the result; last goes unused
  // because no bottom pointer is kept.
  self->top = linked_merge_sort(self->top, cmp, arg, &last);
}

Siter Slist_first(Slist_ptr self) { return self->top; }

Siter Slist_end(void) { return NULL; }

Siter Siter_next(Siter iter) { return iter == NULL ? NULL : iter->next; }

bool Siter_is_end(Siter iter) { return iter == NULL; }

bool Siter_is_last(Siter iter) { return iter != NULL && iter->next == NULL; }

void* Siter_element(Siter iter) {
  if (iter == NULL) error_unreachable_code_msg("Slist: element at the end\n");
  return iter->element;
}
