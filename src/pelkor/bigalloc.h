// Allocation of large blocks on huge pages: blocks of 2 MiB and more are
// aligned to and advised onto transparent huge pages, so a graph or table
// of millions of entries costs a few page faults instead of one per 4 KiB.
// Smaller blocks come from malloc. Both are released with free.
#pragma once

#include <cstddef>
#include <new>

namespace pelkor {

// Never null: throws std::bad_alloc.
void *big_alloc(size_t bytes);

// A standard allocator over big_alloc, for the big vectors of the library.
template <class T>
struct BigAllocator {
  typedef T value_type;
  BigAllocator() = default;
  template <class U>
  BigAllocator(const BigAllocator<U> &) {}
  T *allocate(size_t n)
  {
    if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    return static_cast<T *>(big_alloc(n * sizeof(T)));
  }
  void deallocate(T *p, size_t) { free_block(p); }
  template <class U>
  bool operator==(const BigAllocator<U> &) const { return true; }
  template <class U>
  bool operator!=(const BigAllocator<U> &) const { return false; }

 private:
  static void free_block(void *p);
};

void big_free(void *p);

template <class T>
void BigAllocator<T>::free_block(void *p) { big_free(p); }

}  // namespace pelkor
