// The circuit manager's record and helpers shared by the files of the
// package.
#ifndef QORVY_CORE_RBC_RBCINT_H
#define QORVY_CORE_RBC_RBCINT_H

#include "core/rbc/rbc.h"
#include "core/utils/assoc.h"

#include <cstddef>
#include <cstdint>
#include <vector>

typedef struct ErrorMgr_TAG *ErrorMgr_ptr;

// Vertex -> CNF variable, open addressing keyed by the vertex address
// (never iterated, so addresses never show).
class RbcCnfMap {
 public:
  int find(const Dag_Vertex *v) const
  {
    if (d_slots.empty()) return 0;
    for (size_t i = slot(v);; i = (i + 1) & (d_slots.size() - 1)) {
      if (d_slots[i].key == v) return d_slots[i].value;
      if (d_slots[i].key == nullptr) return 0;
    }
  }
  void insert(const Dag_Vertex *v, int value)
  {
    if ((d_count + 1) * 2 > d_slots.size()) grow();
    size_t i = slot(v);
    while (d_slots[i].key != nullptr && d_slots[i].key != v) i = (i + 1) & (d_slots.size() - 1);
    if (d_slots[i].key == nullptr) d_count += 1;
    d_slots[i] = {v, value};
  }
  void clear()
  {
    d_slots.clear();
    d_slots.shrink_to_fit();
    d_count = 0;
  }
  size_t size() const { return d_count; }

 private:
  struct Slot {
    const Dag_Vertex *key;
    int value;
  };
  size_t slot(const Dag_Vertex *v) const
  {
    uint64_t h = (uint64_t)(uintptr_t)v * 0x9e3779b97f4a7c15ULL;
    return (size_t)(h ^ (h >> 32)) & (d_slots.size() - 1);
  }
  void grow()
  {
    std::vector<Slot> old;
    old.swap(d_slots);
    d_slots.assign(old.empty() ? 64 : old.size() * 2, Slot{nullptr, 0});
    d_count = 0;
    for (const Slot &s : old) {
      if (s.key != nullptr) insert(s.key, s.value);
    }
  }
  std::vector<Slot> d_slots;
  size_t d_count = 0;
};

struct Rbc_Manager {
  TamrixEnv_ptr environment;
  hash_ptr inliningCache;
  Dag_Manager *dagManager;
  std::vector<Rbc> varTable;  // index -> variable, null where none yet
  int varCapacity;
  Rbc one;
  Rbc zero;

  // Variables whose CNF variable is their own index: by index.
  std::vector<bool> unchangedVars;
  // Every other numbered vertex, and its inverse (CNF variable -> vertex,
  // RBC_NO_VERTEX for variables that stand for no vertex), kept as an array
  // over the numbers handed out since the last reset.
  RbcCnfMap freshRbc2Cnf;
  std::vector<Rbc> freshCnf2Rbc;
  int freshBase;  // freshCnf2Rbc[k] is CNF variable freshBase + 1 + k

  int maxUnchangedRbcVariable;
  int maxCnfVariable;
  int varCount;
  int maxVarIndex;  // largest index with a variable, -1 for none
};

// Helpers of the vertex inside a handle.
inline Dag_Vertex *rbc_vertex(Rbc f) { return Dag_VertexGetRef(f); }
inline int rbc_sign(Rbc f) { return Dag_VertexIsSet(f); }
inline Rbc rbc_not(Rbc f) { return Dag_VertexFlip(f); }
inline Rbc rbc_sign_by(Rbc f, int sign) { return Dag_VertexSign(f, sign); }

ErrorMgr_ptr rbc_error_mgr(Rbc_Manager *manager);

// Small reusable buffers of three sons for the rebuilding traversals (one
// per vertex on the traversal stack).
struct RbcSonBuffer {
  Rbc sons[3];
  int count;
  RbcSonBuffer *nextFree;
};
class RbcSonPool {
 public:
  RbcSonPool() = default;
  RbcSonPool(const RbcSonPool &) = delete;
  RbcSonPool &operator=(const RbcSonPool &) = delete;
  ~RbcSonPool()
  {
    for (RbcSonBuffer *b : d_all) delete b;
  }
  RbcSonBuffer *get()
  {
    RbcSonBuffer *b = d_free;
    if (b != nullptr) d_free = b->nextFree;
    else {
      b = new RbcSonBuffer();
      d_all.push_back(b);
    }
    b->count = 0;
    return b;
  }
  void put(RbcSonBuffer *b)
  {
    b->nextFree = d_free;
    d_free = b;
  }

 private:
  std::vector<RbcSonBuffer *> d_all;
  RbcSonBuffer *d_free = nullptr;
};

// The inlining cache (inlining files).
void rbc_inlining_cache_init(Rbc_Manager *manager);
void rbc_inlining_cache_quit(Rbc_Manager *manager);

#endif
