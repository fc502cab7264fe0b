// Singly linked lists with first and last cell; iterators designate links
// so that insertion and deletion at an iterator take constant time.
#include "core/utils/Olist.h"

#include <cstddef>

#include "core/utils/merge_sort_private.h"
#include "core/utils/utils.h"

// Keeps untyped elements in singly linked cells, under a record with the first cell, the last cell
// and the count. An iterator holds the address of a link, either the record's first member or some
// cell's next member, and is at the end when that link is null. Insertion and deletion can
// therefore rewrite the link without searching for the previous cell. Code that changes the chain
// must keep the record in step: first and last are null together, and the last cell's next is
// null. Elements are compared by address, and releasing a list frees its cells but not its
// elements.
struct Onode_TAG {
  void* element;
  struct Onode_TAG* next;
};

struct Olist_TAG {
  Onode_ptr first;
  Onode_ptr last;
  int size;
};

static Onode_ptr olist_new_cell(void* element, Onode_ptr next) {
  Onode_ptr cell = ALLOC(struct Onode_TAG, 1);
  cell->element = element;
  cell->next = next;
  return cell;
}

// The cell whose next member is the link (the link is not the first-cell
// member of a list).
static Onode_ptr olist_cell_of_link(Onode_ptr* link) {
  // The link lies inside the cell, so subtracting the member's offset gives the start of the cell.
  return reinterpret_cast<Onode_ptr>(reinterpret_cast<char*>(link) -
                                     offsetof(struct Onode_TAG, next));
}

Olist_ptr Olist_create(void) {
  Olist_ptr self = ALLOC(struct Olist_TAG, 1);
  self->first = NULL;
  self->last = NULL;
  self->size = 0;
  return self;
}

void Olist_clean(Olist_ptr self) {
  Onode_ptr cell = self->first;
  while (cell != NULL) {
    // The successor is read before the cell that holds it is freed.
    Onode_ptr next = cell->next;
    MMfree(cell);
    cell = next;
  }
  self->first = NULL;
  self->last = NULL;
  self->size = 0;
}

void Olist_destroy(Olist_ptr self) {
  Olist_clean(self);
  MMfree(self);
}

Olist_ptr Olist_copy(Olist_ptr self) {
  Olist_ptr copy = Olist_create();
  for (Onode_ptr c = self->first; c != NULL; c = c->next)
    Olist_append(copy, c->element);
  return copy;
}

Olist_ptr Olist_copy_reversed(Olist_ptr self) {
  Olist_ptr copy = Olist_create();
  for (Onode_ptr c = self->first; c != NULL; c = c->next)
    Olist_prepend(copy, c->element);
  return copy;
}

Olist_ptr Olist_copy_without_element(Olist_ptr self, void* element) {
  Olist_ptr copy = Olist_create();
  for (Onode_ptr c = self->first; c != NULL; c = c->next)
    if (c->element != element) Olist_append(copy, c->element);
  return copy;
}

int Olist_get_size(Olist_ptr self) { return self->size; }

bool Olist_is_empty(Olist_ptr self) { return self->first == NULL; }

void Olist_append(Olist_ptr self, void* element) {
  Onode_ptr cell = olist_new_cell(element, NULL);
  // In an empty list there is no last cell to extend, so the new cell becomes the first as well.
  if (self->last != NULL) self->last->next = cell;
  else self->first = cell;
  self->last = cell;
  self->size += 1;
}

void Olist_prepend(Olist_ptr self, void* element) {
  Onode_ptr cell = olist_new_cell(element, self->first);
  if (self->first == NULL) self->last = cell;
  self->first = cell;
  self->size += 1;
}

Oiter Olist_insert_before(Olist_ptr self, Oiter iter, void* element) {
  // The new cell takes over whatever the link led to; at the end that is null, which makes this an
  // append.
  Onode_ptr cell = olist_new_cell(element, *iter.link);
  *iter.link = cell;
  if (cell->next == NULL) self->last = cell;
  self->size += 1;
  // The link itself has not moved, so the iterator now designates the new element and the old one
  // comes next.
  return iter;
}

Oiter Olist_insert_after(Olist_ptr self, Oiter iter, void* element) {
  Onode_ptr here = *iter.link;
  if (here == NULL) error_unreachable_code_msg("Olist: insert after the end\n");
  Onode_ptr cell = olist_new_cell(element, here->next);
  here->next = cell;
  if (self->last == here) self->last = cell;
  self->size += 1;
  // This link leads to the new element. An iterator that designated the following element used the
  // same link, so it too now designates the new one.
  Oiter result = {&here->next};
  return result;
}

