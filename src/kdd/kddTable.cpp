// Unique table: canonical node construction with sorted collision chains,
// node blocks with a free list, subtable growth, slow growth under memory
// pressure and mark-free garbage collection of dead nodes.
#include "kdd/kddInt.h"

#include <cstdlib>
#include <cstring>

// One record more than KDD_MEM_CHUNK pays for the link word at the block's start: kdd_block_nodes
// rounds up past that word, so the nodes begin up to one node size into a pointer-aligned block
// and the last of them still ends inside it.
static constexpr size_t kBlockBytes = sizeof(KddNode) * (KDD_MEM_CHUNK + 1);

static constexpr size_t kArenaBytes = 2u << 20;
// Blocks start 32 bytes into an arena, after its link word.
static constexpr size_t kArenaHeader = sizeof(KddNode);
static_assert(kArenaHeader + 64 * kBlockBytes <= kArenaBytes, "64 blocks per arena");

// A new node block (not yet linked), or NULL.
static KddNode** kdd_new_block(KddManager* m, bool recoverable) {
  // When the rest of the arena cannot hold a block, it is left unused and a new arena is taken. A
  // failed allocation returns before the arena fields change, so a later call can simply try
  // again.
  if (m->arenaNext == nullptr || m->arenaNext + kBlockBytes > m->arenaEnd) {
    char* arena = static_cast<char*>(kddMMallocLarge(kArenaBytes, recoverable));
    if (arena == nullptr) return nullptr;
    *reinterpret_cast<char**>(arena) = m->arenas;
    // Arenas form a list through their first word, headed here. Memory use is not charged at this
    // point: kddAllocNode adds kBlockBytes as it takes each block.
    m->arenas = arena;
    m->arenaNext = arena + kArenaHeader;
    m->arenaEnd = arena + kArenaBytes;
  }
  KddNode** block = reinterpret_cast<KddNode**>(m->arenaNext);
  m->arenaNext += kBlockBytes;
  return block;
}

static inline unsigned kdd_hash(const void* f, const void* g, int shift) { return kddUniqueHash(f, g, shift); }

// Hashes the bits of the value word itself, folding its upper half into the lower so that 64-bit
// addresses differing above bit 31 still spread. The product wraps modulo 2^32 and the shift keeps
// its top bits as the bucket number.
static inline unsigned kdd_leaf_hash(const void* value, int shift) {
  uintptr_t v = reinterpret_cast<uintptr_t>(value);
  uint32_t lo = static_cast<uint32_t>(v);
  uint32_t hi = static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32);
  return ((lo * KDD_P1 + hi) * KDD_P2) >> shift;
}

// First node of a block: the first multiple of the node size after the
// block's link word.
static inline KddNode* kdd_block_nodes(KddNode** block) {
  uintptr_t p = reinterpret_cast<uintptr_t>(block) + sizeof(KddNode*);
  p = (p + sizeof(KddNode) - 1) & ~static_cast<uintptr_t>(sizeof(KddNode) - 1);
  return reinterpret_cast<KddNode*>(p);
}

int kddInitSubtable(KddManager* m, KddSubtable* sub, bool zdd, unsigned slots) {
  // The buckets are allocated before sub is touched, so on failure the caller's subtable keeps its
  // old contents.
  KddNode** b = static_cast<KddNode**>(kddMMalloc(sizeof(KddNode*) * slots));
  if (b == nullptr) {
    m->errorCode = KDD_MEMORY_OUT;
    return 0;
  }
  // The chain end must match what later walks test for: the manager's sentinel for BDD subtables,
  // null otherwise. kddGarbageCollect passes the same end to kdd_sweep_dead.
  KddNode* end = zdd ? nullptr : &m->sentinel;
  for (unsigned j = 0; j < slots; j++) b[j] = end;
  std::memset(static_cast<void*>(sub), 0, sizeof(KddSubtable));
  sub->buckets = b;
  sub->slots = slots;
  // With 256 slots the shift is 24, so the top 8 bits of a 32-bit hash choose the bucket. The slot
  // count should be a power of two; with 300 slots the shift would also be 24 and buckets from 256
  // up would stay empty.
  sub->shift = 32 - kddComputeFloorLog2(slots);
  sub->maxKeys = KDD_MAX_CHAIN * slots;
  return 1;
}

