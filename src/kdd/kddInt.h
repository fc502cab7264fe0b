// Private records and internal interface of the decision-diagram package:
// the manager, node and subtable layouts, the computed table, local caches
// and the recursive steps shared by the operators.
#ifndef QORVY_KDD_KDDINT_H
#define QORVY_KDD_KDDINT_H

#include "kdd/kdd.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

struct KddNode {
  uint32_t index;
  uint32_t ref;
  KddNode* next;
  union {
    KddNode* thenChild;
    node_ptr value;
  };
  KddNode* elseChild;
};
static_assert(sizeof(KddNode) == 4 * sizeof(void*), "a node is four machine words");

struct KddSubtable {
  KddNode** buckets;
  int shift;
  unsigned slots;
  unsigned keys;
  unsigned maxKeys;
  unsigned dead;
  unsigned next;
  int bindVar;
  int varType;
  int pairIndex;
  int varHandled;
  int varToBeGrouped;
};

struct KddCacheEntry {
  uintptr_t f;
  uintptr_t g;
  uintptr_t h;
  KddNode* data;
};

struct KddHook {
  KddHookFn f;
  KddHook* next;
};

struct KddHashItem {
  KddHashItem* next;
  intptr_t count;
  KddNode* value;
  KddNode* key[1];
};

struct KddHashTable {
  unsigned keysize;
  unsigned itemsize;
  KddHashItem** bucket;
  KddHashItem* nextFree;
  KddHashItem** memoryList;
  unsigned numBuckets;
  int shift;
  unsigned size;
  unsigned maxsize;
  KddManager* manager;
};

struct KddLocalCacheItem {
  KddNode* value;
  KddNode* key[1];
};

struct KddLocalCache {
  KddLocalCacheItem* item;
  unsigned itemsize;
  unsigned keysize;
  unsigned slots;
  int shift;
  double lookUps;
  double minHit;
  double hits;
  unsigned maxslots;
  unsigned inserts;  // since the last resize
  KddManager* manager;
  KddLocalCache* next;
};

struct KddGen {
  KddManager* manager;
  int type;
  int status;
  int* cube;
  int count;
  node_ptr value;
  int sp;
  KddNode** stack;
  KddNode* node;
  // The root had no reference when the walk began.
  int rootWasFree;
};

struct KddManager {
  KddNode sentinel;
  KddNode* one;
  KddNode* zero;
  KddNode* trueLeaf;
  KddNode* falseLeaf;
  TamrixEnv_ptr env;
  KddPrintNodeFn printNodeFn;
  KddSprintNodeFn sprintNodeFn;
  KddTypeErrorFn typeErrorFn;
  KddFatalErrorFn fatalErrorFn;
  KddNode* background;
  KddCacheEntry* cacheMemory;
  KddCacheEntry* cache;
  // One bit per entry, set when the entry is filed (in the same block as
  // the entries): a collection checks only filed entries, most of a large
  // table being empty.
  uint64_t* cacheFiled;
  unsigned cacheSlots;
  int cacheShift;
  // Integer counters: they change on every look-up.
  int64_t cacheMisses;
  int64_t cacheHits;
  // Set when an operation whose result depends on the variable order
  // (constrain, restrict) has filed an entry since the last flush.
  bool cacheHoldsOrderDependent;
  double minHit;
  int cacheSlack;
  unsigned maxCacheHard;
  int size;
  int sizeZ;
  int maxSize;
  int maxSizeZ;
  KddSubtable* subtables;
  KddSubtable* subtablesZ;
  KddSubtable constants;
  unsigned slots;
  unsigned keys;
  unsigned keysZ;
  unsigned dead;
  unsigned deadZ;
  unsigned maxLive;
  unsigned minDead;
  double gcFrac;
  int gcEnabled;
  unsigned looseUpTo;
  unsigned initSlots;
  KddNode** stack;
  double allocated;
  double reclaimed;
  int isolated;
  int* perm;
  int* permZ;
  int* invperm;
  int* invpermZ;
  KddNode** vars;
  int* map;
  KddNode** univ;
  int linearSize;
  uint64_t* interact;
  // Row of each index in the interaction matrix, -1 for an index that
  // shares the support of no root with another; interactRows rows.
  int* interactRow;
  int interactRows;
  uint64_t* linear;
  KddNode** nodeBlocks;
  KddNode* nextFree;
  char* reserve;
  KddNode** deathRow;
  int deathRowDepth;
  int nextDead;
  unsigned deadMask;
  int reordered;
  int reorderings;
  int siftMaxVar;
  int siftMaxSwap;
  double maxGrowth;
  double maxGrowthAlternate;
  int reorderingCycle;
  int autoDyn;
  int autoDynZ;
  int autoMethod;
  int autoMethodZ;
  int realign;
  int realignZ;
  unsigned nextReordering;
  // Set by the client: the trigger is then taken as given.
  bool nextReorderingSet;
  unsigned countDead;
  MtrGroupNode* tree;
  MtrGroupNode* zddTree;
  int groupcheck;
  int recomb;
  int symmviolation;
  int arcviolation;
  int populationSize;
  int numberXovers;
  KddLocalCache* localCaches;
  KddHook* preGCHook;
  KddHook* postGCHook;
  KddHook* preReorderingHook;
  KddHook* postReorderingHook;
  FILE* out;
  FILE* err;
  int errorCode;
  uint64_t memoryInUse;
  uint64_t memoryTarget;
  uint64_t maxMemory;
  int garbageCollections;
  int64_t gcTime;
  int64_t reorderingTime;
  int64_t totalCacheHits;
  int64_t totalCacheMisses;
  int64_t cacheCollisions;
  int64_t cacheInserts;
  int64_t cacheLastInserts;
  int64_t cacheDeletions;
  unsigned peakLiveNodes;
  // Node blocks are carved out of 2 MiB arenas (linked through their first
  // word) so that the nodes can sit on huge pages.
  char* arenas;
  char* arenaNext;
  char* arenaEnd;
  // Words read by the unused readers of infinities and epsilon.
  KddNode* plusinfinity;
  KddNode* minusinfinity;
  double epsilon;
};

