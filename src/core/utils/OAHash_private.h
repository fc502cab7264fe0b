// The OAHash record, for classes that extend it (the LRU cache).
#ifndef QORVY_CORE_UTILS_OAHASH_PRIVATE_H
#define QORVY_CORE_UTILS_OAHASH_PRIVATE_H

#include "core/utils/OAHash.h"

#include <cstdint>

#define OAHASH_MINSIZE 8

typedef struct OAHashEntry_TAG {
  uint64_t hash;
  void *key;
  void *value;
} OAHashEntry;

typedef struct OAHash_TAG {
  uint64_t fill;          /* slots holding an entry or a deletion mark */
  uint64_t used;          /* entries */
  uint64_t mask;          /* slots - 1 */
  OAHashEntry *table;     /* slots in use: small_table or an allocation */
  OAHashEntry small_table[OAHASH_MINSIZE];
  void *custom_arg;       /* for eq_fun and hash_fun */
  void *free_arg;         /* for free_fun */
  OAHashEqFun eq_fun;
  OAHashHashFun hash_fun;
  OAHashFreeFun free_fun;
} OAHash;

/* Initialises a record in place: 8 slots, empty; both user-data members
   take the given values. */
void oa_hash_init(OAHash_ptr self, OAHashEqFun eq_fun, OAHashHashFun hash_fun,
                  OAHashFreeFun free_fun, void *custom_arg, void *free_arg);
/* Calls free_fun on every entry and frees an allocated slot array; the
   record itself stays. */
void oa_hash_deinit(OAHash_ptr self);

#endif /* QORVY_CORE_UTILS_OAHASH_PRIVATE_H */
