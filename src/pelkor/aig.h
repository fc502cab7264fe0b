// And-inverter graphs: a manager of structurally hashed nodes (the
// constant, variables and two-input AND nodes) whose conjunction applies
// local two-level simplification rules, in the manner of the rewriting
// rules of Brummayer and Biere, "Local two-level and-inverter graph
// minimization without blowup" (2006).
#pragma once

#include <cstdint>
#include <cstddef>
#include <iosfwd>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "pelkor/bigalloc.h"

namespace pelkor {

// An AIG literal: the address of a node record with the complement flag in
// bit 0. Records never move while their manager lives, so a literal can be
// compared, hashed and used as a key as a plain number.
typedef unsigned long AigLit;
typedef std::vector<AigLit> AigList;

class AigManager;

// Node helpers; they read the record the literal points to.
struct AigNode {
  uint64_t id;
  AigLit left;   // AND: first child; variable: its index; constant: 0
  AigLit right;  // AND: second child; 0 otherwise
  AigNode *next_in_bucket;
};

inline AigLit aig_not(AigLit a) { return a ^ 1UL; }
inline bool aig_sign(AigLit a) { return (a & 1UL) != 0; }
inline AigLit aig_regular(AigLit a) { return a & ~1UL; }
inline AigNode *aig_node(AigLit a) { return reinterpret_cast<AigNode *>(a & ~1UL); }
inline uint64_t aig_id(AigLit a) { return aig_node(a)->id; }
inline bool aig_is_and(AigLit a) { return aig_node(a)->right != 0; }
inline AigLit aig_left(AigLit a) { return aig_node(a)->left; }
inline AigLit aig_right(AigLit a) { return aig_node(a)->right; }
// The index of a variable node (0 for the constant).
inline int aig_var_index(AigLit a) { return static_cast<int>(static_cast<long>(aig_node(a)->left)); }

// Node ids grow with creation, so this order is topological.
inline bool aig_lt(AigLit a, AigLit b) { return aig_id(a) < aig_id(b); }

// A vector indexed by node id; any access beyond its end (reads included)
// first extends it with default values.
template <class T>
class AigIdMap {
 public:
  T &operator[](AigLit a) { return at_id(aig_id(a)); }
  T &at_id(uint64_t id)
  {
    if (id >= data.size()) data.resize(id + 1);
    return data[id];
  }
  void clear() { data.clear(); }
  std::vector<T, BigAllocator<T>> data;
};

struct AigComponents {
  bool sign;
  AigLit node;
  AigLit left;  // an AND node's first child, else the literal itself
  AigLit left_node;
  bool left_sign;
  AigLit right;  // an AND node's second child, else 0
  AigLit right_node;
  bool right_sign;
};

class AigManager {
 public:
  typedef AigNode Aig_;

  static constexpr int halfsz = 32;
  static uint64_t aig_hash(AigLit left, AigLit right) { return left + (right << halfsz); }
  struct AigStore_HashEq {
    uint64_t operator()(const Aig_ &n) const { return aig_hash(n.left, n.right); }
    bool operator()(const Aig_ &a, const Aig_ &b) const { return a.left == b.left && a.right == b.right; }
  };

  struct RevAigId_lt {
    bool operator()(AigLit a, AigLit b) const { return aig_id(a) > aig_id(b); }
  };

  // Marks by node id whose reset costs only the nodes marked since the last
  // one.
  class SeenMap {
   public:
    uint8_t get(AigLit a) { return marks[a]; }
    void set(AigLit a, uint8_t m)
    {
      uint8_t &slot = marks[a];
      if (slot == 0 && m != 0) touched.push_back(aig_regular(a));
      slot = m;
    }
    void clear()
    {
      for (AigLit a : touched) marks[a] = 0;
      touched.clear();
    }
    AigIdMap<uint8_t> marks;
    AigList touched;
  };

