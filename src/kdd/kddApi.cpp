// The manager's control surface: parameter readers and validated setters,
// statistics, automatic-reordering switches, hook lists with the standard
// reordering reporters, and the Kdd_PrintInfo report.
#include "kdd/kddInt.h"

#include <cmath>
#include <string_view>

unsigned Kdd_ReadMaxCacheHard(KddManager* m) { return m->maxCacheHard; }
// Zero asks for the default, which is derived from the soft data limit.
void Kdd_SetMaxCacheHard(KddManager* m, unsigned mc) {
  if (mc == 0) mc = static_cast<unsigned>(kddGetSoftDataLimit() / 96);
  m->maxCacheHard = mc;
}

// Inverse of Kdd_SetMinHit, which stores the ratio of hits to misses. Setting 30 stores 30/70,
// about 0.4286; reading computes 100 * 0.4286 / 1.4286 and adds 0.5 before truncating, which gives
// 30 again.
unsigned Kdd_ReadMinHit(KddManager* m) { return static_cast<unsigned>(0.5 + 100 * m->minHit / (1 + m->minHit)); }

// A percentage of 100 or more has no ratio hits/misses.
int Kdd_SetMinHit(KddManager* m, unsigned hr) {
  if (hr >= 100) return 0;
  m->minHit = static_cast<double>(hr) / (100 - static_cast<double>(hr));
  return 1;
}

unsigned Kdd_ReadLooseUpTo(KddManager* m) { return m->looseUpTo; }
// As with the cache limit, zero selects a default based on the soft data limit.
void Kdd_SetLooseUpTo(KddManager* m, unsigned lut) {
  if (lut == 0) lut = static_cast<unsigned>(kddGetSoftDataLimit() / 160);
  m->looseUpTo = lut;
}

int Kdd_GarbageCollectionEnabled(KddManager* m) { return m->gcEnabled; }
void Kdd_EnableGarbageCollection(KddManager* m) { m->gcEnabled = 1; }
void Kdd_DisableGarbageCollection(KddManager* m) { m->gcEnabled = 0; }
// countDead is stored inverted: 0 means that dead nodes are counted, all bits set means that they
// are not.
int Kdd_DeadAreCounted(KddManager* m) { return m->countDead == 0 ? 1 : 0; }
void Kdd_TurnOnCountDead(KddManager* m) { m->countDead = 0; }
void Kdd_TurnOffCountDead(KddManager* m) { m->countDead = ~0u; }

int Kdd_ReadSiftMaxVar(KddManager* m) { return m->siftMaxVar; }
// Like the integer setters below, this returns 0 and leaves the old value in place when the
// argument is out of range.
int Kdd_SetSiftMaxVar(KddManager* m, int smv) {
  if (smv < 0) return 0;
  m->siftMaxVar = smv;
  return 1;
}
int Kdd_ReadSiftMaxSwap(KddManager* m) { return m->siftMaxSwap; }
int Kdd_SetSiftMaxSwap(KddManager* m, int sms) {
  if (sms < 0) return 0;
  m->siftMaxSwap = sms;
  return 1;
}
// Growth factors below 1 would forbid every sifting step; NaN compares false.
double Kdd_ReadMaxGrowth(KddManager* m) { return m->maxGrowth; }
int Kdd_SetMaxGrowth(KddManager* m, double mg) {
  if (!(mg >= 1.0) || std::isinf(mg)) return 0;
  m->maxGrowth = mg;
  return 1;
}
double Kdd_ReadMaxGrowthAlternate(KddManager* m) { return m->maxGrowthAlternate; }
int Kdd_SetMaxGrowthAlternate(KddManager* m, double mg) {
  if (!(mg >= 1.0) || std::isinf(mg)) return 0;
  m->maxGrowthAlternate = mg;
  return 1;
}
int Kdd_ReadReorderingCycle(KddManager* m) { return m->reorderingCycle; }
int Kdd_SetReorderingCycle(KddManager* m, int cycle) {
  if (cycle < 0) return 0;
  m->reorderingCycle = cycle;
  return 1;
}

