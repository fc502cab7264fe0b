// Literal types of the DPLL engine and of the theory interface, and the key
// records and hash functors that the theory components use in their hash
// tables. The functors read only the keys themselves and, for terms, a
// term's first word (its id), so the traversal order of every table follows
// from its hash, its bucket count and the order of insertions.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "zolv/utils/hashmap.h"

namespace zolv {

class Term;

namespace keys {

constexpr unsigned halfsz = 32;

inline std::uint64_t rot32(std::uint64_t h) { return (h << halfsz) | (h >> halfsz); }

// A term's id is its first word, the number the term bank gave it.
inline std::uint64_t term_id(const Term* t) { return *reinterpret_cast<const std::uint64_t*>(t); }

inline std::uint64_t sext(int v) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(v)); }

// h = h XOR ((h << 6) + (h >> 2) + x), the fold used over sequences.
inline std::uint64_t fold(std::uint64_t h, std::uint64_t x) { return h ^ ((h << 6) + (h >> 2) + x); }

}  // namespace keys

namespace dpll {

// Variable v gives the positive literal 2v and the negative one 2v + 1.
typedef int Lit;
constexpr Lit lit_Undef = -2;
constexpr Lit lit_Error = -1;
inline Lit make_lit(int var, bool negated) { return 2 * var + (negated ? 1 : 0); }
inline int var(Lit l) { return l >> 1; }
inline bool sign(Lit l) { return l & 1; }
inline Lit negate(Lit l) { return l ^ 1; }

}  // namespace dpll

// An atom term with the negation in bit 0 of its address; the word 0 is the
// undefined literal.
class TheoryLit {
 public:
  constexpr TheoryLit() : d_word(0) {}
  explicit TheoryLit(const Term* atom, bool negated = false)
      : d_word(reinterpret_cast<std::uintptr_t>(atom) | (negated ? 1 : 0))
  {
  }
  const Term* atom() const { return reinterpret_cast<const Term*>(d_word & ~std::uintptr_t(1)); }
  bool is_negated() const { return d_word & 1; }
  TheoryLit negate() const
  {
    TheoryLit r;
    r.d_word = d_word ^ 1;
    return r;
  }
  std::uintptr_t word() const { return d_word; }
  bool operator==(const TheoryLit& o) const { return d_word == o.d_word; }
  bool operator!=(const TheoryLit& o) const { return d_word != o.d_word; }

 private:
  std::uintptr_t d_word;
};

constexpr TheoryLit tlit_Undef = TheoryLit();

namespace hsh {
template <>
struct hash<TheoryLit> {
  std::uint64_t operator()(const TheoryLit& l) const { return l.word(); }
};
}  // namespace hsh

// The congruence closure's functor over pairs of terms, pairs of ints, pairs
// of nodes (whose id is a signed 32-bit first member named id) and single
// terms.
struct PairHasher {
  std::uint64_t operator()(const std::pair<const Term*, const Term*>& p) const
  {
    return keys::rot32(keys::term_id(p.first)) | keys::term_id(p.second);
  }
  std::uint64_t operator()(const std::pair<int, int>& p) const
  {
    return keys::rot32(keys::sext(p.first)) | keys::sext(p.second);
  }
  template <class Node>
  std::uint64_t operator()(const std::pair<Node*, Node*>& p) const
  {
    return keys::rot32(keys::sext(p.first->id)) | keys::sext(p.second->id);
  }
  std::uint64_t operator()(const Term* t) const { return keys::term_id(t); }
};

// Hash and equality in one functor for the dynamic-Ackermann pairs of terms.
struct DynAckHashEq {
  typedef std::pair<const Term*, const Term*> Key;
  std::uint64_t operator()(const Key& k) const { return (keys::term_id(k.first) << 32) + keys::term_id(k.second); }
  bool operator()(const Key& a, const Key& b) const { return a == b; }
};

// Array lemmas start with two terms; only those two are hashed and compared.
struct TwoTermLemma {
  const Term* t1;
  const Term* t2;
  bool operator==(const TwoTermLemma& o) const { return t1 == o.t1 && t2 == o.t2; }
};

struct TwoTermLemmaHasher {
  std::uint64_t operator()(const TwoTermLemma& l) const { return (keys::term_id(l.t1) << 32) + keys::term_id(l.t2); }
};

// An equality between interface terms keyed by pointer: equal when both sides
// are the same terms in the same order, whatever the object.
template <class Eq>
struct TheoryEqHash {
  std::uint64_t operator()(const Eq* e) const
  {
    return keys::rot32(keys::term_id(e->left)) + keys::term_id(e->right);
  }
};

template <class Eq>
struct TheoryEqEq {
  bool operator()(const Eq* a, const Eq* b) const { return a->left == b->left && a->right == b->right; }
};

// An undirected edge between two terms: a to b and b to a are one key.
struct UnorderedEdge {
  const Term* first;
  const Term* second;
  std::uint64_t hash() const
  {
    return reinterpret_cast<std::uintptr_t>(first) ^ reinterpret_cast<std::uintptr_t>(second);
  }
  bool operator==(const UnorderedEdge& o) const
  {
    return (first == o.first && second == o.second) || (first == o.second && second == o.first);
  }
};

// A bound literal: a variable term (null for a plain theory literal) and a
// literal word, a term address with a flag in bit 0.
struct BoundLit {
  const Term* var;
  std::uintptr_t lit;
  std::uint64_t hash() const { return (var ? keys::term_id(var) << 32 : 0) + lit; }
  bool operator==(const BoundLit& o) const { return var == o.var && lit == o.lit; }
  bool flag() const { return lit & 1; }
  const Term* term() const { return reinterpret_cast<const Term*>(lit & ~std::uintptr_t(1)); }
};

// Lemmas keyed by pointer through their literal sequence (a member lits of
// BoundLit-like elements with hash()): equal sequences are one key.
template <class Lemma>
struct LemmaHashEq {
  std::uint64_t operator()(const Lemma* l) const
  {
    std::uint64_t h = 0;
    for (const auto& x : l->lits) h = keys::fold(h, x.hash());
    return h;
  }
  bool operator()(const Lemma* a, const Lemma* b) const { return a->lits == b->lits; }
};

}  // namespace zolv
