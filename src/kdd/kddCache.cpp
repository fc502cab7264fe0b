// Computed table (a direct-mapped memo shared by all operators, grown while
// its hit rate pays for it), local hash tables with use counts and local
// caches keyed by any number of edges.
#include "kdd/kddInt.h"

#include <cmath>
#include <cstring>

// Halves the value until it reaches 1, so 1000 gives 9. Both 0 and 1 give 0, which is why callers
// that derive a shift from the result first raise their size to at least 2.
int kddComputeFloorLog2(unsigned value) {
  int floorLog = 0;
  while (value > 1) {
    floorLog++;
    value >>= 1;
  }
  return floorLog;
}

// The index is the top bits of a 32-bit product that wraps, so a table of 2^k entries needs shift
// 32 - k. Only the low 32 bits of each operand are hashed; the full words are compared on lookup.
static inline unsigned kdd_chash3(uintptr_t f, uintptr_t g, uintptr_t h, int shift) {
  return ((((uint32_t)f + (uint32_t)h) * KDD_P1 + (uint32_t)g) * KDD_P2) >> shift;
}

// Aligns the table start to the entry size inside memory of slots + 1 entries.
static KddCacheEntry* kdd_align_cache(KddCacheEntry* mem) {
  uintptr_t p = reinterpret_cast<uintptr_t>(mem);
  uintptr_t a = sizeof(KddCacheEntry);
  // Always moves forward, by one byte at least and one whole entry at most: with 32-byte entries,
  // 0x1010 becomes 0x1020 and 0x1000 also becomes 0x1020. That movement is what the extra entry
  // pays for. The mask needs an entry size that is a power of two.
  p = (p + a) & ~(a - 1);
  if (p - reinterpret_cast<uintptr_t>(mem) > a) p -= a;
  return reinterpret_cast<KddCacheEntry*>(p);
}

// Bytes of a table of `slots` entries with its filed bits: slots + 1
// entries (room to align the start), then one bit per entry.
static inline size_t kdd_cache_bytes(unsigned slots) {
  return sizeof(KddCacheEntry) * (static_cast<size_t>(slots) + 1) + sizeof(uint64_t) * kddCacheFiledWords(slots);
}
// Counted from the raw block, not from the aligned table: the aligned entries end at or before mem
// + slots + 1, so the bits cannot overlap them wherever the start lands.
static inline uint64_t* kdd_filed_bits(KddCacheEntry* mem, unsigned slots) {
  return reinterpret_cast<uint64_t*>(mem + slots + 1);
}

// Starting value for a miss or lookup counter, so that a few early hits do not look like a high
// hit rate. With 1024 slots and minHit 30/70 it is 439.
static inline int64_t kdd_seed(unsigned slots, double minHit) {
  return static_cast<int64_t>(static_cast<int>(slots * minHit + 1));
}

// Sets up the table and its counters and returns 1, or returns 0 with errorCode set and no cache
// field touched. m->slots must already be final for this, as both the first size and the growth
// limit come from it.
int kddInitCache(KddManager* m, unsigned cacheSize, unsigned maxCacheSize) {
  // At least half the unique table's slots, then rounded down to a power of two: cacheSize 1000
  // with m->slots 4096 gives want 2048, so 2048 slots and shift 21.
  unsigned want = cacheSize > m->slots / 2 ? cacheSize : m->slots / 2;
  int logSize = kddComputeFloorLog2(want);
  unsigned slots = 1u << logSize;
  KddCacheEntry* mem = static_cast<KddCacheEntry*>(kddMMallocLargeZeroed(kdd_cache_bytes(slots), false));
  if (mem == nullptr) {
    m->errorCode = KDD_MEMORY_OUT;
    return 0;
  }
  m->cacheMemory = mem;
  m->cache = kdd_align_cache(mem);
  m->cacheFiled = kdd_filed_bits(mem, slots);
  m->cacheSlots = slots;
  m->memoryInUse += kdd_cache_bytes(slots);
  m->cacheShift = 32 - logSize;
  m->maxCacheHard = maxCacheSize;
  uint64_t four = 4ull * m->slots;
  uint64_t lim = maxCacheSize < four ? maxCacheSize : four;
  // Slack is the limit minus twice the current slots, so it is negative once a doubling would pass
  // the limit. With limit 16384 and 2048 slots it is 12288; after kddCacheResize to 4096 slots it
  // is 8192, again limit - 2 * slots.
  m->cacheSlack = static_cast<int>(static_cast<unsigned>(lim)) - static_cast<int>(2 * slots);
  m->minHit = 30.0 / 70.0;
  int64_t seed = kdd_seed(slots, m->minHit);
  m->cacheMisses = seed;
  m->cacheHits = 0;
  m->cacheHoldsOrderDependent = false;
  m->totalCacheHits = 0;
  // The seed in cacheMisses is not a real miss. Starting the total at its negative makes
  // totalCacheMisses + cacheMisses the true count, and kddCacheResize keeps that sum.
  m->totalCacheMisses = -seed;
  m->cacheCollisions = 0;
  m->cacheInserts = 0;
  m->cacheLastInserts = 0;
  m->cacheDeletions = 0;
  // The entries are zero: no data, no operands.
  return 1;
}

