// The DAG manager's record, shared by the files of the package.
#ifndef QORVY_CORE_DAG_DAGINT_H
#define QORVY_CORE_DAG_DAGINT_H

#include "core/dag/dag.h"

#include <cstddef>
#include <vector>

struct Dag_Manager {
  // Unique table: bins of vertices chained through Dag_Vertex::chain; the
  // number of bins is a power of two and doubles when the entries outgrow it.
  Dag_Vertex **bins = nullptr;
  size_t numBins = 0;
  size_t numEntries = 0;

  // Hash weights, one per word of a vertex (symbol, data, two per son).
  uint64_t hashFn[10] = {};

  // Vertices that had no parent when created and have not gained one.
  Dag_Vertex *gcList = nullptr;

  unsigned dfsCode = 0;
  int created = 0;
  int freed = 0;
  long live = 0;
  uint64_t nextId = 0;

  Dag_DfsFunctions dfsClean = {};

  // Vertex storage: chunks that never move, freed slots chained through
  // Dag_Vertex::chain (their symbol is -1).
  struct Chunk {
    Dag_Vertex *slots;
    size_t size;
  };
  std::vector<Chunk> chunks;
  size_t chunkUsed = 0;  // slots handed out of the last chunk
  Dag_Vertex *freeSlots = nullptr;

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

#endif
