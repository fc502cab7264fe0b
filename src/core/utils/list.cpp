// Generic doubly linked lists with handles and generators. Every cell
// records its list, so a handle alone finds where its item lives.
#include "core/utils/list.h"

#include "core/utils/utils.h"

// Keeps untyped items in doubly linked cells under a record that holds both ends and the count, so
// work at a known cell takes constant time. A null prev or next marks an end of the chain, and an
// empty list has both ends null. A handle is the cell itself, while a generator is a gap between
// two neighbouring cells, which its own insertions and deletions keep in step. Generators are not
// told of changes made by other routes, so a cell beside one must not be freed behind its back.
struct ls_list {
  struct ls_cell* top;
  struct ls_cell* bottom;
  int length;
};

struct ls_cell {
  // Set when the cell is made and good for its whole life: joining and copying build new cells,
  // and sorting relinks cells within the same list.
  ls_list* owner;
  struct ls_cell* prev;
  struct ls_cell* next;
  lsGeneric item;
};

// A position between before_cell and after_cell (either null at an end).
struct ls_gen {
  ls_list* list;
  struct ls_cell* before_cell;
  struct ls_cell* after_cell;
};

typedef struct ls_cell ls_cell;

static inline void ls_set_handle(lsHandle* handle, ls_cell* cell) {
  if (handle != NULL) *handle = cell;
}

// The cell comes back unlinked and uncounted; the caller sets its links and raises the length.
static ls_cell* ls_new_cell(ls_list* list, lsGeneric item) {
  ls_cell* cell = ALLOC(ls_cell, 1);
  cell->owner = list;
  cell->prev = NULL;
  cell->next = NULL;
  cell->item = item;
  return cell;
}

lsList lsCreate(void) {
  lsList list = ALLOC(ls_list, 1);
  list->top = NULL;
  list->bottom = NULL;
  list->length = 0;
  return list;
}

lsList lsSingleton(lsGeneric item, lsHandle* handle) {
  lsList list = lsCreate();
  lsNewBegin(list, item, handle);
  return list;
}

lsStatus lsDestroy(lsList list, lsFreeFn del_func) {
  if (list == NULL) return LS_OK;
  ls_cell* cell = list->top;
  while (cell != NULL) {
    // Read before the cell is freed, since the link is lost with it.
    ls_cell* next = cell->next;
    if (del_func != NULL) del_func(cell->item);
    MMfree(cell);
    cell = next;
  }
  MMfree(list);
  return LS_OK;
}

static void ls_destroy_inner(lsGeneric item) {
  lsDestroy(static_cast<lsList>(item), NULL);
}

lsStatus lsDestroyListList(lsList list) {
  return lsDestroy(list, ls_destroy_inner);
}

int lsLength(lsList list) { return list->length; }

lsStatus lsNewBegin(lsList list, lsGeneric item, lsHandle* handle) {
  ls_cell* cell = ls_new_cell(list, item);
  cell->next = list->top;
  // On an empty list the new cell is both ends, so bottom is set as well.
  if (list->top != NULL) list->top->prev = cell;
  else list->bottom = cell;
  list->top = cell;
  list->length += 1;
  ls_set_handle(handle, cell);
  return LS_OK;
}

lsStatus lsNewEnd(lsList list, lsGeneric item, lsHandle* handle) {
  ls_cell* cell = ls_new_cell(list, item);
  cell->prev = list->bottom;
  if (list->bottom != NULL) list->bottom->next = cell;
  else list->top = cell;
  list->bottom = cell;
  list->length += 1;
  ls_set_handle(handle, cell);
  return LS_OK;
}

// Shared answer of the end lookups and generator moves: a null cell turns into LS_NOMORE with the
// outputs set to null, so a caller does not go on with the item of an earlier call.
static lsStatus ls_hand_back(ls_cell* cell, lsGeneric* item,
                             lsHandle* handle) {
  if (cell == NULL) {
    if (item != NULL) *item = NULL;
    ls_set_handle(handle, NULL);
    return LS_NOMORE;
  }
  if (item != NULL) *item = cell->item;
  ls_set_handle(handle, cell);
  return LS_OK;
}

