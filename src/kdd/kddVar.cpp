// Variable creation (at the bottom of the order or at a given level), the
// growth of the per-variable arrays, the ZDD universe, projection functions,
// order readers and the per-variable attributes used by reordering.
#include "kdd/kddInt.h"

#include <cstring>

namespace {

// New per-variable arrays of a larger capacity; all or nothing.
struct GrownArrays {
  // Ownership stays with this struct until install() hands the arrays to the manager or release()
  // frees them; there is no destructor to do it. map and stack may stay null on success, and
  // install() reads a null stack as a sign to keep the old one.
  KddSubtable* subtables = nullptr;
  KddNode** vars = nullptr;
  int* perm = nullptr;
  int* invperm = nullptr;
  int* map = nullptr;
  KddNode** stack = nullptr;

  bool allocate(KddManager* m, int newSize) {
    subtables = static_cast<KddSubtable*>(kddMMalloc(sizeof(KddSubtable) * newSize));
    vars = static_cast<KddNode**>(kddMMalloc(sizeof(KddNode*) * newSize));
    perm = static_cast<int*>(kddMMalloc(sizeof(int) * newSize));
    invperm = static_cast<int*>(kddMMalloc(sizeof(int) * newSize));
    if (m->map != nullptr) map = static_cast<int*>(kddMMalloc(sizeof(int) * newSize));
    // The stack is shared by the BDD and ZDD sides, so its length follows the larger of the two
    // capacities, plus one entry. With maxSizeZ 150 and newSize 120 the present stack is long
    // enough and none is requested.
    if (m->maxSizeZ < newSize) stack = static_cast<KddNode**>(kddMMalloc(sizeof(KddNode*) * (newSize + 1)));
    // A null map or stack counts as failure only under the same condition that requested it.
    bool ok = subtables && vars && perm && invperm && (m->map == nullptr || map) && (m->maxSizeZ >= newSize || stack);
    if (!ok) release();
    else std::memset(static_cast<void*>(subtables), 0, sizeof(KddSubtable) * newSize);
    return ok;
  }
  void release() {
    kddMMfree(subtables);
    kddMMfree(vars);
    kddMMfree(perm);
    kddMMfree(invperm);
    kddMMfree(map);
    kddMMfree(stack);
    *this = GrownArrays();
  }
};

// Capacity for at least need variables: doubled at least, so that variables
// made one by one cost amortised constant time in copying.
int grown_size(const KddManager* m, int need) {
  // The fixed margin wins for small managers, doubling for larger ones: need 5 with maxSize 5
  // gives 15 against 10, need 100 with maxSize 100 gives 110 against 200. The cap at KDD_MAXINDEX
  // is applied before narrowing to int.
  long want = static_cast<long>(need) + 10;
  long twice = 2l * m->maxSize;
  if (twice > want) want = twice;
  return want < KDD_MAXINDEX ? static_cast<int>(want) : KDD_MAXINDEX;
}

// Must run before install(), since the charge is the difference between newSize and the maxSize
// still in force. Each unit of new capacity is charged for a bucket array, a header and its two
// order entries, even while no variable occupies it.
void account_growth(KddManager* m, int newSize) {
  int oldMax = m->maxSize;
  m->memoryInUse += static_cast<uint64_t>(newSize - oldMax) *
                    ((kddFreshSlots(m) + 1) * sizeof(KddNode*) + sizeof(KddSubtable) + 2 * sizeof(int));
  if (m->map != nullptr) m->memoryInUse += 4ull * (newSize - oldMax);
  // The stack already covers the larger of the two capacities, so only the part beyond it is new:
  // maxSize 100, maxSizeZ 150 and newSize 200 add 50 entries, not 100.
  int biggest = m->maxSize > m->maxSizeZ ? m->maxSize : m->maxSizeZ;
  if (m->maxSizeZ < newSize) m->memoryInUse += static_cast<uint64_t>(newSize - biggest) * sizeof(KddNode*);
}

// Installs grown arrays whose contents are already filled.
void install(KddManager* m, GrownArrays& g, int newSize) {
  kddMMfree(m->subtables);
  kddMMfree(m->vars);
  kddMMfree(m->perm);
  kddMMfree(m->invperm);
  m->subtables = g.subtables;
  m->vars = g.vars;
  m->perm = g.perm;
  m->invperm = g.invperm;
  if (m->map != nullptr) {
    kddMMfree(m->map);
    m->map = g.map;
  }
  if (g.stack != nullptr) {
    kddMMfree(m->stack);
    m->stack = g.stack;
    // Nothing is carried over from the old stack. The loop includes newSize itself because the
    // array has one entry more than the capacity.
    for (int i = 0; i <= newSize; i++) m->stack[i] = nullptr;
  }
  m->maxSize = newSize;
}

// Removes projection functions just made for levels that are being dropped:
// they go back to the free list without passing through the dead state.
void drop_projection(KddManager* m, KddNode* v) {
  KddSubtable* sub = &m->subtables[m->perm[v->index]];
  for (unsigned j = 0; j < sub->slots; j++) {
    // previousP addresses the link that leads to the current node, either the bucket head or a
    // next field, so unlinking the first node of a chain needs no special case. Chains end at the
    // manager's sentinel, not at null.
    KddNode** previousP = &sub->buckets[j];
    while (*previousP != &m->sentinel && *previousP != v) previousP = &(*previousP)->next;
    if (*previousP == v) {
      *previousP = v->next;
      break;
    }
  }
  sub->keys--;
  m->keys--;
  // Both edges of a projection function lead to the true leaf, one plain and one complemented, and
  // each of them held a reference.
  m->trueLeaf->ref -= 2;
  v->ref = 0;
  v->index = KDD_FREE_INDEX;
  v->next = m->nextFree;
  m->nextFree = v;
}

// The new subtables of one growth, made before anything changes. Variables
// come one at a time: a single subtable needs no allocation of its own.
class FreshSubtables {
 public:
  // Callers must test get() for null, which can occur only for n above 1, where the headers come
  // from the allocator.
  explicit FreshSubtables(int n)
      : p_(n <= 1 ? local_ : static_cast<KddSubtable*>(kddMMalloc(sizeof(KddSubtable) * n))) {}
  ~FreshSubtables() {
    // Only the headers are released here. The bucket arrays they point to pass to the manager when
    // the headers are copied into its table; before that, the caller's error paths free them.
    if (p_ != local_) kddMMfree(p_);
  }
  // For a single subtable p_ points into the object itself, so a member-wise copy would refer to
  // another object's storage, and for a larger one two objects would free the same block.
  FreshSubtables(const FreshSubtables&) = delete;
  FreshSubtables& operator=(const FreshSubtables&) = delete;
  KddSubtable* get() const { return p_; }

