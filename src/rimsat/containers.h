// Containers of the SAT solver: growable vectors over realloc'ed blocks,
// index-keyed maps, a literal-ordered set, an indexed binary heap, lazily
// cleaned occurrence lists, a ring queue and a small in-place sort.
// Every growth that would overflow or fails to allocate throws
// OutOfMemoryException and leaves the container's old contents in place.
#pragma once

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <new>
#include <utility>

namespace Rimsat {

class OutOfMemoryException {};

// realloc that reports failure by exception; a zero size frees.
inline void* xrealloc(void* ptr, size_t size) {
  if (size == 0) {
    free(ptr);
    return nullptr;
  }
  void* mem = realloc(ptr, size);
  if (mem == nullptr) throw OutOfMemoryException();
  return mem;
}

// Elements are moved by realloc, so T must be trivially relocatable (every
// type stored here is: scalars, small structs and vec itself).
template <class T>
class vec {
  T* data_ = nullptr;
  int sz_ = 0;
  int cap_ = 0;

 public:
  vec() = default;
  explicit vec(int size) { growTo(size); }
  vec(int size, const T& pad) { growTo(size, pad); }
  vec(const vec&) = delete;
  vec& operator=(const vec&) = delete;
  vec(vec&& other) noexcept : data_(other.data_), sz_(other.sz_), cap_(other.cap_) {
    other.data_ = nullptr;
    other.sz_ = other.cap_ = 0;
  }
  vec& operator=(vec&& other) noexcept {
    if (this != &other) {
      clear(true);
      data_ = other.data_;
      sz_ = other.sz_;
      cap_ = other.cap_;
      other.data_ = nullptr;
      other.sz_ = other.cap_ = 0;
    }
    return *this;
  }
  ~vec() { clear(true); }

  operator T*() { return data_; }
  T* data() { return data_; }
  const T* data() const { return data_; }

  int size() const { return sz_; }
  int capacity() const { return cap_; }
  bool empty() const { return sz_ == 0; }

  void capacity(int min_cap) {
    if (cap_ >= min_cap) return;
    // Grow by at least half again so pushes are amortised constant.
    int add = std::max((min_cap - cap_ + 1) & ~1, ((cap_ >> 1) + 2) & ~1);
    if (add > INT_MAX - cap_) throw OutOfMemoryException();
    int new_cap = cap_ + add;
    data_ = static_cast<T*>(xrealloc(static_cast<void*>(data_), sizeof(T) * static_cast<size_t>(new_cap)));
    cap_ = new_cap;
  }

  void shrink(int n) {
    for (int i = 0; i < n; i++) data_[--sz_].~T();
  }
  void shrink_(int n) { sz_ -= n; }
  void pop() { data_[--sz_].~T(); }

  void push() {
    if (sz_ == cap_) capacity(sz_ + 1);
    new (&data_[sz_]) T();
    sz_++;
  }
  void push(const T& elem) {
    if (sz_ == cap_) {
      T copy = elem;  // elem may live inside this vector
      capacity(sz_ + 1);
      new (&data_[sz_++]) T(std::move(copy));
      return;
    }
    new (&data_[sz_++]) T(elem);
  }
  void push_(const T& elem) { data_[sz_++] = elem; }

  const T& last() const { return data_[sz_ - 1]; }
  T& last() { return data_[sz_ - 1]; }
  const T& operator[](int i) const { return data_[i]; }
  T& operator[](int i) { return data_[i]; }

  void growTo(int size, const T& pad) {
    if (sz_ >= size) return;
    capacity(size);
    for (int i = sz_; i < size; i++) new (&data_[i]) T(pad);
    sz_ = size;
  }
  void growTo(int size) {
    if (sz_ >= size) return;
    capacity(size);
    for (int i = sz_; i < size; i++) new (&data_[i]) T();
    sz_ = size;
  }