// Hooks run in list order and the first one to answer 0 stops the run, so later hooks are not
// called. An empty list counts as success.
int kddRunHooks(KddManager* m, KddHook* list, const char* text, void* arg) {
  for (KddHook* h = list; h != nullptr; h = h->next)
    if (h->f(m, text, arg) == 0) return 0;
  return 1;
}

// Derives the collection threshold and the cache's room to grow from m->slots, so it has to run
// after a change of the slot count; both rehash functions end with it.
void kddUpdateLimits(KddManager* m) {
  m->minDead = static_cast<unsigned>(m->gcFrac * static_cast<double>(m->slots));
  uint64_t four = 4ull * m->slots;
  uint64_t lim = m->maxCacheHard < four ? m->maxCacheHard : four;
  // The slack is signed: a negative value means that doubling the cache would pass the limit. With
  // 4096 slots, 1024 cache entries and a high hard limit, it is 16384 - 2048 = 14336; since 1024
  // is also below 4096 / 2, the cache is resized.
  m->cacheSlack = static_cast<int>(static_cast<unsigned>(lim)) - static_cast<int>(2 * m->cacheSlots);
  if (m->cacheSlots < m->slots / 2 && m->cacheSlack >= 0) kddCacheResize(m);
}

void kddSlowTableGrowth(KddManager* m) {
  // A hard limit just below the present size stops cache growth. The slack agrees with the formula
  // in kddUpdateLimits: for 1024 entries, 1023 - 2048 = -1025. Had the limit stayed, the next
  // update would make the slack positive again.
  m->maxCacheHard = m->cacheSlots - 1;
  m->cacheSlack = -static_cast<int>(m->cacheSlots + 1);
  // Chains may now grow four times as long before a BDD subtable asks to be doubled again.
  for (int i = 0; i < m->size; i++) m->subtables[i].maxKeys <<= 2;
  // The exact value 0.2 doubles as the mark of slow growth: kddUniqueAdd and kddRehash compare
  // gcFrac with it, so it must be written the same way in those places.
  m->gcFrac = 0.2;
  m->minDead = static_cast<unsigned>(0.2 * m->slots);
  kddShrinkDeathRow(m);
  std::fprintf(m->err, "Slowing down table growth: ");
  std::fprintf(m->err, "GC fraction = %.2f\t", m->gcFrac);
  std::fprintf(m->err, "minDead = %d\n", m->minDead);
}

