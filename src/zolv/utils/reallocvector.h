// A growable array of trivially copyable elements over realloc: capacity
// max(2, m) from empty, then (c * 3 + 1) / 2 until it holds m. A failed
// growth throws std::bad_alloc and leaves the contents as they were.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <type_traits>
#include <utility>

#include "zolv/utils/exception.h"

namespace zolv {

template <class T>
class ReallocVector {
  static_assert(std::is_trivially_copyable_v<T>, "elements are moved by realloc");

 public:
  ReallocVector() = default;
  ~ReallocVector() { release(); }
  ReallocVector(const ReallocVector&) = delete;
  ReallocVector& operator=(const ReallocVector&) = delete;
  ReallocVector(ReallocVector&& o) noexcept : d_data(o.d_data), d_size(o.d_size), d_capacity(o.d_capacity)
  {
    o.d_data = nullptr;
    o.d_size = o.d_capacity = 0;
  }
  ReallocVector& operator=(ReallocVector&& o) noexcept
  {
    std::swap(d_data, o.d_data);
    std::swap(d_size, o.d_size);
    std::swap(d_capacity, o.d_capacity);
    return *this;
  }

  std::size_t size() const { return d_size; }
  std::size_t capacity() const { return d_capacity; }
  bool empty() const { return d_size == 0; }
  T* data() { return d_data; }
  const T* data() const { return d_data; }
  T& operator[](std::size_t i) { return d_data[i]; }
  const T& operator[](std::size_t i) const { return d_data[i]; }
  T* begin() { return d_data; }
  T* end() { return d_data + d_size; }
  const T* begin() const { return d_data; }
  const T* end() const { return d_data + d_size; }
  T& back() { return d_data[d_size - 1]; }

  // Room for m elements; the size is unchanged.
  void reserve(std::size_t m)
  {
    if (m <= d_capacity) return;
    std::size_t c = d_capacity;
    if (c == 0)
      c = m < 2 ? 2 : m;
    else
      while (c < m) c = (c * 3 + 1) / 2;
    d_data = xrealloc<T>(d_data, c);
    d_capacity = c;
  }
  void push_back(const T& x)
  {
    if (d_size == d_capacity) {
      T copy = x;  // x may live in this array
      reserve(d_size + 1);
      d_data[d_size++] = copy;
      return;
    }
    d_data[d_size++] = x;
  }
  void pop_back() { --d_size; }
  // New elements take the value fill.
  void resize(std::size_t n, const T& fill = T())
  {
    reserve(n);
    for (std::size_t i = d_size; i < n; ++i) d_data[i] = fill;
    d_size = n;
  }
  void shrink(std::size_t n) { d_size = n; }
  void clear() { d_size = 0; }
  void release()
  {
    std::free(d_data);
    d_data = nullptr;
    d_size = d_capacity = 0;
  }

 private:
  T* d_data = nullptr;
  std::size_t d_size = 0;
  std::size_t d_capacity = 0;
};

}  // namespace zolv
