// The big-stack thread: a stack mapped without reserving memory, a guard
// page below it, the caller's signals handed over for the run, and the
// body's exception carried back to the caller.
#include "core/utils/big_stack.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <exception>

namespace {

thread_local bool on_big_stack = false;
std::atomic<int> depth_bound{UTILS_MAX_EXPR_DEPTH};

constexpr size_t kSmallestStack = (size_t)64 << 20;

struct Run {
  const std::function<void()> *body;
  sigset_t caller_mask;
  std::exception_ptr error;
};

void *run_body(void *arg)
{
  Run *run = static_cast<Run *>(arg);
  on_big_stack = true;
  // The caller blocked everything before starting this thread: this thread
  // takes the caller's own mask, so it receives what the caller would have.
  pthread_sigmask(SIG_SETMASK, &run->caller_mask, nullptr);
  try {
    (*run->body)();
  } catch (...) {
    run->error = std::current_exception();
  }
  // Blocked again before the thread ends, so that a signal arriving now
  // waits for the caller instead of finding no taker.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, nullptr);
  on_big_stack = false;
  return nullptr;
}

// Maps the largest stack it can, from the full size down to the smallest
// accepted one; null when none can be had.
void *map_stack(size_t *size)
{
  const size_t page = (size_t)sysconf(_SC_PAGESIZE);
  for (size_t want = UTILS_BIG_STACK_BYTES; want >= kSmallestStack; want /= 2) {
    void *base = mmap(nullptr, want, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (base == MAP_FAILED) continue;
    // A guard page at the far end turns an overflow into a fault instead of
    // a write into whatever lies below.
    if (mprotect(base, page, PROT_NONE) != 0) {
      munmap(base, want);
      continue;
    }
    *size = want;
    return base;
  }
  return nullptr;
}

// The bound a stack of the given size holds.
void lower_bound_to(size_t stack_bytes)
{
  const size_t levels = stack_bytes / UTILS_STACK_BYTES_PER_LEVEL;
  if (levels < (size_t)depth_bound.load()) depth_bound.store((int)levels);
}

// What the calling thread has: the stack limit of the process, as the main
// thread gets it.
size_t caller_stack_bytes()
{
  struct rlimit limit;
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return (size_t)8 << 20;
  return (size_t)limit.rlim_cur;
}

}  // namespace

bool Utils_on_big_stack(void) { return on_big_stack; }

int Utils_max_expr_depth(void) { return depth_bound.load(std::memory_order_relaxed); }

void Utils_run_on_big_stack(const std::function<void()> &body)
{
  if (on_big_stack) {
    body();
    return;
  }

  size_t size = 0;
  void *base = map_stack(&size);
  if (base == nullptr) {
    static bool warned = false;
    if (!warned) {
      warned = true;
      std::fprintf(stderr, "Warning: no stack could be reserved for deep expressions\n");
    }
    lower_bound_to(caller_stack_bytes());
    body();
    return;
  }
  lower_bound_to(size);

  Run run{&body, {}, nullptr};
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &run.caller_mask);

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstack(&attr, base, size);
  pthread_t thread;
  const int started = pthread_create(&thread, &attr, run_body, &run);
  pthread_attr_destroy(&attr);
  if (started == 0) pthread_join(thread, nullptr);

  pthread_sigmask(SIG_SETMASK, &run.caller_mask, nullptr);
  munmap(base, size);

  if (started != 0) {
    lower_bound_to(caller_stack_bytes());
    body();
    return;
  }
  if (run.error) std::rethrow_exception(run.error);
}