// Hash primes of the whole package (32-bit unsigned arithmetic).
constexpr uint32_t KDD_P1 = 12582917u;
constexpr uint32_t KDD_P2 = 4256249u;
// Nodes per bucket beyond which a subtable is collected or doubled. Short
// chains: a lookup walks its chain through nodes at random addresses.
constexpr unsigned KDD_MAX_CHAIN = 2;
// Dead nodes per slot that make a collection worth it while memory is loose:
// less than a full table's worth, so that tables do not grow only to hold
// the dead and the live nodes stay close together. Distinct from the
// fractions of tight memory (1.0 and 0.2), which are told apart by value.
constexpr double KDD_GC_FRAC_HI = 1.2;
// Slots of the subtable of a variable made after the manager: small, and
// doubled at KDD_MAX_CHAIN nodes per slot like any other, so that a model
// with many variables little used does not pay a full table for each.
constexpr unsigned KDD_FRESH_SLOTS = 16;
inline unsigned kddFreshSlots(const KddManager* m) {
  return m->initSlots < KDD_FRESH_SLOTS ? m->initSlots : KDD_FRESH_SLOTS;
}
// Slots a subtable adds to the manager's total, from which the collection
// threshold and the computed table's size follow: at least initSlots, so
// that small tables do not make collections (which clear the computed
// table) more frequent than full ones would.
inline unsigned kddCountedSlots(const KddManager* m, unsigned slots) {
  return slots < m->initSlots ? m->initSlots : slots;
}
static_assert(KDD_GC_FRAC_HI != 1.0 && KDD_GC_FRAC_HI != 0.2, "loose-memory fraction taken for a tight one");
// Nodes per block (the block is one node record more, for its link word).
constexpr int KDD_MEM_CHUNK = 1022;
// Largest reference count: a node that reaches it stays alive for good.
constexpr uint32_t KDD_MAXREF = 0xffffffffu;
// Stored by an operator for "not a constant" results.
inline KddNode* kddNonConstant() { return reinterpret_cast<KddNode*>(uintptr_t(1)); }

// Three-operand tags of the computed table.
constexpr unsigned KDD_ADD_ITE_TAG = 0x02;
constexpr unsigned KDD_BDD_AND_ABSTRACT_TAG = 0x06;
constexpr unsigned KDD_BDD_ITE_TAG = 0x0e;
constexpr unsigned KDD_BDD_COMPOSE_RECUR_TAG = 0x2e;
constexpr unsigned KDD_ADD_COMPOSE_RECUR_TAG = 0x42;