// Takes a record from the free list and, when that is empty, tries a collection, a new block and
// finally the memory reserve. The caller must fill the record in and link it. Because a collection
// may run inside, a chain position found before the call may be stale afterwards.
KddNode* kddAllocNode(KddManager* m) {
  if (m->nextFree == nullptr) {
    // Live nodes of both kinds count against the limit, but the test is made only when the free
    // list has run out, so the limit can be passed while free records remain.
    if ((m->keys - m->dead) + (m->keysZ - m->deadZ) > m->maxLive) {
      m->errorCode = KDD_TOO_MANY_NODES;
      return nullptr;
    }
    // A null reserve means that memory has already run short once, so dead nodes are collected
    // before a new block is requested.
    if (m->reserve == nullptr || m->memoryInUse > m->maxMemory) {
      kddGarbageCollect(m, 1);
      if (m->nextFree == nullptr && m->memoryInUse > m->maxMemory) {
        m->errorCode = KDD_MAX_MEM_EXCEEDED;
        return nullptr;
      }
    }
    // Tested again because the collection above may have refilled the free list.
    if (m->nextFree == nullptr) {
      KddNode** block = kdd_new_block(m, true);
      if (block == nullptr) {
        // Zero does not prove that there were no dead nodes: a hook may have refused the
        // collection, or the collector may have changed its threshold instead.
        int collected = kddGarbageCollect(m, 1);
        if (collected == 0 || m->nextFree == nullptr) {
          // Freeing the reserve gives the allocator room for one more attempt. It is set to null,
          // so this way out works once, and table growth is slowed from then on.
          if (m->reserve != nullptr) {
            kddMMfree(m->reserve);
            m->reserve = nullptr;
            kddSlowTableGrowth(m);
            block = kdd_new_block(m, false);
          }
          if (block == nullptr && m->nextFree == nullptr) {
            KddOutOfMemFn hook = kddMMoutOfMemory;
            if (hook != nullptr) hook(static_cast<unsigned long>(kBlockBytes));
            m->errorCode = KDD_MEMORY_OUT;
            return nullptr;
          }
        }
      }
      // The block is still null here if the collection supplied free records instead; the list it
      // built must then be left alone.
      if (block != nullptr) {
        block[0] = reinterpret_cast<KddNode*>(m->nodeBlocks);
        m->nodeBlocks = block;
        m->memoryInUse += kBlockBytes;
        KddNode* list = kdd_block_nodes(block);
        for (int i = 0; i < KDD_MEM_CHUNK - 1; i++) {
          // Zero references together with KDD_FREE_INDEX is what the collector looks for when it
          // rebuilds the free list from the blocks, so records that were never handed out need
          // both marks too.
          list[i].ref = 0;
          list[i].index = KDD_FREE_INDEX;
          list[i].next = &list[i + 1];
        }
        list[KDD_MEM_CHUNK - 1].ref = 0;
        list[KDD_MEM_CHUNK - 1].index = KDD_FREE_INDEX;
        list[KDD_MEM_CHUNK - 1].next = nullptr;
        m->nextFree = list;
      }
    }
  }
  m->allocated++;
  KddNode* node = m->nextFree;
  m->nextFree = node->next;
  return node;
}

static inline KddNode** kdd_find_place(KddNode** previousP, KddNode* T, KddNode* E) {
  return kddUniqueFindPlace(previousP, T, E);
}

// Returns the one node for (index, T, E), so equal functions share an address. The case T == E is
// not reduced here. A NULL result can mean failure or that reordering took place.
KddNode* kddUniqueInter(KddManager* m, int index, KddNode* T, KddNode* E) {
  if (index >= m->size) {
    if (!kddResizeTable(m, index)) return nullptr;
  }
  KddNode** previousP = kddUniquePlace(m, index, T, E);
  // The place found is either the match or the point where a new node keeps the chain sorted. At
  // the end of a chain this is the sentinel, a real record, so its children can be compared
  // without a null test.
  KddNode* looking = *previousP;
  if (T == looking->thenChild && E == looking->elseChild) {
    // Dead nodes stay in their chains until a collection, so a lookup can find one; it must be
    // reclaimed to bring the dead counts back in step.
    if (looking->ref == 0) kddReclaim(m, looking);
    return looking;
  }
  return kddUniqueAdd(m, index, T, E, previousP);
}

