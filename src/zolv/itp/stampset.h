// A set of pointers for the theory classifier, which is emptied and refilled
// once per theory lemma of an interpolation query: an open-addressing table
// whose slots count only under the current stamp, so emptying is one
// increment and refilling allocates nothing once the table has grown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zolv::itp {

template <class T>
class StampSet {
 public:
  StampSet() : d_slots(32) {}

  // True when p was not in the set.
  bool insert(const T* p)
  {
    if ((d_members.size() + 1) * 2 > d_slots.size()) grow();
    Slot& s = find_slot(p);
    if (s.stamp == d_stamp) return false;
    s.key = p;
    s.stamp = d_stamp;
    d_members.push_back(p);
    return true;
  }
  bool contains(const T* p) const
  {
    const std::size_t mask = d_slots.size() - 1;
    for (std::size_t i = hash(p) & mask;; i = (i + 1) & mask) {
      const Slot& s = d_slots[i];
      if (s.stamp != d_stamp) return false;
      if (s.key == p) return true;
    }
  }
  void clear()
  {
    d_members.clear();
    if (++d_stamp == 0) {
      for (Slot& s : d_slots) s.stamp = 0;
      d_stamp = 1;
    }
  }
  bool empty() const { return d_members.empty(); }
  std::size_t size() const { return d_members.size(); }
  // The members in insertion order.
  typename std::vector<const T*>::const_iterator begin() const { return d_members.begin(); }
  typename std::vector<const T*>::const_iterator end() const { return d_members.end(); }

 private:
  struct Slot {
    const T* key = nullptr;
    std::uint32_t stamp = 0;
  };
  static std::size_t hash(const T* p)
  {
    std::uint64_t x = reinterpret_cast<std::uintptr_t>(p);
    x ^= x >> 29;
    x *= 0x9e3779b97f4a7c15ull;
    return static_cast<std::size_t>(x >> 32);
  }
  // The slot of p, or the free slot where it belongs (no removals, so a
  // probe ends at the first slot of an older stamp).
  Slot& find_slot(const T* p)
  {
    const std::size_t mask = d_slots.size() - 1;
    for (std::size_t i = hash(p) & mask;; i = (i + 1) & mask) {
      Slot& s = d_slots[i];
      if (s.stamp != d_stamp || s.key == p) return s;
    }
  }
  void grow()
  {
    d_slots.assign(d_slots.size() * 2, Slot());
    d_stamp = 1;
    for (const T* p : d_members) {
      Slot& s = find_slot(p);
      s.key = p;
      s.stamp = d_stamp;
    }
  }

  std::vector<Slot> d_slots;
  std::vector<const T*> d_members;
  std::uint32_t d_stamp = 1;
};

}  // namespace zolv::itp