 private:
  KddSubtable local_[1];
  KddSubtable* p_;
};

}  // namespace

// Ensures that variable index exists by appending all the missing ones, each at the level equal to
// its index. With size 3 and index 5, count is 3 and variables 3, 4 and 5 are made. Returns 1 at
// once if the variable is already there.
int kddResizeTable(KddManager* m, int index) {
  if (index < 0 || index >= KDD_MAXINDEX) {
    m->errorCode = KDD_INVALID_ARG;
    return 0;
  }
  int oldSize = m->size;
  int count = index + 1 - oldSize;
  if (count <= 0) return 1;
  // New subtables are made first so that a failure leaves the manager as it was.
  FreshSubtables staged(count);
  KddSubtable* fresh = staged.get();
  if (fresh == nullptr) {
    m->errorCode = KDD_MEMORY_OUT;
    return 0;
  }
  for (int k = 0; k < count; k++) {
    if (!kddInitSubtable(m, &fresh[k], false, kddFreshSlots(m))) {
      // Subtable k failed to initialise, so only those before it have buckets to give back.
      for (int j = 0; j < k; j++) kddMMfree(fresh[j].buckets);
      m->errorCode = KDD_MEMORY_OUT;
      return 0;
    }
  }
  if (index >= m->maxSize) {
    int newSize = grown_size(m, index);
    GrownArrays g;
    if (!g.allocate(m, newSize)) {
      for (int j = 0; j < count; j++) kddMMfree(fresh[j].buckets);
      m->errorCode = KDD_MEMORY_OUT;
      return 0;
    }
    account_growth(m, newSize);
    std::memcpy(static_cast<void*>(g.subtables), m->subtables, sizeof(KddSubtable) * oldSize);
    for (int i = 0; i < newSize; i++) g.vars[i] = i < oldSize ? m->vars[i] : nullptr;
    std::memcpy(g.perm, m->perm, sizeof(int) * oldSize);
    std::memcpy(g.invperm, m->invperm, sizeof(int) * oldSize);
    if (g.map != nullptr) std::memcpy(g.map, m->map, sizeof(int) * oldSize);
    install(m, g, newSize);
  }
  for (int k = 0; k < count; k++) {
    int i = oldSize + k;
    // From this copy on the bucket array is reached through the manager, which is why the rollback
    // below frees m->subtables[j].buckets and not those of fresh.
    m->subtables[i] = fresh[k];
    m->subtables[i].next = static_cast<unsigned>(i);
    m->perm[i] = m->invperm[i] = i;
    if (m->map != nullptr) m->map[i] = i;
    m->vars[i] = nullptr;
  }
  m->slots += m->initSlots * count;
  kddUpdateLimits(m);
  m->size = index + 1;

  // Automatic reordering stays off until all projection functions exist. A reordering in the
  // middle could move the new levels, while the rollback counts on their still being at the
  // bottom, where level and index are equal.
  int saveAutoDyn = m->autoDyn;
  m->autoDyn = 0;
  for (int i = oldSize; i <= index; i++) {
    KddNode* v = kddUniqueInter(m, i, m->trueLeaf, Kdd_Not(m->trueLeaf));
    if (v == nullptr) {
      m->autoDyn = saveAutoDyn;
      // The nodes must be unlinked before the bucket arrays are freed, because drop_projection()
      // walks those chains. Only variables before i have a node so far.
      for (int j = oldSize; j < i; j++) {
        drop_projection(m, m->vars[j]);
        m->vars[j] = nullptr;
      }
      for (int j = oldSize; j <= index; j++) {
        kddMMfree(m->subtables[j].buckets);
        m->subtables[j].buckets = nullptr;
      }
      // Size, slot count and limits return to their former values, but capacity gained through
      // install() is kept: maxSize and the larger arrays remain for the next attempt.
      m->size = oldSize;
      m->slots -= m->initSlots * count;
      kddUpdateLimits(m);
      return 0;
    }
    // This reference belongs to m->vars and keeps the projection function alive without any help
    // from the caller.
    kddSatInc(v);
    m->vars[i] = v;
  }
  m->autoDyn = saveAutoDyn;
  return 1;
}