// Expects a finished lookup that found no match, with previousP as the insertion point. That
// pointer is recomputed after each step below that may move it.
KddNode* kddUniqueAdd(KddManager* m, int index, KddNode* T, KddNode* E, KddNode** previousP) {
  int level = m->perm[index];
  KddSubtable* sub = &m->subtables[level];
  unsigned pos;
  KddNode* looking;
  // Level, subtable and previousP were taken before the reordering, which may move variables, so
  // the insertion is given up even when reordering succeeds. The value 2 in m->reordered marks a
  // failed reordering.
  if (kddReorderDue(m)) {
    int ok = Kdd_ReduceHeap(m, m->autoMethod, 10);
    if (ok == 0) m->reordered = 2;
    return nullptr;
  }

  if (sub->keys > sub->maxKeys) {
    // A collection streams the whole computed table: while memory is loose,
    // wait until the dead nodes are worth that walk (one per eight entries),
    // so that small diagrams under a large table are not collected every
    // few thousand dead nodes, and dead nodes still take little memory.
    unsigned minDead = m->minDead;
    // With 262144 cache entries and a threshold of 10000, the effective threshold becomes 32768.
    // Under slow growth the lower threshold stays in force.
    if (m->gcFrac != 0.2 && minDead < m->cacheSlots / 8) minDead = m->cacheSlots / 8;
    // The second condition lets a mostly dead subtable trigger a collection early: with a
    // threshold of 32768, more than 16384 dead nodes suffice if over 95 percent of this subtable's
    // keys are dead.
    if (m->gcEnabled &&
        (m->dead > minDead || (m->dead > minDead / 2 && sub->dead > sub->keys * 0.95))) {
      kddGarbageCollect(m, 1);
    } else {
      kddRehash(m, level);
    }
    // A rehash replaces the buckets and the shift, and a collection may free the node whose next
    // field previousP points to. Either way the place must be looked up again.
    pos = kdd_hash(T, E, sub->shift);
    previousP = kdd_find_place(&sub->buckets[pos], T, E);
  }

  // Sampled after the collection or rehash above, so a difference later on can come only from
  // kddAllocNode.
  int gcNumber = m->garbageCollections;
  // The free list's head is the common case: taken here without a call.
  if (m->nextFree != nullptr) {
    m->allocated++;
    looking = m->nextFree;
    m->nextFree = looking->next;
  } else {
    looking = kddAllocNode(m);
    if (looking == nullptr) return nullptr;
  }
  if (gcNumber != m->garbageCollections) {
    // A collection unlinked nodes: the insertion point may have moved.
    pos = kdd_hash(T, E, sub->shift);
    previousP = kdd_find_place(&sub->buckets[pos], T, E);
  }
  kddUniqueLink(m, sub, looking, index, T, E, previousP);
  return looking;
}

static void kdd_rehash_zdd(KddManager* m, int level) {
  KddSubtable* sub = &m->subtablesZ[level];
  // Past looseUpTo slots, dead nodes are tolerated only up to the number of slots.
  if (m->slots > m->looseUpTo) {
    m->gcFrac = 1.0;
    m->minDead = m->slots;
  }
  unsigned oldslots = sub->slots;
  unsigned slots = oldslots;
  int shift = sub->shift;
  // Doubles at least once, then until four keys per slot suffice. For 5000 keys in 256 slots it
  // passes 512 and 1024 (4096 < 5000) and stops at 2048, with the shift lowered by 3.
  do {
    slots <<= 1;
    shift--;
  } while (slots * 4 < sub->keys);
  KddNode** nodelist = static_cast<KddNode**>(kddMMallocRecoverable(sizeof(KddNode*) * slots));
  if (nodelist == nullptr) {
    std::fprintf(m->err, "Unable to resize ZDD subtable %d for lack of memory.\n", level);
    // The old table stays in use. Doubling the key limits allows longer chains, so that the failed
    // allocation is not repeated at the next insertion.
    kddGarbageCollect(m, 1);
    for (int i = 0; i < m->sizeZ; i++) m->subtablesZ[i].maxKeys <<= 1;
    return;
  }
  for (unsigned j = 0; j < slots; j++) nodelist[j] = nullptr;
  KddNode** old = sub->buckets;
  for (unsigned j = 0; j < oldslots; j++) {
    KddNode* node = old[j];
    while (node != nullptr) {
      KddNode* next = node->next;
      unsigned pos = kdd_hash(node->thenChild, node->elseChild, shift);
      // ZDD chains are unordered, so nodes are pushed at the head; next had to be saved first
      // because this overwrites it.
      node->next = nodelist[pos];
      nodelist[pos] = node;
      node = next;
    }
  }
  kddMMfree(old);
  sub->buckets = nodelist;
  sub->slots = slots;
  sub->shift = shift;
  sub->maxKeys = slots * 4;
  m->memoryInUse += (slots - oldslots) * sizeof(KddNode*);
  m->slots += slots - oldslots;
  kddUpdateLimits(m);
}

