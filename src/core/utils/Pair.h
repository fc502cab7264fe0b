// A pair of untyped machine words, usable as a plain record or as a
// composite key of assoc tables through Pair_compare and Pair_hash.
#ifndef QORVY_CORE_UTILS_PAIR_H
#define QORVY_CORE_UTILS_PAIR_H

typedef struct Pair_TAG {
  void* first;
  void* second;
  bool frozen;
} Pair;
typedef Pair* Pair_ptr;

// A new pair, not frozen; release with Pair_destroy.
Pair_ptr Pair_create(void* first, void* second);
// Initialises caller-provided storage (for example a stack key for a lookup).
void Pair_init(Pair_ptr self, void* first, void* second);
// Frees a pair made by Pair_create; null does nothing.
void Pair_destroy(Pair_ptr self);

void* Pair_get_first(const Pair* self);
void* Pair_get_second(const Pair* self);
void Pair_set_first(Pair_ptr self, void* first);
void Pair_set_second(Pair_ptr self, void* second);
void Pair_set_values(Pair_ptr self, void* first, void* second);
void Pair_freeze(Pair_ptr self);
bool Pair_is_freezed(const Pair* self);

// Key functions for st/assoc tables: 0 when both pairs hold identical
// components, non-zero otherwise; the bin is (a + 2b + 31) mod bins.
int Pair_compare(const void* pair1, const void* pair2);
int Pair_hash(const void* pair, int size);

#endif
