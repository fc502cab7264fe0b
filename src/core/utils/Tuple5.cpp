// 5-tuples of untyped words and their assoc-table key functions.
#include "core/utils/Tuple5.h"

#include <cstdint>

#include "core/utils/utils.h"

Tuple5_ptr Tuple5_create(void* first, void* second, void* third, void* forth,
                         void* fifth) {
  Tuple5_ptr self = ALLOC(Tuple5, 1);
  Tuple5_init(self, first, second, third, forth, fifth);
  return self;
}

void Tuple5_init(Tuple5_ptr self, void* first, void* second, void* third,
                 void* forth, void* fifth) {
  Tuple5_set_values(self, first, second, third, forth, fifth);
  self->frozen = false;
}

void Tuple5_destroy(Tuple5_ptr self) { MMfree(self); }

void* Tuple5_get_first(const Tuple5* self) { return self->first; }
void* Tuple5_get_second(const Tuple5* self) { return self->second; }
void* Tuple5_get_third(const Tuple5* self) { return self->third; }
void* Tuple5_get_forth(const Tuple5* self) { return self->forth; }
void* Tuple5_get_fifth(const Tuple5* self) { return self->fifth; }
void Tuple5_set_first(Tuple5_ptr self, void* first) { self->first = first; }
void Tuple5_set_second(Tuple5_ptr self, void* second) { self->second = second; }
void Tuple5_set_third(Tuple5_ptr self, void* third) { self->third = third; }
void Tuple5_set_forth(Tuple5_ptr self, void* forth) { self->forth = forth; }
void Tuple5_set_fifth(Tuple5_ptr self, void* fifth) { self->fifth = fifth; }

void Tuple5_set_values(Tuple5_ptr self, void* first, void* second,
                       void* third, void* forth, void* fifth) {
  self->first = first;
  self->second = second;
  self->third = third;
  self->forth = forth;
  self->fifth = fifth;
}

void Tuple5_freeze(Tuple5_ptr self) { self->frozen = true; }
bool Tuple5_is_freezed(const Tuple5* self) { return self->frozen; }

int Tuple5_compare(const void* t1, const void* t2) {
  const Tuple5* a = static_cast<const Tuple5*>(t1);
  const Tuple5* b = static_cast<const Tuple5*>(t2);
  if (a == b) return 0;
  return (a->first == b->first && a->second == b->second &&
          a->third == b->third && a->forth == b->forth &&
          a->fifth == b->fifth)
             ? 0
             : 1;
}

int Tuple5_hash(const void* t, int size) {
  const Tuple5* p = static_cast<const Tuple5*>(t);
  uint64_t h = (uint64_t)(uintptr_t)p->first +
               2 * (uint64_t)(uintptr_t)p->second +
               4 * (uint64_t)(uintptr_t)p->third +
               8 * (uint64_t)(uintptr_t)p->forth +
               16 * (uint64_t)(uintptr_t)p->fifth + 31;
  return (int)(h % (uint64_t)size);
}