// Puts n new variables at levels level to level + n - 1 and pushes the levels from there on down
// by n. Indices of existing variables do not change; the new ones take the next free indices.
// level must lie between 0 and the present size.
int kddInsertSubtables(KddManager* m, int n, int level) {
  int oldSize = m->size;
  FreshSubtables staged(n);
  KddSubtable* fresh = staged.get();
  if (fresh == nullptr) {
    m->errorCode = KDD_MEMORY_OUT;
    return 0;
  }
  for (int k = 0; k < n; k++) {
    if (!kddInitSubtable(m, &fresh[k], false, kddFreshSlots(m))) {
      for (int j = 0; j < k; j++) kddMMfree(fresh[j].buckets);
      m->errorCode = KDD_MEMORY_OUT;
      return 0;
    }
  }
  if (oldSize + n > m->maxSize) {
    int newSize = grown_size(m, oldSize + n);
    GrownArrays g;
    if (!g.allocate(m, newSize)) {
      for (int j = 0; j < n; j++) kddMMfree(fresh[j].buckets);
      m->errorCode = KDD_MEMORY_OUT;
      return 0;
    }
    account_growth(m, newSize);
    for (int i = 0; i < level; i++) g.subtables[i] = m->subtables[i];
    // The grown array is separate storage, so the shift can be done while copying and in any
    // direction.
    for (int i = level; i < oldSize; i++) g.subtables[i + n] = m->subtables[i];
    for (int i = 0; i < newSize; i++) g.vars[i] = i < oldSize ? m->vars[i] : nullptr;
    std::memcpy(g.perm, m->perm, sizeof(int) * oldSize);
    std::memcpy(g.invperm, m->invperm, sizeof(int) * oldSize);
    if (g.map != nullptr) std::memcpy(g.map, m->map, sizeof(int) * oldSize);
    install(m, g, newSize);
  } else {
    // The move is within one array and must run from the bottom up. With size 5, level 2 and n 1
    // it copies 4 to 5, 3 to 4 and 2 to 3; the opposite direction would overwrite level 3 before
    // it was read.
    for (int i = oldSize - 1; i >= level; i--) m->subtables[i + n] = m->subtables[i];
  }
  for (int k = 0; k < n; k++) m->subtables[level + k] = fresh[k];
  // Same direction as above, since invperm is also shifted in place. Inserting one variable at
  // level 1 of the order 0, 1, 2 gives invperm 0, 3, 1, 2 and perm 0, 2, 3, 1.
  for (int lv = oldSize - 1; lv >= level; lv--) {
    int idx = m->invperm[lv];
    m->perm[idx] = lv + n;
    m->invperm[lv + n] = idx;
  }
  for (int k = 0; k < n; k++) {
    int idx = oldSize + k;
    m->perm[idx] = level + k;
    m->invperm[level + k] = idx;
    if (m->map != nullptr) m->map[idx] = idx;
    m->vars[idx] = nullptr;
  }
  // The next fields of the shifted subtables still hold their old level numbers, so every level
  // from the insertion point on is set to refer to itself.
  for (int lv = level; lv < oldSize + n; lv++) m->subtables[lv].next = static_cast<unsigned>(lv);
  m->slots += static_cast<unsigned>(n) * m->initSlots;
  kddUpdateLimits(m);
  m->size += n;

  int saveAutoDyn = m->autoDyn;
  m->autoDyn = 0;
  for (int k = 0; k < n; k++) {
    int idx = oldSize + k;
    KddNode* v = kddUniqueInter(m, idx, m->trueLeaf, Kdd_Not(m->trueLeaf));
    if (v == nullptr) {
      m->autoDyn = saveAutoDyn;
      for (int j = 0; j < k; j++) {
        drop_projection(m, m->vars[oldSize + j]);
        m->vars[oldSize + j] = nullptr;
      }
      for (int j = 0; j < n; j++) kddMMfree(m->subtables[level + j].buckets);
      // Closing the gap reads from higher levels and writes to lower ones, so this loop must
      // ascend, opposite to the insertion.
      for (int lv = level; lv < oldSize; lv++) {
        m->subtables[lv] = m->subtables[lv + n];
        int idx2 = m->invperm[lv + n];
        m->perm[idx2] = lv;
        m->invperm[lv] = idx2;
        m->subtables[lv].next = static_cast<unsigned>(lv);
      }
      // The last n entries still hold copies of headers that were moved back up; clearing them
      // leaves one owner for each bucket array.
      std::memset(static_cast<void*>(&m->subtables[oldSize]), 0, sizeof(KddSubtable) * n);
      m->size = oldSize;
      m->slots -= static_cast<unsigned>(n) * m->initSlots;
      kddUpdateLimits(m);
      return 0;
    }
    kddSatInc(v);
    m->vars[idx] = v;
  }
  m->autoDyn = saveAutoDyn;
  return 1;
}

