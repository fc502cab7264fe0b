// Array-based stack of untyped pointers that doubles when full and halves
// when popping leaves it less than a quarter used, never below 128 slots.
#ifndef QORVY_CORE_UTILS_STACK_H
#define QORVY_CORE_UTILS_STACK_H

#include <cstddef>

typedef struct Stack_TAG* Stack_ptr;

// A new empty stack of 128 slots; release with Stack_destroy.
Stack_ptr Stack_create(void);
// A new empty stack of the given capacity (a non-positive one gives 1).
Stack_ptr Stack_create_with_param(int capacity);
// A new stack with the same capacity and contents.
Stack_ptr Stack_copy(Stack_ptr self);
// Frees the stack; the elements are not touched.
void Stack_destroy(Stack_ptr self);

void Stack_push(Stack_ptr self, void* element);
// The stack must not be empty; popping or reading an empty stack stops the
// program with the unreachable-code report.
void* Stack_pop(Stack_ptr self);
void* Stack_top(Stack_ptr self);

size_t Stack_get_size(Stack_ptr self);
bool Stack_is_empty(Stack_ptr self);
// Current number of slots (for callers that size work by it).
size_t Stack_get_capacity(Stack_ptr self);

#endif
