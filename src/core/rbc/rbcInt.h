// The circuit manager's record and helpers shared by the files of the
// package.
#ifndef QORVY_CORE_RBC_RBCINT_H
#define QORVY_CORE_RBC_RBCINT_H

#include "core/rbc/rbc.h"
#include "core/utils/assoc.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

typedef struct ErrorMgr_TAG *ErrorMgr_ptr;

// Vertex -> CNF variable, by the vertex's creation number; entries carry
// the epoch they were made in, so forgetting them all is one increment.
class RbcCnfMap {
 public:
  int find(const Dag_Vertex *v) const
  {
    return v->id < d_entries.size() && d_entries[v->id].epoch == d_epoch ? d_entries[v->id].cnf : 0;
  }
  void insert(const Dag_Vertex *v, int cnf)
  {
    if (v->id >= d_entries.size()) d_entries.resize(v->id + 1 + v->id / 2, Entry{0, 0});
    d_entries[v->id] = {d_epoch, cnf};
  }
  void clear()
  {
    if (++d_epoch == 0) {
      d_entries.assign(d_entries.size(), Entry{0, 0});
      d_epoch = 1;
    }
  }

 private:
  struct Entry {
    uint32_t epoch;
    int cnf;
  };
  std::vector<Entry> d_entries;
  uint32_t d_epoch = 1;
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

// Rbc_SubstRbc with the replacements given only for the variables that
// change: every other variable stands for itself. Costs the size of f, not
// the number of variables of the manager.
Rbc rbc_subst_rbc_sparse(Rbc_Manager *manager, Rbc f, const std::unordered_map<int, Rbc> &subst);

// The inlining cache (inlining files).
void rbc_inlining_cache_init(Rbc_Manager *manager);
void rbc_inlining_cache_quit(Rbc_Manager *manager);

#endif
