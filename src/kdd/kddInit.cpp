// Manager construction and destruction, leaf accessors, error codes and the
// package's thin memory layer (allocation with a replaceable out-of-memory
// hook, the data limit and CPU time).
#include "kdd/kddInt.h"

#include "mtr/mtr.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/time.h>

#include <cstdlib>
#include <cstring>

// Builds and tears down the manager on top of a small allocation layer. Kdd_Init has
// kdd_init_table make the zeroed record and its tables, then adds the computed table, the reserve,
// the leaves, the projection variables and the ZDD universe, in that order. From the record
// onward, a fatal failure goes through kdd_free_manager, which can release a half-built manager
// because fields not reached yet are still zero. The allocators share one process-wide hook and
// one failure countdown, and return NULL when the hook returns.
KddOutOfMemFn kddMMoutOfMemory = nullptr;
long kddAllocFailCountdown = -1;

// With the countdown at 2, the first allocation passes and leaves 1, the second brings it to 0 and
// fails. It then stays at 0, so later ones fail too until it is set again.
static bool kdd_injected_failure() {
  if (kddAllocFailCountdown < 0) return false;
  if (kddAllocFailCountdown == 0) return true;
  return --kddAllocFailCountdown == 0;
}

void* kddMMalloc(size_t size) {
  // A request for 0 bytes becomes 8, so that NULL can only mean failure.
  void* p = kdd_injected_failure() ? nullptr : std::malloc(size == 0 ? 8 : size);
  if (p == nullptr && kddMMoutOfMemory != nullptr) kddMMoutOfMemory(static_cast<unsigned long>(size));
  return p;
}

// On failure the old block is untouched and still belongs to the caller, who must not overwrite
// the only pointer to it with the NULL result. Size 0 is raised to 8 because realloc with 0 may
// free the block.
void* kddMMrealloc(void* old, size_t size) {
  if (old == nullptr) return kddMMalloc(size);
  void* p = kdd_injected_failure() ? nullptr : std::realloc(old, size == 0 ? 8 : size);
  if (p == nullptr && kddMMoutOfMemory != nullptr) kddMMoutOfMemory(static_cast<unsigned long>(size));
  return p;
}

void kddMMfree(void* p) { std::free(p); }

// Failure prints a message and returns NULL instead of running the installed hook, which might not
// return. The former hook is put back on success and failure alike.
void* kddMMallocRecoverable(size_t size) {
  KddOutOfMemFn saved = kddMMoutOfMemory;
  kddMMoutOfMemory = Kdd_OutOfMem;
  void* p = kddMMalloc(size);
  kddMMoutOfMemory = saved;
  return p;
}

void* kddMMallocLarge(size_t size, bool recoverable) {
  constexpr size_t kHuge = 2u << 20;
  if (size < kHuge) return recoverable ? kddMMallocRecoverable(size) : kddMMalloc(size);
  // The size is rounded up to a multiple of the alignment, as aligned_alloc expects: 3 MiB becomes
  // 4 MiB.
  size_t rounded = (size + kHuge - 1) & ~(kHuge - 1);
  void* p = kdd_injected_failure() ? nullptr : std::aligned_alloc(kHuge, rounded);
  if (p == nullptr) {
    KddOutOfMemFn hook = recoverable ? Kdd_OutOfMem : kddMMoutOfMemory;
    if (hook != nullptr) hook(static_cast<unsigned long>(size));
    return nullptr;
  }
  // Only a hint: the block is usable whether or not the system follows it, so the result is
  // ignored.
  madvise(p, rounded, MADV_HUGEPAGE);
  return p;
}

