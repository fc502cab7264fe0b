// The map and set front ends of the solver's hash table, the default hash of
// integers, pointers and strings, and zolv::Hasher, which asks a key for its
// own hash().
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "zolv/utils/hashtable.h"

namespace zolv {

class Term;

template <class K>
struct Hasher {
  std::uint64_t operator()(const K& k) const { return k.hash(); }
};

namespace hsh {

// Integers hash to their value (signed ones sign-extended), pointers to their
// address, strings by h = 5h + c over the characters before the first NUL.
template <class K, class Enable = void>
struct hash;

template <class K>
struct hash<K, std::enable_if_t<std::is_integral_v<K> || std::is_enum_v<K>>> {
  std::uint64_t operator()(K k) const
  {
    if constexpr (std::is_enum_v<K>)
      return static_cast<std::uint64_t>(static_cast<std::underlying_type_t<K>>(k));
    else if constexpr (std::is_signed_v<K>)
      return static_cast<std::uint64_t>(static_cast<std::int64_t>(k));
    else
      return static_cast<std::uint64_t>(k);
  }
};

inline std::uint64_t string_hash(const char* s)
{
  std::uint64_t h = 0;
  for (; *s; ++s) h = h * 5 + static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<signed char>(*s)));
  return h;
}

template <class T>
struct hash<T*, std::enable_if_t<!std::is_same_v<std::remove_cv_t<T>, char> && !std::is_same_v<std::remove_cv_t<T>, Term>>> {
  std::uint64_t operator()(T* p) const { return reinterpret_cast<std::uintptr_t>(p); }
};

template <>
struct hash<char*> {
  std::uint64_t operator()(const char* s) const { return string_hash(s); }
};

template <>
struct hash<const char*> {
  std::uint64_t operator()(const char* s) const { return string_hash(s); }
};

template <>
struct hash<std::string> {
  std::uint64_t operator()(const std::string& s) const { return string_hash(s.c_str()); }
};

// Terms are hash-consed and numbered by their bank: a term hashes to its id,
// the 64-bit first member of the class.
template <>
struct hash<const Term*> {
  std::uint64_t operator()(const Term* t) const { return *reinterpret_cast<const std::uint64_t*>(t); }
};

template <class K, class V, class H = hash<K>, class Eq = std::equal_to<K>>
class HashMap : public Hashtable<std::pair<K, V>, GetKey_pair, K, H, Eq> {
  typedef Hashtable<std::pair<K, V>, GetKey_pair, K, H, Eq> Base;

 public:
  typedef typename Base::Iter iterator;
  typedef typename Base::Iter const_iterator;

  explicit HashMap(const H& h = H(), const Eq& eq = Eq()) : Base(h, eq) {}
  HashMap(const HashMap&) = default;
  HashMap& operator=(const HashMap&) = default;

  // The value of k, inserted as V() when k is absent. The reference stays
  // valid across growth, until the entry is erased or the map cleared.
  V& operator[](const K& k)
  {
    std::size_t idx;
    typename Base::Bucket* node;
    this->do_insert(std::pair<K, V>(k, V()), idx, node);
    return node->elem.second;
  }
};

template <class K, class H = hash<K>, class Eq = std::equal_to<K>>
class HashSet : public Hashtable<K, GetKey_identity, K, H, Eq> {
  typedef Hashtable<K, GetKey_identity, K, H, Eq> Base;

 public:
  typedef typename Base::Iter iterator;
  typedef typename Base::Iter const_iterator;

  explicit HashSet(const H& h = H(), const Eq& eq = Eq()) : Base(h, eq) {}
  HashSet(const HashSet&) = default;
  HashSet& operator=(const HashSet&) = default;
};

}  // namespace hsh
}  // namespace zolv