// Builds univ from the bottom level upward. Each entry has the entry below it as both children, so
// it stands for all subsets of the variables from its level down: with two variables, univ[1] has
// the true leaf twice and univ[0] has univ[1] twice.
int kddZddInitUniv(KddManager* m) {
  m->univ = static_cast<KddNode**>(kddMMalloc(sizeof(KddNode*) * m->sizeZ));
  if (m->univ == nullptr) {
    m->errorCode = KDD_MEMORY_OUT;
    return 0;
  }
  KddNode* res = m->trueLeaf;
  kddSatInc(res);
  for (int level = m->sizeZ - 1; level >= 0; level--) {
    int index = m->invpermZ[level];
    KddNode* p = res;
    res = kddUniqueInterZdd(m, index, p, p);
    if (res == nullptr) {
      // p is the top of the chain built so far and carries its only outside reference, so
      // releasing it recursively undoes the partial work.
      Kdd_RecursiveDerefZdd(m, p);
      kddMMfree(m->univ);
      m->univ = nullptr;
      return 0;
    }
    kddSatInc(res);
    // Once p is a child of the new node, the node keeps it alive and the loop's own reference can
    // go. In the end just univ[0] is held from outside.
    kddSatDec(p);
    m->univ[level] = res;
  }
  return 1;
}

