// The solver's in-place sort: selection sort for short ranges, otherwise an
// introspective sort (Musser) — median-of-three quicksort that switches to
// heap sort at a fixed depth and leaves short runs to one final insertion
// pass. Not stable.
#pragma once

#include <cstddef>
#include <utility>

namespace zolv {

namespace sortimpl {

template <class T, class Less>
void sift_down(T* p, std::size_t start, std::size_t n, Less& less)
{
  std::size_t root = start;
  T v = std::move(p[root]);
  for (;;) {
    std::size_t child = 2 * root + 1;
    if (child >= n) break;
    if (child + 1 < n && less(p[child], p[child + 1])) ++child;
    if (!less(v, p[child])) break;
    p[root] = std::move(p[child]);
    root = child;
  }
  p[root] = std::move(v);
}

template <class T, class Less>
void heap_sort(T* p, std::size_t n, Less& less)
{
  for (std::size_t i = (n - 2) / 2 + 1; i-- > 0;) sift_down(p, i, n, less);
  for (std::size_t end = n - 1; end > 0; --end) {
    std::swap(p[0], p[end]);
    sift_down(p, 0, end, less);
  }
}

// Leaves p[0..n) in runs of at most 15 elements, each no greater than the
// runs after it, or heap-sorted where the depth ran out.
template <class T, class Less>
void do_sort(T* p, std::size_t n, Less less, int depth)
{
  while (n > 15) {
    if (depth == 0) {
      heap_sort(p, n, less);
      return;
    }
    --depth;
    const T& a = p[0];
    const T& b = p[n / 2];
    const T& c = p[n - 1];
    T pivot = less(a, b) ? (less(b, c) ? b : (less(a, c) ? c : a))
                         : (less(a, c) ? a : (less(b, c) ? c : b));
    // The median of three leaves an element no less and one no greater than
    // the pivot in the range, so the scans need no bounds tests.
    std::size_t i = 0, j = n - 1;
    for (;;) {
      while (less(p[i], pivot)) ++i;
      while (less(pivot, p[j])) --j;
      if (i >= j) break;
      std::swap(p[i], p[j]);
      ++i;
      --j;
    }
    do_sort(p, i, less, depth);
    p += i;
    n -= i;
  }
}

template <class T, class Less>
void sort(T* p, std::size_t n, Less less)
{
  if (n <= 1) return;
  if (n <= 15) {
    for (std::size_t i = 0; i + 1 < n; ++i) {
      std::size_t m = i;
      for (std::size_t j = i + 1; j < n; ++j)
        if (less(p[j], p[m])) m = j;
      std::swap(p[i], p[m]);
    }
    return;
  }
  do_sort(p, n, less, 32);
  // The kernel leaves the smallest element among the first 16, so past them
  // the insertion needs no bounds test; the moves are the same.
  for (std::size_t i = 1; i < n; ++i) {
    T v = std::move(p[i]);
    std::size_t j = i;
    if (i < 16) {
      while (j > 0 && less(v, p[j - 1])) {
        p[j] = std::move(p[j - 1]);
        --j;
      }
    } else {
      while (less(v, p[j - 1])) {
        p[j] = std::move(p[j - 1]);
        --j;
      }
    }
    p[j] = std::move(v);
  }
}

}  // namespace sortimpl

// Sorts a contiguous container (a vector, or anything with data() and
// size()) in place.
template <class C, class Less>
void sort(C& c, Less less)
{
  sortimpl::sort(c.data(), c.size(), less);
}

}  // namespace zolv