KddNode* kddUniqueInterZdd(KddManager* m, int index, KddNode* T, KddNode* E) {
  if (index >= m->sizeZ) {
    if (!kddResizeTableZdd(m, index)) return nullptr;
  }
  int level = m->permZ[index];
  KddSubtable* sub = &m->subtablesZ[level];
  // Growth or collection comes before the lookup, so the bucket computed below belongs to the
  // final table. More than 90 percent dead keys in this subtable, say 901 of 1000, is enough to
  // collect.
  if (sub->keys > sub->maxKeys) {
    if (m->gcEnabled && (m->deadZ > m->minDead || 10 * sub->dead > 9 * sub->keys))
      kddGarbageCollect(m, 1);
    else
      kdd_rehash_zdd(m, level);
  }
  unsigned pos = kdd_hash(T, E, sub->shift);
  for (KddNode* n = sub->buckets[pos]; n != nullptr; n = n->next) {
    if (n->thenChild == T && n->elseChild == E) {
      if (n->ref == 0) kddReclaimZdd(m, n);
      return n;
    }
  }
  // This may run a collection, but pos stays valid: a collection unlinks nodes without changing
  // the number of slots, and the new node goes in at the chain's head.
  KddNode* node = kddAllocNode(m);
  if (node == nullptr) return nullptr;
  m->keysZ++;
  sub->keys++;
  kddNodeLink(node, index, 0, T, E, &sub->buckets[pos]);  // ZDD edges are regular
  return node;
}

KddNode* kddUniqueConst(KddManager* m, node_ptr value) {
  KddSubtable* c = &m->constants;
  if (c->keys > c->maxKeys) {
    // Constants are counted in m->dead and m->keys together with the BDD nodes, hence the global
    // threshold here rather than the ZDD one.
    if (m->gcEnabled && (m->dead > m->minDead || 10 * c->dead > 9 * c->keys))
      kddGarbageCollect(m, 1);
    else
      kddRehash(m, static_cast<int>(KDD_CONST_INDEX));
  }
  unsigned pos = kdd_leaf_hash(value, c->shift);
  for (KddNode* n = c->buckets[pos]; n != nullptr; n = n->next) {
    if (n->value == value) {
      if (n->ref == 0) kddReclaim(m, n);
      return n;
    }
  }
  KddNode* node = kddAllocNode(m);
  if (node == nullptr) return nullptr;
  m->keys++;
  c->keys++;
  node->index = KDD_CONST_INDEX;
  node->ref = 0;
  node->value = value;
  node->elseChild = nullptr;
  // Constant chains are unsorted and end in null, so insertion at the head needs no search.
  node->next = c->buckets[pos];
  c->buckets[pos] = node;
  return node;
}

// Chains are walked bucket after bucket; the heads of the chains a few
// buckets ahead are fetched meanwhile (the nodes sit at random addresses).
constexpr unsigned kChainsAhead = 8;

