// Growable arrays of fixed-size elements: allocation, growth, joins,
// sorting, de-duplication and the misuse stop.
#include "core/utils/array.h"

#include <cstdlib>
#include <cstring>

#include "core/utils/utils.h"

// Stores elements as raw bytes in one heap block and tracks, through a single guard field, whether
// an insertion is under way. The typed insert and fetch templates of the header work directly on
// that block; an insertion past the capacity comes back here to array_resize. Misuse found on
// either side ends in array_abort, which does not return. Growth may move the block, so no pointer
// into space may be kept across an insertion or append.
array_t* array_do_alloc(int size, int number) {
  // A positive size is required because its negative serves as the idle value of index.
  if (size <= 0) return NULL;
  array_t* array = ALLOC(array_t, 1);
  if (array == NULL) return NULL;
  array->num = 0;
  array->n_size = number < 3 ? 3 : number;
  array->obj_size = size;
  // One comparison with -sizeof(T) thus detects both a wrong element type and an insertion still
  // in progress, whose index is 0 or more.
  array->index = -size;
  array->e_index = 0;
  array->e_insert = 0;
  size_t bytes = (size_t)array->n_size * (size_t)size;
  array->space = ALLOC(char, bytes);
  if (array->space == NULL) {
    MMfree(array);
    return NULL;
  }
  memset(array->space, 0, bytes);
  return array;
}

void array_free(array_t* array) {
  if (array == NULL) return;
  if (array->index >= 0) array_abort(array, 4);
  MMfree(array->space);
  MMfree(array);
}

array_t* array_dup(array_t* old) {
  array_t* array = array_do_alloc(old->obj_size, old->num);
  if (array == NULL) return NULL;
  array->num = old->num;
  memcpy(array->space, old->space, (size_t)old->num * (size_t)old->obj_size);
  return array;
}

array_t* array_join(array_t* array1, array_t* array2) {
  // Unlike append, join builds a third array, so the guard of the inputs is not tested; only the
  // sizes must agree.
  if (array1->obj_size != array2->obj_size) array_abort(array1, 3);
  array_t* array = array_do_alloc(array1->obj_size, array1->num + array2->num);
  if (array == NULL) return NULL;
  size_t bytes1 = (size_t)array1->num * (size_t)array1->obj_size;
  memcpy(array->space, array1->space, bytes1);
  memcpy(array->space + bytes1, array2->space,
         (size_t)array2->num * (size_t)array2->obj_size);
  array->num = array1->num + array2->num;
  return array;
}

int array_append(array_t* array1, array_t* array2) {
  if (array1->index >= 0) array_abort(array1, 4);
  if (array1->obj_size != array2->obj_size) array_abort(array1, 2);
  // Both counts are read before anything changes. When both arguments are the same array,
  // array2->space also follows the move made by array_resize, and num is raised only after the
  // copy.
  int total = array1->num + array2->num;
  if (total > array1->n_size) {
    if (array_resize(array1, total) == ARRAY_OUT_OF_MEM) return ARRAY_OUT_OF_MEM;
  }
  // memmove: appending an array to itself reads what it writes beside.
  memmove(array1->space + (size_t)array1->num * (size_t)array1->obj_size,
          array2->space, (size_t)array2->num * (size_t)array2->obj_size);
  array1->num = total;
  return 1;
}

int array_resize(array_t* array, int new_size) {
  int old_size = array->n_size;
  // Doubling keeps repeated single insertions cheap: with capacity 3, a request for 4 gives 6,
  // while a request for 10 gives 10.
  int size = new_size > 2 * old_size ? new_size : 2 * old_size;
  char* space = REALLOC(char, array->space, (size_t)size * (size_t)array->obj_size);
  if (space == NULL) {
    array->n_size = old_size;
    return ARRAY_OUT_OF_MEM;
  }
  // Stored only after success, since a failed reallocation leaves the old block allocated and
  // still owned by the array.
  array->space = space;
  array->n_size = size;
  if (size > old_size) {
    memset(space + (size_t)old_size * (size_t)array->obj_size, 0,
           (size_t)(size - old_size) * (size_t)array->obj_size);
  }
  return 1;
}

void array_sort(array_t* array, array_compare_fn compare) {
  if (array->num < 2) return;
  qsort(array->space, (size_t)array->num, (size_t)array->obj_size, compare);
}

// Only neighbours are compared, so equal elements must be adjacent, as after array_sort with the
// same function. For 1,1,2 the first 1 is released, the second moves to cell 0, 2 moves to cell 1,
// and cell 2 is cleared.
void array_uniq(array_t* array, array_compare_fn compare,
                array_release_fn release) {
  if (array->num < 2) return;
  size_t size = (size_t)array->obj_size;
  char* kept = array->space;  // next place for a kept element
  char* prev = array->space;
  int dropped = 0;
  for (int i = 1; i < array->num; ++i) {
    char* cur = array->space + (size_t)i * size;
    if (compare(prev, cur) == 0) {
      // The pointer leads to the cell inside the array, so release must free what the element
      // refers to, not the pointer itself.
      if (release != NULL) release(prev);
      ++dropped;
    } else {
      // prev is written out only once its successor is known to differ. kept never passes prev, so
      // no unread element is overwritten.
      if (kept != prev) memmove(kept, prev, size);
      kept += size;
    }
    prev = cur;
  }
  // The last element always survives.
  if (kept != prev) memmove(kept, prev, size);
  kept += size;
  array->num -= dropped;
  // Cells past the elements stay zero, as insertions beyond the end expect.
  memset(kept, 0, (size_t)dropped * size);
}

char* array_do_data(array_t* array) {
  size_t bytes = (size_t)array->num * (size_t)array->obj_size;
  char* data = ALLOC(char, bytes);
  if (data == NULL) return NULL;
  memcpy(data, array->space, bytes);
  return data;
}

void array_abort(const array_t* array, int error) {
  fflush(stdout);
  switch (error) {
    case 0:
      error_unreachable_code_msg("array_t: insert of %d\n", array->index);
    case 1:
      error_unreachable_code_msg("array_t: fetch index %d not in [0,%d]\n",
                                 array->e_index, array->num - 1);
    case 2:
      error_unreachable_code_msg(
          "array_t: append undefined for arrays of different sizes\n");
    case 3:
      error_unreachable_code_msg(
          "array_t: join not defined for arrays of different sizes\n");
    case 4:
      // Code 4 covers two misuses; a negative index means no insertion was running, which leaves
      // the size mismatch.
      if (array->index < 0)
        error_unreachable_code_msg("array_t: object size mismatch\n");
      error_unreachable_code_msg(
          "array_t: nested insert, append, or free operations\n");
    default:
      error_unreachable_code_msg("array_t: unknown error");
  }
}
