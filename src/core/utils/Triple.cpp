// Triples of untyped words and their assoc-table key functions.
#include "core/utils/Triple.h"

#include <cstdint>

#include "core/utils/utils.h"

Triple_ptr Triple_create(void* first, void* second, void* third) {
  Triple_ptr self = ALLOC(Triple, 1);
  Triple_init(self, first, second, third);
  return self;
}

void Triple_init(Triple_ptr self, void* first, void* second, void* third) {
  Triple_set_values(self, first, second, third);
  self->frozen = false;
}

void Triple_destroy(Triple_ptr self) { MMfree(self); }

void* Triple_get_first(const Triple* self) { return self->first; }
void* Triple_get_second(const Triple* self) { return self->second; }
void* Triple_get_third(const Triple* self) { return self->third; }
void Triple_set_first(Triple_ptr self, void* first) { self->first = first; }
void Triple_set_second(Triple_ptr self, void* second) { self->second = second; }
void Triple_set_third(Triple_ptr self, void* third) { self->third = third; }

void Triple_set_values(Triple_ptr self, void* first, void* second,
                       void* third) {
  self->first = first;
  self->second = second;
  self->third = third;
}

void Triple_freeze(Triple_ptr self) { self->frozen = true; }
bool Triple_is_freezed(const Triple* self) { return self->frozen; }

int Triple_compare(const void* triple1, const void* triple2) {
  const Triple* a = static_cast<const Triple*>(triple1);
  const Triple* b = static_cast<const Triple*>(triple2);
  if (a == b) return 0;
  return (a->first == b->first && a->second == b->second &&
          a->third == b->third)
             ? 0
             : 1;
}

int Triple_hash(const void* triple, int size) {
  const Triple* t = static_cast<const Triple*>(triple);
  uint64_t h = (uint64_t)(uintptr_t)t->first +
               2 * (uint64_t)(uintptr_t)t->second +
               4 * (uint64_t)(uintptr_t)t->third + 31;
  return (int)(h % (uint64_t)size);
}