static inline void kdd_miss(KddManager* m) { kddCacheMissed(m); }

// Finishes a hit whose result may be a dead node: a count of 0 has it reclaimed before the caller
// sees it. The non-constant mark is passed through without being read as a node, and the count is
// read through the regular pointer because the result may be complemented.
static inline KddNode* kdd_hit(KddManager* m, KddNode* data) {
  if (data != kddNonConstant()) {
    KddNode* r = Kdd_Regular(data);
    if (r->ref == 0) kddReclaim(m, r);
  }
  kddCacheCountHit(m);
  return data;
}

// Packs the operator tag into the operands so that an entry needs no fourth key word: bits 1 to 3
// go into f and the bits from 4 up into g. Tag 0x6e adds 0xe to f and 6 to g. Bit 0 of the tag is
// dropped, so it cannot tell two operators apart. kdd_lookup3 must pack in the same way or it
// never finds these entries.
void kddCacheInsert(KddManager* m, uintptr_t op, KddNode* f, KddNode* g, KddNode* h, KddNode* data) {
  uintptr_t uf = reinterpret_cast<uintptr_t>(f) | (op & 0xe);
  uintptr_t ug = reinterpret_cast<uintptr_t>(g) | (op >> 4);
  uintptr_t uh = reinterpret_cast<uintptr_t>(h);
  kddCacheFile(m, kdd_chash3(uf, ug, uh, m->cacheShift), uf, ug, uh, data);
}

// Here the operator is identified by an address, which takes the place of the third operand. The
// same address must be passed to the lookup.
void kddCacheInsert2(KddManager* m, const void* op, KddNode* f, KddNode* g, KddNode* data) {
  uintptr_t uf = reinterpret_cast<uintptr_t>(f), ug = reinterpret_cast<uintptr_t>(g);
  uintptr_t uh = reinterpret_cast<uintptr_t>(op);
  kddCacheFile(m, kdd_chash3(uf, ug, uh, m->cacheShift), uf, ug, uh, data);
}

// Stored as a two-operand entry with f in both places, so it shares its key with a two-operand
// call of the same op on (f, f). One op should therefore not be used in both forms with different
// meanings.
void kddCacheInsert1(KddManager* m, const void* op, KddNode* f, KddNode* data) {
  kddCacheInsert2(m, op, f, f, data);
}

// Common body of the tagged lookups. The flags choose how a dead result is treated: zdd revives it
// through the ZDD routine, and revive = false hands it back as it is.
static inline KddNode* kdd_lookup3(KddManager* m, uintptr_t op, KddNode* f, KddNode* g, KddNode* h, bool zdd,
                                   bool revive) {
  uintptr_t uf = reinterpret_cast<uintptr_t>(f) | (op & 0xe);
  uintptr_t ug = reinterpret_cast<uintptr_t>(g) | (op >> 4);
  uintptr_t uh = reinterpret_cast<uintptr_t>(h);
  KddCacheEntry* e = &m->cache[kdd_chash3(uf, ug, uh, m->cacheShift)];
  // The data test is what tells an empty entry from a valid one: kddCacheFlush clears only data
  // and leaves the operands, so the key alone could still match a discarded result.
  if (e->data != nullptr && e->f == uf && e->g == ug && e->h == uh) {
    KddNode* data = e->data;
    if (!revive) {
      kddCacheCountHit(m);
      return data;
    }
    // ZDD results are read directly, with no complement stripping and no test for the non-constant
    // mark, so only plain node pointers may be filed under keys looked up this way.
    if (zdd) {
      if (data->ref == 0) kddReclaimZdd(m, data);
      kddCacheCountHit(m);
      return data;
    }
    return kdd_hit(m, e->data);
  }
  kdd_miss(m);
  return nullptr;
}