// Bit 31 of the index marks a dead node (count 0 and counted in the dead
// counters), which tells it apart from a node just handed out with count 0:
// only a dead node is revived by a lookup. Dead nodes are reached only
// through unique-table chains and memo tables; code that reads the index of
// a node found there masks the mark.
constexpr uint32_t KDD_DEAD_MARK = 0x80000000u;
// Index of a node on the free list. Only such nodes (and those a collection
// has just unlinked) are put back on the free list, so a node a client
// forgot to reference is never handed out twice.
constexpr uint32_t KDD_FREE_INDEX = 0xfffffffeu;
inline uint32_t kddIndex(const KddNode* n) { return n->index & ~KDD_DEAD_MARK; }
inline bool kddIsDead(const KddNode* n) { return (n->index & KDD_DEAD_MARK) != 0; }
inline bool kddIsConstant(const KddNode* n) { return n->index == KDD_CONST_INDEX; }
inline KddNode* kddT(KddNode* n) { return n->thenChild; }
inline KddNode* kddE(KddNode* n) { return n->elseChild; }
inline uint32_t kddLo(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }
inline void kddSatInc(KddNode* n) {
  if (n->ref != KDD_MAXREF) ++n->ref;
}
inline void kddSatDec(KddNode* n) {
  if (n->ref != KDD_MAXREF && n->ref != 0) --n->ref;
}
// Level of a regular node; leaves are below every variable.
inline unsigned kddLevel(const KddManager* m, const KddNode* n) {
  return n->index == KDD_CONST_INDEX ? KDD_CONST_INDEX : static_cast<unsigned>(m->perm[n->index]);
}

// A BDD operand reaches only the TRUE leaf: another leaf (an ADD leaf such
// as Kdd_ReadFalse or Kdd_ReadZero handed to a BDD operator) has no level.
// Debug builds stop there with a report; release builds do not check.
[[noreturn]] void kddBddLeafMisuse(KddManager* m, const KddNode* leaf);
#ifndef NDEBUG
#define KDD_CHECK_BDD_NODE(m, n)                                                  \
  do {                                                                            \
    if (kddIsConstant(n) && (n) != (m)->trueLeaf) kddBddLeafMisuse((m), (n));      \
  } while (0)
#else
#define KDD_CHECK_BDD_NODE(m, n) ((void)0)
#endif

// Memory: thin wrappers over the system allocator that call the process
// out-of-memory hook on failure and return NULL when it returns.
typedef void (*KddOutOfMemFn)(unsigned long size);
extern KddOutOfMemFn kddMMoutOfMemory;
void* kddMMalloc(size_t size);
void* kddMMrealloc(void* p, size_t size);
void kddMMfree(void* p);
// Allocation with Kdd_OutOfMem installed as the hook for that one call.
void* kddMMallocRecoverable(size_t size);
// Large tables: 2 MiB aligned and advised onto huge pages when that large
// (fewer TLB misses on random access); released with kddMMfree.
void* kddMMallocLarge(size_t size, bool recoverable);
void* kddMMallocLargeZeroed(size_t size, bool recoverable);
// Test seam: when positive, counts allocations down and fails the one that
// reaches 0. Negative disables.
extern long kddAllocFailCountdown;
uint64_t kddGetSoftDataLimit();
int64_t kddCpuTime();

