// A one-to-one map searchable in both directions and walked in insertion
// order; it owns neither side's elements.
#ifndef QORVY_CORE_UTILS_BIMAP_H
#define QORVY_CORE_UTILS_BIMAP_H

#include "core/utils/NodeList.h"
#include "core/utils/assoc.h"

// Hides the map behind an opaque handle, while the iterator is a plain struct that callers can
// keep on the stack. Pairs go in through put, are found from either side, and are visited by the
// FOREACH macro or by the iterator calls it expands to.
typedef struct BiMap_TAG *BiMap_ptr;

#define BI_MAP(x) ((BiMap_ptr)(x))

// One position in each list; the two must advance together, or the elements read no longer form a
// pair.
typedef struct BiMapIter_TAG {
  ListIter_ptr d_iter;
  ListIter_ptr c_iter;
} BiMapIter;

// Pass the name of a BiMapIter variable, not a pointer, since the macro takes its address; self is
// evaluated again on each step.
#define BI_MAP_FOREACH(self, iter)                                      \
  for (BiMap_gen_iter(self, &iter); !BiMap_iter_is_end(self, &iter); \
       BiMap_iter_next(self, &iter))

BiMap_ptr BiMap_create(void);
void BiMap_destroy(BiMap_ptr self);
void BiMap_clear(BiMap_ptr self);
// Elements are never null and each is put at most once.
void BiMap_put(BiMap_ptr self, node_ptr dom_element, node_ptr cod_element);
node_ptr BiMap_get(BiMap_ptr self, node_ptr dom_element);
node_ptr BiMap_inverse_get(BiMap_ptr self, node_ptr cod_element);
bool BiMap_domain_contains(BiMap_ptr self, node_ptr dom_element);
bool BiMap_codomain_contains(BiMap_ptr self, node_ptr cod_element);
int BiMap_size(BiMap_ptr self);
bool BiMap_is_empty(BiMap_ptr self);
// These four return the map's own containers, not copies: do not change or free them.
NodeList_ptr BiMap_domain(BiMap_ptr self);
NodeList_ptr BiMap_codomain(BiMap_ptr self);
hash_ptr BiMap_map(BiMap_ptr self);
hash_ptr BiMap_inverse_map(BiMap_ptr self);

void BiMap_gen_iter(BiMap_ptr self, BiMapIter *iter);
bool BiMap_iter_is_end(BiMap_ptr self, BiMapIter *iter);
void BiMap_iter_next(BiMap_ptr self, BiMapIter *iter);
node_ptr BiMap_iter_get_domain_element(BiMap_ptr self, BiMapIter *iter);
node_ptr BiMap_iter_get_codomain_element(BiMap_ptr self, BiMapIter *iter);

#endif