KddNode* kddCacheLookup(KddManager* m, uintptr_t op, KddNode* f, KddNode* g, KddNode* h) {
  return kdd_lookup3(m, op, f, g, h, false, true);
}
KddNode* kddCacheLookupZdd(KddManager* m, uintptr_t op, KddNode* f, KddNode* g, KddNode* h) {
  return kdd_lookup3(m, op, f, g, h, true, true);
}
// Does not revive the result, so the returned pointer may be a node with count 0 or the
// non-constant mark. It suits callers that need the answer itself, not a node to build on.
KddNode* kddConstantLookup(KddManager* m, uintptr_t op, KddNode* f, KddNode* g, KddNode* h) {
  return kdd_lookup3(m, op, f, g, h, false, false);
}

// Counterpart of kddCacheInsert2: same words, same hash and the op address compared as the third
// key. The one-operand lookups reach it with f twice, as kddCacheInsert1 stored them.
static inline KddNode* kdd_lookup2(KddManager* m, const void* op, KddNode* f, KddNode* g, bool zdd) {
  uintptr_t uf = reinterpret_cast<uintptr_t>(f), ug = reinterpret_cast<uintptr_t>(g);
  uintptr_t uh = reinterpret_cast<uintptr_t>(op);
  KddCacheEntry* e = &m->cache[kdd_chash3(uf, ug, uh, m->cacheShift)];
  if (e->data != nullptr && e->f == uf && e->g == ug && e->h == uh) {
    KddNode* data = e->data;
    if (zdd) {
      if (data->ref == 0) kddReclaimZdd(m, data);
      kddCacheCountHit(m);
      return data;
    }
    return kdd_hit(m, data);
  }
  kdd_miss(m);
  return nullptr;
}

KddNode* kddCacheLookup2(KddManager* m, const void* op, KddNode* f, KddNode* g) { return kdd_lookup2(m, op, f, g, false); }
KddNode* kddCacheLookup1(KddManager* m, const void* op, KddNode* f) { return kdd_lookup2(m, op, f, f, false); }
KddNode* kddCacheLookup2Zdd(KddManager* m, const void* op, KddNode* f, KddNode* g) { return kdd_lookup2(m, op, f, g, true); }
KddNode* kddCacheLookup1Zdd(KddManager* m, const void* op, KddNode* f) { return kdd_lookup2(m, op, f, f, true); }

// Doubles the table and carries the entries over. If memory is short the old table stays in use
// unchanged, as nothing but the growth limits has been altered by then.
void kddCacheResize(KddManager* m) {
  unsigned oldSlots = m->cacheSlots;
  unsigned slots = oldSlots * 2;
  KddCacheEntry* mem = static_cast<KddCacheEntry*>(kddMMallocLargeZeroed(kdd_cache_bytes(slots), true));
  if (mem == nullptr) {
    // No further growth is tried.
    m->maxCacheHard = oldSlots - 1;
    m->cacheSlack = -static_cast<int>(oldSlots + 1);
    return;
  }
  KddCacheEntry* old = m->cache;
  KddCacheEntry* oldMem = m->cacheMemory;
  KddCacheEntry* cache = kdd_align_cache(mem);
  uint64_t* filed = kdd_filed_bits(mem, slots);
  // One bit less is shifted out, so an entry from slot p goes to 2p or 2p + 1 (5 goes to 10 or
  // 11). Entries from different old slots therefore never meet in the new table, and the copy
  // below can store without looking.
  int shift = --m->cacheShift;
  m->memoryInUse += kdd_cache_bytes(slots) - kdd_cache_bytes(oldSlots);
  m->cacheSlack -= static_cast<int>(slots);
  int64_t moved = 0;
  // Every live entry is filed: the walk reads the bits, not the whole old
  // table (mostly empty when the table grows with the variables alone).
  const uint64_t* oldFiled = m->cacheFiled;
  unsigned words = kddCacheFiledWords(oldSlots);
  for (unsigned w = 0; w < words; w++) {
    // Takes the lowest set bit each round and clears it with bits & (bits - 1). In word 1, the
    // bits 0b10100 visit entries 66 and 68.
    for (uint64_t bits = oldFiled[w]; bits != 0; bits &= bits - 1) {
      KddCacheEntry* o = &old[64 * w + static_cast<unsigned>(__builtin_ctzll(bits))];
      // A filed bit says only that the slot was written; its data may have been cleared since, and
      // such an entry is dropped here.
      if (o->data == nullptr) continue;
      unsigned slot = kdd_chash3(o->f, o->g, o->h, shift);
      cache[slot] = *o;
      filed[slot >> 6] |= uint64_t{1} << (slot & 63);
      moved++;
    }
  }
  // The old filed bits lie in this same block, so it can be released only after the walk.
  kddMMfree(oldMem);
  m->cacheMemory = mem;
  m->cache = cache;
  m->cacheFiled = filed;
  m->cacheSlots = slots;
  int64_t seed = kdd_seed(slots, m->minHit);
  // Moves the real misses of the finished period into the total and takes out the new seed, which
  // keeps the sum of the two counters exact.
  m->totalCacheMisses += m->cacheMisses - seed;
  m->cacheMisses = seed;
  m->totalCacheHits += m->cacheHits;
  m->cacheHits = 0;
  // Makes cacheInserts - cacheLastInserts equal the entries just moved, the base from which
  // kddCacheProfile estimates the filling.
  m->cacheLastInserts = m->cacheInserts - moved;
}

