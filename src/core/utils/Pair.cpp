// Pairs of untyped words and their assoc-table key functions.
#include "core/utils/Pair.h"

#include <cstdint>

#include "core/utils/utils.h"

// Keeps two untyped words in one record and lets assoc tables use it as a key, Pair_hash choosing
// the bin and Pair_compare settling equality inside it. Components are taken by identity; what
// they point to is neither read nor freed.
Pair_ptr Pair_create(void* first, void* second) {
  Pair_ptr self = ALLOC(Pair, 1);
  Pair_init(self, first, second);
  return self;
}

void Pair_init(Pair_ptr self, void* first, void* second) {
  self->first = first;
  self->second = second;
  self->frozen = false;
}

void Pair_destroy(Pair_ptr self) { MMfree(self); }

void* Pair_get_first(const Pair* self) { return self->first; }
void* Pair_get_second(const Pair* self) { return self->second; }
void Pair_set_first(Pair_ptr self, void* first) { self->first = first; }
void Pair_set_second(Pair_ptr self, void* second) { self->second = second; }

void Pair_set_values(Pair_ptr self, void* first, void* second) {
  self->first = first;
  self->second = second;
}

void Pair_freeze(Pair_ptr self) { self->frozen = true; }
bool Pair_is_freezed(const Pair* self) { return self->frozen; }

int Pair_compare(const void* pair1, const void* pair2) {
  const Pair* a = static_cast<const Pair*>(pair1);
  const Pair* b = static_cast<const Pair*>(pair2);
  if (a == b) return 0;
  // Components are compared whole, never through a narrowed difference.
  return (a->first == b->first && a->second == b->second) ? 0 : 1;
}

int Pair_hash(const void* pair, int size) {
  const Pair* p = static_cast<const Pair*>(pair);
  // The sum is unsigned 64-bit, so large addresses wrap instead of overflowing; size must be
  // positive. With first 3, second 5 and 10 bins, 3 + 10 + 31 = 44 gives bin 4.
  uint64_t h = (uint64_t)(uintptr_t)p->first +
               2 * (uint64_t)(uintptr_t)p->second + 31;
  return (int)(h % (uint64_t)size);
}