void kddRehash(KddManager* m, int level) {
  if (m->gcFrac == KDD_GC_FRAC_HI && m->slots > m->looseUpTo) {
    m->gcFrac = 1.0;
    m->minDead = m->slots;
  }
  // Above the memory target, collecting is preferred to growing. If nodes were freed, the table
  // keeps its size and kddRehash returns, which is why callers cannot assume that the slots
  // doubled.
  if (m->gcFrac != 0.2 && m->memoryInUse > m->memoryTarget) {
    m->gcFrac = 0.2;
    m->minDead = static_cast<unsigned>(0.2 * m->slots);
    kddShrinkDeathRow(m);
    if (kddGarbageCollect(m, 1) > 0) return;
  }
  if (level != static_cast<int>(KDD_CONST_INDEX)) {
    KddSubtable* sub = &m->subtables[level];
    unsigned oldslots = sub->slots;
    unsigned slots = oldslots << 1;
    int shift = sub->shift - 1;
    KddNode** nodelist = static_cast<KddNode**>(kddMMallocLarge(sizeof(KddNode*) * slots, true));
    if (nodelist == nullptr) {
      std::fprintf(m->err, "Unable to resize subtable %d for lack of memory\n", level);
      kddGarbageCollect(m, 1);
      // On the first failure the reserve is given back and limits are raised, which delays the
      // next attempt; the old buckets remain valid throughout.
      if (m->reserve != nullptr) {
        kddMMfree(m->reserve);
        m->reserve = nullptr;
        kddSlowTableGrowth(m);
      }
      return;
    }
    KddNode** old = sub->buckets;
    KddNode* sentinel = &m->sentinel;
    // Each old chain j splits into 2j and 2j+1 in its old order, so both
    // stay sorted.
    for (unsigned j = 0; j < oldslots; j++) {
      if (j + kChainsAhead < oldslots) __builtin_prefetch(old[j + kChainsAhead]);
      KddNode** evenP = &nodelist[2 * j];
      KddNode** oddP = &nodelist[2 * j + 1];
      KddNode* node = old[j];
      while (node != sentinel) {
        KddNode* next = node->next;
        // One bit less of shift adds one low bit to the bucket number: a node from bucket 5 lands
        // in 10 or 11, and that bit alone picks the chain.
        unsigned pos = kdd_hash(node->thenChild, node->elseChild, shift);
        if (pos & 1) {
          *oddP = node;
          oddP = &node->next;
        } else {
          *evenP = node;
          evenP = &node->next;
        }
        node = next;
      }
      *evenP = sentinel;
      *oddP = sentinel;
    }
    kddMMfree(old);
    sub->buckets = nodelist;
    sub->slots = slots;
    sub->shift = shift;
    sub->maxKeys = slots * KDD_MAX_CHAIN;
    m->memoryInUse += (slots - oldslots) * sizeof(KddNode*);
    // BDD slots enter the total through kddCountedSlots, so the difference of the counted values
    // is added, not the raw growth.
    m->slots += kddCountedSlots(m, slots) - kddCountedSlots(m, oldslots);
  } else {
    KddSubtable* c = &m->constants;
    unsigned oldslots = c->slots;
    unsigned slots = oldslots << 1;
    int shift = c->shift - 1;
    KddNode** nodelist = static_cast<KddNode**>(kddMMallocRecoverable(sizeof(KddNode*) * slots));
    if (nodelist == nullptr) {
      std::fprintf(m->err, "Unable to resize constant subtable for lack of memory\n");
      kddGarbageCollect(m, 1);
      // Key limits of the BDD subtables are relaxed as well, not just that of the constants, so
      // that the whole table puts off asking for memory.
      for (int i = 0; i < m->size; i++) m->subtables[i].maxKeys <<= 1;
      c->maxKeys <<= 1;
      return;
    }
    for (unsigned j = 0; j < slots; j++) nodelist[j] = nullptr;
    KddNode** old = c->buckets;
    for (unsigned j = 0; j < oldslots; j++) {
      KddNode* node = old[j];
      while (node != nullptr) {
        KddNode* next = node->next;
        unsigned pos = kdd_leaf_hash(node->value, shift);
        node->next = nodelist[pos];
        nodelist[pos] = node;
        node = next;
      }
    }
    kddMMfree(old);
    c->buckets = nodelist;
    c->slots = slots;
    c->shift = shift;
    c->maxKeys = slots * 4;
    m->memoryInUse += (slots - oldslots) * sizeof(KddNode*);
    m->slots += slots - oldslots;
  }
  kddUpdateLimits(m);
}

// A mismatch means that the counters and the reference counts disagree after nodes have already
// been unlinked, so the process ends instead of going on with a damaged table.
[[noreturn]] static void kdd_dead_count_failure(KddManager* m) {
  std::fprintf(m->err, "  dead count != deleted\n");
  std::fprintf(m->err,
               "  This problem is often due to a missing call to Kdd_Ref\n"
               "  or to an extra call to Kdd_RecursiveDeref.\n"
               "  See the KDD Programmer's Guide for additional details.");
  std::fflush(m->err);
  std::abort();
}

// The low four bits of a cache word are not part of the address and are masked off. The word must
// name a node, since its count is read unconditionally.
static inline bool kdd_word_dead(uintptr_t w) {
  return reinterpret_cast<KddNode*>(w & ~uintptr_t(0xf))->ref == 0;
}

