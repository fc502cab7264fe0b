// And-inverter graphs: a manager of structurally hashed nodes (the
// constant, variables and two-input AND nodes) whose conjunction applies
// local two-level simplification rules, in the manner of the rewriting
// rules of Brummayer and Biere, "Local two-level and-inverter graph
// minimization without blowup" (2006).
#pragma once

#include <cstdint>
#include <algorithm>
#include <atomic>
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
      const bool fresh = slot == 0 && m != 0;
      slot = m;
      if (fresh) touched.push_back(aig_regular(a));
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

  // --- Cut enumeration and technology mapping (cnfmap.h holds the
  // traversals, generic over the clause sink of the CNF converter, which
  // answers has_label(node) and takes the clauses). ---

  // A cut: at most four leaf nodes (decreasing id) and the node's function
  // over them (bit m: leaf i has the value of bit i of m).
  struct Cut {
    uint16_t truth;
    int16_t size;
    uint32_t signature;  // OR of bit (leaf id mod 32): a subset pre-test
    AigLit leaves[4];
  };
  // Entry t: cube codes of a sum-of-products cover of truth table t, each
  // code 27 d0 + 9 d1 + 3 d2 + d3 with digit 0 negated, 1 positive, 2 absent
  // (one byte each). An entry is computed the first time it is read (a
  // conversion reads a few hundred of the 65,536; computing all of them
  // cost more than many a whole conversion), safely from several threads:
  // a slot, once set, never changes.
  class SopCovers {
   public:
    SopCovers() = default;
    ~SopCovers();
    SopCovers(const SopCovers &) = delete;
    SopCovers &operator=(const SopCovers &) = delete;
    struct Entry {
      const uint8_t *b, *e;
      size_t size() const { return static_cast<size_t>(e - b); }
      bool empty() const { return b == e; }
      const uint8_t *begin() const { return b; }
      const uint8_t *end() const { return e; }
      uint8_t operator[](size_t i) const { return b[i]; }
      bool operator==(const std::vector<uint8_t> &v) const
      {
        return size() == v.size() && std::equal(b, e, v.begin());
      }
    };
    size_t size() const { return kSize; }
    Entry operator[](uint32_t t) const
    {
      const uint8_t *p = slots_[t].load(std::memory_order_acquire);
      if (p == nullptr) p = compute(t);
      return Entry{p + 1, p + 1 + p[0]};
    }

   private:
    static constexpr size_t kSize = 65536;
    // Each slot: the number of codes, then the codes.
    const uint8_t *compute(uint32_t t) const;
    mutable std::atomic<const uint8_t *> slots_[kSize] = {};
  };

  // Cut lists live in one arena per converter scratch: a list's block is
  // taken once (at its reserve) and reused by later conversions, instead of
  // one heap block per node.
  class CutArena {
   public:
    CutArena() = default;
    ~CutArena();
    CutArena(const CutArena &) = delete;
    CutArena &operator=(const CutArena &) = delete;
    Cut *take(size_t n);

   private:
    std::vector<Cut *> chunks_;
    size_t left_ = 0;
    Cut *next_ = nullptr;
  };

  class CutMap;
  // A list of cuts with the interface of a vector the traversals use; it
  // does not own its block (the arena does).
  class CutList {
   public:
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Cut &operator[](size_t i) { return data_[i]; }
    const Cut &operator[](size_t i) const { return data_[i]; }
    Cut *begin() { return data_; }
    Cut *end() { return data_ + size_; }
    const Cut *begin() const { return data_; }
    const Cut *end() const { return data_ + size_; }
    Cut &back() { return data_[size_ - 1]; }
    void clear() { size_ = 0; }
    void pop_back() { size_--; }
    void reserve(size_t n)
    {
      if (n <= cap_) return;
      Cut *block = arena_->take(n);
      for (uint32_t i = 0; i < size_; i++) block[i] = data_[i];
      data_ = block;
      cap_ = static_cast<uint32_t>(n);
    }
    void push_back(const Cut &c)
    {
      if (size_ == cap_) reserve(cap_ < 4 ? 4 : 2 * cap_);
      data_[size_++] = c;
    }
    void assign(size_t n, const Cut &c)
    {
      size_ = 0;
      reserve(n);
      for (size_t i = 0; i < n; i++) data_[i] = c;
      size_ = static_cast<uint32_t>(n);
    }

   private:
    friend class CutMap;
    Cut *data_ = nullptr;
    uint32_t size_ = 0, cap_ = 0;
    CutArena *arena_ = nullptr;
  };

  // Cut lists by node id, over one arena.
  class CutMap {
   public:
    CutList &operator[](AigLit a)
    {
      CutList &l = lists[a];
      l.arena_ = &arena;
      return l;
    }
    AigIdMap<CutList> lists;
    CutArena arena;
  };

  // The scratch of one converter, reused by its conversions.
  struct CnfData_ {
    AigIdMap<int32_t> parents;
    AigList stack;
    AigList work;
    AigList collapse_leaves;
    SeenMap seen;
    CutMap cuts;
    AigIdMap<uint32_t> area;
    // Empties the stacks and clears the marks; the arguments have no
    // effect.
    void reset(uint64_t next_id, bool flag);
  };
  typedef CnfData_ *CnfData;
  static CnfData new_CnfData() { return new CnfData_(); }
  static void delete_CnfData(CnfData d) { delete d; }

  template <class Sink>
  void aig2cnf(AigLit root, Sink &sink, CnfData data);
  template <class Sink>
  void aig2cnf_ls(AigLit root, Sink &sink, CnfData data, int max_cuts, bool filter);
  template <class Sink>
  bool do_collapse(AigLit n, CnfData data, Sink &sink);
  template <class Sink>
  void find_parents(AigList &stack, AigLit root, AigIdMap<int32_t> &parents, SeenMap &seen, Sink &sink);
  template <class Sink>
  void find_cuts(AigList &stack, AigLit root, CutMap &cuts, AigIdMap<int32_t> &parents,
                 int max_cuts, bool filter, SeenMap &seen, Sink &sink);
  template <class Sink>
  void compute_best_cuts(AigList &stack, AigLit root, CutMap &cuts, AigIdMap<int32_t> &parents,
                         const SopCovers &covers, AigIdMap<uint32_t> &area, SeenMap &seen, Sink &sink);
  template <class Sink>
  void get_nodes_in_mapping(AigList &stack, AigLit root, CutMap &cuts,
                            AigIdMap<int32_t> &parents, AigList &list, SeenMap &seen, Sink &sink);

  static Cut trivial_cut(AigLit node);
  static Cut empty_cut();
  static bool merge_cuts(const Cut &a, const Cut &b, Cut &out);
  // Removes the cuts of list that c dominates; true as soon as one
  // dominates c.
  template <class List>
  static bool filter_cut(const Cut &c, List &list)
  {
    for (size_t i = 0; i < list.size();) {
      const Cut &d = list[i];
      if (c.size < d.size && (c.signature & ~d.signature) == 0 && leaves_subset(c, d)) {
        list[i] = list.back();
        list.pop_back();
        continue;
      }
      if (d.size <= c.size && (d.signature & ~c.signature) == 0 && leaves_subset(d, c)) return true;
      i++;
    }
    return false;
  }
  // Every leaf of x is a leaf of y.
  static bool leaves_subset(const Cut &x, const Cut &y)
  {
    for (int i = 0; i < x.size; i++) {
      bool found = false;
      for (int j = 0; j < y.size && !found; j++) found = x.leaves[i] == y.leaves[j];
      if (!found) return false;
    }
    return true;
  }
  static uint16_t cut_compute_truth_table(const Cut &out, const Cut &a, bool negate_a, const Cut &b, bool negate_b);
  static bool cut_minimize_support(Cut &c, bool allow_empty);
  static uint32_t get_area_flow_cost(const Cut &c, AigIdMap<int32_t> &parents, AigIdMap<uint32_t> &area,
                                     const SopCovers &covers, uint32_t &refs_out);
  // The process-wide table, built once on first use.
  static const SopCovers &shared_sop_covers();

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
  // The cover table of the cut-based conversion: none until the first such
  // conversion, then the process-wide table (not owned: it is the same for
  // every manager).
  const SopCovers *sop_covers = nullptr;
};

}  // namespace pelkor