// Unique table and garbage collection.
KddNode* kddUniqueInter(KddManager* m, int index, KddNode* T, KddNode* E);
// Bucket of (T, E) in a subtable of the given shift.
inline unsigned kddUniqueHash(const void* T, const void* E, int shift) {
  return ((kddLo(T) * KDD_P1 + kddLo(E)) * KDD_P2) >> shift;
}
// Finds the insertion point of (T, E) in a sorted chain: the link to the
// first node not above (T, E).
inline KddNode** kddUniqueFindPlace(KddNode** previousP, KddNode* T, KddNode* E) {
  KddNode* looking = *previousP;
  uintptr_t t = reinterpret_cast<uintptr_t>(T), e = reinterpret_cast<uintptr_t>(E);
  while (t < reinterpret_cast<uintptr_t>(looking->thenChild)) {
    previousP = &looking->next;
    looking = *previousP;
  }
  while (t == reinterpret_cast<uintptr_t>(looking->thenChild) && e < reinterpret_cast<uintptr_t>(looking->elseChild)) {
    previousP = &looking->next;
    looking = *previousP;
  }
  return previousP;
}
// Insertion point of (T, E) at the level of an existing variable index.
inline KddNode** kddUniquePlace(KddManager* m, int index, KddNode* T, KddNode* E) {
  KddSubtable* sub = &m->subtables[m->perm[index]];
  return kddUniqueFindPlace(&sub->buckets[kddUniqueHash(T, E, sub->shift)], T, E);
}
// kddUniqueInter's slow path: makes (index, T, E), known to be absent, at
// the insertion point found for it (looked up again when a collection or a
// resize changes the table first).
KddNode* kddUniqueAdd(KddManager* m, int index, KddNode* T, KddNode* E, KddNode** previousP);
// Fills a fresh node as (index, T, E) with the given count, links it at an
// insertion point and takes its references to the children (the callers
// keep their own key counts).
inline void kddNodeLink(KddNode* node, int index, uint32_t ref, KddNode* T, KddNode* E, KddNode** previousP) {
  node->index = static_cast<uint32_t>(index);
  node->ref = ref;
  node->thenChild = T;
  node->elseChild = E;
  node->next = *previousP;
  *previousP = node;
  kddSatInc(T);
  kddSatInc(Kdd_Regular(E));
}
// Fills a node just taken from the free list as (index, T, E) and links it
// at the insertion point of its subtable.
inline void kddUniqueLink(KddManager* m, KddSubtable* sub, KddNode* node, int index, KddNode* T, KddNode* E,
                          KddNode** previousP) {
  m->keys++;
  sub->keys++;
  kddNodeLink(node, index, 0, T, E, previousP);
}
// Fewest live nodes per variable before an automatic reordering starts,
// unless the client set the trigger: a sifting pass swaps every variable
// through every level, so over many variables diagrams this small pay more
// for the pass than it can save.
constexpr unsigned KDD_REORDER_NODES_PER_VAR = 32;
inline unsigned kddReorderThreshold(const KddManager* m) {
  if (m->nextReorderingSet) return m->nextReordering;
  uint64_t floor = static_cast<uint64_t>(KDD_REORDER_NODES_PER_VAR) * static_cast<uint64_t>(m->size);
  if (floor > 0xffffffffu) floor = 0xffffffffu;
  return m->nextReordering > floor ? m->nextReordering : static_cast<unsigned>(floor);
}
inline bool kddReorderDue(const KddManager* m) {
  return m->autoDyn && m->keys - (m->dead & m->countDead) >= kddReorderThreshold(m);
}
// kddUniqueAdd's common case inline: no reordering due, room in the
// subtable and a free node at hand, so nothing can collect. NULL when the
// slow path is needed (nothing is changed then).
inline KddNode* kddUniqueAddQuick(KddManager* m, int index, KddNode* T, KddNode* E, KddNode** previousP) {
  KddSubtable* sub = &m->subtables[m->perm[index]];
  KddNode* node = m->nextFree;
  if (node == nullptr || sub->keys > sub->maxKeys || kddReorderDue(m)) return nullptr;
  m->nextFree = node->next;
  m->allocated++;
  kddUniqueLink(m, sub, node, index, T, E, previousP);
  return node;
}
KddNode* kddUniqueInterZdd(KddManager* m, int index, KddNode* T, KddNode* E);
KddNode* kddUniqueConst(KddManager* m, node_ptr value);
KddNode* kddAllocNode(KddManager* m);
int kddGarbageCollect(KddManager* m, int clearCache);
void kddRehash(KddManager* m, int level);
void kddSlowTableGrowth(KddManager* m);
void kddUpdateLimits(KddManager* m);
int kddInitSubtable(KddManager* m, KddSubtable* sub, bool zdd, unsigned slots);
int kddResizeTable(KddManager* m, int index);
int kddResizeTableZdd(KddManager* m, int index);
int kddInsertSubtables(KddManager* m, int n, int level);
int kddZddInitUniv(KddManager* m);
void kddZddFreeUniv(KddManager* m);
int kddRunHooks(KddManager* m, KddHook* list, const char* text, void* arg);

// References and the death row.
void kddReclaim(KddManager* m, KddNode* n);
void kddReclaimZdd(KddManager* m, KddNode* n);
void kddClearDeathRow(KddManager* m);
void kddShrinkDeathRow(KddManager* m);
int kddIsInDeathRow(KddManager* m, KddNode* f);
int kddTimesInDeathRow(KddManager* m, KddNode* f);