  void clear(bool dealloc = false) {
    if (data_ != nullptr) {
      for (int i = 0; i < sz_; i++) data_[i].~T();
      sz_ = 0;
      if (dealloc) {
        free(data_);
        data_ = nullptr;
        cap_ = 0;
      }
    }
  }

  void copyTo(vec<T>& copy) const {
    copy.clear();
    copy.growTo(sz_);
    for (int i = 0; i < sz_; i++) copy[i] = data_[i];
  }
  void moveTo(vec<T>& dest) { dest = std::move(*this); }
};

template <class T>
static inline void remove(vec<T>& v, const T& elem) {
  int j = 0;
  for (; j < v.size() && !(v[j] == elem); j++) {
  }
  if (j == v.size()) return;
  for (; j < v.size() - 1; j++) v[j] = v[j + 1];
  v.pop();
}

// Like remove, for a list whose order does not matter: the last element
// takes the place of the removed one instead of the tail moving up.
template <class T>
static inline void remove_unordered(vec<T>& v, const T& elem) {
  int j = 0;
  for (; j < v.size() && !(v[j] == elem); j++) {
  }
  if (j == v.size()) return;
  v[j] = v.last();
  v.pop();
}

template <class T>
static inline bool find(const vec<T>& v, const T& elem) {
  for (int j = 0; j < v.size(); j++)
    if (v[j] == elem) return true;
  return false;
}

// Sorting: selection sort for short arrays, quicksort on the middle element
// otherwise (recursing left, looping right).
template <class T>
struct LessThan_default {
  bool operator()(T x, T y) const { return x < y; }
};

template <class T, class LessThan>
void selectionSort(T* array, int size, LessThan lt) {
  for (int i = 0; i < size - 1; i++) {
    int best = i;
    for (int j = i + 1; j < size; j++)
      if (lt(array[j], array[best])) best = j;
    T tmp = array[i];
    array[i] = array[best];
    array[best] = tmp;
  }
}

template <class T, class LessThan>
void sort(T* array, int size, LessThan lt) {
  while (size > 15) {
    T pivot = array[size / 2];
    int i = -1;
    int j = size;
    for (;;) {
      do i++;
      while (lt(array[i], pivot));
      do j--;
      while (lt(pivot, array[j]));
      if (i >= j) break;
      T tmp = array[i];
      array[i] = array[j];
      array[j] = tmp;
    }
    sort(array, i, lt);
    array += i;
    size -= i;
  }
  selectionSort(array, size, lt);
}

template <class T>
void sort(T* array, int size) {
  sort(array, size, LessThan_default<T>());
}
template <class T, class LessThan>
void sort(vec<T>& v, LessThan lt) {
  sort(v.data(), v.size(), lt);
}
template <class T>
void sort(vec<T>& v) {
  sort(v.data(), v.size(), LessThan_default<T>());
}

// Maps from small integer keys to values.
template <class T>
struct MkIndexDefault {
  int operator()(T t) const { return static_cast<int>(t); }
};

template <class K, class V, class MkIndex = MkIndexDefault<K>>
class IntMap {
  vec<V> map_;
  MkIndex index_;

 public:
  IntMap() = default;
  explicit IntMap(MkIndex index) : index_(index) {}

  bool has(K k) const { return index_(k) < map_.size(); }
  const V& operator[](K k) const { return map_[index_(k)]; }
  V& operator[](K k) { return map_[index_(k)]; }
  const V* data() const { return map_.data(); }
  V* data() { return map_.data(); }

  void reserve(K key, V pad) { map_.growTo(index_(key) + 1, pad); }
  void reserve(K key) { map_.growTo(index_(key) + 1); }
  void insert(K key, V val, V pad) {
    reserve(key, pad);
    operator[](key) = val;
  }
  void insert(K key, V val) {
    reserve(key);
    operator[](key) = val;
  }
  int size() const { return map_.size(); }
  void clear(bool dispose = false) { map_.clear(dispose); }
};

// Set of literals (anything with toInt): membership bytes plus the members
// in insertion order.
template <class K, class MkIndex>
class LSetOf {
  IntMap<K, char, MkIndex> in_set_;
  vec<K> members_;