// Unlinks the dead nodes of every chain of a subtable (chains end at `end`:
// the sentinel for BDD subtables, null for constants and ZDDs), marks their
// records free and returns how many there were.
static unsigned kdd_sweep_dead(KddSubtable* sub, KddNode* end) {
  unsigned deleted = 0;
  for (unsigned j = 0; j < sub->slots; j++) {
    if (j + kChainsAhead < sub->slots) __builtin_prefetch(sub->buckets[j + kChainsAhead]);
    KddNode** previousP = &sub->buckets[j];
    KddNode* node = *previousP;
    while (node != end) {
      KddNode* next = node->next;
      if (node->ref == 0) {
        deleted++;
        *previousP = next;
        // The mark makes the record recognisable to the free list rebuild. The link pointer stays
        // put after a dead node: in a chain of A live, B and C dead, D live, A's next becomes C
        // and then D.
        node->index = KDD_FREE_INDEX;
      } else {
        previousP = &node->next;
      }
      node = next;
    }
  }
  return deleted;
}

static inline bool kdd_entry_dead(const KddCacheEntry* c) {
  // The third operand is examined only when bit 2 of f is set. A result equal to kddNonConstant()
  // is a marker, so its count is not consulted.
  return kdd_word_dead(c->f) || kdd_word_dead(c->g) || ((c->f & 2) && kdd_word_dead(c->h)) ||
         (c->data != kddNonConstant() && Kdd_Regular(c->data)->ref == 0);
}

// Empties the computed-table entries that mention a dead node. Only filed
// entries are visited; the nodes they name sit at random addresses, so each
// entry is fetched a few entries ahead, and its nodes a few entries later,
// before it is checked.
static void kdd_clear_dead_entries(KddManager* m) {
  // The ring must be longer than kCheckAt, or a slot would be overwritten before its check. At n =
  // 24, entry 24 is fetched, the nodes of entry 16 are fetched and entry 0 is checked.
  constexpr unsigned kRing = 32, kNodesAt = 8, kCheckAt = 24;
  KddCacheEntry* cache = m->cache;
  uint64_t* filed = m->cacheFiled;
  unsigned ring[kRing];
  unsigned n = 0;
  auto check = [&](unsigned slot) {
    KddCacheEntry* c = &cache[slot];
    // A filed bit whose entry is already empty is just cleared; it does not count as a deletion.
    if (c->data == nullptr || kdd_entry_dead(c)) {
      if (c->data != nullptr) m->cacheDeletions++;
      c->data = nullptr;
      filed[slot >> 6] &= ~(uint64_t{1} << (slot & 63));
    }
  };
  unsigned words = kddCacheFiledWords(m->cacheSlots);
  for (unsigned w = 0; w < words; w++) {
    // The loop works on a copy of the word, so check can clear bits in filed meanwhile. Bit 3 of
    // word 2 gives slot 131.
    for (uint64_t bits = filed[w]; bits != 0; bits &= bits - 1) {
      unsigned slot = 64 * w + static_cast<unsigned>(__builtin_ctzll(bits));
      __builtin_prefetch(&cache[slot]);
      ring[n % kRing] = slot;
      if (n >= kNodesAt) {
        const KddCacheEntry* a = &cache[ring[(n - kNodesAt) % kRing]];
        if (a->data != nullptr) {
          __builtin_prefetch(reinterpret_cast<const void*>(a->f & ~uintptr_t(0xf)));
          __builtin_prefetch(reinterpret_cast<const void*>(a->g & ~uintptr_t(0xf)));
          __builtin_prefetch(Kdd_Regular(a->data));
        }
      }
      if (n >= kCheckAt) check(ring[(n - kCheckAt) % kRing]);
      n++;
    }
  }
  // Checks the entries still waiting in the ring: the last 24, or all of them if fewer were filed.
  for (unsigned k = n >= kCheckAt ? n - kCheckAt : 0; k < n; k++) check(ring[k % kRing]);
}