// Empties the table at a cost tied to the written slots, not to its size. It relies on each entry
// with data having its filed bit set: one without the bit would survive the flush and could still
// be returned.
void kddCacheFlush(KddManager* m) {
  unsigned words = kddCacheFiledWords(m->cacheSlots);
  for (unsigned w = 0; w < words; w++) {
    for (uint64_t bits = m->cacheFiled[w]; bits != 0; bits &= bits - 1) {
      KddCacheEntry* e = &m->cache[64 * w + static_cast<unsigned>(__builtin_ctzll(bits))];
      if (e->data != nullptr) {
        e->data = nullptr;
        m->cacheDeletions++;
      }
    }
    m->cacheFiled[w] = 0;
  }
  m->cacheLastInserts = m->cacheInserts;
  m->cacheHoldsOrderDependent = false;
}

int kddCacheProfile(KddManager* m, FILE* fp) {
  double empty = 0;
  for (unsigned i = 0; i < m->cacheSlots; i++)
    if (m->cache[i].h == 0) empty++;
  double used = 100.0 - empty * 100.0 / m->cacheSlots;
  // Expected share of slots hit by n inserts spread evenly at random over s slots, 1 - exp(-n /
  // s). As many inserts as slots gives about 63.21%, not 100%, because some fall on the same slot.
  double expected = 100.0 * (1.0 - std::exp(-static_cast<double>(m->cacheInserts - m->cacheLastInserts) / m->cacheSlots));
  return std::fprintf(fp, "Cache used slots = %.2f%% (expected %.2f%%)\n", used, expected) < 0 ? 0 : 1;
}

// ---------------------------------------------------------------------------
// Local hash tables.

static inline unsigned kdd_lh1(KddNode* f, int shift) {
  return ((kddLo(f) * KDD_P1 + kddLo(f)) * KDD_P2) >> shift;
}
static inline unsigned kdd_lh2(KddNode* f, KddNode* g, int shift) {
  return ((kddLo(f) * KDD_P1 + kddLo(g)) * KDD_P2) >> shift;
}
static inline unsigned kdd_lh3(KddNode* f, KddNode* g, KddNode* h, int shift) {
  return (((kddLo(f) + kddLo(g)) * KDD_P1 + kddLo(h)) * KDD_P2) >> shift;
}
// The position is the high bits, so the last key is multiplied into them
// too: added last, it moved the value by less than one slot, and every key
// with the same first node fell in one slot (a local cache of one entry,
// and an apply over a shared diagram that visits every path).
static inline unsigned kdd_lhn(KddNode** key, unsigned keysize, int shift) {
  uint32_t val = kddLo(key[0]);
  for (unsigned i = 1; i < keysize; i++) val = val * KDD_P1 + kddLo(key[i]);
  return (val * KDD_P2) >> shift;
}
// Must pick the same function for each key size as kddHashTableLookup and the fixed-size lookups
// do. They hash differently, so a mismatch would file items in buckets that no lookup searches.
static unsigned kdd_item_hash(KddHashTable* t, KddHashItem* it) {
  switch (t->keysize) {
    case 1: return kdd_lh1(it->key[0], t->shift);
    case 2: return kdd_lh2(it->key[0], it->key[1], t->shift);
    case 3: return kdd_lh3(it->key[0], it->key[1], it->key[2], t->shift);
    default: return kdd_lhn(it->key, t->keysize, t->shift);
  }
}
static inline size_t kdd_item_bytes(unsigned keysize) {
  return offsetof(KddHashItem, key) + sizeof(KddNode*) * keysize;
}

