// A 5-tuple of untyped machine words, usable as a plain record or as a
// composite key of assoc tables through Tuple5_compare and Tuple5_hash.
#ifndef QORVY_CORE_UTILS_TUPLE5_H
#define QORVY_CORE_UTILS_TUPLE5_H

typedef struct Tuple5_TAG {
  void* first;
  void* second;
  void* third;
  void* forth;
  void* fifth;
  bool frozen;
} Tuple5;
typedef Tuple5* Tuple5_ptr;

Tuple5_ptr Tuple5_create(void* first, void* second, void* third, void* forth,
                         void* fifth);
void Tuple5_init(Tuple5_ptr self, void* first, void* second, void* third,
                 void* forth, void* fifth);
void Tuple5_destroy(Tuple5_ptr self);

void* Tuple5_get_first(const Tuple5* self);
void* Tuple5_get_second(const Tuple5* self);
void* Tuple5_get_third(const Tuple5* self);
void* Tuple5_get_forth(const Tuple5* self);
void* Tuple5_get_fifth(const Tuple5* self);
void Tuple5_set_first(Tuple5_ptr self, void* first);
void Tuple5_set_second(Tuple5_ptr self, void* second);
void Tuple5_set_third(Tuple5_ptr self, void* third);
void Tuple5_set_forth(Tuple5_ptr self, void* forth);
void Tuple5_set_fifth(Tuple5_ptr self, void* fifth);
void Tuple5_set_values(Tuple5_ptr self, void* first, void* second,
                       void* third, void* forth, void* fifth);
void Tuple5_freeze(Tuple5_ptr self);
bool Tuple5_is_freezed(const Tuple5* self);

// Key functions for st/assoc tables; the bin is
// (a + 2b + 4c + 8d + 16e + 31) mod bins.
int Tuple5_compare(const void* t1, const void* t2);
int Tuple5_hash(const void* t, int size);

#endif