// Computed table.
int kddInitCache(KddManager* m, unsigned cacheSize, unsigned maxCacheSize);
KddNode* kddCacheLookup(KddManager* m, uintptr_t op, KddNode* f, KddNode* g, KddNode* h);
KddNode* kddCacheLookup2(KddManager* m, const void* op, KddNode* f, KddNode* g);
KddNode* kddCacheLookup1(KddManager* m, const void* op, KddNode* f);
KddNode* kddCacheLookupZdd(KddManager* m, uintptr_t op, KddNode* f, KddNode* g, KddNode* h);
KddNode* kddCacheLookup2Zdd(KddManager* m, const void* op, KddNode* f, KddNode* g);
KddNode* kddCacheLookup1Zdd(KddManager* m, const void* op, KddNode* f);
KddNode* kddConstantLookup(KddManager* m, uintptr_t op, KddNode* f, KddNode* g, KddNode* h);
void kddCacheInsert(KddManager* m, uintptr_t op, KddNode* f, KddNode* g, KddNode* h, KddNode* data);
void kddCacheInsert2(KddManager* m, const void* op, KddNode* f, KddNode* g, KddNode* data);
void kddCacheInsert1(KddManager* m, const void* op, KddNode* f, KddNode* data);
void kddCacheResize(KddManager* m);
// Brings the entry a two-operand lookup of (f, g) will read into the cache.
// The 32-bit key hash of a two-operand entry; its slot is the hash shifted
// by the table's current shift, so one hash serves a lookup and the
// insertion after the recursion even when the table grew in between.
inline uint32_t kddCacheHash2(const void* op, KddNode* f, KddNode* g) {
  return ((kddLo(f) + kddLo(op)) * KDD_P1 + kddLo(g)) * KDD_P2;
}
inline KddCacheEntry* kddCacheSlot2(KddManager* m, const void* op, KddNode* f, KddNode* g) {
  return &m->cache[kddCacheHash2(op, f, g) >> m->cacheShift];
}
inline void kddCachePrefetch2(KddManager* m, const void* op, KddNode* f, KddNode* g) {
  __builtin_prefetch(kddCacheSlot2(m, op, f, g));
}
// Inline forms of the two-operand lookup and insertion for the hottest
// recursions: the same entries, revival and statistics as the functions.
// Counts a hit and grows the table when its hit rate asks for it. Only a
// hit raises the rate, so testing there alone grows the table when testing
// at every look-up would, and misses (most look-ups) only count.
inline void kddCacheCountHit(KddManager* m) {
  m->cacheHits++;
  if (m->cacheSlack >= 0 && static_cast<double>(m->cacheHits) > static_cast<double>(m->cacheMisses) * m->minHit)
    kddCacheResize(m);
}
inline void kddCacheMissed(KddManager* m) { m->cacheMisses++; }
inline KddNode* kddCacheLookup2Hashed(KddManager* m, uint32_t hash, const void* op, KddNode* f, KddNode* g) {
  KddCacheEntry* e = &m->cache[hash >> m->cacheShift];
  KddNode* data = e->data;
  if (data != nullptr && e->f == reinterpret_cast<uintptr_t>(f) && e->g == reinterpret_cast<uintptr_t>(g) &&
      e->h == reinterpret_cast<uintptr_t>(op)) {
    if (data != kddNonConstant() && Kdd_Regular(data)->ref == 0) kddReclaim(m, Kdd_Regular(data));
    kddCacheCountHit(m);
    return data;
  }
  kddCacheMissed(m);
  return nullptr;
}
inline unsigned kddCacheFiledWords(unsigned slots) { return (slots + 63) / 64; }
inline void kddCacheMarkFiled(KddManager* m, unsigned slot) {
  m->cacheFiled[slot >> 6] |= uint64_t{1} << (slot & 63);
}
// Files (f, g, h) -> data in a slot, counting the entry it replaces.
inline void kddCacheFile(KddManager* m, unsigned slot, uintptr_t f, uintptr_t g, uintptr_t h, KddNode* data) {
  KddCacheEntry* e = &m->cache[slot];
  if (e->data != nullptr)
    m->cacheCollisions++;
  else
    kddCacheMarkFiled(m, slot);
  m->cacheInserts++;
  e->f = f;
  e->g = g;
  e->h = h;
  e->data = data;
}
inline void kddCacheInsert2Hashed(KddManager* m, uint32_t hash, const void* op, KddNode* f, KddNode* g,
                                  KddNode* data) {
  kddCacheFile(m, hash >> m->cacheShift, reinterpret_cast<uintptr_t>(f), reinterpret_cast<uintptr_t>(g),
               reinterpret_cast<uintptr_t>(op), data);
}
inline KddNode* kddCacheLookup2Fast(KddManager* m, const void* op, KddNode* f, KddNode* g) {
  return kddCacheLookup2Hashed(m, kddCacheHash2(op, f, g), op, f, g);
}
inline void kddCacheInsert2Fast(KddManager* m, const void* op, KddNode* f, KddNode* g, KddNode* data) {
  kddCacheInsert2Hashed(m, kddCacheHash2(op, f, g), op, f, g, data);
}
// Three-operand forms (operation tag op).
inline unsigned kddCacheIndex3(KddManager* m, uintptr_t uf, uintptr_t ug, uintptr_t uh) {
  return ((((uint32_t)uf + (uint32_t)uh) * KDD_P1 + (uint32_t)ug) * KDD_P2) >> m->cacheShift;
}
inline KddCacheEntry* kddCacheSlot3(KddManager* m, uintptr_t uf, uintptr_t ug, uintptr_t uh) {
  return &m->cache[kddCacheIndex3(m, uf, ug, uh)];
}
inline KddNode* kddCacheLookupFast(KddManager* m, uintptr_t op, KddNode* f, KddNode* g, KddNode* h) {
  uintptr_t uf = reinterpret_cast<uintptr_t>(f) | (op & 0xe);
  uintptr_t ug = reinterpret_cast<uintptr_t>(g) | (op >> 4);
  uintptr_t uh = reinterpret_cast<uintptr_t>(h);
  KddCacheEntry* e = kddCacheSlot3(m, uf, ug, uh);
  KddNode* data = e->data;
  if (data != nullptr && e->f == uf && e->g == ug && e->h == uh) {
    if (data != kddNonConstant() && Kdd_Regular(data)->ref == 0) kddReclaim(m, Kdd_Regular(data));
    kddCacheCountHit(m);
    return data;
  }
  kddCacheMissed(m);
  return nullptr;
}
inline void kddCacheInsertFast(KddManager* m, uintptr_t op, KddNode* f, KddNode* g, KddNode* h, KddNode* data) {
  uintptr_t uf = reinterpret_cast<uintptr_t>(f) | (op & 0xe);
  uintptr_t ug = reinterpret_cast<uintptr_t>(g) | (op >> 4);
  uintptr_t uh = reinterpret_cast<uintptr_t>(h);
  kddCacheFile(m, kddCacheIndex3(m, uf, ug, uh), uf, ug, uh, data);
}
void kddCacheFlush(KddManager* m);
int kddCacheProfile(KddManager* m, FILE* fp);
int kddComputeFloorLog2(unsigned value);