void kddZddFreeUniv(KddManager* m) {
  if (m->univ != nullptr) {
    // Releasing the top entry is enough, because the lower ones are held through it.
    if (m->sizeZ > 0) Kdd_RecursiveDerefZdd(m, m->univ[0]);
    kddMMfree(m->univ);
    m->univ = nullptr;
  }
}

int kddResizeTableZdd(KddManager* m, int index) {
  int oldSize = m->sizeZ;
  int count = index + 1 - oldSize;
  if (count <= 0) return 1;
  KddSubtable* fresh = static_cast<KddSubtable*>(kddMMalloc(sizeof(KddSubtable) * count));
  if (fresh == nullptr) {
    m->errorCode = KDD_MEMORY_OUT;
    return 0;
  }
  for (int k = 0; k < count; k++) {
    if (!kddInitSubtable(m, &fresh[k], true, m->initSlots)) {
      for (int j = 0; j < k; j++) kddMMfree(fresh[j].buckets);
      kddMMfree(fresh);
      m->errorCode = KDD_MEMORY_OUT;
      return 0;
    }
  }
  if (index >= m->maxSizeZ) {
    // Capacity grows here by a fixed margin, not by doubling: index 40 gives 50 entries.
    int newSize = index < KDD_MAXINDEX - 10 ? index + 10 : KDD_MAXINDEX;
    KddSubtable* st = static_cast<KddSubtable*>(kddMMalloc(sizeof(KddSubtable) * newSize));
    int* pz = static_cast<int*>(kddMMalloc(sizeof(int) * newSize));
    int* ipz = static_cast<int*>(kddMMalloc(sizeof(int) * newSize));
    KddNode** stack = m->maxSize < newSize ? static_cast<KddNode**>(kddMMalloc(sizeof(KddNode*) * (newSize + 1))) : nullptr;
    if (!st || !pz || !ipz || (m->maxSize < newSize && !stack)) {
      kddMMfree(st);
      kddMMfree(pz);
      kddMMfree(ipz);
      kddMMfree(stack);
      for (int j = 0; j < count; j++) kddMMfree(fresh[j].buckets);
      kddMMfree(fresh);
      m->errorCode = KDD_MEMORY_OUT;
      return 0;
    }
    std::memset(static_cast<void*>(st), 0, sizeof(KddSubtable) * newSize);
    m->memoryInUse += static_cast<uint64_t>(newSize - m->maxSizeZ) *
                      ((m->initSlots + 1) * sizeof(KddNode*) + sizeof(KddSubtable) + 2 * sizeof(int));
    if (stack != nullptr) {
      // The larger capacity has to be read before maxSizeZ is raised below, or the stack's growth
      // would come out as zero.
      int biggest = m->maxSize > m->maxSizeZ ? m->maxSize : m->maxSizeZ;
      m->memoryInUse += static_cast<uint64_t>(newSize - biggest) * sizeof(KddNode*);
      for (int i = 0; i <= newSize; i++) stack[i] = nullptr;
      kddMMfree(m->stack);
      m->stack = stack;
    }
    std::memcpy(static_cast<void*>(st), m->subtablesZ, sizeof(KddSubtable) * oldSize);
    std::memcpy(pz, m->permZ, sizeof(int) * oldSize);
    std::memcpy(ipz, m->invpermZ, sizeof(int) * oldSize);
    kddMMfree(m->subtablesZ);
    kddMMfree(m->permZ);
    kddMMfree(m->invpermZ);
    m->subtablesZ = st;
    m->permZ = pz;
    m->invpermZ = ipz;
    m->maxSizeZ = newSize;
  }
  for (int k = 0; k < count; k++) {
    int i = oldSize + k;
    m->subtablesZ[i] = fresh[k];
    m->subtablesZ[i].next = static_cast<unsigned>(i);
    m->permZ[i] = m->invpermZ[i] = i;
  }
  kddMMfree(fresh);
  m->slots += m->initSlots * count;
  kddUpdateLimits(m);
  int saveAutoDynZ = m->autoDynZ;
  m->autoDynZ = 0;
  // The old universe must go while sizeZ still has its old value, because kddZddFreeUniv() uses it
  // to decide whether univ[0] was ever filled. It is then rebuilt over all levels, since the new
  // ones lie beneath the existing chain.
  kddZddFreeUniv(m);
  m->sizeZ = index + 1;
  int ok = kddZddInitUniv(m);
  m->autoDynZ = saveAutoDynZ;
  if (!ok) {
    m->errorCode = KDD_MEMORY_OUT;
    return 0;
  }
  return 1;
}

