// Node lists: doubly linked cells taken from a pool shared by all lists,
// with an assoc table of occurrence counts for constant-time membership.
#include "core/utils/NodeList.h"

#include <cstdlib>

#include "core/utils/Stack.h"
#include "core/utils/assoc.h"
#include "core/utils/assoc_short_chains.h"
#include "core/utils/utils.h"

struct Link_TAG {
  struct Link_TAG* prev;
  struct Link_TAG* next;
  node_ptr element;
};
typedef struct Link_TAG Link;

struct NodeList_TAG {
  Link* head;
  Link* tail;
  uint64_t size;
  // element -> occurrences, as a pointer-sized count; made only once the
  // list outgrows kShortList (a short list counts along its links).
  hash_ptr count_elems;
};

// Most lists (the members of small sets above all) stay this short: they
// are counted by a walk, without a table to make, fill and free.
static const uint64_t kShortList = 8;

// The cell pool, alive from the first live list to the last one destroyed.
static Link* pool = NULL;            // free cells, linked through next
static Stack_ptr chunks = NULL;      // every chunk allocated so far
static size_t reference_counter = 0;  // node lists alive

static const size_t CHUNK_SIZE = 1024;

static Link* node_list_alloc_link(void) {
  if (pool == NULL) {
    Link* chunk = ALLOC(Link, CHUNK_SIZE);
    if (chunk == NULL) error_unreachable_code_msg("NodeList: out of memory\n");
    Stack_push(chunks, chunk);
    // Threaded in address order: the chunk's first cell becomes the head.
    for (size_t i = 0; i + 1 < CHUNK_SIZE; ++i) chunk[i].next = &chunk[i + 1];
    chunk[CHUNK_SIZE - 1].next = NULL;
    pool = chunk;
  }
  Link* link = pool;
  pool = link->next;
  return link;
}

static void node_list_free_link(Link* link) {
  link->prev = NULL;
  link->element = NULL;
  link->next = pool;
  pool = link;
}

static uint32_t node_list_count(NodeList_ptr self, node_ptr element) {
  if (self->count_elems != NULL)
    return (uint32_t)(uintptr_t)find_assoc(self->count_elems, element);
  uint32_t count = 0;
  for (Link* l = self->head; l != NULL; l = l->next) count += l->element == element;
  return count;
}

// Only with a table: a short list's links are its counts.
static void node_list_add_count(NodeList_ptr self, node_ptr element,
                                int delta) {
  if (self->count_elems == NULL) return;
  uint32_t count = node_list_count(self, element) + (uint32_t)delta;
  insert_assoc(self->count_elems, element, (void*)(uintptr_t)count);
}

// Called before the new link is linked in.
static Link* node_list_new_link(NodeList_ptr self, node_ptr element) {
  Link* link = node_list_alloc_link();
  link->element = element;
  link->prev = NULL;
  link->next = NULL;
  if (self->count_elems == NULL && self->size + 1 > kShortList) {
    self->count_elems = new_assoc_short_chains(2 * kShortList + 1);
    for (Link* l = self->head; l != NULL; l = l->next) node_list_add_count(self, l->element, 1);
  }
  node_list_add_count(self, element, 1);
  self->size += 1;
  return link;
}

NodeList_ptr NodeList_create(void) {
  if (reference_counter == 0) {
    pool = NULL;
    chunks = Stack_create();
  }
  reference_counter += 1;
  NodeList_ptr self = ALLOC(struct NodeList_TAG, 1);
  self->head = NULL;
  self->tail = NULL;
  self->size = 0;
  self->count_elems = NULL;
  return self;
}

NodeList_ptr NodeList_create_from_element(node_ptr element) {
  NodeList_ptr self = NodeList_create();
  NodeList_append(self, element);
  return self;
}

NodeList_ptr NodeList_copy(NodeList_ptr self) {
  NodeList_ptr copy = NodeList_create();
  for (Link* l = self->head; l != NULL; l = l->next)
    NodeList_append(copy, l->element);
  return copy;
}

void NodeList_destroy(NodeList_ptr self) {
  reference_counter -= 1;
  if (reference_counter > 0) {
    Link* l = self->head;
    while (l != NULL) {
      Link* next = l->next;
      node_list_free_link(l);
      l = next;
    }
  } else {
    // The last list: every chunk goes, this list's cells with them.
    while (!Stack_is_empty(chunks)) MMfree(Stack_pop(chunks));
    Stack_destroy(chunks);
    chunks = NULL;
    pool = NULL;
  }
  if (self->count_elems != NULL) free_assoc(self->count_elems);
  MMfree(self);
}

uint64_t NodeList_get_length(NodeList_ptr self) { return self->size; }

bool NodeList_is_empty(NodeList_ptr self) { return self->size == 0; }

void NodeList_append(NodeList_ptr self, node_ptr element) {
  Link* link = node_list_new_link(self, element);
  link->prev = self->tail;
  if (self->tail != NULL) self->tail->next = link;
  else self->head = link;
  self->tail = link;
}

void NodeList_prepend(NodeList_ptr self, node_ptr element) {
  Link* link = node_list_new_link(self, element);
  link->next = self->head;
  if (self->head != NULL) self->head->prev = link;
  else self->tail = link;
  self->head = link;
}

void NodeList_insert_after(NodeList_ptr self, ListIter_ptr iter,
                           node_ptr element) {
  if (iter == NULL) error_unreachable_code_msg("NodeList: insert after the end\n");
  Link* link = node_list_new_link(self, element);
  link->prev = iter;
  link->next = iter->next;
  if (iter->next != NULL) iter->next->prev = link;
  else self->tail = link;
  iter->next = link;
}

