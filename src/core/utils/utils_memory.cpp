// Allocation wrappers with the process-wide out-of-memory hook, and the
// fatal stops for impossible cases.
#include "core/utils/utils.h"

#include <cstdarg>
#include <cstdlib>

// Wraps the C allocator so that a failed request goes through one replaceable hook, and ends the
// process for impossible cases. The hook is shared by the whole process and starts as
// MMout_of_memory, which does not return; a replacement that returns makes the allocators give
// NULL.
MMoutOfMemoryHook MMoutOfMemory = MMout_of_memory;

void *MMalloc(size_t size)
{
  // malloc(0) may return null, which would look like a failure.
  if (size == 0) size = 8;
  void *p = std::malloc(size);
  if (p == nullptr && MMoutOfMemory != nullptr) MMoutOfMemory(size);
  return p;
}

void *MMrealloc(void *ptr, size_t size)
{
  if (ptr == nullptr) return MMalloc(size);
  // realloc with size 0 may free the block and return null.
  if (size == 0) size = 8;
  void *p = std::realloc(ptr, size);
  /* realloc leaves the old block valid on failure */
  if (p == nullptr && MMoutOfMemory != nullptr) MMoutOfMemory(size);
  return p;
}

void MMfree(void *ptr)
{
  if (ptr != nullptr) std::free(ptr);
}

void MMout_of_memory(size_t size)
{
  // Flushing first puts earlier output ahead of the error message.
  std::fflush(stdout);
  std::fprintf(stderr, "\nout of memory allocating %lu bytes\n",
               (unsigned long)size);
  std::exit(1);
}

void error_unreachable_code_at(const char *file, int line, const char *func)
{
  std::fflush(stdout);
  std::fprintf(stderr, "%s:%d:%s: reached invalid code\n", file, line, func);
  std::exit(4);
}

void error_unreachable_code_msg_at(const char *file, int line,
                                   const char *func, const char *fmt, ...)
{
  va_list ap;
  va_start(ap, fmt);
  // This text is flushed by error_unreachable_code_at before the report.
  std::vfprintf(stdout, fmt, ap);
  va_end(ap);
  error_unreachable_code_at(file, line, func);
}

void error_buffer_writing_at(const char *file, int line, const char *func)
{
  std::fflush(stdout);
  std::fprintf(stderr, "%s:%d:%s: Error in buffer writing", file, line, func);
  std::exit(5);
}

void error_string_buffer_overflow_at(const char *file, int line,
                                     const char *func)
{
  std::fflush(stdout);
  std::fprintf(stderr, "%s:%d:%s: String buffer overflow", file, line, func);
  std::exit(5);
}
