// The chained hash table behind every map and set of the solver: prime bucket
// counts from a fixed list, chains linked through nodes taken from the
// table's own cell pool, growth at a load above 0.7, never shrinking.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <utility>
#include <vector>

#include "zolv/utils/exception.h"

namespace zolv::hsh {

extern const std::uint64_t primes[28];

// The first listed prime not smaller than n, or the last one when n is larger
// than all of them.
std::uint64_t get_next_prime(std::uint64_t n);

struct GetKey_identity {
  template <class T>
  const T& operator()(const T& e) const { return e; }
};

struct GetKey_pair {
  template <class P>
  const typename P::first_type& operator()(const P& e) const { return e.first; }
};

// Bucket arrays come from xmalloc, so that they fail like every other
// allocation of the solver.
template <class T>
struct XAllocator {
  typedef T value_type;
  XAllocator() = default;
  template <class U>
  XAllocator(const XAllocator<U>&) {}
  T* allocate(std::size_t n) { return xmalloc<T>(n); }
  void deallocate(T* p, std::size_t) { std::free(p); }
  template <class U>
  bool operator==(const XAllocator<U>&) const { return true; }
};

template <class E, class GetKey, class K, class H, class Eq>
class Hashtable {
 public:
  struct Bucket {
    Bucket* next;
    E elem;
  };
  static_assert(alignof(Bucket) <= 8, "pool cells are 8-byte aligned");

  typedef std::vector<Bucket*, XAllocator<Bucket*>> BucketArray;

  class Iter {
   public:
    Iter() = default;
    // With a null node, moves on to the head of the first non-empty bucket
    // after idx.
    Iter(const BucketArray* buckets, std::size_t idx, Bucket* node)
        : d_buckets(buckets), d_size(buckets->size()), d_idx(idx), d_node(node)
    {
      if (!d_node) skip_from(d_idx + 1);
    }

    E& operator*() const { return d_node->elem; }
    E* operator->() const { return &d_node->elem; }
    Iter& operator++()
    {
      d_node = d_node->next;
      if (!d_node) skip_from(d_idx + 1);
      return *this;
    }
    Iter operator++(int)
    {
      Iter r = *this;
      ++*this;
      return r;
    }
    bool operator==(const Iter& o) const { return d_node == o.d_node; }
    bool operator!=(const Iter& o) const { return d_node != o.d_node; }

    std::size_t bucket_index() const { return d_idx; }
    Bucket* node() const { return d_node; }

   private:
    friend class Hashtable;
    void skip_from(std::size_t i)
    {
      const Bucket* const* b = d_buckets->data();
      while (i < d_size && !b[i]) ++i;
      d_idx = i;
      d_node = i < d_size ? const_cast<Bucket*>(b[i]) : nullptr;
    }

    const BucketArray* d_buckets = nullptr;
    std::size_t d_size = 0;
    std::size_t d_idx = 0;
    Bucket* d_node = nullptr;
  };
  typedef Iter iterator;
  typedef Iter const_iterator;

  typedef MemoryPool<sizeof(Bucket)> Pool;

  explicit Hashtable(const H& h = H(), const Eq& eq = Eq())
      : d_hash(h), d_eq(eq), d_buckets(primes[0], nullptr), d_count(0)
  {
  }

  Hashtable(const Hashtable& o) : d_get_key(o.d_get_key), d_hash(o.d_hash), d_eq(o.d_eq), d_count(0)
  {
    d_buckets.assign(o.d_buckets.size(), nullptr);
    try {
      copy_chains(o);
    } catch (...) {
      destroy_all();
      throw;
    }
    d_count = o.d_count;
  }

  Hashtable& operator=(const Hashtable& o)
  {
    if (this == &o) return *this;
    clear(false);
    d_buckets.resize(o.d_buckets.size(), nullptr);
    try {
      copy_chains(o);
    } catch (...) {
      destroy_all();
      throw;
    }
    d_count = o.d_count;
    return *this;
  }

  ~Hashtable() { destroy_all(); }

  std::uint64_t size() const { return d_count; }
  bool empty() const { return d_count == 0; }
  std::size_t bucket_count() const { return d_buckets.size(); }

  std::pair<Iter, bool> insert(const E& e)
  {
    std::size_t idx;
    Bucket* node;
    bool inserted = do_insert(e, idx, node);
    return {Iter(&d_buckets, idx, node), inserted};
  }

  bool do_insert(const E& e, std::size_t& idx, Bucket*& node)
  {
    maybe_grow();
    const K& k = d_get_key(e);
    idx = d_hash(k) % d_buckets.size();
    for (Bucket* b = d_buckets[idx]; b; b = b->next)
      if (d_eq(d_get_key(b->elem), k)) {
        node = b;
        return false;
      }
    node = new_Bucket(e);
    node->next = d_buckets[idx];
    d_buckets[idx] = node;
    ++d_count;
    return true;
  }

