// A bounded map that forgets its least recently used key when full, built on
// the open-addressing hash; it owns neither keys nor values.
#ifndef QORVY_CORE_UTILS_LRUCACHE_H
#define QORVY_CORE_UTILS_LRUCACHE_H

#include "core/utils/OAHash.h"

#include <cstdint>

typedef struct LRUCache_TAG *LRUCache_ptr;

#define LRU_CACHE(x) ((LRUCache_ptr)(x))

// Receives every entry that leaves the cache, with the user data.
typedef void (*LRUCacheFreeFun)(void *key, void *value, void *arg);

// capacity >= 1; eq_fun and hash_fun get the user data.
LRUCache_ptr LRUCache_create(uint64_t capacity, OAHashEqFun eq_fun,
                             OAHashHashFun hash_fun, LRUCacheFreeFun free_fun,
                             void *arg);
void LRUCache_destroy(LRUCache_ptr self);
void *LRUCache_lookup(LRUCache_ptr self, const void *key);
// True when the key was present (its old pair released and replaced).
bool LRUCache_insert(LRUCache_ptr self, const void *key, const void *value);
bool LRUCache_remove(LRUCache_ptr self, const void *key);
void LRUCache_clear(LRUCache_ptr self);
// Iteration uses the OAHash iterator operations on OA_HASH(cache).
void LRUCache_iter_values(LRUCache_ptr self, OAHashIter iter, void **key,
                          void **value);

#endif
