// Growable array of fixed-size elements with a guard that catches element
// size mismatches and nested insertions, and a checked fetch.
#ifndef QORVY_CORE_UTILS_ARRAY_H
#define QORVY_CORE_UTILS_ARRAY_H

#include <cstddef>

// Result of a growth that found no memory.
#define ARRAY_OUT_OF_MEM -10000

typedef struct array_t {
  char* space;   // element bytes; cells past num are zero
  int num;       // number of elements
  int n_size;    // capacity in elements
  int obj_size;  // element size in bytes
  int index;     // -obj_size when idle, the index being written otherwise
  int e_index;   // index of the last checked fetch
  int e_insert;  // result of the last growth made by an insertion
} array_t;

typedef int (*array_compare_fn)(const void* a, const void* b);
typedef void (*array_release_fn)(void* element);

// A new empty array of at least 3 zero-filled cells; release with array_free.
array_t* array_do_alloc(int size, int number);
// Null does nothing; an insertion under way stops the program.
void array_free(array_t* array);
array_t* array_dup(array_t* array);
// A new array of the elements of both; different element sizes stop.
array_t* array_join(array_t* array1, array_t* array2);
// Appends copies of array2's elements; returns 1 or ARRAY_OUT_OF_MEM.
int array_append(array_t* array1, array_t* array2);
// Capacity becomes max(new_size, 2 * capacity); returns 1 or
// ARRAY_OUT_OF_MEM (the array is then unchanged).
int array_resize(array_t* array, int new_size);
void array_sort(array_t* array, array_compare_fn compare);
// Drops each element equal to its successor (so the last of a run stays),
// handing a pointer to each dropped element to release when given.
void array_uniq(array_t* array, array_compare_fn compare,
                array_release_fn release);
// A new block (MMalloc) holding a copy of the elements; the caller frees it.
char* array_do_data(array_t* array);
// Prints the message of the code on stdout, then the unreachable-code
// report, and exits with status 4.
[[noreturn]] void array_abort(const array_t* array, int error);

namespace array_detail {

template <typename T>
inline void check_size(array_t* a) {
  if (a->index != -static_cast<int>(sizeof(T))) array_abort(a, 4);
}

template <typename T>
inline void insert(array_t* a, int i, const T& value) {
  check_size<T>(a);
  a->index = i;
  if (i < 0) array_abort(a, 0);
  if (i >= a->n_size) {
    a->e_insert = array_resize(a, i + 1);
    if (a->e_insert == ARRAY_OUT_OF_MEM) {
      // The insertion did not happen; leave the array usable.
      a->index = -a->obj_size;
      return;
    }
  }
  reinterpret_cast<T*>(a->space)[i] = value;
  if (i >= a->num) a->num = i + 1;
  a->index = -a->obj_size;
}

template <typename T>
inline T fetch(array_t* a, int i) {
  a->e_index = i;
  if (static_cast<unsigned>(i) >= static_cast<unsigned>(a->num))
    array_abort(a, 1);
  // Reading through a type of another size would address the wrong bytes.
  if (a->obj_size != static_cast<int>(sizeof(T))) array_abort(a, 4);
  return reinterpret_cast<T*>(a->space)[i];
}

template <typename T>
inline void insert_last(array_t* a, const T& value) {
  insert<T>(a, a->num, value);
}

template <typename T>
inline T fetch_last(array_t* a) {
  return fetch<T>(a, a->num - 1);
}

}  // namespace array_detail

#define array_insert(type, a, i, datum) \
  array_detail::insert<type>((a), (i), (datum))
#define array_insert_last(type, a, datum) \
  array_detail::insert_last<type>((a), (datum))
#define array_fetch(type, a, i) array_detail::fetch<type>((a), (i))
#define array_fetch_last(type, a) array_detail::fetch_last<type>((a))
#define array_size(a) ((a)->num)

#endif
