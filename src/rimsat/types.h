// Variables, literals, three-valued truth values and clauses of the SAT
// solver. Clauses live inline in one region of 32-bit words addressed by
// 32-bit references, so propagation touches one contiguous block per clause.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "rimsat/containers.h"

namespace Rimsat {

// Variables are numbered from 0 in creation order.
typedef int Var;
constexpr Var var_Undef = -1;

// A literal is 2 * variable + sign, sign 1 for the negative literal.
struct Lit {
  int x;
  constexpr bool operator==(Lit p) const { return x == p.x; }
  constexpr bool operator!=(Lit p) const { return x != p.x; }
  constexpr bool operator<(Lit p) const { return x < p.x; }
};

constexpr Lit mkLit(Var var, bool sign = false) { return Lit{var + var + static_cast<int>(sign)}; }
constexpr Lit operator~(Lit p) { return Lit{p.x ^ 1}; }
constexpr Lit operator^(Lit p, bool b) { return Lit{p.x ^ static_cast<int>(b)}; }
constexpr bool sign(Lit p) { return p.x & 1; }
constexpr int var(Lit p) { return p.x >> 1; }
constexpr int toInt(Lit p) { return p.x; }
constexpr Lit toLit(int i) { return Lit{i}; }

constexpr Lit lit_Undef{-2};
// Answer of the subsumption test when neither subsumption nor
// self-subsuming resolution applies.
constexpr Lit lit_Error{-1};

struct MkIndexLit {
  int operator()(Lit l) const { return l.x; }
};

template <class K, class V>
using VMap = IntMap<K, V>;
typedef LSetOf<Lit, MkIndexLit> LSet;

// Three-valued truth: byte 0 true, 1 false, anything with bit 1 set undefined.
// A variable's byte holds the sign of its true literal, so the value of a
// literal is the byte XOR the literal's sign.
class lbool {
  uint8_t value_;

 public:
  constexpr lbool() : value_(2) {}
  explicit constexpr lbool(uint8_t v) : value_(v) {}
  explicit constexpr lbool(bool x) : value_(!x) {}

  constexpr bool operator==(lbool b) const {
    return ((b.value_ & 2) && (value_ & 2)) || (!(b.value_ & 2) && value_ == b.value_);
  }
  constexpr bool operator!=(lbool b) const { return !(*this == b); }
  constexpr lbool operator^(bool b) const { return lbool(static_cast<uint8_t>(value_ ^ static_cast<uint8_t>(b))); }
  constexpr uint8_t byte() const { return value_; }
};

constexpr lbool l_True{static_cast<uint8_t>(0)};
constexpr lbool l_False{static_cast<uint8_t>(1)};
constexpr lbool l_Undef{static_cast<uint8_t>(2)};

// Reference into the clause region.
typedef uint32_t CRef;
constexpr CRef CRef_Undef = UINT32_MAX;

// Longest clause the 27-bit size field can hold.
constexpr int max_clause_size = (1 << 27) - 1;

// A clause in the region: header word, literals, then an optional extra word
// (activity of a learnt clause, abstraction of a problem clause).
class Clause {
  static constexpr uint32_t kMarkMask = 3u;
  static constexpr uint32_t kLearnt = 1u << 2;
  static constexpr uint32_t kHasExtra = 1u << 3;
  static constexpr uint32_t kReloced = 1u << 4;
  static constexpr int kSizeShift = 5;

  uint32_t header_;
  union Word {
    Lit lit;
    float act;
    uint32_t abs;
    CRef rel;
  } data_[0];

  friend class ClauseAllocator;

  template <class Lits>
  Clause(const Lits& ps, bool use_extra, bool learnt) {
    int n = ps.size();
    header_ = (static_cast<uint32_t>(n) << kSizeShift) | (learnt ? kLearnt : 0u) | (use_extra ? kHasExtra : 0u);
    for (int i = 0; i < n; i++) data_[i].lit = ps[i];
    if (use_extra) {
      if (learnt)
        data_[n].act = 0;
      else
        calcAbstraction();
    }
  }

 public:
  void calcAbstraction() {
    uint32_t abstraction = 0;
    for (int i = 0; i < size(); i++) abstraction |= 1u << (var(data_[i].lit) & 31);
    data_[size()].abs = abstraction;
  }

  uint32_t header() const { return header_; }
  int size() const { return static_cast<int>(header_ >> kSizeShift); }
  void shrink(int i) {
    if (has_extra()) data_[size() - i] = data_[size()];
    header_ -= static_cast<uint32_t>(i) << kSizeShift;
  }
  void pop() { shrink(1); }
  bool learnt() const { return header_ & kLearnt; }
  bool has_extra() const { return header_ & kHasExtra; }
  uint32_t mark() const { return header_ & kMarkMask; }
  void mark(uint32_t m) { header_ = (header_ & ~kMarkMask) | (m & kMarkMask); }
  Lit last() const { return data_[size() - 1].lit; }