  // Visits every AND node; the order (creation order here) has no meaning
  // to callers, who sort with aig_lt when they need one.
  class AndIterator {
   public:
    typedef std::forward_iterator_tag iterator_category;
    typedef AigLit value_type;
    typedef std::ptrdiff_t difference_type;
    typedef const AigLit *pointer;
    typedef AigLit reference;
    AndIterator(const AigManager *m, uint64_t pos) : m_(m), pos_(pos) { skip(); }
    AigLit operator*() const { return reinterpret_cast<AigLit>(m_->node_at(pos_)); }
    AndIterator &operator++()
    {
      ++pos_;
      skip();
      return *this;
    }
    bool operator==(const AndIterator &o) const { return pos_ == o.pos_; }
    bool operator!=(const AndIterator &o) const { return pos_ != o.pos_; }

   private:
    void skip()
    {
      while (pos_ < m_->count_ && m_->node_at(pos_)->right == 0) ++pos_;
    }
    const AigManager *m_;
    uint64_t pos_;
  };

  AigManager();
  ~AigManager();
  AigManager(const AigManager &) = delete;
  AigManager &operator=(const AigManager &) = delete;

  AigLit aig_true() const { return true_lit; }
  AigLit aig_false() const { return false_lit; }
  // The variable node of that index (index 0 is the constant true).
  AigLit aig_var(int index);
  // a AND b after local simplification.
  AigLit aig_and(AigLit a, AigLit b);
  // The AND node of a and b as given (operands ordered by node id).
  AigLit aig_nosimpl_and(AigLit a, AigLit b);
  AigLit aig_implies(AigLit a, AigLit b) { return aig_not(aig_and(a, aig_not(b))); }
  // The uncomplemented literal of the node with these fields, found or
  // added.
  AigLit insert(const Aig_ &record);
  static AigComponents aig_get_components(AigLit a);

  AndIterator ands_begin() const { return AndIterator(this, 0); }
  AndIterator ands_end() const { return AndIterator(this, count_); }

  // Copies the cone of lit (of this or another manager) into this manager.
  // map (uncomplemented source node -> image) is both the substitution and
  // the memo: every image computed is written back into it.
  AigLit apply_subst(AigLit lit, std::unordered_map<AigLit, AigLit> &map, AigList &stack);
  AigLit apply_subst(AigLit lit, std::unordered_map<AigLit, AigLit> &map);

  // Text of a formula, shared sub-graphs repeated (built without
  // recursion).
  static std::string aig2str(AigLit a);
  // The cone of a as an ASCII AIGER file with one output.
  static void aig2aiger(AigLit a, std::ostream &out);
  static void aig2aiger(AigLit a);

  uint64_t get_next_id() const { return next_id; }
  uint64_t num_nodes() const { return count_; }

 private:
  friend class AndIterator;
  // Chunk k holds kChunkBase << k records, so a manager's chunks grow with
  // it and big ones can live on huge pages.
  Aig_ *node_at(uint64_t pos) const
  {
    uint64_t q = (pos >> kChunkBits) + 1;
    int k = 63 - __builtin_clzll(q);
    return chunks_[k] + (pos - ((kChunkBase << k) - kChunkBase));
  }
  bool simplify_1(AigLit a, AigLit b, AigLit &out) const;
  bool simplify_2(AigLit a, AigLit b, AigLit &out) const;
  static bool simplify_3(AigLit &a, AigLit &b);
  void rehash(uint64_t min_buckets);

  static constexpr int kChunkBits = 12;
  static constexpr uint64_t kChunkBase = uint64_t(1) << kChunkBits;

  // The node store: chained buckets over records allocated in chunks.
  Aig_ **nodes = nullptr;
  uint64_t num_buckets_ = 0;
  std::vector<Aig_ *> chunks_;
  uint64_t chunk_end_ = 0;  // positions below it have a record
  uint64_t count_ = 0;
  int prime_index_ = 0;

 public:
  uint64_t next_id;
  AigLit true_lit;
  AigLit false_lit;
};

}  // namespace pelkor
