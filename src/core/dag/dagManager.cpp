// DAG manager: vertex storage, the unique table, marks and collection.
//
// Vertices live in chunks that never move, so handles stay valid while the
// table grows. The unique table is open addressing over slots that carry
// each vertex's hash, so a lookup touches only the vertex it finds: on long
// unrollings the table is far larger than any cache. Collection is
// iterative (son chains are as deep as the unrolling), and freeing the
// manager releases every vertex it ever made, including marked vertices no
// free list reaches.
#include "core/dag/dag.h"
#include "core/dag/dagInt.h"

#include "core/utils/utils.h"

namespace {

constexpr size_t kInitialSlots = 65536;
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

// Sons enter the hash by creation number and complement bit, never by
// address, so the table's layout repeats from run to run.
uint64_t hash_words(const Dag_Manager *m, int symbol, int64_t data, Dag_Vertex *const *sons,
                    int numSons)
{
  uint64_t h = (uint64_t)(uint32_t)symbol * m->hashFn[0] + (uint64_t)data * m->hashFn[1];
  for (int i = 0; i < numSons; ++i) {
    uint64_t key = Dag_VertexOrderKey(sons[i]);
    h += key * m->hashFn[2 + 2 * i] + (key >> 17) * m->hashFn[3 + 2 * i];
  }
  h ^= h >> 32;
  h *= 0xd6e8feb86659fd93ULL;
  h ^= h >> 32;
  return h;
}

uint64_t hash_of(const Dag_Manager *m, const Dag_Vertex *v)
{
  return hash_words(m, v->symbol, v->data, v->sons, v->numSons);
}

bool same_contents(const Dag_Vertex *v, int symbol, int64_t data, Dag_Vertex *const *sons,
                   int numSons)
{
  if (v->symbol != symbol || v->data != data || v->numSons != numSons) return false;
  for (int i = 0; i < numSons; ++i) {
    if (v->sons[i] != sons[i]) return false;
  }
  return true;
}

Dag_Manager::Slot *new_slots(size_t n)
{
  Dag_Manager::Slot *s = ALLOC(Dag_Manager::Slot, n);
  for (size_t i = 0; i < n; ++i) s[i] = {nullptr, 0};
  return s;
}

void grow_table(Dag_Manager *m)
{
  size_t n = m->numSlots * 2;
  Dag_Manager::Slot *slots = new_slots(n);
  for (size_t i = 0; i < m->numSlots; ++i) {
    Dag_Manager::Slot s = m->slots[i];
    if (s.vertex == nullptr) continue;
    size_t j = s.hash & (n - 1);
    while (slots[j].vertex != nullptr) j = (j + 1) & (n - 1);
    slots[j] = s;
  }
  FREE(m->slots);
  m->slots = slots;
  m->numSlots = n;
}

// Removes v from the table, shifting later entries of its probe run back so
// that no lookup stops early.
void table_remove(Dag_Manager *m, Dag_Vertex *v)
{
  if (!v->inTable) return;
  size_t mask = m->numSlots - 1;
  size_t i = hash_of(m, v) & mask;
  while (m->slots[i].vertex != v) i = (i + 1) & mask;
  size_t j = i;
  for (;;) {
    j = (j + 1) & mask;
    if (m->slots[j].vertex == nullptr) break;
    size_t home = m->slots[j].hash & mask;
    // Entry j may move into the hole at i unless its home lies in (i, j].
    bool stays = (i <= j) ? (i < home && home <= j) : (i < home || home <= j);
    if (stays) continue;
    m->slots[i] = m->slots[j];
    i = j;
  }
  m->slots[i] = {nullptr, 0};
  m->numEntries -= 1;
  v->inTable = false;
}

Dag_Vertex *new_vertex_memory(Dag_Manager *m)
{
  if (m->freeVertices != nullptr) {
    Dag_Vertex *v = m->freeVertices;
    m->freeVertices = (Dag_Vertex *)v->outList;
    return v;
  }
  if (m->chunks.empty() || m->chunkUsed == m->chunks.back().size) {
    size_t size = m->chunks.empty() ? kFirstChunk : m->chunks.back().size * 2;
    if (size > kMaxChunk) size = kMaxChunk;
    m->chunks.push_back({ALLOC(Dag_Vertex, size), size});
    m->chunkUsed = 0;
  }
  return &m->chunks.back().vertices[m->chunkUsed++];
}

Dag_Vertex *make_vertex(Dag_Manager *m, int symbol, int64_t data, Dag_Vertex *const *sons,
                        int numSons)
{
  Dag_Vertex *v = new_vertex_memory(m);
  v->symbol = symbol;
  v->data = data;
  v->numSons = numSons;
  for (int i = 0; i < DAG_MAX_SONS; ++i) v->sons[i] = i < numSons ? sons[i] : nullptr;
  for (int i = 0; i < numSons; ++i) {
    Dag_Vertex *son = Dag_VertexGetRef(sons[i]);
    if (son->mark++ == 0) son->gcHandle = false;
  }
  v->outList = numSons > 0 ? v->sons : nullptr;
  v->dag = m;
  v->mark = 0;
  v->visit = 0;
  v->gRef = nullptr;
  v->iRef = 0;
  v->gcHandle = true;
  v->inTable = false;
  v->id = m->nextId++;
  m->created += 1;
  m->live += 1;
  return v;
}

void release_vertex(Dag_Manager *m, Dag_Vertex *v)
{
  v->symbol = -1;
  v->outList = (Dag_Vertex **)m->freeVertices;
  m->freeVertices = v;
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
    release_vertex(m, n);
  }
}