lsStatus lsFirstItem(lsList list, lsGeneric* item, lsHandle* handle) {
  return ls_hand_back(list->top, item, handle);
}

lsStatus lsLastItem(lsList list, lsGeneric* item, lsHandle* handle) {
  return ls_hand_back(list->bottom, item, handle);
}

lsStatus lsDelBegin(lsList list, lsGeneric* item) {
  ls_cell* cell = list->top;
  if (cell == NULL) {
    if (item != NULL) *item = NULL;
    return LS_NOMORE;
  }
  list->top = cell->next;
  // When the last cell goes, bottom must be cleared too, or the next lsNewEnd would link onto
  // freed memory.
  if (list->top != NULL) list->top->prev = NULL;
  else list->bottom = NULL;
  list->length -= 1;
  if (item != NULL) *item = cell->item;
  MMfree(cell);
  return LS_OK;
}

lsStatus lsDelEnd(lsList list, lsGeneric* item) {
  ls_cell* cell = list->bottom;
  if (cell == NULL) {
    if (item != NULL) *item = NULL;
    return LS_NOMORE;
  }
  list->bottom = cell->prev;
  if (list->bottom != NULL) list->bottom->next = NULL;
  else list->top = NULL;
  list->length -= 1;
  if (item != NULL) *item = cell->item;
  MMfree(cell);
  return LS_OK;
}

static lsGen ls_new_gen(ls_list* list, ls_cell* before, ls_cell* after) {
  lsGen gen = ALLOC(struct ls_gen, 1);
  gen->list = list;
  gen->before_cell = before;
  gen->after_cell = after;
  return gen;
}

lsGen lsStart(lsList list) { return ls_new_gen(list, NULL, list->top); }

lsGen lsEnd(lsList list) { return ls_new_gen(list, list->bottom, NULL); }

lsGen lsGenHandle(lsHandle handle, lsGeneric* item, int placement) {
  if (item != NULL) *item = handle->item;
  // This bit is tested first, so a placement of 3 (both bits) gives the position before the item.
  if (placement & LS_BEFORE)
    return ls_new_gen(handle->owner, handle->prev, handle);
  if (placement & LS_AFTER)
    return ls_new_gen(handle->owner, handle, handle->next);
  return NULL;
}

// Steps over one cell and hands it back. On A, B, C from lsStart, the first call answers A and
// leaves the position between A and B, so a following lsPrev answers A again. At the end the
// generator stays where it is.
lsStatus lsNext(lsGen gen, lsGeneric* item, lsHandle* handle) {
  ls_cell* cell = gen->after_cell;
  if (cell == NULL) return ls_hand_back(NULL, item, handle);
  gen->before_cell = cell;
  gen->after_cell = cell->next;
  return ls_hand_back(cell, item, handle);
}

lsStatus lsPrev(lsGen gen, lsGeneric* item, lsHandle* handle) {
  ls_cell* cell = gen->before_cell;
  if (cell == NULL) return ls_hand_back(NULL, item, handle);
  gen->after_cell = cell;
  gen->before_cell = cell->prev;
  return ls_hand_back(cell, item, handle);
}

// Inserts between the generator's two cells and returns the new cell.
static ls_cell* ls_insert_at(lsGen gen, lsGeneric item) {
  ls_list* list = gen->list;
  lsHandle cell;
  // No cell before the position means the top of the list, an empty list included; lsNewBegin then
  // also keeps the ends right. The generator itself is left for the caller to update.
  if (gen->before_cell == NULL) {
    lsNewBegin(list, item, &cell);
  } else if (gen->after_cell == NULL) {
    lsNewEnd(list, item, &cell);
  } else {
    cell = ls_new_cell(list, item);
    cell->prev = gen->before_cell;
    cell->next = gen->after_cell;
    gen->before_cell->next = cell;
    gen->after_cell->prev = cell;
    list->length += 1;
  }
  return cell;
}