 public:
  void insert(K k) {
    in_set_.reserve(k, 0);
    if (!in_set_[k]) {
      in_set_[k] = 1;
      members_.push(k);
    }
  }
  bool has(K k) const { return in_set_.has(k) && in_set_[k]; }
  void clear(bool free = false) {
    for (int i = 0; i < members_.size(); i++) in_set_[members_[i]] = 0;
    members_.clear(free);
  }
  int size() const { return members_.size(); }
  K operator[](int i) const { return members_[i]; }
  const vec<K>& toVec() const { return members_; }
};

// Binary min-heap of integer-like keys with a slot map for decrease/increase.
template <class K, class Comp, class MkIndex = MkIndexDefault<K>>
class Heap {
  vec<K> heap_;
  IntMap<K, int, MkIndex> indices_;
  Comp lt_;

  static int left(int i) { return i * 2 + 1; }
  static int right(int i) { return (i + 1) * 2; }
  static int parent(int i) { return (i - 1) >> 1; }

  void percolateUp(int i) {
    K x = heap_[i];
    int p = parent(i);
    while (i != 0 && lt_(x, heap_[p])) {
      heap_[i] = heap_[p];
      indices_[heap_[p]] = i;
      i = p;
      p = parent(p);
    }
    heap_[i] = x;
    indices_[x] = i;
  }

  void percolateDown(int i) {
    K x = heap_[i];
    while (left(i) < heap_.size()) {
      int child = right(i) < heap_.size() && lt_(heap_[right(i)], heap_[left(i)]) ? right(i) : left(i);
      if (!lt_(heap_[child], x)) break;
      heap_[i] = heap_[child];
      indices_[heap_[i]] = i;
      i = child;
    }
    heap_[i] = x;
    indices_[x] = i;
  }

 public:
  explicit Heap(const Comp& c, MkIndex index = MkIndex()) : indices_(index), lt_(c) {}

  int size() const { return heap_.size(); }
  bool empty() const { return heap_.size() == 0; }
  bool inHeap(K k) const { return indices_.has(k) && indices_[k] >= 0; }
  K operator[](int index) const { return heap_[index]; }

  void decrease(K k) { percolateUp(indices_[k]); }
  void increase(K k) { percolateDown(indices_[k]); }

  void update(K k) {
    if (!inHeap(k)) {
      insert(k);
    } else {
      percolateUp(indices_[k]);
      percolateDown(indices_[k]);
    }
  }

  void insert(K k) {
    indices_.reserve(k, -1);
    indices_[k] = heap_.size();
    heap_.push(k);
    percolateUp(indices_[k]);
  }

  void remove(K k) {
    int k_pos = indices_[k];
    indices_[k] = -1;
    if (k_pos < heap_.size() - 1) {
      heap_[k_pos] = heap_.last();
      indices_[heap_[k_pos]] = k_pos;
      heap_.pop();
      percolateDown(k_pos);
    } else {
      heap_.pop();
    }
  }

  K removeMin() {
    K x = heap_[0];
    heap_[0] = heap_.last();
    indices_[heap_[0]] = 0;
    indices_[x] = -1;
    heap_.pop();
    if (heap_.size() > 1) percolateDown(0);
    return x;
  }

  void build(const vec<K>& ns) {
    for (int i = 0; i < heap_.size(); i++) indices_[heap_[i]] = -1;
    heap_.clear();
    for (int i = 0; i < ns.size(); i++) {
      indices_.reserve(ns[i], -1);
      indices_[ns[i]] = i;
      heap_.push(ns[i]);
    }
    for (int i = heap_.size() / 2 - 1; i >= 0; i--) percolateDown(i);
  }