// Method 0 is valid in the enabling calls below and means that the current default method is kept.
static bool kdd_valid_method(int method) { return method >= 0 && method <= 21; }

// The method pointer is optional; the return value is the on/off state alone.
int Kdd_ReorderingStatus(KddManager* m, int* method) {
  if (method != nullptr) *method = m->autoMethod;
  return m->autoDyn;
}
int Kdd_AutodynEnable(KddManager* m, int method) {
  if (!kdd_valid_method(method)) return 0;
  m->autoDyn = 1;
  if (method != 0) m->autoMethod = method;
  // Reordering rewrites nodes in place; a long death row would hold many
  // of them alive for nothing.
  kddClearDeathRow(m);
  // The row was emptied first, so shrinking it to one slot loses no node it still held. If the
  // reallocation fails, the old block stays in use, which is harmless because depth and mask below
  // confine it to slot 0.
  KddNode** row = static_cast<KddNode**>(kddMMrealloc(m->deathRow, sizeof(KddNode*)));
  if (row != nullptr) m->deathRow = row;
  m->deathRowDepth = 1;
  m->deadMask = 0;
  m->nextDead = 0;
  m->deathRow[0] = nullptr;
  return 1;
}
void Kdd_AutodynDisable(KddManager* m) { m->autoDyn = 0; }
int Kdd_ReorderingStatusZdd(KddManager* m, int* method) {
  if (method != nullptr) *method = m->autoMethodZ;
  return m->autoDynZ;
}
// Unlike the BDD switch, this one leaves the death row alone.
int Kdd_AutodynEnableZdd(KddManager* m, int method) {
  if (!kdd_valid_method(method)) return 0;
  m->autoDynZ = 1;
  if (method != 0) m->autoMethodZ = method;
  return 1;
}
void Kdd_AutodynDisableZdd(KddManager* m) { m->autoDynZ = 0; }
// realign makes ZDDs follow the BDD order, and realignZ makes BDDs follow the ZDD order. The
// function names give the kind that is realigned, so the Z flag belongs to the bdd functions.
int Kdd_zddRealignmentEnabled(KddManager* m) { return m->realign; }
void Kdd_zddRealignEnable(KddManager* m) { m->realign = 1; }
void Kdd_zddRealignDisable(KddManager* m) { m->realign = 0; }
int Kdd_bddRealignmentEnabled(KddManager* m) { return m->realignZ; }
void Kdd_bddRealignEnable(KddManager* m) { m->realignZ = 1; }
void Kdd_bddRealignDisable(KddManager* m) { m->realignZ = 0; }