void NodeList_insert_before(NodeList_ptr self, ListIter_ptr iter,
                            node_ptr element) {
  if (iter == NULL) {
    NodeList_append(self, element);
    return;
  }
  Link* link = node_list_new_link(self, element);
  link->next = iter;
  link->prev = iter->prev;
  if (iter->prev != NULL) iter->prev->next = link;
  else self->head = link;
  iter->prev = link;
}

node_ptr NodeList_remove_elem_at(NodeList_ptr self, ListIter_ptr iter) {
  if (iter == NULL) error_unreachable_code_msg("NodeList: remove at the end\n");
  if (iter->prev != NULL) iter->prev->next = iter->next;
  else self->head = iter->next;
  if (iter->next != NULL) iter->next->prev = iter->prev;
  else self->tail = iter->prev;
  node_ptr element = iter->element;
  node_list_add_count(self, element, -1);
  self->size -= 1;
  node_list_free_link(iter);
  return element;
}

int NodeList_remove_elems(NodeList_ptr self, NodeList_ptr other,
                          NodeListPred callback, void* arg) {
  if (NodeList_is_empty(other)) return 0;
  int removed = 0;
  Link* l = self->head;
  while (l != NULL) {
    Link* next = l->next;
    if (NodeList_belongs_to(other, l->element)) {
      node_ptr element = NodeList_remove_elem_at(self, l);
      removed += 1;
      if (callback != NULL && !callback(element, arg)) break;
    }
    l = next;
  }
  return removed;
}

void NodeList_reverse(NodeList_ptr self) {
  Link* l = self->head;
  while (l != NULL) {
    Link* next = l->next;
    l->next = l->prev;
    l->prev = next;
    l = next;
  }
  Link* head = self->head;
  self->head = self->tail;
  self->tail = head;
}

void NodeList_concat(NodeList_ptr self, NodeList_ptr other) {
  // Bounded by the length taken first, so a list concatenated to itself
  // doubles instead of growing forever.
  uint64_t n = other->size;
  Link* l = other->head;
  for (uint64_t i = 0; i < n; ++i, l = l->next) NodeList_append(self, l->element);
}

void NodeList_concat_unique(NodeList_ptr self, NodeList_ptr other) {
  uint64_t n = other->size;
  Link* l = other->head;
  for (uint64_t i = 0; i < n; ++i, l = l->next) {
    if (!NodeList_belongs_to(self, l->element)) NodeList_append(self, l->element);
  }
}

bool NodeList_belongs_to(NodeList_ptr self, node_ptr element) {
  return node_list_count(self, element) != 0;
}

uint32_t NodeList_count_elem(NodeList_ptr self, node_ptr element) {
  return node_list_count(self, element);
}

ListIter_ptr NodeList_search(NodeList_ptr self, NodeListPred pred, void* arg) {
  if (pred == NULL) {
    node_ptr wanted = static_cast<node_ptr>(arg);
    if (!NodeList_belongs_to(self, wanted)) return NULL;
    for (Link* l = self->head; l != NULL; l = l->next)
      if (l->element == wanted) return l;
    return NULL;
  }
  for (Link* l = self->head; l != NULL; l = l->next)
    if (pred(l->element, arg)) return l;
  return NULL;
}

int NodeList_foreach(NodeList_ptr self, NodeListForeachFn callback,
                     void* arg) {
  int calls = 0;
  Link* l = self->head;
  while (l != NULL) {
    // Taken first: the callback may remove the cell it is given.
    Link* next = l->next;
    calls += 1;
    if (!callback(self, l, arg)) break;
    l = next;
  }
  return calls;
}

NodeList_ptr NodeList_filter(NodeList_ptr self, NodeListFilter pred) {
  NodeList_ptr result = NodeList_create();
  for (Link* l = self->head; l != NULL; l = l->next)
    if (pred(l->element)) NodeList_append(result, l->element);
  return result;
}

NodeList_ptr NodeList_map(NodeList_ptr self, NodeListMapFn func) {
  NodeList_ptr result = NodeList_create();
  for (Link* l = self->head; l != NULL; l = l->next)
    NodeList_append(result, func(l->element));
  return result;
}

void NodeList_sort(NodeList_ptr self, NodeListCompare cmp) {
  if (self->size < 2) return;
  node_ptr* array = ALLOC(node_ptr, self->size);
  size_t i = 0;
  for (Link* l = self->head; l != NULL; l = l->next) array[i++] = l->element;
  qsort(array, (size_t)self->size, sizeof(node_ptr), cmp);
  // Same elements, so the occurrence counts stand; only the cells'
  // elements are rewritten in sorted order.
  i = 0;
  for (Link* l = self->head; l != NULL; l = l->next) l->element = array[i++];
  MMfree(array);
}

ListIter_ptr NodeList_get_first_iter(NodeList_ptr self) { return self->head; }

node_ptr NodeList_get_elem_at(NodeList_ptr self, ListIter_ptr iter) {
  (void)self;
  if (iter == NULL) error_unreachable_code_msg("NodeList: element at the end\n");
  return iter->element;
}

ListIter_ptr ListIter_get_next(ListIter_ptr self) {
  return self == NULL ? NULL : self->next;
}

bool ListIter_is_end(ListIter_ptr self) { return self == NULL; }

ListIter_ptr ListIter_get_end(void) { return NULL; }