lsStatus lsInBefore(lsGen gen, lsGeneric item, lsHandle* handle) {
  ls_cell* cell = ls_insert_at(gen, item);
  // The new item now lies behind the position: lsNext passes on to the old after_cell, while
  // lsPrev would hand back the new item.
  gen->before_cell = cell;
  ls_set_handle(handle, cell);
  return LS_OK;
}

lsStatus lsInAfter(lsGen gen, lsGeneric item, lsHandle* handle) {
  ls_cell* cell = ls_insert_at(gen, item);
  // The new item lies ahead of the position, so the next lsNext hands it back.
  gen->after_cell = cell;
  ls_set_handle(handle, cell);
  return LS_OK;
}

// Unlinks and frees a cell of its list, handing back its item.
static void ls_delete_cell(ls_list* list, ls_cell* cell, lsGeneric* item) {
  // End cells go through the end deletions, which move top or bottom; the last branch can then
  // count on a neighbour on both sides. A sole cell takes this first branch.
  if (cell == list->top) {
    lsDelBegin(list, item);
  } else if (cell == list->bottom) {
    lsDelEnd(list, item);
  } else {
    cell->prev->next = cell->next;
    cell->next->prev = cell->prev;
    list->length -= 1;
    if (item != NULL) *item = cell->item;
    MMfree(cell);
  }
}

lsStatus lsDelBefore(lsGen gen, lsGeneric* item) {
  ls_cell* cell = gen->before_cell;
  if (cell == NULL) {
    if (item != NULL) *item = NULL;
    return LS_BADPARAM;
  }
  // The generator steps off the cell before it is freed; after_cell is still the right neighbour.
  gen->before_cell = cell->prev;
  ls_delete_cell(gen->list, cell, item);
  return LS_OK;
}

lsStatus lsDelAfter(lsGen gen, lsGeneric* item) {
  ls_cell* cell = gen->after_cell;
  if (cell == NULL) {
    if (item != NULL) *item = NULL;
    return LS_BADPARAM;
  }
  gen->after_cell = cell->next;
  ls_delete_cell(gen->list, cell, item);
  return LS_OK;
}

lsStatus lsFinish(lsGen gen) {
  MMfree(gen);
  return LS_OK;
}

lsList lsQueryHandle(lsHandle handle) {
  return handle == NULL ? NULL : handle->owner;
}

lsGeneric lsFetchHandle(lsHandle handle) { return handle->item; }

lsStatus lsRemoveItem(lsHandle handle, lsGeneric* item) {
  // A temporary position just before the item lets lsDelAfter do the work. It lives on the stack
  // and needs no lsFinish; the handle is dead afterwards.
  struct ls_gen gen = {handle->owner, handle->prev, handle};
  return lsDelAfter(&gen, item);
}

// Since the following cell is fixed before each callback, the callback must not remove that cell
// itself, and an item it inserts directly after the current one is not visited.
lsStatus lsForeach(lsList list, lsForeachFn func, lsGeneric arg) {
  ls_cell* cell = list->top;
  while (cell != NULL) {
    // The next cell is taken first: the callback may ask for deletion.
    ls_cell* next = cell->next;
    lsStatus code = func(cell->item, arg);
    if (code == LS_STOP) return LS_STOP;
    // The item is not handed back here, so a callback that answers LS_DELETE must itself have
    // freed or kept it.
    if (code == LS_DELETE) ls_delete_cell(list, cell, NULL);
    else if (code != LS_OK) return LS_BADSTATE;
    cell = next;
  }
  return LS_OK;
}

lsStatus lsBackeach(lsList list, lsForeachFn func, lsGeneric arg) {
  ls_cell* cell = list->bottom;
  while (cell != NULL) {
    // Taken before the callback because a deletion frees the current cell.
    ls_cell* prev = cell->prev;
    lsStatus code = func(cell->item, arg);
    if (code == LS_STOP) return LS_STOP;
    if (code == LS_DELETE) ls_delete_cell(list, cell, NULL);
    else if (code != LS_OK) return LS_BADSTATE;
    cell = prev;
  }
  return LS_OK;
}

