// Small containers of the DPLL engine: the variable-order heap, the
// stamped integer set of the LBD computation and the bounded queue with a
// running sum of the LBD restart strategy. All grow through ReallocVector.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "zolv/utils/reallocvector.h"

namespace zolv::dpll {

// x before y when its activity is higher, ties to the smaller index.
// Activities are finite and never below +0.0 (they start at zero and only
// grow or get scaled down), and such doubles order as their bit patterns:
// integer compares, cheaper than the floating-point ones with their
// unordered case.
struct VarOrderLt {
  const double* activity;
  bool operator()(int x, int y) const
  {
    std::uint64_t ax = std::bit_cast<std::uint64_t>(activity[x]), ay = std::bit_cast<std::uint64_t>(activity[y]);
    return ax > ay || (ax == ay && x < y);
  }
};

// A binary heap of variables whose root comes first under Lt.
template <class Lt>
class Heap {
 public:
  static constexpr std::size_t NO_IDX = ~std::size_t(0);

  explicit Heap(const Lt& lt) : lt(lt) {}

  std::size_t size() const { return heap.size(); }
  bool empty() const { return heap.empty(); }
  bool in_heap(int v) const { return static_cast<std::size_t>(v) < indices.size() && indices[v] != NO_IDX; }
  int operator[](std::size_t i) const { return heap[i]; }
  // The order, to re-point it when the keys move.
  Lt& order() { return lt; }

  void insert(int v)
  {
    grow_indices(v);
    heap.push_back(v);
    indices[v] = heap.size() - 1;
    up(heap.size() - 1);
  }
  // The root, taken out.
  int remove_min()
  {
    int x = heap[0];
    heap[0] = heap.back();
    indices[heap[0]] = 0;
    indices[x] = NO_IDX;
    heap.pop_back();
    if (heap.size() > 1) down(0);
    return x;
  }
  // A member's key went up: it may move towards the root.
  void increase(int v) { up(indices[v]); }
  // A member's key changed either way.
  void update(int v)
  {
    up(indices[v]);
    down(indices[v]);
  }
  // Only the listed variables remain, in heap order.
  template <class Vec>
  void build(const Vec& vars)
  {
    for (std::size_t i = 0; i < heap.size(); ++i) indices[heap[i]] = NO_IDX;
    heap.clear();
    for (int v : vars) {
      grow_indices(v);
      indices[v] = heap.size();
      heap.push_back(v);
    }
    for (std::size_t i = heap.size() / 2; i-- > 0;) down(i);
  }
  void clear()
  {
    for (std::size_t i = 0; i < heap.size(); ++i) indices[heap[i]] = NO_IDX;
    heap.clear();
  }

 private:
  void grow_indices(int v)
  {
    if (static_cast<std::size_t>(v) >= indices.size()) indices.resize(static_cast<std::size_t>(v) + 1, NO_IDX);
  }
  void up(std::size_t i)
  {
    int x = heap[i];
    while (i > 0) {
      std::size_t p = (i - 1) / 2;
      if (!lt(x, heap[p])) break;
      heap[i] = heap[p];
      indices[heap[i]] = i;
      i = p;
    }
    heap[i] = x;
    indices[x] = i;
  }
  void down(std::size_t i)
  {
    int x = heap[i];
    for (;;) {
      std::size_t c = 2 * i + 1;
      if (c >= heap.size()) break;
      if (c + 1 < heap.size() && lt(heap[c + 1], heap[c])) ++c;
      if (!lt(heap[c], x)) break;
      heap[i] = heap[c];
      indices[heap[i]] = i;
      i = c;
    }
    heap[i] = x;
    indices[x] = i;
  }

  Lt lt;
  ReallocVector<int> heap;
  ReallocVector<std::size_t> indices;
};

// Counts distinct small integers per pass without clearing.
class IntSet {
 public:
  void begin_pass()
  {
    ++stamp;
    count = 0;
  }
  void add(int x)
  {
    std::size_t i = static_cast<std::size_t>(x);
    if (i >= stamps.size()) {
      std::size_t n = 2 * stamps.size();
      stamps.resize(n > i + 1 ? n : i + 1, 0);
    }
    if (stamps[i] != stamp) {
      stamps[i] = stamp;
      ++count;
    }
  }
  std::size_t size() const { return count; }

 private:
  int stamp = 1;
  std::size_t count = 0;
  ReallocVector<int> stamps;
};

// First in, first out, at most `capacity` elements, with their sum.
class IntCircularQueue {
 public:
  explicit IntCircularQueue(std::size_t capacity) : cap(capacity) { buffer.resize(capacity, 0u); }

  void push(unsigned x)
  {
    if (count == cap) {
      sum_ -= buffer[head];
      head = head + 1 == cap ? 0 : head + 1;
    } else {
      ++count;
    }
    buffer[tail] = x;
    sum_ += x;
    tail = tail + 1 == cap ? 0 : tail + 1;
  }
  void clear() { count = head = tail = sum_ = 0; }
  std::size_t size() const { return count; }
  std::size_t capacity() const { return cap; }
  bool full() const { return count == cap; }
  std::size_t sum() const { return sum_; }

 private:
  ReallocVector<unsigned> buffer;
  std::size_t count = 0, cap, tail = 0, head = 0, sum_ = 0;
};

}  // namespace zolv::dpll