// Rounds the bucket count down to a power of two: initSize 100 gives 64 buckets, shift 26 and a
// first growth threshold of 128 items. Returns null with errorCode set if either allocation fails.
KddHashTable* kddHashTableInit(KddManager* m, unsigned keySize, unsigned initSize) {
  KddHashTable* t = static_cast<KddHashTable*>(kddMMalloc(sizeof(KddHashTable)));
  if (t == nullptr) {
    m->errorCode = KDD_MEMORY_OUT;
    return nullptr;
  }
  // Two buckets is the least that works: one would need a shift by 32, which is undefined for a
  // 32-bit value.
  if (initSize < 2) initSize = 2;
  int logSize = kddComputeFloorLog2(initSize);
  t->keysize = keySize;
  t->itemsize = keySize + 3;
  t->numBuckets = 1u << logSize;
  t->shift = 32 - logSize;
  t->bucket = static_cast<KddHashItem**>(kddMMalloc(sizeof(KddHashItem*) * t->numBuckets));
  if (t->bucket == nullptr) {
    kddMMfree(t);
    m->errorCode = KDD_MEMORY_OUT;
    return nullptr;
  }
  for (unsigned i = 0; i < t->numBuckets; i++) t->bucket[i] = nullptr;
  t->nextFree = nullptr;
  t->memoryList = nullptr;
  t->size = 0;
  t->maxsize = 2 * t->numBuckets;
  t->manager = m;
  return t;
}

// Gives up the references still held by items whose use count never ran out, so it must run while
// the manager is alive. Items are not freed one by one, because they are parts of the chunks.
void kddHashTableQuit(KddHashTable* t) {
  if (t == nullptr) return;
  for (unsigned i = 0; i < t->numBuckets; i++)
    for (KddHashItem* it = t->bucket[i]; it != nullptr; it = it->next) Kdd_RecursiveDeref(t->manager, it->value);
  KddHashItem** chunk = t->memoryList;
  while (chunk != nullptr) {
    KddHashItem** next = reinterpret_cast<KddHashItem**>(chunk[0]);
    kddMMfree(chunk);
    chunk = next;
  }
  kddMMfree(t->bucket);
  kddMMfree(t);
}

static void kdd_hash_resize(KddHashTable* t) {
  unsigned numBuckets = t->numBuckets * 2;
  KddHashItem** buckets = static_cast<KddHashItem**>(kddMMallocRecoverable(sizeof(KddHashItem*) * numBuckets));
  if (buckets == nullptr) {
    // Without memory the table keeps its buckets and only the threshold doubles, so chains grow
    // longer and the next attempt comes after many more inserts instead of at each one.
    t->maxsize <<= 1;
    return;
  }
  for (unsigned i = 0; i < numBuckets; i++) buckets[i] = nullptr;
  KddHashItem** old = t->bucket;
  unsigned oldBuckets = t->numBuckets;
  t->bucket = buckets;
  t->numBuckets = numBuckets;
  // Shift and bucket count must change before the loop, since kdd_item_hash reads the shift from
  // the table.
  t->shift--;
  t->maxsize <<= 1;
  for (unsigned i = 0; i < oldBuckets; i++) {
    KddHashItem* it = old[i];
    while (it != nullptr) {
      KddHashItem* next = it->next;
      unsigned pos = kdd_item_hash(t, it);
      it->next = buckets[pos];
      buckets[pos] = it;
      it = next;
    }
  }
  kddMMfree(old);
}

