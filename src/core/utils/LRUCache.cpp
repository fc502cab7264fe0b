// The LRU cache: an open-addressing hash from key to entry, the entries
// doubly linked from the least to the most recently used.
#include "core/utils/LRUCache.h"

#include "core/utils/OAHash_private.h"
#include "core/utils/utils.h"

namespace {
// Tells the callback that the hash runs on a departing entry why it leaves. The caller's release
// function, if there is one, gets the pair in every mode; the mode decides the fate of the record:
// kept for reuse when inserting, unlinked and freed when removing, freed without unlinking when
// clearing.
enum { LRU_INSERTING = 0, LRU_REMOVING = 1, LRU_CLEARING = 2 };
}

typedef struct LRUCacheEntry_TAG {
  struct LRUCacheEntry_TAG *newer;
  struct LRUCacheEntry_TAG *older;
  void *key;
  void *value;
} LRUCacheEntry;

typedef struct LRUCache_TAG {
  OAHash __parent__;
  LRUCacheEntry *oldest;
  LRUCacheEntry *newest;
  uint64_t capacity;
  int32_t mode;
  LRUCacheFreeFun free_fun;
  void *free_arg;
} LRUCache;

// Closes the gap on both sides. A missing neighbour means that e is at that end of the list, so
// oldest or newest moves instead; for a single entry both become null.
static void lru_unlink(LRUCache_ptr self, LRUCacheEntry *e)
{
  if (e->older != nullptr) e->older->newer = e->newer;
  else self->oldest = e->newer;
  if (e->newer != nullptr) e->newer->older = e->older;
  else self->newest = e->older;
  e->newer = e->older = nullptr;
}

static void lru_push_newest(LRUCache_ptr self, LRUCacheEntry *e)
{
  e->older = self->newest;
  e->newer = nullptr;
  if (self->newest != nullptr) self->newest->newer = e;
  self->newest = e;
  if (self->oldest == nullptr) self->oldest = e;
}

// What the hash calls for an entry that leaves it.
static void lru_cache_free_entry_fun(void *key, void *value, void *arg)
{
  (void)key;
  LRUCache_ptr self = (LRUCache_ptr)arg;
  LRUCacheEntry *e = (LRUCacheEntry *)value;
  if (self->free_fun != nullptr) self->free_fun(e->key, e->value, self->free_arg);
  switch (self->mode) {
  case LRU_INSERTING:
    break;  // the insertion reuses the entry
  case LRU_REMOVING:
    lru_unlink(self, e);
    FREE(e);
    break;
  default:
    FREE(e);
    break;
  }
}

LRUCache_ptr LRUCache_create(uint64_t capacity, OAHashEqFun eq_fun,
                             OAHashHashFun hash_fun, LRUCacheFreeFun free_fun,
                             void *arg)
{
  LRUCache_ptr self = ALLOC(LRUCache, 1);
  oa_hash_init(OA_HASH(self), eq_fun, hash_fun, lru_cache_free_entry_fun, arg,
               self);
  self->oldest = nullptr;
  self->newest = nullptr;
  // At least 1: with 0, the first insertion would take the eviction path and find no oldest entry
  // to reuse.
  self->capacity = capacity < 1 ? 1 : capacity;
  self->mode = LRU_INSERTING;
  self->free_fun = free_fun;
  self->free_arg = arg;
  return self;
}

void LRUCache_destroy(LRUCache_ptr self)
{
  self->mode = LRU_CLEARING;
  oa_hash_deinit(OA_HASH(self));
  FREE(self);
}

// A hit makes the entry the newest, so even a read changes the eviction order. Null means either a
// missing key or a stored null value.
void *LRUCache_lookup(LRUCache_ptr self, const void *key)
{
  LRUCacheEntry *e = (LRUCacheEntry *)OAHash_lookup(OA_HASH(self), key);
  if (e == nullptr) return nullptr;
  if (e != self->newest) {
    lru_unlink(self, e);
    lru_push_newest(self, e);
  }
  return e->value;
}

bool LRUCache_insert(LRUCache_ptr self, const void *key, const void *value)
{
  self->mode = LRU_INSERTING;
  LRUCacheEntry *e = (LRUCacheEntry *)OAHash_lookup(OA_HASH(self), key);
  if (e != nullptr) {
    // The hash hands the old pair to the release function and keeps the
    // entry, which now holds the new pair.
    OAHash_insert(OA_HASH(self), key, e);
    e->key = (void *)key;
    e->value = (void *)value;
    lru_unlink(self, e);
    lru_push_newest(self, e);
    return true;
  }

  if (OAHash_get_size(OA_HASH(self)) < self->capacity) {
    e = ALLOC(LRUCacheEntry, 1);
  }
  else {
    // Evict the oldest entry and reuse its record for the new key.
    e = self->oldest;
    // Unlinked here because the callback leaves the links alone in inserting mode; it only
    // releases the old pair. With capacity 2, inserting A and B, looking up A and then inserting C
    // evicts B.
    lru_unlink(self, e);
    self->mode = LRU_INSERTING;
    OAHash_remove(OA_HASH(self), e->key);
  }
  e->key = (void *)key;
  e->value = (void *)value;
  e->newer = e->older = nullptr;
  OAHash_insert(OA_HASH(self), key, e);
  lru_push_newest(self, e);
  return false;
}

bool LRUCache_remove(LRUCache_ptr self, const void *key)
{
  if (!OAHash_has_key(OA_HASH(self), key)) return false;
  self->mode = LRU_REMOVING;
  OAHash_remove(OA_HASH(self), key);
  self->mode = LRU_INSERTING;
  return true;
}

void LRUCache_clear(LRUCache_ptr self)
{
  self->mode = LRU_CLEARING;
  OAHash_clear(OA_HASH(self));
  // The callback does not touch the links while clearing, so until this reset both ends would
  // still point at freed entries.
  self->oldest = self->newest = nullptr;
  self->mode = LRU_INSERTING;
}

void LRUCache_iter_values(LRUCache_ptr self, OAHashIter iter, void **key,
                          void **value)
{
  void *k = nullptr;
  void *v = nullptr;
  OAHash_iter_values(OA_HASH(self), iter, &k, &v);
  LRUCacheEntry *e = (LRUCacheEntry *)v;
  // Without an entry, key gets what the hash left in k and value gets null. Callers may pass null
  // for an output they do not need.
  if (key != nullptr) *key = e != nullptr ? e->key : k;
  if (value != nullptr) *value = e != nullptr ? e->value : nullptr;
}