int Kdd_ReadGroupcheck(KddManager* m) { return m->groupcheck; }
// Criteria are numbered 0 (no check) to 9.
int Kdd_SetGroupcheck(KddManager* m, int gc) {
  if (gc < 0 || gc > 9) return 0;
  m->groupcheck = gc;
  return 1;
}
int Kdd_ReadRecomb(KddManager* m) { return m->recomb; }
int Kdd_SetRecomb(KddManager* m, int recomb) {
  if (recomb < 0) return 0;
  m->recomb = recomb;
  return 1;
}
int Kdd_ReadSymmviolation(KddManager* m) { return m->symmviolation; }
int Kdd_SetSymmviolation(KddManager* m, int symmviolation) {
  if (symmviolation < 0) return 0;
  m->symmviolation = symmviolation;
  return 1;
}
int Kdd_ReadArcviolation(KddManager* m) { return m->arcviolation; }
int Kdd_SetArcviolation(KddManager* m, int arcviolation) {
  if (arcviolation < 0) return 0;
  m->arcviolation = arcviolation;
  return 1;
}
int Kdd_ReadPopulationSize(KddManager* m) { return m->populationSize; }
int Kdd_SetPopulationSize(KddManager* m, int populationSize) {
  if (populationSize < 0) return 0;
  m->populationSize = populationSize;
  return 1;
}
int Kdd_ReadNumberXovers(KddManager* m) { return m->numberXovers; }
int Kdd_SetNumberXovers(KddManager* m, int numberXovers) {
  if (numberXovers < 0) return 0;
  m->numberXovers = numberXovers;
  return 1;
}
unsigned Kdd_ReadNextReordering(KddManager* m) { return m->nextReordering; }
// Also records that the threshold was set by a caller, so that this value can be told from one the
// manager chose.
void Kdd_SetNextReordering(KddManager* m, unsigned next) {
  m->nextReordering = next;
  m->nextReorderingSet = true;
}
unsigned Kdd_ReadMaxLive(KddManager* m) { return m->maxLive; }
void Kdd_SetMaxLive(KddManager* m, unsigned maxLive) { m->maxLive = maxLive; }
uint64_t Kdd_ReadMaxMemory(KddManager* m) { return m->maxMemory; }
void Kdd_SetMaxMemory(KddManager* m, uint64_t maxMemory) { m->maxMemory = maxMemory; }
FILE* Kdd_ReadStdout(KddManager* m) { return m->out; }
// Null is refused because the reordering reporters write to this stream without a test. The former
// stream is neither closed nor returned, so it stays the caller's business.
int Kdd_SetStdout(KddManager* m, FILE* fp) {
  if (fp == nullptr) return 0;
  m->out = fp;
  return 1;
}
FILE* Kdd_ReadStderr(KddManager* m) { return m->err; }
int Kdd_SetStderr(KddManager* m, FILE* fp) {
  if (fp == nullptr) return 0;
  m->err = fp;
  return 1;
}
double Kdd_ReadEpsilon(KddManager* m) { return m->epsilon; }
void Kdd_SetEpsilon(KddManager* m, double ep) { m->epsilon = ep; }

int Kdd_ReadSize(KddManager* m) { return m->size; }
int Kdd_ReadZddSize(KddManager* m) { return m->sizeZ; }
unsigned Kdd_ReadSlots(KddManager* m) { return m->slots; }
unsigned Kdd_ReadKeys(KddManager* m) { return m->keys; }
unsigned Kdd_ReadDead(KddManager* m) { return m->dead; }
unsigned Kdd_ReadMinDead(KddManager* m) { return m->minDead; }

// Counts non-empty buckets, and the end marker of a chain differs by table: BDD and ADD subtables
// end in the sentinel node, ZDD subtables and the constants table in null. Every bucket is
// visited, so the cost grows with the table size.
double Kdd_ReadUsedSlots(KddManager* m) {
  double used = 0;
  for (int i = 0; i < m->size; i++) {
    KddSubtable* s = &m->subtables[i];
    for (unsigned j = 0; j < s->slots; j++)
      if (s->buckets[j] != &m->sentinel) used++;
  }
  for (int i = 0; i < m->sizeZ; i++) {
    KddSubtable* s = &m->subtablesZ[i];
    for (unsigned j = 0; j < s->slots; j++)
      if (s->buckets[j] != nullptr) used++;
  }
  for (unsigned j = 0; j < m->constants.slots; j++)
    if (m->constants.buckets[j] != nullptr) used++;
  return used / m->slots;
}

// With keys spread at random over the slots, a slot stays empty with probability about exp(-keys /
// slots). A subtable with 256 slots and 256 keys is expected to have 256 * 0.368, about 94, empty
// ones. Comparing this with Kdd_ReadUsedSlots shows how evenly the hash spreads.
double Kdd_ExpectedUsedSlots(KddManager* m) {
  double empty = 0;
  auto add = [&](const KddSubtable* s) {
    double slots = s->slots;
    // Slots a small table is counted for but lacks are empty.
    empty += slots * std::exp(-static_cast<double>(s->keys) / slots) + (kddCountedSlots(m, s->slots) - s->slots);
  };
  for (int i = 0; i < m->size; i++) add(&m->subtables[i]);
  for (int i = 0; i < m->sizeZ; i++) add(&m->subtablesZ[i]);
  add(&m->constants);
  return 1.0 - empty / m->slots;
}

