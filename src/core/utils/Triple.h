// A triple of untyped machine words, usable as a plain record or as a
// composite key of assoc tables through Triple_compare and Triple_hash.
#ifndef QORVY_CORE_UTILS_TRIPLE_H
#define QORVY_CORE_UTILS_TRIPLE_H

typedef struct Triple_TAG {
  void* first;
  void* second;
  void* third;
  bool frozen;
} Triple;
typedef Triple* Triple_ptr;

Triple_ptr Triple_create(void* first, void* second, void* third);
void Triple_init(Triple_ptr self, void* first, void* second, void* third);
void Triple_destroy(Triple_ptr self);

void* Triple_get_first(const Triple* self);
void* Triple_get_second(const Triple* self);
void* Triple_get_third(const Triple* self);
void Triple_set_first(Triple_ptr self, void* first);
void Triple_set_second(Triple_ptr self, void* second);
void Triple_set_third(Triple_ptr self, void* third);
void Triple_set_values(Triple_ptr self, void* first, void* second, void* third);
void Triple_freeze(Triple_ptr self);
bool Triple_is_freezed(const Triple* self);

// Key functions for st/assoc tables; the bin is (a + 2b + 4c + 31) mod bins.
int Triple_compare(const void* triple1, const void* triple2);
int Triple_hash(const void* triple, int size);

#endif