// Zeroed memory for the computed table. Large blocks come fresh from the
// system, already zero, so nothing is written here and pages are mapped
// only as entries are used: a manager that does little pays little.
void* kddMMallocLargeZeroed(size_t size, bool recoverable) {
  void* p = kdd_injected_failure() ? nullptr : std::calloc(1, size == 0 ? 8 : size);
  if (p == nullptr) {
    KddOutOfMemFn hook = recoverable ? Kdd_OutOfMem : kddMMoutOfMemory;
    if (hook != nullptr) hook(static_cast<unsigned long>(size));
    return nullptr;
  }
  constexpr uintptr_t kHuge = 2u << 20;
  // calloc gives no 2 MiB alignment, so the advised range is cut inward to whole huge pages and
  // never reaches neighbouring memory. From 4 MiB on at least one fits: a block from 1 to 5 MiB
  // yields the range 2 to 4 MiB.
  if (size >= 2 * kHuge) {
    uintptr_t from = (reinterpret_cast<uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
    uintptr_t to = (reinterpret_cast<uintptr_t>(p) + size) & ~(kHuge - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  }
  return p;
}

uint64_t kddGetSoftDataLimit() {
  struct rlimit rl;
  // Without a usable limit, 64 MiB is assumed.
  if (getrlimit(RLIMIT_DATA, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) return 0x4000000ull;
  return static_cast<uint64_t>(rl.rlim_cur);
}

// User time of the whole process in milliseconds, without system time: 2 s and 345678 us give
// 2345.
int64_t kddCpuTime() {
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<int64_t>(ru.ru_utime.tv_sec) * 1000 + ru.ru_utime.tv_usec / 1000;
}

void Kdd_OutOfMem(unsigned long size) {
  // Pending output is flushed first so that the message follows it when both streams go to the
  // same place.
  std::fflush(stdout);
  std::fprintf(stderr, "\nunable to allocate %lu bytes\n", size);
}

// Rounds down: 10 gives 3, while 0 and 1 both give 0.
static unsigned kdd_floor_log2_or_zero(uint64_t x) {
  unsigned l = 0;
  while (x > 1) {
    x >>= 1;
    ++l;
  }
  return l;
}

// Releases everything a (possibly half-built) manager owns.
static void kdd_free_manager(KddManager* m) {
  if (m->reserve != nullptr) {
    kddMMfree(m->reserve);
    m->reserve = nullptr;
  }
  // This helper works on the manager, so it runs while the arenas and subtables are still in
  // place.
  if (m->univ != nullptr) kddZddFreeUniv(m);
  // The group trees are the manager's (made by it or handed over).
  Mtr_FreeTree(m->tree);
  Mtr_FreeTree(m->zddTree);
  m->tree = m->zddTree = nullptr;
  char* arena = m->arenas;
  while (arena != nullptr) {
    // The link is the arena's first word and must be read before the arena is freed. Nodes live
    // inside the arenas and need no release of their own.
    char* prev = *reinterpret_cast<char**>(arena);
    kddMMfree(arena);
    arena = prev;
  }
  // The walk covers maxSize, not size: unused entries were zeroed and freeing their NULL buckets
  // does nothing.
  if (m->subtables != nullptr)
    for (int i = 0; i < m->maxSize; i++) kddMMfree(m->subtables[i].buckets);
  if (m->subtablesZ != nullptr)
    for (int i = 0; i < m->maxSizeZ; i++) kddMMfree(m->subtablesZ[i].buckets);
  kddMMfree(m->constants.buckets);
  kddMMfree(m->subtables);
  kddMMfree(m->subtablesZ);
  kddMMfree(m->cacheMemory);
  kddMMfree(m->perm);
  kddMMfree(m->permZ);
  kddMMfree(m->invperm);
  kddMMfree(m->invpermZ);
  kddMMfree(m->vars);
  kddMMfree(m->map);
  kddMMfree(m->stack);
  kddMMfree(m->deathRow);
  kddMMfree(m->interact);
  kddMMfree(m->interactRow);
  kddMMfree(m->linear);
  // Only the list records are freed; the hook functions are not called.
  KddHook** lists[4] = {&m->preGCHook, &m->postGCHook, &m->preReorderingHook, &m->postReorderingHook};
  for (KddHook** list : lists) {
    while (*list != nullptr) {
      KddHook* h = *list;
      *list = h->next;
      kddMMfree(h);
    }
  }
  kddMMfree(m);
}

// Steps of building the record and its tables; NULL on any failed allocation.
static KddManager* kdd_init_table(int numVars, int numVarsZ, unsigned numSlots, unsigned looseUpTo) {
  KddManager* m = static_cast<KddManager*>(kddMMalloc(sizeof(KddManager)));
  if (m == nullptr) return nullptr;
  // Must come before any step that can fail, since kdd_free_manager decides by NULL pointers what
  // there is to release.
  std::memset(static_cast<void*>(m), 0, sizeof(KddManager));
  m->sentinel.index = 0;
  m->sentinel.ref = 0;
  m->sentinel.next = nullptr;
  m->sentinel.thenChild = nullptr;
  m->sentinel.elseChild = nullptr;

  m->size = numVars;
  m->sizeZ = numVarsZ;
  m->maxSize = numVars > 10 ? numVars : 10;
  m->maxSizeZ = numVarsZ > 10 ? numVarsZ : 10;
  // Slot counts are powers of two, at least 8, because buckets are chosen by shifting a hash: a
  // request for 100 gives 128.
  m->initSlots = 8;
  while (m->initSlots < numSlots) m->initSlots <<= 1;
  unsigned log2Init = kdd_floor_log2_or_zero(m->initSlots);
  // The extra 1 stands for the table of constants.
  m->slots = m->initSlots * static_cast<unsigned>(numVars + numVarsZ + 1);
  m->looseUpTo = looseUpTo;
  m->gcFrac = KDD_GC_FRAC_HI;
  m->minDead = static_cast<unsigned>(KDD_GC_FRAC_HI * m->slots);
  uint64_t quarter = looseUpTo / 4;
  // The depth is a power of two so that deadMask can wrap positions. A looseUpTo of 400000 has a
  // quarter of 100000, giving depth 65536 and mask 65535; a quarter of 0 gives depth 1 and mask 0.
  m->deathRowDepth = 1 << kdd_floor_log2_or_zero(quarter);
  m->deadMask = static_cast<unsigned>(m->deathRowDepth - 1);

  int stackSize = (m->maxSize > m->maxSizeZ ? m->maxSize : m->maxSizeZ) + 1;
  m->subtables = static_cast<KddSubtable*>(kddMMalloc(sizeof(KddSubtable) * m->maxSize));
  m->perm = static_cast<int*>(kddMMalloc(sizeof(int) * m->maxSize));
  m->invperm = static_cast<int*>(kddMMalloc(sizeof(int) * m->maxSize));
  m->subtablesZ = static_cast<KddSubtable*>(kddMMalloc(sizeof(KddSubtable) * m->maxSizeZ));
  m->permZ = static_cast<int*>(kddMMalloc(sizeof(int) * m->maxSizeZ));
  m->invpermZ = static_cast<int*>(kddMMalloc(sizeof(int) * m->maxSizeZ));
  m->stack = static_cast<KddNode**>(kddMMalloc(sizeof(KddNode*) * stackSize));
  m->deathRow = static_cast<KddNode**>(kddMMalloc(sizeof(KddNode*) * m->deathRowDepth));
  // Zeroed before the check below: if another array failed, the teardown still walks these entries
  // and frees their bucket pointers.
  if (m->subtables != nullptr) std::memset(static_cast<void*>(m->subtables), 0, sizeof(KddSubtable) * m->maxSize);
  if (m->subtablesZ != nullptr) std::memset(static_cast<void*>(m->subtablesZ), 0, sizeof(KddSubtable) * m->maxSizeZ);
  if (m->subtables == nullptr || m->perm == nullptr || m->invperm == nullptr || m->subtablesZ == nullptr ||
      m->permZ == nullptr || m->invpermZ == nullptr || m->stack == nullptr || m->deathRow == nullptr) {
    kdd_free_manager(m);
    return nullptr;
  }
  for (int i = 0; i < stackSize; i++) m->stack[i] = nullptr;
  for (int i = 0; i < m->deathRowDepth; i++) m->deathRow[i] = nullptr;

  for (int i = 0; i < numVars; i++) {
    if (!kddInitSubtable(m, &m->subtables[i], false, m->initSlots)) {
      kdd_free_manager(m);
      return nullptr;
    }
    // Order starts as the identity; perm maps index to level and invperm level to index, and the
    // two must stay inverse to each other.
    m->perm[i] = m->invperm[i] = i;
  }
  for (int i = 0; i < numVarsZ; i++) {
    if (!kddInitSubtable(m, &m->subtablesZ[i], true, m->initSlots)) {
      kdd_free_manager(m);
      return nullptr;
    }
    m->permZ[i] = m->invpermZ[i] = i;
  }
  if (!kddInitSubtable(m, &m->constants, true, m->initSlots)) {
    kdd_free_manager(m);
    return nullptr;
  }
  (void)log2Init;

  // All ones means no practical limit.
  m->maxLive = 0xffffffffu;
  m->gcEnabled = 1;
  m->siftMaxVar = 1000;
  m->siftMaxSwap = 2000000;
  m->maxGrowth = 1.2;
  m->maxGrowthAlternate = 2.4;
  m->autoMethod = 4;
  m->autoMethodZ = 4;
  // Not the final trigger by itself: kddReorderThreshold raises it to 32 nodes per variable unless
  // the client set it, so 200 variables wait for 6400.
  m->nextReordering = 4004;
  // Used as a mask on the dead count. All ones leaves dead nodes out of the reordering test, so
  // 5000 keys with 1500 dead count as 3500.
  m->countDead = 0xffffffffu;
  m->groupcheck = 7;
  m->out = stdout;
  m->err = stderr;
  m->maxMemory = 0x7fffffffffffffffull;
  // These words are not addresses of nodes and must not be dereferenced.
  m->plusinfinity = reinterpret_cast<KddNode*>(~uintptr_t(0));
  m->minusinfinity = reinterpret_cast<KddNode*>(~uintptr_t(0));
  m->epsilon = 1e-12;
  m->memoryInUse = sizeof(KddManager) +
                   static_cast<uint64_t>(m->maxSize) * (sizeof(KddSubtable) + 2 * sizeof(int)) +
                   static_cast<uint64_t>(m->maxSizeZ) * (sizeof(KddSubtable) + 2 * sizeof(int)) +
                   static_cast<uint64_t>(numVars + 1) * m->initSlots * sizeof(KddNode*) +
                   static_cast<uint64_t>(stackSize) * sizeof(KddNode*) +
                   static_cast<uint64_t>(m->deathRowDepth) * sizeof(KddNode*);
  return m;
}

KddManager* Kdd_Init(int numVars, int numVarsZ, unsigned numSlots, unsigned cacheSize, uint64_t budget,
                     node_ptr zeroValue, node_ptr oneValue, node_ptr falseValue, node_ptr trueValue,
                     KddPrintNodeFn printNodeFn, KddSprintNodeFn sprintNodeFn, KddTypeErrorFn typeErrorFn,
                     KddFatalErrorFn fatalErrorFn, TamrixEnv_ptr env) {
  // Checked before anything is allocated, so a refused size leaves nothing to release.
  if (numVars < 0 || numVarsZ < 0 || numVars >= KDD_MAXINDEX || numVarsZ >= KDD_MAXINDEX) return nullptr;
  if (budget == 0) budget = kddGetSoftDataLimit();
  // The budget sets the other limits. For 64 MiB, looseUpTo is 419430 nodes, the computed table
  // may have up to 699050 entries, the target is 60397974 bytes and the reserve 1048580.
  KddManager* m = kdd_init_table(numVars, numVarsZ, numSlots, static_cast<unsigned>(budget / 160));
  if (m == nullptr) return nullptr;
  // Dividing first keeps the product from overflowing for very large budgets.
  m->memoryTarget = (budget / 10) * 9;
  if (!kddInitCache(m, cacheSize, static_cast<unsigned>(budget / 96))) {
    kdd_free_manager(m);
    return nullptr;
  }

  m->reserve = static_cast<char*>(kddMMallocRecoverable(budget / 64 + 4));
  // The manager works without the reserve, so this failure is reported but does not stop the
  // construction.
  if (m->reserve == nullptr) std::fprintf(m->err, "Unable to set aside memory\n");

  m->trueLeaf = kddUniqueConst(m, trueValue);
  if (m->trueLeaf == nullptr) {
    kdd_free_manager(m);
    return nullptr;
  }
  // The manager keeps its own reference on the built-in leaves for as long as it lives, so they do
  // not depend on clients' references.
  kddSatInc(m->trueLeaf);
  m->falseLeaf = kddUniqueConst(m, falseValue);
  if (m->falseLeaf == nullptr) {
    kdd_free_manager(m);
    return nullptr;
  }
  kddSatInc(m->falseLeaf);
  m->env = env;
  m->printNodeFn = printNodeFn;
  m->sprintNodeFn = sprintNodeFn;
  m->typeErrorFn = typeErrorFn;
  m->fatalErrorFn = fatalErrorFn;
  m->one = kddUniqueConst(m, oneValue);
  if (m->one == nullptr) {
    kdd_free_manager(m);
    return nullptr;
  }
  kddSatInc(m->one);
  m->zero = kddUniqueConst(m, zeroValue);
  if (m->zero == nullptr) {
    kdd_free_manager(m);
    return nullptr;
  }
  kddSatInc(m->zero);
  // The background starts as the false leaf, which already has a reference.
  m->background = m->falseLeaf;

  m->vars = static_cast<KddNode**>(kddMMalloc(sizeof(KddNode*) * m->maxSize));
  if (m->vars == nullptr) {
    kdd_free_manager(m);
    return nullptr;
  }
  // Entries past numVars are room for later variables and stay NULL until then.
  for (int i = 0; i < m->maxSize; i++) m->vars[i] = nullptr;
  for (int i = 0; i < numVars; i++) {
    // A variable's node has the true leaf as then child and its complement as else child, so BDDs
    // built on it reach a single leaf.
    KddNode* v = kddUniqueInter(m, i, m->trueLeaf, Kdd_Not(m->trueLeaf));
    if (v == nullptr) {
      kdd_free_manager(m);
      return nullptr;
    }
    m->vars[i] = v;
    // This one reference is the manager's. The idle tests in kddExact rely on it: a variable node
    // with count exactly 1 has no other user.
    kddSatInc(v);
  }
  // The universe needs the leaves and is made only when there are ZDD variables.
  if (numVarsZ > 0 && !kddZddInitUniv(m)) {
    kdd_free_manager(m);
    return nullptr;
  }
  // The first sum in kdd_init_table was taken before this array existed.
  m->memoryInUse += sizeof(KddNode*) * static_cast<uint64_t>(m->maxSize);
  return m;
}

// A null manager is accepted and ignored.
void Kdd_Quit(KddManager* manager) {
  if (manager != nullptr) kdd_free_manager(manager);
}

KddNode* Kdd_ReadOne(KddManager* m) { return m->one; }
KddNode* Kdd_ReadZero(KddManager* m) { return m->zero; }
KddNode* Kdd_ReadTrue(KddManager* m) { return m->trueLeaf; }
KddNode* Kdd_ReadFalse(KddManager* m) { return m->falseLeaf; }
// The BDD constant false is the complemented true leaf, a different pointer from the leaf
// Kdd_ReadFalse returns; the two must not be mixed in BDD operations.
KddNode* Kdd_ReadLogicFalse(KddManager* m) { return Kdd_Not(m->trueLeaf); }
KddNode* Kdd_ReadLogicZero(KddManager* m) { return Kdd_Not(m->one); }
KddNode* Kdd_ReadBackground(KddManager* m) { return m->background; }
// No reference is taken on the new value or dropped on the old one, so the caller keeps the node
// alive.
void Kdd_SetBackground(KddManager* m, KddNode* bck) { m->background = bck; }
KddNode* Kdd_ReadPlusInfinity(KddManager* m) { return m->plusinfinity; }
KddNode* Kdd_ReadMinusInfinity(KddManager* m) { return m->minusinfinity; }

KddNode* Kdd_ReadZddTrue(KddManager* m, int i) {
  if (i < 0) return nullptr;
  // An index at or past the last ZDD variable gives the true leaf; only a negative one gives NULL.
  return i < m->sizeZ ? m->univ[i] : m->trueLeaf;
}

// Unlike for the built-in leaves, no reference is added here; the caller takes one to keep the
// result.
KddNode* Kdd_addConst(KddManager* m, node_ptr value) { return kddUniqueConst(m, value); }

// Reading leaves the code in place; it must be cleared explicitly to tell a new failure from an
// old one.
int Kdd_ReadErrorCode(KddManager* m) { return m->errorCode; }
void Kdd_ClearErrorCode(KddManager* m) { m->errorCode = KDD_NO_ERROR; }

// Kdd_Regular strips the complement mark and kddIndex the dead mark, so either form of the pointer
// gives the same answer.
int Kdd_IsConstant(KddNode* e) { return kddIndex(Kdd_Regular(e)) == KDD_CONST_INDEX; }
KddNode* Kdd_T(KddNode* e) { return Kdd_Regular(e)->thenChild; }
// The complement mark of e itself is not carried over to the child; a caller walking a
// complemented edge has to apply it.
KddNode* Kdd_E(KddNode* e) { return Kdd_Regular(e)->elseChild; }
// Meaningful for leaves only, since the value shares its storage with the then child.
node_ptr Kdd_V(KddNode* e) { return Kdd_Regular(e)->value; }
unsigned Kdd_NodeReadIndex(KddNode* e) { return kddIndex(Kdd_Regular(e)); }
// A count of KDD_MAXREF is saturated, so it no longer tells the number of references.
unsigned Kdd_NodeReadRef(KddNode* e) { return Kdd_Regular(e)->ref; }

void Kdd_PrintVersion(FILE* fp) { std::fprintf(fp, "%s\n", "2.4.1"); }