KddNode* Kdd_bddNewVar(KddManager* m) {
  if (m->size >= KDD_MAXINDEX) return nullptr;
  return Kdd_bddIthVar(m, m->size);
}

KddNode* Kdd_bddIthVar(KddManager* m, int i) {
  if (i < 0 || i >= KDD_MAXINDEX) return nullptr;
  if (i < m->size) return m->vars[i];
  // Asking for an index beyond the size also creates all variables in between.
  if (!kddResizeTable(m, i)) return nullptr;
  return m->vars[i];
}

// Yields the node with the true and false leaves as children, whereas the entry in vars has a
// complemented true edge as its else child. The node comes back without a reference, so the caller
// must take one.
KddNode* Kdd_addIthVar(KddManager* m, int i) {
  if (i < 0 || i >= KDD_MAXINDEX) return nullptr;
  KddNode* res;
  // If the lookup set off a reordering, its result is discarded and the lookup is repeated; the
  // flag must be cleared before each try for the test to mean anything.
  do {
    m->reordered = 0;
    res = kddUniqueInter(m, i, m->trueLeaf, m->falseLeaf);
  } while (m->reordered == 1);
  return res;
}

KddNode* Kdd_bddNewVarAtLevel(KddManager* m, int level) {
  if (m->size >= KDD_MAXINDEX) return nullptr;
  if (level < 0) return nullptr;
  if (level >= m->size) return Kdd_bddIthVar(m, level);
  if (!kddInsertSubtables(m, 1, level)) return nullptr;
  // Insertion gives the new variable the highest index whatever its level, hence size - 1.
  return m->vars[m->size - 1];
}

KddNode* Kdd_addNewVarAtLevel(KddManager* m, int level) {
  if (m->size >= KDD_MAXINDEX) return nullptr;
  if (level < 0) return nullptr;
  if (level >= m->size) return Kdd_addIthVar(m, level);
  if (!kddInsertSubtables(m, 1, level)) return nullptr;
  int index = m->size - 1;
  KddNode* res;
  do {
    m->reordered = 0;
    res = kddUniqueInter(m, index, m->trueLeaf, m->falseLeaf);
  } while (m->reordered == 1);
  return res;
}

KddNode* Kdd_ReadVars(KddManager* m, int i) {
  if (i < 0 || i >= m->size) return nullptr;
  return m->vars[i];
}

int Kdd_ReadPerm(KddManager* m, int i) {
  // The constant index must be tested before the range check, which would otherwise turn it into
  // -1.
  if (i == static_cast<int>(KDD_CONST_INDEX)) return i;
  if (i < 0 || i >= m->size) return -1;
  return m->perm[i];
}

int Kdd_ReadPermZdd(KddManager* m, int i) {
  if (i == static_cast<int>(KDD_CONST_INDEX)) return i;
  if (i < 0 || i >= m->sizeZ) return -1;
  return m->permZ[i];
}

int Kdd_ReadInvPerm(KddManager* m, int level) {
  if (level == static_cast<int>(KDD_CONST_INDEX)) return level;
  if (level < 0 || level >= m->size) return -1;
  return m->invperm[level];
}

int Kdd_ReadInvPermZdd(KddManager* m, int level) {
  if (level == static_cast<int>(KDD_CONST_INDEX)) return level;
  if (level < 0 || level >= m->sizeZ) return -1;
  return m->invpermZ[level];
}

// The attributes are stored by level, inside the subtable, so an index has to pass through perm
// first. The pointer is good only until the order changes or the table grows.
static KddSubtable* kdd_var_table(KddManager* m, int index) {
  if (index < 0 || index >= m->size) return nullptr;
  return &m->subtables[m->perm[index]];
}