// Local hash tables and local caches.
KddHashTable* kddHashTableInit(KddManager* m, unsigned keySize, unsigned initSize);
void kddHashTableQuit(KddHashTable* hash);
int kddHashTableInsert(KddHashTable* hash, KddNode** key, KddNode* value, intptr_t count);
KddNode* kddHashTableLookup(KddHashTable* hash, KddNode** key);
int kddHashTableInsert1(KddHashTable* hash, KddNode* f, KddNode* value, intptr_t count);
KddNode* kddHashTableLookup1(KddHashTable* hash, KddNode* f);
int kddHashTableInsert2(KddHashTable* hash, KddNode* f, KddNode* g, KddNode* value, intptr_t count);
KddNode* kddHashTableLookup2(KddHashTable* hash, KddNode* f, KddNode* g);
int kddHashTableInsert3(KddHashTable* hash, KddNode* f, KddNode* g, KddNode* h, KddNode* value, intptr_t count);
KddNode* kddHashTableLookup3(KddHashTable* hash, KddNode* f, KddNode* g, KddNode* h);
KddLocalCache* kddLocalCacheInit(KddManager* m, unsigned keySize, unsigned cacheSize, unsigned maxCacheSize);
void kddLocalCacheQuit(KddLocalCache* cache);
void kddLocalCacheInsert(KddLocalCache* cache, KddNode** key, KddNode* value);
KddNode* kddLocalCacheLookup(KddLocalCache* cache, KddNode** key);
void kddLocalCacheClearDead(KddManager* m);
void kddLocalCacheClearAll(KddManager* m);