// Hands out an item from the free list, refilling it by whole chunks. The caller must fill in
// every field: a recycled item still has its old contents.
static KddHashItem* kdd_hash_alloc(KddHashTable* t) {
  if (t->size > t->maxsize) kdd_hash_resize(t);
  if (t->nextFree == nullptr) {
    size_t itemBytes = kdd_item_bytes(t->keysize);
    size_t bytes = itemBytes * (KDD_MEM_CHUNK + 1);
    KddManager* m = t->manager;
    char* chunk = static_cast<char*>(kddMMallocRecoverable(bytes));
    // Second attempt after giving back the manager's reserve block. The reserve is gone after
    // that, so the settings changed here also stop the computed table from growing and set a new
    // collection threshold. minDead is derived from gcFrac, and Kdd_CheckKeys expects the two to
    // agree.
    if (chunk == nullptr && m->reserve != nullptr) {
      kddMMfree(m->reserve);
      m->reserve = nullptr;
      m->maxCacheHard = m->cacheSlots - 1;
      m->cacheSlack = -static_cast<int>(m->cacheSlots + 1);
      for (int i = 0; i < m->size; i++) m->subtables[i].maxKeys <<= 2;
      m->gcFrac = 0.2;
      m->minDead = static_cast<unsigned>(0.2 * m->slots);
      chunk = static_cast<char*>(kddMMalloc(bytes));
    }
    if (chunk == nullptr) {
      if (kddMMoutOfMemory != nullptr) kddMMoutOfMemory(static_cast<unsigned long>(bytes));
      m->errorCode = KDD_MEMORY_OUT;
      return nullptr;
    }
    // Item 0 of a chunk is never handed out; its first word links to the previous chunk for
    // kddHashTableQuit. That is why KDD_MEM_CHUNK + 1 items are allocated.
    reinterpret_cast<KddHashItem**>(chunk)[0] = reinterpret_cast<KddHashItem*>(t->memoryList);
    t->memoryList = reinterpret_cast<KddHashItem**>(chunk);
    KddHashItem* prev = nullptr;
    for (int i = KDD_MEM_CHUNK; i >= 1; i--) {
      KddHashItem* it = reinterpret_cast<KddHashItem*>(chunk + itemBytes * i);
      it->next = prev;
      prev = it;
    }
    t->nextFree = prev;
  }
  KddHashItem* it = t->nextFree;
  t->nextFree = it->next;
  return it;
}

// Takes one reference on the value but none on the key edges, so the caller must keep the operands
// alive. Duplicates are not looked for: a second item with the same key goes to the front of the
// chain and hides the first until it is used up.
static int kdd_hash_insert(KddHashTable* t, KddNode** key, KddNode* value, intptr_t count) {
  KddHashItem* it = kdd_hash_alloc(t);
  if (it == nullptr) return 0;
  for (unsigned i = 0; i < t->keysize; i++) it->key[i] = key[i];
  it->value = value;
  it->count = count;
  kddSatInc(Kdd_Regular(value));
  unsigned pos = kdd_item_hash(t, it);
  it->next = t->bucket[pos];
  t->bucket[pos] = it;
  t->size++;
  return 1;
}

static KddNode* kdd_hash_lookup(KddHashTable* t, KddNode** key, unsigned pos) {
  KddHashItem** prev = &t->bucket[pos];
  for (KddHashItem* it = *prev; it != nullptr; prev = &it->next, it = it->next) {
    bool eq = true;
    for (unsigned i = 0; i < t->keysize && eq; i++) eq = it->key[i] == key[i];
    if (!eq) continue;
    KddNode* value = it->value;
    // The count is the number of lookups the item will serve. With 2, the first lookup leaves it
    // in place, the second returns the value and recycles the item, and a third finds nothing. An
    // item inserted with 0 goes negative and stays until the table is closed.
    if (--it->count == 0) {
      // Drops the reference taken at insertion, so the value may come back with none left. The
      // caller must reference it before doing anything that could collect nodes.
      kddSatDec(Kdd_Regular(value));
      *prev = it->next;
      it->next = t->nextFree;
      t->nextFree = it;
      t->size--;
    }
    return value;
  }
  return nullptr;
}

