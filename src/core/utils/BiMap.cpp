// The bijective map: two assoc tables for the two directions, two node lists
// for insertion order, and a one-pair cache of the last lookup.
#include "core/utils/BiMap.h"

#include "core/utils/utils.h"

// Keeps every pair in step across the tables, the lists and the cache: a put writes to all of
// them, and the lookups in either direction read the cache first, then their table, and leave
// their result in the cache. Lookups thus modify the map even though they add no pair. The walk
// uses only the two lists, whose equal positions hold the two halves of one pair.
typedef struct BiMap_TAG {
  hash_ptr forward;
  hash_ptr inverse;
  NodeList_ptr domain;
  NodeList_ptr codomain;
  // The pair of the latest put or lookup. After a lookup that found nothing, the half that was
  // sought is null.
  node_ptr last_dom;
  node_ptr last_cod;
} BiMap;

static void bi_map_init(BiMap_ptr self)
{
  self->forward = new_assoc();
  self->inverse = new_assoc();
  self->domain = NodeList_create();
  self->codomain = NodeList_create();
  self->last_dom = nullptr;
  self->last_cod = nullptr;
}

static void bi_map_deinit(BiMap_ptr self)
{
  // The elements themselves are left alone. The four pointers dangle afterwards, so the caller
  // must initialise the record again or free it.
  free_assoc(self->forward);
  free_assoc(self->inverse);
  NodeList_destroy(self->domain);
  NodeList_destroy(self->codomain);
}

BiMap_ptr BiMap_create(void)
{
  BiMap_ptr self = ALLOC(BiMap, 1);
  bi_map_init(self);
  return self;
}

void BiMap_destroy(BiMap_ptr self)
{
  bi_map_deinit(self);
  FREE(self);
}

void BiMap_clear(BiMap_ptr self)
{
  // Tables and lists obtained earlier from the accessors are gone after this; the cache is reset
  // too, so an old pair cannot be found through it.
  bi_map_deinit(self);
  bi_map_init(self);
}

void BiMap_put(BiMap_ptr self, node_ptr dom_element, node_ptr cod_element)
{
  insert_assoc(self->forward, dom_element, cod_element);
  insert_assoc(self->inverse, cod_element, dom_element);
  NodeList_append(self->domain, dom_element);
  NodeList_append(self->codomain, cod_element);
  // Overwriting the cache also drops a remembered miss, which would otherwise hide the new pair
  // from the next lookup.
  self->last_dom = dom_element;
  self->last_cod = cod_element;
}

node_ptr BiMap_get(BiMap_ptr self, node_ptr dom_element)
{
  // The null test matters: after an inverse lookup of c that failed, last_dom is null and last_cod
  // is c, so a null key would match and return c.
  if (dom_element != nullptr && dom_element == self->last_dom) {
    return self->last_cod;
  }
  node_ptr res = (node_ptr)(find_assoc(self->forward, dom_element));
  self->last_dom = dom_element;
  self->last_cod = res;
  return res;
}

node_ptr BiMap_inverse_get(BiMap_ptr self, node_ptr cod_element)
{
  if (cod_element != nullptr && cod_element == self->last_cod) {
    return self->last_dom;
  }
  node_ptr res = (node_ptr)(find_assoc(self->inverse, cod_element));
  self->last_cod = cod_element;
  self->last_dom = res;
  return res;
}

bool BiMap_domain_contains(BiMap_ptr self, node_ptr dom_element)
{
  // Null stands for absence, which works because elements are never null. The lookup fills the
  // cache, so a BiMap_get of the same element right after needs no table search.
  return BiMap_get(self, dom_element) != nullptr;
}

bool BiMap_codomain_contains(BiMap_ptr self, node_ptr cod_element)
{
  return BiMap_inverse_get(self, cod_element) != nullptr;
}

int BiMap_size(BiMap_ptr self) { return (int)st_count(self->forward); }

bool BiMap_is_empty(BiMap_ptr self) { return BiMap_size(self) == 0; }

NodeList_ptr BiMap_domain(BiMap_ptr self) { return self->domain; }

NodeList_ptr BiMap_codomain(BiMap_ptr self) { return self->codomain; }

hash_ptr BiMap_map(BiMap_ptr self) { return self->forward; }

hash_ptr BiMap_inverse_map(BiMap_ptr self) { return self->inverse; }

void BiMap_gen_iter(BiMap_ptr self, BiMapIter *iter)
{
  iter->d_iter = NodeList_get_first_iter(self->domain);
  iter->c_iter = NodeList_get_first_iter(self->codomain);
}

bool BiMap_iter_is_end(BiMap_ptr self, BiMapIter *iter)
{
  (void)self;
  // Testing one side is enough, because each put lengthens both lists by one.
  return ListIter_is_end(iter->d_iter);
}

void BiMap_iter_next(BiMap_ptr self, BiMapIter *iter)
{
  (void)self;
  iter->d_iter = ListIter_get_next(iter->d_iter);
  iter->c_iter = ListIter_get_next(iter->c_iter);
}

node_ptr BiMap_iter_get_domain_element(BiMap_ptr self, BiMapIter *iter)
{
  return NodeList_get_elem_at(self->domain, iter->d_iter);
}

node_ptr BiMap_iter_get_codomain_element(BiMap_ptr self, BiMapIter *iter)
{
  return NodeList_get_elem_at(self->codomain, iter->c_iter);
}
