// Containers keyed by the simplex's dense variable ids: an ordered set with
// tombstone erasure (tableau columns), an ordered set without erasure, a
// dense growing map (values, bounds, rows) and a sparse hashed map.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "zolv/utils/hashmap.h"

namespace zolv::la {

class VarSet {
 public:
  // Variable id shifted left by one; bit 0 marks an erased entry.
  typedef std::int32_t VarFlag;

  class iterator {
   public:
    typedef std::forward_iterator_tag iterator_category;
    typedef int value_type;
    typedef std::ptrdiff_t difference_type;
    typedef const int* pointer;
    typedef int reference;
    iterator(const VarFlag* p, const VarFlag* e) : p_(p), e_(e) { skip(); }
    int operator*() const { return *p_ >> 1; }
    iterator& operator++()
    {
      ++p_;
      skip();
      return *this;
    }
    bool operator==(const iterator& o) const { return p_ == o.p_; }
    bool operator!=(const iterator& o) const { return p_ != o.p_; }

   private:
    void skip()
    {
      while (p_ != e_ && (*p_ & 1)) ++p_;
    }
    const VarFlag* p_;
    const VarFlag* e_;
  };
  typedef iterator const_iterator;

  VarSet() = default;

  std::pair<iterator, bool> insert(int v)
  {
    auto it = lower(v);
    std::size_t pos = it - items_.begin();
    if (it == items_.end() || (*it >> 1) != v) {
      items_.insert(it, VarFlag(v) << 1);
      ++size_;
      return {at(pos), true};
    }
    if (*it & 1) {
      *it &= ~VarFlag(1);
      ++size_;
      return {at(pos), true};
    }
    return {at(pos), false};
  }
  void insert(iterator first, iterator last)
  {
    for (; first != last; ++first) insert(*first);
  }
  std::size_t erase(int v)
  {
    auto it = lower(v);
    if (it == items_.end() || (*it >> 1) != v || (*it & 1)) return 0;
    *it |= 1;
    --size_;
    if (4 * size_ < items_.size()) {
      std::vector<VarFlag> live;
      live.reserve(size_);
      for (VarFlag f : items_)
        if (!(f & 1)) live.push_back(f);
      items_.swap(live);
    }
    return 1;
  }
  bool contains(int v) const
  {
    auto it = std::lower_bound(items_.begin(), items_.end(), v, [](VarFlag f, int x) { return (f >> 1) < x; });
    return it != items_.end() && (*it >> 1) == v && !(*it & 1);
  }
  void clear()
  {
    items_.clear();
    size_ = 0;
  }

  iterator begin() const { return iterator(items_.data(), items_.data() + items_.size()); }
  iterator end() const { return iterator(items_.data() + items_.size(), items_.data() + items_.size()); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Words held, tombstones included.
  std::size_t num_words() const { return items_.size(); }
  // Adds the ascending ids. A few ids go into a long set one at a time: a
  // pivot adds its row or two to every column of a long row, and a merge of
  // each whole column made a chain of n rows cost n^3. Otherwise the union is
  // merged into scratch, compactly, which then holds the old words.
  void merge_sorted(const std::vector<int>& ids, std::vector<VarFlag>& scratch)
  {
    if (16 * ids.size() < items_.size()) {
      for (int v : ids) insert(v);
      return;
    }
    scratch.clear();
    scratch.reserve(size_ + ids.size());
    auto i = items_.begin(), ie = items_.end();
    auto j = ids.begin(), je = ids.end();
    while (i != ie || j != je) {
      if (i != ie && (*i & 1)) {
        ++i;
        continue;
      }
      if (j == je || (i != ie && (*i >> 1) < *j)) {
        scratch.push_back(*i++);
      } else {
        if (i != ie && (*i >> 1) == *j) ++i;
        scratch.push_back(VarFlag(*j++) << 1);
      }
    }
    items_.swap(scratch);
    size_ = items_.size();
  }
  // Replaces the set by the given ascending ids, compactly.
  void assign_sorted(const std::vector<int>& ids)
  {
    items_.clear();
    items_.reserve(ids.size());
    for (int v : ids) items_.push_back(VarFlag(v) << 1);
    size_ = ids.size();
  }

 private:
  std::vector<VarFlag>::iterator lower(int v)
  {
    return std::lower_bound(items_.begin(), items_.end(), v, [](VarFlag f, int x) { return (f >> 1) < x; });
  }
  iterator at(std::size_t pos) const { return iterator(items_.data() + pos, items_.data() + items_.size()); }

  std::vector<VarFlag> items_;
  std::size_t size_ = 0;
};

class VarSparseSet {
 public:
  typedef std::vector<int>::const_iterator iterator;
  std::pair<iterator, bool> insert(int v)
  {
    auto it = std::lower_bound(items_.begin(), items_.end(), v);
    if (it != items_.end() && *it == v) return {it, false};
    it = items_.insert(it, v);
    return {it, true};
  }
  std::size_t erase(int v)
  {
    auto it = std::lower_bound(items_.begin(), items_.end(), v);
    if (it == items_.end() || *it != v) return 0;
    items_.erase(it);
    return 1;
  }
  bool contains(int v) const { return std::binary_search(items_.begin(), items_.end(), v); }
  iterator begin() const { return items_.begin(); }
  iterator end() const { return items_.end(); }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  void clear() { items_.clear(); }
  // Removes the ascending ids of drop (a sorted set difference).
  void remove_sorted(const std::vector<int>& drop)
  {
    if (drop.empty()) return;
    std::vector<int> keep;
    keep.reserve(items_.size());
    std::set_difference(items_.begin(), items_.end(), drop.begin(), drop.end(), std::back_inserter(keep));
    items_.swap(keep);
  }

