// The DAG manager's record, shared by the files of the package.
#ifndef QORVY_CORE_DAG_DAGINT_H
#define QORVY_CORE_DAG_DAGINT_H

#include "core/dag/dag.h"

#include <cstddef>
#include <vector>

struct Dag_Manager {
  // Unique table: open addressing with linear probing over a power-of-two
  // number of slots, at most half full; a slot keeps the vertex's hash so
  // that probing touches no other vertex.
  struct Slot {
    Dag_Vertex *vertex;
    uint64_t hash;
  };
  Slot *slots = nullptr;
  size_t numSlots = 0;
  size_t numEntries = 0;

  // Hash weights, one per word of a vertex (symbol, data, two per son).
  uint64_t hashFn[10] = {};

  // Vertices that had no parent when created and have not gained one are
  // flagged (Dag_Vertex::gcHandle); collection scans the storage for them.

  unsigned dfsCode = 0;
  int created = 0;
  int freed = 0;
  long live = 0;
  uint64_t nextId = 0;

  Dag_DfsFunctions dfsClean = {};

  // Vertex storage: chunks that never move; freed vertices (symbol -1) are
  // chained through their outList field for reuse.
  struct Chunk {
    Dag_Vertex *vertices;
    size_t size;
  };
  std::vector<Chunk> chunks;
  size_t chunkUsed = 0;  // vertices handed out of the last chunk
  Dag_Vertex *freeVertices = nullptr;

  // Reused by Dag_Dfs.
  struct Frame {
    Dag_Vertex *edge;  // the vertex with the sign of the edge it was reached by
    int next;          // index of the next son to handle
  };
  std::vector<Frame> stack;
  bool inDfs = false;
};

// Gives a fresh traversal code, clearing every visit field when the
// counter wraps around.
unsigned dag_next_dfs_code(Dag_Manager *manager);
// Calls fn on every vertex alive.
template <class Fn>
void dag_for_each_vertex(Dag_Manager *m, Fn &&fn)
{
  for (size_t c = 0; c < m->chunks.size(); ++c) {
    size_t used = (c + 1 == m->chunks.size()) ? m->chunkUsed : m->chunks[c].size;
    for (size_t i = 0; i < used; ++i) {
      Dag_Vertex *v = &m->chunks[c].vertices[i];
      if (v->symbol >= 0) fn(v);
    }
  }
}

#endif