unsigned Kdd_ReadCacheSlots(KddManager* m) { return m->cacheSlots; }
// A stored hash of 0 marks an unused cache entry.
double Kdd_ReadCacheUsedSlots(KddManager* m) {
  double used = 0;
  for (unsigned i = 0; i < m->cacheSlots; i++)
    if (m->cache[i].h != 0) used++;
  return used / m->cacheSlots;
}
// The current counters and the accumulated totals are separate, so both have to be added.
double Kdd_ReadCacheLookUps(KddManager* m) {
  return static_cast<double>(m->cacheHits + m->cacheMisses + m->totalCacheHits + m->totalCacheMisses);
}
double Kdd_ReadCacheHits(KddManager* m) { return static_cast<double>(m->cacheHits + m->totalCacheHits); }
// Doubling is done in 64 bits, so that a large slot count does not overflow before the slack is
// added.
unsigned Kdd_ReadMaxCache(KddManager* m) {
  return static_cast<unsigned>(2 * static_cast<int64_t>(m->cacheSlots) + m->cacheSlack);
}

// Counts nodes in use apart from the manager's own. The death row is emptied first, since nodes
// waiting there still count as live. A variable node or FALSE with a single reference is held by
// the manager alone and is subtracted: 100 keys, 20 dead, 3 such variables and such a FALSE give
// 76.
long Kdd_ReadNodeCount(KddManager* m) {
  kddClearDeathRow(m);
  long count = static_cast<long>(m->keys) - static_cast<long>(m->dead);
  for (int i = 0; i < m->size; i++)
    if (m->vars[i] != nullptr && m->vars[i]->ref == 1) count--;
  if (m->falseLeaf->ref == 1) count--;
  return count;
}
long Kdd_zddReadNodeCount(KddManager* m) { return static_cast<long>(m->keysZ) - static_cast<long>(m->deadZ) + 2; }
// Measures node storage, not nodes in use: the blocks are linked through their first word, and
// each adds a full KDD_MEM_CHUNK whether or not its nodes are taken.
long Kdd_ReadPeakNodeCount(KddManager* m) {
  long count = 0;
  for (KddNode** b = m->nodeBlocks; b != nullptr; b = reinterpret_cast<KddNode**>(b[0])) count += KDD_MEM_CHUNK;
  return count;
}
// Reading also updates the stored peak, so the result is never below the present live count.
int Kdd_ReadPeakLiveNodeCount(KddManager* m) {
  unsigned live = m->keys - m->dead;
  if (live > m->peakLiveNodes) m->peakLiveNodes = live;
  return static_cast<int>(m->peakLiveNodes);
}
uint64_t Kdd_ReadMemoryInUse(KddManager* m) { return m->memoryInUse; }
int Kdd_ReadReorderings(KddManager* m) { return m->reorderings; }
long Kdd_ReadReorderingTime(KddManager* m) { return static_cast<long>(m->reorderingTime); }
int Kdd_ReadGarbageCollections(KddManager* m) { return m->garbageCollections; }
long Kdd_ReadGarbageCollectionTime(KddManager* m) { return static_cast<long>(m->gcTime); }
// This and the next five statistics are not collected; -1 is a value that no real count can have.
double Kdd_ReadRecursiveCalls(KddManager*) { return -1.0; }
double Kdd_ReadNodesFreed(KddManager*) { return -1.0; }
double Kdd_ReadNodesDropped(KddManager*) { return -1.0; }
double Kdd_ReadUniqueLookUps(KddManager*) { return -1.0; }
double Kdd_ReadUniqueLinks(KddManager*) { return -1.0; }
double Kdd_ReadSwapSteps(KddManager*) { return -1.0; }

// Returns the address of the head pointer, not the head itself, so callers can insert or unlink at
// the front without a special case. Null stands for an unknown hook position.
static KddHook** kdd_hook_list(KddManager* m, int where) {
  switch (where) {
    case KDD_PRE_GC_HOOK: return &m->preGCHook;
    case KDD_POST_GC_HOOK: return &m->postGCHook;
    case KDD_PRE_REORDERING_HOOK: return &m->preReorderingHook;
    case KDD_POST_REORDERING_HOOK: return &m->postReorderingHook;
    default: return nullptr;
  }
}

