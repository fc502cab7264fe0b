// Expression nesting and the stack that holds it. Walks over expressions
// recurse; instead of bounding every walk, commands run on a thread whose
// stack is reserved very large (and touched only as deep as a walk goes),
// and the readers refuse expressions nested deeper than one bound, which
// that stack holds for every walk of the system.
#ifndef QORVY_CORE_UTILS_BIG_STACK_H
#define QORVY_CORE_UTILS_BIG_STACK_H

#include <cstddef>
#include <functional>

/* The deepest expression nesting the readers accept: the number of nodes on
   the longest path from an expression's root to a leaf. */
#define UTILS_MAX_EXPR_DEPTH 200000

/* The stack reserved for a big-stack thread. Reserved without commitment,
   so only the pages a walk touches count as used memory. */
#define UTILS_BIG_STACK_BYTES ((size_t)4 << 30)

/* Stack that one nesting level may take in the deepest walk, with room to
   spare (measured under the address sanitizer, whose frames are the
   largest); a stack reserved smaller than the full size lowers the bound to
   what it holds at this rate. */
#define UTILS_STACK_BYTES_PER_LEVEL ((size_t)16 << 10)

/* Runs body on a thread with a big stack and waits for it to end. An
   exception leaving body is thrown again in the caller; exit() inside body
   ends the process as usual. While body runs, the signals sent to the
   process are taken by its thread (the caller blocks them), so handlers,
   the line editor and child processes see one thread at work. Called on a
   big-stack thread, body runs there directly. When the stack cannot be
   reserved in full, a smaller one is taken (down to 64 MiB) and the
   nesting bound is lowered to fit; below that body runs on the calling
   thread. */
void Utils_run_on_big_stack(const std::function<void()> &body);

/* Whether the calling thread is a big-stack thread. */
bool Utils_on_big_stack(void);

/* The nesting bound in force: UTILS_MAX_EXPR_DEPTH unless a big stack had to
   be reserved smaller. */
int Utils_max_expr_depth(void);

#endif /* QORVY_CORE_UTILS_BIG_STACK_H */