  void clear(bool dispose = false) {
    for (int i = 0; i < heap_.size(); i++) indices_[heap_[i]] = -1;
    heap_.clear(dispose);
  }
};

// Per-key vectors whose deleted entries are dropped lazily: a key marked
// dirty is cleaned on its next lookup or by cleanAll. A key smudged as
// stale may also hold entries that no longer belong under it (the owner
// changed without searching the list, which costs its length): the
// predicate, called with the entry, the key and whether it is stale, says
// whether the entry goes, and may repair an entry that stays.
template <class K, class Vec, class Deleted, class MkIndex = MkIndexDefault<K>>
class OccLists {
  IntMap<K, Vec, MkIndex> occs_;
  IntMap<K, char, MkIndex> dirty_;
  vec<K> dirties_;
  Deleted deleted_;

 public:
  explicit OccLists(const Deleted& d, MkIndex index = MkIndex()) : occs_(index), dirty_(index), deleted_(d) {}

  void init(const K& idx) {
    occs_.reserve(idx);
    occs_[idx].clear();
    dirty_.reserve(idx, 0);
  }
  Vec& operator[](const K& idx) { return occs_[idx]; }
  Vec& lookup(const K& idx) {
    if (dirty_[idx]) clean(idx);
    return occs_[idx];
  }
  bool has(const K& idx) const { return occs_.has(idx); }

  void cleanAll() {
    for (int i = 0; i < dirties_.size(); i++)
      if (dirty_[dirties_[i]]) clean(dirties_[i]);
    dirties_.clear();
  }
  void clean(const K& idx) {
    Vec& v = occs_[idx];
    const bool stale = dirty_[idx] == 2;
    int i, j;
    for (i = j = 0; i < v.size(); i++)
      if (!deleted_(v[i], idx, stale)) v[j++] = v[i];
    v.shrink(i - j);
    dirty_[idx] = 0;
  }
  void smudge(const K& idx, bool stale = false) {
    if (dirty_[idx] == 0) dirties_.push(idx);
    if (dirty_[idx] < (stale ? 2 : 1)) dirty_[idx] = stale ? 2 : 1;
  }
  void clear(bool free = true) {
    occs_.clear(free);
    dirty_.clear(free);
    dirties_.clear(free);
  }
};

// FIFO over a circular buffer that grows by half when an insertion fills it.
template <class T>
class RingQueue {
  vec<T> buf_;
  int first_ = 0;
  int end_ = 0;

 public:
  RingQueue() { buf_.push(); }

  void clear(bool dealloc = false) {
    buf_.clear(dealloc);
    buf_.growTo(1);
    first_ = end_ = 0;
  }
  int size() const { return end_ >= first_ ? end_ - first_ : end_ - first_ + buf_.size(); }
  int bufferSize() const { return buf_.size(); }

  const T& operator[](int index) const {
    int i = first_ + index;
    if (i >= buf_.size()) i -= buf_.size();
    return buf_[i];
  }
  T& operator[](int index) {
    int i = first_ + index;
    if (i >= buf_.size()) i -= buf_.size();
    return buf_[i];
  }

  T peek() const { return buf_[first_]; }
  void pop() {
    first_++;
    if (first_ == buf_.size()) first_ = 0;
  }
  void insert(T elem) {
    buf_[end_++] = elem;
    if (end_ == buf_.size()) end_ = 0;
    if (first_ == end_) {
      int old = buf_.size();
      long long grown = (3LL * old + 1) >> 1;
      if (grown > INT_MAX) throw OutOfMemoryException();
      vec<T> tmp(static_cast<int>(grown));
      int i = 0;
      for (int k = first_; k < old; k++) tmp[i++] = buf_[k];
      for (int k = 0; k < end_; k++) tmp[i++] = buf_[k];
      first_ = 0;
      end_ = old;
      buf_ = std::move(tmp);
    }
  }
};

}  // namespace Rimsat