// Returns 1 when the hook was added, 2 when the function is already in that list, and 0 for an
// unknown position or no memory. New hooks go to the end, so the list keeps the order in which
// they were added.
int Kdd_AddHook(KddManager* m, KddHookFn f, int where) {
  KddHook** hook = kdd_hook_list(m, where);
  if (hook == nullptr) return 0;
  // After the loop, hook is the address of the null link at the end of the list, where the new
  // entry is stored.
  while (*hook != nullptr) {
    if ((*hook)->f == f) return 2;
    hook = &(*hook)->next;
  }
  KddHook* h = static_cast<KddHook*>(kddMMalloc(sizeof(KddHook)));
  if (h == nullptr) {
    m->errorCode = KDD_MEMORY_OUT;
    return 0;
  }
  h->f = f;
  h->next = nullptr;
  *hook = h;
  return 1;
}

int Kdd_RemoveHook(KddManager* m, KddHookFn f, int where) {
  KddHook** hook = kdd_hook_list(m, where);
  if (hook == nullptr) return 0;
  // hook always addresses the link that leads to the current entry, so overwriting it unlinks the
  // first entry as well as a later one. The next pointer is read before the entry is freed.
  for (; *hook != nullptr; hook = &(*hook)->next) {
    if ((*hook)->f == f) {
      KddHook* h = *hook;
      *hook = h->next;
      kddMMfree(h);
      return 1;
    }
  }
  return 0;
}

int Kdd_IsInHook(KddManager* m, KddHookFn f, int where) {
  KddHook** hook = kdd_hook_list(m, where);
  if (hook == nullptr) return 0;
  for (KddHook* h = *hook; h != nullptr; h = h->next)
    if (h->f == f) return 1;
  return 0;
}

// Compares the text, not the pointer. Each string other than "BDD" selects the ZDD count.
static long kdd_count_for(KddManager* m, const char* str) {
  return std::string_view(str) == "BDD" ? Kdd_ReadNodeCount(m) : Kdd_zddReadNodeCount(m);
}

// The data argument is not an address but the method number stored in a pointer. Method 5 prints
// "BDD reordering with converging sifting: from N to ... " and leaves the line open for
// Kdd_StdPostReordHook to finish.
int Kdd_StdPreReordHook(KddManager* m, const char* str, void* data) {
  int method = static_cast<int>(reinterpret_cast<intptr_t>(data));
  if (std::fprintf(m->out, "%s reordering with ", str) == EOF) return 0;
  switch (method) {
    // The converging variants get a prefix here and share the base name with their plain form
    // below: 4 and 5 are both "sifting".
    case 5: case 7: case 11: case 12: case 13: case 15: case 19:
      if (std::fprintf(m->out, "converging ") == EOF) return 0;
      break;
    default: break;
  }
  const char* name = nullptr;
  switch (method) {
    case 2: case 3: name = "random"; break;
    case 4: case 5: name = "sifting"; break;
    case 6: case 7: name = "symmetric sifting"; break;
    case 8: case 9: case 10: case 11: case 12: case 13: name = "window"; break;
    case 14: case 15: name = "group sifting"; break;
    case 16: name = "annealing"; break;
    case 17: name = "genetic"; break;
    case 18: case 19: name = "linear sifting"; break;
    case 20: name = "lazy sifting"; break;
    case 21: name = "exact"; break;
    default: return 0;
  }
  if (std::fprintf(m->out, "%s", name) == EOF) return 0;
  if (std::fprintf(m->out, ": from %ld to ... ", kdd_count_for(m, str)) == EOF) return 0;
  // The line has no newline yet, so it is flushed to be visible while the reordering runs.
  std::fflush(m->out);
  return 1;
}

// Here data carries the start time in milliseconds, stored in a pointer. A start of 1500 and a
// present time of 4000 are reported as 2.5 sec.
int Kdd_StdPostReordHook(KddManager* m, const char* str, void* data) {
  long start = static_cast<long>(reinterpret_cast<intptr_t>(data));
  long now = static_cast<long>(kddCpuTime());
  double seconds = static_cast<double>(now - start) / 1000.0;
  if (std::fprintf(m->out, "%ld nodes in %g sec\n", kdd_count_for(m, str), seconds) == EOF) return 0;
  return std::fflush(m->out) == EOF ? 0 : 1;
}

