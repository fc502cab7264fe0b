// A flat hash map (open addressing, linear probing, power-of-two table,
// backward-shift deletion) for the library's large memo tables, where the
// node-per-entry layout of std::unordered_map costs an allocation, more
// memory and a cache miss per entry. The value-initialised key K{} marks
// an empty slot and is never a key (node 0 and literal 0 are no nodes).
// The functor's hash is scrambled by a Fibonacci multiplication, so hashes
// that differ only in their high bits (node addresses) spread over the
// table. Unlike std::unordered_map, insertion may move entries: pointers
// and iterators are valid until the next insertion or erasure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "pelkor/bigalloc.h"

namespace pelkor {

template <class K, class V, class H, class Eq = std::equal_to<K>>
class HashMap {
 public:
  typedef std::pair<K, V> value_type;

  template <bool Const>
  class Iter {
   public:
    typedef typename std::conditional<Const, const HashMap *, HashMap *>::type Owner;
    typedef typename std::conditional<Const, const value_type, value_type>::type Value;
    Iter(Owner m, size_t i) : m_(m), i_(i) { skip(); }
    Value &operator*() const { return m_->slots_[i_]; }
    Value *operator->() const { return &m_->slots_[i_]; }
    Iter &operator++()
    {
      ++i_;
      skip();
      return *this;
    }
    bool operator==(const Iter &o) const { return i_ == o.i_; }
    bool operator!=(const Iter &o) const { return i_ != o.i_; }
    operator Iter<true>() const { return Iter<true>(m_, i_); }

   private:
    void skip()
    {
      while (i_ < m_->slots_.size() && is_empty(m_->slots_[i_].first)) ++i_;
    }
    Owner m_;
    size_t i_;
  };
  typedef Iter<false> iterator;
  typedef Iter<true> const_iterator;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear()
  {
    slots_.clear();
    size_ = 0;
  }
  void reserve(size_t n)
  {
    size_t cap = 16;
    while (cap - cap / 4 < n) cap *= 2;
    if (cap > slots_.size()) rehash(cap);
  }

  iterator begin() { return iterator(this, 0); }
  iterator end() { return iterator(this, slots_.size()); }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, slots_.size()); }

  iterator find(const K &k) { return iterator(this, locate(k)); }
  const_iterator find(const K &k) const { return const_iterator(this, locate(k)); }
  size_t count(const K &k) const { return locate(k) == slots_.size() ? 0 : 1; }
  V &at(const K &k)
  {
    size_t i = locate(k);
    if (i == slots_.size()) throw std::out_of_range("HashMap::at: no such key");
    return slots_[i].second;
  }
  const V &at(const K &k) const
  {
    size_t i = locate(k);
    if (i == slots_.size()) throw std::out_of_range("HashMap::at: no such key");
    return slots_[i].second;
  }

  std::pair<iterator, bool> emplace(const K &k, const V &v)
  {
    if (is_empty(k)) throw std::invalid_argument("HashMap: the empty key cannot be stored");
    // At most three quarters full, so probe sequences stay short.
    if (4 * (size_ + 1) > 3 * slots_.size()) rehash(slots_.empty() ? 16 : 2 * slots_.size());
    const size_t mask = slots_.size() - 1;
    size_t i = home(k);
    while (!is_empty(slots_[i].first)) {
      if (Eq()(slots_[i].first, k)) return {iterator(this, i), false};
      i = (i + 1) & mask;
    }
    slots_[i].first = k;
    slots_[i].second = v;
    size_++;
    return {iterator(this, i), true};
  }
  std::pair<iterator, bool> insert(const value_type &p) { return emplace(p.first, p.second); }
  V &operator[](const K &k) { return emplace(k, V()).first->second; }

  size_t erase(const K &k)
  {
    size_t i = locate(k);
    if (i == slots_.size()) return 0;
    // Backward shift: later entries of the cluster move up into the gap
    // unless their home lies cyclically between the gap and themselves.
    const size_t mask = slots_.size() - 1;
    size_t gap = i;
    for (size_t j = (i + 1) & mask; !is_empty(slots_[j].first); j = (j + 1) & mask) {
      size_t h = home(slots_[j].first);
      bool movable = gap <= j ? (h <= gap || h > j) : (h <= gap && h > j);
      if (movable) {
        slots_[gap] = slots_[j];
        gap = j;
      }
    }
    slots_[gap] = value_type();
    size_--;
    return 1;
  }

 private:
  static bool is_empty(const K &k) { return Eq()(k, K()); }

  size_t home(const K &k) const
  {
    uint64_t h = static_cast<uint64_t>(H()(k)) * 0x9E3779B97F4A7C15ULL;
    return static_cast<size_t>(h >> shift_);
  }
  // The slot of k, or slots_.size().
  size_t locate(const K &k) const
  {
    if (size_ == 0 || is_empty(k)) return slots_.size();
    const size_t mask = slots_.size() - 1;
    size_t i = home(k);
    while (!is_empty(slots_[i].first)) {
      if (Eq()(slots_[i].first, k)) return i;
      i = (i + 1) & mask;
    }
    return slots_.size();
  }
  void rehash(size_t cap)
  {
    std::vector<value_type, BigAllocator<value_type>> old;
    old.swap(slots_);
    slots_.resize(cap);
    int bits = 0;
    while ((size_t(1) << bits) < cap) bits++;
    shift_ = 64 - bits;
    for (const value_type &s : old) {
      if (is_empty(s.first)) continue;
      size_t i = home(s.first);
      while (!is_empty(slots_[i].first)) i = (i + 1) & (cap - 1);
      slots_[i] = s;
    }
  }

  std::vector<value_type, BigAllocator<value_type>> slots_;
  size_t size_ = 0;
  int shift_ = 64;
};

}  // namespace pelkor