  bool reloced() const { return header_ & kReloced; }
  CRef relocation() const { return data_[0].rel; }
  void relocate(CRef c) {
    header_ |= kReloced;
    data_[0].rel = c;
  }

  Lit& operator[](int i) { return data_[i].lit; }
  Lit operator[](int i) const { return data_[i].lit; }
  const Lit* lits() const { return &data_[0].lit; }
  Lit* lits() { return &data_[0].lit; }

  float& activity() { return data_[size()].act; }
  float activity() const { return data_[size()].act; }
  uint32_t abstraction() const { return data_[size()].abs; }

  // Whether this clause subsumes other (lit_Undef), lets other lose the
  // negation of the returned literal (self-subsuming resolution), or neither
  // (lit_Error). Both clauses must carry abstractions.
  Lit subsumes(const Clause& other) const;
  // Removes the first occurrence of p and refreshes the abstraction.
  void strengthen(Lit p);
};

// Region of 32-bit words; references are word offsets.
class RegionAllocator {
  uint32_t* memory_ = nullptr;
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;
  uint32_t wasted_ = 0;

 public:
  RegionAllocator() = default;
  explicit RegionAllocator(uint32_t start_cap) { capacity(start_cap); }
  RegionAllocator(const RegionAllocator&) = delete;
  RegionAllocator& operator=(const RegionAllocator&) = delete;
  ~RegionAllocator() { free(memory_); }

  uint32_t size() const { return size_; }
  uint32_t wasted() const { return wasted_; }
  uint32_t capacity() const { return capacity_; }

  void capacity(uint32_t min_cap) {
    if (capacity_ >= min_cap) return;
    uint32_t cap = capacity_;
    while (cap < min_cap) {
      uint32_t before = cap;
      // About 13/8 per step, kept even.
      cap += ((cap >> 1) + (cap >> 3) + 2) & ~1u;
      if (cap <= before) throw OutOfMemoryException();
    }
    memory_ = static_cast<uint32_t*>(xrealloc(memory_, sizeof(uint32_t) * static_cast<size_t>(cap)));
    capacity_ = cap;
  }

  uint32_t alloc(uint32_t words) {
    uint32_t prev = size_;
    uint32_t next = size_ + words;
    if (next < prev) throw OutOfMemoryException();
    capacity(next);
    size_ = next;
    return prev;
  }
  void free_(uint32_t words) { wasted_ += words; }

  uint32_t* lea(uint32_t r) { return memory_ + r; }
  const uint32_t* lea(uint32_t r) const { return memory_ + r; }

  void moveTo(RegionAllocator& to) {
    free(to.memory_);
    to.memory_ = memory_;
    to.size_ = size_;
    to.capacity_ = capacity_;
    to.wasted_ = wasted_;
    memory_ = nullptr;
    size_ = capacity_ = wasted_ = 0;
  }
};

class ClauseAllocator {
  RegionAllocator ra_;

  static uint32_t wordSize(int size, bool has_extra) { return 1u + static_cast<uint32_t>(size) + (has_extra ? 1u : 0u); }

 public:
  // Problem clauses get their abstraction word too (learnt clauses always
  // get an activity word).
  bool problem_abstractions = false;

  ClauseAllocator() = default;
  explicit ClauseAllocator(uint32_t start_cap) : ra_(start_cap) {}

  void moveTo(ClauseAllocator& to) {
    to.problem_abstractions = problem_abstractions;
    ra_.moveTo(to.ra_);
  }

  template <class Lits>
  CRef alloc(const Lits& ps, bool learnt = false) {
    if (ps.size() > max_clause_size) throw OutOfMemoryException();
    bool use_extra = learnt || problem_abstractions;
    CRef cid = ra_.alloc(wordSize(ps.size(), use_extra));
    new (ra_.lea(cid)) Clause(ps, use_extra, learnt);
    return cid;
  }

  uint32_t size() const { return ra_.size(); }
  uint32_t wasted() const { return ra_.wasted(); }
  uint32_t capacity() const { return ra_.capacity(); }

  Clause& operator[](CRef r) { return *reinterpret_cast<Clause*>(ra_.lea(r)); }
  const Clause& operator[](CRef r) const { return *reinterpret_cast<const Clause*>(ra_.lea(r)); }
  const uint32_t* word(CRef r) const { return ra_.lea(r); }
  // Start of the region; stable until the next allocation.
  uint32_t* base() { return ra_.lea(0); }

  void free(CRef cid) {
    const Clause& c = operator[](cid);
    ra_.free_(wordSize(c.size(), c.has_extra()));
  }

  // Moves the clause at cr into to (once; later calls follow the forward
  // reference) and updates cr.
  void reloc(CRef& cr, ClauseAllocator& to);
};

}  // namespace Rimsat