int kddHashTableInsert(KddHashTable* t, KddNode** key, KddNode* value, intptr_t count) {
  return kdd_hash_insert(t, key, value, count);
}
KddNode* kddHashTableLookup(KddHashTable* t, KddNode** key) {
  unsigned pos;
  switch (t->keysize) {
    case 1: pos = kdd_lh1(key[0], t->shift); break;
    case 2: pos = kdd_lh2(key[0], key[1], t->shift); break;
    case 3: pos = kdd_lh3(key[0], key[1], key[2], t->shift); break;
    default: pos = kdd_lhn(key, t->keysize, t->shift); break;
  }
  return kdd_hash_lookup(t, key, pos);
}
// The fixed-size forms pass an array of just that many edges, while the shared code reads
// t->keysize of them. The table must have been created with the matching key size, here 1.
int kddHashTableInsert1(KddHashTable* t, KddNode* f, KddNode* value, intptr_t count) {
  KddNode* key[1] = {f};
  return kdd_hash_insert(t, key, value, count);
}
KddNode* kddHashTableLookup1(KddHashTable* t, KddNode* f) {
  KddNode* key[1] = {f};
  return kdd_hash_lookup(t, key, kdd_lh1(f, t->shift));
}
int kddHashTableInsert2(KddHashTable* t, KddNode* f, KddNode* g, KddNode* value, intptr_t count) {
  KddNode* key[2] = {f, g};
  return kdd_hash_insert(t, key, value, count);
}
KddNode* kddHashTableLookup2(KddHashTable* t, KddNode* f, KddNode* g) {
  KddNode* key[2] = {f, g};
  return kdd_hash_lookup(t, key, kdd_lh2(f, g, t->shift));
}
int kddHashTableInsert3(KddHashTable* t, KddNode* f, KddNode* g, KddNode* h, KddNode* value, intptr_t count) {
  KddNode* key[3] = {f, g, h};
  return kdd_hash_insert(t, key, value, count);
}
KddNode* kddHashTableLookup3(KddHashTable* t, KddNode* f, KddNode* g, KddNode* h) {
  KddNode* key[3] = {f, g, h};
  return kdd_hash_lookup(t, key, kdd_lh3(f, g, h, t->shift));
}

// ---------------------------------------------------------------------------
// Local caches.

static const unsigned kLocalCacheFirstSlots = 256;

static inline size_t kdd_lc_item_bytes(const KddLocalCache* c) { return sizeof(KddNode*) * c->itemsize; }
// Item size is known only at run time, so positions are computed in bytes; indexing c->item
// directly would step by the declared type.
static inline KddLocalCacheItem* kdd_lc_item(const KddLocalCache* c, unsigned pos) {
  return reinterpret_cast<KddLocalCacheItem*>(reinterpret_cast<char*>(c->item) + pos * kdd_lc_item_bytes(c));
}

// Creates an empty cache and links it into the manager's list, through which
// kddLocalCacheClearDead and kddLocalCacheClearAll reach it. A cacheSize of 100000 still starts at
// 256 slots if maxslots allows that many.
KddLocalCache* kddLocalCacheInit(KddManager* m, unsigned keySize, unsigned cacheSize, unsigned maxCacheSize) {
  KddLocalCache* c = static_cast<KddLocalCache*>(kddMMalloc(sizeof(KddLocalCache)));
  if (c == nullptr) {
    m->errorCode = KDD_MEMORY_OUT;
    return nullptr;
  }
  c->manager = m;
  c->keysize = keySize;
  c->itemsize = keySize + 1;
  // A local cache lives for one top-level call, which is often small: it
  // starts small and doubles as it fills (kddLocalCacheInsert), so its
  // set-up costs what the call uses, not a fraction of the unique table.
  c->maxslots = maxCacheSize < m->slots ? maxCacheSize : m->slots;
  unsigned want = cacheSize < kLocalCacheFirstSlots ? cacheSize : kLocalCacheFirstSlots;
  if (want > c->maxslots) want = c->maxslots;
  if (want < 2) want = 2;
  int logSize = kddComputeFloorLog2(want);
  c->slots = 1u << logSize;
  c->shift = 32 - logSize;
  c->inserts = 0;
  c->minHit = m->minHit;
  c->lookUps = kdd_seed(c->slots, c->minHit);
  c->hits = 0;
  size_t bytes = kdd_lc_item_bytes(c) * c->slots;
  c->item = static_cast<KddLocalCacheItem*>(kddMMalloc(bytes));
  if (c->item == nullptr) {
    kddMMfree(c);
    m->errorCode = KDD_MEMORY_OUT;
    return nullptr;
  }
  // A null value marks a free item, so the array has to start zeroed.
  std::memset(static_cast<void*>(c->item), 0, bytes);
  m->memoryInUse += bytes + sizeof(KddLocalCache);
  c->next = m->localCaches;
  m->localCaches = c;
  return c;
}

// Unlinks the cache before freeing it, since the clearing functions walk the list. The size is
// subtracted from the current slot count, which includes what kdd_lc_resize added.
void kddLocalCacheQuit(KddLocalCache* c) {
  if (c == nullptr) return;
  KddManager* m = c->manager;
  m->memoryInUse -= kdd_lc_item_bytes(c) * c->slots + sizeof(KddLocalCache);
  for (KddLocalCache** p = &m->localCaches; *p != nullptr; p = &(*p)->next) {
    if (*p == c) {
      *p = c->next;
      break;
    }
  }
  kddMMfree(c->item);
  kddMMfree(c);
}