  Iter find(const K& k) const
  {
    if (d_count == 0) return end();
    std::size_t idx = d_hash(k) % d_buckets.size();
    for (Bucket* b = d_buckets[idx]; b; b = b->next)
      if (d_eq(d_get_key(b->elem), k)) return Iter(&d_buckets, idx, b);
    return end();
  }

  bool do_find(const K& k, std::size_t& idx, Bucket*& node) const
  {
    idx = d_hash(k) % d_buckets.size();
    for (Bucket* b = d_buckets[idx]; b; b = b->next)
      if (d_eq(d_get_key(b->elem), k)) {
        node = b;
        return true;
      }
    return false;
  }

  // Removes the element at it. The result stands on the node that followed
  // it when it headed its chain, else on its predecessor (or on the next
  // non-empty bucket), so that a walk going on from the result meets every
  // element that remains.
  Iter erase(Iter it)
  {
    std::size_t idx = it.d_idx;
    Bucket* node = it.d_node;
    Bucket* prev = nullptr;
    Bucket* b = d_buckets[idx];
    while (b != node) {
      prev = b;
      b = b->next;
    }
    Bucket* after;
    if (prev)
      prev->next = node->next, after = prev;
    else
      d_buckets[idx] = node->next, after = node->next;
    release(node);
    --d_count;
    if (after) return Iter(&d_buckets, idx, after);
    return Iter(&d_buckets, idx, nullptr);
  }

  std::size_t erase(const K& k)
  {
    std::size_t idx = d_hash(k) % d_buckets.size();
    Bucket** link = &d_buckets[idx];
    for (Bucket* b = *link; b; link = &b->next, b = b->next)
      if (d_eq(d_get_key(b->elem), k)) {
        *link = b->next;
        release(b);
        --d_count;
        return 1;
      }
    return 0;
  }

  void clear(bool renew_buckets = false)
  {
    if (d_count != 0)
      for (auto& head : d_buckets) {
        for (Bucket* b = head; b;) {
          Bucket* next = b->next;
          release(b);
          b = next;
        }
        head = nullptr;
      }
    if (renew_buckets) {
      BucketArray fresh(d_buckets.size(), nullptr);
      d_buckets.swap(fresh);
    }
    d_count = 0;
  }

  Iter begin() const { return Iter(&d_buckets, std::size_t(-1), nullptr); }
  Iter end() const
  {
    Iter it;
    it.d_buckets = &d_buckets;
    it.d_size = d_buckets.size();
    it.d_idx = d_buckets.size();
    it.d_node = nullptr;
    return it;
  }

  // A node from the pool holding a copy of e, not linked.
  Bucket* new_Bucket(const E& e)
  {
    void* cell = d_pool.allocate();
    Bucket* b;
    try {
      b = ::new (cell) Bucket{nullptr, e};
    } catch (...) {
      d_pool.release(cell);
      throw;
    }
    return b;
  }

  const Pool& pool() const { return d_pool; }

 protected:
  void release(Bucket* b)
  {
    b->~Bucket();
    d_pool.release(b);
  }

  void maybe_grow()
  {
    float load = static_cast<float>(d_count) / static_cast<float>(d_buckets.size());
    if (static_cast<double>(load) > 0.7) grow();
  }

  // All or nothing: the new array is allocated before anything is moved.
  void grow()
  {
    std::size_t old_size = d_buckets.size();
    BucketArray fresh(get_next_prime(old_size + 1), nullptr);
    std::size_t n = fresh.size();
    for (std::size_t i = 0; i < old_size; ++i)
      for (Bucket* b = d_buckets[i]; b;) {
        Bucket* next = b->next;
        std::size_t j = d_hash(d_get_key(b->elem)) % n;
        b->next = fresh[j];
        fresh[j] = b;
        b = next;
      }
    d_buckets.swap(fresh);
  }

  void copy_chains(const Hashtable& o)
  {
    for (std::size_t i = 0; i < o.d_buckets.size(); ++i) {
      Bucket** tail = &d_buckets[i];
      for (Bucket* b = o.d_buckets[i]; b; b = b->next) {
        Bucket* c = new_Bucket(b->elem);
        *tail = c;
        tail = &c->next;
      }
    }
  }

  void destroy_all()
  {
    for (auto& head : d_buckets) {
      for (Bucket* b = head; b;) {
        Bucket* next = b->next;
        release(b);
        b = next;
      }
      head = nullptr;
    }
  }

  Pool d_pool;
  GetKey d_get_key;
  H d_hash;
  Eq d_eq;
  BucketArray d_buckets;
  std::uint64_t d_count;
};

}  // namespace zolv::hsh