// Recursive steps of the BDD operators (no retry; NULL on failure).
KddNode* kddBddIteRecur(KddManager* m, KddNode* f, KddNode* g, KddNode* h);
KddNode* kddBddAndRecur(KddManager* m, KddNode* f, KddNode* g);
KddNode* kddBddXorRecur(KddManager* m, KddNode* f, KddNode* g);
KddNode* kddBddAndAbstractRecur(KddManager* m, KddNode* f, KddNode* g, KddNode* cube);
KddNode* kddBddExistAbstractRecur(KddManager* m, KddNode* f, KddNode* cube);
KddNode* kddBddBooleanDiffRecur(KddManager* m, KddNode* f, KddNode* var);

// Walk helpers.
KddNode** kddNodeArray(KddNode* f, int* n);

// Dynamic reordering (internal interface shared by the methods).
// One step of a reordering method, kept in lists (newest first) so that the
// method can return to its best position. Records come from the node free
// list and go back there with kddFreeMoves.
struct KddMove {
  uint32_t x;
  uint32_t y;
  uint32_t flags;
  int32_t size;
  KddMove* next;
};
static_assert(sizeof(KddMove) <= sizeof(KddNode), "a move fits in a node record");
// Swaps made since the start of the current reordering.
extern int ddTotalNumberSwapping;
// Search result meaning "out of memory" (distinct from an empty list).
extern KddMove* const KDD_MOVE_OUT_OF_MEM;
KddNode* kddDynamicAllocNode(KddManager* m);
void kddFreeNodeRecord(KddManager* m, KddNode* n);
// Makes sure `count` records can be taken without failing (1), or 0 when
// the memory is not there. Valid while only reordering code uses the free
// list; kddForgetFreeCount ends that period.
int kddReserveRecords(KddManager* m, unsigned count);
void kddForgetFreeCount();
// A move on top of `next`, or NULL when no record can be had.
KddMove* kddNewMove(KddManager* m, unsigned x, unsigned y, unsigned flags, int size, KddMove* next);
void kddFreeMoves(KddManager* m, KddMove* moves);
// Undoes one move of a list; 0 when it fails (out of memory).
typedef int (*KddUndoMove)(KddManager* m, const KddMove* move);
// The newest move whose size is the least of the list and of `size` (the
// size before the first move); NULL when no move reaches it, so that going
// back undoes every move.
KddMove* kddBestMove(int size, KddMove* moves);
// Undoes the moves, newest first, down to `stop` (which stays); 0 when an
// undo fails.
int kddUndoMoves(KddManager* m, KddMove* moves, const KddMove* stop, KddUndoMove undo);
// Goes back over the list to its best position (kddBestMove).
int kddMovesBackward(KddManager* m, int size, KddMove* moves, KddUndoMove undo);
// Moves the group ending at level x below the group starting at y = x+1 by
// adjacent swaps and relinks both (groups are the `next` rings of the
// subtables). Records one move (the last swap, with the size after it) on
// *moves unless moves is NULL. The size after the move, 0 on failure.
int kddGroupMove(KddManager* m, int x, int y, KddMove** moves);
// The n variable indices by decreasing key count of their levels
// (tables[perm[i]]), ties in index order: the order in which sifting
// methods take the variables. False (KDD_MEMORY_OUT) when out of memory.
bool kddSiftingOrder(KddManager* m, const KddSubtable* tables, const int* perm, int n, std::vector<int>* order);
int kddNextHigh(KddManager* m, int x);
int kddNextLow(KddManager* m, int x);
// Exchanges levels x and y = x+1 of a collected table with the matrix built;
// the size after the swap, or 0 (both levels unchanged) when out of memory.
int kddSwapInPlace(KddManager* m, int x, int y);
// Pieces of the swap that the linear transform shares. The cofactors of a
// node f of the upper level with respect to its variable and then the
// variable yindex of the level below (f11: both then), the complement of
// f's else edge pushed into f01 and f00.
struct KddCofactors {
  KddNode* f11;
  KddNode* f10;
  KddNode* f01;
  KddNode* f00;
};
KddCofactors kddCofactorsWith(KddNode* f, int yindex);
// Finds (index, T, E) in the level's sorted chains or makes it there with
// reference count 1 (counted in *keys); a found node gets one more
// reference. The records must be reserved.
KddNode* kddLevelFindOrMake(KddManager* m, KddSubtable* sub, int index, KddNode* T, KddNode* E, unsigned* keys);
// Puts f into its place in the level's sorted chains.
void kddLevelInsert(KddSubtable* sub, KddNode* f);
// Frees the level's nodes without references, releasing their children;
// the number freed.
unsigned kddLevelFreeDead(KddManager* m, KddSubtable* sub);
size_t kddInteractWords(int n);
int kddInitInteract(KddManager* m);
void kddFreeInteract(KddManager* m);
void kddSetInteract(KddManager* m, int x, int y);
int kddTestInteract(KddManager* m, int x, int y);
void bddFixTree(KddManager* m, MtrGroupNode* node);
int ddShuffle(KddManager* m, int* permutation);
int ddCheckPermuation(KddManager* m, MtrGroupNode* node, int* newLevel);
int ddUpdateMtrTree(KddManager* m, MtrGroupNode* node, int* newLevel);
int kddBddAlignToZdd(KddManager* m);
int kddZddAlignToBdd(KddManager* m);
int kddTreeSifting(KddManager* m, int method);
// Undoes moves (newest first) until the list's best size, `size` included.
int kddSiftingBackward(KddManager* m, int size, KddMove* moves);
int kddSifting(KddManager* m, int lower, int upper);
// Sifts the one variable at level x within [lower, upper].
int kddSiftingVariable(KddManager* m, int x, int lower, int upper);
int kddSwapping(KddManager* m, int lower, int upper, int method);
// Bound variables keep their levels: the range [lower, upper] shrinks to the
// levels around [top, bottom] that no bound level separates from it.
void kddNarrowToBound(KddManager* m, int top, int bottom, int* lower, int* upper);
bool kddRangeHasBound(KddManager* m, int top, int bottom);
int kddSymmSifting(KddManager* m, int lower, int upper);
int kddSymmSiftingConv(KddManager* m, int lower, int upper);
int kddSymmCheck(KddManager* m, int x, int y);
int kddWindowReorder(KddManager* m, int lower, int upper, int method);
int kddAnnealing(KddManager* m, int lower, int upper);
int kddGa(KddManager* m, int lower, int upper);
int kddExact(KddManager* m, int lower, int upper);
int kddLinearAndSifting(KddManager* m, int lower, int upper);
int kddLinearInPlace(KddManager* m, int x, int y);
int kddInitLinear(KddManager* m);
int kddResizeLinear(KddManager* m);
void kddUpdateInteractionMatrix(KddManager* m, int xindex, int yindex);
int ddJumpingAux(KddManager* m, int x, int xLow, int xHigh, double temp);
// Moves order[i] to level lower + i for i = 0..n-1 by upward swaps.
int kddRestoreOrder(KddManager* m, const int* order, int n, int lower);
// ZDD order: swap of ZDD levels x and x+1 (the new ZDD node count, 0 when
// out of memory), sifting, random swapping and the tree walk.
int kddZddSwapInPlace(KddManager* m, int x, int y);
int kddZddNextHigh(KddManager* m, int x);
int kddZddNextLow(KddManager* m, int x);
int kddZddSifting(KddManager* m, int lower, int upper);
int kddZddSwapping(KddManager* m, int lower, int upper, int method);
// Symmetric sifting (and its converging form): 1 + the number of levels of
// [lower, upper] left in groups of more than one level, 0 on failure.
int kddZddSymmSifting(KddManager* m, int lower, int upper);
int kddZddSymmSiftingConv(KddManager* m, int lower, int upper);
// 1 when the adjacent ZDD levels x and y are symmetric, else 0.
int kddZddSymmCheck(KddManager* m, int x, int y);
// Linear sifting over the transformation of adjacent levels (the variable
// at x becomes its exclusive or with the one at y = x + 1; the new ZDD node
// count, 0 when out of memory). Like the BDD form it changes what the ZDD
// variables mean.
int kddZddLinearSifting(KddManager* m, int lower, int upper);
int kddZddLinearInPlace(KddManager* m, int x, int y);
int kddZddTreeSifting(KddManager* m, int method);
void zddFixTree(KddManager* m, MtrGroupNode* node);

#endif
