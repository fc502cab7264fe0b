// How much of its stack the calling thread has touched: the distance from
// the top of the stack to the lowest page in memory. On a big-stack thread
// (whose stack is mapped without committing memory) that is the deepest
// point any walk reached since the thread started.
#ifndef QORVY_TESTS_SUPPORT_STACK_PROBE_H
#define QORVY_TESTS_SUPPORT_STACK_PROBE_H

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qorvy_test {

inline size_t stack_bytes_touched()
{
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
  void *low = nullptr;
  size_t size = 0;
  pthread_attr_getstack(&attr, &low, &size);
  pthread_attr_destroy(&attr);
  const size_t page = (size_t)sysconf(_SC_PAGESIZE);
  std::vector<unsigned char> resident((size + page - 1) / page);
  if (mincore(low, size, resident.data()) != 0) return 0;
  for (size_t i = 0; i < resident.size(); ++i) {
    if (resident[i] & 1) return size - i * page;
  }
  return 0;
}

}  // namespace qorvy_test

#endif
