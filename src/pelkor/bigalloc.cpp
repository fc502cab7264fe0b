// Huge-page allocation of large blocks (transparent huge pages by madvise).
#include "pelkor/bigalloc.h"

#include <sys/mman.h>

#include <cstdlib>

namespace pelkor {

namespace {
constexpr size_t kHugePage = size_t(2) << 20;
}

void *big_alloc(size_t bytes)
{
  void *p;
  if (bytes >= kHugePage) {
    size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    p = std::aligned_alloc(kHugePage, rounded);
    if (p != nullptr) madvise(p, rounded, MADV_HUGEPAGE);
  } else {
    p = std::malloc(bytes == 0 ? 1 : bytes);
  }
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void big_free(void *p) { std::free(p); }

}  // namespace pelkor