// Kdd_AddHook answers 2 for a hook that is already there, which passes as success, so enabling
// twice does no harm and adds nothing.
int Kdd_EnableReorderingReporting(KddManager* m) {
  if (!Kdd_AddHook(m, Kdd_StdPreReordHook, KDD_PRE_REORDERING_HOOK)) return 0;
  if (!Kdd_AddHook(m, Kdd_StdPostReordHook, KDD_POST_REORDERING_HOOK)) return 0;
  return 1;
}

// Kdd_RemoveHook returns 0 for an absent hook, so unlike enabling, a second call in a row returns
// 0.
int Kdd_DisableReorderingReporting(KddManager* m) {
  if (!Kdd_RemoveHook(m, Kdd_StdPreReordHook, KDD_PRE_REORDERING_HOOK)) return 0;
  if (!Kdd_RemoveHook(m, Kdd_StdPostReordHook, KDD_POST_REORDERING_HOOK)) return 0;
  return 1;
}

// Looks at the pre-reordering list only, and takes that reporter as the sign for the pair.
int Kdd_ReorderingReporting(KddManager* m) { return Kdd_IsInHook(m, Kdd_StdPreReordHook, KDD_PRE_REORDERING_HOOK); }

// Makes the enclosing function return 0 on the first failed write, so it fits only a function with
// a numeric result and a stream named fp. The do-while form lets it stand as one statement.
#define KDD_PRINT(...)                                  \
  do {                                                  \
    if (std::fprintf(fp, __VA_ARGS__) == EOF) return 0; \
  } while (0)