 private:
  std::vector<int> items_;
};

// Dense map from variable id; reading or writing beyond the end grows it to
// max(2 * slots, id + 1). A tracked map remembers which keys were accessed.
template <class T, bool grow, bool track>
class VarMap {
  static_assert(grow, "every map grows on access");

 public:
  T& operator[](int v)
  {
    std::size_t i = static_cast<std::size_t>(v);
    if (i >= values_.size()) extend(std::max(2 * values_.size(), i + 1));
    if constexpr (track) {
      if (!present_[i]) {
        present_[i] = 1;
        ++num_present_;
      }
    }
    return values_[i];
  }
  // The value without growing or marking; null beyond the end.
  const T* peek(int v) const
  {
    std::size_t i = static_cast<std::size_t>(v);
    return i < values_.size() ? &values_[i] : nullptr;
  }
  bool is_present(int v) const
  {
    static_assert(track, "only tracked maps know their keys");
    std::size_t i = static_cast<std::size_t>(v);
    return i < present_.size() && present_[i];
  }
  void resize(std::size_t n)
  {
    values_.resize(n, T());
    if constexpr (track) {
      for (std::size_t i = n; i < present_.size(); ++i) num_present_ -= present_[i];
      present_.resize(n, 0);
    }
  }
  void reserve(std::size_t n)
  {
    values_.reserve(n);
    if constexpr (track) present_.reserve(n);
  }
  void erase(int v)
  {
    static_assert(track, "only tracked maps erase");
    std::size_t i = static_cast<std::size_t>(v);
    if (i < values_.size() && present_[i]) {
      values_[i] = T();
      present_[i] = 0;
      --num_present_;
    }
  }
  std::size_t num_present() const { return num_present_; }
  std::size_t size() const { return values_.size(); }

  // Visits (key, value) in ascending key order, present keys only when
  // tracked.
  template <class F>
  void for_each(F f) const
  {
    for (std::size_t i = 0; i < values_.size(); ++i)
      if (!track || present_[i]) f(static_cast<int>(i), values_[i]);
  }

 private:
  void extend(std::size_t n)
  {
    values_.resize(n, T());
    if constexpr (track) present_.resize(n, 0);
  }

  std::vector<T> values_;
  std::vector<unsigned char> present_;
  std::size_t num_present_ = 0;
};

template <class T>
class VarHashMap {
 public:
  typedef hsh::HashMap<int, T> Map;
  T& operator[](int v) { return map_[v]; }
  T* find(int v)
  {
    auto it = map_.find(v);
    return it == map_.end() ? nullptr : &const_cast<T&>((*it).second);
  }
  const T* find(int v) const
  {
    auto it = map_.find(v);
    return it == map_.end() ? nullptr : &(*it).second;
  }
  void erase(int v) { map_.erase(v); }
  std::size_t size() const { return map_.size(); }
  typename Map::iterator begin() const { return map_.begin(); }
  typename Map::iterator end() const { return map_.end(); }

 private:
  Map map_;
};

}  // namespace zolv::la