int Kdd_bddBindVar(KddManager* m, int index) {
  KddSubtable* s = kdd_var_table(m, index);
  if (s == nullptr) return 0;
  s->bindVar = 1;
  return 1;
}
int Kdd_bddUnbindVar(KddManager* m, int index) {
  KddSubtable* s = kdd_var_table(m, index);
  if (s == nullptr) return 0;
  s->bindVar = 0;
  return 1;
}
int Kdd_bddVarIsBound(KddManager* m, int index) {
  KddSubtable* s = kdd_var_table(m, index);
  // An unknown index gives 0, the same answer as an unbound variable.
  return s == nullptr ? 0 : s->bindVar;
}
static int kdd_set_type(KddManager* m, int index, int type) {
  KddSubtable* s = kdd_var_table(m, index);
  if (s == nullptr) return 0;
  s->varType = type;
  return 1;
}
// The answer has three values, so callers should compare with 1: the -1 for an unknown index would
// count as true in a plain condition.
static int kdd_is_type(KddManager* m, int index, int type) {
  KddSubtable* s = kdd_var_table(m, index);
  if (s == nullptr) return -1;
  return s->varType == type ? 1 : 0;
}
// The three kinds share one field, so setting one replaces another.
int Kdd_bddSetPiVar(KddManager* m, int index) { return kdd_set_type(m, index, 0); }
int Kdd_bddSetPsVar(KddManager* m, int index) { return kdd_set_type(m, index, 1); }
int Kdd_bddSetNsVar(KddManager* m, int index) { return kdd_set_type(m, index, 2); }
int Kdd_bddIsPiVar(KddManager* m, int index) { return kdd_is_type(m, index, 0); }
int Kdd_bddIsPsVar(KddManager* m, int index) { return kdd_is_type(m, index, 1); }
int Kdd_bddIsNsVar(KddManager* m, int index) { return kdd_is_type(m, index, 2); }
int Kdd_bddSetPairIndex(KddManager* m, int index, int pairIndex) {
  KddSubtable* s = kdd_var_table(m, index);
  if (s == nullptr) return 0;
  s->pairIndex = pairIndex;
  return 1;
}
int Kdd_bddReadPairIndex(KddManager* m, int index) {
  KddSubtable* s = kdd_var_table(m, index);
  return s == nullptr ? -1 : s->pairIndex;
}
int Kdd_bddSetVarToBeGrouped(KddManager* m, int index) {
  KddSubtable* s = kdd_var_table(m, index);
  if (s == nullptr) return 0;
  // varToBeGrouped holds 0 for no request, 1 for a plain one, 2 for a hard group and 3 for
  // ungrouped. A plain request does not displace 2 or 3, yet still returns 1.
  if (s->varToBeGrouped != 2 && s->varToBeGrouped != 3) s->varToBeGrouped = 1;
  return 1;
}
int Kdd_bddSetVarHardGroup(KddManager* m, int index) {
  KddSubtable* s = kdd_var_table(m, index);
  if (s == nullptr) return 0;
  s->varToBeGrouped = 2;
  return 1;
}
int Kdd_bddResetVarToBeGrouped(KddManager* m, int index) {
  KddSubtable* s = kdd_var_table(m, index);
  if (s == nullptr) return 0;
  // Only a plain request is cleared; hard group and ungrouped marks survive a reset.
  if (s->varToBeGrouped != 2 && s->varToBeGrouped != 3) s->varToBeGrouped = 0;
  return 1;
}
int Kdd_bddIsVarToBeGrouped(KddManager* m, int index) {
  KddSubtable* s = kdd_var_table(m, index);
  if (s == nullptr) return -1;
  // A hard group is reported as 2, so the result is not limited to 0 and 1.
  return s->varToBeGrouped == 3 ? 0 : s->varToBeGrouped;
}
int Kdd_bddSetVarToBeUngrouped(KddManager* m, int index) {
  KddSubtable* s = kdd_var_table(m, index);
  if (s == nullptr) return 0;
  // Unlike a plain request, this replaces whatever was set before, a hard group included.
  s->varToBeGrouped = 3;
  return 1;
}
int Kdd_bddIsVarToBeUngrouped(KddManager* m, int index) {
  KddSubtable* s = kdd_var_table(m, index);
  if (s == nullptr) return -1;
  return s->varToBeGrouped == 3 ? 1 : 0;
}
int Kdd_bddIsVarHardGroup(KddManager* m, int index) {
  KddSubtable* s = kdd_var_table(m, index);
  if (s == nullptr) return -1;
  return s->varToBeGrouped == 2 ? 1 : 0;
}