static inline unsigned kdd_lc_pos(const KddLocalCache* c, KddNode** key) { return kdd_lhn(key, c->keysize, c->shift); }


static void kdd_lc_resize(KddLocalCache* c) {
  unsigned oldSlots = c->slots;
  unsigned slots = oldSlots * 2;
  size_t itemBytes = kdd_lc_item_bytes(c);
  KddLocalCacheItem* items = static_cast<KddLocalCacheItem*>(kddMMallocRecoverable(itemBytes * slots));
  if (items == nullptr) {
    // Puts the limit below the current size, so the tests in insert and lookup stop asking for
    // growth.
    c->maxslots = oldSlots - 1;
    return;
  }
  std::memset(static_cast<void*>(items), 0, itemBytes * slots);
  KddLocalCacheItem* old = c->item;
  c->item = items;
  c->slots = slots;
  c->shift--;
  for (unsigned i = 0; i < oldSlots; i++) {
    KddLocalCacheItem* o = reinterpret_cast<KddLocalCacheItem*>(reinterpret_cast<char*>(old) + i * itemBytes);
    if (o->value == nullptr) continue;
    // As in kddCacheResize, position p becomes 2p or 2p + 1, so no two surviving items are copied
    // to the same place.
    std::memcpy(kdd_lc_item(c, kdd_lc_pos(c, o->key)), o, itemBytes);
  }
  kddMMfree(old);
  c->manager->memoryInUse += itemBytes * oldSlots;
  c->lookUps = kdd_seed(slots, c->minHit);
  c->hits = 0;
  c->inserts = 0;
}

// Overwrites whatever held the position. Neither key nor value is referenced, so entries stay
// valid only as long as the clearing functions run before nodes are freed.
void kddLocalCacheInsert(KddLocalCache* c, KddNode** key, KddNode* value) {
  KddLocalCacheItem* it = kdd_lc_item(c, kdd_lc_pos(c, key));
  std::memcpy(it->key, key, sizeof(KddNode*) * c->keysize);
  it->value = value;
  // Doubling once the inserts outnumber the slots keeps the total
  // rehashing linear in the inserts.
  if (++c->inserts > c->slots && c->slots < c->maxslots) kdd_lc_resize(c);
}

KddNode* kddLocalCacheLookup(KddLocalCache* c, KddNode** key) {
  c->lookUps++;
  KddLocalCacheItem* it = kdd_lc_item(c, kdd_lc_pos(c, key));
  if (it->value != nullptr && std::memcmp(it->key, key, sizeof(KddNode*) * c->keysize) == 0) {
    c->hits++;
    KddNode* r = Kdd_Regular(it->value);
    if (r->ref == 0) kddReclaim(c->manager, r);
    return it->value;
  }
  // Growth is considered on a miss only, after the hit path has finished with its item. With
  // minHit 30/70 and lookUps at 300, it takes 129 hits.
  if (c->slots < c->maxslots && c->hits > c->lookUps * c->minHit) kdd_lc_resize(c);
  return nullptr;
}

// Drops an entry if its value or any key node has count 0. This must happen before such nodes are
// freed: keys are compared by address, and a new node at a reused address would match an old
// entry.
void kddLocalCacheClearDead(KddManager* m) {
  for (KddLocalCache* c = m->localCaches; c != nullptr; c = c->next) {
    for (unsigned i = 0; i < c->slots; i++) {
      KddLocalCacheItem* it = kdd_lc_item(c, i);
      if (it->value == nullptr) continue;
      bool dead = Kdd_Regular(it->value)->ref == 0;
      for (unsigned k = 0; k < c->keysize && !dead; k++) dead = Kdd_Regular(it->key[k])->ref == 0;
      if (dead) it->value = nullptr;
    }
  }
}

// Wipes the contents but keeps each cache's size and counters, so a cache that has grown stays
// grown.
void kddLocalCacheClearAll(KddManager* m) {
  for (KddLocalCache* c = m->localCaches; c != nullptr; c = c->next)
    std::memset(static_cast<void*>(c->item), 0, kdd_lc_item_bytes(c) * c->slots);
}