// Copies a caller's sons array (which always passes to the manager and is
// freed here); false for arguments no vertex can have.
bool take_sons(Dag_Manager *m, int symbol, Dag_Vertex **outList, int numSons, Dag_Vertex **sons)
{
  bool ok = m != nullptr && symbol >= 0 && numSons >= 0 && numSons <= DAG_MAX_SONS &&
            (numSons == 0 || outList != nullptr);
  if (ok)
    for (int i = 0; i < numSons; ++i) sons[i] = outList[i];
  FREE(outList);
  return ok;
}

}  // namespace

unsigned dag_next_dfs_code(Dag_Manager *m)
{
  if (m->dfsCode == ~0u) {
    // Codes wrapped: no vertex may look entered by a new traversal.
    dag_for_each_vertex(m, [](Dag_Vertex *v) { v->visit = 0; });
    m->dfsCode = 0;
  }
  return ++m->dfsCode;
}

Dag_Manager *Dag_ManagerAlloc(void)
{
  Dag_Manager *m = new Dag_Manager();
  m->slots = new_slots(kInitialSlots);
  m->numSlots = kInitialSlots;
  uint64_t seed = 0x5eedda9ULL;
  for (uint64_t &w : m->hashFn) w = next_random(seed) | 1;
  m->dfsClean.Set = clean_set;
  m->dfsClean.FirstVisit = clean_first;
  m->dfsClean.BackVisit = do_nothing;
  m->dfsClean.LastVisit = do_nothing;
  m->stack.reserve(1024);
  return m;
}

Dag_DfsFunctions *Dag_ManagerGetDfsCleanFun(Dag_Manager *manager) { return &manager->dfsClean; }

Dag_Vertex *Dag_VertexLookupSons(Dag_Manager *m, int symbol, int64_t data,
                                 Dag_Vertex *const *sons, int numSons)
{
  if (m == nullptr || symbol < 0 || numSons < 0 || numSons > DAG_MAX_SONS) return nullptr;
  uint64_t h = hash_words(m, symbol, data, sons, numSons);
  size_t mask = m->numSlots - 1;
  size_t i = h & mask;
  for (; m->slots[i].vertex != nullptr; i = (i + 1) & mask) {
    if (m->slots[i].hash == h && same_contents(m->slots[i].vertex, symbol, data, sons, numSons))
      return m->slots[i].vertex;
  }
  Dag_Vertex *v = make_vertex(m, symbol, data, sons, numSons);
  m->slots[i] = {v, h};
  v->inTable = true;
  m->numEntries += 1;
  if (m->numEntries * 2 > m->numSlots) grow_table(m);
  return v;
}

Dag_Vertex *Dag_VertexLookup(Dag_Manager *m, int symbol, int64_t data, Dag_Vertex **outList,
                             int numSons)
{
  Dag_Vertex *sons[DAG_MAX_SONS] = {};
  if (!take_sons(m, symbol, outList, numSons, sons)) return nullptr;
  return Dag_VertexLookupSons(m, symbol, data, sons, numSons);
}

Dag_Vertex *Dag_VertexInsert(Dag_Manager *m, int symbol, int64_t data, Dag_Vertex **outList,
                             int numSons)
{
  Dag_Vertex *sons[DAG_MAX_SONS] = {};
  if (!take_sons(m, symbol, outList, numSons, sons)) return nullptr;
  return make_vertex(m, symbol, data, sons, numSons);
}

void Dag_VertexMark(Dag_Vertex *vertex) { Dag_VertexGetRef(vertex)->mark += 1; }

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
  dag_for_each_vertex(m, [&](Dag_Vertex *v) {
    if (v->gcHandle && v->mark == 0) garbage.push_back(v);
  });
  std::vector<Dag_Vertex *> work;
  for (Dag_Vertex *v : garbage) free_cascade(m, v, freeData, freeGen, work);
}

void Dag_ManagerFree(Dag_Manager *m, Dag_FreeDataFun freeData, Dag_FreeGenFun freeGen)
{
  if (m == nullptr) return;
  if (freeData != nullptr || freeGen != nullptr) {
    dag_for_each_vertex(m, [&](Dag_Vertex *v) {
      if (freeData != nullptr) freeData(v->data);
      if (freeGen != nullptr) freeGen(v->gRef);
    });
  }
  for (const Dag_Manager::Chunk &c : m->chunks) FREE(c.vertices);
  FREE(m->slots);
  delete m;
}

int Dag_ManagerGetCreated(const Dag_Manager *m) { return m->created; }
int Dag_ManagerGetFreed(const Dag_Manager *m) { return m->freed; }
long Dag_ManagerGetLive(const Dag_Manager *m) { return m->live; }
long Dag_ManagerGetTableEntries(const Dag_Manager *m) { return (long)m->numEntries; }