// Without copy_func both lists share the same item pointers, so freeing the items through one
// leaves the other dangling.
lsList lsCopy(lsList list, lsCopyFn copy_func) {
  lsList copy = lsCreate();
  for (ls_cell* c = list->top; c != NULL; c = c->next)
    lsNewEnd(copy, copy_func != NULL ? copy_func(c->item) : c->item, LS_NH);
  return copy;
}

static lsGeneric ls_copy_inner(lsGeneric item) {
  return lsCopy(static_cast<lsList>(item), NULL);
}

lsList lsCopyListList(lsList list) { return lsCopy(list, ls_copy_inner); }

void lsJoin(lsList list1, lsList list2, lsCopyFn copy_func) {
  // LS_COPY_LISTS is a marker, not a callable address, and has to be replaced before any call
  // through copy_func.
  if (copy_func == LS_COPY_LISTS) copy_func = ls_copy_inner;
  // The length is fixed first so that joining a list to itself ends.
  int n = list2->length;
  ls_cell* c = list2->top;
  for (int i = 0; i < n; ++i, c = c->next)
    lsNewEnd(list1, copy_func != NULL ? copy_func(c->item) : c->item, LS_NH);
}

lsList lsAppend(lsList list1, lsList list2, lsCopyFn copy_func) {
  // Replaced here already because lsCopy does not know the marker and would call it.
  if (copy_func == LS_COPY_LISTS) copy_func = ls_copy_inner;
  lsList result = lsCopy(list1, copy_func);
  lsJoin(result, list2, copy_func);
  return result;
}

// Top-down merge sort of the chain of n cells starting at head, linked
// through next only; returns the new head.
static ls_cell* ls_merge_sort(ls_cell* head, int n, lsCompareFn compare) {
  if (n < 2) {
    // Cutting the link here is what ends each half; without it a merge would run on into cells of
    // the other half.
    if (head != NULL) head->next = NULL;
    return head;
  }
  int half = n / 2;
  ls_cell* mid = head;
  // The middle must be found before the first recursive call, which cuts the chain. Five cells
  // split into 2 and 3.
  for (int i = 0; i < half; ++i) mid = mid->next;
  ls_cell* a = ls_merge_sort(head, half, compare);
  ls_cell* b = ls_merge_sort(mid, n - half, compare);

  ls_cell* out = NULL;
  // Points at the link to be filled next, so the first cell merged needs no special case.
  ls_cell** tail = &out;
  while (a != NULL && b != NULL) {
    // Only a strictly greater first head yields: equal items keep order.
    if (compare(a->item, b->item) > 0) {
      *tail = b;
      b = b->next;
    } else {
      *tail = a;
      a = a->next;
    }
    tail = &(*tail)->next;
  }
  *tail = a != NULL ? a : b;
  return out;
}

lsStatus lsSort(lsList list, lsCompareFn compare) {
  if (list->length < 2) return LS_OK;
  list->top = ls_merge_sort(list->top, list->length, compare);
  // The merge keeps up the next links alone, so prev and bottom are rebuilt in one pass.
  ls_cell* prev = NULL;
  for (ls_cell* c = list->top; c != NULL; c = c->next) {
    c->prev = prev;
    prev = c;
  }
  list->bottom = prev;
  return LS_OK;
}

// Each cell is compared with the last one kept: in 1, 1, 2 the second 1 is dropped, then 2 becomes
// the kept cell. Equal items that are not neighbours both stay, hence the need for a sorted list.
lsStatus lsUniq(lsList list, lsCompareFn compare, lsFreeFn del_func) {
  if (list->length < 2) return LS_OK;
  ls_cell* kept = list->top;
  ls_cell* cell = kept->next;
  while (cell != NULL) {
    ls_cell* next = cell->next;
    if (compare(cell->item, kept->item) == 0) {
      lsGeneric item;
      // The cell is unlinked before del_func sees the item, so the list holds no pointer to an
      // item being freed.
      ls_delete_cell(list, cell, &item);
      if (del_func != NULL) del_func(item);
    } else {
      kept = cell;
    }
    cell = next;
  }
  return LS_OK;
}
