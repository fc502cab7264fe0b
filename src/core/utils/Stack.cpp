// Array-based stack: doubling on a full push, halving on a sparse pop.
#include "core/utils/Stack.h"

#include "core/utils/utils.h"

struct Stack_TAG {
  size_t allocated;  // capacity in slots
  size_t index;      // number of elements; the top is slot index - 1
  void** array;
};

static const size_t STACK_DEFAULT_SIZE = 128;

static Stack_ptr stack_alloc(size_t capacity) {
  Stack_ptr self = ALLOC(struct Stack_TAG, 1);
  self->allocated = capacity;
  self->index = 0;
  self->array = ALLOC(void*, capacity);
  return self;
}

Stack_ptr Stack_create(void) { return stack_alloc(STACK_DEFAULT_SIZE); }

Stack_ptr Stack_create_with_param(int capacity) {
  // A zero capacity would never grow by doubling.
  return stack_alloc(capacity > 0 ? (size_t)capacity : 1);
}

Stack_ptr Stack_copy(Stack_ptr self) {
  Stack_ptr copy = stack_alloc(self->allocated);
  copy->index = self->index;
  for (size_t i = 0; i < self->index; ++i) copy->array[i] = self->array[i];
  return copy;
}

void Stack_destroy(Stack_ptr self) {
  MMfree(self->array);
  MMfree(self);
}

void Stack_push(Stack_ptr self, void* element) {
  if (self->index == self->allocated) {
    void** grown = REALLOC(void*, self->array, self->allocated * 2);
    if (grown == NULL) error_unreachable_code_msg("Stack: out of memory\n");
    self->array = grown;
    self->allocated *= 2;
  }
  self->array[self->index++] = element;
}

void* Stack_pop(Stack_ptr self) {
  if (self->index == 0) error_unreachable_code_msg("Stack: pop of an empty stack\n");
  // Shrinking is decided on the size before the pop, as a fraction.
  if (self->allocated > STACK_DEFAULT_SIZE &&
      (double)self->index / (double)self->allocated < 0.25) {
    void** shrunk = REALLOC(void*, self->array, self->allocated / 2);
    if (shrunk != NULL) {
      self->array = shrunk;
      self->allocated /= 2;
    }
  }
  return self->array[--self->index];
}

void* Stack_top(Stack_ptr self) {
  if (self->index == 0) error_unreachable_code_msg("Stack: top of an empty stack\n");
  return self->array[self->index - 1];
}

size_t Stack_get_size(Stack_ptr self) { return self->index; }

bool Stack_is_empty(Stack_ptr self) { return self->index == 0; }

size_t Stack_get_capacity(Stack_ptr self) { return self->allocated; }