// Stops at the first write error, so output may be partial when 0 is returned. It is not a pure
// reader: fetching the node peak updates peakLiveNodes.
int Kdd_PrintInfo(KddManager* m, FILE* fp) {
  auto yn = [](int b) { return b ? "yes" : "no"; };
  KDD_PRINT("**** KDD modifiable parameters ****\n");
  KDD_PRINT("Hard limit for cache size: %u\n", Kdd_ReadMaxCacheHard(m));
  KDD_PRINT("Cache hit threshold for resizing: %u%%\n", Kdd_ReadMinHit(m));
  KDD_PRINT("Garbage collection enabled: %s\n", yn(Kdd_GarbageCollectionEnabled(m)));
  KDD_PRINT("Limit for fast unique table growth: %u\n", Kdd_ReadLooseUpTo(m));
  KDD_PRINT("Maximum number of variables sifted per reordering: %d\n", Kdd_ReadSiftMaxVar(m));
  KDD_PRINT("Maximum number of variable swaps per reordering: %d\n", Kdd_ReadSiftMaxSwap(m));
  KDD_PRINT("Maximum growth while sifting a variable: %g\n", Kdd_ReadMaxGrowth(m));
  int method;
  // The status call returns the switch and fills in method; the same variable is then reused for
  // the ZDD pair, so each pair must be printed before the next call.
  int autoDyn = Kdd_ReorderingStatus(m, &method);
  KDD_PRINT("Dynamic reordering of BDDs enabled: %s\n", yn(autoDyn));
  KDD_PRINT("Default BDD reordering method: %d\n", method);
  autoDyn = Kdd_ReorderingStatusZdd(m, &method);
  KDD_PRINT("Dynamic reordering of ZDDs enabled: %s\n", yn(autoDyn));
  KDD_PRINT("Default ZDD reordering method: %d\n", method);
  KDD_PRINT("Realignment of ZDDs to BDDs enabled: %s\n", yn(Kdd_zddRealignmentEnabled(m)));
  KDD_PRINT("Realignment of BDDs to ZDDs enabled: %s\n", yn(Kdd_bddRealignmentEnabled(m)));
  KDD_PRINT("Dead nodes counted in triggering reordering: %s\n", yn(Kdd_DeadAreCounted(m)));
  KDD_PRINT("Group checking criterion: %d\n", Kdd_ReadGroupcheck(m));
  KDD_PRINT("Recombination threshold: %d\n", Kdd_ReadRecomb(m));
  KDD_PRINT("Symmetry violation threshold: %d\n", Kdd_ReadSymmviolation(m));
  KDD_PRINT("Arc violation threshold: %d\n", Kdd_ReadArcviolation(m));
  KDD_PRINT("GA population size: %d\n", Kdd_ReadPopulationSize(m));
  KDD_PRINT("Number of crossovers for GA: %d\n", Kdd_ReadNumberXovers(m));
  // Prints what kddReorderThreshold computes, not the raw field that Kdd_ReadNextReordering
  // returns.
  KDD_PRINT("Next reordering threshold: %u\n", kddReorderThreshold(m));
  KDD_PRINT("**** KDD non-modifiable parameters ****\n");
  // The cast matches %lu, since uint64_t need not be an unsigned long on each platform.
  KDD_PRINT("Memory in use: %lu\n", static_cast<unsigned long>(Kdd_ReadMemoryInUse(m)));
  KDD_PRINT("Peak number of nodes: %ld\n", Kdd_ReadPeakNodeCount(m));
  KDD_PRINT("Peak number of live nodes: %d\n", Kdd_ReadPeakLiveNodeCount(m));
  KDD_PRINT("Number of BDD variables: %d\n", m->size);
  KDD_PRINT("Number of ZDD variables: %d\n", m->sizeZ);
  KDD_PRINT("Number of cache entries: %u\n", m->cacheSlots);
  KDD_PRINT("Number of cache look-ups: %.0f\n", Kdd_ReadCacheLookUps(m));
  KDD_PRINT("Number of cache hits: %.0f\n", Kdd_ReadCacheHits(m));
  KDD_PRINT("Number of cache insertions: %lld\n", static_cast<long long>(m->cacheInserts));
  KDD_PRINT("Number of cache collisions: %lld\n", static_cast<long long>(m->cacheCollisions));
  KDD_PRINT("Number of cache deletions: %lld\n", static_cast<long long>(m->cacheDeletions));
  // The cache profile writes to the same stream itself and reports failure as 0, which is passed
  // on.
  if (!kddCacheProfile(m, fp)) return 0;
  KDD_PRINT("Soft limit for cache size: %u\n", Kdd_ReadMaxCache(m));
  KDD_PRINT("Number of buckets in unique table: %u\n", m->slots);
  // Both functions return fractions, scaled to percent here.
  KDD_PRINT("Used buckets in unique table: %.2f%% (expected %.2f%%)\n", 100.0 * Kdd_ReadUsedSlots(m),
            100.0 * Kdd_ExpectedUsedSlots(m));
  KDD_PRINT("Number of BDD and ADD nodes: %u\n", m->keys);
  KDD_PRINT("Number of ZDD nodes: %u\n", m->keysZ);
  KDD_PRINT("Number of dead BDD and ADD nodes: %u\n", m->dead);
  KDD_PRINT("Number of dead ZDD nodes: %u\n", m->deadZ);
  KDD_PRINT("Number of LIVE BDD and ADD nodes: %u\n", m->keys - m->dead);
  KDD_PRINT("Number of LIVE ZDD nodes: %u\n", m->keysZ - m->deadZ);
  KDD_PRINT("Total number of nodes allocated: %.0f\n", m->allocated);
  KDD_PRINT("Total number of nodes reclaimed: %.0f\n", m->reclaimed);
  KDD_PRINT("Garbage collections so far: %d\n", m->garbageCollections);
  // Times are kept in milliseconds and printed in seconds.
  KDD_PRINT("Time for garbage collection: %.2f sec\n", static_cast<double>(m->gcTime) / 1000.0);
  KDD_PRINT("Reorderings so far: %d\n", m->reorderings);
  KDD_PRINT("Time for reordering: %.2f sec\n", static_cast<double>(m->reorderingTime) / 1000.0);
  return 1;
}