Oiter Olist_delete(Olist_ptr self, Oiter iter, void** element) {
  Onode_ptr cell = *iter.link;
  if (cell == NULL) error_unreachable_code_msg("Olist: delete at the end\n");
  *iter.link = cell->next;
  // The new last cell is the one holding the link, or none if the link is the list's first member.
  // Deleting B from A, B goes through A's next member, so last becomes A.
  if (self->last == cell) {
    self->last = iter.link == &self->first ? NULL : olist_cell_of_link(iter.link);
  }
  self->size -= 1;
  if (element != NULL) *element = cell->element;
  // An iterator placed after this element used the link inside this cell and is invalid from here
  // on.
  MMfree(cell);
  // The same link now leads to the following element, so callers must not advance after a
  // deletion.
  return iter;
}

void* Olist_delete_first(Olist_ptr self) {
  if (self->first == NULL) error_unreachable_code_msg("Olist: delete_first of an empty list\n");
  void* element;
  Olist_delete(self, Olist_first(self), &element);
  return element;
}

bool Olist_remove(Olist_ptr self, const void* element) {
  bool removed = false;
  Oiter iter = Olist_first(self);
  while (!Oiter_is_end(iter)) {
    if (Oiter_element(iter) == element) {
      // Staying on the link catches neighbouring occurrences: with x, x, y, removing x deletes
      // both.
      iter = Olist_delete(self, iter, NULL);
      removed = true;
    } else {
      iter = Oiter_next(iter);
    }
  }
  return removed;
}

bool Olist_contains(Olist_ptr self, const void* element) {
  for (Onode_ptr c = self->first; c != NULL; c = c->next)
    if (c->element == element) return true;
  return false;
}

void Olist_concat(Olist_ptr self, Olist_ptr other) {
  // Counted first: concatenating a list to itself must end.
  int n = other->size;
  Onode_ptr c = other->first;
  for (int i = 0; i < n; ++i, c = c->next) Olist_append(self, c->element);
}

void Olist_move(Olist_ptr self, Olist_ptr target, Oiter iter) {
  // Moving a list into itself would link it into a cycle.
  if (self->first == NULL || self == target) return;
  // An empty target has just one position, so its record is filled directly and iter is not
  // consulted.
  if (target->first == NULL) {
    target->first = self->first;
    target->last = self->last;
    target->size = self->size;
  } else {
    // The tail must be joined before the link is overwritten, or the rest of target would be lost.
    // Moving 2, 3 into 1, 4 at 4 first links 3 to 4, then 1 to 2.
    self->last->next = *iter.link;
    *iter.link = self->first;
    if (self->last->next == NULL) target->last = self->last;
    target->size += self->size;
  }
  // The cells belong to target now; emptying self keeps its destruction from freeing them.
  self->first = NULL;
  self->last = NULL;
  self->size = 0;
}

void Olist_move_all(Olist_ptr self, Olist_ptr target) {
  Olist_move(self, target, Olist_end(target));
}

void Olist_reverse(Olist_ptr self) {
  Onode_ptr prev = NULL;
  Onode_ptr cell = self->first;
  // The old first cell ends up last, so it is recorded before the links are turned round.
  self->last = cell;
  while (cell != NULL) {
    Onode_ptr next = cell->next;
    cell->next = prev;
    prev = cell;
    cell = next;
  }
  self->first = prev;
}

void Olist_sort(Olist_ptr self, OlistCompare cmp, void* arg) {
  if (self->first == NULL) return;
  // Sorting changes both ends of the chain, so last is passed by address to be updated along with
  // first. Iterators taken earlier may designate other elements afterwards.
  self->first = linked_merge_sort(self->first, cmp, arg, &self->last);
}

void Olist_map(Olist_ptr self, OlistMapFn func) {
  // The next cell is read after func returns, so func must not delete the current one from the
  // list.
  for (Onode_ptr c = self->first; c != NULL; c = c->next) func(c->element);
}

Oiter Olist_first(Olist_ptr self) {
  Oiter iter = {&self->first};
  return iter;
}

Oiter Olist_end(Olist_ptr self) {
  // This is the link an append would fill. After such an append, an iterator taken here designates
  // the new element and is no longer at the end.
  Oiter iter = {self->last != NULL ? &self->last->next : &self->first};
  return iter;
}

Oiter Oiter_next(Oiter iter) {
  if (*iter.link == NULL) error_unreachable_code_msg("Olist: next of the end\n");
  Oiter next = {&(*iter.link)->next};
  return next;
}

bool Oiter_is_end(Oiter iter) { return *iter.link == NULL; }

void* Oiter_element(Oiter iter) {
  if (*iter.link == NULL) error_unreachable_code_msg("Olist: element at the end\n");
  return (*iter.link)->element;
}

void Oiter_set_element(Oiter iter, void* element) {
  if (*iter.link == NULL) error_unreachable_code_msg("Olist: element at the end\n");
  (*iter.link)->element = element;
}

bool Olist_iter_is_first(Olist_ptr self, Oiter iter) {
  // Links are compared, not cells, so this also holds for the end of an empty list.
  return iter.link == &self->first;
}

bool Olist_iter_is_last(Olist_ptr self, Oiter iter) {
  // Cells are compared here. The end of a non-empty list gives false, while in an empty list both
  // sides are null and the answer is true.
  return *iter.link == self->last;
}