// Frees the dead nodes and returns their number; 0 also stands for a refused or postponed
// collection. The death row is cleared first so that its effect on the dead counts is seen by the
// tests below.
int kddGarbageCollect(KddManager* m, int clearCache) {
  kddClearDeathRow(m);
  if (!kddRunHooks(m, m->preGCHook, "DD", nullptr)) return 0;
  if (m->dead + m->deadZ == 0) {
    kddRunHooks(m, m->postGCHook, "DD", nullptr);
    return 0;
  }
  // With few slots and the reserve intact, the threshold is reset in place of collecting, and the
  // dead nodes stay where they are.
  if (clearCache && m->gcFrac == 1.0 && m->slots <= m->looseUpTo && m->reserve != nullptr) {
    m->gcFrac = KDD_GC_FRAC_HI;
    m->minDead = static_cast<unsigned>(KDD_GC_FRAC_HI * m->slots);
    return 0;
  }
  int64_t start = kddCpuTime();
  m->garbageCollections++;

  // Must come before the sweep: entries are judged by the counts of the nodes they name, and swept
  // records can be reused for other nodes. With clearCache 0 the caller has to deal with such
  // entries.
  if (clearCache) {
    kdd_clear_dead_entries(m);
    kddLocalCacheClearDead(m);
  }

  KddNode* sentinel = &m->sentinel;
  unsigned totalDeleted = 0;
  for (int i = 0; i < m->size; i++) {
    KddSubtable* sub = &m->subtables[i];
    if (sub->dead == 0) continue;
    unsigned deleted = kdd_sweep_dead(sub, sentinel);
    // The number unlinked must equal the running counter, which the reference counting code keeps;
    // the totals are compared once more below.
    if (deleted != sub->dead) {
      std::fprintf(m->err, "%s: problem in table %d\n", "kddGarbageCollect", i);
      kdd_dead_count_failure(m);
    }
    sub->keys -= deleted;
    sub->dead = 0;
    totalDeleted += deleted;
  }
  {
    KddSubtable* c = &m->constants;
    if (c->dead != 0) {
      unsigned deleted = kdd_sweep_dead(c, nullptr);
      if (deleted != c->dead) {
        std::fprintf(m->err, "%s: problem in constants\n", "kddGarbageCollect");
        kdd_dead_count_failure(m);
      }
      c->keys -= deleted;
      c->dead = 0;
      totalDeleted += deleted;
    }
  }
  if (totalDeleted != m->dead) kdd_dead_count_failure(m);
  m->keys -= totalDeleted;
  m->dead = 0;

  unsigned totalDeletedZ = 0;
  for (int i = 0; i < m->sizeZ; i++) {
    KddSubtable* sub = &m->subtablesZ[i];
    if (sub->dead == 0) continue;
    unsigned deleted = kdd_sweep_dead(sub, nullptr);
    if (deleted != sub->dead) {
      std::fprintf(m->err, "%s: problem in table %d\n", "kddGarbageCollect", i);
      kdd_dead_count_failure(m);
    }
    sub->keys -= deleted;
    sub->dead = 0;
    totalDeletedZ += deleted;
  }
  if (totalDeletedZ != m->deadZ) kdd_dead_count_failure(m);
  m->keysZ -= totalDeletedZ;
  m->deadZ = 0;

  // Free list in block order (newest first) and address order within a block.
  KddNode* head = nullptr;
  // The list is rebuilt from nothing by walking the blocks, so it takes in records that were free
  // before as well as those just swept.
  KddNode** tailP = &head;
  for (KddNode** block = m->nodeBlocks; block != nullptr; block = reinterpret_cast<KddNode**>(block[0])) {
    KddNode* nodes = kdd_block_nodes(block);
    for (int i = 0; i < KDD_MEM_CHUNK; i++) {
      if (nodes[i].ref == 0 && nodes[i].index == KDD_FREE_INDEX) {
        *tailP = &nodes[i];
        tailP = &nodes[i].next;
      }
    }
  }
  *tailP = nullptr;
  m->nextFree = head;

  m->gcTime += kddCpuTime() - start;
  // The collection has happened whatever a post-collection hook answers.
  kddRunHooks(m, m->postGCHook, "DD", nullptr);
  return static_cast<int>(totalDeleted + totalDeletedZ);
}
