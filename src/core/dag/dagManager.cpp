// DAG manager: vertex storage, the unique table, marks and collection.
//
// Vertices live in chunks that never move, so handles stay valid while the
// table grows. Collection is iterative (long unrollings make son chains far
// deeper than any call stack), and freeing the manager releases every vertex
// it ever made, including marked vertices the free list no longer reaches.
#include "core/dag/dag.h"
#include "core/dag/dagInt.h"

#include "core/utils/utils.h"

#include <cstdlib>

namespace {

constexpr size_t kInitialBins = 65536;
constexpr size_t kFirstChunk = 1024;
constexpr size_t kMaxChunk = 1u << 16;

// splitmix64: a private generator with a fixed seed for the hash weights.
uint64_t next_random(uint64_t &state)
{
  uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

int clean_set(Dag_Vertex *, void *, int) { return 0; }
void clean_first(Dag_Vertex *v, void *, int)
{
  v->gRef = nullptr;
  v->iRef = 0;
}
void do_nothing(Dag_Vertex *, void *, int) {}

uint64_t hash_words(const Dag_Manager *m, int symbol, int64_t data,
                    Dag_Vertex *const *sons, int numSons)
{
  uint64_t h = (uint64_t)(uint32_t)symbol * m->hashFn[0] +
               (uint64_t)data * m->hashFn[1];
  for (int i = 0; i < numSons; ++i) {
    uint64_t key = Dag_VertexOrderKey(sons[i]);
    h += key * m->hashFn[2 + 2 * i] + (key >> 17) * m->hashFn[3 + 2 * i];
  }
  h ^= h >> 32;
  h *= 0xd6e8feb86659fd93ULL;
  h ^= h >> 32;
  return h;
}

bool same_contents(const Dag_Vertex *v, int symbol, int64_t data,
                   Dag_Vertex *const *sons, int numSons)
{
  if (v->symbol != symbol || v->data != data || v->numSons != numSons) return false;
  for (int i = 0; i < numSons; ++i) {
    if (v->sons[i] != sons[i]) return false;
  }
  return true;
}

void grow_table(Dag_Manager *m)
{
  size_t newBins = m->numBins * 2;
  Dag_Vertex **bins = (Dag_Vertex **)std::calloc(newBins, sizeof(Dag_Vertex *));
  if (bins == nullptr) return;  // keep longer chains rather than fail
  for (size_t b = 0; b < m->numBins; ++b) {
    Dag_Vertex *v = m->bins[b];
    while (v != nullptr) {
      Dag_Vertex *next = v->chain;
      size_t nb = hash_words(m, v->symbol, v->data, v->sons, v->numSons) & (newBins - 1);
      v->chain = bins[nb];
      bins[nb] = v;
      v = next;
    }
  }
  FREE(m->bins);
  m->bins = bins;
  m->numBins = newBins;
}

Dag_Vertex *new_slot(Dag_Manager *m)
{
  if (m->freeSlots != nullptr) {
    Dag_Vertex *v = m->freeSlots;
    m->freeSlots = v->chain;
    return v;
  }
  if (m->chunks.empty() || m->chunkUsed == m->chunks.back().size) {
    size_t size = m->chunks.empty() ? kFirstChunk : m->chunks.back().size * 2;
    if (size > kMaxChunk) size = kMaxChunk;
    m->chunks.push_back({ALLOC(Dag_Vertex, size), size});
    m->chunkUsed = 0;
  }
  return &m->chunks.back().slots[m->chunkUsed++];
}

void gc_list_remove(Dag_Manager *m, Dag_Vertex *v)
{
  if (!v->gcHandle) return;
  if (v->gcPrev != nullptr) v->gcPrev->gcNext = v->gcNext;
  else m->gcList = v->gcNext;
  if (v->gcNext != nullptr) v->gcNext->gcPrev = v->gcPrev;
  v->gcPrev = v->gcNext = nullptr;
  v->gcHandle = false;
}

void gc_list_push_front(Dag_Manager *m, Dag_Vertex *v)
{
  v->gcPrev = nullptr;
  v->gcNext = m->gcList;
  if (m->gcList != nullptr) m->gcList->gcPrev = v;
  m->gcList = v;
  v->gcHandle = true;
}

// Initialises a vertex whose symbol, data and sons are set.
void init_vertex(Dag_Manager *m, Dag_Vertex *v)
{
  for (int i = 0; i < v->numSons; ++i) {
    Dag_Vertex *son = Dag_VertexGetRef(v->sons[i]);
    if (son->mark++ == 0) gc_list_remove(m, son);
  }
  v->outList = v->numSons > 0 ? v->sons : nullptr;
  v->dag = m;
  v->mark = 0;
  v->visit = 0;
  v->gRef = nullptr;
  v->iRef = 0;
  v->chain = nullptr;
  v->id = m->nextId++;
  v->gcHandle = false;
  gc_list_push_front(m, v);
  m->created += 1;
  m->live += 1;
}

Dag_Vertex *make_vertex(Dag_Manager *m, int symbol, int64_t data,
                        Dag_Vertex *const *sons, int numSons)
{
  Dag_Vertex *v = new_slot(m);
  v->symbol = symbol;
  v->data = data;
  v->numSons = numSons;
  for (int i = 0; i < numSons; ++i) v->sons[i] = sons[i];
  for (int i = numSons; i < DAG_MAX_SONS; ++i) v->sons[i] = nullptr;
  init_vertex(m, v);
  return v;
}

void table_remove(Dag_Manager *m, Dag_Vertex *v)
{
  size_t b = hash_words(m, v->symbol, v->data, v->sons, v->numSons) & (m->numBins - 1);
  for (Dag_Vertex **p = &m->bins[b]; *p != nullptr; p = &(*p)->chain) {
    if (*p == v) {
      *p = v->chain;
      m->numEntries -= 1;
      return;
    }
  }
  // Inserted vertices (constant, variables) are not in the table.
}

void release_slot(Dag_Manager *m, Dag_Vertex *v)
{
  v->symbol = -1;
  v->chain = m->freeSlots;
  m->freeSlots = v;
  m->freed += 1;
  m->live -= 1;
}

// Frees v and, iteratively, every son whose last reference was v.
void free_cascade(Dag_Manager *m, Dag_Vertex *v, Dag_FreeDataFun freeData,
                  Dag_FreeGenFun freeGen, std::vector<Dag_Vertex *> &work)
{
  work.push_back(v);
  while (!work.empty()) {
    Dag_Vertex *n = work.back();
    work.pop_back();
    table_remove(m, n);
    if (freeData != nullptr) freeData(n->data);
    if (freeGen != nullptr) freeGen(n->gRef);
    for (int i = 0; i < n->numSons; ++i) {
      Dag_Vertex *son = Dag_VertexGetRef(n->sons[i]);
      if (son->mark > 0 && --son->mark == 0) work.push_back(son);
    }
    gc_list_remove(m, n);
    release_slot(m, n);
  }
}

}  // namespace

unsigned dag_next_dfs_code(Dag_Manager *m)
{
  if (m->dfsCode == ~0u) {
    // Codes wrapped: no vertex may look entered by a new traversal.
    for (size_t c = 0; c < m->chunks.size(); ++c) {
      size_t used = (c + 1 == m->chunks.size()) ? m->chunkUsed : m->chunks[c].size;
      for (size_t i = 0; i < used; ++i) m->chunks[c].slots[i].visit = 0;
    }
    m->dfsCode = 0;
  }
  return ++m->dfsCode;
}

Dag_Manager *Dag_ManagerAlloc(void)
{
  Dag_Manager *m = new Dag_Manager();
  m->bins = ALLOC(Dag_Vertex *, kInitialBins);
  for (size_t b = 0; b < kInitialBins; ++b) m->bins[b] = nullptr;
  m->numBins = kInitialBins;
  uint64_t seed = 0x5eedda9ULL;
  for (uint64_t &w : m->hashFn) w = next_random(seed) | 1;
  m->dfsClean.Set = clean_set;
  m->dfsClean.FirstVisit = clean_first;
  m->dfsClean.BackVisit = do_nothing;
  m->dfsClean.LastVisit = do_nothing;
  m->stack.reserve(1024);
  return m;
}

Dag_DfsFunctions *Dag_ManagerGetDfsCleanFun(Dag_Manager *manager)
{
  return &manager->dfsClean;
}

Dag_Vertex *Dag_VertexLookupSons(Dag_Manager *m, int symbol, int64_t data,
                                 Dag_Vertex *const *sons, int numSons)
{
  if (m == nullptr || symbol < 0 || numSons < 0 || numSons > DAG_MAX_SONS) return nullptr;
  size_t b = hash_words(m, symbol, data, sons, numSons) & (m->numBins - 1);
  for (Dag_Vertex *v = m->bins[b]; v != nullptr; v = v->chain) {
    if (same_contents(v, symbol, data, sons, numSons)) return v;
  }
  Dag_Vertex *v = make_vertex(m, symbol, data, sons, numSons);
  v->chain = m->bins[b];
  m->bins[b] = v;
  m->numEntries += 1;
  if (m->numEntries > m->numBins) grow_table(m);
  return v;
}

Dag_Vertex *Dag_VertexLookup(Dag_Manager *m, int symbol, int64_t data,
                             Dag_Vertex **outList, int numSons)
{
  if (m == nullptr || symbol < 0 || numSons < 0 || numSons > DAG_MAX_SONS ||
      (numSons > 0 && outList == nullptr)) {
    std::free(outList);
    return nullptr;
  }
  Dag_Vertex *sons[DAG_MAX_SONS];
  for (int i = 0; i < numSons; ++i) sons[i] = outList[i];
  std::free(outList);
  return Dag_VertexLookupSons(m, symbol, data, sons, numSons);
}

Dag_Vertex *Dag_VertexInsert(Dag_Manager *m, int symbol, int64_t data,
                             Dag_Vertex **outList, int numSons)
{
  if (m == nullptr || symbol < 0 || numSons < 0 || numSons > DAG_MAX_SONS ||
      (numSons > 0 && outList == nullptr)) {
    std::free(outList);
    return nullptr;
  }
  Dag_Vertex *sons[DAG_MAX_SONS];
  for (int i = 0; i < numSons; ++i) sons[i] = outList[i];
  std::free(outList);
  return make_vertex(m, symbol, data, sons, numSons);
}

void Dag_VertexMark(Dag_Vertex *vertex)
{
  Dag_VertexGetRef(vertex)->mark += 1;
}

int Dag_VertexUnmark(Dag_Vertex *vertex)
{
  Dag_Vertex *v = Dag_VertexGetRef(vertex);
  if (v->mark > 0) v->mark -= 1;
  return v->mark;
}

void Dag_ManagerGC(Dag_Manager *m, Dag_FreeDataFun freeData, Dag_FreeGenFun freeGen)
{
  if (m == nullptr) return;
  // A vertex with mark 0 is nobody's son, so freeing others never reaches
  // it: take them all first, then free each with its orphaned sons.
  std::vector<Dag_Vertex *> garbage;
  for (Dag_Vertex *v = m->gcList; v != nullptr; v = v->gcNext) {
    if (v->mark == 0) garbage.push_back(v);
  }
  std::vector<Dag_Vertex *> work;
  for (Dag_Vertex *v : garbage) free_cascade(m, v, freeData, freeGen, work);
}

void Dag_ManagerFree(Dag_Manager *m, Dag_FreeDataFun freeData, Dag_FreeGenFun freeGen)
{
  if (m == nullptr) return;
  for (size_t c = 0; c < m->chunks.size(); ++c) {
    size_t used = (c + 1 == m->chunks.size()) ? m->chunkUsed : m->chunks[c].size;
    for (size_t i = 0; i < used; ++i) {
      Dag_Vertex *v = &m->chunks[c].slots[i];
      if (v->symbol < 0) continue;
      if (freeData != nullptr) freeData(v->data);
      if (freeGen != nullptr) freeGen(v->gRef);
    }
    FREE(m->chunks[c].slots);
  }
  FREE(m->bins);
  delete m;
}

int Dag_ManagerGetCreated(const Dag_Manager *m) { return m->created; }
int Dag_ManagerGetFreed(const Dag_Manager *m) { return m->freed; }
long Dag_ManagerGetLive(const Dag_Manager *m) { return m->live; }
long Dag_ManagerGetTableEntries(const Dag_Manager *m) { return (long)m->numEntries; }
